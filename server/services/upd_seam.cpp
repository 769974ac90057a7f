// SEAMS of the update rules for services that are not there yet: record conversion and merge
// definitions. Each checks whether the configuration asks for the service; when it does, it
// answers the "not there" result -460 (and the merge a diagnostic line), never a silent
// success. Replace each body by the call of the real service.
#include <cstdio>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/services/upd_svc.h"

namespace {

// What UPD_MergeOpen hands out for a configured merge: a definition that no merge engine can
// apply, so that UPD_MergeRecord refuses instead of the arrived record replacing the stored one
// unmerged.
char unappliedMergeDefinition;

} // namespace

int UPD_Convert(Record *, const char *source) {
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *v = PAR_GetString(set, "Convert", source);
    // No conversion configured: the record stays as it is. A configured one cannot run yet.
    return v == nullptr || v[0] == '\0' ? 0 : UPD_E_NO_CONVERSION;
}

void *UPD_MergeOpen(const char *name) {
    return name != nullptr && name[0] != '\0' ? &unappliedMergeDefinition : nullptr;
}

int UPD_MergeRecord(void *, Record *, Record *, Record *) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s Record merge not there: the arrived record is not merged or stored",
                  DAT_Sysdate(nullptr));
    UTI_Error(line, nullptr);
    return UPD_E_NO_CONVERSION;
}

void UPD_MergeClose(void *) {}
