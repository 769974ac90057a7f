// The budget request classes against the real Server on the demo runtime: a budget made, read,
// changed from what the read answered, read again and deleted; the transactions of a demo
// budget by page; the two budget printouts fetched and cut by the print utility.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/shared/budget_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;

class BudgetServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_budget_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 1)) << fixture.Errors();
        LoginState login;
        login.program = 1;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
    }
    static void TearDownTestSuite() {
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }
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
    RequestC0126 &tx = *RequestC0126::Instance();
    tx.SetParams("L-BIB", "B-ART", "");
    RequestResult out;
    tx.ClearParams(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_LE(tx.line_count, 40);
    EXPECT_EQ(tx.line_count, std::min(tx.Total(), 40));

    PrintSelection selection;
    selection.number = 1;
    RequestC0128 &list = *RequestC0128::Instance();
    list.Send(out, "L-BIB", "B-ART", "", selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(list.PrintFileName().empty());
    EXPECT_FALSE(FetchAndCut(directory.get(), fixture.Runtime().dir(), "L-BIB", list.PrintFileName()).empty());
    RequestC0130 &one = *RequestC0130::Instance();
    one.Send(out, "L-BIB", "B-ART", "BUDGET-NUMBER", selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(one.PrintFileName().empty());
    EXPECT_FALSE(FetchAndCut(directory.get(), fixture.Runtime().dir(), "L-BIB", one.PrintFileName()).empty());
}

} // namespace
