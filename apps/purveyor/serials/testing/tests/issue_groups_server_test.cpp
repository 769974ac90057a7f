// The issue groups of title 25 headless in Purveyor's frame against the real Server on a runtime
// of its own: a fourth subscription of the title (sub-library ZB, vendor 1, no routing list)
// beside the demo's second one (ZB, vendor 2), and issues on both of them that make open,
// started and complete groups. Server arrives by vendor ([Acquisition] VendorArrival "Y"),
// which the list uses on its sub-library tab only. Server's day is set through the clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/vendor_arrival.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/shared/record_requests.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// One Server serves the whole suite, and no test here puts its records back, so most tests work on
// issues of their own. Order matters too: KeysAndButtonsFollowTheSelection expects "Merge first"
// to exist and "Unarrive issue" to be complete, so it has to run before the tests that merge or
// unarrive them.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);

// One issue (volume 7, its own number) on subscriptions 2 and 4, each arrived or not.
struct Issue {
    // Written as the item's field 125 and later searched for as a substring of the list lines, so
    // no name may contain another one.
    const char *name;
    // Goes into A70 and into the pages text of A71: number 1 gives "Pages 1", which the duplicate
    // test reads back from the form.
    int number;
    // An arrived flag counts only where its subscription flag is set, because no item is written
    // for a subscription that is off.
    bool on2, arrived2, on4, arrived4;
};
// Two items make a group that can be open, started or complete: "Open issue" has 0 of 2 arrived,
// "Started issue" 1 of 2, "Complete issue" 2 of 2. The merge and delete issues lie on subscription
// 2 alone and have one item each.
const Issue kIssues[] = {
    {"Open issue", 1, true, false, true, false},     {"Started issue", 2, true, true, true, false},
    {"Complete issue", 3, true, true, true, true},   {"Merge first", 4, true, false, false, false},
    {"Merge second", 5, true, false, false, false},  {"Merge kept", 6, true, false, false, false},
    {"Replace issue", 7, true, false, true, false},  {"Delete issue", 8, true, false, false, false},
    {"Vendor issue", 9, true, false, true, false},   {"Walk issue", 10, true, false, true, false},
    {"Unarrive issue", 11, true, true, true, true},  {"Cancel issue", 12, true, false, true, false},
    {"Dialog issue", 13, true, false, true, false},
};

// The requests sent (code and action), the first-call flags of C0309 AUTO, the item sequence of
// each C0307 GET.
std::vector<std::string> sent;
// One character is added per AUTO request, in sending order, so "YN" stands for two requests of
// which just the first was flagged.
std::string autoFlags;
std::vector<int32_t> gets;

// A field error answered for C0307 REPLACE instead of Server (position 8, the pages), and
// KEYS-U replies doctored to 4999 item sequences each.
bool refuseReplace = false;
bool manyKeys = false;

// Stands in the client's request path once Start has installed it. A request is noted before it is
// answered, so refused ones are counted as well. Everything except a refused REPLACE goes on to
// Server, and buffer and length then hold the reply in place of the request.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    // The action is padded with blanks to ten characters. For an all-blank one find_last_not_of
    // gives npos, which plus 1 is 0, so the whole string is erased and the entry is the code
    // followed by one blank.
    action.erase(action.find_last_not_of(' ') + 1);
    sent.push_back(code + " " + action);
    // The flag is the character at index 53737, so the request must be at least 53738 long before
    // it may be read.
    if (code == "C0309" && action == "AUTO" && length >= 53738) autoFlags += buffer[53737];
    // The six digits are copied into a string first, because in the buffer no terminator follows
    // them and atoi would read on into the next field.
    if (code == "C0307" && action == "GET") gets.push_back(std::atoi(std::string(buffer + 2284, 6).c_str()));
    if (code == "C0307" && action == "REPLACE" && refuseReplace) {
        // Seven characters from offset 48 end just where the text begins, at 55. The function
        // still returns 0: the refusal travels inside the reply, not as a failed call.
        std::memcpy(buffer + 48, "200008E", 7);
        std::string text = "Pages too long";
        // Padded to the full 200 characters so that nothing of the request shows behind the
        // message.
        text.resize(200, ' ');
        std::memcpy(buffer + 55, text.data(), text.size());
        return 0;
    }
    const int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    // The end of 5000 slots of six characters, 30000 characters past the first key. The size check
    // keeps the doctored reply within the caller's buffer.
    const int32_t keysEnd = kC0306Keys + 5000 * 6;
    if (code == "C0306" && action == "KEYS-U" && manyKeys && size >= keysEnd) {
        // A short reply is lengthened with blanks, which leaves the 5000th slot empty behind the
        // 4999 keys written below.
        if (length < keysEnd) {
            std::memset(buffer + length, ' ', size_t(keysEnd - length));
            length = keysEnd;
        }
        char seq[8];
        for (int i = 0; i < 4999; ++i) {
            // Six digits and the terminator fit into seq. Only the six digits are copied on, since
            // a terminator would land in the next slot. The keys run from 000001 to 004999.
            std::snprintf(seq, sizeof seq, "%06d", i + 1);
            std::memcpy(buffer + kC0306Keys + i * 6, seq, 6);
        }
    }
    return rc;
}

