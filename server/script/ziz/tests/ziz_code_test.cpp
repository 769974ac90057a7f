// The cells the compiler emits, read back apart from execution: each construct's code is
// compared with the layout the machine relies on (operands after their instruction, jump
// positions as cell indexes, STOP as the empty cell).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "server/script/ziz/zmachine.h"
#include "server/script/ziz/ziz.h"

namespace {

// A variadic built-in (sum of its numbers) and a fixed one (twice its number).
void vsum() {
    // The compiler pushes the argument count after the arguments, so it lies on top of the stack
    // and has to be popped before them.
    int32_t n = zz::popcount();
    double sum = 0;
    // Exactly n numbers are popped, last argument first, which makes no difference to a sum. With
    // a count of 0 the loop is skipped and the result is 0.
    for (int32_t i = 0; i < n; ++i) sum += zz::popnumber();
    zz::pushnumber(sum);
}

// A built-in with a fixed number of arguments gets no count on the stack; the compiler has already
// checked it, so twice(4, 5) ends in error 130 without running.
void twice() { zz::pushnumber(2 * zz::popnumber()); }

// Hook that makes the two test functions known to the compiler. The -1 marks vsum as taking any
// number of arguments, and the 1 in the same place gives twice exactly one. For a release other
// than 0 it registers nothing.
int installTestBuiltins(int release) {
    if (release != 0) return 0;
    psibltin("vsum", vsum, -1, 1);
    psibltin("twice", twice, 1, 1);
    return 0;
}

// Tells how many cells after an instruction are operands and how to read them: none, one symbol,
// one integer, two or three cell positions, or a symbol with an argument count for a call.
enum class Operand { None, Symbol, Integer, Positions2, Positions3, Call };

struct Instruction {
    const char *name;
    Operand operand;
};

// Instructions are recognised by the address of their function. An instruction that the compiler
// emits needs a row here with the right kind of operand; otherwise its operand cells are read as
// instructions and the rest of the listing goes out of step.
const std::map<ZizRoutine, Instruction> &instructions() {
    static const std::map<ZizRoutine, Instruction> table = {
        {zz::constpush, {"constpush", Operand::Symbol}},
        {zz::varpush, {"varpush", Operand::Symbol}},
        {zz::typepush, {"typepush", Operand::Symbol}},
        {zz::dimpush, {"dimpush", Operand::Symbol}},
        {zz::numberpush, {"numberpush", Operand::Integer}},
        {zz::arg, {"arg", Operand::Integer}},
        {zz::xarg, {"xarg", Operand::Integer}},
        {zz::argassign, {"argassign", Operand::Integer}},
        {zz::xargassign, {"xargassign", Operand::Integer}},
        {zz::autocode, {"autocode", Operand::Integer}},
        {zz::whilecode, {"whilecode", Operand::Positions2}},
        {zz::ifcode, {"ifcode", Operand::Positions3}},
        {zz::call, {"call", Operand::Call}},
        {zz::eval, {"eval", Operand::None}},
        {zz::xeval, {"xeval", Operand::None}},
        {zz::assign, {"assign", Operand::None}},
        {zz::xassign, {"xassign", Operand::None}},
        {zz::popd, {"popd", Operand::None}},
        {zz::pf_prexpr, {"pf_prexpr", Operand::None}},
        {zz::pf_add, {"pf_add", Operand::None}},
        {zz::pf_sub, {"pf_sub", Operand::None}},
        {zz::pf_mul, {"pf_mul", Operand::None}},
        {zz::pf_div, {"pf_div", Operand::None}},
        {zz::pf_modulo, {"pf_modulo", Operand::None}},
        {zz::pf_pwr, {"pf_pwr", Operand::None}},
        {zz::pf_bor, {"pf_bor", Operand::None}},
        {zz::pf_band, {"pf_band", Operand::None}},
        {zz::pf_gt, {"pf_gt", Operand::None}},
        {zz::pf_ge, {"pf_ge", Operand::None}},
        {zz::pf_lt, {"pf_lt", Operand::None}},
        {zz::pf_le, {"pf_le", Operand::None}},
        {zz::pf_eq, {"pf_eq", Operand::None}},
        {zz::pf_ne, {"pf_ne", Operand::None}},
        {zz::pf_and, {"pf_and", Operand::None}},
        {zz::pf_or, {"pf_or", Operand::None}},
        {zz::pf_negate, {"pf_negate", Operand::None}},
        {zz::pf_not, {"pf_not", Operand::None}},
        {zz::funcret, {"funcret", Operand::None}},
        {zz::procret, {"procret", Operand::None}},
        {zz::funcexit, {"funcexit", Operand::None}},
        {zz::procexit, {"procexit", Operand::None}},
        {vsum, {"vsum", Operand::None}},
        {twice, {"twice", Operand::None}},
    };
    return table;
}

std::string symbolText(const ZizSymbol *s) {
    // Literals share the named constants of equal value: numbers show their value.
    char buffer[64];
    // Numbers are tested before names, because a literal may share the symbol of a named constant
    // and would otherwise appear under that name.
    if (s->type == ZIZ_NUMBER) {
        std::snprintf(buffer, sizeof buffer, "%g", s->value.num);
        return buffer;
    }
    if (s->name != nullptr) return s->name;
    // Only a string literal without a name gets here; the quotes keep it apart from a variable in
    // the listing.
    return std::string("\"") + zz::text(s) + "\"";
}

// Cells from..to as "name operands; ...".
std::string disassemble(int32_t from, int32_t to) {
    std::string out;
    int32_t i = from;
    while (i < to) {
        if (!out.empty()) out += "; ";
        // The index moves past the instruction at once, so every operand below is read from i
        // onwards.
        const zz::Cell &c = zz::vm().prog[i++];
        // The empty cell must be caught before the lookup, since the table has no row for it.
        if (c.inst == nullptr) {
            out += "STOP";
            continue;
        }
        auto it = instructions().find(c.inst);
        // An unknown instruction is shown as ? and reading goes on, so that the comparison fails
        // with a visible listing.
        if (it == instructions().end()) {
            out += "?";
            continue;
        }
        out += it->second.name;
        switch (it->second.operand) {
        case Operand::None: break;
        case Operand::Symbol: out += " " + symbolText(zz::vm().prog[i++].sym); break;
        case Operand::Integer: out += " " + std::to_string(zz::vm().prog[i++].n); break;
        case Operand::Positions2:
            // For whilecode these are the start of the body and the cell after the loop. In
            // "whilecode 10 21" the condition fills cells 3 to 9 including its STOP, the body 10
            // to 20, and execution continues at 21.
            out += " " + std::to_string(zz::vm().prog[i].n) + " " + std::to_string(zz::vm().prog[i + 1].n);
            i += 2;
            break;
        case Operand::Positions3:
            // For ifcode these are the then part, the else part and the cell after the statement.
            // "ifcode 8 0 15" has no else part, which the 0 marks; "ifcode 8 15 22" has one
            // starting at cell 15.
            out += " " + std::to_string(zz::vm().prog[i].n) + " " +
                   std::to_string(zz::vm().prog[i + 1].n) + " " + std::to_string(zz::vm().prog[i + 2].n);
            i += 3;
            break;
        case Operand::Call:
            out += " " + symbolText(zz::vm().prog[i].sym) + " " + std::to_string(zz::vm().prog[i + 1].n);
            i += 2;
            break;
        }
    }
    return out;
}

// Gives every test a fresh machine that knows vsum and twice, and compiles text without executing
// it.
class ZizCode : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook has to be in place before psisetup, or the machine is built without the test
        // functions.
        psiext3 = installTestBuiltins;
        ASSERT_EQ(psisetup(0, 0, 0), 1);
    }
    void TearDown() override {
        psiclear();
        // The hook is a global, so it is reset to keep the test functions out of machines that
        // other tests set up.
        psiext3 = nullptr;
    }
    // Compiles the text up to its first item to execute; the code from cell 0.
    std::string compile(const std::string &text) {
        zz::setsource(static_cast<int>(text.size()), text.c_str());
        int item = 0;
        try {
            // nextitem takes in definitions on its way and returns 1 once an item is ready to
            // execute. Any other result is reported as "end", and a compile error as its number.
            item = zz::nextitem();
        } catch (const zz::Error &e) {
            return "error " + std::to_string(e.number);
        }
        if (item != 1) return "end";
        // Listing from cell 0, not from the start of the item, shows the code of preceding
        // definitions as well.
        return disassemble(0, zz::vm().progp);
    }
};

