// An external link's outside program: the link's columns, the argument vector of a template
// (the inserted text one argument whatever it holds), the program checks and a real start of a
// stub program that records the arguments it was given.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/search/run_external.h"

namespace fs = std::filesystem;

namespace {

std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(ExternalLink, TheColumnsOfTheLinkText) {
    ExternalLink l = SplitExternalLink(Pad("files.example:2100", 30) + "PD " + "/docs/a b.pdf");
    EXPECT_EQ(l.server, "files.example:2100");
    EXPECT_EQ(l.key, "PD");
    EXPECT_EQ(l.argument, "/docs/a b.pdf");
    ExternalLink local = SplitExternalLink(Pad("", 30) + "WWWhttp://x/?a=1;b");
    EXPECT_EQ(local.server, "");
    EXPECT_EQ(local.key, "WWW");
    EXPECT_EQ(local.argument, "http://x/?a=1;b");
}

TEST(ExternalCommand, TheInsertedTextIsOneArgumentWhateverItHolds) {
    struct Case { const char *tmpl, *inserted; std::vector<std::string> argv; };
    const Case cases[] = {
        {"viewer %s", "a file.pdf", {"viewer", "a file.pdf"}},
        {"viewer %s", "\"quoted", {"viewer", "\"quoted"}},
        {"viewer %s", "x; rm -rf /", {"viewer", "x; rm -rf /"}},
        {"viewer --file=%s -q", "a b", {"viewer", "--file=a b", "-q"}},
        {"\"my viewer\" -x %s", "f", {"my viewer", "-x", "f"}},
        {"viewer -fixed", "ignored", {"viewer", "-fixed"}},  // no "%s": unchanged
        {"viewer %s %s", "a", {"viewer", "a", "%s"}},         // only the first is replaced
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv;
        ASSERT_EQ(ExternalCommandArgs(c.tmpl, c.inserted, &argv), 0) << c.tmpl;
        EXPECT_EQ(argv, c.argv) << c.tmpl;
    }
    std::vector<std::string> argv{"left"};
    EXPECT_EQ(ExternalCommandArgs("%s", "/tmp/rmt1", &argv), -1);  // would run the fetched file
    EXPECT_TRUE(argv.empty());
    EXPECT_EQ(ExternalCommandArgs("  \"%s\"  -x", "f", &argv), -1);
    EXPECT_EQ(ExternalCommandArgs("   ", "f", &argv), -1);
}

TEST(ExternalCommand, StartErrorsMapToTheirMessages) {
    EXPECT_STREQ(ExternalStartMessage(ENOMEM), "WinExecOutOfMemory");
    EXPECT_STREQ(ExternalStartMessage(ENOENT), "WinExecFileNotFound");
    EXPECT_STREQ(ExternalStartMessage(ENOTDIR), "WinExecPathNotFound");
    EXPECT_STREQ(ExternalStartMessage(ENOEXEC), "WinExecBadFormat");
    EXPECT_STREQ(ExternalStartMessage(EACCES), "WinExecGeneral");
}

class ExternalStart : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_external_XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root + "/install/bin");
        stub = root + "/install/bin/stub";
        out = root + "/args.txt";
        // The stub writes each argument it was given on a line of its own.
        std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n";
        fs::permissions(stub, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(root); }
    std::vector<std::string> Run(const std::vector<std::string> &argv) {
        std::string message;
        pid_t pid = StartExternalProgram(argv, root + "/install", &message);
        EXPECT_GT(pid, 0) << message;
        int status = 0;
        if (pid > 0) ::waitpid(pid, &status, 0);
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string root, stub, out;
};

TEST_F(ExternalStart, TheStubReceivesEachArgumentWhole) {
    std::vector<std::string> argv;
    ASSERT_EQ(ExternalCommandArgs(stub + " -open %s", "a file with blanks.pdf", &argv), 0);
    EXPECT_EQ(Run(argv), (std::vector<std::string>{"-open", "a file with blanks.pdf"}));
    ASSERT_EQ(ExternalCommandArgs(stub + " %s", "\"begins with a quote", &argv), 0);
    EXPECT_EQ(Run(argv), (std::vector<std::string>{"\"begins with a quote"}));
}

TEST_F(ExternalStart, ProgramsOutsideTheInstallationAndPathAreRefused) {
    std::string message;
    // An absolute program outside the installation root.
    fs::create_directories(root + "/elsewhere");
    fs::copy_file(stub, root + "/elsewhere/stub");
    EXPECT_EQ(StartExternalProgram({root + "/elsewhere/stub"}, root + "/install", &message), -1);
    EXPECT_EQ(message, "WinExecFileNotFound");
    // ".." does not climb out of the root.
    EXPECT_EQ(StartExternalProgram({root + "/install/../elsewhere/stub"}, root + "/install", &message), -1);
    // A relative path, and a name that is not on PATH.
    EXPECT_EQ(StartExternalProgram({"bin/stub"}, root + "/install", &message), -1);
    EXPECT_EQ(StartExternalProgram({"kv-no-such-program"}, root + "/install", &message), -1);
    // A name on PATH is found there.
    EXPECT_FALSE(ResolveExternalProgram("sh", root + "/install").empty());
}

}  // namespace
