/*
 * Drives a form with two screens: screen 0 shows a result set held by the server, screen 1 the
 * user's own list of record numbers, which can be kept in a LocalSet XML file. On both, a request
 * object is told what to select, ClearParams sends the first request, and the list is then filled
 * with empty lines that the request supplies as its line source. A selection change passes a
 * single selected record to the full view, which both screens share, so its base is set before a
 * record is shown. The state lives in set_, mine_ and the history vector; the controls are rebuilt
 * from it.
 */
#include "client/search/brief_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/printing/xml_document.h"
#include "client/search/search_dialogs.h"
#include "client/search/search_panes.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

// Labels and patterns alternate, separated by a bar, and a double bar ends the list. Saving and
// loading use the same filter.
const char kLocalSetFilter[] = "Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||";

// A text of the form's texts formatted with its arguments; empty when it does not fit them.
std::string FormText(const std::string &form, const std::string &kind, const std::string &key,
                     const std::string &types, const MessageArgs &args) {
    // The local object stands in when no text resources are current, so the lookups below have an
    // object to ask in either case.
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // An empty kind asks for a text of the window itself instead of one of its controls; SaveAsSet
    // uses this for the proposed set name.
    std::string format = kind.empty() ? texts->GetWindowText(form, key, types)
                                      : texts->GetControlText(form, kind, key, types);
    std::string out;
    FormatArguments(format, args, &out);
    return out;
}

// A control that does not exist is passed over, so titles can be set before the controls are
// there.
void SetStaticText(ABaseFormView &form, int id, const std::string &text) {
    if (UiWindow *w = form.Item(id)) w->SetText(text);
}

// The limit counts bytes, not characters: with n = 5, "ABCDEF" becomes "ABCDE", and a shorter text
// comes back unchanged.
std::string Cut(std::string text, size_t n) {
    if (text.size() > n) text.resize(n);
    return text;
}

}  // namespace

// ---- LocalSet files ----

std::string MyRecordsFolder() {
    std::string folder = BuildDataCommonPath({"files", "MyRecords"});
    // The overload with an error code does not report a file system error by exception. A folder
    // that could not be made shows up later, when writing the file fails.
    std::error_code ignored;
    fs::create_directories(folder, ignored);  // the path builder makes the folders above it
    return folder;
}

// Returns false when the document cannot be created or saved; SaveMyRecords then keeps the list
// marked as modified.
bool WriteLocalSetFile(const std::string &path, const MyRecordsList &list) {
    XmlDocument doc;
    if (!doc.CreateNew("LocalSet")) return false;
    XmlNode root = doc.Root();
    // Appends one element with a text to the root, so the elements stand in the file in the order
    // of the calls below.
    auto add = [&](const char *name, const std::string &text) {
        XmlNode e = doc.CreateElement(name);
        e.SetText(text);
        root.AppendChild(e);
    };
    add("library", list.library);
    add("base", list.base);
    add("note", list.note);
    // The count has to agree with the "document" elements that follow, because ReadLocalSetFile
    // drops the numbers beyond it. Both are therefore taken from the same vector.
    add("number-of-documents", std::to_string(list.numbers.size()));
    for (int32_t n : list.numbers) add("document", std::to_string(n));
    return doc.Save(path);
}

// Collects everything in a local list and assigns it at the end, so a file that cannot be loaded
// leaves the caller's list untouched.
bool ReadLocalSetFile(const std::string &path, MyRecordsList *list) {
    XmlDocument doc;
    if (!doc.Load(path)) return false;
    XmlNode root = doc.Root();
    if (!root) return false;
    MyRecordsList read;
    long stated = 0;
    // The order of the elements does not matter, except among the "document" elements, since the
    // count is applied after the loop. Unknown names are skipped, and of a repeated text element
    // the last one counts.
    for (const XmlNode &child : root.Children()) {
        std::string name = child.Name();
        // The limits of 5, 20 and 500 bytes are the ones AddToMyRecords and SaveMyRecords apply to
        // the same fields.
        if (name == "library") read.library = Cut(child.Text(), 5);
        else if (name == "base") read.base = Cut(child.Text(), 20);
        else if (name == "note") read.note = Cut(child.Text(), 500);
        else if (name == "number-of-documents") stated = std::strtol(child.Text().c_str(), nullptr, 10);
        else if (name == "document" && read.numbers.size() < size_t(MyRecordsList::kMax))
            read.numbers.push_back(int32_t(std::strtol(child.Text().c_str(), nullptr, 10)));
    }
    // The count is the smaller of the one stated and the numbers read: never an entry of
    // number 0 for a "document" the file does not hold.
    stated = std::clamp(stated, 0L, long(MyRecordsList::kMax));
    // With 2 stated and 5 read, the first 2 stay; with 9 stated and 5 read, all 5 stay. A missing
    // or negative count works out as 0 and leaves no numbers.
    if (size_t(stated) < read.numbers.size()) read.numbers.resize(size_t(stated));
    read.modified = false;
    // The file name is not part of the XML, so the caller's value is carried over the assignment
    // below.
    read.file_name = list->file_name;
    *list = read;
    return true;
}

