// The patron's cash page headless against the real Server on the demo runtime, as the desk uses
// it: a patron of the test's own without transactions and the demo's patron with one open
// late fee; payments, waivers, printouts and sub-totals, each booking
// read back through Server's list (C0705) and its receipt taken from a CUPS queue of the test's
// own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/testing/tests/lender_test_support.h"
#include "apps/lender/patron/cash_dialogs.h"
#include "apps/lender/patron/user_cash.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/login.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/shared/key_parsers.h"
#include "client/testing/cups_scheduler.h"
#include "client/ui/menu.h"
#include "server/codecs/gen/admin.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = kDeskLibrary;
const DeskPatron kNone{"20009300000004", 4, "Empty", "Ed", kFullRights};
// The demo's patron 1 owes one late fee of 1.00 (paid by the test that books; the tests that
// need the debt run before it).
const DeskPatron kOwes{"20001000000001", 1, "", "", ""};
// The test's own patrons and their transactions (cash.txt): two open debits of 5.00 and 3.00
// and a cleared one of 4.00 (twice: paid whole, paid in part); a transferred debit of 4.00
// beside an open one of 1.00; open debits of 20.00 and 2.00 to waive; an open debit of 6.00
// and one of 1.50, shown as not waivable; one of 6.00 to show and print; 1001 open debits of
// 0.01.
const DeskPatron kPair{"20009300000005", 5, "Pair", "Paul", kFullRights};
const DeskPatron kLower{"20009300000006", 6, "Lower", "Lena", kFullRights};
const DeskPatron kMoved{"20009300000007", 7, "Moved", "Mona", kFullRights};
const DeskPatron kWaive{"20009300000008", 8, "Waive", "Walt", kFullRights};
const DeskPatron kKept{"20009300000009", 9, "Kept", "Kate", kFullRights};
const DeskPatron kShown{"20009300000010", 10, "Shown", "Sam", kFullRights};
const DeskPatron kMany{"20009300000011", 11, "Many", "Max", kFullRights};
constexpr int kManyLines = 1001;
constexpr int kAskText = 6036, kAskPairText = 6889, kAskPairAmount = 6891;

// A cash record in the fixture's line form: the status, debit or credit and the amount
// ("5,00") of the patron.
std::string CashRecord(int patron, const char *status, const char *amount) {
    char text[200];
    std::snprintf(text, sizeof text, "101 20261201\n110 %s\n200 0014\n201 D\n202 %12s\nSUB ZB\nBOR    $L %09d\n\n",
                  status, amount, patron);
    return text;
}

