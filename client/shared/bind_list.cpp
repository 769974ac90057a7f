/*
 * Two dialogs work on the items of one document. The first shows items from a request's list,
 * copies chosen lines into a second list and hands their sequence numbers to the binding or global
 * changes dialog; the second asks for a printout of completed volumes and has it fetched. Item
 * identity travels in the line keys: the sequence number is read from a key when a request or
 * another dialog needs it. The Run functions at the end build and show the dialogs, and
 * SetCompletedVolPrintUtility has to be called before a printout can be requested.
 */
#include "client/shared/bind_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/shared/global_changes.h"
#include "client/shared/item_expand.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/text/messages.h"
#include "client/ui/menu.h"

namespace {

// Borrowed, not owned: nothing here deletes it, so the object must outlive its use by the
// completed volumes dialog.
PrintUtility *processPrint = nullptr;

// Both places that load the items list use these words, so a reload after global changes asks for
// the same action and sort as the first load.
constexpr const char *kAction = "BIND", *kSortText = "ITEM-BIND";

std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// The handlers ask this first because they are also reached by a double click or OnOK, where a
// disabled or hidden button would not stop them by itself.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// A null list gives an empty key, which digitsAt turns into 0.
std::string keyOf(AListBox *list, int index) {
    std::string key;
    if (list != nullptr) list->GetLineKey(&key, index);
    return key;
}

// The indexes come out in ascending order, which OnRemove relies on.
std::vector<int> selectedLines(AListBox *list) {
    std::vector<int> lines;
    if (list != nullptr)
        for (int i = 0; i < list->Count(); ++i)
            if (list->IsSelected(i)) lines.push_back(i);
    return lines;
}

// The digits of key[at, at + n) as a number; 0 when the key is shorter or they are no digits.
int32_t digitsAt(const std::string &key, size_t at, size_t n) {
    if (key.size() < at + n) return 0;
    int32_t value = 0;
    for (size_t i = at; i < at + n; ++i) {
        // One character that is no digit voids the whole number: "0012a4" gives 0, not 12.
        if (key[i] < '0' || key[i] > '9') return 0;
        value = value * 10 + (key[i] - '0');
    }
    return value;
}

} // namespace

// Null is accepted and makes the completed volumes dialog stop before it sends anything.
void SetCompletedVolPrintUtility(PrintUtility *print) { processPrint = print; }

// ---- The binding list ----

int32_t BindListDlg::KeySequence(const std::string &key) { return digitsAt(key, 0, 6); }
int32_t BindListDlg::KeySortNumber(const std::string &key) { return digitsAt(key, 7, 4); }

// The first request is sent here, before any control exists. On an error the constructor shows it
// and returns early with a nonzero failure, so the caller must test that value and not run the
// half-built dialog.
BindListDlg::BindListDlg(UiWindow *parent, const std::string &library, int32_t document,
                         int32_t item_sequence, int32_t *failure)
    : ABaseDialog(parent, "BindList", kTemplate), library_(cut(library, 5)), document_(document),
      item_sequence_(item_sequence) {
    if (failure != nullptr) *failure = 0;
    RequestC0901 &lines = *RequestC0901::Instance();
    lines.SetParams(library_, kAction, kSortText, document_, item_sequence_);
    RequestResult out;
    ServerWaitScope wait;
    lines.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        // The message belongs to the parent, as this dialog has no window on screen yet.
        KeepAndShowRequestResult(parent, out);
        if (failure != nullptr) *failure = out.error_code;
        return;
    }
    auto items = std::make_unique<AListBox>(this, kItems);
    // The items list draws its lines from the shared RequestC0901 instance, so new parameters set
    // there affect this list. The bind list gets no source and holds just what OnAdd inserts.
    items->SetLineSource(&lines);
    Controls().AddControl(kItems, std::move(items), BDLG_ALISTBOX);
    Controls().AddControl(kBindList, std::make_unique<AListBox>(this, kBindList), BDLG_ALISTBOX);
    Controls().AddBitmapButton(kAdd, 516);
    Controls().AddBitmapButton(kRemove, 512);
    for (int id : {int(kBind), int(kGlobalChanges), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool BindListDlg::OnInitDialog() {
    // The items list takes up the extra width, while the bind list stays at the right edge and
    // grows in height. The action buttons keep to the top right, Cancel and Help to the bottom
    // right.
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kItems, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kBindList), kShadeIds[0]})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kAdd), int(kRemove), int(kBind), int(kGlobalChanges)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    RequestC0901 &lines = *RequestC0901::Instance();
    AListBox *items = GetAListBox(kItems), *bind = GetAListBox(kBindList);
    // Lines are copied between the lists unchanged, so one caption suits both.
    if (*lines.Caption() != '\0')
        for (AListBox *list : {items, bind})
            if (list != nullptr) list->SetCaptionLine(lines.Caption());
    // The line of the item selected in the items list.
    int index = lines.LineNumber() - 1;
    if (items != nullptr && index >= 0 && index < items->Count()) {
        SetListBoxSelection(items, &index, 1, true);
        items->EnsureVisible(index);
    }
    UpdateButtons();
    return true;
}

