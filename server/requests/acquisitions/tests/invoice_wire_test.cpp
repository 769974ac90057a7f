// Invoice lines and the budgets of orders and invoice lines over the wire, as an acquisitions
// assistant works with them: the real Server on a demo pool built by the demo command file, at a fixed
// date, with a vendor, budgets and orders of its own added to the demo's records.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/foundation/ifc.h"
#include "server/services/util/fix.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

// One runtime serves a whole suite: setUpPool creates it, TearDownTestSuite removes the pool and
// sets the pointer back to null. The tests of a suite therefore see each other's stored records.
// That is why many of them read a balance or count first and compare with it afterwards.
DemoRuntime *demo = nullptr;

// Gives exactly n characters: a longer text is cut, a shorter one filled with blanks. The request
// bodies are laid out by position, so one field of the wrong width would shift all that follow it.
std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

// Zero-filled to width, so num(45, 5) is "00045". The width is a minimum: a value with more digits
// is not cut and would move the following fields of a body.
std::string num(long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, v);
    return b;
}

// Takes off blanks only, not tabs or line ends. A text of nothing but blanks becomes empty, which
// is how the tests see an unfilled field.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

WireLogin as(const char *user, const char *password) {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.library = "L-BIB";
    l.application = "PURVEYOR";
    return l;
}

// The parts of a reply that the tests compare. The body is what follows the common message header
// and is empty when the reply is no longer than that header.
struct Answer {
    int code = 0;
    int control = 0;
    std::string text;
    std::string body;
};

// An order, by its title number and its sequence under that title. Key{} (0, 0) stands for no
// order: an invoice line stored with it belongs to none, and a request that finds its line by
// invoice number and position is sent with it too.
struct Key {
    long doc = 0, seq = 0;
};

// An amount text as the records hold it, right-aligned in 12.
std::string amt(const char *text) {
    // The width pads on the left but does not cut; a text of more than 12 characters would come
    // out longer.
    char b[32];
    std::snprintf(b, sizeof b, "%12s", text);
    return b;
}

// Hundredths of an amount text ("1.234,50", "-12.30", "  7,00"); the first amount in text
// from position at.
long cents(const std::string &text, size_t at = 0) {
    size_t d = text.find_first_of("0123456789", at);
    if (d == std::string::npos) return 0;
    // The sign counts only when it stands directly before the first digit; "- 5" reads as
    // positive.
    bool negative = d > 0 && text[d - 1] == '-';
    long whole = 0, part = 0;
    size_t i = d;
    // Points are skipped as thousands separators, so "1.234,50" collects whole = 1234 and stops at
    // the comma, and the next two digits give 50: 123450. "-12.30" collects whole = 1230 and is
    // split again below.
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        if (text[i] != '.') whole = whole * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == ',') {
        part = (i + 1 < text.size() ? text[i + 1] - '0' : 0) * 10 + (i + 2 < text.size() ? text[i + 2] - '0' : 0);
    } else if (i > d && text[i - 1] != '.') {
        // "12.30": the point was the decimal point
        size_t point = text.rfind('.', i);
        // Exactly two digits after the last point make it a decimal point: "12.30" has i - point
        // == 3, so 1230 becomes 12 and 30. In "1.234" the difference is 4, the point stays a
        // thousands separator and the result is 123400.
        if (point != std::string::npos && point >= d && i - point == 3) {
            part = whole % 100;
            whole /= 100;
        }
    }
    long v = whole * 100 + part;
    return negative ? -v : v;
}

// The entries of a list text (each opened by its four-digit length), the heading first.
std::vector<std::string> entries(const std::string &text) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at + 4 <= text.size()) {
        // The length counts its own four digits: "0007ABC" is one entry with the text "ABC". A
        // length below 4 would not move the position past the entry, so the loop ends there, as it
        // does for an entry that runs beyond the text.
        size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
        if (n < 4 || at + n > text.size()) break;
        rows.push_back(text.substr(at + 4, n - 4));
        at += n;
    }
    return rows;
}

