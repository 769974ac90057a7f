// Purveyor's main frame (purveyor_frame.h): construction, the client area, the bars and pages,
// the framework's hooks, the commands and their enabling, the library switch and the sibling
// requests.
#include "apps/purveyor/frame/purveyor_frame.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/frame/status_bar.h"
#include "client/requests/serials/routing_requests.h"
#include "client/search/search_panes.h"
#include "client/shared/fast_catalogue.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/library_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/requests/request_base.h"
#include "client/ui/backend.h"

namespace {

// Set by the constructor and given back through CurrentPurveyorFrame. The destructor clears it
// last, and only if it still points to the frame being destroyed, so a frame made later keeps its
// place.
PurveyorMainFrame *g_frame = nullptr;

// Compared with ShowMessage's answer in OnRemoveUser, where this value alone stops the removal.
constexpr int kAnswerNo = 2;

// The pages' keys in page order.
constexpr const char *kPageKeys[] = {"OrderTree", "InvoiceTree", "AdminTree", "IndexTree", "SerialTree", "SearchTree"};

// Looks a caption up and falls back to the key itself when there are no text resources, the text
// is empty, or it starts with "Unable to". The rfind at position 0 tests only the beginning, so a
// caption with those words further in is kept.
std::string Caption(const std::string &section, const std::string &key) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return key;
    std::string text = texts->GetWindowText(section, key, "");
    return text.empty() || text.rfind("Unable to", 0) == 0 ? key : text;
}

// Every command the frame carries out itself.
constexpr int kPurveyorCommands[] = {
    PurveyorMainFrame::kCmdSwitchOrder, PurveyorMainFrame::kCmdSwitchInvoice, PurveyorMainFrame::kCmdSwitchAdmin,
    PurveyorMainFrame::kCmdSwitchIndex, PurveyorMainFrame::kCmdSwitchSerial, PurveyorMainFrame::kCmdSwitchSearch,
    PurveyorMainFrame::kCmdProcessStatus, PurveyorMainFrame::kCmdReturnIssue, PurveyorMainFrame::kCmdRemoveUser,
    PurveyorMainFrame::kCmdCatalogOrder, PurveyorMainFrame::kCmdMultiOrder, PurveyorMainFrame::kCmdTriggers,
    OrderBar::kGo, InvoiceBar::kGo, SerialBar::kGo, PurveyorMainFrame::kCmdVendorList,
};

// This list decides what OnMessage routes to RunCommand and what IsPurveyorCommandEnabled judges
// by Purveyor's own rules. A new command needs an entry here, a case in RunCommand and, if it
// works on a library, one in NeedsLibrary.
bool IsPurveyorCommand(int command) {
    for (int id : kPurveyorCommands)
        if (id == command) return true;
    return false;
}

// The commands that need a current library.
bool NeedsLibrary(int command) {
    // The page switches fall to the default, so the user can move between pages before a library
    // is connected.
    switch (command) {
    case PurveyorMainFrame::kCmdProcessStatus:
    case PurveyorMainFrame::kCmdReturnIssue:
    case PurveyorMainFrame::kCmdRemoveUser:
    case PurveyorMainFrame::kCmdCatalogOrder:
    case PurveyorMainFrame::kCmdMultiOrder:
    case PurveyorMainFrame::kCmdTriggers:
    case PurveyorMainFrame::kCmdVendorList:
    case OrderBar::kGo:
    case InvoiceBar::kGo:
    case SerialBar::kGo: return true;
    default: return false;
    }
}

