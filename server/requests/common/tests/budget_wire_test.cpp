// Currencies, budget records, manual postings and transfers over the wire: the real Server on
// a demo pool built by the demo command file, at a fixed date.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/budget.h"
#include "server/foundation/ifc.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::num;

DemoRuntime *demo = nullptr;

std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

WireLogin as(const char *user, const char *password, const char *application = "PURVEYOR") {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.library = "L-BIB";
    l.application = application;
    l.language = "ENG";
    return l;
}
const WireLogin ACQ = as("ACQ", "DEMO-ACQ");
const WireLogin CLERK = as("CLERK", "DEMO-ACQ");
const WireLogin ADMIN = as("SYS", "DEMO-ADMIN");

struct Answer {
    int code = 0;
    int control = 0;
    std::string text;
    std::string body;
};

class Budgets : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_budget_"));
        {
            std::ofstream clock(demo->dir() + "/clock.txt");
            clock << "20260315 1000\n";
        }
        const std::string d = demo->dir();
        // A clerk who may use acquisitions (6) but holds no budget rights (9); password
        // DEMO-ACQ as the acquisitions user's.
        {
            std::ifstream in(d + "/tables/users.tab");
            std::string line, hash;
            while (std::getline(in, line))
                if (line.rfind("ACQ ", 0) == 0) hash = line.substr(line.find('$'));
            ASSERT_FALSE(hash.empty());
            std::ofstream out(d + "/tables/users.tab", std::ios::app);
            out << "CLERK     0000010000100000000000000000000000000" << hash << "\n";
        }
        // The currency list shows the ratio's day and value.
        {
            std::ifstream in(d + "/dict/appl_form.ad");
            std::string form((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string last = "COLUMN=2,SOURCE=101,WIDTH=80,HEAD=RATIO,LAYOUT=1\n";
            size_t at = form.find("(CURCOLS)");
            ASSERT_NE(at, std::string::npos);
            at = form.find(last, at);
            ASSERT_NE(at, std::string::npos);
            form.insert(at + last.size(), "COLUMN=3,SOURCE=110,WIDTH=8,LAYOUT=1\n"
                                          "COLUMN=4,SOURCE=111,WIDTH=12,LAYOUT=1\n");
            std::ofstream out(d + "/dict/appl_form.ad");
            out << form;
        }
        std::string text = demo->config();
        text += "\n(Test)\nClock = " + demo->dir() + "/clock.txt\n";
        ASSERT_TRUE(demo->writeConfig(text));
        ASSERT_TRUE(demo->setPort());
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

    Answer send(const WireLogin &login, const std::string &code, const std::string &action,
                const std::string &body) {
        WireReply reply;
        EXPECT_TRUE(client_.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
        // The header's error code field is two characters wide: the warning code 20, or the
        // message number's first digits; the control id carries the whole number.
        a.code = reply.header.error_code;
        a.control = reply.header.error_control_id;
        if (std::abs(a.control) >= 100) a.code = std::abs(a.control);
        a.text = reply.header.error_text;
        std::string rec = reply.record();
        a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // C0120 with the table of this process filled by fill; the reply read back into it.
    Answer budget(const WireLogin &login, const std::string &action, const std::string &code,
                  void (*fill)(C0120Message *) = nullptr) {
        C0120Message *m = IFC_GetReqC0120();
        IFC_IniC0120(m);
        FIX_ClearAll(IFC_GetFixC0120());
        std::snprintf(m->f100, sizeof m->f100, "%s", code.c_str());
        if (fill != nullptr) fill(m);
        std::string body(2000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0120());
        body.resize(static_cast<size_t>(length));
        Answer a = send(login, "C0120", action, body);
        IFC_IniC0120(m);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) FIX_ReadIFC(remaining, in, IFC_GetFixC0120());
        return a;
    }

    // C0127 "ADD" of amount (hundredths) on the budget.
    Answer post(const WireLogin &login, const std::string &code, long cents, const char *flag,
                const char *currency, const char *kind = "ALC") {
        C0127Message *m = IFC_GetReqC0127();
        IFC_IniC0127(m);
        FIX_ClearAll(IFC_GetFixC0127());
        std::snprintf(m->extra_3, sizeof m->extra_3, "%s", code.c_str());
        std::snprintf(m->extra_15, sizeof m->extra_15, "%s", flag);
        std::snprintf(m->f213_c, sizeof m->f213_c, "%s", currency);
        if (currency[0] != 0) std::snprintf(m->f213_d, sizeof m->f213_d, "%s", "20260315");
        std::snprintf(m->f211, sizeof m->f211, "%s", kind);
        m->f221 = static_cast<double>(cents) / 100.0;
        std::string body(2000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0127());
        body.resize(static_cast<size_t>(length));
        return send(login, "C0127", "ADD", body);
    }

    Answer transfer(const WireLogin &login, const std::string &from, const std::string &to,
                    long cents, const std::string &text = "") {
        return send(login, "C0129", "", pad(from, 50) + pad(to, 50) + num(cents, 14) + pad(text, 200));
    }

    // C0126: the list lines of the budget's transactions that the filter admits, and the two
    // counts.
    struct Listing {
        int code = 0, lines = 0, total = 0;
        std::vector<std::string> rows;
    };
    Listing transactions(const std::string &code, const std::string &filter = "") {
        Answer a = send(ADMIN, "C0126", "", pad(code, 50) + pad(filter, 100) + num(0, 6) + num(0, 6));
        Listing l;
        l.code = a.code;
        if (a.body.size() < 172) return l;
        l.lines = std::atoi(a.body.substr(162, 4).c_str());
        l.total = std::atoi(a.body.substr(166, 6).c_str());
        std::string text = a.body.substr(172);
        size_t at = 0;
        while (at + 4 <= text.size()) {
            size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
            if (n < 4 || at + n > text.size()) break;
            l.rows.push_back(text.substr(at, n));
            at += n;
        }
        return l;
    }

    WireClient client_;
};

// The value after the n-th (1-based) column header "0021" ... of a list line: the columns
// are length-prefixed parts; here only the texts are searched.
bool holds(const std::vector<std::string> &rows, const std::string &text) {
    for (const std::string &r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

// ---- C0118 ----

TEST_F(Budgets, CurrencyListGivesTheRatioOfTheDate) {
    struct Row {
        const char *date;
        const char *usd; // the day of the dollar's ratio in the list
    } rows[] = {
        {"19991231", nullptr},    // before every ratio
        {"20251231", "20000101"}, // the day before the new ratio
        {"20260101", "20260101"}, // on the ratio's day
        {"20260601", "20260101"}, // after it
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.date);
        Answer a = send(ADMIN, "C0118", "", r.date);
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 12u);
        int lines = std::atoi(a.body.substr(8, 4).c_str());
        EXPECT_GE(lines, 3);
        std::string list = a.body.substr(12);
        size_t usd = list.find("USD");
        ASSERT_NE(usd, std::string::npos) << list;
        size_t end = list.find("JPY", usd) == std::string::npos ? list.size() : list.size();
        std::string rest = list.substr(usd, std::min(end - usd, size_t(60)));
        if (r.usd != nullptr) EXPECT_NE(rest.find(r.usd), std::string::npos) << rest;
        else {
            EXPECT_EQ(rest.find("2000"), std::string::npos) << rest;
            EXPECT_EQ(rest.find("2026"), std::string::npos) << rest;
        }
    }
}

// ---- C0119 ----

std::string currencyBody(const char *code, long units, const char *name, const char *date,
                         long micro) {
    return pad(code, 3) + num(units, 6) + pad(name, 50) + pad(date, 8) + num(micro, 12);
}

TEST_F(Budgets, CurrencyMaintenanceActions) {
    struct Row {
        const char *action;
        const char *code;
        const char *date;
        long micro;
        int result; // error code of the reply (absolute message number)
    } rows[] = {
        {"ADD-C", "GBP", "", 0, 906},         // the demo's
        {"DELETE-C", "GBP", "", 0, 905},      // the demo's, which still has its ratio
        {"ADD-C", "NOK", "", 0, 0},
        {"ADD-C", "NOK", "", 0, 906},         // exists already
        {"ADD-C", "", "", 0, 910},            // no code
        {"MODIFY-C", "NOK", "", 0, 0},
        {"ADD-R", "NOK", "20260301", 850000, 0},
        {"MODIFY-R", "NOK", "20260301", 860000, 0},
        {"MODIFY-R", "NOK", "20260302", 860000, 457}, // no ratio of that day
        {"DELETE-R", "NOK", "20260301", 0, 0},
        {"DELETE-C", "NOK", "", 0, 0},
        {"DELETE-C", "NOK", "", 0, 457},
        {"RENAME", "NOK", "", 0, 201},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.code + " " + r.date);
        Answer a = send(ADMIN, "C0119", r.action, currencyBody(r.code, 1, "Krone", r.date, r.micro));
        EXPECT_EQ(a.code, r.result) << a.text;
    }
    // The ratio given with six decimals is the one listed.
    ASSERT_EQ(send(ADMIN, "C0119", "ADD-C", currencyBody("CHF", 1, "Franc", "", 0)).code, 0);
    ASSERT_EQ(send(ADMIN, "C0119", "ADD-R", currencyBody("CHF", 1, "", "20260201", 953125)).code, 0);
    Answer list = send(ADMIN, "C0118", "", "20260315");
    ASSERT_EQ(list.code, 0) << list.text;
    size_t chf = list.body.find("CHF");
    ASSERT_NE(chf, std::string::npos);
    EXPECT_NE(list.body.find("20260201", chf), std::string::npos) << list.body.substr(chf, 80);
}

TEST_F(Budgets, CurrencyMaintenanceNeedsTheAcquisitionsPermission) {
    for (const char *application : {"PURVEYOR", "UTIL", "CAT", "LENDER"}) {
        SCOPED_TRACE(application);
        Answer a = send(as("DESK", "DEMO-DESK", application), "C0119", "ADD-C",
                        currencyBody("XDK", 1, "Desk money", "", 0));
        EXPECT_EQ(a.code, 129) << a.text;
    }
    Answer list = send(ADMIN, "C0118", "", "20260315");
    EXPECT_EQ(list.body.find("XDK"), std::string::npos);
}

// ---- C0120 ----

TEST_F(Budgets, NewBudgetTakesTheYearOfItsCode) {
    struct Row {
        const char *code;
        const char *year; // field 114 as GET gives it back
    } rows[] = {{"BOOKS-2024", "2024"}, {"B-24", ""}, {"SERIALS-20X4", ""}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        Answer made = budget(ADMIN, "NEW", r.code, [](C0120Message *m) {
            std::snprintf(m->f101, sizeof m->f101, "%s", "Test budget");
        });
        ASSERT_EQ(made.code, 0) << made.text;
        Answer got = budget(ADMIN, "GET", r.code);
        ASSERT_EQ(got.code, 0) << got.text;
        C0120Message *m = IFC_GetReqC0120();
        EXPECT_EQ(std::string(m->f100), r.code);
        EXPECT_EQ(std::string(m->f002), "20260315");
        EXPECT_EQ(std::string(m->f101), "Test budget");
    }
    // The year went into 114 only for BOOKS-2024, the user's sublibrary into SUB: the list
    // filtered on both finds that budget alone.
    Answer year = send(ADMIN, "C0116", "", pad("", 500) + pad("ZB", 5) + pad("2024", 4) + pad("", 2) + "N");
    ASSERT_EQ(year.code, 0) << year.text;
    ASSERT_GE(year.body.size(), 516u);
    EXPECT_EQ(std::atoi(year.body.substr(513, 3).c_str()), 2);
    EXPECT_NE(year.body.find("BOOKS-2024"), std::string::npos);
    EXPECT_EQ(year.body.find("B-24"), std::string::npos);
}

TEST_F(Budgets, BudgetChangesNeedTheUpdateRight) {
    ASSERT_EQ(budget(ADMIN, "NEW", "KEEP-2026").code, 0);
    // The clerk may use acquisitions but holds no budget rights.
    const WireLogin &desk = CLERK;
    EXPECT_EQ(budget(desk, "NEW", "DESK-2026").code, 914);
    EXPECT_EQ(budget(ADMIN, "GET", "DESK-2026").code, 457);
    EXPECT_EQ(budget(desk, "REPLACE", "KEEP-2026", [](C0120Message *m) {
                  std::snprintf(m->f101, sizeof m->f101, "%s", "Changed");
              }).code,
              914);
    EXPECT_EQ(budget(desk, "DELETE", "KEEP-2026").code, 914);
    // The acquisitions desk makes and changes budgets with the pool's budget function.
    EXPECT_EQ(budget(ACQ, "NEW", "ACQ-2026").code, 0);
    EXPECT_EQ(budget(ACQ, "REPLACE", "ACQ-2026", [](C0120Message *m) {
                  std::snprintf(m->f101, sizeof m->f101, "%s", "Changed");
              }).code,
              0);
    Answer kept = budget(ADMIN, "GET", "KEEP-2026");
    EXPECT_EQ(kept.code, 0) << kept.text;
    // With the right, the budget purge rule decides: an active budget that has not expired
    // stays (905); an expired one goes.
    Answer refused = budget(ADMIN, "DELETE", "KEEP-2026");
    EXPECT_EQ(refused.code, 905) << refused.text;
    EXPECT_EQ(budget(ADMIN, "GET", "KEEP-2026").code, 0);
    ASSERT_EQ(budget(ADMIN, "NEW", "OLD-2020", [](C0120Message *m) {
                  std::snprintf(m->f107, sizeof m->f107, "%s", "20201231");
              }).code,
              0);
    Answer deleted = budget(ADMIN, "DELETE", "OLD-2020");
    EXPECT_EQ(deleted.code, 0) << deleted.text;
    EXPECT_EQ(budget(ADMIN, "GET", "OLD-2020").code, 457);
    EXPECT_EQ(budget(ADMIN, "GET", "NO-SUCH-BUDGET").code, 457);
}

// ---- C0127 ----

TEST_F(Budgets, ManualPostingRefusesBadAmountsWithAWarning) {
    struct Row {
        long cents;
        const char *currency;
        int control; // 0: posted
        const char *text;
    } rows[] = {
        {0, "EUR", 5, "above zero"},
        {99999999901, "EUR", 5, "too large"},
        {1000, "", 0, nullptr}, // the standard currency
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cents);
        Answer a = post(ADMIN, "B-ART", r.cents, "C", r.currency);
        if (r.text == nullptr) {
            EXPECT_EQ(a.code, 0) << a.text;
        } else {
            EXPECT_EQ(a.code, 20);
            EXPECT_EQ(a.control, r.control);
            EXPECT_NE(a.text.find(r.text), std::string::npos) << a.text;
        }
    }
    EXPECT_EQ(send(ADMIN, "C0127", "GET", std::string(469, ' ')).code, 457);
}

