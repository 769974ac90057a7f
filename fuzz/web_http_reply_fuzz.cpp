// Replies of arbitrary bytes to the HTTP client, and arbitrary URLs to the URL splitter: the
// reader must stay inside its buffers and hand back a terminated body only for accepted
// replies; the splitter must fill its buffers within their sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "server/foundation/mem.h"
#include "server/interchange/web/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 60000) return 0; // what one socket buffer holds without a reader
    std::string url(reinterpret_cast<const char *>(data), size);
    char scheme[HTTP_SCHEME_SIZE], host[HTTP_URL_REST + 1], path[HTTP_URL_REST + 1];
    int port = 0;
    if (HTTP_SplitURL(url.c_str(), scheme, host, &port, path) == 0 &&
        (std::strlen(host) > HTTP_URL_REST || std::strlen(path) > HTTP_URL_REST))
        __builtin_trap();

    int fd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) return 0;
    if (write(fd[1], data, size) != static_cast<ssize_t>(size)) {
        close(fd[0]);
        close(fd[1]);
        return 0;
    }
    shutdown(fd[1], SHUT_WR); // the reply ends with the close
    DataBuffer body;
    int rc = (size > 0 && data[0] & 1)
                 ? HTTP_Head(fd[0], 1, "h", "/", 0, "", &body)
                 : HTTP_Get(fd[0], 1, "h", "/%s", 0, "q", &body);
    if (rc == 0 && (body.length > size || (body.data != nullptr && body.data[body.length] != 0)))
        __builtin_trap();
    MEM_DataFree(&body);
    close(fd[0]);
    close(fd[1]);
    return 0;
}
