// The administration page's views by class name (admin_views.h).
#include "apps/purveyor/admin/admin_views.h"

#include <memory>

#include "apps/purveyor/admin/budget_transfer.h"
#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/admin/currency_views.h"
#include "apps/purveyor/admin/edi_error_list.h"
#include "apps/purveyor/admin/new_cancel_list.h"
#include "apps/purveyor/admin/new_messages.h"
#include "apps/purveyor/admin/vendor_views.h"
#include "apps/purveyor/frame/purveyor_views.h"

void RegisterPurveyorAdminViews() {
    RegisterPurveyorView("NewMessages", [] { return std::unique_ptr<UiWindow>(std::make_unique<NewMessages>()); });
    RegisterPurveyorView("EDIErrorList", [] { return std::unique_ptr<UiWindow>(std::make_unique<EDIErrorList>()); });
    RegisterPurveyorView("NewCanIndexList", [] { return std::unique_ptr<UiWindow>(std::make_unique<NewCanIndexList>()); });
}

void RegisterPurveyorReferenceViews() {
    RegisterPurveyorView("Currency", [] { return std::unique_ptr<UiWindow>(std::make_unique<Currency>()); });
    RegisterPurveyorView("CurrencyExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<CurrencyExpand>()); });
    RegisterPurveyorView("Vendors", [] { return std::unique_ptr<UiWindow>(std::make_unique<Vendors>()); });
    RegisterPurveyorView("VendorsExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<VendorsExpand>()); });
}

void RegisterPurveyorBudgetViews() {
    RegisterPurveyorView("AdminBudgets", [] { return std::unique_ptr<UiWindow>(std::make_unique<AdminBudgets>()); });
    RegisterPurveyorView("AdminBudgetsExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<AdminBudgetsExpand>()); });
    RegisterPurveyorView("BudgetTransfer", [] { return std::unique_ptr<UiWindow>(std::make_unique<BudgetTransfer>()); });
}
