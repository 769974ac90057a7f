// HTTP client: one HTTP/1.0 request (GET, POST, HEAD or a SOAP call) on a connection the
// caller opened with HTTP_Connect to the scheme, host and port of HTTP_SplitURL, and its reply.
// Requests say "Connection: close"; a reply ends when the server closes, after its
// Content-Length when it gives one, after its last chunk when it is sent chunked
// (Transfer-Encoding: chunked), or after wait idle seconds.
//
// https: the connection is TLS (1.2 or later, OpenSSL); the server's certificate must chain to
// the system's CA store or to the file [Files] CAFile names, and must name the host (or its
// IPv4 address). A failed verification ends the call with -54; nothing goes out in clear text.
//
// Accepted replies: at least 12 bytes, "HTTP/1.0 " or "HTTP/1.1 " and status 200 or 302 (a 302
// is not followed; its own body is returned), for SOAP only 200. The body follows the first
// empty line. Bodies are DataBuffers with a zero byte after their data (not counted).
//
// [Files] HTTPDebug names a file (created with mode 0600) that gets each request after
// "==> REQUEST" and each accepted reply after "==> RESPONSE".
#pragma once

struct DataBuffer;

constexpr int HTTP_ERR_IO = -52;     // not sent in full, or no reply data before the wait ended
constexpr int HTTP_ERR_REPLY = -53;  // short reply, other protocol or status, broken chunks
constexpr int HTTP_ERR_TLS = -54;    // https: no TLS session, or the peer's certificate not
                                     // verified for the host

// Sizes of the buffers of HTTP_SplitURL.
constexpr int HTTP_SCHEME_SIZE = 8;
constexpr int HTTP_URL_REST = 1024;

/// GET of path whose first "%s" is replaced by query URL-encoded in mode; body gets the reply body.
int HTTP_Get(int socket, int wait, const char *host, const char *path, int mode, const char *query,
             DataBuffer *body);
/// POST of data URL-encoded in mode with the content type; nothing is sent for empty data.
int HTTP_Post(int socket, int wait, const char *host, const char *path, int mode,
              const char *contenttype, const char *data, DataBuffer *body);
/// HEAD as HTTP_Get; headers gets the status line and header lines with the empty line.
int HTTP_Head(int socket, int wait, const char *host, const char *path, int mode, const char *query,
              DataBuffer *headers);
/// POST of the envelope unchanged as text/xml with the SOAPAction header.
int HTTP_Soap(int socket, int wait, const char *host, const char *path, const char *action,
              const DataBuffer *envelope, DataBuffer *body);
/// Names a secret (a credential) that the debug dump shows as "********"; null or empty: none.
void HTTP_MaskInDebug(const char *secret);
/// Splits url into scheme (HTTP_SCHEME_SIZE bytes), host and path (HTTP_URL_REST + 1 bytes
/// each) and port (80 for http, 443 for https, unless given). 0; 1 scheme longer than five
/// characters; 2 a scheme other than http and https; 3 more than 1,024 characters after the
/// scheme.
int HTTP_SplitURL(const char *url, char *scheme, char *host, int *port, char *path);
/// Opens the connection of a request: TCP to host and port, and for the scheme https the
/// verified TLS session on it (the handshake within wait idle seconds). 0 with socket set;
/// -52 when the host cannot be reached, -54 when TLS cannot be set up or verified.
int HTTP_Connect(int &socket, const char *scheme, const char *host, int port, int wait);
/// Ends a connection of HTTP_Connect (its TLS session too); IOS_CloseConnection's result.
int HTTP_Disconnect(int &socket);
