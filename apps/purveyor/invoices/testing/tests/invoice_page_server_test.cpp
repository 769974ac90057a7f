// The invoice page against the real Server on the demo runtime, in Purveyor's headless frame:
// orders of this runtime's own on title 4 (vendor HGBOOKS), Server on a day of 2026 through its
// clock file. The frame logs in as the demo administrator: the acquisitions user lacks the
// invoice files' rights that REPLACE, DELETE and the renumbering need.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/invoices/invoice_gen.h"
#include "apps/purveyor/invoices/invoice_items.h"
#include "apps/purveyor/invoices/invoice_line.h"
#include "apps/purveyor/invoices/invoice_views.h"
#include "apps/purveyor/orders/order_budget.h"
#include "apps/purveyor/orders/order_invoice_lines.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/foundation/mem.h"
#include "client/transport/library_directory.h"

namespace {

ClientServerFixture server;
constexpr int kTitle = 4;
// Sequences of title 4, all of HGBOOKS in euros, sent, of type M: 1 (2 units), 2 (10 units) for
// the units still to invoice, 3 (2 units) for the lines, 4 to 6 (2 units each) encumbered on
// budgets of no, one and three years, 7 to 9 (2 units) for the OK steps, 10 (2 units) for a
// line started from the order page.
constexpr int kSent = 1, kTen = 2, kLines = 3, kNoYear = 4, kOneYear = 5, kThreeYears = 6, kFlow = 7,
              kFromOrder = 10;

void AddOrders(DemoRuntime &demo) {
    int vendors = 0;
    {
        std::ifstream in(demo.dir() + "/records/vendors.txt");
        for (std::string line; std::getline(in, line);) vendors += line.rfind("COD ", 0) == 0 ? 1 : 0;
    }
    std::ofstream(demo.dir() + "/records/vendors.txt", std::ios::app) << "\nCOD HGBOOKS\n104 AC\nCUR EUR\nNAM Hg Books\n\n";
    // Two budgets with their validity, each with 1000.00 allocated: one of 2026 and one of 2024
    // to 2026.
    int budgets = 0;
    {
        std::ifstream in(demo.dir() + "/records/budgets.txt");
        for (std::string line; std::getline(in, line);) budgets += line.rfind("COD ", 0) == 0 ? 1 : 0;
    }
    std::ofstream(demo.dir() + "/records/budgets.txt", std::ios::app)
        << "\nCOD B-ONE\nNAM One year\nYEA 2026\nSUB ZB\nCUR EUR\n106 20260101\n107 20261231\n"
        << "\nCOD B-THREE\nNAM Three years\nYEA 2026\nSUB ZB\nCUR EUR\n106 20240101\n107 20261231\n";
    {
        std::ofstream t(demo.dir() + "/records/budget_transactions.txt", std::ios::app);
        for (int b : {budgets + 1, budgets + 2}) {
            char link[16];
            std::snprintf(link, sizeof link, "%09d", b);
            t << "\n002 20260101\n210 20260101\n211 ALC\n212 Allocation\n213    $c EUR\n213    $d 20260101\n"
                 "220 1000,00\n221 1000,00\n222 1000,00\nBUD    $L " << link << "\n";
        }
    }
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "%09d", vendors + 1);
    // The orders are numbered after those of orders.txt and the account orders already there.
    int before = 0;
    for (const char *file : {"/records/orders.txt", "/records/account_orders.txt"}) {
        std::ifstream in(demo.dir() + file);
        for (std::string line; std::getline(in, line);) before += line.rfind("NUM ", 0) == 0 ? 1 : 0;
    }
    // Server counts an order's units by the items linked to it: ten for the order of ten units.
    {
        std::ofstream items(demo.dir() + "/records/items.txt", std::ios::app);
        char order[16];
        std::snprintf(order, sizeof order, "%09d", before + kTen);
        for (int i = 1; i <= 10; ++i)
            items << "\n105 STACK\nA97 01\nBAR HG-UNIT-" << i << "\nBIB 000000004\nORD    $L " << order
                  << "\nSTA 01\nSUB ZB\n";
    }
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    const struct {
        int sequence, units;
    } orders[] = {{kSent, 2}, {kTen, 10}, {kLines, 2}, {kNoYear, 2}, {kOneYear, 2}, {kThreeYears, 2},
                  {kFlow, 2},  {kFlow + 1, 2}, {kFlow + 2, 2}, {kFromOrder, 2}};
    for (const auto &o : orders) {
        char number[16];
        std::snprintf(number, sizeof number, "IN-%04d", o.sequence);
        out << "002 20261201\n100 M\n102 " << number << "\n103 SV\n104 20261201\n115 N\n116 N\n118 HGBOOKS\n129 "
            << o.units << "\n130 10.00\nBIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << number
            << "\nODT 20261201\nPRC 10.00\nQTY " << o.units << "\nSEQ " << o.sequence << "\nSTA SV\nSUB ZB\nVDR    $L "
            << vendor << "\nVEN " << vendor << "\n\n";
    }
    std::ofstream(demo.dir() + "/clock") << "20261215 1000\n";
}

