// Program entry of Server.
#include <cstdio>

#include "server/core/srv.h"

int main() {
    // The loop writes the lines of a pass at once, whatever standard output is.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    return SRV_Main();
}
