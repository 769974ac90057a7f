// The order page's list and form in Purveyor's headless frame against the real Server on the
// demo runtime: a title of 45 orders of this runtime's own (title 4, which the demo does not
// order) and a title without orders (27).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "apps/purveyor/orders/order_defaults.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/orders/order_views.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/core/settings.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/request_base.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/shared/acquisition_requests.h"

namespace {

ClientServerFixture server;
constexpr int kTitle = 4, kEmptyTitle = 27, kOrders = 45;
constexpr int kSent = 42, kClaimed = 43, kPlain = 44, kReadyToSend = 45;

// Orders 1 to 45 of title 4, numbered HG-0001 ...: 42 was sent (SV), 43 has claims, 45 waits to
// be sent (RSV).
// Their vendor HGBOOKS is this runtime's own, active (the orders are stored against it).
void AddTitleOrders(DemoRuntime &demo) {
    // A clerk of the acquisitions desk in group 5, which adds and changes orders but deletes
    // none (the orders' ACCDEL), with ACQ's password.
    {
        std::ifstream in(demo.dir() + "/tables/users.tab");
        std::string line, hash;
        while (std::getline(in, line))
            if (line.rfind("ACQ ", 0) == 0) hash = line.substr(line.find('$'));
        std::ofstream(demo.dir() + "/tables/users.tab", std::ios::app)
            << "CLERK     50000" << "10000110000000000000000000000000" << hash << "\n";
        std::ofstream(demo.dir() + "/scripts/demo_pool.cmd", std::ios::app)
            << "USER_UPD POOL=L NAME=CLERK GROUP=5 SUBLIB=ZB PERM=SEA+PRV+SER FUNC=LST+ORD\n";
    }
    int vendors = 0;
    {
        std::ifstream in(demo.dir() + "/records/vendors.txt");
        for (std::string line; std::getline(in, line);) vendors += line.rfind("COD ", 0) == 0 ? 1 : 0;
    }
    std::ofstream(demo.dir() + "/records/vendors.txt", std::ios::app) << "COD HGBOOKS\n104 AC\nCUR EUR\nNAM Hg Books\n\n";
    // Address record n is vendor n's: the vendors without one get theirs, then HGBOOKS its own.
    {
        int addresses = 0;
        std::ifstream in(demo.dir() + "/records/vendor_addresses.txt");
        bool inRecord = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && !inRecord) ++addresses;
            inRecord = !line.empty();
        }
        std::ofstream out(demo.dir() + "/records/vendor_addresses.txt", std::ios::app);
        for (int n = addresses + 1; n <= vendors; ++n)
            out << "\n311    $a Vendor " << n << " $h orders" << n << "@example.invalid\n";
        out << "\n311    $a Hg Books $b Mercury Lane 1 $h orders@hg.invalid\n";
    }
    char vendor[16];
    std::snprintf(vendor, sizeof vendor, "%09d", vendors + 1);
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    for (int s = 1; s <= kOrders; ++s) {
        char number[16];
        std::snprintf(number, sizeof number, "HG-%04d", s);
        const char *status = s == kReadyToSend ? "RSV" : s == kSent ? "SV" : "NEW";
        out << "002 20261201\n100 M\n102 " << number << "\n103 " << status << "\n104 20261201\n115 N\n116 N\n"
            << "118 HGBOOKS\n129 1\n130 10.00\n";
        if (s == kClaimed) out << "139 000000002\n";
        if (s == kReadyToSend) out << "120 LE\n";  // sent by letter
        out << "BIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM " << number
            << "\nODT 20261201\nPRC 10.00\nQTY 1\nSEQ " << s << "\nSTA " << std::string(status).substr(0, 2)
            << "\nSUB ZB\nVDR    $L " << vendor << "\nVEN " << vendor << "\n\n";
    }
}

// What the tests change in the replies and what they see sent.
struct Wire {
    std::vector<std::string> sent;        // service and action of each request but C0104
    std::vector<std::string> deletions;   // C0516: document and sequence sent
    bool recheck = false;                 // GET answers the re-check flag "Y"
    bool refuseGet = false;               // GET answers 10
    bool invoices = false;                // SINGLE answers invoices too
    bool ediLetter = false;               // P-VENDOR answers 15
    int otherLetterType = 0;              // the second C0507 of a pair answers this letter type
    int c0507 = 0;
} wire;

