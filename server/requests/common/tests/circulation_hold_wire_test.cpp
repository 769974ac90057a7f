// Hold check and placement (C0419) over the wire: the real Server on the demo pool, its clock
// set through the test build's [Test] Clock file.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/foundation/mem.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;

DemoRuntime *demo = nullptr;

// Items 4 to 13 of titles 5 to 12, loans and holds for the tables of hold kinds, warnings and
// changes; the demo's titles 1 to 3 and their items stay as they are.
//   item 4 (title 9) is lent to borrower 1; items 1 to 3 have returned loans, so that each
//     loan record has its item's number;
//   item 5 (title 5) is of collection VAULT, the storeroom;
//   item 6 (title 6): status 01, both RESERVE permissions give it to borrower 1 only;
//   items 7, 8 (title 7): status 01, then 04 (may fill holds, not be given at once); items 9,
//     10 (title 8) the other way round;
//   item 11 (title 10): waited for by borrowers 3 and 1, who has a hold on the title too;
//   item 12 (title 11): on the hold shelf for borrower 3 (his hold on the title, which
//     names the item since it was filled); item 13 (title 12): assigned to
//     borrower 1.
void writeHoldData(const std::string &d) {
    auto item = [](int n, int title, const char *collection, const char *status) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "\nBAR 300010000000%02d\nBIB %09d\nSUB ZB\nCOL %s\nSTA %s\nA95 %s\n"
                      "120 300010000000%02d\n105 %s\n",
                      n, title, collection, status, status, n, collection);
        return std::string(text);
    };
    std::ofstream(d + "/records/items.txt", std::ios::app)
        << item(4, 9, "STACK", "01") << item(5, 5, "VAULT", "01") << item(6, 6, "STACK", "01")
        << item(7, 7, "STACK", "01") << item(8, 7, "REF", "04") << item(9, 8, "REF", "04")
        << item(10, 8, "STACK", "01") << item(11, 10, "STACK", "01")
        << item(12, 11, "STACK", "01") << item(13, 12, "STACK", "01");
    std::ofstream(d + "/records/loans.txt")
        << "ITM    $L 000000001\nSUB ZB\n100 R\n103 20240101\n\n"
           "ITM    $L 000000002\nSUB ZB\n100 R\n103 20240101\n\n"
           "ITM    $L 000000003\nSUB ZB\n100 R\n103 20240101\n\n"
           "ITM    $L 000000004\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20240320\n110 01\n";
    std::ofstream(d + "/records/holds.txt")
        << "ITM    $L 000000011\nBOR    $L 000000003\nSUB ZB\n100 M\n103 20240201\n"
           "104 20241231\n110 01\n\n"
           "ITM    $L 000000011\nBOR    $L 000000001\nSUB ZB\n100 M\n103 20240201\n"
           "104 20241231\n110 01\n\n"
           "BIB    $L 000000010\nBOR    $L 000000001\nSUB ZB\n100 V\n103 20240201\n"
           "104 20241231\n\n"
           "BIB    $L 000000011\nITM    $L 000000012\nBOR    $L 000000003\nSUB ZB\n100 B\n105 20240226\n"
           "106 20240305\n110 01\n\n"
           "ITM    $L 000000013\nBOR    $L 000000001\nSUB ZB\n100 S\n103 20240228\n"
           "104 20240307\n105 20240228\n106 20240307\n110 01\n";
    std::ifstream in(d + "/data/sublib_params.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "03=LOAN=N,HOLD=N,RENEW=N,RESERVE=N,RECALL=N\n";
    size_t at = text.find(line);
    if (at == std::string::npos) return;
    text.insert(at + line.size(), "04=LOAN=Y,HOLD=Y,RENEW=Y,RESERVE=N,RECALL=Y\n");
    std::ofstream(d + "/data/sublib_params.txt") << text;
}

struct Reply {
    int code = 0;    // header error code
    int control = 0; // header control id
    std::string text;
    std::string kind; // the hold record's title after the call
    std::string exact; // the hold record's exact flag after the call
    std::string start, end, name, override, recall;
    std::vector<std::string> lines;
};

