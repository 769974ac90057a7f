/*
 * Shows records from a caller's array of record numbers in two modal dialogs: one displays a
 * single record in full with stepping back and forth, the other lists short lines to pick from.
 * RunShowDocDialog chooses between them. Each constructor already sends its request and reports
 * through a status, so the status has to be checked before DoModal. The request objects are shared
 * instances: the dialogs read their lines from them afterwards, so no other use of the same
 * request may come in between. The short list can open the full display on top of itself, which
 * posts its position back so that both stay on the same record. The caller's arrays are used in
 * place and must outlive the dialogs.
 */
#include "client/shared/record_display.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "client/controls/list_box.h"
#include "client/controls/request_fields.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

constexpr int kSeparator = 98;
// A title of 200 characters or more is cut to 199, so a 250 character title loses its last 51.
constexpr size_t kTitleRoom = 200;

// A missing control counts as not usable, so the handlers below can test a button without a null
// check of their own. They need the test because they can also be reached without a click on that
// button, for instance by a double click in the list.
bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

void enable(UiWindow *w, bool on) {
    if (w != nullptr) w->Enable(on);
}

// Falls back to a text resource object of its own when there is no current one. The text is
// returned by value, so it survives that local object.
std::string windowText(const std::string &dialog, const std::string &key,
                       const std::string &types) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetWindowText(dialog, key, types);
}

// The record number of a short line: the first nine characters of its key.
int32_t numberOfKey(AListBox *list, int index) {
    std::string key;
    list->GetLineKey(&key, index);
    // Nine digits at most, so the value fits 32 bits. A key of "000012345AB" gives 12345; a key
    // without leading digits, an empty one included, gives 0.
    return int32_t(std::strtol(key.substr(0, 9).c_str(), nullptr, 10));
}

} // namespace

// ---- The full display ----

ShowDocFull::ShowDocFull(UiWindow *parent, const std::string &library, const int32_t *numbers,
                         int32_t count, int32_t *chosen, const std::string &action,
                         int32_t start, int32_t *status)
    : ABaseDialog(parent, "ShowDocFull", kTemplate), library_(library), action_(action),
      numbers_(numbers), count_(count), chosen_(chosen), position_(start) {
    // The caller may pass no status; the local then takes the writes, and the rest of the
    // constructor needs no null checks.
    int32_t local = 0;
    int32_t &out = status != nullptr ? *status : local;
    out = 0;
    // Checked before numbers_ is first indexed. With three records, starts 0 to 2 pass and 3 is
    // refused.
    if (numbers_ == nullptr || count_ <= 0 || position_ < 0 || position_ >= count_) {
        out = -1; // nothing to show
        return;
    }
    RequestResult result;
    ServerWaitScope wait;
    RequestC0141::Instance()->Send(result, library_, numbers_[position_], action_);
    // The wait is ended by hand, before a possible error message is shown, rather than at the end
    // of the scope.
    wait.End();
    if (result.error_code != 0) {
        ShowRequestResult(this, result);
        out = result.error_code;
        return;
    }
    // Reached only after a successful fetch: a failed constructor leaves the dialog without its
    // controls, so it must not be run.
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kSelect, kNext, kPrev, kHelpButton, int(IDCANCEL)})
        Controls().AddButton(id);
}

bool ShowDocFull::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kSelect, kPrev, kNext})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    FillLines();
    // Previous is off at the first record and Next at the last; with a single record both are off.
    if (position_ == 0) enable(Item(kPrev), false);
    if (count_ == position_ + 1) enable(Item(kNext), false);
    return true;
}

// Takes the text from the shared request, so it must follow a successful Send for the current
// position.
void ShowDocFull::FillLines() {
    RequestC0141 &display = *RequestC0141::Instance();
    if (AListBox *list = GetAListBox(kList)) {
        list->SetCaptionLine(display.LineCount() > 0 ? display.Line(0) : "");
        list->ClearLines();
        for (int32_t i = 1; i < display.LineCount(); ++i)
            list->AddLine(display.Line(i));
        list->SetSelection(position_ < list->Count() ? position_ : -1);
    }
    // The type list must match the arguments below in order and kind: long, string, int, int. The
    // position is shown counted from 1, so position 0 of 5 records reads as 1 and 5.
    std::string format = windowText("ShowDocFull", "Title", "ld s d d");
    std::string title;
    if (FormatArguments(format, {long(numbers_[position_]), library_, int(position_ + 1),
                                 int(count_)},
                        &title)) {
        if (title.size() >= kTitleRoom) title.resize(kTitleRoom - 1);
        SetTitle(title);
    }
    enable(Item(kPrev), position_ != 0);
}

