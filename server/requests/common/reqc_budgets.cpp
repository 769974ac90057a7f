// Currency list (C0118), currency maintenance (C0119), budget record (C0120), manual budget
// transaction (C0127) and transfer between budgets (C0129).
//
// Amounts are handled in whole hundredths: the wire's doubles are taken to the nearest
// hundredth once and written to the records as exact decimal texts.
#include <climits>
#include <cinttypes>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/codecs/gen/budget.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/xml_print.h"
#include "server/records/result_sets.h"
#include "server/records/set_file.h"
#include "server/records/sorting.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_bdt.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/bud.h"
#include "server/services/cur.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int UNKNOWN_ACTION = -201;
constexpr int TRANSFER_TOO_LARGE = -917;
// The limit itself is allowed, since both postings compare with ">". As text it is "999999999,00",
// 12 characters and 13 with a minus, so every amount that passes fits the 14 columns of
// amountText.
constexpr int64_t LARGEST_CENTS = INT64_C(99999999900); // 999999999.00
// Numbers 100 to 104 are message numbers under "PURVEYOR". Those named WARN go out through
// UTL_Warning in the answer's header; 102 and 103 are read by transferText as the beginning of a
// posting's text.
constexpr int WARN_NO_AMOUNT = 100;
constexpr int WARN_NO_CURRENCY = 101;
constexpr int TEXT_TRANSFER_FROM = 102;
constexpr int TEXT_TRANSFER_TO = 103;
constexpr int WARN_TOO_LARGE = 104;

constexpr int UNKNOWN_KEY_TYPE = -507;
// The most lines that transactionList and budgetList ask for in one answer.
constexpr int LIST_LINES = 40;

// Sets an "X" row of a table to text, its current length included.
void setRow(FixedField *table, char *value, size_t size, const std::string &text) {
    // Text longer than the field is cut to size - 1 characters, so the length is measured on value
    // and not on text. The row is looked up by the address of the field; without such a row only
    // the field changes.
    std::snprintf(value, size, "%s", text.c_str());
    FixedField *row = FIX_LookFor(table, value);
    if (row != nullptr) row->length = static_cast<int32_t>(std::strlen(value));
}

// A 14-character amount text with two decimals and a decimal comma.
std::string amountText(int64_t cents) {
    // Cents 12345 become "123,45" and are then padded with eight blanks on the left. The inner
    // trim makes the width independent of any padding that BDT_AmountText itself writes.
    char text[32], padded[32];
    BDT_AmountText(cents, text, sizeof text);
    std::snprintf(padded, sizeof padded, "%14s", STR_Trim(text).c_str());
    return padded;
}

// ---- C0118, C0119 ----

int currencyList(C0118Message &m, char *) {
    // The count is copied to the answer before rc is looked at, so a failing CUR_List reports the
    // lines it counted, or 0 when it set nothing.
    int count = 0;
    int rc = CUR_List(&m.curlst, &count, STR_Trim(m.ratio_date).c_str());
    m.no_lines = count;
    return rc;
}

