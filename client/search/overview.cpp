/*
 * Builds a record's tree from a flat reply and shows the chosen node's text beside it. Every tree
 * item has a key block in keys_ at the same index, and later requests and commands take library,
 * type and number from it. LoadTree fills the first rows, OnItemExpanding adds children on demand,
 * and OnItemActivated fetches a text and hands it to the pane stack. OverviewExpand does not get
 * the node passed in: it asks the tree for its selection, both to show a text and to find the
 * record a button sends. An item's index therefore has to stay valid until ClearNodes drops items
 * and keys together.
 */
#include "client/search/overview.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "client/controls/tab_browser.h"
#include "client/core/encoding.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/tree_requests.h"
#include "client/search/search_panes.h"
#include "client/search/view_parts.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

namespace {

// Cuts the text to N - 1 characters and always terminates it; null gives an empty field.
template <size_t N> void Copy(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// Reads a fixed-width number without running into the next field, hence the copy of just that
// piece. A key that ends before the field, or a field that does not start with a number, gives 0.
int32_t Digits(const char *key, size_t at, size_t width) {
    size_t n = ::strnlen(key, 50);
    if (n <= at) return 0;
    return int32_t(std::strtol(std::string(key + at, std::min(width, n - at)).c_str(), nullptr, 10));
}

}  // namespace

// Shorter codes are padded with blanks, which are dropped: "AB   " gives "AB".
std::string OverviewNodeKey::Library() const {
    return TrimmedEnd(std::string(key, ::strnlen(key, 5)).c_str(), " ");
}

int32_t OverviewNodeKey::Number() const {
    return Digits(key, 5, 9);
}

// Follows the library (5) and the number (9), so it starts at 14: in "ABC01000001234000010" the
// number is 1234 and the sequence 10.
int32_t OverviewNodeKey::ItemSequence() const {
    return Digits(key, 14, 6);
}

// One pass suffices because a parent row comes before its children: levels 0, 1, 2, 1 give parents
// -1, 0, 1, 0.
std::vector<int> OverviewParentRows(const std::vector<int> &levels) {
    std::vector<int> parents, last(10, -1);  // the row last placed at each level
    for (size_t i = 0; i < levels.size(); ++i) {
        // Keeps the index inside the ten entries of last: level 12 counts as 9, a negative one as
        // 0.
        int level = std::clamp(levels[i], 0, 9);
        parents.push_back(level > 0 ? last[size_t(level - 1)] : -1);
        last[size_t(level)] = int(i);
    }
    return parents;
}

// ---- OverviewTreeCtrl ----

const std::vector<std::string> &OverviewTreeCtrl::IconNames() {
    // Pictures 0 to 11 of the overview: record kinds and their states.
    static const std::vector<std::string> names = {
        "text-x-generic", "x-office-document", "folder", "folder-open", "emblem-documents", "package-x-generic",
        "emblem-shared", "media-floppy", "mail-attachment", "emblem-important", "emblem-readonly", "edit-find"};
    return names;
}

OverviewTreeCtrl::OverviewTreeCtrl() : ABaseNavigateTree("OverviewTree") {}

bool OverviewTreeCtrl::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    SetTreeIcons(IconNames());
    SetDragEnabled(true);
    return true;
}

// Only stores the root; the tree keeps its old items until LoadTree runs.
void OverviewTreeCtrl::SetRoot(const char *library, int32_t number, int root_context) {
    root_library_ = library ? TrimmedEnd(library, " ") : std::string();
    root_number_ = number;
    root_context_ = root_context;
}

// Items and keys go together, since a key left behind would be taken for that of a new item with
// the same index.
void OverviewTreeCtrl::ClearNodes() {
    SetTreeSelection(-1);
    ClearTreeItems();
    keys_.clear();
    data_.clear();
}

// Returns the negative index of a failed insertion without storing a key.
int OverviewTreeCtrl::AddNode(const std::string &text, int parent, const OverviewNodeKey &key, int icon) {
    int item = AddTreeItem(Utf8ToAnsi(text.c_str()), parent);
    if (item < 0) return item;
    // keys_ grows to reach the item's index, so that the two stay parallel.
    if (size_t(item) >= keys_.size()) keys_.resize(size_t(item) + 1);
    keys_[size_t(item)] = key;
    // The item is copied, changed and written back through SetTreeItem; the expansion code below
    // does the same.
    UiTreeItem shown = TreeItems()[size_t(item)];
    shown.image = icon;
    shown.has_children = !key.leaf;  // the plus sign until it is opened
    SetTreeItem(item, shown);
    return item;
}

