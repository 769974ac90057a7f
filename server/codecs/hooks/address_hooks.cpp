// Hand-written step of the patron and address codecs (tables/address.tab).
#include <cstring>

#include "server/codecs/gen/address.h"

// C0125: header and every row's value emptied; the current lengths stay, since the read of
// the table sets every one of them.
void IFC_IniC0125(C0125Message *msg) {
    IFC_IniHdr(&msg->header);
    const CodecDesc &d = CDC_DescC0125;
    for (int i = 0; i < d.nfix; ++i) {
        char *value = reinterpret_cast<char *>(msg) + d.fixinfo[i].offset;
        switch (d.fix[i].kind) {
        case 'X':
            std::memset(value, 0, static_cast<size_t>(d.fix[i].width) + 1);
            break;
        case 'N':
            *reinterpret_cast<int32_t *>(value) = 0;
            break;
        default:
            *reinterpret_cast<double *>(value) = 0.0;
            break;
        }
    }
}
