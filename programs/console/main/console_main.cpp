// The program Console: see programs/console/console.h.
#include "programs/console/console.h"

int main() { return BAT_ConsoleRun(); }
