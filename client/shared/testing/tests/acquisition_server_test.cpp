// The acquisitions request classes against the real Server on the demo runtime, with an order
// and a vendor with a claim setting added before the pool is built: a transfer counted in the
// budget's transactions, a transaction stored, a currency and its rate kept and listed, the
// vendor's claim setting, and an order's claims made, read, changed, listed and deleted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "client/shared/acquisition_requests.h"
#include "client/shared/budget_requests.h"
#include "client/shared/key_parsers.h"
#include "client/controls/screen_line.h"
#include "client/shared/testing/tests/server_support.h"

namespace {

SharedServer server;

std::string text(const char *line) { return line != nullptr ? line : ""; }

class AcquisitionServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(server.Start("kv_client_acq_", 1, true, [](DemoRuntime &demo) {
            const std::string records = demo.dir() + "/records/";
            std::ofstream(records + "vendors.txt", std::ios::app)
                << "\n100 V-TERM\n102 Vendor V-TERM\nSUB ZB\n104 AC\n"
                << "209    $a X1\n210    $a X2 $b 9\n206    $a C3 $b 60\n\n";
            // Its address record is the fourth, as the vendor is: the two other demo vendors
            // get one each before it.
            std::ofstream(records + "vendor_addresses.txt", std::ios::app)
                << "\n311    $a Zeta Media\n\n311    $a Alphabet Press\n\n"
                << "311    $a Vendor V-TERM $h orders@term.invalid\n\n";
            // The order names the vendor added (the fourth), which takes letters.
            std::ofstream(records + "orders.txt")
                << "NUM O-CLAIM\nBIB 000000001\nSUB ZB\n103 SV\nVDR    $L 000000004\n"
                << "150    $c 20250101 $C Claim 1\n150    $c 20250102 $C Claim 2\n\n";
        }));
    }
    static void TearDownTestSuite() { server.Stop(); }

    static int32_t Transactions(const char *budget) {
        RequestC0126 &tx = *RequestC0126::Instance();
        tx.SetParams("L-BIB", budget, "");
        RequestResult out;
        tx.ClearParams(out, 1, 40);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        return tx.Total();
    }
};

