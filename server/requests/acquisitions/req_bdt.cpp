// Budget postings: encumbrances, invoice postings split over the order's budgets, changes of
// amount, deletions and the return of invoiced amounts, all in whole hundredths.
#include "server/requests/acquisitions/req_bdt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/acq.h"
#include "server/services/bud.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

using namespace purveyor_detail;

// Creates, changes and removes the budget transactions of orders and invoice lines in file BUDTR,
// counting in whole hundredths. BDT_Put handles one transaction, and BDT_Invoice splits an amount
// over several budgets by way of shareTable and BDT_Split and then lowers the encumbrances.
// BDT_Reset gives an amount back to an encumbrance. The BudgetTransaction carries the request in
// and the results out: budget code, converted amount, transaction id and posted. The current file
// is shared state, so UTL_SetFile selects BUDTR again before a transaction is read or stored.
constexpr int BDT_E_NOTFOUND = -457;
constexpr int BDT_E_MEMORY = -901;

int64_t cents(Record *rec, const char *ref) {
    return ACQU_Cents(field(rec, ref, 20).c_str(), 20);
}

// Base 10 is given so that leading zeros do not matter: "000000012" is 12. An absent field gives
// 0, which callers treat as no record.
int32_t number(Record *rec, const char *ref) {
    return static_cast<int32_t>(std::strtol(field(rec, ref, 20).c_str(), nullptr, 10));
}

int putAmount(Record *rec, const char *ref, int64_t c) {
    char text[32];
    BDT_AmountText(c, text, sizeof text);
    return RCS_Put(rec, ref, text);
}

// Ids are stored with nine digits, so 12 becomes "000000012".
int putId(Record *rec, const char *ref, int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%09ld", static_cast<long>(id));
    return RCS_Put(rec, ref, text);
}

// A text of the GUI table with &1 .. &3 replaced.
std::string guiText(const char *key, const std::string &p1, const std::string &p2,
                    const std::string &p3) {
    std::string t = GTX_Text("Text", key);
    const std::string *params[] = {&p1, &p2, &p3};
    // Replaces the first occurrence of each mark; a mark that the text lacks is passed over.
    for (int i = 0; i < 3; ++i) {
        std::string mark = "&" + std::to_string(i + 1);
        size_t at = t.find(mark);
        if (at != std::string::npos) t.replace(at, mark.size(), *params[i]);
    }
    return t;
}

// The log entry "09" of a posting made or changed; none without an order.
void logPosting(const BudgetTransaction *e, const char *textKey, int64_t budgetCents) {
    if (e->order_id <= 0) return;
    // The amount is the one in the standard currency (222), not in the entry's own. The budget
    // code must already be in the entry, which the callers see to before they log.
    char amount[32];
    BDT_PlainAmount(budgetCents, amount, sizeof amount);
    std::string text = guiText(textKey, e->budget_code, amount, e->kind);
    KeepFile keep;
    PURVEYOR_OrderLog(e->order_id, "09", text.c_str(), nullptr);
}

// The code of budget id (field 100, else COD); empty when it cannot be read.
std::string budgetCode(int32_t id) {
    KeepFile keep;
    if (id <= 0 || UTL_SetFile("BUDGT") != 0) return {};
    OwnedRecord b;
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &b.rec) != 0) return {};
    std::string code = field(&b.rec, "100", 30);
    return code.empty() ? field(&b.rec, "COD", 30) : code;
}

// The budget of the entry: its id, or the budget of its code. 0 when the entry names none.
int resolveBudget(BudgetTransaction *e, int32_t *budget) {
    *budget = e->budget_id;
    // The id wins over the code. With neither, the result is 0 and *budget stays 0 or below, so
    // callers must test the budget as well as the code returned.
    if (*budget > 0) return 0;
    if (e->budget_code[0] == 0) return 0;
    KeepFile keep;
    int rc = PURVEYOR_GetBudget(e->budget_code, budget);
    return rc;
}

// The pointer may lead into the entry itself, so it must not be kept across a change of
// e->currency.
const char *currencyOf(const BudgetTransaction *e) {
    return e->currency[0] != 0 ? e->currency : CUR_Standard();
}

// In createTrans and changeTrans an unchecked entry skips the budget right, the budget check and
// the log, and posted is not set.
bool checked(const BudgetTransaction *e) {
    return e->unchecked == 0;
}

// Stores a record of the current file, new or changed.
int storeNew(Record *rec) {
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    int rc = REC_Prepare(pool, file, rec, 'N');
    // A positive code of REC_Prepare counts as success; a negative one keeps the record from being
    // inserted.
    if (rc > 0) rc = 0;
    if (rc == 0) rc = REC_Insert(pool, file, rec);
    return rc;
}

