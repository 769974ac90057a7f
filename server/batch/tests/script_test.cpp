// RUN_ZIZ and BAT_ExecZIZ on the demo runtime: scripts from its script folder.
#include <string>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"

namespace {

using battest::DemoRuntime;

// The POOL and FILE parameters for a RUN_ZIZ line, taken from the first pool of the loaded
// dictionary and that pool's first file. DemoRuntime::get() runs first because COMM.appl_dict is
// read right after it. The pool contributes one character and the file exactly three, so the file
// name must be at least three characters long.
std::string poolAndFile() {
    DemoRuntime::get();
    ApplDictPool *p = COMM.appl_dict.pools;
    return std::string("POOL=") + p->name[0] + " FILE=" + std::string(p->files->name, 3);
}

TEST(RunZiz, ScriptOutputBecomesProtocolLines) {
    DemoRuntime &rt = DemoRuntime::get();
    rt.write("scripts/three.ziz", "printl(\"one\")\nprint(\"tw\")\nprintl(\"o\")\nprintl(\"three\")\n");
    // print() ends no line: "tw" and the following "o" have to arrive as the single protocol line
    // "two".
    battest::BatchRun r = rt.run("SYS", "DEMO-ADMIN", "RUN_ZIZ " + poolAndFile() + " SCRIPT=three.ziz");
    EXPECT_EQ(r.result, 0) << r.protocol;
    // The command names no SAVE, so SAVE=Y in the protocol is the default.
    EXPECT_NE(r.protocol.find("SCRIPT=three.ziz SAVE=Y\n"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("\none\ntwo\nthree\n"), std::string::npos) << r.protocol;
}

TEST(RunZiz, RefusedOrFailingRunsRunNothing) {
    DemoRuntime &rt = DemoRuntime::get();
    rt.write("scripts/mark.ziz", "printl(\"ran\")\n");
    rt.write("scripts/fails.ziz", "printl(\"ran\")\nexit 7\n");
    // ran tells whether the script's own output reached the protocol. The last row separates a
    // refusal from a failure: fails.ziz prints first and then exits, so its line is there and its
    // exit code 7 is the job's result.
    struct Case {
        const char *user;
        const char *password;
        std::string line;
        int result;
        bool ran;
    } cases[] = {
        {"SYS", "DEMO-ADMIN", "RUN_ZIZ SCRIPT=mark.ziz", BAT_E_MISSING, false},
        {"DESK", "DEMO-DESK", "RUN_ZIZ " + poolAndFile() + " SCRIPT=mark.ziz", -129, false},
        {"SYS", "DEMO-ADMIN", "RUN_ZIZ " + poolAndFile() + " SCRIPT=../etc/korvella.cfg", -11,
         false},
        {"SYS", "DEMO-ADMIN", "RUN_ZIZ " + poolAndFile() + " SCRIPT=" + rt.dir() + "/etc/web.cfg",
         -11, false},
        {"SYS", "DEMO-ADMIN", "RUN_ZIZ " + poolAndFile() + " SCRIPT=missing.ziz", -183, false},
        {"SYS", "DEMO-ADMIN", "RUN_ZIZ " + poolAndFile() + " SCRIPT=fails.ziz", 7, true},
    };
    for (const Case &c : cases) {
        battest::BatchRun r = rt.run(c.user, c.password, c.line);
        EXPECT_EQ(r.result, c.result) << c.line << r.protocol;
        EXPECT_EQ(r.protocol.find("\nran\n") != std::string::npos, c.ran) << c.line << r.protocol;
    }
}

TEST(ExecZiz, PoolAndFileComeBackAfterEveryRun) {
    DemoRuntime &rt = DemoRuntime::get();
    std::string good = rt.write("scripts/good.ziz", "x = 1\n");
    std::string bad = rt.write("scripts/bad.ziz", "exit 5\n");
    ApplDictPool *pool = COMM.appl_dict.pools;
    // The second file where there is one, so that a run falling back to the pool's first file
    // would be noticed.
    ApplDictFile *file = pool->files->next != nullptr ? pool->files->next : pool->files;
    struct Case {
        std::string script;
        int result;
    } cases[] = {{good, 0}, {bad, 5}, {rt.dir() + "/scripts/none.ziz", -183}};
    for (const Case &c : cases) {
        // Set afresh for each script, so that one failed case does not spoil the next.
        COMM.current_pool = pool;
        COMM.current_file = file;
        testing::internal::CaptureStdout();
        int rc = BAT_ExecZIZ(c.script.c_str(), 'N');
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, c.result) << c.script;
        EXPECT_EQ(COMM.current_pool, pool) << c.script;
        EXPECT_EQ(COMM.current_file, file) << c.script;
    }
}

} // namespace
