// The patron's loan page headless against the real Server on the demo runtime, as the desk
// uses it: a patron of the test's own with 25 loans (renewable ones, two on hold for another
// patron, one lost, one at its renewal limit) paged as the list scrolls and renewed all at
// once under each of the run's settings, the request trace read from the client's traffic
// log; a second patron whose loans are renewed, re-dated, returned, noted, lost (the bill
// printed on a CUPS queue of the test's own) and claimed returned one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/base_dialog.h"
#include "client/frame/login.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/shared/fast_catalogue.h"
#include "client/shared/key_parsers.h"
#include "client/testing/cups_scheduler.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = kDeskLibrary;
const DeskPatron kMany{"20009200000004", 4, "Many", "Mia", kFullRights};
const DeskPatron kHolder{"20009200000005", 5, "Holder", "Hal", kFullRights};
const DeskPatron kSmall{"20009200000006", 6, "Small", "Sid", kFullRights};
constexpr int kLoans = 25;
// Of Many's loans: two on hold for Holder, one lost, one at its renewal limit (status 04).
const std::set<int> kHeld{5, 7};
constexpr int kLostItem = 10, kLimitItem = 25;
constexpr int kSmallLoans = 6;  // LS-1 ... LS-6; LS-2 has a replacement cost
constexpr int kAskFirst = 6378, kAskSecond = 6379, kAskAmount = 6401;

std::string itemBarcode(int k) {
    char b[16];
    std::snprintf(b, sizeof b, "LN-%02d", k);
    return b;
}

struct LoanId {
    int32_t doc = 0, sequence = 0;
    bool operator<(const LoanId &o) const { return doc != o.doc ? doc < o.doc : sequence < o.sequence; }
};
std::map<std::string, LoanId> items;  // by barcode
std::set<LoanId> held, refusedLoans;
LoanId lostLoan, limitLoan;

std::string replaced(std::string text, const std::string &anchor, const std::string &insert) {
    size_t at = text.find(anchor);
    if (at == std::string::npos) return text;
    return text.insert(at + anchor.size(), insert);
}

