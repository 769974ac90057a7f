// Result sets: numbering cycle and half-file re-creation, slots of both files, re-storing,
// records read back equal, error numbers, and set files kept apart per process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/result_sets.h"
#include "server/records/set_keep.h"

namespace {

namespace fs = std::filesystem;

class SetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string cfg = dir + "/test.cfg";
        std::ofstream(cfg) << "(Files)\nSetFile=" << dir << "/sets\n";
        paramSet = PAR_ReadFile(cfg.c_str(), 0);
        ASSERT_GT(paramSet, 0);
        savedSet = COMM.config_set;
        COMM.config_set = paramSet;
        COMM.max_sets = 5;
    }
    void TearDown() override {
        SET_Close();
        SET_KeepLive(0);
        SET_SetOwnerHook(nullptr);
        DAT_SetClock(nullptr);
        COMM.config_set = savedSet;
        COMM.max_sets = 0;
        PAR_FreeMem(paramSet);
        fs::remove_all(dir);
    }
    // Stores a new set holding the given ids; returns its number (0 on failure).
    int32_t store(std::vector<int32_t> ids, const char *query = "TIT=x") {
        ResultSet set;
        EXPECT_EQ(SET_Init(&set, "LIB", 1, 0), 0);
        for (int32_t id : ids)
            LST_Put(&set.ids, id);
        std::strncpy(set.query, query, SET_QUERY_LEN);
        int rc = SET_Put(&set);
        EXPECT_EQ(rc, 0);
        int32_t number = rc == 0 ? set.number : 0;
        SET_Free(&set);
        return number;
    }
    // The ids of stored set number, or the error as a one-element list {rc}.
    std::vector<int32_t> load(int32_t number) {
        ResultSet set{};
        set.number = number;
        int rc = SET_Get(&set);
        if (rc != 0) return {rc};
        std::vector<int32_t> ids(set.ids.ids, set.ids.ids + set.ids.count);
        SET_Free(&set);
        return ids;
    }
    int32_t word(int file, int32_t k) {
        std::ifstream f(filePath(file), std::ios::binary);
        f.seekg(4 * k);
        char b[4] = {0, 0, 0, 0};
        f.read(b, 4);
        return MEM_GetFW(b);
    }
    // Set file 1 or 2 of this process.
    std::string filePath(int which) const {
        return dir + "/sets" + std::to_string(which) + "." + std::to_string(getpid());
    }
    std::string dir;
    int paramSet = 0;
    int savedSet = 0;
};

using Ids = std::vector<int32_t>;

TEST_F(SetTest, NumberingCycleDiscardsAHalfAtATime) {
    ASSERT_EQ(SET_Open(), 0);
    // MaxSets 5: numbers 1 to 3 in file 1, 4 and 5 in file 2.
    std::uintmax_t oneSet = 0; // file 1 holding its directory and one set
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(store({100 + i}), i);
        if (i == 1) oneSet = fs::file_size(filePath(1));
    }
    EXPECT_EQ(word(1, 0), 5);
    // After 5 the numbering starts again at 1 and file 1 is recreated: 2 and 3 are gone, and
    // the new set follows the new file's directory.
    EXPECT_EQ(store({201}), 1);
    EXPECT_EQ(fs::file_size(filePath(1)), oneSet);
    EXPECT_EQ(load(1), Ids{201});
    EXPECT_EQ(load(2), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(3), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(4), Ids{104});
    EXPECT_EQ(load(5), Ids{105});
    EXPECT_EQ(store({202}), 2);
    EXPECT_EQ(store({203}), 3);
    // Issuing 4 recreates file 2: the old 5 is gone, 1 to 3 stay.
    EXPECT_EQ(store({204}), 4);
    EXPECT_EQ(load(4), Ids{204});
    EXPECT_EQ(load(5), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(1), Ids{201});
    EXPECT_EQ(load(3), Ids{203});
}

// The owner and the time the sets below are stored and read under.
std::string owner;
time_t now = 0;

