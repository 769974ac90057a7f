// Administration and cash codecs: golden round trips of every code, the 1000 transaction
// numbers, the front end's capped list read, amounts, clear and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/admin.h"
#include "server/codecs/tests/round_trip.h"

using codec_test::N;
using codec_test::Rep;
using codec_test::T;
using trip::FillHeader;
using trip::HeaderWire;

namespace {

const std::vector<trip::Field> kC0705Request = {
    {"id", "120045"},     {"cash_status", "O"},
    {"sum_type_2", "X"},  {"sum_amount_2", "00000000000001"},
    {"line_number", "0"}, {"start", "0"},
    {"no_lines", "0"},    {"total_no_lines", "0"},
};

std::string C0705Fixed(const char *type, const char *amount, int line, int start, int lines,
                       int total) {
    return N(120045, 12) + T("O", 5) + T(type, 1) + T(amount, 14) + "X" + "00000000000001" +
           N(line, 6) + N(start, 6) + N(lines, 4) + N(total, 6);
}

// The transaction table (394 characters).
std::string C0706Table() {
    return N(3, 6) + N(3, 6) + N(1250, 14) + "C" + T("SPARE", 5) + N(120045, 12) + N(555, 15) +
           T("20261221", 8) + "O" + T("MAIN", 5) + N(4711, 9) + N(0, 6) + " " + T("0101", 4) + "D" +
           N(50075, 14) + T("", 8) + T("", 4) + T("", 10) + T("Overdue fine", 20) +
           T("10.0.0.7", 20) + T("", 20) + T("Fine", 100) + T("", 100) + N(2, 4);
}

const std::vector<trip::Field> kC0706Table = {
    {"no_open", "3"},        {"no_open_2", "3"},      {"open_amount", "12.50"},
    {"open_type", "C"},      {"spare_code", "SPARE"}, {"id", "120045"},
    {"sequence", "555"},     {"f101", "20261221"},    {"f110", "O"},
    {"sub_library", "MAIN"}, {"doc_number", "4711"},  {"f200", "0101"},
    {"f201", "D"},           {"f202", "500.75"},      {"f206", "Overdue fine"},
    {"f207", "10.0.0.7"},    {"f209", "Fine"},        {"no_lines", "2"},
};

const std::vector<trip::Field> kC0708Fields = {
    {"print_id", "2"},
    {"printfile", "/print/abc50/receipt.prt"},
    {"printer_name", "DESK-1"},
    {"no_open", "2"},
    {"no_open_2", "2"},
    {"open_amount", "12.50"},
    {"open_type", "D"},
    {"spare_code", "KEEP"},
    {"payment_note", "Cash at the desk"},
    {"payment_mode", "1"},
    {"pay_amount", "1500.75"},
    {"pay_type", "C"},
    {"id", "120045"},
    {"no_receipts", "1"},
    {"transaction_numbers[0]", "100001"},
    {"transaction_numbers[1]", "100002"},
    {"transaction_numbers[999]", "2147483647"},
};

std::string C0708Body() {
    return N(2, 2) + T("/print/abc50/receipt.prt", 100) + T("DESK-1", 100) + N(2, 6) + N(2, 6) +
           N(1250, 14) + "D" + T("KEEP", 5) + T("Cash at the desk", 100) + N(1, 2) + N(150075, 14) +
           "C" + N(120045, 12) + N(1, 1) + N(100001, 15) + N(100002, 15) + Rep(N(0, 15), 997) +
           N(2147483647, 15);
}

const std::vector<trip::Field> kC0709Fields = {
    {"print_id", "1"},          {"printfile", "/print/abc50/cash.prt"},
    {"printer_name", "OFFICE"}, {"date_from", "20261201"},
    {"time_from", "0800"},      {"date_to", "20261221"},
    {"time_to", "1800"},        {"sort_flag", "Y"},
};

std::vector<trip::Case> Cases() {
    const std::string lines = "0020Fine      12.50 D0020Fee        1.00 D";
    const std::string tree = "0011Transaction0008555 open";
    const std::vector<trip::Field> c0705Reply = {
        {"id", "120045"},           {"cash_status", "O"},
        {"sum_type", "D"},          {"sum_amount", "00000000001350"},
        {"sum_type_2", "X"},        {"sum_amount_2", "00000000000001"},
        {"line_number", "2"},       {"start", "1"},
        {"no_lines", "2"},          {"total_no_lines", "2"},
        {"cshdata", lines + "   "},
    };
    std::vector<trip::Field> c0705Back = c0705Reply;
    c0705Back.back().value = lines; // trailing blanks dropped
    std::vector<trip::Field> c0706Reply = kC0706Table;
    c0706Reply.push_back({"cshdata", "0004ISBD"});
    return {
        // The server's handler does nothing: the text comes back, a count of 0, no data.
        {"C0607 request",
         TRIP_CODEC(C0607),
         1,
         {{"admin_text", "STATUS"}},
         T("STATUS", 20) + "00",
         {{"admin_text", "STATUS"}},
         2},
        {"C0607 reply",
         TRIP_CODEC(C0607),
         0,
         {{"admin_text", "STATUS"}, {"admin_count", "0"}},
         T("STATUS", 20) + "00",
         {{"admin_text", "STATUS"}},
         2},
        {"C0703 request",
         TRIP_CODEC(C0703),
         1,
         {{"print_id", "1"}, {"printer_name", "DESK-1"}, {"id", "120045"}, {"sequence", "555"}},
         N(1, 2) + T("", 100) + T("DESK-1", 100) + N(120045, 12) + N(555, 15),
         {{"print_id", "1"}, {"printer_name", "DESK-1"}, {"id", "120045"}, {"sequence", "555"}},
         0},
        {"C0703 reply",
         TRIP_CODEC(C0703),
         0,
         {{"print_id", "1"},
          {"printfile", "/print/abc50/pay-1.prt"},
          {"printer_name", "DESK-1"},
          {"id", "120045"},
          {"sequence", "555"}},
         N(1, 2) + T("/print/abc50/pay-1.prt", 100) + T("DESK-1", 100) + N(120045, 12) + N(555, 15),
         {{"print_id", "1"}, {"printer_name", "DESK-1"}, {"id", "120045"}, {"sequence", "555"}},
         0},
        // The request names the print file.
        {"C0704 request",
         TRIP_CODEC(C0704),
         1,
         {{"print_id", "1"},
          {"printfile", "/print/abc50/list.prt"},
          {"printer_name", "DESK-1"},
          {"id", "120045"},
          {"cash_status", "O"}},
         N(1, 2) + T("/print/abc50/list.prt", 100) + T("DESK-1", 100) + N(120045, 12) + T("O", 5),
         {{"print_id", "1"},
          {"printfile", "/print/abc50/list.prt"},
          {"printer_name", "DESK-1"},
          {"id", "120045"},
          {"cash_status", "O"}},
         0},
        {"C0704 reply",
         TRIP_CODEC(C0704),
         0,
         {{"print_id", "1"}, {"printfile", "/print/abc50/list.prt"}, {"id", "120045"}},
         N(1, 2) + T("/print/abc50/list.prt", 100) + T("", 100) + N(120045, 12) + T("", 5),
         {{"print_id", "1"}, {"printfile", "/print/abc50/list.prt"}, {"id", "120045"}},
         0},
        // Lectern's request: the fixed fields only, whatever its data area holds.
        {"C0705 request", TRIP_CODEC(C0705), 1,
         [&] {
             auto f = kC0705Request;
             f.push_back({"cshdata", "left from the last page"});
             return f;
         }(),
         C0705Fixed("", "", 0, 0, 0, 0), kC0705Request, 0},
        {"C0705 reply", TRIP_CODEC(C0705), 0, c0705Reply,
         C0705Fixed("D", "00000000001350", 2, 1, 2, 2) + lines + "   ", c0705Back, 0},
        {"C0706 request", TRIP_CODEC(C0706), 1, kC0706Table, C0706Table(), kC0706Table, 0},
        {"C0706 reply", TRIP_CODEC(C0706), 0, c0706Reply, C0706Table() + "0004ISBD", kC0706Table,
         8},
        {"C0708 request", TRIP_CODEC(C0708), 1, kC0708Fields, C0708Body(), kC0708Fields, 0},
        {"C0708 reply", TRIP_CODEC(C0708), 0, kC0708Fields, C0708Body(), kC0708Fields, 0},
        {"C0709 request", TRIP_CODEC(C0709), 1, kC0709Fields,
         N(1, 2) + T("/print/abc50/cash.prt", 100) + T("OFFICE", 100) + "20261201" + "0800" +
             "20261221" + "1800" + "Y",
         kC0709Fields, 0},
        {"C0709 reply", TRIP_CODEC(C0709), 0, kC0709Fields,
         N(1, 2) + T("/print/abc50/cash.prt", 100) + T("OFFICE", 100) + "20261201" + "0800" +
             "20261221" + "1800" + "Y",
         kC0709Fields, 0},
        {"C0710 request",
         TRIP_CODEC(C0710),
         1,
         {{"id", "120045"}, {"sequence", "555"}},
         N(120045, 12) + N(555, 15),
         {{"id", "120045"}, {"sequence", "555"}},
         0},
        {"C0710 reply",
         TRIP_CODEC(C0710),
         0,
         {{"id", "120045"}, {"sequence", "555"}, {"cshdata", tree}},
         N(120045, 12) + N(555, 15) + tree,
         {{"id", "120045"}, {"sequence", "555"}},
         static_cast<int32_t>(tree.size())},
        {"C0711 request",
         TRIP_CODEC(C0711),
         1,
         {{"id", "120045"}},
         N(120045, 12) + T("", 1) + T("", 14) + T("", 1) + T("", 14) + N(0, 4),
         {{"id", "120045"}},
         34},
        {"C0711 reply",
         TRIP_CODEC(C0711),
         0,
         {{"id", "120045"},
          {"sum_type", "C"},
          {"sum_amount", "00000000000250"},
          {"no_lines", "3"},
          {"cshdata", lines}},
         N(120045, 12) + "C" + "00000000000250" + T("", 1) + T("", 14) + N(3, 4) + lines,
         {{"id", "120045"}},
         static_cast<int32_t>(34 + lines.size())},
        // Without transactions in the sublibrary the reply ends after no_lines.
        {"C0711 empty reply",
         TRIP_CODEC(C0711),
         0,
         {{"id", "120045"}, {"no_lines", "0"}},
         N(120045, 12) + T("", 1) + T("", 14) + T("", 1) + T("", 14) + N(0, 4),
         {{"id", "120045"}},
         34},
    };
}

} // namespace

