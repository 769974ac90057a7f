// The cash library (csh.h).
#include "server/circulation/csh.h"

#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// A decimal text as an integer of units and its number of decimals: "-0,125" is -125, 3.
bool parseDecimal(const char *text, __int128 *units, int *decimals) {
    *units = 0;
    *decimals = 0;
    // The outputs are already 0 here, so a null text reads as "no number" with a defined value.
    if (text == nullptr) return false;
    const char *p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    bool digits = false, point = false;
    for (; *p != 0; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            // From the thirteenth decimal on, digits are accepted but no longer change the value.
            // The bound of 2^100 leaves room for one more multiplication by ten within 127 bits.
            if (*decimals < 12 && (*units < (static_cast<__int128>(1) << 100))) {
                *units = *units * 10 + (*p - '0');
                if (point) ++*decimals;
            }
            digits = true;
        } else if ((*p == ',' || *p == '.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    while (*p == ' ')
        ++p;
    // The whole text must be used up and hold at least one digit: "", "-" and "," fail, and so
    // does "1,234.50", whose second separator ends the loop early.
    if (!digits || *p != 0) {
        *units = 0;
        *decimals = 0;
        return false;
    }
    if (negative) *units = -*units;
    return true;
}

// value / 10^shift rounded half away from zero.
CshCents roundShift(__int128 value, int shift) {
    // Too few decimals are filled up with zeros: "12,5" arrives as 125 with shift -1 and becomes
    // 1250.
    if (shift <= 0) {
        for (; shift < 0; ++shift)
            value *= 10;
        return static_cast<CshCents>(value);
    }
    __int128 divisor = 1;
    for (int i = 0; i < shift; ++i)
        divisor *= 10;
    bool negative = value < 0;
    // Rounding works on the magnitude so that both signs round alike: -125 with shift 1 gives
    // quotient 12 and remainder 5, hence 13, and returns -13.
    if (negative) value = -value;
    __int128 q = value / divisor, r = value % divisor;
    if (r * 2 >= divisor) ++q;
    return static_cast<CshCents>(negative ? -q : q);
}

// The borrower's local record of the current sublibrary: status, exemption, sublibrary, limit.
struct Local {
    char status[3] = "";
    char exempt[2] = "";
    char sublibrary[6] = "";
    char limit[21] = "";
};

// A failed read of the record leaves local untouched, and the charge functions pass the code on
// without booking. A field that cannot be fetched is not reported.
int readLocal(long borrower, Local *local) {
    Record rec{};
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) return rc;
    RCS_Get(&rec, "201", local->status, 2);
    RCS_Get(&rec, "211", local->exempt, 1);
    RCS_Get(&rec, "SUB", local->sublibrary, 5);
    RCS_Get(&rec, "218", local->limit, 20);
    REC_Free(&rec);
    // The sublibrary is a look-up key, so its padding must go. One made of blanks becomes empty,
    // for which CSH_AddRecord takes the current sublibrary.
    for (size_t n = std::strlen(local->sublibrary); n > 0 && local->sublibrary[n - 1] == ' ';)
        local->sublibrary[--n] = 0;
    return 0;
}

// The key of the fee lines: item status and borrower status, "##" for an empty one.
std::string statusKey(const char *itemStatus, const char *borrowerStatus) {
    char key[8];
    // Two characters at most are taken from either status, so the key fits with room to spare.
    // Item status "01" and an empty borrower status give "01##"; a shorter status is not padded.
    std::snprintf(key, sizeof key, "%.2s%.2s",
                  itemStatus != nullptr && itemStatus[0] != 0 ? itemStatus : "##",
                  borrowerStatus != nullptr && borrowerStatus[0] != 0 ? borrowerStatus : "##");
    return key;
}

// The fee of a table line's item in hundredths; 0 for an empty or non-numeric value.
CshCents feeOf(const char *table, const char *sublibrary, const char *key, const char *item) {
    // A missing table line and a text that is no number both come back as 0, which the callers
    // take as "nothing to charge".
    const char *v = LENDER_GetStatusValue(table, sublibrary, key, item);
    CshCents cents = 0;
    if (v == nullptr || !CSH_ParseCents(v, &cents)) return 0;
    return cents;
}

// The process-wide entry that the fixed-field table of the booking reads.
struct Shared {
    // The rows of bookingTable hold the addresses of these members, so the values must stay in
    // this one object; CSH_AddRecord clears and refills it for each booking.
    char date[9];
    char status[2];
    char typeKey[12];
    char indicator[2];
    char amount[24];
    char cleared[9];
    char user[13];
    char text[101];
    char sublibrary[12];
    int32_t borrower;
    int32_t bib;
} shared;

// Binds each member of shared to its record field once and for all; the row of nulls closes the
// table. A new member is not stored until it has a row here.
FixedField bookingTable[] = {
    {shared.date, 'X', 8, 0, "101", 0},
    {shared.status, 'X', 1, 0, "110", 0},
    {shared.typeKey, 'X', 4, 0, "200", 0},
    {shared.indicator, 'X', 1, 0, "201", 0},
    {shared.amount, 'X', 14, 0, "202", 0},
    {shared.cleared, 'X', 8, 0, "203", 0},
    {shared.user, 'X', 10, 0, "205", 0},
    {shared.text, 'X', 100, 0, "209", 0},
    {shared.sublibrary, 'X', 11, 0, "SUB", 0},
    {&shared.borrower, 'N', 12, 0, "BOR$L", 0},
    {&shared.bib, 'N', 9, 0, "BIB$L", 0},
    {nullptr, 0, 0, 0, nullptr, 0},
};

struct Transaction {
    // A status or indicator of 0 means that the record had none; such a transaction matches no
    // letter and so enters neither balance nor totals.
    char status = 0;
    char indicator = 0;
    CshCents amount = 0;
};

// Reads status, indicator and amount of a transaction of the current file; false unreadable.
bool readTransaction(long id, Transaction *t) {
    // The record is read from whichever file is current, so callers select "CASHT" before their
    // loop.
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return false;
    char status[4] = "", indicator[4] = "", amount[24] = "";
    RCS_Get(&rec, "110", status, 1);
    RCS_Get(&rec, "201", indicator, 1);
    RCS_Get(&rec, "202", amount, 15);
    REC_Free(&rec);
    t->status = status[0];
    t->indicator = indicator[0];
    // The result can be ignored because an unreadable amount is set to 0: the transaction is still
    // listed but adds nothing to a sum.
    CSH_ParseCents(amount, &t->amount);
    return true;
}

} // namespace

