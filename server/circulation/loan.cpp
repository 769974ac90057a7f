// The loan library (loan.h).
#include "server/circulation/loan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/circulation_flags.h"
#include "server/codecs/fixed.h"
#include "server/codecs/gen/fix.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/record_prep.h"
#include "server/records/rec_store.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/hold.h"
#include "server/circulation/lcal.h"
#include "server/services/util/dsp.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// Longest text handed over with a note, process or transfer flag, without its terminator.
constexpr size_t kNoteMax = 254;

// The item fields that the loan and the return read.
struct Item {
    // Each array is one byte longer than the width that itemTable gives for it; change both
    // together.
    char status[3];     // A95
    char sublibrary[6]; // SUB
    char a87[6];        // A87
    char process[3];    // A97
    char note[201];     // A94
};
// Shared by the loan and the return. itemTable points into it, so it must be cleared before each
// item is read, or texts of the item before could remain.
Item item{};

// Blanks that the fixed-width read leaves at the end of the item's texts.
void trimItem() {
    for (char *text : {item.status, item.sublibrary, item.a87, item.process, item.note}) {
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ')
            text[--n] = 0;
    }
}

// The table is static and rebuilt on each call. The row with a null value marks its end.
FixedField *itemTable() {
    static FixedField table[6];
    table[0] = {item.status, 'X', 2, 0, "A95", 0};
    table[1] = {item.sublibrary, 'X', 5, 0, "SUB", 0};
    table[2] = {item.a87, 'X', 5, 0, "A87", 0};
    table[3] = {item.process, 'X', 2, 0, "A97", 0};
    table[4] = {item.note, 'X', 200, 0, "A94", 0};
    table[5] = {nullptr, 0, 0, 0, nullptr, 0};
    return table;
}

// The borrower fields that the loan reads (global record joined with the local one).
struct Borrower {
    char status[3];     // 201
    char f200[3];       // 200
    char sublibrary[6]; // SUB of the local record
    char override[2];   // 206
    char birth[9];      // 105
};

// The note text of the running return.
std::string noteText;

// Takes the size from the array, so longer values are cut and the text is always terminated; null
// gives an empty text.
template <size_t N> void put(char (&target)[N], const char *value) {
    std::snprintf(target, N, "%s", value != nullptr ? value : "");
}

std::string nowHour() { return DAT_Sysdate("HHMI"); }

bool isY(const char *v) { return v != nullptr && v[0] == 'Y'; }

// The width is capped at 254 and one is added for the terminator. Trailing blanks are removed, so
// the result can be compared with plain codes such as "A".
std::string field(Record *rec, const char *tag, int width) {
    return RCS_Text(rec, tag, (width > 254 ? 254 : width) + 1, RCS_TRIM_END);
}

// One shared structure behind LOAN_GetRec: the loan, the return and the renewal check all fill it,
// and LOAN_InitRec resets it for each of them.
LoanRecord &loan() { return *LOAN_GetRec(); }

// Reads the item's loan record (external form) into rec: 0, 1 when it has none, or a failure.
int readLoanRecord(long id, Record *rec) {
    // A loan record has the number of its item, so the item number is enough to find it. "LOANS"
    // stays the current file afterwards.
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), rec);
    if (rc == UTL_E_NOT_STORED) return 1;
    return rc;
}

// The process status's text: code from column 1, its description from column 6.
std::string processText(const char *code) {
    // Starts empty, so a code without a table entry yields the code alone.
    char description[UTL_TABENTRY_SIZE] = "";
    UTL_GetTabentry("ITEM-PROCESS-STATUS", code, description, sizeof description);
    char text[kNoteMax + 1];
    std::snprintf(text, sizeof text, "%-5s%s", code, description);
    return text;
}

// The sublibrary of the loan's parameter tables: the item's own, else the current one.
const char *tableSublibrary() {
    return item.sublibrary[0] != 0 ? item.sublibrary : COMM.sublibrary;
}

// Positive results of the collector are dropped, which lets callers treat any value other than 0
// as a failure.
int addLine(int number, const char *value) {
    int rc = UTL_AddErrLine(number, value);
    return rc < 0 ? rc : 0;
}

// Puts the collected lines into the caller's list (default table form).
void flushLines(DataBuffer *lines, int *count) {
    int n = 0;
    if (lines != nullptr) {
        UTL_FlushErrInfo(lines, &n, nullptr);
    } else {
        // The collector needs a buffer even when the caller wants no lines; the scratch one is
        // released at once and the count is still reported.
        DataBuffer scratch{};
        UTL_FlushErrInfo(&scratch, &n, nullptr);
        MEM_DataFree(&scratch);
    }
    if (count != nullptr) *count = n;
}

int countHolds(const char *query, long *count) {
    int rc = CIU_CountFind("HOLDS", query, count);
    return rc < 0 ? rc : 0;
}

