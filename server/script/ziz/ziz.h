// ZIZ, the server's batch script language: the face of the interpreter towards its callers.
//
// A run: psisetup (sizes, 0 = default), ziz (script text and callbacks) as often as wanted,
// psiclear. Compiling and running alternate one top-level item at a time; definitions of
// functions and procedures stay until psiclear. One interpreter per process, not re-entrant.
#pragma once

#include <cstdint>

// Type codes of a symbol; names share the numbering as token codes of the lexer.
constexpr int16_t ZIZ_UNDEF = 258;     // new name, cleared value, fresh auto local
constexpr int16_t ZIZ_NUMBER = 260;    // number value (literal, named constant, temporary)
constexpr int16_t ZIZ_STRING = 261;    // string value
constexpr int16_t ZIZ_NUMVAR = 262;    // number variable
constexpr int16_t ZIZ_STRVAR = 263;    // string variable
constexpr int16_t ZIZ_NUMARR = 264;    // number-array value
constexpr int16_t ZIZ_STRARR = 265;    // string-array value (an entry may be none: empty)
constexpr int16_t ZIZ_NUMARRVAR = 266; // number-array variable
constexpr int16_t ZIZ_STRARRVAR = 267; // string-array variable
constexpr int16_t ZIZ_WHILE = 268;
constexpr int16_t ZIZ_IF = 269;
constexpr int16_t ZIZ_ELSE = 270;
constexpr int16_t ZIZ_AUTO = 271;
constexpr int16_t ZIZ_RETURN = 272;
constexpr int16_t ZIZ_EXIT = 273;
constexpr int16_t ZIZ_FUNCTION = 274;  // user function: position of its code
constexpr int16_t ZIZ_PROCEDURE = 275; // user procedure: position of its code
constexpr int16_t ZIZ_FUNC = 276;
constexpr int16_t ZIZ_PROC = 277;
constexpr int16_t ZIZ_BUILTIN = 278;     // built-in returning a value
constexpr int16_t ZIZ_BUILTINPROC = 279; // built-in returning nothing
constexpr int16_t ZIZ_TYPE = 280;
constexpr int16_t ZIZ_DIM = 281;
constexpr int16_t ZIZ_LOCAL = 282; // formal or auto name while its definition is compiled

/// An instruction of the stack machine; built-ins are instructions too.
using ZizRoutine = void (*)();

union ZizValue {
    double num;         // numbers
    char *str;          // strings: owned text, none for an empty string
    double *nums;       // number arrays: count elements
    char **strs;        // string arrays: count owned texts, none = unset
    int32_t pos;        // functions and procedures: position in the instruction array
    ZizRoutine routine; // built-ins
    int32_t index;      // locals: positive formal, negative auto
};

/// The one value cell of the language: variables, keywords, constants, routines, built-ins,
/// literals and every temporary on the evaluation stack.
struct ZizSymbol {
    char *name;  // owned copy; none for literals and temporaries
    int16_t type;
    ZizValue value;
    int32_t count; // array elements; a built-in's argument count (-1 any); else 0
    ZizSymbol *next;
    ZizSymbol *previous; // previous in its list or the list head; none for a temporary
};

/// Receives one text of output (message) or one error report or line trace (error).
using ZizOutput = void (*)(const char *text);
/// Asked for more script text once the current one is used up; none ends the input.
using ZizInput = const char *(*)();
/// Installs (0) or releases (1) a table of built-ins.
using ZizHook = int (*)(int release);

// Installation hooks, called when the interpreter is set up (0) and cleared (1; not basics).
extern ZizHook psibasics;    // the basic built-ins
extern ZizHook psiextension; // file, date and parameter built-ins (set by the batch runner)
extern ZizHook psiext2;      // database built-ins (set by the batch runner)
extern ZizHook psiext3;
extern ZizHook psiext4;

/// The built-in tables: basics (output, strings, mathematics, sorting, set-up; its hook is
/// psibasics) and files, dates and parameters with the constants IN, OUT, EXT and UPD (the
/// batch runner makes it psiextension). 0 installs; 1 releases (closes the open files).
int inst_basics(int release);
int inst_fioext(int release);

// Sizes taken for a size that is not positive.
constexpr int ZIZ_NSTACK = 256;
constexpr int ZIZ_NPROG = 2000;
constexpr int ZIZ_NFRAME = 100;
// Largest sizes accepted: evaluation stack entries, instruction cells, call frames.
constexpr int ZIZ_MAX_STACK = 100000;
constexpr int ZIZ_MAX_PROG = 1000000;
constexpr int ZIZ_MAX_FRAME = 5000;

// Instructions one ziz call executes when the configuration sets no other bound
// ((Limits) ZizMaxSteps); past them the run ends with error 141.
constexpr long ZIZ_DEFAULT_STEPS = 1000000000L;

/// Sets the interpreter up with these sizes (not positive: the defaults); 1, or 0 when memory
/// ran out (the interpreter is then idle).
int psisetup(int stack, int prog, int frames);
/// Frees every symbol, definition and array of the interpreter; 1 (0 if interrupted).
int psiclear();

/// Runs a script text: length bytes of text, then whatever input asks for (none or an empty
/// text ends the input). While the text is read an error ends the run; after it an error
/// drops only its item. Returns 0 for a clean end, e for `exit e`, the number of the error
/// that ended the run (or of the last error dropped while reading input), or the status at
/// `quit`. An idle interpreter is first set up with the default sizes.
int ziz(int length, const char *text, char savemode, ZizOutput message, ZizOutput error,
        ZizInput input);

/// Installs a built-in: count arguments (-1: any number, counted at run time), returning a
/// value when returns is non-zero. The routine pops its arguments and pushes its result
/// through the machine interface (zmachine.h).
ZizSymbol *psibltin(const char *name, ZizRoutine routine, int count, int returns);

// ---- Source files (one record per file read) ----

constexpr int ZIZ_SOURCE_NAME = 104; // name of at most 103 characters

struct ZizSource {
    char name[ZIZ_SOURCE_NAME];
    int32_t before; // lines read before the file was opened, all files counted
    ZizSource *next;
};

struct DataBuffer;

/// Reads the script file and its includes into one joined text (handed out in text, valid
/// until the next read or clear) and keeps one record per file; reports go to error (none:
/// standard error). 0, or 102 (main file missing, empty or unreadable) or 111.
int ZIZ_ReadSource(const char *name, DataBuffer **text, ZizOutput error);
/// Frees the records and the joined text; returns value.
int ZIZ_ClearSource(int value);
/// The file that holds line of the joined text and the line within that file; with no
/// source records: record none and line 0. Returns line.
int ZIZ_SourceInfo(int line, int *fileLine, ZizSource **record);
