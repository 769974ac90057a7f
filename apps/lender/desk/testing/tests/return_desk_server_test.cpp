// The return page headless against the real Server on the demo runtime, as a new user meets it:
// items of the test's own lent by the test to two patrons (one claimed returned and lost, one
// overdue), each barcode scanned into the ItemBar on the return page. What the desk does is read
// back where it goes: the boxes, the sounds (each event's own sound file), return.log byte for
// byte, the patron pane, the client's transaction log and the device's pty. The client's clock
// is the test's (the foundation's clock seam); Server keeps its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/fast_lender.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/magnetic_media.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/return_session.h"
#include "apps/lender/desk/return_views.h"
#include "apps/lender/desk/lender_wiring.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/testing/cups_scheduler.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "server/foundation/mem.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "server/foundation/dat.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = "L-PAT";
const char *const kRita = "20009000000031";
const char *const kNed = "20009000000032";
const char *const kNora = "20009000000033";  // may not override
const char *const kPaula = "20009000000034";  // owes 12.50
const char *const kEvents[] = {"ReturnError", "RemoteReturn", "ReturnIllLend", "ClaimReturn",
                               "LostReturn",  "ReturnDenied", "ItemTransfer",  "ReturnSuccess"};

// The client's clock: a moment the test sets and moves.
time_t g_now = 0;
time_t TestNow() { return g_now; }
time_t LocalMoment(int date, int hour) {
    std::tm t{};
    t.tm_year = date / 10000 - 1900;
    t.tm_mon = date / 100 % 100 - 1;
    t.tm_mday = date % 100;
    t.tm_hour = hour / 100;
    t.tm_min = hour % 100;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Pad(const std::string &text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

std::string Zeros(long value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

// The transaction log's requests of the code.
size_t Calls(const char *code) {
    LibraryDirectory *directory = RequestDirectory();
    if (!directory) return 0;
    const TransactionLog &log = directory->Transactions();
    size_t n = 0;
    for (size_t i = 0; i < log.Count(); ++i)
        if (log.GetLine(i)->compare(17, 5, code) == 0) ++n;
    return n;
}

class ReturnDesk : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("returndesk");
        ASSERT_TRUE(server.Make("kv_lender_returndesk_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, {kRita, 4, "Override", "Rita", kFullRights});
        AddDeskPatron(demo, {kNed, 5, "Other", "Ned", kFullRights});
        AddDeskPatron(demo, {kNora, 6, "Norights", "Nora", "202 20991231\n204 Y\n205 Y\n206 N\n207 Y\n209 Y\n210 Y\n"});
        for (int i = 1; i <= 12; ++i) AddDeskItem(demo, "RD-" + std::to_string(i), 4 + i, "01");
        AddDeskItem(demo, "RD-CLAIMLOST", 5, "lo");
        AddDeskItem(demo, "RD-LATE1", 6, "01");
        AddDeskItem(demo, "RD-LATE2", 7, "01");
        AddDeskItem(demo, "RD-NEVER", 8, "01");
        AddDeskPatron(demo, {kPaula, 7, "Owing", "Paula", kFullRights});
        std::ofstream(demo.dir() + "/records/cash.txt", std::ios::app)
            << "101 20240301\n110 O\n200 0001\n201 D\n202        12,50\nSUB ZB\nBOR    $L 000000007\n\n";
        AddDeskItem(demo, "RD-PAULA", 9, "01");
        for (int i = 1; i <= 4; ++i) AddDeskItem(demo, "FL-" + std::to_string(i), 8 + i, "01");
        for (int i = 1; i <= 3; ++i) AddDeskItem(demo, "FL-NOLEND" + std::to_string(i), 12 + i, "03");
        ASSERT_TRUE(demo.load());
        std::ofstream(demo.dir() + "/clock") << "";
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
        g_now = LocalMoment(20260315, 1000);
        DAT_SetClock(TestNow);
        LenderFrameTest::SetUp();
        fs::create_directories(InstallRoot() + "/vembacom/sound");
        std::string ini = "[ErrorAction]\n";
        for (const char *e : kEvents) {
            std::ofstream(InstallRoot() + "/vembacom/sound/" + e + ".wav") << "RIFF";
            ini += std::string(e) + "=Y,F," + e + ".wav\n";
        }
        LenderIni(ini);
        fs::remove(InstallRoot() + "/lender/tab/ZadIvi.ini");
    }
    void TearDown() override {
        LenderFrameTest::TearDown();
        DAT_SetClock(nullptr);
    }
    void LenderIni(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << text;
    }
    void Options(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Return]\n" << text;
    }
    bool AtDesk() {
        if (!StartFrame()) return false;
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        if (frame->Context().library != kDesk) return false;
        frame->SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
        return frame->Return().Session() != nullptr && frame->Return().UserInfo() != nullptr;
    }
    void Scan(const std::string &barcode) {
        frame->ItemBar().Edit()->SetText(barcode);
        Send(LenderMainFrame::kCmdItemGo);
    }
    std::vector<std::string> SoundsSince(size_t mark) {
        const std::vector<std::string> &all = static_cast<HeadlessBackend &>(app->Backend()).Sounds();
        std::vector<std::string> events;
        for (size_t i = mark; i < all.size(); ++i) events.push_back(fs::path(all[i]).stem().string());
        return events;
    }
    size_t SoundMark() { return static_cast<HeadlessBackend &>(app->Backend()).Sounds().size(); }
    ReturnSession &Desk() { return *frame->Return().Session(); }
    ReturnUserInfo &Patron() { return *frame->Return().UserInfo(); }
    // The pages the patron pane's summary browser has shown.
    size_t SummaryPages() {
        auto *browser = dynamic_cast<ATabBrowser *>(Patron().GetControl(ReturnUserInfo::kBrowser, BDLG_NONE));
        return browser ? browser->Navigations().size() : 0;
    }
    static std::string PatronId(const char *barcode) {
        return LenderContext::PatronIdOf(std::to_string(BorrowerNumber(DeskPatronId(barcode))));
    }
    static void Lend(const char *patron, const std::string &barcode) {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, DeskPatronId(patron), barcode, true);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
    }
    // Server's day for the next requests: "YYYYMMDD HHMM", or empty for the real clock.
    static void ServerDay(const std::string &day) { std::ofstream(server.Runtime().dir() + "/clock") << day; }
};

// Each case of the return desk as one row, in one session: what Server answers for the item,
// the questions and their answers, the sounds, the return log, the patron shown and the
// requests sent.
TEST_F(ReturnDesk, EachReturnCaseEndsAsItShould) {
    ASSERT_TRUE(AtDesk());
    Lend(kRita, "RD-1");
    Lend(kRita, "RD-2");
    Lend(kNed, "RD-CLAIMLOST");
    {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        RequestC0423::Instance()->Claim(out, kDesk, loan.DocNumber(), loan.ItemSequence());
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    Lend(kRita, "RD-3");
    LenderSettings &settings = *CurrentLenderSettings();
    const std::string log = settings.ReturnLogPath();
    struct Answer {
        const char *box;
        int button;
    };
    struct Row {
        const char *barcode;
        std::vector<Answer> boxes;
        std::vector<std::string> sounds;
        bool logged;
        const char *patron;  // the return patron after the row
        size_t returns;      // C0442 requests the row sent
        size_t pictures;     // C0463 requests (a new return patron)
        bool summaryShown;   // the patron pane's summary loaded anew
        size_t holdChecks;   // C0412 requests
    } const rows[] = {
        {"RD-1", {}, {"ReturnSuccess"}, true, kRita, 1, 1, true, 1},
        // The same patron again: only his balance is read again.
        {"RD-2", {}, {"ReturnSuccess"}, true, kRita, 1, 0, false, 1},
        // Claimed and lost: both asked; a "no" to the second stops before the second request.
        {"RD-CLAIMLOST", {{"claimed returned", IDYES}, {"is lost", IDNO}}, {"ClaimReturn", "LostReturn"}, false, kRita,
         1, 0, false, 0},
        {"RD-CLAIMLOST",
         {{"claimed returned", IDYES}, {"is lost", IDYES}},
         {"ClaimReturn", "LostReturn", "ReturnSuccess"},
         true,
         kNed,
         2,
         1,
         true,
         1},
        // Another patron's loan replaces the patron shown.
        {"RD-3", {}, {"ReturnSuccess"}, true, kRita, 1, 1, true, 1},
        // Returned already, so no longer on loan: no sound, log or new patron, but the hold check.
        {"RD-1", {}, {}, false, kRita, 1, 0, false, 1},
        // Never lent: Server refuses the return; nothing is logged.
        {"RD-NEVER", {{"", IDOK}}, {"ReturnError"}, false, kRita, 1, 0, false, 0},
    };
    std::string last;  // RD-3's record as its reply gives the fields
    for (const Row &r : rows) {
        SCOPED_TRACE(r.barcode);
        const std::string before = ReadAll(log);
        for (const Answer &a : r.boxes) driver->ExpectBox(a.box, a.button);
        const size_t pages = SummaryPages();
        const size_t returns = Calls("C0442"), pictures = Calls("C0463"), holds = Calls("C0412");
        size_t mark = SoundMark();
        Scan(r.barcode);
        EXPECT_EQ(SoundsSince(mark), r.sounds);
        EXPECT_EQ(ReadAll(log) != before, r.logged) << "the return log";
        EXPECT_EQ(settings.returnPatronId, PatronId(r.patron));
        EXPECT_EQ(Calls("C0442") - returns, r.returns);
        EXPECT_EQ(Calls("C0463") - pictures, r.pictures);
        EXPECT_EQ(Calls("C0412") - holds, r.holdChecks);
        EXPECT_EQ(SummaryPages() != pages, r.summaryShown);
        EXPECT_EQ(frame->ItemBar().Edit()->Text(), "") << "ready for the next barcode";
        for (const std::string &t : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        if (std::string(r.barcode) == "RD-3") {
            RequestC0442 &ret = *RequestC0442::Instance();
            const C0442Message &m = ret.Record().Msg();
            last = Pad("RD-3", 30) + Zeros(m.doc_number, 9) + Zeros(m.item_sequence, 6) + Pad(PatronId(kRita), 12) +
                   Pad("", 12) + Pad(std::string(m.title, strnlen(m.title, sizeof m.title)), 10) +
                   Pad(std::string(m.name, strnlen(m.name, sizeof m.name)), 100) + Zeros(ret.ReturnedDate(), 8) +
                   Zeros(ret.ReturnedHour(), 4) + Zeros(ret.DueDate(), 8) + Zeros(ret.DueHour(), 4);
            EXPECT_NE(ret.ReturnedDate(), 0) << "the date Server booked";
            EXPECT_NE(ret.DueDate(), 0);
        }
    }
    // The log holds the four returns, oldest first, each "%04d", the record and CR LF.
    settings.LoadReturnLog();
    ASSERT_EQ(settings.Returns().Count(), 4);
    const std::string file = ReadAll(log);
    ASSERT_EQ(last.size(), 203u);
    ASSERT_GE(file.size(), last.size() + 6);
    EXPECT_EQ(file.substr(file.size() - last.size() - 6), "0203" + last + "\r\n");
}

// LateReturnMessage 2: a late return is told once, when the desk is cleared; a return of
// another patron's loan that is not late forgets it.
TEST_F(ReturnDesk, ALateReturnIsToldAtClearAndForgottenForAnotherPatron) {
    Options("ReturnOptions.LateReturnMessage=2\n");
    ASSERT_TRUE(AtDesk());
    ServerDay("20240201 1000");
    Lend(kRita, "RD-LATE1");
    Lend(kRita, "RD-LATE2");
    ServerDay("");
    Lend(kNed, "RD-4");
    Scan("RD-LATE1");
    EXPECT_EQ(CurrentLenderSettings()->lateReturnMark, 1);
    driver->ExpectBox("returned late", IDOK);
    Desk().OnClear();
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(CurrentLenderSettings()->returnPatronId, "");
    Desk().OnClear();  // told once
    Scan("RD-LATE2");
    Scan("RD-4");  // Ned's loan, not late
    EXPECT_EQ(CurrentLenderSettings()->returnPatronId, PatronId(kNed));
    Desk().OnClear();  // nothing to tell
}

// The date override with the test's clock: Server's consent (C0111 RETURN-DATE), the date and
// hour asked, the root caption, the returns carrying the date; a later hour of today refused;
// after DateOverrideActive minutes the question, where "no" ends the override and "yes" keeps it
// for another period.
TEST_F(ReturnDesk, TheDateOverrideRunsForItsPeriod) {
    Options("DateOverrideActive=10\n");
    ASSERT_TRUE(AtDesk());
    ReturnTree *tree = CurrentReturnTree();
    ASSERT_NE(tree, nullptr);
    const std::string plain = tree->RootText();
    auto answer = [this](long date, long hour) {
        driver->OnNextModal([date, hour](UiTestDriver &d) {
            auto *e = dynamic_cast<ADateEdit *>(d.Control(6401));
            auto *t = dynamic_cast<ATimeEdit *>(d.Control(6402));
            ASSERT_TRUE(e && t) << "the date and hour edits";
            e->SetDateValue(date);
            t->SetTimeValue(hour);
            EXPECT_EQ(t->GetTimeValue(), hour) << t->Text();
            d.Press(IDOK);
        });
    };
    // Today at an hour after now is refused.
    answer(20260315, 1001);
    driver->ExpectBox("may not lie in the future", IDOK);
    size_t logins = Calls("C0111");
    Desk().OnDateOverride();
    EXPECT_EQ(Calls("C0111"), logins + 1);
    EXPECT_FALSE(Desk().OverrideActive());
    EXPECT_EQ(tree->RootText(), plain);

    answer(20260314, 1630);
    Desk().OnDateOverride();
    ASSERT_TRUE(Desk().OverrideActive());
    EXPECT_EQ(Desk().OverrideDate(), 20260314);
    EXPECT_EQ(Desk().OverrideHour(), 1630);
    EXPECT_NE(tree->RootText(), plain);
    EXPECT_EQ(tree->RootText().rfind("Return on ", 0), 0u) << tree->RootText();
    EXPECT_NE(tree->RootText().find(ControlDates().FormatDateNumber(20260314)), std::string::npos);
    Lend(kRita, "RD-5");
    Scan("RD-5");
    const C0442Message &m = RequestC0442::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.returned_date, 8), "20260314");
    EXPECT_EQ(std::string(m.returned_hour, 4), "1630");

    // Eleven minutes on: asked; "yes" keeps it and starts the period again.
    g_now += 11 * 60;
    Lend(kRita, "RD-6");
    driver->ExpectBox("Keep the earlier return date", IDYES);
    Scan("RD-6");
    EXPECT_TRUE(Desk().OverrideActive());
    Lend(kRita, "RD-7");
    g_now += 5 * 60;
    Scan("RD-7");  // within the new period: not asked
    // Another eleven minutes: "no" ends it before the return, which goes out at today and now.
    g_now += 11 * 60;
    Lend(kRita, "RD-8");
    driver->ExpectBox("Keep the earlier return date", IDNO);
    Scan("RD-8");
    EXPECT_FALSE(Desk().OverrideActive());
    EXPECT_EQ(tree->RootText(), plain);
    EXPECT_NE(std::string(m.returned_date, 8), "20260314") << "booked at Server's today";
    // Active again, then ended by the button.
    answer(20260315, 900);
    Desk().OnDateOverride();
    EXPECT_TRUE(Desk().OverrideActive());
    Desk().OnDateOverride();
    EXPECT_FALSE(Desk().OverrideActive());
    EXPECT_EQ(tree->RootText(), plain);
}

// The history: PrintUser of a patron with 250 returns prints receipts of 200 and 50; Item and
// User open the item and patron tabs; Clear empties return.log.
TEST_F(ReturnDesk, TheHistoryPrintsJumpsAndClears) {
    Options("LogSize=400\n");
    ASSERT_TRUE(AtDesk());
    Lend(kRita, "RD-9");
    Scan("RD-9");
    LenderSettings &settings = *CurrentLenderSettings();
    settings.LoadReturnLog();
    ReturnLogFields f;
    ASSERT_NE(settings.Returns().GetReturnRecord(settings.Returns().Count() - 1, &f), nullptr);
    ASSERT_EQ(f.barcode, "RD-9");
    settings.Returns().Clear();
    for (int i = 0; i < 250; ++i)
        settings.Returns().AddReturnRecord(f.barcode, f.patronId, f.proxyId, f.title, f.name, f.document, f.sequence,
                                           f.returnedDate, f.returnedHour, f.dueDate, f.dueHour);
    settings.Returns().AddReturnRecord("OTHER", PatronId(kNed), "", "", "Ned", f.document, f.sequence, f.returnedDate,
                                       f.returnedHour, f.dueDate, f.dueHour);
    ASSERT_EQ(settings.SaveReturnLog(), 0);
    frame->SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kHistory);
    ReturnHistory &history = *frame->Return().History();
    AListBox *list = history.GetAListBox(ReturnHistory::kList);
    ASSERT_EQ(list->Count(), 251);
    std::string key;
    ASSERT_GE(list->GetLineKey(&key, 0), 0);
    EXPECT_EQ(key.size(), ReturnHistory::kKeyLength);
    EXPECT_EQ(key.substr(0, 42), Pad("RD-9", 30) + PatronId(kRita));
    // One line selected: PrintUser takes all 250 of Rita's, not Ned's.
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, i == 3);
    history.UpdateButtons();
    const size_t before = Calls("C0444");
    history.OnPrintUser();
    EXPECT_EQ(Calls("C0444"), before + 2);
    EXPECT_EQ(RequestC0444::Instance()->Count(), 50);

    history.OnItem();
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kItemPage);
    EXPECT_EQ(frame->Context().docNumber, int32_t(f.document));
    frame->SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kHistory);
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, i == 250);
    history.UpdateButtons();
    history.OnUser();
    EXPECT_EQ(frame->CurrentPage(), LenderMainFrame::kPatronPage);
    EXPECT_EQ(frame->Context().patronId, PatronId(kNed));

    frame->SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kHistory);
    history.OnClear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(ReadAll(settings.ReturnLogPath()), "");
}

