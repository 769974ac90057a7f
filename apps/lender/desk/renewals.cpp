// The renewal dialogs (renewals.h).
#include "apps/lender/desk/renewals.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/request_fields.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/host_steps.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/fast_catalogue.h"
#include "client/shared/item_view_requests.h"

namespace {

// Four renewal dialogs share one pattern: set up from a server request, let the operator edit a
// due date and hour, then write those into the request's record and send it. The request classes
// are reached through Instance(), so the constructor, OnInitDialog and OnOK of a dialog work on
// the same record, and no other use of that object may come between them. Status 20 carries check
// lines the operator may accept, 0 is success, and other codes are shown as errors. The Run
// functions build a dialog, look at how its set-up ended and go modal only when it is ready. The
// small helpers below tolerate a missing control or application object.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// A one-character yes/no key of the program ini: a value of another length counts as absent.
char programFlag(const char *section, const char *key, const char *fallback) {
    // Room for a longer value, so that its length is seen rather than its first letter.
    char value[16] = "";
    ReadProgramSetting(section, key, fallback, value, sizeof value, 1, true);
    return value[0];
}

// The check lines of a status 20, in the error-list dialog; OK only with the override right.
int runChecks(UiWindow *parent, const char *name, const std::vector<std::string> &lines, bool overPermission) {
    // The pointers borrow the text of the caller's strings, so the vector must stay unchanged
    // until the dialog returns. The callers take a result of 1 as acceptance and anything else as
    // refusal.
    std::vector<const char *> texts;
    for (const std::string &line : lines)
        texts.push_back(line.c_str());
    return RunErrorListDialog(parent, name, texts.data(), int(texts.size()), true, overPermission, false, true,
                              true);
}

// Works on a copy because TrimRight edits in place and the request record must stay as it is. The
// field must hold a terminating null, since strlen sets how much is copied.
std::string fixedText(const char *field) {
    std::vector<char> b(field, field + std::strlen(field));
    b.push_back('\0');
    TrimRight(b.data());
    return b.data();
}

void setText(ABaseDialog &dialog, int id, const std::string &text) {
    if (UiWindow *w = dialog.Item(id)) w->SetText(text);
}

void readOnly(ABaseDialog &dialog, int id) {
    if (VembaEdit *e = dialog.GetEdit(id)) e->SetReadOnly(true);
}

// A missing control reads as 0, the same as hourOf gives, so the callers need no null test before
// they narrow the value to 32 bits.
long dateOf(ABaseDialog &dialog, int id) {
    ADateEdit *e = dialog.GetDateEdit(id);
    return e ? e->GetDateValue() : 0;
}

long hourOf(ABaseDialog &dialog, int id) {
    ATimeEdit *e = dialog.GetTimeEdit(id);
    return e ? e->GetTimeValue() : 0;
}

void focus(ABaseDialog &dialog, int id) {
    if (UiApp *app = CurrentUi())
        if (UiWindow *w = dialog.Item(id)) app->SetFocus(w);
}

// The date and hour edits at Server's field positions 1 and 2, their captions, the message line.
void addDateControls(AScreenDialog &dialog, int date, int hour, int message) {
    dialog.Controls().AddDateEdit(date);
    dialog.Controls().AddTimeEdit(hour);
    dialog.SetControlPosition(date, 1);
    dialog.SetControlPosition(hour, 2);
    dialog.Controls().AddStatic(message, 0);
    dialog.SetMessageControl(message, 1);
}

}  // namespace

std::string DeskLibrary() {
    LenderContext *context = CurrentLenderContext();
    // The dialogs copy this into library_ when they are built, so an open dialog keeps its library
    // even if the context changes.
    return context ? context->library : std::string();
}

// ---- LoanRenew ----

