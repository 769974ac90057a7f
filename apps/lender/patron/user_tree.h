// The patron page's navigation tree (id 7168): the patron's activity (loans, cash, holds,
// routing lists, with the counts Server gives for the current patron) and his registration
// (global record, local records, addresses). Choosing a node has the page's pane stack show
// that subject's views.
#pragma once

#include <array>
#include <string>

#include "client/frame/switch_tree.h"

class UserTabLayout;

class UserTree : public ABaseSwitchTree {
public:
    static constexpr int kId = 7168;
    static constexpr int kCommandCount = 15;
    // Nodes by command.
    enum : int {
        kActivity = 0,
        kCash = 1,
        kLoan = 2,
        kHold = 3,
        kRoutList = 9,
        kRegistration = 10,
        kGlobalInfo = 11,
        kLocalInfo = 12,
        kAddress = 13,
    };

    UserTree();
    int GetCommandCount() override { return kCommandCount; }
    /// The pane stack's show operation of the command, then the tree redrawn; nothing for a
    /// null item.
    void OnItemActivated(int item, int command) override;
    /// Every caption again: its text, a blank and the count Server gives for the current
    /// patron (C0460 BOR; none without a patron).
    void RefreshItems() override;
    /// The count text of the command's node as last refreshed.
    std::string CountText(int command) const;
    /// The item of the command's node; -1 for none.
    int ItemOf(int command) const;

protected:
    void OnCreated() override;

private:
    UserTabLayout *Layout() const;
    std::array<std::string, 5> counts_; // commands 0, 1, 2, 3, 9
};