// Tests the width characters from position at. The length is checked first, so the loop cannot
// read past the end: at 6 with width 9 needs at least 15 characters. The cast matters because
// isdigit is undefined for negative char values.
bool AllDigits(const std::string &text, size_t at, size_t width) {
    if (text.size() < at + width) return false;
    for (size_t i = at; i < at + width; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string LibraryOf(const std::string &text);

// The text's library field: one of the client's library codes, blank-padded to 5.
bool IsLibraryField(const std::string &text) {
    // Only trailing blanks count as padding: "ABC  " is looked up as "ABC", while "A BC " still
    // holds a blank after trimming and is refused, as are five blanks. Without a directory no text
    // passes.
    if (text.size() < 5) return false;
    std::string code = LibraryOf(text);
    if (code.empty() || code.find(' ') != std::string::npos) return false;
    const LibraryDirectory *directory = RequestDirectory();
    return directory && directory->FindLibrary(code) >= 0;
}

// Takes at most the first 5 characters and cuts the trailing blanks. A shorter or empty text is no
// error, since substr from 0 simply returns what there is.
std::string LibraryOf(const std::string &text) {
    std::string code = text.substr(0, 5);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
}

}  // namespace

PurveyorMainFrame *CurrentPurveyorFrame() { return g_frame; }

// The pane-size command is not in kPurveyorCommands, so it has to be named here to count as
// handled.
bool PurveyorMainFrame::HandlesCommand(int command) {
    return command == AToolBar::kPaneSizeId || IsPurveyorCommand(command);
}

// ---- Construction and teardown ----

PurveyorMainFrame::PurveyorMainFrame() : AMDIMainFrame(nullptr, kMenu) {
    // One settings object serves as both the current settings and the current item record. The
    // frame owns it and the two registrations hold plain pointers, so they have to be cleared
    // before settings_ is released.
    g_frame = this;
    settings_ = std::make_unique<PurveyorSettings>();
    settings_->owner = this;
    SetCurrentPurveyorSettings(settings_.get());
    SetCurrentItemRecord(settings_.get());
    order_layout_ = std::make_unique<TabLayout>(TabLayout::Variant::kOrder);
    index_layout_ = std::make_unique<IndexPaneStack>();
    admin_layout_ = std::make_unique<TabLayout>(TabLayout::Variant::kAdmin);
    invoice_layout_ = std::make_unique<TabLayout>(TabLayout::Variant::kInvoice);
    // The serials page can be supplied from outside through these makers. If there is no maker, or
    // it returns null, a plain serial layout is used, so serial_layout_ is never null after
    // construction. BuildTreeTabs treats the page's tree the same way.
    const PurveyorSerialPage &serials = PurveyorSerialPageMakers();
    if (serials.layout) serial_layout_ = serials.layout();
    if (!serial_layout_) serial_layout_ = std::make_unique<TabLayout>(TabLayout::Variant::kSerial);
}

// The order matters here. Pane heights and index codes are saved while the windows still exist,
// and only then is the window destroyed. The trees go before the layouts whose plain pointers they
// were given, and the settings go last, once nothing is registered to them any more.
PurveyorMainFrame::~PurveyorMainFrame() {
    UnwirePurveyorPrinting();  // the print utility goes with the frame
    for (TabLayout *layout : std::initializer_list<TabLayout *>{admin_layout_.get(), order_layout_.get(),
                                                                index_layout_.get(), invoice_layout_.get(),
                                                                serial_layout_.get()})
        if (layout) layout->SaveHeights();
    // The bars' codes are read while their code lists still have windows.
    for (CodeSearchBar *bar : std::initializer_list<CodeSearchBar *>{order_bar_.get(), serial_bar_.get()})
        if (bar) bar->SaveIndexCode();
    if (Exists()) Destroy();
    order_tree_.reset();
    index_tree_.reset();
    admin_tree_.reset();
    invoice_tree_.reset();
    serial_tree_.reset();
    search_tree_.reset();
    order_layout_.reset();
    index_layout_.reset();
    admin_layout_.reset();
    invoice_layout_.reset();
    serial_layout_.reset();
    order_bar_.reset();
    invoice_bar_.reset();
    serial_bar_.reset();
    order_commands_.reset();
    invoice_commands_.reset();
    serial_commands_.reset();
    SetCurrentItemRecord(nullptr);
    SetCurrentPurveyorSettings(nullptr);
    settings_.reset();  // writes the settings back
    if (g_frame == this) g_frame = nullptr;
}

// Returning -1 stops the frame's creation. The splitters, bars and page trees are made in full
// mode only, which is why the other methods check the strip and the bars for null before using
// them.
int PurveyorMainFrame::OnCreate() {
    if (AMDIMainFrame::OnCreate() != 0) return -1;
    if (FullMode() && !CreateClientSplitters()) return -1;
    SetBusy(1);  // siblings are answered "busy" until the set-up is done
    // A negative result ends the start. A result of exactly 1 makes the code below connect the
    // directory's first library, and other results go on without that step.
    int started = StartSession();
    if (started < 0) return -1;
    if (FullMode() && !CreatePurveyorToolBars()) return -1;
    if (FullMode() && main_tab_.Strip()) {
        AMainTabCtrl &strip = *main_tab_.Strip();
        strip.CreateImageList(kTabImages, 0);
        // A page that cannot be made does not stop the start.
        if (BuildTreeTabs()) {
            strip.ActivateCurrentPage();
            PassOverviews(false);
        }
    }
    SetBusy(0);
    if (started == 1)
        if (const LibraryDirectory *directory = RequestDirectory(); directory && !directory->Libraries().empty())
            ConnectLibrary(directory->Libraries().front().code);
    WirePurveyorPrinting();
    OnMenusReloaded();
    // The templates and the bars' search fields are dealt with only now, after the bars have been
    // built and the library, if any, connected.
    RefreshPrintTemplates();
    for (PurveyorSearchBar *bar : std::initializer_list<PurveyorSearchBar *>{serial_bar_.get(), order_bar_.get(),
                                                                            invoice_bar_.get()})
        if (bar && bar->Exists() && bar->SearchEdit()) RegisterView(bar->SearchEdit());
    AutoStartSpooler();
    // With the index page open, its first view is shown directly. Otherwise the refresh goes
    // through the window tree, carrying a pointer into the settings' own library string, so a
    // receiver that wants to keep the code has to copy it.
    if (CurrentPage() == kIndexPage && index_layout_) index_layout_->ShowIndex(1);
    else SendToWindowTree(this, kMsgRefresh, 0, reinterpret_cast<int64_t>(settings_->library.c_str()));
    UpdateMenuStates();
    return 0;
}

bool PurveyorMainFrame::CreateClientSplitters() {
    // One row, two columns: the main tab view over an empty pane on the left, the two view
    // panes of every page's layout on the right.
    if (!main_splitter_.CreateStatic(&ClientWnd(), 1, ClientWnd().ClientRect())) return false;
    // The main splitter fills the client area, so it has to be moved with each resize.
    ClientWnd().On(UI_SIZE, [this](const UiEvent &) {
        main_splitter_.Move(ClientWnd().ClientRect());
        return int64_t(0);
    });
    main_splitter_.SetColumnInfo(0, 220, 0);
    // From here on, a failure destroys only main_splitter_, because the other splitters are
    // created as its children.
    if (!views_.CreateStatic(&main_splitter_, ASplitterWnd::PaneId(0, 1), {})) {
        main_splitter_.Destroy();
        return false;
    }
    // The plain pointers are taken before the moves, since ownership passes to CreatePaneView and
    // upper and lower must not be used afterwards.
    auto upper = std::make_unique<AGenView>(), lower = std::make_unique<AGenView>();
    UiWindow *up = upper.get(), *low = lower.get();
    int upper_index = views_.CreatePaneView(0, 0, std::move(upper), 0);
    int lower_index = views_.CreatePaneView(1, 0, std::move(lower), 200);
    if (upper_index < 0 || lower_index < 0) {
        main_splitter_.Destroy();
        return false;
    }
    SetViewPanes(up, low);
    // The page layouts and the search panes are all given the same two panes and the same
    // splitter. SearchPanesOf may return null, hence the test in the loop.
    for (PaneStack *stack : std::initializer_list<PaneStack *>{order_layout_.get(), index_layout_.get(),
                                                               admin_layout_.get(), invoice_layout_.get(),
                                                               serial_layout_.get(), SearchPanesOf(this)}) {
        if (!stack) continue;
        stack->SetUpperPane(up, upper_index);
        stack->SetLowerPane(low, lower_index);
        stack->SetSplitter(&views_);
    }
    if (!tree_splitter_.CreateStatic(&main_splitter_, ASplitterWnd::PaneId(0, 0), {})) {
        main_splitter_.Destroy();
        return false;
    }
    main_splitter_.RecalcLayout();
    if (!main_tab_.CreateView(&tree_splitter_, ASplitterWnd::PaneId(0, 0), {}) ||
        !tree_splitter_.CreateView(1, 0, tree_lower_)) {
        main_splitter_.Destroy();
        return false;
    }
    // Gives the tab view almost the whole height, held between 0 and 1000: a height of 600 gives
    // 599, 1500 gives 1000, and 0 gives 0 instead of -1.
    tree_splitter_.SetRowInfo(0, std::min(1000, std::max(tree_splitter_.Rect().Height() - 1, 0)), 0);
    tree_splitter_.RecalcLayout();
    tree_splitter_.SetTreePane(&main_tab_);
    tree_splitter_.SetLocked(true);
    main_tab_.Strip()->SetNavigationSplitter(&main_splitter_);
    // The two callbacks split the work of a page change: OnPageActivated resets the bars and moves
    // the focus, while OnSelectPageCommand picks the tree item to show. They capture this, which
    // is sound because main_tab_ is a member of the frame.
    main_tab_.Tabs()->onPageActivated = [this] { OnPageActivated(); };
    main_tab_.Tabs()->onSelectPageCommand = [this] { OnSelectPageCommand(); };
    SetPaneSplitters(&main_splitter_, &tree_splitter_, &views_, &main_tab_);
    return true;
}

bool PurveyorMainFrame::CreatePurveyorToolBars() {
    serial_bar_ = std::make_unique<SerialBar>();
    serial_commands_ = std::make_unique<AGeneralCommandsBar>("SerialBarCommands");
    order_bar_ = std::make_unique<OrderBar>();
    order_commands_ = std::make_unique<AGeneralCommandsBar>("OrderBarCommands");
    invoice_bar_ = std::make_unique<InvoiceBar>();
    invoice_commands_ = std::make_unique<AGeneralCommandsBar>("InvoiceBarCommands");
    struct Band {
        UiWindow *bar;
        int resource;
        bool commands;
    };
    // The array's order is the order of the bands, numbered 0 to 5, with each search bar followed
    // by its command bar.
    const Band bands[] = {
        {serial_bar_.get(), 163, false}, {serial_commands_.get(), 166, true}, {order_bar_.get(), 161, false},
        {order_commands_.get(), 164, true}, {invoice_bar_.get(), 162, false}, {invoice_commands_.get(), 165, true},
    };
    int band = 0;
    for (const Band &b : bands) {
        // The fields are made only after AddToolBar has added the bar that holds them. For a bar
        // that is not a PurveyorSearchBar the cast gives null and the step is skipped. The first
        // failure ends the method, and OnCreate then fails too.
        if (AddToolBar(band++, b.bar, b.resource, b.commands) != 1) return false;
        if (auto *search = dynamic_cast<PurveyorSearchBar *>(b.bar); search && !search->MakeFields()) return false;
    }
    UpdatePaneLayoutCommand();
    return true;
}

// Can be called again: trees that exist are reused and only missing ones are made. When it returns
// false, the trees made so far stay, and OnCreate carries on without activating a page.
bool PurveyorMainFrame::BuildTreeTabs() {
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return false;
    UiRect r = strip->ClientRect();
    // Leaves room for the strip's edges and tabs, and never goes below 1: a strip of 220 by 500
    // gives 216 by 475, and one of 3 by 20 gives 1 by 1.
    UiRect area{0, 0, std::max(r.Width() - 4, 1), std::max(r.Height() - 25, 1)};
    // A tree whose window exists stays; the pages are added anew.
    if (!order_tree_) order_tree_ = std::make_unique<OrderTree>(order_layout_.get());
    if (!invoice_tree_) invoice_tree_ = std::make_unique<InvoiceTree>(invoice_layout_.get());
    if (!admin_tree_) admin_tree_ = std::make_unique<AdminTree>(admin_layout_.get());
    if (!index_tree_) index_tree_ = std::make_unique<IndexTree>(index_layout_.get());
    // A maker's tree is given the same layout and later the same window id as the placeholder, so
    // the rest of the frame need not know which of the two it has.
    if (!serial_tree_) {
        const PurveyorSerialPage &serials = PurveyorSerialPageMakers();
        if (serials.tree) serial_tree_ = serials.tree(serial_layout_.get());
        if (!serial_tree_) serial_tree_ = std::make_unique<SerialPlaceholderTree>(serial_layout_.get());
    }
    struct Made {
        PurveyorTree *tree;
        int id, page;
    };
    const Made trees[] = {{order_tree_.get(), OrderTree::kId, kOrderPage},
                          {invoice_tree_.get(), InvoiceTree::kId, kInvoicePage},
                          {admin_tree_.get(), AdminTree::kId, kAdminPage},
                          {index_tree_.get(), IndexTree::kId, kIndexPage},
                          {serial_tree_.get(), SerialPlaceholderTree::kId, kSerialPage}};
    for (const Made &m : trees) {
        // The tree object may already be there without a window, so the window is tested
        // separately. A tree that has one is only added to the strip again.
        if (!m.tree->Exists() && !m.tree->CreatePageTree(strip, m.id, area)) return false;
        strip->AddPage(m.tree, Caption("MainTab", kPageKeys[m.page]), m.page, true);
    }
    // Here the pointer alone tells whether the tree is ready. That is why a failed Create resets
    // it: a later call then tries again instead of adding a page without a window.
    if (!search_tree_) {
        search_tree_ = std::make_unique<SearchTree>();
        if (!search_tree_->Create(strip, kSearchTreeId, area)) {
            search_tree_.reset();
            return false;
        }
        search_tree_->SetPaneStack(SearchPanesOf(this));
    }
    strip->AddPage(search_tree_.get(), Caption("MainTab", kPageKeys[kSearchPage]), kSearchPage, true);
    return true;
}

// ---- Pages ----

ABaseSwitchTree *PurveyorMainFrame::Tree(int page) const {
    switch (page) {
    case kOrderPage: return order_tree_.get();
    case kInvoicePage: return invoice_tree_.get();
    case kAdminPage: return admin_tree_.get();
    case kIndexPage: return index_tree_.get();
    case kSerialPage: return serial_tree_.get();
    case kSearchPage: return reinterpret_cast<ABaseSwitchTree *>(search_tree_.get());
    default: return nullptr;
    }
}

TabLayout *PurveyorMainFrame::Layout(int page) const {
    // The search page has no TabLayout, as its panes come from SearchPanesOf. It therefore gives
    // null, like a page number of -1.
    switch (page) {
    case kOrderPage: return order_layout_.get();
    case kInvoicePage: return invoice_layout_.get();
    case kAdminPage: return admin_layout_.get();
    case kIndexPage: return index_layout_.get();
    case kSerialPage: return serial_layout_.get();
    default: return nullptr;
    }
}

int PurveyorMainFrame::CurrentPage() const {
    // The const_cast allows Strip to be called from this const method. The result is -1 when there
    // is no strip, so callers have to test for a negative page before using it.
    AMainTabCtrl *strip = const_cast<purveyor::MainTabView &>(main_tab_).Strip();
    return strip ? strip->CurrentPage() : -1;
}

// Gives the bar that belongs to the page its stored text and clears the info text of the other
// two. Opening the order page, for example, empties the order and serial search fields but keeps
// the vendor, while opening the admin page empties all three.
void PurveyorMainFrame::ResetBars(int page) {
    const PurveyorSettings &s = *settings_;
    for (PurveyorSearchBar *bar : std::initializer_list<PurveyorSearchBar *>{order_bar_.get(), invoice_bar_.get(),
                                                                            serial_bar_.get()}) {
        if (!bar || !bar->Exists()) continue;
        bar->EnableEmbeddedControls(true);
        std::string info;
        if (bar == order_bar_.get() && page == kOrderPage) info = s.orderText;
        if (bar == invoice_bar_.get() && page == kInvoicePage) info = s.invoiceText;
        if (bar == serial_bar_.get() && page == kSerialPage) info = s.serialText;
        bar->SetInfoText(info);
        bool all = page == kAdminPage || page == kIndexPage || page == kSearchPage;
        // The invoice bar's search field is its vendor edit: it keeps its text but on the pages
        // that empty everything.
        if (bar != invoice_bar_.get() || all)
            if (UiWindow *edit = bar->SearchEdit()) edit->SetText("");
    }
}

void PurveyorMainFrame::OnPageActivated() {
    int page = CurrentPage();
    if (page < 0) return;
    main_splitter_.SetActivePane(0, 0);
    tree_splitter_.SetActivePane(0, 0);
    SetFocusHighlight(true);
    ResetBars(page);
    // Has to follow ResetBars, because the Go buttons depend on whether the search fields hold
    // text, and ResetBars may just have emptied them.
    UpdateBarStates();
    // The comparison relies on the search page having the highest number. That page gets neither a
    // default item nor the focus here.
    if (page <= kSerialPage) {
        ABaseSwitchTree *tree = Tree(page);
        if (!tree) return;
        // A page without a selection opens its first item. The serials page is left out, because
        // its tree may hold no items and OnSelectPageCommand chooses its default.
        if (tree->GetSelectedData() < 0 && page != kSerialPage) tree->SelectCommand(0);
        if (UiApp *app = CurrentUi()) app->SetFocus(tree);
    }
}

void PurveyorMainFrame::OnSelectPageCommand() {
    int page = CurrentPage();
    ABaseSwitchTree *tree = Tree(page);
    if (!tree || page == kSearchPage) return;
    int selected = tree->GetSelectedData();
    // -1 stands for "run the item already selected". The order and serials pages use a default
    // only when nothing is selected (0 and 2). The invoice page always goes to 1 or 2, depending
    // on whether an invoice was created, and the index page always goes to 1.
    int command = -1;
    switch (page) {
    case kOrderPage: command = selected >= 0 ? -1 : 0; break;
    case kInvoicePage: command = settings_->invoiceCreated ? 1 : 2; break;
    case kIndexPage: command = 1; break;
    case kSerialPage: command = selected < 0 ? 2 : -1; break;
    default: break;
    }
    if (page == kSerialPage && !tree->HasCommand(command < 0 ? selected : command)) {
        // The serials page holds no items yet: its default panes.
        serial_layout_->ShowPane(-1);
        return;
    }
    tree->SelectCommand(command < 0 ? selected : command);
    if (UiApp *app = CurrentUi()) app->Invalidate(tree);
}

// Shows a page and runs one of its tree's commands, where -1 means the item the tree has selected.
// A page number outside the range is ignored. It ends by calling OnPageActivated itself, so the
// bars, buttons and focus are brought up to date after the command has run.
void PurveyorMainFrame::SelectMainTabPage(int page, int64_t command) {
    if (page < 0 || page > kSearchPage) return;
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return;
    strip->SelectPage(page);
    ABaseSwitchTree *tree = Tree(strip->CurrentPage());
    if (strip->CurrentPage() < 0 || !tree) return;
    RestorePaneLayout();
    int wanted = command == -1 ? tree->GetSelectedData() : int(command);
    // Asking the serials tree for an item it does not hold is avoided by showing the layout's
    // default panes instead.
    if (page == kSerialPage && !tree->HasCommand(wanted)) serial_layout_->ShowPane(-1);
    else tree->SelectCommand(wanted);
    if (UiApp *app = CurrentUi()) app->Invalidate(tree);
    OnPageActivated();
}

void PurveyorMainFrame::RefreshMainTab() {
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return;
    // The page is read before the strip is refreshed and then selected again with -1, so the user
    // keeps both the page and its selected item.
    int page = strip->CurrentPage();
    strip->LoadColors();
    strip->RefreshCurrentPage();
    if (page >= 0) SelectMainTabPage(page, -1);
}

// Hands the strip a text and a number for the order page and the serials page. Library "ABC01"
// with document 1234 gives "ABC01,1234", and document 0 gives an empty text and a null pointer.
// The number is passed as an address inside the settings, not as a copy. The flag only decides
// which page is handed over first.
void PurveyorMainFrame::PassOverviews(bool serial_first) {
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return;
    const PurveyorSettings &s = *settings_;
    auto order = [&] {
        std::string text = s.orderDocument ? s.library + "," + std::to_string(s.orderDocument) : "";
        SetTabOverview(strip, text, s.orderDocument ? &s.orderDocument : nullptr, 1, kOrderPage);
    };
    auto serial = [&] {
        std::string text = s.serialDocument ? s.library + "," + std::to_string(s.serialDocument) : "";
        SetTabOverview(strip, text, s.serialDocument ? &s.serialDocument : nullptr, 1, kSerialPage);
    };
    if (serial_first) {
        serial();
        order();
    } else {
        order();
        serial();
    }
}

void PurveyorMainFrame::AddCustomizePages(int *first, int *count) {
    *first = kTabImages;
    *count = kTabImageCount;
}

void PurveyorMainFrame::CreateMainTabPages(std::vector<std::string> *names) {
    // Adds the keys, not the translated captions, in page order and behind whatever the list
    // already holds.
    for (const char *key : kPageKeys) names->push_back(key);
}

void PurveyorMainFrame::RegisterProgramWindows(void *receiver) {
    // The receiver must really be a vector of UiWindow pointers, as the cast cannot check it. Bars
    // without a window are left out, and the frame keeps ownership of those it adds.
    auto *list = static_cast<std::vector<UiWindow *> *>(receiver);
    if (!list) return;
    for (UiWindow *w : std::initializer_list<UiWindow *>{order_bar_.get(), invoice_bar_.get(), serial_bar_.get()})
        if (w && w->Exists()) list->push_back(w);
}

// ---- Records ----

int PurveyorMainFrame::ShowOrder(int32_t document, int32_t sequence) {
    PurveyorSettings &s = *settings_;
    // Without a library there is nothing to look up: the order bar is emptied and focused for new
    // input, and the stored order is cleared.
    if (!s.HasLibrary()) {
        if (order_bar_ && order_bar_->Exists()) {
            order_bar_->SetEditTexts("", "");
            if (UiApp *app = CurrentUi(); app && order_bar_->SearchEdit()) app->SetFocus(order_bar_->SearchEdit());
        }
        s.ClearOrder();
        return 0;
    }
    // If the order cannot be set, the page and overviews stay as they are and the caller gets 0.
    // On success the serial document is set to the same number, so both pages speak of one record.
    // Callers pass -1 when they have no sequence.
    if (s.SetCurrentOrder(document, sequence) != 1) return 0;
    s.SetSerial(document);
    SelectMainTabPage(kOrderPage, 0);
    PassOverviews(false);
    return 1;
}

int PurveyorMainFrame::ShowSerial(int32_t document, int32_t item_sequence) {
    PurveyorSettings &s = *settings_;
    if (!s.HasLibrary()) {
        if (serial_bar_ && serial_bar_->Exists()) {
            serial_bar_->SetEditTexts("", "");
            if (UiApp *app = CurrentUi(); app && serial_bar_->SearchEdit()) app->SetFocus(serial_bar_->SearchEdit());
        }
        s.ClearSerial();
        return 0;
    }
    // There are three outcomes. If the serial record cannot be set, the order is cleared. If only
    // the order fails, both are cleared. Otherwise both are set. Unlike ShowOrder, the page is
    // shown and 1 returned in each of them.
    if (s.SetSerialWithKey(document, item_sequence) != 1) {
        s.ClearOrder();
    } else if (s.SetCurrentOrder(document, -1) != 1) {
        s.ClearOrder();
        s.ClearSerial();
    }
    SelectMainTabPage(kSerialPage, 2);
    PassOverviews(true);
    return 1;
}

// Asks for the current library's record number that belongs to a document of another library. A
// failed call and a number of 0 both become -1, the value the callers test for.
int32_t PurveyorMainFrame::AdmRecord(const std::string &library, int32_t document) {
    int32_t adm = 0;
    if (GetAdmRecordNumber(settings_->library, document, library, &adm) != 1 || adm == 0) return -1;
    return adm;
}

void PurveyorMainFrame::OpenSearchRecord(void *buffer, const std::string &reference, int mode) {
    const PurveyorSettings &s = *settings_;
    std::string library = buffer ? LibraryOf(static_cast<const char *>(buffer)) : "";
    int32_t document = int32_t(std::atol(reference.c_str()));
    // A record of the current library keeps its number. One from another library is accepted only
    // if that library is a relation of the current one, and its number is then translated by
    // AdmRecord. With "ABC50" current, document 123 of "ABC01" is looked up first and opened under
    // the number found.
    if (library != s.library || !s.HasLibrary()) {
        if (!s.HasLibrary() || !s.IsRelation(library)) {
            ShowMessage(this, "DdePurveyorNoPermission", "");
            return;
        }
        document = AdmRecord(library, document);
    }
    if (document == -1) return;
    // Mode 0 opens the order page, and other modes open the serials page.
    if (mode == 0) ShowOrder(document, -1);
    else ShowSerial(document, -1);
}

// ---- Library ----

std::string PurveyorMainFrame::GetTemplateLibrary() { return settings_ ? settings_->library : ""; }
std::string PurveyorMainFrame::GetServiceParameter() { return settings_ ? settings_->library : ""; }

// Asks the server for the library and takes it over only if the answer holds no error, so a
// refused switch leaves the previous library and its relations in place. Returns 1 on success and
// -1 otherwise, also for an empty code.
int PurveyorMainFrame::OnLibrarySelect(const std::string &code) {
    if (code.empty() || !settings_) return -1;
    SetBusy(1);
    ServerWaitScope wait;
    RequestC0101 &request = *RequestC0101::Instance();
    RequestResult out;
    request.Send(out, code, "BIB");
    LastRequestResult = out;
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        SetBusy(0);  // a failed switch does not leave the siblings refused as busy
        return -1;
    }
    PurveyorSettings &s = *settings_;
    s.SetLibrary(code);
    SetBusy(0);
    server_release_ = request.ServerVersion();
    server_patch_ = request.ServerBuild();
    header_text1_ = out.error_text;
    header_text2_ = out.message_text;
    std::vector<std::string> relations;
    // Bounded by the answer's count and by the number of slots, so relations beyond kRelationSlots
    // are dropped.
    for (int i = 0; i < request.RelationCount() && i < PurveyorSettings::kRelationSlots; ++i)
        relations.push_back(request.Relation(i));
    s.SetRelations(relations);
    // Has to come after SetLibrary, since the code lists are loaded for the library now in the
    // settings.
    for (CodeSearchBar *bar : std::initializer_list<CodeSearchBar *>{order_bar_.get(), serial_bar_.get()})
        if (bar && bar->Exists()) bar->ReloadCodes(s.library);
    ControlDates().SaveDisplayStyles(request.DateDisplayStyle(), request.TimeDisplayStyle());
    if (UiApp *app = CurrentUi())
        app->Send(this, kMsgConnectionText, 0, reinterpret_cast<int64_t>(s.library.c_str()));
    // Commands that need a library may have become available with the switch.
    UpdateMenuStates();
    return 1;
}

