// The interpreter as its callers see it: set-up and clearing, exit status, input callback,
// error reports with and without message texts, the step limit and memory held across errors.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/zmachine.h"
#include "server/script/ziz/ziz.h"

namespace {

using ziztest::run;
using ziztest::runOn;

// Keeps one interpreter set up for the whole test, so successive runOn calls see the symbols that
// earlier ones left. If the set-up fails, the assertion skips the test body, but TearDown still
// runs.
class ZizRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(psisetup(0, 0, 0), 1); }
    void TearDown() override { psiclear(); }
};

// The status is the exit value cut towards zero (-2.9 gives -2), or the error number when the run
// fails. A string as exit value is itself an error, 127. The first exit wins, and one inside a
// procedure ends the whole run.
TEST_F(ZizRun, ExitStatusOfARun) {
    struct Case {
        const char *script;
        int status;
    } cases[] = {
        {"x = 1\n", 0},           {"exit 3\n", 3},        {"exit 0\n", 0},
        {"exit -2.9\n", -2},      {"exit\n", 0},          {"y = 1 + \"a\"\n", 128},
        {"quit\n", 0},            {"x = 1\nexit 7\nexit 8\n", 7},
        {"proc p() exit 5\np()\n", 5}, {"exit \"a\"\n", 127},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(runOn(c.script).status, c.status);
    }
}

// Only the status belongs to a single run: the 3 is gone in the next one, while x is still 4.
TEST_F(ZizRun, NextRunStartsAtZeroAndKeepsSymbols) {
    EXPECT_EQ(runOn("x = 4\nexit 3\n").status, 3);
    ziztest::Result r = runOn("x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\t4\n");
}

TEST_F(ZizRun, ErrorInTheTextEndsTheRun) {
    ziztest::Result r = runOn("x = 1\ny\nx\n");
    EXPECT_EQ(r.status, 122);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "(0/#122): ZIZ Error 122 = \"y\"\n");
}

// The empty second text is taken as the end of input, so the third one, which would print 9, is
// never run.
TEST(ZizInput, EmptyInputTextEndsTheInput) {
    const std::string inputs[] = {"x\n", "", "x = 9\nx\n"};
    ziztest::Result r = ziztest::runWithInput("x = 1\n", inputs, 3);
    EXPECT_EQ(r.out, "\t1\n");
    EXPECT_EQ(r.status, 0);
}

// An error in the script text would end the run, but here the failing y comes from an input text,
// so the next two are still executed and print 3. The status keeps 122 although later items
// succeed.
TEST(ZizInput, AfterTheTextAnErrorDropsOnlyItsItem) {
    const std::string inputs[] = {"y\n", "x = x + 1\n", "x\n"};
    ziztest::Result r = ziztest::runWithInput("x = 2\n", inputs, 3);
    EXPECT_EQ(r.out, "\t3\n");
    EXPECT_EQ(r.err, "(0/#122): ZIZ Error 122 = \"y\"\n");
    EXPECT_EQ(r.status, 122);
}

// Reading resumes after the newline of the faulty line, so x = 5 is dropped together with the
// expression before it.
TEST(ZizInput, ErrorSkipsTheRestOfItsInputLine) {
    const std::string inputs[] = {"x = 1 +* 2 x = 5\n", "x = 3\nx\n"};
    ziztest::Result r = ziztest::runWithInput("", inputs, 2);
    EXPECT_EQ(r.out, "\t3\n");
    EXPECT_EQ(r.status, 103);
}

// Script and input form one stream of characters without a break between them: the 4 that ends the
// script and the 2 that begins the input make the number 42.
TEST(ZizInput, InputTextContinuesTheScriptText) {
    const std::string inputs[] = {"2\nx\n"};
    ziztest::Result r = ziztest::runWithInput("x = 4", inputs, 1);
    EXPECT_EQ(r.out, "\t42\n");
}

