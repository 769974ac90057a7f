// The library day of the top README: its `sh` blocks, taken from README.md as they stand, run
// against Server on a fresh demo pool, and each answer checked against the `text` block after
// them. The commands run in a folder laid out as the source tree is after `make run`
// (build/release/... and build/demo-runtime, here links to the test build's programs and the
// test's runtime); PORT holds the test Server's port. Server is stopped as by Ctrl-C before the
// block that runs Console, as the README says.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

struct Step {
    std::vector<std::string> commands; // the lines of an sh block
    std::vector<std::string> answer;   // the lines of the text block after it
};

// The sh and text blocks of the README section "A library day".
std::vector<Step> readDay(const std::string &readme) {
    std::vector<Step> steps;
    std::istringstream in(readme);
    std::string line;
    bool inSection = false;
    std::string block; // "sh", "text" or "" outside a block
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        if (block.empty()) {
            if (line.rfind("### A library day", 0) == 0) inSection = true;
            else if (inSection && line.rfind("## ", 0) == 0) break;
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
    std::vector<Step> steps = readDay(readme);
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

} // namespace
