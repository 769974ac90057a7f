// The item tab's tree and item views (item_views.h).
#include "apps/lender/desk/item_views.h"
#include "apps/lender/desk/hold_creation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "apps/lender/desk/item_panes.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/renewals.h"
#include "client/controls/tab_browser.h"
#include "client/core/encoding.h"
#include "client/dialogs/input_dialogs.h"
#include "client/dialogs/server_call.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/shared/record_requests.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

namespace {

// Fills the item tree and the item views from the current lender context and runs the commands on
// the current item. The context gives library, document number and item sequence; a shared request
// object fetches the data, the outcome goes to LastRequestResult, and the text is loaded into the
// view's tab browser. A tree node's command is its page number, which is also the pane entry it
// opens. Most button handlers go ahead only if their button is usable and an item is loaded. Those
// that change or print something clear the view's overview text once the request has succeeded.
bool usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

LenderContext *context() { return CurrentLenderContext(); }
std::string library() { return context() ? context()->library : std::string(); }
// An item without a library counts as not loaded. Callers that passed this test may use context()
// without a null check.
bool itemLoaded() { return context() && context()->IsItemLoaded() && !library().empty(); }

// The current item as a command takes it, kept while the command runs.
struct CurrentItem {
    std::string library;
    int32_t docNumber = 0, itemSequence = 0;
};
CurrentItem current() {
    const LenderContext *c = context();
    return c ? CurrentItem{c->library, c->docNumber, c->itemSequence} : CurrentItem{};
}

// The pages of the item tab: page, caption key, C0460 text index (0-based, -1 none).
struct PageInfo {
    int page;
    const char *key;
    int text;
};
// Rows are found by page number, so their order is free. Pages 3 and 4 have no row and therefore
// no caption key and text index -1.
constexpr PageInfo kPageInfo[] = {
    {0, "ItemsList", 8}, {9, "AllHistory", -1}, {1, "Item", 10},      {2, "Hold", 11},
    {8, "Loan", 13},     {5, "History", 15},    {6, "LenderSummary", 16}, {7, "BibInfo", 9},
    {10, "DocTriggerList", -1},
};

// The nodes in insertion order: page, parent page (-1 root).
struct NodeInfo {
    int page, parent;
};
// A parent must stand before its children, because Create looks for it among the nodes already
// made: {9, 0} finds page 0 from the first row.
constexpr NodeInfo kNodes[] = {{0, -1}, {9, 0}, {1, -1}, {2, 1}, {8, 1}, {5, 1}, {7, -1}, {10, -1}};

const PageInfo *pageInfo(int page) {
    for (const PageInfo &p : kPageInfo)
        if (p.page == page) return &p;
    return nullptr;
}

// The file a print request named, printed on the current library.
void fetchAndPrint(const std::string &lib, const std::string &file) {
    if (file.empty()) return;
    if (PrintUtility *print = LenderPrintUtility())
        print->FetchAndPrint(lib, file, true);
    else
        std::fprintf(stderr, "lender: no print utility for %s\n", file.c_str());
}

// The printout has to be selected first, since the parameters are then taken from the same print
// utility. Without a utility they are default-constructed.
RequestPrintParams selectPrintout(const std::string &name) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) return {};
    print->SelectPrintoutParams(name);
    return LenderPrintParams(*print);
}

void clearOverview(ABaseFormView *view) { view->SetOverviewText("", nullptr, 0); }

}  // namespace

// ---- The tree ----

const char *ItemTree::CaptionKey(int page) {
    const PageInfo *p = pageInfo(page);
    return p ? p->key : nullptr;
}

int ItemTree::TextIndex(int page) {
    const PageInfo *p = pageInfo(page);
    return p ? p->text : -1;
}

