// Batch log, job protocol and console lines.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/msg.h"
#include "server/services/sys.h"

namespace {

using battest::DemoRuntime;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class Msg : public testing::Test {
protected:
    void SetUp() override {
        rt_ = &DemoRuntime::get();
        SYS_GEN("", "ENG", 0);
        // A non-null argument turns the console echo on; the test of the silent mode passes
        // nullptr, so TearDown sets it again.
        BAT_MsgQuiet(this);
        char path[BAT_PATH_MAX];
        ASSERT_EQ(BAT_ProtPath(0, path, sizeof path), 0);
        prot_ = path;
        log_ = rt_->dir() + "/run/util.log";
    }
    void TearDown() override { BAT_MsgQuiet(this); }
    // Runs the writes with log and protocol of job 0 open; what reached standard output.
    template <typename F> std::string write(F f) {
        testing::internal::CaptureStdout();
        BAT_MsgOpen(nullptr);
        BAT_MsgProtOpen(0);
        f();
        // Closing comes before the return, so that the callers read complete files from disk.
        BAT_MsgClose();
        return testing::internal::GetCapturedStdout();
    }
    DemoRuntime *rt_ = nullptr;
    std::string prot_, log_;
};

TEST_F(Msg, JobZeroProtocolAndLineDestinations) {
    EXPECT_EQ(prot_, "../run/prot.0000");
    // The log keeps the lines of earlier jobs and tests, so its length up to here is cut off
    // below.
    std::string logBefore = DemoRuntime::read(log_);
    std::string out = write([] {
        BAT_MsgProt("prot only", 0);
        BAT_TxtLog("log and console", 0);
        BAT_MsgError("EXPORT", -151);
        BAT_MsgError("NAME", 0);
        BAT_MsgText("pool", 150);
        BAT_MsgText("ignored", 99); // a text without "%s"
        BAT_MsgJob(7, "EXPORT", -151);
        BAT_MsgJob(7, nullptr, 0);
        BAT_MsgJob(7, "EXPORT", 5);
    });
    std::string prot = DemoRuntime::read(prot_);
    std::string log = DemoRuntime::read(log_).substr(logBefore.size());
    EXPECT_TRUE(has(prot, "prot only\n"));
    EXPECT_FALSE(has(out, "prot only"));
    EXPECT_FALSE(has(log, "prot only"));
    EXPECT_TRUE(has(log, "log and console\n"));
    EXPECT_TRUE(has(out, "log and console\n"));
    EXPECT_FALSE(has(prot, "log and console"));
    // Codes are passed negative and shown positive: -151 gives "EXPORT : 151 - " and the text of
    // message 151.
    std::string error = std::string("EXPORT : 151 - ") + MSG_Text("Common", 151) + "\n";
    EXPECT_TRUE(has(prot, error));
    EXPECT_TRUE(has(out, error));
    EXPECT_FALSE(has(log, "EXPORT : 151"));
    EXPECT_TRUE(has(prot, "NAME : 0 - \n"));
    // The first argument fills the %s of text 150; text 99 has none and is written alone, without
    // the word ignored.
    EXPECT_TRUE(has(prot, "The pool was last saved on pool\n"));
    EXPECT_TRUE(has(prot, "\nNothing to do\n"));
    EXPECT_TRUE(has(prot, "JOB 000007 EXPORT 20"));
    EXPECT_TRUE(has(prot, " CANCELLED: 0151\n"));
    EXPECT_TRUE(has(log, " CANCELLED: 0151\n"));
    EXPECT_TRUE(has(prot, " END\n"));
    // Two blanks after the number would mean a job line with an empty name, which the nullptr call
    // must not produce.
    EXPECT_FALSE(has(prot, "JOB 000007  "));
}

TEST_F(Msg, LongTextsAreCutAndEchoOffIsSilent) {
    std::string longText(1500, 'x');
    std::string out = write([&] { BAT_MsgText(longText.c_str(), 0); });
    std::string prot = DemoRuntime::read(prot_);
    // 1500 characters are cut to 1023 plus the line end, in the file and on the console alike.
    EXPECT_EQ(prot, std::string(1023, 'x') + "\n");
    EXPECT_EQ(out, prot);
    std::string util(300, 'y');
    write([&] { BAT_MsgProt(util.c_str(), 150); });
    // 200 of the 300 characters and a line end. The 1024 bytes of the first write are gone, so
    // opening the protocol starts it anew.
    EXPECT_EQ(DemoRuntime::read(prot_).size(), 201u);

    BAT_MsgQuiet(nullptr);
    out = write([] {
        BAT_MsgLog("quiet", 0);
        BAT_MsgText("quiet", 0);
        BAT_MsgError("quiet", -11);
        BAT_MsgJob(1, "QUIET", 1);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(BAT_MsgConfirm("sure?", 0), 0);
    // Silence concerns the console; the protocol still gets the lines.
    EXPECT_TRUE(has(DemoRuntime::read(prot_), "quiet"));
}

TEST_F(Msg, PasswordsNeverReachAFileOrTheConsole) {
    // The rows fix where a secret starts and ends: a quoted value runs to its closing quote,
    // blanks included, and a doubled quote does not close it. A blank after the equals sign does
    // not hide the value from the masking. BYPASS stays, since PASS has to begin the word.
    struct Row {
        const char *text;
        const char *masked;
    } rows[] = {
        {"USER_ADD USER=ANN PASS=Secret1 GROUP=1", "USER_ADD USER=ANN PASS=*** GROUP=1"},
        {"X password=\"two words\" Y=1", "X password=*** Y=1"},
        {"X PASS= Secret2", "X PASS=***"},
        {"X PASSWORD=\"a\"\"b\" Y=2", "X PASSWORD=*** Y=2"},
        {"X BYPASS=keep", "X BYPASS=keep"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        char out[BAT_MSG_LINE];
        BAT_MaskSecrets(row.text, out, sizeof out);
        EXPECT_STREQ(out, row.masked);
    }
    std::string logBefore = DemoRuntime::read(log_);
    std::string console = write([] {
        BAT_MsgLog("USER_ADD USER=ANN PASS=Secret1", 0);
        BAT_MsgError("USER_UPD USER=ANN PASSWORD=Secret2", -11);
    });
    battest::BatchRun r =
        rt_->run("SYS", "DEMO-ADMIN", "USER_ADD USER=ANN PASS=Secret3 PASSWORD=Secret4");
    std::string all = console + DemoRuntime::read(prot_) + DemoRuntime::read(log_) + r.console +
                      r.protocol;
    for (const char *secret : {"Secret1", "Secret2", "Secret3", "Secret4"})
        EXPECT_FALSE(has(all, secret)) << secret;
    // Proves that the line was written at all; otherwise the checks above would also pass on empty
    // files.
    EXPECT_TRUE(has(all, "USER_UPD USER=ANN PASSWORD=*** : 11 - "));
}

TEST_F(Msg, ConsoleLinesAndConfirmation) {
    std::string input = rt_->write("run/console.txt", "abcdef\n*skip me\nabc\nlast");
    ASSERT_NE(std::freopen(input.c_str(), "r", stdin), nullptr);
    std::vector<std::string> got;
    char buf[4];
    while (BAT_ReadLine(buf, sizeof buf) == 0)
        got.push_back(buf);
    // A buffer of 4 takes 3 characters and the terminating zero, so abcdef comes in two pieces,
    // and last as "las" and "t" although no line end follows it.
    EXPECT_EQ(got, (std::vector<std::string>{"abc", "def", "", "abc", "las", "t"}));

    struct Row {
        const char *input;
        int answer;
    } rows[] = {{"maybe\nj\n", 1}, {"\nYes\n", 1}, {"no\n", 0}, {"", 0}, {"what\n", 0}};
    // An answer that is neither yes nor no makes it read the next line, and the end of the input
    // counts as no. The prompt still appears once. Reopening stdin in each round also clears the
    // end-of-file state of the round before.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        input = rt_->write("run/console.txt", row.input);
        ASSERT_NE(std::freopen(input.c_str(), "r", stdin), nullptr);
        testing::internal::CaptureStdout();
        EXPECT_EQ(BAT_MsgConfirm("Delete all?", 0), row.answer);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Delete all?");
    }
}

} // namespace
