// Access links: the records of another file that hang on a record, read from the access
// lists that the record links keep (see record_links.cpp).
//
//   access list                 key                                         data
//   by record and sequence      id (4, big-endian), sequence (4, big-endian)  ids, 4 bytes each;
//   by record and sublibrary    id (4), sublibrary (5, zero-padded, cut)       the first byte of
//                                                                             each is not part
//                                                                             of the id
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"

namespace {

ApplDictFile *targetFile(const char *name) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || name == nullptr) return nullptr;
    const char *alias = GEN_ADName(pool->names, name);
    return GEN_ADFile(pool->files, alias ? alias : name);
}

// The first link of the file to the named file that passes the test.
template <typename Test> DataDictLink *findLink(ApplDictFile *file, const char *target, Test test) {
    ApplDictFile *t = targetFile(target);
    if (file == nullptr || file->dd_file == nullptr || t == nullptr || t->dd_file == nullptr)
        return nullptr;
    for (DataDictLink *l = file->dd_file->links; l; l = l->next)
        if (l->target_file == t->dd_file && test(l)) return l;
    return nullptr;
}

DataDictPool *currentDdPool() {
    return COMM.current_pool ? COMM.current_pool->dd_pool : nullptr;
}

// Appends the ids of one read part (4-byte steps, first byte cleared).
int collect(const uint8_t *data, uint32_t length, IdList *ids) {
    for (uint32_t i = 0; i + 4 <= length; i += 4) {
        int32_t id = MEM_GetFW(data + i) & 0x00FFFFFF;
        if (LST_Put(ids, id) != 0) return ACC_E_MEMORY;
    }
    return 0;
}

// Collects the whole list of the entry just read (rc of the read), through its continuations.
int collectAll(const char *pool, int file, int rc, std::vector<uint8_t> &buf, DbmDatum *data,
               DbmContinuation *cont, IdList *ids) {
    for (;;) {
        int c = collect(buf.data(), data->length, ids);
        if (c != 0) return c;
        if (rc != DBM_MORE) return 0;
        data->data = buf.data();
        data->length = static_cast<uint32_t>(buf.size());
        rc = DBM_Next(pool, file, data, cont);
        if (rc < 0) return rc;
    }
}

// Reads the access lists of key: exactly (keyLength bytes) or, with walk, every entry whose
// key begins with the 4-byte id from the key on.
int readLists(DataDictFile *list, const uint8_t *key, uint32_t keyLength, bool walk, IdList *ids) {
    DataDictPool *pool = currentDdPool();
    if (pool == nullptr || list == nullptr) return 0;
    uint32_t size =
        static_cast<uint32_t>(COMM.ret_buf_len > 0 ? COMM.ret_buf_len : CTX_RET_BUF_LEN);
    size &= ~3u; // whole ids per part
    if (size < 4) size = 4;
    std::vector<uint8_t> buf;
    try {
        buf.resize(size);
    } catch (...) {
        return ACC_E_MEMORY;
    }
    uint8_t k[DBM_MAX_KEY] = {};
    std::memcpy(k, key, keyLength);
    DbmDatum kd{keyLength, k};
    DbmDatum data{size, buf.data()};
    DbmContinuation cont{};
    if (!walk) {
        int rc = DBM_Read(pool->name, list->number, &kd, &data, &cont);
        if (rc == DBM_NOTFOUND || rc == DBM_EOF) return 0;
        if (rc < 0) return rc;
        return collectAll(pool->name, list->number, rc, buf, &data, &cont, ids);
    }
    DbmCursor cursor{};
    int rc = DBM_Set(pool->name, list->number, &kd, &cursor, &data, &cont);
    while (rc == DBM_OK || rc == DBM_MORE) {
        if (std::memcmp(k, key, 4) != 0) return 0;
        int c = collectAll(pool->name, list->number, rc, buf, &data, &cont, ids);
        if (c != 0) return c;
        data.data = buf.data();
        data.length = size;
        rc = DBM_Get(pool->name, list->number, &kd, &cursor, &data, &cont);
    }
    return rc == DBM_NOTFOUND || rc == DBM_EOF ? 0 : rc;
}

