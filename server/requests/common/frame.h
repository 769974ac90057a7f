// The frame of every common handler: clear the request structure, read the request bounded
// by its length, run the body, put the message of a nonzero result into the header (negative:
// module "Common", positive: the module of the code's first three characters; a warning text
// already there stays), write the reply from the start of the buffer and hand back its length.
#pragma once

#include <cstdint>
#include <cstdio>

#include "server/core/req.h"

template <class Message, class Clear, class Read, class Write, class Body>
int REQC_Frame(int32_t &length, char *record, Message &msg, Clear clear, Read read, Write write,
               Body body) {
    clear(&msg);
    int32_t remaining = length;
    char *in = record;
    read(remaining, in, &msg);
    int result = body(msg, record);
    if (result != 0) {
        char module[4];
        std::snprintf(module, sizeof module, "%.3s", record);
        put_hdrmessage(result < 0 ? "Common" : module, &msg.header, result);
    }
    int32_t written = 0;
    char *out = record;
    write(written, out, &msg);
    length = written;
    return result;
}
