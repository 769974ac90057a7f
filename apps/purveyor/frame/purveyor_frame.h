// Purveyor's main window: the framework's main frame with the order, invoice and serial search
// bars and their command bars, the six main-tab pages (orders, invoices, administration, order
// index, serials, search) with their trees and layouts, the working context, the menu commands
// the frame answers, the switch of the working library, and the open requests of sibling
// programs.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/frame/tab_layout.h"
#include "client/frame/main_frame.h"
#include "client/frame/splitters.h"
#include "client/frame/toolbar.h"
#include "client/shared/record_info_views.h"
#include "client/ui/menu.h"

class SearchTree;

class AExpandEdit;
class PurveyorMainFrame;

/// A search bar: bitmap, code list or vendor edit, search edit, "Go", separator, info field.
/// The frame answers its "Go" and the notifications of its fields (purveyor_find.cpp).
class PurveyorSearchBar : public AToolBar {
public:
    PurveyorSearchBar(const std::string &name, int field, int edit, int go)
        : AToolBar(name, false), field_(field), edit_(edit), go_(go) {}
    void FillButtons(std::vector<ToolBarButton> *list) override;
    /// The embedded controls; false when the bar cannot be used (the frame's creation fails).
    virtual bool MakeFields() = 0;
    int GoCommand() const { return go_; }
    /// The search edit (the invoice bar: its vendor edit).
    UiWindow *SearchEdit() const;
    /// The control the frame focuses when the bar is activated from the keyboard.
    UiWindow *FocusControl() const { return focus_; }
    /// Whether the window is one of the bar's fields whose Return runs its "Go".
    virtual bool IsReturnField(const UiWindow *window) const;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// A field's change (kMsgEditChanged with the field's id).
    virtual void OnFieldChanged(int) {}
    /// A field's notification (UI_COMMAND with a code other than a click); true when taken.
    virtual bool OnFieldNotify(int, int) { return false; }
    UiWindow *focus_ = nullptr;

private:
    int field_, edit_, go_;
};

/// The order and serial bars: a code list on a server table whose selected code is kept as
/// [section] IndexCode of the program's ZadIvi.ini.
class CodeSearchBar : public PurveyorSearchBar {
public:
    CodeSearchBar(const std::string &name, int go, int bitmap, const char *table, int code_width, int edit_length)
        : PurveyorSearchBar(name, kCodeComboId, kCommandEditId, go), bitmap_(bitmap), table_(table),
          code_width_(code_width), edit_length_(edit_length) {}
    /// Steps after the bar's own window: a failure only cuts the set-up short (true).
    bool MakeFields() override;
    /// The code selected in the code list; empty without one.
    std::string SelectedCode() const;
    const std::string &RememberedCode() const { return remembered_; }
    /// The code list loaded for the library and the remembered code selected again.
    virtual void ReloadCodes(const std::string &library);
    /// The selected code written as [section] IndexCode (empty when the list has no window).
    void SaveIndexCode();

protected:
    void SelectRemembered();

private:
    int bitmap_;
    const char *table_;
    int code_width_, edit_length_;
    std::string remembered_;
};

class OrderBar : public CodeSearchBar {
public:
    static constexpr int kGo = 7191, kBitmap = 902;
    OrderBar() : CodeSearchBar("OrderBar", kGo, kBitmap, "ORDER_SEARCH", 5, 200) {}
};

class SerialBar : public CodeSearchBar {
public:
    static constexpr int kGo = 7193, kBitmap = 904;
    SerialBar() : CodeSearchBar("SerialBar", kGo, kBitmap, "SERIAL-SEARCH", 20, 200) {}
    bool MakeFields() override;
    void ReloadCodes(const std::string &library) override;
    /// Digits only in the search edit while "BIB-SYS" or "ADM-SYS" is selected.
    void ApplyNumericOnly();

protected:
    void OnFieldChanged(int id) override;
};

