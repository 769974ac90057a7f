// Target sessions: the process-wide list, opening, reuse, idle expiry, CCL qualifier files,
// connection errors (see sessions.h).
#include "programs/z3950/farlink/sessions.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "programs/z3950/z_log.h"
#include "server/core/srv.h"
#include "server/foundation/bio.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kDefaultTimeout = 600;
constexpr size_t kLibraryMax = 10;
constexpr size_t kClientMax = 20;

struct GatewaySession {
    std::string library;
    std::string client;
    UtiTimeKey last_use = 0;
    CCL_bibset bibset = nullptr;
    ZOOM_connection connection = nullptr;
};

std::vector<std::unique_ptr<GatewaySession>> sessions;
std::map<ZOOM_connection, std::vector<ZOOM_resultset>> resultSets;
// The first call sets up the Z39.50 log (the toolkit's memory handling needs no set-up).
bool initialised = false;

std::string libraryOf(const MessageHeader *header) {
    return std::string(header->library, strnlen(header->library, kLibraryMax));
}

const char *sectionKey(const std::string &library, const char *key) {
    return PAR_GetString(PAR_MAINSET, library.c_str(), key);
}

std::string clientId() {
    const char *session = SRV_GetSessionId();
    if (session != nullptr) return std::string(session, strnlen(session, kClientMax));
    char address[SRV_TEXT_MAX + 1] = "";
    char port[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, port, sizeof port);
    return std::string(address, strnlen(address, kClientMax));
}

void setErrorText(MessageHeader *header, const char *text) {
    std::snprintf(header->error_text, sizeof header->error_text, "%s", text);
}

void dropConnection(ZOOM_connection connection) {
    if (connection == nullptr) return;
    auto it = resultSets.find(connection);
    if (it != resultSets.end()) {
        for (ZOOM_resultset set : it->second)
            ZOOM_resultset_destroy(set);
        resultSets.erase(it);
    }
    ZOOM_connection_destroy(connection);
}

ZOOM_connection newConnection(const std::string &library) {
    ZOOM_options options = ZOOM_options_create();
    if (options == nullptr) return nullptr;
    ZOOM_options_set(options, "implementationName", "Korvella Z39.50 Gateway");
    ZOOM_options_set(options, "implementationVersion", "5.0");
    for (const char *key : {"User", "Pass", "Charset"}) {
        const char *value = sectionKey(library, key);
        if (value[0] == 0) continue;
        const char *option = key[0] == 'U' ? "user" : key[0] == 'P' ? "pass" : "charset";
        ZOOM_options_set(options, option, value);
    }
    ZOOM_connection connection = ZOOM_connection_create(options);
    ZOOM_options_destroy(options);
    return connection;
}

// Connects (again) to the section's Target; on an error the connection is destroyed.
int connect(ZOOM_connection connection, const std::string &library, MessageHeader *header) {
    ZOOM_connection_connect(connection, sectionKey(library, "Target"), 0);
    int rc = SESS_Error(connection, header);
    if (rc != 0) dropConnection(connection);
    return rc;
}

int readCclRules(GatewaySession &session, MessageHeader *header) {
    const char *path = sectionKey(session.library, "CCLRules");
    FILE *file = path[0] != 0 ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        setErrorText(header, "Error reading CCL Table");
        return SESS_E_TARGET;
    }
    session.bibset = ccl_qual_mk();
    if (session.bibset == nullptr) {
        std::fclose(file);
        setErrorText(header, "Error reading CCL Table");
        return SESS_E_TARGET;
    }
    ccl_qual_file(session.bibset, file);
    std::fclose(file);
    return 0;
}

int timeoutOf(const std::string &library) {
    int timeout = PAR_GetInt(PAR_MAINSET, library.c_str(), "Timeout");
    return timeout > 0 ? timeout : kDefaultTimeout;
}

void freeSession(GatewaySession &session) {
    dropConnection(session.connection);
    session.connection = nullptr;
    if (session.bibset != nullptr) ccl_qual_rm(&session.bibset);
}