// ---- SearchBrief ----

SearchBrief::SearchBrief() : ABaseFormView("SearchBrief", kTemplate) {
    // The two tabs are the screens: index 0 for the result set, index 1 for the user's own
    // records. SetControlState, SelectTab and OnShowScreen use the same numbers.
    AddScreenTabCtrl(kTabs, 2);
    for (int s : {int(kSetTitle), int(kJumpLabel), int(kMyTitle), int(kNoteLabel)}) Controls().AddStatic(s, 0);
    Controls().AddControl(kSetList, std::make_unique<AListBox>(this, kSetList), BDLG_ALISTBOX);
    Controls().AddControl(kMyList, std::make_unique<AListBox>(this, kMyList), BDLG_ALISTBOX);
    for (int b : {int(kSort), int(kSaveSet), int(kPrint), int(kAddMine), int(kPrev), int(kNext), int(kOpen),
                  int(kSaveMine), int(kLoadMine), int(kRemoveMine), int(kClearMine), int(kPrintMine),
                  int(kOpenMine)})
        Controls().AddButton(b);
    Controls().AddCombo(kSets);
    Controls().AddReturnEdit(kJump, 100);
    Controls().AddEdit(kNote, 500);
    // The main frame is looked up when the function is called, not here, so the form can be built
    // before there is one. Without a frame the result is 0, which Print takes as a reason to stop.
    importer_ = [](UiWindow *window, const std::string &library) {
        AMDIMainFrame *frame = SearchMainFrame();
        return frame ? frame->ImportPrintTemplates(window, library) : 0;
    };
    restore_layout_ = [] {
        if (AMDIMainFrame *frame = SearchMainFrame()) frame->RestorePaneLayout();
    };
}

SearchBrief::~SearchBrief() = default;

void SearchBrief::SetSearchPanes(SearchPanes *panes) {
    // A null pointer is ignored, so panes set earlier stay in force.
    if (!panes) return;
    panes_ = panes;
    SetPaneStack(panes);
}

void SearchBrief::OnFormInitialized() {
    Resizer &r = FormResizer();
    // The tab strip is the row of tabs above the lists: it keeps its height.
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // The lists are tied to all four sides and so take up the space gained when the form grows;
    // the controls below follow one or more edges only.
    for (int id : {int(kSetList), int(kMyList)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kSort), int(kSaveSet), int(kPrint), int(kAddMine), int(kSaveMine), int(kLoadMine),
                   int(kRemoveMine), int(kClearMine), int(kPrintMine), int(kOpen), int(kOpenMine)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kSetTitle), int(kMyTitle), int(kNote), int(kSets)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(kNoteLabel), int(kPrev), int(kNext)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {int(kJump), int(kJumpLabel)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_BOTTOM);
}

void SearchBrief::OnInitialUpdate() {
    // Asked before the base class runs, so that it tells the state on entry. Later calls must stop
    // after the base call, or the set-up below would empty both screens again.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // The second argument is the screen a control belongs to: 0 here for the result set, 1 below
    // for the user's own records.
    for (int id : {int(kSetTitle), int(kSetList), int(kSort), int(kSaveSet), int(kPrint), int(kAddMine),
                   int(kPrev), int(kNext), int(kSets), int(kJump), int(kJumpLabel)})
        SetControlState(id, 0);
    for (int id : {int(kMyList), int(kMyTitle), int(kNoteLabel), int(kNote), int(kSaveMine), int(kLoadMine),
                   int(kRemoveMine), int(kClearMine), int(kPrintMine)})
        SetControlState(id, 1);
    // The open buttons only in the cataloguing client.
    bool cataloguing = ProgramNumber() == 2;
    SetControlState(kOpen, cataloguing ? 0 : -3);
    SetControlState(kOpenMine, cataloguing ? 1 : -3);
    ShowScreen(FirstScreen());
    ResetSetScreen();
    ClearMyRecords(0);
    // The lists are given the addresses of the form's two request members. The same objects serve
    // whatever is shown later, and SelectSet or SelectRecords decides which lines they deliver.
    if (AListBox *list = GetAListBox(kSetList)) list->SetLineSource(&set_request_);
    if (AListBox *list = GetAListBox(kMyList)) list->SetLineSource(&my_request_);
}

// The titles are worked out from set_ and mine_, so newly created controls get the right texts
// without another request.
void SearchBrief::OnControlsCreated() {
    SetTitleText();
    SetMyTitleText();
}

void SearchBrief::SetTitleText() {
    // An empty library is the mark for "no set"; Refresh and Jump test the same field.
    if (set_.library[0] == '\0') {
        SetStaticText(*this, kSetTitle, "");
        return;
    }
    // The types string has one letter for each argument, here two strings, and must change
    // together with the argument list.
    SetStaticText(*this, kSetTitle,
                  FormText("SearchBrief", "Static", "Title", "s s",
                           {set_request_.SetLibrary(), set_request_.SetText()}));
}

