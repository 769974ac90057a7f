// NavigateTree: the records that hang together with the record of the active editor (the
// title, its administrative, holdings and item records and the records linked to them), as
// Server's C1506 computes them, in the lower pane of the main frame's left column. From a node
// the cataloguer opens the record in the editor, opens the items view, creates a missing
// administrative or holdings record, or deletes a title with its dependent records.
//
// Each item keeps a NavigationNode in the base view's slots (the slot's text stays empty):
//
//   bytes 0-10    the row's kind ("BIB", "ADM", "HOL", "HOL-LIB", "ITEMS", "MEX", "xxx:BIB"),
//                 terminated
//   bytes 11-61   the row's key, unchanged, terminated
//
// The key by kind: library 1-5, number 6-14 (0: the record is not there yet), the title's
// library 15-19 and number 20-28; for "HOL-LIB" the library receiving the holdings 1-5, the
// title's library 6-10 and number 11-19.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/registrar/trees/tree_view.h"

struct C1506Message;
class EditorPaneStack;

struct NavigationNode {
    std::string kind;  // at most 10 characters
    std::string key;   // at most 50 characters
    /// Library 1-5 and number 6-14; the second pair 15-19 and 20-28 (blanks cut).
    std::string Library() const;
    int32_t Number() const;
    std::string SecondLibrary() const;
    int32_t SecondNumber() const;
    /// A title: "BIB" or "BIB:BIB" (the records of other files in a title's tree are
    /// "<file>:BIB", which the title deletion must not take for titles).
    bool IsTitle() const;
};

/// The administrative record of a title created in the library: C0102 checked, "BIBHasITMLink"
/// asked when the title has item links (No fails), C0102 again to create it. 1 and the new
/// record's number, or 0 (a refusal is shown against the owner).
int CreateAdmRecord(UiWindow *owner, const std::string &library, const std::string &bibLibrary,
                    int32_t bibNumber, int32_t *out);

class NavigateTree : public ATreeView {
public:
    static constexpr int kKindAt = 0, kKeyAt = 11, kBlockSize = 62;
    static constexpr size_t kKindChars = 10, kKeyChars = 50;
    static constexpr int kIndent = 19, kIconWidth = 18;
    /// The answers of a mouse activation (the system's MA_ codes).
    static constexpr int kActivate = 1, kNoActivate = 3, kNoActivateAndEat = 4;
    static constexpr int kMainMenu = 100;

    NavigateTree();

    static std::string NodeBlock(const NavigationNode &node);
    static NavigationNode NodeOfBlock(const std::string &block);

    /// The pane stack whose active record the tree shows (null: always empty).
    void SetPanes(EditorPaneStack *panes) { panes_ = panes; }

    /// The main frame's ShowItems (library, record number, item sequence); null restores the
    /// stand-in, which records and logs each call and answers -1.
    using ShowItemsHandler = std::function<int(const std::string &library, int32_t number, int32_t sequence)>;
    void SetShowItemsHandler(ShowItemsHandler handler) { showItems_ = std::move(handler); }
    struct ShowItemsCall {
        std::string library;
        int32_t number = 0;
        int32_t sequence = 0;
    };
    const std::vector<ShowItemsCall> &ShowItemsStandInCalls() const { return showItemsCalls_; }
    /// The holdings owner text asked before C0103 with [HolOwnTextDefaults] Activate "Y": the
    /// items' HolOwnTextDlg unless a test gives another; false cancels.
    using OwnerTextAsk = std::function<bool(UiWindow *owner, const std::string &library, std::string *text)>;
    void SetOwnerTextAsk(OwnerTextAsk ask) { ownerTextAsk_ = std::move(ask); }

    /// Rebuilds the whole tree for the active record (C1506); a failure is shown and leaves
    /// the tree empty, a record without number gives an empty tree.
    void Rebuild();
    /// The items of a C1506 reply (what Rebuild does after the request).
    void Build(const C1506Message &reply);
    void RefreshTree() override { Rebuild(); }
    /// Removes every item and frees every slot.
    void Clear();

    NavigationNode NodeOf(int item) const;
    NavigationNode SelectedNode() const { return NodeOf(TreeSelection()); }

    /// EDIT_NODE and the double click: the selected node opened by its kind; nonzero when
    /// something was opened.
    int OpenNode();
    /// DELETE_TOTAL_BIB: 1 when the selected title is gone or blanked; the C1505 request then
    /// holds the affected records.
    int DeleteBibRecord();
    /// 1 (EDIT_NODE): an item is selected; 2 (DELETE_TOTAL_BIB): a title is selected.
    int CanRunCommand(int kind) const;

    /// The selected item's text rectangle in client coordinates (empty for none shown).
    UiRect TextRect(int item) const;
    /// A double click at a client point: the focus taken, and the node opened when the point
    /// lies on its text and it is neither "HOL-LIB" nor an administrative record still to make.
    int OnDoubleClick(int x, int y);
    /// A right click: the item under it selected and the main menu's "NAVIGATE" pop-up shown.
    void OnRightClick(int x, int y);
    /// A mouse press: the outer tree splitter drops its focus mark and the one holding the
    /// tree takes it (1346 to their descendants).
    int OnMouseActivate();

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;

private:
    int ShowItems(const std::string &library, int32_t number, int32_t sequence);
    int CreateHoldings(const NavigationNode &node);
    void MakeVisible(int item);

    EditorPaneStack *panes_ = nullptr;
    ShowItemsHandler showItems_;
    std::vector<ShowItemsCall> showItemsCalls_;
    OwnerTextAsk ownerTextAsk_;
};