// The return patron's cash: his balance -12.50 shows 12.50 to pay; 0 does nothing; a refund asks
// "PayToConfirm" and Cancel sends nothing; 12.50 is paid (SUM-P) and PayCash is disabled after.
TEST_F(ReturnDesk, ThePatronPanePaysTheReturnPatronsBalance) {
    std::vector<std::string> asked;
    int answer = 2;
    LoanPatronDialogs dialogs;
    dialogs.payCash = [&](UiWindow *, double, const std::string &text, int *mode) {
        asked.push_back(text);
        *mode = 1;
        return answer;
    };
    SetLoanPatronDialogs(dialogs);
    ASSERT_TRUE(AtDesk());
    Lend(kPaula, "RD-PAULA");
    Scan("RD-PAULA");
    ASSERT_EQ(CurrentLenderSettings()->returnPatronId, PatronId(kPaula));
    auto *balance = dynamic_cast<ANumberDisplay *>(Patron().GetControl(ReturnUserInfo::kBalance, BDLG_NONE));
    auto *amount = dynamic_cast<ANumberEdit *>(Patron().GetControl(ReturnUserInfo::kAmount, BDLG_NONE));
    ASSERT_TRUE(balance && amount);
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), -1250);
    EXPECT_EQ(LoanAmountHundredths(amount->GetValue()), 1250);
    EXPECT_TRUE(Patron().Item(ReturnUserInfo::kPayCash)->Enabled());
    const size_t payments = Calls("C0708");
    amount->SetValue(0);
    Patron().OnPayCash();
    EXPECT_TRUE(asked.empty()) << "nothing to pay";
    amount->SetValue(-5);
    Patron().OnPayCash();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Pay 5.00 back to the patron?");
    EXPECT_EQ(Calls("C0708"), payments) << "Cancel sends nothing";
    answer = 1;
    amount->SetValue(12.5);
    Patron().OnPayCash();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Take 12.50 from the patron?");
    EXPECT_EQ(Calls("C0708"), payments + 1);
    const C0708Message &m = RequestC0708::Instance()->Record().Msg();
    EXPECT_EQ(std::string(m.header.action).substr(0, 5), "SUM-P");
    EXPECT_EQ(LoanAmountHundredths(balance->GetValue()), 0);
    EXPECT_FALSE(Patron().Item(ReturnUserInfo::kPayCash)->Enabled()) << "nothing owed any more";
    // Clear empties the pane: no patron, the cash buttons off.
    Desk().OnClear();
    EXPECT_FALSE(CurrentLenderSettings()->ReturnSessionHasPatron());
    EXPECT_FALSE(Patron().Item(ReturnUserInfo::kNewCash)->Enabled());
    SetLoanPatronDialogs({});
}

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

