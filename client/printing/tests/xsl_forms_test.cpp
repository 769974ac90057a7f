// XML printouts through XSL forms: the form header and its checks, the four-step lookup, the
// transformation against xsltproc as the oracle, the error report in the log and the editor
// started on the three files, forms that would write files, and the mail forms.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string &name) {
    return ReadText(std::string(KV_SOURCE_DIR) + "/client/printing/tests/forms/" + name);
}

// Replaces from left to right and resumes the search behind the inserted text, so a replacement
// that contains the searched text is not replaced again and the loop ends. The searched text must
// not be empty: an empty one is found at every position and the loop would not end.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Counts newline characters, so a last line without its newline does not count. The editor test
// relies on this to wait for complete lines only.
size_t Lines(const std::string &text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

class XslForms : public ::testing::Test {
protected:
    void SetUp() override { Configure(""); }
    // Writes the settings file anew and only then builds the PrintUtility, so a second call drops
    // the earlier extra settings along with the earlier object and any log file set on it. The
    // extra text lands behind the [Print] entries and may open a section of its own. The reported
    // messages are kept; a test that needs an empty list clears it.
    void Configure(const std::string &ini) {
        WriteText(GetSettingsFilePath(ProgramNumber(), 2),
                  "[Print]\nTempDir=" + roots.path() + "/tmp\n" + ini);
        PrintHooks hooks;
        // Keeps the message id with the channel in front: "log:" when a log stream was handed
        // over, "box:" when it was null. The tests can so check in one string both what was
        // reported and where.
        hooks.report = [this](std::FILE *log, const std::string &id, const std::string &,
                              const MessageArgs &) {
            reported.push_back(std::string(log ? "log:" : "box:") + id);
        };
        pu = std::make_unique<PrintUtility>(hooks);
    }
    // The folder is in lower case while the tests pass the library code as "KVL01", so a form is
    // found here only if the lookup lowers the code.
    std::string Templates() const {
        return GetRootFolder(ProgramNumber(), 2) + "/files/kvl01/PrintTemplates";
    }
    void Form(const std::string &relative, const std::string &text) {
        WriteText(Templates() + "/" + relative, text);
    }
    // Writes an input file and returns its path. The same name overwrites the earlier file, which
    // the loops over cases use.
    std::string File(const std::string &name, const std::string &text) {
        std::string path = roots.path() + "/in/" + name;
        WriteText(path, text);
        return path;
    }
    /// The printout without its header line, as the XML the form reads.
    std::string Xml() { return File("overdue.xml", Fixture("overdue.prn").substr(13)); }

    // Declared first and so destroyed last: the settings, forms and inputs lie below its path, and
    // the PrintUtility is gone before it.
    PrintRoots roots;
    std::unique_ptr<PrintUtility> pu;
    std::vector<std::string> reported;
};

TEST_F(XslForms, TheSameHtmlAsXsltproc) {
    std::string xsl = File("overdue.xsl", Fixture("overdue.xsl"));
    // Xml() cuts a fixed 13 characters off overdue.prn; a header line of another length in the
    // fixture would move the cut to the wrong place.
    std::string xml = Xml();
    std::string ours = roots.path() + "/ours.html", oracle = roots.path() + "/oracle.html";
    ASSERT_EQ(pu->RunXslt(xsl, xml, ours), 1);
    ASSERT_EQ(RunTool({"xsltproc", "-o", oracle, xsl, xml}, roots.path() + "/xsltproc.log"), 0)
        << ReadText(roots.path() + "/xsltproc.log");
    EXPECT_EQ(ReadText(ours), ReadText(oracle));
    // Two empty files would be equal too; the name shows that the sample's data reached the page,
    // with its non-ASCII letters intact.
    EXPECT_NE(ReadText(ours).find("Jürgen Ødegård"), std::string::npos);
    EXPECT_TRUE(reported.empty());
    // No error file is left behind.
    for (const auto &e : fs::directory_iterator(pu->TempDirectory() + "/korvella-" +
                                                std::to_string(getuid())))
        EXPECT_NE(e.path().extension(), ".err") << e.path();
}

TEST_F(XslForms, FormHeaderReadAndChecked) {
    PrintForm form;
    ASSERT_EQ(pu->ReadFormHeader(Xml(), form), 1);
    EXPECT_EQ(form.name, "overdue");
    EXPECT_EQ(form.format, "01");
    EXPECT_EQ(form.language, "ger");
    // Each case spoils one field and leaves the other two good. A value that is present but
    // refused, such as "01/..", gets the same message as an empty one.
    struct Case {
        const char *name, *format, *language, *message;
    } cases[] = {
        {"", "01", "ger", "box:FormNameMissing"},
        {"Overdue", "", "ger", "box:FormFormatMissing"},
        {"Overdue", "01", "", "box:FormLanguageMissing"},
        {"../../etc/passwd", "01", "ger", "box:FormNameMissing"},
        {"overdue", "01/..", "ger", "box:FormFormatMissing"},
        {"overdue", "0123456789", "ger", "box:FormFormatMissing"}, // wider than 9
        {"overdue", "01", "g r", "box:FormLanguageMissing"},
        {"over due", "01", "ger", "box:FormNameMissing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + std::string("|") + c.format + "|" + c.language);
        reported.clear();
        std::string xml = File("h.xml", std::string("<?xml version=\"1.0\"?>\n<printout>\n") +
                                            "<form-name>" + c.name + "</form-name>\n" +
                                            "<form-format>" + c.format + "</form-format>\n" +
                                            "<form-language>" + c.language +
                                            "</form-language>\n</printout>\n");
        EXPECT_EQ(pu->ReadFormHeader(xml, form), 0);
        EXPECT_EQ(reported, std::vector<std::string>{c.message});
    }
    // The header is read only ahead of the first section.
    std::string late = File("late.xml", "<printout>\n<section-00>\n<form-name>x</form-name>\n");
    reported.clear();
    EXPECT_EQ(pu->ReadFormHeader(late, form), 0);
    // The name "x" would pass the check, so it was not read at all. Format and language are absent
    // as well, yet only the name is reported: the first field that fails ends the check.
    EXPECT_EQ(reported, std::vector<std::string>{"box:FormNameMissing"});
}

TEST_F(XslForms, FourStepLookupAndNoFolderMadeWhileProbing) {
    PrintForm form{"overdue", "01", "ger"};
    std::string found;
    EXPECT_EQ(pu->FindXslForm("KVL01", form, found), 0);
    EXPECT_EQ(reported, std::vector<std::string>{"box:FormXslMissing"});
    EXPECT_FALSE(fs::exists(Templates())); // nothing made while looking

    // The order of precedence: the form's own language with and then without the format, then
    // English with and without it.
    const char *order[] = {"ger/overdue-01.xsl", "ger/overdue.xsl", "eng/overdue-01.xsl",
                           "eng/overdue.xsl"};
    for (const char *f : order)
        Form(f, "<x/>");
    // Only the third step can find this template, so the HTML lookup below has to go on from
    // German to English.
    Form("eng/overdue-01.html", "<p/>");
    // All four forms exist at the start. Removing the one just found uncovers the next, so each
    // round proves one step; afterwards no .xsl file is left for the lookups that must fail.
    for (const char *f : order) {
        SCOPED_TRACE(f);
        EXPECT_EQ(pu->FindXslForm("KVL01", form, found), 1);
        EXPECT_EQ(found, Templates() + "/" + f);
        fs::remove(Templates() + "/" + f);
    }
    EXPECT_EQ(pu->FindHtmlTemplate("KVL01", form, found), 1);
    EXPECT_EQ(found, Templates() + "/eng/overdue-01.html");
    reported.clear();
    EXPECT_EQ(pu->FindMailXslForm("KVL01", form, found), 0); // silent
    EXPECT_EQ(pu->FindPlainXslForm("KVL01", form, found), 0);
    EXPECT_TRUE(reported.empty());
    // A file that cannot be read is passed over; a library code that is no path part finds
    // nothing.
    Form("ger/overdue.xsl", "<x/>");
    chmod((Templates() + "/ger/overdue.xsl").c_str(), 0);
    // Root may read a file whatever its mode, so the expectation holds only where the chmod really
    // took the access away.
    if (access((Templates() + "/ger/overdue.xsl").c_str(), R_OK) != 0)
        EXPECT_EQ(pu->FindXslForm("KVL01", form, found), 0);
    EXPECT_EQ(pu->FindXslForm("../KVL01", PrintForm{"overdue", "01", "eng"}, found), 0);
}

TEST_F(XslForms, AFailingFormIsReportedInTheLogWithNineLines) {
    std::string xsl = File("failing.xsl", Fixture("failing.xsl"));
    std::string logPath = roots.path() + "/spool.log";
    // Each item gives one error line and the form ends with "giving up". Nine items make ten
    // lines, so t0 to t8 are shown and the notice takes the place of the tenth; eight items make
    // exactly nine lines, which all appear without the notice.
    struct Case {
        int items;
        bool more;
    } cases[] = {{9, true}, {8, false}}; // ten lines of errors, nine lines
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        std::string items;
        for (int i = 0; i < c.items; ++i)
            items += "<item><title>t" + std::to_string(i) + "</title></item>";
        std::string xml = File("f.xml", "<?xml version=\"1.0\"?>\n<printout>" + items +
                                            "</printout>\n");
        // Opened for writing from the start, so the second case does not see the report of the
        // first.
        std::FILE *log = std::fopen(logPath.c_str(), "w");
        pu->SetLogFile(log);
        reported.clear();
        std::string out = roots.path() + "/out.html";
        EXPECT_EQ(pu->RunXslt(xsl, xml, out), 0);
        // The stream belongs to the test and is detached before it is closed, so the PrintUtility
        // is not left with a closed file.
        pu->SetLogFile(nullptr);
        std::fclose(log);
        EXPECT_EQ(reported, std::vector<std::string>{"log:ParseXmlXsl"});
        std::string text = ReadText(logPath);
        std::string expected = "------------------------------ Start XML/XSL error report "
                               "------------------------------\n";
        for (int i = 0; i < 9 && i < c.items; ++i)
            expected += "bad item t" + std::to_string(i) + "\n";
        if (c.more)
            expected += "Additional errors exist..........................\n"
                        ".................................................\n";
        else
            expected += "giving up\n";
        expected += "------------------------------ End XML/XSL error report "
                    "------------------------------\n";
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(XslForms, WithoutALogTheEditorOpensTheThreeFiles) {
    Configure("[PrintExecute]\nERROR_EDITOR=recorder\n");
    std::string record = roots.path() + "/editor.args";
    std::string program = GetRootFolder(ProgramNumber(), 4) + "/bin/recorder";
    // Each start appends its first argument as one line, so the three starts do not overwrite one
    // another's entry.
    WriteText(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    chmod(program.c_str(), 0755);
    std::string xsl = File("failing.xsl", Fixture("failing.xsl"));
    std::string xml = File("f.xml", "<printout><item><title>x</title></item></printout>\n");
    EXPECT_EQ(pu->RunXslt(xsl, xml, roots.path() + "/out.html"), 0);
    EXPECT_EQ(reported, std::vector<std::string>{"box:ParseXmlXsl"});
    // The editors run on their own; wait for all three.
    for (int i = 0; i < 3000 && Lines(ReadText(record)) < 3; ++i)
        poll(nullptr, 0, 10);
    std::string args = ReadText(record);
    // The wait gives up after 3000 rounds of 10 ms, about 30 seconds, so a start that is missing
    // shows up here and not as an endless loop.
    ASSERT_EQ(Lines(args), 3u) << args;
    std::vector<std::string> files;
    for (size_t a = 0, b; (b = args.find('\n', a)) != std::string::npos; a = b + 1)
        files.push_back(args.substr(a, b - a));
    // The three starts may run in any order; each file once.
    std::sort(files.begin(), files.end());
    // The error file's name is not known beforehand, so it is taken from the recorded arguments by
    // its extension. The comparison still demands one of each: without an .err file two names
    // would stand against three, and with two of them four against three.
    std::vector<std::string> want = {xml, xsl};
    for (const std::string &f : files)
        if (fs::path(f).extension() == ".err") {
            want.push_back(f);
            EXPECT_NE(ReadText(f).find("bad item x"), std::string::npos);
        }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files, want);

    // An editor that is not in the installation, or a path: the third start's message.
    for (const char *editor : {"missing", "/bin/sh"}) {
        SCOPED_TRACE(editor);
        Configure(std::string("[PrintExecute]\nERROR_EDITOR=") + editor + "\n");
        reported.clear();
        EXPECT_EQ(pu->RunXslt(xsl, xml, roots.path() + "/out.html"), 0);
        // One message for the editor, although three files were to be opened, and it comes after
        // the report of the error itself.
        EXPECT_EQ(reported, (std::vector<std::string>{"box:ParseXmlXsl", "box:WinExecFileNotFound"}));
    }
}

TEST_F(XslForms, FormsThatWouldWriteFilesAreRefused) {
    std::string xml = Xml();
    for (const char *name : {"writes-document.xsl", "writes-exslt.xsl"}) {
        SCOPED_TRACE(name);
        // The target lies in a folder that does not exist, so the checks below also notice a form
        // that got only as far as making the folder.
        std::string target = roots.path() + "/leak/" + name + ".txt";
        std::string xsl = File(name, Replace(Fixture(name), "@TARGET@", target));
        std::FILE *log = std::fopen((roots.path() + "/spool.log").c_str(), "w");
        pu->SetLogFile(log);
        reported.clear();
        std::string out = roots.path() + "/out.html";
        EXPECT_EQ(pu->RunXslt(xsl, xml, out), 0);
        pu->SetLogFile(nullptr);
        std::fclose(log);
        EXPECT_EQ(reported, std::vector<std::string>{"log:ParseXmlXsl"});
        EXPECT_FALSE(fs::exists(target));
        EXPECT_FALSE(fs::exists(roots.path() + "/leak")); // no folder either
        EXPECT_FALSE(fs::exists(out));
    }
    // A form libxslt cannot compile.
    reported.clear();
    // A form that fails to compile has a message of its own, unlike one that fails while running.
    // The log was detached above, so it goes to the box.
    EXPECT_EQ(pu->RunXslt(File("broken.xsl", Fixture("broken.xsl")), xml, roots.path() + "/o.html"),
              0);
    EXPECT_EQ(reported, std::vector<std::string>{"box:SaxonExecuteError"});
}

TEST_F(XslForms, PrintedAndMailedThroughTheirForms) {
    RecordingOutput output;
    std::string printout = File("overdue.prn", Fixture("overdue.prn"));
    std::string oracle = roots.path() + "/oracle.html";
    RunTool({"xsltproc", "-o", oracle, std::string(KV_SOURCE_DIR) +
                                           "/client/printing/tests/forms/overdue.xsl", Xml()},
            roots.path() + "/xsltproc.log");
    Form("ger/overdue.xsl", Fixture("overdue.xsl"));
    PrintoutInfo info;
    info.kind = PRINT_TYPE_XML_XSL;
    // Takes the whole printout with its header line, unlike RunXslt, which gets the bare XML.
    EXPECT_EQ(pu->PrintXmlXsl("KVL01", printout, info), 1);
    ASSERT_EQ(output.calls.size(), 1u); // on the print browser window there is
    EXPECT_EQ(output.calls[0].what, "print");
    EXPECT_EQ(output.calls[0].content, ReadText(oracle));

    // Mailed without mail forms: the printout's HTML is the mail, no plain text.
    info.email = "reader@example.org";
    for (int method : {PRINT_METHOD_MAIL, PRINT_METHOD_BOTH}) {
        SCOPED_TRACE(method);
        info.method = method;
        output.calls.clear();
        EXPECT_EQ(pu->PrintXmlXsl("KVL01", printout, info), 1);
        // Stops the test before the first two calls are indexed. Their order is fixed: the mail's
        // HTML, its plain text and, for PRINT_METHOD_BOTH, the print.
        ASSERT_GE(output.calls.size(), 2u);
        EXPECT_EQ(output.calls[0].what, "mail");
        EXPECT_EQ(output.calls[0].content, ReadText(oracle));
        EXPECT_EQ(output.calls[1].file, "");
        EXPECT_EQ(output.calls.size(), method == PRINT_METHOD_BOTH ? 3u : 2u);
    }
    // With them: the mail form's HTML, the plain form's text without its first line.
    Form("eng/mail-overdue.xsl", Fixture("mail-overdue.xsl"));
    // The prefix stands before the form name, and the language and format steps apply as for the
    // main form: the mail form is found at the last step, the plain one at the first.
    Form("ger/plain-overdue-01.xsl", Fixture("plain-overdue.xsl"));
    for (int method : {PRINT_METHOD_MAIL, PRINT_METHOD_BOTH}) {
        SCOPED_TRACE(method);
        info.method = method;
        output.calls.clear();
        EXPECT_EQ(pu->PrintXmlXsl("KVL01", printout, info), 1);
        ASSERT_GE(output.calls.size(), 2u);
        EXPECT_NE(output.calls[0].content.find("<p>Mail for Jürgen Ødegård</p>"),
                  std::string::npos)
            << output.calls[0].content;
        EXPECT_EQ(output.calls[1].content, "Der Zauberberg\nÆsop & Co\n");
        if (method == PRINT_METHOD_BOTH) {
            ASSERT_EQ(output.calls.size(), 3u);
            // The mail form changes only the mail; the printed page still comes from the main
            // form.
            EXPECT_EQ(output.calls[2].content, ReadText(oracle));
        }
    }
    // No form: not printed, the message names it.
    reported.clear();
    // The mail and plain forms are still in place but do not stand in for the main form.
    fs::remove(Templates() + "/ger/overdue.xsl");
    EXPECT_EQ(pu->PrintXmlXsl("KVL01", printout, info), 0);
    EXPECT_EQ(reported, std::vector<std::string>{"box:FormXslMissing"});
}

} // namespace
