// The find commands of Purveyor's three search bars headless against the real Server on the
// demo runtime: the dispatch on the selected code with the requests it sends and what it shows,
// the invoice search, Return in the bars' fields, and the remembered search codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/testing/tests/purveyor_test_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/request_base.h"
#include "client/requests/search_requests.h"
#include "client/search/search_panes.h"
#include "client/shared/library_requests.h"
#include "client/shared/order_index.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"

namespace {

ClientServerFixture server;

// The requests as they go to Server, by their codes, in order. With withoutAdm the
// administrative-record replies (C0102 "ADM") come without their line, as for a catalogue
// record that has none: the demo's Server answers every record with itself.
std::vector<std::string> sent;
bool withoutAdm = false;
int RecordRequests(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    std::string code(buffer, 5);
    sent.push_back(code);
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (!withoutAdm || code != "C0102") return rc;
    RequestC0102Record reply;
    std::memcpy(reply.Wire(), buffer, size_t(std::min(length, reply.Size())));
    reply.Unpack();
    reply.Msg().no_lines = 1;  // the caption alone
    reply.Pack();
    std::memcpy(buffer, reply.Wire(), size_t(reply.Size()));
    length = reply.Size();
    return rc;
}
// The codes sent since the last call, the code lists' C0104 left out.
std::vector<std::string> Sent() {
    std::vector<std::string> codes;
    for (const std::string &code : sent)
        if (code != "C0104") codes.push_back(code);
    sent.clear();
    return codes;
}

// Two orders that share their order number, for the index's several entries.
void AddOrdersWithOneNumber(DemoRuntime &demo) {
    std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
    for (int sequence : {1, 2}) {
        out << "002 20261201\n100 M\n102 LQ-0199\n103 NEW\n104 20261201\n115 N\n116 N\n118 V-ALPHA\n129 1\n130 "
               "10.00\nBIB 000000004\nBUD    $L 000000005 $a BOOKS-2026\nCUR    $a EUR\nNUM LQ-0199\nODT "
               "20261201\nPRC 10.00\nQTY 1\nSEQ "
            << sequence << "\nSTA NE\nSUB ZB\nVDR    $L 000000001\nVEN 000000001\n\n";
    }
}

class PurveyorFind : public PurveyorFrameTest {
public:
    static void SetUpTestSuite() {
        UsePurveyorRuntimeFolder("find");
        ASSERT_TRUE(server.Make("kv_purveyor_find_", true, AddOrdersWithOneNumber));
        ASSERT_TRUE(server.Start(PurveyorServerSetup(), 1)) << server.Errors();
        InstallPurveyorClientFiles();
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        server.Stop();
        server.Remove();
        RemovePurveyorClientFiles();
    }

protected:
    void TearDown() override {
        SetRequestServerCall(nullptr);
        PurveyorFrameTest::TearDown();
    }
    bool Start() {
        if (!StartFrame()) return false;
        SetRequestServerCall(RecordRequests);
        sent.clear();
        return true;
    }
    PurveyorSettings &S() { return frame->Settings(); }
    // The codes a library's search table holds beside the demo's own, as its rows would come.
    static void AddCodes(CodeSearchBar &bar, const std::vector<std::string> &codes) {
        AExpand_Combo *combo = bar.CodeCombo();
        for (const std::string &code : codes) combo->Request().AddTextRow(code, code, code);
        combo->Fill();
    }
    // The code chosen in the bar's list as the user picks it, the text typed into its edit.
    void Choose(CodeSearchBar &bar, const std::string &code) {
        bar.CodeCombo()->SelectCode(code);
        ASSERT_EQ(bar.SelectedCode(), code);
        app->Send(&bar, kMsgEditChanged, AToolBar::kCodeComboId, 0);
    }
    void Type(CodeSearchBar &bar, const std::string &text) {
        // The edit itself: the bar's button under it carries the same id.
        bar.CommandEdit()->SetText("");
        app->SetFocus(bar.CommandEdit());
        for (char c : text) {
            app->TypeChar(char32_t(static_cast<unsigned char>(c)));
            app->RunUntilIdle();
        }
    }
    std::string SearchText(CodeSearchBar &bar) { return bar.CommandEdit()->Text(); }
};

// The order bar's dispatch on its code: what is sent, what is asked and what is shown.
TEST_F(PurveyorFind, TheOrderBarDispatchesOnTheSelectedCode) {
    ASSERT_TRUE(Start());
    WriteCommonSetting("OrderIndex", "RefreshOnStart", "N");  // the index searches what it is given
    OrderBar &bar = *frame->GetOrderBar();
    EXPECT_EQ(bar.ToolTipOf(OrderBar::kGo), "Find the order");
    EXPECT_EQ(bar.FocusControl(), static_cast<UiWindow *>(bar.CodeCombo()));
    AddCodes(bar, {"BIB-SYS", "ADM-SYS", "BIB-WRD"});
    struct Case {
        const char *code, *text;
        std::vector<std::pair<const char *, int>> boxes;  // a part of the box's text, the answer
        std::vector<std::string> requests;
        int page;  // the page shown after, -1 unchanged
        int32_t document;  // the current order after, -1 unchecked
    } const cases[] = {
        // A number that reads as 0 stands for the highest record number.
        {"ADM-SYS", "0", {}, {"C0506"}, PurveyorMainFrame::kOrderPage, -1},
        {"ADM-SYS", "ABC", {}, {"C0506"}, PurveyorMainFrame::kOrderPage, -1},
        {"ADM-SYS", "3", {}, {"C0506", "C0339"}, PurveyorMainFrame::kOrderPage, 3},
        {"NUM", "LQ-0102", {}, {"C0505", "C0506", "C0339"}, PurveyorMainFrame::kOrderPage, 2},
        {"NUM", "LQ-NONE", {{"No order has this index entry", IDNO}}, {"C0505"}, -1, -1},
        // The order index browses its own codes: the demo's order numbers are a direct index
        // only, which it refuses.
        {"NUM", "LQ-NONE", {{"No order has this index entry", IDYES}, {"no such index", IDOK}},
         {"C0505", "C0509"}, PurveyorMainFrame::kIndexPage, -1},
        {"NUM", "LQ-0199", {{"Several orders have this index entry", IDYES}, {"no such index", IDOK}},
         {"C0505", "C0509"}, PurveyorMainFrame::kIndexPage, -1},
        // Several titles: nothing more is sent unless the set is wanted.
        {"BIB-WRD", "QUILLON", {{"Several records match", IDNO}}, {"C1011"}, -1, -1},
        {"BIB-WRD", "QUILLON", {{"Several records match", IDYES}}, {"C1011", "C1011"},
         PurveyorMainFrame::kSearchPage, -1},
        {"BIB-WRD", "ZZNOWORD", {{"No record matches", IDOK}}, {"C1011"}, -1, -1},
        // One title: its record number, then its administrative record.
        {"BIB-WRD", "BINDERY", {}, {"C1011", "C1010"}, PurveyorMainFrame::kOrderPage, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.text);
        frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
        Choose(bar, c.code);
        Type(bar, c.text);
        Sent();
        for (const auto &[part, answer] : c.boxes) driver->ExpectBox(part, answer);
        Send(OrderBar::kGo);
        std::vector<std::string> requests = Sent();
        // The order index's own searches after the first are its paging.
        if (requests.size() > c.requests.size()) requests.resize(c.requests.size());
        EXPECT_EQ(requests, c.requests) << ::testing::PrintToString(requests);
        EXPECT_EQ(frame->CurrentPage(), c.page == -1 ? int(PurveyorMainFrame::kAdminPage) : c.page);
        if (c.document != -1) EXPECT_EQ(S().orderDocument, c.document);
        // The order index is handed the code and the text.
        if (c.page == PurveyorMainFrame::kIndexPage) {
            IndexList *index = frame->IndexLayout().GetIndexList();
            ASSERT_NE(index, nullptr);
            EXPECT_EQ(index->Item(IndexList::kIndexType)->Text(), c.code);
            EXPECT_EQ(index->Item(IndexList::kSearchText)->Text(), c.text);
        }
        if (std::string(c.code) == "ADM-SYS" && c.document == -1)
            EXPECT_EQ(RequestC0506::Instance()->Record().Msg().doc_number, 999999999);
        EXPECT_TRUE(driver->Unmet().empty()) << ::testing::PrintToString(driver->Unmet());
    }
    WriteCommonSetting("OrderIndex", "RefreshOnStart", nullptr);
}

// A catalogue index with one hit whose record has no administrative record shows nothing.
TEST_F(PurveyorFind, ACatalogueHitWithoutAnAdministrativeRecordShowsNothing) {
    ASSERT_TRUE(Start());
    OrderBar &bar = *frame->GetOrderBar();
    AddCodes(bar, {"BIB-WRD"});
    frame->SelectMainTabPage(PurveyorMainFrame::kAdminPage, -1);
    Choose(bar, "BIB-WRD");
    Type(bar, "BINDERY");
    Sent();
    withoutAdm = true;
    Send(OrderBar::kGo);
    withoutAdm = false;
    EXPECT_EQ(Sent(), (std::vector<std::string>{"C1011", "C1010", "C0102"}));
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kAdminPage);
    EXPECT_EQ(S().orderDocument, 0);
}

