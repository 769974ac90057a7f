// The general invoice of the invoice page: the current invoice's header (C0511) on two screens
// (the header, the payment), the vendor's summary (C0536) and the invoice's totals (C0537);
// saved (REPLACE), recomputed by Server (CORRECT), deleted and renumbered (C0529).
// [Invoice] UseVATCode of purveyor.ini chooses a VAT code, else a VAT percentage from which
// the VAT amount of the VAT-inclusive total is computed.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"

class RequestC0511;
struct RequestResult;

class InvoiceGenInvoice : public ABaseFormView {
public:
    static constexpr int kTemplate = 5088;
    static constexpr int kTabs = 6847, kBrowser = 7474, kDelete = 6021, kChangeInvoice = 6022, kRefresh = 6335,
                         kCreditDebitGroup = 6258;
    static constexpr int kVendor = 6282, kInvoice = 6289, kNet = 6303, kShip = 6144, kOver = 6005, kInsu = 6138,
                         kDisc = 6150, kTotal = 6092, kLocal = 6180, kOrigInvoice = 6230, kType = 6291,
                         kStatus = 6285, kCurrency = 6295, kRatio = 6220, kDebit = 6360, kCredit = 6355,
                         kInvoiceDate = 6362, kRecDate = 6368, kShipDate = 6372, kVatReceiver = 6211,
                         kVatCode = 6296, kVatPercent = 6203, kVatAmount = 6188, kVatPerLine = 6363, kNote = 6305,
                         kPayDate = 6371, kCheckNo = 6308, kPayAmount = 6310, kPayStatus = 6312,
                         kApprovalDep = 6314, kApprovalNumber = 6316, kLineCount = 7469, kInvoiceTotal = 7470,
                         kLinesTotal = 7472;
    static constexpr int kVatCodeLabel = 6218, kVatPercentLabel = 6217;

    /// Reads [Invoice] UseVATCode.
    InvoiceGenInvoice();
    bool UseVatCode() const { return useVatCode_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// Loads and shows the current invoice; clears the form without one.
    void Refresh() override;
    /// OK: the form's values stored (REPLACE).
    virtual void Save();

    void OnCorrect();
    void OnDelete();
    void OnChangeInvoice();
    void ComputeVatAmount();
    void OnVatAmountChanged();
    void OnVatPerLine();
    void ClearInvoice();
    void ShowTotals();
    void ShowInvoice();
    void ReadForm();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    using HeaderSend = RequestResult (RequestC0511::*)(RequestResult &, const std::string &, const std::string &,
                                                       const std::string &);
    /// The form's values sent as the header (REPLACE or CORRECT); a field error shows the
    /// invoice again and focuses its field, another refusal is shown; true when Server took it.
    bool SendForm(HeaderSend send);
    void EnableCommands(bool on);
    bool useVatCode_ = false;
    bool showing_ = false;  // the record being shown: its changes compute nothing
};

/// The new number of the current invoice: OK only while the new number is not empty.
class InvoiceNumberDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5015;
    static constexpr int kCurrent = 6344, kNew = 6407, kCurrentLabel = 6022, kNewLabel = 6406;
    /// result: at least 31 characters, emptied here.
    InvoiceNumberDialog(UiWindow *parent, const std::string &vendor, const std::string &invoice, char *result);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void UpdateOk();
    std::string vendor_, invoice_;
    char *result_;
};
