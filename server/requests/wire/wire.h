// The client side of the request protocol, for tests, benchmarks and the command-line sender:
// a connection that frames, compresses and encrypts a request, and reads and decodes the
// reply; request records built from the header fields and a body packed by the codecs; a
// Server process started on a runtime directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "server/foundation/ifc.h"

/// The identity a request is sent under.
struct WireLogin {
    std::string application = "CAT";
    std::string user;
    std::string password;
    std::string library = "L-BIB";
    std::string language = "ENG";
    std::string version = "5.0";
    std::string session; // web session id (WWW), empty for none
    int mode = 0;        // encryption: 0 none, 1 scrambler, 2 DES
    std::string key;     // DES key
};

/// A decoded reply.
struct WireReply {
    std::string head;    // the 12-byte frame head
    std::string payload; // envelope (100) and record
    MessageHeader header{};
    /// The reply's record (after the envelope).
    std::string record() const { return payload.size() > 100 ? payload.substr(100) : ""; }
};

/// Fills a request header from the identity, code, action and message text.
void WIRE_FillHeader(const WireLogin &login, const std::string &code, const std::string &action,
                     MessageHeader *header, const std::string &message = "");
/// The 2255-character request header.
std::string WIRE_Header(const WireLogin &login, const std::string &code, const std::string &action,
                        const std::string &message = "");

/// Packs a codec structure with its writer (IFC_PutCxxxx with the server-side flag).
/// n as zero-padded decimal digits of width, and s cut or blank-padded to width: the
/// fixed-width forms of a hand-written request body.
std::string WIRE_Num(long n, int width);
std::string WIRE_Pad(const std::string &s, size_t width);
/// The bytes of a file (empty when it cannot be read).
std::string WIRE_ReadFile(const std::string &path);

template <class Message, class Put> std::string WIRE_Pack(Message &msg, Put put) {
    std::vector<char> buffer(400000);
    char *cursor = buffer.data();
    int32_t length = 0;
    put(length, cursor, &msg);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

class WireClient {
public:
    WireClient() = default;
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;
    ~WireClient();
    /// Connects to a loopback port, retrying for ms at most while it refuses; a server a test
    /// starts is waited for by WireServer::ready, so that this finds it listening.
    bool open(int port, int ms = 10000);
    void close();
    /// Closes once the server has closed its end (ms at most): what the server does when a
    /// connection closes (its request log lines written, say) is then done. false when the
    /// server did not close it in time; the connection is closed either way.
    bool finish(int ms = 20000);
    /// Sends one request record (header and body) and reads its reply.
    bool call(const WireLogin &login, const std::string &record, WireReply &reply, int ms = 20000);
    /// The two halves of call: the request sent, and its reply read (ms at most).
    bool send(const WireLogin &login, const std::string &record);
    bool receive(const WireLogin &login, WireReply &reply, int ms = 20000);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

/// A Server process on a runtime directory (etc/korvella.cfg, run/ as working directory);
/// its output in out.log and err.log of the directory.
class WireServer {
public:
    ~WireServer();
    /// Starts program in dir/run. false when it cannot be started.
    bool start(const std::string &program, const std::string &dir);
    /// Sends the signal (SIGKILL by default; SIGINT is Ctrl-C, a clean shutdown) and waits
    /// for the end.
    void stop(int signal = 9);
    /// Waits until Server ends by itself (after DOWN); its exit status, or -1.
    int wait();
    /// Waits until the program accepts a connection on port, for as long as it runs: true
    /// then; false as soon as it has ended (its status then stays for wait()). Every test
    /// waits so for the Server (or gateway) it starts, however slowly it starts on a loaded
    /// machine; a program that never listens is ended by the test's time limit.
    bool ready(int port);
    std::string out() const;
    std::string err() const;
    pid_t pid() const { return pid_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int ended_ = -1; // the exit status of a Server that ready() saw end
};

/// A loopback port free now, drawn below the ephemeral range (0 when none is found).
int WIRE_FreePort();
/// Runs a command line; its exit status.
int WIRE_Run(const std::string &command);
