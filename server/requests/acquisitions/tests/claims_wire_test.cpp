// Serial claims over the wire, as a serials assistant claims missing issues: the real Server on
// the demo pool with a claim title whose subscriptions go to a vendor that mails claims in
// German to its claim address, a vendor with only an order address, an inactive vendor and no
// vendor at all; its issues with and without claims, one arrived, one without subscription, one
// with ten claims, one of another sublibrary. Today is 15 March 2026 by the test clock. The
// stored items are read from the pool once the Server has stopped (the last test).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
using serwire::nine;
using serwire::num;
using serwire::pad;
using serwire::trim;

const WireLogin ACQ = as("ACQ", "DEMO-ACQ");
const WireLogin CLERK = as("CLERK", "DEMO-ACQ");

long CLM = 0; // the claim title
const char *TODAY = "20260315";

// The items of the claim title in sequence order: subscription (0 none), sublibrary, claims
// (the dates of occurrences 1, 2 ...; "-" an occurrence without claim date), arrival date.
struct Issue {
    int subscription; // 1 to 4: the title's copies
    const char *sub;
    std::vector<std::string> claims;
    const char *arrived;
};
const std::vector<std::string> TEN = {"20260101", "20260102", "20260103", "20260104", "20260105",
                                      "20260106", "20260107", "20260108", "20260109", "20260110"};
const Issue ISSUES[] = {
    {1, "ZB", {"20260201", "20260215"}, ""},             // 1: claims 1 and 2
    {1, "ZB", {"20260201", "20260215", "-", "20260301"}, ""}, // 2: claim 3 deleted
    {1, "ZB", {}, "20260301"},                           // 3: arrived
    {0, "ZB", {}, ""},                                   // 4: no subscription
    {4, "ZB", {}, ""},                                   // 5: the subscription has no vendor
    {1, "ZB", TEN, ""},                                  // 6: ten claims
    {3, "ZB", {}, ""},                                   // 7: inactive vendor: no letter
    {1, "QQ", {}, ""},                                   // 8: another sublibrary
    {2, "ZB", {}, ""},                                   // 9: a vendor with its order address
    {1, "ZB", {"20260201", "20260215", "20260301"}, ""}, // 10: GET, REPLACE, DELETE
    {1, "ZB", {}, ""},                                   // 11: claimed twice
    // 12 to 16 for the stored figures: as 1, 2, 7, 3 and 6
    {1, "ZB", {"20260201", "20260215"}, ""},
    {1, "ZB", {"20260201", "20260215", "-", "20260301"}, ""},
    {3, "ZB", {}, ""},
    {1, "ZB", {}, "20260301"},
    {1, "ZB", TEN, ""},
    {1, "ZB", {"20260201", "20260215", "20260301"}, ""}, // 17: claim 2 deleted
};

using serwire::Answer;

// The reply fields of C0317 by name.
struct Claim {
    Answer a;
    std::string printfile;
    long sequence = 0;
    std::string format, date, text, reply, replyDate, expected;
};

