// Publication pattern and issue holdings codecs: golden round trips of every code in both
// directions, the flat record of C0324, the XML cut of C0336, the fixed-field tables of
// C0325, C0338 and C0342 with their occurrence references, clear and trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/pattern.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// Adds up the widths of a column list. The first character of each entry is its type and is
// skipped: "N9 X50" gives 9 + 50 = 59, and an empty list gives 0. An entry without digits after
// its letter makes std::stoi throw.
int Width(const std::string &cols) {
    std::istringstream in(cols);
    std::string col;
    int w = 0;
    while (in >> col)
        w += std::stoi(col.substr(1));
    return w;
}

// The fields of a, with those of b added or, where a names them already, replacing them.
std::vector<trip::Field> Plus(std::vector<trip::Field> a, const std::vector<trip::Field> &b) {
    // The list a is a copy, so the caller's fields stay as they were and one base list can serve
    // request and reply. With line_number 0 in a and 1 in b, the entry keeps its place and changes
    // its value; list_lines, which a lacks, goes to the end.
    for (const trip::Field &f : b) {
        bool found = false;
        for (trip::Field &g : a)
            if (g.name == f.name) {
                g.value = f.value;
                found = true;
            }
        if (!found) a.push_back(f);
    }
    return a;
}

// Builds a column list with a repeated group in the middle: head, then col the given number of
// times, then tail if there is one. Cols("N9", "X10 X1", 2, "X8") gives "N9 X10 X1 X10 X1 X8", so
// a group may hold several columns.
std::string Cols(const std::string &head, const std::string &col, int times,
                 const std::string &tail = "") {
    std::string s = head;
    for (int i = 0; i < times; ++i)
        s += " " + col;
    return s + (tail.empty() ? "" : " " + tail);
}

// The publication table of C0325 (1427), the holdings statement of C0338 (3353) and the
// pattern of C0342 (4627).
const std::string kC0325Cols =
    Cols("N9 X1 X1 X50 X100 X9 X15 X15 N4 X8 N3 X1 N3 N3 N3 X1 X1", "X50", 24);
// 24 columns: ten fixed ones of 2045 characters, 13 subfields of 100 and a last one of 8, together
// 3353. The subfields are columns 11 to 23.
const std::string kC0338Cols = Cols("N9 N9 N5 X1 N9 N5 X1 X1 X5 X2000", "X100", 13, "X8");
// The inner call gives columns 1 to 24, the outer one adds seven pairs of 10 and 1 and the closing
// 1000. Pair k therefore sits in columns 23 + 2k and 24 + 2k, so the first is 25 and 26 and the
// last 37 and 38.
const std::string kC0342Cols =
    Cols(Cols("N9 X5 N9 X1 X5 X2000", "X100", 13, "X100 X10 X100 X10 X1"), "X10 X1", 7, "X1000");

// Keys are column numbers from 1; columns not named travel empty. Columns 18 and 41 are the first
// and the last of the 24 repeated texts, so a repetition too few or too many is noticed.
const std::map<int, std::string> kC0325Values = {
    {1, "4711"},     {2, "Y"},     {4, "Monthly, 12 issues a year"},
    {7, "20260101"}, {9, "12"},    {11, "1"},
    {12, "M"},       {13, "3"},    {17, "A"},
    {18, "Jan."},    {41, "Dec."},
};
// The same values under their field names. Column 18 is f120_1 and column 41 is f120_24; both
// lists have to be changed together.
const std::vector<trip::Field> kC0325Fields = {
    {"doc_number", "4711"}, {"record_exists", "Y"}, {"f100", "Monthly, 12 issues a year"},
    {"f103", "20260101"},   {"f105", "12"},         {"f107_a", "1"},
    {"f107_b", "M"},        {"f108", "3"},          {"f200", "A"},
    {"f120_1", "Jan."},     {"f120_24", "Dec."},
};

// Column 10 is the text of 2000 and column 11 the first subfield. 19 is the ninth subfield,
// f863_i, and 24 the last column, f863_3.
const std::map<int, std::string> kC0338Values = {
    {1, "4711"},         {2, "9"},   {3, "2"},  {4, "T"},     {6, "3"},
    {10, "client text"}, {11, "12"}, {12, "3"}, {19, "2026"}, {24, "0001"},
};
const std::vector<trip::Field> kC0338Fields = {
    {"doc_number", "4711"},
    {"spare_2", "9"},
    {"copy_sequence", "2"},
    {"spare_4", "T"},
    {"target_copy_sequence", "3"},
    {"spare_10", "client text"},
    {"f863_a", "12"},
    {"f863_b", "3"},
    {"f863_i", "2026"},
    {"f863_3", "0001"},
};