class UserLoans : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("loans");
        ASSERT_TRUE(server.Make("kv_lender_loans_", true));
        DemoRuntime &demo = server.Runtime();
        const std::string d = demo.dir();
        for (const DeskPatron *p : {&kMany, &kHolder, &kSmall})
            AddDeskPatron(demo, *p);
        // The items' record numbers follow the demo's own items.
        int base = 0;
        {
            std::ifstream in(d + "/records/items.txt");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("BAR ", 0) == 0) ++base;
        }
        for (int k = 1; k <= kLoans; ++k)
            AddDeskItem(demo, itemBarcode(k), k <= 24 ? k : 2, k == kLimitItem ? "04" : "01");
        for (int k = 1; k <= kSmallLoans; ++k)
            AddDeskItem(demo, "LS-" + std::to_string(k), 17 + k, "01", k == 2 ? "A86 12,50\n" : "");
        // The lost loan and the one at its limit are stored as loans of the item's number.
        {
            std::ofstream loans(d + "/records/loans.txt", std::ios::app);
            char text[400];
            std::snprintf(text, sizeof text,
                          "\nIDN %09d\nITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 L\n101 20240201\n"
                          "103 20240229\n104 2359\n110 01\n111 01\n",
                          base + kLostItem, base + kLostItem, kMany.number);
            loans << text;
            std::snprintf(text, sizeof text,
                          "\nIDN %09d\nITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 A\n101 20240201\n"
                          "103 20240229\n104 2359\n110 04\n111 01\n122 1\n",
                          base + kLimitItem, base + kLimitItem, kMany.number);
            loans << text;
        }
        // Status 04 lends and renews, once; renewals cost nothing, so that the patron's
        // balance never blocks the runs.
        {
            std::string path = d + "/data/sublib_params.txt";
            std::ifstream in(path);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            text = replaced(text, "(ItemPermissionZB)\n", "04=LOAN=Y,HOLD=Y,RENEW=Y,RESERVE=Y,RECALL=Y\n");
            text = replaced(text, "(LimitZB)\n", "0401=LOAN=20,HOLD=10,RENEW=1\n");
            for (size_t at = text.find("RENEW=0.50"); at != std::string::npos; at = text.find("RENEW=0.50"))
                text.replace(at, 10, "RENEW=0.00");
            // The run's own loan rule for status 01, whatever the demo's is: a loan may be
            // renewed from a week before its due date, for three days from the renewal, so
            // that each setting's Renew All finds the loans renewable again.
            const size_t rule = text.find("\n01##=LOAN=");
            ASSERT_NE(rule, std::string::npos);
            text.replace(rule + 1, text.find('\n', rule + 1) - rule - 1,
                         "01##=LOAN=+28,LOANHOLD=+14,RENEWMIN=7,RENEWMAX=3,LATE=0,RECALLMIN=7,RECALLMAX=14");
            std::ofstream(path) << text;
        }
        std::ofstream(d + "/clock") << "20240201 1000\n";
        ClientServerSetup setup = LenderServerSetup(server);
        setup.serverConfig += "(Test)\nClock = " + d + "/clock\n";
        ASSERT_EQ(StartDesk(server, setup), "");
        InstallLenderClientFiles();
        std::ofstream(InstallRoot() + "/vembacom/tab/vembacom.ini", std::ios::app) << "[General]\nRawLog=Y\n";

        const std::string many = DeskPatronId(kMany.barcode), holder = DeskPatronId(kHolder.barcode),
                          small = DeskPatronId(kSmall.barcode);
        ASSERT_NE(many, "");
        RequestResult out;
        RequestC0461 &item = *RequestC0461::Instance();
        auto find = [&](const std::string &barcode) {
            item.ByBarcode(out, kDesk, barcode);
            EXPECT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
            items[barcode] = {item.DocNumber(), item.ItemSequence()};
        };
        for (int k = 1; k <= kLoans; ++k) {
            find(itemBarcode(k));
            if (k == kLostItem || k == kLimitItem) continue;
            Lend(many, itemBarcode(k));
        }
        for (int k = 1; k <= kSmallLoans; ++k) {
            find("LS-" + std::to_string(k));
            Lend(small, "LS-" + std::to_string(k));
        }
        lostLoan = items[itemBarcode(kLostItem)];
        limitLoan = items[itemBarcode(kLimitItem)];
        refusedLoans = {limitLoan};
        RequestC0425 &hold = *RequestC0425::Instance();
        for (int k : kHeld) {
            const LoanId id = items[itemBarcode(k)];
            held.insert(id);
            refusedLoans.insert(id);
            hold.Get(out, kDesk, holder, id.doc, id.sequence);
            hold.Put(out, kDesk, holder, id.doc, id.sequence, true);
            ASSERT_EQ(out.error_code, 0) << out.error_text;
        }
        // Within a week of the due date: the loans may be renewed.
        SetDay("20240228 1000");
        RequestRegistry::DeleteAll();
        WireLenderPatronTab();
    }
    static void TearDownTestSuite() {
        SetPatronPageMakers({});
        RequestRegistry::DeleteAll();
        server.Close();
        RemoveLenderClientFiles();
    }

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        fs::remove(InstallRoot() + "/lender/tab/lender.ini");
    }
    static void SetDay(const char *stamp) { std::ofstream(server.Runtime().dir() + "/clock") << stamp << "\n"; }
    static void Lend(const std::string &id, const std::string &barcode) {
        RequestC0441 &loan = *RequestC0441::Instance();
        RequestResult out;
        loan.ClearOverrides();
        loan.Send(out, kDesk, id, barcode, true);
        ASSERT_EQ(out.error_code, 0) << barcode << ": " << out.error_text;
    }
    void LenderIni(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << text;
    }
    // The frame at the desk's library with the patron's loan page shown.
    UserLoan &Open(const DeskPatron &p) {
        frame = std::make_unique<LenderMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "DESK");
            d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
            d.Press(IDOK);
        });
        EXPECT_TRUE(frame->CreateFrame({0, 0, 1200, 800}));
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        EXPECT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, p.barcode), 0);
        ClearTrace();
        frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kLoan);
        auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
        auto *view = dynamic_cast<UserLoan *>(layout.Loan());
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(view->ExpandView(), dynamic_cast<UserLoanExpand *>(layout.LoanExpand()));
        driver->ActIn(*view);
        return *view;
    }
    // A button of the view pressed, the driver acting in the view again after any dialog.
    void PressIn(UiWindow &view, int id) {
        driver->ActIn(view);
        driver->Press(id);
        driver->ActIn(view);
    }
    AListBox &List(UserLoan &view) { return *view.GetAListBox(UserLoan::kList); }
    AListBox &Results(UserLoan &view) { return *view.ExpandView()->GetAListBox(UserLoanExpand::kResults); }
    static PatronLoanKey KeyOf(AListBox &list, int index) {
        std::string text;
        PatronLoanKey key{};
        list.GetLineKey(&text, index);
        ParsePatronLoanKey(&key, text.c_str());
        return key;
    }
    static int IndexOf(AListBox &list, const LoanId &id) {
        for (int i = 0; i < list.Count(); ++i) {
            PatronLoanKey k = KeyOf(list, i);
            if (k.doc_number == id.doc && k.item_sequence == id.sequence) return i;
        }
        return -1;
    }
    // Scrolls the list to its end once: the next page follows.
    void ScrollPastEnd(UserLoan &view) {
        driver->ClickListLine(UserLoan::kList, List(view).Count() - 1);
        driver->PressKey(VK_DOWN);
    }

    // The request trace: the code and action of every request the client sent since the last
    // ClearTrace, of the loan requests (C0407, C0411, C0445) alone.
    static std::string LogPath() { return BuildDataProgramPath({"files", "pc_server_io.log"}); }
    static void ClearTrace() { std::ofstream(LogPath(), std::ios::trunc); }
    static std::vector<std::string> Trace(const std::set<std::string> &codes = {"C0407", "C0411", "C0445"}) {
        std::vector<std::string> trace;
        std::ifstream in(LogPath());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("OUT ", 0) != 0) continue;
            size_t at = line.find("] ");
            if (at == std::string::npos) continue;
            std::string record = line.substr(at + 2);
            record.resize(20, ' ');
            std::string code = record.substr(0, 5), action = record.substr(10, 10);
            action.erase(action.find_last_not_of(' ') + 1);
            if (codes.count(code)) trace.push_back(code + " " + action);
        }
        return trace;
    }
    static std::string Joined(const std::vector<std::string> &v) {
        std::string s;
        for (const std::string &t : v) s += t + "\n";
        return s;
    }

    // Answers the modal dialogs as they come (the hook runs only inside a modal loop): LoanRenew
    // with its date, the check lists by checksAnswer, BorPresent by presentAnswer, the amount
    // question with amount; any other (the print file's transfer, which runs on a timer of
    // 1 ms) is given the time.
    struct Answers {
        int checksAnswer = IDOK;
        int presentAnswer = IDCANCEL;
        bool present = true;
        double amount = 0;
        int checkLists = 0, presents = 0, renews = 0, amounts = 0;
    };
    void AnswerDialogs(Answers &a) {
        driver->OnNextModal([this, &a](UiTestDriver &d) {
            // Armed again last: arming replaces (destroys) this very hook.
            UserLoans *self = this;
            Answers &answers = a;
            UiWindow *top = app->Focus() ? app->Focus()->TopLevel() : nullptr;
            if (auto *ask = dynamic_cast<AskAmountDlg *>(top)) {
                ++answers.amounts;
                if (ANumberEdit *amount = ask->GetFloatEdit(kAskAmount)) amount->SetValue(answers.amount);
                d.Press(IDOK);
            } else if (dynamic_cast<LoanRenew *>(top)) {
                ++answers.renews;
                d.Press(LoanRenew::kOk);
            } else if (dynamic_cast<ErrorListDlg *>(top)) {
                ++answers.checkLists;
                d.Press(answers.checksAnswer);
            } else if (dynamic_cast<BorPresent *>(top)) {
                ++answers.presents;
                if (answers.present != (d.Checked(BorPresent::kPresent) == 1)) d.Press(BorPresent::kPresent);
                d.Press(answers.presentAnswer);
            } else {
                app->AdvanceClock(1);
            }
            self->AnswerDialogs(answers);
        });
    }
};