std::vector<std::string> sent;
// What the line form sent: the units of each C0513 CORRECT, the year of each C0533 CHECK.
std::vector<int32_t> correctUnits, checkYears;
// When not empty, the alert text of C0513 NEW replies; newNumber the last NEW reply's line.
std::string newAlert;
int32_t newNumber = 0;

int Record(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5), action = std::string(buffer + 10, 10);
    if (code == "C0513" && action.rfind("CORRECT", 0) == 0) {
        C0513Message m{};
        int32_t remaining = length;
        char *cursor = buffer;
        IFC_GetC0513(remaining, cursor, &m);
        correctUnits.push_back(m.line_204);
    }
    if (code == "C0533" && action.rfind("CHECK", 0) == 0) {
        C0533Message m{};
        int32_t remaining = length;
        char *cursor = buffer;
        IFC_GetC0533(remaining, cursor, &m);
        checkYears.push_back(m.budget_number);
        MEM_DataFree(&m.messages);
    }
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (code == "C0513" && action.rfind("NEW", 0) == 0) {
        C0513Message m{};
        int32_t remaining = length;
        char *cursor = buffer;
        IFC_GetC0513(remaining, cursor, &m);
        newNumber = m.line_number;
        if (!newAlert.empty()) {
            std::snprintf(m.extra_26, sizeof m.extra_26, "%s", newAlert.c_str());
            int32_t written = 0;
            cursor = buffer;
            IFC_PutC0513(written, cursor, &m);
            length = written;
        }
    }
    if (code != "C0104") sent.push_back(code + " " + action.substr(0, action.find(' ')));
    return rc;
}

std::string trimmed(const char *text, size_t width) {
    std::string t(text, ::strnlen(text, width));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : sent) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

class InvoicePage : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("invoicepage");
        ASSERT_TRUE(server.Make("kv_purveyor_invoicepage_", false, AddOrders));
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
        RegisterPurveyorInvoiceViews();
    }
    static void TearDownTestSuite() {
        for (const char *name : {"InvoiceGenInvoice", "InvoiceLineItems", "InvoiceLineExpand", "OrderList", "OrderForm",
                                 "OrderArrivalList", "OrderArrivalExpand", "OrderClaimList", "OrderClaimExpand",
                                 "OrderLog", "OrderLogExpand", "OrderBudget", "OrderInvoiceLines"})
            RegisterPurveyorView(name, nullptr);
        RegisterOrderInvoiceLineForm({});
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        sent.clear();
        correctUnits.clear();
        checkYears.clear();
        newAlert.clear();
        newNumber = 0;
        PurveyorFrameTest::TearDown();
    }
    // The frame with the vendor's invoice created, current and its command shown.
    bool Start(const std::string &invoice, int command) {
        if (!StartFrame(nullptr, "ACQ", "DEMO-ACQ")) return false;
        SetRequestServerCall(Record);
        driver->ExpectBox("", IDYES);  // "InvoiceCreate"
        if (S().SetInvoice("HGBOOKS", invoice) != 1) return false;
        frame->SelectMainTabPage(PurveyorMainFrame::kInvoicePage, -1);
        frame->InvoiceLayout().ShowCommand(command);
        sent.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    template <class View>
    View *Pane(const char *name) { return dynamic_cast<View *>(frame->InvoiceLayout().View(name)); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    void Type(ABaseFormView &view, int id, const std::string &text) {
        view.Item(id)->SetText(text);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
        app->Send(&view, kMsgControlChanged, id, 0);
    }
    void Amount(ABaseFormView &view, int id, double value) {
        dynamic_cast<ANumberEdit *>(view.GetControl(id, BDLG_NONE))->SetValue(value);
        app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
        app->Send(&view, kMsgControlChanged, id, 0);
    }
    double AmountOf(ABaseFormView &view, int id) {
        UiWindow *w = view.GetControl(id, BDLG_NONE);
        if (auto *e = dynamic_cast<ANumberEdit *>(w)) return e->GetValue();
        if (auto *d = dynamic_cast<ANumberDisplay *>(w)) return d->GetValue();
        return -1;
    }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const UiShownBox &b : driver->Boxes()) texts.push_back(b.text);
        return texts;
    }
    // The header as Server keeps it.
    C0511Message Header(const std::string &invoice) {
        RequestC0511 request;
        RequestResult out;
        request.Get(out, S().library, "HGBOOKS", invoice);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return request.Record().Msg();
    }
    C0506Message Figures(int sequence) {
        RequestC0506 request;
        RequestResult out;
        request.Order(out, S().library, kTitle, sequence);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return request.Record().Msg();
    }
    bool LineOnServer(const std::string &invoice, int32_t number) {
        RequestC0513 request;
        RequestResult out;
        request.Get(out, S().library, "HGBOOKS", invoice, number, false);
        return out.error_code == 0;
    }
    // The header stored with the total and net amount, in euros.
    void StoreHeader(const std::string &invoice, double total) {
        RequestC0511 request;
        RequestResult out;
        request.Get(out, S().library, "HGBOOKS", invoice);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        C0511Message &m = request.Record().Msg();
        std::snprintf(m.f104, sizeof m.f104, "EUR");
        std::snprintf(m.f103, sizeof m.f103, "D");
        m.f105 = total;
        m.f110 = total;
        request.Replace(out, S().library, "HGBOOKS", invoice);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
};