// The index must lie within both the keys and the tree's own items; out is left untouched on
// false.
bool OverviewTreeCtrl::NodeKey(int item, OverviewNodeKey *out) const {
    if (item < 0 || size_t(item) >= keys_.size() || size_t(item) >= TreeItems().size()) return false;
    *out = keys_[size_t(item)];
    return true;
}

int OverviewTreeCtrl::ParentOf(int item) const {
    if (item < 0 || size_t(item) >= TreeItems().size()) return -1;
    return TreeItems()[size_t(item)].parent;
}

// Scans all items, as the tree records only each item's parent.
bool OverviewTreeCtrl::HasChildren(int item) const {
    for (const UiTreeItem &t : TreeItems())
        if (t.parent == item) return true;
    return false;
}

bool OverviewTreeCtrl::ChildIndicator(int item) const {
    return item >= 0 && size_t(item) < TreeItems().size() && TreeItems()[size_t(item)].has_children;
}

void OverviewTreeCtrl::RefreshItems() {
    Show(false);
    LoadTree();
    Show(true);
}

void OverviewTreeCtrl::LoadTree() {
    // Selections made while loading send nothing.
    SetTreeSelection(-1);
    // Each way out of this method must set it to true again, or later selections by the user would
    // fetch no text.
    notify_on_activation = false;
    // Without a root there is nothing to ask for: the tree and the text view are both emptied.
    if (root_library_.empty() || root_number_ == 0) {
        ClearNodes();
        if (stack_) stack_->ShowOverview(nullptr);
        notify_on_activation = true;
        return;
    }
    ClearNodes();
    RequestC1507 &tree = *RequestC1507::Instance();
    RequestResult out;
    ServerWaitScope wait;
    tree.Send(out, root_library_, root_number_);
    wait.End();
    // The old nodes are already gone here, so a failed load leaves an empty tree.
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        notify_on_activation = true;
        return;
    }
    int rows = std::min<int32_t>(tree.LineCount(), kMaxRows);
    std::vector<int> levels;
    for (int32_t i = 0; i < rows; ++i) levels.push_back(tree.Line(i).rep_level);
    // parents holds row numbers and items the tree index of each row added so far; the two
    // numberings are kept apart because AddNode decides the index.
    std::vector<int> parents = OverviewParentRows(levels), items;
    int selected = -1;
    for (int32_t i = 0; i < rows; ++i) {
        const C1507Message::LinesEntry &row = tree.Line(i);
        // If the parent row could not be added, its entry is negative and this row goes to the
        // top.
        int parent = parents[size_t(i)] >= 0 ? items[size_t(parents[size_t(i)])] : -1;
        OverviewNodeKey key;
        Copy(key.type, TrimmedEnd(row.rep_type, " ").c_str());
        Copy(key.key, row.node_key);
        key.leaf = row.rep_leaf[0] == 'Y' ? 1 : 0;
        int item = AddNode(row.rep_display, parent, key, row.rep_icon_ind);
        items.push_back(item);
        // SelectedLine counts from 1: 3 picks row 2, and 0 matches no row.
        if (i + 1 == tree.SelectedLine()) selected = item;
        // Opens the ancestors of the flagged row so that it can be seen, not the row itself.
        if (row.rep_expand[0] == 'Y')
            for (int p = parent; p >= 0; p = ParentOf(p)) {
                UiTreeItem open = TreeItems()[size_t(p)];
                open.expanded = true;
                SetTreeItem(p, open);
            }
    }
    // Done after all rows are in and while notification is still off, so this preselection fetches
    // no text. Its ancestors are opened to bring it into view.
    if (selected >= 0) {
        SelectItem(selected);
        for (int p = ParentOf(selected); p >= 0; p = ParentOf(p)) {
            UiTreeItem open = TreeItems()[size_t(p)];
            open.expanded = true;
            SetTreeItem(p, open);
        }
    }
    notify_on_activation = true;
}

// Existing children are the only sign that a node was read before. After an error or an empty
// reply it has none, so the next expansion asks again.
void OverviewTreeCtrl::OnItemExpanding(int item) {
    OverviewNodeKey key;
    if (!NodeKey(item, &key) || key.leaf || HasChildren(item)) return;
    RequestC1501 &children = *RequestC1501::Instance();
    RequestResult out;
    ServerWaitScope wait;
    children.Send(out, key.Library(), key.type, key.key);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    for (int32_t i = 0; i < children.LineCount(); ++i) {
        const C1501Message::LinesEntry &row = children.Line(i);
        OverviewNodeKey child;
        Copy(child.type, TrimmedEnd(row.rep_type, " ").c_str());
        Copy(child.key, row.node_key);
        child.leaf = row.rep_leaf[0] == 'Y' ? 1 : 0;
        AddNode(row.rep_display, item, child, row.rep_icon_ind);
    }
}

