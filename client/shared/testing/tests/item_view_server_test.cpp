// The trigger, invoice-line and barcode requests against the real Server on the demo runtime,
// with an order of 45 invoice lines and an item's loan history and holds added before the pool
// is built: a trigger of a record made,
// read, changed and deleted; 45 triggers listed by their record and by day and department in
// two pages; an item's 45 loans returned in two pages, its holds and its line; the invoice lines
// in two pieces; an item found by its barcode
// and Server's message for an unknown one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "client/shared/item_view_requests.h"
#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

class ItemViewServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_views_", 1, true, [](DemoRuntime &demo) {
            const std::string records = demo.dir() + "/records/";
            std::ofstream(records + "orders.txt") << "NUM O-INV\nBIB 000000001\nSUB ZB\n103 SV\n\n"
                                                  << "NUM O-ITEMS\nBIB 000000005\nSUB ZB\n103 SV\n\n";
            // Title 5: 45 items, each linked to a subscription of the title (copy 1) and to
            // order O-ITEMS (the second order). The items come after the subscriptions and the
            // orders are imported, and the subscription takes the number after the demo's.
            const int subscriptions =
                AppendSubscription(demo, "104 20240101\n110 02\nBIB 000000005\nSEQ 1\nSUB ZB\n");
            std::ofstream items(records + "serial_items.txt", std::ios::app);
            for (int n = 1; n <= 45; ++n) {
                char item[200];
                std::snprintf(item, sizeof item,
                              "\nA95 01\nBIB 000000005\nSUB ZB\n120 300050000000%02d\nBAR 300050000000%02d\n"
                              "ABO    $L %09d\nORD    $L 000000002\n\n",
                              n, n, subscriptions);
                items << item;
            }
            std::ofstream lines(records + "invoice_lines.txt");
            for (int n = 1; n <= 45; ++n)
                lines << "ORD    $L 000000001\n203 " << n << ",50\n\n";
            // Item 1 (title 1, sequence 1): 45 loans returned and holds of three patrons.
            std::ofstream history(records + "loan_history.txt");
            for (int n = 1; n <= 45; ++n) {
                char entry[96];
                std::snprintf(entry, sizeof entry,
                              "ITM    $L 000000001\nSUB ZB\n100 R\n105 2024%02d%02d\n\n",
                              1 + (n - 1) / 28, 1 + (n - 1) % 28);
                history << entry;
            }
            std::ofstream holds(records + "holds.txt");
            for (int borrower = 1; borrower <= 3; ++borrower)
                holds << "ITM    $L 000000001\nBOR    $L 00000000" << borrower
                      << "\nSUB ZB\n100 V\n103 20240101\n104 20251231\n\n";
        }));
    }
    static void TearDownTestSuite() { server.Stop(); }
};

