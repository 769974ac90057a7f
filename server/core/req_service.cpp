// Request dispatch and request set-up: finds the row of a request code, prepares the server
// context the row asks for (pool and file, user, sublibrary, permission) and calls the
// handler; failures before the handler become header-only replies.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "server/core/req.h"
#include "server/core/srv_settings.h"
#include "server/core/req_throttle.h"
#include "server/core/srv.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_transfer.h"
#include "server/foundation/ifc.h"
#include "server/frame/svc.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/services/sys.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/foundation/dat.h"

namespace {

// Default permissions of the application ids; an id not listed here is refused.
struct ApplicationDefault {
    const char *id;
    int permission;
};
constexpr ApplicationDefault APPLICATIONS[] = {
    {"PURVEYOR", 6}, {"CAT", 2}, {"LENDER", 4}, {"UTIL", 0}, {"FARLEND", 0},
    {"WWW", 0},      {"WAD", 0}, {"SIP", 0},    {"BAT", 0},  {"Z39", 0},
};

ServiceEntry testRow{};

// ---- Web session identities ----

// The end user of a web session, set by a successful patron verification on it.
struct SessionIdentity {
    int32_t user;
    char address[CTX_CLIENT_ADDRESS_MAX + 1];
    time_t last_use;
};
constexpr size_t MAX_SESSIONS = 10000;
std::unordered_map<std::string, SessionIdentity> sessions;

// The oldest identity goes when the table is full.
void makeRoomForSession() {
    if (sessions.size() < MAX_SESSIONS) return;
    auto oldest = sessions.begin();
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
        if (it->second.last_use < oldest->second.last_use) oldest = it;
    sessions.erase(oldest);
}

// ---- Failed user checks: per user and address, per address, per user ----

// A wrong password counts for three keys: the user from the address, the address alone and
// the user alone. The first two pause their own next checks: from the second failure in a
// row the reply is held back 250 ms, doubling up to 2 s, and checks of that key are refused
// unverified until the pause is over. A passed check clears them both, so that guesses from
// one address never keep the user out elsewhere.
//
// The user's own count bounds a guessing spread over many addresses: past its first ten
// failures every wrong password of the user is held back as well (250 ms doubling up to 2 s),
// and while that pause lasts the addresses that failed the user more than once are refused
// unverified. A right password from an address that has not failed is always verified and
// answered; a passed check leaves the user's count alone.
//
// The address is the connection's; on a connection where a service user marked as a front
// end passed a check, the end user's address the request names (CLIENT_IP=) is added to it,
// so that one machine's wrong logins pause neither the front end nor the others behind it.
ReqThrottle byPair;
ReqThrottle byAddress;
ReqThrottle byUser({.free_failures = 10, .first_ms = 250, .max_ms = 2000,
                    .memory_ms = 15 * 60 * 1000, .max_keys = 4096});

// The pause holds back this connection's reply in the loop; other clients go on meanwhile.
void holdReply(int ms) {
    SRV_HoldReply(ms);
}
void (*pauseHook)(int ms) = holdReply;
int64_t (*clockHook)() = SRV_NowMs;

void claimedAddress(const char *message, char *address);

// The address failed checks count for: the connection's, and on a front end's connection
// the end user's behind it ("127.0.0.1/10.0.4.7").
std::string requestAddress(const char *message) {
    char address[SRV_TEXT_MAX + 1] = "";
    char port[SRV_TEXT_MAX + 1] = "";
    SRV_GetClientAddr(address, sizeof address, port, sizeof port);
    std::string key = address;
    char claimed[CTX_CLIENT_ADDRESS_MAX + 1] = "";
    if (SRV_FrontEndConnection() != nullptr && message != nullptr) claimedAddress(message, claimed);
    if (claimed[0] == 0 && SRV_FrontEndConnection() != nullptr) {
        std::snprintf(claimed, sizeof claimed, "%.20s", COMM.client_address);
    }
    if (claimed[0] != 0) key += std::string("/") + claimed;
    return key;
}

std::string userKey(const char *user) {
    std::string key = user != nullptr ? user : "";
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    return key;
}

std::string pairKey(const std::string &user, const std::string &address) {
    return user + " from " + address;
}

// Counts a failed check of user from address and holds the reply back by the longest pause
// it earned.
void failedCheck(const char *user, int result, const std::string &address) {
    int64_t now = clockHook();
    std::string name = userKey(user);
    int pause = std::max({byPair.failed(pairKey(name, address), now), byAddress.failed(address, now),
                          byUser.failed(name, now)});
    SVC_Printf(SVC_ERROR,
               "%s User check of '%.10s' from %s failed (%d), %d in a row for the user from the "
               "address, %d for the address, %d for the user - paused %d ms\n",
               DAT_Sysdate(nullptr), user, address.c_str(), -result,
               byPair.count(pairKey(name, address), now), byAddress.count(address, now),
               byUser.count(name, now), pause);
    if (pause > 0) pauseHook(pause);
}

void passedCheck(const char *user, const std::string &address) {
    byPair.passed(pairKey(userKey(user), address));
    byAddress.passed(address);
}

// Milliseconds a check of user from address is still refused unverified (0: it is verified),
// and what holds it.
int64_t refusedFor(const std::string &name, const std::string &address, int64_t now,
                   const char *&why) {
    int64_t wait = byPair.blocked(pairKey(name, address), now);
    why = "too many failed checks of the user from the address";
    int64_t forAddress = byAddress.blocked(address, now);
    if (forAddress > wait) {
        wait = forAddress;
        why = "too many failed checks from the address";
    }
    int64_t forUser = byUser.blocked(name, now);
    if (forUser > wait && byPair.count(pairKey(name, address), now) > 1) {
        wait = forUser;
        why = "too many failed checks of the user, more than one from the address";
    }
    return wait;
}

// The user check of the request: a login verified before is answered at once; else refused
// while its keys are over their limits, else the hash is verified by the loop's worker (the
// cycle then stops with REQ_PENDING and runs again with the outcome) or here when no loop
// runs.
int checkUser(const char *name, const char *password, const char *message) {
    const UsrPendingCheck *verified = SRV_VerifiedCheck();
    std::string address = requestAddress(message);
    int rc;
    if (verified != nullptr) {
        rc = USR_FinishCheck(name, verified);
    } else if (USR_Remembered(name, password) == 1) {
        rc = 0;
    } else {
        int64_t now = clockHook();
        const char *why = "";
        int64_t wait = refusedFor(userKey(name), address, now, why);
        if (wait > 0) {
            COMM.current_user = nullptr;
            SVC_Printf(SVC_ERROR,
                       "%s User check of '%.10s' from %s refused unverified: %s - paused %d ms\n",
                       DAT_Sysdate(nullptr), name, address.c_str(), why, static_cast<int>(wait));
            pauseHook(static_cast<int>(wait));
            return USR_E_PASSWORD;
        }
        UsrPendingCheck job;
        rc = USR_PrepareCheck(name, password, &job);
        if (rc == USR_PENDING) {
            if (SRV_VerifyLater(job, address.c_str(), userKey(name).c_str(), false) == 0)
                return REQ_PENDING;
            USR_RunPendingCheck(&job);
            rc = USR_FinishCheck(name, &job);
        }
    }
    if (rc < 0) {
        failedCheck(name, rc, address);
    } else {
        passedCheck(name, address);
    }
    return rc;
}

// ---- Set-up helpers ----

// Copies the digits and dots after "CLIENT_IP=" (at most 20) into address; empty without.
void claimedAddress(const char *message, char *address) {
    address[0] = 0;
    const char *p = std::strstr(message, "CLIENT_IP=");
    if (p == nullptr) return;
    p += std::strlen("CLIENT_IP=");
    int n = 0;
    while (n < CTX_CLIENT_ADDRESS_MAX && ((p[n] >= '0' && p[n] <= '9') || p[n] == '.')) {
        address[n] = p[n];
        ++n;
    }
    address[n] = 0;
}

// The web end user's identity: only what a verification on this session has set. Claims in
// the message text that disagree with it are ignored (and noted).
void takeSessionIdentity(const char *session, const char *message) {
    char claimed[CTX_CLIENT_ADDRESS_MAX + 1];
    claimedAddress(message, claimed);
    bool claimsUser = std::strncmp(message, "USERID=", 7) == 0;
    long claimedUser = claimsUser ? std::strtol(message + 7, nullptr, 10) : -1;
    COMM.end_user_id = -1;
    auto it = sessions.find(session);
    if (it == sessions.end()) {
        // No verified end user: a web user who is not logged in (0, not the -1 of a request
        // without a web user, which sees every object). The address is only information, a
        // user id claim is ignored; the 0 that every page of a patron not logged in claims is
        // the expected case, not a notice.
        COMM.end_user_id = 0;
        std::snprintf(COMM.client_address, sizeof COMM.client_address, "%s", claimed);
        if (claimsUser && claimedUser != 0)
            SVC_Printf(SVC_ERROR, "%s Web session without a verified patron: USERID=%ld ignored\n",
                       DAT_Sysdate(nullptr), claimedUser);
        return;
    }
    it->second.last_use = DAT_Now();
    COMM.end_user_id = it->second.user;
    std::snprintf(COMM.client_address, sizeof COMM.client_address, "%s", it->second.address);
    if ((claimsUser && claimedUser != it->second.user) ||
        (claimed[0] != 0 && std::strcmp(claimed, it->second.address) != 0))
        SVC_Printf(SVC_ERROR, "%s Web session of patron %d: disagreeing identity text ignored\n",
                   DAT_Sysdate(nullptr), static_cast<int>(it->second.user));
}

// The files a web session's catalogue searches may name: the public catalogue's titles,
// holdings, items, authorities, classification and objects. Patrons, their loans, holds, cash and profiles,
// orders and anything else stay out of its reach; a request that names no file searches the
// pool's titles.
bool webPublicFile() {
    if (COMM.current_file == nullptr) return true;
    if (COMM.current_pool == nullptr) return false;
    for (const char *type : {"BIBLS", "HOLDG", "ITEMS", "AUTHS", "SUBJS", "CLASS", "OBJTS"}) {
        const char *name = GEN_ADName(COMM.current_pool->names, type);
        if (name != nullptr && std::strcmp(name, COMM.current_file->name) == 0) return true;
    }
    return false;
}

void readHeader(int32_t length, const char *record, MessageHeader *header) {
    IFC_IniHdr(header);
    int32_t unread = length < 0 ? 0 : (length > IFC_HDR_LEN ? IFC_HDR_LEN : length);
    const char *cursor = record;
    IFC_GetHdr(unread, cursor, header);
}

// Replaces every "&<i>" of text (capacity 201) by value, staying within 200 characters.
void replacePlaceholder(char *text, int i, const char *value) {
    char mark[16];
    std::snprintf(mark, sizeof mark, "&%d", i);
    std::string s = text;
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = s.find(mark, at)) != std::string::npos; at = hit + std::strlen(mark)) {
        // "&1" must not match the start of "&10".
        char next = s.c_str()[hit + std::strlen(mark)];
        out.append(s, at, hit - at);
        if (next >= '0' && next <= '9') {
            out.append(mark);
        } else {
            out.append(value);
        }
    }
    out.append(s, at, std::string::npos);
    std::snprintf(text, IFC_W_ERROR_TEXT + 1, "%s", out.c_str());
}