// Creates a transaction of amount c for the entry on its budget; *created (when given) gets
// the new record's id.
int createTrans(BudgetTransaction *e, int64_t c, int32_t *created = nullptr) {
    if (created != nullptr) *created = 0;
    // An entry without an owner or a budget is not an error: nothing is created and 0 is returned.
    // Callers that must know whether a record was made look at *created.
    if (e->order_id <= 0 && e->invoice_line_id <= 0 && !e->unchecked) return 0;
    if (e->budget_id <= 0 && e->budget_code[0] == 0) return 0;
    KeepFile keep;
    int32_t budget = 0;
    int rc = resolveBudget(e, &budget);
    if (rc != 0) return rc;
    if (budget <= 0) return BDT_E_NOTFOUND;
    // The right is asked for before the record is built, so a refusal costs nothing and changes
    // nothing.
    if (checked(e) && (rc = BUD_Perm(budget, nullptr, 'T')) < 0) return rc;

    rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    OwnedRecord tr;
    rc = REC_Init(&tr.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    const std::string today = DAT_Sysdate("YYYYMMDD");
    rc = RCS_Insert(&tr.rec, "211", e->kind);
    if (rc == 0 && e->title_number > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", e->title_number);
        rc = RCS_Insert(&tr.rec, "201$i", text);
        // The sequence is stored with five digits: 7 becomes "00007".
        std::snprintf(text, sizeof text, "%05ld", e->order_sequence);
        if (rc == 0) rc = RCS_Insert(&tr.rec, "201$s", text);
    }
    const std::pair<const char *, const char *> texts[] = {{"203", e->order_number},
                                                           {"204", e->vendor_code},
                                                           {"205$n", e->invoice_number},
                                                           {"205$p", e->invoice_position}};
    // From here on a step runs only while rc is 0, so the first error passes through to the return
    // below.
    for (const auto &t : texts)
        if (rc == 0 && t.second[0] != 0) rc = RCS_Insert(&tr.rec, t.first, t.second);
    if (rc == 0) rc = RCS_Insert(&tr.rec, "213$c", currencyOf(e));
    if (rc == 0) rc = RCS_Insert(&tr.rec, "213$d", today.c_str());
    // A new transaction starts with equal initial (220) and current (221) amounts. Both must be in
    // place, with the currency and date, before BTR_Prepare, after which the converted amount is
    // read from 222.
    if (rc == 0) rc = putAmount(&tr.rec, "220", c);
    if (rc == 0) rc = putAmount(&tr.rec, "221", c);
    if (rc == 0) rc = BTR_Prepare(&tr.rec, 'N');
    if (rc == 0) rc = putId(&tr.rec, "BUD$L", budget);
    // An encumbrance is linked to its order, while any posting with an invoice line is linked to
    // that line. These links let ownerTransactions find the posting again later.
    if (rc == 0 && e->order_id > 0 && std::strcmp(e->kind, "ENC") == 0)
        rc = putId(&tr.rec, "ORD$L", e->order_id);
    if (rc == 0 && e->invoice_line_id > 0) rc = putId(&tr.rec, "IVP$L", e->invoice_line_id);
    if (rc < 0) return rc;
    // Filled in before logging, because the log text names the budget by its code.
    if (e->budget_code[0] == 0) STR_CopyText(e->budget_code, sizeof e->budget_code, budgetCode(budget));
    const int64_t budgetCents = cents(&tr.rec, "222");
    e->budget_amount = static_cast<double>(budgetCents) / 100.0;
    if (checked(e)) {
        // The budget is checked against the converted amount, since the entry's own may be in
        // another currency.
        rc = BUD_Check(budget, nullptr, e->kind, e->budget_amount);
        if (rc != 0) return rc;
    }
    // Selected again because the current file is shared with the calls made since the first
    // selection.
    rc = UTL_SetFile("BUDTR");
    if (rc == 0) rc = storeNew(&tr.rec);
    if (rc != 0) return rc;
    if (created != nullptr) *created = static_cast<int32_t>(tr.rec.id);
    if (checked(e)) {
        e->posted = 1;
        e->transaction_id = static_cast<int32_t>(tr.rec.id);
        logPosting(e, "OL102", budgetCents);
    }
    return 0;
}

// The transactions that the owner's link "BTR" lists (owner file current while listing).
int ownerTransactions(const char *ownerFile, int32_t owner, IdList *ids) {
    KeepFile keep;
    // Cleared first, so an owner id of 0 gives an empty list and success.
    LST_Clear(ids);
    if (owner <= 0) return 0;
    int rc = UTL_SetFile(ownerFile);
    if (rc != 0) return rc;
    return UTL_GetLinkList(static_cast<uint32_t>(owner), "BTR", nullptr, ids);
}

// One transaction as the library reads it.
struct Posting {
    int32_t id = 0;
    std::string kind;
    int32_t budget = 0;
    int64_t current = 0;  // 221
    int64_t standard = 0; // 222
    std::string currency; // 213$c
};

// Reads the listed transactions that are still stored.
int readPostings(const IdList *ids, std::vector<Posting> *out) {
    KeepFile keep;
    out->clear();
    for (uint32_t i = 0; i < ids->count; ++i) {
        int rc = UTL_SetFile("BUDTR");
        if (rc != 0) return rc;
        OwnedRecord tr;
        rc = UTL_ReadRecord(static_cast<uint32_t>(ids->ids[i]), &tr.rec);
        // A listed transaction that is gone is left out, so out can be shorter than ids and its
        // positions need not match those of the list.
        if (rc == BDT_E_NOTFOUND) continue;
        if (rc != 0) return rc;
        Posting p;
        p.id = ids->ids[i];
        p.kind = field(&tr.rec, "211", 3);
        p.budget = number(&tr.rec, "BUD$L");
        p.current = cents(&tr.rec, "221");
        p.standard = cents(&tr.rec, "222");
        p.currency = field(&tr.rec, "213$c", 3);
        out->push_back(p);
    }
    return 0;
}

// Changes transaction e->transaction_id to amount c (the change path). touchInitial also sets
// 220 (an order's encumbrance changed through BDT_Put).
int changeTrans(BudgetTransaction *e, int64_t c, bool touchInitial) {
    KeepFile keep;
    int rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    OwnedRecord tr;
    rc = UTL_ReadRecord(static_cast<uint32_t>(e->transaction_id), &tr.rec);
    if (rc != 0) return rc;
    // The old values are taken now because the steps below overwrite them in the record, and the
    // comparison and the budget check need them.
    const int32_t budget = number(&tr.rec, "BUD$L");
    const std::string oldCurrency = field(&tr.rec, "213$c", 3);
    const int64_t oldCurrent = cents(&tr.rec, "221");
    const int64_t oldStandard = cents(&tr.rec, "222");
    // Tells an absent 221 from one of zero. BDT_DelTrans removes 221 from encumbrances, and
    // setting such a one to 0 must still be stored.
    const bool hadCurrent = !field(&tr.rec, "221").empty();
    // Without this step an entry that names no order number would delete field 203 in the loop
    // below. An empty vendor code has no such fallback and removes 204.
    if (e->order_number[0] == 0)
        STR_CopyText(e->order_number, sizeof e->order_number, field(&tr.rec, "203", 30));
    const std::string today = DAT_Sysdate("YYYYMMDD");
    const std::string currency = currencyOf(e);
    const std::pair<const char *, const char *> texts[] = {{"203", e->order_number},
                                                           {"204", e->vendor_code}};
    for (const auto &t : texts) {
        if (t.second[0] != 0)
            rc = RCS_Put(&tr.rec, t.first, t.second);
        else
            RCS_Delete(&tr.rec, t.first);
        if (rc < 0) return rc;
    }
    if ((rc = RCS_Put(&tr.rec, "213$c", currency.c_str())) < 0) return rc;
    if ((rc = RCS_Put(&tr.rec, "213$d", today.c_str())) < 0) return rc;
    if ((rc = putAmount(&tr.rec, "221", c)) < 0) return rc;
    if (touchInitial && (rc = putAmount(&tr.rec, "220", c)) < 0) return rc;
    if (currency == oldCurrency && c == oldCurrent && hadCurrent) return 0; // nothing changes
    if (checked(e) && (rc = BUD_Perm(budget, nullptr, 'T')) < 0) return rc;
    if ((rc = BTR_Prepare(&tr.rec, 'U')) != 0) return rc;
    if (e->budget_code[0] == 0) STR_CopyText(e->budget_code, sizeof e->budget_code, budgetCode(budget));
    const int64_t newStandard = cents(&tr.rec, "222");
    e->budget_amount = static_cast<double>(newStandard) / 100.0;
    // Only the increase has to fit the budget: raising 100.00 to 130.00 checks 30.00, and lowering
    // the amount checks nothing.
    if (checked(e) && newStandard > oldStandard) {
        rc = BUD_Check(budget, nullptr, e->kind,
                       static_cast<double>(newStandard - oldStandard) / 100.0);
        if (rc != 0) return rc;
    }
    rc = UTL_SetFile("BUDTR");
    if (rc == 0) rc = UTL_UpdateRecord(&tr.rec);
    if (rc != 0) return rc;
    // An entry that came without a budget id leaves with that of the transaction.
    if (e->budget_id <= 0) e->budget_id = budget;
    if (checked(e)) {
        e->posted = 1;
        logPosting(e, "OL102", newStandard);
    }
    return 0;
}

// Deletes transaction id (BUDTR current afterwards).
int deleteTrans(int32_t id) {
    int rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    OwnedRecord tr;
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), &tr.rec);
    if (rc != 0) return rc;
    return UTL_DeleteRecord(&tr.rec);
}

