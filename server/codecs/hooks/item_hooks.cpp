// Hand-written steps of the item codecs (tables/item.tab): the item sequences after the
// C0902 table and the bounded count of the C0905 binding check.
#include <algorithm>
#include <cstdio>

#include "server/codecs/gen/item.h"
#include "server/codecs/hooks/holdings_hooks.h"

namespace {

constexpr int32_t kBindSlots = 400; // item sequences of the C0905 array

} // namespace

// C0902: the whole table, then the sequences; the list starts with room for 500 and grows.
int C0902_Body(int op, int32_t &counter, char *&cursor, C0902Message *msg, int) {
    static const CountedTable table = {&CDC_DescC0902, 0, 24, 6, 999, 500};
    return ITM_CountedTable(table, op, counter, cursor, msg, &msg->item_sequences);
}

// C0905: a count beyond the array is taken as the whole array.
int IFC_GetC0905(int32_t &remaining, char *&cursor, C0905Message *msg) {
    int rc = CDC_Get(remaining, cursor, CDC_DescC0905, msg, 0);
    msg->no_items = std::clamp(msg->no_items, 0, kBindSlots);
    return rc;
}

// C0905 trace: doc_number, the entries in use, no_items.
void IFC_DispC0905(const C0905Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC0905, msg, C0905_ROW_doc_number, C0905_ROW_doc_number);
    int32_t n = std::clamp(msg->no_items, 0, kBindSlots);
    char label[32], value[16];
    for (int32_t k = 0; k < n; ++k) {
        std::snprintf(label, sizeof label, "  item_sequence[%2d]", k);
        std::snprintf(value, sizeof value, "%d", msg->item_sequence[k]);
        CDC_DispLine(label, value);
    }
    CDC_DispRows(CDC_DescC0905, msg, C0905_ROW_no_items, C0905_ROW_no_items);
}