LoanRenew::LoanRenew(UiWindow *parent, const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                     int32_t currentDue)
    : AScreenDialog(parent, "LoanRenew", 0, kTemplate), library_(DeskLibrary()), docNumber_(docNumber),
      itemSequence_(itemSequence), currentDue_(currentDue), patronMode_(!patronId.empty()) {
    // Anything but N or n switches it on; an absent key falls back to "N" and leaves it off. The
    // cast is needed because toupper is undefined for negative char values.
    overrideAllSimilar_ = std::toupper(static_cast<unsigned char>(programFlag("LoanList", "RenewOverrideAllSimilar", "N"))) != 'N';
    RequestC0445 &renew = *RequestC0445::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Both calls fill the same C0445 object. Its due date and hour become the proposal that
    // OnInitDialog shows, and its error lines feed the check dialog below.
    if (patronMode_) renew.Check(out, library_, patronId);
    else renew.Get(out, library_, docNumber_, itemSequence_);
    // Ended by hand rather than at the end of the scope, because the check list or an error box
    // may open next and wait for the operator.
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        if (runChecks(parent, "LoanRenewCheck", renew.ErrorLines(), renew.OverPermission()) != 1) {
            // Leaving here means no control has been added, so a dialog whose Result() is not 0
            // must not be shown; RunLoanRenew tests for that.
            result_ = 1;
            return;
        }
        // Only a single loan whose checks were just accepted adds its overrides to the object's
        // list, and only with the setting on. In patron mode nothing is merged here.
        if (!patronMode_ && overrideAllSimilar_)
            renew.MergeOverrides(OverrideList::FromText(renew.Record().Msg().override_list));
    } else if (out.error_code != 0) {
        // A refusal of any kind, also a call refused because another one runs: nothing renewed.
        KeepAndShowRequestResult(parent, out);
        result_ = out.error_code;
        return;
    }
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    Controls().AddStatic(kDateCaption, 0);
    Controls().AddStatic(kHourCaption, 0);
    addDateControls(*this, kDate, kHour, kMessage);
}

bool LoanRenew::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    RequestC0445 &renew = *RequestC0445::Instance();
    // The proposal comes from the request made in the constructor, not from the loan's current due
    // date, which is only used for the comparison below.
    if (ADateEdit *e = GetDateEdit(kDate)) e->SetDateValue(renew.DueDate());
    if (ATimeEdit *t = GetTimeEdit(kHour)) t->SetTimeValue(renew.DueHour());
    // The loan rules give no date after the current due date: the line says so.
    if (!patronMode_ && currentDue_ > 0 && renew.DueDate() <= currentDue_)
        setText(*this, kMessage, HostWindowText("LoanRenew", "NoLaterDate"));
    return true;
}

bool LoanRenew::OnCommand(int id, int code) {
    // The OK button has its own id, 6968, so its command is passed to OnOK here; other commands go
    // on to the base class.
    if (id == kOk) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void LoanRenew::OnOK() {
    // Nothing is written or sent while the OK button is missing, disabled or hidden, however OnOK
    // was reached.
    if (!usable(Item(kOk))) return;
    RequestC0445 &renew = *RequestC0445::Instance();
    const int32_t date = int32_t(dateOf(*this, kDate)), hour = int32_t(hourOf(*this, kHour));
    // The operator's choice replaces the proposal in the shared record, the date 8 characters wide
    // and the hour 4. In patron mode this is the dialog's whole output: the caller finds the
    // chosen date there after IDOK.
    C0445Message &m = renew.Record().Msg();
    PutNumberText(m.due_date, 8, date);
    PutNumberText(m.due_hour, 4, hour);
    if (patronMode_) {
        EndDialog(IDOK);
        return;
    }
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    // Renews the one loan with the date and hour just read from the edits. On any failure below
    // the dialog stays open with the operator's input, so another date can be tried or the dialog
    // cancelled.
    renew.Put(out, library_, docNumber_, itemSequence_, date, hour);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

int RunLoanRenew(UiWindow *parent, const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                 int32_t currentDue) {
    LoanRenew dialog(parent, patronId, docNumber, itemSequence, currentDue);
    // The constructor has already talked to the server and reported its own failure. A refusal (1)
    // and a failed request (its code) both become 2, and the dialog is never shown.
    if (dialog.Result() != 0) return 2;
    return dialog.DoModal(parent);
}

// ---- LoanExtend ----

LoanExtend::LoanExtend(UiWindow *parent) : AScreenDialog(parent, "LoanExtend", 0, kTemplate), library_(DeskLibrary()) {
    // Set-up sends no request, so unlike LoanRenew there is no result to test before showing it.
    // It shares LoanRenew's template and control ids, and a change to those affects both dialogs.
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    Controls().AddStatic(LoanRenew::kDateCaption, 0);
    Controls().AddStatic(LoanRenew::kHourCaption, 0);
    addDateControls(*this, kDate, kHour, kMessage);
}

bool LoanExtend::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    // The loan the caller put into the C0445 record.
    const C0445Message &m = RequestC0445::Instance()->Record().Msg();
    // The caller's values are the starting point, so pressing OK without editing sends the loan's
    // present date and hour back.
    if (ADateEdit *e = GetDateEdit(kDate)) e->SetDateValue(NumberText(m.due_date));
    if (ATimeEdit *t = GetTimeEdit(kHour)) t->SetTimeValue(NumberText(m.due_hour));
    // The focus is moved from a timer event, after this method has returned true, and not from
    // within it.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kFocusTimer, 1);
    return true;
}

int64_t LoanExtend::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kFocusTimer) {
        // Stopped at the first event so that the focus moves once and does not jump back while the
        // operator types.
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kFocusTimer);
        focus(*this, kDate);
        return 0;
    }
    return AScreenDialog::OnMessage(event);
}

