// Invoice lines and the budgets of orders and invoice lines over the wire, as an acquisitions
// assistant works with them: the real Server on a demo pool built by the loader, at a fixed
// date, with a vendor, budgets and orders of its own added to the demo's records.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/foundation/ifc.h"
#include "server/requests/util/fix.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

std::string num(long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, v);
    return b;
}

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

struct Answer {
    int code = 0;
    int control = 0;
    std::string text;
    std::string body;
};

struct Key {
    long doc = 0, seq = 0;
};

// An amount text as the records hold it, right-aligned in 12.
std::string amt(const char *text) {
    char b[32];
    std::snprintf(b, sizeof b, "%12s", text);
    return b;
}

// Hundredths of an amount text ("1.234,50", "-12.30", "  7,00"); the first amount in text
// from position at.
long cents(const std::string &text, size_t at = 0) {
    size_t d = text.find_first_of("0123456789", at);
    if (d == std::string::npos) return 0;
    bool negative = d > 0 && text[d - 1] == '-';
    long whole = 0, part = 0;
    size_t i = d;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i)
        if (text[i] != '.') whole = whole * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == ',') {
        part = (i + 1 < text.size() ? text[i + 1] - '0' : 0) * 10 + (i + 2 < text.size() ? text[i + 2] - '0' : 0);
    } else if (i > d && text[i - 1] != '.') {
        // "12.30": the point was the decimal point
        size_t point = text.rfind('.', i);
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
        size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
        if (n < 4 || at + n > text.size()) break;
        rows.push_back(text.substr(at + 4, n - 4));
        at += n;
    }
    return rows;
}

