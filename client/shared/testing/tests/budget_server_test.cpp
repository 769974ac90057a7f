// The budget request classes against the real Server on the demo runtime: a budget made, read,
// changed from what the read answered, read again and deleted; the transactions of a demo
// budget by page; the two budget printouts fetched and cut by the print utility.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/shared/budget_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "server/requests/wire/wire.h"

namespace {

SharedServer server;

class BudgetServer : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(server.Start("kv_client_budget_", 1, true)); }
    static void TearDownTestSuite() { server.Stop(); }
};

TEST_F(BudgetServer, MadeChangedReadAgainAndDeleted) {
    RequestC0120 &budget = *RequestC0120::Instance();
    RequestResult out;
    // A new budget (expired, so that the purge rule lets it go) from a blank record.
    budget.Record().Blank();
    std::snprintf(budget.Budget().f101, sizeof budget.Budget().f101, "%s", "Client fund");
    std::snprintf(budget.Budget().f107, sizeof budget.Budget().f107, "%s", "20201231");
    budget.New(out, "L-BIB", "CLIENT-2020");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    // Get, then Replace sends what the Get answered with the change.
    budget.Get(out, "L-BIB", "CLIENT-2020");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(budget.Budget().f101, "Client fund");
    std::snprintf(budget.Budget().f101, sizeof budget.Budget().f101, "%s", "Renamed fund");
    budget.Replace(out, "L-BIB", "CLIENT-2020");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    budget.Get(out, "L-BIB", "CLIENT-2020");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(budget.Budget().f101, "Renamed fund");
    EXPECT_STREQ(budget.Budget().f107, "20201231");
    budget.Delete(out, "L-BIB", "CLIENT-2020");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    budget.Get(out, "L-BIB", "CLIENT-2020");
    EXPECT_EQ(out.error_control_id, 457);
}

TEST_F(BudgetServer, TransactionsPagedAndBothPrintouts) {
    // Three transfers from B-ART to B-MUS (C0129, sent as a front end would) give B-ART its
    // transactions.
    {
        WireLogin admin;
        admin.user = "SYS";
        admin.password = "DEMO-ADMIN";
        admin.application = "PURVEYOR";
        WireClient client;
        ASSERT_TRUE(client.open(server.Fixture().Runtime().port));
        for (long cents : {2500L, 1200L, 300L}) {
            WireReply reply;
            ASSERT_TRUE(client.call(admin,
                                    WIRE_Header(admin, "C0129", "") + WIRE_Pad("B-ART", 50) +
                                        WIRE_Pad("B-MUS", 50) + WIRE_Num(cents, 14) +
                                        WIRE_Pad("Moved", 200),
                                    reply));
            ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        }
    }
    RequestC0126 &tx = *RequestC0126::Instance();
    tx.SetParams("L-BIB", "B-ART", "");
    RequestResult out;
    tx.ClearParams(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STRNE(tx.Caption(), "");
    EXPECT_GE(tx.Total(), 3);
    EXPECT_EQ(tx.line_count, std::min(tx.Total(), 40));
    for (int32_t i = 0; i < tx.line_count; ++i)
        EXPECT_NE(tx.lines[i], nullptr) << i;

    PrintSelection selection;
    selection.number = 1;
    RequestC0128 &list = *RequestC0128::Instance();
    list.Send(out, "L-BIB", "B-ART", "", selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(list.PrintFileName().empty());
    EXPECT_FALSE(server.FetchAndCut("L-BIB", list.PrintFileName()).empty());
    RequestC0130 &one = *RequestC0130::Instance();
    one.Send(out, "L-BIB", "B-ART", "BUDGET-NUMBER", selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(one.PrintFileName().empty());
    EXPECT_FALSE(server.FetchAndCut("L-BIB", one.PrintFileName()).empty());
}

} // namespace