// Only the first %s of a message is replaced, with nothing if the error has no argument; %d and a
// second %s stay as they are. Without a text in the tables, the report falls back to the bare
// number, followed by the argument in quotes if there is one.
TEST(ZizReports, WithAndWithoutMessageTexts) {
    ziztest::Config config(0,
                           "(Common)\n0116 = common text %s\n"
                           "(ZIZ)\n0122 = no value: %s\n0127 = %d and %s and %s\n"
                           "0128 = string expected\n");
    struct Case {
        const char *script;
        std::string report;
    } cases[] = {
        {"y\n", "(0/#122): no value: y\n"},
        {"\"a\" + 1\n", "(0/#127): %d and  and %s\n"},
        {"1 + \"a\"\n", "(0/#128): string expected\n"},
        {"x = 1 + 2 2\n", "(0/#103): ZIZ Error 103 = \"syntax error\"\n"},
        {"1 % 0\n", "(0/#114): ZIZ Error 114\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script).err, c.report);
    }
}

// Error 115 has a text only in the Common section, which is used in place of the bare number. It
// has no argument, so its %s vanishes and the full stop stays.
TEST(ZizReports, CommonSectionWhenZizHasNoText) {
    ziztest::Config config(0, "(Common)\n0115 = common text %s.\n(ZIZ)\n0122 = x\n");
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "1+(";
    deep += "1";
    for (int i = 0; i < 300; ++i) deep += ")";
    EXPECT_EQ(run(deep + "\n").err, "(0/#115): common text .\n");
}

TEST(ZizReports, FallbackWithoutArgument) {
    EXPECT_EQ(run("5 / 0\n").err, "(0/#114): ZIZ Error 114\n");
}

TEST(ZizReports, DemoTablesHoldEveryZizText) {
    const std::string demo = std::string(KV_SOURCE_DIR) + "/demo/tables/";
    for (const char *file : {"messages_eng.cfg", "messages_ger.cfg"}) {
        SCOPED_TRACE(file);
        int set = PAR_ReadFile((demo + file).c_str(), 0);
        ASSERT_GT(set, 0);
        // A new error number outside 102 to 141 needs this range widened, or a missing text goes
        // unnoticed. The keys have four digits with leading zeros, such as 0102.
        for (int n = 102; n <= 141; ++n) {
            char key[8];
            std::snprintf(key, sizeof key, "%04d", n);
            EXPECT_STRNE(PAR_GetString(set, "ZIZ", key), "") << key;
        }
        PAR_FreeMem(set);
    }
}

TEST(ZizSteps, EndlessLoopEndsAtTheLimit) {
    ziztest::Config config(1000);
    ziztest::Result r = run("while (1) {}\n");
    EXPECT_EQ(r.status, 141);
    EXPECT_EQ(r.err, "(0/#141): ZIZ Error 141\n");
    // A loop within the limit runs to its end, and each ziz call has the whole limit.
    psisetup(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        r = runOn("i = 0\nwhile (i < 50) i = i + 1\ni\n");
        EXPECT_EQ(r.out, "\t50\n");
        EXPECT_EQ(r.status, 0);
    }
    psiclear();
}

// With a limit of 500 steps, endless recursion runs out of calls first and gives 117. A loop
// inside a single call uses up the steps instead and gives 141.
TEST(ZizSteps, RecursionWithoutEndEndsToo) {
    ziztest::Config config(500);
    EXPECT_EQ(run("proc p() {\n while (1) p()\n}\np()\n").status, 117);
    EXPECT_EQ(run("proc p() {\n while (1) x = 1\n}\np()\n").status, 141);
}

TEST_F(ZizRun, ErrorsFreeWhatTheItemHeld) {
    const char *script =
        "a[2] = \"x\"\nfunc f(n) {\n auto t\n t = a\n return t + n\n}\nf(\"s\" + \"t\")\n";
    runOn(script);
    // The first run creates a and f, which stay in memory, so the amount to compare with is taken
    // after it. Each later run fails while the array copy t and the joined string "st" are in use,
    // and must come back to the same amount.
    size_t held = zz::memoryHeld();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runOn(script).status, 128);
        EXPECT_EQ(zz::memoryHeld(), held);
    }
}

