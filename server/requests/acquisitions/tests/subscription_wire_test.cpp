// Subscriptions, the serial tree, holdings links and the pattern fields over the wire, as a
// serials assistant uses them: the real Server on the demo pool with three more serial
// titles (45 subscriptions; a schedule only; nothing), three holdings records of the demo's
// serial title and a few of its issues; the pattern written last is read back in this process
// once the Server has stopped.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/pattern.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_f853.h"
#include "server/requests/acquisitions/tests/serial_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

DemoRuntime *demo = nullptr;
using serwire::as;
using serwire::entries;
using serwire::nine;

const WireLogin ACQ = as("ACQ", "DEMO-ACQ");

long SERIAL = 0; // the demo's serial title: 853, 863 of copies 1 and 2, a schedule
long MANY = 0;   // 45 subscriptions
long PLANNED = 0; // a schedule only
long BARE = 0;    // neither pattern nor schedule

using serwire::Answer;

class Subscriptions : public serwire::Suite<demo> {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_subscr_"));
        const std::string d = demo->dir();
        // The samples take the numbers before the demo's serial title.
        const long samples = WIRE_SERIAL_TITLE - 1;
        SERIAL = samples + 1;
        MANY = SERIAL + 1;
        PLANNED = SERIAL + 2;
        BARE = SERIAL + 3;
        {
            std::ofstream titles(d + "/records/serial_titles.txt", std::ios::app);
            titles << "\n245 00 $a Many copies\n\n245 00 $a Planned\n\n245 00 $a Bare\n";
            std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
            for (int k = 1; k <= 45; ++k)
                subs << "\nBIB " << nine(MANY) << "\nSEQ " << k << "\nSUB ZB\n104 20000101\n";
            std::ofstream schedules(d + "/records/schedules.txt", std::ios::app);
            schedules << "\nBIB    $L " << nine(PLANNED) << "\n100 no.$I\n105 1\n106 20050101\n"
                      << "108 4\n110    $a 3 $b M\n";
            // Copy 1 has a claimed issue besides the demo's three (one claimed); copy 3 an
            // issue without claims.
            std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
            items << "\nBIB @SERIAL\nABO    $L 000000001\nSUB ZB\nSTA 02\nA97 02\n"
                     "125 v.5 no.2 February 2004\nA82 5\nA70 2\nA85 2004\nA72 20040201\n"
                     "A27 20040315\nA50    $c 20040301\n";
            items << "\nBIB @SERIAL\nABO    $L 000000003\nSUB ZW\nSTA 02\nA97 02\n"
                     "125 v.5 no.1 January 2004\nA82 5\nA70 1\nA85 2004\nA72 20040101\n";
            std::ofstream holdings(d + "/records/holdings.txt", std::ios::app);
            for (const char *shelf : {"ZB", "ZW", "ZB"})
                holdings << "\n004 " << nine(SERIAL) << "\n852 0  $b " << shelf
                         << " $h Serials\n";
        }
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        // The demo has no orders: a child process stores one, numbered "SER-1", that pays
        // for copies 2 and 3 of the serial title, and closes the pool before the Server opens it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(storeOrder());
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static int storeOrder() {
        if (demo->open("L-BIB") != 0) return 1;
        if (UTL_SetFile("ORDER") != 0) return 2;
        Record order{};
        if (REC_Init(&order, REC_MaxRecLen(), REC_EXTERNAL) != 0) return 3;
        RCS_Put(&order, "NUM", "SER-1");
        RCS_Put(&order, "BIB", nine(SERIAL).c_str());
        DataDictPool *pool = COMM.current_pool->dd_pool;
        DataDictFile *file = COMM.current_file->dd_file;
        if (REC_Prepare(pool, file, &order, 'N') < 0 || REC_Insert(pool, file, &order) < 0) return 4;
        for (int copy : {2, 3}) {
            uint32_t id = 0;
            Record sub{};
            if (UTL_GetId("BIBLS", "ABONN", static_cast<uint32_t>(SERIAL), copy, &id) != 0 ||
                UTL_ReadRecord(id, &sub) != 0)
                return 5;
            RCS_Put(&sub, "ORD$L", nine(static_cast<long>(order.id)).c_str());
            if (UTL_UpdateRecord(&sub) != 0) return 6;
            REC_Free(&sub);
        }
        REC_Free(&order);
        return DBM_CloseAll() == 0 ? 0 : 7;
    }
protected:
    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        return serwire::call(client_, ACQ, code, action, body);
    }

    // A request of a table-driven code (C0338, C0342) from this process's static structure;
    // the reply read back into it.
    template <typename Message, typename Fill>
    Answer table(const char *code, const char *action, FixedField *rows, Message *m, Fill fill,
                 bool clear = true) {
        if (clear) FIX_ClearAll(rows);
        fill(m);
        std::string body(8000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, rows);
        body.resize(static_cast<size_t>(length));
        Answer a = send(code, action, body);
        FIX_ClearAll(rows);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, rows);
        return a;
    }

    // C0342 on a title; with seven the pattern of seven levels (units 2 to 8, restarting and
    // continuing by turns, weekly, regularity "pw1,3").
    Answer pattern(const char *action, long title, const char *confirm, bool seven) {
        return table("C0342", action, IFC_GetFixC0342(), IFC_GetReqC0342(), [&](C0342Message *m) {
            m->doc_number = static_cast<int32_t>(title);
            std::snprintf(m->delete_flag, sizeof m->delete_flag, "%s", confirm);
            if (!seven) return;
            std::snprintf(m->f853_a, sizeof m->f853_a, "v.");
            std::snprintf(m->f853_b, sizeof m->f853_b, "no.");
            std::snprintf(m->f853_i, sizeof m->f853_i, "(year)");
            std::snprintf(m->f853_w, sizeof m->f853_w, "w");
            char (*u[])[11] = {&m->f853_u_1, &m->f853_u_2, &m->f853_u_3, &m->f853_u_4,
                               &m->f853_u_5, &m->f853_u_6, &m->f853_u_7};
            char (*v[])[2] = {&m->f853_v_1, &m->f853_v_2, &m->f853_v_3, &m->f853_v_4,
                              &m->f853_v_5, &m->f853_v_6, &m->f853_v_7};
            for (int i = 0; i < 7; ++i) {
                std::snprintf(*u[i], sizeof *u[i], "%d", i + 2);
                std::snprintf(*v[i], sizeof *v[i], "%s", i % 2 == 0 ? "r" : "c");
            }
            std::snprintf(m->f853_y, sizeof m->f853_y, "pw1,3");
        });
    }
};

