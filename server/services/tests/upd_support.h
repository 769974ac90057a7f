// Shared by the tests of the update rules and of the merge that serves them: a storage pool
// made from a small data dictionary in a temporary folder, closed and removed again, and the
// flat-record line and field value helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_parse.h"
#include "server/dictionary/pool.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace updtest {

/// One line of a flat record: its length, tag, indicators, "L" and the data.
inline std::string line(const char *tag, const char *ind, const std::string &data) {
    char head[8];
    std::snprintf(head, sizeof head, "%04zu", data.size() + 6);
    return std::string(head) + tag + ind + "L" + data;
}

/// A field or subfield value of rec, empty when absent.
inline std::string get(Record *rec, const char *ref) {
    char v[256] = {0};
    RCS_Get(rec, ref, v, 255);
    return v;
}

/// Writes the dictionary into a new temporary folder (dir receives it), opens it into COMM and
/// creates, opens and initialises its pool UP; the pool, or a failure.
inline void openPool(const char *prefix, const char *dict, std::string *dir, DataDictPool **pool) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    *dir = pattern;
    std::string path = *dir + "/up.dd";
    std::ofstream(path) << dict;
    const char *files[] = {path.c_str(), nullptr};
    GEN_TestMode(1);
    testing::internal::CaptureStdout();
    int rc = GEN_DDOpen(files, &COMM.data_dict);
    std::string out = testing::internal::GetCapturedStdout();
    GEN_TestMode(0);
    ASSERT_EQ(rc, 0) << out;
    *pool = GEN_DDPool(COMM.data_dict.pools, "UP");
    ASSERT_NE(*pool, nullptr);
    std::string pp = *dir + "/pool";
    ASSERT_EQ(DBM_InitPool("UP", pp.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("UP", pp.c_str(), 'U', ' '), 0);
    ASSERT_EQ(POOL_Init(*pool), 0);
}

/// Forgets the current pool, file and user, closes the pools and the dictionary and removes
/// the folder.
inline void closePool(const std::string &dir) {
    COMM.current_pool = nullptr;
    COMM.current_file = nullptr;
    COMM.current_user = nullptr;
    DBM_CloseAll();
    GEN_DDClose(&COMM.data_dict);
    std::filesystem::remove_all(dir);
}

} // namespace updtest
