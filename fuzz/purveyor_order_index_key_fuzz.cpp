// Arbitrary key texts to the key of the new and cancelled orders list's lines
// (apps/purveyor/admin): the parser never reads past the text, and a document number and
// sequence read from at most 9 and 5 digits stay within them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/admin/new_cancel_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string key(reinterpret_cast<const char *>(data), size);
    key = key.c_str();  // a key is a C string
    OrderIndexKey k = OrderIndexKey::Parse(key.c_str());
    if (k.docNumber > 999999999 || k.sequence > 99999) std::abort();
    return 0;
}
