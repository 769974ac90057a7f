// Serial check-in over the wire, as a serials assistant receives issues: the real Server on
// the demo pool with a check-in title whose four subscriptions route differently (a lending
// list of three members, a list that only marks, a closed list, a list whose patron does not
// exist), its issues, a title of 45 issues, and a clerk who may not act for other sublibraries.
// Today is 15 March 2026 by the test clock. The routing loan is read from the pool once the
// Server has stopped (the last test).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/serial.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/requests/acquisitions/tests/serial_wire.h"
#include "server/services/utl.h"

namespace {

DemoRuntime *demo = nullptr;
using serwire::as;
using serwire::entries;
using serwire::nine;
using serwire::pad;
using serwire::six;
using serwire::trim;

const WireLogin ACQ = as("ACQ", "DEMO-ACQ");
const WireLogin CLERK = as("CLERK", "DEMO-ACQ");

long SERIAL = 0; // the demo's serial title
long CHK = 0;    // the check-in title
long MANY = 0;   // 45 issues, one item each
long SIXTY = 0;  // 60 items expected day by day from 3 March 2026; the first and last two undated
long ALLIN = 0;  // two items, both arrived
long ONE = 0;    // one item; the only title with the word "solitary"
const char *TODAY = "20260315";

using serwire::Answer;

// The items of the check-in title, in sequence order: subscription, sublibrary, barcode,
// enumeration (A82, A70), arrival date.
struct Issue {
    int subscription; // 1 to 4: the title's copies (record numbers 4 to 7)
    const char *sub;
    const char *barcode;
    int volume, number;
    const char *arrived;
};
const Issue ISSUES[] = {
    {1, "ZB", "CHK-0001", 1, 1, ""},         // 1: lent on the route of three members
    {1, "ZB", "", 1, 2, ""},                 // 2: no barcode on a lending route
    {2, "ZB", "", 1, 3, ""},                 // 3: a route that marks
    {3, "ZB", "", 1, 4, "20251224"},         // 4: arrived; a closed list only
    {4, "ZB", "CHK-0005", 1, 5, ""},         // 5: the route's patron does not exist
    {1, "QQ", "", 1, 6, ""},                 // 6: another sublibrary
    {2, "ZB", "", 2, 1, "20260101"},         // 7, 8: one issue, both arrived
    {3, "ZB", "", 2, 1, "20260102"},
    {2, "ZB", "", 3, 1, ""},                 // 9: GET and AUTO with a note
    {1, "ZB", "CHK-0010", 4, 1, ""},         // 10: lent on its route, then not deleted
    {2, "ZB", "", 5, 1, ""},                 // 11, 12: one issue changed together
    {3, "ZB", "", 5, 1, ""},
    {2, "ZB", "", 6, 1, ""},                 // 13: marked on its route, then deleted
};

class SerialCheckIn : public serwire::Suite<demo> {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_checkin_"));
        const std::string d = demo->dir();
        // The samples take the numbers before the demo's serial title.
        const long samples = WIRE_SERIAL_TITLE - 1;
        SERIAL = samples + 1;
        CHK = SERIAL + 1;
        MANY = SERIAL + 2;
        SIXTY = SERIAL + 3;
        ALLIN = SERIAL + 4;
        ONE = SERIAL + 5;
        {
            std::ofstream clock(d + "/clock.txt");
            clock << TODAY << " 1000\n";
            std::ofstream titles(d + "/records/serial_titles.txt", std::ios::app);
            titles << "\n245 00 $a Check-in review\n\n245 00 $a Many issues\n\n245 00 $a Sixty "
                      "issues\n\n245 00 $a All in\n\n245 00 $a Solitary review\n";
            // Subscriptions 4 to 7 of the check-in title, 8 of the title of 45 issues.
            std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
            subs << "\nBIB " << nine(CHK) << "\nSEQ 1\nVEN 000000001\nSUB ZB\n104 20040101\n"
                 << "120 Y\n124 Check the supplement\n";
            subs << "\nBIB " << nine(CHK) << "\nSEQ 2\nVEN 000000001\nSUB ZB\n104 20040101\n";
            subs << "\nBIB " << nine(CHK) << "\nSEQ 3\nVEN 000000002\nSUB ZB\n104 20040101\n120 Y\n";
            subs << "\nBIB " << nine(CHK) << "\nSEQ 4\nVEN 000000001\nSUB ZB\n104 20040101\n";
            subs << "\nBIB " << nine(MANY) << "\nSEQ 1\nSUB ZB\n104 20040101\n";
            // 9: a fifth copy of the check-in title that ended in 2020
            subs << "\nBIB " << nine(CHK) << "\nSEQ 5\nVEN 000000001\nSUB ZB\n104 20040101\n"
                 << "105 20201231\n";
            // Routing lists 4 to 7, one per subscription; list 4 has three members.
            std::ofstream lists(d + "/records/routing_lists.txt", std::ios::app);
            lists << "\nABO    $L 000000004 $s 1\n100 Lending list\n102 AC\n103 07\n"
                     "BEN    $L 000000003\nSUB ZB\n";
            lists << "\nABO    $L 000000005 $s 1\n100 Marking list\n102 AC\nBEN    $L 000000002\n"
                     "SUB ZB\n";
            lists << "\nABO    $L 000000006 $s 1\n100 Closed list\n102 CL\n103 07\n"
                     "BEN    $L 000000001\nSUB ZB\n";
            lists << "\nABO    $L 000000007 $s 1\n100 Nobody's list\n102 AC\n103 03\n"
                     "BEN    $L 000000999\nSUB ZB\n";
            std::ofstream members(d + "/records/routing_members.txt", std::ios::app);
            for (int k = 1; k <= 3; ++k)
                members << "\nBOR    $L " << nine(k) << "\nRTL    $L 000000004\nSUB ZB\n100 " << k
                        << "\n";
            std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
            for (const Issue &i : ISSUES) {
                items << "\nBIB " << nine(CHK) << "\nABO    $L " << nine(i.subscription + 3)
                      << "\nSUB " << i.sub << "\nSTA 02\nA97 02\nA27 20260301\n125 v." << i.volume
                      << " no." << i.number << "\nA82 " << i.volume << "\nA70 " << i.number
                      << "\nA73 2026" << (i.volume < 10 ? "0" : "") << i.volume << "01\n";
                if (i.barcode[0] != 0) items << "BAR " << i.barcode << "\n120 " << i.barcode << "\n";
                if (i.arrived[0] != 0) items << "A02    $b " << i.arrived << "\n";
                if (i.volume == 5) items << "A98    $c Old note\nA71 First run\n";
            }
            for (int k = 1; k <= 60; ++k) {
                items << "\nBIB " << nine(SIXTY) << "\nSUB ZB\nSTA 02\n125 no." << k << "\n";
                // 3 to 58: 3 March to 27 April, one a day; 1, 2, 59, 60 undated, so that an
                // undated item ends the list whichever way it runs.
                const int day = k <= 31 ? k : k - 31;
                if (k > 2 && k <= 58)
                    items << "A73 2026" << (k <= 31 ? "03" : "04") << (day < 10 ? "0" : "") << day
                          << "\n";
            }
            for (int k = 1; k <= 2; ++k)
                items << "\nBIB " << nine(ALLIN) << "\nSUB ZB\n125 no." << k
                      << "\nA73 20260101\nA02    $b 20260105\n";
            items << "\nBIB " << nine(ONE) << "\nSUB ZB\nBAR ONE-1\n120 ONE-1\n125 no.1\n";
            for (int k = 1; k <= 45; ++k)
                items << "\nBIB " << nine(MANY) << "\nABO    $L 000000008\nSUB ZB\nSTA 02\n125 no."
                      << k << "\nA82 " << k << "\n";
        }
        // A clerk of the acquisitions group without the right to act for other sublibraries.
        {
            std::ifstream in(d + "/tables/users.tab");
            std::string line, hash;
            while (std::getline(in, line))
                if (line.rfind("ACQ ", 0) == 0) hash = line.substr(line.find('$'));
            ASSERT_FALSE(hash.empty());
            std::ofstream out(d + "/tables/users.tab", std::ios::app);
            out << "CLERK     30000" << "10000110100000000000000000000000" << hash << "\n";
        }
        // The title's label form is left out, so that "DOC" finds none.
        {
            std::ifstream in(d + "/dict/appl_form.ad");
            std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string line = "FORM=DISPLAY,NAME=BARINFO,POOL=L,FILE=BIB,";
            const size_t at = form.find(line);
            ASSERT_NE(at, std::string::npos);
            form.insert(at, "* ");
            std::ofstream out(d + "/dict/appl_form.ad");
            out << form;
        }
        ASSERT_TRUE(serwire::start(demo, KV_SERVER_PROGRAM));
    }
protected:
    Answer send(const std::string &code, const std::string &action, const std::string &body,
                const WireLogin &who = ACQ) {
        return serwire::call(client_, who, code, action, body);
    }

