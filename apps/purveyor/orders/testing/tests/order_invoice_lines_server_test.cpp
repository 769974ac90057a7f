// The invoice lines of an order against the real Server on the demo runtime, in Purveyor's
// headless frame: orders of this runtime's own on title 4 (vendor HGBOOKS, one with two lines of
// the general invoice HG-INV-1, one without lines; vendor HGSLOW, not active), Server on a day of
// 2026 through its clock file. The invoice line form below is a recording stand-in registered
// through the list's form operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_invoice_lines.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/list_box.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/record_info_views.h"
#include "client/transport/library_directory.h"

namespace {

ClientServerFixture server;
constexpr int kTitle = 4;
// Sequences of title 4 (the runtime's orders 1 to 3): 1 with two invoice lines, 2 without,
// 3 of the inactive vendor.
constexpr int kInvoiced = 1, kPlain = 2, kSlow = 3;

int countRecords(const std::string &path, const char *first) {
    int n = 0;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) n += line.rfind(first, 0) == 0 ? 1 : 0;
    return n;
}

void AddData(DemoRuntime &demo) {
    const std::string records = demo.dir() + "/records/";
    const int vendor = countRecords(records + "vendors.txt", "COD ") + 1;
    std::ofstream(records + "vendors.txt", std::ios::app)
        << "\nCOD HGBOOKS\n104 AC\nCUR EUR\nNAM Hg Books\n\nCOD HGSLOW\nCUR EUR\nNAM Hg Slow\n";
    std::ofstream out(records + "orders.txt", std::ios::app);
    const struct {
        int sequence, vendor;
        const char *code;
    } orders[] = {{kInvoiced, vendor, "HGBOOKS"}, {kPlain, vendor, "HGBOOKS"}, {kSlow, vendor + 1, "HGSLOW"}};
    for (const auto &o : orders) {
        char number[16], link[16];
        std::snprintf(number, sizeof number, "PI-%04d", o.sequence);
        std::snprintf(link, sizeof link, "%09d", o.vendor);
        out << "\n002 20261201\n100 M\n102 " << number << "\n103 SV\n104 20261201\n115 N\n116 N\n118 " << o.code
            << "\n129 2\n130 10.00\n133 20.00\n134 20.00\nBIB 000000004\nCUR    $a EUR\nNUM " << number
            << "\nODT 20261201\nPRC 10.00\nQTY 2\nSEQ " << o.sequence << "\nSTA SV\nSUB ZB\nVDR    $L " << link
            << "\nVEN " << link << "\n";
    }
    char link[16];
    std::snprintf(link, sizeof link, "%09d", vendor);
    std::ofstream(records + "invoice_headers.txt", std::ios::app)
        << "\n100 HG-INV-1\n101 INV\n102 OPN\n103 D\n104 EUR\n110 20,00\n111 20261201\n112 20261204\n113 20261231\n"
        << "119 N\nVDR    $L " << link << " $a HGBOOKS\n";
    std::ofstream lines(records + "invoice_lines.txt", std::ios::app);
    for (int line : {1, 2})
        lines << "\n200 D\n201 10,00\n202 10,00\n203 10,00\n204 1\n206 10,00\n207 N\nIVH    $L 000000001 $a HG-INV-1 $s "
              << line << "\nORD    $L 000000001 $a PI-0001\n";
    std::ofstream(demo.dir() + "/clock") << "20261215 1000\n";
}

// The code and action of each request sent but C0104; C0506 answered with the invoice
// permission "N" while notInvoiceable is set.
std::vector<std::string> sent;
bool notInvoiceable = false;

int Record(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5), action = std::string(buffer + 10, 10);
    if (code != "C0104") sent.push_back(code + " " + action.substr(0, action.find(' ')));
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (rc < 0 || code != "C0506" || !notInvoiceable) return rc;
    RequestC0506Record r;
    std::memcpy(r.Wire(), buffer, size_t(std::min(length, r.Size())));
    r.Unpack();
    std::strcpy(r.Msg().invoice_permission, "N");
    r.Pack();
    std::memcpy(buffer, r.Wire(), size_t(r.Size()));
    length = r.Size();
    return rc;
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

// What the stand-in form was told.
struct FormCalls {
    OrderInvoiceLines *linked = nullptr;
    std::vector<InvoiceLineKey> shown, edited;
    int cleared = 0;
    int editAnswer = 1;
} calls;

