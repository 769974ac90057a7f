// Order codecs: golden round trips of every code, the order record's table, the browse
// position, the deletion's block of positions, short requests and the traces.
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

#include "server/codecs/gen/order.h"
#include "server/codecs/hooks/order_hooks.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

#include "server/codecs/tests/round_trip.h"

namespace {

// Entries are rows counted from 1: N is a number, X a text, M an amount, followed by the width,
// and *3 stands for three equal rows. X30*3 after row 12 is therefore rows 13 to 15. The maps
// below use these row numbers as keys, so inserting an entry here shifts every later key.
const char *const kOrderLayout =
    "N6 N6 X1 X100 X50 X1 X5 X1 X1 N9 N5 X1 X30*3 X10 X8 X3 X8 X1 X1 X8 X5 X1 X2 X8 X2 X2 X2 X5 "
    "X2 X1 X8 X200 X20 X30 X150 X200*3 X3 N5 X10 X13 X3 M14 M5 X1 M14 M14 X200 X12 X12 X200 X1 "
    "X8*3 N1 N4 X1 X20 X5 X200*3";
// Rows 9 to 11 are the three 54-character positions: current, previous and next.
const char *const kBrowseLayout = "X10 X1 X5 X35 X1 N2 N2 N4 X54*3 X5 X3 X10 X1 X8 X8 X2 X1 X1 X1";
const char *const kListLayout = "X8 X8 X10 X20 X1 X2 X100 N6 N6 N4 N6";

// The extra byte is for the terminator, which the conversion to std::string relies on.
std::string Position(const char *code, int32_t number, const char *text) {
    char p[C0509_POSITION_LEN + 1];
    C0509_PutPosition(p, code, number, text);
    return p;
}

// Builds the 6000-character block of a deletion: 6 digits for each position, then zeros up to 1000
// slots. It takes at most 1000 entries, because the subtraction is unsigned and would wrap to a
// huge count above that.
std::string Positions(const std::vector<long> &entries) {
    std::string s;
    for (long e : entries)
        s += N(e, 6);
    return s + std::string(6 * (1000 - entries.size()), '0');
}

} // namespace

