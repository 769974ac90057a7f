// Filling a hold (C0429) and the hold request printout (C0430) over the wire: the real Server
// on the demo pool with items, loans and holds of the tests, its clock set through the test
// build's [Test] Clock file. Each test starts its own Server; after the requests it stops and
// the stored holds and fees are read from the pool in this process.
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/sms_gate.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/services/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::desk;

std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? "" : s.substr(at);
}

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Titles 5 to 12 with the items 4 to 16, their loans and the holds of the tests; today is
// Friday 2024-03-01, 10:15.
//   title 5: item 4 returned yesterday, item 5 returned this hour, item 11 never lent
//   title 6: item 6 returned today at 08:30, item 12 never lent
//   title 7: item 7 on loan, item 8 of status 03 (may not be lent)
//   title 8: item 13 never lent
//   title 9: item 10 returned yesterday, item 14 never lent
//   title 10: item 15 of status 04, whose "ItemPeriod" line has no "HSHELF"
//   title 11: item 16 never lent
//   title 12: item 9, on the hold shelf for borrower 3 (hold 1)
// Holds 2 to 10 are borrower 1's holds on titles 5 to 12 and (hold 10) a second one on
// title 8 whose period begins tomorrow; hold 11 is borrower 4's (no e-mail address) on
// title 11, holds 12 and 13 borrower 5's (no address at all) on title 9. Pickup: hold 2 "ZB",
// hold 3 "ZW".
void writeData(const std::string &d) {
    auto item = [](int n, int title, const char *status) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "\nBAR 300010000000%02d\nBIB %09d\nSUB ZB\nCOL STACK\nSTA %s\nA95 %s\n"
                      "120 300010000000%02d\n105 STACK\n",
                      n, title, status, status, n);
        return std::string(text);
    };
    std::ofstream(d + "/records/items.txt", std::ios::app)
        << item(4, 5, "01") << item(5, 5, "01") << item(6, 6, "01") << item(7, 7, "01")
        << item(8, 7, "03") << item(9, 12, "01") << item(10, 9, "01") << item(11, 5, "01")
        << item(12, 6, "01") << item(13, 8, "01") << item(14, 9, "01") << item(15, 10, "04")
        << item(16, 11, "01");
    auto loan = [](int n, const char *borrower, const char *status, const char *date,
                   const char *hour) {
        char text[256];
        std::snprintf(text, sizeof text, "ITM    $L %09d\n%sSUB ZB\n100 %s\n103 20240101\n"
                      "105 %s\n106 %s\n\n", n, borrower, status, date, hour);
        return std::string(text);
    };
    std::ofstream(d + "/records/loans.txt")
        << loan(1, "", "R", "20240101", "1200") << loan(2, "", "R", "20240101", "1200")
        << loan(3, "", "R", "20240101", "1200") << loan(4, "", "R", "20240229", "1500")
        << loan(5, "", "R", "20240301", "1005") << loan(6, "", "R", "20240301", "0830")
        << loan(7, "BOR    $L 000000002\n", "A", "", "") << loan(8, "", "R", "20240101", "1200")
        << loan(9, "", "R", "20240101", "1200") << loan(10, "", "R", "20240229", "0900");
    auto hold = [](int title, int borrower, const char *from, const char *pickup) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "BIB    $L %09d\nBOR    $L %09d\nSUB ZB\n100 V\n103 %s\n104 20251231\n"
                      "%s%s%s\n",
                      title, borrower, from, pickup[0] ? "206 " : "", pickup, pickup[0] ? "\n" : "");
        return std::string(text);
    };
    std::ofstream(d + "/records/holds.txt")
        << "ITM    $L 000000009\nBOR    $L 000000003\nSUB ZB\n100 B\n105 20240301\n"
           "106 20240310\n110 01\n\n"
        << hold(5, 1, "20240101", "ZB") << hold(6, 1, "20240101", "ZW")
        << hold(7, 1, "20240101", "") << hold(8, 1, "20240101", "") << hold(9, 1, "20240101", "")
        << hold(10, 1, "20240101", "") << hold(11, 1, "20240101", "")
        << hold(12, 1, "20240101", "") << hold(8, 1, "20240302", "")
        << hold(11, 4, "20240101", "") << hold(9, 5, "20240101", "")
        << hold(9, 5, "20240101", "");
    // Borrower 4 with an address but no e-mail and no language, borrower 5 without address.
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\nID  20001000000004\nNAM 1  $a Post $b Paula\n100 20001000000004\n102 Post\n"
           "TYP 01\nSUB ZB\n108 PP-SECRET\n"
        << "\nID  20001000000005\nNAM 1  $a Nowhere $b Nils\n100 20001000000005\n102 Nowhere\n"
           "111 ENG\nTYP 01\nSUB ZB\n108 NN-SECRET\n";
    std::ofstream(d + "/records/addresses.txt", std::ios::app)
        << "\nBOR    $L 000000004\n100 Paula Post\n101 4 Post Road\n102 Demo Town\n";
    std::ofstream(d + "/records/perms.txt", std::ios::app)
        << "\n\nSUB ZB\nBOR    $L 000000004\n201 01\n202 20991231\n204 Y\n205 Y\n"
        << "\nSUB ZB\nBOR    $L 000000005\n201 01\n202 20991231\n204 Y\n205 Y\n";
    std::string params = fileText(d + "/data/sublib_params.txt");
    auto after = [&](const std::string &line, const std::string &text) {
        size_t at = params.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        params.insert(at + line.size(), text);
    };
    after("03=LOAN=N,HOLD=N,RENEW=N,RESERVE=N,RECALL=N\n",
          "04=LOAN=Y,HOLD=Y,RENEW=Y,RESERVE=N,RECALL=Y\n");
    after("02##=PERIOD=7,RENEW=0,HSHELF=3\n", "04##=PERIOD=14,RENEW=1\n");
    after("01##=DAY=0.20,LATE=0.20,LOST=25.00,RENEW=0.50", ",HOLD=0.75");
    std::ofstream(d + "/data/sublib_params.txt") << params;
}