class SerialClaims : public serwire::Suite<demo> {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_claims_"));
        const std::string d = demo->dir();
        // The samples take the numbers before the demo's serial title.
        const long samples = WIRE_SERIAL_TITLE - 1;
        CLM = samples + 2; // after the demo's serial title
        {
            std::ofstream clock(d + "/clock.txt");
            clock << TODAY << " 1000\n";
            std::ofstream titles(d + "/records/serial_titles.txt", std::ios::app);
            titles << "\n245 00 $a Claim review\n";
            // Vendors 4 to 6 after the demo's three, each address under its vendor's number.
            std::ofstream vendors(d + "/records/vendors.txt", std::ios::app);
            vendors << "\nCOD V-MAIL\nNAM Mail Books\n104 AC\n106 GER\n212    $b EMAIL\n"
                    << "\nCOD V-ORDER\nNAM Order Books\n104 AC\n212    $b EMAIL\n"
                    << "\nCOD V-SLEEP\nNAM Sleeping Press\n104 XX\n";
            std::ofstream addresses(d + "/records/vendor_addresses.txt");
            addresses << "311    $h orders@alpha.invalid\n312    $h claims@alpha.invalid\n\n"
                      << "311    $h orders@zeta.invalid\n\n311    $h orders@bet.invalid\n\n"
                      << "311    $h orders@mail.invalid\n312    $h claims@mail.invalid\n\n"
                      << "311    $h orders@order.invalid\n\n311    $h sleep@sleep.invalid\n";
            // Subscriptions 4 to 7: claim intervals of 14, 10 and 7 days.
            std::ofstream subs(d + "/records/subscriptions.txt", std::ios::app);
            const char *vendor[] = {"000000004", "000000005", "000000006", nullptr};
            for (int k = 0; k < 4; ++k) {
                subs << "\nBIB " << nine(CLM) << "\nSEQ " << k + 1 << "\n";
                if (vendor[k] != nullptr) subs << "VEN " << vendor[k] << "\n";
                subs << "SUB ZB\n104 20040101\n150 14\n150 10\n150 07\n";
            }
            std::ofstream items(d + "/records/serial_items.txt", std::ios::app);
            int n = 0;
            for (const Issue &i : ISSUES) {
                ++n;
                items << "\nBIB " << nine(CLM) << "\nSUB " << i.sub << "\nSTA 02\n125 no." << n
                      << "\nA73 20260110\n";
                if (i.subscription > 0) items << "ABO    $L " << nine(i.subscription + 3) << "\n";
                int counted = 0;
                for (const std::string &c : i.claims) {
                    if (c == "-") {
                        items << "A50    $r 20260220\n";
                        counted = -1;
                        continue;
                    }
                    items << "A50    $c " << c << "\n";
                    if (counted >= 0) ++counted;
                }
                if (!i.claims.empty()) items << "A39 " << (counted < 0 ? 2 : counted) << "\n";
                if (i.arrived[0] != 0) items << "A02    $b " << i.arrived << "\n";
            }
            // 18: two claims with their texts and replies, the subfields in either order.
            items << "\nBIB " << nine(CLM) << "\nSUB ZB\nSTA 02\n125 no.18\nA73 20260110\n"
                  << "ABO    $L " << nine(4) << "\nA39 2\n"
                  << "A50    $c 20260201 $C First letter $r 20260205 $R On its way\n"
                  << "A50    $R Sent again $r 20260220 $C Second letter $c 20260215\n";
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
        ASSERT_TRUE(serwire::start(demo, KV_SERVER_PROGRAM));
    }
protected:
    Answer send(const std::string &code, const std::string &action, const std::string &body,
                const WireLogin &who = ACQ) {
        return serwire::call(client_, who, code, action, body);
    }

    // C0317 on item sequence of the claim title; c holds the values sent.
    Claim claim(const char *action, long sequence, const Claim &c = Claim(),
                const WireLogin &who = ACQ) {
        std::string body = "01" + pad("client.prt", 100) + pad("CLAIMS", 100) + nine(CLM) +
                           num(sequence, 6) + num(c.sequence, 5) + pad(c.format, 2) +
                           pad(c.date, 8) + pad(c.text, 200) + pad(c.reply, 200) +
                           pad(c.replyDate, 8) + pad(c.expected, 8);
        Claim r;
        r.a = send("C0317", action, body, who);
        const std::string &b = r.a.body;
        if (b.size() < body.size()) return r;
        r.printfile = trim(b.substr(2, 100));
        size_t at = 217;
        r.sequence = std::atol(b.substr(at, 5).c_str());
        r.format = trim(b.substr(at += 5, 2));
        r.date = trim(b.substr(at += 2, 8));
        r.text = trim(b.substr(at += 8, 200));
        r.reply = trim(b.substr(at += 200, 200));
        r.replyDate = trim(b.substr(at += 200, 8));
        r.expected = trim(b.substr(at += 8, 8));
        return r;
    }
    Claim sendClaim(long sequence, const char *date, const char *text,
                    const WireLogin &who = ACQ) {
        Claim c;
        c.format = "01";
        c.date = date;
        c.text = text;
        return claim("SEND", sequence, c, who);
    }
    Claim get(long sequence, long n) {
        Claim c;
        c.sequence = n;
        return claim("GET", sequence, c);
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
        std::string body = "C" + nine(CLM) + num(copy, 5) + "000" + std::string(15, '0') +
                           std::string(100, ' ') + "000000000000" + "0000";
        Answer a = send("C0525", "", body);
        EXPECT_EQ(a.code, 0) << a.text;
        return a.body.size() >= 155 ? std::atoi(a.body.substr(149, 6).c_str()) : -1;
    }

};

