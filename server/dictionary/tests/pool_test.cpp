// Pool initialisation and check: a storage pool of the demo library created from its data
// dictionary, then checked after files went missing, changed their definition, or were left
// over, with and without entries.
#include "server/dictionary/pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_check_structs.h"

namespace {

// The FILE= statements of the demo's definition files: one a file of the pool.
int fileStatements(std::initializer_list<const char *> names) {
    int n = 0;
    for (const char *name : names) {
        std::ifstream in(std::string(KV_SOURCE_DIR) + "/demo/dict/" + name);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("FILE=", 0) == 0) ++n;
    }
    return n;
}

namespace fs = std::filesystem;

class PoolTest : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_pool_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/lib";
        // The translation tables of the dictionary are named relative to demo/dict.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        std::string dict = std::string(KV_SOURCE_DIR) + "/demo/dict";
        ASSERT_EQ(chdir(dict.c_str()), 0);
        const char *files[] = {"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd", nullptr};
        int rc = GEN_DDOpen(files, &dd_);
        ASSERT_EQ(chdir(cwd_), 0);
        ASSERT_EQ(rc, 0);
        lib_ = GEN_DDPool(dd_.pools, "LIB");
        ASSERT_NE(lib_, nullptr);
        ASSERT_EQ(DBM_InitPool("LIB", path_.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("LIB", path_.c_str(), 'U', ' '), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        GEN_DDClose(&dd_);
        fs::remove_all(dir_);
    }

    DataDictFile *file(uint16_t n) { return GEN_DDFile(lib_->files, n); }
    static bool exists(int n) {
        return DBM_FileInfo("LIB", n, nullptr, nullptr, nullptr, nullptr) == 0;
    }
    static int key_length(int n) {
        int len = 0;
        DBM_FileInfo("LIB", n, nullptr, nullptr, &len, nullptr);
        return len;
    }
    static int32_t entries(int n) {
        int32_t count = -1;
        EXPECT_EQ(DBM_Count("LIB", n, &count), 0);
        return count;
    }
    static void insert(int n, int key_len, const char *key_text) {
        std::vector<uint8_t> key(static_cast<size_t>(key_len), ' ');
        std::memcpy(key.data(), key_text, std::min(std::strlen(key_text), key.size()));
        uint8_t value[] = {'x', 'y'};
        DbmDatum k{static_cast<uint32_t>(key.size()), key.data()};
        DbmDatum d{sizeof value, value};
        ASSERT_EQ(DBM_Insert("LIB", n, &k, &d), 0);
    }
    // POOL_Check with what it prints.
    int check(std::string &printed) {
        testing::internal::CaptureStdout();
        int rc = POOL_Check(lib_);
        printed = testing::internal::GetCapturedStdout();
        return rc;
    }
    static std::string line(int message, int n) {
        char text[96];
        std::snprintf(text, sizeof text, "DBM: Mess=%03d, Func=CHECK, Pool=LIB, File=%04d\n",
                      message, n);
        return text;
    }

    char cwd_[4096] = {};
    std::string dir_, path_;
    DataDictionary dd_{};
    DataDictPool *lib_ = nullptr;
};

TEST_F(PoolTest, InitCreatesEveryDefinedFileAndTheCheckFindsThemInLine) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    int defined = 0;
    for (DataDictFile *f = lib_->files; f; f = f->next, ++defined) {
        SCOPED_TRACE(f->number);
        char kind = 0, type = 0;
        int key_len = 0;
        ASSERT_EQ(DBM_FileInfo("LIB", f->number, &kind, &type, &key_len, nullptr), 0);
        EXPECT_EQ(kind, 'N');
        EXPECT_EQ(type, f->kind);
        EXPECT_EQ(key_len, f->index_len);
    }
    // Every file the definition files name is made.
    EXPECT_EQ(defined, fileStatements({"data.dd", "data_cat.dd", "data_circ.dd", "data_acq.dd"}));
    std::string printed;
    EXPECT_EQ(check(printed), 0);
    EXPECT_EQ(printed, "");
    // The check leaves the pool as it was: a second one still finds nothing to do.
    EXPECT_EQ(check(printed), 0);
    EXPECT_EQ(printed, "");
}

TEST_F(PoolTest, InitStopsAtTheFirstFailure) {
    ASSERT_EQ(DBM_CreateFile("LIB", 92, 'D', 10, 0, 'F', 2000, 'V'), 0);
    // File 92 is taken: the files before it are created, the ones after it are not.
    EXPECT_EQ(POOL_Init(lib_), DBM_E_FILE);
    EXPECT_TRUE(exists(91));
    EXPECT_FALSE(exists(93));
    EXPECT_EQ(POOL_Init(nullptr), 0);
    EXPECT_EQ(POOL_Check(nullptr), 0);
}

