// ZIZ basic built-ins: output and formatting, input from the script text, strings,
// mathematics, sorting and searching, the machine's resizing and line tracing.
#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>

#include "server/script/ziz/zbuiltin.h"

namespace zz {

namespace {

// Longest piece in characters. The buffer in formatpiece has one more byte for the terminator, and
// snprintf cuts what goes beyond: "%300s" yields 255 characters.
constexpr size_t kPiece = 255;

std::string accumulator; // what sprint, sprintl and sprintf collect

void tomessage(const char *piece) {
    if (piece[0] != '\0') mess_out(piece);
}

void toaccumulator(const char *piece) { accumulator += piece; }

// One conversion of a printf format, checked.
struct Conversion {
    char letter = 0; // 0: the format has none
};

// Walks the format by hand so that snprintf gets exactly the argument type its letter asks for.
// "%-10.3f" passes as flag, width 10, precision 3 and letter f, while "%ld" or "%*d" stops at the
// letter test with error 130. "%%" is stepped over and does not count as a conversion.
Conversion checkformat(const char *format, const char *builtin) {
    Conversion conv;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (conv.letter != 0) execerror(130, builtin); // a second conversion
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
        // Up to four digits are read so that a fourth can be noticed: a width of 999 passes, 1000
        // is error 130. The precision follows the same rule.
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) ++p, ++digits;
        if (digits > 3) execerror(130, builtin);
        if (*p == '.') {
            ++p;
            digits = 0;
            while (*p >= '0' && *p <= '9' && digits < 4) ++p, ++digits;
            if (digits > 3) execerror(130, builtin);
        }
        // The end of the string is tested by itself, because strchr also finds the terminator and
        // would accept a format that ends after "%".
        if (*p == '\0' || std::strchr("efgEGs", *p) == nullptr) execerror(130, builtin);
        conv.letter = *p;
    }
    return conv;
}

void formatpiece(const char *format, const Conversion &conv, double number, const char *text,
                 Sink sink) {
    char piece[kPiece + 1];
    if (conv.letter == 0)
        std::snprintf(piece, sizeof piece, format, 0); // only "%%" to resolve
    else if (conv.letter == 's')
        std::snprintf(piece, sizeof piece, format, text);
    else
        std::snprintf(piece, sizeof piece, format, number);
    sink(piece);
}

