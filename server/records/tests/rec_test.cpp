// The record and its field elements: stored layout, lookups, changes in place, compare, strip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/records/rec.h"

namespace {

// Owns one record buffer for the length of a test: the constructor allocates it and the destructor
// releases it, also when an ASSERT leaves the test early. A failed REC_Init is reported but does
// not stop the test, as a constructor cannot use ASSERT.
struct Rec {
    Record r{};
    explicit Rec(uint32_t size = 4096) { EXPECT_EQ(REC_Init(&r, size, REC_EXTERNAL), 0); }
    ~Rec() { REC_Free(&r); }
    // Covers the bytes in use, not the whole capacity, so comparing two snapshots also compares
    // the record length.
    std::vector<uint8_t> bytes() const { return {r.buffer, r.buffer + r.length}; }
};

// Builds a descriptor that serves both as a new field and as a search pattern. A tag shorter than
// three characters is filled with zero bytes, which is how "10" becomes a prefix that finds 100.
FieldDesc field(const char *tag, const char *value, const char *ind = "", uint16_t occ = 0) {
    FieldDesc f;
    FLD_Init(&f);
    std::strncpy(f.tag, tag, 3);
    std::strncpy(f.indicators, ind, 2);
    f.attr1 = 1;
    // The descriptor borrows the text, so the value must outlive it. Callers pass string literals;
    // the cast only satisfies the member's type, and nothing may write through this pointer.
    f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(value));
    f.length = static_cast<uint16_t>(std::strlen(value));
    f.occurrence = occ;
    return f;
}

// Subfields use the same descriptor type as fields, with the one-character code in tag[0] and the
// rest of the tag zero.
FieldDesc sub(char code, const char *value = "", uint16_t occ = 0) {
    FieldDesc s = field("", value);
    s.tag[0] = code;
    s.occurrence = occ;
    return s;
}

// Takes the length from the descriptor, because data found inside a record runs straight on into
// the next element without a terminating zero.
std::string text(const FieldDesc &d) {
    return std::string(reinterpret_cast<char *>(d.data), d.length);
}

// The fields of a record as "tag/ind=value" (subfields as $c value).
std::string dump(Record *r) {
    // A field in which no first subfield is found is printed as plain data. Each field ends with a
    // blank, so the expected strings end with one too.
    std::string out;
    FieldDesc f;
    for (int rc = REC_GetFirstField(r, &f); rc == 0; rc = REC_GetNextField(r, &f)) {
        out += std::string(f.tag) + "/" + f.indicators + "=";
        FieldDesc s;
        if (FLD_GetFirstSubfield(r, &f, &s) == 0) {
            do
                out += std::string("$") + s.tag[0] + text(s);
            while (FLD_GetNextSubfield(r, &f, &s) == 0);
        } else {
            out += text(f);
        }
        out += " ";
    }
    return out;
}

TEST(RecordLayout, StoredBytesAreExact) {
    Rec rec;
    rec.r.id = 0x010203;
    rec.r.type = 7;
    // Writes the id and type set above into the stored head. The inserts below keep the stored
    // length current themselves: no second call is made, yet the head must end up holding 42.
    REC_PutHead(&rec.r);
    EXPECT_EQ(rec.r.length, 12u);
    FieldDesc f = field("245", "", "10");
    FieldDesc a = sub('a', "Title");
    a.attr2 = 'L';
    ASSERT_EQ(REC_InsertField(&rec.r, &f, &a), 0);
    // Inserted second but stored first, since fields are kept in tag order. The total is 12 for
    // the head, 8 + 1 for this field and 8 + 2 + 6 + 5 for field 245, which makes 42.
    FieldDesc p = field("01", "X");
    ASSERT_EQ(REC_InsertField(&rec.r, &p, nullptr), 0);
    const std::vector<uint8_t> expected = {
        0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x2A, 7,   1,   0,  0, // head, length 42
        '0',  '1',  0,    0x00, 0x01, 1,    0,    0,    'X',             // tag "01" padded
        '2',  '4',  '5',  0x00, 0x0D, 1,    0,    2,    '1', '0',        // 2 indicators + 11 data
        0x1F, 'a',  0x00, 0x05, 1,    'L',  'T',  'i',  't', 'l', 'e'};
    EXPECT_EQ(rec.bytes(), expected);

    // The head read back, and a copy that keeps the bytes.
    Record back{};
    ASSERT_EQ(REC_Init(&back, 100, REC_INTERNAL), 0);
    ASSERT_EQ(REC_Copy(&back, &rec.r), 0);
    // The form goes from REC_INTERNAL, given at REC_Init, to the REC_EXTERNAL held in the copied
    // head, which shows that the values come from the stored bytes.
    REC_GetHead(&back);
    EXPECT_EQ(back.id, 0x010203u);
    EXPECT_EQ(back.length, 42u);
    EXPECT_EQ(back.type, 7);
    EXPECT_EQ(back.form, REC_EXTERNAL);
    Record small{};
    // One byte less than the 42 needed, so the copy must be refused; REC_Copy does not enlarge the
    // target.
    ASSERT_EQ(REC_Init(&small, 41, REC_INTERNAL), 0);
    EXPECT_EQ(REC_Copy(&small, &rec.r), REC_E_MEMORY);
    REC_Free(&small);
    REC_Free(&back);
}

