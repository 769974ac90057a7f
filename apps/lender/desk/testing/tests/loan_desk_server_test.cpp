// The loan page headless against the real Server on the demo runtime, as a new user meets it:
// patrons and items of the test's own (an item lent elsewhere, claimed and lost, on hold for
// another patron, of a status that may not be lent, with a note), the patron entered in the
// UserBar and each barcode in the ItemBar. What the desk does is read back where it goes: the
// boxes shown, the sounds played (each event's own sound file), the loan list, loan.log
// byte for byte, the requests' fields and the client's transaction log.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_dates.h"
#include "apps/lender/desk/magnetic_media.h"
#include "apps/lender/desk/loan_panes.h"
#include "apps/lender/desk/loan_session.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/cash_dialogs.h"
#include "apps/lender/patron/loan_desk_dialogs.h"
#include "client/controls/custom_control.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/controls/number_fields.h"
#include "client/mail/tests/mail_support.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/printing/tests/printing_support.h"
#include "client/testing/cups_scheduler.h"
#include "client/core/settings.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/rfid_reader.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
// Patrons: one who may override, one who may not, one whose overdue loan Server's checks list, one
// who may not borrow in the sublibrary.
const char *const kRita = "20009000000021";
const char *const kNed = "20009000000022";
const char *const kOld = "20009000000023";
const char *const kNone = "20009000000024";
const char *const kPaula = "20009000000025";  // owes 12.50
const char *const kPia = "20009000000026";    // owes 12.50 too
// The events whose sounds the rows read.
const char *const kEvents[] = {"LoanError", "LoanDenied", "ClaimReturn", "LostReturn", "OnHold", "ItemRequested",
                               "LoanSuccess", "ItemError", "UserError", "NoBorrower", "NoUser", "UserVerification"};
int g_items = 0;  // the demo's items before the test's own

class LoanDesk : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("loandesk");
        ASSERT_TRUE(server.Make("kv_lender_loandesk_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, {kRita, 4, "Override", "Rita", kFullRights});
        std::ofstream(demo.dir() + "/records/patrons.txt", std::ios::app) << "108 PIN4711\n";  // her verification
        AddDeskPatron(demo, {kNed, 5, "Norights", "Ned", "202 20991231\n204 Y\n205 Y\n206 N\n207 Y\n209 Y\n210 Y\n"});
        AddDeskPatron(demo, {kOld, 6, "Overdue", "Otto", kFullRights});
        AddDeskPatron(demo, {kNone, 7, "Nolend", "Nina", "202 20991231\n204 N\n205 N\n206 N\n207 N\n209 N\n210 N\n"});
        AddDeskPatron(demo, {kPaula, 8, "Owing", "Paula", kFullRights});
        std::ofstream(demo.dir() + "/records/addresses.txt", std::ios::app) << "106 paula@example.test\n";
        std::ofstream(demo.dir() + "/records/cash.txt", std::ios::app)
            << "101 20240301\n110 O\n200 0001\n201 D\n202        12,50\nSUB ZB\nBOR    $L 000000008\n\n";
        // Pia owes as much, for the test that books on her balance after Paula's is paid.
        AddDeskPatron(demo, {kPia, 9, "Owing", "Pia", kFullRights});
        std::ofstream(demo.dir() + "/records/cash.txt", std::ios::app)
            << "101 20240301\n110 O\n200 0001\n201 D\n202        12,50\nSUB ZB\nBOR    $L 000000009\n\n";
        {
            std::ifstream in(demo.dir() + "/records/items.txt");
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("BAR ", 0) == 0) ++g_items;
        }
        AddDeskItem(demo, "LD-PLAIN", 5, "01");
        AddDeskItem(demo, "LD-ONLOAN", 6, "01");
        AddDeskItem(demo, "LD-CLAIMLOST", 7, "lo");
        AddDeskItem(demo, "LD-HOLD", 8, "01");
        AddDeskItem(demo, "LD-NOLEND", 9, "03");
        AddDeskItem(demo, "LD-NOLEND2", 10, "03");
        AddDeskItem(demo, "LD-NOTE", 11, "01", "A94 Handle with care\n");
        for (int i = 1; i <= 12; ++i) AddDeskItem(demo, "LD-" + std::to_string(i), 11 + i, "01");
        // Each test lends items of its own: Server keeps its loans for the tests after it.
        for (int i = 13; i <= 17; ++i) AddDeskItem(demo, "LD-" + std::to_string(i), i - 1, "01");
        AddDeskItem(demo, "LD-NOLEND3", 9, "03");
        // LD-HOLD (the test's fourth item) waits on the shelf for Ned.
        char hold[200];
        std::snprintf(hold, sizeof hold,
                      "BIB    $L %09d\nITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 B\n103 20240101\n104 20991231\n"
                      "105 20240101\n106 20991231\n\n",
                      8, g_items + 4, 5);
        std::ofstream(demo.dir() + "/records/holds.txt", std::ios::app) << hold;
        ASSERT_TRUE(demo.load());
        std::ofstream(demo.dir() + "/clock") << "";  // empty: Server's clock is the real one
        ClientServerSetup setup = LenderServerSetup(server);
        setup.serverConfig += "(Test)\nClock = " + demo.dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 3)) << server.Errors();
        AddLibraryLine("Demo patrons", kDesk, server.Address());
        InstallLenderClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemoveLenderClientFiles();
    }

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        // Every event sounds its own file, so that the sounds name their events.
        fs::create_directories(InstallRoot() + "/vembacom/sound");
        std::string ini = "[ErrorAction]\n";
        for (const char *e : kEvents) {
            std::ofstream(InstallRoot() + "/vembacom/sound/" + e + ".wav") << "RIFF";
            ini += std::string(e) + "=Y,F," + e + ".wav\n";
        }
        LenderIni(ini);
        fs::remove(InstallRoot() + "/lender/tab/ZadIvi.ini");
    }
    void LenderIni(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << text;
    }
    void LoanOptions(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Loan]\n" << text;
    }
    bool AtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        if (frame->Context().library != kDesk) return false;
        return frame->Loan().Session() != nullptr && frame->Loan().UserInfo() != nullptr;
    }
    void Type(LenderFieldBar &bar, const std::string &text) { bar.Edit()->SetText(text); }
    void EnterPatron(const std::string &barcode) {
        Type(frame->UserBar(), barcode);
        Send(LenderMainFrame::kCmdPatronGo);
    }
    void Scan(const std::string &barcode) {
        Type(frame->ItemBar(), barcode);
        Send(LenderMainFrame::kCmdItemGo);
    }
    // The events of the sounds played since the mark.
    std::vector<std::string> SoundsSince(size_t mark) {
        const std::vector<std::string> &all = static_cast<HeadlessBackend &>(app->Backend()).Sounds();
        std::vector<std::string> events;
        for (size_t i = mark; i < all.size(); ++i) {
            std::string name = fs::path(all[i]).stem().string();
            events.push_back(name);
        }
        return events;
    }
    size_t SoundMark() { return static_cast<HeadlessBackend &>(app->Backend()).Sounds().size(); }
    LoanSession &Desk() { return *frame->Loan().Session(); }
    LoanUserInfo &Patron() { return *frame->Loan().UserInfo(); }
    std::vector<std::string> LoanLines() {
        std::vector<std::string> lines;
        AListBox *list = Desk().GetAListBox(LoanSession::kLoans);
        for (int i = 0; list && i < list->Count(); ++i) {
            std::string line;
            list->GetLine(&line, i);
            lines.push_back(line);
        }
        return lines;
    }
    bool Shown(int id) {
        UiWindow *w = Desk().Item(id);
        return w && w->Visible();
    }
    bool Usable(int id) {
        UiWindow *w = Desk().Item(id);
        return w && w->Visible() && w->Enabled();
    }
    // The desk's form of the patron's id: "%011ld!".
    static std::string PatronId(const char *barcode) {
        return LenderContext::PatronIdOf(std::to_string(BorrowerNumber(DeskPatronId(barcode))));
    }
    static bool Writable(LenderFieldBar &bar) { return (bar.Edit()->Style() & UI_READONLY) == 0; }
    static std::string ReadAll(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Lends the item to the patron behind the desk's back.
    static void LendElsewhere(const char *patron, const std::string &barcode, bool force) {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, DeskPatronId(patron), barcode, force);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
    }
    // The client's transaction log: its entries and the newest one (a call that was sent
    // changes one of them).
    static std::string Calls() {
        LibraryDirectory *directory = RequestDirectory();
        if (!directory || directory->Transactions().Count() == 0) return "";
        const TransactionLog &log = directory->Transactions();
        return std::to_string(log.Count()) + ":" + *log.GetLine(log.Count() - 1);
    }
};

