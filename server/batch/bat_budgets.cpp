// The budget jobs: BUDG_LIST (every budget with its ten balance amounts, grouped by a field
// with group sums), BUDG_CRO (the budgets of one year carried over into the next) and
// BUDG_SWAP (the budget transactions of selected orders moved to another budget).
//
// BUDG_CRO is safe to run again: a budget whose carry-over stopped part-way (the next year's
// budget exists, the old one is not closed yet) gets the steps it lacks; only a complete one
// (old budget closed) is reported as existing. Each step looks at what is stored: the initial
// allocation and the carried remainder go onto the new budget when it has none of their kind,
// the remainder comes off the old one when no posting there takes that amount off yet, an
// encumbrance goes on when the new budget has none of its order. Both jobs answer their first
// failure; the other budgets or orders are still handled.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/uti.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/services/bud.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

// Three budget jobs run inside budgetFrame, which opens the pool, checks the right and closes the
// pool when the job returns. The list job searches, filters and sorts budgets, then prints lines
// and group sums. The carry-over job takes each budget through carryBudget, whose steps test what
// is already stored, while the swap job scans the orders by number and relinks their transactions
// in swapOrder. New postings and order log entries go through BAT_AcqServices. Record access
// depends on the current file in COMM, so readOf and storeIn set it each time, and balances are
// held as whole hundredths.
constexpr int RIGHT_BUDGET = 24;
constexpr int MSG_CREATED = 165, MSG_EXISTS = 166, MSG_SWAPPED = 151, MSG_READ = 152;
constexpr int E_NO_BUDGET = -915, E_TIMEOUT = -503;
constexpr size_t SORT_KEY = 60;
// Every budget of the file.
constexpr const char *ALL_BUDGETS = "IDN=1 < *";

std::string field(Record *rec, const char *ref, int size = 256) {
    return RCS_Text(rec, ref, size, RCS_TRIM_END);
}

// A missing or unreadable number comes back as 0, which callers testing a link treat as no link.
long fieldLong(Record *rec, const char *ref) {
    long n = 0;
    if (RCS_GetLong(rec, ref, &n) != 0) return 0;
    return n;
}

std::string param(BatchParmList *command, const char *name, int max, int upper = 0,
                  const char *dflt = "") {
    // The buffer starts filled with zeros and has one spare place, so the text is closed at any
    // length up to max.
    std::vector<char> t(static_cast<size_t>(max) + 1, '\0');
    BAT_ParmCopy(command, name, t.data(), dflt, max, upper);
    return t.data();
}

// An amount text (blanks, sign, digits, a comma or point) as a number.
double amountOf(const std::string &text) {
    std::string t = text;
    for (char &c : t)
        if (c == ',') c = '.';
    // strtod expects a point, hence the exchange above: "1234,50" gives 1234.5. Text without a
    // leading number gives 0.
    return std::strtod(t.c_str(), nullptr);
}

