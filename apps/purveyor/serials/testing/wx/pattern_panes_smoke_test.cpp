// The pattern node of title 25 on the wx back end under Xvfb: the levels tab of the list with
// its first level shown in the detail pane's level page; a screenshot of the frame among the
// build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/pattern_list_expand.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/frame/screen_tabs.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

// Runs the whole client against a server of its own. The server, the client's files and the
// registered serials page have to be in place before the frame is created, and the app and frame
// live in an inner block so that they are gone before the services are unwired and the server is
// ended.
TEST(PurveyorSerialsWx, ThePatternPanesOfTheSerialTitleAreShown) {
    UsePurveyorRuntimeFolder("patternswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_patternswx_", true));
    ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
    InstallPurveyorClientFiles();
    RegisterPurveyorSerials();
    PrepareWxAcquisitionsClient();
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        WirePurveyorServices();
        PurveyorMainFrame frame;
        app.SetMainWindow(&frame);
        // The answers to the login are set up before CreateFrame, which would otherwise meet the
        // login with nobody to fill it in.
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        ASSERT_EQ(frame.Settings().library, "L-BIB");
        // The title is chosen before the page is shown, so the node has a title to list patterns
        // for.
        ASSERT_EQ(frame.Settings().SelectTitle(25), 1);
        frame.SelectMainTabPage(PurveyorMainFrame::kSerialPage, 4);
        auto &layout = static_cast<SerialTabLayout &>(frame.SerialLayout());
        layout.ShowCommand(4);
        // Upper and lower panes are looked up by the same node number, 4. The casts give null if
        // another view sits there, and the test then stops before using it.
        auto *list = dynamic_cast<PatternList *>(layout.Upper(4));
        ASSERT_NE(list, nullptr);
        auto *pane = dynamic_cast<PatternListExpand *>(layout.Lower(4));
        ASSERT_NE(pane, nullptr);
        list->Refresh();
        list->ScreenTabs()->SelectTab(PatternList::kLevelsTab);
        ASSERT_GT(list->GetAListBox(PatternList::kLevels)->Count(), 0);
        list->GetAListBox(PatternList::kLevels)->SetSelection(0);
        // The selection is set from code, so the change notice a user's click would bring is sent
        // by hand. The list's handling of it puts the detail pane into the mode checked next.
        app.Send(list, UI_COMMAND, MakeCommandParam(PatternList::kLevels, UI_LBN_SELCHANGE), 0);
        EXPECT_EQ(pane->Mode(), "UPDATE-LVLX");
        pane->ScreenTabs()->SelectTab(3);
        // Lets the resized layout settle first, so that the screenshot shows the panes in their
        // final places.
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_pattern_panes.png"));
        // Any message box the test did not foresee is reported as a failure, even when the panes
        // look right.
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        // The frame is destroyed while the app and the wired services still exist.
        frame.Destroy();
    }
    UnregisterPurveyorSerials();
    UnwirePurveyorServices();
    EndWxClient(server);
}