// Each Row gives a code, its codec functions, one function that fills the request, one that fills
// the reply, and the two bodies expected on the wire. The reply functions set just what the reply
// adds or changes; the expected reply bodies still carry the request's values.
TEST(OrderCodecs, GoldenRoundTripOfEveryCode) {
    const std::string here = Position("ISB", 12345678, "0-306-40615-2");
    const std::string next = Position("ISB", 10000001, "0-306-99999-9");
    const std::string info = "<ORDINFO>order</ORDINFO><BIBINFO>title</BIBINFO>";
    const std::map<int, std::string> orderRequest = {{10, N(123456789, 9)}, {11, N(1, 5)}};
    std::map<int, std::string> orderReply = orderRequest;
    // insert leaves a key that is already present as it was, so these rows have to be new ones.
    // Rows 10 and 11 keep the request's values.
    orderReply.insert({{1, N(1, 6)},
                       {2, N(1, 6)},
                       {3, "L"},
                       {4, T("A title", 100)},
                       {13, T("ORD-1", 30)},
                       {18, "NEW"},
                       {24, "L"},
                       {46, "00000000150075"},
                       {47, "01999"},
                       {49, "00000000000029"},
                       {50, "00001234567890"},
                       {59, "1"},
                       {66, T("end", 200)}});
    const std::map<int, std::string> browseRequest = {
        {1, T("START", 10)}, {3, T("ISBN", 5)}, {4, T("0-306", 35)}, {7, "10"},
        {9, T(here, 54)},    {16, "00000000"},  {17, "20261231"}};
    std::map<int, std::string> browseReply = browseRequest;
    // Row 10 repeats the position of row 9, while row 11 holds the entry to go on from.
    browseReply.insert({{8, "0010"}, {10, T(here, 54)}, {11, T(next, 54)}});
    const std::map<int, std::string> listRequest = {
        {1, "20260101"}, {2, "00000000"}, {4, T("V-ACME", 20)}};
    std::map<int, std::string> listReply = listRequest;
    listReply.insert(
        {{7, T("000012", 100)}, {8, N(1, 6)}, {9, N(1, 6)}, {10, N(2, 4)}, {11, N(2, 6)}});
    // The two halves of the deletion's fixed part are split here because the flags between them
    // differ: blank has_invoices in the request, Y in the reply.
    const std::string deletion = N(1, 2) + T("NO-PRINT", 100);
    const std::string order = N(4711, 9) + N(1, 5) + N(3, 6);

    const std::vector<Trip> cases = {
        Row<C0501Message>(
            "C0501", KV_CODEC(C0501),
            [](C0501Message *m) {
                m->doc_number = 123456789;
                m->sequence = 1;
                std::strcpy(m->order_type, "M");
                std::strcpy(m->order_number_suffix, "abc");
            },
            [](C0501Message *m) {
                // The reply replaces sequence 1 by 3 and leaves doc_number, order_type and the
                // suffix alone, so both bodies share those columns.
                m->line_number = 2;
                m->total_no_lines = 3;
                m->sequence = 3;
            },
            N(0, 6) + N(0, 6) + N(123456789, 9) + N(1, 5) + "M" + T("abc", 5),
            N(2, 6) + N(3, 6) + N(123456789, 9) + N(3, 5) + "M" + T("abc", 5)),
        Row<C0502Message>(
            "C0502", KV_CODEC(C0502),
            [](C0502Message *m) {
                // title_alpha is not set here, yet the request body shows "L": IFC_IniC0502 puts
                // it there.
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0502Message *m) {
                std::strcpy(m->title, "A title");
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 2;
                m->total_no_lines = 2;
                // Lines in dsp carry their own 4-digit length, so "0003one0003two" is two lines of
                // 3 characters. The text follows the fixed columns with no length of its own.
                SetData(&m->dsp, "0003one0003two");
            },
            N(4711, 9) + N(2, 5) + "L" + T("", 100) + N(0, 6) + N(0, 6) + N(0, 4) + N(0, 6),
            N(4711, 9) + N(2, 5) + "L" + T("A title", 100) + N(1, 6) + N(1, 6) + N(2, 4) + N(2, 6) +
                "0003one0003two"),
        Row<C0503Message>(
            "C0503", KV_STATIC(C0503),
            [](C0503Message *m) {
                m->bib_link = 123456789;
                m->sequence = 1;
            },
            [](C0503Message *m) {
                m->line_number = 1;
                m->total_no_lines = 1;
                std::strcpy(m->title_alpha, "L");
                std::strcpy(m->title, "A title");
                std::strcpy(m->f102_1, "ORD-1");
                std::strcpy(m->f103, "NEW");
                std::strcpy(m->text_alpha, "L");
                // Amounts travel as hundredths without a decimal point, 1500.75 as 150075 in 14
                // digits. They have to be rounded, not cut: 0.29 * 100 is slightly below 29 in a
                // double and would otherwise be written as 28. f204_p has 5 digits, so 19.99
                // becomes 01999.
                m->f132 = 1500.75;
                m->f204_p = 19.99;
                m->f133 = 0.29;
                m->f134 = 12345678.9;
                m->f146 = 1;
                std::strcpy(m->f162, "end");
            },
            Table(kOrderLayout, orderRequest), Table(kOrderLayout, orderReply)),
        Row<C0504Message>(
            "C0504", KV_CODEC(C0504),
            [](C0504Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [&](C0504Message *m) { SetData(&m->reply, info); }, N(4711, 9) + N(2, 5),
            N(4711, 9) + N(2, 5) + info),
        Row<C0505Message>(
            "C0505", KV_CODEC(C0505),
            [](C0505Message *m) {
                std::strcpy(m->index_code, "ISB");
                std::strcpy(m->index_text, "0-306-40615-2");
            },
            [](C0505Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            T("ISB", 5) + T("0-306-40615-2", 35) + " " + N(0, 9) + N(0, 5),
            T("ISB", 5) + T("0-306-40615-2", 35) + " " + N(4711, 9) + N(2, 5)),
        Row<C0506Message>(
            "C0506", KV_CODEC(C0506),
            [](C0506Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0506Message *m) {
                std::strcpy(m->order_number, "ORD-1");
                std::strcpy(m->vendor_code, "V-ACME");
                // The three permissions and order_type are adjacent single characters, hence
                // "YNYM" in the reply and four blanks in the request.
                std::strcpy(m->status_permission, "Y");
                std::strcpy(m->invoice_permission, "N");
                std::strcpy(m->arrival_permission, "Y");
                std::strcpy(m->order_type, "M");
                m->no_units = 3;
                m->no_units_reported = 1;
                std::strcpy(m->title_info, "A title");
            },
            N(4711, 9) + N(2, 5) + T("", 30) + T("", 20) + "    " + N(0, 5) + N(0, 5) + N(0, 5) +
                T("", 100) + T("", 100) + T("", 200),
            N(4711, 9) + N(2, 5) + T("ORD-1", 30) + T("V-ACME", 20) + "YNYM" + N(3, 5) + N(1, 5) +
                N(0, 5) + T("", 100) + T("", 100) + T("A title", 200)),
        Row<C0508Message>(
            "C0508", KV_CODEC(C0508),
            [](C0508Message *m) {
                m->print_id = 2;
                // The request's reserved_text has to come back unchanged in the reply, although
                // the reply function does not touch it.
                std::strcpy(m->reserved_text, "keep");
                m->doc_number = 4711;
                m->sequence = 2;
            },
            [](C0508Message *m) { std::strcpy(m->prtfile, "/tmp/print/o.prt"); },
            N(2, 2) + T("keep", 100) + N(4711, 9) + N(2, 5) + T("", 100),
            N(2, 2) + T("keep", 100) + N(4711, 9) + N(2, 5) + T("/tmp/print/o.prt", 100)),
        Row<C0509Message>(
            "C0509", KV_STATIC(C0509),
            [&](C0509Message *m) {
                std::strcpy(m->start_mode, "START");
                std::strcpy(m->index_code, "ISBN");
                std::strcpy(m->index_term, "0-306");
                m->no_entries = 10;
                std::strcpy(m->position, here.c_str());
                std::strcpy(m->filter_105_from, "00000000");
                std::strcpy(m->filter_105_to, "20261231");
            },
            [&](C0509Message *m) {
                m->no_lines = 10;
                // This relies on position still holding the value from the request when the reply
                // is filled.
                std::strcpy(m->previous_position, m->position);
                std::strcpy(m->next_position, next.c_str());
                SetData(&m->dsp, "0004line");
            },
            Table(kBrowseLayout, browseRequest), Table(kBrowseLayout, browseReply) + "0004line"),
        Row<C0516Message>(
            "C0516", KV_CODEC(C0516),
            [](C0516Message *m) {
                m->print_id = 1;
                std::strcpy(m->print_option, "NO-PRINT");
                std::strcpy(m->force_delete, "N");
                m->doc_number = 4711;
                m->sequence = 1;
                // no_orders travels as its own 6-digit number ahead of the block and is set by
                // hand; it has to agree with the number of positions put in the list.
                m->no_orders = 3;
                for (int32_t pos : {2, 5, 9})
                    LST_Put(&m->order_positions, pos);
                std::strcpy(m->set_number, "000012");
            },
            [](C0516Message *m) {
                // has_invoices is the first of five flag columns and force_delete the last, so "
                // N" turns into "Y   N".
                std::strcpy(m->has_invoices, "Y");
                m->no_deleted = 2;
            },
            deletion + "    N" + order + N(0, 6) + Positions({2, 5, 9}) + T("000012", 100) +
                T("", 100),
            deletion + "Y   N" + order + N(2, 6) + Positions({2, 5, 9}) + T("000012", 100) +
                T("", 100)),
        Row<C0517Message>(
            "C0517", KV_STATIC(C0517),
            [](C0517Message *m) {
                std::strcpy(m->odt_from, "20260101");
                std::strcpy(m->odt_to, "00000000");
                std::strcpy(m->vdr, "V-ACME");
            },
            [](C0517Message *m) {
                std::strcpy(m->set_number, "000012");
                m->line_number = 1;
                m->start = 1;
                m->no_lines = 2;
                m->no_found = 2;
                SetData(&m->dsp, "0003one0003two");
            },
            Table(kListLayout, listRequest), Table(kListLayout, listReply) + "0003one0003two"),
        Row<C0520Message>(
            "C0520", KV_CODEC(C0520),
            [](C0520Message *m) {
                m->doc_number = 4711;
                m->sequence = 2;
                std::strcpy(m->vendor_code, "V-ACME");
                std::strcpy(m->invoice_number, "INV-1");
            },
            [](C0520Message *m) {
                // The first and last of the twelve 50-character texts are filled, so a shift
                // anywhere in between shows up: 50 + 500 blanks + 50 = 600.
                std::strcpy(m->info_texts[0], "(3)");
                std::strcpy(m->info_texts[11], "(2 -150.75 / 150.75)");
            },
            N(4711, 9) + N(2, 5) + T("V-ACME", 20) + T("INV-1", 30) + std::string(600, ' '),
            N(4711, 9) + N(2, 5) + T("V-ACME", 20) + T("INV-1", 30) + T("(3)", 50) +
                std::string(500, ' ') + T("(2 -150.75 / 150.75)", 50)),
    };
    for (const Trip &c : cases)
        c.run();

    // The layouts are checked against fixed totals as well, since a row missing from both the
    // layout and the codec would still pass a round trip. An empty map gives the bare record, and
    // rows receives the number of rows after expanding the repeats.
    size_t rows = 0;
    EXPECT_EQ(Table(kOrderLayout, {}, &rows).size(), 2515u);
    EXPECT_EQ(rows, 66u);
    EXPECT_EQ(Table(kBrowseLayout, {}, &rows).size(), 262u);
    EXPECT_EQ(rows, 21u);
    EXPECT_EQ(Table(kListLayout, {}, &rows).size(), 171u);
    EXPECT_EQ(rows, 11u);
}

// The continuation position keeps the record number in 9 digits, so a browse resumes at its
// own entry from record 10,000,000 up.
TEST(OrderCodecs, BrowsePositionKeepsNineDigitRecordNumbers) {
    // A position is 3 characters of code, 9 digits and up to 42 of text, 54 in all. The rows step
    // from 9999999 to 10000000, where the number gains a digit, and fill all 9 digits with
    // 999999999. A text of 50 is cut to 42, and the code WRDX to WRD.
    struct Pos {
        const char *code;
        int32_t number;
        std::string text;
        std::string wire;     // the position as it travels
        std::string textBack; // the index text taken back
    } rows[] = {
        {"ISB", 1, "0-306",
         "ISB000000001"
         "0-306",
         "0-306"},
        {"ISB", 9999999, "abc", "ISB009999999abc", "abc"},
        {"ISB", 10000000, "abc", "ISB010000000abc", "abc"},
        {"TIT", 123456789, "war and peace", "TIT123456789war and peace", "war and peace"},
        {"TIT", 999999999, std::string(50, 'x'), "TIT999999999" + std::string(42, 'x'),
         std::string(42, 'x')},
        {"WRDX", 42, "", "WRD000000042", ""},
    };
    for (const Pos &p : rows) {
        SCOPED_TRACE(p.number);
        std::string pos = Position(p.code, p.number, p.text.c_str());
        EXPECT_EQ(pos, p.wire);
        char code[4];
        // Starting from -1 shows that C0509_GetPosition really stored a number.
        int32_t number = -1;
        char text[C0509_POSITION_TEXT + 1];
        C0509_GetPosition(pos.c_str(), code, &number, text);
        EXPECT_EQ(std::string(code), std::string(p.code).substr(0, 3));
        EXPECT_EQ(number, p.number);
        EXPECT_EQ(text, p.textBack);

        // Through the codec: the position read in row 9 comes back unchanged in row 10.
        C0509Message *s = IFC_GetReqC0509();
        std::string wire = HeaderWire("C0509") + Table(kBrowseLayout, {{9, T(pos, 54)}});
        Received r(wire);
        int32_t left = r.size;
        char *q = r.bytes.get();
        IFC_IniC0509(s);
        IFC_GetC0509(left, q, s);
        C0509_GetPosition(s->position, code, &number, text);
        EXPECT_EQ(number, p.number);
        MEM_DataFree(&s->dsp);
    }
    // Short or empty positions give record 0 and no text.
    for (const char *bad : {"", "IS", "ISB1234", "ISB12345678"}) {
        char code[4];
        int32_t number = -1;
        char text[C0509_POSITION_TEXT + 1];
        C0509_GetPosition(bad, code, &number, text);
        EXPECT_EQ(number, 0) << bad;
        EXPECT_STREQ(text, "") << bad;
    }
}

// The deletion's positions always take 1000 slots; neither side passes the block.
TEST(OrderCodecs, DeletionPositionsStayInTheirBlock) {
    // The last two rows probe the limit: a list of 1000 fills the block exactly, and one of 1200
    // loses its last 200 positions without moving the columns behind the block.
    struct Block {
        int entries;    // positions the list holds
        size_t written; // positions on the wire
    } rows[] = {{0, 0}, {3, 3}, {999, 999}, {1000, 1000}, {1200, 1000}};
    for (const Block &b : rows) {
        SCOPED_TRACE(b.entries);
        auto m = std::make_unique<C0516Message>();
        IFC_IniC0516(m.get());
        FillHeader(&m->header, "C0516");
        // In the last row no_orders announces 1200 while the block holds 1000, so the reader must
        // not trust it as a count of slots.
        m->no_orders = b.entries;
        for (int i = 1; i <= b.entries; ++i)
            LST_Put(&m->order_positions, i);
        std::strcpy(m->set_number, "000012");
        Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0516(n, p, m.get());
        EXPECT_EQ(m->order_positions.ids, nullptr); // released by the write
        // The body is 133 columns before the block, 1000 * 6 = 6000 for the positions, and two
        // texts of 100. A wrong length ends the test here, because substr throws when its start
        // lies beyond the end.
        ASSERT_EQ(n, IFC_HDR_LEN + 133 + 6000 + 200);
        std::string block = w.text(n).substr(IFC_HDR_LEN + 133, 6000);
        std::vector<long> expect;
        for (size_t i = 1; i <= b.written; ++i)
            expect.push_back(static_cast<long>(i));
        EXPECT_EQ(block, Positions(expect));
        // set_number starts right behind the block, at 133 + 6000, and would be the first field
        // damaged by a position too many.
        EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 6133, 100), T("000012", 100));

        // Read back: every position of the block, none from beyond it.
        Received r(w.text(n));
        auto back = std::make_unique<C0516Message>();
        IFC_IniC0516(back.get());
        int32_t left = r.size;
        char *q = r.bytes.get();
        IFC_GetC0516(left, q, back.get());
        EXPECT_EQ(left, 0);
        // The zero slots do not count as positions: with 3 written, 997 slots of zeros are skipped
        // and count is 3.
        EXPECT_EQ(back->order_positions.count, b.written);
        // With no positions there is no last element, and written - 1 would wrap around because
        // size_t is unsigned.
        if (b.written > 0) {
            EXPECT_EQ(back->order_positions.ids[b.written - 1], static_cast<int32_t>(b.written));
        }
        EXPECT_STREQ(back->set_number, "000012");
        // Reading creates a new list that the caller has to free, unlike the one in m, which the
        // write already released.
        LST_Free(&back->order_positions);
    }
    // no_orders 3 with positions 2, 5, 9: 18 digits of positions and 5982 zeros.
    EXPECT_EQ(Positions({2, 5, 9}), "000002000005000009" + std::string(5982, '0'));
}

