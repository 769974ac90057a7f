// The self-check requests (C1301 to C1305) over the wire as the self-check server sends them:
// application "SIP", its requests packed and its replies read by the codecs' client side. The
// real Server runs on the demo pool with the patrons, items, loans, holds and cash of the
// tests, its clock set through the test build's [Test] Clock file; after the requests the
// Server stops and the stored loans, holds and fees are read from the pool in this process.
#include <signal.h>
#include <sys/wait.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/selfcheck.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::trim;

const char *kPassword = "PW-SECRET";

std::string patronId(int n) {
    char b[20];
    std::snprintf(b, sizeof b, "200010000000%02d", n);
    return b;
}

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Patrons 4 to 12 (password PW-SECRET), their local records, the items, loans, holds, cash
// and the renewal rules of the tests. Items in record order (the loan of an item has the
// item's number, so the lent ones come first):
//   1 SIP-PROC, 2 SIP-LENT, 3 SIP-RCL (recalled, overdue): patron 11;
//   4 CI-1 (held by patron 3), 5 R-HOLD (held by patron 3), 6 R-EARLY (due in 5 days),
//   7 R-OK (due in 3 days), 8 R-NOTLATER (status 04, due in 2 days): patron 1;
//   9 R-OTHER, 11 OF-Y, 12 H-1: patron 3; 10 OF-N (overdue): patron 4; 13 RA-1, 14 RA-2: patron 12;
//   15 SIP-AV, 16 SIP-NL (not for loan), 17 SIP-LOST, 18 SIP-MISS, 19 SIP-HLD (title held),
//   20 SIP-SHELF (on the hold shelf), 21 OF-E (title held), 22 CO-F: never lent.
void writeData(const std::string &d) {
    struct Patron {
        int n;
        const char *name, *global, *flags;
    } patrons[] = {
        {4, "Noloan", "", "204 N\n205 Y\n207 Y\n209 Y\n"},
        {5, "Norenew", "", "204 Y\n205 Y\n207 Y\n209 N\n"},
        {6, "Nohold", "", "204 Y\n205 Y\n207 N\n209 Y\n"},
        {7, "Lost", "112 2\n113 Card reported lost\n", "204 Y\n205 Y\n207 Y\n209 Y\n"},
        {8, "Fines", "114 4\n115 Fines are too high\n116 9\n117 See the desk\n",
         "204 Y\n205 Y\n207 Y\n209 Y\n"},
        {9, "Zero", "", "204 Y\n205 Y\n207 Y\n209 Y\n"},
        {10, "Credit", "", "204 Y\n205 Y\n207 Y\n209 Y\n"},
        {11, "Lists", "", "204 Y\n205 Y\n207 Y\n209 Y\n"},
        {12, "Renewer", "", "204 Y\n205 Y\n207 Y\n209 Y\n"},
    };
    std::ofstream pat(d + "/records/patrons.txt", std::ios::app);
    std::ofstream prm(d + "/records/perms.txt", std::ios::app);
    for (const Patron &p : patrons) {
        pat << "\nID  " << patronId(p.n) << "\nNAM 1  $a " << p.name << " $b Pat\n100 "
            << patronId(p.n) << "\n102 " << p.name << "\nADR 1  $a " << p.n
            << " Kiosk Road $c Demo Town $e p" << p.n << "@mail.invalid $f 555-01" << p.n
            << "\nSUB ZB\n108 " << kPassword << "\n" << p.global;
        char link[16];
        std::snprintf(link, sizeof link, "%09d", p.n);
        prm << "\nSUB ZB\nBOR    $L " << link << "\n201 01\n202 20991231\n206 N\n" << p.flags
            << "203 Welcome back\n218        20,00\n";
    }
    pat.close();
    prm.close();
    std::ofstream adr(d + "/records/addresses.txt", std::ios::app);
    for (const Patron &p : patrons) {
        char link[16];
        std::snprintf(link, sizeof link, "%09d", p.n);
        adr << "\nBOR    $L " << link << "\n100 " << p.name << " Pat\n101 " << p.n
            << " Kiosk Road\n102 Demo Town\n106 p" << p.n << "@mail.invalid\n";
    }
    adr.close();
    struct Item {
        const char *barcode, *status, *extra;
    } items[] = {
        {"SIP-PROC", "01", "A97 PR\n"}, {"SIP-LENT", "01", ""},   {"SIP-RCL", "01", ""},
        {"CI-1", "01", ""},             {"R-HOLD", "01", ""},     {"R-EARLY", "01", ""},
        {"R-OK", "01", ""},             {"R-NOTLATER", "04", ""}, {"R-OTHER", "01", ""},
        {"OF-N", "01", ""},             {"OF-Y", "01", ""},       {"H-1", "01", ""},
        {"RA-1", "01", ""},             {"RA-2", "01", ""},       {"SIP-AV", "01", "A87 BOOK\n"},
        {"SIP-NL", "03", ""},           {"SIP-LOST", "lo", ""},   {"SIP-MISS", "mi", ""},
        {"SIP-HLD", "01", ""},          {"SIP-SHELF", "01", ""},  {"OF-E", "01", ""},
        {"CO-F", "01", ""},
    };
    std::ofstream it(d + "/records/items.txt");
    int bib = 0;
    for (const Item &i : items) {
        char b[16];
        std::snprintf(b, sizeof b, "%09d", ++bib);
        it << "BAR " << i.barcode << "\nBIB " << b << "\nSUB ZB\nCAL 002." << bib << "\nSTA 01\nA95 "
           << i.status << "\n120 " << i.barcode << "\n" << i.extra << "\n";
    }
    it.close();
    struct Loan {
        int borrower;
        const char *due, *status, *extra;
    } loans[] = {
        {11, "20240320", "01", ""}, {11, "20240320", "01", ""}, {11, "20240225", "01", "202 20240310\n"},
        {1, "20240320", "01", ""},  {1, "20240304", "01", ""},  {1, "20240306", "01", ""},
        {1, "20240304", "01", ""},  {1, "20240303", "04", ""},  {3, "20240304", "01", ""},
        {4, "20240220", "01", ""},  {3, "20240305", "01", ""},  {3, "20240320", "01", ""},
        {12, "20240304", "01", ""}, {12, "20240320", "01", ""},
    };
    std::ofstream lo(d + "/records/loans.txt");
    int item = 0;
    for (const Loan &l : loans) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "ITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 A\n101 20240201\n102 1000\n"
                      "103 %s\n104 2359\n110 %s\n111 01\n120 0\n122 0\n%s\n",
                      ++item, l.borrower, l.due, l.status, l.extra);
        lo << text;
    }
    lo.close();
    std::ofstream(d + "/records/holds.txt")
        << "BIB    $L 000000019\nBOR    $L 000000002\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000020\nITM    $L 000000020\nBOR    $L 000000002\nSUB ZB\n100 B\n"
           "103 20240101\n104 20241231\n105 20240229\n106 20240308\n\n"
        << "BIB    $L 000000004\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000005\nBOR    $L 000000003\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000021\nBOR    $L 000000002\nSUB ZB\n100 V\n103 20240101\n104 20241231\n\n"
        << "BIB    $L 000000023\nBOR    $L 000000011\nSUB ZB\n100 B\n103 20240101\n104 20241231\n"
           "105 20240229\n106 20240308\n\n"
        << "BIB    $L 000000024\nBOR    $L 000000011\nSUB ZB\n100 V\n103 20240101\n104 20241231\n";
    auto cash = [](int borrower, const char *status, const char *dc, const char *amount) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "101 20240220\n110 %s\n200 0001\n201 %s\n202 %12s\n209 Fee\nSUB ZB\n"
                      "BOR    $L %09d\n\n",
                      status, dc, amount, borrower);
        return std::string(text);
    };
    std::ofstream(d + "/records/cash.txt")
        << cash(8, "O", "D", "15,00") << cash(8, "O", "C", "2,50") << cash(8, "C", "D", "5,00")
        << cash(8, "W", "D", "3,00") << cash(9, "O", "D", "5,00") << cash(9, "O", "C", "5,00")
        << cash(10, "O", "C", "4,00");
    // Renewals: not before 3 days ahead of the due date, renewed for 10 days (status 04: for 1).
    // The rule lines of statuses 01 and 04 are the test's own, whatever the demo's line says.
    std::string params = fileText(d + "/data/sublib_params.txt");
    size_t at = params.find("\n01##=LOAN=");
    if (at == std::string::npos) ADD_FAILURE() << "the demo has no period line of status 01";
    else
        params.replace(at + 1, params.find('\n', at + 1) - at - 1,
                       "04##=LOAN=+28,LOANHOLD=+14,RENEWMIN=3,RENEWMAX=1,LATE=0\n"
                       "01##=LOAN=+28,LOANHOLD=+14,RENEWMIN=3,RENEWMAX=10,LATE=0,RECALLMIN=7,RECALLMAX=14");
    const std::string itemPerm = "03=LOAN=N,";
    at = params.find(itemPerm);
    if (at != std::string::npos)
        params.insert(at, "04=LOAN=Y,HOLD=Y,RENEW=Y,RESERVE=Y,RECALL=Y\n");
    std::ofstream(d + "/data/sublib_params.txt") << params;
}

