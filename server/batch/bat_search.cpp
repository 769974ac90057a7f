// Record search and list commands: SEARCH, DISPLAY, FILTER, SCAN and LIST_SET page through a
// file of a pool with window lines; GET and XGET collect the records linked to one record.
//
// The catalogue's files (record types BIBLS, HOLDG, ITEMS) are open to every caller, as the
// web and XML interfaces need; any other file (patrons, loans, cash, acquisitions) needs the
// list right, batch position 9, so that a service account cannot read patrons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/batch/bat_xml_records.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/records/display_formats.h"
#include "server/records/find_filter.h"
#include "server/records/result_sets.h"
#include "server/records/scan_lists.h"
#include "server/services/utl.h"

namespace {

constexpr int DEFAULT_LIST_LINES = 40;
constexpr int DEFAULT_SCAN_LINES = 30;
constexpr int LIST_RIGHT = 9;
constexpr size_t QUERY_CUT = 496;

// The current pool opened for reading, closed again when the command returns.
struct OpenPool {
    int rc;
    OpenPool() : rc(BAT_PoolOpen('I', 'Y')) {}
    ~OpenPool() {
        if (rc >= 0) BAT_PoolClose();
    }
};

} // namespace

int BAT_ReadRight() {
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return 0;
    for (const char *type : {"BIBLS", "HOLDG", "ITEMS"}) {
        const char *code = GEN_ADName(COMM.current_pool->names, type);
        if (code != nullptr && std::strncmp(code, COMM.current_file->name, 3) == 0) return 0;
    }
    return BAT_Permission(COMM.current_user, LIST_RIGHT);
}

namespace {

// POOL and FILE of SEARCH and SCAN made current.
int choosePoolFile(BatchParmList *command) {
    char pool[2], file[4];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "FILE", file, nullptr, 3, 1);
    if (pool[0] != '\0') COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, pool);
    if (COMM.current_pool == nullptr) return BAT_E_NO_POOL;
    ApplDictFile *f = file[0] != '\0' ? GEN_ADFile(COMM.current_pool->files, file) : nullptr;
    if (f == nullptr) return BAT_E_NO_FILE;
    COMM.current_file = f;
    return 0;
}

// After a stored set is loaded: POOL and FILE when given, else the set's own.
int chooseForSet(BatchParmList *command, const ResultSet &set) {
    char pool[2], file[4];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "FILE", file, nullptr, 3, 1);
    if (pool[0] != '\0') {
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, pool);
    } else {
        for (ApplDictPool *p = COMM.appl_dict.pools; p != nullptr; p = p->next)
            if (p->dd_pool != nullptr && std::strcmp(p->dd_pool->name, set.pool) == 0) {
                COMM.current_pool = p;
                break;
            }
    }
    if (COMM.current_pool == nullptr) return BAT_E_NO_POOL;
    ApplDictFile *f = nullptr;
    if (file[0] != '\0') {
        f = GEN_ADFile(COMM.current_pool->files, file);
    } else {
        for (ApplDictFile *x = COMM.current_pool->files; x != nullptr && f == nullptr; x = x->next)
            if (x->dd_file != nullptr && x->dd_file->number == static_cast<uint16_t>(set.file))
                f = x;
    }
    if (f == nullptr) return BAT_E_NO_FILE;
    COMM.current_file = f;
    return 0;
}

// The query with ASPECT: its first three characters, "=", and QUERY cut to 496 characters.
std::string aspectQuery(BatchParmList *command) {
    std::string query = BAT_Param(command, "QUERY");
    std::string aspect = BAT_Param(command, "ASPECT");
    if (aspect.empty()) return query;
    return aspect.substr(0, 3) + "=" + query.substr(0, QUERY_CUT);
}

// Window lines of a set from start: total = entries + 1 (only when there are entries unless
// always), number_lines = lines + 1 with the head line, 0 without entries.
int listLines(ResultSet *set, int32_t start, char mode, bool alwaysTotal, BatchReply *reply) {
    uint32_t count = 0;
    SET_Count(set, &count);
    if (alwaysTotal) reply->total_number_lines = 1;
    int lines = 0;
    int rc = 0;
    if (count > 0) {
        reply->total_number_lines = static_cast<int32_t>(count) + 1;
        lines = reply->number_lines > 0 ? reply->number_lines : DEFAULT_LIST_LINES;
        rc = FRM_List(set, nullptr, start, &reply->reply, &lines, mode);
        if (rc == 0) ++lines;
        else lines = 0;
    }
    reply->number_lines = lines;
    return rc;
}

// The stored set of number loaded into set.
int loadSet(int32_t number, ResultSet &set) {
    set.number = number;
    return SET_Get(&set);
}

