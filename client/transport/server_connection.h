// The client end of the request protocol: one request record wrapped into Server's payload,
// sent on the kept connection and its reply record returned in the same buffer.
//
// Frame (both directions):
//   off  width  content
//     0      6  protocol version ([Main] Version, "5.0" by default), blank-padded
//     6      6  body length, decimal, zero-filled
//    12    ...  body: the payload compressed ([Main] Compression), then encrypted
//               ([Main] Encryption: 1 scrambler, 2 DES under des_key.dat, else none)
// Request payload: a 100-byte envelope, then the request record. Envelope, blank-filled:
//   0-11  workstation address as 12 digits (blank when unknown), then
//         account name ";" station id ";" profile ";" request UUID ";" program code ";"
//   The account name, station id and profile are cut so that the program code's ";" ends at
//   or before byte 99, where Server reads the application id.
// Reply payload: bytes 30-49 the module name, 50-99 the service description, from byte 100
// the reply record.
//
// A request is sent again only when Server cannot have served it: a failed send, or a
// connection kept from an earlier call that closed before any byte of the reply arrived. Every
// other failure is returned at once, so a write is never made twice. Before an attempt again
// the call pauses 300 ms with the pump running; a cancel from the pump ends it with -22.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/transport/message_coding.h"
#include "client/transport/socket_channel.h"

// Results of a call beside the socket channel's (1 is a reply).
constexpr int kCallReplied = 1;
constexpr int kCallNoLibrary = -11;  // the library code is not in library.ini
constexpr int kCallNoVersion = -33;  // the reply frame lacks the client's protocol version
constexpr int kCallBusy = -55;       // another call runs; nothing was sent

/// The identity requests go under, filled by the start-up (and by tests).
struct LoginState {
    int program = 7;          // program number: 1 PURVEYOR, 2 CAT, 3 LENDER, 4 FARLEND, else UTIL
    std::string profile;      // empty: "default"
    std::string userName;     // the library user of the request headers
    std::string password;     // never logged or shown
    std::string stationId;
    std::string version = "5.0";
    // While an override login runs, userName and password hold it and these the replaced one.
    bool overrideLogin = false;
    std::string savedUserName;
    std::string savedPassword;
};
/// The process's login lives in a page marked don't-dump (madvise MADV_DONTDUMP), so a core
/// file holds no password of it; the old passwords are wiped before they are replaced, and
/// the page is wiped at exit (ReleaseLoginState).
void SetLoginState(const LoginState &login);
const LoginState &CurrentLogin();
/// Wipes the page of the login and empties it (also run at exit).
void ReleaseLoginState();
/// Whether the bytes lie in memory marked don't-dump (for tests: /proc/self/smaps).
bool IsDontDumpMemory(const void *address);
/// The envelope's program code of a program number.
const char *ProgramCode(int program);

/// Shows a message box (the UI layer's); until one is installed the texts are recorded.
using MessageBoxHook = void (*)(const char *text);
void SetMessageBoxHook(MessageBoxHook hook);
/// The texts recorded while no hook is installed, and their clearing.
const std::string &RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

/// The first 20 bytes of the last request (its code and action), trailing blanks cut.
const std::string &LastRequestText();
void SetLastRequestText(const char *record, int32_t length);

class ServerConnection {
public:
    /// Reads [Main] Compression, Retry and Encryption, the scrambler key and des_key.dat.
    ServerConnection();
    virtual ~ServerConnection() = default;
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    /// One exchange with the server at address: buffer holds length bytes of request and has
    /// room for size. Result 1: the reply record in buffer (cut at size), length its bytes;
    /// otherwise a negative result and the request in the buffer again.
    int Call(const char *address, char *buffer, int32_t &length, int32_t size);

    bool Busy() const { return busy_; }
    int EncryptionType() const { return encryption_; }
    const std::string &ModuleName() const { return module_; }
    const std::string &ServiceDescription() const { return service_; }
    /// The pauses between attempts begun so far by any connection of the process (tests tell a
    /// call sent again from one sent once by it, not by the time the call took).
    static long PausesBegun();

    /// The frame of the body on the socket; 0 or the channel's result.
    int WriteFrame(int socket, const char *body, int32_t length);
    /// One reply frame's body into buffer (kMessageBufferSize bytes): 0, kCallNoVersion, -7 for
    /// a body above the buffer (the socket closed), or the channel's result. gotAny tells
    /// whether any byte of the frame arrived.
    int ReadFrame(int socket, char *buffer, int32_t &length, bool &gotAny);
    /// A reply body decrypted and decompressed with the connection's settings: 1 and the reply
    /// record in buffer (cut at size), or -7 (the socket closed) when it does not decode to an
    /// envelope and a record within kMessageBufferSize.
    int DecodeReply(const char *body, int32_t bodyLength, char *buffer, int32_t &length,
                    int32_t size);

private:
    std::string Envelope();
    int Exchange(const char *address, int32_t &length);
    int ExchangeOnce(const char *address, int32_t &length, bool &resend);
    bool Pause300();

    std::string module_, service_;
    bool busy_ = false;
    int encryption_ = 0;
    int compression_ = 3;
    int retry_ = 1;
    bool scrambleKeyFailed_ = false; // a malformed [Main] ScrambleKey: type 1 sends nothing
    std::string address_, uuid_, account_;
    RunLengthCoder coder_;
    DesKeyHolder key_;
    std::string sent_;        // the encrypted request, sent again on a retry
    std::vector<char> wire_;  // the encrypted request, then the reply body
    std::vector<char> packed_, plain_, decoded_; // compressed request; decrypted, decoded reply
};

/// The process's one connection; the pump, when given, is installed as the socket channel's
/// (SetSocketPump), which serves the program's events while a call waits.
void CreateServerConnection(SocketPump pump = nullptr);
/// Deletes it and ends the socket channel.
void DestroyServerConnection();
ServerConnection *TheServerConnection();
/// Refuses while a call runs (the "Single Thread only" box, kCallBusy, nothing sent), else
/// the connection's Call.
int CallServerConnection(const char *address, char *buffer, int32_t &length, int32_t size);
/// The module name and service description of the last reply.
void GetReplyModuleAndService(std::string &module, std::string &service);
/// [Main] Encryption as read by the connection (0 before it exists).
int GetEncryptionType();
/// Sets the socket channel's cancel flag: the running call ends with -22.
void CancelServerCall();
