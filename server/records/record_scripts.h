// Record scripts as the record layer calls them, through the hook table (hooks.h). Without a
// script interpreter a name that the current application pool does not declare (SCRIPT=) is
// answered with "no script of that name" (-184), which callers take as nothing to run; a
// declared script is answered with -183 (it cannot be loaded) and a diagnostic line, so that
// a declared check or completion is never skipped in silence.
#pragma once

#include <cstdint>

struct Record;
struct DataBuffer;

constexpr int SCR_E_NOSCRIPT = -184;       // no script of that name
constexpr int SCR_E_NO_INTERPRETER = -183; // a declared script cannot be loaded: no interpreter

/// What a record script procedure is called with.
struct ScriptCall {
    int handle;
    int argc;             // 3 or 4
    const char *argv[4];  // "%c-%-3.3s" pool letter and file, user name, id "%09ld", extra
    Record *record;       // the record to work on (the procedure may change it)
    Record *second;       // none here
    DataBuffer *messages; // receives the procedure's messages
};

/// A handle of at least 1 for the procedure of that name of the current application pool;
/// -184 when there is no such procedure.
int SCR_GetHandle(const char *name);
/// Runs the procedure; its result in *result. 0, or a negative result of the interpreter.
int SCR_Execute(ScriptCall *call, int *result);
