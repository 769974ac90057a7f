// Lender's main window: the framework's main frame with the patron and item bars, the five
// main-tab pages (loan, return, patron, item, search) with their trees and pane stacks, the
// menu commands and their enabling, the routing of a typed or scanned patron id or barcode to
// the page that shows, the open requests of sibling programs and the registration of a patron
// of another library into the current one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/loan_panes.h"
#include "apps/lender/desk/main_tab.h"
#include "apps/lender/desk/return_panes.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/frame/main_frame.h"
#include "client/frame/main_tab_view.h"
#include "client/frame/splitters.h"
#include "client/frame/switch_tree.h"
#include "client/frame/toolbar.h"
#include "client/shared/record_info_views.h"
#include "client/ui/menu.h"

class RfidReader;
class SearchTree;
class AGeneralCommandsBar;

/// The patron bar and the item bar: bitmap, separator, expand edit, go button, separator,
/// info field.
class LenderFieldBar : public AToolBar {
public:
    static constexpr int kEditWidth = 150, kInfoWidth = 400;
    LenderFieldBar(const std::string &name, int go_command) : AToolBar(name, false), go_(go_command) {}
    void FillButtons(std::vector<ToolBarButton> *list) override;
    /// The bar's caption before its edit (window text "<bar>.Label").
    std::string Label() const;
    int GoCommand() const { return go_; }
    /// The edit's text, leading blanks dropped and runs of blanks collapsed to one.
    std::string Typed() const;
    UiWindow *Edit() const;

private:
    int go_;
};

/// A page's navigation tree.
class LenderTree : public ABaseSwitchTree {
public:
    using ABaseSwitchTree::ABaseSwitchTree;
    int GetCommandCount() override { return 100; }
};

class LenderMainFrame : public AMDIMainFrame {
public:
    // Main-tab pages.
    enum Page : int { kLoanPage = 0, kReturnPage = 1, kPatronPage = 2, kItemPage = 3, kSearchPage = 4 };
    // Window messages.
    static constexpr int kMsgSiblingRequest = 1324;
    static constexpr int kMsgOpenFromSibling = 1224;
    static constexpr int kMsgRefresh = 1142;
    // Resources and controls.
    static constexpr int kMenu = 100;
    static constexpr int kUserBarId = 161, kUserCommandsId = 162, kItemBarId = 160, kItemCommandsId = 163;
    static constexpr int kTabImages = 903, kTabImageCount = 5;
    static constexpr int kLoanTreeId = 7166, kReturnTreeId = 7167, kUserTreeId = 7168, kItemTreeId = 7163,
                         kSearchTreeId = 7169;
    // Commands.
    enum : int {
        kCmdPatronGo = 7191, kCmdItemGo = 7190, kCmdFindPatron = 7200, kCmdLocationList = 7201,
        kCmdChangeDueDates = 34001, kCmdTriggers = 32776, kCmdLoanOptions = 34024, kCmdReturnOptions = 34025,
        kCmdSwitchLoan = 34053, kCmdSwitchReturn = 34054, kCmdSwitchUser = 34055, kCmdSwitchItem = 34056,
        kCmdSwitchSearch = 33862, kCmdEndSession = 34015, kCmdNewUser = 34044, kCmdDuplicateUser = 34059,
        kCmdDeleteUser = 34060, kCmdCatalogItem = 34051, kCmdChangeItem = 34009, kCmdRestoreItem = 34010,
        kCmdProcessStatus = 34011, kCmdLoanRenew = 34016, kCmdOfflineLender = 34021, kCmdFastLender = 34022,
        kCmdCreateHold = 34026, kCmdDeleteHolds = 34027, kCmdDeleteHoldBarcode = 34028,
        kCmdPrintHoldLetter = 34029, kCmdPrintHoldWait = 34030, kCmdStationReport = 34036,
        kCmdShortLoan = 34017, kCmdUnnamed1 = 34023, kCmdRrReport = 34037, kCmdUnnamed2 = 34038,
        kCmdUserPayList = 34042, kCmdUserPayTotal = 34040, kCmdRemoteFirst = 34100, kCmdRemoteLast = 34299,
    };

    LenderMainFrame();
    ~LenderMainFrame() override;

    int OnCreate() override;
    int64_t OnMessage(const UiEvent &event) override;

    // The framework's hooks.
    int OnLibrarySelect(const std::string &code) override;
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override;
    void OnRecordsChanged(int64_t, int64_t, int64_t, int64_t) override {}
    void SelectMainTabPage(int page, int64_t node) override;
    int64_t OnWindowClosed(int64_t wparam, int64_t lparam) override;
    int GetSearchTabIndex() override { return kSearchPage; }
    std::string GetTemplateLibrary() override;
    std::string GetServiceParameter() override;
    void RefreshMainTab() override;
    void OnProgramNotify(int64_t, int64_t) override {}
    void OnLibraryChanged() override;
    bool OnUpdateFrameCommand(int command) override;
    void OnReturnKey() override;
    void AddCustomizePages(int *first, int *count) override;
    void CreateMainTabPages(std::vector<std::string> *names) override;
    void RegisterProgramWindows(void *receiver) override;
    void OnMenusReloaded() override;
    void OnInitMenu() override { UpdateMenuStates(); }
    UiWindow *GetActiveProgramPane() override { return nullptr; }
    UiWindow *GetLowerProgramPane() override { return nullptr; }
    int FocusNextInView(UiWindow *) override { return 0; }
    int FocusPrevInView(UiWindow *) override { return 0; }
    int HandleNavKey() override { return 0; }
    int HandleNavKeyArg(int) override { return 0; }
    /// The registration of a patron of the library at the command's position in rmt_reg.ini.
    virtual void RegisterRemotePatron(int command);

