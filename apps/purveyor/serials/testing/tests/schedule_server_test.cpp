// The issue schedule node headless in Purveyor's frame against the real Server on a runtime of
// its own, on a day of the test's own: the demo's serial title keeps its publication pattern
// but loses its schedule; the lending serial has neither.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/serials/schedule.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/schedule_requests.h"
#include "client/transport/library_directory.h"
#include "server/requests/wire/demo_runtime.h"

namespace {

// One runtime serves the whole suite, so records stored by one test are still there for the next.
// The first test leaves a schedule on the lending serial, the delete test takes it away again, and
// the field error test needs it gone; keep that order when adding or moving tests.
ClientServerFixture server;
constexpr int32_t kPatternTitle = int32_t(WIRE_SERIAL_TITLE);
constexpr int32_t kPlainTitle = int32_t(WIRE_LENDING_SERIAL);
constexpr int kScheduleNode = 5;
// Where EnumerationB (4) and the bind period (1) travel in a C0325 request.
constexpr int kEnumerationBAt = 2455, kBindAt = 2481;

// The requests sent (code and action) and the last C0325 NEW or REPLACE as it left.
std::vector<std::string> sent;
// Holds the raw bytes of the request, so that a test can check single positions in it as well as
// what the form shows afterwards.
std::string stored;
// The test's own answers: a field error (20) at the issue date for this C0325 action, and a
// bind period put into Server's C0325 GET reply.
std::string refuse;
// Zero leaves the reply as Server gave it; any other character takes the place of the bind period
// in the reply only, not in the stored record.
char stored_bind = 0;
constexpr int kIssueDatePosition = 4;

// Start puts this function in the path of the requests. Request and reply share one buffer, so
// whatever a test wants to know of a request has to be read before the call is passed on. The code
// is the first five bytes, the action the ten bytes from 10, padded with blanks.
int Requests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5), action(buffer + 10, 10);
    // An action of blanks only gives npos, and npos + 1 is 0, so the whole string is erased. Such
    // a request is recorded as its code and one blank, which is why a test below expects "C0322 ".
    action.erase(action.find_last_not_of(' ') + 1);
    sent.push_back(code + " " + action);
    // Copied before the refusal and before Server's answer, so a refused request is kept too and
    // the reply cannot overwrite it.
    if (code == "C0325" && (action == "NEW" || action == "REPLACE")) stored.assign(buffer, size_t(length));
    if (code == "C0325" && refuse == action) {
        // Code 20 followed by position 0004. The request goes no further, so Server stores
        // nothing, and the 0 returned below reports a call that worked: the form learns of the
        // error only from the reply's header.
        std::memcpy(buffer + 48, "200004E", 7);
        std::string text = "Date out of range";
        // Padded to 200 so that bytes 55 to 254 are all written and nothing of the request shows
        // behind the message.
        text.resize(200, ' ');
        std::memcpy(buffer + 55, text.data(), text.size());
        return 0;
    }
    int answer = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    // The length test keeps the write inside the reply: position 2481 exists only from a length of
    // 2482 on.
    if (code == "C0325" && action == "GET" && stored_bind != 0 && length > kBindAt) buffer[kBindAt] = stored_bind;
    return answer;
}

// Searching backwards from position 0 can match only at the start, so this counts entries that
// begin with the prefix: "C0325" counts every action of that request, "C0325 NEW" just one.
int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0;
    return n;
}

