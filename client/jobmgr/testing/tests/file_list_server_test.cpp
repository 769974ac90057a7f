// The job manager's file-list page in the headless interface against the real Server on the
// demo runtime: copying one server file through the copy-target dialog or several under their
// own names, printing a server file into a queue of a CUPS scheduler of the test's own, deleting
// and renaming local files, the refused server names and the button rules.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <cstdio>

#include "client/core/settings.h"
#include "client/controls/edit.h"
#include "client/frame/sheets.h"
#include "client/frame/transfer_dialog.h"
#include "client/jobmgr/file_list_page.h"
#include "client/jobmgr/job_dialogs.h"
#include "client/jobmgr/testing/tests/jobmgr_server_support.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

// Drives the file-list page through copying, printing, deleting and renaming, with real files on
// the server's side and the client's side. The server, connection and app are shared by the suite,
// while each test starts with an emptied server folder and no local one. Modal windows block the
// call that opens them, so a test queues its steps in modalSteps beforehand and the app's idle
// hook plays them in. Message boxes are announced to the driver in the order they will appear.
// TearDown fails a test that leaves announced steps unused.
extern char **environ;

namespace fs = std::filesystem;

namespace {

ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;
int g_sheet;

// A file fetched in text mode: its CR LF line ends read as LF.
std::string FetchedText(const std::string &path) {
    // Drops a CR only when an LF follows directly: "a\r\nb\rc" becomes "a\nb\rc", and a CR at the
    // very end stays.
    std::string text = ReadFile(path), lf;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    return lf;
}

void WriteAll(const std::string &path, const std::string &data) {
    // SetUp removes the local print folder, so the folder may have to be made before the file.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// The steps of the modal windows the page opens, in order: each runs once in the next modal
// window that waits for the user.
std::deque<std::function<void(UiTestDriver &)>> modalSteps;
// Handles of the top-level windows that need no further step. Open adds the sheet, so that the
// page's own window does not use up a step meant for a dialog.
std::set<int> seenWindows;

// The step for a transfer window: no button is pressed, only the app's clock moves on by 1 so that
// the transfer can proceed.
void AdvanceTransfer(UiTestDriver &) { app->AdvanceClock(1); }

class FileListPage : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_jobmgr_page_"));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 3)) << fixture.Errors();
        ConnectStaffClient([] {
            if (app) app->RunUntilIdle();
        });
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        // Runs when the app has nothing left to do, which includes a modal window waiting for
        // input. Returning true reports that something was done; false leaves the app idle.
        app->SetIdleHook([] {
            UiWindow *f = app->Focus();
            UiWindow *top = f ? f->TopLevel() : nullptr;
            // The test for an empty queue comes before the insert, so a window is not marked as
            // seen while there is no step for it. The insert itself fails for a window that has
            // had its step.
            if (!top || modalSteps.empty() || !seenWindows.insert(top->Handle()).second) return false;
            // The step is taken off the queue before it runs, because it may open another modal
            // window, and the nested idle hook must then find the next step in front.
            auto steps = modalSteps.front();
            modalSteps.pop_front();
            driver->ActIn(*top);
            steps(*driver);
            return true;
        });
    }
    static void TearDownTestSuite() {
        // The hook uses the driver and the step queue, so it is removed before anything it touches
        // is taken down.
        if (app) app->SetIdleHook(nullptr);
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        driver.reset();
        app.reset();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        // The server folder is recreated empty, while the local one is only removed; tests that
        // need local files create it through WriteAll.
        fs::remove_all(ServerPrint());
        fs::create_directories(ServerPrint());
        fs::remove_all(LocalPrint());
        modalSteps.clear();
    }
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        // A step left over means that a window the test expected did not open.
        EXPECT_TRUE(modalSteps.empty()) << modalSteps.size() << " modal steps left";
        // Taken down from the outside in: the sheet points to the page, and the page refers to the
        // print utility, so each goes before what it uses.
        if (sheet) sheet->Destroy();
        sheet.reset();
        page.reset();
        print.reset();
        driver.reset();
        driver = std::make_unique<UiTestDriver>(*app);
    }
    static std::string ServerPrint() { return fixture.Runtime().dir() + "/run/print"; }
    static std::string LocalPrint() { return DataRoot() + "/lender/files/l-bib/print"; }

    void Open(PrintHooks hooks = {}) {
        // The print utility must exist before the page, which is built with a reference to it.
        print = std::make_unique<PrintUtility>(std::move(hooks));
        print->SetLibraryDirectory(directory.get());
        page = std::make_unique<JobMgrFileList>(&g_sheet, *print, "L-BIB");
        sheet = std::make_unique<CResizablePropertySheet>("Job manager");
        sheet->AddSheetPage(page.get());
        ASSERT_TRUE(sheet->Setup(nullptr, {0, 0, 900, 700}));
        // Marks the sheet as seen, so the idle hook waits for the first dialog above it.
        seenWindows.insert(sheet->Handle());
        driver->ActIn(*page);
    }
    AListBox &List(int id) { return *page->GetAListBox(id); }
    // The names of a list's lines from their keys.
    std::vector<std::string> Names(int id) {
        std::vector<std::string> names;
        AListBox &list = List(id);
        for (int i = 0; i < list.Count(); ++i) {
            std::string key, name;
            list.GetLineKey(&key, i);
            // The two lists have different key formats, so each is parsed by its own class; only
            // the name is asked for.
            if (id == JobMgrFileList::kLocalList)
                LocalPrintFileList::ParseLine(key, &name, nullptr, nullptr, nullptr);
            else
                RemotePrintFileList::ParseLine(key, &name, nullptr, nullptr, nullptr, nullptr);
            names.push_back(name);
        }
        return names;
    }
    // Looks the name up afresh on each call, since refreshing or sorting moves lines. Returns -1
    // when the name is not listed, which several tests use as proof of absence.
    int Line(int id, const std::string &name) {
        std::vector<std::string> names = Names(id);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    // Replaces the whole selection first and sends one notice at the end, so the page sees the
    // final state and not the steps towards it.
    void Select(int id, const std::vector<std::string> &names) {
        AListBox &list = List(id);
        for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, false);
        for (const std::string &n : names) list.SetSelected(Line(id, n), true);
        app->Send(page.get(), UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), list.Handle());
        app->RunUntilIdle();
    }
    void Choose(int combo, int index) {
        VembaComboBox *c = page->GetComboBox(combo);
        c->SetSelection(index);
        app->Send(page.get(), UI_COMMAND, MakeCommandParam(combo, UI_CBN_SELCHANGE), c->Handle());
        app->RunUntilIdle();
    }
    bool Enabled(int id) { return page->Item(id)->Enabled(); }
    // The driver acts in the page again (a modal window it acted in may be gone).
    void Press(int id) {
        // The idle hook points the driver at each modal window it serves, so it has to be turned
        // back to the page before a press.
        driver->ActIn(*page);
        driver->Press(id);
    }
    void ClickLine(int id, int index) {
        driver->ActIn(*page);
        driver->ClickListLine(id, index);
    }

    std::unique_ptr<PrintUtility> print;
    std::unique_ptr<JobMgrFileList> page;
    std::unique_ptr<CResizablePropertySheet> sheet;
};

