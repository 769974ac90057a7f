// The login, password, station, override, transfer and package screens against two Servers
// of the demo runtime (libraries L-BIB and L in library.ini), driven headless as a user.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "client/core/settings.h"
#include "client/frame/login.h"
#include "client/frame/remote_package.h"
#include "client/frame/station.h"
#include "client/frame/testing/client_setup.h"
#include "client/frame/transfer_dialog.h"
#include "client/requests/common_requests.h"
#include "client/startup/siblings.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/backend.h"

namespace fs = std::filesystem;
// Shares one set of servers, one headless UI and one recording main window among all its tests, so
// a test puts back the passwords, library lines and ini text it changes. A test scripts a modal
// dialog through driver, and the dialog sends its requests over the one server connection. While a
// request waits, the connection's callback lets the UI work and then calls pumpHook, which is
// where a test plays the user in the middle of a call. Results are read from the dialog's return
// code, CurrentLogin(), the messages recorded by the main window and the files on disk.
extern char **environ;

namespace {

// The first serves L-BIB and L-BI3, the second serves L. Their addresses are known only once they
// have started, so library.ini is written after both starts.
ClientServerFixture first, second;
std::unique_ptr<UiApp> app;
std::unique_ptr<UiTestDriver> driver;
// The requests are given a bare pointer to this object, so it is unset with
// SetRequestDirectory(nullptr) before the object goes at the end of the suite.
std::unique_ptr<LibraryDirectory> directory;
std::unique_ptr<UiWindow> mainWindow;
// Runs on each pump of the server connection, after the UI is idle; empty means nothing extra
// happens. A hook that captures a test's locals by reference must be replaced or cleared before a
// request can run after they are gone.
std::function<void()> pumpHook;
std::vector<std::string> mainMessages;
std::string tempDir, local, runtimeRoot;

// Reads in binary, so that a transferred file compares byte for byte. A file that cannot be opened
// gives an empty string, so a check that some text is absent needs its own check that the file
// exists.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteAll(const std::string &path, const std::string &data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Builds a line in fixed columns: the name fills 31 characters, the code 6, and the address starts
// at offset 37. "L-BIB" thus gets one trailing blank and "L" five. A longer name or code is cut by
// the resize, not pushed into the next column.
std::string LibraryLine(const std::string &name, const std::string &code, const std::string &address) {
    std::string line = name;
    line.resize(31, ' ');
    std::string c = code;
    c.resize(6, ' ');
    return line + c + address + "\n";
}

// Only the first address is a parameter, so that a test can put another listener in the place of
// the first server while L keeps pointing to the second. The directory object is made anew after
// each write, and the requests are pointed to it.
void WriteLibraries(const std::string &firstAddress) {
    WriteAll(InstallRoot() + "/vembacom/tab/library.ini",
             "! two servers\n" + LibraryLine("Library one", "L-BIB", firstAddress) +
                 LibraryLine("Library one again", "L-BI3", firstAddress) +
                 LibraryLine("Library two", "L", second.Address()));
    directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
}

LoginState Admin(const std::string &password = "DEMO-ADMIN") {
    LoginState login;
    login.program = 3;
    login.userName = "SYS";
    login.password = password;
    return login;
}

// The password of SYS at one library, changed under the given old one.
int ChangeAt(const std::string &library, const std::string &old_password, const std::string &fresh) {
    // The request goes out under the current login, so that is set to the old password first. It
    // stays so afterwards: a caller that goes on working must set the login it needs, and TearDown
    // sets the standard one again.
    SetLoginState(Admin(old_password));
    RequestResult out;
    RequestC0150::Instance()->Send(out, fresh, library);
    return out.error_code;
}

// Counts the direct entries of the folder that the client's TempDir setting names. Zero after a
// transfer means that no temporary file was left, whether it ended well or was cancelled.
size_t TempFiles() {
    size_t n = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(tempDir)) ++n;
    return n;
}