void SearchBrief::SetMyTitleText() {
    if (mine_.library.empty()) {
        SetStaticText(*this, kMyTitle, "");
        return;
    }
    // The file name is set after a successful save or load, so a list that was only collected gets
    // the shorter title.
    if (!mine_.file_name.empty())
        SetStaticText(*this, kMyTitle,
                      FormText("SearchBrief", "Static", "MyRecordsTitleAndFile", "s s",
                               {my_request_.SetText(), mine_.file_name}));
    else
        SetStaticText(*this, kMyTitle,
                      FormText("SearchBrief", "Static", "MyRecordsTitle", "s", {my_request_.SetText()}));
}

// A control must be visible as well as enabled, so a command whose button is not shown on the
// current screen is refused too. The cast is needed because Item is not a const method.
bool SearchBrief::Enabled(int id) const {
    UiWindow *w = const_cast<SearchBrief *>(this)->Item(id);
    return w && w->Enabled() && w->Visible();
}

void SearchBrief::Beep() const {
    if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
}

// Returns line indexes in ascending order, which the binary search in RemoveFromMyRecords depends
// on. It stops at kMaxSelected + 1 entries: the one extra tells the caller that too many lines are
// selected without collecting them all.
std::vector<int> SearchBrief::SelectedLines(int list_id) const {
    std::vector<int> out;
    auto *list = const_cast<SearchBrief *>(this)->GetAListBox(list_id);
    if (!list) return out;
    for (int i = 0; i < list->Count() && int(out.size()) < kMaxSelected + 1; ++i)
        if (list->IsSelected(i)) out.push_back(i);
    return out;
}

// The record number is taken from the first 9 characters of the line's key. A key such as
// "000000123L" is cut to "000000123" before it is converted.
int32_t SearchBrief::RecordOfLine(AListBox *list, int index) const {
    std::string key;
    list->GetLineKey(&key, index);
    if (key.size() > 9) key.resize(9);
    return FieldToInt(key.c_str(), int(key.size()));
}

void SearchBrief::ShowSetPosition(int total, int position) {
    AListBox *list = GetAListBox(kSetList);
    if (!list) return;
    list->FillEmptyLines(total);
    if (set_request_.first_line && *set_request_.first_line) list->SetCaptionLine(set_request_.first_line);
    for (int i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    if (position >= 1 && position <= list->Count()) list->SetSelected(position - 1, true);
}

// A nonzero add enters the set in the history. Prev, Next and the combo box pass 0, since showing
// a known set again must not cut off the history entries after it.
void SearchBrief::ShowSet(const SearchSetInfo &set, int add) {
    // While this is set, OnCommand ignores selection changes of the combo box, which UpdateSetList
    // brings about below; otherwise the set could be loaded again from within its own loading.
    // Both ways out must reset it.
    loading_ = true;
    if (AListBox *list = GetAListBox(kSetList)) list->ClearLines();
    set_ = set;
    // The request must know its set before ClearParams sends it; the total and the current line
    // are read only after it has succeeded.
    set_request_.SelectSet(set.library, set.base, set.set_number, set.set);
    RequestResult out;
    ServerWaitScope wait;
    set_request_.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        // The failed set is forgotten before the screen is reset, so that later calls find an
        // empty library and treat the form as having no set.
        set_ = SearchSetInfo();
        ResetSetScreen();
        if (full_) full_->SetBase("", "");
        ShowRequestResult(this, out);
        loading_ = false;
        return;
    }
    ShowSetPosition(set_request_.TotalLines(), set_request_.CurrentLine());
    SetTitleText();
    // The full view needs the base first, because the selection handler in the next step may
    // already show a record from it.
    if (full_) full_->SetBase(set_.library, set_.base);
    OnSetListSelChange();
    if (add) AddToHistory(set_);
    UpdateSetList(set_);
    // A set with fewer than two results has nothing to sort. The selection handler applies the
    // same rule each time it enables the buttons.
    if (set_.no_results < 2)
        if (UiWindow *sort = Item(kSort)) sort->Enable(false);
    UpdateHistoryButtons();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        tabs->SelectTab(0);
    }
    loading_ = false;
}

// The commands need at least one selected line, the full view exactly one. With none or several
// selected, it gets record 0.
void SearchBrief::OnSetListSelChange() {
    AListBox *list = GetAListBox(kSetList);
    std::vector<int> selected = SelectedLines(kSetList);
    bool any = list && list->Count() > 0 && !selected.empty();
    for (int id : {int(kSort), int(kSaveSet), int(kPrint), int(kAddMine), int(kOpen)})
        if (UiWindow *w = Item(id)) w->Enable(any);
    if (any && set_.no_results < 2)
        if (UiWindow *sort = Item(kSort)) sort->Enable(false);
    if (!full_) return;
    if (list && list->Count() > 0 && selected.size() == 1) {
        int index = selected[0];
        if (list->IsEmptyLine(index)) {
            // Not paged in yet: the list fetches it and reports the selection again.
            if (UiApp *app = CurrentUi()) app->Post(list, kMsgFetchRows, index, 0);
            return;
        }
        full_->ShowRecord(RecordOfLine(list, index), index, list->Count());
        return;
    }
    full_->ShowRecord(0, 0, 0);
}

