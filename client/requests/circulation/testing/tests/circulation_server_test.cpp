// The circulation request classes against the real Server on the demo runtime, through the
// client test fixture, logged in as the desk user DESK, with a test patron who may override
// checks and items of their own; Server's clock is set through the test build's clock file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
// kDeskLibrary lives in another source file but is initialized from a literal at compile time, so
// this copy is good whatever order the files are initialized in.
const char *const kLibrary = kDeskLibrary;
const char *kPatronBarcode = "20009000000001";
std::string patronId; // "n!" of the test patron

// Items LN-1 ... , each of its own sample title (5 on): status 01 may be lent, 03 may not.
const char *const kItems[][2] = {
    {"LN-1", "01"}, {"LN-2", "03"}, {"LN-3", "01"}, {"LN-4", "03"}, {"LN-5", "01"},
    {"LN-6", "01"}, {"LN-7", "01"}, {"LN-8", "01"}, {"LN-9", "01"},
};

// One Server and one login serve the whole suite. Loans, notes and calendar rows stay from test to
// test, and so do the request singletons with their kept values; only the clock is set back before
// each test. That is why the tests lend different items: a new test should bring its own rather
// than reuse one that may still be on loan.
class CirculationServer : public testing::Test {
public:
    // The order matters: patron and items go into the demo files before StartDesk builds the pool,
    // the clock file exists before Server starts, and the patron's id is asked for only after the
    // login.
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_circulation_", true));
        DemoRuntime &demo = fixture.Runtime();
        const std::string &d = demo.dir();
        AddDeskPatron(demo, {kPatronBarcode, 4, "Tester", "Tess", kFullRights});
        int title = 5;
        // Nine items take titles 5 to 13. The line "A86 12,50" is the price that the lost-item
        // test expects back as 12.5.
        for (const auto &item : kItems)
            AddDeskItem(demo, item[0], title++, item[1], "A86 12,50\n");
        std::ofstream(d + "/clock") << "20240201 1000\n"; // a Thursday
        ClientServerSetup setup;
        // Names the same file that SetDay writes, which is how a test can move Server's date while
        // Server runs.
        setup.serverConfig = "(Test)\nClock = " + d + "/clock\n";
        std::string failure = StartDesk(fixture, setup);
        // Compared with the empty string, not just tested, so that a failure prints the reason
        // StartDesk gave.
        ASSERT_EQ(failure, "");
        // The test patron's record number, from his barcode.
        patronId = DeskPatronId(kPatronBarcode);
        ASSERT_NE(patronId, "");
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    // Needed because some tests move the clock forward to 20240223 or 20240425; without it, the
    // next test would lend on that later day and its due dates would shift.
    void SetUp() override { SetDay("20240201 1000"); }
    // Server's clock (read at every request).
    static void SetDay(const char *stamp) {
        // Opening without append empties the file first, so it holds just the one stamp.
        std::ofstream(fixture.Runtime().dir() + "/clock") << stamp << "\n";
    }
    // Lends the item to the test patron; its title and sequence.
    static void Lend(const char *barcode, int32_t &doc, int32_t &sequence) {
        // Results go out through references because the ASSERT macros need a function returning
        // void.
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        // The singleton still holds overrides merged by an earlier test; cleared, the loan is
        // judged on its own.
        loan.ClearOverrides();
        loan.Send(out, kLibrary, patronId, barcode, false);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
        doc = loan.DocNumber();
        sequence = loan.ItemSequence();
        ASSERT_GT(doc, 0);
    }
    // The print file exists on Server and is named by its real path, the only form the file
    // transfer takes (a relative Temp folder would give "..").
    static bool PrintFileThere(const std::string &name) {
        // Refuses an empty name, a relative path, and a name with two dots in a row anywhere. The
        // last check looks at the local disk, which works because Server runs on the test's own
        // machine.
        if (name.empty() || name.find("..") != std::string::npos) return false;
        return fs::path(name).is_absolute() && fs::exists(name);
    }
};

