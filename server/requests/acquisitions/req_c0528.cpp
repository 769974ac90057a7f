// C0528: one budget posting of an order ("ENC-A", "ENC-R", "ENC-D") or of an invoice line
// ("INV-A", "INV-R", "INV-D"): added, its amount changed, or deleted. The order's budget code
// (BUD) follows its postings.
//
// A changed or deleted posting is named by its record number; it must be a posting of the
// order or line addressed and of the action's kind, else -457 and nothing changes. An
// increase passes the right to charge the budget and its cover check as a new posting does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/orderlog.h"
#include "server/core/req.h"
#include "server/dictionary/msg.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_invoice.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/acq.h"
#include "server/services/bud.h"
#include "server/services/util/err.h"
#include "server/services/utl.h"

namespace {

using purveyor_detail::field;

// Shared result for an unknown budget, a missing order and a posting that does not fit the target,
// so the caller cannot tell these cases apart.
constexpr int kNotFound = -457;
constexpr int kClosedSublibrary = 227; // FIX_CHECK_ERROR: the budget is not for this sublibrary

// The sign is kept, and changePosting needs it to recognise a credit.
int64_t cents(Record *rec, const char *ref) {
    return ACQU_Cents(field(rec, ref, 20).c_str(), 20);
}

// Text longer than the field is cut, and the result is terminated in every case, provided size is
// the real size of the array and not 0.
void copy(char *to, size_t size, const std::string &from) {
    std::snprintf(to, size, "%s", from.c_str());
}

// What the request addresses, resolved once by work and then passed unchanged to each step. In
// order mode line stays 0; in invoice mode order is 0 when the line has no order or could not be
// read.
struct Target {
    bool orderMode = false;
    // The first three letters of the action, which a posting's "211" must equal before it may be
    // changed or deleted.
    std::string kind;
    int32_t order = 0; // the order addressed, or the invoice line's order
    int32_t line = 0;
};

// The posting of budget_sequence, when it is one of the target's and of its kind.
int ownPosting(const C0528Message &m, const Target &t, int32_t *id, Record *rec) {
    // The record number starts after the first six characters: "000001000000123" gives 123. A text
    // of six characters or fewer gives 0 and so -457.
    const std::string sequence = m.budget_sequence;
    *id = sequence.size() > 6 ? static_cast<int32_t>(std::strtol(sequence.c_str() + 6, nullptr, 10)) : 0;
    if (*id <= 0) return kNotFound;
    int rc = ACQI_Read("BUDTR", *id, rec);
    if (rc != 0) return rc;
    // The kind is tested as well as the owner, so an "ENC" action cannot touch an invoice posting
    // even if that posting links to the same order.
    if (field(rec, "211", 3) != t.kind) return kNotFound;
    const int32_t owner = ACQI_Link(rec, t.orderMode ? "ORD$L" : "IVP$L");
    if (owner != (t.orderMode ? t.order : t.line)) return kNotFound;
    return 0;
}

// Fills one transaction from the request and from the stored order or invoice, then leaves the
// storing to BDT_Put. Currency comes from the stored records, not from the request.
int addPosting(C0528Message &m, const Target &t) {
    int32_t budget = 0;
    int rc = PURVEYOR_GetBudget(ACQI_Trim(m.budget_number).c_str(), &budget);
    if (rc != 0 || budget <= 0) return kNotFound;
    BudgetTransaction e;
    BDT_Init(&e);
    copy(e.kind, sizeof e.kind, t.kind);
    copy(e.budget_code, sizeof e.budget_code, ACQI_Trim(m.budget_number));
    e.budget_id = budget;
    e.title_number = m.doc_number;
    e.order_sequence = m.sequence;
    int64_t amount = BDT_Cents(m.budget_sum);
    // The request's sign is ignored; only the invoice line's own type makes the amount negative
    // further down.
    if (amount < 0) amount = -amount;
    if (t.orderMode) {
        OwnedRecord o;
        if ((rc = ACQI_Read("ORDER", t.order, &o.rec)) != 0) return rc;
        const std::string sublibrary = field(&o.rec, "SUB", 5);
        // An order without a sublibrary skips this test. A refusal returns 0 with a warning in the
        // header, which is why work looks at the header's error_code before it lets the order's
        // budget follow.
        if (!sublibrary.empty() && PURVEYOR_CheckSublib("BUDGT", budget, sublibrary.c_str()) == 0) {
            UTL_Warning(&m.header, "FIX_CHECK_ERROR", kClosedSublibrary, 1);
            return 0;
        }
        e.order_id = t.order;
        copy(e.currency, sizeof e.currency, field(&o.rec, "CUR$a", 3));
        copy(e.vendor_code, sizeof e.vendor_code, field(&o.rec, "118", 30));
        copy(e.order_number, sizeof e.order_number, field(&o.rec, "102.1", 30));
    } else {
        copy(e.vendor_code, sizeof e.vendor_code, ACQI_Trim(m.vendor_code));
        int32_t header = 0;
        OwnedRecord h, l;
        if (PURVEYOR_GetInvoiceHd(ACQI_Trim(m.vendor_code).c_str(), ACQI_Trim(m.invoice_number).c_str(),
                                  &header) != 0 ||
            ACQI_Read("INVHD", header, &h.rec) != 0)
            return kNotFound;
        copy(e.currency, sizeof e.currency, field(&h.rec, "104", 3));
        if (ACQI_Read("INVPY", t.line, &l.rec) != 0) return kNotFound;
        // A line of type "C" is a credit, so 25.00 in the request is posted as -25.00.
        if (field(&l.rec, "200", 1) == "C") amount = -amount;
        if (t.order > 0) {
            OwnedRecord o;
            // The order number is only extra information on an invoice posting: if the order
            // cannot be read it stays blank and the posting is still made.
            if (ACQI_Read("ORDER", t.order, &o.rec) == 0)
                copy(e.order_number, sizeof e.order_number, field(&o.rec, "102.1", 30));
        }
        copy(e.invoice_number, sizeof e.invoice_number, ACQI_Trim(m.invoice_number));
        copy(e.invoice_position, sizeof e.invoice_position, ACQI_Position(m.line_number));
        e.invoice_line_id = t.line;
    }
    e.amount = static_cast<double>(amount) / 100.0;
    e.always_new = 1;
    return BDT_Put(&e);
}

// The new amount replaces the old one, it is not a difference. Ownership is checked first, then
// the right and the cover for an increase, and only then does BDT_ChangeSum get the posting's
// number and its new amount.
int changePosting(C0528Message &m, const Target &t) {
    int32_t id = 0;
    OwnedRecord tr;
    int rc = ownPosting(m, t, &id, &tr.rec);
    if (rc != 0) return rc;
    const int32_t budget = ACQI_Link(&tr.rec, "BUD$L");
    int64_t amount = BDT_Cents(m.budget_sum);
    if (amount < 0) amount = -amount;
    if (cents(&tr.rec, "221") < 0) amount = -amount; // a credit stays a credit
    int64_t local = 0;
    if ((rc = ACQI_Local(amount, field(&tr.rec, "213$c", 3), &local)) != 0) return rc;
    // Compared in local currency, after conversion. Going from 80.00 to 100.00 checks only the
    // extra 20.00, because the budget already carries the rest. A credit that shrinks from -50.00
    // to -30.00 is an increase of 20.00 too.
    const int64_t increase = local - cents(&tr.rec, "222");
    if (increase > 0) {
        // Only a negative result refuses the right to charge, while any result other than 0 from
        // the cover check stops the change.
        if ((rc = BUD_Perm(budget, nullptr, 'T')) < 0) return rc;
        if ((rc = BUD_Check(budget, nullptr, t.kind.c_str(), static_cast<double>(increase) / 100.0)) != 0)
            return rc;
    }
    BudgetTransaction e;
    BDT_Init(&e);
    copy(e.kind, sizeof e.kind, t.kind);
    e.transaction_id = id;
    e.amount = static_cast<double>(amount) / 100.0;
    copy(e.budget_code, sizeof e.budget_code, ACQI_Trim(m.budget_number));
    if (t.orderMode) e.order_id = t.order;
    return BDT_ChangeSum(&e);
}

// Deletes the posting and, when an order is known, writes the deletion to that order's log. The
// log comes last, so a failed delete leaves no log entry.
int deletePosting(C0528Message &m, const Target &t) {
    int32_t id = 0;
    OwnedRecord tr;
    int rc = ownPosting(m, t, &id, &tr.rec);
    if (rc != 0) return rc;
    char amount[32];
    // The local amount is turned into text while the posting still exists, because the log entry
    // needs it after the delete.
    BDT_PlainAmount(cents(&tr.rec, "222"), amount, sizeof amount);
    UTL_SetFile("BUDTR");
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(id), &tr.rec)) != 0) return rc;
    if ((rc = UTL_DeleteRecord(&tr.rec)) != 0) return rc;
    // An invoice line without an order has no log to write to, so the delete alone completes the
    // step.
    if (t.order <= 0) return 0;
    std::string text = GTX_Text("Text", "OL108");
    ACQI_Param(text, 1, ACQI_Trim(m.budget_number));
    ACQI_Param(text, 2, amount);
    ACQI_Param(text, 3, t.kind);
    return PURVEYOR_OrderLog(t.order, "09", text.c_str(), nullptr);
}