// Without a standard currency, a posting that names none is refused with warning 101.
TEST(BudgetsWithoutStandardCurrency, PostingWithoutAnyCurrencyIsRefused) {
    DemoRuntime runtime;
    ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_budget_nocur_"));
    ASSERT_TRUE(runtime.set("Currency", ""));
    ASSERT_TRUE(runtime.setPort());
    ASSERT_TRUE(runtime.load());
    ASSERT_TRUE(runtime.start(KV_SERVER_PROGRAM));
    C0127Message *m = IFC_GetReqC0127();
    IFC_IniC0127(m);
    FIX_ClearAll(IFC_GetFixC0127());
    std::snprintf(m->extra_3, sizeof m->extra_3, "%s", "B-ART");
    std::snprintf(m->f211, sizeof m->f211, "%s", "ALC");
    m->f221 = 12.5;
    std::string body(2000, ' ');
    char *cursor = body.data();
    int32_t length = 0;
    FIX_WriteIFC(length, cursor, IFC_GetFixC0127());
    body.resize(static_cast<size_t>(length));
    WireClient client;
    ASSERT_TRUE(client.open(runtime.port));
    WireReply reply;
    ASSERT_TRUE(client.call(ADMIN, WIRE_Header(ADMIN, "C0127", "ADD") + body, reply));
    EXPECT_EQ(reply.header.error_code, 20);
    EXPECT_EQ(reply.header.error_control_id, 2);
    EXPECT_NE(std::string(reply.header.error_text).find("No currency"), std::string::npos)
        << reply.header.error_text;
    // Nothing was posted on the budget.
    WireReply list;
    ASSERT_TRUE(client.call(ADMIN, WIRE_Header(ADMIN, "C0126", "") + pad("B-ART", 50) + pad("", 100) +
                                       num(0, 6) + num(0, 6),
                            list));
    std::string rec = list.record();
    ASSERT_GE(rec.size(), IFC_HDR_LEN + 172u);
    EXPECT_EQ(std::atoi(rec.substr(IFC_HDR_LEN + 166, 6).c_str()), 0);
    runtime.remove();
}

