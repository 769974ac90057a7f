// The editor's pane stack: the open records, the views made on first use, opening, showing,
// finding and closing records, the field form and its new-record field sequence; and the record
// tree of the record page.
#include "apps/registrar/editor/editor_panes.h"

#include "apps/registrar/editor/vemba_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "apps/registrar/editor/navigate_tree.h"
#include "apps/registrar/editor/record_convert.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/splitters.h"
#include "client/shared/trigger_views.h"
#include "client/ui/ui.h"

namespace {

// The factory is a function-local static, made at the first call, so SetEditorFieldFormFactory may
// run before other globals of the program are set up. While no factory is set it is empty, and
// CreatePanes then goes on without a field form.
EditorFieldFormFactory &FieldFormFactory() {
    static EditorFieldFormFactory factory;
    return factory;
}

void NotThere(const char *what) { std::fprintf(stderr, "registrar: %s is not there\n", what); }

// Null when no application runs or its main window is of another type, so callers have to test the
// result.
AMDIMainFrame *MainFrame() {
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
}

void FocusHighlightOffAndUpperRow() {
    if (AMDIMainFrame *main = MainFrame()) {
        main->SetFocusHighlight(false);
        main->ActivatePaneRow(true, 0);
    }
}

} // namespace

void SetEditorFieldFormFactory(EditorFieldFormFactory factory) { FieldFormFactory() = std::move(factory); }

// ---- EditorPaneStack ----

EditorPaneStack::EditorPaneStack() = default;

EditorPaneStack::~EditorPaneStack() {
    // The views go before the records they point at.
    if (frame_)
        for (int slot = 0; slot < 2; ++slot)
            if (RecordEditor *editor = frame_->EditorOf(slot)) editor->SetDocument(nullptr);
    // The own pointers are filled only where a window was created directly on parent_. Views made
    // for a splitter were moved into it, and the stack keeps just raw pointers to them, so there
    // is nothing to destroy here in that case.
    if (ownConvert_) ownConvert_->Destroy();
    if (ownConvertExpand_) ownConvertExpand_->Destroy();
    ownConvert_.reset();
    ownConvertExpand_.reset();
    if (ownFrame_) ownFrame_->Destroy();
    if (ownPanel_) ownPanel_->Destroy();
    if (ownTriggers_) ownTriggers_->Destroy();
    if (ownKeyboard_) ownKeyboard_->Destroy();
    ownFrame_.reset();
    ownPanel_.reset();
    records_.clear();
}

// Makes whatever panes are still missing and reuses the rest, then adds one empty record. Callers
// count on that record being records_.back() right after a result of 1. A result of 0 means that
// the entry is out of range or that no frame could be made, and then no record was added.
int EditorPaneStack::CreatePanes(int entry) {
    if (entry < 0 || entry >= int(entries_.size())) return 0;
    PaneEntry &pane = entries_[size_t(entry)];
    // The entry's height is raised to at least 50 below the default: with a default of 400, a
    // height of 300 becomes 350 while 380 stays.
    if (pane.height < defaultHeight_ - 50) pane.height = defaultHeight_ - 50;
    if (!sidePanel_) {
        auto panel = std::make_unique<RecordEditorSidePanel>();
        if (splitter_) {
            // The raw pointer is taken before the move, which leaves the unique_ptr empty. A
            // negative answer from the splitter sets it back to null, so the next call tries to
            // make the panel again. The frame and the other views below follow the same pattern.
            sidePanel_ = panel.get();
            if (splitter_->CreatePaneView(1, 0, std::move(panel), kSidePanelHeight) < 0) sidePanel_ = nullptr;
        } else if (parent_ && panel->CreateForm(parent_, {0, 0, 300, kSidePanelHeight})) {
            ownPanel_ = std::move(panel);
            sidePanel_ = ownPanel_.get();
        }
    }
    // The side panel is made before this point because Attach hands it to the form. Attach runs on
    // every call that gets here, not just the first, so the form also receives the current height.
    if (!fieldForm_ && FieldFormFactory()) fieldForm_ = FieldFormFactory()();
    if (fieldForm_) fieldForm_->Attach(this, sidePanel_, splitter_, parent_, pane.height);
    if (!frame_) {
        auto frame = std::make_unique<RecordEditorFrame>();
        frame->SetHost(this);
        frame->SetPaneManager(this);
        if (splitter_) {
            frame_ = frame.get();
            if (splitter_->CreatePaneView(0, 0, std::move(frame), pane.height) < 0) frame_ = nullptr;
        } else if (parent_ && frame->Create(parent_, 0, {0, 0, 800, pane.height})) {
            ownFrame_ = std::move(frame);
            frame_ = ownFrame_.get();
        }
        if (frame_) frame_->SetPaneManager(this);
    }
    // The frame is the one pane that cannot be missing. Without a side panel or a field form the
    // editor still opens.
    if (!frame_) return 0;
    pane.view = frame_;
    pane.companion = sidePanel_;
    frame_->SetSidePanel(sidePanel_);
    if (sidePanel_) {
        sidePanel_->SetEditorFrame(frame_);
        sidePanel_->SetNavigationRefresh([this] { RefreshNavigationTree(); });
    }
    NewRecordInActiveSlot();
    return 1;
}