struct Flag {
    const char *name, *value, *text;
};
std::string ReturnReply(int status, const std::vector<Flag> &flags);
std::string HoldReply(char state);

// A returned loan drives the device: Server marks every item as magnetic media, so the media
// sequence goes out; the item once more, no longer on loan, leaves the line quiet; a loan that
// is no magnetic media (a recorded reply) is demagnetized.
TEST_F(ReturnDesk, AReturnedLoanDrivesTheMagneticMediaDevice) {
    if (std::system("command -v socat >/dev/null 2>&1") != 0) GTEST_SKIP() << "socat is not installed";
    const std::string dir = fs::temp_directory_path() / ("kv-lender-retdev-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    PtyPair pty;
    ASSERT_TRUE(pty.Start(dir + "/device", dir + "/peer"));
    int peer = ::open((dir + "/peer").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    std::ofstream(InstallRoot() + "/lender/tab/lender.ini", std::ios::app)
        << "[MagneticMedia966]\nPort=1\nDevice=" << dir << "/device\nDemagnetizeSequence=RRR\n"
        << "MagneticMediaSequence=SSS\nNeedResponse=N\n";
    ASSERT_TRUE(AtDesk());
    ASSERT_TRUE(Desk().Device() && Desk().Device()->HasPort());
    Lend(kRita, "RD-10");
    Scan("RD-10");
    EXPECT_EQ(ReadPeer(peer, 3), "SSS");
    Scan("RD-10");  // no longer on loan: the device is left alone
    pollfd p{peer, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing more on the line";
    InstallRecordedCall();
    RecordedReplies().push_back(ReturnReply(0, {{"RETURN-ENABLED", "Y", ""}, {"ON-LOAN", "Y", ""}}));
    RecordedReplies().push_back(HoldReply('N'));
    frame->Context().itemBarcode = "B-1";
    Desk().ReturnItem();
    UninstallRecordedCall();
    EXPECT_EQ(ReadPeer(peer, 3), "RRR");
    ::close(peer);
    fs::remove_all(dir);
}

// [Return] PrintReceipt: the receipt of a returned loan, the demo's own page, read back from a
// CUPS queue with the patron and the item on it.
TEST_F(ReturnDesk, AReturnedLoanPrintsItsReceipt) {
    Options("PrintReceipt=Y\n");
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("returns")) << cups.Errors();
    CupsDeskPrinting printing(cups, "returns", "ReturnReceipt");
    ASSERT_TRUE(printing.Ready());
    ASSERT_TRUE(AtDesk());
    Lend(kRita, "RD-11");
    // The log keeps only the newest calls, full after the earlier tests: emptied, it counts.
    if (LibraryDirectory *directory = RequestDirectory()) directory->Transactions().Clear();
    const size_t before = Calls("C0444");
    Scan("RD-11");
    EXPECT_EQ(Calls("C0444"), before + 1);
    const std::string text = printing.PdfText("RD-11");
    EXPECT_NE(text.find("RD-11"), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find(kRita), std::string::npos) << text;
    frame.reset();  // before the desk's printing hooks go
}

// A transfer as Server raises it: with the sublibraries kept apart ([Sublibs] SublibMode Y), an
// item of the west branch returned at the main library's desk belongs to the branch; the desk
// says so and asks Server for the transfer slip to the branch.
TEST(ReturnDeskTransfer, AnItemOfAnotherSublibraryIsSentHome) {
    UseLenderRuntimeFolder("returntransfer");
    ClientServerFixture branch;
    ASSERT_TRUE(branch.Make("kv_lender_transfer_", false, [](DemoRuntime &demo) {
        AddDeskPatron(demo, {kRita, 4, "Override", "Rita", kFullRights});
        std::ofstream(demo.dir() + "/records/items.txt", std::ios::app)
            << "\nBAR RD-WEST\nBIB 000000005\nSUB ZW\nSTA 01\nA95 01\n";
        std::string config = demo.config();
        const size_t at = config.find("(Sublibs)\n");
        ASSERT_NE(at, std::string::npos);
        config.insert(at + 10, "SublibMode        = Y\n");
        ASSERT_TRUE(demo.writeConfig(config));
    }));
    ASSERT_TRUE(branch.Start(LenderServerSetup(branch), 3)) << branch.Errors();
    AddLibraryLine("Demo patrons", kDesk, branch.Address());
    InstallLenderClientFiles();
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    {
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        WireLenderServices();
        LenderMainFrame frame;
        app.SetMainWindow(&frame);
        driver.OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "DESK");
            d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
            d.Press(IDOK);
        });
        ASSERT_TRUE(frame.CreateFrame({0, 0, 1200, 800}));
        app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        ASSERT_EQ(frame.Context().library, kDesk);
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, DeskPatronId(kRita), "RD-WEST", true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        frame.SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
        driver.ExpectBox("belongs to sublibrary ZW", IDOK);
        frame.ItemBar().Edit()->SetText("RD-WEST");
        app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
        EXPECT_TRUE(driver.Unmet().empty()) << "the transfer was not told";
        RequestC0442 &ret = *RequestC0442::Instance();
        std::string text;
        EXPECT_TRUE(ret.HasFlag("TRANSFER", &text, nullptr));
        EXPECT_EQ(text.substr(0, 2), "ZW") << text;
        const C0449Message &slip = RequestC0449::Instance()->Record().Msg();
        EXPECT_EQ(std::string(slip.transfer_sublib).substr(0, 2), "ZW");
        for (const std::string &b : driver.Unexpected()) ADD_FAILURE() << "box: " << b;
        frame.Destroy();
    }
    UnwireLenderServices();
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
    RequestRegistry::DeleteAll();
    branch.Stop();
    branch.Remove();
    RemoveLenderClientFiles();
}

