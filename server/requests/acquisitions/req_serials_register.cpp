// Registration of the serials handlers at start-up.
#include "server/core/req.h"
#include "server/requests/acquisitions/req_serials.h"

void SERR_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0310", IFC_C0310},
        {"C0315", IFC_C0315},
        {"C0316", IFC_C0316},
        {"C0319", IFC_C0319},
        {"C0324", IFC_C0324},
        {"C0325", IFC_C0325},
        {"C0329", IFC_C0329},
        {"C0336", IFC_C0336},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
