// The print browser against a CUPS scheduler of the test's own with a cups-pdf queue: the page
// printed on the queue by name reaches cups-pdf's PDF, and the scheduler's default destination
// is the same before and after (the printer goes with the job, nothing is switched).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/tests/frame_support.h"
#include "client/testing/cups_scheduler.h"

namespace fs = std::filesystem;

namespace {

class CupsPdf : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!TestCupsScheduler::PdfPrinterInstalled() || !fs::exists("/usr/sbin/cupsd"))
            GTEST_SKIP() << "CUPS or printer-driver-cups-pdf missing (scripts/install-deps)";
        ASSERT_TRUE(cups.Start()) << cups.Errors();
        ASSERT_TRUE(cups.AddQueue("frontdesk") && cups.MakeDefault("frontdesk")) << cups.Errors();
        ASSERT_TRUE(cups.AddPdfQueue("KVPDF", false)) << cups.Errors();
        WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
    }
    void TearDown() override {
        DropPrintBrowser();
        cups.Stop();
        FrameTest::TearDown();
    }
    // What a CUPS tool answers about the test's scheduler.
    std::string Lpstat(const std::vector<std::string> &args) {
        std::vector<std::string> argv{"lpstat"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string log = root + "/lpstat.out";
        fs::remove(log);
        RunTool(argv, log);
        return ReadText(log);
    }
    TestCupsScheduler cups;
};

TEST_F(CupsPdf, APrintOnAQueueByNameLeavesTheDefaultDestination) {
    std::string before = Lpstat({"-d"});
    ASSERT_EQ(before, "system default destination: frontdesk\n");
    std::string page = root + "/page.html";
    std::ofstream(page) << "<html><body><p>Printed through cups-pdf</p></body></html>";
    // cups-pdf writes its PDF into the PDF folder of the job's user: the new file there.
    const std::set<std::string> earlier = TestCupsScheduler::PdfFiles();

    APrintBrowserDlg *browser = PrintBrowserFor("KVPDF");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->PrintUrl(page, 0, 0, "KVPDF"));
    const std::string made = cups.WaitForPdf("KVPDF", earlier);
    ASSERT_FALSE(made.empty()) << Lpstat({"-W", "all", "-o"}) << cups.Errors();
    // Ghostscript's PDF carries the text as outlines: the page is read as a picture, which
    // must not be blank.
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "72", "-gray", "-singlefile", made, root + "/printed"},
                      root + "/pdftoppm.log"),
              0)
        << ReadText(root + "/pdftoppm.log");
    std::string pgm = ReadAll(root + "/printed.pgm");
    size_t header = 0;
    for (int lines = 0; lines < 3 && header != std::string::npos; ++lines) header = pgm.find('\n', header) + 1;
    size_t dark = 0;
    for (size_t i = header; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 160;
    EXPECT_GT(dark, 20u);
    fs::remove(made);
    EXPECT_EQ(Lpstat({"-d"}), before);
    EXPECT_FALSE(fs::exists(cups.QueueOutput("frontdesk")));  // nothing went to the default
}

}  // namespace
