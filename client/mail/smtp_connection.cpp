// The SMTP client.
#include "client/mail/smtp_connection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "client/core/settings.h"
#include "client/mail/mime_message.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"

namespace {

// Runs one SMTP dialogue over a non-blocking socket: Connect resolves, greets and authenticates,
// SendMessage formats and transmits, Disconnect says QUIT. Each command goes out through sendText
// and is answered through readReply, and both block only inside waitFor, which polls in short
// slices so the tick and pump hooks can run and cancel. Bytes gather in buffer_, a whole reply
// moves to lastReply_, and a failing step leaves its reason in lastError_. The hooks and the clock
// are process-wide, so all connections share them.
constexpr int64_t PUMP_SLICE_MS = 100;
// This bounds buffer_ while a reply is still incomplete; readReply gives up with "SOCKET_ERROR"
// once more than 1,048,576 bytes wait without a final line.
constexpr size_t REPLY_LIMIT = 1 << 20; // a reply longer than this is no SMTP peer's

// The function-local static is built on first use, so a hook may be installed during static
// initialisation of another unit. It starts as an empty function, which callers test before
// calling.
MailPump &pumpHook() {
    static MailPump pump;
    return pump;
}
MailClock &clockHook() {
    static MailClock clock;
    return clock;
}
std::function<void()> &tickHook() {
    static std::function<void()> tick;
    return tick;
}

std::string base64(std::string_view bytes) {
    // Four output characters per three input bytes, plus 8 for the rounding and padding: 5 bytes
    // get 6 + 8 = 14 characters of room where 8 are needed. The encoder receives this capacity in
    // len and its result there sets the final size.
    std::string out(bytes.size() * 4 / 3 + 8, '\0');
    int len = static_cast<int>(out.size());
    BASE64_Encode(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()), out.data(),
                  &len);
    out.resize(static_cast<size_t>(len));
    return out;
}

std::string upper(std::string_view s) {
    std::string u;
    // The cast matters because toupper is undefined for negative values, which a signed char holds
    // for 8-bit bytes.
    for (char c : s) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

} // namespace

void SetMailPump(MailPump pump) { pumpHook() = std::move(pump); }
void SetMailClock(MailClock clock) { clockHook() = std::move(clock); }
void SetMailWaitTick(std::function<void()> tick) { tickHook() = std::move(tick); }

int64_t MailClockNow() {
    if (clockHook()) return clockHook()();
    // The steady clock keeps deadlines right when the system time is changed during a wait.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Walks the buffer line by line until a line does not continue the reply. For "250-a\r\n250
// ok\r\n" the first line has "-" at index 3, so the scan moves to offset 7; the second ends the
// reply, giving code 250 and length 15. *code is written only when a complete reply is found.
size_t SmtpReplyLength(std::string_view buffer, int *code) {
    size_t start = 0;
    for (;;) {
        size_t lf = buffer.find('\n', start);
        // No LF means the last line is still arriving, so the caller must read more and scan again
        // from the start.
        if (lf == std::string_view::npos) return 0;
        std::string_view line = buffer.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool digits = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                      std::isdigit(static_cast<unsigned char>(line[1])) &&
                      std::isdigit(static_cast<unsigned char>(line[2]));
        // "ddd-" goes on; "ddd", "ddd " and a line that is no reply line end it.
        if (!(digits && line.size() >= 4 && line[3] == '-')) {
            *code = digits ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
            return lf + 1;
        }
        start = lf + 1;
    }
}

// The dot is doubled at the start of the text and after each LF, so ".a\n.b" becomes "..a\n..b".
// Without it a line holding a single dot would end the message early at the server.
std::string SmtpStuff(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 64 + 2);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && c == '.') out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out;
}

SmtpConnection::SmtpConnection(const std::string &host, int port, const std::string &user,
                               const std::string &password, const std::string &method)
    : port_(port), host_(host), user_(user), password_(password), method_(method) {
    char value[16];
    // A missing, non-numeric, zero or negative setting ends up as 60 seconds, so the timeout is
    // always positive.
    ReadCommonSetting("Mail", "Timeout", "60", value, sizeof value, 1, false);
    long seconds = std::strtol(value, nullptr, 10);
    timeoutMs_ = (seconds > 0 ? seconds : 60) * 1000;
    char log[2];
    // The two-byte buffer has room for one character and its terminator; logging is on only for
    // exactly "Y".
    ReadCommonSetting("General", "SMTPLog", "", log, sizeof log, 1, true);
    if (std::strcmp(log, "Y") == 0) logPath_ = BuildDataProgramPath({"files", "smtp_server.log"});
}