class UserCashPage : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("cash");
        CustomControl::RegisterWindowClass();
        ASSERT_TRUE(server.Make("kv_lender_cash_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, kNone);
        for (const DeskPatron *p : {&kPair, &kLower, &kMoved, &kWaive, &kKept, &kShown, &kMany})
            AddDeskPatron(demo, *p);
        {
            std::ofstream cash(demo.dir() + "/records/cash.txt", std::ios::app);
            for (const DeskPatron *p : {&kPair, &kLower})
                cash << CashRecord(p->number, "O", "5,00") << CashRecord(p->number, "O", "3,00")
                     << CashRecord(p->number, "C", "4,00");
            cash << CashRecord(kMoved.number, "T", "4,00") << CashRecord(kMoved.number, "O", "1,00");
            cash << CashRecord(kWaive.number, "O", "20,00") << CashRecord(kWaive.number, "O", "2,00");
            cash << CashRecord(kKept.number, "O", "6,00") << CashRecord(kKept.number, "O", "1,50");
            cash << CashRecord(kShown.number, "O", "6,00");
            for (int i = 0; i < kManyLines; ++i) cash << CashRecord(kMany.number, "O", "0,01");
        }
        ASSERT_EQ(StartDesk(server, LenderServerSetup(server)), "");
        InstallLenderClientFiles();
        RequestRegistry::DeleteAll();
        WireLenderPatronTab();
    }
    static void TearDownTestSuite() {
        SetPatronPageMakers({});
        RequestRegistry::DeleteAll();
        server.Close();
        RemoveLenderClientFiles();
        CustomControl::UnregisterWindowClass();
    }

protected:
    void SetUp() override {
        LenderFrameTest::SetUp();
        fs::remove(InstallRoot() + "/lender/tab/lender.ini");
    }
    void LenderIni(const std::string &text) {
        fs::create_directories(InstallRoot() + "/lender/tab");
        std::ofstream(InstallRoot() + "/lender/tab/lender.ini") << text;
    }
    // The frame at the desk's library with the patron's cash page shown.
    UserCash &Open(const DeskPatron &p) {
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
        frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kCash);
        auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
        auto *view = dynamic_cast<UserCash *>(layout.Cash());
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(view->ExpandView(), dynamic_cast<UserCashExpand *>(layout.CashExpand()));
        view->Refresh();
        driver->ActIn(*view);
        return *view;
    }
    AListBox &List(UserCash &view) { return *view.GetAListBox(UserCash::kList); }
    // Every line fetched, as scrolling through the list does.
    void FetchAll(UserCash &view) {
        AListBox &list = List(view);
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) list.FetchRowsAround(i);
    }
    static CashKey KeyOf(AListBox &list, int index) {
        std::string text;
        CashKey key{};
        list.GetLineKey(&text, index);
        ParseCashKey(&key, text.c_str());
        return key;
    }
    // The index of the line of the amount (hundredths, below 0) and status.
    static int IndexOf(AListBox &list, int64_t hundredths, char status) {
        for (int i = 0; i < list.Count(); ++i) {
            CashKey k = KeyOf(list, i);
            if (CashKeyHundredths(k) == hundredths && k.mark[0] == status) return i;
        }
        return -1;
    }
    void Select(UserCash &view, const std::vector<int> &indices) {
        AListBox &list = List(view);
        SetListBoxSelection(&list, nullptr, -1, false);
        SetListBoxSelection(&list, indices.data(), int(indices.size()), true);
        view.OnSelChange();
    }
    double Shown(UserCash &view, int id) {
        return dynamic_cast<ANumberDisplay *>(view.GetControl(id, BDLG_NONE))->GetValue();
    }
    ANumberEdit &PayEdit(UserCash &view) {
        return *dynamic_cast<ANumberEdit *>(view.GetControl(UserCash::kPayEdit, BDLG_NONE));
    }
    // Server's list of the patron by the filter, every line.
    struct ServerList {
        int64_t balance = 0;
        std::vector<CashKey> keys;
    };
    ServerList Listed(const std::string &filter) {
        RequestC0705 &list = *RequestC0705::Instance();
        list.SetQuery(kDesk, frame->Context().patronId, filter);
        RequestResult out;
        list.Fetch(out, 1, 50);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        ServerList result;
        result.balance = list.Balance().hundredths;
        for (int i = 0; i < list.line_count; ++i) {
            std::string key;
            CashKey k{};
            // The key is the line's last segment: parsed as the list box does.
            AListBox probe;
            probe.AddLine(list.lines[i]);
            probe.GetLineKey(&key, 0);
            ParseCashKey(&k, key.c_str());
            result.keys.push_back(k);
        }
        return result;
    }
    // The PayCash dialog answered: its text kept, the amount set when given, OK or Cancel.
    struct PayAnswer {
        bool ok = true;
        double amount = -1;  // -1: as shown
        std::string text, shownAmount;
        bool sumShown = false;
        int runs = 0;
    };
    void AnswerPayCash(PayAnswer &a) {
        driver->OnNextModal([this, &a](UiTestDriver &d) {
            PayAnswer &answer = a;
            UiWindow *top = app->Focus() ? app->Focus()->TopLevel() : nullptr;
            if (auto *pay = dynamic_cast<PayCash *>(top)) {
                ++answer.runs;
                answer.text = d.Text(PayCash::kInfo);
                answer.shownAmount = d.Text(PayCash::kSum);
                answer.sumShown = pay->Item(PayCash::kSum)->Visible();
                if (answer.amount >= 0) pay->GetFloatEdit(PayCash::kSum)->SetValue(answer.amount);
                d.Press(answer.ok ? IDOK : IDCANCEL);
            } else {
                app->AdvanceClock(1);  // the print file's transfer runs on a timer
            }
            AnswerPayCash(answer);
        });
    }
    // The prompts of a booking answered as they come: PayCash (the amount kept or set), the
    // waive text and the partial waive's text and amount, each OK; any other dialog (the print
    // file's transfer, on a timer) has the clock moved on. One hook for the whole test, so that
    // the dialogs one opens inside another are answered too.
    struct Prompts {
        double amount = -1;  // PayCash's or the partial waive's amount; -1: as shown
        std::string text = "Waived at the desk";
        std::string payText, shownAmount;
        bool sumShown = false;
        int pays = 0, texts = 0, pairs = 0;
    };
    Prompts &AnswerPrompts() {
        prompts_ = Prompts{};
        UiApp *ui = app.get();
        UiTestDriver *d = driver.get();
        Prompts *answer = &prompts_;
        auto idle = std::make_shared<int>(0);
        app->SetIdleHook([ui, d, answer, idle]() {
            if (++*idle > 200000) return false;  // a dialog nothing ends
            UiWindow *top = ui->Focus() ? ui->Focus()->TopLevel() : nullptr;
            if (auto *pay = dynamic_cast<PayCash *>(top)) {
                d->ActIn(*pay);
                ++answer->pays;
                answer->payText = d->Text(PayCash::kInfo);
                answer->shownAmount = d->Text(PayCash::kSum);
                answer->sumShown = pay->Item(PayCash::kSum)->Visible();
                if (answer->amount >= 0) pay->GetFloatEdit(PayCash::kSum)->SetValue(answer->amount);
                d->Press(IDOK);
            } else if (auto *pair = dynamic_cast<AskTextAndAmountDlg *>(top)) {
                d->ActIn(*pair);
                ++answer->pairs;
                answer->shownAmount = d->Text(kAskPairAmount);
                d->TypeInto(kAskPairText, answer->text);
                if (answer->amount >= 0) pair->GetFloatEdit(kAskPairAmount)->SetValue(answer->amount);
                d->Press(IDOK);
            } else if (auto *text = dynamic_cast<AskTextDlg *>(top)) {
                d->ActIn(*text);
                ++answer->texts;
                d->TypeInto(kAskText, answer->text);
                d->Press(IDOK);
            } else {
                ui->AdvanceClock(1);
            }
            return true;
        });
        return prompts_;
    }
    void TearDown() override {
        frame.reset();
        if (app) app->SetIdleHook(nullptr);
        LenderFrameTest::TearDown();
    }
    Prompts prompts_;
    // Rows of print.ini beside the one the desk printing wrote, on the same device.
    static void AlsoPrint(std::initializer_list<const char *> rows) {
        std::ofstream ini(GetRootFolder(ProgramNumber(), 1) + "/tab/print.ini", std::ios::app);
        for (const char *row : rows) {
            std::string line(171, ' ');
            line.replace(0, std::strlen(row), row);
            line.replace(41, 2, "01");
            line[46] = 'P';
            line.replace(48, 10, "notice.prn");
            line.replace(61, 8, "DEVICE-1");
            ini << line << "\n";
        }
    }
    // The transactions C0708 was sent.
    std::vector<long> SentTransactions() {
        std::vector<long> out;
        for (int32_t n : Sent().transaction_numbers)
            if (n != 0) out.push_back(n);
        return out;
    }
    static long Transaction(const CashKey &key) { return std::atol(key.text); }
    // Server's lines of the patron as status and amount ("O-500"), in its order.
    std::vector<std::string> States() {
        std::vector<std::string> out;
        for (const CashKey &k : Listed("").keys)
            out.push_back(std::string(k.mark) + std::to_string(CashKeyHundredths(k)));
        return out;
    }
    const C0708Message &Sent() { return RequestC0708::Instance()->Record().Msg(); }
    static std::string Word() {
        std::string w = RequestC0708::Instance()->Record().Header().action;
        w.erase(w.find_last_not_of(' ') + 1);
        return w;
    }
};

