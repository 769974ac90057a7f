// Purveyor on the wx back end under Xvfb: logged in as the acquisitions user through the login
// dialog, the demo library switched to, the six pages and the bars shown; a screenshot of the
// frame among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(PurveyorWx, TheFrameShowsTheDemoLibraryOnSixPages) {
    UsePurveyorRuntimeFolder("wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_wx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    DeleteSavedLogin();
    SetLoginState(LoginState{1});
    SetFrameKeyboardMode(1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        driver.OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "ACQ");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ACQ");
            d.Press(IDOK);
        });
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(frame.Settings().library, "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_NE(frame.Text().find("L-BIB"), std::string::npos) << frame.Text();
        EXPECT_EQ(frame.GetMainTabView().Strip()->TabCount(), 6);
        app.RunUntilIdle();
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        app.Send(&frame, UI_SIZE);
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        std::string png = ArtifactFolder() + "/purveyor_wx_main_frame.png";
        fs::remove(png);
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 300u);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwirePurveyorServices();
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
    RequestRegistry::DeleteAll();
    server.Stop();
    server.Remove();
    RemovePurveyorClientFiles();
}
