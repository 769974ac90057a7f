// The screen-line list (client/controls AListBox) on the headless interface: filling and
// measuring 1,000 and 10,000 rows of 10 segments of 30 characters, the first paint, and the
// re-measure of a resize; and a full scroll through a paged list of 10,000 rows whose line
// source asks the real Server for each run of rows with C1005 (a found set of the demo pool's
// catalogue, its rows taken round the set until 10,000). scripts/bench-list runs it.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "client/controls/testing/server_pages.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

// Ten segments of 30 characters, widths 10 each.
std::string TenSegmentLine(int n) {
    std::string line = "010L";
    for (int s = 0; s < 10; ++s) {
        char text[40];
        std::snprintf(text, sizeof text, "row %06d seg %d words to wrap", n, s);
        std::string t(text);
        t.resize(30, 'x');
        line += "0043010L01C01" + t;
    }
    return line + "K" + std::to_string(n);
}

struct Screen {
    UiApp app{std::make_unique<HeadlessBackend>()};
    UiWindow host{UiKind::Dialog};
    Screen() { host.Create(nullptr, 0, {0, 0, 1000, 800}, "Bench"); }
};

void BM_FillMeasurePaint(benchmark::State &state) {
    int rows = int(state.range(0));
    std::vector<std::string> lines;
    for (int i = 0; i < rows; ++i) lines.push_back(TenSegmentLine(i));
    Screen screen;
    double fill = 0, paint = 0, resize = 0;
    for (auto _ : state) {
        AListBox list(&screen.host, 100, false, true);
        list.Create(&screen.host, 100, {0, 0, 900, 700});
        auto t0 = std::chrono::steady_clock::now();
        for (const auto &l : lines) list.AddLine(l);
        auto t1 = std::chrono::steady_clock::now();
        PaintWindow(list);
        auto t2 = std::chrono::steady_clock::now();
        list.Move({0, 0, 600, 700});  // every row measured again
        auto t3 = std::chrono::steady_clock::now();
        fill += std::chrono::duration<double, std::milli>(t1 - t0).count();
        paint += std::chrono::duration<double, std::milli>(t2 - t1).count();
        resize += std::chrono::duration<double, std::milli>(t3 - t2).count();
        list.Destroy();
    }
    double n = double(state.iterations());
    state.counters["fill_ms"] = fill / n;
    state.counters["first_paint_ms"] = paint / n;
    state.counters["resize_ms"] = resize / n;
}
BENCHMARK(BM_FillMeasurePaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PagedScrollAgainstServer(benchmark::State &state) {
    DemoRuntime demo;
    if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_list_bench_", true) || !demo.setPort() || !demo.load() ||
        !demo.start(programPath("KV_SERVER", "Server"))) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    WireClient client;
    if (!client.open(demo.port)) {
        state.SkipWithError("Server does not answer");
        return;
    }
    WireLogin login;
    login.user = "CATALOGUER";
    login.password = "DEMO-CAT";
    // The largest of a few broad finds.
    long size = 0;
    long set = FindLargestSet(client, login, {"WRD=history OR WRD=music OR WRD=river OR WRD=art OR WRD=new OR WRD=world "
                                              "OR WRD=life OR WRD=american OR WRD=opera OR WRD=washington"}, &size);
    if (size == 0) {
        state.SkipWithError("no set found");
        return;
    }
    Screen screen;
    double total_ms = 0;
    int pages = 0, requests = 0;
    for (auto _ : state) {
        ServerPages source(client, login, set, size, AListBox::kMaxRows);
        AListBox list(&screen.host, 100, false, true);
        list.Create(&screen.host, 100, {0, 0, 900, 700});
        list.AttachLineSource(&source);
        auto t0 = std::chrono::steady_clock::now();
        // Page by page from the top to the bottom, as the scroll bar's page steps do.
        for (int guard = 0; guard < 100000; ++guard) {
            PaintWindow(list);
            screen.app.RunUntilIdle();
            PaintWindow(list);  // the fetched rows
            ++pages;
            if (list.TopIndex() >= list.MaxTopIndex()) break;
            list.OnMessage({UI_VSCROLL, UI_SB_PAGEDOWN, 0});
        }
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        requests += source.requests;
        int left = 0;
        for (int i = 0; i < list.Count(); ++i) left += list.IsEmptyLine(i);
        state.counters["placeholders_left"] = left;
        list.Destroy();
    }
    demo.server.stop(SIGINT);
    demo.remove();
    state.counters["found_set"] = double(size);
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["requests"] = double(requests) / double(state.iterations());
    state.counters["ms_per_page"] = total_ms / double(pages);
    state.counters["requests_per_page"] = double(requests) / double(pages);
}
BENCHMARK(BM_PagedScrollAgainstServer)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
