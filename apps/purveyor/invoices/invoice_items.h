// The line items of the current invoice (C0518 "INVOICE", paged) with the invoice's totals
// (C0537): a line for an order found by the order-number dialog is added in the line form
// below, a line deleted (C0513 DELETE), its order opened. Before the page is left the two
// totals (C0512) are compared.
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/invoices/invoice_line_key.h"
#include "client/frame/form_view.h"

class AListBox;
class InvoiceLineExpand;

class InvoiceLineItems : public ABaseFormView, public LowerViewLinked {
public:
    static constexpr int kTemplate = 5089;
    static constexpr int kTabs = 7500, kList = 6111, kAdd = 6051, kDelete = 6129, kOrder = 6893, kLineCount = 7476,
                         kInvoiceTotal = 7478, kLinesTotal = 7480;

    InvoiceLineItems();

    void SetExpandView(InvoiceLineExpand *view);
    /// The layout's lower view: the line form, linked both ways.
    void SetLowerView(UiWindow *view) override;
    const purveyor::InvoiceLineKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    bool CanClose() override;

    void OnSelChange();
    void OnAdd();
    void OnDelete();
    void OnOrder();
    /// The line form saved a line (its key) or was cancelled (empty texts and 0).
    void LineSaved(const std::string &vendor, const std::string &invoice, int32_t line);
    /// Whether the order line may be invoiced: C0506 ORDER, with compareVendor the vendor
    /// question, then the order-status questions. No order line: true without a request.
    bool CheckOrderForInvoice(int32_t docNumber, int32_t sequence, bool compareVendor);
    void ClearList();
    void ShowTotals();

protected:
    bool OnCommand(int id, int code) override;

private:
    AListBox *List();
    void UpdateButtons();
    /// The first page positioned on the line; false after a failure shown.
    bool LoadAt(const std::string &vendor, const std::string &invoice, int32_t line);

    InvoiceLineExpand *expand_ = nullptr;
    purveyor::InvoiceLineKey key_;
};
