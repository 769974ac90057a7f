// Plain and HTML printouts: the HTML made of plain text (golden files), the header lines
// stripped, charsets, the move to ".html", and the delivery by method through the hooks the
// main frame installs (recorded here): one print browser window per printer, CloseAll, the
// mail, Typesetter, and the seam that answers "not there".
#include "client/printing/html_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

// Reads from the source tree through the KV_SOURCE_DIR macro, so the golden files are not copied
// next to the test binary and a run needs the sources in place.
std::string Golden(const std::string &name) {
    return ReadText(std::string(KV_SOURCE_DIR) + "/client/printing/tests/golden/" + name);
}

// The text carries each kind of character the conversion must handle: tags, an ampersand, both
// quote marks and a letter outside ASCII. The golden pages are made from it, so a change here
// changes all three of them, and the mail test compares its plain part with it too.
const char kPlainText[] = "Overdue notice for Anna Müller\n"
                          "<b>Return</b> by 2026-12-31 & \"pay\" 'now'\n";

class PlainHtml : public ::testing::Test {
protected:
    void SetUp() override { Configure(""); }
    // Writes the settings file anew and then builds a new PrintUtility. The [Print] section is
    // still open where ini is appended, so ini may start with a key of that section, as
    // "Typesetter=Y" does, or open a section of its own. What was recorded before is kept, so a
    // test that reconfigures must clear it itself.
    void Configure(const std::string &ini) {
        WriteText(GetSettingsFilePath(ProgramNumber(), 2),
                  "[Print]\nTempDir=" + roots.path() + "/tmp\n" + ini);
        PrintHooks hooks;
        // Keeps only the target and the id: "log:" if the utility passed a log file, "box:" if it
        // passed none. The message arguments are dropped, so these tests tell reports apart by id
        // alone.
        hooks.report = [this](std::FILE *log, const std::string &id, const std::string &,
                              const MessageArgs &) {
            reported.push_back(std::string(log ? "log:" : "box:") + id);
        };
        // Stands in for running a program: the command name is recorded and 1 reports success, so
        // nothing is started. An edit request of any kind shows up here as "EDIT".
        hooks.handlers[PRINT_TYPE_EXECUTE] = [this](PrintUtility &, const std::string &,
                                                    const std::string &,
                                                    const PrintoutInfo &info) {
            executed.push_back(info.command);
            return 1;
        };
        pu = std::make_unique<PrintUtility>(hooks);
    }
    // Returns the full path, which the tests hand to the utility. The name may hold a folder, as
    // "dir.d/page" does, and a name used twice overwrites the earlier file.
    std::string Printout(const std::string &name, const std::string &text) {
        std::string path = roots.path() + "/in/" + name;
        WriteText(path, text);
        return path;
    }

    // Declared ahead of pu, so the folders are set up before the utility is built and outlive it.
    PrintRoots roots;
    std::unique_ptr<PrintUtility> pu;
    std::vector<std::string> reported;
    std::vector<std::string> executed;
};

TEST_F(PlainHtml, PlainPrintoutsBecomeTheGoldenHtml) {
    struct Case {
        const char *ini, *header, *golden;
    } cases[] = {
        {"", "", "plain-defaults.html"}, // no PLAIN line: Courier New, 16, iso-8859-1
        {"[PlainTextPrintout]\nFontL01=12Arial\nCharsetL=utf-8\n", "## - PLAIN,L01\n",
         "plain-12arial.html"},
        {"[PlainTextPrintout]\nFontL01=xxArial\n", "## - PLAIN,L01\n",
         "plain-letters-arial.html"}, // no size: 16 stands
    };
    // The header picks the settings keys: "PLAIN,L01" reads the font from FontL01, while the
    // charset hangs on the letter alone, CharsetL. In "12Arial" the leading digits are the size
    // and the rest is the font; "xxArial" has no digits, so only the size falls back to its
    // default.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        Configure(c.ini);
        // The first case has an empty header, so the file begins directly with the text and counts
        // as plain all the same.
        std::string in = Printout("p.plain", std::string(c.header) + kPlainText);
        std::string html;
        ASSERT_EQ(pu->PlainToHtml(in, html), 1);
        EXPECT_EQ(fs::path(html).extension(), ".html");
        EXPECT_EQ(ReadText(html), Golden(c.golden));
        // tidy finds no errors (warnings such as the missing title are the format's).
        EXPECT_LT(RunTool({"tidy", "-q", "-e", html}, roots.path() + "/tidy.log"), 2)
            << ReadText(roots.path() + "/tidy.log");
    }
}

