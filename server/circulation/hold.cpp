// The hold library (hold.h).
#include "server/circulation/hold.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/fix.h"
#include "server/core/req.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/circulation/ciu.h"
#include "server/circulation/lcal.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The borrower values of the last HOLD_ReadBen.
struct Borrower {
    char name[101];
    // Keys the "BorrPermission" look-ups and is copied into the hold as "111".
    char status[3];
    // "Y" lets HOLD_Create carry out a forced placement in spite of warnings.
    char override[2];
    char hold[2];
    char mhold[2];
    char reserve[2];
    char sublibrary[6];
    char expiry[9];
    char validFrom[9];
};
// itemState and the functions that build the hold read this, so HOLD_ReadBen has to run before
// them. It is cleared at the start of each read, so a failed read leaves no values of the previous
// borrower.
Borrower ben{};

// Where an item read puts its barcode (the caller's buffer, else a scratch one).
char scratchBarcode[31];
// HOLD_Check and HOLD_Create set this before their item reads. A caller's buffer must hold 31
// characters, the 30 of the table row and the terminator.
char *boundBarcode = scratchBarcode;

// The nine filter fields of the hold record, each with the item field it is compared with.
struct FilterRow {
    const char *holdTag;
    const char *itemTag;
    // Compared by numeric value, with 0 meaning no restriction.
    bool number;
};
// wantedOf and HOLD_FilterItemset build their lists in this order and fits pairs them by position,
// so a row that moves here must move there too.
constexpr FilterRow kFilter[] = {
    {"210", "SUB", false}, {"211", "A95", false}, {"212", "A97", false},
    {"213", "105", false}, {"214", "A83", true},  {"215", "A85", false},
    {"216", "A82", false}, {"217", "A84", false}, {"218", "A70", false},
};

// The filter fields as a request brought them, kept across item reads.
struct FilterSave {
    // Needed because itemTable makes an item read write into the same fields of the hold record
    // that carry the request's filter.
    char f210[6], f211[3], f212[3], f213[6], f215[10], f216[16], f217[16], f218[21];
    int32_t f214;
} saved{};

bool isY(const char *v) { return v != nullptr && v[0] == 'Y'; }
bool blankDate(const char *d) { return d[0] == 0 || std::strcmp(d, "00000000") == 0; }

// Takes the size from the array type, so it cannot be used on a plain pointer. Longer values are
// cut and null becomes the empty string.
template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

HoldRecord &hold() { return *HOLD_GetRec(); }

// Has to run before the first item read whose values should not replace the filter; a later call
// would save the item's values.
void saveFilter() {
    HoldRecord &h = hold();
    put(saved.f210, h.f210); put(saved.f211, h.f211); put(saved.f212, h.f212);
    put(saved.f213, h.f213); put(saved.f215, h.f215); put(saved.f216, h.f216);
    put(saved.f217, h.f217); put(saved.f218, h.f218);
    saved.f214 = h.f214;
}

// Brings back the last saved filter. It must follow the last step that still needs the values of
// the item read, such as its status in "211".
void restoreFilter() {
    HoldRecord &h = hold();
    put(h.f210, saved.f210); put(h.f211, saved.f211); put(h.f212, saved.f212);
    put(h.f213, saved.f213); put(h.f215, saved.f215); put(h.f216, saved.f216);
    put(h.f217, saved.f217); put(h.f218, saved.f218);
    h.f214 = saved.f214;
}

// The item fixed-field table: the barcode into the bound buffer, the nine filter fields
// into the hold record's filter fields.
FixedField *itemTable() {
    // One static table, rebuilt on every call because the barcode target can change between calls;
    // the returned pointer refers to the same rows each time.
    static FixedField table[11];
    HoldRecord &h = hold();
    table[0] = {boundBarcode, 'X', 30, 0, "120", 0};
    table[1] = {h.f210, 'X', 5, 0, "SUB", 0};
    table[2] = {h.f211, 'X', 2, 0, "A95", 0};
    table[3] = {h.f212, 'X', 2, 0, "A97", 0};
    table[4] = {h.f213, 'X', 5, 0, "105", 0};
    table[5] = {&h.f214, 'N', 5, 0, "A83", 0};
    table[6] = {h.f215, 'X', 9, 0, "A85", 0};
    table[7] = {h.f216, 'X', 15, 0, "A82", 0};
    table[8] = {h.f217, 'X', 15, 0, "A84", 0};
    table[9] = {h.f218, 'X', 20, 0, "A70", 0};
    table[10] = {nullptr, 0, 0, 0, nullptr, 0};
    return table;
}

// Besides fetching the item this overwrites "210" to "218" of the hold record, which the look-ups
// below then take as the item's sublibrary, status and so on.
int readItem(long item) { return UTL_ReadRecFix("ITEMS", item, itemTable(), nullptr); }

