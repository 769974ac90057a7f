// EditorPaneStack: the pane stack of the editor pages of the main window's right-hand splitter.
// It owns every open record and the views that show them, made on first use: the side panel
// (lower pane of the editor entry), the record editor frame with its two slots (upper pane) and
// the field form (through a factory). Its four entries: the default panes (0), the conversion
// panes (1), the editor (2) and the triggers list (3), their heights in section "RecordTree".
//
// OpenRecordTree: the record page's switch tree, "Navigate" with the open records as children
// (newest first), "Convert" and "Triggers"; choosing an item shows its pane through the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/editor_frame.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/side_panel.h"
#include "client/frame/switch_tree.h"
#include "client/search/pane_stack.h"

class OpenRecordTree;
class TriggersList;
class RecordConvert;
class RecordConvertExpand;
class EditorPaneStack;
class VembaKeyboard;
class MultiViewSplitter;

/// The screen form of a field as the pane stack reaches it.
class EditorFieldForm {
public:
    virtual ~EditorFieldForm() = default;
    /// True when the record's caret field has a form and the form now shows it.
    virtual bool OpenField(RecordDocument &record) = 0;
    /// The stack hands over itself, its side panel and the place of the form's view: the
    /// splitter's upper pane, else the parent window.
    virtual void Attach(EditorPaneStack *, RecordEditorSidePanel *, MultiViewSplitter *, UiWindow *, int) {}
    /// The view shown in the upper pane while a form is open; null for none.
    virtual UiWindow *View() { return nullptr; }
};
using EditorFieldFormFactory = std::function<std::unique_ptr<EditorFieldForm>()>;
/// The screen forms fill it in; null empties it (the stack then has no field form, logged).
void SetEditorFieldFormFactory(EditorFieldFormFactory factory);

class EditorPaneStack : public PaneStack, public EditorPanes, public EditorFrameHost {
public:
    enum : int { kDefaultEntry = 0, kConvertEntry = 1, kEditorEntry = 2, kTriggersEntry = 3, kEntries = 4 };
    static constexpr const char *kSection = "RecordTree";
    static constexpr int kSidePanelHeight = 200;

    EditorPaneStack();
    ~EditorPaneStack() override;

    /// The window the views are made in while the stack has no splitter.
    void SetParentWindow(UiWindow *parent) { parent_ = parent; }
    void SetRecordTree(OpenRecordTree *tree) { tree_ = tree; }
    OpenRecordTree *Tree() const { return tree_; }

    /// The main frame's navigation tree, where the focus cycle starts.
    void SetNavigationTree(UiWindow *tree) { navigationTree_ = tree; }
    /// The navigation tree rebuilt for the active record (a closed record leaves it); nothing
    /// while it is no NavigateTree.
    void RefreshNavigationTree() override;

    // Records.
    int OpenDocument(int mode, const std::string &path, const std::string &library, int32_t number);
    /// NEW_CURRENT: the active record saved locally, then copied into a new record of the
    /// active slot for the library of [Library] DuplicateRecord; 0 (the new record closed
    /// again) when the copy did not load.
    int DuplicateActiveRecord();
    void ActivateDocument(RecordDocument *record);
    void CloseDocument(RecordDocument *record);
    /// CLOSE_ALL_RECORDS: 1 when the record tree closed every record.
    int CloseAllDocuments();
    int CanCloseDocument(RecordDocument *record);
    int AnyUnsaved();
    /// 0 not open; 1 the server's check gives 0, else 2 saved, 3 unsaved changes.
    int FindDocument(const std::string &library, int32_t number, RecordDocument **out);
    RecordDocument *FindByKey(const std::string &library, int32_t number) const;
    int IsFileOpen(const std::string &path) const;
    const std::vector<std::unique_ptr<RecordDocument>> &Records() const { return records_; }
    int SlotOf(const RecordDocument *record) const;

    // Accessors.
    RecordDocument *GetActiveDocument() const;
    RecordEditor *GetActiveEditor() const;
    EditorTree *GetActiveAltView() const;
    /// -1 without a frame.
    int GetActiveSlot() const;
    int IsActiveEditor(const UiWindow *view) const;
    RecordEditorFrame *Frame() const { return frame_; }
    RecordEditorSidePanel *SidePanel() const { return sidePanel_; }
    RecordConvert *ConvertPane() const { return convert_; }
    RecordConvertExpand *ConvertExpandPane() const { return convertExpand_; }
    EditorFieldForm *GetFieldForm() const { return fieldForm_.get(); }
    int NewFieldIndex() const { return newFieldIndex_; }
    /// The upper row's height in the splitter; -1 without one.
    int UpperRowHeight() const;

    // Panes.
    int CreatePanes(int entry);
    void ShowConvertPanes(int entry);
    void ShowTriggersPane(int entry);
    /// The triggers list of the record page takes the library (message 1142 of the main frame);
    /// it keeps it for a list made later.
    void SetTriggersLibrary(const std::string &library);
    TriggersList *TriggersView() const { return triggers_; }
    int OpenFieldForm(RecordDocument *record);
    void CloseFieldForm(int apply);
    void ToggleSplitMode();
    void ToggleEditorView();
    /// VEMBA_KEYBOARD after the main frame switched the settings' keyboard flag: the keyboard
    /// made once in the lower pane, shown instead of the side panel while the flag is on.
    void ToggleKeyboard();
    VembaKeyboard *Keyboard() const { return keyboard_; }
    /// Where the keyboard's text goes: the open field form of the active record, else its
    /// editor; null for none.
    UiWindow *KeyboardTarget() const;
    void ShowHoldingsPage();
    /// The main frame's Tab and Shift+Tab between the editor's views: the next view, or null
    /// when the frame's own cycle goes on.
    UiWindow *NextFocusView(const UiWindow *window) const;
    UiWindow *PrevFocusView(const UiWindow *window) const;
    void ShowLowerPage() { ShowHoldingsPage(); }