// The general invoice: a field error focuses its control, Correct shows Server's local amount,
// a renumbering onto an existing number is refused, Delete clears the current invoice and the
// invoice bar's number.
TEST_F(InvoicePage, GeneralInvoiceSavesCorrectsRenumbersAndDeletes) {
    ASSERT_TRUE(Start("INV-GEN", 1));
    auto *form = Pane<InvoiceGenInvoice>("InvoiceGenInvoice");
    ASSERT_NE(form, nullptr);
    form->Refresh();
    EXPECT_EQ(form->Item(InvoiceGenInvoice::kVendor)->Text(), "HGBOOKS");
    EXPECT_EQ(form->Item(InvoiceGenInvoice::kInvoice)->Text(), "INV-GEN");
    EXPECT_TRUE(form->Item(InvoiceGenInvoice::kDelete)->Enabled());
    EXPECT_EQ(Count("C0511 GET"), 1);
    EXPECT_EQ(Count("C0536"), 1);
    EXPECT_EQ(Count("C0537"), 1);

    // Without a currency Server answers a field error on it: the focus goes there.
    Type(*form, InvoiceGenInvoice::kCurrency, "");
    Amount(*form, InvoiceGenInvoice::kNet, 110.0);
    Amount(*form, InvoiceGenInvoice::kTotal, 110.0);
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0511 REPLACE"), 1);
    EXPECT_EQ(driver->FocusedId(), InvoiceGenInvoice::kCurrency);
    EXPECT_NE(form->Bubble(), nullptr);

    // With the currency the header is stored; Correct shows the local amount Server computes.
    Type(*form, InvoiceGenInvoice::kCurrency, "EUR");
    Amount(*form, InvoiceGenInvoice::kNet, 110.0);
    Amount(*form, InvoiceGenInvoice::kTotal, 110.0);
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0511 REPLACE"), 2);
    EXPECT_TRUE(driver->Unexpected().empty()) << driver->Unexpected()[0];
    EXPECT_DOUBLE_EQ(Header("INV-GEN").f105, 110.0);
    EXPECT_FALSE(form->Item(IDOK)->Enabled()) << "a successful save disables OK";
    Press(*form, InvoiceGenInvoice::kRefresh);
    EXPECT_EQ(Count("C0511 CORRECT"), 1);
    EXPECT_DOUBLE_EQ(AmountOf(*form, InvoiceGenInvoice::kLocal), 110.0);

    // Without VAT codes: 10 % of 110.00 is 10.00; a typed VAT amount sets the percent to 0.
    ASSERT_FALSE(form->UseVatCode());
    Amount(*form, InvoiceGenInvoice::kVatPercent, 10.0);
    EXPECT_DOUBLE_EQ(AmountOf(*form, InvoiceGenInvoice::kVatAmount), 10.0);
    Amount(*form, InvoiceGenInvoice::kVatAmount, 7.0);
    EXPECT_DOUBLE_EQ(AmountOf(*form, InvoiceGenInvoice::kVatPercent), 0.0);
    EXPECT_DOUBLE_EQ(AmountOf(*form, InvoiceGenInvoice::kVatAmount), 7.0);

    // Renumbering onto a number the vendor has already is refused; the invoice stays current.
    {
        RequestResult out;
        RequestC0510::Instance()->Send(out, S().library, "HGBOOKS", "INV-TAKEN", true, "");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    sent.clear();
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK)) << "OK waits for a change";
        d.Control(InvoiceNumberDialog::kNew)->SetText("");
        d.TypeInto(InvoiceNumberDialog::kNew, "INV-TAKEN");
        d.Press(IDOK);
    });
    driver->ExpectBox("", IDOK);
    Press(*form, InvoiceGenInvoice::kChangeInvoice);
    EXPECT_EQ(Count("C0529"), 1);
    ASSERT_FALSE(driver->Boxes().empty());
    EXPECT_EQ(S().invoiceNumber, "INV-GEN");

    // Delete: the current invoice and the bar's number go, the vendor stays in the bar.
    driver->ExpectBox("Delete this invoice", IDYES);
    frame->GetInvoiceBar()->InvoiceEdit()->SetText("INV-GEN");
    Press(*form, InvoiceGenInvoice::kDelete);
    EXPECT_EQ(Count("C0511 DELETE"), 1);
    EXPECT_TRUE(S().invoiceNumber.empty());
    EXPECT_EQ(frame->GetInvoiceBar()->InvoiceEdit()->Text(), "");
    EXPECT_EQ(form->EnabledState(), 0);
    RequestResult out;
    RequestC0511 check;
    check.Get(out, S().library, "HGBOOKS", "INV-GEN");
    EXPECT_NE(out.error_code, 0) << "the header is gone";
    EXPECT_TRUE(driver->Unmet().empty());
}

