// Borrower and item look-ups, counters and local records (ciu.h).
#include "server/circulation/ciu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/tab.h"
#include "server/services/sta.h"
#include "server/services/utl.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/link_expansion.h"
#include "server/records/find_filter.h"
#include "server/records/record_prep.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/services/util/fix.h"
#include "server/services/util/prm.h"
#include "server/services/util/rdr.h"

namespace {

// One search of an index: the record number of its only hit, -457 none, -458 several, or the
// search's error.
long findOne(const char *index, const char *value) {
    // A missing or empty mapping keeps the caller's name. The later steps, the IDN test included,
    // work on the mapped name.
    const char *name = index;
    if (COMM.current_pool != nullptr) {
        const char *mapped = GEN_ADName(COMM.current_pool->names, index);
        if (mapped != nullptr && mapped[0] != 0) name = mapped;
    }
    // An index the file does not define finds nothing (the demo items have no call numbers).
    bool defined = false;
    for (ApplDictIndex *ix = COMM.current_file != nullptr ? COMM.current_file->indexes : nullptr;
         ix != nullptr && !defined; ix = ix->next)
        defined = ix->name != nullptr && std::strcmp(ix->name, name) == 0;
    if (!defined) return CIU_E_NOT_FOUND;
    // A value is one quoted term: a quote inside it could end the term and steer the query.
    if (std::strchr(value, '"') != nullptr) return CIU_E_NOT_FOUND;
    std::string query = std::string(name) + "=";
    // A record number goes into the query bare, other values in quotes: IDN=42, but BAR="A 17".
    if (std::strcmp(name, "IDN") == 0) {
        query += value;
    } else {
        query += std::string("\"") + value + "\"";
    }
    ResultSet set{};
    int rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    rc = FND_Execute(query.c_str(), &set);
    long result = rc;
    if (rc >= 0) {
        if (set.ids.count == 0) {
            result = CIU_E_NOT_FOUND;
        } else if (set.ids.count > 1) {
            result = CIU_E_AMBIGUOUS;
        } else {
            result = set.ids.ids[0];
        }
    }
    SET_Free(&set);
    return result;
}

// A record-number key: one to nine digits and nothing else; 0 otherwise.
// A record number of at most 11 digits (an item without barcode shows as "%011ld!"), no
// larger than a record number can be; 0 otherwise.
long digitsOnly(const char *text, size_t n) {
    if (n == 0 || n > 11) return 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    // Eleven digits can exceed 32 bits, hence the wider type: 00000000042 gives 42, 2147483647 is
    // kept and 2147483648 gives 0.
    long long value = std::atoll(std::string(text, n).c_str());
    return value <= INT32_MAX ? static_cast<long>(value) : 0;
}

int hookNewPerm(long borrower, long *local, const char *sublibrary, const char *status,
                const char *event) {
    return CIU_NewPerm(borrower, local, sublibrary, status, event);
}

} // namespace

// A trailing ! marks a record number; otherwise the BAR index is searched and then MAT. The key
// 000000042! is searched as 42, without its leading zeros. Search errors and several hits also
// come back as CIU_NO_BORROWER, with *id at 0, so callers cannot tell them from an unknown key.
int CIU_FindBen(const char *key, long *id) {
    *id = 0;
    if (UTL_SetFile("USERS") != 0) return CIU_NO_BORROWER;
    if (key == nullptr || key[0] == 0) return CIU_NO_BORROWER;
    size_t n = std::strlen(key);
    long found = 0;
    if (key[n - 1] == '!') {
        long number = digitsOnly(key, n - 1);
        if (number <= 0) return CIU_NO_BORROWER;
        found = findOne("IDN", std::to_string(number).c_str());
    } else {
        found = findOne("BAR", key);
        // Several hits are treated like none, and both move on to MAT; any other search error ends
        // the look-up.
        if (found == CIU_E_NOT_FOUND || found == CIU_E_AMBIGUOUS) found = findOne("MAT", key);
    }
    if (found <= 0) return CIU_NO_BORROWER;
    *id = found;
    return 0;
}