TEST_F(FileListPage, CopyOneThroughTheDialogAndSeveralUnderTheirNames) {
    std::string big;
    // Three thousand lines make a file large enough for a lost or doubled part to show when the
    // whole text is compared.
    for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + " of the notices\n";
    WriteAll(ServerPrint() + "/notices.prt", big);
    WriteAll(ServerPrint() + "/a.prt", "first server text\n");
    WriteAll(ServerPrint() + "/b.prt", "second server text\n");
    WriteAll(LocalPrint() + "/b.prt", "old local b\n");
    Open();
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"b.prt"}));
    EXPECT_EQ(List(JobMgrFileList::kRemoteList).Count(), 3);
    EXPECT_TRUE(Enabled(JobMgrFileList::kCopy));
    // Nothing is selected in the local list yet, so Print and Delete are off, while Copy is
    // already available.
    EXPECT_FALSE(Enabled(JobMgrFileList::kPrint));
    EXPECT_FALSE(Enabled(JobMgrFileList::kDelete));

    // A double click on a server line: the copy-target dialog with the server's name; OK
    // fetches the file and the local list shows it.
    Select(JobMgrFileList::kRemoteList, {"notices.prt"});
    // Two windows follow each other: the dialog with the names, and after its OK the transfer
    // window.
    modalSteps = {[](UiTestDriver &d) {
                      EXPECT_EQ(d.Text(JobMgrRmtLclDialog::kRemoteName), "notices.prt");
                      EXPECT_EQ(d.Text(JobMgrRmtLclDialog::kLocalName), "notices.prt");
                      EXPECT_TRUE(d.Enabled(JobMgrRmtLclDialog::kOk));
                      d.Press(JobMgrRmtLclDialog::kOk);
                  },
                  AdvanceTransfer};
    app->DoubleClick(&List(JobMgrFileList::kRemoteList), 5, 5);
    app->RunUntilIdle();
    EXPECT_EQ(FetchedText(LocalPrint() + "/notices.prt"), big);
    EXPECT_EQ(Names(JobMgrFileList::kLocalList).size(), 2u);
    EXPECT_GE(Line(JobMgrFileList::kLocalList, "notices.prt"), 0);
    EXPECT_TRUE(Enabled(JobMgrFileList::kPrint));

    // One file onto an existing local name: the overwrite question; No keeps the dialog open,
    // an emptied name disables OK, Yes closes it and the file is replaced.
    Select(JobMgrFileList::kRemoteList, {"a.prt"});
    // The same question is announced twice and the answers are used in order: the first OK press
    // meets No, the second Yes.
    driver->ExpectBox("b.prt exists", IDNO);
    driver->ExpectBox("b.prt exists", IDYES);
    modalSteps = {[](UiTestDriver &d) {
                      UiWindow *local = d.Control(JobMgrRmtLclDialog::kLocalName);
                      local->SetText("");
                      // The changed text is reported by hand here, so that the dialog checks its
                      // OK button again.
                      app->Send(local->Parent(), kMsgEditChanged, JobMgrRmtLclDialog::kLocalName, 0);
                      EXPECT_FALSE(d.Enabled(JobMgrRmtLclDialog::kOk));
                      d.TypeInto(JobMgrRmtLclDialog::kLocalName, "b.prt");
                      EXPECT_TRUE(d.Enabled(JobMgrRmtLclDialog::kOk));
                      d.Press(JobMgrRmtLclDialog::kOk);  // No: still open
                      // Reading the field after No shows that the dialog is still there and has
                      // kept the name.
                      EXPECT_EQ(d.Text(JobMgrRmtLclDialog::kLocalName), "b.prt");
                      d.Press(JobMgrRmtLclDialog::kOk);  // Yes
                  },
                  AdvanceTransfer};
    Press(JobMgrFileList::kCopy);
    EXPECT_EQ(FetchedText(LocalPrint() + "/b.prt"), "first server text\n");

    // Three selected: each under its own name, the local b.prt replaced without a question.
    WriteAll(LocalPrint() + "/a.prt", "old local a\n");
    Select(JobMgrFileList::kRemoteList, {"a.prt", "b.prt", "notices.prt"});
    EXPECT_TRUE(Enabled(JobMgrFileList::kCopy));
    // One transfer window for each file and no step for a name dialog; if one opened, it would
    // take a step and the count would no longer fit.
    modalSteps = {AdvanceTransfer, AdvanceTransfer, AdvanceTransfer};
    Press(JobMgrFileList::kCopy);
    EXPECT_EQ(FetchedText(LocalPrint() + "/a.prt"), "first server text\n");
    EXPECT_EQ(FetchedText(LocalPrint() + "/b.prt"), "second server text\n");
    EXPECT_EQ(FetchedText(LocalPrint() + "/notices.prt"), big);
    EXPECT_EQ(Names(JobMgrFileList::kLocalList).size(), 3u);
}

