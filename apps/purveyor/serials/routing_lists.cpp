// The routing list views, the routing list form and the member dialogs (routing_lists.h).
#include "apps/purveyor/serials/routing_lists.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "apps/purveyor/serials/serial_view_support.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/user_list.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/display_requests.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

using serial_views::Usable;
using serial_views::Waiting;
using serial_views::ActivateRow;
using serial_views::BackToList;

// A result with this code concerns one field of the form: it is shown at that field, while other
// codes go to the general error display.
constexpr int kFieldError = 20;
constexpr int kDigitsOnly = 2;
// The widths limit the edits and also cut the texts when they are read back, so both sides must
// use the same constant.
constexpr int kIdWidth = 12, kBudgetWidth = 50, kStatusWidth = 2, kLoanDaysWidth = 2, kNoteWidth = 100,
              kCopyWidth = 5, kGroupWidth = 2;

std::string Trimmed(std::string s) { return TrimmedBothEnds(s, " "); }

// An edit's text as the user typed it.
std::string EditText(UiWindow *w) {
    // A VembaEdit is asked for its Value; another kind of control gives its window text, and a
    // missing control an empty text.
    if (auto *e = dynamic_cast<VembaEdit *>(w)) return e->Value();
    return w ? w->Text() : std::string();
}

// Zero stands for no number and is shown as a blank field. ReadHeader turns the blank back into 0.
std::string Number(long n) { return n == 0 ? std::string() : std::to_string(n); }

// The key of a list line, or a cleared key for none.
RoutingKey LineKey(AListBox *list, int line) {
    // A line out of range and a line without a key end the same way, so callers can pass a
    // selection of -1 unchecked.
    RoutingKey key{};
    std::string text;
    if (list && line >= 0 && line < list->Count() && list->GetLineKey(&text, line)) ParseRoutingKey(&key, text.c_str());
    else ParseRoutingKey(&key, nullptr);
    return key;
}

// Moves the selected line one place; true when moved.
bool MoveLine(AListBox *list, int step) {
    if (!list) return false;
    // Both ends are checked before the list is touched, so a refused move leaves it unchanged.
    const int from = list->Selection(), to = from + step;
    if (from < 0 || from >= list->Count() || to < 0 || to >= list->Count()) return false;
    std::string line;
    list->GetLine(&line, from);
    list->DeleteLine(from);
    list->InsertLine(line, to);
    list->SetSelection(to);
    return true;
}

// Up unless the first line, down unless the last, with a selection and two lines at least.
void MoveState(AListBox *list, bool *up, bool *down) {
    *up = *down = false;
    // Both answers are already false here, so the early returns mean that neither direction is
    // possible.
    if (!list) return;
    const int n = list->Count(), sel = list->Selection();
    if (sel < 0 || sel >= n || n < 2) return;
    *up = sel > 0;
    *down = sel < n - 1;
}

// Three steps that depend on each other: the user chooses the print parameters, the server makes
// the print file for the list, and the print utility fetches and prints that file. An answer other
// than 1 in the first step ends it without a request.
void PrintRoutList(ABaseFormView *view, const std::string &library, const RoutingKey &key) {
    PrintUtility *pu = PurveyorPrintUtility();
    if (!pu || pu->SelectPrintoutParams("RoutList") != 1) return;
    RequestPrintParams print;
    print.number = pu->ParamNumber();
    for (size_t i = 0; i < 10; ++i) print.devices[i] = pu->ShortDevices()[i];
    RequestC0320 &request = *RequestC0320::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Print(o, library, key.doc_number, key.subscription_sequence, key.routing_sequence, print);
    });
    // After an error there is no file to rely on, so the fetch below is skipped.
    if (out.error_code != 0) {
        KeepAndShowRequestResult(view, out);
        return;
    }
    pu->FetchAndPrint(library, request.PrintFile(), true);
}

// The member's id: the digits of the key's last 12 characters (Server ends its line keys with
// a mark that is no part of the id).
std::string MemberId(const RoutingMemberKey &key) {
    // Reading stops at the first character that is not a digit: "000000012345Y" gives
    // "000000012345". A cleared key gives an empty id, which OnPush tests for.
    std::string id;
    for (const char *p = key.patron; *p >= '0' && *p <= '9'; ++p) id += *p;
    return id;
}

// An empty text means no library; the detail form treats it as having no context and clears
// itself.
std::string ContextLibrary() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

}  // namespace

// ---- RoutList ----

RoutList::RoutList() : ABaseFormView("RoutList", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint}) Controls().AddButton(id);
}

AListBox *RoutList::List() { return GetAListBox(kList); }

void RoutList::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    r.AddToResizer(this, kList, 15);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint}) r.AddToResizer(this, id, 6);
}

// The initial state is read before the base call, so that the setup below runs on the first update
// and is not repeated on later ones.
void RoutList::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) list->SetLineSource(RequestC0305::Instance());
}

// The form is enabled first because Clear and the start of a new list leave it disabled. Without a
// library and a title the view is cleared; after a failed load the list keeps the lines it had.
void RoutList::Refresh() {
    EnableForm(1);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s || s->library.empty() || s->serialDocument <= 0) {
        Clear();
        return;
    }
    if (LoadRoutLists(0, 0) != 0) return;
    ShowRoutLists();
}

// Gives 0 on success, -1 without settings, and otherwise the server's error code. A server error
// is already shown here, so callers just stop on a non-zero answer.
int RoutList::LoadRoutLists(int32_t copy_sequence, int32_t routing_sequence) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return -1;
    RequestC0305 &request = *RequestC0305::Instance();
    request.SetParams(s->library, s->serialDocument);
    // A copy sequence of 0 asks for the page from its start; otherwise the fetch is positioned at
    // the given list.
    if (copy_sequence > 0) request.SetPosition(copy_sequence, routing_sequence);
    RequestResult out = Waiting([&](RequestResult &o) { request.FetchPage(o, 0, 0); });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void RoutList::ShowRoutLists() {
    AListBox *list = List();
    if (!list) return;
    RequestC0305 &request = *RequestC0305::Instance();
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    // The request counts lines from 1 and the list box from 0. A current line of 0 therefore
    // becomes -1, no selection, as does a line beyond the list.
    const int line = request.CurrentLine() - 1;
    list->SetSelection(line >= 0 && line < list->Count() ? line : -1);
    // Called directly after the selection is set, so that the key, the buttons and the detail form
    // follow the new lines.
    OnSelChange();
}