// Unlike CIU_FindBen, this passes search errors on. The sequence is looked up only when bib and
// sequence are both given, and the fields are read only when table is. *id is set before these
// reads, so it holds the item number even when one of them fails.
int CIU_FindMexFix(const char *key, long *bib, long *sequence, long *id, FixedField *table) {
    if (bib != nullptr) *bib = 0;
    if (sequence != nullptr) *sequence = 0;
    *id = 0;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    if (key == nullptr || key[0] == 0) return CIU_E_NOT_FOUND;
    size_t n = std::strlen(key);
    long found = 0;
    // This form is tested ahead of the trailing !, so IDN=42 gives 42 but IDN=42! is not found,
    // since the ! is left among the digits. Both number forms skip the index search.
    if (std::strncmp(key, "IDN=", 4) == 0) {
        found = digitsOnly(key + 4, n - 4);
    } else if (key[n - 1] == '!') {
        found = digitsOnly(key, n - 1);
    } else {
        found = findOne("VERBN", key);
        if (found == CIU_E_NOT_FOUND || found == CIU_E_AMBIGUOUS) found = findOne("SIGNA", key);
    }
    // findOne reports failure with a negative number, digitsOnly with 0, so both are caught before
    // the value is used as a record number.
    if (found < 0) return static_cast<int>(found);
    if (found == 0) return CIU_E_NOT_FOUND;
    *id = found;
    if (bib != nullptr && sequence != nullptr) {
        rc = ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(found), bib,
                        sequence);
        if (rc != 0) return rc;
    }
    if (table != nullptr) return UTL_ReadRecFix("ITEMS", found, table, nullptr);
    return 0;
}

// Builds the record in memory, completes it and then inserts it; *local stays 0 unless the insert
// succeeded. PERMS remains the current file afterwards. With a null status, only SUB and BOR$L are
// set before REC_Prepare.
int CIU_NewPerm(long borrower, long *local, const char *sublibrary, const char *status,
                const char *event) {
    *local = 0;
    int rc = UTL_SetFile("PERMS");
    if (rc != 0) return rc;
    if (sublibrary == nullptr || sublibrary[0] == 0) return CIU_E_NO_SUBLIBRARY;
    Record rec{};
    rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc != 0) return rc;
    char number[16];
    std::snprintf(number, sizeof number, "%09ld", borrower);
    rc = RCS_Insert(&rec, "SUB", sublibrary);
    if (rc == 0) rc = RCS_Insert(&rec, "BOR$L", number);
    // Once rc is not 0 the remaining inserts are skipped, so the first failure is the one
    // returned.
    if (rc == 0 && status != nullptr) {
        rc = RCS_Insert(&rec, "201", status);
        PrmDefault *flags = PRM_GetDefaults(status, sublibrary);
        for (int i = 0; rc == 0 && i < PRM_DEFAULTS; ++i)
            rc = RCS_Insert(&rec, flags[i].tag, flags[i].flag);
        if (rc == 0) rc = RCS_Insert(&rec, "202", PRM_GetExpiryDate(status, sublibrary));
        if (rc == 0) {
            char amount[32], limit[32];
            CON_DobToNum(PRM_GetCashLimit(status, sublibrary), amount, 12, 2);
            std::snprintf(limit, sizeof limit, "%12s", amount); // right-aligned in 12
            rc = RCS_Insert(&rec, "218", limit);
        }
    }
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    if (rc == 0) {
        rc = REC_Prepare(pool, file, &rec, 'N');
        // A positive answer is not a failure, and leaving it in rc would stop the insert, which
        // runs only at 0.
        if (rc > 0) rc = 0;
    }
    DataBuffer events{};
    // The event is prepared from the completed record before the insert but counted only after it,
    // so a record that could not be stored is not counted.
    if (rc == 0 && event != nullptr) {
        rc = STA_Prepare(event, COMM.current_file, &rec, &events);
        if (rc > 0) rc = 0;
    }
    if (rc == 0) rc = REC_Insert(pool, file, &rec);
    if (rc == 0) *local = static_cast<long>(rec.id);
    if (event != nullptr) {
        if (rc == 0) {
            STA_Count(&events);
        } else {
            STA_Free(&events);
        }
    }
    REC_Free(&rec);
    return rc;
}

