// The items list of a title of 1,000 items against the real Server on loopback, through the
// headless back end: the time to the first page (the list filled with placeholders for the
// total and the page of the positioned line in place) and the time per page when the list is
// paged in from top to bottom. The program is taken from KV_SERVER, else ../programs/server/
// beside this program's folder. scripts/bench-items-list runs it.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/client_bench_support.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/shared/items_list.h"

namespace {

constexpr int kItems = 1000;

// The runtime with title 5's 1,000 items, Server, the client and the list made once.
struct Bench : BenchClient {
    UiFrameWindow frame;
    std::unique_ptr<ItemsList> list;

    Bench() { Make(); }
    bool Make() {
        if (!MakeRuntime("kv_items_bench_", true)) return false;
        {
            std::ofstream items(demo.dir() + "/records/serial_items.txt", std::ios::app);
            for (int n = 1; n <= kItems; ++n) {
                char item[160];
                std::snprintf(item, sizeof item, "\nA95 01\nBIB 000000005\nSUB ZB\nBAR 3000599%07d\n\n", n);
                items << item;
            }
        }
        if (!Start()) return false;

        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        frame.Create(nullptr, 0, {0, 0, 1200, 900}, "frame");
        list = std::make_unique<ItemsList>();
        if (!list->CreateForm(&frame, {0, 0, 900, 400})) return Fail("no items list");
        list->SetRecord("L-BIB", 5, 0);
        return true;
    }
    AListBox &Lines() { return *list->GetAListBox(ItemsList::kList); }

    ~Bench() {
        if (list) list->Destroy();
        list.reset();
        frame.Destroy();
        CustomControl::UnregisterWindowClass();
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

// The record's list loaded: what the user waits for before the first lines show.
void BM_ItemsFirstPage(benchmark::State &state) {
    Bench &b = TheBench();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    size_t requests = 0;
    for (auto _ : state) {
        b.Forget();
        b.list->Refresh();
        requests += b.Sent();
    }
    if (b.Lines().Count() < kItems || b.Lines().IsEmptyLine(b.Lines().Selection()))
        return state.SkipWithError("the first page is not there");
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsFirstPage)->Unit(benchmark::kMillisecond);

// Every line paged in from the top down, a page at a time.
void BM_ItemsPageThrough(benchmark::State &state) {
    Bench &b = TheBench();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    size_t requests = 0, pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.list->Refresh();
        state.ResumeTiming();
        AListBox &list = b.Lines();
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) {
                b.Forget();
                list.FetchRowsAround(i);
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
BENCHMARK(BM_ItemsPageThrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
