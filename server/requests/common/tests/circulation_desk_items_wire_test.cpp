// Item requests at the desk, receipts, tickets and lost-item bills over the wire: finding an
// item (C0461), its display with the loan (C0462), the loan alone (C0408), the change of its
// location data (C0424), quick cataloguing (C0402), the edit permission of a patron (C0452),
// the echo (C0607), loan and return receipts (C0443, C0444), item and transfer tickets
// (C0449) and the lost-item bill (C0450): the real Server on the demo pool with the test's
// items, loans and loan history. Every test has a runtime of its own.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>

#include <gtest/gtest.h>

#include "server/codecs/gen/desk.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/services/util/rdr.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/services/utl.h"

namespace {

using deskwire::desk;
using deskwire::trim;

std::string readAll(const std::string &file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t countOf(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Items in file order (record numbers 1 to 9; the loans come first, numbered like their
// items):
//   1 DI-1    title 4 seq 1, ZB, on loan to patron 1
//   2 (none)  title 4 seq 2, ZB, no barcode, on loan to patron 3
//   3 DI-3    title 5 seq 1, ZW (another sublibrary), returned by patron 2
//   4 DI-4    title 5 seq 2, ZB, returned by patron 2
//   5 DI-5    title 6 seq 1, replacement cost 12,50, history of patron 1
//   6 DI-6    title 6 seq 2, a history record without patron
//   7 DI-7    title 3 seq 1, never lent, call number CALL-7
//   8 DI-8    title 3 seq 2
//   9 DI-9    title 7 seq 1, call number CALL-9
// Patron 2 has no e-mail address; patron 3 belongs to sublibrary ZW.
void writeData(const std::string &d) {
    std::ofstream items(d + "/records/items.txt");
    auto item = [&](const char *bar, int title, const char *sub, const std::string &more) {
        char head[64];
        std::snprintf(head, sizeof head, "BIB %09d\nSUB %s\nA95 01\n", title, sub);
        items << head;
        if (bar[0] != 0) items << "BAR " << bar << "\n120 " << bar << "\n";
        items << more << "\n";
    };
    item("DI-1", 4, "ZB", "100    $a CALL-1\n");
    item("", 4, "ZB", "");
    item("DI-3", 5, "ZW", "");
    item("DI-4", 5, "ZB", "");
    item("DI-5", 6, "ZB", "A86 12,50\n");
    item("DI-6", 6, "ZB", "");
    item("DI-7", 3, "ZB", "100    $a CALL-7\n105 STACK\n");
    item("DI-8", 3, "ZB", "");
    item("DI-9", 7, "ZB", "100    $a CALL-9\n");
    auto loan = [](int n, int borrower, const char *state) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "ITM    $L %09d\nBOR    $L %09d\nSUB ZB\n100 %s\n101 20240201\n103 20240301\n"
                      "104 2359\n\n",
                      n, borrower, state);
        return std::string(text);
    };
    std::ofstream(d + "/records/loans.txt") << loan(1, 1, "A") << loan(2, 3, "A")
                                            << loan(3, 2, "R") << loan(4, 2, "R");
    std::ofstream(d + "/records/loan_history.txt")
        << "ITM    $L 000000005\nBOR    $L 000000001\nSUB ZB\n100 R\n105 20240210\n\n"
        << "ITM    $L 000000006\nSUB ZB\n100 R\n105 20240211\n\n";
    std::string addresses = readAll(d + "/records/addresses.txt");
    size_t at = addresses.find("106 anne.smithy@mail.invalid\n");
    if (at != std::string::npos) addresses.erase(at, std::strlen("106 anne.smithy@mail.invalid\n"));
    std::ofstream(d + "/records/addresses.txt") << addresses;
    std::string patrons = readAll(d + "/records/patrons.txt");
    size_t third = patrons.find("ID  20001000000003");
    if (third != std::string::npos) {
        size_t sub = patrons.find("SUB ZB", third);
        if (sub != std::string::npos) patrons.replace(sub, 6, "SUB ZW");
    }
    std::ofstream(d + "/records/patrons.txt") << patrons;
    // CLERK: a desk user without rights in other sublibraries.
    std::string users = readAll(d + "/tables/users.tab");
    size_t desk = users.find("\nDESK      ");
    if (desk != std::string::npos) {
        std::string line = users.substr(desk + 1, users.find('\n', desk + 1) - desk);
        users += "CLERK     " + line.substr(10);
    }
    std::ofstream(d + "/tables/users.tab") << users;
    // A second call number makes an item a double of another.
    std::string dd = readAll(d + "/dict/data_cat.dd");
    at = dd.find("DOUBLE=BAR,FOUND=YES\n");
    if (at != std::string::npos) dd.insert(at + std::strlen("DOUBLE=BAR,FOUND=YES\n"), "DOUBLE=100$a,FOUND=YES\n");
    std::ofstream(d + "/dict/data_cat.dd") << dd;
}

struct Reply {
    int code = -1;    // header error code
    int control = -1; // header control id
    std::string body; // after the header
};

class DeskItems : public testing::Test {
protected:
    virtual bool sublibMode() const { return true; }
    void SetUp() override {
        demo_ = new DemoRuntime;
        ASSERT_TRUE(demo_->make(KV_SOURCE_DIR, "kv_deskitems_"));
        const std::string &d = demo_->dir();
        writeData(d);
        ASSERT_TRUE(demo_->setPort());
        std::string config = demo_->config();
        if (sublibMode()) config.replace(config.find("(Sublibs)\n"), 10, "(Sublibs)\nSublibMode = Y\n");
        ASSERT_TRUE(demo_->writeConfig(config + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240305 1000\n";
        ASSERT_TRUE(demo_->load());
        ASSERT_TRUE(demo_->start(KV_SERVER_PROGRAM));
        ASSERT_TRUE(client_.open(demo_->port));
    }
    void TearDown() override {
        client_.close();
        demo_->remove();
        delete demo_;
        demo_ = nullptr;
    }
    // Stops the Server and opens its pool in this process.
    void stopAndOpen() {
        client_.close();
        demo_->server.stop(SIGTERM);
        ASSERT_EQ(demo_->open("L-PAT"), 0);
    }
    static std::string stored(const char *file, long id, const char *tag) {
        EXPECT_EQ(UTL_SetFile(file), 0);
        Record rec{};
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "(none)";
        char buf[256] = "";
        std::string v = RCS_Get(&rec, tag, buf, sizeof buf - 1) == 0 ? trim(buf) : "";
        REC_Free(&rec);
        return v;
    }

    Reply call(const char *code, const char *action, const std::string &body,
               const char *user = "DESK") {
        WireReply reply;
        Reply out;
        EXPECT_TRUE(client_.call(desk(user), WIRE_Header(desk(user), code, action) + body, reply));
        out.code = reply.header.error_code;
        out.control = reply.header.error_control_id;
        std::string r = reply.record();
        if (r.size() > IFC_HDR_LEN) out.body = r.substr(IFC_HDR_LEN);
        return out;
    }
    std::string path(const std::string &name) const {
        return name.empty() || name[0] == '/' ? name : demo_->dir() + "/run/" + name;
    }
    // The printouts of a print file: each begins with its "## - " mode line (the demo's
    // receipts and tickets are pages of its style sheet, "HTML").
    static std::vector<std::string> printouts(const std::string &text) {
        std::vector<std::string> out;
        for (size_t at = text.find("## - HTML"); at != std::string::npos;) {
            size_t next = text.find("## - HTML", at + 1);
            out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            at = next;
        }
        return out;
    }
    // xmllint's verdict on the XML of each printout (its "## - " lines taken off).
    bool wellFormed(const std::string &printout) const {
        size_t xml = printout.find('<');
        if (xml == std::string::npos) return false;
        std::string copy = demo_->dir() + "/printout.xml";
        std::ofstream(copy) << printout.substr(xml);
        return WIRE_Run("xmllint --noout '" + copy + "' 2>/dev/null") == 0;
    }

    // ---- Requests ----
    struct Found {
        Reply r;
        std::string barcode, status, barText;
        long doc = -1, sequence = -1;
    };
    Found c0461(const char *action, const char *barcode, long doc = 0, long sequence = 0,
                const char *callNumber = "") {
        char body[600];
        std::snprintf(body, sizeof body, "%-20s%-30s%-80s%09ld%06ld", "KEY", barcode, callNumber, doc,
                      sequence);
        Found f;
        f.r = call("C0461", action, body);
        if (f.r.body.size() >= 551) {
            f.barcode = trim(f.r.body.substr(20, 30));
            f.doc = std::atol(f.r.body.substr(130, 9).c_str());
            f.sequence = std::atol(f.r.body.substr(139, 6).c_str());
            f.status = trim(f.r.body.substr(150, 1));
            f.barText = trim(f.r.body.substr(351, 200));
        }
        return f;
    }
    Reply c0424(const char *action, long doc, long sequence, const char *location,
                const char *collection = "") {
        char body[400];
        std::snprintf(body, sizeof body, "%09ld%06ld%-2s%-5s%-5s%-80s%-80s%-5s%-2s%-5s%-1s%-1s%-1s", doc,
                      sequence, "", "", collection, location, "", "CD", "", "", "N", "", "");
        return call("C0424", action, body);
    }
    // The desk sends its print-file field and its ten printer names before the entries.
    static std::string printers() {
        char names[112];
        std::snprintf(names, sizeof names, "%-100s", "DESKPRN1  DESKPRN2");
        return std::string(100, ' ') + names;
    }
    std::string c0443(const std::vector<std::vector<long>> &entries, int count = -1) {
        std::string body = "01" + printers();
        char n[8];
        std::snprintf(n, sizeof n, "%04d", count < 0 ? static_cast<int>(entries.size()) : count);
        body += n;
        for (const auto &e : entries) {
            char line[40];
            std::snprintf(line, sizeof line, "%09ld%06ld%012ld", e[0], e[1], e[2]);
            body += line;
        }
        last_ = call("C0443", "", body);
        return last_.body.size() >= 102 ? trim(last_.body.substr(2, 100)) : "";
    }
    struct Return {
        long doc, sequence, borrower;
        const char *due, *returned;
    };
    std::string c0444(const std::vector<Return> &entries) {
        std::string body = "01" + printers();
        char n[8];
        std::snprintf(n, sizeof n, "%04d", static_cast<int>(entries.size()));
        body += n;
        for (const Return &e : entries) {
            char line[80];
            std::snprintf(line, sizeof line, "%09ld%06ld%012ld%-8s%-4s%-8s%-4s%-12s", e.doc, e.sequence,
                          e.borrower, e.due, "2359", e.returned, "1015", "PROXY");
            body += line;
        }
        last_ = call("C0444", "", body);
        return last_.body.size() >= 102 ? trim(last_.body.substr(2, 100)) : "";
    }
    struct Bill {
        Reply r;
        std::string prtfile, sum;
    };
    Bill c0450(const char *action, long doc, long sequence, long long cents,
               const char *printer = "PRINTER1") {
        char body[300];
        std::snprintf(body, sizeof body, "%02d%-100s%-100s%09ld%06ld%014lld", 1, "", printer, doc,
                      sequence, cents);
        Bill b;
        b.r = call("C0450", action, body);
        if (b.r.body.size() >= 231) {
            b.prtfile = trim(b.r.body.substr(2, 100));
            b.sum = b.r.body.substr(217, 14);
        }
        return b;
    }
    bool blocked(long borrower) {
        char body[16];
        std::snprintf(body, sizeof body, "%012ld", borrower);
        return call("C0404", "", body).body.find("Block 4") != std::string::npos;
    }

    DemoRuntime *demo_ = nullptr;
    WireClient client_;
    Reply last_;
};

class DeskItemsNoSublibMode : public DeskItems {
protected:
    bool sublibMode() const override { return false; }
};

TEST_F(DeskItems, FindAnItem) {
    // A record number with "!" finds that item: never lent, its own barcode and key.
    Found byNumber = c0461("BY-BARCODE", "7!");
    EXPECT_EQ(byNumber.r.code, 0);
    EXPECT_EQ(byNumber.doc, 3);
    EXPECT_EQ(byNumber.sequence, 1);
    EXPECT_EQ(byNumber.status, "N");
    EXPECT_EQ(byNumber.barcode, "7!"); // the barcode searched comes back
    EXPECT_FALSE(byNumber.barText.empty());
    // An item without barcode shows as its record number, which the finder takes back.
    Found noBarcode = c0461("BY-RECKEY", "", 4, 2);
    EXPECT_EQ(noBarcode.r.code, 0);
    EXPECT_EQ(noBarcode.barcode, "00000000002!");
    EXPECT_EQ(noBarcode.status, "A");
    Found back = c0461("BY-BARCODE", noBarcode.barcode.c_str());
    EXPECT_EQ(back.r.code, 0);
    EXPECT_EQ(back.doc, 4);
    EXPECT_EQ(back.sequence, 2);
    // By title without a sequence: the first item, its sequence and barcode filled in.
    Found first = c0461("BY-DOCNO", "", 3, 0);
    EXPECT_EQ(first.r.code, 0);
    EXPECT_EQ(first.sequence, 1);
    EXPECT_EQ(first.barcode, "DI-7");
    // A title without items: its summary, the key as sent.
    Found title = c0461("BY-DOCNO", "", 8, 0);
    EXPECT_EQ(title.r.code, 0);
    EXPECT_EQ(title.doc, 8);
    EXPECT_EQ(title.sequence, 0);
    EXPECT_FALSE(title.barText.empty());
    EXPECT_EQ(title.barcode, "");
    // By call number or record key the reply holds the item's barcode, not what the desk
    // sent in that field (the desk sends its whole entry in both).
    struct {
        const char *action, *sent, *callNumber;
        long doc, sequence;
    } own[] = {{"BY-CALLNO", "CALL-7", "CALL-7", 0, 0},
               {"BY-CALLNO", "", "CALL-9", 0, 0},
               {"BY-RECKEY", "SOMETHING ELSE", "", 3, 1}};
    for (const auto &c : own) {
        Found found = c0461(c.action, c.sent, c.doc, c.sequence, c.callNumber);
        EXPECT_EQ(found.r.code, 0) << c.action << " " << c.callNumber;
        EXPECT_EQ(found.barcode, c.callNumber == std::string("CALL-9") ? "DI-9" : "DI-7") << c.action;
    }
    struct {
        const char *action, *barcode;
        int message;
    } refused[] = {{"BY-NAME", "DI-1", 457}, {"BY-BARCODE", "NO-SUCH", 103}};
    for (const auto &c : refused)
        EXPECT_EQ(c0461(c.action, c.barcode).r.control, c.message) << c.action << " " << c.barcode;
}

TEST_F(DeskItems, ItemAndLoanDisplays) {
    Reply lent = call("C0462", "", "000000004000001");
    EXPECT_EQ(lent.code, 0);
    ASSERT_GE(lent.body.size(), 28u);
    EXPECT_EQ(std::atol(lent.body.substr(15, 12).c_str()), 1);
    EXPECT_EQ(lent.body.substr(27, 1), "A");
    std::string text = lent.body.substr(28);
    EXPECT_EQ(countOf(text, "##LABEL "), 2u) << text;
    EXPECT_LT(text.find("##LABEL Item##"), text.find("##LABEL Loan##")) << text;
    EXPECT_NE(text.find("DI-1"), std::string::npos) << text;
    Reply free = call("C0462", "", "000000003000001");
    EXPECT_EQ(free.code, 0);
    ASSERT_GE(free.body.size(), 28u);
    EXPECT_EQ(free.body.substr(27, 1), "N");
    EXPECT_EQ(std::atol(free.body.substr(15, 12).c_str()), 0);
    EXPECT_EQ(countOf(free.body.substr(28), "##LABEL "), 1u);
    Reply loan = call("C0408", "", "000000004000001");
    EXPECT_EQ(loan.code, 0);
    // The loan in the demo's words: its due date in the display style, its status as a word.
    EXPECT_NE(loan.body.find("01.03.2024"), std::string::npos) << loan.body;
    EXPECT_NE(loan.body.find("On loan"), std::string::npos) << loan.body;
    EXPECT_EQ(loan.body.find("DUE_DATE"), std::string::npos) << loan.body;
    EXPECT_EQ(call("C0408", "", "000000003000001").control, 457); // never lent
    EXPECT_EQ(call("C0408", "", "000000003000009").control, 457); // no such item
}

TEST_F(DeskItems, ChangeOfAnItemsLocation) {
    // "GET" answers the request as it came.
    Reply get = c0424("GET", 3, 1, "NEW-PLACE", "COLL");
    EXPECT_EQ(get.code, 0);
    char sent[210];
    std::snprintf(sent, sizeof sent, "%09d%06d%-2s%-5s%-5s%-80s%-80s%-5s%-2s%-5s%-1s%-1s%-1s", 3, 1, "", "",
                  "COLL", "NEW-PLACE", "", "CD", "", "", "N", "", "");
    EXPECT_EQ(get.body.substr(0, 202), std::string(sent));
    // The preview: its heading line counted, the new values shown, nothing stored.
    Reply check = c0424("CHECK", 3, 1, "NEW-PLACE", "COLL");
    EXPECT_EQ(check.code, 0);
    ASSERT_GE(check.body.size(), 206u);
    int lines = std::atoi(check.body.substr(202, 4).c_str());
    std::string display = check.body.substr(206);
    EXPECT_EQ(lines, 3) << display; // heading, collection, call number
    EXPECT_NE(display.find("NEW-PLACE"), std::string::npos) << display;
    // An empty location keeps the call number, "-" removes it; a call number of another
    // item is a double and changes nothing.
    EXPECT_EQ(c0424("PUT", 3, 1, "CALL-1", "DUP").control, 906);
    EXPECT_EQ(c0424("PUT", 3, 1, "", "COLL").code, 0);
    EXPECT_EQ(c0424("PUT", 7, 1, "-", "").code, 0);
    EXPECT_EQ(c0424("PUT", 3, 9, "X", "").control, 457);
    stopAndOpen();
    EXPECT_EQ(stored("ITEMS", 7, "100$a"), "CALL-7");
    EXPECT_EQ(stored("ITEMS", 7, "105"), "COLL"); // never "DUP": the double changed nothing
    EXPECT_EQ(stored("ITEMS", 9, "100$a"), "");
    EXPECT_EQ(stored("ITEMS", 9, "A95"), "01");
}

TEST_F(DeskItems, QuickCataloguing) {
    // "GET": the form's lines and the default circulation note.
    C0402Message &m = *IFC_GetReqC0402();
    auto send = [&](const char *action) {
        std::string body = WIRE_Pack(m, IFC_PutC0402).substr(IFC_HDR_LEN);
        MEM_DataFree(&m.title_lines);
        return call("C0402", action, body);
    };
    auto reset = [&]() {
        IFC_IniC0402(&m);
        MEM_DataFree(&m.title_lines);
        std::memset(m.form_lines, 0, sizeof m.form_lines);
    };
    reset();
    Reply got = send("GET");
    EXPECT_EQ(got.code, 0);
    ASSERT_GE(got.body.size(), 788u + 50 * 140);
    int count = std::atoi(got.body.substr(784, 4).c_str());
    EXPECT_EQ(count, 5);
    EXPECT_EQ(got.body.substr(788, 9), "BIBY100  ");
    EXPECT_EQ(got.body.substr(788 + 140, 9), "BIBN245  ");
    EXPECT_EQ(trim(got.body.substr(647, 100)), "Brief entry at the circulation desk");
    // The required line is the second one (245$a).
    auto fill = [&](const char *title) {
        reset();
        m.no_form_lines = 5;
        const char *tags[] = {"100", "245", "245", "264", "020"};
        const char *codes = "aabca";
        for (int i = 0; i < 5; ++i) {
            std::strcpy(m.form_lines[i].record_type, "BIB");
            std::strcpy(m.form_lines[i].optional, i == 1 ? "N" : "Y");
            std::strcpy(m.form_lines[i].tag, tags[i]);
            m.form_lines[i].subfield[0] = codes[i];
        }
        std::strcpy(m.form_lines[1].data, title);
        std::strcpy(m.form_lines[0].data, "Writer, Desk");
        std::strcpy(m.item_status, "01");
        std::strcpy(m.barcode, "QC-1");
    };
    struct {
        const char *what;
        void (*change)(C0402Message &);
        int control;
    } warnings[] = {
        {"item status empty", [](C0402Message &x) { x.item_status[0] = 0; }, 22},
        {"barcode and location empty", [](C0402Message &x) { x.barcode[0] = 0; x.location[0] = 0; }, 14},
        {"required line empty", [](C0402Message &x) { x.form_lines[1].data[0] = 0; }, 2},
    };
    for (const auto &w : warnings) {
        fill("Quick title");
        w.change(m);
        Reply r = send("WRITE");
        EXPECT_EQ(r.code, 20) << w.what;
        EXPECT_EQ(r.control, w.control) << w.what;
        EXPECT_EQ(std::atol(r.body.substr(5, 9).c_str()), 0) << w.what << ": nothing stored";
    }
    fill("Quick title");
    Reply written = send("WRITE");
    EXPECT_EQ(written.code, 0);
    long title = std::atol(written.body.substr(5, 9).c_str());
    long sequence = std::atol(written.body.substr(23, 6).c_str());
    EXPECT_GT(title, 0);
    EXPECT_EQ(sequence, 1);
    EXPECT_GT(std::atoi(written.body.substr(7788, 4).c_str()), 0);
    EXPECT_NE(written.body.find("Quick title"), std::string::npos);
    Found item = c0461("BY-RECKEY", "", title, sequence);
    EXPECT_EQ(item.r.code, 0);
    EXPECT_EQ(item.barcode, "QC-1");
    // A title with a second item is kept whole; the written pair goes.
    reset();
    m.doc_number = 3;
    m.item_sequence = 1;
    EXPECT_EQ(send("DELETE").control, 171);
    EXPECT_EQ(c0461("BY-RECKEY", "", 3, 1).r.code, 0) << "the item is still there";
    reset();
    m.doc_number = static_cast<int32_t>(title);
    m.item_sequence = static_cast<int32_t>(sequence);
    EXPECT_EQ(send("DELETE").code, 0);
    EXPECT_EQ(c0461("BY-RECKEY", "", title, sequence).r.control, 103);
    EXPECT_EQ(send("DELETE").control, 1);
}

TEST_F(DeskItems, BriefFormOfSixtyFieldsGivesFifty) {
    // Checked on a runtime of its own whose brief form has 60 fields.
    client_.close();
    demo_->server.stop();
    std::string file = demo_->dir() + "/dict/appl_form.ad";
    std::string dict = readAll(file);
    size_t at = dict.find("(BRIEFCAT)\n");
    ASSERT_NE(at, std::string::npos);
    std::string more;
    for (int i = 0; i < 55; ++i)
        more += "TAG=500$a,NAME=245,NOEX=YES\n";
    dict.insert(dict.find("TAG=020$a,NAME=020,NOEX=YES\n", at), more);
    std::ofstream(file) << dict;
    ASSERT_TRUE(demo_->start(KV_SERVER_PROGRAM));
    ASSERT_TRUE(client_.open(demo_->port));
    C0402Message &m = *IFC_GetReqC0402();
    IFC_IniC0402(&m);
    std::string body = WIRE_Pack(m, IFC_PutC0402).substr(IFC_HDR_LEN);
    Reply got = call("C0402", "GET", body);
    EXPECT_EQ(got.code, 0);
    ASSERT_GE(got.body.size(), 788u);
    EXPECT_EQ(std::atoi(got.body.substr(784, 4).c_str()), 50);
}

TEST_F(DeskItems, PatronEditPermissionAndEcho) {
    // Patron 3 belongs to sublibrary ZW: only a user with rights there may change him.
    struct {
        const char *user;
        long patron;
        const char *answer;
    } cases[] = {{"DESK", 1, "YY"}, {"DESK", 3, "YY"}, {"CLERK", 1, "YY"},
                 {"CLERK", 3, "NN"}, {"DESK", 999, "NN"}, {"DESK", 0, "NN"}};
    for (const auto &c : cases) {
        char body[16];
        std::snprintf(body, sizeof body, "%012ld", c.patron);
        Reply r = call("C0452", "", body, c.user);
        EXPECT_EQ(r.code, 0) << c.user;
        ASSERT_GE(r.body.size(), 14u);
        EXPECT_EQ(r.body.substr(12, 2), c.answer) << c.user << " " << c.patron;
    }
    Reply echo = call("C0607", "", "echo me  exactly 20!");
    EXPECT_EQ(echo.code, 0);
    EXPECT_EQ(echo.body.substr(0, 22), "echo me  exactly 20!00");
}

TEST_F(DeskItems, LoanReceiptsOnePrintoutPerBorrowerDescending) {
    std::string file = c0443({{4, 1, 1}, {5, 2, 2}, {4, 2, 3}, {5, 1, 2}});
    EXPECT_EQ(last_.control, 0);
    ASSERT_FALSE(file.empty());
    std::vector<std::string> parts = printouts(readAll(path(file)));
    ASSERT_EQ(parts.size(), 3u);
    const char *order[] = {"20001000000003", "20001000000002", "20001000000001"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(parts[i].find(order[i]), std::string::npos) << parts[i];
        EXPECT_TRUE(wellFormed(parts[i])) << parts[i];
    }
    EXPECT_NE(parts[0].find("## - EMAIL_ADDRESS karl.weber@mail.invalid"), std::string::npos);
    EXPECT_EQ(parts[1].find("EMAIL_ADDRESS"), std::string::npos) << "patron 2 has no address";
    EXPECT_NE(parts[2].find("## - EMAIL_ADDRESS john.smith@mail.invalid"), std::string::npos);
    EXPECT_EQ(countOf(parts[1], "class=\"item\""), 2u) << parts[1];
    EXPECT_NE(parts[1].find("DI-3"), std::string::npos);
    // No lines: nothing printed; more than 200: refused, nothing printed.
    EXPECT_EQ(c0443({}), "");
    EXPECT_EQ(last_.code, 0);
    std::vector<std::vector<long>> many(201, std::vector<long>{4, 1, 1});
    EXPECT_EQ(c0443(many), "");
    EXPECT_EQ(last_.control, 172);
}

TEST_F(DeskItems, ReturnReceiptsWithTransportTickets) {
    std::string file = c0444({{5, 2, 2, "20240301", "20240304"},
                              {4, 1, 1, "20240302", "20240305"},
                              {5, 1, 2, "20240303", "20240306"}});
    EXPECT_EQ(last_.control, 0);
    ASSERT_FALSE(file.empty());
    std::string all = readAll(path(file));
    std::vector<std::string> parts = printouts(all);
    ASSERT_EQ(parts.size(), 3u) << all; // patron 2, patron 1, the transport ticket
    EXPECT_NE(parts[0].find("20001000000002"), std::string::npos) << parts[0];
    // the returned and due dates as the desk shows dates, the barcodes as they are
    EXPECT_LT(parts[0].find("class=\"returned\">04.03.2024<"),
              parts[0].find("class=\"returned\">06.03.2024<")) << parts[0];
    EXPECT_NE(parts[0].find("class=\"due\">01.03.2024<"), std::string::npos) << parts[0];
    EXPECT_NE(parts[0].find("class=\"due\">03.03.2024<"), std::string::npos) << parts[0];
    EXPECT_EQ(parts[0].find("2024030"), std::string::npos) << parts[0];
    EXPECT_NE(parts[1].find("20001000000001"), std::string::npos) << parts[1];
    EXPECT_NE(parts[1].find("class=\"returned\">05.03.2024<"), std::string::npos) << parts[1];
    EXPECT_NE(parts[2].find("DI-3"), std::string::npos) << parts[2];
    EXPECT_EQ(parts[2].find("DI-4"), std::string::npos) << parts[2];
    for (const std::string &p : parts)
        EXPECT_TRUE(wellFormed(p)) << p;
    std::vector<Return> many(201, Return{5, 1, 2, "20240301", "20240304"});
    EXPECT_EQ(c0444(many), "");
    EXPECT_EQ(last_.control, 172);
    // The stored loan keeps its own dates.
    stopAndOpen();
    EXPECT_EQ(stored("LOANS", 3, "103"), "20240301");
    EXPECT_EQ(stored("LOANS", 3, "105"), "");
}

TEST_F(DeskItemsNoSublibMode, ReturnReceiptsWithoutTransportTickets) {
    std::string file = c0444({{5, 2, 2, "20240301", "20240304"}, {5, 1, 2, "20240303", "20240306"}});
    EXPECT_EQ(last_.code, 0);
    std::vector<std::string> parts = printouts(readAll(path(file)));
    EXPECT_EQ(parts.size(), 1u);
}

TEST_F(DeskItems, ItemAndTransferTickets) {
    char body[300];
    std::snprintf(body, sizeof body, "%02d%-100s%-100s%09d%06d%-5s", 1, "", "NO-PRINT", 3, 1, "ZW");
    Reply none = call("C0449", "TRANS", body);
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(trim(none.body.substr(2, 100)), "");
    std::snprintf(body, sizeof body, "%02d%-100s%-100s%09d%06d%-5s", 1, "", "PRINTER1", 3, 1, "ZW");
    Reply transfer = call("C0449", "TRANS", body);
    EXPECT_EQ(transfer.code, 0);
    std::string text = readAll(path(trim(transfer.body.substr(2, 100))));
    EXPECT_NE(text.find("class=\"to\">ZW<"), std::string::npos) << text;
    EXPECT_TRUE(wellFormed(text)) << text;
    Reply slip = call("C0449", "PRINT", body);
    EXPECT_EQ(slip.code, 0);
    EXPECT_NE(readAll(path(trim(slip.body.substr(2, 100)))).find("DI-7"), std::string::npos);
    std::snprintf(body, sizeof body, "%02d%-100s%-100s%09d%06d%-5s", 1, "", "PRINTER1", 3, 7, "ZW");
    EXPECT_EQ(call("C0449", "TRANS", body).control, 457);
    stopAndOpen();
    EXPECT_EQ(stored("ITEMS", 7, "DST"), "") << "the destination is for the print only";
}

TEST_F(DeskItems, LostItemBills) {
    Bill cost = c0450("GET", 6, 1, 0);
    EXPECT_EQ(cost.r.code, 0);
    EXPECT_EQ(cost.sum, "00000000001250");
    // A sum of 0 books nothing; the bill shows 0.00 (amounts on the page with the point).
    Bill zero = c0450("PUT", 6, 1, 0);
    EXPECT_EQ(zero.r.code, 0);
    std::string bill = readAll(path(zero.prtfile));
    EXPECT_NE(bill.find("class=\"replacement\">0.00<"), std::string::npos) << bill;
    // the day of the return as the desk shows dates
    EXPECT_TRUE(std::regex_search(bill, std::regex("class=\"returned\">[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}<")))
        << bill;
    EXPECT_TRUE(wellFormed(bill)) << bill;
    EXPECT_FALSE(blocked(1));
    // 35,00 for patron 1 at his limit of 20,00: booked, and the block follows.
    Bill lost = c0450("PUT", 6, 1, 3500);
    EXPECT_EQ(lost.r.code, 0);
    EXPECT_NE(readAll(path(lost.prtfile)).find("class=\"replacement\">35.00<"), std::string::npos);
    EXPECT_TRUE(blocked(1));
    struct {
        long doc, sequence;
        int message;
    } refused[] = {{3, 1, 457}, {6, 2, 116}, {6, 9, 457}};
    for (const auto &c : refused)
        EXPECT_EQ(c0450("PUT", c.doc, c.sequence, 1000).r.control, c.message) << c.doc << "/" << c.sequence;
    stopAndOpen();
    IdList list{};
    ASSERT_EQ(UTL_SetFile("USERS"), 0);
    EXPECT_GE(UTL_GetLinkList(1, "GEB", nullptr, &list), 0);
    std::vector<std::string> amounts;
    for (uint32_t i = 0; i < list.count; ++i)
        amounts.push_back(stored("CASHT", list.ids[i], "202"));
    LST_Free(&list);
    // The bill beside the demo's open late fee of 1,00.
    ASSERT_EQ(amounts.size(), 2u);
    std::sort(amounts.begin(), amounts.end());
    EXPECT_EQ(amounts[0].substr(amounts[0].find_first_not_of(' ')), "1,00");
    EXPECT_EQ(amounts[1].substr(amounts[1].find_first_not_of(' ')), "35,00");
}

} // namespace