bool LoanExtend::OnCommand(int id, int code) {
    if (id == kOk) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void LoanExtend::OnOK() {
    if (!usable(Item(kOk))) return;
    RequestC0445 &renew = *RequestC0445::Instance();
    // Copied out before any request runs, so that the second Extend names the same loan whatever
    // the first call did to the record.
    const int32_t doc = renew.Record().Msg().doc_number, sequence = renew.Record().Msg().item_sequence;
    const int32_t date = int32_t(dateOf(*this, kDate)), hour = int32_t(hourOf(*this, kHour));
    C0445Message &m = renew.Record().Msg();
    PutNumberText(m.due_date, 8, date);
    PutNumberText(m.due_hour, 4, hour);
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    // The last argument is false on the first attempt; it becomes true only when the operator has
    // accepted the check lines.
    renew.Extend(out, library_, doc, sequence, date, hour, false);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 0) {
        EndDialog(IDOK);
        return;
    }
    // A status 20 without lines leaves nothing to list or accept, so it is shown as an ordinary
    // error and the dialog stays open.
    if (out.error_code == 20 && renew.ErrorLines().empty()) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code == 20) {
        // Refusing the checks returns to the open dialog without a further message, and the
        // operator can change the date or cancel.
        if (runChecks(this, "LoanExtendCheck", renew.ErrorLines(), renew.OverPermission()) != 1) return;
        ServerWaitScope wait = ServerCallWait();
        // The same loan, date and hour again, now with the checks accepted.
        renew.Extend(out, library_, doc, sequence, date, hour, true);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 0) {
            EndDialog(IDOK);
            return;
        }
    }
    // Reached when the first call fails with a code other than 20, or when the second fails with
    // any code. A second status 20 therefore ends here too and does not open the check list again.
    KeepAndShowRequestResult(this, out);
}

int RunLoanExtend(UiWindow *parent) {
    LoanExtend dialog(parent);
    return dialog.DoModal(parent);
}

// ---- BorPresent ----