// The system set-up of a request when the one at start-up failed (a table or dictionary
// missing): tried again at most once a second, since it reads every dictionary; the requests
// in between get the result of the last try.
int retriedSysInit() {
    static time_t lastTry = -1;
    static int lastResult = 0;
    time_t now = DAT_Now();
    if (now != lastTry || lastResult >= 0) {
        lastResult = REQ_SysInit();
        lastTry = now;
    }
    return lastResult;
}

} // namespace

// ---- Table look-up ----

namespace {
// The code looked up last and its row: a request looks its code up more than once.
char lastCode[6] = "";
const ServiceEntry *lastEntry = nullptr;

const ServiceEntry *findEntry(const char *code);

// Whether code begins with the at most five characters of lastCode (strncmp of five).
bool sameAsLast(const char *code) {
    for (int i = 0; i < 5; ++i) {
        if (lastCode[i] != code[i]) return false;
        if (code[i] == 0) return true;
    }
    return true;
}
} // namespace

const ServiceEntry *REQ_FindEntry(const char *code) {
    if (lastCode[0] != 0 && sameAsLast(code)) return lastEntry;
    const ServiceEntry *entry = findEntry(code);
    size_t n = strnlen(code, 5);
    std::memcpy(lastCode, code, n);
    lastCode[n] = 0;
    lastEntry = entry;
    return entry;
}

