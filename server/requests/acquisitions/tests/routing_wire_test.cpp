// Routing lists over the wire, as a serials assistant keeps them and sends issues round: the
// real Server on the demo pool with a routing title whose first copy routes over a lending
// list, a closed list, a second lending list and a list that only marks; a second copy whose
// lists and members are kept; a third copy whose lists are reordered; a title of fifty routing
// lists over two copies. Today is 15 March 2026 by the test clock. The routing loan and the
// deleted members are read from the pool once the Server has stopped; each test has a pool
// of its own.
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
#include "server/codecs/gen/routing.h"
#include "server/codecs/gen/serial.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/ifc.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/requests/acquisitions/tests/serial_wire.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"

namespace {

DemoRuntime *demo = nullptr;
using serwire::as;
using serwire::entries;
using serwire::nine;
using serwire::num;
using serwire::pad;
using serwire::trim;

const WireLogin ACQ = as("ACQ", "DEMO-ACQ");
const WireLogin ADMIN = as("SYS", "DEMO-ADMIN"); // the demo pool lets only groups 0 to 2 delete

long RT = 0;    // the routing title
long FIFTY = 0; // fifty routing lists
long LIFE = 0;  // predicted issues that arrive and go round, or are claimed
const char *TODAY = "20260315";

using serwire::Answer;

// Routing lists of the pool (record number, subscription, sequence, name, status, days,
// patron); the demo's three come first.
struct List {
    int id, subscription, sequence;
    std::string name, status, days;
    int patron;
};
std::vector<List> LISTS;
// Members: patron, list, place.
struct Member {
    int patron, list, place;
};
const Member MEMBERS[] = {
    {2, 4, 1},                                   // 4..6: the route's lending lists
    {4, 6, 1}, {5, 6, 2},
    {1, 8, 1}, {2, 8, 2}, {3, 8, 3}, {6, 8, 4}, // 7..10: Alpha
    {6, 10, 1},                                  // 11: Gamma
    {4, 11, 1}, {5, 11, 2},                      // 12, 13: the list that is deleted
    {4, 65, 1},                                  // 14: the first list of the issue's life
};

// Each test has a runtime of its own: a test that changes lists and members, or stops the
// Server to read the pool, leaves nothing to the next.
class SerialRouting : public serwire::Suite<demo> {
public:
    static void TearDownTestSuite() {}
    static void makeRuntime() {
        stopped = false;
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_routing_"));
        const std::string d = demo->dir();
        // The samples take the numbers before the demo's serial title.
        const long samples = WIRE_SERIAL_TITLE - 1;
        RT = samples + 2; // after the demo's serial title
        FIFTY = samples + 3;
        LIFE = samples + 4;
        LISTS = {
            {4, 4, 1, "First", "AC", "01", 3},   {5, 4, 2, "Closed", "CL", "05", 2},
            {6, 4, 3, "Second", "AC", "02", 3},  {7, 4, 4, "Marking", "AC", "00", 1},
            {8, 5, 1, "Alpha", "AC", "07", 2},   {9, 5, 2, "Beta", "AC", "07", 3},
            {10, 5, 3, "Gamma", "AC", "07", 2},  {11, 5, 4, "Doomed", "AC", "07", 3},
            {12, 6, 1, "One", "AC", "07", 1},    {13, 6, 2, "Two", "AC", "07", 1},
            {14, 6, 3, "Three", "AC", "07", 1},
        };
        for (int k = 1; k <= 50; ++k)
            LISTS.push_back({14 + k, k <= 30 ? 7 : 8, k <= 30 ? k : k - 30,
                             "Fifty " + std::to_string(k), "AC", "07", 1});
        LISTS.push_back({65, 10, 1, "Life one", "AC", "01", 3});
        LISTS.push_back({66, 10, 2, "Life two", "AC", "02", 3});
        {
            std::ofstream clock(d + "/clock.txt");
            clock << TODAY << " 1000\n";
            std::ofstream titles(d + "/records/serial_titles.txt", std::ios::app);
            titles << "\n245 00 $a Routing review\n\n245 00 $a Fifty readers\n"
                   << "\n245 00 $a Life review\n"
                   << "853 20 $8 1 $a v.^ $b no.^ $i (year) $j (month) $u 12 $v r $w m\n"
                   << "863 40 $3 20260301 $8 1.1 $9 1 $a 1 $b 3 $i 2026 $j 03\n";
            // The life title's vendor (the fourth) takes claims by mail.
            std::ofstream vendors(d + "/records/vendors.txt", std::ios::app);
            vendors << "\nCOD V-MAIL\nNAM Mail Books\n104 AC\n212    $b EMAIL\n";
            std::ofstream addresses(d + "/records/vendor_addresses.txt");
            addresses << "311    $h orders@alpha.invalid\n\n311    $h orders@zeta.invalid\n\n"
                      << "311    $h orders@bet.invalid\n\n312    $h claims@mail.invalid\n";
            std::ofstream patrons(d + "/records/patrons.txt", std::ios::app);
            for (int k = 4; k <= 6; ++k)
                patrons << "\nID  2000100000000" << k << "\nNAM 1  $a Reader $b " << k
                        << "\n102 Reader\nTYP 01\nSUB ZB\n";
            // Subscriptions 4 to 6 of the routing title, 7 and 8 of the title of fifty lists, 9
            // the routing title's fourth copy, without routing lists.
            std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
            for (int k = 1; k <= 3; ++k)
                subs << "\nBIB " << nine(RT) << "\nSEQ " << k
                     << "\nVEN 000000001\nSUB ZB\n104 20040101\n";
            for (int k = 1; k <= 2; ++k)
                subs << "\nBIB " << nine(FIFTY) << "\nSEQ " << k
                     << "\nVEN 000000001\nSUB ZB\n104 20040101\n";
            subs << "\nBIB " << nine(RT) << "\nSEQ 4\nVEN 000000001\nSUB ZB\n104 20040101\n";
            // 10: the life title's copy, claimed after 14, 10 and 7 days.
            subs << "\nBIB " << nine(LIFE) << "\nSEQ 1\nVEN 000000004\nSUB ZB\n104 20040101\n"
                 << "150 14\n150 10\n150 07\n";
            std::ofstream lists(d + "/records/routing_lists.txt", std::ios::app);
            for (const List &l : LISTS) {
                lists << "\nABO    $L " << nine(l.subscription) << " $s " << l.sequence << "\n100 "
                      << l.name << "\n102 " << l.status << "\n";
                if (l.days != "00") lists << "103 " << l.days << "\n";
                lists << "BEN    $L " << nine(l.patron) << "\nSUB ZB\n";
            }
            std::ofstream members(d + "/records/routing_members.txt", std::ios::app);
            for (const Member &m : MEMBERS)
                members << "\nBOR    $L " << nine(m.patron) << "\nRTL    $L " << nine(m.list)
                        << "\nSUB ZB\n100 " << num(m.place, 2) << "\n";
            // Items 1 to 3 of the routing title, on the route of its first copy.
            std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
            for (int k = 1; k <= 3; ++k)
                items << "\nBIB " << nine(RT) << "\nABO    $L 000000004\nSUB ZB\nSTA 02\nA97 02\n"
                      << "125 no." << k << "\nA73 20260301\nBAR RT-000" << k << "\n120 RT-000"
                      << k << "\n";
        }
        ASSERT_TRUE(serwire::start(demo, KV_SERVER_PROGRAM));
    }

protected:
    void SetUp() override {
        makeRuntime();
        if (HasFatalFailure()) return;
        Suite::SetUp();
    }
    void TearDown() override {
        client_.close();
        if (demo == nullptr) return;
        demo->remove();
        delete demo;
        demo = nullptr;
    }
    Answer send(const std::string &code, const std::string &action, const std::string &body,
                const WireLogin &who = ACQ) {
        return serwire::call(client_, who, code, action, body);
    }