TEST_F(AcquisitionServer, TransferBooksTwoTransactionsAndOneIsAdded) {
    int32_t art = Transactions("B-ART"), mus = Transactions("B-MUS");
    RequestC0129 &transfer = *RequestC0129::Instance();
    transfer.Record().Reset();
    std::snprintf(transfer.Transfer().from_budget, 51, "%s", "B-ART");
    std::snprintf(transfer.Transfer().to_budget, 51, "%s", "B-MUS");
    transfer.Transfer().amount = 12.5;
    std::snprintf(transfer.Transfer().transfer_text, 201, "%s", "Moved by the client");
    RequestResult out;
    transfer.Send(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(Transactions("B-ART"), art + 1);
    EXPECT_EQ(Transactions("B-MUS"), mus + 1);

    RequestC0127 &tx = *RequestC0127::Instance();
    tx.Get(out, "L-BIB", "B-ART", "000000000000001");
    EXPECT_EQ(out.error_control_id, 457) << out.error_text;
    tx.Record().Blank();
    std::snprintf(tx.Transaction().f212, sizeof tx.Transaction().f212, "%s", "Binding costs");
    tx.Transaction().f221 = 7.25;
    tx.Add(out, "L-BIB", "B-ART");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(Transactions("B-ART"), art + 2);
    // Without an amount: a warning that names the field.
    tx.Record().Blank();
    tx.Add(out, "L-BIB", "B-ART");
    EXPECT_EQ(out.error_code, 20) << out.error_text;
    EXPECT_EQ(Transactions("B-ART"), art + 2);
}

TEST_F(AcquisitionServer, CurrencyAndRateKeptAndListed) {
    RequestC0119 &cur = *RequestC0119::Instance();
    RequestResult out;
    cur.AddCurrency(out, "L-BIB", "CHF", "Franc", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    cur.ModifyCurrency(out, "L-BIB", "CHF", "Swiss franc", 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    cur.AddRate(out, "L-BIB", "CHF", 20260201, 1.2345);
    ASSERT_EQ(out.error_code, 0) << out.error_text;

    // The list of a later day holds the franc; the key behind its line names it and its rate.
    auto franc = [&](CurrencyKey &key) {
        RequestC0118 &list = *RequestC0118::Instance();
        list.Send(out, "L-BIB", 20260315);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(list.ratio_date, 20260315);
        for (int32_t i = 0; i < list.line_count; ++i) {
            ParseCurrencyKey(&key, ScreenLineKey(list.lines[i]));
            if (std::strcmp(key.currency_code, "CHF") == 0) return true;
        }
        return false;
    };
    CurrencyKey key;
    ASSERT_TRUE(franc(key));
    EXPECT_STREQ(key.currency_name, "Swiss franc");
    EXPECT_EQ(key.ratio_date, 20260201);
    EXPECT_EQ(key.unit, 1);
    EXPECT_DOUBLE_EQ(key.ratio, 1.2345);
    cur.ModifyRate(out, "L-BIB", "CHF", 20260201, 1.5);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_TRUE(franc(key));
    EXPECT_DOUBLE_EQ(key.ratio, 1.5);
    // A rate of a day without one is not there to change.
    cur.ModifyRate(out, "L-BIB", "CHF", 20260202, 1.5);
    EXPECT_EQ(out.error_control_id, 457);
    cur.DeleteRate(out, "L-BIB", "CHF", 20260201);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    cur.ModifyRate(out, "L-BIB", "CHF", 20260201, 1.5);
    EXPECT_EQ(out.error_control_id, 457);
    cur.DeleteCurrency(out, "L-BIB", "CHF");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_FALSE(franc(key));
}

TEST_F(AcquisitionServer, VendorClaimSetting) {
    RequestC0132 &vendor = *RequestC0132::Instance();
    RequestResult out;
    vendor.Send(out, "L-BIB", "V-TERM");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(vendor.setting_code, "C3");
    EXPECT_EQ(vendor.setting_number, 60);
    vendor.Send(out, "L-BIB", "NO-SUCH");
    EXPECT_EQ(out.error_control_id, 117);
    EXPECT_EQ(vendor.setting_number, 60); // kept from the last success
}

TEST_F(AcquisitionServer, ClaimMadeReadChangedListedAndDeleted) {
    RequestC0162 &list = *RequestC0162::Instance();
    RequestResult out;
    list.Send(out, "L-BIB", 1, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(list.line_count, 3); // the heading and two claims

    RequestC0163 &claim = *RequestC0163::Instance();
    claim.Record().Blank();
    std::snprintf(claim.Claim().claim_date, 9, "%s", "20250303");
    std::snprintf(claim.Claim().claim_text, 201, "%s", "Please deliver");
    PrintSelection selection;
    selection.number = 1;
    claim.Print(out, "L-BIB", 1, 1, selection, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(claim.Claim().claim_sequence, 3);
    ASSERT_FALSE(claim.print_file_name.empty());
    EXPECT_FALSE(server.FetchAndCut("L-BIB", claim.print_file_name).empty());
    list.Send(out, "L-BIB", 1, 1);
    ASSERT_EQ(list.line_count, 4);

    // Get with claim sequence 0 answers the first claim.
    claim.Get(out, "L-BIB", 1, 1, 0);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(claim.Claim().claim_date, "20250101");
    claim.Get(out, "L-BIB", 1, 1, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(claim.Claim().claim_text, "Please deliver");
    std::snprintf(claim.Claim().vendor_reply, 201, "%s", "Shipped");
    std::snprintf(claim.Claim().vendor_reply_date, 9, "%s", "20250304");
    claim.Replace(out, "L-BIB", 1, 1, 3, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_TRUE(claim.print_file_name.empty());
    claim.Get(out, "L-BIB", 1, 1, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(claim.Claim().vendor_reply, "Shipped");
    EXPECT_STREQ(claim.Claim().claim_text, "Please deliver");

    claim.Delete(out, "L-BIB", 1, 1, 3);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    list.Send(out, "L-BIB", 1, 1);
    EXPECT_EQ(list.line_count, 3);
    std::string all;
    for (int32_t i = 0; i < list.line_count; ++i)
        all += text(list.lines[i]) + "\n";
    EXPECT_NE(all.find("Claim 2"), std::string::npos) << all;
    EXPECT_EQ(all.find("Please deliver"), std::string::npos) << all;
}

} // namespace
