/*
 * Keeps a tree whose items each carry a number, and turns a change of selection into one
 * announcement of that number. Mouse, arrow keys, hot keys and program calls meet in SelectItem;
 * OnSelectionChanged then asks the frame whether its panes may close, and Activate announces at
 * once or after a timer. Item numbers sit in data_, indexed like the tree's items, so both must
 * grow together. The navigate tree reuses the same number as slot + 1 into its store of texts and
 * data, and adds dragging, cutting, pasting and copying of subtrees.
 */
#include "client/frame/switch_tree.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/frame/main_frame.h"
#include "client/frame/splitters.h"
#include "client/text/fonts.h"
#include "client/ui/painter.h"
#include "client/text/text_resources.h"

namespace {

// Null while there is no interface or its main window is of another type; the callers then go on
// without asking the frame.
AMDIMainFrame *Frame() {
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
}

}  // namespace

// ---- ABaseSwitchTree ----

ABaseSwitchTree::ABaseSwitchTree(const std::string &name)
    : UiWindow(UiKind::Tree), name_(name.substr(0, kMaxName)) {}

bool ABaseSwitchTree::CreateTree(UiWindow *parent, int id, const UiRect &rect) {
    if (!Create(parent, id, rect, "", UI_TABSTOP)) return false;
    LoadColors();
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    return true;
}

// The program setting wins; the common one is read only when the first read reports the default
// level. The limit of 11 characters is the length of "255,255,255", which fits the buffer with its
// terminator. Text that does not parse gives white.
void ABaseSwitchTree::LoadColors() {
    char value[16];
    uint32_t colour = 0xFFFFFF;
    if (ReadProgramSetting(name_.c_str(), "BkColor", "", value, sizeof value, 11, true) == SettingsLevel::Default)
        ReadCommonSetting(name_.c_str(), "BkColor", "", value, sizeof value, 11, true);
    if (!ParseFrameSplitterColour(value, &colour)) colour = 0xFFFFFF;
    SetBackColour(colour);
    // The tree's font: "NavigationTree" of the font table.
    if (FontTable *fonts = CurrentFontTable()) {
        FontSpec spec;
        fonts->FindFont(&spec, "NavigationTree", "", 'A', 0);
        UiFont font;
        font.face = spec.face;
        font.height = spec.height;
        font.bold = spec.bold;
        font.italic = spec.italic;
        font.underline = spec.underline;
        SetFont(font);
    }
}

// Returns the index from AddTreeItem and files the command under it in data_. The resize fills any
// gap with 0, so an item added by other means before this one reads as 0, not -1.
int ABaseSwitchTree::InsertItem(const std::string &text, int command, int parent) {
    // One hot-key entry per command: a tree that is cleared and filled again keeps its table.
    if (std::none_of(commands_.begin(), commands_.end(), [&](const auto &e) { return e.first == command; }))
        commands_.push_back({command, -1});
    int item = AddTreeItem(text, parent);
    if (item >= int(data_.size())) data_.resize(size_t(item) + 1, 0);
    if (item >= 0) data_[size_t(item)] = command;
    return item;
}

// The hot key goes into the entry InsertItem made, so a command not inserted yet gets its caption
// but no key. "[f]ile" yields 'F' (70), and the brackets stay in the returned text. A "[" at the
// very end has no character after it and is ignored. Without text resources the key itself is the
// caption.
std::string ABaseSwitchTree::LoadItemCaption(int command, const std::string &window, const std::string &key) {
    TextResources *texts = CurrentTextResources();
    std::string caption = texts ? texts->GetWindowText(window, key, "") : key;
    size_t at = caption.find('[');
    if (at != std::string::npos && at + 1 < caption.size())
        for (auto &entry : commands_)
            if (entry.first == command) {
                if (entry.second < 0) entry.second = std::toupper(static_cast<unsigned char>(caption[at + 1]));
                break;
            }
    return caption;
}

int ABaseSwitchTree::ItemCommand(int item) const {
    return item >= 0 && item < int(data_.size()) ? data_[size_t(item)] : -1;
}

std::vector<int> ABaseSwitchTree::Roots() const { return ChildrenOf(-1); }

std::vector<int> ABaseSwitchTree::ChildrenOf(int item) const {
    std::vector<int> out;
    const auto &items = TreeItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].parent == item) out.push_back(int(i));
    return out;
}

