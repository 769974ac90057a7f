// The desk's way to the frame's print utility: the utility itself, and the selected printout's
// parameters as the print requests send them.
#pragma once

#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/display_requests.h"

/// The frame's print utility; null while no Lender frame has one.
PrintUtility *LenderPrintUtility();
/// The selected row's number and its ten short printer names.
RequestPrintParams LenderPrintParams(const PrintUtility &print);
