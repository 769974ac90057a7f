// The library day of the top README: its `sh` blocks, taken from README.md as they stand, run
// against Server on a fresh demo pool, and each answer checked against the `text` block after
// them. The commands run in a folder laid out as the source tree is after `make run`
// (build/release/... and build/demo-runtime, here links to the test build's programs and the
// test's runtime); PORT holds the test Server's port. Server is stopped as by Ctrl-C before the
// block that runs Console, as the README says.
//
// The README's recovery of a pool that cannot be repaired, on the demo as `make run` builds
// it (scripts/run-demo, with its first save): a loan, then a failed sync of the pool's redo log
// in a process that has the pool open, then the README's Console steps, then Server again.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/storage/dbm.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

struct Step {
    std::vector<std::string> commands; // the lines of an sh block
    std::vector<std::string> answer;   // the lines of the text block after it
};

// The sh and text blocks of a README section (its heading line as it begins).
std::vector<Step> readSection(const std::string &readme, const std::string &heading) {
    std::vector<Step> steps;
    std::istringstream in(readme);
    std::string line;
    bool inSection = false;
    std::string block; // "sh", "text" or "" outside a block
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        if (block.empty()) {
            if (line.rfind(heading, 0) == 0) inSection = true;
            else if (inSection && (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0))
                break;
            else if (inSection && line.rfind("```", 0) == 0) {
                block = line.substr(3);
                lines.clear();
            }
            continue;
        }
        if (line.rfind("```", 0) != 0) {
            lines.push_back(line);
            continue;
        }
        if (block == "sh") steps.push_back({lines, {}});
        else if (block == "text" && !steps.empty()) steps.back().answer = lines;
        block.clear();
    }
    return steps;
}

std::string rtrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// A line of an answer: "..." inside it stands for any text.
bool lineMatches(const std::string &pattern, const std::string &line) {
    std::string re;
    std::string p = rtrim(pattern);
    for (size_t i = 0; i < p.size(); ++i) {
        if (p.compare(i, 3, "...") == 0) {
            re += ".*";
            i += 2;
        } else if (std::string("\\^$.|?*+()[]{}").find(p[i]) != std::string::npos) {
            re += '\\';
            re += p[i];
        } else {
            re += p[i];
        }
    }
    return std::regex_match(rtrim(line), std::regex(re));
}

// The answer's runs of lines between lines "..." each stand in the output one after another,
// the runs in their order.
testing::AssertionResult answers(const std::vector<std::string> &answer, const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::vector<std::vector<std::string>> runs(1);
    for (const std::string &a : answer) {
        if (rtrim(a) == "...") runs.emplace_back();
        else runs.back().push_back(a);
    }
    size_t from = 0;
    for (const auto &run : runs) {
        if (run.empty()) continue;
        bool found = false;
        for (size_t at = from; at + run.size() <= lines.size() && !found; ++at) {
            size_t k = 0;
            while (k < run.size() && lineMatches(run[k], lines[at + k]))
                ++k;
            if (k == run.size()) {
                found = true;
                from = at + run.size();
            }
        }
        if (!found)
            return testing::AssertionFailure() << "no lines \"" << run.front() << "\"... (from line "
                                               << from + 1 << ") in:\n"
                                               << out;
    }
    return testing::AssertionSuccess();
}

bool isAssignment(const std::string &line) {
    static const std::regex assignment("^[A-Za-z_][A-Za-z0-9_]*=.*");
    return std::regex_match(line, assignment);
}