int Record(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const std::string code(buffer, 5), action = std::string(buffer + 10, 10);
    const std::string sentAs = code + " " + action.substr(0, action.find(' '));
    if (code == "C0516") wire.deletions.push_back(std::string(buffer + 2255 + 107, 14));
    if (code == "C0503" && wire.refuseGet && action.rfind("GET", 0) == 0) {
        wire.sent.push_back(sentAs);
        RequestC0503Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        reply.Header().error_code = 10;
        std::snprintf(reply.Header().error_text, sizeof reply.Header().error_text, "%s", "refused");
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
        return 1;
    }
    if (code == "C0508" && wire.ediLetter) {
        wire.sent.push_back(sentAs);
        int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
        RequestC0508Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        reply.Header().error_code = OrderList::kSentByEdi;
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
        return rc;
    }
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    // What the connection refused (another call running) never left.
    if (code != "C0104" && rc != kCallBusy) wire.sent.push_back(sentAs);
    if (rc < 0) return rc;
    if (code == "C0503" && wire.recheck && length > 2425) buffer[2425] = 'Y';
    if (code == "C0507" && wire.otherLetterType != 0 && (++wire.c0507 % 2) == 0) {
        RequestC0507Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        std::snprintf(reply.Msg().f212_a, sizeof reply.Msg().f212_a, "%02d", wire.otherLetterType);
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
    }
    if (code == "C0516" && wire.invoices && action.rfind("SINGLE", 0) == 0) {
        RequestC0516Record reply;
        std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
        reply.Unpack();
        if (reply.Msg().has_field_139[0] == 'Y') std::strcpy(reply.Msg().has_invoices, "Y");
        reply.Pack();
        std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
        length = reply.Size();
    }
    return rc;
}

int Count(const std::string &prefix) {
    int n = 0;
    for (const std::string &s : wire.sent) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

class OrderPage : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("orderpage");
        ASSERT_TRUE(server.Make("kv_purveyor_orderpage_", false, AddTitleOrders));
        // Server's day is the tests' own, inside the validity of the demo's budgets.
        const std::string clock = server.Runtime().dir() + "/clock.txt";
        std::ofstream(clock) << "20261215 1000\n";
        ClientServerSetup setup = PurveyorServerSetup();
        setup.serverConfig += "\n(Test)\nClock = " + clock + "\n";
        ASSERT_TRUE(server.Start(setup, 1)) << server.Errors();
        InstallPurveyorClientFiles();
        RegisterPurveyorOrderViews();
    }
    static void TearDownTestSuite() {
        RegisterPurveyorView("OrderList", nullptr);
        RegisterPurveyorView("OrderForm", nullptr);
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        wire = Wire{};
        PurveyorFrameTest::TearDown();
    }
    // The frame on the order page with the title current and its list loaded; as the demo's
    // acquisitions user unless told.
    bool Start(int title, const std::string &user = "ACQ", const std::string &password = "DEMO-ACQ") {
        if (!StartFrame(nullptr, user, password)) return false;
        SetRequestServerCall(Record);
        S().SetCurrentOrder(title, -1);
        frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame->OrderLayout().ShowCommand(0);
        list = dynamic_cast<OrderList *>(frame->OrderLayout().View("OrderList"));
        form = dynamic_cast<OrderForm *>(frame->OrderLayout().View("OrderForm"));
        if (!list || !form || list->ExpandView() != form || form->ListView() != list) return false;
        list->Refresh();
        wire.sent.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    std::string TextOf(int id) { return form->Item(id) ? form->Item(id)->Text() : std::string("?"); }
    AListBox &Lines() { return *list->GetAListBox(OrderList::kList); }
    bool Enabled(ABaseFormView &view, int id) { return view.Item(id) && view.Item(id)->Enabled(); }
    void Press(ABaseFormView &view, int id) { app->Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }
    void Select(int line) {
        Lines().SetSelection(line);
        app->Send(list, UI_COMMAND, MakeCommandParam(OrderList::kList, UI_LBN_SELCHANGE), 0);
    }
    // What typing does: the text, then the changes heard by the form (the edit's and the
    // framework's, which enables the linked OK and Cancel).
    void Type(int id, const std::string &text) {
        form->Item(id)->SetText(text);
        app->Send(form, UI_COMMAND, MakeCommandParam(id, UI_EN_CHANGE), 0);
        app->Send(form, kMsgControlChanged, id, 0);
    }
    // The orders of the title as Server lists them now.
    int Listed(int title) {
        RequestC0502 &request = *RequestC0502::Instance();
        request.SetOrder(S().library, title, 0);
        RequestResult out;
        request.FetchLines(out, 0, 0);
        return request.PageTaken() ? request.second_count : -1;
    }
    // The order type dialog answered with the type's radio button.
    void AnswerOrderType(int radio) {
        driver->OnNextModal([radio](UiTestDriver &d) {
            d.Press(radio);
            d.Press(IDOK);
        });
    }
    OrderList *list = nullptr;
    OrderForm *form = nullptr;
};

