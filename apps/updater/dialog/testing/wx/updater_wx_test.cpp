// Updater's dialog on the wx back end under Xvfb against the demo Server: the list of the
// newer files shown, a screenshot of it among the build's test artifacts, then Cancel; and Ok
// clicked with the mouse (real XTest input, the back end's own clock) starts the transfers
// as Return does, with a screenshot of the transfer window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "apps/updater/dialog/testing/updater_run.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/xtest_input.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

const char *const kFiles[] = {"bin/x.so", "bin/Spooler", "tab/window.dat"};

// Server on the demo runtime with three newer client files; the client's installation ready.
void StartServer(ClientServerFixture &server, std::string *tree) {
    ASSERT_TRUE(server.Make("kv_updater_wx_"));
    *tree = server.Runtime().dir() + "/clientversion";
    for (const char *f : kFiles) {
        std::string path = *tree + "/version/" + f;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "version/" << f;
    }
    ClientServerSetup setup;
    setup.serverKeys = {{"ClientVersion", *tree}};
    setup.clientMain = "Version=5.0\n";
    setup.clientIni = "[VersionControl]\nLibrary=L-BIB\nMinimize=N\n";
    ASSERT_TRUE(server.Start(setup, 7)) << server.Errors();
    // The saved login Updater takes at start-up (without one it asks for a login first).
    ASSERT_TRUE(SaveTestLogin(7));
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/updater/resources");
    SocketCleanup();
}

void StopServer(ClientServerFixture &server) {
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

std::string Read(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(UpdaterWx, TheListOfNewerFilesIsShown) {
    ClientServerFixture server;
    std::string tree;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, &tree));
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        UpdaterRun run;
        run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
            EXPECT_EQ(dialog.Lines().size(), 3u);
            for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
            for (const auto &cut : WxCutButtons(dialog)) ADD_FAILURE() << "updater: " << cut;
            for (const auto &f : AuditScreen(dialog, "updater")) ADD_FAILURE() << FormatAuditFinding("updater", f);
            std::string png = Artifact("updater_wx_list.png");
            EXPECT_TRUE(app.Backend().Capture(dialog, png));
            EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u);
            d.Press(IDCANCEL);
        };
        RunUpdater(app, driver, run);
        EXPECT_TRUE(run.listed);
        EXPECT_EQ(run.code, IDCANCEL);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    StopServer(server);
}

// The click comes while the dialog's loop handles the native events; the transfer window it
// opens runs a loop of its own inside that handler, which must still get its events and its
// clock (it starts the transfer from a timer).
TEST(UpdaterWx, OkClickedWithTheMouseStartsTheTransfer) {
    ClientServerFixture server;
    std::string tree;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, &tree));
    {
        UiApp app(MakeWxBackend(false));
        UiTestDriver driver(app);
        UpdaterRun run;
        run.ownClock = true;
        run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
            EXPECT_EQ(dialog.Lines().size(), 3u);
            UiWindow *ok = dialog.Item(IDOK);
            ASSERT_NE(ok, nullptr);
            if (!XClick(app, *ok)) {
                ADD_FAILURE() << "no click on Ok (xdotool)";
                d.Press(IDCANCEL);
            }
        };
        std::string png = Artifact("updater_wx_transfer_after_click.png");
        std::set<int> moving;  // the progress windows seen moving their pieces
        run.duringTransfer = [&](UiWindow &transfer) {
            moving.insert(transfer.Handle());
            if (!fs::exists(png)) EXPECT_TRUE(app.Backend().Capture(transfer, png));
        };
        // A transfer window that never starts, or a dialog left open, is given up after about
        // 20 s of waiting.
        int waits = 0;
        run.whileTransferWaits = [&](UiWindow &transfer) {
            if (++waits != 400) return;
            ADD_FAILURE() << "the transfer window did not start its transfer";
            if (UiWindow *cancel = transfer.FindChild(IDCANCEL)) app.Click(cancel);
        };
        int dialogWaits = 0;
        run.whileDialogWaits = [&](UpdateListDialog &dialog) {
            if (++dialogWaits != 400) return;
            ADD_FAILURE() << "the dialog stayed open";
            dialog.EndDialog(IDCANCEL);
        };
        RunUpdater(app, driver, run);
        EXPECT_TRUE(run.listed);
        EXPECT_EQ(run.code, IDOK);
        EXPECT_EQ(moving.size(), 3u);
        for (const char *f : kFiles) EXPECT_EQ(Read(InstallRoot() + "/" + f), std::string("version/") + f) << f;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    DeleteSavedLogin();
    StopServer(server);
}
