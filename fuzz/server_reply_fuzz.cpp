// Reply frames of arbitrary bytes as a server would send them: the client reads the frame from
// a socket (version, announced length, body) and decodes the body (decryption, decompression)
// into a caller's record of a given size. Nothing is written past the record, a frame announcing
// more than the client's buffer is refused, and a decoded reply never passes the record.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 150000) return 0; // more than one socket buffer holds
    static ServerConnection *connection = new ServerConnection;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
    size_t put = 0;
    while (put < size) {
        ssize_t n = write(pair[1], data + put, size - put);
        if (n <= 0) break;
        put += static_cast<size_t>(n);
    }
    close(pair[1]);
    std::vector<char> body(kMessageBufferSize);
    int32_t bodyLength = 0;
    bool gotAny = false;
    int rc = connection->ReadFrame(pair[0], body.data(), bodyLength, gotAny);
    close(pair[0]);
    if (rc == 0) {
        if (bodyLength < 0 || bodyLength > kMessageBufferSize) __builtin_trap();
        const int32_t recordSize = 3000;
        std::vector<char> record(recordSize + 16, '#');
        int32_t length = -1;
        int result = connection->DecodeReply(body.data(), bodyLength, record.data(), length,
                                             recordSize);
        if (result == kCallReplied && (length < 0 || length > recordSize)) __builtin_trap();
        for (int i = recordSize; i < recordSize + 16; ++i)
            if (record[static_cast<size_t>(i)] != '#') __builtin_trap();
    }
    SocketClose();
    return 0;
}