TEST_F(SerialClaims, SendWritesTheNextClaimAndItsLetter) {
    const int before = logEntries(1);
    // Claims 1 and 2: claim 3 with its text; the letter in German to the claim address.
    Claim r = sendClaim(1, TODAY, "Third reminder");
    ASSERT_EQ(r.a.code, 0) << r.a.control << " " << r.a.text;
    EXPECT_NE(r.printfile, "client.prt");
    std::string letter = printed(r.printfile);
    EXPECT_NE(letter.find("## - EMAIL_ADDRESS claims@mail.invalid"), std::string::npos) << letter;
    EXPECT_NE(letter.find("Reklamation des Heftes no.1"), std::string::npos) << letter;
    EXPECT_NE(letter.find("Third reminder"), std::string::npos) << letter;
    EXPECT_EQ(letter.find("orders@mail.invalid"), std::string::npos) << letter;
    Claim g = get(1, 3);
    EXPECT_EQ(g.date, TODAY);
    EXPECT_EQ(g.text, "Third reminder");
    EXPECT_EQ(logEntries(1), before + 1);

    // Claims 1, 2 and 4: the count stops at the gap, claim 3 fills it.
    r = sendClaim(2, "20260314", "Gap");
    ASSERT_EQ(r.a.code, 0) << r.a.control << " " << r.a.text;
    g = get(2, 3);
    EXPECT_EQ(g.date, "20260314");
    EXPECT_EQ(g.text, "Gap");
    EXPECT_EQ(g.replyDate, "20260220"); // the occurrence's reply stays
    EXPECT_EQ(get(2, 4).date, "20260301");
    EXPECT_EQ(logEntries(1), before + 2);

    // A vendor without claim address: its order address, in the user's language.
    r = sendClaim(9, TODAY, "First");
    ASSERT_EQ(r.a.code, 0) << r.a.control << " " << r.a.text;
    letter = printed(r.printfile);
    EXPECT_NE(letter.find("## - EMAIL_ADDRESS orders@order.invalid"), std::string::npos) << letter;
    EXPECT_NE(letter.find("Claim of issue no.9"), std::string::npos) << letter;
}

TEST_F(SerialClaims, RefusalsLeaveTheItemAlone) {
    const int logs[] = {logEntries(1), logEntries(3), logEntries(4)};
    struct Row {
        long sequence;
        int control;
        const WireLogin *who;
    } rows[] = {
        {3, 109, &ACQ},   // arrived
        {4, 113, &ACQ},   // no subscription
        {5, 108, &ACQ},   // no vendor
        {6, 107, &ACQ},   // ten claims
        {8, 129, &CLERK}, // the clerk may not act for QQ
        {99, 457, &ACQ},  // no such item
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sequence);
        Claim r = sendClaim(row.sequence, TODAY, "Refused", *row.who);
        EXPECT_EQ(r.a.control, row.control) << r.a.text;
        EXPECT_EQ(get(row.sequence, 1).date, row.sequence == 6 ? TEN[0] : "");
    }
    EXPECT_NE(sendClaim(8, TODAY, "", CLERK).a.text.find("Permission denied"), std::string::npos);
    // The clerk may neither change nor delete a claim of QQ; one of ZB he may.
    Claim c;
    c.sequence = 1;
    c.date = TODAY;
    c.expected = "20260110";
    EXPECT_EQ(claim("REPLACE", 9, c, CLERK).a.control, 0);
    EXPECT_EQ(claim("DELETE", 8, c, CLERK).a.control, 129);
    EXPECT_EQ(claim("REPLACE", 8, c, CLERK).a.control, 129);

    // The vendor without letter data: nothing is stored, no letter and no log entry; a retry
    // adds no claim either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Claim r = sendClaim(7, TODAY, "Sleeping");
        EXPECT_EQ(r.a.control, 119) << r.a.text;
        EXPECT_NE(r.a.text.find("The vendor takes no letters"), std::string::npos) << r.a.text;
        EXPECT_EQ(get(7, 1).date, "");
    }
    EXPECT_EQ(logEntries(1), logs[0]);
    EXPECT_EQ(logEntries(3), logs[1]);
    EXPECT_EQ(logEntries(4), logs[2]);
}

