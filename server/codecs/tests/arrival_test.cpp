// Arrival and invoice codecs: golden round trips of every code, the split of the arrivals
// reply, invoice money, short requests and the traces.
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

#include "server/codecs/gen/arrival.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

#include "server/codecs/tests/round_trip.h"

namespace {

const char *const kHeaderLayout = "X20 X30 X30 X150 X3 X3 X1 X3 X12 M14*7 X8 X8 X8 X60 N4 X8 X30 "
                                  "M14 X1 X5 M14 X1 X40 X20 X20";
const char *const kTotalsLayout = "X20 X30 X1 M14 X1 M14";
const char *const kLineLayout = "X1*5 N9 N5 X20 X30 N5 X5 X1 M14*4 X5 M14 X1 X3 N5 X200 X8 X8 X1 "
                                "X200 X1 X3 X3 X3 X12 X8 X8 X8 X20";

std::string ArrivalsFixed(int start, int bibLines) {
    return N(4711, 9) + N(2, 5) + N(start, 3) + " " + N(5, 5) + N(2, 5) + N(3, 4) + N(bibLines, 4);
}

} // namespace

TEST(ArrivalCodecs, GoldenRoundTripOfEveryCode) {
    const std::string invoice = T("V-ACME", 20) + T("INV-1", 30);
    const std::map<int, std::string> named = {{1, T("V-ACME", 20)}, {2, T("INV-1", 30)}};
    std::map<int, std::string> header = named;
    header.insert({{4, T("Acme Books", 150)},
                   {8, "USD"},
                   {15, "00000000150075"},
                   {16, "00000000113022"},
                   {21, "0012"},
                   {31, T("end", 20)}});
    std::map<int, std::string> totals = named;
    totals.insert({{3, "D"}, {4, "00000000015075"}, {5, "D"}, {6, "00000000015075"}});
    const std::map<int, std::string> lineRequest = {
        {6, N(4711, 9)},        {7, N(2, 5)},         {8, T("V-ACME", 20)},
        {9, T("INV-1", 30)},    {10, N(1, 5)},        {13, "00000000001999"},
        {15, "00000000000029"}, {22, T("note", 200)}, {35, T("client", 20)}};
    std::map<int, std::string> lineReply = lineRequest;
    lineReply.insert({{4, "Y"}, {5, "N"}, {16, "00000000000022"}, {20, "USD"}});
    const std::string bib = "0009Title0010Author0008Year";
    const std::string arrivals = "0014arrival 010014arrival 02";

    const std::vector<Trip> cases = {
        Row<C0510Message>(
            "C0510", KV_CODEC(C0510),
            [](C0510Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
                std::strcpy(m->create_invoice, "N");
                std::strcpy(m->reserved_code, "R1");
            },
            [](C0510Message *m) {
                std::strcpy(m->invoice_exists, "N");
                std::strcpy(m->spare_flag_1, "N");
                std::strcpy(m->spare_flag_2, "N");
            },
            invoice + " N" + T("R1", 20) + "   " + T("", 2000) + T("", 200),
            invoice + "NN" + T("R1", 20) + "NN " + T("", 2000) + T("", 200)),
        Row<C0511Message>(
            "C0511", KV_STATIC(C0511),
            [](C0511Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
            },
            [](C0511Message *m) {
                std::strcpy(m->vendor_name, "Acme Books");
                std::strcpy(m->f104, "USD");
                m->f110 = 1500.75;
                m->local_total = 1130.22;
                m->f115 = 12;
                std::strcpy(m->f124, "end");
            },
            Table(kHeaderLayout, named), Table(kHeaderLayout, header)),
        Row<C0512Message>(
            "C0512", KV_STATIC(C0512),
            [](C0512Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
            },
            [](C0512Message *m) {
                std::strcpy(m->invoice_total_marker, "D");
                m->invoice_total = 150.75;
                std::strcpy(m->lines_total_marker, "D");
                m->lines_total = 150.75;
            },
            Table(kTotalsLayout, named), Table(kTotalsLayout, totals)),
        Row<C0513Message>(
            "C0513", KV_STATIC(C0513),
            [](C0513Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
                m->line_number = 1;
                m->line_201 = 19.99;
                m->line_203 = 0.29;
                std::strcpy(m->line_205, "note");
                std::strcpy(m->extra_35, "client");
            },
            [](C0513Message *m) {
                std::strcpy(m->check_4, "Y");
                std::strcpy(m->check_5, "N");
                m->line_206 = 0.22;
                std::strcpy(m->currency, "USD");
            },
            Table(kLineLayout, lineRequest), Table(kLineLayout, lineReply)),
        Row<C0514Message>(
            "C0514", KV_CODEC(C0514),
            [](C0514Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [&](C0514Message *m) {
                m->start = 1;
                m->no_units = 5;
                m->no_units_arrived = 2;
                m->no_lines = 3;
                m->no_lines_bib = 3;
                SetData(&m->bibdata, bib);
                SetData(&m->arrival_list, arrivals);
            },
            N(4711, 9) + N(2, 5) + N(0, 3) + " " + N(0, 5) + N(0, 5) + N(0, 4) + N(0, 4),
            ArrivalsFixed(1, 3) + bib + arrivals),
        Row<C0515Message>(
            "C0515", KV_CODEC(C0515),
            [](C0515Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
                m->line_number = 1;
                m->no_units_arrived = 2;
                std::strcpy(m->shipment_date, "20261201");
                std::strcpy(m->arrival_date, "20261221");
                std::strcpy(m->arrival_note, "two copies");
                m->print_id = 1;
                std::strcpy(m->reserved_text, "keep");
            },
            [](C0515Message *m) {
                std::strcpy(m->prtfile, "/tmp/print/a.prt");
                std::strcpy(m->complete, "N");
            },
            N(4711, 9) + N(2, 5) + N(1, 3) + N(2, 5) + "20261201" + "20261221" +
                T("two copies", 60) + N(1, 2) + T("keep", 100) + T("", 100) + " ",
            N(4711, 9) + N(2, 5) + N(1, 3) + N(2, 5) + "20261201" + "20261221" +
                T("two copies", 60) + N(1, 2) + T("keep", 100) + T("/tmp/print/a.prt", 100) + "N"),
        Row<C0518Message>(
            "C0518", KV_CODEC(C0518),
            [](C0518Message *m) {
                m->reserved_number = 7;
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0518Message *m) {
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 2;
                m->total_no_lines = 2;
                SetData(&m->dsp, "0003one0003two");
            },
            T("", 50) + N(7, 5) + N(4711, 9) + N(2, 5) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6),
            T("", 50) + N(7, 5) + N(4711, 9) + N(2, 5) + N(1, 6) + N(1, 6) + N(2, 4) + N(2, 6) +
                "0003one0003two"),
        Row<C0523Message>(
            "C0523", KV_CODEC(C0523),
            [](C0523Message *m) {
                m->print_id = 3;
                m->doc_number = 4711;
                m->ord_sequence = 2;
                m->arr_sequence = 1;
            },
            [](C0523Message *m) { std::strcpy(m->file_name, "/tmp/print/slip.prt"); },
            N(3, 2) + T("", 200) + N(4711, 9) + N(2, 5) + N(1, 3),
            N(3, 2) + T("/tmp/print/slip.prt", 100) + T("", 100) + N(4711, 9) + N(2, 5) + N(1, 3)),
        Row<C0529Message>(
            "C0529", KV_CODEC(C0529),
            [](C0529Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
                std::strcpy(m->new_invoice_number, "INV-2");
            },
            [](C0529Message *) {}, invoice + T("INV-2", 30), invoice + T("INV-2", 30)),
        Row<C0533Message>(
            "C0533", KV_CODEC(C0533),
            [](C0533Message *m) {
                m->budget_number = 12;
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
                m->line_number = 1;
            },
            [](C0533Message *m) {
                m->no_messages = 2;
                SetData(&m->messages, "0004msg10004msg2");
            },
            N(12, 4) + invoice + N(1, 5) + N(0, 4),
            N(12, 4) + invoice + N(1, 5) + N(2, 4) + "0004msg10004msg2"),
        Row<C0537Message>(
            "C0537", KV_CODEC(C0537),
            [](C0537Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
            },
            [](C0537Message *m) {
                m->invoice_total = 1500.75;
                std::strcpy(m->invoice_total_marker, "D");
                std::strcpy(m->lines_total_marker, "D");
            },
            invoice + Money(0, 14) + " " + Money(0, 14) + " " + N(0, 4),
            invoice + "00000000150075" + "D" + Money(0, 14) + "D" + N(0, 4)),
    };
    for (const Trip &c : cases)
        c.run();

    size_t rows = 0;
    EXPECT_EQ(Table(kHeaderLayout, {}, &rows).size(), 591u);
    EXPECT_EQ(rows, 31u);
    EXPECT_EQ(Table(kTotalsLayout, {}, &rows).size(), 80u);
    EXPECT_EQ(rows, 6u);
    EXPECT_EQ(Table(kLineLayout, {}, &rows).size(), 647u);
    EXPECT_EQ(rows, 35u);
}

