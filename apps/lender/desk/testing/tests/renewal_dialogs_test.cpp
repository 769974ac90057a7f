// The renewal, due-date and options dialogs over recorded replies, for what the demo Server
// does not answer: refusals that name a field position, a second refusal of an override,
// a repeated due-date change that fails half way, a call refused because another one runs,
// the override list carried to the patron's next loan, and Server refusing the options update
// (a loopback peer answering as Server would). The main paths run on the real Server in
// renewal_dialogs_server_test.cpp.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/lender/desk/desk_options.h"
#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/renewals.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/shared/fast_catalogue.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

// The file is read in binary, so line ends come back byte for byte. A file that cannot be opened
// gives an empty string, the same as an empty file, so a caller cannot tell the two apart.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The result of std::system is a wait status, not an exit code. A command ended by a signal, or
// one that could not be started at all, gives -1; otherwise the shell's own exit code is returned.
int Shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A C0445 reply as Server writes it: the status, the due date and hour, the override right,
// the failed codes and check lines, and the field position a refusal names.
std::string Renewal(int status, const char *due, const char *hour, const char *permission,
                    const std::string &codes, const std::vector<std::string> &lines, int position = 0,
                    const std::string &text = "") {
    static C0445Message m{};
    // The record is static and outlives the call, so it is initialised again before the fields of
    // this reply go in.
    IFC_IniC0445(&m);
    ServerHeader(m.header, "C0445", status);
    m.header.error_control_id = position;
    std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", text.c_str());
    m.doc_number = 4;
    m.item_sequence = 2;
    std::snprintf(m.due_date, sizeof m.due_date, "%s", due);
    std::snprintf(m.due_hour, sizeof m.due_hour, "%s", hour);
    std::snprintf(m.over_permission, sizeof m.over_permission, "%s", permission);
    // The list is filled up with zeros to 162 characters: "010113" gets 156 of them. It starts
    // with a two-digit count, then four digits for each code, so "010113" is one code, 0113. The
    // codes must not be longer than 162 characters, or the unsigned subtraction wraps and the
    // string constructor throws.
    std::string list = codes + std::string(162 - codes.size(), '0');
    std::snprintf(m.override_list, sizeof m.override_list, "%s", list.c_str());
    std::string entries;
    for (const std::string &line : lines)
        entries += Entry(line);
    m.no_error_lines = int32_t(lines.size());
    if (!entries.empty()) MEM_DataMoveX(&m.error_lines, uint32_t(entries.size()), 1024, entries.data());
    // IFC_PutC0445 takes a fourth argument that Written does not pass, so a lambda supplies it.
    // The unary plus turns the lambda into a plain function pointer, the form in which
    // IFC_PutC0428 is handed over below.
    std::string reply = Written(m, +[](int32_t &n, char *&p, C0445Message *msg) { return IFC_PutC0445(n, p, msg, 0); });
    // The check lines are freed only once Written has put them into the reply. As the record is
    // static, they would otherwise stay attached to it after the call.
    MEM_DataFree(&m.error_lines);
    return reply;
}

// A C0428 reply: the counts of one call, the "more" flag, or a refusal.
std::string DueDates(int status, int found, int changed, const char *more, int position = 0,
                     const std::string &text = "") {
    static C0428Message m{};
    // Clearing the static record keeps counts, texts and the flag of an earlier reply out of this
    // one.
    std::memset(&m, 0, sizeof m);
    ServerHeader(m.header, "C0428", status);
    m.header.error_control_id = position;
    std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", text.c_str());
    m.no_found = found;
    m.no_changed = changed;
    // "Y" makes the dialog send its call again for the next portion; an empty flag ends the
    // repetition.
    std::snprintf(m.spare_flag, sizeof m.spare_flag, "%s", more);
    return Written(m, IFC_PutC0428);
}

