// DeleteAll of the new and cancelled orders list against the demo Server on loopback,
// headless: 1000 new orders of one vendor deleted as 50 SELECTED chunks of 20 positions, each
// chunk's deletion list fetched and handed to the print output (no printer takes it), while a
// second client (user ACQ, a process of its own) sends the session start C0101 over and over
// (KV_BENCH_ALONE set: no second client). Wall time of the deletion; counters ms_per_chunk, the longest C0516 call (longest_chunk_ms) and the longest wait of the second
// client for one C0101 (longest_c0101_ms), with its number of calls. The program is taken from
// KV_SERVER, else ../programs/server/ beside this program's folder.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/purveyor/admin/admin_views.h"
#include "apps/purveyor/admin/new_cancel_list.h"
#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "bench/client_bench_support.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/printing/tests/printing_support.h"
#include "client/transport/saved_login.h"
#include "client/ui/test_driver.h"
#include "server/requests/wire/wire.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kOrders = 1000;

double g_longestChunk = 0;
int g_chunks = 0;
int TimedCall(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    const bool chunk = std::string(buffer, 5) == "C0516";
    const auto start = Clock::now();
    int rc = RequestDirectory()->ServerCall(library, buffer, length, size, cache);
    if (rc < 0) std::fprintf(stderr, "%.5s failed: %d\n", buffer, rc);
    if (chunk) {
        ++g_chunks;
        g_longestChunk = std::max(g_longestChunk, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return rc;
}

struct DeleteAllBench : BenchClient {
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<PurveyorMainFrame> frame;
    std::unique_ptr<RecordingOutput> output;
    NewCanIndexList *view = nullptr;
    bool ready = false, tried = false;

    bool Use() {
        if (tried) return ready;
        tried = true;
        if (!MakeRuntime("kv_new_cancel_", false)) return false;
        {
            int vendors = 0;
            std::ifstream in(demo.dir() + "/records/vendors.txt");
            for (std::string line; std::getline(in, line);) vendors += line.rfind("COD ", 0) == 0 ? 1 : 0;
            std::ofstream(demo.dir() + "/records/vendors.txt", std::ios::app)
                << "COD  BNMASS\n104  AC\nCUR  EUR\nNAM  Mass Books\n\n";
            char vendor[16];
            std::snprintf(vendor, sizeof vendor, "%09d", vendors + 1);
            std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
            for (int s = 1; s <= kOrders; ++s)
                out << "002 20261201\n100 M\n102 BM-" << s << "\n103 NEW\n104 20261201\n115 N\n116 N\n118 BNMASS\n"
                    << "129 1\n130 10.00\nBIB 000000004\nNUM BM-" << s << "\nSEQ " << s
                    << "\nSTA NE\nSUB ZB\nVDR    $L " << vendor << "\nVEN " << vendor << "\n\n";
        }
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        if (!StartBenchClient(demo, directory, &root, {1, "SYS", "DEMO-ADMIN"})) return Fail("Server does not listen");
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/purveyor/resources");
        WriteCommonSetting("Main", "ActivateSplashWindow", "N");
        // The deletion lists are fetched and handed on; no printer takes them.
        WriteCommonSetting("Print", "LpCommand", "true");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        output = std::make_unique<RecordingOutput>();
        SetFrameKeyboardMode(1);
        WirePurveyorServices();
        RegisterPurveyorAdminViews();
        DeleteSavedLogin();
        frame = std::make_unique<PurveyorMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "SYS");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ADMIN");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) return Fail("the frame did not start");
        frame->SelectMainTabPage(PurveyorMainFrame::kIndexPage, -1);
        frame->IndexLayout().ShowCommand(2);
        view = dynamic_cast<NewCanIndexList *>(frame->IndexLayout().View("NewCanIndexList"));
        if (!view) return Fail("no list");
        view->Refresh();
        view->Item(NewCanIndexList::kVendor)->SetText("BNMASS");
        view->RunFilter();
        if (view->GetLineCount() != kOrders) return Fail("the orders are not listed");
        SetRequestServerCall(TimedCall);
        ready = true;
        return true;
    }
    ~DeleteAllBench() {
        if (!ready) return;
        SetRequestServerCall(nullptr);
        frame->Destroy();
        frame.reset();
        RegisterPurveyorView("NewCanIndexList", nullptr);
        UnwirePurveyorServices();
        SetFrameKeyboardMode(0);
        output.reset();
        driver.reset();
    }
};

void BM_DeleteAllOf1000Orders(benchmark::State &state) {
    // Made and undone inside the run: the interface's process-wide tables outlive it.
    DeleteAllBench b;
    if (!b.Use()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    // The second client is a process of its own: its wire library and the deleting client's
    // transport share process-wide buffers, and a thread of this process beside the client
    // garbled the client's messages now and then ("can not decrypt message" on Server).
    // It stops at a byte on its pipe and writes back its longest wait and its calls.
    double longestWait = 0;
    long calls = 0;
    const bool alone = std::getenv("KV_BENCH_ALONE") != nullptr;
    int stop[2] = {-1, -1}, result[2] = {-1, -1};
    pid_t second = -1;
    if (!alone && pipe(stop) == 0 && pipe(result) == 0) {
        std::fflush(nullptr);
        second = fork();
        if (second == 0) {
            close(stop[1]);
            close(result[0]);
            WireClient client;
            double longest = 0;
            long n = 0;
            if (client.open(b.demo.port)) {
                WireLogin login;
                // Another user than the deleting one: a session start of the same user on
                // another connection ends that user's session on the first.
                login.user = "ACQ";
                login.password = "DEMO-ACQ";
                const std::string record = WIRE_Header(login, "C0101", "");
                for (;;) {
                    pollfd p{stop[0], POLLIN, 0};
                    if (poll(&p, 1, 0) != 0) break;
                    WireReply reply;
                    const auto start = Clock::now();
                    if (!client.call(login, record, reply)) break;
                    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    ++n;
                }
            }
            if (write(result[1], &longest, sizeof longest) != sizeof longest ||
                write(result[1], &n, sizeof n) != sizeof n)
                _exit(1);
            _exit(0);
        }
        close(stop[0]);
        close(result[1]);
    }
    g_chunks = 0;
    g_longestChunk = 0;
    const auto begun = Clock::now();
    for (auto _ : state) {
        b.driver->ExpectBox("Delete these 1000 orders", IDYES);
        b.driver->ExpectBox("of 1000 orders were deleted", IDOK);
        b.view->OnDeleteAll();
    }
    if (second > 0) {
        if (write(stop[1], "x", 1) == 1 && read(result[0], &longestWait, sizeof longestWait) == sizeof longestWait &&
            read(result[0], &calls, sizeof calls) == sizeof calls) {
        }
        close(stop[1]);
        close(result[0]);
        waitpid(second, nullptr, 0);
    }
    if (b.view->GetLineCount() != 0) state.SkipWithError("orders are left");
    state.counters["chunks"] = g_chunks;
    state.counters["ms_per_chunk"] =
        g_chunks > 0 ? std::chrono::duration<double, std::milli>(Clock::now() - begun).count() / g_chunks : 0;
    state.counters["longest_chunk_ms"] = g_longestChunk;
    state.counters["longest_c0101_ms"] = longestWait;
    state.counters["c0101_calls"] = double(calls);
}

BENCHMARK(BM_DeleteAllOf1000Orders)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
