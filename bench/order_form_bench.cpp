// The order form against the demo Server on loopback, headless: 200 orders of one title shown one
// after the other in Purveyor's order form (the order's view C0504, its record C0503 GET and the
// controls filled), as a user stepping through a title's orders. Time per order; counter requests
// is the calls sent per order. The program is taken from KV_SERVER, else ../programs/server/
// beside this program's folder.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_views.h"
#include "bench/client_bench_support.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

// kTitle must match the BIB number in the records that Use writes. kOrders sets both how many
// orders are written and how many iterations run.
constexpr int kTitle = 4, kOrders = 200;

long g_calls = 0;
// Counts a request and passes it on unchanged. The count goes up before the call, so failed
// requests are included.
int CountedCall(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    ++g_calls;
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

struct OrderFormBench : BenchClient {
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<PurveyorMainFrame> frame;
    OrderForm *form = nullptr;
    bool ready = false, tried = false;

    // Sets up server, login, frame and form once. tried is set before the first step, so a failed
    // setup is not attempted again: later calls return ready, which is still false.
    bool Use() {
        if (tried) return ready;
        tried = true;
        if (!MakeRuntime("kv_order_form_", false)) return false;
        {
            // Appended, so the demo's own records stay. Order s gets SEQ s, the number the
            // benchmark later asks for. The enclosing block closes the stream, and so flushes it,
            // before the pool is built.
            std::ofstream out(demo.dir() + "/records/account_orders.txt", std::ios::app);
            for (int s = 1; s <= kOrders; ++s)
                out << "002 20261201\n100 M\n102 BN-" << s << "\n103 NEW\n104 20261201\n115 N\n116 N\n118 V-ALPHA\n"
                    << "129 1\n130 10.00\nBIB 000000004\nNUM BN-" << s << "\nSEQ " << s
                    << "\nSTA NE\nSUB ZB\nVDR    $L 000000001\nVEN 000000001\n\n";
        }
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
        RegisterPurveyorOrderViews();
        DeleteSavedLogin();
        frame = std::make_unique<PurveyorMainFrame>();
        app->SetMainWindow(frame.get());
        // Has to be queued before CreateFrame, because the login dialog comes up while the frame
        // starts and nobody is there to answer it.
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "ACQ");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ACQ");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) return Fail("the frame did not start");
        // The title is made current before the order page is opened; -1 stands in place of an
        // order number.
        frame->Settings().SetCurrentOrder(kTitle, -1);
        frame->SelectMainTabPage(PurveyorMainFrame::kOrderPage, -1);
        frame->OrderLayout().ShowCommand(0);
        // The cast gives null both when there is no such view and when it is of another type. The
        // form is only borrowed here and must not be used once the frame is destroyed.
        form = dynamic_cast<OrderForm *>(frame->OrderLayout().View("OrderForm"));
        if (!form) return Fail("no order form");
        // Installed last, so the requests of login and page setup do not pass through the counter.
        SetRequestServerCall(CountedCall);
        ready = true;
        return true;
    }
    ~OrderFormBench() {
        // The teardown below undoes a complete setup, and ready is set only at the end of Use.
        if (!ready) return;
        SetRequestServerCall(nullptr);
        // The frame goes first, while the services and the driver it was started with still exist;
        // the views and services are taken away after it.
        frame->Destroy();
        frame.reset();
        RegisterPurveyorView("OrderList", nullptr);
        RegisterPurveyorView("OrderForm", nullptr);
        UnwirePurveyorServices();
        SetFrameKeyboardMode(0);
        driver.reset();
    }
};

void BM_ShowOrdersOneAfterTheOther(benchmark::State &state) {
    OrderFormBench &b = benchObject<OrderFormBench>(); // ended by main, before the exit handlers
    if (!b.Use()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    OrderLineKey key{};
    key.doc_number = kTitle;
    int next = 0;
    // The counter is global, so each run starts it again from zero.
    g_calls = 0;
    for (auto _ : state) {
        // Sequences run from 1 to kOrders: next 0 gives 1, 199 gives 200, and 200 would wrap to 1,
        // so a written order is always asked for.
        key.order_sequence = next % kOrders + 1;
        ++next;
        if (b.form->ShowOrder(key) != 1) {
            state.SkipWithError("an order was not shown");
            break;
        }
    }
    // kAvgIterations divides the total by the iterations: 400 calls over 200 orders would show as
    // 2.
    state.counters["requests"] = benchmark::Counter(static_cast<double>(g_calls), benchmark::Counter::kAvgIterations);
}

// With exactly kOrders iterations, each order is shown once in a run and none is repeated.
BENCHMARK(BM_ShowOrdersOneAfterTheOther)->Unit(benchmark::kMicrosecond)->Iterations(kOrders);

} // namespace
