// The job manager's file-list page opened for a library with 10,000 print files on the server
// and 10,000 in the local print folder: the page's construction (both lists loaded: the local
// folder read, the server's directory by C1201 pages) and its first display (both screen lists
// filled in the newest-first order) in the headless interface, against the real Server on a
// demo-pool runtime. Counters: the C1201 round trips of one opening and the lines shown. The
// program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-job-file-list runs it.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "client/core/settings.h"
#include "client/frame/sheets.h"
#include "client/jobmgr/file_list_page.h"
#include "client/printing/job_file_lists.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;
int g_sheet;

struct Bench {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    bool made = false, ok = false;

    bool Make() {
        if (made) return ok;
        made = true;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_jobmgr_bench_", false) || !demo.setPort() ||
            !demo.load() || !demo.set("Logfile", "") || !demo.start(programPath("KV_SERVER", "Server")))
            return false;
        WireClient probe;
        if (!probe.open(demo.port)) return false;
        std::string root = demo.dir() + "/client";
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(3);
        fs::create_directories(InstallRoot());
        fs::copy(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
        std::string line = "Demo library";
        line.resize(31, ' ');
        std::ofstream(root + "/install/vembacom/tab/library.ini")
            << line << "L-BIB 127.0.0.1:" << demo.port << "\n";
        std::string server = demo.dir() + "/run/print", local = root + "/data/lender/files/l-bib/print";
        fs::create_directories(server);
        fs::create_directories(local);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "/job" + std::to_string(100000 + i) + ".prt";
            std::ofstream(server + name) << "## - PLAIN,L01\nprintout " << i << "\n";
            std::ofstream(local + name) << "## - PLAIN,L01\nprintout " << i << "\n";
        }
        LoginState login;
        login.program = 3;
        login.userName = "SYS";
        login.password = "DEMO-ADMIN";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        ok = true;
        return true;
    }

    // At exit the request singletons' table may already be gone: the lists are left to the
    // process's end.
    ~Bench() {
        SetRequestDirectory(nullptr);
        app.reset();
        directory.reset();
        DestroyServerConnection();
        demo.remove();
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

// From the page's construction to both lists shown.
void BM_OpenFileListPage(benchmark::State &state) {
    Bench &bench = TheBench();
    if (!bench.Make()) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    PrintUtility print;
    print.SetLibraryDirectory(bench.directory.get());
    int calls = 0, local = 0, remote = 0;
    for (auto _ : state) {
        JobMgrFileList page(&g_sheet, print, "L-BIB");
        CResizablePropertySheet sheet("Job manager");
        sheet.AddSheetPage(&page);
        if (!sheet.Setup(nullptr, {0, 0, 1000, 780})) {
            state.SkipWithError("the page did not open");
            return;
        }
        calls = RemotePrintFileList::Instance()->Calls();
        local = page.GetAListBox(JobMgrFileList::kLocalList)->Count();
        remote = page.GetAListBox(JobMgrFileList::kRemoteList)->Count();
        sheet.Destroy();
    }
    if (local != kFiles || remote != kFiles) {
        state.SkipWithError("not every file was shown");
        return;
    }
    state.counters["c1201_calls"] = calls;
    state.counters["local_lines"] = local;
    state.counters["server_lines"] = remote;
}
BENCHMARK(BM_OpenFileListPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The server list alone: the C1201 pages of 10,000 files.
void BM_RemoteListLoad(benchmark::State &state) {
    Bench &bench = TheBench();
    if (!bench.Make()) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    RequestResult out;
    for (auto _ : state) RemotePrintFileList::Instance()->Load(out, "L-BIB");
    state.counters["c1201_calls"] = RemotePrintFileList::Instance()->Calls();
}
BENCHMARK(BM_RemoteListLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The local list alone: 10,000 directory entries read and sorted newest first.
void BM_LocalListLoad(benchmark::State &state) {
    if (!TheBench().Make()) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    for (auto _ : state) {
        LocalPrintFileList::Instance()->Load("L-BIB");
        LocalPrintFileList::Instance()->Sort(JOB_SORT_DATE_DOWN);
    }
}
BENCHMARK(BM_LocalListLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
