// Desk item and lost-loan codecs: golden round trips of every code, the 50 form lines of brief
// cataloguing, replacement sums, clear and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/desk.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// The item table of brief cataloguing (784 characters) with the fields of kC0402Item.
std::string C0402Table() {
    // The widths add up to 784. The second number is 0 because kC0402Item does not set it: a
    // number left unset travels as zeros, a text as blanks. The lone blanks are fields one
    // character wide, and without them everything behind would shift.
    return T("ABCDE", 5) + N(1234, 9) + N(0, 9) + N(10, 6) + T("BC-0001", 30) + T("MAIN", 5) +
           T("", 5) + T("01", 2) + T("", 8) + " " + T("GEN", 5) + " " + T("Shelf 3", 80) + "X" +
           T("", 80) + T("", 200) + T("", 100) + T("Gift of J. Doe", 100) + T("", 100) + T("", 15) +
           T("", 20) + T("NW", 2);
}

// Values are given as text under the field's name. The same list fills the message and checks what
// was read back, so it has to agree with C0402Table: item_sequence 10 stands there as 000010.
const std::vector<trip::Field> kC0402Item = {
    {"spare_1", "ABCDE"},         {"doc_number", "1234"},  {"item_sequence", "10"},
    {"barcode", "BC-0001"},       {"sub_library", "MAIN"}, {"item_status", "01"},
    {"collection", "GEN"},        {"location", "Shelf 3"}, {"f107_t", "X"},
    {"fa98_a", "Gift of J. Doe"}, {"proc_status", "NW"},
};

std::vector<trip::Field> C0402Fields(bool reply) {
    std::vector<trip::Field> f = kC0402Item;
    // Only the first and the last of the 50 form lines are filled, which exposes a wrong line
    // length or a loop that stops early. The label of 30 and the data of 100 characters fill their
    // fields to the last position.
    f.insert(f.end(), {{"no_form_lines", "2"},
                       {"form_lines[0].record_type", "BIB"},
                       {"form_lines[0].optional", "N"},
                       {"form_lines[0].tag", "245"},
                       {"form_lines[0].subfield", "a"},
                       {"form_lines[0].label", "Title"},
                       {"form_lines[0].data", "A brief title"},
                       {"form_lines[49].record_type", "BIB"},
                       {"form_lines[49].tag", "260"},
                       {"form_lines[49].label", std::string(30, 'L')},
                       {"form_lines[49].data", std::string(100, 'd')}});
    // The title text carries its own lengths: 0006 before Title1 and 0006 before Title2, 20
    // characters in all.
    if (reply) f.insert(f.end(), {{"no_lines", "2"}, {"title_lines", "0006Title10006Title2"}});
    return f;
}

std::string C0402Lines() {
    // A form line is 3 + 1 + 5 + 1 + 30 + 100 = 140 characters. One filled line, 48 blank ones and
    // the last filled one make 7000. The last line sets neither optional nor subfield, hence its
    // two single blanks.
    return "BIB" + std::string("N") + T("245", 5) + "a" + T("Title", 30) + T("A brief title", 100) +
           std::string(48 * 140, ' ') + "BIB" + " " + T("260", 5) + " " + std::string(30, 'L') +
           std::string(100, 'd');
}

std::string C0424Table() {
    // Thirteen fields, 202 characters. The Z of spare_13 in the last position gives away a width
    // that is off anywhere before it.
    return N(1234, 9) + N(10, 6) + T("02", 2) + T("MAIN", 5) + T("REF", 5) + T("Desk", 80) +
           T("", 80) + T("CHG", 5) + T("", 2) + T("", 5) + "Y" + " " + "Z";
}

const std::vector<trip::Field> kC0424Item = {
    {"doc_number", "1234"},  {"item_sequence", "10"},   {"item_status", "02"},
    {"sub_library", "MAIN"}, {"collection", "REF"},     {"location", "Desk"},
    {"code", "CHG"},         {"permanent_change", "Y"}, {"spare_13", "Z"},
};

