// The SIP2 message layer: message id, error detection (sequence number and checksum), the
// message table and its dispatch, fields, the trace, and the handlers that need no Server.
#include "programs/sip2/sip2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/dictionary/program_log.h"
#include "server/frame/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

int resendRequest(int, char *buffer, int32_t &length, Sip2Session &session);
int acsResend(int, char *buffer, int32_t &length, Sip2Session &session);
int feePaid(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int itemStatusUpdate(int responseId, char *buffer, int32_t &length, Sip2Session &session);

// The settings of the layer, read at the first message.
struct Settings {
    bool read = false;
    char delimiter = '|';
    bool errorDetection = false;
    int debugLevel = 0;
} settings;

void readSettings() {
    if (settings.read) return;
    const char *d = PAR_GetString(PAR_MAINSET, "SelfCheck", "DELIMITER");
    settings.delimiter = d[0] != 0 ? d[0] : '|';
    settings.errorDetection = PAR_GetString(PAR_MAINSET, "SelfCheck", "ErrorDetection")[0] == 'Y';
    settings.debugLevel = PAR_GetInt(PAR_MAINSET, "SelfCheck", "DebugLevel");
    settings.read = true;
}

// The two-digit id: leading blanks skipped, digits up to the first other character; 0 with
// fewer than two characters.
int readMessageId(const char *buffer, int32_t length) {
    if (length < 2) return 0;
    int i = 0;
    while (i < 2 && buffer[i] == ' ')
        ++i;
    int id = 0;
    for (; i < 2 && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        id = id * 10 + (buffer[i] - '0');
    return id;
}

// The sequence digit of a message ending in AY, one character, AZ and four characters; 0
// for none.
char sequenceNumber(const char *buffer, int32_t length) {
    if (length >= 9 && buffer[length - 9] == 'A' && buffer[length - 8] == 'Y')
        return buffer[length - 7];
    return 0;
}

enum class Check { Absent, Good, Bad };

// A message ending in AZ and four characters: the four are cut off and compared with the
// checksum of the rest exactly (upper-case digits only).
Check checkChecksum(char *buffer, int32_t &length) {
    if (length < 6 || buffer[length - 6] != 'A' || buffer[length - 5] != 'Z') return Check::Absent;
    std::string received(buffer + length - 4, 4);
    length -= 4;
    buffer[length] = 0;
    return received == SIP2_Checksum(buffer, length) ? Check::Good : Check::Bad;
}

// Appends AY and the sequence digit (when it is a digit), AZ and the checksum of all before.
void addErrorDetection(char *buffer, int32_t &length, char sequence) {
    if (sequence >= '0' && sequence <= '9') {
        buffer[length++] = 'A';
        buffer[length++] = 'Y';
        buffer[length++] = sequence;
    }
    buffer[length++] = 'A';
    buffer[length++] = 'Z';
    std::string sum = SIP2_Checksum(buffer, length);
    std::memcpy(buffer + length, sum.data(), 4);
    length += 4;
    buffer[length] = 0;
}

// An answer longer than room is cut after its last whole field (its last delimiter), or at
// room when no delimiter lies within it.
void fitAnswer(char *buffer, int32_t &length, int32_t room) {
    if (length <= room) return;
    int32_t cut = room;
    for (int32_t i = room - 1; i >= 0; --i)
        if (buffer[i] == settings.delimiter) {
            cut = i + 1;
            break;
        }
    length = cut;
    buffer[length] = 0;
}

// Appends raw characters when they fit.
bool append(char *buffer, int32_t &length, const char *text, size_t n) {
    if (length + static_cast<int32_t>(n) > SIP2_DATA) return false;
    std::memcpy(buffer + length, text, n);
    length += static_cast<int32_t>(n);
    buffer[length] = 0;
    return true;
}

bool append(char *buffer, int32_t &length, const std::string &text) {
    return append(buffer, length, text.data(), text.size());
}

// A cursor over a message: fixed fields by width, variable fields by code.
struct Reader {
    const char *cursor;
    int32_t remaining;
    Reader(const char *buffer, int32_t length) : cursor(buffer), remaining(length) {}
    std::string fixed(int width) {
        int32_t n = width < remaining ? width : remaining;
        std::string s(cursor, static_cast<size_t>(n));
        cursor += n;
        remaining -= n;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    bool field(const char *code, std::string &value) {
        return SIP2_ReadField(code, cursor, remaining, value);
    }
};

// The answer starts anew at the buffer's first character with the response id.
void startAnswer(char *buffer, int32_t &length, int responseId) {
    char id[8];
    std::snprintf(id, sizeof id, "%02d", responseId % 100);
    length = 0;
    append(buffer, length, id, 2);
}

} // namespace

const Sip2MessageEntry SIP2_Messages[] = {
    {1, 24, "SIP2_BLOCK_PATRON", SIP2_BlockPatron},
    {9, 10, "SIP2_CHECKIN", SIP2_Checkin},
    {11, 12, "SIP2_CHECKOUT", SIP2_Checkout},
    {35, 36, "SIP2_END_PATRON_SESSION", SIP2_EndPatronSession},
    {37, 38, "SIP2_FEE_PAID", feePaid},
    {15, 16, "SIP2_HOLD", SIP2_Hold},
    {17, 18, "SIP2_ITEM_INFORMATION", SIP2_ItemInformation},
    {19, 20, "SIP2_ITEM_STATUS_UPDATE", itemStatusUpdate},
    {93, 94, "SIP2_LOGIN", SIP2_Login},
    {63, 64, "SIP2_PATRON_INFORMATION", SIP2_PatronInformation},
    {23, 24, "SIP2_PATRON_STATUS", SIP2_PatronStatus},
    {25, 26, "SIP2_PATRON_ENABLE", SIP2_PatronEnable},
    {29, 30, "SIP2_RENEW", SIP2_Renew},
    {65, 66, "SIP2_RENEW_ALL", SIP2_RenewAll},
    {96, 96, "SIP2_SC_RESEND", resendRequest},
    {97, 0, "SIP2_ACS_RESEND", acsResend},
    {99, 98, "SIP2_STATUS", SIP2_Status},
    {-1, -1, nullptr, nullptr},
};

int SIP2_FindMessage(int id) {
    for (int i = 0; SIP2_Messages[i].request_id != -1; ++i)
        if (SIP2_Messages[i].request_id == id) return i;
    return -1;
}

const char *SIP2_ReqName(int id) {
    int row = SIP2_FindMessage(id);
    return row >= 0 ? SIP2_Messages[row].name : nullptr;
}

char SIP2_Delimiter() {
    readSettings();
    return settings.delimiter;
}

void SIP2_ResetSettings() { settings = Settings{}; }

std::string SIP2_Checksum(const char *text, int32_t length) {
    unsigned sum = 0;
    for (int32_t i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(text[i]);
    char out[8];
    std::snprintf(out, sizeof out, "%4.4X", (0u - sum) & 0xFFFFu);
    return out;
}

bool SIP2_ReadField(const char *code, const char *&cursor, int32_t &remaining, std::string &value) {
    int32_t at = -1;
    for (int32_t i = 0; i + 1 < remaining && cursor[i] != 0; ++i)
        if (cursor[i] == code[0] && cursor[i + 1] == code[1]) {
            at = i;
            break;
        }
    if (at < 0) return false;
    remaining -= at + 2;
    const char *p = cursor + at + 2;
    char delimiter = SIP2_Delimiter();
    int32_t n = 0;
    while (n < remaining && n < 255 && p[n] != 0 && p[n] != delimiter)
        ++n;
    value.assign(p, static_cast<size_t>(n));
    cursor = p + n;
    remaining -= n;
    return true;
}

void SIP2_AddField(const char *code, const char *value, int width, char *buffer, int32_t &length) {
    if (value == nullptr) return;
    std::string v(value, strnlen(value, 255));
    if (width > 0) v.resize(static_cast<size_t>(width), ' ');
    std::string field = std::string(code, 2) + v + SIP2_Delimiter();
    append(buffer, length, field);
}

void SIP2_MultiField(const char *code, const std::vector<std::string> &list, char *buffer,
                     int32_t &length, bool split) {
    for (const std::string &entry : list) {
        if (!split) {
            if (!entry.empty()) SIP2_AddField(code, entry.c_str(), 0, buffer, length);
            continue;
        }
        size_t from = 0;
        for (size_t at = entry.find("##"); at != std::string::npos; at = entry.find("##", from)) {
            SIP2_AddField(code, entry.substr(from, at - from).c_str(), 0, buffer, length);
            from = at + 2;
        }
        if (from < entry.size()) SIP2_AddField(code, entry.substr(from).c_str(), 0, buffer, length);
    }
}

void SIP2_Trace(const char *buffer, int32_t length, bool incoming) {
    readSettings();
    if (settings.debugLevel < 1) return;
    // Passwords and PINs are never printed: the values of CO, AC and AD become asterisks,
    // wherever a handler could find them (after a delimiter, or first in the message).
    std::string shown(buffer, static_cast<size_t>(length));
    for (const char *code : {"CO", "AC", "AD"}) {
        bool first = true;
        for (size_t at = shown.find(code); at != std::string::npos; at = shown.find(code, at + 2)) {
            if (!first && at > 0 && shown[at - 1] != settings.delimiter) continue;
            first = false;
            for (size_t i = at + 2; i < shown.size() && i < at + 2 + 255 && shown[i] != settings.delimiter; ++i)
                shown[i] = '*';
        }
    }
    std::string line = incoming ? "\nIncoming: " : "\nOutgoing: ";
    for (char ch : shown) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') line += "<CR>";
        else if (c == 27) line += "<ESC>";
        else if (c == '\n') line += "<LF>";
        else if (c > 31) line += ch;
    }
    if (settings.debugLevel >= 2) {
        line += "        [";
        char hex[8];
        for (char ch : shown) {
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(ch));
            line += hex;
        }
        line += "]";
    }
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

namespace {

// The answer's error detection (or, past two resend requests in a row, none), its fit into
// the buffer, the copy kept for a resend, the trace.
void finishAnswer(Sip2Session &session, char *buffer, int32_t &length, int id, char sequence) {
    if (settings.errorDetection) {
        if (session.repeat > 2) {
            PLOG_Log("Max. number repetitions exceeded", 0);
            return;
        }
        fitAnswer(buffer, length, SIP2_DATA - (sequence != 0 ? 9 : 6));
        addErrorDetection(buffer, length, sequence);
    } else {
        fitAnswer(buffer, length, SIP2_DATA);
    }
    if (id != 96) session.last_answer.assign(buffer, static_cast<size_t>(length));
    SIP2_Trace(buffer, length, false);
}

// The characters of a message's fixed fields after its id (SIP2 2.00).
int fixedLength(int id) {
    switch (id) {
    case 1: return 1 + 18;           // card retained, transaction date
    case 9: return 1 + 18 + 18;      // no block, transaction date, return date
    case 11: return 1 + 1 + 18 + 18; // renewal policy, no block, transaction date, due date
    case 15: return 1 + 18;          // hold mode, transaction date
    case 17: return 18;
    case 19: return 18;
    case 23: return 3 + 18;          // language, transaction date
    case 25: return 18;
    case 29: return 1 + 1 + 18 + 18; // third party, no block, transaction date, due date
    case 35: return 18;
    case 37: return 18 + 2 + 2 + 3;  // transaction date, fee type, payment type, currency
    case 63: return 3 + 18 + 10;     // language, transaction date, summary
    case 65: return 18;
    case 93: return 1 + 1;           // the two algorithms
    case 99: return 1 + 3 + 4;       // status code, print width, protocol version
    default: return 0;               // 96, 97
    }
}

// The messages answered on a connection without a login.
bool servedBeforeLogin(int id) { return id == 99 || id == 93 || id == 96 || id == 97; }

} // namespace

int SIP2_Service(Sip2Session &session, char *buffer, int32_t &length) {
    readSettings();
    session.hold_ms = 0;
    session.close = false;
    if (length > SIP2_DATA) length = SIP2_DATA;
    buffer[length] = 0;
    SIP2_Trace(buffer, length, true);

    int id = readMessageId(buffer, length);
    char sequence = 0;
    Check check = Check::Absent;
    if (settings.errorDetection) {
        sequence = sequenceNumber(buffer, length);
        check = checkChecksum(buffer, length);
        if (check == Check::Bad) {
            PLOG_Log("Invalid checksum", 0);
            id = 96;
            sequence = 0;
        } else {
            session.repeat = 0;
        }
        // The message's own AY and AZ are no data of its fields: the handlers and an echo
        // see the message without them.
        if (check == Check::Good) {
            length -= sequence != 0 ? 5 : 2;
            buffer[length] = 0;
        }
    }

    // Before a login, the messages that ask for or change a patron's or an item's data
    // close the connection; the status, the login, the resend requests and ids outside the
    // table are answered.
    int row = SIP2_FindMessage(id);
    if (check != Check::Bad && row >= 0 && !session.logged_in && !servedBeforeLogin(id)) {
        char line[96];
        std::snprintf(line, sizeof line, "Message %02d before a login - connection closed", id);
        PLOG_Log(line, 0);
        session.close = true;
        length = 0;
        buffer[0] = 0;
        return 0;
    }

    // A message whose fixed fields are not all there is malformed: the resend request.
    if (check != Check::Bad && row >= 0 && length < 2 + fixedLength(id)) {
        PLOG_Log("Message too short", 0);
        id = 96;
        row = SIP2_FindMessage(id);
        sequence = 0;
    }

    int result = 0;
    if (row < 0 || SIP2_Messages[row].handler == nullptr) {
        PLOG_Log("Service unknown", 0); // the message goes back as it came
    } else {
        SVC_Printf(SVC_TRAFFIC, "%s - %s\n", DAT_Sysdate(nullptr), SIP2_Messages[row].name);
        result = SIP2_Messages[row].handler(SIP2_Messages[row].response_id, buffer, length, session);
        // A refusal Server held back (a wrong PIN) waits on the connection, not on Server.
        session.hold_ms = std::max(session.hold_ms, SIP2_TakeServerHold());
    }

    // The resend of the last answer goes out as it was sent.
    if (id == 97 && !session.last_answer.empty()) {
        SIP2_Trace(buffer, length, false);
        return result;
    }
    finishAnswer(session, buffer, length, id, sequence);
    return result;
}

int SIP2_ServiceTooLong(Sip2Session &session, char *buffer, int32_t &length) {
    readSettings();
    session.hold_ms = 0;
    session.close = false;
    PLOG_Log("Message too long", 0);
    resendRequest(96, buffer, length, session);
    finishAnswer(session, buffer, length, 96, 0);
    return 0;
}

std::string SIP2_Now() { return DAT_Sysdate("YYYYMMDD    HHMISS"); }

// ---- Handlers ----

namespace {

// 96, also for every message whose checksum failed: "96", with AZ and its checksum while at
// most two resend requests were sent in a row. The answer waits a second on its connection.
int resendRequest(int, char *buffer, int32_t &length, Sip2Session &session) {
    session.hold_ms = 1000;
    startAnswer(buffer, length, 96);
    ++session.repeat;
    return 0;
}

// 97: the connection's last answer again.
int acsResend(int, char *buffer, int32_t &length, Sip2Session &session) {
    if (session.last_answer.empty()) return 0;
    length = 0;
    append(buffer, length, session.last_answer);
    return 0;
}

// 37 -> 38: fees are not paid at the machine: payment accepted N and a screen message.
int feePaid(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    r.fixed(18 + 2 + 2 + 3); // transaction date, fee type, payment type, currency type
    std::string amount, institution, patron, transaction;
    bool hasInstitution = false, hasPatron = false, hasTransaction = false;
    r.field("BV", amount);
    hasInstitution = r.field("AO", institution);
    hasPatron = r.field("AA", patron);
    hasTransaction = r.field("BK", transaction);
    startAnswer(buffer, length, responseId);
    append(buffer, length, "N", 1);
    append(buffer, length, SIP2_Now());
    SIP2_AddField("AO", hasInstitution ? institution.c_str() : "", 0, buffer, length);
    SIP2_AddField("AA", hasPatron ? patron.c_str() : "", 0, buffer, length);
    if (hasTransaction) SIP2_AddField("BK", transaction.c_str(), 0, buffer, length);
    SIP2_AddField("AF", "Fees are paid at the desk", 0, buffer, length);
    return 0;
}

// 19 -> 20: item properties are not changed here: item properties ok 0.
int itemStatusUpdate(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    r.fixed(18);
    std::string institution, item;
    r.field("AO", institution);
    bool hasItem = r.field("AB", item);
    startAnswer(buffer, length, responseId);
    append(buffer, length, "0", 1);
    append(buffer, length, SIP2_Now());
    SIP2_AddField("AB", hasItem ? item.c_str() : "", 0, buffer, length);
    return 0;
}

} // namespace

// ---- Status, login and end of session ----

int SIP2_Status(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    startAnswer(buffer, length, responseId);
    append(buffer, length, std::string("YYYYYY") + "999" + "003" + SIP2_Now() + "2.00");
    SIP2_AddField("AO", PAR_GetString(PAR_MAINSET, "Korvella", "Library"), 0, buffer, length);
    SIP2_AddField("BX", "YYYYYYYYYNYNYYYY", 0, buffer, length);
    SIP2_AddField("AM", PAR_GetString(PAR_MAINSET, "Korvella", "Name"), 0, buffer, length);
    return 0;
}

int SIP2_EndPatronSession(int responseId, char *buffer, int32_t &length, Sip2Session &) {
    Reader r(buffer, length);
    r.fixed(2);
    r.fixed(18);
    std::string institution, patron, terminal, password;
    r.field("AO", institution);
    r.field("AA", patron);
    r.field("AC", terminal);
    r.field("AD", password);
    startAnswer(buffer, length, responseId);
    append(buffer, length, "Y", 1);
    append(buffer, length, SIP2_Now());
    SIP2_AddField("AO", institution.c_str(), 0, buffer, length);
    SIP2_AddField("AA", patron.c_str(), 0, buffer, length);
    return 0;
}
