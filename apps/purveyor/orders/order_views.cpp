// The order page's views by class name (order_views.h).
#include "apps/purveyor/orders/order_views.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/orders/multi_order.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/orders/order_arrivals.h"
#include "apps/purveyor/orders/order_claims.h"
#include "apps/purveyor/orders/order_log.h"
#include "apps/purveyor/orders/order_budget.h"
#include "apps/purveyor/orders/order_invoice_lines.h"

// Ties the order page's class names to factories, so that the frame can create the views by name.
// This function registers the list, the form and the multiple-orders dialog, then calls
// RegisterPurveyorOrderPaneViews for the remaining panes, so one call covers them all. No view is
// built here; each factory makes a new one when it is run.
void RegisterPurveyorOrderViews() {
    RegisterPurveyorView("OrderList", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderList>()); });
    RegisterPurveyorView("OrderForm", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderForm>()); });
    RegisterPurveyorMultiOrder(RunMultiOrderDialog);
    RegisterPurveyorOrderPaneViews();
}

// The arrivals, claims and log pairs of the order page.
void RegisterPurveyorOrderPaneViews() {
    // The names are plain strings that the compiler does not check against the classes, so a
    // renamed view must keep its string in step with whoever asks for it.
    RegisterPurveyorView("OrderArrivalList", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderArrivalList>()); });
    RegisterPurveyorView("OrderArrivalExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderArrivalExpand>()); });
    RegisterPurveyorView("OrderClaimList", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderClaimList>()); });
    RegisterPurveyorView("OrderClaimExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderClaimExpand>()); });
    RegisterPurveyorView("OrderLog", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderLog>()); });
    RegisterPurveyorView("OrderLogExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderLogExpand>()); });
    // The budget and invoice line panes are registered here too, each as a single view.
    RegisterPurveyorView("OrderBudget", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderBudget>()); });
    RegisterPurveyorView("OrderInvoiceLines", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderInvoiceLines>()); });
}