namespace {
const ServiceEntry *findEntry(const char *code) {
    // A binary search over the rows in code order (a plain scan should the table ever lose
    // its order).
    static const bool ordered = std::is_sorted(ServTab, ServTab + REQ_TABLE_ROWS,
                                               [](const ServiceEntry &a, const ServiceEntry &b) {
                                                   return std::strncmp(a.code, b.code, 5) < 0;
                                               });
    if (ordered) {
        const ServiceEntry *row = std::lower_bound(
            ServTab, ServTab + REQ_TABLE_ROWS, code,
            [](const ServiceEntry &e, const char *c) { return std::strncmp(e.code, c, 5) < 0; });
        if (row != ServTab + REQ_TABLE_ROWS && std::strncmp(row->code, code, 5) == 0) return row;
    } else {
        for (int i = 0; i < REQ_TABLE_ROWS; ++i)
            if (std::strncmp(ServTab[i].code, code, 5) == 0) return &ServTab[i];
    }
    if (testRow.code[0] != 0 && std::strncmp(testRow.code, code, 5) == 0) return &testRow;
    return nullptr;
}
} // namespace

namespace {
// Handlers registered at start-up, one slot per row of ServTab.
ServiceHandler registered[512];
static_assert(sizeof registered / sizeof registered[0] >= 260, "one slot per dispatch row");
} // namespace