// The first item of the command among the roots and, under each root, its children.
int ABaseSwitchTree::FindCommand(int command) const {
    // A root comes before its own children, and those before the next root: with roots 1 and 5,
    // and a child 5 under root 1, the child is found. Items below the second level are not
    // searched.
    for (int root : Roots()) {
        if (ItemCommand(root) == command) return root;
        for (int child : ChildrenOf(root))
            if (ItemCommand(child) == command) return child;
    }
    return -1;
}

// The child must already be in the tree, or the pair is dropped silently; the parent is not
// checked. Activate uses the pair to pass a choice of the parent on to this child.
void ABaseSwitchTree::MapCommand(int parent_command, int child_command) {
    if (FindCommand(child_command) >= 0) default_children_.push_back({parent_command, child_command});
}

bool ABaseSwitchTree::HasCommand(int command) const { return FindCommand(command) >= 0; }

int ABaseSwitchTree::GetSelectedData() const {
    int sel = TreeSelection();
    return sel >= 0 ? ItemCommand(sel) : -1;
}

int ABaseSwitchTree::GetHotKey(int command) const {
    for (const auto &entry : commands_)
        if (entry.first == command) return entry.second;
    return -1;
}

void ABaseSwitchTree::SetHotKey(int command, int key) {
    for (auto &entry : commands_)
        if (entry.first == command) entry.second = key;
}

// Tells the hook and the tree about an item without changing the selection. It goes round
// OnSelectionChanged, so the frame is not asked, no delay applies and no default child is taken.
void ABaseSwitchTree::Announce(int item) {
    int command = ItemCommand(item);
    OnItemActivated(item, command);
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgCommandSelected, 0, command);
}

// RefreshItems runs first because it may change the items looked up below. With a count of 5,
// command 7 selects the first root, while -1, or 3 when no item has it, announces the current
// selection again. The base count is 0, so a tree that does not override GetCommandCount gets the
// first root for any n from 0 up.
void ABaseSwitchTree::SelectCommand(int n) {
    RefreshItems();
    std::vector<int> roots = Roots();
    if (roots.empty()) return;
    int sel = TreeSelection();
    int found = n >= 0 && n < GetCommandCount() ? FindCommand(n) : -1;
    if (n >= 0 && n >= GetCommandCount()) {
        SelectItem(roots.front());
        return;
    }
    if (found < 0) {
        // Announce the selection again, or select the root.
        if (sel >= 0) Announce(sel);
        else SelectItem(roots.front());
        return;
    }
    // SelectItem does nothing for the item already selected, so a repeated choice has to be
    // announced directly.
    if (found == sel) Announce(sel);
    else SelectItem(found);
}

void ABaseSwitchTree::SelectItem(int item) {
    int old = TreeSelection();
    if (item == old) return;
    SetTreeSelection(item);
    OnSelectionChanged(old, item);
}

void ABaseSwitchTree::OnSelectionChanged(int old_item, int new_item) {
    if (new_item < 0) return;
    AMDIMainFrame *frame = Frame();
    // The order of the tests matters: when the old item is the accepted one, the frame is not
    // asked at all. Activate relies on this: with parent item 2 and default child 3 it sets
    // accepted_item_ to 2, and the step from 2 to 3 raises no second question.
    bool accepted = old_item == accepted_item_ || !frame || frame->CanCloseViewPanes() != 0;
    if (!accepted) {
        // Refused: back to the previous item, whose re-selection is accepted and announced.
        accepted_item_ = new_item;
        // Sets the selection directly rather than through SelectItem, which would come back here
        // and ask the frame again. Activate then announces the old item at once, even if an arrow
        // key had asked for a delay; with no old item (-1) it announces nothing.
        SetTreeSelection(old_item);
        last_item_ = old_item;
        last_command_ = ItemCommand(old_item);
        Activate();
        return;
    }
    last_item_ = new_item;
    last_command_ = ItemCommand(new_item);
    UiApp *app = CurrentUi();
    if (delay_ && app) {
        app->SetTimer(this, kDelayTimer, kDelayMs);  // a new key starts it again
        return;
    }
    Activate();
}

