// Record scripts as the record layer runs them. The script store and executor live in a library
// above this one; it reaches them through the hooks below, which that library fills at start-up
// (SCR_Install). Unfilled, every name is answered -184, "no such script".
#pragma once

#include <cstdint>

struct Record;
struct DataBuffer;

constexpr int SCR_E_NOSCRIPT = -184;

/// What a run of a record script is given and answers.
struct ScriptRunRequest {
    int handle;
    int param_count;         // at most 10
    const char *params[10];  // a null text counts as empty
    int error_kind;          // out
    const char *error;       // out: the executor's error text
    Record *record;          // external form; changed in place
    DataBuffer *output;      // none, or emptied and given the run's output
    DataBuffer *messages;    // none, or receives the check messages
};

/// The script services the record layer calls.
struct RecScriptHooks {
    /// The handle of the named script of the current pool (1 to 200), or a negative message.
    int (*get_handle)(const char *name);
    /// Runs the request: 0 and *changed (1 when a field store succeeded), or a negative message.
    int (*execute)(ScriptRunRequest *req, int *changed);
};

/// Filled by the script library; null members answer -184.
extern RecScriptHooks REC_ScriptHooks;
