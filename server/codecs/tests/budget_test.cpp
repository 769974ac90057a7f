// Budget and currency codecs: golden round trips of every code, money exact to the minor
// unit, short requests, the replies that end early and the traces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "server/codecs/gen/budget.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

#include "server/codecs/tests/round_trip.h"

namespace {

const char *const kBudgetLayout =
    "X50 X50 X5 X50 X1 X60 X20 X1 X3 M14 M14 X1 X1 X8 X2 X100*4 X8 X8 X5*5 X5*20";
const char *const kTransactionLayout =
    "N6 N6 X50 N15 N9 N5 X30 X20 X30 N5 X10 X8 X3 X200 X1 X3 X8 X12 X5 M14 M14 M14 X1";

} // namespace

TEST(BudgetCodecs, GoldenRoundTripOfEveryCode) {
    const std::vector<Trip> cases = {
        Row<C0115Message>(
            "C0115", KV_CODEC(C0115),
            [](C0115Message *m) {
                std::strcpy(m->key_type, "BUDGET-NUMBER");
                std::strcpy(m->budget_number, "B-2026");
            },
            [](C0115Message *m) {
                m->no_lines = 2;
                SetData(&m->balance, "0004bal10004bal2");
            },
            T("BUDGET-NUMBER", 15) + T("B-2026", 50) + N(0, 4),
            T("BUDGET-NUMBER", 15) + T("B-2026", 50) + N(2, 4) + "0004bal10004bal2"),
        Row<C0116Message>(
            "C0116", KV_CODEC(C0116),
            [](C0116Message *m) {
                std::strcpy(m->list_start, "B-");
                std::strcpy(m->filter_sub_library, "MAIN");
                std::strcpy(m->filter_year, "2026");
                std::strcpy(m->filter_status, "AC");
                std::strcpy(m->only_permitted, "Y");
            },
            [](C0116Message *m) {
                std::strcpy(m->have_more, "Y");
                m->no_lines = 41;
                SetData(&m->dsp, "0004head");
            },
            T("B-", 500) + T("MAIN", 5) + "2026" + "AC" + "Y" + " " + N(0, 3),
            T("B-", 500) + T("MAIN", 5) + "2026" + "AC" + "Y" + "Y" + N(41, 3) + "0004head"),
        Row<C0118Message>(
            "C0118", KV_CODEC(C0118),
            [](C0118Message *m) { std::strcpy(m->ratio_date, "20261221"); },
            [](C0118Message *m) {
                m->no_lines = 1;
                SetData(&m->curlst, "0003EUR");
            },
            "20261221" + N(0, 4), "20261221" + N(1, 4) + "0003EUR"),
        Row<C0119Message>(
            "C0119", KV_CODEC(C0119),
            [](C0119Message *m) {
                std::strcpy(m->currency_code, "USD");
                m->currency_units = 100;
                std::strcpy(m->currency_name, "US dollar");
                std::strcpy(m->ratio_date, "20261221");
                m->ratio = 0.7531;
            },
            [](C0119Message *) {},
            "USD" + N(100, 6) + T("US dollar", 50) + "20261221" + "000000753100",
            "USD" + N(100, 6) + T("US dollar", 50) + "20261221" + "000000753100"),
        Row<C0120Message>(
            "C0120", KV_STATIC(C0120),
            [](C0120Message *m) {
                std::strcpy(m->f100, "B-2026");
                std::strcpy(m->cur_a, "EUR");
                m->f120 = 1500.75;
                m->f121 = 0.29;
                std::strcpy(m->extra_46, "END");
            },
            [](C0120Message *m) { std::strcpy(m->f105, "AC"); },
            Table(kBudgetLayout, {{1, T("B-2026", 50)},
                                  {9, "EUR"},
                                  {10, "00000000150075"},
                                  {11, "00000000000029"},
                                  {46, T("END", 5)}}),
            Table(kBudgetLayout, {{1, T("B-2026", 50)},
                                  {9, "EUR"},
                                  {10, "00000000150075"},
                                  {11, "00000000000029"},
                                  {15, "AC"},
                                  {46, T("END", 5)}})),
        Row<C0126Message>(
            "C0126", KV_CODEC(C0126),
            [](C0126Message *m) {
                std::strcpy(m->budget_number, "B-2026");
                std::strcpy(m->filter, "ENC");
            },
            [](C0126Message *m) {
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 1;
                m->total_no_lines = 1;
                SetData(&m->dsp, "0005trans");
            },
            T("B-2026", 50) + T("ENC", 100) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6),
            T("B-2026", 50) + T("ENC", 100) + N(1, 6) + N(1, 6) + N(1, 4) + N(1, 6) + "0005trans"),
        Row<C0127Message>(
            "C0127", KV_STATIC(C0127),
            [](C0127Message *m) {
                std::strcpy(m->extra_3, "B-2026");
                m->extra_4 = 123456789;
                m->f201_i = 4711;
                m->f201_s = 2;
                m->f220 = 19.99;
                m->f221 = 1500.75;
                m->f222 = 999999999999.99;
                std::strcpy(m->f225, "Y");
            },
            [](C0127Message *m) { std::strcpy(m->f211, "ENC"); },
            Table(kTransactionLayout, {{3, T("B-2026", 50)},
                                       {4, N(123456789, 15)},
                                       {5, N(4711, 9)},
                                       {6, N(2, 5)},
                                       {20, Money(1999, 14)},
                                       {21, Money(150075, 14)},
                                       {22, "99999999999999"},
                                       {23, "Y"}}),
            Table(kTransactionLayout, {{3, T("B-2026", 50)},
                                       {4, N(123456789, 15)},
                                       {5, N(4711, 9)},
                                       {6, N(2, 5)},
                                       {13, "ENC"},
                                       {20, Money(1999, 14)},
                                       {21, Money(150075, 14)},
                                       {22, "99999999999999"},
                                       {23, "Y"}})),
        Row<C0128Message>(
            "C0128", KV_CODEC(C0128),
            [](C0128Message *m) {
                m->print_id = 5;
                std::strcpy(m->budget_number, "B-2026");
                std::strcpy(m->filter, "ENC");
            },
            [](C0128Message *m) { std::strcpy(m->prtfile, "/tmp/print/b-2026.prt"); },
            N(5, 2) + T("", 100) + T("", 100) + T("B-2026", 50) + T("ENC", 100),
            N(5, 2) + T("/tmp/print/b-2026.prt", 100)),
        Row<C0129Message>(
            "C0129", KV_CODEC(C0129),
            [](C0129Message *m) {
                std::strcpy(m->from_budget, "B-2026");
                std::strcpy(m->to_budget, "B-2027");
                m->amount = 1500.75;
                std::strcpy(m->transfer_text, "Year end");
            },
            [](C0129Message *) {},
            T("B-2026", 50) + T("B-2027", 50) + "00000000150075" + T("Year end", 200),
            T("B-2026", 50) + T("B-2027", 50) + "00000000150075" + T("Year end", 200)),
        Row<C0130Message>(
            "C0130", KV_CODEC(C0130),
            [](C0130Message *m) {
                m->print_id = 3;
                std::strcpy(m->printfile, "/tmp/print/p.prt");
                std::strcpy(m->printer_name, "LPT1");
                std::strcpy(m->key_type, "BUDGET-NUMBER");
                std::strcpy(m->budget_number, "B-2026");
            },
            [](C0130Message *) {},
            N(3, 2) + T("/tmp/print/p.prt", 100) + T("LPT1", 100) + T("BUDGET-NUMBER", 15) +
                T("B-2026", 50),
            N(3, 2) + T("/tmp/print/p.prt", 100)),
    };
    for (const Trip &c : cases)
        c.run();

    size_t rows = 0;
    EXPECT_EQ(Table(kBudgetLayout, {}, &rows).size(), 821u);
    EXPECT_EQ(rows, 46u);
    EXPECT_EQ(Table(kTransactionLayout, {}, &rows).size(), 469u);
    EXPECT_EQ(rows, 23u);
}

