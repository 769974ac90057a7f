// Helpers of the request tests: request and reply bytes built by hand from the layouts, and a
// server call that records each request and answers with the next recorded reply.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "server/foundation/ifc.h"

/// text cut or blank-padded to width.
std::string Pad(const std::string &text, size_t width);
/// A number zero-filled to width.
std::string Digits(long value, size_t width);

/// The 2255-character header (short: the 255-character form) as a client packs it.
struct HeaderBytes {
    std::string service, action, library, language = "ENG", user = "CLERK",
                                                   password = "SECRET";
    int code = 0, control = 0;
    std::string alpha, text, message;
    std::string Bytes(bool shortForm = false) const;
};

/// The header of code with the action and the library, the rest as HeaderBytes has them.
HeaderBytes Header(const char *code, const std::string &action, const char *library = "L-BIB");
/// Its bytes.
std::string HeaderOf(const char *code, const std::string &action, const char *library = "L-BIB");
/// n zeros; n blanks.
std::string Zeros(size_t n);
std::string Blanks(size_t n);

/// A list entry whose four-digit length counts its own digits.
std::string Entry(const std::string &text);
/// A list part whose four-digit length counts only its text.
std::string Part(const std::string &text);

/// One answer of the recording call: a reply (status 1) or a transport status the call
/// returns instead (-11, -55, ...), leaving the buffer as sent.
struct RecordedAnswer {
    RecordedAnswer(std::string r) : reply(std::move(r)) {}
    RecordedAnswer(const char *r) : reply(r) {}
    RecordedAnswer(int s, std::string r) : status(s), reply(std::move(r)) {}
    int status = 1;
    std::string reply;
};

/// Installs the recording call (SetRequestServerCall); Uninstall restores the directory's.
void InstallRecordedCall();
void UninstallRecordedCall();
/// The answers the call gives, in order; with none left a call fails with -5 and the buffer
/// keeps the request.
std::deque<RecordedAnswer> &RecordedReplies();
/// The requests the call received, as sent (the whole buffer).
std::vector<std::string> &SentRequests();

/// A reply as the serving side's codec of the message writes it.
template <class M>
std::string Written(M &m, int (*put)(int32_t &, char *&, M *)) {
    std::vector<char> buffer(200000);
    int32_t length = 0;
    char *cursor = buffer.data();
    IfcWindow w = IFC_OpenWindow(cursor, static_cast<int32_t>(buffer.size()));
    put(length, cursor, &m);
    IFC_CloseWindow(w);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

/// A serving side's header of code with the error code.
void ServerHeader(MessageHeader &h, const char *code, int error = 0);

/// A test logged in as CLERK/SECRET over the recording call; both are undone after it.
class RecordedCallTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

/// A listener on 127.0.0.1 whose accepted connections are served one after the other by the
/// serve function on the peer's own thread, until the peer is destroyed.
class ScriptedPeer {
public:
    using Serve = std::function<void(int fd, int connection)>;
    explicit ScriptedPeer(Serve serve);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;
    std::string Address() const;
    int Connections() const { return connections_; }

private:
    Serve serve_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// Reads exactly n bytes (fewer when the connection ends).
std::string ReadExactly(int fd, size_t n);
/// One request frame's decoded payload (method 3, no encryption), or empty at the end; the
/// frame's six characters of protocol version into version when given.
std::string ReadRequestPayload(int fd, std::string *version = nullptr);
/// A reply frame of the record as Server sends it (method 3, no encryption).
std::string ReplyFrame(const std::string &record);
/// Writes all bytes; false when a write fails.
bool WriteAll(int fd, const std::string &bytes);
/// The client roots in a new folder with library.ini naming address as "L-BIB" and the
/// common ini's [Main] lines; returns the folder (removed by the caller).
std::string UseClientRoots(const std::string &address, const std::string &mainLines);

class LibraryDirectory;

/// A client session logged in as CLERK/SECRET against a scripted peer that answers each
/// request with the next of the replies and keeps each request record (frame head off). The
/// common ini's [Main] takes mainLines (see UseClientRoots). The request directory is set while
/// the session is open; Close ends the connection, the destructor closes too and removes the
/// client roots.
class ReplayedSession {
public:
    explicit ReplayedSession(std::vector<std::string> replies, const std::string &mainLines = "");
    ~ReplayedSession();
    ReplayedSession(const ReplayedSession &) = delete;
    ReplayedSession &operator=(const ReplayedSession &) = delete;
    /// False when the client roots could not be made.
    bool Ready() const { return !root_.empty(); }
    void Close();
    const std::vector<std::string> &Requests() const { return requests_; }

private:
    std::vector<std::string> replies_, requests_;
    size_t next_ = 0;
    ScriptedPeer peer_;
    std::string root_;
    std::unique_ptr<LibraryDirectory> directory_;
};