// 25 loans arrive as 10, 20 and 25 as the list is scrolled; the buttons follow the selected
// loan's status; a sort change starts again from the first loan; a result line past the
// fetched loans changes nothing.
TEST_F(UserLoans, LoansPageAsTheListScrollsAndButtonsFollowTheStatus) {
    UserLoan &view = Open(kMany);
    AListBox &list = List(view);
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(Joined(Trace()), "C0407 LIST\n");
    EXPECT_TRUE(driver->Enabled(UserLoan::kRenewAll));
    ScrollPastEnd(view);
    EXPECT_EQ(list.Count(), 20);
    ScrollPastEnd(view);
    EXPECT_EQ(list.Count(), 25);
    ScrollPastEnd(view);
    EXPECT_EQ(list.Count(), 25);
    EXPECT_EQ(Joined(Trace()), "C0407 LIST\nC0407 LIST\nC0407 LIST\n");
    std::set<LoanId> listed;
    for (int i = 0; i < list.Count(); ++i) listed.insert({KeyOf(list, i).doc_number, KeyOf(list, i).item_sequence});
    EXPECT_EQ(listed.size(), 25u);

    const int lost = IndexOf(list, lostLoan), active = IndexOf(list, items["LN-01"]);
    ASSERT_GE(lost, 0);
    ASSERT_GE(active, 0);
    const struct {
        int index;
        char status;
        bool renew, changeDate, lost, claim;
    } cases[] = {{active, 'A', true, true, true, true}, {lost, 'L', false, false, false, false}};
    for (const auto &c : cases) {
        driver->ClickListLine(UserLoan::kList, c.index);
        EXPECT_EQ(view.Key().status, c.status);
        EXPECT_EQ(driver->Enabled(UserLoan::kRenew), c.renew) << c.status;
        EXPECT_EQ(driver->Enabled(UserLoan::kChangeDate), c.changeDate) << c.status;
        EXPECT_EQ(driver->Enabled(UserLoan::kLost), c.lost) << c.status;
        EXPECT_EQ(driver->Enabled(UserLoan::kClaimReturn), c.claim) << c.status;
        for (int on : {UserLoan::kDelete, UserLoan::kItem, UserLoan::kNote, UserLoan::kRenewAll})
            EXPECT_TRUE(driver->Enabled(on)) << c.status << " " << on;
    }
    // A disabled command does nothing, also when called.
    driver->ClickListLine(UserLoan::kList, lost);
    ClearTrace();
    view.OnRenew();
    view.OnClaimReturn();
    EXPECT_TRUE(Trace().empty()) << Joined(Trace());

    // A result line whose loan position lies past the fetched lines changes nothing.
    LenderContext &c = frame->Context();
    c.renewPosition = list.Count();
    c.renewDocument = items["LN-01"].doc;
    c.renewSequence = items["LN-01"].sequence;
    view.SelectResultLoan();
    EXPECT_EQ(list.Selection(), lost);
    EXPECT_FALSE(ParseRenewResultKey("12", nullptr, nullptr, nullptr));

    ClearTrace();
    view.OnSortChange();
    EXPECT_EQ(list.Count(), 10);
    EXPECT_EQ(list.Selection(), 0);
    EXPECT_EQ(Joined(Trace()), "C0407 LIST\n");
}

