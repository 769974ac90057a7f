// The record services that the system set-up and shutdown call: result-set files, the
// temporary index of browse lists, the search time limit, the search work buffers and the
// XSLT engine (through the record layer's hook table).
#include "server/services/sys.h"
#include "server/services/cons.h"
#include "server/records/find_filter.h"
#include "server/records/hooks.h"
#include "server/records/retrieval.h"
#include "server/records/result_sets.h"
#include "server/records/browse_file.h"

int SYSR_SetOpen() {
    return SET_Open();
}

void SYSR_SetClose() {
    SET_Close();
}

int SYSR_TmpOpenIndex() {
    return TMP_OpenIndex();
}

void SYSR_TmpCloseIndex() {
    TMP_CloseIndex();
}

void SYSR_RetSetTimeout(int32_t seconds, int ignore) {
    RET_SetTimeout(seconds, ignore);
}

void SYSR_FndFree() {
    FND_Free(0);
}

int SYSX_XmlInit() {
    return REC_HOOKS.xslt_start();
}

void SYSX_XmlEnd() {
    REC_HOOKS.xslt_end();
}

void SYSR_InstallHooks() {
    REC_HOOKS.consortium_trigger = &CONS_TriggerStored;
}
