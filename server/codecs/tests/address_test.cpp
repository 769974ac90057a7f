// Patron and address codecs: golden round trips of every code in both directions, every cut
// of every message, the patron and address tables, the clear of the address record and the
// traces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "server/codecs/gen/address.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;
using trip::Table;

namespace {


// The patron and address tables as their rows lie on the wire.
const char *const kPatron = "X1*5 N12 X20 X12 X12 X20 X20 X8 X8 X3 X1 X200 X10 N2 X200 N2 X200 "
                            "N2 X200 X50 X12 X5 X5 X100*3 N4 N4 X5 X8 X1 N2 X1 X50";
const char *const kAddress = "N12 N2 X50*5 X9 X60 X30*4 X8 X8 N2";

const std::vector<trip::Field> kPatronFields = {
    {"extra_1", "Y"},
    {"f001", "120045"},
    {"f100", "BC-120045"},
    {"f108", "new-secret"},
    {"f101", "Doe, Jane"},
    {"f002", "20260101"},
    {"f111", "ENG"},
    {"f102", "A patron"},
    {"f112", "3"},
    {"f117", "Last note"},
    {"sub_library", "MAIN"},
    {"f123", "x"},
    {"extra_31", "12"},
    {"extra_33", "CTL"},
    {"f105", "20301231"},
    {"extra_36", "7"},
    {"extra_38", std::string(50, 'e')},
};

std::string PatronBody() {
    return Table(kPatron, {{1, "Y"},
                           {6, N(120045, 12)},
                           {7, T("BC-120045", 20)},
                           {10, T("new-secret", 20)},
                           {11, T("Doe, Jane", 20)},
                           {12, "20260101"},
                           {14, "ENG"},
                           {16, T("A patron", 200)},
                           {18, "03"},
                           {23, T("Last note", 200)},
                           {27, "MAIN "},
                           {30, T("x", 100)},
                           {31, "0012"},
                           {33, "CTL  "},
                           {34, "20301231"},
                           {36, "07"},
                           {38, std::string(50, 'e')}});
}

const std::vector<trip::Field> kAddressFields = {
    {"bor_link", "120045"},  {"extra_2", "2"},     {"f100", "Main Street 1"},
    {"f104", "Springfield"}, {"f105", "12345"},    {"f106", "jane@example.org"},
    {"f113", "555-0199"},    {"f108", "20260101"}, {"f109", "20271231"},
    {"f110", "1"},
};

std::string AddressBody() {
    return Table(kAddress, {{1, N(120045, 12)},
                            {2, "02"},
                            {3, T("Main Street 1", 50)},
                            {7, T("Springfield", 50)},
                            {8, "12345    "},
                            {9, T("jane@example.org", 60)},
                            {13, T("555-0199", 30)},
                            {14, "20260101"},
                            {15, "20271231"},
                            {16, "01"}});
}

std::vector<trip::Case> Cases() {
    const std::string lines = "0012Doe, Jane   0012Doe, John   ";
    const std::string addresses = "0020Main Street 1      ";
    return {
        // A front end's request carries blanks and zeros where the reply's fields go; the
        // server reads the three request fields only.
        {"C0107 request",
         TRIP_CODEC(C0107),
         1,
         {{"bor_filter", "B"}, {"list_start", "00000004711!"}, {"alpha", "L"}},
         "B" + T("00000004711!", 20) + "L" + " " + N(0, 4),
         {{"bor_filter", "B"}, {"list_start", "00000004711!"}, {"alpha", "L"}},
         5},
        {"C0107 reply",
         TRIP_CODEC(C0107),
         0,
         {{"bor_filter", "B"},
          {"list_start", "DOE"},
          {"alpha", "L"},
          {"have_more", "Y"},
          {"no_lines", "3"},
          {"dsp", lines}},
         "B" + T("DOE", 20) + "L" + "Y" + N(3, 4) + lines,
         // a front end reads the list it asked for (trailing blanks dropped)
         {{"bor_filter", "B"},
          {"list_start", "DOE"},
          {"alpha", "L"},
          {"have_more", "Y"},
          {"no_lines", "3"},
          {"dsp", "0012Doe, Jane   0012Doe, John"}},
         0},
        // The table in both directions, the password row included.
        {"C0121 request", TRIP_CODEC(C0121), 1, kPatronFields, PatronBody(), kPatronFields, 0},
        {"C0121 reply", TRIP_CODEC(C0121), 0, kPatronFields, PatronBody(), kPatronFields, 0},
        {"C0124 request",
         TRIP_CODEC(C0124),
         1,
         {{"id", "120045"}},
         N(120045, 12) + N(0, 4),
         {{"id", "120045"}},
         4},
        {"C0124 reply",
         TRIP_CODEC(C0124),
         0,
         {{"id", "120045"}, {"no_lines", "2"}, {"dsp", addresses}},
         N(120045, 12) + N(2, 4) + addresses,
         {{"id", "120045"}, {"no_lines", "2"}, {"dsp", "0020Main Street 1"}},
         0},
        {"C0125 request", TRIP_CODEC(C0125), 1, kAddressFields, AddressBody(), kAddressFields, 0},
        {"C0125 reply", TRIP_CODEC(C0125), 0, kAddressFields, AddressBody(), kAddressFields, 0},
    };
}

} // namespace

