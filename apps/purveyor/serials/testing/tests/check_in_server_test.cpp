// Check-in of title 25 headless in Purveyor's frame against the real Server on a runtime of its
// own: to the demo's items it adds expected and arrived issues of subscription 2 (no routing
// list) and an expected issue of subscription 1, whose active routing list lends it and so
// wants a barcode. Server's day is set through the clock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "apps/purveyor/serials/testing/tests/serials_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_requests.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// One Server runs for the whole suite, so whatever a test arrives, unarrives or deletes stays that
// way for the tests after it. Most tests therefore work on issues of their own from the table
// below. Where an issue is shared, the tests depend on gtest running them in the order they are
// declared. The frame is started by each test, and its requests pass through the hook below on
// their way to Server.
ClientServerFixture server;
constexpr int32_t kTitle = int32_t(WIRE_SERIAL_TITLE);

// The runtime's issues of title 25, after the demo's three: name, subscription, arrived.
struct Added {
    const char *name;
    int subscription;
    bool arrived;
};
// The order matters: the records written from this table carry no sequence, so an entry's position
// decides its item number. New entries belong at the end; one put in the middle would shift the
// constants below.
const Added kAdded[] = {
    {"v.6 no.1", 2, false}, {"v.6 no.2", 2, false}, {"v.6 no.3", 2, true},  {"v.6 no.4", 2, true},
    {"v.6 no.5", 1, false}, {"v.6 no.6", 2, false}, {"v.6 no.7", 2, false}, {"v.6 no.8", 2, false},
    {"v.6 no.9", 2, false}, {"v.6 no.10", 2, false}, {"v.6 no.11", 2, false}, {"v.6 no.12", 2, false},
    {"v.6 no.13", 2, false}, {"v.6 no.14", 2, true},  {"v.6 no.15", 2, false}, {"v.6 no.16", 4, false},
};
// Item sequences: the demo's title has three items.
constexpr int32_t Seq(int added) { return 4 + added; }
// The argument is the zero-based index in kAdded: kRunA is entry 0 and item 4, kRouted is entry 4
// ("v.6 no.5", subscription 1) and item 8, kSlip is entry 15 and item 19.
constexpr int32_t kRunA = Seq(0), kRunB = Seq(1), kArrivedA = Seq(2), kArrivedB = Seq(3), kRouted = Seq(4),
                  kCancelA = Seq(5), kCancelB = Seq(6), kDialogA = Seq(7), kDialogB = Seq(8), kDialogC = Seq(9),
                  kDelete = Seq(10), kNoLog = Seq(11), kForm = Seq(12), kArrivedC = Seq(13),
                  kExpectedU = Seq(14), kSlip = Seq(15);
constexpr int32_t kClaimed = 2;  // the demo's issue with a claim

// The requests sent (code, action), the first-of-run flag of each C0309 PUT and UNARRIVE, and
// a failure to answer for one C0138 action.
std::vector<std::string> sent;
std::string flags;
std::string refuseItemAction;