// A live session still gets its QUIT, so destruction can wait up to the timeout and run the hooks.
// The password's memory is wiped last, as a later use of the object is impossible.
SmtpConnection::~SmtpConnection() {
    if (connected_) Disconnect();
    closeSocket();
    if (tlsContext_) SSL_CTX_free(tlsContext_);
    OPENSSL_cleanse(password_.data(), password_.size());
}

// An empty host leaves the port unchanged too. An open connection is not moved; the new values are
// read by the next Connect.
void SmtpConnection::SetServer(const std::string &host, int port) {
    if (host.empty()) return;
    host_ = host;
    port_ = port;
}

// The flag tells Connect and waitFor that the closed socket was a cancellation. Connect resets it,
// so a cancel made before Connect has no effect on it.
void SmtpConnection::Cancel() {
    cancelled_ = true;
    closeSocket();
}

// May be called repeatedly. SSL_free does not close a descriptor given by SSL_set_fd, hence the
// separate close. Clearing buffer_ keeps leftover bytes from being taken for the next server's
// greeting. connected_ is left to the caller.
void SmtpConnection::closeSocket() {
    if (tls_) {
        SSL_free(tls_);
        tls_ = nullptr;
    }
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    buffer_.clear();
}

// True means the socket is worth another try, also after a hang-up or socket error, which the next
// read or write then reports. False means timeout, cancellation or a failed poll. With 250 ms left
// and a silent peer the slices are 100, 100 and 50 ms.
bool SmtpConnection::waitFor(Wait what, int64_t deadline) {
    for (;;) {
        if (socket_ < 0) return false;
        // Bytes already decrypted inside the TLS object are invisible to poll, which could
        // otherwise sleep until the deadline with data at hand.
        if (what == Wait::Read && tls_ && SSL_pending(tls_) > 0) return true;
        int64_t left = deadline - MailClockNow();
        if (left <= 0) return false;
        pollfd p{socket_, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::min(left, PUMP_SLICE_MS)));
        if (rc < 0 && errno != EINTR) return false;
        if (rc > 0) return true;
        // The hooks run only after a slice without readiness or an interrupted poll. Either may
        // call Cancel, so cancelled_ is checked after both.
        if (tickHook()) tickHook()();
        if (pumpHook() && !pumpHook()()) {
            Cancel();
            return false;
        }
        if (cancelled_) return false;
    }
}

// Logging is best effort: a failed open or write never disturbs the send. The file is opened anew
// for each entry in append mode, and is readable by its owner only when created here. Inner line
// feeds of a multi-line reply are kept.
void SmtpConnection::logProtocol(std::string_view data, bool sent) {
    if (logPath_.empty()) return;
    int fd = ::open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    time_t now = DAT_Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s [%02d.%02d.%04d %02d:%02d:%02d] ", sent ? "OUT " : "IN  ", tm.tm_mday,
                  tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    while (!data.empty() && std::isspace(static_cast<unsigned char>(data.back()))) data.remove_suffix(1);
    std::string line = stamp;
    for (char c : data)
        if (c != '\r') line += c;
    line += '\n';
    ssize_t ignored = ::write(fd, line.data(), line.size());
    (void)ignored;
    ::close(fd);
}