// The action picks the service, and the service decides which fields the work record carries: the
// code for all six, name and units for ADD-C and MODIFY-C, the date for the three ratio actions,
// the ratio for ADD-R and MODIFY-R. The service gets the record only when every field went in.
int currencyMaintenance(C0119Message &m, char *) {
    const char *action = m.header.action;
    int (*service)(Record *) = nullptr;
    // Stays false for DELETE-C, which needs the code alone to find its currency.
    bool currency = false;
    if (IFC_IsAction(action, "ADD-C", IFC_ACTION_WORD)) service = CUR_New, currency = true;
    else if (IFC_IsAction(action, "MODIFY-C", IFC_ACTION_WORD)) service = CUR_Update, currency = true;
    else if (IFC_IsAction(action, "DELETE-C", IFC_ACTION_WORD)) service = CUR_Delete;
    else if (IFC_IsAction(action, "ADD-R", IFC_ACTION_WORD)) service = CUR_NewRatio;
    else if (IFC_IsAction(action, "MODIFY-R", IFC_ACTION_WORD)) service = CUR_UpdateRatio;
    else if (IFC_IsAction(action, "DELETE-R", IFC_ACTION_WORD)) service = CUR_DeleteRatio;
    else return UNKNOWN_ACTION;
    bool ratio = service == CUR_NewRatio || service == CUR_UpdateRatio;
    bool dated = ratio || service == CUR_DeleteRatio;

    OwnedRecord work;
    int rc = REC_Init(&work.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    // An empty code, name or date is left out of the record instead of being stored as an empty
    // field, so the service sees it as absent. The units have no such test and go in even when 0.
    std::string code = STR_Trim(m.currency_code);
    if (!code.empty()) rc = RCS_Put(&work.rec, "100", code.c_str());
    if (rc == 0 && currency) {
        std::string name = STR_Trim(m.currency_name);
        if (!name.empty()) rc = RCS_Put(&work.rec, "101", name.c_str());
        if (rc == 0) rc = RCS_PutLong(&work.rec, "102", m.currency_units);
    }
    if (rc == 0 && dated) {
        std::string date = STR_Trim(m.ratio_date);
        if (!date.empty()) rc = RCS_Put(&work.rec, "110", date.c_str());
    }
    if (rc == 0 && ratio) {
        // Six decimals, exact: the wire's value taken to the nearest millionth.
        double v = std::fabs(m.ratio);
        // The bound keeps the product inside 64 bits: 1e12 times 1e6 is 1e18, below the int64_t
        // maximum of about 9.2e18. NaN, infinity and anything from 1e12 up become 0, because
        // llround has no defined result for values it cannot represent.
        int64_t micro = std::isfinite(v) && v < 1e12 ? std::llround(v * 1e6) : 0;
        char text[40];
        // Whole part and decimals are split from the one rounded integer, so a carry reaches the
        // whole part. 1.95583 gives 1955830 and "    1,955830"; 0.9999996 gives 1000000 and "
        // 1,000000".
        std::snprintf(text, sizeof text, "%5" PRId64 ",%06" PRId64, micro / 1000000,
                      micro % 1000000);
        rc = RCS_Put(&work.rec, "111", text);
    }
    if (rc != 0) return rc;
    return service(&work.rec);
}

// ---- C0120 ----

// A code such as BOOKS-2024 names its year: the last four characters, digits after a "-".
void yearRule(Record *rec, const std::string &code) {
    // BOOKS-2024 has 10 characters, so the "-" is looked for at index 5 and 114 becomes 2024. At
    // least one character must stand before the "-": "-2024" alone has 5 and is passed over. A
    // code of another form leaves 114 untouched.
    size_t n = code.size();
    if (n <= 5 || code[n - 5] != '-') return;
    for (size_t i = n - 4; i < n; ++i)
        if (code[i] < '0' || code[i] > '9') return;
    RCS_Put(rec, "114", code.substr(n - 4).c_str());
}

// The id is handed out beside the record because REPLACE and DELETE ask BUD_Perm by id. When the
// lookup fails, rec is not read and the lookup's code is returned.
int findBudget(const std::string &code, int32_t *id, Record *rec) {
    int rc = PURVEYOR_GetBudget(code.c_str(), id);
    if (rc != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(*id), rec);
}

// The field table ties the message to the record: GET fills the message through it, NEW and
// REPLACE store from it. An action outside these four answers 0 with nothing done, where
// currencyMaintenance answers UNKNOWN_ACTION.
int budgetRecord(C0120Message &m, char *) {
    FixedField *table = IFC_GetFixC0120();
    const std::string code = STR_Trim(m.f100);
    const char *action = m.header.action;
    OwnedRecord rec;
    int32_t id = 0;
    if (IFC_IsAction(action, "GET", IFC_ACTION_WORD)) {
        int rc = findBudget(code, &id, &rec.rec);
        return rc != 0 ? rc : FIX_ReadRecord(&rec.rec, table);
    }
    if (IFC_IsAction(action, "NEW", IFC_ACTION_WORD)) {
        // A new budget has no id yet, so permission is asked by code with id 0; the other changes
        // ask by id. Only a negative result refuses.
        int rc = BUD_Perm(0, code.c_str(), 'N');
        if (rc < 0) return rc;
        // The insert works on the current file, so BUDGT is selected after the permission check
        // and does not depend on what that check left selected.
        if ((rc = UTL_SetFile("BUDGT")) != 0) return rc;
        FIX_SetCurlen(table);
        // Today's date replaces whatever the client sent in 002. It follows FIX_SetCurlen because
        // setRow sets the length of this one row itself.
        setRow(table, m.f002, sizeof m.f002, DAT_Today());
        rc = FIX_CSInsertRecord(&rec.rec, table, &m.header, "NEW");
        // A zero rc alone does not prove that a record was stored: the refusal may stand in the
        // header's error code, or the record may have no id. In these cases there is nothing to
        // read back and complete.
        if (rc != 0 || m.header.error_code != 0 || rec.rec.id == 0) return rc;
        // The stored record gets the user's sublibrary and the year of its code.
        OwnedRecord stored;
        // The record is read again by its new id, so that the additions go onto what was actually
        // stored and not onto the working copy.
        if ((rc = UTL_ReadRecord(rec.rec.id, &stored.rec)) != 0) return rc;
        rc = RCS_Put(&stored.rec, "SUB.1", COMM.sublibrary);
        if (rc == 0) {
            yearRule(&stored.rec, code);
            rc = UTL_UpdateRecord(&stored.rec);
        }
        return rc;
    }
    if (IFC_IsAction(action, "REPLACE", IFC_ACTION_WORD)) {
        int rc = findBudget(code, &id, &rec.rec);
        if (rc != 0) return rc;
        if ((rc = BUD_Perm(id, nullptr, 'U')) < 0) return rc;
        if ((rc = UTL_SetFile("BUDGT")) != 0) return rc;
        // The year goes into the record before the update, so one write stores it together with
        // the client's fields. NEW needs a second write for it after the insert.
        yearRule(&rec.rec, code);
        FIX_SetCurlen(table);
        return FIX_CSUpdateRecord(&rec.rec, table, &m.header, "UPD");
    }
    if (IFC_IsAction(action, "DELETE", IFC_ACTION_WORD)) {
        // The lookup comes first because both the permission check and BAT_DelBudget need its
        // result: the one the id, the other the record.
        int rc = findBudget(code, &id, &rec.rec);
        if (rc != 0) return rc;
        // Nothing is deleted unless the user may change the budget.
        if ((rc = BUD_Perm(id, nullptr, 'U')) < 0) return rc;
        if ((rc = UTL_SetFile("BUDGT")) != 0) return rc;
        // Deleted with its transactions when the budget purge rule allows it (-905 if not).
        return BAT_DelBudget(&rec.rec);
    }
    return 0;
}

// ---- C0127, C0129 ----

// Completes a new transaction, links it to the budget and stores it in BUDTR; *stored gets
// its id.
int storeTransaction(Record *rec, int32_t budget, uint32_t *stored) {
    // The steps run in a fixed order: complete the transaction, add the link to its budget, select
    // BUDTR, prepare, insert. The first failure ends the chain before anything is inserted.
    int rc = BTR_Prepare(rec, 'N');
    char link[16];
    // The link is the budget's id with leading zeros to nine digits: 42 is written as "000000042".
    std::snprintf(link, sizeof link, "%09ld", static_cast<long>(budget));
    if (rc == 0) rc = RCS_Put(rec, "BUD$L", link);
    if (rc == 0) rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    // Pool and file are read only after UTL_SetFile, since COMM points at whichever file is
    // current at that moment.
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Prepare(pool, file, rec, 'N');
    // A positive result of REC_Prepare does not stop the insert; only a negative one counts as
    // failure.
    if (rc > 0) rc = 0;
    if (rc == 0) rc = REC_Insert(pool, file, rec);
    // The id is handed out only after a successful insert. On failure the caller's variable keeps
    // its value, and transfer relies on that with its initial 0.
    if (rc == 0 && stored != nullptr) *stored = rec->id;
    return rc;
}

// Only ADD posts. GET answers "not found" and any other action 0. The amount and currency checks
// report through a warning in the header and also return 0, so a zero result does not by itself
// mean that a transaction was stored.
int manualPosting(C0127Message &m, char *) {
    if (IFC_IsAction(m.header.action, "GET", IFC_ACTION_WORD)) return PURVEYOR_E_NOTFOUND;
    if (!IFC_IsAction(m.header.action, "ADD", IFC_ACTION_WORD)) return 0;
    FixedField *table = IFC_GetFixC0127();
    int32_t budget = 0;
    int rc = PURVEYOR_GetBudget(STR_Trim(m.extra_3).c_str(), &budget);
    if (rc != 0) return rc;
    if ((rc = BUD_Perm(budget, nullptr, 'A')) < 0) return rc;
    if ((rc = UTL_SetFile("BUDTR")) != 0) return rc;

    int64_t cents = BDT_Cents(m.f221);
    // The client sends a positive amount and gives the direction separately, so zero and negative
    // values are turned down here, before the sign is applied.
    if (cents <= 0) {
        UTL_Warning(&m.header, "PURVEYOR", WARN_NO_AMOUNT, 5);
        return 0;
    }
    if (cents > LARGEST_CENTS) {
        UTL_Warning(&m.header, "PURVEYOR", WARN_TOO_LARGE, 5);
        return 0;
    }
    FIX_SetCurlen(table);
    // "D" makes the posting negative: 12.50 is 1250 cents and becomes -1250. The limit was tested
    // before this, so it holds for both directions.
    if (STR_Trim(m.extra_15) == "D") cents = -cents;
    m.f221 = static_cast<double>(cents) / 100.0;
    // Without a currency the posting takes the standard one, dated today; a date sent without a
    // currency is overwritten. With a currency given, the client's date stays.
    if (STR_Trim(m.f213_c).empty()) {
        setRow(table, m.f213_c, sizeof m.f213_c, CUR_Standard());
        setRow(table, m.f213_d, sizeof m.f213_d, DAT_Today());
    }
    // Asked a second time because CUR_Standard may itself give an empty code; a posting without
    // any currency is not stored.
    if (STR_Trim(m.f213_c).empty()) {
        UTL_Warning(&m.header, "PURVEYOR", WARN_NO_CURRENCY, 2);
        return 0;
    }

    OwnedRecord rec;
    if ((rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    // The amount goes in as exact text; the table's money row is left out of the copy.
    FixedField *amountRow = FIX_FindTag(table, "221");
    // A length of 0 is what keeps the row out of the copy. The old length is put back before rc is
    // tested, so that the table is restored after a failed copy too.
    int32_t amountLength = amountRow != nullptr ? amountRow->length : 0;
    if (amountRow != nullptr) amountRow->length = 0;
    rc = FIX_PutRecord(&rec.rec, table, 'N');
    if (amountRow != nullptr) amountRow->length = amountLength;
    if (rc == 0) rc = RCS_Put(&rec.rec, "221", amountText(cents).c_str());
    if (rc != 0) return rc;
    return storeTransaction(&rec.rec, budget, nullptr);
}

// Builds one side of a transfer, a transaction of kind TRN whose sign is that of cents. The amount
// is in the standard currency, which is why 220 and 221 carry the same text. Permission and the
// limit are the caller's task. An empty text leaves 212 out.
int transferPosting(int32_t budget, int64_t cents, const std::string &text, uint32_t *stored) {
    if (UTL_SetFile("BUDTR") != 0) return UTL_E_NO_FILE;
    OwnedRecord rec;
    int rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
    const std::string amount = amountText(cents);
    if (rc == 0) rc = RCS_Put(&rec.rec, "211", "TRN");
    if (rc == 0 && !text.empty()) rc = RCS_Put(&rec.rec, "212", text.c_str());
    if (rc == 0) rc = RCS_Put(&rec.rec, "213$c", CUR_Standard());
    if (rc == 0) rc = RCS_Put(&rec.rec, "213$d", DAT_Today().c_str());
    if (rc == 0) rc = RCS_Put(&rec.rec, "220", amount.c_str());
    if (rc == 0) rc = RCS_Put(&rec.rec, "221", amount.c_str());
    if (rc != 0) return rc;
    return storeTransaction(&rec.rec, budget, stored);
}

// The client's text serves both postings. Without one, each posting names the other budget: from A
// to B, the debit on A gets message 103 and "B", the credit on B message 102 and "A". A message
// that has no text leaves a blank and the code.
std::string transferText(const std::string &given, int message, const std::string &code) {
    if (!given.empty()) return given;
    const char *t = MSG_Text("PURVEYOR", message);
    return std::string(t != nullptr ? t : "") + " " + code;
}

// Takes a stored transaction back.
void takeBack(uint32_t id) {
    // Id 0 means that nothing was stored. No result is returned, because transfer reports the
    // failure that led here and not how the removal went.
    if (id == 0 || UTL_SetFile("BUDTR") != 0) return;
    OwnedRecord rec;
    if (UTL_ReadRecord(id, &rec.rec) != 0) return;
    REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
}

// A transfer is two separate transactions, first the debit, then the credit. All checks come
// before the first of them, and a failed credit removes the debit again.
int transfer(C0129Message &m, char *) {
    int rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    const std::string from = STR_Trim(m.from_budget), to = STR_Trim(m.to_budget);
    int32_t fromId = 0, toId = 0;
    if (PURVEYOR_GetBudget(from.c_str(), &fromId) != 0 ||
        PURVEYOR_GetBudget(to.c_str(), &toId) != 0)
        return PURVEYOR_E_NOTFOUND;
    // Both budgets are checked before anything is posted, so that a refused credit never
    // leaves a debit behind.
    if ((rc = BUD_Perm(fromId, nullptr, 'A')) < 0) return rc;
    if ((rc = BUD_Perm(toId, nullptr, 'A')) < 0) return rc;
    // The sign of the amount is dropped, so money moves from from_budget to to_budget whatever the
    // client sends: 25.00 and -25.00 both post -2500 cents on the first and 2500 on the second.
    int64_t cents = BDT_Cents(std::fabs(m.amount));
    if (cents > LARGEST_CENTS) return TRANSFER_TOO_LARGE;
    const std::string given = STR_Trim(m.transfer_text);
    uint32_t debit = 0;
    rc = transferPosting(fromId, -cents, transferText(given, TEXT_TRANSFER_TO, to), &debit);
    if (rc != 0) return rc;
    rc = transferPosting(toId, cents, transferText(given, TEXT_TRANSFER_FROM, from), nullptr);
    // Only the debit can be in the file at this point. The answer stays the credit's error code.
    if (rc != 0) takeBack(debit);
    return rc;
}

// ---- C0126 ----

// Whether the words of filter (blank-separated) admit the kind; no words admit every kind.
bool admits(const std::string &filter, const std::string &kind) {
    // Words are compared whole and in the same case: "TRN INV" admits TRN, "TRNX" does not. A
    // filter made of blanks holds no word, leaves any false and so admits every kind.
    size_t at = 0;
    bool any = false;
    while (at < filter.size()) {
        size_t b = filter.find_first_not_of(' ', at);
        if (b == std::string::npos) break;
        size_t e = filter.find(' ', b);
        std::string word = filter.substr(b, e == std::string::npos ? std::string::npos : e - b);
        any = true;
        if (word == kind) return true;
        at = e == std::string::npos ? filter.size() : e;
    }
    return !any;
}

// The transactions linked to the budget whose kind (211) the filter admits, in BUDTR.
int budgetTransactions(const std::string &code, const std::string &filter, IdList *kept) {
    // The caller allocates and frees kept, and ids are only appended to it. The early return for
    // an unknown budget comes before the local list is allocated; from there on every path reaches
    // LST_Free.
    int32_t budget = 0;
    int rc = PURVEYOR_GetBudget(code.c_str(), &budget);
    if (rc != 0) return rc;
    IdList ids{};
    LST_Alloc(&ids, 0);
    rc = UTL_GetLinkList(static_cast<uint32_t>(budget), "BTR", nullptr, &ids);
    if (rc == 0) rc = UTL_SetFile("BUDTR");
    for (uint32_t i = 0; rc == 0 && i < ids.count; ++i) {
        OwnedRecord tr;
        // A linked transaction that cannot be read is skipped, so one bad link does not cost the
        // user the whole list.
        if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[i]), &tr.rec) != 0) continue;
        char kind[8] = "";
        RCS_Get(&tr.rec, "211", kind, 3);
        if (admits(filter, STR_Trim(kind))) LST_Put(kept, static_cast<int32_t>(ids.ids[i]));
    }
    LST_Free(&ids);
    return rc;
}

