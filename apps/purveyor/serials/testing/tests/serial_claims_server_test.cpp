// The check-in control pane, the sub-library choices and the claims of title 25 headless in
// Purveyor's frame against the real Server on a runtime of its own: to the demo's items of
// subscription 1 it adds an arrived issue and an expected one with two claims, and it sets
// Server's day. The claim letter goes to a CUPS queue of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/control_setup.h"
#include "apps/purveyor/serials/serial_claims.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/claim_requests.h"
#include "client/shared/key_parsers.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// Shared by all the tests, so their order matters: the list test needs the claim of the second
// item, and the delete test after it removes that claim for good.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);
// Title 25's items: the demo's first issue, its second with one claim, its third; the
// runtime's arrived fourth and its fifth with two claims.
constexpr int32_t kFirst = 1, kClaimed = 2, kArrived = 4, kTwoClaims = 5;
constexpr const char *kToday = "20260315";  // Server's day

// The requests sent (code and action), and a field error to answer for one action.
std::vector<std::string> sent;
// Empty means that every request goes to Server.
std::string refuseAction;
// The print id of the last C0317 SEND as it left (after the header of 2255).
std::string sentPrintId;

// Records each request and passes it on, unless a test has asked for a refusal. Request and reply
// use the same buffer, so code, action and the five characters of the library at 20 are read
// first. An entry holds the three with a blank between them, which lets a test check the library
// as well.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    action.erase(action.find_last_not_of(' ') + 1);
    sent.push_back(code + " " + action + " " + std::string(buffer + 20, 5));
    // The print id takes bytes 2255 and 2256, so the request must be at least 2257 long before
    // they are read.
    if (code == "C0317" && action == "SEND" && length >= 2257) sentPrintId.assign(buffer + 2255, 2);
    if (code == "C0317" && !refuseAction.empty() && action == refuseAction) {
        // The form's answer to a field error: code 20 at position 3 (the claim text).
        std::memcpy(buffer + 48, "200003L", 7);
        std::string text = "Claim text refused";
        text.resize(200, ' ');
        std::memcpy(buffer + 55, text.data(), text.size());
        return 0;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

int Count(const std::string &prefix) { return CountSent(sent, prefix); }

class PurveyorClaims : public PurveyorFrameTest {
public:
    // The function given to StartSerialsServer completes the demo's files before the tests use
    // them: two issues, an active vendor and a table of collections.
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartSerialsServer(server, "claims", [](DemoRuntime &demo) {
            // The issues are added at the end of the file, behind the demo's three, which makes
            // them the fourth and fifth. The fourth has its arrival date in A02; the fifth has one
            // A50 line for each of its two claims.
            std::ofstream(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app)
                << "\n125 v.5 no.4 April 2004\nA73 20040401\nA02    $b 20040405\nABO    $L 000000001\n"
                   "BIB 000000025\nSTA 02\nSUB ZB\n"
                << "\n125 v.5 no.5 May 2004\nA73 20040501\nA50    $c 20040520 $C First reminder\n"
                   "A50    $c 20040610 $C Second reminder\nA39 2\nABO    $L 000000001\n"
                   "BIB 000000025\nSTA 02\nSUB ZB\n";
            // The subscription's vendor takes claim letters only when active.
            const std::string vendors = demo.dir() + "/records/vendors.txt";
            // The whole file is read and closed first, because opening it for writing further down
            // empties it.
            std::ifstream in(vendors);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const size_t at = text.find("Alpha Books\n");
            ASSERT_NE(at, std::string::npos);
            // The new line goes directly behind the line with the vendor's name, so it belongs to
            // this vendor's record; the search includes the line end to land on the start of the
            // next line.
            text.insert(at + std::strlen("Alpha Books\n"), "104 AC\n");
            std::ofstream(vendors) << text;
            // The collections a sub-library's issue groups can be expected in.
            std::ofstream(demo.dir() + "/dict/appl_form.ad", std::ios::app)
                << "FORM=TABLE,NAME=ITEM-COLLECTION,TAG=TITMCOLL\n(TITMCOLL)\n"
                   "TAG=,INFO=GEN,TEXT=GEN,NAME=GEN\nTAG=,INFO=CHI,TEXT=CHI,NAME=CHI\n";
        }));
    }
    static void TearDownTestSuite() { StopSerialsServer(server); }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        // Cleared here because Start does not do it: a test that stops early at a failed ASSERT
        // would otherwise leave its refusal to the next one.
        refuseAction.clear();
        PurveyorFrameTest::TearDown();
    }
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        // Set after the frame has started, and the list emptied after that, so tests count only
        // what they cause themselves.
        SetRequestServerCall(Requests);
        sent.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    void Press(ABaseFormView &view, int id) { PressButton(*app, view, id); }
    // The claims node of the current item (11) or copy (17).
    SerialClaimList &ShowClaims(int node) {
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(node);
        auto *list = dynamic_cast<SerialClaimList *>(Layout().Upper(node));
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // The lower pane of the same node: the form that shows the claim selected in the list.
    SerialClaimExpand &Form(int node) { return *dynamic_cast<SerialClaimExpand *>(Layout().Lower(node)); }
    AListBox &Lines(SerialClaimList &list) { return *list.GetAListBox(SerialClaimList::kList); }
    // Each line of the list box carries a key beside its text; parsed, it gives the item and claim
    // numbers, so tests need not read them out of the displayed columns.
    std::vector<SerialClaimKey> Keys(SerialClaimList &list) {
        std::vector<SerialClaimKey> keys;
        for (int i = 0; i < Lines(list).Count(); ++i) {
            std::string text;
            Lines(list).GetLineKey(&text, i);
            SerialClaimKey k;
            ParseSerialClaimKey(&k, text.c_str());
            keys.push_back(k);
        }
        return keys;
    }
    // The selection is set first and the change then reported by hand, so that the list view
    // reacts as it does to a user's choice and the form follows.
    void Pick(SerialClaimList &list, int line) {
        Lines(list).SetSelection(line);
        app->Send(&list, UI_COMMAND, MakeCommandParam(SerialClaimList::kList, UI_LBN_SELCHANGE), 0);
    }
    // Gives -1 when the control is missing or is no date field, which keeps that case apart from
    // 0, the value of an empty date.
    long Date(ABaseFormView &view, int id) {
        auto *d = dynamic_cast<ADateEdit *>(view.GetControl(id, BDLG_NONE));
        return d ? d->GetDateValue() : -1;
    }
    void SetDate(ABaseFormView &view, int id, long value) {
        if (auto *d = dynamic_cast<ADateEdit *>(view.GetControl(id, BDLG_NONE))) d->SetDateValue(value);
    }
    // The claims Server holds for an item.
    int Claims(int32_t item) {
        RequestResult out;
        RequestC0310::Instance()->Item(out, S().library, "", kTitle, item);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return RequestC0310::Instance()->RowCount() - 1;
    }
    // Returned by value, because the request object is shared and its record changes with the next
    // request.
    C0317Message Stored(int32_t item, int32_t claim) {
        RequestResult out;
        RequestC0317::Instance()->Get(out, S().library, kTitle, item, claim);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return RequestC0317::Instance()->Record().Msg();
    }
    // Selected codes end in a blank, as in "ZB ", and this takes it off where the other side of a
    // comparison has none.
    static std::string Trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

// ---- The check-in control ----

TEST_F(PurveyorClaims, ControlSetupTicksTheStoredChoiceAndKeepsTheNewOne) {
    ASSERT_TRUE(Start());
    S().filterCheckinSublibs = "";
    frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
    Layout().ShowCommand(1);
    auto *view = dynamic_cast<ControlSetup *>(Layout().Upper(1));
    ASSERT_NE(view, nullptr);
    AExp_ListCtrl &list = *view->GetExpandListCtrl(ControlSetup::kList);
    ASSERT_GE(list.LineCount(), 1) << "the library's sub-libraries";
    EXPECT_EQ(list.CountChecked(), 0) << "an empty choice ticks nothing";
    EXPECT_FALSE(view->Item(ControlSetup::kOk)->Enabled());
    EXPECT_FALSE(view->Item(ControlSetup::kCancel)->Enabled());

    // The user ticks the first line: OK and Cancel come on; OK keeps the choice, nothing sent.
    list.SetTicked(0, true);
    EXPECT_TRUE(view->Item(ControlSetup::kOk)->Enabled());
    std::string ticked;
    // The code of the first line is read from the list instead of being written here, so the test
    // does not depend on which sub-library comes first.
    list.GetSelectedCodes(&ticked);
    ASSERT_FALSE(ticked.empty());
    sent.clear();
    Press(*view, ControlSetup::kOk);
    EXPECT_EQ(S().filterCheckinSublibs, ticked);
    // The message is evaluated only when the check fails, and then there is a first entry to show.
    EXPECT_TRUE(sent.empty()) << sent.front();
    EXPECT_FALSE(view->Item(ControlSetup::kOk)->Enabled());

    // Cancel shows the stored choice again.
    list.SetTicked(0, false);
    ASSERT_TRUE(view->Item(ControlSetup::kCancel)->Enabled());
    Press(*view, ControlSetup::kCancel);
    std::string shown;
    list.GetSelectedCodes(&shown);
    EXPECT_EQ(shown, ticked);
    EXPECT_EQ(S().filterCheckinSublibs, ticked);

    // Another library: its codes are loaded, then the choice is ticked on them.
    sent.clear();
    // Changing the setting alone loads nothing; the pane compares libraries when it is refreshed.
    // Loading new codes rebuilds the lines, so the ticks have to be set again afterwards.
    S().SetLibrary("L-PAT");
    view->Refresh();
    EXPECT_EQ(Count("C0104"), 1);
    EXPECT_NE(sent.front().find("L-PAT"), std::string::npos) << sent.front();
    list.GetSelectedCodes(&shown);
    EXPECT_EQ(shown, ticked) << "ticked after the reload";
    sent.clear();
    // Refreshing again with the same library must not send C0104 a second time.
    view->Refresh();
    EXPECT_EQ(Count("C0104"), 0) << "the same library keeps its codes";

    // Without a library the pane is off and nothing is ticked.
    S().SetLibrary("");
    view->Refresh();
    EXPECT_EQ(list.CountChecked(), 0);
    EXPECT_FALSE(list.Enabled());

    // The choice is written when the program ends.
    frame.reset();
    char stored[1001] = {};
    // The default "?" would come back if the setting had not been written. The value is compared
    // without its last blank.
    ReadProgramZadIviSetting("General", "FilterCheckinSublibs", "?", stored, 1000, 0, false);
    EXPECT_EQ(std::string(stored), Trimmed(ticked));
    // Takes the setting out again, so that a later test does not start with this choice.
    WriteProgramZadIviSetting("General", "FilterCheckinSublibs", nullptr);
}

TEST_F(PurveyorClaims, SubLibraryChoicesFillTheirBuffers) {
    ASSERT_TRUE(Start());
    // One sub-library and its collections: OK returns both.
    std::string sub = "?", collections = "?";
    {
        SubLibColl dialog(frame.get(), &sub, &collections);
        // The function runs while the dialog is open and has to end it by pressing a button;
        // RunModal then returns the code the dialog closed with.
        int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            std::string shown;
            dialog.GetExpandCombo(SubLibColl::kSubLibrary)->GetSelectedText(&shown);
            EXPECT_FALSE(shown.empty());
            // The dialog writes the sub-library as soon as it opens, not only on OK, which
            // explains the value left behind by Cancel further down.
            EXPECT_EQ(sub, shown) << "written at initialisation";
            AExp_ListCtrl &list = *dialog.GetExpandListCtrl(SubLibColl::kCollections);
            ASSERT_EQ(list.LineCount(), 2) << "the sub-library's collections";
            list.SetTicked(1, true);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
        EXPECT_FALSE(sub.empty());
        EXPECT_EQ(collections, "CHI ");
    }
    // Cancel: only the sub-library shown at initialisation is written.
    std::string sub2 = "?", collections2 = "?";
    {
        SubLibColl dialog(frame.get(), &sub2, &collections2);
        EXPECT_EQ(driver->RunModal(dialog, frame.get(), [](UiTestDriver &d) { d.Press(IDCANCEL); }), IDCANCEL);
        EXPECT_EQ(sub2, sub);
        EXPECT_EQ(collections2, "?");
    }

    // A set of sub-libraries: it starts from the setting and leaves it as it is.
    S().filterCheckinSublibs = "ZB ";
    std::string subs = "?";
    {
        CheckInSetup dialog(frame.get(), &subs);
        int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
            AExp_ListCtrl &list = *dialog.GetExpandListCtrl(CheckInSetup::kList);
            std::string shown;
            list.GetSelectedCodes(&shown);
            EXPECT_EQ(shown, "ZB ");
            // All ticks are removed, so OK has to hand back a choice that differs from the one the
            // dialog began with.
            for (int i = 0; i < list.LineCount(); ++i) list.SetTicked(i, false);
            d.Press(IDOK);
        });
        EXPECT_EQ(code, IDOK);
    }
    EXPECT_EQ(subs, "") << "every line unticked";
    // The dialog hands its choice to the caller's buffer only; the setting it started from must
    // not follow.
    EXPECT_EQ(S().filterCheckinSublibs, "ZB ");
    std::string untouched = "?";
    {
        CheckInSetup dialog(frame.get(), &untouched);
        EXPECT_EQ(driver->RunModal(dialog, frame.get(), [](UiTestDriver &d) { d.Press(IDCANCEL); }), IDCANCEL);
    }
    EXPECT_EQ(untouched, "?");
}

