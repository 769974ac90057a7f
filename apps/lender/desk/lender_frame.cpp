// Lender's main frame (lender_frame.h): construction, the client area, the bars and pages, the
// framework's hooks, the commands and their enabling, and the routing of entered texts.
#include "apps/lender/desk/lender_frame.h"

#include "apps/lender/desk/hold_creation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "apps/lender/desk/desk_options.h"
#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/fast_lender.h"
#include "apps/lender/desk/hold_letters.h"
#include "apps/lender/desk/waiting_holds.h"
#include "apps/lender/desk/lender_wiring.h"
#include "apps/lender/desk/station_report.h"
#include "apps/lender/desk/offline_lender.h"
#include "apps/lender/desk/triggers_list_dialog.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/item_change.h"
#include "apps/lender/desk/catalog_doc.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/controls/request_fields.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/user_form.h"
#include "client/dialogs/user_list.h"
#include "client/frame/server_wait.h"
#include "client/frame/station.h"
#include "client/frame/status_bar.h"
#include "client/requests/circulation/item_requests.h"
#include "client/search/search_panes.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/library_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/startup/sibling_requests.h"
#include "client/startup/siblings.h"
#include "client/text/accelerators.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"

namespace {

// Set at the start of the constructor and cleared at the end of the destructor, and then only if
// it still names that frame.
LenderMainFrame *g_frame = nullptr;

// The pages' tree names, caption keys and control ids in page order.
struct PageInfo {
    const char *name;
    int tree_id;
};
// The index is the page number: CreateTabTrees and the strip take name and id by page, so the
// order must agree with the frame's page constants.
constexpr PageInfo kPages[] = {
    {"LoanTree", LenderMainFrame::kLoanTreeId},   {"ReturnTree", LenderMainFrame::kReturnTreeId},
    {"UserTree", LenderMainFrame::kUserTreeId},   {"ItemTree", LenderMainFrame::kItemTreeId},
    {"SearchTree", LenderMainFrame::kSearchTreeId},
};

// The nodes of the pages' trees this frame selects by datum; the views behind them come with
// the pages.
struct NodeInfo {
    int page, command;
    const char *key;
};
// Read only in the last branch of CreateTabTrees, which serves the patron page when no maker
// supplies its tree. The command is the datum that SelectCommand and GetSelectedData work with;
// AfterNewPatron, for one, asks for node 10.
constexpr NodeInfo kNodes[] = {
    {2, 0, "Patron"},   {2, 1, "Cash"},     {2, 10, "GlobalInfo"},
};

std::string Caption(const std::string &section, const std::string &key, const std::string &fallback) {
    // The fallback serves three cases: no text resources, an empty entry and the notice. Callers
    // mostly pass the key or name itself, so a missing text shows up as its key and not as a blank
    // caption.
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetWindowText(section, key, "");
    // A missing entry answers with a notice that starts "Unable to".
    return text.empty() || text.rfind("Unable to", 0) == 0 ? fallback : text;
}

// The commands that need a connection (a library selected successfully).
bool NeedsConnection(int command) {
    // For the commands listed here the connection alone decides. IsLenderCommandEnabled returns
    // before its own switch, so a page or patron condition added there for one of them would have
    // no effect; such a command has to leave this list first.
    switch (command) {
    case LenderMainFrame::kCmdTriggers:
    case LenderMainFrame::kCmdNewUser:
    case LenderMainFrame::kCmdCatalogItem:
    case LenderMainFrame::kCmdChangeItem:
    case LenderMainFrame::kCmdRestoreItem:
    case LenderMainFrame::kCmdProcessStatus:
    case LenderMainFrame::kCmdLoanRenew:
    case LenderMainFrame::kCmdFastLender:
    case LenderMainFrame::kCmdCreateHold:
    case LenderMainFrame::kCmdDeleteHolds:
    case LenderMainFrame::kCmdDeleteHoldBarcode:
    case LenderMainFrame::kCmdPrintHoldLetter:
    case LenderMainFrame::kCmdPrintHoldWait:
    case LenderMainFrame::kCmdStationReport:
    case LenderMainFrame::kCmdShortLoan:
    case LenderMainFrame::kCmdUnnamed1:
    case LenderMainFrame::kCmdRrReport:
    case LenderMainFrame::kCmdUnnamed2: return true;
    default: return false;
    }
}

// The commands after which the tab strip's tree is refreshed.
bool RefreshesTree(int command) {
    // The hold commands are tested as a range, so an id placed between kCmdCreateHold and
    // kCmdPrintHoldWait refreshes the tree without being named here.
    return command == LenderMainFrame::kCmdChangeItem || command == LenderMainFrame::kCmdRestoreItem ||
           command == LenderMainFrame::kCmdProcessStatus || command == LenderMainFrame::kCmdLoanRenew ||
           command == LenderMainFrame::kCmdOfflineLender || command == LenderMainFrame::kCmdFastLender ||
           (command >= LenderMainFrame::kCmdCreateHold && command <= LenderMainFrame::kCmdPrintHoldWait);
}

// Every command the frame carries out itself (the remote registration's items besides).
constexpr int kLenderCommands[] = {
    LenderMainFrame::kCmdPatronGo, LenderMainFrame::kCmdItemGo, LenderMainFrame::kCmdFindPatron,
    LenderMainFrame::kCmdLocationList, LenderMainFrame::kCmdChangeDueDates, LenderMainFrame::kCmdTriggers,
    LenderMainFrame::kCmdLoanOptions, LenderMainFrame::kCmdReturnOptions, LenderMainFrame::kCmdSwitchLoan,
    LenderMainFrame::kCmdSwitchReturn, LenderMainFrame::kCmdSwitchUser, LenderMainFrame::kCmdSwitchItem,
    LenderMainFrame::kCmdSwitchSearch, LenderMainFrame::kCmdEndSession, LenderMainFrame::kCmdNewUser,
    LenderMainFrame::kCmdDuplicateUser, LenderMainFrame::kCmdDeleteUser, LenderMainFrame::kCmdCatalogItem,
    LenderMainFrame::kCmdChangeItem, LenderMainFrame::kCmdRestoreItem, LenderMainFrame::kCmdProcessStatus,
    LenderMainFrame::kCmdLoanRenew, LenderMainFrame::kCmdOfflineLender, LenderMainFrame::kCmdFastLender,
    LenderMainFrame::kCmdCreateHold, LenderMainFrame::kCmdDeleteHolds, LenderMainFrame::kCmdDeleteHoldBarcode,
    LenderMainFrame::kCmdPrintHoldLetter, LenderMainFrame::kCmdPrintHoldWait, LenderMainFrame::kCmdStationReport,
    LenderMainFrame::kCmdShortLoan, LenderMainFrame::kCmdUnnamed1, LenderMainFrame::kCmdRrReport,
    LenderMainFrame::kCmdUnnamed2, LenderMainFrame::kCmdUserPayList, LenderMainFrame::kCmdUserPayTotal,
};

// Decides what belongs to the frame: HandlesCommand, the menu states and the message handler all
// ask here, so a new case in RunCommand also needs its id in the list above. The remote ids pass
// as a whole range; whether a library stands behind one is checked in IsLenderCommandEnabled.
bool IsLenderCommand(int command) {
    if (command >= LenderMainFrame::kCmdRemoteFirst && command <= LenderMainFrame::kCmdRemoteLast) return true;
    for (int id : kLenderCommands)
        if (id == command) return true;
    return false;
}

}  // namespace