// The change-or-create path of BDT_Put (and of invoice postings of a changed line).
int changeOrCreate(BudgetTransaction *e, bool touchInitial) {
    if (e->order_id <= 0 && e->invoice_line_id <= 0) return 0;
    const int64_t c = BDT_Cents(e->amount);
    const bool encumbrance = std::strcmp(e->kind, "ENC") == 0;
    if (e->transaction_id <= 0) {
        OwnedList ids{OwnedList::Allocated};
        // The transaction is sought through its owner: an encumbrance through the order, any other
        // kind through the invoice line. The first one of the same kind is taken.
        int rc = encumbrance ? ownerTransactions("ORDER", e->order_id, &ids.list)
                             : ownerTransactions("INVPY", e->invoice_line_id, &ids.list);
        if (rc != 0) return rc;
        std::vector<Posting> postings;
        rc = readPostings(&ids.list, &postings);
        if (rc != 0) return rc;
        for (const Posting &p : postings)
            if (p.kind == e->kind) {
                e->transaction_id = p.id;
                break;
            }
    }
    if (e->transaction_id <= 0) return createTrans(e, c);
    if (encumbrance && touchInitial) {
        // An encumbrance follows the order to another budget: created there with the checks,
        // then removed from the old one, so that a refused move leaves the old one standing.
        int32_t wanted = 0;
        int rc = resolveBudget(e, &wanted);
        if (rc != 0) return rc;
        int32_t current = 0;
        {
            KeepFile keep;
            if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;
            OwnedRecord tr;
            if ((rc = UTL_ReadRecord(static_cast<uint32_t>(e->transaction_id), &tr.rec)) != 0)
                return rc;
            current = number(&tr.rec, "BUD$L");
            // Read from the old encumbrance while it still exists, so that the one on the new
            // budget keeps the order number.
            if (e->order_number[0] == 0)
                STR_CopyText(e->order_number, sizeof e->order_number, field(&tr.rec, "203", 30));
        }
        // An entry naming budget 8 for an encumbrance on budget 5 goes this way. One that names no
        // budget (wanted is 0) stays where it is and only changes its amount.
        if (wanted > 0 && current > 0 && wanted != current) {
            const int32_t old = e->transaction_id;
            e->transaction_id = 0;
            e->budget_id = wanted;
            int32_t created = 0;
            rc = createTrans(e, c, &created);
            // createTrans can return 0 without creating anything, so the new id is tested too. The
            // old encumbrance is deleted only once its successor is stored.
            if (rc != 0 || created <= 0) {
                e->transaction_id = old;
                return rc;
            }
            KeepFile keep;
            return deleteTrans(old);
        }
    }
    return changeTrans(e, c, touchInitial);
}

