// The web patron requests over the wire: the real Server on the demo pool with the loans,
// holds, cash, orders and profiles written here, each web session verified by C0106 first.
//
// Items 4 and 5 are added; loan records are numbered like their items.
// Patron 1 (Smith): item 1 on loan, one profile, 2 orders, may not keep profiles (214 "N").
// Patron 3 (Weber): item 2 on loan, a hold, 15.00 owed, 60 profiles, 15 open and 3 closed
// orders, may keep profiles. Patron 4 (Quinn): no self-service loans (205 "N").
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::num;
using catwire::pad;
using catwire::windowLines;

// One DemoRuntime, with its Server process and pool, serves the whole suite. What one test stores,
// the next ones see, so tests either undo their changes or work on records that the others leave
// alone.
DemoRuntime *demo = nullptr;

// Strips blanks and NULs from the right end only, which undoes the padding of a fixed-width field;
// leading blanks stay.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}
// A body too short for the field gives -1, while a blank or non-numeric field gives 0 through
// atol. A cut-off reply therefore can't pass for a count of zero.
long at(const std::string &b, size_t from, size_t width) {
    return b.size() >= from + width ? std::atol(b.substr(from, width).c_str()) : -1;
}
// A body too short for the field gives "?" instead of an empty string, so a test that expects a
// blank field still fails on a truncated reply.
std::string text(const std::string &b, size_t from, size_t width) {
    return b.size() >= from + width ? trim(b.substr(from, width)) : "?";
}

// Must run before load(), which imports these files. The items, patrons, permissions and addresses
// are appended to what the demo pool has; loans, holds, cash, orders and profiles are opened
// without append, so their earlier content is replaced and the counts in the tests depend on this
// function alone.
void writeData(const std::string &d) {
    std::ofstream items(d + "/records/items.txt", std::ios::app);
    // The loop digit ends both the barcode and the call number: i = 4 gives barcode 30001000000004
    // and copy c.4.
    for (int i = 4; i <= 5; ++i)
        items << "\n\nBAR 3000100000000" << i
              << "\nBIB 000000002\nSUB ZB\nCOL STACK\nCAL 910 ATL c." << i
              << "\nSTA 01\nA95 01\n120 3000100000000" << i << "\n105 STACK\n";
    items.close();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next step.
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\nID  20001000000004\nNAM 1  $a Quinn $b Paul\n102 Quinn\nSUB ZB\n108 PQ-SECRET\n";
    std::ofstream(d + "/records/perms.txt", std::ios::app)
        << "\n\nSUB ZB\nBOR    $L 000000004\n201 01\n202 20991231\n204 Y\n205 N\n210 Y\n214 N\n";
    std::ofstream(d + "/records/addresses.txt", std::ios::app)
        << "\n\nBOR    $L 000000004\n100 Paul Quinn\n106 paul.quinn@mail.invalid\n";
    std::ofstream(d + "/records/loans.txt") << "ITM    $L 000000001\nBOR    $L 000000001\nSUB "
                                               "ZB\n100 A\n101 20260201\n103 20260501\n110 01\n\n"
                                            << "ITM    $L 000000002\nBOR    $L 000000003\nSUB "
                                               "ZB\n100 A\n101 20260201\n103 20260501\n110 01\n";
    std::ofstream(d + "/records/holds.txt")
        << "BIB    $L 000000003\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20260101\n104 20261231\n";
    // The amount has a decimal comma here; the account summary is expected to send the same 15,00
    // as the digits 1500.
    std::ofstream(d + "/records/cash.txt")
        << "101 20260201\n110 O\n200 0001\n201 D\n202        15,00\nSUB ZB\nBOR    $L 000000003\n";
    std::ofstream orders(d + "/records/orders.txt");
    // The order of these three loops fixes the order numbers: 1 to 15 are patron 3's open orders,
    // 16 to 18 the closed ones, and 19 and 20 belong to patron 1. Adding or moving orders means
    // changing kSmithOrder, and the paging test counts on exactly 15 open ones.
    for (int i = 1; i <= 15; ++i)
        orders << "NUM W-" << i << "\nBIB 000000001\nSUB ZB\n103 SV\nBOR    $L 000000003\n\n";
    for (int i = 1; i <= 3; ++i)
        orders << "NUM C-" << i << "\nBIB 000000001\nSUB ZB\n103 CLS\nBOR    $L 000000003\n\n";
    for (int i = 1; i <= 2; ++i)
        orders << "NUM S-" << i << "\nBIB 000000002\nSUB ZB\n103 SV\nBOR    $L 000000001\n\n";
    std::ofstream profiles(d + "/records/profiles.txt");
    // Written first so that it becomes profile 1; patron 3's sixty then run from 2 to 61, as
    // kSmithProfile and kWeberProfile expect.
    profiles << "BOR    $L 000000001\n100 Smith's profile\n101 WRD=history\n111 AC\nSUB ZB\n\n";
    for (int i = 1; i <= 60; ++i)
        profiles << "BOR    $L 000000003\n100 Profile " << i << "\n101 WRD=topic" << i
                 << "\n111 AC\nSUB ZB\n\n";
}

