// The browse view of an index against the real Server on loopback, through the headless back
// end: the title index of the catalogue samples and 5,200 synthetic records (scripts/
// synth-records, seed 3; about 6,000 headings), scanned from "d" and paged 200 pages down and
// 200 back up as the list's paging notices ask, the list kept near 2000 lines. Reported: the
// time per page, the fewest and most lines the list held once full, the requests per page.
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-browse runs it.
#include <algorithm>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/client_bench_support.h"
#include "bench/search_panes_bench_support.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/search/browse_view.h"

namespace {

constexpr int kRecords = 5200;
constexpr int kPages = 200;

struct Bench : BenchClient {
    BenchSearchPage search;

    Bench() { Make(); }
    bool Make() {
        if (!MakeRuntime("kv_browse_bench_", true) || !AddSynthRecords(3, kRecords) || !Start()) return false;
        std::string base = "Catalogue";
        base.resize(27, ' ');
        std::ofstream(root + "/install/vembacom/tab/SearBase.dat") << base + "L-BIB\r\n";

        search.Make();
        search.panes->ShowBrowse(2);
        return search.panes->Browse() || Fail("no browse view");
    }
    SearchBrowse &Browse() { return *search.panes->Browse(); }
    AListBox &List() { return *Browse().GetAListBox(SearchBrowse::kList); }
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