// Puts a new record into the active column. The record shown there before stays in records_ and is
// merely no longer on view. frame_ is used untested, so it must exist, which CreatePanes checks
// before calling.
RecordDocument *EditorPaneStack::NewRecordInActiveSlot() {
    const int slot = frame_->ActiveColumn();
    RecordEditor *editor = frame_->EditorOf(slot);
    auto record = std::make_unique<RecordDocument>(editor);
    RecordDocument *raw = record.get();
    slots_[raw] = slot;
    if (editor) editor->SetDocument(raw);
    frame_->SetActiveColumn(slot);
    // The vector holds unique_ptrs, so its growth moves the pointers and not the records. The raw
    // addresses kept in slots_, in the editors and in the tree stay valid until RemoveRecord or a
    // clear of the list.
    records_.push_back(std::move(record));
    return raw;
}

int EditorPaneStack::OpenDocument(int mode, const std::string &path, const std::string &library,
                                  int32_t number) {
    // The new-record sequence starts again at the first configured line, even if an earlier record
    // left it halfway.
    newFieldIndex_ = 0;
    if (!CreatePanes(kEditorEntry)) return 0;
    RecordDocument *record = records_.back().get();
    RecordEditor *editor = frame_->EditorOf(SlotOf(record));
    if (!editor || !editor->LoadDocument(mode, path, library, number)) {
        // CreatePanes has already added the empty record, so a failed load has to take it out
        // again. The tree does not know it yet, as its item is added only after a successful load.
        CloseDocument(record);
        return 0;
    }
    FocusHighlightOffAndUpperRow();
    if (tree_) tree_->AddRecordItem();
    if (record->openFormOnLoad) {
        record->formOpen = true;
        if (!fieldForm_ || !OpenFormOn(*record)) {
            if (!fieldForm_) NotThere("the field form");
            // Cleared before CloseFieldForm, which then skips AfterFieldForm, as no form was
            // filled in, and goes straight on to the new fields.
            record->formOpen = false;
            // Without a form the new record's fields follow at once.
            if (record->newFieldsPending) CloseFieldForm(0);
            return fieldForm_ ? 0 : 1;
        }
    }
    return 1;
}

// Copies the active record into a new one. The source is fetched before CreatePanes, because
// afterwards the active editor shows the new empty record and GetActiveDocument would return that.
int EditorPaneStack::DuplicateActiveRecord() {
    RecordDocument *active = GetActiveDocument();
    if (!active) return 0;
    active->SaveLocal();
    if (!CreatePanes(kEditorEntry)) return 0;
    RecordDocument *copy = records_.back().get();
    RecordEditor *editor = frame_ ? frame_->EditorOf(SlotOf(copy)) : nullptr;
    if (editor && editor->DuplicateToLibrary(active)) {
        FocusHighlightOffAndUpperRow();
        if (tree_) tree_->AddRecordItem();
        return 1;
    }
    // The failed copy still occupies the active editor. Closing it empties that editor, and
    // ActivateDocument then puts the source record back into it.
    CloseDocument(copy);
    if (tree_) tree_->SelectRecord(active);
    ActivateDocument(active);
    return 0;
}

// Shows the record in the active column, or makes the other column active if the record is already
// there, so that this call does not put it in both. With column 0 active and the record in column
// 1, column 1 becomes active. Otherwise the active editor takes it and slots_ is updated to match.
// A null record leads to the default pane.
void EditorPaneStack::ActivateDocument(RecordDocument *record) {
    if (!record || !frame_) {
        ShowPane(kDefaultEntry);
        return;
    }
    const int slot = SlotOf(record);
    const int other = frame_->ActiveColumn() == 0 ? 1 : 0;
    if (frame_->EditorOf(other) && frame_->EditorOf(other)->Document() == record) frame_->SetActiveColumn(other);
    RecordEditor *editor = frame_->ActiveEditor();
    if (!editor) return;
    editor->SetDocument(record);
    slots_[record] = frame_->ActiveColumn();
    (void)slot;
    // A record left with its form open comes back with the form. The return is needed because
    // ShowEditorEntry would bring the frame to the front again.
    if (record->formOpen && fieldForm_ && OpenFormOn(*record)) {
        FocusHighlightOffAndUpperRow();
        return;
    }
    ShowEditorEntry();
    editor->ViewHook();
}

// fieldForm_ must not be null, which callers test first. The result tells whether the form took
// the field; a form without a view of its own also counts as opened, and the frame then stays as
// it is.
bool EditorPaneStack::OpenFormOn(RecordDocument &record) {
    if (!fieldForm_->OpenField(record)) return false;
    // The form takes the upper pane instead of the frame.
    if (UiWindow *view = fieldForm_->View()) {
        if (splitter_) {
            splitter_->ShowViewOf(view);
        } else {
            if (frame_) frame_->Show(false);
            view->Show(true);
        }
    }
    return true;
}

