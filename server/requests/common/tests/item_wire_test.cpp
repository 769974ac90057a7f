// Items over the wire: the item record (C0138) with its holdings and subscription steps, its
// deletes and binding; the item lists, lookups and tree texts (C0122 to C0182). The test writes
// its own items, holdings, loans, loan history, holds and orders before the pool is loaded, so
// that record numbers are known: item n has loan record n.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/holdings.h"
#include "server/codecs/gen/iteminfo.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string itemRecord(int title, const std::string &extra) {
    char head[64];
    std::snprintf(head, sizeof head, "BIB %09d\nSUB ZB\n", title);
    return head + extra + "\n\n";
}

std::string loanRecord(int item, const char *status, const char *more = "") {
    char text[160];
    std::snprintf(text, sizeof text, "ITM    $L %09d\nSUB ZB\n100 %s\n", item, status);
    return text + (*more != '\0' ? std::string(more) + "\n" : std::string()) + "\n";
}

// The demo's records replaced by the test's. Items:
//   1 to 3  title 6, sequences 1 to 3: 1 on loan to patron 1 (due 10 March), 2 with two
//           loan-history records and a hold, 3 of status 03 in collection STACK
//   4, 5    title 7, sequences 1 and 2: the items that a binding removes (loans, one history
//           record of 4, a hold of 5)
//   6       title 8: a closed loan and one history record
//   7 to 47 title 2: 41 items without barcode
//   48 to 252 title 4: 205 items with shelf marks SH000 to SH204
//   253, 254 title 9, sequences 1 and 2: 253 with loan-history records 5 and 6 and hold 3
//   255     title 9, sequence 3: a claim to the vendor (A50)
//   256, 257 title 3, sequences 1 and 2: issues of subscription 1, 257 with loan-history
//           record 7
// Holdings: 1 and 2 the demo's, 3 to 5 of title 5 without 852. Orders O-1 to O-6 of title 1.
void writeRecords(const std::string &d) {
    std::ofstream items(d + "/records/items.txt");
    items << itemRecord(6, "BAR B-ONLOAN\n120 B-ONLOAN\nA95 01") << itemRecord(6, "120 B-HIST\nA95 01")
          << itemRecord(6, "A95 03\n105 STACK") << itemRecord(7, "A95 01")
          << itemRecord(7, "A95 01") << itemRecord(8, "A95 01");
    for (int i = 0; i < 41; ++i)
        items << itemRecord(2, "A95 01");
    for (int i = 0; i < 205; ++i) {
        char cal[40];
        std::snprintf(cal, sizeof cal, "100    $a SH%03d", i);
        items << itemRecord(4, cal);
    }
    items << itemRecord(9, "A95 01") << itemRecord(9, "A95 01")
          << itemRecord(9, "A95 01\nA50    $c 20250105 $C First letter")
          << itemRecord(3, "A95 01\nABO    $L 000000001") << itemRecord(3, "A95 01\nABO    $L 000000001");
    std::ofstream(d + "/records/holdings.txt")
        << "004 000000001\n852 0  $b ZB $h 005.1 COL\n\n004 000000003\n852 0  $b ZB $h 001.6 MAR\n\n"
        << "004 000000005\n125 first\n\n004 000000005\n125 second\n\n004 000000005\n125 third\n";
    std::ofstream loans(d + "/records/loans.txt");
    loans << loanRecord(1, "A", "BOR    $L 000000001\n103 20250310") << loanRecord(2, "R")
          << loanRecord(3, "R") << loanRecord(4, "A", "BOR    $L 000000002\n103 20250320")
          << loanRecord(5, "R") << loanRecord(6, "R");
    // An item's history keeps its newest record first (the loan library rotates the records).
    std::ofstream(d + "/records/loan_history.txt")
        << loanRecord(2, "R", "105 20250201") << loanRecord(2, "R", "105 20250101")
        << loanRecord(4, "R", "105 20250115") << loanRecord(6, "R", "105 20250116")
        << loanRecord(253, "R", "105 20250210") << loanRecord(253, "R", "105 20250110")
        << loanRecord(257, "R", "105 20250120");
    // The demo's own history is of its items, which these replace.
    std::ofstream(d + "/records/desk_loan_history.txt");
    std::ofstream(d + "/records/holds.txt")
        << "BOR    $L 000000003\nBIB    $L 000000006\nITM    $L 000000002\nSUB ZB\n100 S\nSEQ 1\n\n"
        << "BOR    $L 000000003\nBIB    $L 000000007\nITM    $L 000000005\nSUB ZB\n100 S\nSEQ 1\n\n"
        << "BOR    $L 000000003\nBIB    $L 000000009\nITM    $L 000000253\nSUB ZB\n100 S\nSEQ 1\n";
    std::ofstream orders(d + "/records/orders.txt");
    const char *statuses[] = {"NEW", "IP", "SV", "RSV", "CLS", "XXX"};
    for (int i = 0; i < 6; ++i)
        orders << "NUM O-" << i + 1 << "\nBIB 000000001\nSUB ZW\n103 " << statuses[i] << "\n\n";
}