// Record numbers as the import gives them: orders in the order written, profiles likewise.
constexpr long kFirstOpenOrder = 1, kSmithOrder = 19, kSmithProfile = 1, kWeberProfile = 2;

// All web sessions log in as the same user, so the session id is the only thing that tells one
// patron's requests from another's. The end user is tied to that id by the C0106 call in
// verified().
WireLogin session(const std::string &id) {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.library = "L-PAT";
    l.application = "WWW";
    l.session = id;
    return l;
}

struct Reply {
    int code = 0;
    std::string body;
};

// Request bodies of the five codes.
std::string selfBody(const std::string &barcode, long item, long patron, const std::string &key) {
    // Lays out 30 + 20 + 100 + 9 + 9 + 1 = 169 characters. The reply repeats this layout, so
    // self() finds the name at 50, the item at 150, the patron at 159 and the status at 168, with
    // the line counts following at 169.
    return pad(barcode, 30) + pad(key, 20) + pad("", 100) + num(item, 9) + num(patron, 9) + " ";
}
std::string profileBody(long id, long patron, const std::string &name, const std::string &search,
                        long start) {
    // The blank runs stand for fields the tests don't set, and their widths must add up: 9 + 9 +
    // 31 puts the name at 49, another 100 + 100 puts the search at 249, and 500 + 622 + 2 + 6 puts
    // the two closing counters at 1379 and 1383. profile() reads the reply at these same offsets.
    return num(id, 9) + num(patron, 9) + pad("", 8 * 3 + 2 + 5) + pad(name, 100) + pad("", 100) +
           pad(search, 500) + pad("", 500 + 10 + 10 + 100 + 1 + 1) + num(0, 2) + num(start, 6) +
           num(0, 4) + num(0, 6);
}
std::string summaryBody(long id, const std::string &note) {
    // The 12-digit zero covers the four three-digit counts that summary() reads from 295 on; the
    // blank and the 14 digits after it are the mark and the balance. With the 100 blanks of the
    // picture path the body ends at 422.
    return num(id, 12) + pad("", 5 + 100 + 20 + 2 + 8 + 8 + 60) + pad(note, 80) + num(0, 12) + " " +
           num(0, 14) + pad("", 100);
}
std::string ordersBody(long id, long start, long order) {
    // The second number is the start position, the third is left zero for the bib number that the
    // reply carries at 16, and the fourth is the order asked for by LINE. The fixed part ends at
    // 34.
    return num(id, 12) + num(start, 4) + num(0, 9) + num(order, 9);
}

