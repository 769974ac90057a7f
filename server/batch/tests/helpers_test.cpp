// The job helpers on the demo runtime.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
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
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/uti.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/services/sys.h"

namespace {

using battest::DemoRuntime;

// Calls the job helpers directly on the demo runtime, mostly with tables of command lines and
// their expected results. A command line is parsed into a parameter list, which the helpers read
// together with the global COMM (current pool, file, user, sublibrary and configuration). The
// fixture sets up COMM before each test and closes pools and messages after it; tests that need a
// pool generate the system again with one. Since COMM, the user profiles and the print folder are
// shared, tests that change settings or rights put them back or delete them.
time_t fixedNow = 0;
// Reads fixedNow at each call, so a test sets the time by assigning the variable and installs the
// function with DAT_SetClock.
time_t fixedClock() { return fixedNow; }

// Keeps a parsed command line together with its storage. The list points into the entries array of
// the same object, so the object has to outlive each use of the list, and a copy would still point
// into the original.
struct Parsed {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    explicit Parsed(const std::string &line) {
        // The storage has to be attached before parsing, because BAT_Parmlist receives no other
        // array to fill.
        list.entries = entries;
        BAT_Parmlist(&list, line.c_str());
    }
};

class Helpers : public testing::Test {
protected:
    void SetUp() override {
        rt_ = &DemoRuntime::get();
        SYS_GEN("", "ENG", 0);
        BAT_MsgQuiet(this);
    }
    void TearDown() override {
        // A fixed clock left installed would give later tests a false date.
        DAT_SetClock(nullptr);
        BAT_MsgClose();
        // Closes whatever pools a test left open, also one that stopped at a failed assertion.
        DBM_CloseAll();
    }
    // Links in the runtime's path are resolved here, so the absolute names built from it compare
    // equal to resolved ones. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::string print() const {
        char real[PATH_MAX];
        EXPECT_NE(realpath((rt_->dir() + "/run/print").c_str(), real), nullptr);
        return real;
    }
    DemoRuntime *rt_ = nullptr;
};

TEST_F(Helpers, NumberLists) {
    struct Row {
        const char *text;
        int count;
        // The indexes expected to be set. Index 0 stands for ALL, the numbers of the list for
        // themselves.
        std::vector<int> set;
    } rows[] = {
        {"1,3, 5-7", 10, {1, 3, 5, 6, 7}},
        {"ALL", 10, {0}},
        {"all", 10, {0}},
        {"12", 10, {}},
        {"7-5", 10, {}},
        {"2 - 4,9-12", 10, {2, 3, 4, 9, 10}},
        {"1,x,3", 10, {1}},
        {"", 10, {}},
    };
    // Ranges are cut at count: "2 - 4,9-12" with 10 gives 2, 3, 4, 9, 10. A reversed range or a
    // number above count sets nothing, and reading stops at the first bad item, so "1,x,3" keeps
    // just the 1.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // Elements 0 to count belong to the list and one more is a guard. The filling of 7 shows
        // both that the unused flags are cleared and that the guard is left alone.
        std::vector<int16_t> flags(static_cast<size_t>(row.count) + 2, 7);
        BAT_GetList(row.text, flags.data(), row.count);
        std::vector<int> set;
        for (int i = 0; i <= row.count; ++i)
            if (flags[static_cast<size_t>(i)] != 0) set.push_back(i);
        EXPECT_EQ(set, row.set);
        EXPECT_EQ(flags[static_cast<size_t>(row.count) + 1], 7); // nothing beyond count
    }
}

