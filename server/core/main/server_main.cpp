// Program entry of Server.
#include "server/core/srv.h"

int main() {
    return SRV_Main();
}