// Each case of the loan desk as one row: what Server answers for the item, the box, the sounds
// in their order, whether the loan list and the log grew, and the check screen.
TEST_F(LoanDesk, EachItemCaseEndsAsItShould) {
    ASSERT_TRUE(AtDesk());
    LendElsewhere(kNed, "LD-ONLOAN", false);
    LendElsewhere(kNed, "LD-CLAIMLOST", true);
    {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        RequestC0423::Instance()->Claim(out, kDesk, loan.DocNumber(), loan.ItemSequence());
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    LoanOptions("CirculationNote=Y\n");
    frame.reset();
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    ASSERT_TRUE(frame->Context().IsPatronLoaded());
    ASSERT_EQ(Desk().CheckState(), LoanSession::kNoChecks);
    const std::string log = CurrentLenderSettings()->LoanLogPath();
    struct Row {
        const char *barcode;
        const char *box;  // a part of the box's text, or empty for none
        std::vector<std::string> sounds;
        bool booked;
        int checks;  // the check state after the scan
    } const rows[] = {
        {"LD-PLAIN", "", {"LoanSuccess"}, true, LoanSession::kNoChecks},
        {"LD-ONLOAN", "may not be returned here first", {}, false, LoanSession::kNoChecks},
        {"LD-CLAIMLOST", "claimed returned", {"ClaimReturn"}, false, LoanSession::kNoChecks},
        {"LD-HOLD", "on hold for another patron", {"OnHold"}, false, LoanSession::kNoChecks},
        {"LD-NOTE", "Handle with care", {"LoanSuccess"}, true, LoanSession::kNoChecks},
        {"LD-UNKNOWN", "Item not found", {}, false, LoanSession::kNoChecks},
    };
    size_t lines = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.barcode);
        const std::string before = ReadAll(log);
        if (*r.box) driver->ExpectBox(r.box, IDOK);
        size_t mark = SoundMark();
        Scan(r.barcode);
        EXPECT_EQ(SoundsSince(mark), r.sounds);
        if (r.booked) ++lines;
        EXPECT_EQ(LoanLines().size(), lines);
        EXPECT_EQ(Desk().CheckState(), r.checks);
        EXPECT_EQ(ReadAll(log) != before, r.booked) << "the loan log";
        // Every case ends with the ItemBar empty, writable and focused for the next barcode.
        EXPECT_EQ(frame->ItemBar().Edit()->Text(), "");
        EXPECT_TRUE(Writable(frame->ItemBar()));
        EXPECT_EQ(app->Focus(), frame->ItemBar().Edit());
    }

    // The log holds the two loans byte for byte: length, the record, CR LF.
    LenderContext &c = frame->Context();
    RequestC0441 &loan = *RequestC0441::Instance();
    LoanLog expect(400);
    // Each loan carries the minute of its own booking (two scans may fall either side of one).
    LoanLogFields first, second;
    ASSERT_NE(CurrentLenderSettings()->Loans().GetLoanRecord(0, &first), nullptr);
    ASSERT_NE(CurrentLenderSettings()->Loans().GetLoanRecord(1, &second), nullptr);
    expect.AddLoanRecord("LD-PLAIN", PatronId(kRita), c.patronTitle, c.patronName, first.document,
                         first.sequence, first.date, first.time);
    expect.AddLoanRecord("LD-NOTE", PatronId(kRita), c.patronTitle, c.patronName, loan.DocNumber(),
                         loan.ItemSequence(), second.date, second.time);
    std::string want;
    for (int i = 0; i < expect.Count(); ++i) {
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", expect.Get(i)->size());
        want += length + *expect.Get(i) + "\r\n";
    }
    EXPECT_EQ(ReadAll(log), want);
    EXPECT_EQ(first.patronId, PatronId(kRita));
    EXPECT_EQ(first.name, c.patronName);

    // An item without a barcode only resets the ItemBar: nothing is sent, nothing sounds.
    c.itemBarcode.clear();
    Type(frame->ItemBar(), "typed");
    const std::string calls = Calls();
    size_t mark = SoundMark();
    frame->Loan().LoanItem();
    EXPECT_EQ(Calls(), calls);
    EXPECT_TRUE(SoundsSince(mark).empty());
    EXPECT_EQ(frame->ItemBar().Edit()->Text(), "");
}