void RoutList::OnSelChange() {
    AListBox *list = List();
    if (!list) return;
    // The question comes before key_ and the detail form change: OnApply saves under the key the
    // form still holds, which is the list the user reordered. An answer other than 1 or 3 goes on
    // without saving.
    if (expand_ && expand_->OrderUnsaved()) {
        const int answer = ShowMessage(this, "SaveRoutListChanges", "");
        if (answer == 1) expand_->OnApply();
        // Cancel goes back to the line the form shows; it shows its stored order again.
        else if (answer == 3) list->SetSelection(last_);
    }
    const int selected = list->Selection();
    // An empty line has no key. The detail form and last_ are left as they are, so a later Cancel
    // still returns to the line that the form shows.
    if (selected >= 0 && selected < list->Count() && list->IsEmptyLine(selected)) {
        key_ = {};
        return;
    }
    key_ = LineKey(list, selected);
    UpdateButtons();
    // Set after the question above, which needs the previous line.
    last_ = selected;
    // With no line selected the key is cleared, and a document number of 0 makes the detail form
    // clear itself.
    if (expand_) expand_->ShowRoutList(key_.doc_number, key_.subscription_sequence, key_.routing_sequence);
}

void RoutList::UpdateButtons() {
    AListBox *list = List();
    // Duplicate, Delete and Print work on key_, so they need a selected line; Add can start from
    // the title alone.
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kAdd)) w->Enable(true);
    for (int id : {kDuplicate, kDelete, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(line);
}

// last_ goes back to -1 together with the lines, since an old index would point into a list that
// no longer exists.
void RoutList::Clear() {
    if (AListBox *list = List()) list->ClearLines();
    key_ = {};
    last_ = -1;
    EnableForm(0);
    if (expand_) expand_->Clear();
}

void RoutList::OnAdd() {
    if (!Usable(Item(kAdd)) || !expand_) return;
    RoutingKey key = key_;
    // With no list selected there is no key to start from. The title then comes from the settings,
    // with both sequences 0.
    if (key.doc_number <= 0) {
        const PurveyorSettings *s = CurrentPurveyorSettings();
        key = {s ? s->serialDocument : 0, 0, 0};
    }
    // The view is locked while the new list is being entered, so the selection cannot change
    // beneath it. If StartNew refuses, the view stays usable.
    if (expand_->StartNew(key)) EnableForm(0);
}

void RoutList::OnDuplicate() {
    if (!Usable(Item(kDuplicate)) || !expand_) return;
    // StartDuplicate can fail on its server request as well, and then the view is not locked.
    if (expand_->StartDuplicate(key_)) EnableForm(0);
}

void RoutList::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    if (ShowMessage(this, "DeleteRoutConfirm", "") == 2) return;
    // Copied because the reload at the end runs OnSelChange, which overwrites key_.
    const RoutingKey key = key_;
    const std::string library = ContextLibrary();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0311::Instance()->Delete(o, library, key.doc_number, key.subscription_sequence, key.routing_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The deleted list's key positions the new page, so the view opens around the place where the
    // list was.
    if (LoadRoutLists(key.subscription_sequence, key.routing_sequence) != 0) return;
    ShowRoutLists();
    SetOverviewText("", nullptr, 1);
}

void RoutList::OnPrint() {
    if (!Usable(Item(kPrint))) return;
    PrintRoutList(this, ContextLibrary(), key_);
}

// Passes BackToList two ways back: OnSelChange for the line in the list, and a reload placed at
// the given sequences. The reload shows its lines if the fetch succeeded. The sequences are
// captured by value and do not depend on the caller's variables.
void RoutList::ReloadAfterChange(int32_t copy_sequence, int32_t routing_sequence, int reselect) {
    BackToList(*this, List(), reselect ? -1 : 0, [this] { OnSelChange(); }, [this, copy_sequence, routing_sequence] {
        if (LoadRoutLists(copy_sequence, routing_sequence) == 0) ShowRoutLists();
    });
}

// Selection changes and the four buttons end here; all other commands go on to the base view.
bool RoutList::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- RoutListSubscription ----

RoutListSubscription::RoutListSubscription() : ABaseFormView("RoutListSubscription", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    AddControl(kList, std::make_unique<AListBox>(this, kList, false, true), BDLG_ALISTBOX);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint, kApply}) Controls().AddButton(id);
    Controls().AddBitmapButton(kUp, 544);
    Controls().AddBitmapButton(kDown, 508);
}

AListBox *RoutListSubscription::List() { return GetAListBox(kList); }

void RoutListSubscription::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 15);
    r.AddToResizer(this, kList, 15);
    for (int id : {kAdd, kDuplicate, kDelete, kPrint, kApply, kUp, kDown}) r.AddToResizer(this, id, 6);
}

// No line source is attached as in the title's view: ShowRoutLists fills this list row by row, so
// it merely starts empty.
void RoutListSubscription::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    if (AListBox *list = List()) list->ClearLines();
}

// The library, the title and serialKey1 must be set, but serialKey2 may be 0.
bool RoutListSubscription::Keyed() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s && !s->library.empty() && s->serialDocument > 0 && s->serialKey1 > 0 && s->serialKey2 >= 0;
}

void RoutListSubscription::Refresh() {
    EnableForm(1);
    if (!Keyed()) {
        Clear();
        return;
    }
    if (LoadRoutLists(0) != 0) return;
    ShowRoutLists();
    // The order has just been loaded, so there is nothing to save until OnMove changes it.
    if (UiWindow *w = Item(kApply)) w->Enable(false);
}

// Fetches the lists of one copy into the rows of the request, which ShowRoutLists then reads. As
// in the title's view, errors are shown here and callers test for 0.
int RoutListSubscription::LoadRoutLists(int32_t routing_sequence) {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!s) return -1;
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0340::Instance()->Get(o, s->library, s->serialDocument, s->serialKey1, s->serialKey2, routing_sequence);
    });
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    return out.error_code;
}

void RoutListSubscription::ShowRoutLists() {
    AListBox *list = List();
    if (!list) return;
    // The rows are appended below, so the old lines must go first or the lists would appear twice.
    list->ClearLines();
    RequestC0340 &request = *RequestC0340::Instance();
    for (int32_t i = 0; i < request.RowCount(); ++i) {
        const char *row = request.Row(i);
        if (!row) continue;
        // Row 0 holds the column captions and the lists begin at row 1: four rows give three
        // lines.
        if (i == 0) list->SetCaptionLine(row);
        else list->AddLine(row);
    }
    if (list->Count() > 0) list->SetSelection(0);
    OnSelChange();
}