// Collects the admitted transactions, sorts them and formats one page from the client's start
// line. total_no_lines counts all of them, no_lines the page.
int transactionList(C0126Message &m, char *) {
    int rc = UTL_SetFile("BUDTR");
    if (rc != 0) return rc;
    IdList kept{};
    LST_Alloc(&kept, 0);
    rc = budgetTransactions(STR_Trim(m.budget_number), STR_Trim(m.filter), &kept);
    // The result set is to hold BUDTR records, so that file is made current before the set is
    // prepared.
    if (rc == 0) rc = UTL_SetFile("BUDTR");
    if (rc != 0) {
        LST_Free(&kept);
        return rc;
    }
    // The set frees itself, but kept is a plain list, so each exit up to the copy below has to
    // free it by hand.
    OwnedSet set{OwnedSet::Prepared};
    if (set.rc != 0) {
        LST_Free(&kept);
        return -551;
    }
    for (uint32_t i = 0; i < kept.count; ++i)
        LST_Put(&set.set.ids, static_cast<int32_t>(kept.ids[i]));
    LST_Free(&kept);
    int count = static_cast<int>(set.set.ids.count);
    m.total_no_lines = count;
    m.no_lines = 0;
    // Lines count from 1. A missing or negative start means the first line, and line_number tells
    // the client which start was used.
    if (m.start <= 0) m.start = 1;
    m.line_number = m.start;
    if (count == 0) return 0;
    const uint16_t keys[SRT_MAX_KEYS] = {1, 0, 0, 0};
    // Sorting comes before the page is cut, since start is a position in the sorted set; the other
    // way round, pages would not follow on from each other.
    rc = SRT_Set(&set.set, keys, 0);
    if (rc != 0) return rc;
    // 95 transactions ask for 40 lines, 7 ask for 7. The variable is passed by address, and
    // no_lines takes the value it has after the call.
    int lines = count < LIST_LINES ? count : LIST_LINES;
    rc = FRM_List(&set.set, nullptr, m.start, &m.dsp, &lines, ' ');
    m.no_lines = lines;
    return rc;
}