TEST_F(ItemViewServer, TriggerMadeReadChangedAndDeleted) {
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    trigger.Record().Blank();
    std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", "20260315");
    std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "ACQ");
    std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "%s", "Check the order");
    trigger.New(out, "L-BIB", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t made = trigger.Trigger().sequence;
    ASSERT_GT(made, 0);

    trigger.Get(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(trigger.Trigger().txt, "Check the order");
    EXPECT_STREQ(trigger.Trigger().dtm, "20260315");
    EXPECT_STREQ(trigger.Trigger().usr, "SYS");
    EXPECT_STRNE(trigger.Trigger().dtn, "");
    std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "%s", "Order checked");
    trigger.Replace(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    trigger.Get(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(trigger.Trigger().txt, "Order checked");
    EXPECT_STREQ(trigger.Trigger().dep, "ACQ");

    trigger.Delete(out, "L-BIB", 1, made);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    trigger.Get(out, "L-BIB", 1, made);
    EXPECT_NE(out.error_code, 0);
}

TEST_F(ItemViewServer, TriggersListedByRecordAndByDaysAndDepartmentPagePast40) {
    RequestC0134 &trigger = *RequestC0134::Instance();
    RequestResult out;
    std::string today;
    for (int n = 1; n <= 45; ++n) {
        trigger.Record().Blank();
        std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", today.c_str());
        std::snprintf(trigger.Trigger().dep, sizeof trigger.Trigger().dep, "%s", "PAGED");
        std::snprintf(trigger.Trigger().txt, sizeof trigger.Trigger().txt, "Paged %d", n);
        trigger.New(out, "L-BIB", 2);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        if (n == 1) {
            // The first is dated by Server's day; the others are due that day.
            trigger.Get(out, "L-BIB", 2, trigger.Trigger().sequence);
            ASSERT_EQ(out.error_code, 0) << out.error_text;
            today = trigger.Trigger().dtn;
            std::snprintf(trigger.Trigger().dtm, sizeof trigger.Trigger().dtm, "%s", today.c_str());
            trigger.Replace(out, "L-BIB", 2, trigger.Trigger().sequence);
            ASSERT_EQ(out.error_code, 0) << out.error_text;
        }
    }
    auto collect = [](RequestWithParams &list, std::vector<std::string> &into) {
        for (int32_t i = 0; i < list.line_count; ++i)
            into.emplace_back(list.lines[i] != nullptr ? list.lines[i] : "");
    };
    // Every trigger once: its text column is a segment whose length counts its own digits.
    auto allOnce = [](const std::vector<std::string> &lines) {
        for (int n = 1; n <= 45; ++n) {
            std::string text = "Paged " + std::to_string(n);
            char segment[64];
            std::snprintf(segment, sizeof segment, "%04zu060L01000%s", text.size() + 13,
                          text.c_str());
            int found = 0;
            for (const std::string &line : lines)
                found += line.find(segment) != std::string::npos ? 1 : 0;
            EXPECT_EQ(found, 1) << text;
        }
    };

    RequestC0133 &record = *RequestC0133::Instance();
    record.SetParams("L-BIB", 2, 0);
    record.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(record.Total(), 45);
    EXPECT_EQ(record.line_count, 40);
    EXPECT_STRNE(record.Caption(), "");
    std::vector<std::string> byRecord;
    collect(record, byRecord);
    record.ClearParams(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(record.line_count, 5);
    collect(record, byRecord);
    allOnce(byRecord);

    RequestC0137 &due = *RequestC0137::Instance();
    due.SetParams("L-BIB", 0, 0, "PAGED");
    due.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(due.Total(), 45);
    EXPECT_EQ(due.line_count, 40);
    std::vector<std::string> byDay;
    collect(due, byDay);
    due.ClearParams(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(due.line_count, 5);
    collect(due, byDay);
    allOnce(byDay);
    // Another department finds none of them.
    due.SetParams("L-BIB", 0, 0, "OTHER");
    due.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(due.Total(), 0);
    EXPECT_EQ(due.line_count, 0);
}

TEST_F(ItemViewServer, InvoiceLinesInTwoPieces) {
    RequestC0159 &lines = *RequestC0159::Instance();
    RequestResult out;
    std::vector<std::string> got;
    lines.Send(out, "L-BIB", 1, 1, "O-INV", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.entry_count, 41);
    EXPECT_TRUE(lines.more);
    EXPECT_EQ(lines.next_start, 41);
    for (int32_t i = 1; i < lines.entry_count; ++i)
        got.emplace_back(lines.entries[static_cast<size_t>(i)]);
    lines.Send(out, "L-BIB", 1, 1, "O-INV", lines.next_start);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lines.entry_count, 6);
    EXPECT_FALSE(lines.more);
    EXPECT_EQ(lines.next_start, 46);
    for (int32_t i = 1; i < lines.entry_count; ++i)
        got.emplace_back(lines.entries[static_cast<size_t>(i)]);
    ASSERT_EQ(got.size(), 45u);
    // Every line once: the amount column of line n reads "n.50" (stored as "n,50", shown with
    // the point).
    for (int n = 1; n <= 45; ++n) {
        std::string amount = "L01000" + std::to_string(n) + ".50";
        int found = 0;
        for (const std::string &line : got)
            found += line.find(amount) != std::string::npos ? 1 : 0;
        EXPECT_EQ(found, 1) << amount;
    }
}

TEST_F(ItemViewServer, AnItemsLoanHistoryHoldsAndLine) {
    RequestC0146 &history = *RequestC0146::Instance();
    history.SetParams("L-BIB", 1, 1);
    RequestResult out;
    history.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // The 45 loans of the test and the demo's two finished loans of the item.
    EXPECT_EQ(history.Total(), 47);
    EXPECT_EQ(history.line_count, 40);
    std::vector<std::string> got;
    for (int32_t i = 0; i < history.line_count; ++i)
        got.emplace_back(history.lines[i]);
    history.ClearParams(out, 41, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(history.Total(), 47);
    ASSERT_EQ(history.line_count, 7);
    for (int32_t i = 0; i < history.line_count; ++i)
        got.emplace_back(history.lines[i]);
    // Each entry once over the two pages.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::unique(got.begin(), got.end()), got.end());
    // Of the whole title (sequence 0) too.
    history.SetParams("L-BIB", 1, 0);
    history.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(history.Total(), 47);

    RequestC0148 &holds = *RequestC0148::Instance();
    holds.SetParams("L-BIB", 1, 1);
    holds.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(holds.Total(), 3);
    EXPECT_EQ(holds.line_count, 3);

    RequestC0139 &one = *RequestC0139::Instance();
    one.SetParams("L-BIB", 1, 1);
    one.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(one.Total(), 1);
    ASSERT_EQ(one.line_count, 1);
    EXPECT_NE(std::string(one.lines[0]).find("30001000000001"), std::string::npos) << one.lines[0];
}

TEST_F(ItemViewServer, ItemsOfATitlePositionedOnTheNamedItem) {
    RequestC0122 &items = *RequestC0122::Instance();
    RequestResult out;
    for (int32_t sequence : {1, 2}) {
        SCOPED_TRACE(sequence);
        items.SetParams("L-BIB", "", 1, sequence);
        items.ClearParams(out, 0, 0);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(items.Total(), 2);
        ASSERT_EQ(items.line_count, 2);
        ASSERT_GE(items.LineNumber(), 1);
        ASSERT_LE(items.LineNumber(), 2);
        // The line at line_number is the named item's.
        char barcode[16];
        std::snprintf(barcode, sizeof barcode, "3000100000000%d", sequence);
        EXPECT_NE(std::string(items.lines[items.LineNumber() - 1]).find(barcode), std::string::npos)
            << items.lines[items.LineNumber() - 1];
    }
    // The order mode of an order without items: none.
    items.SetOrderParams("L-BIB", "", 1, 1, "O-INV");
    items.ClearParams(out, 0, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(items.Total(), 0);
    EXPECT_EQ(items.line_count, 0);
}

// A title of 45 items listed as a record's, a subscription's and an order's: 40 a page, and
// start 0 answers the page that holds the named item, at its place in the whole list.
TEST_F(ItemViewServer, ItemsOfATitleOfFortyFiveInThreeModes) {
    RequestC0122 &items = *RequestC0122::Instance();
    RequestResult out;
    // The item number n (barcode 300050000000nn, sequence n) of a line.
    auto numberOf = [](const char *line) {
        size_t at = std::string(line).find("3000500000");
        return at == std::string::npos ? 0 : std::atoi(std::string(line).substr(at + 12, 2).c_str());
    };
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        auto set = [&](int32_t sequence) {
            if (mode == 0)
                items.SetParams("L-BIB", "", 5, sequence);
            else if (mode == 1)
                items.SetSubscriptionParams("L-BIB", "", 5, sequence, 1);
            else
                items.SetOrderParams("L-BIB", "", 5, sequence, "O-ITEMS");
        };
        set(0);
        std::vector<int> order; // the item numbers by place
        items.ClearParams(out, 1, 40);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(items.Total(), 45);
        ASSERT_EQ(items.line_count, 40);
        for (int i = 0; i < items.line_count; ++i)
            order.push_back(numberOf(items.lines[i]));
        items.ClearParams(out, 41, 40);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(items.line_count, 5);
        for (int i = 0; i < items.line_count; ++i)
            order.push_back(numberOf(items.lines[i]));
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int n = 1; n <= 45; ++n)
            EXPECT_EQ(sorted[static_cast<size_t>(n - 1)], n) << "every item once";

        // Positioned on the item at place 43: the second page, its third line.
        int at43 = order[42];
        set(at43);
        items.ClearParams(out, 0, 0);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(items.LineNumber(), 43);
        ASSERT_EQ(items.line_count, 5) << "the second page";
        EXPECT_EQ(numberOf(items.lines[2]), at43) << items.lines[2];
        // And on the item at place 2: the first page.
        set(order[1]);
        items.ClearParams(out, 0, 0);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(items.LineNumber(), 2);
        EXPECT_EQ(items.line_count, 40);
    }
}

TEST_F(ItemViewServer, AnItemsCirculationInformation) {
    RequestC0149 &info = *RequestC0149::Instance();
    RequestResult out;
    info.Send(out, "L-BIB", 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // The item's part alone: it is not on loan.
    EXPECT_EQ(info.info.rfind("##LABEL ", 0), 0u) << info.info.substr(0, 200);
    EXPECT_EQ(info.info.find("##LABEL ", 1), std::string::npos) << info.info;
    EXPECT_NE(info.info.find("30001000000001"), std::string::npos);
    std::string kept = info.info;
    info.Send(out, "L-BIB", 1, 999);
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(info.info, kept);
}

TEST_F(ItemViewServer, ItemByBarcode) {
    RequestC0105 &find = *RequestC0105::Instance();
    RequestResult out;
    find.Send(out, "L-ITM", "30001000000002");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(find.doc_number, 1);
    EXPECT_EQ(find.item_sequence, 2);
    EXPECT_EQ(find.spare_number, 0);
    find.Send(out, "L-ITM", "NO-SUCH");
    EXPECT_EQ(out.error_control_id, 457);
    EXPECT_STRNE(out.error_text, "");
    EXPECT_EQ(find.doc_number, 1);
    EXPECT_EQ(find.item_sequence, 2);
}

} // namespace
