// The readers of RFID middleware replies on arbitrary documents: every parse either fails or
// gives a document that each mode's reader takes without a fault, every answer field held
// within its size and terminated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/interchange/xml/rfid.h"
#include "server/interchange/xml/xmlp.h"

namespace {
void check(const char *field, size_t size) {
    if (strnlen(field, size) >= size) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static XmlParser *parser = XMLP_Create();
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr; // errors are printed
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size); // ends at the first zero byte
    if (XMLP_ParseBuffer(text.c_str(), parser) != 0) return 0;
    for (int mode = RFID_READTAG; mode <= RFID_INITITEM; ++mode) {
        RfidRequest r{};
        RFID_Init(&r);
        r.mode = mode;
        std::strcpy(r.item_id, "30001");
        int rc = mode == RFID_READTAG   ? XMLP_RFID_ReadTag(&r)
                 : mode == RFID_INITITEM ? XMLP_RFID_InitItem(&r)
                                         : XMLP_RFID_CheckInOut(&r);
        if (rc > 0) __builtin_trap();
        check(r.tag_id, sizeof r.tag_id);
        check(r.user_tag_id, sizeof r.user_tag_id);
        check(r.item_id, sizeof r.item_id);
        check(r.user_id, sizeof r.user_id);
        check(r.message, sizeof r.message);
    }
    return 0;
}
