// The administration page's views by class name (admin_views.h).
#include "apps/purveyor/admin/admin_views.h"

#include <memory>
#include <string>

#include "apps/purveyor/admin/budget_transfer.h"
#include "apps/purveyor/admin/budget_views.h"
#include "apps/purveyor/admin/currency_views.h"
#include "apps/purveyor/admin/edi_error_list.h"
#include "apps/purveyor/admin/new_cancel_list.h"
#include "apps/purveyor/admin/new_messages.h"
#include "apps/purveyor/admin/vendor_arrival.h"
#include "apps/purveyor/admin/vendor_views.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/serials/issue_groups.h"

// Ties view class names to functions that make the views, so that the frame can build a layout
// from names alone. Each function makes a new object and passes its ownership on as a UiWindow
// pointer, which gives all the factories one return type. The names are the lookup keys and have
// to match those the layouts use.
void RegisterPurveyorAdminViews() {
    RegisterPurveyorView("NewMessages", [] { return std::unique_ptr<UiWindow>(std::make_unique<NewMessages>()); });
    RegisterPurveyorView("EDIErrorList", [] { return std::unique_ptr<UiWindow>(std::make_unique<EDIErrorList>()); });
    RegisterPurveyorView("NewCanIndexList", [] { return std::unique_ptr<UiWindow>(std::make_unique<NewCanIndexList>()); });
}

// Besides the views this installs the callback through which the issue group list opens the vendor
// arrival dialog, so that list need not know the dialog's class.
void RegisterPurveyorReferenceViews() {
    RegisterPurveyorView("Currency", [] { return std::unique_ptr<UiWindow>(std::make_unique<Currency>()); });
    RegisterPurveyorView("CurrencyExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<CurrencyExpand>()); });
    RegisterPurveyorView("Vendors", [] { return std::unique_ptr<UiWindow>(std::make_unique<Vendors>()); });
    RegisterPurveyorView("VendorsExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<VendorsExpand>()); });
    // The issue group list arrives by vendor through the vendor arrival dialog.
    SetGroupVendorArrival([](UiWindow *parent, const std::string &vendor, const std::string &sub_library, int *count) {
        // Starts at -1, so the dialog counts as ready only if VendorArrival itself sets 0.
        int status = -1;
        VendorArrival dialog(parent, vendor, sub_library, count, &status);
        // Any other status skips DoModal and gives false; true therefore means the dialog ran and
        // was left with OK.
        return status == 0 && dialog.DoModal(parent) == IDOK;
    });
}

void RegisterPurveyorBudgetViews() {
    RegisterPurveyorView("AdminBudgets", [] { return std::unique_ptr<UiWindow>(std::make_unique<AdminBudgets>()); });
    RegisterPurveyorView("AdminBudgetsExpand", [] { return std::unique_ptr<UiWindow>(std::make_unique<AdminBudgetsExpand>()); });
    RegisterPurveyorView("BudgetTransfer", [] { return std::unique_ptr<UiWindow>(std::make_unique<BudgetTransfer>()); });
}
