// Kiosk's calls to Server: the request header, the call through the client call with its
// transport failures as Common texts, the error line, the list lines of a reply, the SIP2
// language numbers; and the login (93), the one handler of this issue that asks Server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "programs/sip2/sip2.h"
#include "server/dictionary/program_log.h"
#include "server/codecs/gen/c01.h"
#include "server/core/client/clt.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/frame/frame.h"
#include "server/frame/task.h"

namespace {

// The SIP2 language numbers 0 to 27 and the system's language codes.
const char *const kLanguages[] = {"ENG", "ENG", "FRE", "GER", "ITA", "DUT", "SWE", "FIN", "SPA", "DAN",
                                  "POR", "CAN", "NOR", "HEB", "JAP", "RUS", "ARA", "POL", "GRE", "CHN",
                                  "KOR", "NAS", "TAM", "MAL", "UKE", "ICE", "BEL", "TAI"};
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

int (*callStub)(char *, int32_t &) = nullptr;

// The hold Server handed over with the reply of the last call ("HOLD=<ms>" in its message
// text), taken by the message's service before the task can switch again.
int handedHold = 0;
constexpr int kLongestHold = 60 * 1000;

int replyHold(const char *reply, int32_t length) {
    if (length < IFC_HDR_LEN) return 0;
    const char *text = reply + IFC_HDR_LEN - IFC_W_MESSAGE_TEXT;
    if (std::strncmp(text, "HOLD=", 5) != 0) return 0;
    long ms = std::strtol(text + 5, nullptr, 10);
    return ms > 0 ? static_cast<int>(std::min<long>(ms, kLongestHold)) : 0;
}

// Messages served as tasks call Server side by side, each on a connection of its own, kept
// open for the next call when it ends; Server lets one address hold MaxPerAddress connections
// (10 by default), so at most kMaxCalls are under way at once and the others wait for their
// turn in order. The machines' logins take turns of their own, kMaxLoginCalls at once, so that
// a flood of wrong logins (Server holds each answer back) never holds up the other messages;
// of the logins waiting, the machine with the fewest wrong logins lately goes first.
constexpr int kMaxCalls = 8;
constexpr int kMaxLoginCalls = 8;
std::vector<ClientConnection> idleConnections;
constexpr int64_t kTurnWaitMs = 3600 * 1000; // granted when a call ends, long before

// A message waiting for its turn; a call that ends hands its turn to the next waiter (the
// count stays with the turn), so that two calls ending before a waiter runs give turns to
// two waiters, and every free turn has a waiter while any waits.
struct TurnWaiter {
    FrameTask *task;
    int weight; // of logins: the machine's wrong logins lately; the lightest goes first
    bool granted;
};

struct Turns {
    int most;
    int underWay = 0;
    std::deque<TurnWaiter *> waiting; // in arrival order
    // The waiter to go next: the lightest, the earliest among equals.
    std::deque<TurnWaiter *>::iterator next() {
        auto best = waiting.begin();
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if ((*it)->weight < (*best)->weight) best = it;
        return best;
    }
};
Turns messageTurns{kMaxCalls, 0, {}};
Turns loginTurns{kMaxLoginCalls, 0, {}};
// Wrong logins per machine address lately (a right one clears it); at most 4096 addresses.
std::unordered_map<std::string, int> wrongLogins;

// The calls' load over the run, told at the stop: the time weighted calls under way, over the
// whole run and while more than kMaxCalls messages were at their calls (waiting for a turn or
// under way), when every turn should be in use.
struct CallLoad {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    double seconds = 0, callSeconds = 0;
    double crowdedSeconds = 0, crowdedCallSeconds = 0;
};
CallLoad callLoad;

// Called before every change of the turns' counts: the time since the last change is added
// with the counts it had.
void noteLoad() {
    auto now = std::chrono::steady_clock::now();
    double d = std::chrono::duration<double>(now - callLoad.last).count();
    callLoad.last = now;
    int underWay = messageTurns.underWay + loginTurns.underWay;
    size_t atCalls = static_cast<size_t>(underWay) + messageTurns.waiting.size() + loginTurns.waiting.size();
    callLoad.seconds += d;
    callLoad.callSeconds += d * underWay;
    if (atCalls > static_cast<size_t>(kMaxCalls)) {
        callLoad.crowdedSeconds += d;
        callLoad.crowdedCallSeconds += d * underWay;
    }
}

void grantTurns(Turns &turns) {
    while (!turns.waiting.empty() && turns.underWay < turns.most) {
        noteLoad();
        auto at = turns.next();
        TurnWaiter *next = *at;
        turns.waiting.erase(at);
        ++turns.underWay;
        next->granted = true;
        next->task->Wake();
    }
}

// A turn to call Server, held for the call; outside a task (one call at a time) at once.
class CallTurn {
public:
    explicit CallTurn(Turns &turns, int weight = 0) : turns_(turns) {
        FrameTask *me = FrameTask::Running();
        if (me == nullptr) return;
        noteLoad();
        if (turns_.underWay < turns_.most && turns_.waiting.empty()) {
            ++turns_.underWay;
            counted_ = true;
            return;
        }
        TurnWaiter waiter{me, weight, false};
        turns_.waiting.push_back(&waiter);
        while (!waiter.granted)
            if (FrameTask::Await(-1, 0, SRV_FrameNowMs() + kTurnWaitMs) < 0) break;
        if (!waiter.granted) {
            // Cancelled: the call goes ahead and fails at its first wait, holding no turn.
            noteLoad();
            turns_.waiting.erase(std::find(turns_.waiting.begin(), turns_.waiting.end(), &waiter));
            return;
        }
        counted_ = true;
    }
    ~CallTurn() {
        if (!counted_) return;
        noteLoad();
        --turns_.underWay;
        grantTurns(turns_);
    }
    CallTurn(const CallTurn &) = delete;
    CallTurn &operator=(const CallTurn &) = delete;

private:
    Turns &turns_;
    bool counted_ = false;
};

void copyCut(char *target, size_t size, const char *text) {
    std::snprintf(target, size, "%s", text != nullptr ? text : "");
}

// One list line (without its four length digits, n characters) as the texts of its columns
// joined by one blank.
std::string lineText(const char *p, int32_t n) {
    int columns = STR_Digits(p, 3, n);
    if (columns <= 0) return "";
    int32_t at = 4; // the column count and the layout character
    std::string text;
    for (int c = 0; c < columns && at + 4 <= n; ++c) {
        int width = STR_Digits(p + at, 4, n - at);
        if (width < 0) break;
        int32_t textLength = width > 13 ? width - 13 : 0;
        if (at + 13 + textLength > n) textLength = n - at - 13 > 0 ? n - at - 13 : 0;
        std::string column;
        if (textLength > 0) {
            std::vector<char> cell(static_cast<size_t>(textLength) + 1, 0);
            int32_t unread = textLength;
            const char *cursor = p + at + 13;
            IFC_GetUtfString(unread, cursor, textLength, cell.data());
            column = cell.data();
        }
        if (c > 0) text += ' ';
        text += column;
        at += width > 13 ? width : 13;
    }
    return text;
}

} // namespace

