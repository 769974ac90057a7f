// The demo pool as the demo command file builds it (the fixture: EXECUTE of demo_pool.cmd, then
// the loader's records) against the pool the loader built before: the same formatting, stop
// words, set-up and code tables stored by the library calls directly, the same records.
// Both pools are compared through UNLOAD dumps, file by file and entry by entry (the patrons'
// salted password hashes left out).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/pool.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/services/imp.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

// file -> key -> the item's pieces joined.
using Items = std::map<int, std::map<std::string, std::string>>;

BatchRun admin(const std::string &line) { return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line); }

Items unload(const std::string &name) {
    BatchRun r = admin("UNLOAD POOL=L FILES=ALL DATA=" + name);
    EXPECT_EQ(r.result, 0) << r.protocol;
    Items items;
    FILE *in = std::fopen((DemoRuntime::get().dir() + "/data/" + name).c_str(), "rb");
    EXPECT_NE(in, nullptr) << name;
    if (in == nullptr) return items;
    std::vector<uint8_t> piece(BAT_DUMP_PIECE);
    DumpEntry entry{};
    entry.data = piece.data();
    int got;
    while ((got = BAT_DumpRead(in, &entry)) == 0) {
        std::string key(reinterpret_cast<const char *>(entry.key), entry.key_length);
        items[entry.file][key].append(reinterpret_cast<const char *>(entry.data), entry.data_length);
    }
    // A patron's password (field 108) is a salted hash, new with every store: its text goes.
    for (auto &[key, data] : items[4])
        for (size_t at = data.find("$T"); at != std::string::npos; at = data.find("$T", at + 2))
            data.erase(at + 2, data.find('\0', at) - at - 2);
    EXPECT_EQ(got, DBM_EOF) << name;
    std::fclose(in);
    return items;
}

// The pool formatted and its tables and user parameters stored by the library calls the
// loader made before the command file did it, then the loader's records.
void buildDirectly() {
    ApplDictPool *ap = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(ap, nullptr);
    DataDictPool *pool = ap->dd_pool;
    const char *path = PAR_GetString(COMM.config_set, pool->name, "PATH");
    DBM_CloseAll();
    ASSERT_EQ(DBM_InitPool(pool->name, path), 0);
    ASSERT_EQ(DBM_OpenPool(pool->name, path, 'U', ' '), 0);
    ASSERT_EQ(POOL_Init(pool), 0);
    COMM.current_pool = ap;
    USR_SetSystemUser();
    int count = 0;
    EXPECT_EQ(IMP_Table(pool->name, pool->table_file, "../data/code_tables.txt", &count, 0), 0);
    EXPECT_EQ(IMP_Stoplist(pool->name, 95, "../data/stop_words.txt", &count), 0);
    EXPECT_EQ(IMP_Params(pool->name, pool->setup_file, "../data/sublib_params.txt", &count, 0), 0);
    for (const char *u : {"SYS", "DESK", "ACQ"}) {
        char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
        USP_Init(modules, USP_MODULE_LEN, 1);
        USP_Init(batch, USP_BATCH_LEN, 1);
        EXPECT_EQ(USP_Put(u, "ZB", modules, batch), 0);
    }
    DBM_CloseAll();
    ASSERT_EQ(std::system("'" KV_LOADER_PROGRAM "' > ../loader_direct.log 2>&1"), 0);
}

TEST(DemoPool, CommandFileBuildsThePoolTheLibraryCallsBuilt) {
    const std::string dir = DemoRuntime::get().dir();
    // Every line of the command file ended well, CHECK last.
    std::string log = DemoRuntime::read(dir + "/demo_pool.log");
    EXPECT_NE(log.find("CHECK"), std::string::npos) << log;
    EXPECT_EQ(log.find(" : "), std::string::npos) << log; // no error line
    // USER_UPD restated the users' group and rights: the user table is the demo's own.
    EXPECT_EQ(DemoRuntime::read(dir + "/tables/users.tab"),
              DemoRuntime::read(std::string(KV_SOURCE_DIR) + "/demo/tables/users.tab"));

    Items byCommands = unload("by_commands.unl");
    buildDirectly();
    Items direct = unload("direct.unl");
    ASSERT_FALSE(direct.empty());

    const int userParams = GEN_ADPool(COMM.appl_dict.pools, "L")->dd_pool->user_param_file;
    ASSERT_GT(userParams, 0);
    for (const auto &[file, items] : direct) {
        if (file == userParams) continue;
        auto other = byCommands.find(file);
        ASSERT_NE(other, byCommands.end()) << "file " << file;
        EXPECT_EQ(other->second.size(), items.size()) << "file " << file;
        EXPECT_TRUE(other->second == items) << "file " << file;
    }
    for (const auto &[file, items] : byCommands)
        EXPECT_TRUE(direct.count(file) == 1 || file == userParams) << "file " << file;

    // The user parameters: the old loader gave SYS, DESK and ACQ every flag; the command file
    // gives DESK and ACQ their user-table rights and every batch function, and the loader
    // gives SYS (whom USER_UPD does not change) every flag in its home sublibrary ZB.
    const std::map<std::string, std::string> &params = byCommands[userParams];
    auto entry = [&](const std::string &user) {
        std::string key = user + std::string(USP_KEY_LEN - user.size(), ' ');
        auto at = params.find(key);
        return at == params.end() ? std::string("(none)") : at->second;
    };
    const std::string functions = "011111111111110001101111100000";
    EXPECT_EQ(params.size(), 3u);
    EXPECT_EQ(entry("SYS"), "ZB   " + std::string(USP_MODULE_LEN + USP_BATCH_LEN, '1'));
    EXPECT_EQ(entry("DESK"), "ZB   " "01001000000010000000" + functions);
    EXPECT_EQ(entry("ACQ"), "ZB   " "01000011010000000000" + functions);
}

} // namespace
