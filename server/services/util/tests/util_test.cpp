// The request utilities in process: fixed-field rows against a record, circulation
// parameters, error-info lines, lock states, reading record 0 and the Latin-1 conversion.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/services/util/err.h"
#include "server/services/util/file.h"
#include "server/services/util/fix.h"
#include "server/services/util/lock.h"
#include "server/services/util/prm.h"
#include "server/services/util/rdr.h"

namespace {

// A record with field 204 subfield n holding value (or no field when value is null).
struct TestRecord {
    Record rec{};
    explicit TestRecord(const char *value) {
        REC_Init(&rec, 4000, REC_EXTERNAL);
        if (value != nullptr) RCS_Insert(&rec, "204$n", value);
    }
    ~TestRecord() { REC_Free(&rec); }
    std::string get() {
        char buf[64] = "";
        int rc = RCS_Get(&rec, "204$n", buf, 60);
        return rc == 0 ? buf : "<none>";
    }
};

// Each row describes a field as it was and as it should be. Both versions become one-row tables,
// FIX_CompField compares them and changes the record, and the field is then read back from the
// record.
TEST(FixedFields, CompFieldBringsTheRecordToTheNewValue) {
    struct Row {
        const char *what;
        char kind;
        const char *stored; // record value, null: none
        const char *oldText;
        int32_t oldNumber;
        const char *newText;
        int32_t newNumber;
        const char *expected;
    } rows[] = {
        {"number unchanged", 'N', "5", "", 5, "", 5, "5"},
        {"number to 0 deletes", 'N', "5", "", 5, "", 0, "<none>"},
        {"number from 0 inserts", 'N', nullptr, "", 0, "", 7, "7"},
        {"number changed writes", 'N', "5", "", 5, "", 6, "6"},
        {"text changed writes", 'X', "ABC", "ABC", 0, "ABD", 0, "ABD"},
        {"text emptied deletes", 'X', "ABC", "ABC", 0, "", 0, "<none>"},
        {"text longer writes", 'X', "AB", "AB", 0, "AB ", 0, "AB"},
        {"both empty nothing", 'X', nullptr, "", 0, "", 0, "<none>"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TestRecord rec(r.stored);
        // Writable copies are needed because FIX_SetCurlen cuts trailing blanks in place. They
        // hold the 10 characters of the field and a terminator.
        char oldText[11] = "", newText[11] = "";
        int32_t oldNumber = r.oldNumber, newNumber = r.newNumber;
        std::snprintf(oldText, sizeof oldText, "%s", r.oldText);
        std::snprintf(newText, sizeof newText, "%s", r.newText);
        FixedField old{}, now{};
        if (r.kind == 'N') {
            old = {&oldNumber, 'N', 9, 0, "204$n", 0};
            now = {&newNumber, 'N', 9, 0, "204$n", 0};
        } else {
            old = {oldText, 'X', 10, 0, "204$n", 0};
            now = {newText, 'X', 10, 0, "204$n", 0};
        }
        // The zeroed second row ends each table.
        FixedField tables[2][2] = {{old, {}}, {now, {}}};
        // The rows start with length 0, so the lengths have to be set from the contents before the
        // comparison. In the row "text longer writes" this cuts "AB " to "AB", so the record ends
        // with "AB".
        FIX_SetCurlen(tables[0]);
        FIX_SetCurlen(tables[1]);
        EXPECT_EQ(FIX_CompField(&rec.rec, &tables[0][0], &tables[1][0]), 0);
        EXPECT_EQ(rec.get(), r.expected);
    }
}

// Takes one row of each kind (text, number, amount) through the whole round: lengths from the
// values, values into a record, and values and lengths back from the record.
TEST(FixedFields, SetCurlenAndPutRecordByKind) {
    char text[11] = "ABC   ";
    int32_t number = 0;
    double money = 12.5;
    FixedField table[] = {
        {text, 'X', 10, 0, "100", 1},
        {&number, 'N', 9, 0, "101", 2},
        {&money, 'M', 14, 0, "102", 3},
        {nullptr, 0, 0, 0, nullptr, 0},
    };
    FIX_SetCurlen(table);
    EXPECT_EQ(table[0].length, 3);
    EXPECT_STREQ(text, "ABC");
    // The number 0 counts as empty and gets length 0, while an amount keeps its full width of 14.
    EXPECT_EQ(table[1].length, 0);
    EXPECT_EQ(table[2].length, 14);

    Record rec{};
    ASSERT_EQ(REC_Init(&rec, 4000, REC_EXTERNAL), 0);
    ASSERT_EQ(FIX_PutRecord(&rec, table, 'N'), 0);
    char buf[32];
    EXPECT_EQ(RCS_Get(&rec, "100", buf, 30), 0);
    EXPECT_STREQ(buf, "ABC");
    EXPECT_EQ(RCS_Get(&rec, "101", buf, 30), 1); // an empty number is not stored
    EXPECT_EQ(RCS_Get(&rec, "102", buf, 30), 0);
    // Amounts are stored as text with a decimal comma and two places: 12.5 becomes "12,50".
    EXPECT_STREQ(buf, "12,50");

    // Read back into a cleared table: the values and lengths come from the record.
    std::strcpy(text, "XYZ");
    // Cleared so that the 12.5 expected below can only come from the record.
    money = 0;
    EXPECT_EQ(FIX_ReadRecord(&rec, table), 0);
    EXPECT_STREQ(text, "ABC");
    EXPECT_DOUBLE_EQ(money, 12.5);
    // Field 101 was never stored, so reading back leaves the number empty.
    EXPECT_EQ(table[1].length, 0);
    // FIX_FindTag searches by tag, FIX_LookFor by the address of the variable that a row points
    // to.
    EXPECT_EQ(FIX_FindTag(table, "102"), &table[2]);
    EXPECT_EQ(FIX_LookFor(table, &number), &table[1]);
    EXPECT_EQ(FIX_FindTag(table, "999"), nullptr);
    REC_Free(&rec);
}

// ---- Circulation parameters through a table reader of the test ----

const char *periodValue = "";
// Answers for three tables and one status only. The text is emptied first, so any other key, such
// as "##02", gives an empty line and the callers fall back to their defaults.
int testReader(const char *, int, const char *, const char *table, const char *key, char *text) {
    text[0] = 0;
    if (std::strcmp(table, "BorrPeriod") == 0 && std::strcmp(key, "01") == 0)
        std::snprintf(text, LENDER_LINE_SIZE, "%s", periodValue);
    if (std::strcmp(table, "Limit") == 0 && std::strcmp(key, "##01") == 0)
        std::snprintf(text, LENDER_LINE_SIZE, "FINE=12.50");
    if (std::strcmp(table, "BorrPermission") == 0 && std::strcmp(key, "01") == 0)
        std::snprintf(text, LENDER_LINE_SIZE, "LOAN=Y,RESERVE=yes");
    return 0;
}

// A standing clock makes the "+n" dates predictable: 30 days on is 31 March 2024, and 365 days on
// is 1 March 2025, since 29 February 2024 is already past.
time_t fixedNow() {
    return 1709251200; // 1 March 2024 00:00 UTC
}

// Gives the parameter functions a current pool, a table reader and a clock, all of them global
// state that each test has to hand back.
class Parameters : public testing::Test {
protected:
    void SetUp() override {
        // Saved before anything is changed, because COMM will point to members of this fixture,
        // and those are gone after the test.
        saved_ = COMM;
        pool_.name = const_cast<char *>("L");
        ddPool_.setup_file = 91;
        std::strcpy(ddPool_.name, "LIB");
        pool_.dd_pool = &ddPool_;
        COMM.current_pool = &pool_;
        LENDER_TestReader(testReader);
        DAT_SetClock(fixedNow);
    }
    void TearDown() override {
        LENDER_TestReader(nullptr);
        DAT_SetClock(nullptr);
        COMM = saved_;
    }
    ServerContext saved_{};
    ApplDictPool pool_{};
    DataDictPool ddPool_{};
};

TEST_F(Parameters, ExpiryDateCashLimitAndDefaults) {
    struct Row {
        const char *value;
        const char *expected;
    } rows[] = {{"+30", "20240331"}, {"+365", "20250301"}, {"", "00000000"}, {"20261231", "20261231"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        // The empty row makes an empty line, not "EXPIRE=" without a value, so it tests a missing
        // column.
        std::string line = r.value[0] != 0 ? std::string("EXPIRE=") + r.value : "";
        // The pointer is good only while line lives, so it is set anew in each pass, right before
        // the call that reads it.
        periodValue = line.c_str();
        EXPECT_STREQ(PRM_GetExpiryDate("01", "ZB"), r.expected);
    }
    EXPECT_DOUBLE_EQ(PRM_GetCashLimit("01", "ZB"), 12.5);
    // Status "02" has no line, and a missing limit comes back as 0.
    EXPECT_DOUBLE_EQ(PRM_GetCashLimit("02", "ZB"), 0);
    PrmDefault *d = PRM_GetDefaults("01", "ZB");
    EXPECT_STREQ(d[0].tag, "204");
    EXPECT_STREQ(d[0].flag, "Y");
    // The line for "01" has no RENEW column, so the flag keeps its default.
    EXPECT_STREQ(d[1].flag, "N");
    EXPECT_STREQ(d[10].tag, "219");
    // RESERVE is "yes" in the table: the first character is taken without changing its case.
    EXPECT_STREQ(d[10].flag, "y");
}

// ---- Error-info lines ----

TEST(ErrorInfo, LinesAreKeptOnceAndValuesAreLiteral) {
    UTL_OpenErrInfo("C01");
    EXPECT_EQ(UTL_ErrInfoPresent(), 0);
    EXPECT_EQ(UTL_AddErrPreLine(1, "a %d b", "X"), 0);
    // The same line under the same number is accepted with 0 but not added again, hence the count
    // of 1 below. The "%d" has no argument to go with it, so the text must not be used as a
    // format.
    EXPECT_EQ(UTL_AddErrPreLine(1, "a %d b", "X"), 0);
    EXPECT_EQ(UTL_ErrInfoLines(), 1);
    EXPECT_EQ(UTL_AddErrLine(1, "other"), 0);
    EXPECT_EQ(UTL_ErrInfoLines(), 2);
    EXPECT_EQ(UTL_ErrInfoPresent(), 20);
    EXPECT_EQ(UTL_ErrInfoText().find("[X] "), 0u);
    // Opening again drops the lines collected before.
    UTL_OpenErrInfo(nullptr);
    EXPECT_EQ(UTL_ErrInfoLines(), 0);
}

// ---- Record locks ----

class Locks : public testing::Test {
protected:
    void SetUp() override {
        saved_ = COMM;
        // An array, because mkdtemp writes the final name over the X characters.
        char t[] = "/tmp/kv_locks_XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir_ = t;
        // The lock files go to the directory named here as Temp, so the test does not meet locks
        // of a running server.
        std::string cfg = dir_ + "/test.cfg";
        std::ofstream(cfg) << "(Directories)\nTemp = " << dir_ << "\n";
        set_ = PAR_ReadFile(cfg.c_str(), 0);
        COMM.config_set = set_;
        pool_.name = const_cast<char *>("L");
        ddFile_.number = 4;
        file_.dd_file = &ddFile_;
        COMM.current_pool = &pool_;
        COMM.current_file = &file_;
    }
    void TearDown() override {
        PAR_FreeMem(set_);
        COMM = saved_;
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Builds a request header for the user, since LOCK_Check takes the asking user from the header
    // text and not from a name.
    std::string record(const char *user) {
        MessageHeader h;
        IFC_IniHdr(&h);
        std::strcpy(h.service, "C0110");
        std::snprintf(h.user_name, sizeof h.user_name, "%s", user);
        char buf[IFC_HDR_LEN + 1];
        char *c = buf;
        int32_t n = 0;
        IFC_PutHdr(n, c, &h);
        // IFC_PutHdr counts the bytes it writes in n; the length is used because buf is not
        // terminated here.
        return std::string(buf, static_cast<size_t>(n));
    }
    ServerContext saved_{};
    std::string dir_;
    int set_ = 0;
    ApplDictPool pool_{};
    ApplDictFile file_{};
    DataDictFile ddFile_{};
};

TEST_F(Locks, StatesByHolder) {
    const char *path = nullptr;
    EXPECT_EQ(LOCK_Check(record("SMITH").c_str(), 42, &path), 1);
    ASSERT_NE(path, nullptr);
    // Copied before the next lock calls, as path only points to text that the lock code supplies.
    std::string lockFile = path;
    // The name is made of the pool "L", file number 4 in three digits and record 42 in nine.
    EXPECT_EQ(lockFile, dir_ + "/L004000000042.lck");
    EXPECT_EQ(LOCK_Take(lockFile.c_str(), "SMITH"), 0);
    EXPECT_EQ(LOCK_Take(lockFile.c_str(), "SMITHY"), 1); // taken exclusively
    struct Row {
        const char *user;
        int state;
    } rows[] = {{"SMITH", 0}, {"SMITHY", 2}, {"SMIT", 2}};
    // 0 is the holder himself and 2 somebody else. The names one letter longer and one shorter
    // make sure that whole names are compared, not beginnings.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.user);
        EXPECT_EQ(LOCK_Check(record(r.user).c_str(), 42, nullptr), r.state);
    }
    std::ifstream in(lockFile);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "SMITH"); // no line end

    PAR_FreeMem(set_);
    // A configuration file that does not exist leaves no Temp directory, so no lock path can be
    // formed.
    set_ = PAR_ReadFile((dir_ + "/none.cfg").c_str(), 0);
    COMM.config_set = set_;
    // Preset so that the null expected below must have been written by the call.
    path = "x";
    EXPECT_EQ(LOCK_Check(record("SMITH").c_str(), 42, &path), -1);
    EXPECT_EQ(path, nullptr);
}

// With no current pool any attempt to read would give another code, so -457 shows that number 0 is
// turned away first, and the table keeps its value.
TEST(Reading, RecordZeroIsNotRead) {
    char value[11] = "KEEP";
    FixedField table[] = {{value, 'X', 10, 4, "100", 1}, {nullptr, 0, 0, 0, nullptr, 0}};
    ServerContext saved = COMM;
    COMM.current_pool = nullptr; // a read would fail differently
    EXPECT_EQ(UTL_ReadRecFix("USERS", 0, table, nullptr), -457);
    EXPECT_STREQ(value, "KEEP");
    COMM = saved;
}

// Depends on no hooks having been installed earlier in this process. The ids start at 99 and 5 to
// show that the default answers set them to 0.
TEST(Reading, BorrowerHooksAnswerNotThereUntilInstalled) {
    long id = 99;
    EXPECT_EQ(UTL_BorrowerHooks()->find_borrower("123!", &id), 116);
    EXPECT_EQ(id, 0);
    long local = 5;
    EXPECT_LT(UTL_BorrowerHooks()->new_permission(1, &local, "ZB", nullptr, nullptr), 0);
    EXPECT_EQ(local, 0);
}

// ---- Latin-1 to UTF-8 against iconv ----

TEST(Files, Latin1ToUtf8EqualsIconv) {
    char t[] = "/tmp/kv_utf_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    std::string dir = t;
    std::string in = dir + "/in.txt", ours = dir + "/ours.txt", theirs = dir + "/iconv.txt";
    {
        std::ofstream f(in, std::ios::binary);
        for (int line = 0; line < 40; ++line) {
            for (int c = 1; c < 256; ++c)
                if (c != '\n') f << static_cast<char>((c + line) % 255 + 1);
            f << '\n';
        }
        // A long run in which every byte becomes two in UTF-8, 600 growing to 1200, then a last
        // line without a line end.
        f << std::string(600, '\xe4') << "\n" << "no line end \xfc";
    }
    EXPECT_EQ(UTL_File2UTF(in.c_str(), ours.c_str()), 0);
    // Needs the iconv program on the machine; its output is the reference.
    ASSERT_EQ(std::system(("iconv -f LATIN1 -t UTF-8 '" + in + "' > '" + theirs + "'").c_str()), 0);
    // Read in binary, so that the files are compared byte by byte.
    auto read = [](const std::string &p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(ours), read(theirs));
    // An input file that cannot be opened is reported as -103.
    EXPECT_EQ(UTL_File2UTF((dir + "/missing").c_str(), ours.c_str()), -103);
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