LenderMainFrame *CurrentLenderFrame() { return g_frame; }

bool LenderMainFrame::HandlesCommand(int command) {
    return command == AToolBar::kPaneSizeId || IsLenderCommand(command);
}

// ---- The bars ----

std::string LenderFieldBar::Label() const { return Caption(Name(), "Label", Name()); }

void LenderFieldBar::FillButtons(std::vector<ToolBarButton> *list) {
    auto add = [list](int command, int style, int go, int width) {
        ToolBarButton b;
        b.command = command;
        b.style = style;
        b.go_button = go;
        b.width = width;
        // The position is the list's length before the entry is added, so it equals the entry's
        // index. An entry inserted between two others moves all that follow.
        b.position = int(list->size());
        list->push_back(b);
    };
    // The caption takes what its text needs; the edit holds a whole barcode of 14 digits and
    // more, the info field the loaded patron's or item's bar text.
    const std::string label = Label();
    int label_width = -1;
    if (UiApp *app = CurrentUi()) label_width = app->Backend().MeasureText(ControlFont(), label);
    // Without an interface, or when the text measures nothing, 7 pixels are taken for each
    // character: a label of 6 characters gives 42, and 54 with the margin of 12 added below.
    if (label_width <= 0) label_width = 7 * int(label.size());
    add(kBitmapFieldId, 8, 0, label_width + 12);
    add(0, 0, 0, 0);
    add(kExpandEditId, 8, 0, kEditWidth);
    add(go_, 0, 1, 0);
    add(0, 0, 0, 0);
    add(kInfoFieldId, 8, 0, kInfoWidth);
}

UiWindow *LenderFieldBar::Edit() const { return reinterpret_cast<UiWindow *>(ExpandEdit()); }