// A title without orders: nothing to delete, print, send or copy, New stays; the current order
// is the title with no sequence.
TEST_F(OrderPage, AnEmptyTitleLeavesOnlyNew) {
    ASSERT_TRUE(Start(kEmptyTitle));
    EXPECT_EQ(Lines().Count(), 0);
    for (int id : {OrderList::kDelete, OrderList::kPrint, OrderList::kSend, OrderList::kDuplicate})
        EXPECT_FALSE(Enabled(*list, id)) << id;
    EXPECT_TRUE(Enabled(*list, OrderList::kNew));
    EXPECT_EQ(S().orderDocument, kEmptyTitle);
    EXPECT_EQ(S().orderSequence, PurveyorSettings::kNone);
}

// The 45 orders page in: the first is shown in the form; a line not fetched yet turns the four
// buttons off and leaves the form as it was; a fetched one makes its order current.
TEST_F(OrderPage, TheListPagesAndDrivesTheForm) {
    ASSERT_TRUE(Start(kTitle));
    ASSERT_EQ(Lines().Count(), kOrders);
    EXPECT_EQ(form->Mode(), OrderForm::kStored);
    EXPECT_EQ(form->Key().doc_number, kTitle);
    EXPECT_EQ(S().orderSequence, form->Key().order_sequence);
    int placeholder = -1;
    for (int i = kOrders - 1; i >= 0 && placeholder < 0; --i)
        if (Lines().IsEmptyLine(i)) placeholder = i;
    ASSERT_GE(placeholder, 0) << "Server sends at most 40 lines a page";
    const OrderLineKey before = form->Key();
    Select(placeholder);
    for (int id : {OrderList::kDelete, OrderList::kPrint, OrderList::kSend, OrderList::kDuplicate})
        EXPECT_FALSE(Enabled(*list, id)) << id;
    EXPECT_EQ(form->Key().order_sequence, before.order_sequence);
    Select(1);
    EXPECT_TRUE(Enabled(*list, OrderList::kDelete));
    EXPECT_EQ(S().orderSequence, form->Key().order_sequence);
    EXPECT_NE(form->Key().order_sequence, before.order_sequence);
    EXPECT_EQ(TextOf(OrderForm::kVendorCode), "HGBOOKS");
}

