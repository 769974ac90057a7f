// Loans (C0441) and returns (C0442) at the desk over the wire: the real Server on the demo
// pool with items, loans and holds of the tests, its clock set through the test build's
// [Test] Clock file. After the requests the Server stops and the stored loans, fees, holds,
// counters and histories are read from the pool in this process.
#include <algorithm>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/circulation/loan.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/services/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::desk;
using deskwire::trim;

constexpr size_t kLoanRequest = 208;   // id 12, barcode 30, loan_days 3, force 1, buf_error 162
constexpr size_t kLoanFixed = 10884;   // the reply up to its error lines
constexpr size_t kReturnFixed = 13141; // the reply up to its item lines
constexpr size_t kFlag = 431;

struct Flag {
    std::string val, text;
};

// What a C0441 or C0442 reply says.
struct Answer {
    int code = 0;     // header error code (20 for warnings)
    int message = 0;  // header control id: the message number
    std::string text; // header text
    size_t length = 0;
    int noFlags = 0;
    int named = 0; // lines with a name
    std::map<std::string, Flag> flags;
    std::vector<std::string> lines; // warning lines (C0441)
    std::string over, id, title, name, returned, hour, due, dueHour;
    long doc = 0, sequence = 0;
    int loanLines = 0;
    std::string itemLines;

    bool raised(const std::string &n) const {
        auto f = flags.find(n);
        return f != flags.end() && f->second.val == "Y";
    }
    bool has(const std::string &part) const {
        for (const std::string &l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Occurrences of a text in all lines (the collection travels as one line of texts).
    int count(const std::string &part) const {
        int n = 0;
        for (const std::string &l : lines)
            for (size_t at = l.find(part); at != std::string::npos; at = l.find(part, at + 1))
                ++n;
        return n;
    }
};

void readFlags(const std::string &b, size_t at, int lines, Answer &a) {
    for (int i = 0; i < lines && at + (i + 1) * kFlag <= b.size(); ++i) {
        std::string l = b.substr(at + i * kFlag, kFlag);
        std::string name = trim(l.substr(1, 20));
        if (name.empty()) continue;
        ++a.named;
        a.flags[name] = Flag{trim(l.substr(0, 1)), trim(l.substr(31, 200))};
    }
}

// Splits a block of length-prefixed lines.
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

// Stops the Server cleanly (storage closed) and waits for its end.
void shutDown(DemoRuntime *rt) {
    rt->server.stop(SIGTERM);
}

DemoRuntime *demo = nullptr;

std::string loanBody(long borrower, const std::string &barcode, const std::string &force) {
    char b[kLoanRequest + 1];
    std::snprintf(b, sizeof b, "%012ld%-30.30s%03d%-1.1s%-162.162s", borrower, barcode.c_str(), 0,
                  force.c_str(), "");
    return b;
}

std::string returnBody(const std::string &barcode, const std::string &override,
                       const std::string &date, const std::string &hour) {
    char head[32 + 1];
    std::snprintf(head, sizeof head, "%-30.30s%-1.1s", barcode.c_str(), override.c_str());
    char tail[13];
    std::snprintf(tail, sizeof tail, "%-8.8s%-4.4s", date.c_str(), hour.c_str());
    return std::string(head) + std::string(13069, ' ') + tail;
}

Answer header(const WireReply &reply) {
    Answer a;
    // A refusal names its message number in the control id; a warning is code 20.
    a.code = reply.header.error_code == 20  ? 20
             : reply.header.error_code != 0 ? reply.header.error_control_id
                                            : 0;
    a.message = reply.header.error_control_id;
    a.text = reply.header.error_text;
    std::string r = reply.record();
    a.length = r.size() > IFC_HDR_LEN ? r.size() - IFC_HDR_LEN : 0;
    return a;
}

Answer loanAnswer(const WireReply &reply) {
    Answer a = header(reply);
    std::string r = reply.record();
    if (r.size() < IFC_HDR_LEN + kLoanFixed) return a;
    std::string b = r.substr(IFC_HDR_LEN);
    a.noFlags = std::atoi(b.substr(208, 2).c_str());
    readFlags(b, 210, 20, a);
    a.over = trim(b.substr(8860, 1));
    a.doc = std::atol(b.substr(8861, 9).c_str());
    a.sequence = std::atol(b.substr(8870, 6).c_str());
    a.loanLines = std::atoi(b.substr(8876, 4).c_str());
    int errors = std::atoi(b.substr(8880, 4).c_str());
    a.lines = splitLines(b.substr(kLoanFixed));
    // The table form writes a heading line first; the count covers every line.
    EXPECT_EQ(static_cast<size_t>(errors), a.lines.size());
    return a;
}

Answer returnAnswer(const WireReply &reply) {
    Answer a = header(reply);
    std::string r = reply.record();
    if (r.size() < IFC_HDR_LEN + kReturnFixed) return a;
    std::string b = r.substr(IFC_HDR_LEN);
    a.noFlags = std::atoi(b.substr(31, 2).c_str());
    readFlags(b, 33, 30, a);
    a.id = trim(b.substr(12963, 12));
    a.title = trim(b.substr(12975, 10));
    a.name = trim(b.substr(12985, 100));
    a.doc = std::atol(b.substr(13085, 9).c_str());
    a.sequence = std::atol(b.substr(13094, 6).c_str());
    a.returned = trim(b.substr(13100, 8));
    a.hour = trim(b.substr(13108, 4));
    a.due = trim(b.substr(13112, 8));
    a.dueHour = trim(b.substr(13120, 4));
    a.itemLines = b.substr(kReturnFixed);
    return a;
}

// The patrons, items, loans, holds and parameter lines of the tests (see the table in
// makeRuntime).
void writeData(const std::string &d) {
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\nID  20001000000004\nNAM 1  $a Young $b Yan\n102 Young\n105 20100101\nSUB ZB\n"
        << "\nID  20001000000005\nNAM 1  $a Limit $b Lee\n102 Limit\nSUB ZB\n"
        << "\nID  20001000000006\nNAM 1  $a Staff $b Sam\n102 Staff\nSUB ZB\n";
    std::ofstream(d + "/records/perms.txt", std::ios::app)
        << "\nSUB ZB\nBOR    $L 000000002\n201 01\n202 20991231\n206 N\n"
        << "\nSUB ZB\nBOR    $L 000000004\n201 01\n202 20991231\n206 N\n"
        << "\nSUB ZB\nBOR    $L 000000005\n201 07\n202 20991231\n206 N\n"
        << "\nSUB ZB\nBOR    $L 000000006\n201 01\n202 20991231\n206 Y\n";
    struct Item {
        const char *barcode;
        int bib;
        const char *sub, *status;
    } items[] = {
        {"I-ONLOAN", 1, "ZB", "01"},   {"I-CLAIMED", 2, "ZB", "01"}, {"I-LOSTLOAN", 4, "ZB", "01"},
        {"I-RETURNED", 5, "ZB", "01"}, {"I-LOST", 6, "ZB", "lo"},    {"I-LOSTTWICE", 7, "ZB", "lo"},
        {"I-NOLOANKEY", 8, "ZB", "04"}, {"I-COMBINED", 9, "ZB", "05"}, {"I-AGE", 10, "ZB", "06"},
        {"I-LIMIT1", 11, "ZB", "01"},  {"I-LIMIT2", 12, "ZB", "01"},  {"I-HELD-S", 13, "ZB", "01"},
        {"I-HELD-B", 14, "ZB", "01"},  {"I-OWNHOLD", 15, "ZB", "01"}, {"I-OTHERS", 16, "ZB", "01"},
        {"I-PLAIN", 17, "ZB", "01"},   {"I-NEVER", 18, "ZB", "01"},   {"I-WEST", 19, "ZW", "01"},
        {"I-LATE", 20, "ZB", "01"},    {"I-HIST3", 21, "ZB", "01"},   {"I-HIST4", 22, "ZB", "01"},
        {"I-SUNDAY", 23, "ZB", "01"},  {"I-NEWYEAR", 24, "ZB", "01"},
    };
    std::ofstream it(d + "/records/items.txt");
    for (const Item &i : items) {
        char bib[16];
        std::snprintf(bib, sizeof bib, "%09d", i.bib);
        it << "BAR " << i.barcode << "\nBIB " << bib << "\nSUB " << i.sub << "\nCAL 001."
           << i.bib << "\nSTA 01\nA95 " << i.status << "\n\n";
    }
    // Item 24: at the bindery, with a circulation note.
    it << "BAR I-NOTED\nBIB 000000025\nSUB ZB\nA95 01\nA97 BD\nA94 Handle with care\n\n";
    // The loans of items 1 to 6, stored in item order so that each has its item's number.
    std::ofstream(d + "/records/loans.txt")
        << "ITM    $L 000000001\nBOR    $L 000000002\nSUB ZB\n100 A\n101 20240110\n103 20240215\n110 01\n"
           "123 First note\n124 Second note\n\n"
        << "ITM    $L 000000002\nBOR    $L 000000002\nSUB ZB\n100 C\n101 20240110\n103 20240215\n110 01\n\n"
        << "ITM    $L 000000003\nBOR    $L 000000002\nSUB ZB\n100 L\n101 20240110\n103 20240215\n110 01\n\n"
        << "ITM    $L 000000004\nSUB ZB\n100 R\n101 20240110\n105 20240120\n110 01\n\n"
        << "ITM    $L 000000005\nSUB ZB\n100 R\n101 20240110\n105 20240120\n110 01\n\n"
        << "ITM    $L 000000006\nBOR    $L 000000002\nSUB ZB\n100 L\n101 20240110\n103 20240215\n110 lo\n";
    // Borrower 3 waits for item 12 ("S") and item 13 ("B"); borrowers 1 and 3 hold title 15,
    // borrower 3 title 16.
    std::ofstream(d + "/records/holds.txt")
        << "ITM    $L 000000012\nBOR    $L 000000003\nSUB ZB\n100 S\n103 20240101\n104 20241231\n"
           "105 20240101\n106 20241231\n\n"
        << "ITM    $L 000000013\nBOR    $L 000000003\nSUB ZB\n100 B\n103 20240101\n104 20241231\n"
           "105 20240101\n106 20241231\n\n"
        << "BIB    $L 000000015\nBOR    $L 000000001\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000015\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000016\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n104 20241231\n";
    // Item statuses 04 (no LOAN= item), 05 (not for borrowers of status 01), 06 (from 18);
    // one loan for status 07; a loan fee and the fine rate of 01 to 01; Saturdays closed.
    std::ofstream(d + "/data/sublib_params.txt", std::ios::app)
        << "\n(ItemPermissionZB)\n04=HOLD=Y\n05=LOAN=Y\n0501=LOAN=N\n06=LOAN=Y,AGE=18\n"
           "(LimitZB)\n##07=LOAN=1,HOLD=1\n"
           "(ItemFinesZB)\n0101=LOAN=1.35,LATE=0.20\n";
    std::string params = d + "/data/sublib_params.txt";
    std::stringstream text;
    text << std::ifstream(params).rdbuf();
    std::string p = text.str();
    size_t sat = p.find("Sat=O,HOURS=10-14");
    EXPECT_NE(sat, std::string::npos);
    if (sat != std::string::npos) p.replace(sat, 17, "Sat=C");
    std::ofstream(params) << p;
}

class LoanDesk : public testing::Test {
public:
    static void makeRuntime() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_loans_"));
        const std::string &d = demo->dir();
        // The tests give borrower 2 the one local record of ZB they need.
        ASSERT_TRUE(demo->dropRecords("perms.txt", "BOR    $L 000000002"));
        writeData(d);
        // Two checks that produce the same text: the line is reported once.
        std::string messages = d + "/tables/messages_eng.cfg";
        std::stringstream text;
        text << std::ifstream(messages).rdbuf();
        std::string m = text.str();
        size_t at = m.find("0139 = The item is marked lost");
        ASSERT_NE(at, std::string::npos);
        m.replace(at, m.find('\n', at) - at, "0139 = The item is lost");
        std::ofstream(messages) << m;
        ASSERT_TRUE(demo->setPort());
        std::string config = demo->config();
        config.replace(config.find("(Sublibs)\n"), 10, "(Sublibs)\nSublibMode = Y\n");
        config.replace(config.find("(Limits)\n"), 9, "(Limits)\nLoanHistory = 3\n");
        ASSERT_TRUE(demo->writeConfig(config + "\n(Test)\nClock = " + d + "/clock\n"));
        setDay("20240201 1000"); // a Thursday
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void removeRuntime() {
        if (demo == nullptr) return;
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    static void setDay(const std::string &stamp) {
        std::ofstream(demo->dir() + "/clock") << stamp << "\n";
    }

protected:
    void SetUp() override {
        makeRuntime();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(client_.open(demo->port));
    }
    void TearDown() override {
        client_.close();
        removeRuntime();
    }

    // Stops the Server and opens its pool in this process.
    static void stopAndOpen() {
        shutDown(demo);
        ASSERT_EQ(demo->open("L-PAT"), 0);
    }
    static int read(const char *file, long id, Record *rec) {
        EXPECT_EQ(UTL_SetFile(file), 0);
        return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
    }
    static std::string value(Record *rec, const char *tag) {
        char buf[256] = "";
        if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return std::string();
        return trim(buf);
    }
    // The stored fields of the loan of item (an empty map: the item has no loan record).
    static void expectLoan(long item, const std::map<std::string, std::string> &fields) {
        SCOPED_TRACE(item);
        Record rec{};
        int rc = read("LOANS", item, &rec);
        if (fields.empty()) {
            EXPECT_NE(rc, 0);
            return;
        }
        ASSERT_EQ(rc, 0);
        for (const auto &[tag, want] : fields)
            EXPECT_EQ(value(&rec, tag.c_str()), want) << tag;
        REC_Free(&rec);
    }
    // The cash transactions of the borrower: type number to the amounts booked.
    static std::multimap<std::string, std::string> cash(long borrower) {
        std::multimap<std::string, std::string> out;
        IdList list{};
        EXPECT_EQ(UTL_SetFile("USERS"), 0);
        EXPECT_GE(UTL_GetLinkList(static_cast<uint32_t>(borrower), "GEB", nullptr, &list), 0);
        for (uint32_t i = 0; i < list.count; ++i) {
            Record c{};
            if (read("CASHT", list.ids[i], &c) != 0) continue;
            out.emplace(value(&c, "200"), value(&c, "202") + " " + value(&c, "BIB$L"));
            REC_Free(&c);
        }
        LST_Free(&list);
        return out;
    }
    // The item's history records, newest first.
    static std::vector<long> history(long item) {
        IdList links{};
        EXPECT_EQ(UTL_SetFile("ITEMS"), 0);
        EXPECT_GE(UTL_GetLinkList(static_cast<uint32_t>(item), "LNH", nullptr, &links), 0);
        std::vector<long> ids(links.ids, links.ids + links.count);
        LST_Free(&links);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    Answer lend(long borrower, const std::string &barcode, const std::string &force = "") {
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0441", "") + loanBody(borrower, barcode, force),
                                 reply));
        return loanAnswer(reply);
    }
    Answer giveBack(const std::string &barcode, const std::string &override = "",
                    const std::string &date = "", const std::string &hour = "") {
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(
            l, WIRE_Header(l, "C0442", "") + returnBody(barcode, override, date, hour), reply));
        return returnAnswer(reply);
    }
    Answer raw(const std::string &code, const std::string &body) {
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, "") + body, reply));
        return header(reply);
    }

    WireClient client_;
};

