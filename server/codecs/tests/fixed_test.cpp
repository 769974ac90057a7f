// Fixed-field tables: reading sets values and current lengths, writing ignores them, clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/codecs/gen/fix.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

struct Sample {
    char text[6];
    int32_t number;
    double money;
    char other[3];
};

Sample g_sample;
FixedField g_table[] = {
    {g_sample.text, 'X', 5, 0, "100", 3},
    {&g_sample.number, 'N', 4, 0, "BOR$L", 0},
    {&g_sample.money, 'M', 10, 0, nullptr, 0},
    {g_sample.other, 'Q', 2, 0, nullptr, 0}, // unknown kind: not read, not written
    {nullptr, 0, 0, 0, nullptr, 0},
};

} // namespace

TEST(FixedField, CurrentLengthsByKind) {
    struct Case {
        std::string wire;
        const char *text;
        int32_t number;
        double money;
        int32_t lengths[3];
    } cases[] = {
        {"AB   0042" + N(1250, 10), "AB", 42, 12.5, {2, 4, 10}},
        {"     0000" + N(0, 10), "", 0, 0.0, {0, 0, 10}},
        {"ABCDE-003" + N(7, 10), "ABCDE", -3, 0.07, {5, 0, 10}},
        {"", "", 0, 0.0, {0, 0, 10}},     // empty body: every row set, M rows keep widths
        {"XY", "XY", 0, 0.0, {2, 0, 10}}, // data ends inside the table
    };
    for (const Case &c : cases) {
        std::strcpy(g_sample.text, "old");
        g_sample.number = 99;
        g_sample.money = 1.0;
        std::string wire = c.wire;
        int32_t left = static_cast<int32_t>(wire.size());
        const char *p = wire.data();
        FIX_ReadIFC(left, p, g_table);
        EXPECT_STREQ(g_sample.text, c.text) << c.wire;
        EXPECT_EQ(g_sample.number, c.number) << c.wire;
        EXPECT_DOUBLE_EQ(g_sample.money, c.money) << c.wire;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g_table[i].length, c.lengths[i]) << c.wire << i;
        EXPECT_EQ(left, 0);
    }
}

TEST(FixedField, WriteEveryRowAndClear) {
    std::strcpy(g_sample.text, "TOOLONGTEXT");
    g_sample.text[5] = '\0';
    g_sample.number = 123456;
    g_sample.money = -0.5;
    std::strcpy(g_sample.other, "zz");
    FIX_ClearField(&g_table[0]); // current lengths are not consulted by the writer
    std::strcpy(g_sample.text, "TOOLO");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    FIX_WriteIFC(n, p, g_table);
    EXPECT_EQ(w.text(n), "TOOLO1234" + N(50, 10));

    g_table[1].length = 4;
    FIX_ClearAll(g_table);
    EXPECT_STREQ(g_sample.text, "");
    EXPECT_EQ(g_sample.number, 0);
    EXPECT_EQ(g_sample.money, 0.0);
    EXPECT_EQ(g_table[1].length, 0);
    EXPECT_STREQ(g_sample.other, "zz");
}

TEST(HoldAndLoanRecords, TablesMatchTheirRecords) {
    FixedField *hold = HOLD_GetFix();
    HoldRecord *h = HOLD_GetRec();
    int rows = 0, width = 0;
    for (FixedField *f = hold; f->value != nullptr; ++f, ++rows)
        width += f->width;
    EXPECT_EQ(rows, 34);
    EXPECT_EQ(width, 27 + 5 + 1 + 8 + 4 + 8 + 8 + 8 + 8 + 2 + 2 + 200 + 30 + 5 + 5 + 2 + 2 + 1 + 1 +
                         1 + 5 + 2 + 2 + 5 + 5 + 9 + 15 + 15 + 20);
    EXPECT_EQ(hold[0].value, &h->bor_link);
    EXPECT_STREQ(hold[4].ref, "100");
    EXPECT_EQ(hold[4].control_id, 7);
    EXPECT_STREQ(hold[23].ref, "219");
    EXPECT_STREQ(hold[24].ref, "220");
    EXPECT_STREQ(hold[25].ref, "210");
    EXPECT_EQ(hold[29].kind, 'N');

    FixedField *loan = LOAN_GetFix();
    LoanRecord *l = LOAN_GetRec();
    rows = 0;
    for (FixedField *f = loan; f->value != nullptr; ++f)
        ++rows;
    EXPECT_EQ(rows, 26);
    EXPECT_EQ(loan[19].ref, nullptr);
    EXPECT_EQ(loan[19].value, l->extra_text);
    EXPECT_STREQ(loan[2].ref, "RTL$L");

    // Reading fills the record; the init clears it.
    std::string wire = N(17, 9) + N(0, 9) + N(5, 9) + T("MAIN", 5) + "Y";
    int32_t left = static_cast<int32_t>(wire.size());
    const char *p = wire.data();
    FIX_ReadIFC(left, p, hold);
    EXPECT_EQ(h->bor_link, 17);
    EXPECT_EQ(hold[0].length, 9);
    EXPECT_EQ(hold[1].length, 0);
    EXPECT_STREQ(h->sub_library, "MAIN");
    EXPECT_STREQ(h->f100, "Y");
    HOLD_InitRec();
    EXPECT_EQ(h->bor_link, 0);
    EXPECT_STREQ(h->sub_library, "");
    EXPECT_EQ(hold[3].length, 0);
    std::strcpy(l->a87, "X");
    LOAN_InitRec();
    EXPECT_STREQ(l->a87, "");
}
