// The job manager's print-daemon page in the headless interface: the known targets merged with
// Spooler's, SleepTime normalised when the page opens, the interval field, the library list
// without VEMBA, PCVER and EXT codes, storing with its two refusals, the log emptied, the
// target setup closed without changes. Then the page against the real Spooler program over
// the per-user socket: Activate starts it, Apply makes it reload, Deactivate ends it. Spooler
// serves only siblings installed beside it, so that part runs in a copy of this test installed
// as the Lender program of a tree of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/frame/sheets.h"
#include "client/jobmgr/print_daemon_page.h"
#include "client/jobmgr/testing/tests/jobmgr_server_support.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Only the address of this variable is used, as an argument for the page; its value plays no part
// here.
int g_sheet;

std::string Common(const char *section, const char *key) {
    char value[1200] = {};
    ReadCommonSetting(section, key, "<none>", value, sizeof value, 0, false);
    return value;
}

// Pads the name to 31 characters so that the code starts in the next column: "Demo library" has 12
// and gets 19 spaces. A longer name would be cut.
std::string LibraryLine(const std::string &name, const std::string &code) {
    std::string padded = name;
    padded.resize(31, ' ');
    return padded + code + " 127.0.0.1:1\n";
}

// A client tree of the test's own: data and installation root in one folder, the project's
// resources, a library.ini with the codes the page leaves out among them.
class PageTree {
public:
    // Without a root the tree makes a temporary folder and removes it at the end; a root passed in
    // stays the caller's, and the destructor leaves its files alone.
    explicit PageTree(const std::string &root = "") {
        if (root.empty()) {
            // mkdtemp writes the final name over the X characters, so it needs this writable
            // string and not a constant.
            std::string pattern = (fs::temp_directory_path() / "kv-jobmgr-daemon-XXXXXX").string();
            root_ = ::mkdtemp(pattern.data());
            owned_ = true;
        } else {
            root_ = root;
        }
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        SetDataRoot(root_);
        SetInstallRoot(root_);
        SetProgramNumber(3);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the directory object is made. Of the five libraries the page lists two: row 0 is L-BIB
        // and row 1 is L-BR2.
        std::ofstream(root_ + "/vembacom/tab/library.ini")
            << LibraryLine("Demo library", "L-BIB") << LibraryLine("Version files", "VEMBA")
            << LibraryLine("Client versions", "PCVER") << LibraryLine("Outside", "EXT01")
            << LibraryLine("Branch library", "L-BR2");
        directory_ = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory_.get());
    }
    ~PageTree() {
        // The directory was registered as a raw pointer, so it is taken back before the object
        // behind it is deleted.
        SetRequestDirectory(nullptr);
        directory_.reset();
        SetDataRoot("");
        SetInstallRoot("");
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (owned_) fs::remove_all(root_, ignored);
    }
    const std::string &root() const { return root_; }

private:
    std::string root_;
    bool owned_ = false;
    std::unique_ptr<LibraryDirectory> directory_;
};

// Holds the headless app, the driver and one page in its sheet. Tests make their PageTree as a
// local, so the tree is already gone when TearDown runs. The objects are public because
// AgainstSpooler, a free function, works with them.
class PrintDaemonPage : public testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
    }
    // The boxes are checked while the driver still exists. Then the objects go in reverse order of
    // making: the sheet holds a raw pointer to the page, and the page was built on print. A test
    // that never opened the page has no sheet to destroy.
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        if (sheet) sheet->Destroy();
        sheet.reset();
        page.reset();
        print.reset();
        driver.reset();
        app.reset();
    }
public:
    void OpenPage() { Open(); }

protected:
    void Open() {
        print = std::make_unique<PrintUtility>(PrintHooks{});
        page = std::make_unique<JobMgrPrintDeamon>(&g_sheet, *print);
        sheet = std::make_unique<CResizablePropertySheet>("Job manager");
        sheet->AddSheetPage(page.get());
        ASSERT_TRUE(sheet->Setup(nullptr, {0, 0, 900, 700}));
        // From here on the driver's presses go to the controls of the page.
        driver->ActIn(*page);
    }
    ACheckListCtrl &List(int id) { return *page->GetCheckList(id); }
    // Reads the first column from top to bottom, so comparing the result checks the order of the
    // rows as well as their texts.
    std::vector<std::string> Items(int id) {
        std::vector<std::string> items;
        for (int i = 0; i < List(id).LineCount(); ++i) {
            std::string text;
            List(id).GetItemTextUtf8(&text, i, 0);
            items.push_back(text);
        }
        return items;
    }
    void Tick(int id, int line, bool on) {
        List(id).SetTicked(line, on);
        // Runs what the tick set off, so that the button states and Saved() are settled when the
        // test looks at them.
        app->RunUntilIdle();
    }
    // The field's text replaced, as a user's typing ends, and its change told.
    void Type(const std::string &text) {
        page->Item(JobMgrPrintDeamon::kInterval)->SetText(text);
        app->Send(page.get(), kMsgEditChanged, JobMgrPrintDeamon::kInterval, 0);
        app->RunUntilIdle();
    }
    bool Enabled(int id) { return page->Item(id)->Enabled(); }

