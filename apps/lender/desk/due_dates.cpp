// The recall and due-date dialogs (due_dates.h).
#include "apps/lender/desk/due_dates.h"

#include <cctype>
#include <vector>

#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/renewals.h"
#include "client/controls/buttons.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/request_fields.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"

namespace {

bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// A missing edit gives 0, so callers need no null test of their own; hourOf does the same for
// hours.
long dateOf(ABaseDialog &dialog, int id) {
    ADateEdit *e = dialog.GetDateEdit(id);
    return e ? e->GetDateValue() : 0;
}

long hourOf(ABaseDialog &dialog, int id) {
    ATimeEdit *e = dialog.GetTimeEdit(id);
    return e ? e->GetTimeValue() : 0;
}

// Date and hour are set independently: if one control is missing, the other is still filled.
void showDate(ABaseDialog &dialog, int date, int hour, long dateValue, long hourValue) {
    if (ADateEdit *e = dialog.GetDateEdit(date)) e->SetDateValue(dateValue);
    if (ATimeEdit *t = dialog.GetTimeEdit(hour)) t->SetTimeValue(hourValue);
}

// A field's text, up to most characters, runs of blanks collapsed.
std::string collapsedText(ABaseDialog &dialog, int id, size_t most) {
    // The cut comes before the collapsing, so blanks count toward the limit: with most 5, "A  BCD"
    // loses its D before any blank is removed.
    UiWindow *w = dialog.Item(id);
    std::string t = w ? w->Text().substr(0, most) : std::string();
    // CollapseBlanks edits a null-terminated character array in place, hence the copy with its own
    // terminator. An empty field leaves just the terminator and gives an empty string.
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

// The frame's print utility (none without a frame).
PrintUtility *framePrint() {
    // The cast gives null both when there is no print utility and when it is of another type, so
    // callers have one case to test.
    auto *print = dynamic_cast<LenderPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

}  // namespace

// ---- RecallDates ----

RecallDates::RecallDates(UiWindow *parent, int32_t docNumber, int32_t itemSequence)
    : AScreenDialog(parent, "RecallDates", 0, kTemplate), library_(DeskLibrary()), docNumber_(docNumber),
      itemSequence_(itemSequence) {
    // The request is sent before any control is registered. If it fails, the constructor returns
    // early with ready_ still false and no controls, which is why RunRecallDates must ask Ready()
    // before DoModal.
    RequestC0469 &recall = *RequestC0469::Instance();
    RequestResult out;
    ServerWaitScope wait;
    recall.Get(out, library_, docNumber_, itemSequence_, 1);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        // This dialog is not on screen yet, so the error is shown over the parent.
        KeepAndShowRequestResult(parent, out);
        return;
    }
    for (int id : {int(kOriginalCaption), int(kNewDateCaption), int(kNewHourCaption)})
        Controls().AddStatic(id, 0);
    for (int id : {int(kCurrentDate), int(kNewDate)})
        Controls().AddDateEdit(id);
    for (int id : {int(kCurrentHour), int(kNewHour)})
        Controls().AddTimeEdit(id);
    SetControlPosition(kNewDate, 1);
    SetControlPosition(kNewHour, 2);
    Controls().AddCheck(kRush);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    ready_ = true;
}

// Reads the record of the shared C0469 instance, so it shows whatever the latest Get left there.
// It is called after a successful Get only: the constructor's or the one for the rush box.
void RecallDates::ShowDates() {
    const RequestC0469Record &r = RequestC0469::Instance()->Record();
    showDate(*this, kCurrentDate, kCurrentHour, r.due_date, r.due_hour);
    showDate(*this, kNewDate, kNewHour, r.new_due_date, r.new_due_hour);
}

bool RecallDates::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    // The current date and hour are for display; OnOK reads back just the new pair.
    if (ADateEdit *e = GetDateEdit(kCurrentDate)) {
        e->SetReadOnlyStyle(true);
        e->SetGreyed(true);
    }
    if (ATimeEdit *t = GetTimeEdit(kCurrentHour)) t->SetReadOnly(true);
    // Cleared to agree with the constructor's request, which asked for type 1.
    if (UiWindow *box = Item(kRush)) box->SetCheck(0);
    ShowDates();
    return true;
}

