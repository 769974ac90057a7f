// Secret-holding files and masked configuration texts.
#include "server/foundation/secret.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/foundation/str.h"

namespace {

constexpr const char *kConfigFolder = "../etc";
constexpr const char *kUserTables[] = {"users.tab", "farlink_users.tab"};
// Side files of a session store (its index and locks).
constexpr const char *kStoreSides[] = {".idx", ".lck"};

std::string upper(const std::string &s) {
    std::string out = s;
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string baseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the file a dated backup copies (the name without its six-digit date: a
// backup of "korvella.cfg" made on 1 January 2027 is "korvella.cfg270101"); the name itself
// for any other file.
std::string originName(const std::string &name) {
    size_t n = name.size();
    if (n <= 6) return name;
    for (size_t i = n - 6; i < n; ++i)
        if (name[i] < '0' || name[i] > '9') return name;
    return name.substr(0, n - 6);
}

// The resolved path: the file's own, else its resolved folder and its name; "" when neither.
std::string resolved(const std::string &path) {
    if (path.empty()) return "";
    char out[PATH_MAX];
    if (realpath(path.c_str(), out) != nullptr) return out;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = baseName(path);
    if (name.empty() || name == "." || name == "..") return "";
    if (realpath(folder.c_str(), out) == nullptr) return "";
    std::string r = out;
    return r == "/" ? "/" + name : r + "/" + name;
}

// One line of a configuration file: its kind and, for a key, name and value.
struct ConfigLine {
    enum Kind { OTHER, SECTION, KEY } kind = OTHER;
    std::string name;
    size_t valueAt = 0; // where the value begins in the line
};

ConfigLine parseLine(const std::string &line) {
    ConfigLine out;
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '*') return out;
    if (line[b] == '(') {
        size_t e = line.find(')', b);
        out.kind = ConfigLine::SECTION;
        out.name = STR_TrimAny(line.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1), " \t\r");
        return out;
    }
    size_t start = line[b] == '\\' ? b + 1 : b;
    size_t eq = line.find('=', start);
    if (eq == std::string::npos) return out;
    out.kind = ConfigLine::KEY;
    out.name = STR_TrimAny(line.substr(start, eq - start), " \t\r");
    size_t v = eq + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    out.valueAt = v;
    return out;
}

// The value of a key line, its comment cut off.
std::string valueOf(const std::string &line, size_t at) {
    std::string v;
    for (size_t i = at; i < line.size(); ++i) {
        if (line[i] == '*' && (i == 0 || line[i - 1] != '\\')) break;
        if (static_cast<unsigned char>(line[i]) < 32) break;
        v += line[i];
    }
    return STR_TrimAny(v, " \t\r");
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

bool readWhole(const std::string &path, std::string &text) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return false;
    char piece[8192];
    size_t n;
    text.clear();
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) text.append(piece, n);
    std::fclose(f);
    return true;
}

void addPath(SecretFiles *out, const std::string &path) {
    std::string r = resolved(path);
    if (!r.empty()) out->paths.push_back(r);
}

// The files a session store names by FILE_ entries.
void addSessionFiles(SecretFiles *out, const std::string &store) {
    std::string text;
    if (!readWhole(store, text)) return;
    for (const std::string &line : linesOf(text)) {
        ConfigLine l = parseLine(line);
        if (l.kind == ConfigLine::KEY && STR_nCmpNoCase(l.name.c_str(), "FILE_", 5) == 0) {
            std::string v = valueOf(line, l.valueAt);
            if (!v.empty()) addPath(out, v);
        }
    }
}

void addStore(SecretFiles *out, const std::string &store) {
    if (store.empty()) return;
    addPath(out, store);
    for (const char *side : kStoreSides) addPath(out, store + side);
    addSessionFiles(out, store);
}

bool fileKey(const std::string &name) {
    for (const char *k : {"UserTab", "DESKey", "AdminKey", "KeyFile"})
        if (STR_CmpNoCase(name.c_str(), k) == 0) return true;
    return false;
}

// The secret-holding files one configuration text names.
void collectText(SecretFiles *out, const std::string &text) {
    std::string section;
    for (const std::string &line : linesOf(text)) {
        ConfigLine l = parseLine(line);
        if (l.kind == ConfigLine::SECTION) section = l.name;
        if (l.kind != ConfigLine::KEY) continue;
        std::string v = valueOf(line, l.valueAt);
        if (v.empty()) continue;
        if (fileKey(l.name)) addPath(out, v);
        if (STR_CmpNoCase(section.c_str(), "WebApp") == 0 && STR_CmpNoCase(l.name.c_str(), "Log") == 0)
            addStore(out, v);
    }
}

} // namespace

