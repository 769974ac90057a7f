// Publication schedules over the wire, as a serials assistant uses them: the real Server on the
// demo pool with five more serial titles (one open subscription each), then the
// items the runs created, read from the pool in this process once the Server has stopped.
// The run dates are checked against Python's datetime.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/pattern.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/requests/acquisitions/req_serials.h"
#include "server/requests/acquisitions/tests/serial_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

DemoRuntime *demo = nullptr;
using serwire::as;

const WireLogin ACQ = as("ACQ", "DEMO-ACQ");
// The pool lets only groups 1 and 2 delete records: the administrator deletes schedules.
const WireLogin ADMIN = as("SYS", "DEMO-ADMIN");

long SERIAL = 0; // the demo's serial title, stored after the samples

struct Answer {
    int code = 0;
    std::string text;
    std::string body;
};

// The dates of a run of count issues from start, step months apart, by Python's datetime.
std::vector<std::string> pythonMonths(const char *start, int step, int count) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd,
                  "python3 -c \"import calendar, datetime as d\n"
                  "s = d.date.fromisoformat('%.4s-%.2s-%.2s')\n"
                  "for k in range(%d):\n"
                  "    n = s.year * 12 + s.month - 1 + k * %d\n"
                  "    y, m = divmod(n, 12)\n"
                  "    print(d.date(y, m + 1, min(s.day, calendar.monthrange(y, m + 1)[1]))"
                  ".strftime('%%Y%%m%%d'))\"",
                  start, start + 4, start + 6, count, step);
    std::vector<std::string> out;
    FILE *p = popen(cmd, "r");
    char line[64];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr)
        out.push_back(std::string(line, 8));
    if (p != nullptr) pclose(p);
    return out;
}

class Schedules : public serwire::Suite<demo> {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_schedule_"));
        const std::string d = demo->dir();
        {
            std::ofstream clock(d + "/clock.txt");
            clock << "20260310 0930\n";
        }
        // The samples come first, then the serial title; four more serial titles follow,
        // each with an open subscription at ZB.
        // The samples take the numbers before the demo's serial title.
        const long samples = WIRE_SERIAL_TITLE - 1;
        SERIAL = samples + 1;
        // The second copy of the serial title stands at number 10 of volume 5.
        {
            std::ifstream in(d + "/records/serial_titles.txt");
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string from = "863 40 $3 20040101 $8 1.2 $9 2 $a 5 $b 1 $i 2004 $j 01";
            size_t at = all.find(from);
            ASSERT_NE(at, std::string::npos);
            all.replace(at, from.size(), "863 40 $3 20041001 $8 1.2 $9 2 $a 5 $b 10 $i 2004 $j 10");
            std::ofstream out(d + "/records/serial_titles.txt");
            out << all;
        }
        // Claimed issues of volume 4: one of copy 1 with one claim, one of copy 2 with two.
        {
            std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
            items << "\nBIB @SERIAL\nABO    $L 000000001\nSUB ZB\nSTA 02\nA97 02\n"
                     "125 v.4 no.2 February 2003\nA82 4\nA70 2\nA85 2003\nA72 20030201\n"
                     "A50    $C Not received $c 20040315\n";
            items << "\nBIB @SERIAL\nABO    $L 000000002\nSUB ZB\nSTA 02\nA97 02\n"
                     "125 v.4 no.3 March 2003\nA82 4\nA70 3\nA85 2003\nA72 20030301\n"
                     "A50    $C First claim $c 20040415\n"
                     "A50    $C Second claim $R On its way $c 20040501 $r 20040503\n";
        }
        {
            std::ofstream titles(d + "/records/serial_titles.txt", std::ios::app);
            std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
            for (int k = 1; k <= 5; ++k) {
                char link[24];
                std::snprintf(link, sizeof link, "%09ld", SERIAL + k);
                titles << "\n245 00 $a Serial " << k << "\n";
                subs << "\nBIB " << link << "\nSEQ 1\nSUB ZB\n104 20000101\n";
            }
            // The fifth appears irregularly ("x"): its pattern gives no date after the first.
            titles << "853 20 $8 1 $a v.^ $b no.^ $u 12 $v r $w x\n"
                      "863 40 $3 20040101 $8 1.1 $9 1 $a 1 $b 1\n";
        }
        std::string text = demo->config();
        text += "\n(Test)\nClock = " + d + "/clock.txt\n";
        ASSERT_TRUE(demo->writeConfig(text));
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
protected:
    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        const WireLogin &login = action == "DELETE" ? ADMIN : ACQ;
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
        a.code = reply.header.error_control_id;
        a.text = reply.header.error_text;
        std::string rec = reply.record();
        a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // C0325 with the static structure of this process (filled by fill when given); the
    // reply's body read back into it.
    template <typename Fill> Answer schedule(const char *action, long title, Fill fill) {
        C0325Message *m = IFC_GetReqC0325();
        FIX_ClearAll(IFC_GetFixC0325());
        m->doc_number = static_cast<int32_t>(title);
        fill(m);
        std::string body(2000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0325());
        body.resize(static_cast<size_t>(length));
        Answer a = send("C0325", action, body);
        FIX_ClearAll(IFC_GetFixC0325());
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0325());
        return a;
    }
    Answer get(long title) {
        return schedule("GET", title, [](C0325Message *) {});
    }

    // C0315: doc_number, line_number, start.
    Answer run(const char *action, long title, int start = 0) {
        char body[32];
        std::snprintf(body, sizeof body, "%09ld%06d%06d", title, 0, start);
        return send("C0315", action, body);
    }