bool RecallDates::OnCommand(int id, int code) {
    if (id == kRush && code == kNotifyButtonClicked) {
        UiWindow *box = Item(kRush);
        // Type 2 asks for the rush proposal and 1 for the normal one. Each click fetches a fresh
        // proposal, and ShowDates then overwrites a new date or hour the operator had typed.
        const int type = box && box->Check() == 1 ? 2 : 1;
        RequestResult out;
        ServerWaitScope wait = ServerCallWait();
        RequestC0469::Instance()->Get(out, library_, docNumber_, itemSequence_, type);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            // The click counts as handled even when the request failed, so it does not go on to
            // the base class.
            return true;
        }
        LastRequestResult = out;
        ShowDates();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// Writes the edited date and hour into the shared record and sends that record with Put. After an
// error the dialog stays open for another try; after success the letter is printed and the dialog
// ends.
void RecallDates::OnOK() {
    if (!usable(Item(IDOK))) return;
    RequestC0469 &recall = *RequestC0469::Instance();
    RequestC0469Record &r = recall.Record();
    r.new_due_date = int32_t(dateOf(*this, kNewDate));
    r.new_due_hour = int32_t(hourOf(*this, kNewHour));
    UiWindow *box = Item(kRush);
    // Carries the same 1 or 2 that the rush box passes to Get, so the booking matches the kind of
    // recall whose date was proposed.
    r.Msg().spare_number = box && box->Check() == 1 ? 2 : 1;
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    recall.Put(out, library_, docNumber_, itemSequence_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    LastRequestResult = out;
    // The recall is already booked at this point, so a missing print utility is only logged and
    // the dialog still ends with IDOK.
    if (PrintUtility *print = framePrint()) {
        print->SelectPrintoutParams("RecallLetter");
        print->FetchAndPrint(library_, recall.PrintFile(), true);
    } else {
        std::fprintf(stderr, "lender: no print utility for the recall letter %s\n", recall.PrintFile().c_str());
    }
    EndDialog(IDOK);
}

int RunRecallDates(UiWindow *parent, int32_t docNumber, int32_t itemSequence) {
    RecallDates dialog(parent, docNumber, itemSequence);
    // A dialog whose set-up failed has no controls registered, so it is never shown.
    if (!dialog.Ready()) return 2;
    return dialog.DoModal(parent);
}

// ---- ChangeDueDates ----

ChangeDueDates::ChangeDueDates(UiWindow *parent, int *result)
    : AScreenDialog(parent, "ChangeDueDates", 0, kTemplate), library_(DeskLibrary()) {
    if (result) *result = 0;
    RequestC0428Record &r = RequestC0428::Instance()->Record();
    // The record belongs to the shared C0428 instance. It is reset here because OnInitDialog fills
    // the edits from it and would otherwise show the values of an earlier use.
    r.Reset();
    char value[16] = "";  // room for a longer value, which counts as absent
    ReadProgramSetting("ChangeDueDates", "DoCheck", "Y", value, sizeof value, 1, true);
    // With any other value, such as N, OnOK skips the count and its confirmation and goes straight
    // to the change.
    doCheck_ = value[0] == 'Y' || value[0] == 'y';
    Controls().AddExpandEdit(kSublibrary, library_.c_str(), 5, kExpandTemplateM, "SUB-LIBRARY", library_.c_str(), 0);
    Controls().AddExpandEdit(kItemStatus, library_.c_str(), 2, kExpandTemplateM, "ITEM-STATUS", library_.c_str(), 0);
    SetControlPosition(kSublibrary, 4);
    SetControlPosition(kItemStatus, 5);
    // Each row holds a date control, its hour control and the position of the date. The positions
    // 1 to 3 continue with 4 and 5, given to the sublibrary and the item status above.
    const int dates[][3] = {{kFromDate, kFromHour, 1}, {kToDate, kToHour, 2}, {kNewDate, kNewHour, 3}};
    for (const auto &d : dates) {
        Controls().AddDateEdit(d[0]);
        Controls().AddTimeEdit(d[1]);
        SetControlPosition(d[0], d[2]);
    }
    for (int id = 7821; id <= 7825; ++id)  // the captions
        Controls().AddStatic(id, 0);
    Controls().AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool ChangeDueDates::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    const RequestC0428Record &r = RequestC0428::Instance()->Record();
    if (VembaEdit *status = GetEdit(kItemStatus)) status->SetInputType(3);
    showDate(*this, kFromDate, kFromHour, r.due_date_from, r.due_hour_from);
    showDate(*this, kToDate, kToHour, r.due_date_to, r.due_hour_to);
    showDate(*this, kNewDate, kNewHour, r.new_due_date, r.new_due_hour);
    if (UiWindow *w = Item(kSublibrary)) w->SetText("");
    if (UiWindow *w = Item(kItemStatus)) w->SetText(r.item_status);
    if (UiApp *app = CurrentUi())
        if (UiWindow *w = Item(kSublibrary)) app->SetFocus(w);
    return false;  // the focus is set
}

// The sublibrary typed becomes the first text of the item status's list.
int64_t ChangeDueDates::OnMessage(const UiEvent &event) {
    // The base class handles the event first, and its answer is returned unchanged whether or not
    // the list is updated.
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kSublibrary)
        if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kItemStatus, BDLG_NONE))) {
            // Cut to 5 characters as in OnOK, so the list is set up with the same sublibrary that
            // the request will carry.
            const std::string sub = collapsedText(*this, kSublibrary, 5);
            status->SetExpandTexts(sub.c_str(), nullptr);
        }
    return answer;
}

