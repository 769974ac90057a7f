// Self-check machines at once against one Kiosk and the real Server: each machine has its own
// connection, patron and item, and cycles login (93), patron information (63), check-out (11)
// and check-in (09) with error detection on, until its time or its cycles are used up. Every
// answer is checked: the right message id, a right checksum and sequence number, and the
// outcome a working machine expects (941, BL Y, 121, 101). Used by the load test of the suite
// and by the benchmark (bench/kiosk_load_bench.cpp).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/requests/wire/demo_runtime.h"

namespace sip2test {

/// The patrons (LOAD-nn, PIN LP-nn) and items (LI-nn) of count machines, added to the demo
/// runtime's records before its pool is loaded; the PINs are stored as salted hashes of 2^k
/// iterations (the system's cost by default; the suite's test takes a cheap one, as the load it
/// checks does not depend on the cost).
void AddLoadRecords(DemoRuntime &demo, int count, int pinHashCost = USR_DEFAULT_HASH_COST);

struct LoadFigures {
    long messages = 0;
    double seconds = 0;
    long failed = 0;    // no answer, or a closed connection
    long malformed = 0; // a wrong message id or outcome
    long checksum = 0;  // a wrong checksum or sequence number
    std::string first_problem;
    std::map<std::string, std::vector<double>> latency_us; // per message id sent
};

/// Runs count machines against Kiosk's port for at most seconds and cycles each.
LoadFigures RunKioskLoad(int port, int count, int seconds, int cycles);

} // namespace sip2test
