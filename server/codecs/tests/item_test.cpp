// Item request codecs: golden round trips of every code in both directions, every cut of
// every message, the item-change table with its sequences, the 400 slots of the binding
// check, the label's 217 characters, clears and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/item.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;
using trip::Table;

namespace {

// The 25 rows of the item change, 288 characters in all. Rows 1 to 13 hold the present values, 14
// to 23 the new ones, then come a flag and the count. Every row travels, so row r here is index r
// - 1 in the array from IFC_GetFixC0902.
const char *const kChange = "N9 N6 N9 N5 X5 X5 X2 X2 X20 X20 X1 X80 X5 N9 N5 X5 X5 X2 X2 X1 X80 "
                            "X1 X5 X1 N3";

using Case = trip::ListCase;

// C0902 is the one code here with a list in its message. The 400 sequences of C0905 are a plain
// array and travel as ordinary fields, so that code yields null like the rest.
IdList *ListOf(void *m, const char *code) {
    return std::strcmp(code, "C0902") == 0 ? &static_cast<C0902Message *>(m)->item_sequences
                                           : nullptr;
}

std::vector<int32_t> TakeList(void *m, const char *code) {
    return trip::TakeList(ListOf, m, code);
}

void RunCase(const Case &k) {
    trip::RunListCase(k, ListOf);
}

void CutCase(const Case &k) {
    trip::CutListCase(k, ListOf);
}

// Input and expected result of both C0902 cases, with the same values laid out in ChangeTable.
// Some are there for their form: "-1" is a negative number in a five-digit row, and "-" is a text
// of one character in a row of five.
const std::vector<trip::Field> kChangeFields = {
    {"bib_link", "4711"},      {"bib_s", "10"},   {"sub_library", "MAIN"},  {"a85", "ZZZZZ"},
    {"f100_a", "Shelf 3"},     {"new_a63", "-1"}, {"new_sub_library", "-"}, {"new_a95", "ZZ"},
    {"new_f100_a", "Shelf 4"}, {"new_a41", "NW"}, {"reserved_flag", "Y"},   {"no_items", "2"},
};

// The rows are numbered from 1 along kChange. The sign takes one of the places of a number, so
// new_a63 with -1 travels as "-0001", while the "-" of new_sub_library is text and gets blanks
// behind it. The count is a parameter so that it can differ from the sequences that follow.
std::string ChangeTable(int no_items) {
    return Table(kChange, {{1, N(4711, 9)},
                           {2, N(10, 6)},
                           {6, "MAIN "},
                           {9, T("ZZZZZ", 20)},
                           {12, T("Shelf 3", 80)},
                           {15, "-0001"},
                           {17, "-    "},
                           {18, "ZZ"},
                           {21, T("Shelf 4", 80)},
                           {23, "NW   "},
                           {24, "Y"},
                           {25, N(no_items, 3)}});
}

// The 400 slots of C0905 with three entries set.
std::string BindSlots() {
    // Slots 0, 1 and 399 are filled and the 397 between them are zeros, which makes 400 slots of
    // six digits, or 2400 characters.
    return N(10, 6) + N(20, 6) + Rep("000000", 397) + N(999999, 6);
}

std::vector<Case> Cases() {
    const std::string items = "0008item 1  0008item 2  ";
    const std::string holdings = "0009HOL MAIN ";
    // The count says 2, yet slot 399 is set as well and expected back. This shows that the slots
    // travel by position and are not cut off at the count.
    const std::vector<trip::Field> bind = {{"doc_number", "4711"},
                                           {"item_sequence[0]", "10"},
                                           {"item_sequence[1]", "20"},
                                           {"item_sequence[399]", "999999"},
                                           {"no_items", "2"}};
    // The reply's fields. The request sends the last four as 5 blanks, 9 zeros, 5 blanks and 9
    // zeros, so the message has the same length in both directions.
    const std::vector<trip::Field> newHol = {{"doc_number", "4711"}, {"item_sequence", "10"},
                                             {"library", "ABC50"},   {"bib_doc_number", "4711"},
                                             {"hol_base", "A-HOL"},  {"hol_doc_number", "900"}};
    // Each entry has the fields to set, the exact body, the fields expected back and the
    // characters left unread, followed by the sequences put in and expected out. The 101 blanks in
    // the C0901 request are the title fields, 1 + 100. The 22 left in the C0912 request are its
    // reply fields: 4 for hol_line, 5 for library, 9 for bib_doc_number and 4 for no_lines.
    return {
        // The request's 101 skipped characters stand where the reply's title fields are.
        {{"C0901 request",
          TRIP_CODEC(C0901),
          1,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"sort_key", "2"},
           {"line_number", "0"},
           {"start", "41"},
           {"no_lines", "40"}},
          N(4711, 9) + N(10, 6) + T("2", 20) + T("", 101) + N(0, 6) + N(41, 6) + N(40, 4) + N(0, 6),
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"sort_key", "2"},
           {"start", "41"},
           {"no_lines", "40"}},
          6},
         {},
         {}},
        {{"C0901 reply",
          TRIP_CODEC(C0901),
          0,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"title_alpha", "L"},
           {"title", "A title"},
           {"line_number", "2"},
           {"start", "1"},
           {"no_lines", "2"},
           {"total_no_lines", "2"},
           {"data", items}},
          N(4711, 9) + N(10, 6) + T("", 20) + "L" + T("A title", 100) + N(2, 6) + N(1, 6) +
              N(2, 4) + N(2, 6) + items,
          // A front end reads the total and the lines (the title fields are read past).
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"line_number", "2"},
           {"start", "1"},
           {"no_lines", "2"},
           {"total_no_lines", "2"},
           {"data", "0008item 1  0008item 2"}},
          0},
         {},
         {}},
        {{"C0902 request", TRIP_CODEC(C0902), 1, kChangeFields,
          ChangeTable(2) + N(10, 6) + N(20, 6), kChangeFields, 0},
         {10, 20},
         {10, 20}},
        {{"C0902 reply", TRIP_CODEC(C0902), 0, kChangeFields, ChangeTable(2) + N(10, 6) + N(20, 6),
          kChangeFields, 0},
         {10, 20},
         {10, 20}},
        // 217 characters either way; prtfile where the request has skipped characters.
        {{"C0903 request",
          TRIP_CODEC(C0903),
          1,
          {{"print_id", "1"}, {"doc_number", "4711"}, {"item_sequence", "10"}},
          N(1, 2) + T("", 200) + N(4711, 9) + N(10, 6),
          {{"print_id", "1"}, {"doc_number", "4711"}, {"item_sequence", "10"}},
          0},
         {},
         {}},
        {{"C0903 reply",
          TRIP_CODEC(C0903),
          0,
          {{"print_id", "1"},
           {"prtfile", "/print/abc50/label-1.prt"},
           {"doc_number", "4711"},
           {"item_sequence", "10"}},
          N(1, 2) + T("/print/abc50/label-1.prt", 100) + T("", 100) + N(4711, 9) + N(10, 6),
          {{"print_id", "1"},
           {"prtfile", "/print/abc50/label-1.prt"},
           {"doc_number", "4711"},
           {"item_sequence", "10"}},
          0},
         {},
         {}},
        {{"C0905 request", TRIP_CODEC(C0905), 1, bind, N(4711, 9) + BindSlots() + N(2, 3), bind, 0},
         {},
         {}},
        {{"C0905 reply", TRIP_CODEC(C0905), 0, bind, N(4711, 9) + BindSlots() + N(2, 3), bind, 0},
         {},
         {}},
        {{"C0910 request",
          TRIP_CODEC(C0910),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          N(4711, 9) + N(10, 6) + T("", 5) + N(0, 9) + T("", 5) + N(0, 9),
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          0},
         {},
         {}},
        {{"C0910 reply", TRIP_CODEC(C0910), 0, newHol,
          N(4711, 9) + N(10, 6) + "ABC50" + N(4711, 9) + "A-HOL" + N(900, 9), newHol, 0},
         {},
         {}},
        {{"C0911 request",
          TRIP_CODEC(C0911),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"hol_doc_number", "900"}},
          N(4711, 9) + N(10, 6) + N(900, 9),
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"hol_doc_number", "900"}},
          0},
         {},
         {}},
        {{"C0911 reply",
          TRIP_CODEC(C0911),
          0,
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"hol_doc_number", "900"}},
          N(4711, 9) + N(10, 6) + N(900, 9),
          {{"doc_number", "4711"}, {"item_sequence", "10"}, {"hol_doc_number", "900"}},
          0},
         {},
         {}},
        {{"C0912 request",
          TRIP_CODEC(C0912),
          1,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"start_point", "3"},
           {"have_more", "Y"}},
          N(4711, 9) + N(10, 6) + N(3, 4) + "Y" + N(0, 4) + T("", 5) + N(0, 9) + N(0, 4),
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"start_point", "3"},
           {"have_more", "Y"}},
          22},
         {},
         {}},
        {{"C0912 reply",
          TRIP_CODEC(C0912),
          0,
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"start_point", "3"},
           {"have_more", "Y"},
           {"hol_line", "1"},
           {"library", "ABC50"},
           {"bib_doc_number", "4711"},
           {"no_lines", "2"},
           {"hol_list", holdings}},
          N(4711, 9) + N(10, 6) + N(3, 4) + "Y" + N(1, 4) + "ABC50" + N(4711, 9) + N(2, 4) +
              holdings,
          // A front end reads every reply field.
          {{"doc_number", "4711"},
           {"item_sequence", "10"},
           {"start_point", "3"},
           {"have_more", "Y"},
           {"hol_line", "1"},
           {"library", "ABC50"},
           {"bib_doc_number", "4711"},
           {"no_lines", "2"},
           {"hol_list", "0009HOL MAIN"}},
          0},
         {},
         {}},
        {{"C0913 request",
          TRIP_CODEC(C0913),
          1,
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          N(4711, 9) + N(10, 6),
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          0},
         {},
         {}},
        {{"C0913 reply",
          TRIP_CODEC(C0913),
          0,
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          N(4711, 9) + N(10, 6),
          {{"doc_number", "4711"}, {"item_sequence", "10"}},
          0},
         {},
         {}},
        // A number wider than its field keeps its leading characters; a negative one starts
        // with its sign.
        {{"C0913 over-long",
          TRIP_CODEC(C0913),
          0,
          {{"doc_number", "1234567890"}, {"item_sequence", "-5"}},
          "123456789" + std::string("-00005"),
          {{"doc_number", "123456789"}, {"item_sequence", "-5"}},
          0},
         {},
         {}},
    };
}

