// Vendors over the wire: the vendor list (C0113), record (C0114), claim interval (C0132),
// addresses (C0143) and sublibraries (C0145). The test writes its own vendors, addresses and
// orders before the pool is loaded, so that record numbers are known.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/vendor.h"
#include "server/foundation/ifc.h"
#include "server/services/util/fix.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string vendor(const std::string &code, const std::string &sub, const std::string &more) {
    return "100 " + code + "\n102 Vendor " + code + "\nSUB " + sub + "\n" + more + "\n\n";
}

// Vendors (record ids in order):
//   1 V-ALPHA  ZB, EUR, an order and an address record
//   2 V-BETA   ZW, EUR
//   3 V-GAMMA  ZB, neither orders nor addresses
//   4 V-TERM1 to 6 V-TERM3  the three claim fields
//   7 V-DELTA  ZW, EUR as its second currency
//   8 to 47    N-00 to N-39, status XX (exactly 40 of that status)
//   48 V-OLD   code and name in COD and NAM
void writeRecords(const std::string &d) {
    std::ofstream v(d + "/records/vendors.txt");
    v << vendor("V-ALPHA", "ZB", "CU1    $a EUR\n104 AC")
      << vendor("V-BETA", "ZW", "CU1    $a EUR\n104 AC") << vendor("V-GAMMA", "ZB", "104 AC")
      << vendor("V-TERM1", "ZB", "209    $b 30")
      << vendor("V-TERM2", "ZB", "209    $a X1 $b 20\n210    $b 45")
      << vendor("V-TERM3", "ZB", "209    $a X1\n210    $a X2 $b 9\n206    $a C3 $b 60")
      << vendor("V-DELTA", "ZW", "CU2    $a EUR\n104 AC");
    for (int i = 0; i < 40; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "N-%02d", i);
        v << vendor(code, "ZB", "104 XX");
    }
    // 48: stored as the demo stores its vendors, code and name in COD and NAM.
    v << "COD V-OLD\nNAM Old Books\nSUB ZW\n104 YY\n\n";
    std::ofstream(d + "/records/vendor_addresses.txt")
        << "311    $a Alpha Books $h orders@alpha.invalid\n312    $a Alpha claims $h "
           "claims@alpha.invalid\n\n";
    std::ofstream(d + "/records/orders.txt")
        << "NUM O-1\nBIB 000000001\nSUB ZB\n103 SV\nVDR    $L 000000001\n\n";
    // The demo's acquisitions desk records are of its vendors, which these replace.
    for (const char *file : {"acq_orders.txt", "acq_invoices.txt", "acq_invoice_lines.txt", "acq_postings.txt",
                             "acq_arrivals.txt", "acq_order_log.txt"})
        std::ofstream(d + "/records/" + file, std::ios::trunc);
}

WireLogin login() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.library = "L-BIB";
    l.application = "PURVEYOR";
    return l;
}