// The sublibrary of the item's look-ups: its own, else the current one.
const char *lookupSub() {
    // Refers to the item read last, so the answer changes with each readItem.
    return hold().f210[0] != 0 ? hold().f210 : COMM.sublibrary;
}

const char *itemPermission(const char *column) {
    return LENDER_GetStatusValue("ItemPermission", lookupSub(), hold().f211, column);
}

// 1 when the item is lent to someone, 0 when not; 111 (with its line) when lent to the hold's
// borrower; a read error.
int itemOnLoan(long item, int *onLoan) {
    *onLoan = 0;
    int32_t borrower = 0;
    FixedField table[] = {{&borrower, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    int rc = UTL_ReadRecFix("LOANS", item, table, nullptr);
    // No loan record under the item's number simply means that it is not lent, so this code is not
    // passed on as an error.
    if (rc == HOLD_E_NOT_FOUND) return 0;
    if (rc != 0) return rc;
    if (borrower == 0) return 0;
    *onLoan = 1;
    // The borrower to compare with comes from the hold record, where HOLD_ReadBen puts him. If
    // adding the line fails, that failure is returned in place of 111.
    if (borrower == hold().bor_link) {
        int added = UTL_AddErrLine(111, nullptr);
        return added != 0 ? added : 111;
    }
    return 0;
}

bool availablePermitted() {
    const char *v = PAR_GetString(COMM.config_set, "Circulation", "HoldAvail");
    // The configuration switch settles the matter alone. Without it both sides must agree: the
    // borrower by his own record or his status, and the item by its status.
    if (isY(v)) return true;
    bool borrower = isY(ben.reserve) ||
                    isY(LENDER_GetStatusValue("BorrPermission", lookupSub(), ben.status, "RESERVE"));
    return borrower && isY(itemPermission("RESERVE"));
}

bool storeroomCollection() {
    // n carries the position from one PAR_GetNext call to the next and must start at 0; the
    // setting can list several collections.
    int n = 0;
    for (const char *v = PAR_GetNext(COMM.config_set, "Circulation", "Storeroom", &n); v != nullptr;
         v = PAR_GetNext(COMM.config_set, "Circulation", "Storeroom", &n)) {
        if (std::strcmp(v, hold().f213) == 0) return true;
    }
    return false;
}

// State of one item for the hold: 0 can fill it later, 1 cannot, 2 available now, 132
// available but not to be given, 146 or 111 warnings, negative an error.
int itemState(long item) {
    // The permission tests depend on this read, since they use the item's sublibrary and status
    // from the hold record.
    int rc = readItem(item);
    if (rc != 0) return rc;
    if (!isY(itemPermission("HOLD"))) return 1;
    if (!isY(itemPermission("LOAN"))) return 1;
    std::string now = DAT_Today();
    char query[256];
    long count = 0;
    // A "Y" on either side, borrower or item status, is enough to allow several holds. Otherwise a
    // hold of this borrower on the item counts when today lies in its request period or its shelf
    // period.
    if (!isY(ben.mhold) && !isY(itemPermission("MHOLD"))) {
        std::snprintf(query, sizeof query,
                      "MID=%ld AND BID=%ld AND ((DRQ<=%s AND ERQ>=%s) OR (DHO<=%s AND EHD>=%s))",
                      item, static_cast<long>(hold().bor_link), now.c_str(), now.c_str(),
                      now.c_str(), now.c_str());
        rc = CIU_CountFind("HOLDS", query, &count);
        if (rc < 0) return rc;
        if (count > 0) {
            int added = UTL_AddErrLine(146, nullptr);
            return added != 0 ? added : 146;
        }
    }
    // A hold with status B or S whose end date has not passed keeps the item reserved, whoever it
    // belongs to.
    std::snprintf(query, sizeof query, "MID=%ld AND EHD>=%s AND (STS=B OR STS=S)", item,
                  now.c_str());
    rc = CIU_CountFind("HOLDS", query, &count);
    if (rc < 0) return rc;
    bool reserved = count > 0;
    int onLoan = 0;
    rc = itemOnLoan(item, &onLoan);
    if (rc != 0) return rc;
    // Comes after the loan test, so an item lent to this same borrower gives the 111 warning even
    // when "212" is filled.
    if (hold().f212[0] != 0) return 1; // an item in process
    // A reserved or lent item can still fill the hold later, which is state 0 and not a refusal.
    if (reserved || onLoan) return 0;
    if (availablePermitted() || storeroomCollection()) return 2;
    int added = UTL_AddErrLine(132, nullptr);
    return added != 0 ? added : 132;
}

// The item ids of the title (the current sublibrary's only in sublibrary mode).
int titleItems(long title, IdList *ids) {
    // The access calls below take COMM.current_file, so "ITEMS" must be selected first; it also
    // stays current for the filter that follows.
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    const char *mode = PAR_GetString(PAR_MAINSET, "Sublibs", "SublibMode");
    if (isY(mode))
        return ACC_GetSub(COMM.current_file, "BIBLS", static_cast<uint32_t>(title), COMM.sublibrary,
                          ids);
    return ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(title), 0, ids);
}

// Scans the title's items (filtered when asked): *available the item that may be given now.
int findAvailableItem(long title, bool filtered, long *available) {
    *available = 0;
    ResultSet set{};
    int rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    rc = titleItems(title, &set.ids);
    if (rc >= 0 && filtered) rc = HOLD_FilterItemset(&set);
    // The numbers are copied so that the result set can be freed at once; the loop below can then
    // return early without leaving it allocated.
    std::vector<long> ids;
    if (rc >= 0)
        for (uint32_t i = 0; i < set.ids.count; ++i)
            ids.push_back(set.ids.ids[i]);
    LST_Free(&set.ids);
    SET_Free(&set);
    if (rc < 0) return rc;
    long count = 0;
    for (long id : ids) {
        // Just negative states end the scan. States 1, 111 and 146 count as items that cannot fill
        // the hold, but the title's other items are still tried.
        int state = itemState(id);
        if (state < 0) return state;
        if (state == 0) ++count;
        if (state == 2) *available = id;
        // An item in state 132 withdraws a candidate found before it, so the last item in state 2
        // or 132 decides: 2 then 132 leaves none, 132 then 2 leaves the second.
        if (state == 132) *available = 0;
    }
    if (*available != 0) ++count;
    // No item can fill the hold, now or later. The line is added and 0 can still be returned, so
    // callers learn of it through UTL_ErrInfoPresent.
    if (count == 0) return UTL_AddErrLine(133, nullptr);
    return 0;
}

// The requested item of an exact request or of a subscription.
int checkRequestedItem(long *available) {
    *available = 0;
    // HOLD_CheckSerialItem has stored this number, so it has to run before.
    long item = hold().itm_link;
    int state = itemState(item);
    if (state < 0) return state;
    if (state == 2) *available = item;
    // State 1 is the one refusal for which itemState adds no line itself; 111, 132 and 146 have
    // theirs already.
    if (state == 1) return UTL_AddErrLine(110, nullptr);
    return 0;
}

// Item side of a check or a placement: the result and the available item.
int itemSide(long title, bool exact, bool filtered, long *available) {
    if (exact) return checkRequestedItem(available);
    return findAvailableItem(title, filtered, available);
}

// The value of field tag of rec (at most 20 characters), empty when absent.
std::string field(Record *rec, const char *tag) {
    return RCS_Text(rec, tag, 21, RCS_TRIM_END);
}

using Wanted = std::vector<std::string>; // the nine filter values, in kFilter order

Wanted wantedOf(Record *holdRec) {
    Wanted w;
    for (const FilterRow &r : kFilter)
        w.push_back(field(holdRec, r.holdTag));
    return w;
}

// Whether a hold's filter admits the item.
bool fits(const Wanted &wanted, Record *itemRec) {
    for (size_t i = 0; i < std::size(kFilter); ++i) {
        const FilterRow &r = kFilter[i];
        std::string want = wanted[i];
        // The numeric field reads as "0" when it was not set, so 0 is turned into an empty value,
        // which restricts nothing.
        if (r.number && std::atol(want.c_str()) == 0) want.clear();
        if (want.empty()) continue;
        std::string have = field(itemRec, r.itemTag);
        // An item without the field cannot meet a restriction on it.
        if (have.empty()) return false;
        // Numbers are compared by value, so "007" meets "7"; the other fields must agree character
        // by character.
        if (r.number ? std::atol(have.c_str()) != std::atol(want.c_str()) : have != want)
            return false;
    }
    return true;
}

int readExternal(const char *file, long id, Record *rec) {
    // The selection stays in force after the call. Code that needs another current file afterwards
    // has to select it again.
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

// Of the listed holds, the number that the item fits and the first that it fits.
int countFitting(long item, const std::vector<long> &holds, long *count, long *first) {
    *first = 0;
    Record itemRec{};
    int rc = readExternal("ITEMS", item, &itemRec);
    if (rc != 0) return rc;
    // Counts downwards from all the holds, so one that cannot be read remains counted. Of three
    // holds, one unreadable and one that does not fit, the result is 2.
    long fitting = static_cast<long>(holds.size());
    for (long id : holds) {
        Record h{};
        if (readExternal("HOLDS", id, &h) != 0) continue;
        if (fits(wantedOf(&h), &itemRec)) {
            // "First" follows the order of the list passed in, which is why HOLD_NextFit sorts it
            // beforehand.
            if (*first == 0) *first = id;
        } else if (fitting > 0) {
            --fitting;
        }
        REC_Free(&h);
    }
    REC_Free(&itemRec);
    *count = fitting;
    return 0;
}

// The current holds on title or item (leaving out borrower unless 0), in hit order.
int currentHolds(long title, long item, long borrower, std::vector<long> *out) {
    char query[256];
    // Most items have no hold: their title and item look-ups answer that without the date
    // ranges, which walk the index of every hold.
    std::snprintf(query, sizeof query, "TID=%ld OR MID=%ld", title, item);
    long any = 0;
    int found = CIU_CountFindSub("HOLDS", query, &any, nullptr);
    if (found < 0) return found;
    if (any == 0) return 0;
    std::string now = DAT_Today();
    // Both forms keep the holds whose request period includes today; the longer one also takes out
    // those of the given borrower.
    if (borrower != 0)
        std::snprintf(query, sizeof query,
                      "((TID=%ld OR MID=%ld) AND DRQ<=%s AND ERQ>=%s) NOT BID=%ld", title, item,
                      now.c_str(), now.c_str(), borrower);
    else
        std::snprintf(query, sizeof query, "(TID=%ld OR MID=%ld) AND DRQ<=%s AND ERQ>=%s", title,
                      item, now.c_str(), now.c_str());
    long count = 0;
    ResultSet set{};
    int rc = CIU_CountFindSub("HOLDS", query, &count, &set);
    if (rc < 0) return rc;
    if (count > 0) {
        for (uint32_t i = 0; i < set.ids.count; ++i)
            out->push_back(set.ids.ids[i]);
        SET_Free(&set);
    }
    return 0;
}

void stamp() {
    put(hold().f101, DAT_Today().c_str());
    put(hold().f102, DAT_Sysdate("HHMI"));
}

int fillFromShelf(long item) {
    HoldRecord &h = hold();
    h.itm_link = static_cast<int32_t>(item);
    // Read again because the scan of the title may have ended on another item; the look-ups and
    // the status stored in "110" must come from the chosen one.
    int rc = readItem(item);
    if (rc != 0) return rc;
    // The hold hangs on the item alone, so its title link is cleared.
    h.bib_link = 0;
    put(h.f100, "S");
    put(h.f111, ben.status);
    put(h.f110, h.f211);
    stamp();
    put(h.f105, DAT_Today().c_str());
    int days = std::atoi(LENDER_GetStatusValue("ItemPeriod", lookupSub(), h.f211, "RESERVE") ?: "");
    // The shelf days come from "RESERVE", then from "HSHELF", and are 1 if both are missing or 0.
    if (days == 0)
        days = std::atoi(LENDER_GetStatusValue("ItemPeriod", lookupSub(), h.f211, "HSHELF") ?: "");
    if (days == 0) days = 1;
    char end[9] = "";
    // The calendar gives the end date as an open day; if it returns null, the days are simply
    // added to today.
    if (LCAL_NextOpened(end, lookupSub(), &days) == nullptr) {
        char out[DAT_MAXTEXT];
        DAT_AddDays(6, 6, DAT_Today().c_str(), out, days);
        put(end, out);
    }
    put(h.f106, end);
    // The request period is made equal to the shelf period, replacing the dates of the request.
    put(h.f103, h.f105);
    put(h.f104, h.f106);
    put(h.sub_library, COMM.sublibrary);
    return 0;
}

int queueRequest(long title, long itemSequence) {
    HoldRecord &h = hold();
    long item = 0;
    // Fills "210" to "218" with the item's values as it finds the number; "211" is then used as
    // the status for "110".
    int rc = CIU_ReadMexFix(title, itemSequence, &item, itemTable());
    if (rc != 0) return rc;
    h.itm_link = static_cast<int32_t>(item);
    // With "220" set to "Y" the hold is tied to this item as kind "M". Otherwise it is tied to the
    // title as kind "V", and the item number just stored is taken out again.
    if (isY(h.f220)) {
        h.bib_link = 0;
        put(h.f100, "M");
        put(h.f110, h.f211);
    } else {
        h.itm_link = 0;
        put(h.f100, "V");
    }
    stamp();
    put(h.f111, ben.status);
    put(h.sub_library, COMM.sublibrary);
    return 0;
}

int checkRecall() {
    HoldRecord &h = hold();
    int type = std::atoi(h.f208);
    // Any type other than 1 or 2 asks for no recall, so nothing is tested.
    if (type != 1 && type != 2) return 0;
    bool refused = false;
    const char *b = LENDER_GetStatusValue("BorrPermission", COMM.sublibrary, h.f111, "RECALL");
    // Only an explicit "N" refuses; a missing table line permits the recall. The status compared
    // is "111", so the hold must have been filled in before.
    if (b != nullptr && b[0] == 'N') refused = true;
    if (!refused && std::strcmp(h.f220, "N") != 0) {
        const char *i = LENDER_GetStatusValue("ItemPermission", lookupSub(), h.f110, "RECALL");
        if (i != nullptr && i[0] == 'N') refused = true;
    }
    if (!refused) return 0;
    // The wish is removed from the hold record together with the refusal, and HOLD_Create stops
    // before inserting.
    h.f208[0] = 0;
    return HOLD_RECALL_REFUSED;
}

void defaultPeriod(bool always) {
    HoldRecord &h = hold();
    std::string now = DAT_Today();
    // With always the dates of the request are replaced; without it just the blank ones are
    // filled, each for itself.
    if (always || blankDate(h.f103)) put(h.f103, now.c_str());
    if (always || blankDate(h.f104)) {
        // Twelve months of the fixed month table (February 28 days): always 365 days.
        char out[DAT_MAXTEXT] = "";
        DAT_AddDays(6, 6, now.c_str(), out, 365);
        put(h.f104, out);
    }
}

bool validDate(const char *d) {
    if (std::strlen(d) != 8 || std::strcmp(d, "00000000") == 0) return false;
    // Confirms that all eight characters are digits, which also makes the string comparison in
    // HOLD_CheckForm follow date order.
    for (int i = 0; i < 8; ++i)
        if (d[i] < '0' || d[i] > '9') return false;
    return DAT_Check(6, d) == 0;
}

} // namespace

int HOLD_ReadBen(long borrower, int web) {
    // Stays 0 until the read has succeeded, so a failure does not leave the hold linked to the
    // previous borrower.
    hold().bor_link = 0;
    ben = Borrower{};
    // Number 0 is accepted and leaves all values empty, which means no permission of any kind.
    if (borrower == 0) return 0;
    Record rec{};
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr, web ? "HOME" : nullptr);
    if (rc != 0) return rc;
    struct {
        const char *tag;
        char *target;
        int size;
    } rows[] = {{"102", ben.name, sizeof ben.name},       {"201", ben.status, sizeof ben.status},
                {"206", ben.override, sizeof ben.override}, {"207", ben.hold, sizeof ben.hold},
                {"208", ben.mhold, sizeof ben.mhold},       {"219", ben.reserve, sizeof ben.reserve},
                {"SUB", ben.sublibrary, sizeof ben.sublibrary},
                {"202", ben.expiry, sizeof ben.expiry},     {"229", ben.validFrom, sizeof ben.validFrom}};
    for (auto &r : rows)
        if (RCS_Get(&rec, r.tag, r.target, r.size) != 0) r.target[0] = 0;
    REC_Free(&rec);
    hold().bor_link = static_cast<int32_t>(borrower);
    return 0;
}