int Count(const std::string &prefix) { return CountSent(sent, prefix); }

// The vendor dialog as the user answers it: the counts it was given, and the answer.
std::vector<int> vendorAsked;
int vendorConfirm = -1;  // the count confirmed; -1 the dialog's own count; -2 Cancel
// The count is noted before it is changed, so vendorAsked shows what the list offered. With
// vendorConfirm 0 and an offered count of 1, the note is 1, *count becomes 0 and the answer is
// still true; only Cancel returns false.
bool StandInVendorArrival(UiWindow *, const std::string &, const std::string &, int *count) {
    vendorAsked.push_back(*count);
    if (vendorConfirm == -2) return false;
    if (vendorConfirm >= 0) *count = vendorConfirm;
    return true;
}

class PurveyorIssueGroups : public PurveyorFrameTest {
public:
    // The callback adds to the demo's own files: the fourth subscription, the items of kIssues and
    // the setting. The files are opened for appending, so the demo's records stay beside the new
    // ones.
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartSerialsServer(server, "issue_groups", [](DemoRuntime &demo) {
            std::ofstream(demo.dir() + "/records/subscriptions.txt", std::ios::app)
                << "\n104 20040101\nBIB 000000025\nSEQ 4\nSUB ZB\nVEN 000000001\n";
            std::ofstream items(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app);
            for (const Issue &i : kIssues)
                for (int sub : {2, 4}) {
                    if (!(sub == 2 ? i.on2 : i.on4)) continue;
                    // The subscription number in ABO has nine digits, eight zeros and the one
                    // digit of sub: 4 becomes 000000004.
                    items << "\n125 " << i.name << "\nA70 " << i.number << "\nA71 Pages " << i.number
                          << "\nA73 20260301\nA82 7\nABO    $L 00000000" << sub
                          << "\nBIB 000000025\nSTA 02\nSUB ZB\n";
                    // The A02 field with its date is the only difference between an arrived item
                    // and one still expected.
                    if (sub == 2 ? i.arrived2 : i.arrived4) items << "A02    $b 20260310\n";
                }
            std::string config = demo.config();
            // The section line is 14 characters long with its line end, so inserting at at + 14
            // puts the setting first in its section. The check in between matters: npos + 14 would
            // wrap round to 13 and the line would land in the middle of something else.
            const size_t at = config.find("(Acquisition)\n");
            ASSERT_NE(at, std::string::npos);
            config.insert(at + 14, "VendorArrival     = Y\n");
            ASSERT_TRUE(demo.writeConfig(config));
        }));
        SetGroupVendorArrival(StandInVendorArrival);
    }
    static void TearDownTestSuite() {
        SetGroupVendorArrival(nullptr);
        StopSerialsServer(server);
    }

    void TearDown() override {
        // Taken out before the base class closes the frame, so requests sent while closing no
        // longer pass through the recorder.
        SetRequestServerCall(nullptr);
        WriteProgramSetting("GroupList", "ArrivePrintLabel", nullptr);
        PurveyorFrameTest::TearDown();
    }
    // The recorder goes in after the frame has started, which keeps the start's own requests out
    // of the counts. The switches and lists are globals that outlive a test, so they are reset
    // here, where a test that ended early cannot pass its settings on to the next.
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        SetRequestServerCall(Requests);
        refuseReplace = manyKeys = false;
        // The tests that count log lines depend on this setting; the test with the program's own
        // dialog turns it off again.
        S().logOnArrival = true;
        S().logOnDelete = true;
        sent.clear();
        autoFlags.clear();
        gets.clear();
        vendorAsked.clear();
        vendorConfirm = -1;
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    void Press(ABaseFormView &view, int id) { PressButton(*app, view, id); }
    // Selects the title, opens the serials page on the group node and reloads the list, so it can
    // be called again within a test to see what a command changed. The tab message is sent only
    // when another tab is wanted. Line numbers found before the call may no longer fit afterwards.
    GroupList &ShowGroups(int tab = 0) {
        EXPECT_EQ(S().SelectItem(kTitle, 1), 1);
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(3);
        auto *list = dynamic_cast<GroupList *>(Layout().Upper(3));
        EXPECT_NE(list, nullptr);
        list->Refresh();
        if (tab != list->ActiveTab()) app->Send(list, kMsgShowScreen, tab, 0);
        return *list;
    }
    GroupListExpand &Form() { return *dynamic_cast<GroupListExpand *>(Layout().Lower(3)); }
    AListBox &Lines(GroupList &list) { return *list.ActiveList(); }
    // The lines of a group by its issue's name (one on the first tab, one per vendor on the
    // second).
    std::vector<int> LinesOf(GroupList &list, const std::string &name) {
        // Indexes are collected in list order, so they ascend, and the result is empty when no
        // line holds the name. Callers rely on that to prove that a group is gone.
        std::vector<int> found;
        for (int i = 0; i < Lines(list).Count(); ++i) {
            std::string text;
            Lines(list).GetLine(&text, i);
            if (text.find(name) != std::string::npos) found.push_back(i);
        }
        return found;
    }
    // Replaces the selection rather than adding to it; an empty list of names therefore clears it.
    // On the second tab a name selects the lines of both vendors. A name that is not listed ends
    // the helper before the list is notified.
    void Select(GroupList &list, const std::vector<std::string> &names) {
        AListBox &lines = Lines(list);
        for (int i = 0; i < lines.Count(); ++i) lines.SetSelected(i, false);
        for (const std::string &name : names) {
            const std::vector<int> found = LinesOf(list, name);
            ASSERT_FALSE(found.empty()) << name;
            for (int line : found) lines.SetSelected(line, true);
        }
        const int id = list.ActiveTab() == 0 ? GroupList::kListAll : GroupList::kListSub;
        // Sends the selection change from the list box of the active tab, as a user's click would,
        // so that the buttons and the form below follow the lines set from code.
        app->Send(&list, UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), 0);
    }
    // A control that does not exist counts as disabled; the first test keeps Enabled from being
    // called on null.
    bool On(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    // The group's items on Server by the item sequence of one of them: all, or those arrived.
    int Items(const IssueGroupKey &k, const std::string &kind = "") {
        // The key's text decides the reach of the count. A key from the sub-library tab carries
        // "SUBLIB", so the tests return to the first tab before they count both vendors' items of
        // an issue.
        RequestResult out;
        RequestC0306 &group = *RequestC0306::Instance();
        group.Keys(out, S().library, k.text, k.document, k.sequence, kind);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return group.KeyCount();
    }
    // Takes the first line found, which on the second tab is one vendor's line only. A name that
    // is not listed gives a default key instead of a failure.
    IssueGroupKey KeyOf(GroupList &list, const std::string &name) {
        const std::vector<int> found = LinesOf(list, name);
        if (found.empty()) return {};
        std::string text;
        Lines(list).GetLineKey(&text, found[0]);
        return IssueGroupKey::Parse(text.c_str());
    }
    void CatchLog(std::vector<std::string> *caught) { CatchSerialLog(*driver, caught); }
};