bool CSH_ParseCents(const char *text, CshCents *cents) {
    // The decimals beyond two are the shift to round away: "0.125" is 125 with three decimals, so
    // a shift of 1 gives 13.
    __int128 units = 0;
    int decimals = 0;
    bool ok = parseDecimal(text, &units, &decimals);
    *cents = ok ? roundShift(units, decimals - 2) : 0;
    return ok;
}

// The product is formed before the rounding. Three days at "0,125" are 375 thousandths and give
// 38; rounding the rate to 13 first would give 39.
bool CSH_DaysTimesRate(long days, const char *rate, CshCents *cents) {
    __int128 units = 0;
    int decimals = 0;
    *cents = 0;
    if (!parseDecimal(rate, &units, &decimals)) return false;
    *cents = roundShift(units * days, decimals - 2);
    return true;
}

std::string CSH_CentsText(CshCents cents) {
    bool negative = cents < 0;
    // Negating in unsigned arithmetic keeps the smallest 64-bit value defined, for which a signed
    // negation would overflow.
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                    : static_cast<unsigned long long>(cents);
    char digits[40];
    // The sign is printed apart from the digits, since -5 divided by 100 is 0 and would lose it:
    // -5 becomes "-0,05".
    std::snprintf(digits, sizeof digits, "%s%llu,%02llu", negative ? "-" : "", v / 100, v % 100);
    char out[48];
    std::snprintf(out, sizeof out, "%12s", digits);
    return out;
}