void shutDown(DemoRuntime *rt) {
    rt->server.stop(SIGTERM);
}

// The self-check server's identity.
WireLogin kiosk() {
    WireLogin l;
    l.application = "SIP";
    l.user = "DESK";
    l.password = "DEMO-DESK";
    l.library = "L-PAT";
    return l;
}

template <size_t N> void put(char (&target)[N], const std::string &value) {
    std::snprintf(target, N, "%s", value.c_str());
}

// Splits a block of length-prefixed window lines.
std::vector<std::string> splitLines(const DataBuffer &block, int most) {
    std::vector<std::string> out;
    std::string b = block.data != nullptr ? std::string(block.data, block.length) : "";
    for (size_t at = 0; at + 4 <= b.size() && static_cast<int>(out.size()) < most;) {
        int n = std::atoi(b.substr(at, 4).c_str());
        if (n < 5 || at + static_cast<size_t>(n) > b.size()) break;
        out.push_back(b.substr(at, static_cast<size_t>(n)));
        at += static_cast<size_t>(n);
    }
    return out;
}

bool anyHas(const std::vector<std::string> &lines, const std::string &part) {
    for (const std::string &l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// The header's answer: the message number of a refusal or of lines (20), 20 for a note, else
// 0 (the wire's error code holds only the first two digits of a number).
int answer(const MessageHeader &h) {
    if (h.error_code == 0) return 0;
    return h.error_control_id > 0 ? h.error_control_id : h.error_code;
}

DemoRuntime *demo = nullptr;

// Every test has a runtime of its own, so that each one runs alone as well as in a row.
class SelfCheckBase : public testing::Test {
protected:
    virtual std::string configure(std::string config) { return config; }
    void SetUp() override {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_sip_"));
        const std::string &d = demo->dir();
        writeData(d);
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(configure(demo->config()) + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240301 1015\n"; // a Friday
        ASSERT_TRUE(demo->load());
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(demo->server.ready(demo->port)) << demo->server.err();
        ASSERT_TRUE(client_.open(demo->port));
    }
    void TearDown() override {
        client_.close();
        demo->remove();
        delete demo;
        demo = nullptr;
    }

    // Sends a request packed by the self-check server's side of the codec and reads the reply
    // back with it.
    template <class M, class Put, class Get>
    void exchange(const char *code, const std::string &action, M &m, Put put, Get get) {
        WireLogin l = kiosk();
        std::vector<char> buffer(100000);
        char *cursor = buffer.data();
        int32_t n = 0;
        put(n, cursor, &m, 1);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(n) - IFC_HDR_LEN);
        WireReply reply;
        ASSERT_TRUE(client_.call(l, WIRE_Header(l, code, action) + body, reply)) << code;
        std::string r = reply.record();
        ASSERT_GT(r.size(), static_cast<size_t>(IFC_HDR_LEN));
        int32_t remaining = static_cast<int32_t>(r.size());
        char *in = r.data();
        get(remaining, in, &m, 1);
    }

    struct Patron {
        C1301Message m{};
        std::vector<std::string> lines;
        ~Patron() { MEM_DataFree(&m.item_lines); }
    };
    void patron(Patron &p, const std::string &action, int n, const std::string &password,
                int start = 0, int count = 0, const std::string &reason = "") {
        IFC_IniC1301(&p.m);
        put(p.m.patron_id, patronId(n));
        put(p.m.patron_password, password);
        put(p.m.block_message, reason);
        p.m.start_item = start;
        p.m.item_count = count;
        exchange("C1301", action, p.m, IFC_PutC1301, IFC_GetC1301);
        p.lines = splitLines(p.m.item_lines, 1000);
    }

    struct Circ {
        C1302Message m{};
        std::vector<std::string> lines;
        ~Circ() { MEM_DataFree(&m.info_lines); }
    };
    struct CircRequest {
        int patron = 1;
        std::string item, password = "", noBlock, policy, thirdParty, transaction, due, returned,
                          cancel;
    };
    void circ(Circ &c, const std::string &action, const CircRequest &r) {
        IFC_IniC1302(&c.m);
        put(c.m.patron_id, r.patron > 0 ? patronId(r.patron) : "");
        put(c.m.item_id, r.item);
        put(c.m.patron_password, r.password.empty() ? std::string(r.patron <= 3 ? passwordOf(r.patron) : kPassword)
                                                    : r.password);
        put(c.m.no_block, r.noBlock);
        put(c.m.renewal_policy, r.policy);
        put(c.m.third_party_allowed, r.thirdParty);
        put(c.m.transaction_date, r.transaction);
        put(c.m.nb_due_date, r.due);
        put(c.m.return_date, r.returned);
        put(c.m.cancel, r.cancel);
        exchange("C1302", action, c.m, IFC_PutC1302, IFC_GetC1302);
        c.lines = splitLines(c.m.info_lines, c.m.no_lines);
    }
    static std::string passwordOf(int n) {
        return n == 1 ? "JS-SECRET" : n == 2 ? "AS-SECRET" : "KW-SECRET";
    }

    static void stopAndOpen() {
        shutDown(demo);
        ASSERT_EQ(demo->open("L-PAT"), 0);
    }
    static std::string stored(const char *file, long id, const char *tag) {
        EXPECT_EQ(UTL_SetFile(file), 0);
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "(none)";
        char buf[256] = "";
        std::string v = RCS_Get(&rec, tag, buf, sizeof buf) == 0 ? trim(buf) : "";
        REC_Free(&rec);
        return v;
    }
    static std::vector<long> linked(const char *file, long id, const char *link) {
        IdList list{};
        EXPECT_EQ(UTL_SetFile(file), 0);
        EXPECT_GE(UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &list), 0);
        std::vector<long> ids(list.ids, list.ids + list.count);
        LST_Free(&list);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    WireClient client_;
};

// ---- Patron status and information (C1301) and holds (C1305) ----

class SelfCheckPatron : public SelfCheckBase {};

TEST_F(SelfCheckPatron, StatusFlagsByPrivilegeAndBlock) {
    struct Row {
        int patron;
        const char *status; // 14 positions
        const char *note;   // the header text of a block note, code 20
    } rows[] = {
        {9, "              ", ""},
        {4, "Y             ", ""},
        {5, " Y            ", ""},
        {6, "   Y          ", ""},
        {7, "    Y         ", "Card reported lost"},
        // The note of the first slot that has one: 115 before 117.
        {8, "          Y   ", "Fines are too high"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.patron);
        Patron p;
        patron(p, "STATUS", r.patron, kPassword);
        EXPECT_EQ(p.m.patron_number, r.patron);
        EXPECT_EQ(std::string(p.m.patron_status), trim(r.status)); // blanks at the end travel cut
        EXPECT_EQ(trim(p.m.header.error_text), r.note);
        EXPECT_EQ(p.m.header.error_code, r.note[0] != 0 ? 20 : 0);
        EXPECT_FALSE(trim(p.m.patron_name).empty());
        EXPECT_EQ(trim(p.m.screen_message), "Welcome back");
        EXPECT_EQ(trim(p.m.home_address), std::to_string(r.patron) + " Kiosk Road Demo Town");
        EXPECT_EQ(trim(p.m.email_address), "p" + std::to_string(r.patron) + "@mail.invalid");
        EXPECT_EQ(trim(p.m.home_phone), "555-01" + std::to_string(r.patron));
        EXPECT_TRUE(p.lines.empty());
    }
}

TEST_F(SelfCheckPatron, CountersAndFees) {
    Patron lists;
    patron(lists, "STATUS", 11, kPassword);
    EXPECT_EQ(answer(lists.m.header), 0);
    EXPECT_EQ(trim(lists.m.patron_name), "Lists");
    EXPECT_EQ(lists.m.charged_items_count, 3);
    EXPECT_EQ(lists.m.overdue_items_count, 1);
    EXPECT_EQ(lists.m.hold_items_count, 1);
    EXPECT_EQ(lists.m.unavailable_holds_count, 1);
    EXPECT_EQ(lists.m.recall_items_count, 0);
    struct Row {
        int patron;
        const char *amount, *currency;
        int fines;
    } rows[] = {
        // 15.00 owed, 2.50 credited: 12.50 in two open entries; a cleared and a waived
        // entry are not counted.
        {8, "12.50", "EUR", 2},
        {9, "", "", 0},  // a balance of 0
        {10, "", "", 0}, // a credit
        {11, "", "", 0}, // nothing
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.patron);
        Patron p;
        patron(p, "STATUS", r.patron, kPassword);
        EXPECT_EQ(trim(p.m.fee_amount), r.amount);
        EXPECT_EQ(trim(p.m.currency_type), r.currency);
        EXPECT_EQ(p.m.fine_items_count, r.fines);
        EXPECT_EQ(trim(p.m.fee_limit), "20,00");
    }
}

TEST_F(SelfCheckPatron, ListsOfLoansHoldsAndFees) {
    struct Row {
        const char *action;
        int patron, start, count;
        int answered; // item_count in the reply
        int lines;    // window lines, heading included
        const char *part;
    } rows[] = {
        {"LOAN", 11, 0, 0, 4, 4, "SIP-LENT"},  // start 0 and count 0: the first 100
        {"LOAN", 11, 2, 1, 2, 2, nullptr},     // one entry from the second
        {"LOAN", 11, 4, 7, 7, 0, nullptr},     // beyond the loans: no list, the count as sent
        {"LOAN", 11, 1, 500, 4, 4, nullptr},   // more than 100 asked: at most 100
        {"HOLD", 11, 1, 0, 3, 3, nullptr},
        {"FEES", 8, 1, 0, 3, 3, "Fee"},        // only the open entries
        {"OVERDUE", 11, 1, 5, 5, 0, nullptr},  // no list, the status only
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + std::to_string(r.start));
        Patron p;
        patron(p, r.action, r.patron, kPassword, r.start, r.count);
        EXPECT_EQ(answer(p.m.header), r.patron == 8 ? 20 : 0); // patron 8's block note
        EXPECT_EQ(p.m.item_count, r.answered);
        EXPECT_EQ(static_cast<int>(p.lines.size()), r.lines);
        if (r.part != nullptr) EXPECT_TRUE(anyHas(p.lines, r.part));
        EXPECT_EQ(p.m.charged_items_count, r.patron == 11 ? 3 : 0);
    }
}