// The checks of a loan, in their order. force "Y" ends after the current-loan checks.
int loanChecks(long borrower, long bib, long itemId, const Borrower &ben, Record *current,
               bool hasCurrent, bool forced, char *override, DataBuffer *errorLines,
               int *errorCount) {
    // Starts the collection of lines for this loan. Most checks add a line and go on, so that the
    // desk sees all reasons together; the lines are counted and handed over at the end.
    UTL_OpenErrInfo("C04");
    CIRF_Set(LOAN_FLAG_ENABLED, nullptr);
    if (override != nullptr) std::snprintf(override, 2, "%s", ben.override);
    if (item.note[0] != 0) CIRF_Set(LOAN_FLAG_NOTE, item.note);
    if (item.process[0] != 0) CIRF_Set(LOAN_FLAG_PROCESS, processText(item.process).c_str());
    int rc = 0;
    // An item without a loan record has an empty status and passes the three cases below.
    std::string status = hasCurrent ? field(current, "100", 1) : "";
    if (status == "A") {
        CIRF_Set(LOAN_FLAG_ON_LOAN, nullptr);
        rc = addLine(140, nullptr);
    } else if (status == "C") {
        // A claimed loan sets its flag but adds no line, so it does not stop a new loan; loanItem
        // then moves the earlier loan to the history.
        CIRF_Set(LOAN_FLAG_CLAIMED, nullptr);
    } else if (status == "L") {
        CIRF_Set(LOAN_FLAG_LOST, nullptr);
        rc = addLine(141, nullptr);
    }
    if (rc != 0) return rc;
    if (forced) {
        // Asked before flushLines hands the collected lines over. A line here means the item is on
        // loan or lost, and force "Y" does not override that.
        int any = UTL_ErrInfoPresent();
        flushLines(errorLines, errorCount);
        return any != 0 ? LOAN_OVERRIDE_REFUSED : 0;
    }
    const char *sub = tableSublibrary();
    if (std::strcmp(item.status, "lo") == 0) {
        CIRF_Set(LOAN_FLAG_LOST, nullptr);
        if ((rc = addLine(139, item.status)) != 0) return rc;
    }
    const char *lend = LENDER_GetStatusValue("ItemPermission", sub, item.status, "LOAN");
    // The permission must be given: a missing value is not "Y" and adds the line just as "N" does.
    if (!isY(lend) && (rc = addLine(115, item.status)) != 0) return rc;
    const char *age = LENDER_GetStatusValue("ItemPermission", sub, item.status, "AGE");
    int minimum = age != nullptr ? std::atoi(age) : 0;
    // Tested only with a minimum above 0 and a known birth date. With minimum 18 and an age of 16
    // the line carries "16(18)".
    if (minimum > 0 && ben.birth[0] != 0 && std::strcmp(ben.birth, "00000000") != 0) {
        char years[16] = "";
        if (DAT_Age(6, ben.birth, years) >= 0 && years[0] != 0 && std::atoi(years) < minimum) {
            char text[40];
            std::snprintf(text, sizeof text, "%s(%d)", years, minimum);
            if ((rc = addLine(123, text)) != 0) return rc;
        }
    }
    // The combined key needs two characters from each status; with a shorter one the pair is not
    // checked.
    if (std::strlen(item.status) == 2 && std::strlen(ben.status) == 2) {
        std::string key = std::string(item.status) + ben.status;
        const char *both = LENDER_GetParmValue("ItemPermission", sub, key.c_str(), "LOAN");
        // The opposite default to the item's own permission: only an explicit "N" for the pair
        // adds a line, and a missing value lets the loan pass.
        if (both != nullptr && both[0] == 'N') {
            std::string pair = std::string(item.status) + "+" + ben.status;
            if ((rc = addLine(148, pair.c_str())) != 0) return rc;
        }
    }
    // Only a negative result ends the checks here; a positive one is replaced by the hold count
    // below.
    rc = CIU_CheckUserLimit(0, borrower, ben.status, item.status, sub);
    if (rc < 0) return rc;
    std::string now = DAT_Today();
    char query[256];
    // Counts holds of other borrowers on this very item with status B or S whose EHD is today or
    // later.
    std::snprintf(query, sizeof query,
                  "(MID=%ld AND EHD>=%s AND (STS=%s OR STS=%s)) NOT BID=%ld", itemId,
                  now.c_str(), "B", "S", borrower);
    long onHold = 0;
    rc = countHolds(query, &onHold);
    if (rc == 0 && onHold > 0) {
        CIRF_Set(LOAN_FLAG_ON_HOLD, nullptr);
        rc = addLine(156, nullptr);
    } else if (rc == 0) {
        // Reached when no such hold exists. A borrower with an own hold on the title or the item
        // is not stopped by the waiting holds of others; HOLD_Present is asked only when there is
        // none.
        std::snprintf(query, sizeof query, "(TID=%ld OR MID=%ld) AND BID=%ld", bib, itemId,
                      borrower);
        long own = 0;
        rc = countHolds(query, &own);
        if (rc == 0 && own == 0) {
            long others = 0;
            rc = HOLD_Present(bib, itemId, borrower, &others);
            if (rc == 0 && others > 0) rc = addLine(127, nullptr);
        }
    }
    // The lines are handed over even when a hold count failed, but the failure is then the result.
    // Otherwise one line is enough for LOAN_WARNING, which makes loanItem stop before it writes
    // anything.
    int any = UTL_ErrInfoPresent();
    flushLines(errorLines, errorCount);
    if (rc != 0) return rc;
    return any != 0 ? LOAN_WARNING : 0;
}

