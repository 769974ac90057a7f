// Records of the acquisitions batch job tests, stored and read in the batch test runtime's
// demo pool opened in this process, and the fixed Thursday of their clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace acqbatch {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Thursday 12 March 2026, 10:00 UTC.
inline time_t thursday() { return 1773309600; }

// Keeps the pool LIB open for one scope and sets the current pool and user. Do not nest it: an
// inner one closes the outer one's pool, and its destructor leaves none open.
struct InPool {
    InPool() {
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
    bool ok = false;
};

// Empty values are skipped, so callers can pass "" for a field the record should not have. With
// number 0 the id comes from the insert.
inline uint32_t store(const char *file, const Fields &fields, uint32_t number = 0) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    r.id = number;
    for (const auto &f : fields)
        if (!f.second.empty()) {
            EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
        }
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
    // Taken after the insert, which may have set it, and before the record is freed.
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Returns "<gone>" when the record cannot be read, which keeps that apart from an empty field.
// Trailing blanks are cut.
inline std::string get(const char *file, uint32_t id, const char *ref) {
    InPool pool;
    EXPECT_EQ(UTL_SetFile(file), 0);
    OwnedRecord r;
    std::string out = "<gone>";
    if (UTL_ReadRecord(id, &r.rec) == 0) {
        char buf[256] = "";
        RCS_Get(&r.rec, ref, buf, sizeof buf - 1);
        out = buf;
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

// "action text" of each log entry of the order.
inline std::vector<std::string> orderLog(uint32_t order) {
    // The ids are collected in an inner scope so that its pool is closed before get() opens its
    // own for each field.
    std::vector<uint32_t> ids;
    {
        InPool pool;
        EXPECT_EQ(UTL_SetFile("ORDER"), 0);
        IdList list{};
        LST_Alloc(&list, 0);
        UTL_GetLinkList(order, "ORL", nullptr, &list);
        for (uint32_t i = 0; i < list.count; ++i) ids.push_back(static_cast<uint32_t>(list.ids[i]));
        LST_Free(&list);
    }
    std::vector<std::string> out;
    for (uint32_t id : ids) out.push_back(get("ORDLG", id, "302") + " " + get("ORDLG", id, "304"));
    return out;
}

// Links are nine digits with leading zeros: 42 becomes "000000042".
inline std::string link(uint32_t id) {
    char t[16];
    std::snprintf(t, sizeof t, "%09u", id);
    return t;
}

} // namespace acqbatch
