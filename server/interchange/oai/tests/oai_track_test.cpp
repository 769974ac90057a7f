// Change marks on the demo pool with the real trigger in the record layer and a set clock.
#include "server/interchange/oai/oai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/records/hooks.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/records/tests/demo_lib.h"

namespace {

time_t g_now = 0;
time_t testClock() {
    return g_now;
}

// "YYYYMMDDHHMISS" of 2026-03-01 plus the given minutes (UTC).
std::string at(int minutes) {
    g_now = 1772323200 + minutes * 60; // 2026-03-01 00:00:00 UTC
    return DAT_Sysdate("YYYYMMDDHHMISS");
}

class OaiTrack : public demolib::DemoLib {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DemoLib::SetUp();
        DAT_SetClock(&testClock);
        USR_SetSystemUser();
        OAI_InstallHooks();
    }
    void TearDown() override {
        REC_ResetHooks();
        DAT_SetClock(nullptr);
        DemoLib::TearDown();
    }
    DataDictFile *dd(int n) { return GEN_DDFile(pool_->files, uint16_t(n)); }
    DataDictFile *pub() { return dd(pool_->publish_file); }

    // A field of record id of the publishing file, "(none)" when the record is not there.
    std::string markField(uint32_t id, const char *ref) {
        Record r{};
        if (REC_Read(pool_, pub(), id, &r, REC_MaxRecLen(), REC_EXTERNAL) != 0) return "(none)";
        char v[64] = "";
        RCS_Get(&r, ref, v, 63);
        REC_Free(&r);
        return v;
    }
    // A new record stored through the record layer (the trigger fires).
    Record *insert(int n, const demolib::Fields &v, uint32_t id = 0) {
        Record *r = record(n, id, v, false);
        EXPECT_EQ(REC_Insert(pool_, dd(n), r), 0);
        return r;
    }
    std::vector<int32_t> select(const char *upper) {
        ResultSet set{};
        int rc = OAI_MakeSet(upper, &set);
        EXPECT_EQ(rc, 0);
        std::vector<int32_t> ids;
        if (rc == 0) ids.assign(set.ids.ids, set.ids.ids + set.ids.count);
        SET_Free(&set);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(OaiTrack, TitleChangesMarkTheTitleAndMoveOnlyTheLastTime) {
    ASSERT_EQ(pool_->publish_file, 40);
    const std::string t1 = at(10);
    Record *bib = insert(1, {{"245$a", "A first title"}}, 7);
    EXPECT_EQ(markField(7, "002"), t1);
    EXPECT_EQ(markField(7, "003"), t1);
    EXPECT_EQ(markField(7, "BIB$L"), "000000007");

    const std::string t2 = at(20);
    EXPECT_EQ(RCS_Put(bib, "245$a", "A changed title"), 0);
    EXPECT_EQ(REC_Update(pool_, dd(1), bib, nullptr), 0);
    EXPECT_EQ(markField(7, "002"), t1);
    EXPECT_EQ(markField(7, "003"), t2);

    // A change of the publishing file itself marks nothing.
    Record *own = record(40, 99, {{"002", t1.c_str()}}, false);
    EXPECT_EQ(OAI_Trigger(pub(), own), 0);
    EXPECT_EQ(markField(99, "003"), "(none)");
}

TEST_F(OaiTrack, AnItemMarksItsTitleAlsoWhenItIsDeleted) {
    record(1, 7, {{"245$a", "A title"}}, true, true);
    const std::string t1 = at(5);
    Record *item = insert(3, {{"BAR", "B0001"}, {"BIB", "000000007"}, {"SUB", "ZB"}});
    EXPECT_EQ(markField(7, "003"), t1);
    EXPECT_EQ(markField(item->id, "003"), "(none)");

    const std::string t2 = at(15);
    EXPECT_EQ(REC_Delete(pool_, dd(3), item), 0);
    EXPECT_EQ(markField(7, "002"), t1);
    EXPECT_EQ(markField(7, "003"), t2);

    // Records of a file the titles reach by no publishing link mark nothing.
    at(25);
    insert(4, {{"100$a", "Patron"}});
    EXPECT_EQ(markField(7, "003"), t2);
}

// An item moved to another title changes both titles' availability: the update marks the
// title it leaves as well as the one it joins; an update that stays marks its title once.
TEST_F(OaiTrack, AnItemMovedToAnotherTitleMarksBothTitles) {
    record(1, 7, {{"245$a", "The old title"}}, true, true);
    record(1, 8, {{"245$a", "The new title"}}, true, true);
    const std::string t1 = at(5);
    Record *item = insert(3, {{"BAR", "B0002"}, {"BIB", "000000007"}, {"SUB", "ZB"}});
    EXPECT_EQ(markField(7, "003"), t1);
    EXPECT_EQ(markField(8, "003"), "(none)");

    const std::string t2 = at(15);
    Record *moved = record(3, item->id, {{"BAR", "B0002"}, {"BIB", "000000008"}, {"SUB", "ZB"}},
                           false);
    EXPECT_EQ(REC_Update(pool_, dd(3), moved, nullptr), 0);
    EXPECT_EQ(markField(7, "003"), t2) << "the title the item left";
    EXPECT_EQ(markField(8, "002"), t2) << "the title the item joined";
    EXPECT_EQ(select(at(16).c_str()), (std::vector<int32_t>{7, 8}));

    // A change that keeps the title marks that title alone.
    const std::string t3 = at(25);
    Record *kept = record(3, item->id, {{"BAR", "B0003"}, {"BIB", "000000008"}, {"SUB", "ZB"}},
                          false);
    EXPECT_EQ(REC_Update(pool_, dd(3), kept, nullptr), 0);
    EXPECT_EQ(markField(8, "003"), t3);
    EXPECT_EQ(markField(7, "003"), t2);
}

TEST_F(OaiTrack, RunsSelectTheMarksAfterTheLastRun) {
    EXPECT_EQ(OAI_Last(), std::string(""));
    at(10);
    insert(1, {{"245$a", "One"}}, 7);
    at(20);
    insert(1, {{"245$a", "Two"}}, 8);
    const std::string upper = at(30);
    // The first run takes every mark up to its time.
    EXPECT_EQ(select(upper.c_str()), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(select(at(15).c_str()), (std::vector<int32_t>{7}));

    // OAI_Fix creates record 1 with the time of the run; later runs take newer marks only.
    EXPECT_EQ(markField(1, "004"), "(none)");
    EXPECT_EQ(OAI_Fix(upper.c_str()), 0);
    EXPECT_EQ(markField(1, "004"), upper);
    EXPECT_EQ(OAI_Last(), upper);
    at(40);
    Record *two = record(1, 8, {{"245$a", "Two, changed"}}, false);
    EXPECT_EQ(REC_Update(pool_, dd(1), two, nullptr), 0);
    EXPECT_EQ(select(nullptr), (std::vector<int32_t>{8}));

    // Without a time the run is now; record 1 is updated, and a mark of title 1 later shares
    // it with the run's time.
    const std::string t50 = at(50);
    EXPECT_EQ(OAI_Fix(nullptr), 0);
    EXPECT_EQ(OAI_Last(), t50);
    const std::string t60 = at(60);
    insert(1, {{"245$a", "Title one"}}, 1);
    EXPECT_EQ(markField(1, "004"), t50);
    EXPECT_EQ(markField(1, "002"), t60);
    EXPECT_EQ(markField(1, "BIB$L"), "000000001");
    EXPECT_EQ(select(nullptr), (std::vector<int32_t>{1}));
}

TEST_F(OaiTrack, TimesOtherThanFourteenDigitsAreRefused) {
    for (const char *bad :
         {"2026", "2026030100000a", "20260301000000 OR TSU>0", "202603010000001"}) {
        SCOPED_TRACE(bad);
        ResultSet set{};
        EXPECT_EQ(OAI_MakeSet(bad, &set), OAI_E_TIME);
    }
    // A stored run time that is no time is refused as well.
    EXPECT_EQ(OAI_Fix("2026)"), 0);
    ResultSet set{};
    EXPECT_EQ(OAI_MakeSet(at(1).c_str(), &set), OAI_E_TIME);
}

TEST_F(OaiTrack, PoolsWithoutPublishingOrTitlesMarkNothing) {
    // Without the bibliographic file's name a change cannot be placed.
    ApplDictName *names = COMM.current_pool->names;
    COMM.current_pool->names = nullptr;
    Record *item = record(3, 5, {{"BAR", "B0005"}, {"BIB", "000000007"}}, false);
    EXPECT_EQ(OAI_Trigger(dd(3), item), OAI_E_NO_FILE);
    COMM.current_pool->names = names;

    // Without PUBLISH= the stores go on and nothing is marked anywhere.
    pool_->publish_file = 0;
    at(5);
    Record *bib = insert(1, {{"245$a", "Unpublished"}}, 7);
    EXPECT_EQ(REC_Delete(pool_, dd(1), bib), 0);
    EXPECT_EQ(OAI_Fix(nullptr), OAI_E_NO_FILE);
    EXPECT_EQ(OAI_Last(), std::string(""));
    pool_->publish_file = 40;
    EXPECT_EQ(markField(7, "003"), "(none)");
    EXPECT_EQ(markField(1, "004"), "(none)");
}

} // namespace
