// The order budgets against the real Server on the demo runtime, in Purveyor's headless frame:
// orders of this runtime's own on title 4 (vendor HGBOOKS) encumbered on an active budget of its
// own and on the demo's BOOKS-2026 (no active status: its lines cannot be modified), Server on a
// day of 2026 through its clock file; the invoice-line mode on the demo's invoice AL-2026-117.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_budget.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/fast_catalogue.h"
#include "client/transport/library_directory.h"
#include "server/foundation/mem.h"

namespace {

ClientServerFixture server;
constexpr int kTitle = 4;
// Sequences of title 4: 1 priced 100.00, 2 priced 40.00, 3 and 4 priced 100.00.
constexpr int kHundred = 1, kForty = 2, kOther = 3, kPicked = 4;

int countRecords(const std::string &path, const char *first) {
    int n = 0;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) n += line.rfind(first, 0) == 0 ? 1 : 0;
    return n;
}

void AddData(DemoRuntime &demo) {
    const std::string records = demo.dir() + "/records/";
    const int vendor = countRecords(records + "vendors.txt", "COD ") + 1;
    std::ofstream(records + "vendors.txt", std::ios::app) << "\nCOD HGBOOKS\n104 AC\nCUR EUR\nNAM Hg Books\n";
    // The active budget KV-ENC with an allocation of its own that covers the tests' sums.
    const int budget = countRecords(records + "budgets.txt", "COD ") + 1;
    std::ofstream(records + "budgets.txt", std::ios::app)
        << "\nCOD KV-ENC\n100 KV-ENC\n105 AC\n106 20260101\n107 20261231\nCUR EUR\nNAM Fund KV-ENC\nSUB ZB\nYEA 2026\n";
    char link[16];
    std::snprintf(link, sizeof link, "%09d", budget);
    std::ofstream(records + "budget_transactions.txt", std::ios::app)
        << "\n002 20260110\n210 20260110\n211 ALC\n212 Allocation KV-ENC\n213    $c EUR $d 20260110\n"
        << "220 5000,00\n221 5000,00\n222 5000,00\nBUD    $L " << link << "\n";
    char vendorLink[16];
    std::snprintf(vendorLink, sizeof vendorLink, "%09d", vendor);
    std::ofstream out(records + "account_orders.txt", std::ios::app);
    const struct {
        int sequence;
        const char *price;
    } orders[] = {{kHundred, "100.00"}, {kForty, "40.00"}, {kOther, "100.00"}, {kPicked, "100.00"}};
    for (const auto &o : orders) {
        char number[16];
        std::snprintf(number, sizeof number, "PB-%04d", o.sequence);
        out << "\n002 20261201\n100 M\n102 " << number << "\n103 SV\n104 20261201\n115 N\n116 N\n118 HGBOOKS\n129 1\n130 "
            << o.price << "\n133 " << o.price << "\n134 " << o.price << "\nBIB 000000004\nCUR    $a EUR\nNUM "
            << number << "\nODT 20261201\nPRC " << o.price << "\nQTY 1\nSEQ " << o.sequence
            << "\nSTA SV\nSUB ZB\nVDR    $L " << vendorLink << "\nVEN " << vendorLink << "\n";
    }
    std::ofstream(demo.dir() + "/clock") << "20261215 1000\n";
}

// The code and action of each request sent but C0104; C0533 answered 20 with two reasons
// while refuseCreate is set.
std::vector<std::string> sent;
bool refuseCreate = false;
bool refuseChange = false;  // C0528 answered with a field error at position 1

int Record(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5), action = std::string(buffer + 10, 10);
    if (code != "C0104") sent.push_back(code + " " + action.substr(0, action.find(' ')));
    if (code == "C0528" && refuseChange) {
        RequestC0528Record r;
        std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
        r.Unpack();
        MessageHeader &h = r.Msg().header;
        h.error_code = 20;
        h.error_control_id = 1;
        std::snprintf(h.error_text, sizeof h.error_text, "%s", "The budget does not cover the sum");
        r.Pack();
        std::memcpy(buffer, r.Wire(), size_t(r.Size()));
        length = r.Size();
        return 0;
    }
    if (code == "C0533" && refuseCreate) {
        RequestC0533Record r;
        std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
        r.Unpack();
        MessageHeader &h = r.Msg().header;
        h.error_code = 20;
        std::snprintf(h.error_text, sizeof h.error_text, "%s", "The line's budgets cannot be made");
        // The reasons as a list area: a 4-digit length that counts itself, then the text.
        std::string data;
        for (const char *text : {"Reasons", "First reason", "Second reason"}) {
            char length[8];
            std::snprintf(length, sizeof length, "%04zu", std::strlen(text) + 4);
            data += length;
            data += text;
        }
        r.Msg().no_messages = 3;
        MEM_DataMove(&r.Msg().messages, uint32_t(data.size()), data.data());
        r.Pack();
        std::memcpy(buffer, r.Wire(), size_t(r.Size()));
        length = r.Size();
        return 0;
    }
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

