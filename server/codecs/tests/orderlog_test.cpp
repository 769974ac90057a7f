// Order log, budget and vendor codecs: golden round trips of every code, the budget years,
// short requests and the traces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "server/codecs/gen/orderlog.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

#include "server/codecs/tests/round_trip.h"

namespace {

// Each column is a letter and a width, in wire order: 13 columns, 20+5+5+8+2+2+8+3+1+5+2+5+200 =
// 266 characters. The value maps in the test address columns by position counted from 1, so a
// column inserted here shifts the keys of those behind it.
const char *const kTermsLayout = "X20 X5 X5 X8 X2 X2 X8 X3 X1 M5 X2 X5 X200";

} // namespace

TEST(OrderLogCodecs, GoldenRoundTripOfEveryCode) {
    // Only columns 1 and 4 are filled in a request, the vendor code and the start date. Each value
    // in these maps is spelled at its column's full width, hence T() around the shorter texts.
    const std::map<int, std::string> termsRequest = {{1, T("V-ACME", 20)}, {4, "20261221"}};
    std::map<int, std::string> termsReply = termsRequest;
    // The reply starts as a copy of the request's values and adds columns 5 to 13. Column 10 is
    // the amount column: 5.5 counts hundredths in five digits, 5.5 * 100 = 550, so "00550".
    termsReply.insert({{5, "30"},
                       {6, "30"},
                       {7, "20270120"},
                       {8, "EUR"},
                       {9, "Y"},
                       {10, "00550"},
                       {11, "12"},
                       {12, T("days", 5)},
                       {13, T("terms", 200)}});
    // Key shared by most of the order codes: document number and sequence, 9 + 5 = 14 characters.
    const std::string order = N(4711, 9) + N(2, 5);
    const std::string invoice = T("V-ACME", 20) + T("INV-1", 30);
    // The log key is 1 + 14 + 3 + 15 + 100 = 133 characters. The entry key on the next line stops
    // after the copy sequence, 1 + 14 + 3 = 18, because C0526 puts its record sequence, date and
    // type behind it.
    const std::string log = "O" + order + N(7, 3) + N(123456789, 15) + T("NOTE", 100);
    const std::string entry = "O" + order + N(0, 3);

    // Each row gives the code, its codec, a setter for the request, a setter for the reply, then
    // the expected request and reply bodies. The reply setter fills in only what the reply
    // changes: fields of the request that it leaves alone still have to appear in the reply's
    // text, as V-ACME does for C0507.
    const std::vector<Trip> cases = {
        Row<C0507Message>(
            "C0507", KV_STATIC(C0507),
            [](C0507Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->start_date, "20261221");
            },
            [](C0507Message *m) {
                std::strcpy(m->f211, "30");
                std::strcpy(m->term_code, "30");
                std::strcpy(m->due_date, "20270120");
                std::strcpy(m->cu1_a, "EUR");
                std::strcpy(m->f204_s, "Y");
                // The amount has to come out as "00550" in a five-digit column, so 999.99 is the
                // largest value that its digits can show.
                m->f204_p = 5.5;
                std::strcpy(m->f212_a, "12");
                std::strcpy(m->f212_b, "days");
                std::strcpy(m->f103, "terms");
            },
            Table(kTermsLayout, termsRequest), Table(kTermsLayout, termsReply)),
        Row<C0524Message>(
            "C0524", KV_CODEC(C0524),
            [](C0524Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0524Message *m) {
                // Entries 0 to 4 become 2012 down to 2008. Entry 5 stays 0 from the start and ends
                // the list, so the reply carries 5 * 4 = 20 characters of years and not 400.
                for (int i = 0; i < 5; ++i)
                    m->budget_years[i] = 2012 - i;
            },
            // A front end's request carries the 100 years as zeros.
            order + std::string(400, '0'), order + "20122011201020092008"),
        Row<C0525Message>(
            "C0525", KV_CODEC(C0525),
            [](C0525Message *m) {
                std::strcpy(m->sequence_type, "O");
                m->doc_number = 4711;
                m->copy_order_sequence = 2;
                m->copy_sequence = 7;
                m->rec_sequence = 123456789;
                std::strcpy(m->filter, "NOTE");
                // The reply setter does not touch start, so the 5 given here is expected again in
                // the reply, between the line number and the line count.
                m->start = 5;
                m->no_lines = 10;
            },
            [](C0525Message *m) {
                m->line_number = 5;
                m->no_lines = 8;
                m->total_no_lines = 12;
                // The first four digits give the length of the line that follows: 0004 and then
                // the four characters of "log1". The text goes out behind the counters with no
                // overall length in front.
                SetData(&m->dsp, "0004log1");
            },
            log + N(0, 6) + N(5, 6) + N(10, 4) + N(0, 6),
            log + N(5, 6) + N(5, 6) + N(8, 4) + N(12, 6) + "0004log1"),
        Row<C0526Message>(
            "C0526", KV_CODEC(C0526),
            [](C0526Message *m) {
                std::strcpy(m->sequence_type, "O");
                m->doc_number = 4711;
                m->copy_order_sequence = 2;
                std::strcpy(m->type, "NT");
                // The action date is left alone on purpose. The "00000000" expected in both
                // directions is the value that the clear puts there.
                std::strcpy(m->user_data, "Call back");
            },
            [](C0526Message *m) {
                m->rec_sequence = 99;
                // On the wire system_data stands before user_data, each 2000 wide, so the text set
                // here lands in front of the one set by the request.
                std::strcpy(m->system_data, "created");
            },
            entry + N(0, 15) + "00000000" + "NT" + T("", 2000) + T("Call back", 2000),
            entry + N(99, 15) + "00000000" + "NT" + T("created", 2000) + T("Call back", 2000)),
        Row<C0527Message>(
            "C0527", KV_CODEC(C0527),
            [](C0527Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0527Message *m) {
                // Amounts travel as hundredths in 14 digits. These values need rounding: in binary
                // floating point 19.99 * 100 and 0.29 * 100 come out just below 1999 and 29, so
                // plain truncation would write 1998 and 28.
                m->covered_price = 19.99;
                m->price = 1500.75;
                m->local_price = 0.29;
                std::strcpy(m->currency, "EUR");
                m->no_lines = 2;
                SetData(&m->dsp, "0004bud1");
            },
            order + T("", 50) + N(0, 5) + Money(0, 14) + Money(0, 14) + Money(0, 14) + T("", 3) +
                N(0, 4),
            order + T("", 50) + N(0, 5) + "00000000001999" + "00000000150075" + "00000000000029" +
                "EUR" + N(2, 4) + "0004bud1"),
        Row<C0528Message>(
            "C0528", KV_CODEC(C0528),
            [](C0528Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
                m->line_number = 1;
                std::strcpy(m->budget_number, "B-2026");
                // The budget sequence is a text of 15 digits, not a number. Its leading zeros
                // belong to the value and must be given here in full.
                std::strcpy(m->budget_sequence, "000000000000042");
                m->budget_sum = 19.99;
            },
            [](C0528Message *) {},
            order + invoice + N(1, 5) + T("B-2026", 50) + "000000000000042" + "00000000001999",
            order + invoice + N(1, 5) + T("B-2026", 50) + "000000000000042" + "00000000001999"),
        Row<C0535Message>(
            "C0535", KV_CODEC(C0535), [](C0535Message *m) { m->start = 5; },
            [](C0535Message *m) {
                // The reply replaces the requested start of 5 by 1, unlike C0525, which returns it
                // unchanged. The four counters here are 7 digits wide each, where C0525 uses 6, 6,
                // 4 and 6.
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 3;
                m->total_no_lines = 12;
                SetData(&m->dsp, "0004log5");
            },
            N(0, 7) + N(5, 7) + N(0, 7) + N(0, 7),
            N(1, 7) + N(1, 7) + N(3, 7) + N(12, 7) + "0004log5"),
        Row<C0536Message>(
            "C0536", KV_CODEC(C0536),
            [](C0536Message *m) { std::strcpy(m->vendor_code, "V-ACME"); },
            [](C0536Message *m) { SetData(&m->reply, "<VENDOR>Acme</VENDOR>"); }, T("V-ACME", 20),
            T("V-ACME", 20) + "<VENDOR>Acme</VENDOR>"),
    };
    for (const Trip &c : cases)
        c.run();

    // Checks the layout string itself: a table without values must still have its full width. A
    // mistyped width would otherwise show up only as a mismatch somewhere inside the C0507 texts.
    size_t rows = 0;
    EXPECT_EQ(Table(kTermsLayout, {}, &rows).size(), 266u);
    EXPECT_EQ(rows, 13u);
}

