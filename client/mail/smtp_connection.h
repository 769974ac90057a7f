// The SMTP client of one send: one TCP connection, the greeting, HELO or EHLO, STARTTLS and
// AUTH LOGIN or PLAIN when a method is set, the message, QUIT. Errors are the message keys of
// the client's message file, or "SMTP Error [code] text" with the server's reply.
//
// Every wait runs the mail pump (SetMailPump) at least every 100 ms; a pump that answers false
// cancels the send ("SOCKET_ERROR"). Each connect, send and reply read gives up after
// [Mail] Timeout seconds of the common ini (default 60), timed by the mail clock.
// The protocol log files/smtp_server.log (when [General] SMTPLog is "Y") holds the commands and
// replies, never the message text, and "****" in place of credentials.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <openssl/types.h>

class MimeMessage;

/// Run by every socket wait; false cancels the send.
using MailPump = std::function<bool()>;
/// Installs the pump (null: none).
void SetMailPump(MailPump pump);
/// Milliseconds of a monotonic clock; tests install their own (null: the system's).
using MailClock = std::function<int64_t()>;
void SetMailClock(MailClock clock);
int64_t MailClockNow();
/// Run by every socket wait beside the pump (the mail queue's clean-up during a send).
void SetMailWaitTick(std::function<void()> tick);

/// The message text as DATA carries it: one more "." before every line that begins with ".".
std::string SmtpStuff(std::string_view text);

/// The reply in buffer when its final line ("ddd" and a blank or line end) has arrived: its
/// length through that line's LF, and its code (0 when the line does not begin with three
/// digits). 0 while it is incomplete.
size_t SmtpReplyLength(std::string_view buffer, int *code);

class SmtpConnection {
public:
    SmtpConnection(const std::string &host, int port, const std::string &user, const std::string &password,
                   const std::string &method);
    virtual ~SmtpConnection();
    SmtpConnection(const SmtpConnection &) = delete;
    SmtpConnection &operator=(const SmtpConnection &) = delete;

    bool Connect();
    bool SendMessage(MimeMessage &message);
    bool Disconnect();
    const std::string &GetLastError() const { return lastError_; }
    void SetServer(const std::string &host, int port);
    /// Ends a blocking wait: the socket is closed.
    void Cancel();

    /// The log path in use (empty: no log).
    const std::string &LogPath() const { return logPath_; }

protected:
    virtual bool FormatMessage(MimeMessage &message);
    virtual bool Transmit(MimeMessage &message);

private:
    enum class Wait { Read, Write };
    bool waitFor(Wait what, int64_t deadline);
    bool sendText(std::string_view text, std::string_view shown, bool logged = true);
    bool readReply(int expected);
    bool authenticate();
    bool startTls();
    bool ehloOffers(std::string_view keyword) const;
    void logProtocol(std::string_view data, bool sent);
    void closeSocket();

    std::string lastError_ = "OK";
    bool connected_ = false;
    int port_;
    std::string host_;
    int socket_ = -1;
    std::string user_, password_, method_;
    std::string buffer_;    // received and not yet consumed
    std::string lastReply_; // the last whole reply
    int64_t timeoutMs_ = 60000;
    std::string logPath_;
    SSL_CTX *tlsContext_ = nullptr;
    SSL *tls_ = nullptr;
    bool cancelled_ = false;
};
