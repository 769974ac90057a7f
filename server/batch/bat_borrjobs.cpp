// Borrower jobs of circulation: BLOCKDATE (overdue loans turned into a block-until date, "229"
// of the borrower's local record) and BORR_LIST (the borrowers of a sublibrary in the order of
// a borrower index).
//
// Selection table of BLOCKDATE (big-endian numbers, sorted as bytes on the borrower):
//   6 bytes: borrower 4, days overdue 2 (unsigned; more than 65535 days count as 65535)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/sorting.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

using namespace batcirc;

namespace {

// Two borrower jobs run inside borrowerJob, which opens the pool on the job's file, checks the
// right and closes the pool again. BLOCKDATE first walks the loans by due date into a packed byte
// table, sorts it by borrower, then lets blockPass work out one number of days per borrower and
// applyBlock store the date. BORR_LIST takes borrower numbers in index order, drops those that
// fail a test and exports the rest. Both lean on the current file in COMM, so helpers that switch
// to another file switch back before they return.
constexpr int RIGHT_CLI = 10;
constexpr int RIGHT_CRM = 12;
constexpr int MSG_SELECT = 160, MSG_OVERDUE = 181, MSG_MOVED = 194;
// This size must match the two putBE calls in blockdate and the offsets 0 and 4 that blockPass
// reads.
constexpr uint32_t ENTRY = 6;

std::string field(Record *rec, const char *ref, int size = 255) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

// Appends the low bytes of v, highest first, so that comparing bytes gives the numeric order: 300
// in two bytes becomes 01 2C.
void putBE(std::vector<uint8_t> &t, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reverses putBE: 01 2C gives 1 * 256 + 44 = 300.
uint32_t getBE(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// ---- BLOCKDATE ----

enum class Rule { None, Longest, Sum, Fixed };

// The running state for one borrower's entries. The initial id 0 makes applyBlock do nothing, so
// blockPass can call it before the first borrower has started.
struct Borrower {
    long id = 0;
    Rule rule = Rule::None;
    long days = 0;
};

// The rule of [Circulation] Blockdate, read for each borrower; the fixed rule's days at once.
int startBorrower(long id, Borrower *b) {
    *b = Borrower{};
    b->id = id;
    OwnedRecord rec;
    int rc = UTL_ReadBenPrm(id, nullptr, &rec.rec, nullptr, nullptr);
    // A positive result is turned negative, so blockPass gets a failure with one sign.
    if (rc != 0) return rc > 0 ? -rc : rc;
    const char *value = PAR_GetString(COMM.config_set, "Circulation", "Blockdate");
    std::string rule = value != nullptr ? value : "";
    // Only the first letter decides, and in upper case. An empty or other value leaves Rule::None
    // with 0 days, for which applyBlock writes nothing.
    char letter = rule.empty() ? ' ' : rule[0];
    if (letter == 'O') b->rule = Rule::Longest;
    else if (letter == 'S') b->rule = Rule::Sum;
    else if (letter == 'F') {
        b->rule = Rule::Fixed;
        std::string status = field(&rec.rec, "201", 2);
        const char *fixed = LENDER_GetStatusValue("BorrPeriod", COMM.sublibrary, status.c_str(), "FIXBLOCK");
        long days = fixed != nullptr ? std::atol(fixed) : 0;
        size_t colon = rule.find(':');
        // The number after the colon is used only when FIXBLOCK is missing or not positive: "F:14"
        // then gives 14 days.
        if (days <= 0 && colon != std::string::npos) days = std::atol(rule.c_str() + colon + 1);
        b->days = days > 0 ? days : 0;
    }
    return 0;
}

// Moves the borrower's block-until date to select + days when that is later; *moved counts.
int applyBlock(const Borrower &b, const std::string &select, long *moved) {
    if (b.days <= 0 || b.id <= 0) return 0;
    char until[DAT_MAXTEXT] = "";
    // When the date cannot be computed, the borrower is passed over and the job goes on.
    if (DAT_AddDays(6, 6, select.c_str(), until, static_cast<int>(b.days)) != 0) return 0;
    OwnedRecord bor;
    long local = 0;
    int rc = UTL_ReadBenPrm(b.id, nullptr, &bor.rec, &local, nullptr);
    if (rc != 0) return rc > 0 ? -rc : rc;
    std::string now = field(&bor.rec, "229", 8);
    // Both dates are compared as eight-character texts; a missing one becomes zeros, so that a
    // real date counts as later.
    if (now.empty()) now = "00000000";
    if (std::string(until) <= now) return 0;
    rc = UTL_SetFile("PERMS");
    OwnedRecord perm;
    // The date was tested on the record from UTL_ReadBenPrm, but it is stored in a freshly read
    // PERMS record whose number that call put into local.
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(local), &perm.rec);
    if (rc > 0) rc = BAT_E_NO_RECORD;
    if (rc == 0) rc = RCS_Put(&perm.rec, "229", until);
    if (rc == 0) rc = UTL_UpdateRecord(&perm.rec);
    // LOANS becomes current again whether or not the update worked.
    UTL_SetFile("LOANS");
    if (rc != 0) return rc > 0 ? -rc : rc;
    ++*moved;
    return 0;
}

// Works on runs of equal borrower numbers, so the table must be sorted. Loans 3, 10 and 5 days
// overdue give 10 days under Longest and 18 under Sum. When BAT_Yield stops the loop, the borrower
// in hand is still applied with the entries read so far.
int blockPass(const std::vector<uint8_t> &table, const std::string &select, long *loans, long *moved) {
    Borrower current;
    for (size_t at = 0; at < table.size(); at += ENTRY) {
        if (BAT_Yield() < 0) break;
        long id = static_cast<long>(getBE(&table[at], 4));
        long days = static_cast<long>(getBE(&table[at + 4], 2));
        // Loans without a readable borrower carry number 0; they are neither counted nor applied.
        if (id == 0) continue;
        ++*loans;
        if (id != current.id) {
            int rc = applyBlock(current, select, moved);
            if (rc == 0) rc = startBorrower(id, &current);
            if (rc != 0) return rc;
        }
        // The fixed rule has no branch here because startBorrower has already set its days.
        if (current.rule == Rule::Longest && days > current.days) current.days = days;
        else if (current.rule == Rule::Sum) current.days += days;
    }
    // No further entry follows the last borrower to trigger the write, so it happens here.
    return applyBlock(current, select, moved);
}

int blockdate(BatchParmList *command) {
    std::string sublib = sublibParam(command);
    char select[DAT_MAXTEXT + 8] = "";
    // The text serves as index key, as date for DAT_Diff and as base of the new date, so only
    // eight characters are accepted.
    if (BAT_ReadDate(command, "SELECT", select, 1) != 0 || std::strlen(select) != 8) return BAT_E_PARAM;
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name, sublib.c_str(), select).c_str(), 0);
    ApplDictIndex *index = listIndex("DDT");
    if (index == nullptr) return BAT_E_PARAM;
    std::vector<uint8_t> end;
    int rc = indexKey(index, select, &end);
    if (rc != 0) return rc;
    SublibScope scope(sublib.c_str());
    // A start key of zero bytes, as long as the end key, begins the walk at the lowest possible
    // key.
    std::vector<uint8_t> start(end.size(), 0), table;
    rc = walkIndex(index, start, &end, [&](uint32_t, Record *loan) {
        if (BAT_TestSub(loan, "SUB", COMM.sublibrary) != 0) return 0;
        if (field(loan, "100", 1) == "C") return 0;
        long days = 0;
        std::string due = field(loan, "103", 8);
        // Loans due after the selected date or with an unreadable due date add no entry. A
        // difference of 0 is kept: it adds no days, yet is enough for the fixed rule to apply.
        if (DAT_Diff(6, 6, due.c_str(), select, &days) != 0 || days < 0) return 0;
        long borrower = 0;
        if (RCS_GetLong(loan, "BOR$L", &borrower) != 0) borrower = 0;
        putBE(table, static_cast<uint32_t>(borrower), 4);
        // Without the cap, 70000 days would wrap to 4464 in two bytes.
        putBE(table, static_cast<uint32_t>(days > 65535 ? 65535 : days), 2);
        return 0;
    });
    if (rc != 0) return rc;
    if (!table.empty()) {
        // The key is the four borrower bytes only. The order of one borrower's entries does not
        // matter to a maximum or a sum.
        rc = SRT_Table(table.data(), static_cast<uint32_t>(table.size() / ENTRY), ENTRY, 0, 4, 1, 2);
        if (rc != 0) return rc;
    }
    BAT_MsgLog(select, MSG_SELECT);
    long loans = 0, moved = 0;
    rc = blockPass(table, select, &loans, &moved);
    // Both counts are logged even if the pass failed part-way, and its result is returned
    // afterwards.
    BAT_MsgLog(BAT_Format("%ld", loans).c_str(), MSG_OVERDUE);
    BAT_MsgLog(BAT_Format("%ld", moved).c_str(), MSG_MOVED);
    return rc;
}

