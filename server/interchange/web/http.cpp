// Requests and replies of the HTTP client, and URL splitting.
#include "server/interchange/web/http.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <strings.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "server/frame/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/www.h"

namespace {

// Bounds one line including its CR LF, both in the header block and in the size and trailer lines
// of a chunked body.
constexpr int HEADER_LINE = 1024;

std::string gSecret; // masked in the debug dump (HTTP_MaskInDebug)

// ---- Transport: the plain socket, or TLS on it ----

// The TLS sessions of the connections HTTP_Connect opened for https, by socket.
struct Tls {
    SSL_CTX *ctx = nullptr;
    SSL *ssl = nullptr;
};
// A socket without an entry is taken as plain. Descriptor numbers are reused, so an entry must go
// when its socket is closed; a https socket is therefore closed through HTTP_Disconnect.
std::map<int, Tls> gTls;

// Does not close the socket, which SSL_set_fd leaves to the caller. The reset to null pointers
// makes a second call harmless.
void freeTls(Tls &t) {
    if (t.ssl != nullptr) SSL_free(t.ssl);
    if (t.ctx != nullptr) SSL_CTX_free(t.ctx);
    t = Tls{};
}

SSL *tlsOf(int socket) {
    auto it = gTls.find(socket);
    return it == gTls.end() ? nullptr : it->second.ssl;
}

// Waits up to a second for the socket to become readable (or writable); 1, 0 or -1.
int pollStep(int socket, bool forWrite) {
    pollfd p{socket, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int rc = poll(&p, 1, 1000);
    // A signal counts as a second without traffic, so tlsStep goes round again instead of failing.
    if (rc < 0 && errno == EINTR) return 0;
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
}

// One TLS operation on a non-blocking socket, retried while it wants the socket, at most wait
// idle seconds in all: its result (> 0), 0 for a clean close, IOS_ERR_WAIT or IOS_ERR_IO.
template <typename Op> int tlsStep(SSL *ssl, int socket, int wait, Op op) {
    // Counts over one operation only, so each further read or write of a transfer starts with the
    // full wait. With wait 3 the third idle poll gives IOS_ERR_WAIT; a wait below 1 counts as 1.
    int idle = 0;
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an old entry left there could
        // make a mere "want read" look like a failure.
        ERR_clear_error();
        int n = op();
        if (n > 0) return n;
        int e = SSL_get_error(ssl, n);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return IOS_ERR_IO;
        // Polls for what TLS asks for, not for what the caller does: a write may have to wait for
        // incoming bytes, and a read for room to send.
        int ready = pollStep(socket, e == SSL_ERROR_WANT_WRITE);
        if (ready < 0) return IOS_ERR_IO;
        if (ready == 0 && ++idle >= (wait < 1 ? 1 : wait)) return IOS_ERR_WAIT;
    }
}

// The reply's bytes through the connection's transport, with the wait of the request.
struct Link {
    int socket;
    int wait;
    SSL *ssl;