// Sets that an owner stored or read within the keep time stay when the numbering re-enters
// their half, under their numbers, which the numbering passes over; older ones and sets of no
// named owner go, and an owner's sets beyond its latest SET_KEEP_PER_OWNER go too.
TEST_F(SetTest, SetsUsedWithinTheKeepTimeStayOverTheWrap) {
    SET_SetOwnerHook([] { return owner.c_str(); });
    DAT_SetClock([] { return now; });
    SET_KeepLive(60);
    ASSERT_EQ(SET_Open(), 0);
    now = 1000;
    owner = "Sreader";
    EXPECT_EQ(store({7}), 1);
    owner = "Sothers";
    for (int32_t i = 2; i <= 5; ++i)
        EXPECT_EQ(store({100 + i}), i);
    // The reader pages through his list later; the others' sets are past the keep time.
    now = 1100;
    owner = "Sreader";
    EXPECT_EQ(load(1), Ids{7});
    owner = "Sothers";
    EXPECT_EQ(store({201}), 2) << "1 is passed over";
    EXPECT_EQ(load(3), Ids{SET_E_NUMBER});
    owner = "Sreader";
    EXPECT_EQ(load(1), Ids{7});
    owner = "Sothers";
    EXPECT_EQ(load(1), Ids{SET_E_NUMBER}) << "still the reader's alone";
    EXPECT_EQ(store({203}), 3);
    EXPECT_EQ(store({204}), 4);
    EXPECT_EQ(load(5), Ids{SET_E_NUMBER}) << "stored at 1000";
    EXPECT_EQ(store({205}), 5);
    // The reader leaves his list unread past the keep time: the next wrap takes number 1.
    now = 1200;
    EXPECT_EQ(store({301}), 1);
    owner = "Sreader";
    EXPECT_EQ(load(1), Ids{SET_E_NUMBER});
}

TEST_F(SetTest, WithoutAKeepTimeOrAnOwnerAHalfGoesWhole) {
    DAT_SetClock([] { return now; });
    now = 1000;
    ASSERT_EQ(SET_Open(), 0);
    for (int32_t i = 1; i <= 5; ++i)
        EXPECT_EQ(store({100 + i}), i);
    SET_KeepLive(60);
    EXPECT_EQ(load(2), Ids{102});
    EXPECT_EQ(store({201}), 1) << "sets of no named owner do not stay";
    EXPECT_EQ(load(2), Ids{SET_E_NUMBER});
}

// An owner keeps at most its latest SET_KEEP_PER_OWNER sets over a wrap, and at most three
// quarters of a half stay, so that new numbers remain; numbering passes over the sets that
// stay into the next half.
TEST_F(SetTest, AnOwnersLatestSetsStayAndAQuarterOfAHalfStaysFree) {
    SET_SetOwnerHook([] { return owner.c_str(); });
    DAT_SetClock([] { return now; });
    SET_KeepLive(3600);
    COMM.max_sets = 1000; // halves of 500
    ASSERT_EQ(SET_Open(), 0);
    now = 1000;
    owner = "Sgreedy";
    for (int32_t i = 1; i <= 500; ++i, ++now)
        ASSERT_EQ(store({i}), i);
    owner = "Sothers";
    for (int32_t i = 501; i <= 1000; ++i)
        ASSERT_EQ(store({9}), i);
    EXPECT_EQ(store({77}), 1);
    owner = "Sgreedy";
    int kept = 0;
    for (int32_t n = 1; n <= 500; ++n)
        if (load(n) == Ids{n}) ++kept;
    EXPECT_EQ(kept, SET_KEEP_PER_OWNER);
    EXPECT_EQ(load(501 - SET_KEEP_PER_OWNER), Ids{501 - SET_KEEP_PER_OWNER});
    EXPECT_EQ(load(500 - SET_KEEP_PER_OWNER), Ids{SET_E_NUMBER});
    SET_Close();

    COMM.max_sets = 8; // halves of 4
    ASSERT_EQ(SET_Open(), 0);
    for (int32_t i = 1; i <= 4; ++i, ++now) {
        owner = "S" + std::to_string(i);
        ASSERT_EQ(store({i}), i);
    }
    owner = "Sothers";
    for (int32_t i = 5; i <= 8; ++i, ++now)
        ASSERT_EQ(store({i}), i);
    // Three of the first half's four stay: the latest.
    EXPECT_EQ(store({11}), 1);
    for (int32_t i = 2; i <= 4; ++i) {
        owner = "S" + std::to_string(i);
        EXPECT_EQ(load(i), Ids{i});
    }
    // 2 to 4 are passed over; entering the second half keeps its latest three.
    owner = "Sothers";
    EXPECT_EQ(store({15}), 5);
    EXPECT_EQ(load(8), Ids{8});
    EXPECT_EQ(load(6), Ids{6});
    // 6 to 8 passed over; the wrap keeps 2 to 4, read last: 1 is next.
    EXPECT_EQ(store({19}), 1);
    owner = "S2";
    EXPECT_EQ(load(2), Ids{2});
}