// A null string, such as an unset array element, compares as the empty string.
int compareText(const char *a, const char *b) {
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// ---- Output ----

void printpieces(Sink sink, bool newline) {
    // All arguments are off the stack before the first one is written, and the Held objects
    // release them when the function ends.
    std::vector<Held> args = popargs();
    for (const Held &a : args) printvalue(a.get(), sink);
    if (newline) sink("\n");
}

void b_print() { printpieces(tomessage, false); }
void b_printl() { printpieces(tomessage, true); }

void b_printf() {
    // The value was pushed last and so comes off first.
    Held value = pop();
    Held format = pop();
    printfvalue(format.get(), value.get(), tomessage, "printf");
}

void sprintpieces(bool newline) {
    // Cleared on entry too, since an error raised while formatting skips the clearing at the end
    // and leaves partial text behind.
    accumulator.clear();
    printpieces(toaccumulator, newline);
    pushstring(accumulator.c_str());
    accumulator.clear();
}

void b_sprint() { sprintpieces(false); }
void b_sprintl() { sprintpieces(true); }

void b_sprintf() {
    accumulator.clear();
    Held value = pop();
    Held format = pop();
    printfvalue(format.get(), value.get(), toaccumulator, "sprintf");
    pushstring(accumulator.c_str());
    accumulator.clear();
}

// ---- Input ----

bool isdigit(int c) { return c >= '0' && c <= '9'; }

// Reads an unsigned decimal number from the script text itself. From "12.5e3;" it takes "12.5e3",
// pushes 12500 and puts the ";" back. Leading blanks and signs are not skipped; they raise error
// 124.
void b_scan() {
    std::string number;
    auto take = [&number](int c) {
        if (number.size() >= 255) execerror(129);
        number += static_cast<char>(c);
    };
    int c = srcnext();
    if (!isdigit(c) && c != '.') {
        // -1 marks the end of the text and is no character, so it must not be put back.
        if (c != -1) srcunread(c);
        execerror(124);
    }
    while (isdigit(c)) take(c), c = srcnext();
    if (c == '.') {
        take(c);
        c = srcnext();
        while (isdigit(c)) take(c), c = srcnext();
    }
    if (c == 'e' || c == 'E') {
        take(c);
        c = srcnext();
        if (c == '+' || c == '-') take(c), c = srcnext();
        while (isdigit(c)) take(c), c = srcnext();
    }
    // The character that ended the number belongs to whatever reads the text next.
    if (c != -1) srcunread(c);
    pushnumber(std::strtod(number.c_str(), nullptr));
}

// Takes the rest of the line. The newline is consumed but not stored, an empty rest gives "", and
// a 256th character is error 125.
void b_scans() {
    std::string line;
    for (int c = srcnext(); c != '\n' && c != -1; c = srcnext()) {
        if (line.size() >= 255) execerror(125);
        line += static_cast<char>(c);
    }
    pushstring(line.c_str());
}

void b_flush() { srcflush(); }

// ---- Strings ----

void b_strlen() {
    Held s = popstring();
    pushnumber(static_cast<double>(std::strlen(text(s.get()))));
}

void b_strcmp() {
    Held b = popstring();
    Held a = popstring();
    int c = std::strcmp(text(a.get()), text(b.get()));
    pushnumber(c < 0 ? -1 : c > 0 ? 1 : 0);
}

void b_strcat() {
    Held b = popstring();
    Held a = popstring();
    std::string joined = std::string(text(a.get())) + text(b.get());
    pushstring(joined.c_str());
}

// Arguments come off in reverse: count, start, string. Start counts from 0 and negative values are
// raised to 0. With "abcdef", start 2 and count 3 the result is "cde"; with count 10 it is "cdef".
void b_strsub() {
    int32_t count = std::max(toint(popnumber()), 0);
    int32_t start = std::max(toint(popnumber()), 0);
    Held s = popstring();
    const char *t = text(s.get());
    size_t length = std::strlen(t);
    // Handled first so that the subtraction below cannot wrap around in unsigned arithmetic.
    if (static_cast<size_t>(start) >= length) {
        pushstring("");
        return;
    }
    size_t n = std::min(static_cast<size_t>(count), length - static_cast<size_t>(start));
    // The fresh copy goes to the overload that takes ownership, so it is not copied a second time.
    pushstring(estrdup(t + start, n), true);
}

void b_strstr() {
    Held t = popstring();
    Held s = popstring();
    const char *pattern = text(t.get());
    // An empty pattern counts as not found and gives -1, where strstr itself would report position
    // 0. "hello" with "ll" gives 2.
    const char *found = pattern[0] != '\0' ? std::strstr(text(s.get()), pattern) : nullptr;
    pushnumber(found != nullptr ? static_cast<double>(found - text(s.get())) : -1);
}

void b_strrpl() {
    Held replacement = popstring();
    Held old = popstring();
    Held s = popstring();
    std::string result = text(s.get());
    std::string from = text(old.get());
    // Replaces the first occurrence and leaves later ones: "aXbX" with "X" and "-" becomes "a-bX".
    // An empty search text changes nothing.
    size_t at = from.empty() ? std::string::npos : result.find(from);
    if (at != std::string::npos) result.replace(at, from.size(), text(replacement.get()));
    pushstring(result.c_str());
}

void b_strtod() {
    Held s = popstring();
    // Decimal only: optional sign, digits, a point and digits, an exponent.
    const char *p = text(s.get());
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // The accepted characters are gathered first, so strtod does not get to see its other forms,
    // such as hexadecimal or "inf". "0x1F" gives 0 and " -3.5e2kg" gives -350.
    std::string number;
    const char *q = p;
    if (*q == '+' || *q == '-') number += *q++;
    bool digits = false;
    while (isdigit(*q)) number += *q++, digits = true;
    if (*q == '.') {
        number += *q++;
        while (isdigit(*q)) number += *q++, digits = true;
    }
    if (digits && (*q == 'e' || *q == 'E')) {
        // The exponent is held apart until a digit confirms it, so "2e" and "2e+" both give 2.
        std::string exponent(1, *q++);
        if (*q == '+' || *q == '-') exponent += *q++;
        if (isdigit(*q)) {
            while (isdigit(*q)) exponent += *q++;
            number += exponent;
        }
    }
    // Without a digit before or after the point, as in "-" or "abc", the result is 0.
    pushnumber(digits ? std::strtod(number.c_str(), nullptr) : 0);
}

// Works on the ASCII letters by range, independent of the locale; other bytes stay as they are.
void changecase(bool upper) {
    Held s = popstring();
    std::string t = text(s.get());
    for (char &c : t) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    pushstring(t.c_str());
}

void b_tolower() { changecase(false); }
void b_toupper() { changecase(true); }

void b_str() {
    // The number is reduced to its low byte: 321 becomes 65, the string "A". A low byte of 0 is
    // the terminator itself and so gives an empty string.
    char byte[2] = {static_cast<char>(static_cast<uint32_t>(toint(popnumber())) & 0xFF), '\0'};
    pushstring(byte);
}

void b_num() {
    Held s = popstring();
    // Read as unsigned, so bytes above 127 give 128 to 255 and not negative numbers. An empty
    // string gives 0.
    pushnumber(static_cast<unsigned char>(text(s.get())[0]));
}

// ---- Mathematics ----

void b_abs() { pushnumber(std::fabs(popnumber())); }
void b_int() { pushnumber(toint(popnumber())); }

// Defines one built-in per function name. The lambda selects the double overload of std::fn and,
// capturing nothing, converts to the plain function pointer mathcall takes; #fn supplies the name
// for error reports.
#define ZIZ_MATH(fn)                                                                             \
    void b_##fn() { pushnumber(mathcall([](double x) { return std::fn(x); }, popnumber(), #fn)); }
ZIZ_MATH(acos)
ZIZ_MATH(asin)
ZIZ_MATH(atan)
ZIZ_MATH(cos)
ZIZ_MATH(sin)
ZIZ_MATH(tan)
ZIZ_MATH(cosh)
ZIZ_MATH(sinh)
ZIZ_MATH(tanh)
ZIZ_MATH(exp)
ZIZ_MATH(log)
ZIZ_MATH(log10)
ZIZ_MATH(sqrt)
#undef ZIZ_MATH

void b_atan2() {
    // Written as atan2(y, x), so x is on top of the stack.
    double x = popnumber();
    double y = popnumber();
    // Errno and the exception flags are sticky, so leftovers of earlier arithmetic have to be
    // cleared before the call. mathcall does the same for functions of one argument.
    errno = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    double r = std::atan2(y, x);
    if (errno == EDOM || std::fetestexcept(FE_INVALID)) execerror(112, "atan2");
    if (errno == ERANGE || std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO)) execerror(113, "atan2");
    pushnumber(r);
}