// ---- Replies Server does not give: recorded, with the frame and its print utility real ----

// A C0442 reply as Server writes it: the status, the flags, the loan and the item lines.
std::string ReturnReply(int status, const std::vector<Flag> &flags) {
    static C0442Message m{};
    IFC_IniC0442(&m);
    ServerHeader(m.header, "C0442", status);
    m.no_flags = int32_t(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        std::snprintf(m.flag_line[i].flag_name, sizeof m.flag_line[i].flag_name, "%s", flags[i].name);
        std::snprintf(m.flag_line[i].flag_val, sizeof m.flag_line[i].flag_val, "%s", flags[i].value);
        std::snprintf(m.flag_line[i].flag_text, sizeof m.flag_line[i].flag_text, "%s", flags[i].text);
    }
    m.doc_number = 12;
    m.item_sequence = 1;
    std::string reply = Written(m, IFC_PutC0442);
    MEM_DataFree(&m.item_lines);
    return reply;
}

std::string HoldReply(char state) {
    static C0412Message m{};
    IFC_IniC0412(&m);
    ServerHeader(m.header, "C0412");
    m.hold_state[0] = state;
    m.hold_state[1] = 0;
    return Written(m, IFC_PutC0412);
}

std::string SlipReply(int status) {
    static C0449Message m{};
    IFC_IniC0449(&m);
    ServerHeader(m.header, "C0449", status);
    if (status != 0) std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "No slip printer");
    return Written(m, IFC_PutC0449);
}

