// Updater's dialog against the real Server, headless: a [Directories] ClientVersion tree the
// test makes, its files touched to chosen times; the dialog lists exactly the newer files, Ok
// fetches them byte for byte, Selective only the selected lines (and stays disabled until one
// is), Cancel in a progress window leaves the target as it was; a failed list shows its
// message, an empty one ends silently; Minimize "Y" minimises the dialog while the list is
// fetched.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "apps/updater/dialog/testing/updater_run.h"
#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/frame/login.h"
#include "client/frame/transfer_dialog.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/screen_audit.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

// The help topics asked for, whichever kind of help [Main] HtmlHelp names.
struct TopicViewer : HelpViewer {
    std::vector<std::string> topics;
    void HtmlHelpTopic(UiWindow *, const std::string &topic) override { topics.push_back(topic); }
    void HtmlHelpIndex(UiWindow *, const std::string &) override {}
    void HtmlHelpShowIndex(UiWindow *) override {}
    void HtmlHelpContents(UiWindow *) override {}
    void HtmlHelpClose() override {}
    void WinHelpTopic(UiWindow *, const std::string &topic) override { topics.push_back(topic); }
    void WinHelpOnHelp(UiWindow *) override {}
    void WinHelpSearch(UiWindow *, const std::string &) override {}
    void WinHelpIndex(UiWindow *) override {}
    void WinHelpContents(UiWindow *) override {}
    void WinHelpQuit() override {}
};

ClientServerFixture fixture;
std::string tree;  // the server's client-version tree

void Write(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Touch(const std::string &path, const std::string &when) {
    ASSERT_EQ(std::system(("touch -d '" + when + "' '" + path + "'").c_str()), 0) << path;
}

std::string Sha256(const std::string &path) {
    std::string out;
    if (FILE *p = popen(("sha256sum '" + path + "'").c_str(), "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, p)) out = std::string(line).substr(0, 64);
        pclose(p);
    }
    return out;
}

// Files beside the targets that a download left (its temporary files begin with ".").
size_t Leftovers(const std::string &folder) {
    size_t n = 0;
    if (fs::exists(folder))
        for (const auto &e : fs::recursive_directory_iterator(folder))
            n += e.path().filename().string().rfind(".", 0) == 0;
    return n;
}

class UpdateDialog : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_updater_dialog_"));
        tree = fixture.Runtime().dir() + "/clientversion";
        // Bytes that gzip hardly shrinks, so that Server's pieces carry them in several steps.
        std::string big(400000, '\0');
        unsigned value = 7;
        for (char &c : big) {
            value = value * 1103515245u + 12345u;
            c = static_cast<char>(value >> 16);
        }
        Write(tree + "/version/bin/x.so", big);
        Write(tree + "/version/bin/Spooler", "#!/bin/sh\necho spooler\r\n");
        Write(tree + "/version/tab/window.dat", "line\r\nline\n");
        Write(tree + "/desk/bin/x.so", "desk");
        for (const char *f : {"version/bin/x.so", "version/bin/Spooler", "version/tab/window.dat",
                              "desk/bin/x.so"})
            Touch(tree + "/" + f, "2026-05-06 07:08");
        ClientServerSetup setup;
        setup.serverKeys = {{"ClientVersion", tree}};
        setup.clientMain = "Version=5.0\n";
        ASSERT_TRUE(fixture.Start(setup, 7)) << fixture.Errors();
        fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/updater/resources");
        SocketCleanup();
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    }
    static void TearDownTestSuite() {
        app.reset();
        fixture.Stop();
        fixture.Remove();
        SetDataRoot("");
        SetInstallRoot("");
    }

protected:
    void SetUp() override {
        driver = std::make_unique<UiTestDriver>(*app);
        // The saved login Updater takes at start-up (without one it asks for a login first).
        ASSERT_TRUE(SaveTestLogin(7));
        for (const char *f : {"bin", "tab"}) fs::remove_all(InstallRoot() + "/" + f);
        fs::create_directories(InstallRoot() + "/tab");
        // window.dat and tab_col.dat of the texts stay; the client file tab/window.dat is
        // the one below the installation root.
        Settings("L-BIB", "", "N");
    }
    void TearDown() override {
        for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
        for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        driver.reset();
        DeleteSavedLogin();
    }
    static void Settings(const std::string &library, const std::string &type, const std::string &minimize) {
        WriteCommonSetting("VersionControl", "Library", library.c_str());
        WriteCommonSetting("VersionControl", "Type", type.c_str());
        WriteCommonSetting("VersionControl", "Minimize", minimize.c_str());
    }
    static std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};
