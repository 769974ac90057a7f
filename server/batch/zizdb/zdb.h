// ZIZ database built-ins: a batch script finds, reads, formats, changes, stores and deletes
// records of the current pool and file, takes part in an import or export step through the
// step record, translates text and reads the running batch command's parameters.
#pragma once

/// Installs (0) the 17 database built-ins, or frees (1) the ten record slots. The batch runner
/// sets it as the interpreter's second extension hook.
int inst_nuvext(int release);