    int send(const std::string &bytes) {
        if (ssl == nullptr) {
            IOS_SetWaitCycles(wait);
            return IOS_SelSend(socket, bytes.data(), static_cast<int32_t>(bytes.size()));
        }
        // The offset moves only after a success, so a retry inside tlsStep passes the same pointer
        // and length, as OpenSSL requires of a repeated SSL_write.
        size_t at = 0;
        while (at < bytes.size()) {
            int n = tlsStep(ssl, socket, wait, [&] {
                return SSL_write(ssl, bytes.data() + at, static_cast<int>(bytes.size() - at));
            });
            if (n <= 0) return IOS_ERR_IO;
            at += static_cast<size_t>(n);
        }
        return 0;
    }
    // A line with its CR LF: its length, or a negative result.
    int line(char *buffer, int capacity) {
        if (ssl == nullptr) {
            IOS_SetWaitCycles(wait);
            return IOS_SelRecvLine(socket, buffer, capacity);
        }
        // Reads single bytes so that nothing after the CR LF is taken from the stream; the body
        // that follows must still be there for exact or rest. The buffer gets no terminator, so
        // callers go by the returned length.
        int got = 0;
        for (;;) {
            if (got >= capacity) return IOS_ERR_IO;
            int n = tlsStep(ssl, socket, wait, [&] { return SSL_read(ssl, buffer + got, 1); });
            if (n <= 0) return n == IOS_ERR_WAIT ? IOS_ERR_WAIT : IOS_ERR_IO;
            ++got;
            if (got >= 2 && buffer[got - 1] == '\n' && buffer[got - 2] == '\r') return got;
        }
    }
    // Exactly n bytes appended to out: 0 or a negative result.
    int exact(long n, std::string &out) {
        char piece[IOS_PIECE];
        while (n > 0) {
            // Works in pieces of at most IOS_PIECE bytes, and out grows only after a piece is
            // complete. On failure the earlier pieces remain in out, and exchange discards them.
            int32_t want = n < IOS_PIECE ? static_cast<int32_t>(n) : IOS_PIECE;
            if (ssl == nullptr) {
                IOS_SetWaitCycles(wait);
                if (IOS_SelRecv(socket, piece, want, 0) != 0) return IOS_ERR_IO;
            } else {
                int32_t got = 0;
                while (got < want) {
                    int r = tlsStep(ssl, socket, wait,
                                    [&] { return SSL_read(ssl, piece + got, want - got); });
                    // A clean close (0) is a failure here as well, because the promised number of
                    // bytes has not arrived.
                    if (r <= 0) return IOS_ERR_IO;
                    got += r;
                }
            }
            out.append(piece, static_cast<size_t>(want));
            n -= want;
        }
        return 0;
    }
    // Everything up to the peer's close, or up to wait idle seconds: 0 or IOS_ERR_IO.
    int rest(std::string &out) {
        if (ssl == nullptr) {
            DataBuffer all;
            MEM_DataInit(&all, 0);
            IOS_SetWaitCycles(wait);
            int r = IOS_SelRecvAll(socket, &all);
            // Results other than these two errors count as the end of the body, and what has
            // arrived is kept.
            if (r != IOS_ERR_IO && r != IOS_ERR_GROW) out.append(all.data ? all.data : "", all.length);
            MEM_DataFree(&all);
            return r == IOS_ERR_IO || r == IOS_ERR_GROW ? IOS_ERR_IO : 0;
        }
        char piece[IOS_PIECE];
        for (;;) {
            int r = tlsStep(ssl, socket, wait, [&] { return SSL_read(ssl, piece, IOS_PIECE); });
            // Without a length, silence is the only other sign of the end, so a wait that runs out
            // is a success like the clean close.
            if (r == 0 || r == IOS_ERR_WAIT) return 0;
            // A peer that closes without the TLS close alert ends the body as a plain close does.
            if (r < 0) return out.empty() ? IOS_ERR_IO : 0;
            out.append(piece, static_cast<size_t>(r));
        }
    }
};

void debugWrite(const std::string &shown, bool replace) {
    const char *path = PAR_GetString(PAR_MAINSET, "Files", "HTTPDebug");
    if (path[0] == 0) return;
    // Masks a copy, as the caller still has to send or return the original text.
    std::string text = shown;
    // An empty secret must not enter the loop: find would match it at each position and the text
    // would grow without end. The search resumes 8 characters on, behind the asterisks just
    // written, so a secret made of asterisks ends too.
    if (!gSecret.empty())
        for (size_t at = text.find(gSecret); at != std::string::npos; at = text.find(gSecret, at + 8))
            text.replace(at, gSecret.size(), "********");
    // The request replaces the file and the response is appended, so it holds one exchange at a
    // time. Mode 0600 applies only when the file is created. A failure here does not touch the
    // request.
    int fd = open(path, O_WRONLY | O_CREAT | (replace ? O_TRUNC : O_APPEND), 0600);
    if (fd < 0) return;
    ssize_t w = write(fd, text.data(), text.size());
    (void)w;
    close(fd);
}

// Fills the caller's buffer (initialised here) with bytes and a zero byte after them.
void setBody(DataBuffer *out, const std::string &bytes) {
    MEM_DataInit(out, static_cast<uint32_t>(bytes.size()) + 1);
    if (out->data == nullptr) return;
    MEM_DataMove(out, static_cast<uint32_t>(bytes.size()), bytes.data());
    // The zero byte lies beyond length, which counts the body's bytes alone.
    out->data[out->length] = 0;
}

std::string encoded(const char *text, int mode) {
    DataBuffer in, out;
    MEM_DataInit(&in, 0);
    MEM_DataMove(&in, static_cast<uint32_t>(std::strlen(text)), text);
    WWW_EncodeUrl(&in, &out, mode);
    // The encoder's length includes one closing byte, which is left off here; the test keeps a
    // length of 0 from going below zero.
    std::string r = out.length > 0 ? std::string(out.data, out.length - 1) : "";
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    return r;
}

std::string withQuery(const char *path, const char *query, int mode) {
    std::string p = path ? path : "";
    // Only the first "%s" is replaced, and only the query is encoded, not the path around it. In a
    // path without "%s" the query is not used.
    size_t at = p.find("%s");
    if (at != std::string::npos) p.replace(at, 2, encoded(query ? query : "", mode));
    return p;
}

bool accepted(const std::string &head, bool soap) {
    // 12 characters are the 9 of the version with its blank and the 3 of the status: "HTTP/1.1 200
    // OK" gives "200" from offset 9.
    if (head.size() < 12) return false;
    if (head.compare(0, 9, "HTTP/1.0 ") != 0 && head.compare(0, 9, "HTTP/1.1 ") != 0) return false;
    std::string status = head.substr(9, 3);
    // A 302 is not followed; its own body goes to the caller. A SOAP call takes 200 only.
    return status == "200" || (!soap && status == "302");
}

// Reads the header block line by line up to the empty line; false when nothing came.
int readHead(Link &link, std::string &head, bool &complete) {
    complete = false;
    for (;;) {
        char line[HEADER_LINE];
        int n = link.line(line, HEADER_LINE);
        if (n < 0) return head.empty() ? HTTP_ERR_IO : 0;
        head.append(line, static_cast<size_t>(n));
        // Two bytes are a bare CR LF, the empty line that ends the header block.
        if (n == 2) {
            complete = true;
            return 0;
        }
    }
}

// The value of a header line (without blanks around it); empty without the line.
std::string headerValue(const std::string &head, const char *name) {
    size_t at = 0, n = std::strlen(name);
    // Each candidate starts after a CR LF, so the status line is never matched. The first header
    // of that name wins.
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        // The colon must follow the name directly, so a longer header name that begins the same
        // way does not match. Upper and lower case are alike.
        if (strncasecmp(head.c_str() + at, name, n) == 0 && head.compare(at + n, 1, ":") == 0) {
            size_t from = head.find_first_not_of(" \t", at + n + 1);
            size_t end = head.find("\r\n", at);
            // The search for the first character passes over blanks and tabs only, so for an empty
            // value it stops at the line's own CR LF.
            if (from == std::string::npos || from >= end) return "";
            std::string v = head.substr(from, end - from);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
            return v;
        }
    }
    return "";
}