// The years travel up to the first 0 of the array, at most its 100 entries.
TEST(OrderLogCodecs, BudgetYearsEndAtTheFirstZero) {
    // A hundred years, 2100 down to 2001, with no 0 among them. Here nothing but the array's bound
    // can stop the writer, after 100 * 4 = 400 characters.
    std::vector<int32_t> full;
    std::string fullWire;
    for (int i = 0; i < 100; ++i) {
        full.push_back(2100 - i);
        fullWire += N(2100 - i, 4);
    }
    // readBack is the number of entries expected to return, which can be less than what was set:
    // {2012, 0, 2010} writes "2012" alone and gives 1, since the 2010 lies behind the terminating
    // 0.
    struct Years {
        std::vector<int32_t> years;
        std::string wire;
        size_t readBack;
    } rows[] = {
        {{2012, 2011, 2010, 2009, 2008}, "20122011201020092008", 5},
        {{}, "", 0},
        {{2012, 0, 2010}, "2012", 1},
        {full, fullWire, 100},
    };
    for (const Years &y : rows) {
        SCOPED_TRACE(y.wire);
        auto m = std::make_unique<C0524Message>();
        IFC_IniC0524(m.get());
        m->doc_number = 4711;
        for (size_t i = 0; i < y.years.size(); ++i)
            m->budget_years[i] = y.years[i];
        Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0524(n, p, m.get());
        // The sequence was not set, so five digits of 0 stand between the document number and the
        // first year.
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), N(4711, 9) + N(0, 5) + y.wire);

        // A front end reads the years until the data ends; the serving side reads none.
        Received r(w.text(n));
        auto back = std::make_unique<C0524Message>();
        IFC_IniC0524(back.get());
        int32_t left = r.size;
        char *q = r.bytes.get();
        // The last argument 1 selects the front end's side. With 0 left afterwards, the end of the
        // data is what ended the list, as no count of years travels with it.
        EXPECT_EQ(CDC_Get(left, q, CDC_DescC0524, back.get(), 1), 0);
        EXPECT_EQ(left, 0);
        for (size_t i = 0; i < y.readBack; ++i)
            EXPECT_EQ(back->budget_years[i], y.years[i]);
        // With all 100 entries in use there is no terminating 0, and index 100 would lie outside
        // the array.
        if (y.readBack < 100) {
            EXPECT_EQ(back->budget_years[y.readBack], 0);
        }
        // The same bytes read by the server's entry point: the document number arrives while the
        // years stay at the 0 of the clear, even where the wire holds some.
        auto srv = std::make_unique<C0524Message>();
        IFC_IniC0524(srv.get());
        left = r.size;
        q = r.bytes.get();
        IFC_GetC0524(left, q, srv.get());
        EXPECT_EQ(srv->doc_number, 4711);
        EXPECT_EQ(srv->budget_years[0], 0);
    }
    // A reply that ends inside a year reads the whole years only.
    Received r(HeaderWire("C0524") + N(4711, 9) + N(2, 5) + "2012201");
    auto back = std::make_unique<C0524Message>();
    IFC_IniC0524(back.get());
    int32_t left = r.size;
    char *q = r.bytes.get();
    CDC_Get(left, q, CDC_DescC0524, back.get(), 1);
    EXPECT_EQ(back->budget_years[0], 2012);
    EXPECT_EQ(back->budget_years[1], 0);
    EXPECT_EQ(left, 3);
}