// Column 4 carries the delete flag. The first and the last of the seven pairs are filled, 25 and
// 26 as well as 37 and 38, so a shift anywhere between them would move the later values.
const std::map<int, std::string> kC0342Values = {
    {1, "4711"}, {4, "Y"},   {7, "v."}, {8, "no."}, {15, "(year)"}, {21, "m"},
    {22, "01"},  {25, "12"}, {26, "r"}, {37, "4"},  {38, "c"},      {39, "cm01,03,05"},
};
// Names for the columns above: f853_u_1 and f853_v_1 are 25 and 26, f853_u_7 and f853_v_7 are 37
// and 38, and f853_y is the closing column 39.
const std::vector<trip::Field> kC0342Fields = {
    {"doc_number", "4711"}, {"delete_flag", "Y"}, {"f853_a", "v."},  {"f853_b", "no."},
    {"f853_i", "(year)"},   {"f853_w", "m"},      {"f853_x", "01"},  {"f853_u_1", "12"},
    {"f853_v_1", "r"},      {"f853_u_7", "4"},    {"f853_v_7", "c"}, {"f853_y", "cm01,03,05"},
};

// Two lines, each with four digits of length and 12 characters of text, 32 in total.
const std::string kLines = "0012Vol. 1 no. 10012Vol. 1 no. 2";

// C0324 with the flat record's storage freed when the structure goes (a read keeps it).
trip::Codec C0324Codec() {
    trip::Codec c = TRIP_CODEC(C0324);
    // Replaces the codec's way of destroying a message. The record's storage is freed first,
    // because its pointer is lost once the structure is deleted, and the cast gives delete the
    // real type.
    c.destroy = [](void *m) {
        auto *msg = static_cast<C0324Message *>(m);
        MEM_DataFree(&msg->record.doc_data);
        delete msg;
    };
    return c;
}

