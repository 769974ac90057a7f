// Printouts reaching the queues of a CUPS scheduler of the test's own: the print browser
// window as the main frame installs it (the page rendered to PDF by the HTML view, sent with
// [Print] LpCommand -d <printer>), here a recording script in front of lp; pdftotext reads what
// reached each queue's file. Two printouts for one printer reuse its window, a third for
// another printer gets a new one.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/print.h"

namespace fs = std::filesystem;

namespace {

// The text of the PDF last delivered to the queue's file, once it holds want; waits for the
// scheduler with a generous bound.
std::string QueueText(const TestCupsScheduler &cups, const std::string &queue,
                      const std::string &want, const std::string &scratch) {
    std::string text;
    for (int i = 0; i < 1200; ++i) {
        std::string out = cups.QueueOutput(queue);
        if (fs::exists(out) && fs::file_size(out) > 0 &&
            RunTool({"pdftotext", out, scratch}, scratch + ".log") == 0) {
            text = ReadText(scratch);
            if (text.find(want) != std::string::npos)
                return text;
        }
        poll(nullptr, 0, 50);
    }
    return text;
}

TEST(PrintQueues, PlainAndHtmlPrintoutsReachTheirQueues) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("backoffice")) << cups.Errors();
    PrintRoots roots;
    std::string record = roots.path() + "/lp.args";
    std::string lp = roots.path() + "/lp-recorder";
    WriteText(lp, "#!/bin/sh\necho \"$@\" >> '" + record + "'\nexec lp \"$@\"\n");
    chmod(lp.c_str(), 0755);
    WriteText(GetSettingsFilePath(ProgramNumber(), 2),
              "[Print]\nTempDir=" + roots.path() + "/tmp\nLpCommand=" + lp +
                  "\n[PlainTextPrintout]\nFontL01=12DejaVu Sans\nCharsetL=utf-8\n");

    // The print browser window: one per printer, printing through the HTML view's PDF.
    int windows = 0;
    std::string windowPrinter;
    HtmlOutputHooks hooks;
    hooks.replacePrintBrowser = [&](const std::string &printer) {
        ++windows;
        windowPrinter = printer;
        return true;
    };
    hooks.printFile = [&](const std::string &html, bool, int, const std::string &printer) {
        UiHtmlPrintJob job;
        job.html_path = html;
        job.printer = printer.empty() ? windowPrinter : printer;
        return UiPrintHtmlDefault(job);
    };
    SetHtmlOutputHooks(hooks);
    PrintUtility pu;

    struct Printout {
        const char *kind, *printer, *text, *want;
    } printouts[] = {
        {"plain", "frontdesk", "## - PLAIN,L01\nOverdue: Der Zauberberg\nReader: Jürgen Ødegård\n",
         "Jürgen Ødegård"},
        {"html", "frontdesk",
         "## - HTML\n<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
         "charset=utf-8\"></head>\n<body><p>Loans of Zoë Ærø</p></body></html>\n",
         "Loans of Zoë Ærø"},
        {"plain", "backoffice", "## - PLAIN,L01\nReminder for Ana Núñez\n", "Ana Núñez"},
    };
    int n = 0;
    for (const Printout &p : printouts) {
        SCOPED_TRACE(p.want);
        std::string path = roots.path() + "/in/" + std::to_string(n++) + ".prn";
        WriteText(path, p.text);
        PrintoutInfo info;
        info.printer = p.printer;
        int done = std::string(p.kind) == "html" ? pu.PrintHtml("KVL01", path, info)
                                                 : pu.PrintPlain("KVL01", path, info);
        ASSERT_EQ(done, 1);
        std::string text = QueueText(cups, p.printer, p.want, roots.path() + "/pdf.txt");
        EXPECT_NE(text.find(p.want), std::string::npos) << text << cups.Errors();
    }
    EXPECT_EQ(windows, 2); // frontdesk twice on one window, backoffice on a new one
    std::string args = ReadText(record);
    EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 3) << args;
    EXPECT_EQ(args.rfind("-d frontdesk ", 0), 0u) << args;
    EXPECT_NE(args.find("\n-d backoffice "), std::string::npos) << args;
    SetHtmlOutputHooks({});
}

} // namespace