// Add follows the selection on the left, the other three buttons the selection on the right. Code
// that changes a list or its selection must call this, since the handlers trust the button state.
void BindListDlg::UpdateButtons() {
    AListBox *items = GetAListBox(kItems), *bind = GetAListBox(kBindList);
    bool left = items != nullptr && items->Count() > 0 && !selectedLines(items).empty();
    bool right = bind != nullptr && bind->Count() > 0 && !selectedLines(bind).empty();
    if (UiWindow *w = Item(kAdd)) w->Enable(left);
    for (int id : {int(kRemove), int(kBind), int(kGlobalChanges)})
        if (UiWindow *w = Item(id)) w->Enable(right);
}

// Exactly kMaxItems is still accepted. The message is shown here, so callers just return.
bool BindListDlg::TooMany(size_t count) {
    if (count <= size_t(kMaxItems)) return false;
    ShowMessage(this, "TooManyItems", "d", {int(kMaxItems)});
    return true;
}

// The numbers keep the order of the bind list, which makes the first one the topmost line's item.
std::vector<int32_t> BindListDlg::BindSequences(bool selected_only) {
    std::vector<int32_t> sequences;
    AListBox *bind = GetAListBox(kBindList);
    if (bind == nullptr) return sequences;
    for (int i = 0; i < bind->Count(); ++i)
        if (!selected_only || bind->IsSelected(i))
            sequences.push_back(KeySequence(keyOf(bind, i)));
    return sequences;
}

void BindListDlg::OnAdd() {
    AListBox *items = GetAListBox(kItems), *bind = GetAListBox(kBindList);
    if (!usable(Item(kAdd)) || items == nullptr || bind == nullptr) return;
    std::vector<int> picked = selectedLines(items);
    // The limit is applied to this pick alone. Several picks may add up to more, which OnBind
    // checks again for the whole list.
    if (picked.empty() || TooMany(picked.size())) return;
    std::vector<std::string> added;
    bool fetchFailed = false;
    for (int i : picked) {
        // A line selected before the list fetched it is fetched now; after a failed fetch
        // (shown once) the lines still missing are left out.
        if (items->IsEmptyLine(i) && !fetchFailed) fetchFailed = items->FetchRowsAround(i) != 1;
        if (items->IsEmptyLine(i)) continue;
        std::string line;
        items->GetLine(&line, i);
        const std::string key = ScreenLineKey(line.c_str());
        if (KeySequence(key) <= 0) continue; // an error line names no item
        const int32_t sort = KeySortNumber(key);
        // The line goes before the first one with a higher sort number, so equal numbers keep
        // their order of arrival: with 10, 20, 20, 30 in the list, a new 20 lands at index 3.
        // Stopping there still finds duplicates, because the same key has the same sort number and
        // lies earlier in a list built this way.
        int at = bind->Count();
        bool there = false;
        for (int j = 0; j < bind->Count(); ++j) {
            std::string other = keyOf(bind, j);
            if (other == key) {
                there = true;
                break;
            }
            if (KeySortNumber(other) > sort) {
                at = j;
                break;
            }
        }
        // A line the list box refuses, shown by a negative index, is not counted as added.
        if (!there && bind->InsertLine(line, at) >= 0) added.push_back(key);
    }
    // The lines just inserted are the selection of the bind list.
    SetListBoxSelection(bind, nullptr, -1, false);
    // The lines are looked up by key, since later insertions may have moved those inserted first.
    for (int j = 0; j < bind->Count(); ++j)
        if (std::find(added.begin(), added.end(), keyOf(bind, j)) != added.end())
            SetListBoxSelection(bind, &j, 1, true);
    UpdateButtons();
}

void BindListDlg::OnRemove() {
    AListBox *bind = GetAListBox(kBindList);
    if (!usable(Item(kRemove)) || bind == nullptr) return;
    std::vector<int> picked = selectedLines(bind);
    if (picked.empty()) return;
    // Deleting from the bottom up keeps the remaining indexes valid.
    for (auto it = picked.rbegin(); it != picked.rend(); ++it)
        bind->DeleteLine(*it);
    SetListBoxSelection(bind, nullptr, -1, false);
    int next = std::min(std::max(picked.front() - 1, 0), bind->Count() - 1);
    if (next >= 0) SetListBoxSelection(bind, &next, 1, true);
    UpdateButtons();
}

void BindListDlg::OnBind() {
    if (!usable(Item(kBind))) return;
    // The whole bind list is sent, not just its selection.
    std::vector<int32_t> sequences = BindSequences(false);
    if (sequences.empty() || TooMany(sequences.size())) return;
    const int32_t count = int32_t(sequences.size());
    RequestResult out;
    ServerWaitScope wait;
    // This request has to succeed before the binding dialog opens. After an error the dialog stays
    // open with its list intact, so the user can change it and try again.
    RequestC0905::Instance()->Send(out, library_, document_, sequences.data(), count);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Only a return of 1 closes this dialog; with any other value the user is back at the same two
    // lists.
    if (RunItemBindDialog(this, library_, document_, sequences.front(), sequences.data(), count) == 1)
        EndDialog(IDOK);
}