std::string runShell(const std::string &dir, const std::string &script, int port) {
    std::string file = dir + "/step.sh";
    std::ofstream(file) << script;
    std::string command = "cd '" + dir + "' && PORT=" + std::to_string(port) + " bash '" + file +
                          "' 2>&1";
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST(ReadmeDay, EveryStepAnswersAsTheReadmeSays) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Step> steps = readSection(readme, "### A library day");
    ASSERT_GE(steps.size(), 9u);
    // The day's steps are all there: log in, find, show, lend, return, hold and cancel, a new
    // patron, the request log, an export in Console.
    std::string all;
    for (const Step &s : steps)
        for (const std::string &c : s.commands)
            all += c + "\n";
    for (const char *what : {" C0101", " C1011 ", " C1001 ", " C0441 ", " C0442 ", " C1305 NEW ",
                             " C1305 DELETE ", " C0468 NEW ", "request.log", "EXPORT "})
        EXPECT_NE(all.find(what), std::string::npos) << what;

    DemoRuntime demo;
    ASSERT_TRUE(demo.make(KV_SOURCE_DIR, "kv_readme_"));
    ASSERT_TRUE(demo.setPort());
    ASSERT_TRUE(demo.load());
    ASSERT_TRUE(demo.start(KV_SERVER_PROGRAM));
    WireClient probe;
    ASSERT_TRUE(probe.open(demo.port));
    probe.close();

    // The folder the commands run in, laid out as the source tree after `make run`.
    std::string tree = demo.dir() + "/tree";
    ASSERT_EQ(WIRE_Run("mkdir -p '" + tree + "/build/release/server/requests/wire' '" + tree +
                       "/build/release/programs/console'"),
              0);
    ASSERT_EQ(symlink(KV_SEND_PROGRAM,
                      (tree + "/build/release/server/requests/wire/kv_send").c_str()),
              0);
    ASSERT_EQ(symlink(KV_CONSOLE_PROGRAM, (tree + "/build/release/programs/console/Console").c_str()), 0);
    ASSERT_EQ(symlink(demo.dir().c_str(), (tree + "/build/demo-runtime").c_str()), 0);

    std::string assignments;
    for (const Step &step : steps) {
        std::string script;
        bool console = false;
        for (const std::string &c : step.commands) {
            script += c + "\n";
            if (c.find("$console") != std::string::npos) console = true;
        }
        SCOPED_TRACE(script);
        if (console) demo.server.stop(SIGINT); // Ctrl-C

        std::string out = runShell(tree, assignments + script, demo.port);
        EXPECT_TRUE(answers(step.answer, out));
        for (const std::string &c : step.commands)
            if (isAssignment(c)) assignments += c + "\n";
    }
    demo.remove();
}

// The item a return finds on loan: its flag line ON-LOAN is Y.
bool onLoan(const std::string &returned) {
    static const std::regex flag("flag_val: Y\nflag_line\\[[0-9]+\\]\\.flag_name: ON-LOAN\n");
    return std::regex_search(returned, flag);
}

// Fails a sync in a process of its own that has the demo pool open as Server has it (its
// journal named) and writes a loan record again as it is: with redoLog, the sync of the pool's
// redo log at a commit (the pool is marked for the recovery); without, the first sync of a
// checkpoint (the pool files'), which the redo log covers. The pool files are kept before and
// put back before each try, until the n-th write or sync after the change is the one named.
// true once it failed so.
bool failASync(const std::string &runtime, bool redoLog) {
    namespace fs = std::filesystem;
    const std::string run = runtime + "/run", kept = runtime + "/kept", log = runtime + "/failed_sync.log";
    const std::string named = redoLog ? "SYNC OF THE REDO LOG FAILED" : "SYNC OF THE POOL FILES FAILED";
    fs::create_directories(kept);
    for (const char *f : {"lib", "lib.jnl"})
        fs::copy_file(run + "/" + f, kept + "/" + f, fs::copy_options::overwrite_existing);
    for (int n = 1; n <= 40; ++n) {
        for (const char *f : {"lib", "lib.jnl"})
            fs::copy_file(kept + "/" + f, run + "/" + f, fs::copy_options::overwrite_existing);
        fs::remove(run + "/lib.redo");
        fs::remove(run + "/lib.recover");
        pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || chdir(run.c_str()) != 0) _exit(2);
            DBM_SetRedo(true, 0);
            if (DBM_OpenPool("LIB", "../run/lib", 'U', ' ') != 0) _exit(3);
            if (DBM_SetSave("LIB", "../run/lib.jnl") != 0) _exit(4);
            uint8_t key[4] = {0, 0, 0, 1}, data[DBM_MAX_RECORD];
            DbmDatum k{4, key}, d{sizeof data, data};
            DbmContinuation cont{0, 0, 0};
            if (DBM_Read("LIB", 5, &k, &d, &cont) != 0) _exit(5);
            int rc = 0;
            if (redoLog) {
                if (DBM_Update("LIB", 5, &k, &d) != 0) _exit(6);
                DBM_TestFailAt(n);
                rc = DBM_Commit("LIB");
            } else {
                // Every write starts a checkpoint.
                DBM_SetRedo(true, 1);
                DBM_TestFailAt(n);
                rc = DBM_Update("LIB", 5, &k, &d);
            }
            DBM_TestFailAt(-1);
            DBM_ClosePool("LIB");
            std::fflush(stdout);
            _exit(rc != 0 ? 0 : 7);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            continue;
        if (WIRE_ReadFile(log).find("DBM: POOL=LIB " + named) != std::string::npos &&
            fs::exists(run + "/lib.recover"))
            return true;
    }
    return false;
}