// Amounts travel exact to the minor unit: the nearest unit, never a truncated one.
TEST(BudgetCodecs, MoneyExactToTheMinorUnit) {
    struct Amount {
        double value;
        std::string amount;  // the transfer's amount: 14 places, 2 decimals
        std::string ratio;   // the exchange ratio: 12 places, 6 decimals
        std::string balance; // the budget record's money row: 14 places, 2 decimals
    } rows[] = {
        {0.29, "00000000000029", "000000290000", "00000000000029"},
        {19.99, "00000000001999", "000019990000", "00000000001999"},
        {1500.75, "00000000150075", "001500750000", "00000000150075"},
        {19.99 * 3, "00000000005997", "000059970000", "00000000005997"},
        {0.1 + 0.2, "00000000000030", "000000300000", "00000000000030"},
        {0.7531, "00000000000075", "000000753100", "00000000000075"},
        {-12.5, "00000000001250", "000012500000", "00000000001250"},
        {0.0, "00000000000000", "000000000000", "00000000000000"},
        {1234567.89, "00000123456789", "123456789000", "00000123456789"},
        {999999999.99, "00099999999999", "999999999990", "00099999999999"},
        {999999999999.99, "99999999999999", "999999999999", "99999999999999"},
    };
    for (const Amount &a : rows) {
        SCOPED_TRACE(a.value);
        auto t = std::make_unique<C0129Message>();
        IFC_IniC0129(t.get());
        t->amount = a.value;
        auto c = std::make_unique<C0119Message>();
        IFC_IniC0119(c.get());
        c->ratio = a.value;
        auto b = std::make_unique<C0120Message>();
        IFC_IniC0120(b.get());
        b->f120 = a.value;
        Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0129(n, p, t.get());
        std::string amount = w.text(n).substr(IFC_HDR_LEN + 100, 14);
        EXPECT_EQ(amount, a.amount);
        n = 0;
        p = w.begin();
        IFC_PutC0119(n, p, c.get());
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 67, 12), a.ratio); // the leading 12 when longer
        n = 0;
        p = w.begin();
        IFC_PutC0120(n, p, b.get());
        std::string balance = w.text(n).substr(IFC_HDR_LEN + 240, 14);
        EXPECT_EQ(balance, a.balance);

        // Read back, the amount is the wire's to the unit and writes the same digits again.
        std::string wire = HeaderWire("C0129") + T("", 100) + amount;
        Received r(wire);
        int32_t left = r.size;
        char *q = r.bytes.get();
        auto back = std::make_unique<C0129Message>();
        IFC_IniC0129(back.get());
        IFC_GetC0129(left, q, back.get());
        EXPECT_NEAR(back->amount, std::fabs(a.value), 0.005);
        n = 0;
        p = w.begin();
        IFC_PutC0129(n, p, back.get());
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 100, 14), a.amount);
    }

    // The ratio 0.7531 reads back as 0.7531.
    std::string wire =
        HeaderWire("C0119") + "USD" + N(1, 6) + T("", 50) + "20261221" + "000000753100";
    Received r(wire);
    int32_t left = r.size;
    char *q = r.bytes.get();
    auto c = std::make_unique<C0119Message>();
    IFC_IniC0119(c.get());
    IFC_GetC0119(left, q, c.get());
    EXPECT_EQ(left, 0);
    EXPECT_DOUBLE_EQ(c->ratio, 0.7531);
}