std::string LenderFieldBar::Typed() const {
    UiWindow *edit = Edit();
    std::string text = edit ? edit->Text() : "";
    // The zero becomes part of the string, CollapseBlanks then shortens the text in place, and the
    // resize cuts at the first zero. That drops both the added zero and the characters left over
    // behind the shortened text.
    text.push_back('\0');
    CollapseBlanks(text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// ---- Construction and teardown ----

LenderMainFrame::LenderMainFrame() : AMDIMainFrame(nullptr, kMenu) {
    // Set before any member is made, so code run by their constructors can already reach the frame
    // through CurrentLenderFrame().
    g_frame = this;
    if (AcceleratorTable *keys = FrameAccelerators()) {
        keys->AddKey(kCmdUserPayList, "VK_F12", false);
        keys->AddKey(kCmdUserPayTotal, "Alt+VK_F12", true);
    }
    context_ = std::make_unique<LenderContext>();
    // Registered before the settings and the pane stacks are made, so that they can find the
    // context from their constructors on. Whatever is added below may rely on it; whatever is
    // added above may not.
    SetCurrentLenderContext(context_.get());
    settings_ = std::make_unique<LenderSettings>();
    loan_ = std::make_unique<LoanPanes>();
    item_ = std::make_unique<ItemPanes>();
    // A registered maker replaces the standard patron panes. CreateTabTrees asks the same makers
    // for the patron tree, so the panes and the tree can be supplied together.
    patron_ = GetPatronPageMakers().panes ? GetPatronPageMakers().panes() : std::make_unique<PatronPanes>();
    return_ = std::make_unique<ReturnPanes>();
    rfid_ = std::make_unique<RfidReader>();
}

LenderMainFrame::~LenderMainFrame() {
    UnwireLenderPrinting();  // the print utility goes with the frame
    // The reverse of the construction: the pane stacks keep their row heights first.
    for (LenderPaneStack *stack : std::initializer_list<LenderPaneStack *>{loan_.get(), item_.get(), patron_.get(), return_.get()})
        if (stack) stack->SaveHeights();
    // The windows go while the trees, the pane stacks and the context that their messages may
    // reach still exist.
    if (Exists()) Destroy();
    trees_.clear();
    rfid_.reset();
    return_.reset();
    patron_.reset();
    item_.reset();
    loan_.reset();
    settings_.reset();
    // Unregistered before the reset, so nobody gets a context that is being destroyed. The
    // context's own destructor then finds another value in the pointer and leaves it.
    SetCurrentLenderContext(nullptr);
    context_.reset();
    if (g_frame == this) g_frame = nullptr;
}

// The order of the steps matters: the splitters bring the tab strip that the trees are made on,
// and the library is connected only when the bars and pages are there to show it. Any -1 ends the
// creation. Without FullMode() the splitters, bars and trees are left out, and the later steps
// have to cope with that.
int LenderMainFrame::OnCreate() {
    if (AMDIMainFrame::OnCreate() != 0) return -1;
    if (FullMode() && !CreateClientSplitters()) return -1;
    starting_ = true;
    SetBusy(1);  // siblings are answered "busy" until the set-up is done
    int started = StartSession();
    if (started < 0) return -1;
    if (FullMode() && !CreateLenderToolBars()) return -1;
    if (FullMode()) {
        AMainTabCtrl &strip = *main_tab_.Strip();
        strip.CreateImageList(kTabImages, 0);
        if (!CreateTabTrees()) return -1;
        strip.ActivateCurrentPage();
    }
    starting_ = false;
    SetBusy(0);
    // Only a session answered with 1 is connected at once, to the first library of the directory.
    // For any other answer that is not negative, or an empty directory, this step is skipped and
    // the frame still comes up.
    if (started == 1)
        if (const LibraryDirectory *directory = RequestDirectory(); directory && !directory->Libraries().empty())
            ConnectLibrary(directory->Libraries().front().code);
    ReadRemoteLibraries();
    BuildRemoteMenu();
    WireLenderPrinting();
    RefreshPrintTemplates();
    // The bars are made only in full mode, hence the tests for an edit.
    if (user_bar_.Edit()) RegisterView(user_bar_.Edit());
    if (item_bar_.Edit()) RegisterView(item_bar_.Edit());
    AutoStartSpooler();
    // Comes last because the states depend on the connection, the current page and the remote
    // libraries settled above.
    UpdateMenuStates();
    return 0;
}

bool LenderMainFrame::CreateClientSplitters() {
    // One row, two columns: the main tab view over an empty pane on the left, the two view
    // panes of every page's pane stack on the right.
    if (!navigation_.CreateStatic(&ClientWnd(), 1, ClientWnd().ClientRect())) return false;
    // The outer splitter is fitted to the client area by hand: each size message of the client
    // window moves it to the new rectangle.
    ClientWnd().On(UI_SIZE, [this](const UiEvent &) {
        navigation_.Move(ClientWnd().ClientRect());
        return int64_t(0);
    });
    navigation_.SetColumnInfo(0, 220, 0);
    if (!left_.CreateStatic(&navigation_, ASplitterWnd::PaneId(0, 0), {}) ||
        !views_.CreateStatic(&navigation_, ASplitterWnd::PaneId(0, 1), {})) {
        // Both inner splitters are children of navigation_, so destroying it takes back what has
        // been made so far. The later failures do the same.
        navigation_.Destroy();
        return false;
    }
    navigation_.RecalcLayout();
    if (!main_tab_.CreateView(&left_, ASplitterWnd::PaneId(0, 0), {}) || !left_.CreateView(1, 0, left_lower_)) {
        navigation_.Destroy();
        return false;
    }
    // The tab view gets the column's height less one pixel, at most 1000: a height of 600 gives
    // 599, one of 1300 gives 1000, and one of 0 gives 0 instead of -1. The empty pane below gets
    // what is left.
    left_.SetRowInfo(0, std::min(1000, std::max(left_.Rect().Height() - 1, 0)), 0);
    left_.RecalcLayout();
    left_.SetTreePane(&main_tab_);
    left_.SetLocked(true);
    main_tab_.Strip()->SetNavigationSplitter(&navigation_);
    auto upper = std::make_unique<AGenView>(), lower = std::make_unique<AGenView>();
    // The plain pointers are taken before the views are moved into the splitter, because upper and
    // lower are null afterwards and the stacks still need the windows.
    UiWindow *up = upper.get(), *low = lower.get();
    int upper_index = views_.CreatePaneView(0, 0, std::move(upper));
    int lower_index = views_.CreatePaneView(1, 0, std::move(lower));
    if (upper_index < 0 || lower_index < 0) {
        navigation_.Destroy();
        return false;
    }
    SetViewPanes(up, low);
    SetPaneSplitters(&navigation_, &left_, &views_, &main_tab_);
    // All stacks work on the same two panes, so only one of them can fill them at a time. Each is
    // told the window and the index CreatePaneView gave it; the null test passes over a stack that
    // does not exist.
    for (PaneStack *stack : std::initializer_list<PaneStack *>{loan_.get(), item_.get(), patron_.get(), return_.get(),
                                                               SearchPanesOf(this)}) {
        if (!stack) continue;
        stack->SetSplitter(&views_);
        stack->SetUpperPane(up, upper_index);
        stack->SetLowerPane(low, lower_index);
    }
    return true;
}

// Each field bar is followed by the bar with its commands: the patron's at 0 and 1, the item's at
// 2 and 3. The fields are made only once all four bars have been added. One failure makes the
// whole answer false, and OnCreate then gives up.
bool LenderMainFrame::CreateLenderToolBars() {
    user_commands_ = std::make_unique<AGeneralCommandsBar>("UserBarCommands");
    item_commands_ = std::make_unique<AGeneralCommandsBar>("LenderItemBarCommands");
    if (AddToolBar(0, &user_bar_, kUserBarId, false) != 1 || AddToolBar(1, user_commands_.get(), kUserCommandsId, true) != 1 ||
        AddToolBar(2, &item_bar_, kItemBarId, false) != 1 || AddToolBar(3, item_commands_.get(), kItemCommandsId, true) != 1)
        return false;
    for (LenderFieldBar *bar : {&user_bar_, &item_bar_}) {
        bar->ResizeButtons(40);
        if (!bar->CreateLabelField(bar->Label()) || !bar->CreateExpandEdit(bar->GoCommand(), 150, false) ||
            !bar->CreateInfoField())
            return false;
        bar->UpdateToolTip("ToolTip", bar->GoCommand());
    }
    UpdatePaneLayoutCommand();
    return true;
}

// Makes the five trees in page order. The strip gets a plain pointer while trees_ keeps the
// ownership, so a tree must stay in trees_ as long as the strip shows it. The position in trees_
// is the page number that Tree() looks up, so no page may be skipped. A failure returns at once
// and leaves the trees made before it.
bool LenderMainFrame::CreateTabTrees() {
    AMainTabCtrl &strip = *main_tab_.Strip();
    UiRect r = strip.ClientRect();
    // The margins are 4 pixels in width and 25 in height, with at least 1 left: a strip of 220 by
    // 600 gives 216 by 575, an empty one gives 1 by 1.
    UiRect area{0, 0, std::max(r.Width() - 4, 1), std::max(r.Height() - 25, 1)};
    trees_.clear();
    for (int page = 0; page < 5; ++page) {
        std::unique_ptr<ABaseSwitchTree> tree;
        if (page == kSearchPage) {
            auto search = std::make_unique<SearchTree>();
            if (!search->Create(&strip, kPages[page].tree_id, area)) return false;
            // The same stack that CreateClientSplitters gave the two view panes, so the splitters
            // must have been made before.
            search->SetPaneStack(SearchPanesOf(this));
            tree = std::move(search);
        } else if (page == kPatronPage && GetPatronPageMakers().tree) {
            // The patron tab's own tree lays out its nodes when it is made.
            tree = GetPatronPageMakers().tree();
            if (!tree->CreateTree(&strip, kPages[page].tree_id, area)) return false;
        } else if (page == kReturnPage) {
            auto returns = std::make_unique<ReturnTree>();
            if (!returns->Create(&strip, kPages[page].tree_id, area)) return false;
            tree = std::move(returns);
            tree->SelectCommand(0);
        } else if (page == kItemPage) {
            auto items = std::make_unique<ItemTree>();
            if (!items->Create(&strip, kPages[page].tree_id, area)) return false;
            tree = std::move(items);
            tree->SelectCommand(0);
        } else if (page == kLoanPage) {
            auto loan = std::make_unique<LoanTree>();
            if (!loan->Create(&strip, kPages[page].tree_id, area)) return false;
            tree = std::move(loan);
            tree->SelectCommand(0);
        } else {
            tree = std::make_unique<LenderTree>(kPages[page].name);
            if (!tree->CreateTree(&strip, kPages[page].tree_id, area)) return false;
            for (const NodeInfo &node : kNodes)
                if (node.page == page)
                    tree->InsertItem(Caption(kPages[page].name, node.key, node.key), node.command);
            tree->SelectCommand(0);
        }
        strip.AddPage(tree.get(), Caption("MainTab", kPages[page].name, kPages[page].name), page, false);
        trees_.push_back(std::move(tree));
    }
    return true;
}

const std::vector<std::string> &LenderMainFrame::ConstructionTrace() {
    // A written list and not a record of the run: a change of order in the constructor has to be
    // repeated here by hand.
    static const std::vector<std::string> order = {"LenderContext", "LenderSettings", "LoanPanes", "ItemPanes",
                                                   "PatronPanes",   "ReturnPanes",    "RfidReader"};
    return order;
}

// ---- Pages ----

ABaseSwitchTree *LenderMainFrame::Tree(int page) const {
    // A number out of range answers null, such as the -1 of CurrentPage() without a strip. So does
    // every page until its tree has been made.
    return page >= 0 && page < int(trees_.size()) ? trees_[size_t(page)].get() : nullptr;
}

int LenderMainFrame::CurrentPage() const {
    AMainTabCtrl *strip = main_tab_.Strip();
    return strip ? strip->CurrentPage() : -1;
}

int LenderMainFrame::SelectedNode(int page) const {
    ABaseSwitchTree *tree = Tree(page);
    // The -1 for a missing tree differs from every node number the commands compare with, and
    // SelectMainTabPage takes the same value to mean the present node.
    return tree ? tree->GetSelectedData() : -1;
}

void LenderMainFrame::RefreshTree() {
    if (LenderMainTabCtrl *strip = main_tab_.LenderStrip()) strip->RefreshTree();
}

void LenderMainFrame::ActivatePage() {
    if (AMainTabCtrl *strip = main_tab_.Strip()) strip->ActivateCurrentPage();
    RefreshTree();
}

// The node is the datum to select; -1 selects the page's present node once more, which lets
// RefreshMainTab show it anew. A page outside the five is ignored.
void LenderMainFrame::SelectMainTabPage(int page, int64_t node) {
    if (page < 0 || page > kSearchPage) return;
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return;
    // The page shows first; its bars and focus follow once the node asked for is selected.
    LenderMainTabCtrl *lender = main_tab_.LenderStrip();
    if (lender) lender->SetBusy(true);
    strip->SelectPage(page);
    strip->ActivateCurrentPage();
    if (lender) lender->SetBusy(false);
    // The page is read back from the strip and not taken from the argument, so the node is
    // selected in the tree that is really current if the strip did not switch.
    ABaseSwitchTree *tree = Tree(strip->CurrentPage());
    if (strip->CurrentPage() < 0 || !tree) return;
    tree->SelectCommand(node == -1 ? tree->GetSelectedData() : int(node));
    tree->Invalidate(tree->ClientRect());
    if (lender) lender->PageActivated();
}

void LenderMainFrame::RefreshMainTab() {
    AMainTabCtrl *strip = main_tab_.Strip();
    if (!strip) return;
    // Remembered before the strip is refreshed, since that may change the current page.
    int page = strip->CurrentPage();
    strip->LoadColors();
    // The trees are made once; the pages are shown anew and the remembered page selected.
    strip->RefreshCurrentPage();
    if (page >= 0) SelectMainTabPage(page, -1);
}

void LenderMainFrame::AddCustomizePages(int *first, int *count) {
    *first = kTabImages;
    *count = kTabImageCount;
}

void LenderMainFrame::CreateMainTabPages(std::vector<std::string> *names) {
    for (const PageInfo &page : kPages) names->push_back(page.name);
}

void LenderMainFrame::RegisterProgramWindows(void *receiver) {
    // The untyped pointer must be a vector of window pointers; the cast cannot check it. Bars that
    // were never made or are gone are not added.
    auto *list = static_cast<std::vector<UiWindow *> *>(receiver);
    if (!list) return;
    for (UiWindow *w : std::initializer_list<UiWindow *>{&user_bar_, &item_bar_, user_commands_.get(), item_commands_.get()})
        if (w && w->Exists()) list->push_back(w);
}

// ---- Library ----

std::string LenderMainFrame::GetTemplateLibrary() { return context_ ? context_->library : ""; }
std::string LenderMainFrame::GetServiceParameter() { return context_ ? context_->library : ""; }

// The context is written only after the request has succeeded, so -1 leaves the former library,
// its links and the connected flag as they were. The later steps read the new library from the
// context and not from the argument.
int LenderMainFrame::OnLibrarySelect(const std::string &code) {
    if (code.empty() || !context_) return -1;
    RequestC0101 &request = *RequestC0101::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, code, "BIB");
    LastRequestResult = out;
    // Stands before the error test, so messages that come with a successful reply are shown as
    // well.
    ShowServerMessages(this, out);
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return -1;
    }
    context_->library = code.substr(0, 5);
    server_version_ = request.ServerVersion();
    server_patch_ = request.ServerBuild();
    // IsLinked compares whole strings, so the codes are cut to 5 characters here and its callers
    // cut theirs the same way. Relations past the 200 slots are dropped.
    context_->linked.clear();
    for (int i = 0; i < request.RelationCount() && i < LenderContext::kLinkedSlots; ++i)
        context_->linked.push_back(request.Relation(i).substr(0, 5));
    ControlDates().SaveDisplayStyles(request.DateDisplayStyle(), request.TimeDisplayStyle());
    // Sent and not posted: the message carries a pointer to the library's characters, which has to
    // stay valid until it is handled.
    if (UiApp *app = CurrentUi())
        app->Send(this, kMsgConnectionText, 0, reinterpret_cast<int64_t>(context_->library.c_str()));
    // Set before UpdateMenuStates below, which enables the commands of NeedsConnection() by this
    // flag.
    context_->connected = true;
    // The bars' edits read the auto-input rules of the library.
    if (auto *edit = user_bar_.ExpandEdit()) edit->ApplyAutoInput("AutoInputUserId", context_->library.c_str(), 0);
    if (auto *edit = item_bar_.ExpandEdit()) edit->ApplyAutoInput("AutoInputItemBarcode", context_->library.c_str(), 2);
    UpdateMenuStates();
    return 1;
}

