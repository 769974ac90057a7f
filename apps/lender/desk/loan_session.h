// The loan desk (form 5171): lends each item scanned into the ItemBar to the patron the patron
// pane made ready (C0441), reacts to the reply's flags and to the checks that may be
// overridden, keeps the list of the loans made since it was last cleared, prints their receipt
// (C0443, in runs of at most 200), edits a loan's notes (C0423) and changes its due date.
// A successful loan goes, in this order, to the list, the receipt, the loan log, the sound,
// the magnetic-media device and the RFID tag.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"

class LoanPanes;
class MagneticMediaDevice;
class RfidReader;

class LoanSession : public ABaseFormView {
public:
    static constexpr int kTemplate = 5171;
    enum : int {
        kTabs = 7247, kLoans = 6510, kPrintSession = 7043, kChangeDate = 7003, kNote = 7029,
        kChecks = 6490, kOverrideUser = 7041, kOverrideLoan = 7038, kCancelLoan = 6966,
    };
    /// The check state: none shown, the loan's, the patron's.
    enum : int { kNoChecks = -1, kPatronChecks = 0, kLoanChecks = 1 };
    /// Entries of one receipt request.
    static constexpr size_t kReceiptEntries = 200;

    LoanSession();
    ~LoanSession() override;

    void SetOwner(LoanPanes *owner) { owner_ = owner; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;

    /// Lends the current item of the circulation context to the loan patron.
    void LoanItem();
    /// The failed checks of the last loan (patron 0) or patron check (patron 1) on screen 1:
    /// 1 shown, else 0.
    int DisplayChecks(int patron);
    void HideChecks();
    /// With a receipt for the whole list first when PrintReceipt is 2.
    void ClearLoanList();
    /// disable 1: both bars read-only. disable 0: both writable, then mode 0 or 2 empties
    /// and focuses the ItemBar, 1 the UserBar, 3 both with the UserBar focused.
    void ResetEntryBars(int disable, int mode);
    void ReadyForNextItem() { ResetEntryBars(0, 2); }
    void SetDefaultButton(int id);
    void OnSelChange();
    int OnShowScreen(int screen);

    // The buttons' commands (each does nothing while its button is disabled or hidden).
    void OnOverrideLoan();
    void OnCancelLoan();
    void OnOverrideUser();
    void OnNote();
    void OnChangeDate();
    void OnPrintSession() { PrintLoanList(); }

    /// The receipt of every loan of the list, in list order, as receipts of at most 200.
    void PrintLoanList();
    int CheckState() const { return check_state_; }
    MagneticMediaDevice *Device() const { return device_.get(); }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    struct LineKey {
        int32_t document = 0, sequence = 0, dueDate = 0, dueHour = 0;
        std::string patronId;
    };
    /// The key of the list's line; false when it has none.
    bool KeyOf(int index, LineKey *key);
    void OnLoanSuccess();
    /// C0443 for the entries, at most 200 a request, in their order.
    struct ReceiptEntry {
        std::string patronId;
        int32_t document = 0, sequence = 0;
    };
    void PrintLoanReceipt(const std::vector<ReceiptEntry> &entries);
    void PlaySound(const std::string &event);
    /// The loan's flag messages (note, process status, requested) after a booked loan.
    void ShowLoanNotes(bool override_order);
    bool Usable(int id);
    void ShowButton(int id, bool shown);
    std::string Library() const;

    LoanPanes *owner_ = nullptr;
    std::unique_ptr<MagneticMediaDevice> device_;
    std::unique_ptr<RfidReader> rfid_;
    int check_state_ = kNoChecks;
};