// Checks Server lets be overridden: without the right the override stays disabled and only
// Cancel goes on; with it OverrideLoan sends force "Y" and the codes merged, and the loan is
// booked.
TEST_F(LoanDesk, OverridableChecksFollowTheOverrideRight) {
    LoanOptions("OverrideAsDefault=N\n");
    ASSERT_TRUE(AtDesk());
    EnterPatron(kNed);
    ASSERT_TRUE(frame->Context().IsPatronLoaded());
    size_t mark = SoundMark();
    Scan("LD-NOLEND");
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"ItemError"});
    EXPECT_EQ(Desk().CheckState(), LoanSession::kLoanChecks);
    EXPECT_GT(Desk().GetAListBox(LoanSession::kChecks)->Count(), 0);
    EXPECT_TRUE(Shown(LoanSession::kOverrideLoan));
    EXPECT_FALSE(Usable(LoanSession::kOverrideLoan)) << "Ned may not override";
    EXPECT_TRUE(Usable(LoanSession::kCancelLoan));
    EXPECT_FALSE(Shown(LoanSession::kOverrideUser));
    EXPECT_FALSE(Writable(frame->UserBar()));
    EXPECT_FALSE(Writable(frame->ItemBar()));
    EXPECT_EQ(app->Focus(), Desk().Item(LoanSession::kCancelLoan));
    // A disabled button does nothing, also when its command comes.
    const std::string calls = Calls();
    Desk().OnOverrideLoan();
    EXPECT_EQ(Calls(), calls);
    Desk().OnCancelLoan();
    EXPECT_EQ(Desk().CheckState(), LoanSession::kNoChecks);
    EXPECT_TRUE(Writable(frame->ItemBar()));
    EXPECT_TRUE(LoanLines().empty());

    // Rita may: the override is sent with "Y" and the loan booked.
    EnterPatron(kRita);
    Scan("LD-NOLEND2");
    ASSERT_EQ(Desk().CheckState(), LoanSession::kLoanChecks);
    ASSERT_TRUE(Usable(LoanSession::kOverrideLoan));
    mark = SoundMark();
    Desk().OnOverrideLoan();
    const C0441Message &m = RequestC0441::Instance()->Record().Msg();
    EXPECT_EQ(m.force[0], 'Y');
    EXPECT_EQ(std::string(m.barcode).substr(0, 10), "LD-NOLEND2");
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"LoanSuccess"});
    EXPECT_EQ(LoanLines().size(), 1u);
    EXPECT_EQ(Desk().CheckState(), LoanSession::kNoChecks);
    EXPECT_TRUE(Writable(frame->UserBar()));
}

// The patron pane: a patron Server's checks refuse shows them on the desk's check screen with
// both bars read-only until CancelUser; a patron who may not borrow is cleared with
// "NoBorrower"; another patron empties the loan list and the overrides.
TEST_F(LoanDesk, ThePatronPaneMakesAPatronReadyOrClearsHim) {
    // Otto's loan is overdue on Server's day: his check lists it.
    ASSERT_TRUE(AtDesk());
    LendElsewhere(kOld, "LD-6", false);
    std::ofstream(server.Runtime().dir() + "/clock") << "20981231 1000\n";
    LenderContext &c = frame->Context();
    size_t mark = SoundMark();
    EnterPatron(kOld);
    std::ofstream(server.Runtime().dir() + "/clock") << "";
    ASSERT_TRUE(c.IsPatronLoaded());
    EXPECT_EQ(Desk().CheckState(), LoanSession::kPatronChecks);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"UserError"});
    EXPECT_TRUE(Shown(LoanSession::kOverrideUser));
    EXPECT_FALSE(Shown(LoanSession::kOverrideLoan));
    EXPECT_FALSE(Writable(frame->UserBar()));
    EXPECT_FALSE(Writable(frame->ItemBar()));
    EXPECT_EQ(app->Focus(), Patron().Item(LoanUserInfo::kCancelUser)) << "OverrideAsDefault N";
    Patron().OnCancelUser();
    EXPECT_FALSE(c.IsPatronLoaded());
    EXPECT_EQ(Desk().CheckState(), LoanSession::kNoChecks);
    EXPECT_TRUE(Writable(frame->UserBar()));
    EXPECT_EQ(app->Focus(), frame->UserBar().Edit());

    driver->ExpectBox("may not borrow", IDOK);
    mark = SoundMark();
    EnterPatron(kNone);
    EXPECT_FALSE(c.IsPatronLoaded()) << "a non-borrower is cleared";
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"NoBorrower"});

    // Two loans to Rita; Ned then finds the list and the overrides empty.
    EnterPatron(kRita);
    Scan("LD-13");
    Scan("LD-14");
    EXPECT_EQ(LoanLines().size(), 2u);
    RequestC0441::Instance()->MergeOverrides(OverrideList::FromText("010148"));
    EnterPatron(kNed);
    EXPECT_TRUE(LoanLines().empty());
    EXPECT_EQ(RequestC0441::Instance()->OverrideCount(), 0);
    EXPECT_EQ(Patron().LastPatron(), c.patronId);
}

