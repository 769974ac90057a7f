// The order list by criteria (C0517) and the codes no program of the system serves: the title
// search of a multi-order (C0530), the hits taken into it (C0531), its steps (C0532) and the
// EDI error list (C0534). Request bytes built by hand from the layouts over the recording
// call; the set number kept across queries; recorded replies played by a loopback peer: pages
// split alike on 0, 91 and 92 and bounded to 50 lines, the kept values of a multi-order step
// carried into the next, and the header-alone answer of a code without a handler leaving
// what the classes keep.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/requests/acquisitions/multi_order_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/acquisitions/tests/reply_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

class OrderListRequests : public RecordedCallTest {};

// A heading and n lines "L1" ... "Ln", each entry counting its own four digits.
std::string Page(int n) {
    std::string page = Entry("Heading");
    for (int i = 1; i <= n; ++i)
        page += Entry("L" + std::to_string(i));
    return page;
}

TEST_F(OrderListRequests, RequestBytesOfEveryOperation) {
    RequestResult out;
    RequestC0517 orders;
    RequestC0530 titles;
    RequestC0531 take;
    RequestC0532 step;
    RequestC0534 errors;
    RequestPrintChoice print;
    print.print_id = 7;
    print.setup[0] = "LASER";
    const int32_t two[] = {3, 5};
    const SentRow rows[] = {
        {"C0517 no criteria",
         [&] {
             orders.SetQuery("L-BIB", 0, 0, "", "", "", "");
             orders.FetchLines(out, 0, 0);
         },
         HeaderOf("C0517", "") + "00000000" + "00000000" + Blanks(10 + 20 + 1 + 2 + 100) +
             "000000" + "000000" + "0000" + "000000" + Blanks(50000)},
        {"C0517 every criterion",
         [&] {
             orders.SetFilter("L-BIB", 20260101, 20261231, "GRP-1", "V-ACT", "M", "BK");
             orders.FetchLines(out, 41, 40);
         },
         HeaderOf("C0517", "") + "20260101" + "20261231" + Pad("GRP-1", 10) + Pad("V-ACT", 20) +
             "M" + "BK" + Blanks(100) + "000000" + "000041" + "0040" + "000000" + Blanks(50000)},
        {"C0530",
         [&] {
             titles.SetSearch("L-BIB", "tolkien");
             titles.FetchLines(out, 41, 40);
         },
         HeaderOf("C0530", "") + Pad("tolkien", 30) + Blanks(100) + "000000" + "000041" +
             "0040" + "000000" + Blanks(50000)},
        {"C0531 ALL: 1000 zero positions",
         [&] { take.OrderAll(out, "L-BIB", "17"); },
         HeaderOf("C0531", "ALL") + "000000" + Zeros(6000) + Pad("17", 100) + Blanks(100)},
        {"C0531 SELECTED",
         [&] { take.Selected(out, "L-BIB", "17", two, 2); },
         HeaderOf("C0531", "SELECTED") + "000002" + "000003000005" + Zeros(5988) +
             Pad("17", 100) + Blanks(100)},
        {"C0532 ADD-ITEMS with two rows",
         [&] {
             C0532Message &m = step.Record().Msg();
             std::strcpy(m.vendor_code, "V-ACT");
             m.no_units = 4;
             std::strcpy(m.quantity_text, "2 copies each");
             std::strcpy(m.create_items, "Y");
             std::strcpy(m.budget_code, "B-KV");
             m.total_price = 20.0;
             std::strcpy(m.item_sub_library[0], "ZB");
             std::strcpy(m.item_collection[0], "GEN");
             m.item_units[0] = 3;
             std::strcpy(m.item_sub_library[1], "ZB");
             std::strcpy(m.item_collection[1], "REF");
             m.item_units[1] = 1;
             m.no_item_rows = 2;
             step.AddItems(out, "L-BIB", "MO-1", print);
         },
         HeaderOf("C0532", "ADD-ITEMS") + "07" + Pad("LASER", 100) + Blanks(100) +
             Pad("V-ACT", 20) + Blanks(150) + "00004" + Pad("2 copies each", 200) + "Y" +
             Pad("B-KV", 50) + "00000000002000" + "ZB   GEN  00003" + "ZB   REF  00001" + [] {
                 std::string empty;
                 for (int i = 0; i < 98; ++i)
                     empty += Blanks(10) + "00000";
                 return empty;
             }() + "0002" + Pad("MO-1", 100)},
        {"C0534 count 0",
         [&] {
             errors.SetFilter("L-BIB", 123, "E");
             errors.FetchLines(out, 0, 0);
         },
         HeaderOf("C0534", "") + "000000123" + "0000000" + "0000000" + "0000000" + "0000000" +
             "E" + Blanks(50000)},
    };
    for (const SentRow &row : rows)
        ExpectSent(row);
    // More than the record's 1000 positions: refused here, nothing sent.
    SentRequests().clear();
    std::vector<int32_t> many(1001, 1);
    take.OrderSelected(out, "L-BIB", "17", many.data(), 1001);
    EXPECT_EQ(out.error_code, kRequestRefused);
    EXPECT_TRUE(SentRequests().empty());
}