std::string LoginRefusal() {
    static C0111Message m{};
    IFC_IniC0111(&m);
    ServerHeader(m.header, "C0111", 12);
    std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "No right to book returns earlier");
    return Written(m, IFC_PutC0111);
}

// The codes of the requests sent to the recording call.
std::vector<std::string> SentCodes() {
    std::vector<std::string> codes;
    for (const std::string &r : SentRequests()) codes.push_back(r.substr(0, 5));
    return codes;
}

class ReturnDeskReplies : public ReturnDesk {
protected:
    void TearDown() override {
        UninstallRecordedCall();
        ReturnDesk::TearDown();
    }
    // The desk returns the item of the context over the recorded replies.
    void Return(const std::vector<RecordedAnswer> &replies) {
        InstallRecordedCall();
        for (const RecordedAnswer &r : replies) RecordedReplies().push_back(r);
        frame->Context().itemBarcode = "B-1";
        Desk().ReturnItem();
        UninstallRecordedCall();
    }
};

const Flag kEnabled = {"RETURN-ENABLED", "Y", ""};

// The flags Server's demo does not raise, one row each: the box, the sounds and the requests the
// desk sent after its C0442.
TEST_F(ReturnDeskReplies, EachFlagOfTheReplyEndsAsItShould) {
    Options("ShowHoldList=Y\nCirculationNote=Y\nShowRecallMessage=Y\nReturnOptions.LateReturnMessage=1\n"
            "ShowLoanMessage=Y\n");
    ASSERT_TRUE(AtDesk());
    struct Row {
        const char *what;
        std::vector<RecordedAnswer> replies;
        std::vector<std::string> boxes;
        std::vector<std::string> sounds;
        std::vector<std::string> sent;
    } const rows[] = {
        {"no RETURN-ENABLED",
         {ReturnReply(0, {{"RETURN-ENABLED", "N", "07   Reference copy"}})},
         {"was not on loan", "may not be returned: 07 Reference copy"},
         {"ReturnDenied"},
         {"C0442"}},
        {"remote",
         {ReturnReply(0, {kEnabled, {"REMOTE", "Y", "L-OTHOther library"}})},
         {"another library: L-OTH Other library"},
         {"RemoteReturn"},
         {"C0442"}},
        {"interlibrary lending",
         {ReturnReply(0, {kEnabled, {"ILL-LEND", "Y", "ILL-77              Lent to the town"}})},
         {"interlibrary loan to another library: ILL-77 Lent to the town"},
         {"ReturnIllLend"},
         {"C0442"}},
        // Not on loan: the note, the recall and late messages and the hold check still run.
        {"not on loan with a note",
         {ReturnReply(0, {kEnabled, {"ON-LOAN", "N", ""}, {"LENDER-NOTE", "Y", "Spine loose"}, {"RECALLED", "Y", ""},
                          {"LATE-RETURN", "Y", ""}}),
          HoldReply('S')},
         {"was not on loan", "Circulation note: Spine loose", "returned late", "recalled", "on the hold shelf"},
         {},
         {"C0442", "C0412"}},
        // A transfer with a hold: the slip, and "Holdings" in place of the hold list.
        {"transfer and hold",
         {ReturnReply(0, {kEnabled, {"ITEM-TRANSFER", "Y", "HB   Main library"}}), SlipReply(0), HoldReply('Y')},
         {"was not on loan", "belongs to sublibrary HB Main library", "A hold waits"},
         {"ItemTransfer"},
         {"C0442", "C0449", "C0412"}},
        // A failed slip is shown; the return goes on with the notes and the hold check.
        {"failed slip",
         {ReturnReply(0, {kEnabled, {"TRANSFER", "Y", "HB   Main library"}, {"LENDER-NOTE", "Y", "Spine loose"}}),
          SlipReply(15), HoldReply('N')},
         {"was not on loan", "belongs to sublibrary HB Main library", "No slip printer", "Circulation note: Spine loose"},
         {"ItemTransfer"},
         {"C0442", "C0449", "C0412"}},
    };
    size_t unmet = 0, unexpected = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string &b : r.boxes) driver->ExpectBox(b, IDOK);
        size_t mark = SoundMark();
        Return(r.replies);
        EXPECT_EQ(SoundsSince(mark), r.sounds);
        EXPECT_EQ(SentCodes(), r.sent);
        EXPECT_EQ(driver->Unmet().size(), unmet) << "a box expected was not shown";
        EXPECT_EQ(driver->Unexpected().size(), unexpected) << "a box shown was not expected";
        unmet = driver->Unmet().size();
        unexpected = driver->Unexpected().size();
        EXPECT_TRUE(RecordedReplies().empty()) << "every reply asked for";
    }
    const C0449Message &slip = RequestC0449::Instance()->Record().Msg();
    EXPECT_EQ(std::string(slip.transfer_sublib).substr(0, 2), "HB");
}