class WebPatron : public testing::Test {
public:
    // Runs once for the suite, in a fixed order: the pool directory, the configuration, the clock
    // file and the records have to be in place before load() imports them and the Server starts.
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_webpat_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->set("BorPict", "../run/pictures"));
        // The text is taken after setPort() and set() because it is written back whole, with the
        // two extra sections at its end.
        std::string config = demo->config();
        ASSERT_TRUE(demo->writeConfig(config + "\n(Circulation)\nForceSelfService = Y\n" +
                                      "\n(Test)\nClock = " + d + "/clock\n"));
        // Pins the Server's date between the loans' start on 20260201 and their due date 20260501,
        // so results don't depend on the day the tests run. The e-shelf test moves the date by
        // rewriting this file.
        std::ofstream(d + "/clock") << "20260301 1015\n";
        writeData(d);
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // Runs before each test and again from restart(). Every test gets its own connection and
    // verifies the same three session ids anew.
    void SetUp() override {
        ASSERT_TRUE(client_.open(demo->port));
        weber_ = verified("SWEBER00000000000003", "20001000000003", "KW-SECRET");
        smith_ = verified("SSMITH00000000000001", "20001000000001", "JS-SECRET");
        quinn_ = verified("SQUINN00000000000004", "20001000000004", "PQ-SECRET");
    }

    // Ties the session id to a patron by key and secret, and returns the login for later requests.
    // It uses EXPECT because the ASSERT macros can't be used in a function that returns a value; a
    // failed check is reported and the test goes on.
    WireLogin verified(const std::string &id, const std::string &key, const std::string &secret) {
        WireLogin web = session(id);
        char check[64];
        // Builds 20 + 12 + 15 = 47 characters: the key, a zero user number, since the patron is
        // found by key, and the secret. The precisions cut longer values, so the text with its end
        // mark fits the 64 bytes.
        std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", key.c_str(), 0, secret.c_str());
        WireReply reply;
        EXPECT_TRUE(client_.call(web, WIRE_Header(web, "C0106", "VERIFY") + check, reply));
        EXPECT_EQ(reply.header.error_control_id, 0) << reply.header.error_text;
        return web;
    }

    // Common path of the typed helpers below: sends one request and gives back the code and the
    // body, leaving the tests to judge refusals. Only a failed transfer is reported here.
    Reply send(const WireLogin &login, const std::string &code, const std::string &action,
               const std::string &body) {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        Reply r;
        // The control id counts only when the error code is set; otherwise the request is taken as
        // accepted and gives 0.
        r.code = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        // The body starts after the interface header, so the offsets in the helpers count from 0
        // there. A record with nothing past the header gives an empty body, which at() and text()
        // then turn into -1 and "?".
        std::string rec = reply.record();
        r.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return r;
    }

    // ---- C9007 ----
    struct Self {
        int code = 0;
        std::string name, status, data, errors;
        long item = 0, patron = 0, lines = 0, errorLines = 0;
    };
    Self self(const WireLogin &login, const std::string &action, const std::string &barcode,
              long item = 0, long patron = 0, const std::string &key = "") {
        Reply r = send(login, "C9007", action, selfBody(barcode, item, patron, key));
        Self s;
        s.code = r.code;
        s.name = text(r.body, 50, 100);
        s.item = at(r.body, 150, 9);
        s.patron = at(r.body, 159, 9);
        s.status = text(r.body, 168, 1);
        s.lines = at(r.body, 169, 4);
        s.errorLines = at(r.body, 173, 4);
        // The item display fills a fixed window of 5000 characters from 177, and the messages take
        // the rest from 5177. A reply without the full window gives no data at all.
        s.data = r.body.size() >= 5177 ? r.body.substr(177, 5000) : "";
        s.errors = r.body.size() > 5177 ? r.body.substr(5177) : "";
        return s;
    }
    // Asks as Weber but names no patron, so it can look at an item lent to someone else. The tests
    // see "A" for an item on loan and "R" for a returned one.
    std::string statusOf(const std::string &barcode) {
        return self(weber_, "CHECK", barcode).status;
    }

    // ---- C9008 ----
    struct Profile {
        int code = 0;
        long id = 0, patron = 0, lines = 0, total = 0;
        std::string name, search, list;
    };
    // The same call serves list, GET, NEW, MODIFY and DELETE; the fields an action doesn't need
    // stay at zero or blank. With NEW the id comes back in the reply.
    Profile profile(const WireLogin &login, const std::string &action, long id, long patron,
                    const std::string &name = "", const std::string &search = "", long start = 0) {
        Reply r = send(login, "C9008", action, profileBody(id, patron, name, search, start));
        Profile p;
        p.code = r.code;
        p.id = at(r.body, 0, 9);
        p.patron = at(r.body, 9, 9);
        p.name = text(r.body, 49, 100);
        p.search = text(r.body, 249, 500);
        p.lines = at(r.body, 1379, 4);
        p.total = at(r.body, 1383, 6);
        p.list = r.body.size() > 1389 ? r.body.substr(1389) : "";
        return p;
    }

    // ---- C9013 ----
    struct Summary {
        int code = 0;
        std::string sublibrary, name, key, status, email, note, mark, balance, picture, display;
        long loans = -1, holds = -1, profiles = -1, orders = -1, lines = 0;
    };
    // SENDNOTE stores the note and answers with the summary as well. With another action the note
    // in the result is the one the Server holds.
    Summary summary(const WireLogin &login, const std::string &action, long id,
                    const std::string &note = "") {
        Reply r = send(login, "C9013", action, summaryBody(id, note));
        Summary s;
        s.code = r.code;
        s.sublibrary = text(r.body, 12, 5);
        s.name = text(r.body, 17, 100);
        s.key = text(r.body, 117, 20);
        s.status = text(r.body, 137, 2);
        s.email = text(r.body, 155, 60);
        s.note = text(r.body, 215, 80);
        s.loans = at(r.body, 295, 3);
        s.holds = at(r.body, 298, 3);
        s.profiles = at(r.body, 301, 3);
        s.orders = at(r.body, 304, 3);
        s.mark = text(r.body, 307, 1);
        // Kept as text, so that a failing test can print the field as it was sent.
        s.balance = text(r.body, 308, 14);
        s.picture = text(r.body, 322, 100);
        s.lines = at(r.body, 422, 4);
        s.display = r.body.size() > 426 ? r.body.substr(426) : "";
        return s;
    }

    // ---- C9016 ----
    struct Orders {
        int code = 0;
        std::string more;
        long lines = -1, bib = 0;
        std::vector<std::string> rows;
    };
    // The line count comes from its own field, while the rows are split from the list text, so the
    // tests can hold one against the other.
    Orders orders(const WireLogin &login, const std::string &action, long id, long start,
                  long order = 0) {
        Reply r = send(login, "C9016", action, ordersBody(id, start, order));
        Orders o;
        o.code = r.code;
        o.bib = at(r.body, 16, 9);
        o.more = text(r.body, 34, 1);
        o.lines = at(r.body, 35, 4);
        o.rows = windowLines(r.body.size() > 39 ? r.body.substr(39) : "");
        return o;
    }

    // ---- C9018 ----
    struct Shelf {
        int code = 0;
        std::vector<std::pair<std::string, long>> entries;
        long count = -1;
    };
    // A request is a 4-digit count followed by entries of 5 + 9 = 14 characters. The count is that
    // of the entries unless the caller gives another one.
    Shelf shelf(const WireLogin &login, const std::string &action,
                const std::vector<std::pair<std::string, long>> &entries = {}, long count = -1) {
        std::string body = num(count >= 0 ? count : static_cast<long>(entries.size()), 4);
        for (const auto &e : entries)
            body += pad(e.first, 5) + num(e.second, 9);
        Reply r = send(login, "C9018", action, body);
        Shelf s;
        s.code = r.code;
        s.count = at(r.body, 0, 4);
        // The loop stops at the announced count or at the end of the body, whichever comes first.
        // Two entries need 4 + 2 * 14 = 32 characters, and the second one starts at 18 with its
        // number at 23.
        for (long i = 0; i < s.count && r.body.size() >= static_cast<size_t>(4 + 14 * (i + 1)); ++i)
            s.entries.push_back({text(r.body, 4 + 14 * i, 5), at(r.body, 4 + 14 * i + 5, 9)});
        return s;
    }

    // The dates of end user's e-shelf as storage holds them, read by the cataloguer's record
    // request: "002|003".
    std::string shelfDates(long user) {
        WireLogin l;
        l.user = "CATALOGUER";
        l.password = "DEMO-CAT";
        l.library = "L-ESH";
        Reply r = send(l, "C0202", "", num(user, 9) + std::string(403, ' '));
        // The 6-digit length at 425 ends at 431, so a shorter body has no record to read. The "?"
        // with the code can't equal a pair of dates, and a failing test shows the code.
        if (r.code != 0 || r.body.size() < 431) return "?" + std::to_string(r.code);
        std::string flat = r.body.substr(431, std::stoul(r.body.substr(425, 6)));
        std::string created, changed;
        // Walks the fields: a 4-digit length n, then n characters, of which the first 6 are the
        // tag and what goes with it and the rest is data. An 8-digit date has n = 14, its data
        // starts 10 characters in and the next field 18 on. A length under 6 would make n - 6 wrap
        // around, and one past the end would overrun, so both stop the walk. The local position
        // hides the helper at() here.
        for (size_t at = 0; at + 4 <= flat.size();) {
            size_t n = std::stoul(flat.substr(at, 4));
            if (n < 6 || at + 4 + n > flat.size()) break;
            std::string tag = flat.substr(at + 4, 3), data = flat.substr(at + 10, n - 6);
            if (tag == "002") created = data;
            if (tag == "003") changed = data;
            at += 4 + n;
        }
        return created + "|" + changed;
    }

    // Restarts the Server on the changed configuration; the sessions are verified again.
    void restart() {
        // The old process has to stop before the new one starts on the same pool. A failed ASSERT
        // in here leaves only this function, and the calling test continues.
        demo->server.stop(SIGTERM);
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        client_.close();
        ASSERT_TRUE(client_.open(demo->port));
        SetUp();
    }

    WireClient client_;
    WireLogin weber_, smith_, quinn_;
};

