// Server's reply to a range of records as Replier reads it on arbitrary bytes: entries of a
// five-digit length and that many bytes; never more entries than asked for, each within the
// text, and their lengths with their heads never past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/z3950/replier/server_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> text(data, data + size);
    const int count = size > 0 ? 1 + data[0] % ZFETCH_PRESENT_AHEAD : 10;
    std::vector<std::string> records;
    int read = ZFETCH_ReadRange(text.data(), static_cast<int>(size), count, records);
    if (read < 0 || read > count || read != static_cast<int>(records.size())) std::abort();
    size_t used = 0;
    for (const std::string &r : records)
        used += 5 + r.size();
    if (used > size) std::abort();
    return 0;
}
