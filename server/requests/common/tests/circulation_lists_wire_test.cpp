// The hold and item lists (C0405 and the others of their family) over the wire: the real
// Server on the demo pool with the holds of the tests. The requests only read, so one Server
// serves the whole suite.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/hold.h"
#include "server/foundation/mem.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;
using deskwire::num;
using deskwire::web;

DemoRuntime *demo = nullptr;

// Borrower 1 holds titles 1 to 11 (holds 1, 3, ..., 19 and 21), borrower 3 titles 1 to 10
// (holds 2, 4, ..., 20): on each title borrower 1's hold comes first. A borrower's holds are
// listed newest first.
void writeData(const std::string &d) {
    std::ofstream holds(d + "/records/holds.txt");
    for (int title = 1; title <= 11; ++title)
        for (int borrower : {1, 3}) {
            if (borrower == 3 && title == 11) continue;
            char text[200];
            std::snprintf(text, sizeof text,
                          "BIB    $L %09d\nBOR    $L %09d\nSUB ZB\n100 V\n103 20240101\n"
                          "104 20251231\n\n",
                          title, borrower);
            holds << text;
        }
    // Item 4 (title 12) on the hold shelf until today for borrower 2; item 5 (title 13) of the
    // branch ZW, wanted by borrower 2's hold on the title; item 6 (title 14) without holds.
    holds << "ITM    $L 000000004\nBOR    $L 000000002\nSUB ZB\n100 B\n105 20240223\n"
             "106 20240301\n110 01\n\n"
             "BIB    $L 000000013\nBOR    $L 000000002\nSUB ZB\n100 V\n103 20240101\n"
             "104 20251231\n\n";
    std::ofstream(d + "/records/items.txt", std::ios::app)
        << "\nBAR 30001000000004\nBIB 000000012\nSUB ZB\nCOL STACK\nSTA 01\nA95 01\n"
           "120 30001000000004\n105 STACK\n"
        << "\nBAR 30001000000005\nBIB 000000013\nSUB ZW\nCOL STACK\nSTA 01\nA95 01\n"
           "120 30001000000005\n105 STACK\n"
        << "\nBAR 30001000000006\nBIB 000000014\nSUB ZB\nCOL STACK\nSTA 01\nA95 01\n"
           "120 30001000000006\n105 STACK\n";
}

// Splits a block of entries with four-digit length prefixes.
std::vector<std::string> entries(const std::string &block) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 4 <= block.size();) {
        size_t n = static_cast<size_t>(std::atoi(block.substr(at, 4).c_str()));
        if (n < 4 || at + n > block.size()) break;
        out.push_back(block.substr(at, n));
        at += n;
    }
    return out;
}

class HoldLists : public testing::Test {
public:
    static void SetUpTestSuite() { startServer(""); }
    static void startServer(const std::string &config) {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_lists_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n" +
                                      config));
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
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    struct Holds {
        int code = 0; // the header's message number
        std::string more;
        int count = 0;
        std::vector<std::string> lines;
    };

    Holds holds(const WireLogin &l, const std::string &action, long borrower, long title = 0,
                long item = 0, long sequence = 0) {
        std::string body = num(borrower, 12) + num(title, 9) + num(item, 6) + num(sequence, 4);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0405", action) + body, reply));
        Holds h;
        h.code = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        std::string r = reply.record();
        if (r.size() < IFC_HDR_LEN + 31 + 5) return h;
        r = r.substr(IFC_HDR_LEN);
        h.more = r.substr(31, 1);
        h.count = std::atoi(r.substr(32, 4).c_str());
        h.lines = entries(r.substr(36));
        return h;
    }

    // Sends code with body; the reply's record after the header (empty when none).
    std::string ask(const std::string &code, const std::string &action, const std::string &body,
                    int *code_out = nullptr) {
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), code, action) + body, reply));
        if (code_out != nullptr)
            *code_out = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        std::string r = reply.record();
        return r.size() > IFC_HDR_LEN ? r.substr(IFC_HDR_LEN) : "";
    }
    std::string holdState(long title, long item) {
        int code = -1;
        std::string r = ask("C0412", "", num(title, 9) + num(item, 6), &code);
        EXPECT_EQ(code, 0);
        return r.size() >= 16 ? r.substr(15, 1) : "";
    }

    WireClient client_;
};

// The supplement of a hold line: the hold key and "01".
std::string key(long title, long sequence) { return num(title, 9) + num(0, 6) + num(sequence, 4) + "01"; }

