// Opening, registering, expiring and writing back web sessions.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/par_text.h"
#include "server/foundation/str.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/session_state.h"
#include "server/interchange/web/session_store.h"
#include "server/interchange/web/www.h"

namespace {

char sessionUrl[WWW_URL_SIZE + 32];

const char *env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

bool configured() { return PAR_GetString(PAR_MAINSET, "WebApp", "Logprot")[0] != 0; }

// A session id for the log: its first four letters only.
std::string shortId(const std::string &id) {
    return id.size() > 4 ? id.substr(0, 4) + std::string(id.size() - 4, '*') : id;
}

// PATH_INFO for the log, the id in it shortened.
std::string logPath(const std::string &path) {
    size_t start = path.size() > 0 && path[0] == '/' ? 1 : 0;
    size_t n = 0;
    while (start + n < path.size() && path[start + n] >= 'A' && path[start + n] <= 'Z' && n < 20) ++n;
    if (n <= 4) return path;
    return path.substr(0, start + 4) + std::string(n - 4, '*') + path.substr(start + n);
}

// The query string for the log: names kept, values as "*".
std::string logQuery(const std::string &query) {
    std::string out;
    bool inValue = false;
    for (char c : query) {
        if (c == '&') {
            inValue = false;
            out += c;
        } else if (inValue) {
            if (out.back() != '*') out += '*';
        } else {
            out += c;
            if (c == '=') {
                inValue = true;
                out += '*';
            }
        }
    }
    return out;
}

void dump(const char *title) {
    if (!configured() || webSession.set <= 0) return;
    std::string text = std::string("\n----------------Tree ") + title + "---------------";
    ParamList sections;
    if (PAR_GetList(webSession.set, &sections) == 0) {
        for (ParamEntry *s = sections.first; s != nullptr; s = s->next) {
            if (s->value != nullptr) continue; // a top-level key, not a section
            text += "\n(" + shortId(s->name) + ")";
            ParamList keys;
            keys.section = s->name;
            if (PAR_GetList(webSession.set, &keys) == 0)
                for (ParamEntry *k = keys.first; k != nullptr; k = k->next)
                    text += std::string("\n") + (k->name ? k->name : "") + " = " +
                            (k->value ? k->value : "");
            PAR_FreeList(&keys);
        }
    }
    PAR_FreeList(&sections);
    text += "\n------------------------------------------";
    LOG_Prot(text.c_str());
}

void newId(char *id) {
    int n = 0;
    while (n < 20) {
        unsigned char bytes[32];
        ssize_t got = getrandom(bytes, sizeof bytes, 0);
        if (got <= 0) {
            if (errno == EINTR) continue;
            // Without the system's random source no id can be made safely.
            std::abort();
        }
        for (ssize_t i = 0; i < got && n < 20; ++i)
            if (bytes[i] < 234) id[n++] = static_cast<char>('A' + bytes[i] % 26); // 234 = 9 * 26
    }
    id[20] = 0;
}

// Parses the session part of PATH_INFO; -305 when malformed, else 0 with isNew set.
int parsePath(const std::string &path, bool &isNew) {
    const char *p = webSession.pathInfo.c_str();
    if (*p == '/') ++p;
    if (*p == 0 || *p == '-') {
        if (*p == '-') ++p;
        isNew = true;
        newId(webSession.id);
        webSession.pathRest = p;
        return 0;
    }
    int n = 0;
    while (n < 20 && p[n] >= 'A' && p[n] <= 'Z') ++n;
    bool good = n == 20 && std::strlen(p + 20) > 5 && p[20] == '-';
    for (int i = 21; good && i < 26; ++i)
        if (p[i] < '0' || p[i] > '9') good = false;
    if (good && p[26] >= '0' && p[26] <= '9') good = false;
    if (!good) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSIONID, path.c_str());
        return WWW_ERR_SESSIONID;
    }
    std::memcpy(webSession.id, p, 20);
    webSession.id[20] = 0;
    webSession.pathRest = p + 26;
    isNew = false;
    return 0;
}

