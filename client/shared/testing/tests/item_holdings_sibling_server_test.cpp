// EditHol of the item editing pane outside the cataloguing client, against the real Server: the
// holdings record goes to the cataloguing client's stand-in over the per-user socket, which
// records what it got.
#include "client/shared/item_expand.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/startup/siblings.h"
#include "client/ui/backend.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

SharedServer server;

TEST(ItemHoldingsSibling, EditHoldingsOutsideTheCataloguingClientReachesIt) {
    std::string pattern = (fs::temp_directory_path() / "kv-item-sibling-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string tmp = pattern, log = tmp + "/standin.log";
    ::setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
    ASSERT_TRUE(server.Start("kv_client_itemsibling_", 3));
    std::FILE *standin = ::popen((std::string(KV_CATALOGUING_STANDIN) + " " KV_SIBLING_ROOT " " + log).c_str(), "r");
    ASSERT_NE(standin, nullptr);
    char ready[16] = "";
    ASSERT_NE(std::fgets(ready, sizeof ready, standin), nullptr);
    EXPECT_STREQ(ready, "ready\n");

    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    {
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        DateFormat dates;
        SetControlDates(&dates);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {0, 0, 1000, 700}, "Frame"));
        app.SetMainWindow(&frame);
        SetProgramNumber(3);
        {
            ItemExpand pane;
            ASSERT_TRUE(pane.CreateForm(&frame, {0, 0, 900, 500}));
            driver.ActIn(pane);
            ItemKey key{};
            std::snprintf(key.library, sizeof key.library, "L-BIB");
            key.doc_number = 1;
            key.item_sequence = 1;
            ASSERT_TRUE(pane.ShowItem(key));
            pane.ScreenTabs()->SelectTab(5);
            ASSERT_GT(pane.GetAListBox(ItemExpand::kHoldings)->Count(), 0);
            driver.ClickListLine(ItemExpand::kHoldings, 0);
            driver.Press(ItemExpand::kEditHol);
            pane.Destroy();
        }
        for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        frame.Destroy();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        TabColLine::FreeColumnTable();
    }
    SendToSibling(2, 3);
    ::pclose(standin);
    server.Stop();
    std::ifstream in(log);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "13 000000001,L-BIB,N\n3 \n");
    std::error_code ignored;
    fs::remove_all(tmp, ignored);
}

} // namespace
