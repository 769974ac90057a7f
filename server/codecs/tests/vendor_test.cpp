// Vendor, memo and value-list codecs: golden round trips of every code, short and over-long
// requests, the fixed-field tables and the traces.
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

#include "server/codecs/gen/vendor.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

#include "server/codecs/tests/round_trip.h"

namespace {

// C0104's own operations take the flag; here they run with flag 0 and the front end writes and
// reads through the engine, as for the other codes of this file.
const Ops<C0104Message> kC0104 = PlainOps<C0104Message>(
    IFC_IniC0104, +[](int32_t &n, char *&p, C0104Message *m) { return IFC_GetC0104(n, p, m, 0); },
    +[](int32_t &n, char *&p, C0104Message *m) { return IFC_PutC0104(n, p, m, 0); },
    &CDC_DescC0104, true);

// The vendor record's table as the vendor record lays it out, and one address block.
const char *const kVendorLayout = "X20 X35 X3 X20 X40 X1 X150 X200*5 X10 X20 X200 X1 M5 X2*5 N3*5 "
                                  "X15 X15 X50 X8 X8 X2 X3 X3*4 X2 N2*3 X5*3 X5 X10 X1 X20";
// A block has 14 fields and 5 * 100 + 20 + 20 + 60 + 60 + 50 + 50 + 20 + 50 + 200 = 1030
// characters. The blank at the end is needed: it separates the last field from the first of the
// next block when the blocks are joined.
const char *const kAddressBlock = "X100*5 X20 X20 X60 X60 X50 X50 X20 X50 X200 ";

// Five blocks give 70 rows and 5150 characters. Rows count from 1, so the second address starts at
// row 15 and the last field of the fifth is row 70.
std::string AddressLayout() {
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += kAddressBlock;
    return s;
}

// The whole list is built, 500 entries of 5 characters, with blanks for each index not in the map.
// Indexes count from 0 like the record's array, unlike the rows of Table, which count from 1.
std::string Subs(const std::map<int, std::string> &set) {
    std::string s;
    for (int i = 0; i < 500; ++i)
        s += T(set.count(i) ? set.at(i) : "", 5);
    return s;
}

} // namespace

