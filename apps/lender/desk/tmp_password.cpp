// The temporary login dialog (tmp_password.h).
#include "apps/lender/desk/tmp_password.h"

#include <cstring>
#include <string.h>

// Hands two typed texts to strings owned by the caller; the pointers are kept from construction,
// so both strings must outlive the modal run. The edits start empty, and a change in either one
// decides again whether OK is enabled. The outputs are written in OnOK alone.
TmpPasswordControl::TmpPasswordControl(UiWindow *parent, std::string *user, std::string *password)
    : ABaseDialog(parent, "TmpPasswordControl", kTemplate), user_(user), password_(password) {}

// Leading blanks stay: "  ab \t" gives "  ab". A missing control or a text of blanks only gives an
// empty string, which keeps OK disabled.
std::string TmpPasswordControl::Trimmed(int id) const {
    UiWindow *w = Item(id);
    std::string text = w ? w->Text() : "";
    size_t end = text.find_last_not_of(" \t");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

void TmpPasswordControl::UpdateOk() {
    if (UiWindow *ok = Item(IDOK)) ok->Enable(!Trimmed(kUser).empty() && !Trimmed(kPassword).empty());
}

bool TmpPasswordControl::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int id : {kUser, kPassword})
        if (UiWindow *edit = Item(id)) {
            edit->SetText("");
            edit->SetTextLimit(int(kMaxText));
        }
    if (UiWindow *save = Item(kSave)) save->Enable(false);
    UpdateOk();
    return true;
}

bool TmpPasswordControl::OnCommand(int id, int code) {
    if ((id == kUser || id == kPassword) && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void TmpPasswordControl::OnOK() {
    UiWindow *ok = Item(IDOK);
    // The button is checked here too, so a call that does not come from a click cannot deliver an
    // empty name or password.
    if (!ok || !ok->Enabled() || !ok->Visible()) return;
    if (user_) *user_ = Trimmed(kUser);
    if (password_) {
        std::string typed = Trimmed(kPassword);
        *password_ = typed;
        ::explicit_bzero(typed.data(), typed.size());
    }
    // The password does not stay behind in the edit.
    if (UiWindow *edit = Item(kPassword)) edit->SetText("");
    EndDialog(IDOK);
}
