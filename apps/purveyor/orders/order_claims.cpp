// The claims of the current order (order_claims.h).
#include "apps/purveyor/orders/order_claims.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/orders/order_pane_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/text/messages.h"

namespace {

PurveyorSettings *settings() { return CurrentPurveyorSettings(); }

// True only if settings, a library, a document and a sequence are all present. After true, Refresh
// may use settings() without testing it again.
bool haveOrder() {
    const PurveyorSettings *s = settings();
    return s && s->HasLibrary() && s->orderDocument != 0 && s->orderSequence != PurveyorSettings::kNone;
}

// Reads a fixed-width record field that need not end in a zero: at most width characters are taken
// and trailing blanks dropped, so "01  " in a field of four gives "01".
std::string field(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Whether the current order is of type "M", whatever the case.
bool monographOrder() {
    const PurveyorSettings *s = settings();
    return s && (s->orderKind == "M" || s->orderKind == "m");
}

}  // namespace

// ---- OrderClaimList ----

OrderClaimList::OrderClaimList() : ABaseFormView("OrderClaimList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kNew, kDelete}) Controls().AddButton(id);
}

// Links both ways: the list passes the selected claim to the form, and the form tells the list
// which claim it saved.
void OrderClaimList::SetExpandView(OrderClaimExpand *form) {
    form_ = form;
    if (form_) form_->SetListView(this);
}

// A window of another type gives null; the list then works without a form, as each use of form_
// tests it.
void OrderClaimList::LinkLowerView(UiWindow *lower) { SetExpandView(dynamic_cast<OrderClaimExpand *>(lower)); }

AListBox *OrderClaimList::List() { return GetAListBox(kList); }

void OrderClaimList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    // Only the first time; a later call must not empty a list already loaded.
    if (first) ClearList();
}

void OrderClaimList::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kNew, kDelete}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

// Reads the order first for its status, then its claims. On each failure the list is cleared, so
// that claims of an order shown before do not stay on screen. The form is enabled at the start
// because ClearList disables it.
void OrderClaimList::Refresh() {
    EnableForm(1);
    if (!haveOrder()) {
        ClearList();
        return;
    }
    const PurveyorSettings &s = *settings();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0503::Instance()->Get(out, s.library, s.orderDocument, s.orderSequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearList();
        return;
    }
    const C0503Message &order = RequestC0503::Instance()->Record().Msg();
    // Copied out of the shared request's record; only the first three characters form the status.
    status_ = field(order.f103, sizeof order.f103).substr(0, 3);
    // A closed order asks first; any answer other than 1 leaves the pane empty and sends no
    // request for the claims.
    if (status_ == "CLS" && ::ShowMessage(this, "OrderStatusCLS", "") != 1) {
        ClearList();
        return;
    }
    ServerWaitScope wait2;
    RequestC0162::Instance()->Send(out, s.library, s.orderDocument, s.orderSequence);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearList();
        return;
    }
    ShowLines();
    if (AListBox *list = List(); list && list->Count() > 0) list->SetSelection(0);
    // Called directly so that the form below loads the first claim, or is cleared if the order has
    // none.
    OnSelChange();
}

void OrderClaimList::ShowLines() {
    AListBox *list = List();
    if (!list) return;
    list->ClearLines();
    const RequestC0162 &request = *RequestC0162::Instance();
    if (request.line_count > 0 && request.lines[0]) list->SetCaptionLine(request.lines[0]);
    for (int32_t i = 1; i < request.line_count; ++i)
        if (request.lines[i]) list->AddLine(ShownClaimDates(request.lines[i]));
}

// Takes key_ from the selected line and has the form load that claim, so each call with a valid
// key costs a request to Server. Without a selection the key is reset.
void OrderClaimList::OnSelChange() {
    AListBox *list = List();
    const int selected = list ? list->Selection() : -1;
    std::string text;
    if (list && selected >= 0 && selected < list->Count()) list->GetLineKey(&text, selected);
    ClaimLineKey::Parse(&key_, text.empty() ? nullptr : text.c_str());
    UpdateButtons();
    if (form_) form_->SetRecord(key_.doc_number, key_.order_sequence, key_.claim_sequence);
}