// A line of an order: prepared with the units still to invoice, saved by OK, listed and
// totalled; the totals compared before the page is left.
TEST_F(InvoicePage, LineOfAnOrderSavedListedAndBalanced) {
    ASSERT_TRUE(Start("INV-LINES", 2));
    StoreHeader("INV-LINES", 20.0);
    auto *list = Pane<InvoiceLineItems>("InvoiceLineItems");
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_TRUE(list && line);
    EXPECT_EQ(line->OwnerKind(), 1);
    list->Refresh();
    EXPECT_EQ(list->GetAListBox(InvoiceLineItems::kList)->Count(), 0);

    purveyor::InvoiceLineKey key;
    key.vendor = "HGBOOKS";
    key.invoice = "INV-LINES";
    key.docNumber = kTitle;
    key.sequence = kLines;
    ASSERT_TRUE(line->EditLine(key, false));
    EXPECT_EQ(line->CurrentMode(), InvoiceLineExpand::kEdit);
    EXPECT_EQ(line->Item(InvoiceLineExpand::kUnits)->Text(), "2");
    EXPECT_TRUE(line->OffersArrival());
    Amount(*line, InvoiceLineExpand::kNet, 20.0);
    Amount(*line, InvoiceLineExpand::kTotal, 20.0);
    driver->ExpectBox("arrival", IDNO);
    Press(*line, IDOK);
    EXPECT_EQ(Count("C0513 NEW"), 1);
    EXPECT_EQ(Count("C0533 CHECK"), 1);
    ASSERT_EQ(list->GetAListBox(InvoiceLineItems::kList)->Count(), 1) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    EXPECT_EQ(list->Key().line, 1);
    EXPECT_EQ(list->Key().vendor, "HGBOOKS");
    EXPECT_EQ(list->Key().invoice, "INV-LINES");
    EXPECT_EQ(list->Key().docNumber, kTitle);
    EXPECT_EQ(list->Key().sequence, kLines);
    EXPECT_EQ(line->CurrentMode(), InvoiceLineExpand::kShow);
    EXPECT_EQ(list->Item(InvoiceLineItems::kLineCount)->Text(), "1");

    // 20.00 against 20.00 leaves without a question; 19.99 asks, and No keeps the user.
    size_t asked = driver->Boxes().size();
    EXPECT_TRUE(list->CanClose());
    EXPECT_EQ(driver->Boxes().size(), asked);
    StoreHeader("INV-LINES", 19.99);
    driver->ExpectBox("20.00", IDNO);
    EXPECT_FALSE(list->CanClose());
    ASSERT_EQ(driver->Boxes().size(), asked + 1);
    EXPECT_NE(driver->Boxes().back().text.find("19.99"), std::string::npos) << driver->Boxes().back().text;
    EXPECT_TRUE(driver->Unmet().empty());
}

// An order of another vendor than the invoice's asks with both codes, the invoice's first.
TEST_F(InvoicePage, VendorMismatchAsksWithBothCodes) {
    ASSERT_TRUE(StartFrame(nullptr, "ACQ", "DEMO-ACQ"));
    driver->ExpectBox("", IDYES);
    ASSERT_EQ(S().SetInvoice("V-ALPHA", "INV-ALPHA"), 1);
    frame->SelectMainTabPage(PurveyorMainFrame::kInvoicePage, -1);
    frame->InvoiceLayout().ShowCommand(2);
    auto *list = Pane<InvoiceLineItems>("InvoiceLineItems");
    ASSERT_NE(list, nullptr);
    const size_t asked = driver->Boxes().size();
    driver->ExpectBox("V-ALPHA", IDNO);
    EXPECT_FALSE(list->CheckOrderForInvoice(kTitle, kSent, true));
    ASSERT_EQ(driver->Boxes().size(), asked + 1);
    const std::string text = driver->Boxes().back().text;
    EXPECT_LT(text.find("V-ALPHA"), text.find("HGBOOKS")) << text;
    // Without the comparison the same order passes; no order line needs no request.
    EXPECT_TRUE(list->CheckOrderForInvoice(kTitle, kSent, false));
    EXPECT_TRUE(list->CheckOrderForInvoice(0, 0, true));
    EXPECT_TRUE(driver->Unmet().empty());
}