std::vector<trip::Case> Cases() {
    // Each list holds the values common to request and reply, and Plus() adds or replaces what the
    // reply changes. The counters are listed even where they are 0, so that the read is checked
    // for them too.
    const std::vector<trip::Field> c0315 = {
        {"doc_number", "4711"}, {"line_number", "0"}, {"start", "41"}};
    const std::vector<trip::Field> c0316 = {
        {"doc_number", "4711"}, {"spare_code", "SPC"},     {"spare_number", "123"},
        {"spare_flag", "F"},    {"spare_number_2", "456"}, {"copy_sequence", "2"},
        {"spare_count_1", "1"}, {"spare_count_2", "22"},   {"spare_count_3", "333"}};
    // 56 characters that are the same in both directions: the code has no lines and no reply field
    // of its own.
    const std::string c0316Body = N(4711, 9) + T("SPC", 5) + N(123, 9) + "F" + N(456, 9) + N(2, 5) +
                                  N(1, 6) + N(22, 6) + N(333, 6);
    const std::vector<trip::Field> c0319 = {
        {"doc_number", "4711"}, {"copy_sequence", "2"},  {"sequence", "1"},
        {"spare_flag", "F"},    {"spare_code", "ABCDE"}, {"spare_number", "9"},
        {"spare_code_2", "XY"}, {"spare_number_2", "8"}, {"spare_text", "twenty characters!!"},
        {"line_number", "0"},   {"start", "0"}};
    // The line number and the start are parameters because the reply changes both, from 0 and 0 to
    // 1 and 1. The other keys, 66 characters, are repeated unchanged.
    auto c0319Keys = [](int line, int start) {
        return N(4711, 9) + N(2, 5) + N(1, 3) + "F" + "ABCDE" + N(9, 9) + T("XY", 5) + N(8, 9) +
               T("twenty characters!!", 20) + N(line, 6) + N(start, 6);
    };
    const std::vector<trip::Field> c0324 = {{"doc_number", "4711"}, {"spare_flag", "S"},
                                            {"spare_number", "77"}, {"copy_sequence", "2"},
                                            {"line_number", "0"},   {"start", "1"},
                                            {"no_lines", "0"},      {"total_no_lines", "0"}};
    // Always 46 characters: 9 + 1 + 9 + 5 + 6 + 6 + 4 + 6. The start is fixed at 1 in both
    // directions. The flat record test counts on the 46 for its offsets.
    auto c0324Keys = [](int line, int lines, int total) {
        return N(4711, 9) + "S" + N(77, 9) + N(2, 5) + N(line, 6) + N(1, 6) + N(lines, 4) +
               N(total, 6);
    };
    const std::vector<trip::Field> c0329 = {
        {"doc_number", "4711"}, {"copy_sequence", "2"},  {"sequence", "1"},
        {"spare_flag", "A"},    {"spare_code", "CODE"},  {"spare_number", "5"},
        {"spare_flag_2", "B"},  {"spare_number_2", "6"}, {"spare_count", "7"},
        {"spare_text", "text"}, {"line_number", "0"},    {"start", "3"}};
    // Only the line number varies here; the start stays 3 in the request and in the reply.
    auto c0329Keys = [](int line) {
        return N(4711, 9) + N(2, 5) + N(1, 3) + "A" + T("CODE", 5) + N(5, 9) + "B" + N(6, 9) +
               N(7, 5) + T("text", 20) + N(line, 6) + N(3, 6);
    };
    const std::vector<trip::Field> c0336 = {
        {"doc_number", "4711"}, {"spare_number", "1"}, {"copy_sequence", "2"}, {"spare_flag", "Y"}};
    // 9 + 9 + 5 + 1 = 24 characters. The request ends here, and in the reply the XML follows at
    // once, without a length.
    const std::string c0336Keys = N(4711, 9) + N(1, 9) + N(2, 5) + "Y";
    const std::string xml = "<pattern><caption>v.</caption></pattern>";

    // In the list requests C0315, C0319 and C0329 the server leaves 10 characters, the line count
    // of 4 and the total of 6, which only a reply fills. C0324 leaves none: its request goes on
    // with 50000 blanks and the record's number, line count and data length, 9 + 4 + 6 characters,
    // all of which the server reads. The table codes C0325, C0338 and C0342 use one text for both
    // directions.
    return {
        {"C0315 request", TRIP_CODEC(C0315), 1, c0315,
         N(4711, 9) + N(0, 6) + N(41, 6) + N(0, 4) + N(0, 6), c0315, 10},
        {"C0315 reply", TRIP_CODEC(C0315), 0,
         Plus(c0315, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "42"},
                      {"list_lines", kLines}}),
         N(4711, 9) + N(1, 6) + N(41, 6) + N(2, 4) + N(42, 6) + kLines,
         Plus(c0315, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "42"},
                      {"list_lines", kLines}}),
         0},

        {"C0316 request", TRIP_CODEC(C0316), 1, c0316, c0316Body, c0316, 0},
        {"C0316 reply", TRIP_CODEC(C0316), 0, c0316, c0316Body, c0316, 0},

        {"C0319 request", TRIP_CODEC(C0319), 1, c0319, c0319Keys(0, 0) + N(0, 4) + N(0, 6), c0319,
         10},
        {"C0319 reply", TRIP_CODEC(C0319), 0,
         Plus(c0319, {{"line_number", "1"},
                      {"start", "1"},
                      {"no_lines", "1"},
                      {"total_no_lines", "1"},
                      {"list_lines", "0012Vol. 1 no. 1"}}),
         c0319Keys(1, 1) + N(1, 4) + N(1, 6) + "0012Vol. 1 no. 1",
         Plus(c0319, {{"line_number", "1"},
                      {"start", "1"},
                      {"no_lines", "1"},
                      {"total_no_lines", "1"},
                      {"list_lines", "0012Vol. 1 no. 1"}}),
         0},

        {"C0322 request",
         TRIP_CODEC(C0322),
         1,
         {{"doc_number", "4711"}},
         N(4711, 9) + T("", 5),
         {{"doc_number", "4711"}},
         5},
        {"C0322 reply",
         TRIP_CODEC(C0322),
         0,
         {{"doc_number", "4711"}, {"pattern_source", "Z12"}},
         N(4711, 9) + T("Z12", 5),
         {{"doc_number", "4711"}, {"pattern_source", "Z12"}},
         0},
        // Neither a pattern nor a publication record: the source travels as blanks.
        {"C0322 reply, no pattern",
         TRIP_CODEC(C0322),
         0,
         {{"doc_number", "4711"}, {"pattern_source", ""}},
         N(4711, 9) + T("", 5),
         {{"doc_number", "4711"}, {"pattern_source", ""}},
         0},

        // A flat record of data length 0: the stored record is previewed.
        {"C0324 request", C0324Codec(), 1, c0324,
         c0324Keys(0, 0, 0) + std::string(50000, ' ') + N(0, 9) + N(0, 4) + N(0, 6), c0324, 0},
        {"C0324 reply", C0324Codec(), 0,
         Plus(c0324, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "2"},
                      {"list_lines", kLines}}),
         c0324Keys(1, 2, 2) + kLines,
         Plus(c0324, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "2"},
                      {"list_lines", kLines}}),
         0},

        {"C0325 request", TRIP_CODEC(C0325), 1, kC0325Fields,
         trip::TableOfValues(kC0325Cols, kC0325Values), kC0325Fields, 0},
        {"C0325 reply", TRIP_CODEC(C0325), 0, kC0325Fields,
         trip::TableOfValues(kC0325Cols, kC0325Values), kC0325Fields, 0},

        {"C0329 request", TRIP_CODEC(C0329), 1, c0329, c0329Keys(0) + N(0, 4) + N(0, 6), c0329, 10},
        {"C0329 reply", TRIP_CODEC(C0329), 0,
         Plus(c0329, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "5"},
                      {"list_lines", kLines}}),
         c0329Keys(1) + N(2, 4) + N(5, 6) + kLines,
         Plus(c0329, {{"line_number", "1"},
                      {"no_lines", "2"},
                      {"total_no_lines", "5"},
                      {"list_lines", kLines}}),
         0},

        {"C0336 request", TRIP_CODEC(C0336), 1, c0336, c0336Keys, c0336, 0},
        {"C0336 reply", TRIP_CODEC(C0336), 0, Plus(c0336, {{"xml_data", xml}}), c0336Keys + xml,
         Plus(c0336, {{"xml_data", xml}}), 0},

        {"C0338 request", TRIP_CODEC(C0338), 1, kC0338Fields,
         trip::TableOfValues(kC0338Cols, kC0338Values), kC0338Fields, 0},
        {"C0338 reply", TRIP_CODEC(C0338), 0, kC0338Fields,
         trip::TableOfValues(kC0338Cols, kC0338Values), kC0338Fields, 0},

        {"C0342 request", TRIP_CODEC(C0342), 1, kC0342Fields,
         trip::TableOfValues(kC0342Cols, kC0342Values), kC0342Fields, 0},
        {"C0342 reply", TRIP_CODEC(C0342), 0, kC0342Fields,
         trip::TableOfValues(kC0342Cols, kC0342Values), kC0342Fields, 0},
    };
}

} // namespace