// The pool is built once for the suite, while each test gets its own connection. Requests go
// through send, which uses the login chosen by admin_ and the connection chosen by current_. The
// message structures behind the IFC_GetReq calls outlive a request: a form function clears and
// fills one, fixed sends it and reads the reply back into it, and the test then looks at the same
// structure.
class Invoices : public testing::Test {
public:
    static void SetUpTestSuite() { setUpPool("Y"); }
    // The order of the steps matters: the demo records are made first, this suite's records are
    // added to the files, the configuration is written, and only then is the pool loaded and the
    // server started. An ASSERT that fails here leaves only this function.
    static void setUpPool(const char *checkBudget) {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_invoices_"));
        const std::string d = demo->dir();
        // The configuration written below names this file as the server's clock. Today is
        // therefore 15 March 2026 in the tests, which decides whether a budget is valid.
        std::ofstream(d + "/clock.txt") << "20260315 1000\n";
        int budgets = 0;
        {
            std::ifstream bin(d + "/records/budgets.txt");
            // The demo's budgets are counted before any are added. Links to a budget are record
            // numbers, so the first budget of this suite is budgets + 1, and a wrong count would
            // tie the orders and transactions to other budgets.
            for (std::string line; std::getline(bin, line);)
                if (line.rfind("COD ", 0) == 0) ++budgets;
        }
        // The leading line break ends the demo's last record with an empty line. The stream is a
        // temporary that is closed at the end of the statement, so the loop below already reads
        // V-INV from the file.
        std::ofstream(d + "/records/vendors.txt", std::ios::app) << "\nCOD V-INV\nNAM Invoice Books\n104 AC\nSUB ZB\n";
        {
            std::ifstream in(d + "/records/vendors.txt");
            std::ofstream out(d + "/records/vendor_addresses.txt");
            // One address record for each vendor, in the order of the vendor file and so with the
            // same record numbers.
            for (std::string line; std::getline(in, line);)
                if (line.rfind("COD ", 0) == 0) out << "311    $h orders@vendor.invalid\n\n";
        }
        // Budgets of this suite, numbered after the demo's; each but the dated ones gets an
        // allocation.
        struct B {
            // extra holds whole record lines that are put into the budget as they stand. A null
            // allocation means that no allocation transaction is written.
            const char *code, *extra;
            const char *allocation;
        } list[] = {
            {"B-SHARE", "", "100,00"}, {"B-OWN1", "", "100,00"},  {"B-OWN2", "", "500,00"},
            {"B-TINY", "", "30,00"},   {"B-AWAY", "SUB QQ\n", "100,00"},
            {"B-Y1", "106 20190101\n107 20211231\n", nullptr},
            {"B-Y2", "106 20210101\n107 20221231\n", nullptr},
            {"B-OFF", "105 NA\n", "100,00"},    {"B-LINE", "", "5000,00"},
        };
        std::ofstream b(d + "/records/budgets.txt", std::ios::app);
        std::ofstream t(d + "/records/budget_transactions.txt", std::ios::app);
        int n = budgets;
        for (const B &x : list) {
            ++n;
            // A budget belongs to sublibrary ZB, like the orders, unless extra brings a SUB line
            // of its own. B-AWAY does so with QQ, and that closes it to the orders used here.
            b << "\nCOD " << x.code << "\nNAM Fund " << x.code << "\nYEA 2026\n"
              << (std::strstr(x.extra, "SUB") ? "" : "SUB ZB\n") << x.extra << "CUR EUR\n";
            if (x.allocation != nullptr)
                t << "\n002 20260101\n210 20260101\n211 ALC\n212 Allocation\n213    $c EUR\n213    $d 20260101\n"
                  << "220 " << amt(x.allocation) << "\n221 " << amt(x.allocation) << "\n222 " << amt(x.allocation)
                  << "\nBUD    $L " << num(n, 9) << "\n";
        }
        // postings turns the budget code of a list line into its place here, counted from 1:
        // B-SHARE is 1, B-TINY is 4 and B-LINE is 9. The numbers in the order table below and in
        // the tests' expectations follow the same count.
        for (const B &x : list) budgetCodes_.push_back(x.code);
        // Writes one encumbrance. budget is the place in the list above, counted from 1, and is
        // shifted by the demo's budgets to give the record number; order is the record number of
        // the order.
        auto enc = [&](int budget, int order, const char *amount) {
            t << "\n002 20260301\n210 20260301\n211 ENC\n213    $c EUR\n213    $d 20260301\n"
              << "220 " << amt(amount) << "\n221 " << amt(amount) << "\n222 " << amt(amount) << "\nBUD    $L "
              << num(budgets + budget, 9) << "\nORD    $L " << num(order, 9) << "\n";
        };
        // Orders 1 to 13 on titles 1 to 13 of vendor V-INV, ten units each: the budget of each
        // (index into the list above, 0 none) and its encumbrances.
        struct O {
            // The order's own budget and its encumbrances are independent. Order 12 names B-TINY
            // but has nothing encumbered, while order 4 names B-LINE and is encumbered on three
            // other budgets.
            int budget;
            std::vector<std::pair<int, const char *>> encumbrances;
        } orders[] = {
            {9, {{9, "100,00"}}}, {9, {{9, "100,00"}}}, {9, {{9, "100,00"}}},
            {9, {{1, "10,00"}, {6, "5,00"}, {7, "5,00"}}}, {9, {{9, "100,00"}}}, {9, {{9, "100,00"}}},
            {9, {{9, "100,00"}}}, {9, {}}, {8, {}}, {0, {}}, {6, {}}, {4, {}}, {2, {{2, "100,00"}}},
            {9, {{9, "100,00"}}},
        };
        {
            std::ofstream o(d + "/records/orders.txt");
            int i = 0;
            for (const O &x : orders) {
                ++i;
                o << (i > 1 ? "\n" : "") << "BIB " << num(i, 9) << "\nNUM I-" << i << "\n100 M\n102 I-" << i
                  << "\n103 SV\n115 N\n116 N\n118 V-INV\n129 10\n133 10,00\n134 10,00\nCUR    $a EUR\n";
                // An order with budget 0 gets no BUD line at all, which the budget check has to
                // report for order 10.
                if (x.budget > 0) o << "BUD    $L " << num(budgets + x.budget, 9) << " $a " << list[x.budget - 1].code << "\n";
                o << "SUB ZB\n";
            }
        }
        int i = 0;
        // Counts in step with the loop that wrote the orders, because i becomes the order's record
        // number in the ORD link of the transaction.
        for (const O &x : orders) {
            ++i;
            for (const auto &e : x.encumbrances)
                enc(e.first, i, e.second);
        }
        // Both streams live until the end of the function. Without closing them here, text still
        // in their buffers would be missing from the files when the pool is loaded.
        t.close();
        b.close();
        // Two headers of one number, which no request would store.
        std::ofstream(d + "/records/invoice_headers.txt", std::ios::app)
            << "VDR    $L 000000004 $a V-INV\n100 H-TWO\n103 D\n104 EUR\n110 1,00\n\n"
               "VDR    $L 000000004 $a V-INV\n100 H-TWO\n103 D\n104 EUR\n110 2,00\n";
        std::string text = demo->config();
        const std::string section = "(Acquisition)\n";
        size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        // The setting goes directly under the section's heading, so it belongs to that section
        // whatever else the section holds. The test clock gets a section of its own at the end of
        // the text.
        text.insert(at + section.size(), "CreateItem        = yes\n");
        text += "\n(Test)\nClock = " + d + "/clock.txt\n";
        ASSERT_TRUE(demo->writeConfig(text));
        ASSERT_TRUE(demo->set("CheckBudget", checkBudget));
        ASSERT_TRUE(demo->setPort());
        // A failed load shows the pool's log as the failure message; without it the test output
        // would not say which record or setting was refused.
        if (!demo->load()) {
            std::ifstream log(d + "/demo_pool.log");
            FAIL() << std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        }
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    static std::vector<std::string> budgetCodes_; // the suite's budgets in their order
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        return sendOn(*current_, code, action, body);
    }
    // admin_ chooses the login for this one request, so a caller that sets it must clear it again
    // before the next request. A failed call is reported but does not stop the helper: the caller
    // then gets an Answer made from whatever the reply holds.
    Answer sendOn(WireClient &client, const std::string &code, const std::string &action,
                  const std::string &body) {
        WireReply reply;
        const WireLogin login = admin_ ? as("SYS", "DEMO-ADMIN") : as("ACQ", "DEMO-ACQ");
        EXPECT_TRUE(client.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
        // The tests expect 457 where a record is not found, 458 where a number has two headers,
        // 906 where an invoice number exists already and 913 where a budget does not cover the
        // amount. Code 20 is kept as it is, with the detail in control.
        a.code = reply.header.error_code;
        a.control = reply.header.error_control_id;
        // A three-digit message number leaves its first digits in the two-character code.
        if (std::abs(a.control) >= 100 && a.code != 20) a.code = std::abs(a.control);
        a.text = reply.header.error_text;
        std::string rec = reply.record();
        a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // ---- C0511: invoice headers ----
    Answer header(const char *action, const char *number, long net, long total,
                  const char *currency = "EUR", const char *vendor = "V-INV") {
        // The message still holds the fields of the request before, so it is cleared before it is
        // filled. The amounts come in as hundredths and go into the message as units: 11000
        // becomes 110.00.
        FIX_ClearAll(IFC_GetFixC0511());
        C0511Message *m = IFC_GetReqC0511();
        std::snprintf(m->vendor_code, sizeof m->vendor_code, "%s", vendor);
        std::snprintf(m->invoice_number, sizeof m->invoice_number, "%s", number);
        std::snprintf(m->f104, sizeof m->f104, "%s", currency);
        std::strcpy(m->f103, "D");
        m->f105 = net / 100.0;
        m->f110 = total / 100.0;
        std::strcpy(m->f111, "20260310");
        std::strcpy(m->f112, "00000000");
        std::strcpy(m->f113, "00000000");
        std::strcpy(m->f116, "00000000");
        return fixed(IFC_GetFixC0511(), "C0511", action);
    }
    // Sends the message that the table describes and reads the reply into the same message. After
    // the call the caller sees the server's values in place of its own.
    Answer fixed(FixedField *table, const char *code, const char *action) {
        std::string body(8000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, table);
        // The writer counts the bytes in length, and the blank buffer is cut to that count. The
        // same count is later the least a reply must have to be read back.
        body.resize(static_cast<size_t>(length));
        Answer a = send(code, action, body);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        // A shorter reply carries no complete message, so the message keeps what was sent. A test
        // that reads fields after an error may be looking at its own input.
        if (remaining >= length) {
            FIX_ClearAll(table);
            FIX_ReadIFC(remaining, in, table);
        }
        return a;
    }

    // ---- C0513: invoice lines, with this process's line message ----
    static C0513Message *ln() { return IFC_GetReqC0513(); }
    static void lineForm(const char *number, const Key &order, long net, long total,
                         const char *dc = "D", long line = 0, const char *vendor = "V-INV") {
        FIX_ClearAll(IFC_GetFixC0513());
        C0513Message *m = ln();
        m->doc_number = static_cast<int32_t>(order.doc);
        m->sequence = static_cast<int32_t>(order.seq);
        std::snprintf(m->vendor_code, sizeof m->vendor_code, "%s", vendor);
        std::snprintf(m->invoice_number, sizeof m->invoice_number, "%s", number);
        m->line_number = static_cast<int32_t>(line);
        std::snprintf(m->line_200, sizeof m->line_200, "%s", dc);
        m->line_202 = net / 100.0;
        m->line_203 = total / 100.0;
        m->line_204 = 1;
        std::strcpy(m->header_104, "EUR");
        std::strcpy(m->header_111, "20260310");
        std::strcpy(m->header_112, "00000000");
        std::strcpy(m->header_113, "00000000");
        std::strcpy(m->line_211, "00000000");
        std::strcpy(m->line_212, "00000000");
    }
    // Deleting records is left to the administrator in the demo pool: the requests that
    // delete postings or lines are sent as the administrator.
    Answer line(const char *action) {
        // The flag holds for this one request and is cleared right after it, so the following
        // requests run as the acquisitions assistant again.
        admin_ = std::strcmp(action, "DELETE") == 0;
        Answer a = fixed(IFC_GetFixC0513(), "C0513", action);
        admin_ = false;
        return a;
    }
    // GET of a stored line into the line message.
    Answer readLine(const char *number, long position, const char *vendor = "V-INV") {
        // The message holds the whole stored line afterwards. A test can therefore change one
        // field and send REPLACE without losing the others.
        lineForm(number, Key{}, 0, 0, "D", position, vendor);
        return line("GET");
    }

    // ---- Postings and budgets ----
    struct Posting {
        std::string kind, invoice, note, position;
        int budget = 0; // index into the suite's budgets
        // In hundredths, like the other amounts of the helpers. The id is what the C0528 actions
        // need to name a posting.
        long amount = 0;
        long id = 0;
    };
    // C0527: the postings of an order ("ENC") or of an invoice line, and the covered price.
    std::vector<Posting> postings(const Key &order, long *covered = nullptr, const char *number = "",
                                  long position = 0, Answer *out = nullptr) {
        // An empty invoice number asks for the order's encumbrances. With a number the order is
        // sent as 0 and the line is found by invoice and position, so the order argument has no
        // effect then.
        const bool ofOrder = number[0] == 0;
        Answer a = send("C0527", ofOrder ? "ENC" : "INV",
                        num(ofOrder ? order.doc : 0, 9) + num(ofOrder ? order.seq : 0, 5) + pad("V-INV", 20) +
                            pad(number, 30) + num(position, 5));
        if (out != nullptr) *out = a;
        std::vector<Posting> rows;
        EXPECT_EQ(a.code, 0) << a.text;
        // The request fills 69 characters (9 + 5 + 20 + 30 + 5). The reply adds the covered
        // amount, the price and the local price of 14 digits each, a currency of 3, which makes
        // 45, and a count of 4. The list starts at 118.
        if (a.body.size() < 69 + 45 + 4) return rows;
        if (covered != nullptr) *covered = std::atol(a.body.substr(69, 14).c_str());
        std::vector<std::string> list = entries(a.body.substr(69 + 45 + 4));
        // Entry 0 is the heading. Lines with fewer than six cells carry no posting and are left
        // out.
        for (size_t i = 1; i < list.size(); ++i) {
            std::vector<std::string> c = cells(list[i]);
            if (c.size() < 6) continue;
            Posting p;
            p.kind = trim(c[0]);
            // The list names the budget by its code: its place in the suite's budgets.
            for (size_t b = 0; b < budgetCodes_.size(); ++b)
                if (budgetCodes_[b] == trim(c[1])) p.budget = int(b) + 1;
            p.invoice = trim(c[2]);
            p.amount = c[3].find_first_of("0123456789") == std::string::npos ? 0 : cents(c[3]);
            p.note = trim(c[5]);
            p.position = c.size() > 6 ? trim(c[6]) : "";
            // The posting's id is the last 15 characters of the line, outside the cells. Six cells
            // of at least 13 characters each have been found by now, so the line is long enough.
            p.id = std::atol(list[i].substr(list[i].size() - 15).c_str());
            rows.push_back(p);
        }
        return rows;
    }
    // The cells of a list line after its four-character opening: each a four-digit length, three digits, a letter, five
    // characters and its text.
    static std::vector<std::string> cells(const std::string &row) {
        std::vector<std::string> out;
        size_t at = 4;
        while (at + 13 <= row.size()) {
            size_t n = static_cast<size_t>(std::atoi(row.substr(at, 4).c_str()));
            // The opening of a cell takes 4 + 3 + 1 + 5 = 13 characters, which its length
            // includes. A smaller length is no cell and would break the step to the next one.
            if (n < 13 || at + n > row.size()) break;
            out.push_back(row.substr(at + 13, n - 13));
            at += n;
        }
        return out;
    }
    // C0115: the balance of a budget by the names of the balance form.
    std::map<std::string, long> balance(const std::string &budget) {
        // The balance is asked as the administrator, and the flag is cleared at once so that the
        // caller's next request is the assistant's.
        admin_ = true;
        Answer a = send("C0115", "", pad("", 15) + pad(budget, 50));
        admin_ = false;
        EXPECT_EQ(a.code, 0) << a.text;
        std::map<std::string, long> out;
        for (const char *name : {"ENCUMBERED", "INVOICED", "PAID", "FREE"}) {
            // The search includes the "<" so that a name is found only where its value follows. A
            // name the reply lacks stays out of the map; reading it with [] would give 0, so a
            // test that must tell the two apart checks the size of the map.
            size_t at = a.body.find(std::string(name) + "<");
            if (at != std::string::npos) out[name] = cents(a.body, at + std::strlen(name));
        }
        lastBalance_ = a.body;
        return out;
    }
    // C0525: the log lines of an order.
    std::vector<std::string> log(const Key &k) {
        Answer a = send("C0525", "", std::string("O") + num(k.doc, 9) + num(k.seq, 5) + num(0, 3) + num(0, 15) +
                                         pad("", 100) + num(0, 6) + num(0, 6) + num(0, 4));
        EXPECT_EQ(a.code, 0) << a.text;
        std::vector<std::string> rows = entries(a.body.size() > 155 ? a.body.substr(155) : "");
        std::vector<std::string> out;
        for (size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> c = cells(rows[i]);
            // The filled cells of a line are joined with " | ", so a test can look for a text
            // without knowing which cell holds it.
            std::string line;
            for (const std::string &x : c)
                if (!trim(x).empty()) line += (line.empty() ? "" : " | ") + trim(x);
            out.push_back(line);
        }
        return out;
    }
    // The invoice state of an order (C0503 "GET").
    std::string invoiceState(const Key &k) {
        FIX_ClearAll(IFC_GetFixC0503());
        // Only the order's key is set before the GET; the state comes from the message as the
        // reply filled it.
        IFC_GetReqC0503()->bib_link = static_cast<int32_t>(k.doc);
        IFC_GetReqC0503()->sequence = static_cast<int32_t>(k.seq);
        Answer a = fixed(IFC_GetFixC0503(), "C0503", "GET");
        EXPECT_EQ(a.code, 0) << a.text;
        return trim(IFC_GetReqC0503()->f115);
    }


    // ---- The other requests of the invoice screens ----
    struct Totals {
        int code = 0;
        std::string sign, linesSign;
        // Totals are hundredths without a sign, and "D" or "C" gives the side. A count of -1 means
        // that the request does not report one, as with C0512.
        long total = 0, lines = 0, count = -1;
    };
    // The last 30 characters of the body are blanks for the reply to fill: sign and total of the
    // header from 50, sign and total of the lines from 65.
    Totals c0512(const char *number) {
        Answer a = send("C0512", "", pad("V-INV", 20) + pad(number, 30) + pad("", 30));
        Totals t;
        t.code = a.code;
        if (a.body.size() >= 80) {
            t.sign = a.body.substr(50, 1);
            t.total = std::atol(a.body.substr(51, 14).c_str());
            t.linesSign = a.body.substr(65, 1);
            t.lines = std::atol(a.body.substr(66, 14).c_str());
        }
        return t;
    }
    // Here each sign follows its amount, the reverse of C0512, and the number of lines comes last.
    // The positions of the two replies can't be shared.
    Totals c0537(const char *number) {
        Answer a = send("C0537", "", pad("V-INV", 20) + pad(number, 30));
        Totals t;
        t.code = a.code;
        if (a.body.size() >= 84) {
            t.total = std::atol(a.body.substr(50, 14).c_str());
            t.sign = a.body.substr(64, 1);
            t.lines = std::atol(a.body.substr(65, 14).c_str());
            t.linesSign = a.body.substr(79, 1);
            t.count = std::atol(a.body.substr(80, 4).c_str());
        }
        return t;
    }
    struct LineList {
        int code = 0;
        long line = 0, listed = 0, total = 0;
        std::vector<std::string> rows; // the heading first
    };
    // lineNo is sent with a value no list here would select, 77. An empty list returns it
    // unchanged, so a test can tell "nothing selected" from "the first line". named is the number
    // of an invoice line to be found in the list, 0 for none.
    LineList c0518(const char *action, const char *number, const Key &order, long start, long lineNo = 77,
                   long named = 0) {
        Answer a = send("C0518", action, pad("V-INV", 20) + pad(number, 30) + num(named, 5) + num(order.doc, 9) +
                                             num(order.seq, 5) + num(lineNo, 6) + num(start, 6) + num(0, 4));
        LineList l;
        l.code = a.code;
        // The reply keeps the layout of the request: the place selected at 69, the start at 75,
        // the lines on this page at 81, all lines at 85 and the list from 91.
        if (a.body.size() >= 91) {
            l.line = std::atol(a.body.substr(69, 6).c_str());
            l.listed = std::atol(a.body.substr(81, 4).c_str());
            l.total = std::atol(a.body.substr(85, 6).c_str());
            l.rows = entries(a.body.substr(91));
        }
        return l;
    }
    // An invoice line is named by number and position, an order by its key. posting names the
    // posting to change or delete; for an added one it stays 0. sum is in hundredths.
    Answer c0528(const char *action, const Key &order, const char *budget, long sum, long posting = 0,
                 const char *number = "", long position = 0) {
        // The deleting actions, ENC-D and INV-D, need the administrator's login.
        admin_ = std::strstr(action, "-D") != nullptr;
        struct Reset {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{admin_};
        // The body is built and sent before reset goes out of scope, so the request still uses the
        // login chosen above and the flag is false again when the caller gets its answer.
        return send("C0528", action, num(order.doc, 9) + num(order.seq, 5) + pad("V-INV", 20) + pad(number, 30) +
                                         num(position, 5) + pad(budget, 50) + "BTR   " + num(posting, 9) +
                                         num(sum, 14));
    }
    // Fills lines with the messages of the budget check, without the heading. No lines means that
    // the check had nothing to object to.
    Answer c0533(const char *action, const char *number, long position, std::vector<std::string> *lines) {
        admin_ = true;
        Answer a = send("C0533", action, pad("B-XX", 4) + pad("V-INV", 20) + pad(number, 30) + num(position, 5));
        admin_ = false;
        lines->clear();
        if (a.body.size() >= 63) {
            std::vector<std::string> rows = entries(a.body.substr(63));
            for (size_t i = 1; i < rows.size(); ++i)
                lines->push_back(trim(rows[i]));
            // The count in the reply includes the heading, and so does rows.
            EXPECT_EQ(std::atol(a.body.substr(59, 4).c_str()), static_cast<long>(rows.size())) << a.body;
        }
        return a;
    }
    // The order's budget code (BUD$a) as C0503 "GET" shows it.
    std::string orderBudget(const Key &k) {
        FIX_ClearAll(IFC_GetFixC0503());
        IFC_GetReqC0503()->bib_link = static_cast<int32_t>(k.doc);
        IFC_GetReqC0503()->sequence = static_cast<int32_t>(k.seq);
        EXPECT_EQ(fixed(IFC_GetFixC0503(), "C0503", "GET").code, 0);
        return trim(IFC_GetReqC0503()->bud_a);
    }
    // Budget 0 adds up the postings of the kind on all budgets.
    static long sumOf(const std::vector<Posting> &list, const char *kind, int budget = 0) {
        long sum = 0;
        for (const Posting &p : list)
            if (p.kind == kind && (budget == 0 || p.budget == budget)) sum += p.amount;
        return sum;
    }
    static size_t countOf(const std::vector<Posting> &list, const char *kind) {
        size_t n = 0;
        for (const Posting &p : list)
            if (p.kind == kind) ++n;
        return n;
    }
    // Looks in all lines rather than the last one, because a single request may log more than
    // once.
    static bool logged(const std::vector<std::string> &log, const std::string &text) {
        for (const std::string &l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Whoever sets this clears it after the request. Left true, later requests would run with the
    // administrator's rights and could hide a refusal meant for the assistant.
    bool admin_ = false;
    std::string lastBalance_;
    WireClient client_;
    // The helpers send on this connection. Only the test with two assistants points it elsewhere,
    // and it points it back at the end.
    WireClient *current_ = &client_;
};

std::vector<std::string> Invoices::budgetCodes_;

constexpr int kLine = 9; // B-LINE, the budget of most orders here

TEST_F(Invoices, LineAmountsComeFromTheHeaderRatioAndTodaysRate) {
    ASSERT_EQ(header("NEW", "H-AMT", 10000, 11000).code, 0);
    ASSERT_EQ(header("NEW", "H-USD", 10000, 11000, "USD").code, 0);
    struct Case {
        const char *name, *number;
        // Given amounts first, expected ones after, in hundredths. Both headers have net 100.00
        // and total 110.00, so a net of 50.00 gives 55.00 and a total of 22.00 gives 20.00. A
        // total of 0.01 gives a net of 0.0091, rounded to 0.01. For USD 100.00 the net is 90.909,
        // so 90.91, and the local amount is 92.00 at the rate of 0.92.
        long net, total, wantNet, wantTotal, wantLocal;
    } cases[] = {
        {"a net gets its total", "H-AMT", 5000, 0, 5000, 5500, 5500},
        {"a total gets its net", "H-AMT", 0, 2200, 2000, 2200, 2200},
        {"both 0 take no default", "H-AMT", 0, 0, 0, 0, 0},
        {"a net rounded half away from zero", "H-AMT", 0, 1, 1, 1, 1},
        {"another currency at today's rate", "H-USD", 0, 10000, 9091, 10000, 9200},
    };
    for (const Case &c : cases) {
        lineForm(c.number, Key{}, c.net, c.total);
        Answer a = line("CORRECT");
        ASSERT_EQ(a.code, 0) << c.name << " " << a.text;
        // The message holds doubles, so the amounts are rounded to hundredths before they are
        // compared.
        EXPECT_EQ(std::llround(ln()->line_202 * 100), c.wantNet) << c.name;
        EXPECT_EQ(std::llround(ln()->line_203 * 100), c.wantTotal) << c.name;
        EXPECT_EQ(std::llround(ln()->line_206 * 100), c.wantLocal) << c.name;
        EXPECT_STREQ(ln()->currency, std::strcmp(c.number, "H-USD") == 0 ? "USD" : "EUR") << c.name;
    }
    // A stored line of the other currency keeps today's local amount when read back.
    lineForm("H-USD", Key{3, 1}, 0, 10000);
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    ASSERT_EQ(readLine("H-USD", 1).code, 0);
    EXPECT_EQ(std::llround(ln()->line_206 * 100), 9200);
    EXPECT_EQ(ln()->doc_number, 3);
    EXPECT_EQ(ln()->sequence, 1);
}

TEST_F(Invoices, SubscriptionPeriodsOfAnOrderMayNotOverlap) {
    ASSERT_EQ(header("NEW", "H-PER", 0, 0).code, 0);
    const Key order{3, 1};
    // Sends a new line on the same order with the given period. The form sets both dates to zeros,
    // so they are filled in after it.
    auto period = [&](const char *from, const char *to, const char *check = "Y") {
        lineForm("H-PER", order, 0, 1000);
        std::snprintf(ln()->line_211, sizeof ln()->line_211, "%s", from);
        std::snprintf(ln()->line_212, sizeof ln()->line_212, "%s", to);
        std::snprintf(ln()->line_210, sizeof ln()->line_210, "%s", check);
        return line("NEW");
    };
    Answer first = period("20260101", "20261231");
    ASSERT_EQ(first.code, 0) << first.text;
    struct Case {
        const char *name, *from, *to, *check;
        // Control 21 points at the start of the period and 22 at its end. The first and last day
        // both belong to a period: a start on 20261231 collides with a period ending that day, a
        // start on 20270101 does not.
        int code, control;
        bool stored;
    } cases[] = {
        {"a period starting on the other's last day", "20261231", "20270630", "Y", 20, 21, false},
        {"no start", "00000000", "20270630", "Y", 20, 21, false},
        {"no end", "20270101", "00000000", "Y", 20, 22, false},
        {"an end before the start", "20270601", "20270101", "Y", 20, 22, false},
        {"an overlap that is not checked", "20260601", "20260630", "N", 0, 0, true},
        {"the day after the other's end", "20270101", "20271231", "Y", 0, 0, true},
    };
    // Order 3 may have lines from other tests, so the count starts from what the list shows now
    // and grows only with the cases that are stored.
    long lines = c0518("ORDER", "", order, 1).total;
    for (const Case &c : cases) {
        Answer a = period(c.from, c.to, c.check);
        EXPECT_EQ(a.code, c.code) << c.name << " " << a.text;
        EXPECT_EQ(a.control, c.control) << c.name;
        if (c.control == 21 && c.code == 20 && c.from[0] != '0')
            EXPECT_NE(a.text.find("V-INV H-PER"), std::string::npos) << a.text;
        if (c.stored) ++lines;
        EXPECT_EQ(c0518("ORDER", "", order, 1).total, lines) << c.name;
    }
}

TEST_F(Invoices, NewLinesTurnTheEncumbranceIntoInvoicePostings) {
    ASSERT_EQ(header("NEW", "H-NEW", 0, 0).code, 0);
    const Key order{1, 1};
    // B-LINE serves most orders of the pool, so other tests move its figures too. The expectations
    // are differences from these two values.
    const long encBefore = balance("B-LINE")["ENCUMBERED"], invBefore = balance("B-LINE")["INVOICED"];
    lineForm("H-NEW", order, 0, 3000);
    ln()->line_201 = 15.00;
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    EXPECT_EQ(ln()->line_number, 1);
    EXPECT_STREQ(ln()->check_4, "N");
    EXPECT_STREQ(ln()->check_5, "Y");
    std::vector<Posting> enc = postings(order);
    // Order 1 had 100.00 encumbered; the line of 30.00 takes its amount from it and leaves 70.00.
    EXPECT_EQ(sumOf(enc, "ENC"), 7000);
    std::vector<Posting> inv = postings(order, nullptr, "H-NEW", 1);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].amount, 3000);
    EXPECT_EQ(inv[0].budget, kLine);
    EXPECT_EQ(inv[0].invoice, "H-NEW");
    EXPECT_EQ(inv[0].position, "001");
    EXPECT_EQ(invoiceState(order), "P");
    std::vector<std::string> l = log(order);
    EXPECT_TRUE(logged(l, "Invoice line H-NEW / 1 added: EUR 30.00")) << (l.empty() ? "" : l.back());

    // The line that completes the invoicing deletes what is left of the encumbrance.
    lineForm("H-NEW", order, 0, 2000);
    std::strcpy(ln()->line_207, "Y");
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    EXPECT_EQ(ln()->line_number, 2);
    EXPECT_EQ(sumOf(postings(order), "ENC"), 0);
    EXPECT_EQ(sumOf(postings(order, nullptr, "H-NEW", 2), "INV"), 2000);
    EXPECT_EQ(invoiceState(order), "C");
    std::map<std::string, long> after = balance("B-LINE");
    // The first line took 30.00 and the completing one removed the other 70.00, so all of the
    // 100.00 is gone although only 50.00 was invoiced.
    EXPECT_EQ(after["ENCUMBERED"], encBefore - 10000);
    EXPECT_EQ(after["INVOICED"], invBefore + 5000);

    // REPLACE that changes only the note posts nothing again, and the note goes into every
    // posting of the line.
    ASSERT_EQ(readLine("H-NEW", 1).code, 0);
    ln()->doc_number = 1;
    ln()->sequence = 1;
    std::snprintf(ln()->line_205, sizeof ln()->line_205, "%s", "paid by card");
    const size_t entries = log(order).size();
    ASSERT_EQ(line("REPLACE").code, 0) << ln()->header.error_text;
    inv = postings(order, nullptr, "H-NEW", 1);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].amount, 3000);
    EXPECT_EQ(inv[0].note, "paid by card");
    // A note is no change of the amount: neither the log nor the invoiced sum may move.
    EXPECT_EQ(log(order).size(), entries);
    EXPECT_EQ(balance("B-LINE")["INVOICED"], invBefore + 5000);
    // A changed amount re-posts the line and logs the change.
    ASSERT_EQ(readLine("H-NEW", 1).code, 0);
    ln()->line_203 = 35.00;
    ln()->line_202 = 35.00;
    ASSERT_EQ(line("REPLACE").code, 0) << ln()->header.error_text;
    inv = postings(order, nullptr, "H-NEW", 1);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].amount, 3500);
    // The two lines now come to 35.00 and 20.00. The old posting of 30.00 is replaced and not
    // added to.
    EXPECT_EQ(balance("B-LINE")["INVOICED"], invBefore + 5500);
    EXPECT_TRUE(logged(log(order), "Invoice line H-NEW / 1 changed: EUR 35.00"));
}

