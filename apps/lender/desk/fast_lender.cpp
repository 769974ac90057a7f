// Fast circulation (fast_lender.h).
#include "apps/lender/desk/fast_lender.h"

#include <cstdio>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "client/controls/edit.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/text_resources.h"
#include "client/ui/ui.h"

namespace {

// The edit's text, at most length characters, with its blanks collapsed.
std::string Collapsed(UiWindow *edit, size_t length) {
    // A missing edit reads as empty. The text is cut to length first, so blanks that are later
    // collapsed still use up part of the limit.
    if (!edit) return "";
    std::string text = edit->Text().substr(0, length);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    CollapseBlanks(buffer.data());
    return buffer.data();
}

// Looks at the raw text, so a field holding only blanks passes. OnRun therefore tests the
// collapsed text again before it sends anything.
bool HasText(UiWindow *edit) { return edit && !edit->Text().empty(); }

}  // namespace

FastLender::FastLender(UiWindow *parent) : ABaseDialog(parent, "FastLender", kTemplate) {
    ControlTable &c = Controls();
    c.AddGroup(kModeGroup);
    c.AddRadio(kLoanRadio);
    c.AddRadio(kReturnRadio);
    c.AddStatic(kPatronLabel, 0);
    c.AddReturnEdit(kPatron, kPatronLength);
    c.AddStatic(kItemLabel, 0);
    c.AddReturnEdit(kItem, kBarcodeLength);
    for (int id : {int(kOk), int(IDCANCEL), int(kHelpButton)}) c.AddButton(id);
    // The dialog's own keys; the client's key configuration may bind others by name.
    AcceleratorTable &keys = Accelerators();
    keys.AddKeyWithOverride(kCmdLoanMode, "ITEMLOAN", "VK_F5", false);
    keys.AddKeyWithOverride(kCmdReturnMode, "ITEMRETURN", "VK_F6", false);
    keys.AddKeyWithOverride(kCmdEndSession, "END_SESSION", "VK_F7", false);
    // Called once the three keys have been added, so that the table is built with all of them.
    keys.Create();
    char mode[8] = "";
    ReadProgramSetting("FastLender", "StartMode", "L", mode, sizeof mode, 1, false);
    // L or l, also the default when nothing is set, starts in loan mode; any other letter starts
    // in return mode.
    loanMode_ = mode[0] == 'L' || mode[0] == 'l' ? 1 : 0;
}