// The sort box names the library's loan sorts in words as Server gives them, the remembered
// sort ("001") shown chosen; no entry shows a sort's code.
TEST_F(UserLoans, TheSortBoxShowsTheSortsInWords) {
    UserLoan &view = Open(kMany);
    UiWindow *box = view.FindChild(UserLoan::kSort);
    ASSERT_NE(box, nullptr);
    // The demo's three loan sorts sort alike, by the due date; their words tell them apart by
    // the name a request gives them (DUE, sort keys 4 and 1), never by the bare code.
    const std::vector<std::string> &shown = box->Items();
    const std::vector<std::string> expected = {"None", "Due date", "Due date (sort key 4)",
                                               "Due date (sort key 1)"};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size());
    EXPECT_EQ(view.SortType(), "001");
    ASSERT_GE(box->Selection(), 1);
    EXPECT_EQ(shown[size_t(box->Selection())], "Due date (sort key 1)");
}

// Renew All over the 25 loans under each setting: the requests sent, the questions asked,
// the loans left flagged and the result lines, against what each setting should give.
TEST_F(UserLoans, RenewAllSendsWhatTheSettingsAllow) {
    struct Case {
        const char *ini;
        int checksAnswer;
        bool forced;     // the refused loans are renewed by force
        int checkLists;  // questions asked
    } cases[] = {
        {"DisplayRenewAllCheckWindows=Y\n", IDOK, true, 3},
        {"DisplayRenewAllCheckWindows=Y\n", IDCANCEL, false, 3},
        {"DisplayRenewAllCheckWindows=N\nOverrideRenewAllChecks=N\n", IDOK, false, 0},
        {"DisplayRenewAllCheckWindows=N\nOverrideRenewAllChecks=y\n", IDOK, true, 0},
        // The hold granted once covers the second loan on hold: two questions.
        {"DisplayRenewAllCheckWindows=Y\nRenewOverrideAllSimilar=Y\n", IDOK, true, 2},
        {"DisplayRenewAllCheckWindows=Y\nRenewOverrideAllSimilar=Y\n", IDCANCEL, false, 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.ini) + (k.checksAnswer == IDOK ? "OK" : "Cancel"));
        LenderIni(std::string("[LoanList]\n") + k.ini + "WantBorListOnRenewAll=N\n");
        UserLoan &view = Open(kMany);
        AListBox &list = List(view);
        // Every loan in the order the list has them.
        std::vector<PatronLoanKey> keys;
        ScrollPastEnd(view);
        ScrollPastEnd(view);
        ASSERT_EQ(list.Count(), kLoans);
        for (int i = 0; i < list.Count(); ++i) keys.push_back(KeyOf(list, i));
        view.Refresh();
        ASSERT_EQ(list.Count(), 10);

        std::vector<std::string> want{"C0445 CHECK", "C0407 LIST", "C0407 LIST"};
        std::set<int> flagged;
        for (size_t j = 0; j < keys.size(); ++j) {
            const LoanId id{keys[j].doc_number, keys[j].item_sequence};
            if (keys[j].status != 'A') {
                EXPECT_EQ(id.doc, lostLoan.doc);
                continue;
            }
            want.push_back("C0445 AUTO");
            const bool refused = refusedLoans.count(id) > 0;
            if (refused && k.forced) want.push_back("C0445 FORCE-AUTO");
            if (!refused || k.forced) want.push_back("C0407 LINE");
            if (refused && !k.forced) flagged.insert(int(j));
        }
        want.push_back("C0407 LIST");

        Answers answers;
        answers.checksAnswer = k.checksAnswer;
        AnswerDialogs(answers);
        ClearTrace();
        PressIn(view, UserLoan::kRenewAll);
        EXPECT_EQ(Joined(Trace()), Joined(want));
        EXPECT_EQ(answers.renews, 1);
        EXPECT_EQ(answers.checkLists, k.checkLists);
        EXPECT_EQ(answers.presents, 0);

        // The list shows the first ten again, the unrenewed loans among them flagged.
        ASSERT_EQ(list.Count(), 10);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.LineFlag(i) != 0, flagged.count(i) > 0) << i;
        // Refused loans keep their check lines as results; the lost loan adds none.
        std::set<LoanId> resulted;
        AListBox &results = Results(view);
        for (int i = 0; i < results.Count(); ++i) {
            std::string key;
            results.GetLineKey(&key, i);
            int position = 0;
            LoanId id;
            ASSERT_TRUE(ParseRenewResultKey(key, &position, &id.doc, &id.sequence)) << key;
            EXPECT_EQ(keys[size_t(position - 1)].doc_number, id.doc);
            resulted.insert(id);
        }
        EXPECT_EQ(resulted.count(lostLoan), 0u);
        for (const LoanId &id : refusedLoans) EXPECT_EQ(resulted.count(id), 1u) << id.doc;
        EXPECT_EQ(results.Count(), int(frame->Context().renewLines.size()));

        // Choosing a refused loan's result line selects its loan when it is among the lines.
        for (int i = 0; i < results.Count(); ++i) {
            std::string key;
            results.GetLineKey(&key, i);
            int position = 0;
            LoanId id;
            ParseRenewResultKey(key, &position, &id.doc, &id.sequence);
            driver->ActIn(*view.ExpandView());
            driver->ClickListLine(UserLoanExpand::kResults, i);
            // The list is sorted anew after the run: the loan is found by its key.
            if (position - 1 < list.Count() && IndexOf(list, id) >= 0)
                EXPECT_EQ(list.Selection(), IndexOf(list, id));
        }
        frame.reset();
    }
}

