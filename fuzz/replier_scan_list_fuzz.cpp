// Server's scan list as Replier reads it on arbitrary bytes: lines of a four-digit length,
// each with a column count, a layout character and columns of a four-digit length, read into
// the association's scan table; every entry stays a terminated term within its room and the
// table's end row is never written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/replier/server_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static AssociationProfile *profile = [] {
        AssociationProfile *p = nullptr;
        if (ZPROF_Init(&p) != 0) std::abort();
        return p;
    }();
    std::vector<char> text(data, data + size);
    ScanEntry *table = ZPROF_ScanEntries(profile);
    int filled = ZSCAN_ReadList(text.data(), static_cast<int>(size), table);
    if (filled < 0 || filled > ZPROF_SCAN_ENTRIES) std::abort();
    for (int i = 0; i < ZPROF_SCAN_ENTRIES; ++i)
        if (std::memchr(table[i].term, 0, ZPROF_SCAN_TERM + 1) == nullptr) std::abort();
    if (table[ZPROF_SCAN_ENTRIES].term != nullptr) std::abort();
    return 0;
}