// A fast return whose reply lists checks still prints its receipt ([Return] PrintReceipt y):
// the checks are shown without OK, then the print file the reply names is fetched (Server, which
// did not write it, refuses the transfer).
TEST_F(ReturnDeskReplies, AFastReturnWithChecksStillPrints) {
    Options("PrintReceipt=y\n");
    std::ofstream(InstallRoot() + "/lender/tab/lender.ini", std::ios::app) << "[FastLender]\nStartMode=R\n";
    ASSERT_TRUE(AtDesk());
    static C0453Message m{};
    IFC_IniC0453(&m);
    ServerHeader(m.header, "C0453");
    std::snprintf(m.prtfile, sizeof m.prtfile, "%s", "/nowhere/ret-receipt.prt");
    const std::string entry = Entry("0117NIThe item was claimed returned");
    m.no_error_lines = 1;
    MEM_DataMoveX(&m.error_lines, uint32_t(entry.size()), 1024, entry.data());
    const std::string reply = Written(m, IFC_PutC0453);
    MEM_DataFree(&m.error_lines);
    InstallRecordedCall();
    RecordedReplies().push_back(reply);
    // Server has no such file: the fetch of the receipt is refused, which shows it was asked for.
    driver->ExpectBox("The file transfer failed", IDOK);
    FastLender dialog(nullptr);
    bool listed = false;
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        app->AdvanceClock(2);
        app->RunUntilIdle();
        driver->OnNextModal([&](UiTestDriver &c) {
            listed = true;
            EXPECT_FALSE(c.Control(IDOK) && c.Control(IDOK)->Visible()) << "no OK for a return";
            c.Press(IDCANCEL);
        });
        d.TypeInto(FastLender::kItem, "B-1");
        d.Press(FastLender::kOk);
        d.ActIn(dialog);
        d.Press(IDCANCEL);
    });
    UninstallRecordedCall();
    EXPECT_TRUE(listed);
    ASSERT_GE(SentRequests().size(), 1u);
    EXPECT_EQ(SentRequests()[0].substr(0, 5), "C0453");
    ASSERT_EQ(RequestC0453::Instance()->Entries().size(), 1u);
    EXPECT_TRUE(driver->Unmet().empty()) << "the receipt's file was asked of Server";
}

