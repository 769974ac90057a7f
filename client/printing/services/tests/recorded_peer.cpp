// The requests layer's loopback peer that answers with recorded replies, for the submission
// tests of the batch-service dialog.
#include "client/requests/tests/request_support.cpp"