void LenderMainFrame::OnLibraryChanged() {
    // The argument refers to the very string that OnLibrarySelect assigns. That works because the
    // assignment goes through substr, which makes a copy first.
    if (context_ && context_->IsLibrarySet()) OnLibrarySelect(context_->library);
}

int64_t LenderMainFrame::OnWindowClosed(int64_t, int64_t) {
    if (!context_) return 1;
    // Emptied before the refresh is sent, so that the pages and menus are renewed for a desk
    // without a library. The linked codes stay, which is why OnSiblingRequest asks IsLibrarySet()
    // before IsLinked().
    context_->library.clear();
    context_->connected = false;
    if (UiApp *app = CurrentUi()) {
        app->Send(this, kMsgRefresh);
        static const char kEmpty[] = "";
        app->Send(this, kMsgConnectionText, 0, reinterpret_cast<int64_t>(kEmpty));
    }
    UpdateMenuStates();
    return 1;
}

int LenderMainFrame::OnRefresh() {
    if (context_) {
        // Patron and item go before the page is activated, because the views fill themselves from
        // the context and would otherwise show the old ones again.
        context_->ClearPatron();
        context_->ClearItem();
    }
    ClearTabOverviews();
    ActivatePage();
    UpdateMenuStates();
    return 1;
}

