// Hand-written steps of the vendor, memo and value-list codecs (tables/vendor.tab).
#include <cstdio>
#include <vector>

#include "server/codecs/gen/vendor.h"

// Trace of C0104: the table's lines, then the data area's allocated size.
void IFC_DispC0104(const C0104Message *msg) {
    CDC_Disp(CDC_DescC0104, msg);
    std::printf("boxdsp.maxl .......%u\n", msg->boxdsp.size);
}

// The 70 address rows of C0143's table (all but the first), bound to msg: the table itself
// when msg is the static structure, else a copy pointing into msg.
static FixedField *AddressRows(C0143Message *msg, std::vector<FixedField> &copy) {
    const CodecDesc &d = CDC_DescC0143;
    if (msg == d.fixbase) return d.fix + 1;
    copy.assign(d.fix + 1, d.fix + d.nfix + 1); // the end row comes along
    for (int i = 1; i < d.nfix; ++i)
        copy[static_cast<size_t>(i - 1)].value =
            reinterpret_cast<char *>(msg) + d.fixinfo[i].offset;
    return copy.data();
}

int C0143_Addresses(int op, int32_t &counter, char *&cursor, C0143Message *msg, int) {
    std::vector<FixedField> copy;
    if (op == CDC_OP_GET)
        FIX_ReadIFC(counter, cursor, AddressRows(msg, copy));
    else if (op == CDC_OP_PUT)
        FIX_WriteIFC(counter, cursor, AddressRows(msg, copy));
    return 0;
}