// ---- BORR_LIST ----

// Whether one of the borrower's addresses ("ADR" links) has the address type; the borrower
// file is current again afterwards.
bool hasAddressType(uint32_t borrower, const std::string &type) {
    IdList list{};
    bool found = false;
    // The links are fetched while the borrower file is still current, before ADDRS takes its
    // place.
    if (UTL_GetLinkList(borrower, "ADR", nullptr, &list) == 0 && UTL_SetFile("ADDRS") == 0)
        for (uint32_t i = 0; i < list.count && !found; ++i) {
            OwnedRecord adr;
            if (UTL_ReadRecord(static_cast<uint32_t>(list.ids[i]), &adr.rec) == 0)
                found = field(&adr.rec, "110", 2) == type;
        }
    LST_Free(&list);
    // Needed because borrList next hands COMM.current_file to FND_RecFilter.
    UTL_SetFile("USERS");
    return found;
}

int borrList(BatchParmList *command, BatchReply *reply, const char *language) {
    std::string sublib = sublibParam(command);
    // Each buffer is one character longer than the maximum passed to BAT_ParmCopy, for the closing
    // zero.
    char mode[11], addrType[3], opacNote[2], sort[4];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "ADDRTYPE", addrType, nullptr, 2, 0);
    BAT_ParmCopy(command, "OPACNOTE", opacNote, nullptr, 1, 0);
    BAT_ParmCopy(command, "SORT", sort, BAT_ParmDefault(command, "SORT"), 3, 1);
    if (sort[0] == '\0') std::snprintf(sort, sizeof sort, "BAR");

    IdList list{};
    if (LST_Alloc(&list, COMM.max_results > 0 ? COMM.max_results : 0) != 0) return BAT_E_MEMORY;
    // Frees the list at each of the returns below.
    struct Free {
        IdList *l;
        ~Free() { LST_Free(l); }
    } freeList{&list};
    int rc = IDX_GetList(COMM.current_file, sort, "", &list, nullptr);
    if (rc < 0) return rc;
    // With no borrowers the job ends well before an output file is named, so the reply stays
    // untouched.
    if (list.count == 0) return 0;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    char format[BAT_VALUE_MAX + 1];
    BAT_ParmCopy(command, "FORMAT", format, BAT_ParmDefault(command, "FORMAT"), BAT_VALUE_MAX, 0);
    if (format[0] == '\0') std::snprintf(format, sizeof format, "BORLIST");
    rc = XPRT_Open(path, format);
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    std::string lang = language;
    XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    std::string filter = BAT_Param(command, "FILTER");
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SORT=%s\nADDRTYPE=%s OPACNOTE=%s FILTER=%s",
                          COMM.current_pool->name, sublib.c_str(), sort, addrType, opacNote,
                          filter.c_str())
                   .c_str(),
               0);
    XPRT_PageHead(format, nullptr);
    XPRT_TagOpen("REPLIST");
    COMM.list_record_no = 0;
    COMM.list_record_count = 0;
    int walk = 0;
    bool first = true;
    for (uint32_t i = 0; i < list.count; ++i) {
        // Stopping here leaves walk at 0, so the report is closed normally with the borrowers
        // written so far.
        if (BAT_Yield() < 0) break;
        uint32_t id = static_cast<uint32_t>(list.ids[i]);
        OwnedRecord bor;
        if (UTL_ReadBenPrm(id, nullptr, &bor.rec, nullptr, sublib.c_str()) != 0) continue;
        if (BAT_TestSub(&bor.rec, "HSB", sublib.c_str()) != 0) continue;
        if (opacNote[0] == 'Y' && field(&bor.rec, "203", 100).empty()) continue;
        // This test reads further records from another file, so it comes after those that need
        // only the borrower record.
        if (addrType[0] != '\0' && !hasAddressType(id, addrType)) continue;
        if (!filter.empty() && FND_RecFilter(COMM.current_file, filter.c_str(), &bor.rec) != 0) continue;
        // Counted after the tests, so skipped borrowers leave no gaps in the numbering.
        ++COMM.list_record_no;
        walk = XPRT_Record(static_cast<int32_t>(id), &bor.rec, format);
        if (walk < 0) break;
        walk = 0;
        if (first) {
            char none[1] = "";
            // Set once, after the first record, so that record is still written without the
            // option.
            XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
            first = false;
        }
    }
    int closed = XPRT_Close();
    // The report is closed after a failure too, and a failed record takes precedence over the
    // result of closing.
    return walk < 0 ? walk : closed;
}

// A failed open returns before there is a pool to close. After a successful one the pool is closed
// even when the right is missing and the job never ran.
template <typename Job> int borrowerJob(BatchParmList *command, const char *type, int right, Job job) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, type, language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, right);
    if (rc == 0) rc = job(language);
    BAT_PoolClose();
    return rc;
}

} // namespace

int BAT_Blockdate(BatchParmList *command, BatchReply *) {
    return borrowerJob(command, "LOANS", RIGHT_CRM, [&](const char *) { return blockdate(command); });
}

int BAT_BorrList(BatchParmList *command, BatchReply *reply) {
    // USERS must be current from the start, since borrList passes COMM.current_file to the index
    // and filter calls.
    return borrowerJob(command, "USERS", RIGHT_CLI,
                       [&](const char *language) { return borrList(command, reply, language); });
}
