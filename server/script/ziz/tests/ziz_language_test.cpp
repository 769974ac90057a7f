// The language as a script author sees it: each case is a script text, the output it prints
// and the error that ends it (0: none). Runs through ziz with default sizes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "server/script/ziz/tests/ziz_support.h"
#include "server/script/ziz/ziz.h"

namespace {

using ziztest::reported;

using ziztest::run;

// One script and what it must give. out has to match exactly, with the tab before a printed value
// and the newline after it. error is the status that ziz returns, so it holds error numbers such
// as 103 as well as the value of an exit statement.
struct Case {
    const char *name;
    std::string script;
    std::string out;
    int error;
};

// The error number of the first report, 0 without one.
void check(const Case &c) {
    SCOPED_TRACE(c.name);
    ziztest::Result r = run(c.script);
    EXPECT_EQ(r.out, c.out);
    // Numbers above 100 must show up in the report as well as in the status. An exit value such as
    // 3 comes without a report, so 0 is expected here while the next check still wants 3.
    EXPECT_EQ(reported(r.err), c.error > 100 ? c.error : 0) << r.err;
    EXPECT_EQ(r.status, c.error);
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// At top level a newline ends the item, so an else or an opening brace on the next line is a
// syntax error; inside braces, newlines are free. quit acts as soon as it is read: y = 2 + quit is
// dropped unexecuted. exit acts when it is executed, so it can sit in a loop and carry a status.
TEST(ZizLanguage, TopLevelItemsAndLayout) {
    const Case cases[] = {
        {"assignment prints nothing", "x = 5\n", "", 0},
        {"expression prints its value", "x = 5\nx\n", "\t5\n", 0},
        {"parenthesised assignment prints", "(x = 5)\n", "\t5\n", 0},
        {"string value is quoted", "\"ab\"\n", "\t\"ab\"\n", 0},
        {"statement prints nothing", "{ 1 + 2 }\n", "", 0},
        {"two statements on one line in braces", "{ a = 1 b = 2 }\na + b\n", "\t3\n", 0},
        {"two assignments on one top-level line", "a = 1 b = 2\n", "", 103},
        {"if with brace on next line", "if (1)\n{ x = 1 }\n", "", 103},
        {"else on the line after the if", "if (1) x = 1\nelse x = 2\n", "", 103},
        {"else on the line of the then part", "if (0) { x = 1 } else { x = 2 }\nx\n", "\t2\n", 0},
        {"else belongs to the nearest if", "x = 0\nif (1) if (0) x = 1 else x = 2\nx\n",
         "\t2\n", 0},
        {"while body on the line of the condition",
         "i = 0\nwhile (i < 3) i = i + 1\ni\n", "\t3\n", 0},
        {"block spreads over lines", "i = 0\nwhile (i < 2) {\n  i = i + 1\n}\ni\n", "\t2\n", 0},
        {"last line without newline", "x = 5", "", 103},
        {"underscore is no name character", "my_var = 1\n", "", 103},
        {"carriage return is no white space", "x = 1\r\n", "", 103},
        {"quit ends the run before its item", "x = 1\nx\ny = 2 + quit\nx\n", "\t1\n", 0},
        {"quit inside a string is text", "x = \"quit\"\nx\n", "\t\"quit\"\n", 0},
        {"exit in a loop ends the run", "x = 1\nwhile (1) exit\nx\n", "", 0},
        {"exit with a value", "exit 3\n", "", 3},
        {"comment to the end of the line", "x = 4 // x = 5\nx\n", "\t4\n", 0},
        {"line continuation", "x = 1 + \\\n 2\nx\n", "\t3\n", 0},
        {"backslash elsewhere", "x = 1 \\ 2\n", "", 103},
    };
    for (const Case &c : cases) check(c);
}

// Numbers print with eight significant digits: 100000000 needs nine, so it comes out as 1e+08. Bit
// operations give an unsigned 32-bit result, which makes -1|0 equal to 4294967295.
TEST(ZizLanguage, OperatorsAndValues) {
    // Several scripts would give another value if grouped differently. 2^3^2 is 2^9 = 512, not 8^2
    // = 64; 3 < 2 == 0 is (3 < 2) == 0, which is 1, while 3 < (2 == 0) would be 0. f counts its
    // calls in c, so the final 2 proves that && and || evaluate both sides. Byte 128 ("\200") must
    // sort above "a", which a comparison of signed characters would reverse.
    const Case cases[] = {
        {"power is right associative", "2^3^2\n", "\t512\n", 0},
        {"power binds tighter than minus", "-2^2\n", "\t-4\n", 0},
        {"relation then equality", "1 < 2 == 1\n3 < 2 == 0\n", "\t1\n\t1\n", 0},
        {"string concatenation", "\"a\" + \"b\"\n", "\t\"ab\"\n", 0},
        {"string plus number", "\"a\" + 1\n", "", 127},
        {"number plus string", "1 + \"b\"\n", "", 128},
        {"string order", "\"abc\" < \"abd\"\n", "\t1\n", 0},
        {"number order", "2 < 10\n", "\t1\n", 0},
        {"string order is by bytes", "\"2\" < \"10\"\n", "\t0\n", 0},
        {"bytes compare unsigned", "\"\\200\" > \"a\"\n", "\t1\n", 0},
        {"remainder takes the left sign", "7 % -3\n-7 % 3\n", "\t1\n\t-1\n", 0},
        {"division by zero", "5 / 0\n", "", 114},
        {"remainder by zero", "5 % 0\n", "", 114},
        {"bitwise or of minus one", "(-1|0) == 4294967295\n", "\t1\n", 0},
        {"bitwise and", "12 & 10\n", "\t8\n", 0},
        {"negating zero", "-0\n", "\t-0\n", 0},
        {"not", "!0\n!3\n", "\t1\n\t0\n", 0},
        {"both operands of && and || run",
         "func f() { c = c + 1\n return 1 }\nc = 0\n0 && f()\n1 || f()\nc\n",
         "\t0\n\t1\n\t2\n", 0},
        {"eight significant digits", "1/3\n100000000\n", "\t0.33333333\n\t1e+08\n", 0},
        {"fraction literal", ".5 + 1.\n", "\t1.5\n", 0},
        {"exponent literal", "1.5e2\n2E-1\n", "\t150\n\t0.2\n", 0},
        {"lone point", ".\n", "\t0\n", 0},
        {"power domain error", "(-8)^0.5\n", "", 112},
        {"power range error", "10^400\n", "", 113},
        {"named constants", "PI\nOS == UNIX\n", "\t3.1415927\n\t1\n", 0},
        {"constants cannot be assigned", "PI = 3\n", "", 103},
        {"undefined variable", "y\n", "", 122},
        {"type of each kind",
         "n = 1\ns = \"a\"\nan[0] = 1\nas[0] = \"a\"\n"
         "type(u)\ntype(n)\ntype(s)\ntype(an)\ntype(as)\n",
         "\t0\n\t1\n\t2\n\t3\n\t4\n", 0},
    };
    for (const Case &c : cases) check(c);
}

// Arithmetic that fails is error 104, raised by the machine itself: a result that is no finite
// number, and a number that an integer form (index, exit status, count, bit operand) cannot
// hold. The run stops there, and nothing after it is printed.
TEST(ZizLanguage, FailedArithmeticIsError104) {
    // int cuts the fraction before the range is tested, so -2147483648.5 and 2147483647.9 both
    // still fit. Index 1e10 gives 104, not the 132 of an index outside the array, because it
    // cannot be turned into an integer at all.
    const Case cases[] = {
        {"product overflows", "x = 1e300 * 1e300\nx\n", "", 104},
        {"sum overflows", "x = 1.7e308 + 1.7e308\n", "", 104},
        {"difference overflows", "x = -1.7e308 - 1.7e308\n", "", 104},
        {"quotient overflows", "x = 1e300 / 1e-300\n", "", 104},
        {"a literal too large, then used", "x = 1e999\nx + 1\n", "", 104},
        {"infinity against infinity", "x = 1e999\nx - x\n", "", 104},
        {"int of a number past 32 bits", "int(3e9)\n", "", 104},
        {"int within 32 bits", "int(-2147483648.5)\nint(2147483647.9)\n",
         "\t-2.1474836e+09\n\t2.1474836e+09\n", 0},
        {"index past 32 bits", "a[0] = 1\na[1e10]\n", "", 104},
        {"exit status past 32 bits", "exit 1e12\n", "", 104},
        {"bit operand not finite", "x = 1e999\nx | 1\n", "", 104},
        {"what came before stays printed", "1 + 1\n1e300 * 1e300\n2\n", "\t2\n", 104},
        // Division by zero keeps its own number.
        {"division by zero", "1 / 0\n", "", 114},
    };
    for (const Case &c : cases) check(c);
}

TEST(ZizLanguage, Arrays) {
    // Writing a[3] to a new name makes four elements, with 0 or an empty string in those not set,
    // whereas reading a[4] is error 132. The first element fixes the kind, so a value of the other
    // kind fails with 127 or 128. Assigning a whole array copies it: b[0] = 2 leaves a[0] at 1.
    const Case cases[] = {
        {"element assignment grows the array", "a[3] = 1\ndim(a)\na[0]\na[3]\n",
         "\t4\n\t0\n\t1\n", 0},
        {"reading past the end", "a[3] = 1\na[4]\n", "", 132},
        {"negative index", "a[0] = 1\na[-1] = 2\n", "", 132},
        {"string into a number array", "a[0] = 1\na[0] = \"s\"\n", "", 127},
        {"number into a string array", "a[0] = \"s\"\na[1] = 2\n", "", 128},
        {"index of a scalar", "x = 1\nx[0]\n", "", 131},
        {"array as an element", "a[0] = 1\nb[0] = a\n", "", 133},
        {"printing a number array", "a[1] = 2\na\n", "\t0:\t0\n\t1:\t2\n", 0},
        {"printing a string array with an unset element", "s[1] = \"x\"\ns\n",
         "\t0:\t\"\"\n\t1:\t\"x\"\n", 0},
        {"unset string element reads empty", "s[1] = \"x\"\ns[0]\n", "\t\"\"\n", 0},
        {"assignment copies a whole array", "a[0] = 1\nb = a\nb[0] = 2\na[0]\ndim(b)\n",
         "\t1\n\t1\n", 0},
        {"copy keeps unset entries", "s[2] = \"z\"\nt = s\nt\n",
         "\t0:\t\"\"\n\t1:\t\"\"\n\t2:\t\"z\"\n", 0},
        {"scalar assignment replaces an array", "a[2] = 1\na = 5\ndim(a)\na\n", "\t0\n\t5\n", 0},
        {"dim of a scalar", "x = 1\ndim(x)\n", "\t0\n", 0},
        {"shared literal is not changed by assignment",
         "a = \"q\"\na = a + \"r\"\nb = \"q\"\nb\na\n", "\t\"q\"\n\t\"qr\"\n", 0},
    };
    // The cases reuse names and need a fresh interpreter for each script. The one that starts with
    // a[0] = "s" would already fail with 127 if the number array a of the case before it were
    // still there.
    for (const Case &c : cases) check(c);
}

TEST(ZizLanguage, FunctionsAndProcedures) {
    // f(98) calls down to f(0), which makes 99 active calls and fits; f(99) needs one more and
    // ends with 117. Arguments count by position, named or not: g(1, 7) reads 7 through $2, while
    // g(1) fails with 120. A call finds its routine when it runs, so g uses the second definition
    // of f and returns 2.
    const Case cases[] = {
        {"formal names", "func add(a, b) return a + b\nadd(2, 3)\n", "\t5\n", 0},
        {"dollar arguments", "func add() return $1 + $2\nadd(2, 3)\n", "\t5\n", 0},
        {"more arguments than formals", "func g(a) return $2\ng(1, 7)\n", "\t7\n", 0},
        {"argument beyond those passed", "func g(a) return $2\ng(1)\n", "", 120},
        {"auto locals", "func f(n) {\n auto t, u\n t = n * 2\n u = t + 1\n return u\n}\nf(4)\n",
         "\t9\n", 0},
        {"auto local without a value", "func f() {\n auto t\n return t\n}\nf()\n", "", 122},
        {"locals are gone after the call", "func f(n) {\n auto t\n t = n\n return t\n}\nf(1)\nt\n",
         "\t1\n", 122},
        {"assignment to a formal", "func f(a) {\n a = a + 1\n return a\n}\nf(1)\n", "\t2\n", 0},
        {"element of a formal", "func f(a) {\n a[1] = 5\n return a[1] + a[0]\n}\nf(0)\n",
         "\t5\n", 0},
        {"dim takes no formal", "func f(a) return dim(a)\n", "", 103},
        {"arguments pass by value", "x = 1\nproc p(a) a = 2\np(x)\nx\n", "\t1\n", 0},
        {"bare return in an if", "proc p() {\n if (1) return\n x = 9\n}\nx = 1\np()\nx\n",
         "\t1\n", 0},
        {"return from a loop", "func f() {\n while (1) return 4\n}\nf()\n", "\t4\n", 0},
        {"recursion", "func fac(n) {\n if (n <= 1) return 1\n return n * fac(n - 1)\n}\nfac(10)\n",
         "\t3628800\n", 0},
        {"99 active calls",
         "func f(n) {\n if (n == 0) return 0\n return f(n - 1)\n}\nf(98)\n", "\t0\n", 0},
        {"recursion past 99 calls",
         "func f(n) {\n if (n == 0) return 0\n return f(n - 1)\n}\nf(99)\n", "", 117},
        {"function without return", "func f() x = 1\nf()\n", "", 119},
        {"value returned by a procedure", "proc p() return 1\np()\n", "", 118},
        {"redefinition reaches earlier calls",
         "func f() return 1\nfunc g() return f()\nfunc f() return 2\ng()\n", "\t2\n", 0},
        {"a procedure is no value", "proc p() x = 1\ny = p()\n", "", 103},
        {"variable becomes a function", "f = 1\nfunc f() return 2\nf()\n", "\t2\n", 0},
        {"argument outside a definition", "$1\n", "", 105},
        {"return outside a definition", "return\n", "", 105},
        {"auto outside a definition", "auto a\n", "", 105},
        {"local declared twice", "func f(a, a) return 1\n", "", 107},
        {"auto names a formal again", "func f(a) {\n auto a\n return 1\n}\n", "", 107},
        {"dollar without a number", "func f() return $\n", "", 108},
        {"dollar zero", "func f() return $0\n", "", 108},
        {"definition body starts on its line", "func f()\n return 1\n", "", 103},
    };
    for (const Case &c : cases) check(c);
}

TEST(ZizLanguage, LimitsOfTheMachine) {
    // Each script fills one store and stays within the others. In 1+(1+( every left operand waits
    // on the evaluation stack, so 300 levels overflow it (115). 1+1+1 adds from left to right and
    // needs little stack, but 1200 additions do not fit the instruction array (126). Bare brackets
    // load only the parser, which takes 4000 pairs but not 12000.
    const Case cases[] = {
        {"evaluation stack full", repeat("1+(", 300) + "1" + repeat(")", 300) + "\n", "", 115},
        {"instruction array full", repeat("1+", 1200) + "1\n", "", 126},
        {"parser stack overflow", repeat("(", 12000) + "1" + repeat(")", 12000) + "\n", "",
         103},
        {"deep nesting within the parser stacks", repeat("(", 4000) + "7" + repeat(")", 4000) +
         "\n", "\t7\n", 0},
    };
    for (const Case &c : cases) check(c);
}

// Error 103 also stands for an ordinary syntax error, so the number cannot tell the two apart and
// the text of the report is searched.
TEST(ZizLanguage, ParserStackOverflowIsNamed) {
    ziztest::Result r = run(repeat("(", 12000) + "1\n");
    EXPECT_NE(r.err.find("parser stack overflow"), std::string::npos) << r.err;
}

TEST(ZizLanguage, DeepNestingInsideRecursionStaysWithinTheThreadStack) {
    // Each call runs 2000 nested ifs; 99 calls of that would be far more recursion than a
    // thread stack holds, so the machine refuses the nesting instead.
    std::string body = repeat("if (1) ", 2000) + "{ x = x + 1\n if (n > 0) return f(n - 1) }\n";
    // f(0) goes through the nested ifs once and leaves x at 1, so the nesting alone is accepted.
    // f(90) needs 91 active calls, fewer than the 99 allowed by default, so the 117 must come from
    // the nesting summed over the calls.
    std::string script = "x = 0\nfunc f(n) {\n " + body + " return 0\n}\nf(0)\nx\nf(90)\n";
    // The second size is the instruction array, raised to make room for the 2000 ifs; 0 keeps the
    // default for the other two.
    psisetup(0, 100000, 0);
    ziztest::Result r = ziztest::runOn(script);
    psiclear();
    EXPECT_EQ(r.out, "\t0\n\t1\n");
    EXPECT_EQ(reported(r.err), 117) << r.err;
}

TEST(ZizLanguage, RecursionAsDeepAsTheLargestSetupEndsCleanly) {
    // 4990 nested calls: how far the thread's stack carries them depends on the build; the run
    // either completes or ends with 117, never by overflowing the stack.
    psisetup(ZIZ_MAX_STACK, 0, ZIZ_MAX_FRAME);
    // Each level calls the next from inside an if, a while and another if, and the 7 of the
    // innermost call has to come back out through all of these loops.
    ziztest::Result r = ziztest::runOn(
        "func f(n) if (n > 0) { while (1) { if (1) return f(n - 1) } } else return 7\nf(4990)\n");
    psiclear();
    if (r.status == 0)
        EXPECT_EQ(r.out, "\t7\n");
    else
        EXPECT_EQ(r.status, 117) << r.err;
}

} // namespace