TEST_F(SelfCheckPatron, PasswordsAndBlocks) {
    // A wrong or empty password: 115, no personal data and no list.
    for (const char *password : {"WRONG", ""}) {
        SCOPED_TRACE(password);
        Patron p;
        patron(p, "LOAN", 11, password);
        EXPECT_EQ(answer(p.m.header), 115);
        EXPECT_EQ(p.m.patron_number, 11);
        EXPECT_EQ(trim(p.m.patron_name), "");
        EXPECT_EQ(p.m.charged_items_count, 0);
        EXPECT_TRUE(p.lines.empty());
    }
    Patron nobody;
    patron(nobody, "STATUS", 99, kPassword);
    EXPECT_EQ(answer(nobody.m.header), 116);
    EXPECT_EQ(nobody.m.patron_number, 0);

    // "BLOCK" blocks even with a wrong password; "ENABLE" with it answers 115 and the block
    // stays; with the right one the block goes.
    Patron block;
    patron(block, "BLOCK", 10, "WRONG", 0, 0, "Card left in the machine");
    EXPECT_EQ(block.m.patron_status[4], 'Y');
    EXPECT_EQ(trim(block.m.header.error_text), "Card left in the machine");
    EXPECT_EQ(block.m.header.error_code, 20);
    Patron refused;
    patron(refused, "ENABLE", 10, "WRONG");
    EXPECT_EQ(answer(refused.m.header), 115);
    Patron still;
    patron(still, "STATUS", 10, kPassword);
    EXPECT_EQ(still.m.patron_status[4], 'Y');
    Patron enabled;
    patron(enabled, "ENABLE", 10, kPassword);
    EXPECT_EQ(answer(enabled.m.header), 0);
    EXPECT_EQ(enabled.m.patron_status[4], ' ');
    // A block asked for with an empty required password is set, but the answer is 115.
    Patron empty;
    patron(empty, "BLOCK", 9, "", 0, 0, "No password");
    EXPECT_EQ(answer(empty.m.header), 115);
    Patron blocked;
    patron(blocked, "STATUS", 9, kPassword);
    EXPECT_EQ(blocked.m.patron_status[4], 'Y');
}

