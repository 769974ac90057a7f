// The items list above the item editing pane on the wx back end under Xvfb against the real
// Server: a demo title's items listed, the first shown in the pane, a screenshot kept among the
// build's test artifacts.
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
#include "client/shared/items_list.h"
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

TEST(SharedWxItemsList, TheListOfADemoTitleAboveThePane) {
    SharedServer server;
    ASSERT_TRUE(server.Start("kv_client_itemslist_wx_", 2));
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
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 980, 820}, "Items"));
        app.SetMainWindow(&frame);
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