int readBorrower(long borrower, Borrower *ben) {
    Record rec{};
    // One read gives the fields of both the global and the local record. They are copied into ben,
    // so the record can be freed before returning.
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec, nullptr, nullptr);
    if (rc != 0) return rc;
    *ben = Borrower{};
    put(ben->status, field(&rec, "201", 2).c_str());
    put(ben->f200, field(&rec, "200", 2).c_str());
    put(ben->sublibrary, field(&rec, "SUB", 5).c_str());
    put(ben->override, field(&rec, "206", 1).c_str());
    put(ben->birth, field(&rec, "105", 8).c_str());
    REC_Free(&rec);
    return 0;
}

// Fills the loan structure for a new loan of the item.
int fillLoan(long borrower, long bib, long itemId, long routing, const int *loanDays,
             const Borrower &ben) {
    // Clears the shared structure, so the links that loanItem set earlier have to be set again
    // below.
    LOAN_InitRec();
    LoanRecord &l = loan();
    l.itm_link = static_cast<int32_t>(itemId);
    l.bor_link = static_cast<int32_t>(borrower);
    l.rtl_link = static_cast<int32_t>(routing);
    put(l.a87, item.a87);
    // The borrower's sublibrary, not the item's, is stored as the loan's and chooses the calendar
    // for the due date. It must be set before the LCAL calls below.
    put(l.sub_library, ben.sublibrary[0] != 0 ? ben.sublibrary : COMM.sublibrary);
    put(l.f110, item.status);
    put(l.f111, ben.status);
    put(l.f100, "A");
    put(l.f101, DAT_Today().c_str());
    put(l.f102, nowHour().c_str());
    if (loanDays != nullptr && *loanDays > 0) {
        // A copy, because LCAL_NextOpened counts up the days for each closed day that it skips.
        int days = *loanDays;
        char due[9] = "";
        if (LCAL_NextOpened(due, l.sub_library, &days) == nullptr) return LCAL_BAD_RULE;
        put(l.f103, due);
        put(l.f104, "0000");
    } else {
        // Without a given number of days the "Period" rules decide. Waiting holds of others select
        // kind 2, the "LOANHOLD=" half of the rule, in place of the ordinary one.
        long others = 0;
        int rc = HOLD_Present(bib, itemId, borrower, &others);
        if (rc != 0) return rc;
        char due[9] = "", hour[5] = "";
        LCAL_GetDueDate(l.sub_library, ben.status, item.status, due, hour, others > 0 ? 2 : 1);
        put(l.f103, due);
        put(l.f104, hour);
    }
    put(l.f200, ben.f200);
    put(l.f201, "L");
    return 0;
}

// Writes a copy of content to "LOANH": over record id, or as a new record when id is 0. The caller
// keeps its own record and must still free it.
int storeHistory(Record *content, uint32_t id) {
    int rc = UTL_SetFile("LOANH");
    if (rc != 0) return rc;
    Record copy{};
    rc = LOAN_Copy(&copy, content);
    if (rc != 0) return rc;
    copy.id = id;
    if (id != 0) {
        rc = UTL_UpdateRecord(&copy);
    } else {
        // Taken after UTL_SetFile, which made "LOANH" the current file; taken earlier they would
        // name the caller's file.
        DataDictPool *pool = COMM.current_pool->dd_pool;
        DataDictFile *file = COMM.current_file->dd_file;
        rc = REC_Prepare(pool, file, &copy, 'N');
        // A positive result of REC_Prepare is not a failure and must not block the insert.
        if (rc > 0) rc = 0;
        if (rc == 0) rc = REC_Insert(pool, file, &copy);
    }
    REC_Free(&copy);
    return rc;
}

// The item's history records, newest first (the lowest record number holds the newest).
int historyList(long itemId, std::vector<long> *ids) {
    ids->clear();
    // The links hang on the item record, so "ITEMS" becomes the current file; LOAN_Hist therefore
    // selects "LOANH" again before each access.
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    IdList list{};
    rc = UTL_GetLinkList(static_cast<uint32_t>(itemId), "LNH", nullptr, &list);
    if (rc >= 0)
        for (uint32_t i = 0; i < list.count; ++i)
            ids->push_back(list.ids[i]);
    LST_Free(&list);
    if (rc < 0) return rc;
    // LOAN_Hist writes the newest entry into the lowest number, so ascending numbers mean newest
    // first.
    std::sort(ids->begin(), ids->end());
    return 0;
}

