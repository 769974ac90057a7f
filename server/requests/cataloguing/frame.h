// The request handler frame of the catalogue, item, search and web handlers: clear the request
// structure, read the request bounded by its length, run the worker, put the message of a
// non-zero result into the header (negative: group "Common", positive: the group named by the
// service's first three characters), write the whole reply from the start of the buffer (also
// after a failure, with every field as the worker left it) and hand back its length.
//
// The structure lives on the frame's stack for one request; the codec's write releases its
// data areas. A negative read (a list that cannot be allocated) skips the worker and is the
// result. The frame uses only the codecs and the message filler, so that a gateway program
// can link the handlers that need nothing else.
#pragma once

#include <cstdint>
#include <cstdio>

#include "server/core/req.h"

template <class Message, class Clear, class Read, class Write, class Worker>
int CATR_Frame(int32_t &length, char *record, Clear clear, Read read, Write write,
               Worker worker) {
    Message msg{};
    clear(&msg);
    int32_t remaining = length;
    char *in = record;
    int result = read(remaining, in, &msg);
    if (result >= 0) result = worker(msg, record);
    if (result != 0) {
        char group[4];
        std::snprintf(group, sizeof group, "%.3s", msg.header.service);
        put_hdrmessage(result < 0 ? "Common" : group, &msg.header, result);
    }
    int32_t written = 0;
    char *out = record;
    write(written, out, &msg);
    length = written;
    return result;
}