TEST(CashCodecs, GoldenRoundTrips) {
    for (const trip::Case &c : Cases())
        trip::Run(c);
}

TEST(CashCodecs, EveryCutOfEveryMessageReadsInsideTheData) {
    for (const trip::Case &c : Cases())
        trip::Cuts(c);
}

// A front end reads at most 49999 characters of lines, the used length without trailing
// blanks; its own write keeps its data area, the server's write releases it.
TEST(C0705, FrontEndReadsAtMost49999Characters) {
    struct Row {
        size_t sent;
        size_t kept;
        const char *tail; // appended after sent 'x'
    } rows[] = {
        {0, 0, ""},
        {10, 10, ""},
        {10, 10, "     "},
        {49999, 49999, ""},
        {50000, 49999, ""},
        {60000, 49999, ""},
        {49990, 49990, "                 "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sent);
        auto srv = std::make_unique<C0705Message>();
        IFC_IniC0705(srv.get());
        FillHeader(&srv->header, "C0705");
        std::string lines = std::string(row.sent, 'x') + row.tail;
        MEM_DataMove(&srv->cshdata, static_cast<uint32_t>(lines.size()), lines.data());
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0705(n, p, srv.get(), 0);
        EXPECT_EQ(n, static_cast<int32_t>(2255 + 69 + lines.size()));
        EXPECT_EQ(srv->cshdata.data, nullptr);

        auto fe = std::make_unique<C0705Message>();
        IFC_IniC0705(fe.get());
        std::string wire = w.text(n);
        std::vector<char> exact(wire.begin(), wire.end());
        int32_t left = n;
        char *q = exact.data();
        IFC_GetC0705(left, q, fe.get(), 1);
        size_t readable = std::min<size_t>(lines.size(), 49999);
        EXPECT_EQ(left, static_cast<int32_t>(lines.size() - readable));
        EXPECT_EQ(fe->cshdata.length, row.kept);
        EXPECT_EQ(std::string(fe->cshdata.data, fe->cshdata.length), std::string(row.kept, 'x'));

        // The front end's next request leaves its area as it is.
        int32_t out = 0;
        char *r = w.begin();
        IFC_PutC0705(out, r, fe.get(), 1);
        EXPECT_EQ(out, 2255 + 69);
        EXPECT_EQ(fe->cshdata.length, row.kept);
        EXPECT_NE(fe->cshdata.data, nullptr);
        MEM_DataFree(&fe->cshdata);
    }
}

