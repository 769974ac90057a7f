// The brief list and the item list against a loopback peer playing recorded replies: a brief
// list answered with the soft code 91 keeps its lines, and an item list whose reply claims 120
// bibliographic lines keeps the 100 the class holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/display_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

// Both requests run through a session with a peer instead of the recorded calls, so the replies
// pass through the transport before they are parsed.
TEST(DisplayPeer, SoftCodeLinesAndBibliographicLinesAtTheRoom) {
    HeaderBytes soft;
    soft.service = "C1005";
    soft.action = "SET";
    soft.library = "L-BIB";
    soft.code = 91;
    // Three entries follow, but the line count is 2: the heading goes to first_line and is not
    // counted.
    std::string brief = soft.Bytes() + Pad("L-BIB", 20) + Pad("", 20) + Digits(5, 6) + "00" +
                        Digits(0, 6) + std::string(36000, '0') + Digits(1, 7) + Digits(0, 7) +
                        Digits(2, 7) + Digits(2, 7) + Pad("", 2000) + Pad("", 200) +
                        Entry("Heading") + Entry("One") + Entry("Two");
    HeaderBytes plain;
    plain.service = "C1022";
    plain.library = "L-BIB";
    std::string bib = Entry("Bib heading");
    for (int i = 0; i < 120; ++i)
        bib += Entry("B" + Digits(i, 3));
    // The bibliographic block is padded to its full 20,000 bytes, because the fields behind it are
    // found by position.
    std::string items = plain.Bytes() + Digits(4711, 9) + Pad("ZB", 5) + "L" + Pad("Title", 100) +
                        Digits(1, 6) + Digits(0, 6) + Digits(120, 4) + Digits(1, 6) +
                        Digits(1, 6) + Pad(bib, 20000) + Digits(1, 9) + Digits(1, 9) +
                        Digits(0, 9) + "999" + Entry("Items") + Entry("Item 1");
    // The peer's replies stand in the order of the calls below, the brief list first.
    std::vector<std::string> replies = {brief, items};
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    {
        RequestResult out;
        RequestC1005 list;
        // SelectSet just notes what to show; the request goes out with ClearParams.
        list.SelectSet("L-BIB", "L-BIB", 5, 0);
        list.ClearParams(out, 0, 2);
        EXPECT_EQ(out.error_code, 91);
        ASSERT_NE(list.first_line, nullptr);
        EXPECT_STREQ(list.first_line, "Heading");
        // Stops the test before lines[1] is read if fewer lines arrived.
        ASSERT_EQ(list.line_count, 2);
        EXPECT_STREQ(list.lines[1], "Two");

        RequestC1022 record;
        record.Select("L-BIB", 4711, "ZB");
        record.ClearParams(out, 0, 1);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        // Entries B000 to B119 were sent, so the last one kept is B099.
        ASSERT_EQ(record.bib_line_count, 100);
        EXPECT_STREQ(record.bib_lines[99], "B099");
        ASSERT_EQ(record.line_count, 1);
        EXPECT_STREQ(record.lines[0], "Item 1");
    }
    session.Close();
    const std::vector<std::string> &requests = session.Requests();
    // One request for each ClearParams; the two Select calls sent nothing.
    EXPECT_EQ(requests.size(), 2u);
}

} // namespace