std::string ends(const std::string &s, size_t n) {
    return s.size() >= n ? s.substr(s.size() - n) : s;
}

TEST_F(Subscriptions, ListsTreeTextsAndPatternSource) {
    // C0303: doc_number, copy_sequence, sequence, order_number, sort_key, line_number, start;
    // the reply adds no_lines, total_no_lines and the list (from offset 79).
    auto list = [&](long title, int copy, const char *order, const char *sort, int start) {
        char body[128];
        std::snprintf(body, sizeof body, "%09ld%05d%03d%-30s%-20s%06d%06d", title, copy, 0,
                      order, sort, 0, start);
        return send("C0303", "", body);
    };
    auto key = [](long title, int copy) { return nine(title) + std::string(5 - std::to_string(copy).size(), '0') + std::to_string(copy) + "001" + nine(title) + "00000"; };
    Answer a = list(SERIAL, 2, "", "", 0);
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 89u);
    EXPECT_EQ(a.body.substr(67, 6), "000002"); // line_number: copy 2
    EXPECT_EQ(a.body.substr(79, 10), "0003000003");
    std::vector<std::string> lines = entries(a.body.substr(89));
    ASSERT_EQ(lines.size(), 4u); // heading and three subscriptions
    for (int copy = 1; copy <= 3; ++copy)
        EXPECT_EQ(ends(lines[static_cast<size_t>(copy)], 31), key(SERIAL, copy));
    // Sort 001: by vendor, then copy: copies 1 and 3 (vendor 1), then 2.
    a = list(SERIAL, 2, "", "1", 0);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(67, 6), "000003");
    lines = entries(a.body.substr(89));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(ends(lines[1], 31), key(SERIAL, 1));
    EXPECT_EQ(ends(lines[2], 31), key(SERIAL, 3));
    EXPECT_EQ(ends(lines[3], 31), key(SERIAL, 2));
    // 45 subscriptions from 41: five lines; a copy that is not there gives line 1.
    a = list(MANY, 99, "", "", 41);
    EXPECT_EQ(a.body.substr(67, 6), "000001");
    EXPECT_EQ(a.body.substr(79, 10), "0005000045");
    lines = entries(a.body.substr(89));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(ends(lines[1], 31), key(MANY, 41));
    EXPECT_EQ(ends(lines[5], 31), key(MANY, 45));
    // The subscriptions of order SER-1: copies 2 and 3.
    a = list(SERIAL, 3, "SER-1", "", 0);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(79, 10), "0002000002");
    lines = entries(a.body.substr(89));
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> got = {ends(lines[1], 31), ends(lines[2], 31)};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{key(SERIAL, 2), key(SERIAL, 3)}));
    // line_number: the place of copy 3 in the order's list
    EXPECT_EQ(a.body.substr(67, 6), ends(lines[1], 31) == key(SERIAL, 3) ? "000001" : "000002");
    // An order that does not exist: the look-up's message, no list.
    a = list(SERIAL, 0, "NO-SUCH-ORDER", "", 0);
    EXPECT_EQ(a.control, 457) << a.text;
    EXPECT_EQ(a.body.substr(89), "");

    // C0337: doc_number, item_sequence, copy_sequence, sequence; twenty texts of 50.
    auto tree = [&](int item, int copy) {
        char body[32];
        std::snprintf(body, sizeof body, "%09ld%06d%05d%03d", SERIAL, item, copy, 0);
        Answer r = send("C0337", "", body);
        EXPECT_EQ(r.code, 0) << r.text;
        std::vector<std::string> texts;
        for (size_t i = 0; i < 20; ++i) {
            std::string t = r.body.size() >= 23 + 50 * (i + 1) ? r.body.substr(23 + 50 * i, 50) : "";
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            texts.push_back(t);
        }
        return texts;
    };
    auto filled = [](const std::vector<std::string> &texts) {
        std::string numbers;
        for (size_t i = 0; i < texts.size(); ++i)
            if (!texts[i].empty()) numbers += std::to_string(i + 1) + " ";
        return numbers;
    };
    std::vector<std::string> t = tree(2, 0); // an issue, no subscription
    EXPECT_EQ(filled(t), "6 15 18 19 ");
    EXPECT_EQ(t[5], "(3)");
    EXPECT_EQ(t[18], "(3)"); // the three routing lists of copy 1
    EXPECT_EQ(t[14], "v.5 no.2 February 2004");
    EXPECT_EQ(t[17], "Next claim 15.03.2004");
    t = tree(2, 1); // the claimed issue of copy 1
    EXPECT_EQ(filled(t), "6 7 9 10 11 12 15 18 19 ");
    EXPECT_EQ(t[6], "Copy 1 ZB");
    EXPECT_EQ(t[8], "From 01.01.2004 to 31.12.2004");
    EXPECT_EQ(t[9], "(4)");  // the demo's three issues of copy 1 and the one added here
    EXPECT_EQ(t[10], "(2)"); // claimed: the one added here and the demo's February issue
    EXPECT_EQ(t[11], "(3)");
    EXPECT_EQ(t[17], "Next claim 15.03.2004");
    t = tree(999, 3); // copy 3: one issue without claims, no routing list; no such item
    EXPECT_EQ(filled(t), "6 7 9 10 19 ");
    EXPECT_EQ(t[9], "(1)");

    // C0322: where the pattern is kept.
    for (auto row : std::vector<std::pair<long, std::string>>{
             {SERIAL, "DOC  "}, {PLANNED, "Z12  "}, {BARE, "     "}, {999999, "     "}}) {
        Answer p = send("C0322", "", nine(row.first));
        EXPECT_EQ(p.code, 0) << row.first << " " << p.text;
        EXPECT_EQ(p.body, nine(row.first) + row.second) << row.first;
    }
    // C0301: the request back with three zero counts.
    a = send("C0301", "", nine(SERIAL) + "00002000ABCDEFGH");
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.body, nine(SERIAL) + "00002000ABCDEFGH" + std::string(18, '0'));
}