// Loads the record at position_, which the caller has already moved and kept within range.
bool ShowDocFull::Fetch() {
    RequestResult result;
    ServerWaitScope wait;
    RequestC0141::Instance()->Send(result, library_, numbers_[position_], action_);
    wait.End();
    if (result.error_code != 0) {
        // The position has moved; the list and title still show the record before.
        ShowRequestResult(this, result);
        return false;
    }
    FillLines();
    // Sent only after a successful fetch. When the short list is the parent, its OnMessage moves
    // its selection to this position; after a failure it keeps the old one.
    if (UiApp *app = CurrentUi(); app != nullptr && ParentWindow() != nullptr)
        app->Send(ParentWindow(), kMsgShowDocPosition, position_, 0);
    return true;
}

void ShowDocFull::OnNextDoc() {
    if (!usable(Item(kNext)) || position_ + 1 >= count_) return;
    // With three records and position 1, this moves to 2, the last index, so Next goes off while
    // Previous comes on.
    ++position_;
    enable(Item(kPrev), true);
    if (position_ == count_ - 1) enable(Item(kNext), false);
    Fetch();
}

void ShowDocFull::OnPrevDoc() {
    if (!usable(Item(kPrev)) || position_ <= 0) return;
    --position_;
    enable(Item(kNext), true);
    if (position_ == 0) enable(Item(kPrev), false);
    Fetch();
}

void ShowDocFull::OnSelect() {
    // Writes just the first element and no count; whoever opened the dialog sets the count.
    if (chosen_ != nullptr) chosen_[0] = numbers_[position_];
    EndDialog(IDOK);
}

bool ShowDocFull::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kNext: OnNextDoc(); return true;
        case kPrev: OnPrevDoc(); return true;
        case kSelect: OnSelect(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- The short list ----

ShowDocShort::ShowDocShort(UiWindow *parent, const std::string &library, const int32_t *numbers,
                           int32_t count, int32_t *chosen, int32_t *chosenCount,
                           const std::string &action, bool multiple, int32_t *status)
    : ABaseDialog(parent, "ShowDocShort", kTemplate), library_(library), action_(action),
      numbers_(numbers), count_(count), chosen_(chosen), chosenCount_(chosenCount),
      multiple_(multiple) {
    int32_t local = 0;
    int32_t &out = status != nullptr ? *status : local;
    out = 0;
    RequestC0154 &source = *RequestC0154::Instance();
    // The parameters have to be set before the next call, whose result decides whether the dialog
    // can open.
    source.SetParams(library_, numbers_, count_);
    RequestResult result;
    ServerWaitScope wait;
    source.ClearParams(result, 0, 0);
    wait.End();
    // Codes 91 and 92 do not stop the dialog: status stays 0 and the list opens with whatever
    // lines there are.
    if (result.error_code != 0 && result.error_code != 91 && result.error_code != 92) {
        ShowRequestResult(this, result);
        out = result.error_code;
        return;
    }
    for (int id : {int(IDOK), kSelect, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    // Both list controls are created, but only the one for the current mode gets the line source;
    // OnInitDialog hides the other.
    auto multi = std::make_unique<AListBox>(this, kMultiList);
    auto single = std::make_unique<AListBox>(this, kSingleList);
    (multiple_ ? multi : single)->SetLineSource(&source);
    Controls().AddControl(kMultiList, std::move(multi), BDLG_ALISTBOX);
    Controls().AddControl(kSingleList, std::move(single), BDLG_ALISTBOX);
}

bool ShowDocShort::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {kMultiList, kSingleList})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(IDOK), kSelect})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    if (UiWindow *other = Item(multiple_ ? kSingleList : kMultiList)) other->Show(false);
    AListBox *list = GetAListBox(ListId());
    if (list == nullptr) return true;
    list->Show(true);
    RequestC0154 &source = *RequestC0154::Instance();
    list->SetCaptionLine(source.first_line != nullptr ? source.first_line : "");
    // With no lines both buttons go off, which also makes OnOK and OnSelect return at once.
    if (list->Count() == 0) {
        enable(Item(IDOK), false);
        enable(Item(kSelect), false);
    } else if (multiple_) {
        list->SetSelected(0, true);
    } else {
        list->SetSelection(0);
    }
    return true;
}

