// The program Spooler itself, copied into an installation tree of its own and run headless: it
// answers the sibling commands of another installed program over the per-user socket (1 a
// probe, 31 a reload, 7 unknown, 32 the end), a second start brings the first forward and ends
// with 0, and an unknown back end ends with 2 (its library unreachable: each cycle's list fails
// and is logged). Beside the demo Server it logs in with the user's saved login and prints the
// waiting file on the default printer of a CUPS scheduler of the test's own, SIGTERM ends it
// with 0, and no password reaches its log or ini files.
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

class SpoolerProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-spooler-prog-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(root_ + "/run");
        fs::permissions(root_ + "/run", fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources", root_ + "/resources",
                 fs::copy_options::recursive);
        fs::create_directories(root_ + "/apps/vembacom/bin");
        fs::create_directories(root_ + "/apps/lender/bin");
        spooler_ = root_ + "/apps/vembacom/bin/spooler";
        sender_ = root_ + "/apps/lender/bin/lender"; // an installed sibling that sends commands
        fs::copy_file(KV_SPOOLER, spooler_);
        fs::copy_file(KV_SIBLING_PEER, sender_);
        std::ofstream(root_ + "/vembacom/tab/vembacom.ini")
            << "[Main]\nVersion=5.0\n[PrintDaemon]\nLibraries=L-BIB\nSleepTime=300\n";
        std::string name = "Demo library";
        name.resize(31, ' ');
        std::ofstream(root_ + "/vembacom/tab/library.ini") << name << "L-BIB 127.0.0.1:1\n";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    pid_t Start(const std::string &option) {
        std::string arg = option;
        char *argv[] = {spooler_.data(), arg.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, spooler_.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    }
    // The sender's "<answer> <text>" line for the command.
    std::string Send(int command) {
        std::string log = root_ + "/send.out";
        fs::remove(log);
        RunTool({sender_, "send", "5", std::to_string(command)}, log);
        std::string out = ReadText(log);
        return out.substr(0, out.find(' '));
    }
    // The exit code, waited for up to a generous bound; -1 when it did not end.
    static int Exit(pid_t pid) {
        for (int i = 0; i < 1200; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            ::poll(nullptr, 0, 100);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    std::string root_, spooler_, sender_;
};

TEST_F(SpoolerProgram, OneCopyAnsweringItsSiblings) {
    pid_t first = Start("--ui=headless");
    // Up once its socket answers the probe, and once its first cycle has logged.
    std::string log = root_ + "/vembacom/files/spooler.log";
    for (int i = 0; i < 600 && (Send(1) != "0" ||
                                ReadText(log).find("could not be listed") == std::string::npos);
         ++i)
        ::poll(nullptr, 0, 100);
    EXPECT_EQ(Send(1), "0");
    EXPECT_NE(ReadText(log).find("Print cycle 0 started"), std::string::npos) << ReadText(log);
    EXPECT_NE(ReadText(log).find("Library L-BIB, target : the print files could not be listed"),
              std::string::npos);
    // A second start brings the first forward and ends.
    EXPECT_EQ(Exit(Start("--ui=headless")), 0);
    EXPECT_EQ(Send(31), "1");
    EXPECT_EQ(Send(7), "-3");
    EXPECT_EQ(Send(32), "1");
    EXPECT_EQ(Exit(first), 0);
    EXPECT_EQ(Exit(Start("--ui=nothing")), 2);
}

// No print.ini row names a printer: the printout goes to the scheduler's default destination,
// a cups-pdf queue, through lp without -d; then SIGTERM ends the program with 0.
TEST_F(SpoolerProgram, SavedLoginAWaitingFileOnTheDefaultPrinterAndSigterm) {
    TestCupsScheduler cups;
    if (!TestCupsScheduler::PdfPrinterInstalled())
        GTEST_SKIP() << "printer-driver-cups-pdf missing (scripts/install-deps)";
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddPdfQueue("KVPDF", true)) << cups.Errors();
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_spooler_prog_"));
    ClientServerSetup setup;
    setup.clientMain = "Version = 5.0\n";
    ASSERT_TRUE(server.Start(setup, 5)) << server.Errors();
    // The print command keeps the arguments and a copy of the PDF before lp sends it.
    std::string kept = root_ + "/sent.pdf", args = root_ + "/lp.args";
    std::string lp = root_ + "/lp-recorder";
    std::ofstream(lp) << "#!/bin/sh\necho \"$@\" > '" << args
                      << "'\nfor a; do last=\"$a\"; done\ncp \"$last\" '" << kept
                      << "'\nexec lp \"$@\"\n";
    fs::permissions(lp, fs::perms::owner_all);
    // The installation is the test's tree (its data root, as the default profile has it), with
    // the client settings the fixture wrote and the demo Server as L-BIB.
    std::string ini = ReadText(DataRoot() + "/vembacom/tab/vembacom.ini");
    std::ofstream(root_ + "/vembacom/tab/vembacom.ini")
        << ini << "[PrintDaemon]\nLibraries=L-BIB\nSleepTime=300\n[Print]\nLpCommand=" << lp
        << "\n";
    std::string name = "Demo library";
    name.resize(31, ' ');
    std::ofstream(root_ + "/vembacom/tab/library.ini")
        << name << "L-BIB " << server.Address() << "\n";
    SetDataRoot(root_);
    SetInstallRoot(root_);
    SetProgramNumber(5);
    ASSERT_TRUE(SaveTestLogin(5));
    std::string waiting = server.Runtime().dir() + "/run/print/notice.prt";
    std::ofstream(waiting) << "## - PLAIN,L01\nOVERDUE NOTICE\n";
    std::set<std::string> before = TestCupsScheduler::PdfFiles();
    pid_t run = Start("--ui=headless");
    std::string log = root_ + "/vembacom/files/spooler.log";
    for (int i = 0; i < 1200 && ReadText(log).find("Printed") == std::string::npos &&
                    ReadText(log).find("did not print") == std::string::npos;
         ++i)
        ::poll(nullptr, 0, 100);
    EXPECT_NE(ReadText(log).find("Library L-BIB, target : the print files were listed."),
              std::string::npos)
        << ReadText(log);
    EXPECT_NE(ReadText(log).find("Printed"), std::string::npos) << ReadText(log);
    EXPECT_FALSE(fs::exists(waiting));
    // lp without -d, the PDF's text as made.
    EXPECT_EQ(ReadText(args).find("-d"), std::string::npos) << ReadText(args);
    ASSERT_EQ(RunTool({"pdftotext", kept, kept + ".txt"}, root_ + "/pdftotext.log"), 0);
    EXPECT_NE(ReadText(kept + ".txt").find("OVERDUE NOTICE"), std::string::npos);
    // The default queue printed it: cups-pdf's PDF of the job. Its Ghostscript step keeps the
    // glyphs but not their characters, so pdftotext reads a page of text, not the words.
    std::string made = cups.WaitForPdf("KVPDF", before);
    ASSERT_FALSE(made.empty()) << cups.Errors();
    ASSERT_EQ(RunTool({"pdftotext", made, kept + ".out.txt"}, root_ + "/pdftotext.log"), 0);
    EXPECT_GE(ReadText(kept + ".out.txt").size(), std::string("OVERDUE NOTICE").size());
    fs::remove(made);
    // SIGTERM while it waits for the next cycle: a clean end with 0.
    ASSERT_EQ(::kill(run, SIGTERM), 0);
    EXPECT_EQ(Exit(run), 0);
    for (const std::string &file :
         {log, root_ + "/vembacom/tab/vembacom.ini", root_ + "/vembacom/tab/ZadIvi.ini"})
        EXPECT_EQ(ReadText(file).find("DEMO-ADMIN"), std::string::npos) << file;
    SetDataRoot("");
    SetInstallRoot("");
    server.Stop();
    server.Remove();
}

} // namespace