TEST_F(SetTest, SlotsOfBothFilesWithTheDefaultLimit) {
    COMM.max_sets = 0; // 5000: H is 2500
    ASSERT_EQ(SET_Open(), 0);
    EXPECT_EQ(fs::file_size(filePath(1)), 4u * 2501);
    ResultSet set;
    ASSERT_EQ(SET_Init(&set, "LIB", 1, 4), 0);
    LST_Put(&set.ids, 9);
    set.number = 2500;
    ASSERT_EQ(SET_Put(&set), 0);
    set.number = 2501;
    ASSERT_EQ(SET_Put(&set), 0);
    SET_Free(&set);
    EXPECT_EQ(word(1, 2500), 4 * 2501);
    EXPECT_EQ(word(2, 1), 4 * 2501);
    EXPECT_EQ(load(2500), Ids{9});
    EXPECT_EQ(load(2501), Ids{9});
    EXPECT_EQ(load(5000), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(5001), Ids{SET_E_NUMBER});
}

TEST_F(SetTest, StoredSetReadsBackEqualAndStoringAgainRepoints) {
    ASSERT_EQ(SET_Open(), 0);
    ResultSet set;
    ASSERT_EQ(SET_Init(&set, "CATALOG", 12, 10), 0);
    for (int32_t id : {50, 40, 30})
        LST_Put(&set.ids, id);
    std::strcpy(set.query, "AUT=smith AND TIT=rock");
    set.sortKeys[0] = 3;
    set.sortKeys[1] = 1;
    set.sortKeys[2] = 7;
    set.sortKeys[3] = 9; // only three are stored
    set.sortDirection = 'D';
    ASSERT_EQ(SET_Put(&set), 0);
    ASSERT_EQ(set.number, 1);

    ResultSet back{};
    back.number = 1;
    ASSERT_EQ(SET_Get(&back), 0);
    EXPECT_STREQ(back.pool, "CATALOG");
    EXPECT_EQ(back.file, 12);
    EXPECT_EQ(back.number, 1);
    EXPECT_STREQ(back.query, set.query);
    EXPECT_EQ(back.sortKeys[0], 3);
    EXPECT_EQ(back.sortKeys[1], 1);
    EXPECT_EQ(back.sortKeys[2], 7);
    EXPECT_EQ(back.sortKeys[3], 0);
    EXPECT_EQ(back.sortDirection, 'D');
    EXPECT_EQ(back.listOwned, 1);
    EXPECT_EQ(back.ids.capacity, set.ids.capacity);
    ASSERT_EQ(back.ids.count, 3u);
    EXPECT_EQ(Ids(back.ids.ids, back.ids.ids + 3), (Ids{50, 40, 30}));

    // Another set goes to file 2, then the first is stored again after "sorting".
    EXPECT_EQ(store({1}), 2);
    EXPECT_EQ(store({2}), 3);
    EXPECT_EQ(store({3}), 4);
    auto before = fs::file_size(filePath(1));
    LST_Reverse(&set.ids);
    set.sortDirection = 'A';
    ASSERT_EQ(SET_Put(&set), 0);
    EXPECT_EQ(set.number, 1);
    EXPECT_GT(fs::file_size(filePath(1)), before); // appended, the old record stays
    ASSERT_EQ(SET_Get(&back), 0);                  // frees the list it held
    EXPECT_EQ(Ids(back.ids.ids, back.ids.ids + back.ids.count), (Ids{30, 40, 50}));
    EXPECT_EQ(back.sortDirection, 'A');
    SET_Free(&back);
    SET_Free(&set);

    // A set without ids and one without storage read back empty.
    ASSERT_EQ(SET_Init(&set, nullptr, 0, 0), 0);
    ASSERT_EQ(SET_Put(&set), 0);
    EXPECT_EQ(load(set.number), Ids{});
    SET_Free(&set);
    ASSERT_EQ(SET_Prepare(&set), 0);
    EXPECT_EQ(set.ids.capacity, 0);
    set.number = 3;
    ASSERT_EQ(SET_Put(&set), 0);
    back = ResultSet{};
    back.number = 3;
    ASSERT_EQ(SET_Get(&back), 0);
    EXPECT_EQ(back.ids.capacity, 0);
    EXPECT_EQ(back.ids.count, 0u);
    uint32_t count = 9;
    SET_Count(&back, &count);
    EXPECT_EQ(count, 0u);
    SET_Free(&back);
    SET_Free(&set);
}

