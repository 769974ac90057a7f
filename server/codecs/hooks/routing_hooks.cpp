// Hand-written steps of the routing list codecs (tables/routing.tab): the counted order lists
// of C0312 and C0340, and the clear of C0311, which also forgets the routing list's record.
//
// Order list on the wire (request only), after its count:
//   C0312  no_members 4, then no_members patron numbers of 12 digits
//   C0340  no_routing_lists 3, then no_routing_lists routing sequences of 2 digits
// At most 100 entries are read or written; a larger count is taken as 100.
#include <algorithm>

#include "server/codecs/gen/routing.h"

namespace {

constexpr int32_t kMaxOrder = 100;

uint32_t Used(const IdList &list) {
    return list.ids != nullptr ? list.count : 0;
}

// Before the count is written: the count and the list agree on the entries that follow.
void AlignCount(int32_t &count, IdList &list) {
    int32_t n = std::clamp(count, 0, kMaxOrder);
    n = std::min<int32_t>(n, static_cast<int32_t>(Used(list)));
    count = n;
    if (list.ids != nullptr) list.count = static_cast<uint32_t>(n);
}

// After the count is read: at most 100 entries of width into the list, in wire order. The
// entries that the data no longer holds are not added.
int ReadOrder(int32_t &remaining, char *&cursor, int32_t &count, IdList &list, int width) {
    count = std::clamp(count, 0, kMaxOrder);
    if (list.ids == nullptr && LST_Alloc(&list, kMaxOrder) != 0) return -1;
    LST_Clear(&list);
    for (int32_t k = 0; k < count && remaining >= width; ++k) {
        int32_t id = 0;
        IFC_GetInt(remaining, cursor, width, id);
        if (LST_Put(&list, id) != 0) break;
    }
    return 0;
}

} // namespace

int C0312_OrderCount(int op, int32_t &, char *&, C0312Message *msg, int flag) {
    if (op == CDC_OP_PUT && flag == 1) AlignCount(msg->no_members, msg->member_order);
    return 0;
}

int C0312_OrderRead(int op, int32_t &counter, char *&cursor, C0312Message *msg, int flag) {
    if (op != CDC_OP_GET || flag != 0) return 0;
    return ReadOrder(counter, cursor, msg->no_members, msg->member_order, 12);
}

int C0340_OrderCount(int op, int32_t &, char *&, C0340Message *msg, int flag) {
    if (op == CDC_OP_PUT && flag == 1) AlignCount(msg->no_routing_lists, msg->routing_order);
    return 0;
}

int C0340_OrderRead(int op, int32_t &counter, char *&cursor, C0340Message *msg, int flag) {
    if (op != CDC_OP_GET || flag != 0) return 0;
    return ReadOrder(counter, cursor, msg->no_routing_lists, msg->routing_order, 2);
}

void IFC_IniC0311(C0311Message *msg) {
    CDC_Ini(CDC_DescC0311, msg);
    msg->record_number = 0;
}
