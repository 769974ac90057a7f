// The offline desk's upload against the real Server on loopback: 10,000 transaction lines
// (loans and returns of 100 items by one patron) sent from offlender.dat in blocks of C0434 at
// BlockSize 100, 200 and 442, each accepted block taken off the data file. Per upload: the
// requests sent, the bytes of transaction lines they carried, and the time (seconds).
// The data file is written again between the two uploads of each size, untimed.
// The program is taken from KV_SERVER, else ../programs/server/ beside this program's folder.
// scripts/bench-offline-upload runs it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "apps/lender/desk/offline_store.h"
#include "client/core/settings.h"
#include "client/requests/circulation/testing/desk_setup.h"
#include "client/transport/testing/client_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 10000;
constexpr int kItems = 100;
const char *const kPatron = "20009000000051";

std::string Barcode(int n) { return "UB-" + std::to_string(n); }

// Server on a demo pool of its own with the bench's patron and items; false when it did not start.
bool StartServer(ClientServerFixture &server) {
    if (!server.Make("kv_offline_upload_bench_", true, [](DemoRuntime &demo) {
            AddDeskPatron(demo, {kPatron, 4, "Bench", "Ola", kFullRights});
            for (int i = 1; i <= kItems; ++i) AddDeskItem(demo, Barcode(i), 5 + i % 12, "01");
        }))
        return false;
    fs::create_directories(server.Runtime().dir() + "/run/pictures");
    ClientServerSetup setup;
    setup.serverConfig = "(Directories)\nBorPict = pictures\n";
    return StartDesk(server, setup).empty();
}

// Each item lent and returned in turn: no line gets an answer of its own.
void WriteLines(const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kLines; ++i) {
        const int item = 1 + i % kItems;
        const bool loan = (i / kItems) % 2 == 0;
        out << OfflineLenderRecord::Build("20240305", "1200", loan ? 'L' : 'R', Barcode(item), loan ? kPatron : "")
            << "\n";
    }
}

void BM_OfflineUpload(benchmark::State &state) {
    const int blockSize = int(state.range(0));
    // A fixture of each run, closed before the program's statics go.
    ClientServerFixture server;
    if (!StartServer(server)) return state.SkipWithError("Server did not start");
    std::string data, log;
    if (!OfflinePaths(kDeskLibrary, &data, &log)) {
        server.Close();
        return state.SkipWithError("no offline paths");
    }
    fs::create_directories(fs::path(data).parent_path());
    int64_t requests = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WriteLines(data);
        OfflineStore store(data, log, kDeskLibrary);
        state.ResumeTiming();
        const char *error = nullptr;
        if (store.PrepareUpload(blockSize).error_code != 0) error = "the data file was not read";
        for (size_t b = 0; !error && b < store.BlockLines().size(); ++b) {
            if (store.SendNextBlock(kDeskLibrary).error_code != 0) error = "a block was refused";
            ++requests;
        }
        if (!error && store.HasData()) error = "lines were left in the data file";
        if (error) {
            state.SkipWithError(error);
            break;
        }
        bytes += int64_t(kLines) * int64_t(OfflineLenderRecord::kLength);
    }
    server.Close();
    state.counters["requests"] = benchmark::Counter(double(requests), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OfflineUpload)->Arg(100)->Arg(200)->Arg(442)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
