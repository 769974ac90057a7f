// The session files of the web catalogue read back from arbitrary bytes. The first byte
// chooses: 255 reads the rest as a basket file (the items read must fit the bytes, their texts
// terminated), another even one as a request file (path and raw input must stay within the
// bytes), odd as a set file (a record read must hold no more ids than its capacity and the
// bytes give).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "programs/web/catalogue/basket.h"
#include "programs/web/catalogue/pac.h"
#include "server/foundation/lst.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const unsigned char *rest = data + 1;
    size_t n = size - 1;
    if (data[0] == 255) {
        std::vector<BasketItem> items;
        if (BASKET_Decode(std::string(reinterpret_cast<const char *>(rest), n), items) != 0) return 0;
        if (4 + items.size() * BASKET_RECORD > n) __builtin_trap();
        for (const BasketItem &item : items)
            if (strnlen(item.base, sizeof item.base) == sizeof item.base || strnlen(item.note, sizeof item.note) == sizeof item.note)
                __builtin_trap();
        return 0;
    }
    if (data[0] % 2 == 0) {
        std::string path, input;
        if (PAC_ReadCGI(rest, n, path, input) == 0 &&
            (path.size() > PAC_PATH_BYTES || input.size() > n - PAC_CGI_HEAD))
            __builtin_trap();
        return 0;
    }
    ResultSet set;
    if (PAC_ReadSet(rest, n, &set) != 0) return 0;
    if (set.ids.capacity != 0 &&
        (set.ids.count > set.ids.capacity || SET_RECORD_HEADER + 4 * static_cast<size_t>(set.ids.count) > n))
        __builtin_trap();
    if (set.listOwned != 0) LST_Free(&set.ids);
    return 0;
}
