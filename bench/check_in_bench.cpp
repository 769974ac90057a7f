// Check-in against the demo Server on loopback, headless: an arrival run over 100 expected
// issues of one title in Purveyor's check-in list, each opened by the issue form (C0309 GET),
// arrived (PUT) and its arrival printout fetched and cut into the print utility's recording
// handlers, as a clerk arriving a pile of issues. Time per issue; counters requests (calls sent
// per issue) and printouts (handled per issue). The program is taken from KV_SERVER, else
// ../programs/server/ beside this program's folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/serials_views.h"
#include "bench/client_bench_support.h"
#include "client/controls/list_box.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/shared/key_parsers.h"
#include "client/transport/saved_login.h"
#include "client/ui/test_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTitle = 25, kIssues = 100;

long g_calls = 0, g_printouts = 0;
int CountedCall(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    ++g_calls;
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

struct CheckInBench : BenchClient {
    std::unique_ptr<UiTestDriver> driver;
    std::unique_ptr<PurveyorMainFrame> frame;
    CheckInList *list = nullptr;
    CheckInListExpand *form = nullptr;
    PrintHooks saved;
    bool ready = false, tried = false;

    bool Use() {
        if (tried) return ready;
        tried = true;
        if (!MakeRuntime("kv_check_in_", true)) return false;
        {
            // A fourth subscription of the title that prints an arrival slip, without routing.
            std::ofstream subs(demo.dir() + "/records/subscriptions.txt", std::ios::app);
            subs << "\n104 20040101\n120 Y\nBIB 000000025\nSEQ 4\nSUB ZB\nVEN 000000001\n";
            std::ofstream items(demo.dir() + "/records/serial_expected_issues.txt", std::ios::app);
            for (int i = 1; i <= kIssues; ++i)
                items << "\n125 v.9 no." << i << "\nA73 20260301\nABO    $L 000000004\nBIB 000000025\nSTA 02\nSUB ZB\n";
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
        RegisterPurveyorSerials();
        DeleteSavedLogin();
        frame = std::make_unique<PurveyorMainFrame>();
        app->SetMainWindow(frame.get());
        driver->OnNextModal([](UiTestDriver &d) {
            d.TypeInto(LoginDialog::kUser, "ACQ");
            d.TypeInto(LoginDialog::kPassword, "DEMO-ACQ");
            d.Press(IDOK);
        });
        if (!frame->CreateFrame({0, 0, 1200, 800})) return Fail("the frame did not start");
        PurveyorSettings &s = frame->Settings();
        s.logOnArrival = false;
        s.filterCheckinSublibs = "";
        if (s.SelectItem(kTitle, 1) != 1) return Fail("no serial title");
        frame->SelectMainTabPage(PurveyorMainFrame::kSerialPage, -1);
        auto &layout = static_cast<SerialTabLayout &>(frame->SerialLayout());
        layout.ShowCommand(2);
        list = dynamic_cast<CheckInList *>(layout.Upper(2));
        form = dynamic_cast<CheckInListExpand *>(layout.Lower(2));
        if (!list || !form) return Fail("no check-in views");
        // The printouts are cut into recording handlers instead of printers.
        if (PrintUtility *pu = PurveyorPrintUtility()) {
            saved = pu->Hooks();
            for (PrintoutHandler &h : pu->Hooks().handlers)
                h = [](PrintUtility &, const std::string &, const std::string &, const PrintoutInfo &) {
                    ++g_printouts;
                    return 1;
                };
        }
        SetRequestServerCall(CountedCall);
        ready = true;
        return true;
    }
    ~CheckInBench() {
        if (!ready) return;
        SetRequestServerCall(nullptr);
        if (PrintUtility *pu = PurveyorPrintUtility()) pu->Hooks() = saved;
        frame->Destroy();
        frame.reset();
        UnregisterPurveyorSerials();
        UnwirePurveyorServices();
        SetFrameKeyboardMode(0);
        driver.reset();
    }
};

void Press(UiApp &app, UiWindow &view, int id) { app.Send(&view, UI_COMMAND, MakeCommandParam(id, UI_BN_CLICKED), 0); }

void BM_ArrivalRunOverExpectedIssues(benchmark::State &state) {
    // Made and taken down in the one run, before the interface's globals go at exit.
    CheckInBench b;
    if (!b.Use()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    long issues = 0;
    double seconds = 0;
    g_calls = g_printouts = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The expected tab pages 40 lines at a time: a run over its lines, again until none
        // is left to arrive.
        for (long before = -1; before != issues && issues < kIssues;) {
            before = issues;
            b.app->Send(b.list, kMsgShowScreen, 1, 0);
            AListBox *lines = b.list->ActiveList();
            // The bench's own issues (subscription 4): the demo's want a barcode for routing.
            for (int i = 0; lines && i < lines->Count(); ++i) {
                std::string text;
                lines->GetLineKey(&text, i);
                CheckInKey k;
                ParseCheckInKey(&k, text.c_str());
                lines->SetSelected(i, k.subscription_sequence == 4);
            }
            b.list->UpdateButtons();
            Press(*b.app, *b.list, CheckInList::kArrive);
            while (b.form->Mode() == 4) {
                const int32_t item = b.form->Key().item_sequence;
                Press(*b.app, *b.form, CheckInListExpand::kUpdate);
                // A refused arrival keeps the form on its issue.
                if (b.form->Mode() == 4 && b.form->Key().item_sequence == item) {
                    state.SkipWithError((std::string("an arrival was refused: ") + LastRequestResult.error_text).c_str());
                    return;
                }
                ++issues;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (issues == 0) {
        state.SkipWithError("no issue was arrived");
        return;
    }
    state.SetItemsProcessed(issues);
    state.counters["issues"] = static_cast<double>(issues);
    state.counters["ms_per_issue"] = seconds * 1000.0 / static_cast<double>(issues);
    state.counters["requests"] = static_cast<double>(g_calls) / static_cast<double>(issues);
    state.counters["printouts"] = static_cast<double>(g_printouts) / static_cast<double>(issues);
}

BENCHMARK(BM_ArrivalRunOverExpectedIssues)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
