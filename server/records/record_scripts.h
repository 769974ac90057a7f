// Record scripts as the record layer calls them, through the hook table (hooks.h), which the
// script library fills at start-up (SCR_Install). Without a script interpreter a name that the
// current application pool does not declare (SCRIPT=) is answered with "no script of that
// name" (-184), which callers take as nothing to run; a declared script is answered with -183
// (it cannot be loaded) and a diagnostic line, so that a declared check or completion is never
// skipped in silence.
#pragma once

#include <cstdint>

struct Record;
struct DataBuffer;

constexpr int SCR_E_NOSCRIPT = -184;       // no script of that name
constexpr int SCR_E_NO_INTERPRETER = -183; // a declared script cannot be loaded: no interpreter

/// What a run of a record script is given and answers; the record layer fills it, the script
/// executor (server/script/record) runs it.
struct ScriptRunRequest {
    int handle;
    int param_count;        // at most 10
    const char *params[10]; // a null text counts as empty
    int error_kind;         // out
    const char *error;      // out: the executor's error text
    Record *record;         // external form; changed in place
    DataBuffer *output;     // none, or emptied and given the run's output
    DataBuffer *messages;   // none, or receives the check messages
};