// The button is 7007 and not IDOK, so its command has to be led to OnOK here.
bool ChangeDueDates::OnCommand(int id, int code) {
    if (id == kOk) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// Builds the request from the edits, lets the server count the loans and the operator confirm when
// doCheck_ is set, then sends the change. No path calls EndDialog, so the operator can correct the
// input or start another change.
void ChangeDueDates::OnOK() {
    if (!usable(Item(kOk))) return;
    RequestC0428 &change = *RequestC0428::Instance();
    RequestC0428Record &r = change.Record();
    // The shared record still holds the previous change, so it is cleared before the new values go
    // in.
    r.Reset();
    r.due_date_from = int32_t(dateOf(*this, kFromDate));
    r.due_hour_from = int32_t(hourOf(*this, kFromHour));
    r.due_date_to = int32_t(dateOf(*this, kToDate));
    r.due_hour_to = int32_t(hourOf(*this, kToHour));
    r.new_due_date = int32_t(dateOf(*this, kNewDate));
    r.new_due_hour = int32_t(hourOf(*this, kNewHour));
    r.sub_library = collapsedText(*this, kSublibrary, 5);
    r.item_status = collapsedText(*this, kItemStatus, 2);
    // A status left blank is sent as "00", never as an empty text.
    if (r.item_status.empty() || r.item_status == " ") r.item_status = "00";
    RequestResult out;
    if (doCheck_) {
        ServerWaitScope wait = ServerCallWait();
        change.Check(out, library_);
        wait.End();
        LastRequestResult = out;
        // Code 20 goes to ShowRequestError and other errors to KeepAndShowRequestResult. Either
        // way the method returns before Change, so a failed check moves no loans.
        if (out.error_code == 20) {
            ShowRequestError(out);
            return;
        }
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            return;
        }
        const int found = change.Found();
        // The message stands first in the condition, so the operator also sees a count of 0. The
        // answer 2 or a count of 0 then ends the method without a change.
        if (::ShowMessage(this, "CheckChangeDueDates", "d", {found}) == 2 || found == 0) return;
    }
    ServerWaitScope wait = ServerCallWait();
    change.Change(out, library_);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        // Earlier calls of the repetition may have moved loans already: the desk is told how many.
        if (change.Found() > 0 || change.Changed() > 0)
            ::ShowMessage(this, "ChangeDueDatesPartial", "d d s", {change.Found(), change.Changed(), out.error_text});
        // An error other than 20 is shown once: with 40 found and 15 changed, the partial message
        // has already given its text, and with both counts 0 it is shown here. Code 20 is shown
        // here in both cases, after a partial message if there was one.
        if (out.error_code == 20) ShowRequestError(out);
        else if (change.Found() == 0 && change.Changed() == 0) KeepAndShowRequestResult(this, out);
        return;
    }
    if (doCheck_) ::ShowMessage(this, "ChangeDueDates1", "d", {change.Found()});
    else ::ShowMessage(this, "ChangeDueDates2", "d d", {change.Found(), change.Changed()});
}

int RunChangeDueDates(UiWindow *parent) {
    int result = 0;
    ChangeDueDates dialog(parent, &result);
    return dialog.DoModal(parent);
}
