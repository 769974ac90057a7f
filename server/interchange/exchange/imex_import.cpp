// Storing one imported record: numbering, completion, checks, link preparation, the double
// check and the store, for the import job and the XML interface's record store.
#include <cstdio>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/duplicate_search.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/records/record_scripts.h"
#include "server/services/sta.h"

namespace {

int gStatistics = 0;

constexpr int kInserted = 0;
constexpr int kReplaced = 1;
constexpr int kDouble = 2;
constexpr int kChecks = 3;

void count(const char *event, ApplDictFile *file, Record *rec) {
    if (!gStatistics) return;
    DataBuffer events{};
    STA_Prepare(event, file, rec, &events);
    STA_Count(&events); // a counting failure does not change what was stored
}

bool hasEntries(const DataBuffer *messages) {
    uint32_t offset = 0;
    CheckError e;
    return messages != nullptr && CHK_Next(messages, &offset, &e) == 0;
}

// Writes rec over the stored record id (read first, internal form as the update wants the
// old one): 1 replaced, 0 when id holds no record (the caller inserts), or an error. stamp:
// the record gets its creation and change dates (every mode but the load).
int replace(ApplDictPool *pool, ApplDictFile *file, Record *rec, uint32_t id, bool stamp) {
    OwnedRecord old;
    int rc = REC_Read(pool->dd_pool, file->dd_file, id, &old.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc == 1) return kInserted;
    rec->id = id;
    REC_PutHead(rec);
    if (stamp) rc = CAT_Dates(file, rec, &old.rec, CAT_DATES_CHANGE);
    if (rc >= 0) rc = REC_Update(pool->dd_pool, file->dd_file, rec, nullptr);
    if (rc < 0) return rc;
    count("UPD", file, rec);
    return kReplaced;
}

int merge(ApplDictPool *pool, ApplDictFile *file, Record *rec, uint32_t id, ImexMergeRule *rules,
          bool stamp) {
    OwnedRecord old, merged;
    int rc = REC_Read(pool->dd_pool, file->dd_file, id, &old.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    if (rc == 1) return kInserted; // as under R, E and O: nothing to merge into, so insert
    rc = REC_Init(&merged.rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    rc = IMEX_MergeRecord(rules, &merged.rec, &old.rec, rec);
    if (rc < 0) return rc;
    merged.rec.id = id;
    REC_PutHead(&merged.rec);
    if (stamp) rc = CAT_Dates(file, &merged.rec, &old.rec, CAT_DATES_CHANGE);
    if (rc >= 0) rc = REC_Update(pool->dd_pool, file->dd_file, &merged.rec, nullptr);
    if (rc < 0) return rc;
    count("UPD", file, &merged.rec);
    return kReplaced;
}

// Keeps the ids of the list that name a stored record. Entries can name an id that no record
// holds: those a killed store wrote before the record itself; such an id is no double.
int storedOnly(ApplDictPool *pool, ApplDictFile *file, IdList *ids) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < ids->count; ++i) {
        uint8_t key[4];
        MEM_PutFW(key, ids->ids[i]);
        DbmDatum k{4, key};
        int32_t length = 1;
        int rc = DBM_GetLength(pool->dd_pool->name, file->dd_file->number, &k, &length);
        if (rc < 0) return rc;
        if (rc == DBM_OK) ids->ids[kept++] = ids->ids[i];
    }
    ids->count = kept;
    return 0;
}

// The double check: 0 new, 1 replaced or merged, 2 a double (message added), or an error.
int doubles(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
            char doubleMode, uint32_t given, ImexMergeRule *rules, bool stamp) {
    if (doubleMode == 'I') return kInserted;
    OwnedList candidates;
    if (given != 0) {
        if (LST_Alloc(&candidates.list, 1) != 0) return REC_E_MEMORY;
        LST_Put(&candidates.list, static_cast<int32_t>(given));
    } else {
        int rc = DUB_Search(pool->dd_pool, file->dd_file, rec, &candidates.list, 'N');
        if (rc < 0) return rc;
        rc = storedOnly(pool, file, &candidates.list);
        if (rc < 0) return rc;
    }
    uint32_t n = candidates.list.count;
    if (n == 0) return kInserted;
    int result = kInserted;
    if (given == 0 && (n > 1 || doubleMode == 'R')) {
        std::string first;
        for (uint32_t i = 0; i < n && i < 10; ++i) {
            if (i > 0) first += ",";
            first += std::to_string(candidates.list.ids[i]);
        }
        std::string number = std::to_string(n);
        const char *params[5] = {number.c_str(), first.c_str(), nullptr, nullptr, nullptr};
        int rc = CHK_Error(messages, "000", 0, IMEX_DOUBLE_MESSAGE, params);
        if (rc < 0) return rc;
        result = kDouble;
    }
    uint32_t target = static_cast<uint32_t>(candidates.list.ids[0]);
    if ((given != 0 && doubleMode == 'R') || doubleMode == 'E' || doubleMode == 'O')
        return replace(pool, file, rec, target, stamp);
    if (doubleMode == 'M') return merge(pool, file, rec, target, rules, stamp);
    return result;
}

} // namespace

