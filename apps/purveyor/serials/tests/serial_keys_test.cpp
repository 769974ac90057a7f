// The subscription and issue group line keys, and the serials tree's node table.
#include <gtest/gtest.h>

#include <set>

#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/subscr_list.h"
#include "apps/purveyor/serials/subscr_list_expand.h"

TEST(SerialKeys, SubscriptionKeyReadsItsFixedFields) {
    SubscrCopyKey k = SubscrCopyKey::Parse("000000025" "00002" "001" "000000007" "00003");
    EXPECT_EQ(k.docNumber, 25);
    EXPECT_EQ(k.copySequence, 2);
    EXPECT_EQ(k.sequence, 1);
    EXPECT_EQ(k.docNumber2, 7);
    EXPECT_EQ(k.sequence2, 3);
    EXPECT_TRUE(k.orderNumber.empty());
    // A short key holds only the fields it reaches; a null key none.
    SubscrCopyKey shortKey = SubscrCopyKey::Parse("00000002500003");
    EXPECT_EQ(shortKey.docNumber, 25);
    EXPECT_EQ(shortKey.copySequence, 3);
    EXPECT_EQ(shortKey.sequence, 0);
    EXPECT_EQ(SubscrCopyKey::Parse(nullptr).docNumber, 0);
}

// The 83 characters of a group line's key; the rules of a line follow its two counts.
TEST(SerialKeys, IssueGroupKeyReadsItsFixedFields) {
    const std::string text = std::string("000000025") + "000012" + "SUBLIB              " + "000000003" +
                             "000000001" + "ABCDE" + "ZB   " + "V-ALPHA             ";
    ASSERT_EQ(text.size(), 83u);
    IssueGroupKey k = IssueGroupKey::Parse(text.c_str());
    EXPECT_EQ(k.document, 25);
    EXPECT_EQ(k.sequence, 12);
    EXPECT_EQ(k.text, "SUBLIB") << "cut of its blanks";
    EXPECT_EQ(k.expected, 3);
    EXPECT_EQ(k.arrived, 1);
    EXPECT_EQ(k.code, "ABCDE");
    EXPECT_EQ(k.vendor_sub, "ZB");
    EXPECT_EQ(k.vendor, "V-ALPHA");
    EXPECT_TRUE(k.Open());
    EXPECT_TRUE(k.Started());
    struct Case {
        long expected, arrived;
        bool open, started;
    };
    for (const Case &c : {Case{2, 0, true, false}, Case{2, 2, false, true}, Case{0, 0, false, false}}) {
        IssueGroupKey g;
        g.expected = c.expected;
        g.arrived = c.arrived;
        EXPECT_EQ(g.Open(), c.open) << c.expected << "/" << c.arrived;
        EXPECT_EQ(g.Started(), c.started) << c.expected << "/" << c.arrived;
    }
    // A null key clears every field.
    IssueGroupKey none = IssueGroupKey::Parse(nullptr);
    EXPECT_EQ(none.document, 0);
    EXPECT_TRUE(none.text.empty());
    EXPECT_TRUE(none.vendor.empty());
}

// Every node but 20 takes one of the twenty reply texts, each text goes to one node.
TEST(SerialKeys, TreeTextsCoverTheTwentyRepliesOnce) {
    std::set<int> taken;
    for (int node = 0; node < SerialTabLayout::kNodes; ++node) {
        int n = SerialTree::TextNumber(node);
        if (node == 20) {
            EXPECT_EQ(n, -1);
            continue;
        }
        EXPECT_TRUE(n >= 0 && n < 20) << node;
        EXPECT_TRUE(taken.insert(n).second) << "text " << n << " twice";
    }
    EXPECT_EQ(taken.size(), 20u);
    EXPECT_EQ(SerialTree::TextNumber(12), 5) << "the title's subscriptions";
    EXPECT_EQ(SerialTree::TextNumber(0), 19);
    EXPECT_EQ(SerialTabLayout::Nodes().size(), 21u);
    EXPECT_EQ(SerialTabLayout::FindNode(12)->offset, -80);
    EXPECT_TRUE(SerialTabLayout::FindNode(13)->single);
}
