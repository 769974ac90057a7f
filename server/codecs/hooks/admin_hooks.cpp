// Hand-written write of the cash transaction list (C0705).
#include "server/codecs/gen/admin.h"

// Server: the fixed fields, then the lines when there are any, and the data area released.
// A front end: the fixed fields alone; its data area stays for the reply.
int IFC_PutC0705(int32_t &length, char *&cursor, C0705Message *msg, int flag) {
    if (flag != 1) return CDC_Put(length, cursor, CDC_DescC0705, msg, flag);
    IFC_PutHdr(length, cursor, &msg->header);
    return CDC_PutRows(length, cursor, CDC_DescC0705, msg, flag, 0, C0705_ROW_total_no_lines);
}