TEST_F(Invoices, CorrectProposesTheUnitsLeftAndDeletingTheLastLineResetsTheState) {
    ASSERT_EQ(header("NEW", "H-COR", 0, 0).code, 0);
    const Key order{2, 1};
    // Two lines, the first of 4 units and the second of 3, on an order of ten units.
    for (int units : {4, 3}) {
        lineForm("H-COR", order, 0, 500);
        ln()->line_204 = units;
        ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    }
    // The order's figures count the units of its invoice lines.
    auto invoiced = [&] {
        Answer a = send("C0506", "ORDER", num(order.doc, 9) + num(order.seq, 5) + pad("", 50));
        EXPECT_EQ(a.code, 0) << a.text;
        // The units invoiced are the five digits at 78 of the reply. A reply too short to hold
        // them gives -1, which no expectation accepts.
        return a.body.size() >= 83u ? std::atol(a.body.substr(78, 5).c_str()) : -1;
    };
    EXPECT_EQ(invoiced(), 7);
    struct Case {
        const char *name;
        long line, units;
    } cases[] = {{"a new line", 0, 3}, {"the line of 3 units edited", 2, 6}, {"the line of 4 units edited", 1, 7}};
    for (const Case &c : cases) {
        lineForm("H-COR", order, 0, 0, "D", c.line);
        ASSERT_EQ(line("CORRECT").code, 0) << c.name;
        EXPECT_EQ(ln()->line_204, c.units) << c.name;
        EXPECT_DOUBLE_EQ(ln()->line_201, 10.00) << c.name; // the order's price
    }
    lineForm("H-COR", order, 0, 0, "D", 2);
    ASSERT_EQ(line("DELETE").code, 0);
    EXPECT_EQ(c0518("ORDER", "", order, 1).total, 1);
    EXPECT_EQ(invoiceState(order), "P");
    EXPECT_EQ(invoiced(), 4);
    EXPECT_TRUE(logged(log(order), "Invoice line H-COR / 2 deleted"));
    lineForm("H-COR", order, 0, 0, "D", 1);
    ASSERT_EQ(line("DELETE").code, 0);
    EXPECT_EQ(invoiceState(order), "-"); // "N", which the order form shows as "-"
    // Each line had taken 5.00 from the encumbrance, and the two deletions give both back.
    EXPECT_EQ(sumOf(postings(order), "ENC"), 10000);
    EXPECT_EQ(c0518("ORDER", "", order, 1).total, 0);
    EXPECT_EQ(readLine("H-COR", 1).code, 457);
    EXPECT_EQ(invoiced(), 0);
}

