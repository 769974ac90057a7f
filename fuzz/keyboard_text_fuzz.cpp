// keyboard.txt texts: any text gives at least one group and no key over 10 code units, none
// holding a 0 unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/registrar/editor/keyboard_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::vector<KeyboardGroup> groups = ParseKeyboardText(text);
    if (groups.empty()) __builtin_trap();
    for (const KeyboardGroup &g : groups)
        for (const std::u16string &key : g) {
            if (key.size() > kKeyboardKeyUnits) __builtin_trap();
            if (key.find(u'\0') != std::u16string::npos) __builtin_trap();
        }
    return 0;
}