// The order's budget: the one named after adding or changing, else its first remaining
// posting's, none when no posting is left.
int followBudget(C0528Message &m, const Target &t, bool deleted) {
    // Rewrites the order's "BUD" from scratch. It must run after the posting step, since after a
    // delete it reads the postings that are left.
    OwnedRecord o;
    int rc = ACQI_Read("ORDER", t.order, &o.rec);
    if (rc != 0) return rc;
    int32_t budget = 0;
    std::string code;
    if (!deleted) {
        code = ACQI_Trim(m.budget_number);
        // A code that names no budget leaves budget at 0, and the order then ends up without
        // "BUD".
        if (PURVEYOR_GetBudget(code.c_str(), &budget) != 0) budget = 0;
    } else {
        OwnedList postings{OwnedList::Allocated};
        UTL_SetFile("ORDER");
        if ((rc = UTL_GetLinkList(static_cast<uint32_t>(t.order), "BTR", nullptr, &postings.list)) != 0) return rc;
        // Stops at the first posting that links to a budget; unreadable postings and those without
        // a link are passed over.
        for (uint32_t i = 0; i < postings.list.count && budget == 0; ++i) {
            OwnedRecord tr;
            if (ACQI_Read("BUDTR", postings.list.ids[i], &tr.rec) != 0) continue;
            budget = ACQI_Link(&tr.rec, "BUD$L");
            if (budget > 0) {
                OwnedRecord b;
                if (ACQI_Read("BUDGT", budget, &b.rec) == 0) code = field(&b.rec, "COD", 30);
            }
        }
    }
    // The reads above may concern other files, so ORDER is selected again before the record to be
    // changed is read.
    UTL_SetFile("ORDER");
    OwnedRecord rec;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(t.order), &rec.rec)) != 0) return rc;
    // The whole field goes first, so no part of the old budget can remain beside the new link and
    // code, and none is left when no budget was found.
    RCS_Delete(&rec.rec, "BUD");
    if (budget > 0) {
        char link[16];
        // The link is written with nine digits and leading zeros: 42 becomes 000000042.
        std::snprintf(link, sizeof link, "%09ld", static_cast<long>(budget));
        if ((rc = RCS_Put(&rec.rec, "BUD$L", link)) < 0) return rc;
        if ((rc = RCS_Put(&rec.rec, "BUD$a", code.c_str())) < 0) return rc;
    }
    UTL_SetFile("ORDER");
    return UTL_UpdateRecord(&rec.rec);
}