TEST_F(Invoices, AOneLineInvoiceKeepsItsHeaderWithItsLine) {
    const Key order{6, 1};
    const long before = sumOf(postings(order), "ENC");
    lineForm("H-ONE", order, 4000, 4400);
    // With this flag the line request looks after the header as well: no C0511 request comes
    // before it. It is set again before each request because lineForm and the reply both overwrite
    // the message.
    std::strcpy(ln()->extra_1, "Y");
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    Totals t = c0512("H-ONE");
    ASSERT_EQ(t.code, 0);
    EXPECT_EQ(t.total, 4400);
    EXPECT_EQ(t.lines, 4400);
    EXPECT_EQ(sumOf(postings(order, nullptr, "H-ONE", 1), "INV"), 4400);
    // Stored again with a new total, the header follows.
    ASSERT_EQ(readLine("H-ONE", 1).code, 0);
    std::strcpy(ln()->extra_1, "Y");
    ln()->line_202 = 50.00;
    ln()->line_203 = 55.00;
    ASSERT_EQ(line("REPLACE").code, 0) << ln()->header.error_text;
    t = c0512("H-ONE");
    EXPECT_EQ(t.total, 5500);
    EXPECT_EQ(t.lines, 5500);
    // NEW of the number again finds the header and keeps one line.
    lineForm("H-ONE", order, 5000, 5500, "D", 1);
    std::strcpy(ln()->extra_1, "Y");
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    EXPECT_EQ(c0537("H-ONE").count, 1);
    EXPECT_EQ(sumOf(postings(order, nullptr, "H-ONE", 1), "INV"), 5500);
    lineForm("H-ONE", order, 0, 0, "D", 1);
    std::strcpy(ln()->extra_1, "Y");
    ASSERT_EQ(line("DELETE").code, 0);
    // Deleting the only line takes the header with it, so the invoice is no longer found.
    EXPECT_EQ(c0512("H-ONE").code, 457);
    // What the line took from the encumbrance (44.00) went back; its raise to 55.00 took
    // nothing from it, so nothing more comes back.
    EXPECT_EQ(sumOf(postings(order), "ENC"), before);

    // Two headers of the number: the line is refused and no third header is made.
    ASSERT_EQ(header("NEW", "H-DUP", 0, 100).code, 0);
    EXPECT_EQ(header("NEW", "H-DUP", 0, 100).code, 906); // a header is stored once
    const long lines = c0518("ORDER", "", order, 1).total;
    lineForm("H-TWO", order, 0, 300);
    std::strcpy(ln()->extra_1, "Y");
    EXPECT_EQ(line("NEW").code, 458);
    EXPECT_EQ(c0518("ORDER", "", order, 1).total, lines);
    EXPECT_EQ(c0512("H-TWO").code, 458);
}