int HOLD_CheckSerialItem(long title, long itemSequence, int *serial) {
    long item = 0;
    int rc = UTL_GetMexId(title, itemSequence, &item);
    if (rc != 0) return rc;
    hold().itm_link = static_cast<int32_t>(item);
    // For an exact request the item number is all that is needed. *serial is not written on this
    // path, so the caller must set it beforehand.
    if (isY(hold().f220)) return 0;
    Record rec{};
    rc = readExternal("ITEMS", item, &rec);
    if (rc != 0) return rc;
    long abo = 0;
    if (RCS_GetLong(&rec, "ABO$L", &abo) != 0) abo = 0;
    REC_Free(&rec);
    if (abo != 0) {
        // An item that belongs to a subscription turns the request into an exact one, which
        // queueRequest later stores as kind "M".
        put(hold().f220, "Y");
        *serial = 1;
    } else if (itemSequence == 0) {
        long count = 0;
        rc = CIU_CountLinked("BIBLS", "ABO", title, nullptr, &count);
        if (rc == CIU_E_NO_FILE || rc == -142) rc = 0; // a title file without subscriptions
        if (rc < 0) return rc;
        if (count > 0) *serial = 1;
    }
    // Reading and counting may have changed the current file, so "ITEMS" is selected again for the
    // callers.
    return UTL_SetFile("ITEMS");
}