ServiceHandler REQ_Handler(const ServiceEntry *entry) {
    if (entry == nullptr) return nullptr;
    if (entry->handler != nullptr) return entry->handler;
    if (entry >= ServTab && entry < ServTab + REQ_TABLE_ROWS) return registered[entry - ServTab];
    return nullptr;
}

int REQ_Register(const char *code, ServiceHandler handler) {
    if (code == nullptr) return REQ_E_NOSERVICE;
    for (int i = 0; i < REQ_TABLE_ROWS; ++i)
        if (std::strncmp(ServTab[i].code, code, 5) == 0 && std::strlen(code) == 5) {
            registered[i] = handler;
            return 0;
        }
    return REQ_E_NOSERVICE;
}

int REQ_WebAllows(const char *code, const char *action) {
    if (code == nullptr) return 0;
    if (action == nullptr) action = "";
    for (const WebEntry *w = REQ_WebTab; w->code[0] != 0; ++w) {
        if (std::strncmp(code, w->code, std::strlen(w->code)) != 0) continue;
        if (w->action == nullptr || std::strncmp(action, w->action, std::strlen(w->action)) == 0)
            return 1;
    }
    return 0;
}

int REQ_DefaultPermission(const char *application) {
    if (application == nullptr) return -1;
    for (const ApplicationDefault &a : APPLICATIONS)
        if (std::strcmp(a.id, application) == 0) return a.permission;
    return -1;
}

// ---- Messages ----