// Gives an empty string when there is no lender context.
std::string FastLender::Library() const {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

bool FastLender::OnInitDialog() {
    bool r = ABaseDialog::OnInitDialog();
    if (auto *edit = GetReturnEdit(kPatron)) edit->ApplyAutoInput("AutoInputFastLenderUserId", Library().c_str(), 0);
    if (UiWindow *w = Item(kLoanRadio)) w->SetCheck(loanMode_ ? 1 : 0);
    if (UiWindow *w = Item(kReturnRadio)) w->SetCheck(loanMode_ ? 0 : 1);
    ShowPatronFields();
    SetOkCaption();
    UpdateOk();
    for (int id : {int(kPatron), int(kItem)})
        if (UiWindow *w = Item(id)) w->SetText("");
    // The focus goes to its edit once the dialog is shown.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kFocusTimer, 1);
    return r;
}

void FastLender::ShowPatronFields() {
    for (int id : {int(kPatronLabel), int(kPatron)})
        if (UiWindow *w = Item(id)) w->Show(loanMode_ != 0);
    // Hiding the patron also clears it, so switching to return mode and back starts the loan side
    // without the previous patron.
    if (!loanMode_)
        if (UiWindow *w = Item(kPatron)) w->SetText("");
}

void FastLender::SetOkCaption() {
    TextResources *texts = CurrentTextResources();
    const char *key = loanMode_ ? "Loan" : "Return";
    std::string caption = texts ? texts->GetWindowText("FastLender", key, "") : key;
    // A text that starts with "Unable to" is treated like a missing one, and the button then reads
    // plainly "Loan" or "Return".
    if (caption.empty() || caption.rfind("Unable to", 0) == 0) caption = key;
    if (auto *b = GetButton(kOk)) b->SetCaption(caption);
}

void FastLender::UpdateOk() {
    // Return mode needs an item only; loan mode needs both item and patron. The same rule is
    // checked again in OnRun, which the Enter key reaches without the button.
    bool on = HasText(Item(kItem)) && (!loanMode_ || HasText(Item(kPatron)));
    if (UiWindow *b = Item(kOk)) b->Enable(on);
}

void FastLender::Focus(int id) {
    if (UiApp *app = CurrentUi())
        if (UiWindow *w = Item(id)) app->SetFocus(w);
}

// Reached from the radio button and from the key, so both radio buttons are set explicitly.
// loanMode_ changes first because the three helpers at the end read it.
void FastLender::OnLoanMode() {
    loanMode_ = 1;
    if (UiWindow *w = Item(kLoanRadio)) w->SetCheck(1);
    if (UiWindow *w = Item(kReturnRadio)) w->SetCheck(0);
    SetOkCaption();
    ShowPatronFields();
    UpdateOk();
}

void FastLender::OnReturnMode() {
    loanMode_ = 0;
    if (UiWindow *w = Item(kLoanRadio)) w->SetCheck(0);
    if (UiWindow *w = Item(kReturnRadio)) w->SetCheck(1);
    SetOkCaption();
    ShowPatronFields();
    UpdateOk();
}

void FastLender::NewSession() {
    for (int id : {int(kPatron), int(kItem)})
        if (UiWindow *w = Item(id)) w->SetText("");
    UpdateOk();
    Focus(kPatron);
}

// Leaves the patron in place, so several items can be lent to the same patron one after another.
// NewSession clears both fields.
void FastLender::NextItem() {
    if (UiWindow *w = Item(kItem)) w->SetText("");
    UpdateOk();
    Focus(kItem);
}

void FastLender::OnEndSession() {
    if (loanMode_) NewSession();
    else NextItem();
}

// Enter in the patron field sends nothing to the server; it only empties the item field and moves
// there.
void FastLender::OnPatronEnter() {
    if (!HasText(Item(kPatron))) return;
    NextItem();
}

// Runs one loan or return from the fields, then prepares the next item and prints the receipt if
// one is due. Both the OK button and Enter in the item field lead here.
void FastLender::OnRun() {
    std::string patron;
    if (loanMode_) {
        if (!HasText(Item(kPatron))) {
            // Enter on an item without a patron starts over: the item is cleared too and the focus
            // goes to the patron.
            NewSession();
            return;
        }
        patron = Collapsed(Item(kPatron), kPatronLength);
        if (patron.empty()) return;
    }
    if (!HasText(Item(kItem))) return;
    const std::string barcode = Collapsed(Item(kItem), kBarcodeLength);
    if (barcode.empty()) return;
    const int result = loanMode_ ? Loan(patron, barcode) : Return(barcode);
    // The item field is emptied after failures as well. This can precede the receipt because
    // patron and barcode were copied and the print file is held by the request.
    NextItem();
    LenderSettings *settings = CurrentLenderSettings();
    // For loans both receipt modes, 1 and 2, count as wanted here; only 0 turns the receipt off.
    const bool wanted = settings && (loanMode_ ? settings->loanPrintReceipt != 0 : settings->returnPrintReceipt);
    const std::string &file = RequestC0453::Instance()->PrintFile();
    if (result != 0 || !wanted || file.empty()) return;
    if (PrintUtility *print = LenderPrintUtility()) print->FetchAndPrint(Library(), file, true);
}

// Shows the entries of the latest C0453 reply below a header line and returns how the list was
// closed. Loan uses that answer; Return ignores it.
int FastLender::ShowChecks(bool okShown, bool okEnabled) {
    RequestC0453 &fast = *RequestC0453::Instance();
    TabColLine caption;
    caption.EnsureColumnTable();
    std::vector<std::string> lines = {caption.BuildHeaderLine("CIR_FAST_LENDER", 'L')};
    for (const RequestC0453::Entry &e : fast.Entries()) {
        TabColLine line;
        line.EnsureColumnTable();
        line.AddField(e.kind, e.text);
        lines.push_back(line.BuildLine("CIR_FAST_LENDER", 'L'));
    }
    // The pointers are taken only when lines is complete: a later push_back could move the strings
    // and leave them dangling.
    std::vector<const char *> texts;
    for (const std::string &l : lines) texts.push_back(l.c_str());
    return RunErrorListDialog(this, "FastLenderCheck", texts.data(), int(texts.size()), okShown, okEnabled, false,
                              true, false);
}

// Lends in up to two calls. The first passes "N"; if the reply has no entries the loan is done.
// Otherwise the operator sees them, and only IDOK leads to a second call with "Y" and the
// confirmed numbers. Returns 0 on success and 1 on an error or when the operator declines, which
// also keeps OnRun from printing.
int FastLender::Loan(const std::string &patron, const std::string &barcode) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: FastLender without a print utility, nothing lent\n");
        return 1;
    }
    RequestC0453 &fast = *RequestC0453::Instance();
    const std::string library = Library();
    // Selected before the calls, since both pass on the parameters read from this print utility.
    print->SelectPrintoutParams("LoanReceipt");
    if (CallServer(this, [&](RequestResult &out) {
            fast.Loan(out, library, patron, barcode, "N", LenderPrintParams(*print));
        }) != 0)
        return 1;
    if (fast.Entries().empty()) return 0;
    // Overridable only when Server allows it and every check may be overridden.
    bool overridable = fast.OverrideAllowed();
    for (const RequestC0453::Entry &e : fast.Entries()) overridable = overridable && e.confirmable;
    if (ShowChecks(true, overridable) != IDOK) return 1;
    // Done before the second call, while Entries() still holds the checks the operator has just
    // accepted.
    for (const RequestC0453::Entry &e : fast.Entries()) fast.AddConfirmedNumber(e.number);
    if (CallServer(this, [&](RequestResult &out) {
            fast.Loan(out, library, patron, barcode, "Y", LenderPrintParams(*print));
        }) != 0)
        return 1;
    return 0;
}

