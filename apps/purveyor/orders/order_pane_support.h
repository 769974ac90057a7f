// What the order page's list and form pairs of arrivals, claims and the log share: the current
// library, the button rule, the frame's pane rows, the printout selection and the print of a
// file Server wrote.
#pragma once

#include <string>

#include "client/printing/print_utility.h"
#include "client/requests/acquisitions/acquisition_requests.h"

class UiWindow;
struct RequestResult;

/// A button handler runs only for an enabled and visible button.
bool PaneButtonUsable(UiWindow *button);
/// The current library of Purveyor's working context ("" when none is selected).
std::string PaneLibrary();
/// The row of the frame's right-hand splitter made active (0 the list, 1 the form).
void ActivatePurveyorPaneRow(int row);
/// The printout's parameter row selected; its print number and printers.
PrintSelection SelectPurveyorPrintout(const std::string &printout);
/// The selection as an acquisitions request carries it.
RequestPrintChoice PrintChoiceOf(const PrintSelection &selection);
/// The file Server named fetched and printed (nothing for an empty name).
void FetchAndPrintPurveyor(const std::string &library, const std::string &file);
/// The text of a reply's error, cut at its end.
std::string ReplyErrorText(const RequestResult &out);
/// The focus on the window.
void FocusPaneWindow(UiWindow *window);
