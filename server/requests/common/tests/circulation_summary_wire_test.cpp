// The patron and item tree texts (C0460) and a borrower's routing memberships (C0465) over
// the wire: the real Server on the demo pool with the routing lists, memberships and cash of
// the tests. The requests only read, so one Server serves the whole suite.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/hold.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;
using deskwire::num;
using deskwire::trim;

// The one server that the tests of this suite share; it exists from SetUpTestSuite to
// TearDownTestSuite, so no test may keep the pointer or its directory for longer.
DemoRuntime *demo = nullptr;

// Borrower 1: 2 memberships and contact of 3 routing lists, 1 loan (item 1), 2 holds;
// borrower 3: a membership, a list and a debt of 12.50 (15.00 owed, a credit of 2.50);
// borrower 4: nothing; borrower 5: 40 memberships; borrower 6: 2 memberships, no list;
// borrower 7: 5.00 owed and a credit of 5.00, a balance of 0.
void writeData(const std::string &d) {
    // Appended, so the demo's own patrons stay in front. The texts hold no record number:
    // borrowers 4 to 7 are numbered by their place in the file, and a record put in between would
    // shift the ones after it.
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\nID  20001000000004\nNAM 1  $a Empty $b Emil\n102 Empty\nSUB ZB\n"
        << "\nID  20001000000005\nNAM 1  $a Many $b Mia\n102 Many\nSUB ZB\n"
        << "\nID  20001000000006\nNAM 1  $a Two $b Tom\n102 Two\nSUB ZB\n"
        << "\nID  20001000000007\nNAM 1  $a Even $b Eva\n102 Even\nSUB ZB\n";
    std::ofstream(d + "/records/routing_lists.txt", std::ios::app)
        << "\n\nABO    $L 000000001 $s 4\n100 Second list\n102 AC\nBEN    $L 000000001\nSUB ZB\n"
        << "\nABO    $L 000000001 $s 5\n100 Third list\n102 AC\nBEN    $L 000000001\nSUB ZB\n";
    std::ofstream members(d + "/records/routing_members.txt", std::ios::app);
    auto member = [&](int borrower, int list, int place) {
        char text[160];
        std::snprintf(text, sizeof text, "\n\nBOR    $L %09d\nRTL    $L %09d\nSUB ZB\n100 %d\n",
                      borrower, list, place);
        members << text;
    };
    member(1, 2, 1);
    member(6, 1, 4);
    member(6, 2, 5);
    // The remainder spreads 40 memberships over lists 1 to 3: list 1 gets 14 (i = 0, 3, ... 39),
    // lists 2 and 3 get 13 each. The places run from 10 to 49, so no two of these records are
    // equal although the borrower stands on the same list many times.
    for (int i = 0; i < 40; ++i)
        member(5, 1 + i % 3, 10 + i);
    members.close();
    // Opened without append, which empties the file first: the loans, holds and cash below replace
    // the demo's, so the counts in the tests depend on these records alone.
    std::ofstream(d + "/records/loans.txt")
        << "ITM    $L 000000001\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20240320\n110 01\n";
    std::ofstream(d + "/records/holds.txt")
        << "BIB    $L 000000002\nBOR    $L 000000001\nSUB ZB\n100 V\n103 20240101\n104 20251231\n\n"
           "BIB    $L 000000003\nBOR    $L 000000001\nSUB ZB\n100 V\n103 20240101\n104 20251231\n";
    std::ofstream(d + "/records/cash.txt")
        << "101 20240301\n110 O\n200 0001\n201 D\n202        15,00\nSUB ZB\nBOR    $L 000000003\n\n"
           "101 20240301\n110 O\n200 0001\n201 C\n202         2,50\nSUB ZB\nBOR    $L 000000003\n\n"
           "101 20240301\n110 O\n200 0001\n201 D\n202         5,00\nSUB ZB\nBOR    $L 000000007\n\n"
           "101 20240301\n110 O\n200 0001\n201 C\n202         5,00\nSUB ZB\nBOR    $L 000000007\n";
}

class PatronSummary : public testing::Test {
public:
    // The order matters: make() gives the directory, and configuration, records and clock have to
    // be written before load() and start() run on them.
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_summary_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        writeData(d);
        std::ofstream(d + "/clock") << "20240301 1015\n";
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // gtest builds a new fixture object for each test, so each test talks over a connection of its
    // own to the shared server.
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    struct Tree {
        int code = 0;
        std::vector<std::string> slots;
    };
    // Asks for a tree with a body of 27 characters (borrower 12, title 9, item 6 digits) and
    // expects the reply to begin with the same 27.
    Tree tree(const std::string &action, long borrower, long title = 0, long item = 0) {
        WireReply reply;
        std::string body = num(borrower, 12) + num(title, 9) + num(item, 6);
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0460", action) + body, reply));
        Tree t;
        // The message number counts as a failure only beside an error code; otherwise the code is
        // 0.
        t.code = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        std::string r = reply.record();
        r = r.size() > IFC_HDR_LEN ? r.substr(IFC_HDR_LEN) : "";
        EXPECT_EQ(r.substr(0, 27), body);
        // Slot i starts at 27 + 50 * i, so slot 8 covers 427 to 476. A slot the reply is too short
        // for becomes "?", which differs from a blank slot trimmed to "". The vector thus has 17
        // entries whatever came back, and indexing it stays in range.
        for (int i = 0; i < 17; ++i)
            t.slots.push_back(r.size() >= 27 + 50u * (i + 1) ? trim(r.substr(27 + 50 * i, 50)) : "?");
        return t;
    }