bool endsWith(const std::string &s, const std::string &tail) {
    std::string t = s;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n'))
        t.pop_back();
    return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(HoldLists, BorrowerHoldPages) {
    struct Row {
        const char *what, *action;
        long borrower, title, sequence; // the paging key
        int count;                       // no_lines, heading included
        const char *more;
        long firstTitle; // title of the first hold line, 0 for none
    } rows[] = {
        {"11 holds from the start", "LIST", 1, 0, 0, 11, "Y", 11},
        {"10 holds from the start", "LIST", 3, 0, 0, 11, "N", 10},
        {"after the key of the tenth", "LIST", 1, 2, 1, 2, "N", 1},
        {"after the key of the last", "LIST", 1, 1, 1, 0, "N", 0},
        {"a key of another borrower's hold", "LIST", 1, 4, 2, 11, "Y", 11},
        {"by number", "LIST7", 1, 0, 0, 6, "N", 5},
        {"another action", "SHOW", 1, 0, 0, 0, "N", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Holds h = holds(desk(), r.action, r.borrower, r.title, 0, r.sequence);
        EXPECT_EQ(h.code, 0);
        EXPECT_EQ(h.count, r.count);
        EXPECT_EQ(h.more, r.more);
        if (r.firstTitle == 0) {
            EXPECT_LE(h.lines.size(), 1u);
            continue;
        }
        ASSERT_EQ(h.lines.size(), static_cast<size_t>(r.count));
        long seq = r.borrower == 1 ? 1 : 2;
        EXPECT_TRUE(endsWith(h.lines[1], key(r.firstTitle, seq))) << h.lines[1];
    }
    // One hold's line.
    Holds one = holds(desk(), "LINE", 3, 4, 0, 2);
    EXPECT_EQ(one.count, 1);
    ASSERT_EQ(one.lines.size(), 1u);
    EXPECT_TRUE(endsWith(one.lines[0], key(4, 2))) << one.lines[0];
    EXPECT_EQ(holds(desk(), "LINE", 3, 4, 0, 3).code, 457);
}

// From the web catalogue only the verified patron's own holds.
TEST_F(HoldLists, WebPatronOnlyOwnHolds) {
    char check[64];
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web(), WIRE_Header(web(), "C0106", "VERIFY") + check, verified));
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    Holds own = holds(web(), "LIST7", 1);
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(own.count, 6);
    EXPECT_EQ(own.more, "N");
    Holds other = holds(web(), "LIST7", 3);
    EXPECT_EQ(other.code, 129);
    EXPECT_EQ(other.count, 0);
    EXPECT_TRUE(other.lines.empty());
    // One hold's line: his own; the key of borrower 3's hold is refused, under either id.
    Holds line = holds(web(), "LINE", 1, 4, 0, 1);
    EXPECT_EQ(line.code, 0);
    EXPECT_EQ(line.count, 1);
    for (long id : {1L, 3L}) {
        Holds foreign = holds(web(), "LINE", id, 4, 0, 2);
        EXPECT_EQ(foreign.code, 129) << id;
        EXPECT_TRUE(foreign.lines.empty()) << id;
    }
}