TEST(BudgetCodecs, ShortRequestsAndRepliesThatEndEarly) {
    // The budget record stopping after row 9, or inside row 10: the money rows read 0.0, every
    // later text row empty.
    const std::string first9 =
        Table("X50 X50 X5 X50 X1 X60 X20 X1 X3", {{1, T("B-2026", 50)}, {9, "EUR"}});
    for (const std::string &body : {first9, first9 + "0000000"}) {
        C0120Message *s = IFC_GetReqC0120();
        std::strcpy(s->f110_4, "old");
        s->f121 = 7.5;
        IFC_IniC0120(s);
        Received r(HeaderWire("C0120") + body);
        int32_t left = r.size;
        char *q = r.bytes.get();
        IFC_GetC0120(left, q, s);
        EXPECT_EQ(left, 0);
        EXPECT_STREQ(s->f100, "B-2026");
        EXPECT_STREQ(s->cur_a, "EUR");
        EXPECT_EQ(s->f120, 0.0);
        EXPECT_EQ(s->f121, 0.0);
        EXPECT_STREQ(s->f110_4, "");
        EXPECT_STREQ(s->extra_46, "");
    }

    // The transfer cut inside its amount: 0.0, and the text after it empty.
    auto t = std::make_unique<C0129Message>();
    IFC_IniC0129(t.get());
    Received r(HeaderWire("C0129") + T("B-2026", 50) + T("B-2027", 50) + "0000000015");
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_GetC0129(left, q, t.get());
    EXPECT_STREQ(t->to_budget, "B-2027");
    EXPECT_EQ(t->amount, 0.0);
    EXPECT_STREQ(t->transfer_text, "");

    // The print replies end after their second field, whatever the request carried.
    auto print = std::make_unique<C0128Message>();
    IFC_IniC0128(print.get());
    Received req(HeaderWire("C0128") + N(1, 2) + T("client's name", 100) + T("LPT1", 100) +
                 T("B-2026", 50) + T("ENC", 100));
    left = req.size;
    q = req.bytes.get();
    IFC_GetC0128(left, q, print.get());
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(print->prtfile, "");
    EXPECT_STREQ(print->budget_number, "B-2026");
    EXPECT_STREQ(print->filter, "ENC");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0128(n, p, print.get());
    EXPECT_EQ(n, IFC_HDR_LEN + 102);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), N(1, 2) + T("", 100));
}