TEST_F(PoolTest, CheckBringsDefinedFilesIntoLine) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    // 95 missing, 92 empty with a changed key length, 93 holding entries with a changed one.
    ASSERT_EQ(DBM_DropFile("LIB", 95), 0);
    insert(93, 16, "001ENGabc");
    file(92)->index_len = 12;
    file(93)->index_len = 20;
    std::string printed;
    EXPECT_EQ(check(printed), POOL_MISMATCH);
    EXPECT_EQ(printed, line(-237, 93));
    EXPECT_TRUE(exists(95));
    EXPECT_EQ(key_length(92), 12); // re-created with the new definition
    EXPECT_EQ(key_length(93), 16); // untouched, with its entry
    EXPECT_EQ(entries(93), 1);

    // With the old definition back the pool is in line again.
    file(93)->index_len = 16;
    EXPECT_EQ(check(printed), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(entries(93), 1);
}

TEST_F(PoolTest, ADataLengthChangeIsTakenOverByTheStorage) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    insert(92, 10, "USER1");
    file(92)->data_len = 4000;
    std::string printed;
    EXPECT_EQ(check(printed), 0);
    EXPECT_EQ(printed, "");
    int data_len = 0;
    ASSERT_EQ(DBM_FileInfo("LIB", 92, nullptr, nullptr, nullptr, &data_len), 0);
    EXPECT_EQ(data_len, 4000);
    EXPECT_EQ(entries(92), 1);
}

TEST_F(PoolTest, SurplusFilesAreDroppedOnlyWhenEmpty) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 57, 'D', 8, 0, 'F', 100, 'V'), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 56, 'D', 8, 0, 'F', 100, 'V'), 0);
    insert(57, 8, "KEPT");
    std::string printed;
    EXPECT_EQ(check(printed), 0); // surplus files never fail the check
    EXPECT_EQ(printed, line(-238, 57));
    EXPECT_TRUE(exists(57));
    EXPECT_EQ(entries(57), 1);
    EXPECT_FALSE(exists(56));
}

TEST_F(PoolTest, DefinedFilesWithoutRoleOrKindAreReported) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    ASSERT_EQ(DBM_DropFile("LIB", 94), 0);
    file(94)->kind = 0; // not created by the init, and refused by the storage on check
    file(90)->role = 0;
    std::string printed;
    EXPECT_EQ(check(printed), POOL_MISMATCH);
    // The storage engine prints its own line for the refused creation.
    EXPECT_EQ(printed.find(line(-204, 90)), 0u) << printed;
    EXPECT_NE(printed.find(line(-234, 94)), std::string::npos) << printed;
    EXPECT_FALSE(exists(94));
    // The check stops before the surplus files when a defined one failed.
    ASSERT_EQ(DBM_CreateFile("LIB", 56, 'D', 8, 0, 'F', 100, 'V'), 0);
    EXPECT_EQ(check(printed), POOL_MISMATCH);
    EXPECT_TRUE(exists(56));
}

// Overwrites the root index block of a file in the pool file, so that its entries can no
// longer be read or counted. The engine's checks of what it reads stay off, so that the
// damage reaches the error results under test rather than stopping the process.
void damage_root(const std::string &path, int n) {
    DBM_TestReadChecks(false);
    char text[DBM_PROTOCOL_SIZE] = {};
    ASSERT_EQ(DBM_Protocol(text, "LIB", n), 0);
    const char *start = std::strstr(text, "START=");
    ASSERT_NE(start, nullptr) << text;
    long block = std::atol(start + 6);
    ASSERT_GT(block, 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    {
        std::fstream pool(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(pool.good());
        pool.seekp(block * DBM_BLOCK_SIZE);
        std::vector<char> garbage(DBM_BLOCK_SIZE, '\x5A');
        pool.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
}

TEST_F(PoolTest, AFileWhoseEntriesCannotBeCountedIsNeverDropped) {
    ASSERT_EQ(POOL_Init(lib_), 0);
    insert(93, 16, "001ENGabc");
    ASSERT_EQ(DBM_CreateFile("LIB", 57, 'D', 8, 0, 'F', 100, 'V'), 0);
    insert(57, 8, "KEPT");
    damage_root(path_, 93);
    damage_root(path_, 57);
    int32_t count = 0;
    testing::internal::CaptureStdout();
    ASSERT_LT(DBM_Count("LIB", 93, &count), 0);
    testing::internal::GetCapturedStdout();

    // A changed definition of 93 cannot be taken over: its entries are not known to be none.
    file(93)->index_len = 20;
    std::string printed;
    EXPECT_EQ(check(printed), POOL_MISMATCH);
    EXPECT_NE(printed.find("Func=CHECK, Pool=LIB, File=0093"), std::string::npos) << printed;
    EXPECT_TRUE(exists(93));
    EXPECT_EQ(key_length(93), 16);

    // A surplus file that cannot be counted stays and is reported.
    file(93)->index_len = 16;
    EXPECT_EQ(check(printed), 0);
    EXPECT_NE(printed.find(line(-238, 57)), std::string::npos) << printed;
    EXPECT_TRUE(exists(57));
}

} // namespace
