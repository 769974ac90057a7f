// Registrar's main frame (registrar_frame.h): opening records and showing items, the commands
// with their enabling rules, the record editor's command family, the sibling requests, the
// temporary documents, the off-line switch, the maximised layout and the focus order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "apps/registrar/dialogs/directory_listing.h"
#include "client/core/fields.h"
#include "apps/registrar/editor/mail_options.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/tables/lib_sheet.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/request_fields.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/requests/request_base.h"
#include "client/search/full_view.h"
#include "client/search/search_panes.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/library_requests.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/ui/helpers.h"
#include "client/ui/ui.h"
#include "server/foundation/dat.h"

namespace {

using namespace registrar_cmd;

// The window and every window above it shown.
bool ShownOnScreen(const UiWindow *w) {
    // A visible child of a hidden page counts as not shown, because the walk goes on through the
    // parents until there are none. Null gives false, so callers can hand over a side panel or
    // form pointer unchecked.
    if (!w) return false;
    for (; w; w = w->Parent())
        if (!w->Exists() || !w->Visible()) return false;
    return true;
}

// A window lies within itself. Null on either side gives false, so when nothing has the focus no
// pane claims it in the focus cycles below.
bool Within(const UiWindow *w, const UiWindow *ancestor) {
    for (; w && ancestor; w = w->Parent())
        if (w == ancestor) return true;
    return false;
}

// A temporary document's name: "new*.mrc" without regard to case.
bool IsTempDocumentName(const char *name) {
    // Seven is the length of "new" plus ".mrc". The test keeps name + n - 4 inside the string and
    // the two parts from overlapping: "new.mrc" and "New12.MRC" pass, while "new.mr" stops at the
    // length.
    size_t n = std::strlen(name);
    return n >= 7 && strncasecmp(name, "new", 3) == 0 && strcasecmp(name + n - 4, ".mrc") == 0;
}

// The regular files (never links) of the folder with a temporary document's name.
template <typename F> void ForEachTempDocument(const std::string &folder, F f) {
    // This must come before folder.back() is used, which needs a string that is not empty. An
    // empty setting or a folder that can't be opened simply yields no files.
    if (folder.empty()) return;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent *entry = readdir(dir)) {
        if (!IsTempDocumentName(entry->d_name)) continue;
        std::string path = folder + (folder.back() == '/' ? "" : "/") + entry->d_name;
        // lstat describes a link itself, not what it points to, so S_ISREG turns links down and
        // the callbacks' chmod and unlink get the path of a regular file. A name that vanished
        // since it was read is skipped too.
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The callback may delete the file while the folder is still being read, since this entry
        // has already been returned. The path and st are lent for the call only.
        f(path, st);
    }
    closedir(dir);
}

// The frame's registered views in Tab order: the bar fields without the list buttons that
// follow their expand edits; each as its index among the toolbar fields.
std::vector<int> RegisteredViews(const std::vector<UiWindow *> &fields) {
    // For the fields {field, list button, field} the result is {0, 2}. The values are toolbar
    // indexes, which FocusToolbarField takes, while the focus cycles count in positions within
    // this list.
    std::vector<int> out;
    for (size_t i = 0; i < fields.size(); ++i)
        if (!dynamic_cast<const ToolBarExpandButton *>(fields[i])) out.push_back(int(i));
    return out;
}

// The registered view holding the window (a list button counts as its field); -1 for none.
int RegisteredViewOf(const std::vector<UiWindow *> &fields, const std::vector<int> &views, const UiWindow *w) {
    for (size_t k = 0; k < views.size(); ++k) {
        // A view owns the fields from its own index up to the next view's, the last one up to the
        // end. With views {0, 2} and three fields, a focus in field 1 gives 0 and in field 2 gives
        // 1. The answer is a position in views, not a toolbar index.
        size_t end = k + 1 < views.size() ? size_t(views[k + 1]) : fields.size();
        for (size_t i = size_t(views[k]); i < end; ++i)
            if (Within(w, fields[i])) return int(k);
    }
    return -1;
}


// The Push button (6718) of the current search view: the full view is the brief list's
// companion, so it lies in the lower pane; an upper pane holding one is asked first.
UiWindow *SearchPushButton(UiWindow *upper, UiWindow *lower) {
    // The first pane that holds a button decides, whether or not the button is enabled or visible.
    // CommandInputs tests those for the enabling rule, and kShowLow asks with the same two panes,
    // so both look at the same button.
    for (UiWindow *pane : {upper, lower})
        if (UiWindow *push = pane ? pane->FindChild(SearchFull::kPush) : nullptr) return push;
    return nullptr;
}

// SHOW_LOW without an editor: the local owner list of the record shown by the search view whose
// Push button the command's state looks at.
void ShowSearchRecordOwners(UiWindow *owner, UiWindow *push) {
    SearchFull *full = nullptr;
    // The full view is found by climbing from its button. With no button or no such ancestor the
    // library stays empty and the number 0, and the command ends without a dialog.
    for (UiWindow *w = push; w && !full; w = w->Parent()) full = dynamic_cast<SearchFull *>(w);
    std::string library;
    int32_t number = 0;
    if (full) full->GetShownRecord(&library, &number);
    if (library.empty() || number <= 0) return;
    auto dialog = MakeLocalOwnerList(owner, library, number);
    if (dialog && dialog->Status() == 0) dialog->RunModal();
}

}  // namespace

