/*
 * Checks the profile of one association: the database selected in it, the result sets named under
 * it, the index codes and sort numbers of its rules, and its scan table. One configuration serves
 * the whole suite, while each test starts with a new profile that has no database yet. Tests that
 * ask for sets or rules therefore select a database first, and several go on to show what a
 * changed or failed selection forgets. The last test runs many profiles on one database to show
 * that its rules are shared.
 */
#include "programs/z3950/database_profiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programs/z3950/rpn_conversion.h"
#include "programs/z3950/tests/z3950_support.h"

namespace {

class ProfileTest : public testing::Test {
protected:
    static void SetUpTestSuite() { config = std::make_unique<ReplierConfig>(); }
    static void TearDownTestSuite() { config.reset(); }
    void SetUp() override { ASSERT_EQ(ZPROF_Init(&profile), 0); }
    void TearDown() override { ZPROF_Free(profile); }

    // Folds code and number into one value: a set's own number, or -30 when the lookup returns
    // anything but 0. The tests store only small positive numbers, so -30 cannot be mistaken for a
    // set.
    long setNumber(const char *name) {
        long number = -1;
        return ZPROF_GetSet(profile, name, &number, nullptr) == 0 ? number : -30;
    }

    static std::unique_ptr<ReplierConfig> config;
    AssociationProfile *profile = nullptr;
};
std::unique_ptr<ReplierConfig> ProfileTest::config;

TEST_F(ProfileTest, SelectingTheSameDatabaseKeepsItsSetsAndAnotherForgetsThem) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    EXPECT_STREQ(ZPROF_GetLibrary(profile), "KOR01");
    ASSERT_EQ(ZPROF_AddSet(profile, "default", 12), 0);
    // Selecting the current database again is no change, so set 12 stays, along with the database
    // name it was stored under.
    EXPECT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    long number = 0;
    const char *database = nullptr;
    ASSERT_EQ(ZPROF_GetSet(profile, "default", &number, &database), 0);
    EXPECT_EQ(number, 12);
    EXPECT_STREQ(database, "KORV");

    // The same library under another name is another database.
    EXPECT_EQ(ZPROF_SetBase(profile, "SAME"), 0);
    // KORV and SAME both lead to KOR01, yet the set is gone: the comparison goes by database name,
    // not by library.
    EXPECT_EQ(setNumber("default"), -30);
    ASSERT_EQ(ZPROF_AddSet(profile, "default", 13), 0);
    EXPECT_EQ(ZPROF_SetBase(profile, "OTHER"), 0);
    EXPECT_STREQ(ZPROF_GetLibrary(profile), "KOR02");
    // Coming back does not restore anything: set 13 was stored under SAME and was lost when OTHER
    // was selected.
    EXPECT_EQ(ZPROF_SetBase(profile, "SAME"), 0);
    EXPECT_EQ(setNumber("default"), -30);
}

TEST_F(ProfileTest, AnUnknownDatabaseIs235AndLeavesNoneSelected) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "s", 1), 0);
    // A failed selection does not fall back to KORV: the library becomes an empty string and set
    // "s" is forgotten.
    EXPECT_EQ(ZPROF_SetBase(profile, "NOWHERE"), 235);
    EXPECT_STREQ(ZPROF_GetLibrary(profile), "");
    EXPECT_EQ(setNumber("s"), -30);
    // 235 comes back on every try, unlike the 109 of a database without rules, which is reported
    // once.
    EXPECT_EQ(ZPROF_SetBase(profile, "NOWHERE"), 235);
    EXPECT_EQ(ZPROF_SetBase(profile, nullptr), 235);
}

TEST_F(ProfileTest, ADatabaseWithoutRulesIs109OnceAndThenSelectedWithoutIndexCodes) {
    for (const char *database : {"NORULES", "LOST"}) {
        // The first call returns 109 but still selects the database, so the second finds it
        // already current and returns 0.
        EXPECT_EQ(ZPROF_SetBase(profile, database), 109) << database;
        EXPECT_EQ(ZPROF_SetBase(profile, database), 0) << database;
        EXPECT_STREQ(ZPROF_GetUseAspect(profile, "Word", 4), "");
        Pqf pqf;
        char text[500];
        char adjacency = 0;
        // The converter selects the database itself. It is already current here, so the 109 does
        // not return and the refusal is 123, for the missing index code.
        EXPECT_EQ(RPNC_Find(profile, text, sizeof text, &adjacency, database,
                            pqf.query("@attr 1=4 rome")),
                  123);
        EXPECT_EQ(ZPROF_SortKeyByName(profile, "title"), 0);
    }
}

TEST_F(ProfileTest, AReusedSetNameTakesTheNewNumber) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "a", 1), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "b", 2), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "a", 3), 0);
    EXPECT_EQ(setNumber("a"), 3);
    // Replacing "a" leaves its neighbour alone.
    EXPECT_EQ(setNumber("b"), 2);
    EXPECT_EQ(setNumber("A"), -30); // names are exact
    EXPECT_EQ(ZPROF_AddSet(nullptr, "a", 1), 2);
}

