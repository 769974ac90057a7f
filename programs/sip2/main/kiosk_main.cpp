// The program Kiosk: see programs/sip2/kiosk.h.
#include "programs/sip2/kiosk.h"

int main() { return KIO_Main(); }