void PurveyorMainFrame::OnLibraryChanged() {
    // Selects the current library once more to fetch its data again. The code parameter is then a
    // reference to settings_->library itself, so OnLibrarySelect must not empty that string while
    // it still needs the code.
    if (settings_ && settings_->HasLibrary()) OnLibrarySelect(settings_->library);
}

void PurveyorMainFrame::OnProgramNotify(int64_t document, int64_t sequence) {
    ShowOrder(int32_t(document), int32_t(sequence));
}

int PurveyorMainFrame::OnRefresh() {
    // Forgets the three records but keeps the library, then activates the current page again after
    // the overviews are cleared.
    settings_->ClearInvoice();
    settings_->ClearOrder();
    settings_->ClearSerial();
    ClearTabOverviews();
    if (AMainTabCtrl *strip = main_tab_.Strip()) strip->ActivateCurrentPage();
    return 1;
}

// ---- Menu ----

bool PurveyorMainFrame::OnUpdateFrameCommand(int command) {
    // The service commands, both ends of the range included, are available only while a library is
    // set.
    return settings_ && settings_->HasLibrary() && command >= kCmdServiceFirst && command <= kCmdServiceLast;
}

bool PurveyorMainFrame::IsPurveyorCommandEnabled(int command) {
    // Commands that are not Purveyor's own are judged by the framework. For its own, missing
    // settings or a missing library refuse the command before any field is looked at.
    if (!IsPurveyorCommand(command)) return IsCommandEnabled(command);
    if (!settings_) return false;
    if (NeedsLibrary(command) && !settings_->HasLibrary()) return false;
    auto typed = [](PurveyorSearchBar *bar) {
        UiWindow *edit = bar ? bar->SearchEdit() : nullptr;
        return edit && !edit->Text().empty();
    };
    switch (command) {
    case OrderBar::kGo: return typed(order_bar_.get());
    case SerialBar::kGo: return typed(serial_bar_.get());
    // An invoice search needs both the vendor and the invoice number, while the order and serial
    // searches need one field only.
    case InvoiceBar::kGo:
        return typed(invoice_bar_.get()) && invoice_bar_->InvoiceEdit() &&
               !invoice_bar_->InvoiceEdit()->Text().empty();
    default: return true;
    }
}

