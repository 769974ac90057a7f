// The arrival ticket on paper: Server prints the ticket of an arrival into its print file, and the
// print utility fetches it and prints it on the queue of a print.ini row, which a CUPS scheduler
// of the test's own turns into a PDF; pdftotext reads the ticket back from it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/requests/acquisitions/testing/tests/print_queue_support.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
LibraryDirectory *directory = nullptr;

class ArrivalTicket : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_ticket_"));
        // An active vendor to order from.
        std::ofstream(fixture.Runtime().dir() + "/records/vendors.txt", std::ios::app)
            << "\nCOD V-ACT\nNAM Active Books\n104 AC\nSUB ZB\n";
        ASSERT_TRUE(fixture.Runtime().load());
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 1)) << fixture.Errors();
        directory = fixture.LogIn(1);
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(ArrivalTicket, PrintedThroughTheQueueOfItsPrintoutRow) {
    RequestResult out;
    // An order of the demo's first title and one arrival of it.
    RequestC0501 &create = *RequestC0501::Instance();
    create.New(out, "L-BIB", 1, "M", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t seq = create.Sequence();
    RequestC0503 &order = *RequestC0503::Instance();
    order.Get(out, "L-BIB", 1, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    C0503Message &o = order.Record().Msg();
    std::strcpy(o.f118, "V-ACT");
    std::strcpy(o.f130, "10.00");
    order.Record().no_units() = 1;
    std::strcpy(o.sub_library, "ZB");
    std::strcpy(o.cur_a, "EUR");
    order.Replace(out, "L-BIB", 1, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    RequestC0515 &arrival = *RequestC0515::Instance();
    arrival.Record().Reset();
    arrival.Record().Msg().no_units_arrived = 1;
    std::strcpy(arrival.Record().Msg().arrival_date, "20260312");
    arrival.New(out, "L-BIB", 1, seq);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    const int32_t line = arrival.Record().Msg().line_number;

    RequestC0523 &ticket = *RequestC0523::Instance();
    RequestPrintChoice print;
    print.print_id = 1;
    print.setup[0] = "receiving";
    ticket.PrintSlip(out, "L-BIB", 1, seq, line, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(ticket.FileName().empty());
    const std::string text = PrintedThroughQueue(directory, ticket.FileName(), "Arrival 20260312");
    EXPECT_NE(text.find("Arrival 20260312"), std::string::npos) << text;
}

} // namespace
