// The framework's services a Lender process wires: the input box, the print utility, HTML
// output and the print browser, the print dialogs, history and job manager, the service
// dialog, the list-box kind, the header dialog, the search panes and the help viewer.
#pragma once

#include "client/desktop/desktop_wiring.h"

/// The process's print utility as the frame and its status bar see it.
using LenderPrint = DesktopPrint;

/// Before the frame is made.
void WireLenderServices();
/// Once the frame's print utility exists (the frame's creation runs it).
void WireLenderPrinting();
/// Empties the slots that hold the frame's print utility (before the frame goes).
void UnwireLenderPrinting();
/// Undoes the wiring (the program's end, tests).
void UnwireLenderServices();
