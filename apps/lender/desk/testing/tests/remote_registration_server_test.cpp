// The registration of a patron of another library, against two real Servers on loopback: the
// current library's (the demo's patron library) and a second one standing for the remote
// library. The libraries of rmt_reg.ini, the login for the remote library (asked for, or the
// session's own where the remote library is served at the same address), the copy of the
// global record, the local record and the addresses, and the session's login back on every
// path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/lender/desk/lender_app.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/desk/tmp_password.h"
#include "client/core/settings.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/dialogs/user_list.h"
#include "client/shared/fast_catalogue.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/circulation/circulation_support.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture remote, local;
const char *const kDesk = "L-BIB";  // the demo library, the first of library.ini
const char *const kRemote = "L-PAT";  // the second Server's patron library

class RemoteRegistration : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("rr");
        // The remote Server first: the client's roots follow the last one started.
        ASSERT_TRUE(remote.Make("kv_lender_remote_", true));
        // A patron only the remote library has, first in its name list.
        AddDeskPatron(remote.Runtime(), {"20009000000031", 4, "Aaronson", "Abel", kFullRights});
        ASSERT_TRUE(remote.Runtime().load());
        ASSERT_TRUE(remote.Start(LenderServerSetup(remote), 3)) << remote.Errors();
        ASSERT_TRUE(local.Make("kv_lender_local_", true));
        ASSERT_TRUE(local.Start(LenderServerSetup(local), 3)) << local.Errors();
        AddLibraryLine("Remote library", kRemote, remote.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        local.Stop();
        local.Remove();
        remote.Stop();
        remote.Remove();
        RemoveLenderClientFiles();
    }

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        WriteRemoteList("! the libraries patrons come from\n" + std::string(kRemote) + "   \n");
        WriteProgramSetting("RemoteRegistration", "UseGlobalPassword", "N");
    }
    static void WriteRemoteList(const std::string &text) {
        std::ofstream(BuildInstallProgramPath({"rmt_reg.ini"})) << text;
    }
    bool StartAtDesk() { return StartFrame() && frame->Context().library == kDesk; }
    // The session's login and library are the desk's again, nothing of the remote one left.
    void ExpectSessionBack() {
        const LoginState &login = CurrentLogin();
        EXPECT_FALSE(login.overrideLogin);
        EXPECT_EQ(login.userName, "DESK");
        EXPECT_EQ(login.password, "DEMO-DESK");
        EXPECT_TRUE(login.savedPassword.empty());
        EXPECT_FALSE(frame->OverrideLoginActive());
        EXPECT_EQ(frame->Context().library, kDesk);
    }
    // The patron list of the remote library: the first patron chosen.
    static void ChooseFirstPatron(UiTestDriver &d) {
        ASSERT_FALSE(d.ListLines(UserList::kList).empty());
        d.ClickListLine(UserList::kList, 0);
        d.Press(IDOK);
    }
};

TEST_F(RemoteRegistration, ACommentOnlyListGraysTheEntry) {
    WriteRemoteList("! no library yet\n!L-PAT\n\n");
    ASSERT_TRUE(StartAtDesk());
    EXPECT_TRUE(frame->RemoteLibraries().empty());
    const UiMenu &menu = frame->ShownMenu();
    ASSERT_GT(menu.items.size(), 2u);
    ASSERT_GT(menu.items[2].popup->items.size(), 4u);
    EXPECT_NE(menu.items[2].popup->items[4].flags & MF_GRAYED, 0u);
    EXPECT_FALSE(frame->IsLenderCommandEnabled(LenderMainFrame::kCmdRemoteFirst));
}

