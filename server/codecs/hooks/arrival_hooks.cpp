// Hand-written steps of the arrival and invoice codecs (tables/arrival.tab).
#include <cstring>

#include "server/codecs/gen/arrival.h"
#include "server/foundation/ifc.h"

// Copies n bytes into the area as its content, terminated after the used length.
static void Take(DataBuffer *area, const char *bytes, int32_t n) {
    MEM_DataClear(area);
    if (MEM_DataMove(area, static_cast<uint32_t>(n), bytes) != 0 || MEM_DataMove(area, 1, "") != 0)
        MEM_DataClear(area);
    else
        --area->length;
}

// C0514 reply on the front end: the bibliographic lines end after no_lines_bib lines, each
// opened by a four-digit length that counts its own digits (as every list line Server
// formats); the arrival list is what follows. A line cut by the end of the data ends the
// bibliographic part there; a length below 4 ends it before that line.
int C0514_SplitLists(int op, int32_t &counter, char *&cursor, C0514Message *msg, int flag) {
    if (op != CDC_OP_GET || flag != 1) return 0;
    int32_t rest = counter > 0 ? counter : 0;
    int32_t end = 0;
    for (int32_t line = 0; line < msg->no_lines_bib && rest - end >= 4; ++line) {
        int32_t left = rest - end;
        char *p = cursor + end;
        int32_t len = 0;
        IFC_GetInt(left, p, 4, len);
        if (len < 4) break;
        end += len < rest - end ? len : rest - end;
    }
    // An area that cannot hold its part stays empty; reading never fails.
    Take(&msg->bibdata, cursor, end);
    Take(&msg->arrival_list, cursor + end, rest - end);
    IFC_GetSkip(counter, cursor, rest);
    return 0;
}
