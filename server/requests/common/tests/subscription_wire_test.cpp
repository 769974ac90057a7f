// Subscriptions and order claims over the wire: the subscription record (C0131) and its print
// (C0135), an order's invoice payments (C0159), claim list (C0162) and claims (C0163). The test
// writes its own vendors, orders, invoice lines, subscriptions and log entries before the pool
// is loaded, so that record numbers and sequences are known.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"
#include "server/services/util/fix.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string order(const char *number, const char *status, int vendor, int claims) {
    std::string o = std::string("NUM ") + number + "\nBIB 000000001\nSUB ZB\n103 " + status + "\n";
    if (vendor != 0) {
        char v[40];
        std::snprintf(v, sizeof v, "VDR    $L %09d\n", vendor);
        o += v;
    }
    for (int n = 1; n <= claims; ++n) {
        char c[80];
        std::snprintf(c, sizeof c, "150    $c 202501%02d $C Claim %d\n", n, n);
        o += c;
    }
    return o + "\n";
}

// Vendors: 1 V-MAIL (active, letters by e-mail), 2 V-SLEEP (not active); both with addresses.
// Orders of title 1, sequences 1 to 7:
//   1 O-TEN   SV with ten claims      2 O-NEW  status NEW       3 O-THREE SV (claims by the test)
//   4 O-LIST  SV with two claims and an invoice line            5 O-MAIL  SV, vendor 1
//   6 O-SLEEP SV, vendor 2            7 O-REPLY SV with one claim
// Subscriptions: 1 title 2 sequence 1 (2024), 2 title 3 sequence 1; log entries 1 and 2 of them.
void writeRecords(const std::string &d) {
    std::ofstream(d + "/records/vendors.txt")
        << "100 V-MAIL\n102 Mail Books\n104 AC\n106 GER\n212    $b EMAIL\n\n"
        << "100 V-SLEEP\n102 Sleeping Press\n104 XX\n\n";
    std::ofstream(d + "/records/vendor_addresses.txt")
        << "311    $a Mail Books $h orders@mail.invalid\n312    $h claims@mail.invalid\n\n"
        << "311    $a Sleeping Press $h sleep@sleep.invalid\n\n";
    std::ofstream(d + "/records/orders.txt")
        << order("O-TEN", "SV", 0, 10) << order("O-NEW", "NEW", 0, 0)
        << order("O-THREE", "SV", 0, 0) << order("O-LIST", "SV", 0, 2)
        << order("O-MAIL", "SV", 1, 0) << order("O-SLEEP", "SV", 2, 0)
        << order("O-REPLY", "SV", 0, 1);
    std::ofstream(d + "/records/invoice_lines.txt") << "ORD    $L 000000004\n203 12,50\n\n";
    std::ofstream(d + "/records/subscriptions.txt")
        << "BIB 000000002\nSUB ZB\n104 20240101\n105 20241231\nVDR    $a V-MAIL\n\n"
        << "BIB 000000003\nSUB ZB\n104 20240101\n105 20241231\n\n";
    std::ofstream(d + "/records/order_log.txt")
        << "ABO    $L 000000001\n302 03\n304 Loaded first\n\n"
        << "ABO    $L 000000002\n302 03\n304 Loaded second\n\n";
}

WireLogin login(const char *user = "SYS", const char *library = "L-BIB") {
    WireLogin l;
    l.user = user;
    l.password = "DEMO-ADMIN";
    l.library = library;
    l.application = "PURVEYOR";
    return l;
}

