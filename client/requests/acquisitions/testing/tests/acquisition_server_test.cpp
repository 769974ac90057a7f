// The acquisitions order classes against the real Server on the demo runtime through the client
// test fixture, logged in as the demo administrator. The suite stores through the
// classes a title with 45 orders (beside the demo's two) and another with 61 orders of one vendor, and adds to the
// demo an active vendor with delivery days and two orders that share a number.
#include <gtest/gtest.h>

#include "server/foundation/ifc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/multi_order_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/acquisitions/testing/tests/print_queue_support.h"
#include "client/controls/tab_browser.h"
#include "client/printing/print_utility.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/library_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

constexpr int32_t kListTitle = 2;  // the title of the demo's two orders and 45 more
constexpr int32_t kIndexTitle = 3; // the title of 61 orders of V-SIXTY
constexpr int32_t kCopyTitle = 1;  // a title with the demo's account order
std::vector<int32_t> listed;       // the sequences of the 45 orders

// The order as the assistant fills the form before "CORRECT" or "REPLACE".
void Fill(RequestC0503Record &r, const char *vendor, const char *unitPrice, int32_t units) {
    C0503Message &m = r.Msg();
    std::snprintf(m.f118, sizeof m.f118, "%s", vendor);
    std::snprintf(m.f130, sizeof m.f130, "%s", unitPrice);
    r.no_units() = units;
    std::snprintf(m.sub_library, sizeof m.sub_library, "ZB");
    std::snprintf(m.cur_a, sizeof m.cur_a, "EUR");
    r.listed_price() = 0;
    r.terms_percent() = 0;
    m.f204_s[0] = '\0';
}

// A stored order of the title: NEW, GET, the form filled, REPLACE; its sequence.
int32_t StoreOrder(int32_t title, const char *vendor, bool rush) {
    RequestResult out;
    RequestC0501 &create = *RequestC0501::Instance();
    create.New(out, "L-BIB", title, "M", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    int32_t seq = create.Sequence();
    RequestC0503 &order = *RequestC0503::Instance();
    order.Get(out, "L-BIB", title, seq);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    Fill(order.Record(), vendor, "10.00", 1);
    std::snprintf(order.Record().Msg().f126, sizeof order.Record().Msg().f126, "%s",
                  rush ? "Y" : "N");
    order.Replace(out, "L-BIB", title, seq);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return seq;
}

class AcquisitionServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_acq_"));
        const std::string d = fixture.Runtime().dir();
        // A clerk of the acquisitions group without the right to act for other sublibraries,
        // with ACQ's password.
        {
            std::ifstream in(d + "/tables/users.tab");
            std::string line, hash;
            while (std::getline(in, line))
                if (line.rfind("ACQ ", 0) == 0) hash = line.substr(line.find('$'));
            std::ofstream(d + "/tables/users.tab", std::ios::app)
                << "CLERK     30000" << "10000110000000000000000000000000" << hash << "\n";
            std::ofstream(d + "/scripts/demo_pool.cmd", std::ios::app)
                << "USER_UPD POOL=L NAME=CLERK GROUP=3 SUBLIB=ZB PERM=SEA+PRV+SER FUNC=LST+ORD\n";
        }
        {
            std::ofstream v(d + "/records/vendors.txt", std::ios::app);
            v << "\nCOD V-ACT\nNAM Active Books\n104 AC\nSUB ZB\n"
                 "206    $a BK $b 010\n209    $a SE $b 020\n"
                 "\nCOD V-SIXTY\nNAM Sixty Books\n104 AC\nSUB ZB\n"
                 "\nCOD V-DEL\nNAM Deleted Books\n104 AC\nSUB ZB\n";
            // One address per vendor in the vendors' order (letters go to it): the demo gives
            // the first one its address; the two after it and V-ACT get theirs here.
            std::ofstream a(d + "/records/vendor_addresses.txt", std::ios::app);
            a << "\n311    $h orders@zeta.invalid\n\n311    $h orders@bet.invalid\n"
                 "\n311    $a Active Books $h orders@active.invalid\n";
            std::ofstream o(d + "/records/account_orders.txt", std::ios::app);
            o << "\n103 NEW\nBIB 000000004\nNUM TWIN-1\nSUB ZB\n"
                 "\n103 NEW\nBIB 000000004\nNUM TWIN-1\nSUB ZB\n"
                 "\n103 NEW\nBIB 000000004\nNUM ELSEWHERE-1\nSUB XB\n";
        }
        {
            // A budget valid 2025 to 2026 with 500.00 allocated.
            int budgets = 0;
            std::ifstream in(d + "/records/budgets.txt");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("COD ", 0) == 0) ++budgets;
            std::ofstream(d + "/records/budgets.txt", std::ios::app)
                << "\nCOD B-KV\nNAM Fund of the tests\nYEA 2026\nSUB ZB\nCUR EUR\n106 20250101\n107 20261231\n";
            char link[16];
            std::snprintf(link, sizeof link, "%09d", budgets + 1);
            std::ofstream(d + "/records/budget_transactions.txt", std::ios::app)
                << "\n002 20260101\n210 20260101\n211 ALC\n212 Allocation\n213    $c EUR\n"
                   "213    $d 20260101\n220 500,00\n221 500,00\n222 500,00\nBUD    $L "
                << link << "\n";
        }
        ASSERT_TRUE(fixture.Runtime().load());
        // Server's day is the tests' own, inside the validity of the budget above.
        const std::string clock = fixture.Runtime().dir() + "/clock.txt";
        std::ofstream(clock) << "20260315 1000\n";
        ClientServerSetup setup;
        setup.serverConfig = "\n(Test)\nClock = " + clock + "\n";
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        directory = fixture.LogIn(1); // the demo administrator: deleting an arrival needs it
        for (int i = 0; i < 45; ++i)
            listed.push_back(StoreOrder(kListTitle, "V-ACT", false));
        for (int i = 0; i < 61; ++i)
            StoreOrder(kIndexTitle, "V-SIXTY", i % 3 == 0);
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(AcquisitionServer, OrderCreatedCopiedReadPricedAndStored) {
    RequestResult out;
    RequestC0501 &create = *RequestC0501::Instance();
    create.New(out, "L-BIB", kCopyTitle, "M", "ab");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t first = create.Sequence();
    int32_t total = create.TotalLines();
    EXPECT_GT(first, 0);
    EXPECT_EQ(create.LineNumber(), total);
    create.Duplicate(out, "L-BIB", kCopyTitle, first, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(create.Sequence(), first + 1);
    EXPECT_EQ(create.TotalLines(), total + 1);
    EXPECT_EQ(create.LineNumber(), total + 1);

    // A title that is not stored gets no order; the values of the last success stay.
    create.New(out, "L-BIB", 999999, "M", "");
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_EQ(create.Sequence(), first + 1);

    RequestC0503 &order = *RequestC0503::Instance();
    RequestC0503Record &r = order.Record();
    order.Get(out, "L-BIB", kCopyTitle, first);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(r.Msg().f103, "NEW");
    EXPECT_STREQ(r.Msg().f116, "-");
    EXPECT_STREQ(r.Msg().title_alpha, "L");
    EXPECT_STREQ(r.Msg().f102_1, "AB");
    EXPECT_EQ(order.TotalLines(), total + 1);

    // CORRECT prices 12.50 x 4 less 10 % without storing.
    Fill(r, "V-ACT", "12,50", 4);
    r.terms_percent() = 10.0;
    std::strcpy(r.Msg().f204_s, "-");
    order.Correct(out, "L-BIB", kCopyTitle, first);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(r.listed_price(), 12.50);
    EXPECT_DOUBLE_EQ(r.price(), 45.00);
    EXPECT_STREQ(r.Msg().f119, "Active Books");
    order.Get(out, "L-BIB", kCopyTitle, first);
    EXPECT_STREQ(r.Msg().f118, "");

    // REPLACE with an unknown vendor: the warning and the vendor's position; then stored.
    Fill(r, "V-NONE", "12,50", 4);
    order.Replace(out, "L-BIB", kCopyTitle, first);
    EXPECT_EQ(out.error_code, 20);
    EXPECT_EQ(out.error_control_id, 10);
    EXPECT_STRNE(out.error_text, "");
    Fill(r, "V-ACT", "12,50", 4);
    order.Replace(out, "L-BIB", kCopyTitle, first);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    order.Get(out, "L-BIB", kCopyTitle, first);
    EXPECT_STREQ(r.Msg().f118, "V-ACT");
    EXPECT_EQ(r.no_units(), 4);
    EXPECT_DOUBLE_EQ(r.price(), 50.00);
    // The subscription dates went out as zero digits, no date: none was stored.
    EXPECT_STREQ(r.Msg().f143, "");
    EXPECT_STREQ(r.Msg().f144, "");
    EXPECT_STREQ(r.Msg().f145, "");
    EXPECT_EQ(r.expected_arrival_date(), 0);
}

TEST_F(AcquisitionServer, TitleOrdersPagedAndPositioned) {
    RequestResult out;
    RequestC0502 &list = *RequestC0502::Instance();
    list.SetKey("L-BIB", kListTitle, listed[9]);
    list.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 40);
    EXPECT_EQ(list.second_count, 47);
    EXPECT_EQ(list.LineNumber(), 12);
    ASSERT_NE(list.first_line, nullptr);
    EXPECT_STRNE(list.first_line, "");
    EXPECT_STRNE(list.Record().Msg().title, "");
    list.FetchLines(out, 41, 7);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 7);
    for (int32_t i = 0; i < list.line_count; ++i)
        EXPECT_NE(list.lines[i], nullptr);
    // A title without orders.
    list.SetOrder("L-BIB", 6, 0);
    list.FetchRows(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 0);
    EXPECT_EQ(list.second_count, 0);
}

