/*
 * Keeps two columns, each an editor with a tree beside it, in step with two settings flags, and
 * moves a node from one tree to the other through the server. OnMessage is the way in for pane
 * activation, drag steps, focus and size. UpdateLayout applies the multi-editor flag and
 * SwitchPresentation the editor-view flag; both end by activating a column's view. A drag is
 * remembered between messages as tree handle, item and parent node, so OnDragStart has to run
 * before OnDragOver or OnDrop can accept anything. The host and the side panel may be absent, and
 * calls to them are guarded.
 */
#include "apps/registrar/editor/editor_frame.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/request_fields.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"

namespace {

// Called where host_ is null: that one step is skipped and the caller carries on with the rest.
void NotThere(const char *what) {
    std::fprintf(stderr, "registrar: the record editor frame has no pane manager yet to %s\n", what);
}

std::string TrimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

RecordEditorFrame::RecordEditorFrame() {
    // Room for one letter and its terminator. Anything but a capital Y switches the multi-editor
    // flag off.
    char value[2] = "";
    ReadProgramZadIviSetting("Editor", "MultiEditor", "N", value, sizeof value, 1, true);
    if (RegistrarSettings *settings = CurrentRegistrarSettings()) settings->multiEditor = value[0] == 'Y';
}

RecordEditorFrame::~RecordEditorFrame() {
    // Another frame may have registered itself since; its registration must stay, so only this
    // frame's own is withdrawn.
    if (CurrentEditorTreeHost() == this) SetEditorTreeHost(nullptr);
    // The flag lives in the settings object, not in the frame. That object must still exist here,
    // because without it MultiEditor() answers false and "N" is written.
    WriteProgramZadIviSetting("Editor", "MultiEditor", MultiEditor() ? "Y" : "N");
}

bool RecordEditorFrame::MultiEditor() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings && settings->multiEditor;
}

// With no settings object this answers true while MultiEditor() answers false, so the fallback is
// one column showing its editor.
bool RecordEditorFrame::EditorView() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return !settings || settings->editorView;
}

// A null is ignored, so panes once set cannot be taken away again; SetSidePanel, by contrast,
// passes a null on. Editors made later get the stored pointer in OnCreated.
void RecordEditorFrame::SetPaneManager(EditorPanes *panes) {
    if (!panes) return;
    panes_ = panes;
    for (RecordEditor *editor : editors_)
        if (editor) editor->SetPaneManager(panes);
}

void RecordEditorFrame::SetSidePanel(RecordEditorExpand *panel) {
    sidePanel_ = panel;
    for (RecordEditor *editor : editors_)
        if (editor) editor->SetSidePanel(panel);
}

void RecordEditorFrame::OnCreated() {
    SetEditorTreeHost(this);
    // If the splitter fails, editors_ and trees_ stay null. The other methods therefore test these
    // pointers or splitter_.Exists() before use.
    if (!splitter_.CreateStatic(this, kPaneFirstId, ClientRect())) return;
    SetColumnWidths();
    for (int column = 0; column < 2; ++column) {
        auto editor = std::make_unique<RecordEditor>();
        auto tree = std::make_unique<EditorTree>();
        // The raw pointers are taken before the move, which leaves the unique_ptr empty. The frame
        // only observes the views and never deletes them.
        editors_[column] = editor.get();
        trees_[column] = tree.get();
        // A negative answer means the column has no such view, so the pointer is cleared and later
        // loops pass over it.
        if (splitter_.CreatePaneView(0, column, std::move(editor)) < 0) editors_[column] = nullptr;
        if (splitter_.CreatePaneView(0, column, std::move(tree)) < 0) trees_[column] = nullptr;
        if (editors_[column]) {
            editors_[column]->SetPaneManager(panes_);
            editors_[column]->SetSidePanel(sidePanel_);
        }
    }
    UpdateLayout();
    // The mini frame's synchronised activation; both editors shown.
    for (RecordEditor *editor : editors_)
        if (editor) splitter_.ShowViewOf(editor);
}

void RecordEditorFrame::SetColumnWidths() {
    // Depends on the current client width, so it has to be called again after each resize. A width
    // of 801 gives column 0 400 in multi-editor mode and 802 in single mode.
    int width = ClientRect().Width();
    // Single-editor mode: column 0 takes more than the whole width, so column 1 has no room.
    splitter_.SetColumnInfo(0, MultiEditor() ? width / 2 : width + 1, 0);
}

