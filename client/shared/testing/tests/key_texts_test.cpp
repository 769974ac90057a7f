// The key texts Server builds behind its list lines (the list supplements) read back by the key
// parsers: a vendor, a budget, a currency and a patron's local information, from the values of
// the demo's records.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/shared/key_parsers.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/list_supplements.h"
#include "server/records/rec.h"

namespace {

// The supplement of code for a record of the fields (external form).
std::string Supplement(char code, const std::vector<std::pair<const char *, const char *>> &fields) {
    Record r{};
    EXPECT_EQ(REC_Init(&r, 4000, REC_EXTERNAL), 0);
    r.id = 7;
    for (const auto &[ref, value] : fields)
        EXPECT_EQ(RCS_Add(&r, ref, value), 0) << ref;
    DataBuffer out{0, 0, nullptr};
    EXPECT_EQ(LSI_Supplement(&out, &r, code), 0);
    std::string s = out.data ? std::string(out.data, out.length) : "";
    MEM_DataFree(&out);
    REC_Free(&r);
    return s;
}

TEST(KeyTexts, ServersSupplementsReadBackByTheParsers) {
    VendorKey v;
    ParseVendorKey(&v, Supplement('B', {{"100", "V-ALPHA"}, {"102", "Alpha Books"}}).c_str());
    EXPECT_STREQ(v.vendor_code, "V-ALPHA");
    EXPECT_STREQ(v.vendor_name, "Alpha Books");

    BudgetKey b;
    ParseBudgetKey(&b, Supplement('E', {{"100", "B-ART"}, {"104", "MONO"}, {"105", "AC"}}).c_str());
    EXPECT_STREQ(b.budget_code, "B-ART");
    EXPECT_STREQ(b.budget_type, "MONO");
    EXPECT_STREQ(b.budget_status, "AC");
    EXPECT_STREQ(b.budget_mark, "");

    CurrencyKey c;
    ParseCurrencyKey(&c, Supplement('Y', {{"100", "EUR"}, {"101", "Euro"}, {"102", "1"},
                                          {"110", "20260101"}, {"111", "1.5"}})
                             .c_str());
    EXPECT_STREQ(c.currency_code, "EUR");
    EXPECT_STREQ(c.currency_name, "Euro");
    EXPECT_EQ(c.unit, 1);
    EXPECT_EQ(c.ratio_date, 20260101);
    EXPECT_DOUBLE_EQ(c.ratio, 1.5);

    LocalInfoKey l;
    ParseLocalInfoKey(&l, Supplement('Z', {{"204", "N"}, {"SUB", "ZB"}}).c_str());
    EXPECT_FALSE(l.flag);
    EXPECT_STREQ(l.sublibrary, "ZB");
    ParseLocalInfoKey(&l, Supplement('Z', {{"204", "Y"}, {"SUB", "ZW"}}).c_str());
    EXPECT_TRUE(l.flag);
    EXPECT_STREQ(l.sublibrary, "ZW");
}

} // namespace