// Undoes what OpenFormOn did. Without a splitter nobody else swaps the two windows, so the form is
// hidden and the frame shown by hand, and only if the form is really visible.
void EditorPaneStack::ShowEditorEntry() {
    if (UiWindow *view = fieldForm_ ? fieldForm_->View() : nullptr; view && !splitter_ && view->Visible()) {
        view->Show(false);
        if (frame_) frame_->Show(true);
    }
    ShowPane(kEditorEntry);
    if (frame_) frame_->ShowViews();
}

// An unknown record gives 0, the same as a record of the first column. Use HoldsRecord to find out
// whether the stack has it.
int EditorPaneStack::SlotOf(const RecordDocument *record) const {
    auto it = slots_.find(record);
    return it == slots_.end() ? 0 : it->second;
}

// Takes the record off the column's editor and tree without closing it; it stays in records_ until
// RemoveRecord or CloseAllDocuments drops it.
void EditorPaneStack::EmptySlot(int slot) {
    if (!frame_) return;
    if (RecordEditor *editor = frame_->EditorOf(slot)) {
        editor->SetDocument(nullptr);
        editor->ViewHook();
    }
    if (EditorTree *tree = frame_->TreeOf(slot)) {
        tree->SetRecordKey("", 0);
        tree->Clear();
    }
}

// Erasing the unique_ptr destroys the record, so the editors and the record tree must have let go
// of it before this call.
void EditorPaneStack::RemoveRecord(RecordDocument *record) {
    slots_.erase(record);
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [&](const std::unique_ptr<RecordDocument> &r) { return r.get() == record; }),
                   records_.end());
}

// Closes without asking; CanCloseDocument is the question to put first. The order matters: editors
// are emptied, then the tree forgets the record, and last the record is destroyed. HoldsRecord
// turns a repeated call for the same address into a no-op.
void EditorPaneStack::CloseDocument(RecordDocument *record) {
    if (!record || !HoldsRecord(record)) return;
    const int slot = SlotOf(record);
    if (frame_) {
        for (int s = 0; s < 2; ++s) {
            RecordEditor *editor = frame_->EditorOf(s);
            if (editor && (editor->Document() == record || s == slot)) {
                if (editor->Document() == record) EmptySlot(s);
            }
        }
    }
    if (tree_) tree_->ForgetRecord(record);
    RemoveRecord(record);
    // With no record left, column 0 becomes active, so that the next one opens there.
    if (records_.empty() && frame_) frame_->SetActiveColumn(0);
    RefreshNavigationTree();
}

int EditorPaneStack::CloseAllDocuments() {
    // The tree closes the records one by one and asks for each. When one refuses, the result is 0,
    // and the records closed before it stay closed.
    if (tree_ && !tree_->CloseAllRecords()) return 0;
    if (sidePanel_) sidePanel_->Notify('T', nullptr, 0);
    // Both columns are emptied before records_ is cleared, since the editors hold raw pointers to
    // the records.
    EmptySlot(0);
    EmptySlot(1);
    records_.clear();
    slots_.clear();
    if (frame_) frame_->SetActiveColumn(0);
    RefreshNavigationTree();
    return 1;
}

void EditorPaneStack::RefreshNavigationTree() {
    if (auto *tree = dynamic_cast<NavigateTree *>(navigationTree_); tree && tree->Exists()) tree->Refresh();
}

// ConfirmClose answers 0 when the record may close, so its sense is turned round here: 1 means
// yes. A null record may close too.
int EditorPaneStack::CanCloseDocument(RecordDocument *record) {
    if (!record) return 1;
    return record->ConfirmClose() == 0 ? 1 : 0;
}

// Stops at the first record that does not agree to close, so the later ones are not asked. The
// side panel gets its 'M' notice only after all have agreed.
int EditorPaneStack::AnyUnsaved() {
    for (const auto &record : records_)
        if (record->ConfirmClose() != 0) return 1;
    if (sidePanel_) sidePanel_->Notify('M', nullptr, 0);
    return 0;
}

// Answers 0 when the record is not open, 1 when its server state is 0, and otherwise 2 if it is
// saved or 3 if it is not. The out pointer is set before the first return, to null if nothing was
// found, and may itself be null.
int EditorPaneStack::FindDocument(const std::string &library, int32_t number, RecordDocument **out) {
    RecordDocument *record = FindByKey(library, number);
    if (out) *out = record;
    if (!record) return 0;
    // Server answers the cataloguing check without setting the record's status, so an open
    // record of Server counts as not catalogued since it was opened (1) and is shown again.
    if (record->CheckServerState() == 0) return 1;
    return record->IsSaved() ? 2 : 3;
}

