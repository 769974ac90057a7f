// Registrar on the wx back end under Xvfb, tried as a new user would: logged in as the cataloguer
// through the login dialog, the demo library connected with its tables, a demo record opened by
// its number from the record bar; a screenshot of the frame with the editor, the record tree and
// the side panel among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>

#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"
#include "apps/registrar/editor/side_panel.h"
#include "apps/registrar/record/record_document.h"
#include "client/controls/list_box.h"
#include "client/frame/screen_tabs.h"
#include "client/controls/edit.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(RegistrarWx, TheFrameShowsTheDemoLibrary) {
    UseRegistrarRuntimeFolder("wx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_wx_", true));
    ASSERT_TRUE(server.Start(RegistrarServerSetup(), 2)) << server.Errors();
    InstallRegistrarClientFiles();
    WriteRegistrarIni("N");
    PrepareWxCataloguingClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireRegistrarServices();
        RegistrarMainFrame frame;
        app.SetMainWindow(&frame);
        AnswerCataloguerLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(frame.Settings().currentLibrary, "L-BIB");
        EXPECT_EQ(frame.Settings().admLibrary, "L-BIB");
        EXPECT_EQ(frame.Settings().Current().Code(), "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_NE(frame.Text().find("L-BIB"), std::string::npos) << frame.Text();
        EXPECT_EQ(frame.Strip()->TabCount(), 3);
        app.RunUntilIdle();
        // Record 1 typed into the record bar's number field and Return pressed.
        UiWindow *number = frame.RecordToolBar()->NumberField();
        app.SetFocus(number);
        for (char c : std::string("1")) app.TypeChar(char32_t(c));
        app.RunUntilIdle();
        driver.PressKey(VK_RETURN);
        app.RunUntilIdle();
        ASSERT_EQ(frame.Records()->ListedRecords().size(), 1u) << LastRequestResult.error_text;
        EXPECT_EQ(frame.CurrentPage(), MainTabStrip::kRecordPage);
        EXPECT_EQ(frame.IsEditorContext(), 1);
        EXPECT_TRUE(frame.EditorAvailable(1));
        ASSERT_NE(frame.RecordPanes()->SidePanel(), nullptr);
        // The side panel is its form: the four tabs over the messages page with View.
        RecordEditorSidePanel &side = *frame.RecordPanes()->SidePanel();
        ASSERT_TRUE(side.ScreenTabs() && side.ScreenTabs()->Exists());
        EXPECT_EQ(side.ScreenTabs()->TabCount(), 4);
        EXPECT_TRUE(side.GetAListBox(RecordEditorSidePanel::kMessageList)->Visible());
        EXPECT_FALSE(side.GetAListBox(RecordEditorSidePanel::kHoldingsList)->Visible());
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "registrar_wx_main_frame.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &record : frame.RecordPanes()->Records()) record->savedFlag = true;
        frame.Destroy();
    }
    UnwireRegistrarServices();
    EndWxClient(server);
}

// The desk user's login saved by Lender beside it: Server refuses it to Registrar, which shows
// the refusal and then the login dialog with the refused name ready to change; the cataloguer
// logged in there connects the demo library and is the saved login from then on.
TEST(RegistrarWx, ASavedLoginOfAnotherDeskOpensTheLoginDialog) {
    UseRegistrarRuntimeFolder("wxlogin");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_wxlogin_", true));
    ASSERT_TRUE(server.Start(RegistrarServerSetup(), 2)) << server.Errors();
    InstallRegistrarClientFiles();
    WriteRegistrarIni("N");
    LoginState desk{2};
    desk.userName = "DESK";
    desk.password = "DEMO-DESK";
    SetLoginState(desk);
    SaveLogin();
    SetLoginState(LoginState{2});
    SetFrameKeyboardMode(1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WireRegistrarServices();
        RegistrarMainFrame frame;
        app.SetMainWindow(&frame);
        driver.ExpectBox("Permission denied", IDOK);
        std::string offered;
        driver.OnNextModal([&](UiTestDriver &d) {
            offered = d.Text(LoginDialog::kUser);
            d.SelectText(LoginDialog::kUser, 0, int(offered.size()));
            d.TypeInto(LoginDialog::kUser, "CATALOGUER");
            d.TypeInto(LoginDialog::kPassword, "DEMO-CAT");
            d.Press(IDOK);
        });
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        EXPECT_EQ(offered, "DESK");
        EXPECT_EQ(CurrentLogin().userName, "CATALOGUER");
        EXPECT_EQ(frame.Settings().currentLibrary, "L-BIB");
        EXPECT_TRUE(frame.StatusBar()->Connected());
        EXPECT_TRUE(driver.Unmet().empty());
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    // The refused login is not saved any more: the accepted one is.
    LoadSavedLogin();
    EXPECT_EQ(CurrentLogin().userName, "CATALOGUER");
    UnwireRegistrarServices();
    EndWxClient(server);
}