std::string trimmed(const char *t) {
    std::string s = t;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

struct Answer {
    int number = 0; // the message number without sign (20: a warning)
    std::string text;
};

class Vendors : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_vendors_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        writeRecords(d);
        // The vendor list shows the code and name of the vendor record request.
        {
            std::ifstream in(d + "/dict/appl_form.ad");
            std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string was = "(VENLIST)\nCOLUMN=1,SOURCE=COD,WIDTH=20,HEAD=CODE,LAYOUT=1\n"
                                    "COLUMN=2,SOURCE=NAM,";
            size_t at = form.find(was);
            ASSERT_NE(at, std::string::npos);
            form.replace(at, was.size(), "(VENLIST)\nCOLUMN=1,SOURCE=100,WIDTH=20,HEAD=CODE,LAYOUT=1\n"
                                         "COLUMN=2,SOURCE=102,");
            std::ofstream(d + "/dict/appl_form.ad") << form;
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

    Answer call(const std::string &code, const std::string &action, const std::string &body,
                std::string *reply = nullptr) {
        WireReply r;
        EXPECT_TRUE(client_.call(login(), WIRE_Header(login(), code, action) + body, r)) << code;
        Answer a;
        a.number = r.header.error_code == 0 ? 0 : std::abs(r.header.error_control_id);
        if (r.header.error_code == 20) a.number = 20;
        a.text = r.header.error_text;
        std::string back = r.record();
        if (reply != nullptr)
            *reply = back.size() > static_cast<size_t>(IFC_HDR_LEN) ? back.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // C0113: the lines answered and have_more.
    struct Page {
        Answer answer;
        int lines = 0;
        std::string more, text;
    };
    Page list(const std::string &action, const std::string &start, const std::string &sub = "",
              const std::string &currency = "", const std::string &status = "") {
        C0113Message m;
        IFC_IniC0113(&m);
        std::snprintf(m.list_start, sizeof m.list_start, "%s", start.c_str());
        std::snprintf(m.filter_sub_library, sizeof m.filter_sub_library, "%s", sub.c_str());
        std::snprintf(m.filter_currency, sizeof m.filter_currency, "%s", currency.c_str());
        std::snprintf(m.filter_104, sizeof m.filter_104, "%s", status.c_str());
        std::string packed = WIRE_Pack(m, IFC_PutC0113);
        std::string back;
        Page p;
        p.answer = call("C0113", action, packed.substr(IFC_HDR_LEN), &back);
        // Reply: the request's 229 characters, have_more, no_lines (3), the lines.
        if (back.size() >= 233) {
            p.more = trimmed(back.substr(229, 1).c_str());
            p.lines = std::atoi(back.substr(230, 3).c_str());
            p.text = back.substr(233);
        }
        return p;
    }

    // C0114 with the table of this process filled by fill; the reply read back into it.
    Answer record(const std::string &action, const std::string &code,
                  void (*fill)(C0114Message *) = nullptr) {
        C0114Message *m = IFC_GetReqC0114();
        IFC_IniC0114(m);
        FIX_ClearAll(IFC_GetFixC0114());
        std::snprintf(m->vendor_code, sizeof m->vendor_code, "%s", code.c_str());
        if (fill != nullptr) fill(m);
        std::string body(4000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0114());
        body.resize(static_cast<size_t>(length));
        std::string back;
        Answer a = call("C0114", action, body, &back);
        IFC_IniC0114(m);
        FIX_ClearAll(IFC_GetFixC0114());
        int32_t remaining = static_cast<int32_t>(back.size());
        const char *in = back.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0114());
        return a;
    }

    // C0143 of the vendor (and the source vendor of "DUPLICATE"); m is filled and read back.
    Answer addresses(const std::string &action, const std::string &code, C0143Message &m,
                     const std::string &source = "") {
        std::snprintf(m.vendor_code, sizeof m.vendor_code, "%s", code.c_str());
        std::snprintf(m.copy_vendor_code, sizeof m.copy_vendor_code, "%s", source.c_str());
        std::string packed = WIRE_Pack(m, IFC_PutC0143);
        std::string back;
        Answer a = call("C0143", action, packed.substr(IFC_HDR_LEN), &back);
        std::string whole = std::string(IFC_HDR_LEN, ' ') + back;
        int32_t left = static_cast<int32_t>(whole.size());
        char *cursor = whole.data();
        IFC_GetC0143(left, cursor, &m);
        return a;
    }
    Answer addresses(const std::string &code, std::unique_ptr<C0143Message> &out) {
        out.reset(new C0143Message);
        IFC_IniC0143(out.get());
        FIX_ClearAll(IFC_GetFixC0143());
        return addresses("GET", code, *out);
    }

    // C0145 of a key type and code; slots are sent with "REPLACE", the answer read back.
    Answer sublibraries(const std::string &action, const std::string &type,
                        const std::string &code, std::vector<std::string> &slots) {
        auto m = std::make_unique<C0145Message>();
        IFC_IniC0145(m.get());
        std::snprintf(m->key_type, sizeof m->key_type, "%s", type.c_str());
        std::snprintf(m->key_text, sizeof m->key_text, "%s", code.c_str());
        for (size_t i = 0; action != "GET" && i < slots.size() && i < 500; ++i)
            std::snprintf(m->sub_library[i], sizeof m->sub_library[i], "%s", slots[i].c_str());
        std::string packed = WIRE_Pack(*m, IFC_PutC0145);
        std::string back;
        Answer a = call("C0145", action, packed.substr(IFC_HDR_LEN), &back);
        std::string whole = std::string(IFC_HDR_LEN, ' ') + back;
        int32_t left = static_cast<int32_t>(whole.size());
        char *cursor = whole.data();
        IFC_IniC0145(m.get());
        IFC_GetC0145(left, cursor, m.get());
        slots.clear();
        for (int i = 0; i < 20 && m->sub_library[i][0] != '\0'; ++i)
            slots.push_back(trimmed(m->sub_library[i]));
        return a;
    }

    WireClient client_;
};

TEST_F(Vendors, ListPagesAndFilters) {
    struct Case {
        const char *name, *action, *start, *sub, *currency, *status;
        int lines;
        const char *more;
    } cases[] = {
        // Exactly 40 of status XX: a full page and have_more.
        {"forty", "NAME", "", "", "", "XX", 41, "Y"},
        // The continuation from the last one shown has nothing more.
        {"continuation", "CONT-NAME", "Vendor N-39", "", "", "XX", 0, "N"},
        {"continuation of two", "CONT-NAME", "Vendor N-37", "", "", "XX", 3, "N"},
        // EUR in ZB: V-ALPHA alone, not the EUR vendors of ZW.
        {"currency and sublibrary", "CODE", "", "ZB", "EUR", "", 2, "N"},
        {"currency", "CODE", "", "", "EUR", "", 4, "N"},
        // A filter value stays one term: "ZB OR SUB=ZW" lists no vendor of ZW.
        {"one filter term", "CODE", "", "ZB OR SUB=ZW", "EUR", "", 0, "N"},
        {"single", "SINGLE", "V-BETA", "", "", "", 2, "N"},
        {"single, a whole query", "SINGLE", "COD=V-GAMMA", "", "", "", 2, "N"},
        // KEYWORDS searches the names; neither search applies the filters.
        {"keywords", "KEYWORDS", "Vendor V-GAMMA", "", "", "", 2, "N"},
        {"keywords, a whole query", "KEYWORDS", "WRD=Vendor V-DELTA", "", "", "", 2, "N"},
        {"single without the filters", "SINGLE", "V-BETA", "ZB", "USD", "", 2, "N"},
        {"no such action", "OTHER", "", "", "", "", 0, "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p = list(c.action, c.start, c.sub, c.currency, c.status);
        ASSERT_EQ(p.answer.number, 0) << p.answer.text;
        EXPECT_EQ(p.lines, c.lines) << p.text;
        EXPECT_EQ(p.more, c.more);
    }
    Page alpha = list("CODE", "", "ZB", "EUR");
    EXPECT_NE(alpha.text.find("V-ALPHA"), std::string::npos) << alpha.text;
    EXPECT_EQ(alpha.text.find("V-BETA"), std::string::npos);
}

TEST_F(Vendors, RecordNewDeleteAndParts) {
    // A new vendor gets the user's sublibrary in SUB.1.
    ASSERT_EQ(record("NEW", "V-NEW", [](C0114Message *m) {
                  std::snprintf(m->f102, sizeof m->f102, "New vendor");
              }).number,
              0);
    ASSERT_EQ(record("GET", "V-NEW").number, 0);
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->f102), "New vendor");
    EXPECT_EQ(IFC_GetReqC0114()->f212_a, 1);
    std::vector<std::string> slots;
    ASSERT_EQ(sublibraries("GET", "Z70", "V-NEW", slots).number, 0);
    EXPECT_EQ(slots, std::vector<std::string>{"ZB"});
    // "REPLACE" rewrites the vendor from the table; a "-V" form keeps the prefix rule.
    ASSERT_EQ(record("REPLACE-V", "V-NEW", [](C0114Message *m) {
                  std::snprintf(m->f102, sizeof m->f102, "Renamed vendor");
                  std::snprintf(m->f104, sizeof m->f104, "AC");
              }).number,
              0);
    ASSERT_EQ(record("GET", "V-NEW").number, 0);
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->f102), "Renamed vendor");
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->f104), "AC");

    // The opening date sent is kept; a new vendor without one opens today (the test clock).
    struct Opening {
        const char *code, *sent, *stored;
    } openings[] = {{"V-OPEN1", "20240115", "20240115"}, {"V-OPEN2", "", "20250303"}};
    for (const Opening &o : openings) {
        SCOPED_TRACE(o.code);
        static const char *sent;
        sent = o.sent;
        ASSERT_EQ(record("NEW", o.code, [](C0114Message *m) {
                      std::snprintf(m->f002, sizeof m->f002, "%s", sent);
                  }).number,
                  0);
        ASSERT_EQ(record("GET", o.code).number, 0);
        EXPECT_EQ(trimmed(IFC_GetReqC0114()->f002), o.stored);
    }
    // A vendor whose code and name are kept in COD and NAM opens with them.
    ASSERT_EQ(record("GET", "V-OLD").number, 0);
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->vendor_code), "V-OLD");
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->f102), "Old Books");
    EXPECT_EQ(trimmed(IFC_GetReqC0114()->f104), "YY");

    // A vendor with an order: refused, vendor and address record kept.
    EXPECT_EQ(record("DELETE", "V-ALPHA").number, 905);
    EXPECT_EQ(record("GET", "V-ALPHA").number, 0);
    std::unique_ptr<C0143Message> a;
    ASSERT_EQ(addresses("V-ALPHA", a).number, 0);
    EXPECT_EQ(trimmed(a->f311_h), "orders@alpha.invalid");

    // The changing actions on a vendor part change nothing; the number does not read as a
    // warning.
    // The client's form puts the vendor kind letter in the tenth column behind the word.
    for (const char *action : {"DELETE-S", "REPLACE-S", "NEW-S", "DELETE-S B", "REPLACE-SB", "NEW-S    B"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(record(action, "V-GAMMA").number, 918);
    }
    EXPECT_EQ(record("GET", "V-GAMMA").number, 0);
    // Without orders and address record it goes.
    EXPECT_EQ(record("DELETE", "V-GAMMA").number, 0);
    EXPECT_EQ(record("GET", "V-GAMMA").number, 117);
}

