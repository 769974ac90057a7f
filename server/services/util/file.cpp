// Text file conversion (file.h).
#include "server/services/util/file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "server/foundation/trl.h"

namespace {
// Converts files piece by piece through fixed buffers, so memory use does not grow with the file.
// Both functions open the input before they create or empty the output, so a missing input leaves
// an existing output untouched. FileCloser closes the handles on each early return.
struct FileCloser {
    void operator()(FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;
} // namespace

int UTL_File2UTF(const char *input, const char *output) {
    File in(std::fopen(input, "rb"));
    if (!in) return UTL_E_FILE;
    File out(std::fopen(output, "wb"));
    if (!out) return UTL_E_FILE;
    char line[256];
    std::string utf;
    size_t n;
    // Pieces may end anywhere in a line, because each byte is converted on its own.
    while ((n = std::fread(line, 1, 255, in.get())) > 0) {
        utf.clear();
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            if (c < 0x80) {
                utf += static_cast<char>(c);
            } else {
                // The upper two bits go into the first byte and the lower six into the second:
                // 0xE9 becomes 0xC3 0xA9.
                utf += static_cast<char>(0xC0 | (c >> 6));
                utf += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        if (std::fwrite(utf.data(), 1, utf.size(), out.get()) != utf.size()) break;
    }
    return 0;
}

int UTL_TranslFile(const char *input, const char *output, const char *table) {
    File in(std::fopen(input, "rb"));
    if (!in) return UTL_E_FILE;
    File out(std::fopen(output, "wb"));
    if (!out) return UTL_E_FILE;
    // Leaves room for four output bytes per input byte.
    std::vector<char> line(4096), translated(4 * 4096 + 16);
    while (std::fgets(line.data(), static_cast<int>(line.size()), in.get()) != nullptr) {
        int len = static_cast<int>(std::strlen(line.data()));
        int n = TRL_Text(line.data(), translated.data(), len, static_cast<int>(translated.size()),
                         table, 0);
        // Nothing at all from a line that had bytes: the table is not there.
        if (n < 0 || (n == 0 && len > 0)) return UTL_E_WRITE;
        if (std::fwrite(translated.data(), 1, static_cast<size_t>(n), out.get()) !=
            static_cast<size_t>(n))
            return UTL_E_WRITE;
    }
    if (std::ferror(in.get()) != 0) return UTL_E_WRITE;
    // Buffered output may fail only at closing, so the result is checked here; release keeps
    // FileCloser from closing twice.
    return std::fclose(out.release()) == 0 ? 0 : UTL_E_WRITE;
}