// ---- The patron is the session's verified end user ----

TEST_F(WebPatron, RequestsForAnotherPatronOrWithoutVerifiedPatronAreRefused) {
    // What the requests could read or change, as the patrons themselves see it.
    auto snapshot = [&] {
        // Everything is read through the owners' own sessions and joined into one string, so a
        // single comparison covers loans, profiles, the note and the orders.
        return statusOf("30001000000001") + "|" + statusOf("30001000000004") + "|" +
               statusOf("30001000000005") + "|" + profile(smith_, "GET", kSmithProfile, 0).name +
               "|" + std::to_string(profile(smith_, "", 0, 1).total) + "|" +
               std::to_string(profile(weber_, "", 0, 3).total) + "|" + summary(smith_, "", 1).note +
               "|" + std::to_string(orders(smith_, "LIST", 1, 1).lines);
    };
    // Taken at the start of the test rather than written as fixed values, because earlier tests
    // may have changed statuses or notes.
    const std::string before = snapshot();
    // A session id that never went through C0106, so no end user is tied to it.
    WireLogin anonymous = session("SANON000000000000000");
    WireLogin none = session("");
    // Several rows give Weber's own number 3 together with a loan, profile or order of Smith's.
    // They show that the owner of the record is checked, and not just the patron number in the
    // request.
    struct Row {
        const char *what;
        const WireLogin *login;
        const char *code, *action;
        std::string body;
    } rows[] = {
        {"C9007 LOAN for another patron", &weber_, "C9007", "LOAN", selfBody("", 5, 1, "")},
        {"C9007 RETURN for another patron", &weber_, "C9007", "RETURN", selfBody("", 1, 1, "")},
        {"C9007 RETURN of another's loan", &weber_, "C9007", "RETURN", selfBody("", 1, 3, "")},
        {"C9007 CHECK by another's key", &weber_, "C9007", "CHECK",
         selfBody("30001000000001", 0, 0, "20001000000001")},
        {"C9008 list of another patron", &weber_, "C9008", "", profileBody(0, 1, "", "", 0)},
        {"C9008 NEW for another patron", &weber_, "C9008", "NEW",
         profileBody(0, 1, "X", "WRD=x", 0)},
        {"C9008 GET of another's profile", &weber_, "C9008", "GET",
         profileBody(kSmithProfile, 3, "", "", 0)},
        {"C9008 MODIFY of another's profile", &weber_, "C9008", "MODIFY",
         profileBody(kSmithProfile, 3, "Taken", "WRD=x", 0)},
        {"C9008 DELETE of another's profile", &weber_, "C9008", "DELETE",
         profileBody(kSmithProfile, 3, "", "", 0)},
        {"C9013 summary of another patron", &weber_, "C9013", "SENDNOTE", summaryBody(1, "Hello")},
        {"C9016 orders of another patron", &weber_, "C9016", "LIST", ordersBody(1, 1, 0)},
        {"C9016 LINE of another's order", &weber_, "C9016", "LINE", ordersBody(3, 0, kSmithOrder)},
        {"C9007 unverified", &anonymous, "C9007", "CHECK", selfBody("30001000000001", 0, 0, "")},
        {"C9007 LOAN unverified", &anonymous, "C9007", "LOAN", selfBody("", 5, 3, "")},
        {"C9008 unverified", &anonymous, "C9008", "GET", profileBody(kWeberProfile, 3, "", "", 0)},
        {"C9008 DELETE unverified", &anonymous, "C9008", "DELETE",
         profileBody(kWeberProfile, 3, "", "", 0)},
        {"C9013 unverified", &anonymous, "C9013", "SENDNOTE", summaryBody(3, "Hello")},
        {"C9016 unverified", &anonymous, "C9016", "LIST", ordersBody(3, 1, 0)},
        {"C9007 without a session", &none, "C9007", "CHECK", selfBody("30001000000001", 0, 0, "")},
        {"C9008 without a session", &none, "C9008", "", profileBody(0, 3, "", "", 0)},
        {"C9013 without a session", &none, "C9013", "", summaryBody(3, "")},
        {"C9016 without a session", &none, "C9016", "LINE", ordersBody(3, 0, kFirstOpenOrder)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Reply reply = send(*r.login, r.code, r.action, r.body);
        EXPECT_EQ(reply.code, 129) << "Permission denied";
        EXPECT_EQ(reply.body.find("Smith"), std::string::npos) << "nothing of the patron is sent";
        EXPECT_EQ(reply.body.find("Weber"), std::string::npos);
    }
    // A refusal code alone doesn't prove that nothing was done; the state has to be the same as
    // well.
    EXPECT_EQ(snapshot(), before);
}

// ---- C9007 self-service ----

TEST_F(WebPatron, SelfCheckShowsTheItemAndItsLoanStatus) {
    // The patron number is left at zero and the key names the patron; the reply then carries
    // number 3 and the name. Item 5 has to stay unlent through the whole suite, since a returned
    // item would show "R" here.
    Self free = self(weber_, "CHECK", "30001000000005", 0, 0, "20001000000003");
    EXPECT_EQ(free.code, 0);
    EXPECT_EQ(free.status, "");
    EXPECT_EQ(free.item, 5);
    EXPECT_EQ(free.patron, 3);
    EXPECT_EQ(free.name, "Weber");
    EXPECT_GT(free.lines, 0);
    EXPECT_FALSE(trim(free.data).empty());
    EXPECT_EQ(free.errorLines, 0);

    // Item 1 is lent to Smith, yet Weber may see its status, as the request names no other patron.
    Self lent = self(weber_, "CHECK", "30001000000001");
    EXPECT_EQ(lent.code, 0);
    EXPECT_EQ(lent.status, "A");
    EXPECT_EQ(lent.item, 1);

    // Any other action does nothing and still writes the empty message lists.
    Self other = self(weber_, "STATUS", "30001000000001", 1, 3);
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.errorLines, 0);
    EXPECT_EQ(trim(other.errors), "");
    EXPECT_EQ(other.lines, 0);
}