TEST(RecordLayout, EmptyRecordAndCapacity) {
    Rec rec(40);
    FieldDesc f;
    // A return of 1 means "not found" and is an ordinary outcome, distinct from the REC_E_ codes
    // for real errors.
    EXPECT_EQ(REC_GetFirstField(&rec.r, &f), 1);
    FieldDesc q = field("100", "");
    EXPECT_EQ(REC_GetField(&rec.r, &q, nullptr), 1);
    FieldDesc n = field("100", "abcd", "1");
    ASSERT_EQ(REC_InsertField(&rec.r, &n, nullptr), 0);
    EXPECT_EQ(rec.r.length, 12u + 8 + 1 + 4);
    EXPECT_EQ(rec.r.buffer[12 + 7], 1); // indicator count
    // 40 - 25 = 15 bytes free: a field of 8 + 7 fits, one byte more does not.
    std::vector<uint8_t> before = rec.bytes();
    FieldDesc big = field("200", "12345678");
    EXPECT_EQ(REC_InsertField(&rec.r, &big, nullptr), REC_E_FULL);
    // A refused insert must leave the record untouched; a partly shifted buffer would show up
    // here.
    EXPECT_EQ(rec.bytes(), before);
    FieldDesc fits = field("200", "1234567");
    EXPECT_EQ(REC_InsertField(&rec.r, &fits, nullptr), 0);
    EXPECT_EQ(rec.r.length, 40u);
    // The argument is the new total capacity, not an increment: 40 becomes 60, and the fields
    // already stored survive.
    EXPECT_EQ(REC_Expand(&rec.r, 60), 0);
    EXPECT_EQ(rec.r.capacity, 60u);
    EXPECT_EQ(dump(&rec.r), "100/1=abcd 200/=1234567 ");
    EXPECT_EQ(REC_Init(nullptr, 10, 0), REC_E_ARGUMENT);
    EXPECT_EQ(REC_InsertField(&rec.r, nullptr, nullptr), REC_E_ARGUMENT);
}

