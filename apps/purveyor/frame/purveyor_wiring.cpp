// The wiring of the framework's services (purveyor_wiring.h).
#include "apps/purveyor/frame/purveyor_wiring.h"

#include "client/shared/bind_list.h"
#include "client/shared/order_index.h"

PrintUtility *PurveyorPrintUtility() { return DesktopPrintUtility(); }

void WirePurveyorServices() { WireDesktopServices(); }

void WirePurveyorPrinting() {
    WireDesktopPrinting();
    if (PrintUtility *print = PurveyorPrintUtility()) {
        // The shared item views print with the frame's utility.
        SetCompletedVolPrintUtility(print);
        SetOrderIndexPrintUtility(print);
    }
}

void UnwirePurveyorPrinting() {
    SetOrderIndexPrintUtility(nullptr);
    SetCompletedVolPrintUtility(nullptr);
    UnwireDesktopPrinting();
}

void UnwirePurveyorServices() { UnwireDesktopServices(); }