// The placement by order type and mode, the status boxes and the order unit.
TEST_F(OrderPage, TheScreensFollowTypeAndMode) {
    ASSERT_TRUE(Start(kTitle));
    constexpr int kHidden = -3;
    struct Case {
        char type;
        int mode;
        int vendor, subscription, eda, maxArrDays, autoClaim, budget, items;
    } const cases[] = {
        {'M', 1, 2, kHidden, 2, kHidden, 2, kHidden, kHidden}, {'S', 1, 2, 2, kHidden, kHidden, kHidden, kHidden, kHidden},
        {'B', 1, 2, 2, kHidden, kHidden, kHidden, kHidden, kHidden}, {'O', 1, 2, 2, kHidden, 2, kHidden, kHidden, kHidden},
        {'M', 2, 2, kHidden, 2, kHidden, 2, 3, 3},             {'S', 2, 2, 2, kHidden, kHidden, kHidden, 3, kHidden},
        {'B', 2, 2, 2, kHidden, kHidden, kHidden, 3, kHidden}, {'O', 2, 2, 2, kHidden, 2, kHidden, 3, kHidden},
    };
    C0503Message &m = RequestC0503::Instance()->Record().Msg();
    for (int mode : {1, 2}) {
        if (mode == 2) {
            AnswerOrderType(OrderTypeDialog::kMonograph);
            ASSERT_EQ(form->NewOrder(), 1);
            ASSERT_EQ(form->Mode(), OrderForm::kPending);
        }
        for (const Case &c : cases) {
            if (c.mode != mode) continue;
            SCOPED_TRACE(std::string(1, c.type) + " mode " + std::to_string(mode));
            m.f100[0] = c.type;
            form->ArrangeScreens();
            EXPECT_EQ(form->ScreenOf(OrderForm::kVendorCode), c.vendor);
            EXPECT_EQ(form->ScreenOf(OrderForm::kSubscriptionFrom), c.subscription);
            EXPECT_EQ(form->ScreenOf(OrderForm::kBudgetPeriod), c.subscription);
            EXPECT_EQ(form->ScreenOf(OrderForm::kEda), c.eda);
            EXPECT_EQ(form->ScreenOf(OrderForm::kMaxArrDays), c.maxArrDays);
            EXPECT_EQ(form->ScreenOf(OrderForm::kAutoClaim), c.autoClaim);
            EXPECT_EQ(form->ScreenOf(OrderForm::kRush), 2);
            EXPECT_EQ(form->ScreenOf(OrderForm::kBudget), c.budget);
            EXPECT_EQ(form->ScreenOf(OrderForm::kCreateItems), c.items);
            EXPECT_EQ(form->ScreenOf(OrderForm::kItemCollection), c.items);
        }
    }
    m.f100[0] = 'M';
    const struct {
        const char *status;
        bool shown;
    } boxes[] = {{"-", false}, {"+", false}, {"C", true}, {"P", true}};
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.status);
        std::strcpy(m.f115, b.status);
        std::strcpy(m.f116, b.status);
        form->ArrangeScreens();
        EXPECT_EQ(form->ScreenOf(OrderForm::kCompleteInvoice), b.shown ? 1 : kHidden);
        EXPECT_EQ(form->ScreenOf(OrderForm::kCompleteArrival), b.shown ? 1 : kHidden);
        EXPECT_EQ(form->InvoiceStatusEditable(), b.shown);
        EXPECT_EQ(form->ArrivalStatusEditable(), b.shown);
    }
    EXPECT_EQ(form->ScreenOf(OrderForm::kOrderUnit), RequestC0503::Instance()->OrderUnitFlag() ? 1 : kHidden);
    Press(*form, IDCANCEL);
    EXPECT_EQ(Listed(kTitle), kOrders);
}