// ---- C0129 ----

TEST_F(Budgets, TransferChecks) {
    EXPECT_EQ(transfer(ADMIN, "B-ART", "NO-SUCH", 100).code, 457);
    EXPECT_EQ(transfer(ADMIN, "B-ART", "B-MUS", 99999999901L).code, 917);
    EXPECT_EQ(transfer(ADMIN, "B-ART", "B-MUS", 2500).code, 0);
    // A user who may post on neither budget moves nothing; the acquisitions desk, whose entry
    // in the pool grants the budget function, moves it back without the administration right.
    EXPECT_EQ(transfer(CLERK, "B-ART", "B-MUS", 2500).code, 914);
    EXPECT_EQ(transfer(ACQ, "B-MUS", "B-ART", 2500).code, 0);
}

TEST_F(Budgets, PostingsAreStoredExactlyAndListedByKind) {
    ASSERT_EQ(budget(ADMIN, "NEW", "EXACT-2026").code, 0);
    // A "D" posting is stored negative; 0.10 and 0.20 add up to exactly 0.30 (the list shows the
    // amounts with the point).
    ASSERT_EQ(post(ADMIN, "EXACT-2026", 10, "C", "EUR", "ALC").code, 0);
    ASSERT_EQ(post(ADMIN, "EXACT-2026", 20, "C", "EUR", "ALC").code, 0);
    ASSERT_EQ(post(ADMIN, "EXACT-2026", 5, "D", "EUR", "CRO").code, 0);
    // Refused amounts post nothing.
    ASSERT_EQ(post(ADMIN, "EXACT-2026", 0, "C", "EUR").code, 20);
    Listing all = transactions("EXACT-2026");
    ASSERT_EQ(all.code, 0);
    EXPECT_EQ(all.total, 3);
    EXPECT_EQ(all.lines, 3);
    EXPECT_TRUE(holds(all.rows, "-0.05")) << (all.rows.empty() ? "" : all.rows.back());
    struct Row {
        const char *filter;
        int total;
    } rows[] = {{"ALC", 2}, {"CRO", 1}, {"ALC CRO", 3}, {"XXX", 0}, {"TRN", 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.filter);
        Listing l = transactions("EXACT-2026", r.filter);
        EXPECT_EQ(l.code, 0);
        EXPECT_EQ(l.total, r.total);
        EXPECT_EQ(l.lines, r.total);
    }
    EXPECT_EQ(transactions("NO-SUCH-BUDGET").code, 457);

    // C0115: the balance as an XML text that xmllint reads, holding the exact sums.
    Answer b = send(ADMIN, "C0115", "", pad("BUDGET-NUMBER", 15) + pad("EXACT-2026", 50));
    ASSERT_EQ(b.code, 0) << b.text;
    ASSERT_GT(b.body.size(), 69u);
    EXPECT_EQ(b.body.substr(65, 4), "0000");
    std::string xml = b.body.substr(69);
    const std::string path = demo->dir() + "/balance.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << xml;
    }
    EXPECT_EQ(WIRE_Run("xmllint --noout '" + path + "'"), 0) << xml;
    // The amounts with the decimal point, as the postings' lines show them.
    EXPECT_NE(xml.find("0.30"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("0,30"), std::string::npos) << xml;
    EXPECT_EQ(send(ADMIN, "C0115", "", pad("", 15) + pad("NO-SUCH", 50)).code, 457);
}

