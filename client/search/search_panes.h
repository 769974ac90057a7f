// The search page's panes: the views of the right-hand splitter (find, browse, the brief list
// with the full record below it), created on first use and shown as the search tree asks, and
// the search bases of SearBase.dat. The tree on the left drives them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/frame/main_frame.h"
#include "client/frame/switch_tree.h"
#include "client/requests/search_requests.h"
#include "client/search/base_list.h"
#include "client/search/browse_view.h"
#include "client/search/brief_view.h"
#include "client/search/find_parts.h"
#include "client/search/find_view.h"
#include "client/search/pane_stack.h"

class SearchPanes;

/// The base of the search views: a plain view that knows its panes.
class SearchView : public ABaseView {
public:
    explicit SearchView(std::string name) : ABaseView(std::move(name)) {}
    void SetSearchPanes(SearchPanes *panes) { panes_ = panes; }
    SearchPanes *Panes() const { return panes_; }

private:
    SearchPanes *panes_ = nullptr;
};


class SearchTree;

class SearchPanes : public PaneStack {
public:
    enum Command { kRoot = 0, kFind = 1, kBrowse = 2, kShow = 3 };

    /// The stack's default height less 100; SearBase.dat loaded.
    SearchPanes();
    ~SearchPanes() override;

    void ShowFind(int entry);
    void ShowBrowse(int entry);
    void ShowBrief(int entry);
    void ShowSetInFind(const SearchSetInfo *sets, int count, int autoShow);
    void SetFindQueryText(const std::string &text);
    void ShowSetInBrief(const SearchSetInfo &set);
    void ShowBrowseAt(const std::string &library, const std::string &base, int heading);
    /// Shows the record as a one-record set in the brief list and selects the search page: 1,
    /// or 0 (a base not in SearBase.dat: "CantFindBase"; a request error shown).
    int ShowRecord(const std::string &base, int32_t record);
    void SetTree(SearchTree *tree) { tree_ = tree; }

    SearchFind *Find() const { return find_; }
    SearchBrowse *Browse() const { return browse_; }
    SearchBrief *Brief() const { return brief_; }
    SearchFull *Full() const { return full_; }
    BaseListFile &Bases() { return *bases_; }

private:
    PaneEntry &Entry(int entry);
    void CreateFind(int entry);
    void CreateBrowse(int entry);
    void CreateBrief(int entry);
    void Select(int command);

    SearchFind *find_ = nullptr;
    SearchBrowse *browse_ = nullptr;
    SearchBrief *brief_ = nullptr;
    SearchFull *full_ = nullptr;
    SearchTree *tree_ = nullptr;
    std::unique_ptr<BaseListFile> bases_;
};

/// The frame's hold on its search panes: made by the maker InstallSearchPanes registers, the
/// heights saved as the frame goes.
class SearchPanesHolder : public FrameSearchPanes {
public:
    void SaveHeights() override { panes.SaveHeights(); }
    SearchPanes panes;
};
/// Registers the maker of every main frame's search panes (each program calls it before it
/// makes its frame).
void InstallSearchPanes();
/// The search panes of the frame (AMDIMainFrame::GetSearchPanes); null without them.
SearchPanes *SearchPanesOf(AMDIMainFrame *frame);

/// The search page's navigation tree: Root with Find, Browse and Show.
class SearchTree : public ABaseSwitchTree {
public:
    SearchTree() : ABaseSwitchTree("SearchTree") {}
    /// Makes the tree with its four items, Root expanded.
    bool Create(UiWindow *parent, int id, const UiRect &rect);
    /// Loads the four entries of section "SearchTree" into the panes and joins them.
    void SetPaneStack(SearchPanes *panes);
    SearchPanes *Panes() const { return panes_; }

    void OnItemActivated(int item, int command) override;
    void RefreshItems() override {}
    int GetCommandCount() override { return 4; }

private:
    SearchPanes *panes_ = nullptr;
};
