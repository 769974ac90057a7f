/*
 * Shows the records linked to one record as a tree that is rebuilt from a server reply. Refresh
 * sends the request for the record that SetRecord stored and hands the reply to Build, which turns
 * its lines into nodes and keeps a fixed-size block of type, key and leaf mark with them.
 * SelectNode finds a node again by comparing these blocks, since item numbers need not survive a
 * rebuild. A left press goes through OnMouseActivate before the base view sees it, and that asks
 * the one host shared by the editor trees which tree is active.
 */
#include "apps/registrar/trees/editor_tree.h"

#include <algorithm>
#include <cstring>

#include "client/controls/request_fields.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/ui/helpers.h"

namespace {

EditorTreeHost *host = nullptr;

// A field may fill its whole width without a terminator, so strnlen limits the length before the
// blanks are cut.
std::string TrimmedRight(const char *text, size_t width) {
    std::string s(text, strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

void SetEditorTreeHost(EditorTreeHost *h) { host = h; }
EditorTreeHost *CurrentEditorTreeHost() { return host; }

EditorTree::EditorTree() : ATreeView("RecordEditorTreeView") {}

const std::vector<std::string> &EditorTree::IconNames() {
    // Images 0 to 11 in the order of the icon resources 404, 400, 406, 403, 401, 407, 409, 410,
    // 411, 413, 412, 415.
    static const std::vector<std::string> names = {
        "folder", "text-x-generic", "folder-open", "x-office-document", "emblem-documents",
        "package-x-generic", "emblem-shared", "media-floppy", "mail-attachment", "emblem-important",
        "emblem-readonly", "edit-find"};
    return names;
}

// The block starts as zeros and each copy stops a byte short of its part, so a terminator remains.
// At most 10 characters of the type and 100 of the key are kept; longer ones are cut without
// notice.
std::string EditorTree::NodeBlock(const std::string &type, const std::string &key, bool leaf) {
    std::string block(size_t(kBlockSize), '\0');
    std::memcpy(block.data(), type.data(), std::min<size_t>(type.size(), kKeyAt - 1));
    std::memcpy(block.data() + kKeyAt, key.data(), std::min<size_t>(key.size(), kLeafAt - kKeyAt - 1));
    block[kLeafAt] = leaf ? 1 : 0;
    return block;
}

std::string EditorTree::BlockType(const std::string &block) {
    return block.size() >= size_t(kBlockSize) ? std::string(block.c_str(), strnlen(block.c_str(), kKeyAt)) : "";
}

std::string EditorTree::BlockKey(const std::string &block) {
    if (block.size() < size_t(kBlockSize)) return "";
    const char *key = block.data() + kKeyAt;
    return std::string(key, strnlen(key, kLeafAt - kKeyAt));
}

bool EditorTree::BlockLeaf(const std::string &block) {
    return block.size() >= size_t(kBlockSize) && block[kLeafAt] != 0;
}

void EditorTree::OnCreated() {
    ATreeView::OnCreated();
    // The interface's trees take theme icons, which cannot fail to load: a missing one leaves
    // its nodes without a picture.
    SetTreeIcons(IconNames());
    EnableDragDrop(1);
}

// With its trailing blanks cut, a library of blanks alone becomes empty, and Refresh then only
// clears the tree.
void EditorTree::SetRecord(const char *library, int32_t number, int flag) {
    library_ = library ? TrimmedRight(library, std::strlen(library)) : std::string();
    number_ = number;
    flag_ = flag;
}

void EditorTree::Clear() {
    // The selection is taken off while its item still exists. The entries of data_ go together
    // with the items, because they are indexed by item number.
    SetTreeSelection(-1);
    ClearTreeItems();
    data_.clear();
    // Nothing holds a slot any more: every rebuild starts from the lowest numbers.
    CollectUnused(-1);
}

// Keeps data_ at least as long as the item list and sets the new entry to 0, so the entry exists
// before Build stores the node's block.
int EditorTree::AddNode(const std::string &text, int parent) {
    int item = AddTreeItem(text, parent);
    if (item < 0) return item;
    if (item >= int(data_.size())) data_.resize(size_t(item) + 1, 0);
    data_[size_t(item)] = 0;
    return item;
}

// Opens the ancestors of the item but not the item itself; -1 does nothing. An ancestor that is
// already open is passed over and does not end the climb, since a closed one may lie above it.
void EditorTree::MakeVisible(int item) {
    for (int p = item >= 0 ? TreeItems()[size_t(item)].parent : -1; p >= 0; p = TreeItems()[size_t(p)].parent) {
        if (TreeItems()[size_t(p)].expanded) continue;
        UiTreeItem open = TreeItems()[size_t(p)];
        open.expanded = true;
        SetTreeItem(p, open);
    }
}

int EditorTree::Refresh() {
    if (library_.empty() || number_ == 0) {
        Clear();
        return 0;
    }
    // Emptied before the request goes out, so a failed request leaves no nodes of the previous
    // record.
    Clear();
    RequestC1506 &request = *RequestC1506::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.Send(out, library_, number_);
    // The wait is over before an error is shown to the user.
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return 0;
    }
    Build(request.Record().Msg());
    // Reached only after a success, so after a failure these still name the record that was last
    // built.
    lastLibrary_ = library_;
    lastNumber_ = number_;
    return 1;
}

void EditorTree::Build(const C1506Message &reply) {
    Clear();
    // The newest node at each depth of the current branch, -1 for none; this turns the flat lines
    // into parents and children. For the levels 0, 1, 2, 1 the fourth line goes under last[0] and
    // clears last[2], so a later line of level 2 cannot land in the earlier branch.
    int last[kMaxDepth];
    std::fill(std::begin(last), std::end(last), -1);
    int select = -1;
    // The line count and the levels come from the reply and serve as array indexes, so both are
    // held within their arrays.
    int count = std::clamp(reply.reply_no_lines, 0, RequestC1506::kLines);
    for (int i = 0; i < count; ++i) {
        const auto &line = reply.lines[i];
        int level = std::clamp(line.rep_level, 0, kMaxDepth - 1);
        // The last node one level up; a line whose depth has none in this reply goes under the
        // last node of the nearest lower depth (the root for none).
        int parent = -1;
        for (int d = level - 1; d >= 0 && parent < 0; --d) parent = last[d];
        int item = AddNode(TrimmedRight(line.rep_display, sizeof line.rep_display), parent);
        if (item < 0) break;
        bool leaf = line.rep_leaf[0] == 'Y';
        UiTreeItem node = TreeItems()[size_t(item)];
        node.image = line.rep_icon_ind >= 0 && line.rep_icon_ind < int(IconNames().size()) ? line.rep_icon_ind : -1;
        // The button follows the reply's leaf mark and not the nodes present, so a node whose
        // children were not sent still has one.
        node.has_children = !leaf;
        SetTreeItem(item, node);
        std::string block = NodeBlock(TrimmedRight(line.rep_type, sizeof line.rep_type),
                                      TrimmedRight(line.node_key, sizeof line.node_key), leaf);
        StoreItemData(item, "", block.data(), kBlockSize);
        last[level] = item;
        // Nodes deeper than this one belong to an earlier branch.
        for (int d = level + 1; d < kMaxDepth; ++d) last[d] = -1;
        // selected_line counts from 1, so 0 selects nothing. The selection itself waits until the
        // nodes are all there.
        if (reply.selected_line == i + 1) select = item;
        if (line.rep_expand[0] == 'Y') MakeVisible(item);
    }
    if (select >= 0) {
        SetTreeSelection(select);
        MakeVisible(select);
    }
}

std::string EditorTree::NodeOf(int item) const {
    std::string block;
    if (!GetItemBlock(item, &block) || block.size() < size_t(kBlockSize)) return "";
    return block;
}

bool EditorTree::SelectNode(const std::string &block) {
    if (block.size() < size_t(kBlockSize)) return false;
    const std::string type = BlockType(block), key = BlockKey(block);
    const auto &items = TreeItems();
    int first = -1;
    for (size_t i = 0; i < items.size() && first < 0; ++i)
        if (items[i].parent < 0) first = int(i);
    if (first < 0) return false;
    // Below the first top-level node, three levels deep, in tree order.
    std::vector<std::pair<int, int>> stack;  // item, depth below the first node
    // Pushed from the highest item number down, so the lowest is popped first. With children 2 and
    // 5, 5 is pushed before 2, and 2 is searched with what lies below it before 5 has its turn.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].parent == first) stack.push_back({int(i), 1});
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        std::string node = NodeOf(item);
        if (!node.empty() && BlockType(node) == type && BlockKey(node) == key) {
            // The node found is opened itself as well, which MakeVisible would not do.
            UiTreeItem open = items[size_t(item)];
            open.expanded = true;
            SetTreeItem(item, open);
            MakeVisible(item);
            SetTreeSelection(item);
            return true;
        }
        // The children of a node at depth 3 are not pushed, which ends the search there.
        if (depth < 3)
            for (size_t i = items.size(); i-- > 0;)
                if (items[i].parent == item) stack.push_back({int(i), depth + 1});
    }
    return false;
}

int EditorTree::OnMouseActivate() {
    EditorTreeHost *h = CurrentEditorTreeHost();
    SetDragGuard(!h || h->ActiveEditorTree() != this);
    int answer = kActivate;
    auto *splitter = dynamic_cast<MultiViewSplitter *>(Parent());
    if (!splitter || !splitter->Exists()) return answer;
    int row = 0, column = 0;
    if (!splitter->PaneOf(this, &row, &column)) return answer;
    // The splitter has its new active pane before its owner and the other views are told of it.
    splitter->SetActivePane(row, column, this);
    // The pane the user activates goes to the splitter's owner, as the splitter reports it.
    if (UiApp *app = CurrentUi(); app && splitter->Parent())
        app->Send(splitter->Parent(), kMsgViewPaneActivated, row, column);
    BroadcastToDescendants(splitter, kMsgOtherPaneDeactivated, row, column);
    return answer;
}

// Activation comes before the base view handles the press, so the drag guard and the active pane
// are already set when a drag could begin.
int64_t EditorTree::OnMessage(const UiEvent &event) {
    if (event.message == UI_LBUTTONDOWN) {
        int answer = OnMouseActivate();
        if (answer == kNoActivate || answer == kNoActivateAndEat) return 0;
    }
    return ATreeView::OnMessage(event);
}