void RecordEditorFrame::UseActiveBackground(bool own) {
    // The editors keep one saved colour: switch only on a change.
    if (own == ownBackground_) return;
    // The member starts as true, so the first layout in single-editor mode does switch the
    // editors, while a first layout in multi-editor mode changes nothing here.
    ownBackground_ = own;
    for (RecordEditor *editor : editors_)
        if (editor) editor->UseActiveBackground(own ? 1 : 0);
}

// May return null when the chosen view could not be created; ActivateView accepts that.
UiWindow *RecordEditorFrame::ViewOfActivePane() const {
    int row = 0, column = 0;
    if (!splitter_.GetActivePane(&row, &column)) column = 0;
    return EditorView() ? static_cast<UiWindow *>(EditorOf(column)) : TreeOf(column);
}

void RecordEditorFrame::SetActiveColumn(int column) {
    // activeColumn_ starts at -1, so the first call with column 0 gets past this test and marks
    // the editor active, although ActiveColumn() already reported 0.
    if (column == activeColumn_) return;
    activeColumn_ = column;
    RecordEditor *editor = EditorOf(column);
    if (!editor) return;
    if (host_) host_->UpdateEditorTitle(editor);
    else NotThere("show the title of the active editor");
    editor->SetActive(1);
    if (RecordEditor *other = EditorOf(column == 0 ? 1 : 0)) other->SetActive(0);
}

void RecordEditorFrame::ActivateView(UiWindow *view) {
    if (view) splitter_.ActivateView(view);
}

bool RecordEditorFrame::IsActiveEditor(const UiWindow *view) const {
    // The null test matters: with no active editor, a null view would otherwise compare equal and
    // count as active.
    return view && view == static_cast<const UiWindow *>(ActiveEditor());
}

void RecordEditorFrame::ActivateColumnView(int column) {
    // EditorOf and TreeOf treat every nonzero column as 1, so a stray number is refused here
    // instead of activating column 1.
    if (column != 0 && column != 1) return;
    ActivateView(EditorView() ? static_cast<UiWindow *>(EditorOf(column)) : TreeOf(column));
}

void RecordEditorFrame::ShowViews() {
    for (int column = 0; column < 2; ++column) {
        UiWindow *view = EditorView() ? static_cast<UiWindow *>(EditorOf(column)) : TreeOf(column);
        if (view) splitter_.ShowViewOf(view);
    }
}

// Reads the editor-view flag but does not change it, so the caller sets the flag first. Going to
// the trees, each one is loaded with the record of the editor in its own column before the views
// are shown.
void RecordEditorFrame::SwitchPresentation() {
    if (!EditorView()) {
        for (int column = 0; column < 2; ++column) {
            EditorTree *tree = TreeOf(column);
            if (!tree) continue;
            RecordEditor *editor = EditorOf(column);
            RecordDocument *doc = editor ? editor->Document() : nullptr;
            std::string library;
            int32_t number = 0;
            if (doc) doc->GetKey(library, number);
            // An editor without a document hands over an empty library and number 0, so the tree
            // is not left on the record it had before.
            tree->SetRecord(library.c_str(), number);
            tree->Refresh();
        }
    }
    ShowViews();
    ActivateColumnView(ActiveColumn());
}

void RecordEditorFrame::UpdateLayout() {
    if (!splitter_.Exists()) return;
    if (!MultiEditor()) {
        splitter_.SetLocked(true);
        UseActiveBackground(false);
        SetColumnWidths();
        // Picks the one document to keep: that of column 0 or, if it has none, that of column 1.
        // With column 0 empty and a record in column 1, the record moves over to column 0.
        RecordDocument *shown = editors_[0] && editors_[0]->Document() ? editors_[0]->Document()
                                : editors_[1]                       ? editors_[1]->Document()
                                                                    : nullptr;
        if (shown && editors_[0]) {
            editors_[0]->SetDocument(shown);
            if (host_) host_->SelectRecordInTree(shown);
            else NotThere("select the record in the record tree");
        }
        SetActiveColumn(0);
        // Column 1 is emptied only after its document may have been picked and handed to column 0
        // above.
        if (editors_[1]) editors_[1]->SetDocument(nullptr);
        if (trees_[1]) {
            trees_[1]->SetRecord(nullptr, 0);
            trees_[1]->Refresh();
        }
    } else {
        splitter_.SetLocked(false);
        UseActiveBackground(true);
        SetColumnWidths();
    }
    splitter_.RecalcLayout();
    for (RecordEditor *editor : editors_)
        if (editor) {
            editor->RefreshAll();
            editor->Invalidate(editor->ClientRect());
        }
    ActivateColumnView(MultiEditor() ? ActiveColumn() : 0);
}