namespace {

// The address of the last CIU_GetMailAddress.
char gEmail[61] = "";
char gMobile[31] = "";

// Reads from whatever file is current, so callers select it first. After a failed read the record
// is already freed and the caller just returns; after 0 the caller owns it and must free it.
int readExternal(uint32_t id, Record *rec) {
    ApplDictFile *file = COMM.current_file;
    if (COMM.current_pool == nullptr || file == nullptr || file->dd_file == nullptr)
        return CIU_E_NO_FILE;
    int rc = REC_Read(COMM.current_pool->dd_pool, file->dd_file, id, rec, REC_MaxRecLen(),
                      REC_EXTERNAL);
    if (rc == 1) rc = CIU_E_NOT_FOUND;
    if (rc != 0) REC_Free(rec);
    return rc;
}

std::string field(Record *rec, const char *tag, int width) {
    return RCS_Text(rec, tag, width > 100 ? 100 : width, RCS_KEEP);
}

// A row with a null or empty tag ends the table, so a filter must have one. An empty field fails
// its row, and a table without rows accepts the record.
bool matches(Record *rec, const CiuLimit *filter) {
    for (const CiuLimit *row = filter; row->tag != nullptr && row->tag[0] != 0; ++row) {
        std::string v = field(rec, row->tag, row->width);
        if (v.empty()) return false;
        if (std::strncmp(v.c_str(), row->value != nullptr ? row->value : "", v.size()) != 0)
            return false;
    }
    return true;
}

// When there are hits and out is given, the set is handed over and the caller has to free it.
// Otherwise it is freed here and *out is left untouched, so *count tells the caller whether there
// is a set.
int countFiltered(const char *name, const char *query, long *count, ResultSet *out,
                  bool bySublibrary) {
    *count = 0;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    ResultSet set{};
    SET_Prepare(&set);
    rc = FND_Execute(query, &set);
    if (rc < 0) return rc;
    if (bySublibrary) {
        char filter[64];
        std::snprintf(filter, sizeof filter, "SUB=%s", COMM.sublibrary);
        ResultSet kept{};
        rc = FND_Filter(filter, &set, &kept, 0);
        SET_Free(&set);
        if (rc < 0) return rc;
        set = kept;
    }
    uint32_t n = 0;
    SET_Count(&set, &n);
    *count = static_cast<long>(n);
    if (n > 0 && out != nullptr) {
        *out = set;
    } else {
        SET_Free(&set);
    }
    return 0;
}

} // namespace

// Finds the item number from bib and sequence, reads the record and expands its links; *id is set
// before the last step. On success the caller owns rec and frees it, as CIU_ReadMexFix does.
int CIU_ReadMexRec(long bib, long sequence, long *id, Record *rec) {
    long item = 0;
    int rc = UTL_GetMexId(bib, sequence, &item);
    if (rc != 0) return rc;
    rc = readExternal(static_cast<uint32_t>(item), rec);
    if (rc != 0) return rc;
    if (id != nullptr) *id = item;
    return REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
}

int CIU_ReadMexFix(long bib, long sequence, long *id, FixedField *table) {
    Record rec{};
    int rc = CIU_ReadMexRec(bib, sequence, id, &rec);
    if (rc != 0) return rc;
    if (table != nullptr) FIX_ReadRecord(&rec, table);
    REC_Free(&rec);
    return 0;
}

int CIU_CountFind(const char *name, const char *query, long *count) {
    return countFiltered(name, query, count, nullptr, false);
}

int CIU_CountFindSub(const char *name, const char *query, long *count, ResultSet *set) {
    const char *mode = PAR_GetString(PAR_MAINSET, "Sublibs", "SublibMode");
    return countFiltered(name, query, count, set, mode != nullptr && mode[0] == 'Y');
}

int CIU_CountLinked(const char *name, const char *link, long number, const CiuLimit *filter,
                    long *count) {
    *count = 0;
    int rc = UTL_SetFile(name);
    if (rc != 0) return rc;
    IdList list{};
    char target[4] = "";
    rc = UTL_GetLinkList(static_cast<uint32_t>(number), link, target, &list);
    if (rc < 0) {
        LST_Free(&list);
        return rc;
    }
    if (filter == nullptr) {
        *count = static_cast<long>(list.count);
        LST_Free(&list);
        return 0;
    }
    ApplDictFile *linked = GEN_ADFile(COMM.current_pool->files, target);
    if (linked == nullptr) {
        LST_Free(&list);
        return CIU_E_NO_FILE;
    }
    // readExternal uses the current file, so the file of the linked records has to replace the one
    // that holds the link. It stays current after the return.
    COMM.current_file = linked;
    rc = 0;
    for (uint32_t i = 0; i < list.count && rc == 0; ++i) {
        Record rec{};
        // An error ends the loop with *count at the matches found so far, so the result must be
        // checked before the count is used.
        rc = readExternal(static_cast<uint32_t>(list.ids[i]), &rec);
        if (rc != 0) break;
        if (matches(&rec, filter)) ++*count;
        REC_Free(&rec);
    }
    LST_Free(&list);
    return rc;
}