// A case gives the codec, 1 for a request or 0 for a reply, the fields to set, the body expected
// behind the header, the fields expected after reading and the number of characters the read
// leaves. The two field lists differ where the wire loses something: -12.50 goes out as
// 00000000001250 and comes back as 12.50, and a note of 35 characters comes back with 30.
std::vector<trip::Case> Cases() {
    const std::string title = "0006Title10006Title2";
    const std::string dsp = "0010Item: 1234";
    // The display text is 0010 and ten characters, 14 in all. The read stops before no_lines, so
    // the reply case expects plain kC0424Item back and 4 + 14 = 18 characters left.
    std::vector<trip::Field> c0424Reply = kC0424Item;
    c0424Reply.insert(c0424Reply.end(), {{"no_lines", "1"}, {"dsp", dsp}});
    return {
        // Always 50 form lines, whatever no_form_lines says; the request carries no_lines
        // after them.
        {"C0402 request", TRIP_CODEC(C0402), 1, C0402Fields(false),
         C0402Table() + N(2, 4) + C0402Lines() + N(0, 4), C0402Fields(false), 4},
        {"C0402 reply", TRIP_CODEC(C0402), 0, C0402Fields(true),
         C0402Table() + N(2, 4) + C0402Lines() + N(2, 4) + title, C0402Fields(false),
         static_cast<int32_t>(4 + title.size())},
        // A negative sum travels as its absolute value.
        {"C0423 request",
         TRIP_CODEC(C0423),
         1,
         {{"doc_number", "1234"},
          {"item_sequence", "10"},
          {"note1", "Lost on the bus"},
          {"note2", "Patron will pay"},
          {"replacement_sum", "-12.50"}},
         N(1234, 9) + N(10, 6) + T("Lost on the bus", 30) + T("Patron will pay", 30) + N(1250, 14),
         {{"doc_number", "1234"},
          {"item_sequence", "10"},
          {"note1", "Lost on the bus"},
          {"note2", "Patron will pay"},
          {"replacement_sum", "12.50"}},
         0},
        {"C0423 reply",
         TRIP_CODEC(C0423),
         0,
         {{"doc_number", "1234"},
          {"item_sequence", "10"},
          {"note1", std::string(35, 'n')},
          {"replacement_sum", "1500.75"}},
         N(1234, 9) + N(10, 6) + std::string(30, 'n') + T("", 30) + N(150075, 14),
         {{"doc_number", "1234"},
          {"item_sequence", "10"},
          {"note1", std::string(30, 'n')},
          {"replacement_sum", "1500.75"}},
         0},
        {"C0424 request", TRIP_CODEC(C0424), 1, kC0424Item, C0424Table() + N(0, 4), kC0424Item, 4},
        {"C0424 reply", TRIP_CODEC(C0424), 0, c0424Reply, C0424Table() + N(1, 4) + dsp, kC0424Item,
         static_cast<int32_t>(4 + dsp.size())},
        // The server reads past the print file's name in the request.
        {"C0450 request",
         TRIP_CODEC(C0450),
         1,
         {{"print_id", "4"},
          {"printer_names", "LASER-1"},
          {"doc_number", "1234"},
          {"item_sequence", "10"},
          {"replacement_sum", "0.29"}},
         N(4, 2) + T("", 100) + T("LASER-1", 100) + N(1234, 9) + N(10, 6) + N(29, 14),
         {{"print_id", "4"},
          {"printer_names", "LASER-1"},
          {"doc_number", "1234"},
          {"item_sequence", "10"},
          {"replacement_sum", "0.29"}},
         0},
        {"C0450 reply",
         TRIP_CODEC(C0450),
         0,
         {{"print_id", "4"},
          {"prtfile", "/print/abc50/bill-7.prt"},
          {"printer_names", "LASER-1"},
          {"doc_number", "1234"},
          {"item_sequence", "10"},
          {"replacement_sum", "25"}},
         N(4, 2) + T("/print/abc50/bill-7.prt", 100) + T("LASER-1", 100) + N(1234, 9) + N(10, 6) +
             N(2500, 14),
         {{"print_id", "4"},
          {"prtfile", "/print/abc50/bill-7.prt"},
          {"printer_names", "LASER-1"},
          {"doc_number", "1234"},
          {"item_sequence", "10"},
          {"replacement_sum", "25.00"}},
         0},
    };
}

} // namespace