TEST_F(PlainHtml, HeaderLinesStrippedAndCharsetsRead) {
    // Two header lines are put ahead of the golden page, so a correct strip gives back exactly the
    // golden file: both lines gone, not just the first, and nothing else touched.
    std::string in = Printout("h.html", "## - HTML\n## - PREVIEW\n" + Golden("html-stripped.html"));
    std::string out;
    ASSERT_EQ(pu->StripHeaderLines(in, out), 1);
    EXPECT_EQ(ReadText(out), Golden("html-stripped.html"));
    std::string charset;
    // The charset is read from the file that still has its header lines, so they must not hide the
    // META line below them.
    EXPECT_EQ(pu->GetHtmlCharset(in, charset), 1);
    EXPECT_EQ(charset, "utf-8");

    // Gives the letter U a charset and leaves L without one. The value is in capitals to show that
    // the comparison with utf-8 ignores case.
    Configure("[PlainTextPrintout]\nCharsetU=UTF-8\n");
    struct Case {
        const char *text;
        bool utf8;
    } cases[] = {
        {"## - HTML\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n", true},
        {"## - HTML\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-2\">\n",
         false},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n", false}, // plain
        {"## - PLAIN,U01\ntext\n", true},
        {"## - PLAIN,L01\ntext\n", false},
        {"## - XML_XSL\n<?xml version=\"1.0\"?>\n<printout/>\n", true},
        {"## - XML_TO_HTML\n<?xml version=\"1.0\"?>\n<printout/>\n", true},
        {"## - EXECUTE EDIT\ntext\n", false},
    };
    // The header decides where the charset comes from. A META line counts only under an HTML
    // header, so the third case is false although it names utf-8. A plain header goes by its
    // letter's setting, both XML kinds are UTF-8, and an EXECUTE printout is not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pu->IsUtf8Printout(Printout("c.prn", c.text)), c.utf8);
    }
    // Cleared so that the comparison below sees the report of the missing file and no other.
    reported.clear();
    EXPECT_EQ(pu->StripHeaderLines(roots.path() + "/none.prn", out), 0);
    EXPECT_EQ(reported, std::vector<std::string>{"box:ErrorOpenInput"});
}

TEST_F(PlainHtml, FilesAreMovedToHtmlUnlessTheyEndInHtmOrHtml) {
    // Not passed to the utility: the calls land in it because the output hooks are shared by the
    // whole process. It has to be alive while printing takes place.
    RecordingOutput output;
    struct Case {
        const char *name, *delivered;
    } cases[] = {
        {"a.temp", "a.html"}, {"b.HTM", "b.html"}, {"c.htm", "c.htm"},
        {"d.html", "d.html"}, {"e", "e"},
    };
    // The extension is compared with case: "b.HTM" is not ".htm" and is moved to "b.html", while
    // "c.htm" stays. A name with no extension, "e", is left alone and gains none.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string html = Printout(c.name, "<p>x</p>\n");
        PrintoutInfo info;
        // The path is passed by reference and changed to the final name, so afterwards the caller
        // holds the file that was really delivered. The next checks demand the same name from the
        // variable and from the hook.
        ASSERT_EQ(pu->PrintHtmlFile(html, "", "", info), 1);
        EXPECT_EQ(fs::path(html).filename(), c.delivered);
        EXPECT_EQ(fs::path(output.calls.back().file).filename(), c.delivered);
        EXPECT_EQ(output.calls.back().content, "<p>x</p>\n");
    }
    // A folder's dot is no extension.
    std::string html = Printout("dir.d/page", "<p>y</p>\n");
    PrintoutInfo info;
    // The last dot of this path is in the folder "dir.d". A search for the extension over the
    // whole path would take ".d/page" for it and move the file to "dir.html".
    ASSERT_EQ(pu->PrintHtmlFile(html, "", "", info), 1);
    EXPECT_EQ(fs::path(html).filename(), "page");
}

