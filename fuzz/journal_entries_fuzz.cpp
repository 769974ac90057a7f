// The journal entry reader of RECOVER, RELEASE and SAVE_PROT on arbitrary bytes, and number
// patterns: every entry read stays within its limits; a pattern that compiles prints back to
// a text that compiles to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (in == nullptr) return 0;
    SaveEntry entry;
    size_t read = 0;
    int version = -1;
    while (BAT_SaveRead(in, &entry, &version) == 0) {
        if (entry.key.size() > 128 || (version != 0 && version != 1)) std::abort();
        read += BAT_SAVE_HEAD + entry.key.size() + entry.data.size() + (version > 0 ? 8 : 0);
        if (read > size) std::abort();
    }
    std::fclose(in);
    std::string text(reinterpret_cast<const char *>(data), size < 300 ? size : 300);
    text = text.c_str();
    uint8_t first[200], second[200];
    int n = 0, m = 0;
    if (BAT_NumbCompile(text.c_str(), first, &n) == 0) {
        std::string printed = BAT_NumbText(first, n);
        if (BAT_NumbCompile(printed.c_str(), second, &m) != 0 || m != n ||
            std::memcmp(first, second, static_cast<size_t>(n)) != 0)
            std::abort();
    }
    return 0;
}