// One row of the share table: a budget, the sum of its postings in the standard currency and
// the postings themselves in list order.
struct ShareRow {
    int32_t budget = 0;
    int64_t sum = 0;
    // Positions in the vector given to shareTable, not transaction ids, so that vector must stay
    // unchanged as long as the rows are used.
    std::vector<size_t> postings;
};

std::vector<ShareRow> shareTable(const std::vector<Posting> &postings, const char *kind,
                                 bool checkRight) {
    std::vector<ShareRow> rows;
    for (size_t i = 0; i < postings.size(); ++i) {
        const Posting &p = postings[i];
        // Postings of another kind or without a budget take no part in the split.
        if (p.kind != kind || p.budget <= 0) continue;
        ShareRow *row = nullptr;
        for (ShareRow &r : rows)
            if (r.budget == p.budget) row = &r;
        if (row == nullptr) {
            // A budget without the right gets no row, so its postings drop out and the whole
            // amount is later split over the budgets that remain.
            if (checkRight && BUD_Perm(p.budget, nullptr, 'T') < 0) continue;
            rows.push_back(ShareRow{});
            row = &rows.back();
            row->budget = p.budget;
        }
        // Summed in the standard currency, because postings of one budget may be in different
        // currencies.
        row->sum += p.standard;
        row->postings.push_back(i);
    }
    return rows;
}

// Splits total in proportion to the sums of the rows, with one share per row in the same order. No
// rows give an empty result.
std::vector<int64_t> shares(const std::vector<ShareRow> &rows, int64_t total) {
    std::vector<int64_t> weights, out(rows.size(), 0);
    for (const ShareRow &r : rows)
        weights.push_back(r.sum);
    if (!rows.empty()) BDT_Split(total, weights.data(), static_cast<int>(rows.size()), out.data());
    return out;
}