// Records are compared in the order they were opened, so if two share a key the one opened first
// is returned.
RecordDocument *EditorPaneStack::FindByKey(const std::string &library, int32_t number) const {
    for (const auto &record : records_) {
        std::string l;
        int32_t n = 0;
        record->GetKey(l, n);
        if (l == library && n == number) return record.get();
    }
    return nullptr;
}

// Case is ignored, so work/A.dat and WORK/a.DAT count as the same file. The paths are compared as
// text and not resolved, so two spellings of one location through different folders do not match.
int EditorPaneStack::IsFileOpen(const std::string &path) const {
    for (const auto &record : records_)
        if (strcasecmp(record->DocumentPath().c_str(), path.c_str()) == 0) return 1;
    return 0;
}

RecordDocument *EditorPaneStack::GetActiveDocument() const {
    RecordEditor *editor = GetActiveEditor();
    return editor ? editor->Document() : nullptr;
}

RecordEditor *EditorPaneStack::GetActiveEditor() const { return frame_ ? frame_->ActiveEditor() : nullptr; }

EditorTree *EditorPaneStack::GetActiveAltView() const { return frame_ ? frame_->ActiveTree() : nullptr; }

int EditorPaneStack::GetActiveSlot() const { return frame_ ? frame_->ActiveColumn() : -1; }

int EditorPaneStack::IsActiveEditor(const UiWindow *view) const {
    return frame_ && frame_->IsActiveEditor(view) ? 1 : 0;
}

void EditorPaneStack::ShowConvertPanes(int entry) {
    if (entry < 0 || entry >= int(entries_.size())) return;
    PaneEntry &pane = entries_[size_t(entry)];
    if (!convert_) {
        // The conversion form above its record pane, made on first use.
        auto view = std::make_unique<RecordConvert>();
        auto expand = std::make_unique<RecordConvertExpand>();
        if (splitter_) {
            convert_ = view.get();
            convertExpand_ = expand.get();
            if (splitter_->CreatePaneView(0, 0, std::move(view), pane.height) < 0) convert_ = nullptr;
            if (splitter_->CreatePaneView(1, 0, std::move(expand), kSidePanelHeight) < 0) convertExpand_ = nullptr;
        } else if (parent_ && view->CreateForm(parent_, {0, 0, 800, pane.height}) &&
                   expand->CreateForm(parent_, {0, pane.height, 800, pane.height + kSidePanelHeight})) {
            // Reached only when both forms were created. If either fails, the two local pointers
            // release their objects at the end of the block and convert_ stays null, so a later
            // call tries again.
            ownConvert_ = std::move(view);
            ownConvertExpand_ = std::move(expand);
            convert_ = ownConvert_.get();
            convertExpand_ = ownConvertExpand_.get();
        }
        if (convert_) {
            convert_->SetPaneManager(this);
            convert_->SetExpandPane(convertExpand_);
        }
        if (convertExpand_) convertExpand_->SetPaneManager(this);
    }
    // Only the conversion form is required; its record pane may be missing, and the entry then
    // gets a null companion.
    if (!convert_) {
        NotThere("the record conversion's pane");
        return;
    }
    pane.view = convert_;
    pane.companion = convertExpand_;
    convert_->Refresh();
    ShowPane(entry);
}

void EditorPaneStack::ShowTriggersPane(int entry) {
    if (!triggers_ && entry >= 0 && entry < int(entries_.size())) {
        auto view = std::make_unique<TriggersList>();
        // CreatePanes raises heights only for the entry it is called with, so this one can still
        // be 0. A form made without a splitter then gets 300, while a height of 250 is used as it
        // is.
        const int height = entries_[size_t(entry)].height;
        if (splitter_) {
            triggers_ = view.get();
            if (splitter_->CreatePaneView(0, 0, std::move(view), height) < 0) triggers_ = nullptr;
        } else if (parent_ && view->CreateForm(parent_, {0, 0, 800, height > 0 ? height : 300})) {
            ownTriggers_ = std::move(view);
            triggers_ = ownTriggers_.get();
        }
        if (triggers_) {
            // The library may have been set before the list existed. SetTriggersLibrary keeps it
            // in triggersLibrary_ for this moment.
            triggers_->SetLibrary(triggersLibrary_);
            entries_[size_t(entry)].view = triggers_;
        } else {
            NotThere("the triggers list of the record page");
        }
    }
    ShowPane(entry);
}

void EditorPaneStack::SetTriggersLibrary(const std::string &library) {
    triggersLibrary_ = library;
    if (triggers_) triggers_->SetLibrary(library);
}

int EditorPaneStack::OpenFieldForm(RecordDocument *record) {
    if (!record || !fieldForm_) {
        if (!fieldForm_) NotThere("the field form");
        return 0;
    }
    if (!OpenFormOn(*record)) return 0;
    FocusHighlightOffAndUpperRow();
    return 1;
}

