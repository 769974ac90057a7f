// Dialog template text of arbitrary bytes: the reader stays within its buffers, and what it
// accepts keeps the limits a template must keep (control kinds only, numbers up to 65535,
// texts up to 1000 bytes, at most 500 controls a dialog).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<UiDialogTemplate> out;
    std::string error;
    bool ok = ParseDialogTemplates(text, &out, &error);
    if (ok != error.empty()) __builtin_trap();
    for (const auto &t : out) {
        if (t.id > kMaxResourceNumber || t.w > kMaxResourceNumber || t.title.size() > kMaxResourceText)
            __builtin_trap();
        if (t.items.size() > size_t(kMaxTemplateItems)) __builtin_trap();
        for (const auto &i : t.items)
            if (i.kind < UiKind::Static || i.id > kMaxResourceNumber || i.text.size() > kMaxResourceText)
                __builtin_trap();
    }
    return 0;
}
