// The web administration's readers on arbitrary bytes. An even first byte: the rest as the
// data of a C9010 reply, which every reply reader must read inside the data, handing out
// names and values of 1024 characters at most and ending its walk. An odd first byte: the rest
// as the record editor's form input, whose record must be built inside its buffers with every
// element it opened closed. Each value read is also cut into its items as the setup pages
// read stored values, inside the cut buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/setup.h"
#include "programs/web/admin/steward/xcgi.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/www.h"

namespace {

void replyReaders(const uint8_t *data, size_t size) {
    MEM_DataFree(&DBA_Batch().reply);
    // The data's storage is exactly its length, so that a read past it is seen.
    MEM_DataInit(&DBA_Batch().reply, 0);
    if (size > 0) MEM_DataMove(&DBA_Batch().reply, static_cast<uint32_t>(size), data);
    const char *name = nullptr, *value = nullptr;
    int position = 0;
    while (FRM_GetNextReply(&name, &value, &position) == 0) {
        if (std::strlen(name) > FRM_VALUE_MAX || std::strlen(value) > FRM_VALUE_MAX) __builtin_trap();
        if (position > static_cast<int>(size)) __builtin_trap();
        if (std::strlen(PSUP_CutValue(value, nullptr)) > PSUP_LINE_MAX) __builtin_trap();
        if (std::strlen(PSUP_CutValue(value, name)) > PSUP_LINE_MAX) __builtin_trap();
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
    MEM_DataFree(&DBA_Batch().reply);
}

void editorRecord(const uint8_t *data, size_t size) {
    std::string form(reinterpret_cast<const char *>(data), size);
    form = form.substr(0, std::strlen(form.c_str()));
    char *input = static_cast<char *>(MEM_Alloc(form.size() + 1));
    if (input == nullptr) return;
    std::memcpy(input, form.c_str(), form.size() + 1);
    WWW_PutBuff(input);
    DataBuffer out{};
    MEM_DataInit(&out, 0);
    XCGI_MakeRecord(&out);
    std::string record(out.data != nullptr ? out.data : "", out.length);
    MEM_DataFree(&out);
    WWW_ClearPairs(nullptr);
    size_t end = record.rfind("</collection>\n");
    if (end == std::string::npos || end + 14 != record.size()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        replyReaders(data + 1, size - 1);
    else
        editorRecord(data + 1, size - 1);
    return 0;
}
