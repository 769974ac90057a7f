// The item editing pane on the wx back end under Xvfb against the real Server: a demo item
// shown, screen 1 with its general fields and screen 5 with the title's holdings lines, a
// screenshot of each kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/shared/item_expand.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::string Artifact(const std::string &name) {
    const char *dir = std::getenv("KV_ARTIFACT_DIR");
    std::string png = std::string(dir ? dir : KV_BINARY_DIR "/test-artifacts") + "/" + name;
    fs::create_directories(fs::path(png).parent_path());
    fs::remove(png);
    return png;
}

bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

TEST(SharedWxItemExpand, ScreensOneAndFiveOfADemoItem) {
    SharedServer server;
    ASSERT_TRUE(server.Start("kv_client_itemexpand_wx_", 2));
    for (const char *name : {"tab_col.dat", "message.dat", "window.dat"}) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/" + name);
        std::ofstream(BuildInstallCommonPath({"tab", "eng", name})) << in.rdbuf();
    }
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        DateFormat dates;
        SetControlDates(&dates);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 980, 560}, "Item"));
        app.SetMainWindow(&frame);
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
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        app.SetMainWindow(nullptr);
        frame.Destroy();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        TabColLine::FreeColumnTable();
    }
    server.Stop();
}

} // namespace
