// The serials views' shared helpers (serial_view_support.h).
#include "apps/purveyor/serials/serial_view_support.h"

#include <cstring>

#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/frame/main_frame.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"

namespace serial_views {

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

void ActivateRow(const ABaseFormView &view, int row) {
    if (view.DialogMode()) return;
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

RequestResult Waiting(const std::function<void(RequestResult &)> &send) {
    RequestResult out;
    BeginServerWait();
    send(out);
    EndServerWait();
    return out;
}

std::string ErrorText(const RequestResult &out) {
    return std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text));
}

RequestPrintParams SelectPrintout(const char *name) {
    RequestPrintParams print;
    PrintUtility *pu = PurveyorPrintUtility();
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
    for (int i = 0; i < 8 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

}  // namespace serial_views
