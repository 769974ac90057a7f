/*
 * Runs PQF queries and scan starts through the converter and compares the find text, index code,
 * adjacency flag or diagnostic with the expected string. The helpers of the fixture reduce each
 * outcome to one string, so that accepted and refused terms can share a table of cases. The tables
 * cover single terms, boolean trees, quoting and scans; separate tests cover the length limits,
 * the word split and the selection of the database. All of them rely on the fixture having
 * selected KORV and stored a set "hits" with number 7.
 */
#include "programs/z3950/rpn_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/tests/z3950_support.h"
#include "programs/z3950/z_log.h"

namespace {

// The attributes of the fixed combinations, as a client writes them.
std::string Attrs(int u, int r, int p, int s, int t, int c) {
    // The parameters follow the Bib-1 attribute types 1 to 6: use, relation, position, structure,
    // truncation, completeness. The blank at the end lets a term be appended directly.
    return "@attr 1=" + std::to_string(u) + " @attr 2=" + std::to_string(r) +
           " @attr 3=" + std::to_string(p) + " @attr 4=" + std::to_string(s) +
           " @attr 5=" + std::to_string(t) + " @attr 6=" + std::to_string(c) + " ";
}

// Puts one blank between copies and none at the ends: Repeat("w", 3) is "w w w", and a count of 0
// gives an empty string.
std::string Repeat(const std::string &word, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i ? " " : "") + word;
    return out;
}

class RpnTest : public testing::Test {
protected:
    static void SetUpTestSuite() { config = std::make_unique<ReplierConfig>(); }
    static void TearDownTestSuite() { config.reset(); }
    void SetUp() override {
        ASSERT_EQ(ZPROF_Init(&profile), 0);
        // The database comes before the set, as selecting another one forgets the sets. The
        // helpers below convert under KORV too, so "hits" stays known.
        ASSERT_EQ(ZPROF_SetBase(profile, "KORV"), 0);
        ASSERT_EQ(ZPROF_AddSet(profile, "hits", 7), 0);
    }
    void TearDown() override { ZPROF_Free(profile); }

    // The find text and the adjacency flag after a blank, or "code N".
    std::string Find(const std::string &pqf, size_t size = 500) {
        Z_RPNQuery *query = parser.query(pqf);
        if (query == nullptr) return "not PQF";
        // The buffer has exactly the size the converter is told, so a test can set the limit to
        // the byte.
        std::string text(size, '\0');
        char adjacency = '?';
        int rc = RPNC_Find(profile, text.data(), size, &adjacency, "KORV", query);
        if (rc != 0) return "code " + std::to_string(rc);
        // Goes through c_str() to stop at the terminator; the string itself still has its full
        // size, filled with zeros.
        return std::string(text.c_str()) + " " + adjacency;
    }

    std::string Scan(const std::string &pqf) {
        Z_AttributesPlusTerm *start = parser.scan(pqf);
        if (start == nullptr) return "not PQF";
        char term[250];
        // RPNC_Scan is not told this size: it must hold five characters and the terminator.
        char code[6];
        int rc = RPNC_Scan(profile, term, sizeof term, code, "KORV", start);
        if (rc != 0) return "code " + std::to_string(rc);
        return std::string(code) + " " + term;
    }

    // A table of PQF texts and what RPNC_Find or RPNC_Scan makes of each.
    struct Case {
        std::string pqf;
        std::string result;
    };
    enum Kind { kFind, kScan };
    void ExpectAll(Kind kind, const std::vector<Case> &cases) {
        // A failed row is reported with its PQF text and the rest still run.
        for (const auto &c : cases)
            EXPECT_EQ(kind == kFind ? Find(c.pqf) : Scan(c.pqf), c.result) << c.pqf;
    }

    static std::unique_ptr<ReplierConfig> config;
    AssociationProfile *profile = nullptr;
    Pqf parser;
};
std::unique_ptr<ReplierConfig> RpnTest::config;