class PurveyorSchedule : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("schedule");
        // The function given to Make changes the demo's records and writes the clock file before
        // Server starts, so Server finds them as the tests need them from its first request.
        ASSERT_TRUE(server.Make("kv_purveyor_schedule_", true, [](DemoRuntime &demo) {
            ASSERT_TRUE(demo.dropRecords("schedules.txt", "BIB    $L 000000025"));
            // The day lies before the first issue date that FillMonthly enters, 1 April 2026.
            std::ofstream(demo.dir() + "/clock") << "20260310 0930\n";
        }));
        ClientServerSetup setup = PurveyorServerSetup();
        // The configuration names the clock file written above and has to be complete before Start
        // takes the setup.
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorSerials();
    }
    static void TearDownTestSuite() {
        UnregisterPurveyorSerials();
        // The request objects are deleted while Server still runs; only then is it stopped and its
        // runtime removed.
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        // The function is taken out before the base class takes the frame down, so nothing sent
        // while closing is recorded or refused by it.
        SetRequestServerCall(nullptr);
        PurveyorFrameTest::TearDown();
    }
    bool Start(const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        // Set only after the frame has started, so the requests of the login do not count. The
        // variables cleared below live outside the fixture and would otherwise carry one test's
        // requests and refusals into the next.
        SetRequestServerCall(Requests);
        sent.clear();
        stored.clear();
        refuse.clear();
        stored_bind = 0;
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    SerialTabLayout &Layout() { return static_cast<SerialTabLayout &>(frame->SerialLayout()); }
    // Sends the click straight to the given view as its button would. The driver's Press, in
    // contrast, takes only a control's number and works in the form last given to ActIn.
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    // Brings the title up as a user would: the node is enabled, the title made current, the serial
    // page selected and the node shown. The preview is reached through the schedule's ExpandView,
    // so both panes must exist before a test goes on.
    Schedule &ShowSchedule(int32_t title) {
        S().scheduleEnabled = true;
        EXPECT_EQ(S().SelectTitle(title), 1);
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        Layout().ShowCommand(kScheduleNode);
        auto *schedule = dynamic_cast<Schedule *>(Layout().Upper(kScheduleNode));
        EXPECT_NE(schedule, nullptr);
        EXPECT_NE(schedule->ExpandView(), nullptr) << "the preview below it";
        // Reads the current title explicitly, so the form returned shows it whatever showing the
        // node has loaded.
        schedule->Refresh();
        return *schedule;
    }
    AListBox &Preview(Schedule &schedule) { return *schedule.ExpandView()->GetAListBox(ScheduleExpand::kList); }
    // A monthly schedule of twelve issues a volume, volume 9 of 2026 from 1 April.
    void FillMonthly(Schedule &schedule) {
        auto set = [&](int id, const char *text) { schedule.Item(id)->SetText(text); };
        set(Schedule::kText, "v.$V no.$I ($Y)");
        set(Schedule::kChronological, "2026");
        set(Schedule::kEnumerationA, "9");
        set(Schedule::kEnumerationB, "7");
        set(Schedule::kVolumeCount, "1");
        set(Schedule::kVolumeUnit, "Y");
        set(Schedule::kPerVolume, "12");
        set(Schedule::kOverVolume, "12");
        set(Schedule::kIntervalCount, "1");
        set(Schedule::kIntervalUnit, "M");
        // The date control takes a date as one number, year, month and day: 20260401 is 1 April
        // 2026.
        dynamic_cast<ADateEdit *>(schedule.GetControl(Schedule::kIssueDate, BDLG_NONE))->SetDateValue(20260401);
        // The user's edit brings Update on.
        driver->ActIn(schedule);
        driver->TypeInto(Schedule::kNote, "Monthly");
    }
    // Asks Server for the title's expected issues with a request of its own and takes the total
    // from the reply, not the lines of one page. Call it before clearing the sent requests when
    // these are to be counted.
    int32_t ExpectedIssues(int32_t title) {
        RequestC0308 request;
        request.SetExpectedParams(S().library, "", title, 0);
        RequestResult out;
        request.FetchPage(out, 0, 0);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return request.TotalLines();
    }
};

