// The print and item-label request classes against the real Server on the demo runtime: the
// labels of three demo items and an unknown barcode, and the bind list of the demo serial,
// written by Server into print files that the print utility fetches and cuts; an item's data
// for its RFID tag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/printing/print_utility.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/testing/tests/server_support.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

SharedServer server;

class ItemPrintServer : public testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(server.Start("kv_client_itemprint_", 2)); }
    static void TearDownTestSuite() { server.Stop(); }

protected:
    // The demo serial's title number: the first title, as the runtime is built without the
    // sample titles.
    static int32_t SerialTitle() { return 1; }
    std::vector<std::string> FetchAndCut(const std::string &library, const std::string &file) {
        return server.FetchAndCut(library, file);
    }
};

TEST_F(ItemPrintServer, LabelsOfDemoBarcodesAndABindListArePrintedFetchedAndCut) {
    PrintSelection selection;
    selection.number = 1;
    RequestResult out;
    RequestC0136 &labels = *RequestC0136::Instance();
    labels.Clear();
    for (const char *barcode : {"30001000000001", "NO-SUCH-BARCODE", "30001000000002", "30001000000003"})
        ASSERT_TRUE(labels.AddBarcode(barcode));
    labels.Print(out, "L-ITM", selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(labels.print_file_name.empty());
    std::string all;
    for (const std::string &t : FetchAndCut("L-ITM", labels.print_file_name))
        all += t;
    for (const char *barcode : {"30001000000001", "30001000000002", "30001000000003"})
        EXPECT_NE(all.find(barcode), std::string::npos) << barcode << " in " << all;
    EXPECT_EQ(all.find("NO-SUCH-BARCODE"), std::string::npos);

    RequestC0108 &bind = *RequestC0108::Instance();
    bind.Print(out, "L-BIB", SerialTitle(), "", 0, selection);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    all.clear();
    for (const std::string &t : FetchAndCut("L-BIB", bind.print_file_name))
        all += t;
    // The runtime holds no issues due for binding: the list is the serial's title alone.
    EXPECT_NE(all.find("Title 000000001"), std::string::npos) << all;
}

TEST_F(ItemPrintServer, AnItemsTagData) {
    // Not lent: both items answer not on loan, without loan date or borrower.
    struct Case {
        int title, sequence;
        const char *barcode, *location;
    } cases[] = {{1, 1, "30001000000001", "ZB/STACK"}, {3, 1, "30001000000003", "ZB/REF"}};
    RequestC0182 &item = *RequestC0182::Instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.barcode);
        RequestResult out;
        item.Get(out, "L-BIB", c.title, c.sequence);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(item.Item().barcode, c.barcode);
        EXPECT_STREQ(item.Item().location, c.location);
        EXPECT_EQ(item.Item().on_loan, 0);
        EXPECT_STREQ(item.Item().loan_date, "");
        EXPECT_STREQ(item.Item().patron_key, "");
        EXPECT_STRNE(item.Item().title, "");
    }
    // Lent at the desk (C0441 to the first demo patron, sent as a front end would), the item
    // answers on loan with the loan date and the borrower.
    {
        WireLogin desk;
        desk.user = "DESK";
        desk.password = "DEMO-DESK";
        desk.application = "LENDER";
        desk.library = "L-PAT";
        char body[209];
        std::snprintf(body, sizeof body, "%012ld%-30.30s%03d%-1.1s%-162.162s", 1L, "30001000000001",
                      0, "", "");
        WireClient client;
        ASSERT_TRUE(client.open(server.Fixture().Runtime().port));
        WireReply reply;
        ASSERT_TRUE(client.call(desk, WIRE_Header(desk, "C0441", "") + body, reply));
        ASSERT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
    }
    {
        RequestResult out;
        item.Get(out, "L-BIB", 1, 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(item.Item().on_loan, 1);
        EXPECT_EQ(std::strlen(item.Item().loan_date), 10u) << item.Item().loan_date;
        EXPECT_STREQ(item.Item().patron_key, "00000000001!");
    }
    // An item that does not exist: Server's refusal, and the record holds no item data.
    RequestResult out;
    item.Get(out, "L-BIB", 1, 99);
    EXPECT_NE(out.error_code, 0);
}

} // namespace
