// The arrival ticket on paper: Server prints the ticket of an arrival into its print file, and the
// print utility fetches it and prints it on the queue of its print.ini row, which a CUPS
// scheduler of the test's own turns into a PDF; pdftotext reads the ticket back from it.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/posting_requests.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/print.h"

namespace fs = std::filesystem;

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

    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("receiving")) << cups.Errors();
    const std::string folder = GetRootFolder(ProgramNumber(), 1);
    ASSERT_EQ(WriteCommonSetting("PrinterDeviceList", "Device01", "receiving"), 1);
    ASSERT_EQ(WriteCommonSetting("Print", "TempDir", (folder + "/tmp").c_str()), 1);
    // The printout row: plain text to the first device of the list.
    std::string row(171, ' ');
    row.replace(0, 7, "Tickets");
    row.replace(41, 2, "01");
    row[46] = 'P';
    row.replace(48, 10, "ticket.prn");
    row.replace(61, 8, "DEVICE-1");
    fs::create_directories(folder + "/tab");
    WriteText(folder + "/tab/print.ini", row + "\n");

    // The print browser window as the main frame installs it: the page's PDF to the queue.
    std::string windowPrinter;
    HtmlOutputHooks output;
    output.replacePrintBrowser = [&](const std::string &printer) {
        windowPrinter = printer;
        return true;
    };
    output.printFile = [&](const std::string &html, bool, int, const std::string &printer) {
        UiHtmlPrintJob job;
        job.html_path = html;
        job.printer = printer.empty() ? windowPrinter : printer;
        return UiPrintHtmlDefault(job);
    };
    SetHtmlOutputHooks(output);
    PrintUtility utility;
    utility.SetLibraryDirectory(directory);
    ASSERT_EQ(utility.SelectPrintoutParams("Tickets"), 1);
    ASSERT_EQ(utility.Printers()[0], "receiving");

    RequestC0523 &ticket = *RequestC0523::Instance();
    RequestPrintChoice print;
    print.print_id = 1;
    for (int i = 0; i < 10; ++i)
        print.setup[i] = utility.Printers()[static_cast<size_t>(i)];
    ticket.PrintSlip(out, "L-BIB", 1, seq, line, print);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(ticket.FileName().empty());
    ASSERT_EQ(utility.FetchAndPrint("L-BIB", ticket.FileName(), true), 1);

    // The queue's job is a PDF; the scheduler writes it a moment after lp returns.
    const std::string pdf = cups.QueueOutput("receiving"), text = folder + "/ticket.txt";
    std::string read;
    for (int i = 0; i < 1200 && read.find("Arrival 20260312") == std::string::npos; ++i) {
        if (fs::exists(pdf) && fs::file_size(pdf) > 0 &&
            RunTool({"pdftotext", pdf, text}, text + ".log") == 0)
            read = ReadText(text);
        if (read.find("Arrival 20260312") == std::string::npos) poll(nullptr, 0, 50);
    }
    EXPECT_NE(read.find("Arrival 20260312"), std::string::npos) << read << cups.Errors();
    SetHtmlOutputHooks({});
}

} // namespace