TEST_F(PurveyorIssueGroups, KeysAndButtonsFollowTheSelection) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups();
    const IssueGroupKey open = KeyOf(list, "Open issue"), started = KeyOf(list, "Started issue"),
                        complete = KeyOf(list, "Complete issue");
    EXPECT_EQ(open.document, kTitle);
    EXPECT_EQ(open.expected, 2);
    EXPECT_EQ(open.arrived, 0);
    EXPECT_EQ(started.arrived, 1);
    EXPECT_EQ(complete.arrived, complete.expected);
    // The expected buttons follow from the counts. Arrive needs one selected group with items
    // outstanding, Unarrive one with an arrival, Merge several groups without arrivals, Delete any
    // selection and Duplicate exactly one line. So "Open issue" with "Complete issue" allows both
    // Arrive and Unarrive but not Merge.
    struct Case {
        std::vector<std::string> names;
        bool arrive, unarrive, merge, del, duplicate;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false},
        {{"Open issue"}, true, false, false, true, true},
        {{"Started issue"}, true, true, false, true, true},
        {{"Complete issue"}, false, true, false, true, true},
        {{"Open issue", "Merge first"}, true, false, true, true, false},
        {{"Open issue", "Started issue"}, true, true, false, true, false},
        {{"Complete issue", "Unarrive issue"}, false, true, false, true, false},
        {{"Open issue", "Complete issue"}, true, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        Select(list, c.names);
        EXPECT_TRUE(On(list, GroupList::kAdd));
        EXPECT_EQ(On(list, GroupList::kArrive), c.arrive);
        EXPECT_EQ(On(list, GroupList::kUnarrive), c.unarrive);
        EXPECT_EQ(On(list, GroupList::kMerge), c.merge);
        EXPECT_EQ(On(list, GroupList::kDelete), c.del);
        EXPECT_EQ(On(list, GroupList::kDuplicate), c.duplicate);
        EXPECT_EQ(Form().Mode(), c.names.size() == 1 ? 1 : 0) << "one line shows its group";
    }
}

