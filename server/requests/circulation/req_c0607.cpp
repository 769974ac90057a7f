// C0607: the administration echo: the 20 characters come back with the count 0 and no data.
#include "server/codecs/gen/admin.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/circulation/req_circ.h"

int IFC_C0607(int32_t &length, char *record) {
    CodecOwned<C0607Message> echoMsg(CDC_DescC0607);
    IFC_IniC0607(&echoMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0607(remaining, in, &echoMsg);
    echoMsg.admin_count = 0;
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C06", &echoMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0607(written, out, &echoMsg);
    length = written;
    MEM_DataFree(&echoMsg.admin_lines);
    return result;
}
