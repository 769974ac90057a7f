// SEAMS of the update rules for services that are not there yet: record conversion and merge
// definitions. Each answers the "not there" result that its callers expect; replace each body
// by the call of the real service.
#include "server/dictionary/ctx.h"
#include "server/services/upd_svc.h"
#include "server/foundation/par.h"

int UPD_Convert(Record *, const char *source) {
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *v = PAR_GetString(set, "Convert", source);
    // No conversion configured: the record stays as it is. A configured one cannot run yet.
    return v == nullptr || v[0] == '\0' ? 0 : UPD_E_NO_CONVERSION;
}

// No merge definition can be opened: nothing is merged.
void *UPD_MergeOpen(const char *) {
    return nullptr;
}

int UPD_MergeRecord(void *, Record *, Record *, Record *) {
    return UPD_E_NO_CONVERSION;
}

void UPD_MergeClose(void *) {}