int HOLD_Present(long title, long item, long borrower, long *count) {
    *count = 0;
    std::vector<long> holds;
    int rc = currentHolds(title, item, borrower, &holds);
    // With no current hold the count stays 0 and the item need not be read.
    if (rc != 0 || holds.empty()) return rc;
    long first = 0;
    return countFitting(item, holds, count, &first);
}

int HOLD_NextFit(long title, long item, long *next) {
    *next = 0;
    int32_t borrower = 0;
    FixedField table[] = {{&borrower, 'N', 9, 0, "BOR$L", 0}, {nullptr, 0, 0, 0, nullptr, 0}};
    int rc = UTL_ReadRecFix("LOANS", item, table, nullptr);
    // Any failure to read the loan ends here with 0 and no hold named; only a missing loan record
    // lets the search go on.
    if (rc != 0 && rc != HOLD_E_NOT_FOUND) return 0;
    if (rc == 0 && borrower != 0) return 0;
    std::vector<long> holds;
    rc = currentHolds(title, item, 0, &holds);
    if (rc != 0 || holds.empty()) return rc;
    // The order of the hits is replaced by record number, so among several fitting holds the
    // lowest number is chosen.
    std::sort(holds.begin(), holds.end());
    long count = 0;
    return countFitting(item, holds, &count, next);
}