// The codec of C0324 comes with its own destroy function, so its cases release the record that the
// server's read has set up.
TEST(PatternCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

// Takes the same cases as the golden test, so the texts of 50000 characters and the fixed tables
// are tried shortened too.
TEST(PatternCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// The tables of the static structures: row count, width, references ("%d" for the 863
// repetition that the handler finds, ".n" for a subfield occurrence), control ids.
TEST(PatternCodecs, FixedFieldTables) {
    // First the column lists of this test are measured, then the tables of the codecs against the
    // same numbers. Otherwise a slip in a list would look like a fault of the codec.
    EXPECT_EQ(Width(kC0325Cols), 1427);
    EXPECT_EQ(Width(kC0338Cols), 3353);
    EXPECT_EQ(Width(kC0342Cols), 4627);
    // probe picks one row to look at closely, while rows and width describe the whole table. ref
    // is null for a row without a reference, as for the delete flag in row 4 of C0342, and control
    // can still be set then, as the 45 of its row 20 shows.
    struct Row {
        const char *code;
        FixedField *table;
        int rows;
        int width;
        int probe; // 1-based row
        const char *ref;
        int control;
    } rows[] = {
        {"C0325", IFC_GetFixC0325(), 41, 1427, 1, "BIB$L", 0},
        {"C0325", IFC_GetFixC0325(), 41, 1427, 2, nullptr, 0},
        {"C0325", IFC_GetFixC0325(), 41, 1427, 11, "107$a", 5},
        {"C0325", IFC_GetFixC0325(), 41, 1427, 41, "120.24", 0},
        {"C0338", IFC_GetFixC0338(), 24, 3353, 3, nullptr, 72},
        {"C0338", IFC_GetFixC0338(), 24, 3353, 11, "863.%d$a", 50},
        {"C0338", IFC_GetFixC0338(), 24, 3353, 19, "863.%d$i", 60},
        {"C0338", IFC_GetFixC0338(), 24, 3353, 24, "863.%d$3", 70},
        {"C0342", IFC_GetFixC0342(), 39, 4627, 4, nullptr, 0},
        {"C0342", IFC_GetFixC0342(), 39, 4627, 20, nullptr, 45},
        {"C0342", IFC_GetFixC0342(), 39, 4627, 25, "853$u.1", 21},
        {"C0342", IFC_GetFixC0342(), 39, 4627, 38, "853$v.7", 37},
        {"C0342", IFC_GetFixC0342(), 39, 4627, 39, "853$y", 48},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.code) + " row " + std::to_string(row.probe));
        int n = 0, width = 0;
        // The row whose value is null ends the table. A table without it would send this loop past
        // its end, here and in each place that walks it the same way.
        while (row.table[n].value != nullptr)
            width += row.table[n++].width;
        EXPECT_EQ(n, row.rows);
        EXPECT_EQ(width, row.width);
        // The probes count from 1 like the column numbers, the array from 0: probe 11 of C0338 is
        // index 10.
        const FixedField &f = row.table[row.probe - 1];
        // A missing reference is a null pointer and not an empty text, so the two cases are
        // compared in different ways.
        if (row.ref == nullptr)
            EXPECT_EQ(f.ref, nullptr);
        else
            EXPECT_STREQ(f.ref, row.ref);
        EXPECT_EQ(f.control_id, row.control);
    }

    // A "%d" reference completed with the repetition gives the subfield's designation.
    char ref[32];
    // Index 10 is row 11, "863.%d$a", used as a format with one integer: 3 gives "863.3$a". A
    // reference with a second directive, or with one that is not for an int, could not be
    // completed this way.
    std::snprintf(ref, sizeof ref, IFC_GetFixC0338()[10].ref, 3);
    EXPECT_STREQ(ref, "863.3$a");
}

