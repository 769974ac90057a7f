// Print files cut, named and dispatched through recording handlers: the header rules, the
// history files with their final names, the printers per position, runs beyond 1000
// printouts, Spooler mode, and two processes cutting at once.
#include "client/printing/print_utility.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "server/foundation/dat.h"

namespace {

namespace fs = std::filesystem;

// What a handler was given for one printout. The tests compare these records instead of any real
// output.
struct Dispatch {
    int kind;
    int method;
    std::string printer;
    std::string email;
    int seconds;
    std::string file; // final file name
};

struct Reported {
    bool logged;
    std::string id;
};

// A fixed time puts all files of a test into one known history folder, even if the real hour
// changes during the run.
time_t Noon() { return 1774008000; } // 2026-03-20 12:00 UTC

class PrintFile : public ::testing::Test {
protected:
    void SetUp() override {
        DAT_SetClock(Noon);
        // Ties the device names in the table to print queues: "DEVICE-1" in a row leads to queue1
        // and "DEVICE-2" to queue2.
        WriteText(GetSettingsFilePath(ProgramNumber(), 2),
                  "[PrinterDeviceList]\nDevice01=queue1\nDevice02=queue2\n");
        // A table row has fixed columns: the name at 0, the method letter at 46, the local file
        // name at 48 and ten device fields, each 11 wide, from 61. The last one starts at 61 + 99
        // = 160 and ends inside the 171 characters. Moving a column here breaks the lookup without
        // any error message.
        std::string row(171, ' ');
        row.replace(0, 7, "Notices");
        row.replace(41, 2, "03");
        row[46] = 'B';
        row.replace(48, 8, "note.prn");
        for (int j = 0; j < 10; ++j)
            row.replace(61 + 11 * j, 8, j % 2 ? "DEVICE-2" : "DEVICE-1");
        WriteText(roots.Data("tab/print.ini"), row + "\n");
        Make();
    }
    // The clock is set for the whole process, so without this the fixed time would stay in force
    // for later tests.
    void TearDown() override { DAT_SetClock(nullptr); }

    void Make() {
        PrintHooks h;
        // The handlers are indexed by printout kind, and one recorder serves kinds 0 to 5, so a
        // printout of the wrong kind is recorded and noticed, not lost.
        for (int k = 0; k < 6; ++k)
            h.handlers[k] = [this](PrintUtility &, const std::string &lib, const std::string &path,
                                   const PrintoutInfo &info) {
                EXPECT_EQ(lib, "KVL01");
                // The file must already exist when its handler is called; a check after the run
                // could not show that.
                EXPECT_TRUE(fs::exists(path)) << path;
                dispatched.push_back({info.kind, info.method, info.printer, info.email,
                                      info.messageSeconds, fs::path(path).filename().string()});
                return 1;
            };
        h.libraryAddress = [](const std::string &lib, std::string &address) {
            address = "127.0.0.1:1";
            // Only KVL01 is known. The answer, not the address, decides whether a library is
            // accepted.
            return lib == "KVL01";
        };
        h.queueExists = [](const std::string &q) { return q.rfind("queue", 0) == 0; };
        h.report = [this](std::FILE *log, const std::string &id, const std::string &,
                          const MessageArgs &) { reported.push_back({log != nullptr, id}); };
        pu = std::make_unique<PrintUtility>(h);
    }

    // Writes, cuts and dispatches one print file. The parameters are selected anew each time
    // because a run puts the default row back when it ends. The records are cleared first, so they
    // belong to the latest run alone.
    int Run(const std::string &content, const std::string &params = "default") {
        WriteText(roots.Data("files/kvl01/print/in.prn"), content);
        dispatched.clear();
        reported.clear();
        pu->SelectPrintoutParams(params);
        return pu->ProcessPrintoutFile("KVL01", "in.prn");
    }

    // Builds the folder the utility is expected to use, year, month and day and then the hour. It
    // is taken in local time, so the tests hold in any time zone.
    std::string History() const {
        struct tm tm {};
        time_t now = Noon();
        localtime_r(&now, &tm);
        char buf[64];
        std::snprintf(buf, sizeof buf, "files/kvl01/print/history/%04d%02d%02d/%02d",
                      tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour);
        return roots.Data(buf);
    }