TEST(AddressCodecs, GoldenRoundTripOfEveryCode) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(AddressCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// The tables that the get-table operations return: row count, wire width and the rows that
// the record mapping and the client's controls rely on.
TEST(AddressCodecs, FixedFieldTablesMatchTheirLayouts) {
    struct RowCheck {
        int index;
        const char *ref; // nullptr: no record field
        char kind;
        int width, control;
    };
    struct Row {
        const char *code;
        FixedField *table;
        const void *structure;
        int rows, width;
        std::vector<RowCheck> checks;
    } rows[] = {
        {"C0121",
         IFC_GetFixC0121(),
         IFC_GetReqC0121(),
         38,
         1384,
         {{0, nullptr, 'X', 1, 0},
          {5, "001", 'N', 12, 4},
          {9, "108", 'X', 20, 0},
          {26, "SUB", 'X', 5, 0},
          {32, nullptr, 'X', 5, 9},
          {37, nullptr, 'X', 50, 0}}},
        {"C0125",
         IFC_GetFixC0125(),
         IFC_GetReqC0125(),
         16,
         471,
         {{0, "BOR$L", 'N', 12, 0},
          {1, nullptr, 'N', 2, 0},
          {10, "111", 'X', 30, 0},
          {13, "108", 'X', 8, 2},
          {15, "110", 'N', 2, 0}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        int n = 0, width = 0;
        for (; row.table[n].value != nullptr; ++n) {
            width += row.table[n].width;
            const char *v = static_cast<const char *>(row.table[n].value);
            const char *s = static_cast<const char *>(row.structure);
            EXPECT_GE(v, s); // every value lives in the static structure
        }
        EXPECT_EQ(n, row.rows);
        EXPECT_EQ(width, row.width);
        for (const RowCheck &c : row.checks) {
            const FixedField &f = row.table[c.index];
            if (c.ref == nullptr)
                EXPECT_EQ(f.ref, nullptr) << c.index;
            else
                EXPECT_STREQ(f.ref, c.ref) << c.index;
            EXPECT_EQ(f.kind, c.kind) << c.index;
            EXPECT_EQ(f.width, c.width) << c.index;
            EXPECT_EQ(f.control_id, c.control) << c.index;
        }
    }
    EXPECT_EQ(IFC_GetFixC0121()[9].value, IFC_GetReqC0121()->f108);
    EXPECT_EQ(IFC_GetFixC0125()[0].value, &IFC_GetReqC0125()->bor_link);
}

// C0125 through its static structure: a full request, the clear, then requests cut short.
// Whatever the earlier request held, the rows past the cut read empty, and the current
// lengths follow the second read. The clear empties the values but leaves the lengths.
TEST(C0125, ClearedStructureReadsAShortRequestAsEmpty) {
    const std::string full = HeaderWire("C0125") + AddressBody();
    C0125Message *m = IFC_GetReqC0125();
    FixedField *fix = IFC_GetFixC0125();
    struct Row {
        size_t body; // characters of the body that arrive
        int bor_link;
        const char *f100, *f104, *f109;
        int len100;
    } rows[] = {
        {0, 0, "", "", "", 0},
        // Inside bor_link: the number reads 0 and consumes nothing, so the next rows take
        // what arrived ("00" as extra_2, "000" as the street).
        {5, 0, "000", "", "", 3},
        {14, 120045, "", "", "", 0},
        {14 + 4, 120045, "Main", "", "", 4},
        {14 + 250, 120045, "Main Street 1", "Springfield", "", 13},
        {AddressBody().size() - 2, 120045, "Main Street 1", "Springfield", "20271231", 13},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        // An earlier use with the whole request.
        std::vector<char> whole(full.begin(), full.end());
        int32_t left = static_cast<int32_t>(whole.size());
        char *p = whole.data();
        ASSERT_EQ(IFC_GetC0125(left, p, m, 0), 0);
        ASSERT_EQ(fix[2].length, 13);

        IFC_IniC0125(m);
        EXPECT_STREQ(m->header.library, "");
        EXPECT_EQ(m->bor_link, 0);
        EXPECT_STREQ(m->f100, "");
        EXPECT_EQ(m->f110, 0);
        EXPECT_EQ(fix[2].length, 13); // left for the read to set

        std::vector<char> cut(full.begin(), full.begin() + static_cast<long>(2255 + row.body));
        left = static_cast<int32_t>(cut.size());
        p = cut.data();
        EXPECT_EQ(IFC_GetC0125(left, p, m, 0), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m->bor_link, row.bor_link);
        EXPECT_STREQ(m->f100, row.f100);
        EXPECT_STREQ(m->f104, row.f104);
        EXPECT_STREQ(m->f109, row.f109);
        EXPECT_EQ(m->f110, 0);
        EXPECT_EQ(fix[0].length, row.bor_link != 0 ? 12 : 0);
        EXPECT_EQ(fix[2].length, row.len100);
        EXPECT_EQ(fix[15].length, 0);
    }
}

// C0121's clear empties the header only; the read sets every row.
TEST(C0121, ClearEmptiesTheHeaderOnly) {
    C0121Message *m = IFC_GetReqC0121();
    std::strcpy(m->header.action, "CHGPASS");
    std::strcpy(m->f108, "pw");
    m->f001 = 5;
    IFC_IniC0121(m);
    EXPECT_STREQ(m->header.action, "");
    EXPECT_STREQ(m->f108, "pw");
    EXPECT_EQ(m->f001, 5);
}

// Traces: the header block for the patron and address records and the address list (the
// patron's password never shows), every field of the patron list.
TEST(AddressCodecs, TracesShowTheirFields) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0107),
         {{"bor_filter", "B"}, {"list_start", "DOE"}, {"no_lines", "2"}, {"dsp", "0003abc"}},
         {"bor_filter .........B\n", "list_start .........DOE\n", "have_more ..........\n",
          "no_lines ...........2\n", "dsp.leng ...........7\n", "dsp.data .......0003abc\n",
          "user_password ......**********\n"},
         {"s3cr3t"}},
        {TRIP_CODEC(C0121),
         {{"f108", "new-secret"}, {"f100", "BC-1"}},
         {"service ............C0121\n", "message_text .......USERID=x\n",
          "user_password ......**********\n"},
         {"new-secret", "BC-1", "f108", "s3cr3t"}},
        {TRIP_CODEC(C0124),
         {{"id", "77"}, {"dsp", "0003abc"}},
         {"action .............GET\n"},
         {"\nid .", "abc"}},
        {TRIP_CODEC(C0125),
         {{"f100", "Main Street 1"}},
         {"library ............ABC50\n"},
         {"Main Street"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string out = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
    }
}
