/*
 * Lists a form's text keys and edits one setting, the number of the screen the form opens with.
 * OnInitDialog reads the stored number, OnCommand compares it with the typed one at each change to
 * enable OK, and OnOK checks the upper limit before writing. A form without screens gets a
 * disabled edit, and OK starts disabled, so the dialog then only shows the keys.
 */
#include "client/frame/form_properties.h"

#include <algorithm>
#include <cstdlib>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

constexpr const char *kDialog = "FormProperties";
constexpr const char *kSection = "FirstTab";

// Falls back on a temporary resource object when no current one is set.
std::string FormText(const char *control, const char *item) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return Utf8ToAnsi(text->GetControlText(kDialog, control, item, "").c_str());
}

}  // namespace

FormPropertiesDlg::FormPropertiesDlg(UiWindow *parent, const std::string &form_name,
                                     const std::vector<std::string> *keys, int screen_count)
    : UiDialog(kTemplate), form_(form_name), keys_(keys), screens_(screen_count) {
    (void)parent;
}

bool FormPropertiesDlg::OnInitDialog() {
    UiWindow *list = Item(kKeys);
    std::vector<std::string> lines;
    // Works on a copy, so adding the screen keys and sorting leave the caller's list as it was.
    if (keys_) lines = *keys_;
    UiWindow *edit = Item(kFirstTab);
    if (screens_ > 0) {
        // Keys count screens from 0, the setting from 1: screen 1 of form "A" has the key
        // "A.Tab.Screen0".
        for (int j = 0; j < screens_; ++j) lines.push_back(form_ + ".Tab.Screen" + std::to_string(j));
        if (edit) {
            edit->Enable(true);
            edit->SetTextLimit(kMaxFirstTab);
        }
        char value[kMaxFirstTab + 1];
        ReadAnySetting(kSection, form_.c_str(), "0", value, sizeof value, 1, false);
        stored_ = std::atoi(value);
        // With nothing stored the edit shows 1 while stored_ stays 0, so typing 1 again still
        // enables OK.
        if (edit) edit->SetText(stored_ != 0 ? value : "1");
    } else if (edit) {
        edit->Enable(false);
    }
    // The list is sorted.
    std::sort(lines.begin(), lines.end());
    if (list)
        for (const auto &l : lines) list->AddItem(l);
    // Comes after the edit is filled, so that a change notice from SetText cannot leave OK
    // enabled.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    SetTexts();
    return true;
}

void FormPropertiesDlg::SetTexts() {
    SetText(FormText("Title", "Text"));
    auto set = [&](int id, const char *control, const char *item) {
        if (UiWindow *w = Item(id)) w->SetText(FormText(control, item));
    };
    set(IDOK, "Btn", "OK");
    set(IDCANCEL, "Btn", screens_ > 0 ? "Cancel" : "Close");
    set(9, "Btn", "Help");
    set(kKeysLabel, "Static", "FormText");
    set(kFirstTabLabel, "Static", "FirstTab");
}

// Reads leading digits only: "12a" gives 12, "a1" and an empty edit give 0. The cut to three
// characters keeps the result at 999 or less, so it cannot overflow.
int FormPropertiesDlg::TypedNumber() const {
    UiWindow *edit = Item(kFirstTab);
    std::string text = edit ? edit->Text().substr(0, kMaxFirstTab) : "";
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool FormPropertiesDlg::OnCommand(int id, int code) {
    if (id == kFirstTab && code == UI_EN_CHANGE) {
        int v = TypedNumber();
        // Zero and the number already stored leave nothing to save.
        if (UiWindow *ok = Item(IDOK)) ok->Enable(v > 0 && v != stored_);
        return true;
    }
    if (id == 9 && code == UI_BN_CLICKED) {
        ShowHelp(this, kDialog);
        return true;
    }
    return false;
}

void FormPropertiesDlg::OnOK() {
    // Only an enabled OK stores.
    UiWindow *ok = Item(IDOK);
    if (ok && !ok->Enabled()) return;
    int v = TypedNumber();
    // The upper limit is checked only here: with 4 screens, typing 5 enables OK, but pressing it
    // shows the message and keeps the dialog open.
    if (v > screens_) {
        ShowMessage(this, "FormPropsFirstTab", "d", {screens_});
        return;
    }
    UiWindow *edit = Item(kFirstTab);
    std::string text = edit ? edit->Text().substr(0, kMaxFirstTab) : "";
    WriteSetting(kSection, form_.c_str(), text.c_str());
    EndDialog(IDOK);
}
