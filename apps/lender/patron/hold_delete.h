// The hold-delete utilities of the circulation menu: one item's holds by its barcode, listed
// for deletion, update, detail and letters (`UtilDeleteHold`, dialog 5079, DELETE_HOLD_BARCODE),
// and holds deleted in bulk on Server by dates and statuses (`DeleteHolds`, dialog 5078,
// DELETE_HOLDS); `RunHoldDeleteUtility` runs either, and `WireHoldUtilities` hands it to the
// frame's commands.
#pragma once

#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class UtilDeleteHold : public ABaseDialog {
public:
    static constexpr int kTemplate = 5079, kTitles = 6568, kHolds = 6606, kPrint = 6986, kExpand = 6963,
                         kUpdate = 7001;
    static constexpr int kBarcodeLength = 30;
    /// Asks the barcode and reads the item's holds. *status 0: the dialog may be shown; 1 the
    /// prompt was cancelled; 2 the start ended (an error or no hold, shown).
    UtilDeleteHold(UiWindow *parent, int *status);

    const std::vector<std::string> &Keys() const { return keys_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    /// Delete: the selected hold with its letter ([HoldList]); the dialog closes once the
    /// item has no hold left or the holds cannot be read again.
    void OnOK() override;

private:
    /// The two line arrays of the last C0454 into the lists, the hold selection restored (else
    /// the first line), the keys copied.
    void Fill();
    /// C0454 again for the same item; false after a failure (shown).
    bool Reload();
    void UpdateButtons();
    std::string SelectedKey() const;
    void OnPrint();
    void OnExpand();
    void OnUpdate();
    std::vector<std::string> keys_;
    int selected_ = -1;
};

class DeleteHolds : public AScreenDialog {
public:
    static constexpr int kTemplate = 5078;
    enum : int {
        kRequestDate = 6697, kActive = 7006, kWait = 7018, kEndRequestDate = 6624, kHoldDate = 6651,
        kSubLibrary = 6716, kItemStatus = 6674, kBorStatus = 6582, kMessage = 6496
    };
    explicit DeleteHolds(UiWindow *parent);

    /// request_date_status of the check boxes: "A" first with Active, "W" second with Wait.
    static std::string RequestDateStatus(bool active, bool wait);

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    /// The query into C0427's record and sent; the counts shown; the dialog stays open.
    void OnOK() override;

private:
    std::string library_;
};

/// Mode 0: DeleteHolds once, its modal result. Mode 1: UtilDeleteHold again and again until
/// its barcode prompt is cancelled.
int RunHoldDeleteUtility(UiWindow *parent, int mode);

/// Hands RunHoldDeleteUtility to the frame's DELETE_HOLDS and DELETE_HOLD_BARCODE.
void WireHoldUtilities();
void UnwireHoldUtilities();