// ---- The claim list ----

TEST_F(PurveyorClaims, ItemAndSubscriptionClaimsAndTheSortType) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectItem(kTitle, kTwoClaims), 1);
    // The item is set in the settings as well, since this is the number the claims node works
    // with.
    S().serialItem = kTwoClaims;
    SerialClaimList &list = ShowClaims(11);
    SerialClaimExpand &form = Form(11);
    // Showing the node must load the list once, not again for each of the steps that lead to it.
    EXPECT_EQ(Count("C0310 ITEM"), 1);
    EXPECT_FALSE(Lines(list).CaptionLine().empty()) << "the caption line";
    std::vector<SerialClaimKey> keys = Keys(list);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].item_sequence, kTwoClaims);
    EXPECT_EQ(Lines(list).Selection(), 0);
    EXPECT_TRUE(list.Item(SerialClaimList::kNew)->Visible());
    EXPECT_FALSE(list.Item(SerialClaimList::kCancel)->Visible()) << "no dialog";
    EXPECT_TRUE(list.Item(SerialClaimList::kDelete)->Enabled());
    // The form shows the selected claim.
    EXPECT_EQ(form.Mode(), 1);
    EXPECT_EQ(form.Key().claim_sequence, keys[0].claim_sequence);
    // The expected text comes from Server by a separate request, so the form is compared with the
    // record and not with the list.
    C0317Message first = Stored(kTwoClaims, keys[0].claim_sequence);
    EXPECT_EQ(form.Item(SerialClaimExpand::kClaimText)->Text(), first.claim_text);
    EXPECT_FALSE(form.Item(SerialClaimExpand::kFormat)->Visible());
    EXPECT_FALSE(form.Item(SerialClaimExpand::kUpdate)->Enabled()) << "until an edit";

    // A sort type change reloads the list with the new sort type.
    AExpand_Combo &sort = *list.GetExpandCombo(SerialClaimList::kSortType);
    sent.clear();
    // With a single sort type there is nothing to change to, so only the notice is sent; the list
    // must reload in both cases.
    if (sort.Entries().size() > 1) {
        sort.SetSelection(1);
        app->Send(&list, UI_COMMAND, MakeCommandParam(SerialClaimList::kSortType, UI_CBN_SELCHANGE), 0);
        EXPECT_EQ(Count("C0310 ITEM"), 1);
        std::string code;
        sort.GetSelectedText(&code);
        EXPECT_EQ(list.SortType(), code);
    } else {
        app->Send(&list, UI_COMMAND, MakeCommandParam(SerialClaimList::kSortType, UI_CBN_SELCHANGE), 0);
        EXPECT_EQ(Count("C0310 ITEM"), 1);
    }
    EXPECT_EQ(Keys(list).size(), 2u);
    EXPECT_EQ(Lines(list).Selection(), 0);

    // The copy's claims: every item's, New hidden.
    ASSERT_EQ(S().SelectSubscription(kTitle, 1, 0), 1);
    sent.clear();
    SerialClaimList &copies = ShowClaims(17);
    EXPECT_EQ(copies.Mode(), 1);
    EXPECT_EQ(Count("C0310 SUBSC"), 1);
    EXPECT_FALSE(copies.Item(SerialClaimList::kNew)->Visible());
    bool claimed = false, two = false;
    std::string seen;
    for (const SerialClaimKey &k : Keys(copies)) {
        // Collected only for the failure message, to show which claims did arrive.
        seen += std::to_string(k.doc_number) + "/" + std::to_string(k.item_sequence) + "/" +
                std::to_string(k.claim_sequence) + " ";
        claimed = claimed || k.item_sequence == kClaimed;
        two = two || k.item_sequence == kTwoClaims;
    }
    EXPECT_TRUE(claimed && two) << "the claims of the copy's items: " << seen;

    // No item: the list and the form are cleared and off. (The list is given no item directly:
    // showing the page refreshes the check-in node too, whose selection makes an item current.)
    S().serialItem = 0;
    sent.clear();
    list.SetItem(S().library, kTitle, 0);
    list.Refresh();
    // The bare code covers both ITEM and SUBSC, so no list request of either kind went out.
    EXPECT_EQ(Count("C0310"), 0);
    EXPECT_EQ(Lines(list).Count(), 0);
    EXPECT_EQ(form.Mode(), 0);
    EXPECT_EQ(list.EnabledState(), 0);
}

