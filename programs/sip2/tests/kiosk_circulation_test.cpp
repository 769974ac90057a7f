// The patron, check-out, check-in, renewal, hold and item information messages through the
// real Kiosk to the real Server on the demo pool, with the SIP2 test client logged in; what
// a machine did is then checked in Server's data with the shared test client. Besides the
// demo's patrons and items the pool has a patron without e-mail address, a patron whose
// loans are renewed or refused, a title-less item and one whose call number holds "##".
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "programs/sip2/tests/kiosk_support.h"
#include "programs/sip2/tests/sip2_support.h"
#include "server/codecs/gen/selfcheck.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using sip2test::Field;
using sip2test::Sip2Client;

const std::string kSmith = "20001000000001"; // PIN JS-SECRET
const std::string kWeber = "20001000000003"; // PIN KW-SECRET
const std::string kNomail = "20001000000004";  // PIN NM-SECRET, no e-mail address
const std::string kItem1 = "30001000000001", kItem2 = "30001000000002";

// Every field of an answer with the code after a delimiter (so not the first field), in order.
std::vector<std::string> fields(const std::string &answer, const std::string &code) {
    std::vector<std::string> out;
    for (size_t at = answer.find('|'); at != std::string::npos; at = answer.find('|', at + 1))
        if (answer.compare(at + 1, 2, code) == 0) {
            size_t end = answer.find('|', at + 1);
            out.push_back(answer.substr(at + 3, end - at - 3));
        }
    return out;
}