std::string trimmed(const std::string &t) {
    std::string s = t;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

struct Answer {
    int code = 0;   // the header's error code (20: a warning)
    int number = 0; // the message number or the warning's control id, without sign
    std::string text, body;
};

class Subscriptions : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_subscr_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        writeRecords(d);
        // A user who may work in his own sublibrary only.
        std::ifstream in(d + "/tables/users.tab");
        std::string users, line, hash;
        while (std::getline(in, line)) {
            users += line + "\n";
            if (line.rfind("SYS ", 0) == 0) hash = line.substr(47);
        }
        in.close();
        std::ofstream(d + "/tables/users.tab")
            << users << "OWNSUB    00000" << "10100000000000000000000000000000" << hash << "\n";
        // The log entries get a tree text, so that the test can read them.
        std::ofstream(d + "/dict/appl_form.ad", std::ios::app)
            << "FORM=DISPLAY,NAME=TREEINFO,POOL=L,FILE=OLG,RECFORM=FIELD,COLUMN=FULLCOLS,"
               "TAG=OLGTREE\n(OLGTREE)\nTAG=302,NAME=ACTION\nTAG=304,NAME=TEXT\n";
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

    Answer call(const WireLogin &l, const std::string &code, const std::string &action,
                const std::string &body) {
        WireReply r;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, action) + body, r)) << code;
        Answer a;
        a.code = r.header.error_code;
        a.number = r.header.error_code == 0 ? 0 : std::abs(r.header.error_control_id);
        a.text = r.header.error_text;
        std::string back = r.record();
        if (back.size() > static_cast<size_t>(IFC_HDR_LEN)) a.body = back.substr(IFC_HDR_LEN);
        return a;
    }
    template <class M, class Put> std::string pack(M &m, Put put) {
        return WIRE_Pack(m, put).substr(IFC_HDR_LEN);
    }

    // C0131 with the table of this process filled by fill; the reply read back into it.
    Answer subscription(const std::string &action, int title, int sequence,
                        void (*fill)(C0131Message *) = nullptr, const WireLogin &l = login()) {
        C0131Message *m = IFC_GetReqC0131();
        IFC_IniC0131(m);
        FIX_ClearAll(IFC_GetFixC0131());
        m->bib_link = title;
        m->extra_2 = sequence;
        if (fill != nullptr) fill(m);
        std::string body(4000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0131());
        body.resize(static_cast<size_t>(length));
        Answer a = call(l, "C0131", action, body);
        IFC_IniC0131(m);
        FIX_ClearAll(IFC_GetFixC0131());
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0131());
        return a;
    }
    static C0131Message *sub() { return IFC_GetReqC0131(); }

    // C0163 of order sequence `sequence`; m is sent and the reply read back into it.
    Answer claim(const std::string &action, C0163Message &m, int sequence) {
        m.doc_number = 1;
        m.ord_sequence = sequence;
        Answer a = call(login(), "C0163", action, pack(m, IFC_PutC0163));
        std::string whole = std::string(IFC_HDR_LEN, ' ') + a.body;
        int32_t left = static_cast<int32_t>(whole.size());
        char *cursor = whole.data();
        IFC_GetC0163(left, cursor, &m);
        return a;
    }
    static std::unique_ptr<C0163Message> claimMessage(int sequence = 0, const char *date = "",
                                                      const char *text = "") {
        auto m = std::make_unique<C0163Message>();
        IFC_IniC0163(m.get());
        m->claim_sequence = sequence;
        std::snprintf(m->claim_date, sizeof m->claim_date, "%s", date);
        std::snprintf(m->claim_text, sizeof m->claim_text, "%s", text);
        return m;
    }
    Answer getClaim(int order, int n, std::unique_ptr<C0163Message> &out) {
        out = claimMessage(n);
        return claim("GET", *out, order);
    }

    // C0162 of an order: no_lines and the list.
    std::pair<int, std::string> claimList(int sequence) {
        C0162Message m;
        IFC_IniC0162(&m);
        m.doc_number = 1;
        m.order_sequence = sequence;
        Answer a = call(login(), "C0162", "", pack(m, IFC_PutC0162));
        EXPECT_EQ(a.code, 0) << a.text;
        MEM_DataFree(&m.dsp);
        if (a.body.size() < 18) return {0, ""};
        return {std::atoi(a.body.substr(14, 4).c_str()), a.body.substr(18)};
    }

    // The tree text of log entry n (record n of ORDLG), empty when there is none.
    std::string logEntry(int n) {
        C0169Message m;
        IFC_IniC0169(&m);
        m.doc_number = n;
        Answer a = call(login("SYS", "L-OLG"), "C0169", "", pack(m, IFC_PutC0169));
        MEM_DataFree(&m.infodsp);
        return a.code == 0 && a.body.size() > 12 ? a.body.substr(12) : "";
    }
    // The first log entry whose text holds what, 0 when none of the first 40 does.
    int findLog(const std::string &what) {
        for (int n = 1; n <= 40; ++n)
            if (logEntry(n).find(what) != std::string::npos) return n;
        return 0;
    }

    WireClient client_;
};

