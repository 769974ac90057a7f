// The hold-delete utilities (hold_delete.h).
#include "apps/lender/patron/hold_delete.h"

#include <cstdio>
#include <memory>

#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/patron/hold_update.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/fields.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Deletes holds in two ways: one at a time from the list of an item's holds, or in bulk by dates,
// statuses and sublibrary. UtilDeleteHold asks for a barcode and fetches the holds in its
// constructor, and RunHoldDeleteUtility reads the resulting status to run the dialog, ask again or
// stop. The list is filled from the shared C0454 reply, so after a deletion, a letter or an update
// the code runs Reload and then Fill. keys_ and selected_ tie the chosen line to its hold.
// DeleteHolds sends one request and reports the counts.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

// One request in the server wait, kept as the last result; a failure shown over owner.
template <typename Call> bool call(UiWindow *owner, Call &&send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    // The wait ends before a failure is shown, and the result is stored first, so
    // LastRequestResult already holds it while the message is up.
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 0) return true;
    KeepAndShowRequestResult(owner, out);
    return false;
}

// A date of the edit as the 8 digits of a valid YYYYMMDD number; "00000000" when empty or not
// a date, which Server takes as no criterion.
std::string dateCriterion(ABaseDialog &dialog, int id) {
    ADateEdit *d = dialog.GetDateEdit(id);
    long value = d ? d->GetDateValue() : 0;
    // The number is taken apart as YYYYMMDD: 20240315 gives day 15 and month 3, while 20241305 has
    // month 13 and becomes "00000000". A missing edit counts as 0 and ends the same way.
    const long day = value % 100, month = value / 100 % 100;
    if (value < 10000101 || value > 99991231 || month < 1 || month > 12 || day < 1 || day > 31) value = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%08ld", value);
    return text;
}

template <size_t N> void put(char (&field)[N], const std::string &text) {
    // The field's size comes from its array type, so it needs no argument; a longer text is cut to
    // N - 1 characters, which leaves room for the ending zero.
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

}  // namespace

// ---- UtilDeleteHold ----

