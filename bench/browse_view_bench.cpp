// The browse view of an index against the real Server on loopback, through the headless back
// end: the title index of the catalogue samples and 5,200 synthetic records (scripts/
// synth-records, seed 3; about 6,000 headings), scanned from "d" and paged 200 pages down and
// 200 back up as the list's paging notices ask, the list kept near 2000 lines. Reported: the
// time per page, the fewest and most lines the list held once full, the requests per page.
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-browse runs it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/client_bench_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
#include "client/search/browse_view.h"
#include "client/search/search_panes.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/transaction_log.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

constexpr int kRecords = 5200;
constexpr int kPages = 200;

struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    std::unique_ptr<SearchPanes> panes;
    std::string failure;

    Bench() { Make(); }
    void Make() {
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_browse_bench_", true)) return Fail("no runtime");
        std::string gen = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 3 --count " +
                          std::to_string(kRecords) + " --lines '" + demo.dir() + "/records/bib.txt'";
        if (WIRE_Run(gen) != 0) return Fail("synth-records failed");
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        std::string root;
        if (!StartBenchClient(demo, directory, &root)) return Fail("Server does not listen");
        std::string base = "Catalogue";
        base.resize(27, ' ');
        std::ofstream(root + "/install/vembacom/tab/SearBase.dat") << base + "L-BIB\r\n";

        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        frame.Create(nullptr, 0, {0, 0, 1200, 900}, "frame");
        splitter = std::make_unique<MultiViewSplitter>(2, 1);
        splitter->CreateStatic(&frame, 1, {0, 0, 1000, 880});
        int upper = splitter->CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter->CreatePaneView(1, 0, std::make_unique<UiWindow>());
        panes = std::make_unique<SearchPanes>();
        panes->SetSplitter(splitter.get());
        panes->SetUpperPane(splitter->GetView(upper), upper);
        panes->SetLowerPane(splitter->GetView(lower), lower);
        panes->Load(4, "SearchTree");
        panes->ShowBrowse(2);
        if (!panes->Browse()) return Fail("no browse view");
    }
    void Fail(const std::string &why) { failure = why; }
    SearchBrowse &Browse() { return *panes->Browse(); }
    AListBox &List() { return *Browse().GetAListBox(SearchBrowse::kList); }
    size_t Sent() { return directory->Transactions().Count(); }
    void Forget() {
        TransactionLog &log = directory->Transactions();
        while (log.Count() > 0) log.RemoveAt(0);
    }
    // The scan from "d" of the title index, as the user starts it.
    void Scan() {
        Browse().GetExpandCombo(SearchBrowse::kCode)->SelectCode("TIT");
        Browse().GetUnicodeEdit(SearchBrowse::kText)->SetTextUtf8("d");
        Browse().UpdateOk();
        Browse().Scan(0);
        app->RunUntilIdle();
    }
    // One paging notice of the list, as it sends it at its end.
    void Page(int code) {
        app->Send(&Browse(), UI_COMMAND, MakeCommandParam(SearchBrowse::kList, code), List().Handle());
        app->RunUntilIdle();
    }

    ~Bench() {
        panes.reset();
        splitter.reset();
        frame.Destroy();
        app.reset();
        StopBenchClient(demo, directory);
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

// 200 pages down with the caret on the last line, then 200 up with it on the first.
void BM_BrowsePageDownAndUp(benchmark::State &state) {
    Bench &b = TheBench();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    size_t requests = 0, pages = 0, fetched = 0;
    int fewest = 1 << 30, most = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Scan();
        state.ResumeTiming();
        AListBox &list = b.List();
        for (int direction : {kNotifyNextPage, kNotifyPreviousPage})
            for (int page = 0; page < kPages; ++page) {
                list.SetSelection(direction == kNotifyNextPage ? list.Count() - 1 : 0);
                b.Forget();
                b.Page(direction);
                size_t sent = b.Sent();
                requests += sent;
                fetched += sent > 0;
                ++pages;
                if (list.Count() >= 1900) {
                    fewest = std::min(fewest, list.Count());
                    most = std::max(most, list.Count());
                }
            }
    }
    if (most == 0) return state.SkipWithError("the list never filled");
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.counters["fetched"] = benchmark::Counter(double(fetched), benchmark::Counter::kAvgIterations);
    state.counters["seconds_per_fetched_page"] =
        benchmark::Counter(double(fetched), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["requests_per_page"] = double(requests) / double(std::max<size_t>(pages, 1));
    state.counters["fewest_lines"] = fewest;
    state.counters["most_lines"] = most;
    state.counters["seconds_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BrowsePageDownAndUp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
