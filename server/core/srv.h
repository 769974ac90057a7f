// Server core: start-up, the select loop over the connection table and the request cycle.
//
// Message frame, both directions:
//   off  width   content
//     0      6   protocol version, left-justified, blank-padded ("no_ver": file transfer)
//     6      6   body length, decimal, zero-padded
//    12  length  body: the payload compressed (run-length, method 3 for replies) and then
//                encrypted with the connection's mode (0 none, 1 block scrambler, 2 DES)
//
// Payload: bytes 0-99 the envelope, then the 2255-character request header and the request
// code's own fields. Server reads the application id and the session id from the end of the
// request envelope: the last two fields closed by ';' (or by byte 99). The reply envelope
// holds the module short name at bytes 30-49 and the service description at 50-99.
//
// Error reply: the request envelope unchanged, then the request header with error code 9 and
// the diagnostic line as error text; payload length 100 + 2255.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/foundation/uti.h"

// Capacity of a payload and of a received body.
constexpr int32_t SRV_BUFSIZE = 200000;
// Room behind a payload for the growth of compression and encryption.
constexpr int32_t SRV_BUFROOM = 128;
constexpr int SRV_HEAD_LEN = 12;
constexpr int SRV_ENVELOPE_LEN = 100;
constexpr int SRV_ERROR_REPLY_LEN = 100 + 2255;
// Replies shorter than this are sent in the stored form of method 3 (prefixes and the
// payload as it is): coding them would save a few bytes at most.
constexpr int32_t SRV_COMPRESS_MIN = 256;
constexpr int SRV_TEXT_MAX = 20;
constexpr int SRV_VERSION_MAX = 6;

// Slot states.
constexpr int SRV_FREE = 0;
constexpr int SRV_READING = 1;
constexpr int SRV_WRITING = 2;
constexpr int SRV_WAITING = 3;
constexpr int SRV_NEW = 4;

// One row of the connection table.
struct ConnectionSlot {
    int socket;                // -1 when none
    int state;                 // SRV_FREE .. SRV_NEW
    UtiTimeKey last_activity;  // when the slot was last served (monotonic seconds)
    char *buffer;              // the shared request buffer while a request is served
    int32_t length;            // bytes in the buffer
    int slot_number;           // index + 1; never cleared
    uint32_t read_expanded;    // total of decompressed request payloads
    uint32_t read_raw;         // total of request payloads after decryption
    uint32_t written_expanded; // total of reply payloads before compression
    uint32_t written_raw;      // total of reply payloads after compression
    char client_address[SRV_TEXT_MAX + 1];
    char client_port[SRV_TEXT_MAX + 1];
    char session_id[SRV_TEXT_MAX + 1];
    char application_id[SRV_TEXT_MAX + 1];
    char client_version[SRV_VERSION_MAX + 1];
    // The user and application id of the last request on the connection that passed its user
    // check (file transfers are served for them only); empty while none did.
    char checked_user[11];
    char checked_application[SRV_TEXT_MAX + 1];
    // The service user marked as a front end that passed a check on the connection, kept
    // until it closes: its requests' failed checks count by the end user's address they name.
    char front_end_user[11];
    uint64_t connection_number; // unique for the life of the process
};

// Settings of section Communication read at start-up.
struct CommSettings {
    int port;
    int queue;
    int max_conns;
    int max_idle;
    int close_after_ftp_recv;
    int close_after_ftp_send;
    int encryption; // 0 none, 1 block scrambler, 2 DES
    int wait;       // seconds a frame may take to arrive and a reply to be taken (Wait)
    char listen[SRV_TEXT_MAX + 1]; // dotted address to listen on; empty: every address
    int login_time; // seconds a connection may stay without a passed user check (LoginTime)
    int max_per_address; // connections one client address may hold at once (MaxPerAddress)
};

// ---- Start-up and loop (srv_main.cpp, srv_loop.cpp) ----

