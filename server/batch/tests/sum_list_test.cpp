// Sum lists: columns, growth, the cut key, the sort order and the totals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "server/batch/sum_list.h"

namespace {

// Drives two keyed lists, one with counters only and one with counters and amounts, through
// adding, growing, sorting, summing and freeing. Each fixture struct initialises its list on
// construction and frees it on destruction, so a test that an ASSERT ends early still releases its
// entries. The tests read count, capacity and entries directly, so they depend on the lists'
// layout as well as on their functions.
struct Counts {
    KeySumList list{};
    Counts() { EXPECT_EQ(SLIST_Init(&list), 0); }
    ~Counts() { SLIST_Free(&list); }
};
struct Amounts {
    KeyAmountList list{};
    Amounts() { EXPECT_EQ(SDLIST_Init(&list), 0); }
    ~Amounts() { SDLIST_Free(&list); }
};

// Columns run from 0 to 9. The count staying 0 shows that a refused column leaves no empty entry
// behind for its key.
TEST(SumList, ColumnTenIsRefusedAndAddsNothing) {
    Counts c;
    EXPECT_EQ(SLIST_AddValue(&c.list, "A", 10, 1), SLIST_E_COLUMN);
    EXPECT_EQ(SLIST_AddValue(&c.list, "A", -1, 1), SLIST_E_COLUMN);
    EXPECT_EQ(c.list.count, 0);
    Amounts a;
    EXPECT_EQ(SDLIST_AddValue(&a.list, "A", 10, 1, 2.5), SLIST_E_COLUMN);
    EXPECT_EQ(a.list.count, 0);
    EXPECT_EQ(SLIST_AddValue(&c.list, "A", 9, 4), 0);
    EXPECT_EQ(c.list.entries[0].counters[9], 4);
}

TEST(SumList, TheEleventhKeyGrowsTheListOnceAndIsFoundAgain) {
    Counts c;
    EXPECT_EQ(c.list.capacity, 10);
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(SLIST_AddValue(&c.list, ("K" + std::to_string(i)).c_str(), 0, 1), 0);
    EXPECT_EQ(c.list.count, 11);
    EXPECT_EQ(c.list.capacity, 20);
    ASSERT_EQ(SLIST_AddValue(&c.list, "K10", 3, 5), 0);
    EXPECT_EQ(c.list.count, 11);
    EXPECT_EQ(std::string(c.list.entries[10].key), "K10");
    EXPECT_EQ(c.list.entries[10].counters[0], 1);
    EXPECT_EQ(c.list.entries[10].counters[3], 5);
}

TEST(SumList, AKeyCountsAsItsFirst31Characters) {
    Amounts a;
    // The two keys differ only from the 32nd character on, so both adds land in one entry: 2 + 3 =
    // 5 and 1.5 + 2.0 = 3.5.
    std::string key40(40, 'x'), other40 = std::string(31, 'x') + "yyyyyyyyy";
    ASSERT_EQ(SDLIST_AddValue(&a.list, key40.c_str(), 1, 2, 1.5), 0);
    ASSERT_EQ(SDLIST_AddValue(&a.list, other40.c_str(), 1, 3, 2.0), 0);
    ASSERT_EQ(a.list.count, 1);
    EXPECT_EQ(std::string(a.list.entries[0].key), std::string(31, 'x'));
    EXPECT_EQ(a.list.entries[0].counters[1], 5);
    EXPECT_DOUBLE_EQ(a.list.entries[0].amounts[1], 3.5);
}

TEST(SumList, SortsByUnsignedKeyBytes) {
    Counts c;
    // As a signed char \xE4 would be negative and sort first; as an unsigned byte it comes last.
    // A10 precedes A9 because the bytes '1' and '9' decide, not the numbers.
    for (const char *k : {"B", "A10", "A9", "\xE4", "-"}) ASSERT_EQ(SLIST_AddValue(&c.list, k, 0, 1), 0);
    ASSERT_EQ(SLIST_Sort(&c.list), 0);
    std::vector<std::string> order;
    for (int i = 0; i < c.list.count; ++i) order.emplace_back(c.list.entries[i].key);
    EXPECT_EQ(order, (std::vector<std::string>{"-", "A10", "A9", "B", "\xE4"}));
}

TEST(SumList, TotalsOfEmptyAndFilledLists) {
    Counts c;
    KeySumEntry total;
    // The fill pattern makes sure that the zeros checked below were written by the sum itself,
    // even for an empty list.
    std::memset(&total, 0x55, sizeof total);
    SLIST_Sum(&c.list, &total);
    EXPECT_EQ(total.key[0], '\0');
    for (int32_t v : total.counters) EXPECT_EQ(v, 0);
    Amounts a;
    KeyAmountEntry atotal;
    std::memset(&atotal, 0x55, sizeof atotal);
    SDLIST_AddValue(&a.list, "x", 0, 1, 10.25);
    SDLIST_AddValue(&a.list, "y", 0, 2, 5.0);
    SDLIST_AddValue(&a.list, "y", 2, 7, -1.0);
    SDLIST_Sum(&a.list, &atotal);
    EXPECT_EQ(atotal.key[0], '\0');
    EXPECT_EQ(atotal.counters[0], 3);
    EXPECT_EQ(atotal.counters[2], 7);
    EXPECT_EQ(atotal.counters[1], 0);
    EXPECT_DOUBLE_EQ(atotal.amounts[0], 15.25);
    EXPECT_DOUBLE_EQ(atotal.amounts[2], -1.0);
}

TEST(SumList, TenThousandKeysAreCountedSortedAndFreed) {
    Counts c;
    constexpr int n = 10000;
    // Keys go in descending, so the sort has work to do. The second round must find every key
    // again, which leaves each with 2 in its column.
    for (int round = 0; round < 2; ++round)
        for (int i = n - 1; i >= 0; --i) {
            char key[16];
            std::snprintf(key, sizeof key, "%06d", i);
            ASSERT_EQ(SLIST_AddValue(&c.list, key, i % 10, 1), 0);
        }
    ASSERT_EQ(c.list.count, n);
    // Doubling from 10 would end at 10240; this exact value requires growth that lands on 10000.
    EXPECT_EQ(c.list.capacity, n);
    ASSERT_EQ(SLIST_Sort(&c.list), 0);
    for (int i = 0; i < n; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%06d", i);
        ASSERT_EQ(std::string(c.list.entries[i].key), key);
        ASSERT_EQ(c.list.entries[i].counters[i % 10], 2);
    }
    KeySumEntry total;
    SLIST_Sum(&c.list, &total);
    for (int32_t v : total.counters) EXPECT_EQ(v, 2 * n / 10);
    SLIST_Free(&c.list);
    EXPECT_EQ(c.list.count, 0);
    EXPECT_EQ(c.list.capacity, 0);
    EXPECT_EQ(c.list.entries, nullptr);
    // A freed list can be initialised again, and the destructor of c then frees that new one.
    EXPECT_EQ(SLIST_Init(&c.list), 0);
    EXPECT_EQ(c.list.capacity, 10);
}

} // namespace
