// XML printouts through HTML templates: section-00, a section of three elements, a section
// without values whose lines wait for the next that has some, conditional blocks, "<!---->"
// lines, "##" as a line break, and values written as text ("$title$" does not loop, "<b>" is
// no tag); the printing of the kind through its template.
#include "client/printing/html_template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

// Paths start at KV_SOURCE_DIR, so the fixtures are found whatever the working directory of the
// run is.
std::string Source(const std::string &relative) {
    return ReadText(std::string(KV_SOURCE_DIR) + "/client/printing/tests/" + relative);
}

// Gives each test fresh roots and the helpers to write input files and run a template over them.
class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder is put below the test's own roots, before the test body prints
        // anything.
        WriteText(GetSettingsFilePath(ProgramNumber(), 2),
                  "[Print]\nTempDir=" + roots.path() + "/tmp\n");
    }
    std::string File(const std::string &name, const std::string &text) {
        std::string path = roots.path() + "/in/" + name;
        WriteText(path, text);
        return path;
    }
    // Runs one XML text through one template and returns the written page. The old output is
    // removed first, because the cases of a test share out.html and a run that writes nothing must
    // not show the page of the case before.
    std::string Fill(const std::string &xml, const std::string &templ) {
        std::string out = roots.path() + "/out.html";
        fs::remove(out);
        HtmlTemplate filler(File("t.xml", xml), File("t.html", templ), out);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns a string.
        EXPECT_EQ(filler.Run(), 1);
        return ReadText(out);
    }

    PrintRoots roots;
};

TEST_F(Templates, TheFixtureFillsToTheGoldenFile) {
    // The filler takes bare XML, so the 17 characters in front of it in the print file are cut
    // off; PrintXmlToHtml below gets the same file whole.
    std::string html = Fill(Source("forms/loans.prn").substr(17), Source("forms/loans.html"));
    EXPECT_EQ(html, Source("golden/loans-filled.html"));
    std::string out = roots.path() + "/out.html";
    // tidy exits with 1 for warnings and 2 for errors, so a result below 2 lets warnings pass.
    EXPECT_LT(RunTool({"tidy", "-q", "-e", out}, roots.path() + "/tidy.log"), 2)
        << ReadText(roots.path() + "/tidy.log");
}

