// Renew All of the patron's loan page against the real Server on loopback, through the
// headless back end: a patron with 50 or 200 loans, the run from the button to the reloaded
// list (the terms dialog answered at once, no check windows, refused loans renewed by force,
// no renewal list printed). Each loan is refused as too early (lent today), so every loan takes
// AUTO, FORCE-AUTO and its line: the heaviest path of the run. The requests Server served
// per run are counted from its request log.
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-renew-all runs it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "apps/lender/patron/user_tree.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/requests/request_base.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

const char *const kDesk = "L-PAT";
// These two are compared by address in BM_RenewAll to choose each patron's share of the barcodes,
// so the lending loop has to point at these objects and not at copies.
const DeskPatron kFifty{"20009300000004", 4, "Fifty", "Fay", kFullRights};
const DeskPatron kTwoHundred{"20009300000005", 5, "Hundreds", "Hal", kFullRights};

// Server() makes the items and BM_RenewAll lends them through this one function, so both sides
// agree on names such as RB-1 and RB-250.
std::string barcode(int k) { return "RB-" + std::to_string(k); }

// Builds the demo and starts the server on the first call; later calls return the same fixture, so
// the loans made by one run are still there for the next. The flag is set before the work begins,
// so a failed setup is not tried again. Failure is not returned: the caller has to look for an
// empty Address().
ClientServerFixture &Server() {
    static ClientServerFixture server;
    static bool made = false;
    if (!made) {
        made = true;
        if (!server.Make("kv_renew_all_bench_", true, [](DemoRuntime &demo) {
                AddDeskPatron(demo, kFifty);
                AddDeskPatron(demo, kTwoHundred);
                // 250 items cover both patrons, 50 and 200 loans. The number 1 + k % 24 runs from
                // 1 to 24: k = 23 gives 24 and k = 24 starts again at 1.
                for (int k = 1; k <= 250; ++k) AddDeskItem(demo, barcode(k), 1 + k % 24, "01");
            }))
            return server;
        fs::create_directories(server.Runtime().dir() + "/run/pictures");
        ClientServerSetup setup;
        // BM_RenewAll builds the same requests.log path to count the requests, so the two must
        // change together.
        setup.clientMain = "ActivateSplashWindow=N\n";
        setup.serverConfig = "(Directories)\nBorPict = pictures\n(Communication)\nLogfile = " +
                             server.Runtime().dir() + "/requests.log\n";
        if (!server.Start(setup, 3)) return server;
        std::string line = "Demo patrons";
        // Pads the name with blanks so that the desk code starts at offset 31 of the line. The
        // line can be written only after Start, as it carries the server's address.
        line.resize(31, ' ');
        std::ofstream(InstallRoot() + "/vembacom/tab/library.ini", std::ios::app)
            << line << kDesk << " " << server.Address() << "\n";
        // Files already in the install folder win over the copied ones, so the library.ini line
        // appended above survives.
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        SetProgramResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/apps/lender/resources");
    }
    return server;
}

// Counts the log lines that begin with "IN "; rfind with position 0 matches at the start of the
// line alone. It reads the whole log on each call, so it belongs where the timer is paused. A log
// that cannot be opened counts as 0.
long RequestsServed(const std::string &log) {
    std::ifstream in(log);
    long n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("IN ", 0) == 0;
    return n;
}