// Sets the current amount of transaction id to c and converts it again (no checks, no log).
int setCurrent(int32_t id, int64_t c, bool removeAmounts) {
    int rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    OwnedRecord tr;
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), &tr.rec);
    if (rc != 0) return rc;
    if (removeAmounts) {
        RCS_Delete(&tr.rec, "221");
        RCS_Delete(&tr.rec, "222");
    } else {
        const std::string today = DAT_Sysdate("YYYYMMDD");
        if ((rc = RCS_Put(&tr.rec, "213$d", today.c_str())) < 0) return rc;
        if ((rc = putAmount(&tr.rec, "221", c)) < 0) return rc;
        // Runs after the new 221 is set, so that the stored conversion belongs to the new amount.
        if ((rc = BTR_Prepare(&tr.rec, 'U')) != 0) return rc;
    }
    rc = UTL_SetFile("BUDTR");
    return rc == 0 ? UTL_UpdateRecord(&tr.rec) : rc;
}

// The order's budget (BUD$L) for an invoice posting of an order without a usable encumbrance.
int32_t orderBudget(int32_t order) {
    KeepFile keep;
    // An order that is missing or cannot be read gives 0, which the caller treats as no budget.
    if (order <= 0 || UTL_SetFile("ORDER") != 0) return 0;
    OwnedRecord o;
    if (UTL_ReadRecord(static_cast<uint32_t>(order), &o.rec) != 0) return 0;
    return number(&o.rec, "BUD$L");
}

// Invoice posting of a new invoice line.
int invoiceNew(BudgetTransaction *e) {
    const int64_t total = BDT_Cents(e->amount);
    // Without an order there are no encumbrances to split by, so the amount becomes one posting on
    // the entry's own budget.
    if (e->order_id <= 0) return createTrans(e, total);
    OwnedList ids{OwnedList::Allocated};
    int rc = ownerTransactions("ORDER", e->order_id, &ids.list);
    if (rc != 0) return rc;
    std::vector<Posting> postings;
    if ((rc = readPostings(&ids.list, &postings)) != 0) return rc;
    std::vector<ShareRow> rows = shareTable(postings, "ENC", checked(e));
    if (rows.empty()) {
        // No usable encumbrance: the posting goes to the order's budget, with the checks.
        if (e->budget_id <= 0 && e->budget_code[0] == 0) e->budget_id = orderBudget(e->order_id);
        if (e->budget_id <= 0 && e->budget_code[0] == 0) return BDT_E_NOTFOUND;
        rc = createTrans(e, total);
        if (rc == 0 && e->posted == 0 && checked(e)) return BDT_E_NOTFOUND;
        return rc;
    }
    // The order number of the order's first encumbrance.
    for (const Posting &p : postings)
        if (p.kind == "ENC") {
            KeepFile keep;
            if (UTL_SetFile("BUDTR") == 0) {
                OwnedRecord tr;
                if (UTL_ReadRecord(static_cast<uint32_t>(p.id), &tr.rec) == 0)
                    STR_CopyText(e->order_number, sizeof e->order_number, field(&tr.rec, "203", 30));
            }
            break;
        }
    // Encumbrances of 60.00 and 40.00 on two budgets split an invoice amount of 50.00 into 30.00
    // and 20.00.
    std::vector<int64_t> share = shares(rows, total);
    if (checked(e)) {
        // Every budget must take its share before any share is posted: a refused share
        // refuses the whole invoice amount.
        for (size_t i = 0; i < rows.size(); ++i) {
            double standard = static_cast<double>(share[i]) / 100.0;
            // A share is in the entry's currency, but BUD_Check is given standard amounts, so it
            // is converted first.
            if (std::strcmp(currencyOf(e), CUR_Standard()) != 0 &&
                (rc = CUR_CalcD(standard, &standard, currencyOf(e), DAT_Sysdate("YYYYMMDD"))) != 0)
                return rc;
            if ((rc = BUD_Check(rows[i].budget, nullptr, e->kind, standard)) != 0) return rc;
        }
    }
    // The loop below overwrites budget and code for every row, so the caller's values are kept for
    // the case that a share is refused.
    const double amount = e->amount;
    const int32_t budget = e->budget_id;
    const std::string code = e->budget_code;
    std::vector<int32_t> made;
    for (size_t i = 0; i < rows.size(); ++i) {
        e->budget_id = rows[i].budget;
        // Cleared so that createTrans fills in the code of this row's budget; otherwise the log
        // would repeat the previous one.
        e->budget_code[0] = 0;
        e->transaction_id = 0;
        e->posted = 0;
        int32_t created = 0;
        rc = createTrans(e, share[i], &created);
        // Noted before rc is tested, so that the list holds every share that was stored when the
        // undoing starts.
        if (created > 0) made.push_back(created);
        if (rc != 0) break;
    }
    e->amount = amount;
    if (rc != 0) {
        // A share refused after all: the shares already posted go again, so that the
        // encumbrances and the line stay as they were.
        for (int32_t id : made) {
            KeepFile keep;
            deleteTrans(id);
        }
        e->budget_id = budget;
        STR_CopyText(e->budget_code, sizeof e->budget_code, code);
        e->transaction_id = 0;
        e->posted = 0;
        return rc;
    }
    // Set here for unchecked entries as well, which createTrans leaves at 0.
    e->posted = 1;
    // The encumbrances give up what was invoiced on their budget, never below 0.
    for (size_t i = 0; i < rows.size() && rc == 0; ++i) {
        int64_t left = share[i];
        for (size_t k : rows[i].postings) {
            const Posting &p = postings[k];
            // When the encumbrances are to go altogether, BDT_DelTrans below deals with them and
            // lowering them first would be wasted work.
            if (e->delete_encumbrances) continue;
            // Takes from the postings in list order. With a share of 50.00 and encumbrances of
            // 30.00 and 40.00, the first falls to 0 and the second to 20.00. A negative
            // encumbrance gives nothing, as take is held at 0.
            int64_t take = left > p.current ? p.current : left;
            if (take < 0) take = 0;
            left -= take;
            rc = setCurrent(p.id, p.current - take, false);
            if (rc != 0) break;
        }
    }
    // Works on the order's whole list, not only on the postings in the share table.
    if (rc == 0 && e->delete_encumbrances) rc = BDT_DelTrans(&ids.list, "ENC");
    return rc;
}

