// Registrar's main window: the framework's main frame with the left column (the main tab view
// over the navigation tree) and the right-hand view splitter, the three main-tab pages (search,
// record, item) with their trees and pane stacks, the connection to a library (C0101, the
// administrative library, the library's tables) and the menu of administrative libraries
// (commands 33300 + i).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/navigate_tree.h"
#include "apps/registrar/frame/catalog_bars.h"
#include "apps/registrar/frame/frame_commands.h"
#include "apps/registrar/frame/item_tree.h"
#include "apps/registrar/frame/main_tab_view.h"
#include "apps/registrar/record/current_item.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/splitters.h"
#include "client/frame/switch_tree.h"
#include "client/search/pane_stack.h"
#include "client/shared/record_info_views.h"
#include "client/ui/menu.h"

class RfidReader;
class SearchTree;

/// "registrar: <what> is not there", logged once a call, for the parts that come later.
void LogRegistrarNotThere(const std::string &what);

/// A page's tree: its nodes by datum.
class RegistrarTree : public ABaseSwitchTree {
public:
    using ABaseSwitchTree::ABaseSwitchTree;
    int GetCommandCount() override { return 1000; }
};

/// The location list the item bar's list button opens (RunLocationListDialog's arguments and
/// answer); tests put their own in its place.
using LocationListRunner = std::function<int(UiWindow *parent, const std::string &library, char list_type,
                                             const std::string &text1, const std::string &text2, char *out1,
                                             char *out2)>;

class RegistrarMainFrame : public AMDIMainFrame {
public:
    static constexpr int kMenu = 100;
    static constexpr int kTabImages = 901, kTabImageCount = 3;
    static constexpr int kRecordTreeId = 7166, kItemTreeId = 7163, kSearchTreeId = 7169;
    static constexpr int kNavigateTreeId = 7170;
    static constexpr int kMainTabHeight = 200;
    // Window messages.
    static constexpr int kMsgRefresh = 1142;
    static constexpr int kMsgStatusText = 1138, kMsgKeyboardChar = 1347, kMsgKeyboardCaret = 1352;
    static constexpr int kMsgSiblingRun = 1224;
    static constexpr int kMsgPaneLeft = 1346;
    // The activation messages the frame's focus restore reads: wparam 0 inactive, else active,
    // with a non-zero high word while minimised; the minimise system command.
    static constexpr int kMsgActivate = 0x0006, kSysMinimize = 0xF020;
    // Commands.
    enum : int {
        kCmdAdmFirst = 33300, kCmdAdmLast = 33499, kCmdSwitchSearch = 33862, kCmdSwitchRecord = 34066,
        kCmdSwitchItems = 34067, kCmdRecordGo = 7191, kCmdItemGo = 7190, kCmdItemList = 7200,
        kCmdEditorMode = 34076, kCmdKeyboard = 34078, kCmdEditorView = 34079,
    };
    static constexpr int kOpenKindNumber = 4;

    RegistrarMainFrame();
    ~RegistrarMainFrame() override;

    int OnCreate() override;
    int64_t OnMessage(const UiEvent &event) override;

    // The framework's hooks.
    /// The connection to a library: -1 refused or failed (nothing changed), 0 the pack files
    /// were not refreshed, 1 connected.
    int OnLibrarySelect(const std::string &code) override;
    /// The language applied anew: the tables' texts, the connection and the menu again.
    void OnLibraryChanged() override;
    void OnLanguageApplied() { OnLibraryChanged(); }
    void OnChangePassword() override;
    bool OnUpdateFrameCommand(int command) override;
    void SelectMainTabPage(int page, int64_t node) override;
    int64_t OnWindowClosed(int64_t, int64_t) override { return 1; }
    int GetSearchTabIndex() override { return MainTabStrip::kSearchPage; }
    std::string GetTemplateLibrary() override;
    std::string GetServiceParameter() override;
    void RefreshMainTab() override;
    void AddCustomizePages(int *first, int *count) override;
    void CreateMainTabPages(std::vector<std::string> *names) override;
    void OnMenusReloaded() override;
    void OnInitMenu() override { UpdateMenuStates(); }
    /// Return in a bar's field runs its go button; the item field lets the RFID reader fill an
    /// empty field from a tag first.
    void OnReturnKey() override;
    void RegisterProgramWindows(void *receiver) override;