// Sends text but logs shown, which lets callers mask credentials. One deadline covers the whole
// text, not each piece.
bool SmtpConnection::sendText(std::string_view text, std::string_view shown, bool logged) {
    if (logged) logProtocol(shown, true);
    int64_t deadline = MailClockNow() + timeoutMs_;
    size_t done = 0;
    while (done < text.size()) {
        if (socket_ < 0) return lastError_ = "SOCKET_ERROR", false;
        if (tls_) {
            size_t written = 0;
            // After a "want" result OpenSSL expects the same write to be repeated. done moves only
            // on success, so the next turn passes the same pointer and length.
            int rc = SSL_write_ex(tls_, text.data() + done, text.size() - done, &written);
            if (rc == 1) {
                done += written;
                continue;
            }
            int err = SSL_get_error(tls_, rc);
            // A TLS write may need to read first, so the direction to wait for comes from the
            // error, not from the operation.
            if (err == SSL_ERROR_WANT_READ ? !waitFor(Wait::Read, deadline)
                : err == SSL_ERROR_WANT_WRITE ? !waitFor(Wait::Write, deadline)
                                              : true)
                return lastError_ = "SOCKET_ERROR", false;
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(socket_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!waitFor(Wait::Write, deadline)) return lastError_ = "SOCKET_ERROR", false;
        } else {
            return lastError_ = "SOCKET_ERROR", false;
        }
    }
    return true;
}

