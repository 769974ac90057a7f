// The address list's line keys and the address names of Server's replies, of arbitrary bytes:
// the key gives at most 12 characters of patron id and a sequence of two digits; the display
// name of a "Surname, Given" name is never longer than the name and one blank, and keeps a
// name without a comma as it is.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apps/lender/patron/user_address.h"
#include "client/shared/key_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    AddressKey key{};
    ParseAddressKey(&key, text.c_str());
    if (strnlen(key.address_type, sizeof key.address_type) > 12 || key.sequence < 0 ||
        key.sequence > 99)
        __builtin_trap();
    const std::string name = text.substr(0, text.find('\0'));
    std::string shown = UserAddressExpand::DisplayNameOf(name);
    if (shown.size() > name.size() + 1) __builtin_trap();
    if (name.find(',') == std::string::npos && shown != name) __builtin_trap();
    UserAddressExpand::NameMissing(name);
    return 0;
}