void OrderClaimList::UpdateButtons() {
    AListBox *list = List();
    if (UiWindow *w = Item(kNew)) w->Enable(true);
    if (UiWindow *w = Item(kDelete)) w->Enable(list && list->Count() > 0 && list->Selection() >= 0);
}

// While a new claim is being entered the list is disabled, so the selection cannot change under
// it. ReselectLine enables it again after the save or the cancel. If StartNew returns 0, the list
// stays usable.
void OrderClaimList::OnNew() {
    if (!PaneButtonUsable(Item(kNew))) return;
    if (form_ && form_->StartNew() == 1) EnableForm(0);
}

// Deletes the claim on Server first and takes out its line only after that succeeded, so a refused
// delete leaves the list as it was. The other lines are not read again.
void OrderClaimList::OnDelete() {
    if (!PaneButtonUsable(Item(kDelete))) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0163::Instance()->Delete(out, PaneLibrary(), key_.doc_number, key_.order_sequence, key_.claim_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    AListBox *list = List();
    if (!list) return;
    const int was = list->Selection();
    list->DeleteLine(was);
    // The line above takes over the selection: after index 3 comes index 2, after index 1 or 0
    // comes index 0.
    if (list->Count() > 0) list->SetSelection(was - 1 > 0 ? was - 1 : 0);
    FocusPaneWindow(list);
    OnSelChange();
    SetOverviewText("", nullptr, 0);
}

// The way back from the form to the list. Claim 0 means a cancelled new claim: nothing was stored,
// so the list is not read again and the form just gets the selected claim back. Any other number
// reloads the list and looks for the claim in it.
void OrderClaimList::ReselectLine(int32_t claim) {
    ActivatePurveyorPaneRow(0);
    // Undoes the disabling done by OnNew.
    EnableForm(1);
    AListBox *list = List();
    if (claim == 0) {
        FocusPaneWindow(list);
        OnSelChange();
        return;
    }
    SetOverviewText("", nullptr, 0);
    const PurveyorSettings *s = settings();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0162::Instance()->Send(out, PaneLibrary(), s ? s->orderDocument : 0, s ? s->orderSequence : 0);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearList();
        return;
    }
    ShowLines();
    if (list) {
        for (int i = 0; i < list->Count(); ++i) {
            std::string text;
            list->GetLineKey(&text, i);
            OrderClaimKey key{};
            ClaimLineKey::Parse(&key, text.c_str());
            // Found by its claim number, not by position, because the reloaded list may have a
            // different order or length.
            if (key.claim_sequence == claim) {
                list->SetSelection(i);
                break;
            }
        }
    }
    // Also loads the saved claim into the form, which brings the form back from new mode to update
    // mode.
    OnSelChange();
    FocusPaneWindow(list);
}

// The order matters: OnSelChange resets the key but switches New on, so the list is disabled only
// after it. The form comes last, to end up blank and disabled too.
void OrderClaimList::ClearList() {
    if (AListBox *list = List()) list->ClearLines();
    OnSelChange();
    EnableForm(0);
    if (form_) form_->ClearForm();
}

