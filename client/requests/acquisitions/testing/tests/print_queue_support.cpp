#include "client/requests/acquisitions/testing/tests/print_queue_support.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <filesystem>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/print.h"

namespace fs = std::filesystem;

std::string PrintedThroughQueue(LibraryDirectory *directory, const std::string &serverFile,
                                const std::string &want) {
    TestCupsScheduler cups;
    if (!cups.Start() || !cups.AddQueue("receiving")) {
        ADD_FAILURE() << cups.Errors();
        return "";
    }
    const std::string folder = GetRootFolder(ProgramNumber(), 1);
    EXPECT_EQ(WriteCommonSetting("PrinterDeviceList", "Device01", "receiving"), 1);
    EXPECT_EQ(WriteCommonSetting("Print", "TempDir", (folder + "/tmp").c_str()), 1);
    // The printout row: plain text to the first device of the list.
    std::string row(171, ' ');
    row.replace(0, 5, "Paper");
    row.replace(41, 2, "01");
    row[46] = 'P';
    row.replace(48, 9, "paper.prn");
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
    std::string read;
    if (utility.SelectPrintoutParams("Paper") == 1 && utility.Printers()[0] == "receiving" &&
        utility.FetchAndPrint("L-BIB", serverFile, true) == 1) {
        const std::string pdf = cups.QueueOutput("receiving"), text = folder + "/paper.txt";
        for (int i = 0; i < 1200 && read.find(want) == std::string::npos; ++i) {
            if (fs::exists(pdf) && fs::file_size(pdf) > 0 &&
                RunTool({"pdftotext", pdf, text}, text + ".log") == 0)
                read = ReadText(text);
            if (read.find(want) == std::string::npos) poll(nullptr, 0, 50);
        }
        if (read.find(want) == std::string::npos) ADD_FAILURE() << cups.Errors();
    } else {
        ADD_FAILURE() << "the print utility did not print " << serverFile;
    }
    SetHtmlOutputHooks({});
    return read;
}