void put_hdrmessage(const char *module, MessageHeader *header, int result) {
    int n = result < 0 ? -result : result;
    header->error_code = n <= 99 ? n : IFC_ERROR_CODE_LONG;
    if (header->error_control_id == 0) header->error_control_id = n;
    std::strcpy(header->error_alpha, "L");
    // A refusal with a text of its own (the job that holds the pool) says it once.
    if (header->error_text[0] == 0 && COMM.refusal_text[0] != 0)
        std::snprintf(header->error_text, sizeof header->error_text, "%s", COMM.refusal_text);
    COMM.refusal_text[0] = 0;
    if (header->error_text[0] == 0) {
        const char *text = MSG_Text(module, n);
        size_t length = strnlen(text, sizeof header->error_text - 1);
        std::memcpy(header->error_text, text, length);
        header->error_text[length] = 0;
    }
    for (int i = 1;; ++i) {
        const char *value = IFC_GetMesgParm(header, i - 1);
        if (value == nullptr) break;
        std::string copy = value; // the codec's buffer is reused by the next call
        replacePlaceholder(header->error_text, i, copy.c_str());
    }
}

void REQ_Message(char *record, int result) {
    if (result == 0) return;
    MessageHeader header;
    IFC_IniHdr(&header);
    int32_t unread = IFC_HDR_LEN;
    const char *in = record;
    IFC_ClientGetHdr(unread, in, &header);
    char module[4];
    std::snprintf(module, sizeof module, "%.3s", record);
    put_hdrmessage(result < 0 ? "Common" : module, &header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutHdr(written, out, &header);
}

// ---- Set-up ----

int REQ_SysInit() {
    return SYS_INI(nullptr);
}

int REQ_GenInit(int32_t length, const char *record, uint16_t flags, uint16_t permission) {
    // Nothing of an earlier request survives into this one.
    COMM.current_user = nullptr;
    COMM.client_address[0] = 0;
    MessageHeader header;
    readHeader(length, record, &header);

    int rc = SYS_GEN(header.library, header.con_lng, flags);
    if (rc < 0) return rc;

    const char *application = SRV_GetApplication();
    if (application == nullptr) return REQ_E_APPLICATION;
    int fallback = REQ_DefaultPermission(application);
    if (fallback < 0) {
        SVC_Printf(SVC_ERROR, "%s Request %.5s from unknown application '%.20s' - refused\n",
                   DAT_Sysdate(nullptr), header.service, application);
        return REQ_E_APPLICATION;
    }
    int needed = permission != 0 ? permission : fallback;
    if (needed == REQ_RIGHT_FILE) needed = USR_FileRight(COMM.current_pool, COMM.current_file);

    const char *session = SRV_GetSessionId();
    if (std::strcmp(application, "WWW") == 0) {
        // A web session acts for its verified patron only: the web codes, the verification
        // and the handlers that answer for that patron alone, always under a session id.
        // The patron look-up without action and PIN is a login of a patron the web server
        // authenticated itself: only the service user marked as the web front end may make
        // it, never a staff user with the circulation right nor one with the web right alone.
        const bool remoteLogin = std::strncmp(header.service, "C0106", 5) == 0 &&
                                 header.action[std::strspn(header.action, " ")] == 0;
        if (session == nullptr || (REQ_WebAllows(header.service, header.action) == 0 && !remoteLogin)) {
            SVC_Printf(SVC_ERROR, "%s Web request %.5s %.10s %s - refused\n", DAT_Sysdate(nullptr),
                       header.service, header.action,
                       session == nullptr ? "without a session id" : "outside the web codes");
            return REQ_E_PERMISSION;
        }
        const bool search =
            std::strncmp(header.service, "C10", 3) == 0 || std::strncmp(header.service, "C0140", 5) == 0;
        if (search && !webPublicFile()) {
            SVC_Printf(SVC_ERROR, "%s Web request %.5s on %.10s - refused: not a public file\n",
                       DAT_Sysdate(nullptr), header.service, header.library);
            return REQ_E_PERMISSION;
        }
        // Outside the web codes the handler answers for the session's patron alone, or
        // searches the public catalogue: the web right stands in for the row's.
        if (std::strncmp(header.service, "C90", 3) != 0)
            needed = remoteLogin ? USR_RIGHT_WEB_FRONT_END : USR_RIGHT_WEB;
    }
    // The web administration's session id only keeps its result sets: its requests come from
    // the administrator, with no web end user (every object visible, as without an id).
    if (session != nullptr && std::strcmp(application, "WAD") != 0)
        takeSessionIdentity(session, header.message_text);

    // A permission is only ever tested against the user this request names.
    if ((flags & REQ_USER) != 0 || needed != 0) {
        rc = checkUser(header.user_name, header.user_password, header.message_text);
        if (rc != 0) return rc;
        if (REQ_FrontEnd()) SRV_NoteFrontEnd(header.user_name);
        if (SRV_NoteUserCheck(header.user_name) != 0) {
            std::snprintf(COMM.refusal_text, sizeof COMM.refusal_text,
                          "This address holds its connections already");
            return REQ_E_PERMISSION;
        }
        // A front end serving many people names the end user's address behind it; it counts
        // only from a service user marked so (the web session's identity set it already).
        if (COMM.client_address[0] == 0 && REQ_FrontEnd())
            claimedAddress(header.message_text, COMM.client_address);
    }

    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", COMM.default_sublibrary);
    if ((flags & REQ_STORAGE) != 0) {
        char sublibrary[6] = "";
        rc = USP_Get(header.user_name, sublibrary, nullptr, nullptr);
        if (rc < 0) return rc;
        size_t n = std::strlen(sublibrary);
        while (n > 0 && sublibrary[n - 1] == ' ')
            sublibrary[--n] = 0;
        if (n > 0) std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sublibrary);
    }

    if (needed == 0) return 0;
    // The look-up of a patron's number by his key (C0106 with an action other than VERIFY,
    // which is not the web's login either) tells no more than the patron list: it takes the
    // list's rights, so that the acquisitions desk can name a routing list's member.
    if (needed == USR_RIGHT_CIRCULATION && std::strncmp(header.service, "C0106", 5) == 0 &&
        header.action[std::strspn(header.action, " ")] != 0 && !IFC_IsAction(header.action, "VERIFY"))
        needed = REQ_RIGHT_PATRON_LIST;
    if (needed == REQ_RIGHT_PATRON_LIST)
        return USR_CheckPerm(COMM.current_user, USR_RIGHT_CIRCULATION) == 0
                   ? 0
                   : USR_CheckPerm(COMM.current_user, USR_RIGHT_ACQUISITIONS);
    return USR_CheckPerm(COMM.current_user, needed);
}

