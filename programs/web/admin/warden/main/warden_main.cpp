// The program Warden: see programs/web/admin/warden/warden.h.
#include "programs/web/admin/warden/warden.h"
#include "server/startup/startup.h"

int main() {
    STARTUP_Web();
    return WAZ_Main();
}