// The expansion event carries the item index in wparam and is not passed on to the base class.
int64_t OverviewTreeCtrl::OnMessage(const UiEvent &event) {
    if (event.message == UI_TREEEXPANDING) {
        OnItemExpanding(int(event.wparam));
        return 1;
    }
    return ABaseNavigateTree::OnMessage(event);
}

void OverviewTreeCtrl::OnItemActivated(int item, int) {
    OverviewNodeKey key;
    if (!NodeKey(item, &key)) return;
    // Such a node has no text to fetch, so the view is emptied without a request.
    if (std::strcmp(key.type, "NONE") == 0) {
        if (stack_) stack_->ShowOverview(nullptr);
        return;
    }
    RequestC1502 &node = *RequestC1502::Instance();
    RequestResult out;
    ServerWaitScope wait;
    node.Send(out, key.Library(), key.type, key.key);
    wait.End();
    // The view is emptied before the error is shown, so the previous node's text does not stand
    // beside the new selection.
    if (out.error_code != 0) {
        if (stack_) stack_->ShowOverview(nullptr);
        ShowRequestResult(this, out);
        return;
    }
    if (stack_) stack_->ShowOverview(node.Text().c_str());
    Invalidate(ClientRect());
}

// ---- OverviewExpand ----

OverviewExpand::OverviewExpand() : ABaseFormView("OverviewExpand", kTemplate) {
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    for (int b : {int(kRegistrar), int(kItems), int(kLender), int(kPurveyor), int(kSerial), int(kSearch)})
        Controls().AddButton(b);
}

OverviewExpand::~OverviewExpand() = default;

void OverviewExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int b : {int(kRegistrar), int(kItems), int(kLender), int(kPurveyor), int(kSerial), int(kSearch)})
        r.AddToResizer(this, b, ANCHOR_RIGHT | ANCHOR_TOP);
}

void OverviewExpand::OnInitialUpdate() {
    ABaseFormView::OnInitialUpdate();
}

// A parameter set by hand wins even when it is empty, as has_service_ decides; without a main
// frame the result is empty.
std::string OverviewExpand::ServiceParameter() const {
    if (has_service_) return service_;
    AMDIMainFrame *frame = SearchMainFrame();
    return frame ? frame->GetServiceParameter() : std::string();
}

void OverviewExpand::ShowNode(const char *text) {
    // Without a tree or a selected node the view stays as it was, even if the text is null.
    if (!tree_ || tree_->TreeSelection() < 0) return;
    OverviewNodeKey key;
    if (!tree_->NodeKey(tree_->TreeSelection(), &key)) return;
    // Key libraries come trimmed, so the parameter's trailing blanks are dropped before comparing.
    // The four buttons below work only for a node of the user's own library; the registrar and
    // search buttons are not part of this test.
    bool own = TrimmedEnd(ServiceParameter().c_str(), " ") == key.Library();
    for (int b : {int(kItems), int(kPurveyor), int(kLender), int(kSerial)})
        if (UiWindow *w = Item(b)) w->Enable(own);
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_TAB_BROWSER));
    if (text && *text) {
        text_ = text;
        EnableForm(1);
        if (browser) browser->LoadTabFile(text);
    } else {
        text_.clear();
        if (browser) browser->Clear();
        EnableForm(0);
    }
}