TEST_F(Vendors, ClaimIntervalOfEachField) {
    struct Case {
        const char *vendor, *code;
        int days;
    } cases[] = {{"V-TERM1", "", 30}, {"V-TERM2", "", 45}, {"V-TERM3", "C3", 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vendor);
        C0132Message m;
        IFC_IniC0132(&m);
        std::snprintf(m.vendor_code, sizeof m.vendor_code, "%s", c.vendor);
        std::string back;
        ASSERT_EQ(call("C0132", "", WIRE_Pack(m, IFC_PutC0132).substr(IFC_HDR_LEN), &back).number, 0);
        ASSERT_GE(back.size(), 25u);
        EXPECT_EQ(trimmed(back.substr(20, 2).c_str()), c.code);
        EXPECT_EQ(std::atoi(back.substr(22, 3).c_str()), c.days);
    }
    C0132Message none;
    IFC_IniC0132(&none);
    std::snprintf(none.vendor_code, sizeof none.vendor_code, "NO-SUCH");
    EXPECT_EQ(call("C0132", "", WIRE_Pack(none, IFC_PutC0132).substr(IFC_HDR_LEN)).number, 117);
}

TEST_F(Vendors, AddressRecords) {
    // A vendor without address record gets one under its own record id.
    auto m = std::make_unique<C0143Message>();
    IFC_IniC0143(m.get());
    FIX_ClearAll(IFC_GetFixC0143());
    std::snprintf(m->f313_c, sizeof m->f313_c, "Main Street 1");
    ASSERT_EQ(addresses("REPLACE", "V-TERM1", *m).number, 0);
    std::unique_ptr<C0143Message> got;
    ASSERT_EQ(addresses("V-TERM1", got).number, 0);
    EXPECT_EQ(trimmed(got->f313_c), "Main Street 1");

    // "DUPLICATE": the source's addresses under the target's name.
    auto d = std::make_unique<C0143Message>();
    IFC_IniC0143(d.get());
    FIX_ClearAll(IFC_GetFixC0143());
    ASSERT_EQ(addresses("DUPLICATE", "V-TERM2", *d, "V-ALPHA").number, 0);
    ASSERT_EQ(addresses("V-TERM2", got).number, 0);
    EXPECT_EQ(trimmed(got->f311_h), "orders@alpha.invalid");
    EXPECT_EQ(trimmed(got->f312_h), "claims@alpha.invalid");
    EXPECT_EQ(trimmed(got->f311_a), "Vendor V-TERM2");
    EXPECT_EQ(trimmed(got->f315_a), "Vendor V-TERM2");

    // An unknown vendor reads as empty addresses.
    ASSERT_EQ(addresses("NO-SUCH", got).number, 0);
    EXPECT_EQ(trimmed(got->f311_a), "");
}

