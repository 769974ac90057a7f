// Stand-in for the XSLT engine that the system set-up starts. The interchange layer does not
// provide it yet: starting it says so on a diagnostic line and answers -459 (no transformer
// available). The interchange layer's own calls replace this file.
#include <cstdio>

#include "server/dictionary/sys.h"
#include "server/foundation/dat.h"
#include "server/foundation/uti.h"

int SYSX_XmlInit() {
    char line[128];
    std::snprintf(line, sizeof line, "%s System set-up: XSLT engine not there (no transformer)",
                  DAT_Sysdate(nullptr));
    UTI_Error(line, nullptr);
    return SYS_E_NO_XSLT;
}

void SYSX_XmlEnd() {}
