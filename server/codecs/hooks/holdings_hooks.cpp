// Hand-written steps of the holdings, item and label codecs (tables/holdings.tab) and the
// fixed-field table with its counted list, shared with the item codecs.
#include "server/codecs/hooks/holdings_hooks.h"

#include <algorithm>
#include <vector>

#include "server/codecs/gen/holdings.h"

namespace {

// The code's table bound to msg: the table itself for the static structure, else a copy
// whose values point into msg.
FixedField *Bound(const CodecDesc &d, void *msg, std::vector<FixedField> &copy) {
    if (msg == d.fixbase) return d.fix;
    copy.assign(d.fix, d.fix + d.nfix + 1); // the end row comes along
    for (int i = 0; i < d.nfix; ++i)
        copy[static_cast<size_t>(i)].value = static_cast<char *>(msg) + d.fixinfo[i].offset;
    return copy.data();
}

} // namespace

int ITM_CountedTable(const CountedTable &t, int op, int32_t &counter, char *&cursor, void *msg,
                     IdList *list, int flag) {
    std::vector<FixedField> copy;
    switch (op) {
    case CDC_OP_GET: {
        FixedField *rows = Bound(*t.desc, msg, copy);
        for (int i = 0; i < t.first; ++i)
            FIX_ClearField(&rows[i]);
        FIX_ReadIFC(counter, cursor, rows + t.first);
        int32_t count = *static_cast<int32_t *>(rows[t.count_row].value);
        if (list->ids == nullptr && LST_Alloc(list, t.cap) != 0) return 0;
        LST_Clear(list);
        for (int32_t k = 0; k < count && counter >= t.width; ++k) {
            int32_t id = 0;
            IFC_GetInt(counter, cursor, t.width, id);
            if (LST_Put(list, id) != 0) break;
        }
        return 0;
    }
    case CDC_OP_PUT: {
        FixedField *rows = Bound(*t.desc, msg, copy);
        int32_t *count = static_cast<int32_t *>(rows[t.count_row].value);
        uint32_t held = list->ids != nullptr ? list->count : 0;
        const bool slotted = flag == 1 && t.slots1 > 0;
        int32_t n = std::min({std::max(*count, 0), static_cast<int32_t>(held),
                              slotted ? t.slots1 : t.most});
        *count = n;
        FIX_WriteIFC(counter, cursor, rows + t.first);
        for (int32_t k = 0; k < n; ++k)
            IFC_PutInt(counter, cursor, t.width, list->ids[k]);
        if (slotted) IFC_PutFill(counter, cursor, t.width * (t.slots1 - n), '0');
        LST_Free(list);
        return 0;
    }
    case CDC_OP_INI:
        LST_Free(list);
        LST_Alloc(list, t.cap);
        return 0;
    default:
        return 0;
    }
}

// C0138: the table after the order link (which never travels), then the item numbers; the
// count row has three digits. A front end's request always carries 400 number slots.
int C0138_Body(int op, int32_t &counter, char *&cursor, C0138Message *msg, int flag) {
    static const CountedTable table = {&CDC_DescC0138, 1, 66, 6, 999, 0, 400};
    return ITM_CountedTable(table, op, counter, cursor, msg, &msg->item_numbers, flag);
}