TEST(BudgetCodecs, OverLongValuesAreCut) {
    auto m = std::make_unique<C0119Message>();
    IFC_IniC0119(m.get());
    std::strcpy(m->currency_code, "USD");
    m->currency_units = 1234567; // seven digits in six places keep the leading six
    std::string name(50, 'n');
    std::memcpy(m->currency_name, name.c_str(), 50);
    m->ratio = 1234567.5; // 1234567500000 needs 13 places: the leading 12 travel
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0119(n, p, m.get());
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN),
              "USD" + std::string("123456") + name + T("", 8) + "123456750000");
}

TEST(BudgetCodecs, Traces) {
    auto balance = std::make_unique<C0115Message>();
    IFC_IniC0115(balance.get());
    std::strcpy(balance->budget_number, "B-2026");
    auto ratio = std::make_unique<C0119Message>();
    IFC_IniC0119(ratio.get());
    std::strcpy(ratio->currency_name, "US dollar");
    auto transfer = std::make_unique<C0129Message>();
    IFC_IniC0129(transfer.get());
    std::strcpy(transfer->from_budget, "B-2026");
    auto print = std::make_unique<C0130Message>();
    IFC_IniC0130(print.get());
    std::strcpy(print->printfile, "/tmp/p.prt");
    auto prints = std::make_unique<C0128Message>();
    IFC_IniC0128(prints.get());
    prints->print_id = 7;
    C0120Message *budget = IFC_GetReqC0120();
    std::strcpy(budget->f100, "B-SHOWN");
    struct Expect {
        std::string trace;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {Trace([&] { IFC_DispC0115(balance.get()); }),
         {"budget_number ......B-2026\n", "balance.leng .......0\n"},
         {}},
        {Trace([&] { IFC_DispC0119(ratio.get()); }), {"service ............"}, {"US dollar"}},
        {Trace([&] { IFC_DispC0129(transfer.get()); }), {"action ............."}, {"B-2026"}},
        {Trace([&] { IFC_DispC0130(print.get()); }), {"library ............"}, {"/tmp/p.prt"}},
        {Trace([&] { IFC_DispC0128(prints.get()); }), {"print_id ...........7\n"}, {}},
        {Trace([&] { IFC_DispC0120(budget); }), {"user_password ......**********\n"}, {"B-SHOWN"}},
    };
    for (const Expect &e : rows) {
        for (const std::string &s : e.shown)
            EXPECT_NE(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
        for (const std::string &s : e.hidden)
            EXPECT_EQ(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
    }
    MEM_DataFree(&balance->balance);
}