    PrintRoots roots;
    std::unique_ptr<PrintUtility> pu;
    std::vector<Dispatch> dispatched;
    std::vector<Reported> reported;
};

TEST_F(PrintFile, HeaderRulesGiveKindsMethodsAndNames) {
    // In names, each entry is a pattern for the final file name, as the number after the dash is
    // not fixed. It needs one entry for each printout in expect.
    struct Case {
        const char *what;
        std::string content;
        std::vector<Dispatch> expect; // printer and file checked by pattern below
        std::vector<std::string> names;
    } cases[] = {
        {"no header line",
         "twelve OVERDUE-notices\n",
         {{PRINT_TYPE_PLAIN, PRINT_METHOD_PRINT, "", "", 0, ""}},
         {"TwelveOverdueNotices-\\d+\\.plain"}},
        {"two header blocks, consecutive header lines",
         "## - PLAIN,L02\n## - PREVIEW\nfirst one\n## - HTML\n<p>Second page</p>\n",
         {{PRINT_TYPE_PLAIN, PRINT_METHOD_PREVIEW, "", "", 0, ""},
          {PRINT_TYPE_HTML, PRINT_METHOD_PRINT, "", "", 0, ""}},
         {"FirstOne-\\d+\\.plain", "PSecondPageP-\\d+\\.html"}},
        {"HTML with a MESSAGE line of 5 seconds",
         "## - HTML\n## - MESSAGE 5\nHello\n",
         {{PRINT_TYPE_MESSAGE, PRINT_METHOD_PRINT, "", "", 5, ""}},
         {"Hello-\\d+\\.message"}},
        {"EXECUTE ahead of EMAIL_ADDRESS",
         "## - EXECUTE RUNME\n## - EMAIL_ADDRESS a@example.org\ndata\n",
         {{PRINT_TYPE_EXECUTE, PRINT_METHOD_PRINT, "", "", 0, ""}},
         {"Data-\\d+\\.execute"}},
        {"XML printout without form language",
         "## - XML_XSL\n<?xml version=\"1.0\"?>\n<printout><form-name>notice</form-name>\n"
         "<email-address>b&amp;c@example.org</email-address><display>Y</display>\n"
         "<section-01>\n</section-01></printout>\n",
         {{PRINT_TYPE_XML_XSL, PRINT_METHOD_PREVIEW, "", "b&c@example.org", 0, ""}},
         {"VembaPrintout-\\d+\\.xmlxsl"}},
        {"a name is cut at 30 characters, later lines add to it",
         "## - PLAIN,L01\nabcdefghij klmnopqrst\n\xc3\xa9uvwxyz0123 456789XYZ\n",
         {{PRINT_TYPE_PLAIN, PRINT_METHOD_PRINT, "", "", 0, ""}},
         {"AbcdefghijKlmnopqrstUvwxyz0123-\\d+\\.plain"}},
        {"xml version under a plain header stays plain",
         "## - PLAIN,L01\n<?xml version=\"1.0\"?>\n<a/>\n",
         {{PRINT_TYPE_PLAIN, PRINT_METHOD_PRINT, "", "", 0, ""}},
         {"XmlVersion10A-\\d+\\.plain"}},
    };
    // Names come from the text: "twelve OVERDUE-notices" gives "TwelveOverdueNotices", each word
    // capitalised and other characters dropped, so "1.0" gives "10". In the long case the first
    // line gives 20 characters and "Uvwxyz0123" fills up the 30, so "456789XYZ" no longer fits.
    // The XML case takes its name from no text line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.content), 1);
        // Must stop the test on a wrong count, because the loop below uses the same index in all
        // three lists.
        ASSERT_EQ(dispatched.size(), c.expect.size());
        for (size_t i = 0; i < c.expect.size(); ++i) {
            // The last matching header line can change the kind: HTML followed by MESSAGE 5
            // arrives as a message with 5 seconds.
            EXPECT_EQ(dispatched[i].kind, c.expect[i].kind);
            EXPECT_EQ(dispatched[i].method, c.expect[i].method);
            // An address that follows an EXECUTE line is not taken over and stays empty, while the
            // one in the XML is decoded, "b&amp;c" to "b&c".
            EXPECT_EQ(dispatched[i].email, c.expect[i].email);
            EXPECT_EQ(dispatched[i].seconds, c.expect[i].seconds);
            EXPECT_TRUE(std::regex_match(dispatched[i].file, std::regex(c.names[i])))
                << dispatched[i].file;
            EXPECT_TRUE(fs::exists(History() + "/" + dispatched[i].file))
                << History() << " " << dispatched[i].file;
        }
        // A finished run leaves no entries behind that a following run could print again.
        EXPECT_TRUE(pu->PrintoutList().empty());
    }
    // The printout without a header line begins with the opened one.
    std::string first;
    // The clock stands still, so the files of all cases lie in this one folder and the wanted one
    // is found by the start of its name.
    for (auto &e : fs::directory_iterator(History()))
        if (e.path().filename().string().rfind("TwelveOverdueNotices-", 0) == 0)
            first = ReadText(e.path());
    EXPECT_EQ(first, "## - PLAIN,L01\ntwelve OVERDUE-notices\n");
}