class Screens : public testing::Test {
public:
    // The order matters: the servers start before the library lines can name their addresses, and
    // the second starts last because its start decides the client's roots. A failed ASSERT leaves
    // the rest undone, which is why the teardown checks mainWindow before using it.
    static void SetUpTestSuite() {
        // The sibling sockets of this test only.
        std::string runtime = UsePrivateRuntimeDir("kv-frame-run-");
        ::setenv("XDG_CONFIG_HOME", (runtime + "/config").c_str(), 1);
        runtimeRoot = runtime;

        ASSERT_TRUE(first.Make("kv_frame_one_"));
        ASSERT_TRUE(second.Make("kv_frame_two_"));
        tempDir = runtime + "/client-temp";
        fs::create_directories(tempDir);
        fs::permissions(tempDir, fs::perms::owner_all);
        ClientServerSetup setup;
        setup.clientMain = "TempDir=" + tempDir + "\n";
        ASSERT_TRUE(first.Start(setup, 3)) << first.Errors();
        ASSERT_TRUE(second.Start(setup, 3)) << second.Errors();  // the client's roots: here
        local = second.Runtime().dir() + "/local";
        fs::create_directories(local);
        UseSourceResources(fs::copy_options::overwrite_existing);
        WriteLibraries(first.Address());

        SetLoginState(Admin());
        SocketCleanup();
        CreateServerConnection([] {
            // The connection is made before the app, so the callback has to bear a missing one.
            // Running the UI here is what keeps windows alive during a blocking request.
            if (app) app->RunUntilIdle();
            if (pumpHook) pumpHook();
        });
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        mainWindow = std::make_unique<UiWindow>();
        mainWindow->Create(nullptr, 1, {0, 0, 800, 600}, "Main");
        app->SetMainWindow(mainWindow.get());
        for (int message : {1128, kMsgShowConnection, kMsgLoginChanged, kMsgOverrideClosed})
            mainWindow->On(message, [message](const UiEvent &e) {
                // Keeps the number and, when it is not zero, the wparam: 1129 with wparam 1 is
                // recorded as "1129:1", 1149 with wparam 0 as "1149". The tests compare the whole
                // list, so the order of the messages counts too.
                mainMessages.push_back(std::to_string(message) + (e.wparam ? ":" + std::to_string(e.wparam) : ""));
                return int64_t(0);
            });
    }
    // Takes things down against their dependencies: the requests and their directory, then the
    // connection whose callback uses the app, then the window and driver, and the app last of the
    // UI. The servers' folders go only after both servers have stopped.
    static void TearDownTestSuite() {
        pumpHook = nullptr;
        RequestRegistry::DeleteAll();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        if (mainWindow) mainWindow->Destroy();
        mainWindow.reset();
        driver.reset();
        app.reset();
        first.Stop();
        second.Stop();
        first.Remove();
        second.Remove();
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(runtimeRoot);
    }

protected:
    void SetUp() override {
        SetLoginState(Admin());
        mainMessages.clear();
        pumpHook = nullptr;
    }
    void TearDown() override {
        // Must come before the driver is replaced, as it checks the boxes that this driver has
        // scripted and seen.
        ExpectScriptedBoxes(*driver);
        driver.reset();  // its box answers leave with it, before the next driver's begin
        driver = std::make_unique<UiTestDriver>(*app);
        pumpHook = nullptr;
        SetLoginState(Admin());
    }
};