namespace {

constexpr int kMessageTextAt = IFC_HDR_LEN - IFC_W_MESSAGE_TEXT;

// Whether the request's message text asks to hold back its answer itself ("HOLD=SELF"): a
// front end that serves many people (Kiosk) then gets a held-back reply at once, with the
// time to hold its own answer ("HOLD=<ms>" in the reply's message text), and its connection
// to Server waits for nothing meanwhile. Codes of the short header carry no message text.
bool holdsItself(int32_t length, const char *record) {
    if (length < IFC_HDR_LEN || std::strncmp(record, "C30", 3) == 0) return false;
    std::string text(record + kMessageTextAt, IFC_W_MESSAGE_TEXT);
    return text.find("HOLD=SELF") != std::string::npos;
}

// The hold asked for the reply, handed to the client in the reply's message text.
void handOverHold(int32_t length, char *record) {
    if (length < IFC_HDR_LEN) return;
    int ms = SRV_TakeHold();
    if (ms <= 0) return;
    char text[IFC_W_MESSAGE_TEXT + 1];
    std::snprintf(text, sizeof text, "HOLD=%-*d", IFC_W_MESSAGE_TEXT - 5, ms);
    std::memcpy(record + kMessageTextAt, text, IFC_W_MESSAGE_TEXT);
}

} // namespace

