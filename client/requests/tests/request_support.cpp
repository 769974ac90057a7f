/*
 * Supports request tests at two levels: a recorded call that replaces the server call in-process,
 * and a loopback peer that speaks the framed, compressed protocol over a real socket. The padding
 * and digit helpers build fixed-width records as plain strings, which serve both as scripted
 * replies and as expected requests. ReplayedSession joins the peer with temporary client roots, a
 * login and a library directory. The recorded queues, login, roots and request directory are set
 * process-wide, so each setup has a matching teardown.
 */
#include "client/requests/tests/request_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "server/foundation/compress.h"

#include "client/requests/request_base.h"

std::string Pad(const std::string &text, size_t width) {
    std::string r = text.substr(0, width);
    r.resize(width, ' ');
    return r;
}

std::string Digits(long value, size_t width) {
    std::string r = std::to_string(value);
    // A number longer than width is kept whole rather than cut: Digits(12345, 4) gives five
    // characters and would shift every field after it. The comparison keeps the unsigned
    // subtraction from wrapping.
    return std::string(width > r.size() ? width - r.size() : 0, '0') + r;
}

std::string HeaderBytes::Bytes(bool shortForm) const {
    // The widths add up to 10+10+5+3+10+10+2+4+1+200 = 255; the message adds 2000 for the full
    // 2255.
    std::string h = Pad(service, 10) + Pad(action, 10) + Pad(library, 5) + Pad(language, 3) +
                    Pad(user, 10) + Pad(password, 10) + Digits(code, 2) + Digits(control, 4) +
                    Pad(alpha, 1) + Pad(text, 200);
    return shortForm ? h : h + Pad(message, 2000);
}

HeaderBytes Header(const char *code, const std::string &action, const char *library) {
    HeaderBytes h;
    h.service = code;
    h.action = action;
    h.library = library;
    return h;
}

std::string HeaderOf(const char *code, const std::string &action, const char *library) {
    return Header(code, action, library).Bytes();
}

std::string Zeros(size_t n) { return std::string(n, '0'); }
std::string Blanks(size_t n) { return std::string(n, ' '); }

// Entry("ADAM") gives "0008ADAM", while Part("ADAM") gives "0004ADAM".
std::string Entry(const std::string &text) { return Digits(static_cast<long>(text.size()) + 4, 4) + text; }
std::string Part(const std::string &text) { return Digits(static_cast<long>(text.size()), 4) + text; }

namespace {

std::deque<RecordedAnswer> replies;
std::vector<std::string> sent;

int recordedCall(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    // The request is copied first because the reply is written into the same buffer. A call that
    // then fails is still recorded.
    sent.emplace_back(buffer, static_cast<size_t>(length));
    if (replies.empty()) return -5;
    RecordedAnswer answer = replies.front();
    replies.pop_front();
    if (answer.status != 1) return answer.status;
    const std::string &reply = answer.reply;
    // length carries the request size in and the reply size out; a reply longer than the buffer is
    // cut to size.
    length = std::min<int32_t>(static_cast<int32_t>(reply.size()), size);
    std::memcpy(buffer, reply.data(), static_cast<size_t>(length));
    return 1;
}

} // namespace

void InstallRecordedCall() {
    // Both queues outlive a single test, so leftovers of an earlier one are dropped here.
    replies.clear();
    sent.clear();
    SetRequestServerCall(recordedCall);
}

void UninstallRecordedCall() { SetRequestServerCall(nullptr); }
std::deque<RecordedAnswer> &RecordedReplies() { return replies; }
std::vector<std::string> &SentRequests() { return sent; }

void ServerHeader(MessageHeader &h, const char *code, int error) {
    std::snprintf(h.service, sizeof h.service, "%s", code);
    h.error_code = error;
}

void RecordedCallTest::SetUp() {
    LoginState login;
    // These match the HeaderBytes defaults, so headers built by HeaderOf carry the same user and
    // password.
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    InstallRecordedCall();
}

void RecordedCallTest::TearDown() {
    UninstallRecordedCall();
    SetLoginState(LoginState());
}

// ---- Scripted peer ----

ScriptedPeer::ScriptedPeer(Serve serve) : serve_(std::move(serve)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname reads it back for
    // Address().
    bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms timeout lets the loop see stop_ even when no client connects.
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // Connections are numbered from 0. The next one is accepted only after serve_ returns,
            // and the descriptor is closed here, so serve_ must not close it.
            serve_(fd, connections_++);
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    });
}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    // The join waits for a running serve_ to return, so the client's connection should have ended
    // by now. The listener is closed afterwards because the thread polls it.
    thread_.join();
    close(listener_);
}