class InvoiceBar : public PurveyorSearchBar {
public:
    static constexpr int kGo = 7192, kInvoiceEdit = 7173, kBitmap = 903;
    InvoiceBar();
    ~InvoiceBar() override;
    /// Any failure makes the bar unusable (false).
    bool MakeFields() override;
    UiWindow *GetEmbeddedControl(int index) override;
    bool IsReturnField(const UiWindow *window) const override;
    /// The invoice-number edit; null before it is made.
    AExpandEdit *InvoiceEdit() const { return invoice_edit_.get(); }

protected:
    void OnFieldChanged(int id) override;
    bool OnFieldNotify(int id, int code) override;

private:
    std::unique_ptr<AExpandEdit> invoice_edit_;
};

class PurveyorMainFrame : public AMDIMainFrame {
public:
    // Main-tab pages.
    enum Page : int { kOrderPage = 0, kInvoicePage = 1, kAdminPage = 2, kIndexPage = 3, kSerialPage = 4, kSearchPage = 5 };
    // Window messages.
    static constexpr int kMsgSiblingRequest = 1324;
    static constexpr int kMsgOpenSiblingRecord = 1224;
    static constexpr int kMsgRefresh = 1142;
    // Resources.
    static constexpr int kMenu = 100;
    static constexpr int kTabImages = 901, kTabImageCount = 6;
    static constexpr int kSearchTreeId = 7171;
    // Commands.
    enum : int {
        kCmdSwitchOrder = 34015, kCmdSwitchInvoice = 34016, kCmdSwitchAdmin = 34017, kCmdSwitchIndex = 34018,
        kCmdSwitchSerial = 34019, kCmdSwitchSearch = 33862, kCmdProcessStatus = 34000, kCmdReturnIssue = 34020,
        kCmdRemoveUser = 34021, kCmdCatalogOrder = 34004, kCmdMultiOrder = 34005, kCmdTriggers = 32776,
        kCmdVendorList = 7200,
    };
    // Sibling commands.
    enum : int { kSiblingOrder = 51, kSiblingOrderOfRecord = 52, kSiblingSerial = 61, kSiblingSerialOfRecord = 62 };

    PurveyorMainFrame();
    ~PurveyorMainFrame() override;

    int OnCreate() override;
    int64_t OnMessage(const UiEvent &event) override;

    // Operations other parts call.
    int ShowOrder(int32_t document, int32_t sequence);
    int ShowSerial(int32_t document, int32_t item_sequence);
    /// Makes the vendor's invoice current (created on the user's Yes) and shows it: 1 when
    /// shown, else 0.
    int OpenInvoice(const std::string &vendor, const std::string &number);

    // The find commands of the bars (purveyor_find.cpp).
    void FindOrder();
    void FindSerial();
    void FindInvoice();
    void OnVendorList();
    /// The vendor edit's text passed to the invoice-number edit's list.
    void OnVendorChanged();

    // The framework's hooks.
    int OnLibrarySelect(const std::string &code) override;
    void OpenSearchRecord(void *buffer, const std::string &reference, int mode) override;
    void SelectMainTabPage(int page, int64_t command) override;
    int64_t OnWindowClosed(int64_t, int64_t) override { return 1; }
    int GetSearchTabIndex() override { return kSearchPage; }
    std::string GetTemplateLibrary() override;
    std::string GetServiceParameter() override;
    void RefreshMainTab() override;
    void OnProgramNotify(int64_t document, int64_t sequence) override;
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

    /// Whether a command of Purveyor's menu or bars is enabled now.
    bool IsPurveyorCommandEnabled(int command);
    /// Whether the frame carries the command out itself (not the framework's commands).
    static bool HandlesCommand(int command);
    /// The menu shown with Purveyor's commands grayed by their rules.
    void UpdateMenuStates();
    /// The bars' go buttons and the command bars' buttons enabled as their commands are now.
    void UpdateBarStates();
    /// A command as the menu, a key or a bar button sends it; nothing when it is disabled.
    void RunCommand(int command);
    void OnReturnIssue();
    void OnRemoveUser();
    void OnCatalogOrder();
    int OnRefresh();

    // Sibling requests: the answer at once (0 accepted, -3 unknown or malformed, -5 refused),
    // the opening posted as 1224 with its own copy of the text.
    int OnSiblingRequest(int command, const std::string &text);
    void OpenSiblingRecord(int command, const std::string &text);

