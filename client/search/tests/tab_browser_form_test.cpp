// The tab browser form in a headless frame: an empty text, one page without sections, and
// three "##LABEL " sections as three tabs; the browser and the tab follow the form's size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/controls/custom_control.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/search/tab_browser_form.h"
#include "client/search/tests/search_support.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TabBrowserFormTest : public SearchRootsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenRoots("kv_tabform_", 3));
        std::string temp = root + "/tmp";
        fs::create_directories(temp);
        WriteCommonSetting("Main", "TempDir", temp.c_str());
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        CustomControl::RegisterWindowClass();
        RegisterBrowserKinds();
        frame.Create(nullptr, 0, {0, 0, 800, 600}, "frame");
    }
    void TearDown() override {
        frame.Destroy();
        app.reset();
        CloseRoots();
    }
    std::unique_ptr<UiApp> app;
    UiFrameWindow frame;
};

TEST_F(TabBrowserFormTest, EmptyOnePageAndThreeSections) {
    struct Case {
        std::string text;
        int tabs;
        std::string shown;
    } cases[] = {{"", 0, ""},
                 {"<html><body>One page</body></html>", 0, "<html><body>One page</body></html>"},
                 {"##LABEL A##<p>a</p>##LABEL B##<p>b</p>##LABEL C##<p>c</p>", 3, "<p>a</p>"}};
    TabBrowserForm form;
    ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
    ASSERT_NE(form.Browser(), nullptr);
    UiTestDriver driver(*app);
    driver.ActIn(form);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        form.ShowText(&c.text);
        EXPECT_EQ(form.Browser()->TabCount(), c.tabs);
        std::string file = form.Browser()->ShownFile();
        EXPECT_EQ(file.empty() ? "" : ReadAll(file), c.shown);
        if (c.tabs > 0)
            EXPECT_EQ(driver.ListLines(ABrowseTabCtrl::kId), (std::vector<std::string>{"A", "B", "C"}));
    }
    form.ShowText(nullptr);
    EXPECT_EQ(form.Browser()->TabCount(), 0);
    EXPECT_TRUE(form.Browser()->ShownFile().empty() || ReadAll(form.Browser()->ShownFile()).empty());
}

TEST_F(TabBrowserFormTest, BrowserAndTabFollowTheForm) {
    TabBrowserForm form;
    ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
    UiRect tab = form.Item(TabBrowserForm::kScreenTab)->Rect();
    UiRect browser = form.Item(TabBrowserForm::kBrowser)->Rect();
    form.Move({0, 0, 500, 380});
    UiRect tab2 = form.Item(TabBrowserForm::kScreenTab)->Rect();
    UiRect browser2 = form.Item(TabBrowserForm::kBrowser)->Rect();
    EXPECT_EQ(tab2.Width() - tab.Width(), 100);
    EXPECT_EQ(tab2.Height() - tab.Height(), 80);
    EXPECT_EQ(browser2.Width() - browser.Width(), 100);
    EXPECT_EQ(browser2.Height() - browser.Height(), 80);
}

// The form's first focus stops at its browser, which is marked for it; an unmarked browser and
// its tab strip are passed over.
TEST_F(TabBrowserFormTest, TheFirstFocusStopsAtTheBrowserOnlyWhenItIsMarked) {
    TabBrowserForm form;
    ASSERT_TRUE(form.CreateForm(&frame, {0, 0, 400, 300}));
    std::string sections = "##LABEL A##<p>a</p>##LABEL B##<p>b</p>";
    form.ShowText(&sections);
    ASSERT_NE(form.Browser()->TabStrip(), nullptr);
    EXPECT_TRUE(form.Browser()->FocusFirst());
    form.Item(TabBrowserForm::kScreenTab)->Enable(false);  // the browser comes first then
    form.FocusFirstControl();
    EXPECT_EQ(app->Focus(), static_cast<UiWindow *>(form.Browser()));
    app->SetFocus(&frame);
    form.Browser()->SetFocusFirst(false);
    form.FocusFirstControl();
    EXPECT_NE(app->Focus(), static_cast<UiWindow *>(form.Browser()));
    EXPECT_NE(app->Focus(), static_cast<UiWindow *>(form.Browser()->TabStrip()));
}

}  // namespace
