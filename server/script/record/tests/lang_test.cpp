// The language as a script writer sees it: built-in functions, comparisons, values of
// variables, and the lexical rules.
#include <cstdlib>
#include <ctime>

#include "server/foundation/dat.h"
#include "server/foundation/trl.h"
#include "server/script/record/tests/script_fixture.h"

namespace {

using scrtest::ScriptTest;

// Runs small scripts through the whole path, from text file to slot to executor, and compares the
// text they put out with the text expected. The tests hold tables of terms, conditions or bodies,
// wrap each row in a procedure T and hand it to the fixture's runText, which gives back the
// output, or "READ:" or "RUN:" with the error. Fields that a script refers to must be put into the
// record first, and that record lasts for the whole test. A fixed clock and the UTC zone, set
// before each test, keep the date results constant.
time_t fixedClock() {
    // The date is also day 318 of its year, which the DDD template has to print: the ten months
    // before November have 304 days in 2023, no leap year, and 14 more follow.
    return 1700000000; // 2023-11-14 22:13:20 UTC
}

class LangTest : public ScriptTest {
protected:
    // The base part comes first, as it makes the folder, the configuration and the record that the
    // scripts run on.
    void SetUp() override {
        ScriptTest::SetUp();
        // The last argument replaces a zone that is already set. tzset makes the C library take it
        // up at once, since localtime_r need not look at TZ again.
        setenv("TZ", "UTC", 1);
        tzset();
        DAT_SetClock(fixedClock);
    }
    void TearDown() override {
        // The clock is set outside the fixture's own members, so it has to be taken out here or it
        // would outlast the test.
        DAT_SetClock(nullptr);
        ScriptTest::TearDown();
    }
    // "[value]" for a value, "" when the term has no value.
    std::string value(const std::string &term) {
        // The brackets tell an empty value from none: RTRIM of blanks gives "[]", while LTRIM of
        // blanks has no value and takes the whole PUT with it, brackets included, leaving "". The
        // term is pasted in as it stands. If it can't be read, the result starts with "READ:" and
        // the mismatch shows the reason.
        return runText("PROC T\nPUT \"[\" + " + term + " + \"]\"\nEND PROC\n");
    }
};

// The brackets in want apply where a row goes through value(). Other tests use the same pair for a
// condition, a body or a selector and compare the bare output.
struct Case {
    const char *term;
    const char *want; // "[...]" a value, "" no value
};

// Lists are tried in their own order, not by position in the text: INSTR finds "wor" in "hello
// world" although "o" stands earlier. LTRIM starts its list again after each hit, so {"b", "a"}
// takes "a" and then "b" off "abcab" and leaves "cab". REPLACE goes on behind what it replaced:
// "aaa" with "aa" to "b" gives "ba". LPAD repeats its filler from the start, so three places
// before "ab" become "xyx".
TEST_F(LangTest, BuiltinFunctions) {
    // Results wrap at 32 bits: 2147483647 * 2 is 4294967294, less 2^32 is -2. Division drops the
    // fraction towards zero, so -7 / 2 is -3, and the lowest integer divided by -1 comes back as
    // itself. In the ISBN rows the weighted sum of 0-306-40615-2 is 132, a multiple of 11; with 3
    // as the last digit it is 133 and the answer is 2.
    const Case cases[] = {
        {"NL", "[\n]"},
        // LTRIM: blanks, or the list's elements again and again from the first
        {"LTRIM(\"  ab \")", "[ab ]"},
        {"LTRIM(\"   \")", ""},
        {"LTRIM(\"xxab\", \"x\")", "[ab]"},
        {"LTRIM(\"abcab\", {\"b\", \"a\"})", "[cab]"},
        {"LTRIM(\"xx\", \"x\")", ""},
        {"LTRIM(\"ab\", \"\")", "[ab]"},
        {"LTRIM(HEX\"41094142\", \"A\")", "[\tAB]"},
        // RTRIM: without a list blanks only give an empty value
        {"RTRIM(\"ab  \")", "[ab]"},
        {"RTRIM(\"   \")", "[]"},
        {"RTRIM(\"abc\", \"\")", "[abc]"},
        {"RTRIM(\"abcc\", \"c\")", "[ab]"},
        {"RTRIM(\"cc\", \"c\")", ""},
        // case mapping
        {"INITCAP(\"hELLO wORLD\")", "[Hello world]"},
        {"INITCAP(\"1abc\")", "[1abc]"},
        {"INITCAP(\"\")", ""},
        {"UPPER(\"abZ1\")", "[ABZ1]"},
        {"UPPER(\"\")", ""},
        {"LOWER(\"AbC\")", "[abc]"},
        {"LOWER(\"\")", ""},
        {"TRANSLATE(\"abc\", \"x\")", ""}, // no table of that name
        // CONCAT
        {"CONCAT(\"ab\", \"cd\")", "[abcd]"},
        {"CONCAT(\"\", \"x\")", "[x]"},
        {"CONCAT(\"ab\", \"\")", ""},
        {"CONCAT(\"ab\")", "[ab]"},
        {"CONCAT(\"\")", ""},
        {"CONCAT(\"ab\", 5)", "[ab]"},
        {"CONCAT(\"\", 5)", ""},
        // SUBSTR
        {"SUBSTR(\"ABC\", 10, 2)", "[AB]"},
        {"SUBSTR(\"ABC\", 4, 1)", ""},
        {"SUBSTR(\"ABC\", 2, 0)", "[BC]"},
        {"SUBSTR(\"ABC\", 2, 5)", "[BC]"},
        {"SUBSTR(\"ABC\", 1, 2)", "[AB]"},
        {"SUBSTR(\"ABC\", \" 2\", \"1x\")", "[B]"},
        {"SUBSTR(\"ABC\", 0, 2)", "[]"},
        {"SUBSTR(\"ABC\")", "[]"},
        {"SUBSTR(\"ABC\", 2, SUB(0, 1))", ""},
        // LPAD and RPAD
        {"LPAD(\"7\", 3, \"0\")", "[007]"},
        {"LPAD(\"1234\", 3)", "[123]"},
        {"LPAD(\"ab\", 5, \"xy\")", "[xyxab]"},
        {"LPAD(\"a\", 5, \"\")", "[a]"},
        {"LPAD(\"ab\", SUB(0, 1), \"x\")", "[]"},
        {"LPAD(\"a\", 0, \"x\")", ""},
        {"LPAD(\"\", 3, \"x\")", ""},
        {"RPAD(\"AB\", 5, \"xy\")", "[ABxyx]"},
        {"RPAD(\"\", 3, \"x\")", "[xxx]"},
        {"RPAD(\"AB\", 0)", ""},
        {"RPAD(\"AB\", SUB(0, 1), \"x\")", ""},
        // REPLACE
        {"REPLACE(\"abcabc\", {\"a\", \"b\"}, {\"X\"})", "[XXcXXc]"},
        {"REPLACE(\"abc\", \"b\")", "[ac]"},
        {"REPLACE(\"abc\", \"\")", "[abc]"},
        {"REPLACE(\"abc\", {\"a\", \"b\"}, {\"1\", \"2\"})", "[12c]"},
        {"REPLACE(\"aaa\", \"aa\", \"b\")", "[ba]"},
        {"REPLACE(5, \"a\")", "[]"},
        // INSTR
        {"INSTR(\"hello world\", {\"x\", \"wor\", \"o\"})", "[wor]"},
        {"INSTR(\"abc\", \"x\")", "[]"},
        {"INSTR(\"a[b]c\", \"[\", \"]\")", "[b]"},
        {"INSTR(\"a<b>c(d)\", {\"[\", \"(\"}, {\"]\", \")\"})", "[d]"},
        {"INSTR(\"[a]b\", {\"b\", \"[\"}, {\"]\"})", "[a]"},
        {"INSTR(\"a(b\", \"(\", \")\")", "[]"},
        // DELSTR
        {"DELSTR(\"a<b>c\", \"<\", \">\")", "[ac]"},
        {"DELSTR(\"abcb\", \"b\")", "[ac]"},
        {"DELSTR(\"x(1)y[2]z\", {\"(\", \"[\"}, {\")\", \"]\"})", "[xyz]"},
        {"DELSTR(\"a<b\", \"<\", \">\")", "[a<b]"},
        {"DELSTR(\"abc\")", "[abc]"},
        {"DELSTR(\"\")", ""},
        {"DELSTR(\"\", \"x\")", "[]"},
        // LEFT and RIGHT
        {"LEFT(\"abc\", \"x\")", "[abc]"},
        {"LEFT(\"abc\", \"b\")", "[a]"},
        {"LEFT(\"abc\", \"a\")", ""},
        {"LEFT(\"abc\")", ""},
        {"RIGHT(\"abc\", \"x\")", "[]"},
        {"RIGHT(\"abc\", \"a\")", "[bc]"},
        {"RIGHT(\"abc\", \"c\")", ""},
        {"RIGHT(\"abc\")", "[]"},
        {"INDIC(\"x\")", ""}, // no field reference
        // BEGSTR and ENDSTR
        {"BEGSTR(\"abc\", {\"x\", \"ab\", \"a\"})", "[ab]"},
        {"BEGSTR(\"abc\", \"x\")", "[]"},
        {"ENDSTR(\"abc\", {\"bc\", \"c\"})", "[bc]"},
        {"ENDSTR(\"abc\", \"x\")", "[]"},
        // arithmetic: 32-bit, wrapping; integers read from the start of texts
        {"ADD(2, 3)", "[5]"},
        {"SUB(2, 5)", "[-3]"},
        {"MUL(2147483647, 2)", "[-2]"},
        {"ADD(2147483647, 1)", "[-2147483648]"},
        {"ADD(\"12abc\", \" 3\")", "[15]"},
        {"ADD(\"-4\", 0)", "[-4]"},
        {"ADD(\"x\", 1)", "[1]"},
        {"DIV(7, 2)", "[3]"},
        {"DIV(SUB(0, 7), 2)", "[-3]"},
        {"DIV(5, 0)", "[]"},
        {"DIV(SUB(SUB(0, 2147483647), 1), SUB(0, 1))", "[-2147483648]"},
        // dates by template, from the clock
        {"DATE(\"YYYYMMDD HH:MI:SS DDD\")", "[20231114 22:13:20 318]"},
        {"TIME(\"YY-MM\")", "[23-11]"},
        {"DATE(\"\")", ""},
        // CHKFLD: empty for a valid text, else the check's number (4 for a failed check)
        {"CHKFLD(\"0-306-40615-2\", \"ISBN\")", "[]"},
        {"CHKFLD(\"0-306-40615-3\", \"ISBN\")", "[2]"},
        {"CHKFLD(\"0306406152\", \"ISBN\")", "[1]"},
        {"CHKFLD(\"03064X\", \"ISBN\")", "[4]"},
        {"CHKFLD(\"0317-8472\", \"ISSN\")", "[2]"},
        {"CHKFLD(\"20230230\", \"DATE\")", "[4]"},
        {"CHKFLD(\"20230228\", \"DATE\")", "[]"},
        {"CHKFLD(\"\", \"ISBN\")", "[]"},
        {"CHKFLD(\"abc\", \"XYZ\")", "[]"},
    };
    // Each row is a script of its own, also named T. That works because the fixture's read gives
    // up the slot of the script before it. EXPECT lets the remaining rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(value(c.term), c.want) << c.term;
}

// TRANSLATE runs a text through a loaded translation table (byte table or UTF-8 table);
// INDIC gives the indicators of the field its reference names.
TEST_F(LangTest, TranslateAndIndicReadTablesAndTheRecord) {
    // Each row of the table maps a byte to one or more others, so 120 107+115 turns "x" into "ks".
    // The letter d has no row and passes unchanged under LETPASS=ALL, hence "ABCd".
    ASSERT_EQ(TRL_Open("UPPERS", write("up.trl", "LETPASS=ALL\n97 65\n98 66\n99 67\n101 69\n120 107+115\n").c_str()), 0);
    // The key 195+169 is the UTF-8 form of the accented e. The script holds that letter as the
    // single byte E9, so the row matches only because script text is converted from Latin-1 on
    // reading.
    ASSERT_EQ(TRU_Open("DEACC", write("de.tru", "LETPASS=ALL\n195+169 101\n").c_str()), 0);
    // The plus sign makes the fixture add a second 700 instead of inserting, so :700.2 has
    // indicators 21 to find and :700.3 has no field. Field 001 has no indicators.
    fields({{"245/10$a", "Title"}, {"700/1_$a", "First"}, {"+700/21$a", "Second"}, {"001", "X1"}});
    const Case cases[] = {
        {"TRANSLATE(\"abcd\", \"UPPERS\")", "[ABCd]"},
        {"TRANSLATE(\"axb\", \"UPPERS\")", "[AksB]"},
        {"TRANSLATE(\"caf\xe9\", \"DEACC\")", "[cafe]"},
        {"TRANSLATE(\"\", \"UPPERS\")", "[]"},
        {"TRANSLATE(\"abc\", \"NOSUCH\")", ""},
        {"TRANSLATE(\"abc\")", ""},
        {"TRANSLATE(:245$a, \"UPPERS\")", "[TitlE]"},
        {"INDIC(:245)", "[10]"},
        {"INDIC(:245$a)", "[10]"},
        {"INDIC(:700.2)", "[21]"},
        {"INDIC(:700.3)", ""},
        {"INDIC(:650)", ""},
        {"INDIC(:001)", ""},
        {"INDIC(:SYSID)", ""},
        {"INDIC(5)", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(value(c.term), c.want) << c.term;
    // The value serves wherever a term does: a field assignment from it changes the record.
    EXPECT_EQ(runText("PROC T\n:500$a = CONCAT(TRANSLATE(:245$a, \"UPPERS\"), INDIC(:245))\nEND PROC\n"),
              "");
    // "Title" becomes "TitlE", as only its e has a row in the table, and the indicators 10 follow.
    EXPECT_NE(dump().find("500=$aTitlE10"), std::string::npos) << dump();
    // The tables are opened by name outside the fixture, whose TearDown doesn't close them.
    TRL_Close("UPPERS");
    TRU_Close("DEACC");
}

// "ABC" <= "AB" holds because only the first two characters are compared, while "ABC" > "AB" holds
// as well. An empty side is no common beginning of length zero: it ranks below any text here, so
// "" >= "AB" is false. Numbers are compared as text too, which puts 9 above 10.
TEST_F(LangTest, ComparisonsAreTextualAndLeGeSeeOnlyTheCommonBeginning) {
    struct Pair {
        const char *left, *right;
        const char *want; // for = # < > <= >=
    };
    const Pair pairs[] = {
        {"\"AB\"", "\"AB\"", "TFFFTT"},  {"\"ABC\"", "\"AB\"", "FTFTTT"},
        {"\"AB\"", "\"ABC\"", "FTTFTT"}, {"\"\"", "\"AB\"", "FTTFTF"},
        {"\"AB\"", "\"\"", "FTFTFT"},    {":999", "\"\"", "TFFFTT"},
        {":999", "\"AB\"", "FTTFTF"},    {"\"B\"", "\"AB\"", "FTFTFT"},
        {"9", "10", "FTFTFT"},
    };
    // The position in this list is also the position in want, and the words below must keep the
    // same order.
    const char *symbols[] = {"=", "#", "<", ">", "<=", ">="};
    const char *words[] = {"EQ", "NE", "LT", "GT", "le", "Ge"};
    for (const Pair &p : pairs)
        for (int i = 0; i < 6; ++i)
            for (const char *op : {symbols[i], words[i]}) {
                // Both spellings of an operator have to give the same answer, so nine pairs with
                // six operators make 108 scripts.
                std::string script = std::string("PROC T\nIF ") + p.left + " " + op + " " +
                                     p.right + " THEN PUT \"T\" ELSE PUT \"F\" END IF\nEND PROC\n";
                EXPECT_EQ(runText(script), std::string(1, p.want[i]))
                    << p.left << " " << op << " " << p.right;
            }
}

// The first row tells the rules apart: if AND were bound first, it would be true or (false and
// false), which is true. The second row excludes grouping from the right, which would give false.
TEST_F(LangTest, ConditionsCombineLeftToRightWithoutPrecedence) {
    const Case cases[] = {
        {"1 = 1 OR 1 = 2 AND 1 = 2", "F"}, // (T or F) and F
        {"1 = 2 AND 1 = 2 OR 1 = 1", "T"},
        {"1 = 1 AND 2 = 2", "T"},
        {"1 = 2 OR 2 = 3", "F"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runText(std::string("PROC T\nIF ") + c.term +
                          " THEN\nPUT \"T\"\nELSE\nPUT \"F\"\nEND IF\nEND PROC\n"),
                  c.want)
            << c.term;
}

// A text given straight to an INT counts as 0, be it "7" or a field holding 123; ADD is what reads
// the digits. The result of DO(FIVE), however, arrives as 5. A list given to a STRING leaves it
// empty, and a text given to a STRSET leaves nothing to match.
TEST_F(LangTest, VariablesTakeValuesByTheirKind) {
    fields({{"020$a", "123"}});
    const Case cases[] = {
        {"INT X\nX = :020$a\nINT Y = ADD(:020$a, 0)\nPUT X + \",\" + Y", "0,123"},
        {"INT X = 9\nIF X LT 10 THEN PUT \"lt\" ELSE PUT \"ge\" END IF", "ge"},
        {"INT X=5\nPUT X", "5"},
        {"INT X = \"7\"\nPUT X", "0"},
        {"STRING S = 42\nPUT S", "42"},
        {"STRING S = {\"a\"}\nPUT \"[\" + S + \"]\"", "[]"},
        {"STRSET L = {\"a\", \"b\"}\nPUT REPLACE(\"abc\", L, \"-\")", "--c"},
        {"STRSET L = \"a\"\nPUT REPLACE(\"abc\", L, \"-\")", "abc"},
        {"STRING S = :999\nPUT \"[\" + S + \"]\"", "[]"},
        {"INT IFX = 1\nPUT IFX", "1"},
        {"INT X = 1\nINT X = 2\nPUT X", "2"},
        {"G_INT X = 4\nINT X = 3\nX = 5\nPUT X", "4"}, // assignment: locals first; terms: globals
        {"INT X = DO(FIVE)\nPUT X", "5"},
    };
    // Every script gets procedure FIVE behind T, so that the row calling it can be resolved.
    for (const Case &c : cases)
        EXPECT_EQ(
            runText(std::string("PROC T\n") + c.term + "\nEND PROC\nPROC FIVE\nPUT 5\nEND PROC\n"),
            c.want)
            << c.term;
}

TEST_F(LangTest, SelectionTriesCasesInOrderAndTheFirstElseLast) {
    // All four runs share this tail. ELSE stands first on purpose: "a" must still reach its own
    // case, and "z" must take the first ELSE and not the second.
    const std::string cases =
        "CASE ELSE PUT \"else\"\nCASE = \"a\" PUT \"a\"\nCASE = \"b\" OR = \"c\" PUT \"bc\"\n"
        "CASE ELSE PUT \"second else\"\nEND CHOOSE\nEND PROC\n";
    const Case runs[] = {{"\"b\"", "bc"}, {"\"c\"", "bc"}, {"\"a\"", "a"}, {"\"z\"", "else"}};
    for (const Case &c : runs)
        EXPECT_EQ(runText(std::string("PROC T\nCHOOSE ") + c.term + "\n" + cases), c.want)
            << c.term;
    // With no fitting case and no ELSE the script goes on after END CHOOSE. The text also ends
    // without a line break after END PROC.
    EXPECT_EQ(runText("PROC T\nCHOOSE 1\nCASE = 2 PUT \"x\"\nEND CHOOSE\nPUT \"-\"\nEND PROC"),
              "-");
}

TEST_F(LangTest, LoopsRunUntilTheirConditions) {
    EXPECT_EQ(runText("PROC T\nINT I\nLOOP\nI = ADD(I, 1)\nPUT I\nUNTIL I = 3\nEND PROC"), "123");
    EXPECT_EQ(runText("PROC T\nINT I\nWHILE I # 3\nI = ADD(I, 1)\nPUT I\nEND WHILE\nEND PROC"),
              "123");
    EXPECT_EQ(runText("PROC T\nWHILE 1 = 2\nPUT \"x\"\nEND WHILE\nPUT \"-\"\nEND PROC"), "-");
    // The condition of LOOP is tested after the body, so it runs once even if the condition holds
    // from the start; WHILE tests first and may not run at all.
    EXPECT_EQ(runText("PROC T\nLOOP\nPUT \"x\"\nUNTIL 1 = 1\nEND PROC"), "x");
}

TEST_F(LangTest, LexicalRules) {
    // Owns its text, as one row is put together at run time and a pointer into that temporary
    // string would dangle.
    struct Lex {
        std::string script;
        const char *want;
    };
    // In the HEX row the byte 00 ends the second literal, so only its "A" is added to "ABC". In
    // the last row 110 blanks and the five characters up to the quote fill 115 bytes, abcd takes
    // 116 to 119, and the second PUT begins at byte 120 as a new statement.
    const Lex cases[] = {
        // keywords without regard to case; comments; literals
        {"proc T\nput \"x\" // a comment\nEnd Proc\n", "x"},
        {"PROC T\n* a comment line\n\n\tPUT \"a\"\"b\"\nEND PROC\n", "a\"b"},
        {"PROC T\nPUT HEX\"414243\" + HEX\"41004243\"\nEND PROC\n", "ABCA"},
        {"PROC T\nPUT \"ab\nPUT \"cd\"\nEND PROC\n", "abcd"}, // a literal ends with its line
        {"PROC T\nPUT \"a\tb\"\nEND PROC\n", "a"},            // a control character ends it
        {"PROC T\nPUT \"\xE9t\xE9\"\nEND PROC\n", "\xC3\xA9t\xC3\xA9"}, // read as Latin-1
        {"PROC T\nPUT \"x\" + \"y\" PUT \"z\"\nEND PROC\n", "xyz"},
        // a line of more than 119 bytes goes on as if a new line began at byte 120
        {"PROC T\n" + std::string(110, ' ') + "PUT \"abcdPUT \"z\"\nEND PROC\n", "abcdz"},
    };
    for (const Lex &c : cases)
        EXPECT_EQ(runText(c.script), c.want) << c.script;
}

} // namespace