void RoutListSubscription::OnSelChange() {
    AListBox *list = List();
    if (!list) return;
    // As in the title's view, the question precedes the key change because OnApply saves the
    // members of the list the form still shows. Answer 3 returns to last_; the following lines
    // then load that list again.
    if (expand_ && expand_->OrderUnsaved()) {
        const int answer = ShowMessage(this, "SaveMemberListChanges", "");
        if (answer == 1) expand_->OnApply();
        else if (answer == 3) list->SetSelection(last_);
    }
    const int selected = list->Selection();
    key_ = LineKey(list, selected);
    UpdateButtons();
    last_ = selected;
    if (expand_) expand_->ShowRoutList(key_.doc_number, key_.subscription_sequence, key_.routing_sequence);
}

void RoutListSubscription::UpdateButtons() {
    AListBox *list = List();
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kAdd)) w->Enable(true);
    for (int id : {kDuplicate, kDelete, kPrint})
        if (UiWindow *w = Item(id)) w->Enable(line);
    bool up = false, down = false;
    MoveState(list, &up, &down);
    if (UiWindow *w = Item(kUp)) w->Enable(up);
    if (UiWindow *w = Item(kDown)) w->Enable(down);
}

void RoutListSubscription::Clear() {
    if (AListBox *list = List()) list->ClearLines();
    key_ = {};
    last_ = -1;
    EnableForm(0);
    if (expand_) expand_->Clear();
}

// The selected list is still the same one, so key_ stays and the detail form is not reloaded.
// last_ has to follow the line, or a later Cancel would return to its old place.
void RoutListSubscription::OnMove(int step) {
    AListBox *list = List();
    if (!MoveLine(list, step)) return;
    last_ = list->Selection();
    UpdateButtons();
    if (UiWindow *w = Item(kApply)) w->Enable(true);
    // The arrow just pressed may have been disabled at an end of the list, so the focus goes to
    // the list.
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
}

// Sends the routing sequences in the order in which the lines stand, lets the server renumber
// them, and loads the lists again. Until that reload the lines still carry their old sequences.
void RoutListSubscription::OnApply() {
    if (!Usable(Item(kApply))) return;
    AListBox *list = List();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (!list || !s) return;
    // Server renumbers only what one order holds: a longer one would leave lists unnumbered.
    if (list->Count() > kMaxRoutingOrder) {
        ShowMessage(this, "RoutOrderTooLong", "");
        return;
    }
    // Taken before the reload, which sets key_ anew through OnSelChange.
    const int32_t remembered = key_.routing_sequence;
    RequestC0340 &request = *RequestC0340::Instance();
    // The request object is shared and keeps its order between calls, so without this the
    // sequences would be added to those of an earlier sort.
    request.ClearOrder();
    for (int i = 0; i < list->Count(); ++i) request.AddToOrder(LineKey(list, i).routing_sequence);
    RequestResult out =
        Waiting([&](RequestResult &o) { request.Sort(o, s->library, s->serialDocument, s->serialKey1); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Server numbered the lists by their places: the remembered one is found by its place.
    int32_t place = 0;
    // If the lines stand as 3, 1, 2 and list 1 was selected, its place is 2. That is its number
    // after the sort, and so the one to load by.
    for (int i = 0; i < list->Count(); ++i)
        if (LineKey(list, i).routing_sequence == remembered) place = i + 1;
    if (LoadRoutLists(place) != 0) return;
    ShowRoutLists();
    if (UiWindow *w = Item(kApply)) w->Enable(false);
}

void RoutListSubscription::OnAdd() {
    if (!Usable(Item(kAdd)) || !expand_) return;
    RoutingKey key = key_;
    // An empty list gives no key, so the title comes from the settings. StartNew takes the copy
    // from the settings itself in subscription mode.
    if (key.doc_number <= 0) {
        const PurveyorSettings *s = CurrentPurveyorSettings();
        key = {s ? s->serialDocument : 0, 0, 0};
    }
    if (expand_->StartNew(key)) EnableForm(0);
}

void RoutListSubscription::OnDuplicate() {
    if (!Usable(Item(kDuplicate)) || !expand_) return;
    if (expand_->StartDuplicate(key_)) EnableForm(0);
}

void RoutListSubscription::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    // A list goes with its members: asked as on the title's lists.
    if (ShowMessage(this, "DeleteRoutConfirm", "") == 2) return;
    // The copy outlives the reload, in which OnSelChange replaces key_.
    const RoutingKey key = key_;
    const std::string library = ContextLibrary();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0311::Instance()->Delete(o, library, key.doc_number, key.subscription_sequence, key.routing_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (LoadRoutLists(key.routing_sequence) != 0) return;
    ShowRoutLists();
    SetOverviewText("", nullptr, 1);
}

void RoutListSubscription::OnPrint() {
    if (!Usable(Item(kPrint))) return;
    PrintRoutList(this, ContextLibrary(), key_);
}

// The counterpart of the title view's method. The copy is fixed by the settings here, so a routing
// sequence is enough to place the reload.
void RoutListSubscription::ReloadAfterChange(int32_t routing_sequence, int reselect) {
    BackToList(*this, List(), reselect ? -1 : 0, [this] { OnSelChange(); }, [this, routing_sequence] {
        if (LoadRoutLists(routing_sequence) == 0) ShowRoutLists();
    });
}

// The arrows share OnMove, with -1 for up and 1 for down.
bool RoutListSubscription::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return true;
        case kDuplicate: OnDuplicate(); return true;
        case kDelete: OnDelete(); return true;
        case kPrint: OnPrint(); return true;
        case kApply: OnApply(); return true;
        case kUp: OnMove(-1); return true;
        case kDown: OnMove(1); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- RoutListExpand ----

namespace {
// Each of these edits has a label whose id is the edit's id plus kLabelOffset. A new edit in the
// table needs such a label, since the loops below address both.
constexpr int kHeaderEdits[] = {RoutListExpand::kCopy, RoutListExpand::kId,     RoutListExpand::kBudget,
                                RoutListExpand::kLoanDays, RoutListExpand::kStatus, RoutListExpand::kNote};
constexpr int kMemberButtons[] = {RoutListExpand::kNew,  RoutListExpand::kDelete, RoutListExpand::kModify,
                                  RoutListExpand::kApply, RoutListExpand::kPush,  RoutListExpand::kUp,
                                  RoutListExpand::kDown};
// The header's values live in the record of the shared RequestC0311, not in the form. ShowHeader
// and ReadHeader exchange them with the controls, and New and Replace are sent from the same
// request, so another Get on it changes what the form would show next.
C0311Message &Header() { return RequestC0311::Instance()->Record().Msg(); }
}  // namespace

RoutListExpand::RoutListExpand() : ABaseFormView("RoutListExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 2);
    ControlTable &c = Controls();
    c.AddExpandEdit(kCopy, "", kCopyWidth, 1011, "Z16-COPY-SEQUENCE", nullptr, 1);
    c.AddEdit(kId, kIdWidth);
    c.AddButton(kUserPicker);
    c.AddCheck(kAddMember);
    c.AddEdit(kBudget, kBudgetWidth);
    c.AddButton(kBudgetPicker);
    c.AddCheck(kLoan);
    c.AddEdit(kLoanDays, kLoanDaysWidth);
    c.AddExpandEdit(kStatus, "", kStatusWidth, 1011, "ROUT-GROUP-STATUS", nullptr, 1);
    c.AddEdit(kNote, kNoteWidth);
    for (int id : kHeaderEdits) c.AddStatic(id + kLabelOffset, 0);
    AddControl(kMembers, std::make_unique<AListBox>(this, kMembers, false, true), BDLG_ALISTBOX);
    for (int id : {kNew, kDelete, kModify, kApply, kPush}) c.AddButton(id);
    c.AddBitmapButton(kUp, 544);
    c.AddBitmapButton(kDown, 508);
    c.AddButton(kOk);
    c.AddButton(kCancel);
    // An edit of the header enables OK and Cancel.
    LinkControls(0, kOk, kCancel);
    SetUpdateCaption(kOk);
}

AListBox *RoutListExpand::Members() { return GetAListBox(kMembers); }

// The second group of calls gives each header field its slot number, apart from the tab order and
// the order in which the controls were added.
void RoutListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, 7);
    r.AddToResizer(this, kMembers, 7);
    for (int id : kHeaderEdits) {
        r.AddToResizer(this, id, 5);
        r.AddToResizer(this, id + kLabelOffset, 5);
    }
    for (int id : {kUserPicker, kBudgetPicker, kAddMember, kLoan}) r.AddToResizer(this, id, 5);
    for (int id : kMemberButtons) r.AddToResizer(this, id, 6);
    for (int id : {kOk, kCancel}) r.AddToResizer(this, id, 6);
    SetSlotData(kCopy, 1);
    SetSlotData(kId, 2);
    SetSlotData(kLoanDays, 3);
    SetSlotData(kStatus, 4);
    SetSlotData(kNote, 5);
    SetSlotData(kLoan, 6);
    SetSlotData(kBudget, 7);
}