std::string trimmed(const char *text) {
    std::string s(text);
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The budget number of a budget list line.
std::string NumberOf(const std::string &line) {
    std::string key = ScreenLineKey(line.c_str());
    key.resize(std::min<size_t>(key.size(), 50));
    return trimmed(key.c_str());
}

class OrderBudgets : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("orderbudget");
        ASSERT_TRUE(server.Make("kv_purveyor_orderbudget_", false, AddData));
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
        RegisterPurveyorBudgetViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"OrderList", "OrderForm", "OrderArrivalList", "OrderArrivalExpand", "OrderClaimList",
                                 "OrderClaimExpand", "OrderLog", "OrderLogExpand", "OrderBudget", "AdminBudgets", "AdminBudgetsExpand",
                                 "BudgetTransfer"})
            RegisterPurveyorView(name, nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        sent.clear();
        refuseCreate = refuseChange = false;
        PurveyorFrameTest::TearDown();
    }
    // The frame on the order page with the order current and its budget page shown.
    OrderBudget *Start(int sequence) {
        if (!StartFrame()) return nullptr;
        SetRequestServerCall(Record);
        frame->Settings().SetCurrentOrder(kTitle, sequence);
        frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame->OrderLayout().ShowCommand(2);
        auto *view = dynamic_cast<OrderBudget *>(frame->OrderLayout().View("OrderBudget"));
        if (view) view->Refresh();
        sent.clear();
        return view;
    }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    bool Shown(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Visible(); }
    std::string TextOf(ABaseFormView &view, int id) { return view.Item(id) ? view.Item(id)->Text() : "?"; }
    void Type(ABaseFormView &view, int id, const std::string &text) {
        view.Item(id)->SetText(text);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
    }
    double Value(ABaseFormView &view, int id) {
        if (auto *e = dynamic_cast<ANumberEdit *>(view.GetControl(id, BDLG_NONE))) return e->GetValue();
        if (auto *d = dynamic_cast<ANumberDisplay *>(view.GetControl(id, BDLG_NONE))) return d->GetValue();
        return -1;
    }
    void SetSum(OrderBudget &view, double sum) {
        dynamic_cast<ANumberEdit *>(view.GetControl(OrderBudget::kSum, BDLG_NONE))->SetValue(sum);
        app->Send(&view, UI_COMMAND, MakeCommandParam(OrderBudget::kSum, UI_EN_CHANGE), 0);
    }
    // The budget added with the sum through the view.
    void Add(OrderBudget &view, const std::string &code, double sum) {
        Type(view, OrderBudget::kCode, code);
        SetSum(view, sum);
        Press(view, IDOK);
    }
    AListBox &Lines(OrderBudget &view) { return *view.GetAListBox(OrderBudget::kList); }
    std::string Selected(OrderBudget &view) { return trimmed(view.Key().budget_code); }
};

