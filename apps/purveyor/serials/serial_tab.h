// The serials page: its navigation tree of 21 nodes around the current title (the check-in
// control pages, the title's subscriptions, one subscription, the title's items and one item,
// routing lists, the bibliographic record and the order's triggers) and the layout that makes
// each node's views on first selection, links a pair to each other and keeps them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_trees.h"
#include "apps/purveyor/frame/tab_layout.h"

class SerialTabLayout : public TabLayout {
public:
    static constexpr int kNodes = 21;
    /// How a node's upper height is found: the second default (single views), or the stored
    /// height raised to the default plus an offset.
    struct Node {
        int id;
        const char *upper, *lower;  // class names; lower null for a single view
        bool single;
        int offset;
    };
    static const std::vector<Node> &Nodes();
    static const Node *FindNode(int id);

    /// The default height lowered by 100, no view made.
    SerialTabLayout();

    void ShowBibInfo(int node, int no_show) { ShowNode(node, no_show); }
    void ShowControl(int node, int no_show) { ShowNode(node, no_show); }
    void ShowCheckIn(int node, int no_show) { ShowNode(node, no_show); }
    void ShowGroups(int node, int no_show) { ShowNode(node, no_show); }
    void ShowPatterns(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSchedule(int node, int no_show) { ShowNode(node, no_show); }
    void ShowTitleItems(int node, int no_show) { ShowNode(node, no_show); }
    void ShowAllItemHistory(int node, int no_show) { ShowNode(node, no_show); }
    void ShowItem(int node, int no_show) { ShowNode(node, no_show); }
    void ShowItemHistory(int node, int no_show) { ShowNode(node, no_show); }
    void ShowItemSummary(int node, int no_show) { ShowNode(node, no_show); }
    void ShowItemClaims(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptions(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscription(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptionPatterns(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptionLog(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptionItems(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptionClaims(int node, int no_show) { ShowNode(node, no_show); }
    void ShowSubscriptionRoutLists(int node, int no_show) { ShowNode(node, no_show); }
    void ShowRoutLists(int node, int no_show) { ShowNode(node, no_show); }
    void ShowDocTriggers(int node, int no_show) { ShowNode(node, no_show); }

    /// The tree's entry: the node's show method with the no-show flag of create_only.
    void ShowCommand(int command, bool create_only = false) override;
    /// An item list or history chose an item: flag 0 makes *item (an int32_t item sequence,
    /// none when null) the current item; the main tab is refreshed in every case.
    void OnItemNotify(int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d) override;
    void OnItemSelected(int flag, int32_t item_sequence);

    /// The node's views; null while not made (or not there).
    UiWindow *Upper(int node) const { return node >= 0 && node < kNodes ? upper_[size_t(node)] : nullptr; }
    UiWindow *Lower(int node) const { return node >= 0 && node < kNodes ? lower_[size_t(node)] : nullptr; }
    /// The views made so far (each once).
    int MadeViews() const { return made_; }

private:
    void ShowNode(int node, int no_show);
    /// The node's views made when needed; true on the step that made the upper view.
    bool MakeNodeViews(const Node &node);
    UiWindow *MakeNodeView(const char *class_name, int row, int height);
    void NodeSteps(int node, bool created);
    int UpperHeight(const Node &node);

    std::array<UiWindow *, kNodes> upper_{}, lower_{};
    int made_ = 0;
};

/// The serials page's tree: the nodes that the three [General] SerialEnable flags allow, with
/// the captions of window.dat's "SerialTree" texts followed by the current title's C0337 texts.
class SerialTree : public PurveyorTree {
public:
    static constexpr int kId = 7170, kCommands = 21;
    explicit SerialTree(TabLayout *layout);
    /// The node ids in tree order (parents before their children).
    std::vector<int> NodeIds() const;
    void RefreshItems() override;
    void OnItemActivated(int item, int command) override;
    /// C0337 reply text number of a node; -1 for node 20 (always empty).
    static int TextNumber(int node);
};
