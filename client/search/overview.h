// The record overview of a main-tab page: the tree of a record and the records linked to it
// as Server describes them (C1507; a node's children read on its first expansion, C1501), and
// the view beside it that shows a chosen node's text (C1502) with the buttons that send the
// node's record to the sibling client programs or to the search views.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/frame/switch_tree.h"
#include "client/search/pane_stack.h"

/// The key block of a tree item (113 bytes).
struct OverviewNodeKey {
    char type[11] = {};    // "ADM", "BIB", "HOL", "HOL-LIB", "Z30", "NONE" ...
    char key[51] = {};     // library (5), record number (9 digits), the rest: Server's node key
    char unused[50] = {};
    char leaf = 0;         // 1: the node has no children
    std::string Library() const;
    int32_t Number() const;
    /// The item sequence of a "Z30" node: the 6 digits at key offset 25 (offset 14 of key).
    int32_t ItemSequence() const;
};
static_assert(sizeof(OverviewNodeKey) == 113);

class OverviewTreeCtrl : public ABaseNavigateTree {
public:
    static constexpr int kMaxRows = 800;
    /// The theme icons standing for the client's overview pictures 0 to 11.
    static const std::vector<std::string> &IconNames();

    OverviewTreeCtrl();
    /// The navigation tree, its pictures and item dragging.
    bool Create(UiWindow *parent, int id, const UiRect &rect);

    /// The record the tree is of; null library: none.
    void SetRoot(const char *library, int32_t number, int root_context);
    void SetPaneStack(PaneStack *stack) { stack_ = stack; }
    PaneStack *Stack() const { return stack_; }
    const std::string &RootLibrary() const { return root_library_; }
    int32_t RootNumber() const { return root_number_; }
    int RootContext() const { return root_context_; }

    /// Hidden, loaded again, shown.
    void RefreshItems() override;
    void LoadTree();
    /// The item opened by the user (UI_TREEEXPANDING): its children read the first time (a
    /// leaf or a node with children sends nothing).
    void OnItemExpanding(int item);
    int64_t OnMessage(const UiEvent &event) override;
    void OnItemActivated(int item, int data) override;

    /// The item's key block; false for an item without one.
    bool NodeKey(int item, OverviewNodeKey *out) const;
    int ParentOf(int item) const;
    bool HasChildren(int item) const;
    /// The item shows the plus sign (a node not known to be a leaf).
    bool ChildIndicator(int item) const;

    /// An item with its key block under the parent (-1: at the top); its index.
    int AddNode(const std::string &text, int parent, const OverviewNodeKey &key, int icon);

private:
    void ClearNodes();
    std::string root_library_;
    int32_t root_number_ = 0;
    int root_context_ = 0;
    PaneStack *stack_ = nullptr;
    std::vector<OverviewNodeKey> keys_;  // by item index
};

/// The parent row of each row of a tree reply by its level: a row of level k > 0 goes under the
/// row last placed at level k - 1, at the top (-1) when there is none.
std::vector<int> OverviewParentRows(const std::vector<int> &levels);

/// The record a command of the overview view acts on.
struct OverviewContext {
    std::string library;
    int32_t number = 0;
    int32_t item = 0;   // the item sequence of a "Z30" node
    std::string kind;   // "ADM", "BIB", "HOL"
};

class OverviewExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 4054;
    enum : int {
        kBrowser = 6998, kRegistrar = 7029, kItems = 7032, kLender = 7030, kPurveyor = 7026,
        kSerial = 7028, kSearch = 7033, kFarlend = 7031,
    };
    OverviewExpand();
    ~OverviewExpand() override;

    /// The tree whose selected node the view shows (the main-tab page's).
    void SetTree(OverviewTreeCtrl *tree) { tree_ = tree; }
    OverviewTreeCtrl *Tree() const { return tree_; }
    /// The node's text (null: none).
    void ShowNode(const char *text);
    const std::string &Text() const { return text_; }
    /// The record of the selected node for the wanted kind ("ADM", "CAT", "BIB"); false
    /// without a tree, a selected item or a record number on the way to the top.
    bool FindContext(const std::string &wanted, OverviewContext *out) const;
    /// The main frame's service parameter unless one is set here (tests).
    void SetServiceParameter(std::string library) { service_ = std::move(library); has_service_ = true; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void Push(int command);
    std::string ServiceParameter() const;
    OverviewTreeCtrl *tree_ = nullptr;
    std::string text_;
    std::string service_;
    bool has_service_ = false;
};

/// A pane stack whose overview is an OverviewExpand of the tree given.
class OverviewPaneStack : public PaneStack {
public:
    void SetTree(OverviewTreeCtrl *tree) { tree_ = tree; }
    OverviewExpand *Expand() const { return dynamic_cast<OverviewExpand *>(overview_view_); }

protected:
    std::unique_ptr<UiWindow> CreateOverview() override;
    void SetOverviewText(UiWindow *overview, const char *text) override;

private:
    OverviewTreeCtrl *tree_ = nullptr;
    UiWindow *overview_view_ = nullptr;
};