std::string ScriptedPeer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::string ReadExactly(int fd, size_t n) {
    std::string out;
    char chunk[65536];
    while (out.size() < n) {
        ssize_t got = read(fd, chunk, std::min(sizeof chunk, n - out.size()));
        if (got <= 0) break;
        out.append(chunk, static_cast<size_t>(got));
    }
    return out;
}

std::string ReadRequestPayload(int fd, std::string *version) {
    // The frame head is six characters of version followed by six digits of body length.
    std::string head = ReadExactly(fd, 12);
    if (head.size() < 12) return "";
    if (version) *version = head.substr(0, 6);
    std::string body = ReadExactly(fd, static_cast<size_t>(std::atoi(head.substr(6).c_str())));
    if (body.compare(0, 2, "FT") == 0) return body; // a transfer message travels as it is
    std::vector<char> plain(CPR_BUFSIZE);
    int32_t n = CPR_Decompress(body.data(), static_cast<int32_t>(body.size()), plain.data(), 3);
    return n > 0 ? std::string(plain.data(), static_cast<size_t>(n)) : "";
}

std::string ReplyFrame(const std::string &record) {
    // A block of 100 blanks precedes the record; ReplayedSession strips the same length from
    // requests.
    std::string payload = std::string(100, ' ') + record;
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    char head[13];
    // With n = 345 the head is "5.0   000345"; the thirteenth byte holds only the terminator and
    // is not sent.
    std::snprintf(head, sizeof head, "%-6.6s%06d", "5.0", n);
    return std::string(head, 12) + std::string(packed.data(), static_cast<size_t>(n));
}

bool WriteAll(int fd, const std::string &bytes) {
    size_t put = 0;
    while (put < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

std::string UseClientRoots(const std::string &address, const std::string &mainLines) {
    char pattern[] = "/tmp/kv_client_requests_XXXXXX";
    // mkdtemp replaces the X's in place, so pattern must be a writable array.
    if (mkdtemp(pattern) == nullptr) return "";
    std::string root = pattern;
    std::filesystem::create_directories(root + "/data/vembacom/tab");
    std::filesystem::create_directories(root + "/install/vembacom/tab");
    std::filesystem::create_directories(root + "/temp");
    std::filesystem::permissions(root + "/temp", std::filesystem::perms::owner_all);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the roots are set.
    std::ofstream(root + "/data/vembacom/tab/vembacom.ini")
        << "[Main]\nTempDir=" << root << "/temp\n" << mainLines;
    std::string line = "Demo library";
    // Padding to 31 characters puts the library code at offset 31 of the line.
    line.resize(31, ' ');
    std::ofstream(root + "/install/vembacom/tab/library.ini") << line << "L-BIB " << address << "\n";
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(7);
    return root;
}

ReplayedSession::ReplayedSession(std::vector<std::string> replies, const std::string &mainLines)
    : replies_(std::move(replies)), peer_([this](int fd, int) {
          // This runs on the peer's thread and uses replies_, requests_ and next_, which are
          // declared before peer_ and so are built before it and destroyed after it.
          for (;;) {
              std::string payload = ReadRequestPayload(fd);
              // Returning ends the connection. next_ is kept across connections, so a reconnecting
              // client gets the following reply; a request arriving after the last reply is not
              // recorded.
              if (payload.size() <= 100 || next_ >= replies_.size()) return;
              requests_.push_back(payload.substr(100));
              if (!WriteAll(fd, ReplyFrame(replies_[next_++]))) return;
          }
      }) {
    root_ = UseClientRoots(peer_.Address(), mainLines);
    if (root_.empty()) return;
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
}

void ReplayedSession::Close() {
    // directory_ doubles as the open flag, which makes a second Close, or one after a failed
    // setup, do nothing.
    if (!directory_) return;
    SocketClose();
    // The request directory is a raw pointer to the object owned here, so it is unset before that
    // object is freed.
    SetRequestDirectory(nullptr);
    directory_.reset();
    DestroyServerConnection();
}

ReplayedSession::~ReplayedSession() {
    // Closing the client side first lets the peer's loop end before peer_ is destroyed and joins
    // its thread.
    Close();
    if (root_.empty()) return;
    SetDataRoot("");
    SetInstallRoot("");
    std::filesystem::remove_all(root_);
}
