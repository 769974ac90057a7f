// Booking an allocation on a budget (C0127 "ADD"): initial or regular, debit or credit, with
// date, currency, currency date, amount and note; the reply's two numbers go to the caller.
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"

class TransactionAllocate : public AScreenDialog {
public:
    static constexpr int kTemplate = 5164;
    static constexpr int kDate = 7449, kDateLabel = 7448, kInitial = 7450, kRegular = 7451, kKindGroup = 7463,
                         kCurrency = 7453, kCurrencyLabel = 7452, kCurrencyDate = 7454, kCurrencyDateLabel = 7455,
                         kAmount = 7465, kAmountLabel = 7458, kDebit = 7456, kCredit = 7457, kSignGroup = 7462,
                         kNote = 7461, kNoteLabel = 7460, kMessage = 6334, kHelp = 9;

    TransactionAllocate(UiWindow *parent, const std::string &library, const std::string &budget, int32_t *first,
                        int32_t *second);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    std::string library_, budget_;
    int32_t *first_, *second_;
};