    // Accessors.
    PurveyorSettings &Settings() { return *settings_; }
    TabLayout &OrderLayout() { return *order_layout_; }
    IndexPaneStack &IndexLayout() { return *index_layout_; }
    TabLayout &AdminLayout() { return *admin_layout_; }
    TabLayout &InvoiceLayout() { return *invoice_layout_; }
    TabLayout &SerialLayout() { return *serial_layout_; }
    OrderBar *GetOrderBar() const { return order_bar_.get(); }
    InvoiceBar *GetInvoiceBar() const { return invoice_bar_.get(); }
    SerialBar *GetSerialBar() const { return serial_bar_.get(); }
    AGeneralCommandsBar *OrderBarCommands() const { return order_commands_.get(); }
    AGeneralCommandsBar *InvoiceBarCommands() const { return invoice_commands_.get(); }
    AGeneralCommandsBar *SerialBarCommands() const { return serial_commands_.get(); }
    OrderTree *GetOrderTree() const { return order_tree_.get(); }
    IndexTree *GetIndexTree() const { return index_tree_.get(); }
    InvoiceTree *GetInvoiceTree() const { return invoice_tree_.get(); }
    PurveyorTree *GetSerialTree() const { return serial_tree_.get(); }
    AdminTree *GetAdminTree() const { return admin_tree_.get(); }
    ABaseSwitchTree *Tree(int page) const;
    TabLayout *Layout(int page) const;
    purveyor::MainTabView &GetMainTabView() { return main_tab_; }
    MultiViewSplitter &ViewSplitter() { return views_; }
    int CurrentPage() const;
    const UiMenu &ShownMenu() const { return shown_menu_; }
    // The connection's version texts of the last library switch.
    const std::string &ServerRelease() const { return server_release_; }
    const std::string &ServerPatch() const { return server_patch_; }
    const std::string &HeaderText1() const { return header_text1_; }
    const std::string &HeaderText2() const { return header_text2_; }

protected:
    /// The client area's splitters and panes; false when one cannot be made.
    virtual bool CreateClientSplitters();
    /// The six bars; false at the first that cannot be made.
    virtual bool CreatePurveyorToolBars();
    /// The trees and pages; false when one cannot be made.
    bool BuildTreeTabs();

private:
    void OnPageActivated();
    void OnSelectPageCommand();
    void ResetBars(int page);
    void PassOverviews(bool serial_first);
    /// The dispatch of the order and serial searches on the bar's selected code.
    void FindByCode(CodeSearchBar &bar, bool serials);
    void FindCatalogueIndex(CodeSearchBar &bar, const std::string &index, bool serials);
    void FindOrderIndex(CodeSearchBar &bar);
    void FindSerialIndex(CodeSearchBar &bar);
    void ShowFound(bool serials, int32_t document);
    /// The loaded result set shown in the search page's brief list; false after an error.
    bool ShowResultSet(const std::string &library, int32_t set);
    int32_t AdmRecord(const std::string &library, int32_t document);

    std::unique_ptr<PurveyorSettings> settings_;
    std::unique_ptr<TabLayout> order_layout_;
    std::unique_ptr<IndexPaneStack> index_layout_;
    std::unique_ptr<TabLayout> admin_layout_, invoice_layout_, serial_layout_;
    std::unique_ptr<OrderBar> order_bar_;
    std::unique_ptr<InvoiceBar> invoice_bar_;
    std::unique_ptr<SerialBar> serial_bar_;
    std::unique_ptr<AGeneralCommandsBar> order_commands_, invoice_commands_, serial_commands_;
    std::unique_ptr<OrderTree> order_tree_;
    std::unique_ptr<IndexTree> index_tree_;
    std::unique_ptr<InvoiceTree> invoice_tree_;
    std::unique_ptr<PurveyorTree> serial_tree_;
    std::unique_ptr<AdminTree> admin_tree_;
    std::unique_ptr<SearchTree> search_tree_;
    TreeSplitter main_splitter_{1, 2};
    TreeSplitter tree_splitter_{2, 1};
    MultiViewSplitter views_{2, 1};
    purveyor::MainTabView main_tab_;
    AGenView tree_lower_;
    UiMenu shown_menu_;
    std::string server_release_, server_patch_, header_text1_, header_text2_;
    std::deque<std::pair<int, std::string>> sibling_texts_;  // accepted requests until 1224 opens them
};

PurveyorMainFrame *CurrentPurveyorFrame();
