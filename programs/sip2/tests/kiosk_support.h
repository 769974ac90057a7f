// The real Kiosk for the wire tests: a folder of its own beside a demo runtime (etc/kiosk.cfg
// from the demo's with the keys a test changes, run/, the demo's tables), a free port, the
// demo's Server as its peer, the test clock in clock.txt, its standard output and error and
// its log at hand.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "server/requests/wire/demo_runtime.h"

namespace sip2test {

/// The value of key in section of a configuration text replaced (or added at the section's end).
std::string SetKey(std::string text, const std::string &section, const std::string &key,
                   const std::string &value);

/// (section, key) -> value.
using KioskSettings = std::map<std::pair<std::string, std::string>, std::string>;

class KioskRun {
public:
    /// Makes the folder under the runtime's and, with start, starts the program there.
    KioskRun(DemoRuntime &demo, const KioskSettings &settings, bool start = true);
    KioskRun(const KioskRun &) = delete;
    KioskRun &operator=(const KioskRun &) = delete;

    std::string dir;
    int port = 0;

    /// Kiosk as a process of its folder (standard output and error in out.log and err.log).
    struct Process {
        WireServer program;
        /// Sends the signal (none: 0) and waits for the end: the exit status, -1 without one.
        int stop(int signal = 15);
        int pid() const { return program.pid(); }
        std::string out() const { return program.out(); }
        std::string err() const { return program.err(); }
    } process;

    /// Sets the test clock ("YYYYMMDD HHMI").
    void clock(const std::string &now) const;
    /// Kiosk's log file.
    std::string log() const;
    /// Whether Kiosk's standard output shows the text count times within ten seconds.
    bool waitFor(const std::string &text, size_t count = 1);
};

} // namespace sip2test