TEST(RecordFields, OccurrencesTagPrefixAndIndicators) {
    Rec rec;
    for (const char *v : {"one", "two", "three"}) {
        FieldDesc f = field("100", v, "", REC_LAST);
        ASSERT_EQ(REC_InsertField(&rec.r, &f, nullptr), 0);
    }
    FieldDesc g = field("650", "blank-2", " 2");
    ASSERT_EQ(REC_InsertField(&rec.r, &g, nullptr), 0);
    FieldDesc h = field("650", "one-0", "10", REC_LAST);
    ASSERT_EQ(REC_InsertField(&rec.r, &h, nullptr), 0);
    FieldDesc x = field("001", "id");
    ASSERT_EQ(REC_InsertField(&rec.r, &x, nullptr), 0);
    EXPECT_EQ(dump(&rec.r), "001/=id 100/=one 100/=two 100/=three 650/ 2=blank-2 650/10=one-0 ");

    // One lookup and its expected result. In rows with rc 1, value and occOut are fillers that the
    // loop does not look at.
    struct Row {
        const char *tag, *ind;
        uint16_t occ;
        int rc;
        const char *value;
        uint16_t occOut;
    } rows[] = {
        {"100", "", 0, 0, "one", 1},       {"100", "", 1, 0, "one", 1},
        {"100", "", 2, 0, "two", 2},       {"100", "", 999, 0, "three", 3},
        {"100", "", 4, 1, "", 0},          {"10", "", 0, 0, "one", 1},
        {"", "", 0, 0, "id", 1},           {"65", "", 2, 0, "one-0", 2},
        {"650", "_1", 0, 0, "blank-2", 1}, {"650", " 9", 0, 0, "blank-2", 1},
        {"650", "12", 0, 1, "", 0},        {"650", "10", 0, 0, "one-0", 1},
        {"650", "1", 0, 1, "", 0},         {"999", "", 0, 1, "", 0},
        {"0", "", 0, 0, "id", 1},          {"200", "", 0, 1, "", 0},
    };
    for (const Row &row : rows) {
        // Built afresh for each row, because a successful lookup overwrites the descriptor with
        // the field it found.
        FieldDesc q = field(row.tag, "", row.ind, row.occ);
        int rc = REC_GetField(&rec.r, &q, nullptr);
        EXPECT_EQ(rc, row.rc) << row.tag << "/" << row.ind << "." << row.occ;
        if (rc == 0) {
            EXPECT_EQ(text(q), row.value) << row.tag << "." << row.occ;
            EXPECT_EQ(q.occurrence, row.occOut) << row.tag << "." << row.occ;
        }
    }

    // 999 acts on the last; occurrence 0 or 1 inserts before the first.
    FieldDesc u = field("100", "THREE", "", REC_LAST);
    ASSERT_EQ(REC_UpdateField(&rec.r, &u, nullptr), 0);
    FieldDesc z = field("100", "zero", "", 0);
    ASSERT_EQ(REC_InsertField(&rec.r, &z, nullptr), 0);
    // Occurrence 3 places the new field before the present third one: zero, one, two, THREE
    // becomes zero, one, mid, two, THREE.
    FieldDesc m = field("100", "mid", "", 3);
    ASSERT_EQ(REC_InsertField(&rec.r, &m, nullptr), 0);
    EXPECT_EQ(dump(&rec.r), "001/=id 100/=zero 100/=one 100/=mid 100/=two 100/=THREE "
                            "650/ 2=blank-2 650/10=one-0 ");
    FieldDesc d = field("100", "", "", 999);
    ASSERT_EQ(REC_DeleteField(&rec.r, &d, nullptr), 0);
    // The indicators select the field here: the 650 with " 2" comes first but stays, and the one
    // with "10" goes.
    FieldDesc d2 = field("650", "", "10");
    ASSERT_EQ(REC_DeleteField(&rec.r, &d2, nullptr), 0);
    FieldDesc d3 = field("700", "");
    EXPECT_EQ(REC_DeleteField(&rec.r, &d3, nullptr), 1);
    // Indicators are ignored by the lookup of REC_AddField, and kept on the new field.
    FieldDesc add = field("650", "added", "99", 1);
    ASSERT_EQ(REC_AddField(&rec.r, &add, nullptr), 0);
    EXPECT_EQ(dump(&rec.r), "001/=id 100/=zero 100/=one 100/=mid 100/=two 650/99=added "
                            "650/ 2=blank-2 ");
    // Iteration numbers repeated tags.
    FieldDesc it;
    std::vector<int> occs;
    for (int rc = REC_GetFirstField(&rec.r, &it); rc == 0; rc = REC_GetNextField(&rec.r, &it))
        occs.push_back(it.occurrence);
    // The count restarts at each new tag and disregards indicators, so the two 650 fields are 1
    // and 2 although their indicators differ.
    EXPECT_EQ(occs, (std::vector<int>{1, 1, 2, 3, 4, 1, 2}));
}