TEST_F(WebPatron, SelfLoanRefusedByTheCheckKeepsTheItemAndSaysWhy) {
    // A loan refused by the checks is a normal answer with code 0. The reason stands in the
    // message list, so a caller has to look at the error lines as well as the code.
    Self refused = self(quinn_, "LOAN", "", 5, 4);
    EXPECT_EQ(refused.code, 0);
    // The table form's heading and the one message line.
    EXPECT_EQ(refused.errorLines, 2) << refused.errors;
    EXPECT_EQ(windowLines(refused.errors).size(), 2u) << refused.errors;
    EXPECT_NE(refused.errors.find("Self-service loans are not allowed"), std::string::npos);
    EXPECT_GT(refused.lines, 0) << "the item is still displayed";
    EXPECT_EQ(refused.name, "Quinn");
    EXPECT_EQ(statusOf("30001000000005"), "") << "no loan was made";
}

TEST_F(WebPatron, SelfLoanThenReturn) {
    // The item is given by number with an empty barcode. Item 4 is used because no other test
    // needs it unlent.
    Self lent = self(weber_, "LOAN", "", 4, 3);
    EXPECT_EQ(lent.code, 0) << lent.errors;
    EXPECT_EQ(lent.errorLines, 0) << lent.errors;
    EXPECT_GT(lent.lines, 0);
    EXPECT_EQ(statusOf("30001000000004"), "A");
    // Item 2 from the written data and item 4 from this test; the return below brings the count
    // back to 1.
    EXPECT_EQ(summary(weber_, "", 3).loans, 2);

    Self back = self(weber_, "RETURN", "", 4, 3);
    EXPECT_EQ(back.code, 0) << back.errors;
    EXPECT_EQ(back.patron, 3);
    EXPECT_EQ(back.name, "Weber");
    EXPECT_GT(back.lines, 0);
    EXPECT_EQ(statusOf("30001000000004"), "R");
    EXPECT_EQ(summary(weber_, "", 3).loans, 1);
}

