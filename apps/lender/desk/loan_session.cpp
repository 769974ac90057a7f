// The loan desk (loan_session.h).
#include "apps/lender/desk/loan_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_panes.h"
#include "apps/lender/desk/magnetic_media.h"
#include "apps/lender/desk/renewals.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/host_steps.h"
#include "client/frame/screen_tabs.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/text/messages.h"

namespace {

// The texts come from fixed-width fields, which may be padded with blanks or NUL characters; both
// are cut, and a text of nothing else becomes empty.
std::string CutBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// A fixed part of a flag's text, cut of its trailing blanks.
std::string TextPart(const std::string &text, size_t from, size_t width) {
    return from < text.size() ? CutBlanks(text.substr(from, width)) : "";
}

long KeyNumber(const std::string &key, size_t from, size_t width) {
    // Zero stands for "no number": a key that ends too early, or a field with a blank or letter in
    // it, gives 0, which KeyOf takes for a missing document. A field of "000012345" gives 12345.
    // The widest field read is nine digits, so the result fits an int32_t.
    if (from >= key.size()) return 0;
    std::string digits = key.substr(from, width);
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// What a loan line carries beside its text: the loan itself, for a line whose key does not
// hold the whole loan key (Server's receipt lines may name the loan by another key).
struct LoanLineData {
    // The list keeps this struct as raw bytes and KeyOf copies it back with memcpy, so it must
    // hold plain values only: no std::string and no pointers. The patron id has room for 12
    // characters and the closing NUL.
    int32_t document = 0, sequence = 0, dueDate = 0, dueHour = 0;
    char patronId[13] = "";
};

// The reply's failed checks as an override list.
OverrideList ReplyList(const char *field) { return OverrideList::FromText(std::string(field, OverrideList::kLength)); }

// The loan list's column titles over the segments of Server's loan line (due date, item,
// title): one caption segment per segment of the line, its width kept.
std::string LoanCaptionLine(const std::string &line) {
    if (line.size() < 4) return "";
    static const char *const kTitles[] = {"Column.Due", "Column.Item", "Column.Title"};
    // The first four characters of the loan line are taken over unchanged as the start of the
    // caption line.
    std::string caption = line.substr(0, 4);
    const int n = ScreenLineSegmentCount(line.c_str());
    for (int i = 0; i < n; ++i) {
        int length = 0, width = 0;
        if (!ScreenLineSegmentWidth(line.c_str(), i, &length, &width)) break;
        std::string title = i < 3 ? HostWindowText("LoanSession", kTitles[i]) : std::string();
        // A segment past the third, or one without a title text, still gets a blank, so that the
        // caption keeps as many segments as the line and the columns stay aligned.
        if (title.empty()) title = " ";
        char head[32];
        // The leading count covers the whole segment: 4 digits of length, 3 of width and the 6
        // characters "L01C01" make 13, plus the title. "Due" at width 12 gives "0016012L01C01Due".
        // The modulo keeps the width within its three digits.
        std::snprintf(head, sizeof head, "%04d%03dL01C01", int(13 + title.size()), width % 1000);
        caption += head + title;
    }
    return caption;
}

}  // namespace

LoanSession::LoanSession() : ABaseFormView("LoanSession", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    for (int id : {int(kLoans), int(kChecks)}) {
        auto list = std::make_unique<AListBox>(this, id);
        // The loans made get column titles; the check lines are read as sentences.
        if (id == kChecks) list->DisableCaption();
        AddControl(id, std::move(list), BDLG_ALISTBOX);
    }
    for (int id : {int(kPrintSession), int(kChangeDate), int(kNote), int(kOverrideUser), int(kOverrideLoan),
                   int(kCancelLoan)})
        Controls().AddButton(id);
}

LoanSession::~LoanSession() = default;

void LoanSession::OnInitialUpdate() {
    // Asked before the base class does its own initial update, so that a repeated call stops at
    // the return below and does not make the devices again.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    device_ = std::make_unique<MagneticMediaDevice>();
    rfid_ = std::make_unique<RfidReader>();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Screen 0 holds the loans made and screen 1 the failed checks. Of the three buttons on
        // screen 1, OnShowScreen then shows those that fit the kind of check.
        tabs->SetFormControlsState(0, {kLoans, kPrintSession, kChangeDate, kNote});
        tabs->SetFormControlsState(1, {kChecks, kOverrideUser, kOverrideLoan, kCancelLoan});
    }
    ShowScreen(FirstScreen());
    HideChecks();
    OnSelChange();
}

