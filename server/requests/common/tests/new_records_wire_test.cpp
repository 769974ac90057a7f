// A patron and an item made through requests on the demo pool, used at the desk: the patron
// record (C0121, barcode in 100) with its local record (C0439), the item (C0138, barcode in
// 120), then the patron verified (C0106), the item found (C0105), lent (C0441), returned
// (C0442) and held (C0419), each over the wire with the real Server.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/fixed.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/patron.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;

DemoRuntime *demo = nullptr;

constexpr const char *kPatronBarcode = "20009900000001";
constexpr const char *kPatronPassword = "NEW-SECRET";
constexpr const char *kItemBarcode = "30009900000001";

WireLogin cataloguer() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "CAT";
    l.library = "L-BIB";
    return l;
}

struct Answer {
    int code = 0;   // header error code (20: warnings)
    int number = 0; // the message number, without sign
    std::string text;
    std::string body; // after the header
};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

class NewRecords : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_newrec_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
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

    Answer send(const WireLogin &l, const char *code, const char *action,
                const std::string &body) {
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, action) + body, reply)) << code;
        Answer a;
        a.code = reply.header.error_code;
        a.number = a.code == 0 ? 0 : std::abs(reply.header.error_control_id);
        a.text = reply.header.error_text;
        std::string r = reply.record();
        if (r.size() > static_cast<size_t>(IFC_HDR_LEN)) a.body = r.substr(IFC_HDR_LEN);
        return a;
    }

    // C0121 NEW with the fields of a desk's registration form; the new record number.
    long newPatron(Answer &a) {
        C0121Message *m = IFC_GetReqC0121();
        IFC_IniC0121(m);
        *m = C0121Message{};
        std::snprintf(m->f100, sizeof m->f100, "%s", kPatronBarcode);
        std::snprintf(m->f102, sizeof m->f102, "%s", "Newman");
        std::snprintf(m->f108, sizeof m->f108, "%s", kPatronPassword);
        std::snprintf(m->f111, sizeof m->f111, "%s", "ENG");
        std::snprintf(m->sub_library, sizeof m->sub_library, "%s", "ZB");
        std::string body(3000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0121());
        body.resize(static_cast<size_t>(length));
        a = send(desk(), "C0121", "NEW", body);
        IFC_IniC0121(m);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0121());
        return m->f001;
    }

    // C0439 PUT: the patron's local record of ZB with status 01 and its defaults.
    Answer localRecord(long id) {
        C0439Message *m = IFC_GetReqC0439();
        *m = C0439Message{};
        m->id = static_cast<int32_t>(id);
        std::snprintf(m->sub_library, sizeof m->sub_library, "%s", "ZB");
        std::snprintf(m->bor_status, sizeof m->bor_status, "%s", "01");
        std::string body(2000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0439());
        body.resize(static_cast<size_t>(length));
        return send(desk(), "C0439", "PUT", body);
    }

    // C0138 NEW: an item of title 1 in ZB with the barcode in 120.
    Answer newItem() {
        C0138Message m;
        IFC_IniC0138(&m);
        m.bib_link = 1;
        std::snprintf(m.f120, sizeof m.f120, "%s", kItemBarcode);
        std::snprintf(m.sub_library, sizeof m.sub_library, "%s", "ZB");
        std::snprintf(m.a95, sizeof m.a95, "%s", "01");
        std::snprintf(m.f100_a, sizeof m.f100_a, "%s", "005.1 COL c.3");
        std::string packed = WIRE_Pack(
            m, [](int32_t &n, char *&c, C0138Message *x) { return IFC_PutC0138(n, c, x, 1); });
        return send(cataloguer(), "C0138", "NEW", packed.substr(IFC_HDR_LEN));
    }

    Answer verify(const char *key, const char *password) {
        char body[64];
        std::snprintf(body, sizeof body, "%-20.20s%012d%-15.15s", key, 0, password);
        return send(desk(), "C0106", "VERIFY", body);
    }

    Answer find(const char *barcode) {
        char body[40];
        std::snprintf(body, sizeof body, "%-30.30s", barcode);
        return send(desk(), "C0105", "", body);
    }

    Answer lend(long borrower, const char *barcode) {
        char body[256];
        std::snprintf(body, sizeof body, "%012ld%-30.30s%03d%-1.1s%-162.162s", borrower, barcode, 0,
                      "", "");
        return send(desk(), "C0441", "", body);
    }

    Answer giveBack(const char *barcode) {
        char head[40];
        std::snprintf(head, sizeof head, "%-30.30s%-1.1s", barcode, "");
        return send(desk(), "C0442", "", std::string(head) + std::string(13069 + 12, ' '));
    }

    // C0419 PUT: a hold of the borrower on the title (any item), from today for a month.
    Answer hold(long borrower, long title) {
        C0419Message m;
        IFC_IniC0419(&m);
        m.id = static_cast<int32_t>(borrower);
        m.doc_number = static_cast<int32_t>(title);
        HoldRecord *h = HOLD_GetRec();
        std::snprintf(h->f220, sizeof h->f220, "%s", "N");
        std::snprintf(h->f103, sizeof h->f103, "%s", "20250303");
        std::snprintf(h->f104, sizeof h->f104, "%s", "20250403");
        std::vector<char> buffer(20000);
        char *cursor = buffer.data();
        int32_t length = 0;
        IFC_PutC0419(length, cursor, &m, 1);
        std::string body(buffer.data() + IFC_HDR_LEN, static_cast<size_t>(length) - IFC_HDR_LEN);
        return send(desk(), "C0419", "PUT", body);
    }

    WireClient client_;
};

