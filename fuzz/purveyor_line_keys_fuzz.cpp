// Arbitrary key texts to the administration lists' line keys (apps/purveyor/admin): the first
// byte picks the key, the rest is the key text. A parser never reads past the text, and the
// texts it keeps stay within their widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/purveyor/admin/line_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string key(reinterpret_cast<const char *>(data + 1), size - 1);
    key = key.c_str();  // a key is a C string
    if (data[0] & 1) {
        MessageLineKey m = MessageLineKey::Parse(key.c_str());
        if (m.kind.size() > 1 || m.logRecord.size() > 15) std::abort();
    } else {
        EDIErrorKey e = EDIErrorKey::Parse(key.c_str());
        if (e.vendor.size() > 20 || e.invoiceNumber.size() > 30) std::abort();
    }
    return 0;
}