// A C0708 message always carries 1000 numbers of 15 digits; entries beyond the structure's
// 1000 do not exist, zeros read back as zeros.
TEST(C0708, ThousandTransactionNumbers) {
    auto m = std::make_unique<C0708Message>();
    IFC_IniC0708(m.get());
    FillHeader(&m->header, "C0708");
    for (int i = 0; i < 1000; i += 7)
        m->transaction_numbers[i] = 100000 + i;
    codec_test::Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0708(n, p, m.get());
    ASSERT_EQ(n, 2255 + 364 + 15000);
    std::string numbers = w.text(n).substr(2255 + 364);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(numbers.substr(static_cast<size_t>(i) * 15, 15), N(i % 7 ? 0 : 100000 + i, 15))
            << i;

    auto back = std::make_unique<C0708Message>();
    IFC_IniC0708(back.get());
    EXPECT_EQ(trip::Read(TRIP_CODEC(C0708), w.text(n), back.get(), 0), 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(back->transaction_numbers[i], i % 7 ? 0 : 100000 + i) << i;

    // A request cut inside the numbers: the missing ones read 0.
    std::string cut = w.text(n).substr(0, 2255 + 364 + 15 * 14 + 7);
    IFC_IniC0708(back.get());
    EXPECT_EQ(trip::Read(TRIP_CODEC(C0708), cut, back.get(), 0), 7);
    EXPECT_EQ(back->transaction_numbers[7], 100007);
    EXPECT_EQ(back->transaction_numbers[14], 0);
    EXPECT_EQ(back->transaction_numbers[994], 0);
}

// Amounts: the absolute value in hundredths, rounded to the nearest; type in its own field.
TEST(C0708, AmountsTravelUnsignedAndRounded) {
    struct Row {
        double amount;
        const char *wire;
        double back;
    } rows[] = {
        {-12.5, "00000000001250", 12.5},
        {0.29, "00000000000029", 0.29},
        {1500.75, "00000000150075", 1500.75},
        {-0.07, "00000000000007", 0.07},
        {99999999.99, "00009999999999", 99999999.99},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.amount);
        auto m = std::make_unique<C0708Message>();
        IFC_IniC0708(m.get());
        m->pay_amount = row.amount;
        std::strcpy(m->pay_type, row.amount < 0 ? "C" : "D");
        codec_test::Wire w;
        int32_t n = 0;
        char *p = w.begin();
        IFC_PutC0708(n, p, m.get());
        std::string body = w.text(n).substr(2255);
        EXPECT_EQ(body.substr(336, 14), row.wire);
        EXPECT_EQ(body.substr(350, 1), row.amount < 0 ? "C" : "D");
        auto back = std::make_unique<C0708Message>();
        IFC_IniC0708(back.get());
        trip::Read(TRIP_CODEC(C0708), w.text(n), back.get(), 0);
        EXPECT_DOUBLE_EQ(back->pay_amount, row.back);
    }
}

