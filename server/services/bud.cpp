// Budgets: transaction sums, transaction preparation, cover and permissions.
#include "server/services/bud.h"

#include <cmath>
#include <cstring>
#include <string>

#include "server/services/acq.h"
#include "server/dictionary/ctx.h"
#include "server/services/cur.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/dictionary/usr_rights.h"
#include "server/foundation/dat.h"
#include "server/records/linked_retrieval.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

// Works out what a budget still covers from its transactions, prepares transactions for storing
// and decides who may act on a budget. The cover runs from coverCents through BTR_Sum and addUp,
// which sorts each transaction into a slot by kind, and then adds the allowance of the budget
// record. Everything reads the current file in COMM, so the budget file must be selected before a
// budget is looked up or its link followed. Amounts stay in whole hundredths until BUD_Cover hands
// out a double.
constexpr int ADMIN_PERMISSION = 9;

// Remembers the current file when constructed and puts it back when the scope ends, so early
// returns and continue restore it too.
struct KeepFile {
    ApplDictFile *saved = COMM.current_file;
    ~KeepFile() { COMM.current_file = saved; }
};

std::string field(Record *rec, const char *ref, int max) {
    return RCS_Text(rec, ref, max, RCS_KEEP);
}

// The slot of a transaction, or -1 for a kind outside the table.
int slotOf(Record *rec) {
    std::string kind = field(rec, "211", 3);
    static const char *const kinds[] = {"ILC", "ALC", "CRO", "TRN", "ENC"};
    for (int i = 0; i < 5; ++i)
        if (kind == kinds[i]) return i;
    // Invoices are split by field 225: "Y" goes to slot 6 as paid, anything else, including an
    // empty field, to slot 5.
    if (kind == "INV") return field(rec, "225", 1) == "Y" ? 6 : 5;
    return -1;
}

void clearSlots(int slot, BudgetSums sums) {
    if (slot == BTR_ALL) {
        for (int i = 0; i < BTR_SLOTS; ++i)
            sums[i] = 0;
    } else if (slot >= 0 && slot < BTR_SLOTS) {
        sums[slot] = 0;
    }
}

// Adds the listed transactions; the current file is restored after each one.
int addUp(const IdList *ids, int slot, BudgetSums sums, const char *amountTag) {
    for (uint32_t i = 0; ids != nullptr && i < ids->count; ++i) {
        // The transaction file is current only within one pass. The caller goes on with the file
        // it had selected, which coverCents needs to read the budget record after summing.
        KeepFile keep;
        int rc = ACQU_SelectFile("BUDTR");
        if (rc != 0) return rc;
        OwnedRecord tr;
        rc = ACQU_ReadRecord(ids->ids[i], &tr.rec);
        // A read error ends the summing, and the amounts added so far stay in sums.
        if (rc < 0) return rc;
        if (rc != 0) continue; // no longer stored
        int s = slotOf(&tr.rec);
        if (s < 0 || (slot != BTR_ALL && s != slot)) continue;
        sums[s] += ACQU_Cents(field(&tr.rec, amountTag, 16).c_str(), 16);
    }
    return 0;
}

bool openDate(const std::string &d) {
    return d.empty() || d == "00000000";
}

// The validity test of an active budget, against today.
int validity(Record *budget) {
    if (field(budget, "105", 2) == "NA") return BUD_E_INACTIVE;
    std::string today = DAT_Sysdate("YYYYMMDD");
    // Fixed-width YYYYMMDD text sorts in date order, so string comparison is enough. Both limits
    // are inclusive: a budget whose last day is today still passes.
    std::string first = field(budget, "106", 8), last = field(budget, "107", 8);
    if (!openDate(first) && first > today) return BUD_E_VALIDITY;
    if (!openDate(last) && last < today) return BUD_E_VALIDITY;
    return 0;
}

// Finds (when *id is 0) and reads the budget in the current file.
int readBudget(int32_t *id, const char *code, Record *rec) {
    if (*id == 0) {
        int rc = BUD_GetId(code, id);
        if (rc != 0) return rc;
        if (*id == 0) return BUD_E_NOTFOUND;
    }
    return ACQU_ReadRecord(*id, rec) == 0 ? 0 : BUD_E_NOTFOUND;
}

