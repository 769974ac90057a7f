// Id lists: growth, ordering, marks and the set operations.
#include "server/foundation/lst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "server/foundation/mem.h"

namespace {

using Ids = std::vector<int32_t>;

// An id list that frees itself at the end of a test.
struct List {
    // An all-zero list with a null pointer is a valid start: the first put gives it slots, so a
    // test need not call LST_Alloc.
    IdList l{0, 0, nullptr};
    explicit List(const Ids &ids = {}) {
        // EXPECT is used because the ASSERT macros return from the function they stand in, which a
        // constructor does not allow.
        for (int32_t id : ids)
            EXPECT_EQ(LST_Put(&l, id), 0);
    }
    // Tests that free the list themselves reach this call with a null pointer and zero counts, so
    // LST_Free has to accept a list that is already freed.
    ~List() { LST_Free(&l); }
    // Copies the used slots, so a result stays valid after the list grows or is freed. A list
    // without slots gives an empty range, as null plus 0 is still null.
    Ids ids() const { return Ids(l.ids, l.ids + l.count); }
};

class LstTest : public ::testing::Test {
protected:
    // The failure setting outlives a test body. Setting it to 0 here keeps a count left armed, for
    // instance after an early return from an ASSERT, from failing allocations in the next test.
    void TearDown() override { MEM_TestFailAlloc(0); }
};

TEST_F(LstTest, AllocFreeExpandClear) {
    List a;
    // A size of 0 asks for the default of 500 slots, while any other size here is taken exactly,
    // as the 7 below.
    ASSERT_EQ(LST_Alloc(&a.l, 0), 0);
    EXPECT_EQ(a.l.capacity, 500);
    EXPECT_EQ(a.l.count, 0u);
    LST_Free(&a.l);
    ASSERT_EQ(LST_Alloc(&a.l, 7), 0);
    EXPECT_EQ(a.l.capacity, 7);
    for (int32_t id : {3, 2, 1})
        LST_Put(&a.l, id);

    // An increment of 0 means 100 more slots, so 7 becomes 107. The explicit 13 then gives 120.
    ASSERT_EQ(LST_Expand(&a.l, 0), 0);
    EXPECT_EQ(a.l.capacity, 107);
    ASSERT_EQ(LST_Expand(&a.l, 13), 0);
    EXPECT_EQ(a.l.capacity, 120);
    EXPECT_EQ(a.ids(), (Ids{3, 2, 1}));

    // Clearing resets the count alone; the 120 slots stay for reuse.
    EXPECT_EQ(LST_Clear(&a.l), &a.l);
    EXPECT_EQ(a.l.count, 0u);
    EXPECT_EQ(a.l.capacity, 120);

    EXPECT_EQ(LST_Free(&a.l), &a.l);
    EXPECT_EQ(a.l.capacity, 0);
    EXPECT_EQ(a.l.count, 0u);
    EXPECT_EQ(a.l.ids, nullptr);
}

TEST_F(LstTest, PutGrowsByAHundredSlotsAndGetChecksTheIndex) {
    List a;
    ASSERT_EQ(LST_Alloc(&a.l, 2), 0);
    LST_Put(&a.l, 10);
    LST_Put(&a.l, 20);
    // Both slots are taken, so this third put has to grow the list first: 2 + 100 = 102.
    ASSERT_EQ(LST_Put(&a.l, 30), 0);
    EXPECT_EQ(a.l.capacity, 102);

    int32_t id = 0;
    EXPECT_EQ(LST_Get(&a.l, 2, &id), 0);
    EXPECT_EQ(id, 30);
    // A value that is not in the list shows that a failed get leaves the output untouched.
    id = 99;
    EXPECT_EQ(LST_Get(&a.l, 3, &id), -1); // index equal to the count
    EXPECT_EQ(id, 99);

    // A freed list gets 100 slots from the next put.
    LST_Free(&a.l);
    ASSERT_EQ(LST_Put(&a.l, 5), 0);
    EXPECT_EQ(a.l.capacity, 100);
    EXPECT_EQ(a.ids(), (Ids{5}));
}

TEST_F(LstTest, FailedGrowthLeavesTheListAsItWas) {
    List a;
    MEM_TestFailAlloc(1);
    EXPECT_EQ(LST_Alloc(&a.l, 10), -1);
    EXPECT_EQ(a.l.capacity, 0);
    EXPECT_EQ(a.l.count, 0u);

    // The armed failure hits one allocation only, so the same list can be allocated normally
    // straight afterwards.
    ASSERT_EQ(LST_Alloc(&a.l, 2), 0);
    LST_Put(&a.l, 8);
    LST_Put(&a.l, 4);
    // Kept to show that a failed growth leaves the old block in place, not just equal contents.
    int32_t *slots = a.l.ids;
    MEM_TestFailAlloc(1);
    EXPECT_EQ(LST_Expand(&a.l, 50), -1);
    // Armed again because the failed expand used up the first failure. The list is full at 2 of 2,
    // so the put must allocate and reports -1.
    MEM_TestFailAlloc(1);
    EXPECT_EQ(LST_Put(&a.l, 2), -1);
    EXPECT_EQ(a.l.ids, slots);
    EXPECT_EQ(a.l.capacity, 2);
    EXPECT_EQ(a.ids(), (Ids{8, 4}));
}

TEST_F(LstTest, SortGivesDescendingIdsWithoutDuplicates) {
    struct Row {
        Ids in, out;
    };
    const std::vector<Row> rows = {
        {{3, 7, 3, 1, 7}, {7, 3, 1}},
        {{}, {}},
        {{5}, {5}},
        {{5, 5}, {5}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{9, 9, 9, 8, 8, 1, 1}, {9, 8, 1}},
        {{-3, 4, 0, -3}, {4, 0, -3}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.in));
        List a(r.in);
        EXPECT_EQ(LST_Sort(&a.l), &a.l);
        EXPECT_EQ(a.ids(), r.out);
    }

