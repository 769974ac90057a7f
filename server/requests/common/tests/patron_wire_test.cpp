// The patron record (C0121) and a patron's address list (C0124) over the wire: the real
// Server on the demo pool with test patrons that have loans, cash, holds and addresses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/address.h"
#include "server/core/req.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;
using deskwire::web;

DemoRuntime *demo = nullptr;

// Test patrons after the demo's three: 4 has a loan, 5 owes money, 6 has an address, a hold
// and a cleared cash entry, 7 has 45 addresses, 8 two addresses, 9 a closed and an open order,
// 10 closed orders only. The demo's patron 1 keeps a routing list and is a member of it, 2 is
// a member only.
constexpr long kWithLoan = 4, kOwing = 5, kDeletable = 6, kManyAddresses = 7, kTwoAddresses = 8,
               kOpenOrder = 9, kClosedOrders = 10, kListKeeper = 1, kListMember = 2;

std::string bor(long id) {
    char b[32];
    std::snprintf(b, sizeof b, "BOR    $L %09ld\n", id);
    return b;
}

class Patrons : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_c0121_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        {
            std::ofstream patrons(d + "/records/patrons.txt", std::ios::app);
            for (long id = 4; id <= 10; ++id)
                patrons << "\nID  200090000000" << id << "\n100 200090000000" << id
                        << "\nNAM 1  $a Test" << id << " $b Pat\n102 Test" << id << "\nSUB ZB\n";
            std::ofstream perms(d + "/records/perms.txt", std::ios::app);
            for (long id = 4; id <= 10; ++id)
                perms << "\nSUB ZB\n" << bor(id) << "201 01\n202 20991231\n";
            std::ofstream addresses(d + "/records/addresses.txt", std::ios::app);
            addresses << "\n" << bor(kDeletable) << "100 Six\n106 six@mail.invalid\n";
            for (int i = 0; i < 45; ++i)
                addresses << "\n" << bor(kManyAddresses) << "100 Line " << i << "\n106 many" << i
                          << "@mail.invalid\n";
            for (const char *line : {"Eight A", "Eight B"})
                addresses << "\n" << bor(kTwoAddresses) << "100 " << line << "\n110 01\n";
        }
        std::ofstream(d + "/records/loans.txt")
            << "ITM    $L 000000001\n" << bor(kWithLoan) << "SUB ZB\n100 A\n103 20250310\n";
        std::ofstream(d + "/records/holds.txt")
            << bor(kDeletable) << "BIB    $L 000000001\nSUB ZB\n100 S\nSEQ 1\n";
        std::ofstream(d + "/records/cash.txt")
            << "101 20250301\n110 O\n200 0014\n201 D\n202        12,50\nSUB ZB\n" << bor(kOwing)
            << "\n101 20250301\n110 C\n200 0014\n201 D\n202         2,00\nSUB ZB\n"
            << bor(kDeletable);
        {
            std::ofstream orders(d + "/records/orders.txt");
            for (const char *status : {"CLS", "SV"})
                orders << "BIB 000000001\nSUB ZB\n103 " << status << "\n" << bor(kOpenOrder) << "\n";
            for (int i = 0; i < 2; ++i)
                orders << "BIB 000000001\nSUB ZB\n103 CLS\n" << bor(kClosedOrders) << "\n";
        }
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    struct Reply {
        int code = 0;
        int number = 0;
        std::string text;
        C0121Message m{};
    };

    Reply patron(const std::string &action, const C0121Message &fields,
                 const WireLogin &login = desk()) {
        C0121Message *m = IFC_GetReqC0121();
        *m = fields;
        std::string body(3000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0121());
        body.resize(static_cast<size_t>(length));
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, "C0121", action) + body, reply));
        Reply r;
        r.code = reply.header.error_code;
        r.number = -std::abs(reply.header.error_control_id); // negative messages
        if (reply.header.error_code == 0) r.number = 0;
        r.text = reply.header.error_text;
        std::string b =
            reply.record().size() > IFC_HDR_LEN ? reply.record().substr(IFC_HDR_LEN) : "";
        IFC_IniC0121(m);
        int32_t remaining = static_cast<int32_t>(b.size());
        const char *in = b.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0121());
        r.m = *m;
        return r;
    }
    static C0121Message byId(long id, char mode = ' ') {
        C0121Message m{};
        m.f001 = static_cast<int32_t>(id);
        m.extra_5[0] = mode;
        return m;
    }
    bool exists(long id) { return patron("GET", byId(id)).m.f100[0] != 0; }

    // no_lines of the patron's address list.
    int addressLines(long id) {
        char body[16];
        std::snprintf(body, sizeof body, "%012ld", id);
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0124", "") + body, reply));
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string b = reply.record().substr(IFC_HDR_LEN);
        return b.size() >= 16 ? std::atoi(b.substr(12, 4).c_str()) : -1;
    }
    int verify(long id, const char *password, const WireLogin &web = deskwire::web(),
               const std::string &message = "", const char *action = "VERIFY") {
        char key[32], check[64];
        std::snprintf(key, sizeof key, "%-20ld", id);
        key[std::to_string(id).size()] = '!';
        std::snprintf(check, sizeof check, "%-20.20s%012d%-15.15s", key, 0, password);
        WireReply verified;
        EXPECT_TRUE(client_.call(web, WIRE_Header(web, "C0106", action, message) + check, verified));
        return verified.header.error_control_id;
    }
    // Sets the patron's password (the desk's CHGPASS).
    void setPassword(long id, const char *password) {
        C0121Message m = byId(id);
        std::snprintf(m.f108, sizeof m.f108, "%s", password);
        Reply changed = patron("CHGPASS", m);
        ASSERT_EQ(changed.code, 0) << changed.text;
    }
    // The salted hashes of patron passwords Server has verified so far, by its trace lines;
    // waits (bounded) until at least least of them are written.
    static size_t hashesVerified(size_t least = 0) {
        size_t n = 0;
        for (int i = 0; i < 500; ++i) {
            std::string out = demo->server.out();
            n = 0;
            for (size_t at = 0; (at = out.find("salted hash verified", at)) != std::string::npos; ++at)
                ++n;
            if (n >= least) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // polled, bounded
        }
        return n;
    }

    struct AddressReply {
        int number = 0;
        C0125Message m{};
    };
    AddressReply address(const std::string &action, long patron, long sequence,
                         const char *line = nullptr, const WireLogin &login = desk()) {
        C0125Message *m = IFC_GetReqC0125();
        IFC_IniC0125(m);
        m->bor_link = static_cast<int32_t>(patron);
        m->extra_2 = static_cast<int32_t>(sequence);
        if (line != nullptr) std::snprintf(m->f100, sizeof m->f100, "%s", line);
        m->f110 = 1;
        std::string body(3000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0125());
        body.resize(static_cast<size_t>(length));
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, "C0125", action) + body, reply));
        AddressReply r;
        // The message number without its sign.
        r.number = reply.header.error_code == 0 ? 0 : std::abs(reply.header.error_control_id);
        std::string b =
            reply.record().size() > IFC_HDR_LEN ? reply.record().substr(IFC_HDR_LEN) : "";
        IFC_IniC0125(m);
        int32_t remaining = static_cast<int32_t>(b.size());
        const char *in = b.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0125());
        r.m = *m;
        return r;
    }

    WireClient client_;
};