void ABaseSwitchTree::Activate() {
    // Cleared before anything else, so that a default child selected below is activated at once
    // instead of waiting another 500 ms.
    delay_ = false;
    int item = last_item_;
    if (item < 0) return;
    int command = ItemCommand(item);
    for (const auto &[parent, child] : default_children_)
        if (parent == command) {
            int target = -1;
            for (int c : ChildrenOf(item))
                if (ItemCommand(c) == child) {
                    target = c;
                    break;
                }
            // The parent itself is not announced: the nested SelectItem runs Activate for the
            // child, and that call does the announcing.
            accepted_item_ = item;
            SelectItem(target);
            return;
        }
    // The flag silences only the hook; the message is sent either way.
    if (notify_on_activation) OnItemActivated(item, command);
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgCommandSelected, 0, command);
}

bool ABaseSwitchTree::HandleHotKey(char32_t key) {
    UiApp *app = CurrentUi();
    if (commands_.empty() || !app || !app->MainWindow()) return false;
    // Hot keys are stored in upper case, so 'f' and 'F' both match 70. Characters from 128 up are
    // compared unchanged. When two commands share a key, the one inserted first wins.
    int upper = key < 128 ? std::toupper(int(key)) : int(key);
    int command = -1;
    for (const auto &entry : commands_)
        if (entry.second == upper) {
            command = entry.first;
            break;
        }
    if (command < 0) return false;
    // Each TreeSplitter above the tree is switched to its first pane, not just the nearest, before
    // the selection is announced. The focus moves to the tree last, after whatever the
    // announcement set off.
    for (UiWindow *w = Parent(); w; w = w->Parent())
        if (auto *tree = dynamic_cast<TreeSplitter *>(w)) {
            tree->SetActivePane(0, 0);
            tree->SetFocusFlag(true);
            tree->RedrawSplitBars();
        }
    SelectCommand(command);
    app->SetFocus(this);
    return true;
}

int64_t ABaseSwitchTree::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_TIMER:
        if (event.wparam == kDelayTimer) {
            // The timer is stopped before activating, so one rest on an item gives one
            // announcement.
            if (UiApp *app = CurrentUi()) app->KillTimer(this, kDelayTimer);
            Activate();
            return 0;
        }
        break;
    case UI_TREECHOOSE:
        // The user's own choice: an arrow key of the native tree delays it like ours.
        if (event.lparam == 1) delay_ = true;
        SelectItem(int(event.wparam));
        return 1;
    case UI_KEYDOWN:
        if (event.wparam == VK_DOWN || event.wparam == VK_UP) {
            // The arrows delay the activation: only the item the user rests on is announced.
            delay_ = true;
            int n = int(TreeItems().size());
            int sel = TreeSelection();
            // The step goes by item index and stops at both ends: with 3 items, Down on index 2
            // stays at 2, and SelectItem then does nothing. With no selection (-1) either arrow
            // goes to 0.
            int next = event.wparam == VK_DOWN ? std::min(sel + 1, n - 1) : std::max(sel - 1, 0);
            if (n > 0) SelectItem(next);
            return 0;
        }
        break;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

bool ABaseSwitchTree::PreTranslateKey(const UiKey &key) {
    // F1: the tree's own topic (a tree without a name leaves F1 to its windows above).
    if (key.vk == VK_F1 && key.modifiers == 0 && !Name().empty()) return HandleF1Help(this, Name());
    return UiWindow::PreTranslateKey(key);
}

// ---- ABaseNavigateTree ----

int ABaseNavigateTree::CopySubtree(int item, int new_parent, int insert_after) {
    (void)insert_after;  // the interface's trees append their items
    int n = int(TreeItems().size());
    if (item < 0 || item >= n || new_parent >= n) return -1;
    // A new_parent of -1 makes the copy a root. The comparison below needs data stored on both
    // items; items that hold only a text never count as equal, and the copy goes underneath.
    int parent = new_parent;
    // An item with the same stored data as the new parent goes beside it.
    std::string mine, theirs;
    if (new_parent >= 0 && GetItemDataBuffer(item, &mine) && GetItemDataBuffer(new_parent, &theirs) && mine == theirs)
        parent = TreeItems()[size_t(new_parent)].parent;
    // The source subtree in order, taken before anything is added (a copy into its own
    // subtree copies the subtree as it was).
    std::vector<std::pair<int, int>> order{{item, -1}};  // item, index of its parent in order
    // Breadth first, with the list growing while it is walked. For A with children B and C, and D
    // under B, it becomes A(-1), B(0), C(0), D(1). A parent always stands before its children, so
    // its copy exists when theirs are made.
    for (size_t i = 0; i < order.size(); ++i)
        for (int child : ChildrenOf(order[i].first)) order.push_back({child, int(i)});
    std::vector<int> copies(order.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) {
        // Taken by value, because InsertItem adds to the list it comes from. Writing it back keeps
        // the item's other fields, with only the parent changed and the copy collapsed.
        UiTreeItem source = TreeItems()[size_t(order[i].first)];
        int under = order[i].second < 0 ? parent : copies[size_t(order[i].second)];
        copies[i] = InsertItem(source.text, ItemCommand(order[i].first), under);  // the same slot
        source.parent = under;
        source.expanded = false;
        SetTreeItem(copies[i], source);
    }
    return copies.front();
}