TEST_F(PrintFile, PrintersByPositionAndMailMethod) {
    std::string content;
    // Eleven printouts without an address, one more than the row has devices, so the tenth and the
    // eleventh show both sides of that limit.
    for (int i = 0; i < 11; ++i)
        content += "## - PLAIN,L01\nline " + std::to_string(i) + "\n";
    // The twelfth has an address. Together with the row's method letter B this makes it both
    // mailed and printed.
    content += "## - PLAIN,L01\n## - EMAIL_ADDRESS x@example.org\nmail me\n";
    ASSERT_EQ(Run(content, "Notices"), 1);
    ASSERT_EQ(dispatched.size(), 12u);
    // The position in the print file picks the device: even positions get queue1, odd ones queue2.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dispatched[i].printer, i % 2 ? "queue2" : "queue1") << i;
    // Past the ten device fields the printer is left empty; the list does not start over.
    EXPECT_EQ(dispatched[10].printer, "");
    EXPECT_EQ(dispatched[11].method, PRINT_METHOD_BOTH); // parameter method B
    // After the run the default row is selected again.
    EXPECT_EQ(pu->LocalFileName(), "default.prn");
}

TEST_F(PrintFile, ThousandAndMorePrintoutsAreAllHandled) {
    // Exactly 1000, the first number beyond it, and one that needs a third round, so that a fault
    // at the edge of a round of 1000 would show as a wrong count.
    for (int n : {1000, 1001, 2345}) {
        SCOPED_TRACE(n);
        std::string content;
        for (int i = 0; i < n; ++i)
            content += "## - PLAIN,L01\nx\n";
        ASSERT_EQ(Run(content), 1);
        EXPECT_EQ(dispatched.size(), static_cast<size_t>(n));
        // All texts are the same, so the names can differ only by their number. A set smaller than
        // n would mean that one printout overwrote another.
        std::set<std::string> names;
        for (auto &d : dispatched)
            names.insert(d.file);
        EXPECT_EQ(names.size(), static_cast<size_t>(n));
        bool notice = false;
        for (auto &r : reported)
            notice |= r.id == "ManyPrintoutFiles";
        // The notice comes only above 1000; exactly 1000 printouts pass without it.
        EXPECT_EQ(notice, n > 1000);
        // The next round writes to the same folder because the clock does not move, so it is
        // emptied first.
        fs::remove_all(History());
    }
}

TEST_F(PrintFile, UnreadableOrUnknownInputs) {
    dispatched.clear();
    reported.clear();
    // Called directly, as Run would write the input file first. The failure gives one report and
    // reaches no handler.
    EXPECT_EQ(pu->ProcessPrintoutFile("KVL01", "missing.prn"), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].id, "ErrorOpenInput");
    EXPECT_TRUE(dispatched.empty());
    // A library the directory does not know, and a local name with a folder in it.
    WriteText(roots.Data("files/other/print/in.prn"), "text\n");
    // The file was written just above, so it is the unknown library that causes the 0, not a
    // missing input.
    EXPECT_EQ(pu->ProcessPrintoutFile("OTHER", "in.prn"), 0);
    // Names that would lead out of the library's own folder are refused, in the library as well as
    // in the file name.
    EXPECT_EQ(pu->ProcessPrintoutFile("../KVL01", "in.prn"), 0);
    EXPECT_EQ(pu->ProcessPrintoutFile("KVL01", "../../in.prn"), 0);
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(PrintFile, SpoolerModeLogsAndPrints) {
    std::string logPath = roots.path() + "/spooler.log";
    std::FILE *log = std::fopen(logPath.c_str(), "a");
    pu->SetLogFile(log);
    // Set on purpose to something Spooler does not use; the check after the run shows that it was
    // put back to normal.
    pu->SetPrintConfiguration(PRINT_CONF_VIEW);
    std::string content = "## - PLAIN,L01\n## - PREVIEW\nshow me\n"
                          "## - PLAIN,L01\n## - EMAIL_ADDRESS r@example.org\nmail\n";
    ASSERT_EQ(Run(content, "Notices"), 1);
    ASSERT_EQ(dispatched.size(), 2u);
    // The header asked for a preview, but Spooler prints instead. The printout with an address
    // keeps its method.
    EXPECT_EQ(dispatched[0].method, PRINT_METHOD_PRINT);
    EXPECT_EQ(dispatched[1].method, PRINT_METHOD_BOTH);
    EXPECT_EQ(pu->PrintConfiguration(), PRINT_CONF_NORMAL);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].id, "NoPrintoutFiles");
    // In Spooler mode each report must come with the log file, as a box would wait for someone to
    // answer it.
    for (auto &r : reported)
        EXPECT_TRUE(r.logged) << r.id;
    std::fclose(log);
}

