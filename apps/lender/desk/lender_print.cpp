// The desk's way to the frame's print utility (lender_print.h).
#include "apps/lender/desk/lender_print.h"

#include "apps/lender/desk/lender_wiring.h"
#include "client/frame/main_frame.h"

// Reaches the desk's print utility through a checked cast of the frame's current one, null when
// the cast fails, and copies a printout's number and ten device names into request parameters.
PrintUtility *LenderPrintUtility() {
    auto *print = dynamic_cast<LenderPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

RequestPrintParams LenderPrintParams(const PrintUtility &print) {
    RequestPrintParams params;
    params.number = print.ParamNumber();
    for (size_t i = 0; i < 10; ++i) params.devices[i] = print.ShortDevices()[i];
    return params;
}