// The desk's client roots of its own: lender.ini and ZadIvi.ini of the program, the dialogs'
// resources, the circulation context and the settings.
class DeskDialogs : public RecordedCallTest {
protected:
    // The folders must exist before the copy and before LenderIni, because an ofstream creates no
    // directories. The process id in the root's name keeps test programs running side by side
    // apart, and remains under the same name are removed first. The roots are set before the
    // context is made.
    void SetUp() override {
        RecordedCallTest::SetUp();
        root = fs::temp_directory_path() / ("kv-lender-dialogs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root + "/install/lender/tab");
        fs::create_directories(root + "/data/lender/tab");
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramNumber(3);
        SetInstallRoot(root + "/install");
        SetDataRoot(root + "/data");
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/lender/resources");
        context = std::make_unique<LenderContext>();
        context->library = "L-PAT";
        SetCurrentLenderContext(context.get());
    }
    // A box nobody expected, or an expected one that never came, fails the test here even if the
    // body passed. ADD_FAILURE does not return, so the clean-up below still runs.
    void TearDown() override {
        for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        // The current context is a raw pointer to the object owned here, so it is taken back
        // before the object is freed.
        SetCurrentLenderContext(nullptr);
        context.reset();
        RequestRegistry::DeleteAll();
        SetProgramResourceFolder("");
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root);
        RecordedCallTest::TearDown();
    }
    // Each call replaces the whole file. The temporary stream is closed at the end of the
    // statement, so the text is on disk before the next dialog is made.
    void LenderIni(const std::string &text) { std::ofstream(root + "/install/lender/tab/lender.ini") << text; }
    // The loan LoanExtend works on, put into the C0445 record as its callers do.
    static void PutLoan() {
        // The request is one shared instance: LoanExtend gets no loan in its constructor and finds
        // it in this record. The tests therefore call PutLoan before they make the dialog.
        C0445Message &m = RequestC0445::Instance()->Record().Msg();
        m.doc_number = 4;
        m.item_sequence = 2;
        std::strcpy(m.due_date, "20240301");
        std::strcpy(m.due_hour, "1800");
    }
    // Cuts a field out of the i-th request sent. A request that was not sent, or an offset beyond
    // its end, throws and so fails the test; a field cut short by the end comes back shorter and
    // fails the comparison.
    static std::string Sent(size_t i, size_t offset, size_t width) { return SentRequests().at(i).substr(offset, width); }

    std::string root;
    // The driver is built on the app, so the app must be declared before it; members are also
    // destroyed in reverse order, the driver first.
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    std::unique_ptr<LenderContext> context;
};

// Where a request's body starts behind its header. Offsets below 2255 lie in the header, such as
// the action at 10, ten characters wide.
constexpr size_t kBody = 2255;
// For C0445 the loan's key and line take 9 + 6 = 15 characters, the patron runs up to 31, and date
// and hour (8 + 4) end at 43. The flag is one character, so the override list starts at 44.
constexpr size_t kOverrideFlag = kBody + 43;  // after the loan's key, line, patron, date and hour

// The first refusal comes with the override right and opens the check list; its OK sends the same
// renewal again with the flag "Y". The second refusal is shown as a box and not as another list,
// which is why the list is counted.
TEST_F(DeskDialogs, LoanExtendAsksOnceResendsWithYAndKeepsASecondRefusal) {
    PutLoan();
    RecordedReplies() = {Renewal(20, "20240301", "1800", "Y", "010113", {"Checks", "The patron is blocked"}),
                         Renewal(20, "20240301", "1800", "Y", "010113", {"Checks", "Still blocked"}, 0,
                                 "Renewal refused")};
    LoanExtend dialog(nullptr);
    int checks = 0;
    int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(LoanExtend::kDate).empty(), false);
        // The handler for the list and the expected box are set up before Ok is pressed: the press
        // runs the list, the second request and the box before it returns.
        d.OnNextModal([&](UiTestDriver &list) {
            ++checks;
            EXPECT_TRUE(list.Enabled(IDOK));
            list.Press(IDOK);
        });
        d.ExpectBox("Renewal refused", IDOK);
        d.Press(LoanExtend::kOk);
        d.ActIn(dialog);  // back from the check list
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL) << "the second refusal leaves the dialog open";
    EXPECT_EQ(checks, 1);
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(Sent(0, 10, 10), Pad("EXTEND", 10));
    EXPECT_EQ(Sent(0, kOverrideFlag, 1), "N");
    EXPECT_EQ(Sent(1, kOverrideFlag, 1), "Y");
    // The repeated request still names the same loan: document 4 in nine digits, then item 2 in
    // six.
    EXPECT_EQ(Sent(1, kBody, 15), "000000004000002");
}

