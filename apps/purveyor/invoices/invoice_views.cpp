// The invoice page's views by class name (invoice_views.h).
#include "apps/purveyor/invoices/invoice_views.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/invoices/invoice_gen.h"
#include "apps/purveyor/invoices/invoice_items.h"
#include "apps/purveyor/invoices/invoice_line.h"
#include "apps/purveyor/orders/order_budget.h"
#include "apps/purveyor/orders/order_invoice_lines.h"

namespace {

// The order's invoice lines as the line form's owner: a saved or cancelled line reselects the
// list, the order questions come from the list.
class OrderLinesOwner : public InvoiceLineOwner {
public:
    explicit OrderLinesOwner(OrderInvoiceLines *list) : list_(list) {}
    void LineSaved(const std::string &vendor, const std::string &invoice, int32_t line) override {
        list_->ReselectLine(vendor, invoice, line);
    }
    bool CheckLineOrder() override { return list_->CheckOrder() == 1; }

private:
    OrderInvoiceLines *list_;
};

purveyor::InvoiceLineKey lineKey(const InvoiceLineKey &k) {
    purveyor::InvoiceLineKey out;
    out.vendor = std::string(k.vendor_code, ::strnlen(k.vendor_code, sizeof k.vendor_code));
    out.invoice = std::string(k.invoice_number, ::strnlen(k.invoice_number, sizeof k.invoice_number));
    while (!out.vendor.empty() && out.vendor.back() == ' ') out.vendor.pop_back();
    while (!out.invoice.empty() && out.invoice.back() == ' ') out.invoice.pop_back();
    out.line = k.number;
    out.docNumber = k.doc_number;
    out.sequence = k.order_sequence;
    return out;
}

// The order page's invoice lines reach the line form below them through the orders library's
// registration, which cannot see this library.
void wireOrderInvoiceLines() {
    OrderInvoiceLineForm form;
    form.link = [](UiWindow *w, OrderInvoiceLines *list) {
        auto *line = dynamic_cast<InvoiceLineExpand *>(w);
        if (!line) return;
        // One owner per form, living as long as the program's registration.
        static std::map<InvoiceLineExpand *, std::unique_ptr<OrderLinesOwner>> owners;
        auto &owner = owners[line];
        owner = list ? std::make_unique<OrderLinesOwner>(list) : nullptr;
        line->SetOrderLinesView(owner.get());
    };
    form.show = [](UiWindow *w, const InvoiceLineKey &key) {
        if (auto *line = dynamic_cast<InvoiceLineExpand *>(w)) line->ShowLine(lineKey(key));
    };
    form.edit = [](UiWindow *w, const InvoiceLineKey &key, int flag) {
        auto *line = dynamic_cast<InvoiceLineExpand *>(w);
        return line && line->EditLine(lineKey(key), flag == 1) ? 1 : 0;
    };
    form.clear = [](UiWindow *w) {
        if (auto *line = dynamic_cast<InvoiceLineExpand *>(w)) line->ClearLine();
    };
    RegisterOrderInvoiceLineForm(std::move(form));
}

}  // namespace

void RegisterPurveyorInvoiceViews() {
    RegisterPurveyorView("InvoiceGenInvoice", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceGenInvoice>()); });
    RegisterPurveyorView("InvoiceLineItems", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceLineItems>()); });
    RegisterPurveyorView("InvoiceLineExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceLineExpand>()); });
    SetInvoiceBudgetDialogRunner(RunOrderBudgetDlg);
    wireOrderInvoiceLines();
}
