// The return desk (form 5127): returns each item scanned into the ItemBar (C0442), reacts to
// the reply's flags (refusal, remote and interlibrary items, claimed and lost items confirmed
// and sent again, transfers with their slip, notes), and for an item that was on loan drives
// the magnetic-media device and the RFID tag, appends to the return log, shows the item lines,
// keeps the return patron, prints receipts, tells of late returns and recalls and checks the
// item's holds (C0412). It also keeps a return-date override that books returns at an earlier
// date and hour (C0111 RETURN-DATE first).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/form_view.h"

class ReturnPanes;
class MagneticMediaDevice;
class RfidReader;

class ReturnSession : public ABaseFormView {
public:
    static constexpr int kTemplate = 5127;
    enum : int { kBrowser = 7390, kClear = 6965, kDateOverride = 6995 };

    ReturnSession();
    ~ReturnSession() override;

    void SetOwner(ReturnPanes *owner) { owner_ = owner; }
    ReturnPanes *Owner() const { return owner_; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// A library change leaves the desk as it is.
    void Refresh() override {}

    /// Returns the current item of the circulation context.
    void ReturnItem();
    /// The transfer of the returned item: the refusal when RETURN-ENABLED is not Y, else the
    /// transfer message, the slip (C0449) and, with PrintReceiptTransfer, a receipt.
    void HandleTransfer();
    /// Late return, recall, receipt and the item's hold state after a return.
    void CheckAfterReturn();
    /// Ends the override when one is active; else asks Server, the date and hour, and starts it.
    void OnDateOverride();
    void OnClear();
    void ClearBrowser();
    /// Empties the ItemBar's edit and info field and focuses the edit.
    void ResetCommandEdit();
    /// The receipt of the lines collected in C0444.
    void PrintReturnReceipt();
    /// The holds waiting for the returned item (RetHoldList): 2 when they cannot be read (shown),
    /// else the dialog's result.
    int ShowWaitingHolds(int32_t document, int32_t sequence);

    bool OverrideActive() const { return overrideActive_ != 0; }
    int32_t OverrideDate() const { return overrideDate_; }
    int32_t OverrideHour() const { return overrideHour_; }
    MagneticMediaDevice *Device() const { return device_.get(); }

protected:
    bool OnCommand(int id, int code) override;

private:
    void PlaySound(const std::string &event);
    bool Usable(int id);
    /// The returned loan as the receipt's only line, and the receipt.
    void PrintLoanReceipt();
    /// C0442 with the override's date while it is active; false on an error (handled).
    bool SendReturn(bool override);
    void EndOverride();
    std::string Library() const;

    ReturnPanes *owner_ = nullptr;
    std::unique_ptr<MagneticMediaDevice> device_;
    std::unique_ptr<RfidReader> rfid_;
    uint8_t overrideActive_ = 0;
    int32_t overrideDate_ = 0, overrideHour_ = 0, overrideStartDate_ = 0, overrideStartHour_ = 0;
    // The returned loan's date and hour as booked.
    int32_t returnedDate_ = 0, returnedHour_ = 0;
};
