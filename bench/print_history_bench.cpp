// The print history opened on an hour of 100, 1,000 and 10,000 stored printouts: the dialog
// made and its newest hour's files read, sorted by their times and shown (headless back end).
// Counters: milliseconds to the shown list, and microseconds per file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "client/core/settings.h"
#include "client/printing/history/print_history_dialog.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

// Fills one hour folder of the print history with small plain printouts, then repeatedly builds
// the dialog on it and times the span until its list is shown. The files are written once per
// argument, before the loop, and every iteration makes a new PrintHistory over the same utility
// and headless app. A separate clock feeds the counters, because the benchmark's own time also
// includes destroying the dialog.
void BM_OpenHour(benchmark::State &state) {
    char tmpl[] = "/tmp/kv-history-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string root = tmpl;
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(3);
    SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
    fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", root + "/install",
             fs::copy_options::recursive);
    PrintHooks hooks;
    hooks.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    PrintUtility utility(hooks);
    // The only hour folder created below this fresh root, so it is also the newest.
    std::string hour = PrintHistoryFolder(utility, "KVL01") + "/20261230/14";
    fs::create_directories(hour);
    const long count = state.range(0);
    for (long i = 0; i < count; ++i) {
        char name[40];
        // Zero padding keeps the names equally long: i = 42 gives /printout000042.plain, whose
        // leading slash joins it to the folder.
        std::snprintf(name, sizeof name, "/printout%06ld.plain", i);
        std::ofstream(hour + name) << "## - PLAIN,L01\nOverdue notice " << i << "\nReader " << i << "\n";
    }
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        PrintHistory dlg(nullptr, utility, "KVL01");
        // The number shown must equal the number written, or a partly filled list would pass as a
        // fast one.
        if (!driver.Open(dlg) || dlg.ShownFiles().size() != static_cast<size_t>(count))
            state.SkipWithError("the hour's files were not shown");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dlg.Destroy();
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["ms_to_list"] = benchmark::Counter(seconds * 1e3 / runs);
    // With 10,000 files and 50 ms per opening this gives 5 microseconds per file, which makes the
    // three sizes comparable.
    state.counters["us_per_file"] = benchmark::Counter(seconds * 1e6 / (runs * count));
    SetDataRoot("");
    SetInstallRoot("");
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing out of the
    // benchmark.
    fs::remove_all(root, ec);
}

BENCHMARK(BM_OpenHour)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
