// HTTP client: one HTTP/1.0 request (GET, POST, HEAD or a SOAP call) on a TCP connection the
// caller opened to the host and port of HTTP_SplitURL, and its reply. Requests say
// "Connection: close"; a reply ends when the server closes, after its Content-Length when it
// gives one, or after wait idle seconds.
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
constexpr int HTTP_ERR_REPLY = -53;  // short reply, other protocol or status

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
/// each) and port. 0; 1 scheme longer than five characters; 2 a scheme other than http; 3 more
/// than 1,024 characters after the scheme.
int HTTP_SplitURL(const char *url, char *scheme, char *host, int *port, char *path);