// Without transactions: an empty list, balance, selected sum and pay edit at 0, PaySum off.
TEST_F(UserCashPage, NoTransactionsShowNothingToPay) {
    UserCash &view = Open(kNone);
    EXPECT_EQ(List(view).Count(), 0);
    EXPECT_EQ(Shown(view, UserCash::kTotal), 0.0);
    EXPECT_EQ(Shown(view, UserCash::kSelected), 0.0);
    EXPECT_EQ(PayEdit(view).GetValue(), 0.0);
    EXPECT_FALSE(driver->Enabled(UserCash::kPaySum));
    EXPECT_FALSE(driver->Enabled(UserCash::kPaySelected));
    EXPECT_TRUE(driver->Enabled(UserCash::kNew));
    EXPECT_TRUE(driver->Enabled(UserCash::kPrint));
    // The pay command has nothing to pay: no dialog, nothing sent.
    RequestC0708::Instance()->Record().Reset();
    view.PayTotal();
    EXPECT_EQ(Word(), "");
}

// Alt+F12 on the patron page pays the balance once the cash page is there; before, nothing.
TEST_F(UserCashPage, PayCommandPaysTheTotalOnlyWithTheCashPage) {
    frame = std::make_unique<LenderMainFrame>();
    app->SetMainWindow(frame.get());
    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "DESK");
        d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
        d.Press(IDOK);
    });
    ASSERT_TRUE(frame->CreateFrame({0, 0, 1200, 800}));
    app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
    ASSERT_EQ(frame->Context().LoadPatron(frame.get(), kDesk, kOwes.barcode), 0);
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kLoan);
    PayAnswer pay;
    pay.ok = false;
    AnswerPayCash(pay);
    frame->RunCommand(LenderMainFrame::kCmdUserPayTotal);
    EXPECT_EQ(pay.runs, 0) << "no cash page";
    frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kCash);
    frame->RunCommand(LenderMainFrame::kCmdUserPayTotal);
    EXPECT_EQ(pay.runs, 1);
    EXPECT_NE(pay.text.find("Take"), std::string::npos) << pay.text;
}

