// String table text of arbitrary bytes: the reader stays within its buffers; each accepted
// name is one word without blanks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "client/ui/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::map<int, std::string> out;
    std::string error;
    if (ParseStringTable(text, &out, &error) != error.empty()) __builtin_trap();
    for (const auto &[id, name] : out)
        if (id > kMaxResourceNumber || name.empty() || name.find(' ') != std::string::npos)
            __builtin_trap();
    return 0;
}