    // C0309 from this process's static structure: fill sets the table (for "PUT" over what
    // "GET" read), the reply is read back into it; printfile and the arrival lines are returned.
    struct CheckInReply {
        Answer a;
        std::string printfile;
        int lines = 0;
        std::string list;
    };
    CheckInReply checkIn(const char *action, long sequence,
                         const std::function<void(C0309Message *)> &fill, const WireLogin &who = ACQ,
                         bool header = false) {
        FixedField *rows = IFC_GetFixC0309();
        C0309Message *m = IFC_GetReqC0309();
        // As the check-in screen does, PUT sends the table that GET filled, with the changes.
        if (std::strcmp(action, "PUT") == 0)
            checkIn("GET", sequence, [](C0309Message *) {}, who);
        else
            FIX_ClearAll(rows);
        m->doc_number = static_cast<int32_t>(CHK);
        m->item_sequence = static_cast<int32_t>(sequence);
        fill(m);
        std::string table(4000, ' ');
        char *cursor = table.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, rows);
        table.resize(static_cast<size_t>(length));
        std::string body = "00" + std::string(200, ' ') + table + "0000" +
                           std::string(50000, ' ') + (header ? "Y" : "N");
        CheckInReply r;
        r.a = send("C0309", action, body, who);
        FIX_ClearAll(rows);
        if (r.a.body.size() < 202 + table.size() + 4) return r;
        r.printfile = trim(r.a.body.substr(2, 100));
        int32_t remaining = static_cast<int32_t>(table.size());
        const char *in = r.a.body.data() + 202;
        FIX_ReadIFC(remaining, in, rows);
        const size_t at = 202 + table.size();
        r.lines = std::atoi(r.a.body.substr(at, 4).c_str());
        r.list = r.a.body.substr(at + 4);
        return r;
    }
    CheckInReply get(long sequence) {
        return checkIn("GET", sequence, [](C0309Message *) {});
    }

    // The text of a print file named in a reply (relative names are the Server's, from run/).
    std::string printed(const std::string &name) {
        std::string path = name;
        if (path.rfind("../", 0) == 0) path = demo->dir() + "/" + path.substr(3);
        else if (!path.empty() && path[0] != '/') path = demo->dir() + "/run/" + path;
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Entries of the subscription's log (C0525 "C"): its total.
    int logEntries(int copy) {
        std::string body = "C" + nine(CHK) + "0000" + std::to_string(copy) + "000" +
                           std::string(15, '0') + std::string(100, ' ') + "000000000000" + "0000";
        Answer a = send("C0525", "", body);
        EXPECT_EQ(a.code, 0) << a.text;
        return a.body.size() >= 155 ? std::atoi(a.body.substr(149, 6).c_str()) : -1;
    }

    // C0306: the sequences of the reply, without the closing "000000".
    struct GroupReply {
        Answer a;
        std::string printfile;
        std::vector<long> sequences;
        bool closed = false;
    };
    GroupReply group(const char *action, long sequence, const char *mode = "") {
        std::string body = "00" + std::string(200, ' ') + pad(mode, 20) + nine(CHK) +
                           six(sequence) + "0000" + std::string(50000, ' ') + " ";
        GroupReply g;
        g.a = send("C0306", action, body);
        if (g.a.body.size() < 50242) return g;
        g.printfile = trim(g.a.body.substr(2, 100));
        for (size_t at = 50242; at + 6 <= g.a.body.size(); at += 6) {
            long n = std::atol(g.a.body.substr(at, 6).c_str());
            if (n == 0) {
                g.closed = true;
                break;
            }
            g.sequences.push_back(n);
        }
        return g;
    }

    friend Answer issueGroup(SerialCheckIn *t, const char *action, long title, long sequence,
                             const std::function<void(C0307Message *)> &fill,
                             const WireLogin &who);
};

