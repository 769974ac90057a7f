// The program Server: every service of a Server is installed, then the server runs.
#include <cstdio>

#include "server/core/srv.h"
#include "server/startup/startup.h"

int main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    STARTUP_Server();
    return SRV_Main();
}
