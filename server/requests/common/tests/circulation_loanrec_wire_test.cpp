// Loan records and loan lists over the wire: a borrower's loan list and an item's loan lines
// (C0407), the borrower of an item (C0413), loan notes, claimed returned, lost and deletion
// (C0423) and the due-date change (C0428): the real Server on the demo pool with the loans of
// the tests, its clock set through the test build's [Test] Clock file. Stored results are read
// from the pool after the Server stops.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/desk.h"
#include "server/codecs/gen/loan.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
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

std::vector<std::string> splitLines(const std::string &block) {
    std::vector<std::string> out;
    for (size_t at = 0; at + 4 <= block.size();) {
        int n = std::atoi(block.substr(at, 4).c_str());
        if (n < 5 || at + static_cast<size_t>(n) > block.size()) break;
        out.push_back(block.substr(at, static_cast<size_t>(n)));
        at += static_cast<size_t>(n);
    }
    return out;
}

// Items and loans, stored in item order so that each loan has its item's number:
//   items 1 to 25 (title 4, sequences 1 to 25): lent to borrower 2, item k due on March 26 - k;
//   title 5: item 26 returned, item 27 lent to borrower 1, item 33 never lent;
//   title 6: items 28 (claim), 29 (lost), 30 (delete), lent to borrower 1;
//   title 7: items 31 and 32 of status 07, due 2024-04-10 at 1200 and at 1800.
void writeData(const std::string &d) {
    std::ofstream items(d + "/records/items.txt");
    std::ofstream loans(d + "/records/loans.txt");
    auto item = [&](int n, int title, const char *status) {
        items << "BAR LR-" << n << "\nBIB " << std::string(8 - std::to_string(title).size() + 1, '0')
              << title << "\nSUB ZB\nSTA " << status << "\nA95 " << status << "\n\n";
    };
    auto loan = [&](int n, int borrower, const char *state, const char *due, const char *hour,
                    const char *status) {
        char text[256];
        std::snprintf(text, sizeof text, "ITM    $L %09d\n", n);
        loans << text;
        if (borrower != 0) {
            std::snprintf(text, sizeof text, "BOR    $L %09d\n", borrower);
            loans << text;
        }
        loans << "SUB ZB\n100 " << state << "\n101 20240201\n";
        if (due[0] != 0) loans << "103 " << due << "\n104 " << hour << "\n";
        loans << "110 " << status << "\n123 first note\n\n";
    };
    for (int k = 1; k <= 25; ++k) {
        item(k, 4, "01");
        char due[16];
        std::snprintf(due, sizeof due, "202403%02d", 26 - k);
        loan(k, 2, "A", due, "2359", "01");
    }
    item(26, 5, "01"), loan(26, 0, "R", "", "", "01");
    item(27, 5, "01"), loan(27, 1, "A", "20240315", "2359", "01");
    item(28, 6, "01"), loan(28, 1, "A", "20240315", "2359", "01");
    item(29, 6, "01"), loan(29, 1, "A", "20240315", "2359", "01");
    item(30, 6, "01"), loan(30, 1, "A", "20240315", "2359", "01");
    item(31, 7, "07"), loan(31, 1, "A", "20240410", "1200", "07");
    item(32, 7, "07"), loan(32, 1, "A", "20240410", "1800", "07");
    item(33, 5, "01");
}

void shutDown(DemoRuntime *rt) {
    rt->server.stop(SIGTERM);
}

struct Status {
    int code = 0;    // header error code
    int message = 0; // header control id: the message number
};

Status status(const WireReply &r) { return {r.header.error_code, r.header.error_control_id}; }