public:
    // The runs whose items the last test reads; each runs once per process, so that every
    // test also passes on its own.
    void runSchedules();
    void runPatterns();
    void once(bool &done, void (Schedules::*steps)()) {
        if (done) return;
        done = true;
        (this->*steps)();
    }

    static bool schedulesRun;
    static bool patternsRun;
};
bool Schedules::schedulesRun = false;
bool Schedules::patternsRun = false;

// The monthly schedule of the issue: numbers 1 to 12 of volume 5 from 1 January 2004.
void monthly(C0325Message *m) {
    std::snprintf(m->f100, sizeof m->f100, "v.$V no.$I%%02d ($Y)");
    std::snprintf(m->f102, sizeof m->f102, "2004");
    std::snprintf(m->f103, sizeof m->f103, "5");
    m->f105 = 1;
    std::snprintf(m->f106, sizeof m->f106, "20040101");
    m->f107_a = 1;
    std::snprintf(m->f107_b, sizeof m->f107_b, "Y");
    m->f108 = 12;
    m->f109 = 12;
    m->f110_a = 1;
    std::snprintf(m->f110_b, sizeof m->f110_b, "M");
}

std::string state(const C0325Message *m) {
    return std::string(m->f102) + " v" + m->f103 + " no" + std::to_string(m->f105) + " " + m->f106;
}

TEST_F(Schedules, RecordIsReadCreatedReplacedAndDeleted) {
    // Title 1 has no schedule: the default template, nothing stored.
    Answer a = get(1);
    EXPECT_EQ(a.code, 0) << a.text;
    C0325Message *m = IFC_GetReqC0325();
    EXPECT_STREQ(m->record_exists, "");
    EXPECT_STREQ(m->f100, "v.$V no.$I ($Y)");
    for (const char *action : {"REPLACE", "DELETE"})
        EXPECT_EQ(schedule(action, 1, monthly).code, 457) << action;
    EXPECT_EQ(run("OPEN", 1).code, 457);
    EXPECT_EQ(run("PREVIEW", 1).code, 457);

    // The demo title's schedule.
    a = get(SERIAL);
    EXPECT_EQ(a.code, 0) << a.text;
    EXPECT_STREQ(m->record_exists, "Y");
    EXPECT_EQ(state(m), "2004 v5 no1 20040101");
    EXPECT_STREQ(m->f200, "V");
    EXPECT_EQ(std::to_string(m->f107_a) + m->f107_b + " " + std::to_string(m->f108) + " " +
                  std::to_string(m->f109) + " " + std::to_string(m->f110_a) + m->f110_b,
              "1Y 12 12 1M");

    // A new schedule of title 2, replaced, then deleted.
    EXPECT_EQ(schedule("NEW", 2, monthly).code, 0);
    get(2);
    EXPECT_STREQ(m->record_exists, "Y");
    EXPECT_EQ(state(m), "2004 v5 no1 20040101");
    EXPECT_EQ(m->f108, 12);
    EXPECT_EQ(schedule("REPLACE", 2,
                       [](C0325Message *s) {
                           monthly(s);
                           std::snprintf(s->f103, sizeof s->f103, "9");
                           std::snprintf(s->f120_1, sizeof s->f120_1, "January");
                           std::snprintf(s->f120_2, sizeof s->f120_2, "February");
                           std::snprintf(s->f120_3, sizeof s->f120_3, "March");
                       })
                  .code,
              0);
    get(2);
    EXPECT_EQ(state(m), "2004 v9 no1 20040101");
    EXPECT_STREQ(m->f120_3, "March");
    EXPECT_EQ(schedule("DELETE", 2, monthly).code, 0);
    get(2);
    EXPECT_STREQ(m->record_exists, "");
    EXPECT_EQ(schedule("DELETE", 2, monthly).code, 457);
}