// Resolves the target, runs exactly one step and lets the order's budget follow. The target is
// looked up before the action is tested, so an unknown action on a missing order or line still
// returns the lookup's error.
int work(C0528Message &m) {
    const std::string action = ACQI_Trim(m.header.action);
    Target t;
    t.orderMode = action.compare(0, 3, "ENC") == 0;
    t.kind = action.substr(0, 3);
    int rc = 0;
    if (t.orderMode) {
        if ((rc = PURVEYOR_GetOrder(m.doc_number, m.sequence, &t.order)) != 0) return rc;
        if (t.order <= 0) return kNotFound;
    } else {
        if ((rc = PURVEYOR_GetInvoiceLn(ACQI_Trim(m.vendor_code).c_str(), ACQI_Trim(m.invoice_number).c_str(),
                                        m.line_number, &t.line)) != 0)
            return rc;
        OwnedRecord l;
        // A line that cannot be read is no error at this point; order stays 0.
        if (ACQI_Read("INVPY", t.line, &l.rec) == 0) t.order = ACQI_Link(&l.rec, "ORD$L");
    }
    // "ENC-A" splits into the kind "ENC" and the step "-A". The length test keeps substr within
    // the text, and the exact length of five below rejects longer actions.
    const std::string step = action.size() >= 5 ? action.substr(3, 2) : "";
    const bool known = action.size() == 5 && (step == "-A" || step == "-R" || step == "-D") &&
                       (t.kind == "ENC" || t.kind == "INV");
    if (!known) return 0;
    if (step == "-A") rc = addPosting(m, t);
    if (step == "-R") rc = changePosting(m, t);
    if (step == "-D") rc = deletePosting(m, t);
    // Invoice postings never change the order's budget code, and neither does a step that failed
    // or left an error in the header.
    if (rc != 0 || m.header.error_code != 0 || !t.orderMode) return rc;
    return followBudget(m, t, step == "-D");
}

} // namespace

int IFC_C0528(int32_t &length, char *record) {
    CodecOwned<C0528Message> message(CDC_DescC0528);
    IFC_IniC0528(&message);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0528(remaining, in, &message);
    int result = work(message);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C05", &message.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0528(written, out, &message);
    length = written;
    return result;
}
