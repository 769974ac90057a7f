// Updater's dialog on the wx back end under Xvfb against the demo Server: the list of the
// newer files shown, a screenshot of it among the build's test artifacts, then Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/updater/dialog/testing/updater_run.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(UpdaterWx, TheListOfNewerFilesIsShown) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_updater_wx_"));
    std::string tree = server.Runtime().dir() + "/clientversion";
    for (const char *f : {"version/bin/x.so", "version/bin/Spooler", "version/tab/window.dat"}) {
        fs::create_directories(fs::path(tree + "/" + f).parent_path());
        std::ofstream(tree + "/" + f) << f;
    }
    ClientServerSetup setup;
    setup.serverKeys = {{"ClientVersion", tree}};
    setup.clientMain = "Version=5.0\n";
    setup.clientIni = "[VersionControl]\nLibrary=L-BIB\nMinimize=N\n";
    ASSERT_TRUE(server.Start(setup, 7)) << server.Errors();
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/updater/resources");
    SocketCleanup();
    // The saved login Updater takes at start-up (without one it asks for a login first).
    ASSERT_TRUE(SaveTestLogin(7));
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UpdaterRun run;
        run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
            EXPECT_EQ(dialog.Lines().size(), 3u);
            for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
            const std::string folder = ArtifactFolder();
            std::string png = folder + "/updater_wx_list.png";
            fs::remove(png);
            EXPECT_TRUE(app.Backend().Capture(dialog, png));
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u);
            d.Press(IDCANCEL);
        };
        RunUpdater(app, driver, run);
        EXPECT_TRUE(run.listed);
        EXPECT_EQ(run.code, IDCANCEL);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}
