// Spooler on the wx back end under Xvfb beside the demo Server: the window with its two
// libraries in list 400, a cycle that prints the waiting file of L-BIB, and screenshots of the
// window during the cycle and after it among the build's test artifacts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/spooler/spooler_app.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

// All settings, the waiting file and the login are in place before the dialog exists; one clock
// step then runs the whole cycle, and the pump callback looks at the window from inside it. The
// checks after that step see the finished state.
TEST(SpoolerWx, LibraryListAndACycle) {
    std::string runtime =
        fs::temp_directory_path() / ("kv-spoolerwx-run-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    // XDG_RUNTIME_DIR has to be accessible to its owner alone.
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_spooler_wx_"));
    ClientServerSetup setup;
    setup.clientMain = "Version = 5.0\n";
    ASSERT_TRUE(server.Start(setup, 5)) << server.Errors();
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    // The demo Server serves the libraries L and M of one storage pool.
    std::string a = "Demo library", b = "Branch library";
    // The name field is 31 characters wide, so the library code starts at offset 31: "Demo
    // library" has 12 characters and gets 19 blanks.
    a.resize(31, ' ');
    b.resize(31, ' ');
    // Written after the install tree is copied, since that copy overwrites existing files.
    std::ofstream(InstallRoot() + "/vembacom/tab/library.ini")
        << a << "L-BIB " << server.Address() << "\n"
        << b << "M-BIB " << server.Address() << "\n";
    WriteCommonSetting("PrintDaemon", "Libraries", "L-BIB, M-BIB");
    WriteCommonSetting("PrintDaemon", "Position", "40,30");
    std::ofstream(server.Runtime().dir() + "/run/print/notice.prt")
        << "## - PLAIN,L01\nOVERDUE NOTICE\n";
    LoginState login;
    login.program = 5;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    {
        // The inner block destroys the application, and then the back end, before the login is
        // cleared and the server stops.
        UiApp ui(MakeWxBackend(true));
        SpoolerApp app(nullptr);
        int printed = 0;
        HtmlOutputHooks output;
        // The hooks stand in for real printing: printFile counts the call and reports success, so
        // no printer is needed.
        output.replacePrintBrowser = [](const std::string &) { return true; };
        output.printFile = [&](const std::string &, bool, int, const std::string &) {
            return ++printed, true;
        };
        SetHtmlOutputHooks(output);
        ASSERT_TRUE(app.Frame().Create());
        SpoolerDialog &dialog = app.Frame().Dialog();
        auto *list =
            static_cast<AListBox *>(dialog.GetControl(SpoolerDialog::kList, BDLG_ALISTBOX));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 2);
        std::string line;
        list->GetLineKey(&line, 1);
        EXPECT_EQ(line, "M-BIB");
        // During the cycle, before its file is fetched: the window names the file and library.
        std::string during = Artifact("spooler_wx_cycle.png"), status;
        // The first non-empty status text ends the work here; later calls return at once, so text
        // and screenshot come from the same moment.
        dialog.SetPump([&] {
            if (!status.empty()) return;
            // A bounded number of native event rounds lets the window paint before it is read and
            // captured.
            for (int i = 0; i < 20; ++i)
                ui.Backend().ProcessNative();
            status = ui.Backend().NativeText(*dialog.Item(SpoolerDialog::kCycleStatus));
            EXPECT_TRUE(ui.Backend().Capture(dialog, during));
        });
        ui.AdvanceClock(1);
        EXPECT_EQ(status, "Cycle 0: library L-BIB, file notice.prt");
        // file_size throws for a missing file, so absence counts as size 0 and fails the check
        // instead.
        EXPECT_GT(fs::exists(during) ? fs::file_size(during) : 0, 500u);
        // The status named cycle 0 while it ran; the count stands at 1 once it is over.
        EXPECT_EQ(dialog.CycleCount(), 1);
        // Both libraries point at the same server, yet the one file is printed once.
        EXPECT_EQ(printed, 1);
        EXPECT_FALSE(fs::exists(server.Runtime().dir() + "/run/print/notice.prt"));
        ui.RunUntilIdle();
        for (int i = 0; i < 20; ++i)
            ui.Backend().ProcessNative();
        EXPECT_EQ(dialog.Text(), "Spooler 5.0");
        std::string png = Artifact("spooler_wx_window.png");
        EXPECT_TRUE(ui.Backend().Capture(dialog, png));
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 500u);
    }
    SetLoginState(LoginState{});
    server.Stop();
    server.Remove();
    fs::remove_all(runtime);
}