void BM_RenewAll(benchmark::State &state) {
    const int loans = int(state.range(0));
    ClientServerFixture &server = Server();
    if (server.Address().empty()) return state.SkipWithError("Server did not start");
    const std::string log = server.Runtime().dir() + "/requests.log";
    fs::create_directories(InstallRoot() + "/lender/tab");
    // Opened without append, so each run starts from exactly these settings, and written before
    // the frame is created.
    std::ofstream(InstallRoot() + "/lender/tab/lender.ini")
        << "[LoanList]\nDisplayRenewAllCheckWindows=N\nOverrideRenewAllChecks=Y\nWantBorListOnRenewAll=N\n";
    DeleteSavedLogin();
    SetLoginState(LoginState{3});
    SetFrameKeyboardMode(1);
    {
        UiApp app(std::make_unique<HeadlessBackend>());
        UiTestDriver driver(app);
        WireLenderServices();
        WireLenderPatronTab();
        {
            LenderMainFrame frame;
            app.SetMainWindow(&frame);
            // The answer has to be queued before CreateFrame, which shows the login dialog and
            // returns after it is closed.
            driver.OnNextModal([](UiTestDriver &d) {
                d.TypeInto(LoginDialog::kUser, "DESK");
                d.TypeInto(LoginDialog::kPassword, "DEMO-DESK");
                d.Press(IDOK);
            });
            if (!frame.CreateFrame({0, 0, 1200, 800})) {
                UnwireLenderServices();
                return state.SkipWithError("the frame did not log in");
            }
            app.Send(&frame, kMsgSelectLibrary, reinterpret_cast<int64_t>(kDesk));
            // The loans, once: lent by force past the patron's loan limit.
            static bool lent = false;
            for (const DeskPatron *p : {&kFifty, &kTwoHundred}) {
                if (lent) break;
                const std::string id = DeskPatronId(p->barcode);
                // RB-1 to RB-50 go to the first patron and RB-51 to RB-250 to the second: 50 and
                // 200 loans with no item in common.
                const int from = p == &kFifty ? 1 : 51, to = p == &kFifty ? 50 : 250;
                for (int k = from; k <= to; ++k) {
                    RequestC0441 &loan = *RequestC0441::Instance();
                    RequestResult out;
                    loan.ClearOverrides();
                    loan.Send(out, kDesk, id, barcode(k), true);
                    if (out.error_code != 0) return state.SkipWithError("a loan was refused");
                }
            }
            lent = true;
            const DeskPatron &patron = loans == 50 ? kFifty : kTwoHundred;
            if (frame.Context().LoadPatron(&frame, kDesk, patron.barcode) != 0)
                return state.SkipWithError("the patron was not loaded");
            frame.SelectMainTabPage(LenderMainFrame::kPatronPage, UserTree::kLoan);
            auto *view = dynamic_cast<UserLoan *>(dynamic_cast<UserTabLayout &>(frame.Patron()).Loan());
            if (!view) return state.SkipWithError("no loan page");
            long requests = 0;
            for (auto _ : state) {
                state.PauseTiming();
                // Reloads the list outside the timing, and before the log is counted, so that its
                // own requests stay out of the result.
                view->Refresh();
                const long before = RequestsServed(log);
                driver.ActIn(*view);
                // Queued anew for each iteration and before the button is pressed, since the press
                // runs the dialog and the whole renewal before it returns.
                driver.OnNextModal([](UiTestDriver &d) { d.Press(LoanRenew::kOk); });
                state.ResumeTiming();
                driver.Press(UserLoan::kRenewAll);
                state.PauseTiming();
                // Assigned, not summed: the counter shows the requests of the last iteration.
                requests = RequestsServed(log) - before;
                // The list box must show 10 rows for either patron, so it cannot prove the total;
                // renewLines does, with one line per loan. Lines left over from an earlier
                // iteration would fail this too, as 50 loans would give 100.
                if (view->GetAListBox(UserLoan::kList)->Count() != 10 ||
                    int(frame.Context().renewLines.size()) != loans) {
                    state.SkipWithError("the run did not renew every loan");
                    break;
                }
                state.ResumeTiming();
            }
            state.counters["requests"] = double(requests);
            frame.Destroy();
            app.SetMainWindow(nullptr);
        }
        SetPatronPageMakers({});
        UnwireLenderServices();
    }
    SetFrameKeyboardMode(0);
    DeleteSavedLogin();
}
BENCHMARK(BM_RenewAll)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