// A refused C0111 (recorded) shows its message and starts no override: no date is asked.
TEST_F(ReturnDeskReplies, ARefusedConsentStartsNoOverride) {
    ASSERT_TRUE(AtDesk());
    const std::string plain = CurrentReturnTree()->RootText();
    InstallRecordedCall();
    RecordedReplies().push_back(LoginRefusal());
    driver->ExpectBox("No right to book returns earlier", IDOK);
    Desk().OnDateOverride();
    UninstallRecordedCall();
    EXPECT_EQ(SentCodes(), std::vector<std::string>{"C0111"});
    EXPECT_NE(SentRequests()[0].find("RETURN-DATE"), std::string::npos);
    EXPECT_FALSE(Desk().OverrideActive());
    EXPECT_EQ(CurrentReturnTree()->RootText(), plain);
}

// ---- Fast circulation ----

class FastDesk : public ReturnDesk {
protected:
    void FastIni(const std::string &text) {
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini", std::ios::app) << "[FastLender]\n" << text;
    }
    // The dialog run modally with the steps; its end code.
    int Run(std::function<void(UiTestDriver &)> steps) {
        FastLender dialog(nullptr);
        shown_ = &dialog;
        int code = driver->RunModal(dialog, nullptr, [this, steps](UiTestDriver &d) {
            app->AdvanceClock(2);  // the focus timer
            app->RunUntilIdle();
            steps(d);
            d.Press(IDCANCEL);
        });
        shown_ = nullptr;
        return code;
    }
    // The barcode typed and Ok pressed; the driver back in the dialog after a check list.
    void Scan(UiTestDriver &d, const std::string &barcode) {
        d.TypeInto(FastLender::kItem, barcode);
        d.Press(FastLender::kOk);
        d.ActIn(*shown_);
    }
    FastLender *shown_ = nullptr;
    // Whether Server still holds the print file it named (a fetched receipt is taken away).
    static bool OnServer(const std::string &name) {
        if (name.empty()) return false;
        if (fs::path(name).is_absolute()) return fs::exists(name);
        for (const auto &e : fs::recursive_directory_iterator(server.Runtime().dir()))
            if (e.path().filename() == fs::path(name).filename()) return true;
        return false;
    }
};

