// The user-table right of a file's records (usr_rights.h).
#include "server/dictionary/usr_rights.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "server/dictionary/gen_ad.h"

namespace {

struct TypeRight {
    const char *type;
    int right;
};

// Rows name record types, not files: each pool gives a type its own file name, so the table holds
// for every pool. A type left out here falls to the cataloguing right.
constexpr TypeRight kTypes[] = {
    {"BIBLS", USR_RIGHT_CATALOGUE},     {"HOLDG", USR_RIGHT_CATALOGUE},
    {"ITEMS", USR_RIGHT_ITEMS},         {"USERS", USR_RIGHT_CIRCULATION},
    {"PERMS", USR_RIGHT_CIRCULATION},   {"ADDRS", USR_RIGHT_CIRCULATION},
    {"LOANS", USR_RIGHT_CIRCULATION},   {"HOLDS", USR_RIGHT_CIRCULATION},
    {"LOANH", USR_RIGHT_CIRCULATION},   {"CASHT", USR_RIGHT_CIRCULATION},
    {"PROFS", USR_RIGHT_CIRCULATION},   {"ESHLF", USR_RIGHT_CIRCULATION},
    {"ORDER", USR_RIGHT_ACQUISITIONS},  {"VENDR", USR_RIGHT_ACQUISITIONS},
    {"BUDGT", USR_RIGHT_ACQUISITIONS},  {"ORDLG", USR_RIGHT_ACQUISITIONS},
    {"BUDTR", USR_RIGHT_ACQUISITIONS},  {"CURRS", USR_RIGHT_ACQUISITIONS},
    {"RATIO", USR_RIGHT_ACQUISITIONS},  {"INVHD", USR_RIGHT_ACQUISITIONS},
    {"INVPY", USR_RIGHT_ACQUISITIONS},  {"ARRIV", USR_RIGHT_ACQUISITIONS},
    {"VENAD", USR_RIGHT_ACQUISITIONS},  {"SUBSC", USR_RIGHT_SERIALS},
    {"ABONN", USR_RIGHT_SERIALS},       {"PUBLI", USR_RIGHT_SERIALS},
    {"ROUTL", USR_RIGHT_SERIALS},       {"RMEMB", USR_RIGHT_SERIALS},
};

} // namespace

int USR_FileRight(const ApplDictPool *pool, const ApplDictFile *file) {
    return USR_FileNameRight(pool, file != nullptr ? file->name : nullptr);
}

// Works from type to name: for each row the pool's name table gives the file name of that type,
// and the first one equal to fileName, case included, decides the right.
int USR_FileNameRight(const ApplDictPool *pool, const char *fileName) {
    // Without a pool or a name the caller still gets a permission to test, never "none needed".
    // USR_FileRight relies on this for a null file.
    if (pool == nullptr || fileName == nullptr) return USR_RIGHT_CATALOGUE;
    for (const TypeRight &t : kTypes) {
        const char *name = GEN_ADName(pool->names, t.type);
        if (name != nullptr && std::strcmp(name, fileName) == 0) return t.right;
    }
    return USR_RIGHT_CATALOGUE;
}

// The table is read afresh at each call, so an edited line counts from the next call on. Every
// failure ends in the same -129, so a caller cannot mistake one for a permission number.
int USR_FunctionRight(const char *path, const char *function, const char *subFunction) {
    constexpr int kRefused = -129;
    if (path == nullptr || path[0] == 0 || function == nullptr) return kRefused;
    std::ifstream in(path);
    if (!in) return kRefused;
    // Strips blanks only, at both ends; null becomes the empty text.
    auto trimmed = [](const char *text) {
        std::string t = text != nullptr ? text : "";
        size_t b = t.find_first_not_of(' ');
        size_t e = t.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    std::string wantedFunction = trimmed(function), wantedSub = trimmed(subFunction);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*') continue;
        std::istringstream fields(line);
        std::string f, sub, right;
        // A line with fewer than three words is skipped. The sub-function read is therefore never
        // empty, and a null or blank one asked for matches no line.
        if (!(fields >> f >> sub >> right)) continue;
        if (f != wantedFunction || sub != wantedSub) continue;
        char *end = nullptr;
        long n = std::strtol(right.c_str(), &end, 10);
        // The first line of the pair decides, even when its number is bad: "12" gives 12, while
        // "12a" stops at the "a" and "33" is out of range, so both refuse without a look at later
        // lines.
        if (end == right.c_str() || *end != 0 || n < 1 || n > 32) return kRefused;
        return static_cast<int>(n);
    }
    return kRefused;
}