long contentLength(const std::string &head) {
    std::string v = headerValue(head, "Content-Length");
    // -1 means no such header, which exchange must tell from 0: with -1 it reads to the close,
    // with 0 it reads nothing.
    return v.empty() ? -1 : std::atol(v.c_str());
}

bool chunked(const std::string &head) {
    std::string v = headerValue(head, "Transfer-Encoding");
    // Looks at the end of the value, since chunked has to be the last coding applied: "gzip,
    // chunked" counts.
    return v.size() >= 7 && strcasecmp(v.c_str() + v.size() - 7, "chunked") == 0;
}

// A chunked body: chunks of a hexadecimal size line and that many bytes with CR LF, up to the
// chunk of size 0 and the trailer lines after it. 0, HTTP_ERR_IO when the connection fails or
// falls silent, HTTP_ERR_REPLY for a size line or chunk end that is not one.
int readChunked(Link &link, std::string &body) {
    for (;;) {
        char line[HEADER_LINE];
        int n = link.line(line, HEADER_LINE);
        if (n < 0) return HTTP_ERR_IO;
        std::string size(line, static_cast<size_t>(n - 2));
        size_t ext = size.find(';'); // chunk extensions are read past
        if (ext != std::string::npos) size.erase(ext);
        while (!size.empty() && (size.back() == ' ' || size.back() == '\t')) size.pop_back();
        // The digits are checked first because strtol would also take a sign, a "0x" or trailing
        // text. Eight digits at most keep the value within a 64-bit long. For "1A;x=y" the
        // extension is cut, "1A" passes, and 26 bytes are read.
        if (size.empty() || size.size() > 8 ||
            size.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return HTTP_ERR_REPLY;
        long length = std::strtol(size.c_str(), nullptr, 16);
        if (length == 0) break;
        if (link.exact(length, body) != 0) return HTTP_ERR_IO;
        // The CR LF after the chunk goes into a string of its own, so that it does not end up in
        // the body.
        std::string end;
        if (link.exact(2, end) != 0) return HTTP_ERR_IO;
        if (end != "\r\n") return HTTP_ERR_REPLY;
    }
    for (;;) { // the trailer, up to its empty line
        char line[HEADER_LINE];
        int n = link.line(line, HEADER_LINE);
        if (n < 0) return HTTP_ERR_IO;
        if (n == 2) return 0;
    }
}

// Common path of the four request functions: send, read the header block, read the body, then
// judge the status. Each way out gives *out a freshly set buffer, empty on failure, so the caller
// can treat it alike whatever the result.
int exchange(int socket, int wait, const std::string &request, bool soap, bool headOnly,
             DataBuffer *out) {
    *out = DataBuffer{0, 0, nullptr};
    debugWrite("==> REQUEST\n" + request, true);
    Link link{socket, wait, tlsOf(socket)};
    if (link.send(request) != 0) {
        setBody(out, "");
        return HTTP_ERR_IO;
    }
    std::string head, body;
    bool complete = false;
    int rc = readHead(link, head, complete);
    if (rc != 0) {
        setBody(out, "");
        return rc;
    }
    if (complete && !headOnly) {
        long length = contentLength(head);
        // Chunked is tested first and wins over a Content-Length in the same reply; reading by
        // length would leave the chunk size lines in the body.
        if (chunked(head)) {
            rc = readChunked(link, body);
        } else if (length > 0) {
            // In pieces, so that memory grows only with what really arrives.
            rc = link.exact(length, body) != 0 ? HTTP_ERR_IO : 0;
        } else if (length < 0) {
            rc = link.rest(body) != 0 ? HTTP_ERR_IO : 0;
        }
        if (rc != 0) {
            setBody(out, "");
            return rc;
        }
    }
    // Comes after the body, so a refused reply is read in full and dropped, and a connection that
    // breaks in the body gives the transport error, not HTTP_ERR_REPLY.
    if (!accepted(head, soap)) {
        setBody(out, "");
        return HTTP_ERR_REPLY;
    }
    const std::string &result = headOnly ? head : body;
    setBody(out, result);
    // Reached only by accepted replies; after a failure the debug file holds just the request.
    debugWrite("\n==> RESPONSE\n" + result, false);
    return 0;
}

// Leaves the header block open: each caller adds its own lines and the empty line that ends it.
std::string commonLines(const char *method, const std::string &path, const char *host) {
    return std::string(method) + " " + path + " HTTP/1.0\r\nUser-Agent: Korvella/5.0\r\nAccept: */*\r\nHost: " +
           (host ? host : "") + "\r\n";
}

} // namespace