    // EditorPanes.
    bool HoldsRecord(const RecordDocument *record) const override;
    bool ListsView(const RecordEditor *view) const override;
    bool OpenFieldForm(RecordEditor *view) override;
    void ActivateView(RecordEditor *view) override;

    // EditorFrameHost.
    void UpdateEditorTitle(RecordEditor *editor) override;
    void SelectRecordInTree(RecordDocument *document) override;
    void SetRecordTreeActivation(bool on) override;
    void SetPaneHeight(int height) override;

private:
    RecordDocument *NewRecordInActiveSlot();
    void RemoveRecord(RecordDocument *record);
    void EmptySlot(int slot);
    void ShowEditorEntry();
    /// The field form opened on the record and shown in the upper pane.
    bool OpenFormOn(RecordDocument &record);
    bool OfferNewFields();

    UiWindow *MainView() const;
    UiWindow *SecondView() const;
    bool SplitMode() const;
    bool EditorViewOn() const;
    bool FormOpenIn(int slot) const;

    UiWindow *parent_ = nullptr;
    UiWindow *navigationTree_ = nullptr;
    OpenRecordTree *tree_ = nullptr;
    std::vector<std::unique_ptr<RecordDocument>> records_;
    std::map<const RecordDocument *, int> slots_;
    std::unique_ptr<RecordEditorSidePanel> ownPanel_;
    std::unique_ptr<RecordEditorFrame> ownFrame_;
    RecordEditorSidePanel *sidePanel_ = nullptr;
    RecordEditorFrame *frame_ = nullptr;
    std::unique_ptr<EditorFieldForm> fieldForm_;
    std::unique_ptr<VembaKeyboard> ownKeyboard_;
    VembaKeyboard *keyboard_ = nullptr;
    int newFieldIndex_ = 0;
    std::unique_ptr<TriggersList> ownTriggers_;
    TriggersList *triggers_ = nullptr;
    std::string triggersLibrary_;
    std::unique_ptr<RecordConvert> ownConvert_;
    std::unique_ptr<RecordConvertExpand> ownConvertExpand_;
    RecordConvert *convert_ = nullptr;
    RecordConvertExpand *convertExpand_ = nullptr;
};

/// The record page's pane stack by its other name.
using RecordPaneStack = EditorPaneStack;

class OpenRecordTree : public ABaseSwitchTree {
public:
    enum : int { kNavigate = 0, kConvert = 1, kTriggers = 3, kFirstRecord = 100 };
    static constexpr int kDeferTimer = 1;
    static constexpr int kDeferMs = 800;

    explicit OpenRecordTree(EditorPaneStack *panes);
    /// The three top items, the stack's four entries loaded and the captions.
    void AddTopItems();

    void OnItemActivated(int item, int command) override;
    void RefreshItems() override;
    int GetCommandCount() override { return 4; }

    void AddRecordItem();
    /// The item of the record, -1 for none.
    int FindRecordItem(const RecordDocument *record) const;
    void SelectRecord(RecordDocument *record);
    void SelectRecordDeferred(RecordDocument *record);
    int CloseRecordItem(RecordDocument *record, bool selectNext);
    /// The record, closed by the pane stack, taken off the tree (its item with it), so that no
    /// item names a record that is gone.
    void ForgetRecord(const RecordDocument *record);
    int CloseAllRecords();
    void SelectFirstRecord();
    /// The record of the selected item; null for a top item or none.
    RecordDocument *SelectedRecord() const;
    /// The records as the tree lists them under Navigate.
    std::vector<RecordDocument *> ListedRecords() const { return order_; }
    /// Navigation tree refreshes so far (the main frame's NavigateTree, told through the hook).
    int NavigationRefreshes() const { return refreshes_; }
    void SetNavigationRefresh(std::function<void()> refresh) { refreshNavigation_ = std::move(refresh); }
    /// The navigation tree rebuilt now (after a store).
    void RefreshNavigation();
    /// The main frame's HideEditorArea (false) and ShowEditorArea (true) after a chosen item;
    /// without one the call is logged.
    void SetEditorAreaHandler(std::function<void(bool show)> handler) { editorArea_ = std::move(handler); }

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

private:
    void Rebuild(RecordDocument *select, int selectCommand);
    EditorPaneStack *panes_;
    std::vector<RecordDocument *> order_;  // newest first
    std::map<int, RecordDocument *> byCommand_;
    std::map<const RecordDocument *, int> commandOf_;
    int nextCommand_ = kFirstRecord;
    bool closingItem_ = false;  // CloseRecordItem rebuilds itself
    int refreshes_ = 0;
    std::function<void()> refreshNavigation_;
    std::function<void(bool)> editorArea_;
    void OnCommandChosen();
};