// A new line is prepared with the units still to invoice of its order line, as Server's figures
// count them from the order's invoice lines (10 ordered): all ten before any line, six after a
// line of 4, none once lines of 12 units exceed the order; preparing creates no line.
TEST_F(InvoicePage, NewLinePreparesTheUnitsStillToInvoice) {
    ASSERT_TRUE(Start("INV-UNITS", 2));
    StoreHeader("INV-UNITS", 120.0);
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_NE(line, nullptr);
    purveyor::InvoiceLineKey key;
    key.vendor = "HGBOOKS";
    key.invoice = "INV-UNITS";
    key.docNumber = kTitle;
    key.sequence = kTen;
    const struct {
        int32_t stored;  // the units of a line stored before the form opens (0: none)
        int32_t invoiced, prepared;
    } cases[] = {{0, 0, 10}, {4, 4, 6}, {8, 12, 0}};
    for (const auto &c : cases) {
        if (c.stored) {
            RequestResult out;
            RequestC0513 &request = *RequestC0513::Instance();
            request.Record().Reset();
            C0513Message &m = request.Record().Msg();
            std::snprintf(m.vendor_code, sizeof m.vendor_code, "HGBOOKS");
            std::snprintf(m.invoice_number, sizeof m.invoice_number, "INV-UNITS");
            m.doc_number = kTitle;
            m.sequence = kTen;
            m.line_204 = c.stored;
            m.line_202 = m.line_203 = 10.0 * c.stored;
            std::snprintf(m.line_200, sizeof m.line_200, "D");
            request.New(out, S().library, "HGBOOKS", "INV-UNITS", false);
            ASSERT_EQ(out.error_code, 0) << out.error_text;
        }
        const C0506Message figures = Figures(kTen);
        EXPECT_EQ(figures.no_units, 10);
        EXPECT_EQ(figures.no_units_invoiced, c.invoiced) << c.stored;
        correctUnits.clear();
        sent.clear();
        ASSERT_TRUE(line->EditLine(key, false)) << c.stored;
        ASSERT_EQ(correctUnits.size(), 1u) << c.stored;
        EXPECT_EQ(correctUnits[0], c.prepared) << c.stored;
        EXPECT_EQ(line->Item(InvoiceLineExpand::kUnits)->Text(), std::to_string(c.prepared)) << c.stored;
        EXPECT_EQ(RequestC0513::Instance()->Record().Msg().line_number, 0) << "CORRECT creates nothing";
        Press(*line, IDCANCEL);
        EXPECT_EQ(Count("C0513 DELETE"), 0) << "nothing was created to delete";
    }
}

// The budget year of a new line: none without encumbrances, the one year of a one-year budget
// without the dialog, the dialog's choice among the three years of a budget of 2024 to 2026.
TEST_F(InvoicePage, BudgetYearOfANewLine) {
    ASSERT_TRUE(Start("INV-YEARS", 2));
    StoreHeader("INV-YEARS", 60.0);
    RequestResult out;
    RequestC0528 &posting = *RequestC0528::Instance();
    posting.EncAdd(out, S().library, kTitle, kOneYear, "B-ONE", 20.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    posting.EncAdd(out, S().library, kTitle, kThreeYears, "B-THREE", 20.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_NE(line, nullptr);
    const struct {
        int sequence;
        int32_t year;
        bool dialog;
    } cases[] = {{kNoYear, 0, false}, {kOneYear, 2026, false}, {kThreeYears, 2025, true}};
    for (const auto &c : cases) {
        purveyor::InvoiceLineKey key;
        key.vendor = "HGBOOKS";
        key.invoice = "INV-YEARS";
        key.docNumber = kTitle;
        key.sequence = c.sequence;
        ASSERT_TRUE(line->EditLine(key, false));
        Amount(*line, InvoiceLineExpand::kNet, 20.0);
        Amount(*line, InvoiceLineExpand::kTotal, 20.0);
        bool shown = false;
        if (c.dialog)
            driver->OnNextModal([&shown](UiTestDriver &d) {
                shown = true;
                EXPECT_EQ(d.ListLines(BudgetYearDialog::kList).size(), 3u);
                d.ClickListLine(BudgetYearDialog::kList, 1);  // 2026, 2025, 2024: the second
                d.Press(IDOK);
            });
        else  // whatever the budget check answers, an error list is closed
            driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });
        sent.clear();
        driver->ExpectBox("arrival", IDNO);
        Press(*line, IDOK);
        EXPECT_EQ(Count("C0524"), 1) << c.sequence;
        EXPECT_EQ(shown, c.dialog) << c.sequence;
        ASSERT_EQ(checkYears.size(), 1u) << c.sequence;
        EXPECT_EQ(checkYears[0], c.year) << c.sequence;
        checkYears.clear();
        if (line->CurrentMode() == InvoiceLineExpand::kEdit) Press(*line, IDCANCEL);
    }
}

