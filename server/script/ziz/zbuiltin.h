// Shared by the built-in tables: the print and printf formatting of values, piece by piece.
#pragma once

#include "server/script/ziz/zmachine.h"

namespace zz {

/// Receives one formatted piece.
using Sink = void (*)(const char *piece);

/// Writes the value in the print format: a number as "%.8g", a string as its text, a string
/// array as each set element and a newline, a number array as its elements without separator.
void printvalue(const ZizSymbol *value, Sink sink);
/// Writes the value formatted by format (one conversion at most, checked first: e f g E G
/// for a number, s for a string; anything else is error 130 with the built-in's name); each
/// piece at most 255 characters.
void printfvalue(const ZizSymbol *format, const ZizSymbol *value, Sink sink,
                 const char *builtin);
/// Pops the count of a variadic built-in and then that many values, in the order written.
std::vector<Held> popargs();

/// Runs a math function: domain errors are 112 and range errors 113 with name.
double mathcall(double (*f)(double), double x, const char *name);

} // namespace zz
