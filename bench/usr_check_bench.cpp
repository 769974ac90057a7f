// User check against a table of N users: per-check time with and without the verification
// cache. The checked user has a hash of the default cost; the other users have cheap hashes,
// since only the name lookup depends on N.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"

namespace {

struct Table {
    std::string dir;
    std::string path;
};

std::string lastLine(const std::string &path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '*') last = line;
    return last;
}

std::string hashedLine(const std::string &dir, const char *name, const char *password, int cost) {
    std::string path = dir + "/one.tab";
    std::filesystem::remove(path);
    USR_SetHashCost(cost);
    USR_Close(&COMM.user_table);
    COMM.user_table = UserTable{};
    // USR_Create writes into the table that USR_Open loaded; load an empty one first.
    std::ofstream(path) << "* one user\n";
    USR_Open(path.c_str(), &COMM.user_table);
    UserEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.password, sizeof e.password, "%s", password);
    USR_Create(&e);
    USR_Close(&COMM.user_table);
    return lastLine(path);
}

// A table of n users; the checked one, "TARGET", comes last.
Table makeTable(int n) {
    Table t;
    char tmpl[] = "/tmp/kv_usr_bench_XXXXXX";
    t.dir = mkdtemp(tmpl);
    CTX_Clear(&COMM);
    std::string cheap = hashedLine(t.dir, "CHEAP", "OTHER", 4);
    std::string target = hashedLine(t.dir, "TARGET", "SECRET", USR_DEFAULT_HASH_COST);
    t.path = t.dir + "/users.tab";
    std::ofstream out(t.path);
    for (int i = 0; i < n - 1; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "U%09d", i);
        out << name << cheap.substr(10) << "\n";
    }
    out << target << "\n";
    out.close();
    USR_SetHashCost(USR_DEFAULT_HASH_COST);
    USR_Open(t.path.c_str(), &COMM.user_table);
    return t;
}

void dropTable(const Table &t) {
    USR_Close(&COMM.user_table);
    std::filesystem::remove_all(t.dir);
}

void BM_CheckCached(benchmark::State &state) {
    Table t = makeTable(static_cast<int>(state.range(0)));
    USR_SetCache(1);
    if (USR_Check("TARGET", "SECRET") != 0) state.SkipWithError("check failed");
    for (auto _ : state)
        benchmark::DoNotOptimize(USR_Check("TARGET", "SECRET"));
    dropTable(t);
}
BENCHMARK(BM_CheckCached)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CheckUncached(benchmark::State &state) {
    Table t = makeTable(static_cast<int>(state.range(0)));
    USR_SetCache(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(USR_Check("TARGET", "SECRET"));
    USR_SetCache(1);
    dropTable(t);
}
BENCHMARK(BM_CheckUncached)->Arg(10000)->Unit(benchmark::kMillisecond);

// A wrong password is never cached: every attempt pays the full hash.
void BM_CheckWrongPassword(benchmark::State &state) {
    Table t = makeTable(static_cast<int>(state.range(0)));
    USR_SetCache(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(USR_Check("TARGET", "WRONG"));
    dropTable(t);
}
BENCHMARK(BM_CheckWrongPassword)->Arg(10000)->Unit(benchmark::kMillisecond);

// Name lookup alone: an unknown user is refused before any hashing.
void BM_CheckUnknownUser(benchmark::State &state) {
    Table t = makeTable(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(USR_Check("NOBODY", "SECRET"));
    dropTable(t);
}
BENCHMARK(BM_CheckUnknownUser)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
