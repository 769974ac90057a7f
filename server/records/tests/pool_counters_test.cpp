// Sequence counters in a database file: missing counters, increments, stored values and
// clearing one kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/foundation/storage/dbm.h"
#include "server/records/pool_counters.h"

namespace {

constexpr int COUNTERS = 90;

// Each test gets its own directory and database, so its counters start from nothing and the tests
// can run in any order.
class SeqTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvseq-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("SEQ", path.c_str()), 0);
        ASSERT_EQ(DBM_OpenPool("SEQ", path.c_str(), 'U', ' '), 0);
        ASSERT_EQ(DBM_CreateFile("SEQ", COUNTERS, 'D', 8, 8, 'F', 4, 'F'), 0);
    }
    void TearDown() override {
        // The files are closed before their directory is removed.
        DBM_CloseAll();
        std::filesystem::remove_all(dir);
    }
    // The value starts at -1, so a result of 0 for a missing counter must have been set by
    // SEQ_Get.
    int32_t get(int kind, int32_t number) {
        int32_t v = -1;
        EXPECT_EQ(SEQ_Get("SEQ", COUNTERS, kind, number, &v), 0);
        return v;
    }
    std::string dir;
};

TEST_F(SeqTest, CountersStartAtOneAndCount) {
    EXPECT_EQ(get(1, 42), 0);
    int32_t v = 0;
    ASSERT_EQ(SEQ_Next("SEQ", COUNTERS, 1, 42, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(SEQ_Next("SEQ", COUNTERS, 1, 42, &v), 0);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(get(1, 42), 2);
    // Kind and number together name a counter: raising kind 1, number 42 leaves number 43 and kind
    // 2 at 0.
    EXPECT_EQ(get(1, 43), 0);
    EXPECT_EQ(get(2, 42), 0);
    // SEQ_Set stores the last number used, so after 40 the next one issued is 41.
    int32_t forty = 40;
    ASSERT_EQ(SEQ_Set("SEQ", COUNTERS, 2, 5, &forty), 0);
    ASSERT_EQ(SEQ_Next("SEQ", COUNTERS, 2, 5, &v), 0);
    EXPECT_EQ(v, 41);
    // File 77 was not created. That is a negative error, unlike a missing counter, which reads as
    // 0 with success.
    EXPECT_LT(SEQ_Get("SEQ", 77, 1, 1, &v), 0);
}

TEST_F(SeqTest, ClearRemovesOneKindOnly) {
    int32_t v = 0;
    // Nine counters are created, three kinds for each of three numbers. 300000 needs more than two
    // bytes, so a shortened number in the key would show.
    for (int32_t n : {1, 7, 300000})
        for (int kind : {1, 2, 3})
            ASSERT_EQ(SEQ_Next("SEQ", COUNTERS, kind, n, &v), 0);
    ASSERT_EQ(SEQ_Clear("SEQ", COUNTERS, 2), 0);
    for (int32_t n : {1, 7, 300000}) {
        EXPECT_EQ(get(1, n), 1);
        EXPECT_EQ(get(2, n), 0);
        EXPECT_EQ(get(3, n), 1);
    }
    ASSERT_EQ(SEQ_Clear("SEQ", COUNTERS, 3), 0); // the last kind of the file
    EXPECT_EQ(get(3, 7), 0);
    ASSERT_EQ(SEQ_Clear("SEQ", COUNTERS, 0), 0); // kind 0 does nothing
    EXPECT_EQ(get(1, 7), 1);
    int32_t count = -1;
    ASSERT_EQ(DBM_Count("SEQ", COUNTERS, &count), 0);
    // Nine entries less three of kind 2 and three of kind 3 leave three. The earlier reads of
    // cleared counters therefore stored nothing.
    EXPECT_EQ(count, 3);
}

} // namespace