// A debt of 1.00: the pay edit proposes 1.00; a refund typed by hand confirms "PayToConfirm"
// and would send the positive amount (cancelled here); paying the 1.00 confirms
// "PayFromConfirm", sends SUM-P -1.00 and Server's balance is 0.
TEST_F(UserCashPage, PayingTheProposedAmountClearsTheBalance) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("cash")) << cups.Errors();
    CupsDeskPrinting desk(cups, "cash", "PayLetter");
    ASSERT_TRUE(desk.Ready());
    UserCash &view = Open(kOwes);
    EXPECT_EQ(List(view).Count(), 1);
    // The pay edit follows the selection once the selected line is fetched, as it is shown.
    EXPECT_EQ(PayEdit(view).GetValue(), 0.0);
    FetchAll(view);
    EXPECT_EQ(view.BalanceHundredths(), -100);
    EXPECT_DOUBLE_EQ(PayEdit(view).GetValue(), 1.00);
    EXPECT_TRUE(driver->Enabled(UserCash::kPaySum));

    PayEdit(view).SetValue(-2.50);
    PayAnswer refund;
    refund.ok = false;
    AnswerPayCash(refund);
    RequestC0708::Instance()->Record().Reset();
    driver->Press(UserCash::kPaySum);
    EXPECT_EQ(refund.runs, 1);
    EXPECT_NE(refund.text.find("back to the patron"), std::string::npos) << refund.text;
    EXPECT_NE(refund.text.find("2.50"), std::string::npos) << refund.text;
    EXPECT_FALSE(refund.sumShown);
    EXPECT_EQ(Word(), "") << "cancelled: nothing sent";

    PayEdit(view).SetValue(1.00);
    PayAnswer pay;
    AnswerPayCash(pay);
    driver->ActIn(view);
    driver->Press(UserCash::kPaySum);
    EXPECT_EQ(pay.runs, 1);
    EXPECT_NE(pay.text.find("Take 1.00"), std::string::npos) << pay.text;
    EXPECT_EQ(Word(), "SUM-P");
    EXPECT_EQ(std::string(Sent().pay_type), "D");
    EXPECT_DOUBLE_EQ(Sent().pay_amount, 1.00);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    EXPECT_EQ(Listed("").balance, 0);
    EXPECT_EQ(view.BalanceHundredths(), 0) << "the list read again";
}

