// The record services that the system set-up and shutdown call: result-set files, the
// temporary index of browse lists, the search time limit and the search work buffers.
#include "server/dictionary/sys.h"
#include "server/records/fnd.h"
#include "server/records/ret.h"
#include "server/records/set.h"
#include "server/records/tmp.h"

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
