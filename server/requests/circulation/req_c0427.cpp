// C0427: deletes the holds that the request's criteria select (dates, item and borrower
// status) among the unfilled ("A") or filled ("W") ones. Every criterion is checked before
// the query is built, so that the values cannot steer it; a deleted hold that asked for a
// recall takes the recall back from the item's loan.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/hold.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/services/utl.h"

namespace {

// Turns the criteria into one query, collects the record numbers it finds and deletes those holds
// one by one. The steps run strictly in that order: a malformed criterion ends the request with
// 137, and an empty query ends it with 0, before the file is searched. Two counters in the message
// report how many holds were found and how many were deleted, and they differ when a failure stops
// the loop early.
constexpr int kBadCriterion = 137;

// Blank, "00000000" or a valid YYYYMMDD date.
bool dateCriterion(const std::string &d) {
    if (d.empty() || d == "00000000") return true;
    if (d.size() != 8) return false;
    // The digit test comes first because the value is later pasted into the query text as it
    // stands.
    for (char c : d)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return DAT_Check(6, d.c_str()) == 0;
}

// Blank or two letters or digits.
bool statusCriterion(const std::string &s) {
    if (s.empty()) return true;
    if (s.size() != 2) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// The query of the criteria: empty when none selects anything; *bad when one is malformed.
std::string query(C0427Message &bulkMsg, bool *bad) {
    *bad = false;
    // The flag date picks the check for each value, and the prefix carries the query word with its
    // operator.
    struct Term {
        const char *prefix;
        std::string value;
        bool date;
    } terms[] = {{"DRQ>=", STR_TrimEnd(bulkMsg.request_date), true},
                 {"ERQ<=", STR_TrimEnd(bulkMsg.end_request_date), true},
                 {"DHO=", STR_TrimEnd(bulkMsg.hold_date), true},
                 {"IST=", STR_TrimEnd(bulkMsg.item_status), false},
                 {"BST=", STR_TrimEnd(bulkMsg.bor_status), false}};
    std::string q;
    for (const Term &t : terms) {
        if (!(t.date ? dateCriterion(t.value) : statusCriterion(t.value))) {
            *bad = true;
            return {};
        }
        // Blank and all-zero values add no term. With request_date "20240101" and item_status "02"
        // alone, the query becomes "DRQ>=20240101 AND IST=02".
        if (t.value.empty() || t.value == "00000000") continue;
        if (!q.empty()) q += " AND ";
        q += t.prefix + t.value;
    }
    // A status choice alone never makes a query, so a request without criteria cannot delete all
    // open or filled holds.
    if (q.empty()) return {};
    bool open = bulkMsg.request_date_status[0] == 'A';
    // Position one holds "A" and position two "W": "AW" takes both kinds, " W" only the filled
    // ones. The test for 0 keeps the byte behind an empty string from being looked at.
    bool filled = bulkMsg.request_date_status[0] != 0 && bulkMsg.request_date_status[1] == 'W';
    if (open && filled) return q;
    if (open) return q + " NOT STS=B NOT STS=S";
    if (filled) return q + " AND (STS=B OR STS=S)";
    return {};
}

int deleteFound(C0427Message &bulkMsg, const std::vector<long> &ids) {
    for (long id : ids) {
        // REC_Delete takes its file from COMM.current_file, so "HOLDS" is selected again for each
        // hold, whatever the recall reset of the previous one left current.
        int rc = UTL_SetFile("HOLDS");
        if (rc != 0) return rc;
        Record rec{};
        rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
        if (rc != 0) return rc;
        // Item link and recall mark are read now because the record is freed before they are used.
        // A field that cannot be read counts as absent.
        long item = 0;
        if (RCS_GetLong(&rec, "ITM$L", &item) != 0) item = 0;
        char recall[8] = "";
        if (RCS_Get(&rec, "208", recall, sizeof recall) != 0) recall[0] = 0;
        rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec);
        REC_Free(&rec);
        if (rc != 0) return rc;
        // Counted before the recall is reset, so a failure there still reports the hold as
        // deleted.
        ++bulkMsg.no_deleted_holds;
        if (item != 0 && STR_TrimEnd(recall) != "") {
            rc = CIU_ResetRecall(item);
            // An item without a loan to reset is no error, and the loop goes on.
            if (rc != 0 && rc != CIU_E_NOT_FOUND) return rc;
        }
    }
    return 0;
}

int run(C0427Message &bulkMsg) {
    bool bad = false;
    std::string q = query(bulkMsg, &bad);
    if (bad) return kBadCriterion;
    if (q.empty()) return 0;
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    ResultSet set{};
    rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    rc = FND_Execute(q.c_str(), &set);
    // The numbers are copied out so that the result set can be freed before the deletions start.
    std::vector<long> ids;
    if (rc >= 0)
        for (uint32_t i = 0; i < set.ids.count; ++i)
            ids.push_back(set.ids.ids[i]);
    SET_Free(&set);
    if (rc < 0) return rc;
    bulkMsg.no_holds = static_cast<int32_t>(ids.size());
    return deleteFound(bulkMsg, ids);
}

} // namespace

int IFC_C0427(int32_t &length, char *record) {
    CodecOwned<C0427Message> bulkMsg(CDC_DescC0427);
    IFC_IniC0427(&bulkMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0427(remaining, in, &bulkMsg);
    if (result == 0) result = run(bulkMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &bulkMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0427(written, out, &bulkMsg);
    length = written;
    return result;
}
