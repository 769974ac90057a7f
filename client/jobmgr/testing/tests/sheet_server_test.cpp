// The job manager sheet in the headless interface against the real Server on the demo
// runtime: the tab texts padded to one length, a library switch importing the library's print
// templates once per version and refreshing the first two pages, the close that stores the
// file-list page's two settings, and unsaved print-daemon settings keeping the sheet open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/transfer_dialog.h"
#include "client/jobmgr/job_manager_sheet.h"
#include "client/jobmgr/testing/tests/jobmgr_server_support.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// The fixture, the directory and the app serve the whole suite; the driver is made anew for each
// test.
ClientServerFixture fixture;
std::unique_ptr<LibraryDirectory> directory;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;

// The file without its carriage returns.
std::string ReadAll(const std::string &path) {
    std::string out;
    // Dropping carriage returns lets the tests compare with plain newline texts, whichever line
    // ends the client wrote.
    for (char c : ReadFile(path))
        if (c != '\r') out += c;
    return out;
}

std::string ZadIvi(const char *key) {
    char value[16] = {};
    ReadCommonZadIviSetting("JobMgr", key, "<none>", value, sizeof value, 0, false);
    return value;
}

TEST(JobMgrSheetTabs, TextsArePaddedToOneLength) {
    struct Case {
        std::vector<size_t> lengths;
        // The common width is not simply the longest text: lengths 5, 9 and 12 give 12, but 10, 3
        // and 4 give 15, and three texts of 2 give 7.
        size_t width;
    } cases[] = {{{5, 9, 12}, 12}, {{10, 3, 4}, 15}, {{2, 2, 2}, 7}};
    for (const Case &c : cases) {
        std::vector<std::string> texts;
        for (size_t n : c.lengths) texts.push_back(std::string(n, 'x'));
        for (const std::string &t : JobMgrSheet::PadTabTexts(texts)) {
            EXPECT_EQ(t.size(), c.width);
            // The input has no spaces, so any space is padding. The end of the x characters must
            // meet the first space, or the end of the text, which proves that padding is added on
            // the right only.
            EXPECT_EQ(t.find_last_not_of(' ') + 1, t.find(' ') == std::string::npos ? t.size() : t.find(' '));
        }
    }
}

// The tests share one running Server, one connection and one data root, so files and settings left
// by one test are there for the next. Each test therefore sets up or removes what it depends on.
class SheetServer : public testing::Test {
public:
    // The order matters: the runtime directory is set before anything starts, the template package
    // is written once Make has provided the folder and before the Server starts, and the client
    // connects to a Server that is running.
    static void SetUpTestSuite() {
        // The process number keeps runs at the same time out of each other's runtime directory.
        std::string runtime = fs::temp_directory_path() / ("kv-jobmgr-sheet-" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(fixture.Make("kv_jobmgr_sheet_"));
        // The first line is the version text, and the marker line names the file whose content
        // follows; the opening test looks for both results in the client's tree.
        std::ofstream(fixture.Runtime().dir() + "/gui/ENG/print_template.pck")
            << "V1 English templates\nPKC_FILE_BEGIN letter.htm\n<p>one</p>\n";
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), 3)) << fixture.Errors();
        ConnectStaffClient([] {
            // The connection is created before the app, so the pump has to cope with a null app;
            // the same holds after the app is reset.
            if (app) app->RunUntilIdle();
        });
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    }
    static void TearDownTestSuite() {
        // Taken down from the users to what they use: requests first, then the directory after its
        // raw pointer is withdrawn, then the connection, whose pump uses the app, then the app.
        // The Server is stopped before its files are removed.
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        app.reset();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override { driver = std::make_unique<UiTestDriver>(*app); }
    void TearDown() override {
        ExpectScriptedBoxes(*driver);
        if (sheet) sheet->Destroy();
        sheet.reset();
        print.reset();
        driver.reset();
    }
    void Open() {
        print = std::make_unique<PrintUtility>(PrintHooks{});
        print->SetLibraryDirectory(directory.get());
        sheet = std::make_unique<JobMgrSheet>("Job manager", "L-BIB", *print);
        // Must be in place before the sheet opens, because the transfers run during Open; its
        // count tells how many dialogs came up.
        ServeTransfers serve;
        ASSERT_TRUE(sheet->Open(nullptr, {0, 0, 900, 700}));
        app->RunUntilIdle();
        opening_transfers = serve.count;
    }
    // Every transfer dialog that waits for the user goes on by the clock, so that each ends
    // with its own transfer's result; the idle hook before is restored.
    struct ServeTransfers {
        ServeTransfers() : before(app->GetIdleHook()) {
            // The hook captures this object, so it may run only while the object lives; the
            // destructor puts the earlier hook back.
            app->SetIdleHook([this] {
                UiWindow *f = app->Focus();
                auto *dialog = dynamic_cast<FileTransferDialog *>(f ? f->TopLevel() : nullptr);
                // insert reports false for a handle already seen, so a dialog is counted and moved
                // on once, however often the hook runs while it has the focus.
                if (!dialog || !seen.insert(dialog->Handle()).second) return false;
                ++count;
                app->AdvanceClock(1);
                return true;
            });
        }
        ~ServeTransfers() { app->SetIdleHook(std::move(before)); }
        UiApp::IdleHook before;
        std::set<int> seen;
        int count = 0;
    };
    int opening_transfers = 0;
    static std::string Templates(const std::string &code) {
        return DataRoot() + "/vembacom/files/L-BIB/PrintTemplates/" + code;
    }

    std::unique_ptr<PrintUtility> print;
    std::unique_ptr<JobMgrSheet> sheet;
};

