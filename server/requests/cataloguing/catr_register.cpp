// The handlers of the catalogue record requests: each is the request handler frame around its
// worker; their registration into the dispatch table.
#include "server/codecs/gen/catrec.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/tree.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/core/req.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/catr_items.h"
#include "server/requests/cataloguing/frame.h"

namespace {

// The frame with the codec operations of a code whose read and write need no side argument.
#define CATR_HANDLER(CODE)                                                                       \
    int IFC_##CODE(int32_t &length, char *record) {                                              \
        return CATR_Frame<CODE##Message>(length, record, IFC_Ini##CODE, IFC_Get##CODE,            \
                                         IFC_Put##CODE, REQ_##CODE);                             \
    }

// The same for a code whose codec takes the front-end flag: the server reads and writes with 0.
#define CATR_HANDLER0(CODE)                                                                      \
    int IFC_##CODE(int32_t &length, char *record) {                                              \
        return CATR_Frame<CODE##Message>(                                                        \
            length, record, IFC_Ini##CODE,                                                       \
            [](int32_t &r, char *&c, CODE##Message *m) { return IFC_Get##CODE(r, c, m, 0); },    \
            [](int32_t &l, char *&c, CODE##Message *m) { return IFC_Put##CODE(l, c, m, 0); },    \
            REQ_##CODE);                                                                         \
    }

} // namespace

// Each line expands to a whole function definition, which is why none ends in a semicolon.
// CATR_HANDLER(C0201) defines IFC_C0201, which runs CATR_Frame<C0201Message> with IFC_IniC0201,
// IFC_GetC0201, IFC_PutC0201 and REQ_C0201, so a code can be listed only if all these names exist
// for it. The lines stand outside the unnamed namespace, which gives the handlers external
// linkage. The macro must match the codec's signature: CATR_HANDLER passes the read and write
// functions as they are, CATR_HANDLER0 wraps them to add the trailing 0.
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
CATR_HANDLER0(C1001)
CATR_HANDLER(C1002)
CATR_HANDLER(C1004)
CATR_HANDLER0(C1005)
CATR_HANDLER0(C1009)
CATR_HANDLER0(C1010)
CATR_HANDLER0(C1011)
CATR_HANDLER0(C1012)
CATR_HANDLER0(C1013)
CATR_HANDLER(C1016)
CATR_HANDLER0(C1018)
CATR_HANDLER0(C1019)
CATR_HANDLER0(C1020)
CATR_HANDLER0(C1021)
CATR_HANDLER(C1022)
CATR_HANDLER0(C1030)
CATR_HANDLER(C1501)
CATR_HANDLER(C1502)
CATR_HANDLER(C1503)
CATR_HANDLER(C1504)
CATR_HANDLER(C1505)
CATR_HANDLER(C1506)
CATR_HANDLER(C1507)
CATR_HANDLER(C9017)
CATR_HANDLER0(C9007)
CATR_HANDLER0(C9013)
CATR_HANDLER0(C9016)

// C9018's codec reads with the front-end flag and writes without one.
int IFC_C9018(int32_t &length, char *record) {
    // Neither macro fits, since only the read takes the extra argument. The lambdas give both
    // operations the same three-parameter shape; count and cursor go through by reference, so a
    // change the codec makes to them reaches the frame.
    return CATR_Frame<C9018Message>(
        length, record, IFC_IniC9018,
        [](int32_t &r, char *&c, C9018Message *m) { return IFC_GetC9018(r, c, m, 0); },
        [](int32_t &l, char *&c, C9018Message *m) { return IFC_PutC9018(l, c, m); }, REQ_C9018);
}

// C0202's codec serves both sides; the server reads and writes with side 0.
int IFC_C0202(int32_t &length, char *record) {
    // The expansion of CATR_HANDLER0 would have this same shape; it is written out because the 0
    // here is the codec's side, not a front-end flag.
    return CATR_Frame<C0202Message>(
        length, record, IFC_IniC0202,
        [](int32_t &r, char *&c, C0202Message *m) { return IFC_GetC0202(r, c, m, 0); },
        [](int32_t &l, char *&c, C0202Message *m) { return IFC_PutC0202(l, c, m, 0); }, REQ_C0202);
}

// Defining a handler does not make it reachable: this function hands it to REQ_Register under its
// code, so a new handler needs a row below as well as its definition.
void CATR_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    // Code and function are paired by hand and the compiler does not compare them: {"C0201",
    // IFC_C0203} would build and send C0201 requests to the wrong worker. Some rows name handlers
    // defined elsewhere, such as IFC_C9015, which has its own frame call beside its worker. The
    // rows need no numeric order, as the loop just walks through them.
    static const Row rows[] = {
        {"C0201", IFC_C0201}, {"C0202", IFC_C0202}, {"C0203", IFC_C0203}, {"C0204", IFC_C0204},
        {"C0205", IFC_C0205}, {"C0207", IFC_C0207}, {"C0208", IFC_C0208}, {"C0209", IFC_C0209},
        {"C0210", IFC_C0210}, {"C0211", IFC_C0211}, {"C0213", IFC_C0213},
        {"C1001", IFC_C1001}, {"C1002", IFC_C1002}, {"C1004", IFC_C1004}, {"C1005", IFC_C1005},
        {"C1009", IFC_C1009}, {"C1010", IFC_C1010}, {"C1011", IFC_C1011}, {"C1012", IFC_C1012},
        {"C1013", IFC_C1013}, {"C1016", IFC_C1016}, {"C1018", IFC_C1018}, {"C1019", IFC_C1019},
        {"C1020", IFC_C1020}, {"C1021", IFC_C1021}, {"C1022", IFC_C1022}, {"C1030", IFC_C1030},
        {"C1501", IFC_C1501}, {"C1502", IFC_C1502}, {"C1503", IFC_C1503},
        {"C1504", IFC_C1504}, {"C1505", IFC_C1505}, {"C1506", IFC_C1506}, {"C1507", IFC_C1507},
        {"C3001", IFC_C3001}, {"C3002", IFC_C3002}, {"C3004", IFC_C3004}, {"C3006", IFC_C3006}, {"C3008", IFC_C3008}, {"C3009", IFC_C3009},
        {"C9001", IFC_C9001}, {"C9002", IFC_C9002}, {"C9003", IFC_C9003}, {"C9004", IFC_C9004}, {"C9005", IFC_C9005}, {"C9006", IFC_C9006}, {"C9009", IFC_C9009}, {"C9010", IFC_C9010}, {"C9012", IFC_C9012}, {"C9014", IFC_C9014}, {"C9011", IFC_C9011}, {"C9015", IFC_C9015}, {"C9017", IFC_C9017}, {"C9099", IFC_C9099},
        {"C9007", IFC_C9007}, {"C9008", IFC_C9008}, {"C9013", IFC_C9013}, {"C9016", IFC_C9016},
        {"C9018", IFC_C9018},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
    // Both calls come after the loop, so the rows above are already registered when they run.
    CATR_InstallItems();
    CATR_InstallWebBatch();
}
