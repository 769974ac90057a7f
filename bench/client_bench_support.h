// Shared by the benchmarks that drive a desktop client's views against the demo Server on
// loopback: the runtime and its Server, the client's folders and library.ini beside the
// runtime, the demo cataloguer's login, the connection and the library directory, the headless
// interface, and their teardown.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/transport/transaction_log.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

/// The program and the demo user a benchmark's client logs in as: the cataloguing program and
/// the demo cataloguer unless it says otherwise.
struct BenchLogin {
    int program = 2;
    const char *user = "CATALOGUER";
    const char *password = "DEMO-CAT";
};

/// Connects the client to the started Server of demo as login says. The client's tree is
/// <runtime>/client; *root gets it. False when Server does not listen.
inline bool StartBenchClient(DemoRuntime &demo, std::unique_ptr<LibraryDirectory> &directory,
                             std::string *root, const BenchLogin &as = {}) {
    WireClient probe;
    if (!probe.open(demo.port)) return false;
    *root = demo.dir() + "/client";
    std::filesystem::create_directories(*root + "/data/vembacom/tab");
    std::filesystem::create_directories(*root + "/install/vembacom/tab");
    SetDataRoot(*root + "/data");
    SetInstallRoot(*root + "/install");
    SetProgramNumber(as.program);
    SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
    std::string line = "Demo library";
    line.resize(31, ' ');
    std::ofstream(*root + "/install/vembacom/tab/library.ini") << line << "L-BIB 127.0.0.1:" << demo.port << "\n";
    LoginState login;
    login.program = as.program;
    login.userName = as.user;
    login.password = as.password;
    login.stationId = "BENCH";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
    return true;
}

/// Undoes StartBenchClient once the views are gone, then removes the runtime.
inline void StopBenchClient(DemoRuntime &demo, std::unique_ptr<LibraryDirectory> &directory) {
    RequestRegistry::DeleteAll();
    SetRequestDirectory(nullptr);
    directory.reset();
    DestroyServerConnection();
    demo.remove();
}

/// The runtime, its Server, the logged-in client and the headless interface of one client
/// benchmark. A step that does not come up says why in failure and answers false. A benchmark
/// derives from it, adds its views and takes them down in its own destructor, before this one
/// ends the interface and the client.
struct BenchClient {
    DemoRuntime demo;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    std::string root;  // the client's tree
    std::string failure;

    BenchClient() = default;
    BenchClient(const BenchClient &) = delete;
    BenchClient &operator=(const BenchClient &) = delete;
    ~BenchClient() {
        app.reset();
        StopBenchClient(demo, directory);
    }

    bool Fail(const std::string &why) {
        failure = why;
        return false;
    }
    /// A fresh runtime under a temporary folder named from prefix, with the catalogue samples or
    /// without; its records can be added to before Start.
    bool MakeRuntime(const char *prefix, bool samples) {
        return demo.make(KV_BENCH_SOURCE_DIR, prefix, samples) || Fail("no runtime");
    }
    /// count synthetic records of scripts/synth-records from seed, as the runtime's bib records.
    bool AddSynthRecords(int seed, int count) {
        std::string gen = std::string(KV_BENCH_SOURCE_DIR) + "/scripts/synth-records --seed " + std::to_string(seed) +
                          " --count " + std::to_string(count) + " --lines '" + demo.dir() + "/records/bib.txt'";
        return WIRE_Run(gen) == 0 || Fail("synth-records failed");
    }
    /// The pool built without a log file, Server (KV_SERVER, else beside this program) started,
    /// the client connected and the headless interface made.
    bool Start() {
        if (!demo.set("Logfile", "") || !demo.setPort() || !demo.load()) return Fail("demo pool not built");
        if (!demo.start(programPath("KV_SERVER", "Server"))) return Fail("Server not started");
        if (!StartBenchClient(demo, directory, &root)) return Fail("Server does not listen");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        return true;
    }
    /// The calls since the last Forget (the log keeps the last 50).
    size_t Sent() { return directory->Transactions().Count(); }
    void Forget() {
        TransactionLog &log = directory->Transactions();
        while (log.Count() > 0) log.RemoveAt(0);
    }
};