TEST(VendorCodecs, GoldenRoundTripOfEveryCode) {
    // Each item is a four-digit length and its text, so this string holds two items, which is the
    // count the handler sets beside it.
    const std::string list = "0005Heads0004ACME";
    const std::vector<Trip> cases = {
        Row<C0104Message>(
            "C0104", kC0104,
            [](C0104Message *m) {
                std::strcpy(m->longname, "SUB-LIBRARY");
                std::strcpy(m->field_data, "MAIN");
                m->start = 1;
            },
            [](C0104Message *m) {
                // The request already has places for these reply fields, blank for the two texts
                // and 0000 for the count, so request and reply keep the same offsets up to the
                // list.
                std::strcpy(m->have_more, "Y");
                std::strcpy(m->window_size, "2");
                m->no_lines = 3;
                SetData(&m->boxdsp, "0004MAIN0003LAW0003MED");
            },
            T("SUB-LIBRARY", 40) + T("MAIN", 100) + N(1, 4) + "  " + N(0, 4),
            T("SUB-LIBRARY", 40) + T("MAIN", 100) + N(1, 4) + "Y2" + N(3, 4) +
                "0004MAIN0003LAW0003MED"),
        Row<C0113Message>(
            "C0113", KV_CODEC(C0113),
            [](C0113Message *m) {
                std::strcpy(m->list_flag, "Y");
                std::strcpy(m->list_start, "ACME");
                std::strcpy(m->filter_sub_library, "MAIN");
                std::strcpy(m->filter_currency, "EUR");
                std::strcpy(m->filter_104, "ACTIVE");
            },
            [&](C0113Message *m) {
                // The handler overwrites a flag that the request sent as "Y". The reply must show
                // the new value, while the start and filter fields come back as they were read.
                std::strcpy(m->list_flag, "N");
                std::strcpy(m->have_more, "N");
                m->no_lines = 2;
                SetData(&m->dsp, list);
            },
            "Y" + T("ACME", 20) + T("MAIN", 5) + "EUR" + T("ACTIVE", 200) + " " + N(0, 3),
            "N" + T("ACME", 20) + T("MAIN", 5) + "EUR" + T("ACTIVE", 200) + "N" + N(2, 3) + list),
        Row<C0114Message>(
            "C0114", KV_STATIC(C0114),
            [](C0114Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->f102, "Acme Books");
                // Money travels as hundredths without a decimal point, so 19.99 becomes "01999" in
                // the five places of row 17.
                m->f204_p = 19.99;
                m->f206_b = 30;
                m->f212_a = 12;
                // The last row is filled on purpose: a wrong width anywhere before it would move
                // this text.
                std::strcpy(m->extra_49, "LAST-ROW");
            },
            [](C0114Message *m) { std::strcpy(m->f003, "20261221"); },
            Table(kVendorLayout, {{1, T("V-ACME", 20)},
                                  {7, T("Acme Books", 150)},
                                  {17, "01999"},
                                  {23, "030"},
                                  {40, "12"},
                                  {49, T("LAST-ROW", 20)}}),
            Table(kVendorLayout, {{1, T("V-ACME", 20)},
                                  {7, T("Acme Books", 150)},
                                  {17, "01999"},
                                  {23, "030"},
                                  {32, "20261221"},
                                  {40, "12"},
                                  {49, T("LAST-ROW", 20)}})),
        Row<C0132Message>(
            "C0132", KV_CODEC(C0132),
            [](C0132Message *m) { std::strcpy(m->vendor_code, "V-ACME"); },
            [](C0132Message *m) {
                std::strcpy(m->term_code, "30");
                m->term_value = 14;
            },
            T("V-ACME", 20) + "  " + N(0, 3), T("V-ACME", 20) + "30" + N(14, 3)),
        Row<C0133Message>(
            "C0133", KV_CODEC(C0133),
            [](C0133Message *m) {
                // Only the number and the sequence are set, so the four page fields travel as
                // zeros in the request, 6 + 6 + 4 + 6 digits; the handler fills them for the
                // reply.
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0133Message *m) {
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 2;
                m->total_no_lines = 2;
                SetData(&m->listdsp, "0003abc0003def");
            },
            N(4711, 9) + N(2, 3) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6),
            N(4711, 9) + N(2, 3) + N(1, 6) + N(1, 6) + N(2, 4) + N(2, 6) + "0003abc0003def"),
        Row<C0134Message>(
            "C0134", KV_STATIC(C0134),
            [](C0134Message *m) {
                m->doc_number = 4711;
                m->sequence = 3;
                // The request sets dtn and the handler dtm. They are neighbours of eight
                // characters each, so an exchange of the two would show in the request, where the
                // second is blank.
                std::strcpy(m->dtn, "20261221");
                std::strcpy(m->usr, "CLERK");
                std::strcpy(m->txt, "Call the vendor");
            },
            [](C0134Message *m) { std::strcpy(m->dtm, "20261222"); },
            N(4711, 9) + N(3, 3) + "20261221" + T("", 8) + T("CLERK", 10) + T("", 10) +
                T("Call the vendor", 200),
            N(4711, 9) + N(3, 3) + "20261221" + "20261222" + T("CLERK", 10) + T("", 10) +
                T("Call the vendor", 200)),
        Row<C0137Message>(
            "C0137", KV_CODEC(C0137),
            [](C0137Message *m) {
                // The two day counts differ, so reading or writing them in the wrong order would
                // fail.
                m->days_back = 7;
                m->days_ahead = 14;
                std::strcpy(m->department, "ACQ");
            },
            [](C0137Message *m) {
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 1;
                m->total_no_lines = 1;
                SetData(&m->listdsp, "0004memo");
            },
            N(7, 3) + N(14, 3) + T("ACQ", 10) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6),
            N(7, 3) + N(14, 3) + T("ACQ", 10) + N(1, 6) + N(1, 6) + N(1, 4) + N(1, 6) + "0004memo"),
        Row<C0143Message>(
            "C0143", KV_STATIC(C0143),
            [](C0143Message *m) {
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->copy_vendor_code, "V-OLD");
                std::strcpy(m->spare_flag, "X");
                m->vdr_link = 777; // the address record's number never travels
                std::strcpy(m->f311_a, "Main street 1");
                // The first and last fields of the first block and the last of the fifth are set,
                // rows 1, 14 and 70; the handler then adds row 15, the first of the second block.
                // Together they pin the block borders.
                std::strcpy(m->f311_n, "note");
                std::strcpy(m->f315_n, "last");
            },
            [](C0143Message *m) { std::strcpy(m->f312_a, "PO Box 5"); },
            T("V-ACME", 20) + T("V-OLD", 20) + "X" +
                Table(AddressLayout(),
                      {{1, T("Main street 1", 100)}, {14, T("note", 200)}, {70, T("last", 200)}}),
            T("V-ACME", 20) + T("V-OLD", 20) + "X" +
                Table(AddressLayout(), {{1, T("Main street 1", 100)},
                                        {14, T("note", 200)},
                                        {15, T("PO Box 5", 100)},
                                        {70, T("last", 200)}})),
        Row<C0145Message>(
            "C0145", KV_CODEC(C0145),
            [](C0145Message *m) {
                std::strcpy(m->key_type, "Z70");
                std::strcpy(m->key_text, "V-ACME");
                std::strcpy(m->sub_library[0], "MAIN");
                std::strcpy(m->sub_library[1], "LAW");
                // Entry 499 is the last of the list and ends the body: 5 + 50 + 499 * 5 puts it at
                // offset 2550 of 2555.
                std::strcpy(m->sub_library[499], "END");
            },
            [](C0145Message *m) { std::strcpy(m->sub_library[2], "MED"); },
            T("Z70", 5) + T("V-ACME", 50) + Subs({{0, "MAIN"}, {1, "LAW"}, {499, "END"}}),
            T("Z70", 5) + T("V-ACME", 50) +
                Subs({{0, "MAIN"}, {1, "LAW"}, {2, "MED"}, {499, "END"}})),
    };
    for (const Trip &c : cases)
        c.run();
}

