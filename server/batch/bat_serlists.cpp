// Acquisitions lists: STORD_CLM (the sent standing orders whose next delivery is overdue)
// and INVH_LIST (the invoices a search finds, filtered and sorted).
//
// A standing order is measured from the arrival that comes last in its link list ARR, or
// from its sending date 105 without arrivals. An order whose dates cannot be read or compared
// is named in the protocol and left out; the others are listed all the same, and the job's
// result does not depend on where in the walk such an order came.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/batch/bat_serials.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/charset.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/services/utl.h"

namespace {

constexpr int RIGHT_LIST = 9;
constexpr int RIGHT_STANDING = 20;
// Passed to SET_Init as the size of the order set in BAT_StOrdClaim.
constexpr int32_t ORDERS_MAX = 100000;

// A field that cannot be read gives an empty string, so callers cannot tell it from an empty one.
std::string text(Record *rec, const char *ref, int size = 255) {
    char buf[256] = "";
    if (RCS_Get(rec, ref, buf, size < 255 ? size : 255) != 0) return std::string();
    return buf;
}

// Converts the name for the report output. The limit of 100 applies to the converted length, so an
// accented letter that takes two bytes in path counts as one.
int latinPath(const char *path, std::string *out) {
    char latin[BAT_PATH_MAX] = "";
    int length = static_cast<int>(sizeof latin) - 1;
    UTF_StrToIso(path, static_cast<int>(std::strlen(path)), latin, &length);
    if (length < 0 || length > 100) return BAT_E_PARAM;
    latin[length] = '\0';
    *out = latin;
    return 0;
}

// The days since the order's base date: 0 with them, or the failure of the links, the
// arrival or the date comparison.
int daysSince(uint32_t id, Record *order, const std::string &today, long *days) {
    // Reads the links, then at most one arrival, and measures from its date 301 to today. On an
    // early failure days is left untouched, and ORDER is set as the current file again before the
    // arrival's result is looked at.
    OwnedList arrivals;
    int rc = UTL_SetFile("ORDER");
    if (rc == 0) rc = UTL_GetLinkList(id, "ARR", nullptr, &arrivals.list);
    if (rc != 0) return rc;
    std::string base;
    if (arrivals.list.count > 0) {
        OwnedRecord arrival;
        rc = UTL_SetFile("ARRIV");
        // The last link is taken as it stands in the list; the arrival dates are not compared with
        // each other.
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(arrivals.list.ids[arrivals.list.count - 1]),
                                         &arrival.rec);
        UTL_SetFile("ORDER");
        if (rc != 0) return rc;
        base = text(&arrival.rec, "301", 8);
    } else {
        base = text(order, "105", 8);
    }
    // An empty base date is not caught earlier; it goes to the comparison, whose result the caller
    // reports.
    return DAT_Diff(6, 6, base.c_str(), today.c_str(), days);
}

} // namespace