void CSH_ToAmount(CshCents *amount, char *indicator) {
    // The indicator buffer needs room for two characters. -1250 becomes 1250 with "C", while 0
    // stays 0 with "D".
    if (*amount < 0) {
        *amount = -*amount;
        std::strcpy(indicator, "C");
    } else {
        std::strcpy(indicator, "D");
    }
}

void CSH_ToSigned(CshCents *amount, const char *indicator) {
    // Reverses CSH_ToAmount: 1250 with "C" is -1250 again. A null indicator leaves the amount as
    // it is.
    if (indicator != nullptr && indicator[0] == 'C') *amount = -*amount;
}

// The comparison is exact, including case. No listed name has type 0, so 0 is unambiguous for an
// unknown name; CSH_AddRecord formats the number as the type key, 14 as "0014".
long CSH_CodeLookup(const char *name) {
    static const struct {
        const char *name;
        long type;
    } types[] = {{"LOAN", 1},    {"REMIND", 2}, {"POSTAGE", 3}, {"CARD", 4},
                 {"LOST", 5},    {"HOLD", 6},   {"ANNUAL", 12}, {"RENEW", 13},
                 {"LATE", 14},   {"EMAIL", 15}, {"CREDIT", 100}, {"CARRY", 101}};
    if (name == nullptr) return 0;
    for (const auto &t : types)
        if (std::strcmp(t.name, name) == 0) return t.type;
    return 0;
}

// Start every entry here: CSH_AddRecord reads an empty indicator, text or sublibrary as a request
// for its default, so leftover bytes would be booked.
void CSH_Init(CashEntry *entry) {
    *entry = CashEntry{};
}

int CSH_AddRecord(CashEntry *entry) {
    // Tested before anything is touched, so an amount of 0 leaves shared, the current file and
    // entry->new_record as they were.
    if (entry->amount == 0) return 0;
    // Clears what the previous booking left, such as its text or title, before the table is read
    // again.
    shared = Shared{};
    std::snprintf(shared.date, sizeof shared.date, "%s", DAT_Sysdate("YYYYMMDD"));
    std::strcpy(shared.status, "O");
    std::snprintf(shared.indicator, sizeof shared.indicator, "%s",
                  entry->indicator[0] != 0 ? entry->indicator : "D");
    // The key is written back into the entry as well, and it also selects the default text below.
    std::snprintf(entry->type_key, sizeof entry->type_key, "%04ld", entry->type);
    std::snprintf(shared.typeKey, sizeof shared.typeKey, "%s", entry->type_key);
    std::snprintf(shared.amount, sizeof shared.amount, "%s", CSH_CentsText(entry->amount).c_str());
    if (entry->text[0] != 0) {
        std::snprintf(shared.text, sizeof shared.text, "%s", entry->text);
    } else {
        UTL_GetTabentry("Z31-TYPE", entry->type_key, shared.text, sizeof shared.text);
    }
    std::snprintf(shared.user, sizeof shared.user, "%.10s",
                  COMM.current_user != nullptr ? COMM.current_user->name : "");
    std::snprintf(shared.sublibrary, sizeof shared.sublibrary, "%s",
                  entry->sublibrary[0] != 0 ? entry->sublibrary : COMM.sublibrary);
    shared.borrower = static_cast<int32_t>(entry->borrower);
    shared.bib = static_cast<int32_t>(entry->bib);
    // The insert names no file, so "CASHT" has to be the current one when it runs.
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    Record rec{};
    rc = FIX_InsertRecord(&rec, bookingTable);
    // The new number is passed out only after a successful insert; the record is released either
    // way.
    if (rc == 0) entry->new_record = static_cast<long>(rec.id);
    REC_Free(&rec);
    return rc;
}

int CSH_GetList(long borrower, IdList *list) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(borrower), "GEB", nullptr, list);
    // "CASHT" is selected even when reading the list failed, so the current file does not depend
    // on the outcome. A negative list result then takes precedence over the result of this
    // selection.
    int sel = UTL_SetFile("CASHT");
    if (rc < 0) return rc;
    return sel;
}