TEST_F(NewRecords, PatronAndItemMadeThroughRequestsWorkAtTheDesk) {
    Answer made;
    long patron = newPatron(made);
    ASSERT_EQ(made.code, 0) << made.text;
    ASSERT_GT(patron, 0);
    Answer local = localRecord(patron);
    ASSERT_EQ(local.code, 0) << local.text;

    // The barcode the request wrote finds the patron; his password verifies him, a wrong one
    // does not.
    struct Check {
        const char *what, *key, *password;
        int number;
    } checks[] = {
        {"barcode and password", kPatronBarcode, kPatronPassword, 0},
        {"barcode and a wrong password", kPatronBarcode, "WRONG", 115},
        {"a barcode nobody has", "20009900000099", kPatronPassword, 116},
    };
    for (const Check &c : checks) {
        SCOPED_TRACE(c.what);
        Answer v = verify(c.key, c.password);
        EXPECT_EQ(v.number, c.number) << v.text;
        if (c.number != 0) EXPECT_FALSE(v.text.empty());
        if (c.number == 0) EXPECT_EQ(std::atol(v.body.substr(20, 12).c_str()), patron);
    }

    Answer item = newItem();
    ASSERT_EQ(item.code, 0) << item.text;
    Answer found = find(kItemBarcode);
    ASSERT_EQ(found.code, 0) << found.text;
    EXPECT_EQ(found.body.substr(30, 9), "000000001");
    const int sequence = std::atoi(found.body.substr(39, 6).c_str());
    EXPECT_GT(sequence, 0);

    Answer lent = lend(patron, kItemBarcode);
    ASSERT_EQ(lent.code, 0) << lent.text;
    // Lent, the item is not lent a second time.
    Answer again = lend(patron, kItemBarcode);
    EXPECT_EQ(again.code, 20);
    EXPECT_FALSE(again.text.empty());

    Answer back = giveBack(kItemBarcode);
    EXPECT_EQ(back.code, 0) << back.text;
    Answer relent = lend(patron, kItemBarcode);
    EXPECT_EQ(relent.code, 0) << relent.text;
    EXPECT_EQ(giveBack(kItemBarcode).code, 0);

    // The new patron holds the title of the new item.
    Answer held = hold(patron, 1);
    EXPECT_EQ(held.code, 0) << held.text;
    // A second hold on the same title is a warning with its text.
    Answer twice = hold(patron, 1);
    EXPECT_EQ(twice.code, 20);
    EXPECT_FALSE(twice.text.empty());
}

} // namespace
