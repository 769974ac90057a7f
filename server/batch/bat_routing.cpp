// Routing list jobs: ROUT_MEMB moves the routing memberships and routing lists of one borrower
// to another, ROUT_USER prints one borrower's memberships, ROUT_ITEM the items of routing
// lists that are out on loan.
//
// A membership (RMEMB) names its borrower in BOR$L, the field the borrower's link RTM follows;
// a routing list (ROUTL) names its contact in BEN$L (link RTL) and the travelling item in
// ITM$L. The loan of an item is the LOANS record of the item's number.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_serials.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/services/utl.h"

namespace {

constexpr int RIGHT_MOVE = 3;
constexpr int RIGHT_LIST = 9;
constexpr int MSG_STORED = 151;
constexpr int MSG_STILL_LENT = 172;
constexpr int E_SEVERAL = -458;
constexpr int E_NO_LINK = -142;
constexpr const char *MEMBER_BORROWER = "BOR$L";
constexpr const char *LIST_BORROWER = "BEN$L";

long number(Record *rec, const char *ref) {
    long n = 0;
    return RCS_GetLong(rec, ref, &n) == 0 ? n : 0;
}

std::string text(Record *rec, const char *ref, int size = 255) {
    char buf[256] = "";
    if (RCS_Get(rec, ref, buf, size < 255 ? size : 255) != 0) return std::string();
    return buf;
}

// The borrower of an active loan of the item in the sublibrary (none: any), else 0. The
// current file stays current.
long activeLoan(long item, const char *sublib) {
    ApplDictFile *loans = UTL_FindFile("LOANS");
    if (item <= 0 || loans == nullptr || loans->dd_file == nullptr) return 0;
    OwnedRecord loan;
    if (REC_Init(&loan.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return 0;
    if (REC_Read(COMM.current_pool->dd_pool, loans->dd_file, static_cast<uint32_t>(item),
                 &loan.rec, 0, REC_EXTERNAL) != 0)
        return 0;
    if (BAT_TestSub(&loan.rec, "SUB", sublib) != 0) return 0;
    if (text(&loan.rec, "100", 1) != "A") return 0;
    return number(&loan.rec, "BOR$L");
}

// The single record a search text finds in the current file: 0 with it, -11 for a failed
// search, -457 none, -458 several.
int findOne(const std::string &query, long *id, const char *sublib = nullptr) {
    OwnedSet found;
    if (FND_Execute(query.c_str(), &found.set) != 0) return BAT_E_PARAM;
    if (found.set.ids.count == 1 && sublib != nullptr) BAT_FilterSub(&found.set, "SUB", sublib);
    if (found.set.ids.count == 0) return BAT_E_NO_RECORD;
    if (found.set.ids.count > 1) return E_SEVERAL;
    *id = found.set.ids.ids[0];
    return 0;
}

// ---- ROUT_MEMB ----

struct Move {
    long from = 0, to = 0, count = 0;
    const char *field = nullptr;
};
Move gMove; // the walk's routine takes no context

int moveRecord(Record *rec) {
    if (number(rec, gMove.field) != gMove.from) return 0;
    char to[16];
    std::snprintf(to, sizeof to, "%ld", gMove.to);
    int rc = RCS_Put(rec, gMove.field, to);
    if (rc == 0) rc = REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec, nullptr);
    if (rc == 0) ++gMove.count;
    return rc;
}

// The links of the borrower; a file without the link has none.
int linksOf(long borrower, const char *link, IdList *list) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(borrower), link, nullptr, list);
    return rc == E_NO_LINK ? 0 : rc;
}

int stillLent(Record *rec) {
    long item = number(rec, "ITM$L");
    if (item != 0 && activeLoan(item, nullptr) == gMove.from)
        BAT_MsgProt(BAT_Format("ID=[%09ld]", gMove.from).c_str(), MSG_STILL_LENT);
    return 0;
}

// ---- List printing ----

// The parameters every list job reads after its pool is open.
struct ListJob {
    char language[4] = "";
    char sublib[9] = "";
    char mode[11] = "";
};