// The OK steps of new lines, each with the answers scripted per question (and an alert text
// put into Server's NEW reply where the step needs one), and which line Server holds afterwards.
TEST_F(InvoicePage, OkStepsLeaveTheLinesTheAnswersSay) {
    ASSERT_TRUE(Start("INV-FLOW", 2));
    StoreHeader("INV-FLOW", 100.0);
    auto *list = Pane<InvoiceLineItems>("InvoiceLineItems");
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_TRUE(list && line);
    list->Refresh();
    const struct {
        const char *step;
        int sequence;           // 0: a line without an order
        const char *alert;      // put into the NEW reply
        int alertAnswer, budgetAnswer, arrivalAnswer;
        bool told;              // the list shows the saved line in the form
        bool cancelDeletes;     // a Cancel after the OK deletes the new line
    } cases[] = {
        {"order line, no arrival", kFlow, "", 0, 0, IDNO, true, false},
        {"order line, arrival", kFlow + 1, "", 0, 0, IDYES, true, false},
        {"no order line, budget question declined", 0, "", 0, IDNO, 0, true, false},
        {"alert declined", kFlow + 2, "Check the price", IDNO, 0, 0, false, true},
    };
    for (const auto &c : cases) {
        purveyor::InvoiceLineKey key;
        key.vendor = "HGBOOKS";
        key.invoice = "INV-FLOW";
        key.docNumber = c.sequence ? kTitle : 0;
        key.sequence = c.sequence;
        ASSERT_TRUE(line->EditLine(key, false)) << c.step;
        Amount(*line, InvoiceLineExpand::kNet, 10.0);
        Amount(*line, InvoiceLineExpand::kTotal, 10.0);
        newAlert = c.alert;
        const int reported = c.sequence ? Figures(c.sequence).no_units_reported : 0;
        const size_t asked = driver->Boxes().size();
        if (c.alertAnswer) driver->ExpectBox(c.alert, c.alertAnswer);
        if (c.budgetAnswer) driver->ExpectBox("budget", c.budgetAnswer);
        if (c.arrivalAnswer) driver->ExpectBox("arrival", c.arrivalAnswer);
        sent.clear();
        Press(*line, IDOK);
        newAlert.clear();
        EXPECT_TRUE(driver->Unmet().empty()) << c.step;
        EXPECT_EQ(driver->Boxes().size(), asked + (c.alertAnswer ? 1 : 0) + (c.budgetAnswer ? 1 : 0) + (c.arrivalAnswer ? 1 : 0))
            << c.step << ": " << driver->Boxes().back().text;
        ASSERT_EQ(Count("C0513 NEW"), 1) << c.step;
        const int32_t number = newNumber;
        ASSERT_NE(number, 0) << c.step;
        EXPECT_TRUE(LineOnServer("INV-FLOW", number)) << c.step;
        EXPECT_EQ(line->CurrentMode(), c.told ? InvoiceLineExpand::kShow : InvoiceLineExpand::kEdit) << c.step;
        if (c.told) EXPECT_EQ(list->Key().line, number) << c.step;
        EXPECT_EQ(Count("C0515 NEW"), c.arrivalAnswer == IDYES ? 1 : 0) << c.step;
        if (c.arrivalAnswer == IDYES) EXPECT_EQ(Figures(c.sequence).no_units_reported, reported + 2) << c.step;
        if (c.cancelDeletes) {
            Press(*line, IDCANCEL);
            EXPECT_EQ(Count("C0513 DELETE"), 1) << c.step;
            EXPECT_FALSE(LineOnServer("INV-FLOW", number)) << c.step;
            EXPECT_EQ(list->EnabledState(), 1) << c.step;
        }
    }
}