// Unlike on the set screen, only Remove needs a selection here; saving, clearing, printing and
// opening are enabled as soon as the list has lines. A selected line that is not filled yet leaves
// the full view as it is.
void SearchBrief::OnMyListSelChange() {
    AListBox *list = GetAListBox(kMyList);
    std::vector<int> selected = SelectedLines(kMyList);
    bool lines = list && list->Count() > 0;
    for (int id : {int(kSaveMine), int(kClearMine), int(kPrintMine), int(kOpenMine)})
        if (UiWindow *w = Item(id)) w->Enable(lines);
    if (UiWindow *remove = Item(kRemoveMine)) remove->Enable(lines && !selected.empty());
    if (!full_) return;
    if (lines && selected.size() == 1) {
        if (list->IsEmptyLine(selected[0])) return;
        full_->ShowRecord(RecordOfLine(list, selected[0]), selected[0], list->Count());
        return;
    }
    full_->ShowRecord(0, 0, 0);
}

void SearchBrief::AddToHistory(const SearchSetInfo &set) {
    // A new set replaces whatever lay ahead of the current place. With sets A, B, C and the index
    // at A, adding D leaves A, D and the index at 1.
    if (history_index_ + 1 < int(history_.size())) history_.resize(size_t(history_index_ + 1));
    history_.push_back(set);
    history_index_ = int(history_.size()) - 1;
}

// An index of -1 means there is no history yet. With three entries and index 0, Next is enabled
// and Prev is not; at index 2 it is the other way round.
void SearchBrief::UpdateHistoryButtons() {
    int n = int(history_.size()), i = history_index_;
    if (UiWindow *next = Item(kNext)) next->Enable(n >= 2 && i != -1 && i + 1 != n);
    if (UiWindow *prev = Item(kPrev)) prev->Enable(n >= 2 && i != -1 && i != 0);
}

void SearchBrief::Prev() {
    if (history_index_ <= 0) return;
    // The index moves before the set is shown, so that UpdateHistoryButtons, called from ShowSet,
    // already works with the new place.
    --history_index_;
    SearchSetInfo entry = history_[size_t(history_index_)];
    ShowSet(entry, 0);
}

void SearchBrief::Next() {
    if (history_index_ == -1 || history_index_ + 1 >= int(history_.size())) return;
    ++history_index_;
    SearchSetInfo entry = history_[size_t(history_index_)];
    ShowSet(entry, 0);
}

// Entries are compared by set number alone. A set that is already listed is only selected, so
// going through the history adds no duplicates.
void SearchBrief::UpdateSetList(const SearchSetInfo &set) {
    VembaComboBox *combo = GetComboBox(kSets);
    if (!combo) return;
    for (int i = 0; i < int(combo->Entries().size()); ++i) {
        std::vector<char> data;
        // Each entry carries the bytes of a SearchSetInfo. Entries without data or with another
        // size are passed over, and the struct must stay plain enough to be copied with memcpy.
        if (!combo->GetEntryData(&data, i) || data.size() != sizeof(SearchSetInfo)) continue;
        SearchSetInfo held;
        std::memcpy(&held, data.data(), sizeof held);
        if (held.set_number == set.set_number) {
            combo->SetSelection(i);
            return;
        }
    }
    int index = combo->AddEntry(set.query, "", &set, int(sizeof set));
    combo->SetSelection(index);
}

