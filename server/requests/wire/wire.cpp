// The client side of the request protocol (wire.h).
#include "server/requests/wire/wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"
#include "server/foundation/testing/free_port.h"

namespace {

using Clock = std::chrono::steady_clock;

// The message coder keeps its working buffer process-wide (Server is single-threaded); tests
// and benchmarks that call from several threads at once take turns through it.
std::mutex coderTurn;

int remainingMs(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads n bytes by until. present: the bytes are likely there already (the rest of a frame
// whose head came), so they are taken without a wait first, and waited for only when none are.
bool recvExact(int fd, char *buffer, size_t n, Clock::time_point until, bool present = false) {
    size_t got = 0;
    while (got < n) {
        if (!present) {
            pollfd p{fd, POLLIN, 0};
            int left = remainingMs(until);
            if (left <= 0 || poll(&p, 1, left) <= 0) return false;
        }
        ssize_t r = recv(fd, buffer + got, n - got, present ? MSG_DONTWAIT : 0);
        if (r < 0 && present && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            present = false;
            continue;
        }
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
        present = true;
    }
    return true;
}

} // namespace

void WIRE_FillHeader(const WireLogin &login, const std::string &code, const std::string &action,
                     MessageHeader *header, const std::string &message) {
    IFC_IniHdr(header);
    std::snprintf(header->service, sizeof header->service, "%s", code.c_str());
    std::snprintf(header->action, sizeof header->action, "%s", action.c_str());
    std::snprintf(header->library, sizeof header->library, "%s", login.library.c_str());
    std::snprintf(header->con_lng, sizeof header->con_lng, "%s", login.language.c_str());
    std::snprintf(header->user_name, sizeof header->user_name, "%s", login.user.c_str());
    std::snprintf(header->user_password, sizeof header->user_password, "%s",
                  login.password.c_str());
    std::snprintf(header->message_text, sizeof header->message_text, "%s", message.c_str());
}

std::string WIRE_Header(const WireLogin &login, const std::string &code, const std::string &action,
                        const std::string &message) {
    MessageHeader header;
    WIRE_FillHeader(login, code, action, &header, message);
    char record[IFC_HDR_LEN + 16];
    char *cursor = record;
    int32_t written = 0;
    IFC_PutHdr(written, cursor, &header);
    return std::string(record, static_cast<size_t>(written));
}

WireClient::~WireClient() {
    close();
}

void WireClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool WireClient::finish(int ms) {
    if (fd_ < 0) return false;
    bool closed = false;
    if (::shutdown(fd_, SHUT_WR) == 0) {
        auto until = Clock::now() + std::chrono::milliseconds(ms);
        char drain[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            int left = remainingMs(until);
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            ssize_t r = recv(fd_, drain, sizeof drain, 0);
            if (r <= 0) {
                closed = r == 0 || errno == ECONNRESET;
                break;
            }
        }
    }
    close();
    return closed;
}

bool WireClient::open(int port, int ms) {
    close();
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    do {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst) == 0) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
        // The server is still starting: wait for the next attempt without busy looping.
        poll(nullptr, 0, 5);
    } while (remainingMs(until) > 0);
    return false;
}

bool WireClient::call(const WireLogin &login, const std::string &record, WireReply &reply, int ms) {
    return send(login, record) && receive(login, reply, ms);
}

bool WireClient::send(const WireLogin &login, const std::string &record) {
    if (fd_ < 0) return false;
    // The session id of a web request follows the application id after the last ";".
    std::string envelope = "127000000001user;station1;default;0f8fad5b-d9cb-469f-a165-70867728950e;" +
                           login.application + ";" + login.session;
    envelope.resize(100, ' ');
    std::string payload = envelope + record;
    std::vector<char> packed(payload.size() + CPR_ROOM);
    std::unique_lock<std::mutex> turn(coderTurn);
    int32_t n = CPR_Compress(payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 3);
    turn.unlock();
    std::vector<char> body(static_cast<size_t>(n) + 200);
    int32_t len = 0;
    ENC_Encrypt(packed.data(), n, body.data(), len, login.mode, login.key.c_str(),
                static_cast<int32_t>(body.size()));
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", login.version.c_str(), static_cast<int>(len));
    std::string frame = std::string(head, 12) + std::string(body.data(), static_cast<size_t>(len));
    return ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(frame.size());
}

bool WireClient::receive(const WireLogin &login, WireReply &reply, int ms) {
    if (fd_ < 0) return false;
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    char replyHead[12];
    if (!recvExact(fd_, replyHead, 12, until)) return false;
    reply.head.assign(replyHead, 12);
    int size = std::atoi(std::string(replyHead + 6, 6).c_str());
    std::vector<char> data(static_cast<size_t>(size) + 1);
    if (!recvExact(fd_, data.data(), static_cast<size_t>(size), until, true)) return false;
    // Work areas of the largest frame, made once per thread and not cleared: two cleared
    // vectors of 200 KB per reply cost a find's client more than its decoding.
    thread_local std::unique_ptr<char[]> plain(new char[CPR_BUFSIZE + 200]), decoded(new char[CPR_BUFSIZE]);
    int32_t plainLen = 0;
    if (ENC_Decrypt(data.data(), size, plain.get(), plainLen, login.mode, login.key.c_str()) != 0)
        return false;
    std::unique_lock<std::mutex> turn(coderTurn);
    int32_t m = CPR_Decompress(plain.get(), plainLen, decoded.get(), 3);
    turn.unlock();
    if (m < 0) return false;
    reply.payload.assign(decoded.get(), static_cast<size_t>(m));
    IFC_IniHdr(&reply.header);
    int32_t unread = m > 100 ? m - 100 : 0;
    const char *cursor = decoded.get() + 100;
    IFC_ClientGetHdr(unread, cursor, &reply.header);
    return true;
}

WireServer::~WireServer() {
    stop();
}

bool WireServer::start(const std::string &program, const std::string &dir) {
    dir_ = dir;
    ended_ = -1;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        if (chdir((dir + "/run").c_str()) != 0) _exit(120);
        int out = ::open((dir + "/out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open((dir + "/err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execl(program.c_str(), "Server", static_cast<char *>(nullptr));
        _exit(121);
    }
    return true;
}

void WireServer::stop(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

bool WireServer::ready(int port) {
    for (;;) {
        int status = 0;
        if (pid_ <= 0) return false;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            return false;
        }
        WireClient probe;
        if (probe.open(port, 200)) return true;
    }
}

int WireServer::wait() {
    if (pid_ <= 0) {
        int ended = ended_;
        ended_ = -1;
        return ended;
    }
    int status = 0;
    pid_t done = waitpid(pid_, &status, 0);
    pid_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WireServer::out() const {
    return WIRE_ReadFile(dir_ + "/out.log");
}
std::string WireServer::err() const {
    return WIRE_ReadFile(dir_ + "/err.log");
}

// The shared test helper: ports below the ephemeral range, each reserved for the process that
// drew it.
int WIRE_FreePort() {
    return TEST_FreePort();
}

int WIRE_Run(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WIRE_Num(long n, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", width, n);
    return text;
}

std::string WIRE_Pad(const std::string &s, size_t width) {
    std::string t = s.substr(0, width);
    return t + std::string(width - t.size(), ' ');
}

std::string WIRE_ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
