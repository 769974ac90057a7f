// Query and filter parsing: the trees of typical queries (carry-over of code and relation,
// ranges, quotes, groups, set references), syntax errors and the MaxAspects limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/records/query_parser.h"

namespace {

// A value that was not set has no data pointer, and the empty literal keeps a null pointer away
// from the string constructor.
std::string text(const DataBuffer &v) {
    return std::string(v.data ? v.data : "", v.length);
}

// One list as "op{code,relation,value[<value2]}", "op(list)" or "op#set", joined by blanks.
std::string render(const QueryNode *node) {
    // The first node of a list carries the operator 'R', and each later one the operator that
    // joins it to its predecessor. Groups are rendered by recursion, so the brackets in the output
    // show the nesting of the tree and not the brackets of the query text.
    std::string out;
    for (; node != nullptr; node = node->next) {
        if (!out.empty()) out += ' ';
        out += node->op;
        if (node->kind == 'A') {
            const QueryTerm *t = node->operand.term;
            out += "{" + std::string(t->code) + "," + std::to_string(t->relation) + "," +
                   text(t->value1);
            if (t->value2.length > 0) out += "<" + text(t->value2);
            out += "}";
        } else if (node->kind == 'Q') {
            out += "(" + render(node->operand.group) + ")";
        } else if (node->kind == 'L') {
            // The node holds a pointer to its place in the set table, so the number is read
            // through it.
            out += "#" + std::to_string(*node->operand.setSlot);
        } else {
            out += "?";
        }
    }
    return out;
}

// Filter nodes have neither kinds nor groups, so following next is enough.
std::string renderFilter(const FilterNode *node) {
    std::string out;
    for (; node != nullptr; node = node->next) {
        if (!out.empty()) out += ' ';
        const FilterTerm *t = node->term;
        out += node->op + std::string("{") + t->tag;
        if (t->subfield[0] != '\0') out += "$" + std::string(t->subfield);
        out += "," + std::to_string(t->relation) + "," + text(t->value1);
        if (t->value2.length > 0) out += "<" + text(t->value2);
        out += "}";
    }
    return out;
}

// The parser fills arrays supplied by the caller, and its results point into them and into the
// query text. Keeping all four as members lets a test look at the tree after parse has returned.
// The next parse replaces them, so nodes of an earlier query must not be used after it.
class NrmTest : public ::testing::Test {
protected:
    void SetUp() override { COMM.max_aspects = 0; } // the default, 100
    void TearDown() override { COMM.max_aspects = 0; }
    int parse(const std::string &query, char mode = 'R', bool withSets = true) {
        // Assigning fresh elements clears what the last query left behind. The arrays have
        // CTX_MAX_ASPECTS places, whatever limit is set in COMM.
        nodes.assign(CTX_MAX_ASPECTS, QueryNode{});
        terms.assign(CTX_MAX_ASPECTS, QueryTerm{});
        sets.assign(CTX_MAX_ASPECTS, 0);
        // The text is copied before parsing because the values point into it, and a temporary
        // passed as query would be gone when the tree is rendered.
        source = query;
        return NRM_Request(mode, source.c_str(), nodes.data(), terms.data(),
                           withSets ? sets.data() : nullptr);
    }
    std::string source;
    std::vector<QueryNode> nodes;
    std::vector<QueryTerm> terms;
    std::vector<int32_t> sets;
};

TEST_F(NrmTest, QueriesBuildTheirTrees) {
    // The relation numbers can be read from the rows: = is 0, < is 1, <= is 2, > is 3 and >= is 4.
    // In "YEA>=1990 OR 1995 AND AUT=x" the bare 1995 takes over YEA and 4, while AUT brings its
    // own code and relation 0. "NOT <3" keeps the code and replaces just the relation. The
    // carry-over also leaves a group: b after "(TIT=a)" becomes a TIT term. "SETTLE" fails because
    // its start is taken for a set reference without a number.
    struct Row {
        const char *query;
        int rc;
        const char *tree;
    } rows[] = {
        // Carry-over of code and relation to bare values.
        {"TIT=rock and roll", 0, "R{TIT,0,rock} A{TIT,0,roll}"},
        {"TIT=\"rock and roll\"", 0, "R{TIT,0,\"rock and roll\"}"},
        {"YEA>1990 AND 2000", 0, "R{YEA,3,1990} A{YEA,3,2000}"},
        {"YEA>=1990 OR 1995 AND AUT=x", 0, "R{YEA,4,1990} O{YEA,4,1995} A{AUT,0,x}"},
        {"YEA<=5 NOT <3", 0, "R{YEA,2,5} N{YEA,1,3}"},
        {"smith", 0, "R{,0,smith}"},
        // Codes: three characters before the relation, upper-cased.
        {"aut=smith", 0, "R{AUT,0,smith}"},
        {"au=smith", 0, "R{,0,au=smith}"},
        {"TIT = x", 0, "R{TIT,0,x}"},
        {"TIT=", 0, "R{TIT,0,}"},
        // Ranges.
        {"YEA=1990 < 2000", 0, "R{YEA,0,1990<2000}"},
        {"YEA=(1990 < 2000) AND AUT=x", 0, "R{YEA,0,1990<2000} A{AUT,0,x}"},
        {"TIT=1 < 2 < 3", NRM_E_SYNTAX, ""},
        // Quotes: a doubled quote stays inside, operators in quotes are not seen.
        {"TIT=\"a \"\" or b\" AND x", 0, "R{TIT,0,\"a \"\" or b\"} A{TIT,0,x}"},
        {"TIT=\"open and", 0, "R{TIT,0,\"open and}"},
        {"AUT=\"Miller, Ann\" OR AUT=Lee", 0, "R{AUT,0,\"Miller, Ann\"} O{AUT,0,Lee}"},
        // Parenthesised values.
        {"TIT=(a b)", 0, "R{TIT,0,a b}"},
        {"TIT=(a OR b)", 0, "R{TIT,0,a} O{TIT,0,b}"},
        {"TIT=(a b)c", NRM_E_SYNTAX, ""},
        {"TIT=a)", NRM_E_SYNTAX, ""},
        // Groups.
        {"(TIT=a OR TIT=b) AND AUT=c", 0, "R(R{TIT,0,a} O{TIT,0,b}) A{AUT,0,c}"},
        {"((TIT=a)) OR b", 0, "R(R(R{TIT,0,a})) O{TIT,0,b}"},
        {"(TIT=x", 0, "R(R{TIT,0,x})"},
        {"(TIT=a)  AND b", 0, "R(R{TIT,0,a}) A{TIT,0,b}"},
        {"(TIT=a) xyz", NRM_E_SYNTAX, ""},
        {"TIT=x)", NRM_E_SYNTAX, ""},
        {"TIT=x AND ", NRM_E_SYNTAX, ""},
        {"(TIT=x AND ", NRM_E_SYNTAX, ""},
        {"", NRM_E_SYNTAX, ""},
        {"   ", NRM_E_SYNTAX, ""},
        // Set references.
        {"SET 12", 0, "R#12"},
        {"SET=12", 0, "R#12"},
        {"set(12)", 0, "R#12"},
        {"SET 3 AND TIT=x", 0, "R#3 A{TIT,0,x}"},
        {"(SET 5) OR TIT=a", 0, "R(R#5) O{TIT,0,a}"},
        {"SET 0", NRM_E_SYNTAX, ""},
        {"SET -4", NRM_E_SYNTAX, ""},
        {"SETTLE", NRM_E_SYNTAX, ""},
    };
    for (const Row &row : rows) {
        // The query is named in a failure message, as the rows have no other label.
        SCOPED_TRACE(row.query);
        int rc = parse(row.query);
        EXPECT_EQ(rc, row.rc);
        // The tree is compared after success alone, so the rows with errors leave it empty.
        if (rc == 0) {
            EXPECT_EQ(render(&nodes[0]), row.tree);
        }
    }
}

// Nodes are taken from the array in the order of the text: the group is node 0, its two terms are
// 1 and 2, and AUT follows as 3. A group thus stands before its content, and next skips over that
// content.
TEST_F(NrmTest, GroupNodesAndSetTableStandInTextOrder) {
    ASSERT_EQ(parse("(TIT=a OR TIT=b) AND AUT=c"), 0);
    EXPECT_EQ(nodes[0].kind, 'Q');
    EXPECT_EQ(nodes[0].operand.group, &nodes[1]);
    EXPECT_EQ(nodes[1].next, &nodes[2]);
    EXPECT_EQ(nodes[0].next, &nodes[3]);
    EXPECT_EQ(nodes[3].kind, 'A');
    EXPECT_EQ(nodes[3].op, 'A');

    // Set references take a place in the set table but none in the term array, so TIT=x is term 0
    // although it comes third in the query.
    ASSERT_EQ(parse("SET 7 OR (SET 9 AND TIT=x)"), 0);
    EXPECT_EQ(sets[0], 7);
    EXPECT_EQ(sets[1], 9);
    EXPECT_EQ(nodes[0].operand.setSlot, &sets[0]);
    // Values point into the text, which the caller keeps.
    EXPECT_EQ(terms[0].value1.data, source.c_str() + source.find('x'));
}

TEST_F(NrmTest, SingleTermModesAndQueriesWithoutSetTable) {
    EXPECT_EQ(parse("TIT=rock", 'I'), 0);
    EXPECT_EQ(render(&nodes[0]), "R{TIT,0,rock}");
    EXPECT_EQ(parse("YEA=1 < 2", 'L'), 0);
    EXPECT_EQ(render(&nodes[0]), "R{YEA,0,1<2}");
    EXPECT_EQ(parse("TIT=a AND b", 'I'), NRM_E_SYNTAX);
    EXPECT_EQ(parse("TIT=a)", 'L'), NRM_E_SYNTAX);
    EXPECT_EQ(parse("YEA=1 < 2 < 3", 'I'), NRM_E_SYNTAX);
    // A restriction query has no set table: a reference in it is refused.
    EXPECT_EQ(parse("SET 4", 'R', false), NRM_E_SYNTAX);
    // Without a set table ordinary terms still parse; the missing table matters just for
    // references.
    EXPECT_EQ(parse("TIT=a", 'R', false), 0);
}

TEST_F(NrmTest, MaxAspectsLimitsTermsAndNodes) {
    // t0 to t99 make exactly 100 terms, the default limit, and t100 is one too many.
    std::string q = "TIT=t0";
    for (int i = 1; i < 100; ++i)
        q += " OR t" + std::to_string(i);
    EXPECT_EQ(parse(q), 0);
    EXPECT_EQ(parse(q + " OR t100"), NRM_E_TOO_MANY);

    // With a limit of 3 a group counts as a node of its own. Three terms inside brackets need four
    // nodes and fail, while three set references without brackets fit. "((((a=1))))" has a single
    // term but needs five nodes.
    COMM.max_aspects = 3;
    EXPECT_EQ(parse("(a=1 OR a=2)"), 0); // nodes 0, 1 and 2
    EXPECT_EQ(parse("(a=1 OR a=2 OR a=3)"), NRM_E_TOO_MANY);
    EXPECT_EQ(parse("SET 1 OR SET 2 OR SET 3"), 0);
    EXPECT_EQ(parse("((((a=1))))"), NRM_E_TOO_MANY);
}

// Filters differ from queries in several ways: tags keep their case, a subfield may follow after
// "$", and an operator at the end is tolerated where a query would be refused. "<>" gives relation
// 3.
TEST_F(NrmTest, FiltersAreFlatListsOfFieldTerms) {
    struct Row {
        const char *filter;
        int rc;
        const char *list;
    } rows[] = {
        {"100$a=x AND 245=y", 0, "R{100$a,0,x} A{245,0,y}"},
        {"245=y AND ", 0, "R{245,0,y}"},
        {"008>=1990 < 2000 OR 020<>5", 0, "R{008,4,1990<2000} O{020,3,5}"},
        {"abc = (q r) NOT 1x2$9=z", 0, "R{abc,0,q r} N{1x2$9,0,z}"},
        {"100 x", NRM_E_SYNTAX, ""},
        {"10", NRM_E_SYNTAX, ""},
        {"", NRM_E_SYNTAX, ""},
        {"245=a)", NRM_E_SYNTAX, ""},
        {"245=1 < 2 < 3", NRM_E_SYNTAX, ""},
    };
    // These arrays are not cleared between the rows. The second row, with one term, follows one
    // with two, so it also shows that the parser ends its list itself and empties the unused
    // subfield.
    std::vector<FilterNode> fnodes(CTX_MAX_ASPECTS);
    std::vector<FilterTerm> fterms(CTX_MAX_ASPECTS);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.filter);
        int rc = NRM_Filter(' ', row.filter, fnodes.data(), fterms.data());
        EXPECT_EQ(rc, row.rc);
        if (rc == 0) {
            EXPECT_EQ(renderFilter(&fnodes[0]), row.list);
        }
    }
    COMM.max_aspects = 2;
    EXPECT_EQ(NRM_Filter(' ', "100=a OR 200=b", fnodes.data(), fterms.data()), 0);
    EXPECT_EQ(NRM_Filter(' ', "100=a OR 200=b OR 300=c", fnodes.data(), fterms.data()),
              NRM_E_TOO_MANY);
}

} // namespace