void ABaseNavigateTree::ExpandAll() {
    std::vector<int> roots = ABaseSwitchTree::RootItems();
    if (roots.empty()) return;
    std::vector<int> order{roots.front()};
    for (size_t i = 0; i < order.size(); ++i)
        for (int child : ChildrenOf(order[i])) order.push_back(child);
    // The list is breadth first, so walking it backwards opens children before their parent. Other
    // roots are left as they are.
    for (size_t i = order.size(); i-- > 0;) {  // the deepest first
        UiTreeItem item = TreeItems()[size_t(order[i])];
        item.expanded = true;
        SetTreeItem(order[i], item);
    }
}

ABaseNavigateTree::ABaseNavigateTree(const std::string &name) : ABaseSwitchTree(name), slots_(kSlots) {
    for (int i = 0; i < kSlots; ++i) free_.insert(free_.end(), i);
}

// The item's number becomes slot + 1, so 0, the filler of data_, means no slot. Null data and data
// of length 0 differ: only the first makes GetItemDataBuffer fail. Storing again for the same item
// takes another slot, and the earlier one stays in use until CollectUnused.
bool ABaseNavigateTree::StoreItemData(int item, const std::string &text, const void *data, int length) {
    if (item < 0 || item >= int(TreeItems().size()) || free_.empty()) return false;
    int slot = *free_.begin();
    free_.erase(free_.begin());
    Slot &s = slots_[size_t(slot)];
    s.used = true;
    s.text = text;
    s.has_data = data != nullptr;
    s.data = data ? std::string(static_cast<const char *>(data), size_t(std::max(length, 0))) : std::string();
    if (item >= int(data_.size())) data_.resize(size_t(item) + 1, 0);
    data_[size_t(item)] = slot + 1;
    return true;
}

bool ABaseNavigateTree::GetItemDataBuffer(int item, std::string *out) const {
    // An item without a slot gives -1 here and an unknown item -2, so one test for negative values
    // covers both. On failure the output is left untouched.
    int slot = ItemCommand(item) - 1;
    if (slot < 0 || slot >= kSlots || !slots_[size_t(slot)].used || !slots_[size_t(slot)].has_data) return false;
    *out = slots_[size_t(slot)].data;
    return true;
}

bool ABaseNavigateTree::GetStoredText(int item, std::string *out) const {
    int slot = ItemCommand(item) - 1;
    if (slot < 0 || slot >= kSlots || !slots_[size_t(slot)].used) return false;
    *out = slots_[size_t(slot)].text;
    return true;
}

void ABaseNavigateTree::Free(int slot) {
    Slot &s = slots_[size_t(slot)];
    if (!s.used) return;
    s = Slot{};
    free_.insert(slot);
}