// ---- C9008 profiles ----

TEST_F(WebPatron, ProfileListIsCutAtFiftyLines) {
    Profile list = profile(weber_, "", 0, 3);
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.lines, 50);
    // The total counts all profiles, not just the 50 sent. It is 60 only as long as other tests
    // delete the profiles they make.
    EXPECT_EQ(list.total, 60);
    EXPECT_GE(windowLines(list.list).size(), 50u);
}

TEST_F(WebPatron, ProfileNewGetModifyDelete) {
    // The id is zero in the request and assigned by the Server. The steps below use it, so the
    // test ends here if none comes back.
    Profile made = profile(weber_, "NEW", 0, 3, "New topics", "WRD=rivers");
    ASSERT_EQ(made.code, 0);
    ASSERT_GT(made.id, 0);
    // Read without a patron number; the reply fills in the owner, 3.
    Profile got = profile(weber_, "GET", made.id, 0);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.name, "New topics");
    EXPECT_EQ(got.search, "WRD=rivers");
    EXPECT_EQ(got.patron, 3);
    EXPECT_EQ(profile(weber_, "", 0, 3).total, 61);

    EXPECT_EQ(profile(weber_, "MODIFY", made.id, 3, "Rivers", "WRD=rivers").code, 0);
    EXPECT_EQ(profile(weber_, "GET", made.id, 0).name, "Rivers");

    EXPECT_EQ(profile(weber_, "DELETE", made.id, 3).code, 0);
    // Reading a deleted profile gives 457, the same code as for an id that never existed.
    EXPECT_EQ(profile(weber_, "GET", made.id, 0).code, 457);
    EXPECT_EQ(profile(weber_, "", 0, 3).total, 60);

    // A missing profile; a patron whose permission record does not allow profiles.
    EXPECT_EQ(profile(weber_, "MODIFY", 999999, 3, "X", "WRD=x").code, 457);
    EXPECT_EQ(profile(smith_, "NEW", 0, 1, "Mine", "WRD=mine").code, 100);
    // The refused NEW left nothing behind: Smith still has the one profile from the written data.
    EXPECT_EQ(profile(smith_, "", 0, 1).total, 1);
}