// The controls are divided between the two screens on the first update: the header with OK and
// Cancel on 0, the members and their buttons on 1. Clear comes last, when the controls it empties
// have been set up.
void RoutListExpand::OnInitialUpdate() {
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : kHeaderEdits) {
        SetControlState(id, 0);
        SetControlState(id + kLabelOffset, 0);
    }
    for (int id : {kUserPicker, kBudgetPicker, kAddMember, kLoan, kOk, kCancel}) SetControlState(id, 0);
    SetControlState(kMembers, 1);
    for (int id : kMemberButtons) SetControlState(id, 1);
    // The copy and the loan days are read back with atol, so their edits take digits.
    for (int id : {kCopy, kLoanDays})
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, BDLG_NONE))) e->SetInputType(kDigitsOnly);
    ShowScreen(0);
    Clear();
}

std::string RoutListExpand::Library() const { return ContextLibrary(); }

int32_t RoutListExpand::Document() const {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->serialDocument : 0;
}

// The copy can be chosen while a new list is made from the title's view. For an existing list, and
// in subscription mode, it is fixed.
void RoutListExpand::SetCopyEditable(bool editable) {
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kCopy, BDLG_NONE))) e->SetReadOnly(!editable);
}

// Fills the controls from the shared record, except the copy, which is kept in shown_copy_.
// Whoever calls this must therefore have set both before.
void RoutListExpand::ShowHeader() {
    const C0311Message &m = Header();
    auto set = [this](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    set(kCopy, Number(shown_copy_));
    set(kId, Number(m.patron_number));
    set(kBudget, Trimmed(m.f101));
    set(kStatus, Trimmed(m.f102));
    set(kNote, Trimmed(m.f105));
    // A value other than Y or N leaves the check box as it stands.
    if (UiWindow *w = Item(kLoan)) {
        if (m.f104[0] == 'Y') w->SetCheck(1);
        else if (m.f104[0] == 'N') w->SetCheck(0);
    }
    set(kLoanDays, std::to_string(m.f103));
}

// The reverse of ShowHeader: it must run before New or Replace, which send what the record holds.
// Blank number fields become 0.
void RoutListExpand::ReadHeader() {
    C0311Message &m = Header();
    auto value = [this](int id, size_t width) {
        UiWindow *w = GetControl(id, BDLG_NONE);
        std::string text = w ? (dynamic_cast<VembaEdit *>(w) ? dynamic_cast<VembaEdit *>(w)->Value() : w->Text()) : "";
        // The text is cut before it is trimmed, so leading spaces count towards the width.
        return Trimmed(text.substr(0, width));
    };
    shown_copy_ = int32_t(std::atol(value(kCopy, kCopyWidth).c_str()));
    m.patron_number = int32_t(std::atol(value(kId, kIdWidth).c_str()));
    // The copies are bounded by the size of the record's fields, so a text that is too long is cut
    // rather than written past its end.
    std::snprintf(m.f101, sizeof m.f101, "%s", value(kBudget, kBudgetWidth).c_str());
    std::snprintf(m.f102, sizeof m.f102, "%s", value(kStatus, kStatusWidth).c_str());
    std::snprintf(m.f105, sizeof m.f105, "%s", value(kNote, kNoteWidth).c_str());
    UiWindow *loan = Item(kLoan);
    const bool lends = loan && loan->Check() != 0;
    std::snprintf(m.f104, sizeof m.f104, "%s", lends ? "Y" : "N");
    // Without lending the days are stored as 0, whatever the edit still shows.
    m.f103 = lends ? int32_t(std::atol(value(kLoanDays, kLoanDaysWidth).c_str())) : 0;
}

// Fills the list and member_count_ from the server but does not select a line or update the tab's
// text; callers do that afterwards. On an error the list stays empty and the count 0.
int RoutListExpand::LoadMembers() {
    AListBox *list = Members();
    if (list) list->ClearLines();
    member_count_ = 0;
    RequestC0312 &request = *RequestC0312::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Get(o, Library(), key_.doc_number, key_.subscription_sequence, key_.routing_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    // Row 0 is the caption line, so 5 rows mean 4 members. The test keeps an answer without rows
    // at 0 instead of -1.
    member_count_ = request.RowCount() > 0 ? request.RowCount() - 1 : 0;
    for (int32_t i = 0; list && i < request.RowCount(); ++i) {
        const char *row = request.Row(i);
        if (!row) continue;
        if (i == 0) list->SetCaptionLine(row);
        else list->AddLine(row);
    }
    return 0;
}

void RoutListExpand::UpdateMemberTabText() {
    AScreenTabCtrl *tabs = ScreenTabs();
    if (!tabs) return;
    TextResources local;
    // The program's text resources are used when there are any, otherwise a local set that lives
    // as long as this call.
    TextResources &texts = CurrentTextResources() ? *CurrentTextResources() : local;
    const std::string format = texts.GetControlText(Name(), "Tab", "Screen1", "d");
    std::string text;
    // If the count cannot be put into the format, the tab shows the format text itself.
    if (!FormatArguments(format, {member_count_}, &text)) text = format;
    tabs->SetTabText(1, text);
}

void RoutListExpand::SelectMember(int line) {
    AListBox *list = Members();
    if (!list) return;
    // An index outside the list clears the selection, so callers may pass 0 for an empty list or
    // Count() - 1 after the last member has gone. member_ is not updated here; the callers run
    // OnMemberSelChange next.
    list->SetSelection(line >= 0 && line < list->Count() ? line : -1);
}

// Keeps member_ in step with the selected line. Modify, Delete and Push take the member's id from
// it, so it is cleared when no line is selected.
void RoutListExpand::OnMemberSelChange() {
    AListBox *list = Members();
    const int selected = list ? list->Selection() : -1;
    std::string text;
    if (list && selected >= 0 && selected < list->Count() && list->GetLineKey(&text, selected))
        ParseRoutingMemberKey(&member_, text.c_str());
    else
        ParseRoutingMemberKey(&member_, nullptr);
    UpdateMemberButtons();
}

// Apply is left out here: it depends on whether the order was changed, not on the selection.
void RoutListExpand::UpdateMemberButtons() {
    AListBox *list = Members();
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kNew)) w->Enable(true);
    for (int id : {kDelete, kModify, kPush})
        if (UiWindow *w = Item(id)) w->Enable(line);
    bool up = false, down = false;
    MoveState(list, &up, &down);
    if (UiWindow *w = Item(kUp)) w->Enable(up);
    if (UiWindow *w = Item(kDown)) w->Enable(down);
}