TEST(DeskCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(DeskCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// 50 form lines of 140 characters travel whatever the count says; the count comes back as
// sent.
TEST(C0402, FiftyFormLinesWhateverTheCount) {
    // With the count as loop limit, 0 and 1 would drop the last line and 70 would run past the 50
    // lines.
    struct Row {
        int count;
    } rows[] = {{0}, {1}, {50}, {70}};
    trip::Codec c = TRIP_CODEC(C0402);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.count);
        trip::Msg m(c);
        FillHeader(m.header(), "C0402");
        auto *msg = static_cast<C0402Message *>(m.m);
        msg->no_form_lines = row.count;
        std::strcpy(msg->form_lines[49].data, "last");
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0402(n, p, msg);
        // Header 2255, item table 784, count 4, 50 lines of 140, no_lines 4. A change to a width
        // in any of these moves this sum and the offsets below.
        ASSERT_EQ(n, 2255 + 784 + 4 + 7000 + 4);
        std::string body = w.text(n).substr(2255 + 784);
        EXPECT_EQ(body.substr(0, 4), N(row.count, 4));
        // Behind the count come 49 whole lines, and in the last one 40 characters from record type
        // to label stand before the data: 4 + 6860 + 40 = 6904.
        EXPECT_EQ(body.substr(4 + 49 * 140 + 40, 100), T("last", 100));

        trip::Msg back(c);
        // The 4 characters left are no_lines, which the read does not take.
        EXPECT_EQ(trip::Read(c, w.text(n), back.m, 0), 4);
        auto *b = static_cast<C0402Message *>(back.m);
        EXPECT_EQ(b->no_form_lines, row.count);
        EXPECT_STREQ(b->form_lines[49].data, "last");
    }
}

// Money of 14 characters with two decimals: the absolute amount in hundredths, rounded to the
// nearest hundredth; the digits read back as the amount.
TEST(DeskCodecs, ReplacementSumsRoundToTheHundredth) {
    // In a double, 0.29 * 100 is 28.999999999999996, so cutting off the decimals would give 28;
    // 1.15 and 19.99 would fail the same way. -0.006 loses its sign and rounds up to one
    // hundredth, while 0.004 rounds down to zero.
    struct Row {
        double sum;
        const char *wire;
        double back;
    } rows[] = {
        {-12.5, "00000000001250", 12.5},      {0.29, "00000000000029", 0.29},
        {1500.75, "00000000150075", 1500.75}, {1.15, "00000000000115", 1.15},
        {19.99, "00000000001999", 19.99},     {123456.78, "00000012345678", 123456.78},
        {0.004, "00000000000000", 0.0},       {-0.006, "00000000000001", 0.01},
        {0.0, "00000000000000", 0.0},
    };
    trip::Codec c = TRIP_CODEC(C0423);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sum);
        trip::Msg m(c);
        auto *msg = static_cast<C0423Message *>(m.m);
        msg->replacement_sum = row.sum;
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0423(n, p, msg);
        // The sum starts after 9 + 6 + 30 + 30 = 75 characters of the body. Comparing the whole
        // rest of the text also proves that nothing follows it.
        EXPECT_EQ(w.text(n).substr(2255 + 75), row.wire);
        trip::Msg back(c);
        trip::Read(c, w.text(n), back.m, 0);
        EXPECT_DOUBLE_EQ(static_cast<C0423Message *>(back.m)->replacement_sum, row.back);
    }
}