    // The tool bars' commands.
    /// 7191: the number field's record (its first nine characters) opened in the current
    /// library with kind 4, the field emptied.
    void OnRecordGo();
    /// 7190: the items of the item field's text in the administrative library; 0 without one.
    int OnItemGo();
    /// 7200: the location list; its chosen text searched as the item text.
    void OnItemListButton();
    void SetLocationListRunner(LocationListRunner runner) { location_list_ = std::move(runner); }
    /// The record command bar's button of 34076, 34078 or 34079 shown pressed or not.
    void ShowCommandPressed(int command, bool down);
    /// The go buttons and the list button enabled by their commands' rules.
    void UpdateBarStates();

    // Records and items (frame_ops.cpp).
    /// Opens (kind 3 local file, 4 record by number, 6 new, 7 template) or shows again an open
    /// copy of a record on the record page; the lower-page flag brings its holdings page forward.
    void OpenRecord(int kind, const std::string &path, const std::string &library, int32_t number, int lower);
    /// 0 shown, else CurrentItem's non-zero answer.
    int ShowItems(const std::string &library, int32_t number, int32_t sequence, const std::string &text);
    void ShowHolItems(const std::string &library, int32_t number, int32_t sequence);
    /// The administrative record of a title (C0102 twice, asking "BIBHasITMLink" when the title
    /// has item links): 1 found, 0 not (the message shown).
    int FindAdmRecord(const std::string &adm, const std::string &library, int32_t number, int32_t *out);
    /// DELETE_TOTAL_BIB: the navigation tree's title deleted (C1505), then the records the reply
    /// lists no longer current nor open (closed without a question) and both trees rebuilt; 1
    /// when the title went.
    int OnDeleteTotalBib();
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override;
    void OnRecordsChanged(int64_t library, int64_t numbers, int64_t count, int64_t flag) override;

    // The commands (frame_ops.cpp).
    /// The record page is current, the pane stack has an active editor, and it (level 1) or it
    /// or its side panel (level 0) is visible.
    bool EditorAvailable(int level) const;
    int EditorCommandState(int code, int level);
    void ForwardToEditor(int command, int level);
    RecordEditor *GetActiveEditor() const;
    void ActivateEditor(UiWindow *view);
    /// The snapshot the enabling rules read.
    FrameCommandInputs CommandInputs();
    FrameCommandState CommandState(int command);
    /// Carries out a command of the frame or of the editor family; false for another command.
    bool RunCommand(int command);
    void DeleteTempDocuments();
    /// The files "new*.mrc" older than [Editor] DeleteTempDocumentsInterval days deleted.
    void CleanTempDocuments();
    void ToggleOffline();
    void ToggleEditorMode();
    void ToggleEditorView();
    void ToggleKeyboard();
    /// Leaves a maximised pane layout.
    void LeaveMaximised();
    void OnPaneFullScreen();
    /// The test's stand-in of the library sheet (answers its end code); null: CLibSheet.
    void SetLibSheetRunner(std::function<int(UiWindow *)> runner) { lib_sheet_ = std::move(runner); }

    // Sibling requests (frame_ops.cpp).
    /// 1324: 13, 21 (and 23 with an administrative library) kept and posted as 1224: 0; 23
    /// without an administrative library -5; a text not of its fixed widths or another
    /// command -3.
    int OnSiblingRequest(int command, const std::string &text);
    /// 1224: the request carried out; 1 (0 for 23 when no record was found).
    int RunSiblingRequest(int command, const std::string &text);

    // Focus (frame_ops.cpp).
    int FocusNextInView(UiWindow *focused) override;
    int FocusPrevInView(UiWindow *focused) override;
    int HandleNavKey() override;
    int HandleNavKeyArg(int flag) override;
    UiWindow *GetActiveProgramPane() override;
    UiWindow *GetLowerProgramPane() override;
    UiWindow *RememberedFocus() const { return focus_restore_; }