bool hasPermission(int n) {
    return COMM.current_user != nullptr && USR_CheckPerm(COMM.current_user, n) == 0;
}

// Whether the current user may create, change, allocate to and transfer between budgets, the
// budget file being current: the administration right; or the right of the budget file's
// records (acquisitions) together with the budget function of the pool's user parameters
// (batch flag 24, the one that lets him charge budgets), which the administrator grants an
// acquisitions desk without letting it administer users.
bool keepsBudgets() {
    if (hasPermission(ADMIN_PERMISSION)) return true;
    // hasPermission is false without a current user, so it must stay in front of the call that
    // reads current_user->name.
    return hasPermission(USR_FileRight(COMM.current_pool, COMM.current_file)) &&
           USP_Check(COMM.current_user->name, -1, USP_BAT_CHARGE_BUDGET) == 1;
}

// The cover in hundredths.
int coverCents(int32_t *budget, const char *code, const char *kind, int64_t *cover) {
    // The budget file has to be current before both the code search and BTR_Sum, which looks for
    // the link "BTR" among the links of the current file. It stays current on return.
    int rc = ACQU_SelectFile("BUDGT");
    if (rc != 0) return rc;
    if (*budget == 0) {
        rc = BUD_GetId(code, budget);
        if (rc != 0) return rc;
        if (*budget == 0) return BUD_E_NOTFOUND;
    }
    BudgetSums sums;
    clearSlots(BTR_ALL, sums);
    rc = BTR_Sum(*budget, BTR_ALL, sums);
    if (rc != 0) return rc;
    OwnedRecord rec;
    if (ACQU_ReadRecord(*budget, &rec.rec) != 0) return BUD_E_NOTFOUND;
    rc = validity(&rec.rec);
    if (rc != 0) return rc;

    int64_t credits = sums[0] + sums[1] + sums[3] + sums[2];
    // With credits of 100000, unpaid invoices of 20000 and paid ones of 30000, the balance is
    // 50000, that is 500.00.
    int64_t balance = credits - sums[5] - sums[6]; // encumbrances do not lower the cover
    std::string allowance =
        field(&rec.rec, kind != nullptr && std::strcmp(kind, "ENC") == 0 ? "120" : "121", 14);
    if (field(&rec.rec, "116", 1) == "P") {
        // The percentage applies to the credits, not to the balance. The extra 2 in the shift
        // divides by 100: "12,5" gives mantissa 125 and scale 1, so credits of 100000 yield 100000
        // * 125 / 10^3 = 12500.
        int64_t mantissa = 0, extra = 0;
        int scale = 0;
        if (!ACQU_Decimal(allowance.c_str(), 14, &mantissa, &scale) ||
            !ACQU_MulDiv(credits, mantissa, scale + 2, &extra))
            return CUR_E_ROOM;
        *cover = balance + extra;
    } else {
        *cover = balance + ACQU_Cents(allowance.c_str(), 14);
    }
    return 0;
}

} // namespace

int BTR_Sum(int32_t budget, int slot, BudgetSums sums) {
    clearSlots(slot, sums);
    ApplDictFile *file = COMM.current_file;
    ApplDictPool *pool = COMM.current_pool;
    // Without a file, a pool or a usable link the budget counts as having no transactions: the
    // result is 0 and the cleared sums stand.
    if (file == nullptr || pool == nullptr) return 0;
    ApplDictLink *link = GEN_ADLink(file->links, "BTR");
    if (link == nullptr || link->dd_link == nullptr) return 0;
    DataDictFile *ddFile =
        pool->dd_pool != nullptr ? GEN_DDFile(pool->dd_pool->files, link->dd_file_no) : nullptr;
    // When the link's file number leads to no dictionary file, the current file's own dictionary
    // entry is used.
    if (ddFile == nullptr) ddFile = file->dd_file;
    IdList ids{};
    int rc = RET_GetLinkList(pool, ddFile, link->dd_link, budget, &ids, link->direct);
    if (rc == 0)
        rc = addUp(&ids, slot, sums, "222");
    else
        rc = 0; // no transactions to be had: the cleared sums stand
    LST_Free(&ids);
    return rc;
}