TEST_F(Patrons, ReadUnknownNewAndSublibraryRefusal) {
    Reply known = patron("GET", byId(1));
    ASSERT_EQ(known.code, 0) << known.text;
    EXPECT_STREQ(known.m.f100, "20001000000001");
    EXPECT_STREQ(known.m.f108, ""); // the password never travels

    C0121Message unknown = byId(999);
    std::snprintf(unknown.f102, sizeof unknown.f102, "As sent");
    Reply none = patron("GET", unknown);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.m.f001, 999);
    EXPECT_STREQ(none.m.f102, "As sent");

    C0121Message fresh{};
    std::snprintf(fresh.f100, sizeof fresh.f100, "30009000000077");
    std::snprintf(fresh.f102, sizeof fresh.f102, "Newman");
    std::snprintf(fresh.f108, sizeof fresh.f108, "FIRST-SECRET");
    Reply made = patron("NEW", fresh);
    ASSERT_EQ(made.code, 0) << made.text << demo->server.err();
    long id = made.m.f001;
    ASSERT_GT(id, kManyAddresses);
    EXPECT_STREQ(made.m.sub_library, "ZB"); // the user's own
    Reply read = patron("GET", byId(id));
    EXPECT_STREQ(read.m.f102, "Newman");
    EXPECT_STREQ(read.m.sub_library, "ZB");
    EXPECT_EQ(verify(id, "FIRST-SECRET"), 0);
    // One local record for each sublibrary of the table (two and the heading line).
    char body[32];
    std::snprintf(body, sizeof body, "%012ld%-5s", id, "");
    WireLogin l = desk();
    WireReply summary;
    ASSERT_TRUE(client_.call(l, WIRE_Header(l, "C0438", "") + body, summary));
    EXPECT_EQ(summary.record().substr(IFC_HDR_LEN + 61, 4), "0003");

    C0121Message other = fresh;
    std::snprintf(other.sub_library, sizeof other.sub_library, "ZW");
    WireLogin cataloguer = desk(); // without the right to other sublibraries
    cataloguer.user = "CATALOGUER";
    cataloguer.password = "DEMO-CAT";
    Reply refused = patron("NEW", other, cataloguer);
    EXPECT_EQ(refused.number, -129) << refused.text;
    EXPECT_EQ(refused.m.f001, 0);
}

