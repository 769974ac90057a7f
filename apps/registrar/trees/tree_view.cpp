/*
 * Implements the tree view base: item data in slots, row geometry, and drags by mouse or keyboard
 * that it reports without moving an item itself. A press notes the item, the first move starts the
 * drag and takes the capture, and the release finds the tree under the pointer. The owner above
 * the splitters is then asked about the drop and, if it agrees, told to make it. Selection and
 * expansion go to the grandparent instead. Screen coordinates link the steps, since source and
 * target may be different trees.
 */
#include "apps/registrar/trees/tree_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/frame/help.h"
#include "client/frame/splitters.h"
#include "client/ui/painter.h"

namespace {

// The items shown, in tree order: the roots, and below each item its children while it is
// expanded.
std::vector<int> ShownRows(const UiWindow &tree) {
    const auto &items = tree.TreeItems();
    // Children are grouped in one pass, with item i's children at index i + 1. An item whose
    // parent is -1 or out of range counts as a root.
    std::vector<std::vector<int>> children(items.size() + 1);  // [0]: the roots
    for (size_t i = 0; i < items.size(); ++i) {
        int parent = items[i].parent;
        size_t at = parent >= 0 && size_t(parent) < items.size() ? size_t(parent) + 1 : 0;
        children[at].push_back(int(i));
    }
    std::vector<int> rows;
    // The stack is filled in reverse so that the first item comes off first: the roots A, B, C are
    // pushed as C, B, A. Children of an open item go on top and so come out before its next
    // sibling.
    std::vector<int> stack(children[0].rbegin(), children[0].rend());
    while (!stack.empty()) {
        int item = stack.back();
        stack.pop_back();
        rows.push_back(item);
        if (items[size_t(item)].expanded) {
            const auto &kids = children[size_t(item) + 1];
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
    }
    return rows;
}

}  // namespace

// Adds up the offsets of the window and all its parents, each relative to the one above. A tree at
// 5 in a splitter at 10 in a frame at 100 has x = 115.
void ClientOrigin(const UiWindow &w, int *x, int *y) {
    int sx = 0, sy = 0;
    for (const UiWindow *p = &w; p; p = p->Parent()) {
        sx += p->Rect().left;
        sy += p->Rect().top;
    }
    *x = sx;
    *y = sy;
}

// Returns the deepest visible window that holds the point, or null when the point is outside top.
// Right and bottom edges are exclusive, so a point on a shared edge belongs to one neighbour only.
UiWindow *WindowUnderPoint(UiWindow *top, int screenX, int screenY) {
    if (!top || !top->Exists() || !top->Visible()) return nullptr;
    auto holds = [&](const UiWindow &w) {
        int x, y;
        ClientOrigin(w, &x, &y);
        return screenX >= x && screenY >= y && screenX < x + w.Rect().Width() && screenY < y + w.Rect().Height();
    };
    if (!holds(*top)) return nullptr;
    UiWindow *at = top;
    for (;;) {
        UiWindow *next = nullptr;
        for (UiWindow *child : at->Children())  // the topmost first
            if (child->Exists() && child->Visible() && holds(*child)) {
                next = child;
                break;
            }
        if (!next) return at;
        at = next;
    }
}

ATreeView::ATreeView() : ATreeView(std::string()) {}

ATreeView::ATreeView(const std::string &helpTopic)
    : ABaseNavigateTree(helpTopic), helpTopic_(helpTopic.substr(0, kMaxTopic)) {}

// A tree destroyed in the middle of a drag must give up the capture, or the app would go on
// sending mouse messages to a window that is gone.
ATreeView::~ATreeView() {
    if (UiApp *app = CurrentUi(); app && dragging_ && app->Captured() == this) app->ReleaseCapture();
}

void ATreeView::OnCreated() { LoadColors(); }

// ---- Slots ----

bool ATreeView::StoreItemData(int item, const std::string &key, const void *block, int length) {
    if (ABaseNavigateTree::StoreItemData(item, key, block, length)) return true;
    if (item >= 0 && item < int(TreeItems().size())) {
        if (item >= int(data_.size())) data_.resize(size_t(item) + 1, 0);
        // Zero means no slot. Without this reset an item that had data before would still point at
        // its old slot after the failed store.
        data_[size_t(item)] = 0;
        std::fprintf(stderr, "registrar: tree %s: all %d item slots are taken; item %d keeps no data\n",
                     helpTopic_.c_str(), kSlots, item);
    }
    return false;
}

bool ATreeView::GetItemBlock(int item, std::string *out) const {
    return item >= 0 && GetItemDataBuffer(item, out);
}

bool ATreeView::GetItemKey(int item, std::string *out) const { return item >= 0 && GetStoredText(item, out); }

// Returns the index of the new item, or -1 for a bad source or parent. A newParent below zero
// makes a root. Children of the source are not copied.
int ATreeView::CopyItem(int item, int newParent, int insertAfter) {
    (void)insertAfter;  // the interface's trees append their items
    int n = int(TreeItems().size());
    if (item < 0 || item >= n || newParent >= n) return -1;
    std::string mine, theirs;
    bool hasBlock = GetItemBlock(item, &mine);
    int parent = newParent;
    // An item is not put below a node with the same block; it becomes that node's sibling. Copying
    // B onto C with equal blocks, where C is a root, gives another root.
    if (newParent >= 0 && hasBlock && GetItemBlock(newParent, &theirs) && mine == theirs)
        parent = TreeItems()[size_t(newParent)].parent;
    UiTreeItem copy = TreeItems()[size_t(item)];
    int slotData = ItemCommand(item);
    int at = AddTreeItem(copy.text, parent);
    if (at < 0) return -1;
    // SetTreeItem replaces the whole item, so without this line the copy would go back under the
    // parent of its source.
    copy.parent = parent;
    copy.expanded = false;
    // The leaf flag is the byte at index 112, so a shorter block has none and the copy keeps the
    // source's value.
    if (hasBlock && mine.size() > 112) copy.has_children = mine[112] == 0;
    SetTreeItem(at, copy);
    if (at >= int(data_.size())) data_.resize(size_t(at) + 1, 0);
    data_[size_t(at)] = slotData;  // the copy shares the source's slot
    return at;
}

void ATreeView::ExpandAllBelowSelection() {
    int sel = TreeSelection();
    if (sel < 0 || sel >= int(TreeItems().size())) return;
    // The list grows while it is walked by index, which collects the branch level by level. For B
    // with children B1 and B2 and B11 below B1, it holds B, B1, B2, B11.
    std::vector<int> order{sel};
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = 0; j < TreeItems().size(); ++j)
            if (TreeItems()[j].parent == order[i]) order.push_back(int(j));
    // Walking backwards opens the children before their parents, here B11 first and B last.
    for (size_t i = order.size(); i-- > 0;) {
        UiTreeItem item = TreeItems()[size_t(order[i])];
        item.expanded = true;
        SetTreeItem(order[i], item);
    }
}