// ---- C0116 ----

struct BudgetList {
    int code = 0, lines = 0;
    std::string more, text;
};

TEST_F(Budgets, BudgetListKeepsOnlyListableBudgets) {
    struct Row {
        const WireLogin *who;
        const char *check;
        bool listed;
    } rows[] = {{&ADMIN, "N", true}, {&ADMIN, "Y", true}, {&CLERK, "N", false}, {&CLERK, "Y", false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.who->user) + " " + r.check);
        Answer a = send(*r.who, "C0116", "", pad("B-", 500) + pad("", 5) + pad("", 4) + pad("", 2) + r.check);
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 516u);
        EXPECT_EQ(a.body.substr(512, 1), "N");
        int lines = std::atoi(a.body.substr(513, 3).c_str());
        std::string text = a.body.substr(516);
        if (r.listed) {
            EXPECT_GE(lines, 4); // the heading and the three demo budgets
            EXPECT_NE(text.find("B-ART"), std::string::npos);
            EXPECT_NE(text.find("B-MUS"), std::string::npos);
        } else {
            EXPECT_EQ(lines, 0);
            EXPECT_EQ(text.find("B-ART"), std::string::npos);
        }
    }
    // The demo's closed budget of 2023: listed without the check flag to a user who may list
    // budgets (the budget page, where it is deleted), never with it (not chargeable today),
    // never to the clerk.
    struct Closed {
        const WireLogin *who;
        const char *check;
        bool listed;
    } closed[] = {{&ADMIN, "N", true}, {&ACQ, "N", true}, {&ACQ, "Y", false}, {&ADMIN, "Y", false}, {&CLERK, "N", false}};
    for (const Closed &c : closed) {
        SCOPED_TRACE(std::string("closed ") + c.who->user + " " + c.check);
        Answer a = send(*c.who, "C0116", "", pad("BOOKS-", 500) + pad("", 5) + pad("", 4) + pad("", 2) + c.check);
        ASSERT_EQ(a.code, 0) << a.text;
        EXPECT_EQ(a.body.find("BOOKS-2023") != std::string::npos, c.listed) << a.body.substr(516, 400);
        EXPECT_EQ(a.body.find("BOOKS-2026") != std::string::npos, c.who != &CLERK);
    }
    // A sublibrary filter that no budget carries lists nothing; a quote cannot widen it.
    for (const char *sub : {"QQ", "Q\" OR"}) {
        SCOPED_TRACE(sub);
        Answer a = send(ADMIN, "C0116", "", pad("B-", 500) + pad(sub, 5) + pad("", 4) + pad("", 2) + "N");
        EXPECT_EQ(std::atoi(a.body.substr(513, 3).c_str()), 0) << a.text;
    }
}