    /// The left column's two row layouts: the main tab view over the whole height (the
    /// navigation tree disabled), or the remembered height back with the tree enabled; the
    /// restore collapses instead unless IsEditorContext.
    void CollapseTreeRow();
    void RestoreTreeRow();
    /// 1 when the record page is current and a record (not a top node) is selected in the
    /// record tree.
    int IsEditorContext() const;
    /// The menu of administrative libraries: one item 33300 + i per listed library that the
    /// library directory names.
    void BuildAdmLibraryMenu();
    /// The three pages; 1, or 0 when a tree was not made.
    int AddMainTabPages();
    /// The item looked at emptied, the item page's overview cleared and the page shown anew.
    void ResetItemPage();
    /// The four texts of the record and item bars (first and second text of each), the bars'
    /// fields made writable and enabled.
    void SetBarTexts(const std::string &record1, const std::string &record2, const std::string &item1,
                     const std::string &item2);
    const std::vector<std::string> &BarTexts() const { return bar_texts_; }
    /// Whether a command of Registrar's menu is enabled now.
    bool IsRegistrarCommandEnabled(int command);
    /// The menu shown with Registrar's items: the administrative libraries and the states.
    void UpdateMenuStates();
    const UiMenu &ShownMenu() const { return shown_menu_; }
    /// The shown menu with every state taken anew.
    UiMenu LiveMenu() override;
    const UiMenu &AdmLibraryMenu() const { return adm_menu_; }

    // Accessors.
    RegistrarSettings &Settings() { return *settings_; }
    CurrentItem &Item() { return *item_; }
    registrar::MainTabView &TabView() { return main_tab_; }
    MainTabStrip *Strip() const { return main_tab_.TabStrip(); }
    TreeSplitter &LeftColumn() { return left_; }
    MultiViewSplitter &Views() { return views_; }
    OpenRecordTree *Records() const { return record_tree_.get(); }
    EditorPaneStack *RecordPanes() const { return record_panes_.get(); }
    ItemTree *Items() const { return item_tree_.get(); }
    SearchTree *Search() const { return search_tree_.get(); }
    ItemPaneStack &ItemPanes() { return *item_panes_; }
    NavigateTree &NavigationTree() { return navigate_; }
    NavigateTree *GetNavigateTree() { return &navigate_; }
    RecordBar *RecordToolBar() const { return record_bar_.get(); }
    RecordBarCommands *RecordCommands() const { return record_commands_.get(); }
    CatalogItemBar *ItemToolBar() const { return item_bar_.get(); }
    AGeneralCommandsBar *ItemCommands() const { return item_commands_.get(); }
    bool Collapsed() const { return collapsed_; }
    int CurrentPage() const;
    /// "%s.%s" of the server's version and its third part, "??" and "?" off line.
    const std::string &ServerVersion() const { return server_version_; }
    const std::string &ServerBuild() const { return server_build_; }
    const std::string &ServerErrorText() const { return server_error_; }
    const std::string &ServerMessageText() const { return server_message_; }

private:
    bool OnCreateClient();
    /// The four bars in bands 0 to 3: 1, or 0 as soon as one is not made.
    int CreateCatalogBars();
    void ShowOfflineState();
    void SelectAdmLibrary(int index);

    std::unique_ptr<RegistrarSettings> settings_;
    std::unique_ptr<CurrentItem> item_;
    std::unique_ptr<RecordPaneStack> record_panes_;
    std::unique_ptr<ItemPaneStack> item_panes_;
    std::unique_ptr<RfidReader> rfid_;
    std::unique_ptr<OpenRecordTree> record_tree_;
    std::unique_ptr<ItemTree> item_tree_;
    std::unique_ptr<SearchTree> search_tree_;
    std::unique_ptr<RecordBar> record_bar_;
    std::unique_ptr<RecordBarCommands> record_commands_;
    std::unique_ptr<CatalogItemBar> item_bar_;
    std::unique_ptr<AGeneralCommandsBar> item_commands_;
    LocationListRunner location_list_;
    std::function<int(UiWindow *)> lib_sheet_;
    std::string sibling_text_;  // the last sibling request's text, until the next
    UiWindow *focus_restore_ = nullptr;
    int64_t OnActivation(const UiEvent &event);
    int64_t OnKeyboardMessage(const UiEvent &event);
    void ShowLowerOf(int lower);
    TreeSplitter main_{1, 2};
    TreeSplitter left_{2, 1};
    MultiViewSplitter views_{2, 1};
    registrar::MainTabView main_tab_;
    NavigateTree navigate_;
    bool collapsed_ = false;
    int saved_upper_ = kMainTabHeight;
    UiMenu adm_menu_, shown_menu_;
    std::vector<std::string> bar_texts_ = std::vector<std::string>(4);
    std::string server_version_, server_build_, server_error_, server_message_;
};

RegistrarMainFrame *CurrentRegistrarFrame();
/// The process's item looked at (the frame makes it; null before).
CurrentItem *CurrentRegistrarItem();
