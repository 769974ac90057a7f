// The record display dialogs on the wx back end under Xvfb against the real Server: the full
// display of a demo title (3029) and the short list of four (3083) each keep, as native
// windows, the smallest size that shows every control whole; screenshots at that size among
// the build's test artifacts.
#include <gtest/gtest.h>

#include <string>

#include "client/shared/record_display.h"
#include "client/shared/testing/wx/tests/shared_wx_support.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/screen_walk.h"

namespace {

TEST(SharedWxRecordDisplay, TheDisplaysKeepTheSizeThatShowsEveryControlWhole) {
    SharedWxScreen screen;
    ASSERT_NO_FATAL_FAILURE(screen.Open("kv_client_record_display_wx_", false, {40, 40, 1040, 600}, "Records"));
    {
        UiApp &app = *screen.app;
        UiTestDriver &driver = *screen.driver;
        const int32_t numbers[] = {1, 2, 3, 4};
        int32_t chosen[kShowDocMaxChosen] = {}, count = 0;
        struct Case {
            const char *name;
            bool fullOnly;
            int list;
        } cases[] = {{"record display full 3029", true, ShowDocFull::kList},
                     {"record display short 3083", false, ShowDocShort::kMultiList}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            bool shown = false;
            driver.OnNextModal([&](UiTestDriver &d) {
                shown = true;
                SettleNative(app);
                EXPECT_FALSE(d.ListLines(c.list).empty()) << "the records are listed";
                for (const auto &fault : NativeMinimumFaults(app, *d.Window(), c.name)) ADD_FAILURE() << fault;
                AuditShrinkToSmallest(app, *d.Window());
                SettleNative(app);
                EXPECT_TRUE(app.Backend().Capture(*d.Window(), Artifact("shared_wx_" + ScreenFileName(c.name) + "_smallest.png")));
                d.Press(IDCANCEL);
            });
            EXPECT_EQ(RunShowDocDialog(nullptr, "L-BIB", numbers, 4, chosen, &count, "001", c.fullOnly, true),
                      IDCANCEL);
            EXPECT_TRUE(shown);
        }
    }
    screen.Close();
}

} // namespace