    // Random lists against an independent sort.
    std::mt19937 rng(42);
    for (int round = 0; round < 50; ++round) {
        // Up to 299 ids drawn from only 200 values make repeats common, and lengths of 0 can occur
        // too.
        Ids in(rng() % 300);
        for (int32_t &id : in)
            id = static_cast<int32_t>(rng() % 200);
        Ids want = in;
        std::sort(want.begin(), want.end(), std::greater<>());
        // std::unique drops only neighbouring repeats, so it has to follow the sort.
        want.erase(std::unique(want.begin(), want.end()), want.end());
        List a(in);
        LST_Sort(&a.l);
        ASSERT_EQ(a.ids(), want);
    }
}

TEST_F(LstTest, AscendingReverseAndSwap) {
    // The two extremes catch a comparison done by subtraction, which would overflow. The double 5
    // shows that this order keeps duplicates, unlike LST_Sort.
    List a({5, -2, 9, 5, INT32_MIN, INT32_MAX});
    EXPECT_EQ(LST_Ascending(&a.l), &a.l);
    EXPECT_EQ(a.ids(), (Ids{INT32_MIN, -2, 5, 5, 9, INT32_MAX}));
    EXPECT_EQ(LST_Reverse(&a.l), &a.l);
    EXPECT_EQ(a.ids(), (Ids{INT32_MAX, 9, 5, 5, -2, INT32_MIN}));

    List b({1, 2, 3});
    int32_t capA = a.l.capacity;
    EXPECT_EQ(LST_Swap(&a.l, &b.l), &a.l);
    EXPECT_EQ(a.ids(), (Ids{1, 2, 3}));
    EXPECT_EQ(b.ids(), (Ids{INT32_MAX, 9, 5, 5, -2, INT32_MIN}));
    // Swapping exchanges the capacity along with the slots and count; otherwise a list would
    // misjudge the size of the block it now holds.
    EXPECT_EQ(b.l.capacity, capA);

    List empty;
    LST_Reverse(&empty.l);
    LST_Ascending(&empty.l);
    EXPECT_TRUE(empty.ids().empty());
}

TEST_F(LstTest, CompressKeepsMarksAndRemoveKeepsUnmarked) {
    // One input with both results. A negative id is a marked one: compressing {5, -4, 0, -2, 1}
    // keeps the marked ids with the sign removed, {4, 2}, and removing keeps the positive ones,
    // {5, 1}. A 0 ends up in neither.
    struct Row {
        Ids in, compressed, removed;
    };
    const std::vector<Row> rows = {
        {{5, -4, 0, -2, 1}, {4, 2}, {5, 1}},
        {{}, {}, {}},
        {{-1, -2}, {1, 2}, {}},
        {{3, 0}, {}, {3}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.in));
        // Two copies are needed because both calls change their list in place.
        List c(r.in), m(r.in);
        EXPECT_EQ(LST_Compress(&c.l), &c.l);
        EXPECT_EQ(c.ids(), r.compressed);
        EXPECT_EQ(LST_Remove(&m.l), &m.l);
        EXPECT_EQ(m.ids(), r.removed);
    }
}