class OrderInvoiceLinesTest : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("orderinvoicelines");
        ASSERT_TRUE(server.Make("kv_purveyor_orderinvoicelines_", false, AddData));
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig = "(Test)\nClock = " + server.Runtime().dir() + "/clock\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
        RegisterPurveyorView("InvoiceLineExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<AGenView>()); });
        OrderInvoiceLineForm form;
        form.link = [](UiWindow *, OrderInvoiceLines *list) { calls.linked = list; };
        form.show = [](UiWindow *, const InvoiceLineKey &key) { calls.shown.push_back(key); };
        form.edit = [](UiWindow *, const InvoiceLineKey &key, int flag) {
            EXPECT_EQ(flag, 1);
            calls.edited.push_back(key);
            return calls.editAnswer;
        };
        form.clear = [](UiWindow *) { ++calls.cleared; };
        RegisterOrderInvoiceLineForm(form);
    }
    static void TearDownTestSuite() {
        for (const char *name : {"OrderList", "OrderForm", "OrderArrivalList", "OrderArrivalExpand", "OrderClaimList",
                                 "OrderClaimExpand", "OrderLog", "OrderLogExpand", "OrderBudget", "OrderInvoiceLines",
                                 "InvoiceLineExpand"})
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
        notInvoiceable = false;
        calls = FormCalls{};
        PurveyorFrameTest::TearDown();
    }
    // The frame on the order page with the order current and its invoice lines shown.
    OrderInvoiceLines *Start(int sequence) {
        if (!StartFrame()) return nullptr;
        SetRequestServerCall(Record);
        frame->Settings().SetCurrentOrder(kTitle, sequence);
        frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame->OrderLayout().ShowCommand(3);
        auto *view = dynamic_cast<OrderInvoiceLines *>(frame->OrderLayout().View("OrderInvoiceLines"));
        if (view) view->Refresh();
        sent.clear();
        return view;
    }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    AListBox &Lines(OrderInvoiceLines &view) { return *view.GetAListBox(OrderInvoiceLines::kList); }
    // The invoice number question answered with the text, or cancelled.
    void AnswerInvoiceNumber(const std::string &text, bool ok = true) {
        driver->OnNextModal([text, ok](UiTestDriver &d) {
            if (!ok) {
                d.Press(IDCANCEL);
                return;
            }
            d.TypeInto(6036, text);
            d.Press(IDOK);
        });
    }
};

// The order's lines as Server lists them, the form linked and given the selected line's key;
// a line not fetched yet leaves the form as it was; the general invoice opens on the invoice
// page.
TEST_F(OrderInvoiceLinesTest, ListsTheOrdersLines) {
    OrderInvoiceLines *view = Start(kInvoiced);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(calls.linked, view);
    ASSERT_EQ(Lines(*view).Count(), 2);
    EXPECT_FALSE(Lines(*view).CaptionLine().empty());
    EXPECT_TRUE(Enabled(*view, OrderInvoiceLines::kNew));
    EXPECT_TRUE(Enabled(*view, OrderInvoiceLines::kGeneralInvoice));
    ASSERT_FALSE(calls.shown.empty());
    const InvoiceLineKey &shown = calls.shown.back();
    EXPECT_EQ(trimmed(shown.vendor_code), "HGBOOKS");
    EXPECT_EQ(trimmed(shown.invoice_number), "HG-INV-1");
    EXPECT_EQ(shown.doc_number, kTitle);
    EXPECT_EQ(shown.order_sequence, kInvoiced);
    EXPECT_GE(shown.number, 1);

    // The form saved a line: the list is read again positioned on it, and the form shown it.
    sent.clear();
    const size_t told = calls.shown.size();
    view->ReselectLine("HGBOOKS", "HG-INV-1", 2);
    EXPECT_EQ(Count("C0518 ORDER"), 1);
    EXPECT_EQ(Lines(*view).Count(), 2);
    ASSERT_EQ(calls.shown.size(), told + 1);
    EXPECT_EQ(trimmed(calls.shown.back().invoice_number), "HG-INV-1");
    EXPECT_EQ(calls.shown.back().number, 2);
    view->ReselectLine("HGBOOKS", "HG-INV-1", 1);
    EXPECT_EQ(calls.shown.back().number, 1);

    Press(*view, OrderInvoiceLines::kGeneralInvoice);
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kInvoicePage);

    // Placeholder lines not fetched yet: the key empties and the form hears nothing.
    Lines(*view).ClearLines();
    Lines(*view).FillEmptyLines(2);
    ASSERT_TRUE(Lines(*view).IsEmptyLine(0));
    Lines(*view).SetSelection(0);
    const size_t before = calls.shown.size();
    view->OnSelChange();
    EXPECT_EQ(calls.shown.size(), before);
    EXPECT_EQ(trimmed(view->Key().vendor_code), "");
}