void SIP2_SetCallStub(int (*stub)(char *buffer, int32_t &length)) { callStub = stub; }

CallLoadFigures SIP2_CallLoad() {
    noteLoad();
    CallLoadFigures f;
    f.seconds = callLoad.seconds;
    f.calls = callLoad.seconds > 0 ? callLoad.callSeconds / callLoad.seconds : 0;
    f.crowded_seconds = callLoad.crowdedSeconds;
    f.crowded_calls = callLoad.crowdedSeconds > 0 ? callLoad.crowdedCallSeconds / callLoad.crowdedSeconds : 0;
    return f;
}

// The machine's address is the request's end user address: a message parked on its Server
// call takes it along in its request context.
void SIP2_SetMachineAddress(const char *address) {
    copyCut(COMM.client_address, sizeof COMM.client_address, address);
}

void DBA_Prepare(MessageHeader &header, const char *code, const char *institution) {
    copyCut(header.service, sizeof header.service, code);
    copyCut(header.con_lng, sizeof header.con_lng, PAR_GetString(PAR_MAINSET, "Korvella", "Language"));
    const char *library = "";
    if (institution != nullptr && institution[0] != 0)
        library = PAR_GetString(PAR_MAINSET, "Institutes", institution);
    if (library[0] == 0) library = PAR_GetString(PAR_MAINSET, "Korvella", "Library");
    copyCut(header.library, sizeof header.library, library);
    copyCut(header.user_name, sizeof header.user_name, PAR_GetString(PAR_MAINSET, "Korvella", "User"));
    copyCut(header.user_password, sizeof header.user_password,
            PAR_GetString(PAR_MAINSET, "Korvella", "Password"));
    // Server hands a held-back reply (a wrong PIN's) over at once with its time, which the
    // machine's answer then waits on its row: no call turn and no connection wait meanwhile.
    if (COMM.client_address[0] != 0)
        std::snprintf(header.message_text, sizeof header.message_text, "CLIENT_IP=%s HOLD=SELF",
                      COMM.client_address);
}

