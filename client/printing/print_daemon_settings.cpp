// The print daemon's settings.
#include "client/printing/print_daemon_settings.h"

#include <cstdio>

#include "client/core/fields.h"
#include "client/core/settings.h"

namespace {

std::string Setting(const char *key, const char *fallback, int size) {
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    ReadCommonSetting("PrintDaemon", key, fallback, buf.data(), size + 1, 1, false);
    return buf.c_str();
}

} // namespace

std::vector<std::string> ReadSettingList(const std::string &text, size_t most, size_t longest, bool cut) {
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() < most) {
        size_t comma = text.find(',', start);
        std::string piece =
            CollapsedBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (piece.size() <= longest) out.push_back(piece);
        else if (cut) out.push_back(piece.substr(0, longest));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string JoinSettingList(const std::vector<std::string> &names, const char *key) {
    std::string joined;
    size_t dropped = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        size_t more = (i > 0 ? 1 : 0) + names[i].size();
        if (dropped > 0 || joined.size() + more > PrintDaemonSettings::kMaxJoined) {
            ++dropped;
            continue;
        }
        if (i > 0) joined += ",";
        joined += names[i];
    }
    if (dropped > 0)
        std::fprintf(stderr, "print daemon settings: %zu names of %s left out, the list is full\n",
                     dropped, key);
    return joined;
}

void PrintDaemonSettings::Load() {
    ReadSleepTime();
    WriteSleepTime();
    ReadLibraries();
    WriteLibraries();
    ReadTargets();
}

void PrintDaemonSettings::ReadSleepTime() {
    std::string text = Setting("SleepTime", "30", 3);
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    SetSleepTime(value);
}

void PrintDaemonSettings::SetSleepTime(int seconds) { sleep_ = seconds <= 0 || seconds > 300 ? 30 : seconds; }

int PrintDaemonSettings::WriteSleepTime() {
    return WriteCommonSetting("PrintDaemon", "SleepTime", std::to_string(sleep_).c_str());
}

void PrintDaemonSettings::ReadLibraries() {
    // Codes longer than five characters are no codes: Spooler skips them too.
    libraries_ = ReadSettingList(Setting("Libraries", "USM01", 1000), kMaxLibraries, kMaxCodeLength, false);
}

int PrintDaemonSettings::WriteLibraries() {
    return WriteCommonSetting("PrintDaemon", "Libraries", JoinSettingList(libraries_, "Libraries").c_str());
}

bool PrintDaemonSettings::HasLibrary(const std::string &code) const {
    for (const std::string &c : libraries_)
        if (c == code) return true;
    return false;
}

void PrintDaemonSettings::AddLibrary(const std::string &code) {
    std::string c = CollapsedBlanks(code);
    if (libraries_.size() < kMaxLibraries && c.size() <= kMaxCodeLength) libraries_.push_back(c);
}

void PrintDaemonSettings::ReadTargets() {
    char value[1001] = {};
    ReadCommonSetting("PrintDaemon", "Targets", "", value, sizeof value, 0, false);
    targets_ = ReadSettingList(value, kMaxTargets, kMaxTargetLength, true);
}

int PrintDaemonSettings::WriteTargets() {
    return WriteCommonSetting("PrintDaemon", "Targets", JoinSettingList(targets_, "Targets").c_str());
}

bool PrintDaemonSettings::HasTarget(const std::string &name) const {
    for (const std::string &t : targets_)
        if (t == name) return true;
    return false;
}

void PrintDaemonSettings::AddTarget(const std::string &name) {
    std::string n = CollapsedBlanks(name);
    if (n.size() > kMaxTargetLength) n.resize(kMaxTargetLength);
    if (targets_.size() < kMaxTargets) targets_.push_back(n);
}
