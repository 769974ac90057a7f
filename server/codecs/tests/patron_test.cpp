// Patron request codecs: golden round trips of every code, the fixed 20000 characters of
// permission lines, the 17 information lines, short registrations, clear and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/patron.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

// Sublibrary record (C0439) with a few rows set, in table order.
std::string C0439Body() {
    // Fields stand in table order, 1522 characters in all, and empty ones are spelled out because
    // each takes its width. The amount is written in hundredths: N(15075, 10) is the 150.75 of
    // f218. Three pairs of a two-digit count and a 200-character text follow the flags, then three
    // more texts.
    return N(120045, 12) + T("MAIN", 5) + " " + " " + T("BC-77", 20) + T("", 15) + T("", 15) +
           T("Note on the patron", 100) + T("", 10) + T("", 80) + T("03", 2) + T("", 2) +
           T("20270101", 8) + T("", 8) + T("", 8) + N(15075, 10) + T("", 1) + "Y" + Rep(" ", 8) +
           N(3, 2) + T("First note", 200) + N(0, 2) + T("", 200) + N(0, 2) + T("", 200) +
           T("", 200) + T("", 200) + T("Last note", 200) + " " + T("20261231", 8);
}

// The same record by field name, for setting the message and for checking what was read. It must
// agree with C0439Body(): a value changed in one place has to change in the other. Fields not
// named here are the blanks and zeros of the body.
const std::vector<trip::Field> kC0439Fields = {
    {"id", "120045"},      {"sub_library", "MAIN"},
    {"f100", "BC-77"},     {"f102", "Note on the patron"},
    {"bor_status", "03"},  {"f202", "20270101"},
    {"f218", "150.75"},    {"f204", "Y"},
    {"f223", "3"},         {"f224", "First note"},
    {"f232", "Last note"}, {"f229", "20261231"},
};

// Registration (C0468): global record, address record and home sublibrary.
std::string C0468Body() {
    // 26 fields, 992 characters. The last five hold fsub, so a body shortened by five loses
    // exactly that field; the short registration test relies on this.
    return N(99, 12) + T("REG-0099", 20) + T("", 20) + T("Doe, Jane", 20) + T("", 100) +
           T("Jane", 100) + T("", 100) + T("", 100) + T("", 100) + T("19900101", 8) + T("MAIN", 5) +
           T("02", 2) + T("Main Street 1", 50) + T("", 50) + T("", 50) + T("", 50) +
           T("Springfield", 50) + T("", 30) + T("555-0100", 30) + T("12345", 9) +
           T("jane@example.org", 60) + " " + T("", 12) + T("ENG", 3) + T("", 5) + T("WEST", 5);
}

// Serves as input and as expected result in both directions, since a registration travels with the
// same fields as request and as reply.
const std::vector<trip::Field> kC0468Fields = {
    {"id", "99"},
    {"f100", "REG-0099"},
    {"f101", "Doe, Jane"},
    {"ffna", "Jane"},
    {"f105", "19900101"},
    {"sub_library", "MAIN"},
    {"bor_status", "02"},
    {"addr_100", "Main Street 1"},
    {"addr_104", "Springfield"},
    {"addr_111", "555-0100"},
    {"addr_105", "12345"},
    {"email_address", "jane@example.org"},
    {"f111", "ENG"},
    {"fsub", "WEST"},
};