// ---- C9013 account summary ----

TEST_F(WebPatron, SummaryCountsBalanceAndNote) {
    Summary s = summary(weber_, "SENDNOTE", 3, "Please order more maps");
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(s.sublibrary, "ZB");
    EXPECT_EQ(s.name, "Weber");
    EXPECT_EQ(s.key, "20001000000003");
    EXPECT_EQ(s.status, "02");
    EXPECT_EQ(s.email, "karl.weber@mail.invalid");
    EXPECT_EQ(s.note, "Please order more maps");
    EXPECT_EQ(s.holds, 1);
    EXPECT_EQ(s.profiles, 60);
    // Patron 3 has 18 orders, and the 3 closed ones aren't counted.
    EXPECT_EQ(s.orders, 15);
    EXPECT_EQ(std::atol(s.balance.c_str()), 1500) << s.balance; // two decimals
    EXPECT_FALSE(s.mark.empty());
    // The path is the BorPict folder, a slash, "L", the patron number in nine digits and ".jpg".
    EXPECT_EQ(s.picture, "../run/pictures/L000000003.jpg");
    EXPECT_GT(s.lines, 0);
    // The note is stored: a plain summary shows it.
    EXPECT_EQ(summary(weber_, "", 3).note, "Please order more maps");
}

// ---- C9016 open orders ----

