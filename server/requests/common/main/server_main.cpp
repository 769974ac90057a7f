// Program entry of Server: the request handlers register their dispatch rows and the record
// scripts fill the hooks of the record layer and the dictionary, then the server runs.
#include "server/core/srv.h"
#include "server/requests/common/reqc.h"
#include "server/script/record/scr.h"

int main() {
    REQC_Install();
    SCR_Install();
    return SRV_Main();
}