TEST_F(FileListPage, AServerNameThatIsNoPlainFileNameIsNeverFetched) {
    WriteAll(ServerPrint() + "/a.prt", "text\n");
    Open();
    // Server writes only plain names; a reply row with a path is played in.
    RemotePrintFileList::Instance()->AddRow("F201901010000000000004../x");
    RemotePrintFileList::Instance()->AddRow("F201901010000000000004/etc/passwd");
    // Sorting again puts the added rows on the screen.
    page->OnSortChanged();
    for (const char *name : {"../x", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        Select(JobMgrFileList::kRemoteList, {name});
        driver->ExpectBox("is not a file name", IDOK);
        Press(JobMgrFileList::kCopy);
    }
    // In a mixed selection the bad name is refused and the good one still copied, so one box and
    // one transfer are expected.
    Select(JobMgrFileList::kRemoteList, {"../x", "a.prt"});
    driver->ExpectBox("../x is not a file name", IDOK);
    modalSteps = {AdvanceTransfer};
    Press(JobMgrFileList::kCopy);
    EXPECT_EQ(FetchedText(LocalPrint() + "/a.prt"), "text\n");
    // The file would land here if the name were simply appended to the folder: l-bib/print/../x is
    // l-bib/x.
    EXPECT_FALSE(fs::exists(DataRoot() + "/lender/files/l-bib/x"));
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"a.prt"}));

    // The copy-target dialog refuses a local name with a path too.
    Select(JobMgrFileList::kRemoteList, {"a.prt"});
    driver->ExpectBox("../y is not a file name", IDOK);
    modalSteps = {[](UiTestDriver &d) {
        UiWindow *local = d.Control(JobMgrRmtLclDialog::kLocalName);
        local->SetText("../y");
        d.Press(JobMgrRmtLclDialog::kOk);
        // The refusal leaves the dialog open, so the step has to cancel it; otherwise the Press
        // below would not return.
        d.Press(IDCANCEL);
    }};
    Press(JobMgrFileList::kCopy);
    EXPECT_FALSE(fs::exists(DataRoot() + "/lender/files/l-bib/y"));
}