TEST_F(LoanDesk, LoanChecksAsATable) {
    setDay("20240201 1000");
    // Borrowers: 1 status 01 who may not override, 3 status 02 who may, 4 born 2010, 5 of
    // status 07 (one loan), 6 status 01 who may override.
    struct Row {
        const char *what;
        long borrower;
        const char *barcode, *force;
        int code;                  // header error code
        int message;               // header message number (0: none)
        const char *line;          // a warning line (null: none expected)
        const char *flag;          // a raised flag (null: none checked)
        const char *notRaised;     // a flag that must stay "N" (null: none)
    } rows[] = {
        {"on loan", 1, "I-ONLOAN", "", 20, 20, "The item is on loan", "ON-LOAN", "MAG-MEDIA"},
        {"on loan, forced for one without the override permission", 1, "I-ONLOAN", "Y", 117,
         117, "The item is on loan", "ON-LOAN", "MAG-MEDIA"},
        {"on loan, forced", 3, "I-ONLOAN", "Y", 117, 117, "The item is on loan", "ON-LOAN",
         "MAG-MEDIA"},
        {"lost loan", 1, "I-LOSTLOAN", "", 20, 20, "The item is lost", "LOST", "MAG-MEDIA"},
        {"lost loan, forced", 3, "I-LOSTLOAN", "Y", 117, 117, "The item is lost", "LOST", nullptr},
        {"item status lo", 1, "I-LOST", "", 20, 20, "The item is lost", "LOST", "ON-LOAN"},
        {"no LOAN= item", 1, "I-NOLOANKEY", "", 20, 20, "Items of status 04 may not be lent",
         "LOAN-ENABLED", "MAG-MEDIA"},
        {"combined line N", 1, "I-COMBINED", "", 20, 20,
         "may not be lent to this borrower: 05+01", nullptr, nullptr},
        {"below the age", 4, "I-AGE", "", 20, 20, "minimum age of the item: 14(18)", nullptr,
         nullptr},
        {"held on the shelf for another", 1, "I-HELD-S", "", 20, 20,
         "The item is held for another borrower", "ON-HOLD", nullptr},
        {"waiting filled for another", 1, "I-HELD-B", "", 20, 20,
         "The item is held for another borrower", "ON-HOLD", nullptr},
        {"others' holds on the title", 1, "I-OTHERS", "", 20, 20,
         "Holds of other borrowers wait for this item", nullptr, "ON-HOLD"},
        {"check only, with warnings", 1, "I-NOLOANKEY", "C", 20, 20, "may not be lent", nullptr,
         "MAG-MEDIA"},
        {"check only, without warnings", 1, "I-SUNDAY", "C", 0, 0, nullptr, "LOAN-ENABLED",
         "MAG-MEDIA"},
        {"own hold among others'", 1, "I-OWNHOLD", "", 0, 0, nullptr, "MAG-MEDIA", "ON-HOLD"},
        {"claimed loan lent again", 1, "I-CLAIMED", "", 0, 0, nullptr, "CLAIMED", "ON-LOAN"},
        {"others' holds, forced", 6, "I-OTHERS", "Y", 0, 0, nullptr, "MAG-MEDIA", nullptr},
        {"first loan within the limit", 5, "I-LIMIT1", "", 0, 0, nullptr, "MAG-MEDIA", nullptr},
        {"loan limit", 5, "I-LIMIT2", "", 20, 20, "Loan limit reached: 1(1)", nullptr,
         "MAG-MEDIA"},
        {"combined line Y for status 02", 3, "I-COMBINED", "", 0, 0, nullptr, "MAG-MEDIA",
         nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Answer a = lend(r.borrower, r.barcode, r.force);
        EXPECT_EQ(a.code, r.code) << a.text;
        EXPECT_EQ(a.message, r.message) << a.text;
        EXPECT_EQ(a.noFlags, 13);
        EXPECT_EQ(a.named, 13);
        EXPECT_GE(a.length, kLoanFixed);
        if (r.line != nullptr) {
            EXPECT_TRUE(a.has(r.line)) << (a.lines.empty() ? "no lines" : a.lines.back());
        } else {
            EXPECT_TRUE(a.lines.empty()) << a.lines.back();
        }
        if (r.code == 0 && std::strcmp(r.force, "C") != 0) {
            EXPECT_EQ(a.loanLines, 1);
        } else {
            EXPECT_EQ(a.loanLines, 0);
        }
        if (r.flag != nullptr) EXPECT_TRUE(a.raised(r.flag));
        if (r.notRaised != nullptr) EXPECT_FALSE(a.raised(r.notRaised));
    }
    // The item's title and sequence and the borrower's override permission come back.
    Answer shown = lend(3, "I-LOST", "C");
    EXPECT_EQ(shown.doc, 6);
    EXPECT_EQ(shown.over, "Y");
    // A text two checks give (lost loan and item status "lo") is reported once.
    Answer twice = lend(1, "I-LOSTTWICE");
    EXPECT_EQ(twice.code, 20);
    EXPECT_EQ(twice.count("The item is lost"), 1);
    // Without warnings the reply ends after the fixed part and the loan lines' 2000 blanks.
    Answer plain = lend(1, "I-PLAIN");
    ASSERT_EQ(plain.code, 0) << plain.text;
    EXPECT_EQ(plain.length, kLoanFixed);
    EXPECT_TRUE(plain.raised("LOAN-ENABLED"));
    EXPECT_TRUE(plain.raised("MAG-MEDIA"));
    // The item's circulation note and process status (code, then its description from
    // column 6) travel as flag texts of the loan and of the return.
    Answer noted = lend(1, "I-NOTED");
    ASSERT_EQ(noted.code, 0) << noted.text;
    EXPECT_EQ(noted.flags["LENDER-NOTE"].text, "Handle with care");
    EXPECT_EQ(noted.flags["PROCESS-STATUS"].text, "BD   At the bindery");
    Answer back = giveBack("I-NOTED");
    ASSERT_EQ(back.message, 0) << back.text;
    EXPECT_TRUE(back.raised("LENDER-NOTE"));
    EXPECT_EQ(back.flags["LENDER-NOTE"].text, "Handle with care");
    EXPECT_EQ(back.flags["PROCESS-STATUS"].text, "BD   At the bindery");

    stopAndOpen();
    // Lent on Thursday 1 February 2024: 28 days give 29 February, which stays.
    expectLoan(16, {{"100", "A"}, {"101", "20240201"}, {"102", "1000"}, {"103", "20240229"},
                    {"104", "0000"}, {"110", "01"}, {"111", "01"}, {"201", "L"}, {"SUB", "ZB"},
                    {"BOR$L", "000000001"}, {"ITM$L", "000000016"}, {"105", ""}, {"122", ""},
                    {"ACT", "2024-1 0-0 #-1"}});
    // Another borrower's hold fits: the loan period with holds (14 days).
    expectLoan(15, {{"103", "20240215"}, {"BOR$L", "000000006"}});
    // The claimed loan lent again; the earlier borrower's loan went to the history first.
    expectLoan(2, {{"100", "A"}, {"BOR$L", "000000001"}});
    std::vector<long> claimed = history(2);
    ASSERT_EQ(claimed.size(), 1u);
    long latest = 0;
    EXPECT_EQ(LOAN_LatestHistory(2, &latest), 0);
    EXPECT_EQ(latest, claimed[0]);
    Record earlier{};
    ASSERT_EQ(read("LOANH", claimed[0], &earlier), 0);
    EXPECT_EQ(value(&earlier, "100"), "C");
    EXPECT_EQ(value(&earlier, "BOR$L"), "000000002");
    EXPECT_EQ(value(&earlier, "105"), "20240201");
    REC_Free(&earlier);
    // Refused and checked loans wrote nothing.
    for (long item : {7L, 8L, 9L, 11L, 12L, 13L, 22L})
        if (item != 8) expectLoan(item, {});
    expectLoan(1, {{"BOR$L", "000000002"}, {"100", "A"}});
    // Borrower 1 lent items 14, 2, 16 and 24 of status 01: four loan fees of 1,35; borrowers
    // of items without a fee line got none.
    std::multimap<std::string, std::string> fees = cash(1);
    EXPECT_EQ(fees.count("0001"), 4u);
    for (auto [at, end] = fees.equal_range("0001"); at != end; ++at)
        EXPECT_EQ(at->second.substr(0, 12), "        1,35");
    EXPECT_TRUE(cash(3).empty());
    // Borrower 1's own hold on title 15 is gone, borrower 3's stays.
    ResultSet set{};
    ASSERT_EQ(SET_Prepare(&set), 0);
    ASSERT_EQ(UTL_SetFile("HOLDS"), 0);
    ASSERT_GE(FND_Execute("TID=15", &set), 0);
    ASSERT_EQ(set.ids.count, 1u);
    Record h{};
    ASSERT_EQ(read("HOLDS", set.ids.ids[0], &h), 0);
    EXPECT_EQ(value(&h, "BOR$L"), "000000003");
    REC_Free(&h);
    SET_Free(&set);
    // The borrower's counter and his last activity.
    Record user{};
    ASSERT_EQ(read("USERS", 1, &user), 0);
    EXPECT_EQ(value(&user, "ACT").substr(0, 7), "2024-4 ");
    REC_Free(&user);
    Record ben{};
    ASSERT_EQ(UTL_ReadBenPrm(1, nullptr, &ben, nullptr, nullptr), 0);
    EXPECT_EQ(value(&ben, "212"), "20240201");
    REC_Free(&ben);
    DbmCheckReport report{};
    EXPECT_EQ(DBM_CheckPool("LIB", &report), 0) << report.text;
}

TEST_F(LoanDesk, BadInputWritesNothing) {
    struct Row {
        const char *what, *code;
        std::string body;
        int message;
    } rows[] = {
        {"a loan cut inside the barcode", "C0441", loanBody(1, "I-NEVER", "").substr(0, 16), 103},
        {"a return cut inside the barcode", "C0442", std::string("I-NE"), 457},
        {"a borrower id of letters", "C0441", "ABCDEFGHIJKL" + loanBody(1, "I-NEVER", "").substr(12),
         457},
        {"an unknown borrower", "C0441", loanBody(999, "I-NEVER", ""), 457},
        {"an unknown item", "C0441", loanBody(1, "NO-SUCH-ITEM", ""), 103},
        {"an unknown item returned", "C0442", returnBody("NO-SUCH-ITEM", "", "", ""), 457},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Answer a = raw(r.code, r.body);
        EXPECT_EQ(a.message, r.message) << a.text;
        EXPECT_NE(a.code, 0);
    }
    // Item 17 was never lent: it still has no loan record.
    Answer none = giveBack("I-NEVER");
    EXPECT_EQ(none.message, 105) << none.text;
    EXPECT_EQ(none.noFlags, 19);
    EXPECT_EQ(none.named, 19);
    EXPECT_TRUE(none.raised("RETURN-ENABLED"));
    EXPECT_FALSE(none.raised("ON-LOAN"));
    EXPECT_NE(trim(none.itemLines).find("I-NEVER"), std::string::npos) << none.itemLines;

    stopAndOpen();
    for (long item : {16L, 17L})
        expectLoan(item, {});
    // Only the demo's open late fee.
    EXPECT_EQ(cash(1), (std::multimap<std::string, std::string>{{"0014", "        1,00 "}}));
    EXPECT_TRUE(history(17).empty());
}

TEST_F(LoanDesk, ReturnsAsATable) {
    setDay("20240201 1000");
    ASSERT_EQ(lend(1, "I-NEWYEAR").code, 0); // lent now, returned below with zeros
    struct Row {
        const char *what, *barcode, *override, *date, *hour;
        int message;
        const char *id;           // borrower key in the reply
        std::vector<const char *> raised, notRaised;
        const char *returned, *returnedHour; // as shown (null: not checked)
    } rows[] = {
        {"zeros are today and now", "I-NEWYEAR", "", "00000000", "0000", 0, "00000000001!",
         {"ON-LOAN", "RETURN-ENABLED", "MAG-MEDIA"}, {"LATE-RETURN", "LOST", "TRANSFER"},
         "20240201", "1000"},
        {"claimed loan without override", "I-CLAIMED", "", "", "", 0, "00000000002!",
         {"CLAIMED", "RETURN-ENABLED", "MAG-MEDIA"}, {"ON-LOAN"}, nullptr, nullptr},
        {"lost loan without override", "I-LOSTLOAN", "", "", "", 0, "00000000002!",
         {"LOST", "RETURN-ENABLED", "MAG-MEDIA"}, {"ON-LOAN"}, nullptr, nullptr},
        {"lost loan with override", "I-LOSTLOAN", "Y", "", "", 0, "00000000002!",
         {"ON-LOAN", "MAG-MEDIA"}, {"LOST", "CLAIMED"}, "20240201", "1000"},
        {"already returned", "I-RETURNED", "", "", "", 0, "", {"RETURN-ENABLED", "MAG-MEDIA"},
         {"ON-LOAN"}, nullptr, nullptr},
        {"returned again", "I-LOSTLOAN", "", "", "", 0, "", {"RETURN-ENABLED"}, {"ON-LOAN"},
         nullptr, nullptr},
        {"another sublibrary's item", "I-WEST", "", "", "", 105, "",
         {"TRANSFER", "RETURN-ENABLED"}, {"MAG-MEDIA"}, nullptr, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Answer a = giveBack(r.barcode, r.override, r.date, r.hour);
        EXPECT_EQ(a.message, r.message) << a.text;
        EXPECT_EQ(a.noFlags, 19);
        EXPECT_EQ(a.id, r.id);
        EXPECT_GT(a.length, kReturnFixed);
        for (const char *f : r.raised)
            EXPECT_TRUE(a.raised(f)) << f;
        for (const char *f : r.notRaised)
            EXPECT_FALSE(a.raised(f)) << f << " " << a.flags[f].text;
        if (r.returned != nullptr) {
            EXPECT_EQ(a.returned, r.returned);
            EXPECT_EQ(a.hour, r.returnedHour);
        }
    }
    Answer west = giveBack("I-WEST");
    EXPECT_EQ(west.flags["TRANSFER"].text, "ZW   West branch");
    // The claimed loan, not returned above, lent with override (borrower 6 may override):
    // only "CLAIMED" reports it.
    Answer claimed = lend(6, "I-CLAIMED", "Y");
    EXPECT_EQ(claimed.code, 0) << claimed.text;
    EXPECT_TRUE(claimed.raised("CLAIMED"));
    EXPECT_FALSE(claimed.raised("ON-LOAN"));
    EXPECT_TRUE(claimed.raised("MAG-MEDIA"));
    // The loan's two notes, joined by a line feed.
    Answer mine = giveBack("I-ONLOAN");
    EXPECT_EQ(mine.flags["LENDER-NOTE"].text, "First note\nSecond note");
    EXPECT_EQ(mine.name, "Smithy");
    EXPECT_EQ(mine.title, "Ms");
    EXPECT_EQ(mine.due, "20240215");
    EXPECT_EQ(mine.doc, 1);
}

TEST_F(LoanDesk, LateReturnAndHistory) {
    // Lent on Friday 2 February: due Friday 1 March; back on Monday 4 March over a closed
    // weekend, one open day late.
    setDay("20240202 1000");
    ASSERT_EQ(lend(1, "I-LATE").code, 0);
    Answer late = giveBack("I-LATE", "", "20240304", "1200");
    EXPECT_EQ(late.message, 0) << late.text;
    EXPECT_TRUE(late.raised("LATE-RETURN"));
    EXPECT_EQ(late.due, "20240301");
    // Three and four loans of one item each, every return at its own hour.
    setDay("20240201 1000");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        for (const char *barcode : {"I-HIST3", "I-HIST4"}) {
            if (round == 4 && std::strcmp(barcode, "I-HIST3") == 0) continue;
            ASSERT_EQ(lend(1, barcode).code, 0);
            char hour[8];
            std::snprintf(hour, sizeof hour, "%02d%02d", 10 + round, 0);
            Answer back = giveBack(barcode, "", "20240202", hour);
            ASSERT_EQ(back.message, 0) << back.text;
            EXPECT_FALSE(back.raised("LATE-RETURN"));
        }
    }
    // Due dates: 4 February + 28 is Sunday 3 March (closed), 4 December 2023 + 28 is 1 January.
    setDay("20240204 1000");
    ASSERT_EQ(lend(1, "I-SUNDAY").code, 0);
    setDay("20231204 0900");
    ASSERT_EQ(lend(4, "I-NEWYEAR").code, 0);
    setDay("20240201 1000");

    stopAndOpen();
    expectLoan(22, {{"101", "20240204"}, {"103", "20240304"}, {"BOR$L", "000000001"}});
    expectLoan(23, {{"101", "20231204"}, {"103", "20240102"}, {"BOR$L", "000000004"}});
    expectLoan(19, {{"100", "R"}, {"105", "20240304"}, {"106", "1200"}, {"103", ""},
                    {"BOR$L", ""}});
    // The fine of one open day at 0,20, for the late item's title, beside the demo's open late
    // fee of 1,00.
    std::multimap<std::string, std::string> booked = cash(1);
    std::multiset<std::string> fines;
    for (auto [at, end] = booked.equal_range("0014"); at != end; ++at)
        fines.insert(at->second);
    EXPECT_EQ(fines, (std::multiset<std::string>{"        1,00 ", "        0,20 000000020"}));
    // Histories: three of item 20 (two present before the third return), three of item 21
    // (the oldest dropped by the fourth), newest first.
    struct HistRow {
        long item;
        std::vector<std::string> hours; // newest first
    } hist[] = {{20, {"1300", "1200", "1100"}}, {21, {"1400", "1300", "1200"}}};
    for (const HistRow &hr : hist) {
        SCOPED_TRACE(hr.item);
        std::vector<long> ids = history(hr.item);
        ASSERT_EQ(ids.size(), hr.hours.size());
        long latest = 0;
        EXPECT_EQ(LOAN_LatestHistory(hr.item, &latest), 0);
        EXPECT_EQ(latest, ids[0]);
        for (size_t i = 0; i < ids.size(); ++i) {
            Record r{};
            ASSERT_EQ(read("LOANH", ids[i], &r), 0);
            EXPECT_EQ(value(&r, "106"), hr.hours[i]);
            EXPECT_EQ(value(&r, "105"), "20240202");
            EXPECT_EQ(value(&r, "100"), "A");
            EXPECT_EQ(value(&r, "BOR$L"), "000000001");
            REC_Free(&r);
        }
    }
    long none = -1;
    EXPECT_EQ(LOAN_LatestHistory(17, &none), -457);
    EXPECT_EQ(none, 0);
    // A loan for a number of days (the batch loans' way, called here in this process on
    // Thursday 1 February): 3 days reach the closed Sunday, so Monday at hour 0000.
    DAT_SetClock([] {
        std::tm tm{};
        tm.tm_year = 124;
        tm.tm_mon = 1;
        tm.tm_mday = 1;
        tm.tm_hour = 10;
        tm.tm_isdst = -1;
        return mktime(&tm);
    });
    int days = 3;
    DataBuffer errors{};
    int errorCount = 0;
    std::vector<DbmIoEvent> io;
    DBM_TestRecordIo(&io);
    EXPECT_EQ(LOAN_LoanItem(1, "I-PLAIN", 0, &days, nullptr, nullptr, "", nullptr, nullptr,
                            nullptr, &errors, &errorCount),
              0);
    DBM_TestRecordIo(nullptr);
    MEM_DataFree(&errors);
    // The loan's changes went as one group: its journal entries in one write, and each block
    // it changed written once, and once more at most by the releases of old chains, which
    // follow the writes (a loan that writes through rewrites some blocks three times).
    int journalWrites = 0;
    std::map<std::pair<std::string, int64_t>, int> blocks;
    for (const DbmIoEvent &e : io) {
        if (e.kind != 'W') continue;
        if (e.path.size() > 4 && e.path.compare(e.path.size() - 4, 4, ".jnl") == 0)
            ++journalWrites;
        else if (e.path.size() <= 5 || e.path.compare(e.path.size() - 5, 5, ".redo") != 0)
            ++blocks[{e.path, e.offset}];
    }
    EXPECT_EQ(journalWrites, 1);
    EXPECT_FALSE(blocks.empty());
    for (const auto &[block, writes] : blocks)
        EXPECT_LE(writes, 2) << block.first << " at " << block.second;
    DAT_SetClock(nullptr);
    expectLoan(16, {{"100", "A"}, {"101", "20240201"}, {"103", "20240205"}, {"104", "0000"},
                    {"BOR$L", "000000001"}});
    DbmCheckReport report{};
    EXPECT_EQ(DBM_CheckPool("LIB", &report), 0) << report.text;
}

} // namespace