TEST_F(PurveyorSchedule, ATitleWithoutScheduleGetsOneAndOpensItsRun) {
    ASSERT_TRUE(Start());
    Schedule &schedule = ShowSchedule(kPlainTitle);
    EXPECT_FALSE(schedule.Exists());
    // The form is on although nothing is stored, since this is where the first schedule is
    // entered.
    EXPECT_NE(schedule.EnabledState(), 0);
    EXPECT_FALSE(schedule.Item(Schedule::kDelete)->Enabled());
    EXPECT_FALSE(schedule.Item(Schedule::kUpdate)->Enabled()) << "nothing edited yet";
    EXPECT_EQ(Preview(schedule).Count(), 0);
    EXPECT_EQ(schedule.ExpandView()->EnabledState(), 0) << "no preview without a schedule";
    EXPECT_EQ(Count("C0315"), 0);

    FillMonthly(schedule);
    ASSERT_TRUE(schedule.Item(Schedule::kUpdate)->Enabled());
    driver->Press(Schedule::kBindAny);
    sent.clear();
    Press(schedule, Schedule::kUpdate);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Count("C0322"), 1) << "asked where the title's pattern lives";
    EXPECT_EQ(Count("C0325 NEW"), 1);
    // The positions read next, 2455 to 2458 and 2481, are inside the request only if it is longer
    // than 2481.
    ASSERT_GT(stored.size(), size_t(kBindAt));
    // The 7 typed by the user travels as four digits with leading zeros.
    EXPECT_EQ(stored.substr(kEnumerationBAt, 4), "0007");
    EXPECT_EQ(stored[kBindAt], ' ') << "BindAny is stored blank";

    EXPECT_TRUE(schedule.Exists());
    EXPECT_TRUE(schedule.Item(Schedule::kDelete)->Enabled());
    EXPECT_FALSE(schedule.Item(Schedule::kUpdate)->Enabled());
    EXPECT_EQ(schedule.Item(Schedule::kEnumerationB)->Text(), "7");
    EXPECT_EQ(schedule.Item(Schedule::kBindAny)->Check(), 1);
    AListBox &preview = Preview(schedule);
    ASSERT_GT(preview.Count(), 0) << "the run's issues";
    EXPECT_NE(schedule.ExpandView()->EnabledState(), 0);
    // Kept to compare with the preview's first line after Open, when the run has moved on.
    std::string first;
    preview.GetLine(&first, 0);

    // A second Update replaces the schedule, with no question.
    driver->TypeInto(Schedule::kNote, ".");
    sent.clear();
    Press(schedule, Schedule::kUpdate);
    EXPECT_EQ(Count("C0322"), 0);
    EXPECT_EQ(Count("C0325 REPLACE"), 1);

    // Open: Server makes the run's issues and moves the schedule on; both panes show it.
    const int32_t before = ExpectedIssues(kPlainTitle);
    sent.clear();
    Press(*schedule.ExpandView(), ScheduleExpand::kOpen);
    for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(Count("C0315 OPEN"), 1);
    EXPECT_EQ(Count("C0325 GET"), 1);
    // By now the preview already shows the next run, so this comparison relies on both runs having
    // the same number of issues.
    EXPECT_EQ(ExpectedIssues(kPlainTitle), before + preview.Count());
    auto *date = dynamic_cast<ADateEdit *>(schedule.GetControl(Schedule::kIssueDate, BDLG_NONE));
    EXPECT_GT(date->GetDateValue(), 20260401L) << "the schedule moved past its run";
    ASSERT_GT(preview.Count(), 0);
    std::string next;
    preview.GetLine(&next, 0);
    EXPECT_NE(next, first);
}

TEST_F(PurveyorSchedule, ATitleWithAPatternAsksBeforeItsFirstSchedule) {
    ASSERT_TRUE(Start());
    Schedule &schedule = ShowSchedule(kPatternTitle);
    ASSERT_FALSE(schedule.Exists());
    FillMonthly(schedule);

    // No: only the question's request went out.
    sent.clear();
    driver->ExpectBox("publication pattern", IDNO);
    Press(schedule, Schedule::kUpdate);
    EXPECT_TRUE(driver->Unmet().empty());
    // Comparing the whole list shows that no C0325 left at all, which a count of one action would
    // not.
    EXPECT_EQ(sent, std::vector<std::string>{"C0322 "});
    EXPECT_FALSE(schedule.Exists());

    // Yes: the schedule is made.
    driver->ExpectBox("publication pattern", IDYES);
    // The refused question left the edit in place, so the same button can be pressed again without
    // typing anything.
    Press(schedule, Schedule::kUpdate);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Count("C0325 NEW"), 1);
    EXPECT_TRUE(schedule.Exists());
}

