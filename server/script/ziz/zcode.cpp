// The ZIZ stack machine: the instruction array, the evaluation stack, call frames and every
// instruction the compiler emits.
//
// Cell layout of the control instructions (positions are cell indexes of prog):
//   whilecode  body, after-loop, condition code ... STOP
//   ifcode     then-part, else-part or 0, after-statement, condition code ... STOP
//   call       routine symbol, argument count
//   autocode   number of auto locals (written when the definition ends)
//   constpush, varpush, typepush, dimpush   one symbol
//   numberpush, arg, xarg, argassign, xargassign   one integer
// A definition is autocode, its count, the body and procret; a top-level item ends with STOP.
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/script/ziz/zmachine.h"

namespace zz {


// Bound of the steps of one ziz call, and the steps taken so far.
long steplimit = ZIZ_DEFAULT_STEPS;
long steps = 0;
// The address from which stack use is measured. While it is null, only the nesting count limits
// the recursion.
char *stackbase = nullptr;
ptrdiff_t stackbudget = 0;

namespace {

// Nested executions (loops, ifs, calls) are C++ recursion; this keeps them within the
// thread's stack whatever the sizes and the nesting of a script: at most kMaxNesting deep and
// within half of the stack that was left when the run began.
constexpr int kMaxNesting = 10000;
int nesting = 0;

struct Nest {
    Nest() {
        auto *here = static_cast<char *>(__builtin_frame_address(0));
        // The subtraction assumes a stack that grows towards lower addresses, so the difference
        // rises with the depth.
        if (++nesting > kMaxNesting || (stackbase != nullptr && stackbase - here > stackbudget)) {
            // Undone by hand: when execerror leaves the constructor the object does not exist yet,
            // and its destructor will not run.
            --nesting;
            execerror(117, vm().fp > 0 && vm().fram[vm().fp].sp != nullptr ? vm().fram[vm().fp].sp->name : nullptr);
        }
    }
    ~Nest() { --nesting; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;
};

void step() {
    // With a limit of 100, the first 100 steps pass and the next one raises error 141.
    if (++steps > steplimit) execerror(141);
}

// The stack slot of argument or local n of the current frame; error 116 when the routine's
// stack has been used up under it.
int32_t argslot(int32_t n) {
    const Frame &f = vm().fram[vm().fp];
    int32_t slot;
    if (n > 0) {
        if (n > f.nargs) execerror(120, f.sp != nullptr ? f.sp->name : nullptr);
        // Arguments are numbered from 1 and argn is the slot of the last one. With three arguments
        // and argn 7, argument 1 is in slot 5 and argument 3 in slot 7.
        slot = f.argn - (f.nargs - n);
    } else {
        if (-n > f.nauto) execerror(120, f.sp != nullptr ? f.sp->name : nullptr);
        // Locals carry negative numbers and lie just above the arguments: with argn 7, local -1 is
        // in slot 8.
        slot = f.argn + (-n);
    }
    if (slot < 0 || slot >= vm().stackp || vm().stack[slot].sym == nullptr) execerror(116);
    return slot;
}

// The element of array symbol a at the index popped from the stack, pushed in the popped
// index's symbol.
void takeelement(const ZizSymbol *a) {
    if (!isarray(a)) execerror(131);
    Held index = pop();
    chknumber(index.get());
    int32_t i = toint(index->value.num);
    if (i < 0 || i >= a->count) execerror(132);
    // The popped index symbol becomes the result, which saves a new temporary. Its number has
    // already been read into i.
    ZizSymbol *r = index.get();
    if (isnumarray(a)) {
        r->type = ZIZ_NUMBER;
        r->value.num = a->value.nums[i];
    } else {
        const char *t = a->value.strs[i];
        // Copied before the type changes: if the copy fails, the symbol is still a plain number
        // when Held releases it.
        char *copy = estrdup(t != nullptr ? t : "");
        r->type = ZIZ_STRING;
        r->value.str = copy;
    }
    push(index.release());
}

// Assigns the value on top of the stack to the element of target at the index beneath it;
// the value stays on the stack.
void assignelement(ZizSymbol *target) {
    Held value = pop();
    if (isarray(value.get())) execerror(133);
    Held index = pop();
    chknumber(index.get());
    int32_t i = toint(index->value.num);
    ZizSymbol *v = value.get();
    // Put back before the checks that follow. The stack owns the value from here on, and v stays
    // usable because nothing below pops it.
    push(value.release());
    if (i < 0) execerror(132);
    // A target that is no array loses its old value and starts again as an empty array, of numbers
    // or strings as the assigned value decides.
    if (!isarray(target)) {
        if (target->type != ZIZ_UNDEF) clearvalue(target);
        target->type = isnumber(v) ? ZIZ_NUMARRVAR : ZIZ_STRARRVAR;
        target->value.nums = nullptr;
        target->count = 0;
    }
    // The element count needed is i + 1, which would overflow for this index.
    if (i == INT32_MAX) execerror(111);
    // An existing array keeps its element type, so a value of the other type fails the check and
    // does not convert the array.
    if (isnumarray(target)) {
        chknumber(v);
        symexpand(target, i + 1);
        target->value.nums[i] = v->value.num;
    } else {
        chkstring(v);
        if (v->value.str == nullptr) execerror(122);
        // The new text is copied before the old element is freed, so a failing copy leaves the
        // array as it was.
        char *copy = estrdup(v->value.str);
        symexpand(target, i + 1);
        efree(target->value.strs[i]);
        target->value.strs[i] = copy;
    }
    makevar(target);
}

void assignto(ZizSymbol *target) {
    if (vm().stackp == 0) execerror(116);
    // The value is read in place and not popped, so an assignment can itself serve as a value in a
    // larger expression.
    ZizSymbol *v = vm().stack[vm().stackp - 1].sym;
    if (v == nullptr) execerror(116);
    copyvalue(target, v);
    makevar(target);
}

void evalof(const ZizSymbol *s) {
    if (s->type == ZIZ_UNDEF) execerror(122, s->name);
    // Operators write their result into the left operand, so they must get a temporary copy and
    // not the variable. Held keeps the copy owned until push takes it.
    ZizSymbol *t = newtemp();
    Held hold(t);
    copyvalue(t, s);
    makeval(t);
    push(hold.release());
}

// Pops right then left; the left one receives the result.
struct Operands {
    Held right, left;
    Operands() {
        right = pop();
        left = pop();
        if (left->previous != nullptr) { // a borrowed symbol: work on a copy
            // result() overwrites left in place; on a borrowed symbol that would change the
            // variable behind it.
            ZizSymbol *t = newtemp();
            Held copy(t);
            copyvalue(t, left.get());
            makeval(t);
            left = std::move(copy);
        }
    }
    void numbers() {
        chknumber(right.get());
        chknumber(left.get());
    }
    // A result that is no finite number (an overflow, or infinity against infinity) is the
    // arithmetic's failure: error 104, raised here and not left to a floating-point trap.
    void result(double d) {
        // For example, 1e308 * 10 gives infinity and ends here.
        if (!std::isfinite(d)) execerror(104);
        left->value.num = d;
        left->type = ZIZ_NUMBER;
        push(left.release());
    }
};

// Both strings when the right is one, else both numbers; result of comparing left to right.
int compare(Operands &o, bool &isText) {
    // The right operand decides the kind of comparison. For numbers the returned 0 has no meaning,
    // and relation compares the two values directly.
    isText = isstring(o.right.get());
    if (isText) {
        chkstring(o.left.get());
        return std::strcmp(text(o.left.get()), text(o.right.get()));
    }
    o.numbers();
    return 0;
}

uint32_t tounsigned(double d) {
    if (!std::isfinite(d)) execerror(104);
    // Wraps modulo 2^32 before the cast, since converting a double outside the range of the target
    // type is undefined. -1 becomes 4294967295 and 4294967298.7 becomes 2.
    double t = std::fmod(std::trunc(d), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return static_cast<uint32_t>(t);
}

template <typename Rel>
void relation(Rel rel) {
    Operands o;
    bool isText = false;
    int c = compare(o, isText);
    // rel must accept ints as well as doubles: for strings it relates the strcmp result to 0, for
    // numbers the operands themselves.
    bool holds = isText ? rel(c, 0) : rel(o.left->value.num, o.right->value.num);
    // The left symbol is about to hold a number, so its text has to be freed while the pointer can
    // still be reached.
    if (isText) {
        efree(o.left->value.str);
        o.left->value.str = nullptr;
    }
    o.result(holds ? 1 : 0);
}

void printline(const char *head, const char *body, bool quoted) {
    std::string line = "\t";
    line += head;
    if (quoted) line += '"';
    line += body;
    if (quoted) line += '"';
    line += '\n';
    mess_out(line.c_str());
}

// Removes the locals and arguments of the current frame, for example three values for two
// arguments and one local. They must be on top of the stack, so a result has to be taken off
// first. Setting returning stops every nested execute of the routine until call clears it.
void ret() {
    Frame &f = vm().fram[vm().fp];
    for (int32_t i = 0, n = f.nauto + f.nargs; i < n; ++i) pop();
    vm().pc = f.retpc;
    --vm().fp;
    vm().returning = 1;
}

const char *routinename() {
    return vm().fram[vm().fp].sp != nullptr ? vm().fram[vm().fp].sp->name : nullptr;
}

} // namespace

// Eight significant digits: 1.0 / 3 gives "0.33333333" and 123456789 gives "1.2345679e+08".
void numbertext(double d, char *buffer, size_t size) { std::snprintf(buffer, size, "%.8g", d); }

// ---- Cells, stack and the executor ----

int32_t code(ZizRoutine inst) {
    Cell c;
    c.n = 0;
    c.inst = inst;
    if (vm().progp >= vm().nprog) execerror(126);
    vm().prog[vm().progp] = c;
    vm().prln[vm().progp] = vm().lineno;
    return vm().progp++;
}

int32_t code(ZizSymbol *sym) {
    if (vm().progp >= vm().nprog) execerror(126);
    vm().prog[vm().progp].n = 0;
    vm().prog[vm().progp].sym = sym;
    vm().prln[vm().progp] = vm().lineno;
    return vm().progp++;
}

int32_t code(intptr_t n) {
    if (vm().progp >= vm().nprog) execerror(126);
    vm().prog[vm().progp].n = n;
    vm().prln[vm().progp] = vm().lineno;
    return vm().progp++;
}

void clearstack() {
    while (vm().stackp > 0) {
        --vm().stackp;
        freetemp(vm().stack[vm().stackp].sym);
        vm().stack[vm().stackp].sym = nullptr;
    }
}

void initcode() {
    // Code below progbase stays in place; new cells are written from there on.
    vm().progp = vm().progbase;
    clearstack();
    vm().fp = 0;
    vm().returning = 0;
}

void execute(int32_t start) {
    Nest nest;
    vm().pc = start;
    // Stops at a cell without an instruction (STOP) or as soon as a routine is returning.
    while (vm().prog[vm().pc].inst != nullptr && vm().returning == 0) {
        step();
        // pc moves on before the routine runs, so an instruction finds its first operand at pc and
        // has to step over its operands itself.
        ZizRoutine r = vm().prog[vm().pc++].inst;
        r();
    }
}

void push(ZizSymbol *s) {
    if (vm().stackp >= vm().nstack) {
        // push owns the symbol from the call on, so it has to free it when there is no room.
        freetemp(s);
        execerror(115);
    }
    vm().stack[vm().stackp].sym = s;
    vm().stack[vm().stackp].n = 0;
    ++vm().stackp;
}

void pushcount(int32_t n) {
    if (vm().stackp >= vm().nstack) execerror(115);
    // A null symbol marks the slot as a raw count. pop refuses such a slot and popcount accepts
    // nothing else.
    vm().stack[vm().stackp].sym = nullptr;
    vm().stack[vm().stackp].n = n;
    ++vm().stackp;
}

Held pop() {
    if (vm().stackp <= 0) execerror(116);
    --vm().stackp;
    ZizSymbol *s = vm().stack[vm().stackp].sym;
    vm().stack[vm().stackp].sym = nullptr;
    if (s == nullptr) execerror(116); // a raw count where a value belongs
    return Held(s);
}

int32_t popcount() {
    if (vm().stackp <= 0) execerror(116);
    --vm().stackp;
    if (vm().stack[vm().stackp].sym != nullptr) {
        // The value has already left the stack, where clearstack would no longer find it, so it is
        // freed before the error.
        freetemp(vm().stack[vm().stackp].sym);
        vm().stack[vm().stackp].sym = nullptr;
        execerror(116);
    }
    return vm().stack[vm().stackp].n;
}

void pushnumber(double d) {
    ZizSymbol *t = newtemp(ZIZ_NUMBER);
    t->value.num = d;
    // No Held is needed: nothing can fail between newtemp and push, and push frees the symbol if
    // the stack is full.
    push(t);
}

void pushstring(const char *t) {
    ZizSymbol *s = newtemp(ZIZ_STRING);
    Held hold(s);
    s->value.str = estrdup(t);
    push(hold.release());
}

// Takes over the buffer, even when it fails. The bool has no meaning beyond selecting this
// overload.
void pushstring(char *owned, bool) {
    ZizSymbol *s;
    try {
        s = newtemp(ZIZ_STRING);
    } catch (...) {
        efree(owned);
        throw;
    }
    s->value.str = owned;
    push(s);
}

double popnumber() {
    Held s = pop();
    chknumber(s.get());
    return s->value.num;
}

Held popstring() {
    Held s = pop();
    chkstring(s.get());
    return s;
}

// ---- Value instructions ----

void constpush() {
    const ZizSymbol *c = vm().prog[vm().pc++].sym;
    ZizSymbol *t = newtemp();
    Held hold(t);
    // The constant belongs to the program and may be pushed again, as in a loop, so the stack gets
    // a copy.
    copyvalue(t, c);
    push(hold.release());
}

// Pushes the variable's own symbol and not a copy, so that assign and xassign can change it.
void varpush() { push(vm().prog[vm().pc++].sym); }

void numberpush() { pushcount(static_cast<int32_t>(vm().prog[vm().pc++].n)); }

void eval() {
    Held s = pop();
    if (!isvariable(s.get())) execerror(121, s->name);
    evalof(s.get());
}

void xeval() {
    Held s = pop();
    if (!isvariable(s.get())) execerror(121, s->name);
    takeelement(s.get());
}

void assign() {
    // The variable lies on top with the value beneath it. Once the variable is popped, assignto
    // finds the value on top.
    Held s = pop();
    if (!isvariable(s.get())) execerror(123, s->name);
    assignto(s.get());
}

void xassign() {
    // From the top the stack holds the variable, the value and the index; assignelement takes the
    // last two.
    Held s = pop();
    if (!isvariable(s.get())) execerror(123, s->name);
    assignelement(s.get());
}

void arg() {
    auto n = static_cast<int32_t>(vm().prog[vm().pc++].n);
    ZizSymbol *s = vm().stack[argslot(n)].sym;
    if (s->type == ZIZ_UNDEF) execerror(122);
    evalof(s);
}

void xarg() {
    auto n = static_cast<int32_t>(vm().prog[vm().pc++].n);
    ZizSymbol *s = vm().stack[argslot(n)].sym;
    takeelement(s);
}

void argassign() {
    auto n = static_cast<int32_t>(vm().prog[vm().pc++].n);
    int32_t slot = argslot(n);
    if (slot == vm().stackp - 1) execerror(116); // the value itself stands in the slot
    assignto(vm().stack[slot].sym);
}

void xargassign() {
    auto n = static_cast<int32_t>(vm().prog[vm().pc++].n);
    int32_t slot = argslot(n);
    // The two top slots hold the index and the value. With stackp 6 these are slots 4 and 5, so
    // the target must be in slot 3 or below.
    if (slot >= vm().stackp - 2) execerror(116);
    assignelement(vm().stack[slot].sym);
}

void typepush() {
    const ZizSymbol *s = vm().prog[vm().pc++].sym;
    // The symbol is taken from the cell and not evaluated, so a kind not listed gives 0 and raises
    // no error.
    int t = isnumber(s) ? 1 : isstring(s) ? 2 : isnumarray(s) ? 3 : isstrarray(s) ? 4 : 0;
    pushnumber(t);
}

void dimpush() { pushnumber(vm().prog[vm().pc++].sym->count); }

void popd() { pop(); }

void pf_prexpr() {
    Held v = pop();
    char number[64];
    char index[32];
    const ZizSymbol *s = v.get();
    if (isnumber(s)) {
        numbertext(s->value.num, number, sizeof number);
        printline("", number, false);
    } else if (isstring(s)) {
        printline("", text(s), true);
    } else if (isstrarray(s)) {
        // Each element becomes a message line of its own with its index in front; an unset string
        // is shown as "".
        for (int32_t i = 0; i < s->count; ++i) {
            std::snprintf(index, sizeof index, "%d:\t", i);
            const char *t = s->value.strs[i];
            printline(index, t != nullptr ? t : "", true);
        }
    } else if (isnumarray(s)) {
        for (int32_t i = 0; i < s->count; ++i) {
            std::snprintf(index, sizeof index, "%d:\t", i);
            numbertext(s->value.nums[i], number, sizeof number);
            printline(index, number, false);
        }
    }
}

// ---- Operators ----

void pf_add() {
    Operands o;
    if (isstring(o.right.get())) {
        chkstring(o.left.get());
        size_t a = std::strlen(text(o.left.get()));
        size_t b = std::strlen(text(o.right.get()));
        // The joined text is built in a new buffer because both operands are still read from. The
        // second copy takes b + 1 bytes and brings the terminator along.
        char *joined = static_cast<char *>(emalloc(a + b + 1));
        std::memcpy(joined, text(o.left.get()), a);
        std::memcpy(joined + a, text(o.right.get()), b + 1);
        efree(o.left->value.str);
        o.left->value.str = joined;
        o.left->type = ZIZ_STRING;
        push(o.left.release());
        return;
    }
    o.numbers();
    o.result(o.left->value.num + o.right->value.num);
}

void pf_sub() {
    Operands o;
    o.numbers();
    o.result(o.left->value.num - o.right->value.num);
}

void pf_mul() {
    Operands o;
    o.numbers();
    o.result(o.left->value.num * o.right->value.num);
}

void pf_div() {
    Operands o;
    chknumber(o.right.get());
    // Tested before dividing, so a zero divisor is reported as 114 and not as the general error
    // 104 of result().
    if (o.right->value.num == 0) execerror(114);
    chknumber(o.left.get());
    o.result(o.left->value.num / o.right->value.num);
}

void pf_modulo() {
    Operands o;
    chknumber(o.right.get());
    if (o.right->value.num == 0) execerror(114);
    chknumber(o.left.get());
    // The sign follows the left operand: -7 modulo 3 gives -1.
    o.result(std::fmod(o.left->value.num, o.right->value.num));
}

void pf_pwr() {
    Operands o;
    o.numbers();
    errno = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    double r = std::pow(o.left->value.num, o.right->value.num);
    // A negative base with a fractional exponent ends as error 112, while 10 ^ 400 overflows and
    // ends as 113 before result() could raise 104.
    if (errno == EDOM || std::fetestexcept(FE_INVALID)) execerror(112, "'X ^ Y'");
    if (errno == ERANGE || std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO))
        execerror(113, "'X ^ Y'");
    o.result(r);
}

void pf_bor() {
    Operands o;
    o.numbers();
    // Both operands are wrapped to 32 unsigned bits, so -1 | 0 gives 4294967295. A double holds
    // each such result exactly.
    o.result(tounsigned(o.left->value.num) | tounsigned(o.right->value.num));
}

void pf_band() {
    Operands o;
    o.numbers();
    o.result(tounsigned(o.left->value.num) & tounsigned(o.right->value.num));
}

void pf_gt() {
    relation([](auto a, auto b) { return a > b; });
}
void pf_ge() {
    relation([](auto a, auto b) { return a >= b; });
}
void pf_lt() {
    relation([](auto a, auto b) { return a < b; });
}
void pf_le() {
    relation([](auto a, auto b) { return a <= b; });
}
void pf_eq() {
    relation([](auto a, auto b) { return a == b; });
}
void pf_ne() {
    relation([](auto a, auto b) { return a != b; });
}

void pf_and() {
    Operands o;
    o.numbers();
    // Both operands were evaluated before this instruction runs, so the right side takes effect
    // even when the left is 0. pf_or works the same way.
    o.result(o.left->value.num != 0 && o.right->value.num != 0 ? 1 : 0);
}

void pf_or() {
    Operands o;
    o.numbers();
    o.result(o.left->value.num != 0 || o.right->value.num != 0 ? 1 : 0);
}

void pf_negate() {
    Held v = pop();
    chknumber(v.get());
    double d = -v->value.num;
    // A borrowed symbol must keep its value, so the result goes into a new one.
    if (v->previous != nullptr) {
        pushnumber(d);
        return;
    }
    v->value.num = d;
    v->type = ZIZ_NUMBER;
    push(v.release());
}

void pf_not() {
    Held v = pop();
    chknumber(v.get());
    pushnumber(v->value.num == 0 ? 1 : 0);
}

// ---- Control ----

void whilecode() {
    // pc stands on the first operand cell. The nested executes move pc, so the position is kept
    // here to find the operands again.
    int32_t at = vm().pc;
    for (;;) {
        execute(at + 2);
        if (popnumber() == 0) break;
        execute(static_cast<int32_t>(vm().prog[at].n));
        // After a return, pc already holds the caller's position set by ret, so the loop must end
        // without writing pc.
        if (vm().returning != 0) break;
        // A completed round costs one step on top of the steps of its instructions.
        step();
    }
    if (vm().returning == 0) vm().pc = static_cast<int32_t>(vm().prog[at + 1].n);
}

void ifcode() {
    int32_t at = vm().pc;
    // The condition starts behind the three operand cells and leaves its number on the stack.
    execute(at + 3);
    if (popnumber() != 0)
        execute(static_cast<int32_t>(vm().prog[at].n));
    else if (vm().prog[at + 1].n != 0)
        execute(static_cast<int32_t>(vm().prog[at + 1].n));
    if (vm().returning == 0) vm().pc = static_cast<int32_t>(vm().prog[at + 2].n);
}

void call() {
    ZizSymbol *routine = vm().prog[vm().pc].sym;
    auto n = static_cast<int32_t>(vm().prog[vm().pc + 1].n);
    // The new frame goes to fp + 1, which must be below nframe: with 10 frames, fp can reach 9.
    if (vm().fp >= vm().nframe - 1) execerror(117, routine->name);
    if (routine->type != ZIZ_FUNCTION && routine->type != ZIZ_PROCEDURE)
        execerror(121, routine->name);
    if (n > vm().stackp) execerror(116);
    Frame &f = vm().fram[vm().fp + 1];
    f.sp = routine;
    f.nargs = n;
    f.nauto = 0;
    // Skips the symbol and the argument count, so the caller goes on with the instruction after
    // them.
    f.retpc = vm().pc + 2;
    // The arguments are already on the stack. With two of them in slots 3 and 4, stackp is 5 and
    // argn is 4.
    f.argn = vm().stackp - 1;
    ++vm().fp;
    execute(routine->value.pos);
    // Cleared here, where the routine's own executes have ended, so that the caller's loops and
    // ifs go on.
    vm().returning = 0;
}

void autocode() {
    auto n = static_cast<int32_t>(vm().prog[vm().pc++].n);
    for (int32_t i = 0; i < n; ++i) {
        push(newtemp());
        // Raised one at a time, after each push, so nauto matches the locals really on the stack
        // even if a push fails.
        ++vm().fram[vm().fp].nauto;
    }
}

void funcret() {
    if (vm().fp == 0) execerror(105, "return");
    if (vm().fram[vm().fp].sp->type == ZIZ_PROCEDURE) execerror(118, routinename());
    // The result lies above the locals and arguments that ret() pops, so it is taken off first and
    // pushed again afterwards. The call thus leaves one value in place of its arguments.
    Held v = pop();
    ret();
    push(v.release());
}

void procret() {
    if (vm().fp == 0) execerror(105, "return");
    // procret also closes each definition, so a function that runs to its end without returning a
    // value gets error 119 here.
    if (vm().fram[vm().fp].sp->type == ZIZ_FUNCTION) execerror(119, routinename());
    ret();
}

void funcexit() {
    // The status is stored before the throw, which unwinds all nested executes and with them their
    // Nest counts.
    vm().exitstatus = toint(popnumber());
    throw Exit{};
}

void procexit() { throw Exit{}; }

} // namespace zz
