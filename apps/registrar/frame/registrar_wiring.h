// The framework's services a Registrar process wires: the input box, the print utility, HTML
// output and the print browser, the print dialogs, history and job manager, the service dialog,
// the list-box kind, the header dialog, the search panes and the help viewer; for the item page
// the current item behind ItemInfo and the print utility of the completed volumes, the item
// labels and the order index.
#pragma once

#include "client/desktop/desktop_wiring.h"

/// The process's print utility as the frame and its status bar see it.
using RegistrarPrint = DesktopPrint;

/// Before the frame is made.
void WireRegistrarServices();
/// Once the frame's print utility and the current item exist (the frame's creation runs it).
void WireRegistrarPrinting();
/// Empties the slots that hold the frame's print utility and item (before the frame goes).
void UnwireRegistrarPrinting();
/// Undoes the wiring (the program's end, tests).
void UnwireRegistrarServices();
/// The frame's print utility; null while there is none.
PrintUtility *RegistrarPrintUtility();