void DBA_ErrorLog(const MessageHeader &header, int messageId) {
    const char *name = SIP2_ReqName(messageId);
    char line[PLOG_LINE];
    std::snprintf(line, sizeof line, "%s - %s (%s) ERROR %ld [%s]", DAT_Sysdate(nullptr),
                  name != nullptr ? name : "", header.service,
                  static_cast<long>(header.error_control_id), header.error_text);
    PLOG_Text(line, 0);
}

int SIP2_TakeServerHold() {
    int ms = handedHold;
    handedHold = 0;
    return ms;
}

int SIP2_CallServer(char *buffer, int32_t &length, std::string &screen) {
    CallTurn turn(messageTurns);
    handedHold = 0;
    if (callStub != nullptr) {
        int rc = callStub(buffer, length);
        if (rc != 0) screen = MSG_Text("Common", rc < 0 ? -rc : rc);
        else handedHold = replyHold(buffer, length);
        return rc;
    }
    // A call takes a kept connection when one is free: at most kMaxCalls and kMaxLoginCalls
    // are ever open.
    ClientConnection kept;
    if (!idleConnections.empty()) {
        kept = std::move(idleConnections.back());
        idleConnections.pop_back();
    }
    int rc = CLT_CallServerKept(kept, buffer, &length, "Communication", SIP2_SERVER_BUFFER - 1);
    if (kept.socket >= 0) idleConnections.push_back(std::move(kept));
    if (rc != 0) screen = MSG_Text("Common", rc < 0 ? -rc : rc);
    else handedHold = replyHold(buffer, length);
    return rc;
}

int SIP2_CallServerAsFrontEnd(char *buffer, int32_t &length, std::string &screen) {
    if (callStub != nullptr) return SIP2_CallServer(buffer, length, screen);
    const std::string machine = COMM.client_address;
    CallTurn turn(loginTurns, wrongLogins.count(machine) != 0 ? wrongLogins[machine] : 0);
    handedHold = 0;
    // Kiosk's own session start goes first on the same connection: its user, marked as a
    // front end, makes Server count the machine's wrong password by the machine's address.
    auto own = std::make_unique<C0101Message>();
    IFC_IniC0101(own.get());
    DBA_Prepare(own->header, "C0101", nullptr);
    std::vector<char> first(static_cast<size_t>(SIP2_SERVER_BUFFER), 0);
    char *out = first.data();
    int32_t n = 0;
    IFC_PutC0101(n, out, own.get(), 1);
    std::memset(own->header.user_password, 0, sizeof own->header.user_password);
    std::vector<ClientExchange> calls(2);
    calls[0].request.assign(first.data(), static_cast<size_t>(n));
    std::fill(first.begin(), first.end(), '\0');
    calls[1].request.assign(buffer, static_cast<size_t>(length));
    ClientConnection kept;
    if (!idleConnections.empty()) {
        kept = std::move(idleConnections.back());
        idleConnections.pop_back();
    }
    int rc = CLT_CallServerPipelined(kept, calls, "Communication", SIP2_SERVER_BUFFER - 1);
    std::fill(calls[0].request.begin(), calls[0].request.end(), '\0');
    std::fill(calls[1].request.begin(), calls[1].request.end(), '\0');
    if (kept.socket >= 0) idleConnections.push_back(std::move(kept));
    if (rc == 0) {
        std::memcpy(buffer, calls[1].reply.data(), calls[1].reply.size());
        length = static_cast<int32_t>(calls[1].reply.size());
        handedHold = replyHold(buffer, length);
        MessageHeader header;
        IFC_IniHdr(&header);
        int32_t unread = length;
        const char *in = buffer;
        IFC_ClientGetHdr(unread, in, &header);
        if (header.error_code == 0 && header.error_control_id == 0) {
            wrongLogins.erase(machine);
        } else {
            if (wrongLogins.size() >= 4096 && wrongLogins.count(machine) == 0) wrongLogins.clear();
            ++wrongLogins[machine];
        }
    }
    if (rc != 0) screen = MSG_Text("Common", rc < 0 ? -rc : rc);
    return rc;
}

