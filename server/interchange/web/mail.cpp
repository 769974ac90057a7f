// The SMTP dialogue and the MIME message of the mail sender.
#include "server/interchange/web/mail.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/frame/ios.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/hmac.h"
#include "server/foundation/mem.h"
#include "server/foundation/mime.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/interchange/web/err.h"

namespace {

// Size of the reply line buffer in read and of the MAIL FROM line. read passes one byte less as
// the limit, and snprintf counts the closing zero in it.
constexpr int LINE_BUFFER = 1004;
constexpr size_t LINE_PIECE = 999;
constexpr size_t SUBJECT_MAX = 235;

// One reply: the code of its last line and that line's text.
struct Reply {
    // The first three characters of the reply's last line as a number, or 500 when a line is too
    // short to hold a code.
    int code = 0;
    // Starts at the first letter after the code, for the error record: "535 5.7.8 Bad login" gives
    // "Bad login". Empty when there is no letter.
    std::string text;
    // Each text starts after the code and its separator and keeps leading digits, since the AUTH
    // offers and the BASE64 prompts are read from here.
    std::vector<std::string> lines; // texts of all its lines
};

// The connection and protocol log of one mail. The destructor closes both, so the steps of
// MAIL_SendMail can return at any failure without cleaning up. It is handed on by reference,
// because a copy would run the destructor on the same socket a second time.
class Session {
public:
    ~Session() {
        IOS_CloseConnection(socket_);
        BIO_Close(&log_);
    }
    int socket_ = -1;
    int wait_ = 1;
    BioFile log_{};
    // Set only when the log file was opened. Without it logLine does nothing and the mail still
    // goes out.
    bool logOpen_ = false;

    void logLine(const char *kind, const std::string &line) {
        if (!logOpen_) return;
        std::string entry = std::string(DAT_Sysdate("DD.MM.YYYY HH:MI:SS")) + " : " + kind + line;
        // With the line end added below, an entry is at most 1,023 characters.
        if (entry.size() > 1022) entry.resize(1022);
        entry += '\n';
        BIO_PutLine(&log_, entry.c_str());
    }

    // Sends one line with CR LF; shown is what the log gets (secrets hidden).
    int send(const std::string &line, const std::string *shown = nullptr) {
        // Logged before the transfer, so a line that could not be sent still appears in the log.
        logLine("REQUEST:", shown ? *shown : line);
        std::string data = line + "\r\n";
        // Set before each transfer, because read may have left another wait behind, such as
        // DataWait.
        IOS_SetWaitCycles(wait_);
        int rc = IOS_SelSend(socket_, data.data(), static_cast<int32_t>(data.size()));
        // A wait that ran out gives MAIL_ERR_TIMEOUT; any other failure is recorded as a
        // communication error and gives MAIL_ERR_CONNECT.
        if (rc == IOS_ERR_WAIT) return timeout();
        if (rc != 0) {
            ERR_Comm(__FILE__, "send()", __LINE__);
            return MAIL_ERR_CONNECT;
        }
        return 0;
    }

    // Common end of send and read when the wait runs out. The record carries MAIL_ERR_CONNECT with
    // the text, while the caller gets MAIL_ERR_TIMEOUT.
    int timeout() {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, MAIL_ERR_CONNECT, "\"Server Timeout\"");
        return MAIL_ERR_TIMEOUT;
    }

    // Reads one reply: lines "nnn-text" go on, "nnn text" ends it (RFC 5321).
    int read(Reply &reply, int wait) {
        // Callers use one Reply for many steps; without the reset, lines of an earlier reply would
        // stay in the list.
        reply = Reply{};
        for (;;) {
            char buf[LINE_BUFFER];
            // Set again for each line, so the wait applies to a single line and a reply of several
            // lines may take longer in total.
            IOS_SetWaitCycles(wait);
            int n = IOS_SelRecvLine(socket_, buf, LINE_BUFFER - 1);
            if (n == IOS_ERR_WAIT) return timeout();
            if (n < 0) {
                ERR_Comm(__FILE__, "recv()", __LINE__);
                return MAIL_ERR_CONNECT;
            }
            std::string line(buf, static_cast<size_t>(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            logLine("ANSWER:", line);
            // Too short for a code, an empty line included: the reply ends here and counts as a
            // 500 without text.
            if (line.size() < 3) {
                reply.code = 500;
                reply.text.clear();
                return 0;
            }
            reply.code = std::atoi(line.substr(0, 3).c_str());
            // Skips the code and its separator: "250-AUTH LOGIN" gives "AUTH LOGIN". A bare "250"
            // gives an empty text.
            std::string text = line.size() > 4 ? line.substr(4) : "";
            size_t letter = 0;
            while (letter < text.size() && !std::isalpha(static_cast<unsigned char>(text[letter]))) ++letter;
            reply.text = text.substr(letter, 1023);
            reply.lines.push_back(text);
            // Only a "-" in fourth place continues the reply, so a line of just three digits also
            // ends it.
            if (line.size() < 4 || line[3] != '-') return 0;
        }
    }
};

// A refusal: records the code with the reply text and returns the code.
int refused(const Reply &reply) {
    // The recorded source line is this one whatever step was refused; code and text tell the steps
    // apart.
    ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, reply.code, reply.text.c_str());
    return reply.code;
}

// For authentication problems found on this side. They use 501 and 504 like a server's refusal,
// but with a text of their own.
int authError(int code, const char *text) {
    ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, code, text);
    return code;
}