// A refusal with no check lines opens no list: its text goes into the dialog's message field, and
// position 1 sends the focus to the date. The focus is put on the hour before each step, since a
// date already focused would prove nothing.
TEST_F(DeskDialogs, LoanExtendFocusesTheRefusedValueAndTheDateAfterItsTimer) {
    PutLoan();
    RecordedReplies() = {Renewal(20, "20240301", "1800", "N", "", {}, 1, "The date is closed")};
    LoanExtend dialog(nullptr);
    int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.FocusOn(LoanExtend::kHour);
        app.AdvanceClock(1);
        EXPECT_EQ(d.FocusedId(), LoanExtend::kDate) << "the 1 ms timer focuses the date";
        d.FocusOn(LoanExtend::kHour);
        d.Press(LoanExtend::kOk);
        EXPECT_EQ(d.FocusedId(), LoanExtend::kDate);
        EXPECT_EQ(d.Text(LoanExtend::kMessage), "The date is closed");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
}

TEST_F(DeskDialogs, OverridesCarryToTheNextLoanOnlyWithRenewOverrideAllSimilar) {
    struct Case {
        const char *ini;
        bool carried;
    } const cases[] = {{"", false},
                       {"[LoanList]\nRenewOverrideAllSimilar=N\n", false},
                       {"[LoanList]\nRenewOverrideAllSimilar=n\n", false},
                       {"[LoanList]\nRenewOverrideAllSimilar=YES\n", false},  // not one character
                       {"[LoanList]\nRenewOverrideAllSimilar=Y\n", true}};
    for (const Case &c : cases) {
        LenderIni(c.ini);
        // Codes carried by one case would otherwise show up in the next one, as the request
        // instance is shared by the whole loop.
        RequestC0445::Instance()->ClearOverrides();
        SentRequests().clear();
        RecordedReplies() = {Renewal(20, "20240320", "1800", "Y", "020113" "0127", {"Checks", "Too early", "On hold"}),
                             Renewal(0, "20240320", "1800", "", "", {})};
        driver.OnNextModal([](UiTestDriver &list) { list.Press(IDOK); });
        // The constructor itself sends the opening request and shows the check list. OK in that
        // list accepts the checks without sending anything more, so the two dialogs of a case make
        // exactly two requests.
        LoanRenew first(nullptr, "", 4, 2);
        EXPECT_EQ(first.Result(), 0) << c.ini;
        EXPECT_EQ(first.OverrideAllSimilar(), c.carried) << c.ini;
        LoanRenew next(nullptr, "", 5, 1);
        ASSERT_EQ(SentRequests().size(), 2u) << c.ini;
        // With the option on, the second loan's request starts with "02", 0113 and 0127, the codes
        // accepted for the first. Otherwise the count and the codes are zeros.
        const std::string list = Sent(1, kBody + 44, 10);
        EXPECT_EQ(list, c.carried ? "0201130127" : "0000000000") << c.ini;
    }
    // The codes carried in the last case last until a patron is loaded.
    ASSERT_EQ(RequestC0445::Instance()->Overrides().Count(), 2);
    // The reply needs only a good header and a blank body: what matters is that loading a patron
    // drops the carried codes, so that they do not reach another patron's loans.
    RecordedReplies() = {HeaderOf("C0463", "", "L-PAT") + Blanks(600)};
    ASSERT_EQ(context->LoadPatron(nullptr, "L-PAT", "00000000004!"), 0);
    EXPECT_EQ(RequestC0445::Instance()->Overrides().Count(), 0);
}