// Invoice posting of a changed invoice line.
int invoiceChanged(BudgetTransaction *e) {
    if (e->invoice_line_id <= 0) return changeOrCreate(e, false);
    OwnedList ids{OwnedList::Allocated};
    int rc = ownerTransactions("INVPY", e->invoice_line_id, &ids.list);
    if (rc != 0) return rc;
    std::vector<Posting> postings;
    if ((rc = readPostings(&ids.list, &postings)) != 0) return rc;
    // The rights are not asked for here: the line's amount stays on the budgets that already carry
    // it.
    std::vector<ShareRow> rows = shareTable(postings, "INV", false);
    if (rows.empty()) return changeOrCreate(e, false);
    // The weights are what the line has posted so far: postings of 60.00 and 40.00 become 120.00
    // and 80.00 when the line changes to 200.00.
    std::vector<int64_t> share = shares(rows, BDT_Cents(e->amount));
    const double amount = e->amount;
    for (size_t i = 0; i < rows.size() && rc == 0; ++i) {
        // The row's share goes to its last posting; the others of the row are cleared, so the
        // line's postings add up to the amount.
        for (size_t k = 0; k + 1 < rows[i].postings.size() && rc == 0; ++k)
            if (postings[rows[i].postings[k]].current != 0)
                rc = setCurrent(postings[rows[i].postings[k]].id, 0, false);
        if (rc != 0) break;
        e->transaction_id = postings[rows[i].postings.back()].id;
        e->budget_id = rows[i].budget;
        e->budget_code[0] = 0;
        e->amount = static_cast<double>(share[i]) / 100.0;
        // Changes the amount without a budget check. The code was cleared above so that
        // BDT_ChangeSum logs that of this row's budget.
        rc = BDT_ChangeSum(e);
    }
    // Put back even after an error, as the loop used the field for the shares. The transaction id
    // and budget remain those of the last row handled.
    e->amount = amount;
    return rc;
}

} // namespace

// Rounds to the nearest hundredth, halves away from zero: 0.125 gives 13 and -0.125 gives -13. An
// amount that is not finite or lies beyond 1e15 gives 0, which keeps the product within the range
// of int64_t.
int64_t BDT_Cents(double amount) {
    if (!std::isfinite(amount) || std::fabs(amount) > 1e15) return 0;
    return std::llround(amount * 100.0);
}

// The stored form of an amount: a decimal comma, right-aligned to 12 characters. 123456 gives
// "1234,56" after five blanks, and -5 gives "-0,05" after seven. A full text needs 13 bytes with
// its NUL.
void BDT_AmountText(int64_t c, char *text, int size) {
    const bool negative = c < 0;
    // Adding 1 before the negation and again after it avoids overflow for the lowest int64_t
    // value, which has no positive counterpart.
    const uint64_t a = negative ? static_cast<uint64_t>(-(c + 1)) + 1 : static_cast<uint64_t>(c);
    char body[40];
    std::snprintf(body, sizeof body, "%s%llu,%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(a / 100),
                  static_cast<unsigned long long>(a % 100));
    std::snprintf(text, static_cast<size_t>(size), "%12s", body);
}

