// The brief list of a found set of 4,000 records (scripts/synth-records, seed 1) against the
// real Server on loopback, through the headless back end: the time to the first screen (the set
// request and the page of the selected first line) and the time per page when the list is
// paged in from top to bottom, with the requests sent. The program is taken from KV_SERVER,
// else ../programs/server/ beside this program's folder. scripts/bench-brief-list runs it.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/client_bench_support.h"
#include "bench/search_panes_bench_support.h"
#include "client/controls/list_box.h"
#include "client/requests/search_requests.h"

namespace {

constexpr int kRecords = 4000;

// The runtime with the synthetic catalogue, Server, the client and the search page made once.
struct Bench : BenchClient {
    BenchSearchPage search;
    SearchSetInfo set;

    Bench() { Make(); }
    bool Make() {
        if (!MakeRuntime("kv_brief_bench_", false) || !AddSynthRecords(1, kRecords) || !Start()) return false;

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

        search.Make();
        search.panes->ShowBrief(3);
        return search.panes->Brief() || Fail("no brief list view");
    }
    SearchBrief &Brief() { return *search.panes->Brief(); }
    AListBox &List() { return *Brief().GetAListBox(SearchBrief::kSetList); }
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
