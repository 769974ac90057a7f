// Offline upload (C0434) over the wire: the real Server on the demo pool with the items,
// loans and holds of the tests, its clock set through the test build's [Test] Clock file.
// Blocks go in as a table; the stored loans, histories and fines are read from the pool
// after the Server stops.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::desk;
using deskwire::trim;

DemoRuntime *demo = nullptr;

// Items of title 4 (OF-1 to OF-3, OF-5), title 5 (OF-4) and title 6 (OF-6):
//   OF-1 returned long ago; OF-2 lent to borrower 1, due 2024-02-20; OF-3 returned; OF-4 lent to
//   borrower 1 while borrower 3 waits for title 5; OF-5 lost by borrower 3; OF-6 never lent.
void writeData(const std::string &d) {
    std::ofstream(d + "/records/items.txt")
        << "BAR OF-1\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR OF-2\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR OF-3\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR OF-4\nBIB 000000005\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR OF-5\nBIB 000000004\nSUB ZB\nSTA 01\nA95 01\n\n"
        << "BAR OF-6\nBIB 000000006\nSUB ZB\nSTA 01\nA95 01\n";
    // Loans of items 1 to 5 in item order, so that each has its item's number; item 1's
    // returned loan is overwritten by the first block's loan.
    std::ofstream(d + "/records/loans.txt")
        << "ITM    $L 000000001\nSUB ZB\n100 R\n101 20240101\n105 20240110\n110 01\n\n"
        << "ITM    $L 000000002\nBOR    $L 000000001\nSUB ZB\n100 A\n101 20240110\n103 20240220\n104 2359\n110 01\n\n"
        << "ITM    $L 000000003\nSUB ZB\n100 R\n101 20240110\n105 20240120\n110 01\n\n"
        << "ITM    $L 000000004\nBOR    $L 000000001\nSUB ZB\n100 A\n101 20240210\n103 20240310\n104 2359\n110 01\n\n"
        << "ITM    $L 000000005\nBOR    $L 000000003\nSUB ZB\n100 L\n101 20240110\n103 20240210\n104 2359\n110 01\n";
    std::ofstream(d + "/records/holds.txt")
        << "BIB    $L 000000005\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n104 20241231\n";
}

void shutDown(DemoRuntime *rt) {
    rt->server.stop(SIGTERM);
}

std::string line(const char *date, const char *hour, const char *kind, const char *item,
                 const char *patron) {
    char text[120];
    std::snprintf(text, sizeof text, "%-8.8s%-4.4s%-1.1s%-80.80s%-20.20s", date, hour, kind, item,
                  patron);
    return text;
}

struct Entry {
    int length = 0;
    std::string item, patron, kind, text;
};

struct Replay {
    int code = 0;
    std::string date, hour;
    int count = -1;
    std::vector<Entry> entries;
};

