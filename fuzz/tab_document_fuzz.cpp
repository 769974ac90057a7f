// Tabbed documents of arbitrary bytes: at most 20 sections, each label at most 51 bytes and a
// part of the text, each content a part of the text, sections in document order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/controls/tab_browser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    auto sections = ATabBrowser::ParseSections(text);
    if (sections.size() > size_t(ATabBrowser::kMaxSections)) __builtin_trap();
    int last_start = -1;
    for (const auto &s : sections) {
        if (s.start <= last_start || s.start < 8 || size_t(s.start) > text.size()) __builtin_trap();
        if (s.label.size() > ATabBrowser::kMaxLabel || text.compare(size_t(s.start), s.label.size(), s.label) != 0)
            __builtin_trap();
        if (!s.content.empty() && text.find(s.content) == std::string::npos) __builtin_trap();
        last_start = s.start;
    }
    if (text.find("##LABEL ") != std::string::npos && sections.empty()) __builtin_trap();
    return 0;
}
