// Numbering patterns and counter entries in a data file of the demo pool.
#include "server/records/numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/foundation/dat.h"
#include "server/records/tests/ret_pool.h"

using retpool::Library;

namespace {

time_t clock2019() {
    return 1560600000;
} // 15 June 2019, 12:00 UTC
time_t clock2024() {
    return 1718452800;
} // 15 June 2024, 12:00 UTC

// The demo pool's counter file (14-byte keys, up to 200 data bytes).
constexpr int COUNTERS = 90;

class Numbering : public ::testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() { ASSERT_EQ(lib.open("RN", KV_SOURCE_DIR), ""); }
    static void TearDownTestSuite() { lib.close(); }
    void SetUp() override { DAT_SetClock(clock2019); }
    void TearDown() override { DAT_SetClock(nullptr); }
};
Library Numbering::lib;

TEST_F(Numbering, PatternsBuildNumbers) {
    struct Row {
        std::vector<uint8_t> pattern;
        int32_t counter;
        int16_t year;
        const char *number;
        int32_t counterAfter;
        int16_t yearAfter;
    };
    std::vector<Row> rows = {
        {{'B', 3, 2, '-', 1, 5}, 41, 2019, "B19-00042", 42, 2019},
        // the yearly counter restarts in a new year, and the year is renewed
        {{3, 4, '/', 2, 3}, 17, 2018, "2019/001", 1, 2019},
        {{3, 4, '/', 2, 3}, 17, 2019, "2019/018", 18, 2019},
        // both counter kinds advance the one counter, once per occurrence
        {{1, 2, '.', 1, 2}, 8, 2019, "09.10", 10, 2019},
        // longer numbers are not cut; the year with leading zeros above width 4
        {{1, 2}, 12345, 2019, "12346", 12346, 2019},
        {{3, 6}, 0, 2019, "002019", 0, 2019},
        {{3, 1}, 0, 2019, "9", 0, 2019},
        // a plain counter also leaves the current year stored; other control bytes are skipped
        {{'X', 5, 1, 3}, 0, 2001, "X001", 1, 2019},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        int32_t counter = r.counter;
        int16_t year = r.year;
        char out[NUMB_NUMBER_MAX];
        ASSERT_EQ(NUMB_Build(r.pattern.data(), int(r.pattern.size()), out, &counter, &year), 0);
        EXPECT_STREQ(out, r.number) << "row " << i;
        EXPECT_EQ(counter, r.counterAfter) << "row " << i;
        EXPECT_EQ(year, r.yearAfter) << "row " << i;
    }
}

