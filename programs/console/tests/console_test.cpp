// The program Console driven as a person would: through a pseudo terminal on the demo
// runtime, and with a command file on standard input. The printer's column widths are
// checked in this process.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/console/console.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"

namespace {

// One Console process on a pseudo terminal, its working directory the runtime's "run".
class Terminal {
public:
    explicit Terminal(const std::string &dir) {
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            execl(KV_CONSOLE_PROGRAM, "Console", static_cast<char *>(nullptr));
            _exit(121);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // Reads until text appears after what earlier waits consumed; false when the program
    // ends or the bounded wait runs out first.
    bool waitFor(const std::string &text) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            size_t at = seen_.find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                limit - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            seen_.append(buf, static_cast<size_t>(n));
        }
    }
    void type(const std::string &text) {
        std::string line = text + "\r";
        ASSERT_EQ(write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    // Reads to the end of the output, then the exit status.
    int status() {
        char buf[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) break;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            seen_.append(buf, static_cast<size_t>(n));
        }
        int st = 0;
        waitpid(pid_, &st, 0);
        waited_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    const std::string &seen() const { return seen_; }

private:
    int fd_ = -1;
    pid_t pid_ = -1;
    bool waited_ = false;
    std::string seen_;
    size_t consumed_ = 0;
};

std::string runDir() { return battest::DemoRuntime::get().dir() + "/run"; }

TEST(ConsoleTerminal, StartAsksUserAndPasswordAndThePasswordNeverShows) {
    Terminal t(runDir());
    ASSERT_TRUE(t.waitFor("Korvella 5.0 Batch Service")) << t.seen();
    ASSERT_TRUE(t.waitFor("User: ")) << t.seen();
    t.type("sys");
    ASSERT_TRUE(t.waitFor("Password: ")) << t.seen();
    t.type("DEMO-ADMIN");
    ASSERT_TRUE(t.waitFor("CMD> ")) << t.seen();
    t.type("HELP");
    ASSERT_TRUE(t.waitFor("GET_INFO")) << t.seen();
    ASSERT_TRUE(t.waitFor("CMD> "));
    t.type("FOO");
    ASSERT_TRUE(t.waitFor("Invalid command \"FOO\" - type \"help\" for list of services")) << t.seen();
    ASSERT_TRUE(t.waitFor("CMD> "));
    t.type("* a comment");
    t.type("");
    t.type("END");
    EXPECT_EQ(t.status(), 0);
    EXPECT_EQ(t.seen().find("DEMO-ADMIN"), std::string::npos) << t.seen();
}

TEST(ConsoleTerminal, ThreeFailedLoginsOverTheRunEndIt) {
    Terminal t(runDir());
    // A wrong password at the start is asked again; a LOGIN line at the prompt counts too.
    ASSERT_TRUE(t.waitFor("User: "));
    t.type("SYS");
    ASSERT_TRUE(t.waitFor("Password: "));
    t.type("wrong");
    ASSERT_TRUE(t.waitFor("LOGIN : 125 - ")) << t.seen();
    ASSERT_TRUE(t.waitFor("User: ")) << t.seen();
    t.type("LOGIN USER=SYS PASS=DEMO-ADMIN");
    ASSERT_TRUE(t.waitFor("CMD> ")) << t.seen();
    // Only the password is asked when the line names the user.
    t.type("LOGIN USER=sys");
    ASSERT_TRUE(t.waitFor("Password: ")) << t.seen();
    t.type("bad");
    ASSERT_TRUE(t.waitFor("LOGIN : 125 - ")) << t.seen();
    // The failed LOGIN cleared the login: the next command asks again.
    t.type("HELP");
    ASSERT_TRUE(t.waitFor("User: "));
    t.type("SYS");
    ASSERT_TRUE(t.waitFor("Password: "));
    t.type("bad");
    ASSERT_TRUE(t.waitFor("LOGIN : 125 - "));
    ASSERT_TRUE(t.waitFor("Exit after 3 invalid attempts - Sorry")) << t.seen();
    EXPECT_NE(t.status(), 0);
    EXPECT_EQ(t.seen().find("GET_INFO"), std::string::npos);
}

TEST(ConsoleTerminal, EndInEitherCaseExitsWithoutLogin) {
    for (const char *end : {"END", "end"}) {
        Terminal t(runDir());
        ASSERT_TRUE(t.waitFor("User: "));
        t.type(end);
        EXPECT_EQ(t.status(), 0) << end;
        EXPECT_EQ(t.seen().find("Password: "), std::string::npos) << end;
        EXPECT_EQ(t.seen().find("CMD> "), std::string::npos) << end;
    }
}

// Runs Console in dir with the text as standard input; its output and exit status.
struct Piped {
    std::string out;
    int status;
};

Piped runPiped(const std::string &dir, const std::string &input) {
    std::string in = battest::DemoRuntime::get().write("console-input.txt", input);
    std::string command = "cd '" + dir + "' && '" KV_CONSOLE_PROGRAM "' < '" + in + "' 2>&1";
    Piped p{"", -1};
    FILE *f = popen(command.c_str(), "r");
    if (f == nullptr) return p;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        p.out.append(buf, n);
    int st = pclose(f);
    p.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return p;
}

TEST(ConsoleCommandFile, LinesRunInOrderAndTheEndOfInputExitsNormally) {
    struct Case {
        const char *input;
        int status;
        std::vector<const char *> shows;
        std::vector<const char *> hides;
    } cases[] = {
        {"LOGIN USER=SYS PASS=DEMO-ADMIN\nFOO\nHELP\n", 0,
         {"Invalid command \"FOO\"", "GET_INFO"}, {"...", "DEMO-ADMIN"}},
        {"LOGIN USER=SYS PASS=DEMO-ADMIN\nHELP", 0, {"GET_INFO"}, {}},
        {"LOGIN USER=SYS PASS=bad\nLOGIN USER=SYS PASS=bad\nLOGIN USER=SYS PASS=bad\nHELP\n", 1,
         {"LOGIN : 125 - ", "Exit after 3 invalid attempts - Sorry"}, {"GET_INFO", "bad"}},
        {"LOGIN USER=DESK PASS=DEMO-DESK\nEND\nHELP\n", 0, {"CMD> "}, {"GET_INFO"}},
        // A command file may answer the start's questions instead: user, then password.
        {"sys\nDEMO-ADMIN\nHELP\n", 0, {"GET_INFO"}, {"LOGIN : ", "DEMO-ADMIN"}},
        {"SYS\nwrong\nSYS\nDEMO-ADMIN\nHELP\n", 0, {"LOGIN : 125 - ", "GET_INFO"}, {}},
        // The shutdown setter of Console has no effect: nothing printed, the run goes on.
        {"LOGIN USER=SYS PASS=DEMO-ADMIN\nDOWN\nSETSHUT TIME=01:00\nHELP\n", 0, {"GET_INFO"},
         {"DOWN :", "SETSHUT TIME=01:00 :", "---"}},
        // The serials jobs have their services in Console too.
        {"LOGIN USER=SYS PASS=DEMO-ADMIN\nBIND_VOLS POOL=L SUBLIB=NOBIND\n", 0, {"0 titles printed"},
         {"service is not there"}},
    };
    for (const Case &c : cases) {
        Piped p = runPiped(runDir(), c.input);
        EXPECT_EQ(p.status, c.status) << c.input << p.out;
        for (const char *s : c.shows)
            EXPECT_NE(p.out.find(s), std::string::npos) << c.input << " shows " << s << p.out;
        for (const char *s : c.hides)
            EXPECT_EQ(p.out.find(s), std::string::npos) << c.input << " hides " << s << p.out;
    }
}

// The commands a person tries first, each with its one-line outcome.
TEST(ConsoleCommands, HelpSearchesDisplaysAndNamesWhatIsMissing) {
    struct Case {
        const char *lines;
        std::vector<const char *> shows;
        std::vector<const char *> hides;
    } cases[] = {
        // HELP and a command: its parameters from the command table, not the list of names.
        {"HELP SEARCH\n",
         {"SEARCH\n", "  QUERY  required - search query",
          "  POOL  optional, default: the pool of the last command", "  FILE  required"},
         {"XNEWREC", "Invalid command"}},
        {"help list\n", {"  FORMAT  required", "  SELECT  optional, default: IDN=1 < *"}, {}},
        // Every command has its list, with the defaults its handler applies.
        {"HELP IMPORT\n",
         {"  DATA  required", "  DOUBLE  optional, default: R - ", "  KEY  optional, default: 020/c"},
         {"no parameter list"}},
        {"HELP PAY_LIST\n", {"  SELECT  required", "  OUTPUT  optional, default: paylist"}, {}},
        {"HELP NOSUCH\n", {"Invalid command \"NOSUCH\" - type \"help\" for list of services"},
         {"XNEWREC"}},
        // DISPLAY after SEARCH shows a record of the set the search made.
        {"SEARCH POOL=L FILE=BIB QUERY=\"IDN=1\"\nDISPLAY NO=1\n",
         {"1 record found", "How to program a computer", "DISPLAY done"}, {" : 555 - "}},
        {"SEARCH POOL=L FILE=BIB QUERY=\"WTI=computer\"\nLIST_SET\n",
         {" records found", "LIST_SET done"}, {" : 555 - ", " : 11 - "}},
        // A search without hits says so.
        {"SEARCH POOL=L FILE=BIB QUERY=\"WTI=zzqqxxnothing\"\n", {"0 records found"}, {" : "}},
        // A missing required parameter is named, never "not there".
        {"LIST POOL=L FILE=BIB\n",
         {"LIST POOL=L FILE=BIB : 14 - The required parameter FORMAT is missing"},
         {"not there", "LIST done"}},
        {"SEARCH POOL=L FILE=BIB\n",
         {"SEARCH POOL=L FILE=BIB : 14 - The required parameter QUERY is missing"},
         {"not there", "records found"}},
        {"EXPORT POOL=L FILE=BIB\n", {" : 14 - The required parameter DATA is missing"},
         {"not there"}},
    };
    for (const Case &c : cases) {
        std::string input = std::string("LOGIN USER=SYS PASS=DEMO-ADMIN\n") + c.lines + "END\n";
        Piped p = runPiped(runDir(), input);
        EXPECT_EQ(p.status, 0) << c.lines << p.out;
        for (const char *s : c.shows)
            EXPECT_NE(p.out.find(s), std::string::npos) << c.lines << " shows " << s << p.out;
        for (const char *s : c.hides)
            EXPECT_EQ(p.out.find(s), std::string::npos) << c.lines << " hides " << s << p.out;
    }
}

TEST(ConsoleCommands, AnExportSaysHowManyRecordsWentWhere) {
    Piped p = runPiped(runDir(), "LOGIN USER=SYS PASS=DEMO-ADMIN\n"
                                 "EXPORT POOL=L FILE=BIB DATA=titles.out FROM=1 TO=3\nEND\n");
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("3 records exported to "), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("titles.out\n"), std::string::npos) << p.out;
}

TEST(ConsoleCommandFile, TheEndOfInputClosesThePools) {
    Piped p = runPiped(runDir(), "LOGIN USER=SYS PASS=DEMO-ADMIN\nGET_INFO WHAT=TABHEADER\n");
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_EQ(p.out.find(" : "), std::string::npos) << p.out;
    // Console is gone and left the pool closed: it opens here for update.
    COMM.current_pool = COMM.appl_dict.pools;
    EXPECT_GE(BAT_PoolOpen('U', 'N'), 0);
    EXPECT_EQ(BAT_PoolClose(), 0);
}

TEST(ConsoleCommandFile, TooManyParametersAreRefusedNotCut) {
    std::string line = "HELP";
    for (int i = 0; i < BAT_MAX_PARMS + 1; ++i)
        line += " P" + std::to_string(i) + "=x";
    Piped p = runPiped(runDir(), "LOGIN USER=SYS PASS=DEMO-ADMIN\n" + line + "\nEND\n");
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find(" : 11 - "), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("GET_INFO"), std::string::npos) << p.out;
}

