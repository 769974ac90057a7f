// Flat Z00 layout: lines written from records and read back.
#include "server/records/flat_layout.h"

#include "server/records/tests/demo_lib.h"

namespace {

using demolib::DemoLib;
using demolib::Fields;

// Turns records into flat Z00 text and parses such text back, checking both directions against
// exact strings. A line is four length digits, a three-character tag, two indicators, one
// attribute byte and the data; the length counts what follows the digits. The tests build a record
// through the base fixture, get its text from lines() and hand that to FRU_Z00ToInt, after which
// dump() makes records comparable as strings. Records filled by FRU_Z00ToInt are freed by the test
// itself.
class Z00 : public DemoLib {
protected:
    void TearDown() override {
        FRU_ReloadSettings();
        DemoLib::TearDown();
    }
    std::string lines(Record *rec, bool dictionary, int *count = nullptr, int *rc = nullptr) {
        DataBuffer out{};
        int n = 0;
        // Both formatters report the number of lines through n. The dictionary form drops
        // undefined tags such as ZZZ, the other form writes them.
        int r = dictionary ? FRU_Format(&out, rec, &n) : FRU_IntToZ00(&out, rec, &n);
        if (count) *count = n;
        if (rc) *rc = r;
        // The text has to be copied out before MEM_DataFree releases the buffer.
        std::string s = str(out);
        MEM_DataFree(&out);
        return s;
    }
    // Attribute 1 of every field to 0, so lines carry the "L".
    static Record *plain(Record *rec) {
        // A field is an 8-byte head followed by its data, with the data length in the halfword at
        // offset 3 and attribute 1 at offset 5. For "abc" the next head starts 8 + 3 = 11 bytes
        // further on. The loop condition requires a whole head before any of it is read.
        for (uint32_t pos = REC_HEAD_SIZE; pos + 8 <= rec->length;
             pos += 8 + uint32_t(MEM_GetHW(rec->buffer + pos + 3)))
            rec->buffer[pos + 5] = 0;
        return rec;
    }
    // Every field of a record as "tag/indicators=data" with subfields as "$code data".
    static std::string dump(Record *rec) {
        // Attributes are left out of this text, so records that differ only in them compare equal.
        // The order of fields and subfields does count.
        std::string s;
        FieldDesc f;
        FLD_Init(&f);
        for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
            s += std::string(f.tag, strnlen(f.tag, 3)) + "/" + f.indicators + "=";
            FieldDesc s1;
            FLD_Init(&s1);
            // The length is tested first, so the data of an empty field is not looked at.
            if (f.length && f.data[0] == REC_SUBFIELD_MARK) {
                for (int r = FLD_GetFirstSubfield(rec, &f, &s1); r == 0;
                     r = FLD_GetNextSubfield(rec, &f, &s1))
                    s += std::string("$") + s1.tag[0] + std::string((char *)s1.data, s1.length);
            } else {
                s += std::string((char *)f.data, f.length);
            }
            s += ";";
        }
        return s;
    }
};

// Same fixture with MabIdent switched on; BlanksStayWithoutMabIdent is the counterpart that runs
// without it.
class Z00Mab : public Z00 {
protected:
    std::string settings() const override { return "(Templates)\nMabIdent=Y\n"; }
};

TEST_F(Z00, LinesOfAFieldAndAttributeAndIndicators) {
    Record *r = plain(record(1, 7, {{"245/10$a", "Title"}, {"245/10$b", "Rest"}, {"008", "abc"}}));
    int n = 0;
    // The 21 is 6 for tag, indicators and attribute, plus 8 for $$aTitle and 7 for $$bRest.
    EXPECT_EQ(lines(r, true, &n), "0009008  Labc"
                                  "002124510L$$aTitle$$bRest");
    // Lines are counted, not subfields: both parts of 245 share one.
    EXPECT_EQ(n, 2);
    // The field's own attribute replaces the "L".
    FieldDesc f;
    FLD_Init(&f);
    r->buffer[REC_HEAD_SIZE + 5] = 'X'; // attribute 1 of 008, the first field
    EXPECT_EQ(lines(r, false).substr(0, 13), "0009008  Xabc");
}

