// The field-table checker accepts every generated descriptor and finds a corrupted copy (a
// negative width, an unknown kind, a group running past the table, a step without its hook).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "server/codecs/codec.h"
#include "server/codecs/fields.h"

namespace {

TEST(CodecCheck, EveryGeneratedTableIsSound) {
    char why[200] = "";
    for (int i = 0; i < CDC_CODE_COUNT; ++i)
        EXPECT_EQ(CDC_CheckDesc(*CDC_Codes[i].desc, why, sizeof why), 0) << why;
}

// The first code with a row of kind `kind`, and that row's index; null when none has one.
const CodecDesc *withRow(uint8_t kind, int *row) {
    for (int i = 0; i < CDC_CODE_COUNT; ++i) {
        const CodecDesc *d = CDC_Codes[i].desc;
        for (int j = 0; j < d->nrows; ++j)
            if (d->rows[j].kind == kind) {
                *row = j;
                return d;
            }
    }
    return nullptr;
}

TEST(CodecCheck, FindsEachCorruptedRow) {
    struct Case {
        const char *name;
        uint8_t kind; // a row of this kind is spoilt
        std::function<void(CodecRow &, int rowsAfter)> spoil;
    } cases[] = {
        {"negative width", CK_TEXT, [](CodecRow &r, int) { r.width = -1; }},
        {"unknown kind", CK_TEXT, [](CodecRow &r, int) { r.kind = 99; }},
        {"write mode 3", CK_NUM, [](CodecRow &r, int) { r.w0 = 3; }},
        {"money with 12 decimals", CK_MONEY, [](CodecRow &r, int) { r.dec = 12; }},
        {"step without hook", CK_CALL, [](CodecRow &r, int) { r.hook = nullptr; }},
        {"group past the table", CK_GROUP, [](CodecRow &r, int after) { r.nrows = after + 1; }},
    };
    char why[200] = "";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int at = -1;
        const CodecDesc *d = withRow(c.kind, &at);
        ASSERT_NE(d, nullptr);
        std::vector<CodecRow> rows(d->rows, d->rows + d->nrows);
        CodecDesc copy = *d;
        copy.rows = rows.data();
        ASSERT_EQ(CDC_CheckDesc(copy, why, sizeof why), 0) << why;
        c.spoil(rows[static_cast<size_t>(at)], d->nrows - at - 1);
        EXPECT_EQ(CDC_CheckDesc(copy, why, sizeof why), CDC_E_TABLE);
        EXPECT_NE(why[0], '\0');
    }
}

#ifdef KV_CHECKS
TEST(CodecCheckDeathTest, ACorruptedTableStopsTheSetUp) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    int at = -1;
    const CodecDesc *d = withRow(CK_TEXT, &at);
    ASSERT_NE(d, nullptr);
    std::vector<CodecRow> rows(d->rows, d->rows + d->nrows);
    rows[static_cast<size_t>(at)].width = -5;
    CodecDesc copy = *d;
    copy.rows = rows.data();
    EXPECT_DEATH(CDC_Checked(copy), "CDC: CHECK FAILED, field table");
}
#endif

} // namespace
