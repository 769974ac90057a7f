#include "apps/spooler/spooler_settings.h"

#include <cstdlib>

#include "client/core/fields.h"
#include "client/core/settings.h"

namespace {

std::string Setting(const char *key, const char *fallback, int size, int minLength, bool exact) {
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    ReadCommonSetting("PrintDaemon", key, fallback, buf.data(), size + 1, minLength, exact);
    return buf.c_str();
}

} // namespace

void SpoolerSettings::Reload() {
    dropped_.clear();
    ReadSleepTime();
    ReadLibraries();
    ReadTargets();
}

void SpoolerSettings::ReadSleepTime() {
    // The leading digits of at most three characters; anything outside 1..300 is 30.
    std::string text = Setting("SleepTime", "30", 3, 1, false);
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    sleep_ = value >= 1 && value <= 300 ? value : kDefaultSleep;
}

std::vector<std::string> SpoolerSettings::ReadList(const char *key, const char *fallback,
                                                   size_t most, size_t longest) {
    std::string text = Setting(key, fallback, 1000, 1, false);
    std::vector<std::string> out;
    size_t start = 0;
    // Every piece between commas is an entry, an empty one too.
    while (true) {
        size_t comma = text.find(',', start);
        std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        CollapseBlanks(piece.data());
        piece = piece.c_str();
        if (out.size() >= most) {
            // Targets stop after their 30 entries; library codes beyond the 200th are noted.
            if (std::string(key) == "Libraries") dropped_.emplace_back(key, piece);
        } else if (piece.size() > longest) {
            dropped_.emplace_back(key, piece);
        } else {
            out.push_back(piece);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

void SpoolerSettings::ReadLibraries() {
    libraries_ = ReadList("Libraries", "USM01", kMaxLibraries, kMaxCodeLength);
}

void SpoolerSettings::ReadTargets() {
    targets_ = ReadList("Targets", "", kMaxTargets, kMaxTargetLength);
}

bool SpoolerSettings::LogWanted() {
    // Read wider than one character, so that "No" is not cut to "N" but counts as missing.
    std::string flag = Setting("LogFile", "Y", 100, 1, true);
    return flag == "Y" || flag == "y";
}

std::string SpoolerSettings::Position() {
    return Setting("Position", "Center", 200, 1, false);
}
