// The invoice page's views by class name (invoice_views.h).
#include "apps/purveyor/invoices/invoice_views.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/invoices/invoice_gen.h"
#include "apps/purveyor/invoices/invoice_items.h"
#include "apps/purveyor/invoices/invoice_line.h"

void RegisterPurveyorInvoiceViews() {
    RegisterPurveyorView("InvoiceGenInvoice", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceGenInvoice>()); });
    RegisterPurveyorView("InvoiceLineItems", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceLineItems>()); });
    RegisterPurveyorView("InvoiceLineExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<InvoiceLineExpand>()); });
}