// Cancel in the server wait of the fifth loan's renewal ends the run after it: the loans
// before it were renewed and their results stay, nothing after it is sent.
TEST_F(UserLoans, CancelInTheWaitEndsTheRunAfterTheCurrentLoan) {
    LenderIni("[LoanList]\nDisplayRenewAllCheckWindows=N\nWantBorListOnRenewAll=N\n");
    UserLoan &view = Open(kMany);
    Answers answers;
    AnswerDialogs(answers);
    bool cancelled = false;
    UiApp *ui = app.get();
    SetSocketPump([&cancelled, ui] {
        C0445Message &m = RequestC0445::Instance()->Record().Msg();
        if (!cancelled && m.line_number == 5 && std::strncmp(m.header.action, "AUTO", 4) == 0) {
            cancelled = true;
            ui->RequestCancel();
        }
        if (ui->TakeCancel()) SetSocketCancel(true);
    });
    ClearTrace();
    PressIn(view, UserLoan::kRenewAll);
    SetSocketPump(nullptr);
    EXPECT_TRUE(cancelled);
    std::vector<std::string> trace = Trace();
    int autos = 0;
    for (const std::string &t : trace) autos += t == "C0445 AUTO";
    EXPECT_LE(autos, 5) << Joined(trace);
    EXPECT_GE(autos, 4) << Joined(trace);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "C0407 LIST");
    EXPECT_EQ(List(view).Count(), 10);
    EXPECT_FALSE(frame->Context().renewLines.empty());
}