TEST_F(RpnTest, TermsOfTheFixedCombinations) {
    // Structure 2 takes one word, so "rome italy" gives 126. Right truncation marks only the end
    // of a phrase: "rome history*". A year is padded to four digits, 800 becoming 0800, and 3001
    // or a word gives 115. A range needs two years in rising order: 1990-2000 becomes "1990 <
    // 2000", while 2000-1990 and a lone 1990 give 126.
    const std::vector<Case> cases = {
        // words of a title, one word of them
        {Attrs(4, 3, 3, 2, 100, 1) + "rome", "WTI=(rome) N"},
        {Attrs(4, 3, 3, 2, 100, 1) + "\"rome italy\"", "code 126"},
        {Attrs(4, 3, 3, 2, 1, 1) + "rom", "WTI=(rom*) N"},
        // an author as a phrase: complete field only
        {Attrs(1003, 3, 1, 1, 100, 3) + "\"smith john\"", "PAU=(smith john) N"},
        {Attrs(1003, 3, 1, 1, 100, 1) + "\"smith john\"", "code 123"},
        {Attrs(21, 3, 1, 1, 1, 1) + "\"rome history\"", "PSU=(rome history*) N"},
        {Attrs(1003, 3, 3, 101, 100, 1) + "\"smith john\"", "WAU=(smith john) Y"},
        {Attrs(1007, 3, 1, 1, 100, 1) + "0-19-1", "code 123"},
        // date of publication: a year compared, and a range
        {Attrs(31, 4, 1, 4, 100, 1) + "1990", "WYR=( >= 1990) N"},
        {Attrs(31, 1, 1, 4, 100, 1) + "800", "WYR=( < 0800) N"},
        {Attrs(31, 4, 1, 4, 100, 1) + "3001", "code 115"},
        {Attrs(31, 4, 1, 4, 100, 1) + "soon", "code 115"},
        {Attrs(31, 104, 3, 4, 100, 1) + "1990-2000", "WYR=(1990 < 2000) N"},
        {Attrs(31, 104, 3, 4, 100, 1) + "2000-1990", "code 126"},
        {Attrs(31, 104, 3, 4, 100, 1) + "1990", "code 126"},
    };
    ExpectAll(kFind, cases);
}

TEST_F(RpnTest, TermsOfTheGeneralRules) {
    // Two kinds of refusal appear. A value that an attribute does not take gives that attribute's
    // own code, such as 117 for relation 7 or 119 for position 2. Values taken one by one that do
    // not go together give 123, such as a phrase with structure 6. Several words without a
    // structure are truncated one by one, whereas a single word stays bare. A term of blanks has
    // no words and gives 100, like an empty one.
    const std::vector<Case> cases = {
        // only the use attribute: structure 6 for several words, each quoted, joined by AND
        {"@attr 1=4 \"rome italy history\"", "WTI=(\"rome\" AND \"italy\" AND \"history\") N"},
        {"@attr 1=4 @attr 5=1 \"rome italy history\"",
         "WTI=(\"rome*\" AND \"italy*\" AND \"history*\") N"},
        {"@attr 1=4 @attr 5=2 \"rome italy\"", "WTI=(\"*rome\" AND \"*italy\") N"},
        {"@attr 1=4 rome", "WTI=(rome) N"},
        {"@attr 1=4 @attr 5=2 rome", "WTI=(*rome) N"},
        {"rome", "WRD=(rome) N"}, // no use attribute: any
        // structure 1 asks for adjacent words; position 1 or completeness 3 a phrase
        {"@attr 1=4 @attr 4=1 \"rome italy\"", "WTI=(rome italy) Y"},
        {"@attr 1=4 @attr 6=3 \"rome italy\"", "PTI=(rome italy) Y"},
        {"@attr 1=4 @attr 3=1 @attr 5=2 rome", "code 123"}, // phrase with left truncation
        {"@attr 1=4 @attr 6=3 @attr 4=6 \"rome italy\"", "code 123"},
        // relations, positions and the other attributes out of range
        {"@attr 1=4 @attr 2=2 rome", "code 123"},
        {"@attr 1=4 @attr 2=7 rome", "code 117"},
        {"@attr 1=4 @attr 3=2 rome", "code 119"},
        {"@attr 1=4 @attr 4=3 rome", "code 118"},
        {"@attr 1=4 @attr 5=3 rome", "code 120"},
        {"@attr 1=4 @attr 6=2 rome", "code 122"},
        {"@attr 1=0 rome", "code 114"},
        {"@attr 1=4 @attr 2=0 rome", "code 117"},
        {"@attr 1=9999 rome", "code 123"}, // no index code for it
        {"@attr 1=4 @term string rome", "code 229"},
        {"@attr 1=4 \"\"", "code 100"},
        {"@attr 1=4 \"   \"", "code 100"},
    };
    ExpectAll(kFind, cases);
}

