// The overview tree's records: the request bytes as built by hand, and replies played by a
// loopback peer: a tree whose count passes the room of 800 lines, children of a node, an
// information text of exactly 50,000 characters, and a failed call keeping the old text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/tests/request_support.h"
#include "client/requests/tree_requests.h"

namespace {

constexpr size_t kHeader = 2255;

std::string HeaderOf(const char *code, int error = 0) {
    HeaderBytes h;
    h.service = code;
    h.library = "L-BIB";
    h.code = error;
    if (error != 0) h.text = "No such node";
    return h.Bytes();
}

// One C1507 line: level, key of 50, type, display, leaf, icon, expand.
std::string TreeLine(int level, const std::string &key, const std::string &display) {
    return Digits(level, 1) + Pad(key, 50) + Pad("BIB", 10) + Pad(display, 50) + "N" +
           Digits(3, 2) + "Y";
}

TEST(TreePeer, RequestBytesTreesChildrenAndTexts) {
    // A count of 900 over the 800 lines the record holds.
    std::string tree;
    for (int i = 0; i < 800; ++i)
        tree += TreeLine(i == 0 ? 0 : 1, "L-BIB" + Digits(i + 1, 9), "Node " + Digits(i, 3));
    const std::string childKey = "L-BIB     000000042"; // five blanks before the number
    std::string child = Pad(childKey, 100) + Pad("HOL", 10) + Pad("Holding", 50) + "Y" + "01";
    std::string full(50000, 'x');
    std::vector<std::string> replies = {
        HeaderOf("C1507") + Digits(7, 9) + Digits(2, 2) + Digits(900, 4) + tree,
        HeaderOf("C1501") + Pad("L-BIB000000007", 100) + Pad("ADM-PARENT", 10) + Digits(1, 4) +
            child,
        HeaderOf("C1502") + Pad(childKey, 100) + Pad("HOL", 10) + full,
        HeaderOf("C1502") + Pad(childKey, 100) + Pad("HOL", 10) + "Short text",
        HeaderOf("C1502", 20) + Pad(childKey, 100) + Pad("HOL", 10),
    };
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    {
        RequestResult out;
        RequestC1507 trees;
        trees.Send(out, "L-BIB", 7);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(trees.SelectedLine(), 2);
        ASSERT_EQ(trees.LineCount(), 800); // the room, not the count of 900
        EXPECT_EQ(trees.Line(0).rep_level, 0);
        EXPECT_STREQ(trees.Line(799).node_key, ("L-BIB" + Digits(800, 9)).c_str());
        EXPECT_STREQ(trees.Line(799).rep_display, "Node 799");
        EXPECT_EQ(trees.Line(799).rep_icon_ind, 3);
        EXPECT_STREQ(trees.Line(799).rep_expand, "Y");

        RequestC1501 children;
        children.Send(out, "L-BIB", "ADM-PARENT", "L-BIB000000007");
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(children.LineCount(), 1);
        EXPECT_STREQ(children.Line(0).node_key, childKey.c_str());
        EXPECT_STREQ(children.Line(0).rep_leaf, "Y");
        EXPECT_EQ(children.Line(0).rep_icon_ind, 1);

        RequestC1502 info;
        info.Send(out, "L-BIB", "HOL", childKey);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(info.Text(), full);
        info.Send(out, "L-BIB", "HOL", childKey);
        ASSERT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(info.Text(), "Short text");
        info.Send(out, "L-BIB", "HOL", childKey);
        EXPECT_EQ(out.error_code, 20);
        EXPECT_EQ(info.Text(), "Short text");
    }
    session.Close();
    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 5u);
    HeaderBytes h;
    h.service = "C1507";
    h.library = "L-BIB";
    h.user = "CLERK";
    std::string emptyLine = "0" + std::string(111, ' ') + "00 ";
    std::string treeRequest = h.Bytes() + Digits(7, 9) + "00" + "0000";
    for (int i = 0; i < 800; ++i)
        treeRequest += emptyLine;
    EXPECT_TRUE(requests[0] == treeRequest) << requests[0].size() << " " << treeRequest.size();
    h.service = "C1501";
    std::string childRequest = h.Bytes() + Pad("L-BIB000000007", 100) + Pad("ADM-PARENT", 10) +
                               "0000";
    for (int i = 0; i < 100; ++i)
        childRequest += std::string(161, ' ') + "00";
    EXPECT_TRUE(requests[1] == childRequest) << requests[1].size() << " " << childRequest.size();
    h.service = "C1502";
    std::string infoRequest = h.Bytes() + Pad(childKey, 100) + Pad("HOL", 10) +
                              std::string(50000, ' ');
    EXPECT_TRUE(requests[2] == infoRequest) << requests[2].size() << " " << infoRequest.size();
    // The node key goes back unchanged, its five blanks with it.
    EXPECT_EQ(requests[2].substr(kHeader, 19), childKey);
}

} // namespace
