// The object repository (repo.h).
#include "server/interchange/services/repo.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/frame/ios.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/services/utl.h"

namespace {

std::string setting(const char *section, const char *key) {
    const char *v = PAR_GetString(COMM.config_set, section, key);
    return v != nullptr ? v : "";
}

std::string key(long id, int kind) {
    char buf[32];
    char letter = COMM.current_pool->name != nullptr ? COMM.current_pool->name[0] : '?';
    if (kind == 1)
        std::snprintf(buf, sizeof buf, "%cI%08ld", letter, id);
    else
        std::snprintf(buf, sizeof buf, "%c%08ld", letter, id);
    return buf;
}

// The extension of a file name: the text after its last dot when 1 to 4 characters long.
std::string extensionOf(const std::string &path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    return ext.size() >= 1 && ext.size() <= 4 ? ext : "";
}

bool plainExtension(const std::string &ext) {
    if (ext.empty() || ext.size() > 4) return false;
    for (char c : ext)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Session ids name files in Temp: only 20 letters and digits are taken.
bool plainSession(const char *session) {
    if (session == nullptr || std::strlen(session) != 20) return false;
    for (const char *p = session; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p))) return false;
    return true;
}

std::string lower(const char *text) {
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string realPath(const std::string &path) {
    char *r = realpath(path.c_str(), nullptr);
    if (r == nullptr) return "";
    std::string s = r;
    std::free(r);
    return s;
}

// The checks that get and put share.
int commonChecks(long id) {
    if (setting("Directories", "Objects").empty()) return REPO_E_NOT_CONFIGURED;
    if (id < 1) return REPO_E_RECORD;
    if (COMM.current_pool == nullptr) return REPO_E_NO_POOL;
    return 0;
}

// Entries of a directory whose names begin with prefix, in directory order (at most max).
std::vector<std::string> entries(const std::string &dir, const std::string &prefix, int max) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        names.emplace_back(e->d_name);
        if (static_cast<int>(names.size()) >= max) break;
    }
    closedir(d);
    return names;
}

bool isDir(const std::string &path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegular(const std::string &path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct FolderScan {
    std::string room;  // first subfolder with room, or empty
    long lastDoc = 0;  // highest DOC number met
    bool anyFolder = false;
    bool badName = false; // a subfolder was met but none carries a DOC number
};

// Subfolders depth first, in directory order: the first with at most 499 files.
void scanFolders(const std::string &dir, FolderScan &scan) {
    for (const std::string &name : entries(dir, "", INT_MAX)) {
        std::string path = dir + "/" + name;
        if (name[0] == '.' || !isDir(path)) continue;
        scan.anyFolder = true;
        if (name.size() > 8 && name.compare(0, 3, "DOC") == 0) {
            long n = std::atol(name.c_str() + 3);
            if (n >= 1) scan.lastDoc = std::max(scan.lastDoc, n);
        }
        if (scan.room.empty()) {
            int files = 0;
            for (const std::string &f : entries(path, "", INT_MAX))
                if (isRegular(path + "/" + f)) ++files;
            if (files < REPO_MAX_FILES) scan.room = path;
        }
        scanFolders(path, scan);
    }
}

std::string g_path; // the last path handed out

// The links of each web session in Temp (key: Temp, "/" and the lower-case session id): the
// number of the last one and the names. A new link and the removal of a session's links go
// by them, so that no full record lists Temp, which holds a file of every web session; the
// links an earlier process left are taken from one listing of a Temp met for the first time.
struct SessionLinks {
    int last = 0;
    std::vector<std::string> names;
};
std::unordered_map<std::string, SessionLinks> sessionLinks;
std::unordered_set<std::string> listedTemps;
int tempListings = 0;
// Links a page's display retired (REPO_RetireSymlinks): taken back when the page makes the
// same link again, else removed at the page's end (REPO_EndSymlinks).
std::unordered_set<std::string> retiredLinks;

// The link's own target (the text it holds), or "".
std::string linkTarget(const std::string &link) {
    char buf[PATH_MAX];
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n > 0 && static_cast<size_t>(n) < sizeof buf ? std::string(buf, static_cast<size_t>(n)) : "";
}

// The 20 letters and digits, "_", a number and an extension: a session's link.
bool linkName(const std::string &name, int *number) {
    if (name.size() < 23 || name[20] != '_') return false;
    for (size_t i = 0; i < 20; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])) &&
            !std::islower(static_cast<unsigned char>(name[i])))
            return false;
    *number = std::atoi(name.c_str() + 21);
    return *number > 0;
}