// Each case lists a label, the codec, the writing side (1 front end, 0 server), the fields to set,
// the expected body, the fields the other side must read and the characters it leaves unread. The
// C0404 request shows the last two: its body has 12 + 1 + 1 + 162 = 176 characters, the server
// takes the 12 of id, and 164 remain.
std::vector<trip::Case> Cases() {
    // The two blanks at the end are deliberate. The reply carries them, but the value expected
    // after the front end's read ends at "overdue".
    const std::string dsp = "0012Fine unpaid0015Loan overdue  ";
    // Far shorter than 20000 characters, so the C0438 reply has to fill up with blanks before the
    // information form may start. The front end's read stops at the table, which leaves 20000
    // characters plus the form.
    const std::string perm = "0030MAIN Main library  status 030029WEST West branch status 01";
    // Follows the filled permission lines directly and travels at its own length, with no count in
    // front.
    const std::string info = "<BENINFO><id>77</id></BENINFO>";
    // Two lines of 4 + 10 characters, 28 together. The front end's read of C0465 ends after id and
    // start, so it leaves these 28 and the 5 of have_more and no_lines, 33 in all.
    const std::string members = "0010Group A   0010Group B   ";
    // Setting a field does not mean that it travels: the C0404 request is given no_lines and dsp,
    // the C0438 request an address, and neither body has them. The C0438 balance of -12.50 goes
    // out as 1250 hundredths and returns as 12.50, because no sign is written with the digits. In
    // C0460 the last line is set to 60 characters and arrives cut to 50, which keeps the block at
    // 17 * 50 = 850.
    std::vector<trip::Case> cases = {
        // A front end's patron check carries the reply fields and its override list; the
        // server reads id alone.
        {"C0404 request",
         TRIP_CODEC(C0404),
         1,
         {{"id", "4711"},
          {"over_permission", "Y"},
          {"item_on_hold", "N"},
          {"buf_error", "010101"},
          {"no_lines", "2"},
          {"dsp", dsp}},
         N(4711, 12) + "Y" + "N" + T("010101", 162),
         {{"id", "4711"}},
         164},
        {"C0404 reply",
         TRIP_CODEC(C0404),
         0,
         {{"id", "4711"},
          {"over_permission", "Y"},
          {"item_on_hold", "N"},
          {"no_lines", "2"},
          {"dsp", dsp}},
         N(4711, 12) + "Y" + "N" + T("", 162) + N(2, 4) + dsp,
         {{"id", "4711"},
          {"over_permission", "Y"},
          {"item_on_hold", "N"},
          {"no_lines", "2"},
          {"dsp", "0012Fine unpaid0015Loan overdue"}},
         0},
        {"C0411 request",
         TRIP_CODEC(C0411),
         1,
         {{"print_id", "3"},
          {"printer_names", "LASER-2"},
          {"id", "120045"},
          {"form", "RENEW-LIST"}},
         N(3, 2) + T("", 100) + T("LASER-2", 100) + N(120045, 12) + T("RENEW-LIST", 10),
         {{"print_id", "3"},
          {"printer_names", "LASER-2"},
          {"id", "120045"},
          {"form", "RENEW-LIST"}},
         0},
        // The reply ends after the print file's name, which a front end reads.
        {"C0411 reply",
         TRIP_CODEC(C0411),
         0,
         {{"print_id", "3"},
          {"prtfile", "/print/abc50/card-1.prt"},
          {"printer_names", "LASER-2"},
          {"id", "120045"},
          {"form", "CARD"}},
         N(3, 2) + T("/print/abc50/card-1.prt", 100),
         {{"print_id", "3"}, {"prtfile", "/print/abc50/card-1.prt"}},
         0},
        // A front end's request is id and sublibrary.
        {"C0438 request",
         TRIP_CODEC(C0438),
         1,
         {{"id", "77"}, {"sub_library", "MAIN"}, {"email_address", "x@y.z"}},
         N(77, 12) + T("MAIN", 5),
         {{"id", "77"}, {"sub_library", "MAIN"}},
         0},
        // The table, exactly 20000 characters of permission lines, then the information form.
        {"C0438 reply",
         TRIP_CODEC(C0438),
         0,
         {{"id", "77"},
          {"sub_library", "MAIN"},
          {"f100", "BC-77"},
          {"f206", "N"},
          {"credit_debit", "C"},
          {"balance", "-12.50"},
          {"spare_sum", "3.05"},
          {"no_perm_lines", "2"},
          {"email_address", "pat@example.org"},
          {"perm_lines", perm},
          {"ben_info", info}},
         N(77, 12) + T("MAIN", 5) + T("BC-77", 20) + "N" + " " + "C" + N(1250, 10) + " " +
             N(305, 10) + N(2, 4) + T("pat@example.org", 60) + T(perm, 20000) + info,
         {{"id", "77"},
          {"sub_library", "MAIN"},
          {"f100", "BC-77"},
          {"f206", "N"},
          {"credit_debit", "C"},
          {"balance", "12.50"},
          {"spare_sum", "3.05"},
          {"no_perm_lines", "2"},
          {"email_address", "pat@example.org"}},
         static_cast<int32_t>(20000 + info.size())},
        {"C0439 request", TRIP_CODEC(C0439), 1, kC0439Fields, C0439Body(), kC0439Fields, 0},
        {"C0439 reply", TRIP_CODEC(C0439), 0, kC0439Fields, C0439Body(), kC0439Fields, 0},
        {"C0452 request", TRIP_CODEC(C0452), 1, {{"id", "5"}}, N(5, 12) + "  ", {{"id", "5"}}, 2},
        {"C0452 reply",
         TRIP_CODEC(C0452),
         0,
         {{"id", "5"}, {"modify_address", "Y"}, {"modify_id", "N"}},
         N(5, 12) + "YN",
         {{"id", "5"}},
         2},
        // Always all 17 information lines of 50 characters.
        {"C0460 request",
         TRIP_CODEC(C0460),
         1,
         {{"id", "9"}, {"doc_number", "100"}, {"item_sequence", "10"}},
         N(9, 12) + N(100, 9) + N(10, 6) + std::string(850, ' '),
         {{"id", "9"}, {"doc_number", "100"}, {"item_sequence", "10"}},
         850},
        {"C0460 reply",
         TRIP_CODEC(C0460),
         0,
         {{"id", "9"},
          {"doc_number", "100"},
          {"item_sequence", "10"},
          {"info_line[0]", "Holds: 2"},
          {"info_line[16]", std::string(60, 'x')}},
         N(9, 12) + N(100, 9) + N(10, 6) + T("Holds: 2", 50) + std::string(15 * 50, ' ') +
             std::string(50, 'x'),
         {{"id", "9"}, {"doc_number", "100"}, {"item_sequence", "10"}},
         850},
        {"C0464 request",
         TRIP_CODEC(C0464),
         1,
         {{"id", "12"}, {"file_name", "upload-12"}, {"extension", "jpg"}},
         N(12, 12) + T("upload-12", 100) + T("jpg", 10) + T("", 100),
         {{"id", "12"}, {"file_name", "upload-12"}, {"extension", "jpg"}},
         100},
        {"C0464 reply",
         TRIP_CODEC(C0464),
         0,
         {{"id", "12"},
          {"file_name", "upload-12"},
          {"extension", "jpg"},
          {"picture_file_name", "/pictures/12.jpg"}},
         N(12, 12) + T("upload-12", 100) + T("jpg", 10) + T("/pictures/12.jpg", 100),
         {{"id", "12"},
          {"file_name", "upload-12"},
          {"extension", "jpg"},
          {"picture_file_name", "/pictures/12.jpg"}},
         0},
        {"C0465 request",
         TRIP_CODEC(C0465),
         1,
         {{"id", "12"}, {"start", "41"}},
         N(12, 12) + N(41, 4) + " " + N(0, 4),
         {{"id", "12"}, {"start", "41"}},
         5},
        {"C0465 reply",
         TRIP_CODEC(C0465),
         0,
         {{"id", "12"},
          {"start", "41"},
          {"have_more", "Y"},
          {"no_lines", "2"},
          {"member_lines", members}},
         N(12, 12) + N(41, 4) + "Y" + N(2, 4) + members,
         {{"id", "12"}, {"start", "41"}},
         static_cast<int32_t>(5 + members.size())},
        {"C0468 request", TRIP_CODEC(C0468), 1, kC0468Fields, C0468Body(), kC0468Fields, 0},
        {"C0468 reply", TRIP_CODEC(C0468), 0, kC0468Fields, C0468Body(), kC0468Fields, 0},
    };
    // The list is returned by value and built anew for each caller, so a test that uses up or
    // changes a case does not affect the next one.
    return cases;
}

} // namespace