// C0307 over this process's static structure; the reply's table read back into it.
Answer issueGroup(SerialCheckIn *t, const char *action, long title, long sequence,
                  const std::function<void(C0307Message *)> &fill, const WireLogin &who = ACQ) {
    FixedField *rows = IFC_GetFixC0307();
    C0307Message *m = IFC_GetReqC0307();
    FIX_ClearAll(rows);
    fill(m);
    std::string table(2000, ' ');
    char *cursor = table.data();
    int32_t length = 0;
    FIX_WriteIFC(length, cursor, rows);
    table.resize(static_cast<size_t>(length));
    std::string body = pad("", 20) + nine(title) + six(sequence) + "0000" +
                       std::string(50000, ' ') + " " + std::string(2000, ' ') + "  " + table;
    Answer a = t->send("C0307", action, body, who);
    FIX_ClearAll(rows);
    constexpr size_t AT = 20 + 9 + 6 + 4 + 50000 + 1 + 2000 + 2;
    if (a.body.size() >= AT + table.size()) {
        int32_t remaining = static_cast<int32_t>(table.size());
        const char *in = a.body.data() + AT;
        FIX_ReadIFC(remaining, in, rows);
    }
    return a;
}

int count(const std::string &text, const std::string &word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

TEST_F(SerialCheckIn, ShowSerialCheckInAndAuto) {
    // GET: today's date for an item without one, the subscription's note for an empty note.
    CheckInReply r = get(1);
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    C0309Message *m = IFC_GetReqC0309();
    EXPECT_STREQ(m->fa02_b, TODAY);
    EXPECT_STREQ(m->fa98_c, "Check the supplement");
    EXPECT_STREQ(m->barcode, "CHK-0001");
    EXPECT_STREQ(m->f125, "v.1 no.1");
    r = get(4); // arrived before; a subscription without a note
    EXPECT_STREQ(m->fa02_b, "20251224");
    EXPECT_STREQ(m->fa98_c, "");
    EXPECT_EQ(get(99).a.control, 457);

    // AUTO on an item with an arrival date keeps it; a closed list gives no routing, the
    // subscription's "120" Y the item slip.
    r = checkIn("AUTO", 4, [](C0309Message *) {});
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    EXPECT_STREQ(m->fa02_b, "20251224");
    EXPECT_STREQ(m->fa97, "");
    std::string slip = printed(r.printfile);
    EXPECT_EQ(count(slip, "Issue v.1 no.4"), 1) << r.printfile << ": " << slip;
    EXPECT_EQ(count(slip, "Routing list"), 0) << slip;
    EXPECT_EQ(logEntries(3), 1);

    // AUTO on an item without a date checks it in today; the marking route sets "05" and
    // prints its slip (no item slip for this subscription).
    r = checkIn("AUTO", 3, [](C0309Message *) {}, ACQ, true);
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    std::vector<std::string> lines = entries(r.list);
    EXPECT_EQ(r.lines, 2); // heading and the item's line
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("v.1 no.3"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("15.03.2026"), std::string::npos) << lines[1];  // today, as the list shows it
    slip = printed(r.printfile);
    EXPECT_EQ(count(slip, "Routing list Marking list"), 1) << slip;
    EXPECT_EQ(count(slip, "Issue "), 0) << slip;
    r = get(3);
    EXPECT_STREQ(m->fa02_b, TODAY);
    EXPECT_STREQ(m->fa97, "05");

    // A note sent is kept; an empty one takes the default; the arrival date sent is written.
    r = checkIn("PUT", 9, [](C0309Message *p) {
        std::strcpy(p->fa02_b, "20260310");
        std::strcpy(p->fa98_c, "Torn cover");
        std::strcpy(p->sub_library, "ZB");
    });
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    r = get(9);
    EXPECT_STREQ(m->fa02_b, "20260310");
    EXPECT_STREQ(m->fa98_c, "Torn cover");
    EXPECT_STREQ(m->fa97, "05"); // the marking route of its subscription

    // CHECK-FLAG without [Acquisition] VendorArrival: blank; the item's fields stay unread.
    r = checkIn("CHECK-FLAG", 0, [](C0309Message *) {});
    EXPECT_EQ(r.a.code, 0) << r.a.text;
    EXPECT_STREQ(m->arrival_flag, "");

    // UNARRIVE: the arrival goes, the status is "02" again; a second time 105.
    r = checkIn("UNARRIVE", 4, [](C0309Message *) {});
    EXPECT_EQ(r.a.code, 0) << r.a.text;
    r = get(4);
    EXPECT_STREQ(m->fa02_b, TODAY); // no date stored: the screen proposes today
    EXPECT_STREQ(m->fa97, "02");
    EXPECT_EQ(checkIn("UNARRIVE", 4, [](C0309Message *) {}).a.control, 105);

    // LABELS: the item slip alone.
    r = checkIn("LABELS", 1, [](C0309Message *) {});
    EXPECT_EQ(r.a.code, 0) << r.a.text;
    EXPECT_EQ(count(printed(r.printfile), "Issue v.1 no.1"), 1);
}

TEST_F(SerialCheckIn, RefusalsAndWarnings) {
    C0309Message *m = IFC_GetReqC0309();
    // Another sublibrary for a clerk without the right: -129, the item stays, no log entry.
    const int before = logEntries(1);
    CheckInReply r = checkIn("PUT", 6, [](C0309Message *p) {
        std::strcpy(p->fa02_b, TODAY);
        std::strcpy(p->sub_library, "QQ");
    }, CLERK);
    EXPECT_EQ(r.a.control, 129) << r.a.text;
    ASSERT_EQ(entries(r.list).size(), 1u); // the arrival line with the message
    EXPECT_NE(r.list.find("Permission denied"), std::string::npos) << r.list;
    // The item's own sublibrary is the clerk's, but the one sent is not.
    r = checkIn("PUT", 2, [](C0309Message *p) {
        std::strcpy(p->fa02_b, TODAY);
        std::strcpy(p->barcode, "CHK-0002");
        std::strcpy(p->sub_library, "QQ");
    }, CLERK);
    EXPECT_EQ(r.a.control, 129) << r.a.text;
    EXPECT_EQ(logEntries(1), before);
    get(6);
    EXPECT_STREQ(m->fa02_b, TODAY); // proposed, not stored
    EXPECT_STREQ(m->fa97, "02");

    // No barcode for an item that a route lends: warning 102 on field 4, nothing written.
    r = checkIn("PUT", 2, [](C0309Message *p) {
        std::strcpy(p->fa02_b, TODAY);
        std::strcpy(p->sub_library, "ZB");
    });
    EXPECT_EQ(r.a.code, 20) << r.a.text;
    EXPECT_EQ(r.a.control, 4);
    EXPECT_NE(r.a.text.find("barcode"), std::string::npos) << r.a.text;
    EXPECT_EQ(logEntries(1), before);
    get(2);
    EXPECT_STREQ(m->fa97, "02");

    // The route's patron does not exist: 118, the arrival and the item slip stay.
    r = checkIn("AUTO", 5, [](C0309Message *) {});
    EXPECT_EQ(r.a.control, 118) << r.a.text;
    EXPECT_EQ(logEntries(4), 1);
    get(5);
    EXPECT_STREQ(m->fa02_b, TODAY);
    EXPECT_STREQ(m->fa97, "");
}

TEST_F(SerialCheckIn, IssueGroupsAndVendorNames) {
    // Items 7 and 8 are one issue, both arrived.
    GroupReply g = group("KEYS-U", 7);
    EXPECT_EQ(g.a.code, 0) << g.a.text;
    EXPECT_TRUE(g.closed);
    EXPECT_TRUE(g.sequences.empty());
    // The sequences come in the order of the title's item list.
    auto sorted = [](std::vector<long> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    g = group("KEYS", 7);
    EXPECT_EQ(sorted(g.sequences), (std::vector<long>{7, 8}));
    EXPECT_EQ(sorted(group("KEYS-A", 8).sequences), (std::vector<long>{7, 8}));
    // By vendor ("SUBLIB") the two copies' vendors part them.
    EXPECT_EQ(group("KEYS", 8, "SUBLIB").sequences, (std::vector<long>{8}));
    g = group("LABELS", 7);
    EXPECT_EQ(g.a.code, 0) << g.a.text;
    std::string slips = printed(g.printfile);
    EXPECT_EQ(count(slips, "Issue v.2 no.1"), 2) << slips;
    g = group("UNARRIVE", 7);
    EXPECT_EQ(g.a.code, 0) << g.a.text;
    EXPECT_EQ(sorted(group("KEYS-U", 7).sequences), (std::vector<long>{7, 8}));
    EXPECT_TRUE(group("KEYS-A", 7).sequences.empty());

    // C0302: 45 issues, 40 lines from start 1 in the order of the title's item list (the
    // newest first), the line of item 43; then the last five.
    auto groups = [&](long title, long sequence, int start, const char *mode) {
        return send("C0302", "", nine(title) + six(sequence) + pad("", 20) + pad(mode, 20) +
                                     six(0) + six(start));
    };
    Answer a = groups(MANY, 43, 1, "");
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 77u);
    EXPECT_EQ(a.body.substr(55, 6), "000003");
    EXPECT_EQ(a.body.substr(67, 10), "0040000045");
    std::vector<std::string> lines = entries(a.body.substr(77));
    ASSERT_EQ(lines.size(), 41u); // heading and 40 groups
    // the key of kind "d": title, first sequence, no vendor word, 1 item, 0 arrived
    EXPECT_NE(lines[1].find(nine(MANY) + "000045" + std::string(20, ' ') + nine(1) + nine(0)),
              std::string::npos)
        << lines[1];
    a = groups(MANY, 0, 41, "");
    EXPECT_EQ(a.body.substr(55, 6), "000001");
    EXPECT_EQ(a.body.substr(67, 10), "0005000045");
    // By vendor on the check-in title: items 7 and 8 are two groups with the vendor's name.
    a = groups(CHK, 8, 0, "SUBLIB");
    ASSERT_EQ(a.code, 0) << a.text;
    lines = entries(a.body.substr(77));
    EXPECT_NE(a.body.find("Zeta Media"), std::string::npos);
    EXPECT_NE(a.body.find("SUBLIB"), std::string::npos);

    // C0345: the vendor's name; an unknown code is its own name.
    for (auto row : std::vector<std::pair<std::string, std::string>>{
             {"V-ALPHA", "Alpha Books"}, {"V-NONE", "V-NONE"}}) {
        Answer v = send("C0345", "", pad(row.first, 20) + "ABCDE");
        EXPECT_EQ(v.code, 0) << v.text;
        ASSERT_EQ(v.body.size(), 255u);
        EXPECT_EQ(trim(v.body.substr(25, 200)), row.second);
        EXPECT_EQ(trim(v.body.substr(225, 30)), "ABCDE");
    }
}


TEST_F(SerialCheckIn, SerialItems) {
    auto items = [&](long title, const char *action, long sequence, int start) {
        return send("C0308", action, nine(title) + six(sequence) + "00000" + "000" +
                                         std::string(1000, ' ') + pad("", 20) + six(0) + six(start));
    };
    // C0308 reply: the request's fields (1055), no_lines, total_no_lines, the list.
    auto figures = [](const Answer &a) { return a.body.size() >= 1065 ? a.body.substr(1055, 10) : ""; };
    auto lineNo = [](const Answer &a) { return a.body.size() >= 1055 ? a.body.substr(1043, 6) : ""; };

    // Sixty items: 40 lines, total 60; the nearest expected date is that of item 15 (today),
    // the undated items 1, 2, 59 and 60 skipped.
    Answer a = items(SIXTY, "", 0, 0);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(figures(a), "0040000060");
    std::vector<std::string> lines = entries(a.body.substr(1065));
    ASSERT_EQ(lines.size(), 41u);
    // the key of kind "a": title, sequence, copy 0, "000", not arrived
    const bool newestFirst = lines[1].find(nine(SIXTY) + six(60) + "00000000 ") != std::string::npos;
    EXPECT_TRUE(newestFirst || lines[1].find(nine(SIXTY) + six(1) + "00000000 ") != std::string::npos)
        << lines[1];
    EXPECT_EQ(lineNo(a), six(newestFirst ? 46 : 15));
    a = items(SIXTY, "EXPECTED", 3, 41);
    EXPECT_EQ(figures(a), "0020000060");
    EXPECT_EQ(lineNo(a), six(newestFirst ? 58 : 3));
    // All arrived: no lines, line 1.
    a = items(ALLIN, "EXPECTED", 0, 0);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(figures(a), "0000000000");
    EXPECT_EQ(lineNo(a), "000001");
    EXPECT_EQ(figures(items(ALLIN, "", 0, 0)), "0002000002");

    // C0307 GET shows one item; REPLACE with no row selected rewrites the group unchanged.
    C0307Message *m = IFC_GetReqC0307();
    Answer g = issueGroup(this, "GET", CHK, 11, [](C0307Message *) {});
    ASSERT_EQ(g.code, 0) << g.text;
    EXPECT_STREQ(m->fa98_c, "Old note");
    EXPECT_STREQ(m->f125, "v.5 no.1");
    g = issueGroup(this, "REPLACE", CHK, 11, [](C0307Message *p) {
        std::strcpy(p->fa98_c, "");
        std::strcpy(p->f125, "changed");
    });
    EXPECT_EQ(g.code, 0) << g.text;
    for (long seq : {11L, 12L}) {
        issueGroup(this, "GET", CHK, seq, [](C0307Message *) {});
        EXPECT_STREQ(m->fa98_c, "Old note") << seq;
        EXPECT_STREQ(m->f125, "v.5 no.1") << seq;
    }
    // The note row selected and empty removes the note of both; a selected A71 is written.
    g = issueGroup(this, "REPLACE", CHK, 12, [](C0307Message *p) {
        std::strcpy(p->spare_36, "Y");
        std::strcpy(p->fa71, "Second run");
        std::strcpy(p->spare_34, "Y");
    });
    EXPECT_EQ(g.code, 0) << g.text;
    for (long seq : {11L, 12L}) {
        issueGroup(this, "GET", CHK, seq, [](C0307Message *) {});
        EXPECT_STREQ(m->fa98_c, "") << seq;
        EXPECT_STREQ(m->fa71, "Second run") << seq;
        EXPECT_STREQ(m->f125, "v.5 no.1") << seq;
    }

    // DELETE: an issue lent on its route is refused and keeps its loan; a routing mark's
    // loan-file entry goes with its item.
    CheckInReply r = checkIn("PUT", 10, [](C0309Message *p) {
        std::strcpy(p->barcode, "CHK-0010");
        std::strcpy(p->sub_library, "ZB");
    });
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    g = issueGroup(this, "DELETE", CHK, 10, [](C0307Message *) {});
    EXPECT_EQ(g.control, 116) << g.text;
    EXPECT_EQ(get(10).a.code, 0);
    r = checkIn("AUTO", 13, [](C0309Message *) {});
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    get(13);
    EXPECT_STREQ(IFC_GetReqC0309()->fa97, "05");
    g = issueGroup(this, "DELETE", CHK, 13, [](C0307Message *) {});
    EXPECT_EQ(g.code, 0) << g.control << " " << g.text;
    EXPECT_EQ(get(13).a.control, 457);

    // NEW: one item for each of the four subscriptions valid on 1 April 2026 (not copy 5).
    const int before = std::atoi(figures(items(CHK, "", 0, 0)).substr(4).c_str());
    g = issueGroup(this, "NEW", CHK, 0, [](C0307Message *p) {
        std::strcpy(p->f125, "v.9 no.1");
        std::strcpy(p->spare_2, "Y");
        std::strcpy(p->fa82, "9");
        std::strcpy(p->spare_4, "Y");
        std::strcpy(p->fa70, "1");
        std::strcpy(p->spare_6, "Y");
        std::strcpy(p->fa72, "20260401");
        std::strcpy(p->spare_32, "Y");
    });
    EXPECT_EQ(g.code, 0) << g.text;
    a = items(CHK, "", 0, 0);
    EXPECT_EQ(std::atoi(figures(a).substr(4).c_str()), before + 4);
    EXPECT_EQ(count(a.body, "v.9 no.1"), 4);

    // C0335: one hit gives the title (and the item of an items' index); several a stored set.
    auto find = [&](const char *index, const char *value) {
        return send("C0335", "", pad(value, 200) + pad(index, 20));
    };
    a = find("WTI", "solitary");
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_EQ(a.body.size(), 247u);
    EXPECT_EQ(a.body.substr(220, 15), nine(ONE) + six(1));
    EXPECT_EQ(a.body.substr(235, 1), " ");
    a = find("WTI", "review");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(220, 15), nine(0) + six(0));
    EXPECT_EQ(a.body.substr(235, 6), "YL-BIB");
    EXPECT_GT(std::atoi(a.body.substr(241, 6).c_str()), 0);
    EXPECT_EQ(find("WTI", "nothing-like-it").control, 457);
    // An index the file does not have, and a value that is query text, find nothing else.
    EXPECT_EQ(find("NOPE", "review").control, 119);
    EXPECT_EQ(find("WTI", "solitary OR review").control, 457);

    // C0339: "DOC" without the title's label form: empty and no error; "ITEM" the item's.
    auto label = [&](const char *action, long title, long sequence) {
        return send("C0339", action, nine(title) + six(sequence) + "00000" + "000");
    };
    a = label("DOC", CHK, 0);
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_EQ(a.body.size(), 424u);
    EXPECT_EQ(trim(a.body.substr(224)), "");
    a = label("ITEM", CHK, 1);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(trim(a.body.substr(224)), "v.1 no.1 CHK-0001");
}

