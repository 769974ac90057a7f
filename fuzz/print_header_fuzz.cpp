// The print header of a file Server printed for the web catalogue, read from arbitrary bytes:
// the content must start within the text and after every "## - " line of the head, and the
// extension taken from an "## - EXECUTE " line must be at most four lower-case letters or
// digits (it becomes part of a download's path).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "programs/web/catalogue/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string extension;
    size_t body = FILE_SplitHeader(text, &extension);
    if (body > text.size()) __builtin_trap();
    if (text.compare(body, 5, "## - ") == 0) __builtin_trap();
    if (body > 0 && text[body - 1] != '\n' && body != text.size()) __builtin_trap();
    if (extension.size() > 4) __builtin_trap();
    for (char c : extension)
        if (!(std::islower(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c))))
            __builtin_trap();
    return 0;
}
