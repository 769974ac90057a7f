// The order page's views by class name (order_views.h).
#include "apps/purveyor/orders/order_views.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/orders/multi_order.h"
#include "apps/purveyor/orders/order_form.h"
#include "apps/purveyor/orders/order_list.h"

void RegisterPurveyorOrderViews() {
    RegisterPurveyorView("OrderList", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderList>()); });
    RegisterPurveyorView("OrderForm", [] { return std::unique_ptr<UiWindow>(std::make_unique<OrderForm>()); });
    RegisterPurveyorMultiOrder(RunMultiOrderDialog);
}