// The front end divides the arrivals reply after the no_lines_bib-th bibliographic line.
TEST(ArrivalCodecs, ArrivalsReplySplitsAfterTheBibliographicLines) {
    struct Split {
        int bibLines;
        std::string rest; // after the fixed part
        std::string bib;  // expected bibdata
        std::string list; // expected arrival list
    } rows[] = {
        {3, "0009Title0010Author0008Year0006a10006a2", "0009Title0010Author0008Year",
         "0006a10006a2"},
        {1, "0009Title0010Author0008Year", "0009Title", "0010Author0008Year"},
        {0, "0006a1", "", "0006a1"},
        {2, "0009Title0010Author", "0009Title0010Author", ""},
        {3, "0009Title0010Author", "0009Title0010Author", ""}, // fewer lines than counted
        {1, "0014abc", "0014abc", ""},                         // a line cut by the end
        {4, "0009Title00", "0009Title", "00"},                 // no whole length left
        {2, "0002xy0006a1", "", "0002xy0006a1"},               // a length below 4 ends them
        {2, "", "", ""},
    };
    for (const Split &s : rows) {
        SCOPED_TRACE(s.rest);
        Received r(HeaderWire("C0514") + ArrivalsFixed(1, s.bibLines) + s.rest);
        auto m = std::make_unique<C0514Message>();
        IFC_IniC0514(m.get());
        EXPECT_EQ(m->bibdata.size, 2000u);
        EXPECT_EQ(m->arrival_list.size, 48000u);
        int32_t left = r.size;
        char *q = r.bytes.get();
        EXPECT_EQ(CDC_Get(left, q, CDC_DescC0514, m.get(), 1), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m->no_lines_bib, s.bibLines);
        EXPECT_EQ(m->no_units_arrived, 2);
        EXPECT_EQ(std::string(m->bibdata.data, m->bibdata.length), s.bib);
        EXPECT_EQ(std::string(m->arrival_list.data, m->arrival_list.length), s.list);
        EXPECT_EQ(m->bibdata.data[m->bibdata.length], '\0');
        MEM_DataFree(&m->bibdata);
        MEM_DataFree(&m->arrival_list);
    }
    // The serving side reads the request's three fields only.
    Received r(HeaderWire("C0514") + ArrivalsFixed(0, 3) + "0005Title");
    auto m = std::make_unique<C0514Message>();
    IFC_IniC0514(m.get());
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_GetC0514(left, q, m.get());
    EXPECT_EQ(left, 19 + 9); // the reply fields and the data stay unread
    EXPECT_EQ(m->no_lines_bib, 0);
    EXPECT_EQ(m->bibdata.length, 0u);
    MEM_DataFree(&m->bibdata);
    MEM_DataFree(&m->arrival_list);
}

