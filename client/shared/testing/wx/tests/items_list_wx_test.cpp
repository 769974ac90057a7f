// The items list above the item editing pane on the wx back end under Xvfb against the real
// Server: a demo title's items listed, the first shown in the pane, a screenshot kept among the
// build's test artifacts.
#include <gtest/gtest.h>

#include "client/controls/list_box.h"
#include "client/frame/screen_tabs.h"
#include "client/shared/item_expand.h"
#include "client/shared/items_list.h"
#include "client/shared/testing/wx/tests/shared_wx_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/test_driver.h"

namespace {

TEST(SharedWxItemsList, TheListOfADemoTitleAboveThePane) {
    SharedWxScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open("kv_client_itemslist_wx_", false, {40, 40, 980, 820}, "Items"));
    {
        UiApp &app = *screen.app;
        UiTestDriver &driver = *screen.driver;
        UiFrameWindow &frame = *screen.frame;
        {
            ItemsList list;
            ItemExpand pane;
            ASSERT_TRUE(list.CreateForm(&frame, {0, 0, 920, 300}));
            ASSERT_TRUE(pane.CreateForm(&frame, {0, 300, 920, 760}));
            list.SetExpandView(&pane);
            pane.SetListView(&list);
            frame.Show(true);
            list.SetRecord("L-BIB", 1, 1);
            list.Refresh();
            app.RunUntilIdle();
            AListBox *lines = list.GetAListBox(ItemsList::kList);
            ASSERT_GT(lines->Count(), 0);
            EXPECT_EQ(list.CurrentItem().item_sequence, 1);
            driver.ActIn(pane);
            EXPECT_EQ(driver.Text(ItemExpand::kBarcode), "30001000000001") << "the pane shows the item";
            EXPECT_FALSE(list.Item(ItemsList::kRfid)->Visible());
            std::string shot = Artifact("shared_wx_items_list.png");
            EXPECT_TRUE(app.Backend().Capture(frame, shot));
            EXPECT_TRUE(Kept(shot));
            pane.Destroy();
            list.Destroy();
        }
    }
    screen.Close();
}

} // namespace