// With the renewal list wanted ("n" does not switch it off) the list is printed for the
// patron present: C0411 RENEW-LIST with "BorListRenewAll", the file on the queue.
TEST_F(UserLoans, RenewAllPrintsTheRenewalListUnlessSwitchedOff) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("renewals")) << cups.Errors();
    CupsDeskPrinting desk(cups, "renewals", "BorListRenewAll");
    ASSERT_TRUE(desk.Ready());
    LenderIni("[LoanList]\nDisplayRenewAllCheckWindows=N\nWantBorListOnRenewAll=n\n");
    UserLoan &view = Open(kMany);
    Answers answers;
    answers.presentAnswer = BorPresent::kContinue;
    AnswerDialogs(answers);
    ClearTrace();
    PressIn(view, UserLoan::kRenewAll);
    EXPECT_EQ(answers.presents, 1);
    std::vector<std::string> trace = Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "C0411 ");
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    const std::string printed = desk.PdfText(kMany.surname);
    EXPECT_NE(printed.find(kMany.surname), std::string::npos) << printed << "\n" << desk.LpRecord() << cups.Errors();
    frame.reset();

    // Cancel in the presence question prints nothing.
    LenderIni("[LoanList]\nDisplayRenewAllCheckWindows=N\n");
    UserLoan &again = Open(kMany);
    Answers cancel;
    AnswerDialogs(cancel);
    ClearTrace();
    driver->ActIn(again);
    PressIn(again, UserLoan::kRenewAll);
    EXPECT_EQ(cancel.presents, 1);
    for (const std::string &t : Trace()) EXPECT_NE(t, "C0411 ");
}