struct CodeCase {
    const char *text;
    const char *cells;
};

// An assignment used as a statement ends in popd, while the same one in parentheses is a value and
// is printed. An assignment pushes the value before the variable, and for an array element the
// index comes first. In a definition, parameters are numbered from 1 and auto variables from -1
// downwards, with autocode holding the number of autos. Every definition closes with procret, even
// after an explicit return. Unary plus leaves no code.
TEST_F(ZizCode, CellsOfEachConstruct) {
    const CodeCase cases[] = {
        {"x = 5\n", "constpush 5; varpush x; assign; popd; STOP"},
        {"x\n", "varpush x; eval; pf_prexpr; STOP"},
        {"(x = 5)\n", "constpush 5; varpush x; assign; pf_prexpr; STOP"},
        {"a[2] = 7\n", "constpush 2; constpush 7; varpush a; xassign; popd; STOP"},
        {"a[1]\n", "constpush 1; varpush a; xeval; pf_prexpr; STOP"},
        {"1 + 2 * 3\n", "constpush 1; constpush 2; constpush 3; pf_mul; pf_add; pf_prexpr; STOP"},
        {"-2^2\n", "constpush 2; constpush 2; pf_pwr; pf_negate; pf_prexpr; STOP"},
        {"+x\n", "varpush x; eval; pf_prexpr; STOP"},
        {"!x || y && z\n",
         "varpush x; eval; pf_not; varpush y; eval; varpush z; eval; pf_and; pf_or; pf_prexpr; "
         "STOP"},
        {"type(x) + dim(y)\n", "typepush x; dimpush y; pf_add; pf_prexpr; STOP"},
        {"while (i < 3) i = i + 1\n",
         "whilecode 10 21; varpush i; eval; constpush 3; pf_lt; STOP; varpush i; eval; "
         "constpush 1; pf_add; varpush i; assign; popd; STOP; STOP"},
        {"if (x) y = 1\n",
         "ifcode 8 0 15; varpush x; eval; STOP; constpush 1; varpush y; assign; popd; STOP; STOP"},
        {"if (x) y = 1 else y = 2\n",
         "ifcode 8 15 22; varpush x; eval; STOP; constpush 1; varpush y; assign; popd; STOP; "
         "constpush 2; varpush y; assign; popd; STOP; STOP"},
        {"{ a = 1 b = 2 }\n",
         "constpush 1; varpush a; assign; popd; constpush 2; varpush b; assign; popd; STOP"},
        {"exit\n", "procexit; STOP"},
        {"exit 3\n", "constpush 3; funcexit; STOP"},
        {"vsum(1, 2, 3)\n",
         "constpush 1; constpush 2; constpush 3; numberpush 3; vsum; pf_prexpr; STOP"},
        {"vsum()\n", "numberpush 0; vsum; pf_prexpr; STOP"},
        {"twice(4)\n", "constpush 4; twice; pf_prexpr; STOP"},
        {"twice(4, 5)\n", "error 130"},
        {"func f(a, b) {\n auto t\n t = a + b\n return t\n}\n1\n",
         "autocode 1; arg 1; arg 2; pf_add; argassign -1; popd; arg -1; funcret; procret; "
         "constpush 1; pf_prexpr; STOP"},
        {"func g() return $1[2]\n1\n",
         "autocode 0; constpush 2; xarg 1; funcret; procret; constpush 1; pf_prexpr; STOP"},
        {"proc h(a) a[0] = 1\n1\n",
         "autocode 0; constpush 0; constpush 1; xargassign 1; popd; procret; constpush 1; "
         "pf_prexpr; STOP"},
        {"proc p() {\n auto u, v\n auto w\n return\n}\n1\n",
         "autocode 3; procret; procret; constpush 1; pf_prexpr; STOP"},
        {"func k() return 1\nk() + 1\n",
         "autocode 0; constpush 1; funcret; procret; call k 0; constpush 1; pf_add; pf_prexpr; "
         "STOP"},
        {"proc q() exit\nq(1, 2)\n",
         "autocode 0; procexit; procret; constpush 1; constpush 2; call q 2; STOP"},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.text);
        // The positions in the expected text assume code from cell 0, so each row needs a new
        // machine; without it the definitions of earlier rows would stay in front.
        psiclear();
        ASSERT_EQ(psisetup(0, 0, 0), 1);
        EXPECT_EQ(compile(c.text), c.cells);
    }
}