// Covers both sides of each code in one pass: the text one side writes, the fields the other side
// takes from it and the number of characters it leaves.
TEST(PatronCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

// Uses the same cases as the golden test, so a case added to Cases() is tried at shortened lengths
// as well.
TEST(PatronCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// The permission lines always take 20000 characters: blank-filled, or cut when the area holds
// more (the server's read sets it up with room for 20001).
TEST(C0438, PermissionLinesTakeExactly20000Characters) {
    // length is what the area holds, kept is how much of it may appear on the wire. The rows sit
    // on both sides of the limit: 19999 needs one blank, 20000 none, and 20001 loses its last
    // character.
    struct Row {
        size_t length;
        size_t kept;
    } rows[] = {{0, 0}, {1, 1}, {19999, 19999}, {20000, 20000}, {20001, 20000}, {25000, 20000}};
    trip::Codec c = TRIP_CODEC(C0438);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.length);
        // A new message for each length, since the write releases the data areas and leaves
        // nothing to send a second time.
        trip::Msg m(c);
        FillHeader(m.header(), "C0438");
        std::string lines(row.length, 'p');
        trip::Set(*c.desc, m.m, "perm_lines", lines);
        // Four characters that mark where the form begins. If the permission lines took one
        // character too many or too few, this text would move and the comparison of the body would
        // fail.
        trip::Set(*c.desc, m.m, "ben_info", "<B/>");
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        c.put(n, p, m.m, 0);
        ASSERT_EQ(n, 2255 + 125 + 20000 + 4);
        std::string body = w.text(n).substr(2255 + 125);
        EXPECT_EQ(body, std::string(row.kept, 'p') + std::string(20000 - row.kept, ' ') + "<B/>");
        // The codec table handles messages as untyped pointers, so the data areas can be looked at
        // only through the concrete type.
        auto *msg = static_cast<C0438Message *>(m.m);
        EXPECT_EQ(msg->perm_lines.data, nullptr); // released by the write
        EXPECT_EQ(msg->ben_info.data, nullptr);
    }
}