void LoanSession::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the lists: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kLoans), int(kChecks)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kPrintSession), int(kChangeDate), int(kNote), int(kOverrideUser), int(kOverrideLoan),
                   int(kCancelLoan)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
}

std::string LoanSession::Library() const {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : "";
}

bool LoanSession::Usable(int id) {
    // The button handlers ask this first, so a command that arrives while its button is hidden or
    // disabled does nothing.
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void LoanSession::ShowButton(int id, bool shown) {
    if (UiWindow *w = Item(id)) w->Show(shown);
}

void LoanSession::PlaySound(const std::string &event) {
    if (LenderSettings *s = CurrentLenderSettings()) s->PlayEventSound(event);
}

// ---- Lending ----

void LoanSession::LoanItem() {
    LenderContext *c = CurrentLenderContext();
    LenderSettings *settings = CurrentLenderSettings();
    // Without an item barcode there is nothing to send, so the desk just gets ready for the next
    // item.
    if (!c || !settings || c->itemBarcode.empty()) {
        ReadyForNextItem();
        return;
    }
    RequestC0441 &loan = *RequestC0441::Instance();
    // The patron is the one the patron pane reported through SetLoanPatron; the context's id
    // serves only when the desk has no owner.
    const std::string patron = owner_ ? owner_->LoanPatron() : c->patronId;
    RequestResult out;
    ServerWaitScope wait;
    loan.Send(out, c->library, patron, c->itemBarcode, false);
    wait.End();
    // Kept beyond this method because DisplayChecks(0) shows this result when the refusal came
    // without check lines.
    LastRequestResult = out;
    // Status 20 is let through: it means failed checks, which are shown at the end of this method
    // and may be overridden there. Every other nonzero status ends the loan here.
    if (out.error_code != 0 && out.error_code != 20) {
        PlaySound("LoanError");
        ShowRequestResult(this, out);
        ReadyForNextItem();
        return;
    }
    // Must be set before DisplayChecks, which enables the override button by it.
    c->overridePermitted = loan.OverPermission();
    // A refusal by flag wins over the check list of a status-20 answer.
    std::string text, code;
    // An item that is still on loan goes on only if its return was both allowed and done; either
    // flag missing ends the loan with its own message.
    if (loan.HasFlag("ON-LOAN", nullptr, nullptr)) {
        if (!loan.HasFlag("RETURN-ALLOWED", nullptr, nullptr)) {
            ::ShowMessage(this, "ReturnDuringLoan", "");
            ReadyForNextItem();
            return;
        }
        if (!loan.HasFlag("RETURN-DONE", nullptr, nullptr)) {
            ::ShowMessage(this, "ReturnFailDuringLoan", "");
            ReadyForNextItem();
            return;
        }
    }
    // The flag's text comes back even though the flag is not set: the first 5 characters and the
    // 95 after them fill the two parts of the message.
    if (!loan.HasFlag("LOAN-ENABLED", &text, &code)) {
        PlaySound("LoanDenied");
        ::ShowMessage(this, "LoanDenied", "s s", {TextPart(text, 0, 5), TextPart(text, 5, 95)});
        ReadyForNextItem();
        return;
    }
    if (loan.HasFlag("CLAIMED", nullptr, nullptr)) {
        PlaySound("ClaimReturn");
        ::ShowMessage(this, "ClaimLoan", "");
        ReadyForNextItem();
        return;
    }
    if (loan.HasFlag("LOST", nullptr, nullptr)) {
        PlaySound("LostReturn");
        ::ShowMessage(this, "LostLoan", "");
        ReadyForNextItem();
        return;
    }
    if (loan.HasFlag("ON-HOLD", nullptr, nullptr)) {
        PlaySound("OnHold");
        ::ShowMessage(this, "ItemOnHold", "");
        ReadyForNextItem();
        return;
    }
    // No loan was made yet. The desk waits on the check screen until OnOverrideLoan sends the loan
    // again or OnCancelLoan drops it.
    if (out.error_code == 20) {
        DisplayChecks(0);
        return;
    }
    ShowLoanNotes(false);
    // Reached only with status 0 and no refusing flag, so the list line, receipt, log and devices
    // follow a loan that Server has made.
    OnLoanSuccess();
}

// Shows the messages that go with a completed loan, each only when its flag is in the reply and
// its setting is on. The flags are read from the shared C0441 request, so this has to run before
// another loan is sent.
void LoanSession::ShowLoanNotes(bool override_order) {
    LenderSettings *settings = CurrentLenderSettings();
    if (!settings) return;
    RequestC0441 &loan = *RequestC0441::Instance();
    std::string text, code;
    auto note = [&] {
        if (loan.HasFlag("LENDER-NOTE", &text, &code) && settings->loanCirculationNote)
            ::ShowMessage(this, "LoanNote", "s", {CutBlanks(text)});
    };
    auto process = [&] {
        if (loan.HasFlag("PROCESS-STATUS", &text, &code) && settings->loanProcessStatus)
            ::ShowMessage(this, "LoanProcessStatus", "s s", {TextPart(text, 0, 2), TextPart(text, 2, 98)});
    };
    auto requested = [&](bool sound) {
        if (loan.HasFlag("REQUESTED", nullptr, nullptr) && settings->wantRequestedMessage) {
            if (sound) PlaySound("ItemRequested");
            ::ShowMessage(this, "ItemRequested", "");
        }
    };
    // The override shows the requested item before the process status, and without a sound.
    note();
    if (override_order) {
        requested(false);
        process();
    } else {
        process();
        requested(true);
    }
}

void LoanSession::OnLoanSuccess() {
    LenderContext *c = CurrentLenderContext();
    LenderSettings *settings = CurrentLenderSettings();
    RequestC0441 &loan = *RequestC0441::Instance();
    if (AListBox *list = GetAListBox(kLoans); list && !loan.LoanLines().empty()) {
        // The line carries its own loan data because its text key may be too short for KeyOf,
        // which then reads these bytes instead.
        LoanLineData data;
        data.document = loan.DocNumber();
        data.sequence = loan.ItemSequence();
        std::snprintf(data.patronId, sizeof data.patronId, "%s",
                      LenderContext::PatronIdOf(std::to_string(BorrowerNumber(loan.BorrowerId()))).c_str());
        // The column titles are built from the segments of the first loan line, as the widths are
        // not known before one has arrived. Later lines reuse them.
        if (list->Count() == 0 || list->CaptionLine().empty())
            list->SetCaptionLine(LoanCaptionLine(loan.LoanLines().front()));
        list->AddLine(loan.LoanLines().front(), &data, int(sizeof data));
        list->SetSelection(list->Count() - 1);
        // Called directly after the selection is set, so that the buttons and the overview text
        // follow the new line.
        OnSelChange();
    }
    // Value 1 prints a receipt for each loan as it is made; value 2 waits for ClearLoanList and
    // prints the whole list.
    if (settings && settings->loanPrintReceipt == 1)
        PrintLoanReceipt({{loan.BorrowerId(), loan.DocNumber(), loan.ItemSequence()}});
    if (settings && c) {
        // The log file may have been written by another run since: it is read afresh.
        settings->LoadLoanLog();
        DateFormat &dates = ControlDates();
        // The patron id as the desk keeps ids: the record number as "%011ld!".
        const std::string patron = LenderContext::PatronIdOf(std::to_string(BorrowerNumber(loan.BorrowerId())));
        // The barcode, title and name come from the desk's context, whereas document, sequence and
        // borrower come from Server's reply.
        settings->Loans().AddLoanRecord(c->itemBarcode, patron, c->patronTitle, c->patronName,
                                        loan.DocNumber(), loan.ItemSequence(), dates.TodayNumber(),
                                        dates.NowTimeNumber());
        settings->SaveLoanLog();
    }
    ReadyForNextItem();
    PlaySound("LoanSuccess");
    if (device_ && device_->HasPort()) {
        // The flag decides which of the two device calls is made for the item; without a port
        // neither is.
        if (loan.HasFlag("MAG-MEDIA", nullptr, nullptr)) device_->SendMediaSequence();
        else device_->Magnetize();
    }
    if (rfid_ && c) rfid_->CheckOut(c->library, loan.DocNumber(), loan.ItemSequence());
}

// ---- Checks ----

int LoanSession::DisplayChecks(int patron) {
    LenderContext *c = CurrentLenderContext();
    LenderSettings *settings = CurrentLenderSettings();
    // Two separate things: whether an override is allowed at all, and whether it is offered as the
    // default button. Without a context or settings both count as no.
    const bool permitted = c && c->overridePermitted;
    const bool asDefault = settings && settings->overrideAsDefault;
    AListBox *checks = GetAListBox(kChecks);
    if (checks) checks->ClearLines();
    LenderMainFrame *frame = CurrentLenderFrame();
    if (patron == 0) {
        // The entry bars are disabled first, so that no further barcode can be entered while the
        // refused loan awaits its decision.
        ResetEntryBars(1, 0);
        const std::vector<std::string> &lines = RequestC0441::Instance()->ErrorLines();
        if (lines.size() > 1) {
            if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(1);
            ShowScreen(1);
            if (checks)
                for (size_t i = 1; i < lines.size(); ++i) checks->AddLine(lines[i]);
            // Must be set before OnShowScreen, which chooses the buttons by it. The explicit call
            // is needed because ShowScreen above ran while the state was still the old one.
            check_state_ = kLoanChecks;
            OnShowScreen(1);
            if (UiWindow *b = Item(kOverrideLoan)) b->Enable(permitted);
            if (frame) frame->ActivatePaneRow(true, 1);
            // Three cases: override not the default gives the focus to Cancel; default and
            // permitted gives it to Override; default but not permitted yields 0, and neither the
            // default button nor the focus is changed.
            int focus = !asDefault ? int(kCancelLoan) : permitted ? int(kOverrideLoan) : 0;
            if (focus) {
                SetDefaultButton(focus);
                if (UiApp *app = CurrentUi())
                    if (UiWindow *b = Item(focus)) app->SetFocus(b);
            }
            PlaySound("ItemError");
            return 1;
        }
        // A refusal without check lines names what was refused: shown, then the next item.
        HideChecks();
        if (LastRequestResult.error_code != 0) ShowRequestResult(this, LastRequestResult);
        ReadyForNextItem();
        return 0;
    }
    RequestC0404 &check = *RequestC0404::Instance();
    const std::vector<std::string> &lines = check.Lines();
    if (lines.size() > 1) {
        if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(1);
        ShowScreen(1);
        if (checks)
            for (size_t i = 1; i < lines.size(); ++i) checks->AddLine(lines[i]);
        check_state_ = kPatronChecks;
        OnShowScreen(1);
        if (UiWindow *b = Item(kOverrideUser)) b->Enable(permitted);
        // With override as the default the lower row is activated, and its button gets the focus
        // if permitted. Otherwise the focus goes to the cancel button of the patron pane above.
        if (asDefault) {
            if (frame) frame->ActivatePaneRow(true, 1);
            if (permitted) {
                SetDefaultButton(kOverrideUser);
                if (UiApp *app = CurrentUi())
                    if (UiWindow *b = Item(kOverrideUser)) app->SetFocus(b);
            }
        } else if (owner_) {
            owner_->FocusCancelUser();
        }
        PlaySound("UserError");
        return 1;
    }
    HideChecks();
    return 0;
}

void LoanSession::HideChecks() {
    if (AListBox *checks = GetAListBox(kChecks)) checks->ClearLines();
    for (int id : {int(kOverrideUser), int(kOverrideLoan), int(kCancelLoan)}) ShowButton(id, false);
    // Reset before screen 0 is shown, so that a later return to screen 1 finds no check state and
    // OnShowScreen keeps all three buttons hidden.
    check_state_ = kNoChecks;
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(0);
    ShowScreen(0);
}

int LoanSession::OnShowScreen(int screen) {
    if (screen != 1) return 1;
    // A refused loan can be overridden or cancelled here; a refused patron can only be overridden
    // here, as cancelling him belongs to the patron pane.
    ShowButton(kOverrideLoan, check_state_ == kLoanChecks);
    ShowButton(kCancelLoan, check_state_ == kLoanChecks);
    ShowButton(kOverrideUser, check_state_ == kPatronChecks);
    return 1;
}

void LoanSession::SetDefaultButton(int id) {
    // The style is set on one button and taken from the other two in the same pass, so that two
    // defaults cannot remain. An id outside the three clears them all.
    for (int other : {int(kCancelLoan), int(kOverrideLoan), int(kOverrideUser)}) {
        UiWindow *b = Item(other);
        if (!b) continue;
        b->SetDefaultStyle(other == id);
    }
}

void LoanSession::OnOverrideLoan() {
    if (!Usable(kOverrideLoan)) return;
    LenderContext *c = CurrentLenderContext();
    if (!c) return;
    RequestC0441 &loan = *RequestC0441::Instance();
    // Lender sends the failed codes and force "Y"; whether they may be overridden is Server's.
    loan.MergeOverrides(ReplyList(loan.Record().Msg().buf_error));
    // The refused loan is repeated with the patron and barcode of the request itself, not with
    // what the context holds by now. Both are copied because Send works on the same shared
    // request.
    const std::string patron = loan.BorrowerId().empty() && owner_ ? owner_->LoanPatron() : loan.BorrowerId();
    const std::string barcode = loan.Barcode();
    RequestResult out;
    ServerWaitScope wait;
    loan.Send(out, c->library, patron, barcode, true);
    wait.End();
    LastRequestResult = out;
    // Stricter than LoanItem: status 20 is a failure here too, since the overrides have already
    // been sent and the check screen is not opened a second time.
    if (out.error_code != 0) {
        PlaySound("LoanError");
        ShowRequestResult(this, out);
        ReadyForNextItem();
        return;
    }
    c->overridePermitted = loan.OverPermission();
    ShowLoanNotes(true);
    OnSelChange();
    // Brings the loans screen back before OnLoanSuccess adds and selects the new line.
    HideChecks();
    OnLoanSuccess();
}

void LoanSession::OnCancelLoan() {
    if (!Usable(kCancelLoan)) return;
    // Nothing is sent to Server: the refused loan was not made, so there is nothing to undo.
    ReadyForNextItem();
    OnSelChange();
    HideChecks();
}

void LoanSession::OnOverrideUser() {
    if (!Usable(kOverrideUser)) return;
    RequestC0404 &check = *RequestC0404::Instance();
    const OverrideList failed = ReplyList(check.Record().Msg().buf_error);
    check.MergeOverrides(failed);
    // The loan request gets the same codes, so the loans that follow for this patron do not fail
    // on the checks just overridden. They stay in force until ClearLoanList clears them.
    RequestC0441::Instance()->MergeOverrides(failed);
    HideChecks();
    OnSelChange();
    ReadyForNextItem();
}

// ---- Entry bars ----

void LoanSession::ResetEntryBars(int disable, int mode) {
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    LenderFieldBar &user = frame->UserBar(), &item = frame->ItemBar();
    // A nonzero disable locks both bars and ignores the mode; their texts stay as they are.
    if (disable) {
        user.EnableEmbeddedControls(false);
        item.EnableEmbeddedControls(false);
        return;
    }
    user.EnableEmbeddedControls(true);
    item.EnableEmbeddedControls(true);
    UiApp *app = CurrentUi();
    // Modes 0 and 2 empty the item bar and focus it, 1 does the same for the patron bar, and 3
    // empties both and focuses the patron bar. Any other mode only enables the bars.
    if (mode == 0 || mode == 2) {
        item.SetEditTexts("", "");
        if (app && item.Edit()) app->SetFocus(item.Edit());
    } else if (mode == 1) {
        user.SetEditTexts("", "");
        if (app && user.Edit()) app->SetFocus(user.Edit());
    } else if (mode == 3) {
        item.SetEditTexts("", "");
        user.SetEditTexts("", "");
        if (app && user.Edit()) app->SetFocus(user.Edit());
    }
    frame->ClearFocusHighlight(false, false);
}

// ---- The loan list ----

bool LoanSession::KeyOf(int index, LineKey *key) {
    AListBox *list = GetAListBox(kLoans);
    // A list without a selection gives index -1, so callers may pass Selection() straight in.
    if (!list || index < 0 || index >= list->Count()) return false;
    std::string text;
    // 69 is where the last key field ends: the due hour starts at 65 and is 4 wide. Any shorter
    // key would lose a part, so the whole loan is then taken from the line's data.
    if (list->GetLineKey(&text, index) < 0 || text.size() < 69) {
        // No whole loan key: the loan the line was made for.
        std::vector<char> bytes;
        int length = 0;
        // The size must match exactly before the bytes are copied into the struct; a line added
        // without loan data is refused here.
        if (!list->GetLineData(&bytes, &length, index) || length != int(sizeof(LoanLineData))) return false;
        LoanLineData data;
        std::memcpy(&data, bytes.data(), sizeof data);
        data.patronId[sizeof data.patronId - 1] = 0;
        key->document = data.document;
        key->sequence = data.sequence;
        key->dueDate = data.dueDate;
        key->dueHour = data.dueHour;
        key->patronId = data.patronId;
        return key->document != 0;
    }
    // Fixed places in the key: document at 0 (9 wide), sequence at 9 (6), patron at 15 (12), due
    // date at 57 (8), due hour at 65 (4). A key that starts "000012345000010" is document 12345,
    // sequence 10.
    key->document = int32_t(KeyNumber(text, 0, 9));
    key->sequence = int32_t(KeyNumber(text, 9, 6));
    key->patronId = text.size() > 15 ? CutBlanks(text.substr(15, 12)) : "";
    key->dueDate = int32_t(KeyNumber(text, 57, 8));
    key->dueHour = int32_t(KeyNumber(text, 65, 4));
    // Document 0 is what KeyNumber gives for an unreadable field, so it counts as no loan; the key
    // may be partly filled by then and must not be used after false.
    return key->document != 0;
}

void LoanSession::OnSelChange() {
    AListBox *list = GetAListBox(kLoans);
    int index = list ? list->Selection() : -1;
    for (int id : {int(kPrintSession), int(kChangeDate), int(kNote)})
        if (UiWindow *b = Item(id)) b->Enable(index >= 0);
    LineKey key;
    if (index >= 0 && KeyOf(index, &key)) {
        int32_t document = key.document;
        SetOverviewText(Library(), &document, 1);
    } else {
        // No selection, or a line without a usable key, empties the overview instead of leaving
        // the previous loan's there.
        SetOverviewText("", nullptr, 1);
    }
}

void LoanSession::OnNote() {
    if (!Usable(kNote)) return;
    AListBox *list = GetAListBox(kLoans);
    LineKey key;
    if (!list || !KeyOf(list->Selection(), &key)) return;
    RequestC0423 &notes = *RequestC0423::Instance();
    const std::string library = Library();
    if (CallServer(this, [&](RequestResult &out) { notes.Get(out, library, key.document, key.sequence); }) != 0)
        return;
    // A reference into the request's own record: Get filled the two notes, the dialog changes them
    // there, and Put sends that same record.
    C0423Message &m = notes.Record().Msg();
    // The two notes are edited in place; Cancel leaves them unsent.
    if (AskTwoTexts(this, "LoanNote", m.note1, 30, m.note2, 30) != 1) return;
    CallServer(this, [&](RequestResult &out) { notes.Put(out, library, key.document, key.sequence); });
}

void LoanSession::OnChangeDate() {
    if (!Usable(kChangeDate)) return;
    AListBox *list = GetAListBox(kLoans);
    LineKey key;
    int index = list ? list->Selection() : -1;
    if (!list || !KeyOf(index, &key)) return;
    RequestC0445 &renewal = *RequestC0445::Instance();
    C0445Message &m = renewal.Record().Msg();
    // The renewal dialog gets the loan through the shared C0445 request, so document, sequence and
    // present due date have to be in its record before RunLoanExtend.
    m.doc_number = key.document;
    m.item_sequence = key.sequence;
    PutNumberText(m.due_date, 8, key.dueDate);
    PutNumberText(m.due_hour, 4, key.dueHour);
    // After an answer of 2, or when no new line came back, the list keeps its old line.
    if (RunLoanExtend(this) == 2) return;
    if (renewal.DataLines().empty()) return;
    LoanLineData data;
    data.document = key.document;
    data.sequence = key.sequence;
    // The new due date goes with the line, so that a second change starts from it even when the
    // key of the new line is too short to hold it.
    data.dueDate = renewal.DueDate();
    data.dueHour = renewal.DueHour();
    std::snprintf(data.patronId, sizeof data.patronId, "%s", key.patronId.c_str());
    // The line is replaced at the same index, which keeps the order of the loans. The selection is
    // then set again because the selected line was the one deleted.
    list->DeleteLine(index);
    list->InsertLine(renewal.DataLines().front(), index, &data, int(sizeof data));
    list->SetSelection(index);
    OnSelChange();
}

void LoanSession::PrintLoanList() {
    AListBox *list = GetAListBox(kLoans);
    if (!list || list->Count() == 0) return;
    std::vector<ReceiptEntry> entries;
    for (int i = 0; i < list->Count(); ++i) {
        LineKey key;
        // A line whose loan cannot be told is left off the receipt; the others are still printed.
        if (KeyOf(i, &key)) entries.push_back({key.patronId, key.document, key.sequence});
    }
    PrintLoanReceipt(entries);
}

void LoanSession::PrintLoanReceipt(const std::vector<ReceiptEntry> &entries) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        // Server would write a receipt that nobody fetches.
        std::fprintf(stderr, "lender: LoanReceipt without a print utility, nothing printed\n");
        return;
    }
    const std::string library = Library();
    RequestC0443 &receipt = *RequestC0443::Instance();
    // One request holds 200 loans: a longer list is printed as several receipts, in order.
    for (size_t from = 0; from < entries.size(); from += kReceiptEntries) {
        // The request object is shared and still holds the previous batch, so it is emptied for
        // each one. A list of 450 loans goes out as 200, 200 and 50.
        receipt.ClearLoans();
        for (size_t i = from; i < entries.size() && i < from + kReceiptEntries; ++i)
            receipt.AddLoan(entries[i].patronId, entries[i].document, entries[i].sequence);
        print->SelectPrintoutParams("LoanReceipt");
        // A failed request ends the whole run: receipts already printed stay, and the remaining
        // batches are not tried.
        if (CallServer(this, [&](RequestResult &out) { receipt.Send(out, library, LenderPrintParams(*print)); }) != 0)
            return;
        print->FetchAndPrint(library, receipt.PrintFile(), true);
    }
}