std::string base64(const std::string &bytes) {
    // BASE64 turns each 3 bytes, or a rest of them, into 4 characters; the 8 extra cover rounding
    // and padding. For 10 bytes the buffer has 13 + 8 = 21 characters and 16 are needed.
    std::vector<char> out(bytes.size() * 4 / 3 + 8);
    // Goes in as the buffer's capacity and comes back as the length written.
    int len = static_cast<int>(out.size());
    BASE64_Encode(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()),
                  out.data(), &len);
    return std::string(out.data(), static_cast<size_t>(len));
}

// Returns false when the text cannot be decoded and then leaves bytes unchanged. The decoded form
// is shorter than the text, so a buffer of the text's size is enough.
bool unbase64(const std::string &text, std::string &bytes) {
    std::vector<unsigned char> out(text.size() + 4);
    int len = static_cast<int>(out.size());
    if (BASE64_Decode(text.c_str(), static_cast<int>(text.size()), out.data(), &len) != 0) return false;
    bytes.assign(reinterpret_cast<char *>(out.data()), static_cast<size_t>(len));
    return true;
}

// The reply text after the code and its separator, as the server sent it.
std::string rawText(const Reply &r) { return r.lines.empty() ? "" : r.lines.back(); }

// Runs one AUTH exchange after the EHLO reply. 0 means the server answered 235; failures of send
// and read pass through, and the rest are recorded here. User and password are checked before the
// first command, and credentials reach the log only as asterisks.
int authenticate(Session &s, const std::string &method) {
    std::string user = PAR_GetString(PAR_MAINSET, "MailAuth", "User");
    std::string password = PAR_GetString(PAR_MAINSET, "MailAuth", "Password");
    if (user.empty()) return authError(504, "Authentication user name required");
    if (password.empty()) return authError(504, "Authentication password required");
    Reply r;
    int rc;
    const std::string hidden = "********";
    // LOGIN asks in two steps. Each 334 reply must decode to exactly the expected prompt, so the
    // password is not sent in answer to some other question.
    if (STR_CmpNoCase(method.c_str(), "LOGIN") == 0) {
        if ((rc = s.send("AUTH LOGIN")) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        if (r.code != 334) return refused(r);
        std::string prompt;
        if (!unbase64(rawText(r), prompt)) return authError(501, "Invalid BASE64 code");
        if (prompt != "Username:") return authError(504, "Unexpected login prompt");
        if ((rc = s.send(base64(user), &hidden)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        if (r.code != 334) return refused(r);
        if (!unbase64(rawText(r), prompt)) return authError(501, "Invalid BASE64 code");
        if (prompt != "Password:") return authError(504, "Unexpected password prompt");
        if ((rc = s.send(base64(password), &hidden)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
    } else if (STR_CmpNoCase(method.c_str(), "PLAIN") == 0) {
        // The PLAIN token is authorization name, login name and password, separated by zero bytes.
        // The zeros are added as single characters because a "\0" literal would add nothing.
        std::string token = user + '\0' + user + '\0' + password;
        std::string shown = "AUTH PLAIN " + hidden;
        if ((rc = s.send("AUTH PLAIN " + base64(token), &shown)) != 0 || (rc = s.read(r, s.wait_)) != 0)
            return rc;
    } else if (STR_CmpNoCase(method.c_str(), "CRAM-MD5") == 0) {
        if ((rc = s.send("AUTH CRAM-MD5")) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        if (r.code != 334) return refused(r);
        std::string challenge;
        if (!unbase64(rawText(r), challenge)) return authError(501, "Invalid BASE64 code");
        unsigned char digest[16];
        // The challenge is the message and the password the key, so only the digest crosses the
        // connection, not the password.
        MD5_HMAC(reinterpret_cast<const unsigned char *>(challenge.data()), static_cast<int>(challenge.size()),
                 reinterpret_cast<const unsigned char *>(password.data()), static_cast<int>(password.size()),
                 digest);
        std::string answer = user + " ";
        // Two lowercase hex digits for each byte, with a leading zero: 10 becomes "0a". The 16
        // bytes give 32 digits after the user name and a blank.
        for (unsigned char b : digest) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            answer += hex;
        }
        if ((rc = s.send(base64(answer), &hidden)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
    } else {
        return authError(504, "Unsupported authentication type");
    }
    return r.code == 235 ? 0 : refused(r);
}

// Splits at ";", trims blanks and drops empty pieces: "a; ;b;" gives "a" and "b". Null gives an
// empty list; duplicates stay.
std::vector<std::string> recipients(const char *to) {
    std::vector<std::string> list;
    std::string all = to ? to : "";
    size_t start = 0;
    // For "a; b" the pieces start at 0 and 2; the last one ends at the size 4, which sets start to
    // 5 and ends the loop.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string one = all.substr(start, end - start);
        size_t a = one.find_first_not_of(' ');
        size_t b = one.find_last_not_of(' ');
        if (a != std::string::npos) list.push_back(one.substr(a, b - a + 1));
        start = end + 1;
    }
    return list;
}

std::string encodedSubject(const char *subject) {
    char *iso = subject ? UTF_StrDupIso(subject) : nullptr;
    // Copied so that the converted text can be freed before encoding; a null result counts as an
    // empty subject.
    std::string latin = iso ? iso : "";
    MEM_Free(iso);
    // One word of at most SUBJECT_MAX characters before its "?=".
    return MIME_QEncodedWord(latin, "ISO-8859-1", SUBJECT_MAX + 2, false, nullptr);
}

struct Part {
    std::string type = "text/plain; charset=UTF-8";
    std::vector<std::string> lines; // without "## - " lines and line ends
    // True when a line holds a byte of 128 or more; sendPart chooses the transfer encoding by it.
    bool eightBit = false;
};

// Reads the whole file into memory, so that an unreadable file ends the call before a connection
// exists and the encoding is known before the first line is sent.
int readPart(const char *path, Part &part) {
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path, 'I', 'B') != 0) {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, WWW_ERR_READ, path);
        return WWW_ERR_READ;
    }
    char buf[LINE_PIECE + 2];
    // Only the first "## - " line sets the type; later ones are just left out.
    bool typed = false;
    while (BIO_GetLine(&f, buf, sizeof buf - 1) == 0) {
        std::string line = buf;
        // Removes LF and then CR, so files with either line end give the same lines; send adds its
        // own CR LF.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 5, "## - ") == 0) {
            if (!typed) {
                typed = true;
                // At most ten characters, cut at the first blank or tab. Words other than HTML and
                // RAW_XML keep the plain text type.
                std::string word = line.substr(5, 10);
                size_t e = word.find_first_of(" \t");
                if (e != std::string::npos) word.resize(e);
                if (word == "HTML")
                    part.type = "text/html; charset=UTF-8";
                else if (word == "RAW_XML")
                    part.type = "text/xml; charset=UTF-8";
            }
            continue;
        }
        // Read as unsigned, since with a signed char no value would reach 128.
        for (unsigned char c : line)
            if (c >= 128) part.eightBit = true;
        part.lines.push_back(line);
    }
    BIO_Close(&f);
    return 0;
}

// Sends one part with its delimiter and headers. Pure ASCII goes as 7bit; other text goes as 8bit
// when the server took BODY=8BITMIME, else as quoted-printable.
int sendPart(Session &s, const std::string &boundary, const Part &part, const char *attachName,
             bool eightBitTaken) {
    int rc;
    bool qp = part.eightBit && !eightBitTaken;
    const char *encoding = !part.eightBit ? "7bit" : (qp ? "quoted-printable" : "8bit");
    // The empty line ends the message headers before the first part, and is the line end belonging
    // to the delimiter before the second.
    if ((rc = s.send("")) != 0 || (rc = s.send("--" + boundary)) != 0 ||
        (rc = s.send("Content-Type: " + part.type)) != 0 ||
        (rc = s.send(std::string("Content-Transfer-Encoding: ") + encoding)) != 0)
        return rc;
    if (attachName != nullptr) {
        if ((rc = s.send("Content-Disposition: inline;")) != 0 ||
            (rc = s.send(std::string(" filename=\"") + attachName + "\"")) != 0)
            return rc;
    }
    if ((rc = s.send("")) != 0) return rc;
    for (const std::string &line : part.lines) {
        std::vector<std::string> pieces = qp ? MIME_QuotedPrintable(line) : std::vector<std::string>{line};
        // A leading dot is doubled, as SMTP requires: a line "." would otherwise end the message
        // early. This follows the quoted-printable split because a new piece can also begin with a
        // dot.
        for (const std::string &p : pieces)
            if ((rc = s.send(p.size() > 0 && p[0] == '.' ? "." + p : p)) != 0) return rc;
    }
    return 0;
}

// Compares whole words between blanks and "=", ignoring case: "LOGIN PLAIN" offers "plain" but not
// "LOG".
bool offers(const std::string &text, const std::string &method) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" =", start);
        if (end == std::string::npos) end = text.size();
        if (end > start && STR_CmpNoCase(text.substr(start, end - start).c_str(), method.c_str()) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Works in three stages: check addresses and settings and read both files, then connect, greet and
// authenticate, then send envelope and message. Local problems thus show before the server sees
// anything, and each SMTP step reads its reply before the next command goes out.
int MAIL_SendMail(const char *from, const char *to, const char *subject, const char *bodyfile,
                  const char *attachfile) {
    // Addresses are checked before anything is sent, so form data cannot carry commands.
    std::string sender = from ? from : "";
    if (!MIME_PlainAddress(sender)) {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, MAIL_ERR_ADDRESS, sender.c_str());
        return MAIL_ERR_ADDRESS;
    }
    std::vector<std::string> rcpts;
    try {
        rcpts = recipients(to);
    } catch (...) {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    // One bad recipient stops the mail for all of them.
    for (const std::string &r : rcpts) {
        if (!MIME_PlainAddress(r)) {
            ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, MAIL_ERR_ADDRESS, r.c_str());
            return MAIL_ERR_ADDRESS;
        }
    }
    Session s;
    // Done at once, because each return from here on runs the destructor, which closes the log
    // even if it was never opened.
    BIO_Init(&s.log_);
    const char *prot = PAR_GetString(PAR_MAINSET, "Communication", "MailProt");
    if (prot[0] != 0) s.logOpen_ = BIO_Open(&s.log_, prot, 'E', 'T') == 0;
    s.wait_ = PAR_GetInt(PAR_MAINSET, "MailAuth", "Wait");
    if (s.wait_ <= 0) s.wait_ = 1;
    // The server may need longer to take a whole message than to answer a command; without a
    // positive value Wait applies.
    int dataWait = PAR_GetInt(PAR_MAINSET, "MailAuth", "DataWait");
    if (dataWait <= 0) dataWait = s.wait_;

    std::string server = PAR_GetString(PAR_MAINSET, "Communication", "Mail");
    if (server.empty()) {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, MAIL_ERR_NOHOST, nullptr);
        return MAIL_ERR_NOHOST;
    }
    std::string host = server.substr(0, server.find(':'));
    // "mail:2525" gives port 2525. No colon, or no number after it, gives 0 and so 25.
    int port = server.find(':') == std::string::npos ? 0 : std::atoi(server.c_str() + server.find(':') + 1);
    if (port == 0) port = 25;
    if (port < 25) {
        ERR_Appl(__FILE__, "MAIL_SendMail", __LINE__, MAIL_ERR_PORT, nullptr);
        return MAIL_ERR_PORT;
    }
    Part body, attachment;
    int rc = readPart(bodyfile ? bodyfile : "", body);
    if (rc != 0) return rc;
    if (attachfile != nullptr && (rc = readPart(attachfile, attachment)) != 0) return rc;

    IOS_SetNonBlocking("MailAuth");
    rc = IOS_CreateConnection(s.socket_, host.c_str(), port);
    if (rc != 0) {
        ERR_Comm(__FILE__, rc == IOS_ERR_SOCKET ? "CREATE SOCKET" : rc == IOS_ERR_RESOLVE ? "HOST NOT FOUND" : "CONNECT FAILED",
                 __LINE__);
        return MAIL_ERR_CONNECT;
    }
    Reply r;
    // In SMTP the server speaks first; its greeting must be read before EHLO, or every later reply
    // would be matched to the wrong command.
    if ((rc = s.read(r, s.wait_)) != 0) return rc;
    if (r.code != 220) return refused(r);

    if ((rc = s.send("EHLO " + host)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
    // Servers without the extended greeting get HELO. Its reply replaces the one in r, so the
    // search for AUTH below sees the reply that counted.
    if (r.code != 220 && r.code != 250) {
        if ((rc = s.send("HELO " + host)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        if (r.code != 220 && r.code != 250) return refused(r);
    }
    std::string method;
    std::string wanted = PAR_GetString(PAR_MAINSET, "MailAuth", "Method");
    // From "AUTH LOGIN PLAIN" the words "LOGIN PLAIN" are searched for the configured method. If
    // none is configured or offered, method stays empty and the mail goes without authentication.
    for (const std::string &line : r.lines) {
        if (line.compare(0, 5, "AUTH ") != 0 && line.compare(0, 5, "AUTH=") != 0) continue;
        method = !wanted.empty() && offers(line.substr(5), wanted) ? wanted : "";
    }
    if (!method.empty() && (rc = authenticate(s, method)) != 0) return rc;

    // Tried in this order; the forms at even positions ask for 8-bit transfer, which the
    // assignment in the loop relies on.
    const char *forms[] = {"MAIL FROM:<%s> BODY=8BITMIME", "MAIL FROM:<%s>", "MAIL FROM: %s BODY=8BITMIME",
                           "MAIL FROM: %s"};
    bool eightBitTaken = false;
    for (int i = 0; i < 4; ++i) {
        char line[LINE_BUFFER];
        std::snprintf(line, sizeof line, forms[i], sender.c_str());
        if ((rc = s.send(line)) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        eightBitTaken = i % 2 == 0;
        // Only 550 and 501 lead to the next form. If form 0 gets 501 and form 1 gets 250,
        // eightBitTaken is false and text with umlauts goes as quoted-printable.
        if (r.code != 550 && r.code != 501) break;
    }
    if (r.code != 250) return refused(r);
    // A refused recipient ends the call before DATA, so the others get no mail either.
    for (const std::string &rcpt : rcpts) {
        if ((rc = s.send("RCPT TO:<" + rcpt + ">")) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
        if (r.code != 250) return refused(r);
    }
    if ((rc = s.send("DATA")) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
    if (r.code != 354) return refused(r);

    time_t now = DAT_Now();
    struct tm tm {};
    localtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S %z", &tm);
    char boundary[32];
    // Process number and time as at least 20 hex digits; process 4660 begins with "00001234".
    std::snprintf(boundary, sizeof boundary, "%08x%012llx", static_cast<unsigned>(getpid()),
                  static_cast<unsigned long long>(now));
    // The boundary entry begins with a blank, which makes it a continuation of the Content-Type
    // line. The empty line that ends the headers comes from sendPart.
    const std::string headers[] = {std::string("Date: ") + date,
                                   "From: " + sender,
                                   std::string("To: ") + (to ? to : ""),
                                   "Subject: " + encodedSubject(subject),
                                   "Content-Type: multipart/mixed;",
                                   std::string(" boundary=\"") + boundary + "\""};
    for (const std::string &h : headers)
        if ((rc = s.send(h)) != 0) return rc;
    if ((rc = sendPart(s, boundary, body, nullptr, eightBitTaken)) != 0) return rc;
    if (attachfile != nullptr &&
        (rc = sendPart(s, boundary, attachment, UTI_Basename(attachfile), eightBitTaken)) != 0)
        return rc;
    // The line end before a delimiter belongs to it: an empty line keeps the last line's own.
    if ((rc = s.send("")) != 0 || (rc = s.send(std::string("--") + boundary + "--")) != 0 ||
        (rc = s.send(".")) != 0)
        return rc;
    // This reply answers the final "." and tells whether the server took the message, hence the
    // separate wait.
    if ((rc = s.read(r, dataWait)) != 0) return rc;
    if (r.code != 250) return refused(r);
    if ((rc = s.send("QUIT")) != 0 || (rc = s.read(r, s.wait_)) != 0) return rc;
    if (r.code != 250 && r.code != 221) return refused(r);
    return 0;
}
