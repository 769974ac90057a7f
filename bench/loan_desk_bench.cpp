// The loan desk's scan-to-ready time against the real Server on loopback, through the headless
// back end: a barcode in the ItemBar and Return (the frame's item command) until the ItemBar is
// writable again for the next one. One loan: the item look-up (C0461), the loan (C0441), its
// line in the list, the loan log read and written back and, with the device on, the device's
// sequence written to a pty made by socat. The item is returned between the scans, untimed.
// Arguments: the loan log's size (LogSize, the log filled to it) and the device (0 off, 1 on).
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-loan-desk runs it.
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
#include "apps/lender/desk/loan_session.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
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
const char *const kItem = "LB-1";

ClientServerFixture &Server() { return DeskBenchServer("kv_loan_desk_bench_", kDesk, kPatron, kItem); }
using Pty = SocatPty;

void BM_LoanScanToReady(benchmark::State &state) {
    const int logSize = int(state.range(0));
    const bool device = state.range(1) != 0;
    ClientServerFixture &server = Server();
    if (server.Address().empty()) return state.SkipWithError("Server did not start");
    const std::string dir = server.Runtime().dir() + "/bench-device";
    fs::create_directories(dir);
    Pty pty;
    if (device && !pty.Start(dir)) return state.SkipWithError("no pty pair (socat)");
    fs::create_directories(InstallRoot() + "/lender/tab");
    std::ofstream(InstallRoot() + "/lender/tab/ZadIvi.ini") << "[Loan]\nLogSize=" << logSize << "\n";
    std::ofstream ini(InstallRoot() + "/lender/tab/lender.ini");
    if (device)
        ini << "[MagneticMedia966]\nPort=1\nDevice=" << dir << "/device\nMagneticMediaSequence=MMS2\n";
    ini.close();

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
            // The log full to its size, of this patron's loans.
            LenderSettings &settings = *CurrentLenderSettings();
            settings.LoadLoanLog();
            settings.Loans().Clear();
            for (int i = 0; i < logSize; ++i)
                settings.Loans().AddLoanRecord(kItem, "00000000004!", "", "Bench, Bea", 5, 1, 20240101, 1000);
            settings.SaveLoanLog();
            frame.UserBar().Edit()->SetText(kPatron);
            app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdPatronGo);
            if (!frame.Context().IsPatronLoaded()) return state.SkipWithError("the patron was not loaded");
            const std::string id = DeskPatronId(kPatron);
            for (auto _ : state) {
                frame.ItemBar().Edit()->SetText(kItem);
                app.Send(&frame, UI_COMMAND, LenderMainFrame::kCmdItemGo);
                if ((frame.ItemBar().Edit()->Style() & UI_READONLY) != 0 ||
                    frame.Loan().Session()->CheckState() != LoanSession::kNoChecks) {
                    state.SkipWithError("the loan was not booked");
                    break;
                }
                state.PauseTiming();
                RequestResult out;
                RequestC0442::Instance()->Send(out, kDesk, kItem, false, 0, 0);
                pty.Drain();
                state.ResumeTiming();
            }
            frame.Destroy();
            app.SetMainWindow(nullptr);
        }
        UnwireLenderServices();
    }
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
}
BENCHMARK(BM_LoanScanToReady)
    ->Args({400, 0})
    ->Args({400, 1})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
