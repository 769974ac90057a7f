// Lender on the wx back end under Xvfb: logged in as the desk user through the login dialog,
// the demo library selected, the five pages and both bars shown; a screenshot of the frame
// among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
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
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(LenderWx, TheFrameShowsTheDemoLibrary) {
    UseLenderRuntimeFolder("wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_lender_wx_", true));
    ASSERT_TRUE(server.Start(LenderServerSetup(server), 3)) << server.Errors();
    PrepareWxDeskClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerDeskLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(frame.Context().library, "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_NE(frame.Text().find("L-BIB"), std::string::npos) << frame.Text();
        EXPECT_EQ(frame.MainTabView().Strip()->TabCount(), 5);
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "lender_wx_main_frame.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnwireLenderServices();
    EndWxClient(server);
}
