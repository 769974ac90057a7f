// Statistics: keys, the sign-and-magnitude count, the increments and counting after success.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/sta.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

// In-memory statistics file standing in for the index lookup and the record store.
namespace {
// A record as flat bytes, head included, so that a test reads back what was written and not the
// caller's live record.
struct Stored {
    std::string bytes;
};
// These globals outlive a test, so SetUp empties the map and sets both counters to 0.
std::map<std::string, Stored> g_stats;
int g_inserts = 0, g_updates = 0;

// The buffer is zeroed and one byte longer than the limit passed, so the key ends properly, and a
// record without field 100 gives an empty key.
std::string keyOf(Record *rec) {
    char buf[256] = {0};
    RCS_Get(rec, "100", buf, 255);
    return buf;
}
} // namespace

// Defined outside the unnamed namespace so that the statistics code links to it. Pool and file are
// ignored; the key alone decides. 1 means not found and leaves the record as it was.
int STA_FindRecord(ApplDictPool *, DataDictFile *, const char *key, uint32_t length, Record *rec) {
    auto it = g_stats.find(std::string(key, length));
    if (it == g_stats.end()) return 1;
    const std::string &b = it->second.bytes;
    // Room first, then the bytes, then REC_GetHead, which takes the head from the bytes just
    // copied. It is the reverse of what STA_StoreRecord does.
    REC_Expand(rec, static_cast<uint32_t>(b.size()));
    std::memcpy(rec->buffer, b.data(), b.size());
    REC_GetHead(rec);
    return 0;
}

int STA_StoreRecord(DataDictPool *, DataDictFile *, Record *rec, Record *old) {
    (old == nullptr ? g_inserts : g_updates)++;
    // The head must be written into the buffer before the bytes are copied, or the stored copy
    // would carry an outdated one. A null old counts as an insert, anything else as an update;
    // either way the entry under the record's own key is replaced.
    REC_PutHead(rec);
    g_stats[keyOf(rec)].bytes.assign(reinterpret_cast<char *>(rec->buffer), rec->length);
    return 0;
}

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. The fields are local
// time, and -1 lets mktime find out whether summer time applies. The hour 9 shows up as "09" in
// hourly keys.
time_t march2024() {
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 9;
    t.tm_isdst = -1;
    return mktime(&t);
}

// A dictionary made by hand: source file 10, statistics file 90 and three chained counters for the
// events NEW, DEL and ARRIVE. The structures point into each other and into the fixture, so they
// are valid for one test only.
struct StaFixture : ::testing::Test {
    DataDictFile loans{}, stats{};
    DataDictPool ddPool{};
    ApplDictFile loanFile{};
    ApplDictCount counters[3]{};
    ApplDictPool pool{};
    Record rec{};