// C0342: row 4 travels at its place and decides whether "DELETE" acts; deleting empties every
// row, and the table then writes only blanks and zeros, every current length 0.
TEST(C0342, DeleteFlagAndTheEmptiedTable) {
    // flag is written, read is expected back. The lower-case "y" has to arrive unchanged: the
    // codec passes the character on and does not turn it into "Y".
    struct Row {
        const char *flag;
        const char *read;
    } rows[] = {{"Y", "Y"}, {"N", "N"}, {"", ""}, {"y", "y"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.flag);
        // Works on a copy, so that the shared values keep their "Y" for the other tests.
        std::map<int, std::string> values = kC0342Values;
        values[4] = row.flag;
        std::string wire = HeaderWire("C0342") + trip::TableOfValues(kC0342Cols, values);
        C0342Message *m = IFC_GetReqC0342();
        IFC_IniC0342(m);
        int32_t left = static_cast<int32_t>(wire.size());
        char *q = wire.data();
        IFC_GetC0342(left, q, m);
        EXPECT_EQ(left, 0);
        EXPECT_STREQ(m->delete_flag, row.read);
        // Columns 1 to 3 take 9 + 5 + 9 = 23 characters, which puts the flag at offset 23 of the
        // body. An empty flag still takes its place, as a blank.
        EXPECT_EQ(wire[2255 + 23], row.flag[0] ? row.flag[0] : ' ');
        // The last column of the table still reads correctly, so none of the flags moved the
        // columns behind it.
        EXPECT_STREQ(m->f853_y, "cm01,03,05");
    }

    FixedField *fix = IFC_GetFixC0342();
    // The table still holds the values of the last row read above, so there is something to empty.
    // The current lengths must go to 0 along with the values.
    FIX_ClearAll(fix);
    for (int i = 0; fix[i].value != nullptr; ++i)
        EXPECT_EQ(fix[i].length, 0) << i;
    // The same static structure whose fields the table points to. This is why the write below sees
    // the emptied rows although nothing was assigned through m.
    C0342Message *m = IFC_GetReqC0342();
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0342(n, p, m);
    // An empty row is still written at its full width, so the body keeps its 4627 characters.
    EXPECT_EQ(w.text(n).substr(2255), trip::TableOfValues(kC0342Cols, {}));
}