// Collects the notes of one return, a line each, and sets the flag again with the whole text each
// time. returnItem empties noteText first, or the notes of the return before would show up.
void addNote(const std::string &text) {
    if (text.empty()) return;
    if (!noteText.empty()) noteText += "\n";
    noteText += text;
    // Cut to the flag's limit; the notes added first are the ones that remain.
    if (noteText.size() > kNoteMax) noteText.resize(kNoteMax);
    CIRF_Set(RETURN_FLAG_NOTE, noteText.c_str());
}

// The sublibrary's name from its line of the sublibrary table: the value of the user's
// language, else the line's first part.
std::string sublibraryName(const char *code) {
    char language[8] = "";
    GTX_GetLanguage(language);
    const char *value = language[0] != 0 ? LENDER_GetParmValue("SUBLIB", "", code, language) : "";
    if (value == nullptr || value[0] == 0) value = LENDER_GetParmValue("SUBLIB", "", code, nullptr);
    return value != nullptr ? value : "";
}

// True for null, for an empty text and for the given zero form, "00000000" for a date or "0000"
// for an hour.
bool blank(const char *text, const char *zeros) {
    return text == nullptr || text[0] == 0 || std::strcmp(text, zeros) == 0;
}

} // namespace

int LOAN_Copy(Record *target, const Record *source) {
    if (target->buffer != nullptr) REC_Free(target);
    // The buffer gets the full record length and not the source's, which leaves room for fields
    // added later, as LOAN_Hist does. A target that already holds a buffer is freed first, so
    // target must be a zeroed or valid record.
    int rc = REC_Init(target, REC_MaxRecLen(), source->form);
    if (rc != 0) return rc;
    return REC_Copy(target, source);
}

int LOAN_QuitEntry(Record *loanRec, DataBuffer *lines, int *count) {
    // The form and the list work on the current file, so "LOANS" is selected and the caller's file
    // put back before returning.
    ApplDictFile *caller = COMM.current_file;
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetListForm("QUITLOAN");
    if (form == nullptr) {
        COMM.current_file = caller;
        return LOAN_E_NO_FORM;
    }
    int written = 0;
    rc = FRM_RecList(lines, form, loanRec, &written, ' ');
    // Adds one to the caller's count however many lines the form wrote, so count must be set
    // before the call.
    if (rc >= 0 && count != nullptr) *count += written != 0 ? 1 : 0;
    COMM.current_file = caller;
    return rc < 0 ? rc : 0;
}

