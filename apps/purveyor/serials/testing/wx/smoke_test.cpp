// The serials page on the wx back end under Xvfb: logged in as the acquisitions user, title 25
// chosen, the subscriptions node shown with the list and the copy form, then the claims node of
// the title's claimed issue, then the check-in node with an expected issue opened for arrival; a
// screenshot of the frame of each among the build's test artifacts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/serial_claims.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/subscr_list.h"
#include "apps/purveyor/serials/subscr_list_expand.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/shared/key_parsers.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

TEST(PurveyorSerialsWx, TheSubscriptionsOfTheSerialTitleAreShown) {
    UsePurveyorRuntimeFolder("serialswx");
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_purveyor_serialswx_", true));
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
        AnswerAcquisitionsLogin(driver);
        ASSERT_TRUE(frame.CreateFrame({20, 20, 1220, 900}));
        ASSERT_EQ(frame.Settings().library, "L-BIB");
        ASSERT_EQ(frame.Settings().SelectTitle(25), 1);
        frame.Settings().SelectSubscription(25, 1, 0);
        frame.SelectMainTabPage(PurveyorMainFrame::kSerialPage, 12);
        auto &layout = static_cast<SerialTabLayout &>(frame.SerialLayout());
        layout.ShowCommand(12);
        auto *list = dynamic_cast<SubscrList *>(layout.Upper(12));
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->GetAListBox(SubscrList::kList)->Count(), 0);
        auto *form = dynamic_cast<SubscrListExpand *>(layout.Lower(12));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EditMode(), 1);
        SettleResized(app, frame);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_serials_subscriptions.png"));

        // The claims of the title's claimed issue: the list with the claim shown below it.
        ASSERT_EQ(frame.Settings().SelectItem(25, 2), 1);
        frame.Settings().serialItem = 2;
        layout.ShowCommand(11);
        auto *claims = dynamic_cast<SerialClaimList *>(layout.Upper(11));
        ASSERT_NE(claims, nullptr);
        EXPECT_GT(claims->GetAListBox(SerialClaimList::kList)->Count(), 0);
        auto *claim = dynamic_cast<SerialClaimExpand *>(layout.Lower(11));
        ASSERT_NE(claim, nullptr);
        EXPECT_EQ(claim->Mode(), 1);
        SettleNative(app);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_serials_claims.png"));

        // Check-in: the title's issue items, the expected one in arrival mode in the form.
        frame.Settings().serialItem = 1;
        layout.ShowCommand(2);
        auto *checkin = dynamic_cast<CheckInList *>(layout.Upper(2));
        ASSERT_NE(checkin, nullptr);
        checkin->Refresh();
        AListBox *issues = checkin->GetAListBox(CheckInList::kList);
        EXPECT_GT(issues->Count(), 0);
        int expected = -1;
        for (int i = 0; i < issues->Count() && expected < 0; ++i) {
            std::string text;
            issues->GetLineKey(&text, i);
            CheckInKey k;
            ParseCheckInKey(&k, text.c_str());
            if (!k.flag) expected = i;
        }
        ASSERT_GE(expected, 0) << "an expected issue";
        issues->SetSelection(expected);
        app.Send(checkin, UI_COMMAND, MakeCommandParam(CheckInList::kList, UI_LBN_SELCHANGE), 0);
        app.Send(checkin, UI_COMMAND, MakeCommandParam(CheckInList::kArrive, UI_BN_CLICKED), 0);
        auto *issue = dynamic_cast<CheckInListExpand *>(layout.Lower(2));
        ASSERT_NE(issue, nullptr);
        EXPECT_EQ(issue->Mode(), 4);
        SettleNative(app);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_serials_checkin.png"));
        // Cancel gives the run up; nothing was arrived.
        app.Send(issue, UI_COMMAND, MakeCommandParam(CheckInListExpand::kCancel, UI_BN_CLICKED), 0);
        EXPECT_EQ(checkin->RunPosition(), -1);

        // Issue groups: the title's groups, the first one shown item by item in the form.
        layout.ShowCommand(3);
        auto *groups = dynamic_cast<GroupList *>(layout.Upper(3));
        ASSERT_NE(groups, nullptr);
        groups->Refresh();
        AListBox *lines = groups->GetAListBox(GroupList::kListAll);
        ASSERT_GT(lines->Count(), 0);
        lines->SetSelection(0);
        app.Send(groups, UI_COMMAND, MakeCommandParam(GroupList::kListAll, UI_LBN_SELCHANGE), 0);
        auto *group = dynamic_cast<GroupListExpand *>(layout.Lower(3));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->Mode(), 1);
        SettleNative(app);
        EXPECT_TRUE(SaveShot(app, frame, "purveyor_wx_serials_groups.png"));
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        frame.Destroy();
    }
    UnregisterPurveyorSerials();
    UnwirePurveyorServices();
    EndWxClient(server);
}