// Adding, changing and deleting the order's encumbrances as Server keeps them: the sum to add
// starts at what the price still lacks, the added line is selected, a line of a budget Server
// marks as fixed cannot be changed, deleting the first line selects the new first one, and an
// unbalanced order asks before it is left.
TEST_F(OrderBudgets, EncumbrancesAreAddedChangedAndDeleted) {
    OrderBudget *view = Start(kHundred);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Mode(), OrderBudget::kOrderMode);
    EXPECT_EQ(Lines(*view).Count(), 0);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kPrice), 100.0);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kSum), 100.0);
    EXPECT_EQ(TextOf(*view, OrderBudget::kCurrency), "EUR");
    EXPECT_FALSE(Shown(*view, OrderBudget::kCreate));
    EXPECT_FALSE(Shown(*view, IDCANCEL));
    // Nothing to add, nothing to delete or look at.
    for (int id : {int(IDOK), int(OrderBudget::kDelete), int(OrderBudget::kModify), int(OrderBudget::kBalance)})
        EXPECT_FALSE(Enabled(*view, id)) << id;

    Add(*view, "KV-ENC", 40);
    EXPECT_EQ(Count("C0528 ENC-A"), 1);
    ASSERT_EQ(Lines(*view).Count(), 1);
    EXPECT_EQ(Selected(*view), "KV-ENC");
    EXPECT_TRUE(view->Key().active);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 40.0);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kSum), 60.0);
    EXPECT_EQ(TextOf(*view, OrderBudget::kCode), "");
    EXPECT_TRUE(Enabled(*view, OrderBudget::kModify));

    SetSum(*view, 50);
    Press(*view, OrderBudget::kModify);
    EXPECT_EQ(Count("C0528 ENC-R"), 1);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 50.0);
    EXPECT_EQ(Selected(*view), "KV-ENC");

    // BOOKS-2026 is not marked active: its line is listed as fixed.
    Add(*view, "BOOKS-2026", 10);
    ASSERT_EQ(Lines(*view).Count(), 2);
    EXPECT_EQ(Selected(*view), "BOOKS-2026");
    EXPECT_FALSE(view->Key().active);
    EXPECT_FALSE(Enabled(*view, OrderBudget::kModify));
    EXPECT_TRUE(Enabled(*view, OrderBudget::kDelete));
    sent.clear();
    Press(*view, OrderBudget::kModify);
    EXPECT_EQ(Count("C0528"), 0);

    // The sums differ: leaving asks with both, covered first; "No" keeps the view.
    driver->ExpectBox("60.00", IDNO);
    EXPECT_FALSE(view->CanClose());
    ASSERT_FALSE(driver->Boxes().empty());
    EXPECT_NE(driver->Boxes().back().text.find("100.00"), std::string::npos) << driver->Boxes().back().text;

    Lines(*view).SetSelection(0);
    view->OnSelChange();
    const std::string first = Selected(*view);
    driver->ExpectBox("Delete", IDYES);
    Press(*view, OrderBudget::kDelete);
    EXPECT_EQ(Count("C0528 ENC-D"), 1);
    ASSERT_EQ(Lines(*view).Count(), 1);
    EXPECT_EQ(Lines(*view).Selection(), 0);
    EXPECT_NE(Selected(*view), first);

    // The last line deleted: an empty list, Delete and Modify off.
    driver->ExpectBox("Delete", IDYES);
    Press(*view, OrderBudget::kDelete);
    EXPECT_EQ(Lines(*view).Count(), 0);
    EXPECT_FALSE(Enabled(*view, OrderBudget::kDelete));
    EXPECT_FALSE(Enabled(*view, OrderBudget::kModify));
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 0.0);
    EXPECT_TRUE(driver->Unmet().empty());
}

// The budget picker (6380) opens Server's budget list from the code typed, its line selected;
// Cancel keeps the code, a line chosen replaces it, and the chosen budget is the one encumbered.
TEST_F(OrderBudgets, PickerPutsTheChosenBudgetIntoTheCode) {
    for (const char *key : {"SubLibrary", "Year", "Status"}) WriteCommonZadIviSetting("BudgetListFilter", key, "");
    WriteCommonZadIviSetting("BudgetListFilter", "Authorized", "N");
    OrderBudget *view = Start(kPicked);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Enabled(*view, OrderBudget::kChoose));
    Type(*view, OrderBudget::kCode, "KV-ENC");
    std::string start, selected;
    driver->OnNextModal([&](UiTestDriver &d) {
        start = d.Text(BudgetList::kStart);
        auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
        ASSERT_NE(list, nullptr);
        std::string line;
        list->GetLine(&line, d.Selection(BudgetList::kList));
        selected = NumberOf(line);
        d.Press(IDCANCEL);
    });
    sent.clear();
    Press(*view, OrderBudget::kChoose);
    EXPECT_EQ(Count("C0116 LIST"), 1);
    EXPECT_EQ(start, "KV-ENC");
    EXPECT_EQ(selected, "KV-ENC");
    EXPECT_EQ(TextOf(*view, OrderBudget::kCode), "KV-ENC") << "Cancel keeps the code";

    // From an empty code the list starts at the first budget; BOOKS-2026 is chosen.
    Type(*view, OrderBudget::kCode, "");
    bool found = false;
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(BudgetList::kStart), "");
        auto *list = dynamic_cast<AListBox *>(d.Control(BudgetList::kList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->Count() && !found; ++i) {
            std::string line;
            list->GetLine(&line, i);
            if (NumberOf(line) != "BOOKS-2026") continue;
            found = true;
            d.ClickListLine(BudgetList::kList, i);
        }
        if (found) d.Press(IDOK);
        else d.Press(IDCANCEL);
    });
    Press(*view, OrderBudget::kChoose);
    ASSERT_TRUE(found) << "BOOKS-2026 on the list's first page";
    EXPECT_EQ(TextOf(*view, OrderBudget::kCode), "BOOKS-2026");
    EXPECT_TRUE(Enabled(*view, OrderBudget::kBalance));
    EXPECT_TRUE(Enabled(*view, IDOK));

    sent.clear();
    SetSum(*view, 100);
    Press(*view, IDOK);
    EXPECT_EQ(Count("C0528 ENC-A"), 1);
    ASSERT_EQ(Lines(*view).Count(), 1);
    EXPECT_EQ(Selected(*view), "BOOKS-2026");
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 100.0);
}