TEST_F(DeskDialogs, ARefusalWithoutTheRightCanOnlyBeCancelled) {
    RecordedReplies() = {Renewal(20, "20240320", "1800", "N", "010113", {"Checks", "Too early"})};
    driver.OnNextModal([](UiTestDriver &list) {
        EXPECT_FALSE(list.Enabled(IDOK));
        list.Press(IDCANCEL);
    });
    // The result 2 means that no renewal dialog was run. The single request is the one made at the
    // opening.
    EXPECT_EQ(RunLoanRenew(nullptr, "", 4, 2), 2);
    EXPECT_EQ(SentRequests().size(), 1u) << "no renewal is sent";
}

TEST_F(DeskDialogs, ACallRefusedBecauseAnotherRunsRenewsNothing) {
    // At the opening: the dialog does not open.
    RecordedReplies() = {RecordedAnswer(kCallBusy, "")};
    driver.ExpectBox("", IDOK);
    EXPECT_EQ(RunLoanRenew(nullptr, "", 4, 2), 2);
    // At OK: the dialog stays, nothing is taken as renewed.
    RecordedReplies() = {Renewal(0, "20240320", "1800", "Y", "", {}), RecordedAnswer(kCallBusy, "")};
    // The opening succeeds here, and the busy answer is kept for the request that OK sends.
    LoanRenew dialog(nullptr, "", 4, 2);
    ASSERT_EQ(dialog.Result(), 0);
    int end = driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
        d.ExpectBox("", IDOK);
        d.Press(LoanRenew::kOk);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    // The error stays in the shared request result, so whoever reads it after the dialog has
    // closed does not take the loan as renewed.
    EXPECT_NE(LastRequestResult.error_code, 0);
}

// Position 2 stands for the hour, as position 1 does for the date in the extend dialog. The
// opening reply fills the edits, and OK sends them back unchanged with the action "PUT".
TEST_F(DeskDialogs, ARefusedRenewalDatePointsAtItsFieldAndKeepsTheDialog) {
    RecordedReplies() = {Renewal(0, "20240320", "1800", "Y", "", {}),
                         Renewal(20, "20240320", "1800", "Y", "", {}, 2, "The hour is outside the opening hours")};
    LoanRenew dialog(nullptr, "", 4, 2);
    ASSERT_EQ(dialog.Result(), 0);
    int end = driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
        d.Press(LoanRenew::kOk);
        EXPECT_EQ(d.FocusedId(), LoanRenew::kHour);
        EXPECT_EQ(d.Text(LoanRenew::kMessage), "The hour is outside the opening hours");
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(Sent(1, 10, 10), Pad("PUT", 10));
    EXPECT_EQ(Sent(1, kBody + 31, 12), "202403201800") << "the date and hour of the edits";
}