// New makes a pending order on Server and Cancel deletes exactly that one again; a copy holds
// the copied order's values; closing the view with a pending order deletes it too.
TEST_F(OrderPage, NewAndDuplicateArePendingUntilCancelled) {
    ASSERT_TRUE(Start(kTitle));
    AnswerOrderType(OrderTypeDialog::kMonograph);
    Press(*list, OrderList::kNew);
    ASSERT_EQ(form->Mode(), OrderForm::kPending);
    const int32_t pending = form->PendingSequence();
    EXPECT_GT(pending, kOrders);
    EXPECT_EQ(Listed(kTitle), kOrders + 1);
    EXPECT_EQ(list->EnabledState(), 0) << "the list waits for the form";
    EXPECT_FALSE(form->ScreenTabs()->TabEnabled(0));
    EXPECT_TRUE(form->ScreenTabs()->TabEnabled(1));
    wire.deletions.clear();
    Press(*form, IDCANCEL);
    ASSERT_EQ(wire.deletions.size(), 1u);
    char sent[16];
    std::snprintf(sent, sizeof sent, "%09d%05d", kTitle, int(pending));
    EXPECT_EQ(wire.deletions[0], sent);
    EXPECT_EQ(form->Mode(), OrderForm::kStored);
    EXPECT_EQ(Listed(kTitle), kOrders);
    EXPECT_EQ(list->EnabledState(), 1);

    Select(2);
    const std::string vendor = TextOf(OrderForm::kVendorCode);
    Press(*list, OrderList::kDuplicate);
    ASSERT_EQ(form->Mode(), OrderForm::kPending);
    EXPECT_EQ(Listed(kTitle), kOrders + 1);
    EXPECT_EQ(TextOf(OrderForm::kVendorCode), vendor);
    EXPECT_EQ(RequestC0503::Instance()->Record().Msg().f129, 1);
    wire.deletions.clear();
    EXPECT_TRUE(form->CanClose());
    EXPECT_EQ(wire.deletions.size(), 1u);
    EXPECT_EQ(Listed(kTitle), kOrders);
    wire.deletions.clear();
    EXPECT_TRUE(form->CanClose());
    EXPECT_TRUE(wire.deletions.empty()) << "nothing pending is left to delete";
}

// Codes, numbers, ids and the budget are typed in upper case; the ISBN, the order group and the
// free texts keep what the user typed.
TEST_F(OrderPage, CodesAndNumbersAreTypedInUpperCase) {
    ASSERT_TRUE(Start(kTitle));
    Select(2);
    struct Case { int id; const char *typed, *shown; };
    const Case cases[] = {
        {OrderForm::kVendorCode, "hg-b", "HG-B"}, {OrderForm::kOrderStatus, "ac", "AC"},
        {OrderForm::kSubLibrary, "m1", "M1"},     {OrderForm::kTargetId, "id7", "ID7"},
        {OrderForm::kBudget, "b-26", "B-26"},     {OrderForm::kUnitPrice, "1e", "1E"},
        {OrderForm::kIsbn, "x", "x"},             {OrderForm::kOrderGroup, "gr", "gr"},
        {OrderForm::kLibraryNote, "note", "note"}, {OrderForm::kVendorNote, "ab", "ab"},
    };
    for (const Case &c : cases) {
        UiWindow *edit = form->Item(c.id);
        ASSERT_NE(edit, nullptr) << c.id;
        edit->SetText("");
        app->SetFocus(edit);
        ASSERT_EQ(app->Focus(), edit) << c.id;
        for (const char *p = c.typed; *p; ++p) app->TypeChar(char32_t(*p));
        EXPECT_EQ(edit->Text(), c.shown) << c.id;
    }
}

// Refresh prices the order on Server without storing it; OK with a vendor Server does not know
// goes to the vendor code with Server's text.
TEST_F(OrderPage, RefreshPricesAndOkStores) {
    ASSERT_TRUE(Start(kTitle));
    Select(3);
    const int32_t sequence = form->Key().order_sequence;
    auto *listed = dynamic_cast<ANumberEdit *>(form->GetControl(OrderForm::kListedPrice, BDLG_NONE));
    auto *price = dynamic_cast<ANumberDisplay *>(form->GetControl(OrderForm::kPrice, BDLG_NONE));
    ASSERT_TRUE(listed && price);
    listed->SetValue(200.00);
    app->Send(form, UI_COMMAND, MakeCommandParam(OrderForm::kListedPrice, UI_EN_CHANGE), 0);
    Type(OrderForm::kTermsSign, "-");
    auto *percent = dynamic_cast<ANumberEdit *>(form->GetControl(OrderForm::kTermsPercent, BDLG_NONE));
    percent->SetValue(10);
    app->Send(form, UI_COMMAND, MakeCommandParam(OrderForm::kTermsPercent, UI_EN_CHANGE), 0);
    EXPECT_DOUBLE_EQ(price->GetValue(), 180.00);
    Press(*form, OrderForm::kRefresh);
    EXPECT_EQ(Count("C0503 CORRECT"), 1);
    RequestResult out;
    RequestC0503 stored;
    stored.Get(out, S().library, kTitle, sequence);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(stored.Record().Msg().f132, 0.0) << "Refresh stores nothing";

    ASSERT_TRUE(form->ShowOrder(form->Key()));
    Type(OrderForm::kLibraryNote, "x");
    form->Item(OrderForm::kVendorCode)->SetText("NO-SUCH-VENDOR");
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0503 REPLACE"), 1);
    ASSERT_NE(form->Bubble(), nullptr) << "a warning goes to its field";
    EXPECT_EQ(driver->FocusedId(), OrderForm::kVendorCode);

}