namespace {

// Requests through connections of their own at the same moment: the Server serves them one
// after the other, whatever the order.
DemoRuntime *races = nullptr;

bool send(WireClient &c, const std::string &code, const std::string &body, WireReply &reply) {
    WireLogin l = desk();
    return c.call(l, WIRE_Header(l, code, "PUT") + body, reply);
}

std::string holdBody(long borrower, long title) {
    C0419Message m;
    IFC_IniC0419(&m);
    m.id = static_cast<int32_t>(borrower);
    m.doc_number = static_cast<int32_t>(title);
    HoldRecord *h = HOLD_GetRec();
    std::snprintf(h->f220, sizeof h->f220, "%s", "N");
    std::snprintf(h->f103, sizeof h->f103, "%s", "20240201");
    std::snprintf(h->f104, sizeof h->f104, "%s", "20240501");
    std::vector<char> buffer(20000);
    char *cursor = buffer.data();
    int32_t length = 0;
    IFC_PutC0419(length, cursor, &m, 1);
    MEM_DataFree(&m.error_data);
    return std::string(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
}

class LoanRaces : public testing::Test {
public:
    static void makeRuntime() {
        races = new DemoRuntime;
        ASSERT_TRUE(races->make(KV_SOURCE_DIR, "kv_loanrace_"));
        const std::string &d = races->dir();
        // One copy each of titles 1, 3 and 4; a loan fee for both borrowers' statuses.
        std::ofstream(d + "/records/items.txt")
            << "BAR R-ONE\nBIB 000000001\nSUB ZB\nA95 01\n\n"
            << "BAR R-TWO\nBIB 000000003\nSUB ZB\nA95 01\n\n"
            << "BAR R-THREE\nBIB 000000004\nSUB ZB\nA95 01\n";
        std::ofstream(d + "/data/sublib_params.txt", std::ios::app)
            << "\n(ItemFinesZB)\n0101=LOAN=0.50\n0102=LOAN=0.50\n";
        ASSERT_TRUE(races->setPort());
        ASSERT_TRUE(races->writeConfig(races->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240201 1000\n";
        ASSERT_TRUE(races->load());
        ASSERT_TRUE(races->start(KV_SERVER_PROGRAM));
    }
    static void removeRuntime() {
        if (races == nullptr) return;
        races->remove();
        delete races;
        races = nullptr;
    }

protected:
    // The Server drops a new connection that sends nothing for a while: each pair of
    // connections is opened just before its requests.
    void SetUp() override { makeRuntime(); }
    void TearDown() override {
        one_.close();
        two_.close();
        removeRuntime();
    }
    // Sends both requests from two threads at once and waits for both replies.
    void together(const std::string &codeA, const std::string &bodyA, const std::string &codeB,
                  const std::string &bodyB, WireReply &a, WireReply &b) {
        bool okA = false, okB = false;
        one_.close();
        two_.close();
        ASSERT_TRUE(one_.open(races->port));
        ASSERT_TRUE(two_.open(races->port));
        std::thread first([&] { okA = send(one_, codeA, bodyA, a); });
        std::thread second([&] { okB = send(two_, codeB, bodyB, b); });
        first.join();
        second.join();
        ASSERT_TRUE(okA) << races->server.err();
        ASSERT_TRUE(okB) << races->server.err();
    }

    static void stopAndOpen() {
        shutDown(races);
        ASSERT_EQ(races->open("L-PAT"), 0);
    }
    static std::string value(Record *rec, const char *tag) {
        char buf[256] = "";
        if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return std::string();
        return trim(buf);
    }
    static std::vector<long> ids(const char *file, const char *query) {
        std::vector<long> out;
        ResultSet set{};
        EXPECT_EQ(SET_Prepare(&set), 0);
        EXPECT_EQ(UTL_SetFile(file), 0);
        EXPECT_GE(FND_Execute(query, &set), 0);
        for (uint32_t i = 0; i < set.ids.count; ++i)
            out.push_back(set.ids.ids[i]);
        SET_Free(&set);
        return out;
    }

    WireClient one_, two_;
};

TEST_F(LoanRaces, TwoBorrowersLendTheOneCopy) {
    constexpr int kRounds = 12;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        WireReply a, b;
        together("C0441", loanBody(1, "R-ONE", ""), "C0441", loanBody(3, "R-ONE", ""), a, b);
        Answer la = loanAnswer(a), lb = loanAnswer(b);
        ASSERT_TRUE((la.code == 0) != (lb.code == 0)) << la.code << " " << lb.code;
        const Answer &lost = la.code == 0 ? lb : la;
        EXPECT_EQ(lost.code, 20);
        EXPECT_TRUE(lost.has("The item is on loan"));
        EXPECT_TRUE(lost.raised("ON-LOAN"));
        EXPECT_FALSE(lost.raised("MAG-MEDIA"));
        if (round == kRounds) break; // the last loan stays for the pool check
        WireReply back;
        WireClient single;
        ASSERT_TRUE(single.open(races->port));
        ASSERT_TRUE(send(single, "C0442", returnBody("R-ONE", "", "", ""), back));
        ASSERT_EQ(returnAnswer(back).message, 0);
    }
    stopAndOpen();
    DbmCheckReport report{};
    EXPECT_EQ(DBM_CheckPool("LIB", &report), 0) << report.text;
    // One loan of R-ONE, on loan to one borrower, whose loan list holds it; the other's not.
    Record loan{};
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    ASSERT_EQ(UTL_ReadRecord(1, &loan), 0);
    EXPECT_EQ(value(&loan, "100"), "A");
    long winner = std::atol(value(&loan, "BOR$L").c_str());
    REC_Free(&loan);
    ASSERT_TRUE(winner == 1 || winner == 3) << winner;
    for (long borrower : {1L, 3L}) {
        IdList vbu{};
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        ASSERT_GE(UTL_GetLinkList(static_cast<uint32_t>(borrower), "VBU", nullptr, &vbu), 0);
        bool holds = std::find(vbu.ids, vbu.ids + vbu.count, 1) != vbu.ids + vbu.count;
        LST_Free(&vbu);
        EXPECT_EQ(holds, borrower == winner) << borrower;
    }
    // One fee per loan made.
    EXPECT_EQ(ids("CASHT", "DAT=20240201").size(), static_cast<size_t>(kRounds));
    // Without [Limits] LoanHistory an item keeps one history record: the first return trims
    // the item's two of the demo to that limit, and the many returns rotate through the one
    // left.
    IdList lnh{};
    ASSERT_EQ(UTL_SetFile("ITEMS"), 0);
    ASSERT_GE(UTL_GetLinkList(1, "LNH", nullptr, &lnh), 0);
    EXPECT_EQ(lnh.count, 1u);
    LST_Free(&lnh);
}

TEST_F(LoanRaces, ReturnAndHoldPlacementTogether) {
    WireReply lent;
    WireClient single;
    ASSERT_TRUE(single.open(races->port));
    ASSERT_TRUE(send(single, "C0441", loanBody(3, "R-THREE", ""), lent));
    ASSERT_EQ(loanAnswer(lent).code, 0);
    WireReply back, placed;
    together("C0442", returnBody("R-THREE", "", "", ""), "C0419", holdBody(1, 4), back, placed);
    EXPECT_EQ(returnAnswer(back).message, 0);
    EXPECT_EQ(placed.header.error_code, 0) << placed.header.error_text;
    stopAndOpen();
    // R-THREE came back; borrower 1's hold on its title is one hold, "V" when it was placed
    // while the copy was out, "S" on the copy when the copy was back.
    Record three{};
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    ASSERT_EQ(UTL_ReadRecord(3, &three), 0);
    EXPECT_EQ(value(&three, "100"), "R");
    REC_Free(&three);
    std::vector<long> mine = ids("HOLDS", "(TID=4 OR MID=3) AND BID=1");
    ASSERT_EQ(mine.size(), 1u);
    Record h{};
    ASSERT_EQ(UTL_SetFile("HOLDS"), 0);
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(mine[0]), &h), 0);
    std::string status = value(&h, "100");
    EXPECT_TRUE(status == "V" || status == "S") << status;
    if (status == "S") EXPECT_EQ(value(&h, "ITM$L"), "000000003");
    if (status == "V") EXPECT_EQ(value(&h, "BIB$L"), "000000004");
    REC_Free(&h);
    DbmCheckReport report{};
    EXPECT_EQ(DBM_CheckPool("LIB", &report), 0) << report.text;
}

TEST_F(LoanRaces, TwoPlacementsOnTheShelvedCopy) {
    WireReply a, b;
    together("C0419", holdBody(1, 3), "C0419", holdBody(3, 3), a, b);
    EXPECT_EQ(a.header.error_code, 0) << a.header.error_text;
    EXPECT_EQ(b.header.error_code, 0) << b.header.error_text;
    stopAndOpen();
    // Title 3's one copy: one placement took it ("S"), the other waits ("V").
    std::vector<std::string> kinds;
    for (long id : ids("HOLDS", "TID=3 OR MID=2")) {
        Record r{};
        ASSERT_EQ(UTL_SetFile("HOLDS"), 0);
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(id), &r), 0);
        kinds.push_back(value(&r, "100"));
        REC_Free(&r);
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"S", "V"}));
    DbmCheckReport report{};
    EXPECT_EQ(DBM_CheckPool("LIB", &report), 0) << report.text;
}

