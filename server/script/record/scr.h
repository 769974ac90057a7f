// Record scripts: procedures in a small text language that check, complete and rewrite one
// record. A script file is read on first use into one of 200 slots (handles 1 to 200, shared by
// script name), parsed into a tree that lives in the slot's arena, and run on a record in
// external form. Reading, writing back and running report an error kind and a text; the
// operations that print their failure map the kind to a message number:
//
//   kind  meaning                       message
//   1     bad argument or handle        -182
//   2     syntax error                  -185
//   3     resources (slots, memory,     -181
//         run bounds, nesting)
//   4     script not found              -184
//   5     file cannot be opened         -183
//
// Run bounds (section Limits of the configuration; 0 or missing takes the default):
//   ScriptSteps   statements and loop rounds one run executes      (default 10,000,000)
//   ScriptCalls   procedure calls nested by DO at one time          (default 100)
//   ScriptNesting statements and terms nested inside one procedure  (default 32)
// Past a bound the run or the reading ends as a resources failure; a run keeps the record's
// changes made so far.
//
// Single-threaded: the slot table, the run state and the error texts are process-wide.
#pragma once

#include <cstdint>

#include "server/records/record_scripts.h"

struct Record;
struct DataBuffer;
struct ListNode;

constexpr int SCR_SLOTS = 200;
constexpr int SCR_NAME_LEN = 20;   // significant characters of script, procedure, variable names
constexpr int SCR_ERROR_LEN = 203; // characters of an error text
constexpr int SCR_LINE_LEN = 123;  // characters of a line written back
constexpr int SCR_MAX_PARAMS = 10;

// Message numbers of the error kinds.
constexpr int SCR_E_RESOURCES = -181;
constexpr int SCR_E_ARGUMENT = -182;
constexpr int SCR_E_FILE = -183;
constexpr int SCR_E_SYNTAX = -185;

// Error kinds.
constexpr int SCR_K_ARGUMENT = 1;
constexpr int SCR_K_SYNTAX = 2;
constexpr int SCR_K_RESOURCES = 3;
constexpr int SCR_K_NOSCRIPT = 4;
constexpr int SCR_K_FILE = 5;

// Value kinds of variables and value buffers.
constexpr int SCR_INT = 1;
constexpr int SCR_TEXT = 2;
constexpr int SCR_SET = 4;

constexpr uint32_t SCR_TEXT_STEP = 1000; // text buffers start with and grow by this much

/// Argument of SCR_ReadScript, SCR_Read, SCR_Free and SCR_Write, answered in place.
struct ScriptFileRequest {
    const char *file;  // script file; for SCR_Write the output file
    const char *name;  // script (procedure) name
    int handle;        // set by reading; given for freeing and writing
    int error_kind;    // out: 0 none, else SCR_K_*
    const char *error; // out: the store's error text
};

/// One element of a set literal (owned by the stored script).
struct ScriptElem {
    ScriptElem *next;
    const char *data;
    int32_t length;
    int32_t bytes; // 1 when written as a byte literal
};

/// A value buffer: integer (4 bytes), text (bytes of the given length, one byte kept free for a
/// terminating zero) or set (the first element of a stored set literal).
struct ScriptValue {
    char *data;
    uint32_t size;
    uint32_t length;
    int kind;
    const ScriptElem *set;
};

// ScriptRunRequest, the argument of SCR_Execute and SCR_Exec, is the record layer's
// (server/records/record_scripts.h), which fills it.

struct Script;

// ---- Store ----

/// The handle of the named script of the current pool, reading it on first use; -184 for a
/// null name, no current pool or no such script entry; else the negative result of reading.
int SCR_GetHandle(const char *name);
/// SCR_Read; a failure is printed and answered by its message number. 0 with the handle set.
int SCR_ReadScript(ScriptFileRequest *req);
/// Reads and parses the script into a slot; 0 with the handle set, or -1 with kind and text.
int SCR_Read(ScriptFileRequest *req);
/// Frees the slot of req->handle; 0 (also for a free slot), -1 for a handle outside 1 to 200.
int SCR_Free(ScriptFileRequest *req);
/// Frees the scripts that the current pool's application dictionary names.
void SCR_Close();
/// The loaded script of the handle, or none.
Script *SCR_GetScript(int handle);
/// Writes the stored script back as source text into req->file; 0 or -1.
int SCR_Write(ScriptFileRequest *req);
/// Token echo while reading: 0 off, 1 echo, 2 echo and wait for a key (only in a program that
/// declared itself interactive; elsewhere 2 acts as 1). Returns the level.
int SCR_TestMode(int level);
/// Declares the program interactive (a console at a terminal) or not; off by default, so a
/// server never waits on its standard input.
void SCR_Interactive(int on);
/// Fills the record layer's and the dictionary's hooks with the script store and executor.
void SCR_Install();

// ---- Executor ----

/// SCR_Exec; a failure is printed and answered by its message number, else 0 and *changed.
int SCR_Execute(ScriptRunRequest *req, int *changed);
/// Runs the script's named procedure on the record; 0, or -1 with kind and text set.
int SCR_Exec(ScriptRunRequest *req, int *changed);

// ---- Value buffers ----

int SCR_InitBuf(ScriptValue *buf, int kind);
void SCR_ClearBuf(ScriptValue *buf);
void SCR_FreeBuf(ScriptValue *buf);
int SCR_TypeBuf(const ScriptValue *buf);
int SCR_AddToBuf(ScriptValue *buf, const char *bytes, int32_t length);
int SCR_StrToBuf(ScriptValue *buf, const char *text);
int SCR_IntToBuf(ScriptValue *buf, int32_t value);
int SCR_SetToBuf(ScriptValue *buf, const ScriptElem *set);
void SCR_StrEndBuf(ScriptValue *buf);
const char *SCR_StrFrBuf(const ScriptValue *buf);
int32_t SCR_IntFrBuf(const ScriptValue *buf);
const ScriptElem *SCR_SetFrBuf(const ScriptValue *buf);
/// Runs built-in function `token` (101 to 141) on the argument buffers of args, appending or
/// storing its value into result: 0 a value, 1 no value, negative an error.
int SCR_BiFunction(int token, ListNode *args, ScriptValue *result);