TEST_F(Vendors, Sublibraries) {
    std::vector<std::string> slots = {"ZB", "ZW"};
    ASSERT_EQ(sublibraries("REPLACE", "Z70", "V-TERM3", slots).number, 0);
    ASSERT_EQ(sublibraries("GET", "Z70", "V-TERM3", slots).number, 0);
    EXPECT_EQ(slots, (std::vector<std::string>{"ZB", "ZW"}));
    // An empty first slot removes every sublibrary.
    slots = {"", "ZB"};
    ASSERT_EQ(sublibraries("REPLACE", "Z70", "V-TERM3", slots).number, 0);
    ASSERT_EQ(sublibraries("GET", "Z70", "V-TERM3", slots).number, 0);
    EXPECT_TRUE(slots.empty());
    // Another key type reads and changes nothing; a quote cannot widen the search.
    slots = {"ZW"};
    EXPECT_EQ(sublibraries("REPLACE", "Z66", "V-TERM3", slots).number, 507);
    ASSERT_EQ(sublibraries("GET", "Z70", "V-TERM3", slots).number, 0);
    EXPECT_TRUE(slots.empty());
    slots = {"ZW"};
    EXPECT_EQ(sublibraries("REPLACE", "Z70", "NO\" OR COD=\"V-TERM3", slots).number, 457);
}

} // namespace