TEST_F(PurveyorIssueGroups, ArriveByVendorOnTheSubLibraryTab) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(1);
    ASSERT_EQ(list.ActiveTab(), 1);
    ASSERT_EQ(LinesOf(list, "Vendor issue").size(), 2u) << "a line per vendor";
    // Four lines are selected, two per issue. The complete ones are passed over, so the checks
    // below expect two dialogs and two KEYS-U requests instead of four.
    Select(list, {"Vendor issue", "Complete issue"});
    const IssueGroupKey key = KeyOf(list, "Vendor issue");
    EXPECT_EQ(key.text, "SUBLIB");
    sent.clear();
    // The placeholder tells a log that was not caught (one entry, "none") from one that was.
    std::vector<std::string> log{"none"};
    CatchLog(&log);
    Press(list, GroupList::kArrive);
    EXPECT_EQ(vendorAsked, (std::vector<int>{1, 1})) << "asked per open group with its count";
    EXPECT_EQ(Count("C0309 CHECK-FLAG"), 1);
    EXPECT_EQ(Count("C0306 KEYS-U"), 2);
    // The flag belongs to the command and not to the group: the second group's AUTO goes out with
    // N although it is that group's first.
    EXPECT_EQ(autoFlags, "YN");
    // Each AUTO answers its arrival line, the first one after the caption.
    EXPECT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    ShowGroups(0);
    EXPECT_EQ(Items(KeyOf(list, "Vendor issue"), "A"), 2) << "both items arrived on Server";
}

TEST_F(PurveyorIssueGroups, VendorCancelEndsAtOnceAndACountBelowArrivesFewer) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(1);
    Select(list, {"Cancel issue"});
    vendorConfirm = -2;
    sent.clear();
    Press(list, GroupList::kArrive);
    // Two lines are selected, so a single question shows that Cancel also drops the groups not yet
    // asked about.
    EXPECT_EQ(vendorAsked.size(), 1u) << "the first group's dialog ends the command";
    EXPECT_EQ(Count("C0306"), 0);
    EXPECT_EQ(Count("C0302"), 0) << "no reload";
    // A count of 0 confirmed arrives nothing of that group.
    Select(list, {"Cancel issue"});
    vendorConfirm = 0;
    vendorAsked.clear();
    sent.clear();
    Press(list, GroupList::kArrive);
    // Unlike Cancel, a confirmed 0 lets the command go on, so the second vendor is asked too.
    EXPECT_EQ(vendorAsked.size(), 2u);
    EXPECT_EQ(Count("C0309 AUTO"), 0);
    ShowGroups(0);
    EXPECT_EQ(Items(KeyOf(list, "Cancel issue"), "A"), 0);
}