// A library whose receipt form is missing: the loan fails before anything is written.
class LoanWithoutReceiptForm : public testing::Test {
public:
    static void makeRuntime() {
        races = new DemoRuntime;
        ASSERT_TRUE(races->make(KV_SOURCE_DIR, "kv_noquit_"));
        const std::string &d = races->dir();
        std::string forms = d + "/dict/appl_form.ad";
        std::stringstream text;
        text << std::ifstream(forms).rdbuf();
        std::string f = text.str();
        size_t at = f.find("FORM=LIST,NAME=QUITLOAN");
        ASSERT_NE(at, std::string::npos);
        f.erase(at, f.find('\n', at) + 1 - at);
        std::ofstream(forms) << f;
        std::ofstream(d + "/data/sublib_params.txt", std::ios::app)
            << "\n(ItemFinesZB)\n0101=LOAN=0.50\n";
        ASSERT_TRUE(races->setPort());
        ASSERT_TRUE(races->writeConfig(races->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240201 1000\n";
        ASSERT_TRUE(races->load());
        ASSERT_TRUE(races->start(KV_SERVER_PROGRAM));
    }
    static void removeRuntime() {
        if (races == nullptr) return;
        races->remove();
        delete races;
        races = nullptr;
    }

protected:
    void SetUp() override { makeRuntime(); }
    void TearDown() override { removeRuntime(); }
};

TEST_F(LoanWithoutReceiptForm, NothingHalfWritten) {
    WireClient c;
    ASSERT_TRUE(c.open(races->port));
    WireReply reply;
    ASSERT_TRUE(send(c, "C0441", loanBody(1, "30001000000001", ""), reply));
    Answer a = loanAnswer(reply);
    EXPECT_EQ(a.code, 455) << a.text;
    EXPECT_FALSE(a.raised("MAG-MEDIA"));
    shutDown(races);
    ASSERT_EQ(races->open("L-PAT"), 0);
    // No loan record, no fee (the borrower's only one is the demo's open late fee), no loan in
    // the borrower's list.
    Record loan{};
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    EXPECT_EQ(UTL_ReadRecord(1, &loan), -457);
    for (auto [link, count] : {std::pair<const char *, uint32_t>{"VBU", 0}, {"GEB", 1}}) {
        IdList list{};
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        ASSERT_GE(UTL_GetLinkList(1, link, nullptr, &list), 0);
        EXPECT_EQ(list.count, count) << link;
        LST_Free(&list);
    }
}

// Renewals (C0445) on loans of the tests; today is Thursday 1 February 2024, loans of status
// 01 to 01 may be renewed 3 times, from 3 days before their due date, to the next open day
// after 3 days (Sunday 4 February is closed: Monday 5 February).
DemoRuntime *renewals = nullptr;

class Renewal : public testing::Test {
public:
    static void makeRuntime() {
        renewals = new DemoRuntime;
        ASSERT_TRUE(renewals->make(KV_SOURCE_DIR, "kv_renew_"));
        // The tests give borrower 2 the one local record of ZB they need.
        ASSERT_TRUE(renewals->dropRecords("perms.txt", "BOR    $L 000000002"));
        const std::string &d = renewals->dir();
        struct Item {
            const char *barcode, *sub, *status;
        } items[] = {
            {"N-PLAIN", "ZB", "01"},  {"N-LIMIT", "ZB", "01"}, {"N-SAME", "ZB", "01"},
            {"N-EARLY", "ZB", "01"},  {"N-ONTIME", "ZB", "01"}, {"N-WEST", "ZW", "01"},
            {"N-BACK", "ZB", "01"},   {"N-EXTEND", "ZB", "01"}, {"N-PUT", "ZB", "01"},
            {"N-WEB1", "ZB", "01"},   {"N-WEB2", "ZB", "01"},  {"N-WEB3", "ZB", "02"},
            {"N-NOADDR", "ZB", "01"}, {"N-SPARE", "ZB", "01"},  {"N-RECALL", "ZB", "01"},
            {"N-TOMORROW", "ZB", "01"}, {"N-OVERDUE", "ZB", "01"}, {"N-REMIND", "ZB", "01"},
            {"N-REMINDED", "ZB", "01"}, {"N-BLOCKED", "ZB", "01"}, {"N-OWNRULE", "ZB", "01"},
        };
        std::ofstream it(d + "/records/items.txt");
        int bib = 1;
        for (const Item &i : items) {
            char b[16];
            std::snprintf(b, sizeof b, "%09d",
                          bib == 3 ? 20 : bib == 14 ? 1 : bib == 20 ? 21 : bib == 21 ? 22 : bib);
            ++bib;
            it << "BAR " << i.barcode << "\nBIB " << b << "\nSUB " << i.sub << "\nA95 "
               << i.status << "\n";
            // Title 1's copies in volume order: the lent one first.
            if (bib == 2) it << "ENU v.1\n";
            if (bib == 15) it << "ENU v.2\n";
            it << "\n";
        }
        it.close();
        // Loans of items 1 to 20, in item order: borrower, sublibrary, status, due date,
        // renewals, and for some the borrower status at loan time and the reminders sent.
        struct Loan {
            int borrower;
            const char *sub, *status, *due;
            int renewals;
            const char *borStatus = nullptr;
            int reminders = 0;
        } loans[] = {
            {1, "ZB", "A", "20240203", 0}, {1, "ZB", "A", "20240203", 3},
            {1, "ZB", "A", "20240205", 0}, {1, "ZB", "A", "20240206", 0},
            {1, "ZB", "A", "20240204", 0}, {1, "ZW", "A", "20240203", 0},
            {0, "ZB", "R", "", 0},         {1, "ZB", "A", "20240210", 0},
            {1, "ZB", "A", "20240203", 0}, {2, "ZB", "A", "20240203", 0},
            {2, "ZB", "A", "20240203", 0}, {2, "ZB", "A", "20240203", 0},
            {4, "ZB", "A", "20240203", 0}, {0, "ZB", "R", "", 0},
            {1, "ZB", "A", "20240229", 0}, {1, "ZB", "A", "20240202", 0},
            {1, "ZB", "A", "20240125", 0},
            // Reminders sent: status 03 may renew such loans (CLRENEW), status 01 may not.
            {1, "ZB", "A", "20240203", 0, "03", 2}, {1, "ZB", "A", "20240203", 0, "01", 1},
            // Borrower 6 carries a block code; borrower 7 is of status 04, whose Period line
            // has no RENEWMAX.
            {6, "ZB", "A", "20240203", 0}, {7, "ZB", "A", "20240203", 0},
        };
        std::ofstream lo(d + "/records/loans.txt");
        int item = 1;
        for (const Loan &l : loans) {
            char line[256];
            std::snprintf(line, sizeof line, "ITM    $L %09d\n", item);
            lo << line;
            if (l.borrower != 0) {
                std::snprintf(line, sizeof line, "BOR    $L %09d\n", l.borrower);
                lo << line;
            }
            // Item 15 was lent three days ago.
            lo << "SUB " << l.sub << "\n100 " << l.status << "\n101 "
               << (item == 15 ? "20240129" : "20240110") << "\n";
            if (l.due[0] != 0) lo << "103 " << l.due << "\n";
            if (item == 1) lo << "104 1800\n";
            // Item 3 was lent to a borrower of status 02 then: the 01## renewal rules.
            lo << "110 " << (item == 12 ? "02" : "01") << "\n111 "
               << (l.borStatus != nullptr           ? l.borStatus
                   : item == 3 || item == 15 ? "02"
                                             : "01")
               << "\n121 20240120\n";
            if (l.renewals > 0) lo << "122 " << l.renewals << "\n";
            if (l.reminders > 0) lo << "120 " << l.reminders << "\n";
            lo << "\n";
            ++item;
        }
        lo.close();
        std::ofstream(d + "/records/perms.txt", std::ios::app)
            << "\nSUB ZB\nBOR    $L 000000002\n201 01\n202 20991231\n206 N\n209 Y\n"
            << "\nSUB ZB\nBOR    $L 000000004\n201 01\n202 20991231\n206 N\n209 Y\n"
            << "\nSUB ZB\nBOR    $L 000000006\n201 01\n202 20991231\n206 N\n209 Y\n"
            << "\nSUB ZB\nBOR    $L 000000007\n201 04\n202 20991231\n206 N\n209 Y\n";
        // Patron 4 has no address; borrower 3 waits for title 1, whose copy 14 is free.
        std::ofstream(d + "/records/patrons.txt", std::ios::app)
            << "\nID  20001000000004\nNAM 1  $a Nowhere $b Nat\n102 Nowhere\nSUB ZB\n"
            << "\nID  20001000000005\nNAM 1  $a Idle $b Ida\n102 Idle\nSUB ZB\n"
            << "\nID  20001000000006\nNAM 1  $a Blocked $b Bo\n102 Blocked\nSUB ZB\n112 B1\n"
            << "\nID  20001000000007\nNAM 1  $a Other $b Otto\n102 Other\nSUB ZB\n";
        std::ofstream(d + "/records/holds.txt")
            << "BIB    $L 000000001\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n"
               "104 20241231\n\n"
            << "BIB    $L 000000009\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n"
               "104 20241231\n";
        std::ofstream(d + "/data/sublib_params.txt", std::ios::app)
            << "\n(LimitZB)\n0101=LOAN=20,HOLD=10,RENEW=3\n"
               "(PeriodZB)\n0101=LOAN=+28,LOANHOLD=+14,RENEWMIN=3,RENEWMAX=3,LATE=0\n"
               "(ItemPermissionZW)\n01=LOAN=Y,HOLD=Y,RENEW=Y\n"
               "(PeriodZB)\n0102=LOAN=+28,RENEWMIN=7,RENEWMAX=3,RECALLMIN=14,RECALLMAX=5\n"
               "(BorrPermissionZB)\n03=LOAN=Y,RENEW=Y,CLRENEW=Y\n"
               "(PeriodZB)\n0104=LOAN=+10\n";
        // CLERK: the desk's rights and password, but no user parameters (no other sublibrary).
        {
            std::string users = d + "/tables/users.tab";
            std::stringstream text;
            text << std::ifstream(users).rdbuf();
            std::string u = text.str();
            size_t at = u.find("\nDESK      ");
            ASSERT_NE(at, std::string::npos);
            std::string line = u.substr(at + 1, u.find('\n', at + 1) - at);
            line.replace(0, 10, "CLERK     ");
            std::ofstream(users, std::ios::app) << line;
        }
        ASSERT_TRUE(renewals->setPort());
        ASSERT_TRUE(
            renewals->writeConfig(renewals->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240201 1000\n";
        ASSERT_TRUE(renewals->load());
        ASSERT_TRUE(renewals->start(KV_SERVER_PROGRAM));
    }
    static void removeRuntime() {
        if (renewals == nullptr) return;
        renewals->remove();
        delete renewals;
        renewals = nullptr;
    }

protected:
    void SetUp() override { makeRuntime(); }
    void TearDown() override { removeRuntime(); }

    struct Renewed {
        int code = 0;
        std::string text, due, hour, over, data;
        int noLines = 0, noErrors = 0;
        std::vector<std::string> lines;
        bool has(const std::string &t) const {
            for (const std::string &l : lines)
                if (l.find(t) != std::string::npos) return true;
            return false;
        }
        // The colour code of the last line's first segment: the table form the lines took.
        std::string colour() const {
            return lines.empty() || lines.back().size() < 21 ? "" : lines.back().substr(18, 3);
        }
    };

    WireLogin web(const std::string &session) { return deskwire::web(session.c_str()); }
    // Verifies the patron (barcode, password) on the web session.
    void verify(const std::string &session, const char *barcode, const char *password) {
        WireClient c;
        ASSERT_TRUE(c.open(renewals->port));
        char check[64];
        std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", barcode, 0, password);
        WireLogin l = web(session);
        WireReply verified;
        ASSERT_TRUE(c.call(l, WIRE_Header(l, "C0106", "VERIFY") + check, verified));
        ASSERT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    }

    // A desk user without the right to serve other sublibraries (the demo's DESK has it).
    static WireLogin clerk() {
        WireLogin l = desk();
        l.user = "CLERK";
        return l;
    }

    Renewed renew(const std::string &word, long bib, long borrower = 0, const char *date = "",
                  const std::string &session = "", const WireLogin *user = nullptr) {
        WireClient c;
        EXPECT_TRUE(c.open(renewals->port));
        char body[64];
        std::snprintf(body, sizeof body, "%09ld%06d%04d%012ld%-8.8s%-4.4s", bib, 0, 0, borrower,
                      date, "");
        WireLogin l = user != nullptr ? *user : session.empty() ? desk() : web(session);
        WireReply reply;
        EXPECT_TRUE(c.call(l, WIRE_Header(l, "C0445", word) + body, reply));
        Renewed r;
        Answer h = header(reply);
        r.code = h.code;
        r.text = h.text;
        std::string rec = reply.record();
        if (rec.size() < IFC_HDR_LEN + 2215) return r;
        std::string b = rec.substr(IFC_HDR_LEN);
        r.due = trim(b.substr(31, 8));
        r.hour = trim(b.substr(39, 4));
        r.over = trim(b.substr(206, 1));
        r.noLines = std::atoi(b.substr(207, 4).c_str());
        r.noErrors = std::atoi(b.substr(211, 4).c_str());
        r.data = trim(b.substr(215, 2000));
        r.lines = splitLines(b.substr(2215));
        return r;
    }
    static void stopAndOpen() {
        shutDown(renewals);
        ASSERT_EQ(renewals->open("L-PAT"), 0);
    }
    static std::map<std::string, std::string> loanOf(long item) {
        std::map<std::string, std::string> out;
        Record rec{};
        EXPECT_EQ(UTL_SetFile("LOANS"), 0);
        if (UTL_ReadRecord(static_cast<uint32_t>(item), &rec) != 0) return out;
        for (const char *tag : {"100", "103", "104", "120", "121", "122", "204", "205"}) {
            char buf[64] = "";
            if (RCS_Get(&rec, tag, buf, sizeof buf) == 0) out[tag] = trim(buf);
        }
        REC_Free(&rec);
        return out;
    }
};

TEST_F(Renewal, DeskWordsAsATable) {
    // Titles are the items' numbers, but for item 3 (title 20) and item 14 (title 1).
    struct Row {
        const char *what, *word;
        long bib;
        const char *date;
        int code;
        const char *line; // a line the reply holds (null: none)
        const char *due;  // the reply's due date (null: not checked)
        int noErrors;     // -1: not checked
        const char *colour = nullptr; // the lines' table form (null: not checked)
    } rows[] = {
        {"proposal", "GET", 1, "", 0, nullptr, "20240205", 0},
        {"at the renewal limit", "AUTO", 2, "", 20, "[N-LIMIT] Renewal limit reached: 3(3)",
         nullptr, -1, "RED"},
        {"forced at the limit", "FORCE-AUTO", 2, "", 20, "Renewal limit reached: 3(3)", nullptr,
         -1, "BLU"},
        {"proposal equals the due date", "AUTO", 20, "", 0, nullptr, "20240205", 0},
        {"due in 5 days", "GET", 4, "", 20, "[N-EARLY] Too early for a renewal", nullptr, -1},
        {"due in 3 days", "GET", 5, "", 0, nullptr, "20240205", 0},
        {"not on loan", "PUT", 7, "20240301", 105, nullptr, nullptr, -1},
        {"extended into the past", "EXTEND", 8, "20240115", 0, nullptr, "20240115", -1},
        {"extended onto a Sunday", "EXTEND", 8, "20240211", 119, nullptr, nullptr, -1},
        {"a year ahead", "PUT", 9, "20250214", 0, nullptr, "20250214", -1},
        {"a hold that no other copy serves", "GET", 9, "", 20,
         "[N-PUT] Holds of other borrowers wait for this item", nullptr, -1},
        {"extended to no date", "EXTEND", 8, "20241340", 118, "[N-EXTEND] The date is not valid",
         nullptr, -1},
        {"automatic", "AUTO", 1, "", 0, "[N-PLAIN] Renewed", "20240205", 9999, "GRN"},
        {"reminders sent, renewable for status 03", "AUTO", 18, "", 0, "[N-REMIND] Renewed",
         "20240205", 9999},
        {"reminders sent, status 01", "GET", 19, "", 20,
         "[N-REMINDED] Loans with overdue reminders may not be renewed", nullptr, -1},
        // The delinquency lines of a blocked borrower are lines too: 20.
        {"blocked borrower", "GET", 21, "", 20, "Block B1", "20240205", -1},
        // No RENEWMAX for the borrower's status: the loan period of the calendar, 10 days to
        // the closed Sunday 11 February, so Monday.
        {"the calendar's rule", "GET", 22, "", 0, nullptr, "20240212", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Renewed got = renew(r.word, r.bib, 0, r.date);
        EXPECT_EQ(got.code, r.code) << got.text;
        if (r.line != nullptr) {
            EXPECT_TRUE(got.has(r.line)) << (got.lines.empty() ? "no lines" : got.lines.back());
        }
        if (r.due != nullptr) EXPECT_EQ(got.due, r.due);
        if (r.noErrors >= 0) EXPECT_EQ(got.noErrors, r.noErrors);
        if (r.colour != nullptr) EXPECT_EQ(got.colour(), r.colour);
    }
    // Another sublibrary's loan, which the clerk may not serve: 149, nothing written, forced
    // or not.
    WireLogin other = clerk();
    for (const char *word : {"PUT", "FORCE-AUTO", "EXTEND"}) {
        SCOPED_TRACE(word);
        Renewed refused = renew(word, 6, 0, "20240301", "", &other);
        EXPECT_EQ(refused.code, std::strcmp(word, "FORCE-AUTO") == 0 ? 20 : 149) << refused.text;
        EXPECT_TRUE(refused.has("[N-WEST] The borrower has no status in this sublibrary"));
    }
    // Proposals three days ahead: 1 January is closed (2 January), 29 February 2024 stays.
    struct Day {
        const char *today, *proposed;
    } days[] = {{"20231229 1000", "20240102"}, {"20240226 1000", "20240229"}};
    for (const Day &day : days) {
        SCOPED_TRACE(day.today);
        std::ofstream(renewals->dir() + "/clock") << day.today << "\n";
        EXPECT_EQ(renew("GET", 5, 0, "").due, day.proposed);
    }
    std::ofstream(renewals->dir() + "/clock") << "20240201 1000\n";
    stopAndOpen();
    // Item 1 renewed once: the due date before, the day, the count, reminders cleared, the fee.
    std::map<std::string, std::string> one = loanOf(1);
    EXPECT_EQ(one["103"], "20240205");
    EXPECT_EQ(one["104"], "0000");
    EXPECT_EQ(one["205"], "20240203");
    EXPECT_EQ(one["204"], "20240201");
    EXPECT_EQ(one["122"], "1");
    EXPECT_EQ(one.count("121"), 0u);
    // Item 2: only the forced renewal counted. Item 3 (proposal equal): unchanged.
    EXPECT_EQ(loanOf(2)["122"], "4");
    EXPECT_EQ(loanOf(3).count("122"), 0u);
    EXPECT_EQ(loanOf(3).count("204"), 0u);
    // The extension does not count.
    std::map<std::string, std::string> extended = loanOf(8);
    EXPECT_EQ(extended["103"], "20240115");
    EXPECT_EQ(extended.count("122"), 0u);
    EXPECT_EQ(extended["121"], "20240120");
    EXPECT_EQ(loanOf(9)["103"], "20250214");
    // The refused loan of another sublibrary is as it was.
    std::map<std::string, std::string> west = loanOf(6);
    EXPECT_EQ(west["103"], "20240203");
    EXPECT_EQ(west.count("122"), 0u);
    // The renewal of a loan with reminders clears them.
    std::map<std::string, std::string> reminded = loanOf(18);
    EXPECT_EQ(reminded["122"], "1");
    EXPECT_EQ(reminded.count("120"), 0u);
    EXPECT_EQ(reminded.count("121"), 0u);
    EXPECT_EQ(loanOf(19)["120"], "1");
    // Renewal fees of 0,50: items 1, 2 (forced), 9 and 18.
    IdList fees{};
    ASSERT_EQ(UTL_SetFile("USERS"), 0);
    ASSERT_GE(UTL_GetLinkList(1, "GEB", nullptr, &fees), 0);
    int renewFees = 0;
    for (uint32_t i = 0; i < fees.count; ++i) {
        Record c{};
        ASSERT_EQ(UTL_SetFile("CASHT"), 0);
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(fees.ids[i]), &c), 0);
        char type[8] = "", amount[32] = "";
        RCS_Get(&c, "200", type, sizeof type);
        RCS_Get(&c, "202", amount, sizeof amount);
        if (std::strcmp(type, "0013") == 0) {
            ++renewFees;
            EXPECT_STREQ(amount, "        0,50");
        }
        REC_Free(&c);
    }
    LST_Free(&fees);
    EXPECT_EQ(renewFees, 4);
}

TEST_F(Renewal, WebRenewalsOfTheVerifiedPatron) {
    verify("S0123456789ABCDEFGHIJ", "20001000000002", "AS-SECRET");
    verify("SABCDEFGHIJ012345678X", "20001000000001", "JS-SECRET");
    // Another patron's session: refused, nothing renewed.
    EXPECT_EQ(renew("WEBALL", 0, 2, "", "SABCDEFGHIJ012345678X").code, 129);
    EXPECT_EQ(renew("WEB", 10, 0, "", "SABCDEFGHIJ012345678X").code, 129);
    // Nothing of what the checks found about the other patron (his block) goes out.
    Renewed foreign = renew("WEB", 21, 0, "", "SABCDEFGHIJ012345678X");
    EXPECT_EQ(foreign.code, 129);
    EXPECT_TRUE(foreign.lines.empty()) << foreign.lines.back();
    EXPECT_EQ(foreign.over, "");
    // Borrower 2's three loans, one of an item that may not be renewed: two renewed.
    Renewed all = renew("WEBALL", 0, 2, "", "S0123456789ABCDEFGHIJ");
    EXPECT_EQ(all.code, 20);
    EXPECT_EQ(all.noLines, 2);
    EXPECT_NE(all.data.find("2 of 3 loans renewed"), std::string::npos) << all.data;
    EXPECT_TRUE(all.has("[N-WEB3] Items of this status may not be renewed"));
    // The lines say which loans were renewed; a second renewal the same day renews none, and
    // every loan says why.
    size_t renewedLines = 0;
    for (size_t at = all.data.find("] Renewed"); at != std::string::npos; at = all.data.find("] Renewed", at + 1))
        ++renewedLines;
    EXPECT_EQ(renewedLines, 2u) << all.data;
    Renewed again = renew("WEBALL", 0, 2, "", "S0123456789ABCDEFGHIJ");
    EXPECT_EQ(again.code, 20);
    EXPECT_EQ(again.noLines, 0);
    EXPECT_NE(again.data.find("0 of 3 loans renewed"), std::string::npos) << again.data;
    EXPECT_EQ(again.data.find("] Renewed"), std::string::npos) << again.data;
    for (const char *barcode : {"[N-WEB1] ", "[N-WEB2] ", "[N-WEB3] "})
        EXPECT_TRUE(again.has(barcode)) << barcode << (again.lines.empty() ? "" : again.lines.back());
    // Patron 1 renews his loan of another sublibrary's item from the web.
    Renewed west = renew("WEB", 6, 0, "", "SABCDEFGHIJ012345678X");
    EXPECT_EQ(west.code, 0) << (west.lines.empty() ? "" : west.lines.back());
    stopAndOpen();
    EXPECT_EQ(loanOf(10)["122"], "1");
    EXPECT_EQ(loanOf(11)["122"], "1");
    EXPECT_EQ(loanOf(12).count("122"), 0u);
    EXPECT_EQ(loanOf(6)["103"], "20240205");
}

TEST_F(Renewal, DialogueShowsAndRenews) {
    struct Shown {
        int code = 0, noLines = 0;
        std::string text, date, address, phone, status, due, dueHour;
        long id = 0;
        std::vector<std::string> lines;
    };
    auto dialogue = [](const char *action, long bib, const char *date) {
        WireClient c;
        EXPECT_TRUE(c.open(renewals->port));
        char body[32];
        std::snprintf(body, sizeof body, "%09ld%06d%-8.8s%-4.4s", bib, 0, date, "");
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(c.call(l, WIRE_Header(l, "C0440", action) + body, reply));
        Shown s;
        Answer h = header(reply);
        s.code = h.code;
        s.text = h.text;
        std::string rec = reply.record();
        if (rec.size() < IFC_HDR_LEN + 10359) return s;
        std::string b = rec.substr(IFC_HDR_LEN);
        s.date = trim(b.substr(15, 8));
        s.id = std::atol(b.substr(27, 12).c_str());
        s.due = trim(b.substr(57, 8));
        s.dueHour = trim(b.substr(65, 4));
        s.address = trim(b.substr(69, 50));
        s.phone = trim(b.substr(319, 30));
        s.status = trim(b.substr(349, 2));
        s.noLines = std::atoi(b.substr(351, 4).c_str());
        s.lines = splitLines(b.substr(10359));
        return s;
    };
    // Title 1: another borrower waits, so line 127, although copy 14 is on the shelf.
    Shown held = dialogue("GET", 1, "");
    EXPECT_EQ(held.code, 20) << held.text;
    ASSERT_FALSE(held.lines.empty());
    EXPECT_NE(held.lines.back().find("Holds of other borrowers wait"), std::string::npos);
    EXPECT_EQ(held.id, 1);
    EXPECT_EQ(held.address, "John Smith");
    EXPECT_EQ(held.date, "20240205");
    // The loan's current due date and hour come back beside the proposal.
    EXPECT_EQ(held.due, "20240203");
    EXPECT_EQ(held.dueHour, "1800");
    EXPECT_EQ(held.status, "01");
    EXPECT_GT(held.noLines, 0);
    // A borrower without an address: empty address lines.
    Shown nowhere = dialogue("GET", 13, "");
    EXPECT_EQ(nowhere.code, 0) << nowhere.text;
    EXPECT_EQ(nowhere.id, 4);
    EXPECT_EQ(nowhere.address, "");
    // Renewed to its current due date: counted. A year ahead: refused, nothing written.
    EXPECT_EQ(dialogue("PUT", 13, "20240203").code, 0);
    EXPECT_EQ(dialogue("PUT", 5, "20250214").code, 120);
    EXPECT_EQ(dialogue("PUT", 5, "20240202").code, 113); // before the current due date
    stopAndOpen();
    std::map<std::string, std::string> same = loanOf(13);
    EXPECT_EQ(same["122"], "1");
    EXPECT_EQ(same["103"], "20240203");
    EXPECT_EQ(same["205"], "20240203");
    EXPECT_EQ(same["204"], "20240201");
    EXPECT_EQ(same["121"], "20240120"); // reminders stay
    std::map<std::string, std::string> refused = loanOf(5);
    EXPECT_EQ(refused.count("122"), 0u);
    EXPECT_EQ(refused["103"], "20240204");
}

TEST_F(Renewal, RecallProposalsAndLetters) {
    struct Recall {
        int code = 0;
        std::string text, due, proposed, file;
    };
    auto recall = [](const char *action, long bib, int mode, const char *proposed,
                     const char *due = "") {
        WireClient c;
        EXPECT_TRUE(c.open(renewals->port));
        char body[300];
        std::snprintf(body, sizeof body, "%02d%-100s%-100s%09ld%06d%02d%-8.8s%-4.4s%-8.8s%-4.4s", 1,
                      "", "", bib, 0, mode, due, "", proposed, "");
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(c.call(l, WIRE_Header(l, "C0469", action) + body, reply));
        Recall r;
        Answer h = header(reply);
        r.code = h.code;
        r.text = h.text;
        std::string rec = reply.record();
        if (rec.size() < IFC_HDR_LEN + 243) return r;
        std::string b = rec.substr(IFC_HDR_LEN);
        r.file = trim(b.substr(2, 100));
        r.due = trim(b.substr(219, 8));
        r.proposed = trim(b.substr(231, 8));
        return r;
    };
    // Today Thursday 1 February 2024; Sundays closed.
    struct Row {
        const char *what;
        long bib;
        int mode;
        const char *proposed;
    } rows[] = {
        {"RECALLMIN 14 from the loan date (29 January)", 15, 1, "20240212"},
        {"mode 2: RECALLMAX 5 from today", 15, 2, "20240206"},
        {"mode 2 without RECALLMAX: 3 days, past the closed Sunday", 8, 2, "20240205"},
        {"due tomorrow: tomorrow", 16, 1, "20240202"},
        {"overdue: the past due date", 17, 1, "20240125"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Recall got = recall("GET", r.bib, r.mode, "");
        EXPECT_EQ(got.code, 0) << got.text;
        EXPECT_EQ(got.proposed, r.proposed);
        EXPECT_EQ(got.file, "");
    }
    // Three days from Friday 29 December 2023 fall on the closed 1 January: 2 January.
    std::ofstream(renewals->dir() + "/clock") << "20231229 1000\n";
    EXPECT_EQ(recall("GET", 8, 2, "").proposed, "20240102");
    std::ofstream(renewals->dir() + "/clock") << "20240201 1000\n";
    Recall past = recall("PUT", 17, 1, "20240125", "20240125");
    EXPECT_EQ(past.code, 112) << past.text;
    Recall put = recall("PUT", 15, 1, "20240212", "20240229");
    EXPECT_EQ(put.code, 0) << put.text;
    ASSERT_FALSE(put.file.empty());
    // A relative name is the Server's, whose working directory is run/.
    std::string path = put.file[0] == '/' ? put.file : renewals->dir() + "/run/" + put.file;
    std::stringstream letter;
    letter << std::ifstream(path).rdbuf();
    EXPECT_FALSE(letter.str().empty()) << path;
    EXPECT_EQ(letter.str().rfind("## - ", 0), 0u) << letter.str();
    EXPECT_NE(letter.str().find("Smith"), std::string::npos) << letter.str();
    stopAndOpen();
    Record rec{};
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    ASSERT_EQ(UTL_ReadRecord(15, &rec), 0);
    char f202[16] = "", f203[16] = "", f103[16] = "";
    RCS_Get(&rec, "202", f202, sizeof f202);
    RCS_Get(&rec, "203", f203, sizeof f203);
    RCS_Get(&rec, "103", f103, sizeof f103);
    REC_Free(&rec);
    EXPECT_STREQ(f202, "20240201");
    EXPECT_STREQ(f203, "20240229");
    EXPECT_STREQ(f103, "20240212");
    EXPECT_EQ(loanOf(17)["103"], "20240125");
}

TEST_F(Renewal, PatronPrintouts) {
    auto print = [](long borrower, const char *form, const char *printer = "") {
        WireClient c;
        EXPECT_TRUE(c.open(renewals->port));
        char body[260];
        std::snprintf(body, sizeof body, "%02d%-100s%-100.100s%012ld%-10.10s", 1, "", printer,
                      borrower, form);
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(c.call(l, WIRE_Header(l, "C0411", "") + body, reply));
        Answer h = header(reply);
        EXPECT_EQ(h.code, 0) << form << ": " << h.text;
        std::string rec = reply.record();
        std::string name = rec.size() >= IFC_HDR_LEN + 102 ? trim(rec.substr(IFC_HDR_LEN + 2, 100)) : "";
        return name;
    };
    auto content = [](const std::string &name) {
        std::string path = name[0] == '/' ? name : renewals->dir() + "/run/" + name;
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    // Borrower 1's loan of item 1 renewed today.
    ASSERT_EQ(renew("AUTO", 1).code, 0);
    struct Row {
        const char *what;
        long borrower;
        const char *form;
        std::vector<const char *> has, lacks;
    } rows[] = {
        // The card, the account and the renewals are pages of the demo's style sheets: each
        // value in an element classed by its name, no element of the record's XML.
        {"card", 1, "CARD", {"class=\"barcode\">20001000000001<", "class=\"name\">Smith<"},
         {"<barcode>", "class=\"due\""}},
        {"account", 1, "LIST",
         {"class=\"name\">Smith<", "class=\"due\">05.02.2024<", "class=\"due\">29.02.2024<"},
         {"class=\"street\""}},
        {"account, header A", 1, "LISTA", {"class=\"street\">12 High Street<", "class=\"due\""}, {}},
        {"no loans, no holds: the header alone", 5, "LIST", {"class=\"name\">Idle<"},
         {"class=\"due\"", "class=\"status\""}},
        {"renewed today", 1, "RENEW-LIST", {"class=\"renewed\">01.02.2024<"}, {"29.02.2024", "20240201"}},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string name = print(r.borrower, r.form);
        ASSERT_FALSE(name.empty());
        std::string text = content(name);
        EXPECT_EQ(text.rfind("## - ", 0), 0u) << text;
        for (const char *h : r.has)
            EXPECT_NE(text.find(h), std::string::npos) << h << "\n" << text;
        for (const char *l : r.lacks)
            EXPECT_EQ(text.find(l), std::string::npos) << l << "\n" << text;
        // The printout after the "## - " lines (and the blank line that ends them) is
        // well-formed XML.
        std::string xml;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("## - ", 0) != 0 && !(xml.empty() && line.empty())) xml += line + "\n";
        std::string check = renewals->dir() + "/check" + std::to_string(++n) + ".xml";
        std::ofstream(check) << xml;
        EXPECT_EQ(WIRE_Run("xmllint --noout '" + check + "' 2>/dev/null"), 0) << xml;
    }
    // The first printer "NO-PRINT": nothing printed, no file named, none written.
    std::string last = print(1, "CARD");
    std::filesystem::path dir =
        std::filesystem::path(last[0] == '/' ? last : renewals->dir() + "/run/" + last).parent_path();
    auto files = [&dir] {
        return std::distance(std::filesystem::directory_iterator(dir),
                             std::filesystem::directory_iterator());
    };
    auto before = files();
    EXPECT_EQ(print(1, "LIST", "NO-PRINT"), "");
    EXPECT_EQ(files(), before);
}

} // namespace
