// Shared by the gateway's tests: a zebrasrv target on a free loopback port with the demo's
// MARC 21 records indexed by zebraidx (the marc21 configuration of idzebra-2.0's examples),
// its log read back, and farlink.cfg of a demo runtime changed key by key.
#pragma once

#include <sys/types.h>

#include <string>

namespace fltest {

/// zebrasrv in dir/zebra with the records of marcFile, logging everything (-v all).
class Zebra {
public:
    Zebra() = default;
    Zebra(const Zebra &) = delete;
    Zebra &operator=(const Zebra &) = delete;
    ~Zebra() { stop(); }
    /// Indexes marcFile and starts the server; false when either fails.
    bool start(const std::string &dir, const std::string &marcFile);
    void stop();
    int port = 0;
    std::string log() const;
    /// Lines of the log holding text ("Init OK", "Session - OK", "Search Default OK").
    int count(const std::string &text) const;

private:
    std::string dir_;
    pid_t pid_ = -1;
};

/// yaz-ztest on port (its log in dir/ztest.log), once it accepts connections; -1 when it does
/// not start. The caller ends it with SIGTERM.
pid_t StartZtest(const std::string &dir, int port);
/// Waits until a loopback port accepts connections (a few seconds at most).
bool WaitForPort(int port);

/// Sets key = value in section of the configuration file (the section and the key added when
/// missing); false when the file cannot be read or written.
bool SetCfg(const std::string &path, const std::string &section, const std::string &key,
            const std::string &value);
/// Removes a section with its keys.
bool DropSection(const std::string &path, const std::string &section);
/// The text of a file, empty when it cannot be read.
std::string ReadText(const std::string &path);
/// Runs a command, its standard output.
std::string Capture(const std::string &command);

} // namespace fltest
