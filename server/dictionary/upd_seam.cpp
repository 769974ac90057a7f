// SEAMS of the update rules for services that are not there yet: link preparation, record
// conversion, merge definitions and the holdings summary. Each answers the "not there"
// result that its callers expect; replace each body by the call of the real service.
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/upd_svc.h"
#include "server/foundation/par.h"

int UPD_PrepLinks(DataDictPool *, DataDictFile *file, Record *, DataBuffer *, char, int *count,
                  DataBuffer *) {
    if (count != nullptr) *count = 0;
    // Without link preparation only a file without links can be prepared.
    return file != nullptr && file->links != nullptr ? UPD_E_NO_LINKPREP : 0;
}

int UPD_Convert(Record *, const char *source) {
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *v = PAR_GetString(set, "Convert", source);
    // No conversion configured: the record stays as it is. A configured one cannot run yet.
    return v == nullptr || v[0] == '\0' ? 0 : UPD_E_NO_CONVERSION;
}

void *UPD_MergeOpen(const char *) {
    return nullptr;
} // no merge definition can be opened

int UPD_MergeRecord(void *, Record *, Record *, Record *) {
    return UPD_E_NO_CONVERSION;
}

void UPD_MergeClose(void *) {}

int UPD_HoldingSummary(Record *) {
    return 1;
} // not brought up to date
