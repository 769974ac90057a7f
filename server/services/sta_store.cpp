// Finding and storing statistics records: the record of a key through the index on tag 100,
// stored through the record store. Tests link their own versions of both functions.
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/sta.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/retrieval.h"

int STA_FindRecord(ApplDictPool *pool, DataDictFile *file, const char *key, uint32_t length,
                   Record *rec) {
    DataDictIndex *index = nullptr;
    for (DataDictIndex *i = file->indexes; i != nullptr; i = i->next) {
        const FieldDesignation &s = i->source;
        if (s.tag_entry != nullptr && std::strcmp(s.tag_entry->tag, "100") == 0 &&
            s.subfield_entry == nullptr) {
            index = i;
            break;
        }
    }
    if (index == nullptr) return 1;
    DataBuffer value{length, length, const_cast<char *>(key)};
    IdList ids{};
    int rc = RET_IntField(pool, file, index, &value, nullptr, &ids);
    int32_t id = 0;
    if (rc == 0 && (ids.count == 0 || LST_Get(&ids, 0, &id) != 0 || id <= 0)) rc = 1;
    LST_Free(&ids);
    if (rc != 0) return rc;
    // the read gives rec a buffer of its own: the caller's is released first, not lost
    REC_Free(rec);
    rc = REC_Read(pool->dd_pool, file, static_cast<uint32_t>(id), rec, REC_MaxRecLen(),
                  REC_INTERNAL);
    return rc == 0 ? 0 : STA_E_READ;
}

int STA_StoreRecord(DataDictPool *pool, DataDictFile *file, Record *rec, Record *old) {
    return old == nullptr ? REC_Insert(pool, file, rec) : REC_Update(pool, file, rec, old);
}
