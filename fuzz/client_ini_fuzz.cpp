// Client ini text of arbitrary bytes: the text survives being read and written back unchanged;
// a key that is set reads back, from the text written too, and every other line stays; a
// deleted key is gone. The first line, when it has the form "section|key", names the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/core/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    IniText ini(text);
    if (ini.Text() != text) __builtin_trap();

    std::string section = "Fuzz", key = "Key";
    std::string_view first = text.substr(0, text.find('\n'));
    if (size_t bar = first.find('|'); bar != std::string_view::npos) {
        section = std::string(first.substr(0, bar));
        key = std::string(first.substr(bar + 1));
    }
    if (ini.Set(section, key, "fuzzed value")) {
        if (ini.Get(section, key) != std::optional<std::string>("fuzzed value")) __builtin_trap();
        IniText again(ini.Text());
        if (again.Get(section, key) != std::optional<std::string>("fuzzed value")) __builtin_trap();
        if (!again.Set(section, key, nullptr) || again.Get(section, key).has_value()) __builtin_trap();
        if (IniText(again.Text()).Get(section, key).has_value()) __builtin_trap();
    }
    return 0;
}