TEST_F(PurveyorClaims, DeleteAsksFirstAndTheLastClaimLeavesAnEmptyList) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectItem(kTitle, kClaimed), 1);
    S().serialItem = kClaimed;
    SerialClaimList &list = ShowClaims(11);
    ASSERT_EQ(Keys(list).size(), 1u);
    // No deletes nothing.
    driver->ExpectBox("Delete", IDNO);
    Press(list, SerialClaimList::kDelete);
    EXPECT_EQ(Count("C0317 DELETE"), 0);
    EXPECT_EQ(Claims(kClaimed), 1);
    EXPECT_EQ(Lines(list).Count(), 1);

    driver->ExpectBox("Delete", IDYES);
    Press(list, SerialClaimList::kDelete);
    EXPECT_EQ(Count("C0317 DELETE"), 1);
    // Checked at Server as well as in the list, since an empty list alone could also come from a
    // failed reload.
    EXPECT_EQ(Claims(kClaimed), 0);
    EXPECT_EQ(Lines(list).Count(), 0);
    EXPECT_FALSE(list.Item(SerialClaimList::kDelete)->Enabled());
    SerialClaimExpand &form = Form(11);
    EXPECT_EQ(form.Mode(), 0) << "the form cleared";
    EXPECT_EQ(form.Item(SerialClaimExpand::kClaimText)->Text(), "");
    EXPECT_EQ(Date(form, SerialClaimExpand::kClaimDate), 0);

    // Reload on a claim that is no longer listed selects line 0.
    ASSERT_EQ(S().SelectItem(kTitle, kTwoClaims), 1);
    S().serialItem = kTwoClaims;
    ShowClaims(11);
    ASSERT_EQ(Keys(list).size(), 2u);
    Pick(list, 1);
    // The item's claims do not include a number 9, so the list has nothing to find and falls back
    // to its first line.
    list.Reload(9);
    EXPECT_EQ(Lines(list).Selection(), 0);
    EXPECT_EQ(form.Key().claim_sequence, Keys(list)[0].claim_sequence);
    Pick(list, 1);
    const int32_t second = Keys(list)[1].claim_sequence;
    // The counterpart: this claim is still listed, so the reload must return to its line and the
    // form must show it again.
    list.Reload(second);
    EXPECT_EQ(Lines(list).Selection(), 1);
    EXPECT_EQ(form.Key().claim_sequence, second);
}

