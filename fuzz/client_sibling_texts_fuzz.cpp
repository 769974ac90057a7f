// Texts the clients hand one another and the help map files, of arbitrary bytes: the record
// and item parsers keep to their positions (a library code of at most 5 bytes, numbers of at
// most 9 and 6 digits); a help map gives -1 or a number for the topic named by its first line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/startup/help.h"
#include "client/startup/sibling_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    LibraryText split;
    SplitLibraryText(&split, text.c_str());
    if (split.library.size() > 5) __builtin_trap();
    LibraryDocument d;
    ParseLibraryDocumentItem(&d, text.c_str());
    if (d.library.size() > 5 || d.document > 999999999 || d.document < -99999999 ||
        d.item > 999999 || d.item < -99999)
        __builtin_trap();

    int fd = memfd_create("help-map", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        std::string topic = text.substr(0, text.find('\n'));
        int number = LookUpHelpTopic("/proc/self/fd/" + std::to_string(fd), topic);
        if (number < -1) __builtin_trap();
    }
    close(fd);
    return 0;
}