// A front end that holds its answers back itself ("HOLD=SELF" in the message text) gets the
// refusal of a wrong patron password at once, with the time to hold it ("HOLD=<ms>" in the
// reply's message text: 250 ms, then 500 for the second in a row); asked without it, the
// reply is held back on Server and names no time.
TEST_F(SelfCheckPatron, AFrontEndThatHoldsItselfGetsTheHoldOfARefusal) {
    WireLogin l = kiosk();
    auto refused = [&](const std::string &message) {
        C1301Message m{};
        IFC_IniC1301(&m);
        put(m.patron_id, patronId(11));
        put(m.patron_password, "WRONG");
        std::vector<char> buffer(100000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC1301(length, cursor, &m, 1);
        MEM_DataFree(&m.item_lines);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C1301", "STATUS", message) + body, reply));
        EXPECT_EQ(answer(reply.header), 115);
        std::string r = reply.record();
        if (r.size() < static_cast<size_t>(IFC_HDR_LEN)) return std::string("no reply");
        return trim(r.substr(IFC_HDR_LEN - IFC_W_MESSAGE_TEXT, IFC_W_MESSAGE_TEXT));
    };
    EXPECT_EQ(refused("CLIENT_IP=10.0.0.1 HOLD=SELF"), "HOLD=250");
    EXPECT_EQ(refused("CLIENT_IP=10.0.0.1 HOLD=SELF"), "HOLD=500");
    EXPECT_EQ(refused("CLIENT_IP=10.0.0.2").find("HOLD="), std::string::npos);
}

TEST_F(SelfCheckPatron, HoldsPlacedAndDeleted) {
    struct Hold {
        C1305Message m{};
        std::vector<std::string> lines;
        ~Hold() { MEM_DataFree(&m.info_lines); }
    };
    auto hold = [&](Hold &h, const std::string &action, int patron, const std::string &item,
                    const std::string &expiration) {
        IFC_IniC1305(&h.m);
        put(h.m.patron_id, patronId(patron));
        put(h.m.patron_password, patron <= 3 ? passwordOf(patron) : kPassword);
        put(h.m.item_id, item);
        put(h.m.expiration_date, expiration);
        exchange("C1305", action, h.m, IFC_PutC1305, IFC_GetC1305);
        h.lines = splitLines(h.m.info_lines, h.m.no_lines);
    };
    Hold modify;
    hold(modify, "MODIFY", 1, "H-1", "");
    EXPECT_EQ(answer(modify.m.header), 299);
    EXPECT_EQ(trim(modify.m.ok), "");
    // No hold to delete: not done, no line.
    Hold none;
    hold(none, "DELETE", 1, "H-1", "");
    EXPECT_EQ(answer(none.m.header), 0);
    EXPECT_EQ(trim(none.m.ok), "");
    EXPECT_EQ(none.m.no_lines, 0);
    EXPECT_EQ(none.m.item_number, 12);
    // An end date that is no date: 118 in the header, no hold.
    Hold bad;
    hold(bad, "NEW", 9, "H-1", "2024AB01    000000");
    EXPECT_EQ(trim(bad.m.ok), "");
    EXPECT_EQ(trim(bad.m.header.error_text), "The date is not valid");
    // Without an end date: a year from today.
    Hold placed;
    hold(placed, "NEW", 1, "H-1", "");
    EXPECT_EQ(answer(placed.m.header), 0);
    EXPECT_EQ(trim(placed.m.ok), "1");
    EXPECT_EQ(placed.m.title_number, 12);
    EXPECT_FALSE(trim(placed.m.title).empty());
    Hold unknown;
    hold(unknown, "NEW", 1, "NO-SUCH-ITEM", "");
    EXPECT_EQ(answer(unknown.m.header), 103);
    // A hold placed and deleted again: done, with the line of the deletion.
    Hold again;
    hold(again, "NEW", 9, "H-1", "20240901    000000");
    EXPECT_EQ(trim(again.m.ok), "1");
    Hold deleted;
    hold(deleted, "DELETE", 9, "H-1", "");
    EXPECT_EQ(answer(deleted.m.header), 20);
    EXPECT_EQ(trim(deleted.m.ok), "1");
    EXPECT_TRUE(anyHas(deleted.lines, "The hold is deleted"));

    stopAndOpen();
    std::vector<long> own = linked("USERS", 1, "VOR");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(stored("HOLDS", own[0], "BIB$L"), "000000012");
    EXPECT_EQ(stored("HOLDS", own[0], "104"), "20250301");
    EXPECT_TRUE(linked("USERS", 9, "VOR").empty());
}

// ---- Checkout, checkin, renew (C1302), item information (C1303), renew all (C1304) ----

class SelfCheckCirculation : public SelfCheckBase {};

TEST_F(SelfCheckCirculation, CheckoutAndCheckinNow) {
    // A blocked borrower without ForceSelfService: the block lines and 20, nothing lent.
    Circ blocked;
    circ(blocked, "LOAN", {7, "SIP-AV"});
    EXPECT_EQ(answer(blocked.m.header), 20);
    EXPECT_EQ(trim(blocked.m.ok), "");
    EXPECT_GT(blocked.m.no_lines, 0);
    // An item not for loan: the item's line and 20.
    Circ refused;
    circ(refused, "LOAN", {1, "SIP-NL"});
    EXPECT_EQ(answer(refused.m.header), 20);
    EXPECT_TRUE(anyHas(refused.lines, "may not be lent"));
    EXPECT_EQ(trim(refused.m.ok), "");
    // A plain checkout: the reply flags, the due date and the item's lines.
    Circ lent;
    circ(lent, "LOAN", {1, "SIP-AV"});
    EXPECT_EQ(answer(lent.m.header), 0) << lent.m.header.error_text << " | "
                                        << (lent.lines.empty() ? "" : lent.lines.back());
    EXPECT_EQ(trim(lent.m.ok), "1");
    EXPECT_EQ(trim(lent.m.magnetic_media), "U");
    EXPECT_EQ(trim(lent.m.desensitize), "Y");
    EXPECT_EQ(lent.m.item_number, 15);
    EXPECT_EQ(lent.m.patron_number, 1);
    EXPECT_EQ(trim(lent.m.due_date), "29.03.2024");
    EXPECT_TRUE(anyHas(lent.lines, "SIP-AV"));
    // Checkin of an item that a hold waits for: alert, and the borrower's id.
    Circ back;
    circ(back, "RETURN", {0, "CI-1"});
    EXPECT_EQ(answer(back.m.header), 0);
    EXPECT_EQ(trim(back.m.ok), "1");
    EXPECT_EQ(trim(back.m.alert), "Y");
    EXPECT_EQ(trim(back.m.resensitize), "Y");
    EXPECT_EQ(trim(back.m.patron_id), "20001000000001");
    EXPECT_EQ(trim(back.m.permanent_location), "ZB");
    EXPECT_TRUE(anyHas(back.lines, "CI-1"));
    // Checkin of an item that is not lent: 105, not done.
    Circ notLent;
    circ(notLent, "RETURN", {0, "SIP-HLD"});
    EXPECT_EQ(answer(notLent.m.header), 105);
    EXPECT_EQ(trim(notLent.m.ok), "");
    Circ cancelled;
    circ(cancelled, "LOAN", {1, "SIP-AV", "", "", "", "", "", "", "", "Y"});
    EXPECT_EQ(answer(cancelled.m.header), 299);
    Circ wrong;
    circ(wrong, "LOAN", {1, "CO-F", "WRONG"});
    EXPECT_EQ(answer(wrong.m.header), 115);
    EXPECT_EQ(trim(wrong.m.ok), "");

    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 15, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 15, "100"), "A");
    EXPECT_EQ(stored("LOANS", 4, "100"), "R");
    EXPECT_EQ(stored("LOANS", 16, "100"), "(none)");
    EXPECT_EQ(stored("LOANS", 22, "100"), "(none)");
}

