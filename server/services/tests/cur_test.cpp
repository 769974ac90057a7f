// Currencies and exchange ratios: ratio choice by date, exact conversions with units and
// ratios, and the results of storing and deleting currencies and ratios.
#include "server/services/cur.h"

#include "server/services/acq.h"
#include "server/services/tests/acq_fixture.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/format_lookup.h"

namespace {

using acqtest::Rec;

// The helpers check their own calls with ASSERT_EQ, which leaves the helper and not the calling
// test. A failed addCurrency is therefore reported, but the test runs on with that currency
// missing and later checks may fail as a result.
class CurTest : public acqtest::AcqPool {
protected:
    // The code serves as field 101 too. Null units leave field 102 out of the record, which is a
    // different case from units "0"; the conversion test needs both.
    void addCurrency(const char *code, const char *units) {
        Rec c({{"100", code}, {"101", code}});
        if (units) RCS_Put(&c.r, "102", units);
        ASSERT_EQ(CUR_New(&c.r), 0) << code;
    }
    // The ratio is handed on as text, with a decimal comma or a point. A second call for the same
    // code and day must succeed as well, since StoredForms uses it to replace a ratio.
    void addRatio(const char *code, const char *day, const char *ratio) {
        Rec r({{"100", code}, {"110", day}, {"111", ratio}});
        ASSERT_EQ(CUR_NewRatio(&r.r), 0) << code << " " << day;
    }
    // The number of ratio records stored under the code.
    uint32_t ratioCount(const char *code) {
        // Selecting RATIO changes the current file for the whole process, so it is put back before
        // returning. Without that, a test that checks COMM.current_file after counting would see
        // this helper's choice and not that of the CUR call.
        ApplDictFile *saved = COMM.current_file;
        EXPECT_EQ(ACQU_SelectFile("RATIO"), 0);
        IdList hits{};
        EXPECT_EQ(ACQU_FindCode(code, &hits), 0);
        // The count is copied out before LST_Free releases the list.
        uint32_t n = hits.count;
        LST_Free(&hits);
        COMM.current_file = saved;
        return n;
    }
};

// The ratio chosen is the one with the latest day not after the date asked for. With ratios from
// 20250101 and 20250301, 20250228 still gets the January one, 20250301 already the March one, and
// 20241231 gets none. An incomplete date such as "2025" finds nothing.
TEST_F(CurTest, RatioValidOnADate) {
    addCurrency("USD", "100");
    addRatio("USD", "20250101", "0,7531");
    addRatio("USD", "20250301", "0.8000");
    // Compared as plain text this day is lower than 20261231 and higher than 20250301, so the
    // 20261231 row would pick it and convert to 1000 / 100 * 9 = 90. That row expects 8.00.
    addRatio("USD", "2025XX01", "9"); // not a date: never chosen
    struct Row {
        const char *date;
        int rc;
        const char *ratio;
        double converted; // 1000 converted on the date
    } rows[] = {
        {"20250215", 0, "0,7531", 7.53}, // 1000 / 100 * 0.7531 = 7.531
        {"20250101", 0, "0,7531", 7.53},          {"20250228", 0, "0,7531", 7.53},
        {"20250301", 0, "0.8000", 8.00},          {"20261231", 0, "0.8000", 8.00},
        {"20241231", CUR_E_NOTFOUND, nullptr, 0}, {"2025", CUR_E_NOTFOUND, nullptr, 0},
    };
    for (const Row &row : rows) {
        Rec cur;
        EXPECT_EQ(CUR_GetRatio(&cur.r, "USD", row.date), row.rc) << row.date;
        // In the failing rows ratio is a null pointer and must not be compared with a string, so
        // the fields are looked at after a success only.
        if (row.rc == 0) {
            EXPECT_EQ(cur.get("111"), row.ratio) << row.date;
            EXPECT_EQ(cur.get("100"), "USD");
            // Day of the chosen ratio, worked out from year and month as text: "202502" or lower
            // belongs to the January ratio, anything later to the March one.
            EXPECT_EQ(cur.get("110").substr(0, 6),
                      std::string(row.date).substr(0, 6) <= "202502" ? "202501" : "202503");
        }
        // A value no row converts to. If it is still there after a failed call, the call has left
        // the result alone.
        double result = -1;
        EXPECT_EQ(CUR_CalcD(1000, &result, "USD", row.date), row.rc) << row.date;
        EXPECT_DOUBLE_EQ(result, row.rc == 0 ? row.converted : -1) << row.date;
    }
    Rec none;
    EXPECT_EQ(CUR_GetRatio(&none.r, "EUR", "20250215"), CUR_E_NOTFOUND);
    EXPECT_EQ(CUR_Get(&none.r, "EUR"), CUR_E_NOTFOUND);
}

// The result is amount / units * ratio, rounded to two decimals. Absent units and units 0 both
// count as 1: "12.5" in ZER gives 12.5 * 2.5 = 31.25. The text form has a decimal comma and is
// filled with blanks on the left to 10 characters, so it needs a capacity of 11 with the
// terminator; a longer number takes the room it needs.
TEST_F(CurTest, ConversionsWithUnitsAndRatios) {
    addCurrency("USD", "100");
    addRatio("USD", "20250101", "0,7531");
    addCurrency("ONE", nullptr); // units absent
    addRatio("ONE", "20250101", "1");
    addCurrency("ZER", "0"); // units 0
    addRatio("ZER", "20250101", "2,5");
    addCurrency("HLF", "1");
    addRatio("HLF", "20250101", "0,005");
    // The text amount, capacity and text belong to CUR_CalcS, amountD and resultD to CUR_CalcD. An
    // empty amount counts as 0. "12000000,00" has 11 characters, so capacity 12 is just enough and
    // 11 is refused.
    struct Row {
        const char *amount, *code;
        size_t capacity;
        int rc;
        const char *text;
        double amountD, resultD;
    } rows[] = {
        {"1000", "USD", 11, 0, "      7,53", 1000, 7.53},
        {"12,5", "ONE", 11, 0, "     12,50", 12.5, 12.5},
        {"12.5", "ZER", 11, 0, "     31,25", 12.5, 31.25},
        {"-4", "ONE", 11, 0, "     -4,00", -4, -4},
        {"1", "HLF", 11, 0, "      0,01", 1, 0.01},    // 0.005 rounds away from zero
        {"-1", "HLF", 11, 0, "     -0,01", -1, -0.01}, // on both sides
        {"3", "HLF", 11, 0, "      0,02", 3, 0.02},    // 0.015 exactly
        {"", "ONE", 11, 0, "      0,00", 0, 0},
        {"12000000", "ONE", 12, 0, "12000000,00", 12e6, 12e6}, // longer than 10
        {"12000000", "ONE", 11, CUR_E_ROOM, nullptr, 12e6, 12e6},
        {"12,5", "ONE", 10, CUR_E_ROOM, nullptr, 12.5, 12.5}, // no room for the terminator
        {"12,5", "XXX", 11, CUR_E_NOTFOUND, nullptr, 12.5, 0},
    };
    for (const Row &row : rows) {
        char out[32];
        // Filling the buffer makes any write visible. The last byte is set to 0 so that an
        // untouched buffer reads as 31 marks, and at 32 bytes it is larger than the highest
        // capacity in the table.
        std::memset(out, '#', sizeof out);
        out[31] = 0;
        // A conversion has to look up the currency and its ratio, yet the caller's current file
        // must be the same afterwards, in the failing rows too.
        ApplDictFile *before = COMM.current_file;
        int rc = CUR_CalcS(row.amount, out, row.capacity, row.code, "20250601");
        EXPECT_EQ(rc, row.rc) << row.amount << " " << row.code;
        EXPECT_EQ(COMM.current_file, before);
        if (row.rc == 0)
            EXPECT_STREQ(out, row.text) << row.amount;
        else
            EXPECT_EQ(std::string(out), std::string(31, '#')) << row.amount; // untouched
        // Lack of room concerns the text form alone. The double form has no capacity, so those
        // rows have no failure to compare.
        if (row.rc != CUR_E_ROOM) {
            double d = 99;
            EXPECT_EQ(CUR_CalcD(row.amountD, &d, row.code, "20250601"), row.rc);
            EXPECT_DOUBLE_EQ(d, row.rc == 0 ? row.resultD : 99) << row.amount;
        }
    }
}

// The rows run in order on one pool and build on each other, so moving or dropping one changes the
// results of those after it. USD exists from the start; GBP is never stored.
TEST_F(CurTest, StoreAndDeleteResults) {
    addCurrency("USD", "1");
    enum Op { New, Update, Delete, NewRatio, UpdateRatio, DeleteRatio };
    // A missing code is reported before a missing day: DeleteRatio with a day and no code gives
    // CUR_E_NO_CODE. The last rows follow one life cycle: a ratio is stored and updated, the
    // currency cannot be deleted while it exists, then ratio and currency go in that order, and
    // the code can be stored anew.
    struct Row {
        Op op;
        std::vector<std::pair<const char *, const char *>> fields;
        int rc;
    } rows[] = {
        {New, {{"101", "No code"}}, CUR_E_NO_CODE},
        {New, {{"100", "USD"}}, CUR_E_EXISTS},
        {Update, {{"101", "No code"}}, CUR_E_NO_CODE},
        {Update, {{"100", "GBP"}}, CUR_E_NOTFOUND},
        {Delete, {}, CUR_E_NO_CODE},
        {Delete, {{"100", "GBP"}}, CUR_E_NOTFOUND},
        {NewRatio, {{"110", "20250101"}, {"111", "1"}}, CUR_E_NO_CODE},
        {NewRatio, {{"100", "GBP"}, {"110", "20250101"}}, CUR_E_NOTFOUND},
        {NewRatio, {{"100", "USD"}, {"111", "1"}}, CUR_E_NO_DATE},
        {UpdateRatio, {{"100", "USD"}, {"110", "20250101"}, {"111", "2"}}, CUR_E_NOTFOUND},
        {DeleteRatio, {{"110", "20250101"}}, CUR_E_NO_CODE},
        {DeleteRatio, {{"100", "USD"}}, CUR_E_NO_DATE},
        {DeleteRatio, {{"100", "USD"}, {"110", "20250101"}}, CUR_E_NOTFOUND},
        {NewRatio, {{"100", "USD"}, {"110", "20250101"}, {"111", "1"}}, 0},
        {UpdateRatio, {{"100", "USD"}, {"110", "20250101"}, {"111", "2"}}, 0},
        {Delete, {{"100", "USD"}}, CUR_E_HAS_RATIOS},
        {DeleteRatio, {{"100", "USD"}, {"110", "20250101"}}, 0},
        {Delete, {{"100", "USD"}}, 0},
        {Update, {{"100", "USD"}}, CUR_E_NOTFOUND},
        {New, {{"100", "USD"}}, 0},
    };
    int n = 0;
    for (Row &row : rows) {
        // A new record per row, so no field of an earlier row is carried into the next.
        Rec rec(row.fields);
        int rc = 0;
        switch (row.op) {
        case New:
            rc = CUR_New(&rec.r);
            break;
        case Update:
            rc = CUR_Update(&rec.r);
            break;
        case Delete:
            rc = CUR_Delete(&rec.r);
            break;
        case NewRatio:
            rc = CUR_NewRatio(&rec.r);
            break;
        case UpdateRatio:
            rc = CUR_UpdateRatio(&rec.r);
            break;
        case DeleteRatio:
            rc = CUR_DeleteRatio(&rec.r);
            break;
        }
        // The row number tells apart rows that use the same operation.
        EXPECT_EQ(rc, row.rc) << "row " << n;
        ++n;
    }
    EXPECT_EQ(ratioCount("USD"), 0u);

    // Without the files in the pool's name table every operation answers -152.
    ApplDictName *names = COMM.current_pool->names;
    COMM.current_pool->names = nullptr;
    // Code, day and ratio are all present, so no answer about a missing field can take the place
    // of CUR_E_NOFILE.
    Rec usd({{"100", "USD"}, {"110", "20250101"}, {"111", "1"}});
    EXPECT_EQ(CUR_New(&usd.r), CUR_E_NOFILE);
    EXPECT_EQ(CUR_Update(&usd.r), CUR_E_NOFILE);
    EXPECT_EQ(CUR_Delete(&usd.r), CUR_E_NOFILE);
    EXPECT_EQ(CUR_NewRatio(&usd.r), CUR_E_NOFILE);
    EXPECT_EQ(CUR_DeleteRatio(&usd.r), CUR_E_NOFILE);
    COMM.current_pool->names = names;
}

TEST_F(CurTest, StoredForms) {
    // Ratio fields handed to CUR_New are not stored with the currency.
    Rec c({{"100", "CHF"}, {"101", "Franc"}, {"102", "1"}, {"110", "20250101"}, {"111", "9"}});
    ASSERT_EQ(CUR_New(&c.r), 0);
    Rec got;
    ASSERT_EQ(CUR_Get(&got.r, "CHF"), 0);
    EXPECT_EQ(got.get("101"), "Franc");
    EXPECT_EQ(got.get("110"), "<none>");
    EXPECT_EQ(got.get("111"), "<none>");
    uint32_t id = got.r.id;

    // An update replaces the record whole under the same number.
    Rec u({{"100", "CHF"}, {"101", "Swiss franc"}});
    ASSERT_EQ(CUR_Update(&u.r), 0);
    Rec again;
    ASSERT_EQ(CUR_Get(&again.r, "CHF"), 0);
    EXPECT_EQ(again.r.id, id);
    EXPECT_EQ(again.get("101"), "Swiss franc");
    // Units "1" were stored before. The update did not carry field 102, so it is gone and not kept
    // from the earlier record.
    EXPECT_EQ(again.get("102"), "<none>");

    // The ratio of one day twice: one record, the second without a creation date.
    addRatio("CHF", "20250101", "1,10");
    Rec first;
    ASSERT_EQ(CUR_GetRatio(&first.r, "CHF", "20250101"), 0);
    EXPECT_EQ(first.get("002"), "20250615");
    EXPECT_EQ(first.get("003"), "20250615");
    EXPECT_EQ(std::stoul(first.get("CUR$L")), id);
    EXPECT_NE(first.get("CAT$c"), "<none>");
    // Unlike CUR_New, which refuses an existing code with CUR_E_EXISTS, CUR_NewRatio accepts a day
    // that is already stored and replaces its ratio.
    addRatio("CHF", "20250101", "1,20");
    EXPECT_EQ(ratioCount("CHF"), 1u);
    Rec second;
    ASSERT_EQ(CUR_GetRatio(&second.r, "CHF", "20250101"), 0);
    EXPECT_EQ(second.get("111"), "1,20");
    EXPECT_EQ(second.get("002"), "<none>");
    EXPECT_EQ(second.get("003"), "20250615");
    // Ratio records were written and read just before, yet the currency file is the current one.
    EXPECT_EQ(std::string(COMM.current_file->name), "CUR");
}

// The count covers the heading as well as the currencies: 1 for an empty file with a heading, 0
// without, and 3 + 1 = 4 at the end.
TEST_F(CurTest, ListInCodeOrder) {
    DataBuffer list{};
    int count = -1;
    ASSERT_EQ(CUR_List(&list, &count, "20250601"), 0);
    EXPECT_EQ(count, 1); // the heading alone
    ApplDictFile *cur = COMM.current_file;
    ASSERT_NE(cur, nullptr);
    ApplDictFormat *form = FRM_GetListForm(nullptr);
    ASSERT_NE(form, nullptr);
    // The form is changed in place, and the next CUR_List already works with the change; 'N' drops
    // the heading. The setting stays until it is set back further down.
    form->head = 'N';
    ASSERT_EQ(CUR_List(&list, &count, "20250601"), 0);
    EXPECT_EQ(count, 0);

    // Stored in an order that differs from code order, so the listing cannot pass by keeping the
    // order of entry.
    addCurrency("USD", "1");
    addCurrency("CHF", "1");
    addCurrency("AUD", "1");
    addRatio("USD", "20250101", "0,9");
    addRatio("CHF", "20250701", "1,1"); // not valid yet: listed without a ratio
    ASSERT_EQ(CUR_List(&list, &count, "20250601"), 0);
    EXPECT_EQ(count, 3);
    // Built from the buffer's length and not from a terminator.
    std::string text(list.data, list.length);
    size_t aud = text.find("AUD"), chf = text.find("CHF"), usd = text.find("USD");
    // Checking USD is enough. npos is the largest size_t, so once usd is a real position, aud <
    // chf < usd can hold only if the other two were found as well.
    ASSERT_NE(usd, std::string::npos) << text;
    EXPECT_LT(aud, chf);
    EXPECT_LT(chf, usd);
    EXPECT_NE(text.find("0,9"), std::string::npos);
    EXPECT_EQ(text.find("1,1"), std::string::npos);
    form->head = ' ';
    ASSERT_EQ(CUR_List(&list, &count, "20250601"), 0);
    EXPECT_EQ(count, 4);
    MEM_DataFree(&list);

    // Without the list form.
    char *name = form->name;
    form->name = nullptr; // a format without name is never found
    EXPECT_EQ(CUR_List(&list, &count, "20250601"), CUR_E_NOFORM);
    form->name = name;
}

} // namespace