namespace {

// A loan's or a return's changes (the loan record and the item's history, the loan counters,
// a hold picked up, the borrower's activity date) as one group of the storage engine: their
// journal entries go in one write and each block they change is written once, when the group
// ends before the answer, where a pool that writes through would write an entry and a block
// for every change (a loan rewrites some blocks three times). A group's end that cannot write
// is the result.
template <typename Work>
int asOneGroup(Work work) {
    // The name is taken before the work runs, so begin and end name the same pool even if the work
    // selects another file.
    const char *pool = COMM.current_pool != nullptr && COMM.current_pool->dd_pool != nullptr
                           ? COMM.current_pool->dd_pool->name
                           : nullptr;
    if (pool == nullptr) return work();
    DBM_GroupBegin(pool);
    int rc = work();
    int written = DBM_GroupEnd(pool);
    // The group is ended after a failed work too. The work's own result goes first, and an error
    // of the end is returned only when the work gave 0.
    return rc == 0 && written < 0 ? written : rc;
}

// Reads borrower and item, runs the checks, saves a claimed loan to the history, stores the new
// loan and then does what follows from it: charge, receipt line, counters, holds and activity
// date. Everything that can refuse the loan comes before the first write.
int loanItem(long borrower, const char *key, long routing, const int *loanDays, long *bib,
             long *sequence, const char *force, char *override, DataBuffer *loanLines,
             int *loanCount, DataBuffer *errorLines, int *errorCount) {
    if (errorCount != nullptr) *errorCount = 0;
    if (loanCount != nullptr) *loanCount = 0;
    loan().bor_link = static_cast<int32_t>(borrower);
    if (borrower == 0) return LOAN_E_NOT_FOUND;
    Borrower ben{};
    int rc = readBorrower(borrower, &ben);
    if (rc != 0) return rc;
    item = Item{};
    long title = 0, seq = 0, itemId = 0;
    rc = CIU_FindMexFix(key, &title, &seq, &itemId, itemTable());
    // Given its own code, so that a caller can tell an unknown item from an unknown borrower.
    if (rc == LOAN_E_NOT_FOUND) return LOAN_ITEM_NOT_FOUND;
    if (rc != 0) return rc;
    trimItem();
    if (bib != nullptr) *bib = title;
    if (sequence != nullptr) *sequence = seq;
    loan().itm_link = static_cast<int32_t>(itemId);

    Record current{};
    rc = readLoanRecord(itemId, &current);
    if (rc < 0) return rc;
    // 0 means a record exists and is updated later, also when its loan was returned long ago; 1
    // means the item was never lent and gets a new record.
    bool hasCurrent = rc == 0;
    // Whether a loan may be forced is the desk's decision (it offers the override only to a
    // borrower whose permission allows it): a forced loan runs only the current-loan checks.
    char mode = force != nullptr ? force[0] : 0;
    rc = loanChecks(borrower, title, itemId, ben, &current, hasCurrent, mode == 'Y', override,
                    errorLines, errorCount);
    // Mode "C" ends here after the full checks, with nothing written.
    if (rc != 0 || mode == 'C') {
        REC_Free(&current);
        return rc;
    }
    // The receipt line needs its form: without it nothing is written.
    if (loanLines != nullptr) {
        UTL_SetFile("LOANS");
        if (FRM_GetListForm("QUITLOAN") == nullptr) {
            REC_Free(&current);
            return LOAN_E_NO_FORM;
        }
    }
    // A claimed loan lent again keeps the earlier borrower's loan in the item's history.
    if (hasCurrent && field(&current, "100", 1) == "C") {
        // Must run before the record is overwritten below. Today and the present hour stand as the
        // return date and hour of the earlier loan.
        rc = LOAN_Hist(&current, DAT_Today().c_str(), nowHour().c_str());
        if (rc != 0) {
            REC_Free(&current);
            return rc;
        }
    }
    rc = fillLoan(borrower, title, itemId, routing, loanDays, ben);
    // Selected again, because the history and the hold check in between may leave another file
    // current.
    if (rc == 0) rc = UTL_SetFile("LOANS");
    if (rc != 0) {
        REC_Free(&current);
        return rc;
    }
    const char *event = routing != 0 ? "ROUT" : "LOAN";
    Record rec{};
    if (hasCurrent) {
        // Ownership of the buffer moves to rec; current is emptied so that it is not freed twice.
        rec = current;
        current = Record{};
        rc = FIX_StoreRecord(&rec, LOAN_GetFix(), 'U', nullptr, event, false);
    } else {
        // The new record takes the item's number, on which readLoanRecord relies.
        rec.id = static_cast<uint32_t>(itemId);
        rc = FIX_StoreRecord(&rec, LOAN_GetFix(), 'N', nullptr, event, false);
    }
    if (rc != 0) {
        REC_Free(&rec);
        return rc;
    }
    CIRF_Set(LOAN_FLAG_MAG_MEDIA, nullptr);
    int fee = CSH_ItemCharge(borrower, title, item.status, "LOAN");
    // The receipt line is made only after a charge that gave 0, and its failure is kept in the
    // same variable.
    if (fee == 0 && loanLines != nullptr) fee = LOAN_QuitEntry(&rec, loanLines, loanCount);
    // The loan is already stored here, so the counters are raised whatever the charge returned;
    // its result is passed on only after the record is freed.
    CIU_IncCounter(&rec);
    REC_Free(&rec);
    if (fee != 0) return fee;
    int deleted = 0;
    // Runs after the loan is stored, so a refused loan leaves the borrower's holds untouched.
    rc = HOLD_CheckPickup(title, itemId, borrower, &deleted);
    if (rc != 0) return rc;
    CIU_LastActivityDate(borrower, nullptr, nullptr);
    return 0;
}

} // namespace

int LOAN_LoanItem(long borrower, const char *key, long routing, const int *loanDays, long *bib,
                  long *sequence, const char *force, char *override, DataBuffer *loanLines,
                  int *loanCount, DataBuffer *errorLines, int *errorCount) {
    return asOneGroup([&] {
        return loanItem(borrower, key, routing, loanDays, bib, sequence, force, override,
                        loanLines, loanCount, errorLines, errorCount);
    });
}