TEST_F(Subscriptions, CreateFollowsTheCurrentSubscription) {
    // The new start is the stored start: the warning on 104, the current one unchanged.
    Answer same = subscription("CREATE", 2, 1, [](C0131Message *m) {
        std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
        std::snprintf(m->f104, sizeof m->f104, "20240101");
        std::snprintf(m->f105, sizeof m->f105, "20241231");
    });
    EXPECT_EQ(same.code, 20);
    EXPECT_EQ(same.number, 1);
    EXPECT_EQ(same.text, "The new subscription must start after the current one");
    EXPECT_EQ(trimmed(sub()->extra_4), "L");
    ASSERT_EQ(subscription("GET", 2, 1).code, 0);
    EXPECT_EQ(trimmed(sub()->f105), "20241231");

    // Without an end date: the warning of "C03" on 105.
    Answer open = subscription("CREATE", 2, 1, [](C0131Message *m) {
        std::snprintf(m->f104, sizeof m->f104, "20250601");
        std::snprintf(m->f105, sizeof m->f105, "00000000");
    });
    EXPECT_EQ(open.code, 20);
    EXPECT_EQ(open.number, 2);

    // A later start closes the current one the day before and stores the new one with its log.
    Answer later = subscription("CREATE", 2, 1, [](C0131Message *m) {
        std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
        std::snprintf(m->f104, sizeof m->f104, "20250601");
        std::snprintf(m->f105, sizeof m->f105, "20260531");
    });
    ASSERT_EQ(later.code, 0) << later.text;
    int made = sub()->extra_2;
    EXPECT_EQ(made, 2);
    ASSERT_EQ(subscription("GET", 2, 1).code, 0);
    EXPECT_EQ(trimmed(sub()->f105), "20250531");
    ASSERT_EQ(subscription("GET", 2, made).code, 0);
    EXPECT_EQ(trimmed(sub()->f104), "20250601");
    EXPECT_EQ(sub()->bib_link, 2);
    EXPECT_NE(findLog("Subscription saved"), 0);

    // Its print names a generated print file by its real path, the name a client fetches.
    C0135Message p;
    IFC_IniC0135(&p);
    p.doc_number = 2;
    p.copy_sequence = made;
    Answer printed = call(login(), "C0135", "", pack(p, IFC_PutC0135));
    ASSERT_EQ(printed.code, 0) << printed.text;
    const std::string file = trimmed(printed.body.substr(std::min<size_t>(printed.body.size(), 119)));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], '/') << file;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
}

TEST_F(Subscriptions, NewCopyAndDelete) {
    // A sublibrary the user may not work on.
    Answer foreign = subscription("NEW", 2, 0, [](C0131Message *m) {
        std::snprintf(m->sub_library, sizeof m->sub_library, "ZW");
    }, login("OWNSUB"));
    EXPECT_EQ(foreign.number, 129);
    // The order's values for a new subscription.
    ASSERT_EQ(subscription("G-O-COPY", 2, 0, [](C0131Message *m) {
                  std::snprintf(m->ord_a, sizeof m->ord_a, "O-THREE");
                  std::snprintf(m->f110, sizeof m->f110, "XX");
              }).code,
              0);
    EXPECT_EQ(trimmed(sub()->sub_library), "ZB");
    EXPECT_EQ(trimmed(sub()->f110), "");
    // "REPLACE" rewrites the stored subscription from the table.
    ASSERT_EQ(subscription("REPLACE", 2, 1, [](C0131Message *m) {
                  std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
                  std::snprintf(m->f104, sizeof m->f104, "20240101");
                  std::snprintf(m->f105, sizeof m->f105, "20240630");
                  std::snprintf(m->f113, sizeof m->f113, "ZS 100");
              }).code,
              0);
    ASSERT_EQ(subscription("GET", 2, 1).code, 0);
    EXPECT_EQ(trimmed(sub()->f105), "20240630");
    EXPECT_EQ(trimmed(sub()->f113), "ZS 100");
    // The deleted subscription takes its log entries with it.
    int entry = findLog("Loaded second");
    ASSERT_NE(entry, 0);
    ASSERT_EQ(subscription("DELETE", 3, 1, [](C0131Message *m) {
                  std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
              }).code,
              0);
    EXPECT_EQ(subscription("GET", 3, 1).number, 457);
    EXPECT_EQ(logEntry(entry).find("Loaded second"), std::string::npos);
}