TEST(OrderCodecs, ShortRequestsAndOverLongValues) {
    // An order record request with only rows 10 and 11: every other row empty or 0.
    C0503Message *s = IFC_GetReqC0503();
    // Values are left in the message on purpose: the cut request carries nothing for these fields,
    // so they end up empty and 0 just because IFC_IniC0503 clears them before the read.
    std::strcpy(s->f162, "left from before");
    s->f132 = 9.5;
    // 185 is the end of row 11: rows 1 to 9 take 171 columns, then come 9 digits of bib_link and 5
    // of sequence.
    std::string body = Table(kOrderLayout, {{10, N(123456789, 9)}, {11, N(1, 5)}}).substr(0, 185);
    Received r(HeaderWire("C0503") + body);
    int32_t left = r.size;
    char *q = r.bytes.get();
    IFC_IniC0503(s);
    IFC_GetC0503(left, q, s);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(s->bib_link, 123456789);
    EXPECT_EQ(s->sequence, 1);
    EXPECT_STREQ(s->f162, "");
    EXPECT_EQ(s->f132, 0.0);
    // The table counts from 0, so t[9] is row 10 and t[45] is row 46, the first amount. Row 12 has
    // length 0 here although it takes one column in the layout. The 66 rows end with an entry
    // whose value is null.
    const FixedField *t = IFC_GetFixC0503();
    EXPECT_EQ(t[9].length, 9);
    EXPECT_STREQ(t[9].ref, "BIB$L");
    EXPECT_EQ(t[11].length, 0);
    EXPECT_EQ(t[45].length, 14);
    EXPECT_EQ(t[66].value, nullptr);

    // Cuts of the find request: texts keep what arrived, numbers cut short read 0.
    struct Cut {
        // A number counts only when all its digits have arrived. "00000471" is 8 of 9 digits and
        // gives 0, not 471. In the last cut doc_number is complete, but sequence has 2 of its 5
        // digits and stays 0. A text such as "0-306" is kept without its padding.
        std::string body;
        const char *text;
        int32_t doc;
    } cuts[] = {
        {"", "", 0},
        {T("ISB", 5) + "0-306", "0-306", 0},
        {T("ISB", 5) + T("x", 35) + " " + "00000471", "x", 0},
        {T("ISB", 5) + T("x", 35) + " " + "000004711" + "00", "x", 4711},
    };
    for (const Cut &c : cuts) {
        auto m = std::make_unique<C0505Message>();
        IFC_IniC0505(m.get());
        Received in(HeaderWire("C0505") + c.body);
        left = in.size;
        q = in.bytes.get();
        IFC_GetC0505(left, q, m.get());
        EXPECT_STREQ(m->index_text, c.text);
        EXPECT_EQ(m->doc_number, c.doc);
        EXPECT_EQ(m->sequence, 0);
    }

    // Over-long values are cut to their widths.
    auto m = std::make_unique<C0505Message>();
    IFC_IniC0505(m.get());
    std::string text(35, 't');
    // Copies exactly the 35 characters of the column and no terminator, so the text fills its
    // field to the last place.
    std::memcpy(m->index_text, text.c_str(), 35);
    // A number too wide for its column keeps its leading digits: 123456 goes out as 12345, not as
    // 23456. The columns after it would stay aligned, but the value is no longer the one that was
    // set.
    m->sequence = 123456;
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0505(n, p, m.get());
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), T("", 5) + text + " " + N(0, 9) + "12345");
}