bool OrderClaimList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        if (id == kNew) {
            OnNew();
            return true;
        }
        if (id == kDelete) {
            OnDelete();
            return true;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- OrderClaimExpand ----

OrderClaimExpand::OrderClaimExpand() : ABaseFormView("OrderClaimExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    ControlTable &c = Controls();
    c.AddCheck(kSendClaim);
    c.AddExpandEdit(kFormat, "", 2, kExpandTemplateS, "PURVEYOR-CLAIM-FORMAT", nullptr, 0);
    c.AddDateEdit(kClaimDate);
    c.AddEdit(kClaimText, 200);
    c.AddDateEdit(kReplyDate);
    c.AddExpandEdit(kReplyText, "", 200, kExpandTemplateM, "VENDOR-CLAIM-REPLY", nullptr, 0);
    c.AddCheck(kUpdateEda);
    c.AddDateEdit(kExpected);
    c.AddGroup(6261);
    c.AddGroup(kSaveInfo);
    c.AddButton(IDOK);
    c.AddButton(IDCANCEL);
    // The first text is for a stored claim and the second for a new one; ShowAltText1 and
    // ShowAltText2 choose between them.
    SetAlternativeTexts(IDOK, "Update", "Add");
    // Update and Cancel form linked group 0, which SetRecord switches off until something changes
    // and StartNew switches on at once.
    LinkControls(0, IDOK, -1);
    LinkControls(0, IDCANCEL, -1);
}

void OrderClaimExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {int(kTabs), int(kSendClaim), int(kFormat), int(kClaimDate), int(kClaimText), int(kReplyDate),
                   int(kReplyText), int(kUpdateEda), int(kExpected), 6261, int(kSaveInfo), 6872, 6865, 6876, 6866,
                   6868, int(kExpectedLabel), int(IDOK), int(IDCANCEL)})
        SetControlState(id, 0);
    ShowScreen(0);
    // The form stays blank and disabled until the list hands it a claim or starts a new one.
    ClearForm();
}

void OrderClaimExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // A control's place in this array is its slot number, so the order counts, and the loop's 8
    // must match the number of entries.
    const int positions[] = {kClaimDate, kClaimText, kReplyDate, kReplyText, kFormat, kExpected, kUpdateEda, kSendClaim};
    for (int i = 0; i < 8; ++i) SetSlotData(positions[i], i);
}

// Dates are plain numbers here, and 0 stands for no date.
void OrderClaimExpand::SetDate(int id, long date) {
    if (auto *e = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) e->SetDateValue(date);
}

long OrderClaimExpand::Date(int id) {
    auto *e = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE));
    return e ? e->GetDateValue() : 0;
}

bool OrderClaimExpand::Checked(int id) {
    UiWindow *w = Item(id);
    return w && w->Check() == 1;
}

void OrderClaimExpand::SetChecked(int id, bool on) {
    if (UiWindow *w = Item(id)) w->SetCheck(on ? 1 : 0);
}

// Shows a stored claim read fresh from Server; 1 when shown, 0 when there is nothing to show or
// the read failed. The mode is set before the early returns because ClearForm calls ShowRecord,
// which fills the fields by mode.
int OrderClaimExpand::SetRecord(int32_t document, int32_t sequence, int32_t claim) {
    EnableForm(1);
    key_ = {document, sequence, claim};
    mode_ = kUpdate;
    const std::string lib = PaneLibrary();
    if (lib.empty() || document == 0 || claim == 0) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(0);
    ShowModeCaption(1, nullptr);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0163::Instance()->Get(out, lib, document, sequence, claim);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    // The fields are filled before the linked buttons are armed, so that the filling does not
    // count as a change by the user.
    ShowRecord();
    ShowAltText1(IDOK);
    // Update and Cancel come on with the user's first change.
    ArmLinkedControls();
    return 1;
}

// Prepares the form for a new claim without asking Server; the defaults come from ShowRecord, so
// the mode has to be set before it. Returns 1 when the form is ready, which tells the list to
// disable itself, and 0 without a library.
int OrderClaimExpand::StartNew() {
    EnableForm(1);
    key_ = {};
    if (PaneLibrary().empty()) {
        ClearForm();
        return 0;
    }
    // On from the start, because a new claim may be stored with its defaults unchanged.
    EnableLinkedControls(1);
    ActivatePurveyorPaneRow(1);
    mode_ = kNewMode;
    ShowModeCaption(2, "NewMode");
    FocusFirstControl();
    ShowRecord();
    ShowAltText2(IDOK);
    return 1;
}

