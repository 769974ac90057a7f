// The framework's services a Purveyor process wires: the input box, the print utility, HTML
// output and the print browser, the print dialogs, history and job manager, the service
// dialog, the list-box kind, the header dialog, the search panes, the help viewer, and the
// print utility of the shared item views (completed volumes, the order index).
#pragma once

#include "client/desktop/desktop_wiring.h"

/// The process's print utility as the frame and its status bar see it.
using PurveyorPrint = DesktopPrint;

/// The frame's print utility; null before the frame made it.
PrintUtility *PurveyorPrintUtility();
/// Before the frame is made.
void WirePurveyorServices();
/// Once the frame's print utility exists (the frame's creation runs it).
void WirePurveyorPrinting();
/// Empties the slots that hold the frame's print utility (before the frame goes).
void UnwirePurveyorPrinting();
/// Undoes the wiring (the program's end, tests).
void UnwirePurveyorServices();
