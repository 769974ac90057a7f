// Opening, registering, expiring and writing back web sessions.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/session_state.h"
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
int deleteFiles(const char *section, const char *keyOnly, bool goOn) {
    std::vector<std::pair<std::string, std::string>> entries;
    ParamList keys;
    keys.section = section;
    if (PAR_GetList(webSession.set, &keys) != 0) return WWW_ERR_MEMORY;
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
            PAR_DelParm(webSession.set, section, key.c_str(), 1);
            rc = WWW_ERR_DELETE;
        } else if (BIO_Delete(path.c_str()) != 0) {
            ERR_Appl(__FILE__, "LOG_DelFileEnt", __LINE__, WWW_ERR_DELETE, std::strerror(errno));
            rc = WWW_ERR_DELETE;
        } else {
            PAR_DelParm(webSession.set, section, key.c_str(), 1);
        }
        if (rc != 0) {
            if (result == 0) result = rc;
            if (!goOn) return rc;
        }
    }
    return result;
}

// Scans all sessions: counts them and expires the old ones other than the run's own.
int scan(bool isNew) {
    ParamList sections;
    if (PAR_GetList(webSession.set, &sections) != 0) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    std::vector<std::string> names;
    for (ParamEntry *s = sections.first; s != nullptr; s = s->next)
        if (s->value == nullptr && s->name != nullptr) names.emplace_back(s->name);
    PAR_FreeList(&sections);
    bool found = false;
    webSession.counted = 0;
    for (const std::string &name : names) {
        ++webSession.counted;
        if (name == webSession.id) {
            found = true;
            continue;
        }
        long last = PAR_GetLong(webSession.set, name.c_str(), "LASTACCESS");
        if (static_cast<long>(webSession.now) - last > webSession.timeout) {
            deleteFiles(name.c_str(), nullptr, true);
            PAR_DelParm(webSession.set, name.c_str(), nullptr, 0);
            --webSession.counted;
        }
    }
    if (isNew || found) return 0;
    ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSIONID, webSession.id);
    return WWW_ERR_SESSIONID;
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
        if (PAR_GetString(webSession.set, id, "LASTACCESS")[0] == 0 &&
            webSession.counted >= webSession.maxConns) {
            char value[48];
            std::snprintf(value, sizeof value, "%d (%d)", webSession.counted, webSession.maxConns);
            ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_MAXCONN, value);
            return WWW_ERR_MAXCONN;
        }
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

} // namespace

int LOG_In() {
    if (CNT_Lock() != 0) return -1;
    webSession.pathInfo = env("PATH_INFO");
    webSession.remoteAddr = env("REMOTE_ADDR");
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
    if (!BIO_FileExist(webSession.path.c_str())) {
        BioFile f;
        BIO_Init(&f);
        if (BIO_OpenMode(&f, webSession.path.c_str(), 'O', 'T', BIO_PRIVATE) != 0) {
            ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
            return WWW_ERR_SESSION;
        }
        BIO_Close(&f);
    }
    int set = PAR_ReadFile(webSession.path.c_str(), 0);
    if (set < 1) {
        ERR_Appl(__FILE__, "LOG_In", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    webSession.set = set;
    webSession.timeout = PAR_GetInt(PAR_MAINSET, "WebApp", "Timeout");
    if (webSession.timeout <= 0) webSession.timeout = 300;
    dump("LOG_In");
    rc = scan(isNew);
    if (rc == WWW_ERR_SESSIONID) {
        newId(webSession.id);
        isNew = true;
        rc = 0;
    }
    if (rc != 0) return rc;
    if (registerSession(isNew) != 0) return -1;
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
    if (PAR_WriteFile(webSession.set, webSession.path.c_str()) != 0) {
        ERR_Appl(__FILE__, "LOG_Off", __LINE__, WWW_ERR_SESSION, webSession.path.c_str());
        return WWW_ERR_SESSION;
    }
    CNT_Unlock();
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
    do
        newId(id);
    while (PAR_GetString(webSession.set, id, "LASTACCESS")[0] != 0);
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
    std::memcpy(webSession.id, id, sizeof id);
    setCookie(); // the browser's cookie follows the session to its new id
    return 0;
}

int LOG_DelFileEnt(const char *key) {
    if (key == nullptr || !webSession.open) return 0;
    if (LOG_GetString(key)[0] == 0) return 0;
    return deleteFiles(webSession.id, key, false);
}

int LOG_DelUserfiles() {
    if (!webSession.open) return 0;
    return deleteFiles(webSession.id, nullptr, false);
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