TEST_F(Subscriptions, HoldingsLinks) {
    // C0341 and C0343: doc_number, copy_sequence, sequence; reply line_number 4,
    // hol_library 5, hol_title 9, no_lines 4 and the list (from offset 39).
    auto keys = [&](int copy) {
        char body[32];
        std::snprintf(body, sizeof body, "%09ld%05d%03d", SERIAL, copy, 0);
        return std::string(body);
    };
    Answer a = send("C0341", "", keys(1));
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 39u);
    EXPECT_EQ(a.body.substr(17, 22), "0001L-BIB" + nine(SERIAL) + "0004");
    std::vector<std::string> lines = entries(a.body.substr(39));
    ASSERT_EQ(lines.size(), 4u);
    // The holdings records in reverse link order; the first of the link list comes last.
    std::vector<long> ids;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string k = ends(lines[i], 15); // "L-HOL", the number, "Y" or "N"
        EXPECT_EQ(k.substr(0, 5), "L-HOL") << lines[i];
        EXPECT_EQ(k.substr(14), "N");
        ids.push_back(std::atol(k.substr(5, 9).c_str()));
    }
    ASSERT_EQ(ids.size(), 3u);
    // C0331: copy 1 is linked to the first holdings record of the title's list.
    auto link = [&](int copy, long holding) { return send("C0331", "", keys(copy) + nine(holding)); };
    EXPECT_EQ(link(1, ids[2]).code, 0);
    a = send("C0341", "", keys(1));
    EXPECT_EQ(a.body.substr(17, 4), "0003");
    EXPECT_EQ(a.body.substr(35, 4), "0004");
    lines = entries(a.body.substr(39));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(ends(lines[3], 1), "Y"); // it has a subscription now
    EXPECT_EQ(link(1, ids[0]).control, 112);

    // C0330: a new holdings record for copy 2, linked; again: 112 and no new record.
    auto create = [&](int copy) {
        Answer r = send("C0330", "", keys(copy) + std::string(5, ' ') + nine(0) +
                                         std::string(5, ' ') + nine(0));
        return r;
    };
    a = create(2);
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_EQ(a.body.size(), 45u);
    EXPECT_EQ(a.body.substr(17, 19), "L-BIB" + nine(SERIAL) + "L-HOL");
    long made = std::atol(a.body.substr(36, 9).c_str());
    EXPECT_GT(made, ids[0]);
    EXPECT_EQ(create(2).control, 112);
    a = create(3); // the next number: the refused request made none
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(std::atol(a.body.substr(36, 9).c_str()), made + 1);
    // Both are the title's: the holdings list holds them after the three, copy 2's first.
    a = send("C0341", "", keys(2));
    EXPECT_EQ(a.body.substr(17, 4), "0004") << a.text;
    EXPECT_EQ(a.body.substr(35, 4), "0006");
    EXPECT_EQ(link(2, ids[1]).control, 112);

    // C0333: unlink copy 2, then it has nothing to unlink; linked again afterwards.
    EXPECT_EQ(send("C0333", "", keys(2)).code, 0);
    EXPECT_EQ(send("C0333", "", keys(2)).control, 111);
    EXPECT_EQ(link(2, ids[1]).code, 0);
    EXPECT_EQ(send("C0333", "", keys(9)).control, 457);

    // C0343: the title as two screen lines, of 21 and 36 characters.
    a = send("C0343", "", keys(1));
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(17, 22), "0000L-BIB" + nine(SERIAL) + "0002");
    EXPECT_EQ(a.body.substr(39), "0021001L0013000L01C01" "0036001L0014000L01C01 L-BIB" + nine(SERIAL));
}

