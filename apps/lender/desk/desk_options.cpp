// The loan and return options dialogs (desk_options.h).
#include "apps/lender/desk/desk_options.h"

#include <utility>

#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/renewals.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"

namespace {

// OnOK of both dialogs asks this before anything else, so a missing, disabled or hidden button
// stops the update before the server is called.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

void setCheck(ABaseDialog &dialog, int id, bool on) {
    if (UiWindow *w = dialog.Item(id)) w->SetCheck(on ? 1 : 0);
}

// Only state 1 counts as checked. A missing control reads as false, so OnOK stores false for it.
bool checked(ABaseDialog &dialog, int id) {
    UiWindow *w = dialog.Item(id);
    return w != nullptr && w->Check() == 1;
}

// The radio button of the mode checked, the other two cleared; a mode but 1 and 2 checks None.
void showMode(ABaseDialog &dialog, const int (&radios)[3], int mode) {
    // Without this step a stored value such as 5 would match no index below and leave all three
    // buttons cleared.
    if (mode != 1 && mode != 2) mode = 0;
    for (int i = 0; i < 3; ++i)
        setCheck(dialog, radios[i], i == mode);
}

// Read in the order None, Single, Session: each checked one stores its mode.
void readMode(ABaseDialog &dialog, const int (&radios)[3], int *mode) {
    // The loop does not stop at the first match: with Single and Session both checked the result
    // is 2. With none checked *mode keeps what the caller put in, so callers load it with the
    // stored value first.
    for (int i = 0; i < 3; ++i)
        if (checked(dialog, radios[i])) *mode = i;
}

}  // namespace

bool ConfirmOptionsUpdate(UiWindow *window) {
    const std::string library = DeskLibrary();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0111::Instance()->Login(out, library, library, "", "CIRCULATION", "OPTIONS-UPDATE");
    // The wait ends before the result is examined, so a refusal is not shown while it is still
    // running.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(window, out);
        return false;
    }
    // Only a consent is stored here; a refused result is handed to KeepAndShowRequestResult
    // instead.
    LastRequestResult = out;
    return true;
}

// ---- LoanOptions ----

namespace {
// The position in each array is the stored mode: 0 None, 1 Single, 2 Session. showMode and
// readMode both rely on it, so reordering the entries would change the meaning of saved settings.
constexpr int kLoanRadios[3] = {LoanOptions::kNone, LoanOptions::kSingle, LoanOptions::kSession};
constexpr int kReturnRadios[3] = {ReturnOptions::kNone, ReturnOptions::kSingle, ReturnOptions::kSession};
}  // namespace

LoanOptions::LoanOptions(UiWindow *parent) : ABaseDialog(parent, "LoanOptions", kTemplate) {
    for (int id : {kNote, kOnHold, kRequested, kVerification, kProcessStatus, kOverrideAsDefault})
        Controls().AddCheck(id);
    Controls().AddGroup(kPrintFrame);
    for (int id : kLoanRadios)
        Controls().AddRadio(id);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool LoanOptions::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    LenderSettings *s = CurrentLenderSettings();
    // Without settings the dialog still opens, but its boxes are not filled and OnOK stores
    // nothing.
    if (!s) return true;
    const std::pair<int, bool> boxes[] = {{kNote, s->loanCirculationNote}, {kOnHold, s->wantOnHoldMessage},
                                          {kRequested, s->wantRequestedMessage}, {kVerification, s->userVerification},
                                          {kProcessStatus, s->loanProcessStatus}, {kOverrideAsDefault, s->overrideAsDefault}};
    for (auto [id, on] : boxes)
        setCheck(*this, id, on);
    showMode(*this, kLoanRadios, s->loanPrintReceipt);
    return true;
}

// This dialog's button is 7035 and not the standard IDOK, so its command is led to OnOK here.
// ReturnOptions has 1 as its kOk and does without such an override.
bool LoanOptions::OnCommand(int id, int code) {
    if (id == kOk) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// The settings are touched only after the server's consent. On a refusal the method returns before
// EndDialog, so the dialog stays open with the operator's choices and the settings are as before.
void LoanOptions::OnOK() {
    if (!usable(Item(kOk))) return;
    LenderSettings *s = CurrentLenderSettings();
    if (!s || !ConfirmOptionsUpdate(this)) return;
    s->loanCirculationNote = checked(*this, kNote);
    s->wantOnHoldMessage = checked(*this, kOnHold);
    s->wantRequestedMessage = checked(*this, kRequested);
    s->userVerification = checked(*this, kVerification);
    s->loanProcessStatus = checked(*this, kProcessStatus);
    s->overrideAsDefault = checked(*this, kOverrideAsDefault);
    // Loaded with the stored mode, which therefore survives when no radio button is checked.
    int mode = s->loanPrintReceipt;
    readMode(*this, kLoanRadios, &mode);
    s->loanPrintReceipt = mode;
    // The save takes no values of its own, so it has to follow the assignments to the settings
    // object.
    s->SaveLoanSettings();
    EndDialog(IDOK);
}

// ---- ReturnOptions ----

ReturnOptions::ReturnOptions(UiWindow *parent) : ABaseDialog(parent, "ReturnOptions", kTemplate) {
    for (int id : {kReceipt, kTransferReceipt, kHoldList, kLoanMessage, kNote, kProcessStatus})
        Controls().AddCheck(id);
    Controls().AddGroup(kLateReturnFrame);
    for (int id : kReturnRadios)
        Controls().AddRadio(id);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool ReturnOptions::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    LenderSettings *s = CurrentLenderSettings();
    if (!s) return true;
    const std::pair<int, bool> boxes[] = {{kReceipt, s->returnPrintReceipt}, {kTransferReceipt, s->printReceiptTransfer},
                                          {kHoldList, s->showHoldList}, {kLoanMessage, s->showLoanMessage},
                                          {kNote, s->returnCirculationNote}, {kProcessStatus, s->returnProcessStatus}};
    for (auto [id, on] : boxes)
        setCheck(*this, id, on);
    // The late return message uses the same modes 0 to 2 as the loan receipt, so the helper is
    // shared and only the radio ids differ.
    showMode(*this, kReturnRadios, s->lateReturnMessage);
    return true;
}

// Same order as in LoanOptions::OnOK: button, settings, consent, then the fields and the save.
// IDOK is reached only past all of these.
void ReturnOptions::OnOK() {
    if (!usable(Item(kOk))) return;
    LenderSettings *s = CurrentLenderSettings();
    if (!s || !ConfirmOptionsUpdate(this)) return;
    s->returnPrintReceipt = checked(*this, kReceipt);
    s->printReceiptTransfer = checked(*this, kTransferReceipt);
    s->showHoldList = checked(*this, kHoldList);
    s->showLoanMessage = checked(*this, kLoanMessage);
    s->returnCirculationNote = checked(*this, kNote);
    s->returnProcessStatus = checked(*this, kProcessStatus);
    int mode = s->lateReturnMessage;
    readMode(*this, kReturnRadios, &mode);
    s->lateReturnMessage = mode;
    s->SaveReturnSettings();
    EndDialog(IDOK);
}

int RunLoanOptions(UiWindow *parent) {
    LoanOptions dialog(parent);
    return dialog.DoModal(parent);
}

int RunReturnOptions(UiWindow *parent) {
    ReturnOptions dialog(parent);
    return dialog.DoModal(parent);
}