TEST_F(SelfCheckCirculation, RenewNow) {
    struct Row {
        const char *item;
        const char *thirdParty;
        int code;
        const char *ok, *renewed;
    } rows[] = {
        {"R-HOLD", "", 127, "", ""},        // holds of others wait
        {"R-EARLY", "", 147, "", ""},       // due in 5 days, renewals from 3 days ahead
        {"R-OK", "", 0, "1", "Y"},          // due in 3 days: renewed for 10 days
        {"R-NOTLATER", "", 0, "1", ""},     // a day more is before the due date: nothing
        {"R-OTHER", "", 201, "", ""},       // another borrower's loan
        {"R-OTHER", "Y", 0, "1", "Y"},      // ... allowed with third party
        {"SIP-NL", "", 105, "", ""},        // not lent
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.item) + r.thirdParty);
        Circ c;
        CircRequest q{1, r.item};
        q.thirdParty = r.thirdParty;
        circ(c, "RENEW", q);
        EXPECT_EQ(answer(c.m.header), r.code)
            << c.m.header.error_text << " | " << (c.lines.empty() ? "" : c.lines.back());
        EXPECT_EQ(trim(c.m.ok), r.ok);
        EXPECT_EQ(trim(c.m.renewal_ok), r.renewed);
    }
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 7, "103"), "20240311");
    EXPECT_EQ(stored("LOANS", 7, "205"), "20240304");
    EXPECT_EQ(stored("LOANS", 7, "122"), "1");
    EXPECT_EQ(stored("LOANS", 7, "204"), "20240301");
    EXPECT_EQ(stored("LOANS", 8, "103"), "20240303");
    EXPECT_EQ(stored("LOANS", 8, "122"), "0");
    EXPECT_EQ(stored("LOANS", 6, "103"), "20240306");
    EXPECT_EQ(stored("LOANS", 9, "BOR$L"), "000000003");
    EXPECT_EQ(stored("LOANS", 9, "103"), "20240311");
}

