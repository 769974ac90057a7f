// The ZIZ lexer: one token per call from the input reader's characters.
#include <cstdlib>
#include <cstring>

#include "server/script/ziz/zgram.h"
#include "server/script/ziz/zmachine.h"

namespace zz {


namespace {

// Turns the characters of srcnext into tokens for the parser, passing a token's symbol or number
// in zizlval. zizlex skips blanks, comments and continued lines, then lets the first character
// decide which reader takes over. Number, name and operator readers go one character too far and
// put it back with unread, so the next call starts at the right place. Names and literals live in
// the symbol lists, where a lookup comes before each install. The compiler's inarg and inauto
// flags switch name from using names to declaring them.
constexpr int kMaxToken = 255;

bool isletter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isdigit(int c) { return c >= '0' && c <= '9'; }
bool isoctal(int c) { return c >= '0' && c <= '7'; }

int next() {
    vm().curchar = srcnext();
    return vm().curchar;
}

void unread(int c) { srcunread(c); }

// One token character more; the 256th is the error given.
void append(char *buffer, int &n, int c, int error) {
    if (n >= kMaxToken) {
        // The buffer has 256 bytes, so index 255 is free for the terminator that the error report
        // needs.
        buffer[n] = '\0';
        execerror(error, error == 129 ? nullptr : buffer);
    }
    buffer[n++] = static_cast<char>(c);
}

// Settles operators of one or two characters: for ">=" the '=' is consumed and TK_GE returned, for
// ">5" the '5' goes back and TK_GT is returned.
int follow(int expect, int ifyes, int ifno) {
    int c = next();
    if (c == expect) return ifyes;
    unread(c);
    return ifno;
}

// The character an escape stands for; c is the character after the backslash.
int backslash(int c) {
    switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: break;
    }
    if (!isoctal(c)) return c;
    int value = c - '0';
    // Takes at most three octal digits: \101 is 65, and in \1012 the final 2 is an ordinary
    // character.
    for (int i = 1; i < 3; ++i) {
        int d = next();
        if (!isoctal(d)) {
            unread(d);
            break;
        }
        value = value * 8 + (d - '0');
    }
    // Three digits can exceed a byte: \777 is 511 and becomes 255.
    return value & 0xFF;
}

int number(int c) {
    char buffer[kMaxToken + 1];
    int n = 0;
    while (isdigit(c)) {
        append(buffer, n, c, 129);
        c = next();
    }
    if (c == '.') {
        append(buffer, n, c, 129);
        c = next();
        while (isdigit(c)) {
            append(buffer, n, c, 129);
            c = next();
        }
    }
    if (c == 'e' || c == 'E') {
        append(buffer, n, c, 129);
        c = next();
        if (c == '+' || c == '-') {
            append(buffer, n, c, 129);
            c = next();
        }
        while (isdigit(c)) {
            append(buffer, n, c, 129);
            c = next();
        }
    }
    unread(c);
    buffer[n] = '\0';
    double value = std::strtod(buffer, nullptr); // a lone "." is 0
    // Equal literals share one symbol, so a repeated constant adds nothing to the list.
    ZizSymbol *s = lookupnumber(value);
    if (s == nullptr) s = install(nullptr, ZIZ_NUMBER, value);
    zizlval.sym = s;
    return TK_NUMBER;
}

int name(int c) {
    char buffer[kMaxToken + 1];
    int n = 0;
    while (isletter(c) || isdigit(c)) {
        append(buffer, n, c, 106);
        c = next();
    }
    unread(c);
    buffer[n] = '\0';
    // Tested before any lookup, so quit ends the run wherever it is read as a name, even inside a
    // definition.
    if (std::strcmp(buffer, "quit") == 0) throw Exit{};

    if (vm().inarg || vm().inauto) {
        // A formal or auto name must be new; one that lookup already finds is error 107.
        if (lookup(buffer) != nullptr) execerror(107, buffer);
        ZizSymbol *s = install(buffer, ZIZ_LOCAL, 0);
        zizlval.sym = s;
        return TK_LOCALDECL;
    }
    ZizSymbol *s = lookup(buffer);
    // An unknown name is entered as ZIZ_UNDEF, which isvariable accepts, so its first use already
    // yields TK_VAR.
    if (s == nullptr) s = install(buffer, ZIZ_UNDEF, 0);
    if (s->type == ZIZ_LOCAL) {
        // A local is passed on by its index, with the same token as the $n form.
        zizlval.n = s->value.index;
        return TK_ARG;
    }
    zizlval.sym = s;
    if (isvariable(s)) return TK_VAR;
    // Keywords, routines and named constants need no table here, because symbol types and token
    // codes share their numbering.
    return s->type;
}

int string() {
    char buffer[kMaxToken + 1];
    int n = 0;
    for (;;) {
        int c = next();
        if (c == '"') break;
        // A string must close on its own line unless a backslash precedes the line end.
        if (c == '\n' || c == -1) execerror(109);
        if (c == '\\') {
            c = next();
            if (c == '\n') { // continuation inside the literal
                // The line end adds nothing to the text, but it must be counted to keep reported
                // line numbers right.
                ++vm().lineno;
                linetrace();
                continue;
            }
            if (c == -1) execerror(109);
            c = backslash(c);
        }
        append(buffer, n, c, 110);
    }
    buffer[n] = '\0';
    ZizSymbol *s = lookupstring(buffer);
    if (s == nullptr) {
        s = install(nullptr, ZIZ_STRING, 0);
        s->value.str = estrdup(buffer, static_cast<size_t>(n));
    }
    zizlval.sym = s;
    return TK_STRING;
}

} // namespace

} // namespace zz

using namespace zz;

int zizlex() {
    int c;
    for (;;) {
        c = next();
        if (c == ' ' || c == '\t') continue;
        if (c == '\\') {
            int d = next();
            if (d == '\n') {
                ++vm().lineno;
                linetrace();
                continue;
            }
            unread(d);
            return '\\';
        }
        if (c == '/') {
            int d = next();
            if (d != '/') {
                unread(d);
                return '/';
            }
            do {
                c = next();
            } while (c != '\n' && c != -1);
            // The line end goes back so that it is still counted and returned as its own token.
            unread(c);
            continue;
        }
        break;
    }
    if (c == -1) return 0;
    if (c == 0) return 1; // a NUL byte is no character of the language, not the end
    if (isdigit(c) || c == '.') return number(c);
    if (isletter(c)) return name(c);
    if (c == '$') {
        int d = next();
        if (!isdigit(d)) {
            unread(d);
            execerror(108);
        }
        long n = 0;
        while (isdigit(d)) {
            // Stops adding digits once n has nine, so n is at most 999999999 and fits 32 bits;
            // further digits are read and dropped.
            if (n < 100000000) n = n * 10 + (d - '0');
            d = next();
        }
        unread(d);
        // Arguments count from 1, so $0 is refused.
        if (n == 0) execerror(108);
        zizlval.n = static_cast<int32_t>(n);
        return TK_ARG;
    }
    if (c == '"') return string();
    switch (c) {
    case '\n':
        ++vm().lineno;
        linetrace();
        return '\n';
    case '>': return follow('=', TK_GE, TK_GT);
    case '<': return follow('=', TK_LE, TK_LT);
    case '=': return follow('=', TK_EQ, '=');
    case '!': return follow('=', TK_NE, TK_NOT);
    case '|': return follow('|', TK_OR, '|');
    case '&': return follow('&', TK_AND, '&');
    default: return c;
    }
}