TEST_F(WebPatron, OpenOrdersInPagesOfTen) {
    struct Row {
        long start;
        size_t rows;
        long lines;
        // With 15 open orders, start 1 gives orders 1 to 10 and the header, 11 lines, and "Y" for
        // the five left. Start 0 counts as 1. Start 11 gives five orders and the header, start 15
        // the last one and the header. Past the end, from 16 on, even the header is missing.
        const char *more;
    } rows[] = {{1, 11, 11, "Y"}, {0, 11, 11, "Y"}, {11, 6, 6, ""},
                {15, 2, 2, ""},   {16, 0, 0, ""},   {20, 0, 0, ""}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.start);
        Orders o = orders(weber_, "LIST", 3, r.start);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.rows.size(), r.rows) << "with the header line";
        EXPECT_EQ(o.lines, r.lines);
        EXPECT_EQ(o.more, r.more);
    }
    // LINE sends the single row without a header, and the bib number in its own field.
    Orders line = orders(weber_, "LINE", 3, 0, kFirstOpenOrder);
    EXPECT_EQ(line.code, 0);
    EXPECT_EQ(line.bib, 1);
    EXPECT_EQ(line.rows.size(), 1u);
}

// ---- C9018 e-shelf ----

TEST_F(WebPatron, EshelfKeepsItsEntriesAndCreationDate) {
    Shelf none = shelf(quinn_, "");
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.count, 0);

    // Storing an empty shelf still creates the record, and the dates checked below come from it.
    EXPECT_EQ(shelf(quinn_, "PUT", {}).code, 0);
    EXPECT_EQ(shelf(quinn_, "").count, 0) << "a record without entries";

    EXPECT_EQ(shelfDates(4), "20260301|20260301");
    // Moves the Server's date on by two weeks, so that the creation and change dates can differ.
    // The temporary stream is closed before the next request is sent.
    std::ofstream(demo->dir() + "/clock") << "20260315 0900\n";
    EXPECT_EQ(shelf(quinn_, "PUT", {{"L-BIB", 7}, {"L-ITM", 2}}).code, 0);
    EXPECT_EQ(shelfDates(4), "20260301|20260315") << "the creation date is kept";
    // Back to the suite's date for the tests that follow.
    std::ofstream(demo->dir() + "/clock") << "20260301 1015\n";
    Shelf two = shelf(quinn_, "");
    ASSERT_EQ(two.count, 2);
    EXPECT_EQ(two.entries[0], (std::pair<std::string, long>{"L-BIB", 7}));
    EXPECT_EQ(two.entries[1], (std::pair<std::string, long>{"L-ITM", 2}));

    std::vector<std::pair<std::string, long>> many;
    // Five more than a shelf holds: the request is accepted, the first 200 entries are kept in
    // order and 201 to 205 are dropped without an error.
    for (long i = 1; i <= 205; ++i)
        many.push_back({"L-BIB", i});
    EXPECT_EQ(shelf(weber_, "PUT", many).code, 0);
    Shelf full = shelf(weber_, "");
    EXPECT_EQ(full.count, 200);
    ASSERT_EQ(full.entries.size(), 200u);
    EXPECT_EQ(full.entries[199].second, 200);

    // Without a verified end user nothing happens.
    Shelf anonymous = shelf(session("SANON000000000000000"), "PUT", {{"L-BIB", 1}});
    EXPECT_EQ(anonymous.code, 0);
}

// Runs last: the Server is restarted without a picture folder.
TEST_F(WebPatron, SummaryWithoutPictureFolderHasAnEmptyPath) {
    // The folder isn't put back afterwards, so a test that expects a picture path would fail if it
    // ran after this one. GoogleTest keeps the order of declaration unless shuffling is switched
    // on.
    ASSERT_TRUE(demo->set("BorPict", ""));
    restart();
    Summary s = summary(weber_, "SENDNOTE", 3, "Second note");
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.picture, "");
    EXPECT_EQ(s.name, "Weber");
    EXPECT_EQ(summary(weber_, "", 3).note, "Second note");
}

} // namespace
