// The hook table and the answers of an installation without the services behind it.
#include "server/records/hooks.h"

#include <cstdio>

#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/records/outside_services.h"
#include "server/records/record_scripts.h"

namespace {

// No consortium service is linked in: nothing is queued.
int noConsortium(DataDictFile *, Record *) {
    return 0;
}

// No pool of this installation has a publishing file yet: there is no change entry to store.
int noPublishing(DataDictFile *, Record *) {
    return 0;
}

// No script interpreter: no pool has scripts, so every name is unknown.
int noScriptHandle(const char *) {
    return SCR_E_NOSCRIPT;
}

int noScriptExecute(ScriptCall *, int *result) {
    if (result) *result = SCR_E_NOSCRIPT;
    return SCR_E_NOSCRIPT;
}

int noXsltStart() {
    char line[128];
    std::snprintf(line, sizeof line, "%s System set-up: XSLT engine not there (no transformer)",
                  DAT_Sysdate(nullptr));
    UTI_Error(line, nullptr);
    return IFS_E_NO_TRANSFORMER;
}

void noXsltEnd() {}

int noXsltTransform(DataBuffer *, const char *, DataBuffer *out) {
    if (out) MEM_DataClear(out);
    return IFS_E_NO_TRANSFORMER;
}

constexpr RecordHooks kDefaultHooks = {
    &noConsortium,   &noPublishing, &noScriptHandle,   &noScriptExecute,
    &noXsltStart,    &noXsltEnd,    &noXsltTransform,
};

} // namespace

RecordHooks REC_HOOKS = kDefaultHooks;

void REC_ResetHooks() {
    REC_HOOKS = kDefaultHooks;
}

int SCR_GetHandle(const char *name) {
    return REC_HOOKS.script_handle(name);
}

int SCR_Execute(ScriptCall *call, int *result) {
    return REC_HOOKS.script_execute(call, result);
}