TEST(OrderLogCodecs, ShortRequestsOverLongValuesAndClears) {
    // The entry's clear leaves "00000000" (no action date); a cut request reads what arrived.
    struct Cut {
        // The body ends where the request is cut; the other members are the texts expected after
        // the read. The empty body shows that the read replaces the "00000000" of the clear by an
        // empty date, and the second row that four of eight date digits are kept as "2026".
        std::string body;
        const char *date;
        const char *system;
        const char *user;
    } cuts[] = {
        {"", "", "", ""},
        {"O" + N(4711, 9) + N(2, 5) + N(0, 3) + N(5, 15) + "2026", "2026", "", ""},
        {"O" + N(4711, 9) + N(2, 5) + N(0, 3) + N(5, 15) + "20261221NTsys", "20261221", "sys", ""},
    };
    for (const Cut &c : cuts) {
        auto m = std::make_unique<C0526Message>();
        IFC_IniC0526(m.get());
        EXPECT_STREQ(m->action_date, "00000000");
        Received r(HeaderWire("C0526") + c.body);
        int32_t left = r.size;
        char *q = r.bytes.get();
        IFC_GetC0526(left, q, m.get());
        EXPECT_EQ(left, 0);
        EXPECT_STREQ(m->action_date, c.date);
        EXPECT_STREQ(m->system_data, c.system);
        EXPECT_STREQ(m->user_data, c.user);
    }
    // A budget sum cut short reads 0.0.
    auto t = std::make_unique<C0528Message>();
    IFC_IniC0528(t.get());
    // The zeros fill the 14 + 50 + 5 + 50 + 15 = 134 characters before the sum, which then gets 13
    // of its 14 digits. Taken as they are, they would give 1.99; the reader yields 0.0 and still
    // uses them up, so nothing is left.
    Received r(HeaderWire("C0528") + std::string(14 + 50 + 5 + 50 + 15, '0') + "0000000000199");
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_GetC0528(left, q, t.get());
    EXPECT_EQ(t->budget_sum, 0.0);
    EXPECT_EQ(left, 0);

    // Over-long texts are cut to their widths.
    auto m = std::make_unique<C0526Message>();
    IFC_IniC0526(m.get());
    // The text fills the whole width of 2000, so no blank may be added and no character lost at
    // its end.
    std::string user(2000, 'u');
    std::memcpy(m->user_data, user.c_str(), 2000);
    std::strcpy(m->type, "NT");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0526(n, p, m.get());
    // 18 characters of entry key, 15 of record sequence, 8 of date, 2 of type and two texts of
    // 2000 make 4043. The user's text therefore starts at 4043 - 2000 = 2043.
    EXPECT_EQ(n, IFC_HDR_LEN + 4043);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 2043), user);
}

