// The calendar of due dates (C0401) over the wire: the real Server on the demo pool, its
// clock set through the test build's [Test] Clock file, logged in as the desk user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;

// The server of the Calendar tests. Its clock file is shared state: a test sets the day it needs
// first and puts 20250303 1000 back at its end.
DemoRuntime *demo = nullptr;

// The length of one calendar entry: a key of 4, two groups of 26 and 5 blanks. A group is a sign,
// 8 digits of days, the date and a 9-character hour field. Counted from 0, the first group's sign
// is at 4, its date at 13 and its hour at 21; the tests below cut and replace at these offsets.
constexpr size_t kEntry = 61;

class Calendar : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_calendar_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        // No patrons' picture folder, for the patron look-up's answer without one.
        ASSERT_TRUE(demo->set("BorPict", ""));
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        setDay("20250303 1000"); // a Monday
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    // The server reads "now" from this file at every look at the clock.
    static void setDay(const std::string &stamp) {
        // Opening the file empties it, and the unnamed stream is closed at the end of this
        // statement, so the new stamp is on disk before the next request goes out.
        std::ofstream(demo->dir() + "/clock") << stamp << "\n";
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    // Sends C0401 with a head of 17 characters, the number of entries in 4 digits and the entries
    // themselves from position 21. The date in the head stays 20250303 in every call, while the
    // due dates the tests expect follow the clock file.
    WireReply send(const std::string &action, const std::vector<std::string> &entries) {
        WireLogin l = desk();
        char count[8];
        std::snprintf(count, sizeof count, "%04zu", entries.size());
        std::string b = "0000ZB   20250303" + std::string(count);
        for (const std::string &e : entries)
            b += e;
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0401", action) + b, reply));
        return reply;
    }
    // Cuts a reply into entries by the same layout: the count at 17, the first entry at 21. It
    // stops at the count or at the last complete entry, whichever comes first, so a reply shorter
    // than it claims yields fewer entries and the size checks of the tests catch it.
    static std::vector<std::string> entries(const WireReply &r) {
        std::string rec = r.record();
        std::vector<std::string> out;
        if (rec.size() < IFC_HDR_LEN + 21u) return out;
        std::string b = rec.substr(IFC_HDR_LEN);
        int n = std::stoi(b.substr(17, 4));
        for (int i = 0; i < n && 21 + (i + 1) * kEntry <= b.size(); ++i)
            out.push_back(b.substr(21 + i * kEntry, kEntry));
        return out;
    }

    WireClient client_;
};

TEST_F(Calendar, ReadPutAndTheNextDay) {
    setDay("20250303 1000");
    WireReply read = send("", {});
    // From Monday 3 March the rules give 3 + 21 = 24 March and 3 + 14 = 17 March for the first
    // key, 31 and 17 March for the second, and 10 and 6 March, both at 18:00, for the third.
    ASSERT_EQ(read.header.error_code, 0) << read.header.error_text;
    std::vector<std::string> rules = entries(read);
    ASSERT_EQ(rules.size(), 3u);
    // Rules in key order ("#" sorts before digits); 61 characters, 5 blanks at the end.
    EXPECT_EQ(rules[0], "####+0000002120250324A00000000+0000001420250317A00000000     ");
    EXPECT_EQ(rules[1], "01##+0000002820250331A00000000+0000001420250317A00000000     ");
    EXPECT_EQ(rules[2], "02##+0000000720250310A18001800+0000000320250306A18001800     ");

    // Staff fix today's 01## loan to Friday 7 March; an entry with a relative hour is passed
    // over and the write succeeds.
    std::vector<std::string> put = rules;
    // The 17 characters from 4 on are sign, days and date. "A" in place of "+" marks a fixed date,
    // and the date then stands in the days' place as well.
    put[1].replace(4, 17, "A2025030720250307");
    // Replaces the 9-character hour field by one that starts with "+", the relative hour that the
    // server passes over.
    put[2].replace(21, 9, "+02300230");
    WireReply stored = send("PUT", put);
    EXPECT_EQ(stored.header.error_code, 0) << stored.header.error_text;
    EXPECT_EQ(entries(stored).size(), 3u);

    std::vector<std::string> same = entries(send("", {}));
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[0], rules[0]);
    EXPECT_EQ(same[1], put[1]);
    EXPECT_EQ(same[2], rules[2]); // not stored: the rule again

    // The date fixed on 3 March held for loans of that day only: a day later the rule counts
    // again, 4 March + 28 days = 1 April and + 14 days = 18 March.
    setDay("20250304 0900");
    std::vector<std::string> next = entries(send("", {}));
    ASSERT_EQ(next.size(), 3u);
    EXPECT_EQ(next[1], "01##+0000002820250401A00000000+0000001420250318A00000000     ");
    setDay("20250303 1000");
}

// The entries of a PUT are stored one after the other and not undone: the third fails on its
// Sunday, the first two keep their new dates. The test works on 5 March, apart from the date that
// the test above stores under 3 March.
TEST_F(Calendar, PutStopsAtAClosedDay) {
    setDay("20250305 1000");
    std::vector<std::string> rules = entries(send("", {}));
    ASSERT_EQ(rules.size(), 3u);
    std::vector<std::string> put = rules;
    // Only the date changes here; sign and days before it stay as the rule gave them, and the date
    // is what the next read shows.
    put[0].replace(13, 8, "20250311");
    put[1].replace(13, 8, "20250312");
    put[2].replace(13, 8, "20250309"); // a Sunday
    WireReply reply = send("PUT", put);
    EXPECT_EQ(reply.header.error_control_id, 119) << reply.header.error_text;
    EXPECT_STREQ(reply.header.error_text, "The library is closed on this date");
    // Read anew, because the error reply alone does not show what was stored before the stop.
    std::vector<std::string> now = entries(send("", {}));
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0].substr(13, 8), "20250311");
    EXPECT_EQ(now[1].substr(13, 8), "20250312");
    EXPECT_EQ(now[2], rules[2]);
    setDay("20250303 1000");
}