    /// Whether a command of Lender's menu or bars is enabled now (the framework's own commands
    /// answer the framework's rule).
    bool IsLenderCommandEnabled(int command);
    /// The command bars' buttons enabled as their commands are now.
    void UpdateCommandBarStates();
    /// Whether the frame carries the command out itself (not the framework's commands).
    static bool HandlesCommand(int command);
    /// The menu shown with Lender's commands grayed by their rules.
    void UpdateMenuStates();
    /// A command as the menu, a key or a bar button sends it; nothing when it is disabled.
    void RunCommand(int command);

    // Entry routing.
    void OnPatronEntered();
    void OnItemEntered();
    /// CATALOG_ITEM: the quick cataloguing form; a confirmed item becomes the item page's
    /// current item as if its barcode had been typed, else the item bar gets the focus.
    void OnCatalogItem();
    void OnFindPatron();
    void OnNewPatron();
    void OnDuplicatePatron();
    void OnDeletePatron();
    void OnLocationList();
    void OnEndSession();
    void OnPayTotal();
    int OnRefresh();

    // Sibling requests: the answer at once (0 accepted, -3 unknown, -5 refused), the opening
    // posted as 1224.
    int OnSiblingRequest(int command, const std::string &text);
    void OnOpenFromSibling(int command, const std::string &text);

    // Override login into another library for the remote registration.
    void BeginOverrideLogin(const std::string &library, const std::string &user, const std::string &password);
    bool EndOverrideLogin();
    bool OverrideLoginActive() const { return override_active_; }

    /// The library codes of rmt_reg.ini (read anew by ReadRemoteLibraries).
    const std::vector<std::string> &RemoteLibraries() const { return remote_; }
    void ReadRemoteLibraries();
    /// The patron popup's remote-registration entry rebuilt from the list.
    void BuildRemoteMenu();

    // Accessors.
    LenderContext &Context() { return *context_; }
    LenderFieldBar &UserBar() { return user_bar_; }
    LenderFieldBar &ItemBar() { return item_bar_; }
    AGeneralCommandsBar *UserBarCommands() { return user_commands_.get(); }
    AGeneralCommandsBar *ItemBarCommands() { return item_commands_.get(); }
    ABaseSwitchTree *Tree(int page) const;
    LoanPanes &Loan() { return *loan_; }
    ReturnPanes &Return() { return *return_; }
    PatronPanes &Patron() { return *patron_; }
    ItemPanes &Items() { return *item_; }
    RfidReader *Rfid() { return rfid_.get(); }
    ABaseMainTabView &MainTabView() { return main_tab_; }
    LenderMainTabCtrl *TabStrip() const { return main_tab_.LenderStrip(); }
    MultiViewSplitter &ViewSplitter() { return views_; }
    /// The menu as last shown, with the enabling rules applied.
    const UiMenu &ShownMenu() const { return shown_menu_; }
    /// "%s.%s" of the server's version and its build text, of the last library selection.
    const std::string &ServerVersion() const { return server_version_; }
    int CurrentPage() const;
    /// The selected node of the page's tree; -1 without a tree.
    int SelectedNode(int page) const;
    /// "lender: ..." lines the frame logged for the parts not there.
    static const std::vector<std::string> &ConstructionTrace();

private:
    bool CreateLenderToolBars();
    bool CreateClientSplitters();
    bool CreateTabTrees();
    void RefreshTree();
    void ActivatePage();
    /// Loads the UserBar's text as the patron (the loan and patron pages' step); true loaded.
    bool LoadTypedPatron(const std::string &text, bool focus_item);
    void FocusEdit(LenderFieldBar &bar);
    void EmptyEdit(LenderFieldBar &bar);
    void SetEditText(LenderFieldBar &bar, const std::string &text);
    /// The administrative record of a record of a linked library (C0102 with flags 0 and 1,
    /// the item-link question); 0 refused or failed (the ItemBar focused).
    int32_t AdmDocument(const std::string &library, int32_t document);
    /// C0461 and the item page with the reply's barcode in the ItemBar.
    void OpenItem(int32_t document, int32_t sequence);
    int RunUserForm(int mode, const std::string &id, std::string *new_id);
    void AfterNewPatron(const std::string &id);

    std::unique_ptr<LenderContext> context_;
    std::unique_ptr<LenderSettings> settings_;
    std::unique_ptr<LoanPanes> loan_;
    std::unique_ptr<ItemPanes> item_;
    std::unique_ptr<PatronPanes> patron_;
    std::unique_ptr<ReturnPanes> return_;
    LenderFieldBar user_bar_{"UserBar", kCmdPatronGo};
    LenderFieldBar item_bar_{"ItemBar", kCmdItemGo};
    std::unique_ptr<AGeneralCommandsBar> user_commands_, item_commands_;
    std::vector<std::unique_ptr<ABaseSwitchTree>> trees_;  // the five pages' trees in page order
    std::unique_ptr<RfidReader> rfid_;
    TreeSplitter navigation_{1, 2};
    TreeSplitter left_{2, 1};
    MultiViewSplitter views_{2, 1};
    lender::MainTabView main_tab_;
    AGenView left_lower_;
    UiMenu shown_menu_;
    std::string server_version_, server_patch_;  // of the last library selection
    std::vector<std::string> remote_;
    std::shared_ptr<UiMenu> remote_popup_;  // the remote-registration items, by library name
    bool starting_ = false;
    bool override_active_ = false;
    std::string saved_library_;
    bool saved_connected_ = false;
    std::string sibling_text_;  // the accepted sibling request until 1224 opens it
};

LenderMainFrame *CurrentLenderFrame();
