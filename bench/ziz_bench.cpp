// ZIZ interpreter: the cost of one short script run as an import step makes it for every
// record (set-up, run, clearing), and the machine's speed on a counting loop.
#include <benchmark/benchmark.h>

#include <cstring>

#include "server/script/ziz/ziz.h"

namespace {

void discard(const char *) {}

const char kShortScript[] =
    "n = 0\n"
    "s = \"\"\n"
    "func double(x) return 2 * x\n"
    "proc append(t) s = s + t\n"
    "i = 0\n"
    "while (i < 5) { n = n + double(i) i = i + 1 }\n"
    "if (n > 10) append(\"big\") else append(\"small\")\n"
    "t[3] = \"x\"\n"
    "k = dim(t) + n\n"
    "if (s == \"big\") k = k + 1\n";

void BM_ShortScriptSetupRunClear(benchmark::State &state) {
    int length = static_cast<int>(std::strlen(kShortScript));
    for (auto _ : state) {
        psisetup(0, 0, 0);
        int status = ziz(length, kShortScript, 'N', discard, discard, nullptr);
        psiclear();
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_ShortScriptSetupRunClear);

void BM_LoopOfAMillionIterations(benchmark::State &state) {
    const char script[] = "i = 0\nwhile (i < 1000000) i = i + 1\n";
    int length = static_cast<int>(std::strlen(script));
    psisetup(0, 0, 0);
    for (auto _ : state) {
        int status = ziz(length, script, 'N', discard, discard, nullptr);
        benchmark::DoNotOptimize(status);
    }
    psiclear();
}
BENCHMARK(BM_LoopOfAMillionIterations)->Unit(benchmark::kMillisecond);

} // namespace