// Nodes go in with empty text, and RefreshItems writes the captions at the end. Each node's
// command is its page, which is how RefreshItems and OnItemActivated recognise it later.
bool ItemTree::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    std::vector<std::pair<int, int>> made;  // {page, item}
    for (const NodeInfo &node : kNodes) {
        // Stays -1 for a root node, and also for a child whose parent could not be inserted, which
        // then goes in with -1 like a root.
        int parentItem = -1;
        for (auto &m : made)
            if (m.first == node.parent) parentItem = m.second;
        int item = InsertItem("", node.page, parentItem);
        if (item < 0) continue;
        made.push_back({node.page, item});
        if (node.parent < 0) {
            // The item is changed as a copy and has no effect until SetTreeItem writes it back.
            UiTreeItem t = TreeItems()[size_t(item)];
            t.bold = true;
            t.state |= 0x10;
            SetTreeItem(item, t);
        }
    }
    // Expanding waits until all nodes are in, since only then does ChildrenOf tell which roots
    // have children.
    if (UiApp *app = CurrentUi())
        for (int root : RootItems())
            if (!ChildrenOf(root).empty()) app->ExpandTreeItem(this, root);
    if (LenderMainFrame *frame = CurrentLenderFrame()) frame->Items().Load(kPages, "ItemTree");
    RefreshItems();
    return true;
}

// Rewrites every caption, with the item's own text behind it where there is one. Without a loaded
// item, or after a failed request, the texts stay empty and the plain captions are still written,
// so nothing of the previous item remains in the tree.
void ItemTree::RefreshItems() {
    std::string texts[kPages];
    LenderContext *c = context();
    if (c && c->IsItemLoaded()) {
        RequestC0460 &tree = *RequestC0460::Instance();
        RequestResult out;
        ServerWaitScope wait;
        tree.Item(out, c->library, c->docNumber, c->itemSequence);
        wait.End();
        LastRequestResult = out;
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
        } else {
            // Page 5, for example, has text index 15 and gets Decoration(15); page 9 has -1 and
            // keeps an empty text.
            for (int page = 0; page < kPages; ++page)
                if (TextIndex(page) >= 0) texts[page] = tree.Decoration(TextIndex(page));
        }
    }
    // Roots and their direct children are enough because kNodes has two levels; a third level
    // would need a deeper walk here.
    std::vector<int> items;
    for (int root : RootItems()) {
        items.push_back(root);
        for (int child : ChildrenOf(root)) items.push_back(child);
    }
    for (int item : items) {
        const int page = ItemCommand(item);
        // Remains as the visible text when a node's page has no caption key.
        std::string text = "???";
        if (const char *key = CaptionKey(page)) {
            std::string caption = LoadItemCaption(page, "ItemTree", key);
            text = caption + " " + (page >= 0 && page < kPages ? texts[page] : std::string());
        }
        UiTreeItem t = TreeItems()[size_t(item)];
        // The caption is put together as UTF-8, while the tree item takes ANSI text.
        t.text = Utf8ToAnsi(text.c_str());
        SetTreeItem(item, t);
    }
}

// The same number picks the operation and serves as its pane entry, so renumbering a page also
// means changing kPageInfo, kNodes and these cases. A command without a case shows nothing, but
// the tree is still repainted.
void ItemTree::OnItemActivated(int item, int command) {
    if (item < 0) return;
    LenderMainFrame *frame = CurrentLenderFrame();
    if (!frame) return;
    ItemPanes &panes = frame->Items();
    switch (command) {
    case 0: panes.ShowItemList(command); break;
    case 1: panes.ShowItemExpandItem(command); break;
    case 2: panes.ShowItemHolds(command); break;
    case 5: panes.ShowItemHistory(command); break;
    case 6: panes.ShowCirculationSummary(command); break;
    case 7: panes.ShowBibInfo(command); break;
    case 8: panes.ShowItemLoan(command); break;
    case 9: panes.ShowDocumentHistory(command); break;
    case 10: panes.ShowTriggers(command); break;
    default: break;
    }
    Invalidate(ClientRect());
}

// ---- The lost-item sequence ----