// The name list (C0107 "NAME") finds a patron by the name key that the patron record writes,
// and follows a replaced name.
TEST_F(Patrons, NameListFindsPatronsMadeAndRenamed) {
    auto firstListed = [&](const char *key, const char *action = "NAME") {
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0107", action) + "U" + WIRE_Pad(key, 20) + "L",
                                 reply));
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        // After the request's 22 characters: have_more, no_lines and the entries.
        std::string b = reply.record().substr(IFC_HDR_LEN + 22);
        if (b.size() < 5 || std::atoi(b.substr(1, 4).c_str()) < 2) return std::string();
        // After the heading entry, the first patron's entry.
        size_t heading = static_cast<size_t>(std::atoi(b.substr(5, 4).c_str()));
        size_t first = 5 + heading;
        return b.substr(first + 4, static_cast<size_t>(std::atoi(b.substr(first, 4).c_str())) - 4);
    };
    C0121Message fresh{};
    std::snprintf(fresh.f100, sizeof fresh.f100, "30009000000088");
    std::snprintf(fresh.f102, sizeof fresh.f102, "Quillfeather, Ida");
    Reply made = patron("NEW", fresh);
    ASSERT_EQ(made.code, 0) << made.text;
    EXPECT_NE(firstListed("QUILLFEATHER").find("Quillfeather, Ida"), std::string::npos);
    // Another library's desk lists the patrons of this one by the same index.
    EXPECT_NE(firstListed("QUILLFEATHER", "RNAME").find("Quillfeather, Ida"), std::string::npos);

    C0121Message renamed = patron("GET", byId(made.m.f001)).m;
    std::snprintf(renamed.f102, sizeof renamed.f102, "Quillpen, Ida");
    ASSERT_EQ(patron("REPLACE", renamed).code, 0);
    EXPECT_NE(firstListed("QUILLPEN").find("Quillpen, Ida"), std::string::npos);
    EXPECT_EQ(firstListed("QUILLFEATHER").find("Quillfeather"), std::string::npos);
}

TEST_F(Patrons, PasswordChangesOnlyThroughItsHash) {
    C0121Message m = byId(2);
    std::snprintf(m.f108, sizeof m.f108, "NEW-SECRET");
    Reply changed = patron("CHGPASS", m);
    ASSERT_EQ(changed.code, 0) << changed.text;
    EXPECT_STREQ(changed.m.f108, "");
    EXPECT_EQ(verify(2, "NEW-SECRET"), 0);
    EXPECT_EQ(verify(2, "AS-SECRET"), 115);

    // What a read gave back, a new name and a blank password: the password stays.
    Reply read = patron("GET", byId(2));
    C0121Message back = read.m;
    std::snprintf(back.f102, sizeof back.f102, "Smithy-Jones");
    Reply replaced = patron("REPLACE", back);
    ASSERT_EQ(replaced.code, 0) << replaced.text;
    EXPECT_STREQ(patron("GET", byId(2)).m.f102, "Smithy-Jones");
    EXPECT_EQ(verify(2, "NEW-SECRET"), 0);
}