int CSH_FilterList(const IdList *in, IdList *out, char status, char indicator, CshCents *balance) {
    *balance = 0;
    // Emptying out first means that an empty input yields an empty output. For that reason in and
    // out must be two different lists.
    LST_Free(out);
    if (in == nullptr || in->count == 0) return 0;
    int rc = UTL_SetFile("CASHT");
    if (rc != 0) return rc;
    if (LST_Alloc(out, static_cast<int32_t>(in->count)) != 0) return -451;
    // Runs from the last entry to the first, which puts the end of the input list at the front of
    // out; unreadable transactions are skipped.
    for (uint32_t i = in->count; i-- > 0;) {
        Transaction t;
        if (!readTransaction(in->ids[i], &t)) continue;
        CshCents amount = t.status == 'O' ? t.amount : 0;
        // The order of the filters matters: the indicator is tested before the sum, the status
        // after it. With open D 500, open C 200 and waived D 300, status 'W' lists one
        // transaction, yet the balance is 300.
        if (indicator != 0 && t.indicator != indicator) continue;
        if (t.indicator == 'D') *balance += amount;
        if (t.indicator == 'C') *balance -= amount;
        if (status != 0 && t.status != status) continue;
        LST_Put(out, in->ids[i]);
    }
    return 0;
}

int CSH_Balance(long borrower, CshCents *amount, char *indicator) {
    *amount = 0;
    // Set beforehand so that the indicator is valid even when the list cannot be read.
    if (indicator != nullptr) std::strcpy(indicator, "D");
    IdList list{}, open{};
    int rc = CSH_GetList(borrower, &list);
    // Filters of 0 let every readable transaction through; the list itself is a by-product and is
    // freed below.
    if (rc == 0) rc = CSH_FilterList(&list, &open, 0, 0, amount);
    LST_Free(&list);
    LST_Free(&open);
    // Without an indicator the amount keeps its sign, which CSH_CheckLimit relies on to tell debt
    // from credit.
    if (rc == 0 && indicator != nullptr) CSH_ToAmount(amount, indicator);
    return rc;
}

int CSH_Summarize(const IdList *list, CashStatusTotals *credit, CashStatusTotals *debit) {
    *credit = CashStatusTotals{};
    *debit = CashStatusTotals{};
    if (list == nullptr || list->count == 0 || UTL_SetFile("CASHT") != 0) return 0;
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        Transaction t;
        if (!readTransaction(list->ids[i], &t)) continue;
        // A transaction with neither "D" nor "C" belongs to no side and is left out of all totals,
        // as is one whose status is none of the three below.
        CashStatusTotals *totals = t.indicator == 'D' ? debit : t.indicator == 'C' ? credit : nullptr;
        if (totals == nullptr) continue;
        if (t.status == 'O') totals->open += t.amount;
        if (t.status == 'W') totals->waived += t.amount;
        if (t.status == 'C') totals->cleared += t.amount;
    }
    return 0;
}

int CSH_ItemCharge(long borrower, long bib, const char *itemStatus, const char *fee) {
    Local local;
    int rc = readLocal(borrower, &local);
    if (rc != 0) return rc;
    std::string key = statusKey(itemStatus, local.status);
    CashEntry entry;
    CSH_Init(&entry);
    // The fee name does double duty: it picks the column of "ItemFines" here and the type number
    // below, so "LOST" reads the "LOST" fee and books type 5.
    entry.amount = feeOf("ItemFines", local.sublibrary, key.c_str(), fee);
    if (entry.amount == 0) return 0;
    entry.borrower = borrower;
    entry.bib = bib;
    entry.type = CSH_CodeLookup(fee);
    std::snprintf(entry.sublibrary, sizeof entry.sublibrary, "%s", local.sublibrary);
    char typeKey[12], typeText[UTL_TABENTRY_SIZE], statusText[UTL_TABENTRY_SIZE];
    std::snprintf(typeKey, sizeof typeKey, "%04ld", entry.type);
    UTL_GetTabentry("Z31-TYPE", typeKey, typeText, sizeof typeText);
    std::string text = typeText;
    // The status text is added in brackets after the type text, provided the table has one; the
    // result is cut to the 100 characters of the entry.
    if (itemStatus != nullptr &&
        UTL_GetTabentry("ITEM-STATUS", itemStatus, statusText, sizeof statusText) == 0 &&
        statusText[0] != 0)
        text += std::string(" (") + statusText + ")";
    std::snprintf(entry.text, sizeof entry.text, "%s", text.c_str());
    rc = CSH_AddRecord(&entry);
    // The limit is tested after the booking so that the new fee counts. A non-zero result can
    // therefore also come from the limit test, when the fee is already stored.
    return rc != 0 ? rc : CSH_CheckLimit(borrower);
}