    // A fixed-field table filled by fill, sent after prefix; the reply's table read back.
    Answer tableCall(const char *code, const char *action, FixedField *rows,
                     const std::string &prefix, const std::function<void()> &fill,
                     const WireLogin &who = ACQ) {
        FIX_ClearAll(rows);
        fill();
        std::string table(20000, ' ');
        char *cursor = table.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, rows);
        table.resize(static_cast<size_t>(length));
        Answer a = send(code, action, prefix + table, who);
        FIX_ClearAll(rows);
        if (a.body.size() >= prefix.size() + table.size()) {
            int32_t remaining = static_cast<int32_t>(table.size());
            const char *in = a.body.data() + prefix.size();
            FIX_ReadIFC(remaining, in, rows);
        }
        return a;
    }
    // C0311 on the routing list of copy and routing sequence of the routing title.
    Answer routingList(const char *action, long copy, long sequence,
                       const std::function<void(C0311Message *)> &fill = {},
                       const WireLogin &who = ACQ) {
        C0311Message *m = IFC_GetReqC0311();
        return tableCall("C0311", action, IFC_GetFixC0311(), "", [&] {
            m->doc_number = static_cast<int32_t>(RT);
            m->copy_sequence = static_cast<int32_t>(copy);
            m->routing_sequence = static_cast<int32_t>(sequence);
            if (fill) fill(m);
        }, who);
    }
    // C0313 on the member of patron of the routing list of copy 2, sequence; order: UPDATE's.
    Answer member(const char *action, long sequence, long patron,
                  const std::function<void(C0313Message *)> &fill = {},
                  const std::vector<long> &order = {}, const WireLogin &who = ACQ) {
        std::string prefix = nine(RT) + num(2, 5) + num(sequence, 2) + num(patron, 12);
        for (int k = 0; k < 100; ++k)
            prefix += num(k < static_cast<int>(order.size()) ? order[static_cast<size_t>(k)] : 0, 12);
        C0313Message *m = IFC_GetReqC0313();
        return tableCall("C0313", action, IFC_GetFixC0313(), prefix, [&] {
            if (fill) fill(m);
        }, who);
    }
    // C0312 of the routing list of copy 2 and sequence: the patrons of the lines in order.
    std::vector<long> members(long sequence, Answer *out = nullptr) {
        Answer a = send("C0312", "GET", nine(RT) + num(2, 5) + num(sequence, 2) + num(0, 4) +
                                            std::string(50000, ' ') + num(0, 4));
        EXPECT_EQ(a.code, 0) << a.control << " " << a.text;
        std::vector<long> patrons;
        if (a.body.size() >= 20) {
            std::vector<std::string> lines = entries(a.body.substr(20));
            EXPECT_EQ(static_cast<size_t>(std::atoi(a.body.substr(16, 4).c_str())), lines.size());
            const std::string key = nine(RT) + num(2, 5) + num(sequence, 2);
            for (const std::string &l : lines) {
                const size_t at = l.find(key);
                if (at != std::string::npos && l.size() >= at + 28 && l[at + 27] == '!')
                    patrons.push_back(std::atol(l.substr(at + 16, 11).c_str()));
            }
        }
        if (out != nullptr) *out = a;
        return patrons;
    }
    Answer sortMembers(long sequence, const std::vector<long> &order) {
        std::string body = nine(RT) + num(2, 5) + num(sequence, 2) + num(0, 4) +
                           std::string(50000, ' ') + num(static_cast<long>(order.size()), 4);
        for (long p : order)
            body += num(p, 12);
        return send("C0312", "SORT", body);
    }
    // C0309 on an item of the routing title: "AUTO" checks it in and starts its route; "GET"
    // reads its process status.
    Answer checkIn(const char *action, long sequence, long title = 0,
                   const std::function<void(C0309Message *)> &fill = {}) {
        FixedField *rows = IFC_GetFixC0309();
        C0309Message *m = IFC_GetReqC0309();
        // As the check-in screen does, PUT sends the table that GET filled, with the changes.
        if (std::strcmp(action, "PUT") == 0)
            checkIn("GET", sequence, title);
        else
            FIX_ClearAll(rows);
        m->doc_number = static_cast<int32_t>(title != 0 ? title : RT);
        m->item_sequence = static_cast<int32_t>(sequence);
        if (fill) fill(m);
        std::string table(4000, ' ');
        char *cursor = table.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, rows);
        table.resize(static_cast<size_t>(length));
        Answer a = send("C0309", action, "00" + std::string(200, ' ') + table + "0000" +
                                             std::string(50000, ' ') + "N");
        FIX_ClearAll(rows);
        if (a.body.size() >= 202 + table.size()) {
            int32_t remaining = static_cast<int32_t>(table.size());
            const char *in = a.body.data() + 202;
            FIX_ReadIFC(remaining, in, rows);
        }
        return a;
    }
    std::string processStatus(long sequence) {
        checkIn("GET", sequence);
        return IFC_GetReqC0309()->fa97;
    }
    // C0318 with the barcode: the reply's print file.
    Answer back(const std::string &barcode, std::string *printfile = nullptr) {
        Answer a = send("C0318", "", "00" + pad("", 100) + pad("ROUTE", 100) + pad(barcode, 30) +
                                         nine(0));
        if (printfile != nullptr && a.body.size() >= 102) *printfile = trim(a.body.substr(2, 100));
        return a;
    }

    // The text of a print file named in a reply (relative names are the Server's, from run/).
    std::string printed(const std::string &name) {
        std::string path = name;
        if (path.rfind("../", 0) == 0) path = demo->dir() + "/" + path.substr(3);
        else if (!path.empty() && path[0] != '/') path = demo->dir() + "/run/" + path;
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void stopServer() {
        demo->server.stop(SIGTERM);
        stopped = true;
        ASSERT_EQ(demo->open("L-BIB"), 0);
    }

};

