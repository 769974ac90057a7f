// UPDATE through the executor on the demo runtime: a record script run over a range of
// bibliographic records, what it stores, its progress lines and how a failure ends it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace {

using battest::DemoRuntime;

// Jobs are run as command lines and their effect is read back from the pool. Tests and jobs share
// the COMM context, and a test that opens the pool to read notes or store fixtures closes it
// before the next job. No test undoes what its jobs stored, so expectations about records come
// from a snapshot or dump taken in the same test, or from the number of a record it has just
// inserted.
const char *kPool = "LIB";

// FAIL5 compares &P3 as nine-digit text, so it singles out record 5. There it calls itself with
// unchanged arguments and can never finish, which makes the run fail at that record; on the others
// it writes the same note as NOTE.
const char *kScripts = R"(PROC NOOP
END PROC
PROC NOTE
  :500$a = "Batch note"
END PROC
PROC FAIL5
  IF &P3 = "000000005" THEN
    PUT DO(FAIL5(&P1, &P2, &P3))
  END IF
  :500$a = "Batch note"
END PROC
)";

class Update : public testing::Test {
protected:
    static void SetUpTestSuite() { DemoRuntime::get().write("scripts/update.scr", kScripts); }
    static battest::BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    // Opens the demo pool in this process; the jobs open it afresh.
    static void open(char mode = 'U') {
        // A pool still open is closed first, so that it is reopened in the mode asked for.
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
        // ASSERT leaves only this function, not the test that called it.
        ASSERT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' '),
                  0);
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
        ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    }
    static void close() { DBM_ClosePool(kPool); }
    // The note of every title (id -> 500$a; "-" for a title without one).
    static std::vector<std::string> notes(uint32_t *last) {
        open('I');
        int32_t n = 0;
        DBM_LastId(kPool, COMM.current_file->dd_file->number, &n);
        // One slot more than the last number lets ids index the vector directly; slot 0 stays
        // empty. An id that cannot be read also keeps the empty string, and the tests skip it,
        // while "-" marks a readable title without a note.
        std::vector<std::string> out(static_cast<size_t>(n) + 1, "");
        for (int32_t id = 1; id <= n; ++id) {
            OwnedRecord r;
            if (UTL_ReadRecord(static_cast<uint32_t>(id), &r.rec) != 0) continue;
            char v[101] = "";
            out[id] = RCS_Get(&r.rec, "500$a", v, 100) == 0 ? v : "-";
        }
        close();
        *last = static_cast<uint32_t>(n);
        return out;
    }
    // Only builds the job line; the caller runs it. NOOP leaves the record as it is, and ALL=Y has
    // it stored all the same.
    static std::string clear(uint32_t from, uint32_t to) {
        return "UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=NOOP ALL=Y FROM=" +
               std::to_string(from) + " TO=" + std::to_string(to);
    }
};

TEST_F(Update, StoresWhatTheScriptChangedInTheRange) {
    uint32_t last = 0;
    std::vector<std::string> before = notes(&last);
    ASSERT_GT(last, 10u);
    long titles = 0;
    for (const std::string &n : before) titles += n.empty() ? 0 : 1;

    // A script that changes nothing stores nothing and reads the whole range.
    battest::BatchRun noop = admin("UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=noop");
    // The script is asked for in lower case though the file declares NOOP, so its name must be
    // found regardless of case.
    ASSERT_EQ(noop.result, 0) << noop.protocol;
    const std::string total = "/" + std::to_string(last);
    // The figure before the slash counts readable titles, the one after it is the last id. With 18
    // titles among 20 ids the line would read 18/20.
    EXPECT_NE(noop.protocol.find(std::to_string(titles) + total + " records handled"),
              std::string::npos)
        << noop.protocol;
    EXPECT_NE(noop.protocol.find("0" + total + " records done"), std::string::npos)
        << noop.protocol;
    uint32_t again = 0;
    EXPECT_EQ(notes(&again), before);

    // The changing script stores the records from 3 to 6 only.
    battest::BatchRun note =
        admin("UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=NOTE FROM=3 TO=6 SAVE=N");
    ASSERT_EQ(note.result, 0) << note.protocol;
    std::vector<std::string> after = notes(&again);
    for (uint32_t id = 1; id <= last; ++id) {
        if (before[id].empty()) continue;
        // Both ends of the range are included, so 3 and 6 change while 2 and 7 must keep their
        // earlier note.
        bool inRange = id >= 3 && id <= 6;
        EXPECT_EQ(after[id], inRange ? "Batch note" : before[id]) << "title " << id;
    }
}

TEST_F(Update, AllStoresEveryRecordWithItsEntriesUnchangedAndCountsProgress) {
    uint32_t last = 0;
    notes(&last);
    ASSERT_GE(last, 20u);
    const std::string data = BAT_Folder(BAT_PATH_DATA);
    // Every store marks its title for publishing with the time of the change: on a fixed
    // clock a second run marks them as the first did.
    DAT_SetClock([] { return static_cast<time_t>(1767225600); });
    // This first pass sets the publishing marks before the dump is taken; without it the later
    // dump would differ by those marks alone.
    ASSERT_EQ(admin(clear(1, 20)).result, 0);
    ASSERT_EQ(admin("UNLOAD POOL=L DATA=before.unl").result, 0);
    battest::BatchRun run = admin(clear(1, 20) + " RECMESS=8");
    DAT_SetClock(nullptr);
    ASSERT_EQ(run.result, 0) << run.protocol;
    // RECMESS=8 gives lines after 8 and 16 records, and the closing lines report the remaining
    // four as 20, not as a full step to 24.
    for (const char *line : {"8/20 records handled", "8/20 records done", "16/20 records handled",
                             "16/20 records done", "20/20 records handled", "20/20 records done"})
        EXPECT_NE(run.protocol.find(line), std::string::npos) << line << "\n" << run.protocol;
    EXPECT_EQ(run.protocol.find("24/20"), std::string::npos);
    // Stored again unchanged, every record keeps its data and its index and link entries.
    ASSERT_EQ(admin("UNLOAD POOL=L DATA=after.unl").result, 0);
    const std::string before = DemoRuntime::read(data + "/before.unl");
    // Guards the comparison below, which two empty dumps would also pass.
    ASSERT_GT(before.size(), 1000u);
    // A plain == keeps a failure from printing both dumps in full.
    EXPECT_TRUE(before == DemoRuntime::read(data + "/after.unl")) << "the dumps differ";
}