// Loads an existing list and puts the form into mode 1, in which OnOK replaces that list. It gives
// false, with the form cleared, when there is no library or title or the header cannot be fetched.
bool RoutListExpand::ShowRoutList(int32_t document, int32_t copy_sequence, int32_t routing_sequence) {
    EnableForm(1);
    key_ = {document, copy_sequence, routing_sequence};
    mode_ = 1;
    const std::string library = Library();
    if (library.empty() || document <= 0) {
        Clear();
        return false;
    }
    // OK and Cancel start disabled and are armed, so that the user's next edit of the header
    // enables them.
    ArmLinkedControls();
    DisableLinkedControls();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        tabs->SetTabParam(1, 1);
    }
    ShowModeCaption(1, nullptr);
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0311::Instance()->Get(o, library, document, copy_sequence, routing_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    // Set before ShowHeader, which takes the copy from here and not from the record.
    shown_copy_ = copy_sequence;
    char doc[16];
    // The copy field's selection is asked for the title by its number in nine digits, so 1234 is
    // passed as "000001234".
    std::snprintf(doc, sizeof doc, "%09d", document);
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCopy, BDLG_NONE))) e->SetExpandTexts(doc, library.c_str());
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kStatus, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
    SetCopyEditable(false);
    if (UiWindow *w = Item(kAddMember)) w->Enable(false);
    // The members are loaded before the tab's text is updated, because that text shows
    // member_count_.
    LoadMembers();
    SelectMember(0);
    OnMemberSelChange();
    ShowHeader();
    UpdateMemberTabText();
    ShowAltText1(kOk);
    // A freshly loaded order is the stored one, so Apply is disabled along with the mark.
    unsaved_ = false;
    if (UiWindow *w = Item(kApply)) w->Enable(false);
    // Filling the header is no edit of the user's.
    ArmLinkedControls();
    DisableLinkedControls();
    return true;
}

// Opens the form for a new list in mode 2, in which OnOK sends New. The key supplies the title;
// its sequences are kept so that the list views can later be placed where they were.
bool RoutListExpand::StartNew(const RoutingKey &key) {
    EnableForm(1);
    key_ = key;
    mode_ = 2;
    const std::string library = Library();
    if (library.empty() || key.doc_number <= 0) {
        Clear();
        return false;
    }
    char doc[16];
    std::snprintf(doc, sizeof doc, "%09d", key.doc_number);
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCopy, BDLG_NONE))) e->SetExpandTexts(doc, library.c_str());
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kStatus, BDLG_NONE))) e->SetExpandTexts(nullptr, library.c_str());
    // OK and Cancel are enabled at once: a new list can be saved or given up without a further
    // edit.
    EnableLinkedControls(1);
    ActivateRow(*this, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        // The members' tab is closed because the list does not exist yet and members could not be
        // stored under it.
        tabs->SetTabParam(1, 0);
    }
    if (UiWindow *w = Item(kAddMember)) w->Enable(true);
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // In subscription mode the copy is the subscription's. From the title's view it starts at 0,
    // shown as a blank field for the user to fill.
    shown_copy_ = subscription_mode_ == 1 && s ? s->serialKey1 : 0;
    // The record still holds the header loaded last, so each shown field is set anew; otherwise
    // the former list's id, budget and note would turn up in the new one.
    C0311Message &m = Header();
    m.patron_number = 0;
    m.f101[0] = '\0';
    std::snprintf(m.f102, sizeof m.f102, "AC");
    std::snprintf(m.f104, sizeof m.f104, "Y");
    m.f103 = 0;
    m.f105[0] = '\0';
    ShowHeader();
    if (AListBox *list = Members()) list->ClearLines();
    member_count_ = 0;
    unsaved_ = false;
    UpdateMemberTabText();
    ShowAltText2(kOk);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SelectTab(0);
        ShowScreen(0);
        remembered_tab_ = 0;
    }
    ShowModeCaption(2, nullptr);
    // The id entered in the header becomes the first member unless the user clears this check. A
    // duplicate starts with it cleared.
    if (UiWindow *w = Item(kAddMember)) w->SetCheck(1);
    SetCopyEditable(subscription_mode_ == 0);
    // The copy cannot be edited in this mode, so typing starts in the id.
    if (subscription_mode_ == 1)
        if (UiApp *app = CurrentUi(); app && Item(kId)) app->SetFocus(Item(kId));
    return true;
}