TEST_F(SelfCheckCirculation, OfflineTransactions) {
    // Over another borrower's overdue loan, without renewal: that loan ends at the
    // transaction's date with its history and late fee; the new loan has the machine's dates.
    Circ returned;
    CircRequest a{1, "OF-N"};
    a.noBlock = "Y";
    a.policy = "N";
    a.transaction = "20240228    093000";
    a.due = "20240327    235900";
    circ(returned, "LOAN", a);
    EXPECT_EQ(answer(returned.m.header), 0);
    EXPECT_EQ(trim(returned.m.ok), "1");
    EXPECT_EQ(returned.m.no_lines, 0);
    // With renewal: the loan is renewed to the date sent, no new loan.
    Circ renewed;
    CircRequest b{1, "OF-Y"};
    b.noBlock = "Y";
    b.policy = "Y";
    b.transaction = "20240229    120000";
    b.due = "20240315    120000";
    circ(renewed, "LOAN", b);
    EXPECT_EQ(answer(renewed.m.header), 0);
    EXPECT_EQ(trim(renewed.m.renewal_ok), "Y");
    // No due date and a transaction date of zeros: the calendar (holds wait: the hold
    // period) and now.
    Circ calendar;
    CircRequest c{1, "OF-E"};
    c.noBlock = "Y";
    c.transaction = "00000000    000000";
    circ(calendar, "LOAN", c);
    EXPECT_EQ(answer(calendar.m.header), 0) << calendar.m.header.error_text;
    // An offline checkin at the machine's return date.
    Circ back;
    CircRequest r{0, "H-1"};
    r.noBlock = "Y";
    r.returned = "20240229    170500";
    circ(back, "RETURN", r);
    EXPECT_EQ(answer(back.m.header), 0);
    EXPECT_EQ(trim(back.m.patron_id), "20001000000003");
    Circ again;
    circ(again, "RETURN", r);
    EXPECT_EQ(answer(again.m.header), 105);

    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 10, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 10, "101"), "20240228");
    EXPECT_EQ(stored("LOANS", 10, "102"), "0930");
    EXPECT_EQ(stored("LOANS", 10, "103"), "20240327");
    EXPECT_EQ(stored("LOANS", 10, "104"), "2359");
    std::vector<long> history = linked("ITEMS", 10, "LNH");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(stored("LOANH", history[0], "BOR$L"), "000000004");
    EXPECT_EQ(stored("LOANH", history[0], "105"), "20240228");
    bool lateFee = false;
    std::string seen;
    for (long fee : linked("USERS", 4, "GEB")) {
        seen += stored("CASHT", fee, "BIB$L") + "/" + stored("CASHT", fee, "202") + " ";
        lateFee = lateFee || stored("CASHT", fee, "BIB$L") == "000000010";
    }
    EXPECT_TRUE(lateFee) << seen;
    EXPECT_EQ(stored("LOANS", 11, "BOR$L"), "000000003");
    EXPECT_EQ(stored("LOANS", 11, "103"), "20240315");
    EXPECT_EQ(stored("LOANS", 11, "205"), "20240305");
    EXPECT_EQ(stored("LOANS", 11, "122"), "1");
    EXPECT_EQ(stored("LOANS", 21, "BOR$L"), "000000001");
    EXPECT_EQ(stored("LOANS", 21, "101"), "20240301");
    EXPECT_EQ(stored("LOANS", 21, "102"), "1015");
    EXPECT_EQ(stored("LOANS", 21, "103"), "20240315");
    EXPECT_EQ(stored("LOANS", 12, "100"), "R");
    EXPECT_EQ(stored("LOANS", 12, "105"), "20240229");
    EXPECT_EQ(stored("LOANS", 12, "106"), "1705");
}