TEST_F(RpnTest, BooleanNodesAndResultSets) {
    // A result set is written to the right of AND and OR even when the query names it first: "@and
    // @set hits" with rome gives "WTI=(rome) AND SET=7". Order does not matter to those two
    // operators, but it does to NOT, so there the set stays on the left. The find text has one
    // adjacency flag for all its operands: in the last row a single operand with structure 1 turns
    // it to Y, although "c" did not ask for it.
    const std::vector<Case> cases = {
        {"@or @and @attr 1=4 rome @attr 1=1003 caesar @attr 1=21 history",
         "(WTI=(rome) AND WAU=(caesar)) OR WSU=(history) N"},
        {"@and a @or b @not c d", "WRD=(a) AND (WRD=(b) OR (WRD=(c) NOT WRD=(d))) N"},
        {"@and @set hits @attr 1=4 rome", "WTI=(rome) AND SET=7 N"},
        {"@or @attr 1=4 rome @set hits", "WTI=(rome) OR SET=7 N"},
        {"@not @set hits @attr 1=4 rome", "SET=7 NOT WTI=(rome) N"},
        {"@and x @or @set hits y", "WRD=(x) AND (WRD=(y) OR SET=7) N"},
        {"@set hits", "SET=7 N"},
        {"@and @set nosuch @attr 1=4 rome", "code 30"},
        {"@prox 0 1 0 2 k 2 a b", "code 108"},
        {"@and @attr 1=4 @attr 4=1 \"a b\" c", "WTI=(a b) AND WRD=(c) Y"},
    };
    ExpectAll(kFind, cases);
}

// Words that Server would read as find syntax are searched for, never obeyed.
TEST_F(RpnTest, WordsOfTheFindSyntaxAreQuoted) {
    // The truncation sign goes inside the quotes, as in "x>*". Operator words are matched as whole
    // words, so "not" is quoted and "nothing" is not. PQF needs a backslash before an inner quote;
    // the term itself is say"hi, and its quote comes out doubled.
    const std::vector<Case> cases = {
        {Attrs(1003, 3, 1, 1, 100, 3) + "\"a) OR SET=1\"", "PAU=(\"a) OR SET=1\") N"},
        {Attrs(4, 3, 3, 2, 100, 1) + "\"x)\"", "WTI=(\"x)\") N"},
        {Attrs(4, 3, 3, 2, 1, 1) + "\"x>\"", "WTI=(\"x>*\") N"},
        {"@attr 1=4 @attr 4=1 \"war and peace\"", "WTI=(\"war and peace\") Y"},
        {"@attr 1=4 @attr 4=1 \"1 < 2\"", "WTI=(\"1 < 2\") Y"},
        {"@attr 1=4 @attr 4=2 not", "WTI=(\"not\") N"},
        {"@attr 1=4 @attr 4=2 nothing", "WTI=(nothing) N"},
        {"@attr 1=4 @attr 4=2 \"say\\\"hi\"", "WTI=(\"say\"\"hi\") N"},
        {"@attr 1=4 \"a\\\"b c\"", "WTI=(\"a\"\"b\" AND \"c\") N"},
    };
    ExpectAll(kFind, cases);
}

TEST_F(RpnTest, LongTermsAreCutWithAWarningAndLongFindTextsRefused) {
    LogFile log;
    ZLOG_Init(ZLOG_DEFAULT_MASK, log.path().c_str());
    // a 99th character of a word, and a 101st word
    EXPECT_EQ(Find("@attr 1=4 " + std::string(99, 'a')), "WTI=(" + std::string(98, 'a') + ") N");
    EXPECT_EQ(Find(Attrs(4, 3, 1, 1, 100, 3) + "\"" + Repeat("w", 101) + "\""),
              "PTI=(" + Repeat("w", 100) + ") N");
    std::string text = log.text();
    EXPECT_NE(text.find("[warn] String too long\n"), std::string::npos);
    // The search starts inside the first warning, past its beginning, so only a second warning can
    // match: one for the long word and one for the surplus word.
    EXPECT_NE(text.find("[warn] String too long\n", text.find("too long") + 1), std::string::npos);

    // The find text fits the caller's size or is refused: never cut.
    EXPECT_EQ(Find("@attr 1=4 rome", 11), "WTI=(rome) N");
    // The size counts the terminator: "WTI=(rome)" has ten characters and needs 11 bytes.
    EXPECT_EQ(Find("@attr 1=4 rome", 10), "code 11");
    std::string many = "@attr 1=4 rome";
    // Makes 41 operands of ten characters and 40 times " OR ", which is 410 + 160 = 570 characters
    // even before the parentheses, too many for the 500 bytes of the default size.
    for (int i = 0; i < 40; ++i)
        many = "@or @attr 1=4 rome " + many;
    EXPECT_EQ(Find(many), "code 11");
    // joined words over 990 characters, and a term over 999 bytes
    EXPECT_EQ(Find("@attr 1=4 " + std::string(1000, 'c'), 5000), "code 11");
    // The term has 899 bytes and is taken, but joined with AND each word gains two quotes: 100 *
    // 10 + 99 * 5 = 1495 characters, over the limit of 990.
    EXPECT_EQ(Find("@attr 1=4 \"" + Repeat(std::string(8, 'b'), 100) + "\"", 5000), "code 11");
    // As a term this is just short enough, 900 letters and 99 blanks making 999 bytes; the joined
    // value of the same length is over 990.
    EXPECT_EQ(Find("@attr 1=4 @attr 4=1 \"" + Repeat(std::string(9, 'b'), 100) + "\"", 5000),
              "code 11");
    // 110 words of eight letters with their blanks come to 989 characters, inside both limits even
    // before the split keeps only 100 words. Only the start is compared.
    EXPECT_EQ(
        Find("@attr 1=4 @attr 4=1 \"" + Repeat(std::string(8, 'b'), 110) + "\"", 5000).substr(0, 6),
        "WTI=(b");
}