// Puts a finished loan in first place of the item's history, at most keep records long. With keep
// 3 and records 10 and 11, the content of 11 goes into a new record, that of 10 into 11, and the
// new entry into 10. With three records already there the oldest content is overwritten.
int LOAN_Hist(Record *loanRec, const char *returnDate, const char *returnHour) {
    // An installation without the history file keeps none, and this is not an error.
    if (UTL_FindFile("LOANH") == nullptr) return 0;
    long keep = PAR_GetInt(PAR_MAINSET, "Limits", "LoanHistory");
    // A missing or zero limit still keeps the latest loan.
    if (keep <= 0) keep = 1;
    long itemId = 0;
    // The link names the item; without one the record's own number serves, since a loan record has
    // its item's number.
    if (RCS_GetLong(loanRec, "ITM$L", &itemId) != 0 || itemId == 0) itemId = loanRec->id;
    std::vector<long> ids;
    int rc = historyList(itemId, &ids);
    if (rc != 0) return rc;
    long k = static_cast<long>(ids.size());
    // Records beyond the limit (kept from a higher one) go, oldest first: with the new entry
    // the item then holds the limit's number.
    while (k > keep) {
        Record extra{};
        rc = UTL_SetFile("LOANH");
        // The list is newest first, so its last number holds the oldest entry. With keep 3 and
        // five records, ids[4] and then ids[3] are deleted.
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(ids[k - 1]), &extra);
        if (rc == 0) rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &extra);
        REC_Free(&extra);
        if (rc != 0) return rc;
        ids.pop_back();
        --k;
    }
    if (k > 0) {
        // Shift the contents one place along from the end; the oldest beyond the limit goes.
        if (k < keep) {
            Record last{};
            rc = UTL_SetFile("LOANH");
            if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(ids[k - 1]), &last);
            if (rc == 0) rc = storeHistory(&last, 0);
            REC_Free(&last);
            if (rc != 0) return rc;
        }
        // Runs from the end towards the front, because each record must be copied to the next one
        // before its own content is replaced.
        for (long i = k - 2; i >= 0; --i) {
            Record older{};
            rc = UTL_SetFile("LOANH");
            if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(ids[i]), &older);
            if (rc == 0) rc = storeHistory(&older, static_cast<uint32_t>(ids[i + 1]));
            REC_Free(&older);
            if (rc != 0) return rc;
        }
    }
    Record copy{};
    rc = LOAN_Copy(&copy, loanRec);
    // The return date and hour go into the copy, so the caller's record is not changed.
    if (rc == 0) rc = RCS_Put(&copy, "105", returnDate);
    if (rc == 0) rc = RCS_Put(&copy, "106", returnHour);
    // With no earlier history the entry becomes a new record; otherwise it replaces ids[0], whose
    // content has just moved on.
    if (rc == 0) rc = storeHistory(&copy, k > 0 ? static_cast<uint32_t>(ids[0]) : 0);
    REC_Free(&copy);
    return rc;
}

int LOAN_LatestHistory(long itemId, long *history) {
    *history = 0;
    std::vector<long> ids;
    int rc = historyList(itemId, &ids);
    if (rc != 0) return rc;
    // The number found keeps its place as the newest entry while the contents shift, so after
    // another return it holds a different loan.
    if (ids.empty()) return LOAN_E_NOT_FOUND;
    *history = ids[0];
    return 0;
}