// Printing on the tab "W" asks: 1 prints every line (no filter), 3 prints nothing. A line
// selected before it is fetched leaves no current transaction and the detail as it was;
// sub-totals show Server's lines and total.
TEST_F(UserCashPage, PrintsSubTotalsAndUnfetchedLines) {
    UserCash &view = Open(kOwes);
    view.ScreenTabs()->SelectTab(2);
    EXPECT_EQ(view.Filter(), "W");
    struct Case {
        int button;
        bool sent;
    } cases[] = {{IDYES, true}, {IDCANCEL, false}};
    for (const Case &c : cases) {
        RequestC0704::Instance()->Record().Reset();
        RequestC0704::Instance()->Record().Msg().cash_status[0] = 'X';
        driver->ExpectBox("Print all transactions", c.button);
        driver->OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
        driver->Press(UserCash::kPrint);
        EXPECT_TRUE(driver->Unmet().empty());
        const std::string status = RequestC0704::Instance()->Record().Msg().cash_status;
        EXPECT_EQ(status, c.sent ? "" : "X") << c.button;
    }

    view.ScreenTabs()->SelectTab(3);
    AListBox &list = List(view);
    ASSERT_GE(list.Count(), 1);
    ASSERT_TRUE(list.IsEmptyLine(0));
    UserCashExpand &expand = *view.ExpandView();
    Select(view, {0});
    EXPECT_EQ(view.Current().text[0], '\0');
    EXPECT_FALSE(expand.Shown());
    int failure = -1;
    CashSubTotal totals(&view, frame->Context().patronId, &failure);
    ASSERT_EQ(failure, 0);
    const RequestC0711 &sums = *RequestC0711::Instance();
    driver->RunModal(totals, &view, [&](UiTestDriver &d) {
        EXPECT_EQ(d.ListLines(CashSubTotal::kList).size(), sums.Lines().size() - 1);
        char want[32];
        std::snprintf(want, sizeof want, "%.2f", sums.Balance().Value());
        EXPECT_EQ(d.Text(CashSubTotal::kTotal), want);
        d.Press(IDCANCEL);
    });
}

// -5.00 and -3.00 selected with a cleared line show exactly -8.00; paying them asks once about
// the cleared line and sends the two keys: MULTI-P -8.00 as proposed, MUL-SUM-P -6.00 when the
// desk lowers the amount. Server's list follows and Server names its receipt.
TEST_F(UserCashPage, PayingSelectedLinesWholeOrInPart) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("cash")) << cups.Errors();
    CupsDeskPrinting desk(cups, "cash", "LineLetter");
    ASSERT_TRUE(desk.Ready());
    struct Row {
        const DeskPatron *patron;
        double typed;  // -1: the amount as proposed
        const char *word;
        double sent;
        std::vector<std::string> after;  // Server's lines then, in its order
    } rows[] = {
        {&kPair, -1, "MULTI-P", 8.00, {"C-500", "C-300", "C-400"}},
        // 6.00 clears the 5.00 and 3.00 lines; the 2.00 not covered lives on as a new debit.
        {&kLower, 6.00, "MUL-SUM-P", 6.00, {"C-500", "C-300", "C-400", "O-200"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.word);
        UserCash &view = Open(*r.patron);
        view.ScreenTabs()->SelectTab(3);
        FetchAll(view);
        AListBox &list = List(view);
        const int five = IndexOf(list, -500, 'O'), three = IndexOf(list, -300, 'O'),
                  closed = IndexOf(list, -400, 'C');
        ASSERT_TRUE(five >= 0 && three >= 0 && closed >= 0);
        Select(view, {five, three, closed});
        EXPECT_EQ(view.SelectedHundredths(), -800);
        EXPECT_EQ(Shown(view, UserCash::kSelected), -8.00);
        EXPECT_TRUE(driver->Enabled(UserCash::kPaySelected));
        const long keys[] = {Transaction(KeyOf(list, five)), Transaction(KeyOf(list, three))};
        RequestC0708::Instance()->Record().Reset();
        fs::remove(cups.QueueOutput("cash"));
        Prompts &prompts = AnswerPrompts();
        prompts.amount = r.typed;
        driver->ExpectBox("can not be paid", IDOK);
        driver->ActIn(view);
        driver->Press(UserCash::kPaySelected);
        EXPECT_TRUE(driver->Unmet().empty());
        EXPECT_EQ(prompts.pays, 1);
        EXPECT_NE(prompts.payText.find("Take 8.00"), std::string::npos) << prompts.payText;
        EXPECT_TRUE(prompts.sumShown) << "owed: the amount may be lowered";
        EXPECT_EQ(Word(), r.word);
        EXPECT_EQ(SentTransactions(), (std::vector<long>{keys[0], keys[1]}));
        EXPECT_DOUBLE_EQ(Sent().pay_amount, r.sent);
        EXPECT_EQ(std::string(Sent().pay_type), "D");
        EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
        EXPECT_EQ(States(), r.after);
        EXPECT_NE(RequestC0708::Instance()->PrintFile(), "") << "Server's receipt";
        // The receipt reached the queue: its head names the patron who paid.
        const std::string text = desk.PdfText(r.patron->barcode);
        EXPECT_NE(text.find(r.patron->barcode), std::string::npos) << text << cups.Errors();
        EXPECT_NE(text.find(r.patron->surname), std::string::npos) << text;
        frame.reset();
    }
}