// ---- Records and items ----

void RegistrarMainFrame::ShowLowerOf(int lower) {
    if (lower && record_panes_) record_panes_->ShowLowerPage();
}

// With kOpenKindNumber a copy that is already open is looked for first, and may be shown, replaced
// or detached. The other kinds go straight to OpenDocument with their path. The maximised layout
// is left and the record page selected before anything else, so both stay changed even when the
// opening fails.
void RegistrarMainFrame::OpenRecord(int kind, const std::string &path, const std::string &library, int32_t number,
                                    int lower) {
    LeaveMaximised();
    if (CurrentPage() != MainTabStrip::kRecordPage) SelectMainTabPage(MainTabStrip::kRecordPage, 0);
    // Without a library the record does not come from the number field, so a number left there
    // would belong to another record.
    if (library.empty() && record_bar_ && record_bar_->NumberField()) {
        record_bar_->NumberField()->SetText("");
        if (UiApp *app = CurrentUi()) app->SetFocus(record_bar_->NumberField());
    }
    if (!record_panes_) return;
    if (kind == kOpenKindNumber) {
        RecordDocument *open = nullptr;
        // Answers 1, 2 and 3 each mean that an open copy was found and `open` is set. With another
        // answer `open` is not used and the record is opened below.
        int found = record_panes_->FindDocument(library, number, &open);
        // The editor is fetched only after ActivateDocument, so that the focus goes to the copy's
        // editor and not to the one that was active before.
        auto show_copy = [&] {
            if (record_tree_) record_tree_->SelectRecord(open);
            record_panes_->ActivateDocument(open);
            ActivateEditor(record_panes_->GetActiveEditor());
            ShowLowerOf(lower);
        };
        if (found == 1) return show_copy();  // not catalogued since it was opened
        if (found == 2) {
            // Stored from this editor: the copy is closed and the record read anew.
            if (!record_tree_ || !record_tree_->CloseRecordItem(open, true)) return show_copy();
        } else if (found == 3) {
            // Any answer but 1 keeps the open copy and shows it. After 1 the copy gives up its
            // number, so it no longer stands for this record when the record is opened again next
            // to it.
            if (ShowMessage(this, "DocumentLastCat", "") != 1) return show_copy();
            open->ClearDocNumber();  // stays open as a new local record
            open->MakeTitle();
        }
    }
    // On failure the tab strip's rows are arranged again and the method ends, so no tab is
    // appended, no pane is activated and the menu states are not updated.
    if (!record_panes_->OpenDocument(kind, path, library, number)) {
        if (MainTabStrip *strip = Strip()) strip->ArrangePageRows();
        return;
    }
    // The title is read from the back of Records(), which relies on OpenDocument putting the new
    // record last.
    if (MainTabStrip *strip = Strip(); strip && !record_panes_->Records().empty())
        strip->AppendNewestRecord(record_panes_->Records().back()->titleText);
    SelectMainTabPage(MainTabStrip::kRecordPage, -1);
    ActivatePaneRow(true, 0);
    RecordDocument *shown = record_panes_->GetActiveDocument();
    // A record whose field form is open keeps its focus there; activating the editor would take it
    // away.
    if (!shown || !shown->formOpen) ActivateEditor(record_panes_->GetActiveEditor());
    ShowLowerOf(lower);
    UpdateMenuStates();
}

// Returns 0 when the items are shown, -1 without an item object, and otherwise the answer of Find
// unchanged. The bar, the tree and the page are touched only after Find has succeeded, so a failed
// search leaves the display as it was.
int RegistrarMainFrame::ShowItems(const std::string &library, int32_t number, int32_t sequence,
                                  const std::string &text) {
    if (!item_) return -1;
    if (int32_t answer = item_->Find(library, number, sequence, text); answer != 0) return answer;
    if (item_bar_) item_bar_->SetInfoText(item_->ItemText());
    if (item_tree_) item_tree_->RefreshItems();
    SelectMainTabPage(MainTabStrip::kItemPage, 0);
    if (MainTabStrip *strip = Strip()) {
        // Library and number are read back from the item object rather than from the arguments, so
        // the tab names the record that was really found. Library ABC50 and record 123 give "ABC50
        // 123".
        std::string overview = item_->ItemLibrary() + " " + std::to_string(item_->ItemRecordNumber());
        SetTabOverview(strip, overview, this, 0, MainTabStrip::kItemPage);
    }
    UpdateMenuStates();
    return 0;
}

// Works like ShowItems, but searches by holding record and lands on sub-page 6 instead of 0. If
// nothing is found, the page does not change.
void RegistrarMainFrame::ShowHolItems(const std::string &library, int32_t number, int32_t sequence) {
    if (!item_ || !item_->FindHolding(library, number, sequence)) return;
    if (item_tree_) item_tree_->RefreshItems();
    SelectMainTabPage(MainTabStrip::kItemPage, 6);
}

int RegistrarMainFrame::FindAdmRecord(const std::string &adm, const std::string &library, int32_t number,
                                      int32_t *out) {
    return CreateAdmRecord(this, adm, library, number, out);
}

