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

#include "apps/registrar/frame/catalog_bars.h"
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

/// The record page's tree: the top nodes Navigate (0), Convert (1) and Triggers (3), then one
/// node per open record (data from 100 on).
class RecordTree : public RegistrarTree {
public:
    enum : int { kNavigate = 0, kConvert = 1, kTriggers = 3, kFirstRecord = 100 };
    RecordTree() : RegistrarTree("RecordTree") {}
    /// The top nodes with their captions.
    void AddTopNodes();
    /// A node for the newest open record; its datum.
    int AppendRecord(const std::string &title);
    int RecordCount() const { return records_; }
    /// The title of the record whose node is selected; empty when none is.
    std::string SelectedTitle() const;

private:
    int records_ = 0;
    std::vector<std::string> titles_;
};

/// The record page's views come with the record editor: the stack holds the panes only.
class RecordPaneStack : public PaneStack {};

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

    /// Opening a record and showing the items of an item come with the frame's commands: until
    /// then each call is logged as not there and kept here; ShowItems answers -1 (not shown).
    struct OpenedRecord {
        int kind;
        std::string path, library;
        int32_t number;
        int lower;
    };
    struct ShownItems {
        std::string library;
        int32_t number, sequence;
        std::string text;
    };
    void OpenRecord(int kind, const std::string &path, const std::string &library, int32_t number, int lower);
    int ShowItems(const std::string &library, int32_t number, int32_t sequence, const std::string &text);
    const std::vector<OpenedRecord> &OpenedRecords() const { return opened_; }
    const std::vector<ShownItems> &ItemsShown() const { return shown_items_; }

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
    const UiMenu &AdmLibraryMenu() const { return adm_menu_; }

    // Accessors.
    RegistrarSettings &Settings() { return *settings_; }
    CurrentItem &Item() { return *item_; }
    registrar::MainTabView &TabView() { return main_tab_; }
    MainTabStrip *Strip() const { return main_tab_.TabStrip(); }
    TreeSplitter &LeftColumn() { return left_; }
    MultiViewSplitter &Views() { return views_; }
    RecordTree *Records() const { return record_tree_.get(); }
    ItemTree *Items() const { return item_tree_.get(); }
    SearchTree *Search() const { return search_tree_.get(); }
    ItemPaneStack &ItemPanes() { return *item_panes_; }
    ABaseNavigateTree &NavigationTree() { return navigate_; }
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
    std::unique_ptr<RecordTree> record_tree_;
    std::unique_ptr<ItemTree> item_tree_;
    std::unique_ptr<SearchTree> search_tree_;
    std::unique_ptr<RecordBar> record_bar_;
    std::unique_ptr<RecordBarCommands> record_commands_;
    std::unique_ptr<CatalogItemBar> item_bar_;
    std::unique_ptr<AGeneralCommandsBar> item_commands_;
    LocationListRunner location_list_;
    std::vector<OpenedRecord> opened_;
    std::vector<ShownItems> shown_items_;
    TreeSplitter main_{1, 2};
    TreeSplitter left_{2, 1};
    MultiViewSplitter views_{2, 1};
    registrar::MainTabView main_tab_;
    ABaseNavigateTree navigate_;
    bool collapsed_ = false;
    int saved_upper_ = kMainTabHeight;
    UiMenu adm_menu_, shown_menu_;
    std::vector<std::string> bar_texts_ = std::vector<std::string>(4);
    std::string server_version_, server_build_, server_error_, server_message_;
};

RegistrarMainFrame *CurrentRegistrarFrame();
/// The process's item looked at (the frame makes it; null before).
CurrentItem *CurrentRegistrarItem();