class KioskCirculation : public testing::Test {
protected:
    void SetUp() override {
        demo_ = std::make_unique<DemoRuntime>();
        ASSERT_TRUE(demo_->make(KV_SOURCE_DIR, "kv_kiosk_circ_"));
        const std::string d = demo_->dir();
        std::ofstream(d + "/records/patrons.txt", std::ios::app)
            << "\nID  " << kNomail << "\nNAM 1  $a Nomail $b Nora\n100 " << kNomail
            << "\n102 Nomail\nADR 1  $a 4 Quiet Lane $c Demo Town\nSUB ZB\n108 NM-SECRET\nLNG ENG\n";
        std::ofstream(d + "/records/perms.txt", std::ios::app)
            << "\nSUB ZB\nBOR    $L 000000004\n201 01\n202 20991231\n204 Y\n205 Y\n206 N\n207 Y\n"
               "209 Y\n218        20,00\n";
        std::ofstream(d + "/records/items.txt", std::ios::app)
            << "\nBAR SIP-NT\nSUB ZB\nCAL 100.1\nSTA 01\nA95 01\n120 SIP-NT\n"
            << "\nBAR SIP-HASH\nBIB 000000002\nSUB ZB\nCAL X##Y##Z\nSTA 01\nA95 01\n120 SIP-HASH\n";
        // Server's clock on a Friday; Smith has R-OK (due in three days), Weber RA-1 (due in
        // three days, renewed) and RA-2 (due in three weeks, too early).
        // A loan is numbered like its item: the lent items come first.
        std::string items = sip2test::ReadText(d + "/records/items.txt");
        std::ofstream(d + "/records/items.txt")
            << "BAR R-OK\nBIB 000000002\nSUB ZB\nCAL 200.1\nSTA 01\nA95 01\n120 R-OK\n"
            << "\nBAR RA-1\nBIB 000000002\nSUB ZB\nCAL 200.2\nSTA 01\nA95 01\n120 RA-1\n"
            << "\nBAR RA-2\nBIB 000000002\nSUB ZB\nCAL 200.3\nSTA 01\nA95 01\n120 RA-2\n\n"
            << items;
        auto loan = [](int item, int borrower, const char *due) {
            char text[320];
            std::snprintf(text, sizeof text,
                          "ITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 A\n101 20240201\n102 1000\n"
                          "103 %s\n104 2359\n110 01\n111 01\n120 0\n122 0\n\n",
                          item, borrower, due);
            return std::string(text);
        };
        std::ofstream(d + "/records/loans.txt") << loan(1, 1, "20240304") << loan(2, 3, "20240304")
                                                << loan(3, 3, "20240320");
        ASSERT_TRUE(demo_->setPort());
        ASSERT_TRUE(demo_->writeConfig(demo_->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240301 1015\n";
        ASSERT_TRUE(demo_->load());
        ASSERT_TRUE(demo_->start(KV_SERVER_PROGRAM));
        WireClient server;
        ASSERT_TRUE(server.open(demo_->port));
        kiosk_ = std::make_unique<sip2test::KioskRun>(*demo_, sip2test::KioskSettings{});
        ASSERT_TRUE(client_.open(kiosk_->port));
        ASSERT_EQ(exchange(sip2test::LoginMessage("DESK", "DEMO-DESK")), "941");
    }
    void TearDown() override {
        client_.close();
        if (kiosk_) EXPECT_EQ(kiosk_->process.stop(), 0);
        kiosk_.reset();
        demo_->remove();
    }
    std::string exchange(const std::string &message) {
        std::string answer, why;
        EXPECT_TRUE(client_.Exchange(message, answer, &why)) << why << " for " << message;
        return answer;
    }

    // The loans (or holds) Server counts for the patron (C1301 through the shared test client).
    int loans(const std::string &patron, const std::string &pin, bool holds = false) {
        WireLogin login;
        login.application = "SIP";
        login.user = "DESK";
        login.password = "DEMO-DESK";
        login.library = "L-BIB";
        C1301Message m{};
        IFC_IniC1301(&m);
        std::snprintf(m.patron_id, sizeof m.patron_id, "%s", patron.c_str());
        std::snprintf(m.patron_password, sizeof m.patron_password, "%s", pin.c_str());
        std::vector<char> buffer(100000);
        char *cursor = buffer.data();
        int32_t n = 0;
        IFC_PutC1301(n, cursor, &m, 1);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(n) - IFC_HDR_LEN);
        WireClient server;
        WireReply reply;
        if (!server.open(demo_->port) || !server.call(login, WIRE_Header(login, "C1301", "") + body, reply))
            return -1;
        std::string r = reply.record();
        int32_t remaining = static_cast<int32_t>(r.size());
        char *in = r.data();
        IFC_GetC1301(remaining, in, &m, 1);
        MEM_DataFree(&m.item_lines);
        return holds ? m.hold_items_count + m.unavailable_holds_count : m.charged_items_count;
    }
    void shutDownServer() { demo_->server.stop(); }

    std::unique_ptr<DemoRuntime> demo_;
    std::unique_ptr<sip2test::KioskRun> kiosk_;
    Sip2Client client_;
};

const std::string kDate = "20240301    101500";

std::string patronInfo(const std::string &summary, const std::string &patron, const std::string &pin,
                       const std::string &range = "") {
    return "63001" + kDate + summary + "AOMAIN|AA" + patron + "|ACt|AD" + pin + "|" + range;
}
std::string checkout(const std::string &patron, const std::string &pin, const std::string &item) {
    return "11YN" + kDate + kDate + "AOMAIN|AA" + patron + "|AB" + item + "|ACt|AD" + pin + "|";
}
std::string checkin(const std::string &item) { return "09N" + kDate + kDate + "APZB|AOMAIN|AB" + item + "|ACt|"; }
std::string hold(char mode, const std::string &patron, const std::string &pin, const std::string &item) {
    return std::string("15") + mode + kDate + "AOMAIN|AA" + patron + "|AD" + pin + "|AB" + item + "|";
}
std::string itemInfo(const std::string &item) { return "17" + kDate + "AOMAIN|AB" + item + "|ACt|"; }

TEST_F(KioskCirculation, PatronStatusBlockEnableAndInformation) {
    // 23 with the right PIN and a wrong one; the request's language comes back, and Smith's open
    // late fee of the demo as currency and amount.
    std::string good = exchange("23001" + kDate + "AOMAIN|AA" + kSmith + "|ACt|ADJS-SECRET|");
    EXPECT_EQ(good.substr(0, 19), "24              001");
    EXPECT_EQ(good.substr(37), "AOMAIN|AA" + kSmith + "|AESmith|BLY|CQY|BHEUR|BV1.00|AF|");
    std::string wrong = exchange("23003" + kDate + "AOMAIN|AA" + kSmith + "|ACt|ADWRONG|");
    EXPECT_EQ(wrong.substr(16, 3), "003");
    EXPECT_EQ(Field(wrong, "BL"), "Y");
    EXPECT_EQ(Field(wrong, "CQ"), "N");
    EXPECT_EQ(Field(wrong, "AF"), "Das Benutzerpasswort fehlt oder ist falsch");

    // 01 without AL: the card-retained text as block text; with AL that text. Server's note
    // (code 20) is an error here: logged.
    std::string blocked = exchange("01Y" + kDate + "AOMAIN|AA" + kNomail + "|ACt|");
    EXPECT_EQ(blocked.substr(0, 2), "24");
    EXPECT_EQ(blocked.substr(16, 3), "   ");
    std::string status = exchange("23001" + kDate + "AOMAIN|AA" + kNomail + "|ACt|ADNM-SECRET|");
    EXPECT_EQ(status.substr(2 + 4, 1), "Y") << "blocked: " << status;
    EXPECT_EQ(Field(status, "AF"), "The card was retained by the machine");
    std::string withReason = exchange("01N" + kDate + "AOMAIN|ALLeft in the slot|AA" + kWeber + "|ACt|");
    std::string weber = exchange("23001" + kDate + "AOMAIN|AA" + kWeber + "|ACt|ADKW-SECRET|");
    EXPECT_EQ(Field(weber, "AF"), "Left in the slot");
    EXPECT_NE(kiosk_->log().find(" - SIP2_BLOCK_PATRON (C1301) ERROR "), std::string::npos) << kiosk_->log();

    // 25 releases the block: 26 with three blanks as language, no BH or BV.
    std::string enabled = exchange("25" + kDate + "AOMAIN|AA" + kWeber + "|ACt|ADKW-SECRET|");
    EXPECT_EQ(enabled.substr(0, 19), "26                 ");
    EXPECT_EQ(enabled.substr(37), "AOMAIN|AA" + kWeber + "|AEWeber|BLY|CQY|AF|");
    EXPECT_EQ(exchange("23001" + kDate + "AOMAIN|AA" + kWeber + "|ACt|ADKW-SECRET|").substr(6, 1), " ");

    // 63: personal data with the right PIN only; no BE for a patron without e-mail; CA 0000.
    std::string info = exchange(patronInfo("          ", kSmith, "JS-SECRET"));
    EXPECT_EQ(info.substr(16, 3), "001");
    EXPECT_EQ(Field(info, "CA"), "0000");
    EXPECT_EQ(Field(info, "BD"), "12 High Street Demo Town");
    EXPECT_EQ(Field(info, "BE"), "john.smith@mail.invalid");
    bool found = true;
    std::string nomail = exchange(patronInfo("          ", kNomail, "NM-SECRET"));
    Field(nomail, "BE", '|', &found);
    EXPECT_FALSE(found) << nomail;
    EXPECT_EQ(Field(nomail, "BD"), "4 Quiet Lane Demo Town");
    std::string refused = exchange(patronInfo("          ", kSmith, "WRONG"));
    EXPECT_EQ(Field(refused, "CQ"), "N");
    for (const char *code : {"BD", "BE", "BF"}) {
        Field(refused, code, '|', &found);
        EXPECT_FALSE(found) << code << " in " << refused;
    }
}

TEST_F(KioskCirculation, TheLoopOfAMachine) {
    // Check-out: 12 with ok 1 and the due date; the loan is then listed in 63's AU.
    std::string out = exchange(checkout(kSmith, "JS-SECRET", kItem1));
    EXPECT_EQ(out.substr(0, 3), "121") << out;
    EXPECT_FALSE(Field(out, "AH").empty());
    EXPECT_EQ(Field(out, "AJ"), "Jack Collins: How to program a computer");
    EXPECT_EQ(loans(kSmith, "JS-SECRET"), 2) << "the new loan and the one of the pool";
    std::string info = exchange(patronInfo("  Y       ", kSmith, "JS-SECRET"));
    EXPECT_EQ(info.substr(45, 4), "0002") << info; // charged items count
    std::vector<std::string> au = fields(info, "AU");
    ASSERT_EQ(au.size(), 2u) << info;
    EXPECT_TRUE(au[0].find(kItem1) != std::string::npos || au[1].find(kItem1) != std::string::npos) << info;

    // Check-in: 10 with AB, AQ and the borrower in AA; the loan is gone.
    std::string in = exchange(checkin(kItem1));
    EXPECT_EQ(in.substr(0, 3), "101") << in;
    EXPECT_EQ(Field(in, "AB"), kItem1);
    EXPECT_EQ(Field(in, "AQ"), "ZB");
    EXPECT_EQ(Field(in, "AA"), kSmith);
    EXPECT_EQ(loans(kSmith, "JS-SECRET"), 1);
    // A check-in of an item not lent: AB and AQ still written, no AA.
    std::string again = exchange(checkin(kItem1));
    EXPECT_EQ(again.substr(0, 3), "100") << again;
    bool found = true;
    Field(again, "AA", '|', &found);
    EXPECT_FALSE(found) << again;
    EXPECT_NE(again.find("|AQ"), std::string::npos);

    // Renew (30) of a loan due in three days; renew all with one renewed and one refused.
    std::string renew = exchange("29NN" + kDate + kDate + "AOMAIN|AA" + kSmith + "|ADJS-SECRET|ABR-OK|");
    EXPECT_EQ(renew.substr(0, 3), "301") << renew;
    EXPECT_EQ(Field(renew, "AB"), "R-OK");
    std::string all = exchange("65" + kDate + "AOMAIN|AA" + kWeber + "|ADKW-SECRET|ACt|");
    EXPECT_EQ(all.substr(0, 29), "66100010001" + kDate) << all;
    std::vector<std::string> bm = fields(all, "BM"), bn = fields(all, "BN");
    ASSERT_EQ(bm.size(), 1u) << all;
    ASSERT_EQ(bn.size(), 1u) << all;
    EXPECT_NE(bm[0].find("RA-1"), std::string::npos);
    EXPECT_NE(bn[0].find("RA-2"), std::string::npos);

    // A hold placed with "+" appears in 63's AS, is deleted with "-"; "*" gets Server's 299 text.
    std::string placed = exchange(hold('+', kSmith, "JS-SECRET", kItem2));
    EXPECT_EQ(placed.substr(0, 3), "161") << placed;
    EXPECT_EQ(Field(placed, "BW").size(), 18u);
    EXPECT_EQ(loans(kSmith, "JS-SECRET", true), 1);
    std::string holds = exchange(patronInfo("Y Y       ", kSmith, "JS-SECRET"));
    EXPECT_EQ(fields(holds, "AS").size(), 1u) << holds;
    EXPECT_TRUE(fields(holds, "AU").empty());
    std::string modified = exchange(hold('*', kSmith, "JS-SECRET", kItem2));
    EXPECT_EQ(modified.substr(0, 3), "160");
    EXPECT_EQ(Field(modified, "AF"), "This request is not supported");
    std::string deleted = exchange(hold('-', kSmith, "JS-SECRET", kItem2));
    EXPECT_EQ(deleted.substr(0, 3), "161") << deleted;
    EXPECT_EQ(loans(kSmith, "JS-SECRET", true), 0);
    EXPECT_TRUE(fields(exchange(patronInfo("Y         ", kSmith, "JS-SECRET")), "AS").empty());

    // Item information: lent, available, title-less, unknown.
    std::string lent = exchange(itemInfo("R-OK"));
    EXPECT_EQ(lent.substr(0, 4), "1804") << lent;
    EXPECT_FALSE(Field(lent, "AH").empty());
    std::string available = exchange(itemInfo(kItem2));
    EXPECT_EQ(available.substr(0, 4), "1803") << available;
    EXPECT_EQ(Field(available, "CF"), "0000");
    std::string untitled = exchange(itemInfo("SIP-NT"));
    EXPECT_EQ(Field(untitled, "AJ"), "?") << untitled;
    std::string unknown = exchange(itemInfo("NO-SUCH"));
    EXPECT_EQ(unknown.substr(0, 8), "18010001") << unknown;
    EXPECT_EQ(Field(unknown, "AB"), "NO-SUCH");
    EXPECT_EQ(Field(unknown, "AF"), "Item not found");

    // A reply line with two "##": three AF fields.
    std::string hash = exchange(checkout(kSmith, "JS-SECRET", "SIP-HASH"));
    std::vector<std::string> af = fields(hash, "AF");
    ASSERT_EQ(af.size(), 3u) << hash;
    EXPECT_EQ(af[1], "Y");
    EXPECT_EQ(af[2], "Z");
}

TEST_F(KioskCirculation, WithServerDownTheAnswersCarryTheRequestsFieldsAndTheCommonText) {
    shutDownServer();
    const std::string common = "The call to the other server failed";
    std::string out = exchange(checkout(kSmith, "JS-SECRET", kItem1));
    EXPECT_EQ(out.substr(0, 6), "120NNN") << out;
    EXPECT_EQ(Field(out, "AF"), common);
    std::string info = exchange(itemInfo(kItem1));
    EXPECT_EQ(info.substr(0, 8), "18010001") << info;
    EXPECT_EQ(Field(info, "CF"), "0000");
    EXPECT_EQ(Field(info, "AJ"), "?");
    EXPECT_EQ(Field(info, "AF"), common);
    std::string held = exchange(std::string("15+") + kDate + "BW20241231    000000|BSZB|AOMAIN|AA" + kSmith +
                                "|ADJS-SECRET|AB" + kItem2 + "|AJSome title|");
    EXPECT_EQ(held.substr(0, 4), "160 ") << held;
    EXPECT_NE(held.find("BW20241231    000000|BR|BSZB|AOMAIN|AA" + kSmith + "|AB" + kItem2 +
                        "|AJSome title|AF" + common + "|"),
              std::string::npos)
        << held;
    EXPECT_EQ(kiosk_->log().find("ERROR"), std::string::npos) << "no error line for a failed call";
}

} // namespace