// StartMode "r" opens in return mode: the patron fields hidden, the item edit focused.
TEST_F(FastDesk, StartModeROpensInReturnMode) {
    FastIni("StartMode=r\n");
    ASSERT_TRUE(AtDesk());
    Run([](UiTestDriver &d) {
        EXPECT_EQ(d.Checked(FastLender::kReturnRadio), 1);
        EXPECT_EQ(d.Checked(FastLender::kLoanRadio), 0);
        EXPECT_FALSE(d.Control(FastLender::kPatron)->Visible());
        EXPECT_FALSE(d.Control(FastLender::kPatronLabel)->Visible());
        EXPECT_EQ(d.FocusedId(), FastLender::kItem);
        EXPECT_EQ(d.Control(FastLender::kOk)->Text(), "Return");
        // F5 switches to loan mode; the focus stays.
        d.PressKey(0x74);  // F5
        EXPECT_EQ(d.Checked(FastLender::kLoanRadio), 1);
        EXPECT_TRUE(d.Control(FastLender::kPatron)->Visible());
        EXPECT_EQ(d.FocusedId(), FastLender::kItem);
    });
}

// Loans: a check overridden for one item is carried with the patron's next loan and dropped
// for another patron; a patron without the right sees the checks without OK; blanks collapse.
TEST_F(FastDesk, LoansCarryTheOverriddenCodesOfTheirPatron) {
    ASSERT_TRUE(AtDesk());
    RequestC0453 &fast = *RequestC0453::Instance();
    fast.ClearAll();
    Run([&](UiTestDriver &d) {
        EXPECT_EQ(d.FocusedId(), FastLender::kPatron);
        d.TypeInto(FastLender::kPatron, std::string("  ") + kRita + "  ");
        driver->OnNextModal([](UiTestDriver &c) {
            EXPECT_TRUE(c.Enabled(IDOK)) << "every check may be overridden";
            c.Press(IDOK);
        });
        Scan(d, "FL-NOLEND1");
        EXPECT_EQ(std::string(fast.Record().Msg().key_data).substr(0, std::strlen(kRita)), kRita) << "blanks dropped";
        EXPECT_TRUE(fast.Entries().empty()) << "lent with the override";
        ASSERT_FALSE(fast.ConfirmedNumbers().empty());
        const std::vector<int32_t> codes = fast.ConfirmedNumbers();
        EXPECT_EQ(d.Text(FastLender::kItem), "") << "ready for the next item";
        EXPECT_EQ(d.Text(FastLender::kPatron), std::string("  ") + kRita + "  ") << "the patron stays";
        driver->OnNextModal([](UiTestDriver &c) { c.Press(IDOK); });
        Scan(d, "FL-NOLEND2");
        EXPECT_EQ(fast.ConfirmedNumbers(), codes) << "the second LOAN carries the code";
        // Another patron: none carried; without the right OK stays disabled.
        d.Control(FastLender::kPatron)->SetText("");
        d.TypeInto(FastLender::kPatron, kNora);
        driver->OnNextModal([](UiTestDriver &c) {
            EXPECT_FALSE(c.Enabled(IDOK));
            c.Press(IDCANCEL);
        });
        Scan(d, "FL-NOLEND3");
        EXPECT_TRUE(fast.ConfirmedNumbers().empty());
        // Blanks inside a barcode collapse to one; none at the ends.
        driver->ExpectBox("", IDOK);
        Scan(d, " FL   1 ");
        EXPECT_EQ(std::string(fast.Record().Msg().barcode), "FL 1");
    });
    for (const std::string &t : driver->Unmet()) ADD_FAILURE() << "not shown: " << t;
}

// Receipts: [Loan] PrintReceipt "2" and [Return] PrintReceipt "y" fetch the receipt Server
// wrote (Server's print file is taken away); without them it stays on Server.
TEST_F(FastDesk, ReceiptsFollowTheDeskSettings) {
    ASSERT_TRUE(AtDesk());
    RequestC0453 &fast = *RequestC0453::Instance();
    std::string kept;
    Run([&](UiTestDriver &d) {
        d.TypeInto(FastLender::kPatron, kRita);
        Scan(d, "FL-1");
        EXPECT_TRUE(fast.Entries().empty());
        kept = fast.PrintFile();
    });
    EXPECT_TRUE(OnServer(kept)) << "PrintReceipt 0: left on Server: " << kept;
    Options("PrintReceipt=y\n");
    std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini", std::ios::app) << "[Loan]\nPrintReceipt=2\n";
    frame.reset();
    ASSERT_TRUE(AtDesk());
    std::string loan, returned;
    Run([&](UiTestDriver &d) {
        d.TypeInto(FastLender::kPatron, kRita);
        Scan(d, "FL-2");
        loan = fast.PrintFile();
        d.PressKey(0x75);  // F6
        Scan(d, "FL-1");
        returned = fast.PrintFile();
    });
    EXPECT_FALSE(loan.empty());
    EXPECT_FALSE(returned.empty());
    EXPECT_FALSE(OnServer(loan)) << "the loan's receipt fetched: " << loan;
    EXPECT_FALSE(OnServer(returned)) << "the return's receipt fetched: " << returned;
}

}  // namespace
