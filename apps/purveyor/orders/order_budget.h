// The budgets an order's price is encumbered on (mode 1, a page of the order tab; C0527 ENC,
// C0528 ENC-A/R/D) or the budget postings of one invoice line (mode 2, inside OrderBudgetDlg;
// C0527 INV, C0528 INV-A/R/D, the postings made from the order's by C0533 PUT).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AGenView;
class AListBox;

/// The key of a budget line under the order budget view's name: "Y" when the line may be
/// modified, the budget number (50) and the budget sequence (15).
struct BudgetLineKey {
    static void Parse(OrderBudgetKey *out, const char *key) { ParseOrderBudgetKey(out, key); }
};

class OrderBudget : public ABaseFormView, public CurrentOrderView {
public:
    static constexpr int kTemplate = 5082;
    static constexpr int kTabs = 7496, kList = 6158, kCode = 6264, kCodeLabel = 6278, kChoose = 6380, kSum = 6255,
                         kSumLabel = 6280, kPercent = 6216, kPercentLabel = 6209, kPrice = 6177, kPriceLabel = 6164,
                         kLocal = 6190, kLocalLabel = 6187, kCurrency = 6202, kCurrencyLabel = 6197, kCovered = 6181,
                         kCoveredLabel = 6169, kModify = 6233, kDelete = 6237, kBalance = 6243, kCreate = 6248;
    enum : int { kOrderMode = 1, kInvoiceLineMode = 2 };

    /// name: the texts' key, "OrderBudget" for the order page, "InvoiceBudgetList" for a line.
    explicit OrderBudget(const std::string &name = "OrderBudget");

    /// Mode 1 for the order: no vendor, invoice or line, flag 0.
    void SetOrder(int32_t document, int32_t sequence) override;
    /// Mode 2 for the invoice line; the flag goes to C0533 as it is.
    void SetInvoiceLine(int32_t document, int32_t sequence, const std::string &vendor, const std::string &invoice,
                        int32_t line, int32_t flag);
    int Mode() const { return mode_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    bool CanClose() override;

    void Reload();
    void ClearView();
    void ShowBudgets();
    void SelectBudget(const std::string &code);
    void OnSelChange();
    void UpdateButtons();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnBalance();
    void OnCreate();
    void OnChooseBudget();
    void OnSumChanged();
    void OnPercentChanged();

    const OrderBudgetKey &Key() const { return key_; }
    double Price() const { return price_; }
    double Covered() const { return covered_; }

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    AListBox *List();
    std::string Code();
    double Sum();
    void SetSum(double value);
    /// C0527 for the stored order or line; false after a failure (shown).
    bool ListPostings();
    /// The C0528 change of the kind (1 delete, 2 replace, 3 add); false after a failure, a
    /// field error focused with a beep.
    bool Change(int kind, const std::string &budget, const std::string &sequence, double sum);
    void ShowCreate(bool shown);

    int mode_ = kOrderMode;
    int32_t document_ = 0, sequence_ = 0, line_ = 0, flag_ = 0;
    std::string vendor_, invoice_;
    OrderBudgetKey key_{};
    double price_ = 0, covered_ = 0, local_ = 0;
    bool settingSum_ = false;
};

/// The budgets of an order (kind 1) or of an invoice line (kind 2) in a form dialog.
class OrderBudgetDlg : public ABaseFormDlg {
public:
    OrderBudgetDlg(UiWindow *parent, const std::string &form_name, int32_t document, int32_t sequence,
                   const std::string &vendor, const std::string &invoice, int32_t line, int32_t flag, int kind);
    ~OrderBudgetDlg() override;
    OrderBudget *View() const { return view_.get(); }

protected:
    /// False (the dialog does not open) when a view cannot be made.
    bool OnInitDialog() override;

private:
    std::string form_name_;
    int32_t document_, sequence_;
    std::string vendor_, invoice_;
    int32_t line_, flag_;
    int kind_;
    std::unique_ptr<OrderBudget> view_;
    std::unique_ptr<AGenView> gen_;
};

/// OrderBudgetDlg run modally over the parent; the dialog's answer.
int RunOrderBudgetDlg(UiWindow *parent, const std::string &form_name, int32_t document, int32_t sequence,
                      const std::string &vendor, const std::string &invoice, int32_t line, int32_t flag, int kind);