TEST_F(SheetServer, OpeningImportsTheTemplatesOnceAndASwitchRefreshesThePages) {
    // Another test may have imported the templates already; without them the opening has to fetch
    // again, whichever test ran first.
    fs::remove_all(DataRoot() + "/vembacom/files/L-BIB/PrintTemplates");
    Open();
    EXPECT_EQ(opening_transfers, 2);  // each package row's transfer ran to its own end
    EXPECT_EQ(sheet->Library(), "L-BIB");
    EXPECT_EQ(ReadAll(Templates("ENG") + "/letter.htm"), "<p>one</p>\n");
    EXPECT_EQ(ReadAll(Templates("ENG") + "/html.pck").rfind("V1 English templates", 0), 0u);
    EXPECT_EQ(sheet->FindChild(JobMgrSheet::kLibraryLabel)->Text(), "Library");
    EXPECT_FALSE(sheet->FindChild(IDOK)->Visible());
    // The label and the combo beside the Cancel button, at its top.
    UiRect cancel = sheet->FindChild(IDCANCEL)->Rect();
    EXPECT_EQ(sheet->LibraryLabel()->Rect().top, cancel.top);
    EXPECT_EQ(sheet->LibraryCombo()->Rect().left, sheet->ClientRect().left + 150);
    ASSERT_NE(sheet->BatchLog().Log(), nullptr);
    size_t jobs = sheet->BatchLog().Log()->Jobs().size();
    EXPECT_GE(jobs, 1u);

    // A second switch to the same versions fetches nothing; both pages refresh.
    std::ofstream(Templates("ENG") + "/letter.htm") << "changed here\n";
    // Each page gets its own sign of a refresh: the batch log's file has to come back, and the new
    // file on the Server has to appear in the print file list.
    fs::remove(sheet->BatchLog().Log()->Path());
    std::ofstream(fixture.Runtime().dir() + "/run/print/new.prt") << "text\n";
    int again = 0;
    {
        ServeTransfers serve;
        sheet->OnLibrarySelected();
        app->RunUntilIdle();
        again = serve.count;
    }
    EXPECT_EQ(again, 0);
    EXPECT_EQ(ReadAll(Templates("ENG") + "/letter.htm"), "changed here\n");
    EXPECT_TRUE(fs::exists(sheet->BatchLog().Log()->Path()));
    EXPECT_EQ(sheet->BatchLog().Log()->Jobs().size(), jobs);
    bool listed = false;
    for (const RemoteFileEntry &e : RemotePrintFileList::Instance()->Entries()) listed = listed || e.name == "new.prt";
    EXPECT_TRUE(listed);
    // The Server is shared by the suite, so the extra file is taken away again.
    fs::remove(fixture.Runtime().dir() + "/run/print/new.prt");
}

