// The return page's upper views: the patron whose loan was returned last (form 5126) with his
// summary, picture, balance and cash commands, and the return history (form 5128), the lines
// of the local return log with receipts and jumps to the item and the patron.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/frame/form_view.h"

class ReturnPanes;

class ReturnUserInfo : public ABaseFormView {
public:
    static constexpr int kTemplate = 5126;
    enum : int {
        kTabs = 7240, kBrowser = 7389, kPicture = 7249, kOweLabel = 6391, kPayLabel = 6402, kBalance = 6631,
        kAmount = 6657, kNewCash = 7020, kPayCash = 7032, kReviewCash = 7104, kPrint = 7105, kMail = 7473,
        kGroup = 98,
    };

    ReturnUserInfo();
    void SetOwner(ReturnPanes *owner) { owner_ = owner; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The return patron's summary (C0438), or the pane emptied without one.
    void Refresh() override;
    /// The balance alone, read again.
    void RefreshBalance();
    void Clear();
    /// Pays the balance shown (TOTAL-P).
    void PayTotal();
    void OnNewCash();
    /// Pays the amount of the amount field (SUM-P).
    void OnPayCash();
    void OnReviewCash();
    void OnPrint();
    void OnMail();

    /// The balance shown and the amount to pay.
    double Balance();
    double Amount();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// C0438 for the return patron; false on an error (shown, the pane emptied).
    bool ReadPatron();
    void ShowAmounts(double balance);
    void Pay(double x, bool total);
    bool Usable(int id);

    ReturnPanes *owner_ = nullptr;
    std::string email_;
};

class ReturnHistory : public ABaseFormView {
public:
    static constexpr int kTemplate = 5128;
    enum : int { kTabs = 7444, kList = 7243, kPrint = 7244, kPrintUser = 7475, kItem = 7476, kUser = 7477, kClear = 7245 };
    /// barcode 30, patron id 12, name 100, document 9, sequence 6, returned date 8 and hour 4,
    /// due date 8 and hour 4.
    static constexpr size_t kKeyLength = 181;

    ReturnHistory();
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override { RefreshList(); }
    void RefreshList();
    void UpdateButtons();
    void OnPrint();
    void OnPrintUser();
    void OnItem();
    void OnUser();
    void OnClear();

protected:
    bool OnCommand(int id, int code) override;

private:
    bool Usable(int id);
    /// The selected line when exactly one is selected, else -1.
    int SingleSelection();
    /// Receipts of the log's records at the indexes, at most 200 a receipt, in their order.
    void PrintRecords(const std::vector<int> &records);
};