// A transferred line: without AllowPayOnTransfered it adds nothing to the selected sum and is
// refused before anything is sent; with it, it counts and its key is sent (MULTI-P), which
// Server answers by its own rule: it books open lines only, so the line stays transferred.
TEST_F(UserCashPage, TransferredLinesArePaidOnlyWhenAllowed) {
    struct Row {
        const char *ini;
        int64_t sum;
        bool sent;
    } rows[] = {{"[Payment]\nAllowPayOnTransfered=N\n", 0, false},
                {"[Payment]\nAllowPayOnTransfered=y\n", -400, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ini);
        LenderIni(r.ini);
        UserCash &view = Open(kMoved);
        EXPECT_EQ(view.Settings().payOnTransferred, r.sent);
        view.ScreenTabs()->SelectTab(3);  // Server's list of "OT" holds the open lines only
        FetchAll(view);
        AListBox &list = List(view);
        const int moved = IndexOf(list, -400, 'T');
        ASSERT_GE(moved, 0);
        Select(view, {moved});
        EXPECT_EQ(view.SelectedHundredths(), r.sum);
        RequestC0708::Instance()->Record().Reset();
        Prompts &prompts = AnswerPrompts();
        if (r.sent) {
            driver->ExpectBox("", IDOK);  // Server's refusal
        } else {
            driver->ExpectBox("can not be paid", IDOK);
            driver->ExpectBox("None of the selected transactions can be paid", IDOK);
        }
        driver->ActIn(view);
        driver->Press(UserCash::kPaySelected);
        EXPECT_TRUE(driver->Unmet().empty());
        EXPECT_EQ(prompts.pays, r.sent ? 1 : 0);
        EXPECT_EQ(Word(), r.sent ? "MULTI-P" : "");
        if (r.sent) {
            EXPECT_EQ(SentTransactions(), std::vector<long>{Transaction(KeyOf(list, moved))});
            EXPECT_DOUBLE_EQ(Sent().pay_amount, 4.00);
        }
        EXPECT_EQ(States(), (std::vector<std::string>{"T-400", "O-100"}));
        frame.reset();
    }
}