TEST_F(Numbering, EntriesAreStoredReplacedAndDeleted) {
    DataDictFile *f = lib.file(3);
    const uint8_t pattern[] = {'B', 3, 2, '-', 1, 5};
    int32_t counter = 41;
    int16_t year = 2019;
    uint8_t read[NUMB_PATTERN_MAX];
    int length = 0;
    int32_t c = 0;
    int16_t y = 0;
    EXPECT_EQ(NUMB_Get(lib.pool, COUNTERS, f, 7, "E1", read, &length, &c, &y), 1);
    ASSERT_EQ(NUMB_Insert(lib.pool, COUNTERS, f, 7, "E1", pattern, 6, &counter, &year), 0);
    ASSERT_EQ(NUMB_Get(lib.pool, COUNTERS, f, 7, "E1", read, &length, &c, &y), 0);
    EXPECT_EQ(std::vector<uint8_t>(read, read + length),
              std::vector<uint8_t>(pattern, pattern + 6));
    EXPECT_EQ(c, 41);
    EXPECT_EQ(y, 2019);
    // another numbering number and another file are other entries
    EXPECT_EQ(NUMB_Get(lib.pool, COUNTERS, f, 8, "E1", read, &length, &c, &y), 1);
    EXPECT_EQ(NUMB_Get(lib.pool, COUNTERS, lib.file(1), 7, "E1", read, &length, &c, &y), 1);
    ASSERT_EQ(NUMB_Set(lib.pool, COUNTERS, f, 7, "E1", pattern, 6, nullptr, nullptr), 0);
    ASSERT_EQ(NUMB_Get(lib.pool, COUNTERS, f, 7, "E1", read, &length, &c, &y), 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(NUMB_Delete(lib.pool, COUNTERS, f, 7, "E1"), 0);
    EXPECT_EQ(NUMB_Get(lib.pool, COUNTERS, f, 7, "E1", read, &length, &c, &y), 1);
}

TEST_F(Numbering, RecordValuesAreNumbered) {
    // Items number their barcode from the entry named by the typed key text.
    DataDictFile *f = lib.file(3);
    DataDictNumbering def{};
    GEN_GetFdg(f, "BAR", &def.field, nullptr);
    def.counter = 1;
    def.counter_file = COUNTERS;
    def.next = f->autonums;
    f->autonums = &def;
    const uint8_t pattern[] = {'B', 3, 2, '-', 1, 5};
    int32_t counter = 41;
    int16_t year = 2019;
    ASSERT_EQ(NUMB_Insert(lib.pool, COUNTERS, f, 1, "ACC", pattern, 6, &counter, &year), 0);
    const uint8_t yearly[] = {'Y', 3, 4, '-', 2, 4};
    ASSERT_EQ(NUMB_Insert(lib.pool, COUNTERS, f, 1, "YR", yearly, 6, &counter, &year), 0);

    auto number = [&](const char *value, char mode) {
        Record r{};
        REC_Init(&r, 1000, REC_EXTERNAL);
        EXPECT_EQ(RCS_Add(&r, "BAR", value), 0);
        EXPECT_EQ(RCS_Add(&r, "ENU", "v.1"), 0);
        EXPECT_EQ(NUMB_Record(lib.pool, f, &r, mode), 0);
        char out[64];
        RCS_Get(&r, "BAR", out, 63);
        char enu[16];
        RCS_Get(&r, "ENU", enu, 15);
        EXPECT_STREQ(enu, "v.1");
        REC_Free(&r);
        return std::string(out);
    };
    // mode C shows the number without taking it
    EXPECT_EQ(number("ACC", 'C'), "B19-00042");
    EXPECT_EQ(number("ACC", 'C'), "B19-00042");
    EXPECT_EQ(number("ACC", 'N'), "B19-00042");
    EXPECT_EQ(number("ACC", 'N'), "B19-00043");
    // no entry, or a value too long for a key text: the value stays
    EXPECT_EQ(number("NONE", 'N'), "NONE");
    EXPECT_EQ(number("ACC45678901", 'N'), "ACC45678901");
    // a new year restarts the yearly counter
    EXPECT_EQ(number("YR", 'N'), "Y2019-0042");
    DAT_SetClock(clock2024);
    EXPECT_EQ(number("YR", 'N'), "Y2024-0001");
    EXPECT_EQ(number("YR", 'N'), "Y2024-0002");
    f->autonums = def.next;
}

TEST_F(Numbering, DemoDefinitionsNumberThroughTheCounterFile) {
    // The bibliographic file's own numbering: counter 1 of file 90 on field 001.
    DataDictFile *f = lib.file(1);
    ASSERT_NE(f->autonums, nullptr);
    ASSERT_EQ(f->autonums->counter_file, COUNTERS);
    const uint8_t pattern[] = {'K', 'V', 3, 4, 1, 6};
    int32_t counter = 99;
    int16_t year = 2019;
    ASSERT_EQ(NUMB_Insert(lib.pool, COUNTERS, f, f->autonums->counter, "CTRL", pattern, 6, &counter,
                          &year),
              0);
    Record r{};
    REC_Init(&r, 1000, REC_EXTERNAL);
    ASSERT_EQ(RCS_Add(&r, "001", "CTRL"), 0);
    ASSERT_EQ(NUMB_Record(lib.pool, f, &r, 'N'), 0);
    char out[64];
    RCS_Get(&r, "001", out, 63);
    EXPECT_STREQ(out, "KV2019000100");
    REC_Free(&r);
}

} // namespace