// C0424: the read takes the table only and sets its current lengths in the static structure;
// the reply without display lines ends after no_lines; the clear empties the table.
TEST(C0424, StaticTableReplyEndAndClear) {
    C0424Message *s = IFC_GetReqC0424();
    // The structure is static and may hold values of an earlier use, so it is emptied before the
    // read.
    IFC_IniC0424(s);
    // The wire announces 3 display lines and adds 8 characters behind that count. The read stops
    // ahead of both: 4 + 8 = 12 characters stay, and no_lines keeps the 0 from the clear.
    std::string wire = HeaderWire("C0424") + C0424Table() + N(3, 4) + "0004junk";
    int32_t left = static_cast<int32_t>(wire.size());
    char *p = wire.data();
    EXPECT_EQ(IFC_GetC0424(left, p, s), 0);
    EXPECT_EQ(left, 12);
    EXPECT_EQ(s->no_lines, 0);
    EXPECT_EQ(s->dsp.length, 0u);
    FixedField *fix = IFC_GetFixC0424();
    // The entries follow the wire order, with location at index 5. The number 1234 counts with its
    // full width of 9, a text with its current length, without the padding.
    EXPECT_EQ(fix[0].length, 9);
    EXPECT_EQ(fix[5].length, 4); // "Desk"
    EXPECT_EQ(fix[6].length, 0);
    EXPECT_STREQ(s->code, "CHG");

    codec_test::Wire w;
    int32_t n = 0;
    char *q = w.begin();
    // With no_lines at 0 the write ends after the count, so neither the 3 nor the text left unread
    // above may turn up here.
    IFC_PutC0424(n, q, s);
    EXPECT_EQ(w.text(n).substr(2255), C0424Table() + N(0, 4));
    EXPECT_EQ(s->dsp.data, nullptr);

    IFC_IniC0424(s);
    EXPECT_EQ(s->doc_number, 0);
    EXPECT_STREQ(s->location, "");
    // The pointer was fetched before the clear and still shows the new length: the clear resets
    // the same table in place.
    EXPECT_EQ(fix[5].length, 0);
    EXPECT_EQ(s->dsp.size, 10000u);
    // The structure outlives the test, so the text that the clear set up is released by hand.
    MEM_DataFree(&s->dsp);
}

// C0402's clear empties the header, the form lines and the counts, not the table.
TEST(C0402, ClearKeepsTheTable) {
    C0402Message *s = IFC_GetReqC0402();
    // This first clear only makes a known start. The second one, after the fields are set, is the
    // one checked.
    IFC_IniC0402(s);
    std::strcpy(s->barcode, "BC-9");
    s->doc_number = 9;
    s->no_form_lines = 3;
    s->no_lines = 2;
    // The last form line is the one that a clear stopping short would leave filled.
    std::strcpy(s->form_lines[49].label, "Publisher");
    std::strcpy(s->header.action, "WRITE");
    IFC_IniC0402(s);
    EXPECT_STREQ(s->header.action, "");
    EXPECT_STREQ(s->form_lines[49].label, "");
    EXPECT_EQ(s->no_form_lines, 0);
    EXPECT_EQ(s->no_lines, 0);
    // Table values survive the clear, so a caller that reuses the static structure would send the
    // old barcode and number again unless it sets them.
    EXPECT_STREQ(s->barcode, "BC-9");
    EXPECT_EQ(s->doc_number, 9);
    EXPECT_EQ(s->title_lines.size, 10000u);
    MEM_DataFree(&s->title_lines);
}

TEST(DeskCodecs, TracesShowTheirRows) {
    // The texts in shown must occur in the trace, those in hidden must not. For C0402 neither the
    // barcode nor a form line's tag may appear. C0423 traces the sum with its sign, -12.50
    // right-aligned in 14 characters, although the wire drops the sign.
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0402),
         {{"barcode", "BC-0001"}, {"form_lines[0].tag", "245"}},
         {"message_text ......."},
         {"BC-0001", "245"}},
        {TRIP_CODEC(C0423),
         {{"note1", "Lost"}, {"replacement_sum", "-12.5"}},
         {"note1 ..............Lost\n", "replacement_sum ....        -12.50\n",
          "doc_number .........0\n"},
         {}},
        {TRIP_CODEC(C0424),
         {{"location", "Desk"},
          {"permanent_change", "Y"},
          {"spare_10", "SPARE"},
          {"no_lines", "1"},
          {"dsp", "0004line"}},
         {"location ...........Desk\n", "permanent_change ...Y\n", "no_lines ...........1\n",
          "dsp.leng ...........8\n", "dsp.data .......0004line\n", "proc_status ........\n"},
         {"SPARE", "spare_"}},
        {TRIP_CODEC(C0450),
         {{"prtfile", "/print/x.prt"},
          {"printer_names", "LASER-1"},
          {"doc_number", "77"},
          {"replacement_sum", "1500.75"}},
         {"doc_number .........77\n", "item_sequence ......0\n",
          "replacement_sum ....       1500.75\n"},
         {"/print/x.prt", "LASER-1", "print_id"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        // The password is traced as ten asterisks, the width of its field, so neither its text nor
        // its length shows.
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos);
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        // These are names of rows or values that were set above, so their absence means the row is
        // left out of the trace, not that it was empty.
        for (const std::string &s : row.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\n" << trace;
    }
}
