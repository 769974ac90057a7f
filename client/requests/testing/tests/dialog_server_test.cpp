// The vendor, budget and patron request classes of the shared dialogs against the real Server
// on the demo runtime, through the client test fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/requests/patron_requests.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;

LoginState Admin() {
    LoginState login;
    login.program = 1;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    return login;
}

class DialogRequests : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_dialogs_"));
        ClientServerSetup setup;
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        SetLoginState(Admin());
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

TEST_F(DialogRequests, VendorMadeReadChangedAndDeleted) {
    RequestC0114 &vendor = *RequestC0114::Instance();
    RequestResult out;
    vendor.Init();
    std::strcpy(vendor.Record().Msg().f101, "V-TEST-1");
    std::strcpy(vendor.Record().Msg().f102, "Test Vendor One");
    vendor.New(out, "L-BIB", "V-TEST-1", "", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor One");

    std::strcpy(vendor.Record().Msg().f102, "Test Vendor Renamed");
    vendor.Replace(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor Renamed");

    // A changing action on a part is refused and changes nothing.
    vendor.Delete(out, "L-BIB", "V-TEST-1", "PART1");
    EXPECT_NE(out.error_code, 0);
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    EXPECT_EQ(out.error_code, 0);
    EXPECT_STREQ(vendor.Record().Msg().f102, "Test Vendor Renamed");

    vendor.Delete(out, "L-BIB", "V-TEST-1", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    vendor.Get(out, "L-BIB", "V-TEST-1", "");
    EXPECT_NE(out.error_code, 0);
}

TEST_F(DialogRequests, VendorAddressesReplacedAndDuplicated) {
    RequestC0143 &addresses = *RequestC0143::Instance();
    RequestResult out;
    addresses.Get(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::strcpy(addresses.Record().Msg().f312_b, "Second street 9");
    addresses.Replace(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    addresses.Get(out, "L-BIB", "V-ALPHA");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(addresses.Record().Msg().f312_b, "Second street 9");

    // A vendor to copy into.
    RequestC0114 &vendor = *RequestC0114::Instance();
    vendor.Init();
    std::strcpy(vendor.Record().Msg().f102, "Copy Target");
    vendor.New(out, "L-BIB", "V-COPY", "", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    addresses.Duplicate(out, "L-BIB", "V-ALPHA", "V-COPY");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    addresses.Get(out, "L-BIB", "V-COPY");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(addresses.Record().Msg().f312_b, "Second street 9");
    // Each copied address opens with the target vendor's name.
    EXPECT_STREQ(addresses.Record().Msg().f312_a, "Copy Target");
}

TEST_F(DialogRequests, VendorListByCodeAndNameWithTheMoreFlag) {
    RequestC0114 &vendor = *RequestC0114::Instance();
    RequestResult out;
    for (int i = 0; i < 45; ++i) {
        char code[21], name[40];
        std::snprintf(code, sizeof code, "V-LIST-%02d", i);
        std::snprintf(name, sizeof name, "Listed Vendor %02d", i);
        vendor.Init();
        std::strcpy(vendor.Record().Msg().f102, name);
        vendor.New(out, "L-BIB", code, "", "");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
    }
    RequestC0113 &list = *RequestC0113::Instance();
    list.List(out, "L-BIB", "V-LIST", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(list.RowCount(), 40);
    EXPECT_TRUE(list.More());
    EXPECT_FALSE(list.First());
    list.List(out, "L-BIB", "LISTED", 2);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(list.RowCount(), 40);
    EXPECT_TRUE(list.More());
}

TEST_F(DialogRequests, BudgetListBalanceAndTheVendorFormCheck) {
    RequestC0116 &budgets = *RequestC0116::Instance();
    RequestResult out;
    budgets.List(out, "L-BIB", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t all = budgets.RowCount();
    EXPECT_GT(all, 1);
    budgets.SetStatusFilter("XX");
    budgets.List(out, "L-BIB", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_LT(budgets.RowCount(), all);
    budgets.SetStatusFilter("");

    RequestC0115 &balance = *RequestC0115::Instance();
    balance.GetHtml(out, "L-BIB", "B-ART", "BUDGET-NUMBER");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_NE(balance.Html().find("<td>TOTAL</td>"), std::string::npos) << balance.Html();
    EXPECT_NE(balance.Html().find("<td>FREE</td>"), std::string::npos);

    RequestC0167::Instance()->Send(out, "L-BIB");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
}

TEST_F(DialogRequests, OrderUnitsCodeIsUnknownToServer) {
    RequestResult out;
    RequestC0166::Instance()->Send(out, "L-BIB", "V-ALPHA");
    EXPECT_EQ(out.error_code, 99);
    EXPECT_EQ(RequestC0166::Instance()->RowCount(), 0);
}

} // namespace
