// The patron dialogs of the loan desk (loan_desk_dialogs.h).
#include "apps/lender/patron/loan_desk_dialogs.h"

#include "apps/lender/desk/loan_user_info.h"
#include "apps/lender/patron/bor_print.h"
#include "apps/lender/patron/cash_dialogs.h"
#include "apps/lender/patron/patron_registration.h"

// Fills the loan desk's table of patron dialogs with lambdas, so that the desk can open them
// without knowing their classes. Each lambda builds its dialog, runs it modally and answers 1 for
// IDOK and 2 for any other end, a failed constructor included. Unwiring puts an empty table in
// place of this one.
void WireLoanPatronDialogs() {
    LoanPatronDialogs dialogs;
    dialogs.newCash = [](UiWindow *parent, const std::string &patronId, double *balance) {
        int line = 0, lines = 0, failure = 0;
        CashForm form(parent, patronId.c_str(), 0, 0, &line, &lines, balance, "", &failure);
        if (failure != 0) return 2;  // its error was shown; the dialog is not
        return form.DoModal(parent) == IDOK ? 1 : 2;
    };
    dialogs.payCash = [](UiWindow *parent, double amount, const std::string &confirmation, int *paymentMode) {
        int failure = 0;
        PayCash pay(parent, &amount, confirmation, paymentMode, false, &failure);
        if (failure != 0) return 2;
        return pay.DoModal(parent) == IDOK ? 1 : 2;
    };
    dialogs.borPrint = [](UiWindow *parent, const std::string &patronId) {
        int status = 0;
        BorPrint letters(parent, patronId, &status);
        if (status != 0) return 2;
        return letters.DoModal(parent) == IDOK ? 1 : 2;
    };
    dialogs.fastRegistration = [](UiWindow *parent, const std::string &library, std::string *patronId) {
        // The desk takes only the id here: barcode and name are passed as null, and the dialog's
        // OnOK skips null outputs.
        return RunPatronRegDlg(parent, library, patronId, nullptr, nullptr) == IDOK ? 1 : 2;
    };
    SetLoanPatronDialogs(std::move(dialogs));
}

void UnwireLoanPatronDialogs() { SetLoanPatronDialogs({}); }