// The override codes last for the patron: OverrideUser merges the patron check's failed codes
// into both lists, OverrideLoan adds the loan's, every later loan of the patron carries them all,
// and another patron starts with none. The demo Server names no failed codes in its replies (the
// lists come back as sent), so the test writes into each reply the codes a Server naming its
// checks would give: 0148 for the patron's overdue loan, 0152 for the item's status.
TEST_F(LoanDesk, OverrideCodesLastForThePatronAndGoWithHim) {
    ASSERT_TRUE(AtDesk());
    LendElsewhere(kOld, "LD-15", false);
    std::ofstream(server.Runtime().dir() + "/clock") << "20981231 1000\n";
    EnterPatron(kOld);
    std::ofstream(server.Runtime().dir() + "/clock") << "";
    ASSERT_EQ(Desk().CheckState(), LoanSession::kPatronChecks);
    ASSERT_TRUE(Usable(LoanSession::kOverrideUser)) << "Otto may override";
    RequestC0404 &check = *RequestC0404::Instance();
    RequestC0441 &loan = *RequestC0441::Instance();
    auto put = [](char *field, const std::string &codes) {
        std::memcpy(field, OverrideList::FromText(codes).Text().data(), OverrideList::kLength);
    };
    put(check.Record().Msg().buf_error, "010148");
    Desk().OnOverrideUser();
    EXPECT_EQ(Desk().CheckState(), LoanSession::kNoChecks);
    EXPECT_TRUE(Writable(frame->UserBar()));
    EXPECT_TRUE(Writable(frame->ItemBar()));
    EXPECT_EQ(check.Overrides().Text(), OverrideList::FromText("010148").Text());
    EXPECT_EQ(loan.Overrides().Text(), OverrideList::FromText("010148").Text());

    // The first loan is refused with checks; its override sends both codes with "Y".
    Scan("LD-NOLEND3");
    ASSERT_EQ(Desk().CheckState(), LoanSession::kLoanChecks);
    ASSERT_TRUE(Usable(LoanSession::kOverrideLoan));
    put(loan.Record().Msg().buf_error, "0201480152");
    Desk().OnOverrideLoan();
    const std::string both = OverrideList::FromText("0201480152").Text();
    ASSERT_EQ(LoanLines().size(), 1u);
    // Server gives the request's list back in its reply: the record holds what it was sent.
    EXPECT_EQ(std::string(loan.Record().Msg().buf_error, OverrideList::kLength), both);
    EXPECT_EQ(loan.Record().Msg().force[0], 'Y');

    // The second loan carries the first's codes; a code granted twice stays once.
    Scan("LD-16");
    ASSERT_EQ(LoanLines().size(), 2u);
    EXPECT_EQ(std::string(loan.Record().Msg().buf_error, OverrideList::kLength), both);
    EXPECT_EQ(loan.Record().Msg().force[0], 'N');

    // Another patron: the list and both override lists are empty, and his first loan carries no
    // code.
    EnterPatron(kRita);
    EXPECT_TRUE(LoanLines().empty());
    EXPECT_EQ(loan.OverrideCount(), 0);
    EXPECT_EQ(check.Overrides().Count(), 0);
    Scan("LD-17");
    ASSERT_EQ(LoanLines().size(), 1u);
    EXPECT_EQ(std::string(loan.Record().Msg().buf_error, OverrideList::kLength), OverrideList().Text());
}

// The verification text is asked masked, sent once and kept nowhere: the request's record holds
// no trace of it afterwards (the traffic log masks the field as its layout marks it secret). A
// cancelled question clears the patron without a request.
TEST_F(LoanDesk, TheVerificationIsAskedMaskedAndKeptNowhere) {
    LoanOptions("UserVerification=Y\n");
    ASSERT_TRUE(AtDesk());
    bool masked = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        UiWindow *edit = d.Control(6036);
        masked = edit && (edit->Style() & UI_PASSWORD) != 0;
        d.TypeInto(6036, "pin4712");
        d.Press(IDOK);
    });
    // Server checks the text against the patron's: a wrong one is refused.
    driver->ExpectBox("Wrong identification", IDOK);
    size_t mark = SoundMark();
    EnterPatron(kRita);
    EXPECT_TRUE(masked);
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"UserVerification"});
    EXPECT_FALSE(frame->Context().IsPatronLoaded());
    const C0106Message &m = RequestC0106::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.verification), "");
    EXPECT_NE(Calls().find("C0106"), std::string::npos) << "the request went out";

    // Hers, typed in lower case, goes out upper case and makes her ready.
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(6036, "pin4711");
        d.Press(IDOK);
    });
    EnterPatron(kRita);
    EXPECT_TRUE(frame->Context().IsPatronLoaded());
    EXPECT_EQ(std::string(m.verification), "");

    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    EnterPatron(kNed);
    EXPECT_FALSE(frame->Context().IsPatronLoaded());
    EXPECT_EQ(Calls().find("C0106"), std::string::npos) << "nothing verified";
}

// The history lists the loan log; Clear empties loan.log.
TEST_F(LoanDesk, TheHistoryListsTheLogAndClearEmptiesIt) {
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    Scan("LD-3");
    frame->SelectMainTabPage(LenderMainFrame::kLoanPage, LoanTree::kHistory);
    LoanHistory *history = frame->Loan().History();
    ASSERT_NE(history, nullptr);
    AListBox *list = history->GetAListBox(LoanHistory::kList);
    LenderSettings &settings = *CurrentLenderSettings();
    EXPECT_EQ(list->Count(), settings.Loans().Count());
    ASSERT_GT(list->Count(), 0);
    std::string key;
    list->GetLineKey(&key, list->Count() - 1);
    EXPECT_EQ(key.size(), size_t(LoanHistory::kKeyLength));
    EXPECT_EQ(key.substr(0, 12), PatronId(kRita));
    EXPECT_EQ(key.substr(12, 4), "LD-3");
    EXPECT_TRUE(history->Item(LoanHistory::kPrint)->Enabled()) << "the new line is selected";
    history->OnClear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(ReadAll(settings.LoanLogPath()), "");
    EXPECT_FALSE(history->Item(LoanHistory::kPrint)->Enabled());
}

// The due dates of the sublibrary: the lines of GET, a line whose requested date and hour equal
// the loan's with two empty columns; clearing the sublibrary sends nothing.
TEST_F(LoanDesk, TheDueDateTableShowsItsLines) {
    WriteProgramSetting("General", "DatesDefaultSubLibrary", "ZB");
    ASSERT_TRUE(AtDesk());
    frame->SelectMainTabPage(LenderMainFrame::kLoanPage, LoanTree::kDates);
    LoanDatesList *dates = frame->Loan().DatesList();
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->SubLibrary(), "ZB");
    AListBox *list = dates->GetAListBox(LoanDatesList::kList);
    const std::vector<CalendarRow> &rows = RequestC0401::Instance()->Rows();
    EXPECT_EQ(list->Count(), int(rows.size()));
    // The line of a row whose requested values equal the loan's: both requested columns empty.
    CalendarRow same{};
    same.item_status = "01";
    same.bor_status = "01";
    same.loan_due_date = same.hold_due_date = 20240301;
    same.due_hour = same.hold_due_hour = 1800;
    CalendarRow other = same;
    other.hold_due_date = 20240308;
    other.hold_due_hour = 1200;
    std::string a = LoanDatesList::LineOf(same), b = LoanDatesList::LineOf(other);
    auto count = [](const std::string &line, const std::string &what) {
        int n = 0;
        for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + 1)) ++n;
        return n;
    };
    DateFormat &f = ControlDates();
    const std::string loanDate = f.FormatDateNumber(20240301), loanHour = f.FormatTimeNumber(1800);
    const std::string reqDate = f.FormatDateNumber(20240308), reqHour = f.FormatTimeNumber(1200);
    EXPECT_EQ(count(a, loanDate), 1) << a;  // the requested date column empty
    EXPECT_EQ(count(a, loanHour), 2) << a;  // the loan hour and the last column's requested hour
    EXPECT_EQ(count(b, loanDate), 1) << b;
    EXPECT_EQ(count(b, reqDate), 1) << b;
    EXPECT_EQ(count(b, reqHour), 2) << b;

    const std::string calls = Calls();
    dates->Item(LoanDatesList::kSubLib)->SetText("");
    dates->OnSubLibChanged();
    EXPECT_EQ(Calls(), calls) << "nothing asked of Server";
    EXPECT_EQ(list->Count(), 0);
    WriteProgramSetting("General", "DatesDefaultSubLibrary", nullptr);
}

}  // namespace