// The links of a session, with those an earlier process left in a Temp not seen before.
SessionLinks &linksOf(const std::string &temp, const std::string &sid) {
    if (listedTemps.insert(temp).second) {
        ++tempListings;
        for (const std::string &name : entries(temp, "", INT_MAX)) {
            int number = 0;
            struct stat st{};
            if (!linkName(name, &number) || lstat((temp + "/" + name).c_str(), &st) != 0 ||
                !S_ISLNK(st.st_mode))
                continue;
            SessionLinks &found = sessionLinks[temp + "/" + name.substr(0, 20)];
            found.last = std::max(found.last, number);
            found.names.push_back(name);
        }
    }
    return sessionLinks[temp + "/" + sid];
}

} // namespace

int REPO_ObjectType() {
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return 2;
    const char *bib = GEN_ADName(COMM.current_pool->names, "BIBLS");
    const char *itm = GEN_ADName(COMM.current_pool->names, "ITEMS");
    if (bib == nullptr || itm == nullptr) return 2;
    const ApplDictFile *f = COMM.current_file;
    const char *name = f->name != nullptr ? f->name : "";
    const char *own = f->format_file != nullptr && f->format_file[0] ? f->format_file : name;
    if (std::strcmp(own, bib) == 0) return 0;
    if (std::strcmp(name, itm) == 0) return 1;
    return 2;
}

int REPO_GetObject(long id, const char **path) {
    int rc = commonChecks(id);
    if (rc != 0) return rc;
    int kind = REPO_ObjectType();
    if (kind == 2) return REPO_E_FILE;
    const char *found = BIO_FindFile(setting("Directories", "Objects").c_str(), key(id, kind).c_str());
    if (found == nullptr) return REPO_E_NO_OBJECT;
    g_path = found;
    if (path) *path = g_path.c_str();
    return 0;
}

int REPO_PutObject(const char *source, const char *extension, long id, const char **path) {
    int rc = commonChecks(id);
    if (rc != 0) return rc;
    if (source == nullptr || source[0] == '\0') return REPO_E_NO_SOURCE;
    int kind = REPO_ObjectType();
    if (kind == 2) return REPO_E_FILE;

    // The source must lie inside Temp (on its real path), so that no request moves other files.
    std::string temp = realPath(setting("Directories", "Temp"));
    std::string real = realPath(source);
    if (temp.empty() || real.size() <= temp.size() + 1 || real.compare(0, temp.size(), temp) != 0 ||
        real[temp.size()] != '/' || !isRegular(real))
        return REPO_E_NO_SOURCE;
    std::string ext = lower(extension != nullptr ? extension : "");
    if (!plainExtension(ext)) return REPO_E_STORE;

    std::string objects = setting("Directories", "Objects");
    std::string k = key(id, kind);
    std::string target, old;
    if (const char *found = BIO_FindFile(objects.c_str(), k.c_str())) {
        old = found;
        target = old.substr(0, old.rfind('/')) + "/" + k + "." + ext;
        if (target == old) old.clear();
    } else {
        FolderScan scan;
        scanFolders(objects, scan);
        std::string folder = scan.room;
        if (folder.empty()) {
            if (scan.anyFolder && scan.lastDoc < 1) return REPO_E_STORE;
            char name[32];
            std::snprintf(name, sizeof name, "/DOC%06ld", scan.lastDoc + 1);
            folder = objects + name;
            if (BIO_Mkdir(folder.c_str()) != 0) return REPO_E_STORE;
        }
        target = folder + "/" + k + "." + ext;
    }
    // The new object goes into place first: a failed move keeps the old one.
    if (BIO_Rename(real.c_str(), target.c_str()) != 0) return REPO_E_STORE;
    if (!old.empty() && BIO_Delete(old.c_str()) != 0) return REPO_E_STORE;
    g_path = target;
    if (path) *path = g_path.c_str();
    return 0;
}

int REPO_DelObject(long id) {
    const char *path = nullptr;
    int rc = REPO_GetObject(id, &path);
    if (rc != 0) return rc;
    return BIO_Delete(path) == 0 ? 0 : REPO_E_STORE;
}