// Reads wire from a copy that ends right behind its last character and returns how many characters
// the read operation left. A caller that expects the whole message to be used compares the result
// with 0.
template <typename M, typename Get> int32_t ReadInto(const std::string &wire, M *m, Get get) {
    std::vector<char> exact(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(exact.size());
    char *p = exact.data();
    EXPECT_EQ(get(left, p, m), 0);
    // Ties the pointer to the count: whatever was taken off left must be exactly the distance p
    // has moved.
    EXPECT_EQ(p, exact.data() + (exact.size() - static_cast<size_t>(left)));
    return left;
}

} // namespace

// The cases are built anew for each test, so this one and the next share no state through them.
TEST(ItemCodecs, GoldenRoundTripOfEveryCode) {
    for (const Case &c : Cases())
        RunCase(c);
}

TEST(ItemCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const Case &c : Cases())
        CutCase(c);
}

// C0902 through its static structure: the table is 288 characters and ends the body when
// no_items is 0; the sequences follow otherwise, as many as arrive up to no_items; the
// writer's no_items is the number of sequences it writes.
TEST(C0902, TableOf288ThenTheCountedSequences) {
    // The rows point into the static message that the next line fetches, and their length members
    // are what the reads below update.
    FixedField *fix = IFC_GetFixC0902();
    C0902Message *m = IFC_GetReqC0902();
    int n = 0, width = 0;
    for (; fix[n].value != nullptr; ++n)
        width += fix[n].width;
    // The terminating row with the null value is not counted. All 25 rows are on the wire here, so
    // the widths add up to 288 with nothing to take off.
    EXPECT_EQ(n, 25);
    EXPECT_EQ(width, 288);
    // The same ref stands in the present half and in the new half, at rows 3 and 14 of kChange. A
    // ref alone therefore does not identify a row of this table.
    EXPECT_STREQ(fix[2].ref, "HOL$L");
    EXPECT_STREQ(fix[13].ref, "HOL$L");
    EXPECT_EQ(fix[23].ref, nullptr);
    EXPECT_EQ(fix[24].value, &m->no_items);

    // The count sent, the digits behind the table, the list that should be read, and what comes
    // out when the message is written back. The second row sends a sequence under a count of 0,
    // and it must be ignored.
    struct Row {
        int32_t no_items;
        std::string sequences;
        std::vector<int32_t> read;
        std::string rewritten; // the body after the table as the server writes it back
    } rows[] = {
        {0, "", {}, ""},
        {0, N(10, 6), {}, ""},
        {2, N(10, 6) + N(20, 6), {10, 20}, N(10, 6) + N(20, 6)},
        {3, N(10, 6) + N(20, 6), {10, 20}, N(10, 6) + N(20, 6)}, // the data ends first
        {1, N(10, 6) + N(20, 6), {10}, N(10, 6)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.no_items << " " << row.sequences);
        // Sets up a new list for each turn, because the write below releases the one in use.
        IFC_IniC0902(m);
        EXPECT_EQ(m->item_sequences.capacity, 500);
        std::string wire = HeaderWire("C0902") + ChangeTable(row.no_items) + row.sequences;
        ReadInto(wire, m, IFC_GetC0902);
        // Reading keeps the count as sent. In the row with 3 announced and two sequences sent it
        // stays 3 although the list holds two.
        EXPECT_EQ(m->no_items, row.no_items);
        EXPECT_STREQ(m->new_sub_library, "-");
        // Index 16 is row 17, new_sub_library: one character without its four blanks.
        EXPECT_EQ(fix[16].length, 1);
        // Index 14 is row 15, new_a63. A number row has a length only from 1 upwards, so -1 gives
        // 0 even though the value itself was read.
        EXPECT_EQ(fix[14].length, 0); // -1 is not 1 or more
        std::vector<int32_t> got(m->item_sequences.ids,
                                 m->item_sequences.ids + m->item_sequences.count);
        EXPECT_EQ(got, row.read);

        codec_test::Wire w;
        int32_t len = 0;
        char *p = w.begin();
        // Writes the very message that was just read, so the list goes from the reader straight to
        // the writer.
        IFC_PutC0902(len, p, m);
        // The writer has released the list, which is why this loop has no LST_Free.
        EXPECT_EQ(m->item_sequences.ids, nullptr);
        std::string body = w.text(len).substr(2255);
        // The count is the last three of the 288 characters. It is taken from the list, so the
        // message read with a count of 3 and two sequences goes out with "002".
        EXPECT_EQ(body.substr(285, 3), N(static_cast<long>(row.read.size()), 3));
        EXPECT_EQ(body.substr(288), row.rewritten);
    }
}