TEST_F(Helpers, Dates) {
    fixedNow = 1773576000; // 15 March 2026, noon UTC
    DAT_SetClock(fixedClock);
    char today[DAT_MAXTEXT];
    // Taken after the clock is fixed, so the expected "today" and the one BAT_ReadDate finds come
    // from the same moment.
    ASSERT_EQ(DAT_Convert(0, 6, nullptr, today), 0);
    struct Row {
        const char *line;
        // With full set, whatever is not a complete date falls back to today: "240229" and "hello"
        // both do, "20240229" is kept. Without it, an impossible date gives -1 and a text that is
        // no date BAT_E_PARAM.
        int full;
        int result;
        const char *date; // null: today
    } rows[] = {
        {"J DATE=20240229", 0, 0, "20240229"},
        {"J DATE=20230229", 0, -1, ""},
        {"J DATE=240229", 1, 0, nullptr},
        {"J DATE=230101", 1, 0, nullptr},
        {"J DATE=20240229", 1, 0, "20240229"},
        {"J DATE=31.02.2024", 0, -1, ""},
        {"J DATE=29.02.2024", 0, 0, "20240229"},
        {"J DATE=hello", 0, BAT_E_PARAM, ""},
        {"J DATE=hello", 1, 0, nullptr},
        {"J", 0, 0, nullptr},
        {"J DATE=\"\"", 0, 0, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.line) + (row.full ? " full" : ""));
        Parsed p(row.line);
        // The junk shows that the buffer is written in each case: an error leaves it empty, not
        // with its old content.
        char date[DAT_MAXTEXT] = "junk";
        EXPECT_EQ(BAT_ReadDate(&p.list, "DATE", date, row.full), row.result);
        EXPECT_STREQ(date, row.date != nullptr ? row.date : today);
    }
}

TEST_F(Helpers, OutputAndLetterFiles) {
    std::string printDir = print();
    // "out/x" looks like a name inside the print folder but leads to /tmp, so it is refused only
    // if links are resolved.
    ASSERT_EQ(symlink("/tmp", (printDir + "/out").c_str()), 0);
    struct Row {
        std::string line;
        // A bare name gets the job number as four digits, 12 giving list.0012. Job 0 adds nothing,
        // and neither does a name with a folder in it, such as ./sub or an absolute path.
        int job;
        int result;
        std::string path;
    } rows[] = {
        {"L OUTPUT=list", 12, 0, "../run/print/list.0012"},
        {"L", 0, 0, "../run/print/deflt"},
        {"L OUTPUT=list", 0, 0, "../run/print/list"},
        {"L OUTPUT=./sub", 3, 0, "../run/print/./sub"},
        {"L OUTPUT=" + printDir + "/abs", 12, 0, printDir + "/abs"},
        {"L OUTPUT=/etc/passwd", 12, BAT_E_PARAM, ""},
        {"L OUTPUT=../x", 12, BAT_E_PARAM, ""},
        {"L OUTPUT=a/../../x", 12, BAT_E_PARAM, ""},
        {"L OUTPUT=out/x", 12, BAT_E_PARAM, ""},
        {"L OUTPUT=\\etc\\passwd", 12, BAT_E_PARAM, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        Parsed p(row.line);
        p.list.job_number = row.job;
        char path[BAT_PATH_MAX] = "junk";
        EXPECT_EQ(BAT_OutputFile(&p.list, path, "deflt"), row.result);
        EXPECT_EQ(path, row.path);
    }
    // Longer than the path buffer: the helper has to refuse the name, since a shortened one would
    // point to another file.
    std::string longName(BAT_PATH_MAX + 10, 'n');
    char path[BAT_PATH_MAX];
    EXPECT_EQ(BAT_SafePath(BAT_PATH_PRINT, longName.c_str(), path), BAT_E_PARAM);
    EXPECT_EQ(BAT_SafePath(BAT_PATH_DATA, "set.lst", path), 0);
    EXPECT_STREQ(path, "../data/set.lst");

    // The sublibrary becomes part of the letter file's name: REMIND, _ZB, .0007 for job 7, then
    // the letter L.
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "ZB");
    Parsed letter("REMIND");
    letter.list.job_number = 7;
    // Starts at 1 to show that success sets it to 0.
    int error = 1;
    const char *l = BAT_LetterFile(&letter.list, "REMIND", 'L', &error);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l, "../run/print/REMIND_ZB.0007L");
    EXPECT_EQ(error, 0);
    // A zero character adds no letter, and the error pointer may be left out.
    EXPECT_STREQ(BAT_LetterFile(&letter.list, "REMIND", '\0'), "../run/print/REMIND_ZB.0007");
    // A name given by OUTPUT is taken whole: neither sublibrary nor job number is added, just the
    // letter, so "mine" becomes "mineM".
    Parsed whole("REMIND OUTPUT=" + printDir + "/mine");
    EXPECT_EQ(std::string(BAT_LetterFile(&whole.list, "REMIND", 'M')), printDir + "/mineM");
    Parsed out("REMIND OUTPUT=/tmp/mine");
    EXPECT_EQ(BAT_LetterFile(&out.list, "REMIND", 'M', &error), nullptr);
    EXPECT_EQ(error, BAT_E_PARAM);

    // The job number has wrapped: the letters of the earlier job 7 are kept.
    rt_->write("run/print/REMIND_ZB.0007L", "earlier letters\n");
    // The protocol is opened before the call, so the refusal is written to prot.0007, where the
    // last checks look for the file's name.
    BAT_MsgProtOpen(7);
    // The same call succeeded above while the file was absent; now it returns null with
    // BAT_E_FILE_EXISTS.
    EXPECT_EQ(BAT_LetterFile(&letter.list, "REMIND", 'L', &error), nullptr);
    EXPECT_EQ(error, BAT_E_FILE_EXISTS);
    BAT_MsgProtClose();
    std::string prot = DemoRuntime::read(rt_->dir() + "/run/prot.0007");
    EXPECT_NE(prot.find("REMIND_ZB.0007L"), std::string::npos) << prot;
    EXPECT_EQ(DemoRuntime::read(rt_->dir() + "/run/print/REMIND_ZB.0007L"), "earlier letters\n");
}