TEST_F(PlainHtml, OnePrintBrowserWindowPerPrinter) {
    RecordingOutput output;
    std::string in = Printout("p.plain", kPlainText);
    // The first frontdesk printout opens the window ("replace") and prints, the second finds the
    // window and only prints, and backoffice replaces it. Only the backoffice printout asks for
    // the print setup.
    for (const char *printer : {"frontdesk", "frontdesk", "backoffice"}) {
        PrintoutInfo info;
        info.printer = printer;
        info.printSetup = std::string(printer) == "backoffice";
        EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    }
    std::vector<std::string> seen;
    // Joins each call into one string. An empty argument leaves its blank behind, which is why a
    // print with setup but no argument reads "print  setup" with two blanks.
    for (const auto &c : output.calls)
        seen.push_back(c.what + " " + c.arg + (c.setup ? " setup" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"replace frontdesk", "print ", "print frontdesk",
                                              "replace backoffice", "print  setup"}));
    // Call 1 is the first print. The tags of the text must arrive escaped, or the browser would
    // take them for markup.
    EXPECT_NE(output.calls[1].content.find("&lt;b&gt;Return"), std::string::npos);
}

TEST_F(PlainHtml, PreviewSaveMailAndEditByMethod) {
    RecordingOutput output;
    std::string in = Printout("p.plain", "## - PLAIN,L01\n" + std::string(kPlainText));
    // One info serves the whole test, so a value set for one step is still there in the next. The
    // address set for the mail step is what the later PRINT_METHOD_BOTH step sends to.
    PrintoutInfo info;
    info.method = PRINT_METHOD_PREVIEW;
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].what, "preview");
    EXPECT_FALSE(fs::exists(output.calls[0].file)); // the preview's file is gone after it
    // A preview that is closed in the usual way does not cancel the run; only the close-all answer
    // does.
    EXPECT_FALSE(pu->Cancelled());

    info.method = PRINT_METHOD_SAVEAS;
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    EXPECT_EQ(output.calls.back().what, "saveas");

    // The calls of the steps before must go, because the next check demands that a mail without an
    // address makes no call at all.
    output.calls.clear();
    info.method = PRINT_METHOD_MAIL;
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), -1); // no address: nothing is sent
    EXPECT_TRUE(output.calls.empty());
    info.email = "reader@example.org";
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    // One mail gives two records: the mail itself and then its plain text part, whose content is
    // looked at below.
    ASSERT_EQ(output.calls.size(), 2u);
    EXPECT_EQ(output.calls[0].what, "mail");
    EXPECT_EQ(output.calls[1].content, kPlainText); // the plain part: the text without headers
    info.method = PRINT_METHOD_BOTH;
    output.calls.clear();
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    ASSERT_EQ(output.calls.size(), 3u); // mailed, then printed on the window there is
    EXPECT_EQ(output.calls[2].what, "print");

    info.method = PRINT_METHOD_EDIT;
    // For a plain printout the edit method goes to the execute handler with the command "EDIT",
    // although the printout's own kind is not execute.
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    EXPECT_EQ(executed, std::vector<std::string>{"EDIT"});
    // An HTML printout with EDIT is printed.
    output.calls.clear();
    // The info still has the edit method and the mail address here. Exactly one call, a print,
    // shows that neither editing nor mailing takes place for HTML.
    EXPECT_EQ(pu->PrintHtml("KVL01", Printout("h.html", "## - HTML\n## - EDIT\n<p>x</p>\n"), info),
              1);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].what, "print");
}

TEST_F(PlainHtml, CloseAllInAPreviewStopsTheRestOfThePrintFile) {
    RecordingOutput output;
    // Makes the recorded preview answer as if the user had chosen to close all, which has to end
    // the loop over the remaining printouts.
    output.previewEnd = kPreviewCloseAll;
    std::string prn;
    // Each header line that follows text starts a new printout, so this file is cut into three,
    // "Notice 0" to "Notice 2".
    for (int i = 0; i < 3; ++i)
        prn += "## - PREVIEW\nNotice " + std::to_string(i) + "\n";
    WriteText(roots.Data("files/kvl01/print/in.prn"), prn);
    // The fixture's hooks have no libraryAddress, and a print file is handled only for a library
    // that has an address. A utility of its own supplies one.
    PrintHooks hooks;
    hooks.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    PrintUtility utility(hooks);
    // The run still returns 1: stopping at the user's wish is no failure. One call, with "Notice
    // 0" in it, proves that the other two were never shown.
    ASSERT_EQ(utility.ProcessPrintoutFile("KVL01", "in.prn"), 1);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_NE(output.calls[0].content.find("Notice 0"), std::string::npos);
}

