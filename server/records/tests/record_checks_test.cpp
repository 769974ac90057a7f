// Field checks, the message buffer, the deletion check and the reply conversion on the demo
// catalogue.
#include "server/records/record_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "server/records/tests/ret_pool.h"

using retpool::Library;

namespace {

struct Msg {
    std::string tag;
    int position;
    int number;
    std::string p1, p2;
    bool operator==(const Msg &o) const {
        return std::tie(tag, position, number, p1, p2) ==
               std::tie(o.tag, o.position, o.number, o.p1, o.p2);
    }
};

std::ostream &operator<<(std::ostream &os, const Msg &m) {
    return os << m.tag << "." << m.position << " " << m.number << " '" << m.p1 << "' '" << m.p2
              << "'";
}

std::vector<Msg> messages(const DataBuffer &buf) {
    std::vector<Msg> out;
    uint32_t offset = 0;
    CheckError e;
    while (CHK_Next(&buf, &offset, &e) == 0)
        out.push_back({e.tag, e.position, e.number, e.params[0], e.params[1]});
    return out;
}

class Checks : public ::testing::Test {
protected:
    static Library lib;
    static void SetUpTestSuite() { ASSERT_EQ(lib.open("RK", KV_SOURCE_DIR), ""); }
    static void TearDownTestSuite() { lib.close(); }

