// Small parts the search views share: a window's place on the screen, the main frame and the
// print parameters of a full printout.
#pragma once

#include <string>

#include "client/requests/display_requests.h"
#include "client/ui/ui.h"

class AMDIMainFrame;
class PrintUtility;

/// The window's rectangle in the coordinates of its top-level window's parent.
UiRect SearchScreenRectOf(UiWindow *w);
/// The program's main frame; null without one.
AMDIMainFrame *SearchMainFrame();
/// The parameters of the "FullPrintout" printout selected in the print utility; empty without
/// one.
RequestPrintParams SearchFullPrintParams(PrintUtility *print);