TEST(VendorCodecs, TableSizesAndRowsThatDoNotTravel) {
    // Table reports the number of rows through its last argument, so one call checks both the
    // width and the row count of a layout text that was written by hand.
    size_t rows = 0;
    EXPECT_EQ(Table(kVendorLayout, {}, &rows).size(), 1702u);
    EXPECT_EQ(rows, 49u);
    EXPECT_EQ(Table(AddressLayout(), {}, &rows).size(), 5150u);
    EXPECT_EQ(rows, 70u);

    // The vendor table as the handler maps it: 49 rows, the money row with its field.
    const FixedField *vendor = IFC_GetFixC0114();
    int n = 0;
    // The end of the table is a row with a null value. A null ref does not end it: the last of the
    // 49 rows has none and still counts.
    while (vendor[n].value != nullptr)
        ++n;
    EXPECT_EQ(n, 49);
    // The table is indexed from 0, so index 16 is row 17 of the layout, the only money field.
    EXPECT_EQ(vendor[16].kind, 'M');
    EXPECT_STREQ(vendor[16].ref, "204$p");
    EXPECT_EQ(vendor[0].control_id, 32);
    EXPECT_EQ(vendor[48].ref, nullptr);

    // The address table: 71 rows, the first the record's number, which neither the read nor
    // the write touches.
    const FixedField *addr = IFC_GetFixC0143();
    n = 0;
    while (addr[n].value != nullptr)
        ++n;
    ASSERT_EQ(n, 71);
    EXPECT_STREQ(addr[0].ref, "VDR$L");
    EXPECT_EQ(addr[0].kind, 'N');
    EXPECT_STREQ(addr[1].ref, "311$a");
    EXPECT_STREQ(addr[70].ref, "315$n");
    C0143Message *s = IFC_GetReqC0143();
    IFC_IniC0143(s);
    s->vdr_link = 4242;
    // The 21 nines after the vendor code cover the copied code and the spare flag, 20 + 1, and the
    // rest cover the 70 address fields. If the read took a number for row 0, vdr_link would change
    // and all later fields would shift.
    std::string wire = HeaderWire("C0143") + T("V-ACME", 20) + std::string(21 + 5150, '9');
    Received r(wire);
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_GetC0143(left, q, s);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(s->vdr_link, 4242);
    // The last field comes out full, so no row before it took too many or too few characters, and
    // its current length in the table equals its width.
    EXPECT_EQ(std::strlen(s->f315_n), 200u);
    EXPECT_EQ(addr[70].length, 200);
    Wire w;
    int32_t out = 0;
    char *p = w.begin();
    IFC_PutC0143(out, p, s);
    // The 41 are the two vendor codes and the flag, 20 + 20 + 1. A size of exactly this leaves no
    // room for the record's number.
    EXPECT_EQ(out, IFC_HDR_LEN + 41 + 5150);
    EXPECT_EQ(w.text(out).find("4242"), std::string::npos);
}