// Renew and ChangeDate refresh only their own line; a refresh that fails keeps the old line.
TEST_F(UserLoans, RenewAndChangeDateRefreshOnlyTheirLine) {
    UserLoan &view = Open(kSmall);
    AListBox &list = List(view);
    ASSERT_EQ(list.Count(), kSmallLoans);
    std::vector<std::string> before(list.Count());
    for (int i = 0; i < list.Count(); ++i) list.GetLine(&before[size_t(i)], i);

    driver->ClickListLine(UserLoan::kList, 1);
    const PatronLoanKey renewed = view.Key();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(LoanRenew::kOk); });
    ClearTrace();
    PressIn(view, UserLoan::kRenew);
    EXPECT_EQ(Joined(Trace()), "C0445 GET\nC0445 PUT\nC0407 LINE\n");
    EXPECT_EQ(list.Selection(), 1);
    EXPECT_GT(KeyOf(list, 1).date, renewed.date);
    EXPECT_EQ(KeyOf(list, 1).doc_number, renewed.doc_number);

    driver->ClickListLine(UserLoan::kList, 3);
    driver->OnNextModal([](UiTestDriver &d) {
        auto *date = dynamic_cast<ADateEdit *>(d.Control(LoanExtend::kDate));
        ASSERT_NE(date, nullptr);
        date->SetDateValue(20240320);
        d.Press(LoanExtend::kOk);
    });
    ClearTrace();
    PressIn(view, UserLoan::kChangeDate);
    EXPECT_EQ(Joined(Trace()), "C0445 EXTEND\nC0407 LINE\n");
    EXPECT_EQ(KeyOf(list, 3).date, 20240320);
    for (int i : {0, 2, 4, 5}) {
        std::string now;
        list.GetLine(&now, i);
        EXPECT_EQ(now, before[size_t(i)]) << i;
    }

    // The line refresh cancelled in its wait: the error is shown and the line stays.
    std::string kept;
    list.GetLine(&kept, 3);
    UiApp *ui = app.get();
    SetSocketPump([ui] { SetSocketCancel(true); (void)ui; });
    driver->ExpectBox("", IDOK);
    view.RefreshLine();
    SetSocketPump(nullptr);
    std::string now;
    list.GetLine(&now, 3);
    EXPECT_EQ(now, kept);
    EXPECT_EQ(list.Count(), kSmallLoans);
}

// Delete asks first only when WantReturnWarning is exactly "Y"; Note round-trips the two
// notes; ClaimReturn marks the loan.
TEST_F(UserLoans, DeleteNoteAndClaimReturn) {
    LenderIni("[LoanList]\nWantReturnWarning=Y\n");
    UserLoan &view = Open(kSmall);
    AListBox &list = List(view);
    const int count = list.Count();
    ASSERT_GE(count, 4);
    driver->ClickListLine(UserLoan::kList, IndexOf(list, items["LS-6"]));
    driver->ExpectBox("Return the selected loan", IDCANCEL);
    PressIn(view, UserLoan::kDelete);
    EXPECT_EQ(list.Count(), count);
    const int last = IndexOf(list, items["LS-6"]);
    driver->ExpectBox("Return the selected loan", IDOK);
    PressIn(view, UserLoan::kDelete);
    EXPECT_EQ(list.Count(), count - 1);
    EXPECT_EQ(IndexOf(list, items["LS-6"]), -1);
    EXPECT_EQ(list.Selection(), last < count - 1 ? last : count - 2);
    frame.reset();

    LenderIni("[LoanList]\nWantReturnWarning=y\n");
    UserLoan &other = Open(kSmall);
    ASSERT_EQ(List(other).Count(), count - 1);
    driver->ClickListLine(UserLoan::kList, IndexOf(List(other), items["LS-5"]));
    PressIn(other, UserLoan::kDelete);
    EXPECT_EQ(List(other).Count(), count - 2);
    EXPECT_EQ(IndexOf(List(other), items["LS-5"]), -1);

    // The notes typed come back the next time.
    driver->ClickListLine(UserLoan::kList, IndexOf(List(other), items["LS-4"]));
    driver->OnNextModal([](UiTestDriver &d) {
        d.Control(kAskFirst)->SetText("Spine loose");
        d.Control(kAskSecond)->SetText("Call first");
        d.Press(IDOK);
    });
    ClearTrace();
    PressIn(other, UserLoan::kNote);
    EXPECT_EQ(Joined(Trace()), "C0407 LINE\n");
    std::string first, second;
    driver->OnNextModal([&](UiTestDriver &d) {
        first = d.Text(kAskFirst);
        second = d.Text(kAskSecond);
        d.Press(IDCANCEL);
    });
    PressIn(other, UserLoan::kNote);
    EXPECT_EQ(first, "Spine loose");
    EXPECT_EQ(second, "Call first");

    const int claimed = IndexOf(List(other), items["LS-1"]);
    driver->ClickListLine(UserLoan::kList, claimed);
    ASSERT_EQ(other.Key().status, 'A');
    driver->ExpectBox("claims to have returned", IDOK);
    PressIn(other, UserLoan::kClaimReturn);
    EXPECT_EQ(KeyOf(List(other), claimed).status, 'C');
    EXPECT_EQ(other.Key().status, 'C');
    EXPECT_FALSE(driver->Enabled(UserLoan::kClaimReturn));
    EXPECT_FALSE(driver->Enabled(UserLoan::kRenew));
}