// Uses the same mode 2 as StartNew, so OK creates a list, but the header comes from the list being
// copied instead of from defaults.
bool RoutListExpand::StartDuplicate(const RoutingKey &key) {
    EnableForm(1);
    key_ = key;
    mode_ = 2;
    const std::string library = Library();
    if (library.empty() || key.doc_number <= 0) {
        Clear();
        return false;
    }
    char doc[16];
    std::snprintf(doc, sizeof doc, "%09d", key.doc_number);
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kCopy, BDLG_NONE))) e->SetExpandTexts(doc, library.c_str());
    EnableLinkedControls(1);
    // The answer fills the shared header record, from which New is later sent. This replaces the
    // setting of defaults in StartNew.
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0311::Instance()->Get(o, library, key.doc_number, key.subscription_sequence, key.routing_sequence);
    });
    if (out.error_code != 0) {
        // Clear also puts mode_ back to 0, so OK can send nothing after a failed load.
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // From the title's view the source list's copy is proposed and can be changed. In subscription
    // mode the subscription's own copy is used.
    shown_copy_ = subscription_mode_ == 1 && s ? s->serialKey1 : key.subscription_sequence;
    ShowHeader();
    ActivateRow(*this, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        tabs->SetTabParam(1, 0);
    }
    ShowModeCaption(3, nullptr);
    ShowAltText2(kOk);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SelectTab(0);
        ShowScreen(0);
        remembered_tab_ = 0;
    }
    if (UiWindow *w = Item(kAddMember)) {
        w->Enable(true);
        w->SetCheck(0);
    }
    SetCopyEditable(subscription_mode_ == 0);
    if (subscription_mode_ == 1)
        if (UiApp *app = CurrentUi(); app && Item(kId)) app->SetFocus(Item(kId));
    return true;
}

// The records are reset before ShowHeader, which then writes their empty values into the controls.
// The count is likewise set before the tab's text is formed. Ending in mode 0 makes OnOK return
// without a request.
void RoutListExpand::Clear() {
    if (AListBox *list = Members()) list->ClearLines();
    member_count_ = 0;
    RequestC0312::Instance()->Record().Reset();
    RequestC0311::Instance()->Record().Reset();
    shown_copy_ = 0;
    member_ = {};
    unsaved_ = false;
    ShowHeader();
    UpdateMemberTabText();
    ShowModeCaption(0, nullptr);
    mode_ = 0;
    EnableForm(0);
}

// The ids follow the order of the lines on the screen, including moves not yet saved, which is
// what OnApply needs to send.
std::vector<std::string> RoutListExpand::MemberIds() {
    std::vector<std::string> ids;
    AListBox *list = Members();
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string text;
        list->GetLineKey(&text, i);
        RoutingMemberKey k;
        ParseRoutingMemberKey(&k, text.c_str());
        ids.push_back(MemberId(k));
    }
    return ids;
}

void RoutListExpand::FillMemberTable() {
    C0313Message &m = RequestC0313::Instance()->Record().Msg();
    // The table belongs to a shared record, so the ids of a longer list used before would
    // otherwise remain behind the new ones.
    std::memset(m.member_ids, 0, sizeof m.member_ids);
    const std::vector<std::string> ids = MemberIds();
    // At most 100 ids are put in; places that are not used stay 0.
    for (size_t i = 0; i < ids.size() && i < 100; ++i) m.member_ids[i] = int32_t(std::atol(ids[i].c_str()));
}

