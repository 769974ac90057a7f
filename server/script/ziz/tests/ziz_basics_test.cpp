// The basic built-ins by group: output and formatting, strings, mathematics, arrays, input
// from the script text and the machine's set-up. printf results are compared with the
// shell's printf for the same format and value.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/zmachine.h"
#include "server/script/ziz/ziz.h"

namespace {

using ziztest::reported;
using ziztest::capture;

using ziztest::run;

// One row of a table. The script is run as a whole, out must equal everything it prints, and error
// is the number found in its error text, 0 when it reports none.
struct Case {
    const char *name;
    std::string script;
    std::string out;
    int error;
};

// Both comparisons are expectations, not assertions, so a wrong output does not hide a wrong error
// number and the later rows still run. Only the number is compared; the full error text is added
// to the failure message.
void check(const Case &c) {
    SCOPED_TRACE(c.name);
    ziztest::Result r = run(c.script);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(reported(r.err), c.error) << r.err;
}

// print writes bare values, while an expression used as a statement is echoed as a tab, the value
// and a newline, with strings in quotes. Numbers show eight significant digits: 1/3 gives
// 0.33333333, and 100000000 would need nine, so it becomes 1e+08. printf applies its format to
// each element of an array, taking an unset number as 0 and skipping an unset string. A refused
// format prints nothing and gives error 130, but a format that is not a string gives 128.
TEST(ZizBasics, Output) {
    const Case cases[] = {
        {"print of a third", "print(1/3)\n", "0.33333333", 0},
        {"print of a hundred million", "print(100000000)\n", "1e+08", 0},
        {"print with nothing between values", "print(2, \"x\", 3)\n", "2x3", 0},
        {"print without arguments", "print()\n", "", 0},
        {"printl of a number array", "a[0] = 1\na[1] = 2\na[2] = 3\nprintl(a)\n", "123\n", 0},
        {"print of a string array skips unset elements", "s[0] = \"x\"\ns[2] = \"z\"\nprint(s)\n",
         "x\nz\n", 0},
        {"sprint collects", "t = sprint(1, \"a\", 2)\nt\n", "\t\"1a2\"\n", 0},
        {"sprintl ends with a newline", "sprintl(\"a\")\n", "\t\"a\n\"\n", 0},
        {"sprint of nothing", "sprint()\n", "\t\"\"\n", 0},
        {"sprint starts empty each time", "a = sprint(1)\nb = sprint(2)\nb\n", "\t\"2\"\n", 0},
        {"sprintf", "sprintf(\"%05.1f\", 3.14159)\n", "\t\"003.1\"\n", 0},
        {"printf of a string", "printf(\"[%s]\", \"ab\")\n", "[ab]", 0},
        {"printf percent", "printf(\"100%%\", 1)\n", "100%", 0},
        {"printf of a number array", "a[1] = 2\nprintf(\"<%g>\", a)\n", "<0><2>", 0},
        {"printf of a string array skips unset", "s[1] = \"b\"\nprintf(\"<%s>\", s)\n", "<b>", 0},
        {"printf cuts a piece at 255", "printf(\"%300s\", \"a\")\n", std::string(255, ' '), 0},
        {"printf width of four digits", "printf(\"%1000s\", \"a\")\n", "", 130},
        {"printf of an integer conversion", "printf(\"%d\", 1)\n", "", 130},
        {"printf of %n", "printf(\"%n\", 1)\n", "", 130},
        {"printf with a star", "printf(\"%*f\", 1)\n", "", 130},
        {"printf with two conversions", "printf(\"%f %f\", 1)\n", "", 130},
        {"printf of a number by %s", "printf(\"%s\", 1)\n", "", 130},
        {"printf of a string by %f", "printf(\"%f\", \"a\")\n", "", 130},
        {"printf with a length letter", "printf(\"%lf\", 1)\n", "", 130},
        {"printf format must be a string", "printf(1, 1)\n", "", 128},
        {"wrong argument count", "strlen(\"a\", \"b\")\n", "", 130},
    };
    for (const Case &c : cases) check(c);
}

// The first piece just fits: width 254 makes 253 spaces and the a, and the bar is character 255.
// The second is a string of 150 + 150 = 300 characters, of which sprintf keeps 255.
TEST(ZizBasics, WideFormatIsCutAt255) {
    // The quotes are part of the value because it is pasted into the script as a literal.
    std::string q150 = "\"" + std::string(150, 'q') + "\"";
    ziztest::Result r = run("printf(\"%254s|\", \"a\")\nsprintf(\"%s\", " + q150 + " + " + q150 +
                            ")\n");
    // printf adds no newline, so the echo of the sprintf result starts right after the first 255
    // characters.
    EXPECT_EQ(r.out.substr(0, 255), std::string(253, ' ') + "a|");
    EXPECT_EQ(r.out.substr(255), "\t\"" + std::string(255, 'q') + "\"\n");
}

// The rows cover rounding as well as flags and widths: %.0f of 2.5 is a tie, which goes to the
// even neighbour 2. Conversions that the script refuses, such as %d, have no place here, since the
// external program accepts them.
TEST(ZizBasics, PrintfAgreesWithTheShellsPrintf) {
    struct Pair {
        const char *format;
        const char *value; // a number unless quoted
    } pairs[] = {
        {"%f", "3.14159"},    {"%e", "3.14159"},   {"%g", "3.14159"},   {"%E", "-2.5"},
        {"%G", "1e-10"},      {"%10.3f", "-2.5"},  {"%-10.2e|", "12345"}, {"%+g", "7"},
        {"% f", "0.25"},      {"%#g", "1"},        {"%05.1f", "3.14159"}, {"%.0f", "2.5"},
        {"%.3e", "123456789"}, {"x%%y %g", "0.001"}, {"%g", "1e20"},      {"%012.4f", "-1.5"},
        {"%s", "\"abc\""},    {"%10s|", "\"abc\""}, {"%-5s|", "\"ab\""},  {"%.2s", "\"abc\""},
        {"<%s>", "\"a b\""},
    };
    for (const Pair &p : pairs) {
        SCOPED_TRACE(p.format);
        std::string value = p.value;
        // Format and value go into the script text unescaped, so a quote or backslash in a row's
        // format would change the script itself.
        ziztest::Result r = run("printf(\"" + std::string(p.format) + "\", " + value + ")\n");
        // The quotes are script syntax. The external printf takes the bare text, or it would print
        // them too.
        if (value.front() == '"') value = value.substr(1, value.size() - 2);
        // The value is an element of its own in the argument list, so that "a b" stays one value
        // despite its space.
        std::string shell = capture({"/usr/bin/printf", p.format, value});
        EXPECT_EQ(r.out, shell);
        EXPECT_EQ(r.err, "");
    }
}

// Positions count from 0, so strsub("abcdef", 2, 3) is "cde". A negative start is taken as 0 with
// the length unchanged, and a negative length gives the empty string. Bytes count as unsigned:
// \300 sorts after a, and num of \377 is 255. str keeps the low byte of its number, so 321 - 256 =
// 65 gives "A". Two results differ from the C functions of the same name: strstr of an empty text
// is -1, and strtod reads "0x10" as 0.
TEST(ZizBasics, Strings) {
    const Case cases[] = {
        {"strlen", "strlen(\"abc\")\nstrlen(\"\")\n", "\t3\n\t0\n", 0},
        {"strcmp", "strcmp(\"a\", \"b\")\nstrcmp(\"b\", \"b\")\nstrcmp(\"\\300\", \"a\")\n",
         "\t-1\n\t0\n\t1\n", 0},
        {"strcat", "strcat(\"ab\", \"cd\")\n", "\t\"abcd\"\n", 0},
        {"strsub in the middle", "strsub(\"abcdef\", 2, 3)\n", "\t\"cde\"\n", 0},
        {"strsub past the end", "strsub(\"abc\", 5, 1)\n", "\t\"\"\n", 0},
        {"strsub longer than the rest", "strsub(\"abc\", 1, 10)\n", "\t\"bc\"\n", 0},
        {"strsub with negatives", "strsub(\"abc\", -1, 2)\nstrsub(\"abc\", 1, -2)\n",
         "\t\"ab\"\n\t\"\"\n", 0},
        {"strstr", "strstr(\"abcabc\", \"ca\")\n", "\t2\n", 0},
        {"strstr of the empty text", "strstr(\"abc\", \"\")\n", "\t-1\n", 0},
        {"strstr without occurrence", "strstr(\"abc\", \"x\")\n", "\t-1\n", 0},
        {"strrpl replaces the first", "strrpl(\"a-b-c\", \"-\", \"+\")\n", "\t\"a+b-c\"\n", 0},
        {"strrpl of an empty old text", "strrpl(\"abc\", \"\", \"x\")\n", "\t\"abc\"\n", 0},
        {"strtod", "strtod(\" 12.5e1x\")\nstrtod(\"-3\")\nstrtod(\"abc\")\nstrtod(\"0x10\")\n",
         "\t125\n\t-3\n\t0\n\t0\n", 0},
        {"case", "tolower(\"AbC\\304\")\ntoupper(\"aBc\")\n", "\t\"abc\xC4\"\n\t\"ABC\"\n", 0},
        {"str", "str(65)\nstr(321)\n", "\t\"A\"\n\t\"A\"\n", 0},
        {"num", "num(\"A\")\nnum(\"\")\nnum(\"\\377\")\n", "\t65\n\t0\n\t255\n", 0},
        {"string argument expected", "strlen(1)\n", "", 128},
        {"number argument expected", "str(\"a\")\n", "", 127},
    };
    for (const Case &c : cases) check(c);
}

// Errors of the mathematical functions come as two numbers: 112 for an argument outside the
// domain, as in sqrt(-1) or acos(2), and 113 for a result out of range. log(0) belongs to the
// second group because its limit is infinite.
TEST(ZizBasics, Mathematics) {
    const Case cases[] = {
        {"int truncates", "int(-2.7)\nint(2.7)\n", "\t-2\n\t2\n", 0},
        {"abs", "abs(-3)\n", "\t3\n", 0},
        {"trigonometry", "sin(0)\ncos(0)\natan2(1, 1)\natan(1) * 4\n",
         "\t0\n\t1\n\t0.78539816\n\t3.1415927\n", 0},
        {"hyperbolic", "cosh(0)\nsinh(0)\ntanh(0)\n", "\t1\n\t0\n\t0\n", 0},
        {"logarithms", "log(E)\nlog10(1000)\nexp(0)\nsqrt(16)\n", "\t1\n\t3\n\t1\n\t4\n", 0},
        {"sqrt domain error", "sqrt(-1)\n", "", 112},
        {"exp range error", "exp(1000)\n", "", 113},
        {"acos domain error", "acos(2)\n", "", 112},
        {"log of zero", "log(0)\n", "", 113},
    };
    for (const Case &c : cases) check(c);
    // The table compares only error numbers, so the whole message, with the name of the failing
    // function, is checked once here.
    ziztest::Result r = run("sqrt(-1)\n");
    EXPECT_EQ(r.err, "(0/#112): ZIZ Error 112 = \"sqrt\"\n");
}

// sort leaves the values alone and returns their indexes in ascending order. For "b", "a", "c"
// that is 1, 0, 2, which printl runs together as 102. The result is therefore a number array (type
// 3) even when the input holds strings (type 4). Unset strings count as empty, so index(s, "")
// finds element 0 when only s[1] was set.
TEST(ZizBasics, SortAndIndex) {
    const Case cases[] = {
        {"sort of strings", "s[0] = \"b\"\ns[1] = \"a\"\ns[2] = \"c\"\nprintl(sort(s))\n", "102\n",
         0},
        {"sort of numbers", "a[0] = 3\na[1] = -1\na[2] = 2\nprintl(sort(a))\n", "120\n", 0},
        {"unset strings sort as empty", "s[1] = \"a\"\ns[2] = \"\"\nt = sort(s)\nt[2]\n", "\t1\n",
         0},
        {"sort gives a number array", "s[0] = \"x\"\ntype(s)\nt = sort(s)\ntype(t)\n",
         "\t4\n\t3\n", 0},
        {"sort needs an array", "sort(1)\n", "", 133},
        {"index found", "a[0] = 5\na[1] = 7\nindex(a, 7)\n", "\t1\n", 0},
        {"index not found", "a[0] = 5\nindex(a, 7)\n", "\t-1\n", 0},
        {"index of a string", "s[1] = \"b\"\nindex(s, \"b\")\nindex(s, \"\")\n", "\t1\n\t0\n", 0},
        {"index of a number in a string array", "s[0] = \"b\"\nindex(s, 1)\n", "", 128},
        {"index needs an array", "index(1, 1)\n", "", 133},
    };
    for (const Case &c : cases) check(c);
}

// Script and input are the same text, so a reading call consumes what follows its own line. In the
// second row scan takes the 7 and leaves " + 1", which then runs as an expression and echoes 1
// before x shows 7. scan takes no sign, hence error 124 for -1. An input of 256 characters is too
// long for both scan and scans.
TEST(ZizBasics, InputFromTheScriptText) {
    const Case cases[] = {
        {"scan reads the next line", "x = scan()\n42.5\nx\n", "\t42.5\n", 0},
        {"scan leaves what follows in the input", "x = scan()\n7 + 1\nx\n", "\t1\n\t7\n", 0},
        {"scan without a number", "x = scan()\n-1\n", "", 124},
        {"scan of a number too long", "x = scan()\n" + std::string(256, '1') + "\n", "", 129},
        {"scans reads the line", "s = scans()\nhello world\ns\n", "\t\"hello world\"\n", 0},
        {"scans of a line too long", "s = scans()\n" + std::string(256, 'a') + "\n", "", 125},
        {"flush ends the script", "flush()\nx = 1\nx\n", "", 0},
    };
    for (const Case &c : cases) check(c);
}

// setup replaces the machine while a script is running, so variables are gone afterwards (error
// 122) and so is the remainder of the item that called it, as the x = 2 in the last row shows. The
// nested sum holds back its operands until the innermost parenthesis closes, which is more than a
// first size of 10 allows.
TEST(ZizBasics, SetupRebuildsTheMachine) {
    const Case cases[] = {
        {"variables are lost", "x = 1\nsetup(0, 0, 0)\nx\n", "", 122},
        {"the next line runs", "setup(0, 0, 0)\nx = 2\nx\n", "\t2\n", 0},
        {"new sizes hold", "setup(10, 0, 0)\n1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1))))))))))\n", "", 115},
        {"a bigger array", "setup(0, 5000, 0)\n" + [] {
             std::string s;
             // Each of the 1201 constants takes two cells and each of the 1200 additions one; with
             // the print and the STOP that makes 3604 cells, below the 5000 asked for.
             for (int i = 0; i < 1200; ++i) s += "1+";
             return s;
         }() + "1\n",
         "\t1201\n", 0},
        {"sizes beyond the maximum", "setup(0, 2000000, 0)\n", "", 111},
        {"not inside a definition", "proc p() setup(0, 0, 0)\n", "", 134},
        {"the rest of the item is dropped", "x = 1\n{ setup(0, 0, 0) x = 2 }\nx\n", "", 122},
    };
    for (const Case &c : cases) check(c);
}

TEST(ZizBasics, TestTracesLines) {
    ziztest::Result r = run("test(1)\nx = 1\ntest(0)\ny = 2\n");
    EXPECT_EQ(r.err, "3     4     ");
}

} // namespace