// The serial bar takes digits only for the record numbers, letters again for an index; its
// index search with one hit shows the serial record.
TEST_F(PurveyorFind, TheSerialBarTakesDigitsOnlyForRecordNumbers) {
    ASSERT_TRUE(Start());
    SerialBar &bar = *frame->GetSerialBar();
    AddCodes(bar, {"BIB-SYS", "ADM-SYS"});
    ASSERT_FALSE(bar.CodeCombo()->Request().TextRows().empty());
    Choose(bar, "BIB-SYS");
    Type(bar, "12a3");
    EXPECT_EQ(SearchText(bar), "123");
    Choose(bar, "ADM-SYS");
    Type(bar, "x7");
    EXPECT_EQ(SearchText(bar), "7");
    std::string index = bar.CodeCombo()->Request().TextRows().front().third;
    Choose(bar, index);
    Type(bar, "12a3");
    EXPECT_EQ(SearchText(bar), "12A3") << "letters again, in the bar's upper case";
}

TEST_F(PurveyorFind, TheSerialIndexShowsOneHitAndLoadsSeveral) {
    ASSERT_TRUE(Start());
    SerialBar &bar = *frame->GetSerialBar();
    AddCodes(bar, {"IDN"});
    Choose(bar, "IDN");
    Type(bar, "25");
    Send(SerialBar::kGo);
    std::vector<std::string> requests = Sent();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "C0335");
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kSerialPage);
    EXPECT_EQ(S().serialDocument, 25);
    // Several titles come as Server's set, loaded for the search page when wanted.
    AddCodes(bar, {"WRD"});
    Choose(bar, "WRD");
    Type(bar, "QUILLON");
    driver->ExpectBox("Several records match", IDYES);
    Send(SerialBar::kGo);
    // The brief list then fetches the set's lines (C1005).
    EXPECT_EQ(Sent(), (std::vector<std::string>{"C0335", "C1011", "C1005"}));
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kSearchPage);
    // An index the file lacks: Server's error, nothing shown.
    AddCodes(bar, {"XYZ"});
    Choose(bar, "XYZ");
    Type(bar, "QUILLON");
    driver->ExpectBox("", IDOK);
    Sent();  // the brief list's own paging
    Send(SerialBar::kGo);
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0335"});
    EXPECT_EQ(frame->CurrentPage(), PurveyorMainFrame::kSearchPage);
    EXPECT_EQ(S().serialDocument, 25);
}