// Lost: with ManualReplacement the desk is asked the amount, without it Server's cost is
// billed; the bill reaches the queue either way.
TEST_F(UserLoans, LostBillsTheAskedOrServersCost) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("bills")) << cups.Errors();
    CupsDeskPrinting desk(cups, "bills", "LostMaterialBill");
    ASSERT_TRUE(desk.Ready());
    struct Case {
        const char *ini, *barcode, *billed;
        bool asked;
    } cases[] = {{"[Lost]\nManualReplacement=Y\n", "LS-3", "12.34", true},
                 {"[Lost]\nManualReplacement=N\n", "LS-2", "12.50", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.barcode);
        LenderIni(c.ini);
        UserLoan &view = Open(kSmall);
        AListBox &list = List(view);
        const int index = IndexOf(list, items[c.barcode]);
        ASSERT_GE(index, 0);
        driver->ClickListLine(UserLoan::kList, index);
        Answers answers;
        answers.amount = 12.34;
        AnswerDialogs(answers);
        fs::remove(cups.QueueOutput("bills"));
        driver->ExpectBox("lost", IDOK);
        PressIn(view, UserLoan::kLost);
        EXPECT_EQ(answers.amounts, c.asked ? 1 : 0);
        EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
        EXPECT_NE(desk.PdfText(c.billed).find(c.billed), std::string::npos) << cups.Errors();
        frame.reset();
    }
}

// The bill's request failing once the loan is lost: the desk is told that the loan is lost
// but not yet billed and may send the bill again; the line is refreshed after.
TEST_F(UserLoans, ALostLoansFailedBillIsOfferedAgain) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("bills")) << cups.Errors();
    CupsDeskPrinting desk(cups, "bills", "LostMaterialBill");
    ASSERT_TRUE(desk.Ready());
    UserLoan &view = Open(kSmall);
    AListBox &list = List(view);
    const int index = IndexOf(list, items["LS-4"]), count = list.Count();
    ASSERT_GE(index, 0);
    driver->ClickListLine(UserLoan::kList, index);
    // The first bill is cancelled in its wait, as a lost connection would end it.
    int puts = 0;
    UiApp *ui = app.get();
    SetSocketPump([&puts, ui] {
        C0450Message &m = RequestC0450::Instance()->Record().Msg();
        if (puts == 0 && std::strncmp(m.header.action, "PUT", 3) == 0) {
            puts = 1;
            ui->RequestCancel();
        }
        if (ui->TakeCancel()) SetSocketCancel(true);
    });
    driver->ExpectBox("Declare the item", IDOK);
    driver->ExpectBox("not booked yet", IDOK);
    ClearTrace();
    PressIn(view, UserLoan::kLost);
    SetSocketPump(nullptr);
    EXPECT_EQ(puts, 1);
    EXPECT_EQ(Joined(Trace({"C0423", "C0450", "C0407"})), "C0450 GET\nC0423 LOST\nC0450 PUT\nC0450 PUT\nC0407 LINE\n");
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    EXPECT_NE(desk.PdfText("0.00").find("0.00"), std::string::npos) << cups.Errors();
    // The line now shows the loan as Server keeps it: returned as lost.
    EXPECT_EQ(list.Count(), count);
    EXPECT_NE(KeyOf(list, index).status, 'A');
}

}  // namespace