// Reads the borrower for the language, then the first linked address. *email points to a shared
// buffer that the next call overwrites. An address without e-mail text returns 0 with *email null,
// and CIU_GetMobile may still have a number. At most four characters and the terminator go into
// language.
int CIU_GetMailAddress(long borrower, const char **email, char *language) {
    *email = nullptr;
    language[0] = 0;
    // Both buffers are emptied before the first step that can fail, so a failed call does not
    // leave the previous borrower's details behind.
    gEmail[0] = 0;
    gMobile[0] = 0;
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    Record rec{};
    rc = readExternal(static_cast<uint32_t>(borrower), &rec);
    if (rc != 0) return rc;
    std::snprintf(language, 5, "%s", field(&rec, "111", 5).c_str());
    REC_Free(&rec);
    IdList list{};
    rc = UTL_GetLinkList(static_cast<uint32_t>(borrower), "ADR", nullptr, &list);
    int32_t first = 0;
    bool any = rc >= 0 && LST_Get(&list, 0, &first) == 0;
    LST_Free(&list);
    if (rc < 0) return rc;
    if (!any) return CIU_E_NOT_FOUND;
    rc = UTL_SetFile("ADDRS");
    if (rc != 0) return rc;
    rc = readExternal(static_cast<uint32_t>(first), &rec);
    if (rc != 0) return rc;
    std::snprintf(gEmail, sizeof gEmail, "%s", field(&rec, "106", 61).c_str());
    std::snprintf(gMobile, sizeof gMobile, "%s", field(&rec, "113", 31).c_str());
    REC_Free(&rec);
    if (gEmail[0] != 0) *email = gEmail;
    return 0;
}

const char *CIU_GetMobile() {
    return gMobile[0] != 0 ? gMobile : nullptr;
}

// The text holds the current year's count, that of the year before it in the text, and a total
// after #. With year 2024, 2023-4 2022-9 #-17 becomes 2024-1 2023-4 #-18. A null or empty text
// gives 2024-1 0-0 #-1.
void CIU_NextLoanCounter(const char *act, long year, char *out, size_t size) {
    long y = 0, n = 0, py = 0, pn = 0, total = 0;
    if (act != nullptr)
        std::sscanf(act, "%ld-%ld %ld-%ld #-%ld", &y, &n, &py, &pn, &total);
    if (y != year) {
        py = y;
        pn = n;
        y = year;
        n = 0;
    }
    std::snprintf(out, size, "%ld-%ld %ld-%ld #-%ld", y, n + 1, py, pn, total + 1);
}

// Five pairs of year and count, newest first. With year 2024, 2023-5 2021-2 0-0 0-0 0-0 becomes
// 2024-1 2023-5 2021-2 0-0 0-0; the fifth pair drops out at each change of year.
void CIU_NextBorrowerCounter(const char *act, long year, char *out, size_t size) {
    long p[10] = {};
    if (act != nullptr)
        std::sscanf(act, "%ld-%ld %ld-%ld %ld-%ld %ld-%ld %ld-%ld", &p[0], &p[1], &p[2], &p[3],
                    &p[4], &p[5], &p[6], &p[7], &p[8], &p[9]);
    // The copy runs from the end so that no pair is overwritten before it has moved.
    if (p[0] != year) {
        // One place back, however many years passed since the last loan.
        for (int i = 9; i >= 2; --i)
            p[i] = p[i - 2];
        p[0] = year;
        p[1] = 0;
    }
    ++p[1];
    std::snprintf(out, size, "%ld-%ld %ld-%ld %ld-%ld %ld-%ld %ld-%ld", p[0], p[1], p[2], p[3],
                  p[4], p[5], p[6], p[7], p[8], p[9]);
}

void CIU_IncCounter(Record *loan) {
    long year = std::atol(DAT_Sysdate("YYYY"));
    long borrower = std::atol(field(loan, "BOR$L", 12).c_str());
    char act[128];
    CIU_NextLoanCounter(field(loan, "ACT", 100).c_str(), year, act, sizeof act);
    RCS_Put(loan, "ACT", act);
    if (UTL_SetFile("LOANS") == 0) UTL_UpdateRecord(loan);
    if (borrower == 0 || UTL_SetFile("USERS") != 0) return;
    Record rec{};
    if (readExternal(static_cast<uint32_t>(borrower), &rec) != 0) return;
    CIU_NextBorrowerCounter(field(&rec, "ACT", 100).c_str(), year, act, sizeof act);
    RCS_Put(&rec, "ACT", act);
    UTL_UpdateRecord(&rec);
    REC_Free(&rec);
}