// Saves the order of the members as the list shows it and gives true when the server took it. The
// list views call it too, when the user leaves a list with an unsaved order, so it must work with
// the key this form still holds.
bool RoutListExpand::OnApply() {
    AListBox *list = Members();
    if (!list) return false;
    // An order Server cannot take whole is refused here: the members beyond it would keep
    // their old places among the new ones.
    if (list->Count() > kMaxRoutingOrder) {
        ShowMessage(this, "RoutOrderTooLong", "");
        return false;
    }
    // Sorting on the server follows the lines as shown, so the same index finds the same member
    // after the reload.
    const int remembered = list->Selection();
    RequestC0312 &request = *RequestC0312::Instance();
    // The request keeps its order between calls and has to be emptied before the ids are added.
    request.ClearOrder();
    for (const std::string &id : MemberIds()) request.AddToOrder(id);
    RequestResult out = Waiting([&](RequestResult &o) {
        request.Sort(o, Library(), Document(), shown_copy_, key_.routing_sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    LoadMembers();
    SelectMember(remembered);
    OnMemberSelChange();
    unsaved_ = false;
    if (UiWindow *w = Item(kApply)) w->Enable(false);
    return true;
}

void RoutListExpand::OnMove(int step) {
    AListBox *list = Members();
    if (!MoveLine(list, step)) return;
    OnMemberSelChange();
    // The mark stays until OnApply succeeds or the form is loaded, cleared or started anew.
    unsaved_ = true;
    if (UiWindow *w = Item(kApply)) w->Enable(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
}

void RoutListExpand::OnNewMember() {
    // The request for a new member carries the ids the list already holds, so the table is filled
    // before the dialog sends it.
    FillMemberTable();
    std::string id;
    int failed = 0;
    RoutMemberAddForm dialog(this, Document(), shown_copy_, key_.routing_sequence, &id, &failed);
    if (failed != 0) return;
    if (dialog.DoModal(this) != IDOK) return;
    LoadMembers();
    // After the reload the last line is selected; if the list is empty, the index -1 leaves no
    // selection.
    if (AListBox *list = Members()) SelectMember(list->Count() - 1);
    OnMemberSelChange();
    UpdateMemberTabText();
}

// Also run by a double click, which does not pass through the button's state, so the selection is
// tested here.
void RoutListExpand::OnModifyMember() {
    AListBox *list = Members();
    const int selected = list ? list->Selection() : -1;
    if (selected < 0) return;
    int failed = 0;
    RoutMemberModifyForm dialog(this, Document(), shown_copy_, key_.routing_sequence, MemberId(member_), &failed);
    // The dialog loads the member in its constructor. If that failed, the error has been shown and
    // the dialog has no controls, so it must not be run.
    if (failed != 0) return;
    if (dialog.DoModal(this) != IDOK) return;
    LoadMembers();
    // The count does not change, so the same line is selected again and the tab's text can stay.
    SelectMember(selected);
    OnMemberSelChange();
}

// Removes the selected member after a question in which answer 2 means no. The table of ids is
// filled while the list still includes that member.
void RoutListExpand::OnDeleteMember() {
    AListBox *list = Members();
    if (!list || list->Selection() < 0) return;
    if (ShowMessage(this, "DeleteRoutMemberConfirm", "") == 2) return;
    FillMemberTable();
    const std::string member = MemberId(member_);
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0313::Instance()->Delete(o, Library(), Document(), shown_copy_, key_.routing_sequence, member);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    LoadMembers();
    // Selects the last member left. When the deleted one was the only one, the index is -1 and
    // OnMemberSelChange clears member_.
    SelectMember(list->Count() - 1);
    OnMemberSelChange();
    UpdateMemberTabText();
}

void RoutListExpand::OnPush() {
    if (!Usable(Item(kPush))) return;
    const std::string member = MemberId(member_);
    // A key without leading digits gives no id, and then nothing is handed on.
    if (member.empty()) return;
    DdePushUserToLender(this, Library(), member);
}

// Tells whichever list view is attached to take over again. The title's view needs the copy as
// well, since its lists span copies; the subscription's view needs the routing sequence alone.
void RoutListExpand::Owners(int32_t copy_sequence, int32_t routing_sequence, int reselect) {
    if (list_) list_->ReloadAfterChange(copy_sequence, routing_sequence, reselect);
    if (subscription_) subscription_->ReloadAfterChange(routing_sequence, reselect);
}

// Saves the header: New in mode 2, Replace in mode 1. On an error the form stays open with what
// was entered; on success the owning view reloads its lists.
void RoutListExpand::OnOK() {
    if (!Usable(Item(kOk))) return;
    HideBubble();
    // Kept so that the view is placed by the list that was selected when OK was pressed, also
    // after a new one was made.
    const RoutingKey held = key_;
    const std::string library = Library();
    // Must come before the request, which sends the shared record this fills.
    ReadHeader();
    RequestC0311 &request = *RequestC0311::Instance();
    RequestResult out;
    if (mode_ == 2) {
        out = Waiting([&](RequestResult &o) { request.New(o, library, key_.doc_number, shown_copy_); });
        // The member can be added once the list exists, so this waits for New to succeed.
        if (out.error_code == 0 && Item(kAddMember) && Item(kAddMember)->Check() != 0) {
            const std::string id = Number(Header().patron_number);
            // The new list's sequence is read from the record after New; key_ still holds the
            // sequence of the list selected before.
            const int32_t created = request.Record().Msg().routing_sequence;
            RequestResult first = Waiting([&](RequestResult &o) {
                RequestC0313::Instance()->New(o, library, key_.doc_number, shown_copy_, created, id);
            });
            // The list stays even when its first member is refused.
            if (first.error_code != 0) KeepAndShowRequestResult(this, first);
        }
    } else if (mode_ == 1) {
        // The stored copy from key_ is used here, not shown_copy_, because the copy of an existing
        // list cannot be edited.
        out = Waiting([&](RequestResult &o) {
            request.Replace(o, library, key_.doc_number, key_.subscription_sequence, key_.routing_sequence);
        });
    } else {
        // In mode 0 the form shows no list, so there is nothing to save.
        return;
    }
    if (out.error_code == kFieldError) {
        // The length of the text is bounded by its field, so a text without a terminator is read
        // no further than the field's end.
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    Owners(held.subscription_sequence, held.routing_sequence, 0);
}

// In mode 1 the list is fetched again, which drops the edits. A new or duplicate list was never
// stored, so control goes back to the owning view, which shows its selected line.
void RoutListExpand::OnCancel() {
    if (!Usable(Item(kCancel))) return;
    HideBubble();
    if (mode_ == 1) {
        ShowRoutList(key_.doc_number, key_.subscription_sequence, key_.routing_sequence);
        return;
    }
    Owners(0, 0, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SelectTab(remembered_tab_);
        ShowScreen(remembered_tab_);
    }
}

int64_t RoutListExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        ABaseFormView::OnMessage(event);
        // The base class does the work, but its answer is replaced: 0 for screen -1, 1 for the
        // others. The cast narrows wparam so that it can be compared with -1.
        return int(event.wparam) == -1 ? 0 : 1;
    }
    return ABaseFormView::OnMessage(event);
}

bool RoutListExpand::OnCommand(int id, int code) {
    if (id == kMembers && code == UI_LBN_SELCHANGE) {
        OnMemberSelChange();
        return true;
    }
    if (id == kMembers && code == UI_LBN_DBLCLK) {
        OnModifyMember();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk: OnOK(); return true;
        case kCancel: OnCancel(); return true;
        case kNew: OnNewMember(); return true;
        case kDelete: OnDeleteMember(); return true;
        case kModify: OnModifyMember(); return true;
        case kApply:
            // The button is tested here and not in OnApply, because the list views call OnApply
            // directly.
            if (Usable(Item(kApply))) OnApply();
            return true;
        case kPush: OnPush(); return true;
        case kUp: OnMove(-1); return true;
        case kDown: OnMove(1); return true;
        case kUserPicker: {
            char id_text[32] = "", barcode[64] = "", name[256] = "", fourth[256] = "";
            if (ShowUserList(this, Library(), true, true, -1, -1, id_text, barcode, name, fourth, nullptr, nullptr,
                             nullptr, false) == 1) {
                // The text is set by the program and not typed, so OK and Cancel are enabled
                // explicitly afterwards.
                if (UiWindow *w = Item(kId)) w->SetText(Trimmed(id_text));
                EnableLinkedControls(1);
                HideBubble();
            }
            return true;
        }
        case kBudgetPicker: {
            char number[64] = "", field5[64] = "", field2[64] = "";
            UiWindow *budget = Item(kBudget);
            // The present budget is handed to the list and the chosen one comes back in the same
            // buffer. The cut at 50 characters keeps it within the 64 bytes.
            std::snprintf(number, sizeof number, "%s", budget ? budget->Text().substr(0, kBudgetWidth).c_str() : "");
            if (ShowBudgetList(this, Library(), -1, -1, number, field5, field2) == 1) {
                if (budget) budget->SetText(Trimmed(number));
                EnableLinkedControls(1);
                HideBubble();
            }
            return true;
        }
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- RoutMemberAddForm ----

RoutMemberAddForm::RoutMemberAddForm(UiWindow *parent, int32_t document, int32_t copy_sequence,
                                     int32_t routing_sequence, std::string *id, int *failed)
    : AScreenDialog(parent, "RoutMemberForm", 0, kTemplate), library_(ContextLibrary()), document_(document),
      copy_(copy_sequence), routing_(routing_sequence), id_(id) {
    // No request is sent while this dialog is built, so it cannot fail. The parameter matches the
    // modify dialog's, and the caller tests both alike.
    if (failed) *failed = 0;
    // The record is shared, and the key of a member handled earlier would otherwise appear in the
    // id field.
    RequestC0313::Instance()->Record().member_key.clear();
    ControlTable &c = Controls();
    c.AddEdit(kId, kIdWidth);
    c.AddButton(kPicker);
    c.AddEdit(kGroup, kGroupWidth);
    for (int id2 : {kIdLabel, kGroupLabel, kMessage}) c.AddStatic(id2, 0);
    for (int id2 : {int(kUpdate), int(IDCANCEL), int(kHelp)}) c.AddButton(id2);
    SetControlPosition(kId, 0);
    SetControlPosition(kGroup, 1);
    SetMessageControl(kMessage, 1);
}

// Shows what the record holds, on opening and again after each send. Since this sets the id field,
// the Update button is adjusted at the end.
void RoutMemberAddForm::ShowMember() {
    RequestC0313Record &r = RequestC0313::Instance()->Record();
    if (UiWindow *w = Item(kId)) w->SetText(r.member_key);
    char group[16];
    std::snprintf(group, sizeof group, "%d", r.Msg().f102);
    if (UiWindow *w = Item(kGroup)) w->SetText(group);
    EnableUpdate();
}

bool RoutMemberAddForm::OnInitDialog() {
    // The controls are filled after the base class has set up the dialog.
    if (!AScreenDialog::OnInitDialog()) return false;
    ShowMember();
    return true;
}

// Sends the member and closes the dialog only on success; after an error it stays open so that the
// entry can be corrected.
void RoutMemberAddForm::OnUpdate() {
    if (!Usable(Item(kUpdate))) return;
    RequestC0313 &request = *RequestC0313::Instance();
    UiWindow *idw = Item(kId), *groupw = Item(kGroup);
    const std::string id = Trimmed(EditText(idw).substr(0, kIdWidth));
    // The group has to be in the record before New sends it. A blank or non-numeric text becomes
    // 0.
    request.Record().Msg().f102 = int32_t(std::atoi(EditText(groupw).substr(0, kGroupWidth).c_str()));
    // The caller gets the id before the send, so it is set even when the server refuses the
    // member.
    if (id_) *id_ = id;
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    request.New(out, library_, document_, copy_, routing_, id);
    // The wait ends before a result is shown, so that no message appears while the program is
    // still marked as waiting.
    wait.End();
    ShowMember();
    if (out.error_code == kFieldError) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

void RoutMemberAddForm::EnableUpdate() {
    // An id of blanks counts as empty, in line with the trimming in OnUpdate.
    if (UiWindow *update = Item(kUpdate)) update->Enable(!Trimmed(EditText(Item(kId))).empty());
}

int64_t RoutMemberAddForm::OnMessage(const UiEvent &event) {
    // The base class handles the event first, so the check below reads the field after the change
    // has been dealt with.
    const int64_t answer = AScreenDialog::OnMessage(event);
    // The edits tell their owner of every change the user makes.
    if (event.message == kMsgEditChanged && int(event.wparam) == kId) EnableUpdate();
    return answer;
}

bool RoutMemberAddForm::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        if (id == kUpdate) {
            OnUpdate();
            return true;
        }
        if (id == kPicker) {
            char id_text[32] = "", barcode[64] = "", name[256] = "", fourth[256] = "";
            // Answer 1 means that a user was chosen; otherwise the id field keeps its text.
            if (ShowUserList(this, library_, true, true, -1, -1, id_text, barcode, name, fourth, nullptr, nullptr,
                             nullptr, false) == 1)
                if (UiWindow *w = Item(kId)) {
                    w->SetText(Trimmed(id_text));
                    EnableUpdate();
                }
            return true;
        }
    }
    return AScreenDialog::OnCommand(id, code);
}

// ---- RoutMemberModifyForm ----

RoutMemberModifyForm::RoutMemberModifyForm(UiWindow *parent, int32_t document, int32_t copy_sequence,
                                           int32_t routing_sequence, const std::string &member, int *failed)
    : AScreenDialog(parent, "RoutMemberForm", 0, kTemplate), library_(ContextLibrary()), member_(member),
      document_(document), copy_(copy_sequence), routing_(routing_sequence) {
    // The member is fetched before any control is added. On failure the error is shown on the
    // parent, since this dialog is not open yet, and the caller learns of it through failed and
    // must not run the dialog.
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0313::Instance()->Get(o, library_, document_, copy_, routing_, member_);
    });
    if (failed) *failed = out.error_code;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        return;
    }
    // There is no picker here as in the add dialog, because the member's id is fixed.
    ControlTable &c = Controls();
    c.AddEdit(kId, kIdWidth);
    c.AddEdit(kGroup, kGroupWidth);
    for (int id : {kIdLabel, kGroupLabel, kMessage}) c.AddStatic(id, 0);
    for (int id : {int(kUpdate), int(IDCANCEL), int(kHelp)}) c.AddButton(id);
    SetControlPosition(kId, 0);
    SetControlPosition(kGroup, 1);
    SetMessageControl(kMessage, 1);
}

bool RoutMemberModifyForm::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    // The id names the member being changed, so it is shown but cannot be edited.
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kId, BDLG_NONE))) e->SetReadOnly(true);
    if (UiWindow *w = Item(kId)) w->SetText(member_);
    char group[16];
    // The group comes from the record that the constructor's Get filled.
    std::snprintf(group, sizeof group, "%d", RequestC0313::Instance()->Record().Msg().f102);
    if (UiWindow *w = Item(kGroup)) w->SetText(group);
    return true;
}

void RoutMemberModifyForm::OnUpdate() {
    if (!Usable(Item(kUpdate))) return;
    RequestC0313 &request = *RequestC0313::Instance();
    UiWindow *groupw = Item(kGroup);
    // Just the group is changed in the loaded record. The id sent below is member_, not the text
    // of the field.
    request.Record().Msg().f102 = int32_t(std::atoi(EditText(groupw).substr(0, kGroupWidth).c_str()));
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    request.Modify(out, library_, document_, copy_, routing_, member_);
    wait.End();
    // A rejected field and other errors both leave the dialog open; they differ in how the error
    // is shown.
    if (out.error_code == kFieldError) {
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    EndDialog(IDOK);
}

// Only Update is handled here; Cancel and Help go to the base dialog.
bool RoutMemberModifyForm::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kUpdate) {
        OnUpdate();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}