// The messages get a recognisable value first, then each trace is captured while the table is
// built. The fields must therefore be set before rows is declared.
TEST(OrderCodecs, TracesAndClears) {
    auto created = std::make_unique<C0501Message>();
    IFC_IniC0501(created.get());
    created->doc_number = 123456789;
    auto texts = std::make_unique<C0520Message>();
    IFC_IniC0520(texts.get());
    std::strcpy(texts->info_texts[0], "(3)");
    auto deletion = std::make_unique<C0516Message>();
    IFC_IniC0516(deletion.get());
    deletion->doc_number = 4711;
    auto printout = std::make_unique<C0508Message>();
    IFC_IniC0508(printout.get());
    std::strcpy(printout->reserved_text, "HIDDEN");
    C0503Message *record = IFC_GetReqC0503();
    std::strcpy(record->title, "HIDDEN");
    C0509Message *browse = IFC_GetReqC0509();
    std::strcpy(browse->index_term, "HIDDEN");
    C0517Message *list = IFC_GetReqC0517();
    std::strcpy(list->vdr, "HIDDEN");
    // The first two traces print body fields; an empty text still gets its line, and the index is
    // padded to two places, "[ 0]". The other five must not print the body value set above, and
    // the last one also has to show the password as ten asterisks.
    struct Expect {
        std::string trace;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {Trace([&] { IFC_DispC0501(created.get()); }), {"doc_number .........123456789\n"}, {}},
        {Trace([&] { IFC_DispC0520(texts.get()); }),
         {"  info_texts[ 0] ...(3)\n", "  info_texts[11] ...\n"},
         {}},
        {Trace([&] { IFC_DispC0516(deletion.get()); }), {"service ............"}, {"4711"}},
        {Trace([&] { IFC_DispC0508(printout.get()); }), {"action ............."}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0503(record); }), {"library ............"}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0509(browse); }), {"user_name .........."}, {"HIDDEN"}},
        {Trace([&] { IFC_DispC0517(list); }), {"user_password ......**********\n"}, {"HIDDEN"}},
    };
    for (const Expect &e : rows) {
        for (const std::string &s : e.shown)
            EXPECT_NE(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
        for (const std::string &s : e.hidden)
            EXPECT_EQ(e.trace.find(s), std::string::npos) << s << "\n" << e.trace;
    }
    // The list and the two texts are released by hand, separately from the messages that hold
    // them.
    LST_Free(&deletion->order_positions);
    MEM_DataFree(&browse->dsp);
    MEM_DataFree(&list->dsp);

    // The orders of a title start with title_alpha "L"; the deletion's list holds 1000.
    auto titles = std::make_unique<C0502Message>();
    // The old title is there to show that initialising clears the field and does not merely set
    // title_alpha.
    std::strcpy(titles->title, "old");
    IFC_IniC0502(titles.get());
    EXPECT_STREQ(titles->title_alpha, "L");
    EXPECT_STREQ(titles->title, "");
    EXPECT_EQ(titles->dsp.size, 50000u);
    MEM_DataFree(&titles->dsp);
    auto del = std::make_unique<C0516Message>();
    IFC_IniC0516(del.get());
    // The list has room for a full block of 1000 from the start. The check accepts more, since the
    // limit on the wire is kept by the write and not by the capacity.
    EXPECT_GE(del->order_positions.capacity, 1000);
    LST_Free(&del->order_positions);
}