TEST_F(Budgets, BudgetListByKeywordsAndSingleSearchesWithoutTheFilters) {
    struct Row {
        const char *action, *start, *sub;
        const char *listed, *notListed; // a budget code the list shows, one it does not
    } rows[] = {
        {"KEYWORDS", "B-ART", "", "B-ART", "B-MUS"},
        {"SINGLE", "B-MUS", "", "B-MUS", "B-ART"},
        // The filters of the code list are not applied to a search.
        {"KEYWORDS", "B-ART", "QQ", "B-ART", "B-MUS"},
        // The start key stays one term: it cannot add a second condition.
        {"KEYWORDS", "B-ART OR ALL=B-MUS", "", nullptr, "B-MUS"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.start + " " + r.sub);
        Answer a = send(ADMIN, "C0116", r.action,
                        pad(r.start, 500) + pad(r.sub, 5) + pad("", 4) + pad("", 2) + "N");
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 516u);
        EXPECT_EQ(a.body.substr(512, 1), "N");
        int lines = std::atoi(a.body.substr(513, 3).c_str());
        std::string text = a.body.substr(516);
        if (r.listed != nullptr) {
            EXPECT_EQ(lines, 2) << text; // the heading and the budget
            EXPECT_NE(text.find(r.listed), std::string::npos) << text;
        }
        EXPECT_EQ(text.find(r.notListed), std::string::npos) << text;
    }
}

