// Two dialogs that work on items by barcode, one barcode after the other, without opening the
// item: the process status and depository id of a scanned item (modeless, one per program),
// and the label printing of up to 100 collected barcodes in one print run (modal).
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class PrintUtility;

class ItemProcessStatus : public AScreenDialog {
public:
    static constexpr int kTemplate = 4058;
    static constexpr int kStatus = 6306, kDepository = 6583, kBarcode = 6590;
    ItemProcessStatus(UiWindow *parent, const std::string &library);

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void UpdateOk();
    std::string library_;
};

/// 0 when the one dialog was there (restored when minimised, focused); 1 when it was made.
int ShowItemProcessStatusDialog(UiWindow *parent, const std::string &library);
/// The open process-status dialog, or null.
ItemProcessStatus *CurrentItemProcessStatus();

class ItemLabelPrint : public ABaseDialog {
public:
    static constexpr int kTemplate = 4059;
    static constexpr int kBarcode = 6402, kList = 6395, kTitle = 6341, kAdd = 6461, kDelete = 6464,
                         kClear = 6462;
    ItemLabelPrint(UiWindow *parent, const std::string &library);

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void Add();
    void Remove();
    void ClearAll();
    bool Print();
    void UpdateButtons();
    void UpdateAdd();
    void FocusBarcode();
    std::string library_;
};

/// The print utility the label dialog prints with (none: the labels are not asked for, logged).
void SetItemLabelPrintUtility(PrintUtility *print);
/// Runs the label dialog modally; its end code. The number is not used.
int RunItemLabelDialog(UiWindow *parent, const std::string &library, int number);