// Server lets only the administrators delete records: the administrator deletes.
TEST_F(PurveyorSchedule, DeleteAsksAndLeavesTheTitleWithoutSchedule) {
    ASSERT_TRUE(Start("ACQ", "DEMO-ACQ"));
    Schedule &schedule = ShowSchedule(kPlainTitle);
    FillMonthly(schedule);
    // Makes the schedule or replaces one left by an earlier test; either way there is one to
    // delete.
    Press(schedule, Schedule::kUpdate);
    ASSERT_TRUE(schedule.Exists());
    sent.clear();
    driver->ExpectBox("Delete", IDNO);
    Press(schedule, Schedule::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Count("C0325 DELETE"), 0);
    driver->ExpectBox("Delete", IDYES);
    Press(schedule, Schedule::kDelete);
    EXPECT_TRUE(driver->Unmet().empty());
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0325 DELETE"), 1);
    EXPECT_FALSE(schedule.Exists());
    EXPECT_FALSE(schedule.Item(Schedule::kDelete)->Enabled());
    EXPECT_EQ(Preview(schedule).Count(), 0);
    EXPECT_EQ(schedule.ExpandView()->EnabledState(), 0);
}

TEST_F(PurveyorSchedule, WithoutATitleTheFormIsEmptyAndDisabled) {
    ASSERT_TRUE(Start());
    Schedule &schedule = ShowSchedule(kPlainTitle);
    // Document 0 stands for no title. The form has to notice this before it asks Server, so not
    // even a GET may go out.
    S().serialDocument = 0;
    sent.clear();
    schedule.Refresh();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(schedule.EnabledState(), 0);
    EXPECT_EQ(schedule.ExpandView()->EnabledState(), 0);
    EXPECT_EQ(Preview(schedule).Count(), 0);
}

}  // namespace

// A field error of NEW and of REPLACE: the field is focused, the user's values stay, nothing is
// stored; the next Update goes through.
TEST_F(PurveyorSchedule, AFieldErrorFocusesItsFieldAndKeepsTheValues) {
    ASSERT_TRUE(Start());
    Schedule &schedule = ShowSchedule(kPlainTitle);
    ASSERT_FALSE(schedule.Exists());
    FillMonthly(schedule);
    // The first round refuses NEW, then lets it through, which creates the schedule. The second
    // round's Update is therefore a REPLACE, so the two actions can only be tested in this order.
    for (const char *action : {"NEW", "REPLACE"}) {
        SCOPED_TRACE(action);
        refuse = action;
        Press(schedule, Schedule::kUpdate);
        for (const UiShownBox &box : driver->Boxes()) ADD_FAILURE() << box.text;
        EXPECT_EQ(driver->FocusedId(), Schedule::kIssueDate);
        EXPECT_EQ(schedule.Item(Schedule::kEnumerationB)->Text(), "7");
        // Only the beginning is compared, because the note has grown by a full stop in the second
        // round.
        EXPECT_EQ(schedule.Item(Schedule::kNote)->Text().rfind("Monthly", 0), 0u);
        EXPECT_EQ(schedule.Exists(), refuse == "REPLACE") << "NEW refused: still no schedule";
        EXPECT_TRUE(schedule.Item(Schedule::kUpdate)->Enabled()) << "the edit is still to store";
        refuse.clear();
        Press(schedule, Schedule::kUpdate);
        EXPECT_TRUE(schedule.Exists());
        // Storing turned Update off; this edit brings it on for the next round.
        driver->TypeInto(Schedule::kNote, ".");
    }
}

// A bind period Server keeps other than V and Y is shown as "any".
TEST_F(PurveyorSchedule, AStoredBindPeriodOtherThanVolumeOrYearIsShownAsAny) {
    ASSERT_TRUE(Start());
    Schedule &schedule = ShowSchedule(kPlainTitle);
    FillMonthly(schedule);
    driver->Press(Schedule::kBindPerVolume);
    Press(schedule, Schedule::kUpdate);
    ASSERT_TRUE(schedule.Exists());
    ASSERT_EQ(schedule.Item(Schedule::kBindPerVolume)->Check(), 1);
    // Server still holds the period just stored. Only the reply to the GET sent by the next
    // Refresh carries the Q, and the form must then clear the button it had set.
    stored_bind = 'Q';
    schedule.Refresh();
    EXPECT_EQ(schedule.Item(Schedule::kBindPerVolume)->Check(), 0);
    EXPECT_EQ(schedule.Item(Schedule::kBindPerYear)->Check(), 0);
    EXPECT_EQ(schedule.Item(Schedule::kBindAny)->Check(), 1);
}