// Climbs from the selected node until one yields a record number. The node's type and the wanted
// kind together decide which kind is reported.
bool OverviewExpand::FindContext(const std::string &w, OverviewContext *out) const {
    if (!tree_ || tree_->TreeSelection() < 0) return false;
    for (int item = tree_->TreeSelection(); item >= 0; item = tree_->ParentOf(item)) {
        OverviewNodeKey key;
        if (!tree_->NodeKey(item, &key)) return false;
        std::string type = key.type;
        // Made anew at each step, so an item sequence found on a node without a number is not
        // carried up to its parent.
        OverviewContext c;
        c.library = key.Library();
        c.number = key.Number();
        if (type == "ADM" && (w == "ADM" || w == "CAT")) {
            c.kind = "ADM";
        } else if (type == "BIB" && (w == "ADM" || w == "CAT" || w == "BIB")) {
            c.kind = "BIB";
        } else if (type == "Z30" && w == "ADM") {
            // Only this branch sets the item sequence; for other nodes it stays 0.
            c.item = key.ItemSequence();
            c.kind = "ADM";
        } else if (type == "HOL" && w == "CAT") {
            c.kind = "HOL";
        } else if (type == "HOL-LIB" && w == "CAT") {
            // Such a node stands for the record of the node above it, so library and number come
            // from the parent's key. Without a parent the number is 0 and the search fails.
            OverviewNodeKey parent;
            int up = tree_->ParentOf(item);
            if (up >= 0 && tree_->NodeKey(up, &parent)) {
                c.library = parent.Library();
                c.number = parent.Number();
            } else {
                c.number = 0;
            }
            c.kind = "HOL";
        } else {
            c.kind = "BIB";
        }
        // A number of 0 means that the node names no record, and the next node up is tried.
        if (c.number != 0) {
            *out = c;
            return true;
        }
    }
    return false;  // past the top item without a record number
}

void OverviewExpand::Push(int command) {
    // The registrar button looks for "CAT", search for "BIB" and the other four for "ADM".
    const char *wanted = command == kRegistrar ? "CAT" : command == kSearch ? "BIB" : "ADM";
    OverviewContext c;
    if (!FindContext(wanted, &c)) {
        // No record to send: said once, nothing sent.
        ShowMessage(this, "CantFindBase", "s", {std::string()});
        return;
    }
    // With a root context the item commands send the tree's root record, taking only the item
    // sequence from the node found. Registrar and search use the found record either way.
    bool root = tree_->RootContext() != 0;
    const std::string &root_library = tree_->RootLibrary();
    int32_t root_number = tree_->RootNumber();
    bool adm = c.kind == "ADM";
    switch (command) {
    case kRegistrar:
        DdePushRecordToRegistrar(this, c.library, c.number, c.kind == "HOL");
        break;
    case kItems:
        // The order matters: the root context comes before the node's own kind, and a record that
        // is not "ADM" goes out without an item sequence.
        if (root) DdePushItemToRegistrar(this, root_library, root_number, c.item);
        else if (adm) DdePushItemToRegistrar(this, c.library, c.number, c.item);
        else DdePushRecordItemsToRegistrar(this, c.library, c.number);
        break;
    case kPurveyor:
        if (root) DdePushItemToPurveyor(this, root_library, root_number, c.item);
        else if (adm) DdePushItemToPurveyor(this, c.library, c.number, c.item);
        else DdePushRecordToPurveyor(this, c.library, c.number);
        break;
    case kSerial:
        if (root) DdePushItemToPurveyorSerials(this, root_library, root_number, c.item);
        else if (adm) DdePushItemToPurveyorSerials(this, c.library, c.number, c.item);
        else DdePushRecordToPurveyorSerials(this, c.library, c.number);
        break;
    case kLender:
        if (root) DdePushItemToLender(this, root_library, root_number, c.item);
        else if (adm) DdePushItemToLender(this, c.library, c.number, c.item);
        else DdePushRecordToLender(this, c.library, c.number);
        break;
    case kSearch: {
        AMDIMainFrame *frame = SearchMainFrame();
        if (!frame) return;
        if (SearchPanes *panes = SearchPanesOf(frame)) panes->ShowRecord(c.library, c.number);
        break;
    }
    default: break;
    }
}

bool OverviewExpand::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kRegistrar: case kItems: case kLender: case kPurveyor: case kSerial: case kSearch:
            // The click counts as handled even when the button is disabled and nothing is sent.
            if (UiWindow *w = Item(id))
                if (w->Enabled()) Push(id);
            return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- OverviewPaneStack ----

std::unique_ptr<UiWindow> OverviewPaneStack::CreateOverview() {
    auto view = std::make_unique<OverviewExpand>();
    view->SetTree(tree_);
    // Only a borrowed pointer; the view belongs to the caller through the returned unique_ptr.
    overview_view_ = view.get();
    return view;
}

void OverviewPaneStack::SetOverviewText(UiWindow *overview, const char *text) {
    auto *expand = dynamic_cast<OverviewExpand *>(overview);
    // Falls back to the view made by CreateOverview when the window passed in is null or of
    // another type.
    if (!expand) expand = dynamic_cast<OverviewExpand *>(overview_view_);
    if (expand) expand->ShowNode(text);
}
