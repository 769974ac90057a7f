// A found set of the demo catalogue paged into the list from the real Server: the list shows
// the set's total as placeholders, fetches each run of rows as it is painted, and shows the
// server's brief lines; a set Server does not know shows its error once.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/testing/headless_list.h"
#include "client/controls/testing/server_pages.h"
#include "client/core/settings.h"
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
        ServerPages source(client, login, set, size, int(size));
        ServerPages gone(client, login, 999, 5, 5);  // a set Server does not know
        HeadlessPagedList paged(&source);
        AListBox &list = paged.list;
        ASSERT_EQ(list.Count(), int(size));
        EXPECT_TRUE(paged.PageThrough());
        for (int i = 0; i < list.Count(); ++i) {
            std::string line;
            list.GetLine(&line, i);
            EXPECT_FALSE(list.IsEmptyLine(i)) << i;
            EXPECT_GE(ScreenLineSegmentCount(line.c_str()), 1) << line;
            EXPECT_EQ(line.find("Error retrieving"), std::string::npos) << i;
        }
        EXPECT_GE(source.requests, 1);
        EXPECT_TRUE(paged.driver.Boxes().empty());

        // A set Server does not know: the request error is shown once.
        list.AttachLineSource(&gone);
        paged.driver.ExpectBox("", IDOK);
        paged.Show();
        paged.Show();
        EXPECT_EQ(paged.driver.Boxes().size(), 1u);
        EXPECT_TRUE(list.RowFailed(0));
        EXPECT_TRUE(paged.driver.Unexpected().empty());
    }
    demo.server.stop(SIGINT);
    demo.remove();
}

}  // namespace
