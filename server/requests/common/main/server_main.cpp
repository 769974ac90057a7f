// Program entry of Server: the request handlers register their dispatch rows, then the
// server runs.
#include "server/core/srv.h"
#include "server/requests/common/reqc.h"

int main() {
    REQC_Install();
    return SRV_Main();
}