TEST_F(SetTest, ErrorNumbers) {
    ResultSet set;
    ASSERT_EQ(SET_Init(&set, "LIB", 1, 0), 0);
    int32_t one = 1;
    EXPECT_EQ(SET_Put(&set), SET_E_OPEN);
    set.number = 1;
    EXPECT_EQ(SET_Get(&set), SET_E_NUMBER);
    EXPECT_EQ(SET_Delete(&one), SET_E_OPEN);
    set.number = 0;

    ASSERT_EQ(SET_Open(), 0);
    EXPECT_EQ(load(0), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(6), Ids{SET_E_NUMBER});
    EXPECT_EQ(load(2), Ids{SET_E_NUMBER}); // never stored
    set.number = 6;
    EXPECT_EQ(SET_Put(&set), SET_E_NUMBER);
    set.number = 0;
    ResultSet noList = set;
    noList.listOwned = 0;
    EXPECT_EQ(SET_Put(&noList), SET_E_NUMBER);

    ASSERT_EQ(SET_Put(&set), 0);
    ASSERT_EQ(set.number, 1);
    int32_t zero = 0, big = 6;
    EXPECT_EQ(SET_Delete(&zero), 0);
    EXPECT_EQ(SET_Delete(&big), 0);
    EXPECT_EQ(SET_Delete(&one), 0);
    EXPECT_EQ(load(1), Ids{SET_E_NUMBER});

    // A directory word pointing into the directory is refused.
    ASSERT_EQ(SET_Put(&set), 0);
    {
        std::fstream f(filePath(1), std::ios::in | std::ios::out | std::ios::binary);
        char b[4];
        MEM_PutFW(b, 8);
        f.seekp(4);
        f.write(b, 4);
    }
    EXPECT_EQ(load(1), Ids{SET_E_READ});
    // A record whose ids cannot be read whole is refused.
    {
        char b[4];
        MEM_PutFW(b, static_cast<int32_t>(fs::file_size(filePath(1))) - 1);
        std::fstream f(filePath(1), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.write(b, 4);
    }
    EXPECT_EQ(load(1), Ids{SET_E_READ});
    SET_Free(&set);
}

TEST_F(SetTest, ProcessesSharingAConfigurationKeepTheirOwnSets) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = SET_Open();
        if (rc == 0) rc = store({777}) == 1 ? 0 : 1;
        char c = rc == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        SET_Close();
        _exit(rc == 0 ? 0 : 1);
    }
    ASSERT_EQ(SET_Open(), 0);
    EXPECT_EQ(store({111}), 1);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(load(1), Ids{111}); // the other process's set 1 is its own
    int files = 0;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("sets", 0) == 0) ++files;
    EXPECT_EQ(files, 4);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Its shutdown removed its files only.
    EXPECT_EQ(load(1), Ids{111});
    EXPECT_TRUE(fs::exists(filePath(1)));
    EXPECT_TRUE(fs::exists(filePath(2)));
    files = 0;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("sets", 0) == 0) ++files;
    EXPECT_EQ(files, 2);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    SET_Close();
    EXPECT_FALSE(fs::exists(dir + "/sets1." + std::to_string(getpid())));
}

} // namespace