TEST(ArrivalCodecs, InvoiceMoneyAndRepliesWhateverWasSent) {
    struct Amount {
        double value;
        std::string wire;
    } rows[] = {{0.29, "00000000000029"},
                {19.99, "00000000001999"},
                {1500.75, "00000000150075"},
                {-150.75, "00000000015075"},
                {123456789012.34, "12345678901234"}};
    for (const Amount &a : rows) {
        SCOPED_TRACE(a.value);
        auto m = std::make_unique<C0537Message>();
        IFC_IniC0537(m.get());
        m->invoice_total = a.value;
        m->lines_total = a.value;
        Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0537(n, p, m.get());
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 50), a.wire + " " + a.wire + " " + N(0, 4));
        // The invoice line's money rows carry the same digits.
        C0513Message *line = IFC_GetReqC0513();
        IFC_IniC0513(line);
        line->line_201 = a.value;
        n = 0;
        p = w.begin();
        IFC_PutC0513(n, p, line);
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 80, 14), a.wire);
    }

    // The arrival slip's reply carries 100 blanks after file_name, whatever was sent.
    auto slip = std::make_unique<C0523Message>();
    IFC_IniC0523(slip.get());
    Received r(HeaderWire("C0523") + N(3, 2) + std::string(200, 'x') + N(4711, 9) + N(2, 5) +
               N(1, 3));
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_GetC0523(left, q, slip.get());
    EXPECT_EQ(left, 0);
    EXPECT_EQ(slip->doc_number, 4711);
    EXPECT_EQ(slip->arr_sequence, 1);
    EXPECT_STREQ(slip->file_name, "");
    std::strcpy(slip->file_name, "/tmp/print/slip.prt");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0523(n, p, slip.get());
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 2, 200), T("/tmp/print/slip.prt", 100) + T("", 100));
}