TEST_F(PlainHtml, BrowseXmlShowsXmlPrintoutsInTheBrowserDialog) {
    RecordingOutput output;
    std::string xml = Printout("x.xmlxsl", "## - XML_XSL\n<?xml version=\"1.0\"?>\n<printout/>\n");
    EXPECT_EQ(pu->PrintPrintout("KVL01", xml, "", PRINT_CONF_BROWSE_XML, 0, "", false), 1);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(output.calls[0].what, "browser"); // browser mode, not a preview
    // The dialog gets the XML without its "## - XML_XSL" line. Content ahead of the XML
    // declaration would make the document malformed.
    EXPECT_EQ(output.calls[0].content, "<?xml version=\"1.0\"?>\n<printout/>\n");
    EXPECT_FALSE(fs::exists(output.calls[0].file));
    // The other kinds are opened with the edit command.
    std::string plain = Printout("p.plain", kPlainText);
    EXPECT_EQ(pu->PrintPrintout("KVL01", plain, "", PRINT_CONF_BROWSE_XML, 0, "", false), 1);
    EXPECT_EQ(executed, std::vector<std::string>{"EDIT"});
    // Without the browser dialog: not shown.
    SetHtmlOutputHooks({});
    // The answer here is 0, while PrintPlain without its window answers -1 in the next test.
    // Callers must not treat the two alike.
    EXPECT_EQ(pu->PrintPrintout("KVL01", xml, "", PRINT_CONF_BROWSE_XML, 0, "", false), 0);
}

TEST_F(PlainHtml, WithoutTheBrowserDialogsOrAMailServerNothingIsReportedDelivered) {
    SetHtmlOutputHooks({});
    std::string logPath = roots.path() + "/spool.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    // With a log file set the utility reports to the log instead of a box, so the reasons can be
    // read back from the file below.
    pu->SetLogFile(log);
    std::string in = Printout("p.plain", kPlainText);
    PrintoutInfo info;
    // No hook is installed, so each of the three ways must answer -1 and not the 1 of a delivered
    // printout.
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), -1);
    info.method = PRINT_METHOD_PREVIEW;
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), -1);
    info.method = PRINT_METHOD_MAIL;
    info.email = "reader@example.org";
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), -1);
    // Closing writes out what is still buffered, so it has to come before the file is read.
    std::fclose(log);
    std::string text = ReadText(logPath);
    EXPECT_NE(text.find("print browser window is not there"), std::string::npos) << text;
    EXPECT_NE(text.find("preview browser dialog is not there"), std::string::npos) << text;
    // No [Mail] MailServer: the mail queue's key, and no "Printing" for what was not printed.
    EXPECT_EQ(reported, std::vector<std::string>{"log:IDE_INSERT_SERVER_ADDRESS"});
}

TEST_F(PlainHtml, TypesetterPrintsFromTheInstallationWithItsSettings) {
    Configure("Typesetter=Y\n");
    std::string record = roots.path() + "/typesetter.args";
    // The program is looked for under root folder 4, while its settings file, read further down,
    // is written under root folder 2.
    std::string program = GetRootFolder(ProgramNumber(), 4) + "/bin/typesetter";
    std::string in = Printout("p.plain", kPlainText);
    PrintoutInfo info;
    info.printer = "frontdesk";
    info.printSetup = true;

    std::string logPath = roots.path() + "/spool.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    pu->SetLogFile(log);
    // Tried before the program file exists, so the failure must be reported and -1 returned.
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), -1); // not installed
    EXPECT_EQ(reported, std::vector<std::string>{"log:IDE_FAILED_PRINTING"});
    // Taken from the utility before the file is closed, as the second attempt below would
    // otherwise write to a closed file.
    pu->SetLogFile(nullptr);
    std::fclose(log);

    // The stub writes its arguments, one a line, to the record file. It replaces the real program,
    // so the test needs no printer.
    WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    chmod(program.c_str(), 0755);
    reported.clear();
    EXPECT_EQ(pu->PrintPlain("KVL01", in, info), 1);
    std::string args = ReadText(record);
    // The record ends with a newline, which is cut off to get the path. The next line opens a file
    // by that whole string, which works only if the path was the single argument and the page
    // still exists after PrintPlain returns.
    EXPECT_EQ(fs::path(args.substr(0, args.size() - 1)).extension(), ".html");
    EXPECT_NE(ReadText(args.substr(0, args.size() - 1)).find("Anna Müller"), std::string::npos);
    std::string ini = ReadText(GetRootFolder(ProgramNumber(), 2) + "/bin/typesetter.ini");
    EXPECT_NE(ini.find("DefPrinter=frontdesk"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SetPrinter=1"), std::string::npos) << ini;
    EXPECT_TRUE(reported.empty());
}

} // namespace