class Invoices : public testing::Test {
public:
    static void SetUpTestSuite() { setUpPool("Y"); }
    static void setUpPool(const char *checkBudget) {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_invoices_"));
        const std::string d = demo->dir();
        std::ofstream(d + "/clock.txt") << "20260315 1000\n";
        int budgets = 0;
        {
            std::ifstream bin(d + "/records/budgets.txt");
            for (std::string line; std::getline(bin, line);)
                if (line.rfind("COD ", 0) == 0) ++budgets;
        }
        std::ofstream(d + "/records/vendors.txt", std::ios::app) << "\nCOD V-INV\nNAM Invoice Books\n104 AC\nSUB ZB\n";
        {
            std::ifstream in(d + "/records/vendors.txt");
            std::ofstream out(d + "/records/vendor_addresses.txt");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("COD ", 0) == 0) out << "311    $h orders@vendor.invalid\n\n";
        }
        // Budgets of this suite, numbered after the demo's; each but the dated ones gets an
        // allocation.
        struct B {
            const char *code, *extra;
            const char *allocation;
        } list[] = {
            {"B-SHARE", "", "1000,00"}, {"B-OWN1", "", "500,00"},  {"B-OWN2", "", "500,00"},
            {"B-TINY", "", "30,00"},    {"B-AWAY", "SUB QQ\n", "100,00"},
            {"B-Y1", "106 20190101\n107 20211231\n", nullptr},
            {"B-Y2", "106 20210101\n107 20221231\n", nullptr},
            {"B-OFF", "105 NA\n", "100,00"},     {"B-LINE", "", "1000,00"},
        };
        std::ofstream b(d + "/records/budgets.txt", std::ios::app);
        std::ofstream t(d + "/records/budget_transactions.txt", std::ios::app);
        int n = budgets;
        for (const B &x : list) {
            ++n;
            b << "\nCOD " << x.code << "\nNAM Fund " << x.code << "\nYEA 2026\n"
              << (std::strstr(x.extra, "SUB") ? "" : "SUB ZB\n") << x.extra << "CUR EUR\n";
            if (x.allocation != nullptr)
                t << "\n002 20260101\n210 20260101\n211 ALC\n212 Allocation\n213    $c EUR\n213    $d 20260101\n"
                  << "220 " << amt(x.allocation) << "\n221 " << amt(x.allocation) << "\n222 " << amt(x.allocation)
                  << "\nBUD    $L " << num(n, 9) << "\n";
        }
        firstBudget_ = budgets;
        auto enc = [&](int budget, int order, const char *amount) {
            t << "\n002 20260301\n210 20260301\n211 ENC\n213    $c EUR\n213    $d 20260301\n"
              << "220 " << amt(amount) << "\n221 " << amt(amount) << "\n222 " << amt(amount) << "\nBUD    $L "
              << num(budgets + budget, 9) << "\nORD    $L " << num(order, 9) << "\n";
        };
        // Orders 1 to 6 on titles 1 to 6 of vendor V-INV, ten units each.
        {
            std::ofstream o(d + "/records/orders.txt");
            for (int i = 1; i <= 6; ++i)
                o << (i > 1 ? "\n" : "") << "BIB " << num(i, 9) << "\nNUM I-" << i
                  << "\n100 M\n102 I-" << i << "\n103 SV\n115 N\n116 N\n118 V-INV\n129 10\n133 10,00\n134 10,00\n"
                  << "CUR    $a EUR\nBUD    $L " << num(budgets + 9, 9) << " $a B-LINE\nSUB ZB\n";
        }
        for (int i = 1; i <= 6; ++i)
            if (i != 4) enc(9, i, "100,00");
        enc(6, 4, "10,00"); // order 4: B-Y1 and B-Y2 postings for the budget years
        t << "\n002 20260301\n210 20260301\n211 ENC\n213    $c EUR\n213    $d 20260301\n220         5,00\n221         5,00\n222         5,00\n"
          << "BUD    $L " << num(budgets + 6, 9) << "\nORD    $L 000000004\n";
        t << "\n002 20260301\n210 20260301\n211 ENC\n213    $c EUR\n213    $d 20260301\n220         5,00\n221         5,00\n222         5,00\n"
          << "BUD    $L " << num(budgets + 7, 9) << "\nORD    $L 000000004\n";
        t.close();
        b.close();
        std::string text = demo->config();
        const std::string section = "(Acquisition)\n";
        size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + section.size(), "CreateItem        = yes\n");
        text += "\n(Test)\nClock = " + d + "/clock.txt\n";
        ASSERT_TRUE(demo->writeConfig(text));
        ASSERT_TRUE(demo->set("CheckBudget", checkBudget));
        ASSERT_TRUE(demo->setPort());
        if (!demo->load(KV_LOADER_PROGRAM)) {
            std::ifstream log(d + "/loader.log");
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
    static int firstBudget_; // the demo's budgets come first
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        return sendOn(*current_, code, action, body);
    }
    Answer sendOn(WireClient &client, const std::string &code, const std::string &action,
                  const std::string &body) {
        WireReply reply;
        const WireLogin login = admin_ ? as("SYS", "DEMO-ADMIN") : as("ACQ", "DEMO-ACQ");
        EXPECT_TRUE(client.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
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
    Answer fixed(FixedField *table, const char *code, const char *action) {
        std::string body(8000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, table);
        body.resize(static_cast<size_t>(length));
        Answer a = send(code, action, body);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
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
    Answer line(const char *action) { return fixed(IFC_GetFixC0513(), "C0513", action); }
    // GET of a stored line into the line message.
    Answer readLine(const char *number, long position, const char *vendor = "V-INV") {
        lineForm(number, Key{}, 0, 0, "D", position, vendor);
        return line("GET");
    }

    // ---- Postings and budgets ----
    struct Posting {
        std::string kind, budget, invoice;
        long amount = 0;
    };
    // C0527: the postings of an order ("ENC") or of an invoice line, and the covered price.
    std::vector<Posting> postings(const Key &order, long *covered = nullptr, const char *number = "",
                                  long position = 0, Answer *out = nullptr) {
        const bool ofOrder = number[0] == 0;
        Answer a = send("C0527", ofOrder ? "ENC" : "INV",
                        num(ofOrder ? order.doc : 0, 9) + num(ofOrder ? order.seq : 0, 5) + pad("V-INV", 20) +
                            pad(number, 30) + num(position, 5));
        if (out != nullptr) *out = a;
        std::vector<Posting> rows;
        EXPECT_EQ(a.code, 0) << a.text;
        if (a.body.size() < 69 + 45) return rows;
        if (covered != nullptr) *covered = std::atol(a.body.substr(69, 14).c_str());
        std::vector<std::string> list = entries(a.body.substr(69 + 45 + 4));
        for (size_t i = 1; i < list.size(); ++i) {
            const std::string &r = list[i];
            Posting p;
            p.kind = trim(r.substr(0, 5));
            p.budget = trim(r.substr(5, 20));
            p.invoice = trim(r.substr(25, 30));
            p.amount = cents(r.substr(55, 16));
            rows.push_back(p);
        }
        return rows;
    }
    // C0115: the balance of a budget by the names of the balance form.
    std::map<std::string, long> balance(const std::string &budget) {
        admin_ = true;
        Answer a = send("C0115", "", pad("", 15) + pad(budget, 50));
        admin_ = false;
        EXPECT_EQ(a.code, 0) << a.text;
        std::map<std::string, long> out;
        for (const char *name : {"ENCUMBERED", "INVOICED", "PAID", "FREE"}) {
            size_t at = a.body.find(name);
            if (at == std::string::npos) continue;
            size_t end = a.body.find('<', at + std::strlen(name) + 1);
            out[name] = cents(a.body.substr(at + std::strlen(name), end == std::string::npos ? 40 : end - at));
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
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    }
    // The invoice state of an order (C0503 "GET").
    std::string invoiceState(const Key &k) {
        FIX_ClearAll(IFC_GetFixC0503());
        IFC_GetReqC0503()->bib_link = static_cast<int32_t>(k.doc);
        IFC_GetReqC0503()->sequence = static_cast<int32_t>(k.seq);
        Answer a = fixed(IFC_GetFixC0503(), "C0503", "GET");
        EXPECT_EQ(a.code, 0) << a.text;
        return trim(IFC_GetReqC0503()->f115);
    }

    bool admin_ = false;
    std::string lastBalance_;
    WireClient client_;
    WireClient *current_ = &client_;
};

int Invoices::firstBudget_ = 0;

TEST_F(Invoices, Probe) {
    ASSERT_EQ(header("NEW", "P-1", 10000, 11000).code, 0);
    lineForm("P-1", Key{1, 1}, 5000, 0);
    Answer a = line("NEW");
    EXPECT_EQ(a.code, 0) << a.text;
    std::printf("line %d total %.2f local %.2f flags %s %s\n", ln()->line_number, ln()->line_203, ln()->line_206,
                ln()->check_4, ln()->check_5);
    long covered = 0;
    Answer raw;
    for (auto &p : postings(Key{1, 1}, &covered, "", 0, &raw))
        std::printf("ENC %s %s %s %ld\n", p.kind.c_str(), p.budget.c_str(), p.invoice.c_str(), p.amount);
    std::printf("raw %s\n", raw.body.substr(0, 400).c_str());
    for (auto &p : postings(Key{}, &covered, "P-1", 1, &raw))
        std::printf("INV %s %s %s %ld\n", p.kind.c_str(), p.budget.c_str(), p.invoice.c_str(), p.amount);
    std::printf("raw %s\n", raw.body.substr(0, 400).c_str());
    auto b = balance("B-LINE");
    std::printf("balance %s\n", lastBalance_.c_str());
    for (auto &l : log(Key{1, 1}))
        std::printf("log %s\n", l.c_str());
    std::printf("state %s\n", invoiceState(Key{1, 1}).c_str());
}

} // namespace