// Runs last: the routing loan of the lending list is read from the pool once the Server stops.
TEST_F(SerialCheckIn, RoutingLoanOfThreeMembers) {
    const int before = logEntries(1);
    CheckInReply r = checkIn("PUT", 1, [](C0309Message *p) {
        std::strcpy(p->fa02_b, TODAY);
        std::strcpy(p->barcode, "CHK-0001");
        std::strcpy(p->sub_library, "ZB");
    });
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    EXPECT_EQ(logEntries(1), before + 1);
    // The item slip and the routing slip in one print file, one after the other.
    std::string slip = printed(r.printfile);
    const size_t item = slip.find("Issue v.1 no.1"), route = slip.find("Routing list Lending list");
    EXPECT_NE(item, std::string::npos) << slip;
    EXPECT_NE(route, std::string::npos) << slip;
    EXPECT_LT(item, route);
    get(1);
    EXPECT_STREQ(IFC_GetReqC0309()->fa97, "");

    demo->server.stop(SIGTERM);
    stopped = true;
    ASSERT_EQ(demo->open("L-BIB"), 0);
    uint32_t id = 0;
    ASSERT_EQ(UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(CHK), 1, &id), 0);
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    Record loan{};
    ASSERT_EQ(UTL_ReadRecord(id, &loan), 0);
    char text[64] = "";
    RCS_Get(&loan, "RTL$L", text, 20);
    EXPECT_EQ(std::atol(text), 4);
    text[0] = 0;
    RCS_Get(&loan, "BOR$L", text, 20);
    EXPECT_EQ(std::atol(text), 3);
    text[0] = 0;
    RCS_Get(&loan, "103", text, 20);
    // 15 March + 7 days x 3 members is Sunday 5 April, a closed day: the next open day
    EXPECT_STREQ(text, "20260406");
    REC_Free(&loan);
}

} // namespace
