// The print browser against a CUPS scheduler of the test's own with a cups-pdf queue: the page
// printed on the queue by name reaches cups-pdf's PDF, and the scheduler's default destination
// is the same before and after (the printer goes with the job, nothing is switched).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/tests/frame_support.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

// The output of a command (run through the shell on paths of the test's own).
std::string Output(const std::string &command) {
    std::string out;
    if (std::FILE *p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

class CupsPdf : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!TestCupsScheduler::PdfPrinterInstalled() || !fs::exists("/usr/sbin/cupsd"))
            GTEST_SKIP() << "CUPS or printer-driver-cups-pdf missing (scripts/install-deps)";
        ASSERT_TRUE(cups.Start()) << cups.Errors();
        ASSERT_TRUE(cups.AddQueue("frontdesk") && cups.MakeDefault("frontdesk") &&
                    cups.AddPdfQueue("KVPDF", false))
            << cups.Errors();
        WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
    }
    void TearDown() override {
        DropPrintBrowser();
        cups.Stop();
        FrameTest::TearDown();
    }
    TestCupsScheduler cups;
};

TEST_F(CupsPdf, APrintOnAQueueByNameLeavesTheDefaultDestination) {
    std::string before = Output("lpstat -d");
    ASSERT_EQ(before, "system default destination: frontdesk\n");
    std::string page = root + "/page.html";
    std::ofstream(page) << "<html><body><p>Printed through cups-pdf</p></body></html>";
    std::set<std::string> earlier = TestCupsScheduler::PdfFiles();

    APrintBrowserDlg *browser = PrintBrowserFor("KVPDF");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->PrintUrl(page, 0, 0, "KVPDF"));
    std::string made = cups.WaitForPdf("KVPDF", earlier);
    ASSERT_FALSE(made.empty()) << Output("lpstat -W all -o") << cups.Errors();
    // Ghostscript's PDF carries the text as outlines: the page is read as a picture, which
    // must not be blank.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -singlefile '" + made + "' '" + root + "/printed'").c_str()), 0);
    std::string pgm = ReadAll(root + "/printed.pgm");
    size_t header = 0;
    for (int lines = 0; lines < 3 && header != std::string::npos; ++lines) header = pgm.find('\n', header) + 1;
    size_t dark = 0;
    for (size_t i = header; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 160;
    EXPECT_GT(dark, 20u);
    fs::remove(made);
    EXPECT_EQ(Output("lpstat -d"), before);
    EXPECT_FALSE(fs::exists(cups.QueueOutput("frontdesk")));  // nothing went to the default
}

}  // namespace
