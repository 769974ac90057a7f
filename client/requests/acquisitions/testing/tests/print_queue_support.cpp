#include "client/requests/acquisitions/testing/tests/print_queue_support.h"

#include <gtest/gtest.h>

#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

std::string PrintedThroughQueue(LibraryDirectory *directory, const std::string &serverFile,
                                const std::string &want) {
    TestCupsScheduler cups;
    if (!cups.Start() || !cups.AddQueue("receiving")) {
        ADD_FAILURE() << cups.Errors();
        return "";
    }
    // The printout row "Paper" on the queue, the print browser window as the main frame
    // installs it: the page's PDF to the queue.
    CupsDeskPrinting desk(cups, "receiving", "Paper");
    if (!desk.Ready()) {
        ADD_FAILURE() << "the desk's print settings were not written";
        return "";
    }
    PrintUtility utility;
    utility.SetLibraryDirectory(directory);
    std::string read;
    if (utility.SelectPrintoutParams("Paper") == 1 && utility.Printers()[0] == "receiving" &&
        utility.FetchAndPrint("L-BIB", serverFile, true) == 1) {
        read = desk.PdfText(want);
        if (read.find(want) == std::string::npos) ADD_FAILURE() << cups.Errors();
    } else {
        ADD_FAILURE() << "the print utility did not print " << serverFile;
    }
    return read;
}
