// Fast circulation (dialog 5027): a patron entered once and items scanned one after the other,
// each lent or returned in one step by C0453 (LOAN or RETURN). Server's checks are listed; loan
// checks may be overridden when Server allows every one of them. Receipts follow the desk's
// [Loan] and [Return] PrintReceipt settings.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class FastLender : public ABaseDialog {
public:
    static constexpr int kTemplate = 5027;
    static constexpr int kPatronLength = 20, kBarcodeLength = 30;
    enum : int {
        kModeGroup = 6551, kLoanRadio = 6355, kReturnRadio = 6381, kPatronLabel = 6075, kPatron = 6557,
        kItemLabel = 6102, kItem = 6599, kOk = 6998,
    };
    enum : int { kCmdLoanMode = 34013, kCmdReturnMode = 34019, kCmdEndSession = 34015 };
    static constexpr int kFocusTimer = 1;

    explicit FastLender(UiWindow *parent);

    bool LoanMode() const { return loanMode_ != 0; }
    void OnLoanMode();
    void OnReturnMode();
    void OnEndSession();
    void OnPatronEnter();
    void UpdateOk();
    /// Lends or returns the scanned item, prints the receipt when the settings ask for one.
    void OnRun();
    /// 0 success, 1 failure.
    int Loan(const std::string &patron, const std::string &barcode);
    int Return(const std::string &barcode);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override { OnRun(); }

private:
    void ShowPatronFields();
    void SetOkCaption();
    void NewSession();
    void NextItem();
    void Focus(int id);
    /// The check lines of the last reply under "CIR_FAST_LENDER" in the check list; its answer.
    int ShowChecks(bool okShown, bool okEnabled);
    std::string Library() const;

    int loanMode_ = 1;
};

/// Runs the dialog modally; 2 when it could not be made.
int RunFastLender(UiWindow *parent);