// Returns 1 only when the deletion went through. Without a navigation tree, or when the tree
// reports no deletion, it returns 0 and nothing is closed or refreshed.
int RegistrarMainFrame::OnDeleteTotalBib() {
    if (!navigate_.Exists() || !navigate_.DeleteBibRecord()) return 0;
    // The records the deletion took: no longer the current item's, their editors closed without
    // a question (what they held is gone on Server). The tree is rebuilt after the closing, so
    // that it never asks Server for a record it has just deleted.
    const RequestC1505 &deleted = *RequestC1505::Instance();
    // The keys are copied out of the shared request object before any closing starts, so the loop
    // does not depend on what that object holds later. The blanks are trimmed because the codes
    // are compared with ItemLibrary() and looked up by FindByKey.
    std::vector<std::pair<std::string, int32_t>> records;
    for (int32_t i = 0; i < deleted.AffectedCount(); ++i)
        records.push_back({TrimmedBothEnds(deleted.AffectedRecord(i).library, " "), deleted.AffectedRecord(i).record_number});
    for (const auto &[library, number] : records) {
        if (item_ && item_->HasItem() && item_->ItemLibrary() == library && item_->ItemRecordNumber() == number) {
            item_->Reset();
            if (item_bar_) item_bar_->SetInfoText(item_->ItemText());
            if (item_tree_) item_tree_->RefreshItems();
        }
        if (!record_panes_ || !record_tree_) continue;
        if (RecordDocument *open = record_panes_->FindByKey(library, number)) {
            open->savedFlag = true;
            record_tree_->CloseRecordItem(open, true);
        }
    }
    navigate_.Refresh();
    if (record_tree_) record_tree_->RefreshItems();
    UpdateMenuStates();
    return 1;
}

void RegistrarMainFrame::OpenSearchRecord(void *buffer, const std::string &reference, int mode) {
    if (!buffer || !settings_) return;
    // The search views hand the library and base as text and the number as the reference;
    // the shared item views the number itself and the library as the reference.
    std::string base;
    int32_t number = 0;
    // The form of the reference tells the two callers apart. Reference "000000123" with buffer
    // "ABC01" gives base ABC01 and number 123; reference "ABC01" makes the buffer an int32_t
    // holding the number. An empty reference counts as not digits, so the buffer is then read as a
    // number.
    bool digits = !reference.empty();
    for (char c : reference) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (digits) {
        // strnlen stops at five characters, so the library code in the buffer needs no terminating
        // zero when it fills all five.
        base = TrimmedBothEnds(std::string(static_cast<const char *>(buffer), strnlen(static_cast<const char *>(buffer), 5)), " ");
        number = int32_t(std::strtol(reference.c_str(), nullptr, 10));
    } else {
        base = TrimmedBothEnds(reference, " ");
        number = *static_cast<const int32_t *>(buffer);
    }
    // Mode 0 opens the record itself. Every other mode shows items, which belong to an
    // administrative library, hence the check for one that follows.
    if (mode == 0) {
        OpenRecord(kOpenKindNumber, "", base, number, 0);
        return;
    }
    const std::string &adm = settings_->admLibrary;
    if (adm.empty()) {
        ShowMessage(this, "DdeCatalogNoPermission", "");
        return;
    }
    if (settings_->holItemSupport) {
        ShowHolItems(adm, number, 0);
        return;
    }
    // When the record is already in the administrative library its number can be used directly.
    // Otherwise FindAdmRecord must first turn it into the number of the matching administrative
    // record, and if that fails no items are shown.
    if (base == adm) {
        ShowItems(base, number, 0, "");
        return;
    }
    int32_t found = 0;
    if (FindAdmRecord(adm, base, number, &found)) ShowItems(adm, found, 0, "");
}

// The integers carry addresses: library points to zero-terminated text and numbers to an array of
// count int32_t values. The array is read in place, so it must stay valid until the last record
// has been opened. A flag other than 0 means there is nothing to do here.
void RegistrarMainFrame::OnRecordsChanged(int64_t library, int64_t numbers, int64_t count, int64_t flag) {
    if (flag != 0 || !library || !numbers) return;
    std::string code = reinterpret_cast<const char *>(library);
    const int32_t *list = reinterpret_cast<const int32_t *>(numbers);
    for (int64_t i = 0; i < count; ++i) OpenRecord(kOpenKindNumber, "", code, list[i], 0);
}

// ---- The editor's commands ----

RecordEditor *RegistrarMainFrame::GetActiveEditor() const {
    return record_panes_ ? record_panes_->GetActiveEditor() : nullptr;
}

// Level 1 wants the editor itself on screen. Any other level is also content with the side panel,
// but needs that panel to exist. When only the side panel is shown, level 0 is available and level
// 1 is not.
bool RegistrarMainFrame::EditorAvailable(int level) const {
    if (CurrentPage() != MainTabStrip::kRecordPage || !record_panes_) return false;
    RecordEditor *editor = record_panes_->GetActiveEditor();
    if (!editor || !editor->Document()) return false;
    if (level == 1) return ShownOnScreen(editor);
    UiWindow *companion = record_panes_->SidePanel();
    return companion && (ShownOnScreen(editor) || ShownOnScreen(companion));
}

// GetActiveEditor() is used without a null test because EditorAvailable has just found an editor
// with a document. An unavailable level gives 0, the same as a disabled command.
int RegistrarMainFrame::EditorCommandState(int code, int level) {
    return EditorAvailable(level) ? GetActiveEditor()->IsCommandEnabled(code) : 0;
}