BorPresent::BorPresent(UiWindow *parent, char *answer) : ABaseDialog(parent, "BorPresent", kTemplate), answer_(answer) {
    Controls().AddCheck(kPresent);
    for (int id : {int(kContinue), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    Controls().AddStatic(kSeparator, 0);
}

bool BorPresent::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    // Continue keeps to the top right, Cancel and Help to the bottom right, the box stretches.
    const std::pair<int, int> anchors[] = {{kContinue, ANCHOR_RIGHT | ANCHOR_TOP},
                                           {IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM},
                                           {kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM},
                                           {kPresent, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP},
                                           {kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM}};
    for (auto [id, flags] : anchors)
        DialogResizer().AddToResizer(this, id, flags);
    if (UiWindow *box = Item(kPresent)) box->SetCheck(programFlag("LoanList", "RenewAllBorPresentDefault", "Y") == 'Y' ? 1 : 0);
    return true;
}

void BorPresent::OnOK() {
    // Continue has the id 1, the standard IDOK, so this class needs no OnCommand of its own,
    // unlike the dialogs whose OK button has another id.
    if (!usable(Item(kContinue))) return;
    UiWindow *box = Item(kPresent);
    // A null answer is allowed and the choice is then dropped. Otherwise two characters are
    // written, and a missing check box counts as "N".
    if (answer_) {
        answer_[0] = box && box->Check() == 1 ? 'Y' : 'N';
        answer_[1] = '\0';
    }
    EndDialog(IDOK);
}

// ---- UtilLoanRenew ----

UtilLoanRenew::UtilLoanRenew(UiWindow *parent, int *result)
    : AScreenDialog(parent, "UtilLoanRenew", 2, kTemplate), library_(DeskLibrary()) {
    // Stands in when the caller passes no result pointer, so the steps below can record their
    // progress without testing for null.
    int dummy = 0;
    int &answer = result ? *result : dummy;
    // The answer is set ahead of each stage, so an early return reports how far the set-up came. A
    // cancelled barcode question leaves 1, a failed C0440 leaves 2, and 0 is stored only after the
    // last control is added.
    answer = 1;
    char code[kBarcodeLength + 1] = "";
    if (AskCode(parent, "ItemBarcode", code, kBarcodeLength) != 1) return;
    CollapseBlanks(code);
    barcode_ = code;
    RequestResult out;
    RequestC0105 &find = *RequestC0105::Instance();
    ServerWaitScope wait;
    find.Send(out, library_, barcode_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        return;
    }
    // Kept in members because OnInitDialog shows them and OnOK sends them long after this look-up.
    docNumber_ = find.doc_number;
    itemSequence_ = find.item_sequence;
    // From here the item is known, so a failure concerns this one loan: RunUtilLoanRenewLoop goes
    // on to the next barcode on 2 but stops on 1.
    answer = 2;
    RequestC0440 &dialogue = *RequestC0440::Instance();
    ServerWaitScope wait2;
    dialogue.Get(out, library_, docNumber_, itemSequence_);
    wait2.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        // Accepted checks fall through to the patron look-up; a refusal leaves the answer at 2
        // without another message.
        if (runChecks(parent, "LoanRenewCheck", dialogue.ErrorLines(), dialogue.OverPermission()) != 1) return;
    } else if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        return;
    }
    RequestC0438 &patron = *RequestC0438::Instance();
    ServerWaitScope wait3;
    // The patron's id is taken from the C0440 answer, so that request has to succeed first.
    patron.Send(out, library_, std::to_string(dialogue.Record().Msg().id), "", false);
    wait3.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        return;
    }
    LastRequestResult = out;
    // Screen 1 the patron, screen 0 the loan; the message line and the buttons on both.
    for (auto [id, length] : {std::pair{kPatronId, 12}, {kPatronBarcode, 20}, {kAddress1, 50}, {kAddress2, 50},
                              {kAddress3, 50}, {kAddress4, 50}, {kAddress5, 50}, {kTelephone, 30}}) {
        Controls().AddEdit(id, length);
        SetControlScreen(id, 1);
    }
    // The list box is handed over to the dialog; OnInitDialog finds it again by its id and type.
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    SetControlScreen(kList, 0);
    for (auto [id, length] : {std::pair{kItem, 16}, {kItemBarcode, 30}, {kStatus, 2}, {kSublibrary, 5}}) {
        Controls().AddEdit(id, length);
        SetControlScreen(id, 0);
    }
    for (int id : {kLoanDate, kDueDate}) {
        Controls().AddDateDisplay(id);
        SetControlScreen(id, 0);
    }
    for (int id : {kLoanHour, kDueHour}) {
        Controls().AddTimeDisplay(id);
        SetControlScreen(id, 0);
    }
    // The captions: 7801 to 7804 the patron's, 7805 to 7811 the loan's.
    for (int id = 7801; id <= 7811; ++id) {
        Controls().AddStatic(id, 0);
        SetControlScreen(id, id <= 7804 ? 1 : 0);
    }
    // The shared helper sets field positions and the message line but no screen for the two edits,
    // so they are put on the loan's screen separately.
    addDateControls(*this, kNewDate, kNewHour, kMessage);
    SetControlScreen(kNewDate, 0);
    SetControlScreen(kNewHour, 0);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton}) {
        Controls().AddButton(id);
        SetControlScreen(id, kAllScreens);
    }
    answer = 0;
}

