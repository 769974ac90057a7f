// The return desk's and fast circulation's scan-to-ready times against the real Server on
// loopback, through the headless back end. A return: a barcode in the ItemBar on the return page
// and Return until the ItemBar is empty and focused again: the item look-up (C0461), the return
// (C0442), the device's sequence to a pty made by socat, the return log read, appended and
// written back, the patron pane's balance (C0438) and the hold check (C0412). A fast loan: the
// barcode in the fast circulation dialog and Ok until its item edit is empty again (C0453
// LOAN). The item is lent or returned again between the scans, untimed. Argument: the return
// log's size (LogSize, the log filled to it). scripts/bench-return-desk runs it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/fast_lender.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/return_session.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const char *const kDesk = "L-PAT";
const char *const kPatron = "20009000000031";
const char *const kItem = "RB-1";

ClientServerFixture &Server() {
    static ClientServerFixture server;
    static bool made = false;
    if (!made) {
        made = true;
        if (!server.Make("kv_return_desk_bench_", true, [](DemoRuntime &demo) {
                AddDeskPatron(demo, {kPatron, 4, "Bench", "Bea", kFullRights});
                AddDeskItem(demo, kItem, 5, "01");
            }))
            return server;
        fs::create_directories(server.Runtime().dir() + "/run/pictures");
        ClientServerSetup setup;
        setup.clientMain = "ActivateSplashWindow=N\n";
        setup.serverConfig = "(Directories)\nBorPict = pictures\n";
        if (!server.Start(setup, 3)) return server;
        std::string line = "Demo patrons";
        line.resize(31, ' ');
        std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app)
            << line << kDesk << " " << server.Address() << "\n";
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/lender/resources");
    }
    return server;
}

// socat's pty pair for the device; the other end is only held open.
struct Pty {
    pid_t pid = -1;
    int peer = -1;
    int log = -1;
    bool Start(const std::string &dir) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {"socat", "-d", "-d", "pty,raw,echo=0,link=" + dir + "/device",
                                         "pty,raw,echo=0,link=" + dir + "/peer"};
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid, "socat", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        log = fds[0];
        if (rc != 0) return false;
        // socat says when both ends are there.
        std::string text;
        char c;
        while (text.find("starting data transfer loop") == std::string::npos) {
            pollfd p{log, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0 || ::read(log, &c, 1) != 1) return false;
            text += c;
        }
        peer = ::open((dir + "/peer").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        return peer >= 0;
    }
    void Drain() {
        char buffer[256];
        while (peer >= 0 && ::read(peer, buffer, sizeof buffer) > 0) {
        }
    }
    ~Pty() {
        if (peer >= 0) ::close(peer);
        if (log >= 0) ::close(log);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The frame logged in on the return page, the log filled to logSize, the device on a pty.
template <typename Body>
void WithDesk(benchmark::State &state, int logSize, Body body) {
    ClientServerFixture &server = Server();
    if (server.Address().empty()) return state.SkipWithError("Server did not start");
    const std::string dir = server.Runtime().dir() + "/bench-device";
    fs::create_directories(dir);
    Pty pty;
    if (!pty.Start(dir)) return state.SkipWithError("no pty pair (socat)");
    fs::create_directories(InstallRoot() + "/lender/tab");
    std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Return]\nLogSize=" << logSize << "\n";
    std::ofstream(InstallRoot() + "/lender/tab/lender.ini")
        << "[MagneticMedia966]\nPort=1\nDevice=" << dir << "/device\nMagneticMediaSequence=SSS\n"
        << "DemagnetizeSequence=RRR\n";
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    {
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        WireLenderServices();
        {
            LenderMainFrame frame;
            app.SetMainWindow(&frame);
            driver.OnNextModal([](UiTestDriver &d) {
                d.TypeInto(LoginDialog::kUser, "DESK");
                d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
                d.Press(IDOK);
            });
            if (!frame.CreateFrame({0, 0, 1200, 800})) {
                UnwireLenderServices();
                return state.SkipWithError("the frame did not log in");
            }
            app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
            frame.SelectMainTabPage(LenderMainFrame::kReturnPage, ReturnTree::kSession);
            LenderSettings &settings = *CurrentLenderSettings();
            settings.LoadReturnLog();
            settings.Returns().Clear();
            for (int i = 0; i < logSize; ++i)
                settings.Returns().AddReturnRecord(kItem, "00000000004!", "", "", "Bench, Bea", 5, 1, 20240101, 1000,
                                                   20240201, 0);
            settings.SaveReturnLog();
            body(app, driver, frame, pty);
            frame.Destroy();
            app.SetMainWindow(nullptr);
        }
        UnwireLenderServices();
    }
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
}

void Lend() {
    RequestResult out;
    RequestC0441::Instance()->ClearOverrides();
    RequestC0441::Instance()->Send(out, kDesk, DeskPatronId(kPatron), kItem, true);
}

void BM_ReturnScanToReady(benchmark::State &state) {
    WithDesk(state, int(state.range(0)), [&](UiApp &app, UiTestDriver &, LenderMainFrame &frame, Pty &pty) {
        if (!frame.Return().Session()) return state.SkipWithError("no return desk");
        for (auto _ : state) {
            state.PauseTiming();
            Lend();
            pty.Drain();
            const size_t logged = size_t(CurrentLenderSettings()->Returns().Count());
            state.ResumeTiming();
            frame.ItemBar().Edit()->SetText(kItem);
            app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
            if (!frame.ItemBar().Edit()->Text().empty() ||
                (logged < size_t(CurrentLenderSettings()->Returns().Capacity()) &&
                 size_t(CurrentLenderSettings()->Returns().Count()) != logged + 1)) {
                state.SkipWithError("the return was not booked");
                break;
            }
        }
    });
}
BENCHMARK(BM_ReturnScanToReady)->Arg(400)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FastLoanScanToReady(benchmark::State &state) {
    WithDesk(state, int(state.range(0)), [&](UiApp &, UiTestDriver &driver, LenderMainFrame &, Pty &) {
        FastLender dialog(nullptr);
        if (!driver.Open(dialog)) return state.SkipWithError("the dialog did not open");
        driver.TypeInto(FastLender::kPatron, kPatron);
        for (auto _ : state) {
            state.PauseTiming();
            RequestResult out;
            RequestC0442::Instance()->Send(out, kDesk, kItem, false, 0, 0);
            state.ResumeTiming();
            driver.TypeInto(FastLender::kItem, kItem);
            driver.Press(FastLender::kOk);
            if (!driver.Text(FastLender::kItem).empty() || !RequestC0453::Instance()->Entries().empty()) {
                state.SkipWithError("the fast loan was not made");
                break;
            }
        }
        dialog.Destroy();
    });
}
BENCHMARK(BM_FastLoanScanToReady)->Arg(400)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