// ---- Machine ----

void b_setup() {
    int frames = toint(popnumber());
    int progSize = toint(popnumber());
    int stackSize = toint(popnumber());
    if (stackSize > ZIZ_MAX_STACK || progSize > ZIZ_MAX_PROG || frames > ZIZ_MAX_FRAME)
        execerror(111);
    // Control does not come back to the calling script code; the three sizes travel in the
    // exception.
    throw Restart{stackSize, progSize, frames};
}

void b_test() { vm().test = popnumber() != 0 ? 1 : 0; }

// ---- Arrays ----

void b_sort() {
    Held a = pop();
    if (!isarray(a.get())) execerror(133);
    ZizSymbol *s = a.get();
    // Sorts positions and not values, so the array itself stays untouched. For {30, 10, 20} the
    // result is {1, 2, 0}, the indexes in ascending order of their elements. The stable sort keeps
    // equal elements in index order.
    std::vector<int32_t> order(static_cast<size_t>(s->count));
    std::iota(order.begin(), order.end(), 0);
    if (isnumarray(s)) {
        const double *v = s->value.nums;
        std::stable_sort(order.begin(), order.end(), [v](int32_t x, int32_t y) { return v[x] < v[y]; });
    } else {
        char **v = s->value.strs;
        std::stable_sort(order.begin(), order.end(),
                         [v](int32_t x, int32_t y) { return compareText(v[x], v[y]) < 0; });
    }
    ZizSymbol *result = newtemp(ZIZ_NUMARR);
    // Keeps the new symbol owned while emalloc can still fail.
    Held hold(result);
    if (!order.empty()) {
        result->value.nums = static_cast<double *>(emalloc(sizeof(double) * order.size()));
        result->count = static_cast<int32_t>(order.size());
        for (size_t i = 0; i < order.size(); ++i) result->value.nums[i] = order[i];
    }
    push(hold.release());
}