    void SetUp() override {
        g_stats.clear();
        g_inserts = g_updates = 0;
        loans.number = 10;
        stats.number = 90;
        loans.next = &stats;
        ddPool.files = &loans;
        std::strcpy(ddPool.name, "APOOL");
        loanFile.dd_file = &loans;
        loanFile.name = const_cast<char *>("LOANS");
        pool.name = const_cast<char *>("A");
        pool.dd_pool = &ddPool;
        pool.counts = &counters[0];
        // counter() returns a whole new structure, so name and next have to be set after the
        // assignment, which would wipe them out. Here 'M' is the period and 'Y' switches on the
        // split by sublibrary.
        counters[0] = counter(1, "LOAN", "NEW", nullptr, 'M', 'Y');
        counters[0].name = const_cast<char *>("Loans per month");
        counters[0].next = &counters[1];
        counters[1] = counter(2, "RET", "DEL", "-=1", 0, 0);
        counters[1].next = &counters[2];
        counters[2] = counter(3, "ARR", "ARRIVE", nullptr, 'M', 0);
        COMM.current_pool = &pool;
        std::strcpy(COMM.sublibrary, "HQ");
        DAT_SetClock(march2024);
        REC_Init(&rec, 1024, REC_INTERNAL);
    }
    // COMM and the clock are global. The pool pointer in particular must not stay behind, since it
    // points into a fixture that is about to be destroyed.
    void TearDown() override {
        REC_Free(&rec);
        DAT_SetClock(nullptr);
        COMM.current_pool = nullptr;
        COMM.sublibrary[0] = '\0';
    }
    // The literals are cast to fit the dictionary's char pointers and must not be written to or
    // freed. The file numbers have to agree with those given to stats and loans in SetUp.
    ApplDictCount counter(uint16_t n, const char *key, const char *action, const char *inc,
                          char period, char bySub) {
        ApplDictCount c{};
        c.number = n;
        c.key = const_cast<char *>(key);
        c.action = const_cast<char *>(action);
        c.increment = const_cast<char *>(inc);
        c.stat_file = 90;
        c.source_file = 10;
        c.period = period;
        c.by_sublibrary = bySub;
        return c;
    }
    // The keys of the buffer, in order.
    static std::vector<std::string> keys(const DataBuffer &b) {
        std::vector<std::string> out;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(b.data);
        int n = MEM_GetHW(p);
        uint32_t pos = 2;
        for (int i = 0; i < n; ++i) {
            // The cast keeps the low 16 bits, so the length cannot turn negative.
            uint32_t len = static_cast<uint16_t>(MEM_GetHW(p + pos + 2));
            out.emplace_back(b.data + pos + 4, len);
            pos += 4 + len;
        }
        return out;
    }
    // The key must exist. Field 101 has to be of attribute 4 and 5 bytes long; another length
    // gives -999999, which no test expects. The value is decoded before the record is freed.
    int32_t countOf(const std::string &key) {
        Record r{};
        REC_Init(&r, 1024, REC_INTERNAL);
        EXPECT_EQ(STA_FindRecord(nullptr, nullptr, key.data(), key.size(), &r), 0);
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, "101", 3);
        EXPECT_EQ(REC_GetField(&r, &f, nullptr), 0);
        EXPECT_EQ(f.attr1, 4);
        int32_t v = f.length == 5 ? STA_GetCount(f.data) : -999999;
        REC_Free(&r);
        return v;
    }
};

// No increment, null or empty, means plus 1. Division drops the fraction towards zero, so -7 / 2
// gives -3, while a zero divisor or an unknown operator leaves the count alone. INT32_MAX + 1
// wraps to INT32_MIN, and INT32_MIN / -1, whose true result does not fit in 32 bits, stays
// INT32_MIN.
TEST(StaValue, IncrementsAndSignMagnitude) {
    struct Row {
        int32_t start;
        const char *inc;
        int32_t want;
    } rows[] = {
        {0, nullptr, 1},
        {0, "", 1},
        {5, "+=3", 8},
        {0, "-=1", -1},
        {7, "*=3", 21},
        {7, "/=2", 3},
        {-7, "/=2", -3},
        {9, "/=0", 9},
        {4, "=42", 42},
        {4, "%=2", 4},
        {4, "+3", 4},
        {INT32_MAX, "+=1", INT32_MIN},
        {INT32_MIN, "/=-1", INT32_MIN},
    };
    for (const Row &r : rows)
        EXPECT_EQ(STA_Apply(r.start, r.inc), r.want) << r.start << " " << (r.inc ? r.inc : "null");

    // The first byte is 255 for zero and above and 1 below zero. The magnitude follows in four
    // bytes, high byte first: 300 = 1 * 256 + 44.
    struct Bytes {
        int32_t v;
        uint8_t b[5];
    } forms[] = {{0, {255, 0, 0, 0, 0}},
                 {1, {255, 0, 0, 0, 1}},
                 {-1, {1, 0, 0, 0, 1}},
                 {300, {255, 0, 0, 1, 44}},
                 {-65536, {1, 0, 1, 0, 0}}};
    // Both directions are checked against fixed bytes, so a matching mistake in writing and
    // reading would not cancel out.
    for (const Bytes &f : forms) {
        uint8_t out[5];
        STA_PutCount(out, f.v);
        EXPECT_EQ(std::memcmp(out, f.b, 5), 0) << f.v;
        EXPECT_EQ(STA_GetCount(f.b), f.v);
    }
}