std::string filesDirectory() {
    std::string dir = PAR_GetString(PAR_MAINSET, "WebApp", "SessionFiles");
    if (dir.empty()) {
        size_t slash = webSession.path.rfind('/');
        dir = slash == std::string::npos ? "." : webSession.path.substr(0, slash);
        if (dir.empty()) dir = "/";
    }
    return dir;
}

// True when path names a file inside the session files' directory (after links are resolved).
bool insideFilesDirectory(const std::string &path) {
    char dirReal[PATH_MAX], fileReal[PATH_MAX];
    if (realpath(filesDirectory().c_str(), dirReal) == nullptr) return false;
    if (realpath(path.c_str(), fileReal) == nullptr) return false;
    std::string d = dirReal;
    if (d.back() != '/') d += '/';
    return std::strncmp(fileReal, d.c_str(), d.size()) == 0;
}

// Deletes the files of the FILE_ keys of a section and the keys; stops at the first failure
// unless told to go on. keyOnly limits it to one key.
int deleteFiles(ParamSet set, const char *section, const char *keyOnly, bool goOn) {
    std::vector<std::pair<std::string, std::string>> entries;
    ParamList keys;
    keys.section = section;
    if (PAR_GetList(set, &keys) != 0) return WWW_ERR_MEMORY;
    for (ParamEntry *k = keys.first; k != nullptr; k = k->next) {
        if (k->name == nullptr || STR_nCmpNoCase(k->name, "FILE_", 5) != 0) continue;
        if (keyOnly != nullptr && STR_CmpNoCase(k->name, keyOnly) != 0) continue;
        entries.emplace_back(k->name, k->value ? k->value : "");
    }
    PAR_FreeList(&keys);
    int result = 0;
    for (const auto &[key, path] : entries) {
        if (path.empty()) continue;
        int rc = 0;
        if (!BIO_FileExist(path.c_str())) {
            ERR_Appl(__FILE__, "LOG_DelFileEnt", __LINE__, WWW_ERR_NOFILE, path.c_str());
            rc = WWW_ERR_NOFILE;
        } else if (!insideFilesDirectory(path)) {
            // Only the session's own files may go; the entry is dropped, the file stays.
            ERR_Appl(__FILE__, "LOG_DelFileEnt", __LINE__, WWW_ERR_DELETE, path.c_str());
            PAR_DelParm(set, section, key.c_str(), 1);
            rc = WWW_ERR_DELETE;
        } else if (BIO_Delete(path.c_str()) != 0) {
            ERR_Appl(__FILE__, "LOG_DelFileEnt", __LINE__, WWW_ERR_DELETE, std::strerror(errno));
            rc = WWW_ERR_DELETE;
        } else {
            PAR_DelParm(set, section, key.c_str(), 1);
        }
        if (rc != 0) {
            if (result == 0) result = rc;
            if (!goOn) return rc;
        }
    }
    return result;
}

// ---- The runs of one session take turns ----

// Each session has a byte of the store's lock file ([WebApp] Log + ".lck"), chosen by its id;
// a run holds its session's byte from LOG_In to LOG_Off, so a second run of the session waits
// while other sessions' runs go on. (Two ids on one byte only wait for each other.)
int sessionLocks = -1;

off_t lockByte(const char *id) {
    uint64_t h = SessionStore::addressHash(id);
    return static_cast<off_t>(1 + h % 0x3FFFFFFFULL);
}

