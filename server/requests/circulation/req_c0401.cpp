// C0401: the calendar of due dates. "PUT" stores the request's entries as today's day
// entries; any other action reads the calendar of the sublibrary (the request's, else its
// library code).
#include <cstring>

#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/lcal.h"

int IFC_C0401(int32_t &length, char *record) {
    CodecOwned<C0401Message> calendarMsg(CDC_DescC0401);
    IFC_IniC0401(&calendarMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0401(remaining, in, &calendarMsg);
    if (result == 0) {
        LCAL_SetSublib(&calendarMsg);
        if (std::strncmp(calendarMsg.header.action, "PUT", 3) == 0) {
            result = LCAL_Write(&calendarMsg);
        } else {
            result = LCAL_Read(&calendarMsg);
        }
    }
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &calendarMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0401(written, out, &calendarMsg);
    length = written;
    return result;
}