std::unique_ptr<UiApp> UpdateDialog::app;

// The client file tab/window.dat below the installation root: an old one, the others missing.
void OldWindowDat() {
    Write(InstallRoot() + "/tab/window.dat", "old");
    Touch(InstallRoot() + "/tab/window.dat", "2026-05-06 07:07");
}

TEST_F(UpdateDialog, ListsTheNewerFilesAndOkFetchesThemByteForByte) {
    OldWindowDat();
    // The same minute as Server's: not listed.
    Write(InstallRoot() + "/bin/Spooler", "#!/bin/sh\necho old\n");
    ASSERT_EQ(chmod((InstallRoot() + "/bin/Spooler").c_str(), 0750), 0);
    Touch(InstallRoot() + "/bin/Spooler", "2026-05-06 07:08");
    UpdaterRun run;
    run.steps = [](UiTestDriver &d, UpdateListDialog &dialog) {
        EXPECT_EQ(dialog.Text(), "Client files to update");
        EXPECT_FALSE(d.Enabled(UpdateListDialog::kSelective));
        // The screen as the user sees it: words, room, no control over another.
        for (const auto &f : AuditScreenUnlisted("updater", dialog, "Version list",
                                                 std::string(KV_SOURCE_DIR) + "/cmake/screen_exceptions.txt"))
            ADD_FAILURE() << FormatAuditFinding("updater", f);
        std::map<std::string, std::string> times;
        for (const UpdateLine &line : dialog.Lines()) times[line.localPath] = line.localTimeText;
        EXPECT_EQ(times, (std::map<std::string, std::string>{{"../../bin/x.so", "NEW"},
                                                             {"../../tab/window.dat", "06 May 2026 07:07"}}));
        d.Press(IDOK);
    };
    RunUpdater(*app, *driver, run);
    EXPECT_TRUE(run.listed);
    EXPECT_EQ(run.code, IDOK);
    EXPECT_EQ(run.transfers, 2);
    EXPECT_EQ(run.lines.size(), 2u);
    for (const char *f : {"bin/x.so", "tab/window.dat"})
        EXPECT_EQ(Sha256(InstallRoot() + "/" + f), Sha256(tree + "/version/" + f)) << f;
    EXPECT_EQ(Read(InstallRoot() + "/bin/Spooler"), "#!/bin/sh\necho old\n");
    struct stat st{};
    ASSERT_EQ(stat((InstallRoot() + "/bin/x.so").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((InstallRoot() + "/bin/Spooler").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(Leftovers(InstallRoot() + "/bin") + Leftovers(InstallRoot() + "/tab"), 0u);
    // The saved login went into the session the program made.
    EXPECT_EQ(CurrentLogin().userName, "SYS");
}

// Without a saved login the login dialog asks for one before the list; the login given serves
// the transfers. Cancel there ends the program before the list, without a box.
TEST_F(UpdateDialog, WithoutASavedLoginTheLoginDialogAsksForOne) {
    DeleteSavedLogin();
    UpdaterRun run;
    run.login = [](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
        d.Press(IDOK);
    };
    run.steps = [](UiTestDriver &d, UpdateListDialog &) { d.Press(IDOK); };
    RunUpdater(*app, *driver, run);
    EXPECT_EQ(run.logins, 1);
    EXPECT_TRUE(run.listed);
    EXPECT_EQ(run.code, IDOK);
    EXPECT_EQ(run.transfers, static_cast<int>(run.lines.size()));
    EXPECT_EQ(Sha256(InstallRoot() + "/bin/x.so"), Sha256(tree + "/version/bin/x.so"));

    DeleteSavedLogin();
    SetLoginState(LoginState());
    fs::remove_all(InstallRoot() + "/bin");
    UpdaterRun cancelled;
    cancelled.login = [](UiTestDriver &d) { d.Press(IDCANCEL); };
    RunUpdater(*app, *driver, cancelled);
    EXPECT_EQ(cancelled.logins, 1);
    EXPECT_FALSE(cancelled.listed);
    EXPECT_EQ(cancelled.code, IDCANCEL);
    EXPECT_FALSE(fs::exists(InstallRoot() + "/bin/x.so"));
}

TEST_F(UpdateDialog, SelectiveFetchesOnlyTheSelectedLinesAndWaitsForASelection) {
    OldWindowDat();
    // bin/Spooler is a program that runs while it is replaced.
    fs::create_directories(InstallRoot() + "/bin");
    fs::copy_file("/bin/sleep", InstallRoot() + "/bin/Spooler");
    Touch(InstallRoot() + "/bin/Spooler", "2020-01-01 00:00");
    std::string running = InstallRoot() + "/bin/Spooler", seconds = "600";
    char *argv[] = {running.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, running.c_str(), nullptr, nullptr, argv, environ), 0);
    UpdaterRun run;
    run.steps = [](UiTestDriver &d, UpdateListDialog &dialog) {
        ASSERT_EQ(dialog.Lines().size(), 3u);  // x.so, Spooler, window.dat
        EXPECT_FALSE(d.Enabled(UpdateListDialog::kSelective));
        int first = -1, second = -1;
        for (size_t i = 0; i < dialog.Lines().size(); ++i) {
            if (dialog.Lines()[i].localPath == "../../bin/Spooler") first = int(i);
            if (dialog.Lines()[i].localPath == "../../tab/window.dat") second = int(i);
        }
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        d.ClickListLine(UpdateListDialog::kList, first);
        EXPECT_TRUE(d.Enabled(UpdateListDialog::kSelective));
        UiWindow *list = d.Control(UpdateListDialog::kList);
        list->SetSelected(second, true);  // a second line, as a Ctrl+click adds it
        d.Press(UpdateListDialog::kSelective);
    };
    RunUpdater(*app, *driver, run);
    EXPECT_EQ(run.code, IDOK);
    EXPECT_EQ(run.transfers, 2);
    EXPECT_FALSE(fs::exists(InstallRoot() + "/bin/x.so"));
    EXPECT_EQ(Sha256(InstallRoot() + "/bin/Spooler"), Sha256(tree + "/version/bin/Spooler"));
    EXPECT_EQ(Sha256(InstallRoot() + "/tab/window.dat"), Sha256(tree + "/version/tab/window.dat"));
    // The running program kept its old file and runs on.
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

TEST_F(UpdateDialog, CancelInTheProgressWindowLeavesTheTargetAndTheDialogOpen) {
    Write(InstallRoot() + "/bin/x.so", "running");
    Touch(InstallRoot() + "/bin/x.so", "2020-01-01 00:00");
    Write(InstallRoot() + "/bin/Spooler", "#!/bin/sh\n");
    Touch(InstallRoot() + "/bin/Spooler", "2026-05-06 07:08");
    Write(InstallRoot() + "/tab/window.dat", "w");
    Touch(InstallRoot() + "/tab/window.dat", "2026-05-06 07:08");
    UpdaterRun run;
    bool stillOpen = false;
    run.duringTransfer = [&](UiWindow &window) {
        auto &transfer = static_cast<FileTransferDialog &>(window);
        if (transfer.Percent() > 0 && transfer.Item(IDCANCEL)->Enabled()) app->Click(transfer.Item(IDCANCEL));
    };
    run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
        ASSERT_EQ(dialog.Lines().size(), 1u);
        d.Press(IDOK);
        // The cancelled download stops the loop; the dialog waits with its list.
        stillOpen = dialog.Exists() && d.ListLines(UpdateListDialog::kList).size() == 1;
        d.Press(IDCANCEL);
    };
    RunUpdater(*app, *driver, run);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(run.code, IDCANCEL);
    EXPECT_EQ(run.transfers, 1);
    EXPECT_EQ(Read(InstallRoot() + "/bin/x.so"), "running");
    EXPECT_EQ(Leftovers(InstallRoot() + "/bin"), 0u);
}

// The file changed on the server after it was listed: the bytes received are not the size
// listed, so the old file stays, the message says why and the dialog waits with its list.
TEST_F(UpdateDialog, AFileOfAnotherSizeThanListedIsNotInstalled) {
    OldWindowDat();
    fs::create_directories(InstallRoot() + "/bin");
    for (const char *f : {"bin/x.so", "bin/Spooler"}) {
        fs::copy_file(tree + "/version/" + f, InstallRoot() + "/" + f,
                      fs::copy_options::overwrite_existing);
        Touch(InstallRoot() + "/" + f, "2026-05-06 07:08");
    }
    const std::string served = tree + "/version/tab/window.dat", kept = Read(served);
    UpdaterRun run;
    bool stillOpen = false;
    run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
        ASSERT_EQ(dialog.Lines().size(), 1u);
        Write(served, "a longer line than was listed\n");
        d.ExpectBox("not the size Server listed", IDOK);
        d.Press(IDOK);
        stillOpen = dialog.Exists() && d.ListLines(UpdateListDialog::kList).size() == 1;
        d.Press(IDCANCEL);
    };
    RunUpdater(*app, *driver, run);
    Write(served, kept);
    Touch(served, "2026-05-06 07:08");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(run.code, IDCANCEL);
    EXPECT_EQ(run.transfers, 1);
    EXPECT_EQ(Read(InstallRoot() + "/tab/window.dat"), "old");
    EXPECT_EQ(Leftovers(InstallRoot() + "/tab"), 0u);
}

TEST_F(UpdateDialog, MinimizeYMinimisesWhileTheListIsFetchedAndNDoesNot) {
    OldWindowDat();
    for (const char *flag : {"Y", "N"}) {
        SCOPED_TRACE(flag);
        Settings("L-BIB", "", flag);
        UpdaterRun run;
        bool minimisedWhileListing = false, minimisedAfter = true;
        run.duringList = [&](UpdateListDialog &dialog) {
            minimisedWhileListing = minimisedWhileListing || dialog.Minimised();
        };
        run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
            minimisedAfter = dialog.Minimised();
            d.Press(IDCANCEL);
        };
        RunUpdater(*app, *driver, run);
        EXPECT_EQ(minimisedWhileListing, std::string(flag) == "Y");
        EXPECT_FALSE(minimisedAfter);
        EXPECT_EQ(run.code, IDCANCEL);
        EXPECT_EQ(run.transfers, 0);
    }
}