// The invoice number and the vendor are searched with their blanks collapsed; without a
// number Return in the vendor edit does nothing.
TEST_F(PurveyorFind, TheInvoiceSearchCollapsesBlanksAndNeedsBothFields) {
    ASSERT_TRUE(Start());
    InvoiceBar &bar = *frame->GetInvoiceBar();
    ASSERT_NE(bar.InvoiceEdit(), nullptr);
    EXPECT_EQ(bar.FocusControl(), bar.SearchEdit());
    EXPECT_EQ(bar.ToolTipOf(InvoiceBar::kGo), "Open the invoice");
    // The vendor typed becomes the invoice-number list's filter.
    app->SetFocus(bar.SearchEdit());
    for (char c : std::string("V-ALPHA")) {
        app->TypeChar(char32_t(c));
        app->RunUntilIdle();
    }
    EXPECT_EQ(bar.InvoiceEdit()->Filter(), "V-ALPHA");
    bar.InvoiceEdit()->SetText("");
    app->SetFocus(bar.SearchEdit());
    frame->OnReturnKey();
    EXPECT_TRUE(Sent().empty());
    bar.InvoiceEdit()->SetText(" 12  34 ");
    driver->ExpectBox("has no invoice 12 34.", IDNO);
    app->SetFocus(bar.SearchEdit());
    frame->OnReturnKey();
    EXPECT_EQ(Sent(), std::vector<std::string>{"C0510"});
    EXPECT_TRUE(S().invoiceNumber.empty());
}