TEST_F(Invoices, TotalsCompareTheHeaderWithTheSignedSumOfItsLines) {
    ASSERT_EQ(header("NEW", "H-SUM", 0, 10000).code, 0);
    ASSERT_EQ(header("NEW", "H-EMPTY", 0, 4000).code, 0);
    struct Step {
        const char *dc;
        long total;
        const char *sign;
        long lines;
    } steps[] = {{"D", 3000, "D", 3000}, {"C", 5000, "C", 2000}, {"D", 2500, "D", 500}};
    for (const Step &s : steps) {
        lineForm("H-SUM", Key{}, 0, s.total, s.dc);
        ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
        Totals a = c0512("H-SUM"), b = c0537("H-SUM");
        EXPECT_EQ(a.total, 10000);
        EXPECT_EQ(a.sign, "D");
        EXPECT_EQ(a.lines, s.lines);
        EXPECT_EQ(a.linesSign, s.sign);
        EXPECT_EQ(b.total, a.total);
        EXPECT_EQ(b.lines, a.lines);
        EXPECT_EQ(b.linesSign, a.linesSign);
    }
    EXPECT_EQ(c0537("H-SUM").count, 3);
    Totals empty = c0537("H-EMPTY");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.lines, 0);
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(c0512("H-EMPTY").lines, 0);
    // An invoice without lines answers with 0, while one that does not exist is an error.
    EXPECT_EQ(c0512("H-NONE").code, 457);
}

TEST_F(Invoices, LineListsPageByForty) {
    ASSERT_EQ(header("NEW", "H-LIST", 0, 0).code, 0);
    ASSERT_EQ(header("NEW", "H-NOLINES", 0, 0).code, 0);
    // No other test uses order 7. The totals of 45 and the key checks below count on its lines all
    // being those of H-LIST.
    const Key order{7, 1};
    for (int i = 0; i < 45; ++i) {
        lineForm("H-LIST", order, 0, 100);
        ASSERT_EQ(line("NEW").code, 0) << i << " " << ln()->header.error_text;
    }
    struct Case {
        const char *action, *number;
        // A page holds 40 lines: from 41 the remaining 5 of 45 are listed, and a start of 0 gives
        // the first page. The total counts all lines whatever the page. The empty invoice selects
        // nothing and returns the 77 that was sent.
        long start, listed, total, line;
    } cases[] = {
        {"ORDER", "", 41, 5, 45, 1}, {"ORDER", "", 0, 40, 45, 1}, {"", "H-LIST", 41, 5, 45, 1},
        {"", "H-NOLINES", 1, 0, 0, 77},
    };
    for (const Case &c : cases) {
        LineList l = c0518(c.action, c.number, order, c.start);
        ASSERT_EQ(l.code, 0) << c.action << c.number;
        EXPECT_EQ(l.listed, c.listed) << c.action << c.number << c.start;
        EXPECT_EQ(l.total, c.total) << c.action << c.number << c.start;
        EXPECT_EQ(l.line, c.line) << c.action << c.number << c.start;
        EXPECT_LE(l.rows.size(), static_cast<size_t>(c.listed + 1));
        EXPECT_GE(l.rows.size(), static_cast<size_t>(c.listed));
    }
    EXPECT_EQ(c0518("", "H-NONE", order, 1).code, 457);
    // A line named by vendor, invoice and line number is the one the reply selects, in either
    // list; a line the list lacks selects the first.
    EXPECT_EQ(c0518("", "H-LIST", order, 1, 77, 43).line, 43);
    EXPECT_EQ(c0518("ORDER", "H-LIST", order, 1, 77, 99).line, 1);
    for (long named : {2L, 45L}) {
        // The order's list holds its lines of other invoices too: the page from the place
        // selected starts with the line named.
        const long place = c0518("ORDER", "H-LIST", order, 1, 77, named).line;
        LineList page = c0518("ORDER", "H-LIST", order, place);
        ASSERT_GE(page.rows.size(), 2u) << named;
        EXPECT_NE(page.rows[1].find(pad("V-INV", 20) + pad("H-LIST", 30) + num(named, 5)), std::string::npos)
            << named << " at " << place << ": " << page.rows[1];
    }
    // Each line ends in its invoice line's key: vendor, invoice number, line, order title and
    // sequence, as the lists' views parse it.
    for (const char *action : {"", "ORDER"}) {
        LineList l = c0518(action, "H-LIST", order, 1);
        ASSERT_GE(l.rows.size(), 2u) << action;
        for (size_t i = 1; i < l.rows.size(); ++i) {
            const std::string &row = l.rows[i];
            const size_t key = row.find(pad("V-INV", 20) + pad("H-LIST", 30));
            ASSERT_NE(key, std::string::npos) << action << row;
            // Vendor, invoice number and line take 20 + 30 + 5 = 55 characters, so the order's
            // title and sequence are the 14 characters after them.
            EXPECT_EQ(row.substr(key + 55, 14), num(order.doc, 9) + num(order.seq, 5)) << action << row;
        }
    }
}