// ---- Menu ----

bool LenderMainFrame::OnUpdateFrameCommand(int command) {
    // The services need a library.
    return context_ && context_->IsLibrarySet() && command >= kCmdServiceFirst && command <= kCmdServiceLast;
}

// The single gate for the menu, the bar buttons and RunCommand. The tests go from the general to
// the particular: commands of others are left to the framework, those that need a connection are
// answered by it alone, and only the rest look at page, patron and typed text. A command of the
// frame without a rule is enabled.
bool LenderMainFrame::IsLenderCommandEnabled(int command) {
    if (!IsLenderCommand(command)) return IsCommandEnabled(command);
    if (!context_) return false;
    const LenderContext &c = *context_;
    int page = CurrentPage();
    if (NeedsConnection(command)) return c.connected;
    switch (command) {
    case kCmdEndSession: return c.IsLibrarySet();
    case kCmdDuplicateUser:
    case kCmdDeleteUser: return c.connected && page == kPatronPage && c.IsPatronLoaded();
    case kCmdSwitchItem:
        // On the loan page the command is off while node 3 is selected; on the other pages the
        // node does not matter.
        return GetMainPane() && Tree(page) && (page != kLoanPage || SelectedNode(kLoanPage) != 3);
    case kCmdUserPayList:
        return GetMainPane() && Tree(page) && page == kLoanPage && c.IsPatronLoaded() && SelectedNode(kLoanPage) == 1;
    case kCmdUserPayTotal:
        return ((page == kLoanPage || page == kPatronPage) && c.IsPatronLoaded()) ||
               (page == kReturnPage && settings_ && settings_->ReturnSessionHasPatron());
    case kCmdPatronGo: return c.IsLibrarySet() && !user_bar_.Typed().empty();
    case kCmdItemGo: return c.IsLibrarySet() && !item_bar_.Typed().empty();
    case kCmdFindPatron: return c.IsLibrarySet() && (page == kLoanPage || page == kPatronPage);
    case kCmdLocationList:
        return c.IsLibrarySet() && (page == kLoanPage || page == kReturnPage || page == kItemPage);
    default: break;
    }
    // The offset into the range is the index into remote_: with 3 libraries the first three ids
    // are enabled and the fourth is not. The range test comes first, so the offset cannot be
    // negative when it is converted.
    if (command >= kCmdRemoteFirst && command <= kCmdRemoteLast)
        return !override_active_ && size_t(command - kCmdRemoteFirst) < remote_.size();
    return true;
}

void LenderMainFrame::UpdateMenuStates() {
    // The patron popup's fifth entry: the remote registration, one item per library, grayed
    // without libraries.
    auto remote = [this](UiMenu &shown) {
        // A menu with fewer popups or entries is left untouched instead of being read past its
        // end.
        if (shown.items.size() <= 2 || !shown.items[2].popup || shown.items[2].popup->items.size() <= 4) return;
        UiMenu::Item &entry = shown.items[2].popup->items[4];
        if (remote_popup_) {
            // A fresh copy for each update: the gray flags set below would otherwise stay in
            // remote_popup_ after the override has ended.
            entry.popup = std::make_shared<UiMenu>(*remote_popup_);
            entry.flags |= MF_POPUP;
            for (UiMenu::Item &item : entry.popup->items)
                if (override_active_) item.flags |= MF_GRAYED;
        }
        if (remote_.empty() || override_active_) entry.flags |= MF_GRAYED;
        else entry.flags &= ~MF_GRAYED;
    };
    // The menu is worked out from IsLenderCommandEnabled, with the remote entry adjusted by the
    // function above. The bars follow only when this answers true.
    if (!ShowMenuStates(
            shown_menu_, [](int id) { return IsLenderCommand(id); },
            [this](int id) { return IsLenderCommandEnabled(id); }, remote))
        return;
    UpdateCommandBarStates();
}

void LenderMainFrame::UpdateCommandBarStates() {
    // The command bars' buttons follow their commands as the menu items do.
    for (AToolBar *bar : {static_cast<AToolBar *>(user_commands_.get()), static_cast<AToolBar *>(item_commands_.get())})
        if (bar && bar->Exists()) bar->EnableButtons([this](int command) { return IsLenderCommandEnabled(command); });
}

void LenderMainFrame::OnMenusReloaded() {
    // Built before the states are updated, since the update copies the remote popup into the shown
    // menu.
    BuildRemoteMenu();
    UpdateMenuStates();
}

