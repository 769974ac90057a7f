// Database profiles of the associations: database selection with its rules, result-set names,
// the scan table and the lookups in the rules.
#include "programs/z3950/database_profiles.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "programs/z3950/z_log.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"

struct AssociationProfile {
    struct NamedSet {
        std::string name;
        long number;
    };

    bool selected = false;
    std::string database;
    std::string library;
    ParamSet rules = 0; // the rules' parameter set; 0 or negative: none
    std::string rulesPath; // the file the set was read from
    std::vector<NamedSet> sets;
    std::vector<std::array<char, ZPROF_SCAN_TERM + 1>> scanTerms;
    std::vector<ScanEntry> scanEntries;
    char session[ZPROF_SESSION_ID + 1] = "";
};

namespace {

// Bytes of the key, value and field name texts taken from a rules line.
constexpr size_t kIndexCode = 4;
constexpr size_t kFieldName = 100;

char useAspect[kIndexCode + 1];

// The rules files read, each held once by every profile that uses it: the foundation has 18
// parameter sets for them, and associations of one database share its rules.
struct SharedRules {
    ParamSet set;
    int users;
};
std::map<std::string, SharedRules> &sharedRules() {
    static std::map<std::string, SharedRules> rules;
    return rules;
}

void releaseRules(AssociationProfile *profile) {
    auto it = sharedRules().find(profile->rulesPath);
    if (profile->rules > 0 && it != sharedRules().end() && --it->second.users == 0) {
        PAR_FreeMem(it->second.set);
        sharedRules().erase(it);
    }
    profile->rules = 0;
    profile->rulesPath.clear();
}

void forgetBase(AssociationProfile *profile) {
    profile->sets.clear();
    releaseRules(profile);
    profile->library.clear();
    profile->database.clear();
    profile->selected = false;
}

// The rules' parameter set of a library: -101 when it names no rules file, -103 when the
// file cannot be read.
ParamSet readRules(AssociationProfile *profile, const char *library) {
    const char *path = PAR_GetString(PAR_MAINSET, library, "RPNRules");
    if (path[0] == '\0') return -101;
    auto it = sharedRules().find(path);
    if (it == sharedRules().end()) {
        ParamSet set = PAR_ReadFile(path, 0);
        if (set < 1) return -103;
        it = sharedRules().emplace(path, SharedRules{set, 0}).first;
    }
    ++it->second.users;
    profile->rulesPath = path;
    return it->second.set;
}

// Calls visit(key, value) for every line of a section of the rules, in the order of the keys;
// a line without value is passed over.
template <typename Visit>
void eachLine(const AssociationProfile *profile, const char *section, Visit visit) {
    if (profile == nullptr || profile->rules <= 0) return;
    ParamList list;
    list.section = section;
    if (PAR_GetList(profile->rules, &list) == 0) {
        for (const ParamEntry *e = list.first; e != nullptr; e = e->next)
            if (e->name != nullptr && e->value != nullptr && !visit(e->name, e->value)) break;
    }
    PAR_FreeList(&list);
}

// A fresh session id: random hexadecimal digits, so that no other client of Server guesses the
// id under which it keeps this association's result sets.
void newSessionId(char *id) {
    unsigned char bytes[ZPROF_SESSION_ID / 2] = {};
    FILE *random = std::fopen("/dev/urandom", "rb");
    size_t got = random != nullptr ? std::fread(bytes, 1, sizeof bytes, random) : 0;
    if (random != nullptr) std::fclose(random);
    if (got != sizeof bytes) {
        // No random source: still an id of its own within this process and time.
        static unsigned long counter = 0;
        unsigned long mix = static_cast<unsigned long>(time(nullptr)) * 2654435761UL ^
                            static_cast<unsigned long>(getpid()) << 16 ^ ++counter;
        for (size_t i = 0; i < sizeof bytes; ++i, mix = mix * 6364136223846793005UL + 1)
            bytes[i] = static_cast<unsigned char>(mix >> 33);
    }
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(id + 2 * i, 3, "%02x", bytes[i]);
}

} // namespace

int ZPROF_Init(AssociationProfile **handle) {
    *handle = nullptr;
    auto *profile = new (std::nothrow) AssociationProfile;
    if (profile == nullptr) return 1018;
    try {
        profile->scanTerms.assign(ZPROF_SCAN_ENTRIES, {});
        profile->scanEntries.assign(ZPROF_SCAN_ENTRIES + 1, ScanEntry{});
    } catch (const std::bad_alloc &) {
        delete profile;
        return 31;
    }
    for (int i = 0; i < ZPROF_SCAN_ENTRIES; ++i)
        profile->scanEntries[i].term = profile->scanTerms[i].data();
    profile->scanEntries[ZPROF_SCAN_ENTRIES].term = nullptr;
    newSessionId(profile->session);
    *handle = profile;
    return 0;
}