TEST_F(Calendar, DueDatesOverYearEndsAndLeapYears) {
    struct Row {
        const char *stamp;
        const char *any;   // ####: LOAN=+21
        const char *loan1; // 01##: LOAN=+28
        const char *loan2; // 02##: LOAN=+7(18:00)
    } rows[] = {
        {"20251203 1000", "20251227", "20251231", "20251210"}, // 24 to 26 December closed
        {"20251204 1000", "20251227", "20260102", "20251211"}, // 1 January closed
        {"20251214 1000", "20260105", "20260112", "20251222"}, // Sundays after new year
        {"20241201 1000", "20241223", "20241230", "20241209"}, // from a Sunday to Sundays
        {"20240228 1000", "20240320", "20240327", "20240306"}, // leap year
        {"20250228 1000", "20250321", "20250328", "20250307"},
    };
    // A due date on a closed day moves on to the next open one. From 3 December, 21 days lead to
    // the 24th, and with the 24th to 26th closed to the 27th. From 14 December they lead to Sunday
    // 4 January, so to the 5th. From 28 February, 21 days end on 20 March in 2024 but on 21 March
    // in 2025, since 2024 has a 29 February.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.stamp);
        setDay(r.stamp);
        std::vector<std::string> got = entries(send("", {}));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].substr(13, 8), r.any);
        EXPECT_EQ(got[1].substr(13, 8), r.loan1);
        EXPECT_EQ(got[2].substr(13, 8), r.loan2);
    }
    setDay("20250303 1000");
}

} // namespace

