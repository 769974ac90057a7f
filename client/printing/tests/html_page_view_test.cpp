// The view of one HTML page: the address set before the first showing is loaded then, and a
// view without one navigates to an empty address.
#include "client/printing/html_page_view.h"

#include <gtest/gtest.h>

#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

TEST(HtmlPageView, LoadsTheAddressSetBeforeItsFirstShowing) {
    UiApp app(std::make_unique<HeadlessBackend>());
    UiWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 1, {0, 0, 400, 300}, "Help"));
    AHtmlView view;
    ASSERT_TRUE(view.Create(&frame, 2, {0, 0, 400, 300}));
    view.SetUrl("/srv/help/service.html");
    EXPECT_TRUE(view.Navigations().empty());  // nothing before the initial update
    view.OnInitialUpdate();
    EXPECT_EQ(view.Navigations(), (std::vector<std::string>{"/srv/help/service.html"}));

    AHtmlView blank;
    ASSERT_TRUE(blank.Create(&frame, 3, {0, 0, 400, 300}));
    blank.OnInitialUpdate();
    EXPECT_EQ(blank.Navigations(), (std::vector<std::string>{""}));
    blank.Destroy();
    view.Destroy();
    frame.Destroy();
}

} // namespace