// The form for log texts: a decimal point and no padding, so -5 gives "-0.05".
void BDT_PlainAmount(int64_t c, char *text, int size) {
    const bool negative = c < 0;
    const uint64_t a = negative ? static_cast<uint64_t>(-(c + 1)) + 1 : static_cast<uint64_t>(c);
    std::snprintf(text, static_cast<size_t>(size), "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(a / 100),
                  static_cast<unsigned long long>(a % 100));
}

// Splits total into n parts that add up to it exactly. For 100 over weights 1, 1, 1 the division
// gives 33 each with remainder 1, and the missing hundredth goes to the first part: 34, 33, 33.
// With n of 0 or less, out is not touched.
void BDT_Split(int64_t total, const int64_t *weights, int n, int64_t *out) {
    if (n <= 0) return;
    // 128 bits, because the product of a total and a weight can exceed 64.
    std::vector<__int128> w(static_cast<size_t>(n));
    __int128 sum = 0;
    for (int i = 0; i < n; ++i) {
        // A negative weight counts as 0 and gets nothing as long as another weight is positive.
        w[i] = weights[i] > 0 ? weights[i] : 0;
        sum += w[i];
    }
    // Without a positive weight the total is split evenly, so the division below never meets a
    // zero sum.
    if (sum <= 0) {
        for (int i = 0; i < n; ++i)
            w[i] = 1;
        sum = n;
    }
    // The sign is set aside and put back at the end, so a negative total is split like a positive
    // one: -100 gives -34, -33, -33.
    const bool negative = total < 0;
    const __int128 t = negative ? -static_cast<__int128>(total) : total;
    std::vector<__int128> rest(static_cast<size_t>(n));
    __int128 given = 0;
    for (int i = 0; i < n; ++i) {
        __int128 part = t * w[i];
        out[i] = static_cast<int64_t>(part / sum);
        rest[i] = part % sum;
        given += out[i];
    }
    // The hundredths still missing go to the largest remainders, the earlier share first.
    for (__int128 left = t - given; left > 0; --left) {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (rest[i] > rest[best]) best = i;
        ++out[best];
        // Takes this part out of the running, so that none gets a second extra hundredth. Fewer
        // than n are missing, so there is a part for each.
        rest[best] = -1;
    }
    if (negative)
        for (int i = 0; i < n; ++i)
            out[i] = -out[i];
}

void BDT_Init(BudgetTransaction *e) {
    if (e != nullptr) *e = BudgetTransaction{};
}

int BDT_Put(BudgetTransaction *e) {
    if (e == nullptr) return 0;
    KeepFile keep;
    // always_new skips the search for an existing transaction and goes straight to creation.
    if (e->always_new) return createTrans(e, BDT_Cents(e->amount));
    // Only for an encumbrance may the change also reset the initial amount and move the posting to
    // another budget.
    return changeOrCreate(e, std::strcmp(e->kind, "ENC") == 0);
}

int BDT_Invoice(BudgetTransaction *e) {
    if (e == nullptr) return 0;
    KeepFile keep;
    // Set before anything else, since the searches, checks and stored records below go by the
    // kind; whatever the caller had there is replaced.
    STR_CopyText(e->kind, sizeof e->kind, "INV");
    return e->always_new ? invoiceNew(e) : invoiceChanged(e);
}

namespace {

// Hundredths c of currency from as hundredths of currency to, through the standard currency
// at today's ratios (an empty code is the standard currency).
int convertCents(int64_t c, std::string from, std::string to, int64_t *out) {
    const std::string standard = CUR_Standard();
    if (from.empty()) from = standard;
    if (to.empty()) to = standard;
    *out = c;
    // Nothing to convert, so no ratio is asked for and a currency without one does no harm here.
    if (from == to || c == 0) return 0;
    const std::string today = DAT_Sysdate("YYYYMMDD");
    double amount = static_cast<double>(c) / 100.0;
    int rc = 0;
    if (from != standard && (rc = CUR_CalcD(amount, &amount, from.c_str(), today.c_str())) != 0)
        return rc;
    if (to != standard) {
        // The standard value of a million units of to, so that its two-decimal rounding
        // does not count.
        constexpr double kUnits = 1e6;
        double units = 0;
        if ((rc = CUR_CalcD(kUnits, &units, to.c_str(), today.c_str())) != 0) return rc;
        // Written this way round so that a NaN is refused as well as zero and negative values,
        // before the division.
        if (!(units > 0)) return CUR_E_NOTFOUND;
        // If a million units are worth 500000.00 in the standard currency, a standard amount of
        // 50.00 becomes 100.00 units.
        amount = amount * kUnits / units;
    }
    *out = BDT_Cents(amount);
    return 0;
}

} // namespace