TEST_F(SerialClaims, ShowChangeAndDelete) {
    // GET with 0 is claim 1, with the expected date and the vendor's reply.
    Claim g = get(10, 0);
    ASSERT_EQ(g.a.code, 0) << g.a.text;
    EXPECT_EQ(g.sequence, 1);
    EXPECT_EQ(g.date, "20260201");
    EXPECT_EQ(g.text, "");
    EXPECT_EQ(g.reply, "");
    EXPECT_EQ(g.replyDate, "");
    EXPECT_EQ(g.expected, "20260110");
    // A claim sent shows its text.
    ASSERT_EQ(sendClaim(10, TODAY, "Fourth").a.code, 0);
    g = get(10, 4);
    EXPECT_EQ(g.sequence, 4);
    EXPECT_EQ(g.date, TODAY);
    EXPECT_EQ(g.text, "Fourth");
    // A claim that is not there reads empty.
    g = get(10, 7);
    EXPECT_EQ(g.a.code, 0);
    EXPECT_EQ(g.date, "");

    // REPLACE: "00000000" is today; the claim text is not changed here.
    Claim c;
    c.sequence = 4;
    c.date = "20260316";
    c.text = "Not written";
    c.reply = "Sent last week";
    c.replyDate = "00000000";
    c.expected = "20260112";
    Claim r = claim("REPLACE", 10, c);
    ASSERT_EQ(r.a.code, 0) << r.a.text;
    g = get(10, 4);
    EXPECT_EQ(g.date, "20260316");
    EXPECT_EQ(g.text, "Fourth");
    EXPECT_EQ(g.reply, "Sent last week");
    EXPECT_EQ(g.replyDate, TODAY);
    EXPECT_EQ(g.expected, "20260112");
    // An empty reply date stays empty.
    c.replyDate = "";
    ASSERT_EQ(claim("REPLACE", 10, c).a.code, 0);
    g = get(10, 4);
    EXPECT_EQ(g.replyDate, "");
    EXPECT_EQ(g.reply, "Sent last week");

    // DELETE in the middle of the run: the claims after it stay, the next SEND fills the gap.
    c = Claim();
    c.sequence = 2;
    ASSERT_EQ(claim("DELETE", 10, c).a.code, 0);
    g = get(10, 2);
    EXPECT_EQ(g.date, "");
    EXPECT_EQ(g.reply, "");
    EXPECT_EQ(get(10, 3).date, "20260301");
    EXPECT_EQ(get(10, 4).reply, "Sent last week");
    const Claim again = sendClaim(10, "20260317", "Again");
    ASSERT_EQ(again.a.code, 0);
    EXPECT_EQ(again.sequence, 2) << "the reply names the claim stored";
    g = get(10, 2);
    EXPECT_EQ(g.date, "20260317");
    EXPECT_EQ(g.text, "Again");
    EXPECT_EQ(get(10, 3).date, "20260301");

    // Any other action word does nothing.
    EXPECT_EQ(claim("NOTHING", 10).a.code, 0);
}