namespace {

// The patron check (C0404) over the wire on the demo pool with borrowers of their own.
DemoRuntime *checkDemo = nullptr;

// A patron record, his local record of ZB (status, expiry, valid-from, loan flag; null:
// none), with an address unless told otherwise.
struct TestPatron {
    const char *name;
    // Null means no local record at all; expiry, valid-from and loan are then not looked at when
    // the records are written.
    const char *status;
    const char *expiry;
    const char *validFrom;
    const char *loan;
    bool address;
    const char *extra; // more lines of the patron record
};

// Borrowers 4 to 13, in this order.
const TestPatron kPatrons[] = {
    {"Expired", "01", "20250301", nullptr, "Y", true, ""},              // 4
    {"Tomorrow", "01", "20991231", "20250304", "Y", true, ""},          // 5
    {"Today", "01", "20250303", "20250303", "Y", true, ""},             // 6
    {"Homeless", "01", "20991231", nullptr, "Y", false, ""},            // 7
    {"Overdue", "01", "20991231", nullptr, "Y", true, ""},              // 8
    {"NoLoans", "01", "20991231", nullptr, "N", true, ""},              // 9
    {"NoFlag", "01", "20991231", nullptr, nullptr, true, ""},           // 10
    {"Stranger", nullptr, nullptr, nullptr, nullptr, true, ""},         // 11
    {"Blocked", "01", "20250101", nullptr, "Y", true, "112 2\n113 Card lost\n"}, // 12
    {"Fine", "01", "20991231", nullptr, "Y", true, ""},                 // 13
    {"Sneaky", "01", "20991231", nullptr, "Y", true, "PIC ../etc/korvella.cfg\n"}, // 14
};

// The checks, local records, new patrons and pictures run against one server and one pool, and
// what a test stores stays for the tests after it. FindingsOfTheDeskCheck, for one, needs borrower
// 11 without a status, which LocalRecordStoreWithFeesAndWarnings gives him later. So the order of
// the tests matters, and a new test should use a borrower whose state no other test counts on.
class PatronCheck : public testing::Test {
public:
    static void SetUpTestSuite() {
        checkDemo = new DemoRuntime;
        ASSERT_TRUE(checkDemo->make(KV_SOURCE_DIR, "kv_c0404_"));
        const std::string &d = checkDemo->dir();
        ASSERT_TRUE(checkDemo->setPort());
        ASSERT_TRUE(checkDemo->writeConfig(checkDemo->config() + "\n(Test)\nClock = " + d +
                                           "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        std::ofstream patrons(d + "/records/patrons.txt", std::ios::app);
        std::ofstream perms(d + "/records/perms.txt", std::ios::app);
        std::ofstream addresses(d + "/records/addresses.txt", std::ios::app);
        // The first number after the demo's three patrons. It is not written into the patron's
        // record but has to agree with its place in the file, because the local records and
        // addresses refer to the borrower by it.
        long id = 4;
        for (const TestPatron &p : kPatrons) {
            char bor[32];
            std::snprintf(bor, sizeof bor, "BOR    $L %09ld\n", id);
            // setw holds for the next value only, hence it stands directly before the number; 4
            // becomes 0004.
            patrons << "\nID  2000900000" << std::setw(4) << std::setfill('0') << id
                    << "\nNAM 1  $a " << p.name << " $b Test\nSUB ZB\n" << p.extra;
            if (p.status != nullptr) {
                perms << "\nSUB ZB\n" << bor << "201 " << p.status << "\n202 " << p.expiry << "\n";
                if (p.validFrom != nullptr) perms << "229 " << p.validFrom << "\n";
                // A null flag leaves the line out, which is not the same as "N": borrower 10
                // without the line passes the check, borrower 9 with "N" is reported.
                if (p.loan != nullptr) perms << "204 " << p.loan << "\n";
                perms << "206 N\n";
            }
            if (p.address) addresses << "\n" << bor << "100 " << p.name << "\n106 t@mail.invalid\n";
            ++id;
        }
        // An overdue loan of borrower 8 (the loan of item 1) and a hold waiting for 6.
        std::ofstream(d + "/records/loans.txt")
            << "ITM    $L 000000001\nBOR    $L 000000008\nSUB ZB\n100 A\n103 20250228\n";
        // The waiting hold makes the check answer "Y" in its hold flag for borrower 6.
        std::ofstream(d + "/records/holds.txt")
            << "BOR    $L 000000006\nBIB    $L 000000001\nSUB ZB\n100 S\nSEQ 1\n";
        // Borrower 13 owes 12,50; borrower 10 has 5,00 to his credit; borrower 4 has local
        // records in three sublibraries.
        std::ofstream(d + "/records/cash.txt")
            << "101 20250301\n110 O\n200 0014\n201 D\n202        12,50\nSUB ZB\n"
               "BOR    $L 000000013\n\n"
               "101 20250301\n110 O\n200 0100\n201 C\n202         5,00\nSUB ZB\n"
               "BOR    $L 000000010\n";
        // With the record of ZB from the loop, borrower 4 now has three local records; the summary
        // test counts them as four lines, the heading included.
        perms << "\nSUB ZW\nBOR    $L 000000004\n201 01\n"
              << "\nSUB ZX\nBOR    $L 000000004\n201 01\n";
        // Borrower 15 belongs to the west branch and has a local record of ZB too.
        patrons << "\nID  20009000000015\nNAM 1  $a Westerner $b Test\nSUB ZW\n";
        // The patron record above puts his home in ZW, so his local record of ZB is one that a
        // clerk of ZB may see but not change. He comes after the 11 patrons of the table, which
        // makes him number 15.
        perms << "\nSUB ZW\nBOR    $L 000000015\n201 01\n202 20991231\n"
              << "\nSUB ZB\nBOR    $L 000000015\n201 01\n202 20991231\n";
        // A desk clerk of ZB (circulation right, the desk's password) whose rights in the pool
        // do not let him act for another sublibrary.
        {
            // Takes the password hash, from its "$" on, out of the desk user's line and gives it
            // to the clerk too, so both log in with the same password and differ in their rights
            // alone.
            std::ifstream in(d + "/tables/users.tab");
            std::string line, hash;
            while (std::getline(in, line))
                if (line.rfind("DESK ", 0) == 0) hash = line.substr(line.find('$'));
            // Without a hash the clerk could not log in, and the refusals the tests look for would
            // come from the login and not from his missing right.
            ASSERT_FALSE(hash.empty());
            std::ofstream out(d + "/tables/users.tab", std::ios::app);
            out << "CLERK     10000" << "10010000000000000000000000000000" << hash << "\n";
            std::ifstream cmdIn(d + "/scripts/demo_pool.cmd");
            std::string cmd((std::istreambuf_iterator<char>(cmdIn)), std::istreambuf_iterator<char>());
            const size_t at = cmd.find("USER_UPD POOL=L NAME=DESK ");
            // insert() throws when given npos as position, so a script without the desk user's
            // line has to stop the setup here.
            ASSERT_NE(at, std::string::npos);
            cmd.insert(at, "USER_UPD POOL=L NAME=CLERK GROUP=1 SUBLIB=ZB PERM=SEA+CIR FUNC=LST\n");
            // The script is in memory as a whole by now; opening it for writing empties the file.
            std::ofstream(d + "/scripts/demo_pool.cmd") << cmd;
        }
        // Pictures: borrower 4 has his own, everybody else the stand-in.
        ASSERT_EQ(mkdir((d + "/pictures").c_str(), 0755), 0);
        std::ofstream(d + "/pictures/anybody.jpg") << "anybody";
        std::ofstream(d + "/pictures/L000000004.jpg") << "four";
        ASSERT_TRUE(checkDemo->writeConfig(checkDemo->config() + "\n(Directories)\nBorPict = " +
                                           d + "/pictures\n"));
        // These three streams are still buffering. They would otherwise close only at the end of
        // this function, after load() and start() had already run on incomplete files.
        patrons.close();
        perms.close();
        addresses.close();
        ASSERT_TRUE(checkDemo->load());
        ASSERT_TRUE(checkDemo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        checkDemo->remove();
        delete checkDemo;
        checkDemo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(checkDemo->port)); }

    struct Check {
        int error = 0;
        std::string over, hold;
        // Stays -1 when the reply is too short to hold a count, so it cannot be taken for a check
        // without findings.
        int lines = -1;
        std::vector<std::string> texts; // the lines' texts, prefixes taken off
    };

    // Runs the desk check for one borrower. The reply has his number in 12 digits, two flags at 12
    // and 13, 162 zeros, the count of lines at 176 and from 180 on the lines, each led by its own
    // length.
    Check check(long id, const std::string &action = "") {
        WireLogin l = desk();
        char body[16];
        std::snprintf(body, sizeof body, "%012ld", id);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0404", action) + body, reply));
        Check c;
        c.error = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        std::string b = reply.record().size() > IFC_HDR_LEN ? reply.record().substr(IFC_HDR_LEN) : "";
        if (b.size() < 180) return c;
        c.over = b.substr(12, 1);
        c.hold = b.substr(13, 1);
        EXPECT_EQ(b.substr(14, 162), std::string(162, '0'));
        c.lines = std::stoi(b.substr(176, 4));
        for (size_t at = 180; at + 4 <= b.size();) {
            // The length counts its own four digits. A length below 8 or beyond the end stops the
            // walk; the test then sees fewer texts than lines counted.
            int n = std::stoi(b.substr(at, 4));
            if (n < 8 || at + static_cast<size_t>(n) > b.size()) break;
            // The line is kept whole, its length digits included, so the tests look for their
            // texts with has() and do not compare whole lines.
            c.texts.push_back(b.substr(at, static_cast<size_t>(n)));
            at += static_cast<size_t>(n);
        }
        return c;
    }

    WireClient client_;
};

bool has(const std::vector<std::string> &lines, const std::string &text) {
    for (const std::string &l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(PatronCheck, FindingsOfTheDeskCheck) {
    struct Row {
        const char *what;
        long id;
        int lines;
        const char *hold;
        std::vector<std::string> found;   // texts the lines hold
        std::vector<std::string> missing; // texts they must not hold
    } rows[] = {
        {"nothing to report", 3, 0, "N", {}, {}},
        {"expired", 4, 2, "N", {"The borrower's card expired on 20250301 ##"}, {}},
        {"valid from tomorrow", 5, 2, "N", {"The borrower's card is valid from 20250304 ##"}, {}},
        {"expiry and valid-from today", 6, 0, "Y", {}, {}},
        {"no address", 7, 2, "N", {"The borrower has no address ##"}, {}},
        {"an overdue loan", 8, 2, "N", {"The borrower has overdue loans ##"}, {}},
        {"loans not allowed", 9, 2, "N", {"Loans are not allowed for this borrower ##"}, {}},
        {"loan flag empty", 10, 0, "N", {}, {}},
        {"no local record: no status", 11, 2, "N",
         {"The borrower has no status in this sublibrary ##"}, {"expired"}},
    };
    // One finding gives two lines, because a heading comes before it; no finding gives none, not
    // even the heading. Both limits include the day itself: at the clock's 3 March, a card that
    // expires on that day and is valid from that day passes, while an expiry on the 1st or a start
    // on the 4th is reported.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Check c = check(r.id);
        EXPECT_EQ(c.error, 0);
        EXPECT_EQ(c.lines, r.lines);
        EXPECT_EQ(static_cast<int>(c.texts.size()), r.lines);
        EXPECT_EQ(c.hold, r.hold);
        for (const std::string &t : r.found)
            EXPECT_TRUE(has(c.texts, t)) << t;
        for (const std::string &t : r.missing)
            EXPECT_FALSE(has(c.texts, t)) << t;
    }
    EXPECT_EQ(check(3).over, "Y");
    EXPECT_EQ(check(4).over, "N");
}

TEST_F(PatronCheck, DelinquencyLinesFollowTheCheckLines) {
    Check c = check(12);
    EXPECT_EQ(c.error, 0);
    // Three lines are the heading, the expiry and the block. The block's text is put together from
    // fields 112 and 113 of the patron record: "2" and "Card lost" become "Block 2 Card lost".
    ASSERT_EQ(c.lines, 3);
    ASSERT_EQ(c.texts.size(), 3u);
    // Handing has() a list of one line ties the text to its position, so the order of the lines is
    // checked along with their content.
    EXPECT_TRUE(has({c.texts[1]}, "expired on 20250101"));
    EXPECT_TRUE(has({c.texts[2]}, "Block 2 Card lost"));
    // "RECHECK" is the same check.
    Check again = check(12, "RECHECK");
    EXPECT_EQ(again.lines, 3);
    EXPECT_EQ(again.texts, c.texts);
}

TEST_F(PatronCheck, UnknownBorrowers) {
    // Number 0 and a number without a record get the same answer.
    EXPECT_EQ(check(0).error, 457);
    EXPECT_EQ(check(999).error, 457);
}

// A request of the desk user on the pool's patron file.
WireReply deskCall(WireClient &client, const std::string &code, const std::string &body) {
    WireLogin l = desk();
    WireReply reply;
    EXPECT_TRUE(client.call(l, WIRE_Header(l, code, "") + body, reply));
    return reply;
}

// Takes off the blanks at the end only; blanks in front stay, and a field of nothing but blanks
// becomes "".
std::string trimmed(const std::string &s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

TEST_F(PatronCheck, PatronByKeyWithHisPicture) {
    struct Row {
        const char *what;
        const char *key;
        int error;
        const char *borId;
        const char *barcode;
        const char *picture; // below the picture directory; "" none
    } rows[] = {
        {"record number read directly", "00000000003!", 0, "00000000003!", "20001000000003",
         "anybody.jpg"},
        {"by barcode", "20001000000003", 0, "00000000003!", "20001000000003", "anybody.jpg"},
        {"his own picture", "4!", 0, "00000000004!", "", "L000000004.jpg"},
        {"nobody", "20001000000099", 116, "", "", ""},
        {"no record", "999!", 116, "", "", ""},
        {"empty key", "", 457, "", "", ""},
        {"a picture name leading out", "14!", 456, "00000000014!", "", ""},
    };
    // The key's form selects the look-up: with "!" at the end it is a record number, zeros in
    // front or not, so "4!" finds 00000000004!; without it, it is taken as a barcode. Borrower 14
    // shows that an error does not mean an empty reply: the picture name is refused with 456 while
    // his number is filled in.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        char body[32];
        // Pads the key with blanks to 20 characters and cuts it there, the fixed width of the
        // field.
        std::snprintf(body, sizeof body, "%-20.20s", r.key);
        WireReply reply = deskCall(client_, "C0463", body);
        // The message number is compared without its sign, since the rows hold positive numbers.
        int error = reply.header.error_code != 0 ? std::abs(reply.header.error_control_id) : 0;
        EXPECT_EQ(error, r.error) << reply.header.error_text;
        std::string b = reply.record().substr(IFC_HDR_LEN);
        // The fields end at 522: barcode at 20, number at 40, name at 52, form of address at 152,
        // address at 162, picture at 362 and e-mail at 462. The rows with an error must have the
        // full length as well, and substr() below would throw without it.
        ASSERT_GE(b.size(), 522u);
        EXPECT_EQ(trimmed(b.substr(40, 12)), r.borId);
        EXPECT_EQ(trimmed(b.substr(20, 20)), r.barcode);
        std::string picture = trimmed(b.substr(362, 100));
        if (r.picture[0] != 0) {
            EXPECT_EQ(picture, checkDemo->dir() + "/pictures/" + r.picture);
        } else {
            EXPECT_EQ(picture, "");
        }
        if (std::string(r.key) == "00000000003!") {
            EXPECT_EQ(trimmed(b.substr(52, 100)), "Weber");
            EXPECT_EQ(trimmed(b.substr(152, 10)), "Herr");
            EXPECT_NE(b.substr(162, 200).find("Weber, Karl"), std::string::npos);
            EXPECT_EQ(trimmed(b.substr(462, 60)), "karl.weber@mail.invalid");
        }
    }
}

// The fields read here are the number at 0, the sublibrary at 12, the sign at 39, the amount in
// hundredths at 40, the number of lines at 61, the e-mail at 65, a list of fixed 20000 characters
// at 125 and the patron's information behind it.
TEST_F(PatronCheck, PatronSummaryWithBalanceAndLocalRecords) {
    struct Row {
        const char *what;
        long id;
        const char *sign;
        const char *amount; // hundredths, 10 digits
        const char *lines;
    } rows[] = {
        {"debt", 13, "D", "0000001250", "0002"},
        {"credit", 10, "C", "0000000500", "0002"},
        {"three local records", 4, "D", "0000000000", "0004"},
    };
    // A debt of 12,50 comes as "D" and 0000001250, a credit of 5,00 as "C" and 0000000500; a
    // balance of 0 has "D" too. The lines are the local records and a heading, so one record gives
    // 0002 and three give 0004.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        char body[32];
        // The sublibrary is sent as five blanks, and the reply names ZB in its place.
        std::snprintf(body, sizeof body, "%012ld%-5s", r.id, "");
        WireReply reply = deskCall(client_, "C0438", body);
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string b = reply.record().substr(IFC_HDR_LEN);
        ASSERT_GE(b.size(), 125u + 20000u);
        char id[16];
        std::snprintf(id, sizeof id, "%012ld", r.id);
        EXPECT_EQ(b.substr(0, 12), id);
        EXPECT_EQ(b.substr(12, 5), "ZB   ");
        EXPECT_EQ(b.substr(39, 1), r.sign);
        EXPECT_EQ(b.substr(40, 10), r.amount);
        EXPECT_EQ(b.substr(61, 4), r.lines);
        EXPECT_EQ(trimmed(b.substr(65, 60)), "t@mail.invalid");
        EXPECT_EQ(b.substr(125, 20000).find_first_not_of(' ') == std::string::npos, false);
        EXPECT_NE(b.substr(125 + 20000).find("Test"), std::string::npos); // patron information
    }
    char body[32];
    std::snprintf(body, sizeof body, "%012d%-5s", 999, "");
    WireReply missing = deskCall(client_, "C0438", body);
    EXPECT_EQ(std::abs(missing.header.error_control_id), 457) << missing.header.error_text;
}

} // namespace

namespace {

// The same look-up as in PatronCheck, but on the Calendar server, whose picture directory is set
// to an empty value: the message is 101 and the picture field blank, while the patron's number is
// there.
TEST_F(Calendar, PatronByKeyWithoutPictureDirectory) {
    char body[32];
    std::snprintf(body, sizeof body, "%-20.20s", "3!");
    WireReply reply = deskCall(client_, "C0463", body);
    EXPECT_EQ(std::abs(reply.header.error_control_id), 101) << reply.header.error_text;
    std::string b = reply.record().substr(IFC_HDR_LEN);
    ASSERT_GE(b.size(), 522u);
    EXPECT_EQ(trimmed(b.substr(40, 12)), "00000000003!"); // the fields filled stay
    EXPECT_EQ(trimmed(b.substr(362, 100)), "");
}

// ---- C0439, the local record ----

struct LocalReply {
    int code = 0;   // header error code
    int number = 0; // its message number
    std::string text;
    // A copy of the message. The codec's table is one for the process and overwritten by the next
    // call, so a pointer into it would show another reply's values.
    C0439Message m{};
};

// Sends C0439 with the message's fields (the codec's table of this process) and reads the
// reply into the same table.
LocalReply local(WireClient &client, const std::string &action, const C0439Message &fields,
                 const char *user = "DESK") {
    // The message travels through the codec's shared table in both directions: the fields are put
    // there, written out as the body, then the table is reset and the reply read into it. Two
    // calls must therefore not overlap.
    C0439Message *m = IFC_GetReqC0439();
    *m = fields;
    std::string body(2000, ' ');
    char *cursor = body.data();
    int32_t length = 0;
    FIX_WriteIFC(length, cursor, IFC_GetFixC0439());
    // The body starts with more room than the message needs and is cut to the length that the
    // codec wrote.
    body.resize(static_cast<size_t>(length));
    WireLogin l = desk(user);
    WireReply reply;
    EXPECT_TRUE(client.call(l, WIRE_Header(l, "C0439", action) + body, reply));
    LocalReply r;
    r.code = reply.header.error_code;
    r.number = std::abs(reply.header.error_control_id);
    r.text = reply.header.error_text;
    std::string b = reply.record().size() > IFC_HDR_LEN ? reply.record().substr(IFC_HDR_LEN) : "";
    // Reset before reading, so that a value of the request cannot pass for one of the reply.
    IFC_IniC0439(m);
    int32_t remaining = static_cast<int32_t>(b.size());
    const char *in = b.data();
    // A reply shorter than the request's body is not decoded; the fields then keep the values of
    // the reset.
    if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0439());
    r.m = *m;
    return r;
}

// Builds a request with every other field zero. An empty sublibrary is allowed, and the server
// picks one; an empty status or expiry is what the warning and default cases send.
C0439Message ask(long id, const char *sub, const char *status = "", const char *expiry = "") {
    C0439Message m{};
    m.id = static_cast<int32_t>(id);
    std::snprintf(m.sub_library, sizeof m.sub_library, "%s", sub);
    std::snprintf(m.bor_status, sizeof m.bor_status, "%s", status);
    std::snprintf(m.f202, sizeof m.f202, "%s", expiry);
    return m;
}

// Eleven characters from 39 on, the sign and ten digits of hundredths: "D0000001250" is a debt of
// 12.50. A reply too short gives "", which equals no balance the tests expect.
std::string balanceOf(WireClient &client, long id) {
    char body[32];
    std::snprintf(body, sizeof body, "%012ld%-5s", id, "");
    WireReply reply = deskCall(client, "C0438", body);
    std::string b = reply.record().substr(IFC_HDR_LEN);
    return b.size() >= 50 ? b.substr(39, 11) : "";
}

TEST_F(PatronCheck, LocalRecordReadDefaultsAndRenewal) {
    // An empty sublibrary and "HOME" are both answered with the record of ZB.
    LocalReply got = local(client_, "GET", ask(3, ""));
    EXPECT_EQ(got.code, 0) << got.text;
    EXPECT_EQ(got.m.id, 3);
    EXPECT_STREQ(got.m.sub_library, "ZB");
    EXPECT_STREQ(got.m.bor_status, "02");
    EXPECT_STREQ(got.m.f202, "20991231");
    EXPECT_STREQ(got.m.f206, "Y");
    EXPECT_STREQ(got.m.f100, "20001000000003");
    EXPECT_STREQ(got.m.f102, "Weber");
    EXPECT_STREQ(got.m.f108, ""); // his password never goes out
    EXPECT_DOUBLE_EQ(got.m.f218, 50.0);
    EXPECT_STREQ(local(client_, "GET", ask(3, "HOME")).m.sub_library, "ZB");
    // No renewal days in the period table: the expiry date comes back unchanged.
    EXPECT_STREQ(local(client_, "RENEW-G", ask(3, "")).m.f202, "20991231");
    // The defaults of status 01: flags, a year from today, the cash limit.
    LocalReply d = local(client_, "DEFAULT", ask(3, "ZB", "01"));
    EXPECT_EQ(d.code, 0) << d.text;
    // The clock stands at 20250303, so a year on is 20260303. Flags and limit are those of the
    // status asked for, 01, and not of the borrower's own 02: the limit is 20 here and 50 in his
    // record.
    EXPECT_STREQ(d.m.f202, "20260303");
    EXPECT_STREQ(d.m.f206, "N");
    EXPECT_STREQ(d.m.f204, "Y");
    EXPECT_DOUBLE_EQ(d.m.f218, 20.0);
    // Nothing was written.
    EXPECT_STREQ(local(client_, "GET", ask(3, "")).m.bor_status, "02");
}

TEST_F(PatronCheck, LocalRecordStoreWithFeesAndWarnings) {
    // A new status keeps the edited expiry date and takes the status's flags and limit.
    LocalReply put = local(client_, "PUT", ask(13, "ZB", "02", "20301231"));
    // Borrower 13 starts with status 01 and a debt of 12.50. The store changes the status to 02
    // and the limit to 10, and the debt stays as it was.
    EXPECT_EQ(put.code, 0) << put.text;
    LocalReply now = local(client_, "GET", ask(13, ""));
    EXPECT_STREQ(now.m.bor_status, "02");
    EXPECT_STREQ(now.m.f202, "20301231");
    EXPECT_STREQ(now.m.f206, "Y");
    EXPECT_DOUBLE_EQ(now.m.f218, 10.0);
    EXPECT_EQ(balanceOf(client_, 13), "D0000001250"); // no fee for a change of status
    // Without status: a warning at position 1 and nothing written.
    LocalReply empty = local(client_, "PUT", ask(13, "ZB", "", "20401231"));
    // Code 20 marks the warning, and the number beside it is the position of the field, not a
    // message number as in the other replies.
    EXPECT_EQ(empty.code, 20);
    EXPECT_EQ(empty.number, 1);
    EXPECT_EQ(empty.text, "The borrower status is required");
    EXPECT_STREQ(local(client_, "GET", ask(13, "")).m.f202, "20301231");

    // The first status in the patron's own sublibrary costs the card fee; elsewhere nothing.
    ASSERT_EQ(balanceOf(client_, 11), "D0000000000");
    // The order shows where the fee belongs: the status in ZW costs nothing and does not use up
    // the first status in ZB, which then adds 5.00.
    EXPECT_EQ(local(client_, "PUT", ask(11, "ZW", "01")).code, 0);
    EXPECT_EQ(balanceOf(client_, 11), "D0000000000");
    EXPECT_EQ(local(client_, "PUT", ask(11, "ZB", "01")).code, 0);
    EXPECT_EQ(balanceOf(client_, 11), "D0000000500");
    LocalReply first = local(client_, "GET", ask(11, ""));
    EXPECT_STREQ(first.m.bor_status, "01");
    EXPECT_STREQ(first.m.f202, "20260303"); // the status's default expiry
    // A renewal of a patron with status costs the annual fee.
    EXPECT_EQ(local(client_, "RENEW-P", ask(11, "ZB", "01", "20260303")).code, 0);
    // The annual fee is the difference: 15.00 now less the 5.00 for the card gives 10.00.
    EXPECT_EQ(balanceOf(client_, 11), "D0000001500");
}

TEST_F(PatronCheck, LocalRecordClearedOnlyWhenNothingIsOpen) {
    // Borrower 13 still owes money: asked without confirmation, nothing is cleared.
    C0439Message ask13 = ask(13, "ZB");
    // spare_4 works both ways. In the request "N" only asks and "Y" confirms; in the reply a
    // letter tells what is open, "C" for money and "L" for a loan. The error code is 0 even when
    // nothing was cleared, so a caller must look at this field.
    std::strcpy(ask13.spare_4, "N");
    LocalReply refused = local(client_, "DEL", ask13);
    EXPECT_EQ(refused.code, 0) << refused.text;
    EXPECT_STREQ(refused.m.spare_4, "C");
    // Needs borrower 13 to have a status beforehand, and shows that the question alone did not
    // empty it.
    EXPECT_STRNE(local(client_, "GET", ask(13, "")).m.bor_status, "");
    // Borrower 8 has a loan.
    C0439Message ask8 = ask(8, "ZB");
    std::strcpy(ask8.spare_4, "N");
    EXPECT_STREQ(local(client_, "DEL", ask8).m.spare_4, "L");
    // Confirmed, the local record is emptied but kept.
    std::strcpy(ask13.spare_4, "Y");
    // With "Y" the record is cleared although the debt is still open. Status, expiry, flag and
    // limit are empty afterwards, but the record is still found under ZB.
    LocalReply cleared = local(client_, "DEL", ask13);
    EXPECT_EQ(cleared.code, 0) << cleared.text;
    LocalReply after = local(client_, "GET", ask(13, ""));
    EXPECT_EQ(after.code, 0);
    EXPECT_STREQ(after.m.bor_status, "");
    EXPECT_STREQ(after.m.f202, "");
    EXPECT_STREQ(after.m.f204, "");
    EXPECT_DOUBLE_EQ(after.m.f218, 0.0);
    EXPECT_STREQ(after.m.sub_library, "ZB");
}

TEST_F(PatronCheck, LocalRecordOfAnotherSublibrarysPatronNeedsTheRight) {
    // Borrower 15's home is ZW: the clerk of ZB may read his local record of ZB, but neither
    // store nor clear it; the desk user, who acts for other sublibraries, may.
    C0439Message clear15 = ask(15, "ZB");
    std::strcpy(clear15.spare_4, "Y");
    struct Case {
        const char *user, *action;
        C0439Message fields;
        int number; // the reply's message number, 0 for success
    } cases[] = {
        {"CLERK", "GET", ask(15, "ZB"), 0},
        {"CLERK", "PUT", ask(15, "ZB", "02", "20301231"), 129},
        {"CLERK", "RENEW-P", ask(15, "ZB", "01", "20301231"), 129},
        {"CLERK", "DEL", clear15, 129},
        {"DESK", "PUT", ask(15, "ZB", "02", "20301231"), 0},
    };
    // Every state is read as the desk user, so the view before and after does not depend on the
    // rights of the user in the row. The desk user's store comes last because it changes the
    // status and expiry on which the refused rows rely.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.action);
        // Copied into a string, because the reply is a temporary that is gone at the end of this
        // statement; a plain pointer to its text would dangle.
        const std::string before = local(client_, "GET", ask(15, "ZB")).m.bor_status;
        LocalReply got = local(client_, c.action, c.fields, c.user);
        EXPECT_EQ(got.number, c.number) << got.text << checkDemo->server.err();
        // Code and number must agree: a refusal needs both, a success neither.
        EXPECT_EQ(got.code != 0, c.number != 0) << got.text;
        LocalReply after = local(client_, "GET", ask(15, "ZB"));
        if (c.number != 0) {
            EXPECT_EQ(got.text, "Permission denied");
            EXPECT_STREQ(after.m.bor_status, before.c_str()); // nothing written
            // The refused store and renewal both sent 20301231, so a write would show in the date
            // even where the status had stayed the same.
            EXPECT_STREQ(after.m.f202, "20991231");
        }
    }
    EXPECT_STREQ(local(client_, "GET", ask(15, "ZB")).m.bor_status, "02");
}

// ---- C0468, a new patron ----

struct NewReply {
    int code = 0;
    int number = 0;
    std::string text;
    C0468Message m{};
};

NewReply newPatron(WireClient &client, const C0468Message &fields, const char *user = "DESK") {
    // Works as local() does, through the codec's shared table and with the same reset before the
    // reply is read. Without it, the surname and password just sent could be taken for the
    // server's answer.
    C0468Message *m = IFC_GetReqC0468();
    *m = fields;
    std::string body(3000, ' ');
    char *cursor = body.data();
    int32_t length = 0;
    FIX_WriteIFC(length, cursor, IFC_GetFixC0468());
    body.resize(static_cast<size_t>(length));
    WireLogin l = desk(user);
    WireReply reply;
    EXPECT_TRUE(client.call(l, WIRE_Header(l, "C0468", "NEW") + body, reply));
    NewReply r;
    r.code = reply.header.error_code;
    r.number = std::abs(reply.header.error_control_id);
    r.text = reply.header.error_text;
    std::string b = reply.record().size() > IFC_HDR_LEN ? reply.record().substr(IFC_HDR_LEN) : "";
    IFC_IniC0468(m);
    int32_t remaining = static_cast<int32_t>(b.size());
    const char *in = b.data();
    // A reply that is too short leaves the fields as the reset set them.
    if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0468());
    r.m = *m;
    return r;
}