// The static structures' clear empties the header only; the read sets every row, so a short
// request leaves no value of an earlier one.
TEST(PatternCodecs, StaticStructuresClearTheHeaderAndReadEveryRow) {
    // A complete request is read first, so that the structure holds values which a later, shorter
    // one could wrongly keep.
    C0338Message *m = IFC_GetReqC0338();
    std::string wire = HeaderWire("C0338") + trip::TableOfValues(kC0338Cols, kC0338Values);
    int32_t left = static_cast<int32_t>(wire.size());
    char *q = wire.data();
    IFC_GetC0338(left, q, m);
    EXPECT_STREQ(m->f863_3, "0001");
    // After this the library is gone from the header, while the table still has the earlier
    // request's values. Code that needs an empty table has to read or clear the rows as well.
    IFC_IniC0338(m);
    EXPECT_STREQ(m->header.library, "");
    EXPECT_STREQ(m->f863_3, "0001");
    EXPECT_EQ(m->copy_sequence, 2);

    // The ten fixed columns take 2045 characters; 50 more end the request in the middle of row 11,
    // f863_a.
    std::string cut = wire.substr(0, 2255 + 9 + 9 + 5 + 1 + 9 + 5 + 1 + 1 + 5 + 2000 + 50);
    left = static_cast<int32_t>(cut.size());
    // Copied to a buffer of exactly this length, so that the end of the data is the end of the
    // memory as well.
    std::vector<char> exact(cut.begin(), cut.end());
    q = exact.data();
    IFC_GetC0338(left, q, m);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(m->copy_sequence, 2);
    // The two characters of the value lie in the half that arrived, and the blanks after them are
    // dropped, so the current length is 2 and not 50. The rows behind it had "3" and "0001" from
    // the first read and must now be empty.
    EXPECT_STREQ(m->f863_a, "12"); // cut within its 100 characters
    EXPECT_STREQ(m->f863_b, "");
    EXPECT_STREQ(m->f863_3, "");
    FixedField *fix = IFC_GetFixC0338();
    EXPECT_EQ(fix[10].length, 2);
    EXPECT_EQ(fix[23].length, 0);

    C0325Message *p = IFC_GetReqC0325();
    // C0325 and C0342 follow the same rule: a text put in the table has to outlive their clear.
    std::strcpy(p->f100, "kept");
    IFC_IniC0325(p);
    EXPECT_STREQ(p->f100, "kept");
    C0342Message *s = IFC_GetReqC0342();
    std::strcpy(s->f853_a, "kept");
    IFC_IniC0342(s);
    EXPECT_STREQ(s->f853_a, "kept");
}

// C0324: a flat record in the request is read by the server; the reply releases it without
// writing it.
TEST(C0324, FlatRecordReadAndReleased) {
    // 17 characters, the number expected below as data length.
    const std::string flat = "0010245  $$aTitle";
    trip::Codec codec = C0324Codec();
    trip::Msg fe(codec);
    auto *f = static_cast<C0324Message *>(fe.m);
    FillHeader(&f->header, "C0324");
    f->doc_number = 4711;
    f->record.doc_number = 4711;
    // Line count, data length and data are set separately and have to agree. The length is what
    // the server's side reports in doc_dlen after its read.
    f->record.doc_nr_lines = 1;
    f->record.doc_dlen = static_cast<int32_t>(flat.size());
    MEM_DataMove(&f->record.doc_data, static_cast<uint32_t>(flat.size()), flat.data());
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    codec.put(n, p, f, 1);
    std::string body = w.text(n).substr(2255);
    // After the 46 characters of keys come the 50000 of the line area, then the record: number,
    // line count and data length in 9 + 4 + 6 digits, and the 17 characters themselves.
    EXPECT_EQ(body.substr(46 + 50000), N(4711, 9) + N(1, 4) + N(17, 6) + flat);
    EXPECT_EQ(f->record.doc_data.data, nullptr);

    trip::Msg srv(codec);
    auto *s = static_cast<C0324Message *>(srv.m);
    // Checked before the read: a new message already has room for a record of 50000 characters.
    EXPECT_GE(s->record.doc_data.size, 50000u);
    EXPECT_EQ(trip::Read(codec, w.text(n), s, 0), 0);
    EXPECT_EQ(s->record.doc_dlen, 17);
    // Built from pointer and length, so the comparison does not depend on a terminating zero in
    // the area.
    EXPECT_EQ(std::string(s->record.doc_data.data, s->record.doc_data.length), flat);

    int32_t out = 0;
    char *r = w.begin();
    // The reply is written from the very message that received the record. It consists of the keys
    // alone, as no lines were set, yet the write must release the record's storage, or each
    // request would leave its record behind.
    codec.put(out, r, s, 0);
    EXPECT_EQ(out, 2255 + 46);
    EXPECT_EQ(s->record.doc_data.data, nullptr);
}