// The enabling is tested again because commands also come from the Return key and from this class
// itself, where no grayed menu item holds them back. A caller that goes through a Go command must
// therefore fill the edit first: with an empty edit the command is disabled and nothing happens,
// without any message.
void LenderMainFrame::RunCommand(int command) {
    if (!IsLenderCommandEnabled(command)) return;
    switch (command) {
    case kCmdPatronGo: OnPatronEntered(); break;
    case kCmdItemGo: OnItemEntered(); break;
    case kCmdFindPatron: OnFindPatron(); break;
    case kCmdLocationList: OnLocationList(); break;
    // Loan and return start at their node 0, while the patron, item and search pages keep the node
    // last selected, which is what -1 asks for.
    case kCmdSwitchLoan: SelectMainTabPage(kLoanPage, 0); break;
    case kCmdSwitchReturn: SelectMainTabPage(kReturnPage, 0); break;
    case kCmdSwitchUser: SelectMainTabPage(kPatronPage, -1); break;
    case kCmdSwitchItem: SelectMainTabPage(kItemPage, -1); break;
    case kCmdSwitchSearch: SelectMainTabPage(kSearchPage, -1); break;
    case kCmdEndSession: OnEndSession(); break;
    case kCmdNewUser: OnNewPatron(); break;
    case kCmdDuplicateUser: OnDuplicatePatron(); break;
    case kCmdDeleteUser: OnDeletePatron(); break;
    case kCmdProcessStatus: ShowItemProcessStatusDialog(this, context_->library); break;
    case kCmdStationReport: RunStationReport(this); break;
    case kCmdOfflineLender: RunOfflineLender(this); break;
    case kCmdTriggers: RunTriggersListDialog(this, context_->library); break;
    // Offered only on the loan page with a patron loaded. It moves to the patron page's node 1,
    // and the patron goes along because the context is shared by all pages.
    case kCmdUserPayList: SelectMainTabPage(kPatronPage, 1); break;
    case kCmdUserPayTotal: OnPayTotal(); break;
    case kCmdLoanOptions: RunLoanOptions(this); break;
    case kCmdReturnOptions: RunReturnOptions(this); break;
    case kCmdChangeDueDates: RunChangeDueDates(this); break;
    case kCmdChangeItem: RunChangeItemInput(this, 0); break;
    case kCmdRestoreItem: RunChangeItemInput(this, 1); break;  // opens no dialog
    case kCmdLoanRenew: RunUtilLoanRenewLoop(this); break;
    case kCmdShortLoan:
    case kCmdUnnamed1:
    case kCmdRrReport:
    case kCmdUnnamed2: break;  // no action of Lender's own
    case kCmdFastLender: RunFastLender(this); break;
    case kCmdDeleteHolds: RunHoldDeleteUtilityOf(this, 0); break;
    case kCmdDeleteHoldBarcode: RunHoldDeleteUtilityOf(this, 1); break;
    case kCmdPrintHoldWait: RunHoldListUtilityOf(this, 0); break;
    case kCmdPrintHoldLetter: RunHoldListUtilityOf(this, 1); break;
    case kCmdCreateHold: RunHoldCreationUtility(this); break;
    case kCmdCatalogItem: OnCatalogItem(); break;
    default:
        if (command >= kCmdRemoteFirst && command <= kCmdRemoteLast) {
            RegisterRemotePatron(command);
            break;
        }
        break;
    }
    if (RefreshesTree(command)) RefreshTree();
    // Runs after every command that was carried out, since many of them change the page, the
    // patron or the item that the states depend on.
    UpdateMenuStates();
}

// ---- Messages ----

int64_t LenderMainFrame::OnMessage(const UiEvent &event) {
    // The frame's own commands are taken out before the framework's handling at the end, so they
    // are not carried out twice.
    if (RunDeskCommand(
            event, views_, [](int id) { return IsLenderCommand(id); }, [this](int id) { RunCommand(id); }))
        return 0;
    switch (event.message) {
    case kMsgSiblingRequest:
        return OnSiblingRequest(int(event.wparam), event.lparam ? reinterpret_cast<const char *>(event.lparam) : "");
    case kMsgOpenFromSibling: {
        // Taken over and emptied before the record is opened: the opening can show messages, and a
        // further sibling request that arrives meanwhile writes sibling_text_ anew.
        std::string text = sibling_text_;
        sibling_text_.clear();
        OnOpenFromSibling(int(event.wparam), text);
        return 0;
    }
    case kMsgRefresh: return OnRefresh();
    default: break;
    }
    return AMDIMainFrame::OnMessage(event);
}

// ---- Entry routing ----

void LenderMainFrame::FocusEdit(LenderFieldBar &bar) {
    if (UiApp *app = CurrentUi(); app && bar.Edit()) app->SetFocus(bar.Edit());
}

void LenderMainFrame::EmptyEdit(LenderFieldBar &bar) {
    if (UiWindow *edit = bar.Edit()) edit->SetText("");
}

void LenderMainFrame::SetEditText(LenderFieldBar &bar, const std::string &text) {
    if (UiWindow *edit = bar.Edit()) edit->SetText(text);
}

void LenderMainFrame::OnReturnKey() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    for (LenderFieldBar *bar : {&user_bar_, &item_bar_}) {
        // The test for a null focus is needed because a bar without an edit would otherwise match
        // when nothing has the focus. Return pressed outside the two edits does nothing here.
        if (!focus || focus != bar->Edit()) continue;
        bool patron = bar == &user_bar_;
        if (rfid_ && context_) {
            UiRfidEdit edit(*bar->Edit());
            // When the reader answers true the key is used up and the Go command is not run.
            if (rfid_->FillEditFromTag(edit, context_->library, patron)) return;
        }
        RunCommand(bar->GoCommand());
        return;
    }
}

// Shared by OnPatronEntered and OnItemEntered, which have tested the context and the text.
// LoadPatron keeps the former patron on failure, so the patron is cleared here; otherwise an item
// could go to somebody whose key is no longer in the edit.
bool LenderMainFrame::LoadTypedPatron(const std::string &text, bool focus_item) {
    bool loaded = context_->LoadPatron(this, context_->library, text) == 0;
    if (!loaded) {
        EmptyEdit(user_bar_);
        FocusEdit(user_bar_);
        context_->ClearPatron();
    } else if (focus_item) {
        FocusEdit(item_bar_);
    }
    // Serves both outcomes: after a failure the patron is cleared, so the empty bar text blanks
    // the field.
    user_bar_.SetInfoText(context_->patronBarText);
    RefreshTree();
    return loaded;
}

void LenderMainFrame::OnPatronEntered() {
    if (!context_ || !context_->IsLibrarySet()) return;
    std::string text = user_bar_.Typed();
    if (text.empty()) return;
    user_bar_.SetInfoText("");
    // The page decides: on the loan page the focus moves on to the item edit after a success, on
    // the patron page the former patron is dropped before the request and the focus stays. On the
    // other pages the text is not looked up.
    int page = CurrentPage();
    if (page == kLoanPage) {
        LoadTypedPatron(text, true);
    } else if (page == kPatronPage) {
        context_->ClearPatron();
        LoadTypedPatron(text, false);
    }
    UpdateMenuStates();
}

void LenderMainFrame::OnCatalogItem() {
    std::string barcode;
    if (RunCatalogDoc(this, nullptr, &barcode) != 1 || barcode.empty()) {
        FocusEdit(item_bar_);
        return;
    }
    // The page is switched first because OnItemEntered acts by the current page; called on the
    // loan page it would lend the new item. The barcode then takes the same way as a typed one.
    SelectMainTabPage(kItemPage, -1);
    SetEditText(item_bar_, barcode);
    OnItemEntered();
}