// From the order page: the order's invoice lines start a line under a new invoice number (New),
// the line form below takes it with the order's units, OK stores it on Server, and the list
// shows it selected with the form on it.
TEST_F(InvoicePage, LineStartedFromTheOrderIsStoredAndListed) {
    ASSERT_TRUE(StartFrame(nullptr, "ACQ", "DEMO-ACQ"));
    SetRequestServerCall(Record);
    frame->Settings().SetCurrentOrder(kTitle, kFromOrder);
    frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
    frame->OrderLayout().ShowCommand(3);
    auto *lines = dynamic_cast<OrderInvoiceLines *>(frame->OrderLayout().View("OrderInvoiceLines"));
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->OrderLayout().View("InvoiceLineExpand"));
    ASSERT_TRUE(lines && line);
    EXPECT_EQ(line->OwnerKind(), 2);
    lines->Refresh();
    AListBox &list = *lines->GetAListBox(OrderInvoiceLines::kList);
    EXPECT_EQ(list.Count(), 0);

    driver->OnNextModal([](UiTestDriver &d) {
        d.TypeInto(6036, "INV-FROM-ORDER");
        d.Press(IDOK);
    });
    sent.clear();
    Press(*lines, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510"), 2) << "the vendor's note and the invoice number";
    ASSERT_EQ(line->CurrentMode(), InvoiceLineExpand::kEdit);
    EXPECT_TRUE(line->Standalone());
    EXPECT_EQ(line->Key().invoice, "INV-FROM-ORDER");
    EXPECT_EQ(line->Key().docNumber, kTitle);
    EXPECT_EQ(line->Key().sequence, kFromOrder);
    EXPECT_EQ(line->Key().line, 0);
    EXPECT_EQ(line->Item(InvoiceLineExpand::kUnits)->Text(), "2");
    EXPECT_EQ(lines->EnabledState(), 0) << "the list waits for the form";

    // A line without a general invoice carries the invoice's own fields; Server wants its
    // currency.
    Type(*line, InvoiceLineExpand::kCurrency, "EUR");
    Amount(*line, InvoiceLineExpand::kNet, 20.0);
    Amount(*line, InvoiceLineExpand::kTotal, 20.0);
    driver->ExpectBox("arrival", IDNO);
    sent.clear();
    Press(*line, IDOK);
    EXPECT_TRUE(driver->Unmet().empty());
    ASSERT_EQ(Count("C0513 NEW"), 1) << (BoxTexts().empty() ? "" : BoxTexts().back());
    const int32_t number = newNumber;
    ASSERT_NE(number, 0);
    RequestC0513 stored;
    RequestResult out;
    stored.Get(out, S().library, "HGBOOKS", "INV-FROM-ORDER", number, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(stored.Record().Msg().doc_number, kTitle);
    EXPECT_EQ(stored.Record().Msg().sequence, kFromOrder);
    EXPECT_EQ(stored.Record().Msg().line_204, 2);
    EXPECT_DOUBLE_EQ(stored.Record().Msg().line_203, 20.0);

    EXPECT_NE(lines->EnabledState(), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(trimmed(lines->Key().vendor_code, sizeof lines->Key().vendor_code), "HGBOOKS");
    EXPECT_EQ(trimmed(lines->Key().invoice_number, sizeof lines->Key().invoice_number), "INV-FROM-ORDER");
    EXPECT_EQ(lines->Key().number, number);
    EXPECT_EQ(line->CurrentMode(), InvoiceLineExpand::kShow);
    EXPECT_EQ(line->Key().line, number);
    EXPECT_TRUE(lines->Item(OrderInvoiceLines::kGeneralInvoice)->Enabled());
    EXPECT_EQ(Figures(kFromOrder).no_units_invoiced, 2);
}

// With [Invoice] UseVATCode "Y" the VAT code takes part instead of the percent, and a change of
// the total leaves the VAT amount alone; a cancelled renumbering sends nothing.
TEST_F(InvoicePage, VatCodesLeaveTheVatAmountAlone) {
    WriteProgramSetting("Invoice", "UseVATCode", "y");
    ASSERT_TRUE(Start("INV-VAT", 1));
    WriteProgramSetting("Invoice", "UseVATCode", "N");
    auto *form = Pane<InvoiceGenInvoice>("InvoiceGenInvoice");
    ASSERT_NE(form, nullptr);
    form->Refresh();
    ASSERT_TRUE(form->UseVatCode());
    UiWindow *percent = form->Item(InvoiceGenInvoice::kVatPercent);
    EXPECT_TRUE(!percent || !percent->Visible()) << "the percent takes no part";
    ASSERT_NE(form->Item(InvoiceGenInvoice::kVatCode), nullptr);
    Amount(*form, InvoiceGenInvoice::kVatAmount, 5.0);
    Amount(*form, InvoiceGenInvoice::kTotal, 110.0);
    EXPECT_DOUBLE_EQ(AmountOf(*form, InvoiceGenInvoice::kVatAmount), 5.0);

    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    sent.clear();
    Press(*form, InvoiceGenInvoice::kChangeInvoice);
    EXPECT_EQ(Count("C0529"), 0);
    EXPECT_EQ(S().invoiceNumber, "INV-VAT");
}

// Add with the order-number dialog cancelled opens a line without an order and asks nothing;
// Cancel gives the list back. Delete removes the selected line on Server.
TEST_F(InvoicePage, AddWithoutAnOrderAndDelete) {
    ASSERT_TRUE(Start("INV-ADD", 2));
    StoreHeader("INV-ADD", 10.0);
    auto *list = Pane<InvoiceLineItems>("InvoiceLineItems");
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_TRUE(list && line);
    list->Refresh();
    const size_t asked = driver->Boxes().size();
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDCANCEL); });
    sent.clear();
    Press(*list, InvoiceLineItems::kAdd);
    EXPECT_EQ(Count("C0506"), 0) << "no order, no order question";
    EXPECT_EQ(driver->Boxes().size(), asked);
    ASSERT_EQ(line->CurrentMode(), InvoiceLineExpand::kEdit);
    EXPECT_EQ(line->Key().docNumber, 0);
    EXPECT_EQ(list->EnabledState(), 0);
    EXPECT_FALSE(line->Item(InvoiceLineExpand::kUnits)->Visible()) << "units only for an order line";
    Press(*line, IDCANCEL);
    EXPECT_EQ(list->EnabledState(), 1);
    EXPECT_EQ(Count("C0513 NEW"), 0);

    // A line of an order stored through the request, then deleted from the list.
    RequestResult out;
    RequestC0513 &request = *RequestC0513::Instance();
    request.Record().Reset();
    C0513Message &m = request.Record().Msg();
    std::snprintf(m.vendor_code, sizeof m.vendor_code, "HGBOOKS");
    std::snprintf(m.invoice_number, sizeof m.invoice_number, "INV-ADD");
    m.doc_number = kTitle;
    m.sequence = kSent;
    m.line_204 = 1;
    m.line_202 = m.line_203 = 10.0;
    std::snprintf(m.line_200, sizeof m.line_200, "D");
    request.New(out, S().library, "HGBOOKS", "INV-ADD", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t number = m.line_number;
    list->Refresh();
    ASSERT_EQ(list->GetAListBox(InvoiceLineItems::kList)->Count(), 1);
    EXPECT_EQ(list->Key().line, number);
    EXPECT_TRUE(list->Item(InvoiceLineItems::kOrder)->Enabled());
    driver->ExpectBox("Delete", IDYES);
    sent.clear();
    Press(*list, InvoiceLineItems::kDelete);
    EXPECT_EQ(Count("C0513 DELETE"), 1);
    EXPECT_EQ(list->GetAListBox(InvoiceLineItems::kList)->Count(), 0);
    EXPECT_FALSE(LineOnServer("INV-ADD", number));
    EXPECT_FALSE(list->Item(InvoiceLineItems::kDelete)->Enabled());
    EXPECT_TRUE(driver->Unmet().empty());
}

