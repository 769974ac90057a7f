// The subscription list (subscr_list.h).
#include "apps/purveyor/serials/subscr_list.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "apps/purveyor/serials/subscr_list_expand.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_requests.h"
#include "client/text/messages.h"

namespace {

// Longest sort code kept, in characters. The constructor's buffer adds one for the terminator, and
// OnSortTypeChange cuts the chosen code to the same width, so a saved code fits when it is read
// back.
constexpr int kSortWidth = 20;

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

void ActivateRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

}  // namespace

// Goes through the shared parser and copies its fields under this struct's names. The order number
// stays empty, because the key text has none.
SubscrCopyKey SubscrCopyKey::Parse(const char *text) {
    SubscriptionKey parsed;
    ParseSubscriptionKey(&parsed, text);
    SubscrCopyKey key;
    key.docNumber = parsed.doc_number;
    key.copySequence = parsed.copy_sequence;
    key.sequence = parsed.sequence;
    key.docNumber2 = parsed.doc_number_2;
    key.sequence2 = parsed.sequence_2;
    return key;
}

// The sort type is read from the user's settings here and written back by the destructor, so it
// outlasts the view. "STANDARD" is used when nothing is stored.
SubscrList::SubscrList() : ABaseFormView("SubscrList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, true, true), BDLG_ALISTBOX);
    Controls().AddExpandCombo(kSortType, nullptr, "SUBSCR-SORT-TYPE", nullptr, 1, 2);
    Controls().AddStatic(kSortLabel, 0);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint, kOpenAll}) Controls().AddButton(id);
    char value[kSortWidth + 1] = {};
    ReadProgramZadIviSetting(kSection, "SubscrSortType", "STANDARD", value, kSortWidth, 0, false);
    sort_type_ = value;
}

SubscrList::~SubscrList() { WriteProgramZadIviSetting(kSection, "SubscrSortType", sort_type_.c_str()); }

AListBox *SubscrList::List() { return GetAListBox(kList); }

void SubscrList::SetMode(int mode) {
    mode_ = mode;
    // The form may be linked before or after the mode is set: SetMode passes the mode on to a form
    // that is there, and LinkLowerView does it for a form that comes later.
    if (expand_) expand_->SetMode(mode);
}

void SubscrList::LinkLowerView(UiWindow *lower) {
    // A lower view of another class gives null, and the list then works without a form: Add and
    // Duplicate do nothing and no copy is shown.
    expand_ = dynamic_cast<SubscrListExpand *>(lower);
    if (expand_) {
        expand_->SetListView(this);
        expand_->SetMode(mode_);
    }
}

void SubscrList::OnInitialUpdate() {
    // Asked before the base call, which initialises the form; afterwards the first run could no
    // longer be told from a later one.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) {
        // The list draws its lines from the shared C0303 request. It is emptied at once, because
        // that single instance may still hold lines of an earlier list.
        list->SetLineSource(RequestC0303::Instance());
        list->ClearLines();
    }
}

void SubscrList::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    r.AddToResizer(this, kList, 15);
    r.AddToResizer(this, kSortType, 10);
    r.AddToResizer(this, kSortLabel, 11);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint, kOpenAll}) r.AddToResizer(this, id, 6);
}

// Entry point when the current title or order changes. The form is enabled first, since ClearView
// may have disabled it on an earlier refresh, and is disabled again if there is still nothing to
// list.
void SubscrList::Refresh() {
    EnableForm(1);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // Mode 0 needs a library and a title document, mode 1 a library, an order document and an
    // order sequence other than -1.
    bool keyed = s && s->HasLibrary() &&
                 (mode_ == 0 ? s->serialDocument != 0 : s->orderDocument != 0 && s->orderSequence != -1);
    if (!keyed) {
        ClearView();
        return;
    }
    serial_views::FollowSortLibrary(*this, kSortType, library_, sort_type_);
    // The title's list opens on the copy remembered in the settings; the order's list has no
    // remembered copy and passes (0, 0).
    int rc = mode_ == 0 ? Load(s->serialKey1, s->serialKey2) : Load(0, 0);
    if (rc == 0) Show();
}

// Fills the shared C0303 request with the first page and leaves the list control alone; callers
// run Show when the result is 0. Without settings it returns -1 and shows no message.
int SubscrList::Load(int32_t copy_sequence, int32_t sequence) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return -1;
    RequestC0303 &request = *RequestC0303::Instance();
    if (mode_ == 0) request.SetRecord(s->library, sort_type_, s->serialDocument, copy_sequence, sequence);
    else request.SetOrder(s->library, sort_type_, s->orderDocument, copy_sequence, sequence, s->orderNumber);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    // Ends the wait before the error is shown, so that the message does not appear under the wait
    // cursor.
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void SubscrList::Show() {
    AListBox *list = List();
    if (!list) return;
    RequestC0303 &request = *RequestC0303::Instance();
    list->AttachLineSource(&request);
    if (request.first_line) list->SetCaptionLine(request.first_line);
    int line = request.CurrentLine() - 1;
    if (line < 0 || line >= list->Count()) line = 0;
    if (list->Count() > 0) list->SetSelection(line);
    // Called for an empty list too: with no selection the key is empty, and the form below clears
    // itself.
    OnSelChange();
}

// Clears the sort combo's remembered library as well, so the next Refresh sets its source again.
// The form is disabled after UpdateButtons, which by itself would leave Add enabled.
void SubscrList::ClearView() {
    serial_views::ClearListsAndSort(*this, {kList}, kSortType, library_);
    key_ = SubscrCopyKey{};
    UpdateButtons();
    EnableForm(0);
    if (expand_) expand_->Clear();
}