// The current page decides what an entered item means: it is lent on the loan page, returned on
// the return page and shown on the item page. In each case FindItem must first put it into the
// context. After a failed look-up the edit is emptied and gets the focus for the next try.
void LenderMainFrame::OnItemEntered() {
    if (!context_ || !context_->IsLibrarySet()) return;
    std::string patron = user_bar_.Typed();
    std::string text = item_bar_.Typed();
    if (text.empty()) return;
    item_bar_.SetInfoText("");
    // The reset lasts beyond this item, since the context writes filterType back to the settings
    // when it ends.
    context_->filterType = 1;
    int page = CurrentPage();
    if (AMainTabCtrl *strip = main_tab_.Strip(); strip && page >= 0) strip->SelectPage(page);
    const std::string &library = context_->library;
    switch (page) {
    case kLoanPage:
        // The key kept at the last load is compared with the edit, so a patron typed without
        // pressing Go is still loaded before the loan, and an emptied edit drops the patron. An
        // unchanged text costs no request.
        if (patron != context_->patronKey) {
            user_bar_.SetInfoText("");
            if (patron.empty()) context_->ClearPatron();
            else LoadTypedPatron(patron, true);
        }
        // No patron means that the item is not even looked up. This also catches a LoadTypedPatron
        // that failed just above, because it clears the patron.
        if (!context_->IsPatronLoaded()) break;
        if (context_->FindItem(this, library, text) != 0) {
            EmptyEdit(item_bar_);
            FocusEdit(item_bar_);
            break;
        }
        item_bar_.SetInfoText(context_->itemBarText);
        if (SelectedNode(kLoanPage) != 1) RefreshTree();
        // Takes no arguments, so the patron and the item have to be settled in the context before
        // this call.
        loan_->LoanItem();
        break;
    case kReturnPage:
        if (context_->FindItem(this, library, text) != 0) {
            EmptyEdit(item_bar_);
            FocusEdit(item_bar_);
            break;
        }
        item_bar_.SetInfoText(context_->itemBarText);
        if (SelectedNode(kReturnPage) != 1) RefreshTree();
        return_->ReturnItem();
        break;
    case kItemPage:
        if (context_->FindItem(this, library, text) != 0) {
            // Only the item page drops the former item when the look-up fails, so the info field
            // and the tree below are renewed empty. The loan and return pages leave the switch at
            // that point and keep it.
            context_->ClearItem();
            EmptyEdit(item_bar_);
            FocusEdit(item_bar_);
        }
        item_bar_.SetInfoText(context_->itemBarText);
        RefreshTree();
        break;
    default: break;
    }
    // The item page's overview names the library and the item's record.
    std::string overview = context_->IsItemLoaded() ? library + "," + std::to_string(context_->docNumber) : "";
    SetTabOverview(main_tab_.Strip(), overview, context_->IsItemLoaded() ? &context_->docNumber : nullptr, 0,
                   kItemPage);
    UpdateMenuStates();
}

void LenderMainFrame::OnFindPatron() {
    char id[101] = {}, barcode[101] = {}, name[201] = {}, fourth[201] = {};
    int answer = ShowUserList(this, context_->library, false, false, -1, -1, id, barcode, name, fourth,
                              context_->patronId.c_str(), context_->patronBarcode.c_str(),
                              context_->patronName.c_str(), true);
    // An answer of 10 asks for a new patron, 1 takes the chosen one, and 11 takes it and goes on
    // to its deletion. Any other answer, or an empty id, only returns the focus.
    if (answer == 10) {
        RunCommand(kCmdNewUser);
        return;
    }
    if ((answer == 1 || answer == 11) && id[0]) {
        SetEditText(user_bar_, id);
        RunCommand(kCmdPatronGo);
        // The Go command must have loaded the patron by now: the deletion is enabled only on the
        // patron page with a patron in the context, and RunCommand passes over it otherwise.
        if (answer == 11) RunCommand(kCmdDeleteUser);
        return;
    }
    FocusEdit(user_bar_);
}

// The callers use mode 0 for a new patron, 2 for a copy and 3 for a deletion, and take the answer
// 1 as done. Barcode and name are received but not passed on; new_id may be null when the id is of
// no interest.
int LenderMainFrame::RunUserForm(int mode, const std::string &id, std::string *new_id) {
    char id_out[101] = {}, barcode[101] = {}, name[201] = {};
    int shown = 0;
    int answer = ShowUserForm(this, mode, context_->library, id, id_out, barcode, name, &shown);
    if (new_id) *new_id = id_out;
    return answer;
}

// The callers have made sure that the id contains a number, since an empty edit would disable the
// Go command. An id of "123" is entered as "00000000123!". The page is selected first because
// OnPatronEntered acts by the current page.
void LenderMainFrame::AfterNewPatron(const std::string &id) {
    SelectMainTabPage(kPatronPage, 10);
    SetEditText(user_bar_, LenderContext::PatronIdOf(id));
    RunCommand(kCmdPatronGo);
}

void LenderMainFrame::OnNewPatron() {
    char fast[4] = {};
    ReadProgramSetting("Patron", "FastPatronRegistration", "N", fast, sizeof fast, 1, true);
    std::string id;
    int answer = 0;
    if (fast[0] == 'Y' || fast[0] == 'y') {
        const auto &registration = GetLoanPatronDialogs().fastRegistration;
        if (!registration) {
            RunMissingDialog("FastPatronRegistration");
            FocusEdit(user_bar_);
            return;
        }
        answer = registration(this, context_->library, &id);
    } else {
        answer = RunUserForm(0, "", &id);
    }
    // Either way of registering must answer 1 and give an id that begins with a number after any
    // blanks; an id such as "abc" is treated like a cancelled form.
    if (answer != 1 || LenderContext::PatronIdOf(id).empty()) {
        FocusEdit(user_bar_);
        return;
    }
    AfterNewPatron(id);
}

void LenderMainFrame::OnDuplicatePatron() {
    std::string id;
    if (RunUserForm(2, context_->patronId, &id) != 1 || LenderContext::PatronIdOf(id).empty()) {
        FocusEdit(user_bar_);
        return;
    }
    AfterNewPatron(id);
}

void LenderMainFrame::OnDeletePatron() {
    if (RunUserForm(3, context_->patronId, nullptr) != 1) {
        FocusEdit(user_bar_);
        return;
    }
    // Cleared before the page is activated, so the views are not filled again with the deleted
    // patron.
    context_->ClearPatron();
    user_bar_.SetEditTexts("", "");
    ActivatePage();
}

