// IP filter: whether a client address may be served for an application, and whether it may
// talk without encryption (application "UNENCRYPTED").
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "server/frame/ios.h"
#include "server/foundation/str.h"

namespace {

constexpr int LOOKED_AT = 15;       // characters of a pattern or an address that count
constexpr int SECTION_APP_MAX = 11; // longest application id with a section of its own
constexpr const char *UNENCRYPTED = "UNENCRYPTED";

// Splits the first 15 characters into four parts; false when there are fewer.
bool splitParts(const char *text, char parts[4][LOOKED_AT + 1]) {
    char copy[LOOKED_AT + 1];
    std::strncpy(copy, text, LOOKED_AT);
    copy[LOOKED_AT] = 0;
    const char *p = copy;
    for (int i = 0; i < 4; ++i) {
        const char *dot = std::strchr(p, '.');
        size_t len = dot != nullptr ? static_cast<size_t>(dot - p) : std::strlen(p);
        std::memcpy(parts[i], p, len);
        parts[i][len] = 0;
        if (i < 3) {
            if (dot == nullptr) return false;
            p = dot + 1;
        }
    }
    return true;
}

enum Verdict { NONE, ALLOW, REFUSE };

// Runs the Denied or Allowed patterns of one section; on a match the verdict is final.
Verdict scan(ParamSet set, const char *section, const char *key, const char *address,
             bool &permissionsSeen) {
    int n = 0;
    const char *pattern;
    while ((pattern = PAR_GetNext(set, section, key, &n)) != nullptr) {
        if (key[0] == 'A') permissionsSeen = true;
        if (IOS_MatchAddress(pattern, address)) return key[0] == 'A' ? ALLOW : REFUSE;
    }
    return NONE;
}

} // namespace

int IOS_MatchAddress(const char *pattern, const char *address) {
    if (pattern == nullptr || address == nullptr) return 0;
    char want[4][LOOKED_AT + 1];
    char have[4][LOOKED_AT + 1];
    if (!splitParts(pattern, want) || !splitParts(address, have)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (want[i][0] == '*') continue;
        if (std::atol(want[i]) != std::atol(have[i])) return 0;
    }
    return 1;
}

int IOS_CheckIPIn(ParamSet set, const char *address, const char *application) {
    if (application == nullptr) application = "";
    char section[32] = "Ipfilter";
    if (std::strlen(application) <= SECTION_APP_MAX) std::strcat(section, application);
    bool unencrypted = STR_CmpNoCase(application, UNENCRYPTED) == 0;
    int result = unencrypted ? IOS_REFUSED : 0;

    bool seen = false;
    if (scan(set, section, "Denied", address, seen) == REFUSE) return IOS_REFUSED;
    if (scan(set, "Ipfilter", "Denied", address, seen) == REFUSE) return IOS_REFUSED;
    if (scan(set, section, "Allowed", address, seen) == ALLOW) return 0;
    // A permission of the general section lets an address be served; it never turns
    // encryption off, which only the unencrypted section's own permissions do.
    if (!unencrypted && scan(set, "Ipfilter", "Allowed", address, seen) == ALLOW) return 0;
    return seen ? IOS_REFUSED : result;
}

int IOS_CheckIP(const char *address, const char *application) {
    // The verdicts of the main configuration are kept until it changes: the same few
    // addresses and applications come with every request.
    struct Verdict {
        char address[48];
        char application[32];
        int result;
    };
    constexpr size_t kKept = 64;
    static Verdict verdicts[kKept];
    static size_t used = 0, next = 0;
    static uint64_t madeAt = 0;
    if (PAR_Changes() != madeAt) {
        used = next = 0;
        madeAt = PAR_Changes();
    }
    if (address == nullptr) address = "";
    if (application == nullptr) application = "";
    for (size_t i = 0; i < used; ++i)
        if (std::strcmp(verdicts[i].address, address) == 0 &&
            std::strcmp(verdicts[i].application, application) == 0)
            return verdicts[i].result;
    int result = IOS_CheckIPIn(PAR_MAINSET, address, application);
    if (std::strlen(address) < sizeof verdicts[0].address &&
        std::strlen(application) < sizeof verdicts[0].application) {
        Verdict &v = verdicts[next];
        std::strcpy(v.address, address);
        std::strcpy(v.application, application);
        v.result = result;
        next = (next + 1) % kKept;
        if (used < kKept) ++used;
    }
    return result;
}