// Carries the selection to the rest of the page: the key is parsed from the line, stored as the
// current subscription in mode 0, and handed to the form, which fetches the copy. The key is reset
// first, so no path keeps the previous line's key.
void SubscrList::OnSelChange() {
    AListBox *list = List();
    int selected = list ? list->Selection() : -1;
    key_ = SubscrCopyKey{};
    if (list && selected >= 0 && selected < list->Count()) {
        // The form below keeps what it shows, as no copy is known for this line yet.
        if (list->IsEmptyLine(selected)) {
            // A placeholder not fetched yet: no key.
            UpdateButtons();
            return;
        }
        std::string text;
        list->GetLineKey(&text, selected);
        key_ = SubscrCopyKey::Parse(text.c_str());
        PurveyorSettings *s = CurrentPurveyorSettings();
        // Mode 1 leaves the current subscription alone, because that belongs to the serials page
        // and this list shows an order's copies.
        if (mode_ == 0 && s) s->SelectSubscription(key_.docNumber, key_.copySequence, key_.sequence);
    }
    SetOverviewText("", nullptr, 1);
    UpdateButtons();
    if (expand_) expand_->ShowCopy(key_);
}

// Add needs no line, so it stays enabled for an empty list; the other commands act on the selected
// copy.
void SubscrList::UpdateButtons() {
    AListBox *list = List();
    bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kAdd)) w->Enable(true);
    for (int id : {kDuplicate, kDelete, kPrint, kOpenAll})
        if (UiWindow *w = Item(id)) w->Enable(line);
}

void SubscrList::OnSortTypeChange() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || !s->HasLibrary()) return;
    // The order page's list is keyed by the order, not by the title.
    if (mode_ == 0 ? s->serialDocument == 0 : s->orderDocument == 0) return;
    // The new code is kept in sort_type_ before loading, because Load reads the member and not the
    // combo.
    if (AExpand_Combo *combo = GetExpandCombo(kSortType)) {
        std::string code;
        combo->GetSelectedText(&code);
        sort_type_ = code.substr(0, kSortWidth);
    }
    int rc = mode_ == 0 ? Load(s->serialKey1, s->serialKey2) : Load(0, 0);
    if (rc == 0) Show();
}

// Only the title or order goes into the key; the zero sequences mark a copy that does not exist
// yet. The list is disabled when the form accepts the start, and Reload enables it again after the
// form is saved or cancelled.
void SubscrList::OnAdd() {
    if (!Usable(Item(kAdd)) || !expand_) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return;
    SubscrCopyKey key;
    if (mode_ == 0) {
        key.docNumber = s->serialDocument;
    } else {
        key.docNumber = s->orderDocument;
        key.orderNumber = s->orderNumber;
    }
    if (expand_->StartNew(key)) EnableForm(0);
}

void SubscrList::OnDuplicate() {
    if (!Usable(Item(kDuplicate)) || !expand_) return;
    if (expand_->StartDuplicate(key_)) EnableForm(0);
}

void SubscrList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    // Answer 2 stops the deletion; any other answer goes on.
    if (ShowMessage(this, "DeleteSubscriptionConfirm", "") == 2) return;
    AListBox *list = List();
    if (!list || list->Selection() < 0) return;
    std::string text;
    list->GetLineKey(&text, list->Selection());
    // The key is read again from the selected line and not taken from key_, so what is deleted is
    // the line selected after the question was answered.
    SubscrCopyKey key = SubscrCopyKey::Parse(text.c_str());
    const PurveyorSettings *s = CurrentPurveyorSettings();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0131::Instance()->Delete(out, s ? s->library : "", key.docNumber, key.copySequence, key.sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    SetOverviewText("", nullptr, 1);
    // The deleted copy cannot be positioned on, so the list is loaded from (0, 0).
    if (Load(0, 0) == 0) Show();
}

void SubscrList::OnPrint() {
    if (!Usable(Item(kPrint))) return;
    PrintUtility *pu = PurveyorPrintUtility();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!pu || !s) return;
    // The printout has to be selected first, because the request below takes its parameters from
    // the utility's Selection().
    if (pu->SelectPrintoutParams("CopyInfo") != 1) return;
    RequestC0135 &request = *RequestC0135::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Print(out, s->library, key_.docNumber, key_.copySequence, key_.sequence, pu->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The reply names a print file; fetching and printing it is a second step after the request
    // has succeeded.
    pu->FetchAndPrint(s->library, request.PrintFileName(), true);
}

void SubscrList::OnOpenAll() {
    if (!Usable(Item(kOpenAll))) return;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0301::Instance()->OpenAll(out, s ? s->library : "", key_.docNumber, key_.copySequence, key_.sequence);
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
}

// A copy sequence other than 0 means that something was written, and the list is fetched again
// around that copy. With 0 the list is unchanged: it takes the focus, and OnSelChange shows the
// selected copy in the form once more.
void SubscrList::Reload(int32_t copy_sequence, int32_t sequence) {
    ActivateRow(0);
    EnableForm(1);
    if (copy_sequence != 0) {
        SetOverviewText("", nullptr, 1);
        if (Load(copy_sequence, sequence) == 0) Show();
        return;
    }
    if (UiApp *app = CurrentUi(); app && List()) app->SetFocus(List());
    OnSelChange();
}

bool SubscrList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kSortType && code == UI_CBN_SELCHANGE) {
        OnSortTypeChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        case kOpenAll: OnOpenAll(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