TEST_F(DeskDialogs, ChangeDueDatesSendsAnEmptyStatusAs00AndTellsWhatMovedBeforeAFailure) {
    LenderIni("[ChangeDueDates]\nDoCheck=N\n");
    // Two calls of the repetition went through, the third failed.
    RecordedReplies() = {DueDates(0, 3, 3, "Y"), DueDates(0, 2, 2, "Y"), DueDates(12, 0, 0, "", 0, "Pool locked")};
    // The start value of -1 shows that the constructor itself sets the result to 0.
    int result = -1;
    ChangeDueDates dialog(nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(dialog.DoCheck());
    int end = driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
        d.TypeInto(ChangeDueDates::kSublibrary, "ZB");
        const std::pair<int, long> dates[] = {{ChangeDueDates::kFromDate, 20240720}, {ChangeDueDates::kToDate, 20240721},
                                              {ChangeDueDates::kNewDate, 20240801}};
        // A control of another type is skipped silently; its missing value then shows in the
        // comparison of the request sent.
        for (auto [id, date] : dates)
            if (auto *e = dynamic_cast<ADateEdit *>(d.Control(id))) e->SetDateValue(date);
        if (auto *t = dynamic_cast<ATimeEdit *>(d.Control(ChangeDueDates::kToHour))) t->SetTimeValue(2400);
        // The counts are added up over the calls: 3 + 2 + 0 found and 3 + 2 + 0 changed. The error
        // text of the third call follows the totals, so the user learns what was already moved.
        d.ExpectBox("5 loans found and 5 due dates changed: Pool locked", IDOK);
        d.Press(ChangeDueDates::kOk);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(end, IDCANCEL);
    ASSERT_EQ(SentRequests().size(), 3u);
    // With DoCheck=N the first request is already the change, with no "CHECK" before it.
    EXPECT_EQ(Sent(0, 10, 10), Pad("CHANGE", 10));
    EXPECT_EQ(Sent(0, kBody, 7), Pad("ZB", 5) + "00");
    // The range's end of 24:00, shown as 24:00, goes out as 2400: loans due at the end of the
    // day are in the range.
    EXPECT_EQ(Sent(0, kBody + 7, 36), "20240720" "0000" "20240721" "2400" "20240801" "0000");
}

// Positions 1, 2 and 3 name the from, to and new date. A refused check must also keep the change
// from being sent, so each case ends with one request. A value longer than one character, such as
// "No", counts as no setting and leaves the check on.
TEST_F(DeskDialogs, ChangeDueDatesFocusesTheRefusedDate) {
    struct Case {
        const char *ini;
        bool check;
        int position, focused;
    } const cases[] = {{"", true, 1, ChangeDueDates::kFromDate},
                       {"[ChangeDueDates]\nDoCheck=y\n", true, 3, ChangeDueDates::kNewDate},
                       {"[ChangeDueDates]\nDoCheck=N\n", false, 2, ChangeDueDates::kToDate},
                       {"[ChangeDueDates]\nDoCheck=No\n", true, 2, ChangeDueDates::kToDate}};  // absent: Y
    for (const Case &c : cases) {
        LenderIni(c.ini);
        SentRequests().clear();
        RecordedReplies() = {DueDates(20, 0, 0, "", c.position, "No such date")};
        int result = -1;
        ChangeDueDates dialog(nullptr, &result);
        EXPECT_EQ(dialog.DoCheck(), c.check) << c.ini;
        driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            d.Press(ChangeDueDates::kOk);
            EXPECT_EQ(d.FocusedId(), c.focused) << c.ini;
            EXPECT_EQ(d.Text(ChangeDueDates::kMessage), "No such date");
            d.Press(IDCANCEL);
        });
        ASSERT_EQ(SentRequests().size(), 1u) << "nothing sent after the refusal: " << c.ini;
        EXPECT_EQ(Sent(0, 10, 10), Pad(c.check ? "CHECK" : "CHANGE", 10)) << c.ini;
    }
}

// The box starts checked for "Y", with no setting, and for "YY", which is not one character. Any
// other single character, a small "y" included, starts it unchecked. Pressing toggles it, so the
// first row goes from checked to "N" and the fourth from unchecked to "Y".
TEST_F(DeskDialogs, BorPresentStartsFromItsDefaultAndWritesTheAnswer) {
    struct Case {
        const char *ini;
        int checked;
        bool press;
        const char *answer;
    } const cases[] = {{"", 1, true, "N"},
                       {"[LoanList]\nRenewAllBorPresentDefault=Y\n", 1, false, "Y"},
                       {"[LoanList]\nRenewAllBorPresentDefault=y\n", 0, false, "N"},
                       {"[LoanList]\nRenewAllBorPresentDefault=y\n", 0, true, "Y"},
                       {"[LoanList]\nRenewAllBorPresentDefault=N\n", 0, false, "N"},
                       {"[LoanList]\nRenewAllBorPresentDefault=YY\n", 1, false, "Y"}};
    for (const Case &c : cases) {
        LenderIni(c.ini);
        // The "x" is neither answer, so it shows whether the dialog wrote to the buffer at all.
        char answer[2] = "x";
        BorPresent dialog(nullptr, answer);
        int end = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(BorPresent::kPresent), c.checked) << c.ini;
            if (c.press) d.Press(BorPresent::kPresent);
            d.Press(BorPresent::kContinue);
        });
        EXPECT_EQ(end, IDOK);
        EXPECT_STREQ(answer, c.answer) << c.ini;
    }
    char answer[2] = "x";
    BorPresent dialog(nullptr, answer);
    EXPECT_EQ(driver.RunModal(dialog, nullptr, [](UiTestDriver &d) { d.Press(IDCANCEL); }), IDCANCEL);
    EXPECT_STREQ(answer, "x") << "Cancel leaves the answer";
}

