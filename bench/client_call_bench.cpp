// A desktop client's server call on loopback: LibraryDirectory::ServerCall (envelope,
// compression, encryption, frame, the kept connection, the reply decoded into the caller's
// buffer) against the real Server on a demo-pool runtime, for the login request C0111 and for
// a record of 90,537 characters, in encryption modes 0 to 2, and a reply cache hit. Beside it,
// in the same run, the client of Server's load benchmark (WireClient) sends the same request:
// the figure of the client's own cost is the difference. The program is taken from KV_SERVER,
// else ../programs/server/ beside this program's folder. scripts/bench-client runs it.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "client/core/settings.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "server/foundation/crypt.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/named_fields.h"
#include "server/requests/wire/wire.h"

namespace {

constexpr const char *kDesKey = "KvBench";

// The runtime, Server in the mode of the benchmark running, and the client set up for it.
struct Bench {
    DemoRuntime demo;
    std::string config;
    int mode = -1;
    bool made = false;
    std::unique_ptr<LibraryDirectory> directory;

    bool Make() {
        if (made) return true;
        if (!demo.make(KV_BENCH_SOURCE_DIR, "kv_client_bench_", false) || !demo.setPort() ||
            !demo.load())
            return false;
        config = demo.config();
        made = true;
        return true;
    }

    bool Use(int wanted) {
        if (!Make()) return false;
        if (wanted == mode) return true;
        directory.reset();
        DestroyServerConnection();
        demo.server.stop(SIGINT);
        std::string text = config;
        const std::string des = "DESKey            =";
        size_t at = text.find(des);
        if (at == std::string::npos) return false;
        std::ofstream(demo.dir() + "/etc/des_key.dat") << kDesKey << "\n";
        text.replace(at, des.size(), "DESKey = " + demo.dir() + "/etc/des_key.dat");
        size_t section = text.find("(IpfilterUNENCRYPTED)");
        size_t allowed = section == std::string::npos ? section : text.find("\nAllowed", section);
        if (allowed != std::string::npos) text.erase(allowed, text.find('\n', allowed + 1) - allowed);
        if (!demo.writeConfig(text) || !demo.set("Encryption", std::to_string(wanted)) ||
            !demo.set("Logfile", ""))
            return false;
        if (!demo.start(programPath("KV_SERVER", "Server"))) return false;
        WireClient probe;
        if (!probe.open(demo.port)) return false;

        std::string root = demo.dir() + "/client";
        std::filesystem::create_directories(root + "/data/vembacom/tab");
        std::filesystem::create_directories(root + "/install/vembacom/tab");
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(2);
        std::ofstream(root + "/data/vembacom/tab/vembacom.ini")
            << "[Main]\nEncryption = " << wanted << "\n";
        std::ofstream(root + "/data/vembacom/tab/des_key.dat") << kDesKey << "\n";
        std::string line = "Demo library";
        line.resize(31, ' ');
        std::ofstream(root + "/install/vembacom/tab/library.ini")
            << line << "L-BIB 127.0.0.1:" << demo.port << "\n";
        LoginState login;
        login.program = 2;
        login.stationId = "BENCH";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        mode = wanted;
        return true;
    }

    ~Bench() {
        directory.reset();
        DestroyServerConnection();
        demo.remove();
    }
};

Bench &TheBench() {
    static Bench bench;
    return bench;
}

WireLogin Login(int mode) {
    WireLogin login;
    login.user = "SYS";
    login.password = "DEMO-ADMIN";
    login.mode = mode;
    login.key = kDesKey;
    return login;
}

// C0111 as packed by the codecs; the large form padded with text to 90,537 characters.
std::string Record(int mode, bool large) {
    std::string record;
    WIRE_PackNamed(Login(mode), "C0111", "", {}, record);
    if (large) {
        while (record.size() < 90537) record += "Korvella record text 0123456789 ";
        record.resize(90537);
    }
    return record;
}

void BM_ClientCall(benchmark::State &state) {
    int mode = static_cast<int>(state.range(0));
    bool large = state.range(1) != 0;
    bool cached = state.range(2) != 0;
    Bench &bench = TheBench();
    if (!bench.Use(mode)) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    std::string record = Record(mode, large);
    std::vector<char> buffer(kMessageBufferSize);
    for (auto _ : state) {
        std::memcpy(buffer.data(), record.data(), record.size());
        int32_t length = static_cast<int32_t>(record.size());
        int rc = bench.directory->ServerCall("L-BIB", buffer.data(), length,
                                             static_cast<int32_t>(buffer.size()), cached);
        if (rc != kCallReplied) {
            state.SkipWithError("the call failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(record.size()));
}

void BM_WireCall(benchmark::State &state) {
    int mode = static_cast<int>(state.range(0));
    bool large = state.range(1) != 0;
    Bench &bench = TheBench();
    if (!bench.Use(mode)) {
        state.SkipWithError("the runtime or Server did not start");
        return;
    }
    WireLogin login = Login(mode);
    std::string record = Record(mode, large);
    WireClient client;
    if (!client.open(bench.demo.port)) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        WireReply reply;
        if (!client.call(login, record, reply)) {
            state.SkipWithError("the call failed");
            return;
        }
        benchmark::DoNotOptimize(reply.payload.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(record.size()));
}

// mode, large record, cache flag; the same request by Server's load-benchmark client right
// after, in the same mode.
void Arguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"mode", "large", "cache"});
    for (int mode = 0; mode <= 2; ++mode)
        for (int large = 0; large <= 1; ++large) b->Args({mode, large, 0});
}
void WireArguments(benchmark::internal::Benchmark *b) {
    b->ArgNames({"mode", "large"});
    for (int mode = 0; mode <= 2; ++mode)
        for (int large = 0; large <= 1; ++large) b->Args({mode, large});
}

BENCHMARK(BM_ClientCall)->Apply(Arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WireCall)->Apply(WireArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientCall)->Args({0, 1, 1})->ArgNames({"mode", "large", "cache"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