// A key is the counter's key, the sublibrary in exactly five places and the period: LOAN + ZB--- +
// 202403. Short codes are filled with '-', long ones cut, so LONGSUBLIB becomes LONGS. The
// record's SUB goes before the sublibrary in COMM, and with neither there are five dashes. An
// unknown period adds nothing.
TEST_F(StaFixture, KeysBySublibraryAndPeriod) {
    struct Row {
        const char *sub; // field SUB of the record, or none
        const char *ctxSub;
        char period;
        const char *want;
    } rows[] = {
        {"ZB", "HQ", 'M', "LOANZB---202403"},   {nullptr, "HQ", 'M', "LOANHQ---202403"},
        {nullptr, "", 'Y', "LOAN-----2024"},    {"LONGSUBLIB", "", 'D', "LOANLONGS20240315"},
        {"ZB", "", 'H', "LOANZB---2024031509"}, {"ZB", "", 'X', "LOANZB---"},
        {"ZB   ", "", 'M', "LOANZB---202403"}, // a code field as it comes, padded with blanks
    };
    for (const Row &r : rows) {
        // A new record per row; otherwise the SUB of the row before would still be there in the
        // rows that expect none.
        REC_Free(&rec);
        REC_Init(&rec, 1024, REC_INTERNAL);
        if (r.sub) {
            ASSERT_EQ(RCS_Put(&rec, "SUB", r.sub), 0);
        }
        std::strcpy(COMM.sublibrary, r.ctxSub);
        counters[0].period = r.period;
        DataBuffer ev{};
        EXPECT_EQ(STA_Prepare("NEW", &loanFile, &rec, &ev), 1);
        EXPECT_EQ(keys(ev), std::vector<std::string>{r.want});
        STA_Free(&ev);
    }
}

TEST_F(StaFixture, NothingToCount) {
    DataBuffer ev{};
    // No counter names the event: the buffer holds only the count 0.
    EXPECT_EQ(STA_Prepare("UPD", &loanFile, &rec, &ev), 0);
    // Two bytes are the entry number alone, so even an empty result is a valid buffer for
    // STA_Count.
    ASSERT_EQ(ev.length, 2u);
    EXPECT_EQ(MEM_GetHW(ev.data), 0);
    EXPECT_EQ(STA_Count(&ev), 0);
    EXPECT_TRUE(g_stats.empty());
    // STA_Count releases the buffer itself, which is why no STA_Free follows here and ev can be
    // used again at once.
    EXPECT_EQ(ev.data, nullptr);
    // Missing pool, file or event give 0 entries too.
    EXPECT_EQ(STA_Prepare(nullptr, &loanFile, &rec, &ev), 0);
    STA_Free(&ev);
    EXPECT_EQ(STA_Prepare("NEW", nullptr, &rec, &ev), 0);
    STA_Free(&ev);
    COMM.current_pool = nullptr;
    EXPECT_EQ(STA_Prepare("NEW", &loanFile, &rec, &ev), 0);
    STA_Free(&ev);
    // A record of another file is not counted.
    COMM.current_pool = &pool;
    // The counters name file 10 as their source, so with number 11 the same event and record no
    // longer match.
    loans.number = 11;
    EXPECT_EQ(STA_Prepare("NEW", &loanFile, &rec, &ev), 0);
    STA_Free(&ev);
}