TEST(ConsoleCommandFile, UnreadableConfigurationEndsWithAFailure) {
    // No ../etc/korvella.cfg seen from this folder.
    std::string dir = battest::DemoRuntime::get().dir() + "/data/nowhere";
    mkdir(dir.c_str(), 0700);
    Piped p = runPiped(dir, "END\n");
    EXPECT_NE(p.status, 0);
    EXPECT_NE(p.out.find("Configuration : "), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("CMD> "), std::string::npos) << p.out;
}

// A window line of columns with the given widths (per cent) and values.
std::string windowLine(const std::vector<std::pair<int, std::string>> &columns) {
    std::string body;
    for (const auto &[w, v] : columns) {
        char head[14];
        std::snprintf(head, sizeof head, "%04zu%03d      ", v.size() + 13, w);
        body += head + v;
    }
    char head[9];
    std::snprintf(head, sizeof head, "%04zu%03zuD", body.size() + 8, columns.size());
    return head + body;
}

TEST(ConsolePrinter, ColumnsTakeTheirShareOfTheLineCutOrPadded) {
    std::string longText(60, 'x');
    std::string line = windowLine({{50, "abc"}, {30, longText}, {20, "z"}});
    testing::internal::CaptureStdout();
    BAT_PrintWindowLine(line.data(), static_cast<int>(line.size()));
    std::string out = testing::internal::GetCapturedStdout();
    // (80 - 3) x 50 / 100 = 38, x 30 = 23, x 20 = 15.
    std::string want = "abc" + std::string(35, ' ') + " " + std::string(23, 'x') + " z" +
                       std::string(14, ' ') + "\n";
    EXPECT_EQ(out, want);
}