/// The whole program: start-up, loop, shutdown; returns the exit status (0 or 1).
int SRV_Main();
/// Reads the DES key file named by DESKey into key (8 bytes, zero-padded); 1 when a key with
/// at least one character was read, else 0.
int SRV_ReadDesKey(char key[8]);
/// Reads Port, Queue, MaxConns, MaxIdle, the two yes/no keys, Wait, LoginTime (default 30),
/// MaxPerAddress (default 10) and Listen; null, or the
/// name of the key that is missing or invalid (Port, or Listen when it is no IPv4 address).
/// Queue missing or 0 takes the system's largest listen backlog.
const char *SRV_ReadCommParams(CommSettings &settings);
/// The system's largest listen backlog (the default of Queue).
int SRV_SystemBacklog();
/// Opens the listening socket (non-blocking, on Listen or every address) and allocates the
/// connection table; 0 or -1.
int SRV_OpenListenSocket();
/// Closes the slot's socket gracefully (with its line) and clears the slot.
void SRV_CloseSlot(ConnectionSlot *slot);
/// Clears every field but the slot number.
void SRV_ClearSlot(ConnectionSlot *slot);
/// The shutdown sequence: storage, shutdown job entry, tables, configuration, connections.
void SRV_Shutdown();

/// Copies the current slot's client address and port into areas of the given sizes (cut to
/// fit, terminated; SRV_TEXT_MAX + 1 bytes hold them whole); returns address. Nothing is
/// copied without a current slot.
char *SRV_GetClientAddr(char *address, size_t addressSize, char *port, size_t portSize);
/// The current slot's session id when exactly 20 characters long, else null.
const char *SRV_GetSessionId();
/// The current slot's application id, or null with no current slot.
const char *SRV_GetApplication();
/// The owner of what the request being served stores for later requests (result sets): its
/// web session ("S" and the session id), else its connection ("C" and the connection's
/// number); empty with no current slot.
const char *SRV_ResultSetOwner();
/// Makes slot the current slot (the request cycle and tests).
void SRV_SetCurrentSlot(ConnectionSlot *slot);

// ---- Request cycle (srv_message.cpp) ----

/// One request cycle on a whole frame: the slot's buffer holds its body (length bytes) and
/// client_version its version. The reply goes to the slot's output. 0 keep the connection,
/// nonzero close it.
int SRV_HandleMessage(ConnectionSlot *slot);
/// Puts the slot's buffer as one frame into the slot's output; 0 or nonzero.
int SRV_SendFrame(ConnectionSlot *slot);
/// Appends bytes to the slot's output, sent as the socket takes them; 0, or -1 when the slot
/// has no connection.
int SRV_QueueOutput(ConnectionSlot *slot, const char *data, int32_t length);
/// Holds back the reply of the request being served for ms milliseconds; the loop serves the
/// other connections meanwhile and reads nothing more from this one until it is sent.
void SRV_HoldReply(int ms);
/// The hold asked for the reply of the request being served, taken off it: the reply goes at
/// once (its client holds the answer back itself). 0 when none was asked.
int SRV_TakeHold();
/// 0 when the slot's client version is supported, 1 when not.
int SRV_CheckVersion(ConnectionSlot *slot);
/// Takes the application id and session id from the slot's payload.
void SRV_ReadEnvelope(ConnectionSlot *slot);
/// Turns the slot's payload into the error reply carrying line as error text.
void SRV_ErrorReply(ConnectionSlot *slot, const char *line);
/// Reads the 12-byte head: the version (trailing blanks removed) and the body length; 0, or
/// -1 when the length is not six decimal digits or exceeds SRV_BUFSIZE.
int SRV_ParseFrameHead(const char *head, char version[SRV_VERSION_MAX + 1], int32_t &length);
/// Decrypts (mode, key) and decompresses a received body into payload (capacity
/// SRV_BUFSIZE + SRV_BUFROOM); the payload length, with rawLength the decrypted length, or
/// -1 when the body cannot be decoded. work needs the same capacity.
int32_t SRV_DecodeBody(const char *body, int32_t length, int mode, const char *key, char *work,
                       char *payload, int32_t &rawLength);