// Follows one accepted and one failed login through the places they touch: the progress rows, the
// current login, the running sibling and the saved login file.
TEST_F(Screens, TheSecondServerAcceptsAfterTheFirstRefused) {
    // Three lines, two addresses: the server of L-BIB and L-BI3 is asked once.
    auto servers = ReadLoginServers();
    // Lines with the same address collapse into one entry under the code of the first such line,
    // so L-BI3 does not appear.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].library, "L-BIB");
    EXPECT_EQ(servers[1].library, "L");
    // Now only the second server knows SECOND-PW, while the first still holds DEMO-ADMIN and has
    // to refuse it. The last line of the test changes it back, since later tests log in to L with
    // the standard password.
    ASSERT_EQ(ChangeAt("L", "DEMO-ADMIN", "SECOND-PW"), 0);
    SetLoginState(Admin("NONE"));

    // A running sibling: the start-up's peer program (Lender) over its socket, writing each
    // command it gets to its log.
    std::string peerLog = runtimeRoot + "/peer.log";
    ::setenv("KV_PEER_LOG", peerLog.c_str(), 1);
    // A log left from before would add its lines to those that told() counts.
    fs::remove(peerLog);
    pid_t peer = 0;
    std::string peerPath = KV_SIBLING_PEER;
    char *peerArgv[] = {peerPath.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&peer, peerPath.c_str(), nullptr, nullptr, peerArgv, environ), 0);
    // The peer needs time to open its socket, and a command sent earlier would miss it. The wait
    // looks every 10 ms and gives up after 30 seconds, when the ASSERT below ends the test.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!FindProgramWindow(3) && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 10);
    ASSERT_TRUE(FindProgramWindow(3));
    // Picks the login commands from the peer's log, the lines that begin with "4 ", so that other
    // commands it receives do not disturb the count. The text SYS/SECOND-PW in the expected line
    // has 13 characters.
    auto told = [&] {
        std::vector<std::string> lines;
        std::ifstream in(peerLog);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("4 ", 0) == 0) lines.push_back(line);
        return lines;
    };

    LoginDialog dialog(nullptr);
    std::vector<std::string> rows;
    // Copies the server rows while the progress window is open, because dialog.Progress() is null
    // again once the check is over. Each 1128 overwrites the copy, so the last state remains.
    mainWindow->On(1128, [&](const UiEvent &) {
        if (dialog.Progress()) rows = dialog.Progress()->Item(CheckPasswordDialog::kServers)->Items();
        return int64_t(0);
    });
    // The input is typed in small letters on purpose: the fields turn it into capitals, and OK
    // becomes available only when both the user and the password are filled.
    int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(LoginDialog::kUser, "sys");
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(LoginDialog::kPassword, "second-pw");
        EXPECT_EQ(d.Text(LoginDialog::kUser), "SYS");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    ASSERT_EQ(rows.size(), 2u);
    // The refusing server's row has its reason added after " - "; the accepting server's row stays
    // the bare address.
    EXPECT_EQ(rows[0].rfind(first.Address() + " - ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1], second.Address());
    EXPECT_EQ(CurrentLogin().userName, "SYS");
    EXPECT_EQ(CurrentLogin().password, "SECOND-PW");
    EXPECT_EQ(told(), std::vector<std::string>{"4 13 SYS/SECOND-PW"});
    EXPECT_FALSE(app->Busy());  // the progress window gave the cursor back
    // The box was checked ([Main] SavePassword unset): the login is kept sealed.
    EXPECT_TRUE(fs::exists(SavedLoginPath()));
    EXPECT_EQ(ReadAll(SavedLoginPath()).find("SECOND-PW"), std::string::npos);

    // A failed login: "NONE" here, the sibling keeps its session (nothing is sent to it).
    LoginDialog again(nullptr);
    driver->RunModal(again, nullptr, [&](UiTestDriver &d) {
        // The answer is scripted before OK is pressed, as the box opens inside that press.
        d.ExpectBox("No server accepted", IDOK);
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "WRONG");
        d.Press(IDOK);
        EXPECT_FALSE(again.Ended());  // the dialog stays for another try
        EXPECT_EQ(CurrentLogin().userName, "NONE");
        EXPECT_EQ(CurrentLogin().password, "NONE");
        d.Press(IDCANCEL);
    });
    // Still the one line from the accepted login: the failed one sent no login command to the
    // sibling.
    EXPECT_EQ(told().size(), 1u);
    EXPECT_FALSE(fs::exists(SavedLoginPath()));  // deleted before the servers were asked
    // Command 3 makes the peer end. The waitpid after it has no time limit and collects the
    // process, so that no program 3 is left to answer in later tests.
    EXPECT_EQ(SendToSibling(3, 3), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(peer, &status, 0), peer);
    // The earlier handler refers to this test's dialog and rows, so it must be replaced before
    // they go out of scope.
    mainWindow->On(1128, [](const UiEvent &) { return int64_t(0); });
    ASSERT_EQ(ChangeAt("L", "SECOND-PW", "DEMO-ADMIN"), 0);
}

