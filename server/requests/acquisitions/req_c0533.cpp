// C0533: whether the budget of an invoice line's order can carry the line (error lines of
// area "C05", result 20), and with "PUT" the line posted on the order's budget.
//
// "PUT" moves the line's money, it does not add to it: the line's postings go back to the
// order's encumbrances first, and once the invoice posting stands the order's encumbrances
// give up its amount again, so the order never carries an encumbrance and an invoice posting
// for the same money.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/arrival.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/util/err.h"
#include "server/services/acq.h"
#include "server/services/bud.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// Used when the order has no budget code or its code names no budget, so the error line carries no
// code. The three numbers below are reported together with the code.
constexpr int kNoBudget = 103;
constexpr int kInactive = 118;
constexpr int kNotValid = 119;
constexpr int kNoCover = 120;
// Positive, so the reply's header message is taken from the area "C05"; the single reasons travel
// in the error lines.
constexpr int kErrors = 20;

// Whole cents let the reductions and the cover test compare exact amounts.
int64_t cents(Record *rec, const char *ref) {
    return ACQU_Cents(field(rec, ref, 20).c_str(), 20);
}

// Takes amount off the order's encumbrances, those on budget first, never below 0.
int reduceEncumbrances(int32_t order, int32_t budget, int64_t amount) {
    // Nothing to take off means no reads and no writes.
    if (amount <= 0) return 0;
    OwnedList postings{OwnedList::Allocated};
    int rc = UTL_SetFile("ORDER");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(order), "BTR", nullptr, &postings.list);
    if (rc != 0) return rc;
    // Two lists, so that postings on the given budget come before all others while each group
    // keeps its link order.
    std::vector<int32_t> first, rest;
    for (uint32_t i = 0; i < postings.list.count; ++i) {
        OwnedRecord tr;
        if (ACQI_Read("BUDTR", postings.list.ids[i], &tr.rec) != 0) continue;
        if (field(&tr.rec, "211", 3) != "ENC") continue;
        (ACQI_Link(&tr.rec, "BUD$L") == budget ? first : rest).push_back(postings.list.ids[i]);
    }
    // With 70.00 to take, 50.00 on the given budget and 40.00 on another, the first posting falls
    // to 0.00 and the second to 20.00.
    first.insert(first.end(), rest.begin(), rest.end());
    for (int32_t id : first) {
        if (amount <= 0) break;
        if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;
        OwnedRecord tr;
        if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &tr.rec)) != 0) return rc;
        const int64_t current = cents(&tr.rec, "221");
        // Postings at zero or below have nothing to give, and taking from them would push them
        // further down.
        if (current <= 0) continue;
        const int64_t take = current < amount ? current : amount;
        amount -= take;
        char text[32];
        BDT_AmountText(current - take, text, sizeof text);
        if ((rc = RCS_Put(&tr.rec, "221", text)) < 0) return rc;
        // BTR_Prepare runs on the record with its new "221" and before the update, so a failure
        // there leaves this posting as stored. Postings reduced earlier in the loop stay reduced.
        if ((rc = BTR_Prepare(&tr.rec, 'U')) != 0) return rc;
        UTL_SetFile("BUDTR");
        if ((rc = UTL_UpdateRecord(&tr.rec)) != 0) return rc;
    }
    // Encumbrances smaller than the amount are no error: what could not be taken off is dropped.
    return 0;
}