// A result of 0 lets the record through, 1 holds it back. One matching SUB field among several is
// enough; "*", a null sublibrary and a record without the field let it through as well.
TEST_F(Helpers, SublibraryFilter) {
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    Record bare{};
    ASSERT_EQ(REC_Init(&bare, REC_MaxRecLen(), REC_EXTERNAL), 0);
    ASSERT_EQ(RCS_Add(&rec, "SUB", "MAIN"), 0);
    ASSERT_EQ(RCS_Add(&rec, "SUB", "BRAN"), 0);
    struct Row {
        Record *record;
        const char *sublib;
        int result;
    } rows[] = {
        {&rec, "BRAN", 0}, {&rec, "MAIN", 0}, {&rec, "EAST", 1}, {&rec, "*", 0},
        {&rec, nullptr, 0}, {&bare, "EAST", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sublib != nullptr ? row.sublib : "none");
        EXPECT_EQ(BAT_TestSub(row.record, "SUB", row.sublib), row.result);
    }
    // Each REC_Init is paired with a REC_Free.
    REC_Free(&rec);
    REC_Free(&bare);
}

TEST_F(Helpers, RecordNamedByIdnOrSet) {
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0);
    ResultSet set{};
    ASSERT_EQ(SET_Init(&set, COMM.current_pool->dd_pool->name, 1, 10), 0);
    set.ids.ids[0] = 4;
    set.ids.ids[1] = 9;
    set.ids.count = 2;
    ASSERT_EQ(SET_Put(&set), 0);
    // Kept in a variable because the set is freed before the command lines that use its number are
    // built.
    int32_t number = set.number;
    SET_Free(&set);
    struct Row {
        std::string line;
        int result;
        // NUMBER counts from 1, so NUMBER=2 names ids[1], which is 9. With two ids stored, 3 lies
        // past the end and 0 before the start. IDN=0 names no record, so the set is looked at
        // instead.
        int32_t record;
    } rows[] = {
        {"GET IDN=17", 0, 17},
        {"GET IDN=0 SET=" + std::to_string(number) + " NUMBER=3", BAT_E_NO_RECORD, 0},
        {"GET IDN=0 SET=" + std::to_string(number) + " NUMBER=0", BAT_E_NO_RECORD, 0},
        {"GET SET=" + std::to_string(number) + " NUMBER=2", 0, 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        Parsed p(row.line);
        BatchReply reply{};
        // Starting at -1 shows that a failed lookup sets the record to 0.
        int32_t record = -1;
        EXPECT_EQ(BAT_GetIdn(&p.list, &reply, &record), row.result);
        EXPECT_EQ(record, row.record);
    }
    // Without a current file even a plain IDN is refused, and the reply may be null on that path.
    COMM.current_file = nullptr;
    Parsed p("GET IDN=5");
    int32_t record = 0;
    EXPECT_EQ(BAT_GetIdn(&p.list, nullptr, &record), BAT_E_NO_FILE);
}