UtilDeleteHold::UtilDeleteHold(UiWindow *parent, int *status) : ABaseDialog(parent, "UtilDeleteHold", kTemplate) {
    char code[kBarcodeLength + 1] = "";
    // The status tells the runner how to go on: 1 ends the utility, 2 asks for a barcode again and
    // 0 runs the dialog. The early returns declare no controls.
    if (AskCode(parent, "UtilDeleteHold", code, kBarcodeLength) != 1) {
        if (status) *status = 1;
        return;
    }
    CollapseBlanks(code);
    const std::string library = currentLibrary();
    RequestC0105 &item = *RequestC0105::Instance();
    if (!call(parent, [&](RequestResult &out) { item.Send(out, library, code); })) {
        if (status) *status = 2;
        return;
    }
    RequestC0454 &holds = *RequestC0454::Instance();
    // The item reply supplies the document and sequence for this request, so the barcode look-up
    // has to succeed first.
    if (!call(parent, [&](RequestResult &out) { holds.Send(out, library, item.doc_number, item.item_sequence); })) {
        if (status) *status = 2;
        return;
    }
    // A single line is the caption alone, so at least two are needed for one hold. The message
    // names the barcode from the reply, or the one typed in when the reply has none.
    if (holds.HoldLines().size() <= 1) {
        const std::string barcode = holds.Barcode().empty() ? std::string(code) : holds.Barcode();
        ShowMessage(parent, "HoldListEmpty", "s", {MessageArg(barcode)});
        if (status) *status = 2;
        return;
    }
    AddControl(kTitles, std::make_unique<AListBox>(this, kTitles), BDLG_ALISTBOX);
    AddControl(kHolds, std::make_unique<AListBox>(this, kHolds), BDLG_ALISTBOX);
    for (int id : {int(IDOK), kPrint, kExpand, kUpdate, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    if (status) *status = 0;
}

bool UtilDeleteHold::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {kTitles, kHolds})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(IDOK), kPrint, kExpand, kUpdate, int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    // The buttons start disabled, and Fill enables them once a line is selected; it therefore has
    // to come after this loop.
    for (int id : {kUpdate, kExpand, kPrint, int(IDOK)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    Fill();
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    const std::string format = texts->GetWindowText(Name(), "Title1", "s");
    std::string title;
    if (!FormatArguments(format, {RequestC0454::Instance()->Barcode()}, &title)) title = format;
    SetTitle(title);
    return true;
}

void UtilDeleteHold::Fill() {
    const RequestC0454 &reply = *RequestC0454::Instance();
    AListBox *holds = GetAListBox(kHolds);
    // One key belongs to each hold line in the same order, which is what lets selected_ index both
    // the list and keys_.
    keys_ = FillHoldLists(GetAListBox(kTitles), holds, reply.TitleLines(), reply.HoldLines());
    if (holds) {
        // The position is kept across a refill. With four holds, deleting the one at index 1
        // selects the hold that moved up to 1; deleting the one at index 3 leaves three lines, so
        // the selection falls back to 0.
        if (holds->Count() > 0) holds->SetSelection(selected_ >= 0 && selected_ < holds->Count() ? selected_ : 0);
        selected_ = holds->Selection();
    }
    UpdateButtons();
}

bool UtilDeleteHold::Reload() {
    RequestC0454 &holds = *RequestC0454::Instance();
    // Copied out first because Send works on the same object these values are read from.
    const int32_t doc = holds.DocNumber(), seq = holds.ItemSequence();
    return call(this, [&](RequestResult &out) { holds.Send(out, currentLibrary(), doc, seq); });
}

void UtilDeleteHold::UpdateButtons() {
    AListBox *holds = GetAListBox(kHolds);
    const bool selected = holds && holds->Selection() >= 0 && holds->Selection() < holds->Count();
    for (int id : {kUpdate, kExpand, kPrint, int(IDOK)})
        if (UiWindow *w = Item(id)) w->Enable(selected);
}

std::string UtilDeleteHold::SelectedKey() const {
    // An empty text means that no hold is chosen, and the callers stop on it. The range check
    // covers both -1 and an index beyond the keys.
    return selected_ >= 0 && selected_ < int(keys_.size()) ? keys_[size_t(selected_)] : std::string();
}

bool UtilDeleteHold::OnCommand(int id, int code) {
    if (id == kHolds && code == UI_LBN_SELCHANGE) {
        AListBox *holds = GetAListBox(kHolds);
        selected_ = holds ? holds->Selection() : -1;
        UpdateButtons();
        return true;
    }
    if (id == kHolds && code == UI_LBN_DBLCLK) {
        OnExpand();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kPrint: OnPrint(); return true;
        case kExpand: OnExpand(); return true;
        case kUpdate: OnUpdate(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

void UtilDeleteHold::OnExpand() {
    if (!usable(Item(kExpand))) return;
    const std::string key = SelectedKey();
    if (key.empty()) return;
    // The key is all that is kept for a line; it carries the document, the item sequence and the
    // hold's own sequence.
    const HoldKey hold = HoldKey::FromText(key);
    ShowHoldRequestInfo(this, "ExpandHoldRequest", currentLibrary(), hold.docNumber, hold.itemSequence,
                        hold.sequence);
}

void UtilDeleteHold::OnUpdate() {
    if (!usable(Item(kUpdate))) return;
    const std::string key = SelectedKey();
    // A result of 2 leaves the list as it is; after any other the holds are read again.
    if (key.empty() || UpdateHoldByKey(this, key) == 2) return;
    if (!Reload()) {
        // The lines on screen may no longer match the holds, so the dialog closes instead of
        // offering them for further actions.
        EndDialog(IDCANCEL);
        return;
    }
    Fill();
}

void UtilDeleteHold::OnPrint() {
    if (!usable(Item(kPrint))) return;
    const std::string key = SelectedKey();
    if (key.empty()) return;
    PrintHoldLetter(this, key, "HoldLetterDelete", "LETTER", 'U');
    // The dialog stays when the list cannot be read again.
    if (Reload()) Fill();
}

void UtilDeleteHold::OnOK() {
    if (!usable(Item(IDOK))) return;
    const std::string key = SelectedKey();
    if (key.empty()) return;
    // Unless the deletion went through, the list and its selection stay untouched.
    if (DeleteHoldWithLetter(this, "HoldList", key) != kHoldStepDone) return;
    if (!Reload()) {
        EndDialog(IDCANCEL);
        return;
    }
    Fill();
    // The item's last hold gone: the next barcode is asked for.
    if (RequestC0454::Instance()->HoldLines().size() <= 1) EndDialog(IDOK);
}

// ---- DeleteHolds ----

DeleteHolds::DeleteHolds(UiWindow *parent)
    : AScreenDialog(parent, "DeleteHolds", 0, kTemplate), library_(currentLibrary()) {
    ControlTable &c = Controls();
    const int dates[][2] = {{kRequestDate, 1}, {kEndRequestDate, 2}, {kHoldDate, 3}};
    for (const auto &d : dates) {
        c.AddDateEdit(d[0]);
        SetControlPosition(d[0], d[1]);
    }
    c.AddCheck(kActive);
    c.AddCheck(kWait);
    // library_ is set once when the dialog is built and serves both the code tables and the
    // request, so the codes offered and the holds deleted belong to the same library.
    c.AddExpandEdit(kSubLibrary, library_.c_str(), 5, kExpandTemplateS, "SUB-LIBRARY", library_.c_str(), 0);
    SetControlPosition(kSubLibrary, 6);
    c.AddExpandEdit(kItemStatus, library_.c_str(), 2, kExpandTemplateS, "ITEM-STATUS", nullptr, 0);
    SetControlPosition(kItemStatus, 4);
    c.AddExpandEdit(kBorStatus, library_.c_str(), 2, kExpandTemplateS, "BOR-STATUS", nullptr, 0);
    SetControlPosition(kBorStatus, 5);
    for (int id : {6421, 6386, 6397, 6430, 6409, 6366})  // the captions
        c.AddStatic(id, 0);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        c.AddButton(id);
}

std::string DeleteHolds::RequestDateStatus(bool active, bool wait) {
    // The text is three characters with a fixed place for each flag: both give "AW ", waiting
    // alone gives " W " and neither gives three blanks.
    std::string status = "   ";
    if (active) status[0] = 'A';
    if (wait) status[1] = 'W';
    return status;
}

bool DeleteHolds::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (int id : {int(kItemStatus), int(kBorStatus)})
        if (VembaEdit *e = GetEdit(id)) e->SetInputType(3);
    for (int id : {int(kRequestDate), int(kEndRequestDate), int(kHoldDate)})
        if (ADateEdit *d = GetDateEdit(id)) d->SetDateValue(0);
    // With the waiting box left clear, an untouched form sends the status "A  ".
    if (UiWindow *w = Item(kActive)) w->SetCheck(1);
    if (UiWindow *w = Item(kWait)) w->SetCheck(0);
    return true;
}

int64_t DeleteHolds::OnMessage(const UiEvent &event) {
    // The base class handles the event first and its answer is returned unchanged. The item status
    // field then gets the new sublibrary, so that its code list follows the choice.
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kSubLibrary)
        if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kItemStatus, BDLG_NONE))) {
            UiWindow *sub = Item(kSubLibrary);
            const std::string text = CollapsedHoldText(sub ? sub->Text() : std::string(), 5);
            status->SetExpandTexts(text.c_str(), nullptr);
        }
    return answer;
}