// ---- C0115, C0116 ----

// The summary's amounts (a decimal comma, padded) as the balance display (C0115) and its print
// (C0130) show amounts: "%.2f" without padding, as the postings' lines and log texts. The
// summary as PURVEYOR_BudgetSummary builds it keeps its form for its other readers.
int printedAmounts(Record *summary) {
    // Each amount is taken apart, turned into cents and written back in the plain form: "1234,50"
    // becomes 123450 and then "1234.50". A tag that is missing, or whose value is not digits, a
    // comma and two digits, is left as it is.
    for (const char *tag : {"IAL", "ALC", "COV", "TRN", "ENC", "INP", "IPA", "TAB", "ACB", "FRB"}) {
        char text[64] = "";
        if (RCS_Get(summary, tag, text, 40) != 0) continue;
        const std::string v = STR_Trim(text);
        const size_t comma = v.find(',');
        if (comma == std::string::npos || v.size() - comma != 3) continue;
        // The sign is kept apart from the digits because a whole part of "-0" would lose it as a
        // number: "-0,05" gives whole 0 and cents 5, and the minus is applied to the sum.
        const bool negative = !v.empty() && v[0] == '-';
        const std::string whole = v.substr(negative ? 1 : 0, comma - (negative ? 1 : 0));
        const std::string cents = v.substr(comma + 1);
        // Fifteen digits times 100 stay below 1e17, so the cents below cannot overflow.
        if (whole.empty() || whole.size() > 15 || whole.find_first_not_of("0123456789") != std::string::npos ||
            cents.find_first_not_of("0123456789") != std::string::npos)
            continue;
        int64_t c = std::strtoll(whole.c_str(), nullptr, 10) * 100 + std::strtoll(cents.c_str(), nullptr, 10);
        char plain[32];
        BDT_PlainAmount(negative ? -c : c, plain, sizeof plain);
        int rc = RCS_Update(summary, tag, plain);
        if (rc != 0) return rc;
    }
    return 0;
}