// The server reads id and sub_library by hand, nothing of the rest of a request however long,
// and sets up the data areas; the clear sets them up without storage.
TEST(C0438, ServerReadSetsUpTheDataAreasTheClearLeavesThemEmpty) {
    // The static structure is used because IFC_GetFixC0438() describes this one: the checks on its
    // rows below compare against addresses inside it.
    auto *m = IFC_GetReqC0438();
    IFC_IniC0438(m);
    EXPECT_EQ(m->perm_lines.size, 0u);
    EXPECT_EQ(m->perm_lines.data, nullptr);
    EXPECT_EQ(m->ben_info.size, 0u);

    // Behind id and sub_library come 20 characters that a table read would store in f100, then
    // 3000 more that stand for an arbitrary rest.
    std::string wire =
        HeaderWire("C0438") + N(77, 12) + T("WEST", 5) + T("BC-1", 20) + std::string(3000, 'z');
    int32_t left = static_cast<int32_t>(wire.size());
    char *p = wire.data();
    EXPECT_EQ(IFC_GetC0438(left, p, m, 0), 0);
    // Only 12 + 5 characters of the body are used. The 20 + 3000 behind them stay unread, and f100
    // is therefore still empty although "BC-1" was on the wire.
    EXPECT_EQ(left, static_cast<int32_t>(20 + 3000));
    EXPECT_EQ(m->id, 77);
    EXPECT_STREQ(m->sub_library, "WEST");
    EXPECT_STREQ(m->f100, "");
    // One more than the 20000 characters that travel, and likewise 50001 for the form.
    EXPECT_EQ(m->perm_lines.size, 20001u);
    EXPECT_EQ(m->ben_info.size, 50001u);
    // Row 0 points at the id of the static structure. The table has eleven rows, 0 to 10, and a
    // row with a null value ends it, so loops over it stop before the data areas.
    FixedField *fix = IFC_GetFixC0438();
    EXPECT_EQ(fix[0].value, &m->id);
    EXPECT_EQ(fix[11].value, nullptr); // the data areas are not rows of the table

    // A front end reads the table (with its current lengths), not the data areas.
    std::string reply = HeaderWire("C0438") + N(77, 12) + T("WEST", 5) + T("", 20) + "YDC" +
                        N(999, 10) + " " + N(0, 10) + N(0, 4) + T("", 60) +
                        std::string(20000, ' ') + "INFO";
    left = static_cast<int32_t>(reply.size());
    p = reply.data();
    // The flag is the reading side here: 1 for the front end, where 0 above was the server. Both
    // reads go into the same structure, and the areas set up by the first one are still held.
    EXPECT_EQ(IFC_GetC0438(left, p, m, 1), 0);
    // The 20000 blanks and the 4 characters of "INFO" are not touched by this read.
    EXPECT_EQ(left, 20004);
    EXPECT_DOUBLE_EQ(m->balance, 9.99);
    // A text row's current length counts the characters without the filling blanks, while a number
    // always reports its full width, 10 for the balance in row 6.
    EXPECT_EQ(fix[1].length, 4);  // "WEST"
    EXPECT_EQ(fix[2].length, 0);  // empty f100
    EXPECT_EQ(fix[6].length, 10); // money rows: their width
    // The server's read set these areas up and no write follows to release them, so the test has
    // to.
    MEM_DataFree(&m->perm_lines);
    MEM_DataFree(&m->ben_info);
}

