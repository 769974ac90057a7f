// LIST and XLIST: a report file of a search result, written with a print form of the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"

namespace {

// Runs a search, narrows its result set step by step and prints what is left into a report file.
// BAT_List opens the pool and file first, since the later steps read both from COMM, and checks
// the user's right before it touches the output path. One set pointer then goes through the
// FILTER, the sublibrary filter, the on-loan filter and the sort, and the XPRT calls print that
// set. onLoanFilter shrinks the set in place and asks passes about each record it can read. A
// failing step ends the job with its code.
constexpr int LIST_RIGHT = 9;

std::string field(Record *rec, const char *ref, int size) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

// Whether one item passes the on-loan filter; loan is its loan record or null.
bool passes(char onloan, Record *item, Record *loan, const std::string &cutoff,
            const char *sublib) {
    // A loan record alone does not make the item lent out: field 100 must hold "A". With any other
    // value the record counts as a past loan, and its dates are judged further down.
    bool active = loan != nullptr && field(loan, "100", 1) == "A";
    if (onloan == 'Y') return active;
    if (!field(item, "A97", 250).empty()) return false;
    std::string status = field(item, "A95", 10);
    // A status value that is missing or empty lets the item through; a filled value other than "Y"
    // shuts it out.
    const char *loanable = LENDER_GetStatusValue("ItemPermission", sublib, status.c_str(), "LOAN");
    if (loanable != nullptr && loanable[0] != '\0' && std::strcmp(loanable, "Y") != 0)
        return false;
    if (loan == nullptr) {
        // Dates are YYYYMMDD text, so string order is date order. Without a loan record the item
        // must date from before the cutoff: with cutoff 20210101, 20201231 passes and 20210101
        // does not. An empty date passes.
        std::string since = field(item, "A02$a", 8);
        return since.empty() || since < cutoff;
    }
    if (active) return false;
    // Field 105 stands in when 101 is empty. Here the cutoff day itself still passes, and so does
    // a loan with neither date, because an empty string is not greater than the cutoff.
    std::string date = field(loan, "101", 8);
    if (date.empty()) date = field(loan, "105", 8);
    return !(date > cutoff);
}

// Keeps the items of the set that pass the on-loan filter; other files keep the set.
int onLoanFilter(ResultSet *set, char onloan, int sinceYears, const char *sublib) {
    ApplDictPool *pool = COMM.current_pool;
    const char *items = GEN_ADName(pool->names, "ITEMS");
    if (items == nullptr) return BAT_E_NO_FILE;
    // A search in another file is no error: 0 is returned and the set stays as it was.
    if (std::strncmp(items, COMM.current_file->name, 3) != 0) return 0;
    if (onloan != 'Y' && onloan != 'N') return 0;
    const char *loans = GEN_ADName(pool->names, "LOANS");
    ApplDictFile *loanFile = loans != nullptr ? GEN_ADFile(pool->files, loans) : nullptr;
    time_t now = DAT_Now();
    struct tm t{};
    localtime_r(&now, &t);
    char cutoff[16];
    // The year is reduced without a calendar check. From 29 February 2024 with SINCE=1 this gives
    // 20230229, which still sorts between 20230228 and 20230301, and that is all the comparisons
    // need.
    std::snprintf(cutoff, sizeof cutoff, "%04d%02d%02d", t.tm_year + 1900 - sinceYears,
                  t.tm_mon + 1, t.tm_mday);
    OwnedRecord item, loan; // read with size 0: each read reuses the buffer
    if (REC_Init(&item.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0 ||
        REC_Init(&loan.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0)
        return BAT_E_MEMORY;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < set->ids.count; ++i) {
        if (int stop = BAT_Yield(); stop < 0) return stop;
        uint32_t id = static_cast<uint32_t>(set->ids.ids[i]);
        if (REC_Read(pool->dd_pool, COMM.current_file->dd_file, id, &item.rec, 0, REC_EXTERNAL) != 0)
            continue;
        // The loan is read under the item's own record number. A failed read counts as an item
        // without a loan record.
        bool haveLoan = loanFile != nullptr && loanFile->dd_file != nullptr &&
                        REC_Read(pool->dd_pool, loanFile->dd_file, id, &loan.rec, 0,
                                 REC_EXTERNAL) == 0;
        // The kept ids are packed to the front of the same array. kept cannot pass i, so no id is
        // overwritten before it has been read.
        if (passes(onloan, &item.rec, haveLoan ? &loan.rec : nullptr, cutoff, sublib))
            set->ids.ids[kept++] = static_cast<int32_t>(id);
    }
    // The count is set only after the full walk. After an early stop the array is partly packed
    // under the old count, so the caller must drop the set on an error, as BAT_List does.
    set->ids.count = kept;
    return 0;
}

} // namespace

int BAT_List(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, LIST_RIGHT);
    if (rc != 0) return rc;

