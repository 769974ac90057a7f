// The return page: its navigation tree (Session and History under the root) and its pane
// stack, which makes the page's views on first use and hands the frame's return, clear and
// pay commands to them.
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/stand_ins.h"
#include "client/frame/switch_tree.h"

class ReturnUserInfo;
class ReturnSession;
class ReturnHistory;
class UiWindow;

/// The return page's tree: item data 0 the root (its command leads to Session), 1 Session,
/// 2 History; captions of window.dat section ReturnTree, "RootDate" before the override date.
class ReturnTree : public ABaseSwitchTree {
public:
    enum : int { kRoot = 0, kSession = 1, kHistory = 2 };
    ReturnTree() : ABaseSwitchTree("ReturnTree") {}
    /// Makes the tree with its three items, expanded, and the pane stack's page heights loaded.
    bool Create(UiWindow *parent, int id, const UiRect &rect);
    void OnItemActivated(int item, int command) override;
    void RefreshItems() override {}
    int GetCommandCount() override { return 3; }
    /// With a text the root reads the RootDate caption, a blank and the text; else Root.
    void SetRootText(const std::string &text);
    /// The root item's text as shown.
    std::string RootText() const;

private:
    std::string Caption(int command, const std::string &key);
    int root_ = -1;
};

class ReturnPanes : public LenderPaneStack {
public:
    static constexpr int kPages = 3;
    static constexpr int kDeskHeight = 200;
    ReturnPanes() : LenderPaneStack("ReturnPanes") {}

    void ShowSession(int page);
    void ShowHistory(int page);
    /// The page's pair in the splitter (past the entries: the empty views), each refreshed.
    void ShowPage(int page);

    /// Returns the current item when both Session panes exist.
    void ReturnItem();
    void ClearSession();
    void PayTotal();
    void RefreshPatron();
    void RefreshBalance();
    void ClearPatron();

    ReturnUserInfo *UserInfo() const { return user_info_; }
    ReturnSession *Session() const { return session_; }
    ReturnHistory *History() const { return history_; }

private:
    ReturnUserInfo *user_info_ = nullptr;
    ReturnSession *session_ = nullptr;
    ReturnHistory *history_ = nullptr;
};

/// The return page's tree of the frame, or null.
ReturnTree *CurrentReturnTree();
