// Registration of the serials handlers at start-up.
#include "server/core/req.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_serials.h"

// Binds each serials request code to its handler at start-up by walking a fixed table and passing
// every row to REQ_Register. A new request needs a handler with the same signature, declared in
// the serials header, and a row here; without the row its code is not registered by this function.
// The last step, SER_InstallBatch, fills BAT_Serials, through which batch jobs reach the claim
// counters, claim dates and binding volumes.
void SERR_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0301", IFC_C0301},
        {"C0302", IFC_C0302},
        {"C0303", IFC_C0303},
        {"C0305", IFC_C0305},
        {"C0306", IFC_C0306},
        {"C0307", IFC_C0307},
        {"C0308", IFC_C0308},
        {"C0309", IFC_C0309},
        {"C0310", IFC_C0310},
        {"C0311", IFC_C0311},
        {"C0312", IFC_C0312},
        {"C0313", IFC_C0313},
        {"C0315", IFC_C0315},
        {"C0316", IFC_C0316},
        {"C0317", IFC_C0317},
        {"C0318", IFC_C0318},
        {"C0320", IFC_C0320},
        {"C0319", IFC_C0319},
        {"C0322", IFC_C0322},
        {"C0324", IFC_C0324},
        {"C0325", IFC_C0325},
        {"C0327", IFC_C0327},
        {"C0329", IFC_C0329},
        {"C0330", IFC_C0330},
        {"C0331", IFC_C0331},
        {"C0333", IFC_C0333},
        {"C0335", IFC_C0335},
        {"C0336", IFC_C0336},
        {"C0337", IFC_C0337},
        {"C0338", IFC_C0338},
        {"C0339", IFC_C0339},
        {"C0340", IFC_C0340},
        {"C0341", IFC_C0341},
        {"C0342", IFC_C0342},
        {"C0343", IFC_C0343},
        {"C0345", IFC_C0345},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
    SER_InstallBatch();
}