// OK answered without a warning reloads the list positioned on the order, shown again as a
// stored order.
TEST_F(OrderPage, AStoredOrderIsShownAgainWhereItStands) {
    ASSERT_TRUE(Start(kTitle));
    Select(5);
    EXPECT_FALSE(form->Item(IDOK)->Enabled()) << "nothing changed yet";
    const int32_t sequence = form->Key().order_sequence;
    Type(OrderForm::kLibraryNote, "Again");
    ASSERT_TRUE(form->Item(IDOK)->Enabled());
    wire.sent.clear();
    Press(*form, IDOK);
    EXPECT_EQ(Count("C0503 REPLACE"), 1);
    EXPECT_EQ(Count("C0502"), 1) << "the list is loaded again";
    EXPECT_EQ(form->Mode(), OrderForm::kStored);
    EXPECT_EQ(form->Key().order_sequence, sequence);
    EXPECT_EQ(Lines().Selection(), 5);
    EXPECT_EQ(list->EnabledState(), 1);
    EXPECT_FALSE(form->Item(IDOK)->Enabled()) << "a stored order shown afresh has nothing to store";
}

// A GET Server refuses leaves only the view; without a library New does nothing.
TEST_F(OrderPage, ARefusedReadShowsOnlyTheViewAndNoLibraryNoNew) {
    ASSERT_TRUE(Start(kTitle));
    wire.refuseGet = true;
    EXPECT_EQ(form->ShowOrder(form->Key()), 0);
    AScreenTabCtrl *tabs = form->ScreenTabs();
    EXPECT_TRUE(tabs->TabEnabled(0));
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(tabs->TabEnabled(i)) << i;
    EXPECT_EQ(tabs->CurrentTab(), 0);
    wire.refuseGet = false;

    const std::string library = S().library;
    S().SetLibrary("");
    wire.sent.clear();
    EXPECT_EQ(form->NewOrder(), 0);  // no order type dialog is expected
    EXPECT_TRUE(wire.sent.empty());
    EXPECT_EQ(form->EnabledState(), 0);
    S().SetLibrary(library);
}

// Two changes of the sub-library within a second send one pair of C0507 a second after the
// second; differing replies offer the vendor's defaults.
TEST_F(OrderPage, TheSubLibraryTimerComparesTheVendorDefaultsOnce) {
    wire.recheck = true;
    ASSERT_TRUE(Start(kTitle));
    ASSERT_TRUE(RequestC0503::Instance()->RecheckFlag());
    ASSERT_TRUE(form->Filled());
    wire.sent.clear();
    Type(OrderForm::kSubLibrary, "ZW");
    app->AdvanceClock(500);
    Type(OrderForm::kSubLibrary, "ZB");
    app->AdvanceClock(999);
    EXPECT_EQ(Count("C0507"), 0);
    wire.otherLetterType = 7;
    driver->ExpectBox("other defaults", IDNO);
    app->AdvanceClock(1);
    EXPECT_EQ(Count("C0507"), 2);
    app->AdvanceClock(5000);
    EXPECT_EQ(Count("C0507"), 2) << "the timer fired once";
}

