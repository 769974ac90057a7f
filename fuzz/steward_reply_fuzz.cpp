// The web administration's reply readers on arbitrary bytes as the data of a C9010 reply:
// every reader must stay inside the data, hand out names and values of 1024 characters at
// most, and end its walk.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "programs/web/admin/steward/dba.h"
#include "server/foundation/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MEM_DataFree(&batchreq.reply);
    // The data's storage is exactly its length, so that a read past it is seen.
    MEM_DataInit(&batchreq.reply, 0);
    if (size > 0) MEM_DataMove(&batchreq.reply, static_cast<uint32_t>(size), data);
    const char *name = nullptr, *value = nullptr;
    int position = 0;
    while (FRM_GetNextReply(&name, &value, &position) == 0) {
        if (std::strlen(name) > FRM_VALUE_MAX || std::strlen(value) > FRM_VALUE_MAX) __builtin_trap();
        if (position > static_cast<int>(size)) __builtin_trap();
    }
    const char *found = FRM_GetReplyVal("POOL");
    if (found != nullptr && std::strlen(found) > FRM_VALUE_MAX) __builtin_trap();
    char *copy = nullptr;
    FRM_GetReplyVal("FILE", &copy);
    MEM_Free(copy);
    char *rows = nullptr;
    if (FRM_Reply(&rows) == 0) MEM_Free(rows);
    rows = nullptr;
    if (FRM_ReplyList(&rows) == 0) MEM_Free(rows);
    MEM_DataFree(&batchreq.reply);
    return 0;
}
