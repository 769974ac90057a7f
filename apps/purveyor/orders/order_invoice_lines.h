// The invoice lines of the current order (upper pane of the order page's command 3; C0518
// "ORDER", paged) over the invoice line form, which shows the selected line. New starts a line
// for the order under an invoice number that has no general invoice yet (C0510); the order's
// questions and the vendor's note (C0506, C0510 VENDOR-N) come once per order shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class OrderInvoiceLines;

/// The invoice line form below the list as the program registers it: its link back to the
/// list, showing a line, starting a line (flag 1: for the order, without a general invoice;
/// the answer 0 when it started none) and clearing it. Without a registration the list logs
/// "purveyor: InvoiceLineExpand::<operation> is not there", starts no line and keeps its
/// view enabled.
struct OrderInvoiceLineForm {
    std::function<void(UiWindow *form, OrderInvoiceLines *list)> link;
    std::function<void(UiWindow *form, const InvoiceLineKey &key)> show;
    std::function<int(UiWindow *form, const InvoiceLineKey &key, int flag)> edit;
    std::function<void(UiWindow *form)> clear;
};
/// Replaces the form's operations (empty functions: none).
void RegisterOrderInvoiceLineForm(OrderInvoiceLineForm form);

class OrderInvoiceLines : public ABaseFormView, public PairedUpperView {
public:
    static constexpr int kTemplate = 5104;
    static constexpr int kTabs = 7497, kList = 6894, kNew = 6895, kGeneralInvoice = 6896;

    OrderInvoiceLines();

    /// The form the layout made below (null: none); the form is told of the list.
    void SetExpandView(UiWindow *form);
    UiWindow *ExpandView() const { return form_; }
    void LinkLowerView(UiWindow *lower) override { SetExpandView(lower); }
    void SetListMode(int) override {}

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void ClearList();
    /// 1 to go on with a new line: the order's questions and the vendor's note, once per order.
    int CheckOrder();
    void OnSelChange();
    void UpdateButtons();
    void OnNew();
    void OnGeneralInvoice();
    /// After the form saved a line (its vendor, invoice and line number) or returned without one
    /// (empty texts).
    void ReselectLine(const std::string &vendor = "", const std::string &invoice = "", int32_t line = 0);

    const InvoiceLineKey &Key() const { return key_; }
    bool Checked() const { return checked_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    AListBox *List();
    /// The first page of the order's lines positioned on the line; false after a failure (shown).
    bool LoadPage(const std::string &vendor, const std::string &invoice, int32_t line);

    UiWindow *form_ = nullptr;
    InvoiceLineKey key_{};
    bool checked_ = false;
};