TEST_F(Helpers, PermissionByPosition) {
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0);
    ASSERT_EQ(USR_Check("DESK", "DEMO-DESK"), 0);
    // Each USR_Check changes COMM.current_user, so the entry is kept before the next user signs
    // on.
    UserEntry *desk = COMM.current_user;
    ASSERT_EQ(USR_Check("SYS", "DEMO-ADMIN"), 0);
    UserEntry *sys = COMM.current_user;
    // One character more than the number of flags, for the closing zero.
    char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
    USP_Init(modules, USP_MODULE_LEN, 0);
    USP_Init(batch, USP_BATCH_LEN, 0);
    // Only batch position 10 is granted, so the same profile lets command 10 pass and refuses
    // command 11.
    USP_Set(batch, 10, 1);
    ASSERT_EQ(USP_Put("DESK", "ZB", modules, batch), 0);
    EXPECT_EQ(BAT_Permission(desk, 10), 0);  // PRINT_DIR
    EXPECT_EQ(BAT_Permission(desk, 11), BAT_E_PERMISSION); // PURGE
    // Module flag 9 opens command 11 although its own batch flag is still 0.
    USP_Set(modules, 9, 1);
    ASSERT_EQ(USP_Put("DESK", "ZB", modules, batch), 0);
    EXPECT_EQ(BAT_Permission(desk, 11), 0);
    // With the profiles gone the decision falls to the flags of the user table, where DESK lacks
    // flag 9 and SYS has it.
    ASSERT_EQ(USP_Del("DESK"), 0);
    ASSERT_EQ(USP_Del("SYS"), 0);
    EXPECT_EQ(BAT_Permission(desk, 10), BAT_E_PERMISSION); // user table flag 9 not granted
    EXPECT_EQ(BAT_Permission(sys, 10), 0);                 // user table flag 9 granted
    EXPECT_EQ(BAT_Permission(nullptr, 10), BAT_E_PERMISSION);
    // Both users get profiles with every flag set again, because the tests above deleted them and
    // later tests share the same users.
    USP_Init(modules, USP_MODULE_LEN, 1);
    USP_Init(batch, USP_BATCH_LEN, 1);
    USP_Put("DESK", "ZB", modules, batch);
    USP_Put("SYS", "ZB", modules, batch);
}

TEST_F(Helpers, PoolAndFileOfAJobKeepItsUser) {
    ASSERT_EQ(USR_Check("SYS", "DEMO-ADMIN"), 0);
    UserEntry *sys = COMM.current_user;
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "EAST");
    struct Row {
        const char *line;
        // Names the file when the command has no FILE: "ITEMS" leads to ITM. With neither of the
        // two the result is BAT_E_NO_FILE.
        const char *recordType;
        int result;
        const char *file;
    } rows[] = {
        {"EXPORT POOL=l FILE=bib LANGUAGE=ger", nullptr, 0, "BIB"},
        {"EXPORT POOL=L", "ITEMS", 0, "ITM"},
        {"EXPORT POOL=Z FILE=BIB", nullptr, BAT_E_NO_POOL, nullptr},
        {"EXPORT FILE=BIB", nullptr, BAT_E_NO_POOL, nullptr},
        {"EXPORT POOL=L", nullptr, BAT_E_NO_FILE, nullptr},
        {"EXPORT POOL=L FILE=XYZ", nullptr, BAT_E_NO_FILE, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        Parsed p(row.line);
        // The "x" has to be overwritten in either case: LANGUAGE=ger gives "GER", a missing
        // LANGUAGE an empty text.
        char language[4] = "x";
        EXPECT_EQ(BAT_OpenGen(&p.list, row.recordType, language), row.result);
        // A refused row has no file to compare and no opened pool to close.
        if (row.file == nullptr) continue;
        EXPECT_STREQ(COMM.current_file->name, row.file);
        // Opening a pool for a job sets up COMM anew but must not lose who runs it: user and
        // sublibrary are the ones set before the loop.
        EXPECT_EQ(COMM.current_user, sys);
        EXPECT_STREQ(COMM.sublibrary, "EAST");
        EXPECT_EQ(COMM.batch_params, &p.list);
        EXPECT_STREQ(language, row.recordType == nullptr ? "GER" : "");
        EXPECT_STREQ(BAT_GetFilenam(), row.recordType == nullptr ? "BIBLS" : "ITEMS");
        EXPECT_EQ(BAT_PoolClose(), 0);
    }
    // COMM still points to the list of a Parsed that ended with its loop round, so the pointer is
    // cleared before anything can follow it.
    COMM.batch_params = nullptr;
}