void PurveyorMainFrame::UpdateMenuStates() {
    // When ShowMenuStates returns false, the bars are left as they are too.
    if (!ShowMenuStates(
            shown_menu_, [](int id) { return IsPurveyorCommand(id); },
            [this](int id) { return IsPurveyorCommandEnabled(id); }))
        return;
    UpdateBarStates();
}

void PurveyorMainFrame::UpdateBarStates() {
    // The bars' buttons follow their commands as the menu items do.
    auto rule = [this](int command) { return IsPurveyorCommandEnabled(command); };
    // The casts give the six bars, which are of different classes, one common type for the list.
    for (AToolBar *bar : {static_cast<AToolBar *>(order_bar_.get()), static_cast<AToolBar *>(invoice_bar_.get()),
                          static_cast<AToolBar *>(serial_bar_.get()), static_cast<AToolBar *>(order_commands_.get()),
                          static_cast<AToolBar *>(invoice_commands_.get()),
                          static_cast<AToolBar *>(serial_commands_.get())})
        if (bar && bar->Exists()) bar->EnableButtons(rule);
}

void PurveyorMainFrame::OnMenusReloaded() { UpdateMenuStates(); }

void PurveyorMainFrame::RunCommand(int command) {
    // The rule is tested again here because a command can also come from OnReturnKey, which does
    // not look at the button's state. For Purveyor's commands this also guarantees that settings_
    // is set, and a library where one is needed, so the cases below use them without a check.
    if (!IsPurveyorCommandEnabled(command)) return;
    switch (command) {
    case kCmdSwitchOrder: SelectMainTabPage(kOrderPage, -1); break;
    case kCmdSwitchInvoice: SelectMainTabPage(kInvoicePage, -1); break;
    case kCmdSwitchAdmin: SelectMainTabPage(kAdminPage, -1); break;
    case kCmdSwitchIndex: SelectMainTabPage(kIndexPage, -1); break;
    case kCmdSwitchSerial: SelectMainTabPage(kSerialPage, -1); break;
    case kCmdSwitchSearch: SelectMainTabPage(kSearchPage, -1); break;
    case kCmdProcessStatus: ShowItemProcessStatusDialog(this, settings_->library); break;
    case kCmdReturnIssue: OnReturnIssue(); break;
    case kCmdRemoveUser: OnRemoveUser(); break;
    case kCmdCatalogOrder: OnCatalogOrder(); break;
    case kCmdMultiOrder:
        // The dialog's runner is supplied from outside. If none is set, the command is only
        // logged.
        if (const PurveyorDialogRunner &run = PurveyorMultiOrderRunner()) run(this);
        else LogPurveyorNotThere("MultiOrderDlg");
        break;
    case kCmdTriggers: break;  // enabled with a library; no action of Purveyor's own
    case OrderBar::kGo: FindOrder(); break;
    case InvoiceBar::kGo: FindInvoice(); break;
    case SerialBar::kGo: FindSerial(); break;
    case kCmdVendorList: OnVendorList(); break;
    default: break;
    }
    // A command may have changed the page, the records or the fields, and the enabling depends on
    // them.
    UpdateMenuStates();
}