// Server's raw XML printout (an XML print form's) names no form: it is not printed, and that
// is said, in the box or in Spooler's log with a note of the file, never passed over. The
// printout beside it is printed all the same.
TEST_F(PrintFile, ARawXmlPrintoutIsSaidNotPrinted) {
    const std::string content = "## - RAW_XML\n\n<?xml version=\"1.0\"?>\n<PRINTOUT><REPREC>"
                                "<barcode>20009000000071</barcode></REPREC></PRINTOUT>\n"
                                "## - PLAIN,L01\nbeside it\n";
    // The run as a whole still returns 1. The printout that was left out shows only in
    // FailedPrintouts and in the report.
    ASSERT_EQ(Run(content), 1);
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].kind, PRINT_TYPE_PLAIN);
    EXPECT_EQ(pu->FailedPrintouts(), 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported[0].logged);
    EXPECT_EQ(reported[0].id, "PrintRawXmlNotPrinted");

    const std::string logPath = roots.path() + "/spooler.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    ASSERT_NE(log, nullptr);
    pu->SetLogFile(log);
    ASSERT_EQ(Run(content), 1);
    pu->SetLogFile(nullptr);
    std::fclose(log);
    // Still 1 after a second run over the same content: the count starts anew with each run and
    // does not add up.
    EXPECT_EQ(pu->FailedPrintouts(), 1);
    ASSERT_EQ(reported.size(), 2u); // NoPrintoutFiles, then the raw XML
    EXPECT_TRUE(reported[1].logged);
    EXPECT_EQ(reported[1].id, "PrintRawXmlNotPrinted");
    // The note in the log file is written beside the report. The hook here only records, so the
    // text could not come from it.
    EXPECT_NE(ReadText(logPath).find("A raw XML printout is not printed: "), std::string::npos)
        << ReadText(logPath);
}

TEST_F(PrintFile, DescribePrintout) {
    PrintoutInfo info;
    info.kind = PRINT_TYPE_HTML;
    info.method = PRINT_METHOD_BOTH;
    info.email = "a@b";
    info.printer = "queue1";
    info.printSetup = true;
    // For PRINT_METHOD_BOTH there is a blank before "EmailAddress", for PRINT_METHOD_MAIL further
    // down there is none. The lines are joined with CR LF and the last has no line end.
    EXPECT_EQ(pu->DescribePrintout(info),
              "PrintType: PRINT_TYPE_HTML\r\nPrintMethod: PRINT_METHOD_BOTH: EmailAddress=a@b"
              "\r\nPrinter: queue1\r\nPrint setup: Yes");
    info.kind = PRINT_TYPE_EXECUTE;
    info.command = "RUN";
    // Only the command is described for an execute printout, though method, address and printer
    // are still set in the info, and here the text does end with CR LF.
    EXPECT_EQ(pu->DescribePrintout(info), "PrintType: PRINT_TYPE_EXECUTE: Command=RUN\r\n");
    info.kind = PRINT_TYPE_MESSAGE;
    info.method = PRINT_METHOD_MAIL;
    EXPECT_EQ(pu->DescribePrintout(info),
              "PrintType: ???\r\nPrintMethod: PRINT_METHOD_MAIL:EmailAddress=a@b");
}

