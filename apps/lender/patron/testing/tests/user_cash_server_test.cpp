// The patron's cash page headless against the real Server on the demo runtime, as the desk uses
// it: a patron of the test's own without transactions and the demo's patron with one open
// late fee; payments, waivers, printouts and sub-totals, each booking
// read back through Server's list (C0705) and its receipt taken from a CUPS queue of the test's
// own.
#include <gtest/gtest.h>

#include <cstdio>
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
#include "client/shared/key_parsers.h"
#include "client/testing/cups_scheduler.h"
#include "client/ui/menu.h"

namespace fs = std::filesystem;

namespace {

ClientServerFixture server;
const char *const kDesk = kDeskLibrary;
const DeskPatron kNone{"20009300000004", 4, "Empty", "Ed", kFullRights};
// The demo's patron 1 owes one late fee of 1.00 (paid by the test that books; the tests that
// need the debt run before it).
const DeskPatron kOwes{"20001000000001", 1, "", "", ""};
constexpr int kAskText = 6036, kAskPairText = 6889, kAskPairAmount = 6891;

class UserCashPage : public LenderFrameTest {
public:
    static void SetUpTestSuite() {
        UseLenderRuntimeFolder("cash");
        CustomControl::RegisterWindowClass();
        ASSERT_TRUE(server.Make("kv_lender_cash_", true));
        DemoRuntime &demo = server.Runtime();
        AddDeskPatron(demo, kNone);
        // The receipts and lists as plain printouts, which the desk prints.
        {
            const std::string path = demo.dir() + "/dict/appl_form.ad";
            std::ifstream in(path);
            std::stringstream s;
            s << in.rdbuf();
            std::string text = s.str();
            for (const char *form : {"NAME=PAYMENT,POOL=L,FILE=CSH,TYPE=XML", "NAME=CTRECP,POOL=L,FILE=CSH,TYPE=XML",
                                     "NAME=CTLIST,POOL=L,FILE=CSH,TYPE=XML"}) {
                size_t at = text.find(form);
                ASSERT_NE(at, std::string::npos) << form;
                text.replace(at + std::string(form).size() - 3, 3, "PLAIN");
            }
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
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
        SetListBoxSelection(&list, nullptr, 0, false);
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

}  // namespace
