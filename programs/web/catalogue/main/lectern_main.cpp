// The program Lectern, the public web catalogue: see programs/web/catalogue/pac.h.
#include "programs/web/catalogue/pac.h"
#include "server/startup/startup.h"

int main() {
    STARTUP_Web();
    return PAC_Main();
}
