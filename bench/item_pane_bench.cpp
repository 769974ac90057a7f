// The item editing pane opening an item against the real Server on loopback, through the
// headless back end: ItemExpand::ShowItem on a demo item (C0138 GET, the information text of
// C0152, the holdings lines of C0912, and the pane's field controls filled from the record),
// 200 times, with the requests each show sends. The program is taken from KV_SERVER, else
// ../programs/server/ beside this program's folder. scripts/bench-item-pane runs it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/client_bench_support.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/shared/item_expand.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/transaction_log.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

// The runtime, Server, the logged-in client and the pane made once.
struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<DateFormat> dates;
    UiFrameWindow frame;
    std::unique_ptr<ItemExpand> pane;
    std::string failure;

    Bench() { Make(); }
    void Make() {
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_item_pane_bench_", false)) return Fail("no runtime");
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        std::string root;
        if (!StartBenchClient(demo, directory, &root)) return Fail("Server does not listen");

        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        dates = std::make_unique<DateFormat>();
        SetControlDates(dates.get());
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        if (!frame.Create(nullptr, 1, {0, 0, 1000, 700}, "frame")) return Fail("no frame");
        app->SetMainWindow(&frame);
        pane = std::make_unique<ItemExpand>();
        if (!pane->CreateForm(&frame, {0, 0, 900, 500})) return Fail("no pane");
    }
    void Fail(const std::string &why) { failure = why; }
    size_t Sent() { return directory->Transactions().Count(); }
    void Forget() {
        TransactionLog &log = directory->Transactions();
        while (log.Count() > 0) log.RemoveAt(0);
    }

    ~Bench() {
        if (pane) pane->Destroy();
        pane.reset();
        app->SetMainWindow(nullptr);
        frame.Destroy();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        app.reset();
        StopBenchClient(demo, directory);
    }
};

// One show of demo item 1 of title 1, as a click on its line in the items list causes it.
void BM_ItemPaneShow(benchmark::State &state) {
    // Made and taken down here, while the interface's own statics still exist.
    Bench b;
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    ItemKey key{};
    std::snprintf(key.library, sizeof key.library, "L-BIB");
    key.doc_number = 1;
    key.item_sequence = 1;
    size_t requests = 0;
    int fields = 0;
    for (auto _ : state) {
        b.Forget();
        if (!b.pane->ShowItem(key)) return state.SkipWithError("the item was not shown");
        b.app->RunUntilIdle();
        requests += b.Sent();
    }
    for (const ItemFieldRow &row : ItemExpandFields())
        fields += b.pane->Item(row.id) != nullptr ? 1 : 0;
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["fields"] = fields;
}
BENCHMARK(BM_ItemPaneShow)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
