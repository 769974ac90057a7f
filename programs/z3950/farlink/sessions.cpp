// Target sessions: the process-wide list, opening, reuse, idle expiry, CCL qualifier files,
// connection errors (see sessions.h).
#include "programs/z3950/farlink/sessions.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include <poll.h>

#include <set>

#include "programs/z3950/farlink/pending_calls.h"
#include "programs/z3950/z_log.h"
#include "server/core/srv.h"
#include "server/foundation/bio.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/frame/frame.h"

namespace {

constexpr int kDefaultTimeout = 600;
// The time limit of a connect and of each reply when the section gives none.
constexpr int kDefaultCallLimit = 30;
// A call that waits for a connection another call is using looks again this often.
constexpr int64_t kTurnMs = 20;
constexpr const char *kTimedOut = "Target timed out";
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
// The result set each server set number names. Set numbers are the process's (they run
// 1 to MaxSets and start again), so a number given again names the new set alone.
struct NamedSet {
    ZOOM_connection connection = nullptr;
    ZOOM_resultset set = nullptr;
};
std::map<int32_t, NamedSet> named;
// The call waiting for each connection's reply: one at a time drives a connection.
std::map<ZOOM_connection, uint64_t> busy;
// Connections whose call timed out or was cancelled mid-reply: closed, never reused.
std::set<ZOOM_connection> broken;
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

// Forgets the names of a result set, or of every set of a connection (set null).
void unname(ZOOM_connection connection, ZOOM_resultset set) {
    for (auto it = named.begin(); it != named.end();) {
        if (it->second.connection == connection && (set == nullptr || it->second.set == set))
            it = named.erase(it);
        else
            ++it;
    }
}

void dropConnection(ZOOM_connection connection) {
    if (connection == nullptr) return;
    unname(connection, nullptr);
    auto it = resultSets.find(connection);
    if (it != resultSets.end()) {
        for (ZOOM_resultset set : it->second)
            ZOOM_resultset_destroy(set);
        resultSets.erase(it);
    }
    busy.erase(connection);
    broken.erase(connection);
    ZOOM_connection_destroy(connection);
}

int callLimitOf(const std::string &library) {
    int timeout = PAR_GetInt(PAR_MAINSET, library.c_str(), "Timeout");
    return timeout > 0 ? timeout : kDefaultCallLimit;
}

ZOOM_connection newConnection(const std::string &library) {
    ZOOM_options options = ZOOM_options_create();
    if (options == nullptr) return nullptr;
    // Every call is queued and driven by SESS_Wait; ZOOM's own time limit serves the blocking
    // form outside the loop.
    ZOOM_options_set(options, "async", "1");
    ZOOM_options_set(options, "timeout", std::to_string(callLimitOf(library)).c_str());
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

// The session list's own use of a connection: another call drives it.
bool inUseByOther(ZOOM_connection connection) {
    auto it = busy.find(connection);
    return it != busy.end() && it->second != FARLINK_CallId() && FARLINK_CallLive(it->second);
}

int failCall(ZOOM_connection connection, MessageHeader *header, const char *text) {
    broken.insert(connection);
    setErrorText(header, text);
    return SESS_E_TARGET;
}

// A connection another call drives is not touched (connecting again would drop its queued
// work): SESS_Open hands a session out only when no other call uses it, so this holds but for
// a fault.
int checkTurn(ZOOM_connection connection, MessageHeader *header) {
    if (!inUseByOther(connection)) return 0;
    setErrorText(header, "Z39.50 connection in use by another request");
    return SESS_E_TARGET;
}

int64_t deadlineOf(const std::string &library) {
    return SRV_FrameNowMs() + static_cast<int64_t>(callLimitOf(library)) * 1000;
}

// Connects (again) to the section's Target; on an error the connection is destroyed (but one
// that another call drives: that call still holds it).
int connect(ZOOM_connection connection, const std::string &library, MessageHeader *header) {
    int rc = checkTurn(connection, header);
    if (rc != 0) return rc;
    ZOOM_connection_connect(connection, sectionKey(library, "Target"), 0);
    rc = SESS_Wait(connection, header);
    if (rc == 0) rc = SESS_Error(connection, header);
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

// One listed session during the walk: 0 keep, 1 remove (freed here). The walk makes no
// target call (a call parked in it would leave the list half walked): the session of this
// request is only found here; another one expires after its own Timeout. A session another
// call is using stays.
int checkSession(GatewaySession &session, GatewaySession *&own, const MessageHeader *header,
                 const std::string &client, UtiTimeKey now) {
    if (inUseByOther(session.connection)) {
        if (session.library == libraryOf(header) && session.client == client) own = &session;
        return 0;
    }
    if (broken.count(session.connection) != 0) {
        // A call timed out or was cancelled on it: closed, and opened anew when asked again.
        freeSession(session);
        return 1;
    }
    if (session.library == libraryOf(header) && session.client == client) {
        own = &session;
        return 0;
    }
    if (now > session.last_use &&
        now - session.last_use > static_cast<UtiTimeKey>(timeoutOf(session.library))) {
        freeSession(session);
        return 1;
    }
    return 0;
}

// Frees a listed session (gone already when another call removed it meanwhile).
void removeSession(GatewaySession *session) {
    for (size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].get() == session) {
            freeSession(*session);
            sessions.erase(sessions.begin() + static_cast<long>(i));
            return;
        }
}

bool listed(const GatewaySession *session) {
    for (const auto &s : sessions)
        if (s.get() == session) return true;
    return false;
}

} // namespace

int SESS_Error(ZOOM_connection connection, MessageHeader *header) {
    const char *message = nullptr;
    const char *additional = nullptr;
    int code = ZOOM_connection_error(connection, &message, &additional);
    if (code == 0) return 0;
    // The target as the connection names it, else as its section does (a connect that
    // failed leaves the connection without a host), and the library the client asked for.
    std::string library = libraryOf(header);
    const char *host = ZOOM_connection_option_get(connection, "host");
    if (host == nullptr || host[0] == 0) host = sectionKey(library, "Target");
    char text[1024];
    std::snprintf(text, sizeof text, "%s (%s) error: %s (%d) %s\n", host, library.c_str(),
                  message != nullptr ? message : "", code, additional != nullptr ? additional : "");
    setErrorText(header, text); // cut to the field's 200 characters
    return SESS_E_TARGET;
}

int SESS_Wait(ZOOM_connection connection, MessageHeader *header) {
    std::string library;
    for (const auto &session : sessions)
        if (session != nullptr && session->connection == connection) library = session->library;
    if (library.empty()) library = libraryOf(header);
    if (FARLINK_CallId() == 0) {
        // Outside the loop's calls nothing else is served meanwhile: the blocking form.
        while (ZOOM_event(1, &connection) > 0) {
        }
        const char *message = nullptr;
        const char *additional = nullptr;
        if (ZOOM_connection_error(connection, &message, &additional) == ZOOM_ERROR_TIMEOUT)
            return failCall(connection, header, kTimedOut);
        return 0;
    }
    int64_t deadline = deadlineOf(library);
    int rc = checkTurn(connection, header);
    if (rc != 0) return rc;
    busy[connection] = FARLINK_CallId();
    for (;;) {
        while (ZOOM_connection_process(connection) != 0) {
        }
        int socket = ZOOM_connection_get_socket(connection);
        int mask = ZOOM_connection_get_mask(connection);
        if (socket < 0 || mask == 0) break; // nothing queued or under way
        short events = 0;
        if ((mask & ZOOM_SELECT_READ) != 0) events |= POLLIN;
        if ((mask & ZOOM_SELECT_WRITE) != 0) events |= POLLOUT;
        if ((mask & ZOOM_SELECT_EXCEPT) != 0) events |= POLLPRI;
        int ready = FARLINK_Await(socket, events, deadline);
        if (ready < 0) {
            rc = failCall(connection, header, "Request cancelled");
            break;
        }
        if (ready == 0) {
            rc = failCall(connection, header, kTimedOut);
            break;
        }
        int fired = 0;
        if ((ready & POLLIN) != 0) fired |= ZOOM_SELECT_READ;
        if ((ready & POLLOUT) != 0) fired |= ZOOM_SELECT_WRITE;
        if ((ready & ~(POLLIN | POLLOUT)) != 0) fired |= ZOOM_SELECT_EXCEPT;
        ZOOM_connection_fire_event_socket(connection, fired);
    }
    busy.erase(connection);
    return rc;
}

void SESS_Sweep() {
    std::vector<std::unique_ptr<GatewaySession>> kept;
    for (auto &session : sessions) {
        if (broken.count(session->connection) != 0 && !inUseByOther(session->connection))
            freeSession(*session);
        else
            kept.push_back(std::move(session));
    }
    sessions.swap(kept);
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
    GatewaySession *own = nullptr;
    // The walk again until this client's session is free: another request of the same client
    // may be waiting on it (no pointer into the list is kept across the wait).
    int64_t deadline = deadlineOf(libraryOf(header));
    for (;;) {
        own = nullptr;
        try {
            std::vector<std::unique_ptr<GatewaySession>> kept;
            kept.reserve(sessions.size() + 1);
            for (auto &session : sessions)
                if (checkSession(*session, own, header, client, now) == 0)
                    kept.push_back(std::move(session));
            sessions.swap(kept);
        } catch (const std::bad_alloc &) {
            return SESS_E_MEMORY;
        }
        if (own == nullptr || !inUseByOther(own->connection)) break;
        int64_t at = SRV_FrameNowMs();
        if (at >= deadline) {
            setErrorText(header, kTimedOut);
            return SESS_E_TARGET;
        }
        if (FARLINK_Await(-1, 0, at + kTurnMs < deadline ? at + kTurnMs : deadline) < 0) {
            setErrorText(header, "Request cancelled");
            return SESS_E_TARGET;
        }
    }
    if (own != nullptr) {
        // Connected again (at once when the connection stands); a failed one is dropped and
        // a find opens a fresh one.
        own->last_use = now;
        if (connect(own->connection, own->library, header) == 0 && listed(own)) {
            *connection = own->connection;
            return 0;
        }
        if (listed(own)) {
            own->connection = nullptr; // destroyed by connect
            removeSession(own);
        }
    }
    if (create == 0) return SESS_E_NOSESSION;

    std::string library = libraryOf(header);
    ZOOM_connection fresh = newConnection(library);
    if (fresh == nullptr) {
        setErrorText(header, "Z39.50 connection cannot be created");
        return SESS_E_TARGET;
    }
    std::unique_ptr<GatewaySession> session(new (std::nothrow) GatewaySession);
    if (session == nullptr) {
        dropConnection(fresh);
        return SESS_E_MEMORY;
    }
    session->library = library;
    session->client = client.substr(0, kClientMax);
    session->last_use = now;
    session->connection = fresh;
    // Listed before its connect: a request of the same client meanwhile waits for its turn
    // on this connection instead of opening a second one.
    GatewaySession *made = session.get();
    try {
        sessions.push_back(std::move(session));
    } catch (const std::bad_alloc &) {
        freeSession(*session);
        return SESS_E_MEMORY;
    }
    if (connect(fresh, library, header) != 0) {
        if (listed(made)) {
            made->connection = nullptr; // destroyed by connect
            removeSession(made);
        }
        return SESS_E_TARGET;
    }
    if (!listed(made)) {
        setErrorText(header, "Z39.50 connection cannot be created");
        return SESS_E_TARGET;
    }
    int rc = made->bibset != nullptr ? 0 : readCclRules(*made, header);
    if (rc != 0) {
        removeSession(made);
        return rc;
    }
    *connection = fresh;
    return 0;
}

CCL_bibset SESS_Bibset(const MessageHeader *header) {
    std::string library = libraryOf(header);
    for (const auto &session : sessions)
        if (session->library == library && session->bibset != nullptr) return session->bibset;
    return nullptr;
}

void SESS_End() {
    for (auto &session : sessions)
        freeSession(*session);
    sessions.clear();
    resultSets.clear();
    named.clear();
    busy.clear();
    broken.clear();
    initialised = false;
}

std::vector<ZOOM_resultset> &SESS_ResultSets(ZOOM_connection connection) {
    return resultSets[connection];
}

void SESS_AddResultSet(ZOOM_connection connection, ZOOM_resultset set) {
    std::vector<ZOOM_resultset> &sets = resultSets[connection];
    sets.push_back(set);
    // The toolkit compares every search with each set of its connection, and each set keeps
    // its records: a session holds its latest sets only.
    while (sets.size() > SESS_LIVE_SETS) {
        ZOOM_resultset oldest = sets.front();
        sets.erase(sets.begin());
        unname(connection, oldest);
        ZOOM_resultset_destroy(oldest);
    }
}

void SESS_DestroyResultSet(ZOOM_connection connection, ZOOM_resultset set) {
    std::vector<ZOOM_resultset> &sets = resultSets[connection];
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i] == set) {
            sets.erase(sets.begin() + static_cast<long>(i));
            break;
        }
    unname(connection, set);
    ZOOM_resultset_destroy(set);
}

void SESS_NameResultSet(ZOOM_connection connection, ZOOM_resultset set, int32_t number) {
    auto it = named.find(number);
    if (it != named.end() && it->second.set != set) {
        NamedSet before = it->second;
        named.erase(it);
        if (before.connection == connection || !inUseByOther(before.connection))
            SESS_DestroyResultSet(before.connection, before.set);
        else
            ZOOM_resultset_option_set(before.set, "setname", "");
    }
    named[number] = NamedSet{connection, set};
    char name[16];
    std::snprintf(name, sizeof name, "%06ld", static_cast<long>(number));
    ZOOM_resultset_option_set(set, "setname", name);
}

ZOOM_resultset SESS_NamedResultSet(ZOOM_connection connection, int32_t number) {
    auto it = named.find(number);
    if (it == named.end() || it->second.connection != connection) return nullptr;
    return it->second.set;
}

int SESS_Count() {
    return static_cast<int>(sessions.size());
}