TEST_F(SerialClaims, LoadedClaimsKeepTheirTextsAndReplies) {
    struct Row {
        long n;
        const char *date, *text, *replyDate, *reply;
    } rows[] = {{1, "20260201", "First letter", "20260205", "On its way"},
                {2, "20260215", "Second letter", "20260220", "Sent again"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.n);
        Claim g = get(18, r.n);
        ASSERT_EQ(g.a.code, 0) << g.a.text;
        EXPECT_EQ(g.date, r.date);
        EXPECT_EQ(g.text, r.text);
        EXPECT_EQ(g.replyDate, r.replyDate);
        EXPECT_EQ(g.reply, r.reply);
    }
}

// Runs last: the stored items are read once the Server has stopped.
TEST_F(SerialClaims, StoredCountersAndNextClaimDates) {
    // Issue 11 is claimed twice: the next claim date follows the intervals 14, 10, 7.
    ASSERT_EQ(sendClaim(11, "20260301", "First").a.code, 0);
    ASSERT_EQ(sendClaim(11, "20260311", "Second").a.code, 0);
    ASSERT_EQ(sendClaim(12, TODAY, "Third").a.code, 0);
    ASSERT_EQ(sendClaim(13, "20260314", "Gap").a.code, 0);
    EXPECT_EQ(sendClaim(14, TODAY, "Sleeping").a.control, 119);
    EXPECT_EQ(sendClaim(15, TODAY, "Arrived").a.control, 109);
    EXPECT_EQ(sendClaim(16, TODAY, "Eleventh").a.control, 107);
    EXPECT_EQ(sendClaim(4, TODAY, "None").a.control, 113);
    EXPECT_EQ(sendClaim(5, TODAY, "None").a.control, 108);
    EXPECT_EQ(sendClaim(8, TODAY, "Other", CLERK).a.control, 129);
    Claim middle;
    middle.sequence = 2;
    ASSERT_EQ(claim("DELETE", 17, middle).a.code, 0);

    demo->server.stop(SIGTERM);
    stopped = true;
    ASSERT_EQ(demo->open("L-BIB"), 0);
    auto stored = [](long sequence, const char *ref) {
        uint32_t id = 0;
        if (UTL_GetId("BIBLS", "ITEMS", static_cast<uint32_t>(CLM), sequence, &id) != 0)
            return std::string("<no item>");
        Record rec{};
        if (UTL_ReadRecord(id, &rec) != 0) return std::string("<gone>");
        char text[256] = "";
        std::string v = RCS_Get(&rec, ref, text, 255) == 0 ? trim(text) : "<none>";
        REC_Free(&rec);
        return v;
    };
    struct Row {
        long sequence;
        const char *a39, *a27, *next; // counter, next claim date, claim date after the last
        int after;                    // that claim's number
    } rows[] = {
        {12, "3", "20260322", "<none>", 4},   // 15 March + 7
        {13, "3", "20260321", "<none>", 5},   // the counter of claim 3: 14 March + 7
        {14, "<none>", "<none>", "<none>", 1}, // no letter data: nothing stored
        {15, "<none>", "<none>", "<none>", 1}, // refused: unchanged
        {16, "10", "<none>", "<none>", 11},
        {4, "<none>", "<none>", "<none>", 1},
        {5, "<none>", "<none>", "<none>", 1},
        {8, "<none>", "<none>", "<none>", 1},
        {17, "1", "20260211", "<none>", 2},   // the count stops at the gap: 1 February + 10
        {11, "2", "20260318", "<none>", 3},  // 11 March + 7
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sequence);
        EXPECT_EQ(stored(r.sequence, "A39"), r.a39);
        EXPECT_EQ(stored(r.sequence, "A27"), r.a27);
        EXPECT_EQ(stored(r.sequence, ("A50." + std::to_string(r.after) + "$c").c_str()), r.next);
    }
    EXPECT_EQ(stored(17, "A50.3$c"), "20260301");
    EXPECT_EQ(stored(11, "A50.1$c"), "20260301");
    EXPECT_EQ(stored(11, "A50.2$c"), "20260311");
}

} // namespace