TEST_F(Patrons, WebSessionReachesOnlyItsOwnPatron) {
    ASSERT_EQ(verify(1, "JS-SECRET"), 0);
    const WireLogin web = deskwire::web();
    EXPECT_EQ(patron("GET", byId(1), web).m.f001, 1);
    Reply other = patron("GET", byId(3), web);
    EXPECT_EQ(other.number, -129);
    EXPECT_STREQ(other.m.f100, "");
    C0121Message m = byId(3);
    std::snprintf(m.f108, sizeof m.f108, "TAKEN");
    EXPECT_EQ(patron("CHGPASS", m, web).number, -129);
}

TEST_F(Patrons, DeleteChecksThenRemovesEverythingLinked) {
    struct Case {
        long id;
        int result;
    };
    for (const Case &c : {Case{kWithLoan, -908}, Case{kOwing, -907}, Case{kListKeeper, -916},
                          Case{kListMember, -916}, Case{kOpenOrder, -918}}) {
        for (char mode : {'N', 'Y'}) {
            Reply r = patron("DELETE", byId(c.id, mode));
            EXPECT_EQ(r.number, c.result) << c.id << mode << " " << r.text << demo->server.err();
            EXPECT_TRUE(exists(c.id));
        }
    }

    // Only the checks: the patron, his address and the rest stay.
    Reply checked = patron("DELETE", byId(kDeletable, 'N'));
    EXPECT_EQ(checked.code, 0) << checked.text;
    EXPECT_EQ(checked.m.extra_4[0], 'Y');  // his hold is told, not refused
    EXPECT_TRUE(exists(kDeletable));
    EXPECT_EQ(addressLines(kDeletable), 2);

    Reply deleted = patron("DELETE", byId(kDeletable, 'Y'));
    EXPECT_EQ(deleted.code, 0) << deleted.text << demo->server.err();
    EXPECT_FALSE(exists(kDeletable));
    EXPECT_EQ(addressLines(kDeletable), 0);

    // Closed orders do not hold a patron back: they stay, without their link to him.
    Reply noHolds = patron("DELETE", byId(kClosedOrders, 'N'));
    EXPECT_EQ(noHolds.code, 0) << noHolds.text;
    EXPECT_NE(noHolds.m.extra_4[0], 'Y');
    Reply closed = patron("DELETE", byId(kClosedOrders, 'Y'));
    EXPECT_EQ(closed.code, 0) << closed.text << demo->server.err();
    EXPECT_FALSE(exists(kClosedOrders));
}

TEST_F(Patrons, AddressListHasNoPageLimit) {
    EXPECT_EQ(addressLines(kManyAddresses), 46);
    EXPECT_EQ(addressLines(1), 2);
}

