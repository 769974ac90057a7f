// Hand-written traces of the lost-loan requests: the replacement sum prints as "%14.2f".
#include <cstdio>

#include "server/codecs/gen/desk.h"

namespace {

void DispSum(double sum) {
    char value[64];
    std::snprintf(value, sizeof value, "%14.2f", sum);
    CDC_DispLine("replacement_sum", value);
}

} // namespace

void IFC_DispC0423(const C0423Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC0423, msg, C0423_ROW_doc_number, C0423_ROW_note2);
    DispSum(msg->replacement_sum);
}

// Shows the item and the sum, not the print fields.
void IFC_DispC0450(const C0450Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC0450, msg, C0450_ROW_doc_number, C0450_ROW_item_sequence);
    DispSum(msg->replacement_sum);
}