// Partial waive: two lines selected are refused; one line of -20.00 starts at 20.00, 25.00 and
// 0 are refused, 7.50 sends PARTIAL-W -7.50 (Server waives the line and books the 12.50 left).
// Waive then asks about a line already waived and sends MULTI-W for the other with its text.
TEST_F(UserCashPage, PartialWaiveAndWaiveOfSelectedLines) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("cash")) << cups.Errors();
    CupsDeskPrinting desk(cups, "cash", "PayLetter");
    ASSERT_TRUE(desk.Ready());
    UserCash &view = Open(kWaive);
    FetchAll(view);
    AListBox &list = List(view);
    const int twenty = IndexOf(list, -2000, 'O'), two = IndexOf(list, -200, 'O');
    ASSERT_TRUE(twenty >= 0 && two >= 0);
    const long twentyKey = Transaction(KeyOf(list, twenty)), twoKey = Transaction(KeyOf(list, two));
    RequestC0708::Instance()->Record().Reset();
    Select(view, {twenty, two});
    driver->ExpectBox("Select one open transaction", IDOK);
    driver->Press(UserCash::kPartialWaive);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(Word(), "");

    Select(view, {twenty});
    struct Case {
        double amount;
        bool sent;
    } cases[] = {{25.00, false}, {0, false}, {7.50, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        Prompts &prompts = AnswerPrompts();
        prompts.amount = c.amount;
        if (!c.sent) driver->ExpectBox("must be above 0", IDOK);
        fs::remove(cups.QueueOutput("cash"));
        driver->ActIn(view);
        driver->Press(UserCash::kPartialWaive);
        EXPECT_TRUE(driver->Unmet().empty());
        EXPECT_EQ(prompts.pairs, 1);
        EXPECT_EQ(prompts.shownAmount, "20.00");
        EXPECT_EQ(Word(), c.sent ? "PARTIAL-W" : "");
    }
    EXPECT_EQ(SentTransactions(), std::vector<long>{twentyKey});
    EXPECT_DOUBLE_EQ(Sent().pay_amount, 7.50);
    EXPECT_EQ(std::string(Sent().pay_type), "D");
    EXPECT_EQ(std::string(Sent().payment_note).find("Waived at the desk"), 0u);
    EXPECT_EQ(States(), (std::vector<std::string>{"W-2000", "O-200", "O-1250"}));
    EXPECT_EQ(view.BalanceHundredths(), -1450) << "the list read again";
    EXPECT_NE(RequestC0708::Instance()->PrintFile(), "") << "Server's receipt";

    view.ScreenTabs()->SelectTab(3);
    FetchAll(view);
    const int waived = IndexOf(list, -2000, 'W'), rest = IndexOf(list, -200, 'O');
    ASSERT_TRUE(waived >= 0 && rest >= 0);
    Select(view, {waived, rest});
    RequestC0708::Instance()->Record().Reset();
    Prompts &prompts = AnswerPrompts();
    prompts.text = "Goodwill";
    driver->ExpectBox("can not be waived", IDOK);
    driver->ActIn(view);
    driver->Press(UserCash::kWaive);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(prompts.texts, 1);
    EXPECT_EQ(Word(), "MULTI-W");
    EXPECT_EQ(SentTransactions(), std::vector<long>{twoKey});
    EXPECT_EQ(std::string(Sent().payment_note).find("Goodwill"), 0u);
    EXPECT_EQ(States(), (std::vector<std::string>{"W-2000", "W-200", "O-1250"}));
}

// Lines that may not be waived (Server's lines with the waivable flag "N", as a recorded reply
// gives them: Server's own list marks every line waivable) are never waived, whole or in part.
TEST_F(UserCashPage, LinesThatMayNotBeWaivedAreNeverWaived) {
    UserCash &view = Open(kKept);
    // Server's first page, the flag of each line's key set to "N".
    RequestC0705 &source = *RequestC0705::Instance();
    source.SetQuery(kDesk, frame->Context().patronId, view.Filter());
    RequestResult out;
    source.Fetch(out, 1, 50);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(source.line_count, 2);
    static C0705Message page{};
    IFC_IniC0705(&page);
    ServerHeader(page.header, "C0705");
    page.no_lines = 2;
    page.line_number = page.total_no_lines = 2;
    std::snprintf(page.sum_type, sizeof page.sum_type, "D");
    std::snprintf(page.sum_amount, sizeof page.sum_amount, "00000000000750");
    std::string rows = Entry(source.first_line ? source.first_line : "");
    for (int i = 0; i < 2; ++i) {
        std::string line = source.lines[i];
        ASSERT_GE(line.size(), 53u);
        line[line.size() - 53 + 37] = 'N';
        rows += Entry(line);
    }
    MEM_DataMove(&page.cshdata, uint32_t(rows.size()), rows.data());
    const std::string reply =
        Written(page, +[](int32_t &k, char *&c, C0705Message *x) { return IFC_PutC0705(k, c, x, 0); });
    MEM_DataFree(&page.cshdata);
    InstallRecordedCall();
    for (int i = 0; i < 4; ++i) RecordedReplies().push_back(reply);
    view.Reload();
    FetchAll(view);
    RecordedReplies().clear();
    UninstallRecordedCall();
    AListBox &list = List(view);
    ASSERT_EQ(list.Count(), 2);
    ASSERT_FALSE(list.IsEmptyLine(0) || list.IsEmptyLine(1));
    EXPECT_FALSE(KeyOf(list, 0).flag);
    RequestC0708::Instance()->Record().Reset();
    Prompts &prompts = AnswerPrompts();
    Select(view, {0, 1});
    EXPECT_EQ(view.SelectedHundredths(), -750) << "payable all the same";
    driver->ExpectBox("can not be waived", IDOK);
    driver->ExpectBox("None of the selected transactions can be waived", IDOK);
    driver->ActIn(view);
    driver->Press(UserCash::kWaive);
    Select(view, {0});
    driver->ExpectBox("Select one open transaction", IDOK);
    driver->ActIn(view);
    driver->Press(UserCash::kPartialWaive);
    EXPECT_TRUE(driver->Unmet().empty());
    EXPECT_EQ(prompts.texts + prompts.pairs, 0);
    EXPECT_EQ(Word(), "");
    EXPECT_EQ(States(), (std::vector<std::string>{"O-600", "O-150"}));
}

