// C0524: the budget years that an order's budgets cover, in descending order (100 slots).
#include <algorithm>
#include <functional>
#include <vector>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;
using purveyor_detail::KeepFile;

// The zero fill, the search in addYear and the final sort run to this count, so budget_years in
// the message must hold at least this many entries.
constexpr int kSlots = 100;

// A slot of 0 is free and ends the search, so the years must stand without gaps from slot 0. With
// 2020, 0, 0 the year 2021 goes to slot 1, and a second 2020 stops at slot 0.
void addYear(int32_t *slots, int32_t year) {
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i] == year) return;
        if (slots[i] == 0) {
            slots[i] = year;
            return;
        }
    }
    slots[kSlots - 1] = year; // every slot taken: the last one gives way
}

int work(C0524Message &m) {
    if (m.doc_number == 0) return 0;
    KeepFile keep;
    int32_t order = 0;
    int rc = PURVEYOR_GetOrder(m.doc_number, m.sequence, &order);
    if (rc != 0) return rc;
    OwnedList postings{OwnedList::Allocated};
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    if ((rc = UTL_GetLinkList(static_cast<uint32_t>(order), "BTR", nullptr, &postings.list)) != 0) return rc;
    std::vector<int32_t> budgets;
    for (uint32_t i = 0; i < postings.list.count; ++i) {
        OwnedRecord tr;
        if (ACQI_Read("BUDTR", postings.list.ids[i], &tr.rec) != 0) continue;
        const int32_t budget = ACQI_Link(&tr.rec, "BUD$L");
        if (budget > 0) budgets.push_back(budget);
    }
    // std::unique drops only neighbouring equals, so the sort must come first: 5, 3, 5 becomes 3,
    // 5 and each budget is read once.
    std::sort(budgets.begin(), budgets.end());
    budgets.erase(std::unique(budgets.begin(), budgets.end()), budgets.end());
    for (int32_t budget : budgets) {
        OwnedRecord b;
        if (ACQI_Read("BUDGT", budget, &b.rec) != 0) continue;
        if (field(&b.rec, "105", 2) == "NA") continue;
        // atoi gives 0 for an empty field, so a budget without a first or last year is passed
        // over. A span of 2019 to 2021 adds three years.
        const int32_t first = std::atoi(field(&b.rec, "106", 4).c_str());
        const int32_t last = std::atoi(field(&b.rec, "107", 4).c_str());
        if (first == 0 || last == 0 || last < first) continue;
        for (int32_t y = first; y <= last; ++y)
            addYear(m.budget_years, y);
    }
    // Descending order also moves the unused zeros behind the years: 2019, 2021, 0 becomes 2021,
    // 2019, 0.
    std::sort(m.budget_years, m.budget_years + kSlots, std::greater<int32_t>());
    return 0;
}

} // namespace

int IFC_C0524(int32_t &length, char *record) {
    CodecOwned<C0524Message> message(CDC_DescC0524);
    IFC_IniC0524(&message);
    // addYear takes 0 as a free slot, so the slots are zeroed before work can run.
    std::fill(message.budget_years, message.budget_years + kSlots, 0);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0524(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0524(written, out, &message);
    length = written;
    return result;
}