// Works through the configured lines in steps, with newFieldIndex_ as the place reached. It
// returns true once a form is open, and CloseFieldForm calls it again for the rest. Take three
// lines where the second gets no form: the first call stops at index 1, the second adds lines two
// and three and stops at index 3, and the third finds nothing left, resets and returns false.
bool EditorPaneStack::OfferNewFields() {
    RecordEditor *editor = GetActiveEditor();
    RecordDocument *record = GetActiveDocument();
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (!editor || !record || !settings) return false;
    const std::vector<std::string> &lines = settings->Current().newRecordLines;
    while (newFieldIndex_ < int(lines.size())) {
        const std::string &line = lines[size_t(newFieldIndex_)];
        // Moved on before the insert is tried, so that a refused line is skipped; otherwise the
        // continue below would repeat it forever.
        ++newFieldIndex_;
        std::u16string units = DecodePastedText(line);
        // The line count before the insert is the index of the new last line: with 5 lines, 0 to
        // 4, the new one is 5. The cursor is set there because OpenFormOn is given just the
        // record, and the cursor is what marks the new field.
        const int at = record->LineCount();
        if (!record->InsertLine(units, at)) continue;
        record->cursorLine = at;
        record->cursorColumn = RecordDocument::kTextStart;
        record->savedFlag = false;
        if (editor->IsCommandEnabled(20)) {
            record->formOpen = true;
            if (fieldForm_ && OpenFormOn(*record)) return true;
            record->formOpen = false;
        }
    }
    // The sequence is over. Clearing the pending flag keeps the next CloseFieldForm from starting
    // it again.
    newFieldIndex_ = 0;
    record->newFieldsPending = false;
    return false;
}

// Ends the form of the active record and passes apply on to the editor. While new fields are
// pending, the next form may open at once, and the return then leaves the editor hidden behind it.
// Also called with no form open, to start the field sequence.
void EditorPaneStack::CloseFieldForm(int apply) {
    RecordEditor *editor = GetActiveEditor();
    RecordDocument *record = GetActiveDocument();
    if (editor && record && record->formOpen) {
        record->formOpen = false;
        editor->AfterFieldForm(apply);
    }
    if (record && record->newFieldsPending && OfferNewFields()) return;
    ShowEditorEntry();
    if (editor) {
        editor->ViewHook();
        editor->Refresh();
    }
    FocusHighlightOffAndUpperRow();
    if (frame_ && editor) frame_->ActivateView(editor);
}

void EditorPaneStack::ToggleSplitMode() {
    if (frame_) frame_->UpdateLayout();
}

void EditorPaneStack::ToggleEditorView() {
    if (frame_) frame_->SwitchPresentation();
}

// Changes no setting itself: it brings the lower pane in line with settings->keyboard, so the
// setting must be switched before the call. The keyboard is made at the first switch on and then
// kept. If it cannot be made, the side panel is shown as if the setting were off.
void EditorPaneStack::ToggleKeyboard() {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const bool on = settings && settings->keyboard;
    if (on && !keyboard_) {
        const int height = kEditorEntry < int(entries_.size()) ? entries_[kEditorEntry].height : kSidePanelHeight;
        auto keyboard = std::make_unique<VembaKeyboard>();
        keyboard->SetOwner(this);
        VembaKeyboard *raw = keyboard.get();
        if (splitter_) {
            if (splitter_->CreatePaneView(1, 0, std::move(keyboard), height) >= 0) keyboard_ = raw;
        } else if (parent_ && keyboard->CreateForm(parent_, {0, 0, 800, kSidePanelHeight})) {
            ownKeyboard_ = std::move(keyboard);
            keyboard_ = raw;
        }
    }
    RecordEditor *editor = GetActiveEditor();
    if (on && keyboard_) {
        if (splitter_) splitter_->ShowViewOf(keyboard_);
        else {
            keyboard_->Show(true);
            if (sidePanel_) sidePanel_->Show(false);
        }
        FocusHighlightOffAndUpperRow();
        if (frame_ && editor) frame_->ActivateView(editor);
        if (UiApp *app = CurrentUi(); app && editor) app->SetFocus(editor);
        return;
    }
    if (sidePanel_) {
        if (splitter_) splitter_->ShowViewOf(sidePanel_);
        else {
            if (keyboard_) keyboard_->Show(false);
            sidePanel_->Show(true);
        }
    }
    if (AMDIMainFrame *main = MainFrame()) main->ActivatePaneRow(true, 0);
    if (frame_ && editor) frame_->ActivateView(editor);
}

// The form's view while the active record has its form open, otherwise the active editor, which is
// null without a frame.
UiWindow *EditorPaneStack::KeyboardTarget() const {
    RecordEditor *editor = GetActiveEditor();
    RecordDocument *record = GetActiveDocument();
    if (record && record->formOpen && fieldForm_ && fieldForm_->View()) return fieldForm_->View();
    return editor;
}

bool EditorPaneStack::SplitMode() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->multiEditor;
}