TEST_F(SerialRouting, ListsOfATitleAndOfASubscription) {
    // C0305: fifty lists over two copies; forty lines, the header counted; the place of the
    // first list of copy 2.
    auto titleLists = [&](long title, long copy, long routing, long start) {
        return send("C0305", "", nine(title) + num(copy, 5) + num(routing, 2) + pad("", 20) +
                                     num(0, 6) + num(start, 6) + num(0, 4));
    };
    Answer a = titleLists(FIFTY, 2, 0, 0);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    ASSERT_GE(a.body.size(), 58u);
    EXPECT_EQ(a.body.substr(36, 6), num(31, 6)); // line_number
    EXPECT_EQ(a.body.substr(42, 6), num(1, 6));  // start 0 counts as 1
    EXPECT_EQ(a.body.substr(48, 4), "0041");
    EXPECT_EQ(a.body.substr(52, 6), num(50, 6));
    std::vector<std::string> lines = entries(a.body.substr(58));
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_NE(lines[1].find(nine(FIFTY) + num(1, 5) + num(1, 2)), std::string::npos) << lines[1];
    a = titleLists(FIFTY, 0, 0, 41);
    EXPECT_EQ(a.body.substr(36, 6), num(1, 6));
    EXPECT_EQ(a.body.substr(48, 4), "0011");
    lines = entries(a.body.substr(58));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_NE(lines[10].find(nine(FIFTY) + num(2, 5) + num(20, 2)), std::string::npos);

    // C0340 GET: every list of copy 1 of the routing title, the place of sequence 3.
    auto subscriptionLists = [&](const char *action, long copy, long routing,
                                 const std::vector<long> &order) {
        std::string body = nine(RT) + num(copy, 5) + num(0, 3) + num(routing, 2) + pad("", 20) +
                           num(0, 6) + num(0, 4) + std::string(50000, ' ') +
                           num(static_cast<long>(order.size()), 3);
        for (long s : order)
            body += num(s, 2);
        return send("C0340", action, body);
    };
    a = subscriptionLists("GET", 1, 3, {});
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    ASSERT_GE(a.body.size(), 49u);
    EXPECT_EQ(a.body.substr(39, 6), num(3, 6));
    EXPECT_EQ(a.body.substr(45, 4), "0005");
    EXPECT_EQ(entries(a.body.substr(49)).size(), 5u);
    EXPECT_EQ(subscriptionLists("GET", 1, 9, {}).body.substr(39, 6), num(1, 6));
    EXPECT_EQ(subscriptionLists("GET", 7, 0, {}).control, 457);

    // C0340 SORT 3, 1, 2 on copy 3: "Three" becomes 1, "One" 2, "Two" 3.
    a = subscriptionLists("SORT", 3, 0, {3, 1, 2});
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    C0311Message *m = IFC_GetReqC0311();
    for (auto row : std::vector<std::pair<long, const char *>>{{1, "Three"}, {2, "One"}, {3, "Two"}}) {
        ASSERT_EQ(routingList("GET", 3, row.first).code, 0) << row.first;
        EXPECT_STREQ(m->f101, row.second) << row.first;
    }
    // A sequence that is not there stops the run after the ones before it.
    a = subscriptionLists("SORT", 3, 0, {2, 7, 1});
    EXPECT_EQ(a.control, 457);
    EXPECT_EQ(routingList("GET", 3, 2).control, 457); // "One" took 1
    routingList("GET", 3, 3);
    EXPECT_STREQ(m->f101, "Two");
}