TEST_F(AcquisitionServer, VendorDefaultsAndTheExpectedDateAcrossAMonthEnd) {
    RequestResult out;
    struct Case {
        const char *action, *delivery, *expectType;
        int32_t expected;
    } cases[] = {
        {"M", "", "BK", 20260204},  // the monograph default, ten days
        {"S", "", "SE", 20260214},  // a subscription takes 209$a, twenty days
        {"M", "SE", "SE", 20260214},
    };
    RequestC0507 first, second; // the order form's two private objects
    for (const Case &c : cases) {
        first.Send(out, "L-BIB", "V-ACT", 20260125, c.delivery, "", c.action, "ZB", "");
        ASSERT_EQ(out.error_code, 0) << c.action << " " << out.error_text;
        EXPECT_STREQ(first.Record().delivery_type(), c.expectType) << c.action;
        EXPECT_EQ(first.Record().expected_arrival_date(), c.expected) << c.action;
    }
    second.GetDefaults(out, "L-BIB", "V-NONE", 20260125, "", "", "M", "ZB", "");
    EXPECT_NE(out.error_code, 0);
    EXPECT_STREQ(first.Record().delivery_type(), "SE");
}

TEST_F(AcquisitionServer, OrderFoundByAnIndexTerm) {
    RequestResult out;
    RequestC0505 &find = *RequestC0505::Instance();
    find.Send(out, "L-BIB", "NUM", "LQ-0001");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.Status(), "");
    EXPECT_GT(find.DocNumber(), 0);
    EXPECT_GT(find.Sequence(), 0);
    find.Find(out, "L-BIB", "NUM", "TWIN-1");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(find.Status(), "M");
    EXPECT_EQ(find.DocNumber(), 0);
    find.Send(out, "L-BIB", "NUM", "NONE-SUCH");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(find.Status(), "N");
    // By record number nothing found is a message, and the values of the last success stay.
    find.Send(out, "L-BIB", "IDN", "999999");
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_EQ(find.Status(), "N");
}