namespace {

// The transaction log's lines of receipt requests.
std::vector<std::string> ReceiptCalls() {
    std::vector<std::string> calls;
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return calls;
    const TransactionLog &log = directory->Transactions();
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, "C0443") == 0) calls.push_back(*log.GetLine(i));
    return calls;
}

// The receipt for the whole list (PrintReceipt 2) when another patron comes: a list of 205 loans
// goes out as receipts of 200 and 5, in list order, nothing dropped.
TEST_F(LoanDesk, AReceiptOfMoreThan200LoansGoesOutInRunsOf200) {
    LoanOptions("PrintReceipt=2\n");
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    Scan("LD-4");
    Scan("LD-5");
    ASSERT_EQ(LoanLines().size(), 2u);
    AListBox *list = Desk().GetAListBox(LoanSession::kLoans);
    std::string first, second;
    std::vector<char> firstData, secondData;
    int length = 0;
    list->GetLine(&first, 0);
    list->GetLine(&second, 1);
    list->GetLineData(&firstData, &length, 0);
    list->GetLineData(&secondData, &length, 1);
    while (list->Count() < 205) {
        bool odd = list->Count() % 2;
        const std::vector<char> &data = odd ? secondData : firstData;
        list->AddLine(odd ? second : first, data.data(), int(data.size()));
    }
    RequestC0441 &loan = *RequestC0441::Instance();
    const int32_t secondDoc = loan.DocNumber();  // LD-5, the list's second line
    const size_t before = ReceiptCalls().size();
    EnterPatron(kNed);
    std::vector<std::string> calls = ReceiptCalls();
    ASSERT_EQ(calls.size(), before + 2) << "two receipts";
    EXPECT_EQ(RequestC0443::Instance()->Count(), 5) << "the second holds the last five";
    // Lines 200 to 204, in list order: LD-4, LD-5, LD-4 ...
    const C0443Message &m = RequestC0443::Instance()->Record().Msg();
    EXPECT_EQ(m.no_loans, 5);
    EXPECT_NE(m.doc_number[0], secondDoc);
    EXPECT_EQ(m.doc_number[1], secondDoc);
    EXPECT_EQ(m.doc_number[2], m.doc_number[0]);
    EXPECT_EQ(m.ben_idn[1], BorrowerNumber(DeskPatronId(kRita)));
    EXPECT_TRUE(LoanLines().empty());
}

}  // namespace

namespace {

// The cash buttons: the balance -12.50 shows 12.50 to pay; PayCash confirms with "PayFromConfirm"
// and sends SUM-P of 12.50 as a debit, whose receipt (the demo's page) is read back from a CUPS
// queue; an amount of 0,00 does nothing.
TEST_F(LoanDesk, PayCashComparesAndSendsHundredths) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("payments")) << cups.Errors();
    CupsDeskPrinting printing(cups, "payments", "PayLetter");
    ASSERT_TRUE(printing.Ready());
    std::vector<std::string> asked;
    LoanPatronDialogs dialogs;
    dialogs.payCash = [&](UiWindow *, double, const std::string &text, int *mode) {
        asked.push_back(text);
        *mode = 1;
        return 1;
    };
    SetLoanPatronDialogs(dialogs);
    ASSERT_TRUE(AtDesk());
    EnterPatron(kPaula);
    ASSERT_TRUE(frame->Context().IsPatronLoaded());
    auto *balance = dynamic_cast<ANumberDisplay *>(Patron().GetControl(LoanUserInfo::kBalance, BDLG_NONE));
    auto *amount = dynamic_cast<ANumberEdit *>(Patron().GetControl(LoanUserInfo::kAmount, BDLG_NONE));
    ASSERT_TRUE(balance && amount);
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), -1250);
    EXPECT_EQ(LoanAmountHundredths(amount->GetValue()), 1250);

    // 0,00 (and a rest below half a hundredth) is nothing to pay: no question, no request.
    for (double nothing : {0.0, 0.004, -0.004}) {
        amount->SetValue(nothing);
        const std::string calls = Calls();
        Patron().OnPayCash();
        EXPECT_TRUE(asked.empty()) << nothing;
        EXPECT_EQ(Calls(), calls) << nothing;
    }

    amount->SetValue(12.5);
    Patron().OnPayCash();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Take 12.50 from the patron?");
    const C0708Message &m = RequestC0708::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.header.action).substr(0, 5), "SUM-P");
    EXPECT_DOUBLE_EQ(m.pay_amount, 12.5);
    EXPECT_EQ(m.pay_type[0], 'D');
    EXPECT_EQ(m.payment_mode, 1);
    const std::string text = printing.PdfText(kPaula);
    EXPECT_NE(text.find(kPaula), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find("12.50"), std::string::npos) << text;
    SetLoanPatronDialogs({});
    frame.reset();  // before the desk's printing hooks go
}