struct BudgetCall {
    std::string form, vendor, invoice;
    int32_t doc = 0, sequence = 0, line = 0, year = -1;
    int kind = 0;
} budgetCall;

int RecordBudgetDialog(UiWindow *, const std::string &form, int32_t doc, int32_t sequence, const std::string &vendor,
                       const std::string &invoice, int32_t line, int32_t year, int kind) {
    budgetCall = {form, vendor, invoice, doc, sequence, line, year, kind};
    return IDOK;
}

// Budget stores the line and opens its budgets in the invoice kind of the order budget dialog;
// without the dialog the command says it is not there and the line stays stored.
TEST_F(InvoicePage, BudgetStoresTheLineAndOpensItsBudgets) {
    ASSERT_TRUE(Start("INV-BUDGET", 2));
    StoreHeader("INV-BUDGET", 20.0);
    auto *line = dynamic_cast<InvoiceLineExpand *>(frame->InvoiceLayout().View("InvoiceLineExpand"));
    ASSERT_NE(line, nullptr);
    purveyor::InvoiceLineKey key;
    key.vendor = "HGBOOKS";
    key.invoice = "INV-BUDGET";
    key.docNumber = kTitle;
    key.sequence = kLines;

    // The program's start-up gives the line form the order budget dialog; first without it.
    const InvoiceBudgetDialogRunner wired = InvoiceBudgetDialog();
    EXPECT_EQ(wired, &RunOrderBudgetDlg);
    SetInvoiceBudgetDialogRunner(nullptr);
    ASSERT_TRUE(line->EditLine(key, false));
    Amount(*line, InvoiceLineExpand::kNet, 10.0);
    Amount(*line, InvoiceLineExpand::kTotal, 10.0);
    driver->OnNextModal([](UiTestDriver &d) { d.Press(IDOK); });  // an error list of the check
    testing::internal::CaptureStderr();
    Press(*line, InvoiceLineExpand::kBudget);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("OrderBudgetDlg is not there"), std::string::npos) << logged;
    ASSERT_EQ(Count("C0513 NEW"), 1);
    EXPECT_TRUE(LineOnServer("INV-BUDGET", newNumber));
    const int32_t first = newNumber;

    // A second Budget stores the same line again (REPLACE) and opens the dialog.
    SetInvoiceBudgetDialogRunner(RecordBudgetDialog);
    sent.clear();
    Press(*line, InvoiceLineExpand::kBudget);
    SetInvoiceBudgetDialogRunner(wired);
    EXPECT_EQ(Count("C0513 NEW"), 0);
    EXPECT_EQ(Count("C0513 REPLACE"), 1);
    EXPECT_EQ(budgetCall.form, "InvoiceBudgetList");
    EXPECT_EQ(budgetCall.kind, 2);
    EXPECT_EQ(budgetCall.line, first);
    EXPECT_EQ(budgetCall.doc, kTitle);
    EXPECT_EQ(budgetCall.sequence, kLines);
    EXPECT_EQ(budgetCall.vendor, "HGBOOKS");
    EXPECT_EQ(budgetCall.invoice, "INV-BUDGET");
    // The line was not finished by OK: Cancel deletes it.
    Press(*line, IDCANCEL);
    EXPECT_FALSE(LineOnServer("INV-BUDGET", first));
}

}  // namespace
