// A found set of the demo catalogue paged into the list from the real Server: the list shows
// the set's total as placeholders, fetches each run of rows as it is painted, and shows the
// server's brief lines; a set Server does not know shows its error once.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/testing/server_pages.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

TEST(PagedList, AFoundSetIsPagedInFromServer) {
    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "kv_paged_list_", true));
    ASSERT_TRUE(demo.setPort());
    ASSERT_TRUE(demo.load());
    ASSERT_TRUE(demo.start(KV_SERVER_PROGRAM));
    WireClient client;
    ASSERT_TRUE(client.open(demo.port));
    WireLogin login;
    login.user = "CATALOGUER";
    login.password = "DEMO-CAT";
    long size = 0;
    long set = FindLargestSet(client, login, {"WRD=history OR WRD=music OR WRD=river OR WRD=opera"}, &size);
    ASSERT_GT(size, 1);
    {
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        UiWindow host(UiKind::Dialog);
        host.Create(nullptr, 0, {0, 0, 600, 400}, "Host");
        AListBox list(&host, 100, false, true);
        list.DisableCaption();
        list.Create(&host, 100, {0, 0, 500, 300});
        list.SetupControl();
        ServerPages source(client, login, set, size, int(size));
        list.AttachLineSource(&source);
        ASSERT_EQ(list.Count(), int(size));
        for (int guard = 0; guard < 100; ++guard) {
            PaintWindow(list);
            app.RunUntilIdle();
            bool any = false;
            for (int i = 0; i < list.Count(); ++i) any = any || list.IsEmptyLine(i);
            if (!any) break;
            list.SetTopIndex(list.TopIndex() + std::max(list.LinesShown(), 1));
        }
        for (int i = 0; i < list.Count(); ++i) {
            std::string line;
            list.GetLine(&line, i);
            EXPECT_FALSE(list.IsEmptyLine(i)) << i;
            EXPECT_GE(ScreenLineSegmentCount(line.c_str()), 1) << line;
            EXPECT_EQ(line.find("Error retrieving"), std::string::npos) << i;
        }
        EXPECT_GE(source.requests, 1);
        EXPECT_TRUE(driver.Boxes().empty());

        // A set Server does not know: the request error is shown once.
        ServerPages gone(client, login, 999, 5, 5);
        list.AttachLineSource(&gone);
        driver.ExpectBox("", IDOK);
        PaintWindow(list);
        app.RunUntilIdle();
        PaintWindow(list);
        app.RunUntilIdle();
        EXPECT_EQ(driver.Boxes().size(), 1u);
        EXPECT_TRUE(list.RowFailed(0));
        EXPECT_TRUE(driver.Unexpected().empty());
        list.Destroy();
        host.Destroy();
    }
    demo.server.stop(SIGINT);
    demo.remove();
}

}  // namespace