// The set number of the last good page goes out with the next page, also after a new query;
// a refused page keeps it. Pages are taken on 91 as on 0, at most 50 lines of them.
TEST_F(OrderListRequests, OrderListKeepsTheSetNumberOfItsLastGoodPage) {
    RequestResult out;
    RequestC0517 orders;
    auto reply = [](int message, const char *set, int lines, int total, const std::string &page) {
        return ReplyHeader("C0517", message) + "00000000" + "00000000" + Blanks(33) +
               Pad(set, 100) + "000001" + "000001" + Digits(lines, 4) + Digits(total, 6) + page;
    };
    RecordedReplies() = {reply(0, "17", 40, 55, Page(40)), reply(45, "99", 0, 0, ""),
                         reply(91, "18", 55, 55, Page(55))};
    orders.SetQuery("L-BIB", 0, 0, "", "V-ACT", "", "");
    orders.FetchLines(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(orders.SetNumber(), "17");
    EXPECT_EQ(orders.line_count, 40);
    EXPECT_EQ(orders.second_count, 55);
    EXPECT_STREQ(orders.first_line, "Heading");
    EXPECT_STREQ(orders.lines[39], "L40");
    EXPECT_EQ(orders.LineNumber(), 1);

    orders.SetQuery("L-BIB", 0, 0, "", "V-SIXTY", "", "");
    orders.FetchLines(out, 41, 40);
    EXPECT_EQ(out.error_code, 45);
    EXPECT_EQ(SentRequests().back().substr(2255 + 49, 100), Pad("17", 100));
    EXPECT_EQ(orders.SetNumber(), "17") << "a refused page keeps the set";
    EXPECT_EQ(orders.second_count, 55) << "and the total";

    orders.FetchLines(out, 1, 60);
    EXPECT_EQ(out.error_code, 91);
    EXPECT_EQ(SentRequests().back().substr(2255 + 49, 100), Pad("17", 100));
    EXPECT_EQ(orders.SetNumber(), "18");
    EXPECT_EQ(orders.line_count, 50) << "room for 50 lines";
    EXPECT_STREQ(orders.lines[49], "L50");
}

// The four codes without a handler on Server, answered by a loopback peer from recorded
// replies in their layouts.
TEST(MultiOrderPeer, RecordedRepliesOfTheCodesWithoutAServerHandler) {
    const std::string title30 = Pad("tolkien", 30);
    std::string price = ReplyHeader("C0532") + "07" + Pad("LASER", 100) + Blanks(100) +
                        Pad("V-ACT", 20) + Pad("Active Books", 150) + "00003" + Blanks(200) +
                        " " + Blanks(50) + "00000000012345" + [] {
                            std::string rows;
                            for (int i = 0; i < 100; ++i)
                                rows += Blanks(10) + "00000";
                            return rows;
                        }() + "0000" + Pad("MO-1", 100);
    std::vector<std::string> replies = {
        // C0530: 91 and 92 pages split as on 0; 55 lines keep 50; a failure keeps the set.
        ReplyHeader("C0530", 91) + title30 + Pad("000017", 100) + "000001" + "000001" + "0003" +
            "000003" + Page(3),
        ReplyHeader("C0530", 92) + title30 + Pad("000018", 100) + "000002" + "000001" + "0055" +
            "000055" + Page(55),
        ReplyHeader("C0530", 45),
        // C0531: the selection key, then a header alone with 99 that keeps it.
        ReplyHeader("C0531") + "000002" + "000003000005" + Zeros(5988) + Pad("000018", 100) +
            Pad("MO-1", 100),
        ReplyHeader("C0531", 99),
        // C0532: PRICE answers the total; BUDGET then sends it; a 99 keeps the kept values.
        price,
        price,
        ReplyHeader("C0532", 99),
        // C0534: a 92 page of three lines, then a failure that keeps total and number.
        ReplyHeader("C0534", 92) + "000000150" + "0000002" + "0000001" + "0000003" + "0000012" +
            "E" + Page(3),
        ReplyHeader("C0534", 1),
    };
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    RequestResult out;
    RequestPrintChoice print;
    print.print_id = 7;
    print.setup[0] = "LASER";

    RequestC0530 &titles = *RequestC0530::Instance();
    titles.SetKey("L-BIB", "tolkien");
    titles.FetchLines(out, 0, 0);
    EXPECT_EQ(out.error_code, 91);
    EXPECT_EQ(titles.line_count, 3);
    EXPECT_EQ(titles.second_count, 3);
    EXPECT_STREQ(titles.first_line, "Heading");
    EXPECT_STREQ(titles.lines[2], "L3");
    EXPECT_EQ(titles.SetNumber(), "000017");
    titles.SetSearch("L-BIB", "tolkien");
    titles.FetchLines(out, 1, 40);
    EXPECT_EQ(out.error_code, 92);
    EXPECT_EQ(titles.line_count, 50);
    EXPECT_STREQ(titles.lines[49], "L50");
    EXPECT_EQ(titles.LineNumber(), 2);
    EXPECT_EQ(titles.SetNumber(), "000018");
    titles.FetchLines(out, 41, 40);
    EXPECT_EQ(out.error_code, 45);
    EXPECT_EQ(titles.SetNumber(), "000018");
    EXPECT_EQ(titles.second_count, 55);

    RequestC0531 &take = *RequestC0531::Instance();
    const int32_t two[] = {3, 5};
    take.OrderSelected(out, "L-BIB", titles.SetNumber(), two, 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(take.SelectionKey(), "MO-1");
    take.OrderAll(out, "L-BIB", titles.SetNumber());
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(take.SelectionKey(), "MO-1");

    RequestC0532 &step = *RequestC0532::Instance();
    std::strcpy(step.Record().Msg().vendor_code, "V-ACT");
    step.Price(out, "L-BIB", take.SelectionKey(), print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_DOUBLE_EQ(step.TotalPrice(), 123.45);
    EXPECT_EQ(step.Units(), 3);
    EXPECT_STREQ(step.Record().Msg().vendor_name, "Active Books");
    step.Budget(out, "L-BIB", take.SelectionKey(), print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GE(session.Requests().size(), 7u);
    const std::string budget = session.Requests()[6];
    ASSERT_GE(budget.size(), 2255u + 642u);
    EXPECT_EQ(budget.substr(10, 10), Pad("BUDGET", 10));
    EXPECT_EQ(budget.substr(2255 + 222, 150), Pad("Active Books", 150));
    EXPECT_EQ(budget.substr(2255 + 372, 5), "00003");
    EXPECT_EQ(budget.substr(2255 + 628, 14), "00000000012345") << "the total Server worked out";
    step.Order(out, "L-BIB", take.SelectionKey(), print);
    EXPECT_EQ(out.error_code, 99);
    EXPECT_DOUBLE_EQ(step.TotalPrice(), 123.45);
    EXPECT_EQ(step.Units(), 3);

    RequestC0534 &errors = *RequestC0534::Instance();
    errors.SetQuery("L-BIB", 123, "E");
    errors.ClearParams(out, 0, 0);
    EXPECT_EQ(out.error_code, 92);
    EXPECT_EQ(errors.line_count, 3);
    EXPECT_EQ(errors.second_count, 12);
    EXPECT_STREQ(errors.first_line, "Heading");
    EXPECT_EQ(errors.SearchNumber(), 150);
    EXPECT_EQ(errors.LineNumber(), 2);
    errors.FetchLines(out, 1, 40);
    EXPECT_EQ(out.error_code, 1);
    EXPECT_EQ(session.Requests().back().substr(2255, 9), "000000150") << "the number given back";
    EXPECT_EQ(errors.second_count, 12);
    EXPECT_EQ(errors.SearchNumber(), 150);
    EXPECT_EQ(errors.LineNumber(), 2);
    RequestRegistry::DeleteAll();
}

} // namespace
