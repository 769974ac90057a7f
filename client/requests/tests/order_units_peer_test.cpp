// The order units of a vendor (C0166, a code Server has no handler for) against a loopback
// peer playing a recorded reply: the request as built by hand, the units as rows, and rows
// past the room of 1000 cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/tests/request_support.h"
#include "client/requests/vendor_requests.h"

namespace {

TEST(OrderUnitsPeer, RequestBytesAndTheUnitsAsRows) {
    HeaderBytes h;
    h.service = "C0166";
    h.library = "L-BIB";
    std::string units = Entry("UNIT-A") + Entry("UNIT-B");
    std::string many;
    for (int i = 0; i < 1001; ++i)
        many += Entry("U" + Digits(i, 4));
    std::vector<std::string> replies = {h.Bytes() + Pad("V-ALPHA", 20) + "002" + units,
                                        h.Bytes() + Pad("V-ALPHA", 20) + "999" + many};
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    {
        RequestResult out;
        RequestC0166 list;
        list.Send(out, "L-BIB", "V-ALPHA");
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(list.RowCount(), 2);
        EXPECT_STREQ(list.Row(0), "UNIT-A");
        EXPECT_STREQ(list.Row(1), "UNIT-B");
        // no_lines of three digits stops at 999 entries, within the room.
        list.Send(out, "L-BIB", "V-ALPHA");
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(list.RowCount(), 999);
        EXPECT_STREQ(list.Row(998), "U0998");
    }
    session.Close();
    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 2u);
    std::string sent = h.Bytes() + Pad("V-ALPHA", 20) + "000";
    EXPECT_EQ(requests[0].substr(0, sent.size()), sent);
}

} // namespace
