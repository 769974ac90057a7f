// Retrieval: AND queries of 1, 2 and 5 title words on a generated catalogue of 100,000
// bibliographic records (index lists of about 12,000 ids per word).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/records/tests/ret_pool.h"

namespace {

// Cuts the path at its last "/bench/": /src/bench/ret_bench.cpp gives /src. A path without that
// part comes back whole.
std::string root() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

retpool::Library &library() {
    static retpool::Library lib;
    // The initializer runs once, on the first call, and generates records only if the open gave no
    // error text. The exit handler is registered after lib is constructed, so it closes lib before
    // lib's destructor runs.
    static bool ready = [] {
        std::string err = lib.open("RB", root());
        if (err.empty()) err = lib.generate(100000, 3);
        if (!err.empty()) std::fprintf(stderr, "ret_bench: %s\n", err.c_str());
        std::atexit([] { lib.close(); });
        return err.empty();
    }();
    (void)ready;
    return lib;
}

void run(benchmark::State &state, const char *query) {
    // Fetched before the loop, so building the catalogue is not timed.
    retpool::Library &lib = library();
    std::vector<int32_t> ids;
    for (auto _ : state) {
        int rc = lib.query("BIB", query, &ids);
        if (rc != 0) state.SkipWithError("query failed");
        benchmark::DoNotOptimize(ids.data());
    }
    // The size of the last answer, not a sum over iterations.
    state.counters["hits"] = static_cast<double>(ids.size());
}

void BM_And1(benchmark::State &s) {
    run(s, "WTI=rock");
}
void BM_And2(benchmark::State &s) {
    run(s, "WTI=rock AND WTI=storm");
}
void BM_And5(benchmark::State &s) {
    run(s, "WTI=rock AND WTI=storm AND WTI=light AND WTI=road AND WTI=king");
}
// The same two words as BM_And2 but in one value, so the two can be compared.
void BM_And2OneValue(benchmark::State &s) {
    run(s, "WTI=rock storm");
}

BENCHMARK(BM_And1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_And2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_And5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_And2OneValue)->Unit(benchmark::kMicrosecond);

} // namespace