TEST_F(Z00, DictionaryDecidesWhichFieldsAreWritten) {
    // LDR goes first; an undefined tag is left out, VRS always written; CAT only without.
    Record *r = plain(record(
        1, 8,
        {{"008", "x"}, {"LDR", "leader"}, {"ZZZ", "undefined"}, {"VRS", "3"}, {"CAT$a", "me"}}));
    int n = 0;
    std::string d = lines(r, true, &n);
    // LDR has length 6 + 6 = 12 and comes first although 008 was given before it.
    EXPECT_EQ(d, "0012LDR  Lleader0007008  Lx0007VRS  L3");
    EXPECT_EQ(n, 3);
    std::string all = lines(r, false, &n);
    // CAT is missing from this form as well as from the dictionary form above.
    EXPECT_EQ(all.find("CAT"), std::string::npos);
    EXPECT_NE(all.find("ZZZ  Lundefined"), std::string::npos);
    EXPECT_EQ(all.substr(0, 16), "0012LDR  Lleader");
}

TEST_F(Z00, LongValueIsCutReportedAndRefusedOnReturn) {
    std::string big(10000, 'v');
    // Four digits end at 9999, and 6 of those bytes go to tag, indicators and attribute, which
    // leaves 9993 for the value, indexes 0 to 9992.
    big[9992] = 'E'; // last byte kept
    Record *r = plain(record(1, 9, {{"008", big.c_str()}, {"+500$a", "note"}}));
    int n = 0, rc = 0;
    // Both streams are captured and joined, so the check does not depend on which one carries the
    // message.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string z = lines(r, false, &n, &rc);
    std::string log = testing::internal::GetCapturedStderr();
    log += testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("field 008 of 10000 bytes cut"), std::string::npos) << log;
    EXPECT_EQ(rc, FRU_CUT);
    // Cutting 008 does not stop the output: 500 still gets its line and is counted.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(z.substr(0, 10), "9999008  L");
    EXPECT_EQ(z.substr(10 + 9992, 1), "E");
    // The next line starts right behind the last kept byte, and its 13 is 6 plus the 7 of $$anote.
    EXPECT_EQ(z.substr(10 + 9993, 4), "0013");

    // The cut record, once back from the client, may not replace the stored one.
    Record back{};
    ASSERT_EQ(FRU_Z00ToInt(z.data(), int32_t(z.size()), &back, 100), 0);
    EXPECT_EQ(FRU_CheckCut(&back, r), FRU_E_CUT);
    // An unchanged record of normal length passes.
    Record *small = record(1, 10, {{"008", "abc"}, {"500$a", "x"}}, false);
    std::string zs = lines(small, false);
    Record back2{};
    ASSERT_EQ(FRU_Z00ToInt(zs.data(), int32_t(zs.size()), &back2, 100), 0);
    EXPECT_EQ(FRU_CheckCut(&back2, small), 0);
    // A value of exactly 9993 bytes that was not cut passes too.
    std::string exact(FRU_MAX_VALUE, 'w');
    Record *ex = record(1, 11, {{"008", exact.c_str()}}, false);
    std::string ze = lines(ex, false, &n, &rc);
    EXPECT_EQ(rc, 0);
    Record back3{};
    ASSERT_EQ(FRU_Z00ToInt(ze.data(), int32_t(ze.size()), &back3, 100), 0);
    EXPECT_EQ(FRU_CheckCut(&back3, ex), 0);
    REC_Free(&back);
    REC_Free(&back2);
    REC_Free(&back3);
}

// Malformed input still returns 0; what shows the difference is which fields arrive. An empty
// subfield is dropped, and reading ends at the field limit, at a zero length or at an incomplete
// length. Length 3 cannot hold the 6 bytes before the data, and length 99 runs past the text, so
// neither yields a field. In the third row, length 10 ends after $$ax and leaves the last $$
// outside the line.
TEST_F(Z00, ReadingLines) {
    struct Row {
        std::string text;
        int most;
        std::string fields;
    } rows[] = {
        {"0009100  Labc", 10, "100/=abc;"},
        {"0013245 0L$$a$$bx", 10, "245/ 0=$bx;"},
        {"001024510L$$ax$$", 10, "245/10=$ax;"},
        {"0009100  Labc0009200  Ldef", 1, "100/=abc;"},
        {"0009100  Labc0000", 10, "100/=abc;"},
        {"0009100  Labc00", 10, "100/=abc;"},
        {"0003xyz", 10, ""},
        {"0099100  Labc", 10, ""},
    };
    for (const Row &row : rows) {
        Record rec{};
        ASSERT_EQ(FRU_Z00ToInt(row.text.data(), int32_t(row.text.size()), &rec, row.most), 0);
        EXPECT_EQ(dump(&rec), row.fields) << row.text;
        REC_Free(&rec);
    }
}

