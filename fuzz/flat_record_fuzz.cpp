// The flat record part of a request (record number, line count, data length, then lines of
// four-digit length, tag, indicators, kind and value) on arbitrary bytes: reading it never
// faults, and a record read holds only fields within its own data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/records/flat_layout.h"
#include "server/records/rec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> text(data, data + size);
    Record rec{};
    int rc = FRU_Z00ToInt(text.empty() ? "" : text.data(), static_cast<int32_t>(text.size()),
                          &rec, 1000);
    if (rc == 0) {
        FieldDesc f;
        FLD_Init(&f);
        for (int r = REC_GetFirstField(&rec, &f); r == 0; r = REC_GetNextField(&rec, &f))
            if (f.length > 0 && (f.data == nullptr || f.data < rec.buffer ||
                                 f.data + f.length > rec.buffer + rec.length))
                __builtin_trap();
    }
    REC_Free(&rec);
    return 0;
}