// Gives the lowest index whose element equals the value, or -1. The value must have the element
// type of the array; numbers are compared exactly, and an unset string element matches "".
void b_index() {
    Held value = pop();
    Held a = pop();
    if (!isarray(a.get())) execerror(133);
    const ZizSymbol *s = a.get();
    int32_t found = -1;
    if (isstrarray(s)) {
        chkstring(value.get());
        for (int32_t i = 0; i < s->count && found < 0; ++i)
            if (compareText(s->value.strs[i], value->value.str) == 0) found = i;
    } else {
        chknumber(value.get());
        for (int32_t i = 0; i < s->count && found < 0; ++i)
            if (s->value.nums[i] == value->value.num) found = i;
    }
    pushnumber(found);
}

// One built-in as registered: its name, its routine, the number of arguments (-1 for a variadic
// one, which reads its count through popargs) and 1 in returns if it leaves a value on the stack.
struct Row {
    const char *name;
    ZizRoutine routine;
    int count;
    int returns;
};

const Row kBasics[] = {
    {"print", b_print, -1, 0},     {"printl", b_printl, -1, 0},   {"printf", b_printf, 2, 0},
    {"sprint", b_sprint, -1, 1},   {"sprintl", b_sprintl, -1, 1}, {"sprintf", b_sprintf, 2, 1},
    {"scan", b_scan, 0, 1},        {"scans", b_scans, 0, 1},      {"flush", b_flush, 0, 0},
    {"strlen", b_strlen, 1, 1},    {"strcmp", b_strcmp, 2, 1},    {"strcat", b_strcat, 2, 1},
    {"strsub", b_strsub, 3, 1},    {"strstr", b_strstr, 2, 1},    {"strrpl", b_strrpl, 3, 1},
    {"strtod", b_strtod, 1, 1},    {"tolower", b_tolower, 1, 1},  {"toupper", b_toupper, 1, 1},
    {"str", b_str, 1, 1},          {"num", b_num, 1, 1},          {"abs", b_abs, 1, 1},
    {"acos", b_acos, 1, 1},        {"asin", b_asin, 1, 1},        {"atan", b_atan, 1, 1},
    {"atan2", b_atan2, 2, 1},      {"int", b_int, 1, 1},          {"cos", b_cos, 1, 1},
    {"sin", b_sin, 1, 1},          {"tan", b_tan, 1, 1},          {"cosh", b_cosh, 1, 1},
    {"sinh", b_sinh, 1, 1},        {"tanh", b_tanh, 1, 1},        {"exp", b_exp, 1, 1},
    {"log", b_log, 1, 1},          {"log10", b_log10, 1, 1},      {"sqrt", b_sqrt, 1, 1},
    {"setup", b_setup, 3, 0},      {"sort", b_sort, 1, 1},        {"index", b_index, 2, 1},
    {"test", b_test, 1, 0},
};
static_assert(sizeof kBasics / sizeof kBasics[0] == 40, "the basic table has 40 rows");

} // namespace