// The options against a loopback peer answering C0111 as Server would.
class DeskOptions : public testing::Test {
protected:
    void TearDown() override {
        for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        SetCurrentLenderContext(nullptr);
        RequestRegistry::DeleteAll();
        SetProgramResourceFolder("");
    }
    // The peer's session, the desk's roots under it, the context and settings made after.
    void Open(const std::vector<std::string> &replies, const std::string &zadivi) {
        session = std::make_unique<ReplayedSession>(replies);
        ASSERT_TRUE(session->Ready());
        SetProgramNumber(3);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/lender/resources");
        file = BuildDataProgramPathFor(3, {"tab", "ZadIvi.ini"});
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << zadivi;
        context = std::make_unique<LenderContext>();
        context->library = "L-BIB";
        SetCurrentLenderContext(context.get());
        settings = std::make_unique<LenderSettings>();
    }
    // Reads the file with crudini, apart from the program's own settings code, so a test sees what
    // is really on disk. A missing section or key gives an empty string, since the error text is
    // discarded. Names go into the shell command in single quotes and must not contain one.
    std::string Key(const std::string &section, const std::string &key) {
        std::string out = file + ".value";
        // No key: the section's key names, one a line.
        Shell("crudini --get '" + file + "' '" + section + "'" + (key.empty() ? "" : " '" + key + "'") + " > '" + out +
              "' 2>/dev/null");
        std::string v = ReadAll(out);
        fs::remove(out);
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
        return v;
    }
    // The non-zero code is what makes this a refusal; the text is what the dialog shows in its
    // box.
    static std::string Refusal() {
        HeaderBytes h = Header("C0111", "", "L-BIB");
        h.code = 12;
        h.text = "No right to update the circulation options";
        return h.Bytes();
    }
    static std::string Consent() { return HeaderOf("C0111", "", "L-BIB") + Blanks(200); }

    UiApp app{std::make_unique<HeadlessBackend>()};
    UiTestDriver driver{app};
    std::unique_ptr<ReplayedSession> session;
    std::unique_ptr<LenderContext> context;
    std::unique_ptr<LenderSettings> settings;
    std::string file;
};

const char *const kLoanSection = "[Loan]\nPrintReceipt=2\nCirculationNote=Y\nWantOnHoldMessage=N\n";

