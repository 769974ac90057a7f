// Text references, cataloguing stamps and sequence counters.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/dat.h"
#include "server/records/field_references.h"

namespace {

// Owns one record for the length of a scope, so a test that an ASSERT leaves early still frees it.
// The constructor uses EXPECT because ASSERT returns from the function, which a constructor does
// not allow.
struct Rec {
    Record r{};
    Rec() { EXPECT_EQ(REC_Init(&r, 4096, REC_EXTERNAL), 0); }
    ~Rec() { REC_Free(&r); }
};

// Joins status and text as "rc:text", so one comparison checks both; "1:" means not found with an
// empty string left in the buffer. The extra byte is for the terminator behind size characters,
// and the 'X' fill makes a missing one show up.
std::string get(Record *r, const char *ref, int size = 100) {
    std::vector<char> buf(size + 1, 'X');
    int rc = RCS_Get(r, ref, buf.data(), size);
    return std::to_string(rc) + ":" + buf.data();
}

// Traced: "245.2/10$a.3" is the second 245 with indicators 10 and its third $a. An occurrence left
// out parses as 0, '_' stands for a blank indicator, a tag ends after three characters, and only
// the first letter behind '$' counts as the code.
TEST(References, ParseTable) {
    struct Row {
        const char *text;
        const char *tag, *ind;
        uint16_t occ;
        char code;
        uint16_t subOcc;
    } rows[] = {
        {"245$a", "245", "", 0, 'a', 0},
        {"245.2/10$a.3", "245", "10", 2, 'a', 3},
        {"24", "24", "", 0, 0, 0},
        {"100.999", "100", "", 999, 0, 0},
        {"650/_0$x", "650", " 0", 0, 'x', 0},
        {"TAGX", "TAG", "", 0, 0, 0},
        {"245$abc.2", "245", "", 0, 'a', 2},
        {"001 rest", "001", "", 0, 0, 0},
    };
    for (const Row &r : rows) {
        FieldDesc f, s;
        ASSERT_EQ(RCS_Field(r.text, &f, &s), 0) << r.text;
        EXPECT_STREQ(f.tag, r.tag) << r.text;
        EXPECT_STREQ(f.indicators, r.ind) << r.text;
        EXPECT_EQ(f.occurrence, r.occ) << r.text;
        EXPECT_EQ(s.tag[0], r.code) << r.text;
        EXPECT_EQ(s.occurrence, r.subOcc) << r.text;
    }
    FieldDesc f;
    // The subfield descriptor may be null only when the reference names no subfield, as the last
    // check shows.
    EXPECT_EQ(RCS_Field("245$a", &f, nullptr), REC_E_ARGUMENT);
    EXPECT_EQ(RCS_Field(nullptr, &f, nullptr), REC_E_ARGUMENT);
    EXPECT_EQ(RCS_Field("245", &f, nullptr), 0);
}

// The order of cutting and trimming shows at size 2: the cut leaves the two leading blanks, which
// trim to nothing, where trimming first would have given "pa".
TEST(References, TextTrimsAsAskedAndCutsToItsSize) {
    Rec rec;
    Record *r = &rec.r;
    ASSERT_EQ(RCS_Put(r, "100", "  padded value   "), 0);
    struct Row {
        const char *ref;
        int size;
        RcsTrim trim;
        const char *want;
    } rows[] = {
        {"100", 100, RCS_KEEP, "  padded value   "},
        {"100", 100, RCS_TRIM_END, "  padded value"},
        {"100", 100, RCS_TRIM_BOTH, "padded value"},
        {"100", 8, RCS_TRIM_END, "  padded"}, // cut first, then trimmed
        {"100", 2, RCS_TRIM_BOTH, ""},
        {"100", 0, RCS_KEEP, ""},
        {"100", -3, RCS_KEEP, ""},
        {"700", 100, RCS_KEEP, ""},      // no such field
        {"1$a$b", 100, RCS_KEEP, ""},    // a reference that does not parse reads nothing
    };
    for (const Row &row : rows)
        EXPECT_EQ(RCS_Text(r, row.ref, row.size, row.trim), row.want) << row.ref << " " << row.size;
}

TEST(References, ReadAndWriteValues) {
    Rec rec;
    Record *r = &rec.r;
    // With a subfield reference RCS_Insert extends the addressed field and puts the new $a behind
    // those present, so "first a" stays first. RCS_Add with the same reference starts another 245
    // instead.
    ASSERT_EQ(RCS_Insert(r, "245/10$a", "first a"), 0);
    ASSERT_EQ(RCS_Insert(r, "245/10$a", "second a"), 0);
    ASSERT_EQ(RCS_Insert(r, "245/10$a", "third a"), 0);
    ASSERT_EQ(RCS_Add(r, "245/10$a", "2nd field"), 0);
    ASSERT_EQ(RCS_Add(r, "245/10$a", "3rd field"), 0);
    ASSERT_EQ(RCS_Insert(r, "245.3/10$a", "3rd field, a2"), 0);
    ASSERT_EQ(RCS_Insert(r, "245.3/10$a", "3rd field, a3"), 0);
    ASSERT_EQ(RCS_Put(r, "001", "123456789012"), 0);

    EXPECT_EQ(get(r, "245$a"), "0:first a");
    EXPECT_EQ(get(r, "245.3/10$a.3"), "0:3rd field, a3");
    EXPECT_EQ(get(r, "245.2/10$a.3"), "1:");
    // A two-character tag matches by prefix, here the first 245. The expected literal is in two
    // pieces because "\x1Fa" would be read as one hex escape.
    EXPECT_EQ(get(r, "24"), "0:\x1F"
                            "a");           // the raw data of a field of subfields, up to a 0
    EXPECT_EQ(get(r, "001", 5), "0:12345"); // cut to 5, terminated in the sixth byte
    EXPECT_EQ(get(r, "700"), "1:");

    long n = -1;
    ASSERT_EQ(RCS_PutLong(r, "LCT", 42), 0);
    EXPECT_EQ(get(r, "LCT"), "0:000000042");
    EXPECT_EQ(RCS_GetLong(r, "LCT", &n), 0);
    EXPECT_EQ(n, 42);
    // A missing field also overwrites n, 42 becoming 0, so only the status tells it from a stored
    // zero.
    EXPECT_EQ(RCS_GetLong(r, "XXX", &n), 1);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(RCS_Put(r, "LCT", "7"), 0); // present: replaced
    EXPECT_EQ(get(r, "LCT"), "0:7");

    // Two 650s; RCS_Add puts the third after them, RCS_Insert a new one before the first.
    ASSERT_EQ(RCS_Add(r, "650", "A"), 0);
    ASSERT_EQ(RCS_Add(r, "650", "B"), 0);
    ASSERT_EQ(RCS_Add(r, "650", "C"), 0);
    ASSERT_EQ(RCS_Insert(r, "650", "0"), 0);
    // The order is now 0, A, B, C. Occurrence 999 lies past the end and reads the last field.
    EXPECT_EQ(get(r, "650.1") + get(r, "650.4") + get(r, "650.999"), "0:00:C0:C");
    ASSERT_EQ(RCS_Update(r, "650.2", "a"), 0);
    // Deleting the first field renumbers the rest: the "a" just written as 650.2 is now found as
    // the first 650.
    ASSERT_EQ(RCS_Delete(r, "650.1"), 0);
    EXPECT_EQ(get(r, "650"), "0:a");
    // Unlike RCS_Put, update and delete never create a field; an absent one gives status 1.
    EXPECT_EQ(RCS_Update(r, "651", "x"), 1);
    EXPECT_EQ(RCS_Delete(r, "651"), 1);
}

// The current application file for the stamps: its dictionary keeps three stamps.
struct StampFile {
    DataDictTag cat{};
    DataDictFile dd{};
    ApplDictFile af{};
    UserEntry user{};
    // Member initialisers run before the constructor body, so the globals are saved here before
    // the body replaces them.
    ApplDictFile *savedFile = COMM.current_file;
    UserEntry *savedUser = COMM.current_user;
    StampFile() {
        std::strcpy(cat.tag, "CAT");
        cat.max_occurrences = 3;
        cat.has_subfields = true;
        dd.tags = &cat;
        af.dd_file = &dd;
        std::strcpy(user.name, "CATALOGER");
        COMM.current_file = &af;
        COMM.current_user = &user;
    }
    // The globals point at members of this object, so they must be put back before it goes. The
    // clock is reset here too, although the test sets it, so that an early exit cannot leave it
    // installed.
    ~StampFile() {
        COMM.current_file = savedFile;
        COMM.current_user = savedUser;
        DAT_SetClock(nullptr);
    }
};

time_t g_now = 0;
// Time moves only when a test changes g_now, which makes the stamped times exact.
time_t fixedClock() {
    return g_now;
}

TEST(Stamps, KeepsTheNewestAndDetectsChanges) {
    StampFile sf;
    DAT_SetClock(fixedClock);
    Rec rec;
    Record *r = &rec.r;
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 10;
    // Leaves daylight saving for mktime to work out; the start is 10:00 local time on 31 January
    // 2024.
    t.tm_isdst = -1;
    g_now = mktime(&t);
    for (int i = 0; i < 4; ++i) {
        g_now += 60;
        ASSERT_EQ(CAT_Set(r), 0);
    }
    // Three kept: the oldest (10:01) went; the newest last.
    EXPECT_EQ(get(r, "CAT.1$h"), "0:100200");
    EXPECT_EQ(get(r, "CAT.3$h"), "0:100400");
    EXPECT_EQ(get(r, "CAT.3$c"), "0:20240131");
    EXPECT_EQ(get(r, "CAT.3$a"), "0:CATALOGER");
    EXPECT_EQ(get(r, "CAT.4$h"), "1:");
    FieldDesc f, s;
    FLD_Init(&s);
    // The subfield descriptor is input as well: its code picks $h, and the call reports the
    // field's occurrence in f.
    s.tag[0] = 'h';
    ASSERT_EQ(CAT_GetLast(r, &f, &s), 0);
    EXPECT_EQ(f.occurrence, 3);
    EXPECT_EQ(s.attr2, 'L');

    // The copy read by the caller, and the stored record stamped once more in between.
    Rec stored;
    ASSERT_EQ(REC_Copy(&stored.r, r), 0);
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, r, &stored.r), 0);
    g_now += 60;
    // The copy still holds three stamps, now 10:03 to 10:05 against 10:02 to 10:04 in r, so a
    // comparison of counts alone would miss the change.
    ASSERT_EQ(CAT_Set(&stored.r), 0);
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, r, &stored.r), CAT_E_CHANGED);

    // Same time of day on another date is a change too.
    Rec later;
    ASSERT_EQ(REC_Copy(&later.r, r), 0);
    ASSERT_EQ(RCS_Update(&later.r, "CAT.3$c", "20240201"), 0);
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, r, &later.r), CAT_E_CHANGED);

    // One side without stamps.
    Rec bare;
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, r, &bare.r), CAT_E_CHANGED);
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, &bare.r, &bare.r), 0);
    // The dictionary points at this tag entry, so the new limit reaches CAT_Check through dd; the
    // same two records counted as changed just above.
    sf.cat.max_occurrences = 1; // a file that keeps one stamp is not checked
    EXPECT_EQ(CAT_Check(nullptr, &sf.dd, r, &bare.r), 0);

    // Without a current file there is nothing to stamp.
    COMM.current_file = nullptr;
    Rec none;
    // Status 0 does not prove that a stamp was written, hence the look at the record's length.
    EXPECT_EQ(CAT_Set(&none.r), 0);
    EXPECT_EQ(none.r.length, 12u);
}

} // namespace