TEST(OrderLogCodecs, Traces) {
    auto years = std::make_unique<C0524Message>();
    IFC_IniC0524(years.get());
    years->doc_number = 4711;
    years->sequence = 2;
    years->budget_years[0] = 2012;
    auto sum = std::make_unique<C0528Message>();
    IFC_IniC0528(sum.get());
    sum->budget_sum = 19.99;
    auto dated = std::make_unique<C0535Message>();
    IFC_IniC0535(dated.get());
    dated->start = 77;
    auto vendor = std::make_unique<C0536Message>();
    IFC_IniC0536(vendor.get());
    std::strcpy(vendor->vendor_code, "HIDDEN");
    // This one is the codec's static structure, not a heap object like the others: the test does
    // not own it, and what is stored here remains for later users.
    C0507Message *terms = IFC_GetReqC0507();
    std::strcpy(terms->vendor_code, "HIDDEN");
    // The trace is taken while the table below is built, so the messages must be filled before it.
    // Values in hidden are the ones set above, which makes a newly printed field fail the test.
    struct Expect {
        std::string trace;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {Trace([&] { IFC_DispC0524(years.get()); }),
         {"doc_number .........4711\n", "sequence ...........2\n"},
         {"2012"}},
        {Trace([&] { IFC_DispC0528(sum.get()); }), {"budget_sum .........19.99\n"}, {}},
        {Trace([&] { IFC_DispC0535(dated.get()); }), {"service ............"}, {"77"}},
        {Trace([&] { IFC_DispC0536(vendor.get()); }), {"library ............"}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0507(terms); }), {"user_password ......**********\n"}, {"HIDDEN"}},
    };
    for (const Expect &e : rows) {
        for (const std::string &s : e.shown)
            EXPECT_NE(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
        for (const std::string &s : e.hidden)
            EXPECT_EQ(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
    }
    // No write runs in this test to release the two data areas, so they are freed by hand before
    // the structures go.
    MEM_DataFree(&dated->dsp);
    MEM_DataFree(&vendor->reply);
}