int HTTP_Get(int socket, int wait, const char *host, const char *path, int mode, const char *query,
             DataBuffer *body) {
    std::string request = commonLines("GET", withQuery(path, query, mode), host) + "Connection: close\r\n\r\n";
    return exchange(socket, wait, request, false, false, body);
}

int HTTP_Head(int socket, int wait, const char *host, const char *path, int mode, const char *query,
              DataBuffer *headers) {
    std::string request = commonLines("HEAD", withQuery(path, query, mode), host) + "Connection: close\r\n\r\n";
    return exchange(socket, wait, request, false, true, headers);
}

int HTTP_Post(int socket, int wait, const char *host, const char *path, int mode,
              const char *contenttype, const char *data, DataBuffer *body) {
    // Without data nothing is sent at all; the caller gets an empty body and success.
    if (data == nullptr || data[0] == 0) {
        setBody(body, "");
        return 0;
    }
    // Encoded before the header is built, because Content-Length must count the encoded bytes.
    std::string payload = encoded(data, mode);
    std::string request = commonLines("POST", path ? path : "", host) + "Connection: close\r\nContent-Type: " +
                          (contenttype ? contenttype : "") + "\r\nContent-Length: " +
                          std::to_string(payload.size()) + "\r\n\r\n" + payload;
    return exchange(socket, wait, request, false, false, body);
}