int RunItemLost(UiWindow *owner, const std::string &lib, int32_t docNumber, int32_t itemSequence) {
    // Returns 1 once the server has accepted the loss, even if the bill was given up afterwards,
    // and 0 if the user cancelled or a request failed before that. Callers use the 1 to clear
    // their overview.
    if (ShowMessage(owner, "ConfirmLoanLost", "") != 1) return 0;
    RequestC0450 &bill = *RequestC0450::Instance();
    // Fetches the proposed replacement sum and changes nothing on the loan yet.
    if (CallServer(owner, [&](RequestResult &out) { bill.Get(out, lib, docNumber, itemSequence); }) != 0) return 0;
    double amount = bill.ReplacementSum();
    const LenderContext *c = context();
    // The amount is asked only when the context has manualReplacement set; otherwise the server's
    // sum is used as it came. Cancelling here still leaves the loan untouched, because Lost is
    // sent afterwards.
    if (c && c->manualReplacement && AskAmount(owner, "ReplacementCost", &amount, 12, 2) != 1) return 0;
    if (CallServer(owner, [&](RequestResult &out) {
            RequestC0423::Instance()->Lost(out, lib, docNumber, itemSequence, amount);
        }) != 0)
        return 0;
    // The loan is lost now: a bill that fails is offered again rather than dropped.
    const RequestPrintParams params = selectPrintout("LostMaterialBill");
    // Each pass sends the bill with a fresh result. The loop ends when the bill succeeds and its
    // file is printed, or when the user answers the retry question with anything but 1.
    for (;;) {
        RequestResult out;
        ServerWaitScope wait;
        bill.Put(out, lib, docNumber, itemSequence, amount, params);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 0) {
            fetchAndPrint(lib, bill.PrintFile());
            break;
        }
        if (ShowMessage(owner, "LostBillRetry", "s", {MessageArg(out.error_text)}) != 1) break;
    }
    return 1;
}

// ---- The item under the list ----

namespace lender {

ItemExpand::ItemExpand() : ABaseFormView("ItemExpand", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    auto browser = std::make_unique<ATabBrowser>(this);
    // The form takes ownership of the browser below, so the plain pointer must be taken before the
    // move.
    browser_ = browser.get();
    browser_->SetFocusFirst(true);
    AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
}

void ItemExpand::OnFormInitialized() {
    for (int id : {kTabs, kBrowser})
        FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (browser_) browser_->CreateTabStrip();
}

// Loads the given item and returns 1, or clears the pane and returns 0. The library comes from the
// context, while document and sequence come from the caller, so the item shown need not be the
// current one. A failed request shows no message here; its result stays in LastRequestResult.
int ItemExpand::ShowItem(int32_t docNumber, int32_t itemSequence) {
    // An earlier ClearItem may have left the form disabled, so it is enabled before anything is
    // loaded.
    EnableForm(1);
    const std::string lib = library();
    if (!lib.empty() && docNumber != 0) {
        RequestC0152 &info = *RequestC0152::Instance();
        RequestResult out;
        ServerWaitScope wait;
        info.Send(out, lib, docNumber, itemSequence);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 0) {
            if (browser_) browser_->LoadTabFile(info.info);
            shown_ = true;
            return 1;
        }
    }
    ClearItem();
    return 0;
}

void ItemExpand::ClearItem() {
    if (browser_) browser_->Clear();
    EnableForm(0);
}

}  // namespace lender

// ---- The current item ----

ItemExpandItem::ItemExpandItem() : ABaseFormView("ItemExpandItem", kTemplate) {
    AddScreenTabCtrl(kTabs, 1);
    auto browser = std::make_unique<ATabBrowser>(this);
    browser_ = browser.get();
    AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    for (int id : {kHoldReq, kClaimReturn, kLost, kItemSlip, kPushItem, kRefresh})
        Controls().AddButton(id);
}

void ItemExpandItem::OnInitialUpdate() { ABaseFormView::OnInitialUpdate(); }

// The tab control and browser stretch with the form, while the buttons keep their size and follow
// the right edge.
void ItemExpandItem::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kBrowser})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kHoldReq, kClaimReturn, kLost, kItemSlip, kPushItem, kRefresh})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (browser_) browser_->CreateTabStrip();
}

