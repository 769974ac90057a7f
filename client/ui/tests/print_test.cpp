// Printing an HTML page: its PDF goes to the print command as "-d <printer> <pdf>" when a
// printer is named and as "<pdf>" alone (the print system's default destination) when none is;
// a print command that fails makes the print fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/ui/print.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HtmlPrint, PrintCommandByPrinterAndItsFailure) {
    std::string pattern = (fs::temp_directory_path() / "kv-uiprint-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/install");
    SetProgramNumber(1);
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    const std::string args = root + "/lp.args";
    struct Row {
        const char *printer;
        int exit;       // the print command's exit status
        bool printed;
        const char *sent; // the arguments before the PDF's path
    } rows[] = {
        {"frontdesk", 0, true, "-d frontdesk "},
        {"", 0, true, ""},
        {"", 1, false, ""},
        {"frontdesk", 3, false, "-d frontdesk "},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.printer) + " exit " + std::to_string(r.exit));
        std::string lp = root + "/lp" + std::to_string(n);
        std::ofstream(lp) << "#!/bin/sh\necho \"$@\" > '" << args << "'\nexit " << r.exit << "\n";
        fs::permissions(lp, fs::perms::owner_all);
        ASSERT_EQ(WriteCommonSetting("Print", "LpCommand", lp.c_str()), 1);
        UiHtmlPrintJob job;
        job.html_path = root + "/page" + std::to_string(n++) + ".html";
        std::ofstream(job.html_path) << "<html><body><p>Loans of the day</p></body></html>";
        job.printer = r.printer;
        fs::remove(args);
        EXPECT_EQ(UiPrintHtmlDefault(job), r.printed);
        ASSERT_TRUE(fs::exists(job.pdf_path));
        EXPECT_EQ(ReadAll(args), r.sent + job.pdf_path + "\n");
    }
    SetDataRoot("");
    SetInstallRoot("");
    fs::remove_all(root);
}

} // namespace