// The first dialog is cancelled after changes and must send nothing. The second presses Ok and is
// refused, stays open and has to be cancelled as well. Both times the settings in memory and the
// bytes of the file are compared with the state before.
TEST_F(DeskOptions, CancelAndARefusalLeaveTheSettingsAndTheFileAsTheyWere) {
    Open({Refusal()}, kLoanSection);
    const std::string before = ReadAll(file);
    ASSERT_EQ(settings->loanPrintReceipt, 2);
    {
        // Each dialog lives in its own block, so the second is built afresh from the settings and
        // not from the buttons pressed in the first.
        LoanOptions dialog(nullptr);
        EXPECT_EQ(driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(LoanOptions::kSession), 1);
            EXPECT_EQ(d.Checked(LoanOptions::kNote), 1);
            d.Press(LoanOptions::kNote);
            d.Press(LoanOptions::kNone);
            d.Press(IDCANCEL);
        }), IDCANCEL);
    }
    EXPECT_TRUE(settings->loanCirculationNote);
    EXPECT_EQ(ReadAll(file), before) << "Cancel writes nothing";
    EXPECT_TRUE(session->Requests().empty()) << "Cancel asks nothing";
    {
        LoanOptions dialog(nullptr);
        EXPECT_EQ(driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
            d.Press(LoanOptions::kNote);
            d.Press(LoanOptions::kOnHold);
            d.ExpectBox("No right to update the circulation options", IDOK);
            d.Press(LoanOptions::kOk);
            d.Press(IDCANCEL);
        }), IDCANCEL);
    }
    // Only the refused Ok reached the peer, so the one request belongs to the second dialog.
    ASSERT_EQ(session->Requests().size(), 1u);
    const std::string &sent = session->Requests()[0];
    EXPECT_EQ(sent.substr(0, 5), "C0111");
    EXPECT_NE(sent.find("CIRCULATION"), std::string::npos);
    EXPECT_NE(sent.find("OPTIONS-UPDATE"), std::string::npos);
    // Both values were toggled in the refused dialog. That they still read as in the file shows
    // that the settings are changed only after consent.
    EXPECT_TRUE(settings->loanCirculationNote);
    EXPECT_FALSE(settings->wantOnHoldMessage);
    EXPECT_EQ(ReadAll(file), before) << "a refusal writes nothing";
}

TEST_F(DeskOptions, AModeOutsideOneAndTwoOpensNoneAndOkStoresZero) {
    // One consent for each of the two Ok presses. The modes 5 and 7 have no button of their own.
    Open({Consent(), Consent()}, "[Loan]\nPrintReceipt=5\n[Return]\nReturnOptions.LateReturnMessage=7\nShowHoldList=Y\n");
    {
        LoanOptions dialog(nullptr);
        EXPECT_EQ(driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(LoanOptions::kNone), 1);
            EXPECT_EQ(d.Checked(LoanOptions::kSingle), 0);
            EXPECT_EQ(d.Checked(LoanOptions::kSession), 0);
            d.Press(LoanOptions::kVerification);
            d.Press(LoanOptions::kOk);
        }), IDOK);
    }
    // Ok stores the button shown and not the value read: 5 opened as "none" and is written back as
    // 0, though the user never touched the mode.
    EXPECT_EQ(settings->loanPrintReceipt, 0);
    EXPECT_EQ(Key("Loan", "PrintReceipt"), "0");
    EXPECT_EQ(Key("Loan", "UserVerification"), "Y");
    {
        ReturnOptions dialog(nullptr);
        EXPECT_EQ(driver.RunModal(dialog, nullptr, [](UiTestDriver &d) {
            EXPECT_EQ(d.Checked(ReturnOptions::kNone), 1);
            EXPECT_EQ(d.Checked(ReturnOptions::kHoldList), 1);
            d.Press(ReturnOptions::kSession);
            d.Press(ReturnOptions::kHoldList);
            d.Press(ReturnOptions::kOk);
        }), IDOK);
    }
    // The session button stands for mode 2, which replaces the 7 from the file; the hold list was
    // on and one press turns it off.
    EXPECT_EQ(settings->lateReturnMessage, 2);
    EXPECT_EQ(Key("Return", "ReturnOptions.LateReturnMessage"), "2");
    EXPECT_EQ(Key("Return", "ShowHoldList"), "N");
    EXPECT_EQ(session->Requests().size(), 2u);
    // Only the desk's own keys are written.
    EXPECT_EQ(Key("Loan", ""), "PrintReceipt\nLowerBoundary\nUpperBoundary\nWantOnHoldMessage\nWantRequestedMessage\n"
                               "CirculationNote\nUserVerification\nProcessStatus\nOverrideAsDefault");
}

}  // namespace
