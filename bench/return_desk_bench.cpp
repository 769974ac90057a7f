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
#include "bench/lender_desk_bench_support.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

const char *const kDesk = "L-PAT";
const char *const kPatron = "20009000000031";
const char *const kItem = "RB-1";

ClientServerFixture &Server() { return DeskBenchServer("kv_return_desk_bench_", kDesk, kPatron, kItem); }
using Pty = SocatPty;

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