// ---- The claim form ----

TEST_F(PurveyorClaims, SendPrintsTheLetterAndReselectsTheNewClaim) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("claims")) << cups.Errors();
    // Ties the letter's printing to the queue made above, so the scheduler has to run and the
    // queue has to exist first.
    CupsDeskPrinting desk(cups, "claims", "ClaimLetter");
    ASSERT_TRUE(desk.Ready());
    {
        // The letter's row has a number of its own, so that the request shows it was chosen.
        const std::string ini = GetRootFolder(1, 1) + "/tab/print.ini";
        // Only the first row is read and written back, so the file then holds this row alone.
        // Positions 41 and 42 receive the number 01, which must later appear both in the form and
        // in the request. The row has to be at least 41 characters long, or replace throws.
        std::ifstream in(ini);
        std::string row;
        std::getline(in, row);
        in.close();
        row.replace(41, 2, "01");
        std::ofstream(ini) << row << "\n";
    }
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectItem(kTitle, kFirst), 1);
    S().serialItem = kFirst;
    SerialClaimList &list = ShowClaims(11);
    SerialClaimExpand &form = Form(11);
    // Counted at Server beforehand, so the test holds however many claims the item already has.
    const int before = Claims(kFirst);
    sent.clear();
    Press(list, SerialClaimList::kNew);
    EXPECT_EQ(form.Mode(), 2);
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the form";
    // A new claim starts with the client's own day, not with the day set for Server.
    EXPECT_EQ(Date(form, SerialClaimExpand::kClaimDate), ControlDates().TodayNumber());
    EXPECT_EQ(Date(form, SerialClaimExpand::kReplyDate), 0);
    EXPECT_EQ(form.Item(SerialClaimExpand::kFormat)->Text(), "01");
    EXPECT_TRUE(form.Item(SerialClaimExpand::kFormat)->Visible());
    // Unlike a stored claim, a new one can be sent without an edit, since its first values are
    // already complete.
    EXPECT_TRUE(form.Item(SerialClaimExpand::kUpdate)->Enabled());
    form.Item(SerialClaimExpand::kClaimText)->SetText("Issue still missing");
    Press(form, SerialClaimExpand::kUpdate);
    ASSERT_EQ(Count("C0317 SEND"), 1) << ::testing::PrintToString(sent);
    EXPECT_EQ(sentPrintId, "01") << "the ClaimLetter row, not the default";
    // The text is looked for in the PDF the queue received, which shows that the letter was
    // printed and not only that the claim was stored.
    const std::string letter = desk.PdfText("Issue still missing");
    EXPECT_NE(letter.find("Issue still missing"), std::string::npos) << letter << cups.Errors();
    EXPECT_EQ(Claims(kFirst), before + 1);
    // The list is back, on the new claim.
    EXPECT_EQ(list.EnabledState(), 1);
    ASSERT_GE(Lines(list).Selection(), 0);
    // Claims of an item are numbered upwards, so the new one is one above the old count: with no
    // claim before, it is claim 1.
    EXPECT_EQ(list.Key().claim_sequence, before + 1);
    EXPECT_EQ(form.Mode(), 1);
    EXPECT_EQ(form.Item(SerialClaimExpand::kClaimText)->Text(), "Issue still missing");

    // An arrived issue is not claimed: Server's 109 is shown, nothing stored.
    ASSERT_EQ(S().SelectItem(kTitle, kArrived), 1);
    S().serialItem = kArrived;
    ShowClaims(11);
    Press(list, SerialClaimList::kNew);
    driver->ExpectBox("", IDOK);
    Press(form, SerialClaimExpand::kUpdate);
    // The error shown is kept in the global result, where it can be compared by its number instead
    // of its wording.
    EXPECT_EQ(LastRequestResult.error_control_id, 109) << LastRequestResult.error_text;
    EXPECT_EQ(Claims(kArrived), 0);
    // The form stays in mode 2 after the refusal, so what was entered is not lost and can be sent
    // again.
    EXPECT_EQ(form.Mode(), 2) << "the new claim stays to be changed";
}