bool lockCall(const char *id, int command, short type, struct flock *out = nullptr) {
    if (sessionLocks < 0) {
        sessionLocks = open((webSession.path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (sessionLocks < 0) return false;
    }
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = lockByte(id);
    fl.l_len = 1;
    int rc;
    do
        rc = fcntl(sessionLocks, command, &fl);
    while (rc != 0 && errno == EINTR);
    if (out != nullptr) *out = fl;
    return rc == 0;
}

bool lockSession(const char *id) { return lockCall(id, F_SETLKW, F_WRLCK); }

// True when another run holds the session.
bool sessionBusy(const char *id) {
    struct flock fl {};
    return lockCall(id, F_GETLK, F_WRLCK, &fl) && fl.l_type != F_UNLCK;
}

void unlockSessions() {
    if (sessionLocks >= 0) close(sessionLocks); // releases every byte the run holds
    sessionLocks = -1;
}

// ---- The store under the counter lock ----

// Removes another session with the files of its FILE_ entries.
void expire(SessionStore &store, const SessionEntry &entry) {
    std::string id = entry.id;
    std::string text = store.section(entry);
    int set = text.empty() ? -1 : PAR_ReadText(text.data(), text.size());
    if (set > 0) {
        deleteFiles(set, id.c_str(), nullptr, true);
        PAR_FreeMem(set);
    }
    store.remove(id);
}

// Expires the sessions other than the run's own that were idle longer than the timeout.
void sweep(SessionStore &store) {
    std::vector<SessionEntry> old;
    for (const SessionEntry &e : store.entries())
        if (e.id != webSession.id && static_cast<long>(webSession.now) - e.lastAccess > webSession.timeout &&
            !sessionBusy(e.id.c_str()))
            old.push_back(e);
    for (const SessionEntry &e : old) expire(store, e);
}

// The oldest session that saw one page only (visits 1), idle at least idle seconds, of the
// address when one is given; null when there is none.
const SessionEntry *firstPageSession(SessionStore &store, long idle, const uint64_t *address) {
    const SessionEntry *oldest = nullptr;
    for (const SessionEntry &e : store.entries()) {
        if (e.visits > 1 || static_cast<long>(webSession.now) - e.lastAccess < idle) continue;
        if (address != nullptr && e.address != *address) continue;
        if (e.id == webSession.id || sessionBusy(e.id.c_str())) continue;
        if (oldest == nullptr || e.lastAccess < oldest->lastAccess) oldest = &e;
    }
    return oldest;
}

// Room for a new session. An address holds at most an eighth of MaxConns sessions that saw one
// page only: past that its own oldest one-page session gives way, so that visits without a
// cookie from a few addresses cannot fill the store for the others. When the store is full,
// the oldest session that saw one page only and has been idle for [WebApp] FirstPageTimeout
// seconds (60) gives way; an address that holds its share of the sessions ([WebApp]
// MaxPerAddress, else three quarters of MaxConns) gives way with its own oldest one-page
// session. -117 when no session gives way.
int admit(SessionStore &store) {
    auto refuse = [](int counted, int limit) {
        char value[48];
        std::snprintf(value, sizeof value, "%d (%d)", counted, limit);
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_MAXCONN, value);
        return WWW_ERR_MAXCONN;
    };
    uint64_t address = SessionStore::addressHash(webSession.remoteAddr);
    int firstShare = webSession.maxConns / 8 > 1 ? webSession.maxConns / 8 : 1;
    int firstPages = 0;
    for (const SessionEntry &e : store.entries())
        if (e.address == address && e.visits <= 1) ++firstPages;
    if (firstPages >= firstShare) {
        const SessionEntry *gives = firstPageSession(store, 0, &address);
        if (gives != nullptr) {
            SessionEntry e = *gives;
            expire(store, e);
        }
    }
    int counted = static_cast<int>(store.entries().size());
    if (counted >= webSession.maxConns) {
        long idle = PAR_GetInt(PAR_MAINSET, "WebApp", "FirstPageTimeout");
        if (idle <= 0) idle = 60;
        const SessionEntry *gives = firstPageSession(store, idle, nullptr);
        if (gives == nullptr) return refuse(counted, webSession.maxConns);
        SessionEntry e = *gives;
        expire(store, e);
    }
    int share = PAR_GetInt(PAR_MAINSET, "WebApp", "MaxPerAddress");
    if (share <= 0) share = webSession.maxConns - webSession.maxConns / 4;
    if (share < 1) share = 1;
    int held = 0;
    for (const SessionEntry &e : store.entries())
        if (e.address == address) ++held;
    if (held >= share) {
        const SessionEntry *gives = firstPageSession(store, 0, &address);
        if (gives == nullptr) return refuse(held, share);
        SessionEntry e = *gives;
        expire(store, e);
    }
    webSession.counted = static_cast<int>(store.entries().size());
    return 0;
}



// The session cookie of the page: out of reach of the page's scripts, not sent along from other
// sites' pages, and under HTTPS only over HTTPS.
// Its path is the program's own address (SCRIPT_NAME), so that the web programs of one host
// each keep their own session cookie; "/" when the address is missing or not a plain path.
std::string cookiePath() {
    std::string path = env("SCRIPT_NAME");
    bool plain = !path.empty() && path[0] == '/';
    for (char c : path)
        if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("/._~-", c) == nullptr) plain = false;
    return plain ? path : "/";
}

