// Printouts reaching the queues of a CUPS scheduler of the test's own: the print browser
// window as the main frame installs it (the page rendered to PDF by the HTML view, sent with
// [Print] LpCommand -d <printer>), here the printing tests' desk with its recording script in
// front of lp; pdftotext reads what reached each queue's file. Two printouts for one printer
// reuse its window, a third for another printer gets a new one. An XML printout through its
// XSL form reaches the queue too; one whose form fails on it says so and reaches none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

namespace {

TEST(PrintQueues, PlainAndHtmlPrintoutsReachTheirQueues) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("backoffice")) << cups.Errors();
    PrintRoots roots;
    WriteText(GetSettingsFilePath(ProgramNumber(), 2),
              "[PlainTextPrintout]\nFontL01=12DejaVu Sans\nCharsetL=utf-8\n");
    // The print browser window: one per printer, printing through the HTML view's PDF.
    CupsDeskPrinting desk(cups, "frontdesk", "Notices");
    ASSERT_TRUE(desk.Ready());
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
        std::string text = desk.PdfText(p.want, p.printer);
        EXPECT_NE(text.find(p.want), std::string::npos) << text << cups.Errors();
    }
    EXPECT_EQ(desk.Windows(), 2); // frontdesk twice on one window, backoffice on a new one
    std::string args = desk.LpRecord();
    EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 3) << args;
    EXPECT_EQ(args.rfind("-d frontdesk ", 0), 0u) << args;
    EXPECT_NE(args.find("\n-d backoffice "), std::string::npos) << args;
}

std::string FormFixture(const std::string &name) {
    return ReadText(std::string(KV_SOURCE_DIR) + "/client/printing/tests/forms/" + name);
}

TEST(PrintQueues, XmlPrintoutsPrintThroughTheirFormOrSayWhyNot) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    PrintRoots roots;
    CupsDeskPrinting desk(cups, "frontdesk", "Notices");
    ASSERT_TRUE(desk.Ready());
    std::vector<std::string> reported;
    PrintHooks hooks;
    hooks.report = [&](std::FILE *log, const std::string &id, const std::string &,
                       const MessageArgs &) {
        reported.push_back(std::string(log ? "log:" : "box:") + id);
    };
    PrintUtility pu(hooks);
    const std::string templates =
        GetRootFolder(ProgramNumber(), 2) + "/files/kvl01/PrintTemplates/ger/";
    WriteText(templates + "overdue.xsl", FormFixture("overdue.xsl"));
    const std::string printout = roots.path() + "/in/overdue.prn";
    WriteText(printout, FormFixture("overdue.prn"));

    ASSERT_EQ(pu.PrintPrintout("KVL01", printout, "frontdesk", PRINT_CONF_NORMAL, 0, "", false), 1);
    std::string text = desk.PdfText("Der Zauberberg");
    EXPECT_NE(text.find("Dear Jürgen Ødegård"), std::string::npos) << text << cups.Errors();
    EXPECT_NE(text.find("Æsop & Co"), std::string::npos) << text;
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(desk.Windows(), 1);

    // A form that fails on the printout: said (here in the log, as in Spooler), nothing printed.
    WriteText(templates + "overdue.xsl", FormFixture("failing.xsl"));
    const std::string logPath = roots.path() + "/spooler.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(log, nullptr);
    pu.SetLogFile(log);
    EXPECT_EQ(pu.PrintPrintout("KVL01", printout, "frontdesk", PRINT_CONF_NORMAL, 0, "", false), 0);
    pu.SetLogFile(nullptr);
    std::fclose(log);
    EXPECT_EQ(reported, std::vector<std::string>{"log:ParseXmlXsl"});
    EXPECT_NE(ReadText(logPath).find("Start XML/XSL error report"), std::string::npos)
        << ReadText(logPath);
    std::string args = desk.LpRecord();
    EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 1) << "only the first reached lp: " << args;
}

} // namespace
