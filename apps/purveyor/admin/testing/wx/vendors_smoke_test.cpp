// The vendor list and form on the wx back end under Xvfb against the real Server: logged in as
// the acquisitions user, the demo's vendors listed, the first one shown in the form; the form
// on its screen of accounts and letters; a screenshot of the frame among the test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/vendor_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(PurveyorVendorsWx, TheVendorListAndFormAreShown) {
    UsePurveyorRuntimeFolder("vendorswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_vendorswx_"));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorAdminViews();
    RegisterPurveyorReferenceViews();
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
        frame.SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        frame.AdminLayout().ShowCommand(2);
        auto *list = dynamic_cast<Vendors *>(frame.AdminLayout().View("Vendors"));
        ASSERT_NE(list, nullptr);
        list->Refresh();
        ASSERT_NE(list->ExpandView(), nullptr);
        EXPECT_GE(list->GetAListBox(Vendors::kList)->Count(), 3);
        EXPECT_FALSE(list->Key().code.empty());
        EXPECT_EQ(list->ExpandView()->Mode(), kVendorUpdate);
        EXPECT_EQ(list->ExpandView()->Item(VendorsExpand::kCode)->Text(), list->Key().code);
        EXPECT_FALSE(list->Item(Vendors::kSubList)->Visible());
        list->ExpandView()->ScreenTabs()->SelectTab(1);
        app.RunUntilIdle();
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        app.Send(&frame, UI_SIZE);
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        std::string png = ArtifactFolder() + "/purveyor_wx_vendors.png";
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