// The patron pane's NewCash, Alt+F12 and Print open the dialogs the program wires (the cash
// form, the payment and the letters of the patron views) for the patron shown: a debit booked in
// the cash form shows Server's new balance, Alt+F12 pays that balance whole (TOTAL-P with its
// sign) and its receipt is read back from a CUPS queue, Print opens the letters (the demo's
// library has none, which the letters dialog says). Without a patron the three do nothing.
TEST_F(LoanDesk, ThePatronPanesCashAndLetterCommandsOpenTheWiredDialogs) {
    CustomControl::RegisterWindowClass();  // the cash form's number edits
    WireLoanPatronDialogs();
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("payments")) << cups.Errors();
    CupsDeskPrinting printing(cups, "payments", "PayLetter");
    ASSERT_TRUE(printing.Ready());
    ASSERT_TRUE(AtDesk());
    auto *balance = dynamic_cast<ANumberDisplay *>(Patron().GetControl(LoanUserInfo::kBalance, BDLG_NONE));
    auto *amount = dynamic_cast<ANumberEdit *>(Patron().GetControl(LoanUserInfo::kAmount, BDLG_NONE));
    ASSERT_TRUE(balance && amount);

    // No patron: the buttons and the key open nothing.
    const std::string calls = Calls();
    driver->ActIn(Patron());
    driver->Press(LoanUserInfo::kNewCash);
    driver->Press(LoanUserInfo::kPrint);
    app->SetFocus(frame->UserBar().Edit());
    driver->PressKey(kVkF12, UI_MOD_ALT);
    EXPECT_EQ(Calls(), calls);

    EnterPatron(kPia);
    ASSERT_TRUE(frame->Context().IsPatronLoaded());
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), -1250);
    bool cashForm = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        auto *type = dynamic_cast<AExpandEdit *>(d.Control(CashForm::kType));
        cashForm = type != nullptr && d.Control(CashForm::kSum) != nullptr;
        if (!cashForm) return d.Press(IDCANCEL);
        type->PickEntry(1, true);
        d.FocusOn(CashForm::kSum);
        d.TypeInto(CashForm::kSum, "5.00");
        d.Press(IDOK);
    });
    driver->ActIn(Patron());
    driver->Press(LoanUserInfo::kNewCash);
    ASSERT_TRUE(cashForm);
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), -1750) << "Server's balance after the debit";
    EXPECT_EQ(LoanAmountHundredths(amount->GetValue()), 1750);

    // Alt+F12 in the patron bar: the whole balance, confirmed as taken from the patron.
    std::string asked;
    driver->OnNextModal([&](UiTestDriver &d) {
        asked = d.Text(PayCash::kInfo);
        d.Press(IDOK);
    });
    app->SetFocus(frame->UserBar().Edit());
    driver->PressKey(kVkF12, UI_MOD_ALT);
    EXPECT_EQ(asked, "Take 17.50 from the patron?");
    const C0708Message &m = RequestC0708::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.header.action).substr(0, 7), "TOTAL-P");
    EXPECT_DOUBLE_EQ(m.pay_amount, 17.5);
    EXPECT_EQ(m.pay_type[0], 'D');
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), 0);
    const std::string text = printing.PdfText("17.50");
    EXPECT_NE(text.find("17.50"), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find(kPia), std::string::npos) << text;

    // Print: the letters dialog of the patron, which tells that the library has none.
    driver->ExpectBox("no patron letters", IDOK);
    driver->ActIn(Patron());
    driver->Press(LoanUserInfo::kPrint);
    frame.reset();  // before the desk's printing hooks go
    UnwireLoanPatronDialogs();
}

// Amounts in hundredths, halves away from zero, binary neighbours of a half counted as it.
TEST(LoanAmounts, AreTakenInHundredths) {
    struct {
        double value;
        int64_t hundredths;
    } const cases[] = {{0, 0}, {0.004, 0}, {0.005, 1}, {-0.005, -1}, {12.5, 1250}, {-12.5, -1250},
                       {12.505, 1251}, {1.015, 102}, {99999999.99, 9999999999}};
    for (const auto &c : cases) EXPECT_EQ(LoanAmountHundredths(c.value), c.hundredths) << c.value;
}

}  // namespace

namespace {

// The history prints the selected lines: 250 selected go out as receipts of 200 and 50.
TEST_F(LoanDesk, TheHistoryPrintsAllSelectedLinesInRunsOf200) {
    fs::create_directories(InstallRoot() + "/lender/tab");
    std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Loan]\nLogSize=400\n";
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    Scan("LD-8");
    LenderSettings &settings = *CurrentLenderSettings();
    settings.LoadLoanLog();
    LoanLogFields f;
    ASSERT_NE(settings.Loans().GetLoanRecord(settings.Loans().Count() - 1, &f), nullptr);
    ASSERT_EQ(f.barcode, "LD-8");
    settings.Loans().Clear();
    for (int i = 0; i < 250; ++i)
        settings.Loans().AddLoanRecord(f.barcode, f.patronId, f.title, f.name, f.document, f.sequence, f.date, f.time);
    ASSERT_EQ(settings.SaveLoanLog(), 0);
    frame->SelectMainTabPage(LenderMainFrame::kLoanPage, LoanTree::kHistory);
    LoanHistory &history = *frame->Loan().History();
    AListBox *list = history.GetAListBox(LoanHistory::kList);
    ASSERT_EQ(list->Count(), 250);
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, true);
    history.UpdateButtons();
    const size_t before = ReceiptCalls().size();
    history.OnPrint();
    EXPECT_EQ(ReceiptCalls().size(), before + 2);
    EXPECT_EQ(RequestC0443::Instance()->Count(), 50);
}

// The due-date line: a "+" line cannot be changed; Update sends the table and the same line
// stays selected after the table is read again; a refused value points at its control.
TEST_F(LoanDesk, TheDueDateLineIsUpdatedOrRefused) {
    WriteProgramSetting("General", "DatesDefaultSubLibrary", "ZB");
    ASSERT_TRUE(AtDesk());
    frame->SelectMainTabPage(LenderMainFrame::kLoanPage, LoanTree::kDates);
    LoanDatesList &dates = *frame->Loan().DatesList();
    LoanDatesInfo &info = *frame->Loan().DatesInfo();
    AListBox *list = dates.GetAListBox(LoanDatesList::kList);
    std::vector<CalendarRow> &rows = RequestC0401::Instance()->Rows();
    if (rows.size() < 2) GTEST_SKIP() << "the demo's table of ZB has " << rows.size() << " lines";
    UiWindow *update = info.Item(LoanDatesInfo::kUpdate);

    // A "+" line: its requested date and hour read-only, Update disabled.
    rows[0].hold_hour_mode = '+';
    list->SetSelection(0);
    dates.OnSelChange();
    EXPECT_FALSE(update->Enabled());
    EXPECT_NE(info.Item(LoanDatesInfo::kReqDueDate)->Style() & UI_READONLY, 0u);
    rows[0].hold_hour_mode = ' ';

    // Line 1 updated with its own values: the table is read again and line 1 stays selected.
    list->SetSelection(1);
    dates.OnSelChange();
    ASSERT_TRUE(update->Enabled());
    EXPECT_EQ(info.Item(LoanDatesInfo::kReqDueDate)->Style() & UI_READONLY, 0u);
    info.OnUpdate();
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    EXPECT_EQ(list->Selection(), 1);
    EXPECT_EQ(CurrentLenderSettings()->selectedDueDateRow, 1);

    // A refusal's position focuses its value of the line (no "GoPositionError").
    const std::pair<int, int> positions[] = {{1, LoanDatesInfo::kDueDate}, {2, LoanDatesInfo::kDueHour},
                                             {3, LoanDatesInfo::kReqDueDate}, {4, LoanDatesInfo::kReqDueHour}};
    for (const auto &[position, id] : positions) {
        SCOPED_TRACE(position);
        info.GoPosition(position, "refused");
        EXPECT_EQ(driver->FocusedId(), id);
    }
    WriteProgramSetting("General", "DatesDefaultSubLibrary", nullptr);
}

}  // namespace

