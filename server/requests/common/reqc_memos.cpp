// Memos of any record: the memos of one record (C0133), one memo (C0134) and the memos whose
// memo date falls in a window of days around today (C0137). A memo's KEY is the annotated
// record's file number (3 digits), its id (9) and the memo's sequence (3).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/vendor.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/pool_counters.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNoFile = -152;
constexpr int kNotStored = -457;
constexpr int kListLines = 40;
constexpr int kSequenceCounter = 3; // the pool counter kind of memo sequences
constexpr int kDateForm = 6;        // YYYYMMDD

// A result set of the memo file, filled by a query.
struct MemoSet {
    ResultSet set{};
    bool ready = false;
    ~MemoSet() {
        if (ready) SET_Free(&set);
    }
    int find(const std::string &query, uint32_t *count) {
        *count = 0;
        int rc = UTL_SetFile("MEMOS");
        if (rc != 0) return rc;
        if ((rc = SET_Prepare(&set)) != 0) return rc;
        ready = true;
        if ((rc = FND_Execute(query.c_str(), &set)) < 0) return rc;
        SET_Count(&set, count);
        return 0;
    }
};

// The number of the file the header's library names (its text from the third character).
int namedFile(const char *library, int *number) {
    ApplDictFile *file = COMM.current_pool != nullptr && std::strlen(library) > 2
                             ? GEN_ADFile(COMM.current_pool->files, library + 2)
                             : nullptr;
    if (file == nullptr || file->dd_file == nullptr) return kNoFile;
    *number = file->dd_file->number;
    return 0;
}

std::string memoKey(int file, long record, long sequence) {
    char key[32];
    std::snprintf(key, sizeof key, "%03d%09ld%03ld", file, record, sequence);
    return key;
}

int recordMemos(C0133Message &m, char *) {
    if (COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr) return kNoFile;
    // Every key of the record: the range of its sequences (the pool's key terms know no
    // truncation mask).
    int file = COMM.current_file->dd_file->number;
    long doc = static_cast<long>(m.doc_number);
    char query[96];
    std::snprintf(query, sizeof query, "KEY=%03d%09ld000 < %03d%09ld999", file, doc, file, doc);
    MemoSet memos;
    uint32_t count = 0;
    int rc = memos.find(query, &count);
    if (rc != 0 || count == 0) return rc;
    // The page from start (0 is 1), at most kListLines; the total is every memo found.
    if (m.start < 1) m.start = 1;
    int lines = kListLines;
    rc = FRM_List(&memos.set, nullptr, m.start, &m.listdsp, &lines, 'M');
    m.no_lines = lines;
    m.total_no_lines = static_cast<int32_t>(count);
    m.line_number = 1;
    return rc;
}

// The memo of the request (file of the header, doc_number, sequence): its id, or -152, -457.
int findMemo(C0134Message &m, long *id) {
    int file = 0;
    int rc = namedFile(m.header.library, &file);
    if (rc != 0) return rc;
    MemoSet memos;
    uint32_t count = 0;
    rc = memos.find("KEY=" + memoKey(file, m.doc_number, m.sequence), &count);
    if (rc != 0) return rc;
    int32_t first = 0;
    if (count == 0 || LST_Get(&memos.set.ids, 0, &first) != 0) return kNotStored;
    *id = first;
    return 0;
}