TEST_F(FileListPage, DeleteAsksAndRenameNeverReplaces) {
    WriteAll(LocalPrint() + "/one.prt", "one\n");
    WriteAll(LocalPrint() + "/two.prt", "two\n");
    Open();
    // Delete: No keeps the file, Yes removes it; a file removed meanwhile is reported.
    ClickLine(JobMgrFileList::kLocalList, Line(JobMgrFileList::kLocalList, "one.prt"));
    EXPECT_TRUE(Enabled(JobMgrFileList::kDelete));
    EXPECT_TRUE(Enabled(JobMgrFileList::kRename));
    // Boxes are matched by part of their text, here the end of the question with the file's name.
    driver->ExpectBox("one.prt?", IDNO);
    Press(JobMgrFileList::kDelete);
    EXPECT_TRUE(fs::exists(LocalPrint() + "/one.prt"));
    driver->ExpectBox("one.prt?", IDYES);
    Press(JobMgrFileList::kDelete);
    EXPECT_FALSE(fs::exists(LocalPrint() + "/one.prt"));
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"two.prt"}));
    // With the deleted file its selection is gone too, and with it the button.
    EXPECT_FALSE(Enabled(JobMgrFileList::kDelete));
    EXPECT_FALSE(Enabled(JobMgrFileList::kCopy));

    WriteAll(LocalPrint() + "/three.prt", "three\n");
    // The page must list the file before it is removed behind its back; the list is then out of
    // date on purpose.
    page->Refresh();
    ClickLine(JobMgrFileList::kLocalList, Line(JobMgrFileList::kLocalList, "three.prt"));
    fs::remove(LocalPrint() + "/three.prt");
    driver->ExpectBox("three.prt?", IDYES);
    driver->ExpectBox("three.prt does not exist", IDOK);
    Press(JobMgrFileList::kDelete);

    // Rename onto an existing name: "AlreadyExistsLclFile", the dialog stays, both files stay;
    // then a free name renames.
    WriteAll(LocalPrint() + "/three.prt", "three\n");
    page->Refresh();
    ClickLine(JobMgrFileList::kLocalList, Line(JobMgrFileList::kLocalList, "three.prt"));
    // These belong to the first two OK presses of the step below: an existing name, then a name
    // with a path. The third name is free and closes the dialog without a box.
    driver->ExpectBox("two.prt already exists", IDOK);
    driver->ExpectBox("is not a file name", IDOK);
    modalSteps = {[](UiTestDriver &d) {
        EXPECT_EQ(d.Text(JobMgrRenameFile::kLibrary), "L-BIB");
        EXPECT_EQ(d.Text(JobMgrRenameFile::kOldName), "three.prt");
        EXPECT_FALSE(d.Enabled(JobMgrRenameFile::kOk));
        d.TypeInto(JobMgrRenameFile::kNewName, "two.prt");
        EXPECT_TRUE(d.Enabled(JobMgrRenameFile::kOk));
        d.Press(JobMgrRenameFile::kOk);
        d.Control(JobMgrRenameFile::kNewName)->SetText("../four.prt");
        d.Press(JobMgrRenameFile::kOk);
        d.Control(JobMgrRenameFile::kNewName)->SetText("four.prt");
        d.Press(JobMgrRenameFile::kOk);
    }};
    Press(JobMgrFileList::kRename);
    EXPECT_EQ(ReadFile(LocalPrint() + "/two.prt"), "two\n");
    EXPECT_EQ(ReadFile(LocalPrint() + "/four.prt"), "three\n");
    EXPECT_FALSE(fs::exists(LocalPrint() + "/three.prt"));
    // From the print folder, "../four.prt" would have ended up here.
    EXPECT_FALSE(fs::exists(DataRoot() + "/lender/files/l-bib/four.prt"));
    EXPECT_EQ(Line(JobMgrFileList::kLocalList, "four.prt") >= 0, true);

    // A file another program removed meanwhile: "NotFoundLclFile" with the old path, the
    // dialog stays open until Cancel.
    ClickLine(JobMgrFileList::kLocalList, Line(JobMgrFileList::kLocalList, "four.prt"));
    fs::remove(LocalPrint() + "/four.prt");
    driver->ExpectBox(LocalPrint() + "/four.prt does not exist", IDOK);
    modalSteps = {[](UiTestDriver &d) {
        d.TypeInto(JobMgrRenameFile::kNewName, "five.prt");
        d.Press(JobMgrRenameFile::kOk);
        // The field can still be read, so the failed rename has not closed the dialog.
        EXPECT_EQ(d.Text(JobMgrRenameFile::kNewName), "five.prt");
        d.Press(IDCANCEL);
    }};
    Press(JobMgrFileList::kRename);
    EXPECT_FALSE(fs::exists(LocalPrint() + "/five.prt"));
    // Although the dialog was cancelled, the vanished four.prt is no longer listed.
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"two.prt"}));
}

