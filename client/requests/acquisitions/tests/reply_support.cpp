/*
 * Builds headers for played-back replies and checks that a table row's send puts exactly one
 * request, byte for byte as expected, on the recording call.
 */
#include "client/requests/acquisitions/tests/reply_support.h"

#include <gtest/gtest.h>

#include "client/requests/tests/request_support.h"

std::string ReplyHeader(const char *code, int message, int control) {
    HeaderBytes h = Header(code, "");
    // With no control given, 455 travels as code 45 and control 455, while 91 fills both.
    h.code = message > 99 ? message / 10 : message;
    h.control = control != 0 ? control : message;
    h.alpha = message != 0 ? "L" : "";
    h.text = message != 0 ? "Refused" : "";
    return h.Bytes();
}

void ExpectSent(const SentRow &row) {
    SentRequests().clear();
    row.send();
    ASSERT_EQ(SentRequests().size(), 1u) << row.what;
    const std::string &sent = SentRequests()[0];
    // Equal sizes let the loop index both strings by one counter.
    ASSERT_EQ(sent.size(), row.expected.size()) << row.what;
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i] != row.expected[i]) {
            ADD_FAILURE() << row.what << ": first difference at " << i << ": " << sent.substr(i, 20)
                          << " | " << row.expected.substr(i, 20);
            return;
        }
}