TEST_F(Screens, ACancelInTheProgressWindowEndsTheCallAndTheDialogStays) {
    // The first server takes the connection and never answers.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one, and getsockname reads it back for
    // library.ini. Nothing ever calls accept: the listen queue alone completes the client's
    // connection, which then waits for an answer.
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t size = sizeof address;
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &size);
    WriteLibraries("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));

    LoginDialog dialog(nullptr);
    int rounds = 0;
    pumpHook = [&] {
        // The user presses Enter in the progress window while the first server is asked.
        if (dialog.Progress() && ++rounds == 2) {
            UiKey enter;
            enter.vk = VK_RETURN;
            app->KeyDown(enter);
        }
    };
    int checked = 0;
    driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ExpectBox("cancelled", IDOK);
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
        // Called directly instead of through OK, so that the test gets the return code; the dialog
        // must stay open either way.
        checked = dialog.CheckLogin();
        EXPECT_FALSE(dialog.Ended());
        EXPECT_EQ(dialog.Progress(), nullptr);
        d.Press(IDCANCEL);
    });
    EXPECT_EQ(checked, kSocketCancelled);
    EXPECT_EQ(LastRequestResult.error_code, kSocketCancelled);
    EXPECT_FALSE(app->Busy());
    ::close(silent);
    // The silent listener is closed, so L-BIB must lead to the first server again for the tests
    // that follow.
    WriteLibraries(first.Address());
}

TEST_F(Screens, PasswordChangedOnEveryServerThenNeededForTheLogin) {
    ChangePasswordDialog dialog(nullptr);
    int code = driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        d.ExpectBox("old password is not correct", IDOK);
        d.TypeInto(ChangePasswordDialog::kOld, "WRONG");
        d.TypeInto(ChangePasswordDialog::kNew, "FRESH-PW");
        d.TypeInto(ChangePasswordDialog::kAgain, "FRESH-PW");
        d.Press(IDOK);
        // A wrong old password clears only that field and puts the focus there; the new password
        // and its repetition stay, so the user retypes one field.
        EXPECT_EQ(d.Text(ChangePasswordDialog::kOld), "");
        EXPECT_EQ(d.Text(ChangePasswordDialog::kNew), "FRESH-PW");
        EXPECT_EQ(d.Text(ChangePasswordDialog::kAgain), "FRESH-PW");
        EXPECT_EQ(d.FocusedId(), ChangePasswordDialog::kOld);
        d.ExpectBox("repetition differ", IDOK);
        d.TypeInto(ChangePasswordDialog::kOld, "demo-admin");
        d.TypeInto(ChangePasswordDialog::kAgain, "X");
        d.Press(IDOK);
        // The other way round here: FRESH-PW against X clears both new fields and keeps the old
        // password.
        EXPECT_EQ(d.Text(ChangePasswordDialog::kNew), "");
        EXPECT_EQ(d.Text(ChangePasswordDialog::kAgain), "");
        EXPECT_EQ(d.Text(ChangePasswordDialog::kOld), "DEMO-ADMIN");
        d.TypeInto(ChangePasswordDialog::kNew, "fresh-pw");
        d.TypeInto(ChangePasswordDialog::kAgain, "fresh-pw");
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(CurrentLogin().password, "FRESH-PW");

    // The old password no longer passes on either server; the new one does on the first.
    LoginDialog old_login(nullptr);
    driver->RunModal(old_login, nullptr, [&](UiTestDriver &d) {
        d.ExpectBox("No server accepted", IDOK);
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
        d.Press(IDOK);
        d.Press(IDCANCEL);
    });
    LoginDialog new_login(nullptr);
    EXPECT_EQ(driver->RunModal(new_login, nullptr, [&](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "FRESH-PW");
        d.Press(IDOK);
    }), IDOK);
    // ChangeAt reaches one library's server, whereas the dialog changed both, so the way back
    // takes two calls.
    EXPECT_EQ(ChangeAt("L-BIB", "FRESH-PW", "DEMO-ADMIN"), 0);
    EXPECT_EQ(ChangeAt("L", "FRESH-PW", "DEMO-ADMIN"), 0);
}

TEST_F(Screens, SavePasswordXDisablesTheBoxAndWritesNothing) {
    std::string ini = DataRoot() + "/vembacom/tab/vembacom.ini";
    std::string saved = ReadAll(ini);
    // The line is appended, so it takes effect in the section that ends the file. The text read
    // before is kept, to build the next variant and to restore the file.
    WriteAll(ini, saved + "SavePassword = X\n");
    LoginDialog dialog(nullptr);
    EXPECT_EQ(driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_FALSE(d.Enabled(LoginDialog::kSave));
        EXPECT_EQ(d.Checked(LoginDialog::kSave), 0);
        d.TypeInto(LoginDialog::kUser, "SYS");
        d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
        d.Press(IDOK);
    }), IDOK);
    EXPECT_FALSE(fs::exists(SavedLoginPath()));
    // Built from the kept text and not from the file as it stands, so that there is only one
    // SavePassword line.
    WriteAll(ini, saved + "SavePassword = N\n");
    LoginDialog unchecked(nullptr);
    driver->RunModal(unchecked, nullptr, [&](UiTestDriver &d) {
        EXPECT_TRUE(d.Enabled(LoginDialog::kSave));
        EXPECT_EQ(d.Checked(LoginDialog::kSave), 0);
        d.Press(IDCANCEL);
    });
    WriteAll(ini, saved);
}