TEST(RecordFields, SubfieldsOrderInsertUpdateDelete) {
    Rec rec;
    FieldDesc f = field("245", "", "10");
    FieldDesc a = sub('a', "A1"), c = sub('c', "C1");
    ASSERT_EQ(REC_InsertField(&rec.r, &f, &c), 0);
    ASSERT_EQ(REC_InsertField(&rec.r, &f, &a), 0); // into the existing field, before c
    FieldDesc b1 = sub('b', "B1"), b2 = sub('b', "B2");
    ASSERT_EQ(REC_InsertField(&rec.r, &f, &b1), 0);
    // Without an occurrence, a subfield goes behind those of the same code, so B2 follows B1. A
    // whole field with occurrence 0 goes before the first of its tag instead.
    ASSERT_EQ(REC_InsertField(&rec.r, &f, &b2), 0);
    EXPECT_EQ(dump(&rec.r), "245/10=$aA1$bB1$bB2$cC1 ");
    FieldDesc q = field("245", ""), qs = sub('b', "", 2);
    ASSERT_EQ(REC_GetField(&rec.r, &q, &qs), 0);
    EXPECT_EQ(text(qs), "B2");
    EXPECT_EQ(qs.occurrence, 2);

    FieldDesc up = sub('b', "longer B1", 1);
    ASSERT_EQ(REC_UpdateField(&rec.r, &q, &up), 0);
    FieldDesc del = sub('a');
    ASSERT_EQ(REC_DeleteField(&rec.r, &q, &del), 0);
    EXPECT_EQ(dump(&rec.r), "245/10=$blonger B1$bB2$cC1 ");
    // The longer text added 7 bytes and the deletion took away 6 + 2, so the length falls from 54
    // to 53.
    EXPECT_EQ(rec.r.length, 12u + 8 + 2 + (6 + 9) + (6 + 2) + (6 + 2));
    FieldDesc missing = sub('z');
    EXPECT_EQ(REC_DeleteField(&rec.r, &q, &missing), 1);

    // Positional insertion: the reference then describes the new subfield, so a run of
    // insertions after it lays them down in call order.
    ASSERT_EQ(REC_GetField(&rec.r, &q, nullptr), 0);
    FieldDesc ref = sub('c');
    ASSERT_EQ(FLD_GetSubfield(&rec.r, &q, &ref), 0);
    FieldDesc x = sub('x', "X");
    // Position overrides code order here: x lands before c. Had the reference stayed on x
    // afterwards, the two inserts below would give Y2 before Y1.
    ASSERT_EQ(FLD_InsertSubfieldBefore(&rec.r, &q, &x, &ref), 0);
    FieldDesc y1 = sub('y', "Y1"), y2 = sub('y', "Y2");
    ASSERT_EQ(FLD_InsertSubfieldAfter(&rec.r, &q, &y1, &ref), 0);
    ASSERT_EQ(FLD_InsertSubfieldAfter(&rec.r, &q, &y2, &ref), 0);
    EXPECT_EQ(dump(&rec.r), "245/10=$blonger B1$bB2$xX$yY1$yY2$cC1 ");
    FieldDesc empty = sub('e');
    // A subfield without data is not inserted and yields 1; the dump at the end of this test
    // confirms that no $e was stored.
    EXPECT_EQ(FLD_InsertSubfieldAfter(&rec.r, &q, &empty, &ref), 1);

    // Deleting the only subfield of a field deletes the field.
    FieldDesc g = field("500", ""), gs = sub('a', "note");
    ASSERT_EQ(REC_InsertField(&rec.r, &g, &gs), 0);
    FieldDesc gq = field("500", ""), gd = sub('a');
    ASSERT_EQ(REC_DeleteField(&rec.r, &gq, &gd), 0);
    EXPECT_EQ(dump(&rec.r), "245/10=$blonger B1$bB2$xX$yY1$yY2$cC1 ");
}

// With marker 0 a search may rely on ascending codes and give up at b when looking for a. With
// REC_UNORDERED it has to read on and finds the a behind it. Iteration, as used by dump, shows
// both subfields either way.
TEST(RecordFields, UnorderedMarkerFindsLaterCodes) {
    for (uint8_t marker : {uint8_t(0), REC_UNORDERED}) {
        Rec rec;
        rec.r.marker = marker;
        FieldDesc f = field("300", "");
        FieldDesc b = sub('b', "B");
        ASSERT_EQ(REC_InsertField(&rec.r, &f, &b), 0);
        // Append a after b at the record's end, out of code order.
        FieldDesc last = field("300", "");
        ASSERT_EQ(REC_GetField(&rec.r, &last, nullptr), 0);
        FieldDesc a = sub('a', "A");
        ASSERT_EQ(FLD_AppendSubfield(&rec.r, &last, &a), 0);
        EXPECT_EQ(dump(&rec.r), "300/=$bB$aA ");
        FieldDesc q = field("300", ""), qa = sub('a');
        EXPECT_EQ(REC_GetField(&rec.r, &q, &qa), marker == REC_UNORDERED ? 0 : 1);
    }
}