int HTTP_Soap(int socket, int wait, const char *host, const char *path, const char *action,
              const DataBuffer *envelope, DataBuffer *body) {
    // Goes out byte for byte by its length, without URL encoding.
    std::string payload = envelope && envelope->data ? std::string(envelope->data, envelope->length) : "";
    std::string request = commonLines("POST", path ? path : "", host) +
                          "Content-Type: text/xml\r\nSOAPAction: \"" + (action ? action : "") +
                          "\"\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
    return exchange(socket, wait, request, true, false, body);
}

int HTTP_SplitURL(const char *url, char *scheme, char *host, int *port, char *path) {
    // The outputs get defaults before the first return, so they are valid strings even when the
    // URL is refused.
    std::strcpy(scheme, "http");
    *port = 80;
    host[0] = 0;
    path[0] = 0;
    std::string u = url ? url : "";
    std::string rest = u;
    size_t sep = u.find("://");
    bool tls = false;
    if (sep != std::string::npos) {
        std::string s = u.substr(0, sep);
        // Five characters are the length of "https"; the limit bounds what is copied into scheme
        // below.
        if (s.size() > 5) return 1;
        tls = strcasecmp(s.c_str(), "https") == 0;
        if (strcasecmp(s.c_str(), "http") != 0 && !tls) return 2;
        // Keeps the caller's spelling, such as "HTTPS"; HTTP_Connect compares without regard to
        // case.
        std::strcpy(scheme, s.c_str());
        rest = u.substr(sep + 3);
    }
    const int standard = tls ? 443 : 80;
    *port = standard;
    // Limits host and path together, so neither copy below can exceed HTTP_URL_REST characters
    // plus the terminator.
    if (rest.size() > static_cast<size_t>(HTTP_URL_REST)) return 3;
    // The host ends at the first colon or slash. "host:8443/a/b" gives "host", 8443 and "/a/b";
    // "host" alone gives the standard port and "/".
    size_t end = rest.find_first_of(":/");
    std::string h = rest.substr(0, end);
    std::strcpy(host, h.c_str());
    size_t at = end;
    if (at != std::string::npos && rest[at] == ':') {
        *port = std::atoi(rest.c_str() + at + 1);
        // atoi yields 0 for a missing or non-numeric port, which then falls back to the scheme's
        // standard one.
        if (*port == 0) *port = standard;
        at = rest.find('/', at);
    }
    std::string p = at == std::string::npos ? "/" : rest.substr(at);
    std::strcpy(path, p.c_str());
    return 0;
}

void HTTP_MaskInDebug(const char *secret) {
    // Kept as a copy and in force until the next call; null or an empty text turns the masking
    // off.
    gSecret = secret != nullptr ? secret : "";
}

