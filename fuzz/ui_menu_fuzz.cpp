// Menu resource text of arbitrary bytes: the reader stays within its buffers; an accepted
// menu has its popups' items under them and a popup flag exactly where a popup hangs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "client/ui/resources.h"

namespace {
void Check(const UiMenu &m, int depth) {
    if (depth > 17 || m.items.size() > size_t(kMaxTemplateItems)) __builtin_trap();
    for (const auto &i : m.items) {
        if (bool(i.popup) != bool(i.flags & MF_POPUP)) __builtin_trap();
        if (i.popup) Check(*i.popup, depth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::map<int, UiMenu> out;
    std::string error;
    if (ParseMenus(text, &out, &error) != error.empty()) __builtin_trap();
    for (const auto &[id, menu] : out) Check(menu, 0);
    return 0;
}