void PurveyorMainFrame::OnReturnIssue() {
    // Copied once, so that all barcodes entered in this loop are sent for the same library.
    const std::string library = settings_->library;
    // Asks for one barcode after another until the dialog is left with an answer other than 1. The
    // buffer is cleared on each round and has room for 30 characters and the closing zero.
    for (;;) {
        char barcode[31] = {};
        if (AskCode(this, "IssueBarcode", barcode, 30) != 1) return;
        RequestPrintParams params;
        PrintUtility *print = PurveyorPrintUtility();
        // Without a print utility the request is still sent, with default print parameters, and
        // nothing is printed afterwards.
        if (print) {
            print->SelectPrintoutParams("RoutReturn");
            params.number = print->ParamNumber();
            for (size_t i = 0; i < 10; ++i) params.devices[i] = print->ShortDevices()[i];
        }
        RequestC0318 &request = *RequestC0318::Instance();
        RequestResult out;
        ServerWaitScope wait;
        request.Send(out, library, barcode, params);
        // The wait state ends before an error box or the next barcode dialog opens.
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            // A refused barcode does not end the work: after the message the user is asked for the
            // next one.
            continue;
        }
        if (print) print->FetchAndPrint(library, request.PrintFile(), true);
        // The page is shown again only if it is open and the returned issue belongs to the serial
        // record on it.
        if (request.DocNumber() == settings_->serialDocument && CurrentPage() == kSerialPage)
            SelectMainTabPage(kSerialPage, 19);
    }
}