// A timer message that arrives while another request of the form waits finds both of its
// requests refused and does nothing.
TEST_F(OrderPage, TheTimerDuringARequestDoesNothing) {
    wire.recheck = true;
    ASSERT_TRUE(Start(kTitle));
    wire.otherLetterType = 7;
    bool armed = true;
    OrderForm *f = form;
    UiApp *ui = app.get();
    SetSocketPump([&armed, f, ui] {
        if (!armed) return;
        armed = false;
        ui->Send(f, UI_TIMER, OrderForm::kVendorTimer, 0);
    });
    wire.sent.clear();
    Press(*form, OrderForm::kRefresh);
    SetSocketPump(nullptr);
    EXPECT_FALSE(armed);
    EXPECT_EQ(Count("C0507"), 0) << "both were refused before they were sent";
    EXPECT_EQ(Count("C0503 CORRECT"), 1);
}

// The defaults: a stored order's save writes the file and leaves [OrderDefaults] alone; a
// pending order's saves its status "NEW" as empty; a new order takes the file's fields.
TEST_F(OrderPage, SavedDefaultsReachTheNextNewOrder) {
    ASSERT_TRUE(Start(kTitle));
    WriteProgramZadIviSetting("OrderDefaults", "OrderStatus", "LC");
    Type(OrderForm::kVendorNote, "Wrap each copy");
    driver->ExpectBox("Keep these values as the defaults", IDYES);
    Press(*form, OrderForm::kDefaults);
    EXPECT_EQ(std::filesystem::file_size(OrderDefaultsPath()), uintmax_t(kRecordSizeC0503));
    char status[8] = "";
    ReadProgramZadIviSetting("OrderDefaults", "OrderStatus", "", status, sizeof status, 0, false);
    EXPECT_STREQ(status, "LC") << "a stored order leaves the keys alone";

    AnswerOrderType(OrderTypeDialog::kMonograph);
    Press(*list, OrderList::kNew);
    ASSERT_EQ(form->Mode(), OrderForm::kPending);
    EXPECT_EQ(TextOf(OrderForm::kVendorNote), "Wrap each copy");
    EXPECT_NE(TextOf(OrderForm::kOrderNo), "HG-0001") << "never the saved order's number";
    Type(OrderForm::kOrderStatus, "NEW");
    form->Item(OrderForm::kBudget)->SetText("");
    driver->ExpectBox("Keep these values as the defaults", IDYES);
    Press(*form, OrderForm::kDefaults);
    ReadProgramZadIviSetting("OrderDefaults", "OrderStatus", "?", status, sizeof status, 0, false);
    EXPECT_STREQ(status, "");
    Press(*form, IDCANCEL);
    EXPECT_EQ(Listed(kTitle), kOrders);
}