long CSH_OpenDaysLate(const char *due, const char *returned) {
    // Exactly eight characters are required because the dates are compared as strings below, which
    // matches calendar order just for equal lengths.
    if (due == nullptr || returned == nullptr || std::strlen(due) != 8 || std::strlen(returned) != 8)
        return 0;
    if (DAT_Check(6, due) != 0 || DAT_Check(6, returned) != 0) return 0;
    if (std::strcmp(due, "00000000") == 0 || std::strcmp(returned, due) <= 0) return 0;
    long days = 0;
    if (DAT_Diff(6, 6, due, returned, &days) != 0 || days <= 0) return 0;
    long open = days;
    char day[DAT_MAXTEXT] = "";
    // The due day itself is not tested. For a return three days late, days 1, 2 and 3 are looked
    // up; if two of them are closed, 1 remains.
    for (long i = 1; i <= days; ++i) {
        // If a day cannot be computed the loop stops, and the days not yet tested stay counted as
        // open.
        if (DAT_AddDays(6, 6, due, day, static_cast<int>(i)) != 0) break;
        if (CIU_CloseDay(day) == 1) --open;
    }
    return open;
}

int CSH_DelayCharge(long borrower, long bib, const char *itemStatus, const char *due,
                    const char *returned) {
    // Lateness is settled first, so a loan returned in time costs no read of the borrower.
    long late = CSH_OpenDaysLate(due, returned);
    if (late <= 0) return 0;
    Local local;
    int rc = readLocal(borrower, &local);
    if (rc != 0) return rc;
    if (local.exempt[0] == 'Y' || local.exempt[0] == 'y') return 0;
    std::string key = statusKey(itemStatus, local.status);
    const char *grace = LENDER_GetStatusValue("Period", local.sublibrary, key.c_str(), "LATE");
    if (grace != nullptr && grace[0] == '+') ++grace;
    // The grace is taken off the days and is not just a threshold: five open days with a grace of
    // 2 are charged as three. A missing or non-numeric grace counts as 0.
    late -= grace != nullptr ? std::atol(grace) : 0;
    if (late <= 0) return 0;
    const char *rate = LENDER_GetStatusValue("ItemFines", local.sublibrary, key.c_str(), "LATE");
    CashEntry entry;
    CSH_Init(&entry);
    // A missing rate fails to parse and ends here without a fine, as does a rate of 0.
    if (!CSH_DaysTimesRate(late, rate, &entry.amount) || entry.amount <= 0) return 0;
    entry.borrower = borrower;
    entry.bib = bib;
    entry.type = CSH_CodeLookup("LATE");
    std::strcpy(entry.indicator, "D");
    std::snprintf(entry.sublibrary, sizeof entry.sublibrary, "%s", local.sublibrary);
    rc = CSH_AddRecord(&entry);
    return rc != 0 ? rc : CSH_CheckLimit(borrower);
}

int CSH_BorCharge(long borrower, const char *fee) {
    Local local;
    int rc = readLocal(borrower, &local);
    if (rc != 0) return rc;
    // These fees depend on the borrower alone, so the key is his status without an item part;
    // entry.bib stays 0 for the same reason.
    std::string key = local.status[0] != 0 ? std::string(local.status, 2) : "##";
    CashEntry entry;
    CSH_Init(&entry);
    entry.amount = feeOf("BorrFines", local.sublibrary, key.c_str(), fee);
    if (entry.amount == 0) return 0;
    entry.borrower = borrower;
    entry.type = CSH_CodeLookup(fee);
    std::strcpy(entry.indicator, "D");
    std::snprintf(entry.sublibrary, sizeof entry.sublibrary, "%s", local.sublibrary);
    rc = CSH_AddRecord(&entry);
    return rc != 0 ? rc : CSH_CheckLimit(borrower);
}

