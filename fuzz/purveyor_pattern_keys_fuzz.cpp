// Arbitrary key texts to the pattern panes' line keys (apps/purveyor/serials) and arbitrary
// stored regularity texts: the first byte picks which, the rest is the text. A parser never
// reads past its text, the texts it keeps stay within their widths, and a split regularity
// joins back within the 1000 characters Server keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/serials/pattern_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        const std::string key = text.c_str();  // a key is a C string
        CaptionsKey c = CaptionsKey::Parse(key.c_str());
        if (c.library.size() > 5 || c.code.size() > 5 || c.flag.size() > 1) std::abort();
        break;
    }
    case 1: {
        const std::string key = text.c_str();
        LevelKey l = LevelKey::Parse(key.c_str());
        if (l.library.size() > 5 || l.code.size() > 5 || l.captionsCode.size() > 5 ||
            l.levelFlag.size() > 1)
            std::abort();
        break;
    }
    default: {
        Regularity r = Regularity::Split(text);
        if (r.publication.size() > 1 || r.chronology.size() > 1 ||
            r.values.size() > kRegularityValuesWidth)
            std::abort();
        if (r.Join().size() > 1000) std::abort();
        break;
    }
    }
    return 0;
}
