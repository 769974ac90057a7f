// SEAM of the update rules for a service that is not there yet: merge definitions. When the
// configuration asks for a merge it answers the "not there" result -460 with a diagnostic
// line, never a silent success. Replace the bodies by the calls of the real service.
#include <cstdio>

#include "server/foundation/dat.h"
#include "server/foundation/uti.h"
#include "server/services/upd_svc.h"

namespace {

// What UPD_MergeOpen hands out for a configured merge: a definition that no merge engine can
// apply, so that UPD_MergeRecord refuses instead of the arrived record replacing the stored one
// unmerged.
char unappliedMergeDefinition;

} // namespace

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