void RecordEditorFrame::SetFocusHighlight(bool on, int column) {
    if (!splitter_.Exists()) return;
    // Column -1 leaves the active pane as it is; any other nonzero column means pane 1.
    if (on && column != -1) splitter_.SetActivePane(0, column == 0 ? 0 : 1);
    splitter_.SetFocusFlag(on);
    splitter_.RedrawSplitBars();
}

// ---- The move between the trees ----

EditorTree *RecordEditorFrame::DragTree() const {
    // The tree is looked up by handle each time instead of being kept as a pointer, so a handle
    // that no longer leads to an EditorTree gives null.
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<EditorTree *>(app->FromHandle(dragTree_)) : nullptr;
}

int RecordEditorFrame::OnDragStart(int treeHandle, int item) {
    UiApp *app = CurrentUi();
    auto *tree = app ? dynamic_cast<EditorTree *>(app->FromHandle(treeHandle)) : nullptr;
    // A failed lookup stores handle 0 and item -1, which wipes out an earlier drag and makes
    // OnDragOver refuse.
    dragTree_ = tree ? treeHandle : 0;
    dragItem_ = tree ? item : -1;
    // The parent is kept as its node text, not as an index, because OnDrop selects it after the
    // tree has been reloaded.
    dragParent_.clear();
    if (tree && item >= 0 && item < int(tree->TreeItems().size()))
        dragParent_ = tree->NodeOf(tree->TreeItems()[size_t(item)].parent);
    return 1;
}

int RecordEditorFrame::OnDragOver(int treeHandle, int64_t point) {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    // The tree the drag started in refuses without a beep; other places that cannot take the node
    // beep.
    if (treeHandle == dragTree_) return 0;
    auto *target = dynamic_cast<EditorTree *>(app->FromHandle(treeHandle));
    if (target && dragItem_ >= 0 && DragTree() && target->ItemAt(PointX(point), PointY(point)) >= 0) return 1;
    app->Backend().Beep(0);
    return 0;
}

