// Spooler's settings of [PrintDaemon] in the common ini: the libraries served, the targets
// listed for each, the sleep time between cycles, the log flag and the window position, and
// the number of the next local file name in the common ZadIvi.ini.
#pragma once

#include <string>
#include <utility>
#include <vector>

class SpoolerSettings {
public:
    static constexpr size_t kMaxLibraries = 200;
    static constexpr size_t kMaxCodeLength = 5;
    static constexpr size_t kMaxTargets = 30;
    static constexpr size_t kMaxTargetLength = 10;
    static constexpr int kDefaultSleep = 30;

    SpoolerSettings() { Reload(); }
    virtual ~SpoolerSettings() = default;

    /// Sleep time, libraries, targets, in that order.
    void Reload();
    void ReadSleepTime();
    void ReadLibraries();
    void ReadTargets();

    const std::vector<std::string> &Libraries() const { return libraries_; }
    const std::vector<std::string> &Targets() const { return targets_; }
    int SleepTime() const { return sleep_; }
    /// The pieces the lists could not keep (a code beyond the 200th or longer than 5
    /// characters, a target longer than 10): the key and the piece, for the log.
    const std::vector<std::pair<std::string, std::string>> &Dropped() const { return dropped_; }

    /// LogFile: on unless it is one character other than "Y" or "y".
    static bool LogWanted();
    /// Position: "Center" or "x,y".
    static std::string Position();

private:
    std::vector<std::string> ReadList(const char *key, const char *fallback, size_t most,
                                      size_t longest);
    std::vector<std::string> libraries_, targets_;
    std::vector<std::pair<std::string, std::string>> dropped_;
    int sleep_ = kDefaultSleep;
};