void DeleteHolds::OnOK() {
    if (!usable(Item(IDOK))) return;
    RequestC0427 &bulk = *RequestC0427::Instance();
    C0427Message &m = bulk.Record().Msg();
    auto text = [this](int id) {
        UiWindow *w = Item(id);
        // Five characters suit the sublibrary; the two statuses are cut to two when they are
        // stored below.
        return CollapsedHoldText(w ? w->Text() : std::string(), 5);
    };
    // The request object is shared, so every criterion is written at each OK, the blank ones too;
    // otherwise a value from an earlier run would be sent again.
    put(m.request_date, dateCriterion(*this, kRequestDate));
    put(m.end_request_date, dateCriterion(*this, kEndRequestDate));
    put(m.hold_date, dateCriterion(*this, kHoldDate));
    UiWindow *active = Item(kActive), *wait = Item(kWait);
    put(m.request_date_status, RequestDateStatus(active && active->Check() == 1, wait && wait->Check() == 1));
    put(m.end_request_date_status, "   ");
    put(m.sub_library, text(kSubLibrary));
    put(m.item_status, text(kItemStatus).substr(0, 2));
    put(m.bor_status, text(kBorStatus).substr(0, 2));
    RequestResult out;
    ServerWaitScope server_wait = ServerCallWait();
    bulk.Send(out, library_);
    server_wait.End();
    LastRequestResult = out;
    // No branch ends the dialog: after an error or a finished run it stays open for another set of
    // criteria.
    if (out.error_code == 20) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    ::ShowMessage(this, "DeletingHolds", "d d", {bulk.Holds(), bulk.DeletedHolds()});
}

// ---- The runner ----

int RunHoldDeleteUtility(UiWindow *parent, int mode) {
    if (mode == 0) {
        DeleteHolds dialog(parent);
        return dialog.DoModal(parent);
    }
    for (;;) {
        int status = 0;
        // Each round builds a new dialog, so the barcode question, the list and the selection
        // start afresh.
        UtilDeleteHold dialog(parent, &status);
        if (status == 1) return IDCANCEL;
        // The modal result is ignored: however the dialog is closed, the barcode question comes
        // next, and only leaving that question ends the loop. Status 2 skips the dialog, its
        // message having been shown already.
        if (status == 0) dialog.DoModal(parent);
    }
}

void WireHoldUtilities() { SetHoldDeleteUtility(RunHoldDeleteUtility); }
// Setting an empty function withdraws the runner registered above.
void UnwireHoldUtilities() { SetHoldDeleteUtility({}); }
