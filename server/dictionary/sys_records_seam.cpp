// Stand-ins for the record services that the system set-up and shutdown call (result-set
// files, temporary index, search time limit, search work buffers). The record layer does not
// provide them yet: each call says so on a diagnostic line, and the openings report failure.
// The record layer's own calls replace this file.
#include <cstdio>

#include "server/dictionary/sys.h"
#include "server/foundation/dat.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kNotThere = -1;

void notThere(const char *what) {
    char line[160];
    std::snprintf(line, sizeof line, "%s System set-up: %s not there (record services missing)",
                  DAT_Sysdate(nullptr), what);
    UTI_Error(line, nullptr);
}

} // namespace

int SYSR_SetOpen() {
    notThere("result-set files");
    return kNotThere;
}

void SYSR_SetClose() {
    notThere("result-set files");
}

int SYSR_TmpOpenIndex() {
    notThere("temporary index of browse lists");
    return kNotThere;
}

void SYSR_TmpCloseIndex() {
    notThere("temporary index of browse lists");
}

void SYSR_RetSetTimeout(int32_t seconds, int ignore) {
    (void)seconds;
    (void)ignore;
    notThere("search time limit");
}

void SYSR_FndFree() {
    notThere("search work buffers");
}