// Returns 1 for closed. A C for the date itself decides at once; otherwise the weekday's value
// does, with 0 for Sunday. A weekday outside 0 to 6 gives 0, which also keeps the index inside the
// table.
int CIU_CloseDay(const char *date) {
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (LENDER_GetDateLine("Opening", COMM.sublibrary, date)[0] == 'C') return 1;
    int day = DAT_Weekday(6, date);
    if (day < 0 || day > 6) return 0;
    return LENDER_GetParmValue("Weekdays", COMM.sublibrary, days[day], nullptr)[0] == 'C' ? 1 : 0;
}

int CIU_ResetRecall(long loan) {
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    Record rec{};
    rc = readExternal(static_cast<uint32_t>(loan), &rec);
    if (rc != 0) return rc;
    RCS_Delete(&rec, "202");
    // The date is taken from 203 before that field is deleted. It goes back to 103 unless it is
    // empty or all zeros, in which case 103 stays as it is.
    std::string before = field(&rec, "203", 9);
    if (!before.empty() && before != "00000000") rc = RCS_Put(&rec, "103", before.c_str());
    RCS_Delete(&rec, "203");
    if (rc == 0) rc = UTL_UpdateRecord(&rec);
    REC_Free(&rec);
    return rc;
}

// Makes one record for each code read from the SUBLIB table. Only the code equal to sublibrary
// gets the status; the others are made with null. The first failure ends the loop, and the records
// made until then stay stored.
int CIU_CreatePerms(long borrower, const char *sublibrary, const char *status, const char *event) {
    if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) return CIU_E_NO_FILE;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    // The codes are read first: making a record reads parameter lines of the same file.
    std::vector<std::string> codes;
    char sub[SUP_SUBLIB_SIZE] = "";
    char table[SUP_TABLE_NAME_SIZE] = "SUBLIB";
    char key[TAB_LINE_KEY_SIZE] = "";
    char text[SUP_TEXT_SIZE] = "";
    // The first pass asks with SET, the later ones with GET. A positive answer, a filled sub or a
    // different table ends the list, and lines with an empty key are passed over.
    for (const char *mode = "SET";; mode = "GET") {
        int rc = SUP_GetSeq(mode, pool->name, pool->setup_file, sub, table, key, text);
        if (rc < 0) return rc;
        if (rc != 0 || sub[0] != 0 || STR_CmpNoCase(table, "SUBLIB") != 0) break;
        if (key[0] != 0) codes.emplace_back(key);
    }
    int rc = 0;
    for (const std::string &code : codes) {
        long local = 0;
        bool own = sublibrary != nullptr && code == sublibrary;
        rc = CIU_NewPerm(borrower, &local, code.c_str(), own ? status : nullptr, event);
        if (rc != 0) break;
    }
    return rc;
}

// Puts the caller's current file back on each return, since the look-ups switch it. The date must
// be writable, as a longer text is cut to 10 characters in place. A date that is not 8 characters
// long, fails the check or is all zeros gives way to today.
int CIU_LastActivityDate(long borrower, const char *sublibrary, char *date) {
    ApplDictFile *caller = COMM.current_file;
    Record rec{};
    long local = 0;
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_ReadBenPrm(borrower, nullptr, &rec, &local, sublibrary);
    if (rc != 0) {
        COMM.current_file = caller;
        return rc;
    }
    char stamp[16] = "";
    bool had = RCS_Get(&rec, "212", stamp, 10) == 0 && stamp[0] != 0;
    REC_Free(&rec);
    std::string day;
    if (date != nullptr) {
        if (std::strlen(date) > 10) date[10] = 0;
        if (std::strlen(date) == 8 && DAT_Check(6, date) == 0 && std::strcmp(date, "00000000") != 0)
            day = date;
    }
    if (day.empty()) day = DAT_Sysdate("YYYYMMDD");
    // The date already there is not written again (a borrower's second loan of the day).
    if (had && day == stamp) {
        COMM.current_file = caller;
        return 0;
    }
    rc = UTL_SetFile("PERMS");
    Record perm{};
    if (rc == 0) rc = readExternal(static_cast<uint32_t>(local), &perm);
    if (rc == 0) {
        rc = had ? RCS_Update(&perm, "212", day.c_str()) : RCS_Insert(&perm, "212", day.c_str());
        if (rc == 0) rc = UTL_UpdateRecord(&perm);
        REC_Free(&perm);
    }
    COMM.current_file = caller;
    return rc;
}

void CIU_Install() {
    // Static, because the address is handed over and has to stay valid after this function
    // returns.
    static const UtlBorrowerHooks hooks{CIU_FindBen, hookNewPerm};
    UTL_SetBorrowerHooks(&hooks);
}