// ---- Geometry ----

int ATreeView::ItemAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= Rect().Width() || y >= Rect().Height()) return -1;
    std::vector<int> rows = ShownRows(*this);
    // Rows have one fixed height, so y = 2 * kRowHeight + 5 is row 2. Below the last row the
    // result is -1.
    size_t row = size_t(y / kRowHeight);
    return row < rows.size() ? rows[row] : -1;
}

// Fails for an item inside a closed branch, which has no row, and then leaves x and y untouched.
bool ATreeView::ItemTopLeft(int item, int *x, int *y) const {
    std::vector<int> rows = ShownRows(*this);
    auto it = std::find(rows.begin(), rows.end(), item);
    if (it == rows.end()) return false;
    *x = 0;
    *y = int(it - rows.begin()) * kRowHeight;
    return true;
}

// Skips as many nested splitters as there are. Drag messages go to this window, whereas Forward
// stops exactly two levels up, which may still be a splitter when they are nested.
UiWindow *ATreeView::Owner() const {
    UiWindow *w = Parent();
    while (w && dynamic_cast<ASplitterWnd *>(w)) w = w->Parent();
    return w;
}

// ---- Drag and drop ----

void ATreeView::EnableDragDrop(int flag) {
    dragDrop_ = flag != 0;
    SetDragEnabled(dragDrop_);
}

void ATreeView::Forward(int message, int code, int item) {
    UiWindow *grand = Parent() ? Parent()->Parent() : nullptr;
    if (UiApp *app = CurrentUi(); app && grand) app->Send(grand, message, MakeCommandParam(Id(), code), item);
}

