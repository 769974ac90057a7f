// Requests and replies of the HTTP client, and URL splitting.
#include "server/interchange/web/http.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "server/core/ios.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/www.h"

namespace {

constexpr int HEADER_LINE = 1024;

std::string gSecret; // masked in the debug dump (HTTP_MaskInDebug)

void debugWrite(const std::string &shown, bool replace) {
    const char *path = PAR_GetString(PAR_MAINSET, "Files", "HTTPDebug");
    if (path[0] == 0) return;
    std::string text = shown;
    if (!gSecret.empty())
        for (size_t at = text.find(gSecret); at != std::string::npos; at = text.find(gSecret, at + 8))
            text.replace(at, gSecret.size(), "********");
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
    out->data[out->length] = 0;
}

std::string encoded(const char *text, int mode) {
    DataBuffer in, out;
    MEM_DataInit(&in, 0);
    MEM_DataMove(&in, static_cast<uint32_t>(std::strlen(text)), text);
    WWW_EncodeUrl(&in, &out, mode);
    std::string r = out.length > 0 ? std::string(out.data, out.length - 1) : "";
    MEM_DataFree(&in);
    MEM_DataFree(&out);
    return r;
}

std::string withQuery(const char *path, const char *query, int mode) {
    std::string p = path ? path : "";
    size_t at = p.find("%s");
    if (at != std::string::npos) p.replace(at, 2, encoded(query ? query : "", mode));
    return p;
}

bool accepted(const std::string &head, bool soap) {
    if (head.size() < 12) return false;
    if (head.compare(0, 9, "HTTP/1.0 ") != 0 && head.compare(0, 9, "HTTP/1.1 ") != 0) return false;
    std::string status = head.substr(9, 3);
    return status == "200" || (!soap && status == "302");
}

// Reads the header block line by line up to the empty line; false when nothing came.
int readHead(int socket, int wait, std::string &head, bool &complete) {
    complete = false;
    for (;;) {
        char line[HEADER_LINE];
        IOS_SetWaitCycles(wait);
        int n = IOS_SelRecvLine(socket, line, HEADER_LINE);
        if (n < 0) return head.empty() ? HTTP_ERR_IO : 0;
        head.append(line, static_cast<size_t>(n));
        if (n == 2) {
            complete = true;
            return 0;
        }
    }
}

long contentLength(const std::string &head) {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (strncasecmp(head.c_str() + at, "Content-Length:", 15) == 0)
            return std::atol(head.c_str() + at + 15);
    }
    return -1;
}

int exchange(int socket, int wait, const std::string &request, bool soap, bool headOnly,
             DataBuffer *out) {
    *out = DataBuffer{0, 0, nullptr};
    debugWrite("==> REQUEST\n" + request, true);
    IOS_SetWaitCycles(wait);
    if (IOS_SelSend(socket, request.data(), static_cast<int32_t>(request.size())) != 0) {
        setBody(out, "");
        return HTTP_ERR_IO;
    }
    std::string head, body;
    bool complete = false;
    int rc = readHead(socket, wait, head, complete);
    if (rc != 0) {
        setBody(out, "");
        return rc;
    }
    if (complete && !headOnly) {
        long length = contentLength(head);
        if (length > 0) {
            // In pieces, so that memory grows only with what really arrives.
            char piece[IOS_PIECE];
            while (length > 0) {
                int32_t n = length < IOS_PIECE ? static_cast<int32_t>(length) : IOS_PIECE;
                IOS_SetWaitCycles(wait);
                if (IOS_SelRecv(socket, piece, n, 0) != 0) {
                    setBody(out, "");
                    return HTTP_ERR_IO;
                }
                body.append(piece, static_cast<size_t>(n));
                length -= n;
            }
        } else if (length < 0) {
            DataBuffer rest;
            MEM_DataInit(&rest, 0);
            IOS_SetWaitCycles(wait);
            int r = IOS_SelRecvAll(socket, &rest);
            if (r == IOS_ERR_IO || r == IOS_ERR_GROW) {
                MEM_DataFree(&rest);
                setBody(out, "");
                return HTTP_ERR_IO;
            }
            body.assign(rest.data ? rest.data : "", rest.length);
            MEM_DataFree(&rest);
        }
    }
    if (!accepted(head, soap)) {
        setBody(out, "");
        return HTTP_ERR_REPLY;
    }
    const std::string &result = headOnly ? head : body;
    setBody(out, result);
    debugWrite("\n==> RESPONSE\n" + result, false);
    return 0;
}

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
    if (data == nullptr || data[0] == 0) {
        setBody(body, "");
        return 0;
    }
    std::string payload = encoded(data, mode);
    std::string request = commonLines("POST", path ? path : "", host) + "Connection: close\r\nContent-Type: " +
                          (contenttype ? contenttype : "") + "\r\nContent-Length: " +
                          std::to_string(payload.size()) + "\r\n\r\n" + payload;
    return exchange(socket, wait, request, false, false, body);
}

int HTTP_Soap(int socket, int wait, const char *host, const char *path, const char *action,
              const DataBuffer *envelope, DataBuffer *body) {
    std::string payload = envelope && envelope->data ? std::string(envelope->data, envelope->length) : "";
    std::string request = commonLines("POST", path ? path : "", host) +
                          "Content-Type: text/xml\r\nSOAPAction: \"" + (action ? action : "") +
                          "\"\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n" + payload;
    return exchange(socket, wait, request, true, false, body);
}

int HTTP_SplitURL(const char *url, char *scheme, char *host, int *port, char *path) {
    std::strcpy(scheme, "http");
    *port = 80;
    host[0] = 0;
    path[0] = 0;
    std::string u = url ? url : "";
    std::string rest = u;
    size_t sep = u.find("://");
    if (sep != std::string::npos) {
        std::string s = u.substr(0, sep);
        if (s.size() > 5) return 1;
        // Only plain http is spoken: an https address would go out unencrypted.
        if (strcasecmp(s.c_str(), "http") != 0) return 2;
        std::strcpy(scheme, s.c_str());
        rest = u.substr(sep + 3);
    }
    if (rest.size() > static_cast<size_t>(HTTP_URL_REST)) return 3;
    size_t end = rest.find_first_of(":/");
    std::string h = rest.substr(0, end);
    std::strcpy(host, h.c_str());
    size_t at = end;
    if (at != std::string::npos && rest[at] == ':') {
        *port = std::atoi(rest.c_str() + at + 1);
        if (*port == 0) *port = 80;
        at = rest.find('/', at);
    }
    std::string p = at == std::string::npos ? "/" : rest.substr(at);
    std::strcpy(path, p.c_str());
    return 0;
}

void HTTP_MaskInDebug(const char *secret) {
    gSecret = secret != nullptr ? secret : "";
}