TEST_F(SelfCheckCirculation, ItemInformation) {
    struct Row {
        const char *item;
        int status;
        const char *due, *recall, *pickup, *media;
        int queue;
    } rows[] = {
        {"SIP-PROC", 6, "", "", "", "000", 0},   // in process and lent: no due date
        {"SIP-LOST", 12, "", "", "", "000", 0},
        {"SIP-MISS", 13, "", "", "", "000", 0},
        {"SIP-NL", 3, "", "", "", "000", 0},     // never lent
        {"SIP-LENT", 4, "20240320", "", "", "000", 0},
        {"SIP-RCL", 7, "20240225", "20240310    000000", "", "000", 0},
        {"SIP-HLD", 2, "", "", "", "000", 1},
        {"SIP-SHELF", 8, "", "", "20240308    000000", "000", -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.item);
        C1303Message m{};
        IFC_IniC1303(&m);
        put(m.item_id, r.item);
        exchange("C1303", "", m, IFC_PutC1303, IFC_GetC1303);
        MEM_DataFree(&m.info_lines);
        EXPECT_EQ(answer(m.header), 0);
        EXPECT_EQ(m.circulation_status, r.status);
        EXPECT_EQ(trim(m.due_date), r.due);
        EXPECT_EQ(trim(m.recall_date), r.recall);
        EXPECT_EQ(trim(m.hold_pickup_date), r.pickup);
        EXPECT_EQ(trim(m.media_type), r.media);
        EXPECT_EQ(trim(m.permanent_location), "ZB");
        if (r.queue >= 0) EXPECT_EQ(m.hold_queue_length, r.queue);
        EXPECT_FALSE(trim(m.title).empty());
    }
    C1303Message none{};
    IFC_IniC1303(&none);
    put(none.item_id, "NO-SUCH-ITEM");
    exchange("C1303", "", none, IFC_PutC1303, IFC_GetC1303);
    MEM_DataFree(&none.info_lines);
    EXPECT_EQ(answer(none.header), 103);
}

TEST_F(SelfCheckCirculation, RenewAll) {
    struct Row {
        int patron;
        int renewed, refused;
        const char *summary;
    } rows[] = {
        {12, 1, 1, "1 of 2 loans renewed"},
        {9, 0, 0, "0 of 0 loans renewed"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.patron);
        C1304Message m{};
        IFC_IniC1304(&m);
        put(m.patron_id, patronId(r.patron));
        put(m.patron_password, kPassword);
        exchange("C1304", "", m, IFC_PutC1304, IFC_GetC1304);
        std::vector<std::string> lines = splitLines(m.info_lines, m.no_lines);
        std::vector<std::string> renewed = splitLines(m.renewed_items, 100);
        std::vector<std::string> refused = splitLines(m.unrenewed_items, 100);
        MEM_DataFree(&m.info_lines);
        MEM_DataFree(&m.renewed_items);
        MEM_DataFree(&m.unrenewed_items);
        EXPECT_EQ(answer(m.header), 0);
        EXPECT_EQ(m.renewed_count, r.renewed);
        EXPECT_EQ(m.unrenewed_count, r.refused);
        EXPECT_EQ(m.no_lines, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(r.summary), std::string::npos);
        if (r.renewed > 0) EXPECT_TRUE(anyHas(renewed, "RA-1"));
        if (r.refused > 0) EXPECT_TRUE(anyHas(refused, "RA-2"));
        EXPECT_EQ(renewed.empty(), r.renewed == 0);
        EXPECT_EQ(refused.empty(), r.refused == 0);
    }
}

// ---- The machine's settings: no PasswordRequired, ForceSelfService "Y" ----

class SelfCheckSettings : public SelfCheckBase {
protected:
    std::string configure(std::string c) override {
        const std::string line = "PasswordRequired  = Y\n";
        size_t at = c.find(line);
        if (at != std::string::npos) c.replace(at, line.size(), "ForceSelfService  = Y\n");
        return c;
    }
};