TEST_F(Budgets, TransferPostsBothSidesOrNothing) {
    ASSERT_EQ(budget(ADMIN, "NEW", "FROM-2026").code, 0);
    ASSERT_EQ(budget(ADMIN, "NEW", "TO-2026").code, 0);
    ASSERT_EQ(budget(ADMIN, "NEW", "SHUT-2026", [](C0120Message *m) {
                  std::snprintf(m->f105, sizeof m->f105, "%s", "NA");
              }).code,
              0);
    // The credit budget is not active: neither side gets a posting.
    Answer refused = transfer(ADMIN, "FROM-2026", "SHUT-2026", 1234);
    EXPECT_EQ(refused.code, 912) << refused.text;
    EXPECT_EQ(transactions("FROM-2026").total, 0);
    EXPECT_EQ(transactions("SHUT-2026").total, 0);
    // A good transfer posts a debit and a credit with the texts of both directions.
    Answer done = transfer(ADMIN, "FROM-2026", "TO-2026", 1234);
    ASSERT_EQ(done.code, 0) << done.text;
    Listing from = transactions("FROM-2026", "TRN"), to = transactions("TO-2026", "TRN");
    ASSERT_EQ(from.total, 1);
    ASSERT_EQ(to.total, 1);
    EXPECT_TRUE(holds(from.rows, "Transfer to TO-2026")) << from.rows.back();
    EXPECT_TRUE(holds(from.rows, "-12.34")) << from.rows.back();
    EXPECT_TRUE(holds(to.rows, "Transfer from FROM-2026")) << to.rows.back();
    EXPECT_TRUE(holds(to.rows, "12.34")) << to.rows.back();
    // A given text is taken for both sides.
    ASSERT_EQ(transfer(ADMIN, "TO-2026", "FROM-2026", 100, "Back again").code, 0);
    EXPECT_TRUE(holds(transactions("FROM-2026").rows, "Back again"));
    EXPECT_TRUE(holds(transactions("TO-2026").rows, "Back again"));
}