TEST_F(PurveyorIssueGroups, ArriveOnTheFirstTabWalksTheArrivalDialog) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Walk issue"});
    const IssueGroupKey key = list.Key();
    ASSERT_EQ(key.expected, 2);
    sent.clear();
    std::vector<std::string> log{"none"};
    int opened = 0;
    // The handler has to be set before the button is pressed, since the press does not return
    // until the arrival dialog has closed.
    driver->OnNextModal([&](UiTestDriver &) {
        // Catching the log replaces this handler while it runs: only what lies on the stack is
        // used after that.
        PurveyorIssueGroups *self = this;
        std::vector<std::string> *caught = &log;
        int *count = &opened;
        UiApp *ui = app.get();
        // The hosted issue form opens each item still to arrive.
        for (int i = 0; i < 2; ++i) {
            // The form's own field (the dialog has a button 1 of its own).
            UiWindow *top = ui->FindTopLevel("Issue");
            if (!top) top = ui->FindTopLevel("Form");
            UiWindow *field = top ? top->FindChild(CheckInListExpand::kBarcode) : nullptr;
            CheckInListExpand *form = nullptr;
            // Climbs from the barcode field through its parents until it meets the issue form,
            // because the dialog only hosts that form.
            for (UiWindow *w = field; w && !form; w = w->Parent()) form = dynamic_cast<CheckInListExpand *>(w);
            // Leaving here keeps the counter below 2, so a form that does not open an item shows
            // up in the check after the press.
            if (!form || form->Mode() != 4) return;
            ++*count;
            // The log follows the last item, and catching it replaces this handler, so it is set
            // up just before the second update.
            if (i == 1) self->CatchLog(caught);
            ui->Send(form, UI_COMMAND, MakeCommandParam(CheckInListExpand::kUpdate, UI_BN_CLICKED), 0);
        }
    });
    Press(list, GroupList::kArrive);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(vendorAsked.empty()) << "no vendor dialog on the first tab";
    EXPECT_EQ(Count("C0306 KEYS-U"), 1);
    EXPECT_EQ(Count("C0309 PUT"), 2) << ::testing::PrintToString(sent);
    EXPECT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_EQ(Items(KeyOf(list, "Walk issue"), "A"), 2);

    // Complete lines alone: only CHECK-FLAG, and an empty dialog that closes at once.
    Select(list, {"Complete issue"});
    ASSERT_FALSE(On(list, GroupList::kArrive));
    // The button is off for complete groups; enabling it by hand lets the test reach the command's
    // own check of the selection.
    list.Item(GroupList::kArrive)->Enable(true);
    sent.clear();
    Press(list, GroupList::kArrive);
    EXPECT_EQ(Count("C0309"), 1);
    EXPECT_EQ(Count("C0309 CHECK-FLAG"), 1);
    EXPECT_EQ(Count("C0306 KEYS-U"), 0);
}

TEST_F(PurveyorIssueGroups, UnarriveTakesBackTheStartedGroups) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Unarrive issue", "Open issue"});
    sent.clear();
    Press(list, GroupList::kUnarrive);
    // Two groups are selected but one request goes out, as "Open issue" has 0 arrived.
    EXPECT_EQ(Count("C0306 UNARRIVE"), 1) << "the open group without arrivals is passed over";
    // Server's UNARRIVE answers no log lines: nothing is collected.
    EXPECT_TRUE(list.Log().empty());
    EXPECT_EQ(Items(KeyOf(list, "Unarrive issue"), "A"), 0);
}

TEST_F(PurveyorIssueGroups, DeleteAsksAndDeletesTheGroup) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Delete issue"});
    driver->ExpectBox("Delete the items", IDNO);
    sent.clear();
    Press(list, GroupList::kDelete);
    EXPECT_EQ(Count("C0307"), 0);
    driver->ExpectBox("Delete the items", IDYES);
    // No reselection is needed: answering No left the list and its selection as they were.
    Press(list, GroupList::kDelete);
    EXPECT_TRUE(driver->Unmet().empty()) << ::testing::PrintToString(driver->Unmet());
    EXPECT_EQ(Count("C0307 DELETE"), 1);
    EXPECT_TRUE(LinesOf(list, "Delete issue").empty());
}