// The level is tested here, after RunCommand's pre-steps, so it is judged on the layout those
// steps left behind. When the editor is not available the command is dropped silently.
void RegistrarMainFrame::ForwardToEditor(int command, int level) {
    if (!EditorAvailable(level)) return;
    if (UiApp *app = CurrentUi()) app->Send(GetActiveEditor(), UI_COMMAND, command, 0);
}

// An editor is first made the active view of the record panes, so that GetActiveEditor agrees with
// the focus. Any other view, such as one remembered by OnActivation, only receives the focus.
void RegistrarMainFrame::ActivateEditor(UiWindow *view) {
    if (!view || !record_panes_) return;
    if (auto *editor = dynamic_cast<RecordEditor *>(view)) record_panes_->ActivateView(editor);
    if (UiApp *app = CurrentUi(); app && view->Exists()) app->SetFocus(view);
}

// The snapshot is built anew for each question, so the rules see the present state. Fields whose
// source object is missing keep the defaults of FrameCommandInputs.
FrameCommandInputs RegistrarMainFrame::CommandInputs() {
    FrameCommandInputs in;
    in.page = CurrentPage();
    in.editorLevel0 = EditorAvailable(0);
    in.editorLevel1 = EditorAvailable(1);
    RecordEditor *editor = GetActiveEditor();
    in.activeEditor = editor && editor->Document();
    // The function holds the bare editor pointer, so the snapshot must be used before that editor
    // can close. CommandState does so by passing it straight to the rules.
    if (in.activeEditor) in.editorState = [editor](int code) { return editor->IsCommandEnabled(code); };
    if (settings_) {
        in.library = settings_->HasCurrentLibrary();
        in.admLibrary = !settings_->admLibrary.empty();
        // The count is capped at the size of the identifier range, so that each counted library
        // has a command of its own. A current library beyond the cap leaves admCurrent at -1.
        in.admCount = int(std::min<size_t>(settings_->libraryCodes.size(), kCmdAdmLast - kCmdAdmFirst + 1));
        for (int i = 0; i < in.admCount; ++i)
            if (settings_->libraryCodes[size_t(i)] == settings_->admLibrary) {
                in.admCurrent = i;
                break;
            }
        in.holItemSupport = settings_->holItemSupport;
        in.lowSupport = settings_->lowSupport;
        in.offline = settings_->offline;
        in.editorMode = settings_->editorMode;
        in.editorView = settings_->editorView;
        in.keyboard = settings_->keyboard;
    }
    in.layoutState = PaneLayoutState();
    in.editorContext = IsEditorContext() != 0;
    in.recordsOpen = record_panes_ && !record_panes_->Records().empty();
    in.mainPane = GetMainPane() != nullptr;
    in.hasItem = item_ && item_->HasItem();
    in.libSheet = settings_ && settings_->HasCurrentLibrary();
    // The button is looked up only while the search page is current; on other pages
    // searchLowControl stays false even if a search view still holds one.
    if (SearchPanes *search = SearchPanesOf(this); search && in.page == MainTabStrip::kSearchPage)
        if (UiWindow *push = SearchPushButton(GetUpperViewPane(), GetLowerViewPane()))
            in.searchLowControl = push->Enabled() && ShownOnScreen(push);
    in.recordField = record_bar_ && !TypedFieldText(record_bar_->NumberField()).empty();
    in.itemField = item_bar_ && !TypedFieldText(item_bar_->ItemField()).empty();
    if (navigate_.Exists()) {
        in.navigateQuery1 = navigate_.CanRunCommand(1) != 0;
        in.navigateQuery2 = navigate_.CanRunCommand(2) != 0;
    }
    return in;
}

FrameCommandState RegistrarMainFrame::CommandState(int command) {
    return RegistrarCommandState(command, CommandInputs());
}

void RegistrarMainFrame::LeaveMaximised() {
    if (PaneLayoutState() != 0) RestorePaneLayout();
}