TEST(VendorCodecs, ShortRequestsReadEmptyAndZero) {
    // The vendor record cut inside row 5: the rest empty or 0; the current lengths say so
    // (money rows count their width whatever they read).
    C0114Message *v = IFC_GetReqC0114();
    // Old values are planted in fields behind the cut; they have to be gone after the clear and
    // the read, or data of an earlier request would show up in this one.
    std::strcpy(v->f108, "left from before");
    v->f206_b = 99;
    // The first four fields take 20 + 35 + 3 + 20 = 78 characters, so a cut at 100 falls 22
    // characters into the fifth field.
    std::string full =
        T("V-ACME", 20) + T("Short name", 35) + "ENG" + T("Acme", 20) + T("Acme", 40);
    std::string wire = HeaderWire("C0114") + full.substr(0, 100);
    Received r(wire);
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_IniC0114(v);
    IFC_GetC0114(left, q, v);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(v->vendor_code, "V-ACME");
    EXPECT_STREQ(v->f220, "Acme"); // 22 of its 40 characters arrived
    EXPECT_STREQ(v->f108, "");
    EXPECT_EQ(v->f206_b, 0);
    EXPECT_EQ(v->f204_p, 0.0);
    // The table's length entries describe the record just read. They count text without its
    // trailing blanks, 6 for "V-ACME", and are 0 for a text or number that did not arrive, but
    // stay 5 for the money row.
    const FixedField *t = IFC_GetFixC0114();
    EXPECT_EQ(t[0].length, 6);
    EXPECT_EQ(t[14].length, 0);
    EXPECT_EQ(t[16].length, 5);
    EXPECT_EQ(t[22].length, 0);

    // Cuts inside plain fields: texts keep what arrived, numbers read 0 and consume nothing.
    struct Cut {
        std::string body;
        const char *key_text;
        const char *sub0;
    } cuts[] = {
        {"", "", ""},
        {"Z7", "", ""},
        {T("Z70", 5) + "V-AC", "V-AC", ""},
        {T("Z70", 5) + T("V-ACME", 50) + "MA", "V-ACME", "MA"},
    };
    for (const Cut &c : cuts) {
        auto m = std::make_unique<C0145Message>();
        // The old entry must not survive a request that ends before the list.
        std::strcpy(m->sub_library[0], "OLD");
        IFC_IniC0145(m.get());
        Received in(HeaderWire("C0145") + c.body);
        left = in.size;
        q = in.bytes.get();
        IFC_GetC0145(left, q, m.get());
        EXPECT_EQ(left, 0);
        EXPECT_STREQ(m->key_text, c.key_text);
        EXPECT_STREQ(m->sub_library[0], c.sub0);
        EXPECT_STREQ(m->sub_library[499], "");
    }
    auto memo = std::make_unique<C0133Message>();
    IFC_IniC0133(memo.get());
    // The sequence needs three digits and gets two, so it reads 0 instead of a partial number,
    // while the complete doc_number before it is kept.
    Received in(HeaderWire("C0133") + N(4711, 9) + "00");
    left = in.size;
    q = in.bytes.get();
    IFC_GetC0133(left, q, memo.get());
    EXPECT_EQ(memo->doc_number, 4711);
    EXPECT_EQ(memo->sequence, 0);
    EXPECT_EQ(memo->start, 0); // the page's start is read too: a request cut short reads 0
    EXPECT_EQ(left, 0);
    MEM_DataFree(&memo->listdsp);
}

TEST(VendorCodecs, OverLongValuesAreCut) {
    auto m = std::make_unique<C0104Message>();
    IFC_IniC0104(m.get());
    FillHeader(&m->header, "C0104");
    // Forty characters fill the field to its full width, so on the wire the name runs up to the
    // next field with no blank between them.
    std::string name(40, 'N');
    std::memcpy(m->longname, name.c_str(), 40);
    m->start = 12345; // five digits in four places keep the leading four
    std::strcpy(m->have_more, "Y");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0104(n, p, m.get(), 0);
    // The cut start still takes exactly four places, so "Y", the blank window size and the count
    // stay where they belong.
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), name + T("", 100) + "1234" + "Y " + N(0, 4));

    // A sublibrary list never travels more than its 500 entries, whatever the record holds.
    auto s = std::make_unique<C0145Message>();
    IFC_IniC0145(s.get());
    // The buffer is used a second time, so the running length and the write position both go back
    // to the start.
    n = 0;
    p = w.begin();
    IFC_PutC0145(n, p, s.get());
    // An empty record still travels at full length: 5 + 50 + 500 * 5 = 2555 blanks.
    EXPECT_EQ(n, IFC_HDR_LEN + 2555);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), std::string(2555, ' '));
}