C0468Message registration(const char *surname, const char *forename, const char *email) {
    C0468Message m{};
    // Every registration gets the same barcode. A stored barcode is refused with 906, so a test
    // that makes a further patron has to put another one into f100.
    std::snprintf(m.f100, sizeof m.f100, "30009000000001");
    std::snprintf(m.f108, sizeof m.f108, "AB-SECRET");
    std::snprintf(m.f102, sizeof m.f102, "%s", surname);
    std::snprintf(m.ffna, sizeof m.ffna, "%s", forename);
    std::snprintf(m.bor_status, sizeof m.bor_status, "01");
    std::snprintf(m.addr_102, sizeof m.addr_102, "Demo Town");
    std::snprintf(m.email_address, sizeof m.email_address, "%s", email);
    std::snprintf(m.f111, sizeof m.f111, "ENG");
    return m;
}

TEST_F(PatronCheck, NewPatronWithLocalRecordsFeeAndAddress) {
    NewReply made = newPatron(client_, registration("Berg", "Anna", "anna.berg@mail.invalid"));
    ASSERT_EQ(made.code, 0) << made.text << checkDemo->server.err();
    long id = made.m.id;
    // A number up to 14 would belong to a patron set up before the tests.
    ASSERT_GT(id, 14);
    EXPECT_STREQ(made.m.f102, "Berg"); // the surname as sent
    EXPECT_STREQ(made.m.f108, "");     // the password never comes back

    // The global name is "Berg, Anna"; the address's first line "Anna Berg".
    char key[32];
    // Makes a record number key of 20 characters: the number is padded with blanks and "!"
    // replaces the blank behind its last digit, so 16 becomes "16!" and 17 blanks.
    std::snprintf(key, sizeof key, "%-20ld", id);
    key[std::to_string(id).size()] = '!';
    WireReply found = deskCall(client_, "C0463", key);
    ASSERT_GT(found.record().size(), IFC_HDR_LEN) << checkDemo->server.err();
    ASSERT_EQ(found.header.error_code, 0) << found.header.error_text;
    std::string b = found.record().substr(IFC_HDR_LEN);
    // The reply to the registration gives the surname alone, as sent; the stored name read here
    // has the forename joined to it.
    EXPECT_EQ(trimmed(b.substr(52, 100)), "Berg, Anna");
    EXPECT_EQ(trimmed(b.substr(20, 20)), "30009000000001");
    EXPECT_EQ(trimmed(b.substr(462, 60)), "anna.berg@mail.invalid");

    // Local records of both sublibraries (list of 2 and its heading), the card fee of 5,00.
    char body[32];
    std::snprintf(body, sizeof body, "%012ld%-5s", id, "");
    std::string summary = deskCall(client_, "C0438", body).record().substr(IFC_HDR_LEN);
    EXPECT_EQ(summary.substr(39, 11), "D0000000500");
    // One line for the heading and one for each of the two sublibraries.
    EXPECT_EQ(summary.substr(61, 4), "0003");
    LocalReply home = local(client_, "GET", ask(id, ""));
    // Both sublibraries get a local record, but the status goes to the home one only; the record
    // of ZW exists with an empty status.
    EXPECT_STREQ(home.m.bor_status, "01");
    LocalReply west = local(client_, "GET", ask(id, "ZW"));
    EXPECT_STREQ(west.m.bor_status, "");

    // The password is kept as its hash: the patron's verification takes it.
    const WireLogin web = deskwire::web();
    char check[64];
    // The patron is named by the key in the first 20 characters; the number behind it is sent as
    // 12 zeros. The password is sent in plain text in a field of 15 and has to match the stored
    // hash.
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", key, 0, "AB-SECRET");
    WireReply verified;
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    EXPECT_EQ(verified.header.error_control_id, 0) << verified.header.error_text;
    std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", key, 0, "WRONG");
    ASSERT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, verified));
    // The second try differs in the password alone, so 115 is the answer to a wrong one.
    EXPECT_EQ(verified.header.error_control_id, 115);
}