void PurveyorMainFrame::OnRemoveUser() {
    char id[31] = {};
    if (AskUserId(this, "UserID", settings_->library, id) != 1) return;
    // The request goes out unless the user answers no, so this question is the last step before
    // the removal.
    if (ShowMessage(this, "RemoveUserUtilConfirm", "s", {std::string(id)}) == kAnswerNo) return;
    RequestResult out;
    ServerWaitScope wait;
    RequestC0327::Instance()->Send(out, settings_->library, id);
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
}

void PurveyorMainFrame::OnCatalogOrder() {
    const PurveyorSettings &s = *settings_;
    // Packs the relations into fixed slots of 6 bytes: up to five characters of the code, filled
    // with zero bytes. "ABC01" takes one zero and "AB" takes four, so two relations make 12 bytes.
    std::string slots;
    for (int i = 0; i < s.relationCount && i < int(s.relations.size()); ++i) {
        std::string code = s.relations[size_t(i)].substr(0, 5);
        code.resize(6, '\0');
        slots += code;
    }
    int32_t document = 0;
    std::string library = s.library;
    // The order page opens only if the dialog succeeded and gave a real document number. Otherwise
    // the current record stays.
    if (RunFastCatalogue(this, library, "ACQ", slots.data(), s.relationCount, &document) == 1 && document > 0)
        ShowOrder(document, -1);
}

