// The serials views' shared helpers (serial_view_support.h).
#include "apps/purveyor/serials/serial_view_support.h"

#include <cstring>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/frame/main_frame.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"

namespace serial_views {

// The null test comes first, so a handler can pass in the result of a control lookup as it is; a
// missing button then means that the command does not run.
bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// Does nothing without a running app, or when its main window is not an AMDIMainFrame.
void ActivateRow(const ABaseFormView &view, int row) {
    if (view.DialogMode()) return;
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

// The source is set before the code is chosen, so that the code is looked up in the new library's
// table. Without settings the source stays as it is and the code is still chosen.
void FollowSortLibrary(ABaseFormView &view, int combo, std::string &shown, const std::string &code) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    AExpand_Combo *box = view.GetExpandCombo(combo);
    if (s && s->library != shown) {
        if (box) box->SetSource(nullptr, s->library.c_str());
        shown = s->library;
    }
    if (box) box->SelectCode(code);
}

void ClearListsAndSort(ABaseFormView &view, std::initializer_list<int> lists, int combo, std::string &shown) {
    for (int id : lists)
        if (AListBox *list = view.GetAListBox(id)) list->ClearLines();
    if (AExpand_Combo *box = view.GetExpandCombo(combo)) box->SetSource(nullptr, "");
    // Forgetting the library makes the next FollowSortLibrary set the source again, even for the
    // same library, since the combo was just emptied.
    shown.clear();
}

// The row and the form come back first, so that the list can take the focus and both callbacks
// work on an enabled form.
void BackToList(ABaseFormView &view, AListBox *list, int32_t changed, const std::function<void()> &reselect,
                const std::function<void()> &reload) {
    ActivateRow(view, 0);
    view.EnableForm(1);
    if (changed == -1) {
        UiApp *app = CurrentUi();
        if (app && list) app->SetFocus(list);
        reselect();
        return;
    }
    view.SetOverviewText("", nullptr, 1);
    reload();
}

// The result is declared outside the wait scope and returned after it ends, so callers can show an
// error message without the wait cursor.
RequestResult Waiting(const std::function<void(RequestResult &)> &send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    return out;
}

std::string ErrorText(const RequestResult &out) {
    // The length is bounded by the array, so a text that fills it without a terminator is not read
    // past its end.
    return std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text));
}

RequestPrintParams SelectPrintout(const char *name) {
    RequestPrintParams print;
    PrintUtility *pu = PurveyorPrintUtility();
    // A result of 0 leaves the parameters at their initial values; otherwise the number and the
    // ten device entries are copied out of the utility, which holds just the latest selection.
    if (pu && pu->SelectPrintoutParams(name) != 0) {
        print.number = pu->ParamNumber();
        for (size_t i = 0; i < 10; ++i) print.devices[i] = pu->ShortDevices()[i];
    }
    return print;
}

RequestPrintParams CurrentPrintout() {
    RequestPrintParams print;
    if (PrintUtility *pu = PurveyorPrintUtility()) {
        print.number = pu->ParamNumber();
        for (size_t i = 0; i < 10; ++i) print.devices[i] = pu->ShortDevices()[i];
    }
    return print;
}

void FetchAndPrint(const std::string &library, const char *file) {
    if (!file || !*file) return;
    if (PrintUtility *pu = PurveyorPrintUtility()) pu->FetchAndPrint(library, file, true);
}

long DateNumber(const char *text) {
    long v = 0;
    // Stops at the first character that is not a digit, the terminator included: "20240131" gives
    // 20240131, "" and "00000000" give 0. The text must not be null.
    for (int i = 0; i < 8 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

}  // namespace serial_views