TEST_F(PurveyorClaims, ReplaceStoresTodayForAnEmptyReplyAndAFieldErrorKeepsTheValues) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(S().SelectItem(kTitle, kTwoClaims), 1);
    S().serialItem = kTwoClaims;
    SerialClaimList &list = ShowClaims(11);
    SerialClaimExpand &form = Form(11);
    ASSERT_EQ(form.Mode(), 1);
    const int32_t claim = form.Key().claim_sequence;
    driver->ActIn(form);
    driver->TypeInto(SerialClaimExpand::kReplyText, "Sent on 1 June");
    // Writes an empty date on purpose. Only the reply text is given, so the date found later must
    // have been filled in on the way to the record.
    SetDate(form, SerialClaimExpand::kReplyDate, 0);
    ASSERT_TRUE(form.Item(SerialClaimExpand::kUpdate)->Enabled()) << "an edit enables Update";
    Press(form, SerialClaimExpand::kUpdate);
    EXPECT_EQ(Count("C0317 REPLACE"), 1);
    C0317Message stored = Stored(kTwoClaims, claim);
    EXPECT_STREQ(stored.vendor_reply_date, kToday) << "an empty reply date is today";
    EXPECT_STREQ(stored.vendor_reply, "Sent on 1 June");
    EXPECT_EQ(list.Key().claim_sequence, claim) << "reselected";
    // The form was loaded again after storing, so the date that was left empty now shows as
    // 20260315.
    EXPECT_EQ(Date(form, SerialClaimExpand::kReplyDate), std::atol(kToday));

    // A field error: the message at its field, the values as typed.
    refuseAction = "REPLACE";
    driver->ActIn(form);
    driver->TypeInto(SerialClaimExpand::kClaimText, "Changed text");
    // Read back after typing, because what is typed joins the text already in the field; the whole
    // content must survive the refusal.
    const std::string typed = form.Item(SerialClaimExpand::kClaimText)->Text();
    Press(form, SerialClaimExpand::kUpdate);
    // Two in all: the one stored above and the refused one, which is recorded before it is
    // answered.
    EXPECT_EQ(Count("C0317 REPLACE"), 2);
    EXPECT_EQ(driver->FocusedId(), SerialClaimExpand::kClaimText);
    ASSERT_NE(form.Bubble(), nullptr);
    EXPECT_EQ(form.Item(SerialClaimExpand::kClaimText)->Text(), typed);
    // The reply text was not changed this time, so this shows that the fields beside the refused
    // one also keep their values.
    EXPECT_EQ(Trimmed(form.Item(SerialClaimExpand::kReplyText)->Text()), "Sent on 1 June");
    EXPECT_EQ(form.Mode(), 1);
    refuseAction.clear();

    // Cancel shows the stored claim again.
    Press(form, SerialClaimExpand::kCancel);
    // The refused text never reached Server, so Cancel has to bring back the text from before the
    // edit.
    EXPECT_EQ(form.Item(SerialClaimExpand::kClaimText)->Text(), Stored(kTwoClaims, claim).claim_text);
}

