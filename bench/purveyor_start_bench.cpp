// Purveyor's start against the demo Server on loopback, headless: from the main frame's
// construction to its first frame with six pages (login through the login dialog, the library
// switch, the bars, the trees and the first refresh), and a refresh of every view (message
// 1142) with the library unchanged. Counter requests is the calls the client sent per start or
// per refresh (counted on the way to Server). The program is taken from KV_SERVER, else ../programs/server/ beside this
// program's folder.
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "bench/client_bench_support.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

// Every call the client sends goes on to Server, counted.
long g_calls = 0;
int CountedCall(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    ++g_calls;
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

struct PurveyorBench : BenchClient {
    std::unique_ptr<UiTestDriver> driver;
    bool ready = false, tried = false;

    bool Use() {
        if (tried) return ready;
        tried = true;
        if (!MakeRuntime("kv_purveyor_start_", false)) return false;
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        if (!StartBenchClient(demo, directory, &root, {1, "ACQ", "DEMO-ACQ"})) return Fail("Server does not listen");
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/purveyor/resources");
        WriteCommonSetting("Main", "ActivateSplashWindow", "N");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        SetFrameKeyboardMode(1);
        WirePurveyorServices();
        SetRequestServerCall(CountedCall);
        ready = true;
        return true;
    }
    /// A frame made and logged in as ACQ; null when it did not start.
    std::unique_ptr<PurveyorMainFrame> StartFrame() {
        DeleteSavedLogin();
        auto frame = std::make_unique<PurveyorMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "ACQ");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ACQ");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) return nullptr;
        return frame;
    }
    ~PurveyorBench() {
        if (!ready) return;
        SetRequestServerCall(nullptr);
        UnwirePurveyorServices();
        SetFrameKeyboardMode(0);
        driver.reset();
    }
};

// Ended by main, before the exit handlers (benchObject).
PurveyorBench &TheBench() { return benchObject<PurveyorBench>(); }

void BM_StartToSixPages(benchmark::State &state) {
    PurveyorBench &b = TheBench();
    if (!b.Use()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    long sent = 0;
    for (auto _ : state) {
        g_calls = 0;
        auto frame = b.StartFrame();
        if (!frame || frame->GetMainTabView().Strip()->TabCount() != 6 || frame->Settings().library != "L-BIB") {
            state.SkipWithError("the frame did not start with six pages on L-BIB");
            break;
        }
        sent = g_calls;
        state.PauseTiming();
        frame->Destroy();
        frame.reset();
        b.app->RunUntilIdle();
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(sent);
}

void BM_RefreshWithTheLibraryUnchanged(benchmark::State &state) {
    PurveyorBench &b = TheBench();
    if (!b.Use()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    auto frame = b.StartFrame();
    if (!frame) {
        state.SkipWithError("the frame did not start");
        return;
    }
    b.app->RunUntilIdle();
    g_calls = 0;
    for (auto _ : state) {
        b.app->Send(frame.get(), PurveyorMainFrame::kMsgRefresh, 0,
                    reinterpret_cast<int64_t>(frame->Settings().library.c_str()));
        b.app->RunUntilIdle();
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(g_calls), benchmark::Counter::kAvgIterations);
    frame->Destroy();
    frame.reset();
}

BENCHMARK(BM_StartToSixPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshWithTheLibraryUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
