// Tokens at their limits: names, strings and numbers of 255 and 256 characters, escapes,
// continuation lines and argument references.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/zmachine.h"
#include "server/script/ziz/ziz.h"

namespace {

using ziztest::reported;

using ziztest::run;

// error is compared with the number in the report only; the status of the run is not checked in
// this file.
struct Case {
    const char *name;
    std::string script;
    std::string out;
    int error;
};

const std::string n255(255, 'n');
const std::string s255(255, 's');
// The value is 7 however many zeros lead it, so the number cases test the count of characters and
// not the size of the value. One more zero makes 256 characters and gives error 129.
const std::string d255 = std::string(254, '0') + "7";

TEST(ZizLexer, TokensAtTheirLimits) {
    // The limit for strings applies to the stored characters: 254 letters and \n are 256
    // characters in the script but 255 in the string, which is still accepted.
    const Case cases[] = {
        {"name of 255 characters", n255 + " = 1\n" + n255 + "\n", "\t1\n", 0},
        {"name of 256 characters", n255 + "x = 1\n", "", 106},
        {"name with digits", "a1b2 = 3\na1b2\n", "\t3\n", 0},
        {"string of 255 characters", "\"" + s255 + "\"\n", "\t\"" + s255 + "\"\n", 0},
        {"string of 256 characters", "\"" + s255 + "s\"\n", "", 110},
        {"escapes count once", "\"" + std::string(254, 's') + "\\n\"\n",
         "\t\"" + std::string(254, 's') + "\n\"\n", 0},
        {"number of 255 characters", d255 + "\n", "\t7\n", 0},
        {"number of 256 characters", "0" + d255 + "\n", "", 129},
        {"string not closed on its line", "\"abc\nx = 1\n", "", 109},
        {"string not closed at the end", "\"abc", "", 109},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
}

TEST(ZizLexer, TooLongNameReportsItsFirst255Characters) {
    ziztest::Config config(0, "(ZIZ)\n0106 = name too long: %s\n");
    ziztest::Result r = run(n255 + "x = 1\n");
    // The report line is cut to 254 characters before its newline. The prefix and the message take
    // 25 of them, so 229 of the n's remain visible.
    EXPECT_EQ(r.err, ("(0/#106): name too long: " + n255).substr(0, 254) + "\n");
}

TEST(ZizLexer, EscapesInStrings) {
    // An octal escape takes up to three digits from 0 to 7. \0101 is therefore \010 (backspace)
    // followed by the digit 1, \18 is byte 1 followed by 8, and \401 is 257, which wraps to byte
    // 1.
    const Case cases[] = {
        {"control escapes", "\"\\b\\f\\n\\r\\t\"\n", "\t\"\b\f\n\r\t\"\n", 0},
        {"octal escape", "\"a\\101b\"\n", "\t\"aAb\"\n", 0},
        {"one octal digit", "\"\\7x\"\n", "\t\"\ax\"\n", 0},
        {"at most three octal digits", "\"\\0101\"\n", "\t\"\b1\"\n", 0},
        {"octal value modulo 256", "\"\\401\"\n", "\t\"\001\"\n", 0},
        {"eight is no octal digit", "\"\\18\"\n", "\t\"\0018\"\n", 0},
        {"other characters stand for themselves", "\"\\q\\\"\\\\\"\n", "\t\"q\"\\\"\n", 0},
        {"continuation inside a literal", "\"ab\\\ncd\"\n", "\t\"abcd\"\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
}

TEST(ZizLexer, ArgumentReferencesAndOtherCharacters) {
    // The script with the NUL byte is built with an explicit length of 12, because a std::string
    // made from a plain literal would end at the NUL.
    const Case cases[] = {
        {"dollar one", "func f() return $1\nf(4)\n", "\t4\n", 0},
        {"dollar zero", "func f() return $0\n", "", 108},
        {"dollar without digits", "func f() return $x\n", "", 108},
        {"dollar with leading zeros", "func f() return $01\nf(6)\n", "\t6\n", 0},
        {"byte above 127", "a\xe4 = 1\n", "", 103},
        {"NUL byte is a syntax error", std::string("x = 1\n\0x = 2\n", 12) + "x\n", "", 103},
        {"single ampersand and bar", "6 & 3\n6 | 3\n", "\t2\n\t7\n", 0},
        {"relations of two characters", "1 <= 1\n1 >= 2\n1 != 1\n1 == 1\n",
         "\t1\n\t0\n\t0\n\t1\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ziztest::Result r = run(c.script);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(reported(r.err), c.error) << r.err;
    }
}

TEST(ZizLexer, LinesAreCountedThroughContinuationsCommentsAndLiterals) {
    // With tracing on, each line end the lexer consumes writes the new line's number.
    psisetup(0, 0, 0);
    zz::vm().test = 1;
    // The text has four newlines: a continuation, the end of the comment line, a continuation
    // inside the literal and the last line end. Counting starts at 1, so 2 to 5 are written.
    ziztest::Result r = ziztest::runOn("x = 1 \\\n + 2 // note\ny = \"a\\\nb\"\n");
    // The flag sits in the machine that the tests share, so it is put back before another test
    // compares its error output.
    zz::vm().test = 0;
    psiclear();
    EXPECT_EQ(r.err, "2     3     4     5     ");
}

} // namespace