// ---- Formatting shared with the file built-ins ----

void printvalue(const ZizSymbol *v, Sink sink) {
    char number[64];
    if (isnumber(v)) {
        numbertext(v->value.num, number, sizeof number);
        sink(number);
    } else if (isstring(v)) {
        if (v->value.str != nullptr) sink(v->value.str);
    } else if (isstrarray(v)) {
        for (int32_t i = 0; i < v->count; ++i) {
            // Unset elements are skipped together with their newline.
            if (v->value.strs[i] == nullptr) continue;
            sink(v->value.strs[i]);
            sink("\n");
        }
    } else if (isnumarray(v)) {
        for (int32_t i = 0; i < v->count; ++i) {
            numbertext(v->value.nums[i], number, sizeof number);
            sink(number);
        }
    }
}

void printfvalue(const ZizSymbol *format, const ZizSymbol *v, Sink sink, const char *builtin) {
    chkstring(format);
    const char *f = text(format);
    // The format is checked before the value is looked at, so a bad one is reported even for an
    // empty array.
    Conversion conv = checkformat(f, builtin);
    bool forText = conv.letter == 's';
    bool forNumber = conv.letter != 0 && !forText;
    if (isnumber(v) || isnumarray(v)) {
        // A number handed to "%s" would make snprintf read it as a pointer. A format without a
        // conversion is accepted for both kinds.
        if (forText) execerror(130, builtin);
    } else if (isstring(v) || isstrarray(v)) {
        if (forNumber) execerror(130, builtin);
    } else {
        return;
    }
    if (isnumber(v)) {
        formatpiece(f, conv, v->value.num, nullptr, sink);
    } else if (isstring(v)) {
        if (v->value.str != nullptr) formatpiece(f, conv, 0, v->value.str, sink);
    } else if (isnumarray(v)) {
        // The whole format is applied once per element: {1, 2} with "%g," writes "1," and then
        // "2,".
        for (int32_t i = 0; i < v->count; ++i)
            formatpiece(f, conv, v->value.nums[i], nullptr, sink);
    } else {
        for (int32_t i = 0; i < v->count; ++i)
            if (v->value.strs[i] != nullptr) formatpiece(f, conv, 0, v->value.strs[i], sink);
    }
}

std::vector<Held> popargs() {
    int32_t n = popcount();
    // Checked before the vector is sized, so a wrong count ends in error 116 and not in a huge
    // allocation.
    if (n < 0 || n > vm().stackp) execerror(116);
    std::vector<Held> args(static_cast<size_t>(n));
    // The last argument lies on top, so filling from the back restores the written order.
    for (int32_t i = n - 1; i >= 0; --i) args[static_cast<size_t>(i)] = pop();
    return args;
}

// Looks at both errno and the floating-point flags, since a math library may signal through
// either. sqrt(-1) ends as error 112; exp(1000) overflows and log(0) is a pole, so both end as
// 113.
double mathcall(double (*f)(double), double x, const char *name) {
    errno = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    double r = f(x);
    if (errno == EDOM || std::fetestexcept(FE_INVALID)) execerror(112, name);
    if (errno == ERANGE || std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO)) execerror(113, name);
    return r;
}

} // namespace zz

ZizHook psibasics = inst_basics;

// A nonzero release returns at once, as the table holds nothing to give back. Otherwise each row
// is registered, and b_setup is also stored in the machine as its set-up routine.
int inst_basics(int release) {
    if (release != 0) return 0;
    for (const zz::Row &r : zz::kBasics) psibltin(r.name, r.routine, r.count, r.returns);
    zz::vm().setuproutine = zz::b_setup;
    return 0;
}