TEST(VendorCodecs, TracesAndClears) {
    auto boxes = std::make_unique<C0104Message>();
    IFC_IniC0104(boxes.get());
    FillHeader(&boxes->header, "C0104");
    std::strcpy(boxes->longname, "SUB-LIBRARY");
    // The trace shows the area as three lines, the length 3, the data and the maximum of 50000, so
    // the text set here determines two of the expected lines.
    SetData(&boxes->boxdsp, "abc");
    auto terms = std::make_unique<C0132Message>();
    IFC_IniC0132(terms.get());
    std::strcpy(terms->vendor_code, "V-ACME");
    // The value is set so that the check on the hidden label means something: the trace shows
    // vendor_code and must leave term_code out even when it is filled.
    std::strcpy(terms->term_code, "30");
    auto memos = std::make_unique<C0133Message>();
    IFC_IniC0133(memos.get());
    memos->doc_number = 4711;
    auto vlist = std::make_unique<C0113Message>();
    IFC_IniC0113(vlist.get());
    std::strcpy(vlist->list_start, "ACME");
    auto memo = std::make_unique<C0134Message>();
    IFC_IniC0134(memo.get());
    memo->doc_number = 99;
    auto subs = std::make_unique<C0145Message>();
    IFC_IniC0145(subs.get());
    std::strcpy(subs->key_text, "V-ACME");

    // Both lists are searched as plain parts of the whole trace. A hidden entry may be a label,
    // such as term_code, or a value, such as ACME; a short one like 99 would also be found in any
    // other line that happens to contain it.
    struct Expect {
        std::string trace;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {Trace([&] { IFC_DispC0104(boxes.get()); }),
         {"longname ...........SUB-LIBRARY\n", "boxdsp.leng ........3\n",
          "boxdsp.data .......abc\n", "boxdsp.maxl .......50000\n",
          "user_password ......**********\n"},
         {"s3cr3t"}},
        {Trace([&] { IFC_DispC0132(terms.get()); }),
         {"vendor_code ........V-ACME\n"},
         {"term_code"}},
        {Trace([&] { IFC_DispC0133(memos.get()); }),
         {"doc_number .........4711\n", "listdsp.leng .......0\n"},
         {}},
        {Trace([&] { IFC_DispC0113(vlist.get()); }), {"service ............"}, {"ACME"}},
        {Trace([&] { IFC_DispC0114(IFC_GetReqC0114()); }),
         {"message_text ......."},
         {"vendor_code"}},
        {Trace([&] { IFC_DispC0134(memo.get()); }), {"library ............"}, {"99", "txt"}},
        {Trace([&] { IFC_DispC0145(subs.get()); }), {"user_name .........."}, {"V-ACME"}},
    };
    for (const Expect &e : rows) {
        for (const std::string &s : e.shown)
            EXPECT_NE(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
        for (const std::string &s : e.hidden)
            EXPECT_EQ(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
    }
    // The traces above are finished strings by now, so the areas can go. A trace leaves them
    // allocated, and no write follows here.
    MEM_DataFree(&boxes->boxdsp);
    MEM_DataFree(&memos->listdsp);
    MEM_DataFree(&vlist->dsp);

    // The memo's clear empties the header and the two plain fields, the table rows stay (the
    // read sets every one of them); the vendor addresses' clear empties the header only.
    C0134Message *s = IFC_GetReqC0134();
    s->doc_number = 5;
    std::strcpy(s->txt, "kept");
    std::strcpy(s->header.library, "ABC50");
    IFC_IniC0134(s);
    EXPECT_EQ(s->doc_number, 0);
    EXPECT_STREQ(s->header.library, "");
    EXPECT_STREQ(s->txt, "kept");
    C0143Message *a = IFC_GetReqC0143();
    // The code stands before the address rows and is not part of the table, yet the clear leaves
    // it as well. A caller that needs it empty cannot rely on the clear and has to read or set it.
    std::strcpy(a->vendor_code, "V-KEEP");
    IFC_IniC0143(a);
    EXPECT_STREQ(a->vendor_code, "V-KEEP");
}