// True means that the command belongs to the frame, not that it had an effect. The enabling rules
// are not asked here in general; ToggleEditorMode and OnPaneFullScreen ask for their own command
// themselves.
bool RegistrarMainFrame::RunCommand(int command) {
    UiApp *app = CurrentUi();
    if (const EditorForwardedCommand *c = FindEditorForwardedCommand(command)) {
        const std::string pre = c->pre;
        if (pre.find('M') != std::string::npos) LeaveMaximised();
        if (pre.find('K') != std::string::npos && settings_ && settings_->keyboard) ToggleKeyboard();
        // The focus is read after the layout and keyboard steps, because those can move it. What
        // is put back is the focus as it was just before the command was forwarded.
        UiWindow *focus = pre.find('F') != std::string::npos && app ? app->Focus() : nullptr;
        ForwardToEditor(command, c->level);
        if (focus && app && focus->Exists()) {
            if (command == kPrint && app->InsertToggled()) app->Send(focus, UI_KEYDOWN, VK_INSERT, 0);
            app->SetFocus(focus);
        }
        return true;
    }
    if (command >= kCmdAdmFirst && command <= kCmdAdmLast) {
        // The offset within the range is the index into the library list: the first identifier
        // selects entry 0, the third entry 2.
        SelectAdmLibrary(command - kCmdAdmFirst);
        return true;
    }
    switch (command) {
    case kLoadTemplate:
    case kLoadFile: {
        // Noted before the dialog takes the focus, and given back only when the dialog is
        // cancelled or nothing was chosen. After a choice OpenRecord places the focus itself.
        UiWindow *focus = app ? app->Focus() : nullptr;
        std::string chosen;
        DirectoryListing listing(this, &chosen, command == kLoadTemplate ? 1 : 0);
        if (listing.DoModal(this) == IDOK && !chosen.empty())
            OpenRecord(command == kLoadTemplate ? 7 : 3, chosen, "", 0, 0);
        else if (focus && app && focus->Exists()) app->SetFocus(focus);
        return true;
    }
    case kNewDocument: OpenRecord(6, "", "", 0, 0); return true;
    case kNewCurrent:
        LeaveMaximised();
        if (record_panes_ && record_panes_->DuplicateActiveRecord() && !record_panes_->Records().empty())
            if (MainTabStrip *strip = Strip()) strip->AppendNewestRecord(record_panes_->Records().back()->titleText);
        return true;
    case kSaveAll:
        if (record_panes_)
            for (const auto &record : record_panes_->Records()) record->RewriteLocalCopy();
        return true;
    case kShowLow:
        // The visible editor's record, else the record of the current search view.
        if (EditorAvailable(1)) ForwardToEditor(RecordEditor::kShowLow, 1);
        else ShowSearchRecordOwners(this, SearchPushButton(GetUpperViewPane(), GetLowerViewPane()));
        return true;
    case kDelTempDoc: DeleteTempDocuments(); return true;
    case kOffline: ToggleOffline(); return true;
    case kDelDoc:
        if (record_panes_)
            if (RecordEditor *editor = record_panes_->GetActiveEditor()) {
                // The document is fetched before the deletion and its tree entry closed only after
                // the deletion has succeeded, so a refused deletion leaves the record open.
                RecordDocument *record = editor->Document();
                if (record && editor->DeleteRecordOnServer() && record_tree_)
                    record_tree_->CloseRecordItem(record, true);
            }
        return true;
    case kEditNode:
        LeaveMaximised();
        if (navigate_.Exists()) navigate_.OpenNode();
        return true;
    case kDeleteTotalBib:
        LeaveMaximised();
        OnDeleteTotalBib();
        return true;
    case kSwitchRecord: SelectMainTabPage(MainTabStrip::kRecordPage, -1); return true;
    case kSwitchItems: SelectMainTabPage(MainTabStrip::kItemPage, -1); return true;
    case kSwitchSearch: SelectMainTabPage(MainTabStrip::kSearchPage, -1); return true;
    case kCloseEditor:
        LeaveMaximised();
        // A hidden editor view and a shown keyboard are both undone before the record closes, so
        // the next record opens in the normal arrangement. kCloseAllRecords does the same.
        if (settings_ && !settings_->editorView) ToggleEditorView();
        if (settings_ && settings_->keyboard) ToggleKeyboard();
        if (record_tree_ && record_panes_)
            if (RecordDocument *active = record_panes_->GetActiveDocument())
                record_tree_->CloseRecordItem(active, true);
        return true;
    case kItemLabel:
        if (settings_) {
            ItemLabelPrint dialog(this, settings_->admLibrary);
            dialog.DoModal(this);
        }
        return true;
    case kProcessStatus:
        if (settings_) ShowItemProcessStatusDialog(this, settings_->admLibrary);
        return true;
    case kEditorMode: ToggleEditorMode(); return true;
    case kCloseAllRecords:
        LeaveMaximised();
        if (settings_ && !settings_->editorView) ToggleEditorView();
        if (settings_ && settings_->keyboard) ToggleKeyboard();
        if (record_panes_) record_panes_->CloseAllDocuments();
        return true;
    case kKeyboard:
        LeaveMaximised();
        ToggleKeyboard();
        return true;
    case kEditorView: ToggleEditorView(); return true;
    case kClearItem:
        // The reset comes first, because the bar's text and the tree are then filled from the
        // emptied item. The blank overview replaces the one ShowItems had set.
        if (item_) item_->Reset();
        if (item_bar_ && item_) item_bar_->SetInfoText(item_->ItemText());
        if (item_tree_) item_tree_->RefreshItems();
        SelectMainTabPage(MainTabStrip::kItemPage, 0);
        if (MainTabStrip *strip = Strip()) SetTabOverview(strip, "", nullptr, 0, MainTabStrip::kItemPage);
        return true;
    case kEmailSettings: RunMailOptionsDialog(this, RegistrarPrintUtility()); return true;
    case kLibSheet:
        // A function set in lib_sheet_ takes the place of the standard dialog.
        if (lib_sheet_) lib_sheet_(this);
        else RunLibSheet(this);
        return true;
    case kPaneFullScreen: OnPaneFullScreen(); return true;
    case kRecordGo: OnRecordGo(); return true;
    case kItemGo: OnItemGo(); return true;
    case kItemList: OnItemListButton(); return true;
    default: return false;
    }
}

void RegistrarMainFrame::ToggleEditorMode() {
    // The rule is asked before the setting is flipped, since the snapshot contains editorMode
    // itself.
    if (!settings_ || !CommandState(kEditorMode).enabled) return;
    settings_->editorMode = !settings_->editorMode;
    if (record_panes_) record_panes_->ToggleSplitMode();
    ShowCommandPressed(kCmdEditorMode, settings_->editorMode);
}

