// Arbitrary bytes as the desk's default item file (tab/itemdef.dmp) of the quick cataloguing
// form: taken only when exactly one record long, and then only the seven kept values, each
// within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/lender/desk/item_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const char *>(data);
    RequestC0402Record record;
    const bool taken = TakeItemDefaults(bytes, size, record);
    if (taken && size != size_t(kRecordSizeC0402)) std::abort();
    // The input cut or padded to one record.
    std::vector<char> whole(size_t(kRecordSizeC0402), ' ');
    std::memcpy(whole.data(), data, size < whole.size() ? size : whole.size());
    RequestC0402Record padded;
    if (TakeItemDefaults(whole.data(), whole.size(), padded)) {
        const C0402Message &m = padded.Msg();
        if (m.barcode[0] != '\0' || m.location_2[0] != '\0' || m.fa94[0] != '\0') std::abort();
        if (std::strlen(m.location) > 80 || std::strlen(m.f125) > 200) std::abort();
    }
    return 0;
}