int REQU_Service(int32_t &length, char *record) {
    // A refused check on a front end's connection (a machine's wrong login behind Kiosk) is
    // handed over with its hold as well: held on Server, it would keep the front end's call,
    // and the other machines waiting for it, for up to 2 s.
    bool ownHold = false, frontEndHold = SRV_FrontEndConnection() != nullptr && holdsItself(length, record);
    int result = 0;
    if (!COMM.initialised) result = retriedSysInit();
    if (result >= 0) {
        const ServiceEntry *entry = REQ_FindEntry(record);
        if (entry == nullptr) {
            result = REQ_E_NOSERVICE;
        } else {
            result = REQ_GenInit(length, record, entry->flags, entry->permission);
            if (result == REQ_PENDING) return 0; // served again once the check is verified
            if (result >= 0) {
                ServiceHandler handler = REQ_Handler(entry);
                // Asked only of a front end marked so, whose login has passed.
                ownHold = REQ_FrontEnd() && holdsItself(length, record);
                if (handler != nullptr) {
                    // The handler writes its reply within the reply capacity: a writer that
                    // would pass it writes nothing, and the reply is refused as too long.
                    IfcWindow outer = IFC_OpenWindow(record, REQ_REPLY_CAPACITY);
                    handler(length, record);
                    bool overrun = IFC_CloseWindow(outer);
                    if (!overrun && length >= 0 && length <= REQ_REPLY_CAPACITY) {
                        if (ownHold) handOverHold(length, record);
                        return 0;
                    }
                    SVC_Printf(SVC_ERROR, "%s Reply to %.5s does not fit %d characters - refused\n",
                               DAT_Sysdate(nullptr), record, static_cast<int>(REQ_REPLY_CAPACITY));
                    result = REQ_E_REPLY_TOO_LONG;
                } else {
                    result = REQ_E_NOHANDLER;
                }
            }
        }
    }

    // Header-only reply with the message of the failure.
    MessageHeader header;
    readHeader(length, record, &header);
    if (COMM.message_table.loaded) MSG_Get(header.con_lng);
    put_hdrmessage("Common", &header, result < 0 ? result : -result);
    int32_t written = 0;
    char *out = record;
    IFC_PutHdr(written, out, &header);
    if (SRV_RequestSettings().trace_requests)
        IFC_DispHdrTo(&header, [](const char *text, size_t n) { SVC_Write(text, n, SVC_TRAFFIC); });
    length = written;
    if (ownHold || frontEndHold) handOverHold(length, record);
    return 0;
}

// ---- Web sessions ----

void REQ_SetSessionUser(int32_t userId) {
    const char *session = SRV_GetSessionId();
    if (session == nullptr) return;
    makeRoomForSession();
    SessionIdentity &id = sessions[session];
    id.user = userId;
    std::snprintf(id.address, sizeof id.address, "%.20s", COMM.client_address);
    id.last_use = DAT_Now();
    COMM.end_user_id = userId;
}

void REQ_FailedCheck(const char *who, int result) {
    failedCheck(who != nullptr ? who : "", result < 0 ? result : -result, requestAddress(nullptr));
}

void REQ_ClearSessions() {
    sessions.clear();
}

// ---- Tests ----

void REQ_TestRow(const char *code, ServiceHandler handler, uint16_t flags, uint16_t permission) {
    testRow = ServiceEntry{};
    lastCode[0] = 0; // the row looked up last may be this one
    if (code == nullptr) return;
    std::snprintf(testRow.code, sizeof testRow.code, "%.5s", code);
    testRow.handler = handler;
    testRow.flags = flags;
    testRow.permission = permission;
}

void REQ_SetPauseHook(void (*pause)(int ms)) {
    pauseHook = pause != nullptr ? pause : holdReply;
}

void REQ_ClearFailures() {
    byPair.clear();
    byAddress.clear();
    byUser.clear();
}

void REQ_SetClockHook(int64_t (*now)()) {
    clockHook = now != nullptr ? now : SRV_NowMs;
}