// The summary is rewritten by printedAmounts before XFRM_RecOut turns it into the answer; this
// works on the local record only.
int balance(C0115Message &m, char *) {
    int32_t budget = 0;
    int rc = PURVEYOR_GetBudget(STR_Trim(m.budget_number).c_str(), &budget);
    if (rc != 0) return rc;
    OwnedRecord summary;
    if ((rc = PURVEYOR_BudgetSummary(budget, &summary.rec)) != 0) return rc;
    if ((rc = printedAmounts(&summary.rec)) != 0) return rc;
    m.no_lines = 0;
    return XFRM_RecOut(0, &summary.rec, "BALANCE", &m.balance);
}

// A value written into a query as one quoted term: its own double quotes are dropped, so
// that no character of it is read as query syntax.
std::string quoted(const std::string &value) {
    // A value AB"C goes into the query as "ABC" with its outer quotes; an empty value gives a pair
    // of quotes with nothing between.
    std::string v;
    for (char c : value)
        if (c != '"') v += c;
    return "\"" + v + "\"";
}

// A filter value as one plain word: the characters that the filter syntax reads are dropped.
std::string filterWord(const std::string &value) {
    // Blanks are dropped as well, so that the value stays one word: "MAIN LIB" becomes MAINLIB.
    std::string v;
    for (char c : value)
        if (std::strchr("\"'()<>=*!&|, ", c) == nullptr) v += c;
    return v;
}

