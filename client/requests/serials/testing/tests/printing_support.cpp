// The printing tests' helpers (the CUPS scheduler of the test's own and a desk printing on
// it), shared with the serials tests beside the real Server.
#include "client/printing/tests/printing_support.cpp"