TEST_F(PatronCheck, NewPatronRefusedByHisAddressLeavesNothing) {
    // Weber's e-mail address: the address is a duplicate, so nothing is made.
    auto exists = [&](long id) {
        char body[32];
        std::snprintf(body, sizeof body, "%-20ld", id);
        body[std::to_string(id).size()] = '!';
        return deskCall(client_, "C0463", body).header.error_code == 0;
    };
    // Finds the last patron in use, since earlier tests may have added some. Starting behind 14
    // matters: his picture name makes the look-up answer with an error, so exists() would call him
    // missing and the search would end too early. The number after the last one is where a patron
    // made by mistake would turn up.
    long before = 14;
    while (exists(before + 1))
        ++before;
    NewReply refused = newPatron(client_, registration("Berg", "", "karl.weber@mail.invalid"));
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.m.id, 0);
    EXPECT_FALSE(exists(before + 1)); // no patron was made
    // A home sublibrary not the clerk's, for a clerk without the right to act for others.
    C0468Message west = registration("Nord", "Ina", "ina.nord@mail.invalid");
    // The home sublibrary is set to ZW while the clerk belongs to ZB, which needs the same right
    // as changing a local record there.
    std::snprintf(west.fsub, sizeof west.fsub, "ZW");
    NewReply foreign = newPatron(client_, west, "CLERK");
    EXPECT_NE(foreign.code, 0);
    EXPECT_EQ(foreign.number, 129) << foreign.text;
    EXPECT_EQ(foreign.m.id, 0);
    EXPECT_FALSE(exists(before + 1));
}