// Finds candidates by a word search or through the index from list_start, reduces them to what the
// user may list, then formats the first page. Sublibrary, year and status narrow the index way
// only.
int budgetList(C0116Message &m, char *) {
    std::strcpy(m.have_more, "N");
    m.no_lines = 0;
    int rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    OwnedSet set{OwnedSet::Prepared};
    if (set.rc != 0) return -551;
    const std::string start = STR_Trim(m.list_start);
    const char *action = m.header.action;
    if (IFC_IsAction(action, "KEYWORDS", IFC_ACTION_WORD) || IFC_IsAction(action, "SINGLE", IFC_ACTION_WORD)) {
        rc = FND_Execute(("ALL=" + quoted(start)).c_str(), &set.set);
    } else {
        std::string filter;
        const std::pair<const char *, std::string> parts[] = {
            {"SUB", STR_Trim(m.filter_sub_library)},
            {"114", STR_Trim(m.filter_year)},
            {"105", STR_Trim(m.filter_status)}};
        // Only filters that were filled in take part: sublibrary MAIN and year 2024 give "SUB=MAIN
        // AND 114=2024". With none, the index gets a null filter.
        for (const auto &p : parts) {
            if (p.second.empty()) continue;
            if (!filter.empty()) filter += " AND ";
            filter += std::string(p.first) + "=" + filterWord(p.second);
        }
        IdList ids{};
        // Room for one id more than a page holds, so that a further budget can show up in the
        // count that sets have_more.
        if (LST_Alloc(&ids, LIST_LINES + 1) != 0) return -551;
        rc = IDX_GetList(COMM.current_file, "COD", start.c_str(), &ids,
                         filter.empty() ? nullptr : filter.c_str());
        for (uint32_t i = 0; rc == 0 && i < ids.count; ++i)
            LST_Put(&set.set.ids, ids.ids[i]);
        LST_Free(&ids);
    }
    if (rc != 0) return rc;
    // Only the budgets the user may list, whatever the client's check flag says. Without the
    // check flag a budget that is closed or outside its dates is listed too, to a user who
    // may list budgets at all: the budget page shows and deletes such budgets; with the flag
    // only the ones he may charge today.
    const bool chargeableOnly = m.only_permitted[0] == 'Y';
    const bool listsAll = !chargeableOnly && BUD_MayList();
    IdList allowed{};
    LST_Alloc(&allowed, 0);
    for (uint32_t i = 0; i < set.set.ids.count; ++i) {
        // Only 0 admits a budget here, while the posting requests refuse on negative results
        // alone. Closed and out-of-date budgets are let through by listsAll; every other refusal
        // stands.
        const int perm = BUD_Perm(set.set.ids.ids[i], nullptr, 'T');
        const bool invalid = perm == BUD_E_INACTIVE || perm == BUD_E_VALIDITY;
        if (perm == 0 || (invalid && listsAll)) LST_Put(&allowed, set.set.ids.ids[i]);
    }
    // Selected again after the permission checks, because the formatting below reads the ids of
    // the set as BUDGT records.
    if ((rc = UTL_SetFile("BUDGT")) != 0) {
        LST_Free(&allowed);
        return rc;
    }
    // The set is refilled from the allowed ids in their old order, so filtering does not disturb
    // the sequence of the search or the index.
    LST_Clear(&set.set.ids);
    for (uint32_t i = 0; i < allowed.count; ++i)
        LST_Put(&set.set.ids, allowed.ids[i]);
    LST_Free(&allowed);
    int count = static_cast<int>(set.set.ids.count);
    if (count == 0) return 0;
    int lines = count;
    if (count > LIST_LINES) {
        lines = LIST_LINES;
        std::strcpy(m.have_more, "Y");
    }
    rc = FRM_List(&set.set, nullptr, 1, &m.dsp, &lines, 'E');
    m.no_lines = lines + 1;
    return rc;
}