// The pressed item is selected even if no drag follows, because the guard and the drag switch are
// checked afterwards.
void ATreeView::OnBeginDrag(int item, int x, int y) {
    if (item < 0 || item >= int(TreeItems().size())) return;
    if (TreeSelection() != item) {
        SetTreeSelection(item);
        Forward(kMsgTreeSelectionChanged, UI_TVN_SELCHANGED, item);
    }
    // The guard is used up by one press. Further moves of that press do not come here again, since
    // OnMessage has already set pressDragged_.
    if (dragGuard_) {
        dragGuard_ = false;
        return;
    }
    if (!dragDrop_) return;
    UiApp *app = CurrentUi();
    if (!app) return;
    app->SetFocus(this);
    UiWindow *owner = Owner();
    if (dragging_) return;
    // With the capture, the moves and the release reach this view even outside its borders. The
    // drag state is complete before the owner hears of the start.
    app->SetCapture(this);
    dragging_ = true;
    dragItem_ = item;
    MoveDragImage(x, y);
    if (owner) app->Send(owner, kMsgTreeDragStart, Handle(), item);
}

// The first call creates the image window and later ones only move it, keeping its size. The point
// is in this view's coordinates and the image is placed on the screen.
void ATreeView::MoveDragImage(int x, int y) {
    if (dragItem_ < 0 || size_t(dragItem_) >= TreeItems().size()) return;
    int sx, sy;
    ClientOrigin(*this, &sx, &sy);
    sx += x;
    sy += y;
    if (!dragImage_) {
        // A topmost window that never takes the focus, showing the item's text; its hot spot is
        // its top-left corner.
        const std::string text = TreeItems()[size_t(dragItem_)].text;
        dragImage_ = std::make_unique<UiWindow>(UiKind::Custom);
        // The handler keeps its own copy of the text, so painting does not depend on the item
        // still being there.
        dragImage_->On(UI_PAINT, [text](const UiEvent &e) {
            if (auto *painter = reinterpret_cast<UiPainter *>(e.wparam)) {
                painter->FillRect({0, 0, 400, 40}, 0xFFFFFF);
                painter->DrawText(2, 1, text);
            }
            return int64_t(0);
        });
        // Six units of margin are added to the text, with 16 as the least width: a text of 40
        // gives 46, one of 5 gives 16.
        int width = std::max(PainterOf(*this).TextWidth(text) + 6, 16);
        if (!dragImage_->Create(nullptr, 0, {sx, sy, sx + width, sy + kRowHeight}, text, UI_POPUP)) {
            // Dropping the failed window lets the next move try again; the drag itself goes on
            // without an image.
            dragImage_.reset();
            return;
        }
        dragImage_->Show(true);
        return;
    }
    UiRect r = dragImage_->Rect();
    dragImage_->Move({sx, sy, sx + r.Width(), sy + r.Height()});
}

void ATreeView::OnMouseMove(int x, int y) {
    if (dragDrop_ && dragging_) MoveDragImage(x, y);
}

void ATreeView::EndDrag() {
    if (UiApp *app = CurrentUi(); app && app->Captured() == this) app->ReleaseCapture();
    dragging_ = false;
    dragImage_.reset();
}

void ATreeView::OnLButtonUp(int x, int y) {
    if (!dragDrop_ || !dragging_) return;
    // The drag ends before the owner is called, so its handlers run with the capture released and
    // dragging_ false.
    EndDrag();
    UiApp *app = CurrentUi();
    if (!app) return;
    int sx, sy;
    ClientOrigin(*this, &sx, &sy);
    sx += x;
    sy += y;
    // Over a tree view (this one or another) the owner decides; elsewhere the drop is dropped.
    auto *target = dynamic_cast<ATreeView *>(WindowUnderPoint(TopLevel(), sx, sy));
    UiWindow *owner = Owner();
    if (!target || !owner) return;
    int tx, ty;
    ClientOrigin(*target, &tx, &ty);
    // The point is changed from screen to target coordinates: a release at 512 over a tree that
    // begins at 500 is reported as 12.
    int64_t point = MakePointParam(sx - tx, sy - ty);
    // Read before the first message, so the second one does not touch target again, whatever the
    // owner's handler did to it.
    int handle = target->Handle();
    if (app->Send(owner, kMsgTreeDragOver, handle, point) != 0) app->Send(owner, kMsgTreeDrop, handle, point);
}