void RegistrarMainFrame::ToggleEditorView() {
    if (!settings_) return;
    settings_->editorView = !settings_->editorView;
    // The keyboard can't stay on once the editor view is hidden, so it is switched off along with
    // it. The setting has already changed at this point, and showing the view again does not bring
    // the keyboard back.
    if (!settings_->editorView && settings_->keyboard) ToggleKeyboard();
    if (record_panes_) record_panes_->ToggleEditorView();
    // The button is pressed while the view is hidden, hence the negation; for the editor mode and
    // the keyboard, pressed means on.
    ShowCommandPressed(kCmdEditorView, !settings_->editorView);
}

void RegistrarMainFrame::ToggleKeyboard() {
    if (!settings_) return;
    settings_->keyboard = !settings_->keyboard;
    if (record_panes_) record_panes_->ToggleKeyboard();
    ShowCommandPressed(kCmdKeyboard, settings_->keyboard);
}

void RegistrarMainFrame::ToggleOffline() {
    if (!settings_) return;
    settings_->offline = !settings_->offline;
    // The environment carries the state to code that reads it with getenv and to programs started
    // later. It must change together with the setting.
    setenv("OffLine", settings_->offline ? "Y" : "N", 1);
    ShowOfflineState();
    if (!settings_->offline) SetStatusText("");
}

void RegistrarMainFrame::OnPaneFullScreen() {
    if (!CommandState(kPaneFullScreen).enabled) return;
    // Three cases follow: outside the editor the layout cycles with 0; with the focus in the side
    // panel it cycles with 1 and the focus is left alone; otherwise the keyboard is switched off
    // first and the editor gets the focus back afterwards.
    if (!IsEditorContext() || !GetActiveEditor()) {
        CyclePaneLayout(0);
        return;
    }
    UiApp *app = CurrentUi();
    UiWindow *side = record_panes_ ? record_panes_->SidePanel() : nullptr;
    if (side && app && Within(app->Focus(), side)) {
        CyclePaneLayout(1);
        return;
    }
    if (settings_ && settings_->keyboard) ToggleKeyboard();
    CyclePaneLayout(0);
    ActivateEditor(GetActiveEditor());
}

// ---- Temporary documents ----

void RegistrarMainFrame::DeleteTempDocuments() {
    if (!settings_ || ShowMessage(this, "DeleteTempDocuments", "") != 1) return;
    ForEachTempDocument(settings_->documentFolder, [](const std::string &path, const struct stat &st) {
        // Normal attributes first, so that a read-only file goes too; failures are skipped.
        chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
        unlink(path.c_str());
    });
}

void RegistrarMainFrame::CleanTempDocuments() {
    if (!settings_) return;
    char value[32] = {};
    ReadProgramSetting("Editor", "DeleteTempDocumentsInterval", "0", value, sizeof value, 0, false);
    char *end = nullptr;
    long days = std::strtol(value, &end, 10);
    // Cleaning is off for text without a leading number, for 0 (the default) and for negative
    // values. Text after the number is ignored, so "7 days" counts as 7.
    if (end == value || days <= 0) return;
    const time_t now = DAT_Now();
    const int64_t limit = int64_t(days) * 86400;
    ForEachTempDocument(settings_->documentFolder, [&](const std::string &path, const struct stat &st) {
        // Only files older than the limit go: with 30 days the limit is 2592000 seconds, and a
        // file of exactly that age stays. A modification time in the future gives a negative age
        // and stays as well.
        if (int64_t(now) - int64_t(st.st_mtime) <= limit) return;
        // A read-only file stays: its attributes are not changed.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return;
        unlink(path.c_str());
    });
}

// ---- Sibling requests ----

int RegistrarMainFrame::OnSiblingRequest(int command, const std::string &text) {
    RegistrarSiblingRequest parsed;
    // Tested before the text is parsed, so command 23 without an administrative library answers -5
    // even when its text is malformed.
    if (command == 23 && (!settings_ || settings_->admLibrary.empty())) return -5;
    if (command != 13 && command != 21 && command != 23) return kSiblingFailed;
    if (!ParseRegistrarSiblingText(command, text, &parsed)) return kSiblingFailed;
    // The text is kept in the frame because the posted message carries only the command.
    // kSiblingDone therefore means that the request was accepted and queued; whether the record
    // can be shown turns out later, in RunSiblingRequest.
    sibling_text_ = text;
    if (UiApp *app = CurrentUi()) app->Post(this, kMsgSiblingRun, command, 0);
    return kSiblingDone;
}

