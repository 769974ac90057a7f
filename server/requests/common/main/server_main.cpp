// Program entry of Server: the XSLT engine, the record scripts and the record conversion fill
// their hooks, the request handlers register their dispatch rows, then the server runs.
#include <cstdio>

#include "server/core/srv.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/formats/nuv.h"
#include "server/interchange/xml/xslt.h"
#include "server/requests/common/reqc.h"
#include "server/script/record/scr.h"

int main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    XML_InstallHooks();
    SCR_Install();
    CNV_InstallHooks();
    NUV_InstallHooks();
    REQC_Install();
    return SRV_Main();
}