TEST_F(PrintFile, TwoProcessesNeverShareANumberOrATemporaryFile) {
    std::string content;
    for (int i = 0; i < 150; ++i)
        content += "## - PLAIN,L01\nx\n";
    WriteText(roots.Data("files/kvl01/print/a.prn"), content);
    WriteText(roots.Data("files/kvl01/print/b.prn"), content);
    std::vector<pid_t> kids;
    for (const char *name : {"a.prn", "b.prn"}) {
        // Each child has its own copy of the utility, so numbers kept in memory would be the same
        // in both. Only something shared between the processes can keep them apart.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pu->ProcessPrintoutFile("KVL01", name);
            {
                // The block closes the stream before _exit, which runs no destructors and would
                // lose the buffered names.
                std::ofstream out(roots.path() + "/" + name + ".temps");
                for (int i = 0; i < 40; ++i)
                    out << pu->MakeTempPlainName() << "\n";
            }
            // Leaves at once, so the child neither goes on with the test nor destroys the fixture
            // that the parent still uses.
            _exit(0);
        }
        kids.push_back(pid);
    }
    // Both children must have ended before the history folder is counted. What they recorded in
    // memory is lost with them, so the parent judges by the files alone.
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<long> numbers;
    size_t files = 0;
    for (auto &e : fs::directory_iterator(History())) {
        std::string n = e.path().filename().string();
        // The number follows the first dash, and stol stops at the dot: "X-123.plain" gives 123.
        long v = std::stol(n.substr(n.find('-') + 1));
        EXPECT_TRUE(numbers.insert(v).second) << n;
        ++files;
    }
    // Two files of 150 printouts each. The count catches a lost file, which the check for double
    // numbers could not.
    EXPECT_EQ(files, 300u);
    std::set<std::string> temps;
    for (const char *name : {"a.prn", "b.prn"}) {
        std::ifstream in(roots.path() + "/" + name + ".temps");
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_FALSE(line.empty());
            EXPECT_TRUE(temps.insert(line).second) << line;
            std::remove(line.c_str());
        }
    }
    // Forty names from each of the two processes, all different.
    EXPECT_EQ(temps.size(), 80u);
}

} // namespace

namespace {

/// FetchAndPrint fetches plainly, processes, and only then asks Server to remove its file.
TEST_F(PrintFile, FetchAndPrintRemovesTheServerFileOnlyAfterTheRun) {
    // All hooks write to this one list, so it shows their order and not just that they were
    // called.
    std::vector<std::string> steps;
    PrintHooks h;
    h.handlers[PRINT_TYPE_PLAIN] = [&](PrintUtility &, const std::string &,
                                      const std::string &, const PrintoutInfo &) {
        steps.push_back("print");
        return 1;
    };
    h.libraryAddress = [](const std::string &lib, std::string &address) {
        address = "127.0.0.1:6001";
        return lib == "KVL01";
    };
    h.queueExists = [](const std::string &) { return false; };
    h.report = [&](std::FILE *, const std::string &id, const std::string &,
                   const MessageArgs &) { steps.push_back("report " + id); };
    // Captured by reference, so a test step can turn the next fetch into a failure. Only 0 counts
    // as success and writes the local file.
    int fetchResult = 0;
    h.fetch = [&](const std::string &address, const std::string &local,
                  const std::string &server, bool remove) {
        // Adds " remove" if the fetch itself was asked to delete. The expected steps never have
        // it, although FetchAndPrint is called with true: the removal is a call of its own.
        steps.push_back("fetch " + address + " " + server + (remove ? " remove" : ""));
        if (fetchResult == 0)
            WriteText(local, "## - PLAIN,L01\none\n## - PLAIN,L01\ntwo\n");
        return fetchResult;
    };
    h.removeFile = [&](const std::string &, const std::string &server) {
        steps.push_back("remove " + server);
        return 0;
    };
    PrintUtility fp(h);
    ASSERT_EQ(fp.SelectPrintoutParams("Notices"), 1);
    // An empty file name is turned down before any hook is called.
    EXPECT_EQ(fp.FetchAndPrint("KVL01", "", true), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(fp.FetchAndPrint("KVL01", "p0001.prn", true), 1);
    // The removal stands behind both prints, so if the run breaks off, the file is still on the
    // server and can be fetched again.
    EXPECT_EQ(steps, (std::vector<std::string>{"fetch 127.0.0.1:6001 p0001.prn", "print",
                                               "print", "remove p0001.prn"}));
    EXPECT_TRUE(fs::exists(roots.Data("files/kvl01/print/default.prn")) ||
                fs::exists(roots.Data("files/kvl01/print/note.prn")));

    steps.clear();
    // Any result other than 0 will do. The failure is reported once, and nothing is printed or
    // removed.
    fetchResult = -93;
    EXPECT_EQ(fp.FetchAndPrint("KVL01", "p0002.prn", true), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"fetch 127.0.0.1:6001 p0002.prn",
                                               "report RequestError"}));
    steps.clear();
    // An unknown library ends the call even earlier: there is neither a fetch nor a report.
    EXPECT_EQ(fp.FetchAndPrint("NOPE", "p0003.prn", true), 0);
    EXPECT_TRUE(steps.empty());
}

} // namespace