// C0706: the clear empties the header only; the read sets every row of the static table; the
// data area starts with 10000 bytes.
TEST(C0706, StaticTableClearAndRead) {
    C0706Message *s = IFC_GetReqC0706();
    std::strcpy(s->f209, "kept");
    std::strcpy(s->header.action, "NEW");
    IFC_IniC0706(s);
    EXPECT_STREQ(s->header.action, "");
    EXPECT_STREQ(s->f209, "kept");
    EXPECT_EQ(s->cshdata.size, 10000u);

    std::string wire = HeaderWire("C0706") + C0706Table().substr(0, 100);
    std::vector<char> exact(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(exact.size());
    char *p = exact.data();
    IFC_GetC0706(left, p, s);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(s->id, 120045);
    EXPECT_STREQ(s->f209, ""); // beyond the end of the data
    FixedField *fix = IFC_GetFixC0706();
    EXPECT_EQ(fix[2].length, 14); // money rows: their width
    EXPECT_EQ(fix[22].length, 0);
    EXPECT_EQ(fix[24].value, &s->no_lines);
    EXPECT_EQ(fix[25].value, nullptr);
    MEM_DataFree(&s->cshdata);
}

TEST(CashCodecs, ClearSetsUpDataAreasAndAmounts) {
    auto m = std::make_unique<C0708Message>();
    m->open_amount = 3.5;
    m->pay_amount = 1.25;
    m->transaction_numbers[999] = 5;
    IFC_IniC0708(m.get());
    EXPECT_EQ(m->open_amount, 0.0);
    EXPECT_EQ(m->pay_amount, 0.0);
    EXPECT_EQ(m->transaction_numbers[999], 0);

    auto l = std::make_unique<C0711Message>();
    IFC_IniC0711(l.get());
    EXPECT_EQ(l->cshdata.size, 50000u);
    IFC_IniC0711(l.get()); // a second clear releases the first area
    EXPECT_EQ(l->cshdata.size, 50000u);
    MEM_DataFree(&l->cshdata);
}

TEST(CashCodecs, TracesShowTheirRows) {
    struct Row {
        trip::Codec codec;
        std::vector<trip::Field> set;
        std::vector<std::string> shown, hidden;
    } rows[] = {
        {TRIP_CODEC(C0607), {{"admin_text", "STATUS"}}, {"message_text ......."}, {"STATUS"}},
        {TRIP_CODEC(C0703), {{"printer_name", "DESK-1"}}, {"service ......"}, {"DESK-1"}},
        {TRIP_CODEC(C0704), {{"cash_status", "OPEN"}}, {"service ......"}, {"OPEN"}},
        {TRIP_CODEC(C0705),
         {{"id", "120045"}, {"cash_status", "OPEN"}, {"cshdata", "0004line"}},
         {"id .................120045\n", "cshdata.leng .......8\n",
          "cshdata.data .......0004line\n"},
         {"OPEN", "cash_status"}},
        {TRIP_CODEC(C0706), {{"f209", "Fine text"}}, {"service ......"}, {"Fine text"}},
        {TRIP_CODEC(C0708), {{"payment_note", "Cash"}}, {"service ......"}, {"Cash"}},
        {TRIP_CODEC(C0709), {{"date_from", "20261201"}}, {"service ......"}, {"20261201"}},
        {TRIP_CODEC(C0710),
         {{"id", "7"}, {"sequence", "555"}, {"cshdata", "0004tree"}},
         {"id .................7\n", "sequence ...........555\n", "cshdata.leng .......8\n",
          "cshdata.data .......0004tree\n"},
         {}},
        {TRIP_CODEC(C0711),
         {{"id", "7"}, {"sum_amount", "00000000000250"}},
         {"id .................7\n", "cshdata.leng .......0\n"},
         {"00000000000250", "sum_amount"}},
    };
    for (Row &row : rows) {
        SCOPED_TRACE(row.codec.code);
        trip::Msg m(row.codec);
        FillHeader(m.header(), row.codec.code);
        for (const trip::Field &f : row.set)
            trip::Set(*row.codec.desc, m.m, f.name, f.value);
        std::string trace = trip::Trace(row.codec, m.m);
        EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos);
        for (const std::string &s : row.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\n" << trace;
        for (const std::string &s : row.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\n" << trace;
    }
}
