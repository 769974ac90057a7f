// The handlers of the catalogue record requests: each is the request handler frame around its
// worker; their registration into the dispatch table.
#include "server/codecs/gen/catrec.h"
#include "server/core/req.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"

namespace {

// The frame with the codec operations of a code whose read and write need no side argument.
#define CATR_HANDLER(CODE)                                                                       \
    int IFC_##CODE(int32_t &length, char *record) {                                              \
        return CATR_Frame<CODE##Message>(length, record, IFC_Ini##CODE, IFC_Get##CODE,            \
                                         IFC_Put##CODE, REQ_##CODE);                             \
    }

} // namespace

CATR_HANDLER(C0201)
CATR_HANDLER(C0203)
CATR_HANDLER(C0204)
CATR_HANDLER(C0205)
CATR_HANDLER(C0207)
CATR_HANDLER(C0208)
CATR_HANDLER(C0209)
CATR_HANDLER(C0210)
CATR_HANDLER(C0211)
CATR_HANDLER(C0213)

// C0202's codec serves both sides; the server reads and writes with side 0.
int IFC_C0202(int32_t &length, char *record) {
    return CATR_Frame<C0202Message>(
        length, record, IFC_IniC0202,
        [](int32_t &r, char *&c, C0202Message *m) { return IFC_GetC0202(r, c, m, 0); },
        [](int32_t &l, char *&c, C0202Message *m) { return IFC_PutC0202(l, c, m, 0); }, REQ_C0202);
}

void CATR_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0201", IFC_C0201}, {"C0202", IFC_C0202}, {"C0203", IFC_C0203}, {"C0204", IFC_C0204},
        {"C0205", IFC_C0205}, {"C0207", IFC_C0207}, {"C0208", IFC_C0208}, {"C0209", IFC_C0209},
        {"C0210", IFC_C0210}, {"C0211", IFC_C0211}, {"C0213", IFC_C0213},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
