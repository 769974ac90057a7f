// The order page's pane helpers (order_pane_support.h).
#include "apps/purveyor/orders/order_pane_support.h"

#include <cstring>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/frame/main_frame.h"
#include "client/requests/request_base.h"

// Small helpers that the order page's panes call for the current library, button state, focus,
// pane rows and printing. They look up the settings, the application or the print utility on each
// call and do nothing, or return an empty value, when it is absent.
bool PaneButtonUsable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

std::string PaneLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

void ActivatePurveyorPaneRow(int row) {
    UiApp *app = CurrentUi();
    // A main window of another class casts to null and is left alone.
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

PrintSelection SelectPurveyorPrintout(const std::string &printout) {
    PrintUtility *print = PurveyorPrintUtility();
    if (!print) return {};
    print->SelectPrintoutParams(printout);
    return print->Selection();
}

RequestPrintChoice PrintChoiceOf(const PrintSelection &selection) {
    RequestPrintChoice choice;
    choice.print_id = selection.number;
    // Copies all ten printer entries, so both arrays must hold at least ten.
    for (size_t i = 0; i < 10; ++i) choice.setup[i] = selection.printers[i];
    return choice;
}

void FetchAndPrintPurveyor(const std::string &library, const std::string &file) {
    // A blank name means there is no file to print.
    if (file.find_first_not_of(' ') == std::string::npos) return;
    if (PrintUtility *print = PurveyorPrintUtility()) print->FetchAndPrint(library, file, true);
}

std::string ReplyErrorText(const RequestResult &out) {
    // Bounded by the field's size, so a text without a terminator is not overrun.
    return std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text));
}

void FocusPaneWindow(UiWindow *window) {
    if (UiApp *app = CurrentUi(); app && window) app->SetFocus(window);
}
