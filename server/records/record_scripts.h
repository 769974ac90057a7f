// Record scripts as the record layer calls them, through the hook table (hooks.h). Without a
// script interpreter every name is answered with "no script of that name" (-184), which is
// also the answer for a pool without scripts.
#pragma once

#include <cstdint>

struct Record;
struct DataBuffer;

constexpr int SCR_E_NOSCRIPT = -184;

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