int openList(BatchParmList *command, const char *type, ListJob *job) {
    int rc = BAT_OpenGen(command, type, job->language);
    if (rc < 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    rc = BAT_Permission(COMM.current_user, RIGHT_LIST);
    if (rc != 0) return rc;
    BAT_ParmCopy(command, "SUBLIB", job->sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", job->mode, nullptr, 10, 1);
    return 0;
}

} // namespace

int BAT_RtlMember(BatchParmList *command, BatchReply *) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "USERS", language);
    if (rc < 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    rc = BAT_Permission(COMM.current_user, RIGHT_MOVE);
    if (rc != 0) return rc;
    char index[11], from[81], to[81];
    BAT_ParmCopy(command, "INDEX", index, BAT_ParmDefault(command, "INDEX"), 10, 1);
    if (index[0] == '\0') std::snprintf(index, sizeof index, "BAR");
    BAT_ParmCopy(command, "FROM", from, nullptr, 80, 0);
    BAT_ParmCopy(command, "TO", to, nullptr, 80, 0);
    if (COMM.current_pool == nullptr) return BAT_E_NO_POOL;
    if (COMM.current_file == nullptr) return BAT_E_NO_FILE;
    BAT_MsgLog(BAT_Format("POOL=%s FROM=%s TO=%s INDEX=%s", COMM.current_pool->name, from, to, index)
                   .c_str(),
               0);
    gMove = Move{};
    rc = findOne(std::string(index) + "=" + from, &gMove.from);
    if (rc == 0) rc = findOne(std::string(index) + "=" + to, &gMove.to);
    if (rc != 0) return rc;

    OwnedList members, lists;
    rc = linksOf(gMove.from, "RTM", &members.list);
    if (rc == 0 && members.list.count > 0) {
        gMove.field = MEMBER_BORROWER;
        rc = UTL_ProcessRecordList("RMEMB", &members.list, 0, moveRecord);
    }
    int walk = 0;
    if (rc >= 0) {
        rc = linksOf(gMove.from, "RTL", &lists.list);
        if (rc == 0 && lists.list.count > 0) {
            gMove.field = LIST_BORROWER;
            walk = rc = UTL_ProcessRecordList("ROUTL", &lists.list, 0, moveRecord);
            // The items of his lists that he still has: named, the loans stay with him.
            if (walk == 0) rc = UTL_ProcessRecordList("ROUTL", &lists.list, 0, stillLent);
        }
    }
    BAT_MsgLog(BAT_Format("%ld", gMove.count).c_str(), MSG_STORED);
    return rc < 0 ? rc : 0;
}

int BAT_RtlUserList(BatchParmList *command, BatchReply *reply) {
    ListJob job;
    int rc = openList(command, "USERS", &job);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    char index[11];
    BAT_ParmCopy(command, "INDEX", index, BAT_ParmDefault(command, "INDEX"), 10, 1);
    if (index[0] == '\0') std::snprintf(index, sizeof index, "NAM");
    std::string select = BAT_Param(command, "SELECT");
    if (select.empty()) return BAT_E_PARAM;
    long borrower = 0;
    rc = findOne(std::string(index) + "=" + select, &borrower, job.sublib);
    if (rc != 0) return rc;
    if (GEN_ADLink(COMM.current_file->links, "RTM") == nullptr) return 0;
    OwnedList members;
    rc = UTL_GetLinkList(static_cast<uint32_t>(borrower), "RTM", nullptr, &members.list);
    if (rc < 0) return rc;
    rc = UTL_SetFile("RMEMB");
    if (rc == 0) rc = BAT_SortIdList(command, &members.list);
    if (rc != 0) return rc;
    return BAT_PrintIdList(command, reply, &members.list, BAT_ParmDefault(command, "FORMAT"),
                           BAT_ParmDefault(command, "OUTPUT"), job.language, job.mode);
}

int BAT_RtlItemList(BatchParmList *command, BatchReply *reply) {
    ListJob job;
    int rc = openList(command, "ROUTL", &job);
    if (rc != 0) return rc;
    BatchPoolGuard guard;
    guard.open = true;
    DataDictFile *file = COMM.current_file->dd_file;
    std::vector<uint32_t> lists;
    rc = BAT_FileIds(&lists);
    if (rc != 0) return rc;
    OwnedList items;
    if (LST_Alloc(&items.list, 0) != 0) return BAT_E_MEMORY;
    OwnedRecord rec;
    if (REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    for (uint32_t id : lists) {
        int r = REC_Read(COMM.current_pool->dd_pool, file, id, &rec.rec, 0, REC_EXTERNAL);
        if (r < 0) return r;
        if (r != 0) continue;
        // An item on several lists is listed once per list.
        long item = number(&rec.rec, "ITM$L");
        if (item > 0 && activeLoan(item, job.sublib) != 0 &&
            LST_Put(&items.list, static_cast<int32_t>(item)) != 0)
            return BAT_E_MEMORY;
    }
    rc = UTL_SetFile("ITEMS");
    if (rc == 0) rc = BAT_SortIdList(command, &items.list);
    if (rc != 0) return rc;
    return BAT_PrintIdList(command, reply, &items.list, BAT_ParmDefault(command, "FORMAT"),
                           BAT_ParmDefault(command, "OUTPUT"), job.language, job.mode);
}