int SIP2_VembaLines(const char *text, int32_t length, std::vector<std::string> &list, bool dropFirst) {
    list.clear();
    int32_t at = 0;
    while (at + 4 <= length) {
        int lineLength = STR_Digits(text + at, 4, length - at);
        if (lineLength <= 0) break;
        int32_t n = lineLength - 4;
        if (n < 0) break;
        if (at + 4 + n > length) n = length - at - 4;
        try {
            list.push_back(lineText(text + at + 4, n));
        } catch (const std::bad_alloc &) {
            return -451;
        }
        at += 4 + n;
    }
    if (dropFirst && !list.empty()) list.erase(list.begin());
    return 0;
}

std::string SIP2_Language(const char *field) {
    int number = 0;
    for (const char *p = field; p != nullptr && *p >= '0' && *p <= '9'; ++p)
        number = number * 10 + (*p - '0');
    if (number >= 0 && number < kLanguageCount) return kLanguages[number];
    return PAR_GetString(PAR_MAINSET, "Korvella", "Language");
}

std::string SIP2_LangCode(const char *language) {
    std::string code = "000";
    for (int i = 0; i < kLanguageCount; ++i)
        if (language != nullptr && strcasecmp(kLanguages[i], language) == 0) {
            char n[8];
            std::snprintf(n, sizeof n, "%03d", i);
            code = n;
        }
    return code;
}

// ---- Login (93 -> 94) ----

int SIP2_Login(int responseId, char *buffer, int32_t &length, Sip2Session &session) {
    const char *cursor = buffer + 2 + 2; // message id, user id and password algorithms
    int32_t remaining = length > 4 ? length - 4 : 0;
    if (length < 4) cursor = buffer + length;
    std::string user, password, location;
    SIP2_ReadField("CN", cursor, remaining, user);
    SIP2_ReadField("CO", cursor, remaining, password);
    SIP2_ReadField("CP", cursor, remaining, location);

    char ok = '0';
    auto request = std::make_unique<C0101Message>();
    IFC_IniC0101(request.get());
    DBA_Prepare(request->header, "C0101", nullptr);
    copyCut(request->header.user_name, sizeof request->header.user_name, user.c_str());
    copyCut(request->header.user_password, sizeof request->header.user_password, password.c_str());
    std::fill(password.begin(), password.end(), '\0');

    std::vector<char> data(static_cast<size_t>(SIP2_SERVER_BUFFER), 0);
    char *out = data.data();
    int32_t n = 0;
    IFC_PutC0101(n, out, request.get(), 1);
    std::memset(request->header.user_password, 0, sizeof request->header.user_password);
    std::string screen;
    int rc = SIP2_CallServerAsFrontEnd(data.data(), n, screen);
    if (rc == 0) {
        char *in = data.data();
        IFC_GetC0101(n, in, request.get(), 1);
        if (request->header.error_code == 0) ok = '1';
        else DBA_ErrorLog(request->header, 93);
        rc = request->header.error_code;
    }
    session.logged_in = ok == '1';

    char id[4];
    std::snprintf(id, sizeof id, "%02d", responseId % 100);
    buffer[0] = id[0];
    buffer[1] = id[1];
    buffer[2] = ok;
    length = 3;
    buffer[length] = 0;
    return rc;
}