TEST_F(ProfileTest, ADroppedNameIsUnknownAndItsNumberNoLongerTheAssociations) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "a", 4), 0);
    ASSERT_EQ(ZPROF_AddSet(profile, "b", 5), 0);
    // This lookup goes by set number instead of name, so it must follow each drop: 4 leaves with
    // "a", 5 stays with "b".
    EXPECT_TRUE(ZPROF_HasNumber(profile, 4));
    EXPECT_EQ(ZPROF_DropSet(profile, "a"), 0);
    EXPECT_EQ(setNumber("a"), -30);
    EXPECT_FALSE(ZPROF_HasNumber(profile, 4));
    EXPECT_TRUE(ZPROF_HasNumber(profile, 5));
    EXPECT_EQ(ZPROF_DropSet(profile, "a"), 30);
}

TEST_F(ProfileTest, EachProfileHasARandomSessionIdOfTwentyHexDigits) {
    AssociationProfile *other = nullptr;
    ASSERT_EQ(ZPROF_Init(&other), 0);
    std::string id = ZPROF_SessionId(profile);
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    // Twenty hex digits are 80 bits, so two profiles will not meet on one id by chance.
    EXPECT_NE(id, ZPROF_SessionId(other));
    ZPROF_Free(other);
}

TEST_F(ProfileTest, UseAspectsTakeTheLastMatchCutToFourCharacters) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    const struct {
        const char *section;
        long use;
        const char *code;
    } cases[] = {{"Word", 4, "WTI"},     {"Phrase", 4, "PTI"}, {"word", 1003, "WAU"},
                 {"Word", 1002, "NAME"}, {"Word", 9999, ""},   {"Nosuch", 4, ""}};
    // "word" finds the same section as "Word", so letter case does not count. An unknown use and
    // an unknown section both give an empty string, never null.
    for (const auto &c : cases)
        EXPECT_STREQ(ZPROF_GetUseAspect(profile, c.section, c.use), c.code)
            << c.section << " " << c.use;
}

TEST_F(ProfileTest, SortNumbersByFieldNameAndByUseAttribute) {
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    EXPECT_EQ(ZPROF_SortKeyByName(profile, "TITLE"), 2);
    EXPECT_EQ(ZPROF_SortKeyByName(profile, "Author"), 1);
    // 0 means that no sort number belongs to the name; names match in any letter case.
    EXPECT_EQ(ZPROF_SortKeyByName(profile, "date"), 0);
    Pqf pqf;
    const struct {
        const char *attributes;
        int number;
    } cases[] = {
        {"@attr 1=4 x", 2}, {"@attr 2=3 @attr 1=31 x", 3}, {"@attr 1=99 x", 0}, {"@attr 2=3 x", 0}};
    // The use attribute counts wherever it stands: in the second text it follows a relation and
    // still gives 3. An unknown use, or a list without one, gives 0.
    for (const auto &c : cases) {
        Z_RPNQuery *query = pqf.query(c.attributes);
        ASSERT_NE(query, nullptr);
        // Each text is a single term, so the root is a simple node with attributes and term. The
        // unions are read without a look at their selectors, so a boolean text must not be added
        // to this table.
        const Z_AttributeList *list =
            query->RPNStructure->u.simple->u.attributesPlusTerm->attributes;
        EXPECT_EQ(ZPROF_SortKeyByAttr(profile, list), c.number) << c.attributes;
    }
}

TEST_F(ProfileTest, TheScanTableHas200RowsOfTermBuffersAndAnEndRow) {
    ScanEntry *entries = ZPROF_ScanEntries(profile);
    for (int i = 0; i < ZPROF_SCAN_ENTRIES; ++i) {
        ASSERT_NE(entries[i].term, nullptr);
        // Writes the last byte of each buffer, at index ZPROF_SCAN_TERM, so a buffer without room
        // for the terminator would be overrun here.
        entries[i].term[ZPROF_SCAN_TERM] = '\0'; // each holds 100 characters and the end
    }
    EXPECT_EQ(entries[ZPROF_SCAN_ENTRIES].term, nullptr);
}

} // namespace

namespace {

// More associations than the foundation has parameter sets select one database: they share
// its rules, which stay until the last of them lets go, and are read again after that.
TEST_F(ProfileTest, ManyAssociationsOfOneDatabaseShareItsRules) {
    std::vector<AssociationProfile *> many(40, nullptr);
    for (auto *&p : many) {
        ASSERT_EQ(ZPROF_Init(&p), 0);
        ASSERT_EQ(ZPROF_SetBase(p, "KORV"), 0);
    }
    // Kept as a copy, because the profile that gave the pointer is freed before the comparison
    // below.
    std::string expected = ZPROF_GetUseAspect(many[0], "Word", 4);
    // Without this, two empty strings would satisfy the last comparison.
    ASSERT_FALSE(expected.empty());
    for (auto *p : many)
        ZPROF_Free(p);
    // The fixture's own profile has selected nothing, so it sees no index code even though others
    // used the rules.
    EXPECT_EQ(ZPROF_GetUseAspect(profile, "Word", 4), std::string());
    ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
    EXPECT_EQ(ZPROF_GetUseAspect(profile, "Word", 4), expected);
}

} // namespace