TEST_F(ZizCode, DefinitionStaysBelowTheNextItem) {
    EXPECT_EQ(compile("func f() return 1\nf()\n"),
              "autocode 0; constpush 1; funcret; procret; call f 0; pf_prexpr; STOP");
    // The definition takes six cells: autocode and constpush with one operand each, then funcret
    // and procret. The item to execute therefore starts at cell 6, while f keeps 0 as its entry.
    EXPECT_EQ(zz::vm().progbase, 6);
    ZizSymbol *f = zz::lookup("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, ZIZ_FUNCTION);
    EXPECT_EQ(f->value.pos, 0);
}

TEST_F(ZizCode, EqualLiteralsShareOneSymbol) {
    EXPECT_EQ(compile("a = \"s\" + \"s\" + 2 + 2\n"),
              "constpush \"s\"; constpush \"s\"; pf_add; constpush 2; pf_add; constpush 2; "
              "pf_add; varpush a; assign; popd; STOP");
    // The pointers are compared, as equal text in the listing would not prove that the symbol is
    // shared. The two strings are operands in cells 1 and 3, the two numbers in cells 6 and 9.
    EXPECT_EQ(zz::vm().prog[1].sym, zz::vm().prog[3].sym);
    EXPECT_EQ(zz::vm().prog[6].sym, zz::vm().prog[9].sym);
}

TEST_F(ZizCode, LineTableRecordsTheLineOfEachCell) {
    EXPECT_NE(compile("{\n x = 1\n}\n"), "end");
    // constpush and its symbol are written once the lexer has looked past the 1, on line 2;
    // assign only when it has read the newline.
    EXPECT_EQ(zz::vm().prln[0], 2);
    // Cell 4 is the assign: constpush and varpush with their operands fill cells 0 to 3.
    EXPECT_EQ(zz::vm().prln[4], 3);
}

} // namespace