void setCookie() {
    std::string cookie = std::string("Set-Cookie: ") + LOG_SESSION_COOKIE + "=" + webSession.id +
                         "; Path=" + cookiePath() + "; HttpOnly; SameSite=Lax";
    if (STR_CmpNoCase(env("HTTPS"), "on") == 0) cookie += "; Secure";
    WWW_AddHeader(cookie.c_str());
}

int registerSession(bool isNew) {
    const char *id = webSession.id;
    std::string now = std::to_string(static_cast<long>(webSession.now));
    if (isNew) {
        webSession.counter = 1;
    } else {
        if (PAR_GetString(webSession.set, id, "LASTACCESS")[0] == 0) {
            ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSIONID, nullptr);
            return WWW_ERR_SESSIONID;
        }
        webSession.counter = sessionNextCounter(PAR_GetInt(webSession.set, id, "TRANSACTION"));
    }
    if (PAR_PutParm(webSession.set, id, "LASTACCESS", now.c_str()) != 0 ||
        PAR_PutParm(webSession.set, id, "REMOTE_ADDR", webSession.remoteAddr.c_str()) != 0 ||
        PAR_PutParm(webSession.set, id, "TRANSACTION",
                    std::to_string(webSession.counter).c_str()) != 0) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

// Writes the run's own section into the store (removing it when the run ended the session,
// and the section of an id the run left); the store must be open.
int writeOwn(SessionStore &store) {
    if (!webSession.oldId.empty()) store.remove(webSession.oldId);
    std::string text;
    if (PAR_WriteText(webSession.set, &text) != 0) return -1;
    if (text.empty()) return store.remove(webSession.id); // the session ended (LOG_Out)
    long last = PAR_GetLong(webSession.set, webSession.id, "LASTACCESS");
    uint32_t visits = static_cast<uint32_t>(PAR_GetInt(webSession.set, webSession.id, "TRANSACTION"));
    return store.put(webSession.id, text, last, visits, SessionStore::addressHash(webSession.remoteAddr));
}

} // namespace

