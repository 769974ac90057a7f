// An edit's auto-input files of arbitrary bytes: the prefix table keeps at most ten rules of at
// most five prefix characters, with offsets of two digits; AutoInput1's numbers stay bounded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/controls/edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    auto rules = ParseAutoInputPrefixes(text);
    if (rules.size() > 10) __builtin_trap();
    for (const auto &r : rules)
        if (r.prefix.size() > 5 || r.offset < -9 || r.offset > 99 || r.length < -999 || r.length > 9999)
            __builtin_trap();
    int a, b, c;
    ParseAutoInputNumbers(text.c_str(), &a, &b, &c);
    for (int v : {a, b, c})
        if (v < -99999 || v > 99999) __builtin_trap();
    return 0;
}
