// Hand-written step of the subscription, order, claim and search codecs
// (tables/subsinfo.tab): the counted record numbers of C0140.
#include <algorithm>
#include <cstdio>

#include "server/codecs/gen/subsinfo.h"

namespace {

constexpr int32_t kMaxDocs = 100; // record numbers a reply carries at most
constexpr int kDocWidth = 9;

} // namespace

// no_docs and the numbers after it. The writer sets no_docs to the numbers it writes; the
// reader reads the numbers only with the front-end flag, stopping at the end of the data.
int C0140_DocNumbers(int op, int32_t &counter, char *&cursor, C0140Message *msg, int flag) {
    IdList &list = msg->doc_number;
    switch (op) {
    case CDC_OP_GET:
        IFC_GetInt(counter, cursor, 3, msg->no_docs);
        if (flag != 1) return 0;
        if (list.ids == nullptr && LST_Alloc(&list, kMaxDocs) != 0) return 0;
        LST_Clear(&list);
        for (int32_t k = 0; k < msg->no_docs && counter >= kDocWidth; ++k) {
            int32_t id = 0;
            IFC_GetInt(counter, cursor, kDocWidth, id);
            if (LST_Put(&list, id) != 0) break;
        }
        return 0;
    case CDC_OP_PUT: {
        int32_t n = static_cast<int32_t>(
            std::min<uint32_t>(list.ids != nullptr ? list.count : 0, kMaxDocs));
        msg->no_docs = n;
        IFC_PutInt(counter, cursor, 3, n);
        for (int32_t k = 0; k < n; ++k)
            IFC_PutInt(counter, cursor, kDocWidth, list.ids[k]);
        if (flag != 1) LST_Free(&list);
        return 0;
    }
    case CDC_OP_DISP: {
        uint32_t n = list.ids != nullptr ? list.count : 0;
        char label[32], value[16];
        for (uint32_t k = 0; k < n; ++k) {
            std::snprintf(label, sizeof label, "  doc_number[%2u]", k);
            std::snprintf(value, sizeof value, "%d", list.ids[k]);
            CDC_DispLine(label, value);
        }
        return 0;
    }
    default: // clear: room for 100 numbers
        LST_Free(&list);
        LST_Alloc(&list, kMaxDocs);
        return 0;
    }
}