// GET and XGET: the records linked to one record through LINK, stored as a new set.
int linkedSet(BatchParmList *command, BatchReply *reply, bool windowLines) {
    int32_t id = 0;
    int rc = BAT_GetIdn(command, reply, &id);
    if (rc != 0) return rc;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return open.rc;
    OwnedSet linked;
    rc = SET_Prepare(&linked.set);
    if (rc != 0) return rc;
    MEM_DataClear(&reply->reply);
    char target[4] = "";
    rc = UTL_GetLinkList(static_cast<uint32_t>(id), BAT_Param(command, "LINK"), target,
                         &linked.set.ids);
    if (rc != 0) return rc;
    ApplDictFile *file = GEN_ADFile(COMM.current_pool->files, target);
    if (file == nullptr || file->dd_file == nullptr) return BAT_E_NO_FILE;
    COMM.current_file = file;
    rc = BAT_ReadRight(); // the linked records are listed too: their file's right counts
    if (rc != 0) return rc;
    linked.set.file = static_cast<int16_t>(file->dd_file->number);
    rc = SET_Put(&linked.set);
    if (rc != 0) return rc;
    uint32_t count = 0;
    SET_Count(&linked.set, &count);
    reply->setno = linked.set.number;
    std::snprintf(reply->filename, sizeof reply->filename, "%.3s", file->name);
    if (!windowLines) {
        reply->number_lines = reply->total_number_lines = static_cast<int32_t>(count);
        // XGET with COUNT: the first linked records come along, as with XFIND.
        const char *wanted = BAT_Param(command, "COUNT");
        long records = wanted != nullptr ? std::strtol(wanted, nullptr, 10) : 0;
        return records > 0 ? BAT_AnswerRecords(linked.set, records, reply) : 0;
    }
    return listLines(&linked.set, 1, '#', true, reply);
}

} // namespace

int BAT_Search(BatchParmList *command, BatchReply *reply) {
    int rc = choosePoolFile(command);
    if (rc != 0) return rc;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return open.rc;
    reply->setno = 0;
    OwnedSet found;
    std::string query = aspectQuery(command);
    rc = FND_Execute(query.c_str(), &found.set);
    if (rc != 0) {
        reply->number_lines = 0;
        return rc;
    }
    rc = SET_Put(&found.set);
    if (rc != 0) {
        reply->number_lines = 0;
        return rc;
    }
    rc = listLines(&found.set, 1, '#', true, reply);
    reply->setno = found.set.number;
    return rc;
}

int BAT_Display(BatchParmList *command, BatchReply *reply) {
    OwnedSet stored;
    int rc = loadSet(reply->setno, stored.set);
    if (rc != 0) return rc;
    rc = chooseForSet(command, stored.set);
    if (rc != 0) return rc;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return open.rc;
    long no = std::atol(BAT_Param(command, "NO"));
    if (no < 1) no = 1;
    if (static_cast<uint32_t>(no) > stored.set.ids.count) return 0;
    const char *format = BAT_Param(command, "FORMAT");
    int count = 0;
    rc = FRM_Record(stored.set.ids.ids[no - 1], format[0] != '\0' ? format : nullptr,
                    &reply->reply, &count);
    reply->number_lines = count + 1;
    return rc;
}

int BAT_Filter(BatchParmList *command, BatchReply *reply) {
    OwnedSet stored;
    int rc = loadSet(reply->setno, stored.set);
    if (rc != 0) return rc;
    rc = chooseForSet(command, stored.set);
    if (rc != 0) return rc;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return open.rc;
    char inverse[2];
    BAT_ParmCopy(command, "INVERSE", inverse, nullptr, 1, 1);
    reply->setno = 0;
    OwnedSet filtered;
    rc = FND_Filter(BAT_Param(command, "QUERY"), &stored.set, &filtered.set,
                    inverse[0] == 'Y' ? FLT_FAIL : FLT_PASS);
    if (rc != 0) {
        reply->number_lines = 0;
        return rc;
    }
    rc = listLines(&filtered.set, 1, 'L', false, reply);
    reply->setno = filtered.set.number;
    return rc;
}

int BAT_Scan(BatchParmList *command, BatchReply *reply) {
    int rc = choosePoolFile(command);
    if (rc != 0) return rc;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return open.rc;
    std::string query = aspectQuery(command);
    char code[4] = "";
    size_t i = 0;
    for (; i < 3 && i < query.size(); ++i)
        code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(query[i])));
    code[i] = '\0';
    while (i < query.size() && (query[i] == ' ' || query[i] == '=')) ++i;
    std::string term = query.substr(i);
    int32_t lines = reply->number_lines > 0 ? reply->number_lines : DEFAULT_SCAN_LINES;
    int32_t before = 0, next = 0;
    rc = SCN_ListSearch(COMM.current_file, code, term.c_str(), 0, &before, &next, nullptr,
                        &reply->reply, &lines);
    reply->number_lines = lines;
    return rc;
}

int BAT_ListSet(BatchParmList *command, BatchReply *reply) {
    int32_t number = static_cast<int32_t>(std::atol(BAT_Param(command, "SETNO")));
    long start = std::atol(BAT_Param(command, "START"));
    if (start < 1) start = 1;
    OwnedSet stored;
    int rc = loadSet(number, stored.set);
    if (rc != 0) return rc;
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    if (GEN_Int2Ext(stored.set.pool, static_cast<uint16_t>(stored.set.file), &pool, &file) != 0)
        return BAT_E_NO_POOL;
    COMM.current_pool = pool;
    COMM.current_file = file;
    rc = BAT_ReadRight();
    if (rc != 0) return rc;
    OpenPool open;
    if (open.rc < 0) return BAT_E_NO_POOL;
    reply->setno = number;
    reply->start = static_cast<int32_t>(start);
    return listLines(&stored.set, static_cast<int32_t>(start), '#', false, reply);
}

int BAT_Get(BatchParmList *command, BatchReply *reply) {
    return linkedSet(command, reply, true);
}

int BAT_XGet(BatchParmList *command, BatchReply *reply) {
    return linkedSet(command, reply, false);
}