// C0468 shorter than its table: the rows beyond the end read empty or 0. Read into the
// static structure, the table's current lengths follow. The clear leaves the table.
TEST(C0468, ShortRegistrationLeavesTheRestEmptyAndClearKeepsTheTable) {
    const std::string full = HeaderWire("C0468") + C0468Body();
    // cut counts characters of the body, without the header. 12 is the first length at which id
    // counts: with 11 of its digits the number reads 0 and not a part of 99. 12 + 20 + 20 + 4 = 56
    // ends inside f101, which keeps the "Doe," that arrived.
    struct Row {
        size_t cut; // characters of the body
        const char *f101, *f102;
        int id;
        const char *email;
    } rows[] = {
        {0, "", "", 0, ""},
        {11, "", "", 0, ""}, // inside id: the number reads 0
        {12, "", "", 99, ""},
        {12 + 20 + 20 + 4, "Doe,", "", 99, ""}, // cut inside f101
        {C0468Body().size() - 5, "Doe, Jane", "", 99, "jane@example.org"},
    };
    // One structure serves all rows, and its clear does not empty the table. The empty values
    // expected below must therefore come from the read itself, which has to set the rows that the
    // data no longer reaches.
    auto *m = IFC_GetReqC0468();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.cut);
        IFC_IniC0468(m);
        std::string wire = full.substr(0, 2255 + row.cut);
        // The copy ends exactly at the cut, without the terminating zero a string would have, so a
        // read beyond the data leaves the buffer.
        std::vector<char> exact(wire.begin(), wire.end());
        int32_t left = static_cast<int32_t>(exact.size());
        char *p = exact.data();
        EXPECT_EQ(IFC_GetC0468(left, p, m), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m->id, row.id);
        EXPECT_STREQ(m->f101, row.f101);
        EXPECT_STREQ(m->f102, row.f102);
        EXPECT_STREQ(m->email_address, row.email);
        EXPECT_STREQ(m->fsub, "");
        FixedField *fix = IFC_GetFixC0468();
        // A number cut short counts as absent: at 11 characters the length is 0, not 11. The rows
        // after this are f101 (index 3) with the length of its text, 4 for "Doe,", and fsub (index
        // 25), which not even the longest cut reaches.
        EXPECT_EQ(fix[0].length, row.id ? 12 : 0);
        EXPECT_EQ(fix[3].length, static_cast<int32_t>(std::strlen(row.f101)));
        EXPECT_EQ(fix[25].length, 0);
    }
    // The clear empties the header only.
    std::strcpy(m->header.action, "CORRECT");
    IFC_IniC0468(m);
    EXPECT_STREQ(m->header.action, "");
    EXPECT_STREQ(m->email_address, "jane@example.org");
    EXPECT_EQ(m->id, 99);
}

