// The loan page: its navigation tree (Session, History, Dates under the root) and its pane
// stack, which makes the page's views on first use and hands the frame's loan and patron
// commands to them.
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/stand_ins.h"
#include "client/frame/switch_tree.h"

class LoanUserInfo;
class LoanSession;
class LoanHistory;
class LoanDatesList;
class LoanDatesInfo;
class UiWindow;

/// The loan page's tree: item data 0 the root (its command leads to Session), 1 Session,
/// 2 History, 3 Dates; captions of window.dat section LoanTree.
class LoanTree : public ABaseSwitchTree {
public:
    enum : int { kRoot = 0, kSession = 1, kHistory = 2, kDates = 3 };
    LoanTree() : ABaseSwitchTree("LoanTree") {}
    /// Makes the tree with its four items, expanded, and the pane stack's four page heights
    /// loaded; false when the tree cannot be made.
    bool Create(UiWindow *parent, int id, const UiRect &rect);
    void OnItemActivated(int item, int command) override;
    void RefreshItems() override {}
    int GetCommandCount() override { return 4; }

private:
    std::string LoanItemCaption(int command, const std::string &key);
};

class LoanPanes : public LenderPaneStack {
public:
    static constexpr int kPages = 4;
    static constexpr int kDeskHeight = 200;  // the desk and the date detail in the lower row
    LoanPanes() : LenderPaneStack("LoanPanes") {}

    // The pages, each made on first use and shown.
    void ShowSession(int page);
    void ShowHistory(int page);
    void ShowDates(int page);
    /// The page's pair in the splitter (past the entries: the empty views, the upper row
    /// closed); the companion is refreshed before the view.
    void ShowPage(int page);

    // What the frame and the views ask of the page.
    /// Lends the current item: the desk's loan when both Session panes exist.
    void LoanItem();
    /// The failed patron checks on the desk's check screen: 1 shown, 0 none (or no desk).
    int ShowPatronChecks();
    void RefreshSession();
    void ClearLoanList();
    void FocusCancelUser();
    void CancelUser();
    void PayTotal();

    /// The patron the following loans go to, as the patron pane found him ready.
    void SetLoanPatron(const std::string &id) { loan_patron_ = id; }
    const std::string &LoanPatron() const { return loan_patron_; }

    LoanUserInfo *UserInfo() const { return user_info_; }
    LoanSession *Session() const { return session_; }
    LoanHistory *History() const { return history_; }
    LoanDatesList *DatesList() const { return dates_list_; }
    LoanDatesInfo *DatesInfo() const { return dates_info_; }

private:
    LoanUserInfo *user_info_ = nullptr;
    LoanSession *session_ = nullptr;
    LoanHistory *history_ = nullptr;
    LoanDatesList *dates_list_ = nullptr;
    LoanDatesInfo *dates_info_ = nullptr;
    std::string loan_patron_;
};