// ---- C0128, C0130 ----

// The first failure of a chain of steps, else the last result.
int firstOf(int first, int next) {
    return first != 0 ? first : next;
}

// Prints the budget record and after it the transactions that the filter admits, both into one
// print file. When there are none, the print ends with the budget record and is no error.
int budgetPrint(C0128Message &m, char *) {
    int32_t budget = 0;
    int rc = PURVEYOR_GetBudget(STR_Trim(m.budget_number).c_str(), &budget);
    if (rc != 0) return rc;
    // The print file always gets a generated name.
    char name[XPRT_NAME_MAX + 1] = "";
    if ((rc = XPRT_Param(XPRT_OPT_FILE, name)) != 0) return rc;
    if ((rc = XPRT_Open(name, "BUDGETH")) != 0) return rc;
    UTI_AnswerFetchable(m.prtfile, sizeof m.prtfile, name);
    int result = XPRT_Record(budget, nullptr, "BUDGETH");
    if (result == 0) {
        IdList kept{};
        LST_Alloc(&kept, 0);
        result = budgetTransactions(STR_Trim(m.budget_number), STR_Trim(m.filter), &kept);
        // The assignment inside the condition is intended: a failure to select BUDTR stays in
        // result and skips the list.
        if (result == 0 && kept.count > 0 && (result = UTL_SetFile("BUDTR")) == 0) {
            OwnedSet set{OwnedSet::Prepared};
            for (uint32_t i = 0; set.rc == 0 && i < kept.count; ++i)
                LST_Put(&set.set.ids, kept.ids[i]);
            result = set.rc == 0 ? XPRT_List(&set.set, "BTRPRINT") : -551;
        }
        LST_Free(&kept);
    }
    // XPRT_Close is an argument and so runs even when result already holds a failure. Its own code
    // counts only if everything before it went well.
    return firstOf(result, XPRT_Close());
}

// The directory in which temporary print files are made, with its links resolved; empty
// when no name can be made there.
std::string printDirectory() {
    // The directory is taken from a freshly made temporary name, so it follows wherever
    // UTL_PrtFilenam places print files. realpath succeeds only for a directory that exists.
    char name[512] = "";
    if (UTL_PrtFilenam(name, sizeof name) != 0) return {};
    std::string n = name;
    size_t slash = n.rfind('/');
    std::string dir = slash == std::string::npos ? "." : n.substr(0, slash);
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return {};
    return resolved;
}

// prtfile when it names a file directly in the temporary print directory (links resolved,
// no ".."), else empty.
std::string acceptedPrintFile(const std::string &prtfile) {
    // Any ".." is refused, even inside a plain name such as "a..b". An empty answer makes
    // balancePrint fall back to a generated name.
    if (prtfile.empty() || prtfile.find("..") != std::string::npos) return {};
    const std::string dir = printDirectory();
    if (dir.empty()) return {};
    char resolved[PATH_MAX];
    std::string full;
    // For a file that exists the whole path is resolved, so a link is judged by its target. For a
    // name that does not resolve, the parent directory is resolved and the last part appended.
    if (realpath(prtfile.c_str(), resolved) != nullptr) {
        full = resolved;
    } else {
        size_t slash = prtfile.rfind('/');
        std::string parent = slash == std::string::npos ? "." : prtfile.substr(0, slash);
        std::string base = slash == std::string::npos ? prtfile : prtfile.substr(slash + 1);
        if (base.empty() || realpath(parent.c_str(), resolved) == nullptr) return {};
        full = std::string(resolved) + "/" + base;
    }
    size_t slash = full.rfind('/');
    // The directories must be equal, not merely share a beginning: with /var/print as print
    // directory, /var/print/a passes and /var/print/sub/a does not.
    if (slash == std::string::npos || full.substr(0, slash) != dir) return {};
    return full;
}

