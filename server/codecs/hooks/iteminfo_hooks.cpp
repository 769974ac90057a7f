// Hand-written steps of the item, loan and tree information codecs (tables/iteminfo.tab):
// the 50000-character bound of the information texts and the record block of C0154.
#include <algorithm>
#include <cstdio>

#include "server/codecs/gen/iteminfo.h"

namespace {

// Characters of an information text that travel at most.
constexpr uint32_t kInfoMax = 50000;
// Record numbers of the C0154 block, their width and the block's characters.
constexpr int32_t kMaxDocs = 4000;
constexpr int kDocWidth = 9;
constexpr int32_t kBlock = kMaxDocs * kDocWidth;

void CutInfo(DataBuffer *info) {
    if (info->data != nullptr && info->length > kInfoMax) info->length = kInfoMax;
}

} // namespace

int IFC_PutC0149(int32_t &length, char *&cursor, C0149Message *msg) {
    CutInfo(&msg->infodsp);
    return CDC_Put(length, cursor, CDC_DescC0149, msg, 0);
}

int IFC_PutC0152(int32_t &length, char *&cursor, C0152Message *msg) {
    CutInfo(&msg->infodsp);
    return CDC_Put(length, cursor, CDC_DescC0152, msg, 0);
}

int IFC_PutC0153(int32_t &length, char *&cursor, C0153Message *msg) {
    CutInfo(&msg->infodsp);
    return CDC_Put(length, cursor, CDC_DescC0153, msg, 0);
}

int IFC_PutC0169(int32_t &length, char *&cursor, C0169Message *msg) {
    CutInfo(&msg->infodsp);
    return CDC_Put(length, cursor, CDC_DescC0169, msg, 0);
}

// C0154: the block and no_docs. A count above 4000 is read as 4000, the block's size.
int C0154_DocNumbers(int op, int32_t &counter, char *&cursor, C0154Message *msg, int) {
    IdList &list = msg->doc_numbers;
    switch (op) {
    case CDC_OP_GET: {
        char *block = cursor;
        int32_t inBlock = std::min(std::max(counter, 0), kBlock); // what the data holds of it
        IFC_GetSkip(counter, cursor, kBlock);
        IFC_GetInt(counter, cursor, 6, msg->no_docs);
        int32_t n = std::clamp(msg->no_docs, 0, kMaxDocs);
        msg->no_docs = n;
        LST_Free(&list);
        if (LST_Alloc(&list, std::max(n, 1)) != 0) return 0;
        for (int32_t k = 0; k < n && inBlock >= kDocWidth; ++k) {
            int32_t id = 0;
            IFC_GetInt(inBlock, block, kDocWidth, id);
            LST_Put(&list, id);
        }
        return 0;
    }
    case CDC_OP_PUT: {
        int32_t n = static_cast<int32_t>(
            std::min<uint32_t>(list.ids != nullptr ? list.count : 0, kMaxDocs));
        for (int32_t k = 0; k < n; ++k)
            IFC_PutInt(counter, cursor, kDocWidth, list.ids[k]);
        IFC_PutFill(counter, cursor, kBlock - n * kDocWidth, '0');
        msg->no_docs = n;
        IFC_PutInt(counter, cursor, 6, n);
        LST_Free(&list);
        return 0;
    }
    case CDC_OP_INI:
        LST_Free(&list); // the read sets it up with room for no_docs
        return 0;
    default:
        return 0;
    }
}