TEST(ConsolePrinter, ABrokenEntryIsNotReadPast) {
    std::string line = windowLine({{100, "abc"}});
    line[8] = '9'; // element length 9xxx, beyond the entry
    testing::internal::CaptureStdout();
    BAT_PrintWindowLine(line.data(), static_cast<int>(line.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
}

} // namespace

namespace {

// A reply of n one-column lines "line 1" ... "line n".
BatchReply replyOf(int n) {
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 50000);
    for (int i = 1; i <= n; ++i) {
        std::string l = windowLine({{100, "line " + std::to_string(i)}});
        MEM_DataMoveX(&reply.reply, static_cast<uint32_t>(l.size()), 1000, l.data());
    }
    reply.number_lines = n;
    return reply;
}

TEST(ConsolePrinter, ALongReplyWaitsForAKeyAfterEveryTwentiethLineAtATerminal) {
    // Standard input becomes a terminal whose two Enter keys are typed ahead.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int savedIn = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(slave, STDIN_FILENO), STDIN_FILENO);
    ASSERT_EQ(write(master, "\n\n", 2), 2);
    BatchReply reply = replyOf(45);
    testing::internal::CaptureStdout();
    BAT_ReplyPrint(&reply);
    std::string out = testing::internal::GetCapturedStdout();
    dup2(savedIn, STDIN_FILENO);
    close(savedIn);
    close(slave);
    close(master);
    std::clearerr(stdin);
    MEM_DataFree(&reply.reply);
    auto at = [&](int i) {
        std::string l = "line " + std::to_string(i);
        return l + std::string(79 - l.size(), ' ') + "\n";
    };
    std::string want = "---\n";
    for (int i = 1; i <= 45; ++i) {
        want += at(i);
        if (i == 21 || i == 41) want += "\n...";
    }
    want += "---\n";
    EXPECT_EQ(out, want);
}

TEST(ConsolePrinter, APipedReplyNeverWaits) {
    BatchReply reply = replyOf(45);
    testing::internal::CaptureStdout();
    BAT_ReplyPrint(&reply);
    std::string out = testing::internal::GetCapturedStdout();
    MEM_DataFree(&reply.reply);
    EXPECT_EQ(out.find("..."), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 47);
}

} // namespace
