// Lender on the wx back end under Xvfb: logged in as the desk user through the login dialog,
// the demo library selected, the five pages and both bars shown; a screenshot of the frame
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/desk/lender_frame.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(LenderWx, TheFrameShowsTheDemoLibrary) {
    std::string runtime = fs::temp_directory_path() / ("kv-lenderwx-run-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wx_"));
    ASSERT_TRUE(server.Runtime().load());
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/lender/resources");
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        driver.OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "DESK");
            d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
            d.Press(IDOK);
        });
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(frame.Context().library, "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_NE(frame.Text().find("L-BIB"), std::string::npos) << frame.Text();
        EXPECT_EQ(frame.MainTabView().Strip()->TabCount(), 5);
        app.RunUntilIdle();
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        app.Send(&frame, UI_SIZE);
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        std::string png = ArtifactFolder() + "/lender_wx_main_frame.png";
        fs::remove(png);
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    SetProgramResourceFolder("");
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(runtime);
}