void SEC_Collect(ParamSet config, SecretFiles *out) {
    out->paths.clear();
    if (config > 0) {
        for (const char *key : {"UserTab", "KeyFile"}) addPath(out, PAR_GetString(config, "Files", key));
        addPath(out, PAR_GetString(config, "Communication", "DESKey"));
        addPath(out, PAR_GetString(config, "WebApp", "AdminKey"));
        std::string store = PAR_GetString(config, "WebApp", "Log");
        addStore(out, store);
    }
    DIR *dir = opendir(kConfigFolder);
    if (dir == nullptr) return;
    std::vector<std::string> configs;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (SEC_IsConfig(name.c_str())) configs.push_back(std::string(kConfigFolder) + "/" + name);
    }
    closedir(dir);
    for (const std::string &c : configs) {
        std::string text;
        if (readWhole(c, text)) collectText(out, text);
    }
}

bool SEC_IsSecret(const SecretFiles &files, const char *path) {
    if (path == nullptr) return false;
    std::string given = path;
    std::string r = resolved(given);
    for (const std::string &name : {baseName(given), baseName(r), originName(baseName(given)),
                                    originName(baseName(r))})
        for (const char *table : kUserTables)
            if (STR_CmpNoCase(name.c_str(), table) == 0) return true;
    if (r.empty()) return false;
    // A file with a second name may be any file under it: a hard link made beside the served
    // ones reaches the file it names whatever its own name says.
    struct stat st{};
    bool there = stat(r.c_str(), &st) == 0;
    if (there && S_ISREG(st.st_mode) && st.st_nlink > 1) return true;
    for (const std::string &p : files.paths) {
        if (p == r) return true;
        struct stat secret{};
        if (there && stat(p.c_str(), &secret) == 0 && secret.st_dev == st.st_dev &&
            secret.st_ino == st.st_ino)
            return true;
        // A backup of a secret file (its name, or its name and a date) is as secret.
        std::string name = baseName(r);
        if (baseName(p) == name || baseName(p) == originName(name)) return true;
    }
    // Another name of a store's side file (a lock of one session: the store's ".lck" + id).
    for (const std::string &p : files.paths)
        if (r.size() > p.size() && r.compare(0, p.size(), p) == 0 && p.size() > 4 &&
            p.compare(p.size() - 4, 4, ".lck") == 0)
            return true;
    return false;
}

bool SEC_IsConfig(const char *path) {
    std::string name = baseName(path != nullptr ? path : "");
    for (const std::string &n : {name, originName(name)})
        if (n.size() > 4 && STR_CmpNoCase(n.c_str() + n.size() - 4, ".cfg") == 0) return true;
    return false;
}

bool SEC_SecretKey(const char *name) {
    std::string u = upper(name != nullptr ? name : "");
    for (const char *end : {"PASSWORD", "PASSWD", "PWD", "SECRET"}) {
        size_t n = std::strlen(end);
        if (u.size() >= n && u.compare(u.size() - n, n, end) == 0) return true;
    }
    return u == "PASS";
}

std::string SEC_MaskConfig(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        bool hasEnd = nl != std::string::npos;
        std::string line = text.substr(at, hasEnd ? nl - at : std::string::npos);
        ConfigLine l = parseLine(line);
        if (l.kind == ConfigLine::KEY && SEC_SecretKey(l.name.c_str()) && !valueOf(line, l.valueAt).empty())
            line = line.substr(0, l.valueAt) + SEC_MASK;
        out += line;
        if (hasEnd) out += '\n';
        at = hasEnd ? nl + 1 : text.size();
    }
    return out;
}

std::string SEC_KeepSecrets(const std::string &text, const std::string &stored) {
    // The stored secret values by section, key and occurrence.
    std::map<std::string, std::vector<std::string>> values;
    std::string section;
    for (const std::string &line : linesOf(stored)) {
        ConfigLine l = parseLine(line);
        if (l.kind == ConfigLine::SECTION) section = upper(l.name);
        if (l.kind == ConfigLine::KEY && SEC_SecretKey(l.name.c_str()))
            values[section + "\n" + upper(l.name)].push_back(line.substr(l.valueAt));
    }
    std::map<std::string, size_t> seen;
    std::string out;
    section.clear();
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        bool hasEnd = nl != std::string::npos;
        std::string line = text.substr(at, hasEnd ? nl - at : std::string::npos);
        ConfigLine l = parseLine(line);
        if (l.kind == ConfigLine::SECTION) section = upper(l.name);
        if (l.kind == ConfigLine::KEY && SEC_SecretKey(l.name.c_str())) {
            std::string key = section + "\n" + upper(l.name);
            size_t n = seen[key]++;
            // The mask itself reads as a comment: the line's own text is compared.
            if (STR_TrimAny(line.substr(l.valueAt), " \t\r") == SEC_MASK) {
                auto found = values.find(key);
                std::string kept = found != values.end() && n < found->second.size() ? found->second[n] : "";
                line = line.substr(0, l.valueAt) + kept;
            }
        }
        out += line;
        if (hasEnd) out += '\n';
        at = hasEnd ? nl + 1 : text.size();
    }
    return out;
}
