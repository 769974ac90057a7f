// The offline lines, the check-line segments and the fast desk's answer entries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/mem.h"
#include "server/circulation/loan_lines.h"

namespace {

TEST(LoanLines, OfflineLinesOfABlock) {
    std::string block = "202402291130LOF-1";
    block += std::string(80 - 4, ' ') + "20001000000001      ";
    block += "20240301";                      // a second line cut short
    LoanOfflineLine l{};
    LOAN_OfflineLine(block.data(), static_cast<uint32_t>(block.size()), 0, &l);
    EXPECT_STREQ(l.date, "20240229");
    EXPECT_STREQ(l.hour, "1130");
    EXPECT_STREQ(l.kind, "L");
    EXPECT_STREQ(l.item, "OF-1");
    EXPECT_STREQ(l.patron, "20001000000001");
    LOAN_OfflineLine(block.data(), static_cast<uint32_t>(block.size()), 1, &l);
    EXPECT_STREQ(l.date, "20240301");
    EXPECT_STREQ(l.kind, "");
    EXPECT_STREQ(l.item, "");
    // A line beyond the block reads as blanks.
    LOAN_OfflineLine(block.data(), static_cast<uint32_t>(block.size()), 7, &l);
    EXPECT_STREQ(l.date, "");
    EXPECT_STREQ(l.patron, "");
}

TEST(LoanLines, SegmentsOfTheCheckLines) {
    // A segment: length (head of 13 included), width 3, attribute 6, text.
    auto segment = [](const std::string &text) {
        // The head is 4 + 3 + 6 = 13 characters, so "Loan limit" gets 0023080ATTR and two blanks
        // in front of it.
        char head[16];
        std::snprintf(head, sizeof head, "%04zu%03d%-6s", text.size() + 13, 80, "ATTR");
        return std::string(head) + text;
    };
    auto line = [](const std::vector<std::string> &segments, const std::string &key) {
        std::string body;
        for (const std::string &s : segments)
            body += s;
        // The line's length counts its own head of 8, the segments and the key: the line of two
        // texts has 8 + 23 + 20 + 3 = 54 and starts with 0054002T.
        char head[16];
        std::snprintf(head, sizeof head, "%04zu%03zuT", body.size() + key.size() + 8,
                      segments.size());
        return std::string(head) + body + key;
    };
    // In the fourth row the line says 23, which is its true length, but the segment inside claims
    // 99, so nothing is taken from it.
    struct Row {
        const char *what;
        std::string text;
        std::vector<std::string> want;
    } rows[] = {
        {"a spacer line and a line of two texts",
         line({segment(" ")}, "") + line({segment("Loan limit"), segment("reached")}, "KEY"),
         {" ", "Loan limit", "reached"}},
        {"a segment of its head alone gives nothing", line({segment(""), segment("x")}, ""), {"x"}},
        {"a length of 0 ends the text", "0000" + line({segment("late")}, ""), {}},
        {"a segment longer than its line stops the line",
         line({segment("ok")}, "").substr(0, 8) + "0099080ATTR  " + "zz", {}},
        {"no number", "ABCD", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> got;
        int n = LOAN_ErrorSegments(r.text.data(), static_cast<uint32_t>(r.text.size()), &got);
        EXPECT_EQ(n, static_cast<int>(r.want.size()));
        EXPECT_EQ(got, r.want);
    }
}

TEST(LoanLines, AReplyHoldsAtMost99Entries) {
    DataBuffer reply{};
    int32_t count = 0;
    // The first 99 calls return 0; the other 21 return 1 and must leave count and reply as they
    // were.
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(LOAN_FastEntry(&reply, &count, 116, "Borrower not found", 'N'), i < 99 ? 0 : 1);
    EXPECT_EQ(count, 99);
    ASSERT_EQ(reply.length, 99u * 28u);
    // The entry's length of 28 counts its own 4 digits, the 4 of the number 116, two letters and
    // 18 characters of text.
    std::string first(reply.data, 28);
    EXPECT_EQ(first, "00280116NLBorrower not found");
    MEM_DataFree(&reply);
}

} // namespace