TEST_F(RpnTest, SplitWordsKeepsTheWordsBeforeALimit) {
    // Blanks at the ends or in a row make no empty words.
    EXPECT_EQ(RPNC_SplitWords("  a  bc d "), (std::vector<std::string>{"a", "bc", "d"}));
    // The two letters past the limit are dropped and do not start a second word.
    EXPECT_EQ(RPNC_SplitWords(std::string(100, 'x')),
              std::vector<std::string>{std::string(98, 'x')});
    EXPECT_EQ(RPNC_SplitWords(Repeat("y", 100) + " z").size(), 100u);
    // Blanks after the hundredth word add nothing to the list.
    EXPECT_EQ(RPNC_SplitWords(Repeat("y", 100) + "   ").size(), 100u);
    EXPECT_TRUE(RPNC_SplitWords("").empty());
}

TEST_F(RpnTest, ScanTerms) {
    // Scan is stricter than find: a missing use attribute gives 123 instead of the index WRD, and
    // structure 6 or truncation 1 is refused. Without completeness, structure 2 picks the word
    // index WTI, and otherwise title terms go to the phrase index PTI. Completeness must agree
    // with the structure: 3 with structure 2, or 1 with structure 1, gives 123. The word index
    // takes one word, so "rome italy" gives 126 there. The term is sent without parentheses.
    const std::vector<Case> cases = {
        {"@attr 1=4 @attr 3=1 @attr 4=1 \"rome italy\"", "PTI rome italy"},
        {"@attr 1=1002 @attr 3=3 @attr 4=2 smith", "NAME smith"},
        {"@attr 1=1002 @attr 3=1 @attr 4=1 @attr 2=7 smith", "PNA smith"},
        {"@attr 1=4 @attr 3=2 rome", "code 119"},
        {"@attr 1=4 @attr 3=3 rome", "code 119"},
        {"@attr 1=4 rome", "PTI rome"}, // without completeness, words only for structure 2
        {"@attr 1=4 @attr 4=2 rome", "WTI rome"},
        {"@attr 1=4 @attr 6=3 rome", "PTI rome"},
        {"@attr 1=4 @attr 6=1 @attr 4=1 rome", "code 123"},
        {"@attr 1=4 @attr 6=3 @attr 4=2 rome", "code 123"},
        {"@attr 1=4 @attr 4=2 \"rome italy\"", "code 126"},
        {"@attr 1=4 @attr 2=2 rome", "code 117"},
        {"@attr 1=4 @attr 4=6 rome", "code 118"},
        {"@attr 1=4 @attr 5=1 rome", "code 120"},
        {"@attr 1=4 @attr 6=2 rome", "code 122"},
        {"rome", "code 123"},
        {"@attr 1=9999 rome", "code 123"},
        {"@attr 1=4 @term numeric 5", "code 229"},
    };
    ExpectAll(kScan, cases);
}

TEST_F(RpnTest, TheDatabaseIsSelectedFirst) {
    Z_RPNQuery *query = parser.query("@attr 1=4 rome");
    // Both outputs start with stale values, to show that a refusal at the selection still empties
    // the text and sets the flag to N.
    char text[500] = "left over";
    char adjacency = '?';
    EXPECT_EQ(RPNC_Find(profile, text, sizeof text, &adjacency, "NOWHERE", query), 235);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(adjacency, 'N');
    // The same parsed query is converted again, now under a database that exists, so the refusal
    // came from the selection and not from the query.
    EXPECT_EQ(RPNC_Find(profile, text, sizeof text, &adjacency, "OTHER", query), 0);
    EXPECT_STREQ(text, "WTI=(rome)");
    char code[6];
    // This is the profile's first selection of NORULES, so the 109 of the selection comes through
    // as the result of the scan.
    EXPECT_EQ(RPNC_Scan(profile, text, sizeof text, code, "NORULES", parser.scan("@attr 1=4 rome")),
              109);
}

} // namespace