// Without settings the editor view counts as on, whereas SplitMode counts as off: the plain single
// editor is the fallback.
bool EditorPaneStack::EditorViewOn() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return !settings || settings->editorView;
}

UiWindow *EditorPaneStack::MainView() const {
    if (!frame_) return nullptr;
    // The cast gives both branches a common type; an editor pointer and a tree pointer could not
    // meet in one conditional expression.
    return EditorViewOn() ? static_cast<UiWindow *>(frame_->EditorOf(0)) : frame_->TreeOf(0);
}

UiWindow *EditorPaneStack::SecondView() const {
    if (!frame_ || !SplitMode()) return nullptr;
    return EditorViewOn() ? static_cast<UiWindow *>(frame_->EditorOf(1)) : frame_->TreeOf(1);
}

bool EditorPaneStack::FormOpenIn(int slot) const {
    RecordEditor *editor = frame_ ? frame_->EditorOf(slot) : nullptr;
    return editor && editor->Document() && editor->Document()->formOpen;
}

// The next stop when focus moves forward, or null when the stack has none to offer. From the
// navigation tree it is the main view, or the second view if column 1 has its form open in split
// editor mode. From the main view it is the second, unless column 0 has its form open.
UiWindow *EditorPaneStack::NextFocusView(const UiWindow *window) const {
    if (!frame_) return nullptr;
    if (window && window == navigationTree_)
        return SplitMode() && EditorViewOn() && FormOpenIn(1) ? SecondView() : MainView();
    if (!SplitMode()) return nullptr;
    if (window == MainView() && !FormOpenIn(0)) return SecondView();
    return nullptr;
}

// The way back: from the second view to the main one, unless column 1 has its form open. For other
// windows the real focus decides and not the argument: its parents are climbed, so a control deep
// inside the side panel also leads to the second view.
UiWindow *EditorPaneStack::PrevFocusView(const UiWindow *window) const {
    if (!frame_ || !SplitMode() || !window || window == navigationTree_ || window == MainView()) return nullptr;
    if (window == SecondView()) return FormOpenIn(1) ? nullptr : MainView();
    UiApp *app = CurrentUi();
    const UiWindow *focus = app ? app->Focus() : nullptr;
    // The side panel (or a control of it) holds the focus: back to the second view.
    for (const UiWindow *w = focus; w; w = w->Parent())
        if (w == sidePanel_) return SecondView();
    return nullptr;
}

void EditorPaneStack::ShowHoldingsPage() {
    if (sidePanel_) sidePanel_->ShowHoldingsPage(GetActiveDocument());
}

// Compares addresses and does not look into the record, so it can be asked about a pointer whose
// record has already been closed.
bool EditorPaneStack::HoldsRecord(const RecordDocument *record) const {
    for (const auto &r : records_)
        if (r.get() == record) return true;
    return false;
}

bool EditorPaneStack::ListsView(const RecordEditor *view) const {
    return frame_ && view && (frame_->EditorOf(0) == view || frame_->EditorOf(1) == view);
}

bool EditorPaneStack::OpenFieldForm(RecordEditor *view) {
    return view && OpenFieldForm(view->Document()) == 1;
}

void EditorPaneStack::ActivateView(RecordEditor *view) {
    if (frame_) frame_->ActivateView(view);
}

void EditorPaneStack::UpdateEditorTitle(RecordEditor *editor) {
    if (!editor) return;
    editor->UpdateTitle();
    if (tree_ && editor->Document()) tree_->SelectRecordDeferred(editor->Document());
}

void EditorPaneStack::SelectRecordInTree(RecordDocument *document) {
    if (tree_) tree_->SelectRecord(document);
}

void EditorPaneStack::SetRecordTreeActivation(bool on) {
    if (tree_) tree_->notify_on_activation = on;
}

void EditorPaneStack::SetPaneHeight(int height) { SetHeight(frame_, height); }

// The -1 stands for no splitter and differs from a row squeezed to 0; OnCommandChosen depends on
// that difference.
int EditorPaneStack::UpperRowHeight() const { return splitter_ ? splitter_->RowHeight(0) : -1; }

// ---- OpenRecordTree ----

OpenRecordTree::OpenRecordTree(EditorPaneStack *panes) : ABaseSwitchTree("RecordTree"), panes_(panes) {}

void OpenRecordTree::AddTopItems() {
    if (panes_) {
        panes_->Load(EditorPaneStack::kEntries, EditorPaneStack::kSection);
        panes_->SetRecordTree(this);
    }
    Rebuild(nullptr, kNavigate);
}