// Fills the fields from the shared C0163 record in update mode and with defaults in new mode. The
// recomputation box and the expected date go together in both: box off and date open for a stored
// claim, box on and date locked for a new one. Both are shown only for orders of type "M".
void OrderClaimExpand::ShowRecord() {
    const bool monograph = monographOrder();
    for (int id : {int(kUpdateEda), int(kExpected), int(kExpectedLabel), int(kSaveInfo)})
        if (UiWindow *w = Item(id)) w->Show(monograph);
    const C0163Message &m = RequestC0163::Instance()->Claim();
    UiWindow *format = Item(kFormat);
    UiWindow *expected = Item(kExpected);
    if (mode_ == kUpdate) {
        // The claim's own format, not the new-claim default.
        const std::string stored = field(m.claim_format, sizeof m.claim_format);
        // A claim stored without a format is shown with "01".
        if (format) format->SetText(stored.empty() ? "01" : stored);
        SetDate(kReplyDate, std::atol(m.vendor_reply_date));
        if (UiWindow *w = Item(kReplyText)) w->SetText(field(m.vendor_reply, sizeof m.vendor_reply));
        if (UiWindow *w = Item(kClaimText)) w->SetText(field(m.claim_text, sizeof m.claim_text));
        SetDate(kExpected, std::atol(m.expected_arrival_date));
        SetDate(kClaimDate, std::atol(m.claim_date));
        SetChecked(kUpdateEda, false);
        // Saving a change to a stored claim sends nothing unless the user ticks the box again.
        SetChecked(kSendClaim, false);
        if (format) format->Enable(false);
        if (expected) {
            expected->Enable(true);
            expected->SetReadOnlyStyle(false);
        }
    } else {
        if (format) format->SetText("01");
        SetDate(kReplyDate, 0);
        SetDate(kExpected, 0);
        for (int id : {int(kReplyText), int(kClaimText)})
            if (UiWindow *w = Item(id)) w->SetText("");
        // A new claim is dated today; the user may change it.
        SetDate(kClaimDate, ControlDates().TodayNumber());
        SetChecked(kUpdateEda, true);
        SetChecked(kSendClaim, true);
        if (format) format->Enable(true);
        if (expected) {
            expected->Enable(false);
            expected->SetReadOnlyStyle(true);
        }
    }
}

// Ticking Send opens the format, ticks the recomputation box and locks the expected date, as for a
// new claim. Unticking only locks the format and leaves the recomputation as it is.
void OrderClaimExpand::OnSendClaimClicked() {
    UiWindow *format = Item(kFormat);
    if (Checked(kSendClaim)) {
        if (format) format->Enable(true);
        SetChecked(kUpdateEda, true);
        if (UiWindow *w = Item(kExpected)) {
            w->Enable(false);
            w->SetReadOnlyStyle(true);
        }
    } else if (format) {
        format->Enable(false);
    }
}

// The expected date is either recomputed or typed, never both: ticking the box locks and empties
// the field, unticking opens it for typing.
void OrderClaimExpand::OnUpdateEdaClicked() {
    UiWindow *expected = Item(kExpected);
    if (!expected) return;
    if (Checked(kUpdateEda)) {
        expected->Enable(false);
        expected->SetReadOnlyStyle(true);
        SetDate(kExpected, 0);
    } else {
        expected->Enable(true);
        expected->SetReadOnlyStyle(false);
    }
}

