// The program Envoy: see programs/web/admin/envoy/envoy.h.
#include "programs/web/admin/envoy/envoy.h"
#include "server/startup/startup.h"

int main() {
    STARTUP_Web();
    return ENVOY_Main();
}