int BDT_Reset(BudgetTransaction *e) {
    if (e == nullptr || e->order_id <= 0) return 0;
    KeepFile keep;
    OwnedList ids{OwnedList::Allocated};
    int rc = ownerTransactions("ORDER", e->order_id, &ids.list);
    if (rc != 0) return rc;
    STR_CopyText(e->kind, sizeof e->kind, "ENC");
    std::vector<Posting> postings;
    if ((rc = readPostings(&ids.list, &postings)) != 0) return rc;
    const int64_t back = BDT_Cents(e->amount);
    // An order without any transaction gets a new encumbrance of the returned amount.
    if (postings.empty()) {
        e->transaction_id = 0;
        return createTrans(e, back);
    }
    int32_t budget = 0;
    if ((rc = resolveBudget(e, &budget)) != 0) return rc;
    for (const Posting &p : postings)
        if (p.kind == "ENC" && p.budget == budget) {
            // Only the returned amount goes back, onto this one encumbrance, in the
            // encumbrance's own currency.
            int64_t own = 0;
            if ((rc = convertCents(back, currencyOf(e), p.currency, &own)) != 0) return rc;
            // changeTrans writes the entry's currency into the transaction, so the entry must take
            // over that of the encumbrance, or the converted sum would be stored under the wrong
            // currency.
            STR_CopyText(e->currency, sizeof e->currency, p.currency);
            e->transaction_id = p.id;
            // The amount is added to what is still encumbered: 30.00 left and 20.00 returned give
            // 50.00. The false leaves the initial amount (220) as it was.
            return changeTrans(e, p.current + own, false);
        }
    // Reached when the order has postings but no encumbrance on this budget; nothing is changed
    // and that is no error.
    return 0;
}

// Sets a new current amount on a known transaction, with today's date, and converts it again.
// Currency, order number, vendor and initial amount stay as stored, and neither the budget right
// nor the budget itself is checked.
int BDT_ChangeSum(BudgetTransaction *e) {
    if (e == nullptr || e->transaction_id <= 0) return 0;
    KeepFile keep;
    int rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    OwnedRecord tr;
    rc = UTL_ReadRecord(static_cast<uint32_t>(e->transaction_id), &tr.rec);
    if (rc != 0) return rc;
    const std::string today = DAT_Sysdate("YYYYMMDD");
    if ((rc = RCS_Put(&tr.rec, "213$d", today.c_str())) < 0) return rc;
    if ((rc = putAmount(&tr.rec, "221", BDT_Cents(e->amount))) < 0) return rc;
    if ((rc = BTR_Prepare(&tr.rec, 'U')) != 0) return rc;
    const int32_t budget = number(&tr.rec, "BUD$L");
    if (e->budget_code[0] == 0)
        STR_CopyText(e->budget_code, sizeof e->budget_code,
                 budgetCode(e->budget_id > 0 ? e->budget_id : budget));
    const int64_t standard = cents(&tr.rec, "222");
    e->budget_amount = static_cast<double>(standard) / 100.0;
    if (e->budget_id <= 0) e->budget_id = budget;
    rc = UTL_SetFile("BUDTR");
    if (rc == 0) rc = UTL_UpdateRecord(&tr.rec);
    if (rc != 0) return rc;
    // Set and logged whether or not the entry is marked unchecked, unlike in changeTrans.
    e->posted = 1;
    logPosting(e, "OL107", standard);
    return 0;
}

int BDT_DelTrans(const IdList *transactions, const char *kind) {
    if (transactions == nullptr) return 0;
    KeepFile keep;
    const std::string k = kind != nullptr ? kind : "";
    int result = 0;
    for (uint32_t i = 0; i < transactions->count; ++i) {
        int rc = UTL_SetFile("BUDTR");
        if (rc != 0) return rc;
        OwnedRecord tr;
        rc = UTL_ReadRecord(static_cast<uint32_t>(transactions->ids[i]), &tr.rec);
        // A transaction that is already gone needs no deletion, so the rest of the list is still
        // worked through.
        if (rc == BDT_E_NOTFOUND) continue;
        if (rc != 0) return rc;
        if (field(&tr.rec, "211", 3) != k) continue;
        // An encumbrance with an initial amount stays stored and loses only its current and
        // converted amounts, so that 220 still shows what was once encumbered. All other matching
        // transactions are deleted.
        if (k == "ENC" && cents(&tr.rec, "220") != 0) {
            RCS_Delete(&tr.rec, "221");
            RCS_Delete(&tr.rec, "222");
            result = UTL_UpdateRecord(&tr.rec);
        } else {
            result = UTL_DeleteRecord(&tr.rec);
        }
    }
    return result;
}