TEST_F(SerialRouting, OneRoutingList) {
    C0311Message *m = IFC_GetReqC0311();
    // Routing sequence 0 addresses no list; a list that is not there neither.
    EXPECT_EQ(routingList("GET", 2, 0).control, 457);
    EXPECT_EQ(routingList("GET", 2, 9).control, 457);
    EXPECT_EQ(routingList("REPLACE", 2, 9).control, 457);
    Answer a = routingList("GET", 2, 1);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_STREQ(m->f101, "Alpha");
    EXPECT_STREQ(m->f102, "AC");
    EXPECT_EQ(m->f103, 7);
    EXPECT_EQ(m->patron_number, 2);
    EXPECT_EQ(m->routing_sequence, 1);

    // NEW: linked to copy 4 and read back with the sequence it was given.
    a = routingList("NEW", 4, 0, [](C0311Message *p) {
        std::strcpy(p->f101, "Delta");
        std::strcpy(p->f102, "AC");
        p->f103 = 3;
        p->patron_number = 1;
        std::strcpy(p->f105, "New readers");
        std::strcpy(p->spare_5, "carried");
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    const long made = m->routing_sequence;
    EXPECT_EQ(made, 1);
    EXPECT_STREQ(m->f101, "Delta");
    EXPECT_STREQ(m->spare_5, "carried");
    routingList("GET", 4, made);
    EXPECT_STREQ(m->f101, "Delta");
    EXPECT_STREQ(m->f105, "New readers");
    EXPECT_EQ(m->f103, 3);

    // NEW on a copy whose lists came with the demo records: a sequence none of them has.
    a = routingList("NEW", 2, 0, [](C0311Message *p) {
        std::strcpy(p->f101, "Epsilon");
        std::strcpy(p->f102, "AC");
        p->f103 = 2;
        p->patron_number = 1;
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    const long fresh = m->routing_sequence;
    EXPECT_GT(fresh, 1);
    routingList("GET", 2, fresh);
    EXPECT_STREQ(m->f101, "Epsilon");
    routingList("GET", 2, 1);
    EXPECT_STREQ(m->f101, "Alpha") << "the loaded list keeps its own";

    // REPLACE writes the table.
    a = routingList("REPLACE", 4, made, [](C0311Message *p) {
        std::strcpy(p->f101, "Delta two");
        std::strcpy(p->f102, "CL");
        p->f103 = 4;
        p->patron_number = 3;
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    routingList("GET", 4, made);
    EXPECT_STREQ(m->f101, "Delta two");
    EXPECT_STREQ(m->f102, "CL");
    EXPECT_EQ(m->f103, 4);
    EXPECT_EQ(m->patron_number, 3);
    EXPECT_STREQ(m->f105, "");

    // C0320: the slip of a list; without a routing list 114.
    Answer slip = send("C0320", "", "00" + pad("", 100) + pad("ROUTE", 100) + nine(RT) +
                                        num(2, 5) + num(1, 2));
    ASSERT_EQ(slip.code, 0) << slip.control << " " << slip.text;
    ASSERT_GE(slip.body.size(), 102u);
    EXPECT_NE(printed(trim(slip.body.substr(2, 100))).find("Routing list Alpha"), std::string::npos);
    slip = send("C0320", "", "00" + pad("", 100) + pad("ROUTE", 100) + nine(RT) + num(2, 5) +
                                 num(0, 2));
    EXPECT_EQ(slip.control, 114);
}

TEST_F(SerialRouting, MembersOfAList) {
    // GET: by place; the header line counted.
    Answer a;
    EXPECT_EQ(members(1, &a), (std::vector<long>{1, 2, 3, 6}));
    EXPECT_EQ(a.body.substr(16, 4), "0005");
    // SORT: 3, 1, 2, 6.
    a = sortMembers(1, {3, 1, 2, 6});
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(members(1), (std::vector<long>{3, 1, 2, 6}));
    // A patron who is not a member stops the run; the one before it is renumbered.
    a = sortMembers(1, {2, 5, 3});
    EXPECT_EQ(a.control, 457);
    C0313Message *m = IFC_GetReqC0313();
    ASSERT_EQ(member("GET", 1, 2).code, 0);
    EXPECT_EQ(m->f101, 1);
    ASSERT_EQ(member("GET", 1, 3).code, 0);
    EXPECT_EQ(m->f101, 1);
    EXPECT_EQ(m->patron_number, 3);

    // C0313 on Beta, which has no members: NEW, MODIFY, UPDATE, DELETE.
    EXPECT_EQ(member("GET", 2, 4).control, 457);
    a = member("NEW", 2, 4, [](C0313Message *p) { p->f101 = 1; });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    a = member("NEW", 2, 0, [](C0313Message *p) {
        p->patron_number = 5;
        p->f101 = 2;
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(members(2), (std::vector<long>{4, 5}));
    a = member("MODIFY", 2, 5, [](C0313Message *p) {
        p->patron_number = 5;
        p->f101 = 2;
        p->f102 = 9;
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    member("GET", 2, 5);
    EXPECT_EQ(m->f102, 9);
    a = member("UPDATE", 2, 0, {}, {5, 4});
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(members(2), (std::vector<long>{5, 4}));
    member("GET", 2, 4);
    EXPECT_EQ(m->f101, 2);
    a = member("DELETE", 2, 4, {}, {}, ADMIN);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(members(2), (std::vector<long>{5}));
    EXPECT_EQ(member("GET", 2, 4).control, 457);
    // Without a routing list: 114.
    EXPECT_EQ(member("GET", 0, 5).control, 114);
    EXPECT_EQ(member("NEW", 0, 5).control, 114);
}

TEST_F(SerialRouting, DroppingAPatron) {
    auto drop = [&](long patron) { return send("C0327", "", num(patron, 12), ADMIN); };
    // Patron 2 holds Alpha and Gamma: 100, and the membership in Alpha stays.
    Answer a = drop(2);
    EXPECT_EQ(a.control, 100) << a.text;
    EXPECT_EQ(members(1), (std::vector<long>{1, 2, 3, 6}));
    // Patron 6 is a plain member of Alpha and Gamma: both memberships go.
    a = drop(6);
    EXPECT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(members(1), (std::vector<long>{1, 2, 3}));
    EXPECT_TRUE(members(3).empty());
}

// Runs last: the routing loan and the deleted members are read from the pool once the Server
// has stopped.
TEST_F(SerialRouting, AnIssueGoesRoundItsRoute) {
    // Checked in: lent on "First" (one member, one day).
    Answer a = checkIn("AUTO", 1);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(processStatus(1), "");
    // Back from "First": the closed list is passed over, "Second" lends it for 2 x 2 days.
    std::string file;
    a = back("RT-0001", &file);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(a.body.substr(232, 9), nine(RT));
    EXPECT_NE(printed(file).find("Routing list Second"), std::string::npos) << printed(file);
    EXPECT_EQ(processStatus(1), "");
    // Back from "Second": "Marking" lends for 0 days, so the item is marked.
    a = back("RT-0001", &file);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_NE(printed(file).find("Routing list Marking"), std::string::npos);
    EXPECT_EQ(processStatus(1), "05");
    // Back from the last list: 101, returned and the mark cleared.
    a = back("RT-0001");
    EXPECT_EQ(a.control, 101) << a.text;
    EXPECT_EQ(processStatus(1), "");
    EXPECT_EQ(back("NO-SUCH").code != 0, true);

    // Item 2 goes to "Second" and stays there; the list "Doomed" goes with its members.
    ASSERT_EQ(checkIn("AUTO", 2).code, 0);
    ASSERT_EQ(back("RT-0002").code, 0);
    a = routingList("DELETE", 2, 4, {}, ADMIN);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_EQ(routingList("GET", 2, 4).control, 457);

    stopServer();
    uint32_t id = 0;
    ASSERT_EQ(UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(RT), 2, &id), 0);
    ASSERT_EQ(UTL_SetFile("LOANS"), 0);
    Record loan{};
    ASSERT_EQ(UTL_ReadRecord(id, &loan), 0);
    char text[64] = "";
    RCS_Get(&loan, "RTL$L", text, 20);
    EXPECT_EQ(std::atol(text), 6);
    text[0] = 0;
    RCS_Get(&loan, "BOR$L", text, 20);
    EXPECT_EQ(std::atol(text), 3);
    text[0] = 0;
    RCS_Get(&loan, "103", text, 20);
    EXPECT_STREQ(text, "20260319"); // 15 March + 2 days x 2 members
    REC_Free(&loan);
    // The members of "Doomed" (records 12 and 13 after the demo's three and the others).
    ASSERT_EQ(UTL_SetFile("RMEMB"), 0);
    for (uint32_t gone : {12u, 13u}) {
        Record rec{};
        EXPECT_NE(UTL_ReadRecord(gone, &rec), 0) << gone;
        REC_Free(&rec);
    }
    Record kept{};
    EXPECT_EQ(UTL_ReadRecord(11, &kept), 0);
    REC_Free(&kept);
}

// The life of one issue: predicted from the pattern, checked in and routed, passed from the
// first list to the second, back from the last; another issue never arrives and is claimed
// twice on the dates its subscription's intervals give. The pool is read once the Server has
// stopped.
TEST_F(SerialRouting, TheLifeOfAnIssue) {
    char body[80];
    std::snprintf(body, sizeof body, "%09ld%-5s%09d%1s%09d%05d%06d%06d%06d", LIFE, "", 0, "", 0,
                  1, 0, 0, 0);
    Answer a = send("C0316", "", body);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    auto claimBody = [&](long sequence, long n, const std::string &date) {
        return "00" + pad("", 100) + pad("CLAIMS", 100) + nine(LIFE) + num(sequence, 6) +
               num(n, 5) + "01" + pad(date, 8) + pad("Not received", 200) + pad("", 200) +
               pad("", 8) + pad("", 8);
    };
    // The issue of sequence 1 arrives and starts on "Life one".
    a = checkIn("PUT", 1, LIFE, [](C0309Message *p) {
        std::strcpy(p->fa02_b, "20260315");
        std::strcpy(p->barcode, "LIFE-1");
        std::strcpy(p->sub_library, "ZB");
    });
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    std::string file;
    a = back("LIFE-1", &file);
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    EXPECT_NE(printed(file).find("Routing list Life two"), std::string::npos);
    EXPECT_EQ(back("LIFE-1").control, 101);

    // The issue of sequence 2 never arrives: claimed 14 days after its expected date, then
    // on the next claim date 10 days later.
    a = send("C0317", "GET", claimBody(2, 1, ""));
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    const std::string expected = trim(a.body.substr(a.body.size() - 8));
    ASSERT_EQ(expected.size(), 8u);
    char first[16] = "", second[16] = "", next[16] = "";
    ASSERT_EQ(DAT_AddDays(6, 6, expected.c_str(), first, 14), 0);
    ASSERT_EQ(DAT_AddDays(6, 6, first, second, 10), 0);
    ASSERT_EQ(DAT_AddDays(6, 6, second, next, 7), 0);
    ASSERT_EQ(send("C0317", "SEND", claimBody(2, 0, first)).code, 0);
    ASSERT_EQ(send("C0317", "SEND", claimBody(2, 0, second)).code, 0);

    stopServer();
    auto stored = [](long sequence, const char *file, const char *ref) {
        uint32_t id = 0;
        if (UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(LIFE), sequence, &id) != 0)
            return std::string("<no item>");
        UTL_SetFile(file);
        Record rec{};
        if (UTL_ReadRecord(id, &rec) != 0) return std::string("<gone>");
        char text[256] = "";
        std::string v = RCS_Get(&rec, ref, text, 255) == 0 ? trim(text) : "<none>";
        REC_Free(&rec);
        return v;
    };
    EXPECT_EQ(stored(2, "ITEMS", "A27"), next);
    EXPECT_EQ(stored(2, "ITEMS", "A39"), "2");
    EXPECT_EQ(stored(2, "ITEMS", "A50.1$c"), first);
    EXPECT_EQ(stored(1, "ITEMS", "A02$b"), TODAY);
    EXPECT_EQ(stored(1, "ITEMS", "A97"), "<none>");
    EXPECT_EQ(stored(1, "LOANS", "100"), "R");
    EXPECT_EQ(stored(1, "LOANS", "BOR$L"), "<none>"); // returned: no borrower
    // The subscription's log: the items created, the arrival, the claim.
    std::vector<std::string> actions;
    UTL_SetFile("ABONN");
    IdList ids{};
    LST_Alloc(&ids, 0);
    UTL_GetLinkList(10, "ORL", nullptr, &ids);
    for (uint32_t i = 0; i < ids.count; ++i) {
        UTL_SetFile("ORDLG");
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[i]), &rec) != 0) continue;
        char action[8] = "";
        RCS_Get(&rec, "302", action, 2);
        actions.push_back(action);
        REC_Free(&rec);
    }
    LST_Free(&ids);
    std::sort(actions.begin(), actions.end());
    EXPECT_EQ(actions, (std::vector<std::string>{"04", "07", "07", "08"}));
}

// Renumbering Alpha's members (records 7 to 10: patrons 1, 2, 3, 6) writes each renumbered
// member's place and his sequence in the list; a patron who is no member stops the run after
// the members before him. The pool is read once the Server has stopped.
TEST_F(SerialRouting, RenumberingWritesThePlaceAndTheSequence) {
    Answer a = member("UPDATE", 1, 0, {}, {3, 1});
    ASSERT_EQ(a.code, 0) << a.control << " " << a.text;
    a = member("UPDATE", 1, 0, {}, {6, 5, 2});
    EXPECT_EQ(a.control, 457) << a.text;
    stopServer();
    struct Row {
        uint32_t record;
        const char *place, *sequence;
    } rows[] = {{7, "02", "000000002"}, {8, "02", ""}, {9, "01", "000000001"},
                {10, "01", "000000001"}};
    ASSERT_EQ(UTL_SetFile("RMEMB"), 0);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.record);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(r.record, &rec), 0);
        char place[16] = "", sequence[16] = "";
        RCS_Get(&rec, "100", place, 10);
        RCS_Get(&rec, "RTL$s", sequence, 12);
        REC_Free(&rec);
        EXPECT_STREQ(place, r.place);
        EXPECT_STREQ(sequence, r.sequence);
    }
}

} // namespace