TEST_F(AcquisitionServer, OrderFiguresAndInformation) {
    RequestResult out;
    RequestC0506 &figures = *RequestC0506::Instance();
    figures.Send(out, "L-BIB", kListTitle, listed[0]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const C0506Message &m = figures.Record().Msg();
    EXPECT_STREQ(m.vendor_code, "V-ACT");
    EXPECT_STREQ(m.order_type, "M");
    EXPECT_EQ(m.no_units_reported, 0);
    EXPECT_STRNE(m.title_info, "");
    figures.Order(out, "L-BIB", kListTitle, -1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(m.header.action, "DOC");
    EXPECT_EQ(m.sequence, 0);
    EXPECT_STRNE(m.title_info, "");
    EXPECT_STREQ(m.vendor_code, "");
    figures.Send(out, "L-BIB", kListTitle, 999);
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);

    RequestC0504 &info = *RequestC0504::Instance();
    info.Html(out, "L-BIB", kListTitle, listed[0]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(info.info.empty());
    // The text is the tab browser's: one labelled section per tab, the order's and the
    // title's, each a well-formed XML document.
    const std::vector<ATabBrowser::Section> sections = ATabBrowser::ParseSections(info.info);
    ASSERT_EQ(sections.size(), 2u) << info.info;
    EXPECT_EQ(sections[0].label, "Order");
    EXPECT_EQ(sections[1].label, "Title");
    for (size_t i = 0; i < sections.size(); ++i) {
        const std::string file = fixture.Runtime().dir() + "/order_info" + std::to_string(i) + ".xml";
        std::ofstream(file) << sections[i].content;
        EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>&1").c_str()), 0)
            << sections[i].content;
    }
}

TEST_F(AcquisitionServer, OneArrivalMadeReadChangedRecalculatedAndDeleted) {
    RequestResult out;
    RequestC0515 &arrival = *RequestC0515::Instance();
    RequestC0515Record &r = arrival.Record();
    const int32_t seq = listed[1];
    RequestPrintChoice print;
    print.setup[0] = "PRN-A";
    for (const RequestPrintChoice *choice : {static_cast<const RequestPrintChoice *>(nullptr),
                                             static_cast<const RequestPrintChoice *>(&print)}) {
        r.Reset();
        r.Msg().no_units_arrived = 1;
        std::strcpy(r.Msg().arrival_date, "20260310");
        arrival.New(out, "L-BIB", kListTitle, seq, choice);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        const int32_t line = r.Msg().line_number;
        EXPECT_GT(line, 0);

        arrival.Get(out, "L-BIB", kListTitle, seq, line);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(r.Msg().no_units_arrived, 1);
        EXPECT_STREQ(r.Msg().arrival_date, "20260310");
        std::strcpy(r.Msg().arrival_note, "Box damaged");
        arrival.Replace(out, "L-BIB", kListTitle, seq, line);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        arrival.Correct(out, "L-BIB", kListTitle, seq, line);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        arrival.Get(out, "L-BIB", kListTitle, seq, line);
        EXPECT_STREQ(r.Msg().arrival_note, "Box damaged");
        arrival.Delete(out, "L-BIB", kListTitle, seq, line);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        arrival.Get(out, "L-BIB", kListTitle, seq, line);
        EXPECT_NE(out.error_code, 0);
    }
}

// The shared order index class over the 61 orders of one vendor, twenty at a time: on from
// the search to the index's end, and back from the search's top over the orders of V-ACT to
// the index's first order. A filter holds for every page both ways.
TEST_F(AcquisitionServer, SharedOrderIndexPagesBothWaysWithAFilter) {
    RequestResult out;
    RequestC0509 &index = *RequestC0509::Instance();
    int32_t count = 0;
    bool before = false, after = false;
    struct Case {
        const char *name;
        RequestC0509::Filter filter;
        int orders;
        bool earlier; // orders of V-ACT pass the filter
    } cases[] = {
        {"no filter", {}, 61, true},
        {"rush N and a zero date impose nothing", {"ZB", "", "", "", "", 0, 0, "", "", "N"}, 61, true},
        {"sublibrary and rush", {"ZB", "", "", "", "", 0, 0, "", "", "Y"}, 21, false},
    };
    for (const Case &c : cases) {
        index.SetFilter(c.filter);
        index.Start(out, "L-BIB", "L", "VDR", "V-SIXTY", "N", &count, &before, &after);
        ASSERT_EQ(out.error_code, 0) << c.name << " " << out.error_control_id << " "
                                     << out.error_text;
        EXPECT_EQ(before, c.earlier) << c.name;
        std::vector<std::string> first;
        for (int32_t i = 1; i < index.LineCount(); ++i)
            first.push_back(index.Line(i));
        int orders = index.LineCount() - 1;
        int pages = 1;
        while (after && pages < 10) {
            index.Direct(out, "L-BIB", "N", &count, &before, &after);
            ASSERT_EQ(out.error_code, 0) << c.name;
            EXPECT_LE(index.LineCount() - 1, RequestC0509::kPage) << c.name;
            EXPECT_EQ(before, c.earlier) << c.name << ": a page on leaves the top";
            orders += index.LineCount() - 1;
            ++pages;
        }
        EXPECT_EQ(orders, c.orders) << c.name;
        EXPECT_EQ(pages, (c.orders + 19) / 20) << c.name;
        // Back from the search's top, twenty at a time, until Server gives no key before.
        int back = 0, backPages = 0;
        while (before && backPages < 10) {
            index.Direct(out, "L-BIB", "P", &count, &before, &after);
            ASSERT_EQ(out.error_code, 0) << c.name << " " << out.error_text;
            EXPECT_FALSE(after) << c.name << ": a page back leaves the bottom";
            int lines = index.LineCount() - 1;
            EXPECT_GT(lines, 0) << c.name;
            if (before) EXPECT_EQ(lines, RequestC0509::kPage) << c.name;
            for (int32_t i = 1; i < index.LineCount(); ++i)
                EXPECT_EQ(std::find(first.begin(), first.end(), index.Line(i)), first.end()) << c.name;
            back += lines;
            ++backPages;
        }
        EXPECT_FALSE(before) << c.name;
        if (c.earlier)
            EXPECT_GE(back, 45) << c.name << ": the 45 orders of V-ACT at least";
        else
            EXPECT_EQ(backPages, 0) << c.name;
        // The same search again gives the same first page.
        index.Start(out, "L-BIB", "L", "VDR", "V-SIXTY", "N", &count, &before, &after);
        ASSERT_EQ(out.error_code, 0) << c.name;
        std::vector<std::string> again;
        for (int32_t i = 1; i < index.LineCount(); ++i)
            again.push_back(index.Line(i));
        EXPECT_EQ(again, first) << c.name;
    }
    index.SetFilter({});
}

// An invoice's line as the invoice line form fills it before "NEW".
void FillLine(RequestC0513Record &r, int32_t title, int32_t sequence, double total) {
    r.Reset();
    C0513Message &m = r.Msg();
    m.doc_number = title;
    m.sequence = sequence;
    std::strcpy(r.debit_credit(), "D");
    r.net_amount() = total;
    r.total_amount() = total;
    r.no_units() = 1;
    std::strcpy(m.header_104, "EUR");
    std::strcpy(m.header_111, "20260310");
}

// The printouts the print utility cuts Server's print file into, each as text; Server's file
// goes unless keep.
std::vector<std::string> Printed(const std::string &file, bool keep = false) {
    std::vector<std::string> printouts;
    PrintUtility utility(RecordingPrintHooks(printouts));
    utility.SetLibraryDirectory(directory);
    EXPECT_EQ(utility.FetchAndPrint("L-BIB", file, !keep), 1) << file;
    return printouts;
}

// Whether a file is a well-formed XML document for xmllint.
bool WellFormed(const std::string &text, const std::string &name) {
    const std::string file = fixture.Runtime().dir() + "/" + name + ".xml";
    std::ofstream(file) << text;
    return std::system(("xmllint --noout '" + file + "' 2>&1").c_str()) == 0;
}

// The invoice header: checked and created, read, recalculated in a foreign currency, paid,
// renumbered and deleted.
TEST_F(AcquisitionServer, InvoiceHeaderCheckedCreatedPaidRenumberedAndDeleted) {
    RequestResult out;
    RequestC0510 &check = *RequestC0510::Instance();
    check.Send(out, "L-BIB", "V-ACT", "H-NONE", false, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(check.InvoiceExists());
    check.Send(out, "L-BIB", "V-ACT", "H-ONE", true, "ACQ");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    check.GetInvoice(out, "L-BIB", "V-ACT", "H-ONE", false, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(check.InvoiceExists());
    EXPECT_FALSE(check.InvoiceFrozen());
    EXPECT_FALSE(check.InvoiceDenied());
    check.VendorNote(out, "L-BIB", "V-NONE");
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 117);

    RequestC0511 &header = *RequestC0511::Instance();
    RequestC0511Record &h = header.Record();
    header.Get(out, "L-BIB", "V-ACT", "H-ONE");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(h.Msg().vendor_name, "Active Books");
    // 100.00 in USD at a ratio of 2: the local amount is worked out, nothing stored.
    std::strcpy(h.currency(), "USD");
    std::strcpy(h.currency_ratio(), "000002000000");
    std::strcpy(h.debit_credit(), "D");
    h.net_amount() = 100.0;
    h.total_amount() = 100.0;
    std::strcpy(h.invoice_date(), "20260310");
    header.Correct(out, "L-BIB", "V-ACT", "H-ONE");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(h.local_amount(), 50.0);
    header.Get(out, "L-BIB", "V-ACT", "H-ONE");
    EXPECT_DOUBLE_EQ(h.total_amount(), 0.0);
    // Stored in the standard currency and paid.
    std::strcpy(h.currency(), "EUR");
    std::strcpy(h.debit_credit(), "D");
    h.net_amount() = 100.0;
    h.total_amount() = 100.0;
    std::strcpy(h.invoice_date(), "20260310");
    std::strcpy(h.payment_status(), "P");
    header.Replace(out, "L-BIB", "V-ACT", "H-ONE");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(h.local_amount(), 100.0);
    header.Get(out, "L-BIB", "V-ACT", "H-ONE");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(h.payment_status(), "P");
    EXPECT_DOUBLE_EQ(h.total_amount(), 100.0);
    EXPECT_GT(NumberOfText(h.Msg().f116), 20260000) << "a paid header has its payment date";
    check.Send(out, "L-BIB", "V-ACT", "H-ONE", false, "");
    EXPECT_EQ(check.InvoiceState(), 'P');

    // Renumbered; a number the vendor has already is a duplicate.
    check.Send(out, "L-BIB", "V-ACT", "H-TWO", true, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0529 &renumber = *RequestC0529::Instance();
    renumber.Send(out, "L-BIB", "V-ACT", "H-ONE", "H-THREE");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    check.Send(out, "L-BIB", "V-ACT", "H-THREE", false, "");
    EXPECT_TRUE(check.InvoiceExists());
    renumber.Send(out, "L-BIB", "V-ACT", "H-THREE", "H-TWO");
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 906);

    header.Delete(out, "L-BIB", "V-ACT", "H-TWO");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    check.Send(out, "L-BIB", "V-ACT", "H-TWO", false, "");
    EXPECT_FALSE(check.InvoiceExists());
    header.Get(out, "L-BIB", "V-ACT", "H-TWO");
    EXPECT_NE(out.error_code, 0);

    RequestC0536 &tree = *RequestC0536::Instance();
    tree.Html(out, "L-BIB", "V-ACT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(tree.info.find("Active Books"), std::string::npos) << tree.info;
    std::vector<ATabBrowser::Section> sections = ATabBrowser::ParseSections(tree.info);
    if (sections.empty()) sections.push_back({"", tree.info});
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_TRUE(WellFormed(sections[i].content, "vendor_tree" + std::to_string(i))) << tree.info;
}

// An order's encumbrance posted, changed and listed; an invoice line made, stored with a
// confirmed conflict, recalculated, checked and posted, summed up and deleted; the tree texts
// and budget years of the order.
TEST_F(AcquisitionServer, InvoiceLinesAndBudgetPostingsOfAnOrder) {
    RequestResult out;
    const int32_t seq = listed[2];
    RequestC0528 &posting = *RequestC0528::Instance();
    RequestC0527 &postings = *RequestC0527::Instance();
    posting.EncAdd(out, "L-BIB", kListTitle, seq, "B-KV", 8.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    postings.ListEncumbrances(out, "L-BIB", kListTitle, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(postings.LineCount(), 2);
    EXPECT_DOUBLE_EQ(postings.CoveredPrice(), 8.0);
    EXPECT_DOUBLE_EQ(postings.Price(), 10.0);
    EXPECT_EQ(postings.Currency(), "EUR");
    const std::string line1 = postings.Line(1);
    ASSERT_GE(line1.size(), 15u);
    const std::string id = line1.substr(line1.size() - 15);
    posting.EncReplace(out, "L-BIB", kListTitle, seq, "B-KV", id, 6.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    postings.Encumbrance(out, "L-BIB", kListTitle, seq);
    EXPECT_DOUBLE_EQ(postings.CoveredPrice(), 6.0);
    // A second posting, then deleted again.
    posting.EncAdd(out, "L-BIB", kListTitle, seq, "B-KV", 3.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    postings.Encumbrance(out, "L-BIB", kListTitle, seq);
    ASSERT_EQ(postings.LineCount(), 3);
    EXPECT_DOUBLE_EQ(postings.CoveredPrice(), 9.0);
    std::string second;
    for (int32_t i = 1; i < postings.LineCount(); ++i) {
        std::string l = postings.Line(i);
        if (l.substr(l.size() - 15) != id) second = l.substr(l.size() - 15);
    }
    posting.EncDelete(out, "L-BIB", kListTitle, seq, "B-KV", second);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    postings.Encumbrance(out, "L-BIB", kListTitle, seq);
    EXPECT_EQ(postings.LineCount(), 2);
    EXPECT_DOUBLE_EQ(postings.CoveredPrice(), 6.0);

    RequestC0524 &years = *RequestC0524::Instance();
    years.Send(out, "L-BIB", kListTitle, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(years.YearCount(), 2);
    EXPECT_EQ(years.Year(0), 2026);
    EXPECT_EQ(years.Year(1), 2025);

    // The line: NEW gives its number back, REPLACE with a conflict asks for confirmation.
    RequestC0510::Instance()->Send(out, "L-BIB", "V-ACT", "H-LINES", true, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0513 &line = *RequestC0513::Instance();
    RequestC0513Record &r = line.Record();
    FillLine(r, kListTitle, seq, 12.0);
    line.New(out, "L-BIB", "V-ACT", "H-LINES", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t number = r.Msg().line_number;
    EXPECT_EQ(number, 1);
    line.Get(out, "L-BIB", "V-ACT", "H-LINES", number, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(r.total_amount(), 12.0);
    r.total_amount() = 14.0;
    r.net_amount() = 14.0;
    std::strcpy(r.object_code_conflict(), "Y");
    line.Replace(out, "L-BIB", "V-ACT", "H-LINES", number, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(line.Conflict());
    std::strcpy(r.object_code_conflict(), "");
    line.ReplaceConfirmed(out, "L-BIB", "V-ACT", "H-LINES", number, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(line.Conflict());
    line.Correct(out, "L-BIB", "V-ACT", "H-LINES", number, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(r.total_amount(), 14.0);

    // The line's budget: checked, then posted; a second PUT posts nothing more.
    RequestC0533 &budget = *RequestC0533::Instance();
    budget.Check(out, "L-BIB", "V-ACT", "H-LINES", number, 0);
    EXPECT_TRUE(out.error_code == 0 || out.error_code == 20) << out.error_text;
    budget.Put(out, "L-BIB", "V-ACT", "H-LINES", number, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    budget.Put(out, "L-BIB", "V-ACT", "H-LINES", number, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    postings.ListInvoicePostings(out, "L-BIB", kListTitle, seq, "V-ACT", "H-LINES", number);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(postings.LineCount(), 2) << "one posting of the line";
    EXPECT_DOUBLE_EQ(postings.Price(), 14.0);

    // A line of an order without a budget: stored without a posting (NEW says so), and the
    // check answers its messages with 20.
    FillLine(r, kListTitle, listed[4], 3.0);
    line.New(out, "L-BIB", "V-ACT", "H-LINES", false);
    EXPECT_NE(out.error_code, 0) << "nothing to post the line on";
    const int32_t bare = number + 1;
    budget.Check(out, "L-BIB", "V-ACT", "H-LINES", bare, 0);
    EXPECT_EQ(out.error_code, 20) << out.error_text;
    ASSERT_GE(budget.MessageCount(), 1);
    EXPECT_NE(std::string(budget.Message(budget.MessageCount() - 1)).find("encumbrance"), std::string::npos)
        << budget.Message(budget.MessageCount() - 1);

    // Totals and summaries: a header of 0.00 against lines of 17.00 debit.
    RequestC0537 &summary = *RequestC0537::Instance();
    summary.Send(out, "L-BIB", "V-ACT", "H-LINES");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(summary.LinesTotal(), -17.0);
    EXPECT_EQ(summary.LineCount(), "2");
    RequestC0512 &totals = *RequestC0512::Instance();
    totals.Send(out, "L-BIB", "V-ACT", "H-LINES");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(totals.LinesTotal(), -17.0);

    RequestC0520 &texts = *RequestC0520::Instance();
    texts.Order(out, "L-BIB", kListTitle, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(texts.NodeText(1), "(47)");
    for (int n : {3, 4, 5, 6}) // 9, the items, is empty: the demo makes none for these orders
        EXPECT_STRNE(texts.NodeText(n), "") << n;
    EXPECT_STREQ(texts.NodeText(5), "(1)");
    EXPECT_STREQ(texts.NodeText(12), "");
    texts.Order(out, "L-BIB", kListTitle, -1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(texts.Record().Msg().header.action, "ORDER-DOC");
    EXPECT_STREQ(texts.NodeText(1), "(47)");
    EXPECT_STREQ(texts.NodeText(3), "");
    texts.Invoice(out, "L-BIB", "V-ACT", "H-LINES");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(std::string(texts.NodeText(12)).find("17.00"), std::string::npos) << texts.NodeText(12);

    // Deleted: the line and its posting go.
    line.Delete(out, "L-BIB", "V-ACT", "H-LINES", bare, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    summary.Send(out, "L-BIB", "V-ACT", "H-LINES");
    EXPECT_EQ(summary.LineCount(), "1");
    // The line left, listed by its invoice and by its order.
    RequestC0518 &list = *RequestC0518::Instance();
    list.SetInvoice("L-BIB", "V-ACT", "H-LINES", 0);
    list.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 1);
    EXPECT_EQ(list.second_count, 1);
    EXPECT_NE(list.first_line, nullptr);
    list.SetOrder("L-BIB", kListTitle, seq, "", "", 0);
    list.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 1);
    EXPECT_EQ(list.LineNumber(), 1);
}

// An order's arrivals with its title lines; a subscription order has none to list.
TEST_F(AcquisitionServer, ArrivalsOfAnOrderListedAndTheirTicketPrinted) {
    RequestResult out;
    const int32_t seq = listed[3];
    RequestC0515 &arrival = *RequestC0515::Instance();
    arrival.Record().Reset();
    arrival.Record().Msg().no_units_arrived = 1;
    std::strcpy(arrival.Record().Msg().arrival_date, "20260311");
    arrival.New(out, "L-BIB", kListTitle, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t made = arrival.Record().Msg().line_number;

    RequestC0514 &arrivals = *RequestC0514::Instance();
    arrivals.List(out, "L-BIB", kListTitle, seq, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(arrivals.TitleLineCount(), 0);
    ASSERT_EQ(arrivals.ArrivalLineCount(), 2) << "the heading and the arrival";
    EXPECT_EQ(arrivals.Record().Msg().no_units, 1);
    EXPECT_EQ(arrivals.Record().Msg().no_units_arrived, 1);
    EXPECT_EQ(arrivals.Record().Msg().start, 1);

    RequestC0501 &create = *RequestC0501::Instance();
    create.New(out, "L-BIB", kCopyTitle, "S", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    arrivals.Send(out, "L-BIB", kCopyTitle, create.Sequence(), 0);
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 107);
    EXPECT_EQ(arrivals.ArrivalLineCount(), 2) << "the last list stays";

    // The ticket: Server names a print file of its own, whatever the request held.
    RequestC0523 &ticket = *RequestC0523::Instance();
    RequestPrintChoice print;
    print.print_id = 1;
    print.setup[0] = "PRN-A";
    ticket.PrintSlip(out, "L-BIB", kListTitle, seq, made, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(ticket.FileName().empty());
    // The print utility fetches the named file and cuts it into its printouts: one ticket.
    const std::vector<std::string> printouts = Printed(ticket.FileName());
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_NE(printouts[0].find("## - PLAIN"), std::string::npos) << printouts[0];
    EXPECT_NE(printouts[0].find("Arrival 20260311"), std::string::npos) << printouts[0];
}

// The order letter moves an order sent by letter from "RSV" to "SV" and the cancellation
// letter to "LC", each into a print file of Server's; an order with invoice lines is deleted
// only when forced, and an order sent to its vendor not even then.
TEST_F(AcquisitionServer, OrderLettersAndOrderDeletion) {
    RequestResult out;
    RequestC0503 &order = *RequestC0503::Instance();
    RequestC0501 &create = *RequestC0501::Instance();
    create.New(out, "L-BIB", kCopyTitle, "M", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t seq = create.Sequence();
    order.Get(out, "L-BIB", kCopyTitle, seq);
    Fill(order.Record(), "V-ACT", "10.00", 1);
    std::strcpy(order.Record().Msg().f120, "LE");
    std::strcpy(order.Record().Msg().f122, "EMAIL"); // the letter is mailed to the vendor
    std::strcpy(order.Record().Msg().f103, "RSV");
    order.Replace(out, "L-BIB", kCopyTitle, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Sending checks the order's encumbrance.
    RequestC0528::Instance()->EncAdd(out, "L-BIB", kCopyTitle, seq, "B-KV", 10.0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    RequestC0508 &letter = *RequestC0508::Instance();
    letter.PrintVendor(out, "L-BIB", kCopyTitle, seq, PrintSelection{});
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(letter.print_file_name.empty());
    EXPECT_NE(letter.print_file_name.find("/run/tmp/"), std::string::npos) << letter.print_file_name;
    {
        // Server's file: its "## - " header carries the vendor's mail address.
        std::ifstream in(letter.print_file_name);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(text.find("orders@active.invalid"), std::string::npos) << text;
    }
    std::vector<std::string> printouts = Printed(letter.print_file_name, true);
    ASSERT_EQ(printouts.size(), 1u);
    EXPECT_EQ(printouts[0].rfind("## - ", 0), 0u) << printouts[0];
    EXPECT_NE(printouts[0].find("Vendor V-ACT"), std::string::npos) << printouts[0];
    // On paper: the letter reaches the queue's PDF.
    const std::string paper = PrintedThroughQueue(directory, letter.print_file_name, "V-ACT");
    EXPECT_NE(paper.find("V-ACT"), std::string::npos) << paper;
    order.Get(out, "L-BIB", kCopyTitle, seq);
    EXPECT_STREQ(order.Record().Msg().f103, "SV");

    // Sent to the vendor: not deleted, also when forced.
    RequestC0516 &deletion = *RequestC0516::Instance();
    RequestPrintChoice none;
    none.setup[0] = "NO-PRINT";
    deletion.SingleForced(out, "L-BIB", kCopyTitle, seq, none);
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
    EXPECT_EQ(out.error_control_id, 108);
    order.Get(out, "L-BIB", kCopyTitle, seq);
    EXPECT_EQ(out.error_code, 0);

    letter.PrintCancel(out, "L-BIB", kCopyTitle, seq, PrintSelection{});
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(letter.print_file_name.empty());
    order.Get(out, "L-BIB", kCopyTitle, seq);
    EXPECT_STREQ(order.Record().Msg().f103, "LC");

    // An order with an invoice line: kept with the flag, then deleted when forced, without a
    // deletion list.
    const int32_t invoiced = listed[5];
    RequestC0510::Instance()->Send(out, "L-BIB", "V-ACT", "H-DEL", true, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    FillLine(RequestC0513::Instance()->Record(), kListTitle, invoiced, 2.0);
    RequestC0513::Instance()->New(out, "L-BIB", "V-ACT", "H-DEL", false); // stored, not posted
    RequestC0537::Instance()->Send(out, "L-BIB", "V-ACT", "H-DEL");
    ASSERT_EQ(RequestC0537::Instance()->LineCount(), "1");
    deletion.SingleCheck(out, "L-BIB", kListTitle, invoiced, none);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(deletion.HasInvoices());
    order.Get(out, "L-BIB", kListTitle, invoiced);
    EXPECT_EQ(out.error_code, 0) << "kept";
    deletion.SingleForce(out, "L-BIB", kListTitle, invoiced, none);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(deletion.FileName(), "") << "NO-PRINT makes no file";
    order.Get(out, "L-BIB", kListTitle, invoiced);
    EXPECT_EQ(out.error_code, IFC_ERROR_CODE_LONG);
}

// An order's log: entries made with and without an action date, listed by their types, read,
// given a new user text and their action dates cleared; the library's entries with an action
// date.
TEST_F(AcquisitionServer, OrderLogEntriesMadeListedChangedAndCleared) {
    RequestResult out;
    const int32_t seq = listed[6];
    RequestC0526 &entry = *RequestC0526::Instance();
    entry.Create(out, "L-BIB", kListTitle, seq, 0, 20260401, "01", "Call the vendor", "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    entry.Create(out, "L-BIB", kListTitle, seq, 0, 0, "08", "Box arrived", "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    entry.Create(out, "L-BIB", kListTitle, seq, 0, 20260401, "", "No type: no entry", "O");
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    RequestC0525 &log = *RequestC0525::Instance();
    log.SetLog("L-BIB", kListTitle, seq, 0, "", "O", "01 08");
    log.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(log.LineNumber(), 1);
    ASSERT_EQ(log.second_count, 2);
    ASSERT_EQ(log.line_count, 2);
    std::vector<std::string> keys;
    for (int32_t i = 0; i < log.line_count; ++i) {
        const std::string line = log.lines[i];
        // The line's key: title (9), sequence (5), the entry (15), its action date (8).
        ASSERT_GE(line.size(), 23u);
        keys.push_back(line.substr(line.size() - 23, 15));
    }
    // The entry of "Call the vendor": read, its user text replaced, its date cleared.
    std::string system, user, key;
    for (const std::string &k : keys) {
        entry.Get(out, "L-BIB", kListTitle, seq, k, "O", system, user);
        ASSERT_EQ(out.error_code, 0) << k << " " << out.error_text;
        if (user == "Call the vendor") key = k;
    }
    ASSERT_FALSE(key.empty()) << keys[0] << " " << keys[1];
    entry.Get(out, "L-BIB", kListTitle, seq, key, "O", system, user);
    EXPECT_STREQ(entry.Record().Msg().action_date, "20260401");
    EXPECT_STREQ(entry.Record().Msg().type, "01");
    entry.Put(out, "L-BIB", kListTitle, seq, key, "O", "ignored", "Called twice");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    entry.Get(out, "L-BIB", kListTitle, seq, key, "O", system, user);
    EXPECT_EQ(user, "Called twice");
    EXPECT_NE(system, "ignored");

    // The library's entries with an action date hold this one until its date is cleared.
    RequestC0535 &messages = *RequestC0535::Instance();
    messages.SetLibrary("L-BIB");
    messages.FetchLines(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t dated = messages.second_count;
    EXPECT_GE(dated, 1);
    EXPECT_EQ(messages.LineNumber(), 1);
    for (int kind : {1, 2}) {
        entry.ResetReminder(out, "L-BIB", kListTitle, seq, key, "O", kind);
        ASSERT_EQ(out.error_code, 0) << kind << " " << out.error_text;
        entry.Get(out, "L-BIB", kListTitle, seq, key, "O", system, user);
        EXPECT_EQ(NumberOfText(entry.Record().Msg().action_date), 0) << kind;
    }
    messages.FetchLines(out, 1, 40);
    EXPECT_EQ(messages.second_count, dated - 1);
}

// A credit invoice: the header stores its total with the credit sign, and the totals and the
// summary give it positive beside a debit line, as the classes hold debits negative.
TEST_F(AcquisitionServer, CreditInvoiceKeepsItsSignOnBothSides) {
    RequestResult out;
    RequestC0510::Instance()->Send(out, "L-BIB", "V-ACT", "H-CREDIT", true, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0511 &header = *RequestC0511::Instance();
    RequestC0511Record &h = header.Record();
    header.Get(out, "L-BIB", "V-ACT", "H-CREDIT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::strcpy(h.currency(), "EUR");
    std::strcpy(h.debit_credit(), "C");
    h.net_amount() = 40.0;
    h.total_amount() = 40.0;
    std::strcpy(h.invoice_date(), "20260310");
    header.Replace(out, "L-BIB", "V-ACT", "H-CREDIT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    header.Get(out, "L-BIB", "V-ACT", "H-CREDIT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(h.debit_credit(), "C");
    EXPECT_DOUBLE_EQ(h.total_amount(), 40.0) << "the amount travels unsigned";

    RequestC0513 &line = *RequestC0513::Instance();
    FillLine(line.Record(), kListTitle, listed[12], 15.0);
    line.New(out, "L-BIB", "V-ACT", "H-CREDIT", false);
    ASSERT_GT(line.Record().Msg().line_number, 0) << out.error_text;

    RequestC0512 &totals = *RequestC0512::Instance();
    totals.Send(out, "L-BIB", "V-ACT", "H-CREDIT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(totals.InvoiceTotal(), 40.0);
    EXPECT_DOUBLE_EQ(totals.LinesTotal(), -15.0);
    RequestC0537 &summary = *RequestC0537::Instance();
    summary.Send(out, "L-BIB", "V-ACT", "H-CREDIT");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(summary.InvoiceTotal(), 40.0);
    EXPECT_DOUBLE_EQ(summary.LinesTotal(), -15.0);
    EXPECT_EQ(summary.LineCount(), "1");
}

// The new and cancelled orders by criteria: a vendor's, all of them, none for a vendor code
// that reads as a query; two of a stored set deleted by their positions; an order of another
// sublibrary kept when a user without the right forces its deletion.
TEST_F(AcquisitionServer, OrderListByCriteriaAndChosenOrdersDeleted) {
    RequestResult out;
    std::vector<int32_t> seqs;
    for (int i = 0; i < 8; ++i)
        seqs.push_back(StoreOrder(kCopyTitle, "V-DEL", false));
    RequestC0503 &order = *RequestC0503::Instance();
    auto setStatus = [&](int32_t seq, const char *status) {
        order.Get(out, "L-BIB", kCopyTitle, seq);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        std::strcpy(order.Record().Msg().f103, status);
        order.Replace(out, "L-BIB", kCopyTitle, seq);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    };
    setStatus(seqs[6], "LC");
    setStatus(seqs[7], "SV");

    RequestC0517 &orders = *RequestC0517::Instance();
    orders.SetQuery("L-BIB", 0, 0, "", "", "", "");
    orders.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t all = orders.second_count;
    EXPECT_GE(all, 45 + 61 + 7) << "every order in NEW, VC or LC";
    EXPECT_EQ(orders.line_count, 40);
    EXPECT_EQ(orders.LineNumber(), 1);
    EXPECT_NE(orders.first_line, nullptr);
    EXPECT_FALSE(orders.SetNumber().empty());
    setStatus(seqs[5], "VC");
    setStatus(seqs[4], "SV");
    orders.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(orders.second_count, all - 1) << "VC stays listed, SV leaves";
    setStatus(seqs[4], "NEW");

    // A vendor code is one term of the vendor index, never a piece of a query.
    orders.SetFilter("L-BIB", 0, 0, "", "V-DEL OR VDR=V-ACT", "", "");
    orders.FetchLines(out, 0, 0);
    EXPECT_TRUE(orders.PageTaken()) << out.error_code << " " << out.error_text;
    EXPECT_EQ(orders.second_count, 0);
    EXPECT_EQ(orders.line_count, 0);

    orders.SetFilter("L-BIB", 0, 0, "", "V-DEL", "", "");
    orders.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(orders.second_count, 7) << "the vendor's orders but the one sent";
    ASSERT_EQ(orders.line_count, 7);
    EXPECT_NE(std::string(orders.lines[6]).find("LC"), std::string::npos) << orders.lines[6];
    const std::string set = orders.SetNumber();

    // Positions 3 and 5 of the set: the third and the fifth order made.
    RequestC0516 &deletion = *RequestC0516::Instance();
    RequestPrintChoice none;
    none.setup[0] = "NO-PRINT";
    const int32_t chosen[] = {3, 5};
    deletion.DeleteSelected(out, "L-BIB", set, chosen, 2, none);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(deletion.Deleted(), 2);
    for (int i = 0; i < 7; ++i) {
        order.Get(out, "L-BIB", kCopyTitle, seqs[static_cast<size_t>(i)]);
        EXPECT_EQ(out.error_code, i == 2 || i == 4 ? IFC_ERROR_CODE_LONG : 0) << i;
    }
    orders.FetchLines(out, 0, 0);
    EXPECT_EQ(orders.second_count, 5);

    // The order of sublibrary XB, forced by a user whose sublibrary is another: refused.
    RequestC0505 &find = *RequestC0505::Instance();
    find.Find(out, "L-BIB", "NUM", "ELSEWHERE-1");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t title = find.DocNumber(), elsewhere = find.Sequence();
    directory = fixture.LogIn(1, "CLERK", "DEMO-ACQ");
    deletion.SingleForced(out, "L-BIB", title, elsewhere, none);
    EXPECT_EQ(out.error_control_id, 129) << "deleted by a user without the sublibrary's right";
    directory = fixture.LogIn(1);
    order.Get(out, "L-BIB", title, elsewhere);
    EXPECT_EQ(out.error_code, 0) << "the order stays";
}

// 45 invoice lines of one invoice paged in 40s; the library's 45 dated log entries from line
// 41.
TEST_F(AcquisitionServer, InvoiceLinesAndDatedLogEntriesPagedToTheirEnd) {
    RequestResult out;
    RequestC0510::Instance()->Send(out, "L-BIB", "V-ACT", "H-MANY", true, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0513 &line = *RequestC0513::Instance();
    RequestC0526 &entry = *RequestC0526::Instance();
    for (int i = 0; i < 45; ++i) {
        FillLine(line.Record(), kListTitle, listed[10], 1.0);
        line.New(out, "L-BIB", "V-ACT", "H-MANY", false);
        ASSERT_TRUE(out.error_code == 0 || line.Record().Msg().line_number > 0) << out.error_text;
        entry.Create(out, "L-BIB", kListTitle, listed[11], 0, 20260401, "01",
                     "Reminder " + std::to_string(i), "O");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    RequestC0518 &lines = *RequestC0518::Instance();
    lines.SetInvoice("L-BIB", "V-ACT", "H-MANY", 0);
    lines.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.second_count, 45);
    EXPECT_EQ(lines.line_count, 40);
    lines.FetchLines(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.line_count, 5);
    EXPECT_NE(lines.first_line, nullptr);

    RequestC0535 &messages = *RequestC0535::Instance();
    messages.SetLibrary("L-BIB");
    messages.FetchLines(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t dated = messages.second_count;
    ASSERT_GE(dated, 45);
    EXPECT_EQ(messages.line_count, 40);
    messages.FetchLines(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(messages.line_count, std::min(dated - 40, 40));
    EXPECT_NE(std::string(messages.lines[0]), "");
}

// The codes without a handler: Server answers each with its header alone and message 99, and
// the classes keep what they held.
TEST_F(AcquisitionServer, CodesWithoutAHandlerAnswer99AndKeepTheirValues) {
    RequestResult out;
    RequestPrintChoice print;
    RequestC0530 &titles = *RequestC0530::Instance();
    titles.SetSearch("L-BIB", "tolkien");
    titles.FetchLines(out, 0, 0);
    EXPECT_EQ(out.error_code, 99) << out.error_text;
    EXPECT_FALSE(titles.PageTaken());
    EXPECT_EQ(titles.SetNumber(), "");
    EXPECT_EQ(titles.first_line, nullptr);
    RequestC0531 &take = *RequestC0531::Instance();
    take.OrderAll(out, "L-BIB", "1");
    EXPECT_EQ(out.error_code, 99) << out.error_text;
    EXPECT_EQ(take.SelectionKey(), "");
    RequestC0532 &step = *RequestC0532::Instance();
    step.Record().Msg().total_price = 12.5;
    step.Price(out, "L-BIB", "MO-1", print);
    EXPECT_EQ(out.error_code, 99) << out.error_text;
    EXPECT_DOUBLE_EQ(step.TotalPrice(), 0.0);
    RequestC0534 &errors = *RequestC0534::Instance();
    errors.SetQuery("L-BIB", 5, "E");
    errors.FetchLines(out, 0, 0);
    EXPECT_EQ(out.error_code, 99) << out.error_text;
    EXPECT_EQ(errors.SearchNumber(), 5);
    EXPECT_EQ(errors.second_count, 0);
}

} // namespace