TEST_F(HoldLists, ItemHoldState) {
    struct Row {
        const char *what;
        long title, item;
        const char *state;
    } rows[] = {
        {"on the hold shelf until today", 12, 1, "S"},
        {"sequence 0: the title's first item", 12, 0, "S"},
        {"could fill the holds on its title", 1, 1, "Y"},
        {"a branch item that could fill a hold", 13, 1, "Y"},
        {"no hold on its title", 14, 1, "N"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(holdState(r.title, r.item), r.state);
    }
    int code = 0;
    ask("C0412", "", num(3, 9) + num(7, 6), &code);
    EXPECT_EQ(code, 457);
}

// The hold lines of a title and item, with the title's lines and the item's barcode.
TEST_F(HoldLists, ItemWithItsHolds) {
    // C0415: the two holds of title 1 and the heading.
    std::string r = ask("C0415", "", num(1, 9) + num(1, 6));
    ASSERT_GE(r.size(), 23u);
    EXPECT_EQ(r.substr(15, 4), "0000");
    EXPECT_EQ(r.substr(19, 4), "0003");
    EXPECT_EQ(entries(r.substr(23)).size(), 3u);
    // C0436 for an item without holds: the title lines, the barcode, only the heading.
    int code = -1;
    r = ask("C0436", "", num(14, 9) + num(1, 6) + std::string(30, ' '), &code);
    EXPECT_EQ(code, 0);
    ASSERT_GE(r.size(), 53u);
    EXPECT_EQ(r.substr(15, 30).substr(0, 14), "30001000000006");
    int bib = std::atoi(r.substr(45, 4).c_str());
    EXPECT_GT(bib, 0);
    EXPECT_EQ(r.substr(49, 4), "0000");
    std::vector<std::string> blocks = entries(r.substr(53));
    EXPECT_EQ(blocks.size(), static_cast<size_t>(bib) + 1); // title lines, then the heading
    // C0454 by hold key: the same answer with the hold sequence as received.
    r = ask("C0454", "", num(1, 9) + num(1, 6) + num(2, 4));
    ASSERT_GE(r.size(), 57u);
    EXPECT_EQ(r.substr(15, 4), "0002");
    EXPECT_EQ(r.substr(19, 14), "30001000000001");
    EXPECT_EQ(r.substr(53, 4), "0003");
}

// C0470: a hold's tree text; an unknown key gives 457.
TEST_F(HoldLists, HoldTree) {
    int code = -1;
    std::string r = ask("C0470", "", num(4, 9) + num(0, 6) + num(2, 4), &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(r.find("20251231"), std::string::npos) << r;
    ask("C0470", "", num(4, 9) + num(0, 6) + num(3, 4), &code);
    EXPECT_EQ(code, 457);
}

// C0448: "NO-PRINT" does nothing; else the letter by e-mail and its fee.
TEST_F(HoldLists, HoldDeletionLetter) {
    auto body = [](const char *printer) {
        std::string p = printer;
        p.resize(100, ' ');
        std::string note = "Deleted at the desk";
        note.resize(100, ' ');
        return num(5, 2) + std::string(100, ' ') + p + num(0, 12) + num(2, 9) + num(0, 6) +
               num(2, 4) + note;
    };
    int code = -1;
    std::string r = ask("C0448", "", body("NO-PRINT"), &code);
    EXPECT_EQ(code, 0);
    ASSERT_GE(r.size(), 102u);
    EXPECT_EQ(r.substr(0, 2), "05");
    EXPECT_EQ(r.substr(2, 100), std::string(100, ' '));
    r = ask("C0448", "", body(""), &code);
    EXPECT_EQ(code, 0);
    ASSERT_GE(r.size(), 102u);
    std::string name = r.substr(2, 100);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    ASSERT_FALSE(name.empty());
    std::ifstream in(name[0] == '/' ? name : demo->dir() + "/run/" + name);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("EMAIL_ADDRESS karl.weber@mail.invalid"), std::string::npos) << out;
    EXPECT_NE(out.find("class=\"note\">Deleted at the desk<"), std::string::npos) << out;
}

// C0406: one hold's fixed layout (864 characters) and the title's lines after it.
TEST_F(HoldLists, HoldDetail) {
    int code = -1;
    std::string r = ask("C0406", "", num(4, 9) + num(0, 6) + num(2, 4), &code);
    EXPECT_EQ(code, 0);
    ASSERT_GE(r.size(), 864u);
    EXPECT_EQ(r.substr(49, 12), num(3, 12));
    EXPECT_EQ(r.substr(61, 6), "Weber ");
    EXPECT_EQ(r.substr(177, 8), "20251231"); // the end of the request period
    int lines = std::atoi(r.substr(860, 4).c_str());
    EXPECT_GT(lines, 0);
    EXPECT_EQ(entries(r.substr(864)).size(), static_cast<size_t>(lines));
    // A hold on an item: its barcode and the exact request.
    r = ask("C0406", "", num(12, 9) + num(1, 6) + num(1, 4), &code);
    EXPECT_EQ(code, 0);
    ASSERT_GE(r.size(), 864u);
    EXPECT_EQ(r.substr(19, 14), "30001000000004");
    ask("C0406", "", num(4, 9) + num(0, 6) + num(3, 4), &code);
    EXPECT_EQ(code, 457);
}

// C0414: the title's lines and a page of its items.
TEST_F(HoldLists, ItemsOfATitle) {
    struct Row {
        const char *what, *action;
        long sequence, start;
        int lines, total, entries, line;
    } rows[] = {
        {"the item list", "ITEM", 2, 1, 2, 2, 3, 2},
        {"the loan view from start 0", "LOAN", 0, 0, 2, 2, 3, 1},
        {"a start beyond the items", "ITEM", 0, 5, 0, 2, 1, 1},
        {"another action", "SHOW", 0, 1, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string body = num(1, 9) + num(r.sequence, 6) + std::string(20, ' ') + num(0, 6) +
                           num(r.start, 6);
        int code = -1;
        std::string a = ask("C0414", r.action, body, &code);
        EXPECT_EQ(code, 0);
        ASSERT_GE(a.size(), 65u + 2000);
        EXPECT_EQ(std::atoi(a.substr(35, 6).c_str()), r.line);
        EXPECT_EQ(std::atoi(a.substr(47, 4).c_str()), r.lines);
        EXPECT_EQ(std::atoi(a.substr(51, 6).c_str()), r.total);
        EXPECT_GT(std::atoi(a.substr(61, 4).c_str()), 0); // the title's lines
        EXPECT_EQ(entries(a.substr(65 + 2000)).size(), static_cast<size_t>(r.entries));
    }
}

// In sublibrary mode an item of another sublibrary never reads "Y".
class HoldListsBySublibrary : public HoldLists {
public:
    static void SetUpTestSuite() { startServer("(Sublibs)\nSublibMode = Y\n"); }
};

TEST_F(HoldListsBySublibrary, ItemOfAnotherSublibrary) {
    EXPECT_EQ(holdState(13, 1), "N");
    EXPECT_EQ(holdState(1, 1), "Y");
}

} // namespace