int HOLD_CheckPickup(long title, long item, long borrower, int *deleted) {
    *deleted = 0;
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    char query[128];
    std::snprintf(query, sizeof query, "(TID=%ld OR MID=%ld) AND BID=%ld", title, item, borrower);
    ResultSet set{};
    rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    rc = FND_Execute(query, &set);
    if (rc < 0) {
        SET_Free(&set);
        return rc;
    }
    long chosen = 0;
    // Copied before the set is freed, as the loop below reads records and selects files of its
    // own.
    std::vector<long> ids(set.ids.ids, set.ids.ids + set.ids.count);
    SET_Free(&set);
    // A single hold is taken whatever its status. With several, the first one with status "B" is
    // taken, and if none has it nothing is deleted.
    if (ids.size() == 1) {
        chosen = ids[0];
    } else {
        for (long id : ids) {
            Record h{};
            if (readExternal("HOLDS", id, &h) != 0) continue;
            bool filled = field(&h, "100") == "B";
            REC_Free(&h);
            if (filled) {
                chosen = id;
                break;
            }
        }
    }
    if (chosen == 0) return 0;
    Record rec{};
    rc = readExternal("HOLDS", chosen, &rec);
    if (rc != 0) return rc;
    // Deletes from the current file, which is "HOLDS" because the read just before selected it.
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec);
    REC_Free(&rec);
    if (rc == 0) *deleted = 1;
    return rc;
}

