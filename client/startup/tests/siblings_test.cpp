// Sibling programs: the socket folder, and this test program (a client program of the build
// folder's installation) against the peer program standing for Lender, started for real.
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/core/settings.h"
#include "client/transport/server_connection.h"
#include "client/startup/sibling_requests.h"
#include "client/startup/siblings.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

// Handed to posix_spawn so that the second copy sees the same runtime folder and log path as this
// process.
extern char **environ;
namespace fs = std::filesystem;

namespace {

std::string Padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

std::string MessageLine(const std::string &id, const std::string &text) {
    return Padded(id, 30) + " " + Padded("Sibling", 20) + " " + Padded("O", 3) + "   " + "I" +
           " " + text + "\n";
}

std::string Slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program to its end and gives its standard output.
std::string RunToEnd(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[2048];
        while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// This process plays one client program and the peer plays Lender, program 3. They meet through a
// socket below tmp, and the peer reports what it got through the log file, so the tests can check
// both ends.
class Siblings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kv-siblings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        // Set before any sibling call: the sockets then lie in this test's own folder, apart from
        // those of a client in real use or of another test. The peer inherits it.
        setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
        log = tmp + "/peer.log";
        setenv("KV_PEER_LOG", log.c_str(), 1);
        SetInstallRoot(KV_STARTUP_DIR);
        // The messages of the sibling requests, written whole under a name of this test's own.
        std::string common = std::string(KV_STARTUP_DIR) + "/vembacom/tab/eng";
        fs::create_directories(common);
        std::string part = common + "/message.dat." + std::to_string(getpid());
        // Just two ids are given a text; for others the id itself is shown, which
        // NotRunningAnswersAreShown counts on.
        std::ofstream(part) << MessageLine("DdeUnresolvedMessage", "Unexpected answer %d") +
                                   MessageLine("DdeLenderNotRunning", "Lender is not running");
        // The installation folder is shared by test processes, so the file is swapped in by a
        // rename and a reader gets the old or the new one whole.
        fs::rename(part, common + "/message.dat");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    void TearDown() override {
        // Asks first, as some tests do not start the peer or have ended it already. The peer must
        // be gone before its socket's folder is removed.
        if (FindProgramWindow(3)) SendToSibling(3, 3);
        // The peer ends on command 3; its socket goes with it.
        WaitUntilGone();
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "box not shown: " << text;
        driver.reset();
        app.reset();
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
    // Waits until the peer's socket has gone, 30 s at most.
    static void WaitUntilGone() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (FindProgramWindow(3) && std::chrono::steady_clock::now() < end)
            poll(nullptr, 0, 20);
    }
    // Starts the peer and waits until its socket answers.
    void StartLender() {
        // 2 means newly started; 1 is the answer when a running copy was brought forward and 0
        // when there is nothing to start. A failed ASSERT leaves only this helper, not the calling
        // test.
        ASSERT_EQ(StartSiblingProgram(nullptr, 3), 2);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!FindProgramWindow(3) && std::chrono::steady_clock::now() < end)
            poll(nullptr, 0, 20);
        ASSERT_TRUE(FindProgramWindow(3));
    }
    std::string tmp, log;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};

TEST_F(Siblings, SocketFolderIsTheUsersOwn) {
    std::string folder = SiblingSocketFolder();
    EXPECT_EQ(folder, tmp + "/korvella");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(SiblingSocketPath(3), folder + "/CirculationNuv.50");
    EXPECT_EQ(SiblingSocketPath(7), "");
    // Opened up to others: not used.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(SiblingSocketFolder(), "");
    EXPECT_EQ(SiblingSocketPath(3), "");
    // Without a runtime folder: korvella-<uid> in the temporary folder.
    unsetenv("XDG_RUNTIME_DIR");
    // TMPDIR moves the temporary folder into tmp; for user 1000 the result is korvella-1000 below
    // it.
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(SiblingSocketFolder(), tmp + "/korvella-" + std::to_string(getuid()));
    unsetenv("TMPDIR");
    setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
    // Environment and mode are put back, since TearDown looks for program 3 through this same
    // folder.
    chmod(folder.c_str(), 0700);
}