// Marks first and frees afterwards, because copies made by CopySubtree share a slot: it survives
// as long as one holder is under the root. A negative root marks nothing, so every slot is freed.
void ABaseNavigateTree::CollectUnused(int root) {
    std::vector<char> marks(size_t(kSlots), 0);
    const auto &items = TreeItems();
    // An item belongs when the root is among its ancestors (or it is the root).
    for (size_t i = 0; i < items.size(); ++i) {
        int at = int(i);
        while (at >= 0 && at != root) at = items[size_t(at)].parent;
        int slot = ItemCommand(int(i)) - 1;
        if (at == root && root >= 0 && slot >= 0 && slot < kSlots) marks[size_t(slot)] = 1;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (!marks[size_t(slot)]) Free(slot);
}

ABaseNavigateTree::~ABaseNavigateTree() = default;

void ABaseNavigateTree::MoveDragImage(int x, int y) {
    if (dragged_ < 0 || size_t(dragged_) >= TreeItems().size()) return;
    // The point on the screen: the offsets of the windows up to the top-level one.
    int sx = x, sy = y;
    for (const UiWindow *w = this; w; w = w->Parent()) {
        sx += w->Rect().left;
        sy += w->Rect().top;
    }
    const std::string &text = TreeItems()[size_t(dragged_)].text;
    if (!drag_image_) {
        // A topmost window that never takes the focus, showing the item's text; its hot spot
        // is its top-left corner.
        drag_image_ = std::make_unique<UiWindow>(UiKind::Custom);
        // The text is captured as a copy, since the handler lives as long as the window while the
        // tree's items may change meanwhile.
        drag_image_->On(UI_PAINT, [text](const UiEvent &e) {
            if (auto *painter = reinterpret_cast<UiPainter *>(e.wparam)) {
                painter->FillRect({0, 0, 400, 40}, 0xFFFFFF);
                painter->DrawText(2, 1, text);
            }
            return int64_t(0);
        });
        int width = std::max(PainterOf(*this).TextWidth(text) + 6, 16);
        // If the window cannot be made, the pointer is cleared so that the next mouse move tries
        // again. Later moves keep the size chosen here and change only the position.
        if (!drag_image_->Create(nullptr, 0, {sx, sy, sx + width, sy + 18}, text, UI_POPUP)) {
            drag_image_.reset();
            return;
        }
        drag_image_->Show(true);
        return;
    }
    UiRect r = drag_image_->Rect();
    drag_image_->Move({sx, sy, sx + r.Width(), sy + r.Height()});
}

int64_t ABaseNavigateTree::OnMessage(const UiEvent &event) {
    // These events also go on to the base class at the end, so a press still does its normal work.
    // The dragged item is the one selected when the press arrives here.
    if (drag_ && (event.message == UI_LBUTTONDOWN || event.message == UI_MOUSEMOVE || event.message == UI_LBUTTONUP)) {
        // A drag of the selected item: the release tells the first ancestor that is no splitter
        // where it was dropped.
        if (event.message == UI_LBUTTONDOWN) {
            dragged_ = TreeSelection();
            dragging_ = false;
        } else if (event.message == UI_MOUSEMOVE && dragged_ >= 0) {
            dragging_ = true;
            MoveDragImage(PointX(event.lparam), PointY(event.lparam));
        } else if (event.message == UI_LBUTTONUP) {
            drag_image_.reset();
            // A press and release without a move between them is a plain click and sends nothing.
            // Otherwise the receiver gets the packed release point and the item as index + 1, so
            // item 4 travels as 5.
            if (dragging_ && dragged_ >= 0) {
                UiWindow *target = Parent();
                while (target && dynamic_cast<ASplitterWnd *>(target)) target = target->Parent();
                if (UiApp *app = CurrentUi(); app && target)
                    app->Send(target, kMsgNavigatePaste, event.lparam & 0xFFFFFFFF, dragged_ + 1);
            }
            dragged_ = -1;
            dragging_ = false;
        }
    }
    if (event.message == UI_KEYDOWN && drag_) {
        UiApp *app = CurrentUi();
        bool ctrl = app && app->CtrlDown();
        if (ctrl && event.wparam == 'X') {
            // Cutting only remembers the index; the item stays in the tree, and moving it is up to
            // whoever handles the paste.
            cut_ = TreeSelection();
            return 1;
        }
        if (ctrl && event.wparam == 'V') {
            // Items travel as their index + 1, 0 for none.
            UiWindow *grand = Parent() ? Parent()->Parent() : nullptr;
            if (grand && app) {
                // With item 3 selected and nothing cut, the messages carry 4 and 0. The paste is
                // sent only if the first message is answered with something other than 0, and the
                // cut item is forgotten only when the paste is too, so a refused paste can be
                // tried again elsewhere.
                int64_t sel = TreeSelection() + 1, cut = cut_ + 1;
                if (app->Send(grand, kMsgNavigateMayPaste, sel, cut) != 0 &&
                    app->Send(grand, kMsgNavigatePaste, sel, cut) != 0)
                    cut_ = -1;
            }
            return 1;
        }
    }
    return ABaseSwitchTree::OnMessage(event);
}