// Empties the controls of the set screen but leaves set_ and the history alone; ShowSet clears
// set_ itself after a failure. The list is emptied before the selection handler runs, so the
// handler finds no selection and disables the commands.
void SearchBrief::ResetSetScreen() {
    SetStaticText(*this, kSetTitle, "");
    for (int id : {int(kSort), int(kSaveSet), int(kPrint), int(kAddMine)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    if (UiWindow *combo = Item(kSets)) combo->SetText("");
    if (AListBox *list = GetAListBox(kSetList)) list->ClearLines();
    UpdateHistoryButtons();
    OnSetListSelChange();
    if (full_) full_->Clear();
}

// Clears the controls of both screens without touching set_ or mine_. Refresh therefore calls it
// only when both are without a library.
void SearchBrief::ResetAll() {
    SetStaticText(*this, kMyTitle, "");
    if (UiWindow *note = Item(kNote)) note->SetText("");
    if (AListBox *list = GetAListBox(kMyList)) list->ClearLines();
    for (int id : {int(kSaveMine), int(kRemoveMine), int(kClearMine), int(kPrintMine)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    SetStaticText(*this, kSetTitle, "");
    for (int id : {int(kSort), int(kSaveSet), int(kPrint), int(kAddMine)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    if (UiWindow *combo = Item(kSets)) combo->SetText("");
    if (AListBox *list = GetAListBox(kSetList)) list->ClearLines();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(1, 1);
        tabs->SelectTab(1);
    }
    if (full_) full_->Clear();
}

void SearchBrief::Refresh() {
    EnableForm(1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Both tabs get the value 1 first, because ResetAll may then put the first one back to 0
        // and move to the second.
        tabs->SetTabParam(0, 1);
        tabs->SetTabParam(1, 1);
    }
    if (set_.library[0] == '\0' && mine_.library.empty()) ResetAll();
}

void SearchBrief::MoveSelection(int step) {
    AScreenTabCtrl *tabs = ScreenTabs();
    int id = tabs && tabs->CurrentTab() == 1 ? kMyList : kSetList;
    AListBox *list = GetAListBox(id);
    std::vector<int> selected = SelectedLines(id);
    if (!list || selected.size() != 1) return;
    int target = selected[0] + step;
    if (target < 0 || target >= list->Count()) return;
    list->SetSelected(selected[0], false);
    list->SetSelected(target, true);
    // The handler is called directly, so the buttons and the full view follow the new line without
    // waiting for a notification from the list.
    if (id == kMyList) OnMyListSelChange();
    else OnSetListSelChange();
}

// The full view is shared by both screens, so each switch has to give it the other base and then
// report that screen's selection again. Returns 0 when there is no screen or no full view to
// update.
int SearchBrief::OnShowScreen(int index) {
    if (index == -1 || !full_) return 0;
    if (index == 0) {
        full_->SetBase(set_.library, set_.base);
        OnSetListSelChange();
        UpdateHistoryButtons();
    } else {
        full_->SetBase(mine_.library, mine_.base);
        OnMyListSelChange();
    }
    return 1;
}

// Asks the server for the line that matches the text and selects it in the list already shown.
// Nothing is sent for an empty text or without a set.
void SearchBrief::Jump() {
    std::string text;
    if (AReturnEdit *edit = GetReturnEdit(kJump)) edit->GetTextUtf8(&text);
    text = Cut(text, 100);
    if (text.empty() || set_.library[0] == '\0') return;
    RequestC1030 &find = *RequestC1030::Instance();
    RequestResult out;
    ServerWaitScope wait;
    find.Send(out, set_.library, set_.set_number, text, false);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    // The total still comes from the request that loaded the set; only the position comes from the
    // find request, and it counts from 1.
    ShowSetPosition(set_request_.TotalLines(), find.LineNumber());
    OnSetListSelChange();
    if (UiApp *app = CurrentUi()) app->SetFocus(GetAListBox(kSetList));
}

void SearchBrief::Sort() {
    if (!Enabled(kSort)) {
        Beep();
        return;
    }
    SearchSort dialog(this, set_);
    if (dialog.DoModal(this) != IDOK) return;
    // After sorting, the lines already fetched may be in the old order. The list is emptied and
    // the same set number is selected and requested again.
    if (AListBox *list = GetAListBox(kSetList)) list->ClearLines();
    set_request_.SelectSet(set_.library, set_.base, set_.set_number, set_.set);
    RequestResult out;
    ServerWaitScope wait;
    set_request_.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    SetStaticText(*this, kSetTitle, set_request_.SetText());
    ShowSetPosition(set_request_.TotalLines(), set_request_.CurrentLine());
    OnSetListSelChange();
    if (UiApp *app = CurrentUi()) app->SetFocus(GetAListBox(kSetList));
}

// Makes a new set on the server from the selected records, in three requests under one wait:
// create, name, load. Each runs only if the one before it reported no error.
void SearchBrief::SaveAsSet() {
    std::vector<int> selected = SelectedLines(kSetList);
    AListBox *list = GetAListBox(kSetList);
    if (!Enabled(kSaveSet) || selected.empty() || !list) {
        Beep();
        return;
    }
    if (int(selected.size()) > kMaxSelected) {
        // SelectedLines may return one line more than allowed, so this drops that extra one before
        // the user is told.
        selected.resize(size_t(kMaxSelected));
        ShowMessage(this, "TooManySelected", "");
    }
    std::vector<int32_t> numbers;
    for (int i : selected) numbers.push_back(RecordOfLine(list, i));
    // Room for the 500 characters the dialog allows plus the terminating zero. The buffer goes in
    // with a proposed name built from the set number and comes back with the user's text.
    char name[501];
    std::snprintf(name, sizeof name, "%s",
                  FormText("SetName", "", "Title1", "d", {int64_t(set_.set_number)}).c_str());
    if (AskText(this, "SetName", name, 500, false, false) != IDOK) return;
    if (restore_layout_) restore_layout_();
    RequestResult out;
    ServerWaitScope wait;
    RequestC1010 &create = *RequestC1010::Instance();
    create.CreateSet(out, set_.library, set_.base, int32_t(numbers.size()), numbers.data());
    int32_t made = create.CreatedSet();
    if (out.error_code == 0) RequestC1018::Instance()->Send(out, set_.library, made, "L", name);
    RequestC1011 &load = *RequestC1011::Instance();
    if (out.error_code == 0) load.LoadSet(out, set_.library, made);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    // The new set is handed to the panes rather than shown here directly. The local copy gives the
    // call a variable whose address it can take.
    if (panes_) {
        SearchSetInfo loaded = load.SetInfo();
        panes_->ShowSetInFind(&loaded, 1, 0);
    }
}

// With positions true, the numbers are places in the current set, counted from 1, and go out with
// its set number; otherwise they are record numbers, which need no set. The steps depend on each
// other: choose the format, import the templates of the library, let the server make the print
// file, then fetch and print it.
void SearchBrief::Print(const std::string &library, const std::string &base, const std::vector<int32_t> &numbers,
                        bool positions) {
    SearchFormats formats(this, library, base);
    if (formats.DoModal(this) != IDOK) return;
    if (!importer_ || importer_(this, library) == 0) return;
    RequestPrintParams params = SearchFullPrintParams(print_);
    RequestC1013 &request = *RequestC1013::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (positions)
        request.PrintSetEntries(out, library, numbers.data(), int32_t(numbers.size()), set_.set_number, false,
                                formats.format_code, formats.mode, formats.address, formats.subject, params);
    else
        request.PrintRecords(out, library, numbers.data(), int32_t(numbers.size()), formats.format_code, formats.mode,
                             formats.address, formats.subject, params);
    // The wait ends before anything else happens, so that an error message or the printing does
    // not run inside it.
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (print_) print_->FetchAndPrint(library, request.PrintFile(), true);
}

void SearchBrief::PrintSelected() {
    if (!Enabled(kPrint)) return;
    std::vector<int> selected = SelectedLines(kSetList);
    if (int(selected.size()) > kMaxSelected) {
        selected.resize(size_t(kMaxSelected));
        ShowMessage(this, "TooManySelected", "");
    }
    std::vector<int32_t> positions;
    // Lines count from 0 and entries of a set from 1: the first line is sent as position 1.
    for (int i : selected) positions.push_back(i + 1);
    Print(set_.library, set_.base, positions, true);
}

void SearchBrief::AddSelectedToMyRecords() {
    AListBox *list = GetAListBox(kSetList);
    std::vector<int> selected = SelectedLines(kSetList);
    if (!list || selected.empty()) return;
    if (int(selected.size()) > kMaxSelected) {
        selected.resize(size_t(kMaxSelected));
        ShowMessage(this, "TooManySelected", "");
    }
    std::vector<int32_t> numbers;
    for (int i : selected) numbers.push_back(RecordOfLine(list, i));
    // Duplicates are not filtered here; AddToMyRecords drops numbers that the list already holds.
    AddToMyRecords(set_.library, set_.base, int(numbers.size()), numbers.data());
}

void SearchBrief::OpenSelected() {
    AMDIMainFrame *frame = SearchMainFrame();
    if (!frame || !Enabled(kOpen)) return;
    AListBox *list = GetAListBox(kSetList);
    for (int i : SelectedLines(kSetList)) {
        // A line that has not been fetched yet has no key to take a record number from, so it is
        // skipped.
        if (list->IsEmptyLine(i)) continue;
        // Library and base are joined without a separator: "ABC01" and "XYZ" give "ABC01XYZ".
        std::string where = std::string(set_.library) + set_.base;
        frame->OpenSearchRecord(where.data(), std::to_string(RecordOfLine(list, i)), 0);
    }
}

// Answers a double click on the set list and needs exactly one selected line that is already
// filled. It does not ask for the state of the open button, as OpenSelected does.
void SearchBrief::OpenRecord() {
    AMDIMainFrame *frame = SearchMainFrame();
    AListBox *list = GetAListBox(kSetList);
    std::vector<int> selected = SelectedLines(kSetList);
    if (!frame || !list || selected.size() != 1 || list->IsEmptyLine(selected[0])) return;
    std::string where = std::string(set_.library) + set_.base;
    frame->OpenSearchRecord(where.data(), std::to_string(RecordOfLine(list, selected[0])), 0);
}

// ---- My records ----

void SearchBrief::AddToMyRecords(const std::string &library, const std::string &base, int count,
                                 const int32_t *numbers) {
    // The list has room for one library only, so records of another one can only replace it. Any
    // answer but 1 leaves everything as it was; otherwise ClearMyRecords may first offer to save
    // the old list.
    if (!mine_.numbers.empty() && library != mine_.library) {
        if (ShowMessage(this, "MyRecordsLibraryChanged", "") != 1) return;
        ClearMyRecords(0);
    }
    mine_.library = Cut(library, 5);
    mine_.base = Cut(base, 20);
    for (int i = 0; i < count && int(mine_.numbers.size()) < MyRecordsList::kMax; ++i) {
        // Numbers already present are skipped and do not mark the list as modified. Adding 7 and 9
        // to a list of 5 and 7 gives 5, 7, 9. The loop ends quietly once kMax entries are reached.
        if (std::find(mine_.numbers.begin(), mine_.numbers.end(), numbers[i]) != mine_.numbers.end()) continue;
        mine_.numbers.push_back(numbers[i]);
        mine_.modified = true;
    }
    ReloadMyRecords();
}

// Adding, removing and loading end here: the whole number list is requested anew rather than the
// lines being patched. RemoveFromMyRecords relies on line i standing for mine_.numbers[i].
void SearchBrief::ReloadMyRecords() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(1);
    AListBox *list = GetAListBox(kMyList);
    if (list) list->ClearLines();
    my_request_.SelectRecords(mine_.library, mine_.base, int32_t(mine_.numbers.size()), mine_.numbers.data(), 0);
    RequestResult out;
    ServerWaitScope wait;
    my_request_.ClearParams(out, 0, 0);
    wait.End();
    if (out.error_code != 0) {
        ResetSetScreen();
        if (full_) full_->SetBase("", "");
        ShowRequestResult(this, out);
        return;
    }
    SetMyTitleText();
    if (UiWindow *note = Item(kNote)) note->SetText(mine_.note);
    if (list) {
        list->FillEmptyLines(my_request_.TotalLines());
        if (my_request_.first_line && *my_request_.first_line) list->SetCaptionLine(my_request_.first_line);
        // As on the set screen, the current line counts from 1; a value outside the list selects
        // nothing.
        int at = my_request_.CurrentLine();
        if (at >= 1 && at <= list->Count()) list->SetSelected(at - 1, true);
    }
    if (full_) full_->SetBase(mine_.library, mine_.base);
    OnMyListSelChange();
    UpdateHistoryButtons();
}

// Only marks the list as modified; SaveMyRecords reads the text itself. Comparing with the stored
// note keeps a text that the form put there from counting as a change.
void SearchBrief::OnNoteChange() {
    std::string text;
    if (VembaEdit *edit = GetEdit(kNote)) edit->GetTextUtf8(&text);
    if (Cut(text, 500) != mine_.note) mine_.modified = true;
}

void SearchBrief::RemoveFromMyRecords() {
    std::vector<int> selected = SelectedLines(kMyList);
    if (selected.empty()) return;
    if (int(selected.size()) > kMaxSelected) selected.resize(size_t(kMaxSelected));
    std::vector<int32_t> kept;
    for (size_t i = 0; i < mine_.numbers.size(); ++i)
        if (!std::binary_search(selected.begin(), selected.end(), int(i))) kept.push_back(mine_.numbers[i]);
    mine_.numbers = kept;
    mine_.modified = true;
    ReloadMyRecords();
}

void SearchBrief::ClearMyRecords(int mode) {
    if (!mine_.numbers.empty() && mine_.modified) {
        // Mode 1, the Clear button, asks about saving only if the list has a file name. Mode 0,
        // used before other records take the list's place, asks for any modified list that is not
        // empty.
        bool ask = mode != 1 || !mine_.file_name.empty();
        // Saving has to come before the reset below, because SaveMyRecords takes the numbers from
        // mine_ and the note from its edit control.
        if (ask && ShowMessage(this, "MyRecordsListChanged", "") == 1) SaveMyRecords();
    }
    mine_ = MyRecordsList();
    SetStaticText(*this, kMyTitle, "");
    if (UiWindow *note = Item(kNote)) note->SetText("");
    if (AListBox *list = GetAListBox(kMyList)) list->ClearLines();
    for (int id : {int(kSaveMine), int(kRemoveMine), int(kClearMine), int(kPrintMine)})
        if (UiWindow *w = Item(id)) w->Enable(false);
    // Called after the list is emptied, so it finds no lines and disables the remaining commands,
    // among them the open button that the loop above leaves out.
    OnMyListSelChange();
    if (full_) full_->Clear();
}

void SearchBrief::SaveMyRecords() {
    std::string note;
    if (VembaEdit *edit = GetEdit(kNote)) edit->GetTextUtf8(&note);
    mine_.note = Cut(note, 500);
    std::string path;
    if (!ChooseFile(this, "MyRecords", kLocalSetFilter, true, &path)) return;
    // A bare name goes into the folder of the LocalSet files; a name without extension gets
    // ".xml".
    if (path.find('/') == std::string::npos) path = MyRecordsFolder() + "/" + path;
    if (fs::path(path).extension().empty()) path += ".xml";
    if (!WriteLocalSetFile(path, mine_)) {
        ShowMessage(this, "FailedToWriteMyRecordsFile", "s", {path});
        return;
    }
    // Only the name without its folder is kept, for the title. The modified mark is removed only
    // after a successful write, so a failed save still leads to the question when the list is
    // cleared.
    mine_.file_name = fs::path(path).filename().string();
    mine_.modified = false;
    SetMyTitleText();
}

void SearchBrief::LoadMyRecords() {
    std::string path;
    if (!ChooseFile(this, "MyRecords", kLocalSetFilter, false, &path)) return;
    if (path.find('/') == std::string::npos) path = MyRecordsFolder() + "/" + path;
    // The old list is dropped only once a file has been chosen, so cancelling the dialog keeps it.
    // If reading then fails, the list stays empty.
    ClearMyRecords(0);
    MyRecordsList read;
    if (!ReadLocalSetFile(path, &read)) {
        ShowMessage(this, "FailedToReadMyRecordsFile", "s", {path});
        return;
    }
    // ReadLocalSetFile accepts any XML file with a root element. Without a library and a base the
    // numbers cannot be requested, so such a file is turned away here.
    if (read.library.empty() || read.base.empty()) {
        ShowMessage(this, "WrongMyRecordsFileFormat", "s", {path});
        return;
    }
    mine_ = read;
    mine_.file_name = fs::path(path).filename().string();
    if (UiWindow *note = Item(kNote)) note->SetText(mine_.note);
    ReloadMyRecords();
}

void SearchBrief::PrintMyRecords() {
    if (!Enabled(kPrintMine)) return;
    AListBox *list = GetAListBox(kMyList);
    std::vector<int> selected = SelectedLines(kMyList);
    if (int(selected.size()) > kMaxSelected) selected.resize(size_t(kMaxSelected));
    std::vector<int32_t> numbers;
    for (int i : selected) numbers.push_back(RecordOfLine(list, i));
    // This list has no set on the server, so it is printed by record numbers, not by positions.
    Print(mine_.library, mine_.base, numbers, false);
}

void SearchBrief::OpenMyRecord() {
    AMDIMainFrame *frame = SearchMainFrame();
    AListBox *list = GetAListBox(kMyList);
    std::vector<int> selected = SelectedLines(kMyList);
    if (!frame || !list || selected.size() != 1 || list->IsEmptyLine(selected[0])) return;
    std::string where = mine_.library + mine_.base;
    frame->OpenSearchRecord(where.data(), std::to_string(RecordOfLine(list, selected[0])), 0);
}

void SearchBrief::OpenSelectedMyRecords() {
    AMDIMainFrame *frame = SearchMainFrame();
    if (!frame || !Enabled(kOpenMine)) return;
    AListBox *list = GetAListBox(kMyList);
    // One list has one library and one base, so the joined name is built once for all the selected
    // lines.
    std::string where = mine_.library + mine_.base;
    for (int i : SelectedLines(kMyList)) {
        if (list->IsEmptyLine(i)) continue;
        frame->OpenSearchRecord(where.data(), std::to_string(RecordOfLine(list, i)), 0);
    }
}

// ---- Commands and messages ----

bool SearchBrief::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kSort: Sort(); return true;
        case kSaveSet: SaveAsSet(); return true;
        case kPrint: PrintSelected(); return true;
        case kAddMine: AddSelectedToMyRecords(); return true;
        case kPrev: Prev(); return true;
        case kNext: Next(); return true;
        case kOpen: OpenSelected(); return true;
        case kOpenMine: OpenSelectedMyRecords(); return true;
        case kSaveMine: SaveMyRecords(); return true;
        case kLoadMine: LoadMyRecords(); return true;
        case kRemoveMine: RemoveFromMyRecords(); return true;
        // Mode 1 marks a clearing asked for by the user; the other callers pass 0.
        case kClearMine: ClearMyRecords(1); return true;
        case kPrintMine: PrintMyRecords(); return true;
        default: break;
        }
    }
    if (id == kSetList && code == UI_LBN_DBLCLK) {
        OpenRecord();
        return true;
    }
    if (id == kMyList && code == UI_LBN_DBLCLK) {
        OpenMyRecord();
        return true;
    }
    if (id == kSetList && code == UI_LBN_SELCHANGE) {
        OnSetListSelChange();
        return true;
    }
    if (id == kMyList && code == UI_LBN_SELCHANGE) {
        OnMyListSelChange();
        return true;
    }
    if (id == kSets && code == UI_CBN_SELCHANGE) {
        // The change comes from ShowSet selecting its own entry, so it counts as handled and loads
        // nothing.
        if (loading_) return true;
        std::vector<char> data;
        VembaComboBox *combo = GetComboBox(kSets);
        // Index -1 stands for the entry now selected. One without the data of a set empties the
        // screen and the full view's base instead.
        if (combo && combo->GetEntryData(&data, -1) && data.size() == sizeof(SearchSetInfo)) {
            SearchSetInfo chosen;
            std::memcpy(&chosen, data.data(), sizeof chosen);
            ShowSet(chosen, 0);
        } else {
            ResetSetScreen();
            if (full_) full_->SetBase("", "");
        }
        return true;
    }
    if (id == kJump && code == kNotifyEditReturn) {
        Jump();
        return true;
    }
    if (id == kNote && code == UI_EN_CHANGE) {
        OnNoteChange();
        return true;
    }
    return ABaseFormView::OnCommand(id, code);
}

int64_t SearchBrief::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base class handles the switch first and its result is dropped; the value returned is
        // the one from OnShowScreen.
        ABaseFormView::OnMessage(event);
        return OnShowScreen(int(event.wparam));
    }
    return ABaseFormView::OnMessage(event);
}