TEST(RecordFields, CompareAndStrip) {
    // The attribute is set on the first operand; the second keeps the 1 given by field(). With
    // attribute 1, trailing blanks and letter case do not count; with 7, case does, and "ABC"
    // sorts before "abc".
    struct Row {
        const char *a, *b;
        uint8_t attr;
        int sign;
    } rows[] = {
        {"ABC", "ABC  ", 1, 0}, {"ABC", "ABCD", 1, -1}, {"ABCD", "ABC", 1, 1}, {"ABC", "abc", 1, 0},
        {"ABC", "abc", 7, -1},  {"ABC  ", "ABC", 0, 0}, {"ABD", "ABC", 1, 1},  {"", "", 1, 0},
    };
    for (const Row &r : rows) {
        FieldDesc a = field("1", r.a), b = field("1", r.b);
        a.attr1 = r.attr;
        int c = FLD_Compare(&a, &b, "N");
        // Reduces the result to -1, 0 or 1, since its sign matters and not its size: -32 gives 0 -
        // 1 = -1.
        EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " vs " << r.b;
    }
    FieldDesc i1 = field("1", "X", "1"), i2 = field("1", "X", "2");
    // "Y" brings the indicators into the comparison and "N" leaves them out, so the same pair is
    // first unequal and then equal.
    EXPECT_LT(FLD_Compare(&i1, &i2, "Y"), 0);
    EXPECT_EQ(FLD_Compare(&i1, &i2, "N"), 0);

    // "L" removes leading blanks and "R" trailing ones. Attribute 2 leaves the value as it is, and
    // a value of blanks alone shrinks to length 0.
    struct Strip {
        const char *value, *letters;
        uint8_t attr;
        const char *out;
    } strips[] = {
        {"  ab  ", "L", 1, "ab  "},    {"  ab  ", "R", 1, "  ab"}, {"  ab  ", "LR", 0, "ab"},
        {"  ab  ", "LR", 2, "  ab  "}, {"    ", "LR", 1, ""},
    };
    for (const Strip &s : strips) {
        FieldDesc d = field("1", s.value);
        d.attr1 = s.attr;
        FLD_Strip(&d, s.letters);
        EXPECT_EQ(text(d), s.out) << "'" << s.value << "' " << s.letters;
    }
}

TEST(RecordFields, IndicatorCountIsNeverAboveTwo) {
    Rec rec;
    // The helper field() copies at most two indicators, so the descriptor already holds "12" when
    // it reaches the insert.
    FieldDesc f = field("100", "data", "123"); // only two are taken
    ASSERT_EQ(REC_InsertField(&rec.r, &f, nullptr), 0);
    EXPECT_EQ(rec.r.buffer[12 + 7], 2);
    rec.r.buffer[12 + 7] = 3; // a stored count above 2 is read as 2 (low bits, capped)
    FieldDesc q;
    ASSERT_EQ(REC_GetFirstField(&rec.r, &q), 0);
    EXPECT_STREQ(q.indicators, "12");
    // Had the count of 3 been believed, the data would start one byte late and read "ata".
    EXPECT_EQ(text(q), "data");
}

TEST(RecordFields, IncludeReduceAndPrint) {
    Rec src, dst;
    for (auto [t, v] : {std::pair{"100", "a"}, {"245", "b"}, {"ZZZ", "c"}}) {
        FieldDesc f = field(t, v);
        ASSERT_EQ(REC_InsertField(&src.r, &f, nullptr), 0);
    }
    // No 245 with first indicator "1" exists yet, so this creates a second 245 behind the plain
    // one rather than adding a subfield to it.
    FieldDesc s = field("245", "", "1"), sa = sub('a', "Sub");
    ASSERT_EQ(REC_InsertField(&src.r, &s, &sa), 0);
    FieldDesc e = field("100", "x");
    ASSERT_EQ(REC_InsertField(&dst.r, &e, nullptr), 0);
    // Included fields go behind those of the same tag already in the target: x stays ahead of a.
    ASSERT_EQ(REC_Include(&dst.r, &src.r), 0);
    EXPECT_EQ(dump(&dst.r), "100/=x 100/=a 245/=b 245/1=$aSub ZZZ/=c ");

    DataDictTag t245{}, t100{};
    std::strcpy(t245.tag, "245");
    std::strcpy(t100.tag, "100");
    // The chain runs from 100 to 245 and ends at the null next of t245. ZZZ is not in it, so
    // REC_Reduce leaves that field out.
    t100.next = &t245;
    DataDictFile file{};
    file.tags = &t100;
    // Handed over zeroed, without REC_Init: REC_Reduce sets up the target itself, and the caller
    // frees it.
    Record red{};
    ASSERT_EQ(REC_Reduce(&file, &red, &src.r), 0);
    EXPECT_EQ(dump(&red), "100/=a 245/=b 245/1=$aSub ");
    REC_Free(&red);

    src.r.id = 42;
    // The expected print pads the id to nine digits, shows an absent indicator as '_', and gives a
    // line with a subfield the length of that subfield's data: 3 for "Sub".
    testing::internal::CaptureStdout();
    REC_PrintRecord(&src.r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "=========== IDN=000000042 ===========\n"
                                                      "100/__.1 Length=1 Data=a\n"
                                                      "245/__.1 Length=1 Data=b\n"
                                                      "245/1_.2$a.1 Length=3 Data=Sub\n"
                                                      "ZZZ/__.1 Length=1 Data=c\n");
}

} // namespace
