// The program Steward: see programs/web/admin/steward/steward.h.
#include "programs/web/admin/steward/steward.h"
#include "server/startup/startup.h"

int main() {
    STARTUP_Web();
    return ADM_Main();
}
