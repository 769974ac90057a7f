// Small parts the search views share: a text cut for a field, a window's place on the screen,
// the main frame and the print parameters of a full printout.
#pragma once

#include <cstddef>
#include <string>

#include "client/requests/display_requests.h"
#include "client/ui/ui.h"

class AMDIMainFrame;
class PrintUtility;

/// The text cut to at most n bytes without splitting a UTF-8 sequence.
std::string SearchCutUtf8(std::string text, size_t n);
/// The window's rectangle in the coordinates of its top-level window's parent.
UiRect SearchScreenRectOf(UiWindow *w);
/// The program's main frame; null without one.
AMDIMainFrame *SearchMainFrame();
/// The parameters of the "FullPrintout" printout selected in the print utility; empty without
/// one.
RequestPrintParams SearchFullPrintParams(PrintUtility *print);