// The source tree after `make run`: the test build's programs where the release build puts
// them, the runtime where `make run` makes it, and `make run` itself as scripts/run starts it
// (the demo's run script on Server), on the test's own port and without the web catalogue.
class MadeRun : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kv_recovery_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        tree = dir + "/tree";
        runtime = tree + "/build/demo-runtime";
        const std::string programs = tree + "/build/release/programs";
        ASSERT_EQ(WIRE_Run("mkdir -p '" + dir + "/run' '" + programs + "/server' '" + programs +
                           "/console' '" + tree + "/build/release/server/requests/wire'"),
                  0);
        ASSERT_EQ(symlink(KV_SERVER_PROGRAM, (programs + "/server/Server").c_str()), 0);
        ASSERT_EQ(symlink(KV_CONSOLE_PROGRAM, (programs + "/console/Console").c_str()), 0);
        ASSERT_EQ(symlink(KV_SEND_PROGRAM, (tree + "/build/release/server/requests/wire/kv_send").c_str()), 0);
        port = WIRE_FreePort();
        ASSERT_GT(port, 0);
        run = dir + "/make-run";
        std::ofstream(run) << "#!/bin/sh\ncd '" << tree << "' && KV_RUNTIME='" << runtime
                           << "' KV_PORT=" << port << " KV_WEB_PORT=none exec '" << KV_SOURCE_DIR
                           << "/scripts/run-demo' '" << programs << "/server/Server'\n";
        ASSERT_EQ(chmod(run.c_str(), 0755), 0);
        desk = "build/release/server/requests/wire/kv_send -p " + std::to_string(port) +
               " -a LENDER -u DESK -w DEMO-DESK -l L-PAT ";
    }
    void TearDown() override {
        server.stop(SIGINT);
        if (!dir.empty()) WIRE_Run("rm -rf '" + dir + "'");
    }
    // `make run` on a runtime without a pool: the pool built, its first save made, served;
    // a loan after the save, then Server stopped as by Ctrl-C.
    void buildAndLend() {
        ASSERT_TRUE(server.start(run, dir));
        ASSERT_TRUE(server.ready(port)) << server.out() << server.err();
        EXPECT_NE(server.out().find("run-demo: the library's first save is in " + runtime + "/run/save"),
                  std::string::npos)
            << server.out() << server.err();
        ASSERT_TRUE(std::filesystem::exists(runtime + "/run/save/DDLIB.SID"));
        std::string lent = desk_("C0441 id=1 barcode=30001000000001");
        ASSERT_NE(lent.find("error_code: 0\n"), std::string::npos) << lent;
        server.stop(SIGINT);
    }
    std::string desk_(const std::string &request) { return runShell(tree, desk + request, port); }
    // `make run` again: Server serves, and a return finds the loan.
    void servesTheLoan() {
        ASSERT_TRUE(server.start(run, dir));
        ASSERT_TRUE(server.ready(port)) << server.out() << server.err();
        std::string returned = desk_("C0442 barcode=30001000000001");
        EXPECT_NE(returned.find("error_code: 0\n"), std::string::npos) << returned;
        EXPECT_TRUE(onLoan(returned)) << returned;
    }
    std::string dir, tree, runtime, run, desk;
    int port = 0;
    WireServer server;
};

// A failed sync of the pool files: Server's next start writes the redo log onto them again,
// repairs the pool and serves it, with the loan answered before.
TEST_F(MadeRun, AFailedSyncOfThePoolFilesIsRedoneWhenServerStarts) {
    ASSERT_NO_FATAL_FAILURE(buildAndLend());
    ASSERT_TRUE(failASync(runtime, false));
    ASSERT_NO_FATAL_FAILURE(servesTheLoan());
    EXPECT_NE(server.out().find("repaired and sound: served again"), std::string::npos) << server.out();
    EXPECT_FALSE(std::filesystem::exists(runtime + "/run/lib.recover"));
}

// A failed sync of the redo log itself: Server does not start and names the recovery; the
// README's steps as they stand bring the library back.
TEST_F(MadeRun, TheReadmesStepsBringTheLibraryBackAfterItsRedoLogFailedToSync) {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Step> steps = readSection(readme, "### When a pool cannot be repaired");
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(buildAndLend());
    ASSERT_TRUE(failASync(runtime, true));

    // Server listens before it looks at its pools: a session start must not be answered.
    ASSERT_TRUE(server.start(run, dir));
    if (server.ready(port)) {
        std::string started = desk_("C0101");
        if (started.find("error_code: 0\n") != std::string::npos)
            FAIL() << "Server serves the marked pool:\n" << started << server.out();
    }
    EXPECT_EQ(server.wait(), 1);
    EXPECT_NE(server.out().find("restore its last save and replay its journal in Console (RESTORE "
                                "POOL=L RECOVER=Y), check it (CHECK POOL=L), then start Server again"),
              std::string::npos)
        << server.out() << server.err();

    std::string script;
    for (const std::string &c : steps[0].commands)
        script += c + "\n";
    SCOPED_TRACE(script);
    EXPECT_TRUE(answers(steps[0].answer, runShell(tree, script, port)));
    EXPECT_FALSE(std::filesystem::exists(runtime + "/run/lib.recover"));
    ASSERT_NO_FATAL_FAILURE(servesTheLoan());
}

} // namespace