public:
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<PrintUtility> print;
    std::unique_ptr<JobMgrPrintDeamon> page;
    std::unique_ptr<CResizablePropertySheet> sheet;
};

// Spooler has LASER, but General has no known targets, so the list stays empty and LASER is not
// merged in.
TEST_F(PrintDaemonPage, WithoutKnownTargetsNothingIsShownAndStoringRefuses) {
    PageTree tree;
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Targets", "LASER"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Libraries", "L-BIB"), 1);
    Open();
    EXPECT_TRUE(Items(JobMgrPrintDeamon::kTargets).empty());
    EXPECT_EQ(Items(JobMgrPrintDeamon::kLibraries),
              (std::vector<std::string>{"Demo library", "Branch library"}));
    EXPECT_TRUE(List(JobMgrPrintDeamon::kLibraries).IsTicked(0));
    EXPECT_FALSE(List(JobMgrPrintDeamon::kLibraries).IsTicked(1));
    // The answer is scripted ahead, because the box comes up while the press on Apply is still
    // running.
    driver->ExpectBox("at least one print target", IDOK);
    Tick(JobMgrPrintDeamon::kLibraries, 1, true);
    EXPECT_TRUE(Enabled(JobMgrPrintDeamon::kApply));
    driver->Press(JobMgrPrintDeamon::kApply);
    // A refused store writes nothing: the second library is ticked by now, yet the setting is
    // still L-BIB alone.
    EXPECT_EQ(Common("PrintDaemon", "Libraries"), "L-BIB");
    EXPECT_EQ(Common("PrintDaemon", "Targets"), "LASER");
}