// ---- The claim dialog ----

TEST_F(PurveyorClaims, ClaimDialogShowsTheItemsClaimsAndCancelCloses) {
    ASSERT_TRUE(Start());
    // The dialog is given its item directly and does not take it from the settings, so no item is
    // selected beforehand.
    SerialClaimDlg dialog(frame.get(), S().library, kTitle, kTwoClaims);
    int code = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        ASSERT_NE(dialog.ListView(), nullptr);
        SerialClaimList &list = *dialog.ListView();
        EXPECT_EQ(list.DialogMode(), 1);
        EXPECT_EQ(Keys(list).size(), 2u);
        EXPECT_EQ(dialog.FormView()->Mode(), 1) << "the first claim shown";
        EXPECT_TRUE(list.Item(SerialClaimList::kCancel)->Visible());
        // The dialog has a start delay. The test's clock is moved past it and the waiting messages
        // are handled, so that Cancel meets a dialog that has finished starting.
        app->AdvanceClock(ABaseFormDlg::kStartDelayMs);
        app->RunUntilIdle();
        // The Cancel button belongs to the list view inside the dialog, so the driver must work in
        // that view before it can press it.
        d.ActIn(list);
        d.Press(SerialClaimList::kCancel);
    });
    EXPECT_EQ(code, IDCANCEL);
}

}  // namespace