TEST_F(SelfCheckSettings, MissingPasswordSettingStillAsksForIt) {
    Patron p;
    patron(p, "STATUS", 9, "");
    EXPECT_EQ(answer(p.m.header), 115);
    Patron right;
    patron(right, "STATUS", 9, kPassword);
    EXPECT_EQ(answer(right.m.header), 0);
}

TEST_F(SelfCheckSettings, ForcedCheckoutKeepsTheItemChecks) {
    // The blocked borrower's lines are dropped and the item is lent.
    Circ lent;
    circ(lent, "LOAN", {7, "CO-F"});
    EXPECT_EQ(answer(lent.m.header), 0);
    EXPECT_EQ(trim(lent.m.ok), "1");
    EXPECT_FALSE(anyHas(lent.lines, "lock"));
    EXPECT_TRUE(anyHas(lent.lines, "CO-F"));
    // An item not for loan is still refused.
    Circ refused;
    circ(refused, "LOAN", {7, "SIP-NL"});
    EXPECT_EQ(answer(refused.m.header), 20);
    EXPECT_EQ(trim(refused.m.ok), "");
    EXPECT_TRUE(anyHas(refused.lines, "may not be lent"));
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 22, "BOR$L"), "000000007");
    EXPECT_EQ(stored("LOANS", 16, "100"), "(none)");
}

TEST_F(SelfCheckSettings, ForcedRenewalGoesOnOverTheBlock) {
    // The blocked borrower's loan, reported from offline and due in 2 days, renewed now: the
    // block lines are kept until the item's lines replace them.
    Circ offline;
    CircRequest lend{7, "CO-F"};
    lend.noBlock = "Y";
    lend.due = "20240303    235900";
    circ(offline, "LOAN", lend);
    EXPECT_EQ(answer(offline.m.header), 0);
    Circ renewed;
    circ(renewed, "RENEW", {7, "CO-F"});
    EXPECT_EQ(answer(renewed.m.header), 0);
    EXPECT_EQ(trim(renewed.m.renewal_ok), "Y");
    EXPECT_TRUE(anyHas(renewed.lines, "CO-F"));
    // A refused renewal keeps the block lines.
    Circ early;
    circ(early, "RENEW", {7, "CO-F"});
    EXPECT_EQ(answer(early.m.header), 147);
    EXPECT_GT(early.m.no_lines, 0);
    EXPECT_EQ(trim(early.m.renewal_ok), "");
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 22, "103"), "20240311");
    EXPECT_EQ(stored("LOANS", 22, "205"), "20240303");
}

// Patron passwords are verified off Server's loop: while twenty self-check messages with
// passwords wait for their salted hashes, another client is answered at once. The bound is
// 200 ms, or the time one hash takes here when that is longer (a loaded machine under the
// sanitizers): twenty hashes verified in the loop would hold the plain request for seconds.
// Twenty machines' calls at once from one address.
class SelfCheckLoad : public SelfCheckBase {
protected:
    std::string configure(std::string c) override {
        const std::string line = "MaxPerAddress     = 16\n";
        size_t at = c.find(line);
        if (at != std::string::npos) c.replace(at, line.size(), "MaxPerAddress     = 30\n");
        return c;
    }
};

TEST_F(SelfCheckLoad, PasswordsInFlightStallNoOtherClient) {
    WireLogin l = kiosk();
    auto record = [&](int n) {
        C1301Message m{};
        IFC_IniC1301(&m);
        put(m.patron_id, patronId(n));
        put(m.patron_password, n <= 3 ? passwordOf(n) : kPassword);
        std::vector<char> buffer(100000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC1301(length, cursor, &m, 1);
        MEM_DataFree(&m.item_lines);
        return WIRE_Header(l, "C1301", "STATUS") +
               std::string(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
    };
    auto plain = [&]() {
        auto t0 = std::chrono::steady_clock::now();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0101", ""), reply));
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - t0)
            .count();
    };
    plain(); // the kiosk's own login verified and remembered
    // One hash alone, for the bound.
    auto began = std::chrono::steady_clock::now();
    Patron first;
    patron(first, "STATUS", 12, kPassword);
    ASSERT_EQ(answer(first.m.header), 0);
    int64_t hashMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - began)
                         .count();
    // A request that waited behind the hashes would take at least a whole one; one that did
    // not took 103 ms once beside a hash of 201 ms on a loaded machine.
    const int64_t bound = std::max<int64_t>(200, hashMs);

    // Patrons 1 to 11, twice over: none of them remembered yet, so every message waits for
    // a hash of its own.
    std::vector<std::unique_ptr<WireClient>> machines;
    for (int i = 0; i < 20; ++i) {
        machines.push_back(std::make_unique<WireClient>());
        ASSERT_TRUE(machines.back()->open(demo->port));
        ASSERT_TRUE(machines.back()->send(l, record(1 + i % 11)));
    }
    // The plain request is timed while answers are still due.
    auto waiting = [&]() {
        int n = 0;
        for (auto &machine : machines) {
            pollfd p{machine->fd(), POLLIN, 0};
            if (poll(&p, 1, 0) == 0) ++n;
        }
        return n;
    };
    int64_t slowest = 0;
    int timed = 0;
    for (int round = 0; round < 1000 && waiting() > 0; ++round) {
        slowest = std::max(slowest, plain());
        ++timed;
    }
    EXPECT_GE(timed, 3);
    for (auto &machine : machines) {
        WireReply reply;
        ASSERT_TRUE(machine->receive(l, reply, 60000));
        EXPECT_NE(reply.header.error_control_id, 115) << reply.header.error_text; // passed
    }
    EXPECT_LE(slowest, bound) << "one hash " << hashMs << " ms";
}

} // namespace