/// Compresses (method 3; under SRV_COMPRESS_MIN bytes the stored form) and encrypts a reply
/// payload into body (capacity SRV_BUFSIZE + SRV_BUFROOM); the body length, with rawLength
/// the compressed length, or -1.
int32_t SRV_EncodeBody(const char *payload, int32_t length, int mode, const char *key, char *work,
                       char *body, int32_t &rawLength);


// ---- User checks verified off the loop (srv_verify.cpp) ----

/// Hands the hash verification of the current request's user check (patron false) or of a
/// patron's password (true) to the workers: the cycle stops before its reply (nothing is
/// logged or sent) and its frame is served again once the check is verified, with
/// SRV_VerifiedCheck or SRV_VerifiedPatron giving the outcome. address and user are the keys
/// of its fair turn (null address: the connection's). 0, or -1 when no loop runs (a cycle run
/// on its own verifies in place).
int SRV_VerifyLater(const struct UsrPendingCheck &check, const char *address, const char *user,
                    bool patron);
/// The verified user check of the frame being served again, null when none was run for it.
const struct UsrPendingCheck *SRV_VerifiedCheck();
/// The verified patron check of the frame being served again, null when none was run for it.
const struct UsrPendingCheck *SRV_VerifiedPatron();

// ---- A long task of the loop (srv_task.cpp) ----

/// The hooks of the one long task the loop runs in slices (the batch request installs them):
/// resume runs one slice (1: more to do, 0: ended), cancel asks it to stop at its next slice,
/// forget drops what an ended task kept for a connection that closed before its answer;
/// daily (may be null) runs the daily save when its time has come (SVC_DailySaveDue).
struct SrvTaskHooks {
    int (*resume)();
    void (*cancel)();
    void (*forget)(uint64_t connection);
    void (*daily)() = nullptr;
};
/// Installs the task hooks.
void SRV_SetTaskHooks(const SrvTaskHooks &hooks);
/// Whether the request being served runs under the loop with task hooks installed (false for
/// a cycle run on its own and for programs without the loop).
bool SRV_TaskLoop();
/// The number of the connection being served, 0 when none.
uint64_t SRV_TaskConnection();
/// For the request being served: true when its task may start now. false when another task
/// runs or earlier requests wait: the cycle then stops before its reply, and the frame is
/// served again when its turn comes (one task at a time, in the order of the requests).
bool SRV_TaskTurn();
/// The task started by the request being served goes on in the loop: the cycle stops before
/// its reply and its frame is served again once the task ended.
void SRV_TaskOwn();
/// Whether the frame being served is one served again for its task (logged and traced once).
bool SRV_TaskReplay();
/// Once per loop pass, after the requests: the daily save when its time has come and no task
/// runs (one that runs then puts it off to the first pass after its end).
void SRV_DailyJobs();

// ---- Request service (srv_service.cpp) ----

/// A service area (the two digits after "C" in a request code) with its names.
struct ServiceGroup {
    int area;                // -1 closes the table: the row of any other area
    const char *module_name; // "Common Services"
    const char *short_name;  // "Common": bytes 30-49 of the reply envelope
};

/// Serves one decoded payload (envelope first) in place: logs it, traces it, dispatches the
/// record behind the envelope and puts the reply envelope in front of the reply. A request code
/// that is not "C" and four digits is echoed unchanged. Returns length.
int32_t *SRV_Server(int32_t *length, char *payload);
/// The row of the code's area (the closing row for an unknown one).
const ServiceGroup *SRV_ServiceGroup(const char *code);
/// The description of the code in the service description file (key Info), empty when none;
/// the file is loaded at the first call.
const char *SRV_FindInfo(const char *code);
/// Frees the loaded service description text.
void SRV_InfoFree();