namespace {

// socat's pty pair: the desk's device on one end, the test reading the other.
struct PtyPair {
    pid_t pid = -1;
    int log = -1;
    bool Start(const std::string &device, const std::string &peer) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> args = {"socat", "-d", "-d", "pty,raw,echo=0,link=" + device,
                                         "pty,raw,echo=0,link=" + peer};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid, "socat", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        log = pipeFds[0];
        if (rc != 0) return false;
        std::string text;
        char c;
        while (text.find("starting data transfer loop") == std::string::npos) {
            pollfd p{log, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0 || ::read(log, &c, 1) != 1) return false;
            text += c;
        }
        return true;
    }
    ~PtyPair() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (log >= 0) ::close(log);
    }
};

// What the peer end holds within the bound (the desk has written before the call returns).
std::string ReadPeer(int fd, size_t want) {
    std::string bytes;
    char buffer[64];
    while (bytes.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

// A booked loan drives the device after its log record: Server marks every loan as magnetic
// media, so the media sequence goes out, byte for byte, to the device's port.
TEST_F(LoanDesk, ABookedLoanDrivesTheMagneticMediaDevice) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    const std::string dir = fs::temp_directory_path() / ("kv-lender-loandev-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    PtyPair pty;
    ASSERT_TRUE(pty.Start(dir + "/device", dir + "/peer"));
    int peer = ::open((dir + "/peer").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    std::ofstream(InstallRoot() + "/lender/tab/lender.ini", std::ios::app)
        << "[MagneticMedia966]\nPort=1\nDevice=" << dir << "/device\nMagnetizeSequence=MAG1\n"
        << "MagneticMediaSequence=MMS2\nNeedResponse=N\n";
    ASSERT_TRUE(AtDesk());
    ASSERT_TRUE(Desk().Device() && Desk().Device()->HasPort());
    EnterPatron(kRita);
    size_t mark = SoundMark();
    // The loan log keeps only its newest lines, full after the long receipt: emptied, it counts.
    std::ofstream(CurrentLenderSettings()->LoanLogPath(), std::ios::trunc).flush();
    CurrentLenderSettings()->LoadLoanLog();
    const size_t logged = CurrentLenderSettings()->Loans().Count();
    Scan("LD-7");
    EXPECT_EQ(SoundsSince(mark), std::vector<std::string>{"LoanSuccess"});
    EXPECT_EQ(size_t(CurrentLenderSettings()->Loans().Count()), logged + 1);
    EXPECT_EQ(ReadPeer(peer, 4), "MMS2");
    // A refused loan leaves the device alone.
    driver->ExpectBox("may not be returned here first", IDOK);
    Scan("LD-7");
    pollfd p{peer, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing more on the line";
    ::close(peer);
    fs::remove_all(dir);
}

}  // namespace

namespace {

#ifdef KV_FAKE_RFID_VENDOR
// The stand-in of the reader vendor's library, reached through its own handle: the reader
// loads the same object through the installation's lib folder.
struct FakeRfidVendor {
    void *handle = dlopen(KV_FAKE_RFID_VENDOR, RTLD_NOW);
    void (*reset)() = handle ? reinterpret_cast<void (*)()>(dlsym(handle, "FakeRfidReset")) : nullptr;
    void (*set)(const char *, int) =
        handle ? reinterpret_cast<void (*)(const char *, int)>(dlsym(handle, "FakeRfidSet")) : nullptr;
    const char *(*calls)() = handle ? reinterpret_cast<const char *(*)()>(dlsym(handle, "FakeRfidCalls")) : nullptr;
    bool Ok() const { return reset && set && calls; }
    std::string Call(const std::string &name) const {
        std::istringstream in(calls());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + "(", 0) == 0) return line.substr(name.size() + 1, line.size() - name.size() - 2);
        return "<not called>";
    }
};

// The tag of a booked loan is written last: the reader (LOCAL, the vendor's library) marks the
// item lent; a refused loan leaves the tag alone; when the reader fails, the list line, the log
// record and the sound are there already and stay.
TEST_F(LoanDesk, ABookedLoanWritesTheTagLast) {
    FakeRfidVendor vendor;
    ASSERT_TRUE(vendor.Ok()) << dlerror();
    fs::create_directories(InstallRoot() + "/lib");
    fs::remove(InstallRoot() + "/lib/BiblioChip.so");
    fs::create_symlink(KV_FAKE_RFID_VENDOR, InstallRoot() + "/lib/BiblioChip.so");
    ASSERT_EQ(WriteCommonSetting("RfidMedia", "Method", "LOCAL"), 1);
    struct Seen {
        std::string message;
        size_t lines = 0;
        bool logged = false;
        std::vector<std::string> sounds;
    };
    std::vector<Seen> seen;
    std::string log;
    size_t mark = 0;
    std::string before;
    RfidDisplay display;
    display.message = [&](const std::string &id, const std::string &, const MessageArgs &) {
        seen.push_back({id, LoanLines().size(), ReadAll(log) != before, SoundsSince(mark)});
    };
    SetRfidDisplay(display);
    ASSERT_TRUE(AtDesk());
    log = CurrentLenderSettings()->LoanLogPath();
    EnterPatron(kRita);
    vendor.reset();
    Scan("LD-1");
    ASSERT_EQ(LoanLines().size(), 1u);
    EXPECT_EQ(vendor.Call("BibSetItemCheckedOut"), "0,1");
    EXPECT_NE(vendor.Call("BibWriteChangedPages"), "<not called>");
    EXPECT_TRUE(seen.empty()) << seen[0].message;

    vendor.reset();
    driver->ExpectBox("Item not found", IDOK);
    Scan("LD-UNKNOWN");
    EXPECT_EQ(std::string(vendor.calls()), "") << "a refused loan leaves the tag alone";

    vendor.reset();
    vendor.set("open", -1);
    before = ReadAll(log);
    mark = SoundMark();
    Scan("LD-2");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "RfidBibOpenReader");
    EXPECT_EQ(seen[0].lines, 2u) << "the list line first";
    EXPECT_TRUE(seen[0].logged) << "then the log record";
    EXPECT_EQ(seen[0].sounds, std::vector<std::string>{"LoanSuccess"}) << "then the sound";
    EXPECT_EQ(LoanLines().size(), 2u) << "the failed tag undoes nothing";
    EXPECT_EQ(frame->ItemBar().Edit()->Text(), "");
    frame.reset();
    SetRfidDisplay({});
    WriteCommonSetting("RfidMedia", "Method", nullptr);
}
#endif

// A listed loan's two notes: read (C0423 GET), edited in the two-text question and stored
// (PUT); Cancel stores nothing.
TEST_F(LoanDesk, TheNotesOfAListedLoanAreEditedAndStored) {
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    Scan("LD-9");
    ASSERT_EQ(LoanLines().size(), 1u);
    EXPECT_TRUE(Usable(LoanSession::kNote)) << "the new line is selected";
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(6378, "Spine loose");
        d.TypeInto(6379, "Checked at the desk");
        d.Press(IDOK);
    });
    Desk().OnNote();
    RequestC0423 &notes = *RequestC0423::Instance();
    RequestResult out;
    RequestC0441 &loan = *RequestC0441::Instance();
    notes.Get(out, kDesk, loan.DocNumber(), loan.ItemSequence());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(std::string(notes.Record().Msg().note1).substr(0, 11), "Spine loose");
    EXPECT_EQ(std::string(notes.Record().Msg().note2).substr(0, 19), "Checked at the desk");

    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(6378, "Not this");
        d.Press(IDCANCEL);
    });
    Desk().OnNote();
    notes.Get(out, kDesk, loan.DocNumber(), loan.ItemSequence());
    EXPECT_EQ(std::string(notes.Record().Msg().note1).substr(0, 11), "Spine loose");
}

}  // namespace