int BTR_SumList(const IdList *transactions, int slot, BudgetSums sums, char choice) {
    clearSlots(slot, sums);
    return addUp(transactions, slot, sums, choice == 'O' ? "221" : "222");
}

int BTR_Prepare(Record *rec, char mode) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    std::string today = DAT_Sysdate("YYYYMMDD");
    char converted[32];
    // Converted before anything is written, so a currency or amount that cannot be converted
    // leaves the record as it was.
    int rc = CUR_CalcS(field(rec, "221", 16).c_str(), converted, sizeof converted,
                       field(rec, "213$c", 3).c_str(), field(rec, "213$d", 8).c_str());
    if (rc != 0) return rc;
    const char *const *tags;
    static const char *const created[] = {"002", "222", "210", nullptr};
    static const char *const changed[] = {"003", "222", nullptr};
    // Any mode other than 'N' is treated as a change.
    tags = mode == 'N' ? created : changed;
    for (; *tags != nullptr; ++tags) {
        const char *value = std::strcmp(*tags, "222") == 0 ? converted : today.c_str();
        if ((rc = RCS_Put(rec, *tags, value)) < 0) return rc;
    }
    return CAT_Set(rec);
}

int BUD_GetId(const char *code, int32_t *id) {
    if (id == nullptr) return REC_E_ARGUMENT;
    return ACQU_FindId(code, id);
}

int BUD_Cover(int32_t *budget, const char *code, const char *kind, double *cover) {
    if (budget == nullptr || cover == nullptr) return REC_E_ARGUMENT;
    int64_t cents = 0;
    int rc = coverCents(budget, code, kind, &cents);
    // *cover is written only on success, though *budget may already hold the number found by code.
    if (rc == 0) *cover = static_cast<double>(cents) / 100.0;
    return rc;
}

int BUD_Check(int32_t budget, const char *code, const char *kind, double amount) {
    // Up to 1e15 the amount times 100 is at most 1e17, which llround can return in 64 bits. NaN,
    // infinities and larger amounts of either sign are refused as not covered.
    if (!std::isfinite(amount) || std::fabs(amount) > 1e15) return BUD_E_NOCOVER;
    int64_t cover = 0;
    int rc = coverCents(&budget, code, kind, &cover);
    if (rc != 0) return rc;
    // The border between the wire's double and exact hundredths.
    return cover < std::llround(amount * 100.0) ? BUD_E_NOCOVER : 0;
}

bool BUD_MayList() {
    if (hasPermission(ADMIN_PERMISSION)) return true;
    return COMM.current_user != nullptr &&
           USP_Check(COMM.current_user->name, -1, USP_BAT_CHARGE_BUDGET) == 1;
}

int BUD_Perm(int32_t budget, const char *code, char mode) {
    if (mode != 'N' && mode != 'U' && mode != 'A' && mode != 'T') return BUD_E_PERM;
    KeepFile keep;
    int rc = ACQU_SelectFile("BUDGT");
    // Creating has no budget record to read. If the budget file cannot be selected, its file right
    // cannot be tested either, and only the administration right counts.
    if (mode == 'N') return (rc == 0 ? keepsBudgets() : hasPermission(ADMIN_PERMISSION)) ? 0 : BUD_E_PERM;
    if (rc != 0) return rc;
    OwnedRecord rec;
    rc = readBudget(&budget, code, &rec.rec);
    if (rc != 0) return rc;
    // A change skips the validity test, so an inactive or expired budget can still be edited;
    // allocating, transferring and charging need a valid one.
    if (mode != 'U' && (rc = validity(&rec.rec)) != 0) return rc;
    return (mode != 'T' ? keepsBudgets() : BUD_MayList()) ? 0 : BUD_E_PERM;
}
