// The stored form of a record script, shared by the store, the parser, the writer and the
// executor. Every node and text lives in the arena of the script's slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/script/record/scr.h"

// Token codes of the language (keyword table in scr_parse.cpp).
enum : int {
    TK_NONE = 0,
    TK_PROC = 1,
    TK_END_PROC = 2,
    TK_IF = 11,
    TK_THEN = 12,
    TK_ELSE = 13,
    TK_END_IF = 14,
    TK_LOOP = 15,
    TK_UNTIL = 16,
    TK_WHILE = 17,
    TK_END_WHILE = 18,
    TK_CHOOSE = 19,
    TK_CASE = 20,
    TK_END_CHOOSE = 21,
    TK_MESSAGE = 22,
    TK_INT = 41,
    TK_STRING = 42,
    TK_STRSET = 43,
    TK_G_INT = 44,
    TK_G_STRING = 45,
    TK_G_STRSET = 46,
    TK_AND = 51,
    TK_OR = 52,
    TK_LT = 61,
    TK_LE = 62,
    TK_EQ = 63,
    TK_GE = 64,
    TK_GT = 65,
    TK_NE = 66,
    TK_LPAREN = 71,
    TK_RPAREN = 72,
    TK_COMMA = 73,
    TK_DOLLAR = 75,
    TK_DOT = 76,
    TK_SLASH = 77,
    TK_PUT = 81,
    TK_PLUS = 82,
    TK_NOT = 100,
    TK_NL = 101,
    TK_LTRIM = 102,
    TK_RTRIM = 103,
    TK_INITCAP = 104,
    TK_UPPER = 105,
    TK_LOWER = 106,
    TK_TRANSLATE = 107,
    TK_CONCAT = 108,
    TK_SUBSTR = 109,
    TK_LPAD = 110,
    TK_RPAD = 111,
    TK_REPLACE = 112,
    TK_INSTR = 113,
    TK_DELSTR = 114,
    TK_LEFT = 115,
    TK_RIGHT = 116,
    TK_INDIC = 118,
    TK_BEGSTR = 119,
    TK_ENDSTR = 120,
    TK_ADD = 121,
    TK_SUB = 122,
    TK_MUL = 123,
    TK_DIV = 124,
    TK_DATE = 131,
    TK_TIME = 132,
    TK_CHKFLD = 141,
    TK_DO = 901,
    TK_FIELD = 911,
    TK_TEXT = 913,
    TK_HEX = 914,
    TK_LBRACE = 915,
    TK_RBRACE = 916,
    TK_NUMBER = 917,
    TK_NAME = 918,
    TK_PARAM = 919,
    TK_END = 999,
};

// Statement kinds.
enum : int {
    ST_PUT = 1,
    ST_IF = 2,
    ST_LOOP = 3,
    ST_WHILE = 4,
    ST_CHOOSE = 5,
    ST_ASSIGN = 7,
    ST_MESSAGE = 8,
    ST_FIELD = 9,
};

// Term kinds.
enum : int {
    TM_FIELD = 1,
    TM_TEXT = 2,
    TM_BYTES = 3,
    TM_NUMBER = 4,
    TM_FUNC = 5,
    TM_CALL = 6,
    TM_RESOLVED = 7,
    TM_VAR = 8,
    TM_SET = 9,
    TM_PARAM = 10,
};

// Comparison operators and connectors.
enum : int { OP_EQ = 1, OP_LT = 2, OP_LE = 3, OP_GT = 4, OP_GE = 5, OP_NE = 16 };
enum : int { CN_FIRST = 0, CN_AND = 1, CN_OR = 2 };

struct ScriptProc;
struct ScriptStmt;

struct ScriptVar {
    ScriptVar *next;
    char name[SCR_NAME_LEN + 1];
    int kind;           // SCR_INT, SCR_TEXT, SCR_SET
    ScriptValue *value; // the current buffer while a run is in progress
};

struct ScriptTerm {
    ScriptTerm *next; // in argument, PUT and MESSAGE lists
    int kind;
    // field reference: tag and subfield code, indicator and occurrence terms
    char tag[4];
    char code[4];
    ScriptTerm *indicators;
    ScriptTerm *occurrence;
    ScriptTerm *sub_occurrence;
    // text or byte literal
    const char *text;
    int32_t length;
    // number, or the parameter's number
    int32_t number;
    // built-in function (token) and procedure call (name, proc): argument count and terms
    int token;
    int argc;
    ScriptTerm *args;
    char name[SCR_NAME_LEN + 1];
    ScriptProc *proc;
    // variable
    ScriptVar *var;
    // set literal
    ScriptElem *elems;
};

struct ScriptCmp {
    ScriptCmp *next;
    int connector;    // CN_*
    int op;           // OP_*
    ScriptTerm *left; // none in a CASE
    ScriptTerm *right;
};

struct ScriptCase {
    ScriptCase *next;
    ScriptCmp *cmps; // none for CASE ELSE
    ScriptStmt *body;
};

struct ScriptStmt {
    ScriptStmt *next;
    int kind;
    ScriptTerm *term;  // PUT and MESSAGE: the terms; CHOOSE: the selector; ASSIGN: the value;
                       // FIELD: the value
    ScriptTerm *field; // MESSAGE (or none) and FIELD: the field reference
    ScriptCmp *cond;
    ScriptStmt *body;      // IF: then; LOOP, WHILE: the statements
    ScriptStmt *else_body; // IF: else
    ScriptCase *cases;
    ScriptVar *var;
};

struct ScriptProc {
    ScriptProc *next;
    ScriptStmt *body;
    ScriptVar *locals;
    char name[SCR_NAME_LEN + 1];
};

/// What SCR_GetScript hands out: the procedures (the named one first) and the globals.
struct Script {
    ScriptProc *procs;
    ScriptVar *globals;
};

// Built-in functions: token code, argument count, keyword.
struct ScriptBuiltin {
    int token;
    int argc;
    const char *word;
};
/// The row of a built-in token code, or none.
const ScriptBuiltin *SCR_Builtin(int token);

// ---- Store internals used by the parser ----

/// A zeroed piece of the current slot's arena (rounded up to 8 bytes), or none.
void *SCR_Carve(size_t size);
/// A copy of n bytes with a terminating zero in the current slot's arena, or none.
char *SCR_CarveText(const char *bytes, size_t n);

// Outcome of parsing.
constexpr int PARSE_OK = 0;
constexpr int PARSE_SYNTAX = 1;
constexpr int PARSE_MEMORY = 2;
constexpr int PARSE_MISSING = 3; // a called procedure is not in the file
constexpr int PARSE_NESTING = 4;
constexpr int PARSE_NOTFOUND = 5; // the named procedure is not in the file
constexpr int PARSE_FILE = 6;     // the file cannot be opened

/// Parses the named procedure of the open file and every procedure it calls into script.
/// On failure *line, *rest (the rest of the line from the failing token) and *missing (the
/// called name) describe it.
struct ParseFailure {
    long line;
    char rest[256];
    char missing[SCR_NAME_LEN + 1];
    int nesting;
};
int SCR_ParseFile(const char *path, const char *name, Script *script, ParseFailure *fail);
/// The token echo level (0, 1 or 2) and whether waiting for a key is allowed.
int SCR_EchoLevel();

/// Copies text into a fixed buffer of size bytes, cut without splitting a UTF-8 sequence.
void SCR_CopyCut(char *out, size_t size, const char *text);
