// The item editing pane on the wx back end under Xvfb against the real Server: a demo item
// shown, screen 1 with its general fields and screen 5 with the title's holdings lines, a
// screenshot of each kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdio>

#include "client/controls/list_box.h"
#include "client/frame/screen_tabs.h"
#include "client/shared/item_expand.h"
#include "client/shared/testing/wx/tests/shared_wx_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace {

TEST(SharedWxItemExpand, ScreensOneAndFiveOfADemoItem) {
    SharedWxScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open("kv_client_itemexpand_wx_", false, {40, 40, 980, 560}, "Item"));
    {
        UiApp &app = *screen.app;
        UiTestDriver &driver = *screen.driver;
        UiFrameWindow &frame = *screen.frame;
        {
            ItemExpand pane;
            ASSERT_TRUE(pane.CreateForm(&frame, {0, 0, 920, 480}));
            frame.Show(true);
            driver.ActIn(pane);
            ItemKey key{};
            std::snprintf(key.library, sizeof key.library, "L-BIB");
            key.doc_number = 1;
            key.item_sequence = 1;
            ASSERT_TRUE(pane.ShowItem(key));
            pane.ScreenTabs()->SelectTab(1);
            app.RunUntilIdle();
            EXPECT_EQ(driver.Text(ItemExpand::kBarcode), "30001000000001");
            EXPECT_TRUE(pane.Item(ItemExpand::kUpdate)->Visible());
            std::string one = Artifact("shared_wx_item_expand_screen1.png");
            EXPECT_TRUE(app.Backend().Capture(frame, one));
            EXPECT_TRUE(Kept(one));

            pane.ScreenTabs()->SelectTab(5);
            app.RunUntilIdle();
            EXPECT_GT(pane.GetAListBox(ItemExpand::kHoldings)->Count(), 0);
            EXPECT_FALSE(pane.Item(ItemExpand::kUpdate)->Visible());
            std::string five = Artifact("shared_wx_item_expand_screen5.png");
            EXPECT_TRUE(app.Backend().Capture(frame, five));
            EXPECT_TRUE(Kept(five));
            pane.Destroy();
        }
    }
    screen.Close();
}

} // namespace