TEST_F(LstTest, BoolCombinesSortedLists) {
    struct Row {
        Ids a, b;
        char op;
        Ids out;
    };
    // Both inputs descend without duplicates. 'A' and 'U' give the common ids, 'N' the ids of a
    // that are not in b, and 'O' the union. For 'N', 7 and 3 are also in b, which leaves {9, 5};
    // with the operands exchanged it is {8, 2}.
    const Ids a{9, 7, 5, 3}, b{8, 7, 3, 2};
    const std::vector<Row> rows = {
        {a, b, 'A', {7, 3}},
        {a, b, 'U', {7, 3}},
        {a, b, 'N', {9, 5}},
        {a, b, 'O', {9, 8, 7, 5, 3, 2}},
        {a, b, '?', {9, 8, 7, 5, 3, 2}}, // any other letter is a union
        {a, {}, 'A', {}},
        {a, {}, 'N', a},
        {a, {}, 'O', a},
        {{}, b, 'O', b},
        {{}, b, 'N', {}},
        {b, a, 'N', {8, 2}},
        {{10, 1}, {20, 15, 5}, 'O', {20, 15, 10, 5, 1}},
        {{3, 2, 1}, {3, 2, 1}, 'N', {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(r.a) << " " << r.op << " "
                                        << testing::PrintToString(r.b));
        List la(r.a), lb(r.b), res({42, 43}); // the result list is emptied first
        EXPECT_EQ(LST_Bool(&res.l, &la.l, &lb.l, r.op), 0);
        EXPECT_EQ(res.ids(), r.out);
    }
}

TEST_F(LstTest, BoolAgreesWithIndependentSetOperations) {
    std::mt19937 rng(7);
    // Produces what LST_Bool takes as input here: descending ids without repeats, all from 1 to
    // 500, so no zeros or marks.
    auto randomSet = [&rng] {
        Ids v(rng() % 400);
        for (int32_t &id : v)
            id = static_cast<int32_t>(1 + rng() % 500);
        std::sort(v.begin(), v.end(), std::greater<>());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    for (int round = 0; round < 40; ++round) {
        Ids x = randomSet(), y = randomSet();
        // One result list serves all three operations, so each call must also discard the ids of
        // the one before.
        List la(x), lb(y), res;
        Ids want;
        // The standard set algorithms need the comparison their inputs were sorted by, hence
        // std::greater for descending ids.
        std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want),
                              std::greater<>());
        ASSERT_EQ(LST_Bool(&res.l, &la.l, &lb.l, 'A'), 0);
        ASSERT_EQ(res.ids(), want);
        // The back inserter appends, so the earlier expectation has to go first.
        want.clear();
        std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want),
                            std::greater<>());
        ASSERT_EQ(LST_Bool(&res.l, &la.l, &lb.l, 'N'), 0);
        ASSERT_EQ(res.ids(), want);
        want.clear();
        std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(want),
                       std::greater<>());
        ASSERT_EQ(LST_Bool(&res.l, &la.l, &lb.l, 'O'), 0);
        ASSERT_EQ(res.ids(), want);
    }
}

