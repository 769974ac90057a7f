// The navigation trees: every item of a switch tree stands for a command number, and choosing an
// item (mouse, arrow keys with a delayed activation, hot key, program) announces the command to
// the tree itself (1343). A navigate tree also stores a text and data per item in 64,000 slots
// and lets its owner cut and paste (1327, 1328) its items.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/ui.h"

constexpr int kMsgNavigateMayPaste = 1327;
constexpr int kMsgNavigatePaste = 1328;
constexpr int kMsgCommandSelected = 1343;

class ABaseSwitchTree : public UiWindow {
public:
    static constexpr size_t kMaxName = 40;
    static constexpr int kDelayTimer = 5;
    static constexpr int kDelayMs = 500;

    /// The name is cut to 40 characters.
    explicit ABaseSwitchTree(const std::string &name = "");
    const std::string &Name() const { return name_; }

    /// Makes the tree and loads its colour: [name] BkColor of the program ini, else of the
    /// common ini, exactly "ddd,ddd,ddd", else white.
    bool CreateTree(UiWindow *parent, int id, const UiRect &rect);
    void LoadColors();

    /// An item of the command (its item data); the item's index.
    int InsertItem(const std::string &text, int command, int parent = -1);
    /// The caption of window.dat "<window>.<key>"; a "[" gives the command the character after it
    /// as its hot key, unless it has one.
    std::string LoadItemCaption(int command, const std::string &window, const std::string &key);
    void MapCommand(int parent_command, int child_command);
    void SelectCommand(int command);
    int GetSelectedData() const;
    bool HasCommand(int command) const;
    /// Ctrl+Alt and the key: the command of the hot key selected and the tree focused.
    bool HandleHotKey(char32_t key);
    int GetHotKey(int command) const;
    void SetHotKey(int command, int key);
    int ItemCommand(int item) const;
    /// The commands the hot-key table holds (one entry each).
    size_t HotKeyEntries() const { return commands_.size(); }

    /// Selects the item as the tree control would, with the selection-change handling (the
    /// owner forwards the user's clicks here).
    void SelectItem(int item);

    virtual void OnItemActivated(int /*item*/, int /*command*/) {}
    virtual void RefreshItems() {}
    virtual int GetCommandCount() { return 0; }

    int64_t OnMessage(const UiEvent &event) override;
    /// F1: the help of the tree's name (with [Main] F1Help other than "Y" the name in a box).
    bool PreTranslateKey(const UiKey &key) override;

protected:
    void OnSelectionChanged(int old_item, int new_item);
    std::vector<int> RootItems() const { return Roots(); }
    std::vector<int> ChildrenOf(int item) const;
    void Activate();
    std::vector<int> data_;  // item data by item index

private:
    std::vector<int> Roots() const;
    int FindCommand(int command) const;
    void Announce(int item);
    std::string name_;
    std::vector<std::pair<int, int>> commands_;  // {command, hot key or -1}
    std::vector<std::pair<int, int>> default_children_;
    int last_item_ = -1, last_command_ = -1;
    int accepted_item_ = -1;
    bool delay_ = false;
    bool selecting_ = false;

public:
    bool notify_on_activation = true;
};

class ABaseNavigateTree : public ABaseSwitchTree {
public:
    static constexpr int kSlots = 64000;
    explicit ABaseNavigateTree(const std::string &name = "NavigateTree");
    ~ABaseNavigateTree() override;

    void SetDragEnabled(bool on) { drag_ = on; }
    /// Stores the text (and a copy of the data when given) in a free slot, the item's data
    /// becoming slot + 1; false when every slot is taken (nothing stored).
    bool StoreItemData(int item, const std::string &text, const void *data, int length);
    bool GetItemDataBuffer(int item, std::string *out) const;
    bool GetStoredText(int item, std::string *out) const;
    /// Frees every slot that neither the root item nor its descendants hold.
    void CollectUnused(int root);
    int CutItem() const { return cut_; }
    /// While an item is dragged: the picture that follows the pointer (the item's text).
    const UiWindow *DragImage() const { return drag_image_.get(); }
    /// The item and its descendants copied under the new parent (beside it when both store the
    /// same data), each copy holding its source's slot; the copy's index, -1 for no item.
    int CopySubtree(int item, int new_parent, int insert_after);
    /// The first root and all its descendants expanded, the deepest first.
    void ExpandAll();
    int FreeSlots() const { return int(free_.size()); }

    int64_t OnMessage(const UiEvent &event) override;

private:
    struct Slot { bool used = false; std::string text; bool has_data = false; std::string data; };
    void Free(int slot);
    std::vector<Slot> slots_;
    std::set<int> free_;  // the free slots; the lowest is taken first
    bool drag_ = false;
    int cut_ = -1;
    int dragged_ = -1;
    bool dragging_ = false;
    std::unique_ptr<UiWindow> drag_image_;
    void MoveDragImage(int x, int y);
};
