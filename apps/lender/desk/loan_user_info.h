// The patron at the loan desk (form 5098) and the loan history (form 5125). The patron pane
// makes a patron ready for loans at every refresh: the optional verification (C0106), the
// summary with the loan permission (C0438 LOANPER) and Server's patron checks (C0404 RECHECK);
// a patron who fails is cleared from the circulation context. It shows the summary, picture
// and balance and runs the cash, letter and mail commands. The history lists the local loan
// log and prints receipts of the selected loans.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/frame/form_view.h"

class LoanPanes;

/// The patron views' dialogs the patron pane opens; they live above the desk and the program
/// supplies them. Each answers 1 for OK; 2 when it could not be set up (it was not shown) or
/// was cancelled.
struct LoanPatronDialogs {
    /// A new cash transaction of the patron; on OK *balance is the new balance.
    std::function<int(UiWindow *parent, const std::string &patronId, double *balance)> newCash;
    /// The payment's confirmation with the text; on OK *paymentMode is the mode chosen.
    std::function<int(UiWindow *parent, double amount, const std::string &confirmation, int *paymentMode)> payCash;
    /// The patron's letters.
    std::function<int(UiWindow *parent, const std::string &patronId)> borPrint;
    /// The fast registration of a new patron in the library (the main frame's NEW_USER under
    /// [Patron] FastPatronRegistration "Y"); on OK *patronId is the new patron's number.
    std::function<int(UiWindow *parent, const std::string &library, std::string *patronId)> fastRegistration;
};
/// Unset members: the dialog is "not there" (logged) and answers 2.
void SetLoanPatronDialogs(LoanPatronDialogs dialogs);
/// The dialogs as the program set them (the return page's patron pane opens them too).
const LoanPatronDialogs &GetLoanPatronDialogs();

/// An amount in currency units as whole hundredths, halves away from zero.
int64_t LoanAmountHundredths(double value);

class LoanUserInfo : public ABaseFormView {
public:
    static constexpr int kTemplate = 5098;
    enum : int {
        kTabs = 7198, kBrowser = 7387, kPicture = 7248, kOweLabel = 6325, kPayLabel = 6336,
        kBalance = 6681, kAmount = 6942, kNewCash = 7054, kPayCash = 7051, kReviewCash = 7110,
        kCancelUser = 6989, kPrint = 7116, kMail = 7472, kGroup = 98,
    };
    static constexpr size_t kVerificationLength = 20;

    LoanUserInfo();
    void SetOwner(LoanPanes *owner) { owner_ = owner; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    /// 0 verified and read; -1 the verification was cancelled; else the failed request's code.
    int VerifyPatron();
    /// 1 the patron may borrow; 0 not (no borrower, or C0404 failed).
    int CheckPatron();
    void ShowPatronData();
    void ClearPane();
    void OnCancelUser();
    void FocusCancelUser();
    /// Pays the balance shown (TOTAL-P).
    void PayTotal();
    void OnNewCash();
    /// Pays the amount of the amount field (SUM-P).
    void OnPayCash();
    void OnPrint();
    void OnMail();

    bool NoBorrower() const { return no_borrower_; }
    const std::string &LastPatron() const { return last_patron_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    /// Confirms and sends a payment of x (currency units): total selects TOTAL-P.
    void Pay(double x, bool total);
    void ShowAmounts(double balance);
    void EnableCash(bool on);
    bool Usable(int id);

    LoanPanes *owner_ = nullptr;
    std::string last_patron_;
    bool no_borrower_ = false;
};

class LoanHistory : public ABaseFormView {
public:
    static constexpr int kTemplate = 5125;
    enum : int { kTabs = 7443, kList = 7239, kPrint = 7237, kClear = 7238 };
    static constexpr int kKeyLength = 57;  // patron id 12, barcode 30, document 9, sequence 6

    LoanHistory();
    void SetOwner(LoanPanes *owner) { owner_ = owner; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override { RefreshList(); }
    void RefreshList();
    /// Appends the line of a log record, dropping line 0 when the list holds the log's
    /// capacity; the new line alone is selected.
    void AddLine(const std::string &patronId, const std::string &title, const std::string &name,
                 const std::string &barcode, long document, long sequence);
    void OnPrint();
    void OnClear();
    void UpdateButtons();

protected:
    bool OnCommand(int id, int code) override;

private:
    bool Usable(int id);
    LoanPanes *owner_ = nullptr;
};
