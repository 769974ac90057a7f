// The renewal dialogs of the desk: one loan renewed or a patron's renewal prepared
// (`LoanRenew`), a loan's due date set (`LoanExtend`), whether the patron is present after
// renewing all his loans (`BorPresent`), and a loan renewed by its item barcode alone
// (`UtilLoanRenew`). The first two work through the one C0445 object, whose override list
// lasts for one patron.
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// The library the desk works in: the circulation context's, empty without one.
std::string DeskLibrary();

class LoanRenew : public AScreenDialog {
public:
    static constexpr int kTemplate = 5045;
    enum : int {
        kDate = 6575, kHour = 6614, kDateCaption = 6360, kHourCaption = 6383, kMessage = 6087,
        kOk = 6968
    };
    /// With a patron id the dialog prepares the renewal of the patron's loans (C0445 CHECK),
    /// else it renews the loan (C0445 GET). Result(): 0 ready to show, 1 the operator refused
    /// the checks, else the failed request's code.
    LoanRenew(UiWindow *parent, const std::string &patronId, int32_t docNumber, int32_t itemSequence,
              int32_t currentDue = 0);
    int Result() const { return result_; }
    bool PatronMode() const { return patronMode_; }
    /// [LoanList] RenewOverrideAllSimilar of the program ini is not "N".
    bool OverrideAllSimilar() const { return overrideAllSimilar_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_;
    int32_t docNumber_, itemSequence_;
    int32_t currentDue_;  // the loan's due date as the caller shows it (0 unknown)
    bool patronMode_;
    bool overrideAllSimilar_ = false;
    int result_ = 0;
};

/// 2 when the set-up failed or the operator refused the checks, else the modal result (IDOK
/// after a renewal, or in patron mode once the date is chosen; IDCANCEL on Cancel). With the
/// loan's current due date the dialog says when the proposal is no later than it.
int RunLoanRenew(UiWindow *parent, const std::string &patronId, int32_t docNumber, int32_t itemSequence,
                 int32_t currentDue = 0);

/// A new due date and hour for the loan the caller put into the C0445 object.
class LoanExtend : public AScreenDialog {
public:
    static constexpr int kTemplate = LoanRenew::kTemplate;
    static constexpr int kFocusTimer = 1;
    enum : int {
        kDate = LoanRenew::kDate, kHour = LoanRenew::kHour, kMessage = LoanRenew::kMessage,
        kOk = LoanRenew::kOk
    };
    explicit LoanExtend(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    std::string library_;
};

/// The modal result; the caller first puts the loan's document number, item sequence, due
/// date and hour into the C0445 object.
int RunLoanExtend(UiWindow *parent);

/// Whether the patron is present: Continue writes "Y" or "N" into the answer; Cancel leaves it.
class BorPresent : public ABaseDialog {
public:
    static constexpr int kTemplate = 5015;
    enum : int { kPresent = 7129, kContinue = 1, kSeparator = 98 };
    /// answer: room for one letter and its end.
    BorPresent(UiWindow *parent, char *answer);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    char *answer_;
};

/// A loan renewed by its item barcode: the barcode asked, the item found (C0105), the loan
/// checked (C0440 GET), the patron read (C0438); two screens, the patron's and the loan's.
class UtilLoanRenew : public AScreenDialog {
public:
    static constexpr int kTemplate = 5162;
    static constexpr int kBarcodeLength = 30;
    enum : int {
        kPatronId = 6774, kPatronBarcode = 6793, kAddress1 = 6585, kAddress2 = 6626, kAddress3 = 6653,
        kAddress4 = 6676, kAddress5 = 6699, kTelephone = 6877, kList = 6951, kItem = 7133,
        kItemBarcode = 7131, kStatus = 6855, kSublibrary = 6867, kLoanDate = 6804, kLoanHour = 6818,
        kDueDate = 6739, kDueHour = 6758, kNewDate = 6830, kNewHour = 6843, kMessage = 6093, kOk = 6976
    };
    /// *result: 1 the barcode question cancelled or the item not found, 2 the renewal check or
    /// the patron look-up failed or the checks were refused, 0 ready to show.
    UtilLoanRenew(UiWindow *parent, int *result);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_, barcode_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
};

/// LOAN_RENEW: UtilLoanRenew again and again until its set-up reports 1; the last answer.
int RunUtilLoanRenewLoop(UiWindow *parent);