TEST_F(PurveyorIssueGroups, MergeKeepsTheLastGroupWithTheFormsValues) {
    ASSERT_TRUE(Start("SYS", "DEMO-ADMIN"));
    GroupList &list = ShowGroups(0);
    Select(list, {"Merge first", "Merge second", "Merge kept"});
    ASSERT_TRUE(On(list, GroupList::kMerge));
    // The last of the three in list order is kept.
    std::string keptName = "Merge first";
    int last = -1;
    // Finds the highest line index, because the list's order need not be that of kIssues or of the
    // names given to Select.
    for (const char *name : {"Merge first", "Merge second", "Merge kept"})
        if (LinesOf(list, name)[0] > last) {
            last = LinesOf(list, name)[0];
            keptName = name;
        }
    const IssueGroupKey kept = KeyOf(list, keptName);
    Press(list, GroupList::kMerge);
    GroupListExpand &form = Form();
    ASSERT_EQ(form.Mode(), 6);
    EXPECT_EQ(form.Key().sequence, kept.sequence) << "the last selected line is kept";
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), 0) << "pages left unless ticked";
    EXPECT_EQ(form.Item(GroupListExpand::kTextBox)->Check(), 0);
    // A look at the second tab leaves the boxes as they were.
    form.ScreenTabs()->SelectTab(1);
    EXPECT_EQ(form.Item(GroupListExpand::kTextBox)->Check(), 0);
    form.ScreenTabs()->SelectTab(0);
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), 0);
    driver->ActIn(form);
    // Emptied first so that the typed text replaces the old pages instead of joining them.
    form.Item(GroupListExpand::kPages)->SetText("");
    driver->TypeInto(GroupListExpand::kPages, "Merged pages");
    sent.clear();
    Press(form, GroupListExpand::kOk);
    EXPECT_EQ(Count("C0307 REPLACE"), 1);
    // Three groups go in: one REPLACE writes the kept one and two DELETE remove the rest, which
    // leaves one line of the three names.
    EXPECT_EQ(Count("C0307 DELETE"), 2) << "the other two selected groups";
    for (const char *name : {"Merge first", "Merge second", "Merge kept"})
        EXPECT_EQ(LinesOf(list, name).size(), name == keptName ? 1u : 0u) << name;
    RequestResult out;
    RequestC0307::Instance()->Get(out, S().library, "", kTitle, kept.sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(RequestC0307::Instance()->Record().Msg().fa71, "Merged pages");
}

