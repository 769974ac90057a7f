// The binding list on the wx back end under Xvfb against the real Server: the 55 items of a demo
// title, three of them added to the bind list in the order of their sort numbers, a screenshot
// of the dialog kept among the build's test artifacts; the global changes of the last one, with
// its screenshot.
#include <gtest/gtest.h>

#include "client/controls/list_box.h"
#include "client/shared/bind_list.h"
#include "client/shared/testing/wx/tests/shared_wx_support.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/menu.h"
#include "client/ui/test_driver.h"

namespace {

TEST(SharedWxBindList, ThreeItemsAddedToTheBindList) {
    SharedWxScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open("kv_client_bindlist_wx_", true, {40, 40, 1040, 600}, "Items"));
    {
        UiApp &app = *screen.app;
        UiTestDriver &driver = *screen.driver;
        UiFrameWindow &frame = *screen.frame;
        frame.Show(true);
        {
            int32_t failure = -1;
            BindListDlg dialog(&frame, "L-BIB", 26, 7, &failure);
            ASSERT_EQ(failure, 0);
            std::string png = Artifact("shared_wx_bind_list.png");
            std::string changes = Artifact("shared_wx_global_changes.png");
            int code = driver.RunModal(dialog, &frame, [&](UiTestDriver &d) {
                auto *items = dynamic_cast<AListBox *>(d.Control(BindListDlg::kItems));
                auto *bind = dynamic_cast<AListBox *>(d.Control(BindListDlg::kBindList));
                ASSERT_NE(items, nullptr);
                ASSERT_NE(bind, nullptr);
                EXPECT_EQ(items->Count(), 55);
                for (int line : {5, 2, 9}) {
                    d.ClickListLine(BindListDlg::kItems, line - 1);
                    d.Press(BindListDlg::kAdd);
                }
                ASSERT_EQ(bind->Count(), 3);
                std::string key;
                for (int i = 0; i < 3; ++i) {
                    bind->GetLineKey(&key, i);
                    EXPECT_EQ(BindListDlg::KeySortNumber(key), i == 0 ? 2 : i == 1 ? 5 : 9);
                }
                EXPECT_TRUE(d.Enabled(BindListDlg::kBind));
                app.RunUntilIdle();
                EXPECT_TRUE(app.Backend().Capture(dialog, png));
                // The global changes of the selected line: its Select part prefilled, read-only.
                d.OnNextModal([&](UiTestDriver &g) {
                    app.RunUntilIdle();
                    EXPECT_EQ(g.Text(6031), "ZB");
                    UiWindow *top = app.Focus() != nullptr ? app.Focus()->TopLevel() : nullptr;
                    ASSERT_NE(top, nullptr);
                    EXPECT_TRUE(app.Backend().Capture(*top, changes));
                    g.Press(IDCANCEL);
                });
                d.Press(BindListDlg::kGlobalChanges);
                d.ActIn(dialog);
                d.Press(IDCANCEL);
            });
            EXPECT_EQ(code, IDCANCEL);
            EXPECT_TRUE(Kept(png));
            EXPECT_TRUE(Kept(changes));
        }
    }
    screen.Close();
}

} // namespace
