// The readers of a cataloguing client's input: a flat record's entries with its deletion mark,
// and the three check buffers with their parameters expanded into a message text. Arbitrary
// bytes must give whole entries inside the text or a refusal, and decoded messages within the
// limits of the buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/requests/cataloguing/catr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    std::vector<FlatEntry> entries;
    int rc = CATR_FlatEntries(text, size, &entries);
    if (rc != 0 && rc != CATR_BAD_FLAT && rc != CATR_FLAT_TOO_LONG) __builtin_trap();
    size_t total = 0;
    for (const FlatEntry &e : entries)
        total += 4 + 6 + e.data.size();
    if (rc == 0 && total != size) __builtin_trap();
    CATR_HasDeletionMark(entries);

    // The three buffers: the input split in three at its first two zero bytes.
    std::string all(text, size);
    size_t a = all.find('\0');
    size_t b = a == std::string::npos ? std::string::npos : all.find('\0', a + 1);
    std::string numbers = all.substr(0, a);
    std::string params = a == std::string::npos ? "" : all.substr(a + 1, b - a - 1);
    std::string positions = b == std::string::npos ? "" : all.substr(b + 1);
    std::vector<CheckEntry> decoded =
        DecodeCheckBuffers(numbers.c_str(), params.c_str(), positions.c_str());
    if (decoded.size() > 40) __builtin_trap();
    for (const CheckEntry &e : decoded) {
        if (e.number < 0 || e.number > 9999 || e.position < 0 || e.position > 9999) __builtin_trap();
        ExpandParameters(numbers, e.params);
    }
    return 0;
}
