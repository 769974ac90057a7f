// The cost of one cursor step that hands a record out in place (DBM_GetView forward,
// DBM_PreviousView back): records 1..n of 100 B loaded in key order with the demo's rings,
// scans of 100 records from random keys. Prints the thread's CPU time per step (positionings
// included, as in the storage benchmark's scans) and the CPU time of a positioning alone.
// scripts/bench-storage-steps runs it under callgrind, counting the instructions of
// scanSteps alone (the steps without their positioning), which the machine's load does not move.
//   storage_steps_bench <records> <scans> <folder for the pool> [forward|backward]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

uint8_t buf[65536];
long sink = 0;

std::string payload(size_t n, uint32_t seed) {
    std::string s(n, 'x');
    for (size_t i = 0; i < n; i += 8)
        s[i] = static_cast<char>('a' + (seed + i) % 26);
    return s;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The 99 steps of a scan after its positioning: apart, so that callgrind counts them alone.
[[gnu::noinline]] int scanSteps(DbmDatum *key, DbmCursor *cursor, DbmDatum *spill, bool forward) {
    DbmView v{};
    int n = 0, rc = 0;
    while (rc == 0 && ++n < 100) {
        spill->length = sizeof buf;
        rc = forward ? DBM_GetView("BNCH", 1, key, cursor, &v, spill)
                     : DBM_PreviousView("BNCH", 1, key, cursor, &v, spill);
        sink += v.headLength + v.restLength;
    }
    return n;
}

[[gnu::noinline]] int position(DbmDatum *key, DbmCursor *cursor, DbmDatum *data) {
    return DBM_Set("BNCH", 1, key, cursor, data, nullptr);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: storage_steps_bench <records> <scans> <folder> [forward|backward]\n");
        return 2;
    }
    const std::string way = argc == 5 ? argv[4] : "";
    const int n = std::atoi(argv[1]), scans = std::atoi(argv[2]);
    const std::string path = std::string(argv[3]) + "/pool";
    if (n < 1 || scans < 1 || DBM_InitPool("BNCH", path.c_str()) != 0) return 1;
    DBM_SetRingSlots(2048, 4096); // the demo's rings
    if (DBM_OpenPool("BNCH", path.c_str(), 'U', 'W') != 0) return 1;
    DBM_SetRingSlots(0, 0);
    if (DBM_CreateFile("BNCH", 1, 'R', 4, 32, 'F', 32767, ' ') != 0) return 1;
    for (int i = 1; i <= n; ++i) {
        uint8_t k[4];
        MEM_PutFW(k, i);
        std::string p = payload(100, static_cast<uint32_t>(i));
        DbmDatum kd{4, k}, dd{100, reinterpret_cast<uint8_t *>(p.data())};
        if (DBM_Load("BNCH", 1, &kd, &dd) != 0) return 1;
    }
    if (DBM_Commit("BNCH") != 0) return 1;
    for (const bool forward : {true, false}) {
        if (way == (forward ? "backward" : "forward")) continue;
        std::mt19937 rng(7);
        // The first pass warms the caches, the second is timed.
        for (int pass = 0; pass < 2; ++pass) {
            const double t0 = cpuSeconds();
            long steps = 0;
            for (int i = 0; i < scans; ++i) {
                uint8_t k[4];
                MEM_PutFW(k, static_cast<int32_t>(1 + rng() % n));
                DbmDatum kd{4, k}, d{sizeof buf, buf};
                DbmCursor cur{};
                if (position(&kd, &cur, &d) == 0) steps += scanSteps(&kd, &cur, &d, forward) - 1;
            }
            const double t = cpuSeconds() - t0;
            if (pass == 1)
                std::printf(
                    "%s steps, %d records: %.1f ns a step with the positionings, %.0f scans/s\n",
                    forward ? "forward" : "backward", n, t / static_cast<double>(steps) * 1e9,
                    scans / t);
        }
    }
    std::mt19937 rng(9);
    const double t0 = cpuSeconds();
    for (int i = 0; i < scans; ++i) {
        uint8_t k[4];
        MEM_PutFW(k, static_cast<int32_t>(1 + rng() % n));
        DbmDatum kd{4, k}, d{sizeof buf, buf};
        DbmCursor cur{};
        position(&kd, &cur, &d);
    }
    std::printf("positioning alone, %d records: %.0f ns\n", n, (cpuSeconds() - t0) / scans * 1e9);
    DBM_ClosePool("BNCH");
    return sink == -1 ? 1 : 0;
}