TEST_F(Helpers, PoolOpenWithAndWithoutDaysLastSave) {
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 7), 0);
    const char *pool = COMM.current_pool->dd_pool->name;
    UtiTimeKey initiated = 0, closed = 0, saved = 0;
    ASSERT_GE(DBM_PoolInfo(pool, &initiated, &closed, &saved), 0);
    // Puts the clock 31 days (31 * 86400 = 2,678,400 seconds) after the last save, or after the
    // pool's initiation if it has not been saved yet.
    fixedNow = UTI_GetTime(saved != 0 ? saved : initiated) + 31 * 86400;
    DAT_SetClock(fixedClock);
    // Opens the pool and returns whether the reminder was printed. The message goes to standard
    // output, so the capture has to begin before the call.
    auto opened = [&](char mode) {
        testing::internal::CaptureStdout();
        int rc = BAT_PoolOpen(mode, 'N');
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0) << mode;
        return out.find("The pool was last saved on") != std::string::npos;
    };
    EXPECT_FALSE(opened('R')); // no DaysLastSave: no message, no pool check
    ASSERT_EQ(PAR_PutParm(COMM.config_set, pool, "DaysLastSave", "30"), 0);
    // 31 days exceed the limit of 30, so mode R prints the reminder; mode U stays silent with the
    // same setting. Under the limit of 32 mode R is silent too.
    EXPECT_TRUE(opened('R'));
    EXPECT_FALSE(opened('U'));
    ASSERT_EQ(PAR_PutParm(COMM.config_set, pool, "DaysLastSave", "32"), 0);
    EXPECT_FALSE(opened('R'));
    PAR_DelParm(COMM.config_set, pool, "DaysLastSave", 1);
    EXPECT_EQ(BAT_PoolClose(), 0);
    // Without a current pool there is nothing to open, and the helper says so with BAT_E_NO_POOL.
    COMM.current_pool = nullptr;
    EXPECT_EQ(BAT_PoolOpen('U', 'N'), BAT_E_NO_POOL);
}

// A job opens the pool with the ring sizes of its configuration section, as the request layer
// does; missing or 0 means the default for the pool's size (-1 below), out of range 10 slots.
TEST_F(Helpers, PoolOpenTakesTheRingSizesOfThePoolSection) {
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", SYS_FLAG_POOL), 0);
    const char *pool = COMM.current_pool->dd_pool->name;
    // Both settings are copied as strings before the rows overwrite them, so that they can be put
    // back at the end.
    const std::string index = PAR_GetString(COMM.config_set, pool, "IndexSlots");
    const std::string data = PAR_GetString(COMM.config_set, pool, "DataSlots");
    struct Row {
        const char *index, *data;
        // -1 stands for the default that suits the pool's size. 40000 is out of range and gives 10
        // slots, not the default and not the nearest allowed value.
        int wantIndex, wantData;
    } rows[] = {
        {"300", "700", 300, 700},
        {nullptr, "64", -1, 64},
        {"0", "0", -1, -1},
        {"40000", "64", 10, 10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.index ? row.index : "-") + "/" + row.data);
        // Both are deleted first, so a null in a row really means a missing parameter and not the
        // value of the row before.
        PAR_DelParm(COMM.config_set, pool, "IndexSlots", 1);
        PAR_DelParm(COMM.config_set, pool, "DataSlots", 1);
        if (row.index) ASSERT_EQ(PAR_PutParm(COMM.config_set, pool, "IndexSlots", row.index), 0);
        ASSERT_EQ(PAR_PutParm(COMM.config_set, pool, "DataSlots", row.data), 0);
        for (char mode : {'I', 'U'}) {
            ASSERT_EQ(BAT_PoolOpen(mode, 'N'), 0) << mode;
            const DbmPool *p = DBM_FindPool(pool);
            ASSERT_NE(p, nullptr);
            // Worked out from the opened pool itself, so the expectation holds whatever size the
            // demo pool has.
            const int fitting = DBM_DefaultRingSlots(p->pcb.last + 1);
            EXPECT_EQ(p->indexRing.slots, row.wantIndex < 0 ? fitting : row.wantIndex) << mode;
            EXPECT_EQ(p->dataRing.slots, row.wantData < 0 ? fitting : row.wantData) << mode;
            // Closed in each round, so the next open sets up its rings from the settings then in
            // force.
            EXPECT_EQ(BAT_PoolClose(), 0);
        }
    }
    PAR_DelParm(COMM.config_set, pool, "IndexSlots", 1);
    PAR_DelParm(COMM.config_set, pool, "DataSlots", 1);
    if (!index.empty()) PAR_PutParm(COMM.config_set, pool, "IndexSlots", index.c_str());
    if (!data.empty()) PAR_PutParm(COMM.config_set, pool, "DataSlots", data.c_str());
}