TEST_F(Schedules, RunsAdvanceNumberVolumeYearAndDate) {
    once(schedulesRun, &Schedules::runSchedules);
}

void Schedules::runSchedules() {
    C0325Message *m = IFC_GetReqC0325();
    // Preview first: issues 5 to 12 of the demo title's run; nothing changes.
    Answer p = run("PREVIEW", SERIAL, 5);
    EXPECT_EQ(p.code, 0) << p.text;
    ASSERT_GE(p.body.size(), 31u);
    EXPECT_EQ(p.body.substr(21, 4), "0008");   // no_lines
    EXPECT_EQ(p.body.substr(25, 6), "000012"); // total_no_lines
    EXPECT_NE(p.body.find("v.5 no.5 (2004)"), std::string::npos) << p.body.substr(31);
    EXPECT_NE(p.body.find("v.5 no.12 (2004)"), std::string::npos);
    EXPECT_EQ(p.body.find("v.5 no.4 (2004)"), std::string::npos);
    get(SERIAL);
    EXPECT_EQ(state(m), "2004 v5 no1 20040101");

    struct Row {
        const char *name;
        long title;
        int perVolume;
        const char *years;
        const char *start;
        std::vector<std::string> after; // the schedule after each run
    } rows[] = {
        {"monthly", SERIAL, 12, "2004", "20040101", {"2005 v6 no1 20050101"}},
        {"999 a volume", SERIAL + 1, 999, "2004", "20040101", {"2005 v6 no13 20050101"}},
        {"24 a volume",
         SERIAL + 2,
         24,
         "2004",
         "20040101",
         {"2005 v5 no13 20050101", "2006 v6 no1 20060101"}},
        {"two years", SERIAL + 3, 12, "2004/2005", "20040101", {"2005/2006 v6 no1 20050101"}},
        {"month ends", SERIAL + 4, 12, "2004", "20040131", {"2005 v6 no1 20050131"}},
    };
    for (Row &row : rows) {
        if (row.title != SERIAL) {
            ASSERT_EQ(schedule("NEW", row.title,
                               [&](C0325Message *s) {
                                   monthly(s);
                                   s->f109 = row.perVolume;
                                   std::snprintf(s->f102, sizeof s->f102, "%s", row.years);
                                   std::snprintf(s->f106, sizeof s->f106, "%s", row.start);
                               })
                          .code,
                      0)
                << row.name;
        }
        for (const std::string &after : row.after) {
            Answer o = run("OPEN", row.title);
            EXPECT_EQ(o.code, 0) << row.name << " " << o.text;
            EXPECT_EQ(o.body.substr(25, 6), "000012") << row.name; // issues created
            get(row.title);
            EXPECT_EQ(state(m), after) << row.name;
        }
    }
    // The demo title's first run once more: nothing is created twice.
    ASSERT_EQ(schedule("REPLACE", SERIAL, monthly).code, 0);
    Answer again = run("OPEN", SERIAL);
    EXPECT_EQ(again.code, 0) << again.text;
    EXPECT_EQ(again.body.substr(25, 6), "000012");
    get(SERIAL);
    EXPECT_EQ(state(m), "2005 v6 no1 20050101");
    // A schedule whose date cannot be stepped stops the run.
    ASSERT_EQ(schedule("REPLACE", SERIAL + 1,
                       [](C0325Message *s) {
                           monthly(s);
                           std::snprintf(s->f106, sizeof s->f106, "2004133");
                       })
                  .code,
              0);
    EXPECT_EQ(run("OPEN", SERIAL + 1).code, SERR_NO_ISSUE_DATE);
    get(SERIAL + 1);
    EXPECT_EQ(state(m), "2004 v5 no1 2004133");
}

