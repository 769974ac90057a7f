// The short-header code against a loopback peer that plays a recorded reply: the request
// arrives as built by hand (335 characters of header, 80 of message text, the value), and the
// reply's value becomes the answered text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/common_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

TEST(ShortHeaderPeer, RequestAsBuiltByHandAndTheAnsweredValue) {
    HeaderBytes h;
    h.service = "C0168";
    h.library = "L-BIB";
    std::string request = h.Bytes(true) + std::string(80, ' ') + Pad("CURRENT", 30);
    std::string reply = h.Bytes(true) + Pad("", 80) + Pad("AUTO-0042", 30);
    ReplayedSession session({reply}, "Retry=0\n");
    ASSERT_TRUE(session.Ready());
    RequestResult out;
    RequestC0168 value;
    value.Send(out, "L-BIB", "CURRENT");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(value.Answer(), "AUTO-0042");
    session.Close();
    ASSERT_EQ(session.Requests().size(), 1u);
    EXPECT_EQ(session.Requests()[0], request);
}

} // namespace