TEST_F(FileListPage, ButtonRulesAndSortOrders) {
    WriteAll(ServerPrint() + "/a.prt", "a\n");
    WriteAll(ServerPrint() + "/B.prt", "bb\n");
    WriteAll(LocalPrint() + "/a.prt", "a\n");
    WriteAll(LocalPrint() + "/B.prt", "bb\n");
    Open();
    // Selecting in one list clears the other.
    ClickLine(JobMgrFileList::kLocalList, 0);
    EXPECT_TRUE(Enabled(JobMgrFileList::kPrint));
    EXPECT_TRUE(Enabled(JobMgrFileList::kRename));
    EXPECT_FALSE(Enabled(JobMgrFileList::kCopy));
    Select(JobMgrFileList::kRemoteList, {"a.prt"});
    // Selecting server files takes the local selection away. Print stays available for either
    // side, while Delete and Rename need a local file.
    EXPECT_EQ(List(JobMgrFileList::kLocalList).Selection(), -1);
    EXPECT_TRUE(Enabled(JobMgrFileList::kCopy));
    EXPECT_TRUE(Enabled(JobMgrFileList::kPrint));
    EXPECT_FALSE(Enabled(JobMgrFileList::kDelete));
    EXPECT_FALSE(Enabled(JobMgrFileList::kRename));
    ClickLine(JobMgrFileList::kLocalList, 0);
    EXPECT_FALSE(List(JobMgrFileList::kRemoteList).IsSelected(0));
    EXPECT_FALSE(List(JobMgrFileList::kRemoteList).IsSelected(1));

    // Configuration 1 or 2 disables the mail-setup combo, 0 enables it.
    for (int config : {1, 2, 0}) {
        Choose(JobMgrFileList::kConfig, config);
        EXPECT_EQ(Enabled(JobMgrFileList::kMailSetup), config == 0) << config;
    }

    // The sort combo orders both lists; a refresh keeps the order.
    Choose(JobMgrFileList::kSort, 0);
    // Upper and lower case are treated alike here: by character code "B" (66) would come before
    // "a" (97).
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"a.prt", "B.prt"}));
    EXPECT_EQ(Names(JobMgrFileList::kRemoteList), (std::vector<std::string>{"a.prt", "B.prt"}));
    Choose(JobMgrFileList::kSort, 1);
    EXPECT_EQ(Names(JobMgrFileList::kLocalList), (std::vector<std::string>{"B.prt", "a.prt"}));
    Press(JobMgrFileList::kRefresh);
    EXPECT_EQ(Names(JobMgrFileList::kRemoteList), (std::vector<std::string>{"B.prt", "a.prt"}));
    EXPECT_EQ(page->SortCode(), "1");

    // A refresh whose server listing fails empties both screen lists without a message.
    SetRequestServerCall([](const std::string &, char *, int32_t &, int32_t, bool) { return -5; });
    Press(JobMgrFileList::kRefresh);
    // The real call is restored before the checks, and the refresh further down shows that both
    // lists recover.
    SetRequestServerCall(nullptr);
    EXPECT_EQ(List(JobMgrFileList::kLocalList).Count(), 0);
    EXPECT_EQ(List(JobMgrFileList::kRemoteList).Count(), 0);
    Press(JobMgrFileList::kRefresh);
    EXPECT_EQ(List(JobMgrFileList::kRemoteList).Count(), 2);
}

