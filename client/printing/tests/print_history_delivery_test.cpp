// The re-print of stored printouts reaching real peers: a CUPS scheduler of the test's own
// (the print browser as the main frame installs it, the PDF read by pdftotext) and client/mail's
// recording aiosmtpd peer. One file with mail setup 2 and a typed address is printed and mailed
// to the typed address, not to its header's; two files with mail setup 1 mail the one whose
// header names an address and print the other.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/settings.h"
#include "client/mail/tests/mail_support.h"
#include "client/printing/print_history.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

// The envelope recipients of mail n (the peer's "<n>.env": sender, then recipients).
std::string Recipients(const std::string &folder, int n) {
    std::string env = ReadText(folder + "/" + std::to_string(n) + ".env");
    size_t nl = env.find('\n');
    return nl == std::string::npos ? "" : env.substr(nl + 1);
}

TEST(HistoryDelivery, ReprintsReachTheQueueAndTheMailPeer) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    PrintRoots roots;
    fs::create_directories(roots.path() + "/peer");
    SmtpPeer peer(roots.path() + "/peer");
    ASSERT_GT(peer.port(), 0) << "aiosmtpd peer did not start";
    WriteText(GetSettingsFilePath(ProgramNumber(), 2),
              "[Print]\nTempDir=" + roots.path() + "/tmp\nPrinter=frontdesk\n[PlainTextPrintout]\nCharsetL=utf-8\n"
              "[Mail]\nMailServer=127.0.0.1:" + std::to_string(peer.port()) +
                  "\nUseSecureSMTP=Y\nFromAddress=desk@library.test\nMailerName=Circulation desk\n");
    // The print browser window as the main frame installs it; a printout without a printer
    // goes to the scheduler's default destination.
    ASSERT_TRUE(cups.MakeDefault("frontdesk")) << cups.Errors();
    CupsDeskPrinting desk(cups, "frontdesk", "Notices");
    ASSERT_TRUE(desk.Ready());
    PrintHooks print;
    print.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    PrintUtility utility(print);
    std::string hour = PrintHistoryFolder(utility, "KVL01") + "/20261230/14";
    std::string headed = hour + "/headed.plain", plain = hour + "/plain.plain";
    WriteText(headed, "## - PLAIN,L01\n## - EMAIL_ADDRESS header@example.test\nOverdue: Der Zauberberg\n");
    WriteText(plain, "## - PLAIN,L01\nDesk copy for Ana Núñez\n");

    PrintHistoryOptions one(PRINT_CONF_NORMAL);
    one.SetSelectionCount(1);
    one.EditAddress("typed@example.test");
    one.ChooseMailSetup(MAIL_SETUP_BOTH);
    one.ChoosePrintSetup(false);
    ASSERT_EQ(ReprintHistoryFiles(utility, "KVL01", {headed}, one, [] { return 2; }), 1);
    EXPECT_NE(desk.PdfText("Der Zauberberg").find("Der Zauberberg"),
              std::string::npos) << cups.Errors();
    std::string to = Recipients(roots.path() + "/peer", 1);
    EXPECT_NE(to.find("typed@example.test"), std::string::npos) << to;
    EXPECT_EQ(to.find("header@example.test"), std::string::npos) << to;

    PrintHistoryOptions two(PRINT_CONF_NORMAL);
    two.SetSelectionCount(2);
    two.ChooseMailSetup(MAIL_SETUP_MAIL);
    two.ChoosePrintSetup(false);
    ASSERT_EQ(ReprintHistoryFiles(utility, "KVL01", {headed, plain}, two, [] { return 2; }), 2);
    EXPECT_NE(Recipients(roots.path() + "/peer", 2).find("header@example.test"), std::string::npos);
    EXPECT_FALSE(fs::exists(roots.path() + "/peer/3.env"));  // the other one is not mailed
    EXPECT_NE(desk.PdfText("Ana Núñez").find("Ana Núñez"),
              std::string::npos) << cups.Errors();
}

} // namespace