TEST_F(Patrons, AddressReadCorrectAndDelete) {
    AddressReply first = address("GET", kTwoAddresses, 1);
    ASSERT_EQ(first.number, 0) << demo->server.err();
    EXPECT_STREQ(first.m.f100, "Eight A");
    EXPECT_STREQ(address("GET", kTwoAddresses, 2).m.f100, "Eight B");
    EXPECT_EQ(address("GET", kTwoAddresses, 3).number, 457);

    // A correction: the address takes the new line, a copy of the old one waits for staff.
    AddressReply corrected = address("CORRECT", kTwoAddresses, 1, "Eight A corrected");
    ASSERT_EQ(corrected.number, 0) << demo->server.err();
    EXPECT_EQ(addressLines(kTwoAddresses), 4);
    EXPECT_STREQ(address("GET", kTwoAddresses, 1).m.f100, "Eight A corrected");
    AddressReply copy = address("GET", kTwoAddresses, 3);
    EXPECT_STREQ(copy.m.f100, "Eight A");
    EXPECT_EQ(copy.m.f110, 99);
    AddressReply waiting = address("WEBGET", kTwoAddresses, 1);
    EXPECT_EQ(waiting.number, 120);
    EXPECT_STREQ(waiting.m.f100, "");
    EXPECT_EQ(address("CORRECT", kTwoAddresses, 2, "Again").number, 120);

    // Deleting one of several, then the last ones.
    EXPECT_EQ(address("DELETE", kTwoAddresses, 3).number, 0);
    EXPECT_EQ(address("WEBGET", kTwoAddresses, 1).number, 0);
    EXPECT_EQ(address("DELETE", kTwoAddresses, 2).number, 0);
    EXPECT_EQ(address("DELETE", kTwoAddresses, 1).number, 0);
    EXPECT_EQ(addressLines(kTwoAddresses), 0);

    // A new first address, then a second one.
    EXPECT_EQ(address("NEW", kTwoAddresses, 0, "Eight C").number, 0) << demo->server.err();
    EXPECT_EQ(address("NEW", kTwoAddresses, 0, "Eight D").number, 0);
    EXPECT_EQ(addressLines(kTwoAddresses), 3);
    EXPECT_STREQ(address("GET", kTwoAddresses, 2).m.f100, "Eight D");
}

// The address list keys its lines by the addresses' sequences, which stay when an address
// before them is deleted: a read by a line's sequence reaches that line's address.
TEST_F(Patrons, AnAddressKeepsItsSequenceWhenOneBeforeItIsDeleted) {
    // A patron without addresses whom no test deletes (his loan keeps him).
    const long id = kWithLoan;
    for (const char *line : {"Four A", "Four B", "Four C"})
        ASSERT_EQ(address("NEW", id, 0, line).number, 0) << demo->server.err();
    EXPECT_EQ(addressLines(id), 4);
    EXPECT_EQ(address("DELETE", id, 2).number, 0);
    EXPECT_EQ(addressLines(id), 3);
    EXPECT_STREQ(address("GET", id, 3).m.f100, "Four C");
    EXPECT_STREQ(address("GET", id, 1).m.f100, "Four A");
    EXPECT_EQ(address("REPLACE", id, 3, "Four C changed").number, 0);
    EXPECT_STREQ(address("GET", id, 3).m.f100, "Four C changed");
    EXPECT_STREQ(address("GET", id, 1).m.f100, "Four A");
}

TEST_F(Patrons, WebSessionReadsOnlyItsOwnAddresses) {
    ASSERT_EQ(verify(3, "KW-SECRET"), 0);
    EXPECT_EQ(address("WEBGET", 3, 1, nullptr, web()).number, 0);
    AddressReply other = address("WEBGET", 1, 1, nullptr, web());
    EXPECT_EQ(other.number, 129);
    EXPECT_STREQ(other.m.f100, "");
}

} // namespace

// The web catalogue's own service user, on session, for the browser at address.
WireLogin lectern(const char *session = "S-LECTERN-0000000001") {
    WireLogin l = deskwire::web(session);
    l.user = "WEB";
    l.password = "DEMO-WEB";
    return l;
}

// A patron's password verified once is remembered: the same password again costs no hash; a
// wrong one costs one and is not remembered; a changed password makes the old one fail at once.
TEST_F(Patrons, AVerifiedPasswordCostsOneHash) {
    setPassword(kTwoAddresses, "FIRST-PIN");
    size_t before = hashesVerified();
    EXPECT_EQ(verify(kTwoAddresses, "FIRST-PIN"), 0);
    EXPECT_EQ(hashesVerified(before + 1), before + 1);
    EXPECT_EQ(verify(kTwoAddresses, "FIRST-PIN"), 0);
    EXPECT_EQ(verify(kTwoAddresses, "WRONG-PIN"), 115);
    EXPECT_EQ(verify(kTwoAddresses, "WRONG-PIN"), 115);
    // The two wrong ones cost a hash each, the second right one none.
    EXPECT_EQ(hashesVerified(before + 3), before + 3);
    EXPECT_EQ(verify(kTwoAddresses, "FIRST-PIN"), 0);
    EXPECT_EQ(hashesVerified(before + 3), before + 3);

    setPassword(kTwoAddresses, "SECOND-PIN");
    EXPECT_EQ(verify(kTwoAddresses, "FIRST-PIN"), 115);
    EXPECT_EQ(verify(kTwoAddresses, "SECOND-PIN"), 0);
}