TEST_F(PrintDaemonPage, SpoolersTargetsJoinTheKnownOnesAndAStoreWritesTheChecked) {
    PageTree tree;
    // The lists overlap in LASER, and the first has a space after its comma. Merging keeps the
    // known order, drops the space and the duplicate, and appends HALL, which gives
    // DESK,LASER,HALL.
    ASSERT_EQ(WriteCommonSetting("General", "Targets", "DESK, LASER"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Targets", "LASER,HALL"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "SleepTime", "999"), 1);
    Open();
    // The 999 is replaced by 30 in the stored settings as soon as the page opens. This correction
    // does not count as an unsaved change: Saved() is still 1 and Apply stays disabled.
    EXPECT_EQ(Common("PrintDaemon", "SleepTime"), "30");
    EXPECT_EQ(page->Item(JobMgrPrintDeamon::kInterval)->Text(), "30");
    EXPECT_EQ(Items(JobMgrPrintDeamon::kTargets), (std::vector<std::string>{"DESK", "LASER", "HALL"}));
    EXPECT_EQ(Common("General", "Targets"), "DESK,LASER,HALL");
    // The ticks show Spooler's own list, so DESK, known only from General, starts without one.
    EXPECT_FALSE(List(JobMgrPrintDeamon::kTargets).IsTicked(0));
    EXPECT_TRUE(List(JobMgrPrintDeamon::kTargets).IsTicked(1));
    EXPECT_TRUE(List(JobMgrPrintDeamon::kTargets).IsTicked(2));
    EXPECT_FALSE(Enabled(JobMgrPrintDeamon::kApply));
    EXPECT_EQ(page->Saved(), 1);

    // The interval: 301 puts the last value back, 300 is taken.
    Type("301");
    EXPECT_EQ(page->Item(JobMgrPrintDeamon::kInterval)->Text(), "30");
    EXPECT_EQ(page->Saved(), 1);
    Type("300");
    EXPECT_EQ(page->CurrentInterval(), 300);
    EXPECT_EQ(page->Saved(), 0);
    EXPECT_TRUE(Enabled(JobMgrPrintDeamon::kApply));

    // Rows 1 and 2 were ticked. Adding row 0 and dropping row 2 leaves DESK and LASER, stored in
    // the order of the list. For libraries the code goes into the setting, not the name shown.
    Tick(JobMgrPrintDeamon::kTargets, 0, true);
    Tick(JobMgrPrintDeamon::kTargets, 2, false);
    Tick(JobMgrPrintDeamon::kLibraries, 1, true);
    driver->Press(JobMgrPrintDeamon::kApply);
    EXPECT_EQ(Common("PrintDaemon", "SleepTime"), "300");
    EXPECT_EQ(Common("PrintDaemon", "Targets"), "DESK,LASER");
    EXPECT_EQ(Common("PrintDaemon", "Libraries"), "L-BR2");
    EXPECT_EQ(page->Saved(), 1);
    EXPECT_FALSE(Enabled(JobMgrPrintDeamon::kApply));
}

TEST_F(PrintDaemonPage, MergingKeepsAtMostThirtyKnownTargetsOfTenCharacters) {
    PageTree tree;
    std::string many;
    // Builds T1,T2 and so on up to T30, which already fills the list of known targets.
    for (int i = 1; i <= 30; ++i) many += (i > 1 ? "," : "") + ("T" + std::to_string(i));
    ASSERT_EQ(WriteCommonSetting("General", "Targets", many.c_str()), 1);
    // T1 is known already, and the other name would be the thirty-first, so General stays as it
    // was. Spooler's own list still keeps that name, cut from 15 characters to the ten of
    // EXTRA_LONG.
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Targets", "T1,EXTRA_LONG_NAME"), 1);
    Open();
    ASSERT_EQ(page->KnownTargets().size(), 30u);
    EXPECT_EQ(Common("General", "Targets"), many);
    EXPECT_EQ(page->Settings().Targets(), (std::vector<std::string>{"T1", "EXTRA_LONG"}));
}

TEST_F(PrintDaemonPage, ViewLogPreviewsClearLogEmptiesSetupWithoutChangesStoresNothing) {
    PageTree tree;
    ASSERT_EQ(WriteCommonSetting("General", "Targets", "DESK"), 1);
    std::string log = JobMgrPrintDeamon::LogPath();
    std::ofstream(log) << "Print cycle 0 started\n";
    Open();
    {
        // The recorder lives in a block of its own, so it covers the press on View log and nothing
        // after it.
        RecordingOutput output;
        driver->Press(JobMgrPrintDeamon::kViewLog);
        ASSERT_EQ(output.calls.size(), 1u);
        EXPECT_EQ(output.calls[0].what, "preview");
        EXPECT_NE(output.calls[0].content.find("Print cycle 0 started"), std::string::npos);
    }
    driver->Press(JobMgrPrintDeamon::kClearLog);
    // Clearing has to leave the file in place with a length of zero, not delete it.
    EXPECT_TRUE(fs::exists(log));
    EXPECT_EQ(fs::file_size(log), 0u);

    // Comparing the whole settings file before and after shows that OK in an unchanged setup
    // rewrites nothing, not even the layout.
    std::string before = ReadFile(tree.root() + "/vembacom/tab/vembacom.ini");
    bool shown = false;
    // The press on Setup does not return while the dialog is open, so the dialog has to be
    // answered from the idle hook. A second driver acts in it, as the fixture's one is bound to
    // the page. The shown flag makes sure that OK is pressed once.
    app->SetIdleHook([&] {
        UiWindow *f = app->Focus();
        UiWindow *top = f ? f->TopLevel() : nullptr;
        auto *setup = dynamic_cast<JobMgrTargetSetup *>(top);
        if (!setup || shown) return false;
        shown = true;
        UiTestDriver d(*app);
        d.ActIn(*setup);
        d.Press(IDOK);
        return true;
    });
    driver->Press(JobMgrPrintDeamon::kSetup);
    // The hook captures locals by reference, so it must be gone before the test body ends.
    app->SetIdleHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Enabled(JobMgrPrintDeamon::kApply));
    EXPECT_EQ(page->Saved(), 1);
    EXPECT_EQ(ReadFile(tree.root() + "/vembacom/tab/vembacom.ini"), before);
}

// Waits up to a generous bound for Spooler's socket to answer (up) or to go (down).
bool WaitForSpooler(bool up) {
    // Up to 600 rounds with pauses of 100 ms make about a minute; poll without descriptors merely
    // sleeps. The wait ends as soon as the state is the wanted one.
    for (int i = 0; i < 600; ++i) {
        if (FindProgramWindow(JobMgrPrintDeamon::kSpooler) == up) return true;
        ::poll(nullptr, 0, 100);
    }
    return false;
}

// The installed copy's part: the page starts, reloads and ends the real Spooler.
void AgainstSpooler(PrintDaemonPage &test, const std::string &root) {
    // The tree is built on a root from outside, so it is not removed here; the process that
    // started this copy does that.
    PageTree tree(root);
    ASSERT_EQ(WriteCommonSetting("General", "Targets", "DESK"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Targets", "DESK"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "Libraries", "L-BIB"), 1);
    ASSERT_EQ(WriteCommonSetting("PrintDaemon", "SleepTime", "300"), 1);
    test.OpenPage();
    test.app->SetMainWindow(test.sheet.get());
    // The button's first text and the wait below mean something only if no Spooler answers yet.
    ASSERT_FALSE(FindProgramWindow(JobMgrPrintDeamon::kSpooler));
    EXPECT_EQ(test.page->Item(JobMgrPrintDeamon::kActivate)->Text(), "Activate");

    // One button serves both ways: its text turns to Deactivate once Spooler runs, and the next
    // press ends it.
    test.driver->Press(JobMgrPrintDeamon::kActivate);
    ASSERT_TRUE(WaitForSpooler(true));
    EXPECT_EQ(SendToSibling(JobMgrPrintDeamon::kSpooler, 1), 0);
    EXPECT_EQ(test.page->Item(JobMgrPrintDeamon::kActivate)->Text(), "Deactivate");

    // Apply while it runs: a new library stored and Spooler told to reload; no message.
    test.page->GetCheckList(JobMgrPrintDeamon::kLibraries)->SetTicked(1, true);
    test.app->RunUntilIdle();
    test.driver->Press(JobMgrPrintDeamon::kApply);
    EXPECT_EQ(Common("PrintDaemon", "Libraries"), "L-BIB,L-BR2");
    // The reload must not end the program, so its socket still has to answer after Apply.
    EXPECT_TRUE(FindProgramWindow(JobMgrPrintDeamon::kSpooler));

    test.driver->Press(JobMgrPrintDeamon::kActivate);
    EXPECT_TRUE(WaitForSpooler(false));
    EXPECT_EQ(test.page->Item(JobMgrPrintDeamon::kActivate)->Text(), "Activate");
    int status = 0;
    // A socket that is gone does not mean that the process has ended. waitpid returns 0 while a
    // child still runs, so the loop polls until one is reaped or none is left, for about a minute
    // at most.
    for (int i = 0; i < 600 && ::waitpid(-1, &status, WNOHANG) == 0; ++i) ::poll(nullptr, 0, 100);
}

// The test runs in two processes. The first builds the tree and starts a copy of itself with
// KV_JOBMGR_TREE set; the copy finds the variable, does the real work and returns. Without that
// return the copy would go on to build a tree and start another copy.
TEST_F(PrintDaemonPage, ActivateApplyAndDeactivateTheRealSpooler) {
    if (const char *root = std::getenv("KV_JOBMGR_TREE")) {
        AgainstSpooler(*this, root);
        return;
    }
    // A tree with Spooler and this test installed as Lender; the copy runs this test there.
    std::string pattern = (fs::temp_directory_path() / "kv-jobmgr-spooler-XXXXXX").string();
    std::string root = ::mkdtemp(pattern.data());
    fs::create_directories(root + "/run");
    // A runtime directory has to belong to its user alone, and create_directories would leave it
    // open to others under a usual umask.
    fs::permissions(root + "/run", fs::perms::owner_all);
    fs::create_directories(root + "/vembacom/tab");
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources", root + "/resources", fs::copy_options::recursive);
    fs::create_directories(root + "/apps/vembacom/bin");
    fs::create_directories(root + "/apps/lender/bin");
    fs::copy_file(KV_SPOOLER, root + "/apps/vembacom/bin/spooler");
    std::string self = root + "/apps/lender/bin/lender";
    // The link /proc/self/exe names the running test binary; it is resolved first so that the
    // binary itself is copied.
    fs::copy_file(fs::read_symlink("/proc/self/exe"), self);
    std::ofstream(root + "/vembacom/tab/vembacom.ini") << "[Main]\nVersion=5.0\n";

    std::vector<std::string> env;
    // The two variables set below are left out here, because with a name present twice the old
    // value could be the one found. DISPLAY is dropped without a replacement.
    for (char **e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            v.rfind("KV_JOBMGR_TREE=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    env.push_back("KV_JOBMGR_TREE=" + root);
    std::vector<char *> envp;
    // The pointers lead into the strings of env, so env must not change between this loop and the
    // spawn. The array needs a null pointer as its end.
    for (std::string &v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=PrintDaemonPage.ActivateApplyAndDeactivateTheRealSpooler";
    char *argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = root + "/copy.out";
    // The actions run in the order they are added: standard output goes to the file first, then
    // standard error becomes a duplicate of it. The other way round, errors would go to the old
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is the success checked for.
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(out);
    // Exit status 0 alone is not enough, since a filter that matches no test can end that way too;
    // the output must say that one test passed.
    EXPECT_NE(ReadFile(out).find("[  PASSED  ] 1 test"), std::string::npos) << ReadFile(out);
    std::error_code ignored;
    // The copy's output lies inside the tree, so removal waits until it has been read.
    fs::remove_all(root, ignored);
}

} // namespace