// Hundredths as the amount text of the balance fields: two decimals with a comma.
std::string money(int64_t cents) {
    char t[32];
    // The sign is written apart because -5 / 100 is 0 and would lose it: -5 becomes "-0,05".
    const char *sign = cents < 0 ? "-" : "";
    int64_t a = cents < 0 ? -cents : cents;
    std::snprintf(t, sizeof t, "%s%lld,%02lld", sign, static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return t;
}

// Pads the number to the nine digits put into link fields: 42 becomes "000000042".
std::string link(int32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09d", id);
    return t;
}

// Leaves the named file current for whatever the caller does next. The old content of rec is
// released before the read, so one OwnedRecord can be used again.
int readOf(const char *file, int32_t id, OwnedRecord *rec) {
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    rec->release();
    return UTL_ReadRecord(static_cast<uint32_t>(id), &rec->rec);
}

// Sets the file again because a read of another file may have come between reading this record and
// storing it.
int storeIn(const char *file, Record *rec) {
    int rc = UTL_SetFile(file);
    return rc != 0 ? rc : UTL_UpdateRecord(rec);
}

// Keeps the first failure of a run.
void keepFirst(int *first, int rc) {
    // Zero and positive results are ignored, and a later failure never replaces the first one.
    if (rc < 0 && *first == 0) *first = rc;
}

// ---- Balances ----

// The ten balance amounts of a budget in hundredths: IAL ALC CON TRN ENC INP IPA TAB ACB FRB.
struct Balance {
    // Whole numbers keep the group sums exact, which adding up fractions in floating point would
    // not.
    int64_t v[10] = {};
};

// The position ties each tag to Balance::v. balanceOf and the carry-over address the amounts by
// number, so a change of order here must be made there too.
const char *const BALANCE_TAGS[10] = {"IAL", "ALC", "CON", "TRN", "ENC",
                                      "INP", "IPA", "TAB", "ACB", "FRB"};

// The first seven amounts come from the postings and the last three are derived. With IAL 1000,
// ALC 200, CON 0, TRN -100, ENC 300, INP 50 and IPA 400, TAB is 1100, ACB is 1100 - 50 - 400 = 650
// and FRB is 650 - 300 = 350. On a failure b is left unchanged.
int balanceOf(int32_t budget, Balance *b) {
    BudgetSums sums = {};
    int rc = UTL_SetFile("BUDGT");
    if (rc == 0) rc = BTR_Sum(budget, BTR_ALL, sums);
    if (rc != 0) return rc;
    for (int i = 0; i < 7; ++i) b->v[i] = sums[i];
    b->v[7] = b->v[0] + b->v[1] + b->v[2] + b->v[3];
    b->v[8] = b->v[7] - b->v[5] - b->v[6];
    b->v[9] = b->v[8] - b->v[4];
    return 0;
}

// Changes the record in memory only; the list job prints these amounts and never stores them.
int putBalance(Record *rec, const Balance &b) {
    for (int i = 0; i < 10; ++i) {
        int rc = RCS_Put(rec, BALANCE_TAGS[i], money(b.v[i]).c_str());
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- BUDG_LIST ----

std::string groupValue(Record *rec, const std::string &sort) {
    std::string v = field(rec, sort.c_str(), 40);
    // Budgets without a value share one group under this mark.
    return v.empty() ? "---" : v;
}

// Orders the set by the value of the field sort (the budget code after it for another field),
// case folded; -503 when the search time limit runs out.
int sortBudgets(ResultSet *set, const std::string &sort) {
    // The number travels with its key through the sort, so the result set can be rewritten from
    // the sorted entries.
    struct Entry {
        char key[SORT_KEY];
        int32_t id;
    };
    std::vector<Entry> entries;
    UTI_TimeOut(UTI_TIMEOUT_START, COMM.max_ret_time);
    for (uint32_t i = 0; i < set->ids.count; ++i) {
        // A limit of 0 or less switches the check off. On a timeout the set keeps its old order,
        // since numbers are written back only at the end.
        if (COMM.max_ret_time > 0 && UTI_TimeOut(UTI_TIMEOUT_CHECK, COMM.max_ret_time) == 1)
            return E_TIMEOUT;
        Entry e{};
        e.id = set->ids.ids[i];
        OwnedRecord rec;
        // A budget that cannot be read keeps this key and its place in the set; budgListJob skips
        // it when its own read fails.
        std::string value = "---";
        if (readOf("BUDGT", e.id, &rec) == 0) {
            value = groupValue(&rec.rec, sort);
            // The separator sorts below printable characters, so the whole group "AB" comes before
            // the group "ABC". The code itself needs no second key.
            if (sort != "100") value += '\x1e' + field(&rec.rec, "100", 20);
        }
        // The cast to unsigned char matters because toupper is undefined for negative values other
        // than EOF.
        for (char &c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Longer values are cut at 60 bytes; shorter ones stay padded with the zeros from the
        // initialisation of e.
        std::memcpy(e.key, value.data(), value.size() < SORT_KEY ? value.size() : SORT_KEY);
        entries.push_back(e);
    }
    if (entries.empty()) return 0;
    int rc = SRT_Table(entries.data(), static_cast<uint32_t>(entries.size()), sizeof(Entry), 0,
                       SORT_KEY, 1, 2);
    if (rc != 0) return rc;
    // One entry was made for each number in the set, so this loop fills the same places again.
    for (size_t i = 0; i < entries.size(); ++i) set->ids.ids[i] = entries[i].id;
    return 0;
}

// Builds a temporary record that looks like a budget, with the group's value in the code field and
// the sums in the balance fields, so that a report form can print it. It is exported under number
// 0 because no stored record stands behind it.
int sumLine(const std::string &group, const Balance &sums, const std::string &form) {
    OwnedRecord rec;
    int rc = REC_Init(&rec.rec, 4000, REC_EXTERNAL);
    if (rc == 0) rc = RCS_Put(&rec.rec, "100", group.c_str());
    if (rc == 0) rc = putBalance(&rec.rec, sums);
    if (rc == 0) rc = UTL_SetFile("BUDGT");
    if (rc == 0) rc = XPRT_Record(0, &rec.rec, form.c_str());
    return rc;
}

int budgListJob(BatchParmList *command, BatchReply *reply, const char *language) {
    std::string sublib = param(command, "SUBLIB", 8, 1, COMM.sublibrary);
    std::string mode = param(command, "MODE", 10, 1);
    std::string filter = param(command, "FILTER", 500);
    std::string inverse = param(command, "INVERSE", 1);
    std::string sort = param(command, "SORT", 10, 1, BAT_ParmDefault(command, "SORT"));
    // Catches the case where the copy above ended in an empty text, since sorting needs a field
    // name.
    if (sort.empty()) sort = BAT_ParmDefault(command, "SORT");
    std::string select = param(command, "SELECT", 1);
    std::string format = param(command, "FORMAT", 30, 1, BAT_ParmDefault(command, "FORMAT"));
    if (format.empty()) format = BAT_ParmDefault(command, "FORMAT");
    // "0" prints budget lines only, "2" group sums only, and any other value, or none, prints
    // both.
    bool lines = select != "2", sums = select != "0";

    BatchSet found, filtered;
    int rc = FND_Execute(ALL_BUDGETS, &found.set);
    if (rc != 0) return rc;
    ResultSet *set = &found.set;
    if (!filter.empty()) {
        bool inv = inverse == "Y" || inverse == "y";
        // With INVERSE set to Y, the budgets that fail the filter are the ones kept.
        rc = FND_Filter(filter.c_str(), &found.set, &filtered.set, inv ? FLT_FAIL : FLT_PASS);
        if (rc != 0) return rc;
        set = &filtered.set;
    }
    rc = sortBudgets(set, sort);
    // The timer started in sortBudgets is stopped before the result is tested, so that a timeout
    // stops it too.
    UTI_TimeOut(UTI_TIMEOUT_STOP, 0);
    if (rc != 0) return rc;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    // The name is in the reply before the report is opened, so the caller has it even if a later
    // step fails.
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    UTL_SetFile("BUDGT");
    rc = XPRT_Open(path, format.c_str());
    if (rc != 0) return rc;
    if (!mode.empty()) XPRT_Param(XPRT_OPT_TYPE, mode.data());
    std::string lang = language;
    if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    OwnedRecord head;
    rc = REC_Init(&head.rec, 1000, REC_EXTERNAL);
    if (rc == 0) rc = XPRT_PageHead(format.c_str(), &head.rec);
    if (rc == 0) XPRT_TagOpen("REPLIST");
    // When sums are the only lines, they use the form asked for; next to budget lines they get
    // their own form.
    const std::string sumForm = select == "2" ? format : "BUDLISTSUM";
    Balance group;
    std::string current;
    // Stays true until a budget has passed the tests, which prevents a sum line before the first
    // group and in an empty list.
    bool first = true;
    for (uint32_t i = 0; rc == 0 && i < set->ids.count; ++i) {
        if (BAT_Yield() < 0) break;
        int32_t id = set->ids.ids[i];
        OwnedRecord rec;
        if (readOf("BUDGT", id, &rec) != 0) continue;
        if (BAT_TestSub(&rec.rec, "SUB", sublib.c_str()) != 0) continue;
        if (sums) {
            std::string value = groupValue(&rec.rec, sort);
            // A changed value ends the group. This relies on the set being sorted by the same
            // field, or one group would be printed in several pieces.
            if (!first && value != current) {
                rc = sumLine(current, group, sumForm);
                group = Balance{};
                if (rc != 0) break;
            }
            current = value;
        }
        first = false;
        Balance b;
        rc = balanceOf(id, &b);
        if (rc == 0) rc = putBalance(&rec.rec, b);
        if (rc != 0) break;
        // The derived amounts can be added like the others, because they are plain sums and
        // differences of them.
        for (int k = 0; k < 10; ++k) group.v[k] += b.v[k];
        if (lines) {
            rc = UTL_SetFile("BUDGT");
            if (rc == 0) rc = XPRT_Record(id, &rec.rec, format.c_str());
            if (rc == 0) XPRT_Param(XPRT_OPT_NO_COLUMNS, nullptr);
        }
    }
    // The last group has no following budget to close it. After a stop by BAT_Yield this line
    // covers the budgets handled so far.
    if (rc == 0 && sums && !first) rc = sumLine(current, group, sumForm);
    // The report is closed after a failure as well, but the earlier failure is the one returned.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

// ---- BUDG_CRO ----

struct CarryOver {
    // Carry-over settings: "Y" in mode carries the remainder, "Y" in enc the encumbrances, and
    // year is compared as text with field 114.
    std::string mode, enc, year;
    // A percentage added to the initial allocation; a negative value lowers it.
    double value = 0;
    int first = 0; // the first failure
};

// The record number of the budget with the code (0 none); a failing search is returned.
int budgetByCode(const std::string &code, int32_t *id) {
    *id = 0;
    int rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    return BUD_GetId(code.c_str(), id);
}

// The transactions of the budget of a kind (all kinds for null), each read.
int transactionsOf(int32_t budget, std::vector<int32_t> *out, const char *kind,
                   int32_t order = 0) {
    // Cleared first, so a failed call leaves an empty list and not the caller's old numbers.
    out->clear();
    OwnedList ids{OwnedList::Allocated};
    int rc = UTL_SetFile("BUDGT");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(budget), "BTR", nullptr, &ids.list);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        OwnedRecord tr;
        // Transactions that cannot be read are left out without an error.
        if (readOf("BUDTR", ids.list.ids[i], &tr) != 0) continue;
        if (kind != nullptr && field(&tr.rec, "211", 3) != kind) continue;
        // Order 0 stands for any order.
        if (order != 0 && fieldLong(&tr.rec, "ORD$L") != order) continue;
        out->push_back(ids.list.ids[i]);
    }
    return 0;
}

bool hasKind(int32_t budget, const char *kind) {
    std::vector<int32_t> ids;
    return transactionsOf(budget, &ids, kind) == 0 && !ids.empty();
}

// The new year's copy of the budget just read, inserted; its record number.
int insertCopy(Record *rec, const std::string &code, const std::string &oldCode, int year,
               int32_t *id) {
    std::string y = std::to_string(year + 1);
    int rc = RCS_Put(rec, "100", code.c_str());
    // COD follows the new code only where it repeated the old one; a value of its own is kept.
    if (rc == 0 && field(rec, "COD", 30) == oldCode) rc = RCS_Put(rec, "COD", code.c_str());
    if (rc == 0) rc = RCS_Put(rec, "114", y.c_str());
    if (rc == 0) rc = RCS_Put(rec, "002", DAT_Sysdate("YYYYMMDD"));
    if (rc != 0) return rc;
    RCS_Delete(rec, "003");
    // One pass deletes and the test reads again, so repeated CAT fields go one after another. A
    // failing delete also ends the loop, which keeps it from running forever.
    while (!field(rec, "CAT").empty() && RCS_Delete(rec, "CAT") == 0) {
    }
    for (const char *tag : {"106", "107"}) {
        std::string d = field(rec, tag, 8);
        if (d.size() < 4) continue;
        int dy = std::atoi(d.substr(0, 4).c_str());
        char t[16];
        // Raises the first four characters by one and keeps the rest, so "20230401" becomes
        // "20240401". Values shorter than four characters are left alone.
        std::snprintf(t, sizeof t, "%04d%s", dy + 1, d.substr(4).c_str());
        if ((rc = RCS_Put(rec, tag, t)) != 0) return rc;
    }
    rc = UTL_SetFile("BUDGT");
    if (rc != 0) return rc;
    // The copy must lose the old budget's number before the insert; the new number is read from
    // the same field afterwards.
    rec->id = 0;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    // The current file is taken after UTL_SetFile above, so the record is prepared and inserted as
    // a budget.
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Prepare(pool, file, rec, 'N');
    if (rc == 0) rc = REC_Insert(pool, file, rec);
    if (rc == 0) *id = static_cast<int32_t>(rec->id);
    return rc;
}

// Carries the old budget's encumbrances over: those of orders of type "M" are relinked, those
// of types "O" and "S" posted again on the new budget (once per order).
int carryEncumbrances(int32_t oldId, int32_t newId) {
    std::vector<int32_t> ids;
    // The list is complete before anything changes, so relinking a transaction cannot disturb the
    // loop.
    int rc = transactionsOf(oldId, &ids, "ENC");
    if (rc != 0) return rc;
    for (int32_t t : ids) {
        OwnedRecord tr;
        if ((rc = readOf("BUDTR", t, &tr)) != 0) return rc;
        int32_t orderId = static_cast<int32_t>(fieldLong(&tr.rec, "ORD$L"));
        // A transaction without an order, or whose order cannot be read, stays on the old budget.
        if (orderId <= 0) continue;
        OwnedRecord order;
        if (readOf("ORDER", orderId, &order) != 0) continue;
        std::string type = field(&order.rec, "100", 1);
        if (type == "M") {
            // The posting itself moves here, so nothing is posted twice and the old budget no
            // longer holds it.
            rc = RCS_Put(&tr.rec, "BUD$L", link(newId).c_str());
            if (rc == 0) rc = storeIn("BUDTR", &tr.rec);
        } else if (type == "O" || type == "S") {
            std::vector<int32_t> done;
            rc = transactionsOf(newId, &done, "ENC", orderId);
            // Here the old posting stays where it is. The check on the new budget lets a second
            // run, or a second encumbrance of the same order, pass without another posting.
            if (rc == 0 && done.empty())
                rc = BAT_AcqServices.post("ENC", newId, amountOf(field(&tr.rec, "220", 14)),
                                          field(&order.rec, "CUR$a", 3).c_str(),
                                          field(&order.rec, "118", 20).c_str(),
                                          field(&order.rec, "102.1", 30).c_str(), orderId);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// Carries the remainder over: onto the new budget first, then off the old one, so that a
// run that stopped between the two finds the amount on the new budget and takes just that
// off the old one.
int carryRemainder(int32_t oldId, int32_t newId, int64_t remainder) {
    int rc = 0;
    if (!hasKind(newId, "CRO")) {
        rc = BAT_AcqServices.post("CRO", newId, static_cast<double>(remainder) / 100.0,
                                  CUR_Standard(), "", "", 0);
        if (rc != 0) return rc;
    }
    Balance now;
    if ((rc = balanceOf(newId, &now)) != 0) return rc;
    // The amount is read back from the new budget, not taken from remainder, because a second run
    // may compute a different remainder. If 125,50 was carried, carried is 12550, and the old
    // budget is searched for a posting of -12550.
    const int64_t carried = now.v[2];
    std::vector<int32_t> old;
    if ((rc = transactionsOf(oldId, &old, "CRO")) != 0) return rc;
    for (int32_t t : old) {
        OwnedRecord tr;
        if (readOf("BUDTR", t, &tr) == 0 &&
            std::llround(amountOf(field(&tr.rec, "222", 14)) * 100.0) == -carried)
            return 0; // taken off already
    }
    return BAT_AcqServices.post("CRO", oldId, -static_cast<double>(carried) / 100.0,
                                CUR_Standard(), "", "", 0);
}

// The steps of one budget's carry-over that are not done yet.
int carryBudget(CarryOver &job, Record *rec) {
    int32_t oldId = static_cast<int32_t>(rec->id);
    std::string code = field(rec, "100", 30), year = field(rec, "114", 4);
    // Only budgets marked "Y" in field 115, with a code and with the selected year, take part; the
    // others end here with 0 and no message.
    if (field(rec, "115", 1) != "Y" || code.empty() || year.empty() || year != job.year) return 0;
    // The code must end in its year, since the new code is made by replacing that ending:
    // "BOOK2023" with year "2023" becomes "BOOK2024".
    if (code.size() < year.size() || code.compare(code.size() - year.size(), year.size(), year) != 0)
        return 0;
    int y = std::atoi(year.c_str());
    std::string newCode = code.substr(0, code.size() - year.size()) + std::to_string(y + 1);
    // This mark is set as the last step below, so it tells that the earlier steps were completed.
    bool closed = field(rec, "105", 2) == "NA";
    int32_t newId = 0;
    int rc = budgetByCode(newCode, &newId);
    if (rc != 0) return rc;
    if (newId != 0 && closed) {
        BAT_MsgProt(newCode.c_str(), MSG_EXISTS);
        return 0;
    }
    Balance old;
    if ((rc = balanceOf(oldId, &old)) != 0) return rc;
    // The remainder before anything of it was carried.
    int64_t remainder = old.v[0] + old.v[1] + old.v[3] + old.v[2] - old.v[5] - old.v[6];
    if (newId == 0) {
        OwnedRecord copy;
        // insertCopy changes fields and the record number, so it works on a copy and rec keeps
        // describing the old budget.
        if ((rc = REC_Init(&copy.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
        if ((rc = REC_Copy(&copy.rec, rec)) != 0) return rc;
        if ((rc = insertCopy(&copy.rec, newCode, code, y, &newId)) != 0) return rc;
    }
    if (!hasKind(newId, "ILC")) {
        double initial = static_cast<double>(old.v[0]) / 100.0;
        // An initial allocation of 1000 with a value of 5 gives 50 + 1000 = 1050.
        rc = BAT_AcqServices.post("ILC", newId, initial * job.value / 100.0 + initial,
                                  CUR_Standard(), "", "", 0);
        if (rc != 0) return rc;
    }
    // Also reported when an earlier run had already inserted the new budget and this one only
    // completes it.
    BAT_MsgProt(newCode.c_str(), MSG_CREATED);
    if (job.mode == "Y" && (rc = carryRemainder(oldId, newId, remainder)) != 0) return rc;
    if (job.enc == "Y" && (rc = carryEncumbrances(oldId, newId)) != 0) return rc;
    OwnedRecord again;
    // The old budget is read again because postings were made since rec was read. Closing comes
    // last: a failure in any step above leaves the budget open, and the next run takes it up
    // again.
    if ((rc = readOf("BUDGT", oldId, &again)) != 0) return rc;
    if (field(&again.rec, "105", 2) != "NA") {
        rc = RCS_Put(&again.rec, "105", "NA");
        if (rc == 0) rc = storeIn("BUDGT", &again.rec);
    }
    return rc;
}

int budgCroJob(BatchParmList *command) {
    CarryOver job;
    job.mode = param(command, "MODE", 1, 1);
    job.enc = param(command, "ENC_CRO", 1, 1);
    job.year = param(command, "SELECT", 4);
    // Without SELECT the current year is carried over into the next one.
    if (job.year.empty()) job.year = std::string(DAT_Sysdate("YYYYMMDD")).substr(0, 4);
    job.value = amountOf(param(command, "VALUE", 20));
    BAT_MsgLog(BAT_Format("POOL=%s MODE=%s ENC_CRO=%s SELECT=%s VALUE=%s",
                          COMM.current_pool->name, job.mode.c_str(), job.enc.c_str(),
                          job.year.c_str(), param(command, "VALUE", 20).c_str())
                   .c_str(),
               0);
    BatchSet found;
    int rc = FND_Execute(ALL_BUDGETS, &found.set);
    if (rc != 0) return rc;
    // The numbers are copied before the first insert, so budgets created by this run are not
    // visited.
    std::vector<int32_t> ids(found.set.ids.ids, found.set.ids.ids + found.set.ids.count);
    for (int32_t id : ids) {
        if (BAT_Yield() < 0) break;
        OwnedRecord rec;
        rc = readOf("BUDGT", id, &rec);
        // A budget that no longer exists is passed over and is not a failure of the run.
        if (rc == BAT_E_NO_RECORD) continue;
        if (rc == 0) rc = carryBudget(job, &rec.rec);
        if (rc < 0) {
            BAT_MsgError(field(&rec.rec, "100", 30).c_str(), rc);
            // The loop goes on to the next budget after a failure; only the first code is kept for
            // the answer.
            keepFirst(&job.first, rc);
        }
    }
    return job.first;
}

// ---- BUDG_SWAP ----

struct Criterion {
    const char *parameter, *ref;
};
// Pairs each command parameter with the order field it is compared with; FROM selects by the
// budget code held in the order.
const Criterion CRITERIA[] = {{"ORDTYP", "100"}, {"ORDSTS", "103"}, {"INVSTS", "115"},
                              {"ARRSTS", "116"}, {"ORDDAT", "105"}, {"FROM", "BUD$a"}};

void progress(long read, long swapped) {
    BAT_MsgText(std::to_string(read).c_str(), MSG_READ);
    // The count of swapped orders is logged only once there is one.
    if (swapped != 0) BAT_MsgLog(std::to_string(swapped).c_str(), MSG_SWAPPED);
}

// Replaces the first &1, &2 and &3 in the text with the three values, so "&1: &2" with "A1" and
// "12.50" gives "A1: 12.50". A text without one of the marks stays valid, and a missing text gives
// an empty one.
std::string logText(const char *key, const std::string &p1, const std::string &p2,
                    const std::string &p3) {
    const char *text = GTX_Text("Text", key);
    std::string t = text != nullptr ? text : "";
    const std::string *params[] = {&p1, &p2, &p3};
    for (int i = 0; i < 3; ++i) {
        std::string mark = "&" + std::to_string(i + 1);
        size_t at = t.find(mark);
        if (at != std::string::npos) t.replace(at, mark.size(), *params[i]);
    }
    return t;
}

// Moves the order's transactions to the budget to; *moved counts them.
int swapOrder(int32_t orderId, int32_t to, const std::string &toCode, int *moved) {
    OwnedList ids{OwnedList::Allocated};
    int rc = UTL_SetFile("ORDER");
    // The links are read from the order, so ORDER has to be current before this call.
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(orderId), "BTR", nullptr, &ids.list);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        OwnedRecord tr;
        if ((rc = readOf("BUDTR", ids.list.ids[i], &tr)) != 0) return rc;
        int32_t budget = static_cast<int32_t>(fieldLong(&tr.rec, "BUD$L"));
        OwnedRecord old;
        // A transaction whose budget is missing, cannot be read or has no code is left as it is
        // and not counted.
        if (budget <= 0 || readOf("BUDGT", budget, &old) != 0) continue;
        std::string oldCode = field(&old.rec, "100", 30);
        if (oldCode.empty()) continue;
        std::string amount = field(&tr.rec, "222", 20);
        size_t lead = amount.find_first_not_of(' ');
        // Leading blanks go and the comma becomes a point, but only in the copy for the log; the
        // stored amount is not changed.
        amount = lead == std::string::npos ? "" : amount.substr(lead);
        for (char &c : amount)
            if (c == ',') c = '.';
        // The old code and its companion subfield are removed before the new link is put in, so
        // they cannot stay beside the new number.
        RCS_Delete(&tr.rec, "BUD$a");
        RCS_Delete(&tr.rec, "BUD$s");
        rc = RCS_Put(&tr.rec, "BUD$L", link(to).c_str());
        if (rc == 0) rc = storeIn("BUDTR", &tr.rec);
        // Logged only after the transaction has been stored. Each move gives two entries, one for
        // the budget it leaves and one for the budget it joins.
        if (rc == 0)
            rc = BAT_AcqServices.order_log(orderId, "09",
                                           logText("OL108", oldCode, amount, "SWAP-DEL").c_str(),
                                           nullptr);
        if (rc == 0)
            rc = BAT_AcqServices.order_log(orderId, "09",
                                           logText("OL102", toCode, amount, "SWAP-ADD").c_str(),
                                           nullptr);
        if (rc != 0) return rc;
        // Counted per transaction. Moves completed before a failure stay in the count, and swapJob
        // relies on that to update the order.
        ++*moved;
    }
    return 0;
}

int swapJob(BatchParmList *command) {
    std::string sublib = param(command, "SUBLIB", 5, 1);
    std::string to = param(command, "TO", 20, 1);
    std::vector<std::pair<const Criterion *, std::string>> criteria;
    for (const Criterion &c : CRITERIA) {
        // A criterion that was not given is left out, so it does not restrict the selection.
        if (BAT_Param(command, c.parameter)[0] == '\0') continue;
        criteria.emplace_back(&c, param(command, c.parameter, 20, 1));
    }
    if (to.empty()) return BAT_E_PARAM;
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s FROM=%s TO=%s", COMM.current_pool->name,
                          sublib.c_str(), param(command, "FROM", 20, 1).c_str(), to.c_str())
                   .c_str(),
               0);
    int32_t toId = 0;
    // The target is looked up once, before any order is read, so an unknown code ends the job with
    // nothing changed.
    if (BAT_AcqServices.get_budget(to.c_str(), &toId) != 0 || toId <= 0) {
        BAT_MsgError(to.c_str(), E_NO_BUDGET);
        return E_NO_BUDGET;
    }
    int rc = UTL_SetFile("ORDER");
    if (rc != 0) return rc;
    int32_t last = 0;
    // Needs ORDER as the current file, because the file number is taken from COMM.
    DBM_LastId(COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number, &last);
    long read = 0, swapped = 0;
    int first = 0;
    for (int32_t id = 1; id <= last; ++id) {
        if (BAT_Yield() < 0) break;
        OwnedRecord order;
        // Numbers without a readable order are skipped and do not count as read.
        if (readOf("ORDER", id, &order) != 0) continue;
        if (++read % 100 == 0) progress(read, swapped);
        bool selected = true;
        for (const auto &c : criteria) {
            std::string v = field(&order.rec, c.first->ref, 20);
            // The criteria must all match, and an empty field never matches.
            if (v.empty() || v != c.second) selected = false;
        }
        if (!selected) continue;
        int moved = 0;
        rc = swapOrder(id, toId, to, &moved);
        keepFirst(&first, rc);
        if (moved > 0) {
            // The order is read afresh before its budget code is changed, because log entries were
            // written for it since the first read. This happens even when swapOrder failed
            // part-way, as long as something moved.
            OwnedRecord again;
            int r = readOf("ORDER", id, &again);
            if (r == 0) r = RCS_Put(&again.rec, "BUD$a", to.c_str());
            if (r == 0) r = storeIn("ORDER", &again.rec);
            keepFirst(&first, r);
            // Counts orders, not transactions.
            if (r == 0) ++swapped;
        }
    }
    progress(read, swapped);
    return first;
}

// Pool and file, right 24, then the job; the pool is closed after it.
template <typename Job>
int budgetFrame(BatchParmList *command, const char *file, bool needsServices, Job job) {
    // Without the acquisition services the job answers before a pool is opened, so there is
    // nothing to close.
    if (needsServices && BAT_AcqServices.post == nullptr) return BAT_NotThere(command);
    char language[4] = "";
    int rc = BAT_OpenGen(command, file, language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    // Set only after a successful open, so that the guard closes the pool at each return below.
    guard.open = true;
    rc = BAT_Permission(COMM.current_user, RIGHT_BUDGET);
    if (rc != 0) return rc;
    return job(language);
}

} // namespace

int BAT_BudgList(BatchParmList *command, BatchReply *reply) {
    // The list only reads, so it runs without the acquisition services that the other two jobs
    // need.
    return budgetFrame(command, "BUDGT", false,
                       [&](const char *language) { return budgListJob(command, reply, language); });
}

int BAT_BudgCrO(BatchParmList *command, BatchReply *) {
    return budgetFrame(command, "BUDGT", true, [&](const char *) { return budgCroJob(command); });
}

int BAT_SwapBudget(BatchParmList *command, BatchReply *) {
    // Opens the pool on ORDER, where the selection takes place; the budget and transaction files
    // are set when they are needed.
    return budgetFrame(command, "ORDER", true, [&](const char *) { return swapJob(command); });
}