// Records each request and passes it on to the directory's ServerCall, so Server does the real
// work. The one exception is the action named in refuseItemAction, which is answered here and
// never reaches Server.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    // The action is padded with blanks to ten characters. For an action that is all blanks
    // find_last_not_of gives npos, npos + 1 is 0, and the whole string is erased.
    action.erase(action.find_last_not_of(' ') + 1);
    sent.push_back(SentRequest(buffer));
    // The flag is the byte at index 53737, so the buffer must hold at least 53738 bytes before it
    // is read. Each matching request adds one character, and a run of two reads "YN".
    if (code == "C0309" && (action == "PUT" || action == "UNARRIVE") && length >= 53738) flags += buffer[53737];
    // The test for an empty name keeps a request with a blank action from matching when no refusal
    // is set.
    if (code == "C0138" && !refuseItemAction.empty() && action == refuseItemAction) {
        // Only the reply is overwritten: seven bytes at 48, then the text from 55, directly behind
        // them. ReplaceFailureKeepsTheFormAndTheList sees this answer as error code 30.
        std::memcpy(buffer + 48, "300000L", 7);
        std::string text = "Item locked";
        // The text field is filled to its 200 characters with blanks, so nothing of the request
        // shows behind the message.
        text.resize(200, ' ');
        std::memcpy(buffer + 55, text.data(), text.size());
        // The call itself counts as successful; the failure is carried in the reply alone.
        return 0;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

int Count(const std::string &prefix) { return CountSent(sent, prefix); }

class PurveyorCheckIn : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        // The callback appends to the demo's record files, so the demo's own subscriptions and
        // items stay in place and keep their numbers.
        ASSERT_TRUE(StartSerialsServer(server, "checkin", [](DemoRuntime &demo) {
            // A fourth subscription that prints an arrival slip (120 "Y"), without routing.
            std::ofstream(demo.dir() + "/records/subscriptions.txt", std::ios::app)
                << "\n104 20040101\n120 Y\nBIB 000000025\nSEQ 4\nSUB ZB\nVEN 000000001\n";
            std::ofstream items(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app);
            for (const Added &a : kAdded) {
                items << "\n125 " << a.name << "\nA73 20260301\nA82 6\nABO    $L 00000000" << a.subscription
                      << "\nBIB 000000025\nSTA 02\nSUB ZB\n100    $a Shelf 6 $t 1\n107    $a Store $t 2\n";
                // Only an arrived issue gets this line. Its $b date is what Arrived() looks for
                // later.
                if (a.arrived) items << "A02    $b 20260310\n";
            }
        }));
    }
    static void TearDownTestSuite() { StopSerialsServer(server); }

protected:
    // The hook, the refusal and the label setting all live outside the fixture object. They are
    // reset here so that a test that stopped halfway does not pass them on to the next one.
    void TearDown() override {
        SetRequestServerCall(nullptr);
        refuseItemAction.clear();
        WriteProgramSetting("CheckInListExpand", "ArriveAutoPrintLabel", nullptr);
        PurveyorFrameTest::TearDown();
    }
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        // The hook goes in once the frame is up, so the requests of the start are not recorded.
        // Both records are then cleared, and a test begins with empty counts.
        SetRequestServerCall(Requests);
        S().filterCheckinSublibs = "";
        // The tests that catch a log dialog need this. A test that wants silence has to turn it
        // off after Start().
        S().logOnArrival = true;
        sent.clear();
        flags.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    void Press(ABaseFormView &view, int id) { PressButton(*app, view, id); }
    // Needs a started frame. The item is made current in the settings before the serial page and
    // its command 2 are shown; the list is then the upper view and the issue form the lower one.
    // The explicit Refresh loads the list again from the current state.
    CheckInList &ShowCheckIn(int32_t item = kRunA) {
        EXPECT_EQ(S().SelectItem(kTitle, item), 1);
        S().serialItem = item;
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(2);
        auto *list = dynamic_cast<CheckInList *>(Layout().Upper(2));
        EXPECT_NE(list, nullptr);
        if (list) list->Refresh();
        return *list;
    }
    // Valid only after ShowCheckIn(), which brings up command 2 and with it this lower view.
    CheckInListExpand &Form() { return *dynamic_cast<CheckInListExpand *>(Layout().Lower(2)); }
    AListBox &Lines(CheckInList &list) { return *list.ActiveList(); }
    // The line of an item sequence, -1 when not listed.
    int LineOf(CheckInList &list, int32_t item) {
        for (int i = 0; i < Lines(list).Count(); ++i) {
            std::string text;
            // The item is found by the line's key and not by its visible text, so the result does
            // not depend on columns or sorting.
            Lines(list).GetLineKey(&text, i);
            CheckInKey k;
            ParseCheckInKey(&k, text.c_str());
            if (k.item_sequence == item) return i;
        }
        return -1;
    }
    // Replaces the whole selection, then sends a single change notice, so the list judges the
    // finished selection and not each step towards it. An empty vector clears the selection.
    void Select(CheckInList &list, std::vector<int32_t> items) {
        AListBox &lines = Lines(list);
        for (int i = 0; i < lines.Count(); ++i) lines.SetSelected(i, false);
        for (int32_t item : items) {
            int line = LineOf(list, item);
            // A failed ASSERT leaves only this helper: no notice is sent, and the calling test
            // carries on.
            ASSERT_GE(line, 0) << "item " << item;
            lines.SetSelected(line, true);
        }
        app->Send(&list, UI_COMMAND, MakeCommandParam(CheckInList::kList, UI_LBN_SELCHANGE), 0);
    }
    // A control that does not exist counts as disabled.
    bool On(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    // Whether Server holds the item as arrived.
    bool Arrived(int32_t item) {
        RequestResult out;
        // This asks Server and not the views. The answer lands in the one shared C0138 instance,
        // so an item held there before is overwritten.
        RequestC0138::Instance()->Get(out, S().library, kTitle, item);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        const char *d = RequestC0138::Instance()->Item().a02_b;
        // A date such as "20260310" starts with a digit from 1 to 9; an empty, blank or zero date
        // does not and counts as not arrived.
        return d[0] >= '1' && d[0] <= '9';
    }
    bool Exists(int32_t item) {
        RequestResult out;
        RequestC0138::Instance()->Get(out, S().library, kTitle, item);
        // Any error code reads as "not there", whatever its cause.
        return out.error_code == 0;
    }
    // The next log dialog's caption and lines; "none" stays when no dialog comes.
    void CatchLog(std::vector<std::string> *caught) { CatchSerialLog(*driver, caught); }
};