// C0324: doc_number, a flag, a number, copy_sequence, line_number, start, no_lines,
// total_no_lines, 50000 characters Server skips, and the flat record part.
std::string previewBody(long title, int copy, int start, const std::string &flat = "") {
    char head[80];
    std::snprintf(head, sizeof head, "%09ld %09d%05d%06d%06d%04d%06d", title, 0, copy, 0, start, 0,
                  0);
    char part[32];
    std::snprintf(part, sizeof part, "%09d%04d%06zu", 0, 0, flat.size());
    return std::string(head) + std::string(50000, ' ') + part + flat;
}

TEST_F(Schedules, PatternRunsToTheEndOfTheVolume) {
    once(patternsRun, &Schedules::runPatterns);
}

void Schedules::runPatterns() {
    // C0324 on copy 1 (number 1 of volume 5): from the third issue on, 12 in all.
    Answer p = send("C0324", "", previewBody(SERIAL, 1, 3));
    EXPECT_EQ(p.code, 0) << p.text;
    ASSERT_GE(p.body.size(), 50u);
    EXPECT_EQ(p.body.substr(36, 4), "0010"); // no_lines: issues 3 to 12
    EXPECT_EQ(p.body.substr(40, 6), "000012");
    EXPECT_NE(p.body.find("v.5 no.3 2004 March"), std::string::npos) << p.body.substr(46);
    EXPECT_NE(p.body.find("v.5 no.12 2004 December"), std::string::npos);
    EXPECT_EQ(p.body.find("v.5 no.2 2004"), std::string::npos);
    // From a record sent in flat form: number 11 of volume 7.
    auto line = [](const std::string &tag, const std::string &value) {
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", value.size() + 6);
        return std::string(length) + tag + "L" + value;
    };
    std::string flat = line("85320", "$$81$$av.^$$bno.^$$i(year)$$j(month)$$u12$$vr$$wm") +
                       line("86340", "$$320071101$$81.1$$91$$a7$$b11$$i2007$$j11");
    Answer f = send("C0324", "", previewBody(SERIAL, 0, 0, flat));
    EXPECT_EQ(f.code, 0) << f.text;
    EXPECT_EQ(f.body.substr(40, 6), "000002") << f.body.substr(46);
    EXPECT_NE(f.body.find("v.7 no.12 2007 December"), std::string::npos) << f.body.substr(46);

    // C0316: copy 1 gets the 12 issues of volume 5, copy 2 numbers 10 to 12.
    char body[80];
    for (int copy : {1, 2}) {
        std::snprintf(body, sizeof body, "%09ld%-5s%09d%1s%09d%05d%06d%06d%06d", SERIAL, "", 0, "",
                      0, copy, 0, 0, 0);
        Answer c = send("C0316", "", body);
        EXPECT_EQ(c.code, 0) << copy << " " << c.text;
    }
    // Copy 3 has no 863 field of its own.
    std::snprintf(body, sizeof body, "%09ld%-5s%09d%1s%09d%05d%06d%06d%06d", SERIAL, "", 0, "", 0,
                  3, 0, 0, 0);
    EXPECT_EQ(send("C0316", "", body).code, 457);
    // Without a next date the run stops: the first issue's item stays, the 863 field does
    // not move, nothing is logged; the preview stops alike.
    std::snprintf(body, sizeof body, "%09ld%-5s%09d%1s%09d%05d%06d%06d%06d", SERIAL + 5, "", 0,
                  "", 0, 1, 0, 0, 0);
    EXPECT_EQ(send("C0316", "", body).code, SERR_NO_ISSUE_DATE);
    EXPECT_EQ(send("C0324", "", previewBody(SERIAL + 5, 1, 0)).code, SERR_NO_ISSUE_DATE);
    // Both copies now stand at number 1 of volume 6.
    for (int copy : {1, 2}) {
        Answer n = send("C0324", "", previewBody(SERIAL, copy, 0));
        EXPECT_NE(n.body.find("v.6 no.1 2005 January"), std::string::npos)
            << copy << n.body.substr(46, 300);
    }
}