TEST_F(Invoices, RenumberingCarriesTheNumberIntoThePostings) {
    ASSERT_EQ(header("NEW", "H-OLDNO", 0, 0).code, 0);
    ASSERT_EQ(header("NEW", "H-TAKEN", 0, 0).code, 0);
    const Key first{14, 1}, second{8, 1};
    for (const Key &k : {first, second}) {
        lineForm("H-OLDNO", k, 0, 700);
        ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    }
    auto renumber = [&](const char *from, const char *to) {
        return send("C0529", "", pad("V-INV", 20) + pad(from, 30) + pad(to, 30));
    };
    const size_t firstLog = log(first).size(), secondLog = log(second).size();
    // A number already in use is refused, and the old header and its posting must be untouched.
    EXPECT_EQ(renumber("H-OLDNO", "H-TAKEN").code, 906);
    EXPECT_EQ(c0512("H-OLDNO").code, 0);
    EXPECT_EQ(postings(first, nullptr, "H-OLDNO", 1).at(0).invoice, "H-OLDNO");
    // An empty new number is accepted but changes nothing: the old number still answers and
    // nothing is logged.
    EXPECT_EQ(renumber("H-OLDNO", "").code, 0);
    EXPECT_EQ(c0512("H-OLDNO").code, 0);
    EXPECT_EQ(log(first).size(), firstLog);

    EXPECT_EQ(renumber("H-OLDNO", "H-NEWNO").code, 0);
    EXPECT_EQ(c0512("H-OLDNO").code, 457);
    EXPECT_EQ(c0537("H-NEWNO").count, 2);
    for (long position : {1, 2}) {
        std::vector<Posting> p = postings(first, nullptr, "H-NEWNO", position);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].invoice, "H-NEWNO");
    }
    EXPECT_TRUE(logged(log(first), "Invoice H-OLDNO renumbered H-NEWNO"));
    // The renumbering is logged once, on the order of the first line; the log of the other order
    // does not grow.
    EXPECT_EQ(log(first).size(), firstLog + 1);
    EXPECT_EQ(log(second).size(), secondLog);
}

TEST_F(Invoices, BudgetYearsAndCoverOfAnOrder) {
    Answer a = send("C0524", "", num(4, 9) + num(1, 5));
    ASSERT_EQ(a.code, 0) << a.text;
    // The reply repeats the 14 characters of the key before the years. Order 4 is encumbered on
    // B-Y1, valid from 2019 to 2021, and on B-Y2, valid for 2021 and 2022: the years come newest
    // first and 2021 only once.
    EXPECT_EQ(a.body.substr(14), "2022202120202019");
    a = send("C0524", "", num(0, 9) + num(0, 5));
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.body.substr(14), "");
    EXPECT_EQ(send("C0524", "", num(999, 9) + num(1, 5)).code, 457);

    // C0527 on an order: its price, its postings and what they cover.
    long covered = -1;
    Answer raw;
    std::vector<Posting> p = postings(Key{4, 1}, &covered, "", 0, &raw);
    ASSERT_EQ(p.size(), 3u);
    // 10.00, 5.00 and 5.00 on three budgets cover 20.00, twice the order's price of 10.00. The
    // count of 4 below is the heading and the three postings.
    EXPECT_EQ(covered, 2000);
    EXPECT_EQ(std::atol(raw.body.substr(83, 14).c_str()), 1000); // price
    EXPECT_EQ(raw.body.substr(111, 3), "EUR");
    EXPECT_EQ(std::atol(raw.body.substr(114, 4).c_str()), 4);
    // An order without postings lists the heading alone.
    postings(Key{8, 1}, &covered, "", 0, &raw);
    EXPECT_EQ(std::atol(raw.body.substr(114, 4).c_str()), 1);
    EXPECT_EQ(covered, 0);

    // On an invoice line: the line's price, in the standard currency its own local price.
    ASSERT_EQ(header("NEW", "H-COVER", 0, 0).code, 0);
    lineForm("H-COVER", Key{5, 1}, 0, 2500, "D");
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    p = postings(Key{}, &covered, "H-COVER", 1, &raw);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(covered, 2500);
    // The price stands at 83 and the local price at 97. The invoice is in EUR, so the two are
    // equal.
    EXPECT_EQ(std::atol(raw.body.substr(83, 14).c_str()), 2500);
    EXPECT_EQ(std::atol(raw.body.substr(97, 14).c_str()), 2500);
    EXPECT_EQ(send("C0527", "ENC", num(999, 9) + num(1, 5) + pad("", 55)).code, 457);
}

TEST_F(Invoices, PostingsOfAnOrderAddedChangedAndDeleted) {
    const Key order{5, 1}, other{6, 1};
    // Other tests may already have taken something from these encumbrances, so the sums are read
    // now and not assumed to be 100.00.
    const long ownBefore = sumOf(postings(order), "ENC"), otherBefore = sumOf(postings(other), "ENC");
    Answer a = c0528("ENC-A", order, "B-TINY", 2000);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(orderBudget(order), "B-TINY");
    std::vector<Posting> p = postings(order);
    long tiny = 0;
    // Changing or deleting needs the posting's id, which the answer to ENC-A is not read for; the
    // list gives it under budget 4, B-TINY.
    for (const Posting &x : p)
        if (x.budget == 4) tiny = x.id;
    ASSERT_GT(tiny, 0);
    EXPECT_EQ(sumOf(p, "ENC", 4), 2000);
    EXPECT_EQ(c0528("ENC-R", order, "B-TINY", 2500, tiny).code, 0);
    EXPECT_EQ(sumOf(postings(order), "ENC", 4), 2500);
    // An increase that the budget does not cover changes nothing.
    EXPECT_EQ(c0528("ENC-R", order, "B-TINY", 6000, tiny).code, 913);
    EXPECT_EQ(sumOf(postings(order), "ENC", 4), 2500);
    // A budget closed to the order's sublibrary: the warning, no posting.
    a = c0528("ENC-A", order, "B-AWAY", 1000);
    // The refusal comes as code 20 with control 1. The order must keep both its two postings and
    // its budget.
    EXPECT_EQ(a.code, 20);
    EXPECT_EQ(a.control, 1);
    EXPECT_EQ(postings(order).size(), 2u);
    EXPECT_EQ(orderBudget(order), "B-TINY");
    // Postings that are not the order's, or not of the action's kind, are refused.
    const long foreign = postings(other).at(0).id;
    struct Case {
        const char *name, *action;
        long posting;
    } refused[] = {
        {"another order's posting changed", "ENC-R", foreign},
        {"another order's posting deleted", "ENC-D", foreign},
        {"no posting named", "ENC-D", 0},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(c0528(c.action, order, "B-LINE", 100, c.posting).code, 457) << c.name;
        EXPECT_EQ(sumOf(postings(other), "ENC"), otherBefore) << c.name;
        EXPECT_EQ(sumOf(postings(order), "ENC"), ownBefore + 2500) << c.name;
    }
    // An action the server does not know answers 0 but neither adds nor removes a posting.
    EXPECT_EQ(c0528("ENC-X", order, "B-LINE", 100, tiny).code, 0);
    EXPECT_EQ(postings(order).size(), 2u);
    EXPECT_EQ(c0528("ENC-A", order, "NO-SUCH", 100).code, 457);

    // Deleting: the order's budget goes back to its first remaining posting's, and the
    // deletion is logged.
    EXPECT_EQ(c0528("ENC-D", order, "B-TINY", 0, tiny).code, 0);
    EXPECT_EQ(postings(order).size(), 1u);
    EXPECT_EQ(orderBudget(order), "B-LINE");
    EXPECT_TRUE(logged(log(order), "Budget B-TINY: posting of 25.00 (ENC) deleted"));
    const long last = postings(order).at(0).id;
    EXPECT_EQ(c0528("ENC-D", order, "B-LINE", 0, last).code, 0);
    // With the last posting gone the order has no budget at all, and the invoice line below
    // depends on that.
    EXPECT_EQ(orderBudget(order), "");

    // An invoice line's posting, added on another budget with its three-digit position.
    ASSERT_EQ(header("NEW", "H-POST", 0, 0).code, 0);
    lineForm("H-POST", order, 0, 1500);
    EXPECT_NE(line("NEW").code, 0); // no encumbrance and no budget left: nothing posted
    // The line was stored although NEW reported an error, so it can be given a posting by hand at
    // position 1.
    a = c0528("INV-A", Key{5, 1}, "B-OWN2", 1500, 0, "H-POST", 1);
    ASSERT_EQ(a.code, 0) << a.text;
    p = postings(Key{}, nullptr, "H-POST", 1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].budget, 3);
    EXPECT_EQ(p[0].position, "001");
    EXPECT_EQ(c0528("INV-R", Key{}, "B-OWN2", 1200, p[0].id, "H-POST", 1).code, 0);
    EXPECT_EQ(sumOf(postings(Key{}, nullptr, "H-POST", 1), "INV"), 1200);
    // The posting exists but belongs to another order, so naming it for this line is refused in
    // the same way as one that is not found.
    EXPECT_EQ(c0528("INV-D", Key{}, "B-OWN2", 0, foreign, "H-POST", 1).code, 457);
    EXPECT_EQ(c0528("INV-D", Key{}, "B-OWN2", 0, p[0].id, "H-POST", 1).code, 0);
    EXPECT_TRUE(postings(Key{}, nullptr, "H-POST", 1).empty());
}