TEST_F(Screens, StationIdRefusedOrSetAndEverySiblingReadsItAgain) {
    // A receiver in this same process plays program 2; its handler counts how often command 6
    // arrives.
    SiblingReceiver sibling(2);
    ASSERT_TRUE(sibling.Listening());
    int reread = 0;
    sibling.SetHandler(6, [&](int, const std::string &, std::string *) {
        ++reread;
        return 0;
    });
    // A login check the server refuses: its error shows and no dialog opens.
    SetLoginState(Admin("WRONG"));
    driver->ExpectBox("", IDOK);
    EXPECT_EQ(RunStationIdDialog(nullptr, "L-BIB"), 2);
    EXPECT_EQ(reread, 0);
    EXPECT_FALSE(app->Busy());

    SetLoginState(Admin());
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_EQ(d.Text(StationIdDialog::kCurrent), "");
        // With no id set and none typed there is nothing to change, so OK is off. Once an id is
        // set, an empty new one means removing it, and OK is on from the start.
        EXPECT_FALSE(d.Enabled(IDOK));
        d.TypeInto(StationIdDialog::kNew, "desk-7");
        d.Press(IDOK);
    });
    EXPECT_EQ(RunStationIdDialog(nullptr, "L-BIB"), IDOK);
    EXPECT_EQ(CurrentLogin().stationId, "DESK-7");
    EXPECT_EQ(reread, 1);
    EXPECT_TRUE(fs::exists(StationIdPath()));
    LoginState login = CurrentLogin();
    // The id is emptied in memory first, so that DESK-7 can come back only from the file that
    // LoadStationId reads.
    login.stationId.clear();
    SetLoginState(login);
    LoadStationId();
    EXPECT_EQ(CurrentLogin().stationId, "DESK-7");

    // An empty new id with one set keeps OK enabled and removes the file everywhere.
    driver->OnNextModal([](UiTestDriver &d) {
        EXPECT_EQ(d.Text(StationIdDialog::kCurrent), "DESK-7");
        EXPECT_TRUE(d.Enabled(IDOK));
        d.Press(IDOK);
    });
    EXPECT_EQ(RunStationIdDialog(nullptr, "L-BIB"), IDOK);
    EXPECT_FALSE(fs::exists(StationIdPath()));
    EXPECT_EQ(CurrentLogin().stationId, "");
    EXPECT_EQ(reread, 2);
}

TEST_F(Screens, OverrideLoginAndASiblingsQuery) {
    SiblingReceiver sibling(4);
    ASSERT_TRUE(sibling.Listening());
    InstallLoginHandlers(sibling);
    // Asks as a sibling would, with command 5. The reply is profile, user and password separated
    // by slashes; with no profile it begins with a slash.
    auto query = [] {
        std::string text;
        EXPECT_EQ(SendToSibling(4, 5, &text), 0);
        return text;
    };
    EXPECT_EQ(query(), "/SYS/DEMO-ADMIN");

    OverrideDialog window(mainWindow.get());
    ASSERT_TRUE(window.Open());
    app->AdvanceClock(1);  // the focus timer
    // The override window is opened without a modal loop, so a second driver is tied to it with
    // ActIn instead of RunModal.
    UiTestDriver user(*app);
    user.ActIn(window);
    EXPECT_EQ(user.FocusedId(), OverrideDialog::kUser);
    EXPECT_FALSE(user.Enabled(IDOK));
    // Shows how the user name is normalised: "a  b " becomes "A B", in capitals, with the double
    // blank made one and the last blank dropped. The password is only put in capitals.
    user.TypeInto(OverrideDialog::kUser, "a  b ");
    user.TypeInto(OverrideDialog::kPassword, "desk pw");
    EXPECT_TRUE(user.Enabled(IDOK));
    user.Press(IDOK);
    EXPECT_EQ(CurrentLogin().userName, "A B");
    EXPECT_EQ(CurrentLogin().password, "DESK PW");
    EXPECT_TRUE(CurrentLogin().overrideLogin);
    EXPECT_EQ(mainMessages, (std::vector<std::string>{"1129:1", "1149"}));
    // A sibling asking for the login gets the replaced one; a change goes into it.
    EXPECT_EQ(query(), "/SYS/DEMO-ADMIN");
    // The change reaches the login that the override has set aside, not the one in use. So the
    // password stays DESK PW now and shows as CHANGED once Cancel ends the override.
    std::string change = "SYS/CHANGED";
    EXPECT_EQ(SendToSibling(4, 4, &change), 0);
    EXPECT_EQ(CurrentLogin().password, "DESK PW");

    mainMessages.clear();
    user.Press(IDCANCEL);
    EXPECT_FALSE(CurrentLogin().overrideLogin);
    EXPECT_EQ(CurrentLogin().userName, "SYS");
    EXPECT_EQ(CurrentLogin().password, "CHANGED");
    EXPECT_EQ(mainMessages, (std::vector<std::string>{"1129:1", "1335", "1149"}));
    mainMessages.clear();
    user.Press(IDCANCEL);  // no override on: only 1335
    EXPECT_EQ(mainMessages, std::vector<std::string>{"1335"});
    window.Destroy();
}

