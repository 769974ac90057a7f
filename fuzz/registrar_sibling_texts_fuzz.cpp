// The texts sibling programs send Registrar (commands 13, 21 and 23), of arbitrary bytes: a text
// taken has a library code of 1 to 5 letters, digits, "-" or "_", a record number of at most 9
// digits and an item sequence of at most 6.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "apps/registrar/frame/frame_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (int command : {13, 21, 23}) {
        RegistrarSiblingRequest r;
        if (!ParseRegistrarSiblingText(command, text, &r)) continue;
        if (r.library.empty() || r.library.size() > 5 || r.number < 0 || r.number > 999999999 ||
            r.sequence < 0 || r.sequence > 999999)
            __builtin_trap();
        for (char c : r.library)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') __builtin_trap();
    }
    return 0;
}