// C0905: all 400 slots travel whatever no_items says; a count beyond them reads as 400.
TEST(C0905, FourHundredSlotsWhateverTheCount) {
    // The count set before writing and the one expected after reading. The rows reach both bounds:
    // 400 and 401 at the top, and -5, which comes back as 0.
    struct Row {
        int32_t no_items, read;
    } rows[] = {{0, 0}, {2, 2}, {400, 400}, {401, 400}, {999, 400}, {-5, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.no_items);
        auto m = std::make_unique<C0905Message>();
        IFC_IniC0905(m.get());
        FillHeader(&m->header, "C0905");
        m->doc_number = 4711;
        m->item_sequence[0] = 10;
        m->no_items = row.no_items;
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0905(n, p, m.get());
        // 9 for doc_number, 400 * 6 = 2400 for the slots and 3 for the count, the same for every
        // row. Asserted, since the cut on the next line relies on the length.
        ASSERT_EQ(n, 2255 + 9 + 2400 + 3);
        EXPECT_EQ(w.text(n).substr(2255 + 9, 12), N(10, 6) + N(0, 6));
        // A second, cleared message, so that what is checked below can only have come from the
        // wire.
        auto r = std::make_unique<C0905Message>();
        IFC_IniC0905(r.get());
        EXPECT_EQ(ReadInto(w.text(n), r.get(), IFC_GetC0905), 0);
        EXPECT_EQ(r->no_items, row.read);
        // Holds for the row with count 0 too: the slots are read whatever the count says, and it
        // is up to the user of the message to stop at no_items.
        EXPECT_EQ(r->item_sequence[0], 10);
    }
}