TEST_F(Screens, TransferDialogShowsProgressAndCancelLeavesNothing) {
    std::string print = first.Runtime().dir() + "/run/print";
    fs::create_directories(print);
    // Bytes that gzip hardly shrinks, so that Server's pieces carry them in four steps.
    std::string data(400000, '\0');
    // A fixed start value gives the same bytes on every run. The unsigned arithmetic wraps around
    // by definition, and the byte is taken from bit 16 upwards because the low bits of such a
    // generator repeat quickly.
    unsigned value = 7;
    for (char &c : data) {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    WriteAll(print + "/big.prt", data);

    FileTransferDialog dialog(nullptr, first.Address(), local + "/big", print + "/big.prt", true,
                              1);
    std::vector<std::string> shown;
    // Notes the bar's text on each pump while the dialog exists, so the same text can appear many
    // times in a row.
    pumpHook = [&] {
        if (dialog.Exists()) shown.push_back(dialog.Item(FileTransferDialog::kBar)->Text());
    };
    // No button is pressed: advancing the clock sets off the transfer, and the dialog ends by
    // itself with OK.
    EXPECT_EQ(driver->RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(FileTransferDialog::kMode), "BINARY");
        EXPECT_EQ(d.Text(FileTransferDialog::kSource), print + "/big.prt");
        EXPECT_EQ(d.Text(FileTransferDialog::kTarget), local + "/big");
        app->AdvanceClock(1);
    }), IDOK);
    EXPECT_EQ(ReadAll(local + "/big"), data);
    EXPECT_EQ(dialog.Result(), 0);
    EXPECT_EQ(dialog.Percent(), 100);
    // The bar moved piece by piece (Server's data may come compressed: a little above
    // 400,000 bytes), and the counts show the whole size at the end.
    std::vector<int> steps;
    // Reduces the samples to the changes: texts that read 0, 0, 25, 25, 50 become 0, 25, 50. atoi
    // takes the leading number and ignores what follows it.
    for (const auto &text : shown) {
        int percent = std::atoi(text.c_str());
        if (steps.empty() || steps.back() != percent) steps.push_back(percent);
    }
    // An ASSERT, because the checks below index the second and the last but one step. Those two
    // show that the bar left zero early and did not reach 100 before its last move.
    ASSERT_GE(steps.size(), 4u);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_GT(steps[1], 0);
    EXPECT_LT(steps[steps.size() - 2], 100);
    EXPECT_EQ(TempFiles(), 0u);

    // Cancel after the first piece: no error box, the temporary file gone, Cancel.
    FileTransferDialog cancelled(nullptr, first.Address(), local + "/cancelled", print + "/big.prt",
                                 true, 1);
    // Waits for at least 25 percent, so that part of the file has already been received when
    // Cancel is clicked, and clicks only while the button is enabled.
    pumpHook = [&] {
        if (cancelled.Exists() && cancelled.Percent() >= 25 && cancelled.Item(IDCANCEL)->Enabled())
            app->Click(cancelled.Item(IDCANCEL));
    };
    EXPECT_EQ(driver->RunModal(cancelled, nullptr, [&](UiTestDriver &) { app->AdvanceClock(1); }),
              IDCANCEL);
    EXPECT_EQ(cancelled.Result(), kSocketCancelled);
    EXPECT_FALSE(fs::exists(local + "/cancelled"));
    EXPECT_EQ(TempFiles(), 0u);

    // A failure is shown and ends with Cancel.
    driver->OnNextModal([&](UiTestDriver &d) {
        d.ExpectBox("", IDOK);
        app->AdvanceClock(1);
    });
    // The hook refers to the cancelled dialog; the next transfer has to run into its own failure
    // without it.
    pumpHook = nullptr;
    EXPECT_EQ(DownloadFileWithProgress(nullptr, first.Address(), local + "/refused", "/etc/passwd",
                                       true), IDCANCEL);
    EXPECT_FALSE(fs::exists(local + "/refused"));
}

