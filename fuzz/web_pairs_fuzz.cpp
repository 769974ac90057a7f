// Form input of arbitrary bytes: splitting and decoding must stay inside the input, every pair
// has a name ("%00" may decode it to an empty text), and the HTML and URL conversions of what
// was read stay within their buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/interchange/web/www.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *text = static_cast<char *>(MEM_Alloc(size + 1));
    if (text == nullptr) return 0;
    std::memcpy(text, data, size);
    text[size] = 0;
    WWW_PutBuff(text);
    char *name = nullptr, *value = nullptr;
    int index = 0;
    while (WWW_GetNextPair(&name, &value, &index) == 0) {
        if (name == nullptr) __builtin_trap();
        char *html = name;
        if (WWW_ConvOutput(&html) == 0) MEM_Free(html);
        if (value != nullptr) {
            DataBuffer in, out;
            MEM_DataInit(&in, 0);
            MEM_DataMove(&in, static_cast<uint32_t>(std::strlen(value)), value);
            WWW_EncodeUrl(&in, &out, index % 3);
            if (out.length > 3 * in.length + 1) __builtin_trap();
            MEM_DataFree(&in);
            MEM_DataFree(&out);
        }
    }
    WWW_ClearPairs(nullptr);
    return 0;
}