// Throws away all items and builds them again from order_, so item indexes do not survive a call;
// hold on to records or commands instead. The selection is found again by command. The select
// record must still be in commandOf_, because the [] lookup would add an entry for an unknown one.
void OpenRecordTree::Rebuild(RecordDocument *select, int selectCommand) {
    ClearTreeItems();
    data_.clear();
    const int navigate = InsertItem("", kNavigate);
    for (RecordDocument *record : order_) InsertItem(record->titleText, commandOf_[record], navigate);
    InsertItem("", kConvert);
    InsertItem("", kTriggers);
    for (size_t i = 0; i < TreeItems().size(); ++i) {
        UiTreeItem item = TreeItems()[i];
        if (item.parent < 0) item.bold = true;
        if (int(i) == navigate) item.expanded = true;
        SetTreeItem(int(i), item);
    }
    RefreshItems();
    const int command = select ? commandOf_[select] : selectCommand;
    for (size_t i = 0; i < data_.size(); ++i)
        if (data_[i] == command) {
            SetTreeSelection(int(i));
            break;
        }
}

void OpenRecordTree::OnItemActivated(int item, int command) {
    if (item < 0 || !panes_) return;
    if (command == kConvert) panes_->ShowConvertPanes(EditorPaneStack::kConvertEntry);
    else if (command == kTriggers) panes_->ShowTriggersPane(EditorPaneStack::kTriggersEntry);
    else {
        // The Navigate item's command has no record, so the lookup yields null and
        // ActivateDocument shows the default pane.
        auto it = byCommand_.find(command);
        panes_->ActivateDocument(it == byCommand_.end() ? nullptr : it->second);
    }
    Invalidate(ClientRect());
}

void OpenRecordTree::RefreshItems() {
    for (size_t i = 0; i < TreeItems().size(); ++i) {
        UiTreeItem item = TreeItems()[i];
        const int command = i < data_.size() ? data_[i] : -1;
        if (item.parent < 0) {
            const char *key = command == kNavigate ? "Navigate" : command == kConvert ? "Convert"
                              : command == kTriggers ? "Triggers" : nullptr;
            item.text = key ? LoadItemCaption(command, "RecordTree", key) : "???";
        } else if (auto it = byCommand_.find(command); it != byCommand_.end()) {
            // Titles are read from the records again at each call, which is how a changed title
            // gets into the tree.
            item.text = it->second->titleText;
        }
        SetTreeItem(int(i), item);
    }
}

// Takes the last record of the stack, so it must run before another one is added. Command numbers
// count upwards and are not given out again after a close, so an old number cannot come to mean a
// different record. New items go to the front: opening A and then B lists B, A.
void OpenRecordTree::AddRecordItem() {
    if (!panes_ || panes_->Records().empty()) return;
    RecordDocument *record = panes_->Records().back().get();
    if (commandOf_.count(record)) return;
    const int command = nextCommand_++;
    commandOf_[record] = command;
    byCommand_[command] = record;
    order_.insert(order_.begin(), record);
    Rebuild(record, kNavigate);
}

int OpenRecordTree::FindRecordItem(const RecordDocument *record) const {
    if (!record) return -1;
    auto it = commandOf_.find(record);
    if (it == commandOf_.end()) return -1;
    for (size_t i = 0; i < data_.size(); ++i)
        if (data_[i] == it->second && TreeItems()[i].parent >= 0) return int(i);
    return -1;
}

RecordDocument *OpenRecordTree::SelectedRecord() const {
    const int item = TreeSelection();
    if (item < 0 || item >= int(data_.size())) return nullptr;
    auto it = byCommand_.find(data_[size_t(item)]);
    return it == byCommand_.end() ? nullptr : it->second;
}

void OpenRecordTree::RefreshNavigation() {
    ++refreshes_;
    if (refreshNavigation_) refreshNavigation_();
}

// A record that is already selected gets the refresh directly. BrowseObject relies on this to
// rebuild the navigation tree after the object has changed.
void OpenRecordTree::SelectRecord(RecordDocument *record) {
    const int item = FindRecordItem(record);
    if (item < 0) return;
    if (TreeSelection() == item) RefreshNavigation();
    else SetTreeSelection(item);
}

// Used for title updates. If the record is already selected, or not in the tree, the refresh waits
// for the timer, which OnMessage stops at its first tick.
void OpenRecordTree::SelectRecordDeferred(RecordDocument *record) {
    const int item = FindRecordItem(record);
    if (item >= 0 && TreeSelection() != item) {
        SetTreeSelection(item);
        return;
    }
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kDeferTimer, kDeferMs);
}

int OpenRecordTree::CloseRecordItem(RecordDocument *record, bool selectNext) {
    if (!panes_ || !record || !panes_->CanCloseDocument(record)) return 0;
    // The neighbour is looked up while the record is still in order_. With C, B, A listed, closing
    // B leads to A, and closing A, the last, leads back to B. Closing the sole record leaves null
    // and so the default pane.
    auto at = std::find(order_.begin(), order_.end(), record);
    RecordDocument *next = nullptr;
    if (at != order_.end()) {
        if (at + 1 != order_.end()) next = *(at + 1);
        else if (at != order_.begin()) next = *(at - 1);
    }
    // CloseDocument calls back into ForgetRecord, which would rebuild the tree itself. The flag
    // holds that off, so the tree is rebuilt once, below, with the right selection.
    closingItem_ = true;
    panes_->CloseDocument(record);  // which takes the record off the tree
    closingItem_ = false;
    ForgetRecord(record);           // a record the stack did not hold
    Rebuild(selectNext ? next : SelectedRecord(), selectNext ? kNavigate : GetSelectedData());
    if (selectNext) {
        if (next) panes_->ActivateDocument(next);
        else panes_->ActivateDocument(nullptr);
    }
    return 1;
}