TEST_F(Screens, PackageFetchedUnpackedAndACutOffFetchLeavesTheOldFiles) {
    std::string print = first.Runtime().dir() + "/run/print";
    fs::create_directories(print);
    // The first line is the version, and each PKC_FILE_BEGIN line names a file whose content
    // follows. The second name would lead out of the target folder: it is reported in a box and
    // not written, while index.htm is still unpacked.
    std::string package = "V7 2026\nPKC_FILE_BEGIN index.htm\n<p>seven</p>\nPKC_FILE_BEGIN ../evil\nx\n";
    WriteAll(print + "/html.pck", package);
    std::string folder = DataRoot() + "/vembacom/html/";
    fs::create_directories(folder);
    // An older package and its unpacked file are in place, so V7 differs from the local version
    // and has to be fetched.
    WriteAll(folder + "html.pck", "V6\nPKC_FILE_BEGIN index.htm\n<p>six</p>\n");
    WriteAll(folder + "index.htm", "<p>six</p>\n");

    RemotePackage remote(nullptr);
    driver->OnNextModal([](UiTestDriver &) { app->AdvanceClock(1); });
    driver->ExpectBox("../evil", IDOK);
    // The three calls in this test show the results: 1 when a package was fetched and unpacked, 0
    // when the version is already there, -1 when the fetch failed. The wanted "V7" counts as equal
    // to the local version line "V7 2026".
    EXPECT_EQ(remote.Import("L-BIB", print + "/html.pck", "V7", folder, "html.pck"), 1);
    EXPECT_EQ(ReadAll(folder + "index.htm"), "<p>seven</p>\n");
    std::string version;
    remote.ReadVersionLine(version);
    EXPECT_EQ(version, "V7 2026");
    EXPECT_FALSE(fs::exists(DataRoot() + "/vembacom/evil"));
    // The same version again: nothing is fetched (no transfer dialog opens).
    EXPECT_EQ(remote.Import("L-BIB", print + "/html.pck", "V7", folder, "html.pck"), 0);

    // A fetch cut off mid-package (the user cancels after the first piece): the old files stay.
    std::string big = "V8\nPKC_FILE_BEGIN index.htm\n";
    while (big.size() < 300000) big += "<p>eight eight eight eight eight eight eight</p>\n";
    WriteAll(print + "/html.pck", big);
    pumpHook = [&] {
        // Import owns its transfer dialog, so the test has to find it by its title; the cast
        // relies on that title belonging to a FileTransferDialog. The loop runs at most once, as w
        // is set to null after the first pass.
        for (UiWindow *w = app->FindTopLevel("File transfer"); w; w = nullptr) {
            auto *transfer = static_cast<FileTransferDialog *>(w);
            if (transfer->Percent() > 0 && transfer->Item(IDCANCEL)->Enabled())
                app->Click(transfer->Item(IDCANCEL));
        }
    };
    driver->OnNextModal([](UiTestDriver &) { app->AdvanceClock(1); });
    EXPECT_EQ(remote.Import("L-BIB", print + "/html.pck", "V8", folder, "html.pck"), -1);
    // The cut-off package must replace neither the unpacked page nor the local package, from which
    // the version line is still read as V7 2026.
    EXPECT_EQ(ReadAll(folder + "index.htm"), "<p>seven</p>\n");
    remote.ReadVersionLine(version);
    EXPECT_EQ(version, "V7 2026");
    EXPECT_EQ(TempFiles(), 0u);
}

} // namespace