int RecordEditorFrame::OnDrop(int treeHandle, int64_t point) {
    UiApp *app = CurrentUi();
    auto *target = app ? dynamic_cast<EditorTree *>(app->FromHandle(treeHandle)) : nullptr;
    EditorTree *source = DragTree();
    if (!target || !source) return 0;
    int hit = target->ItemAt(PointX(point), PointY(point));
    if (hit < 0) return 0;
    // The drop highlight stays on the hit item while the move is asked and sent.
    auto highlight = [&](bool on) {
        // Only the highlight bit changes: a state of 0x2 becomes 0xA and then 0x2 again.
        if (hit >= int(target->TreeItems().size())) return;
        UiTreeItem item = target->TreeItems()[size_t(hit)];
        item.state = on ? (item.state | kDropHighlight) : (item.state & ~kDropHighlight);
        target->SetTreeItem(hit, item);
    };
    highlight(true);
    std::string targetNode = target->NodeOf(hit);
    // A drop on a leaf counts as a drop on its parent, while the highlight stays on the leaf that
    // was hit.
    if (EditorTree::BlockLeaf(targetNode)) {
        int parent = target->TreeItems()[size_t(hit)].parent;
        targetNode = target->NodeOf(parent);
    }
    std::string sourceNode = source->NodeOf(dragItem_);
    // The library comes from the first five characters of the root node's key without the padding,
    // so "ABC  123" gives "ABC".
    std::string targetLibrary = TrimmedRight(EditorTree::BlockKey(target->NodeOf(0)).substr(0, 5));
    std::string targetKey = EditorTree::BlockKey(targetNode), sourceKey = EditorTree::BlockKey(sourceNode);
    // From here on each refusal has to take the highlight off before it returns.
    if (targetNode.empty() || sourceNode.empty()) {
        highlight(false);
        return 0;
    }
    // Only the first character of the keys is compared: A1 and A2 may be joined, A1 and B1 may
    // not.
    if (sourceKey.substr(0, 1) != targetKey.substr(0, 1)) {
        highlight(false);
        ShowMessage(this, "CanNotMoveBetweenLibraries", "");
        return 0;
    }
    if (ShowMessage(this, "MoveTreeItem?", "") != 1) {
        highlight(false);
        return 0;
    }
    RequestC1503 &link = *RequestC1503::Instance();
    RequestResult out;
    ServerWaitScope wait;
    link.Send(out, targetLibrary, EditorTree::BlockType(targetNode), targetKey, EditorTree::BlockType(sourceNode),
              sourceKey);
    wait.End();
    LastRequestResult = out;
    // Code 20 means the node was moved and there are remarks to fetch. Any other nonzero code ends
    // here with both trees left as they were.
    if (out.error_code != 0 && out.error_code != 20) {
        highlight(false);
        ShowRequestResult(this, out);
        return 0;
    }
    if (out.error_code == 20) {
        // Moved with remarks: the remarks as lines.
        RequestC1504 &remarks = *RequestC1504::Instance();
        RequestResult lines;
        ServerWaitScope wait;
        // The numbers and texts are read from link, so it must still hold the answer of the move
        // when this is sent. If fetching the remarks fails, the move stands and the trees are
        // still reloaded.
        remarks.Send(lines, targetLibrary, link.Numbers(), link.NumberCount(), link.Texts());
        wait.End();
        app->Backend().Beep(0);
        if (lines.error_code != 0) {
            ShowRequestResult(this, lines);
        } else {
            std::vector<const char *> texts;
            // Only pointers are collected; the strings stay with remarks, which must not send
            // again until the dialog has returned.
            for (int32_t i = 0; i < remarks.LineCount(); ++i) texts.push_back(remarks.Line(i));
            RunErrorListDialog(this, "DragDropStatus", texts.data(), int(texts.size()), true, true, false, false,
                               true);
        }
    }
    // Both trees afresh from Server, the moved node's old parent and the target selected.
    const std::string parentNode = dragParent_;
    // Handles are noted first and each tree is looked up again before every use, so one that
    // disappears during a reload is skipped.
    int sourceHandle = source->Handle(), targetHandle = target->Handle();
    std::vector<int> handles{sourceHandle};
    if (targetHandle != sourceHandle) handles.push_back(targetHandle);
    for (int handle : handles) {
        auto *tree = dynamic_cast<EditorTree *>(app->FromHandle(handle));
        // A tree without a library or record number has nothing to load.
        if (tree && !tree->Library().empty() && tree->RecordNumber() != 0) tree->Reload();
    }
    if (auto *tree = dynamic_cast<EditorTree *>(app->FromHandle(sourceHandle))) tree->SelectNode(parentNode);
    if (auto *tree = dynamic_cast<EditorTree *>(app->FromHandle(targetHandle))) tree->SelectNode(targetNode);
    return 1;
}

int64_t RecordEditorFrame::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case kMsgViewPaneActivated: {
        // SetActiveColumn updates the title through the host, which also selects the record in the
        // record tree. Activation is off meanwhile, so that this selection does not activate the
        // item in turn.
        if (host_) host_->SetRecordTreeActivation(false);
        SetActiveColumn(int(event.lparam));
        if (host_) host_->SetRecordTreeActivation(true);
        if (auto *main = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
            main->ClearFocusHighlight(false, false);
        return 1;
    }
    case kMsgOtherPaneDeactivated:
        splitter_.SetFocusFlag(false);
        splitter_.RedrawSplitBars();
        return 1;
    case kMsgPaneHeight:
        if (host_) host_->SetPaneHeight(int(event.wparam));
        else NotThere("take the frame's height");
        return 1;
    case kMsgTreeDragStart:
        return OnDragStart(int(event.wparam), int(event.lparam));
    case kMsgTreeDragOver:
        return OnDragOver(int(event.wparam), event.lparam);
    case kMsgTreeDrop:
        return OnDrop(int(event.wparam), event.lparam);
    case UI_SETFOCUS: {
        int64_t answer = UiFrameWindow::OnMessage(event);
        if (sidePanel_) {
            RecordEditor *editor = ActiveEditor();
            RecordDocument *doc = editor ? editor->Document() : nullptr;
            // A document without lines is reported to the side panel as no document.
            if (doc && doc->LineCount() > 0) {
                doc->checkShown = false;
                sidePanel_->Notify('A', doc, 1);
            } else {
                sidePanel_->Notify('A', nullptr, 1);
            }
        }
        return answer;
    }
    case UI_SIZE: {
        int64_t answer = UiFrameWindow::OnMessage(event);
        // A size message can come before OnCreated has made the splitter.
        if (splitter_.Exists()) {
            splitter_.Move(ClientRect());
            SetColumnWidths();
            splitter_.RecalcLayout();
        }
        return answer;
    }
    default:
        break;
    }
    return UiFrameWindow::OnMessage(event);
}