// ---- The button rules ----

TEST_F(PurveyorCheckIn, ButtonsFollowTheSelection) {
    // This test needs kRunA expected and kArrivedA arrived, so it has to run before the arrival
    // and unarrive tests. It only selects and presses nothing, which leaves both as they were.
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn();
    ASSERT_GE(LineOf(list, kArrivedA), 0) << "the runtime's items are listed";
    struct Case {
        std::vector<int32_t> items;
        bool arrive, unarrive, claim, del, add, duplicate;
    };
    // Arrive needs at least one expected line and Unarrive at least one arrived line, so a mixed
    // pair enables both. Claim and Duplicate need exactly one line, Delete one or more, and Add
    // goes with none or one but not with several.
    const Case cases[] = {
        {{}, false, false, false, false, true, false},
        {{kRunA}, true, false, true, true, true, true},
        {{kArrivedA}, false, true, true, true, true, true},
        {{kRunA, kRunB}, true, false, false, true, false, false},
        {{kArrivedA, kArrivedB}, false, true, false, true, false, false},
        {{kRunA, kArrivedA}, true, true, false, true, false, false},
    };
    for (const Case &c : cases) {
        Select(list, c.items);
        SCOPED_TRACE(::testing::PrintToString(c.items));
        EXPECT_EQ(On(list, CheckInList::kArrive), c.arrive);
        EXPECT_EQ(On(list, CheckInList::kUnArrive), c.unarrive);
        EXPECT_EQ(On(list, CheckInList::kClaim), c.claim);
        EXPECT_EQ(On(list, CheckInList::kDelete), c.del);
        EXPECT_EQ(On(list, CheckInList::kAdd), c.add);
        EXPECT_EQ(On(list, CheckInList::kDuplicate), c.duplicate);
        EXPECT_TRUE(On(list, CheckInList::kRefresh));
        // The form's modes as these tests meet them: 0 with no line or several, 1 showing an item,
        // 2 a new item from Add or Duplicate, 4 an arrival being filled in.
        EXPECT_EQ(Form().Mode(), c.items.size() == 1 ? 1 : 0) << "one line shows its item";
    }
}

// ---- The arrival run ----