TEST_F(Invoices, TheBudgetCheckOfALineAndItsMoveToTheOrdersBudget) {
    ASSERT_EQ(header("NEW", "H-CHK", 0, 0).code, 0);
    // Lines of orders whose budgets refuse the posting: stored without postings.
    struct Case {
        const char *name;
        long order;
        const char *action;
        long total;
        // The text that the last message of the check must contain. CHECK only examines the line,
        // while PUT would also post it.
        const char *line;
    } cases[] = {
        {"an inactive budget", 9, "CHECK", 1000, "Budget B-OFF is not active"},
        {"an order without budget", 10, "CHECK", 1000, "The order has no encumbrance to check"},
        {"a budget not valid today", 11, "CHECK", 1000, "Budget B-Y1 is not valid today"},
        {"a line above the free amount", 12, "PUT", 5000, "Budget B-TINY does not cover the invoice line"},
    };
    long position = 0;
    for (const Case &c : cases) {
        lineForm("H-CHK", Key{c.order, 1}, 0, c.total);
        EXPECT_NE(line("NEW").code, 0) << c.name;
        ++position;
        std::vector<std::string> lines;
        Answer a = c0533(c.action, "H-CHK", position, &lines);
        EXPECT_EQ(a.code, 20) << c.name << " " << a.text;
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NE(lines.back().find(c.line), std::string::npos) << c.name << ": " << lines.back();
        EXPECT_TRUE(postings(Key{}, nullptr, "H-CHK", position).empty()) << c.name;
    }
    // The same line of 50.00 checked only passes B-TINY: nothing is below 0.
    std::vector<std::string> lines;
    EXPECT_EQ(c0533("CHECK", "H-CHK", 4, &lines).code, 0);
    EXPECT_TRUE(lines.empty());
    // PUT of a small line posts it on the order's budget.
    lineForm("H-CHK", Key{12, 1}, 0, 1000);
    line("NEW");
    ++position;
    ASSERT_EQ(c0533("PUT", "H-CHK", position, &lines).code, 0);
    std::vector<Posting> p = postings(Key{}, nullptr, "H-CHK", position);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].budget, 4);
    EXPECT_EQ(p[0].amount, 1000);

    // Order 13: 100.00 encumbered on B-OWN1; a line of 40.00 posted there; then the order's
    // budget becomes B-OWN2 with 10.00 encumbered on it. PUT moves the line to B-OWN2 and
    // the order's encumbrances give up exactly what the line carries.
    const Key order{13, 1};
    lineForm("H-CHK", order, 0, 4000);
    ASSERT_EQ(line("NEW").code, 0) << ln()->header.error_text;
    ++position;
    ASSERT_EQ(c0528("ENC-A", order, "B-OWN2", 1000).code, 0);
    // Read after the line and the extra encumbrance are in place and before PUT. The line of 40.00
    // has left 60.00 on B-OWN1, and with the 10.00 on B-OWN2 the order has 70.00 encumbered.
    const long own1 = balance("B-OWN1")["FREE"], own2 = balance("B-OWN2")["FREE"];
    EXPECT_EQ(sumOf(postings(order), "ENC"), 7000);
    ASSERT_EQ(c0533("PUT", "H-CHK", position, &lines).code, 0);
    p = postings(Key{}, nullptr, "H-CHK", position);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].budget, 3);
    EXPECT_EQ(p[0].amount, 4000);
    EXPECT_EQ(p[0].position, "006");
    std::vector<Posting> enc = postings(order);
    EXPECT_EQ(sumOf(enc, "ENC", 2), 7000); // 60.00 and the 40.00 given back, less 30.00
    EXPECT_EQ(sumOf(enc, "ENC", 3), 0);
    // The order's total charge stays 110.00: 70.00 encumbered, 40.00 invoiced.
    EXPECT_EQ(balance("B-OWN1")["FREE"] + balance("B-OWN2")["FREE"], own1 + own2);
}


