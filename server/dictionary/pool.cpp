// Pool initialisation and check against the data dictionary.
#include "server/dictionary/pool.h"

#include <cstdint>
#include <cstdio>

#include "server/foundation/storage/dbm.h"
#include "server/foundation/uti.h"

namespace {

// The letters and lengths that the storage engine takes for a defined file.
struct Shape {
    char kind;       // 'R', 'D', 'L', or blank when the entry has none
    char index_form; // 'F' fixed, 'V' variable
    char data_form;
    int length; // ITEMLEN for a list file, else DATALEN
};

Shape shape_of(const DataDictFile *f) {
    Shape s;
    s.kind = f->kind ? f->kind : ' ';
    s.index_form = f->index_fixed ? 'F' : 'V';
    s.data_form = f->data_fixed ? 'F' : 'V';
    s.length = f->kind == DD_KIND_LIST ? f->item_len : f->data_len;
    return s;
}

// Creates a file by its role; DBM_E_FILE for a file without role.
int create(const char *pool, const DataDictFile *f, int index_data_len) {
    const Shape s = shape_of(f);
    switch (f->role) {
    case DD_ROLE_MAIN:
        return DBM_CreateMainFile(pool, f->number, s.kind, f->index_len, index_data_len,
                                  s.index_form);
    case DD_ROLE_NORM:
        return DBM_CreateFile(pool, f->number, s.kind, f->index_len, f->index_data_len,
                              s.index_form, s.length, s.data_form);
    case DD_ROLE_SUB:
        return DBM_CreateSubFile(pool, f->number, s.kind, f->main_file, f->index_data_len, s.length,
                                 s.data_form);
    default:
        return DBM_E_FILE;
    }
}

void report(int result, const char *pool, int file) {
    char line[96];
    std::snprintf(line, sizeof line, "DBM: Mess=%03d, Func=CHECK, Pool=%s, File=%04d", result, pool,
                  file);
    UTI_Error(line, nullptr);
}

// Whether the file may be dropped: only when its entries could be counted and there are
// none. A count that fails says nothing about the entries, so the file is kept.
bool empty(const char *pool, int file, int *result) {
    int32_t entries = 0;
    int rc = DBM_Count(pool, file, &entries);
    if (rc != DBM_OK) {
        *result = rc < 0 ? rc : POOL_MISMATCH;
        return false;
    }
    *result = entries > 0 ? POOL_MISMATCH : DBM_OK;
    return entries == 0;
}

} // namespace

int POOL_Init(const DataDictPool *pool) {
    if (!pool) return 0;
    int rc = 0;
    for (const DataDictFile *f = pool->files; f && rc == 0; f = f->next) {
        // Files without kind or role are not created; the check reports them.
        if (!f->kind) continue;
        if (f->role != DD_ROLE_MAIN && f->role != DD_ROLE_NORM && f->role != DD_ROLE_SUB) continue;
        rc = create(pool->name, f, 0);
    }
    return rc;
}

int POOL_Check(const DataDictPool *pool) {
    if (!pool) return 0;
    const char *name = pool->name;
    int failures = 0;
    for (const DataDictFile *f = pool->files; f; f = f->next) {
        const Shape s = shape_of(f);
        int rc = DBM_E_FILE; // a file without role can be neither checked nor created
        if (f->role)
            rc = DBM_CheckFile(name, f->role, f->number, f->main_file, s.kind, f->index_len,
                               f->index_data_len, s.index_form, s.length, s.data_form);
        if (rc == DBM_MORE) {
            // The stored file differs: only an empty one is re-created.
            int count_result = 0;
            if (empty(name, f->number, &count_result)) {
                rc = DBM_DropFile(name, f->number);
                if (rc == DBM_OK) rc = DBM_NOTFOUND;
            } else {
                rc = count_result;
            }
        }
        if (rc == DBM_NOTFOUND) rc = create(name, f, f->index_data_len);
        if (rc < 0) {
            report(rc, name, f->number);
            ++failures;
        }
    }
    if (failures) return POOL_MISMATCH;

    for (int file = 1; file <= DBM_MAX_FILE; ++file) {
        if (DBM_FileInfo(name, file, nullptr, nullptr, nullptr, nullptr) != DBM_OK) continue;
        if (GEN_DDFile(pool->files, static_cast<uint16_t>(file))) continue;
        int count_result = 0;
        if (!empty(name, file, &count_result) || DBM_DropFile(name, file) != DBM_OK)
            report(POOL_SURPLUS, name, file);
    }
    return 0;
}