namespace {
// The hold of parent record number (title or item) with sequence: the hold whose queue number
// "SEQ" is the sequence, else the sequence-th hold listed under the parent (its "VOR" link).
int holdOfParent(const char *parent, long number, long sequence, long *id) {
    int rc = UTL_SetFile(parent);
    if (rc != 0) return rc;
    IdList ids{};
    if (LST_Alloc(&ids, 0) != 0) return -451;
    rc = UTL_GetLinkList(static_cast<uint32_t>(number), "VOR", nullptr, &ids);
    // After a failed list read the vector is built empty, so the count is not trusted and the list
    // can be freed before the result is tested.
    std::vector<long> listed(ids.ids, ids.ids + (rc >= 0 ? ids.count : 0));
    LST_Free(&ids);
    if (rc < 0) return rc;
    // The position used below is that in ascending record number: of holds 15, 9 and 30, sequence
    // 2 means 15.
    std::sort(listed.begin(), listed.end());
    if ((rc = UTL_SetFile("HOLDS")) != 0) return rc;
    bool anyNumbered = false;
    for (long hold : listed) {
        Record rec{};
        if (readExternal("HOLDS", hold, &rec) != 0) continue;
        long seq = 0;
        // A queue number of 0 is treated like a missing one.
        bool numbered = RCS_GetLong(&rec, "SEQ", &seq) == 0 && seq != 0;
        REC_Free(&rec);
        anyNumbered = anyNumbered || numbered;
        if (numbered && seq == sequence) {
            *id = hold;
            return 0;
        }
    }
    // Positions count only when no readable hold has a queue number. As soon as one has, a
    // sequence that matches none is not found, so the two ways of counting do not mix.
    if (!anyNumbered && sequence >= 1 && static_cast<size_t>(sequence) <= listed.size()) {
        *id = listed[static_cast<size_t>(sequence) - 1];
        return 0;
    }
    return HOLD_E_NOT_FOUND;
}
} // namespace

int HOLD_GetId(long title, long itemSequence, long holdSequence, FixedField *table, long *id) {
    *id = 0;
    hold().bib_link = static_cast<int32_t>(title);
    // Sequence 0 addresses the holds listed under the title; any other leads first to the item,
    // whose values go into table, and then to the holds under it.
    if (itemSequence == 0) return holdOfParent("BIBLS", title, holdSequence, id);
    long item = 0;
    int rc = CIU_ReadMexFix(title, itemSequence, &item, table);
    if (rc != 0) return rc;
    hold().itm_link = static_cast<int32_t>(item);
    return holdOfParent("ITEMS", item, holdSequence, id);
}

