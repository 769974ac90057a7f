// Registration of the common handlers at start-up.
#include "server/core/req.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/circulation/ciu.h"
#include "server/requests/circulation/req_circ.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_tasks.h"

// Calls the circulation and serials installers first, then hands each code and handler pair of its
// own table to REQ_Register, and ends with the installers for tasks, services, budgets, items,
// vendors and subscriptions.
void REQC_Install() {
    CIU_Install();
    CIRC_Install();
    // serials
    SERR_Install();
    // The handler must fit the shape of IFC_C0102: it takes the length by reference and the record
    // buffer, and returns an int.
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    // The codes are string literals, so their pointers stay valid after this function returns.
    static const Row rows[] = {
        {"C0101", IFC_C0101}, {"C0102", IFC_C0102}, {"C0103", IFC_C0103}, {"C0105", IFC_C0105},
        {"C0106", IFC_C0106}, {"C0107", IFC_C0107}, {"C0108", IFC_C0108}, {"C0110", IFC_C0110},
        {"C0111", IFC_C0111}, {"C0112", IFC_C0112}, {"C0121", IFC_C0121}, {"C0124", IFC_C0124},
        {"C0125", IFC_C0125}, {"C0133", IFC_C0133}, {"C0134", IFC_C0134}, {"C0137", IFC_C0137},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
    REQC_TasksInstall();
    REQC_InstallServices();
    REQC_InstallBudgets();
    REQC_InstallItems();
    REQC_InstallVendors();
    REQC_InstallSubscriptions();
}