TEST_F(Update, AFailingScriptEndsTheRunWithTheEarlierRecordsStored) {
    uint32_t last = 0;
    std::vector<std::string> before = notes(&last);
    battest::BatchRun run =
        admin("UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=FAIL5 FROM=3 TO=8");
    EXPECT_LT(run.result, 0) << run.protocol;
    std::vector<std::string> after = notes(&last);
    for (uint32_t id = 3; id <= 8; ++id) {
        if (before[id].empty()) continue;
        // Records 3 and 4 are stored before the script fails on 5; from 5 on the old notes must
        // still be there.
        EXPECT_EQ(after[id], id < 5 ? "Batch note" : before[id]) << "title " << id;
    }
    // The final progress lines are written after the failure: two records stored.
    EXPECT_NE(run.protocol.find("2/8 records done"), std::string::npos) << run.protocol;
}

TEST_F(Update, ARecordLongerThanTheReadBufferIsUpdatedWholeAndTheRunGoesOn) {
    // A title of about 20,000 bytes amid the others, read with a buffer of 8,000 bytes.
    open();
    Record big{};
    ASSERT_EQ(REC_Init(&big, 64000, REC_EXTERNAL), 0);
    ASSERT_EQ(RCS_Add(&big, "245$a", "A long title"), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(RCS_Add(&big, "500$a", std::string(4000, static_cast<char>('a' + i)).c_str()), 0);
    REC_PutHead(&big);
    ASSERT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &big), 0);
    // The number is copied before the record is freed, as the job's range and the checks are built
    // on it.
    const uint32_t bigId = big.id;
    REC_Free(&big);
    close();
    const int keep = COMM.max_rec_len;
    COMM.max_rec_len = 8000;
    battest::BatchRun run = admin("UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=NOTE FROM=" +
                                  std::to_string(bigId - 2) + " TO=0");
    // Restored before the ASSERT on the result, which would otherwise leave the small buffer size
    // to later tests.
    COMM.max_rec_len = keep;
    ASSERT_EQ(run.result, 0) << run.protocol;
    open('I');
    // The run was started with TO=0, which must not stop it early: the two titles before the long
    // one and the long one itself all need the new note.
    for (uint32_t id = bigId - 2; id <= bigId; ++id) {
        OwnedRecord r;
        ASSERT_EQ(UTL_ReadRecord(id, &r.rec), 0) << id;
        char v[101] = "";
        RCS_Get(&r.rec, "500$a", v, 100);
        EXPECT_STREQ(v, "Batch note") << id;
        if (id == bigId) {
            char body[4001] = "";
            // The script replaces the first note only. The fifth was filled with 'a' + 4 = 'e' and
            // has to come back with all its 4000 characters.
            RCS_Get(&r.rec, "500.5$a", body, 4000);
            EXPECT_EQ(std::string(body), std::string(4000, 'e'));
            // The four untouched notes alone make 16000 bytes, so a record cut to the 8000-byte
            // buffer could not pass.
            EXPECT_GT(r.rec.length, 16000u) << "stored whole";
        }
    }
    close();
}

TEST_F(Update, RefusesWhatItCannotRun) {
    struct Case {
        const char *line;
        int result;
    } cases[] = {
        {"UPDATE POOL=L FILE=XYZ SCRFILE=update.scr SCRIPT=NOTE", BAT_E_NO_FILE},
        {"UPDATE POOL=Q FILE=BIB SCRFILE=update.scr SCRIPT=NOTE", BAT_E_NO_POOL},
        {"UPDATE POOL=L FILE=BIB SCRFILE=../etc/korvella.cfg SCRIPT=NOTE", BAT_E_PARAM},
        {"UPDATE POOL=L FILE=BIB SCRFILE=none.scr SCRIPT=NOTE", -183},
        {"UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=MISSING", -184},
    };
    // A script name with a path in it counts as a wrong parameter, which is kept apart from the
    // result for the file name none.scr.
    for (const Case &c : cases) EXPECT_EQ(admin(c.line).result, c.result) << c.line;
    // A user whose batch functions grant no update right.
    {
        open();
        char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
        // Both right strings are filled with 0 and then stored for the user. They are not put
        // back, so a later test that needs this user's rights has to grant them itself.
        USP_Init(modules, USP_MODULE_LEN, 0);
        USP_Init(batch, USP_BATCH_LEN, 0);
        ASSERT_EQ(USP_Put("CATALOGUER", "ZB", modules, batch), 0);
        close();
    }
    // The same line is accepted from the administrator in an earlier test but for its range, so
    // only the user's rights can cause this refusal.
    EXPECT_EQ(DemoRuntime::get()
                  .run("CATALOGUER", "DEMO-CAT",
                       "UPDATE POOL=L FILE=BIB SCRFILE=update.scr SCRIPT=NOTE")
                  .result,
              BAT_E_PERMISSION);
}

} // namespace
