// Hand-written steps of the catalogue search codecs (tables/search.tab): the counted record
// list of C1010, the trace of C1012, the 36000-character record block of C1013 and the
// conditional flat record of C1016.
//
// C1010 after base:     number_of_docs 6, then number_of_docs record numbers of 9 (at most
//                       4000 written; the read takes as many as the count and the data allow)
// C1013 after number_docs (request only):
//   0         9 * n     n = number_docs cut to 0..4000 record numbers (or set positions)
//   9 * n     36000-9n  "0" filling; the block is always 36000 characters
// C1016 after locate_base, only when doc_number is 0 (request only):
//   0   501   skipped
//   501 19+d  flat-record part (number 9, lines 4, data length 6, the data)
#include <algorithm>
#include <cstdio>

#include "server/codecs/gen/search.h"

namespace {

// Record numbers a reply or a print request carries at most.
constexpr int32_t kMaxDocs = 4000;
constexpr int kDocWidth = 9;
// Characters of the C1013 record block, whatever the count.
constexpr int32_t kBlock = kMaxDocs * kDocWidth;

uint32_t Used(const IdList &list) {
    return list.ids != nullptr ? list.count : 0;
}

void DispCount(const char *label, const IdList &list) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", Used(list));
    CDC_DispLine(label, buf);
}

} // namespace

// C1010: the list is cut to 4000 entries and its count written as number_of_docs.
int IFC_PutC1010(int32_t &length, char *&cursor, C1010Message *msg, int flag) {
    msg->number_of_docs =
        static_cast<int32_t>(std::min<uint32_t>(Used(msg->doc_numbers), kMaxDocs));
    return CDC_Put(length, cursor, CDC_DescC1010, msg, flag);
}

int C1010_DocNumbers(int op, int32_t &counter, char *&cursor, C1010Message *msg, int) {
    IdList &list = msg->doc_numbers;
    switch (op) {
    case CDC_OP_GET:
        LST_Clear(&list);
        // number_of_docs numbers; a message that ends first or a list that cannot grow ends
        // the list early.
        for (int32_t k = 0; k < msg->number_of_docs && counter >= kDocWidth; ++k) {
            int32_t id = 0;
            IFC_GetInt(counter, cursor, kDocWidth, id);
            if (LST_Put(&list, id) != 0) break;
        }
        return 0;
    case CDC_OP_PUT: {
        uint32_t n =
            std::min<uint32_t>(Used(list), static_cast<uint32_t>(std::max(msg->number_of_docs, 0)));
        for (uint32_t k = 0; k < n; ++k)
            IFC_PutInt(counter, cursor, kDocWidth, list.ids[k]);
        LST_Free(&list);
        return 0;
    }
    case CDC_OP_DISP:
        DispCount("doc_numbers", list);
        return 0;
    default: // clear: the read or the caller fills the list
        LST_Free(&list);
        return 0;
    }
}

// C1012: the entries in use are the slots up to the first zero.
void IFC_DispC1012(const C1012Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC1012, msg, C1012_ROW_base, C1012_ROW_set);
    char label[32], value[16];
    for (int i = 0; i < 100 && msg->req_acc_seq[i] != 0; ++i) {
        std::snprintf(label, sizeof label, "  req_acc_seq[%2d]", i);
        std::snprintf(value, sizeof value, "%d", msg->req_acc_seq[i]);
        CDC_DispLine(label, value);
    }
    CDC_DispRows(CDC_DescC1012, msg, C1012_ROW_request_text, C1012_ROW_set_no);
}

// C1013: both sides treat number_docs as at most 4000.
int IFC_PutC1013(int32_t &length, char *&cursor, C1013Message *msg, int flag) {
    msg->number_docs = std::clamp(msg->number_docs, 0, kMaxDocs);
    return CDC_Put(length, cursor, CDC_DescC1013, msg, flag);
}

int C1013_DocNumbers(int op, int32_t &counter, char *&cursor, C1013Message *msg, int flag) {
    IdList &list = msg->doc_number;
    switch (op) {
    case CDC_OP_GET: {
        if (flag == 1) return 0; // the reply carries no block
        msg->number_docs = std::clamp(msg->number_docs, 0, kMaxDocs);
        LST_Free(&list);
        if (LST_Alloc(&list, std::max(msg->number_docs, 1)) != 0) return -551;
        int32_t before = counter;
        for (int32_t k = 0; k < msg->number_docs; ++k) {
            int32_t id = 0;
            IFC_GetInt(counter, cursor, kDocWidth, id);
            LST_Put(&list, id);
        }
        IFC_GetSkip(counter, cursor, kBlock - (before - counter));
        return 0;
    }
    case CDC_OP_PUT:
        if (flag == 1) {
            // number_docs slots, from the list as far as it goes, then zeros to 36000.
            int32_t n = std::clamp(msg->number_docs, 0, kMaxDocs);
            uint32_t have = Used(list);
            for (int32_t k = 0; k < n; ++k)
                IFC_PutInt(counter, cursor, kDocWidth,
                           static_cast<uint32_t>(k) < have ? list.ids[k] : 0);
            IFC_PutFill(counter, cursor, kBlock - n * kDocWidth, '0');
        }
        LST_Free(&list);
        return 0;
    case CDC_OP_DISP:
        DispCount("doc_number", list);
        return 0;
    default:
        LST_Free(&list);
        return 0;
    }
}

// C1016: the skipped characters and the flat record follow only when doc_number is 0.
int IFC_GetC1016(int32_t &remaining, char *&cursor, C1016Message *msg) {
    IFC_GetHdr(remaining, cursor, &msg->header);
    int rc = CDC_GetRows(remaining, cursor, CDC_DescC1016, msg, 0, C1016_ROW_doc_number,
                         C1016_ROW_locate_base);
    if (rc < 0 || msg->doc_number != 0) return rc;
    return CDC_GetRows(remaining, cursor, CDC_DescC1016, msg, 0, C1016_ROW_record - 1,
                       C1016_ROW_record);
}