void shutDown(DemoRuntime *rt) {
    rt->server.stop(SIGTERM);
}

struct Filled {
    int code = 0; // header error code, or the message number of a refusal
    std::string prtfile;
    std::vector<std::string> lines; // the warning lines' texts
    char confirmable = ' ';         // the reply's flag: confirming the warnings can help
};

class HoldFill : public testing::Test {
protected:
    // A Server of its own on the test data; config is added to the configuration.
    void start(const std::string &config = "") {
        rt_ = new DemoRuntime;
        ASSERT_TRUE(rt_->make(KV_SOURCE_DIR, "kv_fill_"));
        const std::string &d = rt_->dir();
        ASSERT_TRUE(rt_->setPort());
        ASSERT_TRUE(rt_->writeConfig(rt_->config() + "\n(Test)\nClock = " + d + "/clock\n" +
                                     config));
        writeData(d);
        setDay("20240301 1015");
        ASSERT_TRUE(rt_->load());
        ASSERT_TRUE(rt_->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(client_.open(rt_->port));
    }
    void TearDown() override {
        if (rt_ == nullptr) return;
        rt_->remove();
        delete rt_;
        rt_ = nullptr;
    }
    void setDay(const std::string &stamp) { std::ofstream(rt_->dir() + "/clock") << stamp << "\n"; }

    static std::string num(long v, int width) {
        char b[32];
        std::snprintf(b, sizeof b, "%0*ld", width, v);
        return b;
    }
    static std::string text(const std::string &v, size_t width) {
        std::string t = v.substr(0, width);
        t.resize(width, ' ');
        return t;
    }

    // C0429 for the hold key with the three slots of the printer names.
    Filled fill(long title, long item, long sequence, const char *letter = "",
                const char *receipt = "", const char *pickup = "", const char *confirm = " ") {
        std::string slots = text(letter, 10) + text(receipt, 10) + text(pickup, 10);
        std::string body = num(7, 2) + std::string(100, ' ') + text(slots, 100) + num(title, 9) +
                           num(item, 6) + num(sequence, 4) + confirm + " ";
        WireReply reply;
        EXPECT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0429", "LETTER") + body, reply));
        Filled f;
        f.code = reply.header.error_code == 20  ? 20
                 : reply.header.error_code != 0 ? reply.header.error_control_id
                                                : 0;
        std::string b = reply.record();
        if (b.size() < IFC_HDR_LEN + 2 + 100) return f;
        std::string r = b.substr(IFC_HDR_LEN);
        EXPECT_EQ(r.substr(0, 2), "07");
        f.prtfile = trim(r.substr(2, 100));
        if (r.size() > 2 + 100 + 100 + 9 + 6 + 4 + 2) f.confirmable = r[2 + 100 + 100 + 9 + 6 + 4 + 2];
        size_t at = 2 + 100 + 100 + 9 + 6 + 4 + 2 + 1 + 162;
        if (r.size() < at + 4) return f;
        int count = std::atoi(r.substr(at, 4).c_str());
        at += 4;
        for (int i = 0; i < count && at + 4 <= r.size(); ++i) {
            size_t n = static_cast<size_t>(std::atoi(r.substr(at, 4).c_str()));
            if (n < 4 || at + n > r.size()) break;
            f.lines.push_back(r.substr(at + 4, n - 4));
            at += n;
        }
        return f;
    }

    static bool said(const Filled &f, const std::string &text) {
        for (const std::string &l : f.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // The demo's hold letters are pages of its style sheet: one "<html>" each.
    static int printouts(const std::string &file) {
        int n = 0;
        for (size_t at = file.find("<html>"); at != std::string::npos; at = file.find("<html>", at + 1))
            ++n;
        return n;
    }
    // xmllint's verdict on every page of a print file.
    bool wellFormed(const std::string &file) {
        int checked = 0;
        for (size_t at = file.find("<html>"); at != std::string::npos; at = file.find("<html>", at + 1)) {
            size_t end = file.find("</html>", at);
            if (end == std::string::npos) return false;
            std::string path = rt_->dir() + "/printout.xml";
            std::ofstream(path) << file.substr(at, end + 7 - at) << "\n";
            if (WIRE_Run("xmllint --noout '" + path + "' 2>/dev/null") != 0) return false;
            ++checked;
        }
        return checked > 0;
    }
    // The print file of a reply (names are relative to the Server's working directory).
    std::string printed(const std::string &name) {
        if (name.empty()) return "";
        return fileText(name[0] == '/' ? name : rt_->dir() + "/run/" + name);
    }
    // Stops the Server and opens its pool in this process.
    void stopAndOpen() {
        shutDown(rt_);
        ASSERT_EQ(rt_->open("L-PAT"), 0);
    }
    static std::string value(Record *rec, const char *tag) {
        char buf[256] = "";
        if (RCS_Get(rec, tag, buf, sizeof buf) != 0) return std::string();
        return trim(buf);
    }
    // Stored fields of hold record id.
    static std::map<std::string, std::string> hold(long id) {
        std::map<std::string, std::string> out;
        Record rec{};
        EXPECT_EQ(UTL_SetFile("HOLDS"), 0);
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return out;
        for (const char *tag : {"BIB$L", "ITM$L", "100", "101", "103", "104", "105", "106", "110"})
            out[tag] = value(&rec, tag);
        REC_Free(&rec);
        return out;
    }
    // The borrower's booked amounts, sorted.
    static std::vector<std::string> fees(long borrower) {
        std::vector<std::string> out;
        IdList list{};
        EXPECT_EQ(UTL_SetFile("USERS"), 0);
        EXPECT_GE(UTL_GetLinkList(static_cast<uint32_t>(borrower), "GEB", nullptr, &list), 0);
        for (uint32_t i = 0; i < list.count; ++i) {
            Record c{};
            EXPECT_EQ(UTL_SetFile("CASHT"), 0);
            if (UTL_ReadRecord(static_cast<uint32_t>(list.ids[i]), &c) != 0) continue;
            out.push_back(value(&c, "202"));
            REC_Free(&c);
        }
        LST_Free(&list);
        std::sort(out.begin(), out.end());
        return out;
    }

    DemoRuntime *rt_ = nullptr;
    WireClient client_;
};

// Filled holds on titles take the best-ranked item; none that can be given: line 130.
TEST_F(HoldFill, ItemRanking) {
    start();
    struct Row {
        const char *what;
        long title;
        int code;
        long hold, item; // the hold record and the item it must get (0: unchanged)
    } rows[] = {
        {"returned this hour beats yesterday and never lent", 5, 0, 2, 5},
        {"returned earlier today beats never lent", 6, 0, 3, 6},
        {"returned yesterday beats never lent", 9, 0, 6, 10},
        {"never lent alone", 8, 0, 5, 13},
        {"on loan or may not be lent", 7, 20, 4, 0},
        {"waits on the hold shelf for another", 12, 20, 9, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        Filled f = fill(r.title, 0, 1, "NO-PRINT", "NO-PRINT");
        EXPECT_EQ(f.code, r.code);
        if (r.code == 20) EXPECT_TRUE(said(f, "No item can be given"));
    }
    stopAndOpen();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        auto h = hold(r.hold);
        if (r.item == 0) {
            EXPECT_EQ(h["100"], "V");
            EXPECT_EQ(h["ITM$L"], "");
            continue;
        }
        EXPECT_EQ(h["100"], "B");
        EXPECT_EQ(h["ITM$L"], num(r.item, 9));
        EXPECT_EQ(h["BIB$L"], "");
        EXPECT_EQ(h["101"], "20240301");
        EXPECT_EQ(h["105"], "20240301");
        EXPECT_EQ(h["103"], "");
        EXPECT_EQ(h["104"], "");
        EXPECT_EQ(h["110"], "01");
    }
    // Nothing printed or booked with both slots "NO-PRINT": only the demo's open late fee.
    EXPECT_EQ(fees(1), (std::vector<std::string>{"1,00"}));
}

// The shelf period: "HSHELF" days past closed days, one day without "HSHELF".
TEST_F(HoldFill, ShelfPeriod) {
    start();
    struct Row {
        const char *what, *today;
        long title, hold;
        const char *end;
    } rows[] = {
        {"7 days ending on a closed Sunday", "20240303 1015", 5, 2, "20240311"},
        {"7 days ending on a closed 1 January", "20241225 1015", 6, 3, "20250102"},
        {"one day without HSHELF, a closed Sunday", "20240302 1015", 10, 7, "20240304"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        setDay(r.today);
        EXPECT_EQ(fill(r.title, 0, 1, "NO-PRINT", "NO-PRINT").code, 0);
    }
    stopAndOpen();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(hold(r.hold)["106"], r.end);
    }
}

// Warnings refuse and change nothing; "Y" in confirm accepts the period's warnings only.
TEST_F(HoldFill, WarningsAndConfirmation) {
    start();
    // Hold 1 is already on the shelf (item 9 is title 12's first item).
    Filled filled = fill(12, 1, 1);
    EXPECT_EQ(filled.code, 20);
    EXPECT_TRUE(said(filled, "filled already"));
    EXPECT_FALSE(said(filled, "No item"));
    EXPECT_EQ(filled.confirmable, 'N');  // confirming cannot fill it
    // Hold 10 (title 8, second) begins tomorrow.
    Filled early = fill(8, 0, 2, "NO-PRINT", "NO-PRINT");
    EXPECT_EQ(early.code, 20);
    EXPECT_TRUE(said(early, "has not begun"));
    EXPECT_EQ(early.confirmable, 'Y');
    // Hold 8 ended yesterday.
    setDay("20260101 1015");
    Filled ended = fill(11, 0, 1, "NO-PRINT", "NO-PRINT");
    EXPECT_EQ(ended.code, 20);
    EXPECT_TRUE(said(ended, "has ended"));
    EXPECT_EQ(ended.confirmable, 'Y');
    setDay("20240301 1015");
    // Confirmed: filled; the already filled one still refuses.
    Filled confirmed = fill(8, 0, 2, "NO-PRINT", "NO-PRINT", "", "Y");
    EXPECT_EQ(confirmed.code, 0);
    EXPECT_TRUE(confirmed.lines.empty());
    EXPECT_EQ(fill(12, 1, 1, "NO-PRINT", "NO-PRINT", "", "Y").code, 20);
    Filled noItem = fill(7, 0, 1, "NO-PRINT", "NO-PRINT", "", "Y");
    EXPECT_EQ(noItem.code, 20);
    EXPECT_EQ(noItem.confirmable, 'N');
    stopAndOpen();
    EXPECT_EQ(hold(10)["100"], "B");
    EXPECT_EQ(hold(10)["ITM$L"], num(13, 9));
    EXPECT_EQ(hold(8)["100"], "V");
    EXPECT_EQ(hold(1)["106"], "20240310");
}

// Letter, receipt and pickup notice in one XML print file, the SMS, and the fees.
TEST_F(HoldFill, PrintoutsSmsAndFees) {
    char dir[] = "/tmp/kv_fill_sms_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    battest::SmsGate gate;
    ASSERT_TRUE(gate.start(dir));
    start("(SMSGate)\nGateURL = http://127.0.0.1:" + std::to_string(gate.port) +
          "/send\nParams = to=%1&text=%2\n");
    // Hold 3 (title 6) is picked up in ZW: letter by e-mail, receipt, pickup notice.
    Filled all = fill(6, 0, 1);
    EXPECT_EQ(all.code, 0);
    std::string out = printed(all.prtfile);
    EXPECT_EQ(printouts(out), 3) << out;
    EXPECT_TRUE(wellFormed(out)) << out;
    EXPECT_NE(out.find("EMAIL_ADDRESS john.smith@mail.invalid"), std::string::npos) << out;
    EXPECT_NE(out.find("class=\"until\">08.03.2024<"), std::string::npos) << out;
    // Hold 2 (title 5) is picked up where the item is: no pickup notice.
    Filled home = fill(5, 0, 1, "", "", "");
    EXPECT_EQ(home.code, 0);
    out = printed(home.prtfile);
    EXPECT_EQ(printouts(out), 2) << out;
    EXPECT_NE(all.prtfile, home.prtfile);
    // Borrower 4 has no e-mail address: "NO-LETTER" prints no letter and books no postage.
    Filled none = fill(11, 0, 2, "NO-LETTER", "NO-PRINT");
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.prtfile, "");
    // Borrower 5 has no address: the letter goes by post.
    Filled post = fill(9, 0, 2, "", "NO-PRINT");
    EXPECT_EQ(post.code, 0);
    out = printed(post.prtfile);
    EXPECT_EQ(printouts(out), 1) << out;
    EXPECT_EQ(out.find("EMAIL_ADDRESS"), std::string::npos) << out;
    // Again without address and with "NO-LETTER": no letter, but the receipt and the hold fee.
    Filled unsent = fill(9, 0, 3, "NO-LETTER");
    EXPECT_EQ(unsent.code, 0);
    out = printed(unsent.prtfile);
    EXPECT_EQ(printouts(out), 1) << out; // the receipt
    // Borrower 1's "NO-LETTER" with an e-mail address: the letter is e-mailed.
    Filled mailed = fill(8, 0, 1, "NO-LETTER", "NO-PRINT");
    EXPECT_EQ(mailed.code, 0);
    out = printed(mailed.prtfile);
    EXPECT_EQ(printouts(out), 1) << out;
    EXPECT_NE(out.find("EMAIL_ADDRESS john.smith@mail.invalid"), std::string::npos) << out;
    std::string sms = fileText(gate.log);
    EXPECT_NE(sms.find("to=%2B44%207700%20900001&text=Your%20hold%20is%20ready"), std::string::npos)
        << sms;
    std::remove((std::string(dir) + "/sms.py").c_str());
    std::remove(gate.log.c_str());
    rmdir(dir);
    stopAndOpen();
    // Borrower 1: the demo's open late fee of 1.00, three hold fees of 0.75 and three e-mail
    // fees of 0.50.
    EXPECT_EQ(fees(1), (std::vector<std::string>{"0,50", "0,50", "0,50", "0,75", "0,75", "0,75", "1,00"}));
    EXPECT_EQ(fees(4), (std::vector<std::string>{"0,75"}));
    EXPECT_EQ(fees(5), (std::vector<std::string>{"0,75", "0,75", "1,50"}));
}

// C0430: the hold request printout, in the user's language for a borrower without one.
TEST_F(HoldFill, HoldRequestPrintout) {
    start();
    for (long title : {11L, 5L}) {
        SCOPED_TRACE(title);
        long sequence = title == 11 ? 2 : 1; // borrower 4 without language; borrower 1
        std::string body = num(3, 2) + std::string(200, ' ') + num(title, 9) + num(0, 6) +
                           num(sequence, 4);
        WireReply reply;
        ASSERT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0430", "") + body, reply));
        EXPECT_EQ(reply.header.error_code, 0) << reply.header.error_text;
        std::string r = reply.record().substr(IFC_HDR_LEN);
        ASSERT_GE(r.size(), 2u + 100 + 100 + 19);
        EXPECT_EQ(r.substr(0, 2), "03");
        EXPECT_EQ(r.substr(202, 19), num(title, 9) + num(0, 6) + num(sequence, 4));
        std::string out = printed(trim(r.substr(2, 100)));
        EXPECT_EQ(printouts(out), 1) << out;
        EXPECT_NE(out.find(title == 11 ? "Post, Paula" : "Smith, John"), std::string::npos) << out;
    }
    // An unknown key: -457, no file.
    std::string body = num(3, 2) + std::string(200, ' ') + num(5, 9) + num(0, 6) + num(9, 4);
    WireReply reply;
    ASSERT_TRUE(client_.call(desk(), WIRE_Header(desk(), "C0430", "") + body, reply));
    EXPECT_NE(reply.header.error_code, 0);
}

} // namespace
