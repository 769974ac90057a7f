// Moving an amount between two budgets (C0129): the two budgets side by side, each with its
// balance (C0115), an amount and a note, and an arrow for each direction.
#pragma once

#include <memory>
#include <string>

#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"

class AGenView;

class BudgetTransfer : public ABaseFormView {
public:
    static constexpr int kTemplate = 5060;
    static constexpr int kTabs = 6889, kLeftCode = 6669, kLeftPick = 6468, kLeftBalance = 6874, kRightCode = 6083,
                         kRightPick = 6623, kRightBalance = 6875, kAmount = 6752, kNote = 6058, kToRight = 7481,
                         kToLeft = 7482, kAmountLabel = 6872, kNoteLabel = 6873, kFromGroup = 7510, kToGroup = 7511;

    BudgetTransfer();

    void SetPresetBudget(const std::string &code) { preset_ = code; }
    bool Loaded(bool left) const { return left ? leftLoaded_ : rightLoaded_; }
    int Direction() const { return direction_; }
    /// The number of transfers made since the view was made.
    int Transfers() const { return transfers_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    void LoadLeftBudget(bool check) { LoadSide(true, check); }
    void LoadRightBudget(bool check) { LoadSide(false, check); }
    void UpdateArrows();
    void Transfer();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void LoadSide(bool left, bool check);
    void ClearSide(bool left);
    void ClearSides();
    void Pick(bool left);
    void CodeChanged(bool left);
    std::string Code(bool left);

    std::string preset_;
    bool leftLoaded_ = false, rightLoaded_ = false;
    int direction_ = 1;
    bool checkActive_ = false;
    int transfers_ = 0;
};

/// The budget form's transfer: a `BudgetTransfer` view in dialog mode with the budget given
/// preset on the left, loaded without the active check (the form asked before).
class BudgetTransferDialog : public ABaseFormDlg {
public:
    BudgetTransferDialog(UiWindow *parent, const std::string &budget);
    ~BudgetTransferDialog() override;
    BudgetTransfer *View() const { return view_.get(); }

protected:
    /// False (the dialog does not open) when a view cannot be made.
    bool OnInitDialog() override;

private:
    std::string budget_;
    std::unique_ptr<BudgetTransfer> view_;
    std::unique_ptr<AGenView> gen_;
};
