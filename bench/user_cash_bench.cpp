// A patron's cash page with 2,000 transactions against the real Server on loopback, through the
// headless back end: the time until the first page is shown (the page refreshed: the list
// filled with placeholders for the total and its first page in place) and the time to scroll
// to the end through the paged source, a page at a time. The program is taken from KV_SERVER,
// else ../programs/server/ beside this program's folder. scripts/bench-user-cash runs it.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/patron/user_cash.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "bench/lender_desk_bench_support.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/test_driver.h"

namespace {

const char *const kDesk = "L-PAT";
const char *const kPatron = "20009000000032";
constexpr int kTransactions = 2000;

// The benchmark patron's open debits of 0.01 each, in the runtime's line form.
void AddTransactions(DemoRuntime &demo) {
    std::ofstream cash(demo.dir() + "/records/cash.txt", std::ios::app);
    for (int i = 0; i < kTransactions; ++i)
        cash << "101 20261201\n110 O\n200 0014\n201 D\n202         0,01\nSUB ZB\nBOR    $L 000000004\n\n";
}

ClientServerFixture &Server() { return DeskBenchServer("kv_user_cash_bench_", kDesk, kPatron, "LB-2", AddTransactions); }

// The frame logged in at the desk with the patron's cash page shown, made once.
struct Desk {
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<LenderMainFrame> frame;
    UserCash *view = nullptr;
    std::string failure;

    Desk() {
        ClientServerFixture &server = Server();
        if (server.Address().empty()) {
            failure = "Server did not start";
            return;
        }
        DeleteSavedLogin();
        SetLoginState(LoginState{3});
        SetFrameKeyboardMode(1);  // the full frame, with its view splitter
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        CustomControl::RegisterWindowClass();
        WireLenderServices();
        WireLenderPatronTab();
        frame = std::make_unique<LenderMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "DESK");
            d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) {
            failure = "the frame did not log in";
            return;
        }
        app->Send(frame.get(), kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
        if (frame->Context().LoadPatron(frame.get(), kDesk, kPatron) != 0) {
            failure = "the patron was not loaded";
            return;
        }
        frame->SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kCash);
        auto &layout = dynamic_cast<UserTabLayout &>(frame->Patron());
        view = dynamic_cast<UserCash *>(layout.Cash());
        if (!view) failure = "no cash page";
    }
    AListBox &Lines() { return *view->GetAListBox(UserCash::kList); }
};

Desk &TheDesk() {
    static Desk desk;
    return desk;
}

// The page refreshed and its first lines fetched: what the user waits for before they show.
void BM_CashFirstPage(benchmark::State &state) {
    Desk &d = TheDesk();
    if (!d.failure.empty()) return state.SkipWithError(d.failure.c_str());
    for (auto _ : state) {
        d.view->Refresh();
        // The lines the list shows first, fetched as its first paint asks for them.
        if (d.Lines().Count() > 0 && d.Lines().IsEmptyLine(0)) d.Lines().FetchRowsAround(0);
    }
    if (d.Lines().Count() < kTransactions || d.Lines().IsEmptyLine(0))
        return state.SkipWithError("the first page is not there");
}
BENCHMARK(BM_CashFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// From the first page to the last line, each page fetched as the scrolling reaches it.
void BM_CashScrollToTheEnd(benchmark::State &state) {
    Desk &d = TheDesk();
    if (!d.failure.empty()) return state.SkipWithError(d.failure.c_str());
    size_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.view->Refresh();
        state.ResumeTiming();
        AListBox &list = d.Lines();
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) {
                list.FetchRowsAround(i);
                ++pages;
            }
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) return state.SkipWithError("a line was not paged in");
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.counters["seconds_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CashScrollToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