const char *HOLD_FilterQuery() {
    // The returned pointer leads into this string and is valid until the next call.
    static std::string query;
    query.clear();
    FixedField *table = HOLD_GetFix();
    // The lengths must be brought up to date first, since a length of 0 is what marks a filter
    // field as unused below.
    FIX_SetCurlen(table);
    for (const FilterRow &r : kFilter) {
        FixedField *row = FIX_FindTag(table, r.holdTag);
        if (row == nullptr || row->length == 0) continue;
        if (!query.empty()) query += " AND ";
        // Uses the tag of the item, not that of the hold: "210" with MAIN and "211" with 01 give
        // "SUB=MAIN AND A95=01".
        query += r.itemTag;
        query += "=";
        if (row->kind == 'N')
            query += std::to_string(*static_cast<int32_t *>(row->value));
        else
            query += static_cast<const char *>(row->value);
    }
    return query.c_str();
}

int HOLD_FilterItemset(ResultSet *items) {
    // The query serves here just to tell whether any filter is set; the items themselves are
    // compared by fits.
    if (HOLD_FilterQuery()[0] == 0) return 0;
    // The hold record's own filter values, compared with each item as the fit of a hold is.
    HoldRecord &h = hold();
    // Listed in the order of kFilter. An unset "214" becomes "0", which fits ignores.
    Wanted wanted = {h.f210, h.f211, h.f212, h.f213, std::to_string(h.f214), h.f215, h.f216,
                     h.f217, h.f218};
    int rc = 0;
    std::vector<int32_t> kept;
    for (uint32_t i = 0; rc >= 0 && i < items->ids.count; ++i) {
        Record itemRec{};
        if (readExternal("ITEMS", items->ids.ids[i], &itemRec) != 0) continue;
        if (fits(wanted, &itemRec)) kept.push_back(items->ids.ids[i]);
        REC_Free(&itemRec);
    }
    // The kept numbers are written back over the old ones in the same order; there can be no more
    // of them than before, so the list needs no new memory.
    items->ids.count = static_cast<uint32_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        items->ids.ids[i] = kept[i];
    return UTL_SetFile("ITEMS");
}

int HOLD_ScreenError(MessageHeader *header, const void *field, int number) {
    if (header == nullptr) return 0;
    std::snprintf(header->error_text, sizeof header->error_text, "%s", MSG_Text("C04", number));
    for (FixedField *row = HOLD_GetFix(); row->value != nullptr; ++row) {
        // The field is recognised by its address, so callers must pass a member of the hold record
        // and not a copy. Without a matching row that has a control, only the text is set and 0 is
        // returned.
        if (row->value == field && row->control_id != 0) {
            header->error_code = HOLD_WARNING;
            header->error_control_id = row->control_id;
            return HOLD_WARNING;
        }
    }
    return 0;
}

int HOLD_CheckForm(MessageHeader *header) {
    HoldRecord &h = hold();
    if (!validDate(h.f104)) return HOLD_ScreenError(header, h.f104, 118);
    if (!validDate(h.f103)) return HOLD_ScreenError(header, h.f103, 137);
    // Both dates have passed validDate by now, so comparing them as strings compares them as
    // dates. An equal start and end is allowed.
    if (std::strcmp(h.f103, h.f104) > 0) return HOLD_ScreenError(header, h.f104, 118);
    return 0;
}

int HOLD_Check(int web, long title, long itemSequence, long borrower, int *lines,
               DataBuffer *replyLines, char *name, char *barcode, char *override) {
    HoldRecord &h = hold();
    // Set before the first item read, because itemTable takes over the pointer when it is called.
    boundBarcode = barcode != nullptr ? barcode : scratchBarcode;
    defaultPeriod(false);
    int rc;
    if (itemSequence != 0) {
        long item = 0;
        rc = CIU_ReadMexFix(title, itemSequence, &item, itemTable());
        if (rc != 0) return rc;
        h.itm_link = static_cast<int32_t>(item);
    }
    h.bib_link = static_cast<int32_t>(title);
    rc = HOLD_ReadBen(borrower, web);
    if (rc != 0) return rc;
    if (name != nullptr) std::snprintf(name, 101, "%s", ben.name);
    if (override != nullptr) std::snprintf(override, 2, "%s", ben.override);
    // A missing permission is recorded as a line and the check goes on, so that the caller gets
    // all warnings together; an error return is kept for failures.
    if (!isY(ben.hold)) {
        rc = UTL_AddErrLine(108, nullptr);
        if (rc != 0) return rc;
    }
    int expire = CIU_CheckUserExpire(ben.expiry, ben.validFrom);
    if (expire < 0) return expire;
    rc = CIU_CheckUserLimit(1, borrower, ben.status, nullptr, ben.sublibrary);
    if (rc < 0) return rc;
    int dummy = 0;
    if (replyLines != nullptr) {
        rc = CIU_AddDeliquency(borrower, replyLines, lines != nullptr ? lines : &dummy);
        if (rc < 0 && rc != CIU_E_NO_FORM) return rc;
    }
    if (!isY(ben.mhold)) {
        // Looks at all holds of this borrower on the title, without regard to their dates.
        char query[96];
        std::snprintf(query, sizeof query, "TID=%ld AND BID=%ld", title, borrower);
        long count = 0;
        rc = CIU_CountFind("HOLDS", query, &count);
        if (rc < 0) return rc;
        if (count > 0 && (rc = UTL_AddErrLine(109, nullptr)) != 0) return rc;
    }
    // Must start at 0, as HOLD_CheckSerialItem leaves it alone for an exact request.
    int serial = 0;
    rc = HOLD_CheckSerialItem(title, itemSequence, &serial);
    if (rc != 0) return rc;
    // From here on items are read into the filter fields, so each way out below restores them.
    saveFilter();
    long available = 0;
    int side = itemSide(title, isY(h.f220) || serial, false, &available);
    if (side < 0) {
        restoreFilter();
        return side;
    }
    long present = 0;
    if (available != 0) {
        // Borrower 0 leaves nobody out, so the borrower's own current hold counts as well.
        rc = HOLD_Present(title, available, 0, &present);
        if (rc != 0) {
            restoreFilter();
            return rc;
        }
    }
    // "S" needs a free item that no current hold fits. If another hold fits it, the request would
    // have to wait, as "M" for an exact item or "V" for the title.
    const char *kind = available != 0 && present == 0 ? "S" : isY(h.f220) ? "M" : "V";
    put(h.f203, kind);
    // The saved filter: the request's, or the requested item's own values (read above).
    restoreFilter();
    if (side != 0) return side;
    // Lines added by the earlier steps turn an otherwise clean run into a warning; so do the
    // delinquency lines tested next.
    if (UTL_ErrInfoPresent() != 0) return HOLD_WARNING;
    if (lines != nullptr && *lines > 0) return HOLD_WARNING;
    return 0;
}