TEST_F(SheetServer, ClosingStoresTheFileListSettingsAndUnsavedDaemonSettingsAsk) {
    ASSERT_EQ(WriteCommonZadIviSetting("JobMgr", "SortFileList", "5"), 1);
    ASSERT_EQ(WriteCommonZadIviSetting("JobMgr", "MailSetupFileList", "2"), 1);
    Open();
    // Selecting entry 1 changes the sort setting from 5 to 1, while the mail setting is not
    // touched and has to come through the close as 2.
    sheet->FileList().GetComboBox(JobMgrFileList::kSort)->SetSelection(1);
    // Unsaved print-daemon settings: answer No keeps the sheet on the print-daemon page.
    sheet->PrintDaemon().MarkChanged();
    driver->ExpectBox("not stored", IDNO);
    sheet->OnCancel();
    EXPECT_FALSE(sheet->Ended());
    EXPECT_EQ(sheet->ActivePage(), JobMgrSheet::kDaemonTab);
    // The file-list settings are stored even though the answer No kept the sheet open.
    EXPECT_EQ(ZadIvi("SortFileList"), "1");
    EXPECT_EQ(ZadIvi("MailSetupFileList"), "2");
    // Yes closes it; so does the title menu's close.
    driver->ExpectBox("not stored", IDYES);
    // The low four bits of a system command are not part of the command, so 0xF062 still has to be
    // taken as close.
    app->Send(sheet.get(), UI_SYSCOMMAND, 0xF060 | 0x2, 0);
    EXPECT_TRUE(sheet->Ended());
}

// Supplies the library that the frame's command opens the sheet with, so the test can expect
// L-BIB.
class LibraryFrame : public AMDIMainFrame {
public:
    LibraryFrame() : AMDIMainFrame(nullptr, 7102) {}
    std::string GetTemplateLibrary() override { return "L-BIB"; }
};

TEST_F(SheetServer, TheFramesJobManagerCommandOpensTheSheetModally) {
    print = std::make_unique<PrintUtility>(PrintHooks{});
    print->SetLibraryDirectory(directory.get());
    InstallJobManager(print.get());
    auto frame = std::make_unique<LibraryFrame>();
    ASSERT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
    app->SetMainWindow(frame.get());
    // Transfers go on by the clock; the sheet, once it waits for the user, is closed.
    std::string library;
    int idle = 0;
    // The command returns only after the modal sheet has ended, so the closing has to come from
    // this hook. While a transfer dialog has the focus the cast gives null and the clock moves on.
    app->SetIdleHook([&] {
        // Bounds the wait: the 201st call stops the work and leaves idle at 201, which fails the
        // check below.
        if (++idle > 200) return false;
        UiWindow *f = app->Focus();
        auto *shown = dynamic_cast<JobMgrSheet *>(f ? f->TopLevel() : nullptr);
        // The empty library name doubles as a flag, so Cancel is sent once.
        if (shown && library.empty()) {
            library = shown->Library();
            app->Send(shown, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
            return true;
        }
        app->AdvanceClock(1);
        return true;
    });
    app->Send(frame.get(), UI_COMMAND, kCmdJobManager, 0);
    app->SetIdleHook(nullptr);
    // The job manager was given a raw pointer to print, which TearDown deletes, so it is withdrawn
    // here.
    InstallJobManager(nullptr);
    EXPECT_EQ(library, "L-BIB");
    EXPECT_LE(idle, 200);
    // The app must not keep the frame as its main window once the frame is destroyed.
    app->SetMainWindow(nullptr);
    frame->Destroy();
}

} // namespace