// The sum to add by the price and the cover, and the percentage of the price.
TEST_F(OrderBudgets, SumFollowsPriceCoverAndPercentage) {
    OrderBudget *view = Start(kForty);
    ASSERT_NE(view, nullptr);
    Add(*view, "KV-ENC", 100);
    ASSERT_EQ(Lines(*view).Count(), 1);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kPrice), 40.0);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 100.0);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kSum), 0.0);

    const struct {
        const char *typed, *shown;
        double sum;
    } cases[] = {{"50", "50", 20.0}, {"150", "100", 40.0}, {"0", "0", 40.0}, {"25", "25", 10.0}};
    for (const auto &c : cases) {
        Type(*view, OrderBudget::kPercent, c.typed);
        EXPECT_EQ(TextOf(*view, OrderBudget::kPercent), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kSum), c.sum) << c.typed;
    }
    // A typed sum sets the percentage back to 0.
    SetSum(*view, 7);
    EXPECT_EQ(TextOf(*view, OrderBudget::kPercent), "0");

    // Covered as priced: leaving asks nothing.
    SetSum(*view, 40);
    Press(*view, OrderBudget::kModify);
    EXPECT_DOUBLE_EQ(Value(*view, OrderBudget::kCovered), 40.0);
    const size_t boxes = driver->Boxes().size();
    EXPECT_TRUE(view->CanClose());
    EXPECT_EQ(driver->Boxes().size(), boxes);
}

// A sum Server refuses leaves the list as it was; an unknown budget code is one.
TEST_F(OrderBudgets, RefusedAddKeepsTheList) {
    OrderBudget *view = Start(kOther);
    ASSERT_NE(view, nullptr);
    const size_t boxes = driver->Boxes().size();
    driver->ExpectBox("No such record", IDOK);
    Add(*view, "KV-NONE", 10);
    EXPECT_EQ(Count("C0528 ENC-A"), 1);
    EXPECT_EQ(Count("C0527"), 0);
    EXPECT_EQ(Lines(*view).Count(), 0);
    EXPECT_GT(driver->Boxes().size(), boxes);
    EXPECT_EQ(TextOf(*view, OrderBudget::kCode), "KV-NONE");
}

// A field error on the add goes to the budget code with Server's text; nothing is read again.
TEST_F(OrderBudgets, FieldErrorFocusesTheCode) {
    OrderBudget *view = Start(kOther);
    ASSERT_NE(view, nullptr);
    refuseChange = true;
    Add(*view, "KV-ENC", 10);
    EXPECT_EQ(Count("C0528 ENC-A"), 1);
    EXPECT_EQ(Count("C0527"), 0);
    EXPECT_EQ(driver->FocusedId(), OrderBudget::kCode);
    ASSERT_NE(view->Bubble(), nullptr);
    EXPECT_EQ(TextOf(*view, OrderBudget::kCode), "KV-ENC");
}