TEST_F(PurveyorCheckIn, ArrivalRunOverMixedLinesLogsAndPrintsTheLabels) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("checkin")) << cups.Errors();
    // Declared after the scheduler it is built on, and so destroyed before it.
    CupsDeskPrinting desk(cups, "checkin", "ItemLabel");
    ASSERT_TRUE(desk.Ready());
    WriteProgramSetting("CheckInListExpand", "ArriveAutoPrintLabel", "Y");
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn();
    CheckInListExpand &form = Form();
    // The arrived issue is in the selection to show that the run steps over it without opening the
    // form.
    Select(list, {kRunA, kArrivedC, kRunB});
    // The run goes in list order.
    const bool a_first = LineOf(list, kRunA) < LineOf(list, kRunB);
    // The expected order is read from the list, so the test holds for either sorting of the two
    // issues.
    const int32_t first = a_first ? kRunA : kRunB, second = a_first ? kRunB : kRunA;
    sent.clear();
    Press(list, CheckInList::kArrive);
    ASSERT_EQ(form.Mode(), 4);
    EXPECT_EQ(form.Key().item_sequence, first);
    EXPECT_EQ(list.EnabledState(), 0) << "the list waits for the form";
    EXPECT_TRUE(form.Item(CheckInListExpand::kSkip)->Visible()) << "more lines follow";
    auto *date = dynamic_cast<ADateEdit *>(form.GetControl(CheckInListExpand::kArrivalDate, BDLG_NONE));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->GetDateValue(), 20260315) << "today for an issue not arrived";

    Press(form, CheckInListExpand::kUpdate);
    EXPECT_EQ(list.Log().size(), 2u) << "the first arrival hands over two lines";
    ASSERT_EQ(form.Mode(), 4) << "the arrived line is passed over, the next one opened";
    EXPECT_EQ(form.Key().item_sequence, second);
    EXPECT_FALSE(form.Item(CheckInListExpand::kSkip)->Visible()) << "the last of the run";

    // The log dialog opens while Update is being pressed, so its handler must be in place first.
    // If no dialog comes, the vector keeps its single entry and the check for three fails.
    std::vector<std::string> log{"none"};
    CatchLog(&log);
    Press(form, CheckInListExpand::kUpdate);
    // Two PUTs went out, the first marked as the start of the run. The line that had already
    // arrived sent none.
    EXPECT_EQ(flags, "YN");
    // Then the list shows the server's choice of line, which the form shows (its GET).
    std::vector<std::string> c0309;
    for (const std::string &s : sent)
        if (s.rfind("C0309", 0) == 0 && c0309.size() < 6) c0309.push_back(s);
    // Each arrival reads the issue, stores it and fetches its labels. Three requests for each of
    // two issues make six, with none for the arrived line between them.
    const std::vector<std::string> want = {"C0309 GET", "C0309 PUT", "C0309 LABELS", "C0309 GET", "C0309 PUT",
                                           "C0309 LABELS"};
    EXPECT_EQ(c0309, want);
    // The first arrival brings two entries and the second adds one, so the dialog holds 2 + 1 = 3
    // with its caption counted.
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_TRUE(list.Log().empty()) << "emptied once shown";
    // -1 means that no run is under way. A run waiting on its first line stands at 0, as the
    // routed issue's test shows.
    EXPECT_EQ(list.RunPosition(), -1);
    EXPECT_EQ(list.EnabledState(), 1);
    EXPECT_TRUE(Arrived(kRunA));
    EXPECT_TRUE(Arrived(kRunB));
    // Each issue's label went to the queue.
    const std::string lp = desk.LpRecord();
    size_t jobs = 0;
    // The blank after the queue name is part of the search, so a queue whose name merely begins
    // the same way is not counted.
    for (size_t at = lp.find("-d checkin "); at != std::string::npos; at = lp.find("-d checkin ", at + 1)) ++jobs;
    EXPECT_EQ(jobs, 2u) << lp << cups.Errors();
}