int LOG_In() {
    webSession.pathInfo = env("PATH_INFO");
    webSession.remoteAddr = env("REMOTE_ADDR");
    webSession.oldId.clear();
    LOG_Prot(nullptr);
    if (configured()) {
        char line[1024];
        std::snprintf(line, sizeof line,
                      "\n==>LOG_In:\nPID=%u TIME=%s REMOTE_ADDR:%s\nPATH_INFO=%s\nQUERY_STRING:%s",
                      static_cast<unsigned>(getpid()), DAT_Sysdate("YYYY/MM/DD HH:MI:SS"),
                      webSession.remoteAddr.c_str(), logPath(webSession.pathInfo).c_str(),
                      logQuery(env("QUERY_STRING")).c_str());
        LOG_Prot(line);
    }
    bool isNew = false;
    webSession.id[0] = 0;
    int rc = parsePath(webSession.pathInfo, isNew);
    if (rc != 0) {
        webSession.id[0] = 0;
        return rc;
    }
    if (!isNew) {
        // The id of an address travels in Referer headers and logs: only the browser whose
        // session cookie names it goes on in that session; any other run starts a new one.
        const char *cookie = WWW_GetCookieByName(LOG_SESSION_COOKIE);
        if (cookie == nullptr || std::strcmp(cookie, webSession.id) != 0) {
            LOG_Prot("\nthe session cookie does not name the session of the address: a new session");
            newId(webSession.id);
            isNew = true;
        }
    }
    webSession.maxConns = PAR_GetInt(PAR_MAINSET, "WebApp", "MaxConns");
    if (webSession.remoteAddr.empty()) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_NOADDR, nullptr);
        return WWW_ERR_NOADDR;
    }
    webSession.now = UTI_TimeKey();
    webSession.path = PAR_GetString(PAR_MAINSET, "WebApp", "Log");
    if (webSession.path.empty()) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_NULL, "Log");
        return WWW_ERR_NULL;
    }
    webSession.timeout = PAR_GetInt(PAR_MAINSET, "WebApp", "Timeout");
    if (webSession.timeout <= 0) webSession.timeout = 300;
    // The session's own lock first: a second run of it waits here, before the store's lock.
    if (!lockSession(webSession.id)) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    if (CNT_Lock() != 0) return -1;
    SessionStore store;
    if (store.open(webSession.path) != 0) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    sweep(store);
    std::string text;
    if (!isNew) {
        SessionEntry *own = store.find(webSession.id);
        if (own != nullptr) text = store.section(*own);
        if (text.empty()) {
            // Gone (expired or removed): a new session with a new id.
            ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSIONID, webSession.id);
            newId(webSession.id);
            isNew = true;
            if (!lockSession(webSession.id)) {
                ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
                return WWW_ERR_SESSION;
            }
        }
    }
    // A failure leaves the store as it was and gives its lock back at once.
    auto failed = [&store](int code, bool record) {
        if (record) ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        store.close();
        CNT_Unlock();
        if (webSession.set > 0) PAR_FreeMem(webSession.set);
        webSession.set = 0;
        return code;
    };
    int set = PAR_ReadText(text.data(), text.size());
    if (set < 1) return failed(WWW_ERR_SESSION, true);
    webSession.set = set;
    webSession.bytes = static_cast<long>(text.size());
    dump("LOG_In");
    if (isNew && admit(store) != 0) return failed(-1, false);
    if (registerSession(isNew) != 0) return failed(-1, false);
    if (isNew) {
        // The new session holds its place in the store from now on.
        if (writeOwn(store) != 0) return failed(WWW_ERR_SESSION, true);
    } else if (SessionEntry *own = store.find(webSession.id)) {
        // Not taken for idle by another run's sweep while this one works.
        own->lastAccess = static_cast<int64_t>(webSession.now);
        store.touched(*own);
    }
    if (store.close() != 0) return failed(WWW_ERR_SESSION, true);
    CNT_Unlock();
    webSession.open = true;
    setCookie();
    return 0;
}