    // An external record from (reference, value) pairs, each a field of its own.
    static Record make(const std::vector<std::pair<const char *, const char *>> &v) {
        Record r{};
        REC_Init(&r, 4000, REC_EXTERNAL);
        for (auto &[ref, value] : v)
            EXPECT_EQ(RCS_Add(&r, ref, value), 0) << ref;
        return r;
    }
};
Library Checks::lib;

TEST_F(Checks, BufferEntriesKeepTagPositionNumberAndParameters) {
    DataBuffer buf{};
    const char *p[5] = {"one", nullptr, "", "four", "five"};
    ASSERT_EQ(CHK_Error(&buf, "245", 2, 143, p), 0);
    ASSERT_EQ(CHK_Error(&buf, nullptr, 0, 140, nullptr), 0);
    // length 2 + tag 3 + position 2 + number 2 + parameters (2+4, 2+1, 2+1, 2+5, 2+5)
    EXPECT_EQ(MEM_GetHW(buf.data), 9 + 6 + 3 + 3 + 7 + 7);
    uint32_t offset = 0;
    CheckError e;
    ASSERT_EQ(CHK_Next(&buf, &offset, &e), 0);
    EXPECT_STREQ(e.tag, "245");
    EXPECT_EQ(e.position, 2);
    EXPECT_EQ(e.number, 143);
    EXPECT_STREQ(e.params[0], "one");
    EXPECT_STREQ(e.params[1], "");
    EXPECT_STREQ(e.params[4], "five");
    ASSERT_EQ(CHK_Next(&buf, &offset, &e), 0);
    EXPECT_STREQ(e.tag, "000");
    EXPECT_EQ(e.number, 140);
    EXPECT_EQ(CHK_Next(&buf, &offset, &e), 1);
    MEM_DataFree(&buf);
}

TEST_F(Checks, FieldChecksByMode) {
    DataDictFile *bib = lib.file(1);
    // Each row: the fields of a record, the mode, the messages expected.
    struct Row {
        std::vector<std::pair<const char *, const char *>> fields;
        char mode;
        std::vector<Msg> expected;
    };
    std::vector<Row> rows = {
        // an undefined tag gives one message, whatever its subfields hold
        {{{"999$q", "x"}}, 'N', {{"999", 1, 141, "", ""}}},
        {{{"999$q", "x"}}, 'L', {{"999", 1, 141, "", ""}}},
        // an undefined subfield code, and too many occurrences of a subfield
        {{{"245/10$a", "Title"}, {"245/10$q", "x"}},
         'N',
         {{"245", 2, 143, "1", ""}, {"245", 2, 142, "q", ""}}},
        // too many fields of a tag: checked except in mode L
        {{{"100/1$a", "Smith"}, {"100/1$a", "Jones"}}, 'N', {{"100", 2, 143, "1", ""}}},
        {{{"100/1$a", "Smith"}, {"100/1$a", "Jones"}}, 'L', {}},
        // indicators: wrong first and second; not checked in modes blank and L
        {{{"100/9x$a", "Smith"}}, 'N', {{"100", 1, 145, "", ""}, {"100", 1, 146, "", ""}}},
        {{{"100/9x$a", "Smith"}}, ' ', {}},
        {{{"100/9x$a", "Smith"}}, 'L', {}},
        // no first indicator: the second counts as blank (100 allows only blank)
        {{{"100$a", "Smith"}}, 'N', {{"100", 1, 145, "", ""}}},
        // a field of subfields with plain data, a plain field with subfields
        {{{"245/10", "plain"}}, 'N', {{"245", 1, 147, "", ""}}},
        {{{"008$a", "x"}}, 'N', {{"008", 1, 142, "", ""}}},
        // an empty field of subfields is no fault
        {{{"040", ""}}, 'N', {}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        Record r = make(rows[i].fields);
        DataBuffer buf{};
        EXPECT_EQ(CHK_Record(&buf, bib, &r, rows[i].mode), 0);
        EXPECT_EQ(messages(buf), rows[i].expected) << "row " << i;
        MEM_DataFree(&buf);
        REC_Free(&r);
    }
    // Two subfields b of 040 (at most one), written as raw subfield elements.
    Record r = make({});
    const uint8_t data[] = {0x1F, 'b', 0, 3, 1, 0, 'e', 'n', 'g',
                            0x1F, 'b', 0, 3, 1, 0, 'g', 'e', 'r'};
    FieldDesc f;
    FLD_Init(&f);
    std::strcpy(f.tag, "040");
    f.attr1 = 1;
    f.length = sizeof data;
    f.data = const_cast<uint8_t *>(data);
    ASSERT_EQ(REC_InsertField(&r, &f, nullptr), 0);
    DataBuffer buf{};
    EXPECT_EQ(CHK_Record(&buf, bib, &r, 'N'), 0);
    EXPECT_EQ(messages(buf), (std::vector<Msg>{{"040", 1, 144, "b", "1"}}));
    MEM_DataFree(&buf);
    REC_Free(&r);
}

TEST_F(Checks, RecFieldFindsTheLineOfTheFieldList) {
    Record r = make({{"245/10$a", "T"}, {"245/10$q", "x"}});
    // lines: 100, 245, 245
    std::string list = "0008100xxxxx"
                       "0006245abc"
                       "0004245x";
    DataBuffer buf{};
    EXPECT_EQ(CHK_RecField(list.c_str(), &buf, lib.appl("BIB"), &r, 3, 'N'), 0);
    EXPECT_EQ(messages(buf),
              (std::vector<Msg>{{"245", 2, 143, "1", ""}, {"245", 2, 142, "q", ""}}));
    MEM_DataClear(&buf);
    // the 100 of line 1 is not in the record; line 9 does not exist
    EXPECT_EQ(CHK_RecField(list.c_str(), &buf, lib.appl("BIB"), &r, 1, 'N'), 0);
    EXPECT_EQ(CHK_RecField(list.c_str(), &buf, lib.appl("BIB"), &r, 9, 'N'), 0);
    EXPECT_EQ(buf.length, 0u);
    // without a check procedure the per-record procedure reports nothing
    int number = -1;
    char tag[4] = "x";
    EXPECT_EQ(CHK_Script(lib.appl("BIB"), &r, &number, tag), 0);
    EXPECT_EQ(number, 0);
    EXPECT_STREQ(tag, "");
    MEM_DataFree(&buf);
    REC_Free(&r);
}

TEST_F(Checks, ErrOutConvertsAtMostFortyMessages) {
    std::string list = "0004100x"
                       "0004245a"
                       "0004245b";
    DataBuffer buf{};
    const char *p[5] = {"ab", nullptr, nullptr, nullptr, "z"};
    ASSERT_EQ(CHK_Error(&buf, "245", 2, 142, p), 0);
    ASSERT_EQ(CHK_Error(&buf, "100", 0, 141, nullptr), 0);
    ASSERT_EQ(CHK_Error(&buf, "650", 1, 141, nullptr), 0);
    DataBuffer nums{}, pars{}, lines{};
    EXPECT_EQ(CHK_ErrOut(list.c_str(), &buf, &nums, &pars, &lines), 3);
    EXPECT_EQ(std::string(nums.data, nums.length), "03014201410141");
    EXPECT_EQ(std::string(pars.data, pars.length), "03Lab00000002Lz"
                                                   "0000000000"
                                                   "0000000000");
    EXPECT_EQ(std::string(lines.data, lines.length), "000300010000");

    MEM_DataClear(&buf);
    MEM_DataFree(&nums);
    MEM_DataFree(&pars);
    MEM_DataFree(&lines);
    for (int i = 0; i < 41; ++i)
        ASSERT_EQ(CHK_Error(&buf, "245", 1, 100 + i, nullptr), 0);
    EXPECT_EQ(CHK_ErrOut(list.c_str(), &buf, &nums, &pars, &lines), 40);
    EXPECT_EQ(std::string(nums.data, 2), "40");
    EXPECT_EQ(nums.length, 2u + 40 * 4);
    EXPECT_EQ(std::string(nums.data + nums.length - 4, 4), "0139");
    EXPECT_EQ(lines.length, 40u * 4);
    MEM_DataFree(&buf);
    MEM_DataFree(&nums);
    MEM_DataFree(&pars);
    MEM_DataFree(&lines);
}

TEST_F(Checks, DeleteRefusedWhileOthersPointToTheRecord) {
    ASSERT_EQ(lib.store(1, 501, {{"245$a", "Host"}}, true), "");
    ASSERT_EQ(lib.store(1, 502, {{"245$a", "Alone"}}, true), "");
    ASSERT_EQ(lib.store(2, 601, {{"004", retpool::id9(501)}, {"852$b", "MAIN"}}, true), "");
    COMM.current_file = lib.appl("BIB");
    Record host{}, alone{};
    REC_Init(&host, 100, REC_EXTERNAL);
    REC_Init(&alone, 100, REC_EXTERNAL);
    host.id = 501;
    alone.id = 502;
    DataBuffer buf{};
    EXPECT_EQ(CHK_Delete(&buf, &host), 0);
    EXPECT_EQ(messages(buf), (std::vector<Msg>{{"000", 0, 140, "", ""}}));
    EXPECT_EQ(CHK_Delete(nullptr, &host), CHK_E_LINKED);
    MEM_DataClear(&buf);
    EXPECT_EQ(CHK_Delete(&buf, &alone), 0);
    EXPECT_EQ(CHK_Delete(nullptr, &alone), 0);
    EXPECT_EQ(buf.length, 0u);
    COMM.current_file = nullptr;
    MEM_DataFree(&buf);
    REC_Free(&host);
    REC_Free(&alone);
}

} // namespace
