// The client's counted-value files (password.dat, stationid.dat) and a reply's server messages,
// of arbitrary bytes: the reader keeps to the counts it reads and stops at the first fault;
// the messages are at most 99, each at most 507 characters, and none runs past the text.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/sealed_values.h"
#include "client/frame/server_wait.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> messages = SplitServerMessages(text);
    size_t total = 0;
    for (const auto &m : messages) {
        if (m.size() > 507) __builtin_trap();
        total += m.size();
    }
    if (messages.size() > 99 || total > size) __builtin_trap();

    int fd = memfd_create("counted-values", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::vector<std::string> values;
        ReadCountedValues("/proc/self/fd/" + std::to_string(fd), values);
        size_t used = 0;
        for (const auto &v : values) {
            if (v.size() > 999) __builtin_trap();
            used += 3 + v.size();
        }
        if (used > size) __builtin_trap();
    }
    close(fd);
    return 0;
}
