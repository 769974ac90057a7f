// The search screens' scan, set contents and set of numbers (C1026, a code Server has no
// handler for) against a loopback peer playing recorded replies: a scan reply without a next
// link clears the flag and keeps the text, which the next forward scan with an empty link
// sends; a set of no numbers; the new set of C1026.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/search_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

constexpr size_t kHeader = 2255;
constexpr size_t kRequestLink = 2568; // body offset of C1020's request_link


std::string ScanReply(const std::string &previous, const std::string &next,
                      const std::string &lines, int count) {
    return HeaderOf("C1020", "SEQ") + " N" + Pad("L-BIB", 20) + std::string(30, ' ') +
           Digits(0, 6) + "L" + Pad("AUT", 5) + Pad("", 2000) + Pad("", 500) + "0016" +
           Pad("", 2000) + Digits(count, 4) + Pad(previous, 2000) + Pad(next, 2000) + " " +
           Digits(0, 12) + lines;
}

TEST(SearchPeer, ScanLinksSetsOfNoNumbersAndTheSetOfNumbers) {
    std::vector<std::string> replies = {
        ScanReply("P1", "N1", Entry("ADAM") + Entry("BACH"), 1), // the caption, one entry
        ScanReply("", "", Entry("ZELLER"), 1),
        ScanReply("", "N2", Entry("ZIMMER"), 1),
        HeaderOf("C1010", "GET-SET") + Digits(5, 6) + Digits(0, 6) + Pad("", 20) + Digits(0, 6),
        HeaderOf("C1026", "") + Pad("L-BIB", 20) + std::string(30, ' ') + Digits(0, 6) +
            Pad("DN", 5) + Digits(0, 900) + Digits(17, 6),
    };
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    {
        RequestResult out;
        RequestC1020 scan;
        scan.ScanText(out, "L-BIB", "L-BIB", "AUT", "L", "a");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(scan.LineCount(), 2);
        EXPECT_STREQ(scan.Line(1), "BACH");
        EXPECT_TRUE(scan.HasNext());
        EXPECT_TRUE(scan.HasPrevious());

        // No next link: the flag goes, the text stays; the previous link is not touched by a
        // forward scan.
        scan.Scan(out, "L-BIB", "L-BIB", "", 1, true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_FALSE(scan.HasNext());
        EXPECT_EQ(scan.NextLink(), "N1");
        EXPECT_TRUE(scan.HasPrevious());
        EXPECT_EQ(scan.PreviousLink(), "P1");
        // The next forward scan with an empty link still sends the kept text; -1 refreshes
        // the previous link too (the reply has none: its flag goes).
        scan.Scan(out, "L-BIB", "L-BIB", "", -1, true);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_TRUE(scan.HasNext());
        EXPECT_EQ(scan.NextLink(), "N2");
        EXPECT_FALSE(scan.HasPrevious());
        EXPECT_EQ(scan.PreviousLink(), "P1");

        RequestC1010 sets;
        sets.GetSet(out, "L-BIB", 5, 0);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(sets.NumberOfDocs(), 0);
        EXPECT_TRUE(sets.DocNumbers().empty());

        RequestC1026 numbers;
        const int32_t some[] = {101, 202};
        numbers.Send(out, "L-BIB", "L-BIB", some, 2, "DN");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(numbers.SetNumber(), 17);
    }
    session.Close();
    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1].substr(kHeader + kRequestLink, 2000), Pad("N1", 2000));
    EXPECT_EQ(requests[1].substr(kHeader + 59, 5), Pad("AUT", 5)); // the same index
    EXPECT_EQ(requests[2].substr(kHeader + kRequestLink, 2000), Pad("N1", 2000));
    std::string sent = HeaderOf("C1026", "") + Pad("L-BIB", 20) + std::string(30, ' ') +
                       Digits(0, 6) + Pad("DN", 5) + Digits(101, 9) + Digits(202, 9) +
                       Digits(0, 98 * 9) + Digits(0, 6);
    EXPECT_EQ(requests[4].substr(0, sent.size()), sent);
}

} // namespace