TEST_F(PurveyorCheckIn, ArrivalPrintoutReachesTheQueue) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("arrival")) << cups.Errors();
    CupsDeskPrinting desk(cups, "arrival", "ItemArrival");
    ASSERT_TRUE(desk.Ready());
    ASSERT_TRUE(Start());
    // kSlip is the only added issue of subscription 4, whose "120 Y" asks for the slip. That
    // subscription has no routing list, so the arrival does not stop for a barcode.
    CheckInList &list = ShowCheckIn(kSlip);
    CheckInListExpand &form = Form();
    Select(list, {kSlip});
    Press(list, CheckInList::kArrive);
    ASSERT_EQ(form.Mode(), 4);
    std::vector<std::string> log{"none"};
    // The handler is there to deal with the log dialog that Update may open; its lines are not
    // checked in this test.
    CatchLog(&log);
    Press(form, CheckInListExpand::kUpdate);
    EXPECT_TRUE(Arrived(kSlip));
    // The subscription's slip, printed from the file PUT named, read back from the queue.
    const std::string slip = desk.PdfText("v.6 no.16");
    EXPECT_NE(slip.find("Issue v.6 no.16"), std::string::npos) << slip << cups.Errors();
    EXPECT_NE(slip.find("Arrived 20260315"), std::string::npos) << slip;
    EXPECT_NE(desk.LpRecord().find("-d arrival "), std::string::npos) << desk.LpRecord();
}

// Each Update stores its issue before the next one opens. Cancel on the second therefore ends the
// run without undoing the first, and the log still shows that one arrival: two entries, caption
// included.
TEST_F(PurveyorCheckIn, CancelAbandonsTheRestButShowsTheLog) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kCancelA);
    CheckInListExpand &form = Form();
    Select(list, {kCancelA, kCancelB});
    const bool a_first = LineOf(list, kCancelA) < LineOf(list, kCancelB);
    const int32_t first = a_first ? kCancelA : kCancelB, second = a_first ? kCancelB : kCancelA;
    Press(list, CheckInList::kArrive);
    Press(form, CheckInListExpand::kUpdate);
    ASSERT_EQ(form.Key().item_sequence, second);
    std::vector<std::string> log{"none"};
    CatchLog(&log);
    Press(form, CheckInListExpand::kCancel);
    EXPECT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(list.RunPosition(), -1);
    EXPECT_TRUE(Arrived(first));
    EXPECT_FALSE(Arrived(second));
}

TEST_F(PurveyorCheckIn, RoutedIssueWithoutBarcodeStopsAtTheBarcode) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kRouted);
    CheckInListExpand &form = Form();
    Select(list, {kRouted});
    Press(list, CheckInList::kArrive);
    ASSERT_EQ(form.Mode(), 4);
    // A value typed before the refused Update. If the form were loaded again when it stops for the
    // barcode, this text would be lost.
    form.Item(CheckInListExpand::kPages)->SetText("48 pages");
    Press(form, CheckInListExpand::kUpdate);
    EXPECT_EQ(form.Mode(), 4) << "the form stays for the barcode";
    EXPECT_EQ(driver->FocusedId(), CheckInListExpand::kBarcode);
    EXPECT_EQ(form.Item(CheckInListExpand::kPages)->Text(), "48 pages") << "the user's values stay";
    EXPECT_FALSE(Arrived(kRouted));
    EXPECT_EQ(list.RunPosition(), 0) << "the run waits";
    // The stopped run is still open and keeps its position until Cancel ends it.
    Press(form, CheckInListExpand::kCancel);
    EXPECT_EQ(list.RunPosition(), -1);
}

// The selection mixes two arrived lines with an expected one. Only the arrived ones may send a
// request, so the flags read "YN" for two requests and not for three lines.
TEST_F(PurveyorCheckIn, UnarriveCollectsTheLogOfEachLine) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kArrivedA);
    Select(list, {kArrivedA, kExpectedU, kArrivedB});
    sent.clear();
    flags.clear();
    Press(list, CheckInList::kUnArrive);
    EXPECT_EQ(Count("C0309 UNARRIVE"), 2) << "the expected line is passed over";
    EXPECT_EQ(flags, "YN");
    // Server's UNARRIVE answers no log lines: nothing is collected, so no log is shown.
    EXPECT_TRUE(list.Log().empty());
    EXPECT_FALSE(Arrived(kArrivedA));
    EXPECT_FALSE(Arrived(kArrivedB));
}

