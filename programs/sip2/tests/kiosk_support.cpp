/*
 * Gives one Kiosk a folder of its own, starts the program there and follows it through its files
 * and output. The constructor derives the configuration from the demo's by repeated SetKey calls;
 * afterwards a test moves the clock by rewriting its file, waits for output or ends the process.
 */
#include "programs/sip2/tests/kiosk_support.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "programs/sip2/tests/sip2_support.h"

namespace sip2test {

namespace {
int kioskNumber = 0;
}

std::string SetKey(std::string text, const std::string &section, const std::string &key,
                   const std::string &value) {
    size_t at = text.find("(" + section + ")");
    if (at == std::string::npos) return text + "\n(" + section + ")\n" + key + " = " + value + "\n";
    size_t end = text.find("\n(", at);
    if (end == std::string::npos) end = text.size();
    for (size_t line = text.find('\n', at) + 1; line < end; line = text.find('\n', line) + 1) {
        size_t stop = text.find('\n', line);
        // The key must be followed by a space or an equals sign, so Port does not match a line
        // that starts with PortX.
        if (text.compare(line, key.size(), key) == 0 &&
            (text[line + key.size()] == ' ' || text[line + key.size()] == '=')) {
            text.replace(line, stop - line, key + " = " + value);
            return text;
        }
        // Without this, npos + 1 would wrap to 0 and the scan would begin again at the top of the
        // text.
        if (stop == std::string::npos) break;
    }
    return text.insert(end, "\n" + key + " = " + value);
}

KioskRun::KioskRun(DemoRuntime &demo, const KioskSettings &settings, bool start) {
    dir = demo.dir() + "/kiosk" + std::to_string(++kioskNumber);
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/etc").c_str(), 0755);
    mkdir((dir + "/run").c_str(), 0755);
    symlink((demo.dir() + "/tables").c_str(), (dir + "/tables").c_str());
    port = WIRE_FreePort();
    std::string cfg = ReadText(std::string(KV_SOURCE_DIR) + "/demo/etc/kiosk.cfg");
    cfg = SetKey(cfg, "SelfCheck", "Port", std::to_string(port));
    cfg = SetKey(cfg, "Communication", "Port", std::to_string(demo.port));
    cfg = SetKey(cfg, "Test", "Clock", dir + "/clock.txt");
    // The caller's settings come last and so win over the ports and clock path set above.
    for (const auto &[where, value] : settings)
        cfg = SetKey(cfg, where.first, where.second, value);
    std::ofstream(dir + "/etc/kiosk.cfg") << cfg;
    clock("20260315 1000");
    if (start) process.program.start(KV_KIOSK_PROGRAM, dir);
}

int KioskRun::Process::stop(int signal) {
    // A pid of 0 or below would make kill signal a group of processes.
    if (program.pid() <= 0) return -1;
    if (signal != 0) kill(program.pid(), signal);
    return program.wait();
}

void KioskRun::clock(const std::string &now) const { std::ofstream(dir + "/clock.txt") << now << "\n"; }

std::string KioskRun::log() const { return ReadText(dir + "/run/kiosk.log"); }

bool KioskRun::waitFor(const std::string &text, size_t count) {
    // 500 rounds with pauses of 20 ms give the ten seconds. Each round counts the whole output
    // afresh, so count means occurrences since the start, not new ones.
    for (int i = 0; i < 500; ++i) {
        std::string out = process.out();
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
            ++n;
        if (n >= count) return true;
        poll(nullptr, 0, 20);
    }
    return false;
}

} // namespace sip2test