int LOG_Off() {
    if (configured()) {
        char line[256];
        std::snprintf(line, sizeof line, "\n==>LOG_Off:\nPID=%u TIME=%s SID=%s",
                      static_cast<unsigned>(getpid()), DAT_Sysdate("YYYY/MM/DD HH:MI:SS"),
                      shortId(webSession.id).c_str());
        LOG_Prot(line);
    }
    WWW_ClearHeader(); // the session cookie belongs to this run's page
    if (!webSession.open) return 0;
    dump("LOG_Off");
    // The store is read again under the lock and only the run's own section is written, so
    // what other runs wrote meanwhile stays.
    int rc = CNT_Lock() != 0 ? -1 : 0;
    if (rc == 0) {
        SessionStore store;
        if (store.open(webSession.path) != 0 || writeOwn(store) != 0 || store.close() != 0) rc = -1;
    }
    if (rc != 0) {
        ERR_Appl(__FILE__, "LOG_Off", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    CNT_Unlock();
    unlockSessions();
    PAR_FreeMem(webSession.set);
    webSession.set = 0;
    webSession.open = false;
    return 0;
}

int LOG_Out() {
    if (configured()) {
        char line[256];
        std::snprintf(line, sizeof line, "\n==>LOG_Out:\nPID=%u TIME=%s SID=%s",
                      static_cast<unsigned>(getpid()), DAT_Sysdate("YYYY/MM/DD HH:MI:SS"),
                      shortId(webSession.id).c_str());
        LOG_Prot(line);
    }
    if (!webSession.open) return 0;
    int rc = LOG_DelUserfiles();
    PAR_DelParm(webSession.set, webSession.id, nullptr, 0);
    return rc;
}

int LOG_NewId() {
    if (!webSession.open) {
        ERR_Appl(__FILE__, "LOG_NewId", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    char id[sizeof webSession.id];
    newId(id); // 26^20 ids: another session's is not met
    lockSession(id);
    std::vector<std::pair<std::string, std::string>> entries;
    ParamList keys;
    keys.section = webSession.id;
    if (PAR_GetList(webSession.set, &keys) != 0) {
        ERR_Appl(__FILE__, "LOG_NewId", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    for (ParamEntry *k = keys.first; k != nullptr; k = k->next)
        if (k->name != nullptr) entries.emplace_back(k->name, k->value ? k->value : "");
    PAR_FreeList(&keys);
    for (const auto &[key, value] : entries)
        if (PAR_PutParm(webSession.set, id, key.c_str(), value.c_str()) != 0) {
            PAR_DelParm(webSession.set, id, nullptr, 0);
            ERR_Appl(__FILE__, "LOG_NewId", __LINE__, WWW_ERR_MEMORY, nullptr);
            return WWW_ERR_MEMORY;
        }
    PAR_DelParm(webSession.set, webSession.id, nullptr, 0);
    if (webSession.oldId.empty()) webSession.oldId = webSession.id; // its section goes at LOG_Off
    std::memcpy(webSession.id, id, sizeof id);
    setCookie(); // the browser's cookie follows the session to its new id
    return 0;
}

int LOG_DelFileEnt(const char *key) {
    if (key == nullptr || !webSession.open) return 0;
    if (LOG_GetString(key)[0] == 0) return 0;
    return deleteFiles(webSession.set, webSession.id, key, false);
}

int LOG_DelUserfiles() {
    if (!webSession.open) return 0;
    return deleteFiles(webSession.set, webSession.id, nullptr, false);
}

void *LOG_FillForm(void *p) {
    if (!webSession.open) return p;
    ParamList keys;
    keys.section = webSession.id;
    if (PAR_GetList(webSession.set, &keys) == 0) {
        for (ParamEntry *k = keys.first; k != nullptr; k = k->next) {
            if (k->name == nullptr || STR_nCmpNoCase(k->name, "FILL_", 5) != 0) continue;
            if (k->value == nullptr || k->value[0] == 0) continue;
            int n = std::atoi(k->name + 5);
            if (n != 0) WWW_AddContent(n, k->value);
        }
    }
    PAR_FreeList(&keys);
    return LOG_ClearForm(p);
}

void *LOG_ClearForm(void *a) {
    if (!webSession.open) return a;
    std::vector<std::string> names;
    ParamList keys;
    keys.section = webSession.id;
    if (PAR_GetList(webSession.set, &keys) == 0)
        for (ParamEntry *k = keys.first; k != nullptr; k = k->next)
            if (k->name != nullptr && STR_nCmpNoCase(k->name, "FILL_", 5) == 0)
                names.emplace_back(k->name);
    PAR_FreeList(&keys);
    for (const std::string &n : names) PAR_ChgParm(webSession.set, webSession.id, n.c_str(), "", 1);
    return a;
}

const char *LOG_SessionURL() {
    std::snprintf(sessionUrl, sizeof sessionUrl, "%s/%s-%05d", WWW_Whoami(), webSession.id,
                  LOG_GetTransactionCounter());
    return sessionUrl;
}