TEST_F(LstTest, BoolOfAShortAndALongListSkipsAndAgrees) {
    // Lengths far apart take the skipping path; both orders, matches at the ends included.
    struct Case {
        // Numbers of draws, not final lengths: repeats are dropped, so 64 draws from 1 to 64
        // usually leave fewer ids.
        size_t shortLen, longLen;
        int32_t range;
    } cases[] = {{1, 5000, 6000}, {7, 20000, 20000}, {40, 100000, 400000}, {3, 64, 64}};
    std::mt19937 rng(11);
    auto randomSet = [&rng](size_t n, int32_t range) {
        Ids v(n);
        for (int32_t &id : v) id = static_cast<int32_t>(1 + rng() % range);
        std::sort(v.begin(), v.end(), std::greater<>());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    for (const Case &c : cases) {
        Ids small = randomSet(c.shortLen, c.range), large = randomSet(c.longLen, c.range);
        // Adds the lowest id of the long list, so there is a match at its very end.
        small.push_back(large.back());
        // One above the highest id of the long list, so the short list starts with an id that has
        // no match.
        small.insert(small.begin(), large.front() + 1);
        // The appended id may be out of order or already present, so order and uniqueness are
        // restored before the lists are built.
        std::sort(small.begin(), small.end(), std::greater<>());
        small.erase(std::unique(small.begin(), small.end()), small.end());
        // The order matters for 'N': short minus long leaves a few ids at most, long minus short
        // nearly the whole long list.
        for (bool swapped : {false, true}) {
            const Ids &x = swapped ? large : small, &y = swapped ? small : large;
            List la(x), lb(y), res;
            for (char op : {'A', 'N'}) {
                Ids want;
                if (op == 'A')
                    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(),
                                          std::back_inserter(want), std::greater<>());
                else
                    std::set_difference(x.begin(), x.end(), y.begin(), y.end(),
                                        std::back_inserter(want), std::greater<>());
                ASSERT_EQ(LST_Bool(&res.l, &la.l, &lb.l, op), 0);
                EXPECT_EQ(res.ids(), want) << op << " of " << x.size() << " and " << y.size();
            }
        }
    }
}

TEST_F(LstTest, BoolOfLongListsOfAboutEqualLengthAgrees) {
    // Long lists of lengths within the skipping ratio: dense ones go through the bits of one
    // list, sparse ones and ones with marked ids are merged; all agree with the set operations.
    struct Case {
        size_t aLen, bLen;
        int32_t low, range; // ids drawn from low .. low + range - 1
    } cases[] = {
        {5000, 5000, 1, 8000},                  // dense, much overlap
        {20000, 3000, 1, 1000000},              // the longer first
        {600, 9000, 16777000, 20000},           // ids near the top of the record numbers
        {1000, 1000, INT32_MAX - 4000, 4000},   // at the top of the id range
        {2000, 2000, 1, 2000000000},            // too sparse for bits: merged
        {3000, 3000, -1500, 6000},              // marked (negative) ids and 0: merged
    };
    std::mt19937 rng(13);
    auto randomSet = [&rng](size_t n, int32_t low, int32_t range) {
        Ids v(n);
        // The offset is added in 64 bits before narrowing. With low -1500 and range 6000 the ids
        // run from -1500 to 4499; with low INT32_MAX - 4000 and range 4000 they end at INT32_MAX -
        // 1.
        for (int32_t &id : v) id = static_cast<int32_t>(int64_t{low} + rng() % uint32_t(range));
        std::sort(v.begin(), v.end(), std::greater<>());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    for (const Case &c : cases) {
        const Ids x = randomSet(c.aLen, c.low, c.range), y = randomSet(c.bLen, c.low, c.range);
        for (bool swapped : {false, true}) {
            const Ids &p = swapped ? y : x, &q = swapped ? x : y;
            List la(p), lb(q);
            // 'U' is expected to match 'A' on these paths as well, so both share the intersection
            // below.
            for (char op : {'A', 'U', 'N'}) {
                SCOPED_TRACE(testing::Message() << p.size() << " " << op << " " << q.size()
                                                << " from " << c.low);
                Ids want;
                if (op == 'N')
                    std::set_difference(p.begin(), p.end(), q.begin(), q.end(),
                                        std::back_inserter(want), std::greater<>());
                else
                    std::set_intersection(p.begin(), p.end(), q.begin(), q.end(),
                                          std::back_inserter(want), std::greater<>());
                List res({42}); // a result list with slots too few for the answer
                ASSERT_EQ(LST_Bool(&res.l, &la.l, &lb.l, op), 0);
                EXPECT_EQ(res.ids(), want);
            }
        }
    }
}

TEST_F(LstTest, BoolFailureKeepsWhatWasAppended) {
    // 250 ids exceed the 100 slots of a first put, so copying them takes more than one allocation.
    Ids big;
    for (int32_t id = 250; id > 0; --id)
        big.push_back(id);
    List a(big), b, res;
    // The first 100 slots come with the first put; the next growth fails.
    MEM_TestFailAlloc(2);
    // The union with an empty list appends the ids of a in order. The first allocation holds 250
    // down to 151; the put of 150 needs the second, which fails, and the call returns -1 with
    // those 100 ids left in the result.
    EXPECT_EQ(LST_Bool(&res.l, &a.l, &b.l, 'O'), -1);
    EXPECT_EQ(res.ids(), Ids(big.begin(), big.begin() + 100));
}

} // namespace