// The parts of an XML reply between its "##LABEL text##" lines, by label.
std::vector<std::pair<std::string, std::string>> labelled(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = text.find("##LABEL ");
    while (at != std::string::npos) {
        size_t end = text.find("##", at + 8);
        if (end == std::string::npos) break;
        size_t next = text.find("##LABEL ", end + 2);
        out.emplace_back(text.substr(at + 8, end - at - 8),
                         text.substr(end + 2, next == std::string::npos ? next : next - end - 2));
        at = next;
    }
    return out;
}

// xmllint's verdict on a document.
bool wellFormed(const std::string &xml) {
    std::string path = demo->dir() + "/part.xml";
    std::ofstream(path) << xml;
    std::string cmd = "xmllint --noout " + path + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

TEST_F(Schedules, PatternHoldingsXmlAndClaims) {
    // C0319: the pattern line of the title.
    char body[160];
    std::snprintf(body, sizeof body, "%09ld%05d%03d%1s%-5s%09d%-5s%09d%-20s%06d%06d", SERIAL, 0,
                  0, "", "", 0, "", 0, "", 0, 0);
    Answer a = send("C0319", "", body);
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 88u);
    EXPECT_EQ(a.body.substr(78, 10), "0001000001");
    std::string list = a.body.substr(88);
    for (const char *part : {"v.^", "no.^", "(month)", "12"})
        EXPECT_NE(list.find(part), std::string::npos) << part << " in " << list;

    // C0329: the 863 fields, every copy's or one; line keys end with the copy.
    auto holdings = [&](const char *action, int copy, int start) {
        std::snprintf(body, sizeof body, "%09ld%05d%03d%1s%-5s%09d%1s%09d%05d%-20s%06d%06d",
                      SERIAL, copy, 0, "", "", 0, "", 0, 0, "", 0, start);
        return send("C0329", action, body);
    };
    auto key = [&](int copy) {
        char k[48];
        std::snprintf(k, sizeof k, "L-BIB%09ld  853  853 %09d%05d", SERIAL, 0, copy);
        return std::string(k);
    };
    a = holdings("", 0, 0);
    EXPECT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 89u);
    EXPECT_EQ(a.body.substr(79, 10), "0002000002"); // copy 3 has no 863 field
    EXPECT_NE(a.body.find(key(1)), std::string::npos) << a.body.substr(89);
    EXPECT_NE(a.body.find(key(2)), std::string::npos);
    a = holdings("", 0, 2);
    EXPECT_EQ(a.body.substr(79, 10), "0001000002");
    EXPECT_EQ(a.body.find(key(1)), std::string::npos);
    a = holdings("SUBSC", 2, 0);
    EXPECT_EQ(a.body.substr(79, 10), "0001000001");
    EXPECT_NE(a.body.find(key(2)), std::string::npos);
    EXPECT_EQ(a.body.find(key(1)), std::string::npos);
    a = holdings("SUBSC", 3, 0);
    EXPECT_EQ(a.body.substr(79, 10), "0000000000");

    // C0336: the pattern alone for copy 0, then with copy 2's issue; each part is XML.
    auto xml = [&](int copy) {
        std::snprintf(body, sizeof body, "%09ld%09d%05d%1s", SERIAL, 0, copy, "");
        return send("C0336", "", body);
    };
    a = xml(0);
    EXPECT_EQ(a.code, 0) << a.text;
    auto parts = labelled(a.body.substr(std::min<size_t>(24, a.body.size())));
    ASSERT_EQ(parts.size(), 1u) << a.body;
    EXPECT_EQ(parts[0].first, "Publication pattern");
    EXPECT_NE(parts[0].second.find("<CONTENT>m</CONTENT>"), std::string::npos)
        << parts[0].second;
    EXPECT_TRUE(wellFormed(parts[0].second)) << parts[0].second;
    a = xml(2);
    EXPECT_EQ(a.code, 0) << a.text;
    parts = labelled(a.body.substr(std::min<size_t>(24, a.body.size())));
    ASSERT_EQ(parts.size(), 2u) << a.body;
    EXPECT_EQ(parts[1].first, "Issue holdings");
    EXPECT_NE(parts[1].second.find("<CONTENT>2</CONTENT>"), std::string::npos) << parts[1].second;
    EXPECT_TRUE(wellFormed(parts[0].second));
    EXPECT_TRUE(wellFormed(parts[1].second)) << parts[1].second;
    EXPECT_EQ(xml(3).body.find("##LABEL Issue holdings"), std::string::npos);
    std::snprintf(body, sizeof body, "%09d%09d%05d%1s", 999999, 0, 0, "");
    EXPECT_EQ(send("C0336", "", body).code, 457);

    // C0310: the claims of one item, of every item of the title, of a copy's items.
    auto claims = [&](const char *action, int sequence, int copy) {
        std::snprintf(body, sizeof body, "%09ld%06d%05d%03d%-20s", SERIAL, sequence, copy, 0, "");
        return send("C0310", action, body);
    };
    struct Row {
        const char *name;
        const char *action;
        int sequence, copy;
        const char *lines; // heading and claim lines
        std::vector<std::string> texts;
    } rows[] = {
        {"every item of the title", "", 0, 0, "0005",
         {"Not received", "First claim", "On its way", "Issue not received"}},
        {"item 2", "", 2, 0, "0002", {"20040315##Not received"}},
        {"item 3", "", 3, 0, "0003", {"20040415##First claim", "20040503##On its way"}},
        {"the demo's claimed expected issue", "", 4, 0, "0002", {"20040320##Issue not received"}},
        {"an item without claims", "", 1, 0, "0001", {}},
        {"the demo's unclaimed expected issue", "", 5, 0, "0001", {}},
        {"the items of copy 2", "SUBSC", 0, 2, "0003", {"First claim", "Second claim"}},
        {"the items of copy 1", "SUBSC", 0, 1, "0003", {"Not received", "Issue not received"}},
    };
    for (const Row &row : rows) {
        a = claims(row.action, row.sequence, row.copy);
        EXPECT_EQ(a.code, 0) << row.name << " " << a.text;
        ASSERT_GE(a.body.size(), 47u) << row.name;
        EXPECT_EQ(a.body.substr(43, 4), row.lines) << row.name << " " << a.body.substr(47);
        EXPECT_NE(a.body.find("Claim"), std::string::npos) << row.name << ": the header";
        for (const std::string &t : row.texts)
            EXPECT_NE(a.body.find(t), std::string::npos) << row.name << ": " << t;
    }
    // A claim line is keyed by the title, the item and the claim's number.
    char claimKey[32];
    std::snprintf(claimKey, sizeof claimKey, "%09ld%06d%05d", SERIAL, 3, 2);
    EXPECT_NE(claims("", 3, 0).body.find(claimKey), std::string::npos);
    // A copy's claim line names its own item: the demo's claimed expected issue, sequence 4.
    std::snprintf(claimKey, sizeof claimKey, "%09ld%06d%05d", SERIAL, 4, 1);
    EXPECT_NE(claims("SUBSC", 0, 1).body.find(claimKey), std::string::npos);
    // A copy without a subscription.
    EXPECT_EQ(claims("SUBSC", 0, 9).code, 457);
}