// ---- Messages ----

int64_t PurveyorMainFrame::OnMessage(const UiEvent &event) {
    // Commands are offered first to the shared desk handling, which calls RunCommand for
    // Purveyor's own. Only messages it does not take reach the switch below.
    if (RunDeskCommand(
            event, views_, [](int id) { return IsPurveyorCommand(id); }, [this](int id) { RunCommand(id); }))
        return 0;
    switch (event.message) {
    case kMsgSiblingRequest:
        // A missing text is passed on as an empty one, which OnSiblingRequest refuses as
        // unreadable.
        return OnSiblingRequest(int(event.wparam), event.lparam ? reinterpret_cast<const char *>(event.lparam) : "");
    case kMsgOpenSiblingRecord: {
        // Each accepted request posts one message and queues one entry, and they are handled in
        // the order they arrived. The command and text come from the queue, not from the event.
        // The entry is removed before the record opens, so a message handled meanwhile takes the
        // next one.
        if (sibling_texts_.empty()) return 1;
        auto [command, text] = sibling_texts_.front();
        sibling_texts_.pop_front();
        OpenSiblingRecord(command, text);
        return 1;
    }
    case kMsgRefresh: return OnRefresh();
    default: break;
    }
    return AMDIMainFrame::OnMessage(event);
}

