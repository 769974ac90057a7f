// An external link's outside program against the real Server on the demo runtime: a stub
// program under the installation root records the arguments it was started with; linked files
// are fetched from Server's print folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/search/run_dialog.h"
#include "client/search/run_external.h"
#include "client/search/testing/tests/search_server_support.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// One fixture serves the whole suite: SetUpTestSuite starts it, and the fetch test takes the
// address and the runtime folder from it.
ClientServerFixture fixture;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The link text: server address (30), program key (3), then the path or argument.
std::string Link(const std::string &server, const std::string &key, const std::string &rest) {
    std::string text = server;
    // resize pads a short server with blanks and cuts a longer one, so the key always begins at
    // offset 30 and the rest at offset 33. An empty server leaves 30 blanks, which is the form the
    // tests use for a link with nothing to fetch.
    text.resize(30, ' ');
    std::string k = key;
    k.resize(3, ' ');
    return text + k + rest;
}

// Each test writes a program setting under the key "TST", runs a link that names this key, and
// then compares what the stub wrote to argv.txt. A box that was not announced, or was announced
// and never came, fails the test in TearDown.
class RunServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_run_", false));
        ASSERT_NE(StartCataloguing(fixture), nullptr);
        InstallShippedTexts({"message.dat", "window.dat", "error.dat"});
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    void SetUp() override {
        // The driver works on the app by reference, so the app is made first here and released
        // last in TearDown.
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        owner.Create(nullptr, 0, {0, 0, 600, 400}, "owner");
        driver->ActIn(owner);
        // The stub: each argument after the program on a line of its own.
        stub = InstallRoot() + "/bin/argv_stub";
        fs::create_directories(fs::path(stub).parent_path());
        out = InstallRoot() + "/argv.txt";
        // The redirection belongs to the whole loop, so the shell creates argv.txt even when there
        // are no arguments. A missing file therefore means that the stub never started. The
        // temporary stream closes at the end of the statement, so the script is complete before
        // anything runs it.
        std::ofstream(stub) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n";
        // A file made by ofstream has no execute permission, and without it the stub could not be
        // started.
        fs::permissions(stub, fs::perms::owner_all);
        fs::remove(out);
        // With the question off, Run goes through without a dialog; the dialog test turns it on
        // for itself.
        WriteCommonSetting("External", "PopupRunQuery", "N");
        folder = BuildDataProgramPath({"files", "external"});
        // Starting without the folder lets the tests check absolute counts of fetched files.
        fs::remove_all(folder);
    }
    void TearDown() override {
        ReapExternalPrograms(true);
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        owner.Destroy();
        driver.reset();
        app.reset();
    }
    // Runs the link with the program setting of key "TST" and waits for the program.
    std::vector<std::string> Run(const std::string &setting, const std::string &link) {
        WriteCommonSetting("External", "TST", setting.c_str());
        // Output of an earlier run would otherwise pass for this one's when the program is
        // refused.
        fs::remove(out);
        RunDlg::RunExternal(&owner, link, 0);
        // The stub has to finish before its file is read, or only part of the arguments might be
        // there.
        ReapExternalPrograms(true);
        std::vector<std::string> args;
        // ReadAll gives an empty string for a file that does not exist, so a program that never
        // started yields an empty list. The split is by line, so an argument must not contain a
        // line break.
        std::istringstream in(ReadAll(out));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    std::vector<std::string> Fetched() {
        std::vector<std::string> files;
        std::error_code ignored;
        // With the error_code a missing folder gives an empty list instead of an exception. The
        // order of the entries is unspecified, so callers should rely on the count only.
        for (const auto &e : fs::directory_iterator(folder, ignored)) files.push_back(e.path().string());
        return files;
    }

    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow owner;
    std::string stub, out, folder;
};