// Writes the chosen numbers and then their count, so the count changes only when the dialog really
// closes with OK. In multiple mode the chosen array needs room for kShowDocMaxChosen numbers;
// marked lines beyond that are left out. With nothing marked, multiple mode still closes with a
// count of 0, while single mode stays open.
void ShowDocShort::OnOK() {
    if (!usable(Item(IDOK))) return;
    AListBox *list = GetAListBox(ListId());
    if (list == nullptr) return;
    int32_t taken = 0;
    if (multiple_) {
        for (int i = 0; i < list->Count() && taken < kShowDocMaxChosen; ++i)
            if (list->IsSelected(i)) {
                // A line selected before it was fetched has no key yet: fetched now, and a
                // failed fetch (shown) keeps the dialog open rather than answer no number.
                if (list->IsEmptyLine(i)) list->FetchRowsAround(i);
                if (list->IsEmptyLine(i) || list->RowFailed(i)) return;
                int32_t number = numberOfKey(list, i);
                if (chosen_ != nullptr) chosen_[taken] = number;
                ++taken;
            }
    } else {
        int index = list->Selection();
        if (index < 0) return;
        if (chosen_ != nullptr) chosen_[0] = numberOfKey(list, index);
        taken = 1;
    }
    if (chosenCount_ != nullptr) *chosenCount_ = taken;
    EndDialog(IDOK);
}

void ShowDocShort::OnSelect() {
    if (!usable(Item(kSelect))) return;
    AListBox *list = GetAListBox(ListId());
    if (list == nullptr) return;
    int index = -1;
    if (multiple_) {
        for (int i = 0; i < list->Count() && index < 0; ++i)
            if (list->IsSelected(i)) index = i;
    } else {
        index = list->Selection();
    }
    // The line index is used directly as an index into numbers_, so the list has to keep the order
    // of that array.
    if (index < 0 || index >= count_) return;
    int32_t status = 0;
    auto full = std::make_unique<ShowDocFull>(this, library_, numbers_, count_, chosen_, action_,
                                              index, &status);
    // The constructor has already shown the error; the short list simply stays open.
    if (status != 0) return;
    int answer = full->DoModal(this);
    if (chosenCount_ != nullptr) *chosenCount_ = 1;
    full.reset();
    // Choosing in the full display closes the list too, while cancelling there returns to the
    // list.
    if (answer == IDOK) EndDialog(IDOK);
}

// The position comes from a message, so it is checked against the lines present before it is used.
int64_t ShowDocShort::OnSyncSelection(int32_t position) {
    AListBox *list = GetAListBox(ListId());
    if (list == nullptr || position < 0 || position >= list->Count()) return 0;
    if (multiple_) list->SetSelected(position, true);
    else list->SetSelection(position);
    return 0;
}

int64_t ShowDocShort::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowDocPosition) return OnSyncSelection(int32_t(event.wparam));
    return ABaseDialog::OnMessage(event);
}

bool ShowDocShort::OnCommand(int id, int code) {
    if (id == kSelect && code == UI_BN_CLICKED) {
        OnSelect();
        return true;
    }
    // A double click acts as OK, in the single selection list only.
    if (id == kSingleList && code == UI_LBN_DBLCLK) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunShowDocDialog(UiWindow *parent, const std::string &library, const int32_t *numbers,
                     int32_t count, int32_t *chosen, int32_t *chosenCount,
                     const std::string &action, bool fullOnly, bool multiple) {
    int32_t status = 0;
    // One record needs no list, so it goes straight to the full display, starting at index 0.
    if (count == 1 || fullOnly) {
        auto full = std::make_unique<ShowDocFull>(parent, library, numbers, count, chosen, action,
                                                  0, &status);
        // A failed start returns 2, the value of IDCANCEL, so the caller cannot tell it from a
        // cancelled dialog.
        if (status != 0) return 2;
        int answer = full->DoModal(parent);
        if (chosenCount != nullptr) *chosenCount = 1;
        return answer;
    }
    auto list = std::make_unique<ShowDocShort>(parent, library, numbers, count, chosen,
                                               chosenCount, action, multiple, &status);
    if (status != 0) return 2;
    return list->DoModal(parent);
}