int memoNew(C0134Message &m, FixedField *table) {
    int rc = UTL_SetFile("MEMOS");
    if (rc != 0) return rc;
    ApplDictFile *memoFile = COMM.current_file;
    std::snprintf(m.usr, sizeof m.usr, "%s", m.header.user_name);
    std::snprintf(m.dtn, sizeof m.dtn, "%s", DAT_Sysdate("YYYYMMDD"));
    OwnedRecord r;
    if ((rc = REC_Init(&r.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    FIX_SetCurlen(table);
    if ((rc = FIX_PutRecord(&r.rec, table, 'N')) != 0) return rc;
    int file = 0;
    if ((rc = namedFile(m.header.library, &file)) != 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    // The counter's next sequence; one already taken (memos loaded from outside the counter)
    // is passed over, so that a new memo never shares the key of another.
    int32_t sequence = 0;
    for (;;) {
        rc = SEQ_Next(pool->name, file, kSequenceCounter, m.doc_number, &sequence);
        if (rc != 0) return rc;
        if (sequence > 999) return kNotStored;
        MemoSet taken;
        uint32_t count = 0;
        if ((rc = taken.find("KEY=" + memoKey(file, m.doc_number, sequence), &count)) != 0)
            return rc;
        if (count == 0) break;
    }
    m.sequence = sequence;
    RCS_Put(&r.rec, "KEY", memoKey(file, m.doc_number, sequence).c_str());
    COMM.current_file = memoFile;
    rc = REC_Prepare(pool, memoFile->dd_file, &r.rec, 'N');
    if (rc < 0) return rc;
    rc = REC_Insert(pool, memoFile->dd_file, &r.rec);
    return rc < 0 ? rc : 0;
}

int oneMemo(C0134Message &m, char *) {
    FixedField *table = IFC_GetFixC0134();
    const char *a = m.header.action;
    if (IFC_IsAction(a, "NEW")) return memoNew(m, table);
    bool get = IFC_IsAction(a, "GET"), replace = IFC_IsAction(a, "REPLACE"), remove = IFC_IsAction(a, "DELETE");
    if (!get && !replace && !remove) return 0;
    long id = 0;
    int rc = findMemo(m, &id);
    if (rc != 0) return rc;
    OwnedRecord r;
    if ((rc = UTL_ReadRecFix("MEMOS", id, get ? table : nullptr, &r.rec)) != 0) return rc;
    if (replace) return FIX_UpdateRecord(&r.rec, table);
    if (remove) return REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r.rec);
    return 0;
}

// A query value in quotes, an inner quote doubled, so that it is read as one value.
std::string quoted(const char *text) {
    std::string out = "\"";
    for (const char *p = text; *p != 0; ++p) {
        out += *p;
        if (*p == '"') out += '"';
    }
    return out + "\"";
}

int dueMemos(C0137Message &m, char *) {
    char today[16], from[16], to[16];
    std::snprintf(today, sizeof today, "%s", DAT_Sysdate("YYYYMMDD"));
    if (DAT_AddDays(kDateForm, kDateForm, today, from, -m.days_back) != 0 ||
        DAT_AddDays(kDateForm, kDateForm, today, to, m.days_ahead) != 0)
        return FND_E_ARGUMENT;
    std::string query = std::string("DTM=") + from + " < " + to;
    if (m.department[0] != 0) query += " AND DEP=" + quoted(m.department);
    MemoSet memos;
    uint32_t count = 0;
    int rc = memos.find(query, &count);
    if (rc != 0) return rc;
    m.total_no_lines = static_cast<int32_t>(count);
    if (m.line_number == 0) m.line_number = 1;
    if (m.start < 1) m.start = 1;
    if (count == 0) return 0;
    // The page from start, at most kListLines; no_lines counts the caption too.
    int lines = kListLines;
    rc = FRM_List(&memos.set, nullptr, m.start, &m.listdsp, &lines, 'M');
    m.no_lines = lines > 0 ? lines + 1 : 0;
    return rc;
}

} // namespace

int IFC_C0133(int32_t &length, char *record) {
    CodecOwned<C0133Message> recordMemosMsg(CDC_DescC0133);
    return REQC_Frame(length, record, recordMemosMsg, IFC_IniC0133, IFC_GetC0133, IFC_PutC0133,
                      recordMemos);
}

int IFC_C0134(int32_t &length, char *record) {
    return REQC_Frame(length, record, *IFC_GetReqC0134(), IFC_IniC0134, IFC_GetC0134,
                      IFC_PutC0134, oneMemo);
}

int IFC_C0137(int32_t &length, char *record) {
    CodecOwned<C0137Message> dueMemosMsg(CDC_DescC0137);
    return REQC_Frame(length, record, dueMemosMsg, IFC_IniC0137, IFC_GetC0137, IFC_PutC0137,
                      dueMemos);
}