// Quotes group words in the template but not in the inserted text. In the third case "first one"
// becomes one argument without its quotes, while x;$(y) arrives unchanged, neither split nor
// expanded by a shell.
TEST_F(RunServer, TheInsertedTextIsOneArgumentWhateverItHolds) {
    struct Case {
        const char *name;
        std::string tmpl, argument;
        std::vector<std::string> args;
    } cases[] = {
        {"a blank", "%s", "two words", {"two words"}},
        {"a leading quote", "%s", "\"quoted half", {"\"quoted half"}},
        {"quotes of the template", "\"first one\" %s last", "x;$(y)", {"first one", "x;$(y)", "last"}},
        {"no %s: unchanged", "fixed \"and so\"", "ignored", {"fixed", "and so"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = Run("B X " + stub + " " + c.tmpl, Link("", "TST", c.argument));
        EXPECT_EQ(args, c.args) << c.name;
    }
    EXPECT_TRUE(Fetched().empty());  // nothing to fetch without a server
}

TEST_F(RunServer, RefusedProgramsAreShownAndNothingStarts) {
    // Each box is announced before its Run, because it comes up during that call. The empty result
    // alone would not show why nothing ran; the box ties it to the refusal.
    driver->ExpectBox("%s", IDOK);  // the downloaded file itself as the program
    EXPECT_TRUE(Run("B X %s", Link("", "TST", "/bin/sh")).empty());
    driver->ExpectBox("/tmp/argv_stub", IDOK);  // outside the installation root
    EXPECT_TRUE(Run("B X /tmp/argv_stub %s", Link("", "TST", "a")).empty());
    driver->ExpectBox("no-such-program-here", IDOK);
    EXPECT_TRUE(Run("B X no-such-program-here %s", Link("", "TST", "a")).empty());
}

TEST_F(RunServer, AFetchedFileIsANewFileOfTheUserAndAnUnknownServerFetchesNothing) {
    std::string print = fixture.Runtime().dir() + "/run/print";
    fs::create_directories(print);
    std::ofstream(print + "/linked.txt", std::ios::binary) << "the linked file\n";
    std::string link = Link(fixture.Address(), "TST", print + "/linked.txt");
    std::set<std::string> seen;
    // The same link runs twice, so a name derived from the link alone would repeat and leave one
    // entry in the set.
    for (int i = 0; i < 2; ++i) {
        // The modal window opens inside Run, so the step that moves the clock on has to be
        // registered beforehand, and again for each round.
        driver->OnNextModal([this](UiTestDriver &) { app->AdvanceClock(1); });
        std::vector<std::string> args = Run("B X " + stub + " %s", link);
        ASSERT_EQ(args.size(), 1u);
        const std::string &file = args[0];
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder));
        EXPECT_EQ(fs::path(file).filename().string().rfind("rmt", 0), 0u) << file;
        EXPECT_EQ(fs::path(file).extension(), ".rmt");
        EXPECT_EQ(ReadAll(file), "the linked file\n");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions: 0100600 & 07777 is 0600,
        // read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
        seen.insert(file);
    }
    EXPECT_EQ(seen.size(), 2u);  // each fetch a file of its own

    // A server library.ini does not name: nothing is fetched, nothing starts.
    driver->ExpectBox("127.0.0.2:1", IDOK);
    EXPECT_TRUE(Run("B X " + stub + " %s", Link("127.0.0.2:1", "TST", print + "/linked.txt")).empty());
    // The two files are those of the loop above, so the count also shows that the second fetch did
    // not replace the first file.
    EXPECT_EQ(Fetched().size(), 2u);

    // A file Server refuses: its box, no program, no file left.
    driver->OnNextModal([this](UiTestDriver &d) {
        // The expectation is set before the clock moves, so it is in place when the refusal
        // arrives.
        d.ExpectBox("", IDOK);
        app->AdvanceClock(1);
    });
    EXPECT_TRUE(Run("B X " + stub + " %s", Link(fixture.Address(), "TST", "/etc/passwd")).empty());
    EXPECT_EQ(Fetched().size(), 2u);
}

TEST_F(RunServer, TheRunDialogShowsTheCommandLineAndItsEditRuns) {
    WriteCommonSetting("External", "PopupRunQuery", "Y");
    WriteCommonSetting("External", "TST", ("B X " + stub + " %s").c_str());
    // Cancel: nothing starts.
    driver->OnNextModal([&](UiTestDriver &d) {
        // The edit holds the setting without its "B X " prefix and with %s still in place; the
        // link's argument goes in only after the dialog is confirmed.
        EXPECT_EQ(d.Text(RunDlg::kEdit), stub + " %s");
        d.Press(IDCANCEL);
    });
    RunDlg::RunExternal(&owner, Link("", "TST", "arg"), 0);
    ReapExternalPrograms(true);
    // SetUp removed the file and the stub creates it whenever it starts, so its absence proves
    // that Cancel started nothing.
    EXPECT_FALSE(fs::exists(out));
    // An empty line disables OK; the edited line runs.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.SelectText(RunDlg::kEdit, 0, 1000);
        d.PressKey(0x2E);  // Delete
        EXPECT_EQ(d.Text(RunDlg::kEdit), "");
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(RunDlg::kEdit, stub + " edited %s");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    RunDlg::RunExternal(&owner, Link("", "TST", "arg"), 0);
    ReapExternalPrograms(true);
    // The typed line ends in "edited %s" and the link carries "arg", so the stub sees two
    // arguments and writes two lines.
    EXPECT_EQ(ReadAll(out), "edited\narg\n");
    // The no-question flag skips the dialog.
    fs::remove(out);
    // PopupRunQuery is still "Y" here, so it is the last argument, 1, that suppresses the
    // question.
    RunDlg::RunExternal(&owner, Link("", "TST", "quiet"), 1);
    ReapExternalPrograms(true);
    EXPECT_EQ(ReadAll(out), "quiet\n");
    WriteCommonSetting("External", "PopupRunQuery", "N");
}

}  // namespace