void ItemExpandItem::ClearAndDisable() {
    if (browser_) browser_->Clear();
    EnableForm(0);
}

void ItemExpandItem::Refresh() {
    // Enabled first because ClearAndDisable may have switched the whole form off; both failing
    // paths switch it off again.
    EnableForm(1);
    if (!itemLoaded()) {
        ClearAndDisable();
        return;
    }
    Load();
}

// Any failure empties the browser and disables the form, so the text of an earlier item does not
// stay on screen beside usable buttons.
void ItemExpandItem::Load() {
    const LenderContext *c = context();
    if (!c) return;
    RequestC0152 &info = *RequestC0152::Instance();
    RequestResult out;
    ServerWaitScope wait;
    info.Send(out, c->library, c->docNumber, c->itemSequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ClearAndDisable();
        return;
    }
    if (browser_) browser_->LoadTabFile(info.info);
    // These three need no more than a loaded item; the next two also depend on its loan.
    for (int id : {kHoldReq, kPushItem, kItemSlip})
        if (UiWindow *w = Item(id)) w->Enable(true);
    // For an item on loan, letter 'A' enables both this button and kLost, 'L' enables neither, and
    // any other letter enables kLost alone. An item not on loan disables both.
    if (UiWindow *w = Item(kClaimReturn)) w->Enable(c->onLoan && c->loanLetter == 'A');
    if (UiWindow *w = Item(kLost)) w->Enable(c->onLoan && c->loanLetter != 'L');
}

// The button's state is tested again here, so the command does nothing while its button is
// disabled or hidden.
void ItemExpandItem::OnHoldReq() {
    if (!usable(Item(kHoldReq)) || !itemLoaded()) return;
    const LenderContext *c = context();
    RunCreateItemHold(this, c->docNumber, c->itemSequence);
}

// Nothing is sent unless the question is answered with 1, and a failed request leaves the overview
// as it was.
void ItemExpandItem::OnClaimReturn() {
    if (!usable(Item(kClaimReturn)) || !itemLoaded()) return;
    if (ShowMessage(this, "ConfirmClaimReturn", "") != 1) return;
    const CurrentItem c = current();
    if (CallServer(this, [&](RequestResult &out) {
            RequestC0423::Instance()->Claim(out, c.library, c.docNumber, c.itemSequence);
        }) != 0)
        return;
    clearOverview(this);
}

void ItemExpandItem::OnLost() {
    if (!usable(Item(kLost)) || !itemLoaded()) return;
    // Copied before the questions in RunItemLost, so the whole sequence stays with one item even
    // if the context changes meanwhile.
    const CurrentItem c = current();
    if (RunItemLost(this, c.library, c.docNumber, c.itemSequence) == 1) clearOverview(this);
}

void ItemExpandItem::OnItemSlip() {
    if (!usable(Item(kItemSlip)) || !itemLoaded()) return;
    const CurrentItem c = current();
    // The parameters travel with the request, so the printout is chosen before the call; the file
    // to print is known only after it succeeded.
    const RequestPrintParams params = selectPrintout("ItemSlip");
    RequestC0449 &slip = *RequestC0449::Instance();
    if (CallServer(this, [&](RequestResult &out) { slip.Print(out, c.library, c.docNumber, c.itemSequence, params); }) !=
        0)
        return;
    clearOverview(this);
    fetchAndPrint(c.library, slip.PrintFile());
}

void ItemExpandItem::OnPushItem() {
    if (!usable(Item(kPushItem)) || !itemLoaded()) return;
    const LenderContext *c = context();
    DdePushItemToRegistrar(this, c->library, c->docNumber, c->itemSequence);
}

// Unlike Refresh, this also clears the overview text after loading. Without a loaded item the form
// is emptied and disabled instead.
void ItemExpandItem::OnRefresh() {
    if (!usable(Item(kRefresh))) return;
    if (!itemLoaded()) {
        ClearAndDisable();
        return;
    }
    Load();
    clearOverview(this);
}

