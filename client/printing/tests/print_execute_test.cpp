// Execute and message printouts: the argument vector of a command line, a stub program that
// records its arguments, the commands that are not commands, and the three ways a message goes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

class ExecutePrintout : public ::testing::Test {
protected:
    // The printout has a header line and trailing blanks, so the tests can tell that the first is
    // removed and the second are kept.
    void SetUp() override {
        stub_ = roots_.path() + "/stub";
        record_ = roots_.path() + "/stub.args";
        // The stub writes its arguments, one a line, and then renames the record into place.
        WriteText(stub_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record_ +
                             ".part\"\nmv \"" + record_ + ".part\" \"" + record_ + "\"\n");
        ::chmod(stub_.c_str(), 0755);
        printout_ = roots_.path() + "/p.txt";
        WriteText(printout_, "## - EXECUTE EDIT\nLine one   \nLine two\n");
    }
    // Records a report as target, id and its text arguments, for example
    // "box:PrintExecuteCommandNotFound|UNKNOWN". Arguments of other kinds are left out.
    PrintHooks Recording() {
        PrintHooks hooks;
        hooks.report = [this](std::FILE *log, const std::string &id, const std::string &,
                              const MessageArgs &args) {
            std::string text = std::string(log ? "log:" : "box:") + id;
            for (const auto &a : args)
                if (a.kind == MessageArg::Text) text += "|" + a.text;
            reports_.push_back(text);
        };
        return hooks;
    }
    // Waits at most 6000 times 10 ms, one minute. The stub renames its finished record into place,
    // so once the file exists it is complete and can be read at once.
    std::string Recorded() {
        // The started program runs on its own: wait for its record with a generous bound.
        for (int i = 0; i < 6000 && !fs::exists(record_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadText(record_);
    }
    PrintRoots roots_;
    std::string stub_, record_, printout_;
    std::vector<std::string> reports_;
};

TEST_F(ExecutePrintout, ArgumentVectorOfACommandLine) {
    // Blanks separate the arguments before the placeholders are filled in, so the path "/t/a b"
    // stays one argument although it has a blank. Quotes keep a blank too and are removed. Only $1
    // and $2 are placeholders: "$3", "$" and "$x" pass unchanged.
    struct Case { const char *line; std::vector<std::string> args; } cases[] = {
        {"ed $1 $1", {"ed", "/t/a b", "/t/a b"}},
        {"ed  \"/opt/my editor/ed\" $2", {"ed", "/opt/my editor/ed", "PRINT_METHOD_PRINT"}},
        {"ed $3 $ $x -f$1", {"ed", "$3", "$", "$x", "-f/t/a b"}},
        {"ed $1.bak", {"ed", "/t/a b"}}, // the placeholder runs to the end of the argument
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintUtility::ExecuteArguments(c.line, "/t/a b", "PRINT_METHOD_PRINT"), c.args)
            << c.line;
}

TEST_F(ExecutePrintout, EditRunsTheStubOnTheHeaderlessCopy) {
    // $1 stands for the file and $2 for the name of the print method; the file is used twice here,
    // alone and inside an argument.
    WriteCommonSetting("PrintExecute", "EDIT", (stub_ + " $1 --file=$1 $2").c_str());
    PrintUtility utility(Recording());
    PrintoutInfo info;
    info.kind = PRINT_TYPE_EXECUTE;
    info.command = "EDIT";
    info.method = PRINT_METHOD_PREVIEW;
    ASSERT_EQ(utility.RunExecutePrintout("KVL01", printout_, info), 1);
    std::string text = Recorded();
    // The first recorded argument is the path of the copy. Its name is not known beforehand, so
    // the expected text is built from it.
    std::string copy = text.substr(0, text.find('\n'));
    EXPECT_EQ(text, copy + "\n--file=" + copy + "\nPRINT_METHOD_PREVIEW\n");
    // The copy is still there after the call has returned, as the started program may open it
    // later. Only the header line is missing from it.
    EXPECT_EQ(ReadText(copy), "Line one   \nLine two\n");
    EXPECT_TRUE(reports_.empty());
}

TEST_F(ExecutePrintout, NamesThatAreNoCommands) {
    // Both keys stand in the same section as the commands and point to a program that could run,
    // so only their names can be the reason for refusing them. "saxonversion" is asked for in
    // small letters to show that case does not get round this.
    WriteCommonSetting("PrintExecute", "ERROR_EDITOR", stub_.c_str());
    WriteCommonSetting("PrintExecute", "SaxonVersion", stub_.c_str());
    WriteCommonSetting("PrintExecute", "GONE", (roots_.path() + "/no-such-program $1").c_str());
    PrintUtility utility(Recording());
    PrintoutInfo info;
    for (const char *name : {"UNKNOWN", "ERROR_EDITOR", "saxonversion"}) {
        reports_.clear();
        info.command = name;
        EXPECT_EQ(utility.RunExecutePrintout("KVL01", printout_, info), 0);
        EXPECT_EQ(reports_, std::vector<std::string>{"box:PrintExecuteCommandNotFound|" + std::string(name)});
    }
    reports_.clear();
    info.command = "GONE";
    EXPECT_EQ(utility.RunExecutePrintout("KVL01", printout_, info), 0);
    ASSERT_EQ(reports_.size(), 1u);
    // Here the command is known but its program is not, which has a report id of its own. Only the
    // beginning is compared.
    EXPECT_EQ(reports_[0].rfind("box:WinExecFileNotFound|", 0), 0u) << reports_[0];
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ExecutePrintout, SpoolerRunsCommandsOnlyWhenAllowed) {
    WriteCommonSetting("PrintExecute", "EDIT", (stub_ + " $1").c_str());
    std::string logPath = roots_.path() + "/spool.log";
    std::FILE *log = std::fopen(logPath.c_str(), "w");
    PrintUtility utility(Recording());
    // From here on the utility counts as Spooler, where a command needs the SpoolerExecute setting
    // to run.
    utility.SetLogFile(log);
    PrintoutInfo info;
    info.command = "EDIT";
    EXPECT_EQ(utility.RunExecutePrintout("KVL01", printout_, info), 0);
    // The refusal may still be in the stream's buffer; without the flush the file could be read
    // empty.
    std::fflush(log);
    EXPECT_NE(ReadText(logPath).find("is not run in Spooler"), std::string::npos);
    // Changed while the utility is in use: the setting is looked up at each call, so no new
    // utility is needed.
    WriteCommonSetting("Print", "SpoolerExecute", "Y");
    EXPECT_EQ(utility.RunExecutePrintout("KVL01", printout_, info), 1);
    EXPECT_FALSE(Recorded().empty());
    // The refused call left no report here, only its line in the log file. The one report names
    // the original printout, not its headerless copy.
    EXPECT_EQ(reports_, std::vector<std::string>{"log:Printing|" + printout_});
    std::fclose(log);
}

TEST_F(ExecutePrintout, MessageAsBoxLogOrFloatingWindow) {
    // The header asks for 3 seconds, but the utility goes by info.messageSeconds. That is still
    // unset in the first call, which therefore shows a box.
    WriteText(printout_, "## - MESSAGE 3\nOne  \nTwo\nThree\nFour\nFive\nSix\n");
    std::vector<std::pair<std::array<std::string, 5>, int>> shown;
    PrintHooks hooks = Recording();
    hooks.flyingMessage = [&](const std::array<std::string, 5> &lines, int seconds) {
        shown.emplace_back(lines, seconds);
        return 1;
    };
    PrintUtility utility(hooks);
    PrintoutInfo info;
    info.kind = PRINT_TYPE_MESSAGE;
    // No seconds: one box with the whole text.
    EXPECT_EQ(utility.ShowMessagePrintout("KVL01", printout_, info), 1);
    EXPECT_EQ(reports_, std::vector<std::string>{"box:PrintUtilMessage|One\nTwo\nThree\nFour\nFive\nSix\n"});
    // Seconds: the floating window with the first five lines.
    reports_.clear();
    info.messageSeconds = 3;
    EXPECT_EQ(utility.ShowMessagePrintout("KVL01", printout_, info), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, 3);
    // Each line keeps its newline but loses its trailing blanks, as "One  " shows. The sixth line
    // is not passed on.
    EXPECT_EQ(shown[0].first, (std::array<std::string, 5>{"One\n", "Two\n", "Three\n", "Four\n", "Five\n"}));
    EXPECT_TRUE(reports_.empty());
    // Spooler: the three log lines, no window.
    std::FILE *log = std::fopen((roots_.path() + "/spool.log").c_str(), "w");
    utility.SetLogFile(log);
    // The info still asks for 3 seconds, yet the log takes precedence, and the count of shown
    // windows stays at one.
    EXPECT_EQ(utility.ShowMessagePrintout("KVL01", printout_, info), 1);
    EXPECT_EQ(reports_, (std::vector<std::string>{"log:PrintUtilMessageStart",
                                                  "log:PrintUtilMessage|One\nTwo\nThree\nFour\nFive\nSix\n",
                                                  "log:PrintUtilMessageEnd"}));
    EXPECT_EQ(shown.size(), 1u);
    std::fclose(log);
}

} // namespace