// Moves the fields into the shared C0163 record, which Save then sends. Each text is cut to its
// limit and also bounded by the size of its record field.
void OrderClaimExpand::ReadForm() {
    RequestC0163 &request = *RequestC0163::Instance();
    // A new claim must not carry over anything from the claim read last. An update keeps the
    // record, so fields the form does not show go back as they were read.
    if (mode_ == kNewMode) request.Record().Blank();
    C0163Message &m = request.Claim();
    // Dates go out as eight digits with leading zeros; no date, 0, becomes 00000000.
    std::snprintf(m.vendor_reply_date, sizeof m.vendor_reply_date, "%08ld", Date(kReplyDate));
    const std::string reply = Item(kReplyText) ? Item(kReplyText)->Text() : "";
    std::snprintf(m.vendor_reply, sizeof m.vendor_reply, "%.200s", reply.c_str());
    std::snprintf(m.expected_arrival_date, sizeof m.expected_arrival_date, "%08ld", Date(kExpected));
    std::snprintf(m.claim_date, sizeof m.claim_date, "%08ld", Date(kClaimDate));
    const std::string format = Item(kFormat) ? Item(kFormat)->Text() : "";
    std::snprintf(m.claim_format, sizeof m.claim_format, "%.2s", format.c_str());
    const std::string text = Item(kClaimText) ? Item(kClaimText)->Text() : "";
    std::snprintf(m.claim_text, sizeof m.claim_text, "%.200s", text.c_str());
    // A hidden box (an order of another type than "M") asks for no recomputation.
    const bool eda = monographOrder() && Checked(kUpdateEda);
    std::snprintf(m.update_eda, sizeof m.update_eda, "%s", eda ? "Y" : "N");
}

// Stores the form: an update replaces the claim in key_, a new one is created by the print
// request. On success the claim's letter is printed if asked for, and the list reloads and selects
// the claim.
void OrderClaimExpand::Save() {
    if (!PaneButtonUsable(Item(IDOK))) return;
    HideBubble();
    ReadForm();
    // Read before the request because ShowRecord below sets the box anew according to the mode.
    const bool send = Checked(kSendClaim);
    RequestC0163 &request = *RequestC0163::Instance();
    const std::string lib = PaneLibrary();
    RequestResult out;
    if (mode_ == kUpdate) {
        ServerWaitScope wait;
        request.Replace(out, lib, key_.doc_number, key_.order_sequence, key_.claim_sequence, send);
    } else {
        // The letter's own parameters go with the request, and the letter is printed with them.
        const PrintSelection letter = SelectPurveyorPrintout("ClaimLetter");
        // StartNew emptied key_, so a new claim takes its document and sequence from the current
        // order in the settings.
        const PurveyorSettings *s = settings();
        ServerWaitScope wait;
        request.Print(out, lib, s ? s->orderDocument : 0, s ? s->orderSequence : 0, letter, send);
    }
    // A refused save keeps what the user typed.
    if (out.error_code == 20) {
        GoPosition(out.error_control_id, ReplyErrorText(out));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Taken from the record now, because ReselectLine makes the form read a claim again, which
    // overwrites the shared record.
    const int32_t claim = request.Claim().claim_sequence;
    ShowRecord();
    if (send) FetchAndPrintPurveyor(lib, field(request.print_file_name.c_str(), request.print_file_name.size()));
    if (list_) list_->ReselectLine(claim);
}

// For a stored claim the record is read again, which drops the typed changes. For a new one the
// list is enabled again and its selected claim returns to the form.
void OrderClaimExpand::OnCancelClaim() {
    if (!PaneButtonUsable(Item(IDCANCEL))) return;
    if (mode_ == kUpdate) SetRecord(key_.doc_number, key_.order_sequence, key_.claim_sequence);
    else if (list_) list_->ReselectLine(0);
}

// Blanks the shared record and shows it, so no values of the last claim remain in the fields or in
// the request. Disabling comes last because ShowRecord enables some fields by itself.
void OrderClaimExpand::ClearForm() {
    ShowModeCaption(0, nullptr);
    RequestC0163::Instance()->Record().Blank();
    ShowRecord();
    ShowAltText1(IDOK);
    EnableForm(0);
}

bool OrderClaimExpand::OnCommand(int id, int code) {
    // A confirmed value is treated like a click, so both reach the same handlers.
    if (code == UI_BN_CLICKED || code == kNotifyValueConfirmed) {
        switch (id) {
        case IDOK: Save(); return true;
        case IDCANCEL: OnCancelClaim(); return true;
        case kSendClaim: OnSendClaimClicked(); return true;
        case kUpdateEda: OnUpdateEdaClicked(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