bool UtilLoanRenew::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    RequestC0440 &dialogue = *RequestC0440::Instance();
    const C0440Message &m = dialogue.Record().Msg();
    RequestC0438 &patron = *RequestC0438::Instance();
    char number[16];
    // Padded with zeros to 12 digits: id 4711 is shown as 000000004711.
    std::snprintf(number, sizeof number, "%012ld", long(m.id));
    setText(*this, kPatronId, number);
    setText(*this, kPatronBarcode, fixedText(patron.Record().Msg().f100));
    const int lines[] = {kAddress1, kAddress2, kAddress3, kAddress4, kAddress5};
    for (int i = 0; i < 5; ++i)
        setText(*this, lines[i], fixedText(m.address[i]));
    setText(*this, kTelephone, fixedText(m.telephone));
    char item[24];
    // Nine digits, a dash and six digits: document 1234 with sequence 10 gives 000001234-000010.
    // Two 32-bit numbers at full length with signs, the dash and the end take 24 characters, which
    // is just the buffer's size.
    std::snprintf(item, sizeof item, "%09ld-%06ld", long(docNumber_), long(itemSequence_));
    setText(*this, kItem, item);
    setText(*this, kItemBarcode, barcode_);
    setText(*this, kStatus, fixedText(m.item_status));
    setText(*this, kSublibrary, fixedText(m.sub_library));
    for (int id : {kPatronId, kPatronBarcode, kAddress1, kAddress2, kAddress3, kAddress4, kAddress5, kTelephone, kItem,
                   kItemBarcode, kStatus, kSublibrary})
        readOnly(*this, id);
    if (ADateDisplay *d = GetDateDisplay(kLoanDate)) d->SetDateValue(dialogue.LoanDate());
    if (ATimeDisplay *t = static_cast<ATimeDisplay *>(GetControl(kLoanHour, BDLG_TIME_DISPLAY))) t->SetTimeValue(dialogue.LoanHour());
    if (ADateDisplay *d = GetDateDisplay(kDueDate)) d->SetDateValue(dialogue.DueDate());
    if (ATimeDisplay *t = static_cast<ATimeDisplay *>(GetControl(kDueHour, BDLG_TIME_DISPLAY))) t->SetTimeValue(dialogue.DueHour());
    if (AListBox *list = GetAListBox(kList)) {
        const std::vector<std::string> &data = dialogue.DataLines();
        list->ClearLines();
        // The first data line is the column caption and the loans' lines start at index 1. With no
        // data the caption is left alone and the loop does not run.
        if (!data.empty()) list->SetCaptionLine(data[0]);
        for (size_t i = 1; i < data.size(); ++i)
            list->AddLine(data[i]);
    }
    if (ADateEdit *e = GetDateEdit(kNewDate)) e->SetDateValue(dialogue.NewDate());
    if (ATimeEdit *t = GetTimeEdit(kNewHour)) t->SetTimeValue(dialogue.NewHour());
    // The loan rules give no date after the current due date: the line says so, and the
    // operator types one or cancels.
    if (dialogue.NewDate() <= dialogue.DueDate()) setText(*this, kMessage, HostWindowText("UtilLoanRenew", "NoLaterDate"));
    focus(*this, kNewDate);
    return false;  // the focus is set
}

bool UtilLoanRenew::OnCommand(int id, int code) {
    if (id == kOk) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void UtilLoanRenew::OnOK() {
    if (!usable(Item(kOk))) return;
    RequestC0440 &dialogue = *RequestC0440::Instance();
    const int32_t date = int32_t(dateOf(*this, kNewDate)), hour = int32_t(hourOf(*this, kNewHour));
    C0440Message &m = dialogue.Record().Msg();
    // The new date and hour have their own fields here, so the record's current due date is not
    // overwritten.
    PutNumberText(m.new_date, 8, date);
    PutNumberText(m.new_hour, 4, hour);
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    // Uses the document and sequence found from the barcode. After an error the dialog stays open
    // and the operator can try another date.
    dialogue.Put(out, library_, docNumber_, itemSequence_, date, hour);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

int RunUtilLoanRenewLoop(UiWindow *parent) {
    for (;;) {
        // Each round starts with a new dialog and asks for another barcode.
        int result = 1;
        UtilLoanRenew dialog(parent, &result);
        if (result == 1) return 1;
        // The modal result is not used: renewed or cancelled, the loop asks for the next barcode.
        // After a result of 2 it does the same without showing the dialog.
        if (result == 0) dialog.DoModal(parent);
    }
}
