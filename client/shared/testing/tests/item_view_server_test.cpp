// The trigger, invoice-line and barcode requests against the real Server on the demo runtime,
// with an order of 45 invoice lines added before the pool is built: a trigger of a record made,
// read, changed and deleted; the invoice lines in two pieces; an item found by its barcode
// and Server's message for an unknown one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "client/shared/item_view_requests.h"
#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

class ItemViewServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_views_", 1, true, [](DemoRuntime &demo) {
            const std::string records = demo.dir() + "/records/";
            std::ofstream(records + "orders.txt") << "NUM O-INV\nBIB 000000001\nSUB ZB\n103 SV\n\n";
            std::ofstream lines(records + "invoice_lines.txt");
            for (int n = 1; n <= 45; ++n)
                lines << "ORD    $L 000000001\n203 " << n << ",50\n\n";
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
    // Every line once: the amount column of line n reads "n,50".
    for (int n = 1; n <= 45; ++n) {
        std::string amount = "L01000" + std::to_string(n) + ",50";
        int found = 0;
        for (const std::string &line : got)
            found += line.find(amount) != std::string::npos ? 1 : 0;
        EXPECT_EQ(found, 1) << amount;
    }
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