TEST_F(Subscriptions, IssueFieldsAndPattern) {
    C0338Message *h = IFC_GetReqC0338();
    FixedField *rows = IFC_GetFixC0338();
    auto issue = [&](const char *action, int key, int to, const char *a, const char *b) {
        return table("C0338", action, rows, h, [&](C0338Message *m) {
            m->doc_number = static_cast<int32_t>(SERIAL);
            m->copy_sequence = key;
            m->target_copy_sequence = to;
            std::snprintf(m->f863_a, sizeof m->f863_a, "%s", a);
            std::snprintf(m->f863_b, sizeof m->f863_b, "%s", b);
        });
    };
    // The 863 lines of the title (C0329), one per occurrence, keyed by its copy.
    auto occurrences = [&]() {
        char body[128];
        std::snprintf(body, sizeof body, "%09ld%05d%03d%1s%-5s%09d%1s%09d%05d%-20s%06d%06d",
                      SERIAL, 0, 0, "", "", 0, "", 0, 0, "", 0, 0);
        std::vector<std::string> keys;
        std::vector<std::string> lines = entries(send("C0329", "", body).body.substr(89));
        for (size_t i = 1; i < lines.size(); ++i)
            keys.push_back(std::to_string(std::atoi(ends(lines[i], 5).c_str())));
        return keys;
    };
    ASSERT_EQ(occurrences(), (std::vector<std::string>{"1", "2"}));
    // GET with key 0: occurrence 1; an unknown key reads nothing.
    EXPECT_EQ(issue("GET", 0, 0, "", "").code, 0);
    EXPECT_STREQ(h->f863_a, "5");
    EXPECT_STREQ(h->f863_b, "1");
    EXPECT_STREQ(h->f863_3, "20040101");
    issue("GET", 7, 0, "", "");
    EXPECT_STREQ(h->f863_a, "");
    // NEW with key 3: occurrence 3 keyed "3"; a key in use is warning 115 on field 72.
    Answer a = issue("NEW", 3, 0, "6", "4");
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "2", "3"}));
    issue("GET", 3, 0, "", "");
    EXPECT_STREQ(h->f863_a, "6");
    EXPECT_STREQ(h->f863_b, "4");
    a = issue("NEW", 1, 0, "9", "9");
    EXPECT_EQ(a.code, 20);
    EXPECT_EQ(a.control, 72);
    EXPECT_EQ(a.text, "Another issue of the title has this key");
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "2", "3"}));
    issue("GET", 1, 0, "", "");
    EXPECT_STREQ(h->f863_a, "5");
    // REPLACE rewrites the rows sent, an empty row removes its subfield.
    EXPECT_EQ(issue("REPLACE", 3, 0, "7", "").code, 0);
    issue("GET", 3, 0, "", "");
    EXPECT_STREQ(h->f863_a, "7");
    EXPECT_STREQ(h->f863_b, "");
    // MOVE from key 2 to 5 (the rows as read, one changed) gives occurrence 2 the new key;
    // to a key in use: 115.
    issue("GET", 2, 0, "", "");
    auto move = [&](int from, int to) {
        return table(
            "C0338", "MOVE", rows, h,
            [&](C0338Message *m) {
                m->copy_sequence = from;
                m->target_copy_sequence = to;
                std::snprintf(m->f863_b, sizeof m->f863_b, "11");
            },
            false);
    };
    a = move(2, 5);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "5", "3"}));
    issue("GET", 5, 0, "", "");
    EXPECT_STREQ(h->f863_b, "11");
    EXPECT_STREQ(h->f863_3, "20040101");
    EXPECT_STREQ(h->f863_j, "01");
    a = move(5, 1);
    EXPECT_EQ(a.code, 20);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "5", "3"}));
    // DELETE removes the whole occurrence; TEMPLATE does nothing.
    EXPECT_EQ(issue("DELETE", 3, 0, "", "").code, 0);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(issue("TEMPLATE", 1, 0, "", "").code, 0);
    EXPECT_EQ(occurrences(), (std::vector<std::string>{"1", "5"}));
    // The desk sends TEMPLATE with document number 0, which names no title.
    Answer none = table("C0338", "TEMPLATE", rows, h, [&](C0338Message *m) { m->doc_number = 0; });
    EXPECT_EQ(none.code, 0) << none.text;

    // C0342: the demo's pattern, then a pattern of seven levels written on the bare title.
    C0342Message *p = IFC_GetReqC0342();
    EXPECT_EQ(pattern("GET", SERIAL, "", false).code, 0);
    EXPECT_STREQ(p->f853_a, "v.^");
    EXPECT_STREQ(p->f853_u_1, "12");
    EXPECT_STREQ(p->f853_v_1, "r");
    EXPECT_STREQ(p->f853_w, "m");
    EXPECT_STREQ(p->f853_u_2, "");
    a = pattern("NEW", BARE, "", true);
    EXPECT_EQ(a.code, 0) << a.text;
    pattern("GET", BARE, "", false);
    EXPECT_STREQ(p->f853_u_7, "8");
    EXPECT_STREQ(p->f853_v_6, "c");
    EXPECT_STREQ(p->f853_y, "pw1,3");
    a = pattern("REPLACE", BARE, "", true);
    EXPECT_EQ(a.code, 0) << a.text;
    // DELETE without "Y" changes nothing; with "Y" every 853 subfield of the table goes.
    EXPECT_EQ(pattern("DELETE", SERIAL, "N", false).code, 0);
    pattern("GET", SERIAL, "", false);
    EXPECT_STREQ(p->f853_w, "m");
    EXPECT_EQ(pattern("DELETE", SERIAL, "Y", false).code, 0);
    pattern("GET", SERIAL, "", false);
    EXPECT_STREQ(p->f853_a, "");
    EXPECT_STREQ(p->f853_u_1, "");
    EXPECT_STREQ(p->f853_w, "");
    // TEMPLATE with document number 0, as the desk sends it, changes nothing and succeeds.
    a = pattern("TEMPLATE", 0, "", false);
    EXPECT_EQ(a.code, 0) << a.text;
}

// The pattern the requests wrote, read by the prediction's level table once the Server has
// stopped.
TEST_F(Subscriptions, WrittenPatternReadsAsWritten) {
    ASSERT_EQ(pattern("REPLACE", BARE, "", true).code, 0);
    demo->server.stop(SIGTERM);
    stopped = true;
    ASSERT_EQ(demo->open("L-BIB"), 0);
    UTL_SetFile("BIBLS");
    Record title{};
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(BARE), &title), 0);
    PatternLevel levels[F853_LEVELS];
    F853_GetLevels(&title, levels);
    std::string got;
    for (const PatternLevel &l : levels)
        got += std::to_string(l.units) + l.continuity + " ";
    // Level a has no units of its own; 853$u.n and $v.n describe level n + 1.
    EXPECT_EQ(got, "0  2r 3c 4r 5c 6r ");
    char y[32] = "";
    RCS_Get(&title, "853$u.7", y, 30);
    EXPECT_STREQ(y, "8");
    RCS_Get(&title, "853$y", y, 30);
    EXPECT_STREQ(y, "pw1,3");
    REC_Free(&title);
}

} // namespace