TEST_F(PatronCheck, NewPatronWithABarcodeInUseIsRefused) {
    C0468Message first = registration("Lund", "Eva", "eva.lund@mail.invalid");
    std::snprintf(first.f100, sizeof first.f100, "30009000000777");
    NewReply made = newPatron(client_, first);
    ASSERT_EQ(made.code, 0) << made.text << checkDemo->server.err();
    ASSERT_GT(made.m.id, 0);

    // Another person, another address, the same card: refused as a stored double, no patron.
    C0468Message second = registration("Holm", "Ole", "ole.holm@mail.invalid");
    // Name and address differ from the first patron's, so the barcode is the one thing left to
    // cause the refusal.
    std::snprintf(second.f100, sizeof second.f100, "30009000000777");
    NewReply refused = newPatron(client_, second);
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.number, 906) << refused.text;
    EXPECT_EQ(trimmed(refused.text), "A record like this one is stored already");
    EXPECT_EQ(refused.m.id, 0);
    char key[32];
    // The number behind the first patron's is where a second one would have been stored.
    std::snprintf(key, sizeof key, "%-20ld", static_cast<long>(made.m.id + 1));
    key[std::to_string(made.m.id + 1).size()] = '!';
    EXPECT_NE(deskCall(client_, "C0463", key).header.error_code, 0); // no second patron

    // A barcode of a demo patron (kept in ID, the earlier barcode field) is refused as well.
    WireReply demo = deskCall(client_, "C0463", "00000000001!        ");
    ASSERT_EQ(demo.header.error_code, 0) << demo.header.error_text;
    // The barcode is taken from the reply and not written out here, so the case holds whatever the
    // demo's first patron has.
    std::string barcode = trimmed(demo.record().substr(IFC_HDR_LEN + 20, 20));
    ASSERT_FALSE(barcode.empty());
    C0468Message third = registration("Sand", "Per", "per.sand@mail.invalid");
    std::snprintf(third.f100, sizeof third.f100, "%s", barcode.c_str());
    EXPECT_EQ(newPatron(client_, third).number, 906);

    // The refusals were the card's: the same person with a card of his own is registered.
    std::snprintf(second.f100, sizeof second.f100, "30009000000778");
    // Only the barcode has changed since the refusal, and that is enough for the registration to
    // succeed.
    NewReply own = newPatron(client_, second);
    EXPECT_EQ(own.code, 0) << own.text;
    EXPECT_GT(own.m.id, made.m.id);
}

