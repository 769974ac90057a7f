/*
 * Plays many self-check machines at once against one port and sums up how they fared.
 * AddLoadRecords appends a patron and an item per machine to the demo's record files, and has to
 * run before those are loaded; RunKioskLoad then runs one thread per machine. Both build the names
 * from the machine's number with the same helper, so messages and records match. Each thread fills
 * only its own machine's figures, which are added up after the joins, so no lock is needed.
 */
#include "programs/sip2/tests/kiosk_load_support.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

#include "programs/sip2/tests/sip2_support.h"

namespace sip2test {

namespace {

using Clock = std::chrono::steady_clock;

std::string numbered(const char *prefix, int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%02d", prefix, n);
    return text;
}

// The demo has three patrons; the machines' patrons follow them.
constexpr int kFirstPatron = 4;

struct Machine {
    int n;
    int port;
    Clock::time_point until;
    int cycles;
    LoadFigures figures;

    void problem(long LoadFigures::*counter, const std::string &what) {
        ++(figures.*counter);
        if (figures.first_problem.empty()) figures.first_problem = what;
    }

    // One message and its answer; false when the connection is of no more use.
    bool exchange(Sip2Client &client, const std::string &message, const std::string &expect) {
        std::string sent = client.Protect(message);
        // A protected message ends like AY1AZFEF6, so the seventh character from the end is the
        // sequence digit, here 1; the answer has to carry the same one.
        char sequence = sent[sent.size() - 7];
        auto start = Clock::now();
        std::string answer;
        bool answered = client.SendRaw(sent + "\r") && client.ReadAnswer(answer, 120000);
        if (!answered) {
            problem(&LoadFigures::failed, "no answer to " + message);
            return false;
        }
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // Filed before the answer is judged: wrong answers count in the messages and latencies
        // too, a missing one does not.
        figures.latency_us[message.substr(0, 2)].push_back(us);
        ++figures.messages;
        // The length is tested before the indexing from the end. An answer that fails here is not
        // compared with expect as well, so it raises one counter at most.
        if (!ChecksumGood(answer) || answer.size() < 9 || answer[answer.size() - 9] != 'A' ||
            answer[answer.size() - 8] != 'Y' || answer[answer.size() - 7] != sequence)
            problem(&LoadFigures::checksum, "bad checksum: " + answer);
        else if (answer.compare(0, expect.size(), expect) != 0 &&
                 !(expect[0] == '|' && answer.find(expect) != std::string::npos))
            problem(&LoadFigures::malformed, "for " + message + ": " + answer);
        return true;
    }

    void run() {
        const std::string patron = numbered("LOAD-", n), pin = numbered("LP-", n), item = numbered("LI-", n);
        Sip2Client client;
        client.errorDetection = true;
        if (!client.open(port)) {
            problem(&LoadFigures::failed, "no connection");
            return;
        }
        const std::string date = SipDate();
        // An expected text that starts with a bar may stand anywhere in the answer; the others
        // must open it. The check-in comes after the check-out so that the item is free again for
        // the next cycle.
        const std::pair<std::string, std::string> cycle[] = {
            {LoginMessage("DESK", "DEMO-DESK"), "941"},
            {"63001" + date + "  Y       AOMAIN|AA" + patron + "|ACt|AD" + pin + "|", "|BLY|CQY|"},
            {"11YN" + date + date + "AOMAIN|AA" + patron + "|AB" + item + "|ACt|AD" + pin + "|", "121"},
            {"09N" + date + date + "APZB|AOMAIN|AB" + item + "|ACt|", "101"},
        };
        // The time is asked before every message: a machine stops when it is up.
        for (int c = 0; c < cycles; ++c)
            for (const auto &[message, expect] : cycle)
                if (Clock::now() >= until || !exchange(client, message, expect)) return;
    }
};

} // namespace

void AddLoadRecords(DemoRuntime &demo, int count, int pinHashCost) {
    const std::string d = demo.dir();
    std::ofstream patrons(d + "/records/patrons.txt", std::ios::app);
    std::ofstream perms(d + "/records/perms.txt", std::ios::app);
    std::ofstream items(d + "/records/items.txt", std::ios::app);
    std::ofstream addresses(d + "/records/addresses.txt", std::ios::app);
    // The hashes are made here at the asked cost; the demo's load keeps a hashed field as it is.
    USR_SetHashCost(pinHashCost);
    for (int n = 1; n <= count; ++n) {
        std::string id = numbered("LOAD-", n);
        std::string pin = numbered("LP-", n);
        char field[USR_HASH_FIELD_LEN + 1] = "";
        // When hashing fails the field is emptied, and the record gets the plain PIN.
        if (USR_HashSecret(pin.data(), pin.size(), field) != 0) field[0] = 0;
        patrons << "\nID  " << id << "\nNAM 1  $a Machine $b " << n << "\n100 " << id << "\n102 Machine\n"
                << "ADR 1  $a " << n << " Load Road $c Demo Town\nSUB ZB\n108 " << (field[0] != 0 ? field : pin)
                << "\n111 ENG\nLNG ENG\nTYP 01\n";
        char link[16];
        // The link is the patron's number: machine 1 gives 4 + 1 - 1 = 4, written 000000004.
        std::snprintf(link, sizeof link, "%09d", kFirstPatron + n - 1);
        perms << "\nSUB ZB\nBOR    $L " << link << "\n201 01\n202 20991231\n204 Y\n205 Y\n206 N\n207 Y\n"
              << "208 N\n209 Y\n210 Y\n211 N\n213 N\n214 N\n218        20,00\n219 Y\n";
        addresses << "\nBOR    $L " << link << "\n100 Machine " << n << "\n101 " << n << " Load Road\n102 Demo Town\n";
        std::string bar = numbered("LI-", n);
        items << "\nBAR " << bar << "\nBIB 000000001\nSUB ZB\nCAL 900." << n << "\nSTA 01\nA95 01\n120 " << bar
              << "\n";
    }
    USR_SetHashCost(USR_DEFAULT_HASH_COST);
}

LoadFigures RunKioskLoad(int port, int count, int seconds, int cycles) {
    auto start = Clock::now();
    std::vector<Machine> machines;
    // All machines are in place before the first thread starts, as the threads hold references to
    // elements that a growing vector could move. The deadline is shared and counted from start, so
    // connecting uses up part of it.
    for (int n = 1; n <= count; ++n)
        machines.push_back(Machine{n, port, start + std::chrono::seconds(seconds), cycles, {}});
    std::vector<std::thread> threads;
    for (Machine &m : machines)
        threads.emplace_back([&m] { m.run(); });
    for (std::thread &t : threads)
        t.join();
    LoadFigures all;
    // Taken after the last join, so a final answer that came past the deadline is included and the
    // figure can exceed the seconds asked for.
    all.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Machine &m : machines) {
        all.messages += m.figures.messages;
        all.failed += m.figures.failed;
        all.malformed += m.figures.malformed;
        all.checksum += m.figures.checksum;
        // Keeps the problem of the lowest-numbered machine that had one, not the earliest in time.
        if (all.first_problem.empty()) all.first_problem = m.figures.first_problem;
        for (auto &[id, values] : m.figures.latency_us)
            all.latency_us[id].insert(all.latency_us[id].end(), values.begin(), values.end());
    }
    return all;
}

} // namespace sip2test