// All runs share one interpreter, so anything left over from a failed definition would show in the
// next run. The failed redefinition of f must leave the old one in force, which still returns 1.
TEST_F(ZizRun, AbandonedDefinitionLeavesNoHalfRoutine) {
    EXPECT_EQ(runOn("func f() return 1\n").status, 0);
    EXPECT_EQ(runOn("func f(a) return (\n").status, 103);
    EXPECT_EQ(runOn("f()\n").out, "\t1\n");
    EXPECT_EQ(runOn("func g(a, b) {\n auto c\n c = 1 +\n}\n").status, 103);
    // g was never defined: it is a plain name again, and a, b, c are no locals.
    EXPECT_EQ(runOn("g = 2\ng\na = 3\na\n").out, "\t2\n\t3\n");
    EXPECT_EQ(runOn("func h(a, a) return 1\n").status, 107);
    EXPECT_EQ(runOn("b = 4\nb\n").out, "\t4\n");
}

// The three sizes are the evaluation stack, the instruction array and the call frames, each made
// small in turn. With 5 frames, f(3) makes four active calls and fits, while f(4) needs a fifth
// and ends with 117.
TEST(ZizSetup, SizesAndFailures) {
    ASSERT_EQ(psisetup(10, 0, 0), 1);
    EXPECT_EQ(runOn("1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1))))))))))\n").status, 115);
    psiclear();
    ASSERT_EQ(psisetup(0, 20, 0), 1);
    EXPECT_EQ(runOn("1+1+1+1+1+1+1+1+1+1+1\n").status, 126);
    psiclear();
    ASSERT_EQ(psisetup(0, 0, 5), 1);
    EXPECT_EQ(runOn("func f(n) if (n > 0) return f(n - 1) else return 0\nf(3)\n").out, "\t0\n");
    EXPECT_EQ(runOn("f(4)\n").status, 117);
    psiclear();

    // A size above the maximum is refused with 0. A set-up that fails in an allocation also
    // returns 0, and must give back what it had obtained by then, hence the check for 0 bytes
    // held.
    EXPECT_EQ(psisetup(ZIZ_MAX_STACK + 1, 0, 0), 0);
    MEM_TestFailAlloc(2);
    EXPECT_EQ(psisetup(0, 0, 0), 0);
    MEM_TestFailAlloc(0);
    EXPECT_EQ(zz::memoryHeld(), 0u);
    // A ziz call on an idle interpreter sets it up with the default sizes.
    EXPECT_EQ(runOn("1 + 1\n").out, "\t2\n");
    psiclear();
    EXPECT_EQ(zz::memoryHeld(), 0u);
}

// A German locale (decimal comma), compiled into a temporary folder when the system has none.
bool germanLocale(std::string &folder) {
    // folder stays empty on this path, which tells the caller that there is nothing to delete.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return true;
    // mkdtemp writes the final name into its argument, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/kv_zizl_XXXXXX";
    folder = mkdtemp(tmpl);
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    // LOCPATH makes setlocale look in the new folder. The caller has to unset it and remove the
    // folder.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(ZizOutput, NumbersUseTheCLocale) {
    std::string folder;
    bool german = germanLocale(folder);
    if (german) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        EXPECT_STREQ(probe, "1,5"); // the locale is in force outside the run
    }
    ziztest::Result r = run("1.5 + 1\n2.25e1\n");
    // The locale and LOCPATH belong to the whole process, so they are put back before anything
    // else. This must stay ahead of GTEST_SKIP, which returns from the test at once.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!folder.empty()) std::filesystem::remove_all(folder);
    if (!german) GTEST_SKIP() << "no German locale";
    EXPECT_EQ(r.out, "\t2.5\n\t22.5\n");
}

TEST(ZizOutput, WithoutCallbacksOutputGoesToTheStandardStreams) {
    psisetup(0, 0, 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const char text[] = "\"out\"\ny\n";
    // With null callbacks, printed values go to stdout and reports to stderr, so each stream is
    // captured and compared on its own.
    int status = ziz(static_cast<int>(std::strlen(text)), text, 'N', nullptr, nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    psiclear();
    EXPECT_EQ(status, 122);
    EXPECT_EQ(out, "\t\"out\"\n");
    EXPECT_EQ(err, "(0/#122): ZIZ Error 122 = \"y\"\n");
}

} // namespace