class HoldPlacement : public testing::Test {
public:
    static void SetUpTestSuite() { startServer("ClearShelf = Y\nStoreroom = VAULT\n"); }
    // The demo runtime with the hold data and the given [Circulation] settings, today
    // 2024-02-29, and the Server started on it.
    static void startServer(const std::string &circulation) {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_holds_"));
        // Borrower 2 is the borrower without local records here.
        ASSERT_TRUE(demo->dropRecords("perms.txt", "BOR    $L 000000002"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d +
                                      "/clock\n(Circulation)\n" + circulation));
        writeHoldData(d);
        setDay("20240229 1000");
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    static void setDay(const std::string &stamp) {
        std::ofstream(demo->dir() + "/clock") << stamp << "\n";
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    // The desk's login, or with web the web catalogue's.
    static WireLogin login(bool web) { return web ? deskwire::web() : desk(); }

    struct Ask {
        long borrower = 1;
        long title = 1;
        long sequence = 0;
        const char *exact = "N";
        const char *force = "";
        const char *start = "20240229"; // as a check before the placement fills them
        const char *end = "20250228";
        const char *recall = "";
    };

    Reply call(const std::string &action, const Ask &a, bool web = false) {
        const WireLogin l = login(web);
        C0419Message m;
        IFC_IniC0419(&m);
        m.id = static_cast<int32_t>(a.borrower);
        m.doc_number = static_cast<int32_t>(a.title);
        m.item_sequence = static_cast<int32_t>(a.sequence);
        std::snprintf(m.override, sizeof m.override, "%s", a.force);
        HoldRecord *h = HOLD_GetRec();
        std::snprintf(h->f220, sizeof h->f220, "%s", a.exact);
        std::snprintf(h->f103, sizeof h->f103, "%s", a.start);
        std::snprintf(h->f104, sizeof h->f104, "%s", a.end);
        std::snprintf(h->f208, sizeof h->f208, "%s", a.recall);
        std::snprintf(h->f203, sizeof h->f203, "%s", "Wanted title");
        std::vector<char> buffer(20000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC0419(length, cursor, &m, 1);
        // The codec writes a header of its own first; the wire header replaces it.
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0419", action) + body, reply));
        Reply r;
        // A refusal names its message number in the control id; a warning is code 20 with
        // the field's control.
        r.code = reply.header.error_code == 20 ? 20 : reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        r.control = reply.header.error_control_id;
        r.text = reply.header.error_text;
        std::string b = reply.record();
        if (b.size() <= IFC_HDR_LEN) return r;
        C0419Message back;
        IFC_IniC0419(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        IFC_GetC0419(remaining, in, &back, 1);
        r.kind = back.hold->f203;
        r.exact = back.hold->f220;
        r.start = back.hold->f103;
        r.end = back.hold->f104;
        r.name = back.name;
        r.override = back.override;
        r.recall = back.hold->f208;
        const char *d = back.error_data.data != nullptr ? static_cast<const char *>(back.error_data.data) : "";
        std::string lines(d, back.error_data.length);
        for (size_t at = 0; at + 4 <= lines.size();) {
            int n = std::atoi(lines.substr(at, 4).c_str());
            if (n < 5 || at + static_cast<size_t>(n) > lines.size()) break;
            r.lines.push_back(lines.substr(at, static_cast<size_t>(n)));
            at += static_cast<size_t>(n);
        }
        EXPECT_EQ(static_cast<size_t>(back.no_error_lines), r.lines.size());
        MEM_DataFree(&back.error_data);
        return r;
    }

    struct One {
        int code = 0, control = 0;
        long id = 0;
        std::string status, exact, start, end, barcode;
    };

    One one(const std::string &action, long title, long sequence, long hold,
            const char *status = "", const char *start = "20240301", const char *end = "20240401",
            bool web = false) {
        const WireLogin l = login(web);
        C0421Message m;
        IFC_IniC0421(&m);
        m.doc_number = static_cast<int32_t>(title);
        m.item_sequence = static_cast<int32_t>(sequence);
        m.sequence = static_cast<int32_t>(hold);
        HoldRecord *h = HOLD_GetRec();
        std::snprintf(h->f100, sizeof h->f100, "%s", status);
        std::snprintf(h->f103, sizeof h->f103, "%s", start);
        std::snprintf(h->f104, sizeof h->f104, "%s", end);
        std::vector<char> buffer(20000);
        char *cursor = buffer.data();
        int32_t length = 0;
        // The desk's own writer sends the key only; a change carries every field, as the
        // server-side writer lays them out.
        IFC_PutC0421(length, cursor, &m, 0);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0421", action) +
                                        std::string(buffer.data() + IFC_HDR_LEN,
                                                    static_cast<size_t>(length) - IFC_HDR_LEN),
                                 reply));
        One o;
        o.code = reply.header.error_code == 20 ? 20 : reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        o.control = reply.header.error_control_id;
        std::string b = reply.record();
        if (b.size() <= IFC_HDR_LEN) return o;
        C0421Message back;
        IFC_IniC0421(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        IFC_GetC0421(remaining, in, &back, 0); // every field, as the server reads them
        o.id = back.id;
        o.status = back.hold->f100;
        o.exact = back.hold->f220;
        o.start = back.hold->f103;
        o.end = back.hold->f104;
        o.barcode = back.barcode;
        while (!o.barcode.empty() && o.barcode.back() == ' ')
            o.barcode.pop_back();
        return o;
    }

    // The receipt files of the print directory whose names begin with kind.
    static std::vector<std::string> receipts(const std::string &kind) {
        std::vector<std::string> found;
        std::string dir = demo->dir() + "/run/print";
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                if (std::strncmp(e->d_name, kind.c_str(), kind.size()) == 0)
                    found.push_back(dir + "/" + e->d_name);
            closedir(d);
        }
        return found;
    }

    static bool has(const Reply &r, const std::string &text) {
        for (const std::string &l : r.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    WireClient client_;
};

TEST_F(HoldPlacement, KindOfHoldAndPeriodDefaults) {
    // Title 1: two items of status 01 that both RESERVE permissions give: "S". Title 3: its
    // item may not fill holds (status 02): no item can, "V" with line 133. A title without
    // items: -457.
    struct Row {
        const char *what;
        long title;
        const char *kind;
        const char *line; // a line the reply holds, or null for none
    } rows[] = {
        {"both RESERVE permissions", 1, "S", nullptr},
        {"an item that fills no hold", 3, "V", "No item can fill the hold"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Ask a;
        a.title = r.title;
        a.start = a.end = "";
        Reply got = call("GET", a);
        EXPECT_EQ(got.kind, r.kind) << got.text;
        if (r.line != nullptr) EXPECT_TRUE(has(got, r.line));
        else EXPECT_TRUE(got.lines.empty()) << (got.lines.empty() ? "" : got.lines[0]);
        // Today 2024-02-29: the request ends 365 days later, on 2025-02-28.
        EXPECT_EQ(got.start, "20240229");
        EXPECT_EQ(got.end, "20250228");
        EXPECT_EQ(got.override, "N");
    }
    Ask none;
    none.title = 999;
    EXPECT_EQ(call("GET", none).code, 457);
}

TEST_F(HoldPlacement, PlacementDuplicateAndForce) {
    Ask a;
    a.borrower = 1;
    a.title = 3;
    // Line 133 refuses an unforced placement; borrower 1 may not override, so force "Y" is
    // answered as unforced and nothing is made.
    Reply refused = call("PUT", a);
    EXPECT_EQ(refused.code, 20) << refused.text;
    a.force = "Y";
    Reply notForced = call("PUT", a);
    EXPECT_EQ(notForced.code, 20) << notForced.text;
    Ask again;
    again.title = 3;
    EXPECT_FALSE(has(call("GET", again), "a hold on this title already"));

    // Borrower 3 may override: the forced placement is made and answers without lines.
    Ask staff;
    staff.borrower = 3;
    staff.title = 3;
    staff.force = "Y";
    Reply made = call("PUT", staff);
    EXPECT_EQ(made.code, 0) << made.text;
    EXPECT_TRUE(made.lines.empty());
    // Borrower 3's MHOLD "Y" spares him line 109.
    staff.force = "";
    EXPECT_FALSE(has(call("GET", staff), "a hold on this title already"));
    // Borrower 1 on title 1 gets an item at once ("S", on the item); asking again, that item
    // is his already (146) and the other one is still free ("S").
    Ask first;
    first.title = 1;
    Reply placed = call("PUT", first);
    EXPECT_EQ(placed.code, 0) << placed.text;
    Reply again2 = call("GET", first);
    EXPECT_TRUE(has(again2, "a hold on this item already"));
    EXPECT_EQ(again2.kind, "S");
}

TEST_F(HoldPlacement, OneHoldShownChangedAndCancelled) {
    // Borrower 3 (who may override) forces a "V" hold on title 3 past line 133; the title's
    // first hold has the key (3, 0, 1).
    Ask a;
    a.borrower = 3;
    a.title = 3;
    a.force = "Y";
    ASSERT_EQ(call("PUT", a).code, 0);
    One shown = one("GET", 3, 0, 1);
    ASSERT_EQ(shown.code, 0);
    EXPECT_EQ(shown.status, "V");
    EXPECT_EQ(shown.exact, "N");
    EXPECT_EQ(shown.id, 3);
    // A hold on the title takes only "V".
    struct Row {
        const char *status;
        int code, control;
    } rows[] = {{"M", 20, 7}, {"B", 20, 7}, {"X", 20, 7}, {"V", 0, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.status);
        One changed = one("REPLACE", 3, 0, 1, r.status, "20240301", "20240601");
        EXPECT_EQ(changed.code, r.code);
        EXPECT_EQ(changed.control, r.control);
    }
    EXPECT_EQ(one("GET", 3, 0, 1).end, "20240601");
    EXPECT_EQ(one("DELETE", 3, 0, 1).code, 0);
}

TEST_F(HoldPlacement, DateErrorsOnTheirControls) {
    Ask a;
    a.title = 1;
    a.start = "20240310";
    a.end = "20240301";
    Reply r = call("PUT", a);
    EXPECT_EQ(r.code, 20) << r.text;
    EXPECT_EQ(r.control, 3);
    a.start = "2024031";
    a.end = "20240401";
    r = call("PUT", a);
    EXPECT_EQ(r.code, 20) << r.text;
    EXPECT_EQ(r.control, 2) << r.text;
}

TEST_F(HoldPlacement, DeskCheckWithTheTitleText) {
    WireLogin l = desk();
    C0425Message m;
    IFC_IniC0425(&m);
    m.id = 1;
    m.doc_number = 3;
    m.item_sequence = 0;
    std::strcpy(HOLD_GetRec()->f220, "N");
    std::vector<char> buffer(40000);
    char *cursor = buffer.data();
    int32_t length = 0;
    IFC_PutC0425(length, cursor, &m);
    // The request fields only: the writer lays out the reply fields after them.
    size_t request = static_cast<size_t>(length) - IFC_HDR_LEN - (162 + 4 + 4 + 10000);
    WireReply reply;
    ASSERT_TRUE(client_.call(l, WIRE_Header(l, "C0425", "GET") +
                                    std::string(buffer.data() + IFC_HDR_LEN, request),
                             reply));
    // Title 3's one item fills no hold: a warning and the title's lines.
    EXPECT_EQ(reply.header.error_code, 20) << reply.header.error_text;
    std::string b = reply.record().substr(IFC_HDR_LEN);
    ASSERT_GE(b.size(), request + 170);
    EXPECT_GT(std::stoi(b.substr(request + 162, 4)), 0); // lines of the title text
    EXPECT_NE(b.find("No item can fill the hold"), std::string::npos);
    MEM_DataFree(&m.data_lines);
    MEM_DataFree(&m.error_lines);
}

TEST_F(HoldPlacement, RecallRefusedByTheItemStatus) {
    // An exact hold on title 3's item (status 02, RECALL=N), forced past line 110 by borrower
    // 3: a recall of type 1 is refused with 151 and its type cleared; type 3 is not checked.
    Ask a;
    a.borrower = 3;
    a.title = 3;
    a.exact = "Y";
    a.force = "Y";
    a.recall = "1";
    Reply refused = call("PUT", a);
    EXPECT_EQ(refused.code, 151) << refused.text;
    EXPECT_EQ(refused.recall, "");
    a.recall = "3";
    Reply made = call("PUT", a);
    EXPECT_EQ(made.code, 0) << made.text;
    EXPECT_EQ(made.recall, "3");
}

TEST_F(HoldPlacement, WebPlacementOnlyForTheVerifiedBorrower) {
    WireLogin web;
    web.user = "SYS";
    web.password = "DEMO-ADMIN";
    web.library = "L-PAT";
    web.application = "WWW";
    web.session = "S0123456789ABCDEFGHIJ";
    char check[64];
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    // Borrower 3's hold from patron 1's session: refused with 129.
    Ask other;
    other.borrower = 3;
    other.title = 1;
    EXPECT_EQ(call("PUTWWW", other, true).code, 129);
    // Patron 1's own hold on title 3: its check warns (133), which refuses a web placement
    // even when forced.
    Ask own;
    own.borrower = 1;
    own.title = 3;
    own.force = "Y";
    Reply r = call("PUTWWW", own, true);
    EXPECT_EQ(r.code, 20) << r.text;
    EXPECT_TRUE(has(r, "No item can fill the hold"));
}

TEST_F(HoldPlacement, HoldOnAnItemByItsKeyWithItsReceipts) {
    // Borrower 3's exact request for title 1's first item, which is free: an "S" hold on
    // that item and one storeroom receipt to fetch it.
    size_t storeroom = receipts("storeroom").size();
    size_t clearShelf = receipts("clearshelf").size();
    Ask a;
    a.borrower = 3;
    a.sequence = 1;
    a.exact = "Y";
    ASSERT_EQ(call("PUT", a).code, 0);
    std::vector<std::string> made = receipts("storeroom");
    ASSERT_EQ(made.size(), storeroom + 1);
    std::ifstream first(made.back());
    std::string line;
    std::getline(first, line);
    EXPECT_EQ(line, "## - PLAIN");
    // The key (title 1, item 1, hold 1) finds it; the request period shows the hold period.
    One shown = one("GET", 1, 1, 1);
    ASSERT_EQ(shown.code, 0);
    EXPECT_EQ(shown.status, "S");
    EXPECT_EQ(shown.exact, "Y");
    EXPECT_EQ(shown.id, 3);
    EXPECT_EQ(shown.barcode, "30001000000001");
    EXPECT_EQ(shown.start, "20240229");
    EXPECT_GT(shown.end, "20240229");
    // A hold on a title that was filled names its item: named by the title alone, it shows
    // the item's barcode too.
    One byTitle = one("GET", 11, 0, 1);
    ASSERT_EQ(byTitle.code, 0);
    EXPECT_EQ(byTitle.id, 3);
    EXPECT_EQ(byTitle.status, "B");
    EXPECT_EQ(byTitle.barcode, "30001000000012");
    // The desk cancels it: the item leaves the shelf with one clear-shelf receipt.
    EXPECT_EQ(one("DELETE", 1, 1, 1).code, 0);
    EXPECT_EQ(receipts("clearshelf").size(), clearShelf + 1);
    EXPECT_EQ(one("GET", 1, 1, 1).code, 457);
}

TEST_F(HoldPlacement, WebCancellationOfAnAssignedItem) {
    const WireLogin web = deskwire::web();
    char check[64];
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    Ask mine;
    mine.sequence = 1;
    mine.exact = "Y";
    // Patron 1 cancels his assigned item that nobody else waits for: deleted, with its
    // clear-shelf receipt.
    ASSERT_EQ(call("PUT", mine).code, 0);
    size_t clearShelf = receipts("clearshelf").size();
    EXPECT_EQ(one("WEBDELETE", 1, 1, 1, "", "", "", true).code, 0);
    EXPECT_EQ(receipts("clearshelf").size(), clearShelf + 1);
    // Again, but borrower 3 now waits for the same item, which could fill his hold: 159,
    // the hold stays and no receipt is written.
    ASSERT_EQ(call("PUT", mine).code, 0);
    Ask waiting;
    waiting.borrower = 3;
    waiting.sequence = 1;
    waiting.exact = "Y";
    waiting.force = "Y";
    ASSERT_EQ(call("PUT", waiting).code, 0);
    EXPECT_EQ(one("WEBDELETE", 1, 1, 1, "", "", "", true).code, 159);
    EXPECT_EQ(one("GET", 1, 1, 1).status, "S");
    EXPECT_EQ(receipts("clearshelf").size(), clearShelf + 1);
}

TEST_F(HoldPlacement, KindsAndWarningsOfTheItems) {
    // The demo's serial title: its one item belongs to a subscription.
    const long serial = WIRE_SERIAL_TITLE;
    struct Row {
        const char *what;
        long borrower, title, sequence;
        const char *exact, *kind;
        std::vector<const char *> present, absent; // texts of lines
        const char *exactAfter = nullptr;          // the exact flag the check leaves
    } rows[] = {
        {"an item of a subscription", 1, serial, 0, "N", "M", {}, {}, "Y"},
        {"a storeroom collection", 2, 5, 0, "N", "S", {}, {"may not be given"}},
        {"both RESERVE permissions", 1, 6, 0, "N", "S", {}, {"may not be given"}},
        {"no RESERVE permission of the borrower", 2, 6, 0, "N", "V", {"may not be given"}, {}},
        {"available, then not to be given", 1, 7, 0, "N", "V", {"may not be given"}, {}},
        {"not to be given, then available", 1, 8, 0, "N", "S", {"may not be given"}, {}},
        {"an exact request for a lent item", 3, 9, 1, "Y", "M", {}, {"has this item on loan"}},
        {"the borrower's own loan", 1, 9, 1, "Y", "M", {"has this item on loan"}, {}},
        {"holds on the title and the item already", 1, 10, 1, "Y", "M",
         {"a hold on this title already", "a hold on this item already"}, {}},
        {"the same with MHOLD", 3, 10, 1, "Y", "M", {},
         {"a hold on this title already", "a hold on this item already"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Ask a;
        a.borrower = r.borrower;
        a.title = r.title;
        a.sequence = r.sequence;
        a.exact = r.exact;
        Reply got = call("GET", a);
        EXPECT_EQ(got.kind, r.kind) << got.text;
        if (r.exactAfter != nullptr) {
            EXPECT_EQ(got.exact, r.exactAfter);
        }
        EXPECT_EQ(got.code, got.lines.empty() ? 0 : 20) << got.text;
        for (const char *text : r.present)
            EXPECT_TRUE(has(got, text)) << text;
        for (const char *text : r.absent)
            EXPECT_FALSE(has(got, text)) << text;
    }
    // Title 2 exists but has no items.
    Ask none;
    none.title = 2;
    EXPECT_EQ(call("GET", none).code, 457);
}

TEST_F(HoldPlacement, WebPlacementWithASecondHoldIsRefused) {
    const WireLogin web = deskwire::web();
    char check[64];
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    // Patron 1 has a hold on title 10 already (109): refused even when forced.
    Ask second;
    second.title = 10;
    second.force = "Y";
    Reply r = call("PUTWWW", second, true);
    EXPECT_EQ(r.code, 20) << r.text;
    EXPECT_TRUE(has(r, "a hold on this title already"));
    // Title 10's queue holds patron 1's one hold still.
    EXPECT_EQ(one("GET", 10, 0, 1).id, 1);
    EXPECT_EQ(one("GET", 10, 0, 2).code, 457);
}

TEST_F(HoldPlacement, ChangesOfAHoldOnAnItem) {
    // (10, 1, 1): borrower 3's "M" hold on item 11; (11, 1, 1): his "B" hold on item 12.
    ASSERT_EQ(one("GET", 10, 1, 1).id, 3);
    struct Row {
        const char *what;
        long title;
        const char *status;
        int code;
        const char *shown; // status that GET shows after the change
    } rows[] = {
        {"M to B", 10, "B", 20, "M"},
        {"M to S", 10, "S", 0, "S"},
        {"S to B", 10, "B", 20, "S"},
        {"S to M", 10, "M", 0, "M"},
        {"B stays B", 11, "B", 0, "B"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        One changed = one("REPLACE", r.title, 1, 1, r.status, "20240305", "20240405");
        EXPECT_EQ(changed.code, r.code);
        EXPECT_EQ(changed.control, r.code != 0 ? 7 : 0);
        One shown = one("GET", r.title, 1, 1);
        EXPECT_EQ(shown.status, r.shown);
        if (r.code == 0) {
            // "S" and "B" take the request dates as their hold period, which GET shows.
            EXPECT_EQ(shown.start, "20240305");
            EXPECT_EQ(shown.end, "20240405");
        }
    }
}

// Runs last: deletes the holds the earlier tests made.
TEST_F(HoldPlacement, BulkDeletionBySelectors) {
    // Borrower 3 places a "V" hold (title 3) and borrower 1 an "S" hold (title 1).
    Ask v;
    v.borrower = 3;
    v.title = 3;
    v.force = "Y";
    ASSERT_EQ(call("PUT", v).code, 0);
    Ask st;
    st.title = 1;
    st.borrower = 3;
    st.force = "Y";
    ASSERT_EQ(call("PUT", st).code, 0);
    WireLogin l = desk();
    struct Counts {
        int code, found, deleted;
    };
    auto bulk = [&](const char *start, const char *selectors, const char *itemStatus) {
        char body[64];
        std::snprintf(body, sizeof body, "%-8.8s%-3.3s%-8.8s%-3.3s%-8.8s%-5.5s%-2.2s%-2.2s", start,
                      selectors, "", "", "", "", itemStatus, "");
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0427", "") + body, reply));
        Counts c{reply.header.error_code != 0 ? reply.header.error_control_id : 0, -1, -1};
        std::string b = reply.record();
        if (b.size() >= IFC_HDR_LEN + 47u) {
            c.found = std::stoi(b.substr(IFC_HDR_LEN + 39, 4));
            c.deleted = std::stoi(b.substr(IFC_HDR_LEN + 43, 4));
        }
        return c;
    };
    struct Row {
        const char *what, *start, *selectors, *itemStatus;
        int code, found, deleted;
    } rows[] = {
        {"no selector", "20240101", "  ", "", 0, 0, 0},
        {"no criterion", "", "AW", "", 0, 0, 0},
        {"a date of zeros is no criterion", "00000000", "AW", "", 0, 0, 0},
        {"a malformed date", "2024XX01", "AW", "", 137, 0, 0},
        {"a status that could steer the query", "20240101", "AW", "0)", 137, 0, 0},
        {"filled ones: the S holds", "20240101", " W", "", 0, -2, -2},
        {"no filled one left", "20240101", " W", "", 0, 0, 0},
        {"open ones: the rest", "20240101", "A ", "", 0, -2, -2},
        {"nothing left", "20240101", "AW", "", 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Counts c = bulk(r.start, r.selectors, r.itemStatus);
        EXPECT_EQ(c.code, r.code);
        if (r.found >= 0) {
            EXPECT_EQ(c.found, r.found);
            EXPECT_EQ(c.deleted, r.deleted);
        } else {
            EXPECT_GE(c.found, 1);
            EXPECT_EQ(c.deleted, c.found);
        }
    }
}

// The same data with [Circulation] HoldAvail "Y" and no ClearShelf.
class HoldSettings : public HoldPlacement {
public:
    static void SetUpTestSuite() { startServer("HoldAvail = Y\n"); }
};

TEST_F(HoldSettings, HoldAvailGivesTheFreeItem) {
    // Borrower 2 has no RESERVE permission: with HoldAvail the free item is his at once.
    Ask a;
    a.borrower = 2;
    a.title = 6;
    Reply got = call("GET", a);
    EXPECT_EQ(got.kind, "S") << got.text;
    EXPECT_FALSE(has(got, "may not be given"));
}

TEST_F(HoldSettings, WebCancellationWithoutClearShelf) {
    const WireLogin web = deskwire::web();
    char check[64];
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", "20001000000001", 0, "JS-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    // Patron 1's assigned item 13, which nobody else waits for: without ClearShelf the web
    // may not cancel it (159); the hold stays and no receipt is written.
    size_t clearShelf = receipts("clearshelf").size();
    EXPECT_EQ(one("WEBDELETE", 12, 1, 1, "", "", "", true).code, 159);
    EXPECT_EQ(one("GET", 12, 1, 1).status, "S");
    EXPECT_EQ(receipts("clearshelf").size(), clearShelf);
}

} // namespace
