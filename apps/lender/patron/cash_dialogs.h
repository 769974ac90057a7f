// The cash dialogs of the patron views. CashForm enters a new cash transaction (a fine or fee,
// debit or credit) for a patron, optionally tied to an item: Server supplies the defaults (C0706
// INIT) and books what the desk entered (C0706 NEW). PayCash confirms a payment: the prepared
// confirmation text, the payment mode of code table PAYMENT-MODE and, when the caller allows
// it, the amount; it sends nothing itself.
//
// Amounts travel in hundredths: the number edits' values are taken as whole hundredths rounded
// half away from zero (AmountHundredths). The payment mode the dialog proposes is [Payment]
// PaymentMode of lender.ini, exactly two characters, default "00".
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"

/// The value as whole hundredths, halves rounded away from zero (12.505 gives 1251); the value
/// is first taken to nine decimals so that a binary neighbour of a decimal half still counts as
/// that half.
int64_t AmountHundredths(double value);

class CashForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 5018;
    enum : int {
        kItem = 6656, kItemLabel = 6121, kFindItem = 7103, kLines = 6503,
        kDocument = 6630, kDocumentLabel = 6072, kSequence = 6680,
        kType = 6776, kTypeLabel = 6203, kSum = 6741, kSumLabel = 6175,
        kDebit = 7097, kCredit = 7094, kCashGroup = 6070,
        kKeyText = 6703, kKeyLabel = 6141, kDescription = 6592, kDescriptionLabel = 6097,
        kSubLibrary = 6722, kSubLibraryLabel = 6159, kTarget = 6760, kTargetLabel = 6188,
        kMessage = 6334,
    };
    static constexpr size_t kBarcodeLength = 30;

    /// Fetches the defaults (C0706 INIT) for the patron and item of the circulation context's
    /// library; *failure is 0 when the dialog may run, else the request's status (the error
    /// was shown) and no control is declared. After OK the three outputs hold the booking's
    /// line to select, total line count and new balance (currency units, below 0 for a debit).
    CashForm(UiWindow *parent, const char *patronId, int32_t document, int32_t sequence,
             int *lineToSelect, int *totalLines, double *balance, const char *filter,
             int *failure);

    void OnItemChanged();
    void OnFindItem();
    void OnTypeChanged();
    void OnSubLibraryChanged();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    /// The defaults of a transaction type and sublibrary as INIT answers them.
    struct Defaults {
        int64_t hundredths = 0;
        std::string description;
        bool operator==(const Defaults &o) const {
            return hundredths == o.hundredths && description == o.description;
        }
    };
    /// C0706 INIT for the context's library, the patron and the item held; 0 or its status.
    int FetchDefaults();
    Defaults RecordDefaults() const;
    Defaults FormDefaults();
    void ShowDefaults(const Defaults &d);
    /// The type (4 digits) and sublibrary (5 characters) the form holds.
    void ReadPair(std::string &type, std::string &subLibrary);
    /// Looks the barcode of the item field up (C0105) and fetches its defaults; false when
    /// either failed (shown; after a failed look-up the field's text is selected).
    bool LookUpItem();
    void ShowItem();
    void FillLines();
    std::string Library() const;
    std::string FieldText(int id, size_t length);

    std::string patron_, filter_;
    int32_t document_ = 0, sequence_ = 0;
    std::string barcode_;           // the last barcode looked up
    std::string type_, subLibrary_; // the last pair whose defaults were fetched
    int *lineToSelect_ = nullptr, *totalLines_ = nullptr;
    double *balance_ = nullptr;
};

class PayCash : public AScreenDialog {
public:
    static constexpr int kTemplate = 5186;
    enum : int {
        kInfo = 7489, kMode = 7478, kModeLabel = 7477, kSum = 7481, kSumLabel = 7480,
        kCashGroup = 7488,
    };
    /// *failure is always 0. On OK the payment mode is written, and the amount when the sum
    /// is shown (otherwise it stays as the caller gave it).
    PayCash(UiWindow *parent, double *amount, const std::string &confirmation, int *paymentMode,
            bool showSum, int *failure);

    const std::string &DefaultMode() const { return defaultMode_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    double *amount_;
    std::string confirmation_;
    int *paymentMode_;
    bool showSum_;
    std::string defaultMode_;
};