// One transaction selected: its detail shows Server's text (C0710) and prints its receipt
// (C0703 "SingleCashTrans") to the queue.
TEST_F(UserCashPage, OneTransactionShownAndPrinted) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("cash")) << cups.Errors();
    CupsDeskPrinting desk(cups, "cash", "SingleCashTrans");
    ASSERT_TRUE(desk.Ready());
    UserCash &view = Open(kShown);
    FetchAll(view);
    AListBox &list = List(view);
    ASSERT_EQ(list.Count(), 1);
    Select(view, {0});
    UserCashExpand &expand = *view.ExpandView();
    EXPECT_TRUE(expand.Shown());
    EXPECT_EQ(Transaction(expand.Key()), Transaction(KeyOf(list, 0)));
    // the detail shows the amount with the point, as the list does
    EXPECT_NE(RequestC0710::Instance()->Text().find("6.00"), std::string::npos)
        << RequestC0710::Instance()->Text();
    EXPECT_EQ(RequestC0710::Instance()->Text().find("6,00"), std::string::npos)
        << RequestC0710::Instance()->Text();
    driver->ActIn(expand);
    EXPECT_TRUE(driver->Enabled(UserCashExpand::kPrint));
    AnswerPrompts();
    driver->Press(UserCashExpand::kPrint);
    EXPECT_EQ(LastRequestResult.error_code, 0) << LastRequestResult.error_text;
    EXPECT_EQ(long(RequestC0703::Instance()->Record().Msg().sequence), Transaction(KeyOf(list, 0)));
    // The printed receipt as the patron reads it: the amount stored as 6,00 with the point, as
    // the list above shows it.
    const std::string printed = desk.PdfText("6.00");
    EXPECT_NE(printed.find("6.00"), std::string::npos) << printed << cups.Errors();
    EXPECT_EQ(printed.find("6,00"), std::string::npos) << printed;
    // and the day booked, stored as 20261201, as the desk shows dates
    EXPECT_NE(printed.find("01.12.2026"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("20261201"), std::string::npos) << printed;
}

// More than 1000 selected lines are refused ("TooManyItems" with 1000) before anything is
// sent, for payments and waivers alike; nothing is cut to 1000.
TEST_F(UserCashPage, MoreThanAThousandSelectedLinesAreRefused) {
    UserCash &view = Open(kMany);
    FetchAll(view);
    AListBox &list = List(view);
    ASSERT_EQ(list.Count(), kManyLines);
    std::vector<int> all(kManyLines);
    for (int i = 0; i < kManyLines; ++i) all[i] = i;
    Select(view, all);
    ASSERT_TRUE(driver->Enabled(UserCash::kPaySelected));
    RequestC0708::Instance()->Record().Reset();
    Prompts &prompts = AnswerPrompts();
    for (int button : {int(UserCash::kPaySelected), int(UserCash::kWaive)}) {
        SCOPED_TRACE(button);
        driver->ExpectBox("At most 1000 items", IDOK);
        driver->ActIn(view);
        driver->Press(button);
        EXPECT_TRUE(driver->Unmet().empty());
    }
    EXPECT_EQ(prompts.pays + prompts.texts, 0);
    EXPECT_EQ(Word(), "");
    EXPECT_EQ(Listed("").balance, -kManyLines);
}

}  // namespace
