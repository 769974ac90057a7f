// Arbitrary bytes as the default item file (tab/itemdef.dmp) that the check-in issue form reads:
// laid over the item record only when they are exactly one record long and unpack, and the
// barcode and the keys never come from the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/purveyor/serials/check_in.h"
#include "client/shared/record_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const char *>(data);
    RequestC0138Record &record = RequestC0138::Instance()->Record();
    record.Blank();
    const bool taken = CheckInListExpand::TakeDefaultItem(bytes, size);
    if (taken && size != size_t(CheckInListExpand::kDefaultSize)) std::abort();
    // The input cut or padded to one record.
    std::vector<char> whole(size_t(CheckInListExpand::kDefaultSize), ' ');
    std::memcpy(whole.data(), data, size < whole.size() ? size : whole.size());
    record.Blank();
    if (CheckInListExpand::TakeDefaultItem(whole.data(), whole.size())) {
        const C0138Message &m = record.Msg();
        if (m.f120[0] != '\0' || m.bib_link != 0 || m.bib_s != 0 || m.a83 != 0) std::abort();
        if (std::strlen(m.f100_a) > 80 || std::strlen(m.a98_b) > 200) std::abort();
    }
    return 0;
}
