// Kiosk's SIP2 message layer and its calls to Server.
//
// A message is one line of a self-check machine, without its CR or LF, in a buffer of
// SIP2_DATA bytes: a two-digit message id, fixed-width fields, then variable fields (a
// two-letter code, the value, the delimiter). SIP2_Service answers it in place. With error
// detection on ([SelfCheck] ErrorDetection beginning with "Y") a message may end in
// "AY" + sequence digit + "AZ" + checksum; a checksum that does not match is answered with
// the resend request 96, and every answer carries the sequence number and its own checksum.
//
// Settings come from configuration set 2 (kiosk.cfg): [SelfCheck] DELIMITER, ErrorDetection,
// DebugLevel (read at the first message), [Korvella] Language, Library, Name, User,
// Password, [Institutes] (institution id -> library), [Communication] (the Server call).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MessageHeader;

/// Bytes of a message and of its answer (the buffer holds one byte more, the end byte).
constexpr int32_t SIP2_DATA = 8192;

/// What the message layer keeps per connection.
struct Sip2Session {
    bool logged_in = false;  // a login (93) was answered with ok 1
    int repeat = 0;          // consecutive resend requests sent on this connection
    std::string last_answer; // the last answer sent, for the machine's resend request (97)
    // Set by the service for the connection layer: the answer waits this long before it is
    // sent (a resend request), or the connection is closed without an answer.
    int hold_ms = 0;
    bool close = false;
};

/// One row of the message table.
struct Sip2MessageEntry {
    int request_id;
    int response_id;
    const char *name;
    int (*handler)(int responseId, char *buffer, int32_t &length, Sip2Session &session);
};

/// The message table: 17 rows and an end row whose ids are -1.
extern const Sip2MessageEntry SIP2_Messages[];

/// Answers one message in place (buffer of SIP2_DATA + 1 bytes, length in and out); the
/// handler's result, 0 when none ran.
int SIP2_Service(Sip2Session &session, char *buffer, int32_t &length);
/// Answers a line that was longer than SIP2_DATA (discarded) as a message whose checksum
/// failed: the resend request 96.
int SIP2_ServiceTooLong(Sip2Session &session, char *buffer, int32_t &length);
/// The row name of a request id, null when there is none.
const char *SIP2_ReqName(int id);
/// The index of the first row with the request id, -1 when none.
int SIP2_FindMessage(int id);

/// The SIP2 checksum of text: the 16-bit two's complement of its byte sum, "%4.4X".
std::string SIP2_Checksum(const char *text, int32_t length);
/// The value of field code from the cursor on (at most 255 characters), or false when the
/// code does not occur; the cursor and remaining move past the value when found.
bool SIP2_ReadField(const char *code, const char *&cursor, int32_t &remaining, std::string &value);
/// Appends code, the value (cut to 255, or cut or padded to width when width > 0) and the
/// delimiter at the answer's end; nothing for a null value. Never past SIP2_DATA.
void SIP2_AddField(const char *code, const char *value, int width, char *buffer, int32_t &length);
/// One field per list entry (split: each piece before "##" too); empty entries write none.
void SIP2_MultiField(const char *code, const std::vector<std::string> &list, char *buffer,
                     int32_t &length, bool split);
/// The field delimiter ([SelfCheck] DELIMITER, "|" by default).
char SIP2_Delimiter();
/// Prints the message on standard output at DebugLevel 1 (text) and 2 (text and hex); the
/// values of CO, AC and AD (passwords and PINs) are shown as asterisks.
void SIP2_Trace(const char *buffer, int32_t length, bool incoming);
/// Forgets the settings read at the first message (tests read a changed kiosk.cfg).
void SIP2_ResetSettings();

// ---- Handlers of this layer (response id, buffer, length, session) ----

int SIP2_Status(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_Login(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_EndPatronSession(int responseId, char *buffer, int32_t &length, Sip2Session &session);

// ---- Handlers that ask Server (sip2_circulation.cpp); each returns its call's result ----

/// 23 -> 24, 01 -> 24, 25 -> 26, 63 -> 64 through C1301.
int SIP2_PatronStatus(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_BlockPatron(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_PatronEnable(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_PatronInformation(int responseId, char *buffer, int32_t &length, Sip2Session &session);
/// 11 -> 12, 09 -> 10, 29 -> 30 through C1302; 65 -> 66 through C1304.
int SIP2_Checkout(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_Checkin(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_Renew(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_RenewAll(int responseId, char *buffer, int32_t &length, Sip2Session &session);
/// 15 -> 16 through C1305, 17 -> 18 through C1303.
int SIP2_Hold(int responseId, char *buffer, int32_t &length, Sip2Session &session);
int SIP2_ItemInformation(int responseId, char *buffer, int32_t &length, Sip2Session &session);

// ---- Server calls (sip2_server.cpp) ----

/// Bytes of the buffer of every Server call.
constexpr int32_t SIP2_SERVER_BUFFER = 200001;

/// Fills the header of a cleared request: service code, [Korvella] Language, the library of
/// the institution id in [Institutes] (case ignored) or [Korvella] Library, [Korvella] User
/// and Password, each cut to its field; and "CLIENT_IP=" with the address of the machine whose
/// message is answered, which Server counts wrong patron passwords by.
void DBA_Prepare(MessageHeader &header, const char *code, const char *institution);
/// The address of the machine whose message is answered now (empty when none).
void SIP2_SetMachineAddress(const char *address);
/// The error line of a failed request through the batch log: "date - name (code) ERROR n [text]".
void DBA_ErrorLog(const MessageHeader &header, int messageId);
/// Sends the encoded request (length bytes of buffer) to Server through the client call with
/// section Communication; 0 with the reply in buffer, else the call's result, and screen then
/// holds the Common message of that result.
int SIP2_CallServer(char *buffer, int32_t &length, std::string &screen);
/// The time Server asked the answer of the last call to be held back (its reply came at once,
/// "HOLD=<ms>" in its message text), taken: 0 when none. The service adds it to the
/// connection's hold before the message's task can switch again.
int SIP2_TakeServerHold();
/// As SIP2_CallServer for a machine's login: the request goes out behind Kiosk's own session
/// start on the same connection, so that Server takes the machine's address the request names.
int SIP2_CallServerAsFrontEnd(char *buffer, int32_t &length, std::string &screen);
/// The list lines of a reply as texts: per line its columns' texts joined by one blank (an
/// entry without text for a line without columns). 0, or -451 when memory ran out.
int SIP2_VembaLines(const char *text, int32_t length, std::vector<std::string> &list,
                    bool dropFirst);
/// The system language of a SIP2 language number (empty or not numeric: 0); [Korvella]
/// Language for a number not in the table.
std::string SIP2_Language(const char *field);
/// The three-digit SIP2 number of a system language ("000" when none; the last row wins).
std::string SIP2_LangCode(const char *language);
/// The current date and time in the SIP2 form "YYYYMMDD    HHMISS".
std::string SIP2_Now();

/// Kiosk's Server calls since its start, for its stop notice: the calls under way on average
/// (time weighted) over the whole time, and over the time more than eight messages were at
/// their calls (waiting for a turn or under way), when every turn should have been in use.
struct CallLoadFigures {
    double seconds = 0, calls = 0;
    double crowded_seconds = 0, crowded_calls = 0;
};
CallLoadFigures SIP2_CallLoad();

/// Replaces the Server call (the fuzz target answers every call without a network); null
/// restores the client call.
void SIP2_SetCallStub(int (*stub)(char *buffer, int32_t &length));