TEST_F(Siblings, SecondStartBringsTheFirstForward) {
    StartLender();
    std::string lender = SiblingProgramPath(3);
    EXPECT_EQ(lender, std::string(KV_STARTUP_DIR) + "/apps/lender/bin/lender");
    pid_t pid = 0;
    char *argv[] = {lender.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, lender.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(StartSiblingProgram(nullptr, 3), 1);
    EXPECT_EQ(StartSiblingProgram(nullptr, 7), 0);
    // Each line is command, text length and text: command 0 with no text is the call to come
    // forward.
    EXPECT_EQ(Slurp(log), "0 0 \n0 0 \n");  // the second copy's, then ours
}

// Command 1 only asks whether the program runs. It neither starts the peer nor reaches its log.
TEST_F(Siblings, CommandOneSendsNothing) {
    EXPECT_EQ(SendToSibling(3, 1), kSiblingNotRunning);
    EXPECT_FALSE(FindProgramWindow(3));  // nothing started
    StartLender();
    EXPECT_EQ(SendToSibling(3, 1), kSiblingDone);
    EXPECT_EQ(Slurp(log), "");
}

TEST_F(Siblings, LoginTextsAndTheirLimits) {
    StartLender();
    std::string text = "NOSLASH";
    // A login without a slash is refused before the handler runs: the log checked below begins
    // with USER/PW.
    EXPECT_EQ(SendToSibling(3, 4, &text), kSiblingFailed);
    text = "USER/PW";
    EXPECT_EQ(SendToSibling(3, 4, &text), kSiblingDone);
    text.clear();
    EXPECT_EQ(SendToSibling(3, 5, &text), kSiblingDone);
    EXPECT_EQ(text, "prof/USER/PW");
    // Texts are cut at 999 bytes both ways.
    text = std::string(1500, 'x');
    EXPECT_EQ(SendToSibling(3, 44, &text), kSiblingDone);
    EXPECT_EQ(text, std::string(999, 'a'));
    EXPECT_EQ(Slurp(log), "4 7 USER/PW\n5 0 \n44 999 " + std::string(999, 'x') + "\n");
}

TEST_F(Siblings, BroadcastsReachTheRunningPrograms) {
    StartLender();
    LoginState login;
    login.userName = "CLERK";
    login.password = "PW1";
    SetLoginState(login);
    BroadcastLogin();
    BroadcastStationId();
    CloseAllClients(3);
    WaitUntilGone();
    EXPECT_FALSE(FindProgramWindow(3));  // ended by its own close sequence
    // Login, station id and close come in the order of the calls; CLERK/PW1 is nine bytes.
    EXPECT_EQ(Slurp(log), "4 9 CLERK/PW1\n6 0 \n3 0 \n");
}

TEST_F(Siblings, AnotherExecutableGetsNoAnswer) {
    StartLender();
    std::string outsider = std::string(KV_STARTUP_DIR) + "/outside/outsider";
    EXPECT_EQ(RunToEnd(outsider + " send 3 5"), "-3 \n");
    EXPECT_EQ(RunToEnd(outsider + " send 3 4 EVE/SECRET"), "-3 EVE/SECRET\n");  // text kept
    // The same program inside the installation is served.
    EXPECT_EQ(RunToEnd(SiblingProgramPath(3) + " send 3 5"), "0 prof/USER/PW\n");
    // One line for three requests: those from the outsider did not reach the handler.
    EXPECT_EQ(Slurp(log), "5 0 \n");
}

TEST_F(Siblings, RequestToAStoppedProgramStartsIt) {
    // No StartLender here: the push has to start the peer, wait for it and then deliver. The
    // number is filled to nine digits, so the text has 5 + 1 + 9 = 15 bytes.
    EXPECT_EQ(DdePushRecordToLender(nullptr, "LIB01", 123), kSiblingDone);
    EXPECT_EQ(Slurp(log), "42 15 LIB01,000000123\n");
    driver->ExpectBox("Unexpected answer 7", IDOK);
    // The peer reads its answer from offset 6, after "LIB01,", and so returns 7. That is no known
    // answer, hence the box, and the caller still gets the 7.
    EXPECT_EQ(DdePushTextToLender(nullptr, "LIB01", "7"), 7);
}

TEST_F(Siblings, NotRunningAnswersAreShown) {
    // Purveyor's start path does not exist: the push cannot start it.
    // Neither message is in this message.dat: the notice names the id that was shown.
    driver->ExpectBox("WinExecFileNotFound", IDOK);
    driver->ExpectBox("DdePurveyorNotRunning", IDOK);
    EXPECT_EQ(DdePushRecordToPurveyor(nullptr, "LIB01", 5), kSiblingNotRunning);
}

TEST(SiblingTexts, FormsAndParsers) {
    EXPECT_EQ(RecordText("LIB01", 123), "LIB01,000000123");
    EXPECT_EQ(ItemText("LIB01", 123, 10), "LIB01,000000123,000010");
    EXPECT_EQ(CataloguingText("LIB01", 123, false), "000000123,LIB01,N");
    EXPECT_EQ(CataloguingText("LIB01", 123, true), "000000123,LIB01,Y");
    struct Case {
        int answer;
        const char *family, *id;
    } cases[] = {{0, "Lender", ""},
                 {-1, "Registrar", "DdeRegistrarFail"},
                 {-2, "Items", "DdeItemsNotRunning"},
                 {-3, "Farlend", "DdeError"},
                 {-4, "Purveyor", "DdePurveyorModal"},
                 {-5, "Lender", "DdeLenderNoPermission"},
                 {7, "Lender", "DdeUnresolvedMessage"}};
    // The family is put into the id, except for -3 and for answers outside the known ones. 0 needs
    // no message and gives an empty id.
    for (const auto &c : cases) EXPECT_EQ(DdeAnswerMessage(c.family, c.answer), c.id) << c.answer;

    // Filled first, so the empty results show that a null text clears the fields rather than
    // leaving them.
    LibraryText split{"x", "y"};
    SplitLibraryText(&split, nullptr);
    EXPECT_EQ(split.library, "");
    EXPECT_EQ(split.rest, "");
    SplitLibraryText(&split, "LIB01,some text");
    EXPECT_EQ(split.library, "LIB01");
    EXPECT_EQ(split.rest, "some text");
    LibraryDocument d{"x", 9, 9};
    ParseLibraryDocument(&d, nullptr);
    EXPECT_EQ(d.library, "");
    EXPECT_EQ(d.document, 0);
    EXPECT_EQ(d.item, 0);
    ParseLibraryDocumentItem(&d, nullptr);
    EXPECT_EQ(d.item, 0);
    // Leading zeros do not make the number octal: 000000123 is 123 and, further down, 000010 is
    // 10.
    ParseLibraryDocument(&d, "LIB01,000000123");
    EXPECT_EQ(d.library, "LIB01");
    EXPECT_EQ(d.document, 123);
    ParseLibraryDocumentItem(&d, "LIB01,000000123,000010");
    EXPECT_EQ(d.document, 123);
    EXPECT_EQ(d.item, 10);
}

}  // namespace