    // The count is what the reply claims, the entries are what could be walked through; the tests
    // compare the two.
    struct Page {
        int code = 0, count = 0;
        std::string more;
        size_t entries = 0;
    };
    Page routing(long borrower, long start) {
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0465", "") + num(borrower, 12) +
                                             num(start, 4),
                                 reply));
        Page p;
        p.code = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        std::string r = reply.record();
        r = r.size() > IFC_HDR_LEN ? r.substr(IFC_HDR_LEN) : "";
        // A reply cut short leaves more empty, which matches neither "Y" nor " ", so the row fails
        // instead of passing as an empty page.
        if (r.size() < 21) return p;
        p.more = r.substr(16, 1);
        p.count = std::atoi(r.substr(17, 4).c_str());
        for (size_t at = 21; at + 4 <= r.size();) {
            // An entry starts with four digits giving its whole length, those digits included.
            // Without the stop below 4, a length of 0 (atoi's answer to text that is no number)
            // would never move the position on, and the loop would not end.
            size_t n = static_cast<size_t>(std::atoi(r.substr(at, 4).c_str()));
            if (n < 4 || at + n > r.size()) break;
            ++p.entries;
            at += n;
        }
        return p;
    }

    WireClient client_;
};

// The cash text is credit less debit: 2.50 - 15.00 gives "(-12.50)", and a balance of 0 gives no
// text at all. In the routing text the first number counts memberships and the one in square
// brackets lists, which is left out when there are none.
TEST_F(PatronSummary, BorrowerTree) {
    struct Row {
        const char *what;
        long borrower;
        const char *cash, *loans, *holds, *routing;
    } rows[] = {
        {"loans, holds, memberships and lists (and the demo's open fee)", 1, "(-1.00)", "(1)", "(2)", "(2[3])"},
        {"memberships without lists", 6, "", "", "", "(2)"},
        {"a debt of 12.50", 3, "(-12.50)", "", "", "(1[1])"},
        {"nothing to show", 4, "", "", "", ""},
        {"open debit and credit even out", 7, "", "", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Tree t = tree("BOR", r.borrower);
        EXPECT_EQ(t.code, 0);
        ASSERT_EQ(t.slots.size(), 17u);
        EXPECT_EQ(t.slots[1], r.cash);
        EXPECT_EQ(t.slots[2], r.loans);
        EXPECT_EQ(t.slots[3], r.holds);
        EXPECT_EQ(t.slots[4], r.routing);
        for (int i : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
            EXPECT_EQ(t.slots[i], "") << i;
    }
    // Another action: 17 empty texts.
    Tree other = tree("NONE", 1);
    EXPECT_EQ(other.code, 0);
    for (const std::string &s : other.slots)
        EXPECT_EQ(s, "");
}

TEST_F(PatronSummary, ItemTree) {
    Tree t = tree("ITEM", 0, 1, 1);
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.slots[8], "(2)");
    EXPECT_EQ(t.slots[11], "STACK");
    EXPECT_EQ(t.slots[13], "(Regular loan)");  // the item status by its text
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 12, 14, 15, 16})
        EXPECT_EQ(t.slots[i], "") << i;
    // An item that cannot be read: 457, with the title's item count already there.
    Tree missing = tree("ITEM", 0, 1, 7);
    EXPECT_EQ(missing.code, 457);
    EXPECT_EQ(missing.slots[8], "(2)");
    EXPECT_EQ(missing.slots[11], "");
}

// The count is one more than the memberships, 41 for 40 and 3 for 2, but 0 when the page has none.
// "Y" comes with the full page of 40 although nothing follows: the caller learns that from the
// next page, start 41, which is empty.
TEST_F(PatronSummary, RoutingMembershipPages) {
    struct Row {
        const char *what;
        long borrower, start;
        int count;
        const char *more;
    } rows[] = {
        {"40 memberships", 5, 1, 41, "Y"},
        {"start 0 counts as 1", 5, 0, 41, "Y"},
        {"the page after them", 5, 41, 0, " "},
        {"a start beyond the end", 6, 9, 0, " "},
        {"two memberships", 6, 1, 3, " "},
        {"none", 4, 1, 0, " "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Page p = routing(r.borrower, r.start);
        EXPECT_EQ(p.code, 0);
        EXPECT_EQ(p.count, r.count);
        EXPECT_EQ(p.more, r.more);
        if (r.count > 0) EXPECT_EQ(p.entries, static_cast<size_t>(r.count));
    }
}

} // namespace