int CSH_CheckLimit(long borrower) {
    CshCents balance = 0;
    // Asked for without an indicator, so that a credit arrives negative and fails the test for a
    // positive balance.
    int rc = CSH_Balance(borrower, &balance, nullptr);
    if (rc != 0) return rc;
    return balance > 0 ? CSH_CheckBorDelinq(borrower, balance) : 0;
}

int CSH_CheckBorDelinq(long borrower, CshCents balance) {
    Local local;
    int rc = readLocal(borrower, &local);
    if (rc != 0) return rc;
    CshCents limit = 0;
    // A limit that is empty or no number becomes 0 and is treated as "no limit", which leaves the
    // block as it is.
    CSH_ParseCents(local.limit, &limit);
    if (limit == 0) return 0;
    Record rec{};
    rc = UTL_ReadBen(borrower, nullptr, &rec);
    if (rc != 0) return rc;
    // Reaching the limit is enough: with a limit of 1000, a balance of 1000 sets the block and 999
    // releases it. Both calls work on the borrower's record read just above.
    rc = balance >= limit ? CIU_SetBlocking(&rec, CIU_BLOCK_CASH_LIMIT, nullptr)
                          : CIU_ReleaseBlocking(&rec, CIU_BLOCK_CASH_LIMIT);
    REC_Free(&rec);
    return rc;
}

namespace {

bool serverPrintName(const std::string &name) {
    // Twelve letters and the four characters of ".TMP" make 16, so the length test must come
    // before the loop indexes the name.
    if (name.size() != 16 || name.compare(12, 4, ".TMP") != 0) return false;
    for (size_t i = 0; i < 12; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    return true;
}

// The folder of a given name is the temporary one when it is named as configured or by its
// real path, the form the replies give.
bool sameFolder(const std::string &folder, const std::string &temp) {
    // Equal texts need no file access. Otherwise both folders must exist, since realpath fails for
    // a missing one and the answer is then no.
    if (folder == temp) return true;
    char a[PATH_MAX], b[PATH_MAX];
    return realpath(folder.c_str(), a) != nullptr && realpath(temp.c_str(), b) != nullptr &&
           std::strcmp(a, b) == 0;
}

} // namespace

int CSH_PrintFile(const char *requested, char *name, size_t size) {
    std::string given = requested != nullptr ? requested : "";
    while (!given.empty() && given.back() == ' ')
        given.pop_back();
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *temp = PAR_GetString(set, "Directories", "Temp");
    std::string dir = temp != nullptr ? temp : "";
    // Trailing slashes go because the folder cut from the requested name below has none; a lone
    // "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    size_t slash = given.rfind('/');
    // All conditions must hold before the requested name is used, including that it fits into name
    // with its terminator. If one fails, a new file name is made instead of reporting an error.
    if (!given.empty() && !dir.empty() && slash != std::string::npos &&
        serverPrintName(given.substr(slash + 1)) && given.size() < size &&
        sameFolder(given.substr(0, slash), dir)) {
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is not followed and, like a folder,
        // does not count as a regular file.
        if (lstat(given.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            std::snprintf(name, size, "%s", given.c_str());
            return 0;
        }
    }
    char made[XPRT_NAME_MAX + 1] = "";
    int rc = XPRT_Param(XPRT_OPT_FILE, made);
    if (rc != 0) return rc;
    // Checked before copying, so that a path is never handed back cut short.
    if (std::strlen(made) >= size) return XPRT_E_OPEN;
    std::snprintf(name, size, "%s", made);
    return 0;
}

CshCents CSH_WireCents(double amount) {
    // Many decimal amounts have no exact double: 0.29 times 100 is slightly below 29, which
    // truncation would turn into 28.
    return static_cast<CshCents>(std::llround(amount * 100.0));
}
