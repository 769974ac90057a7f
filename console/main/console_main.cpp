// The program Console: see console/console.h.
#include "console/console.h"

int main() { return BAT_ConsoleRun(); }