TEST_F(Helpers, WindowLinesRoundTrip) {
    DataBuffer reply{};
    MEM_DataInit(&reply, 100);
    // Without a current pool the line is written all the same (once it was silently dropped,
    // so a job's data lines sent right after a refused command were lost).
    COMM.current_pool = nullptr;
    ASSERT_EQ(BAT_FrmLine("POOL=L", &reply), 0);
    EXPECT_GT(reply.length, 0u);
    // A missing reply buffer is refused with an error.
    EXPECT_EQ(BAT_FrmLine("x", nullptr), BAT_E_PARAM);
    ASSERT_EQ(SYS_GEN("L-BIB", "ENG", 1), 0);
    // One case for each form: no "=" makes the whole line a key with a null value, "EMPTY=" gives
    // an empty value that is not null, and "A=b=c" is split at the first "=" into A and b=c.
    for (const char *text : {"plain text", "EMPTY=", "A=b=c"})
        ASSERT_EQ(BAT_FrmLine(text, &reply), 0);
    std::vector<std::string> got;
    // The index is the reader's position. It starts at 0, and after four lines it stands at 4; the
    // call that ends the loop does not move it.
    int index = 0;
    char *key = nullptr, *value = nullptr;
    while (BAT_GetNextReply(&reply, &key, &value, &index) == 0)
        got.push_back(std::string(key) + "|" + (value != nullptr ? value : "<none>"));
    EXPECT_EQ(got, (std::vector<std::string>{"POOL|L", "plain text|<none>", "EMPTY|", "A|b=c"}));
    EXPECT_EQ(index, 4);
    // An emptied reply ends the reading at the first call, with BAT_E_PARAM.
    reply.length = 0;
    index = 0;
    EXPECT_EQ(BAT_GetNextReply(&reply, &key, &value, &index), BAT_E_PARAM);
    MEM_DataFree(&reply);
}

TEST_F(Helpers, DefaultsNeverReplaceOrDrop) {
    ParamSet cfg = COMM.config_set;
    // FORMAT is set in both sections and MARC21 is expected, so the general Imex section goes
    // before ExportB. ExportB adds just what is still missing, here TRANSL.
    ASSERT_EQ(PAR_PutParm(cfg, "Imex", "FORMAT", "MARC21"), 0);
    ASSERT_EQ(PAR_PutParm(cfg, "Imex", "MODE", "NEW"), 0);
    ASSERT_EQ(PAR_PutParm(cfg, "ExportB", "FORMAT", "MAB2"), 0);
    ASSERT_EQ(PAR_PutParm(cfg, "ExportB", "TRANSL", "T1"), 0);
    Parsed p("EXPORT MODE=OLD");
    EXPECT_EQ(BAT_ImexParm(&p.list, "ExportB"), 0);
    EXPECT_STREQ(BAT_Param(&p.list, "MODE"), "OLD");
    EXPECT_STREQ(BAT_Param(&p.list, "FORMAT"), "MARC21");
    EXPECT_STREQ(BAT_Param(&p.list, "TRANSL"), "T1");
    // The line carries BAT_MAX_PARMS - 1 parameters, which leaves no room for a default. The
    // helper has to report that, because a job running without some of its defaults would go
    // unnoticed.
    std::string many = "EXPORT";
    for (int i = 1; i < BAT_MAX_PARMS; ++i)
        many += " P" + std::to_string(i) + "=1";
    Parsed full(many);
    EXPECT_EQ(BAT_ImexParm(&full.list, "ExportB"), BAT_E_PARAM);
    PAR_DelParm(cfg, "Imex", nullptr, 0);
    PAR_DelParm(cfg, "ExportB", nullptr, 0);
}

