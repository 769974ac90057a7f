// The subscription line key, and the serials tree's node table.
#include <gtest/gtest.h>

#include <set>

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