void BindListDlg::OnGlobalChanges() {
    if (!usable(Item(kGlobalChanges))) return;
    std::vector<int32_t> sequences = BindSequences(true);
    if (sequences.empty()) return;
    const int32_t count = int32_t(sequences.size());
    // A single item is named by its sequence number, several by 0 with the array telling which.
    // The vector stays alive until the dialog returns, so the pointer holds.
    if (RunGlobalChangesDialog(this, library_, document_, count == 1 ? sequences.front() : 0,
                               sequences.data(), count) != 1)
        return;
    AListBox *items = GetAListBox(kItems), *bind = GetAListBox(kBindList);
    // Unselected lines go too: these are copies of text from before the change, and nothing
    // refreshes them.
    if (bind != nullptr) bind->ClearLines();
    // The changed items may list otherwise now: the items are listed again from the first
    // changed one, the first page from this reply, the others fetched as they are shown.
    RequestC0901 &lines = *RequestC0901::Instance();
    lines.SetParams(library_, kAction, kSortText, document_, sequences.front());
    RequestResult out;
    ServerWaitScope wait;
    lines.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0)
        KeepAndShowRequestResult(this, out);
    else if (items != nullptr)
        items->AttachLineSource(&lines);
    // With the bind list empty this disables Remove, Bind and Global Changes until lines are added
    // again.
    UpdateButtons();
}

void BindListDlg::OnOK() { OnBind(); }

// A double click moves a line to or from the bind list through the same handlers as the buttons.
// What is not handled here goes on to the base class.
bool BindListDlg::OnCommand(int id, int code) {
    if ((id == kItems || id == kBindList) && code == UI_LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    if (id == kItems && code == UI_LBN_DBLCLK) {
        OnAdd();
        return true;
    }
    if (id == kBindList && code == UI_LBN_DBLCLK) {
        OnRemove();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAdd: OnAdd(); return true;
        case kRemove: OnRemove(); return true;
        case kGlobalChanges: OnGlobalChanges(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- The completed volumes printout ----

CompletedVolDlg::CompletedVolDlg(UiWindow *parent, const std::string &library, int32_t document)
    : AScreenDialog(parent, "CompletedVol", 0, kTemplate), library_(cut(library, 5)),
      document_(document) {
    // The document number fills nine digits, so 1234 is passed to the copy field's expand as
    // "000001234".
    char number[16];
    std::snprintf(number, sizeof number, "%09d", document_);
    const char *lib = library_.c_str();
    Controls().AddExpandEdit(kFilterSubLib, lib, 5, kExpandTemplateM, "SUB-LIBRARY", lib, 1);
    Controls().AddExpandEdit(kFilterCopy, lib, 5, kExpandTemplateM, "Z16-COPY-SEQUENCE", number, 0);
    // Each filter's label has the field's id plus 1000, a distance the dialog template must keep.
    for (int id : {kFilterSubLib, kFilterCopy})
        Controls().AddStatic(id + 1000, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

void CompletedVolDlg::OnOK() {
    UiWindow *sub = Item(kFilterSubLib), *copy = Item(kFilterCopy);
    const std::string subLibrary = cut(sub != nullptr ? sub->Text() : std::string(), 5);
    const std::string copyText = trimRight(cut(copy != nullptr ? copy->Text() : std::string(), 5));
    if (processPrint == nullptr) {
        // Server would write a printout that nobody fetches.
        std::fprintf(stderr, "completed volumes: no print utility, the printout is not asked for\n");
        return;
    }
    // The printout is chosen before Selection is read below, so that the request carries the
    // settings of this printout.
    processPrint->SelectPrintoutParams("CompletedVolumsPrint");
    RequestC0108 &print = *RequestC0108::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // An empty copy field becomes 0 and "00012" becomes 12.
    print.Print(out, library_, document_, subLibrary, int32_t(std::atol(copyText.c_str())),
                processPrint->Selection());
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // The file name is read from the request only after the error check, when it belongs to this
    // printout. An error returns earlier and leaves the dialog open with its filters.
    processPrint->FetchAndPrint(library_, print.print_file_name, true);
    EndDialog(IDOK);
}

// A return of -1 means the first list could not be loaded; the constructor has already shown the
// error, so the caller need not repeat it.
int RunBindListDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item_sequence) {
    int32_t failure = 0;
    BindListDlg dialog(parent, library, document, item_sequence, &failure);
    if (failure != 0)
        return -1;
    return dialog.DoModal(parent);
}

int RunCompletedVolDialog(UiWindow *parent, const std::string &library, int32_t document) {
    CompletedVolDlg dialog(parent, library, document);
    return dialog.DoModal(parent);
}