    char sublib[9], mode[11], onloan[2], since[3];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "ONLOAN", onloan, nullptr, 1, 1);
    BAT_ParmCopy(command, "SINCE", since, nullptr, 2, 0);
    std::string format = BAT_Param(command, "FORMAT");
    std::string select = BAT_Param(command, "SELECT");
    if (select.empty()) select = BAT_ParmDefault(command, "SELECT");
    std::string filter = BAT_Param(command, "FILTER");
    std::string inverse = BAT_Param(command, "INVERSE");
    std::string sort = BAT_Param(command, "SORT");
    std::string header = BAT_Param(command, "HEADER");

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    // An earlier report of this name is removed before the remaining checks, so a run that fails
    // later does not leave old results looking like new ones.
    std::remove(path);
    if (format.empty()) return BAT_E_PARAM;

    char line[BAT_MSG_LINE];
    if (onloan[0] != '\0')
        std::snprintf(line, sizeof line, "POOL=%s FILE=%s OUTPUT=%s FORMAT=%s SELECT=%s ONLOAN=%s SINCE=%s",
                      COMM.current_pool->name, COMM.current_file->name, path, format.c_str(),
                      select.c_str(), onloan, since);
    else
        std::snprintf(line, sizeof line, "POOL=%s FILE=%s OUTPUT=%s FORMAT=%s SELECT=%s",
                      COMM.current_pool->name, COMM.current_file->name, path, format.c_str(),
                      select.c_str());
    BAT_MsgLog(line, 0);

    BatchSet found, filtered;
    rc = FND_Execute(select.c_str(), &found.set);
    if (rc != 0) return rc;
    // set points at whichever local set is current, so both must live until the report is printed.
    ResultSet *set = &found.set;
    if (!filter.empty()) {
        char inv = inverse.empty() ? 'N' : inverse[0];
        rc = FND_Filter(filter.c_str(), &found.set, &filtered.set,
                        inv == 'Y' || inv == 'y' ? FLT_FAIL : FLT_PASS);
        if (rc != 0) return rc;
        set = &filtered.set;
    }
    rc = BAT_FilterSub(set, "SUB", sublib);
    if (rc < 0) return rc;
    if (onloan[0] != '\0') {
        rc = onLoanFilter(set, onloan[0], std::atoi(since), sublib);
        if (rc != 0) return rc;
    }
    if (!sort.empty()) {
        // No key count is passed to SRT_Set, so the list ends with a 0 entry.
        const uint16_t keys[] = {static_cast<uint16_t>(std::atoi(sort.c_str())), 0};
        rc = SRT_Set(set, keys, 'A');
        if (rc != 0) return rc;
    }
    OwnedRecord work;
    rc = REC_Init(&work.rec, 4000, REC_EXTERNAL);
    if (rc != 0) return rc;
    if (!header.empty()) RCS_Put(&work.rec, "HDR", header.c_str());

    // The report output takes a Latin-1 name; one longer than 100 bytes is refused rather
    // than cut into another file's name.
    char latin[BAT_PATH_MAX] = "";
    // length goes in as the room left beside the closing zero and comes back as the length of the
    // converted name.
    int length = static_cast<int>(sizeof latin) - 1;
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, &length);
    if (length < 0 || length > 100) return BAT_E_PARAM;
    latin[length] = '\0';
    rc = XPRT_Open(latin, format.c_str());
    if (rc != 0) return rc;
    if (mode[0] != '\0') rc = XPRT_Param(XPRT_OPT_TYPE, mode);
    if (rc == 0 && language[0] != '\0') rc = XPRT_Param(XPRT_OPT_LANGUAGE, language);
    if (rc == 0) rc = XPRT_PageHead(format.c_str(), &work.rec);
    if (rc == 0) rc = XPRT_List(set, format.c_str());
    // Once the report is open it is closed whatever the printing gave. A printing error takes
    // precedence over a closing error.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}
