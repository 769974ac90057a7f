// C0301: no work on the server; the request comes back with its three counts at 0.
#include "server/codecs/gen/serial.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_serials.h"

int IFC_C0301(int32_t &length, char *record) {
    C0301Message m;
    IFC_IniC0301(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0301(remaining, in, &m);
    m.counter_1 = m.counter_2 = m.counter_3 = 0;
    int32_t written = 0;
    char *out = record;
    IFC_PutC0301(written, out, &m);
    length = written;
    return 0;
}
