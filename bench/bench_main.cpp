// The main of the benchmark programs: each is a program of the system and gets Console's
// services before the first benchmark, so that what it builds and measures (the demo pool,
// stores with their record scripts) runs as in the programs. The objects a benchmark made for all
// its runs end before main returns (benchAtEnd).
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "server/startup/startup.h"

int main(int argc, char **argv) {
    STARTUP_Console();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    runBenchEnds();
    benchmark::Shutdown();
    return 0;
}
