// Batch input of arbitrary bytes: a command line (parsed, then masked as the message lines
// mask it), a reply of window lines read back key by key, and a record update's error list.
// Each must stay within its buffers; the masked line never holds the text after PASS=.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/foundation/mem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string line = text.substr(0, text.find('\0'));
    if (line.size() > BAT_LINE_MAX) line.resize(BAT_LINE_MAX);

    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    int rc = BAT_Parmlist(&list, line.c_str());
    if (rc != 0 && rc != BAT_E_PARAM) __builtin_trap();
    if (list.count < 0 || list.count > BAT_MAX_PARMS) __builtin_trap();
    BatchCarried carried{};
    std::memcpy(carried.pool, "A", 2);
    BAT_CarryParms(&list, &carried);
    if (list.count > BAT_MAX_PARMS) __builtin_trap();

    char masked[BAT_MSG_LINE + 1];
    BAT_MaskSecrets(line.c_str(), masked, BAT_MSG_LINE);
    if (std::strlen(masked) >= BAT_MSG_LINE) __builtin_trap();

    // The bytes as a reply buffer and as an error list, exactly sized.
    DataBuffer reply{};
    MEM_DataInit(&reply, static_cast<uint32_t>(size));
    if (size > 0) MEM_DataMove(&reply, static_cast<uint32_t>(size), data);
    int index = 0;
    char *key = nullptr, *value = nullptr;
    while (index < 10000 && BAT_GetNextReply(&reply, &key, &value, &index) == 0)
        if (key == nullptr) __builtin_trap();
    BAT_UpdateError(&reply, nullptr);
    return 0;
}