// Clicks on the six buttons end here; other ids and notification codes go on to the base form.
bool ItemExpandItem::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kHoldReq: OnHoldReq(); return true;
        case kClaimReturn: OnClaimReturn(); return true;
        case kLost: OnLost(); return true;
        case kItemSlip: OnItemSlip(); return true;
        case kPushItem: OnPushItem(); return true;
        case kRefresh: OnRefresh(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The item's loan ----

ItemLoan::ItemLoan() : ABaseFormView("ItemLoanDisplay", kTemplate) {
    auto browser = std::make_unique<ATabBrowser>(this);
    browser_ = browser.get();
    AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    for (int id : {kBor, kRenew})
        Controls().AddButton(id);
}

void ItemLoan::OnInitialUpdate() {
    // Read before the base call so that it still tells the state before this update; the buttons
    // are then switched off only the first time.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : {kBor, kRenew})
        if (UiWindow *w = Item(id)) w->Enable(false);
}

void ItemLoan::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kBor, kRenew})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (browser_) browser_->CreateTabStrip();
}

void ItemLoan::ClearAndDisable() {
    if (browser_) browser_->Clear();
    EnableForm(0);
}

// Reads the item's loan and lets it decide the two buttons. As in ItemExpandItem, the form is
// enabled first and switched off again if there is no item or the request fails.
void ItemLoan::Refresh() {
    EnableForm(1);
    if (!itemLoaded()) {
        ClearAndDisable();
        return;
    }
    const LenderContext *c = context();
    RequestC0462 &loan = *RequestC0462::Instance();
    RequestResult out;
    ServerWaitScope wait;
    loan.Send(out, c->library, c->docNumber, c->itemSequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ClearAndDisable();
        return;
    }
    // The first 12 characters are read as a number: "000000001234" gives 1234 and enables the
    // button, while zeros, blanks or an empty id give 0 and disable it. A shorter id is taken
    // whole.
    if (UiWindow *w = Item(kBor)) w->Enable(std::atoll(loan.BorId().substr(0, 12).c_str()) != 0);
    if (UiWindow *w = Item(kRenew)) w->Enable(loan.Status() == 'A');
    // At most 50000 characters go to the browser; a shorter text is passed complete. OnRenew
    // applies the same limit.
    if (browser_) browser_->LoadTabFile(loan.Text().substr(0, 50000));
}

// Asks the server for the item's borrower, loads that patron into the context and changes to the
// patron page only if the loading returned 0.
void ItemLoan::OnBor() {
    if (!usable(Item(kBor)) || !itemLoaded()) return;
    LenderContext *c = context();
    // Copied out because LoadPatronById below works on the same context the library comes from.
    const std::string lib = c->library;
    RequestC0413 &loan = *RequestC0413::Instance();
    if (CallServer(this, [&](RequestResult &out) { loan.Send(out, lib, c->docNumber, c->itemSequence, ""); }) != 0)
        return;
    if (c->LoadPatronById(this, lib, loan.BorrowerId()) == 0)
        if (LenderMainFrame *frame = CurrentLenderFrame())
            frame->SelectMainTabPage(LenderMainFrame::kPatronPage, 2);
}

// Renews the loan and then reads it again, both for the item copied at the start. If the second
// read fails, the earlier text and the overview stay.
void ItemLoan::OnRenew() {
    if (!usable(Item(kRenew)) || !itemLoaded()) return;
    const CurrentItem c = current();
    // Result 2 ends the command with the display unchanged; any other result leads to a new read
    // of the loan.
    if (RunLoanRenew(this, "", c.docNumber, c.itemSequence) == 2) return;
    RequestC0462 &loan = *RequestC0462::Instance();
    RequestResult out;
    ServerWaitScope wait;
    loan.Send(out, c.library, c.docNumber, c.itemSequence);
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) return;
    if (browser_) browser_->LoadTabFile(loan.Text().substr(0, 50000));
    clearOverview(this);
}

// Only clicks on the two loan buttons are handled here; everything else is left to the base form.
bool ItemLoan::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kBor: OnBor(); return true;
        case kRenew: OnRenew(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