// The first value of a reference in the record as a number.
long sourceNumber(Record *rec, const FieldSource *src) {
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    if (REC_GetSource(rec, &f, &s, src) != 0) return 0;
    const FieldDesc &v = s.tag[0] ? s : f;
    if (v.attr1 == 2) return v.length >= 4 ? MEM_GetFW(v.data) : 0;
    // An internal number: a sign byte (1 negative) and the whole part in four bytes.
    if (v.attr1 == DD_TYPE_NUMBER) {
        if (v.length < 5) return 0;
        long whole = MEM_GetFW(v.data + 1);
        return v.data[0] == 1 ? -whole : whole;
    }
    char text[10] = {};
    std::memcpy(text, v.data, v.length < 9 ? v.length : 9);
    return std::strtol(text, nullptr, 10);
}

// A link that numbers the linking records by a sequence tag: the access key.
bool keepsSequence(DataDictLink *l) {
    return l->sequence != 0 && l->link_tags != nullptr &&
           (l->link_tags->role & DD_LT_SEQUENCE) != 0;
}

} // namespace

int ACC_GetIdn(ApplDictFile *file, const char *target, uint32_t id, long sequence, IdList *ids) {
    if (ids) LST_Clear(ids);
    if (file == nullptr || ids == nullptr) return 0;
    // The link that keeps the access key: a file may link to the target more than once.
    DataDictLink *link = findLink(file, target, keepsSequence);
    if (link == nullptr) return 0;
    DataDictPool *pool = currentDdPool();
    DataDictFile *list = pool ? GEN_DDFile(pool->files, link->list) : nullptr;
    if (list == nullptr) return 0;
    uint8_t key[8];
    MEM_PutFW(key, static_cast<int32_t>(id));
    MEM_PutFW(key + 4, static_cast<int32_t>(sequence));
    return readLists(list, key, 8, sequence <= 0, ids);
}

int ACC_GetSub(ApplDictFile *file, const char *target, uint32_t id, const char *sublibrary,
               IdList *ids) {
    if (ids) LST_Clear(ids);
    if (file == nullptr || ids == nullptr) return 0;
    DataDictLink *link = findLink(file, target, [](DataDictLink *l) {
        return l->link_tags && (l->link_tags->role & DD_LT_SUBLIB);
    });
    if (link == nullptr) return 0;
    DataDictPool *pool = currentDdPool();
    DataDictFile *list = pool ? GEN_DDFile(pool->files, link->list) : nullptr;
    if (list == nullptr) return 0;
    uint8_t key[9] = {};
    MEM_PutFW(key, static_cast<int32_t>(id));
    size_t n = sublibrary ? strnlen(sublibrary, 5) : 0;
    std::memcpy(key + 4, sublibrary ? sublibrary : "", n);
    return readLists(list, key, 9, n == 0, ids);
}

int ACC_GetSeq(ApplDictFile *file, const char *target, Record *rec, uint32_t id, long *number,
               long *sequence) {
    if (number) *number = 0;
    if (sequence) *sequence = 0;
    if (file == nullptr) return 0;
    DataDictLink *link = findLink(file, target, keepsSequence);
    if (link == nullptr) return 0;
    Record own{};
    if (rec == nullptr) {
        if (REC_Read(currentDdPool(), file->dd_file, id, &own, REC_MaxRecLen(), REC_INTERNAL) != 0)
            return 0;
        rec = &own;
    }
    const DataDictLinkTag *lt = link->link_tags;
    if (number) *number = sourceNumber(rec, &lt->link_tag);
    if (sequence) *sequence = sourceNumber(rec, &lt->seq_tag);
    if (rec == &own) REC_Free(&own);
    return 0;
}