TEST_F(Subscriptions, NewClaims) {
    struct Case {
        const char *name;
        int order;
        int number;
    } refused[] = {{"ten claims already", 1, 118}, {"order not in SV", 2, 121}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        auto m = claimMessage(0, "20250303", "Another");
        EXPECT_EQ(claim("NEW", *m, c.order).number, c.number);
    }
    // Nothing changed: the tenth claim is still the last.
    EXPECT_EQ(claimList(1).first, 11);

    // A claim with its letter by mail and its log entry.
    auto mail = claimMessage(0, "20250303", "Please deliver");
    std::snprintf(mail->sw_print, sizeof mail->sw_print, "Y");
    Answer sent = claim("NEW", *mail, 5);
    ASSERT_EQ(sent.code, 0) << sent.text;
    EXPECT_EQ(mail->claim_sequence, 1);
    EXPECT_EQ(trimmed(sent.body.substr(2, 100)).substr(0, 1), "/"); // printfile, by its real path
    int entry = findLog("Claim of 03.03.2025 sent");
    ASSERT_NE(entry, 0);
    EXPECT_NE(logEntry(entry).find("07"), std::string::npos);
    // A later call that writes no letter names no print file.
    std::unique_ptr<C0163Message> read;
    Answer again = getClaim(5, 1, read);
    ASSERT_EQ(again.code, 0) << again.text;
    EXPECT_EQ(trimmed(again.body.substr(2, 100)), "");

    // A vendor that is not active takes no letter: 119, the claim stored all the same.
    auto sleep = claimMessage(0, "20250303", "Wake up");
    std::snprintf(sleep->sw_print, sizeof sleep->sw_print, "Y");
    EXPECT_EQ(claim("NEW", *sleep, 6).number, 119);
    std::unique_ptr<C0163Message> got;
    ASSERT_EQ(getClaim(6, 1, got).code, 0);
    EXPECT_EQ(trimmed(got->claim_text), "Wake up");
}

TEST_F(Subscriptions, DeleteReplaceAndLists) {
    // Deleting the middle claim of three moves the third down.
    for (int n = 1; n <= 3; ++n) {
        char date[16], text[16];
        std::snprintf(date, sizeof date, "2025010%d", n);
        std::snprintf(text, sizeof text, "Claim %d", n);
        auto m = claimMessage(0, date, text);
        ASSERT_EQ(claim("NEW", *m, 3).code, 0);
        EXPECT_EQ(m->claim_sequence, n);
    }
    auto del = claimMessage(2);
    ASSERT_EQ(claim("DELETE", *del, 3).code, 0);
    EXPECT_EQ(claimList(3).first, 3); // the heading and two claims
    std::unique_ptr<C0163Message> got;
    ASSERT_EQ(getClaim(3, 2, got).code, 0);
    EXPECT_EQ(trimmed(got->claim_text), "Claim 3");
    EXPECT_EQ(trimmed(got->claim_date), "20250103");

    // A reply date of zeros is today's.
    auto reply = claimMessage(1, "20250101", "Claim 1");
    std::snprintf(reply->vendor_reply_date, sizeof reply->vendor_reply_date, "00000000");
    std::snprintf(reply->vendor_reply, sizeof reply->vendor_reply, "Shipped");
    std::snprintf(reply->expected_arrival_date, sizeof reply->expected_arrival_date, "20250401");
    ASSERT_EQ(claim("REPLACE", *reply, 7).code, 0);
    ASSERT_EQ(getClaim(7, 1, got).code, 0);
    EXPECT_EQ(trimmed(got->vendor_reply_date), "20250303");
    EXPECT_EQ(trimmed(got->vendor_reply), "Shipped");
    EXPECT_EQ(trimmed(got->expected_arrival_date), "20250401");

    // The claim list: its heading and the order's claims.
    auto list = claimList(4);
    EXPECT_EQ(list.first, 3);
    EXPECT_NE(list.second.find("20250102"), std::string::npos) << list.second;

    // Invoice payments: one line and the heading, or the heading alone.
    struct Payment {
        int sequence;
        int lines;
    } payments[] = {{4, 2}, {5, 1}};
    for (const Payment &p : payments) {
        SCOPED_TRACE(p.sequence);
        C0159Message m;
        IFC_IniC0159(&m);
        m.doc_number = 1;
        m.order_sequence = p.sequence;
        Answer a = call(login(), "C0159", "", pack(m, IFC_PutC0159));
        MEM_DataFree(&m.dsp);
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 53u);
        EXPECT_EQ(a.body.substr(48, 1), " ");
        EXPECT_EQ(std::atoi(a.body.substr(49, 4).c_str()), p.lines);
    }
}

} // namespace