TEST_F(Budgets, DemoBudgetsOfTwoYearsCarryTheirTransactions) {
    struct Row {
        const char *code;
        int total;
        const char *text;
        const char *free; // the free amount of the balance
    } rows[] = {{"BOOKS-2025", 2, "Allocation 2025", "4750.00"},
                // with the acquisitions desk's five encumbrances and two invoice postings
                {"BOOKS-2026", 9, "Credit carried over", "10750.00"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        Listing l = transactions(r.code);
        EXPECT_EQ(l.total, r.total);
        EXPECT_TRUE(holds(l.rows, r.text));
        Answer b = send(ADMIN, "C0115", "", pad("", 15) + pad(r.code, 50));
        ASSERT_EQ(b.code, 0) << b.text;
        EXPECT_NE(b.body.find(r.free), std::string::npos) << b.body.substr(69);
        EXPECT_EQ(b.body.find(std::string(r.free).replace(std::strlen(r.free) - 3, 1, ",")), std::string::npos)
            << b.body.substr(69);
    }
}

// ---- C0128, C0130 ----

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file the server names relative to its working directory run/.
std::string serverPath(const std::string &name) {
    return name.empty() || name[0] == '/' ? name : demo->dir() + "/run/" + name;
}

std::string trimmedText(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST_F(Budgets, PrintsOfABudget) {
    ASSERT_EQ(budget(ADMIN, "NEW", "PRINT-2026").code, 0);
    ASSERT_EQ(post(ADMIN, "PRINT-2026", 4200, "C", "EUR", "ALC").code, 0);
    ASSERT_EQ(post(ADMIN, "PRINT-2026", 700, "C", "EUR", "CRO").code, 0);

    // C0128: a generated name; the transactions that the filter admits follow the budget.
    Answer a = send(ADMIN, "C0128", "", "07" + std::string(200, ' ') + pad("PRINT-2026", 50) + pad("ALC", 100));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 102u);
    EXPECT_EQ(a.body.substr(0, 2), "07");
    std::string generated = trimmedText(a.body.substr(2, 100));
    ASSERT_FALSE(generated.empty());
    std::string printed = fileText(serverPath(generated));
    EXPECT_NE(printed.find("PRINT-2026"), std::string::npos) << printed;
    // The transaction's amount, stored as 42,00, on its own line with the point.
    EXPECT_NE(printed.find("\n         42.00\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("42,00"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("7.00"), std::string::npos) << printed;
    EXPECT_EQ(send(ADMIN, "C0128", "", "07" + std::string(200, ' ') + pad("NO-SUCH", 50) + pad("", 100)).code,
              457);

    // C0130: prtfile is kept only inside the print directory.
    std::string dir = serverPath(generated);
    dir = dir.substr(0, dir.rfind('/'));
    char real[4096];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    dir = real;
    ASSERT_EQ(WIRE_Run("ln -s /tmp '" + dir + "/outside'"), 0);
    auto balanceOf = [&](const std::string &prtfile, const char *keyType = "BUDGET-NUMBER") {
        return send(ADMIN, "C0130", "",
                    "03" + pad(prtfile, 100) + pad("", 100) + pad(keyType, 15) + pad("PRINT-2026", 50));
    };
    struct Row {
        std::string prtfile;
        bool kept;
    } rows[] = {
        {dir + "/mine.prt", true},
        {"../etc/x", false},
        {dir + "/../x", false},
        {demo->dir() + "/etc/y", false},
        {dir + "/outside/z", false},
        {"", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.prtfile);
        Answer b = balanceOf(r.prtfile);
        ASSERT_EQ(b.code, 0) << b.text;
        ASSERT_GE(b.body.size(), 102u);
        std::string name = trimmedText(b.body.substr(2, 100));
        if (r.kept) {
            EXPECT_EQ(name.substr(name.rfind('/')), "/mine.prt");
        } else {
            // A generated name in the print directory.
            EXPECT_NE(name, r.prtfile);
            std::string at = serverPath(name);
            ASSERT_NE(realpath(at.substr(0, at.rfind('/')).c_str(), real), nullptr);
            EXPECT_EQ(std::string(real), dir);
        }
        std::string text = fileText(serverPath(name));
        EXPECT_NE(text.find("PRINT-2026"), std::string::npos) << text;
        // the balance's amounts with the point, as the postings' lines above
        EXPECT_NE(text.find("42.00\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("42,00"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::ifstream(demo->dir() + "/etc/x").good());
    EXPECT_FALSE(std::ifstream(demo->dir() + "/etc/y").good());
    EXPECT_FALSE(std::ifstream("/tmp/z").good());
    EXPECT_EQ(balanceOf("", "TITLE").code, 507);
}

} // namespace