bool ATreeView::OnKeyDown(int vk) {
    UiApp *app = CurrentUi();
    if (!dragDrop_ || !app || !app->CtrlDown() || (vk != 'X' && vk != 'V')) return false;
    UiWindow *owner = Owner();
    int sel = TreeSelection();
    // The key counts as handled even when there is nothing to send, so it does not go on to other
    // key handling.
    if (!owner || sel < 0) return true;
    if (vk == 'X') {
        // Only the message is sent here: the keyboard sets neither dragging_ nor the capture and
        // shows no image.
        app->Send(owner, kMsgTreeDragStart, Handle(), sel);
        return true;
    }
    // Ctrl+V: the selected row's corner, through the screen into the window under it.
    int x = 0, y = 0, sx, sy;
    if (!ItemTopLeft(sel, &x, &y)) return true;
    ClientOrigin(*this, &sx, &sy);
    sx += x;
    sy += y;
    // These stay in use if no window is found at the corner. Otherwise the point is relative to
    // the window found, which is normally this view and gives the same numbers.
    int px = x, py = y;
    if (UiWindow *under = WindowUnderPoint(TopLevel(), sx, sy)) {
        int ux, uy;
        ClientOrigin(*under, &ux, &uy);
        px = sx - ux;
        py = sy - uy;
    }
    int64_t point = MakePointParam(px, py);
    if (app->Send(owner, kMsgTreeDragOver, Handle(), point) != 0) app->Send(owner, kMsgTreeDrop, Handle(), point);
    return true;
}

int64_t ATreeView::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case kMsgLanguageApplied:
        OnLanguageApplied();
        return 1;
    // A choice out of range is consumed without any change. A valid one is forwarded even if the
    // item was already selected.
    case UI_TREECHOOSE: {
        int item = int(event.wparam);
        if (item >= 0 && item < int(TreeItems().size())) {
            SetTreeSelection(item);
            Forward(kMsgTreeSelectionChanged, UI_TVN_SELCHANGED, item);
        }
        return 1;
    }
    case UI_TREEEXPANDING:
        Forward(kMsgTreeItemExpanding, 0, int(event.wparam));
        return 0;
    case UI_LBUTTONDOWN:
        // A press below the last row gives -1, so the moves after it start no drag.
        pressItem_ = ItemAt(PointX(event.lparam), PointY(event.lparam));
        pressDragged_ = false;
        break;
    case UI_MOUSEMOVE:
        if (dragging_) OnMouseMove(PointX(event.lparam), PointY(event.lparam));
        else if (pressItem_ >= 0 && !pressDragged_) {
            // The first move with the button held begins the drag of the pressed item.
            pressDragged_ = true;
            OnBeginDrag(pressItem_, PointX(event.lparam), PointY(event.lparam));
        }
        break;
    case UI_LBUTTONUP:
        // Cleared on every release, so that moving the mouse with the button up cannot begin a
        // drag.
        pressItem_ = -1;
        OnLButtonUp(PointX(event.lparam), PointY(event.lparam));
        break;
    case UI_KEYDOWN: {
        int vk = int(event.wparam);
        // Ctrl+X and Ctrl+V get the first chance; the arrow keys below act only without Ctrl.
        if (OnKeyDown(vk)) return 1;
        if ((vk == VK_DOWN || vk == VK_UP) && app && !app->CtrlDown()) {
            std::vector<int> rows = ShownRows(*this);
            if (rows.empty()) return 1;
            auto it = std::find(rows.begin(), rows.end(), TreeSelection());
            // A selection that is missing or hidden in a closed branch moves to row 0. Otherwise
            // the step stops at the ends: Down on the last of five rows stays at 4, and no
            // selection message is sent.
            size_t at = it == rows.end() ? 0 : size_t(it - rows.begin());
            if (it != rows.end()) at = vk == VK_DOWN ? std::min(at + 1, rows.size() - 1) : (at > 0 ? at - 1 : 0);
            if (rows[at] != TreeSelection()) {
                SetTreeSelection(rows[at]);
                Forward(kMsgTreeSelectionChanged, UI_TVN_SELCHANGED, rows[at]);
            }
            return 1;
        }
        break;
    }
    case UI_CHAR:
        // "X" and "x" reach neither the tree nor its incremental search: Ctrl+X is the cut.
        if (event.wparam == 'X' || event.wparam == 'x') return 1;
        break;
    default:
        break;
    }
    // The framework's own drag and keys are this view's: past them to the plain window.
    return UiWindow::OnMessage(event);
}

bool ATreeView::PreTranslateKey(const UiKey &key) {
    // Only a plain F1 with a topic is taken. An empty topic or a modifier leaves the key to the
    // window's usual handling.
    if (key.vk == VK_F1 && key.modifiers == 0 && !helpTopic_.empty()) return HandleF1Help(this, helpTopic_);
    return UiWindow::PreTranslateKey(key);
}