void LenderMainFrame::OnLocationList() {
    RunMissingDialog("LocationListDialog");
    FocusEdit(item_bar_);
}

void LenderMainFrame::OnEndSession() {
    AMainTabCtrl *strip = main_tab_.Strip();
    int page = CurrentPage();
    if (!strip || page < 0 || !strip->GetPageWindow(page)) return;
    // The loan and return pages end the session held by their panes, the patron and item pages
    // clear their part of the context. The search page has nothing to end and is only activated
    // again below.
    switch (page) {
    case kLoanPage:
        loan_->CancelUser();
        SetTabOverview(strip, "", nullptr, 0, kLoanPage);
        break;
    case kReturnPage:
        return_->ClearSession();
        SetTabOverview(strip, "", nullptr, 0, kReturnPage);
        break;
    case kPatronPage: context_->ClearPatron(); break;
    case kItemPage:
        context_->ClearItem();
        SetTabOverview(strip, "", nullptr, 0, kItemPage);
        break;
    default: break;
    }
    ActivatePage();
}

void LenderMainFrame::OnPayTotal() {
    int page = CurrentPage();
    // Node 1 of the page is required here in addition to the conditions under which the command is
    // enabled; on another node nothing happens.
    if (!Tree(page) || SelectedNode(page) != 1) return;
    if (page == kPatronPage) patron_->PayTotal();
    else if (page == kLoanPage) loan_->PayTotal();
    else if (page == kReturnPage) return_->PayTotal();
}

// ---- Records opened for the search views and the siblings ----

int32_t LenderMainFrame::AdmDocument(const std::string &library, int32_t document) {
    // Finds the number in the current library that belongs to a document of another one. Since 0
    // stands for failure, an answer of 1 with the number 0 fails as well, and callers must stop on
    // 0.
    int32_t adm = 0;
    if (GetAdmRecordNumber(context_->library, document, library, &adm) != 1 || adm == 0) {
        FocusEdit(item_bar_);
        return 0;
    }
    return adm;
}

void LenderMainFrame::OpenItem(int32_t document, int32_t sequence) {
    RequestC0461 &request = *RequestC0461::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // A sequence above 0 asks for exactly that item; 0, as the search views and the '*' request
    // pass it, asks by the document and gives the item sort type along.
    if (sequence > 0) request.ByRecKey(out, context_->library, document, sequence);
    else request.ByDocNo(out, context_->library, document, context_->itemSortType);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        FocusEdit(item_bar_);
        return;
    }
    // Copied at once, because the request object is shared: the page switch and the look-up that
    // follow can send it again and replace the reply.
    std::string barcode = request.Barcode();
    context_->ClearItem();
    SelectMainTabPage(kItemPage, 0);
    SetEditText(item_bar_, barcode);
    // The item is looked up a second time by its barcode, so that the info field, the tree and the
    // overview come out just as for a typed one. Without a barcode in the edit the command stays
    // disabled.
    RunCommand(kCmdItemGo);
}

void LenderMainFrame::OpenSearchRecord(void *buffer, const std::string &reference, int mode) {
    if (mode != 0 || !context_) return;
    // The search views pass the record's library (5 characters, then its base) and its number.
    LibraryDocument record;
    if (buffer) record.library = std::string(static_cast<const char *>(buffer)).substr(0, 5);
    record.document = int32_t(std::atol(reference.c_str()));
    if (!context_->IsLibrarySet()) {
        ShowMessage(this, "DdeLenderNoPermission", "");
        return;
    }
    int32_t document = record.document;
    // A record of the current library keeps its number, one of a linked library is translated to
    // the current library's number, and one of any other library is refused with a message.
    if (record.library != context_->library) {
        if (!context_->IsLinked(record.library)) {
            ShowMessage(this, "DdeLenderNoPermission", "");
            return;
        }
        document = AdmDocument(record.library, record.document);
        if (document == 0) return;
    }
    OpenItem(document, 0);
}

// Only tests the request and answers it; the record is opened later by the posted message, so the
// sibling does not wait for requests and dialogs. The answer 0 means accepted and -5 refused for
// the library's sake.
int LenderMainFrame::OnSiblingRequest(int command, const std::string &text) {
    // The text is read by position; one longer than the shared buffer's 1000 bytes is no
    // sibling's request.
    if (text.size() > 1000) return kSiblingFailed;
    if (command != ')' && command != '*' && command != '+') return kSiblingFailed;
    if (!context_) return -5;
    std::string library = text.substr(0, 5);
    bool accepted = false;
    // The commands ')' and '+' must name the current library itself. The command '*' must name a
    // linked one, because its document number is translated before it is opened.
    if (command == ')' || command == '+') accepted = context_->IsLibrarySet() && library == context_->library;
    else accepted = context_->IsLibrarySet() && context_->IsLinked(library);
    if (!accepted) return -5;
    // The posted message carries only the command; the text waits here until OnMessage picks it
    // up.
    sibling_text_ = text;
    if (UiApp *app = CurrentUi()) app->Post(this, kMsgOpenFromSibling, command, 0);
    return 0;
}

void LenderMainFrame::OnOpenFromSibling(int command, const std::string &text) {
    // Brought forward as a sibling's activation (command 0) would: the request came from there.
    SetMinimised(false);
    Show(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
    LibraryDocument record;
    int32_t document = 0, sequence = 0;
    // For ')' the text gives document and item, so exactly that item is opened. For '*' the
    // sequence stays 0 and OpenItem asks by the translated document. The patron's '+' returns on
    // its own and never reaches OpenItem.
    switch (command) {
    case ')':
        ParseLibraryDocumentItem(&record, text.c_str());
        document = record.document;
        sequence = record.item;
        break;
    case '*':
        ParseLibraryDocument(&record, text.c_str());
        document = AdmDocument(record.library, record.document);
        if (document == 0) return;
        break;
    case '+': {
        LibraryText patron;
        SplitLibraryText(&patron, text.c_str());
        // Tested again because the library can have been closed between the posting and the
        // handling of the message. In that case the patron part is emptied instead of looked up.
        if (context_->IsLibrarySet()) {
            SelectMainTabPage(kPatronPage, 0);
            SetEditText(user_bar_, patron.rest);
            RunCommand(kCmdPatronGo);
            FocusEdit(item_bar_);
        } else {
            user_bar_.SetEditTexts("", "");
            FocusEdit(user_bar_);
            context_->ClearPatron();
        }
        return;
    }
    default: FocusEdit(item_bar_); return;
    }
    OpenItem(document, sequence);
}