// Balance on the order page shows the budget on the administration page; in the dialog it
// shows the budget's balance (C0115) in a dialog of its own.
TEST_F(OrderBudgets, BalanceOnThePageAndInTheDialog) {
    OrderBudget *view = Start(kOther);
    ASSERT_NE(view, nullptr);
    Type(*view, OrderBudget::kCode, "KV-ENC");
    ASSERT_TRUE(Enabled(*view, OrderBudget::kBalance));
    Press(*view, OrderBudget::kBalance);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kAdminPage);
    auto *budgets = dynamic_cast<AdminBudgets *>(frame->AdminLayout().View("AdminBudgets"));
    ASSERT_NE(budgets, nullptr);
    EXPECT_EQ(budgets->Key().code, "KV-ENC");

    OrderBudgetDlg dialog(frame.get(), "OrderBudget", kTitle, kOther, "", "", 0, 0, 1);
    bool balanceShown = false;
    driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        OrderBudget *inside = dialog.View();
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(inside->Mode(), OrderBudget::kOrderMode);
        EXPECT_FALSE(Shown(*inside, OrderBudget::kCreate));
        Type(*inside, OrderBudget::kCode, "KV-ENC");
        sent.clear();
        d.OnNextModal([&](UiTestDriver &e) {
            balanceShown = e.Control(HtmlTextDialog::kBrowser) != nullptr;
            e.Press(IDCANCEL);
        });
        Press(*inside, OrderBudget::kBalance);
        d.ActIn(dialog);
        EXPECT_EQ(Count("C0115"), 1);
        // Nothing encumbered: leaving asks, Yes closes.
        d.ExpectBox("100.00", IDYES);
        app->Send(&dialog, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
    });
    EXPECT_TRUE(balanceShown);
    EXPECT_TRUE(driver->Unmet().empty());
}

// The invoice-line mode in its dialog on the demo's invoice: Create and Cancel shown, a posting
// added to the line, Create's reasons listed when Server refuses it and the list left alone,
// and Create posting the line from its order when Server agrees.
TEST_F(OrderBudgets, InvoiceLineDialogPostsOrListsReasons) {
    ASSERT_TRUE(StartFrame());
    SetRequestServerCall(Record);
    int lines = -1, afterAdd = -1, afterRefused = -1, afterCreate = -1;
    bool createShown = false, cancelShown = false;
    double covered = -1, price = -2;
    std::vector<std::string> reasons, handed;
    OrderBudgetDlg dialog(frame.get(), "InvoiceBudgetList", 5, 1, "V-ALPHA", "AL-2026-117", 1, 0, 2);
    const int closed = driver->RunModal(dialog, frame.get(), [&](UiTestDriver &d) {
        OrderBudget *view = dialog.View();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Mode(), OrderBudget::kInvoiceLineMode);
        createShown = Shown(*view, OrderBudget::kCreate);
        cancelShown = Shown(*view, IDCANCEL);
        lines = Lines(*view).Count();
        EXPECT_EQ(Count("C0527 INV"), 1);
        Add(*view, "KV-ENC", 5);
        EXPECT_EQ(Count("C0528 INV-A"), 1);
        afterAdd = Lines(*view).Count();

        refuseCreate = true;
        d.OnNextModal([&](UiTestDriver &e) {
            reasons = e.ListLines(ErrorListDlg::kList);
            const RequestC0533 &c0533 = *RequestC0533::Instance();
            for (int32_t i = 0; i < c0533.MessageCount(); ++i) handed.push_back(c0533.Message(i));
            e.Press(IDOK);
        });
        d.ExpectBox("budgets already", IDYES);
        Press(*view, OrderBudget::kCreate);
        d.ActIn(dialog);
        afterRefused = Lines(*view).Count();
        refuseCreate = false;

        d.ExpectBox("budgets already", IDYES);
        const int puts = Count("C0533 PUT");
        Press(*view, OrderBudget::kCreate);
        EXPECT_EQ(Count("C0533 PUT"), puts + 1);
        afterCreate = Lines(*view).Count();
        // The line covered as priced: Cancel closes the dialog without a question.
        covered = Value(*view, OrderBudget::kCovered);
        price = Value(*view, OrderBudget::kPrice);
        Press(*view, IDCANCEL);
    });
    EXPECT_TRUE(createShown);
    EXPECT_TRUE(cancelShown);
    ASSERT_GE(lines, 0);
    EXPECT_EQ(afterAdd, lines + 1);
    // The error list shows the reasons below the first line.
    EXPECT_EQ(handed, (std::vector<std::string>{"Reasons", "First reason", "Second reason"}));
    EXPECT_EQ(reasons.size(), 2u);
    EXPECT_EQ(afterRefused, afterAdd);
    EXPECT_GE(afterCreate, 1);
    EXPECT_DOUBLE_EQ(covered, price);
    EXPECT_EQ(closed, IDCANCEL);
}

}  // namespace
