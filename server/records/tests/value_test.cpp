// Value forms, record conversion, reference walks, permissions and record scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace {

// Checks how values and whole records pass between external text and internal bytes, how the
// fields of a tag are walked, who may insert, and what completing a record returns. Dictionary
// entries are built in memory by tagOf and Dict, so no pool or file is opened. Most tests run a
// table of rows through a small helper and compare both the return code and the bytes produced.
// The permission test also changes the shared COMM.current_user and puts it back at its end.
DataDictTag tagOf(uint8_t kind, uint16_t length = 0, uint8_t decimals = 0) {
    DataDictTag t{};
    std::strcpy(t.tag, "TST");
    t.type = kind;
    t.length = length;
    t.decimals = decimals;
    t.max_occurrences = 1;
    return t;
}

// The cast to an unsigned byte matters where char is signed: FF would otherwise shift to a
// negative index into the digits.
std::string hex(const DataBuffer &b) {
    static const char *d = "0123456789ABCDEF";
    std::string s;
    for (uint32_t i = 0; i < b.length; ++i) {
        uint8_t c = static_cast<uint8_t>(b.data[i]);
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// The size is the room given to the result. The output is filled on failure too, so a row can
// state what remains after an error: "abcdef" in 4 bytes gives REC_E_TOOLONG and 61626364.
int toInt(const DataDictTag &t, const std::string &in, std::string *out, uint32_t size = 64) {
    std::vector<char> buf(size);
    DataBuffer ext{uint32_t(in.size()), uint32_t(in.size()), const_cast<char *>(in.data())};
    DataBuffer internal{size, 0, buf.data()};
    int rc = FLD_ExtToInt(&t, &ext, &internal, nullptr);
    *out = hex(internal);
    return rc;
}

int toExt(const DataDictTag &t, const std::vector<uint8_t> &in, std::string *out,
          uint32_t size = 64) {
    std::vector<char> buf(size);
    DataBuffer internal{uint32_t(in.size()), uint32_t(in.size()),
                        reinterpret_cast<char *>(const_cast<uint8_t *>(in.data()))};
    DataBuffer ext{size, 0, buf.data()};
    // The external buffer is the second argument in both directions, so here the destination comes
    // before the source.
    int rc = FLD_IntToExt(&t, &ext, &internal, nullptr);
    out->assign(ext.data, ext.length);
    return rc;
}

// Kind 2 reads digits up to the first other character, so " 12" gives 0, while kind 4 skips
// leading blanks. Kind 4 holds a sign byte (01 minus, FF plus), four bytes of whole number and, if
// the tag has decimals, four of fraction: "-12,5" with 2 decimals is 01, 12 and 50, as the 5 is
// filled up to two places. That takes 9 bytes, so room for 8 fails. Dates are plain numbers,
// 20240131 being 0134D703; one with a digit missing gives an empty value and no error.
TEST(ValueForms, ExternalToInternal) {
    struct Row {
        uint8_t kind;
        uint8_t decimals;
        const char *in;
        uint32_t size;
        int rc;
        const char *hex;
    } rows[] = {
        {1, 0, "text  ", 64, 0, "74657874"},
        {1, 0, "abcdef", 4, REC_E_TOOLONG, "61626364"},
        {2, 0, "*", 64, 0, "FFFFFFFF"},
        {2, 0, "00123abc", 64, 0, "0000007B"},
        {2, 0, " 12", 64, 0, "00000000"},
        {2, 0, "99999999999", 64, 0, "7FFFFFFF"}, // beyond 32 bits: saturated
        {2, 0, "1", 3, REC_E_TOOLONG, ""},
        {4, 2, "-12,5", 64, 0, "010000000C00000032"},
        {4, 2, "  1.5", 64, 0, "FF0000000100000032"},
        {4, 0, "+42", 64, 0, "FF0000002A"},
        {4, 0, "42", 4, REC_E_TOOLONG, ""},
        {4, 2, "42", 8, REC_E_TOOLONG, ""},
        {5, 0, "20240131", 64, 0, "0134D703"},
        {5, 0, "\"20240131", 64, 0, "0134D703"},
        {5, 0, "2024013", 64, 0, ""},
        {6, 0, "20240131235959", 64, 0, "0134D703000399B7"},
        {6, 0, "2024013123595", 64, 0, ""},
        {7, 0, "http://x", 64, 0, "687474703A2F2F78"},
        {3, 0, "x", 64, REC_E_KIND, ""},
    };
    for (const Row &r : rows) {
        DataDictTag t = tagOf(r.kind, 0, r.decimals);
        std::string out;
        EXPECT_EQ(toInt(t, r.in, &out, r.size), r.rc) << int(r.kind) << " " << r.in;
        // Checked for failing rows as well, which pins down what an error leaves behind.
        EXPECT_EQ(out, r.hex) << int(r.kind) << " " << r.in;
    }
}

// Text is filled with blanks to the tag's length, and cut to a smaller buffer without an error. A
// kind 2 number has at least nine digits, so 42 needs room for 9. Internal values of the wrong
// size, such as 3 bytes for kind 2 or 4 for kind 4, give an empty text and return 0. The fraction
// is filled with zeros on the left: 5 with 2 decimals prints as .05.
TEST(ValueForms, InternalToExternal) {
    struct Row {
        uint8_t kind;
        uint16_t length;
        uint8_t decimals;
        std::vector<uint8_t> in;
        uint32_t size;
        int rc;
        const char *out;
    } rows[] = {
        {1, 10, 0, {'A', 'B', 'C'}, 64, 0, "ABC       "},
        {1, 10, 0, {'A', 'B', 'C'}, 5, 0, "ABC  "},
        {2, 0, 0, {0, 0, 0, 42}, 64, 0, "000000042"},
        {2, 0, 0, {0, 0, 0, 42}, 8, REC_E_TOOLONG, ""},
        {2, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 9, REC_E_TOOLONG, "-00000000"}, // cut, no overrun
        {2, 0, 0, {0, 0, 42}, 64, 0, ""},
        {4, 0, 2, {1, 0, 0, 0, 12, 0, 0, 0, 50}, 64, 0, "-12.50"},
        {4, 0, 2, {0xFF, 0, 0, 0, 1, 0, 0, 0, 5}, 64, 0, "1.05"},
        {4, 0, 0, {0xFF, 0, 0, 0, 7}, 64, 0, "7"},
        {4, 0, 0, {0xFF, 0, 0, 7}, 64, 0, ""},
        {5, 0, 0, {0x01, 0x34, 0xD7, 0x03}, 64, 0, "20240131"},
        {5, 0, 0, {0x01, 0x34, 0xD7, 0x03}, 7, REC_E_TOOLONG, ""},
        {6, 0, 0, {0x01, 0x34, 0xD7, 0x03, 0, 0, 0, 5}, 64, 0, "20240131000005"},
        {7, 0, 0, {'u', 'r', 'l'}, 64, 0, "url"},
        {9, 0, 0, {'x'}, 64, REC_E_KIND, ""},
    };
    for (const Row &r : rows) {
        DataDictTag t = tagOf(r.kind, r.length, r.decimals);
        std::string out;
        EXPECT_EQ(toExt(t, r.in, &out, r.size), r.rc) << int(r.kind) << " " << r.out;
        EXPECT_EQ(out, r.out) << int(r.kind);
    }
}

// Only texts already in the form the way back produces can return unchanged: nine digits for kind
// 2, no plus sign, the full number of decimals. The tag length is 0, so text gets no blanks added.
TEST(ValueForms, RoundTripEveryKind) {
    struct Row {
        uint8_t kind, decimals;
        const char *ext;
    } rows[] = {{1, 0, "plain text"}, {2, 0, "000004711"},      {4, 3, "-3.141"}, {4, 0, "123456"},
                {5, 0, "19991231"},   {6, 0, "20000101120000"}, {7, 0, "a b\tc"}};
    for (const Row &r : rows) {
        DataDictTag t = tagOf(r.kind, 0, r.decimals);
        std::vector<char> ib(64), eb(64);
        DataBuffer ext{uint32_t(std::strlen(r.ext)), uint32_t(std::strlen(r.ext)),
                       const_cast<char *>(r.ext)};
        DataBuffer in{64, 0, ib.data()};
        ASSERT_EQ(FLD_ExtToInt(&t, &ext, &in, nullptr), 0) << r.ext;
        DataBuffer back{64, 0, eb.data()};
        ASSERT_EQ(FLD_IntToExt(&t, &back, &in, nullptr), 0) << r.ext;
        EXPECT_EQ(std::string(back.data, back.length), r.ext);
    }
}

// A small dictionary file: 001 text (fixed 5), 100 link, 245 with $a text and $n number.
struct Dict {
    // The entries point at one another inside this object, so a copied Dict would still lead to
    // the entries of the one it was copied from.
    DataDictTag t001 = tagOf(1, 5), t100 = tagOf(2), t245 = tagOf(0), sa = tagOf(1), sn = tagOf(4);
    DataDictFile file{};
    Dict() {
        std::strcpy(t001.tag, "001");
        std::strcpy(t100.tag, "100");
        std::strcpy(t245.tag, "245");
        std::strcpy(sa.tag, "a");
        std::strcpy(sn.tag, "n");
        // The limits here and on $a are lower than what the walk tests store, four fields of 100
        // and three $a in one field, so that the cut can be seen.
        t100.max_occurrences = 3;
        t245.has_subfields = true;
        t245.max_occurrences = 100;
        t245.subfields = &sa;
        // The file's tags and the subfields of 245 are each a chain through next; $n is found only
        // by way of $a.
        sa.next = &sn;
        sa.max_occurrences = 2;
        t001.next = &t100;
        t100.next = &t245;
        file.tags = &t001;
    }
};

TEST(ValueForms, RecordConversion) {
    Dict d;
    Record ext{}, in{}, back{};
    ASSERT_EQ(REC_Init(&ext, 2000, REC_EXTERNAL), 0);
    ASSERT_EQ(REC_Init(&in, 2000, REC_INTERNAL), 0);
    ASSERT_EQ(REC_Init(&back, 2000, REC_EXTERNAL), 0);
    ext.id = 9;
    ASSERT_EQ(RCS_Insert(&ext, "001", "AB"), 0);
    ASSERT_EQ(RCS_Insert(&ext, "100", "000000077"), 0);
    // Add makes a further field 100, whereas the inserts of 245$a and 245$n below end up in one
    // field 245.
    ASSERT_EQ(RCS_Add(&ext, "100", "5"), 0);
    ASSERT_EQ(RCS_Insert(&ext, "245$a", "Title"), 0);
    ASSERT_EQ(RCS_Insert(&ext, "245$n", "12"), 0);
    // Neither $z nor 999 is in the dictionary; the conversion leaves both out and still returns 0.
    ASSERT_EQ(RCS_Insert(&ext, "245$z", "no entry"), 0);
    ASSERT_EQ(RCS_Insert(&ext, "999", "no entry"), 0);
    // The second 100 is marked as not to be stored.
    FieldDesc f;
    FLD_Init(&f);
    std::strcpy(f.tag, "100");
    f.occurrence = 2;
    // The lookup sets field_cursor to the start of the field found, so it has to come before the
    // write below, which marks byte 5 of that field's head, its attribute.
    ASSERT_EQ(REC_GetField(&ext, &f, nullptr), 0);
    ext.buffer[ext.field_cursor + 5] = REC_NOT_STORED;

    ASSERT_EQ(REC_ExtToInt(&d.file, &ext, &in), 0);
    EXPECT_EQ(in.id, 9u);
    EXPECT_EQ(in.form, REC_INTERNAL);
    // The head holds the id 9 and the total length 64 = 12 + 10 + 12 + 30. Each field starts with
    // 8 bytes: tag, two-byte length, attribute and two more bytes. Each subfield starts with 6:
    // 1F, its letter, length, attribute and one more. The 22 of field 245 is thus twice 6 + 5. A
    // converted value takes the tag's kind as its attribute.
    std::vector<uint8_t> expected = {
        0,    0,   0,   9, 0,  0, 0,    64,  0,   0,   0,   0,  //
        '0',  '0', '1', 0, 2,  1, 0,    0,   'A', 'B',          // text, trailing blanks dropped
        '1',  '0', '0', 0, 4,  2, 0,    0,   0,   0,   0,   77, // link: 4 bytes, kind 2
        '2',  '4', '5', 0, 22, 1, 0,    0, // field of subfields keeps its attribute
        0x1F, 'a', 0,   5, 1,  0, 'T',  'i', 't', 'l', 'e', //
        0x1F, 'n', 0,   5, 4,  0, 0xFF, 0,   0,   0,   12};
    EXPECT_EQ(std::vector<uint8_t>(in.buffer, in.buffer + in.length), expected);

    ASSERT_EQ(REC_IntToExt(&d.file, &back, &in), 0);
    // Passing 39 leaves one byte for the end mark that EXPECT_STREQ relies on.
    char text[40];
    EXPECT_EQ(RCS_Get(&back, "001", text, 39), 0);
    EXPECT_STREQ(text, "AB   "); // fixed length 5
    EXPECT_EQ(RCS_Get(&back, "100", text, 39), 0);
    EXPECT_STREQ(text, "000000077");
    EXPECT_EQ(RCS_Get(&back, "245$n", text, 39), 0);
    EXPECT_STREQ(text, "12");
    EXPECT_EQ(back.form, REC_EXTERNAL);
    REC_Free(&ext);
    REC_Free(&in);
    REC_Free(&back);
}

TEST(ValueForms, SourceWalk) {
    Dict d;
    Record r{};
    ASSERT_EQ(REC_Init(&r, 2000, REC_EXTERNAL), 0);
    for (const char *v : {"1", "2", "3", "4"})
        ASSERT_EQ(RCS_Add(&r, "100", v), 0);
    ASSERT_EQ(RCS_Add(&r, "245$a", "x1"), 0);
    // This second 245 has no $a; the walk passes over it but still counts it, so the next value
    // found belongs to occurrence 3.
    ASSERT_EQ(RCS_Add(&r, "245$n", "no a here"), 0);
    ASSERT_EQ(RCS_Add(&r, "245$a", "x3"), 0);
    ASSERT_EQ(RCS_Insert(&r, "245.3$a", "x3b"), 0);

    auto walk = [&](FieldSource src) {
        std::vector<std::string> out;
        FieldDesc f, s;
        FLD_Init(&f);
        FLD_Init(&s);
        // The two descriptors carry the position from one call to the next, so they are
        // initialised once before the loop and left alone within it.
        while (REC_GetSource(&r, &f, &s, &src) == 0) {
            // An empty subfield tag means that no subfield was asked for, and the value is that of
            // the field itself.
            const FieldDesc &v = s.tag[0] ? s : f;
            out.push_back(std::to_string(f.occurrence) + ":" +
                          std::string(reinterpret_cast<char *>(v.data), v.length));
        }
        return out;
    };
    FieldSource src{};
    src.tag_entry = &d.t100; // highest occurrence 3 although the record holds 4
    EXPECT_EQ(walk(src), (std::vector<std::string>{"1:1", "2:2", "3:3"}));
    src.tag_occurrence = 2;
    EXPECT_EQ(walk(src), (std::vector<std::string>{"2:2"}));
    FieldSource sub{};
    sub.tag_entry = &d.t245;
    sub.subfield_entry = &d.sa;
    EXPECT_EQ(walk(sub), (std::vector<std::string>{"1:x1", "3:x3", "3:x3b"}));
    // Field 245 consists of subfields, so without a subfield entry it has no value to give and the
    // walk ends at once.
    sub.subfield_entry = nullptr;
    EXPECT_EQ(walk(sub), std::vector<std::string>{});
    REC_Free(&r);
}

// The one-pass walk of the indexer gives what the lookups from the record's start give, also
// where indicators pick out some fields of a tag and where a field lacks the subfield.
TEST(ValueForms, OnePassWalkMatchesLookups) {
    Dict d;
    Record r{};
    ASSERT_EQ(REC_Init(&r, 2000, REC_EXTERNAL), 0);
    for (const char *v : {"1", "2", "3", "4"})
        ASSERT_EQ(RCS_Add(&r, "100", v), 0);
    ASSERT_EQ(RCS_Add(&r, "245/10$a", "a1"), 0);
    ASSERT_EQ(RCS_Add(&r, "245/00$n", "no a"), 0);
    ASSERT_EQ(RCS_Add(&r, "245/00$a", "a3"), 0);
    ASSERT_EQ(RCS_Insert(&r, "245.3$a", "a3b"), 0);
    ASSERT_EQ(RCS_Insert(&r, "245.3$a", "a3c"), 0); // beyond the subfield's 2 occurrences
    ASSERT_EQ(RCS_Add(&r, "245/1$a", "a4"), 0);
    ASSERT_EQ(RCS_Add(&r, "245/00$a", "a5"), 0);
    ASSERT_EQ(RCS_Add(&r, "245$a", "a6"), 0);

    using Walk = int (*)(Record *, FieldDesc *, FieldDesc *, const FieldSource *);
    // Both walks have the same signature, so one loop drives either of them.
    auto walk = [&](Walk next, FieldSource src) {
        std::vector<std::string> out;
        FieldDesc f, s;
        FLD_Init(&f);
        FLD_Init(&s);
        while (next(&r, &f, &s, &src) == 0) {
            const FieldDesc &v = s.tag[0] ? s : f;
            // The occurrence and the indicators stand together before the colon: "110:a1" is
            // occurrence 1 with indicators 10, "41:a4" is occurrence 4 with the single indicator
            // 1.
            out.push_back(std::to_string(f.occurrence) + f.indicators + ":" +
                          std::string(reinterpret_cast<char *>(v.data), v.length));
        }
        return out;
    };
    struct Row {
        DataDictTag *tag;
        DataDictTag *sub;
        // With both zero, any indicators match. Otherwise occurrences count only the matching
        // fields: for 0 and 0, "no a" is the first, so a3 comes out as 2 and a5 as 3. A '1' with
        // no second indicator takes a4 but not a1, whose indicators are 10, and '_' stands for a
        // field without an indicator.
        char ind1, ind2;
        uint16_t occurrence, subOccurrence;
        std::vector<std::string> values;
    } rows[] = {
        {&d.t100, nullptr, 0, 0, 0, 0, {"1:1", "2:2", "3:3"}},
        {&d.t100, nullptr, 0, 0, 3, 0, {"3:3"}},
        {&d.t245, &d.sa, 0, 0, 0, 0, {"110:a1", "300:a3", "300:a3b", "41:a4", "500:a5", "6:a6"}},
        {&d.t245, &d.sa, 0, 0, 0, 2, {"300:a3b"}},
        {&d.t245, &d.sa, 0, 0, 3, 0, {"300:a3", "300:a3b"}},
        {&d.t245, &d.sn, 0, 0, 0, 0, {"200:no a"}},
        {&d.t245, &d.sa, '0', '0', 0, 0, {"200:a3", "200:a3b", "300:a5"}},
        {&d.t245, &d.sa, '0', '0', 2, 0, {"200:a3", "200:a3b"}},
        {&d.t245, &d.sa, '1', 0, 0, 0, {"11:a4"}},
        {&d.t245, &d.sa, '_', 0, 0, 0, {"1:a6"}},
        {&d.t245, &d.sa, '9', 0, 0, 0, {}},
    };
    for (const Row &row : rows) {
        FieldSource src{};
        src.tag_entry = row.tag;
        src.subfield_entry = row.sub;
        src.indicator1 = row.ind1;
        src.indicator2 = row.ind2;
        src.tag_occurrence = row.occurrence;
        src.subfield_occurrence = row.subOccurrence;
        const std::string what = std::string(row.tag->tag) + (row.sub ? row.sub->tag : "") + "/" +
                                 (row.ind1 ? row.ind1 : '-') + " occurrence " +
                                 std::to_string(row.occurrence);
        // Each walk is held against the written list, not against the other, so an error common to
        // both would show too.
        EXPECT_EQ(walk(&REC_GetSource, src), row.values) << what;
        EXPECT_EQ(walk(&REC_NextSource, src), row.values) << what;
    }
    REC_Free(&r);
}

// Levels 1 to 8 each have one bit in the access byte: level 3 needs 0x04 and level 8 needs 0x80,
// so 0x03 refuses level 3. The pool and the file must both grant it. Level 0 passes even with both
// bytes zero, and level 9 has no bit and fails even with FF.
TEST(Permissions, LevelsAccessBytesAndSystemIdentity) {
    DataDictPool pool{};
    // The bytes for the other operations grant everything, so a refusal can come only from the
    // insert bytes set in each row.
    pool.acc_display = pool.acc_update = pool.acc_delete = 0xFF;
    DataDictFile file{};
    file.acc_display = file.acc_insert = file.acc_update = file.acc_delete = 0xFF;
    UserEntry user{};
    std::strcpy(user.name, "CLERK");
    struct Row {
        bool hasUser;
        uint8_t level, poolIns, fileIns;
        int rc;
    } rows[] = {
        {true, 3, 0x04, 0xFF, 0},           {true, 3, 0x03, 0xFF, REC_E_PERM},
        {true, 3, 0x04, 0x03, REC_E_PERM},  {true, 0, 0x00, 0x00, 0},
        {true, 9, 0xFF, 0xFF, REC_E_PERM},  {true, 8, 0x80, 0x80, 0},
        {false, 0, 0xFF, 0xFF, REC_E_PERM}, // no checked user: denied
    };
    UserEntry *saved = COMM.current_user;
    for (const Row &r : rows) {
        user.group = r.level;
        pool.acc_insert = r.poolIns;
        file.acc_insert = r.fileIns;
        COMM.current_user = r.hasUser ? &user : nullptr;
        EXPECT_EQ(REC_CheckPerm(&pool, &file, REC_INSERT), r.rc)
            << r.hasUser << " level " << int(r.level);
    }
    // Trusted batch code runs as the system identity, which passes.
    USR_SetSystemUser();
    // A zero byte would refuse levels 1 to 8, so passing here is due to the system identity.
    pool.acc_insert = 0;
    EXPECT_EQ(REC_CheckPerm(&pool, &file, REC_INSERT), 0);
    // The rows left the shared pointer on a local user at times; the checks above do not end the
    // test when they fail, so this line is still reached.
    COMM.current_user = saved;
}

// With null for both leading arguments, the form of the record decides: external gives -184,
// internal completes with 0.
TEST(Scripts, CompleteWithoutScripts) {
    Record r{};
    ASSERT_EQ(REC_Init(&r, 100, REC_EXTERNAL), 0);
    EXPECT_EQ(REC_Complete(nullptr, nullptr, &r), -184);
    // Only the form mark changes; no field was added, so there is nothing to convert.
    r.form = REC_INTERNAL;
    EXPECT_EQ(REC_Complete(nullptr, nullptr, &r), 0);
    REC_Free(&r);
}

} // namespace
