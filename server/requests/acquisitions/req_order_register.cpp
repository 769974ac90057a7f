// Registration of the order handlers at start-up.
#include "server/core/req.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_orders.h"

// Walks a fixed table that pairs each message code with its handler, passes every pair to
// REQ_Register, and then calls ACQI_Install, so this one call at start-up covers both groups. The
// order of the rows carries no meaning here; a further order handler needs its own row.
void ACQO_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0501", IFC_C0501},
        {"C0502", IFC_C0502},
        {"C0503", IFC_C0503},
        {"C0504", IFC_C0504},
        {"C0505", IFC_C0505},
        {"C0506", IFC_C0506},
        {"C0507", IFC_C0507},
        {"C0508", IFC_C0508},
        {"C0509", IFC_C0509},
        {"C0510", IFC_C0510},
        {"C0516", IFC_C0516},
        {"C0517", IFC_C0517},
        {"C0520", IFC_C0520},
        {"C0525", IFC_C0525},
        {"C0526", IFC_C0526},
        {"C0535", IFC_C0535},
        {"C0536", IFC_C0536},
        {"C0514", IFC_C0514},
        {"C0515", IFC_C0515},
        {"C0523", IFC_C0523},
        {"C0511", IFC_C0511},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
    ACQI_Install();
}
