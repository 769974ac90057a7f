// The steps the item forms share (item_form.h).
#include "client/shared/item_form.h"

#include <cstdio>
#include <cstring>

#include "client/controls/edit.h"
#include "client/core/fields.h"
#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/request_base.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/record_requests.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

std::string ItemFormValue(ABaseFormView &form, int id) {
    UiWindow *w = form.GetControl(id, BDLG_NONE);
    if (w == nullptr) return "";
    // The cast picks edits out by their run-time type: they answer through Value(), a control of
    // any other class through Text().
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return edit->Value();
    return w->Text();
}

void SetItemFormValue(ABaseFormView &form, int id, const std::string &text) {
    if (UiWindow *w = form.GetControl(id, BDLG_NONE)) w->SetText(text);
}

void ShowItemFormFirstScreen(ABaseFormView &form, const std::function<void(int)> &onShow) {
    AScreenTabCtrl *tabs = form.ScreenTabs();
    if (tabs == nullptr) return;
    // A first screen past the last tab falls back to 0: with two tabs, 3 gives screen 0 while 1
    // stays 1.
    const int screen = form.FirstScreen() < tabs->TabCount() ? form.FirstScreen() : 0;
    // When the tab is already current there is no change to wait for, so the screen is shown and
    // reported here. In the other branch onShow is not called from this function.
    if (tabs->CurrentTab() == screen) {
        form.ShowScreen(screen);
        onShow(screen);
    } else {
        tabs->SelectTab(screen);
    }
}

bool EndItemFormHostDialog(ABaseFormView &form, bool listed) {
    if (listed || form.DialogMode() == 0 || form.GetHostDialog() == nullptr) return false;
    form.GetHostDialog()->EndDialog(IDCANCEL);
    return true;
}

void SaveItemFormDefaults(ABaseFormView &form, const std::string &path, RequestRecordBase &record, size_t size) {
    if (ShowMessage(&form, "SaveDefConfirmation", "") != 1) return;
    // An empty path takes the cannot-open case without calling WriteDefaultsFile. A successful
    // write shows no message.
    switch (path.empty() ? DefaultsWrite::kCannotOpen : WriteDefaultsFile(path, record, size)) {
    case DefaultsWrite::kCannotOpen: ShowMessage(&form, "SaveDefCanNotOpenFile", "s", {path}); break;
    case DefaultsWrite::kCannotWrite: ShowMessage(&form, "SaveDefCanNotWriteFile", "s", {path}); break;
    case DefaultsWrite::kWritten: break;
    }
}

bool PickItemLocation(ABaseFormView &form, char kind, const std::string &library, const std::string &subLibrary,
                      char digit, int locationId, int typeId, size_t keep) {
    const std::string location = ItemFormValue(form, locationId).substr(0, 80);
    const std::string type = ItemFormValue(form, typeId).substr(0, 1);
    char result[512] = "";
    int answer = 0;
    if (kind == '3') {
        SpecialLocationDlg dlg(&form, library, subLibrary, result);
        answer = dlg.DoModal(&form);
    } else if (kind == '4') {
        char code[32] = "";
        answer = RunLocationListDialog(&form, library, digit, CollapsedBlanks(location), type, result, code);
    } else if (kind == '5') {
        // The dialog receives result as its starting text, so it is filled before the dialog is
        // built.
        std::snprintf(result, sizeof result, "%s", location.c_str());
        Form852Dlg dlg(&form, library, subLibrary, std::string(1, digit), type, result);
        answer = dlg.DoModal(&form);
    }
    // answer starts at 0, so a kind without a branch ends here with the control untouched.
    if (answer != 1) return false;
    SetItemFormValue(form, locationId, std::string(result).substr(0, keep));
    // Sent after the text is set, so a handler that reads the control finds the new location.
    if (UiApp *app = CurrentUi()) app->Send(&form, kMsgControlChanged, locationId, 0);
    return true;
}

bool TakeItemDefaults(const char *bytes, size_t size, size_t expected) {
    // Bytes refused here leave the record as it was. expected must be at least 10, since the copy
    // length is expected - 10.
    if (bytes == nullptr || size != expected) return false;
    RequestC0138Record &record = RequestC0138::Instance()->Record();
    // Pack puts the record's own request code on the wire before the rest is overlaid; Unpack then
    // turns the merged bytes into fields.
    record.Pack();
    std::memcpy(record.Wire() + 10, bytes + 10, expected - 10);
    if (record.Unpack() != 0) {
        record.Blank();
        return false;
    }
    C0138Message &m = RequestC0138::Instance()->Item();
    // Emptied after Unpack, which would otherwise fill them from the file again.
    m.f120[0] = '\0';
    m.bib_link = 0;
    m.bib_s = 0;
    m.extra_34 = 0;
    m.extra_35 = 0;
    m.a83 = 0;
    m.a77_a[0] = '\0';
    return true;
}