TEST_F(FileListPage, PrintingAServerFileReachesTheQueueAndShowsTheFetchedFile) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    WriteAll(ServerPrint() + "/overdue.prt", "## - PLAIN,L01\nOVERDUE NOTICE for the desk\n");
    PrintHooks hooks;
    int printed = 0;
    // The plain printout goes to the queue with lp (argument vector, no shell).
    hooks.handlers[PRINT_TYPE_PLAIN] = [&](PrintUtility &, const std::string &, const std::string &path,
                                           const PrintoutInfo &) {
        ++printed;
        pid_t pid = 0;
        // The argument vector takes pointers to writable characters, which string literals do not
        // offer; the strings live until the child has been started.
        std::string lp = "lp", dest = "-d", queue = "frontdesk", option = "-o", raw = "raw",
                    file = path;
        char *argv[] = {lp.data(), dest.data(), queue.data(), option.data(), raw.data(),
                        file.data(), nullptr};
        // Returns an error number instead of setting errno, so anything but 0 means no child was
        // started and there is nothing to wait for.
        if (posix_spawnp(&pid, "lp", nullptr, nullptr, argv, environ) != 0) return 0;
        int status = 0;
        // Waiting for lp to end lets the handler report its exit status, and the job has been
        // handed over before the queue is looked at.
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
    };
    Open(std::move(hooks));
    // The local name the print utility uses for a fetched file, asked for beforehand so that it
    // can be looked up in the list after printing.
    std::string fetched = print->LocalFileName();
    ASSERT_FALSE(fetched.empty());
    Choose(JobMgrFileList::kConfig, 0);
    Select(JobMgrFileList::kRemoteList, {"overdue.prt"});
    Press(JobMgrFileList::kPrint);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(print->PrintConfiguration(), PRINT_CONF_NORMAL);
    EXPECT_GE(Line(JobMgrFileList::kLocalList, fetched), 0) << fetched;
    // The scheduler holds the job among the queue's jobs.
    std::string jobs;
    // Jobs of all states are listed, because the job may already be finished when the question is
    // asked.
    if (std::FILE *p = popen("lpstat -W all -o frontdesk", "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) jobs += buf;
        pclose(p);
    }
    // The scheduler belongs to this test alone, so its first job carries the number 1.
    EXPECT_NE(jobs.find("frontdesk-1"), std::string::npos) << jobs << cups.Errors();

    // A local file prints through the print utility's cut, by double click too.
    ClickLine(JobMgrFileList::kLocalList, Line(JobMgrFileList::kLocalList, fetched));
    app->DoubleClick(&List(JobMgrFileList::kLocalList), 5, 5);
    app->RunUntilIdle();
    // The double click went through the same handler once more, this time with a file that was
    // already local.
    EXPECT_EQ(printed, 2);
    EXPECT_FALSE(Enabled(JobMgrFileList::kPrint));
}

} // namespace
