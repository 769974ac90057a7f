// Inside the ZIZ interpreter: symbols and values, the stack machine, the compiler's entry
// and the error channel. Built-in tables and tests use this; callers use ziz.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "server/script/ziz/ziz.h"

namespace zz {

// ---- Errors and run control (thrown, caught by the run loop) ----

struct Error {
    int number;
};
struct Exit {};
struct Restart {
    int stack, prog, frames;
};

/// Reports the error with its position (argument or none).
void psierror(int number, const char *argument);
/// Reports the error and abandons the current item.
[[noreturn]] void execerror(int number, const char *argument = nullptr);

// Allocation through the foundation's allocator; failure (or the interpreter's memory bound,
// ZIZ_MAX_MEMORY bytes held at once) is error 111. emalloc(0) is none.
constexpr size_t ZIZ_MAX_MEMORY = size_t{512} << 20;
void *emalloc(size_t size);
void *erealloc(void *block, size_t size);
void efree(void *block);
char *estrdup(const char *text, size_t length);
char *estrdup(const char *text);
/// Bytes the interpreter holds now in symbols, values and arrays.
size_t memoryHeld();
/// Gives back the symbols kept for reuse.
void releasespares();

// ---- Symbols and values ----


ZizSymbol *install(const char *name, int16_t type, double value);
ZizSymbol *lookup(const char *name);
ZizSymbol *lookupnumber(double value);
ZizSymbol *lookupstring(const char *text);
ZizSymbol *dupinstall(const char *name, const ZizSymbol *source);
void copyvalue(ZizSymbol *target, const ZizSymbol *source);
void clearvalue(ZizSymbol *symbol);
void symexpand(ZizSymbol *symbol, int32_t n);
void deinstall(ZizSymbol *symbol);
int purgelocals();
void purgeglobals();
void deflocal(ZizSymbol *symbol);
void makevar(ZizSymbol *symbol);
void makeval(ZizSymbol *symbol);
void chknumber(const ZizSymbol *symbol);
void chkstring(const ZizSymbol *symbol);

/// A temporary: not in any list, owned by whoever holds it.
ZizSymbol *newtemp(int16_t type = ZIZ_UNDEF);
/// Frees a temporary (a symbol of a list is left alone).
void freetemp(ZizSymbol *symbol);

inline bool isnumber(const ZizSymbol *s) { return s->type == ZIZ_NUMBER || s->type == ZIZ_NUMVAR; }
inline bool isstring(const ZizSymbol *s) { return s->type == ZIZ_STRING || s->type == ZIZ_STRVAR; }
inline bool isnumarray(const ZizSymbol *s) {
    return s->type == ZIZ_NUMARR || s->type == ZIZ_NUMARRVAR;
}
inline bool isstrarray(const ZizSymbol *s) {
    return s->type == ZIZ_STRARR || s->type == ZIZ_STRARRVAR;
}
inline bool isarray(const ZizSymbol *s) { return isnumarray(s) || isstrarray(s); }
inline bool isvariable(const ZizSymbol *s) {
    return s->type == ZIZ_UNDEF || s->type == ZIZ_NUMVAR || s->type == ZIZ_STRVAR ||
           s->type == ZIZ_NUMARRVAR || s->type == ZIZ_STRARRVAR;
}
/// The text of a string (empty for none).
inline const char *text(const ZizSymbol *s) { return s->value.str != nullptr ? s->value.str : ""; }

/// A number truncated toward zero to 32 bits; one outside that range, or no finite number, is
/// error 104.
int32_t toint(double d);

/// A popped symbol: a temporary is freed when the holder goes, a variable is only borrowed.
class Held {
public:
    Held() = default;
    explicit Held(ZizSymbol *s) : sym_(s) {}
    Held(Held &&other) noexcept : sym_(std::exchange(other.sym_, nullptr)) {}
    Held &operator=(Held &&other) noexcept {
        if (this != &other) {
            freetemp(sym_);
            sym_ = std::exchange(other.sym_, nullptr);
        }
        return *this;
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { freetemp(sym_); }
    ZizSymbol *get() const { return sym_; }
    ZizSymbol *operator->() const { return sym_; }
    ZizSymbol *release() { return std::exchange(sym_, nullptr); }

private:
    ZizSymbol *sym_ = nullptr;
};

// ---- The machine ----

union Cell {
    ZizRoutine inst; // an instruction, or STOP (none)
    ZizSymbol *sym;
    intptr_t n; // a count, a local index or a position; 0 = empty
};

struct Frame {
    ZizSymbol *sp;  // routine
    int32_t retpc;  // the cell after the call's operands
    int32_t argn;   // stack position of the last argument
    int32_t nargs;  // arguments passed
    int32_t nauto;  // auto locals pushed for this call
};

// One evaluation stack entry: a symbol, or the raw count that numberpush pushes.
struct Datum {
    ZizSymbol *sym;
    int32_t n;
};


// ---- The machine's state ----

/// Everything a run keeps between its steps: the code, the evaluation stack, the call frames,
/// the symbol lists, the run control and the compiler's position. One machine per process,
/// reached only through vm().
struct Machine {
    // Symbol lists.
    ZizSymbol globals{}; // head of the global list (all names of the run, literals)
    ZizSymbol locals{};  // head of the local list (names of the definition being compiled)
    // Code: cells with their source lines, size, next free cell, first cell of the current
    // item, the cell being executed.
    Cell *prog = nullptr;
    int32_t *prln = nullptr;
    int32_t nprog = 0, progp = 0, progbase = 0, pc = 0;
    // Evaluation stack and call frames.
    Datum *stack = nullptr;
    int32_t nstack = 0, stackp = 0;
    Frame *fram = nullptr;
    int32_t nframe = 0, fp = 0;
    // Run control.
    int returning = 0;     // a return or exit unwinds the calls
    bool executing = false;
    bool ready = false;    // set up: the basics are installed
    int exitstatus = 0;
    char savemode = ' ';   // the pool's open mode of the run
    ZizRoutine setuproutine = nullptr; // the routine of `setup` once the basics are installed
    // Input.
    int curchar = 0;       // the lexer's last character
    bool textmode = false;
    // Compiler.
    int32_t lineno = 1;
    int indef = 0, inarg = 0, inauto = 0, locidx = 0;
    int test = 0;          // test(1): trace each executed line
};

/// The machine of the process.
inline Machine &vm() {
    static Machine machine;
    return machine;
}

int32_t code(ZizRoutine inst);
int32_t code(ZizSymbol *sym);
int32_t code(intptr_t n);
void initcode();
void execute(int32_t start);
/// Pushes a symbol: a temporary passes to the stack, a variable is borrowed.
void push(ZizSymbol *symbol);
void pushcount(int32_t n);
Held pop();
int32_t popcount();
/// Pushes a new number or string temporary.
void pushnumber(double d);
void pushstring(const char *text);
void pushstring(char *owned, bool takeOwnership);
/// Pops a number (error 127) / a string (error 128).
double popnumber();
Held popstring();
/// Frees every temporary on the stack and empties it.
void clearstack();

void ziz_setup(int stack, int prog, int frames);
void ziz_clear();

// The instructions.
void constpush();
void varpush();
void numberpush();
void eval();
void xeval();
void assign();
void xassign();
void arg();
void xarg();
void argassign();
void xargassign();
void typepush();
void dimpush();
void popd();
void pf_prexpr();
void pf_add();
void pf_sub();
void pf_mul();
void pf_div();
void pf_modulo();
void pf_pwr();
void pf_bor();
void pf_band();
void pf_gt();
void pf_ge();
void pf_lt();
void pf_le();
void pf_eq();
void pf_ne();
void pf_and();
void pf_or();
void pf_negate();
void pf_not();
void whilecode();
void ifcode();
void call();
void autocode();
void funcret();
void procret();
void funcexit();
void procexit();

/// The number in "%.8g" form (C locale while a run is going on).
void numbertext(double d, char *buffer, size_t size);

// ---- Input and output of a run ----

int srcnext();
int srcunread(int c);
/// Sets the text being read without starting a run (compiler tests).
void setsource(int length, const char *text);
/// Discards the rest of the current input text.
void srcflush();
void mess_out(const char *text);
void errout(const char *text);
void linetrace();

// ---- The compiler ----

/// Compiles top-level items until one must be executed (1) or the input ends (0).
int nextitem();
/// Undoes what a compile abandoned by an error left half done.
void compilereset();
void defnonly(const char *word);
void nodefnonly(const char *word);
/// Emits the call of a built-in with n arguments.
void bltincall(ZizSymbol *builtin, int n);
/// Starts (a) and ends (c) a definition.
void defstart(ZizSymbol *routine, int16_t type);
void define(ZizSymbol *routine);

} // namespace zz

/// Token reader and parser of the compiler.
int zizlex();
int zizparse();
void zizerror(const char *message);