// Clears: C0905 empties all 400 slots; C0902 empties the header and sets up its list.
TEST(ItemCodecs, ClearEmptiesWhatTheCodeSays) {
    auto b = std::make_unique<C0905Message>();
    // The last slot, so a clear that covers only part of the array is noticed.
    b->item_sequence[399] = 5;
    b->no_items = 400;
    IFC_IniC0905(b.get());
    EXPECT_EQ(b->item_sequence[399], 0);
    EXPECT_EQ(b->no_items, 0);

    C0902Message *m = IFC_GetReqC0902();
    // Set before the clear to show that it stays. In the static message, change fields of an
    // earlier request live on until they are overwritten.
    std::strcpy(m->new_a41, "kept");
    std::strcpy(m->header.action, "CHANGE");
    IFC_IniC0902(m);
    EXPECT_STREQ(m->header.action, "");
    EXPECT_STREQ(m->new_a41, "kept");
    EXPECT_NE(m->item_sequences.ids, nullptr);
    // The clear has given the static message a list, and nothing is written here that would
    // release it.
    LST_Free(&m->item_sequences);
}

// Traces: C0902 and C0910 the header only; C0905 the slots in use; the others every field.
TEST(ItemCodecs, TracesShowTheirFields) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        // A hidden text must not occur anywhere, header included, so it has to differ from all
        // that FillHeader puts in. For C0905 the third slot is set to 30 but must stay out,
        // because no_items is 2. Slot names already take 19 characters, so one blank and no dots
        // stands before their value.
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0902),
         {{"bib_link", "4711"}, {"new_f100_a", "Shelf 4"}},
         {"service ............C0902\n", "user_password ......**********\n"},
         {"4711", "Shelf 4", "no_items"}},
        {TRIP_CODEC(C0910),
         {{"hol_base", "A-HOL"}},
         {"action ............."},
         {"A-HOL", "hol_base"}},
        {TRIP_CODEC(C0905),
         {{"doc_number", "4711"},
          {"item_sequence[0]", "10"},
          {"item_sequence[1]", "20"},
          {"item_sequence[2]", "30"},
          {"no_items", "2"}},
         {"doc_number .........4711\n", "  item_sequence[ 0] 10\n", "  item_sequence[ 1] 20\n",
          "no_items ...........2\n"},
         {"item_sequence[ 2]"}},
        {TRIP_CODEC(C0901),
         {{"sort_key", "2"}, {"title", "A title"}, {"data", "0004line"}},
         {"sort_key ...........2\n", "title ..............A title\n", "data.leng ..........8\n",
          "data.data .......0004line\n"},
         {}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        // The header has to be filled for the service line of C0902 to name its code.
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string out = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
        // The result is dropped. C0902 is the only one of these rows for which ListOf finds a
        // list.
        TakeList(m.m, row.codec.code);
    }
}