TEST_F(CirculationServer, LoanRenewalsDialogueAndReturnWithTheirFlags) {
    RequestResult out;
    int32_t doc = 0, sequence = 0;
    // The id in both forms reaches the same borrower.
    RequestC0441 &loan = *RequestC0441::Instance();
    loan.ClearOverrides();
    // Pads the digits to 11 and keeps the "!": for "4!" there is one digit, so ten zeros go in
    // front and "00000000004!" is sent. The id must not have more than 11 digits, as the
    // subtraction is unsigned.
    std::string padded = std::string(11 - (patronId.size() - 1), '0') + patronId;
    loan.Send(out, kLibrary, padded, "LN-1", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    doc = loan.DocNumber();
    sequence = loan.ItemSequence();
    EXPECT_TRUE(loan.HasFlag("LOAN-ENABLED", nullptr, nullptr));
    EXPECT_FALSE(loan.HasFlag("ON-LOAN", nullptr, nullptr)) << "not on loan before";
    // Both strings start as "x" so that the check below shows that HasFlag empties them when the
    // flag is missing, not merely that they were empty before.
    std::string text = "x", code = "x";
    EXPECT_FALSE(loan.HasFlag("NO-SUCH-FLAG", &text, &code));
    EXPECT_EQ(text + code, "");
    EXPECT_EQ(loan.Barcode(), "LN-1");

    RequestC0413 &who = *RequestC0413::Instance();
    who.Send(out, kLibrary, doc, sequence, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Compared as numbers, since the two texts may differ in their leading zeros.
    EXPECT_EQ(BorrowerNumber(who.BorrowerId()), BorrowerNumber(patronId));

    // Renewal, within a week of the due date: GET proposes a date, PUT renews to it.
    SetDay("20240223 1000");
    RequestC0445 &renew = *RequestC0445::Instance();
    renew.Get(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(renew.DocNumber(), doc);
    int32_t proposed = renew.DueDate();
    EXPECT_GT(proposed, 20240201);
    // Date and hour are chosen here and differ from the proposal, so the reply must show the
    // values sent.
    renew.Put(out, kLibrary, doc, sequence, 20240320, 1800);
    EXPECT_EQ(renew.DueDate(), 20240320);
    EXPECT_EQ(renew.DueHour(), 1800);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // EXTEND: a date set by staff.
    renew.Extend(out, kLibrary, doc, sequence, 20240430, 1800, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    // Near the extended due date the dialogue shows it and proposes one; PUT renews to a
    // chosen date.
    SetDay("20240425 1000");
    // On 20240425 the loan is five days from its due date of 20240430, close enough for the
    // dialogue to answer without warnings.
    RequestC0440 &dialogue = *RequestC0440::Instance();
    dialogue.Get(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(dialogue.DueDate(), 20240430);
    EXPECT_EQ(dialogue.DocNumber(), doc);
    EXPECT_GT(dialogue.NewDate(), 0);
    dialogue.Put(out, kLibrary, doc, sequence, 20240515, 1800);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    // Now too early to renew again: the warnings, and the loan with its new due date.
    dialogue.Get(out, kLibrary, doc, sequence);
    // The new due date is again twenty days off, so the same GET that just succeeded now warns.
    // The record is still filled, which the due date check relies on.
    ASSERT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_FALSE(dialogue.ErrorLines().empty());
    EXPECT_EQ(dialogue.DueDate(), 20240515);

    // Returned a month late: on loan, return enabled, late.
    RequestC0442 &ret = *RequestC0442::Instance();
    // The return date is passed in and the clock stays at 20240425. Lateness is therefore judged
    // from the arguments: 20240615 against the due date 20240515.
    ret.Send(out, kLibrary, "LN-1", false, 20240615, 1200);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(ret.HasFlag("ON-LOAN", nullptr, nullptr));
    EXPECT_TRUE(ret.HasFlag("RETURN-ENABLED", nullptr, nullptr));
    EXPECT_TRUE(ret.HasFlag("LATE-RETURN", nullptr, nullptr));
    EXPECT_FALSE(ret.HasFlag("NO-SUCH-FLAG", &text, &code));
    EXPECT_EQ(BorrowerNumber(ret.BorrowerId()), BorrowerNumber(patronId));
    EXPECT_EQ(ret.DueDate(), 20240515);
    EXPECT_FALSE(ret.ItemLines().empty());

    // A library not in library.ini: -11, the kept values stay.
    ret.Send(out, "L-XYZ", "LN-1", false, 0, 0);
    EXPECT_EQ(out.error_code, kCallNoLibrary);
    EXPECT_TRUE(ret.HasFlag("LATE-RETURN", nullptr, nullptr));
    EXPECT_EQ(BorrowerNumber(ret.BorrowerId()), BorrowerNumber(patronId));
}

TEST_F(CirculationServer, ARefusedLoanKeepsItsWarningsAndTheResendLends) {
    RequestC0441 &loan = *RequestC0441::Instance();
    RequestResult out;
    // An override left from another test could let the loan through at once, and the refusal this
    // test is about would not occur.
    loan.ClearOverrides();
    loan.Send(out, kLibrary, patronId, "LN-2", false);
    ASSERT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_TRUE(loan.OverPermission());
    EXPECT_FALSE(loan.ErrorLines().empty());
    std::vector<std::string> warnings = loan.ErrorLines();
    // Merged with the list Server echoed and sent again with override "Y": lent.
    loan.MergeOverrides(OverrideList::FromText(loan.Record().Msg().buf_error));
    loan.Send(out, kLibrary, patronId, "LN-2", true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0413 &who = *RequestC0413::Instance();
    // Asks Server with a separate request who has the item, so the test does not rest on the loan
    // reply alone.
    who.Send(out, kLibrary, loan.DocNumber(), loan.ItemSequence(), "");
    EXPECT_EQ(BorrowerNumber(who.BorrowerId()), BorrowerNumber(patronId));
}

TEST_F(CirculationServer, LoanNotesClaimAndLostWithItsBill) {
    int32_t doc = 0, sequence = 0;
    Lend("LN-5", doc, sequence);
    RequestC0423 &notes = *RequestC0423::Instance();
    RequestResult out;
    notes.Get(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // The notes are written straight into the record that Get filled, because Put has no arguments
    // for them. The second Get then fetches them again to show that Server stored them.
    SetRequestField(notes.Record().Msg().note1, 30, "Spine loose");
    SetRequestField(notes.Record().Msg().note2, 30, "Checked at desk");
    notes.Put(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    notes.Get(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(notes.Record().Msg().note1, "Spine loose");
    EXPECT_STREQ(notes.Record().Msg().note2, "Checked at desk");
    EXPECT_EQ(notes.DocNumber(), doc);

    notes.Claim(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    // The lost item: its replacement cost, the loan marked lost, the bill.
    RequestC0450 &bill = *RequestC0450::Instance();
    // Get leaves the cost in the object. The same 12.5 is passed to Lost, and Put below sends it
    // again without its being named, so no other Get on this singleton may come between.
    bill.Get(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(bill.ReplacementSum(), 12.5);
    notes.Lost(out, kLibrary, doc, sequence, bill.ReplacementSum());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(notes.Record().Msg().replacement_sum, 12.5);
    RequestPrintParams print;
    print.number = 1;
    bill.Put(out, kLibrary, doc, sequence, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(bill.PrintFile())) << bill.PrintFile();
}

TEST_F(CirculationServer, DueDatesCheckedAndChangedInBulk) {
    int32_t doc6 = 0, seq6 = 0, doc7 = 0, seq7 = 0;
    Lend("LN-6", doc6, seq6);
    Lend("LN-7", doc7, seq7);
    // Moved close to the first due dates, as a renewal asked for too early is answered with
    // warnings and the check for 0 below would fail.
    SetDay("20240223 1000");
    RequestC0445 &renew = *RequestC0445::Instance();
    RequestResult out;
    for (auto [d, s] : {std::pair{doc6, seq6}, std::pair{doc7, seq7}}) {
        renew.Get(out, kLibrary, d, s);
        ASSERT_EQ(out.error_code, 0);
        // Gives both loans one unusual due date, 20240720 at 2400, so the bulk change can pick out
        // exactly these two among the loans other tests left.
        renew.Extend(out, kLibrary, d, s, 20240720, 2400, false);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    RequestC0428 &change = *RequestC0428::Instance();
    // A reference to the object's own record: what is set here is what Check and Change send,
    // including the single field altered at the end.
    RequestC0428Record &r = change.Record();
    r.Reset();
    r.sub_library = "ZB";
    r.item_status = "01";
    // From and to name the same day, with hours 0 to 2400. The upper hour has to reach 2400
    // because that is when both loans are due.
    r.due_date_from = 20240720;
    r.due_hour_from = 0;
    r.due_date_to = 20240720;
    r.due_hour_to = 2400;
    r.new_due_date = 20240801;
    r.new_due_hour = 2400;
    // Check is the trial run: it finds the two loans but reports 0 changed. Change with the same
    // record then reports 2.
    change.Check(out, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(change.Found(), 2);
    EXPECT_EQ(change.Changed(), 0);
    change.Change(out, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(change.Changed(), 2);
    RequestC0440 &dialogue = *RequestC0440::Instance();
    // Far from its due date the dialogue warns (too early to renew) and still shows the loan.
    dialogue.Get(out, kLibrary, doc7, seq7);
    ASSERT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_FALSE(dialogue.ErrorLines().empty());
    EXPECT_EQ(dialogue.DueDate(), 20240801);
    // A due date that is no date: refused with its message, counts 0.
    r.due_date_from = 20241340;
    change.Change(out, kLibrary);
    EXPECT_EQ(out.error_control_id, 137) << out.error_text;
    EXPECT_EQ(change.Found(), 0);
}

TEST_F(CirculationServer, ARecallProposesDatesAndPrintsItsLetters) {
    int32_t doc = 0, sequence = 0;
    Lend("LN-8", doc, sequence);
    RequestC0469 &recall = *RequestC0469::Instance();
    RequestResult out;
    recall.Get(out, kLibrary, doc, sequence, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Both dates must lie after the loan day, and the proposed one may equal the current due date
    // but not pass it, since a recall must not lengthen a loan.
    int32_t current = recall.Record().due_date;
    EXPECT_GT(current, 20240201);
    EXPECT_GT(recall.Record().new_due_date, 20240201);
    EXPECT_LE(recall.Record().new_due_date, current);
    recall.Get(out, kLibrary, doc, sequence, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Put takes no dates, so the Get before it belongs to the sequence.
    recall.Put(out, kLibrary, doc, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(recall.PrintFile())) << recall.PrintFile();
}

TEST_F(CirculationServer, TheCalendarReadAndStoredBack) {
    RequestC0401 &calendar = *RequestC0401::Instance();
    RequestResult out;
    calendar.Get(out, kLibrary, "ZB", 20240201);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(calendar.Rows().empty());
    EXPECT_EQ(calendar.Sublibrary(), "ZB");
    // A copy, not a reference: the later Get refills the object's rows, and comparing them with
    // themselves would prove nothing.
    std::vector<CalendarRow> rows = calendar.Rows();
    calendar.Put(out, kLibrary, "ZB", 20240201);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    calendar.Get(out, kLibrary, "ZB", 20240201);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Stops the test if the sizes differ, as the loop indexes both lists by the length of the
    // saved one.
    ASSERT_EQ(calendar.Rows().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(calendar.Rows()[i].loan_due_date, rows[i].loan_due_date) << i;
        EXPECT_EQ(calendar.Rows()[i].item_status, rows[i].item_status) << i;
    }
    // A row with an impossible due date: Server refuses it with its message.
    calendar.Rows()[0].loan_due_date = 20241340;
    calendar.Put(out, kLibrary, "ZB", 20240201);
    // Above 0 means that Server itself answered with an error; a call that never found its library
    // gives -11.
    EXPECT_GT(out.error_code, 0);
    EXPECT_STRNE(out.error_text, "");
}

TEST_F(CirculationServer, AnOfflineBlockKeepsTheAnswerEntries) {
    RequestC0434 &offline = *RequestC0434::Instance();
    // Builds one fixed-width line: date 8, time 4, kind 1, item 80 and patron 20, together 113
    // characters. The lines are joined without a separator, so each must have exactly that length;
    // resize pads short values and would cut long ones.
    auto line = [](const char *kind, const std::string &barcode, const std::string &patron) {
        std::string item = barcode, who = patron;
        item.resize(80, ' ');
        who.resize(20, ' ');
        return std::string("20240201") + "0930" + kind + item + who;
    };
    offline.SetLines(line("L", "NO-SUCH-1", kPatronBarcode) + line("R", "NO-SUCH-2", "") +
                     line("L", "LN-9", "NO-SUCH-PATRON"));
    RequestResult out;
    offline.Send(out, kLibrary, 20240201, 1000, 3);
    // The block as a whole succeeds although its lines name unknown items or an unknown patron.
    // What happened to each line is told by its entry, and the entries come back in the order
    // sent.
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(offline.Entries().size(), 3u);
    EXPECT_EQ(offline.Entries()[0].substr(0, 9), "NO-SUCH-1");
    EXPECT_EQ(offline.Entries()[1].substr(0, 9), "NO-SUCH-2");
    EXPECT_EQ(offline.Entries()[2].substr(0, 4), "LN-9");
    for (const std::string &e : offline.Entries())
        EXPECT_GT(e.size(), 101u) << e;
}

TEST_F(CirculationServer, FastDeskLoanWithChecksConfirmedAndItsReturn) {
    RequestC0453 &fast = *RequestC0453::Instance();
    RequestResult out;
    RequestPrintParams print;
    print.number = 1;
    // The first try sends "N". An item that needs confirming is no error here: the code is 0 and
    // the checks arrive as entries, so a caller must look at both.
    fast.Loan(out, kLibrary, kPatronBarcode, "LN-4", "N", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Fatal when empty, because the loop below would then pass without having checked anything.
    ASSERT_FALSE(fast.Entries().empty()) << "an item of status 03 is checked";
    EXPECT_TRUE(fast.OverrideAllowed());
    EXPECT_TRUE(fast.PrintFile().empty()) << "nothing lent, no receipt";
    for (const RequestC0453::Entry &e : fast.Entries()) {
        EXPECT_TRUE(e.confirmable) << e.text;
        // The confirmed numbers are collected in the object, and the repeated call with "Y" relies
        // on them.
        fast.AddConfirmedNumber(e.number);
    }
    fast.Loan(out, kLibrary, kPatronBarcode, "LN-4", "Y", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(fast.Entries().empty());
    EXPECT_TRUE(PrintFileThere(fast.PrintFile())) << fast.PrintFile();
    EXPECT_EQ(fast.LastPatron(), kPatronBarcode);

    // An item of status 01 has nothing to confirm, so it is lent on the first call and the receipt
    // is named at once.
    fast.Loan(out, kLibrary, kPatronBarcode, "LN-3", "N", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(fast.Entries().empty());
    EXPECT_FALSE(fast.PrintFile().empty());

    fast.Return(out, kLibrary, "LN-3", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(fast.Entries().empty());
    EXPECT_TRUE(PrintFileThere(fast.PrintFile())) << fast.PrintFile();
}

TEST_F(CirculationServer, ReceiptsTicketsAndALetterNameTheirPrintFiles) {
    int32_t doc = 0, sequence = 0;
    Lend("LN-9", doc, sequence);
    RequestResult out;
    RequestPrintParams print;
    print.number = 1;
    RequestC0443 &loans = *RequestC0443::Instance();
    loans.Clear();
    loans.Send(out, kLibrary, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(loans.PrintFile(), "") << "no loans, no printout";
    // Send does not empty the list, so a new series starts with Clear; that is also why the Add
    // that follows must return 1.
    loans.Clear();
    EXPECT_EQ(loans.Add(patronId, doc, sequence), 1);
    loans.Send(out, kLibrary, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(loans.PrintFile())) << loans.PrintFile();

    RequestC0442 &ret = *RequestC0442::Instance();
    // Date and hour are passed as 0, and the receipt below takes the values Server reports in the
    // reply.
    ret.Send(out, kLibrary, "LN-9", false, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0444 &returns = *RequestC0444::Instance();
    returns.Clear();
    // Return date and hour come before the due ones, in the order Add takes them; the empty text
    // leaves no proxy on the line.
    returns.Add(ret.BorrowerId(), "", doc, sequence, ret.ReturnedDate(), ret.ReturnedHour(),
                ret.DueDate(), ret.DueHour());
    returns.Send(out, kLibrary, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(returns.PrintFile())) << returns.PrintFile();

    RequestC0449 &ticket = *RequestC0449::Instance();
    // The item has already been returned by now: the ticket is asked for by title and sequence and
    // needs no open loan.
    ticket.Print(out, kLibrary, doc, sequence, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(ticket.PrintFile())) << ticket.PrintFile();
    // "NO-PRINT": Server answers 0 and names no file; the kept name becomes empty.
    RequestPrintParams none;
    none.devices[0] = "NO-PRINT";
    ticket.Print(out, kLibrary, doc, sequence, none);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(ticket.PrintFile(), "");

    RequestC0411 &letter = *RequestC0411::Instance();
    letter.Send(out, kLibrary, patronId, "CARD", print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(PrintFileThere(letter.PrintFile())) << letter.PrintFile();
}

} // namespace