TEST_F(Z00, RoundTripGivesTheSameFields) {
    Record *r = record(1, 12,
                       {{"LDR", "00000nam"},
                        {"008", "a\0b"},
                        {"245/10$a", "Title"},
                        {"245/10$c", "by me"},
                        {"+650/_0$a", "Rock"},
                        {"+650/_0$a", "Stone"},
                        {"650.2/_0$x", "History"},
                        {"100/1_$a", "Smith"}});
    std::string z = lines(r, true);
    Record back{};
    ASSERT_EQ(FRU_Z00ToInt(z.data(), int32_t(z.size()), &back, 1000), 0);
    EXPECT_EQ(dump(&back), dump(r));
    REC_Free(&back);
}

TEST_F(Z00Mab, IdentifierBlanksSwapAndComeBack) {
    Record *r =
        plain(record(1, 13, {{"527", "12 34"}, {"245/10$a", "A B"}, {"800", "x y"}}, false));
    std::string z = lines(r, false);
    EXPECT_NE(z.find("527  L12_34"), std::string::npos) << z;
    EXPECT_NE(z.find("800  Lx_y"), std::string::npos);
    EXPECT_NE(z.find("$$aA B"), std::string::npos);
    Record back{};
    // The text holds underscores, yet the dump must match the original with blanks, so reading has
    // to reverse the swap.
    ASSERT_EQ(FRU_Z00ToInt(z.data(), int32_t(z.size()), &back, 1000), 0);
    EXPECT_EQ(dump(&back), dump(r));
    REC_Free(&back);

    // Only the first 22 bytes; only in the bibliographic file; tag 245-like numbers unchanged.
    char v[] = "a b c d e f g h i j k l m n";
    FRU_SwapSpaces(v, "700", int(std::strlen(v)), 1);
    // Letters sit at even offsets and blanks at odd ones. The blank at 21 is the last within the
    // 22 bytes; the one at 23 stays.
    EXPECT_STREQ(v, "a_b_c_d_e_f_g_h_i_j_k_l m n");
    char w[] = "1 2";
    FRU_SwapSpaces(w, "525", 3, 1);
    EXPECT_STREQ(w, "1 2");
    // Tag 527 was swapped in the bibliographic file, so only the change of current file explains
    // the different result here.
    useFile("ITM");
    char x[] = "1 2";
    FRU_SwapSpaces(x, "527", 3, 1);
    EXPECT_STREQ(x, "1 2");
}

TEST_F(Z00, BlanksStayWithoutMabIdent) {
    char v[] = "12 34";
    FRU_SwapSpaces(v, "527", 5, 1);
    EXPECT_STREQ(v, "12 34");
}

TEST_F(Z00, RecordByNumber) {
    record(1, 21, {{"245/10$a", "Stored"}, {"008", "q"}});
    DataBuffer out{};
    int n = -1;
    EXPECT_EQ(FRU_Record(21, &out, &n), 0);
    // Read from storage: 008 comes back at its defined width, attributes of the value kind.
    std::string z = str(out);
    // Length 46 is 6 + 40, so the 008 value "q" comes back padded to 40 bytes. The comparison
    // stops before offset 9, the attribute byte.
    EXPECT_EQ(z.substr(0, 9), "0046008  ");
    EXPECT_EQ(z.substr(10, 2), "q ");
    // The second line starts at 4 + 46 = 50, which puts its attribute at 59; that byte is taken
    // from the output itself, so its value is left open.
    EXPECT_EQ(z.substr(50), std::string("001524510") + z[59] + "$$aStored");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(FRU_Record(22, &out, &n), FRU_E_NOTFOUND);
    // A failed lookup must also clear the result of the earlier call, since the same buffer and
    // count are passed again.
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(n, 0);
    COMM.current_file = nullptr;
    EXPECT_EQ(FRU_Record(21, &out, &n), FRU_E_FILE);
    // With both pointers null the pool error wins, so the pool is checked before the file.
    COMM.current_pool = nullptr;
    EXPECT_EQ(FRU_Record(21, &out, &n), FRU_E_POOL);
    MEM_DataFree(&out);
}

} // namespace