int FastLender::Return(const std::string &barcode) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        std::fprintf(stderr, "lender: FastLender without a print utility, nothing returned\n");
        return 1;
    }
    RequestC0453 &fast = *RequestC0453::Instance();
    const std::string library = Library();
    print->SelectPrintoutParams("ReturnReceipt");
    if (CallServer(this, [&](RequestResult &out) { fast.Return(out, library, barcode, LenderPrintParams(*print)); }) != 0)
        return 1;
    // Entries of a return are for information: the list has no OK button, and the result stays 0
    // however it is closed, so a receipt can still be printed.
    if (!fast.Entries().empty()) ShowChecks(false, false);
    return 0;
}

bool FastLender::OnCommand(int id, int code) {
    switch (id) {
    case kLoanRadio:
    case kCmdLoanMode: OnLoanMode(); return true;
    case kReturnRadio:
    case kCmdReturnMode: OnReturnMode(); return true;
    case kCmdEndSession: OnEndSession(); return true;
    case kPatron:
        // Only Enter is handled here; other notifications of the edit go on to the base class, as
        // they do for the item field.
        if (code == kNotifyEditReturn) {
            OnPatronEnter();
            return true;
        }
        break;
    case kItem:
        if (code == kNotifyEditReturn) {
            OnRun();
            return true;
        }
        break;
    case kOk:
        if (code == UI_BN_CLICKED) {
            UiWindow *b = Item(kOk);
            if (b && b->Enabled() && b->Visible()) OnRun();
            return true;
        }
        break;
    default: break;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t FastLender::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kFocusTimer) {
        // Stopped at its first tick, so the focus is set once and not pulled back while the
        // operator works.
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kFocusTimer);
        Focus(loanMode_ ? kPatron : kItem);
        return 0;
    }
    int64_t answer = ABaseDialog::OnMessage(event);
    // Runs after the base class has handled the change, and keeps the OK button in step with every
    // edit of the two fields.
    if (event.message == kMsgEditChanged && (event.wparam == kPatron || event.wparam == kItem)) UpdateOk();
    return answer;
}

int RunFastLender(UiWindow *parent) {
    FastLender dialog(nullptr);
    (void)parent;
    return dialog.DoModal(nullptr);
}
