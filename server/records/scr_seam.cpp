// Stand-in for the record script interpreter until it is built: no pool has scripts, so every
// name is answered with -184 and nothing is ever run.
#include "server/records/scr_seam.h"

int SCR_GetHandle(const char *) {
    return SCR_E_NOSCRIPT;
}

int SCR_Execute(ScriptCall *, int *result) {
    if (result) *result = SCR_E_NOSCRIPT;
    return SCR_E_NOSCRIPT;
}