// ---- C0464, the picture ----

WireReply pictureCall(WireClient &client, const std::string &action, long id,
                      const std::string &file, const std::string &extension) {
    WireLogin l = desk();
    char body[160];
    // 12 digits, 100 characters of path and 10 of extension make a body of 122. A path longer than
    // 100 characters is cut without notice, so the directory of the tests must not be too deep.
    std::snprintf(body, sizeof body, "%012ld%-100.100s%-10.10s", id, file.c_str(),
                  extension.c_str());
    WireReply reply;
    EXPECT_TRUE(client.call(l, WIRE_Header(l, "C0464", action) + body, reply));
    return reply;
}

// Asks for the patron by key and takes the path at 362. A reply without the whole field gives "",
// the same as a patron for whom no picture is named.
std::string picturePath(WireClient &client, long id) {
    char key[32];
    std::snprintf(key, sizeof key, "%-20ld", id);
    key[std::to_string(id).size()] = '!';
    std::string b = deskCall(client, "C0463", key).record().substr(IFC_HDR_LEN);
    return b.size() >= 462 ? trimmed(b.substr(362, 100)) : "";
}

TEST_F(PatronCheck, PictureStoredFromTheUploadPlaceAndRemoved) {
    const std::string &d = checkDemo->dir();
    const std::string upload = d + "/run/tmp/upload1";
    // A picture's bytes: start of image, the JFIF segment, a comment, end of image.
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                                  0x00, 0x01, 0x01, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00,
                                  0xFF, 0xFE, 0x00, 0x06, 'k',  'v',  0x00, 0xFF, 0xFF, 0xD9};
    // Two equal copies: the server moves the upload away, so the second is needed to compare the
    // stored picture with.
    for (const std::string &path : {upload, d + "/sent.jpg"})
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(jpeg), sizeof jpeg);
    WireReply stored = pictureCall(client_, "UPDATE", 5, upload, "JPG");
    // The target is made from the number and the extension in small letters: borrower 5 with "JPG"
    // becomes L000000005.jpg.
    ASSERT_EQ(stored.header.error_code, 0) << stored.header.error_text;
    const std::string target = d + "/pictures/L000000005.jpg";
    // The reply repeats the 122 characters of the request's fields, and the path of the stored
    // picture follows.
    EXPECT_EQ(trimmed(stored.record().substr(IFC_HDR_LEN + 122, 100)), target);
    // cmp -s prints nothing and exits with 0 only when the files are equal.
    EXPECT_EQ(WIRE_Run("cmp -s '" + d + "/sent.jpg' '" + target + "'"), 0); // byte-identical
    EXPECT_EQ(WIRE_Run("file -b '" + target + "' | grep -q '^JPEG image data'"), 0);
    EXPECT_NE(access(upload.c_str(), F_OK), 0); // moved, not copied
    EXPECT_EQ(picturePath(client_, 5), target);

    // Refused: a file outside the upload place, a link in it, an extension with other
    // characters; nothing is moved.
    std::ofstream(d + "/run/tmp/upload2") << "x";
    // The link itself lies in the upload place while its target does not, so a check of the path's
    // text alone would let it through.
    ASSERT_EQ(symlink((d + "/etc/korvella.cfg").c_str(), (d + "/run/tmp/link").c_str()), 0);
    struct Row {
        const char *what;
        std::string file;
        const char *extension;
    } rows[] = {
        {"leading out", d + "/run/tmp/../../etc/korvella.cfg", "cfg"},
        {"relative, leading out", "../etc/korvella.cfg", "cfg"},
        {"a link", d + "/run/tmp/link", "jpg"},
        {"extension with a slash", d + "/run/tmp/upload2", "j/g"},
        {"extension with dots", d + "/run/tmp/upload2", ".."},
        {"no extension", d + "/run/tmp/upload2", ""},
    };
    // The first row begins with the upload place and still leads out by its dots. Whatever the
    // reason for the refusal, the number is 456.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        WireReply refused = pictureCall(client_, "UPDATE", 6, r.file, r.extension);
        EXPECT_EQ(std::abs(refused.header.error_control_id), 456) << refused.header.error_text;
    }
    // Both files must still be where they were: a refused call that had moved its file anyway
    // would show here.
    EXPECT_EQ(access((d + "/etc/korvella.cfg").c_str(), F_OK), 0);
    EXPECT_EQ(access((d + "/run/tmp/upload2").c_str(), F_OK), 0);

    // Removed: the field goes and the file with it; the stand-in is shown again.
    WireReply removed = pictureCall(client_, "DELETE", 5, "", "");
    EXPECT_EQ(removed.header.error_code, 0) << removed.header.error_text;
    // The file is gone from the picture directory, and the look-up below falls back to
    // anybody.jpg, as for a patron who never had a picture of his own.
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    EXPECT_EQ(picturePath(client_, 5), d + "/pictures/anybody.jpg");
    // A stored name leading out of the directory deletes nothing.
    WireReply sneaky = pictureCall(client_, "DELETE", 14, "", "");
    // Borrower 14's stored name is "../etc/korvella.cfg", which from the picture directory leads
    // to the configuration; it is refused with 456, and the configuration has to be there
    // afterwards.
    EXPECT_EQ(std::abs(sneaky.header.error_control_id), 456) << sneaky.header.error_text;
    EXPECT_EQ(access((d + "/etc/korvella.cfg").c_str(), F_OK), 0);
}

} // namespace