void PurveyorMainFrame::OnReturnKey() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    for (PurveyorSearchBar *bar : std::initializer_list<PurveyorSearchBar *>{order_bar_.get(), invoice_bar_.get(),
                                                                            serial_bar_.get()})
        if (bar && bar->IsReturnField(focus)) {
            // Return acts as the bar's Go button. RunCommand tests the enabling, so Return does
            // nothing while the needed fields are empty.
            RunCommand(bar->GoCommand());
            return;
        }
}

int PurveyorMainFrame::OnSiblingRequest(int command, const std::string &text) {
    // Answers 0 when the request is queued, -3 when the command or text cannot be read, and -5
    // when the library does not fit the current one.
    if (command != kSiblingOrder && command != kSiblingOrderOfRecord && command != kSiblingSerial &&
        command != kSiblingSerialOfRecord)
        return -3;
    // The text is read by position: a library code, a document number of 9 digits at 6 and,
    // for 51 and 61, a sequence of 6 digits at 16. Anything else is no request.
    bool with_sequence = command == kSiblingOrder || command == kSiblingSerial;
    // "ABC01 000001234 000002" passes: the code is at 0 to 4, the number at 6 to 14 and the
    // sequence at 16 to 21. The characters at 5 and 15 are not looked at. With a sequence the text
    // needs 22 characters, without one 15.
    if (text.size() > 1000 || !IsLibraryField(text) || !AllDigits(text, 6, 9) ||
        (with_sequence && !AllDigits(text, 16, 6)))
        return -3;
    const PurveyorSettings &s = *settings_;
    std::string library = LibraryOf(text);
    // A request with a sequence has to name the current library itself. One without gives a record
    // of a related library, whose number is translated when it is opened.
    bool accepted = s.HasLibrary() && (with_sequence ? library == s.library : s.IsRelation(library));
    if (!accepted) return -5;
    // The text is copied into the queue because the sender's buffer need not outlive the call.
    // Posting instead of opening at once lets the sibling have its answer before the record is
    // loaded.
    sibling_texts_.emplace_back(command, text);
    if (UiApp *app = CurrentUi()) app->Post(this, kMsgOpenSiblingRecord, command, 0);
    return 0;
}

void PurveyorMainFrame::OpenSiblingRecord(int command, const std::string &text) {
    // Brought forward as a sibling's activation would: the request came from there.
    SetMinimised(false);
    Show(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    std::string library = LibraryOf(text);
    // The positions can be cut out without checks, since only texts that passed OnSiblingRequest
    // are queued.
    int32_t document = int32_t(std::atol(text.substr(6, 9).c_str()));
    switch (command) {
    case kSiblingOrder:
    case kSiblingSerial: {
        int32_t sequence = int32_t(std::atol(text.substr(16, 6).c_str()));
        // A sequence of "000000" means that none was given and becomes -1, the value ShowOrder and
        // ShowSerial get elsewhere for a whole record, while "000012" stays 12.
        if (sequence == 0) sequence = -1;
        if (command == kSiblingOrder) ShowOrder(document, sequence);
        else ShowSerial(document, sequence);
        break;
    }
    case kSiblingOrderOfRecord:
    case kSiblingSerialOfRecord: {
        int32_t adm = AdmRecord(library, document);
        // If no matching record is found, the frame has come forward but keeps showing what it
        // showed before.
        if (adm == -1) break;
        if (command == kSiblingOrderOfRecord) ShowOrder(adm, -1);
        else ShowSerial(adm, -1);
        break;
    }
    default: break;
    }
}
