// The library's budgets on the administration page: the budget list with its search and
// filters (C0116) above, the budget form on five screens below (record C0120, order units
// C0145, balance C0115, transactions C0126).
#pragma once

#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class AdminBudgetsExpand;
class BudgetTransferDialog;
class TransactionAllocate;

/// The key that ends a budget list line: code, two parts carried unread, the line type
/// ("W" and "G" stand for no single budget).
struct BudgetListKey {
    std::string code, part5, part2, type;
    static BudgetListKey Parse(const char *key);
    /// A line's key, or for a line with a blank key (as Server's budget lines are) the budget
    /// code of its first column.
    static BudgetListKey FromLine(const std::string &line);
    bool Summary() const { return type == "W" || type == "G"; }
};

class AdminBudgets : public ABaseFormView, public LowerViewLinked {
public:
    static constexpr int kTemplate = 5035;
    static constexpr int kTabs = 6782, kMode = 6454, kText = 6029, kSubFilter = 6308, kStatusFilter = 6593,
                         kYearFilter = 6603, kAuthorized = 6560, kApply = 6587, kClear = 6586, kNew = 6078,
                         kDuplicate = 6604, kDelete = 6126, kList = 6612, kGroup = 7503, kSubLabel = 6611,
                         kStatusLabel = 6598, kYearLabel = 6589, kModeLabel = 6455;

    AdminBudgets();

    void SetExpandView(AdminBudgetsExpand *form) { form_ = form; }
    void SetLowerView(UiWindow *view) override;
    AdminBudgetsExpand *ExpandView() const { return form_; }
    const BudgetListKey &Key() const { return key_; }
    /// The sub-function the last list went out with ("LIST", "KEYWORDS", ...).
    const std::string &LastAction() const { return lastAction_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    void RunList();
    void NextPage();
    void ClearFilters();
    void OnSearchModeChanged();
    void OnSelectionChanged();
    void DeleteBudget();
    /// text null: the list gets the focus; empty: the selected line read again with SINGLE;
    /// a code: the list runs in the given mode from it.
    void Reselect(const char *text, const char *mode);

protected:
    bool OnCommand(int id, int code) override;

private:
    void ClearAll();
    std::string ModeCode();
    AListBox *List();

    AdminBudgetsExpand *form_ = nullptr;
    BudgetListKey key_;
    std::string loaded_, lastAction_;
    bool more_ = false, moreHitsShown_ = false;
};

class AdminBudgetsExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5036;
    static constexpr int kTabs = 6782, kUpdate = 6820, kCode = 6788, kType = 6794, kExternal = 6786, kName = 6816,
                         kDepartment = 6818, kAnnual = 6744, kMaxCom = 6751, kMaxExp = 6763, kOverCredit = 6780,
                         kPercent = 6296, kOpenDate = 6784, kStatus = 6808, kFrom = 6796, kTo = 6806,
                         kMaxComLabel = 6355, kMaxExpLabel = 6356, kBrowser = 6469, kBalancePrint = 6826,
                         kTrTypes = 6821, kTrList = 6822, kTrFilter = 6462, kTrAdd = 6341, kTrPrint = 6343,
                         kTrTransfer = 6344, kOrderUnits = 6470, kRecordUpdate = 6471;
    static constexpr int kNotes[4] = {6798, 6800, 6802, 6804};
    static constexpr int kGroups[5] = {6813, 6810, 6809, 6814, 6811};
    /// A master-data field's label is its control's id plus this.
    static constexpr int kLabelOffset = 20000;
    /// Server keeps at most this many order units of a budget.
    static constexpr int kMaxOrderUnits = 20;

    AdminBudgetsExpand();

    void SetListView(AdminBudgets *list) { list_ = list; }
    int Mode() const { return mode_; }
    const BudgetListKey &Key() const { return key_; }
    /// The key type of the last balance read ("BUDGET-NUMBER", "BUDGET-NUMBER-W", "SUB-KEY").
    const std::string &BalanceKeyType() const { return balanceKeyType_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

    int ShowBudget(const BudgetListKey &key);
    int NewBudget();
    int DuplicateBudget(const BudgetListKey &key);
    void ClearForm();
    void Save();
    void Cancel();
    void ListTransactions();
    void SaveOrderUnits();
    /// TrTransfer: the transfer dialog with this budget on the left; the transactions are read
    /// again after a transfer, the balance in any case.
    void TransferFromBudget();
    /// TrAdd: the allocation dialog; after OK the transactions are read again.
    void AddTransaction();
    /// BalancePrint (C0130 "BudgetInfo") and TrPrint (C0128 "Transactions"), each printed
    /// from the print file Server wrote.
    void PrintBalance();
    void PrintTransactions();
    /// The allocation dialog while it runs, else null.
    TransactionAllocate *OpenAllocation() const { return allocate_; }
    /// The transfer dialog while it runs, else null.
    BudgetTransferDialog *OpenTransfer() const { return transfer_; }
    void RefreshBalance();
    void ShowBalanceScreen();
    void UpdatePercentCaptions();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void FillForm();
    void CollectForm();
    void SetCreating(int caption);
    int OnShowScreen(int screen);
    void SelectFirstTab();

    AdminBudgets *list_ = nullptr;
    int mode_ = 0;
    BudgetListKey key_;
    std::string newCode_, balanceKeyType_;
    BudgetTransferDialog *transfer_ = nullptr;
    TransactionAllocate *allocate_ = nullptr;
};
