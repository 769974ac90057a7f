// User parameters per pool: entry layout, defaults of missing parts, flag tests and defaults.
#include "server/dictionary/usp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/storage/dbm.h"

namespace {

// Exercises the user parameter functions, which keep one entry per user in the parameter file of
// the current pool. The fixture builds a temporary pool and links it to COMM.current_pool by hand,
// since USP_Put, USP_Get, USP_Del and USP_Check take no pool argument. Stored entries are compared
// through the functions and as raw bytes. The flag helpers USP_Init, USP_Set and USP_Default work
// on plain strings and are tested without a pool.
constexpr const char *kPool = "USP";
constexpr int kFile = 12;

class UspTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_usp_XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::string path = dir_ + "/usp";
        ASSERT_EQ(DBM_InitPool(kPool, path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool(kPool, path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile(kPool, kFile, 'D', USP_KEY_LEN, 32, 'F', 100, 'V'), 0);
        file_ = DataDictFile{};
        file_.number = kFile;
        // The functions go from COMM.current_pool to the dictionary pool and take its name and
        // user_param_file. That number must also occur in the files list, or they answer 2.
        ddPool_ = DataDictPool{};
        std::strcpy(ddPool_.name, kPool);
        ddPool_.files = &file_;
        ddPool_.user_param_file = kFile;
        pool_ = ApplDictPool{};
        pool_.dd_pool = &ddPool_;
        COMM.current_pool = &pool_;
    }
    void TearDown() override {
        // The global points into this fixture object, so it is cleared before the object goes
        // away.
        COMM.current_pool = nullptr;
        DBM_ClosePool(kPool);
        std::filesystem::remove_all(dir_);
    }
    std::string raw(const char *user) {
        uint8_t key[USP_KEY_LEN];
        std::memset(key, ' ', sizeof key);
        std::memcpy(key, user, std::min<size_t>(std::strlen(user), USP_KEY_LEN));
        uint8_t data[128];
        DbmDatum k{USP_KEY_LEN, key}, d{sizeof data, data};
        DbmContinuation cont{0, 0, 0};
        if (DBM_Read(kPool, kFile, &k, &d, &cont) != 0) return "<none>";
        return std::string(reinterpret_cast<char *>(data), d.length);
    }
    std::string dir_;
    DataDictFile file_{};
    DataDictPool ddPool_{};
    ApplDictPool pool_{};
};

TEST_F(UspTest, EntryLayoutAndReadBack) {
    ASSERT_EQ(USP_Put("ANNA", "MAIN", "0010001", "000000000000000000100000000001"), 0);
    // An entry is 5 bytes of sublibrary, 20 module flags and 30 batch flags without separators.
    // Seven module flags were given, so 13 "0" follow them.
    EXPECT_EQ(raw("ANNA"), "MAIN " + std::string("0010001") + std::string(13, '0') +
                               "000000000000000000100000000001");
    char sub[6], mod[21], bat[31];
    ASSERT_EQ(USP_Get("ANNA", sub, mod, bat), 0);
    EXPECT_STREQ(sub, "MAIN");
    EXPECT_STREQ(mod, "00100010000000000000"); // positions 7 to 19 keep "0"
    EXPECT_STREQ(bat, "000000000000000000100000000001");

    // A name of 12 characters is stored and found under its first 10; case is kept.
    ASSERT_EQ(USP_Put("LONGUSERNAME", "BR1", nullptr, nullptr), 0);
    ASSERT_EQ(USP_Get("LONGUSERNA", sub, nullptr, nullptr), 0);
    EXPECT_STREQ(sub, "BR1");
    // A user that is not found gives 1 and also empties the buffers, so no values of the previous
    // user remain.
    EXPECT_EQ(USP_Get("longuserna", sub, mod, bat), 1);
    EXPECT_STREQ(sub, "");
    EXPECT_STREQ(mod, "");

    // No flags: 50 "0"; overwriting replaces the whole entry; a sublibrary is cut at 5.
    ASSERT_EQ(USP_Put("ANNA", "SUBLIBRARY", nullptr, nullptr), 0);
    EXPECT_EQ(raw("ANNA"), "SUBLI" + std::string(50, '0'));
    // An index of -1 leaves that kind of flag out of the question, so each loop tests one kind
    // alone.
    for (int m = 0; m < USP_MODULE_LEN; ++m)
        EXPECT_EQ(USP_Check("ANNA", m, -1), 0) << m;
    for (int b = 0; b < USP_BATCH_LEN; ++b)
        EXPECT_EQ(USP_Check("ANNA", -1, b), 0) << b;
}

TEST_F(UspTest, SoftResultsAndDelete) {
    char sub[6] = "xx";
    // Result 1 means no entry or no usable request, and 2 a pool without a parameter file.
    EXPECT_EQ(USP_Get("", sub, nullptr, nullptr), 1);
    EXPECT_EQ(USP_Get("NOBODY", sub, nullptr, nullptr), 1);
    EXPECT_EQ(USP_Put("", "A", nullptr, nullptr), 1);
    EXPECT_EQ(USP_Del("NOBODY"), 0); // nothing to delete
    // USP_Check uses -1 for an unknown user, since 0 already means that the flag is not set.
    EXPECT_EQ(USP_Check("NOBODY", 2, -1), -1);

    ASSERT_EQ(USP_Put("BEN", "X", nullptr, nullptr), 0);
    EXPECT_EQ(USP_Del("BEN"), 0);
    EXPECT_EQ(raw("BEN"), "<none>");

    // Pool whose dictionary has no such file, pool without USERPERM=, no pool at all.
    ddPool_.user_param_file = 77;
    EXPECT_EQ(USP_Get("BEN", sub, nullptr, nullptr), 2);
    EXPECT_EQ(USP_Put("BEN", "X", nullptr, nullptr), 2);
    EXPECT_EQ(USP_Del("BEN"), 2);
    ddPool_.user_param_file = 0;
    EXPECT_EQ(USP_Get("BEN", sub, nullptr, nullptr), 2);
    EXPECT_EQ(USP_Check("BEN", 1, -1), -1);
    COMM.current_pool = nullptr;
    EXPECT_EQ(USP_Get("BEN", sub, nullptr, nullptr), 1);
    EXPECT_EQ(USP_Del("BEN"), 1);
}

TEST_F(UspTest, FlagChecks) {
    std::string mod(20, '0'), bat(30, '0');
    bat[24] = '1';
    ASSERT_EQ(USP_Put("CARL", "", mod.c_str(), bat.c_str()), 0);
    // CARL is already stored, so this changes the flags for DORA only: she has module flag 9 and
    // batch flag 24, he has the batch flag alone.
    mod[9] = '1';
    ASSERT_EQ(USP_Put("DORA", "", mod.c_str(), bat.c_str()), 0);
    struct Row {
        const char *user;
        int module, batch, answer;
    } rows[] = {
        {"CARL", 9, 24, 0},                         // flag 9 is "0": batch flag 24 does not matter
        {"CARL", -1, 24, 1},                        // batch alone
        {"CARL", -1, 23, 0},   {"DORA", 9, 24, 1},  // both set
        {"DORA", 9, 23, 0},                         // one of two not set
        {"DORA", 9, -1, 1},    {"DORA", -1, -1, 0}, // nothing asked
        {"DORA", 20, -1, 0}, // beyond the module flags: answered without reading
        {"NOBODY", 20, -1, 0}, {"NOBODY", -1, 30, 0}, {"NOBODY", 9, -1, -1},
    };
    // With both indexes given, both flags must be set. NOBODY with module 20 or batch 30 gives 0
    // and not -1, which shows that the range is tested before the user is looked up.
    for (const Row &r : rows)
        EXPECT_EQ(USP_Check(r.user, r.module, r.batch), r.answer)
            << r.user << " " << r.module << " " << r.batch;
}

TEST(UspFlags, SetInitAndDefaults) {
    char flags[31];
    USP_Init(flags, 5, 1);
    EXPECT_STREQ(flags, "11111");
    USP_Set(flags, 2, 0);
    // Index 5 is the terminator of the five flags; writing there would leave the string without an
    // end.
    USP_Set(flags, 5, 0);  // beyond the end: left alone, still terminated
    USP_Set(flags, -1, 0); // negative: left alone
    USP_Set(nullptr, 1, 1);
    EXPECT_STREQ(flags, "11011");

    // A module flag switches on a fixed range of batch flags, counted from 0: module 2 gives batch
    // 7 and 8, module 4 gives 10 to 13, module 6 gives 20 to 24, and module 9 gives all 30.
    struct Row {
        const char *module;
        const char *batch;
    } rows[] = {
        {"0000001000", "000000000000000000001111100000"},
        {"0010000000", "000000011000000000000000000000"},
        {"0000100000", "000000000011110000000000000000"},
        {"0000000001", "111111111111111111111111111111"},
        {"", "000000000000000000000000000000"},
        {"001", "000000011000000000000000000000"}, // short string: missing flags not set
    };
    for (const Row &r : rows) {
        char batch[31];
        USP_Default(r.module, batch);
        EXPECT_STREQ(batch, r.batch) << r.module;
    }
}

} // namespace
