// Hand-written steps of the cataloguing record codecs (tables/catrec.tab).
//
// C0204 request after format_number:
//   0   1    marker: "," makes the next field count
//   1   96   exec_command, kept only behind ","
//   97  9    doc_number
// C0207 reply after bib_library: doc_number 9 again (a front end's bib_doc_number), then
// select_current 1.
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/catrec.h"

// C0204: exec_command is taken only behind the marker ","; otherwise its 96 characters are
// read past and it stays empty. The marker itself is not kept.
int C0204_ExecCommand(int op, int32_t &counter, char *&cursor, C0204Message *msg, int flag) {
    constexpr int kWidth = 96;
    switch (op) {
    case CDC_OP_GET: {
        char marker[2] = {};
        IFC_GetString(counter, cursor, 1, marker);
        if (std::strcmp(marker, ",") == 0) {
            IFC_GetString(counter, cursor, kWidth, msg->exec_command);
        } else {
            msg->exec_command[0] = '\0';
            IFC_GetSkip(counter, cursor, kWidth);
        }
        return 0;
    }
    case CDC_OP_DISP:
        CDC_DispLine("exec_command", msg->exec_command);
        return 0;
    case CDC_OP_INI:
        std::memset(msg->exec_command, 0, sizeof msg->exec_command);
        return 0;
    default:
        // A front end's request (flag 1) carries the marker and the command; the reply does not.
        if (flag == 1) {
            IFC_PutString(counter, cursor, 1, msg->exec_command[0] != '\0' ? "," : "");
            IFC_PutString(counter, cursor, kWidth, msg->exec_command);
        }
        return 0;
    }
}

// C0207: the reply repeats doc_number after bib_library; a front end reads it as
// bib_doc_number.
int C0207_DocNumberAgain(int op, int32_t &counter, char *&cursor, C0207Message *msg, int flag) {
    if (op == CDC_OP_PUT) IFC_PutInt(counter, cursor, 9, msg->doc_number);
    if (op == CDC_OP_GET && flag == 1) IFC_GetInt(counter, cursor, 9, msg->bib_doc_number);
    if (op == CDC_OP_INI) msg->bib_doc_number = 0;
    return 0;
}

// C0209: the fields, then the report buffer's allocated size, used length and bytes.
void IFC_DispC0209(const C0209Message *msg) {
    IFC_DispHdr(&msg->header);
    CDC_DispRows(CDC_DescC0209, msg, C0209_ROW_check_type, C0209_ROW_no_lines);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", msg->msgdata.size);
    CDC_DispLine("msgdata.maxl", buf);
    std::snprintf(buf, sizeof buf, "%u", msg->msgdata.data != nullptr ? msg->msgdata.length : 0u);
    CDC_DispLine("msgdata.leng", buf);
    CDC_DispRows(CDC_DescC0209, msg, C0209_ROW_msgdata, C0209_ROW_msgdata);
}