// The writers of the list requests as a front end calls them.
#define KV_PUT_C0122 [](int32_t &n, char *&c, C0122Message *y) { return IFC_PutC0122(n, c, y, 1); }
#define KV_PUT_C0170 [](int32_t &n, char *&c, C0170Message *y) { return IFC_PutC0170(n, c, y, 1); }
#define KV_PUT_C0174 [](int32_t &n, char *&c, C0174Message *y) { return IFC_PutC0174(n, c, y, 1); }
#define KV_PUT_C0139 IFC_PutC0139
#define KV_PUT_C0142 IFC_PutC0142
#define KV_PUT_C0146 IFC_PutC0146
#define KV_PUT_C0148 IFC_PutC0148
#define KV_PUT_C0149 IFC_PutC0149
#define KV_PUT_C0152 IFC_PutC0152
#define KV_PUT_C0169 IFC_PutC0169
#define KV_PUT_C0182 IFC_PutC0182

class Items : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_items_"));
        const std::string &d = demo->dir();
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->writeConfig(demo->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20250303 1000\n";
        writeRecords(d);
        // A user with the item permission who may work in his own sublibrary only.
        std::ifstream in(d + "/tables/users.tab");
        std::string users, line, hash;
        while (std::getline(in, line)) {
            users += line + "\n";
            if (line.rfind("SYS ", 0) == 0) hash = line.substr(47);
        }
        in.close();
        std::ofstream(d + "/tables/users.tab")
            << users << "ITEMUSER  00000" << "10100000000000000000000000000000" << hash << "\n";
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

    static WireLogin login(const char *user = "SYS", const char *password = "DEMO-ADMIN") {
        WireLogin l;
        l.user = user;
        l.password = password;
        l.library = "L-BIB";
        l.application = "PURVEYOR";
        return l;
    }

    struct Answer {
        int code = 0;    // the header's error code (20: a warning)
        int number = 0;  // the message number without sign
        std::string text;
        std::string body; // the reply after the header: its reply-only fields are read here
        std::string at(size_t offset, size_t width) const {
            if (body.size() < offset) return "";
            std::string v = body.substr(offset, width);
            size_t e = v.find_last_not_of(' ');
            return e == std::string::npos ? "" : v.substr(0, e + 1);
        }
    };

    // Packs m, sends it and reads the reply back into m.
    template <class M, class Put, class Get, class Ini>
    Answer exchange(const WireLogin &l, const char *code, const std::string &action, M &m, Put put,
                    Get get, Ini ini) {
        std::string packed = WIRE_Pack(m, put);
        std::string request = WIRE_Header(l, code, action) + packed.substr(IFC_HDR_LEN);
        WireReply r;
        EXPECT_TRUE(client_.call(l, request, r)) << code;
        std::string back = r.record();
        ini(&m);
        int32_t left = static_cast<int32_t>(back.size());
        char *cursor = back.data();
        if (left >= IFC_HDR_LEN) get(left, cursor, &m);
        Answer a;
        if (back.size() > static_cast<size_t>(IFC_HDR_LEN)) a.body = back.substr(IFC_HDR_LEN);
        a.code = r.header.error_code;
        a.number = r.header.error_code == 0 ? 0 : std::abs(r.header.error_control_id);
        a.text = r.header.error_text;
        return a;
    }

    // ---- C0138 ----
    static void release(C0138Message *x) {
        WIRE_Pack(*x, [](int32_t &n, char *&c, C0138Message *y) { return IFC_PutC0138(n, c, y, 1); });
    }
    struct Item {
        std::unique_ptr<C0138Message> m{new C0138Message};
        Item() { IFC_IniC0138(m.get()); }
        Item(const Item &) = delete;
        Item &operator=(const Item &) = delete;
        ~Item() { release(m.get()); }
        C0138Message *operator->() { return m.get(); }
        // The item of title and sequence, with the bound sequences.
        void reset(int title, int sequence, std::vector<int> bound = {}) {
            release(m.get());
            IFC_IniC0138(m.get());
            m->bib_link = title;
            m->bib_s = sequence;
            for (int s : bound)
                LST_Put(&m->item_numbers, s);
            m->no_items = static_cast<int32_t>(bound.size());
        }
    };
    Answer send(Item &it, const std::string &action, const WireLogin &l = login()) {
        it->no_items = static_cast<int32_t>(it->item_numbers.count);
        return exchange(
            l, "C0138", action, *it.m,
            [](int32_t &n, char *&c, C0138Message *x) { return IFC_PutC0138(n, c, x, 1); },
            [](int32_t &n, char *&c, C0138Message *x) { return IFC_GetC0138(n, c, x, 1); },
            IFC_IniC0138);
    }
    Answer get(int title, int sequence, Item &out) {
        out.reset(title, sequence);
        return send(out, "GET");
    }
    Answer get(int title, int sequence) {
        Item it;
        return get(title, sequence, it);
    }
    // A new item of title 5 with the call number and holdings record given.
    Answer newItem(const char *call, int holding, const char *keep, Item &it,
                   const char *sub = "ZB", const WireLogin &l = login()) {
        it.reset(5, 0);
        std::snprintf(it->f100_a, sizeof it->f100_a, "%s", call);
        std::snprintf(it->sub_library, sizeof it->sub_library, "%s", sub);
        std::snprintf(it->extra_63, sizeof it->extra_63, "%s", keep);
        it->hol_link = holding;
        return send(it, "NEW", l);
    }

    // ---- list requests ----
    // A message of a list request, its buffers released by a last pack.
    template <class M> struct Owned {
        std::unique_ptr<M> p;
        void (*release)(M *) = nullptr;
        Owned(Owned &&) = default;
        Owned(M *m, void (*r)(M *)) : p(m), release(r) {}
        ~Owned() {
            if (p && release) release(p.get());
        }
        M *operator->() const { return p.get(); }
        M &operator*() const { return *p; }
    };
#define KV_NEW(CODE)                                                                               \
    Owned<CODE##Message>(([] {                                                                     \
                             auto *x = new CODE##Message;                                          \
                             IFC_Ini##CODE(x);                                                     \
                             return x;                                                             \
                         })(),                                                                     \
                         [](CODE##Message *x) { WIRE_Pack(*x, KV_PUT(CODE)); })
#define KV_PLAIN(CODE) IFC_Put##CODE, IFC_Get##CODE, IFC_Ini##CODE
#define KV_PUT(CODE) KV_PUT_##CODE
#define KV_FLAG(CODE)                                                                              \
    [](int32_t &n, char *&c, CODE##Message *x) { return IFC_Put##CODE(n, c, x, 1); },             \
        [](int32_t &n, char *&c, CODE##Message *x) { return IFC_Get##CODE(n, c, x, 1); },          \
        IFC_Ini##CODE

    static std::string text(const DataBuffer &b) {
        return b.data != nullptr ? std::string(b.data, b.length) : std::string();
    }
    // The parts of a tree text: the label names and the texts after them.
    static std::vector<std::pair<std::string, std::string>> parts(const std::string &tree) {
        std::vector<std::pair<std::string, std::string>> out;
        size_t at = 0;
        while ((at = tree.find("##LABEL ", at)) != std::string::npos) {
            size_t end = tree.find("##", at + 8);
            if (end == std::string::npos) break;
            size_t next = tree.find("##LABEL ", end + 2);
            out.emplace_back(tree.substr(at + 8, end - at - 8),
                             tree.substr(end + 2, next == std::string::npos ? std::string::npos
                                                                            : next - end - 2));
            at = end + 2;
        }
        return out;
    }
    // xmllint's verdict on one text: true when it is well-formed XML.
    static bool wellFormed(const std::string &xml) {
        std::string file = demo->dir() + "/part.xml";
        std::ofstream(file) << xml;
        std::string command = "xmllint --noout " + file + " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }

    WireClient client_;
};

std::string trimmed(const char *t) {
    std::string s = t;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST_F(Items, HoldingsStepOfNew) {
    struct Case {
        const char *name;
        const char *call;
        int holding;
        const char *keep;
        const char *stored;     // 100$a of the new item
        const char *afterwards; // 100$a of a plain new item on the same holdings record
    } cases[] = {
        {"segments into a holdings record without 852$h", "$$hQA$$i76", 3, "", "QA76", "QA76"},
        {"no holdings record: markers stripped", "$$hQA$$i76", 0, "", "QA76", nullptr},
        {"keep flag: the call number stays", "$$hQB$$i77", 4, "Y", "$$hQB$$i77", "QB77"},
        {"holdings record with 852$h", "anything", 1, "", "005.1 COL", "005.1 COL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Item it;
        Answer a = newItem(c.call, c.holding, c.keep, it);
        ASSERT_EQ(a.code, 0) << a.text << demo->server.err();
        EXPECT_EQ(trimmed(it->f100_a), c.stored);
        EXPECT_EQ(it->bib_link, 5);
        ASSERT_GT(it->bib_s, 0); // the sequence given on insert travels back
        EXPECT_EQ(trimmed(it->a02_a), "20250303");
        Item again;
        ASSERT_EQ(get(5, it->bib_s, again).code, 0);
        EXPECT_EQ(trimmed(again->f100_a), c.stored);
        EXPECT_EQ(again->hol_link, c.holding);
        if (c.afterwards != nullptr) {
            Item plain;
            ASSERT_EQ(newItem("plain", c.holding, "", plain).code, 0);
            EXPECT_EQ(trimmed(plain->f100_a), c.afterwards);
        }
    }
}

TEST_F(Items, RefusedNewLeavesTheHoldingsRecord) {
    Item it;
    // Without the item permission, and for a sublibrary the user may not work on.
    EXPECT_EQ(newItem("$$hQC", 5, "", it, "ZB", login("DESK", "DEMO-DESK")).number, 129);
    EXPECT_EQ(newItem("$$hQC", 5, "", it, "ZW", login("ITEMUSER", "DEMO-ADMIN")).number, 129);
    // The holdings record still has no 852$h: a plain call number stays as it is.
    ASSERT_EQ(newItem("plain", 5, "", it).code, 0);
    EXPECT_EQ(trimmed(it->f100_a), "plain");
}

TEST_F(Items, ReadNumberAndSubscription) {
    // "GET" without sequence reads the first bound sequence.
    Item it;
    it.reset(6, 0, {3});
    ASSERT_EQ(send(it, "GET").code, 0) << demo->server.err();
    EXPECT_EQ(trimmed(it->a95), "03");
    EXPECT_EQ(trimmed(it->f105), "STACK");
    EXPECT_EQ(it->bib_s, 3);
    // "CORRECT" stores nothing and answers the fields.
    Item c;
    c.reset(6, 0);
    std::snprintf(c->f100_a, sizeof c->f100_a, "X 1");
    EXPECT_EQ(send(c, "CORRECT").code, 0);
    EXPECT_EQ(trimmed(c->f100_a), "X 1");
    // A subscription sequence that names none: the warning 113 of "C03" on A83, nothing stored.
    Item s;
    s.reset(5, 0);
    s->a83 = 9;
    Answer a = send(s, "NEW");
    EXPECT_EQ(a.code, 20);
    EXPECT_EQ(a.number, 20); // the control of A83
    EXPECT_EQ(a.text, "The title has no such subscription");
    EXPECT_EQ(s->bib_s, 0);
}

TEST_F(Items, OrderStatusOfGetOrderItem) {
    struct Case {
        const char *order;
        const char *status;
    } cases[] = {{"O-1", "01"}, {"O-2", "01"}, {"O-3", "02"}, {"O-4", "02"}, {"O-5", "03"},
                 {"O-6", "77"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        Item it;
        it.reset(1, 0);
        std::snprintf(it->ord_a, sizeof it->ord_a, "%s", c.order);
        std::snprintf(it->a97, sizeof it->a97, "77");
        ASSERT_EQ(send(it, "G-O-ITEM").code, 0) << demo->server.err();
        EXPECT_EQ(trimmed(it->a97), c.status);
        EXPECT_EQ(trimmed(it->sub_library), "ZW");
    }
    Item none;
    none.reset(1, 0);
    std::snprintf(none->ord_a, sizeof none->ord_a, "O-99");
    EXPECT_EQ(send(none, "G-O-ITEM").number, 457);
}

TEST_F(Items, DeleteChecksComeFirst) {
    auto history = [&](int title, int sequence) {
        auto m = KV_NEW(C0146);
        m->doc_number = title;
        m->item_sequence = sequence;
        EXPECT_EQ(exchange(login(), "C0146", "", *m, KV_PLAIN(C0146)).code, 0);
        return m->total_no_lines;
    };
    // On loan: unconfirmed, the loan is answered in flag 2 and nothing is deleted; confirmed
    // all the same, 122; the item stays either way.
    Item onLoan;
    onLoan.reset(6, 1);
    ASSERT_EQ(send(onLoan, "DELETE").code, 0) << demo->server.err();
    EXPECT_EQ(trimmed(onLoan->extra_2), "Y");
    EXPECT_EQ(trimmed(onLoan->extra_5), "");
    EXPECT_EQ(get(6, 1).code, 0);
    onLoan.reset(6, 1);
    std::snprintf(onLoan->extra_1, sizeof onLoan->extra_1, "Y");
    EXPECT_EQ(send(onLoan, "DELETE").number, 122);
    EXPECT_EQ(get(6, 1).code, 0);
    // A claim to the vendor: flag 5, nothing deleted.
    Item claimed;
    claimed.reset(9, 3);
    ASSERT_EQ(send(claimed, "DELETE").code, 0) << demo->server.err();
    EXPECT_EQ(trimmed(claimed->extra_2), "");
    EXPECT_EQ(trimmed(claimed->extra_3), "");
    EXPECT_EQ(trimmed(claimed->extra_5), "Y");
    EXPECT_EQ(get(9, 3).code, 0);
    // A hold still points to it: unconfirmed ("N" or none), the hold is answered in flag 3
    // and nothing is deleted.
    ASSERT_EQ(history(9, 1), 2);
    for (const char *confirm : {"N", ""}) {
        SCOPED_TRACE(confirm);
        Item held;
        held.reset(9, 1);
        std::snprintf(held->extra_1, sizeof held->extra_1, "%s", confirm);
        std::snprintf(held->extra_2, sizeof held->extra_2, "Y"); // answered anew
        ASSERT_EQ(send(held, "DELETE").code, 0) << demo->server.err();
        EXPECT_EQ(trimmed(held->extra_1), confirm);
        EXPECT_EQ(trimmed(held->extra_2), "");
        EXPECT_EQ(trimmed(held->extra_3), "Y");
        EXPECT_EQ(get(9, 1).code, 0);
        EXPECT_EQ(history(9, 1), 2);
    }
    // Without dependents "N" deletes the item.
    Item plain;
    plain.reset(9, 2);
    std::snprintf(plain->extra_1, sizeof plain->extra_1, "N");
    ASSERT_EQ(send(plain, "DELETE").code, 0) << demo->server.err();
    EXPECT_EQ(trimmed(plain->extra_3), "");
    EXPECT_EQ(get(9, 2).number, 457);
    // The history view's delete removes the one entry named by its record number, nothing
    // else; an entry the item does not link (another item's, or one gone) is not found.
    Item his;
    his.reset(9, 1);
    his->extra_10 = 1; // item 2's
    EXPECT_EQ(send(his, "DELETE-HIS").number, 457);
    his.reset(9, 1);
    his->extra_10 = 5;
    ASSERT_EQ(send(his, "DELETE-HIS").code, 0) << demo->server.err();
    EXPECT_EQ(history(9, 1), 1);
    EXPECT_EQ(history(6, 2), 2);
    his.reset(9, 1);
    his->extra_10 = 5;
    EXPECT_EQ(send(his, "DELETE-HIS").number, 457);
    EXPECT_EQ(history(9, 1), 1);
    EXPECT_EQ(get(9, 1).code, 0);
    // Confirmed with "Y": deleted despite the hold, which goes with it (the delete check
    // would refuse an item a hold still pointed to), and so does its history.
    Item forced;
    forced.reset(9, 1);
    std::snprintf(forced->extra_1, sizeof forced->extra_1, "Y");
    ASSERT_EQ(send(forced, "DELETE").code, 0) << demo->server.err();
    EXPECT_EQ(get(9, 1).number, 457);
    EXPECT_EQ(history(9, 0), 0);
    // A closed loan and its history go with the item.
    ASSERT_EQ(history(8, 0), 1);
    Item closed;
    closed.reset(8, 1);
    ASSERT_EQ(send(closed, "DELETE").code, 0) << demo->server.err();
    EXPECT_EQ(get(8, 1).number, 457);
    EXPECT_EQ(history(8, 0), 0);
}

// The serials right deletes the issues of a subscription, as the check-in list does, and no
// other item; the item right, which the acquisitions desk lacks, stays the right to add,
// change and delete items. A deletion the user's group may not finish removes nothing.
TEST_F(Items, TheSerialsRightDeletesOnlyTheIssuesOfASubscription) {
    const WireLogin acq = login("ACQ", "DEMO-ACQ");
    auto history = [&](int title, int sequence) {
        auto m = KV_NEW(C0146);
        m->doc_number = title;
        m->item_sequence = sequence;
        EXPECT_EQ(exchange(login(), "C0146", "", *m, KV_PLAIN(C0146)).code, 0);
        return m->total_no_lines;
    };
    // An item of no subscription, confirmed or not: refused, and it stays.
    for (const char *confirm : {"N", "Y"}) {
        SCOPED_TRACE(confirm);
        Item plain;
        plain.reset(6, 3);
        std::snprintf(plain->extra_1, sizeof plain->extra_1, "%s", confirm);
        EXPECT_EQ(send(plain, "DELETE", acq).number, 129);
        EXPECT_EQ(get(6, 3).code, 0);
    }
    // Nor does the serials right add or change an item.
    Item added;
    EXPECT_EQ(newItem("ACQ 1", 1, "", added, "ZB", acq).number, 129);
    Item changed;
    ASSERT_EQ(get(3, 1, changed).code, 0);
    EXPECT_EQ(send(changed, "REPLACE", acq).number, 129);
    // An issue with a loan history, which only the desk and the cataloguers delete: refused
    // as a whole, the issue and its history stay.
    ASSERT_EQ(history(3, 2), 1);
    Item kept;
    kept.reset(3, 2);
    std::snprintf(kept->extra_1, sizeof kept->extra_1, "N");
    EXPECT_EQ(send(kept, "DELETE", acq).number, 129);
    EXPECT_EQ(get(3, 2).code, 0);
    EXPECT_EQ(history(3, 2), 1);
    // An issue without dependents goes.
    Item issue;
    issue.reset(3, 1);
    std::snprintf(issue->extra_1, sizeof issue->extra_1, "N");
    ASSERT_EQ(send(issue, "DELETE", acq).code, 0) << demo->server.err();
    EXPECT_EQ(get(3, 1).number, 457);
}

TEST_F(Items, BindReplacesTheBoundItems) {
    Item it;
    it.reset(7, 0, {1, 2});
    std::snprintf(it->f100_a, sizeof it->f100_a, "BOUND 1-2");
    it->a83 = 4; // cleared by the binding: no subscription warning
    ASSERT_EQ(send(it, "BIND").code, 0) << demo->server.err();
    int made = it->bib_s;
    ASSERT_GT(made, 2);
    EXPECT_EQ(get(7, 1).number, 457);
    EXPECT_EQ(get(7, 2).number, 457);
    Item stored;
    ASSERT_EQ(get(7, made, stored).code, 0);
    EXPECT_EQ(trimmed(stored->f100_a), "BOUND 1-2");
    // Their loan history went with them.
    auto m = KV_NEW(C0146);
    m->doc_number = 7;
    EXPECT_EQ(exchange(login(), "C0146", "", *m, KV_PLAIN(C0146)).code, 0);
    EXPECT_EQ(m->total_no_lines, 0);
}

TEST_F(Items, ItemListsAndShelfMarks) {
    auto list = KV_NEW(C0122);
    list->doc_number = 2;
    list->item_sequence = 5;
    ASSERT_EQ(exchange(login(), "C0122", "", *list, KV_FLAG(C0122)).code, 0) << demo->server.err();
    EXPECT_EQ(list->total_no_lines, 41);
    EXPECT_EQ(list->no_lines, 40);
    EXPECT_EQ(list->line_number, 37); // sequence 5 of 41, the title's items listed newest first
    // Start 0 answers the page that holds the named item: sequence 1 is the 41st.
    auto last = KV_NEW(C0122);
    last->doc_number = 2;
    last->item_sequence = 1;
    ASSERT_EQ(exchange(login(), "C0122", "", *last, KV_FLAG(C0122)).code, 0);
    EXPECT_EQ(last->line_number, 41);
    EXPECT_EQ(last->start, 41);
    EXPECT_EQ(last->no_lines, 1);
    EXPECT_EQ(last->total_no_lines, 41);

    auto one = KV_NEW(C0139);
    one->doc_number = 2;
    one->item_sequence = 1;
    ASSERT_EQ(exchange(login(), "C0139", "", *one, KV_PLAIN(C0139)).code, 0);
    EXPECT_EQ(one->total_no_lines, 1);

    auto shelf = KV_NEW(C0142);
    // Reply: have_more at 96, no_lines (4) at 97.
    std::snprintf(shelf->list_start, sizeof shelf->list_start, "  SH");
    Answer all = exchange(login(), "C0142", "", *shelf, KV_PLAIN(C0142));
    ASSERT_EQ(all.code, 0);
    EXPECT_EQ(all.at(96, 1), "Y");
    EXPECT_EQ(all.at(97, 4), "0201");
    std::snprintf(shelf->list_start, sizeof shelf->list_start, "SH150");
    Answer rest = exchange(login(), "C0142", "", *shelf, KV_PLAIN(C0142));
    ASSERT_EQ(rest.code, 0);
    EXPECT_EQ(rest.at(96, 1), "N");
    EXPECT_EQ(rest.at(97, 4), "0056"); // SH150 to SH204 and the heading

    auto history = KV_NEW(C0146);
    history->doc_number = 2;
    ASSERT_EQ(exchange(login(), "C0146", "", *history, KV_PLAIN(C0146)).code, 0);
    EXPECT_EQ(history->no_lines, 0);
    EXPECT_EQ(history->total_no_lines, 0);

    auto holds = KV_NEW(C0148);
    holds->doc_number = 6;
    holds->item_sequence = 2;
    ASSERT_EQ(exchange(login(), "C0148", "", *holds, KV_PLAIN(C0148)).code, 0);
    EXPECT_EQ(holds->total_no_lines, 1);

    auto node = KV_NEW(C0170);
    node->doc_number = 2;
    Answer tree = exchange(login(), "C0170", "", *node, KV_FLAG(C0170));
    ASSERT_EQ(tree.code, 0);
    EXPECT_EQ(tree.at(35, 50), "(41)");
}

TEST_F(Items, LookupsByKeyAndSummary) {
    struct Case {
        const char *action;
        int title, sequence;
        const char *barcode;
        const char *expected; // the barcode answered
    } cases[] = {
        {"BY-BARCODE", 0, 0, "7!", "00000000007!"},
        {"BY-RECKEY", 2, 1, "", "00000000007!"},
        {"BY-BARCODE", 0, 0, "B-ONLOAN", "B-ONLOAN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.barcode);
        auto m = KV_NEW(C0174);
        m->doc_number = c.title;
        m->item_sequence = c.sequence;
        std::snprintf(m->barcode, sizeof m->barcode, "%s", c.barcode);
        ASSERT_EQ(exchange(login(), "C0174", c.action, *m, KV_FLAG(C0174)).code, 0)
            << demo->server.err();
        EXPECT_EQ(trimmed(m->barcode), c.expected);
        EXPECT_NE(m->doc_number, 0);
        EXPECT_NE(m->item_sequence, 0);
    }
    // A missing item by title: the title's information and no failure.
    auto title = KV_NEW(C0174);
    title->doc_number = 2;
    title->item_sequence = 99;
    Answer info = exchange(login(), "C0174", "BY-DOCNO", *title, KV_FLAG(C0174));
    ASSERT_EQ(info.code, 0);
    EXPECT_FALSE(info.at(125, 200).empty()); // bar_text

    struct Summary {
        int sequence;
        int onLoan, mayLoan;
        const char *due, *patron, *location;
    } summaries[] = {
        {1, 1, 1, "10.03.2025", "00000000001!", "ZB"},
        // Not on loan; status 03 may not be lent in ZB (the look-up gets ZB, not ZB/STACK).
        {3, 0, 0, "", "", "ZB/STACK"},
    };
    for (const Summary &s : summaries) {
        SCOPED_TRACE(s.sequence);
        auto m = KV_NEW(C0182);
        m->doc_number = 6;
        m->item_sequence = s.sequence;
        Answer a = exchange(login(), "C0182", "", *m, KV_PLAIN(C0182));
        ASSERT_EQ(a.code, 0) << demo->server.err();
        // Reply: title 113 (200), location 593 (80), may_loan 673, on_loan 674, due 675
        // (10), patron 685 (12).
        EXPECT_EQ(a.at(674, 1), std::to_string(s.onLoan));
        EXPECT_EQ(a.at(673, 1), std::to_string(s.mayLoan));
        EXPECT_EQ(a.at(675, 10), s.due);
        EXPECT_EQ(a.at(685, 12), s.patron);
        EXPECT_EQ(a.at(593, 80), s.location);
        EXPECT_FALSE(a.at(113, 200).empty());
    }
}

TEST_F(Items, TreeTextsAreLabelledXml) {
    auto item = KV_NEW(C0149);
    item->doc_number = 6;
    item->item_sequence = 1;
    Answer first = exchange(login(), "C0149", "", *item, KV_PLAIN(C0149));
    ASSERT_EQ(first.code, 0) << demo->server.err();
    auto withLoan = parts(first.body.substr(15));
    ASSERT_EQ(withLoan.size(), 2u) << first.body;
    EXPECT_EQ(withLoan[0].first, "Item");
    EXPECT_EQ(withLoan[1].first, "Loan");

    auto latest = KV_NEW(C0152);
    latest->doc_number = 6;
    latest->item_sequence = 2;
    Answer second = exchange(login(), "C0152", "", *latest, KV_PLAIN(C0152));
    ASSERT_EQ(second.code, 0);
    auto withHistory = parts(second.body.substr(21));
    ASSERT_EQ(withHistory.size(), 3u) << second.body;
    EXPECT_EQ(withHistory[2].first, "Loan history");
    EXPECT_NE(withHistory[2].second.find("01.02.2025"), std::string::npos) // the newest one, in the display date form
        << withHistory[2].second;

    auto record = KV_NEW(C0169);
    record->doc_number = 1;
    Answer third = exchange(login(), "C0169", "", *record, KV_PLAIN(C0169));
    ASSERT_EQ(third.code, 0);
    ASSERT_GT(third.body.size(), 12u);
    for (const auto &p : withLoan)
        EXPECT_TRUE(wellFormed(p.second)) << p.first << ": " << p.second;
    for (const auto &p : withHistory)
        EXPECT_TRUE(wellFormed(p.second)) << p.first << ": " << p.second;
    EXPECT_TRUE(wellFormed(third.body.substr(12))) << third.body;
}

TEST(ItemTreeText, TravelsCutAt50000) {
    C0169Message m;
    IFC_IniC0169(&m);
    std::string big(60000, 'x');
    MEM_DataMove(&m.infodsp, static_cast<uint32_t>(big.size()), big.data());
    std::string packed = WIRE_Pack(m, IFC_PutC0169);
    EXPECT_EQ(packed.size(), static_cast<size_t>(IFC_HDR_LEN) + 12 + 50000);
    MEM_DataFree(&m.infodsp);
}

} // namespace