namespace {

// ChangeDate of a listed loan: the extension dialog opens on the loan and, after OK, its line
// is replaced at the same place and stays selected; Cancel changes nothing.
TEST_F(LoanDesk, ChangeDateReplacesTheLineInPlace) {
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    Scan("LD-10");
    Scan("LD-11");
    ASSERT_EQ(LoanLines().size(), 2u);
    AListBox *list = Desk().GetAListBox(LoanSession::kLoans);
    list->SetSelection(0);
    Desk().OnSelChange();
    const std::vector<std::string> before = LoanLines();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    Desk().OnChangeDate();
    EXPECT_EQ(LoanLines(), before);
    driver->OnNextModal([](UiTestDriver &d) {
        if (auto *e = dynamic_cast<ADateEdit *>(d.Control(6575))) e->SetDateValue(20991130);
        d.Press(6968);
    });
    Desk().OnChangeDate();
    ASSERT_EQ(LoanLines().size(), 2u);
    EXPECT_EQ(list->Selection(), 0);
    EXPECT_EQ(LoanLines()[1], before[1]);
    // Server holds the new due date of the first line's loan.
    const C0445Message &m = RequestC0445::Instance()->Record().Msg();
    RequestC0440 &dialogue = *RequestC0440::Instance();
    RequestResult out;
    dialogue.Get(out, kDesk, m.doc_number, m.item_sequence);
    EXPECT_TRUE(out.error_code == 0 || out.error_code == 20) << out.error_text;
    EXPECT_EQ(dialogue.DueDate(), 20991130);
}

}  // namespace

namespace {

// PrintReceipt 1: each booked loan is printed at once, one receipt of that loan, read back
// from a CUPS queue.
TEST_F(LoanDesk, PrintReceiptOnePrintsEachLoan) {
    LoanOptions("PrintReceipt=1\n");
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("receipts")) << cups.Errors();
    CupsDeskPrinting printing(cups, "receipts", "LoanReceipt");
    ASSERT_TRUE(printing.Ready());
    ASSERT_TRUE(AtDesk());
    EnterPatron(kRita);
    const size_t before = ReceiptCalls().size();
    Scan("LD-12");
    ASSERT_EQ(LoanLines().size(), 1u);
    EXPECT_EQ(ReceiptCalls().size(), before + 1);
    const C0443Message &m = RequestC0443::Instance()->Record().Msg();
    EXPECT_EQ(m.no_loans, 1);
    EXPECT_EQ(m.doc_number[0], RequestC0441::Instance()->DocNumber());
    const std::string text = printing.PdfText(kRita);
    EXPECT_NE(text.find(kRita), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find("LD-12"), std::string::npos) << text;
    frame.reset();  // before the desk's printing hooks go
}

}  // namespace

// Mail opens the mailer on the patron's own address (C0438's e-mail); what is sent reaches the
// mail server for him.
TEST_F(LoanDesk, MailGoesToThePatronsAddress) {
    TempDir mails;
    SmtpPeer peer(mails.path());
    ASSERT_TRUE(peer.ok()) << "aiosmtpd peer did not start";
    WriteCommonSetting("Mail", "MailServer", ("127.0.0.1:" + std::to_string(peer.port())).c_str());
    WriteCommonSetting("Mail", "UseSecureSMTP", "Y");
    WriteCommonSetting("Mail", "FromAddress", "desk@library.test");
    ASSERT_TRUE(AtDesk());
    EnterPatron(kPaula);
    ASSERT_TRUE(frame->Context().IsPatronLoaded());
    bool shown = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        shown = true;
        EXPECT_EQ(d.Text(MailerDlg::kTo), "paula@example.test");
        d.TypeInto(MailerDlg::kSubject, "Your loans");
        d.TypeInto(MailerDlg::kBody, "Two books are due on Friday.");
        d.Press(IDOK);
    });
    driver->ActIn(Patron());
    driver->Press(LoanUserInfo::kMail);
    WriteCommonSetting("Mail", "MailServer", "");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(fs::exists(mails.File("1.eml"))) << "no mail reached the peer";
    const std::string envelope = ReadAll(mails.File("1.env"));
    EXPECT_EQ(envelope.substr(0, envelope.find('\n')), "desk@library.test");
    EXPECT_NE(envelope.find("paula@example.test"), std::string::npos) << envelope;
    EXPECT_NE(ReadAll(mails.File("1.eml")).find("Two books are due on Friday."), std::string::npos);
}