void LoanSession::ClearLoanList() {
    LenderSettings *settings = CurrentLenderSettings();
    // The receipt has to be printed before the lines are cleared, as PrintLoanList takes its
    // entries from the list.
    if (settings && settings->loanPrintReceipt == 2) PrintLoanList();
    // The overrides were granted for the patron whose loans are being cleared and must not carry
    // over to the next one.
    RequestC0441::Instance()->ClearOverrides();
    if (AListBox *list = GetAListBox(kLoans)) list->ClearLines();
    OnSelChange();
    HideChecks();
}

// ---- Messages ----

bool LoanSession::OnCommand(int id, int code) {
    if (id == kLoans && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kPrintSession:
            // The other handlers test their button themselves; for this one the test is made here.
            // The click counts as handled even when the button is not usable.
            if (Usable(kPrintSession)) OnPrintSession();
            return true;
        case kChangeDate: OnChangeDate(); return true;
        case kNote: OnNote(); return true;
        case kOverrideUser: OnOverrideUser(); return true;
        case kOverrideLoan: OnOverrideLoan(); return true;
        case kCancelLoan: OnCancelLoan(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t LoanSession::OnMessage(const UiEvent &event) {
    // The screen number travels in wparam, so a switch of screen that arrives as a message sets
    // the check buttons just as DisplayChecks does by its direct call.
    if (event.message == kMsgShowScreen) return OnShowScreen(int(event.wparam));
    return ABaseFormView::OnMessage(event);
}