// An order without lines: GeneralInvoice off. New asks the invoice number: cancelled starts
// nothing; the number of an existing general invoice stops with "GeneralInvoiceAlreadyExists";
// an unknown one starts a line with number 0 for the order and disables the list until the form
// reselects. The order is checked once per refresh.
TEST_F(OrderInvoiceLinesTest, NewStartsALineUnderANewNumber) {
    OrderInvoiceLines *view = Start(kPlain);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Lines(*view).Count(), 0);
    EXPECT_FALSE(Enabled(*view, OrderInvoiceLines::kGeneralInvoice));
    EXPECT_TRUE(Enabled(*view, OrderInvoiceLines::kNew));

    AnswerInvoiceNumber("", false);
    Press(*view, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510 VENDOR-N"), 1);
    EXPECT_EQ(Count("C0510"), 1) << "no invoice check after the cancel";
    EXPECT_TRUE(calls.edited.empty());
    EXPECT_TRUE(view->Checked());

    sent.clear();
    AnswerInvoiceNumber("HG-INV-1");
    driver->ExpectBox("general invoice with this number", IDOK);
    Press(*view, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510 VENDOR-N"), 0) << "checked once per order";
    EXPECT_EQ(Count("C0510"), 1);
    EXPECT_TRUE(calls.edited.empty());

    AnswerInvoiceNumber("HG-NEW-9");
    Press(*view, OrderInvoiceLines::kNew);
    ASSERT_EQ(calls.edited.size(), 1u);
    const InvoiceLineKey &key = calls.edited[0];
    EXPECT_EQ(trimmed(key.vendor_code), "HGBOOKS");
    EXPECT_EQ(trimmed(key.invoice_number), "HG-NEW-9");
    EXPECT_EQ(key.number, 0);
    EXPECT_EQ(key.doc_number, kTitle);
    EXPECT_EQ(key.order_sequence, kPlain);
    EXPECT_EQ(view->EnabledState(), 0);
    view->ReselectLine();
    EXPECT_NE(view->EnabledState(), 0);

    // A refresh checks the order again.
    view->Refresh();
    EXPECT_FALSE(view->Checked());
    EXPECT_TRUE(driver->Unmet().empty());
}

// An order Server does not let be invoiced asks "InvoiceStatusComplete": No stops, Yes goes on.
TEST_F(OrderInvoiceLinesTest, AnOrderInvoicedCompletelyAsksFirst) {
    notInvoiceable = true;
    OrderInvoiceLines *view = Start(kPlain);
    ASSERT_NE(view, nullptr);
    driver->ExpectBox("invoiced completely", IDNO);
    Press(*view, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510"), 0);
    EXPECT_FALSE(view->Checked());
    driver->ExpectBox("invoiced completely", IDYES);
    AnswerInvoiceNumber("", false);
    Press(*view, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510 VENDOR-N"), 1);
    EXPECT_TRUE(view->Checked());
    EXPECT_TRUE(driver->Unmet().empty());
}

// An inactive vendor's check is shown and New goes on to the invoice number.
TEST_F(OrderInvoiceLinesTest, AFailedVendorCheckGoesOn) {
    OrderInvoiceLines *view = Start(kSlow);
    ASSERT_NE(view, nullptr);
    const size_t boxes = driver->Boxes().size();
    driver->ExpectBox("", IDOK);
    bool asked = false;
    driver->OnNextModal([&asked](UiTestDriver &d) {
        asked = true;
        d.Press(IDCANCEL);
    });
    Press(*view, OrderInvoiceLines::kNew);
    EXPECT_EQ(Count("C0510 VENDOR-N"), 1);
    EXPECT_GT(driver->Boxes().size(), boxes);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(view->Checked());
}

}  // namespace