// Runs in two halves: the first reads and collects error lines without changing a posting, the
// second posts and is reached only by "PUT" without errors. When ACQI_CheckBudget says no, both
// are skipped and the result is 0.
int work(C0533Message &m) {
    if (!ACQI_CheckBudget()) return 0;
    const bool put = std::strncmp(m.header.action, "PUT", 3) == 0;
    UTL_OpenErrInfo("C05");
    int32_t line = 0;
    PURVEYOR_GetInvoiceLn(ACQI_Trim(m.vendor_code).c_str(), ACQI_Trim(m.invoice_number).c_str(),
                          m.line_number, &line);
    // The budget of the line's first posting, or 0 when there is none; compared below with the
    // order's budget.
    int32_t postedOn = 0;
    OwnedList postings{OwnedList::Allocated};
    if (line > 0 && UTL_SetFile("INVPY") == 0 &&
        UTL_GetLinkList(static_cast<uint32_t>(line), "BTR", nullptr, &postings.list) == 0 && postings.list.count > 0) {
        OwnedRecord tr;
        if (ACQI_Read("BUDTR", postings.list.ids[0], &tr.rec) == 0) postedOn = ACQI_Link(&tr.rec, "BUD$L");
    }
    OwnedRecord l;
    int rc = ACQI_Read("INVPY", line, &l.rec);
    if (rc != 0) return rc;
    const int32_t order = ACQI_Link(&l.rec, "ORD$L");
    int64_t total = cents(&l.rec, "203");
    // From here total is a plain size and credit alone carries the direction, so the cover test
    // compares positive amounts.
    if (total < 0) total = -total;
    const bool credit = field(&l.rec, "200", 1) == "C";
    OwnedRecord o;
    int32_t budget = 0;
    std::string code;
    if (order > 0) {
        if ((rc = ACQI_Read("ORDER", order, &o.rec)) != 0) return rc;
        code = field(&o.rec, "BUD$a", 30);
        // Number and code are cleared together, so a code that names no budget is treated like no
        // code at all.
        if (code.empty() || PURVEYOR_GetBudget(code.c_str(), &budget) != 0) {
            budget = 0;
            code.clear();
        }
    }
    // A line without postings is tested, and so is one whose first posting is on the order's
    // present budget. A line posted on a different budget passes without a cover test.
    if (postings.list.count == 0 || postedOn == budget) {
        if (budget <= 0) {
            UTL_AddErrLine(kNoBudget, "");
        } else {
            double cover = 0.0;
            int32_t b = budget;
            const int covered = BUD_Cover(&b, nullptr, "INV", &cover);
            if (covered == -912) UTL_AddErrLine(kInactive, code.c_str());
            if (covered == -915) UTL_AddErrLine(kNotValid, code.c_str());
            const int64_t free = BDT_Cents(cover);
            // "PUT" needs room for the whole line, while a plain query only asks that the budget
            // is not overdrawn. With 80.00 free and a line of 100.00, "PUT" gets the error line
            // and the query does not.
            if (covered == 0 && (put ? free < total : free < 0)) UTL_AddErrLine(kNoCover, code.c_str());
        }
    }
    // Asked before the flush, which hands the collected lines over to the message.
    const bool errors = UTL_ErrInfoPresent() != 0;
    int count = 0;
    UTL_FlushErrInfo(&m.messages, &count, nullptr);
    m.no_messages = count;
    // Returned ahead of the release below, so a refused "PUT" leaves the line's existing postings
    // as they were.
    if (errors) return kErrors;
    if (!put) return 0;
    // The release comes before the new posting; the other way round it would take back the posting
    // just made.
    if ((rc = PURVEYOR_ReleaseBudgetTrans(line)) != 0) return rc;
    if ((rc = ACQI_Read("ORDER", order, &o.rec)) != 0) return rc;
    BudgetTransaction e;
    BDT_Init(&e);
    std::snprintf(e.kind, sizeof e.kind, "INV");
    std::snprintf(e.currency, sizeof e.currency, "%s", field(&o.rec, "CUR$a", 3).c_str());
    std::snprintf(e.vendor_code, sizeof e.vendor_code, "%s", field(&o.rec, "118", 30).c_str());
    std::snprintf(e.order_number, sizeof e.order_number, "%s", field(&o.rec, "102.1", 30).c_str());
    e.title_number = ACQI_Link(&o.rec, "BIB$L");
    e.order_sequence = ACQI_Link(&o.rec, "BIB$s");
    e.budget_id = budget;
    std::snprintf(e.budget_code, sizeof e.budget_code, "%s", code.c_str());
    e.order_id = order;
    e.invoice_line_id = line;
    std::snprintf(e.invoice_number, sizeof e.invoice_number, "%s", ACQI_Trim(m.invoice_number).c_str());
    std::snprintf(e.invoice_position, sizeof e.invoice_position, "%s", ACQI_Position(m.line_number).c_str());
    // A credit is posted as a negative amount: a total of 2500 cents becomes -25.00.
    e.amount = static_cast<double>(credit ? -total : total) / 100.0;
    e.always_new = 1;
    if ((rc = BDT_Put(&e)) != 0) return rc;
    // Reached only when the posting stands, so a failed BDT_Put does not reduce the encumbrances.
    // A credit takes nothing off them.
    return credit ? 0 : reduceEncumbrances(order, budget, total);
}

} // namespace

int IFC_C0533(int32_t &length, char *record) {
    CodecOwned<C0533Message> message(CDC_DescC0533);
    IFC_IniC0533(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0533(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0533(written, out, &message);
    length = written;
    // The error lines are freed once the reply has been encoded from them.
    MEM_DataFree(&message.messages);
    return result;
}