TEST_F(Templates, SectionsBlocksAndPlaceholderRules) {
    // A section's name is the ten characters after "<!--".
    const std::string xml = "<printout><section-01><v>1</v></section-01><section-01><v>2</v>"
                            "</section-01><section-02><w>x</w></section-02></printout>";
    // All cases fill from the same XML, where section-01 occurs twice (v is 1, then 2) and
    // section-02 once. In the second case the section-02 pass finds no value: its $none$ line is
    // dropped and "head" is held until the first section-01 pass, which gives "head", "1", "2".
    struct Case {
        const char *name, *templ, *expected;
    } cases[] = {
        {"no matching element: nothing",
         "<!--section-09-->\nline\n<!--/section-09-->\nend\n", "end\n"},
        {"a pass without values waits for the next with some",
         "<!--section-02-->\nhead\n$none$\n<!--/section-02-->\n<!--section-01-->\n$v$\n"
         "<!--/section-01-->\n",
         "head\n1\n2\n"},
        {"a block with no later values is never written",
         "<!--section-01-cond-->\nblock\n<!--/section-01-->\n<!--section-02-->\n$none$\n"
         "<!--/section-02-->\n",
         ""},
        {"a block is written once, before the first pass with a value",
         "<!--section-01-cond-->\nblock\n<!--/section-01-->\n<!--section-01-->\n$v$\n"
         "<!--/section-01-->\n",
         "block\n1\n2\n"},
        {"several placeholders: one line",
         "<!--section-01-->\n$v$-$v$-$none$\n<!--/section-01-->\n", "1-1-\n2-2-\n"},
        {"one dollar is text", "<!--section-02-->\n<p>5$</p>\n$w$\n<!--/section-02-->\n",
         "<p>5$</p>\nx\n"},
        {"lines without values wait with their pass",
         "<!--section-02-->\n<!---->[$none$]\n<!--/section-02-->\nend\n", "end\n"},
        {"a stray end line is not copied", "<!--/section-01-->\nend\n", "end\n"},
        {"a field name that is no element name selects nothing",
         "<!--section-01-->\n$v/../../w$\n<!---->[$v[1]$]\n$v$\n<!--/section-01-->\nend\n",
         "<!---->[]\n1\n<!---->[]\n2\nend\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fill(xml, c.templ), c.expected);
    }
}

TEST_F(Templates, ValuesAreTextAndNeverLoop) {
    // The value of t holds its own placeholder, so filling would never end if inserted text were
    // scanned again. The entities in h are decoded on loading and must be escaped again on output.
    // In n each pair of # is one break, so "####" gives two.
    std::string xml = "<printout><section-00><t>$t$ and $t$</t><h>&lt;b&gt;x&lt;/b&gt; &amp; "
                      "\"q\"</h><n>a##b####c</n></section-00></printout>";
    EXPECT_EQ(Fill(xml, "<!--section-00-->\n$t$|$h$|$n$\n<!--/section-00-->\n"),
              "$t$ and $t$|&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;|a<br>b<br><br>c\n");
}

TEST_F(Templates, LoadFailuresAndMissingTemplates) {
    std::string out = roots.path() + "/out.html";
    {
        // Declared before the filler, as the reporter writes to it by reference during Run.
        std::string said;
        HtmlTemplate filler(File("bad.xml", "<printout><a></printout>"), File("t.html", "x\n"),
                            out);
        filler.SetErrorReporter([&](const std::string &text) { said = text; });
        EXPECT_EQ(filler.Run(), 0);
        EXPECT_EQ(said, "Document FAILED to load!");
        EXPECT_FALSE(fs::exists(out));
    }
    // The template path names a file that was never written, while the XML is well formed, so only
    // the template is missing.
    HtmlTemplate filler(File("ok.xml", "<printout/>"), roots.path() + "/none.html", out);
    EXPECT_EQ(filler.Run(), 1); // the document loaded; no template, no output
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Templates, PrintedThroughTheTemplateOfTheForm) {
    RecordingOutput output;
    std::vector<std::string> reported;
    PrintHooks hooks;
    // The hook keeps just the message id, which is enough to tell which report was made.
    hooks.report = [&](std::FILE *, const std::string &id, const std::string &,
                       const MessageArgs &) { reported.push_back(id); };
    PrintUtility pu(hooks);
    std::string printout = File("loans.prn", Source("forms/loans.prn"));
    PrintoutInfo info;
    // No template is in place yet, so the call fails with a report. The same call succeeds once
    // the file is written below, and the single recorded output shows that this first try sent
    // nothing.
    EXPECT_EQ(pu.PrintXmlToHtml("KVL01", printout, info), 0);
    EXPECT_EQ(reported, std::vector<std::string>{"FormHtmlTemplateMissing"});
    // The form code is in lower case in the folder name, though the call passes "KVL01".
    WriteText(GetRootFolder(ProgramNumber(), 2) + "/files/kvl01/PrintTemplates/eng/loans.html",
              Source("forms/loans.html"));
    EXPECT_EQ(pu.PrintXmlToHtml("KVL01", printout, info), 1);
    ASSERT_EQ(output.calls.size(), 1u);
    EXPECT_EQ(fs::path(output.calls[0].file).extension(), ".html");
    EXPECT_EQ(output.calls[0].content, Source("golden/loans-filled.html"));
    // In Spooler a document that does not load goes to the log.
    std::string logPath = roots.path() + "/spool.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    pu.SetLogFile(log);
    // An unclosed element after the end of the document makes the XML malformed.
    std::string broken = File("broken.prn", Source("forms/loans.prn") + "<tail>\n");
    EXPECT_EQ(pu.PrintXmlToHtml("KVL01", broken, info), 0);
    // Closing flushes the buffered message, so it must come before the log is read; pu still holds
    // the closed handle and is not used again.
    std::fclose(log);
    EXPECT_EQ(ReadText(logPath), "Document FAILED to load!\n");
}

} // namespace
