// The program Replier, the Z39.50 server: see programs/z3950/replier/association.h.
#include "programs/z3950/replier/association.h"

int main(int argc, char **argv) { return ZASSOC_Main(argc, argv); }