int HTTP_Connect(int &socket, const char *scheme, const char *host, int port, int wait) {
    // Stays -1 until the connection is fully set up, so after a failure HTTP_Disconnect has
    // nothing to do.
    socket = -1;
    int fd = -1;
    if (IOS_CreateConnection(fd, host, port) != 0) return HTTP_ERR_IO;
    if (scheme == nullptr || strcasecmp(scheme, "https") != 0) {
        socket = fd;
        return 0;
    }
    // TLS: the peer's certificate must chain to the system's CA store or to [Files] CAFile,
    // and name the host; anything less ends the call, never a fall-back to clear text.
    Tls t;
    t.ctx = SSL_CTX_new(TLS_client_method());
    int rc = t.ctx != nullptr ? 0 : HTTP_ERR_TLS;
    if (rc == 0) {
        SSL_CTX_set_min_proto_version(t.ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(t.ctx, SSL_VERIFY_PEER, nullptr);
        // CAFile adds to the system's store and does not replace it. A file that is named but
        // cannot be loaded ends the call.
        const char *caFile = PAR_GetString(PAR_MAINSET, "Files", "CAFile");
        if (SSL_CTX_set_default_verify_paths(t.ctx) != 1) rc = HTTP_ERR_TLS;
        if (rc == 0 && caFile[0] != 0 &&
            SSL_CTX_load_verify_locations(t.ctx, caFile, nullptr) != 1)
            rc = HTTP_ERR_TLS;
    }
    if (rc == 0) {
        t.ssl = SSL_new(t.ctx);
        if (t.ssl == nullptr || SSL_set_fd(t.ssl, fd) != 1) rc = HTTP_ERR_TLS;
    }
    if (rc == 0) {
        in_addr ip4{};
        const char *h = host != nullptr ? host : "";
        X509_VERIFY_PARAM *param = SSL_get0_param(t.ssl);
        // An IPv4 address is checked against the certificate's address entries and sent without a
        // server name, as that extension carries DNS names only.
        if (inet_pton(AF_INET, h, &ip4) == 1) {
            if (X509_VERIFY_PARAM_set1_ip_asc(param, h) != 1) rc = HTTP_ERR_TLS;
        } else {
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            // An empty host has to be refused here, because SSL_set1_host takes an empty name as
            // "no name check".
            if (h[0] == 0 || SSL_set1_host(t.ssl, h) != 1 ||
                SSL_set_tlsext_host_name(t.ssl, h) != 1)
                rc = HTTP_ERR_TLS;
        }
    }
    if (rc == 0) {
        // tlsStep depends on this: on a blocking socket the handshake and later reads would hang
        // inside OpenSSL, and the wait would never be counted. The socket stays non-blocking for
        // as long as it is open.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        int n = tlsStep(t.ssl, fd, wait, [&] { return SSL_connect(t.ssl); });
        if (n <= 0 || SSL_get_verify_result(t.ssl) != X509_V_OK) rc = HTTP_ERR_TLS;
    }
    if (rc != 0) {
        // t is still local at this point, so both it and the socket must be released here; nothing
        // has been entered in gTls.
        freeTls(t);
        IOS_CloseConnection(fd);
        return rc;
    }
    // From here the map's entry owns both pointers. Tls has no destructor, so the end of the local
    // t frees nothing.
    gTls[fd] = t;
    socket = fd;
    return 0;
}

int HTTP_Disconnect(int &socket) {
    // Lets a caller disconnect without first asking whether the connection was ever made.
    if (socket < 0) return 0;
    auto it = gTls.find(socket);
    if (it != gTls.end()) {
        ERR_clear_error();
        SSL_shutdown(it->second.ssl); // the close alert, not waited for
        freeTls(it->second);
        // The entry goes before the socket is closed, so that a new connection given the same
        // number does not find the freed session.
        gTls.erase(it);
    }
    return IOS_CloseConnection(socket);
}