// Every test has a runtime of its own, so that each one runs alone as well as in a row.
class OfflineUpload : public testing::Test {
protected:
    void SetUp() override {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_offline_"));
        const std::string &d = demo->dir();
        writeData(d);
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        setDay("20240229 1000"); // a Thursday
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(client_.open(demo->port));
    }
    void TearDown() override {
        client_.close();
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    static void setDay(const std::string &stamp) {
        std::ofstream(demo->dir() + "/clock") << stamp << "\n";
    }
    static void stopAndOpen() {
        shutDown(demo);
        ASSERT_EQ(demo->open("L-PAT"), 0);
    }

    Replay send(int count, const std::vector<std::string> &lines) {
        char head[32];
        std::snprintf(head, sizeof head, "%-8s%-4s%04d", "20240301", "0900", count);
        std::string body = head;
        for (const std::string &l : lines)
            body += l;
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0434", "") + body, reply));
        Replay r;
        r.code = reply.header.error_code;
        std::string b = reply.record();
        if (b.size() < IFC_HDR_LEN + 16) return r;
        b = b.substr(IFC_HDR_LEN);
        r.date = b.substr(0, 8);
        r.hour = b.substr(8, 4);
        r.count = std::atoi(b.substr(12, 4).c_str());
        for (size_t at = 16; at + 105 <= b.size();) {
            Entry e;
            e.length = std::atoi(b.substr(at, 4).c_str());
            if (e.length < 105 || at + static_cast<size_t>(e.length) > b.size()) break;
            e.item = trim(b.substr(at + 4, 80));
            e.patron = trim(b.substr(at + 84, 20));
            e.kind = trim(b.substr(at + 104, 1));
            e.text = b.substr(at + 105, static_cast<size_t>(e.length) - 105);
            r.entries.push_back(e);
            at += static_cast<size_t>(e.length);
        }
        return r;
    }

    static std::string value(Record *rec, const char *tag) {
        char buf[256] = "";
        if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return std::string();
        return trim(buf);
    }
    static std::string stored(const char *file, long id, const char *tag) {
        EXPECT_EQ(UTL_SetFile(file), 0);
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "(none)";
        std::string v = value(&rec, tag);
        REC_Free(&rec);
        return v;
    }
    static std::vector<long> linked(const char *file, long id, const char *link) {
        IdList list{};
        EXPECT_EQ(UTL_SetFile(file), 0);
        EXPECT_GE(UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &list), 0);
        std::vector<long> ids(list.ids, list.ids + list.count);
        LST_Free(&list);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    WireClient client_;
};

const char *kPatron1 = "20001000000001";
const char *kPatron3 = "20001000000003";

TEST_F(OfflineUpload, BlocksAnsweredLineByLine) {
    struct Row {
        const char *what;
        int count;
        std::vector<std::string> lines;
        // per entry: the index of the line it answers (-1 a missing line) and its text
        std::vector<std::pair<int, std::string>> answers;
    } rows[] = {
        {"a loan after a returned one", 1, {line("20240228", "1100", "L", "OF-1", kPatron1)}, {}},
        {"a loan over a loan on loan", 1, {line("20240229", "0930", "L", "OF-2", kPatron3)},
         {{0, "The item is on loan"}}},
        {"a return of a returned loan", 1, {line("20240229", "0930", "R", "OF-3", "")},
         {{0, "The item has no loan record"}}},
        {"a return with another borrower's hold", 1,
         {line("20240229", "0940", "R", "OF-4", "")},
         {{0, "The item is back; holds are waiting for it"}}},
        {"a loan over a lost loan", 1, {line("20240229", "0950", "L", "OF-5", kPatron1)},
         {{0, "The item is lost"}}},
        {"an unknown kind is skipped, a missing item still answered", 2,
         {line("20240229", "0950", "X", "OF-1", kPatron1), line("20240229", "0950", "X", "NONE", "")},
         {{1, "Item not found"}}},
        {"a patron nobody has", 1, {line("20240229", "0950", "L", "OF-6", "NOBODY")},
         {{0, "Borrower not found"}}},
        {"a count larger than the lines", 3, {line("20240229", "0950", "R", "OF-3", "")},
         {{0, "The item has no loan record"}, {-1, "Item not found"}, {-1, "Item not found"}}},
        {"an empty block", 0, {}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Replay got = send(r.count, r.lines);
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.date, "20240301");
        EXPECT_EQ(got.hour, "0900");
        EXPECT_EQ(got.count, static_cast<int>(r.answers.size()));
        ASSERT_EQ(got.entries.size(), r.answers.size());
        for (size_t i = 0; i < r.answers.size(); ++i) {
            const Entry &e = got.entries[i];
            EXPECT_EQ(e.text, r.answers[i].second);
            EXPECT_EQ(e.length, static_cast<int>(105 + e.text.size()));
            int at = r.answers[i].first;
            if (at < 0) {
                // A missing line reads as blanks.
                EXPECT_EQ(e.item, "");
                EXPECT_EQ(e.patron, "");
                EXPECT_EQ(e.kind, "");
            } else {
                const std::string &l = r.lines[static_cast<size_t>(at)];
                EXPECT_EQ(e.item, trim(l.substr(13, 80)));
                EXPECT_EQ(e.kind, l.substr(12, 1));
                EXPECT_EQ(e.patron, trim(l.substr(93, 20)));
            }
        }
    }
    stopAndOpen();
    // The loan after a returned one: as of the line's date and time.
    EXPECT_EQ(stored("LOANS", 1, "100"), "A");
    EXPECT_EQ(stored("LOANS", 1, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 1, "ITM$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 1, "101"), "20240228");
    EXPECT_EQ(stored("LOANS", 1, "102"), "1100");
    EXPECT_EQ(stored("LOANS", 1, "103"), "20240328");
    EXPECT_EQ(stored("LOANS", 1, "201"), "L");
    // The loan over a loan: borrower 1's loan closed as of the line, in the history, and
    // fined up to the line's date; borrower 3 has it now.
    EXPECT_EQ(stored("LOANS", 2, "BOR$L"), "000000003");
    EXPECT_EQ(stored("LOANS", 2, "101"), "20240229");
    std::vector<long> history = linked("ITEMS", 2, "LNH");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(stored("LOANH", history[0], "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANH", history[0], "105"), "20240229");
    EXPECT_EQ(stored("LOANH", history[0], "106"), "0930");
    // Beside the demo's open late fee (of no title), the fine of the loan's title.
    std::vector<long> fines = linked("USERS", 1, "GEB");
    ASSERT_EQ(fines.size(), 2u);
    std::vector<std::string> titles = {stored("CASHT", fines[0], "BIB$L"), stored("CASHT", fines[1], "BIB$L")};
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"", "000000004"}));
    // The returned loan stays as it was; the return with a hold waiting is recorded.
    EXPECT_EQ(stored("LOANS", 3, "105"), "20240120");
    EXPECT_EQ(stored("LOANS", 4, "100"), "R");
    EXPECT_EQ(stored("LOANS", 4, "105"), "20240229");
    EXPECT_EQ(stored("LOANS", 4, "106"), "0940");
    EXPECT_EQ(stored("LOANS", 4, "BOR$L"), "");
    // The lost loan: kept in the history before the new loan took its record.
    EXPECT_EQ(stored("LOANS", 5, "100"), "A");
    EXPECT_EQ(stored("LOANS", 5, "BOR$L"), "000000001");
    history = linked("ITEMS", 5, "LNH");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(stored("LOANH", history[0], "BOR$L"), "000000003");
    EXPECT_EQ(stored("LOANH", history[0], "100"), "L");
}

