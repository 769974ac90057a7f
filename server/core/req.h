// Request dispatch: the table from request code to handler with the set-up each row asks for,
// the set-up itself and the message filler of reply headers.
//
// A request record is the payload from byte 100: the 2255-character header, then the fields
// of the code. A handler writes its reply into the same buffer and its length back. A failure
// before the handler answers with the header alone (2255 characters): error code n, error
// control id n (unless set), error type "L", the text of message n of module "Common".
#pragma once

#include <cstdint>

#include "server/codecs/codec.h"
#include "server/core/srv.h"
#include "server/foundation/ifc.h"

struct CodecDesc;

/// A request handler: (record length in and out, record buffer); 0 or a message number.
using ServiceHandler = int (*)(int32_t &length, char *record);

// Set-up flags of a row.
constexpr uint16_t REQ_POOL = 1;    // select the pool and file of the header's library field
constexpr uint16_t REQ_USER = 2;    // check user name and password
constexpr uint16_t REQ_STORAGE = 4; // open the pool's storage, take the user's sublibrary

// Results of the set-up (message numbers of module "Common").
constexpr int REQ_E_NOSERVICE = -99;    // request code without a row
constexpr int REQ_E_APPLICATION = -150; // no application id, or one the dispatch does not know
constexpr int REQ_E_NOHANDLER = -99;    // row whose handler is not built: answered as unknown
constexpr int REQ_E_REPLY_TOO_LONG = CDC_E_TOOLONG; // the handler's reply passed the capacity
/// REQ_GenInit: the user check waits for its hash, verified off the loop; the request is
/// served again with the outcome (REQU_Service then answers nothing).
constexpr int REQ_PENDING = 1;
constexpr int REQ_E_PERMISSION = -129;  // the user lacks the right, or a web session may not

/// The permission of a row that changes records of the header's file: the right of that file
/// (USR_FileRight), found once the file is selected.
constexpr uint16_t REQ_RIGHT_FILE = 100;
/// The permission of the patron list (C0107): the circulation right, or the acquisitions right
/// (an order's patron and a routing list's members are picked from it at the acquisitions desk).
/// It reads patron names and numbers only; neither right lends with it.
constexpr uint16_t REQ_RIGHT_PATRON_LIST = 101;

/// Characters a handler's reply record may hold: the payload capacity less the envelope.
constexpr int32_t REQ_REPLY_CAPACITY = SRV_BUFSIZE - SRV_ENVELOPE_LEN;

/// One row of the dispatch table.
struct ServiceEntry {
    char code[8];            // "C0101"
    ServiceHandler handler;  // null while the handler is not built
    uint16_t flags;          // REQ_POOL | REQ_USER | REQ_STORAGE
    uint16_t permission;     // 1 to 32, REQ_RIGHT_FILE, REQ_RIGHT_PATRON_LIST, 0 for the application's default
    const CodecDesc *layout; // the code's field layout (the request log masks its secrets)
};

/// The dispatch table in ascending code order, closed by a row with an empty code.
extern const ServiceEntry ServTab[];
/// Rows of ServTab without the closing row.
extern const int REQ_TABLE_ROWS;

/// What a web session may ask: the codes beginning with code, with an action beginning with
/// action (any action when null).
struct WebEntry {
    char code[8];
    const char *action;
};
/// The web table, closed by a row with an empty code.
extern const WebEntry REQ_WebTab[];
/// 1 when the web table lets a web session send code with action, else 0.
int REQ_WebAllows(const char *code, const char *action);

/// The row of code (first five characters compared), or null. A row registered for a test
/// code is found as well.
const ServiceEntry *REQ_FindEntry(const char *code);
/// The handler that serves the row: the one entered in the table or registered for it at
/// start-up, else null.
ServiceHandler REQ_Handler(const ServiceEntry *entry);
/// Enters the handler of the row of code; the libraries of request handlers call it once at
/// start-up (core knows their handlers only through this). 0, or -99 when code has no row.
int REQ_Register(const char *code, ServiceHandler handler);

/// Dispatches one request record (in a buffer of at least REQ_REPLY_CAPACITY characters); 0.
/// On return record holds the reply and length its length. A reply that would pass
/// REQ_REPLY_CAPACITY is refused: nothing is written past it, and the answer is the header
/// alone with message 100 (reply too long).
int REQU_Service(int32_t &length, char *record);
/// Loads the system tables once; their loader's result.
int REQ_SysInit();
/// Prepares the server context for one request of a row; 0 or a negative message number.
int REQ_GenInit(int32_t length, const char *record, uint16_t flags, uint16_t permission);
/// Puts message number and text of result into the header that begins record: negative
/// results of module "Common", positive ones of the module named by the code's first three
/// characters; 0 changes nothing.
void REQ_Message(char *record, int result);
/// The message filler of REQ_Message, on a header in memory.
void put_hdrmessage(const char *module, MessageHeader *header, int result);
/// Default permission of an application id, 0 for none; -1 when the id is not known.
int REQ_DefaultPermission(const char *application);

/// Called by the patron verification of a web session when it succeeded: the session of the
/// request being served now belongs to end user userId at the request's end-user address.
/// Nothing without a session id.
void REQ_SetSessionUser(int32_t userId);
/// A failed check of a secret a handler verified (a patron's password): counted, logged and
/// delayed per address as failed user checks are (not per user: who is no staff user). who
/// names the account in the log line.
void REQ_FailedCheck(const char *who, int result);
/// Forgets every web session identity.
void REQ_ClearSessions();

/// Before a patron's password is verified: 1 when the patron, or the address the request
/// comes from, is locked after repeated wrong passwords (the refusal is logged and its reply
/// held back), else 0. Counted apart from the staff login's failed checks.
int REQ_PatronLocked(long patron);
/// The outcome of a patron's password check: a pass clears the patron and the address, a
/// failure is counted for both, logged and its reply held back; the fifth in a row locks them.
void REQ_PatronChecked(long patron, bool passed);
/// Verifies a patron's password (length characters of given) against his stored salted hash,
/// with the throttle above: 0 when it matches; REQ_PATRON_REFUSED when it does not, or the
/// patron or address is locked; REQ_PENDING when the hash is being verified off the loop (the
/// handler returns at once, writing nothing; its frame is served again and the same call then
/// gives the outcome). A password verified before costs no hash.
int REQ_VerifyPatron(long patron, const char *given, size_t length, const char *storedHash);
constexpr int REQ_PATRON_REFUSED = -1;
/// Whether the user of the request being served is a front end serving many people (marked so
/// in the user table): only then does the end user's address it names count.
bool REQ_FrontEnd();

// ---- Tests only ----

/// Registers one extra row (code not in ServTab) with its handler; a null code removes it.
void REQ_TestRow(const char *code, ServiceHandler handler, uint16_t flags, uint16_t permission);
/// Replaces the pause after repeated failed user checks (milliseconds); null restores it.
void REQ_SetPauseHook(void (*pause)(int ms));
/// Forgets the failed user checks counted per address and per user.
void REQ_ClearFailures();
/// Replaces the clock of the failed-check throttle (milliseconds); null restores the loop's.
void REQ_SetClockHook(int64_t (*now)());