TEST_F(PurveyorCheckIn, DeleteAsksOnceForTheSelection) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kDelete);
    // No: nothing is sent.
    Select(list, {kDelete, kExpectedU});
    sent.clear();
    // The answer must be registered before the press, because the box comes up while the button is
    // being handled.
    driver->ExpectBox("Delete the selected", IDNO);
    Press(list, CheckInList::kDelete);
    // Counted before Exists() is called, since that sends a C0138 request of its own.
    EXPECT_EQ(Count("C0138"), 0);
    EXPECT_TRUE(Exists(kDelete));

    // Yes, once: the item without dependents goes at the check, nothing more is sent for it.
    Select(list, {kDelete});
    // The line number has to be taken now; once the item is gone LineOf() gives -1.
    const int line = LineOf(list, kDelete);
    sent.clear();
    driver->ExpectBox("Delete the selected", IDYES);
    Press(list, CheckInList::kDelete);
    EXPECT_EQ(Count("C0138 DELETE"), 1);
    // Both registered boxes must have appeared; one left over would mean that a deletion went
    // ahead without asking.
    EXPECT_TRUE(driver->Unmet().empty()) << ::testing::PrintToString(driver->Unmet());
    EXPECT_FALSE(Exists(kDelete));
    EXPECT_EQ(LineOf(list, kDelete), -1);
    EXPECT_EQ(Lines(list).Selection(), line > 0 ? line - 1 : 0) << "the line before the deleted one";
}

// ---- The issue form ----

TEST_F(PurveyorCheckIn, ReplaceFailureKeepsTheFormAndTheList) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kForm);
    CheckInListExpand &form = Form();
    ASSERT_EQ(form.Mode(), 1);
    form.ScreenTabs()->SelectTab(1);
    driver->ActIn(form);
    driver->TypeInto(CheckInListExpand::kPages, "52");
    // Typing counts as a change and enables Update. The location picker test checks the reverse,
    // where nothing has changed.
    ASSERT_TRUE(form.Item(CheckInListExpand::kUpdate)->Enabled());
    // The refusal is answered in Requests(), so Server's record keeps its old pages and kForm can
    // serve the tests below.
    refuseItemAction = "REPLACE";
    sent.clear();
    driver->ExpectBox("", IDOK);
    Press(form, CheckInListExpand::kUpdate);
    EXPECT_EQ(Count("C0138 REPLACE"), 1) << ::testing::PrintToString(sent);
    EXPECT_EQ(LastRequestResult.error_code, 30);
    EXPECT_EQ(form.Mode(), 1);
    EXPECT_EQ(form.Item(CheckInListExpand::kPages)->Text(), "52");
    // C0308 would be the list loading again; after a failed store the user's text and the list
    // must both stay as they are.
    EXPECT_EQ(Count("C0308"), 0) << "the list is not reloaded";
    (void)list;
}