// Every test has a runtime of its own, so that each one runs alone as well as in a row.
class LoanRecords : public testing::Test {
protected:
    void SetUp() override {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_loanrec_"));
        const std::string &d = demo->dir();
        writeData(d);
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240229 1000\n";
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
    // Stops the Server and opens its pool in this process.
    static void stopAndOpen() {
        shutDown(demo);
        ASSERT_EQ(demo->open("L-PAT"), 0);
    }

    struct List {
        Status s;
        std::string active, more;
        int noLines = 0;
        std::vector<std::string> lines;
    };
    List c0407(const char *action, long borrower, long start, long title = 0, long sequence = 0,
               const WireLogin &who = desk()) {
        C0407Message m;
        IFC_IniC0407(&m);
        m.id = static_cast<int32_t>(borrower);
        m.start_number = static_cast<int32_t>(start);
        m.doc_number = static_cast<int32_t>(title);
        m.item_sequence = static_cast<int32_t>(sequence);
        std::vector<char> buffer(20000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC0407(length, cursor, &m, 1);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
        WireReply reply;
        EXPECT_TRUE(client_.call(who, WIRE_Header(who, "C0407", action) + body, reply));
        List out;
        out.s = status(reply);
        std::string b = reply.record();
        if (b.size() <= IFC_HDR_LEN) return out;
        C0407Message back;
        IFC_IniC0407(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        IFC_GetC0407(remaining, in, &back, 1);
        out.active = trim(back.have_active);
        out.more = trim(back.have_more);
        out.noLines = back.no_lines;
        const char *d = back.loan_data.data != nullptr ? static_cast<const char *>(back.loan_data.data) : "";
        out.lines = splitLines(std::string(d, back.loan_data.length));
        MEM_DataFree(&back.loan_data);
        return out;
    }

    std::pair<Status, long> c0413(long title, long sequence) {
        char body[64];
        std::snprintf(body, sizeof body, "%09ld%06ld%-20s", title, sequence, "");
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0413", "") + body, reply));
        std::string b = reply.record();
        long id = b.size() >= IFC_HDR_LEN + 47 ? std::atol(b.substr(IFC_HDR_LEN + 35, 12).c_str()) : -1;
        return {status(reply), id};
    }

    struct Notes {
        Status s;
        std::string note1, note2;
    };
    Notes c0423(const char *action, long title, long sequence, const char *n1 = "",
                const char *n2 = "") {
        C0423Message m;
        IFC_IniC0423(&m);
        m.doc_number = static_cast<int32_t>(title);
        m.item_sequence = static_cast<int32_t>(sequence);
        std::snprintf(m.note1, sizeof m.note1, "%s", n1);
        std::snprintf(m.note2, sizeof m.note2, "%s", n2);
        std::vector<char> buffer(8000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC0423(length, cursor, &m);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0423", action) + body, reply));
        Notes out;
        out.s = status(reply);
        std::string b = reply.record();
        if (b.size() <= IFC_HDR_LEN) return out;
        C0423Message back;
        IFC_IniC0423(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        IFC_GetC0423(remaining, in, &back);
        out.note1 = trim(back.note1);
        out.note2 = trim(back.note2);
        return out;
    }

    struct Change {
        Status s;
        int found = -1, changed = -1;
    };
    Change c0428(const char *action, const char *itemStatus, const char *from, const char *hourFrom,
                 const char *to, const char *hourTo, const char *due, const char *hour) {
        char body[128];
        std::snprintf(body, sizeof body, "%-5s%-2s%-8s%-4s%-8s%-4s%-8s%-4s%09d%06d%-1s", "ZB",
                      itemStatus, from, hourFrom, to, hourTo, due, hour, 0, 0, "Y");
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0428", action) + body, reply));
        Change out;
        out.s = status(reply);
        std::string b = reply.record();
        if (b.size() >= IFC_HDR_LEN + 67) {
            EXPECT_EQ(b.substr(IFC_HDR_LEN + 58, 1), "Y"); // the continuation flag is echoed
            out.found = std::atoi(b.substr(IFC_HDR_LEN + 59, 4).c_str());
            out.changed = std::atoi(b.substr(IFC_HDR_LEN + 63, 4).c_str());
        }
        return out;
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

    WireClient client_;
};

TEST_F(LoanRecords, LoanListsPageByTenWithTheLoanKey) {
    // 25 loans sorted by due date: item 25 is due first (March 1), item 15 eleventh.
    List page = c0407("LIST", 2, 11);
    EXPECT_EQ(page.s.code, 0);
    EXPECT_EQ(page.noLines, 11);
    EXPECT_EQ(page.more, "Y");
    EXPECT_EQ(page.active, "Y");
    ASSERT_EQ(page.lines.size(), 11u); // heading and ten loans
    // Title 4, sequence 15, due 20240311, status A: the key by which the desk picks the loan.
    EXPECT_NE(page.lines[1].find("00000000400001520240311"), std::string::npos) << page.lines[1];
    List last = c0407("LIST", 2, 21);
    EXPECT_EQ(last.noLines, 6);
    EXPECT_EQ(last.more, "");
    EXPECT_EQ(last.lines.size(), 6u);
    EXPECT_NE(last.lines[5].find("00000000400000120240325"), std::string::npos) << last.lines[5];
    // Borrower 3 has no loans: the heading alone, counts 0, both flags blank.
    List none = c0407("LIST", 3, 1);
    EXPECT_EQ(none.s.code, 0);
    EXPECT_EQ(none.noLines, 0);
    EXPECT_EQ(none.more, "");
    EXPECT_EQ(none.active, "");
    EXPECT_EQ(none.lines.size(), 1u);
}

TEST_F(LoanRecords, LoanLinesOfEveryItemOfATitle) {
    // Title 5, sequence 0: all three items are listed; the one never lent has no line.
    List line = c0407("LINE", 0, 0, 5, 0);
    EXPECT_EQ(line.s.code, 0);
    EXPECT_EQ(line.noLines, 3);
    ASSERT_EQ(line.lines.size(), 3u); // heading and the two loans
    EXPECT_NE(line.lines[2].find("000000005000002" "20240315"), std::string::npos) << line.lines[2];
    List one = c0407("LINE", 0, 0, 5, 1);
    EXPECT_EQ(one.noLines, 1);
    // A title the access path does not know.
    EXPECT_NE(c0407("LINE", 0, 0, 99999, 0).s.code, 0);
}

// A web session verified for borrower 1 sees his loans alone: his list, and of a title's
// items only the lines of his own loans; another borrower's list is refused.
TEST_F(LoanRecords, AWebSessionSeesItsOwnPatronsLoansOnly) {
    const WireLogin web = deskwire::web("SLOANS0123456789ABCD");
    WireReply verified;
    std::string key = WIRE_Pad("1!", 20) + WIRE_Num(0, 12) + WIRE_Pad("JS-SECRET", 15);
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + key, verified));
    ASSERT_EQ(verified.header.error_code, 0) << verified.header.error_text;

    EXPECT_EQ(c0407("LIST", 1, 1, 0, 0, web).s.code, 0);
    EXPECT_EQ(c0407("LIST", 2, 1, 0, 0, web).s.message, 129);
    // Title 5: item 27 is lent to borrower 1, item 26 returned; the desk sees both lines.
    List own = c0407("LINE", 0, 0, 5, 0, web);
    EXPECT_EQ(own.s.code, 0);
    EXPECT_EQ(own.noLines, 1);
    ASSERT_EQ(own.lines.size(), 2u); // heading and his loan
    EXPECT_NE(own.lines[1].find("000000005000002" "20240315"), std::string::npos) << own.lines[1];
    // Title 4: every item lent to borrower 2, none of it shown.
    List others = c0407("LINE", 0, 0, 4, 0, web);
    EXPECT_EQ(others.noLines, 0);
    EXPECT_LE(others.lines.size(), 1u);
}

TEST_F(LoanRecords, TheBorrowerOfAnItem) {
    struct Row {
        long title, sequence;
        int message;
        long borrower;
    } rows[] = {{5, 1, 0, 0}, {5, 2, 0, 1}, {5, 3, 457, -1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sequence);
        auto [s, id] = c0413(r.title, r.sequence);
        EXPECT_EQ(s.message, r.message);
        if (r.message == 0) {
            EXPECT_EQ(id, r.borrower);
        }
    }
}

TEST_F(LoanRecords, NotesClaimLostAndDelete) {
    EXPECT_EQ(c0423("GET", 6, 1).note1, "first note");
    EXPECT_EQ(c0423("PUT", 6, 1, "mended spine", "second").s.code, 0);
    Notes got = c0423("GET", 6, 1);
    EXPECT_EQ(got.note1, "mended spine");
    EXPECT_EQ(got.note2, "second");
    EXPECT_EQ(c0423("CLAIM", 6, 1).s.code, 0);
    EXPECT_EQ(c0423("LOST", 6, 2).s.code, 0);
    EXPECT_EQ(c0423("DELETE", 6, 3).s.code, 0);
    EXPECT_EQ(c0423("GET", 6, 3).s.message, 457);
    EXPECT_EQ(c0423("GET", 5, 3).s.message, 457); // never lent
    // The borrower of the claimed loan stays; the lost one is closed.
    EXPECT_EQ(c0413(6, 1).second, 1);
    EXPECT_EQ(c0413(6, 2).second, 0);
    stopAndOpen();
    // CLAIM: only the status changed.
    EXPECT_EQ(stored("LOANS", 28, "100"), "C");
    EXPECT_EQ(stored("LOANS", 28, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 28, "103"), "20240315");
    EXPECT_EQ(stored("LOANS", 28, "123"), "mended spine");
    EXPECT_EQ(stored("LOANS", 28, "124"), "second");
    // LOST: "L", closed as of now, its history written, the item "lo".
    EXPECT_EQ(stored("LOANS", 29, "100"), "L");
    EXPECT_EQ(stored("LOANS", 29, "BOR$L"), "");
    EXPECT_EQ(stored("LOANS", 29, "105"), "20240229");
    EXPECT_EQ(stored("LOANS", 29, "106"), "1000");
    EXPECT_EQ(stored("LOANS", 29, "103"), "");
    EXPECT_EQ(stored("ITEMS", 29, "A95"), "lo");
    ASSERT_EQ(UTL_SetFile("ITEMS"), 0);
    IdList links{};
    EXPECT_GE(UTL_GetLinkList(29, "LNH", nullptr, &links), 0);
    ASSERT_EQ(links.count, 1u);
    EXPECT_EQ(stored("LOANH", links.ids[0], "105"), "20240229");
    EXPECT_EQ(stored("LOANH", links.ids[0], "BOR$L"), "000000001");
    LST_Free(&links);
    EXPECT_EQ(stored("ITEMS", 28, "A95"), "01");
    // DELETE: the record is gone.
    EXPECT_EQ(stored("LOANS", 30, "100"), "(none)");
}

TEST_F(LoanRecords, DueDateChangeInsideTheHourWindow) {
    struct Row {
        const char *what, *action, *status, *from, *hourFrom, *to, *hourTo, *due, *hour;
        int message, found, changed;
    } rows[] = {
        {"0900 to 1700 moves the loan due at 1200", "CHANGE", "07", "20240401", "0900",
         "20240430", "1700", "20240420", "1000", 0, 2, 1},
        {"the moved loan is found on its new date", "COUNT", "07", "20240420", "0000", "20240420",
         "0000", "20240420", "1000", 0, 1, 0},
        {"both hours 0000 move every loan on loan", "CHANGE", "07", "20240401", "0000",
         "20240430", "0000", "20240422", "1100", 0, 2, 2},
        {"another action only counts", "COUNT", "07", "20240422", "0000", "20240422", "0000",
         "20240422", "1100", 0, 2, 0},
        {"all zeros find nothing", "CHANGE", "00", "00000000", "0000", "00000000", "0000",
         "20240422", "1100", 0, 0, 0},
        {"a leap day is a date", "CHANGE", "99", "20240229", "0000", "20240229", "0000",
         "20240229", "1100", 0, 0, 0},
        {"February 29 of 2025 is none", "CHANGE", "07", "20240401", "0000", "20240430", "0000",
         "20250229", "1100", 137, 0, 0},
        {"no new due date", "CHANGE", "07", "20240401", "0000", "20240430", "0000", "00000000",
         "1100", 137, 0, 0},
        {"a bad start of the range", "CHANGE", "07", "20241301", "0000", "20240430", "0000",
         "20240422", "1100", 137, 0, 0},
        {"a status that is no code", "CHANGE", "0'", "20240401", "0000", "20240430", "0000",
         "20240422", "1100", 137, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Change c = c0428(r.action, r.status, r.from, r.hourFrom, r.to, r.hourTo, r.due, r.hour);
        EXPECT_EQ(c.s.message, r.message);
        EXPECT_EQ(c.found, r.found);
        EXPECT_EQ(c.changed, r.changed);
    }
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 31, "103"), "20240422");
    EXPECT_EQ(stored("LOANS", 32, "103"), "20240422");
    EXPECT_EQ(stored("LOANS", 32, "104"), "1100");
}

} // namespace