TEST_F(OfflineUpload, TheDueDateIsTheReplayDays) {
    // The first loan of an item never lent, a line of Thursday 2024-02-29 replayed on Sunday
    // 2024-03-03: no entry, a loan record numbered like the item, and 28 days from the
    // replay day fall on a closed Sunday, so the loan is due on the Monday after.
    setDay("20240303 1000");
    Replay got = send(1, {line("20240229", "1200", "L", "OF-6", kPatron1)});
    EXPECT_EQ(got.count, 0);
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 6, "ITM$L"), "000000006");
    EXPECT_EQ(stored("LOANS", 6, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 6, "100"), "A");
    EXPECT_EQ(stored("LOANS", 6, "101"), "20240229");
    EXPECT_EQ(stored("LOANS", 6, "102"), "1200");
    EXPECT_EQ(stored("LOANS", 6, "103"), "20240401");
}

TEST_F(OfflineUpload, ABlockOf442Lines) {
    std::vector<std::string> lines(442, line("20240229", "1300", "R", "OF-3", ""));
    Replay got = send(442, lines);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.count, 442);
    ASSERT_EQ(got.entries.size(), 442u);
    EXPECT_EQ(got.entries.back().item, "OF-3");
    EXPECT_EQ(got.entries.back().text, "The item has no loan record");
}

} // namespace
