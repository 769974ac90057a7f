// The list's printout: the HTML table as tidy and xmllint read it, escaping, the placeholder
// runs, and the print through the interface: chromium's PDF read back by pdftotext and the
// print command's arguments recorded by a script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/controls/list_box.h"
#include "client/controls/tests/list_support.h"
#include "client/core/settings.h"
#include "client/ui/print.h"

namespace {

// Gives the command's exit status, or -1 when a signal ended it. A tool that is not installed
// gives the shell's 127, so the checks below fail instead of passing unnoticed.
int Shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CountOf(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class PrintTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        InstallShippedFiles();
    }
    void TearDown() override {
        // A printer set by a test may hold references to its local variables, like the counter in
        // PrintSetupAsksFirst, so it must not outlast the test.
        SetHtmlPrinter(nullptr);
        ListTest::TearDown();
    }
    std::string Html(const std::string &name, const std::string &text) {
        std::string path = root + "/" + name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a tool opens it.
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(PrintTest, PlaceholderRunsAndRowsMakeAValidTable) {
    AListBox &l = MakeList(false, true, {0, 0, 416, 300}, true);
    NumberedSource source(100);
    source.Preload(0);
    l.AttachLineSource(&source);
    // Rows 0 to 49 stay unfetched and are printed as one run. Each of the others is deleted and
    // put back at the same index with its text, which keeps the count at 100.
    for (int i = 50; i < 100; ++i) {
        l.DeleteLine(i);
        l.InsertLine(NumberedSource::Line(i + 1), i);
    }
    std::string html = l.BuildPrintout();
    EXPECT_EQ(CountOf(html, "This data cannot be retrieved."), 1u);
    EXPECT_EQ(CountOf(html, "<tr>"), 1u + 1u + 50u);  // the caption, the run, the rows
    EXPECT_NE(html.find("font-family:\"Courier New\"; font-size:16px;"), std::string::npos);
    std::string path = Html("list.html", html);
    // tidy returns 1 for warnings and 2 for errors, so warnings pass.
    EXPECT_LT(Shell("tidy -q -e '" + path + "' 2>/dev/null"), 2) << "tidy found errors";
    EXPECT_EQ(Shell("xmllint --html --noout '" + path + "' 2>/dev/null"), 0);
}

TEST_F(PrintTest, CellTextsAreEscapedAndBreaksKept) {
    AListBox &l = MakeList();
    l.AddLine("002L0022050L01C01<script>x0023050L01C01a & \"b\"##c");
    l.AddLine("001L0014100L01C01z");  // fewer segments than the table has columns
    std::string html = l.BuildPrintout();
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;x"), std::string::npos);
    // The break must come out as a real tag while the characters around it are escaped.
    EXPECT_NE(html.find("a &amp; &quot;b&quot;<br>c"), std::string::npos);
    // The missing second cell is filled with a lone break, so the short row still has the table's
    // two cells.
    EXPECT_NE(html.find("<td>\nz\n</td>\n<td>\n<br>\n</td>\n</tr>"), std::string::npos);
    EXPECT_EQ(Shell("xmllint --html --noout '" + Html("cells.html", html) + "' 2>/dev/null"), 0);
}

TEST_F(PrintTest, F11PrintsThroughChromiumAndThePrintCommand) {
    // The script takes the place of the print command and writes its own path and each argument on
    // a separate line, the form compared at the end.
    std::string script = root + "/lp.sh", recorded = root + "/lp.args";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << recorded << "'\n";
    ::chmod(script.c_str(), 0755);
    WriteCommonSetting("Print", "LpCommand", script.c_str());
    WriteCommonSetting("Print", "Printer", "office");
    AListBox &l = MakeList();
    l.AddLine("002L0017050L01C01Dune0026050L01C01Herbert##1965");
    app->SetFocus(&l);
    app->KeyDown({VK_F11});
    ASSERT_FALSE(l.LastPrintout().empty());
    std::string pdf = std::filesystem::path(l.LastPrintout()).replace_extension(".pdf").string();
    ASSERT_TRUE(std::filesystem::exists(pdf)) << "chromium made no PDF";
    EXPECT_EQ(Shell("pdftotext '" + pdf + "' '" + root + "/list.txt'"), 0);
    std::string text = ReadAll(root + "/list.txt");
    for (const char *part : {"Dune", "Herbert", "1965"}) EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(ReadAll(recorded), script + "\n-d\noffice\n" + pdf + "\n");
    // The list leaves both files in place after printing, so the test deletes them.
    std::filesystem::remove(pdf);
    std::filesystem::remove(l.LastPrintout());
}

TEST_F(PrintTest, PrintSetupAsksFirst) {
    WriteCommonSetting("TextListBox", "PrintSetup", "Y");
    int printed = 0;
    SetHtmlPrinter([&](UiHtmlPrintJob &) { return ++printed, true; });
    AListBox &l = MakeList();
    l.AddLine(OneSegment("row"));
    driver->ExpectBox("Print the list", IDCANCEL);
    // Cancel ends the print before the printer is called, and PrintHtml reports false.
    EXPECT_FALSE(l.PrintHtml());
    EXPECT_EQ(printed, 0);
    driver->ExpectBox("Print the list", IDOK);
    EXPECT_TRUE(l.PrintHtml());
    EXPECT_EQ(printed, 1);
    std::filesystem::remove(l.LastPrintout());
}

}  // namespace
