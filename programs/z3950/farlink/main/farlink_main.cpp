// Farlink, the Z39.50 gateway.
#include "programs/z3950/farlink/farlink.h"

int main() { return farlink::FARLINK_Main(); }
