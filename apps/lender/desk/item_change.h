// The item change dialogs of CHANGE_ITEM: `ChangeItemInput` (dialog 5071) takes the new values
// of an item (sublibrary, item status, process status, depository id, collection and the two
// locations) and has Server check them (C0424 CHECK, which answers a preview of the change);
// `ChangeItem` (dialog 5072) then applies them to one item after the other by barcode (C0105,
// then C0424 PUT).
#pragma once

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"
#include "client/requests/circulation/item_requests.h"

/// The values of the last check, which `ChangeItem` sends with every barcode; they last until
/// the next check.
RequestC0424::Values &ChangeItemValues();

/// How one location is typed, from [ExpandField] ItemLocation1Field / ItemLocation2Field of
/// the common settings (default "1", first character).
struct ChangeItemLocationMode {
    char mode = '1';
    /// "2": the location, its label and its button are never shown and it goes out empty.
    bool Shown() const { return mode != '2'; }
    /// "1" and values outside "1" to "5": an expand edit over the location table.
    bool Expand() const { return mode != '2' && mode != '3' && mode != '4' && mode != '5'; }
    /// Only "1" gives the sublibrary typed to the location's list.
    bool TakesSublibrary() const { return mode == '1'; }
    /// "3" to "5": a plain edit with its button.
    bool Button() const { return mode == '3' || mode == '4' || mode == '5'; }
};
ChangeItemLocationMode ReadChangeItemLocationMode(int number);

class ChangeItemInput : public AScreenDialog {
public:
    static constexpr int kTemplate = 5071;
    enum : int {
        kSublibrary = 6720, kStatus = 6701, kProcStatus = 6678, kDepository = 6742, kCollection = 6588,
        kLocation = 6654, kLocationButton = 7111, kLocation2 = 6628, kLocation2Button = 7109, kMessage = 6479,
        kSublibraryLabel = 6424, kStatusLabel = 6432, kProcStatusLabel = 6401, kDepositoryLabel = 6390,
        kCollectionLabel = 6371, kLocationLabel = 6412, kLocation2Label = 6441
    };
    /// Reads the location modes and sends C0424 GET; a failure is shown and becomes the start
    /// status (the dialog is then not shown).
    explicit ChangeItemInput(UiWindow *parent);
    int StartStatus() const { return startStatus_; }
    /// The reply to GET carried "Y" in its second flag: the collection and the first location
    /// are not sent, and the title says so.
    bool Restricted() const { return restricted_; }
    const ChangeItemLocationMode &LocationMode(int number) const { return number == 1 ? mode1_ : mode2_; }
    /// The seven fields as OK sends them: blanks of the sublibrary and the status collapsed,
    /// each cut to its width, the restricted fields emptied, both send flags set.
    RequestC0424::Values ReadValues();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void OnFieldChanged();
    void OnLocationButton(int number);
    std::string library_;
    ChangeItemLocationMode mode1_, mode2_;
    bool restricted_ = false;
    int startStatus_ = 0;
};

/// 2 when the dialog could not start, else its modal result; a mode other than 0 opens no
/// dialog and answers 0.
int RunChangeItemInput(UiWindow *parent, int mode);

class ChangeItem : public ABaseDialog {
public:
    static constexpr int kTemplate = 5072, kList = 6515, kBarcodeLabel = 6372, kBarcode = 6589,
                         kBarcodeLength = 30;
    explicit ChangeItem(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void UpdateOk();
    std::string library_;
};

/// The barcodes changed one by one with the values of the last check until Cancel; the modal
/// result.
int RunChangeItem(UiWindow *parent);