void ZPROF_Free(AssociationProfile *profile) {
    if (profile == nullptr) return;
    forgetBase(profile);
    delete profile;
}

int ZPROF_SetBase(AssociationProfile *profile, const char *database) {
    if (database == nullptr) database = "";
    if (profile->selected && profile->database == database) return 0;
    if (profile->selected) forgetBase(profile);
    const char *library = PAR_GetString(PAR_MAINSET, "Libraries", database);
    if (library[0] == '\0') return 235;
    profile->database = database;
    profile->library = library;
    profile->selected = true;
    profile->rules = readRules(profile, library);
    return profile->rules < 0 ? 109 : 0;
}

int ZPROF_AddSet(AssociationProfile *profile, const char *name, long number) {
    if (profile == nullptr) return 2;
    if (name == nullptr) name = "";
    for (auto &set : profile->sets) {
        if (set.name == name) {
            set.number = number;
            return 0;
        }
    }
    try {
        profile->sets.push_back({name, number});
    } catch (const std::bad_alloc &) {
        return 31;
    }
    return 0;
}

int ZPROF_GetSet(const AssociationProfile *profile, const char *name, long *number,
                 const char **database) {
    if (profile == nullptr || name == nullptr) return 30;
    for (const auto &set : profile->sets) {
        if (set.name != name) continue;
        if (number != nullptr) *number = set.number;
        if (database != nullptr) *database = profile->database.c_str();
        return 0;
    }
    return 30;
}

int ZPROF_DropSet(AssociationProfile *profile, const char *name) {
    if (profile == nullptr || name == nullptr) return 30;
    for (auto it = profile->sets.begin(); it != profile->sets.end(); ++it) {
        if (it->name != name) continue;
        profile->sets.erase(it);
        return 0;
    }
    return 30;
}

void ZPROF_DropSets(AssociationProfile *profile) {
    if (profile != nullptr) profile->sets.clear();
}

bool ZPROF_HasNumber(const AssociationProfile *profile, long number) {
    if (profile == nullptr) return false;
    for (const auto &set : profile->sets)
        if (set.number == number) return true;
    return false;
}

const char *ZPROF_SessionId(const AssociationProfile *profile) { return profile->session; }

const char *ZPROF_GetLibrary(const AssociationProfile *profile) {
    return profile->library.c_str();
}

ScanEntry *ZPROF_ScanEntries(AssociationProfile *profile) {
    return profile->scanEntries.data();
}

const char *ZPROF_GetUseAspect(const AssociationProfile *profile, const char *section, long use) {
    useAspect[0] = '\0';
    eachLine(profile, section, [use](const char *key, const char *value) {
        if (std::atol(value) == use) STR_nCopy(useAspect, key, sizeof useAspect);
        return true;
    });
    return useAspect;
}

int ZPROF_SortKeyByAttr(const AssociationProfile *profile, const Z_AttributeList *attributes) {
    if (attributes == nullptr || attributes->attributes == nullptr) return 0;
    for (int i = 0; i < attributes->num_attributes; ++i) {
        const Z_AttributeElement *a = attributes->attributes[i];
        if (a == nullptr || a->attributeType == nullptr || *a->attributeType != 1) continue;
        if (a->which != Z_AttributeValue_numeric || a->value.numeric == nullptr) continue;
        long use = static_cast<long>(*a->value.numeric);
        int number = std::atoi(ZPROF_GetUseAspect(profile, "Sort", use));
        if (number == 0) ZLOG_Put(ZLOG_DEBUG, "Sort: unsupported use attribute '%ld'", use);
        return number;
    }
    return 0;
}

int ZPROF_SortKeyByName(const AssociationProfile *profile, const char *field) {
    if (field == nullptr) return 0;
    int number = 0;
    eachLine(profile, "Sort", [&](const char *key, const char *value) {
        const char *comma = std::strchr(value, ',');
        if (comma == nullptr) return true;
        char name[kFieldName + 1];
        STR_nCopy(name, comma + 1, sizeof name);
        STR_ElimBlanc(name, "LTD");
        if (STR_CmpNoCase(name, field) != 0) return true;
        number = std::atoi(key);
        return false;
    });
    return number;
}