namespace {

// Reports on the item first and then ends its loan, so flags, notes and item lines are set even
// when there is no loan. returnDate and returnHour are buffers of 9 and 5 bytes: a value passed in
// is used, an empty or zero one is filled with the present.
int returnItem(const char *key, long *bib, long *sequence, long *borrower, const char *override,
               char *returnDate, char *returnHour, char *dueDate, char *dueHour,
               DataBuffer *itemLines) {
    *borrower = 0;
    noteText.clear();
    item = Item{};
    long title = 0, seq = 0, itemId = 0;
    int rc = CIU_FindMexFix(key, &title, &seq, &itemId, itemTable());
    if (rc != 0) return rc;
    trimItem();
    if (bib != nullptr) *bib = title;
    if (sequence != nullptr) *sequence = seq;
    loan().itm_link = static_cast<int32_t>(itemId);
    addNote(item.note);
    if (std::strcmp(item.status, "lo") == 0) CIRF_Set(RETURN_FLAG_LOST, nullptr);
    if (item.process[0] != 0) CIRF_Set(RETURN_FLAG_PROCESS, processText(item.process).c_str());
    const char *mode = PAR_GetString(PAR_MAINSET, "Sublibs", "SublibMode");
    bool bySublibrary = mode != nullptr && (mode[0] == 'Y' || mode[0] == 'y');
    // The transfer flag needs three things: the item has a sublibrary, "SublibMode" is on, and the
    // desk's sublibrary is a different one.
    if (item.sublibrary[0] != 0 && bySublibrary &&
        std::strcmp(COMM.sublibrary, item.sublibrary) != 0) {
        char text[kNoteMax + 1];
        std::snprintf(text, sizeof text, "%-5s%s", item.sublibrary,
                      sublibraryName(item.sublibrary).c_str());
        CIRF_Set(RETURN_FLAG_TRANSFER, text);
    }
    int lines = 0;
    if (itemLines != nullptr) {
        rc = UTL_SetFile("ITEMS");
        if (rc == 0) rc = FRM_Record(static_cast<uint32_t>(itemId), "MEXINFO", itemLines, &lines);
    }
    // Set before the result of the item lines is tested, so a failed display form still leaves the
    // flag.
    CIRF_Set(RETURN_FLAG_ENABLED, nullptr);
    if (rc != 0) return rc;

    Record current{};
    rc = readLoanRecord(itemId, &current);
    if (rc == 1) return LOAN_NO_LOAN;
    if (rc != 0) return rc;
    FixedField *table = LOAN_GetFix();
    // Cleared before reading, so that a field missing from this record cannot keep the value of
    // another loan.
    LOAN_InitRec();
    FIX_ReadRecord(&current, table);
    LoanRecord &l = loan();
    // Set again, since LOAN_InitRec cleared the link given above.
    l.itm_link = static_cast<int32_t>(itemId);
    addNote(l.f123);
    addNote(l.f124);
    *borrower = l.bor_link;
    // Decides whether the loan is ended. Status A goes on; C and L go on only with override "Y"
    // and otherwise just report their flag; R is already returned and nothing is stored.
    bool stop = false;
    bool yes = override != nullptr && override[0] == 'Y';
    if (std::strcmp(l.f100, "A") == 0) {
        CIRF_Set(RETURN_FLAG_ON_LOAN, nullptr);
    } else if (std::strcmp(l.f100, "C") == 0) {
        CIRF_Set(yes ? RETURN_FLAG_ON_LOAN : RETURN_FLAG_CLAIMED, nullptr);
        stop = !yes;
    } else if (std::strcmp(l.f100, "L") == 0) {
        CIRF_Set(yes ? RETURN_FLAG_ON_LOAN : RETURN_FLAG_LOST, nullptr);
        stop = !yes;
    } else if (std::strcmp(l.f100, "R") == 0) {
        stop = true;
    }
    char due[9] = "";
    if (!stop) {
        // The history needs the loan as it was, with borrower and due date, and the store below
        // changes current. The copy must therefore be taken first.
        Record before{};
        rc = LOAN_Copy(&before, &current);
        if (rc != 0) {
            REC_Free(&current);
            return rc;
        }
        // The stored record loses borrower and routing, but the routing is put back into the
        // shared structure after the store so that callers can still read it there.
        int32_t routing = l.rtl_link;
        l.bor_link = 0;
        l.rtl_link = 0;
        put(l.a87, item.a87);
        put(l.f110, item.status);
        put(l.f100, "R");
        if (blank(returnDate, "00000000")) std::snprintf(returnDate, 9, "%s", DAT_Today().c_str());
        if (blank(returnHour, "0000")) std::snprintf(returnHour, 5, "%s", nowHour().c_str());
        put(l.f105, returnDate);
        put(l.f106, returnHour);
        // Compares dates only, so a return on the due date is not late whatever the hour: due
        // 20240310 and returned 20240311 sets the flag. An empty or zero due date is never late.
        if (!blank(l.f103, "00000000") && std::strcmp(returnDate, l.f103) > 0)
            CIRF_Set(RETURN_FLAG_LATE, nullptr);
        // Kept for the charge below, because the field is emptied before the store.
        put(due, l.f103);
        if (dueDate != nullptr) std::snprintf(dueDate, 9, "%s", l.f103);
        if (dueHour != nullptr) std::snprintf(dueHour, 5, "%s", l.f104);
        l.f103[0] = 0;
        l.f104[0] = 0;
        put(l.f201, "L");
        rc = UTL_SetFile("LOANS");
        if (rc == 0) rc = FIX_StoreRecord(&current, table, 'U', nullptr, "RETURN", false);
        // Written only once the loan record is stored, so a failed store adds no history entry.
        if (rc == 0) rc = LOAN_Hist(&before, returnDate, returnHour);
        l.rtl_link = routing;
        REC_Free(&before);
        if (rc != 0) {
            REC_Free(&current);
            return rc;
        }
    }
    REC_Free(&current);
    CIRF_Set(RETURN_FLAG_MAG_MEDIA, nullptr);
    rc = 0;
    // A loan ended here is stored without its borrower, so returning the item again finds 0 and
    // neither charges nor touches an activity date.
    if (*borrower != 0) {
        // No charge when the loan was not ended, though the activity date is still set. l.f105 is
        // the return date stored above.
        if (!stop) rc = CSH_DelayCharge(*borrower, title, item.status, due, l.f105);
        CIU_LastActivityDate(*borrower, nullptr, nullptr);
    }
    return rc;
}

} // namespace

int LOAN_ReturnItem(const char *key, long *bib, long *sequence, long *borrower,
                    const char *override, char *returnDate, char *returnHour, char *dueDate,
                    char *dueHour, DataBuffer *itemLines) {
    return asOneGroup([&] {
        return returnItem(key, bib, sequence, borrower, override, returnDate, returnHour, dueDate,
                          dueHour, itemLines);
    });
}

// Builds the four-character key of the rule tables, item status first: "21" and "" give "21##". A
// status that does not have exactly two characters becomes the wildcard.
std::string LOAN_RuleKey(const char *itemStatus, const char *borStatus) {
    std::string a = std::strlen(itemStatus) == 2 ? itemStatus : "##";
    std::string b = std::strlen(borStatus) == 2 ? borStatus : "##";
    return a + b;
}

