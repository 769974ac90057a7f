// The wiring of the framework's services (lender_wiring.h).
#include "apps/lender/desk/lender_wiring.h"

void WireLenderServices() { WireDesktopServices(); }

void WireLenderPrinting() { WireDesktopPrinting(); }

void UnwireLenderPrinting() { UnwireDesktopPrinting(); }

void UnwireLenderServices() { UnwireDesktopServices(); }
