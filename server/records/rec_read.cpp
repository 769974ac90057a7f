// Reading records from the record files of a pool, the user's rights on a pool or file,
// record ids, and the record script procedures of a file.
//
// A record file's data item is the record in internal form; its key the 4-byte big-endian id.
#include <cstdio>
#include <cstring>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/hooks.h"
#include "server/records/rec.h"
#include "server/records/record_scripts.h"

namespace {

// Reads the stored bytes of id into rec's buffer (at most limit bytes); 0 or nonzero.
int readStored(DataDictPool *pool, DataDictFile *file, uint32_t id, Record *rec, uint32_t limit) {
    uint8_t key[4];
    MEM_PutFW(key, static_cast<int32_t>(id));
    DbmDatum k{4, key};
    DbmDatum d{limit, rec->buffer};
    DbmContinuation cont{};
    int rc = DBM_Read(pool->name, file->number, &k, &d, &cont);
    if (rc != 0) return rc;
    if (d.length < REC_HEAD_SIZE) return 1; // not a record
    REC_GetHead(rec);
    if (rec->length > d.length) rec->length = d.length;
    rec->field_cursor = rec->subfield_cursor = 0;
    REC_Checked(rec, "read");
    return 0;
}

uint32_t readLimit(const Record *rec) {
    uint32_t max = REC_MaxRecLen();
    return rec->capacity < max ? rec->capacity : max;
}

} // namespace

int REC_Read(DataDictPool *pool, DataDictFile *file, uint32_t id, Record *rec, uint32_t size,
             int form) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    int rc = REC_Init(rec, size, form);
    if (rc < 0) return rc;
    auto fail = [&]() {
        if (size != 0) REC_Free(rec);
        return 1;
    };
    if (pool == nullptr || file == nullptr || rec->buffer == nullptr) return fail();
    if (rec->form == REC_INTERNAL) {
        if (readStored(pool, file, id, rec, readLimit(rec)) != 0) return fail();
        return 0;
    }
    // The stored form is read into a buffer kept from call to call (a record read in external
    // form passes through it, and nothing it calls reads another record meanwhile).
    thread_local OwnedRecord stored;
    Record &temp = stored.rec;
    if (temp.buffer == nullptr || temp.capacity != REC_MaxRecLen()) {
        REC_Free(&temp);
        if (REC_Init(&temp, REC_MaxRecLen(), REC_INTERNAL) != 0) return fail();
    } else {
        REC_Init(&temp, 0, REC_INTERNAL);
    }
    if (readStored(pool, file, id, &temp, temp.capacity) != 0) return fail();
    return REC_IntToExt(file, rec, &temp);
}

int REC_CheckPerm(const DataDictPool *pool, const DataDictFile *file, int operation) {
    // Without a checked user nothing is allowed; batch and start-up code that runs without a
    // login makes the system identity (USR_SetSystemUser) its user.
    const UserEntry *user = COMM.current_user;
    if (user == nullptr) return REC_E_PERM;
    if (user->group == 0 || pool == nullptr || operation < 1 || operation > 4) return 0;
    if (user->group > 8) return REC_E_PERM;
    const uint8_t bit = static_cast<uint8_t>(1u << (user->group - 1));
    auto access = [operation](uint8_t dis, uint8_t ins, uint8_t upd, uint8_t del) {
        return operation == REC_DISPLAY  ? dis
               : operation == REC_INSERT ? ins
               : operation == REC_UPDATE ? upd
                                         : del;
    };
    if (!(access(pool->acc_display, pool->acc_insert, pool->acc_update, pool->acc_delete) & bit))
        return REC_E_PERM;
    if (file &&
        !(access(file->acc_display, file->acc_insert, file->acc_update, file->acc_delete) & bit))
        return REC_E_PERM;
    return 0;
}

int REC_GetNewId(DataDictPool *pool, DataDictFile *file, Record *rec) {
    if (pool == nullptr || file == nullptr) return 0;
    if (rec == nullptr) return REC_E_ARGUMENT;
    int32_t id = 0;
    int rc = DBM_NewId(pool->name, file->number, &id);
    if (rc < 0) return rc;
    rec->id = static_cast<uint32_t>(id);
    REC_PutHead(rec);
    return 0;
}

int REC_GetNextId(DataDictPool *pool, DataDictFile *file, Record *rec) {
    if (pool == nullptr || file == nullptr) return 0;
    if (rec == nullptr) return REC_E_ARGUMENT;
    int32_t last = 0;
    int rc = DBM_LastId(pool->name, file->number, &last);
    if (rc < 0) return rc;
    rec->id = static_cast<uint32_t>(last) + 1;
    REC_PutHead(rec);
    return 0;
}

int REC_ReleaseId(DataDictPool *pool, DataDictFile *file, uint32_t id) {
    if (pool == nullptr || file == nullptr) return 0;
    int32_t last = 0;
    int rc = DBM_LastId(pool->name, file->number, &last);
    if (rc < 0) return rc;
    if (id != 0 && id == static_cast<uint32_t>(last)) return DBM_ResetId(pool->name, file->number);
    return 0;
}

int REC_Script(ApplDictPool *pool, ApplDictFile *file, Record *rec, const char *extra,
               DataBuffer *messages, const char *name) {
    if (rec == nullptr) return REC_E_ARGUMENT;
    if (rec->form == REC_INTERNAL) return 0;
    int handle = REC_HOOKS.script_handle(name);
    if (handle < 1) return handle;
    char poolFile[8] = "";
    if (pool && pool->name && file && file->name)
        std::snprintf(poolFile, sizeof poolFile, "%c-%-3.3s", pool->name[0], file->name);
    char idText[16];
    std::snprintf(idText, sizeof idText, "%09ld", static_cast<long>(rec->id));
    DataBuffer own{};
    if (messages == nullptr) {
        MEM_DataInit(&own, 2000);
        messages = &own;
    }
    ScriptRunRequest req{};
    req.handle = handle;
    req.param_count = extra ? 4 : 3;
    req.params[0] = poolFile;
    req.params[1] = COMM.current_user ? COMM.current_user->name : "";
    req.params[2] = idText;
    req.params[3] = extra;
    req.record = rec;
    req.output = nullptr;
    req.messages = messages;
    int changed = 0;
    int rc = REC_HOOKS.script_execute(&req, &changed);
    if (messages == &own) MEM_DataFree(&own);
    return rc < 0 ? rc : changed;
}

int REC_Complete(DataDictPool *pool, DataDictFile *file, Record *rec) {
    (void)pool;
    if (rec == nullptr) return REC_E_ARGUMENT;
    ApplDictFile *af = nullptr;
    if (COMM.current_pool)
        for (ApplDictFile *f = COMM.current_pool->files; f; f = f->next)
            if (f->dd_file == file) {
                af = f;
                break;
            }
    int rc = REC_Script(COMM.current_pool, af, rec, nullptr, nullptr, "COMPL");
    return rc < 0 ? rc : 0;
}