// Clears: C0439 empties its table, counts and data areas start over; C0460 empties all 17
// lines.
TEST(PatronCodecs, ClearEmptiesWhatTheCodeSays) {
    // One text, one number, one amount and one current length are given values first, so each kind
    // of reset is seen to happen. C0439 differs here from C0468, whose clear keeps its table.
    auto *s = IFC_GetReqC0439();
    std::strcpy(s->f232, "old");
    s->id = 5;
    s->f218 = 1.5;
    // Puts a length there as a read would leave it. Without a reset, a cleared row would go on
    // claiming 12 characters.
    IFC_GetFixC0439()[0].length = 12;
    IFC_IniC0439(s);
    EXPECT_STREQ(s->f232, "");
    EXPECT_EQ(s->id, 0);
    EXPECT_EQ(s->f218, 0.0);
    EXPECT_EQ(IFC_GetFixC0439()[0].length, 0);

    auto m = std::make_unique<C0460Message>();
    // Index 16 is the last of the 17 lines; a loop that ended one too early would leave this text
    // behind.
    std::strcpy(m->info_line[16], "last");
    m->doc_number = 3;
    IFC_IniC0460(m.get());
    EXPECT_STREQ(m->info_line[16], "");
    EXPECT_EQ(m->doc_number, 0);

    auto r = std::make_unique<C0465Message>();
    IFC_IniC0465(r.get());
    // This clear already sets the area up, with room for 50000, unlike the one of C0438, which
    // leaves size 0. Clearing it again without a release is therefore not free of consequences,
    // and the test frees it before the structure goes.
    EXPECT_EQ(r->member_lines.size, 50000u);
    MEM_DataFree(&r->member_lines);

    auto k = std::make_unique<C0404Message>();
    IFC_IniC0404(k.get());
    // The message area of C0404 has its own size, 10000, and is released by hand for the same
    // reason.
    EXPECT_EQ(k->dsp.size, 10000u);
    MEM_DataFree(&k->dsp);
}

// Traces: the rows each code shows; data areas without a length line; the password masked.
TEST(PatronCodecs, TracesShowTheirRows) {
    // set fills the message, shown must occur in the trace, hidden must not. A label is padded
    // with dots to 20 characters, so "id " takes 17 dots and "picture_file_name " takes 2; a data
    // area's label such as "dsp.data " is padded to 16. The hidden lists name both labels and
    // values, which catches a field printed under another label.
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0404),
         {{"id", "4711"}, {"over_permission", "Y"}, {"no_lines", "1"}, {"dsp", "0004abcd"}},
         {"id .................4711\n", "over_permission ....Y\n", "item_on_hold .......\n",
          "no_lines ...........1\n", "dsp.data .......0004abcd\n",
          "user_password ......**********\n"},
         {"dsp.leng", "s3cr3t"}},
        {TRIP_CODEC(C0411),
         {{"print_id", "1"}, {"printer_names", "LASER-9"}, {"form", "CARD"}},
         {"print_id ...........1\n", "form ...............CARD\n", "prtfile ............\n"},
         {"LASER-9", "printer_names"}},
        {TRIP_CODEC(C0438),
         {{"id", "77"}, {"email_address", "pat@example.org"}, {"perm_lines", "0004perm"}},
         {"id .................77\n"},
         {"pat@example.org", "perm", "email_address"}},
        {TRIP_CODEC(C0439),
         {{"id", "8"}, {"f224", "a note"}, {"f108", "pin-108"}, {"f101", "pin-101"}},
         {"id .................8\n"},
         {"a note", "f224", "pin-108", "pin-101"}},
        {TRIP_CODEC(C0460),
         {{"id", "9"}, {"info_line[0]", "Holds"}},
         {"message_text ......."},
         {"Holds", "id ....."}},
        {TRIP_CODEC(C0465),
         {{"id", "9"}, {"member_lines", "0004grp1"}},
         {"service ......"},
         {"grp1", "id ....."}},
        {TRIP_CODEC(C0468),
         {{"id", "9"}, {"f100", "REG-9"}, {"f108", "pin-108"}, {"f101", "pin-101"}},
         {"library ......"},
         {"REG-9", "id .....", "pin-108", "pin-101"}},
        {TRIP_CODEC(C0452), {{"id", "9"}, {"modify_id", "Y"}}, {"modify_id ..........Y\n"}, {}},
        {TRIP_CODEC(C0464),
         {{"picture_file_name", "/p/9.jpg"}},
         {"picture_file_name ../p/9.jpg\n"},
         {}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        // The header is filled before the trace so that the password line has something to mask.
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        // A miss prints the string together with the whole trace, since the test name alone would
        // not tell which row of the code changed.
        for (const std::string &s : row.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\n" << trace;
    }
}