// One listed session during the walk: 0 keep, 1 remove (freed here). The session of this
// request is connected again and handed out; another one expires after its own Timeout.
int checkSession(GatewaySession &session, ZOOM_connection *out, MessageHeader *header,
                 const std::string &client, UtiTimeKey now) {
    if (session.library == libraryOf(header) && session.client == client) {
        if (connect(session.connection, session.library, header) != 0) {
            session.connection = nullptr; // destroyed by connect
            freeSession(session);
            return 1;
        }
        *out = session.connection;
        session.last_use = now;
        return 0;
    }
    if (now > session.last_use &&
        now - session.last_use > static_cast<UtiTimeKey>(timeoutOf(session.library))) {
        freeSession(session);
        return 1;
    }
    return 0;
}

} // namespace

int SESS_Error(ZOOM_connection connection, MessageHeader *header) {
    const char *message = nullptr;
    const char *additional = nullptr;
    int code = ZOOM_connection_error(connection, &message, &additional);
    if (code == 0) return 0;
    const char *host = ZOOM_connection_option_get(connection, "host");
    char text[1024];
    std::snprintf(text, sizeof text, "%s error: %s (%d) %s\n", host != nullptr ? host : "",
                  message != nullptr ? message : "", code, additional != nullptr ? additional : "");
    setErrorText(header, text); // cut to the field's 200 characters
    return SESS_E_TARGET;
}

int SESS_Open(MessageHeader *header, ZOOM_connection *connection, int create) {
    *connection = nullptr;
    UtiTimeKey now = UTI_TimeKey();
    if (!initialised) {
        int level = PAR_GetInt(PAR_MAINSET, "YazLog", "Level");
        if (level != 0) ZLOG_Init(level, PAR_GetString(PAR_MAINSET, "YazLog", "File"));
        initialised = true;
    }
    std::string client = clientId();
    try {
        std::vector<std::unique_ptr<GatewaySession>> kept;
        kept.reserve(sessions.size() + 1);
        for (auto &session : sessions)
            if (checkSession(*session, connection, header, client, now) == 0)
                kept.push_back(std::move(session));
        sessions.swap(kept);
    } catch (const std::bad_alloc &) {
        return SESS_E_MEMORY;
    }
    if (*connection != nullptr) return 0;
    if (create == 0) return SESS_E_NOSESSION;

    std::string library = libraryOf(header);
    ZOOM_connection fresh = newConnection(library);
    if (fresh == nullptr) {
        setErrorText(header, "Z39.50 connection cannot be created");
        return SESS_E_TARGET;
    }
    if (connect(fresh, library, header) != 0) return SESS_E_TARGET;
    std::unique_ptr<GatewaySession> session(new (std::nothrow) GatewaySession);
    if (session == nullptr) {
        dropConnection(fresh);
        return SESS_E_MEMORY;
    }
    session->library = library;
    session->client = client.substr(0, kClientMax);
    session->last_use = now;
    session->connection = fresh;
    int rc = readCclRules(*session, header);
    if (rc != 0) {
        freeSession(*session);
        return rc;
    }
    try {
        sessions.push_back(std::move(session));
    } catch (const std::bad_alloc &) {
        freeSession(*session);
        return SESS_E_MEMORY;
    }
    *connection = fresh;
    return 0;
}

CCL_bibset SESS_Bibset(const MessageHeader *header) {
    std::string library = libraryOf(header);
    for (const auto &session : sessions)
        if (session->library == library) return session->bibset;
    return nullptr;
}

void SESS_End() {
    for (auto &session : sessions)
        freeSession(*session);
    sessions.clear();
    resultSets.clear();
    initialised = false;
}

std::vector<ZOOM_resultset> &SESS_ResultSets(ZOOM_connection connection) {
    return resultSets[connection];
}

void SESS_AddResultSet(ZOOM_connection connection, ZOOM_resultset set) {
    resultSets[connection].push_back(set);
}

void SESS_DestroyResultSet(ZOOM_connection connection, ZOOM_resultset set) {
    std::vector<ZOOM_resultset> &sets = resultSets[connection];
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i] == set) {
            sets.erase(sets.begin() + static_cast<long>(i));
            break;
        }
    ZOOM_resultset_destroy(set);
}

int SESS_Count() {
    return static_cast<int>(sessions.size());
}