TEST_F(Helpers, StatisticsBlockAddsWhatTheCommandLacks) {
    // LOANS ends where (OTHER) begins, so X must not reach the command. SUM stands in the block
    // and in the command, which tests whose value wins.
    std::string file = rt_->write("data/stat.cfg", "(LOANS)\nFORMAT=STAT1\nSUM=S2\n(OTHER)\nX=1\n");
    Parsed p("STATISTIC SUM=MINE");
    EXPECT_EQ(BAT_StatParm(&p.list, "LOANS"), 0); // no [Files] Statistics: nothing
    // The count covers SUM alone, not the command word, and an unchanged 1 shows that nothing was
    // added.
    EXPECT_EQ(p.list.count, 1);
    ASSERT_EQ(PAR_PutParm(COMM.config_set, "Files", "Statistics", file.c_str()), 0);
    // An empty block name is no error; it adds nothing.
    EXPECT_EQ(BAT_StatParm(&p.list, ""), 0);
    EXPECT_EQ(p.list.count, 1);
    EXPECT_EQ(BAT_StatParm(&p.list, "LOANS"), 0);
    EXPECT_STREQ(BAT_Param(&p.list, "SUM"), "MINE");
    EXPECT_STREQ(BAT_Param(&p.list, "FORMAT"), "STAT1");
    // A parameter that is not in the list reads as an empty text, not as null.
    EXPECT_STREQ(BAT_Param(&p.list, "X"), "");
    PAR_DelParm(COMM.config_set, "Files", "Statistics", 1);
}

TEST_F(Helpers, UpdateErrorsFillParametersLiterally) {
    // Appends a 16-bit number with the high byte first: 901 becomes 03 85.
    auto word = [](std::string &b, unsigned v) {
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xff);
    };
    // Builds one entry of the error buffer: a length word, the three-character tag, the
    // occurrence, the message number, then each parameter behind its own length word.
    auto entry = [&](const char *tag, unsigned occ, unsigned msg,
                     std::vector<std::string> parms) {
        std::string body = tag;
        word(body, occ);
        word(body, msg);
        for (const std::string &p : parms) {
            word(body, static_cast<unsigned>(p.size()));
            body += p;
        }
        std::string e;
        // The length counts its own two bytes. For the 245 entry the body has 7 bytes of head and
        // 19 of parameters, so the word holds 28.
        word(e, static_cast<unsigned>(body.size() + 2));
        return e + body;
    };
    // The second parameter looks like printf directives and a placeholder. It has to come out
    // unchanged, which fails if filled-in text is used as a format or searched for placeholders
    // again.
    std::string bytes = entry("245", 2, 901, {"245", "%s%n&3", "", "", ""}) +
                        entry("020", 0, 901, {"020", "x", "", "", ""});
    DataBuffer errors{};
    MEM_DataInit(&errors, static_cast<uint32_t>(bytes.size()));
    MEM_DataMove(&errors, static_cast<uint32_t>(bytes.size()), bytes.data());
    // Static, because the callback is a lambda without captures and can reach no local variable of
    // the test. It has to be cleared for the same reason: its content survives a repeated run.
    static std::vector<std::string> lines;
    lines.clear();
    EXPECT_EQ(BAT_UpdateError(&errors, [](const char *t, int n) {
                  EXPECT_EQ(n, 0);
                  lines.push_back(t);
              }),
              0);
    // Occurrence 2 is shown as 245.2, while occurrence 0 leaves the bare tag 020.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "TAG: 245.2 Field 245 holds %s%n&3, which is not allowed",
                         "TAG: 020 Field 020 holds x, which is not allowed"}));
    // BAT_UpdateError leaves the buffer with size 0, so no MEM_DataFree follows here.
    EXPECT_EQ(errors.size, 0u);
}

} // namespace