// Two assistants work at the same time, request by request over the real Server, on two
// orders that share B-SHARE and each have a budget of their own (A on B-OWN1, B on B-OWN2).
// After every reply the balances of the three budgets and each order's encumbrances equal a
// model kept in hundredths; the refused requests leave nothing behind.
TEST_F(Invoices, RacingOrdersKeepEncumbranceAndExpenditureExact) {
    WireClient other;
    const int SHARE = 1, OWN1 = 2, OWN2 = 3;
    const char *codes[] = {"", "B-SHARE", "B-OWN1", "B-OWN2"};
    struct Money {
        // The four figures of a balance in hundredths. start stays as it was read, while model
        // follows each step; index 0 of both is unused because the budgets count from 1.
        long enc = 0, inv = 0, paid = 0, free = 0;
    } start[4], model[4];
    // Encumbrances by order and budget. The balance shows only the sum over all orders, so without
    // this table an amount taken from the wrong order of a shared budget would go unseen.
    long enc[2][4] = {};
    for (int b : {SHARE, OWN1, OWN2}) {
        std::map<std::string, long> x = balance(codes[b]);
        start[b] = Money{x["ENCUMBERED"], x["INVOICED"], x["PAID"], x["FREE"]};
        model[b] = start[b];
    }
    // Encumbering moves the order's figure and the budget's and lowers the free amount. A negative
    // delta releases.
    auto encumber = [&](int o, int b, long delta) {
        enc[o][b] += delta;
        model[b].enc += delta;
        model[b].free -= delta;
    };
    // Takes from the free amount only. When a line also uses up an encumbrance, its step calls
    // encumber with the same negative amount, and free stays as it was.
    auto invoice = [&](int b, long delta) {
        model[b].inv += delta;
        model[b].free -= delta;
    };
    Key keys[2];
    auto newOrder = [&](long title) {
        Answer a = send("C0501", "NEW", num(0, 6) + num(0, 6) + num(title, 9) + num(0, 5) + "M" + pad("", 5));
        EXPECT_EQ(a.code, 0) << a.text;
        // The reply has the layout of the request, so the title stands at 12 and the sequence at
        // 21. The sequence was sent as 0 and comes back as the one given to the order.
        return Key{std::atol(a.body.substr(12, 9).c_str()), std::atol(a.body.substr(21, 5).c_str())};
    };
    // C0503 "REPLACE" of an order with the budget, unit price and units (status "" kept).
    auto store = [&](const Key &k, const char *budget, const char *unit, int units, const char *status) {
        FIX_ClearAll(IFC_GetFixC0503());
        C0503Message *m = IFC_GetReqC0503();
        m->bib_link = static_cast<int32_t>(k.doc);
        m->sequence = static_cast<int32_t>(k.seq);
        // The stored order is read first, and only the fields set below differ when it is sent
        // back. REPLACE would otherwise store cleared fields.
        EXPECT_EQ(fixed(IFC_GetFixC0503(), "C0503", "GET").code, 0);
        std::snprintf(m->f118, sizeof m->f118, "V-INV");
        std::snprintf(m->bud_a, sizeof m->bud_a, "%s", budget);
        std::snprintf(m->f130, sizeof m->f130, "%s", unit);
        m->f129 = units;
        std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
        std::snprintf(m->cur_a, sizeof m->cur_a, "EUR");
        m->f132 = 0;
        m->f204_p = 0;
        m->f204_s[0] = 0;
        if (status[0] != 0) std::snprintf(m->f103, sizeof m->f103, "%s", status);
        // Cancelling, with status LC, is sent as the administrator.
        admin_ = std::strcmp(status, "LC") == 0;
        Answer a = fixed(IFC_GetFixC0503(), "C0503", "REPLACE");
        admin_ = false;
        return a.code;
    };
    auto newLine = [&](const char *number, int o, long total, const char *complete = "N") {
        lineForm(number, keys[o], 0, total);
        std::snprintf(ln()->line_207, sizeof ln()->line_207, "%s", complete);
        return line("NEW").code;
    };

    // who chooses the connection, act sends the request and returns its code, and apply brings the
    // model to the state the reply must have left. For a refused step apply does nothing, so the
    // checks prove that the figures did not move.
    struct Step {
        int who;
        const char *name;
        std::function<int()> act;
        int code;
        std::function<void()> apply;
    };
    current_ = &client_;
    keys[0] = newOrder(20);
    ASSERT_TRUE(other.open(demo->port));
    current_ = &other;
    keys[1] = newOrder(21);
    std::vector<std::string> lines;
    // The steps capture by reference and depend on each other, so their order is part of the test:
    // the amounts in each comment follow from the encumbrances left by the steps before. The first
    // save encumbers price times units, 30.00 for 2 units being 60.00, and the new price of 35.00
    // adds 10.00.
    const std::vector<Step> steps = {
        {0, "A first saved", [&] { return store(keys[0], "B-OWN1", "30.00", 2, "NEW"); }, 0,
         [&] { encumber(0, OWN1, 6000); }},
        {1, "B first saved", [&] { return store(keys[1], "B-OWN2", "50.00", 1, "NEW"); }, 0,
         [&] { encumber(1, OWN2, 5000); }},
        {0, "A's price changed", [&] { return store(keys[0], "B-OWN1", "35.00", 2, ""); }, 0,
         [&] { encumber(0, OWN1, 1000); }},
        {1, "B arrived",
         [&] {
             return send("C0515", "NEW", num(keys[1].doc, 9) + num(keys[1].seq, 5) + num(0, 3) + num(1, 5) +
                                             pad("", 8) + pad("20260315", 8) + pad("in", 60) + num(7, 2) +
                                             pad("", 100) + pad("", 100) + "N")
                 .code;
         },
         0, [] {}},
        {0, "A also on B-SHARE", [&] { return c0528("ENC-A", keys[0], "B-SHARE", 4000).code; }, 0,
         [&] { encumber(0, SHARE, 4000); }},
        {1, "B also on B-SHARE", [&] { return c0528("ENC-A", keys[1], "B-SHARE", 3000).code; }, 0,
         [&] { encumber(1, SHARE, 3000); }},
        {0, "A's invoice", [&] { return header("NEW", "H-RACE-A", 0, 0).code; }, 0, [] {}},
        {1, "B's invoice", [&] { return header("NEW", "H-RACE-B", 0, 0).code; }, 0, [] {}},
        // 33.00 over 70.00 and 40.00: 21.00 and 12.00.
        {0, "A partly invoiced", [&] { return newLine("H-RACE-A", 0, 3300); }, 0,
         [&] {
             encumber(0, OWN1, -2100), invoice(OWN1, 2100);
             encumber(0, SHARE, -1200), invoice(SHARE, 1200);
         }},
        // 16.00 over 50.00 and 30.00: 10.00 and 6.00.
        {1, "B partly invoiced", [&] { return newLine("H-RACE-B", 1, 1600); }, 0,
         [&] {
             encumber(1, OWN2, -1000), invoice(OWN2, 1000);
             encumber(1, SHARE, -600), invoice(SHARE, 600);
         }},
        // 154.00 over 28.00 and 49.00 (the newest encumbrance first): B-SHARE could take its
        // 56.00, B-OWN1 not its 98.00 of the 79.00 it can still pay: refused as a whole.
        {0, "A's line beyond B-OWN1", [&] { return newLine("H-RACE-A", 0, 15400); }, 913, [] {}},
        // 20.00 over 40.00 and 24.00: 12.50 and 7.50; B's encumbrances go.
        {1, "B completely invoiced", [&] { return newLine("H-RACE-B", 1, 2000, "Y"); }, 0,
         [&] {
             invoice(OWN2, 1250), invoice(SHARE, 750);
             encumber(1, OWN2, -enc[1][OWN2]), encumber(1, SHARE, -enc[1][SHARE]);
         }},
        // A's first line from 33.00 to 44.00: its postings 28.00 and 16.00.
        {0, "A's line changed",
         [&] {
             EXPECT_EQ(readLine("H-RACE-A", 1).code, 0);
             ln()->line_202 = 44.00;
             ln()->line_203 = 44.00;
             return line("REPLACE").code;
         },
         0, [&] { invoice(OWN1, 700), invoice(SHARE, 400); }},
        {1, "A's B-SHARE encumbrance lowered",
         [&] {
             // The posting's id is looked up when the step runs, not when the list is built,
             // because the posting does not exist before then.
             long id = 0;
             for (const Posting &p : postings(keys[0]))
                 if (p.budget - 0 == SHARE) id = p.id;
             return c0528("ENC-R", keys[0], "B-SHARE", 2000, id).code;
         },
         0, [&] { encumber(0, SHARE, 2000 - enc[0][SHARE]); }},
        {1, "A's B-SHARE encumbrance beyond the cover",
         [&] {
             long id = 0;
             for (const Posting &p : postings(keys[0]))
                 if (p.budget == SHARE) id = p.id;
             return c0528("ENC-R", keys[0], "B-SHARE", 20000, id).code;
         },
         913, [] {}},
        // A's line goes to B-SHARE, the order's budget now: its postings of 28.00 and 16.00 go,
        // and what they took from the encumbrances when the line was first invoiced (21.00 and
        // 12.00; the raise took nothing) goes back; 44.00 is invoiced on B-SHARE, and the
        // encumbrances give up 44.00, B-SHARE's first.
        {0, "A's line put on the order's budget", [&] { return c0533("PUT", "H-RACE-A", 1, &lines).code; }, 0,
         [&] {
             encumber(0, OWN1, 2100), invoice(OWN1, -2800);
             encumber(0, SHARE, 1200), invoice(SHARE, -1600);
             invoice(SHARE, 4400);
             const long fromShare = std::min(enc[0][SHARE], 4400L);
             encumber(0, SHARE, -fromShare);
             encumber(0, OWN1, -(4400 - fromShare));
         }},
        // B's partial line deleted: its 10.00 and 6.00 go back to B's encumbrances.
        {0, "B's first line deleted",
         [&] {
             lineForm("H-RACE-B", Key{}, 0, 0, "D", 1);
             return line("DELETE").code;
         },
         0,
         [&] {
             // The completing line had removed all of B's encumbrances, so these two amounts come
             // back to budgets where the order had nothing left.
             invoice(OWN2, -1000), encumber(1, OWN2, 1000);
             invoice(SHARE, -600), encumber(1, SHARE, 600);
         }},
        {1, "B cancelled", [&] { return store(keys[1], "B-OWN2", "50.00", 1, "LC"); }, 0,
         [&] { encumber(1, OWN2, -enc[1][OWN2]), encumber(1, SHARE, -enc[1][SHARE]); }},
        {0, "A's invoice paid",
         [&] {
             FIX_ClearAll(IFC_GetFixC0511());
             std::snprintf(IFC_GetReqC0511()->vendor_code, sizeof IFC_GetReqC0511()->vendor_code, "V-INV");
             std::snprintf(IFC_GetReqC0511()->invoice_number, sizeof IFC_GetReqC0511()->invoice_number, "H-RACE-A");
             EXPECT_EQ(fixed(IFC_GetFixC0511(), "C0511", "GET").code, 0);
             std::strcpy(IFC_GetReqC0511()->f119, "P");
             return fixed(IFC_GetFixC0511(), "C0511", "REPLACE").code;
         },
         0,
         [&] {
             // Paying moves the 44.00 from invoiced to paid; the free amount stays as it is.
             model[SHARE].inv -= 4400;
             model[SHARE].paid += 4400;
         }},
    };
    for (const Step &s : steps) {
        current_ = s.who == 0 ? &client_ : &other;
        const int code = s.act();
        EXPECT_EQ(code, s.code) << s.name;
        // The model moves only when the code is the expected one. After an unexpected code the
        // figures are still compared with the state before the step.
        if (code == s.code) s.apply();
        // Each client sees the same budgets after every reply.
        for (WireClient *c : {&client_, &other}) {
            current_ = c;
            for (int b : {SHARE, OWN1, OWN2}) {
                std::map<std::string, long> x = balance(codes[b]);
                // A name missing from the reply would read as 0 in the map; the size makes sure
                // that all four figures were found.
                ASSERT_EQ(x.size(), 4u) << lastBalance_;
                EXPECT_EQ(x["ENCUMBERED"], model[b].enc) << s.name << " " << codes[b];
                EXPECT_EQ(x["INVOICED"], model[b].inv) << s.name << " " << codes[b];
                EXPECT_EQ(x["PAID"], model[b].paid) << s.name << " " << codes[b];
                EXPECT_EQ(x["FREE"], model[b].free) << s.name << " " << codes[b];
            }
        }
        for (int o = 0; o < 2; ++o) {
            std::vector<Posting> p = postings(keys[o]);
            for (int b : {SHARE, OWN1, OWN2})
                EXPECT_EQ(sumOf(p, "ENC", b), enc[o][b]) << s.name << " order " << o << " " << codes[b];
        }
    }
    current_ = &client_;
    // The refused line stands without postings; what the race left is what was paid.
    EXPECT_TRUE(postings(Key{}, nullptr, "H-RACE-A", 2).empty());
    EXPECT_EQ(model[SHARE].paid, start[SHARE].paid + 4400);
    // B-OWN1 had 21.00 and then 7.00 more invoiced, and putting the line on B-SHARE took back all
    // 28.00.
    EXPECT_EQ(model[OWN1].inv, start[OWN1].inv);
    // A's 70.00 on B-OWN1, less the 12.00 of the 44.00 that B-SHARE (32.00) could not give up.
    EXPECT_EQ(enc[0][OWN1], 5800);
}

// The same pool with [Acquisition] CheckBudget "N".
class UncheckedInvoices : public Invoices {
public:
    // Hides the function of the base class, so this suite builds a pool of its own with the check
    // switched off. The tests, the helpers and the clearing up are inherited.
    static void SetUpTestSuite() { setUpPool("N"); }
};

TEST_F(Invoices, BudgetFlagsFollowThePostings) {
    ASSERT_EQ(header("NEW", "H-FLAG", 0, 0).code, 0);
    lineForm("H-FLAG", Key{1, 1}, 0, 1000);
    ASSERT_EQ(line("NEW").code, 0);
    EXPECT_STREQ(ln()->check_4, "N");
    EXPECT_STREQ(ln()->check_5, "Y");
    // A line without an order has no budget to post on, and the two flags change places.
    lineForm("H-FLAG", Key{}, 0, 1000);
    ASSERT_EQ(line("NEW").code, 0);
    EXPECT_STREQ(ln()->check_4, "Y");
    EXPECT_STREQ(ln()->check_5, "N");
}

TEST_F(UncheckedInvoices, WithoutBudgetChecksEveryLineCountsAsCovered) {
    // The pool is a new one, so the number H-FLAG is free again and the line below gets position
    // 1.
    ASSERT_EQ(header("NEW", "H-FLAG", 0, 0).code, 0);
    lineForm("H-FLAG", Key{}, 0, 1000);
    ASSERT_EQ(line("NEW").code, 0);
    EXPECT_STREQ(ln()->check_4, "N");
    EXPECT_STREQ(ln()->check_5, "Y");
    std::vector<std::string> lines;
    // PUT succeeds without a message and also without a posting: with the check off, a line that
    // has no budget counts as covered but is still charged nowhere.
    EXPECT_EQ(c0533("PUT", "H-FLAG", 1, &lines).code, 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(postings(Key{}, nullptr, "H-FLAG", 1).empty());
}

} // namespace
