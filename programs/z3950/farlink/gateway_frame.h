// The frame of the gateway's handlers, shared by their files: read the request with its codec,
// run the work, put the work's result into the header (Farlink's REQ_Message rules) and write
// the whole reply from the start of the buffer.
#pragma once

#include <cstdint>

#include "programs/z3950/farlink/farlink.h"

namespace farlink {

template <class Message, class Clear, class Read, class Write, class Work>
int GW_Frame(int32_t &length, char *record, Clear clear, Read read, Write write, Work work) {
    Message msg{};
    clear(&msg);
    int32_t remaining = length;
    char *in = record;
    int result = read(remaining, in, &msg);
    if (result >= 0) result = work(msg, record);
    farlink::put_hdrmessage("Common", &msg.header, result);
    int32_t written = 0;
    char *out = record;
    write(written, out, &msg);
    length = written;
    return result;
}

} // namespace farlink