// C0336: the reply carries the XML at its used length, never more than 50000 characters,
// and releases the area.
TEST(C0336, XmlCutTo50000Characters) {
    // Nothing, one character, and both sides of the limit of 50000. 60000 shows that the cut does
    // not depend on being just over.
    const size_t sizes[] = {0, 1, 49999, 50000, 50001, 60000};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        auto m = std::make_unique<C0336Message>();
        IFC_IniC0336(m.get());
        FillHeader(&m->header, "C0336");
        std::string xml(size, 'x');
        // A first character that differs from the rest, so that losing the start of the text is
        // noticed and not only a wrong length. The empty text has no first character to set.
        if (size > 0) xml[0] = '<';
        MEM_DataMove(&m->xml_data, static_cast<uint32_t>(size), xml.data());
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0336(n, p, m.get());
        size_t kept = std::min<size_t>(size, 50000);
        // Header 2255 and keys 24 stand before the XML: 0 characters give 2279, and 50001 and
        // 60000 both give 52279.
        ASSERT_EQ(n, static_cast<int32_t>(2255 + 24 + kept));
        EXPECT_EQ(w.text(n).substr(2255 + 24), xml.substr(0, kept));
        // Released for each size, including those where part of the text was not sent.
        EXPECT_EQ(m->xml_data.data, nullptr);
    }
}

// Trace prints: the fields each code shows, the password masked.
TEST(PatternCodecs, TracePrintsTheNamedFields) {
    // what is the label of the row and is also used as the message code for the header, so it has
    // to be a real code. An empty shown list, as for C0316, means that none of the code's own
    // fields is expected in the trace.
    struct Row {
        const char *what;
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } rows[] = {
        {"C0315",
         TRIP_CODEC(C0315),
         {{"doc_number", "4711"}, {"start", "3"}},
         {"doc_number .........4711\n"},
         {"start", "list_lines"}},
        {"C0316", TRIP_CODEC(C0316), {{"doc_number", "4711"}}, {}, {"doc_number"}},
        {"C0319",
         TRIP_CODEC(C0319),
         {{"sequence", "3"}, {"spare_flag", "F"}},
         {"doc_number .........0\n", "copy_sequence ......0\n", "sequence ...........3\n"},
         {"spare_flag", "line_number"}},
        {"C0322",
         TRIP_CODEC(C0322),
         {{"pattern_source", "DOC"}},
         {"doc_number .........0\n", "pattern_source .....DOC\n"},
         {}},
        {"C0324", C0324Codec(), {{"doc_number", "4711"}}, {}, {"doc_number", "doc_dlen"}},
        {"C0325", TRIP_CODEC(C0325), {{"f100", "Monthly"}}, {}, {"f100", "Monthly"}},
        {"C0329",
         TRIP_CODEC(C0329),
         {{"copy_sequence", "2"}, {"spare_text", "t"}},
         {"copy_sequence ......2\n", "sequence ...........0\n"},
         {"spare_text", "start"}},
        {"C0336", TRIP_CODEC(C0336), {{"xml_data", "<x/>"}}, {}, {"xml_data", "<x/>"}},
        {"C0338", TRIP_CODEC(C0338), {{"f863_a", "12"}}, {}, {"f863"}},
        {"C0342", TRIP_CODEC(C0342), {{"f853_a", "v."}}, {}, {"f853", "v."}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.what);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        // The mask is looked for in the whole trace, header included, and for each code.
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos) << trace;
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        // Hidden names are searched only from message_text on, so that header lines before it
        // cannot match a short name such as "start". If message_text were missing, substr would
        // throw and the test would fail.
        std::string body = trace.substr(trace.find("message_text"));
        for (const std::string &s : row.hidden)
            EXPECT_EQ(body.find(s), std::string::npos) << s << "\n" << trace;
    }
}