TEST(ArrivalCodecs, ShortRequestsAndOverLongValues) {
    // The invoice line cut inside row 13: the money rows read 0.0, later texts empty.
    C0513Message *s = IFC_GetReqC0513();
    std::strcpy(s->extra_35, "old");
    s->line_209 = 3.5;
    std::string body = Table(kLineLayout, {{6, N(4711, 9)}, {13, "00000000001999"}}).substr(0, 90);
    Received r(HeaderWire("C0513") + body);
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_IniC0513(s);
    IFC_GetC0513(left, q, s);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(s->doc_number, 4711);
    EXPECT_EQ(s->line_201, 0.0);
    EXPECT_EQ(s->line_209, 0.0);
    EXPECT_STREQ(s->extra_35, "");

    struct Cut {
        std::string body;
        int32_t sequence;
        const char *note;
    } cuts[] = {
        {"", 0, ""},
        {N(4711, 9) + "00", 0, ""},
        {N(4711, 9) + N(2, 5) + N(1, 3) + N(2, 5) + "20261201" + "20261221" + "two", 2, "two"},
    };
    for (const Cut &c : cuts) {
        auto m = std::make_unique<C0515Message>();
        IFC_IniC0515(m.get());
        Received in(HeaderWire("C0515") + c.body);
        left = in.size;
        q = in.bytes.get();
        IFC_GetC0515(left, q, m.get());
        EXPECT_EQ(m->sequence, c.sequence);
        EXPECT_STREQ(m->arrival_note, c.note);
        EXPECT_EQ(m->print_id, 0);
        EXPECT_STREQ(m->complete, "");
    }

    auto m = std::make_unique<C0529Message>();
    IFC_IniC0529(m.get());
    std::string number(30, '9');
    std::memcpy(m->new_invoice_number, number.c_str(), 30);
    std::strcpy(m->vendor_code, "V-ACME");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0529(n, p, m.get());
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), T("V-ACME", 20) + T("", 30) + number);
}

TEST(ArrivalCodecs, Traces) {
    auto check = std::make_unique<C0510Message>();
    IFC_IniC0510(check.get());
    std::strcpy(check->vendor_code, "V-ACME");
    auto totals = std::make_unique<C0537Message>();
    IFC_IniC0537(totals.get());
    totals->invoice_total = 1500.75;
    auto arrivals = std::make_unique<C0514Message>();
    IFC_IniC0514(arrivals.get());
    arrivals->doc_number = 4711;
    auto lines = std::make_unique<C0518Message>();
    IFC_IniC0518(lines.get());
    std::strcpy(lines->vendor_code, "HIDDEN");
    auto budget = std::make_unique<C0533Message>();
    IFC_IniC0533(budget.get());
    std::strcpy(budget->vendor_code, "HIDDEN");
    C0511Message *header = IFC_GetReqC0511();
    std::strcpy(header->vendor_code, "HIDDEN");
    C0512Message *sums = IFC_GetReqC0512();
    std::strcpy(sums->vendor_code, "HIDDEN");
    C0513Message *line = IFC_GetReqC0513();
    std::strcpy(line->vendor_code, "HIDDEN");
    struct Expect {
        std::string trace;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {Trace([&] { IFC_DispC0510(check.get()); }),
         {"vendor_code ........V-ACME\n", "invoice_info ......."},
         {}},
        {Trace([&] { IFC_DispC0537(totals.get()); }), {"invoice_total ......1500.75\n"}, {}},
        {Trace([&] { IFC_DispC0514(arrivals.get()); }),
         {"service ............"},
         {"4711", "bibdata"}},
        {Trace([&] { IFC_DispC0518(lines.get()); }), {"action ............."}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0533(budget.get()); }), {"library ............"}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0511(header); }), {"user_name .........."}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0512(sums); }), {"error_text ........."}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0513(line); }), {"user_password ......**********\n"}, {"HIDDEN"}},
    };
    for (const Expect &e : rows) {
        for (const std::string &s : e.shown)
            EXPECT_NE(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
        for (const std::string &s : e.hidden)
            EXPECT_EQ(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
    }
    MEM_DataFree(&arrivals->bibdata);
    MEM_DataFree(&arrivals->arrival_list);
    MEM_DataFree(&lines->dsp);
    MEM_DataFree(&budget->messages);
}