int balancePrint(C0130Message &m, char *) {
    // The key type is checked before anything is opened or searched; this request knows only the
    // budget number as a key.
    if (STR_Trim(m.key_type) != "BUDGET-NUMBER") return UNKNOWN_KEY_TYPE;
    int rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    OwnedSet found{OwnedSet::Prepared};
    if (found.rc != 0) return -551;
    const std::string query = "COD=" + quoted(STR_Trim(m.budget_number));
    if ((rc = FND_Execute(query.c_str(), &found.set)) != 0) return rc;
    if (found.set.ids.count == 0) return PURVEYOR_E_NOTFOUND;
    // The search can give several ids; the print is for the first.
    const int32_t budget = found.set.ids.ids[0];

    char name[XPRT_NAME_MAX + 1] = "";
    std::snprintf(name, sizeof name, "%s", acceptedPrintFile(STR_Trim(m.printfile)).c_str());
    if (name[0] == 0 && (rc = XPRT_Param(XPRT_OPT_FILE, name)) != 0) return rc;
    if ((rc = XPRT_Open(name, "BUDGETS")) != 0) return rc;
    UTI_AnswerFetchable(m.printfile, sizeof m.printfile, name);
    // A failure of the budget record does not stop the summary: both parts are tried, and firstOf
    // then keeps the earlier failure.
    int result = XPRT_Record(budget, nullptr, "BUDGETS");
    OwnedRecord summary;
    int summed = PURVEYOR_BudgetSummary(budget, &summary.rec);
    if (summed == 0) summed = printedAmounts(&summary.rec);
    if (summed == 0) {
        XPRT_TagOpen("BALANCE");
        summed = XPRT_VRecord(&summary.rec, "SUMMARY");
    }
    result = firstOf(result, summed);
    // Here a failed close outranks an earlier error, the reverse of budgetPrint.
    int closed = XPRT_Close();
    return closed != 0 ? closed : result;
}

} // namespace

// The message belongs to this one call and ends with it. REQC_Frame gets the codec's functions and
// budgetPrint, the function that does the work.
int IFC_C0128(int32_t &length, char *record) {
    CodecOwned<C0128Message> budgetPrintMsg(CDC_DescC0128);
    return REQC_Frame(length, record, budgetPrintMsg, IFC_IniC0128, IFC_GetC0128, IFC_PutC0128,
                      budgetPrint);
}

int IFC_C0130(int32_t &length, char *record) {
    CodecOwned<C0130Message> balancePrintMsg(CDC_DescC0130);
    return REQC_Frame(length, record, balancePrintMsg, IFC_IniC0130, IFC_GetC0130, IFC_PutC0130,
                      balancePrint);
}

int IFC_C0115(int32_t &length, char *record) {
    CodecOwned<C0115Message> balanceMsg(CDC_DescC0115);
    return REQC_Frame(length, record, balanceMsg, IFC_IniC0115, IFC_GetC0115, IFC_PutC0115,
                      balance);
}

int IFC_C0116(int32_t &length, char *record) {
    CodecOwned<C0116Message> budgetListMsg(CDC_DescC0116);
    return REQC_Frame(length, record, budgetListMsg, IFC_IniC0116, IFC_GetC0116, IFC_PutC0116,
                      budgetList);
}

int IFC_C0126(int32_t &length, char *record) {
    CodecOwned<C0126Message> transactionsMsg(CDC_DescC0126);
    return REQC_Frame(length, record, transactionsMsg, IFC_IniC0126, IFC_GetC0126, IFC_PutC0126,
                      transactionList);
}

int IFC_C0118(int32_t &length, char *record) {
    CodecOwned<C0118Message> currencyListMsg(CDC_DescC0118);
    return REQC_Frame(length, record, currencyListMsg, IFC_IniC0118, IFC_GetC0118, IFC_PutC0118,
                      currencyList);
}

int IFC_C0119(int32_t &length, char *record) {
    CodecOwned<C0119Message> currencyMsg(CDC_DescC0119);
    return REQC_Frame(length, record, currencyMsg, IFC_IniC0119, IFC_GetC0119, IFC_PutC0119,
                      currencyMaintenance);
}

int IFC_C0120(int32_t &length, char *record) {
    // Uses the message that goes with the field table instead of one of its own: setRow finds rows
    // by the address of a message field, so table and message must belong together. The same holds
    // for C0127.
    return REQC_Frame(length, record, *IFC_GetReqC0120(), IFC_IniC0120, IFC_GetC0120, IFC_PutC0120,
                      budgetRecord);
}

int IFC_C0127(int32_t &length, char *record) {
    return REQC_Frame(length, record, *IFC_GetReqC0127(), IFC_IniC0127, IFC_GetC0127, IFC_PutC0127,
                      manualPosting);
}

int IFC_C0129(int32_t &length, char *record) {
    CodecOwned<C0129Message> transferMsg(CDC_DescC0129);
    return REQC_Frame(length, record, transferMsg, IFC_IniC0129, IFC_GetC0129, IFC_PutC0129,
                      transfer);
}

// Ties each request code to its handler. A new budget or currency request needs a row here besides
// its declaration in reqc.h.
void REQC_InstallBudgets() {
    REQ_Register("C0115", IFC_C0115);
    REQ_Register("C0116", IFC_C0116);
    REQ_Register("C0118", IFC_C0118);
    REQ_Register("C0119", IFC_C0119);
    REQ_Register("C0120", IFC_C0120);
    REQ_Register("C0126", IFC_C0126);
    REQ_Register("C0127", IFC_C0127);
    REQ_Register("C0128", IFC_C0128);
    REQ_Register("C0129", IFC_C0129);
    REQ_Register("C0130", IFC_C0130);
}