TEST_F(PurveyorCheckIn, DefaultsFileAndDuplicate) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kForm);
    CheckInListExpand &form = Form();
    const std::string path = CheckInListExpand::DefaultItemPath();
    // A default item of the right size: its fields, with the listed ones cleared.
    {
        // The file is made with the record's own packing, so it has the layout the form expects
        // when it reads a default item.
        RequestC0138Record record;
        record.Blank();
        // The barcode, bib_s and a83 are filled so that Add has something to clear. The pages text
        // is the value that must come through.
        std::strcpy(record.Msg().f120, "DEF-BARCODE");
        std::strcpy(record.Msg().sub_library, "ZB");
        std::strcpy(record.Msg().a71, "Default pages");
        record.Msg().bib_s = 7;
        record.Msg().a83 = 3;
        ASSERT_EQ(record.Pack(), 0);
        // The file holds exactly the first kDefaultSize bytes of the packed record. The size is
        // the test of validity, as the case one byte short shows further down.
        std::string bytes(record.Wire(), size_t(CheckInListExpand::kDefaultSize));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Add reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    Select(list, {kForm});
    Press(list, CheckInList::kAdd);
    ASSERT_EQ(form.Mode(), 2);
    EXPECT_EQ(form.Item(CheckInListExpand::kBarcode)->Text(), "");
    EXPECT_EQ(form.Item(CheckInListExpand::kPages)->Text(), "Default pages");
    // These fields are read from the shared C0138 instance that holds the new item, not from the
    // form's controls.
    C0138Message &m = RequestC0138::Instance()->Item();
    EXPECT_EQ(m.bib_s, 0);
    EXPECT_EQ(m.a83, 0);
    const std::string today = std::to_string(ControlDates().TodayNumber());
    EXPECT_EQ(std::string(m.f002), today);
    EXPECT_EQ(std::string(m.f003), today);
    Press(form, CheckInListExpand::kCancel);

    // One byte short: deleted, the new item starts blank.
    std::ofstream(path, std::ios::binary) << std::string(size_t(CheckInListExpand::kDefaultSize) - 1, ' ');
    Select(list, {kForm});
    Press(list, CheckInList::kAdd);
    ASSERT_EQ(form.Mode(), 2);
    struct stat st;
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "the file is deleted";
    EXPECT_EQ(form.Item(CheckInListExpand::kPages)->Text(), "");
    EXPECT_EQ(std::string(RequestC0138::Instance()->Item().f002), today);
    Press(form, CheckInListExpand::kCancel);

    // Duplicate: DupCallNo "N" empties both locations, "Y" keeps the first.
    for (const char *keep : {"N", "Y"}) {
        // The same form gives both results, so the setting takes effect when Duplicate is pressed
        // and not when the form is made.
        WriteCommonSetting("ItemForm", "DupCallNo", keep);
        Select(list, {kForm});
        Press(list, CheckInList::kDuplicate);
        ASSERT_EQ(form.Mode(), 2) << keep;
        EXPECT_EQ(form.Item(CheckInListExpand::kLocation1)->Text(), keep[0] == 'Y' ? "Shelf 6" : "") << keep;
        EXPECT_EQ(form.Item(CheckInListExpand::kLocation2)->Text(), "") << keep;
        EXPECT_EQ(form.Item(CheckInListExpand::kBarcode)->Text(), "");
        Press(form, CheckInListExpand::kCancel);
    }
    // TearDown() does not reset this setting, so the test does it.
    WriteCommonSetting("ItemForm", "DupCallNo", nullptr);
}

TEST_F(PurveyorCheckIn, LocationPickerCancelChangesNothing) {
    WriteCommonSetting("ExpandField", "ItemLocation1Field", "4");
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kForm);
    CheckInListExpand &form = Form();
    // The form took the kind over when it was made, as the next check confirms, so the setting can
    // go now and is not left behind if a check below fails.
    WriteCommonSetting("ExpandField", "ItemLocation1Field", nullptr);
    ASSERT_EQ(form.Location1Kind(), '4');
    ASSERT_EQ(form.Mode(), 1);
    form.ScreenTabs()->SelectTab(1);
    ASSERT_TRUE(form.Item(CheckInListExpand::kLocation1Button)->Visible());
    const std::string before = form.Item(CheckInListExpand::kLocation1)->Text();
    EXPECT_EQ(before, "Shelf 6");
    bool shown = false;
    // The flag proves that the list really opened; without it, a button that did nothing would
    // pass the checks for unchanged values too.
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = true;
        d.Press(IDCANCEL);
    });
    Press(form, CheckInListExpand::kLocation1Button);
    EXPECT_TRUE(shown) << "the location list";
    EXPECT_EQ(form.Item(CheckInListExpand::kLocation1)->Text(), before);
    EXPECT_FALSE(form.Item(CheckInListExpand::kUpdate)->Enabled()) << "no change to store";
    (void)list;
}

