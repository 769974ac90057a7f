// The tab browser on the wx back end under Xvfb: the sections as notebook tabs over the HTML
// view (wxHtmlWindow), a tab's page read back from the native view, its print through
// wxHtmlPrintout read by pdftotext, and a screenshot kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a missing result shows up as a failed
// comparison.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TabBrowserWxSmoke, TheTabsShowTheirPagesAndPrint) {
    std::string pattern = (fs::temp_directory_path() / "kv-tabs-wx-XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why it gets the writable buffer of pattern.
    std::string root = ::mkdtemp(pattern.data());
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    std::string log = root + "/lp.args", script = root + "/lp.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log << "'\n";
    ::chmod(script.c_str(), 0755);
    WriteCommonSetting("Print", "LpCommand", script.c_str());
    WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
    {
        // The app lives in an inner block, so it is gone before the roots are reset and its
        // directory is deleted.
        UiApp app(MakeWxBackend(true));
        UiWindow host(UiKind::Dialog);
        ASSERT_TRUE(host.Create(nullptr, 0, {100, 100, 620, 460}, "Record"));
        ATabBrowser browser(&host);
        ASSERT_TRUE(browser.Create(&host, 7301, {10, 10, 510, 350}));
        browser.CreateTabStrip();
        host.Show(true);
        // Each section opens with a ##LABEL name## mark; the name becomes the tab and the HTML
        // after it the page.
        browser.LoadTabFile("##LABEL Brief##<html><body><h2>Short record</h2></body></html>\n"
                            "##LABEL Full##<html><body><table><tr><td>Title</td><td>Full record</td></tr>"
                            "</table></body></html>\n");
        for (int i = 0; i < 50; ++i) app.Backend().ProcessNative();
        ASSERT_NE(browser.TabStrip(), nullptr);
        EXPECT_EQ(browser.TabStrip()->Items(), (std::vector<std::string>{"Brief", "Full"}));
        EXPECT_EQ(app.Backend().NativeSelection(*browser.TabStrip()), 0);
        EXPECT_NE(app.Backend().NativeText(browser).find("Short record"), std::string::npos);

        std::string png = Artifact("controls_wx_tab_browser.png");
        ASSERT_TRUE(app.Backend().Capture(host, png));
        EXPECT_GT(fs::file_size(png), 0u);

        browser.ShowTab(1);
        for (int i = 0; i < 20; ++i) app.Backend().ProcessNative();
        std::string shown = app.Backend().NativeText(browser);
        EXPECT_NE(shown.find("Full record"), std::string::npos) << shown;
        // The old page must be gone, which shows that the tab replaced the view's content rather
        // than adding to it.
        EXPECT_EQ(shown.find("Short record"), std::string::npos) << shown;

        // The print: wxHtmlPrintout's pages in the PDF handed to the print command.
        browser.SetPrinter("LASER");
        ASSERT_TRUE(browser.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
        // Three arguments are expected: -d, the printer's name and the PDF's path. The log is read
        // at once, so the command must have finished when ExecWB returns.
        EXPECT_EQ(ReadAll(log), "-d\nLASER\n" + browser.LastPdf() + "\n");
        std::string text = root + "/page.txt";
        ASSERT_EQ(std::system(("pdftotext '" + browser.LastPdf() + "' '" + text + "'").c_str()), 0);
        EXPECT_NE(ReadAll(text).find("Full record"), std::string::npos) << ReadAll(text);
        // A long table runs over several pages, every row on one of them.
        std::string rows;
        for (int i = 1; i <= 100; ++i) rows += "<tr><td>Row " + std::to_string(i) + "</td><td>Cell</td></tr>";
        ASSERT_TRUE(browser.ShowText("<html><body><table border=1>" + rows + "</table></body></html>"));
        ASSERT_TRUE(browser.ExecWB(AWebBrowser2::OLECMDID_PRINT, AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER));
        ASSERT_EQ(std::system(("pdftotext '" + browser.LastPdf() + "' '" + text + "'").c_str()), 0);
        std::string all = ReadAll(text);
        // The line end keeps "Row 1" from matching "Row 10" or "Row 100". The last row needs none,
        // as no longer number starts with 100.
        for (const char *row : {"Row 1\n", "Row 57\n", "Row 100"}) EXPECT_NE(all.find(row), std::string::npos) << row;
        // pdftotext puts a form feed after each page, so the first and the last differ only when
        // there are two or more. With none at all both searches give npos and the check fails too.
        EXPECT_NE(all.find('\f'), all.rfind('\f'));  // more than one page
        browser.Destroy();
        host.Destroy();
    }
    // The roots outlive the app, so they are cleared here before the directory they point to is
    // removed.
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(root);
}

}  // namespace