// Lectern names the browser's address: one browser's wrong passwords lock that browser and the
// patron, not the patrons of other browsers behind the same web server.
TEST_F(Patrons, WrongPasswordsOfOneBrowserLockOnlyIt) {
    // Two patrons whom no test deletes (an open order and a debt keep them).
    setPassword(kOpenOrder, "NINE-PIN");
    setPassword(kOwing, "FIVE-PIN");
    const std::string first = "USERID=0 CLIENT_IP=10.9.0.1", second = "USERID=0 CLIENT_IP=10.9.0.2";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(verify(kOpenOrder, "GUESS", lectern("S-GUESSER-0000000001"), first), 115);
    EXPECT_EQ(verify(kOwing, "FIVE-PIN", lectern("S-BROWSER-0000000002"), second), 0);
    // The guessing browser stays locked for every patron, the guessed patron for every browser:
    // the answer says that the account is locked for a while.
    EXPECT_EQ(verify(kOwing, "FIVE-PIN", lectern("S-GUESSER-0000000001"), first), 123);
    EXPECT_EQ(verify(kOpenOrder, "NINE-PIN", lectern("S-BROWSER-0000000003"), second), 123);
    EXPECT_NE(demo->server.err().find("address 127.0.0.1/10.9.0.1 locked"), std::string::npos)
        << demo->server.err();
}

// A web session becomes a patron's without his password (the look-up without action) only for
// the service user marked as the web front end: never for a desk user with the circulation right.
TEST_F(Patrons, OnlyTheWebFrontEndLogsAPatronInWithoutPassword) {
    WireLogin deskOnWeb = deskwire::web("S-DESK-BINDS-0000001");
    deskOnWeb.user = "DESK";
    deskOnWeb.password = "DEMO-DESK";
    EXPECT_EQ(std::abs(verify(3, "", deskOnWeb, "", "")), 129);
    EXPECT_EQ(patron("GET", byId(3), lectern("S-DESK-BINDS-0000001")).number, -129)
        << "the session is no patron's";
    const WireLogin web = lectern("S-WEB-BINDS-00000001");
    EXPECT_EQ(verify(3, "", web, "", ""), 0);
    EXPECT_EQ(patron("GET", byId(3), web).m.f001, 3);
}

// C0111 checks the function the client names against the function table of the demo.
TEST_F(Patrons, LoginChecksTheNamedFunction) {
    struct Case {
        const char *user, *password, *function, *sub;
        int number; // error_control_id of the reply
    } cases[] = {
        {"DESK", "DEMO-DESK", "CIRCULATION", "OPTIONS-UPDATE", 0},
        {"CATALOGUER", "DEMO-CAT", "CIRCULATION", "OPTIONS-UPDATE", 129},
        {"DESK", "DEMO-DESK", "CIRCULATION", "RETURN-DATE", 0},
        {"DESK", "DEMO-DESK", "GUI-ADMIN", "STATION-ID", 129},
        {"SYS", "DEMO-ADMIN", "GUI-ADMIN", "STATION-ID", 0},
        {"SYS", "DEMO-ADMIN", "NO-SUCH", "FUNCTION", 129},
        {"CATALOGUER", "DEMO-CAT", "", "", 0},
        {"CATALOGUER", "WRONG", "", "", 125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.function + "/" + c.sub);
        WireLogin l = desk(c.user);
        l.password = c.password;
        if (std::string(c.user) == "CATALOGUER") l.application = "CAT"; // his own client
        std::string body = WIRE_Pad("ZB", 5) + WIRE_Pad(c.function, 20) + WIRE_Pad(c.sub, 20) + "N";
        WireReply reply;
        ASSERT_TRUE(client_.call(l, WIRE_Header(l, "C0111", "") + body, reply));
        EXPECT_EQ(reply.header.error_code == 0 ? 0 : std::abs(reply.header.error_control_id), c.number)
            << reply.header.error_text;
    }
}