// Type desk: the marker is /desk/; the title names the type; the dialog opens at its stored
// place; Help shows the dialog's topic.
TEST_F(UpdateDialog, ATypeListsItsOwnFolder) {
    Settings("L-BIBXX", "desk", "N");  // cut to "L-BIB"
    TopicViewer help;
    SetHelpViewer(&help);
    // The dialog opens where it was placed last.
    WriteProgramZadIviSetting("DialogLocation", "Version", "40,30");
    UpdaterRun run;
    run.steps = [&](UiTestDriver &d, UpdateListDialog &dialog) {
        EXPECT_EQ(dialog.Rect().left, 40);
        EXPECT_EQ(dialog.Rect().top, 30);
        d.Press(UpdateListDialog::kHelpButton);
        EXPECT_EQ(help.topics, std::vector<std::string>{"Version"});
        EXPECT_EQ(dialog.Settings().library, "L-BIB");
        EXPECT_EQ(dialog.Text(), "Client files to update (desk)");
        ASSERT_EQ(dialog.Lines().size(), 1u);
        EXPECT_EQ(dialog.Lines()[0].serverPath, tree + "/desk/bin/x.so");
        d.Press(IDCANCEL);
    };
    RunUpdater(*app, *driver, run);
    SetHelpViewer(nullptr);
    WriteProgramZadIviSetting("DialogLocation", "Version", "");
    EXPECT_TRUE(run.listed);
    EXPECT_FALSE(fs::exists(InstallRoot() + "/bin/x.so"));
}

// A library unknown to library.ini ends with the message of -11; nothing to update ends
// without a box.
TEST_F(UpdateDialog, AFailedListShowsItsMessageAndNothingToUpdateEndsSilently) {
    Settings("PCVERX", "", "N");  // cut to PCVER, which library.ini does not know
    driver->ExpectBox("library.ini", IDOK);
    UpdaterRun failed;
    RunUpdater(*app, *driver, failed);
    EXPECT_FALSE(failed.listed);
    EXPECT_EQ(failed.code, IDCANCEL);

    Settings("L-BIB", "nothing", "N");  // no server path holds /nothing/
    UpdaterRun empty;
    RunUpdater(*app, *driver, empty);
    EXPECT_FALSE(empty.listed);
    EXPECT_EQ(empty.code, IDCANCEL);
}

}  // namespace
