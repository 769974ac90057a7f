// The files a job names: every name from a parameter (OUTPUT, DATA, LIST, CONFIG, MERGE,
// COMMAND, SCRIPT, SCRFILE, PATH) resolves inside the configured folder of its kind:
//   print files         [Directories] Print, else [Directories] Temp
//   exchange, job data  [Directories] Data, else "../data"
//   command files       [Files] ScriptDir (the folder of the ZIZ scripts), else the data
//                       folder
// A relative name is taken inside the folder; an absolute one only when it lies inside one of
// the folders. A ".." step, or a symbolic link that leads out, refuses the name before
// anything is opened; a path longer than BAT_PATH_MAX - 1 is refused, never cut.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/par.h"

namespace {

std::string trimmed(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The real path of the longest part of path that exists, with the rest appended; the rest
// holds no ".." (the caller refused those).
bool realOf(const std::string &path, std::string &out) {
    std::string head = path;
    std::string tail;
    for (;;) {
        char buf[PATH_MAX];
        if (realpath(head.c_str(), buf) != nullptr) {
            out = std::string(buf) + tail;
            return true;
        }
        // A link that points nowhere could be created through later: refused.
        struct stat st{};
        if (lstat(head.c_str(), &st) == 0) return false;
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) {
            tail = "/" + head + tail;
            head = ".";
        } else if (slash == 0) {
            tail = head.substr(0) + tail;
            head = "/";
        } else {
            tail = head.substr(slash) + tail;
            head = head.substr(0, slash);
        }
    }
}

bool inside(const std::string &path, const std::string &folder) {
    std::string rp, rf;
    if (!realOf(path, rp) || !realOf(folder, rf)) return false;
    if (rf == "/") return true;
    return rp == rf || (rp.size() > rf.size() && rp.compare(0, rf.size(), rf) == 0 &&
                        rp[rf.size()] == '/');
}

bool hasDotDot(const std::string &name) {
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return true;
        at = end + 1;
    }
    return false;
}

} // namespace

int BAT_RealPath(const char *path, char *out) {
    std::string real;
    if (path == nullptr || path[0] == '\0' || !realOf(path, real) ||
        real.size() >= static_cast<size_t>(BAT_PATH_MAX))
        return -1;
    std::memcpy(out, real.c_str(), real.size() + 1);
    return 0;
}

int BAT_PathInside(const char *path, const char *folder) {
    if (path == nullptr || folder == nullptr || folder[0] == '\0') return 0;
    return inside(path, trimmed(folder)) ? 1 : 0;
}

int BAT_HasDotDot(const char *path) { return path != nullptr && hasDotDot(path) ? 1 : 0; }

const char *BAT_Folder(BatchPathKind kind) {
    static std::string folder;
    auto dir = [](const char *key) {
        return std::string(PAR_GetString(COMM.config_set, "Directories", key));
    };
    switch (kind) {
    case BAT_PATH_PRINT:
        folder = dir("Print");
        if (folder.empty()) folder = dir("Temp");
        break;
    case BAT_PATH_DATA:
        folder = dir("Data");
        if (folder.empty()) folder = "../data";
        break;
    case BAT_PATH_SCRIPT:
        folder = PAR_GetString(COMM.config_set, "Files", "ScriptDir");
        if (folder.empty()) folder = dir("Data");
        if (folder.empty()) folder = "../data";
        break;
    }
    if (!folder.empty()) folder = trimmed(folder);
    return folder.c_str();
}

int BAT_SafePath(BatchPathKind kind, const char *name, char *path) {
    if (path == nullptr) return BAT_E_PARAM;
    path[0] = '\0';
    if (name == nullptr || name[0] == '\0') return BAT_E_PARAM;
    std::string n = name;
    for (char &c : n)
        if (c == '\\') c = '/';
    if (hasDotDot(n)) return BAT_E_PARAM;
    std::string full;
    if (n[0] == '/') {
        full = n;
        bool ok = false;
        for (BatchPathKind k : {BAT_PATH_PRINT, BAT_PATH_DATA, BAT_PATH_SCRIPT}) {
            std::string f = BAT_Folder(k);
            if (!f.empty() && inside(full, f)) ok = true;
        }
        if (!ok) return BAT_E_PARAM;
    } else {
        std::string folder = BAT_Folder(kind);
        full = folder.empty() ? n : folder + "/" + n;
        if (!folder.empty() && !inside(full, folder)) return BAT_E_PARAM;
    }
    if (full.size() >= static_cast<size_t>(BAT_PATH_MAX)) return BAT_E_PARAM;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

int BAT_OutputFile(BatchParmList *command, char *path, const char *defaultName) {
    if (path == nullptr) return BAT_E_PARAM;
    path[0] = '\0';
    const char *output = BAT_Param(command, "OUTPUT");
    if (output[0] == '/' || output[0] == '\\' || output[0] == '.')
        return BAT_SafePath(BAT_PATH_PRINT, output, path);
    std::string name = output[0] != '\0' ? output : (defaultName != nullptr ? defaultName : "");
    if (command != nullptr && command->job_number > 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%04ld", static_cast<long>(command->job_number));
        name += suffix;
    }
    return BAT_SafePath(BAT_PATH_PRINT, name.c_str(), path);
}

const char *BAT_LetterFile(BatchParmList *command, const char *name, char suffix, int *error) {
    static char path[BAT_PATH_MAX];
    if (error != nullptr) *error = 0;
    const char *output = BAT_Param(command, "OUTPUT");
    std::string file;
    if (output[0] == '/' || output[0] == '\\' || output[0] == '.') {
        file = output;
        if (suffix != '\0') file += suffix;
    } else {
        char buf[BAT_VALUE_MAX * 2 + 64];
        long job = command != nullptr ? static_cast<long>(command->job_number) : 0L;
        int n = suffix != '\0'
                    ? std::snprintf(buf, sizeof buf, "%s_%s.%04ld%c", name != nullptr ? name : "",
                                    COMM.sublibrary, job, suffix)
                    : std::snprintf(buf, sizeof buf, "%s_%s.%04ld", name != nullptr ? name : "",
                                    COMM.sublibrary, job);
        if (n < 0 || n >= static_cast<int>(sizeof buf)) {
            if (error != nullptr) *error = BAT_E_PARAM;
            return nullptr;
        }
        file = buf;
    }
    if (BAT_SafePath(BAT_PATH_PRINT, file.c_str(), path) != 0) {
        if (error != nullptr) *error = BAT_E_PARAM;
        return nullptr;
    }
    // Job numbers wrap: a letter file of an earlier job with this number is not overwritten.
    struct stat st{};
    if (lstat(path, &st) == 0) {
        std::string line = std::string(path) + " is there already";
        BAT_MsgProt(line.c_str(), 0);
        if (error != nullptr) *error = BAT_E_FILE_EXISTS;
        return nullptr;
    }
    return path;
}
