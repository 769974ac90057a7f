// The settings of the print daemon as the job manager keeps them: [PrintDaemon] SleepTime,
// Libraries and Targets of the common ini, read the way Spooler reads them and written back
// comma-joined. Loading rewrites SleepTime and Libraries in their normal form.
#pragma once

#include <string>
#include <vector>

class PrintDaemonSettings {
public:
    static constexpr size_t kMaxLibraries = 200, kMaxCodeLength = 5;
    static constexpr size_t kMaxTargets = 30, kMaxTargetLength = 10;
    /// The longest joined text the readers take.
    static constexpr size_t kMaxJoined = 1000;

    PrintDaemonSettings() { Load(); }
    virtual ~PrintDaemonSettings() = default;

    /// ReadSleepTime, WriteSleepTime, ReadLibraries, WriteLibraries, ReadTargets.
    void Load();

    void ReadSleepTime();
    /// 0 or less, or above 300: 30.
    void SetSleepTime(int seconds);
    int SleepTime() const { return sleep_; }
    int WriteSleepTime();

    void ReadLibraries();
    int WriteLibraries();
    void ClearLibraries() { libraries_.clear(); }
    bool HasLibrary(const std::string &code) const;
    /// Ignored once 200 are held; blanks collapsed; a code longer than 5 characters is dropped.
    void AddLibrary(const std::string &code);
    const std::vector<std::string> &Libraries() const { return libraries_; }

    void ReadTargets();
    int WriteTargets();
    void ClearTargets() { targets_.clear(); }
    bool HasTarget(const std::string &name) const;
    /// Ignored once 30 are held; blanks collapsed; cut to 10 characters.
    void AddTarget(const std::string &name);
    const std::vector<std::string> &Targets() const { return targets_; }
    std::vector<std::string> &MutableTargets() { return targets_; }

private:
    int sleep_ = 30;
    std::vector<std::string> libraries_;
    std::vector<std::string> targets_;
};

/// A comma list of at most `most` pieces, each with its blanks collapsed; a piece longer than
/// `longest` is cut when `cut`, else dropped. An empty text gives one empty piece.
std::vector<std::string> ReadSettingList(const std::string &text, size_t most, size_t longest, bool cut);
/// The names joined with ",", as many as fit in 1000 characters; the names that did not fit
/// are dropped with one line on the error output naming the key.
std::string JoinSettingList(const std::vector<std::string> &names, const char *key);