TEST_F(PurveyorIssueGroups, FormWritesOnlyTheCheckedValuesIntoEveryItem) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Replace issue"});
    GroupListExpand &form = Form();
    ASSERT_EQ(form.Mode(), 1);
    ASSERT_EQ(form.ItemCount(), 2);
    EXPECT_EQ(form.Item(GroupListExpand::kCaption)->Text(), "1 of 2");
    EXPECT_FALSE(form.Item(GroupListExpand::kPrev)->Enabled());
    EXPECT_TRUE(form.Item(GroupListExpand::kNext)->Enabled());
    Press(form, GroupListExpand::kNext);
    EXPECT_EQ(form.ItemIndex(), 1);
    EXPECT_EQ(form.Item(GroupListExpand::kCaption)->Text(), "2 of 2");
    EXPECT_TRUE(form.Item(GroupListExpand::kPrev)->Enabled());
    EXPECT_FALSE(form.Item(GroupListExpand::kNext)->Enabled());
    Press(form, GroupListExpand::kPrev);
    EXPECT_EQ(form.ItemIndex(), 0);

    // An edit checks its box; a look at the other tab keeps it; the unchecked note is left.
    driver->ActIn(form);
    form.Item(GroupListExpand::kPages)->SetText("");
    driver->TypeInto(GroupListExpand::kPages, "Group pages");
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), GroupListExpand::kChecked);
    form.ScreenTabs()->SelectTab(1);
    form.ScreenTabs()->SelectTab(0);
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), GroupListExpand::kChecked);
    driver->TypeInto(GroupListExpand::kNote, "Not written");
    // Typing the note has checked its box, so this press unchecks it again. The field then holds a
    // new text that must not be sent.
    driver->Press(GroupListExpand::kNoteBox);
    EXPECT_EQ(form.Item(GroupListExpand::kNoteBox)->Check(), GroupListExpand::kUnchecked);
    const IssueGroupKey key = list.Key();
    sent.clear();
    Press(form, GroupListExpand::kOk);
    EXPECT_EQ(Count("C0307 REPLACE"), 1);
    RequestResult out;
    RequestC0306 &group = *RequestC0306::Instance();
    group.Keys(out, S().library, "", kTitle, key.sequence, "");
    ASSERT_EQ(group.KeyCount(), 2);
    // One REPLACE was sent for the group, so both items are read back singly to show that it
    // reached each of them. The number, still 7, shows that a field without a check was left
    // alone.
    const int32_t items[2] = {group.Key(0), group.Key(1)};
    for (int32_t item : items) {
        SCOPED_TRACE(item);
        RequestC0307::Instance()->Get(out, S().library, "", kTitle, item);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(RequestC0307::Instance()->Record().Msg().fa71, "Group pages");
        EXPECT_STRNE(RequestC0307::Instance()->Record().Msg().fa98_c, "Not written");
        EXPECT_STREQ(RequestC0307::Instance()->Record().Msg().fa70, "7");
    }
}

TEST_F(PurveyorIssueGroups, NewGroupWritesEveryValueAndAnEmptyGroupGetsItemZero) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Open issue"});
    GroupListExpand &form = Form();
    // A group Server has no items for: GET with item 0 decides.
    IssueGroupKey none = list.Key();
    // Only the sequence is changed; the title and the other parts of the key stay those of a
    // listed group.
    none.sequence = 999;
    gets.clear();
    form.ShowGroup(none);
    ASSERT_FALSE(gets.empty());
    EXPECT_EQ(gets.back(), 0);

    Select(list, {"Open issue"});
    Press(list, GroupList::kAdd);
    ASSERT_EQ(form.Mode(), 2);
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the form";
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), GroupListExpand::kIndeterminate);
    driver->ActIn(form);
    driver->Press(GroupListExpand::kPagesBox);
    EXPECT_EQ(form.Item(GroupListExpand::kPagesBox)->Check(), GroupListExpand::kIndeterminate)
        << "a new group writes every field";
    driver->TypeInto(GroupListExpand::kPages, "New pages");
    // Server makes the items of the subscriptions valid on the issue's date.
    auto *date = dynamic_cast<ADateEdit *>(form.GetControl(GroupListExpand::kIssueDate, BDLG_NONE));
    ASSERT_NE(date, nullptr);
    date->SetDateValue(20260320);
    // The issue date and pages are filled on the first tab and the text on the second, so the tab
    // is changed before the typing goes on.
    form.ScreenTabs()->SelectTab(1);
    driver->TypeInto(7404, "7");
    driver->TypeInto(7403, "40");
    driver->TypeInto(GroupListExpand::kText, "New issue");
    sent.clear();
    Press(form, GroupListExpand::kOk);
    EXPECT_EQ(Count("C0307 NEW"), 1);
    EXPECT_EQ(list.EnabledState(), 1);
    ASSERT_EQ(LinesOf(list, "New issue").size(), 1u) << "the new group is listed";
    const IssueGroupKey made = KeyOf(list, "New issue");
    EXPECT_GE(made.expected, 1) << "an item for each subscription valid on its date";
    RequestResult out;
    RequestC0307::Instance()->Get(out, S().library, "", kTitle, made.sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(RequestC0307::Instance()->Record().Msg().fa71, "New pages");
}