int HOLD_Create(int web, MessageHeader *header, long title, long itemSequence, long borrower,
                char *force) {
    HoldRecord &h = hold();
    if (header != nullptr) {
        // Returns 0 although nothing is placed; the caller has to look at header->error_code to
        // tell this from success.
        if (HOLD_CheckForm(header) != 0 || header->error_code != 0) return 0;
    } else {
        defaultPeriod(true);
    }
    // The pointer may still lead to the buffer of an earlier HOLD_Check, so it is set back before
    // any item is read.
    boundBarcode = scratchBarcode;
    saveFilter();
    int rc = HOLD_ReadBen(borrower, web);
    if (rc != 0) return rc;
    // A forced placement counts only for a borrower who may override warnings.
    bool forced = false;
    if (force != nullptr) {
        // A "Y" from a borrower without the override has no effect. Any other value is replaced by
        // his override flag, for which force needs room for two characters.
        if (force[0] == 'Y' && isY(ben.override)) forced = true;
        else if (force[0] != 'Y') std::snprintf(force, 2, "%s", ben.override);
    }
    h.bib_link = static_cast<int32_t>(title);
    int serial = 0;
    rc = HOLD_CheckSerialItem(title, itemSequence, &serial);
    if (rc != 0) return rc;
    long available = 0;
    // Unlike HOLD_Check, this scan applies the request's filter, so only fitting items can be
    // chosen.
    rc = itemSide(title, isY(h.f220) || serial, true, &available);
    if (rc == 0 && UTL_ErrInfoPresent() != 0) rc = HOLD_WARNING;
    if (rc < 0) return rc;
    // Forcing gets past warnings, which are positive; negative results have already ended the
    // placement.
    if (rc > 0 && !forced) return rc;
    h.bor_link = static_cast<int32_t>(borrower);
    long present = 0;
    if (available != 0) {
        rc = HOLD_Present(title, available, 0, &present);
        if (rc != 0) return rc;
    }
    // A free item goes to this hold only if no current hold fits it; otherwise the request joins
    // the queue.
    rc = available != 0 && present == 0 ? fillFromShelf(available)
                                        : queueRequest(title, itemSequence);
    if (rc != 0) return rc;
    rc = checkRecall();
    if (rc != 0) return rc;
    // The steps above have selected other files, and the insert works on the current one.
    rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    // Delayed until here because filling the hold and testing the recall use the item's values.
    // The stored filter must be the request's, and the lengths are computed from it next.
    restoreFilter();
    FixedField *table = HOLD_GetFix();
    FIX_SetCurlen(table);
    Record rec{};
    rc = FIX_CSInsertRecord(&rec, table, header, "NEW");
    // Taken before the record is released; the receipt below needs it.
    long created = static_cast<long>(rec.id);
    REC_Free(&rec);
    if (rc != 0) return rc;
    CIU_LastActivityDate(borrower, nullptr, nullptr);
    // An item assigned at once must be fetched: its storeroom receipt.
    if (std::strcmp(h.f100, "S") == 0 && created > 0)
        return HOLD_StoreroomReceipt(created, h.itm_link);
    return 0;
}