// The whole registration: the remote login asked for, the remote patron chosen, his record,
// local record and addresses copied into the current library, the new patron loaded.
TEST_F(RemoteRegistration, APatronOfTheRemoteLibraryBecomesOneOfTheCurrentLibrary) {
    ASSERT_TRUE(StartAtDesk());
    ASSERT_EQ(frame->RemoteLibraries(), std::vector<std::string>{kRemote});
    EXPECT_TRUE(frame->IsLenderCommandEnabled(LenderMainFrame::kCmdRemoteFirst));
    // The patron popup's fifth entry holds the library by its name.
    const UiMenu::Item &entry = frame->ShownMenu().items[2].popup->items[4];
    ASSERT_TRUE(entry.popup);
    ASSERT_EQ(entry.popup->items.size(), 1u);
    EXPECT_EQ(entry.popup->items[0].id, LenderMainFrame::kCmdRemoteFirst);
    EXPECT_EQ(entry.popup->items[0].text, "Remote library");
    EXPECT_EQ(entry.flags & MF_GRAYED, 0u);
    std::string chosen_library;
    std::vector<std::string> failures;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(TmpPasswordControl::kUser, "DESK");
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(TmpPasswordControl::kPassword, "DEMO-DESK");
        driver->OnNextModal([&](UiTestDriver &list) {
            // The list runs under the remote login, in the remote library.
            chosen_library = frame->Context().library;
            EXPECT_TRUE(CurrentLogin().overrideLogin);
            // The steps that could not be copied are listed at the end.
            driver->OnNextModal([&](UiTestDriver &listed) {
                if (auto *box = dynamic_cast<AListBox *>(listed.Control(ErrorListDlg::kList)))
                    for (int i = 0; i < box->Count(); ++i) {
                        std::string line;
                        box->GetLine(&line, i);
                        failures.push_back(ScreenLineSegmentText(line.c_str(), 0));
                    }
                listed.Press(IDOK);
            });
            ChooseFirstPatron(list);
        });
        d.Press(IDOK);
    });
    // On the patron page: the loan page's desk would check him as a borrower of the current
    // sublibrary, where he has no local record yet.
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 0);
    Send(LenderMainFrame::kCmdRemoteFirst);
    EXPECT_EQ(chosen_library, kRemote);
    // The remote desk's local record (sublibrary VEMBA) does not exist on the demo: that step
    // is the one listed; the addresses were copied.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("local record: ", 0), 0u) << failures[0];
    ExpectSessionBack();
    LenderContext &c = frame->Context();
    ASSERT_TRUE(c.IsPatronLoaded()) << frame->UserBar().Edit()->Text();
    EXPECT_EQ(frame->UserBar().Edit()->Text(), c.patronKey);

    // The record in the current library names where the patron came from.
    RequestC0121 &global = *RequestC0121::Instance();
    RequestResult out;
    global.Get(out, kDesk, PatronRecordId(BorrowerNumber(c.patronId)));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(std::string(global.Record().Msg().f117).find(kRemote), std::string::npos) << global.Record().Msg().f117;
    EXPECT_STREQ(global.Record().Msg().f120, kDesk);
    std::string name = global.Record().Msg().f102;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.find("Aaronson"), std::string::npos) << name;
    EXPECT_NE(c.patronName.find("Aaronson"), std::string::npos) << c.patronName;

    // The addresses as the remote library lists them, and the desk's local record.
    RequestC0124 &addresses = *RequestC0124::Instance();
    addresses.Send(out, kDesk, PatronRecordId(BorrowerNumber(c.patronId)));
    int copied = out.error_code == 0 ? addresses.RowCount() : 0;
    addresses.Send(out, kRemote, PatronRecordId(4));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(addresses.RowCount(), 1);
    EXPECT_EQ(copied, addresses.RowCount());
}

// Every way out gives the session's login back: the temporary login cancelled, the patron
// list cancelled.
TEST_F(RemoteRegistration, TheSessionLoginComesBackOnEveryWayOut) {
    ASSERT_TRUE(StartAtDesk());
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    Send(LenderMainFrame::kCmdRemoteFirst);
    ExpectSessionBack();

    driver->OnNextModal([&](UiTestDriver &d) {
        d.TypeInto(TmpPasswordControl::kUser, "DESK");
        d.TypeInto(TmpPasswordControl::kPassword, "DEMO-DESK");
        driver->OnNextModal([](UiTestDriver &list) { list.Press(IDCANCEL); });
        d.Press(IDOK);
    });
    Send(LenderMainFrame::kCmdRemoteFirst);
    ExpectSessionBack();
    EXPECT_EQ(app->Focus(), frame->UserBar().Edit());
}

// UseGlobalPassword other than "N": the session's own login goes only to a library served at
// the current library's address; another address still asks.
TEST_F(RemoteRegistration, TheSessionLoginGoesOnlyToTheSameServer) {
    WriteProgramSetting("RemoteRegistration", "UseGlobalPassword", "Y");
    WriteRemoteList("L-BIB\nL-PAT\n");
    ASSERT_TRUE(StartAtDesk());
    // L-BIB is the current library's own Server: straight to the patron list, under the
    // session's login.
    driver->OnNextModal([&](UiTestDriver &list) {
        EXPECT_EQ(CurrentLogin().userName, "DESK");
        EXPECT_TRUE(CurrentLogin().overrideLogin);
        list.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdRemoteFirst);
    ExpectSessionBack();
    // L-PAT is another Server: the temporary login is asked for.
    bool asked = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        asked = d.Control(TmpPasswordControl::kUser) != nullptr;
        d.Press(IDCANCEL);
    });
    Send(LenderMainFrame::kCmdRemoteFirst + 1);
    EXPECT_TRUE(asked);
    ExpectSessionBack();
}

}  // namespace
