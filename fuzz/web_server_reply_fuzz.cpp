// The reply side of the web programs' server call and their reply lines on arbitrary bytes.
// The first byte chooses: 1 to 3 read the rest as a reply frame (head, announced length,
// decompression by that method, the server's envelope dropped), which must be refused or give
// a reply within the caller's buffer; 0 reads the rest as a list of window lines split into
// content slots, which must stay inside the list and hand out supplements of 1024 characters at
// most.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/frm.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/www.h"

namespace {

int supplement(const char *text) {
    if (std::strlen(text) > FRM_SUPPLEMENT_MAX) __builtin_trap();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int choice = data[0] % 4;
    const char *rest = reinterpret_cast<const char *>(data + 1);
    size_t n = size - 1;
    if (choice != 0) {
        // The reply exactly as received, in a buffer of its own size.
        std::vector<char> frame(rest, rest + n);
        static char buffer[COM_REPLY_MAX];
        int32_t length = -7;
        int rc = COM_ReadReply(frame.data(), static_cast<int32_t>(n), choice, buffer, &length);
        if (rc == 0 && (length < 0 || length > COM_REPLY_MAX)) __builtin_trap();
        if (rc != 0 && (rc != COM_ERR_SERVER || length != -7)) __builtin_trap();
        return 0;
    }
    DataBuffer list;
    MEM_DataInit(&list, 0);
    if (n > 0) MEM_DataMove(&list, static_cast<uint32_t>(n), rest);
    // The list's storage is exactly its length, so that a read past it is seen.
    FRM_Numbering(1 + (n % 7), static_cast<int>(n % 13));
    FRM_VembaLine(&list, supplement);
    WWW_FreeContent(nullptr);
    MEM_DataFree(&list);
    return 0;
}