void OpenRecordTree::ForgetRecord(const RecordDocument *record) {
    auto it = commandOf_.find(record);
    if (it == commandOf_.end()) return;
    // Must be read before the maps are changed, since SelectedRecord finds the record through
    // byCommand_.
    const bool selected = SelectedRecord() == record;
    order_.erase(std::remove(order_.begin(), order_.end(), record), order_.end());
    byCommand_.erase(it->second);
    commandOf_.erase(it);
    if (closingItem_) return;
    Rebuild(selected ? nullptr : SelectedRecord(), selected ? kNavigate : GetSelectedData());
}

int OpenRecordTree::CloseAllRecords() {
    const int selected = GetSelectedData();
    const bool otherPane = selected == kConvert || selected == kTriggers;
    // A copy, because CloseRecordItem removes entries from order_ while the loop runs. If the
    // conversion or triggers pane is selected, the neighbours are not activated, so that pane
    // stays in view during the closing.
    const std::vector<RecordDocument *> records = order_;  // newest first: the last opened first
    for (RecordDocument *record : records) {
        if (!CloseRecordItem(record, !otherPane)) {
            SelectRecord(record);
            if (panes_) {
                panes_->ActivateDocument(record);
                panes_->ActivateView(panes_->GetActiveEditor());
            }
            return 0;
        }
    }
    // A selected record's command is gone by now, so the selection falls back to Navigate. The
    // conversion and triggers items keep theirs.
    Rebuild(nullptr, byCommand_.count(selected) || selected >= kFirstRecord ? kNavigate : selected);
    return 1;
}

void OpenRecordTree::SelectFirstRecord() {
    Rebuild(order_.empty() ? nullptr : order_.front(), kNavigate);
}

void OpenRecordTree::OnCommandChosen() {
    UiApp *app = CurrentUi();
    auto area = [this](bool show) {
        if (editorArea_) editorArea_(show);
        else NotThere(show ? "the main frame's ShowEditorArea" : "the main frame's HideEditorArea");
    };
    // No record is behind the selected item. A refresh still waiting from an earlier record is
    // cancelled before the editor area is hidden.
    if (!SelectedRecord()) {
        if (app) app->KillTimer(this, kDeferTimer);
        area(false);
        return;
    }
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings && !settings->editorView && notify_on_activation && panes_) {
        // The main frame's EDITOR_VIEW: the records shown as editors again.
        settings->editorView = true;
        panes_->ToggleEditorView();
    }
    if (app) app->SetTimer(this, kDeferTimer, kDeferMs);
    area(true);
    // Brings back a collapsed upper row: heights of 0 and 1 restore the layout, 2 and more leave
    // it alone. The test for 0 or more keeps out the -1 that stands for no splitter.
    AMDIMainFrame *main = MainFrame();
    if (main && main->PaneLayoutState() == 1 && panes_ && panes_->UpperRowHeight() >= 0 &&
        panes_->UpperRowHeight() < 2)
        main->RestorePaneLayout();
}

// Delete closes the selected record and asks first, through CloseRecordItem. On a top item
// SelectedRecord is null and nothing closes. The key goes on to the base class in either case.
bool OpenRecordTree::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_DELETE) {
        if (RecordDocument *record = SelectedRecord()) CloseRecordItem(record, true);
    }
    return ABaseSwitchTree::PreTranslateKey(key);
}

int64_t OpenRecordTree::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && int(event.wparam) == kDeferTimer) {
        // The timer is stopped at its first tick, so one start gives one refresh.
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kDeferTimer);
        RefreshNavigation();
        return 0;
    }
    if (event.message == kMsgCommandSelected) OnCommandChosen();
    if (event.message == UI_TREEEXPANDING) {
        // The Navigate item opened: its first record is selected.
        const int item = int(event.wparam);
        // An item not yet marked as expanded is about to open, so closing the Navigate item does
        // not move the selection. With no records under it the loop finds no child and the
        // selection stays.
        if (item >= 0 && size_t(item) < TreeItems().size() && !TreeItems()[size_t(item)].expanded &&
            ItemCommand(item) == kNavigate) {
            for (size_t i = 0; i < TreeItems().size(); ++i)
                if (TreeItems()[i].parent == item) {
                    SelectItem(int(i));
                    break;
                }
            if (UiWindow *parent = Parent()) parent->Invalidate(parent->ClientRect());
        }
    }
    return ABaseSwitchTree::OnMessage(event);
}