int BAT_StOrdClaim(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "ORDER", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, RIGHT_STANDING);
    if (rc != 0) return rc;
    char sublib[9], mode[11], filter[31];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "FILTER", filter, nullptr, 30, 1);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s FILTER=%s", COMM.current_pool->name, sublib, filter).c_str(), 0);

    OwnedSet orders;
    rc = SET_Init(&orders.set, COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                  ORDERS_MAX);
    if (rc != 0) return rc;
    // The job's own condition is kept and the user's filter put in front: FILTER=X gives "X AND
    // 100=O AND 103=SV".
    std::string condition = "100=O AND 103=SV";
    if (filter[0] != '\0') condition = std::string(filter) + " AND " + condition;
    rc = IDX_GetList(COMM.current_file, "ONX", "", &orders.set.ids, condition.c_str());
    if (rc < 0) return rc;
    // No orders is a success without output: the job ends before an output name is chosen or a
    // report opened.
    if (orders.set.ids.count == 0) return 0;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    std::string latin;
    rc = latinPath(path, &latin);
    if (rc != 0) return rc;
    char today[DAT_MAXTEXT] = "";
    // Taken once before the loop, so that a run past midnight measures all its orders against the
    // same day.
    DAT_Convert(0, 6, nullptr, today);
    rc = XPRT_Open(latin.c_str(), "STORDCLM");
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    if (language[0] != '\0') XPRT_Param(XPRT_OPT_LANGUAGE, language);
    rc = XPRT_PageHead("STORDCLM", nullptr);
    if (rc == 0) XPRT_TagOpen("REPLIST");
    bool first = true;
    for (uint32_t i = 0; rc == 0 && i < orders.set.ids.count; ++i) {
        if (BAT_Yield() < 0) break;
        uint32_t id = static_cast<uint32_t>(orders.set.ids.ids[i]);
        OwnedRecord order;
        rc = UTL_SetFile("ORDER");
        if (rc != 0) break;
        int r = UTL_ReadRecord(id, &order.rec);
        // The index can name an order whose record is not stored; it is skipped, while another
        // read failure ends the list.
        if (r == UTL_E_NOT_STORED) continue;
        if (r != 0) {
            rc = r;
            break;
        }
        std::string orderSub = text(&order.rec, "SUB", 9); // the first occurrence
        while (!orderSub.empty() && orderSub.back() == ' ') orderSub.pop_back();
        // The field is stripped of its padding above, so "MAIN   " matches SUBLIB=MAIN. An empty
        // SUBLIB lets orders of each sublibrary through.
        if (sublib[0] != '\0' && orderSub != sublib) continue;
        long days = 0;
        // Kept in r and not in rc, because a failure here concerns one order and must not stop the
        // loop or colour the job's result.
        r = daysSince(id, &order.rec, today, &days);
        long interval = std::atol(text(&order.rec, "147", 4).c_str());
        // An order without a usable interval has no due date. This test comes before the one on r,
        // so such an order is passed over without a protocol line even if its dates cannot be
        // compared.
        if (interval == 0) continue;
        if (r != 0) {
            BAT_MsgProt(BAT_Format("Order %09lu: its dates cannot be compared (%d); not listed",
                                   static_cast<unsigned long>(id), r)
                            .c_str(),
                        0);
            continue;
        }
        // The order is overdue from the day after the interval ends: with an interval of 30, day
        // 30 is not listed and day 31 is.
        if (days <= interval) continue;
        // daysSince and the record printing work through the current file, so ORDER is set again
        // before the report reads it.
        rc = UTL_SetFile("ORDER");
        if (rc == 0) rc = XPRT_Record(static_cast<int32_t>(id), &order.rec, "STORDCLM");
        // Set after the first order has been printed and then left alone, so the option applies
        // from the second order on.
        if (rc == 0 && first) {
            XPRT_Param(XPRT_OPT_NO_COLUMNS, nullptr);
            first = false;
        }
    }
    // Reached after a stop, a failure or a full walk, so the opened report is closed in each case;
    // the first failure outranks the close's result.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int BAT_InvhList(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "INVHD", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    rc = BAT_Permission(COMM.current_user, RIGHT_LIST);
    if (rc != 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    char mode[11], format[21], aspect[255];
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "FORMAT", format, BAT_ParmDefault(command, "FORMAT"), 20, 1);
    // The last resort when neither the command nor the job's defaults name a form.
    if (format[0] == '\0') std::snprintf(format, sizeof format, "INVLIST");
    BAT_ParmCopy(command, "ASPECT", aspect, nullptr, 254, 0);
    std::string select = BAT_Param(command, "SELECT");
    if (select.empty()) select = BAT_ParmDefault(command, "SELECT");
    std::string filter = BAT_Param(command, "FILTER");
    std::string inverse = BAT_Param(command, "INVERSE");
    std::string header = BAT_Param(command, "HEADER");

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    // An older list of this name goes before the search starts, so that a search that fails does
    // not leave it to be taken for the new result.
    std::remove(path);
    // ASPECT=VEN with SELECT=abc searches for "VEN=abc"; without an aspect, SELECT has to be a
    // complete query itself.
    std::string query = aspect[0] != '\0' ? std::string(aspect) + "=" + select : select;
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s FORMAT=%s SELECT=%s", COMM.current_pool->name,
                          COMM.current_file->name, format, query.c_str())
                   .c_str(),
               0);
    OwnedSet found, filtered;
    rc = FND_Execute(query.c_str(), &found.set);
    if (rc != 0) return rc;
    // Points to the set that is to be sorted and printed: the search result, or the filtered set
    // if there is a filter. Both sets live until the handler returns.
    ResultSet *set = &found.set;
    if (!filter.empty()) {
        bool inv = !inverse.empty() && (inverse[0] == 'Y' || inverse[0] == 'y');
        // INVERSE beginning with Y or y keeps the records that fail the filter instead of those
        // that pass.
        rc = FND_Filter(filter.c_str(), &found.set, &filtered.set, inv ? FLT_FAIL : FLT_PASS);
        if (rc != 0) return rc;
        set = &filtered.set;
    }
    std::string sort = BAT_Param(command, "SORT");
    if (!sort.empty()) {
        // One sort key and the closing 0: SORT=12 becomes {12, 0}.
        const uint16_t keys[] = {static_cast<uint16_t>(std::atoi(sort.c_str())), 0};
        rc = SRT_Set(set, keys, 'A');
        if (rc != 0) return rc;
    }
    OwnedRecord head;
    if (REC_Init(&head.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    // The head record is passed to the page head even without HEADER; it then has no HDR field.
    if (!header.empty()) RCS_Put(&head.rec, "HDR", header.c_str());
    std::string latin;
    rc = latinPath(path, &latin);
    if (rc != 0) return rc;
    rc = XPRT_Open(latin.c_str(), format);
    if (rc != 0) return rc;
    if (mode[0] != '\0') XPRT_Param(XPRT_OPT_TYPE, mode);
    if (language[0] != '\0') XPRT_Param(XPRT_OPT_LANGUAGE, language);
    rc = XPRT_PageHead(format, &head.rec);
    if (rc == 0) rc = XPRT_List(set, format);
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}
