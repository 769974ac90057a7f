// RecordEditorFrame: the small frame that holds the record editors, a 1 x 2 splitter whose
// columns each keep a RecordEditor and an EditorTree of the same record, one of them shown
// ([Editor] MultiEditor of ZadIvi.ini: both columns, else column 0 alone; the editor-view flag:
// the editors, else the trees). In tree presentation a node dragged from one record's tree onto
// the other's is linked there on Server (C1503; remarks as lines by C1504).
#pragma once

#include <cstdint>
#include <string>

#include "apps/registrar/trees/editor_tree.h"
#include "client/frame/splitters.h"
#include "client/ui/dialog.h"

class EditorPanes;
class RecordDocument;
class RecordEditor;
class RecordEditorExpand;

/// The pane manager and the main frame's record tree as the frame reaches them; without one
/// the frame logs each call it cannot make.
class EditorFrameHost {
public:
    virtual ~EditorFrameHost() = default;
    /// Shows the title of the editor's record and selects the record in the record tree.
    virtual void UpdateEditorTitle(RecordEditor *editor) = 0;
    /// Selects the record in the main frame's record tree.
    virtual void SelectRecordInTree(RecordDocument *document) = 0;
    /// Switches the record tree's item activation on or off.
    virtual void SetRecordTreeActivation(bool on) = 0;
    /// The height the frame reports to its pane stack (message 1348).
    virtual void SetPaneHeight(int height) = 0;
};

class RecordEditorFrame : public UiFrameWindow, public EditorTreeHost {
public:
    static constexpr int kMsgPaneHeight = 1348;
    /// The state bit of the drop target's highlight.
    static constexpr int kDropHighlight = 0x8;

    /// Reads [Editor] MultiEditor into the settings' multi-editor flag.
    RecordEditorFrame();
    /// Writes the flag back to [Editor] MultiEditor.
    ~RecordEditorFrame() override;

    void SetPaneManager(EditorPanes *panes);
    void SetSidePanel(RecordEditorExpand *panel);
    void SetHost(EditorFrameHost *host) { host_ = host; }

    MultiViewSplitter &Splitter() { return splitter_; }
    RecordEditor *EditorOf(int column) const { return editors_[column == 0 ? 0 : 1]; }
    EditorTree *TreeOf(int column) const { return trees_[column == 0 ? 0 : 1]; }
    int ActiveColumn() const { return activeColumn_ < 0 ? 0 : activeColumn_; }
    RecordEditor *ActiveEditor() const { return EditorOf(ActiveColumn()); }
    EditorTree *ActiveTree() const { return TreeOf(ActiveColumn()); }
    const EditorTree *ActiveEditorTree() const override { return ActiveTree(); }
    /// The view the editor-view flag selects in the column of the splitter's active pane (0
    /// when none is active).
    UiWindow *ViewOfActivePane() const;

    void SetActiveColumn(int column);
    void ActivateView(UiWindow *view);
    bool IsActiveEditor(const UiWindow *view) const;
    void ActivateColumnView(int column);
    void ShowViews();
    void SwitchPresentation();
    void UpdateLayout();
    void SetFocusHighlight(bool on, int column);

    // The move between the two trees.
    int OnDragStart(int treeHandle, int item);
    int OnDragOver(int treeHandle, int64_t point);
    int OnDrop(int treeHandle, int64_t point);
    EditorTree *DragTree() const;
    int DragItem() const { return dragItem_; }
    const std::string &DragParent() const { return dragParent_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;

private:
    bool MultiEditor() const;
    bool EditorView() const;
    void SetColumnWidths();
    void UseActiveBackground(bool own);
    MultiViewSplitter splitter_{1, 2};
    RecordEditor *editors_[2] = {};
    EditorTree *trees_[2] = {};
    EditorPanes *panes_ = nullptr;
    RecordEditorExpand *sidePanel_ = nullptr;
    EditorFrameHost *host_ = nullptr;
    int activeColumn_ = -1;
    bool ownBackground_ = true;  // the editors' configured non-active background in use
    int dragTree_ = 0;           // handle of the tree the drag started in
    int dragItem_ = -1;
    std::string dragParent_;
};
