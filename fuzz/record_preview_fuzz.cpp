// Packed records as the serials preview reads them: any bytes as the flat record (counts from
// the first eight bytes) give entry texts and subfields no longer than the data announced.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "apps/registrar/editor/record_preview.h"
#include "client/requests/cataloguing/catalogue_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto flat = std::make_unique<FlatRecordBuffer>();
    if (size >= 8) {
        std::memcpy(&flat->doc_nr_lines, data, 4);
        std::memcpy(&flat->doc_dlen, data + 4, 4);
        data += 8;
        size -= 8;
    }
    const size_t held = std::min(size, sizeof flat->doc_data);
    std::memcpy(flat->doc_data, data, held);
    // The texts come from the data the length announces, never past the buffer.
    const size_t announced = size_t(std::min<int32_t>(std::max<int32_t>(flat->doc_dlen, 0),
                                                      FlatRecordBuffer::kData));
    for (int index = -1; index <= 8; ++index) {
        const std::string text = PackedEntryText(*flat, index);
        if (text.size() > announced) __builtin_trap();
        for (char code : {'8', '9', 'a'}) {
            if (PackedSubfield(text, code).size() > text.size()) __builtin_trap();
        }
    }
    return 0;
}