TEST_F(PurveyorIssueGroups, MoreThanTheDialogsIssuesOpenNothing) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Open issue", "Replace issue"});
    // Each group now reports 4999 items, which alone would fit. Two of them make 9998, so the
    // limit is passed only by the sum, after both KEYS-U requests.
    manyKeys = true;
    sent.clear();
    driver->ExpectBox("more than 5000", IDOK);
    Press(list, GroupList::kArrive);
    EXPECT_TRUE(driver->Unmet().empty()) << ::testing::PrintToString(driver->Unmet());
    EXPECT_EQ(Count("C0306 KEYS-U"), 2);
    EXPECT_EQ(Count("C0309 GET"), 0) << "no arrival dialog";
}

TEST_F(PurveyorIssueGroups, FieldErrorFocusesTheFieldAndDuplicateCancelReturns) {
    ASSERT_TRUE(Start());
    GroupList &list = ShowGroups(0);
    Select(list, {"Replace issue"});
    GroupListExpand &form = Form();
    ASSERT_EQ(form.Mode(), 1);
    driver->ActIn(form);
    form.Item(GroupListExpand::kPages)->SetText("");
    driver->TypeInto(GroupListExpand::kPages, "Far too many pages");
    // Set just before OK, so the refusal meets this REPLACE alone. Server does not see the request
    // and its items keep their pages.
    refuseReplace = true;
    Press(form, GroupListExpand::kOk);
    EXPECT_EQ(driver->FocusedId(), GroupListExpand::kPages);
    EXPECT_EQ(form.Mode(), 1);
    EXPECT_EQ(form.Item(GroupListExpand::kPages)->Text(), "Far too many pages") << "the user's value stays";
    refuseReplace = false;

    // Duplicate: every box indeterminate, the list waits; Cancel gives the list back.
    Select(list, {"Open issue"});
    Press(list, GroupList::kDuplicate);
    ASSERT_EQ(form.Mode(), 3);
    EXPECT_EQ(list.EnabledState(), 0);
    for (int box : {GroupListExpand::kPagesBox, GroupListExpand::kTextBox, GroupListExpand::kIssueDateBox})
        EXPECT_EQ(form.Item(box)->Check(), GroupListExpand::kIndeterminate) << box;
    // The copy starts from the values of the selected group: "Open issue" has number 1 and so
    // "Pages 1".
    EXPECT_EQ(form.Item(GroupListExpand::kPages)->Text(), "Pages 1");
    Press(form, GroupListExpand::kCancel);
    EXPECT_EQ(list.EnabledState(), 1);
    EXPECT_EQ(form.Mode(), 1) << "the selected group shown again";
}

// The program's own vendor dialog, as the reference views hand it to the list: the count the
// user types is arrived after the question.
TEST_F(PurveyorIssueGroups, TheProgramsVendorDialogArrivesTheTypedCount) {
    ASSERT_TRUE(Start());
    S().logOnArrival = false;
    RegisterPurveyorReferenceViews();
    GroupList &list = ShowGroups(1);
    const std::vector<int> lines = LinesOf(list, "Dialog issue");
    ASSERT_EQ(lines.size(), 2u);
    AListBox &box = Lines(list);
    // Select would take both vendors' lines, so the first one is selected by hand and the
    // notification sent separately.
    for (int i = 0; i < box.Count(); ++i) box.SetSelected(i, i == lines[0]);
    app->Send(&list, UI_COMMAND, MakeCommandParam(GroupList::kListSub, UI_LBN_SELCHANGE), 0);
    std::string expected;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *top = app->FindTopLevel("Items arrived");
        if (!top) return;
        d.ActIn(*top);
        expected = d.Text(VendorArrival::kExpected);
        d.TypeInto(VendorArrival::kArrived, "1");
        // The question comes up while OK is being handled, so its answer must be queued before OK
        // is pressed.
        d.ExpectBox("items arrived from", IDYES);
        d.Press(IDOK);
    });
    sent.clear();
    Press(list, GroupList::kArrive);
    SetGroupVendorArrival(StandInVendorArrival);
    EXPECT_EQ(expected, "1") << "the group's count still expected";
    EXPECT_EQ(Count("C0309 AUTO"), 1);
    ShowGroups(0);
    // The issue has two items, one per vendor; the count of 1 shows that the line not selected was
    // left alone.
    EXPECT_EQ(Items(KeyOf(list, "Dialog issue"), "A"), 1) << "the one vendor's item arrived";
}

}  // namespace
