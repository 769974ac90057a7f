// Spooler's print cycle over 1,000 waiting print files of one target on loopback, against the
// real Server on a demo-pool runtime, with the print utility's handlers only recording: the
// cycles until the print directory is empty (a C1205 reply lists at most 200 files, so one
// cycle takes 200), and the phases of one file alone: the list (C1205 over the waiting
// files), the fetch (TransferFile), the take-out (C1204), the cut (ProcessPrintoutFile) and
// the next local name (NextLocalFileName).
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-spooler runs it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/spooler/spooler_dialog.h"
#include "bench/bench_support.h"
#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 1000;

struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<TextResources> texts;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<PrintUtility> print;
    int handled = 0;
    bool made = false, ok = false;

    std::string PrintDir() const { return demo.dir() + "/run/print"; }
    void Fill(int count) {
        for (int i = 0; i < count; ++i)
            std::ofstream(PrintDir() + "/laser" + std::to_string(100000 + i) + ".prt")
                << "## - PLAIN,L01\nprintout " << i << "\n";
    }

    bool Make() {
        if (made) return ok;
        made = true;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_spooler_bench_", false) || !demo.setPort() ||
            !demo.load() || !demo.set("Logfile", "") ||
            !demo.start(programPath("KV_SERVER", "Server")))
            return false;
        WireClient probe;
        if (!probe.open(demo.port)) return false;
        std::string root = demo.dir() + "/client";
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(5);
        fs::create_directories(InstallRoot());
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        std::string line = "Demo library";
        line.resize(31, ' ');
        std::ofstream(root + "/install/vembacom/tab/library.ini")
            << line << "L-BIB 127.0.0.1:" << demo.port << "\n";
        fs::create_directories(root + "/data/vembacom/tab");
        WriteCommonSetting("PrintDaemon", "Libraries", "L-BIB");
        WriteCommonSetting("PrintDaemon", "Targets", "LASER");
        LoginState login;
        login.program = 5;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        texts = std::make_unique<TextResources>();
        SetCurrentTextResources(texts.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        PrintHooks hooks;
        hooks.queueExists = [](const std::string &) { return false; };
        hooks.handlers[PRINT_TYPE_PLAIN] = [this](PrintUtility &, const std::string &,
                                                  const std::string &,
                                                  const PrintoutInfo &) { return ++handled, 1; };
        print = std::make_unique<PrintUtility>(hooks);
        print->SetLibraryDirectory(directory.get());
        ok = true;
        return true;
    }

    // At exit the request singletons' table may already be gone: they are left to the end.
    ~Bench() {
        print.reset();
        app.reset();
        SetCurrentTextResources(nullptr);
        texts.reset();
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        demo.remove();
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

#define MAKE_OR_SKIP(bench)                                                                        \
    Bench &bench = TheBench();                                                                     \
    if (!bench.Make()) {                                                                           \
        state.SkipWithError("the runtime or Server did not start");                                \
        return;                                                                                    \
    }

// 1,000 waiting files printed: the cycles until the print directory is empty.
void BM_CyclesOver1000Files(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    SpoolerDialog dialog(nullptr, *bench.print, *bench.directory);
    int cycles = 0, files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Fill(kFiles);
        bench.handled = 0;
        state.ResumeTiming();
        while (!fs::is_empty(bench.PrintDir())) {
            dialog.RunCycle();
            ++cycles;
        }
        files += bench.handled;
    }
    state.counters["cycles"] = benchmark::Counter(cycles, benchmark::Counter::kAvgIterations);
    state.counters["files"] = benchmark::Counter(files, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CyclesOver1000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

// The list of the target over 1,000 waiting files (a reply of 200).
void BM_List(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    bench.Fill(kFiles);
    for (auto _ : state) {
        RequestResult result;
        RequestC1205::Instance()->Send(result, "L-BIB", "LASER");
        if (result.error_code != 0) state.SkipWithError("C1205 failed");
    }
    for (const auto &e : fs::directory_iterator(bench.PrintDir()))
        fs::remove(e.path());
}
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond);

// One file fetched into the local print folder.
void BM_Fetch(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    bench.Fill(1);
    std::string server = bench.PrintDir() + "/laser100000.prt";
    std::string local = bench.print->PrintFolder("L-BIB", true) + "/spooler01.~82";
    std::string address;
    bench.directory->GetServerAddress("L-BIB", address);
    for (auto _ : state) {
        RequestResult result;
        TransferFile(result, address, local, server, false, false, SilentFileTransfer::kGet);
        if (result.error_code != 0) state.SkipWithError("the fetch failed");
    }
    fs::remove(server);
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMillisecond);

// One file taken out of the print directory.
void BM_TakeOut(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    for (auto _ : state) {
        state.PauseTiming();
        bench.Fill(1);
        state.ResumeTiming();
        RequestResult result;
        RequestC1204::Instance()->Send(result, "L-BIB", "laser100000.prt");
        if (result.error_code != 0) state.SkipWithError("C1204 failed");
    }
}
BENCHMARK(BM_TakeOut)->Unit(benchmark::kMillisecond);

// One fetched file cut into the print history and handed to the recording handler.
void BM_Cut(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    std::string local = bench.print->PrintFolder("L-BIB", true) + "/spooler01.~82";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(local) << "## - PLAIN,L01\nprintout\n";
        state.ResumeTiming();
        bench.print->SelectPrintoutParams("LASER");
        bench.print->ProcessPrintoutFile("L-BIB", "spooler01.~82");
    }
}
BENCHMARK(BM_Cut)->Unit(benchmark::kMillisecond);

// The next local name: LocalFileNumber read and written back in the common ZadIvi.ini.
void BM_NextLocalFileName(benchmark::State &state) {
    MAKE_OR_SKIP(bench)
    for (auto _ : state)
        benchmark::DoNotOptimize(SpoolerDialog::NextLocalFileName());
}
BENCHMARK(BM_NextLocalFileName)->Unit(benchmark::kMillisecond);

} // namespace