// kForm is shared by all the tests of the issue form. None of them stores anything: the replace is
// refused, and the new items, the picker and this arrival are cancelled. Its "Shelf 6" and its
// expected state can therefore be relied on.
TEST_F(PurveyorCheckIn, CheckInNoteTakesItsThreeHundredCharacters) {
    ASSERT_TRUE(Start());
    CheckInList &list = ShowCheckIn(kForm);
    CheckInListExpand &form = Form();
    Select(list, {kForm});
    Press(list, CheckInList::kArrive);
    ASSERT_EQ(form.Mode(), 4);
    const std::string note(300, 'n');
    driver->ActIn(form);
    driver->TypeInto(CheckInListExpand::kCheckInNote, note);
    EXPECT_EQ(form.Item(CheckInListExpand::kCheckInNote)->Text(), note);
    Press(form, CheckInListExpand::kCancel);
}

// ---- The arrival dialog ----

TEST_F(PurveyorCheckIn, ArrivalDialogSkipsAndLogs) {
    ASSERT_TRUE(Start());
    ShowCheckIn(kDialogA);
    // Entries without a value are zero. The run takes the three items given and ends after them.
    int32_t items[CheckInArrivalDlg::kMaxItems] = {kDialogA, kDialogB, kDialogC};
    std::vector<std::string> log{"none"};
    {
        CheckInArrivalDlg dialog(items, kTitle, frame.get());
        // The steps run while the dialog is open. An ASSERT in here ends only the callback, not
        // the test.
        driver->RunModal(dialog, frame.get(), [&](UiTestDriver &) {
            CheckInListExpand *form = dialog.FormView();
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->Mode(), 4);
            EXPECT_TRUE(form->Item(CheckInListExpand::kSkip)->Visible());
            Press(*form, CheckInListExpand::kUpdate);
            EXPECT_EQ(form->Key().item_sequence, kDialogB);
            // Skip sends the run on without storing, so kDialogB stays expected. The next test
            // relies on that and arrives it.
            Press(*form, CheckInListExpand::kSkip);
            EXPECT_EQ(form->Key().item_sequence, kDialogC);
            // Set just before the last Update, the press that ends the run and brings up the log.
            CatchLog(&log);
            Press(*form, CheckInListExpand::kUpdate);
        });
    }
    EXPECT_EQ(log.size(), 3u) << "the caption and two lines: " << ::testing::PrintToString(log);
    EXPECT_TRUE(Arrived(kDialogA));
    EXPECT_FALSE(Arrived(kDialogB));
    EXPECT_TRUE(Arrived(kDialogC));
}

TEST_F(PurveyorCheckIn, ArrivalDialogGoesOnAfterAFailedOpeningAndKeepsQuietWithoutTheLogSetting) {
    ASSERT_TRUE(Start());
    ShowCheckIn(kNoLog);
    // This must follow Start(), which turns the log on.
    S().logOnArrival = false;
    // Title 25 has no item 999, so opening the middle entry fails. The box expected below reports
    // it, and the run goes on to the third.
    int32_t items[CheckInArrivalDlg::kMaxItems] = {kDialogB, 999, kNoLog};
    {
        CheckInArrivalDlg dialog(items, kTitle, frame.get());
        driver->ExpectBox("", IDOK);
        driver->RunModal(dialog, frame.get(), [&](UiTestDriver &) {
            CheckInListExpand *form = dialog.FormView();
            ASSERT_NE(form, nullptr);
            Press(*form, CheckInListExpand::kUpdate);
            EXPECT_EQ(form->Key().item_sequence, kNoLog) << "the failed entry is passed over";
            // The position has moved past all three entries: the failed one takes up a place like
            // the others.
            EXPECT_EQ(dialog.Position(), 3);
            Press(*form, CheckInListExpand::kUpdate);
        });
        // The log belongs to the dialog's form, so it is read before the dialog goes out of scope.
        // Two arrivals give 2 + 1 entries, as in the list's run.
        EXPECT_EQ(dialog.FormView()->ArrivalLog().size(), 3u) << "collected, never shown";
    }
    EXPECT_TRUE(Arrived(kDialogB));
    EXPECT_TRUE(Arrived(kNoLog));
}

}  // namespace
