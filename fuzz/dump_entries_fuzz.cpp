// The entry reader of dump files (LOAD) on arbitrary bytes: every entry read stays within
// its limits, and the reader ends at the end of the input or at a damaged entry.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "server/batch/bat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (in == nullptr) return 0;
    std::vector<uint8_t> buffer(BAT_DUMP_PIECE);
    DumpEntry entry{};
    entry.data = buffer.data();
    for (;;) {
        int rc = BAT_DumpRead(in, &entry);
        if (rc != 0) break;
        if (entry.key_length < 1 || entry.key_length > BAT_DUMP_KEY ||
            entry.data_length > BAT_DUMP_PIECE)
            std::abort();
    }
    std::fclose(in);
    return 0;
}