// The items the runs created, read from the pool once the Server has stopped.
TEST_F(Schedules, RunsCreatedTheirItemsOnce) {
    once(schedulesRun, &Schedules::runSchedules);
    once(patternsRun, &Schedules::runPatterns);
    // A clean shutdown (storage closed), waited for.
    demo->server.stop(SIGTERM);
    stopped = true;
    ASSERT_EQ(demo->open("L-BIB"), 0);
    auto items = [](long subscription) {
        std::vector<std::string> out;
        UTL_SetFile("ABONN");
        IdList ids{};
        LST_Alloc(&ids, 0);
        UTL_GetLinkList(static_cast<uint32_t>(subscription), "MEX", nullptr, &ids);
        for (uint32_t i = 0; i < ids.count; ++i) {
            UTL_SetFile("ITEMS");
            Record rec{};
            if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[i]), &rec) != 0) continue;
            char date[16] = "", no[16] = "", volume[16] = "", text[128] = "";
            RCS_Get(&rec, "A72", date, 8);
            RCS_Get(&rec, "A70", no, 10);
            RCS_Get(&rec, "A82", volume, 10);
            RCS_Get(&rec, "125", text, 100);
            out.push_back(std::string(date) + " " + volume + "/" + no + " " + text);
            REC_Free(&rec);
        }
        LST_Free(&ids);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The demo title: subscription 2 is open; subscription 1 covers 2004 only.
    auto dates = pythonMonths("20040101", 1, 12);
    ASSERT_EQ(dates.size(), 12u);
    std::vector<std::string> want;
    for (int k = 0; k < 12; ++k) {
        std::string no = std::to_string(k + 1);
        want.push_back(dates[k] + " 5/" + no + " v.5 no." + no + " (2004)");
    }
    std::vector<std::string> open = items(2);
    open.erase(
        std::remove_if(open.begin(), open.end(),
                       [](const std::string &s) { return s.find("(2004)") == std::string::npos; }),
        open.end());
    EXPECT_EQ(open, want);
    // The pattern runs: for copy 1 numbers 4 to 12 (numbers 1 to 3 are the demo's expected
    // issues), for copy 2 numbers 10 to 12, for the copy without 863 none; each run logged.
    auto fromPattern = [&](long subscription) {
        std::vector<std::string> out;
        for (const std::string &s : items(subscription))
            if (s.find(" 2004 ") != std::string::npos && s.find("(2004)") == std::string::npos)
                out.push_back(s.substr(9, s.find(' ', 9) - 9));
        return out;
    };
    EXPECT_EQ(fromPattern(1), (std::vector<std::string>{"5/4", "5/5", "5/6", "5/7", "5/8", "5/9", "5/10",
                                                        "5/11", "5/12"}));
    EXPECT_EQ(fromPattern(2), (std::vector<std::string>{"5/10", "5/11", "5/12"}));
    EXPECT_TRUE(fromPattern(3).empty());
    auto logs = [](long subscription) {
        std::vector<std::string> out;
        UTL_SetFile("ABONN");
        IdList ids{};
        LST_Alloc(&ids, 0);
        UTL_GetLinkList(static_cast<uint32_t>(subscription), "ORL", nullptr, &ids);
        for (uint32_t i = 0; i < ids.count; ++i) {
            UTL_SetFile("ORDLG");
            Record rec{};
            if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[i]), &rec) != 0) continue;
            char action[8] = "", text[128] = "";
            RCS_Get(&rec, "302", action, 2);
            RCS_Get(&rec, "304", text, 100);
            out.push_back(std::string(action) + " " + text);
            REC_Free(&rec);
        }
        LST_Free(&ids);
        return out;
    };
    auto has = [](const std::vector<std::string> &v, const std::string &s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    EXPECT_TRUE(has(logs(1), "04 9 items created"));
    EXPECT_TRUE(has(logs(2), "04 3 items created"));
    // The irregular title: the one item of its first issue, no log entry, 863 unchanged.
    EXPECT_EQ(items(8).size(), 1u);
    EXPECT_TRUE(logs(8).empty());
    {
        UTL_SetFile("BIBLS");
        Record title{};
        ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(SERIAL + 5), &title), 0);
        char number[16] = "";
        RCS_Get(&title, "863$b", number, 10);
        EXPECT_STREQ(number, "1");
        REC_Free(&title);
    }
    // Title 105: the last day of each month.
    auto ends = pythonMonths("20040131", 1, 12);
    std::vector<std::string> got;
    for (const std::string &s : items(7)) // subscriptions 4 to 7 belong to titles 102 to 105
        got.push_back(s.substr(0, 8));
    EXPECT_EQ(got, ends);
    EXPECT_EQ(got[1], "20040229");
}

} // namespace
