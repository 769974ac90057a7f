// The acquisitions order classes against the real Server on the demo runtime through the client
// test fixture, logged in as the demo administrator. The suite stores through the
// classes a title with 45 orders and another with 61 orders of one vendor, and adds to the
// demo an active vendor with delivery days and two orders that share a number.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/library_requests.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;

constexpr int32_t kListTitle = 2;  // the title of 45 orders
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
        {
            std::ofstream v(d + "/records/vendors.txt", std::ios::app);
            v << "\nCOD V-ACT\nNAM Active Books\n104 AC\nSUB ZB\n"
                 "206    $a BK $b 010\n209    $a SE $b 020\n"
                 "\nCOD V-SIXTY\nNAM Sixty Books\n104 AC\nSUB ZB\n";
            std::ofstream o(d + "/records/account_orders.txt", std::ios::app);
            o << "\n103 NEW\nBIB 000000004\nNUM TWIN-1\nSUB ZB\n"
                 "\n103 NEW\nBIB 000000004\nNUM TWIN-1\nSUB ZB\n";
        }
        ASSERT_TRUE(fixture.Runtime().load());
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 1)) << fixture.Errors();
        fixture.LogIn(1); // the demo administrator: deleting an arrival needs it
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
    EXPECT_EQ(out.error_code, 45);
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
}

TEST_F(AcquisitionServer, TitleOrdersPagedAndPositioned) {
    RequestResult out;
    RequestC0502 &list = *RequestC0502::Instance();
    list.SetKey("L-BIB", kListTitle, listed[9]);
    list.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 40);
    EXPECT_EQ(list.second_count, 45);
    EXPECT_EQ(list.LineNumber(), 10);
    ASSERT_NE(list.first_line, nullptr);
    EXPECT_STRNE(list.first_line, "");
    EXPECT_STRNE(list.Record().Msg().title, "");
    list.FetchLines(out, 41, 5);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(list.line_count, 5);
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
    EXPECT_EQ(out.error_code, 45);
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
    EXPECT_EQ(out.error_code, 45);

    RequestC0504 &info = *RequestC0504::Instance();
    info.Html(out, "L-BIB", kListTitle, listed[0]);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(info.info.empty());
    // The text is labelled XML fragments: without the labels (the view's headings) and under
    // one root it is a well-formed document.
    std::string text = info.info;
    for (size_t at = text.find("##LABEL "); at != std::string::npos; at = text.find("##LABEL ")) {
        size_t end = text.find("##", at + 8);
        ASSERT_NE(end, std::string::npos) << text;
        text.erase(at, end + 2 - at);
    }
    const std::string file = fixture.Runtime().dir() + "/order_info.xml";
    std::ofstream(file) << "<info>" << text << "</info>\n";
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>&1").c_str()), 0) << info.info;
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

// The shared order index class over the 61 orders of one vendor, twenty at a time. A list
// that starts at a search has no key before its top (Server answers START with an empty
// previous key, and a page on moves only the bottom key), so it pages on only.
TEST_F(AcquisitionServer, SharedOrderIndexPagesOnWithAFilter) {
    RequestResult out;
    RequestC0509 &index = *RequestC0509::Instance();
    int32_t count = 0;
    bool before = true, after = false;
    struct Case {
        const char *name;
        RequestC0509::Filter filter;
        int orders;
    } cases[] = {
        {"no filter", {}, 61},
        {"rush N and a zero date impose nothing", {"ZB", "", "", "", "", 0, 0, "", "", "N"}, 61},
        {"sublibrary and rush", {"ZB", "", "", "", "", 0, 0, "", "", "Y"}, 21},
    };
    for (const Case &c : cases) {
        index.SetFilter(c.filter);
        index.Start(out, "L-BIB", "L", "VDR", "V-SIXTY", "N", &count, &before, &after);
        ASSERT_EQ(out.error_code, 0) << c.name << " " << out.error_control_id << " "
                                     << out.error_text;
        EXPECT_FALSE(before) << c.name;
        std::vector<std::string> first;
        for (int32_t i = 1; i < index.LineCount(); ++i)
            first.push_back(index.Line(i));
        int orders = index.LineCount() - 1;
        int pages = 1;
        while (after && pages < 10) {
            index.Direct(out, "L-BIB", "N", &count, &before, &after);
            ASSERT_EQ(out.error_code, 0) << c.name;
            EXPECT_LE(index.LineCount() - 1, RequestC0509::kPage) << c.name;
            orders += index.LineCount() - 1;
            ++pages;
        }
        EXPECT_EQ(orders, c.orders) << c.name;
        EXPECT_EQ(pages, (c.orders + 19) / 20) << c.name;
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

} // namespace