int RegistrarMainFrame::RunSiblingRequest(int command, const std::string &text) {
    RegistrarSiblingRequest r;
    if (!ParseRegistrarSiblingText(command, text, &r)) return 0;
    // The program's own window first, as sibling command 0 brings it forward; done here
    // rather than through the socket, which this thread itself serves.
    SetMinimised(false);
    Show(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    switch (command) {
    case 13: OpenRecord(kOpenKindNumber, "", r.library, r.number, r.lower ? 1 : 0); return 1;
    case 21: ShowItems(r.library, r.number, r.sequence, ""); return 1;
    case 23: {
        // Asked again although OnSiblingRequest did so, because the current library can change
        // between posting the request and running it.
        if (!settings_ || settings_->admLibrary.empty()) return 0;
        int32_t found = 0;
        if (!FindAdmRecord(settings_->admLibrary, r.library, r.number, &found)) return 0;
        ShowItems(settings_->admLibrary, found, 0, "");
        return 1;
    }
    default: return 0;
    }
}

// ---- Focus ----

int64_t RegistrarMainFrame::OnKeyboardMessage(const UiEvent &event) {
    RecordEditor *editor = GetActiveEditor();
    if (event.message == kMsgKeyboardChar) {
        if (!editor || !editor->Document()) return 0;
        UiApp *app = CurrentUi();
        // While the record's field form is open its focused field takes the text; the form
        // lies in the editor's pane, not in the lower one.
        UiWindow *target = editor;
        // KeyboardTarget() may be null even while the form is open; the editor then remains the
        // target.
        if (editor->Document()->formOpen && record_panes_)
            if (UiWindow *form = record_panes_->KeyboardTarget()) target = form;
        if (app) app->Send(target, kMsgKeyboardChar, event.wparam, event.lparam);
        return 1;
    }
    // Unlike the characters above, the caret message is handled only on the record page.
    if (CurrentPage() != MainTabStrip::kRecordPage || !editor || !editor->Document()) return 0;
    UiApp *app = CurrentUi();
    // 1 would mark a message from the keyboard view, which sends only its characters (1347).
    const int64_t flag = 0;
    UiWindow *form = editor->Document()->formOpen && record_panes_ ? record_panes_->KeyboardTarget() : nullptr;
    // The editor comes first if it is on screen, else the open form. If neither is shown nothing
    // is sent, yet the answer is still 1.
    UiWindow *target = ShownOnScreen(editor)                 ? static_cast<UiWindow *>(editor)
                       : form != editor && ShownOnScreen(form) ? form
                                                               : nullptr;
    if (app && target) app->Send(target, kMsgKeyboardCaret, flag, 0);
    return 1;
}

UiWindow *RegistrarMainFrame::GetActiveProgramPane() {
    UiApp *app = CurrentUi();
    if (!navigate_.Exists() || CurrentPage() != MainTabStrip::kRecordPage || !app) return nullptr;
    UiWindow *focus = app->Focus();
    // The tree is offered only when the focus is on a switch tree, the main pane or its strip.
    // With the focus already inside the tree, the answer is null.
    if (Within(focus, &navigate_)) return nullptr;
    if (dynamic_cast<ABaseSwitchTree *>(focus) || focus == GetMainPane() ||
        (GetMainPane() && focus == GetMainPane()->Strip()))
        return &navigate_;
    return nullptr;
}

UiWindow *RegistrarMainFrame::GetLowerProgramPane() { return navigate_.Exists() ? left_.GetPane(1, 0) : nullptr; }

// Moves the focus to the navigation tree and returns 1. In layout state 2, without a tree or
// outside the editor context it returns 0 and changes nothing. The panes and the highlight are set
// before the focus, so that the tree is in the active pane when it receives it.
int RegistrarMainFrame::HandleNavKey() {
    if (CurrentPage() != MainTabStrip::kRecordPage || !IsEditorContext()) return 0;
    if (PaneLayoutState() == 2 || !navigate_.Exists()) return 0;
    UiApp *app = CurrentUi();
    main_.SetActivePane(0, 0);
    left_.SetActivePane(1, 0);
    if (app) {
        BroadcastToDescendants(&views_, kMsgPaneLeft, 0, 0);
        app->Send(this, kMsgKeyboardCaret, 0, 0);
    }
    ActivatePaneRow(false, -1);
    SetFocusHighlight(true);
    if (app) app->SetFocus(&navigate_);
    return 1;
}

// Moves the focus to the side panel. Flag 1 works only in editor mode. With flag 0 and a first row
// collapsed to a height of 1 or less, it returns 1 without moving anything, so the caller looks no
// further.
int RegistrarMainFrame::HandleNavKeyArg(int flag) {
    if (CurrentPage() != MainTabStrip::kRecordPage || !IsEditorContext() || !record_panes_) return 0;
    UiWindow *lower = record_panes_->SidePanel();
    if (!ShownOnScreen(lower)) return 0;
    if (flag == 1 && !(settings_ && settings_->editorMode)) return 0;
    if (views_.RowHeight(0) <= 1 && flag == 0) return 1;
    main_.SetActivePane(0, 1);
    SetFocusHighlight(false);
    ActivatePaneRow(true, 1);
    if (UiApp *app = CurrentUi()) app->SetFocus(lower);
    return 1;
}

// The cycle of the record page: the bar fields, the navigation tree, the editor (the second
// editor in the multi-editor layout), the side panel, and back to the first field.
int RegistrarMainFrame::FocusNextInView(UiWindow *focused) {
    if (CurrentPage() != MainTabStrip::kRecordPage || !IsEditorContext() || !record_panes_) return 0;
    const std::vector<UiWindow *> &fields = ToolbarFields();
    const std::vector<int> views = RegisteredViews(fields);
    if (int k = RegisteredViewOf(fields, views, focused); k >= 0) {
        // From a bar field the next view is tried, and if there is none or it refuses the focus,
        // the tree follows. With views {0, 2}, a focus in field 0 or its list button moves to
        // field 2, and from there to the tree.
        if (size_t(k + 1) < views.size() && FocusToolbarField(views[size_t(k + 1)], false) == 1) return 1;
        return HandleNavKey();
    }
    auto first_view = [&] { return !views.empty() && FocusToolbarField(views.front(), false) == 1 ? 1 : 0; };
    UiWindow *side = record_panes_->SidePanel();
    if (Within(focused, &navigate_)) {
        UiWindow *view = record_panes_->NextFocusView(&navigate_);
        RecordDocument *shown = record_panes_->GetActiveDocument();
        // The editor is passed over while the record's form is open, and the cycle goes on to the
        // side panel.
        if (shown && shown->formOpen) return HandleNavKeyArg(0);
        main_.SetActivePane(0, 1);
        SetFocusHighlight(false);
        ActivatePaneRow(true, 0);
        ActivateEditor(view ? view : GetActiveEditor());
        return 1;
    }
    if (record_panes_->Frame() && Within(focused, record_panes_->Frame())) {
        if (UiWindow *next = record_panes_->NextFocusView(focused)) {
            ActivateEditor(next);
            return 1;
        }
        // With the side panel hidden the cycle closes early at the first bar field, or at the tree
        // if no field takes the focus.
        if (!ShownOnScreen(side)) return first_view() == 1 ? 1 : HandleNavKey();
        // HandleNavKeyArg does not tell the editor views that the focus leaves them, as
        // HandleNavKey does, so it is done here.
        BroadcastToDescendants(&views_, kMsgPaneLeft, 0, 0);
        return HandleNavKeyArg(0);
    }
    if (Within(focused, side)) return first_view() == 1 ? 1 : HandleNavKey();
    return 0;
}

int RegistrarMainFrame::FocusPrevInView(UiWindow *focused) {
    if (CurrentPage() != MainTabStrip::kRecordPage || !IsEditorContext() || !record_panes_) return 0;
    const std::vector<UiWindow *> &fields = ToolbarFields();
    const std::vector<int> views = RegisteredViews(fields);
    UiWindow *side = record_panes_->SidePanel();
    // The fallback of the backward cycle. It always returns 1, since the editor is activated
    // whenever the side panel is hidden or refuses.
    auto to_side_or_editor = [&] {
        if (ShownOnScreen(side) && HandleNavKeyArg(0) == 1) return 1;
        main_.SetActivePane(0, 1);
        ActivatePaneRow(true, 0);
        ActivateEditor(GetActiveEditor());
        return 1;
    };
    if (int k = RegisteredViewOf(fields, views, focused); k >= 0) {
        if (k > 0 && FocusToolbarField(views[size_t(k - 1)], true) == 1) return 1;
        return to_side_or_editor();
    }
    if (Within(focused, side)) {
        main_.SetActivePane(0, 1);
        ActivatePaneRow(true, 0);
        // Going back from the side panel leads to the second editor if there is one, otherwise to
        // the active editor.
        UiWindow *second = record_panes_->PrevFocusView(focused);
        ActivateEditor(second ? second : GetActiveEditor());
        return 1;
    }
    if (record_panes_->Frame() && Within(focused, record_panes_->Frame())) {
        if (UiWindow *prev = record_panes_->PrevFocusView(focused)) {
            ActivateEditor(prev);
            return 1;
        }
        return HandleNavKey();
    }
    // The tree precedes the editor, so going back from it leads to the last bar field, and past
    // the bar to the side panel or the editor.
    if (Within(focused, &navigate_))
        return !views.empty() && FocusToolbarField(views.back(), true) == 1 ? 1 : to_side_or_editor();
    return 0;
}

int64_t RegistrarMainFrame::OnActivation(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (!app) return -1;
    if (event.message == UI_SYSCOMMAND) {
        // The mask drops the low four bits, so a parameter ending in 2 compares the same as one
        // ending in 0.
        if ((event.wparam & 0xFFF0) == kSysMinimize) {
            UiWindow *focus = app->Focus();
            focus_restore_ = dynamic_cast<ABaseView *>(focus) ? focus : nullptr;
        }
        return -1;
    }
    if (event.message != kMsgActivate) return -1;
    // The low word holds the activation state, 0 for losing it, and the rest tells whether the
    // window is minimised. Activation of a minimised window is treated like a loss.
    const int state = int(event.wparam & 0xFFFF);
    const bool minimised = (event.wparam >> 16) != 0;
    RecordEditor *editor = GetActiveEditor();
    if (state == 0 || minimised) {
        UiWindow *focus = app->Focus();
        // The remembered view is replaced only when the visible editor has the focus. Otherwise
        // the view noted when minimising was requested remains.
        if (editor && focus == editor && ShownOnScreen(editor)) focus_restore_ = focus;
        return -1;
    }
    if (!editor || !editor->Document()) {
        focus_restore_ = nullptr;
        return -1;
    }
    if (!focus_restore_) return -1;
    UiWindow *remembered = focus_restore_;
    // Cleared before the base class runs, so that an activation message arriving during that call
    // finds nothing to restore a second time.
    focus_restore_ = nullptr;
    // The base class handles the activation first, so that the focus set afterwards is the one
    // that lasts. The return value 0 tells this path apart from the -1 of the others.
    AMDIMainFrame::OnMessage(event);
    ActivateEditor(remembered == editor ? editor : remembered);
    if (InServerWait()) BeginServerWait();
    return 0;
}