void LOAN_TrimFix() {
    for (FixedField *row = LOAN_GetFix(); row->value != nullptr; ++row) {
        // Only rows of kind X are treated as text; the value of another kind must not be read as
        // characters.
        if (row->kind != 'X') continue;
        char *text = static_cast<char *>(row->value);
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == ' ')
            text[--n] = 0;
    }
}

// Loads the item's loan into rec and the shared structure, then decides on a renewal. Reasons are
// added as error lines; opening and flushing that collection is left to the caller, as is freeing
// rec. barcode may be null, otherwise it needs 31 bytes and is put before each line.
int LOAN_CheckForRenewal(long bib, long sequence, Record *rec, const char *word, char *barcode) {
    long itemId = 0;
    int rc = UTL_GetMexId(bib, sequence, &itemId);
    if (rc != 0) return rc;
    const char *prefix = nullptr;
    if (barcode != nullptr) {
        // The item's barcode: field "120", else the barcode of the dictionary's items ("BAR").
        barcode[0] = 0;
        Record itemRec{};
        rc = UTL_SetFile("ITEMS");
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(itemId), &itemRec);
        if (rc != 0) return rc;
        std::string code = field(&itemRec, "120", 30);
        if (code.empty()) code = field(&itemRec, "BAR", 30);
        REC_Free(&itemRec);
        std::snprintf(barcode, 31, "%s", code.c_str());
        prefix = barcode;
    }
    rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(itemId), rec);
    if (rc != 0) return rc;
    LOAN_InitRec();
    FIX_ReadRecord(rec, LOAN_GetFix());
    LOAN_TrimFix();
    LoanRecord &l = loan();
    l.itm_link = static_cast<int32_t>(itemId);
    // Adds a line and returns its number as the result, or the collector's error when adding
    // failed.
    auto line = [prefix](int number, const char *value) {
        int added = UTL_AddErrPreLine(number, value, prefix);
        return added < 0 ? added : number;
    };
    // This check and the permission check end the call at once; those after "EXTEND" are
    // collected.
    if (std::strcmp(l.f100, "A") != 0) return line(LOAN_NO_LOAN, nullptr);
    const char *w = word != nullptr ? word : "";
    // A word that begins with "WEB" is not tested against the loan's sublibrary; a word that
    // begins with "EXTEND" stops after this test and skips the rules below.
    if (std::strncmp(w, "WEB", 3) != 0 && UTL_CheckSubPerm(l.sub_library) != 0)
        return line(149, nullptr);
    if (std::strncmp(w, "EXTEND", 6) == 0) return 0;
    const char *sub = l.sub_library[0] != 0 ? l.sub_library : COMM.sublibrary;
    int first = 0;
    // Adds a line and lets the checks go on, remembering the result of the first one. It returns a
    // value other than 0 only when the line could not be added.
    auto warn = [&](int number, const char *value, int result) {
        int added = line(number, value);
        if (added < 0) return added;
        if (first == 0) first = result;
        return 0;
    };
    if (!isY(LENDER_GetStatusValue("ItemPermission", sub, l.f110, "RENEW")) &&
        (rc = warn(114, nullptr, 114)) != 0)
        return rc;
    // A loan with f120 above 0 is held to the permission CLRENEW of the borrower's status; others
    // skip this check.
    if (l.f120 > 0 && !isY(LENDER_GetStatusValue("BorrPermission", sub, l.f111, "CLRENEW")) &&
        (rc = warn(152, nullptr, 152)) != 0)
        return rc;
    std::string key = LOAN_RuleKey(l.f110, l.f111);
    const char *limit = LENDER_GetStatusValue("Limit", sub, key.c_str(), "RENEW");
    // A missing limit and a limit of 0 both mean that the number of renewals is not checked.
    long most = limit != nullptr ? std::atol(limit) : 0;
    if (most > 0 && l.f122 >= most) {
        char text[48];
        // Shows the renewals counted and the limit, so a loan with f122 at 3 under a limit of 3
        // gives "3(3)". The line has number 126 but the result is 150.
        std::snprintf(text, sizeof text, "%ld(%ld)", static_cast<long>(l.f122), most);
        if ((rc = warn(126, text, 150)) != 0) return rc;
    }
    const char *early = LENDER_GetStatusValue("Period", sub, key.c_str(), "RENEWMIN");
    long minimum = early != nullptr ? std::atol(early) : 0;
    if (minimum > 0 && l.f103[0] != 0) {
        char limitDate[DAT_MAXTEXT] = "";
        if (DAT_AddDays(6, 6, DAT_Today().c_str(), limitDate, static_cast<int>(minimum)) == 0 &&
            std::strcmp(l.f103, limitDate) > 0 && (rc = warn(147, nullptr, 147)) != 0)
            return rc;
    }
    // 0 when no line was added, else the result of the first reason in the order of the checks.
    return first;
}