// STA_Prepare only collects the keys; the statistics change in STA_Count. The caller ends each
// event with one of two calls: STA_Count if the operation worked, STA_Free if it failed.
TEST_F(StaFixture, CountsAddUpOnlyAfterSuccess) {
    ASSERT_EQ(RCS_Put(&rec, "SUB", "ZB"), 0);
    DataBuffer ev{};
    // A failed operation drops its events: nothing changes.
    ASSERT_EQ(STA_Prepare("NEW", &loanFile, &rec, &ev), 1);
    EXPECT_EQ(STA_Free(&ev), 0);
    EXPECT_TRUE(g_stats.empty());

    // The first pass finds no record and inserts one with count 1, the second finds it and updates
    // it to 2. Hence one insert, one update and a count of 2 under a single key.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(STA_Prepare("NEW", &loanFile, &rec, &ev), 1);
        EXPECT_EQ(STA_Count(&ev), 0);
    }
    EXPECT_EQ(g_inserts, 1);
    EXPECT_EQ(g_updates, 1);
    EXPECT_EQ(countOf("LOANZB---202403"), 2);
    Record r{};
    REC_Init(&r, 1024, REC_INTERNAL);
    ASSERT_EQ(STA_FindRecord(nullptr, nullptr, "LOANZB---202403", 15, &r), 0);
    char name[64] = {0};
    EXPECT_EQ(RCS_Get(&r, "102", name, 63), 0);
    EXPECT_STREQ(name, "Loans per month");
    REC_Free(&r);

    // Minus-equals on a new record: -1 as sign byte 1 and magnitude 1; no name, no field 102.
    ASSERT_EQ(STA_Prepare("DEL", &loanFile, &rec, &ev), 1);
    EXPECT_EQ(STA_Count(&ev), 0);
    // Counter 2 has neither a period nor a split by sublibrary, so the key is plain RET although
    // the record carries SUB.
    EXPECT_EQ(countOf("RET"), -1);

    // Divide by zero keeps the count.
    counters[1].increment = const_cast<char *>("/=0");
    ASSERT_EQ(STA_Prepare("DEL", &loanFile, &rec, &ev), 1);
    EXPECT_EQ(STA_Count(&ev), 0);
    EXPECT_EQ(countOf("RET"), -1);
}

TEST_F(StaFixture, CountWithoutCountFieldFails) {
    // A stored record of the key that lacks field 101 gives -406.
    Record bad{};
    REC_Init(&bad, 1024, REC_INTERNAL);
    ASSERT_EQ(RCS_Put(&bad, "100", "RET"), 0);
    // Stored under RET, the key that the DEL event builds, so STA_Count finds this record and has
    // no count to raise.
    STA_StoreRecord(nullptr, nullptr, &bad, nullptr);
    REC_Free(&bad);
    DataBuffer ev{};
    ASSERT_EQ(STA_Prepare("DEL", &loanFile, &rec, &ev), 1);
    EXPECT_EQ(STA_Count(&ev), STA_E_READ);
    // The buffer is released on failure as well, so the caller has nothing left to free.
    EXPECT_EQ(ev.data, nullptr);
}

// The period comes from the record's date in A02$a and not from the clock: the keys say 2023 while
// the clock stands in 2024. A missing date or one of zeros counts nothing. The filter has to match
// the counter's key, so OTHER leaves ARR out.
TEST_F(StaFixture, ArrivalDates) {
    struct Row {
        const char *date; // A02$a, or none
        char period;
        const char *filter;
        std::vector<std::string> want;
    } rows[] = {
        {"20230704", 'M', "ARR", {"ARR202307"}},
        {"20230704", 'Y', "ARR", {"ARR2023"}},
        {"20230704", 'D', "ARR", {"ARR20230704"}},
        {"00000000", 'M', "ARR", {}},
        {nullptr, 'M', "ARR", {}},
        {"20230704", 'M', "OTHER", {}},
    };
    for (const Row &r : rows) {
        REC_Free(&rec);
        REC_Init(&rec, 1024, REC_INTERNAL);
        if (r.date) {
            ASSERT_EQ(RCS_Put(&rec, "A02$a", r.date), 0);
        }
        counters[2].period = r.period;
        DataBuffer ev{};
        EXPECT_EQ(STA_Arrival("ARRIVE", r.filter, &loanFile, &rec, &ev),
                  static_cast<int>(r.want.size()));
        // Read in the empty rows too, so the buffer must hold the entry number 0 even when nothing
        // is counted.
        EXPECT_EQ(keys(ev), r.want) << (r.date ? r.date : "none");
        STA_Free(&ev);
    }
}

} // namespace
