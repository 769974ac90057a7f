// The batch framework's acquisitions services, filled with this library's functions.
#include "server/requests/acquisitions/req_batch.h"

#include <cstdio>

#include "server/batch/bat.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_purveyor.h"

namespace {

// Adapts the acquisitions functions to the signatures of the batch framework's service table, so
// that batch code can reach them through PURVEYOR_InstallBatch without calling them directly.
int setOrderStat(Record *order, const char *status) {
    return PURVEYOR_SetOrderStat(0, 0, order, status);
}

int setNewEda(Record *order) { return PURVEYOR_SetNewEda(0, 0, order); }

// Null texts become empty ones, and texts too long for their field are cut. always_new makes
// BDT_Put create a transaction without looking for an existing one; unchecked skips the budget
// right, the budget check and the order log.
int post(const char *kind, int32_t budget, double amount, const char *currency,
         const char *vendor, const char *orderNumber, int32_t order) {
    BudgetTransaction e;
    BDT_Init(&e);
    std::snprintf(e.kind, sizeof e.kind, "%s", kind != nullptr ? kind : "");
    std::snprintf(e.currency, sizeof e.currency, "%s", currency != nullptr ? currency : "");
    std::snprintf(e.vendor_code, sizeof e.vendor_code, "%s", vendor != nullptr ? vendor : "");
    std::snprintf(e.order_number, sizeof e.order_number, "%s",
                  orderNumber != nullptr ? orderNumber : "");
    e.budget_id = budget;
    e.order_id = order;
    e.amount = amount;
    e.always_new = 1;
    e.unchecked = 1;
    return BDT_Put(&e);
}

} // namespace

void PURVEYOR_InstallBatch() {
    BAT_AcqServices = {setOrderStat, setNewEda, PURVEYOR_OrderLog, PURVEYOR_GetBudget, post};
}