// A bar's go button is greyed while its command cannot run: the order bar's until a text is
// typed, the invoice bar's until both its fields hold one, and every one without a library.
TEST_F(PurveyorFind, TheGoButtonsAreGreyedAsTheirCommands) {
    ASSERT_TRUE(Start());
    auto go = [](AToolBar &bar, int command) -> UiWindow * {
        for (size_t i = 0; i < bar.Buttons().size(); ++i)
            if (bar.Buttons()[i].command == command) return bar.ButtonWindow(int(i));
        return nullptr;
    };
    OrderBar &orders = *frame->GetOrderBar();
    InvoiceBar &invoices = *frame->GetInvoiceBar();
    UiWindow *orderGo = go(orders, OrderBar::kGo), *invoiceGo = go(invoices, InvoiceBar::kGo);
    ASSERT_NE(orderGo, nullptr);
    ASSERT_NE(invoiceGo, nullptr);
    frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
    EXPECT_FALSE(orderGo->Enabled());
    Type(orders, "3");
    EXPECT_TRUE(orderGo->Enabled());
    frame->SelectMainTabPage(PurveyorMainFrame::kInvoicePage, -1);
    EXPECT_FALSE(invoiceGo->Enabled());
    app->SetFocus(invoices.SearchEdit());
    for (char c : std::string("V-ALPHA")) {
        app->TypeChar(char32_t(c));
        app->RunUntilIdle();
    }
    EXPECT_FALSE(invoiceGo->Enabled()) << "the invoice number is still empty";
    app->SetFocus(invoices.InvoiceEdit());
    app->TypeChar(char32_t('1'));
    app->RunUntilIdle();
    EXPECT_TRUE(invoiceGo->Enabled());
}

// A remembered code the library's table lacks leaves the list's first code; the selected code
// is written at shutdown.
TEST_F(PurveyorFind, TheBarsRememberTheirCodes) {
    WriteProgramZadIviSetting("OrderBar", "IndexCode", "XYZ");
    WriteProgramZadIviSetting("SerialBar", "IndexCode", "IDN");
    ASSERT_TRUE(Start());
    OrderBar &order = *frame->GetOrderBar();
    SerialBar &serial = *frame->GetSerialBar();
    EXPECT_EQ(order.RememberedCode(), "XYZ");
    ASSERT_FALSE(order.CodeCombo()->Request().TextRows().empty());
    EXPECT_EQ(order.SelectedCode(), order.CodeCombo()->Request().TextRows().front().third);
    EXPECT_EQ(serial.SelectedCode(), "IDN");
    // A library switch loads the lists again and selects the remembered codes.
    serial.CodeCombo()->SetSelection(0);
    ASSERT_NE(serial.SelectedCode(), "IDN");
    ASSERT_EQ(frame->OnLibrarySelect("L-BIB"), 1);
    EXPECT_EQ(serial.SelectedCode(), "IDN");
    Choose(order, "IDN");
    frame.reset();
    char value[32] = {};
    ReadProgramZadIviSetting("OrderBar", "IndexCode", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "IDN");
    ReadProgramZadIviSetting("SerialBar", "IndexCode", "", value, sizeof value, 0, false);
    EXPECT_STREQ(value, "IDN");
    WriteProgramZadIviSetting("OrderBar", "IndexCode", nullptr);
    WriteProgramZadIviSetting("SerialBar", "IndexCode", nullptr);
}

}  // namespace