void IMEX_SetStatistics(int on) { gStatistics = on ? 1 : 0; }

int IMEX_Statistics() { return gStatistics; }

int IMEX_ImportRecord(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                      char doubleMode, ImexFormat format, char mode, ImexMergeRule *rules) {
    if (pool == nullptr || file == nullptr || pool->dd_pool == nullptr ||
        file->dd_file == nullptr || rec == nullptr || messages == nullptr)
        return REC_E_ARGUMENT;
    DataDictPool *ddPool = pool->dd_pool;
    DataDictFile *ddFile = file->dd_file;
    uint32_t given = rec->id;
    uint32_t assigned = 0; // a number given here, to give back when nothing is inserted
    if (rec->id == 0) {
        int rc = REC_GetNewId(ddPool, ddFile, rec);
        if (rc < 0) return rc;
        assigned = rec->id;
    }
    auto giveBack = [&]() {
        if (assigned != 0) REC_ReleaseId(ddPool, ddFile, assigned);
    };
    MEM_DataClear(messages);
    int rc = REC_Complete(ddPool, ddFile, rec);
    if (rc < 0 && rc != SCR_E_NOSCRIPT) {
        giveBack();
        return rc;
    }
    char checkMode = mode == 'L' ? 'L' : 'N';
    if (mode != 'L') {
        rc = REC_Script(pool, file, rec, nullptr, messages, "CHECK");
        if (rc < 0 && rc != SCR_E_NOSCRIPT) {
            giveBack();
            return rc;
        }
        mode = 'I';
    }
    if (!(format == 0 && mode == 'L')) {
        rc = CHK_Record(messages, ddFile, rec, checkMode);
        if (rc < 0) {
            giveBack();
            return rc;
        }
    }
    rc = LNK_PrepRecord(ddPool, ddFile, rec, messages, mode);
    if (rc < 0) {
        giveBack();
        return rc;
    }
    if (hasEntries(messages)) {
        giveBack();
        return kChecks;
    }
    // A load stores the records as they stand; every other mode stamps their dates.
    const bool stamp = mode != 'L';
    rc = doubles(pool, file, rec, messages, doubleMode, given, rules, stamp);
    if (rc != kInserted) {
        giveBack();
        return rc;
    }
    if (stamp) rc = CAT_Dates(file, rec, nullptr, CAT_DATES_IMPORT);
    if (rc >= 0)
        rc = mode == 'L' ? REC_Load(ddPool, ddFile, rec, 0) : REC_Insert(ddPool, ddFile, rec);
    if (rc < 0) {
        giveBack();
        return rc;
    }
    count("NEW", file, rec);
    return kInserted;
}