// Takes one reply out of buffer_ and leaves further bytes for the next call. Success does not
// touch lastError_, so an older error text stays until someone resets it. A wrong code sets "SMTP
// Error [...]", a transport failure "SOCKET_ERROR"; Transmit relies on that difference.
bool SmtpConnection::readReply(int expected) {
    int64_t deadline = MailClockNow() + timeoutMs_;
    int code = 0;
    size_t length;
    while ((length = SmtpReplyLength(buffer_, &code)) == 0) {
        if (buffer_.size() > REPLY_LIMIT || !waitFor(Wait::Read, deadline)) {
            lastError_ = "SOCKET_ERROR";
            return false;
        }
        char chunk[4096];
        ssize_t n;
        if (tls_) {
            size_t got = 0;
            int rc = SSL_read_ex(tls_, chunk, sizeof chunk, &got);
            if (rc != 1) {
                int err = SSL_get_error(tls_, rc);
                if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
                lastError_ = "SOCKET_ERROR";
                return false;
            }
            n = static_cast<ssize_t>(got);
        } else {
            n = ::recv(socket_, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                lastError_ = "SOCKET_ERROR";
                return false;
            }
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    lastReply_ = buffer_.substr(0, length);
    buffer_.erase(0, length);
    logProtocol(lastReply_, false);
    if (code == expected) return true;
    // The first four characters, code and separator, are cut: "550 No user" gives "SMTP Error
    // [550] No user".
    lastError_ = "SMTP Error [" + std::to_string(code) + "] " + (lastReply_.size() > 4 ? lastReply_.substr(4) : "");
    return false;
}

// Searches lastReply_, so it must run before another reply replaces the EHLO answer.
bool SmtpConnection::ehloOffers(std::string_view keyword) const {
    // The reply lines after the first, each "250-WORD ..." or "250 WORD ...".
    size_t start = 0;
    std::string want = upper(keyword);
    while (start < lastReply_.size()) {
        size_t lf = lastReply_.find('\n', start);
        if (lf == std::string::npos) lf = lastReply_.size();
        std::string line = upper(std::string_view(lastReply_).substr(start, lf - start));
        if (line.size() > 4) {
            // The word runs from index 4 to a blank, CR or "=": in "250-STARTTLS\r" the CR is at
            // 12, giving 8 characters. If none is found, the huge count simply takes the rest of
            // the line.
            std::string word = line.substr(4, line.find_first_of(" \r=", 4) - 4);
            if (word == want) return true;
        }
        start = lf + 1;
    }
    return false;
}

bool SmtpConnection::Connect() {
    if (connected_) return true;
    cancelled_ = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    std::string port = std::to_string(port_);
    if (::getaddrinfo(host_.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        lastError_ = "UNABLE_TO_CONNECT_TO_SERVER";
        return false;
    }
    bool ok = false;
    bool created = false;
    // Addresses are tried in resolver order until one connects, each with its own full timeout. A
    // cancellation stops the loop.
    for (addrinfo *a = found; a && !ok && !cancelled_; a = a->ai_next) {
        socket_ = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket_ < 0) continue;
        created = true;
        int rc = ::connect(socket_, a->ai_addr, a->ai_addrlen);
        ok = rc == 0;
        // A non-blocking connect usually reports EINPROGRESS. Writability only says the attempt
        // has finished; SO_ERROR tells whether it succeeded.
        if (!ok && errno == EINPROGRESS && waitFor(Wait::Write, MailClockNow() + timeoutMs_)) {
            int err = 0;
            socklen_t len = sizeof err;
            ok = ::getsockopt(socket_, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) closeSocket();
    }
    ::freeaddrinfo(found);
    if (!ok) {
        closeSocket();
        lastError_ = cancelled_ ? "SOCKET_ERROR" : created ? "UNABLE_TO_CONNECT_TO_SERVER" : "UNABLE_TO_CREATE_SOCKET";
        return false;
    }
    if (!readReply(220)) {
        closeSocket();
        // Replaces the text set by readReply, so a greeting with another code is also reported as
        // no response.
        lastError_ = cancelled_ ? "SOCKET_ERROR" : "SERVER_DIDNOT_RESPOND";
        return false;
    }
    char name[80] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    // Without a method the older HELO is enough; EHLO is needed to learn the extensions that
    // authenticate checks.
    std::string hello = std::string(method_.empty() ? "HELO " : "EHLO ") + name + "\r\n";
    if (!sendText(hello, hello) || !readReply(250) || !authenticate()) {
        if (lastError_ == "OK") lastError_ = "SOCKET_ERROR";
        closeSocket();
        return false;
    }
    connected_ = true;
    return true;
}

bool SmtpConnection::startTls() {
    if (!sendText("STARTTLS\r\n", "STARTTLS") || !readReply(220)) return false;
    // The context outlives a connection and serves later ones; only the SSL object is made per
    // connection.
    if (!tlsContext_) {
        tlsContext_ = SSL_CTX_new(TLS_client_method());
        if (!tlsContext_) return lastError_ = "TLS_FAILED", false;
        // With peer verification on, an unverifiable certificate makes SSL_connect fail, before
        // any credential is sent.
        SSL_CTX_set_verify(tlsContext_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_min_proto_version(tlsContext_, TLS1_2_VERSION);
        char caFile[1024];
        ReadCommonSetting("Mail", "CAFile", "", caFile, sizeof caFile, 1, false);
        if (caFile[0] ? SSL_CTX_load_verify_locations(tlsContext_, caFile, nullptr) != 1
                      : SSL_CTX_set_default_verify_paths(tlsContext_) != 1)
            return lastError_ = "TLS_FAILED", false;
    }
    tls_ = SSL_new(tlsContext_);
    if (!tls_ || SSL_set_fd(tls_, socket_) != 1) return lastError_ = "TLS_FAILED", false;
    // The certificate must name the host as configured: its address or its DNS name.
    unsigned char ip[16];
    // Addresses and names are matched against different certificate entries. The server name
    // extension carries DNS names only, so it is set just for a name.
    bool literal = ::inet_pton(AF_INET, host_.c_str(), ip) == 1 || ::inet_pton(AF_INET6, host_.c_str(), ip) == 1;
    if (literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls_), host_.c_str()) != 1
                : SSL_set1_host(tls_, host_.c_str()) != 1 || SSL_set_tlsext_host_name(tls_, host_.c_str()) != 1)
        return lastError_ = "TLS_FAILED", false;
    int64_t deadline = MailClockNow() + timeoutMs_;
    for (;;) {
        int rc = SSL_connect(tls_);
        if (rc == 1) break;
        int err = SSL_get_error(tls_, rc);
        bool waited = err == SSL_ERROR_WANT_READ    ? waitFor(Wait::Read, deadline)
                      : err == SSL_ERROR_WANT_WRITE ? waitFor(Wait::Write, deadline)
                                                    : false;
        if (!waited) {
            // OpenSSL's error queue belongs to the thread; leftovers could mislead a later
            // SSL_get_error.
            ERR_clear_error();
            return lastError_ = "TLS_FAILED", false;
        }
    }
    buffer_.clear(); // nothing received before the handshake counts afterwards
    char name[80] = {};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    // A TLS session starts the dialogue afresh, so the client must introduce itself again before
    // AUTH.
    std::string hello = std::string("EHLO ") + name + "\r\n";
    return sendText(hello, hello) && readReply(250);
}

bool SmtpConnection::authenticate() {
    if (method_.empty()) return true;
    if (user_.empty()) return lastError_ = "AUTH_USER_MISSING", false;
    std::string mechanism = upper(method_);
    // Credentials travel only inside TLS, and only by the two mechanisms this client speaks.
    if ((mechanism != "LOGIN" && mechanism != "PLAIN") || !ehloOffers("STARTTLS"))
        return lastError_ = "AUTH_NOT_SUPPORTED", false;
    if (!startTls()) return false;
    std::string command = "AUTH " + mechanism + "\r\n";
    // The mechanism is sent without an initial response, so the 334 prompt comes first. For LOGIN
    // this is the user name prompt; the second 334 asks for the password.
    if (!sendText(command, command) || !readReply(334)) return lastError_ = "AUTH_NOT_SUPPORTED", false;
    bool ok;
    if (mechanism == "LOGIN") {
        ok = sendText(base64(user_) + "\r\n", "****") && readReply(334) &&
             sendText(base64(password_) + "\r\n", "****") && readReply(235);
    } else {
        // PLAIN expects NUL, user, NUL, password. User "a" and password "b" make four bytes, sent
        // as "AGEAYg==". The NULs are added as characters, since a C string would end at them.
        std::string token = std::string(1, '\0') + user_ + '\0' + password_;
        std::string line = base64(token) + "\r\n";
        ok = sendText(line, "****") && readReply(235);
        OPENSSL_cleanse(token.data(), token.size());
        OPENSSL_cleanse(line.data(), line.size());
    }
    if (!ok) lastError_ = "AUTH_FAILED";
    return ok;
}

bool SmtpConnection::SendMessage(MimeMessage &message) {
    if (!connected_) return lastError_ = "MUST_BE_CONNECTED", false;
    return FormatMessage(message) && Transmit(message);
}

bool SmtpConnection::FormatMessage(MimeMessage &message) {
    // A To recipient is required; Cc or Bcc entries alone do not suffice.
    if (message.GetRecipientCount(MAIL_TO) == 0) return lastError_ = "NO_RECIPIENTS", false;
    message.FormatMessage();
    return true;
}

// Needs the header and body already built by FormatMessage. Sender first, then recipients, then
// DATA, the order SMTP demands.
bool SmtpConnection::Transmit(MimeMessage &message) {
    std::string line = "MAIL From: <" + message.senderAddress + ">\r\n";
    if (!sendText(line, line) || !readReply(250)) return false;
    bool accepted = false, refused = false;
    std::string address, name;
    for (int i = 0; message.GetRecipient(i, MAIL_TO, address, name); ++i) {
        line = "RCPT TO: <" + address + ">\r\n";
        if (!sendText(line, line)) return lastError_ = "SOCKET_ERROR", false;
        if (readReply(250)) {
            accepted = true;
        } else {
            // A server's refusal lets the loop go on to the next recipient; a broken connection
            // ends the send.
            if (lastError_ == "SOCKET_ERROR") return false;
            refused = true;
        }
    }
    // One accepted To recipient is enough to continue. Refused Cc and Bcc entries below are passed
    // over.
    if (refused && !accepted) return lastError_ = "FAIL_ALL_RECIPIENTS", false;
    for (int kind : {MAIL_CC, MAIL_BCC})
        for (int i = 0; message.GetRecipient(i, kind, address, name); ++i) {
            line = "RCPT TO: <" + address + ">\r\n";
            if (!sendText(line, line)) return lastError_ = "SOCKET_ERROR", false;
            if (!readReply(250) && lastError_ == "SOCKET_ERROR") return false;
        }
    // Clears the text left by a tolerated refusal, so a successful send does not report an old
    // error.
    lastError_ = "OK";
    if (!sendText("DATA\r\n", "DATA") || !readReply(354)) return false;
    std::string data = SmtpStuff(message.header + message.body);
    // The terminator is added after the stuffing, otherwise its own dot would be doubled and the
    // server would keep waiting.
    data += "\r\n.\r\n";
    if (!sendText(data, "", false)) return lastError_ = "SOCKET_ERROR", false;
    return readReply(250);
}

// The session counts as closed even when QUIT fails, so Connect may be called again; the result
// only tells whether the server answered 221.
bool SmtpConnection::Disconnect() {
    if (!connected_) return true;
    bool ok = sendText("QUIT\r\n", "QUIT") && readReply(221);
    closeSocket();
    connected_ = false;
    return ok;
}
