// Batch-log lines of arbitrary bytes turned into summary lines, each line after the one
// before it: a summary line holds the 12 timestamp columns and the 53 job columns, and the job
// columns stay 53 characters long.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/requests/common/reqc_tasks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string job;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.size() > 200) line.resize(200);
        std::string out;
        if (REQC_BatchLogLine(line, job, out) && out.size() < 65) __builtin_trap();
        if (job.size() != 53) __builtin_trap();
        start = end + 1;
    }
    return 0;
}