// Delete, Print and Send against Server with their sheets on a CUPS queue of the test's own:
// an order without dependants goes at the first request and its deletion list prints; one
// with invoices and claims asks twice and "No" keeps it; the information sheet prints; a
// refused cancellation letter is shown; a letter that goes by EDI (recorded reply 15) shows
// "EDIPrint".
TEST_F(OrderPage, DeletePrintAndSendPrintTheirSheets) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("orders")) << cups.Errors();
    CupsDeskPrinting desk(cups, "orders", "OrderDelete");
    ASSERT_TRUE(desk.Ready());
    {
        // The other printouts on the same printer.
        const std::string ini = GetRootFolder(1, 1) + "/tab/print.ini";
        std::ifstream in(ini);
        std::string first;
        std::getline(in, first);
        std::ofstream out(ini, std::ios::app);
        for (const char *row : {"OrderInfo", "OrderCancel", "OrderLetter"}) {
            std::string line = first;
            line.replace(0, 40, std::string(40, ' '));
            line.replace(0, std::strlen(row), row);
            out << line << "\n";
        }
    }
    ASSERT_TRUE(Start(kTitle));
    auto selectOrder = [this](int sequence) {
        for (int i = 0; i < Lines().Count(); ++i) {
            if (Lines().IsEmptyLine(i)) Lines().FetchRowsAround(i);
            std::string key;
            Lines().GetLineKey(&key, i);
            OrderLineKey k;
            ParseOrderLineKey(&k, key.c_str());
            if (k.order_sequence == sequence) {
                Select(i);
                return true;
            }
        }
        return false;
    };

    ASSERT_TRUE(selectOrder(kPlain));
    driver->ExpectBox("Delete this order", IDYES);
    Press(*list, OrderList::kDelete);
    EXPECT_EQ(Count("C0516 SINGLE"), 1);
    EXPECT_EQ(Listed(kTitle), kOrders - 1);
    EXPECT_EQ(Lines().Count(), kOrders - 1);
    const std::string deletion = desk.PdfText("Orders deleted");
    EXPECT_NE(deletion.find("Orders deleted"), std::string::npos) << deletion << cups.Errors();

    wire.invoices = true;
    ASSERT_TRUE(selectOrder(kClaimed));
    wire.sent.clear();
    driver->ExpectBox("Delete this order", IDYES);
    driver->ExpectBox("has invoices", IDYES);
    driver->ExpectBox("has claims", IDNO);
    Press(*list, OrderList::kDelete);
    EXPECT_EQ(Count("C0516"), 1) << "no forced deletion after No";
    EXPECT_EQ(Listed(kTitle), kOrders - 1);
    wire.invoices = false;

    // The information sheet of an order.
    ASSERT_TRUE(selectOrder(1));
    wire.sent.clear();
    driver->OnNextModal([](UiTestDriver &d) {
        d.Press(PrintTypeDialog::kInfo);
        d.Press(IDOK);
    });
    Press(*list, OrderList::kPrint);
    EXPECT_EQ(Count("C0508 P-INFO"), 1);
    const std::string sheet = desk.PdfText("HG-0001");
    EXPECT_NE(sheet.find("HG-0001"), std::string::npos) << sheet << cups.Errors();
    // The cancellation letter of a sent order, to a vendor with an address, prints.
    ASSERT_TRUE(selectOrder(kSent));
    wire.sent.clear();
    driver->OnNextModal([](UiTestDriver &d) {
        d.Press(PrintTypeDialog::kCancelLetter);
        d.Press(IDOK);
    });
    Press(*list, OrderList::kPrint);
    EXPECT_EQ(Count("C0508 P-CANCEL"), 1);
    const std::string letter = desk.PdfText("HG-0042");
    EXPECT_NE(letter.find("Order HG-0042"), std::string::npos) << letter << cups.Errors();
    EXPECT_NE(letter.find("Vendor HGBOOKS"), std::string::npos) << letter;

    // Sent by letter: with its encumbrance the order goes out and its letter prints.
    RequestResult out;
    RequestC0528::Instance()->EncAdd(out, S().library, kTitle, kReadyToSend, "BOOKS-2026", 10.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_TRUE(selectOrder(kReadyToSend));
    wire.sent.clear();
    Press(*list, OrderList::kSend);
    for (const std::string &b : driver->Unexpected()) ADD_FAILURE() << "box: " << b;
    EXPECT_EQ(Count("C0508 P-VENDOR"), 1);
    const std::string sent = desk.PdfText("HG-0045");
    EXPECT_NE(sent.find("HG-0045"), std::string::npos) << sent << cups.Errors();

    // A vendor that takes its orders by EDI: Server's 15 (recorded) shows "EDIPrint".
    ASSERT_TRUE(selectOrder(kReadyToSend));
    wire.sent.clear();
    wire.ediLetter = true;
    driver->ExpectBox("by EDI", IDOK);
    Press(*list, OrderList::kSend);
    EXPECT_EQ(Count("C0508 P-VENDOR"), 1);
}

// Server checks the right on the forced path too: a user who may not delete orders leaves the
// pending order where it is, with Server's answer shown. It stays on the title: this test
// comes last.
TEST_F(OrderPage, TheForcedDeletionKeepsServersRightCheck) {
    ASSERT_TRUE(Start(kTitle, "CLERK", "DEMO-ACQ"));
    const int before = Listed(kTitle);
    AnswerOrderType(OrderTypeDialog::kMonograph);
    ASSERT_EQ(form->NewOrder(), 1);
    driver->ExpectBox("Permission denied", IDOK);
    EXPECT_TRUE(form->CanClose());
    EXPECT_EQ(Count("C0516 SINGLE"), 1);
    EXPECT_EQ(Listed(kTitle), before + 1);
}

}  // namespace
