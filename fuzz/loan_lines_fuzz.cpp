// The offline upload's lines and the fast desk's error-information segments: any block reads
// without passing its end; every offline field stays within its width without trailing
// blanks, and the segment texts never hold more than the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/circulation/loan_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    uint32_t length = static_cast<uint32_t>(size);
    int lines = static_cast<int>(size / LOAN_OFFLINE_LINE_LEN) + 2;
    for (int i = 0; i < lines; ++i) {
        LoanOfflineLine line{};
        LOAN_OfflineLine(text, length, i, &line);
        for (const char *f : {line.date, line.hour, line.kind, line.item, line.patron}) {
            size_t n = std::strlen(f);
            if (n > 0 && f[n - 1] == ' ') __builtin_trap();
        }
        if (std::strlen(line.item) > 80 || std::strlen(line.patron) > 20) __builtin_trap();
    }
    std::vector<std::string> segments;
    int added = LOAN_ErrorSegments(text, length, &segments);
    if (added != static_cast<int>(segments.size())) __builtin_trap();
    size_t total = 0;
    for (const std::string &s : segments)
        total += s.size();
    if (total > size) __builtin_trap();
    return 0;
}
