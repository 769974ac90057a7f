// ATreeView: Registrar's base of the tree panes that are views (the editor tree beside a record
// editor, the navigation tree). It keeps the framework's 64,000 item slots (an item's data is
// its slot + 1, 0 for none), lets its items be dragged onto any tree view or exchanged by
// Ctrl+X and Ctrl+V, and tells its owner (the first window above it that is no splitter) of
// each step so that the owner decides and moves:
//
//   1326  wparam the source view (UiWindow *), lparam the item     a drag starts, or Ctrl+X
//   1327  wparam the target view, lparam the point (x low 16 bits,  a drop over a tree view, or
//         y high 16 bits) in the target's client coordinates       Ctrl+V; nonzero accepts
//   1328  as 1327                                                   after an accepted 1327
//
// Selection changes and expansions go to the window two levels up (1133, 1134: wparam
// MakeCommandParam(view id, UI_TVN_SELCHANGED or 0), lparam the item). The interface's trees
// have no item geometry, so the view lays its rows out itself: the items shown (the roots and
// the children of expanded items, in tree order) take kRowHeight pixels each from the top.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/switch_tree.h"

constexpr int kMsgTreeDragStart = 1326;
constexpr int kMsgTreeDragOver = 1327;
constexpr int kMsgTreeDrop = 1328;
constexpr int kMsgTreeSelectionChanged = 1133;
constexpr int kMsgTreeItemExpanding = 1134;
constexpr int kMsgLanguageApplied = 1125;

class ATreeView : public ABaseNavigateTree {
public:
    static constexpr int kRowHeight = 18;
    static constexpr size_t kMaxTopic = 43;

    ATreeView();
    /// The help topic is cut to 43 characters.
    explicit ATreeView(const std::string &helpTopic);
    ~ATreeView() override;

    const std::string &HelpTopic() const { return helpTopic_; }

    // ---- Slots ----
    /// A free slot (the lowest) for the item's key text and a copy of the block; false, the
    /// item keeping no data, when all 64,000 are taken (logged).
    bool StoreItemData(int item, const std::string &key, const void *block, int length);
    bool SetItemInfo(int item, const std::string &key, const void *block, int length) {
        return StoreItemData(item, key, block, length);
    }
    /// The item's block (its stored length); false for no item, an item without a slot or a
    /// slot without a block.
    bool GetItemBlock(int item, std::string *out) const;
    bool GetItemInfo(int item, std::string *out) const { return GetItemBlock(item, out); }
    bool GetItemKey(int item, std::string *out) const;
    /// Frees every slot that neither the root nor an item below it holds.
    void PurgeUnusedItems(int root) { CollectUnused(root); }
    /// The item copied under the new parent, sharing its slot; the copy's index, -1 for none.
    int CopyItem(int item, int newParent, int insertAfter);
    /// The selected item and everything below it expanded, the deepest first.
    void ExpandAllBelowSelection();

    // ---- Drag and drop ----
    void EnableDragDrop(int flag);
    bool DragDropEnabled() const { return dragDrop_; }
    bool Dragging() const { return dragging_; }
    /// One-shot: the next begin-drag only selects its item.
    void SetDragGuard(bool on) { dragGuard_ = on; }
    bool DragGuard() const { return dragGuard_; }
    /// The tree's begin-drag of an item at a client point.
    void OnBeginDrag(int item, int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    /// The picture that follows the pointer while dragging; null otherwise.
    const UiWindow *DragImage() const { return dragImage_.get(); }

    // ---- Row geometry ----
    /// The item whose row holds the client point, -1 for none.
    int ItemAt(int x, int y) const;
    /// The top-left corner of the item's row, false when it is not shown.
    bool ItemTopLeft(int item, int *x, int *y) const;
    /// The first window above the view that is no splitter; null for none.
    UiWindow *Owner() const;

    // ---- Hooks ----
    /// Rebuilds the items; empty here.
    virtual void RefreshTree() {}
    void Refresh() { RefreshTree(); }
    /// Message 1125, the language applied anew; empty here.
    virtual void OnLanguageApplied() {}

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    void OnCreated() override;

private:
    bool OnKeyDown(int vk);
    void Forward(int message, int code, int item);
    void EndDrag();
    void MoveDragImage(int x, int y);
    std::string helpTopic_;
    bool dragDrop_ = false;
    bool dragging_ = false;
    bool dragGuard_ = false;
    int pressItem_ = -1;     // the item under the press, until the begin-drag
    bool pressDragged_ = false;
    int dragItem_ = -1;
    std::unique_ptr<UiWindow> dragImage_;
};

/// The deepest shown window under a screen point, searched from the top-level window down in
/// z-order; null when the point lies outside it.
UiWindow *WindowUnderPoint(UiWindow *top, int screenX, int screenY);
/// A window's client origin on the screen.
void ClientOrigin(const UiWindow &w, int *x, int *y);
