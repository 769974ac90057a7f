// The printing tests' helpers (client roots, the CUPS scheduler of the test's own, the
// recording delivery hooks), shared with the tests beside the real Server.
#include "client/printing/tests/printing_support.cpp"
