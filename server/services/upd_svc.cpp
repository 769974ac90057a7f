// Link preparation and the holdings summary for the update rules.
#include "server/services/upd_svc.h"

#include <cstdio>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/records/holdings_callno.h"
#include "server/records/record_prep.h"

// Prepares the links of a record and hands conversion and merging to engines plugged in through
// hooks. The hooks are file-wide state, null until a setter fills them; a configured conversion or
// merge without its engine ends in UPD_E_NO_CONVERSION. A merge goes through open, record and
// close, with the pointer from open passed to the other two. Link preparation builds the list of
// created records only when parents is given.
int UPD_PrepLinks(DataDictPool *pool, DataDictFile *file, Record *rec, DataBuffer *messages,
                  char mode, int *parentCount, DataBuffer *parents) {
    if (parentCount != nullptr) *parentCount = 0;
    if (parents == nullptr) return LNK_PrepRecord(pool, file, rec, messages, mode);
    int32_t count = 0;
    CreatedRecordEntry *created = nullptr;
    int rc = LNK_NPrepRecord(pool, file, rec, messages, mode, &count, &created);
    // Entries of the parent list: identifier (20), library code (5), record number (9).
    for (CreatedRecordEntry *e = created; rc >= 0 && e != nullptr; e = e->next) {
        char entry[40];
        int n = std::snprintf(entry, sizeof entry, "%-20.20s%-5.5s%09ld", e->reference, e->file,
                              static_cast<long>(e->id));
        // A failed append sets rc to -501, which also ends the loop through its rc >= 0 condition.
        if (MEM_DataMove(parents, static_cast<uint32_t>(n), entry) != 0) rc = -501;
    }
    LNK_FreeCreated(created);
    if (rc < 0) {
        // A failed call hands back no partial parent list, and parentCount keeps the 0 set at the
        // start.
        MEM_DataClear(parents);
        return rc;
    }
    if (parentCount != nullptr) *parentCount = count;
    return rc;
}

int UPD_HoldingSummary(Record *holding) {
    return HOL_Update(holding);
}

namespace {

UpdConvertHook convertHook = nullptr;
UpdMergeHooks mergeHooks{};

// What UPD_MergeOpen hands out for a configured merge while no merge rules are installed: a
// definition that nothing applies, so that UPD_MergeRecord refuses instead of the arrived
// record replacing the stored one unmerged.
char unappliedMergeDefinition;

} // namespace

void UPD_SetMergeHooks(const UpdMergeHooks *hooks) {
    // The struct is copied, so the caller's own need not outlive this call.
    mergeHooks = hooks != nullptr ? *hooks : UpdMergeHooks{};
}

void *UPD_MergeOpen(const char *name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    if (mergeHooks.open != nullptr) return mergeHooks.open(name);
    return &unappliedMergeDefinition;
}

int UPD_MergeRecord(void *definition, Record *result, Record *stored, Record *arrived) {
    // The address check keeps a placeholder handed out before the hooks were set from reaching an
    // engine that did not create it.
    if (definition != &unappliedMergeDefinition && mergeHooks.record != nullptr)
        return mergeHooks.record(definition, result, stored, arrived);
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s Record merge not there: the arrived record is not merged or stored",
                  DAT_Sysdate(nullptr));
    UTI_Error(line, nullptr);
    return UPD_E_NO_CONVERSION;
}

void UPD_MergeClose(void *definition) {
    if (definition != &unappliedMergeDefinition && mergeHooks.close != nullptr)
        mergeHooks.close(definition);
}

void UPD_SetConvertHook(UpdConvertHook hook) { convertHook = hook; }

UpdConvertHook UPD_ConvertHook() { return convertHook; }

// Points at the live hooks, so a later UPD_SetMergeHooks shows through a pointer already held.
const UpdMergeHooks *UPD_MergeHooks() { return &mergeHooks; }

int UPD_Convert(Record *rec, const char *source) {
    // A config_set of 0 or less falls back to the main set.
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *v = PAR_GetString(set, "Convert", source);
    if (v == nullptr || v[0] == '\0') return 0; // no conversion configured
    return convertHook != nullptr ? convertHook(rec, source) : UPD_E_NO_CONVERSION;
}