const char *REPO_ObjectURL(const char *path, char *url) {
    if (url == nullptr) return path;
    std::string address = path != nullptr ? path : "";
    std::string temp = setting("Directories", "Temp");
    std::string alias = setting("Templates", "SymbolAlias");
    const char *session = SRV_GetSessionId();
    bool linked = false;
    if (plainSession(session) && !temp.empty() && !alias.empty() && path != nullptr) {
        std::string sid = lower(session);
        SessionLinks &links = linksOf(temp, sid);
        // The link names the object by its real path: a path relative to the working
        // directory would be read relative to Temp and lead nowhere.
        std::string target = realPath(path);
        char name[64];
        std::snprintf(name, sizeof name, "%s_%02d.%s", sid.c_str(), links.last + 1,
                      extensionOf(address).c_str());
        std::string link = temp + "/" + name;
        // A link this page retired and makes again as it was stays (no new file in Temp).
        bool wasRetired = retiredLinks.erase(link) > 0;
        bool kept = wasRetired && !target.empty() && linkTarget(link) == target;
        if (!kept && !(!target.empty() && BIO_Symlink(target.c_str(), link.c_str()) == 0)) {
            if (wasRetired) BIO_SymUnlink(link.c_str());
        } else {
            linked = true;
            ++links.last;
            links.names.emplace_back(name);
            address = link;
            address.replace(address.find(temp), temp.size(), alias);
            time_t now = DAT_Now();
            std::tm tm{};
            localtime_r(&now, &tm);
            char stamp[16];
            std::snprintf(stamp, sizeof stamp, "?%02d-%02d", tm.tm_min, tm.tm_sec);
            address += stamp;
        }
    }
    if (!linked && !(plainSession(session) && !temp.empty() && !alias.empty())) {
        std::string objects = setting("Directories", "Objects");
        size_t at = objects.empty() ? std::string::npos : address.find(objects);
        if (at != std::string::npos) address.replace(at, objects.size(), setting("Templates", "ObjectAlias"));
    }
    size_t n = std::min(address.size(), static_cast<size_t>(REPO_URL_SIZE - 1));
    std::memcpy(url, address.data(), n);
    url[n] = '\0';
    return path;
}

const char *REPO_DelSymlinks(const char *session) {
    std::string temp = setting("Directories", "Temp");
    if (!plainSession(session) || temp.empty() || setting("Templates", "SymbolAlias").empty())
        return session;
    std::string sid = lower(session);
    SessionLinks &links = linksOf(temp, sid);
    for (const std::string &name : links.names)
        BIO_SymUnlink((temp + "/" + name).c_str());
    sessionLinks.erase(temp + "/" + sid);
    return session;
}

const char *REPO_RetireSymlinks(const char *session) {
    std::string temp = setting("Directories", "Temp");
    if (!plainSession(session) || temp.empty() || setting("Templates", "SymbolAlias").empty())
        return session;
    REPO_EndSymlinks(); // an earlier page's, should it not have ended its turn
    std::string sid = lower(session);
    SessionLinks &links = linksOf(temp, sid);
    for (const std::string &name : links.names) retiredLinks.insert(temp + "/" + name);
    sessionLinks.erase(temp + "/" + sid);
    return session;
}

void REPO_EndSymlinks() {
    for (const std::string &link : retiredLinks) BIO_SymUnlink(link.c_str());
    retiredLinks.clear();
}

int REPO_TempListings() {
    return tempListings;
}

const char *REPO_ReducePath(const char *path) {
    return path;
}

int REPO_PermitLetter(char letter, int32_t user, const char *address) {
    if (letter == 'P' || user == -1) return 1;
    if (letter == 'U' && user >= 1) return 1;
    if (letter == 'I' && address != nullptr && IOS_CheckIP(address, "OBJECTS") == 0) return 1;
    return 0;
}

int REPO_CheckPerm(uint32_t id) {
    int kind = REPO_ObjectType();
    if (kind == 2) return 0;
    IdList list{};
    if (LST_Alloc(&list, 0) != 0) return 0;
    int rc = UTL_GetLinkList(id, "OBJ", nullptr, &list);
    uint32_t object = rc == 0 && list.count > 0 ? static_cast<uint32_t>(list.ids[0]) : 0;
    LST_Free(&list);
    if (object == 0) return 0;
    char letter[4] = "";
    ApplDictFile *saved = COMM.current_file;
    rc = UTL_SetFile("OBJTS");
    if (rc == 0) {
        Record rec{};
        rc = UTL_ReadRecord(object, &rec);
        if (rc == 0) {
            if (RCS_Get(&rec, "PRM", letter, sizeof letter - 1) != 0) rc = -1;
            REC_Free(&rec);
        }
    }
    COMM.current_file = saved;
    if (rc != 0) return 0;
    return REPO_PermitLetter(letter[0], COMM.end_user_id, COMM.client_address);
}

namespace {
void objectUrlHook(const char *path, char *url) {
    REPO_ObjectURL(path, url);
}
} // namespace

void REPO_InstallHooks() {
    REC_HOOKS.object_url = &objectUrlHook;
    REC_HOOKS.object_perm = &REPO_CheckPerm;
}
