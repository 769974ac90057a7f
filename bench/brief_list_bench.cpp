// The brief list of a found set of 4,000 records (scripts/synth-records, seed 1) against the
// real Server on loopback, through the headless back end: the time to the first screen (the set
// request and the page of the selected first line) and the time per page when the list is
// paged in from top to bottom, with the requests sent. The program is taken from KV_SERVER,
// else ../programs/server/ beside this program's folder. scripts/bench-brief-list runs it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/client_bench_support.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/requests/search_requests.h"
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

constexpr int kRecords = 4000;

// The runtime with the synthetic catalogue, Server, the client and the search page made once.
struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    std::unique_ptr<SearchPanes> panes;
    SearchSetInfo set;
    std::string failure;

    Bench() { Make(); }
    void Make() {
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_brief_bench_", false)) return Fail("no runtime");
        std::string gen = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed 1 --count " +
                          std::to_string(kRecords) + " --lines '" + demo.dir() + "/records/bib.txt'";
        if (WIRE_Run(gen) != 0) return Fail("synth-records failed");
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        std::string root;
        if (!StartBenchClient(demo, directory, &root)) return Fail("Server does not listen");

        std::vector<int32_t> numbers(kRecords);
        for (int i = 0; i < kRecords; ++i) numbers[size_t(i)] = i + 1;
        RequestResult out;
        RequestC1010 &sets = *RequestC1010::Instance();
        sets.CreateSet(out, "L-BIB", "L-BIB", kRecords, numbers.data());
        if (out.error_code != 0) return Fail("CREATE-SET: " + std::string(out.error_text));
        RequestC1011 &find = *RequestC1011::Instance();
        find.LoadSet(out, "L-BIB", sets.CreatedSet());
        if (out.error_code != 0) return Fail("LOAD-SET: " + std::string(out.error_text));
        set = find.SetInfo();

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
        panes->ShowBrief(3);
        if (!panes->Brief()) return Fail("no brief list view");
    }
    void Fail(const std::string &why) { failure = why; }
    SearchBrief &Brief() { return *panes->Brief(); }
    AListBox &List() { return *Brief().GetAListBox(SearchBrief::kSetList); }
    // The calls since the last Forget (the log keeps the last 50).
    size_t Sent() { return directory->Transactions().Count(); }
    void Forget() {
        TransactionLog &log = directory->Transactions();
        while (log.Count() > 0) log.RemoveAt(0);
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

// The set shown and its selected first line paged in: what the user waits for.
void BM_BriefFirstScreen(benchmark::State &state) {
    Bench &b = TheBench();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    size_t requests = 0;
    for (auto _ : state) {
        b.Forget();
        b.Brief().ShowSet(b.set, 0);
        b.app->RunUntilIdle();
        requests += b.Sent();
    }
    if (b.List().Count() != kRecords || b.List().IsEmptyLine(0))
        return state.SkipWithError("the first screen is not there");
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BriefFirstScreen)->Unit(benchmark::kMillisecond);

// Every line paged in from the top down, a page of the list's run at a time.
void BM_BriefPageThrough(benchmark::State &state) {
    Bench &b = TheBench();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    size_t requests = 0, pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Brief().ShowSet(b.set, 0);
        b.app->RunUntilIdle();
        state.ResumeTiming();
        AListBox &list = b.List();
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) {
                b.Forget();
                b.app->Send(&list, kMsgFetchRows, i, 0);
                requests += b.Sent();
                ++pages;
            }
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) return state.SkipWithError("a line was not paged in");
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["seconds_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BriefPageThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
