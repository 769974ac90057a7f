// Loan, return, renewal, due-date and loan-list codecs: golden round trips of every code, the
// flag tables, the loan-period lines, fixed-width data areas, short messages and traces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "server/codecs/circulation_flags.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/tests/codec_support.h"
#include "server/codecs/tests/round_trip.h"

using namespace codec_test;

namespace {

// The position in this list is the flag's line number on the wire and the index given to CIRF_Set:
// 1 is ON-LOAN, 7 is LENDER-NOTE and 12 is MAG-MEDIA. Reordering the names changes what the golden
// bodies expect.
const std::vector<std::string> kLoanNames = {
    "LOAN-ENABLED",   "ON-LOAN", "LATE-RETURN", "RETURN-ALLOWED", "RETURN-DONE",
    "LOST",           "CLAIMED", "LENDER-NOTE", "REQUESTED",      "RR-LOAN",
    "PROCESS-STATUS", "ON-HOLD", "MAG-MEDIA"};
// Returns have a numbering of their own. Index 7 is HOME-LIBRARY here but LENDER-NOTE for loans,
// so an index is meaningful only together with its table.
const std::vector<std::string> kReturnNames = {
    "RECALLED",    "ON-LOAN",          "CLAIMED",        "LOST",
    "LATE-RETURN", "TRANSFER",         "RETURN-ENABLED", "HOME-LIBRARY",
    "MAG-MEDIA",   "LENDER-NOTE",      "PROCESS-STATUS", "ON-HOLD",
    "REMOTE",      "REQUEST-TRANSFER", "ITEM-TRANSFER",  "LOAN-UPDATE",
    "ITEM-UPDATE", "USER-INFO",        "BOR-INFO"};

// The flag block: `lines` lines of 431, the names first with "N" (or "Y" and a text when
// raised), the rest blank.
std::string Flags(const std::vector<std::string> &names, int lines,
                  const std::map<int, std::string> &raised) {
    // One line is a value of 1, a name of 20, a gap of 10, a text of 200 and another 200 blanks,
    // together 431 characters.
    std::string s;
    for (int i = 0; i < lines; ++i) {
        // Lines beyond the last name are blank throughout; they don't get an "N". With 13 names
        // and 20 lines, the last seven are of this kind.
        if (i >= static_cast<int>(names.size())) {
            s += std::string(431, ' ');
            continue;
        }
        // Presence in the map raises the flag, not the text. An entry with an empty text therefore
        // gives "Y" followed by 200 blanks.
        auto r = raised.find(i);
        s += T(r != raised.end() ? "Y" : "N", 1) + T(names[i], 20) + T("", 10) +
             T(r != raised.end() ? r->second : "", 200) + T("", 200);
    }
    return s;
}

// Two loan-period lines of 61 characters, as sent (spare "zzzzz") and as written (blanks).
const std::string kPeriod1 = "01##+0000001420270104A00001800+0000000720261228A00001800";
// Both constants hold 56 characters, and the five spare ones are added where they are used. The
// layout is 2 + 2, then twice 1 + 8 + 8 + 1 + 4 + 4 for the loan and for the held part. In this
// line the loan type is A, the loan hour type is + and its period is 0200.
const std::string kPeriod2 = "02BSA2027013120270131+02001600+0000000000000000A00000000";

// Filler for places that a reader must pass over. If such a place were stored after all, the x
// characters would appear in a field that is expected to be empty.
std::string X(size_t n) {
    return std::string(n, 'x');
}

// Checks the two golden lines and is used for the request as read by the server and for the reply
// read back. The ASSERTs come first because the rest indexes the array; they leave this function
// alone, and the caller goes on.
void CheckPeriodLines(const C0401Message *m) {
    ASSERT_EQ(m->no_lines, 2);
    ASSERT_NE(m->lines, nullptr);
    EXPECT_STREQ(m->lines[0].item_status, "01");
    EXPECT_STREQ(m->lines[0].bor_status, "##");
    EXPECT_STREQ(m->lines[0].loan_type, "+");
    EXPECT_STREQ(m->lines[0].loan_period, "00000014");
    EXPECT_STREQ(m->lines[0].loan_due_date, "20270104");
    EXPECT_STREQ(m->lines[0].loan_due_hour, "1800");
    EXPECT_STREQ(m->lines[0].held_period, "00000007");
    EXPECT_STREQ(m->lines[0].held_due_date, "20261228");
    // The second line swaps the types of the first, A for the loan and + for its hours, so a
    // reader that mixes up the two type columns fails on one of the lines.
    EXPECT_STREQ(m->lines[1].loan_type, "A");
    EXPECT_STREQ(m->lines[1].loan_hour_type, "+");
    EXPECT_STREQ(m->lines[1].loan_hour_period, "0200");
    EXPECT_STREQ(m->lines[1].held_hour_type, "A");
    EXPECT_STREQ(m->lines[1].held_due_hour, "0000");
}

// One trip per code. Its parts are, in order, what the front end fills in (null for codes without
// the front-end flag), the request body, the check of what the server read, the server's work, the
// reply body and the check of what is read back.
std::vector<Trip> LoanTrips() {
    std::vector<Trip> t;

    // A transaction is date and hour in 12 characters, a type letter, a barcode of 80 and a patron
    // key of 20, so 113 characters. The lines follow one another without a separator.
    const std::string tx1 = "202612201700L" + T("BC-1", 80) + T("PAT-1", 20);
    const std::string tx2 = "202612201705R" + T("BC-2", 80) + T("PAT-2", 20);
    const std::string err = "0116" + T("BC-2", 80) + T("PAT-2", 20) + "R" + "Not on loan";
    // Request and reply share a head of block_date, block_hour and no_lines, but differ in what
    // follows: transactions come in and error lines go out.
    t.push_back(MakeTrip<C0434Message>("C0434", KV_PLAIN(C0434),
                                       {nullptr, "20261220" + T("1715", 4) + N(2, 4) + tx1 + tx2,
                                        [=](const C0434Message *m) {
                                            EXPECT_STREQ(m->block_date, "20261220");
                                            EXPECT_STREQ(m->block_hour, "1715");
                                            EXPECT_EQ(m->no_lines, 2);
                                            // Read as a text: the trailing blanks of the last line
                                            // go.
                                            EXPECT_EQ(
                                                DataText(m->transaction_lines),
                                                tx1 + tx2.substr(0, tx2.find_last_not_of(' ') + 1));
                                        },
                                        [=](C0434Message *m) {
                                            // The same counter serves both directions. The request
                                            // said 2 transactions; the handler overwrites it with
                                            // the number of error lines before the write.
                                            m->no_lines = 1;
                                            SetData(&m->error_lines, err);
                                        },
                                        "20261220" + T("1715", 4) + N(1, 4) + err,
                                        [=](const C0434Message *m) {
                                            // The reader has one place for the text after the
                                            // head, so reading a reply puts the error lines into
                                            // transaction_lines.
                                            EXPECT_EQ(m->no_lines, 1);
                                            EXPECT_EQ(DataText(m->transaction_lines), err);
                                        }}));

    // The request is 12 + 30 + 3 + 1 + 162 = 208 characters. The reply repeats it in front, which
    // puts the flag count at offset 208.
    const std::string c0441req =
        N(4711, 12) + T("BC-4711", 30) + N(14, 3) + "N" + std::string(162, '0');
    t.push_back(MakeTrip<C0441Message>(
        "C0441", KV_PLAIN(C0441),
        {nullptr, c0441req,
         [](const C0441Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_STREQ(m->barcode, "BC-4711");
             EXPECT_EQ(m->loan_days, 14);
             EXPECT_STREQ(m->force, "N");
             EXPECT_EQ(std::string(m->buf_error), std::string(162, '0'));
             // The request carries no flags. The 13 names and their count are there after the read
             // because the clear of the structure fills them in; the first line after them has an
             // empty name.
             EXPECT_EQ(m->no_flags, 13);
             EXPECT_STREQ(m->flag_line[12].flag_name, "MAG-MEDIA");
             EXPECT_STREQ(m->flag_line[13].flag_name, "");
         },
         [](C0441Message *m) {
             // CIRF_Set takes no message. It works on the flag table that the clear of this
             // structure made current, so it must run between that clear and the write. The second
             // call has no text and still raises its flag, with 200 blanks on the wire.
             CIRF_Set(1, "On loan to another patron");
             CIRF_Set(12, nullptr);
             std::strcpy(m->credit_debit, "D");
             // Sums travel as plain digits without a decimal point: 150075 becomes 00000000150075
             // in its 14 places.
             m->sum = 150075;
             std::strcpy(m->credit_debit_t, "C");
             m->sum_t = 29;
             std::strcpy(m->over_permission, "Y");
             m->doc_number = 123;
             m->item_sequence = 10;
             m->no_loan_lines = 1;
             m->no_error_lines = 1;
             // loan_lines is padded to 2000 characters so that the error lines after it start at a
             // fixed place. error_lines comes last and keeps its own length.
             SetData(&m->loan_lines, "0010line");
             SetData(&m->error_lines, "0012an error");
         },
         c0441req + N(13, 2) + Flags(kLoanNames, 20, {{1, "On loan to another patron"}, {12, ""}}) +
             "D" + N(150075, 14) + "C" + N(29, 14) + "Y" + N(123, 9) + N(10, 6) + N(1, 4) +
             N(1, 4) + T("0010line", 2000) + "0012an error",
         [](const C0441Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_STREQ(m->barcode, "BC-4711");
             EXPECT_EQ(m->doc_number, 0); // reply fields are not read
         }}));

    // The returned date and hour stand behind the flag block and the patron fields in both
    // directions, so the server has to pass everything in between to reach them.
    const std::string c0442tail = "20261221" + T("1430", 4);
    // The filler is 2 for the flag count, 30 * 431 = 12930 for the flag lines and 137 for the
    // fields from id to item_sequence (12 + 10 + 100 + 9 + 6). One character too few or too many
    // would garble the date that follows.
    t.push_back(MakeTrip<C0442Message>(
        "C0442", KV_PLAIN(C0442),
        {nullptr, T("BC-4711", 30) + "Y" + X(2 + 12930 + 137) + c0442tail,
         [](const C0442Message *m) {
             EXPECT_STREQ(m->barcode, "BC-4711");
             EXPECT_STREQ(m->override, "Y");
             EXPECT_STREQ(m->returned_date, "20261221");
             EXPECT_STREQ(m->returned_hour, "1430");
             EXPECT_STREQ(m->id, ""); // read past, not stored
             EXPECT_STREQ(m->name, "");
             EXPECT_EQ(m->doc_number, 0);
             // The count on the wire was "xx". The 19 comes from the clear and not from the
             // message.
             EXPECT_EQ(m->no_flags, 19);
             EXPECT_STREQ(m->flag_line[0].flag_val, "N");
         },
         [](C0442Message *m) {
             // Indexes of the return table: 4 is LATE-RETURN and 5 is TRANSFER. The text of a
             // raised flag travels in its 200-character field.
             CIRF_Set(4, "Returned late");
             CIRF_Set(5, "MAIN2 Main library");
             // Twelve characters, as wide as the field, so the last one shows whether the id is
             // written to its full width.
             std::strcpy(m->id, "00000004711!");
             std::strcpy(m->title, "Dr.");
             std::strcpy(m->name, "Patron, Pat");
             m->doc_number = 123;
             m->item_sequence = 10;
             std::strcpy(m->due_date, "20261215");
             std::strcpy(m->due_hour, "2359");
             std::strcpy(m->sub_library, "MAIN1");
             SetData(&m->item_lines, "0009item1");
         },
         T("BC-4711", 30) + "Y" + N(19, 2) +
             Flags(kReturnNames, 30, {{4, "Returned late"}, {5, "MAIN2 Main library"}}) +
             T("00000004711!", 12) + T("Dr.", 10) + T("Patron, Pat", 100) + N(123, 9) + N(10, 6) +
             c0442tail + "20261215" + "2359" + T("", 12) + T("MAIN1", 5) + "0009item1",
         [](const C0442Message *m) {
             EXPECT_STREQ(m->barcode, "BC-4711");
             EXPECT_STREQ(m->returned_date, "20261221");
             EXPECT_STREQ(m->returned_hour, "1430");
             // The due date stands after the returned date and hour, where the reader has already
             // stopped, so it stays as the clear left it.
             EXPECT_STREQ(m->due_date, "");
         }}));

    // The file name's 100 places are filler in the request and carry the server's path in the
    // reply. The loans follow the count as groups of 9 + 6 + 12 = 27 characters.
    t.push_back(MakeTrip<C0443Message>(
        "C0443", KV_PLAIN(C0443),
        {nullptr,
         N(3, 2) + X(100) + T("PRN1      PRN2", 100) + N(2, 4) + N(1, 9) + N(10, 6) + N(4711, 12) + N(2, 9) + N(20, 6) +
             N(4712, 12),
         [](const C0443Message *m) {
             EXPECT_EQ(m->print_id, 3);
             EXPECT_STREQ(m->prtfile, "");
             ASSERT_EQ(m->no_loans, 2);
             // The loans are kept in parallel arrays. Index 1 is checked because the second group
             // comes out right only if the first one was read at its exact width.
             EXPECT_EQ(m->doc_number[1], 2);
             EXPECT_EQ(m->item_sequence[1], 20);
             EXPECT_EQ(m->ben_idn[0], 4711);
         },
         [](C0443Message *m) { std::strcpy(m->prtfile, "/tmp/print/receipt-1.prt"); },
         N(3, 2) + T("/tmp/print/receipt-1.prt", 100),
         [](const C0443Message *m) {
             // The reply stops after the file name, so the reader finds no count and reports no
             // loans instead of failing.
             EXPECT_EQ(m->print_id, 3);
             EXPECT_EQ(m->no_loans, 0);
         }}));

    // A return is 63 characters and ends with 12 that are not stored. The filler proves the step
    // from one return to the next: ret2 reads correctly only if those 12 are passed.
    const std::string ret1 =
        N(1, 9) + N(10, 6) + N(4711, 12) + "20261215" + "2359" + "20261221" + "1430" + X(12);
    const std::string ret2 =
        N(2, 9) + N(20, 6) + N(4712, 12) + "20261216" + "1200" + "20261221" + "1431" + X(12);
    // The same frame as C0443, with a longer group per entry. Its reply also ends after the file
    // name, hence the zero count in the last check.
    t.push_back(MakeTrip<C0444Message>(
        "C0444", KV_PLAIN(C0444),
        {nullptr, N(5, 2) + X(100) + T("PRN1", 100) + N(2, 4) + ret1 + ret2,
         [](const C0444Message *m) {
             ASSERT_EQ(m->no_returns, 2);
             EXPECT_EQ(m->ben_idn[1], 4712);
             EXPECT_STREQ(m->due_date[0], "20261215");
             EXPECT_STREQ(m->due_hour[1], "1200");
             EXPECT_STREQ(m->returned_date[1], "20261221");
             EXPECT_STREQ(m->returned_hour[1], "1431");
         },
         [](C0444Message *m) { std::strcpy(m->prtfile, "/tmp/print/return-1.prt"); },
         N(5, 2) + T("/tmp/print/return-1.prt", 100),
         [](const C0444Message *m) {
             EXPECT_EQ(m->print_id, 5);
             EXPECT_EQ(m->no_returns, 0);
         }}));

    // The printer names are one text of 100 characters in which names stand at a spacing of 10.
    // Its inner blanks survive the read and only the trailing ones go.
    t.push_back(MakeTrip<C0449Message>(
        "C0449", KV_PLAIN(C0449),
        {nullptr, N(1, 2) + X(100) + T("PRN1      PRN2", 100) + N(123, 9) + N(10, 6) + "MAIN2",
         [](const C0449Message *m) {
             EXPECT_STREQ(m->printer_names, "PRN1      PRN2");
             EXPECT_EQ(m->doc_number, 123);
             EXPECT_EQ(m->item_sequence, 10);
             EXPECT_STREQ(m->transfer_sublib, "MAIN2");
         },
         [](C0449Message *m) { std::strcpy(m->prtfile, "/tmp/print/slip.prt"); },
         N(1, 2) + T("/tmp/print/slip.prt", 100),
         [](const C0449Message *m) { EXPECT_EQ(m->print_id, 1); }}));

    // The file name is blank here instead of filler, since this reply sends the field back and the
    // golden text then stays the same in both directions.
    const std::string c0453req =
        N(2, 2) + T("", 100) + T("NO-PRINT", 100) + T("PAT-1", 20) + T("BC-1", 30) + "Y" + "X";
    t.push_back(
        MakeTrip<C0453Message>("C0453", KV_PLAIN(C0453),
                               {nullptr, c0453req,
                                [](const C0453Message *m) {
                                    EXPECT_EQ(m->print_id, 2);
                                    EXPECT_STREQ(m->printer_names, "NO-PRINT");
                                    EXPECT_STREQ(m->key_data, "PAT-1");
                                    EXPECT_STREQ(m->barcode, "BC-1");
                                    EXPECT_STREQ(m->force, "Y");
                                    EXPECT_STREQ(m->spare_flag, "X");
                                },
                                [](C0453Message *m) {
                                    // The handler changes force, and the reply shows the new value
                                    // at the place where the request had "Y". The other request
                                    // fields go back as they were read, followed by a two-digit
                                    // count and the error lines.
                                    std::strcpy(m->force, "N");
                                    m->no_error_lines = 1;
                                    SetData(&m->error_lines, "0015Not allowed");
                                },
                                N(2, 2) + T("", 100) + T("NO-PRINT", 100) + T("PAT-1", 20) +
                                    T("BC-1", 30) + "N" + "X" + N(1, 2) + "0015Not allowed",
                                [](const C0453Message *m) { EXPECT_STREQ(m->force, "N"); }}));

    // The request already holds doc_number and item_sequence, sent as zeros. The handler fills
    // them in, and because the reader knows these places, the number 123 is found when the reply
    // is read back.
    t.push_back(MakeTrip<C0461Message>(
        "C0461", KV_PLAIN(C0461),
        {nullptr, T("KEEP", 20) + T("BC-1", 30) + T("QA 76.73", 80) + N(0, 9) + N(0, 6),
         [](const C0461Message *m) {
             EXPECT_STREQ(m->spare_key, "KEEP");
             EXPECT_STREQ(m->call_number, "QA 76.73");
         },
         [](C0461Message *m) {
             m->doc_number = 123;
             m->item_sequence = 10;
             std::strcpy(m->loan_status, "A");
             std::strcpy(m->bar_text, "Title / Author");
         },
         T("KEEP", 20) + T("BC-1", 30) + T("QA 76.73", 80) + N(123, 9) + N(10, 6) + N(0, 5) + "A" +
             T("", 100) + T("", 100) + T("Title / Author", 200),
         [](const C0461Message *m) {
             EXPECT_EQ(m->doc_number, 123);
             // loan_status stands after the fields of the request, so the reader doesn't reach it.
             EXPECT_STREQ(m->loan_status, "");
         }}));

    // The reply adds the patron's id, the status and a text to the two keys. The reader stops
    // after the keys, which is why bor_id is 0 in the last check.
    t.push_back(
        MakeTrip<C0462Message>("C0462", KV_PLAIN(C0462),
                               {nullptr, N(123, 9) + N(10, 6),
                                [](const C0462Message *m) { EXPECT_EQ(m->item_sequence, 10); },
                                [](C0462Message *m) {
                                    m->bor_id = 4711;
                                    std::strcpy(m->status, "A");
                                    SetData(&m->reply, "0008text");
                                },
                                N(123, 9) + N(10, 6) + N(4711, 12) + "A" + "0008text",
                                [](const C0462Message *m) { EXPECT_EQ(m->bor_id, 0); }}));

    // The request is the 20-character key alone. The remaining fields belong to the reply, are
    // padded to their widths and are not read back.
    t.push_back(MakeTrip<C0463Message>(
        "C0463", KV_PLAIN(C0463),
        {nullptr, T("PAT-1", 20), [](const C0463Message *m) { EXPECT_STREQ(m->key_data, "PAT-1"); },
         [](C0463Message *m) {
             std::strcpy(m->barcode, "BAR-1");
             std::strcpy(m->bor_id, "00000004711!");
             std::strcpy(m->name, "Patron, Pat");
             std::strcpy(m->title, "Dr.");
             std::strcpy(m->bar_text, "Blocked: no");
             std::strcpy(m->picture_file_name, "pict/4711.jpg");
             std::strcpy(m->email_address, "pat@example.org");
         },
         T("PAT-1", 20) + T("BAR-1", 20) + T("00000004711!", 12) + T("Patron, Pat", 100) +
             T("Dr.", 10) + T("Blocked: no", 200) + T("pict/4711.jpg", 100) +
             T("pat@example.org", 60),
         [](const C0463Message *m) { EXPECT_STREQ(m->barcode, ""); }}));

    // The head is 5 + 8 + 4 = 17 characters and stands behind a four-digit error_index, so the
    // period lines begin at offset 21 of the body.
    const std::string c0401head = T("MAIN1", 5) + "20261221" + N(2, 4);
    // The request's spare characters are "zzzzz" and the reply's are blanks: they are neither
    // stored nor sent back. The handler touches error_index alone, so the lines in the reply are
    // the ones the server read.
    t.push_back(MakeTrip<C0401Message>(
        "C0401", KV_PLAIN(C0401),
        {nullptr, N(0, 4) + c0401head + kPeriod1 + "zzzzz" + kPeriod2 + "zzzzz",
         [](const C0401Message *m) {
             EXPECT_STREQ(m->sub_library, "MAIN1");
             EXPECT_STREQ(m->today_date, "20261221");
             CheckPeriodLines(m);
         },
         [](C0401Message *m) { m->error_index = 2; },
         N(2, 4) + c0401head + kPeriod1 + "     " + kPeriod2 + "     ",
         [](const C0401Message *m) {
             EXPECT_EQ(m->error_index, 2);
             CheckPeriodLines(m);
         }}));

    // 12 + 4 + 20 + 9 + 6 = 51 characters, which is all that a front end sends of this code.
    const std::string c0407req = N(4711, 12) + N(1, 4) + T("DUE", 20) + N(0, 9) + N(0, 6);
    // A code with the front-end flag, so the request is also produced by the codec and compared.
    // have_active and no_lines are set here to show that they don't reach the wire.
    t.push_back(MakeTrip<C0407Message>(
        "C0407", KV_FLAGGED(C0407),
        {[](C0407Message *m) {
             m->id = 4711;
             m->start_number = 1;
             std::strcpy(m->sort_type, "DUE");
             std::strcpy(m->have_active, "Q"); // reply fields: not written by the front end
             m->no_lines = 9;
         },
         c0407req,
         [](const C0407Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_EQ(m->start_number, 1);
             EXPECT_STREQ(m->sort_type, "DUE");
         },
         [](C0407Message *m) {
             std::strcpy(m->have_active, "Y");
             std::strcpy(m->have_more, "N");
             m->no_lines = 2;
             SetData(&m->loan_data, "0006ab0006cd");
         },
         c0407req + "Y" + "N" + N(2, 4) + "0006ab0006cd",
         [](const C0407Message *m) {
             // Read with the flag set, the reply gives its own fields as well, unlike the plain
             // codes, where those stay empty.
             EXPECT_EQ(m->id, 4711);
             EXPECT_STREQ(m->have_active, "Y");
             EXPECT_STREQ(m->have_more, "N");
             EXPECT_EQ(m->no_lines, 2);
             EXPECT_EQ(DataText(m->loan_data), "0006ab0006cd");
         }}));

    // The display text follows the two keys without a count or length and runs to the end of the
    // message.
    t.push_back(
        MakeTrip<C0408Message>("C0408", KV_PLAIN(C0408),
                               {nullptr, N(123, 9) + N(10, 6),
                                [](const C0408Message *m) { EXPECT_EQ(m->doc_number, 123); },
                                [](C0408Message *m) { SetData(&m->dsp, "<TREEINFO/>"); },
                                N(123, 9) + N(10, 6) + "<TREEINFO/>",
                                [](const C0408Message *m) { EXPECT_EQ(m->item_sequence, 10); }}));

    // sort_type isn't used by the handler and has to come back unchanged behind the keys. The
    // patron's id is added after it.
    t.push_back(
        MakeTrip<C0413Message>("C0413", KV_PLAIN(C0413),
                               {nullptr, N(123, 9) + N(10, 6) + T("KEEP", 20),
                                [](const C0413Message *m) { EXPECT_STREQ(m->sort_type, "KEEP"); },
                                [](C0413Message *m) { m->bor_id = 4711; },
                                N(123, 9) + N(10, 6) + T("KEEP", 20) + N(4711, 12),
                                [](const C0413Message *m) { EXPECT_EQ(m->bor_id, 0); }}));

    // 47 characters, followed in the reply by four counters of 4 + 6 + 4 + 4 places. The title
    // text therefore starts at offset 65.
    const std::string c0414req = N(123, 9) + N(0, 6) + T("", 20) + N(5, 6) + N(1, 6);
    t.push_back(MakeTrip<C0414Message>(
        "C0414", KV_PLAIN(C0414),
        {nullptr, c0414req,
         [](const C0414Message *m) {
             EXPECT_EQ(m->line_number, 5);
             EXPECT_EQ(m->start, 1);
         },
         [](C0414Message *m) {
             // The counters are independent of the texts: no_lines counts the lines in data and
             // no_lines_bib those in bibdata. The title text is padded to 2000 characters, so data
             // starts at a fixed place.
             m->no_lines = 2;
             m->total_no_lines = 12;
             m->no_lines_bib = 1;
             SetData(&m->bibdata, "0010title");
             SetData(&m->data, "0006l10006l2");
         },
         c0414req + N(2, 4) + N(12, 6) + N(0, 4) + N(1, 4) + T("0010title", 2000) + "0006l10006l2",
         [](const C0414Message *m) { EXPECT_EQ(m->no_lines, 0); }}));

    const std::string c0428body = T("MAIN1", 5) + "01" + "20261201" + "0000" + "20261231" + "2359" +
                                  "20270110" + "1800" + N(123, 9) + N(10, 6) + "Y";
    // Serves for the request and for the reply, since the reply repeats the whole request. The two
    // counters that the handler adds at the end are checked through the golden body, not here.
    auto checkC0428 = [](const C0428Message *m) {
        EXPECT_STREQ(m->sub_library, "MAIN1");
        EXPECT_STREQ(m->item_status, "01");
        EXPECT_STREQ(m->due_date_from, "20261201");
        EXPECT_STREQ(m->due_hour_to, "2359");
        EXPECT_STREQ(m->new_due_hour, "1800");
        EXPECT_EQ(m->spare_number_1, 123);
        EXPECT_EQ(m->spare_number_2, 10);
        EXPECT_STREQ(m->spare_flag, "Y");
    };
    t.push_back(MakeTrip<C0428Message>("C0428", KV_PLAIN(C0428),
                                       {nullptr, c0428body, checkC0428,
                                        [](C0428Message *m) {
                                            m->no_found = 5;
                                            m->no_changed = 3;
                                        },
                                        c0428body + N(5, 4) + N(3, 4), checkC0428}));

    // 9 + 6 + 8 + 4 = 27 characters. The new date and hour are repeated in front of the reply even
    // though the reply also has a due date of its own.
    const std::string c0440req = N(123, 9) + N(10, 6) + "20270110" + "1800";
    t.push_back(MakeTrip<C0440Message>(
        "C0440", KV_PLAIN(C0440),
        {nullptr, c0440req,
         [](const C0440Message *m) {
             EXPECT_STREQ(m->new_date, "20270110");
             EXPECT_STREQ(m->new_hour, "1800");
         },
         [](C0440Message *m) {
             m->id = 4711;
             std::strcpy(m->over_permission, "Y");
             std::strcpy(m->sub_library, "MAIN1");
             std::strcpy(m->loan_date, "20261201");
             std::strcpy(m->loan_hour, "1000");
             std::strcpy(m->due_date, "20261229");
             std::strcpy(m->due_hour, "1800");
             // The address has five lines of 50 characters. Two are set and the other three must
             // travel as 150 blanks, so that the telephone number keeps its place.
             std::strcpy(m->address[0], "Street 1");
             std::strcpy(m->address[1], "City");
             std::strcpy(m->telephone, "+49 30 1234");
             std::strcpy(m->item_status, "01");
             m->no_lines = 1;
             // This area goes out at a fixed width of 10000 characters, blanks included, although
             // it is the last field of the message.
             SetData(&m->data_lines, "0012dataline");
         },
         c0440req + N(4711, 12) + "Y" + "MAIN1" + "20261201" + "1000" + "20261229" + "1800" +
             T("Street 1", 50) +
             T("City", 50) + std::string(150, ' ') + T("+49 30 1234", 30) + "01" + N(1, 4) +
             N(0, 4) + T("0012dataline", 10000),
         [](const C0440Message *m) { EXPECT_STREQ(m->address[0], ""); }}));

    // 9 + 6 + 4 + 12 + 8 + 4 = 43 characters that the server reads. A front end writes 163 more,
    // override with 1 and override_list with 162.
    const std::string c0445req = N(123, 9) + N(10, 6) + N(1, 4) + N(4711, 12) + "20270110" + "2359";
    t.push_back(MakeTrip<C0445Message>(
        "C0445", KV_FLAGGED(C0445),
        {[](C0445Message *m) {
             m->doc_number = 123;
             m->item_sequence = 10;
             m->line_number = 1;
             m->id = 4711;
             std::strcpy(m->due_date, "20270110");
             std::strcpy(m->due_hour, "2359");
             std::strcpy(m->override, "Y"); // written by the front end, not read by Server
             std::strcpy(m->override_list, "0101");
         },
         c0445req + "Y" + T("0101", 162),
         [](const C0445Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_STREQ(m->due_hour, "2359");
             // The front end did send "Y" and "0101". The server leaves them unread, so its
             // handler sees empty fields and must not rely on them.
             EXPECT_STREQ(m->override, "");
             EXPECT_STREQ(m->override_list, "");
         },
         [](C0445Message *m) {
             // The handler sets both fields itself, and "N" differs from the "Y" of the request.
             // This shows that the reply carries the server's value and not an echo.
             std::strcpy(m->override, "N");
             std::strcpy(m->override_list, "0101");
             std::strcpy(m->over_permission, "Y");
             m->no_lines = 1;
             m->no_error_lines = 1;
             SetData(&m->data_lines, "0011renewed");
             SetData(&m->error_lines, "0008warn");
         },
         c0445req + "N" + T("0101", 162) + "Y" + N(1, 4) + N(1, 4) + T("0011renewed", 2000) +
             "0008warn",
         [](const C0445Message *m) {
             EXPECT_EQ(m->line_number, 1);
             // With the flag set, the reader takes the reply to its end, including the two data
             // areas. data_lines comes back without the blanks that padded it to 2000.
             EXPECT_STREQ(m->override, "N");
             EXPECT_STREQ(m->override_list, "0101");
             EXPECT_STREQ(m->over_permission, "Y");
             EXPECT_EQ(m->no_error_lines, 1);
             EXPECT_EQ(DataText(m->data_lines), "0011renewed");
             EXPECT_EQ(DataText(m->error_lines), "0008warn");
         },
         0, false, 163}));

    // These 129 characters are the same in both directions. Only the file name before them and the
    // recall date after them change.
    const std::string c0469tail =
        T("PRN1", 100) + N(123, 9) + N(10, 6) + N(1, 2) + "20261231" + "2359";
    t.push_back(MakeTrip<C0469Message>(
        "C0469", KV_PLAIN(C0469),
        {nullptr, N(4, 2) + X(100) + c0469tail + "20261224" + "1200",
         [](const C0469Message *m) {
             EXPECT_STREQ(m->prtfile, "");
             EXPECT_STREQ(m->printer_names, "PRN1");
             EXPECT_EQ(m->spare_number, 1);
             EXPECT_STREQ(m->due_date, "20261231");
             EXPECT_STREQ(m->recall_due_date, "20261224");
             EXPECT_STREQ(m->recall_due_hour, "1200");
         },
         [](C0469Message *m) {
             std::strcpy(m->prtfile, "/tmp/print/recall.prt");
             // The date is replaced and the hour is left alone, so the reply combines the new
             // 20261227 with the 1200 that was read.
             std::strcpy(m->recall_due_date, "20261227");
         },
         N(4, 2) + T("/tmp/print/recall.prt", 100) + c0469tail + "20261227" + "1200",
         [](const C0469Message *m) { EXPECT_STREQ(m->recall_due_date, "20261227"); }}));

    return t;
}

// A trace line: label, a blank, dots up to column 20, the value.
std::string Shown(const std::string &label, const std::string &value) {
    // Renders the expected line the way the trace does: "id" gives "id " and 17 dots before the
    // value. The length test matters because resize would cut a label of 20 or more characters
    // instead of padding it.
    std::string s = label + " ";
    if (s.size() < 20) s.resize(20, '.');
    return s + value + "\n";
}

// Writes a cleared (and possibly filled) message with flag 0 and returns the body.
template <typename M, typename Put> std::string Body(M *m, Put put) {
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    // Codes with the front-end flag have a fourth parameter and the others have three. The choice
    // is made at compile time because the call that doesn't match the function wouldn't compile.
    if constexpr (std::is_invocable_v<Put, int32_t &, char *&, M *, int>)
        put(n, p, m, 0);
    else
        put(n, p, m);
    // The write has to advance the cursor and the counter by the same amount, or the text taken
    // from the buffer would not be what was written.
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n).substr(IFC_HDR_LEN);
}

// A request header whose message_text is empty, so that reading it allocates nothing.
std::string QuietHeader(const char *code) {
    // The last 2000 characters of the header are replaced by as many blanks, so the header's
    // length and the place of the body stay the same.
    return HeaderWire(code).substr(0, IFC_HDR_LEN - 2000) + std::string(2000, ' ');
}

} // namespace

TEST(LoanCodecs, GoldenRoundTrips) {
    std::vector<Trip> trips = LoanTrips();
    // The count is fixed so that a trip dropped from the list by mistake is noticed. A new code
    // has to raise it.
    EXPECT_EQ(trips.size(), 19u);
    for (const Trip &trip : trips)
        trip.run();
    // The current flag table is shared state. After the writes of the C0441 and C0442 trips
    // nothing may be registered any more, otherwise a later CIRF_Set would reach a structure that
    // is gone.
    EXPECT_EQ(CIRF_Current(), nullptr);
}

// Both flag tables: all lines always travel, the named ones first; no_flags counts the names.
TEST(LoanCodecs, FlagTablesAlwaysTravelWhole) {
    // The function in a row clears a structure, raises flag 7 if asked, writes it once or twice
    // and returns the last body. The other members say where the flag block starts and which names
    // it holds.
    struct Case {
        const char *code;
        std::function<std::string(bool raise, bool twice)> reply; // body of a cleared structure
        size_t flags_at;                                          // no_flags offset in the body
        int lines;
        const std::vector<std::string> *names;
    };
    auto c0441 = [](bool raise, bool twice) {
        auto m = std::make_unique<C0441Message>();
        IFC_IniC0441(m.get());
        // This has to stand after the clear, which makes the table of this structure the current
        // one, and before the write, after which no table is current.
        if (raise) CIRF_Set(7, "Circulation note");
        std::string body = Body(m.get(), IFC_PutC0441);
        // The second write must give the same flags. The first one releases the registration but
        // leaves the raised line in the structure.
        if (twice) body = Body(m.get(), IFC_PutC0441);
        return body;
    };
    auto c0442 = [](bool raise, bool twice) {
        auto m = std::make_unique<C0442Message>();
        IFC_IniC0442(m.get());
        if (raise) CIRF_Set(7, "Circulation note");
        std::string body = Body(m.get(), IFC_PutC0442);
        if (twice) body = Body(m.get(), IFC_PutC0442);
        return body;
    };
    // 208 is the length of the C0441 request fields. 31 is the barcode with 30 characters and the
    // override flag. The two digits of the count follow at these offsets and the lines after them.
    const std::vector<Case> cases = {
        {"C0441", c0441, 208, 20, &kLoanNames},
        {"C0442", c0442, 31, 30, &kReturnNames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        for (bool twice : {false, true}) {
            std::string body = c.reply(true, twice);
            EXPECT_EQ(body.substr(c.flags_at, 2), N(static_cast<long>(c.names->size()), 2));
            // The two digits of no_flags are skipped. The block then has 20 * 431 = 8620 or 30 *
            // 431 = 12930 characters and is compared whole, the blank lines included.
            std::string block = body.substr(c.flags_at + 2, static_cast<size_t>(c.lines) * 431);
            EXPECT_EQ(block, Flags(*c.names, c.lines, {{7, "Circulation note"}}))
                << (twice ? "written twice" : "written once");
        }
        EXPECT_EQ(CIRF_Current(), nullptr);
    }
    // C0441: 8620 characters of flags, then the fixed fields and 2000 blanks of loan lines.
    std::string loan = c0441(false, false);
    // 210 is the request with the flag count. The 54 are credit_debit to no_error_lines: 1 + 14 +
    // 1 + 14 + 1 + 9 + 6 + 4 + 4. An empty error_lines adds nothing, so the blanks of loan_lines
    // end the message.
    EXPECT_EQ(loan.size(), 210u + 8620 + 54 + 2000);
    EXPECT_EQ(loan.substr(210 + 8620 + 54), std::string(2000, ' '));
    // C0442: 12930 characters of flags.
    EXPECT_EQ(c0442(false, false).size(), 33u + 12930 + 137 + 12 + 12 + 12 + 5);

    // The clear also clears the loan record.
    LOAN_GetRec()->itm_link = 99;
    // The loan record behind LOAN_GetRec is shared and not part of the message. It is filled here
    // on purpose, so that the clear of a C0441 structure has something to reset.
    std::strcpy(LOAN_GetRec()->f100, "A");
    auto m = std::make_unique<C0441Message>();
    IFC_IniC0441(m.get());
    EXPECT_EQ(LOAN_GetRec()->itm_link, 0);
    EXPECT_STREQ(LOAN_GetRec()->f100, "");
    std::string longLines(2100, 'l');
    // 2100 characters go in and 2000 come out. The comparison takes the rest of the body, so it
    // would also show surplus characters after the cut.
    SetData(&m->loan_lines, longLines);
    std::string body = Body(m.get(), IFC_PutC0441);
    EXPECT_EQ(body.substr(210 + 8620 + 54), std::string(2000, 'l')) << "cut to 2000";
}

TEST(LoanCodecs, PeriodLines) {
    // 4 + 5 + 8 = 17 characters up to the line count. The request has error_index 0 and so has the
    // reply, which lets one text stand in front of both.
    const std::string head = N(0, 4) + T("MAIN1", 5) + "20261221";
    // A case is a read followed directly by a write. The reply thus shows what the structure held
    // after a damaged or failed read.
    struct Case {
        const char *what;
        std::string body; // request body after the header
        int fail_alloc;   // the nth allocation of the read fails (0: none)
        int rc;
        int32_t left;      // characters left unread
        int no_lines;      // after the read
        bool lines;        // an array after the read
        std::string reply; // reply body written right after the read
    };
    // The negative count leaves the 56 characters of the line unread and is written back as 0000.
    // The cut line keeps its first 10 characters and is filled with 51 blanks to 61. When the
    // allocation fails the count falls to 0, so that the write doesn't walk through a missing
    // array.
    const std::vector<Case> cases = {
        {"no lines: nothing allocated", head + N(0, 4), 0, 0, 0, 0, false, head + N(0, 4)},
        {"a negative count reads as none", head + "-001" + kPeriod1, 0, 0, 56, 0, false,
         head + N(0, 4)},
        {"a line cut short reads what is there", head + N(1, 4) + kPeriod1.substr(0, 10), 0, 0, 0,
         1, true, head + N(1, 4) + kPeriod1.substr(0, 10) + std::string(51, ' ')},
        {"lines past the end read empty", head + N(2, 4) + kPeriod1 + "zzzzz", 0, 0, 0, 2, true,
         head + N(2, 4) + kPeriod1 + "     " + std::string(61, ' ')},
        {"a failed allocation: -451 and no lines counted", head + N(2, 4) + kPeriod1, 1, -451, 56,
         0, false, head + N(0, 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The blank message_text keeps the header from allocating. Only then is the first
        // allocation, the one that is made to fail, the array of lines.
        std::string wire = QuietHeader("C0401") + c.body;
        std::vector<char> in(wire.begin(), wire.end());
        auto m = std::make_unique<C0401Message>();
        IFC_IniC0401(m.get());
        int32_t left = static_cast<int32_t>(in.size());
        char *p = in.data();
        // The failure is armed right before the read and switched off right after it, so that
        // neither the clear nor the write below is affected.
        MEM_TestFailAlloc(c.fail_alloc);
        EXPECT_EQ(IFC_GetC0401(left, p, m.get()), c.rc);
        MEM_TestFailAlloc(0);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(m->no_lines, c.no_lines);
        EXPECT_EQ(m->lines != nullptr, c.lines);
        // The write follows without a new clear, on purpose. It must cope with a null array as
        // well as with a filled one, and it releases the array.
        std::string reply = Body(m.get(), IFC_PutC0401);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(m->lines, nullptr) << "the write releases the lines";
    }

    // A handler that counts lines without an array: the reply counts none.
    auto m = std::make_unique<C0401Message>();
    IFC_IniC0401(m.get());
    // The count alone says 3. Since there is no array, the write sends 0000 and no lines.
    m->no_lines = 3;
    EXPECT_EQ(Body(m.get(), IFC_PutC0401), N(0, 4) + T("", 5) + T("", 8) + N(0, 4));
    // The handler's own array, written and released by the write; the trace shows rows 1-4.
    m->no_lines = 1;
    // The array must come from MEM_Alloc because the write releases it. Clearing it by hand makes
    // the unset fields empty texts, which go out as blanks.
    m->lines = static_cast<C0401Message::PeriodLine *>(MEM_Alloc(sizeof(C0401Message::PeriodLine)));
    ASSERT_NE(m->lines, nullptr);
    std::memset(m->lines, 0, sizeof(C0401Message::PeriodLine));
    std::strcpy(m->lines[0].item_status, "01");
    std::strcpy(m->lines[0].held_due_hour, "2359");
    std::string trace = Trace([&] { IFC_DispC0401(m.get()); });
    EXPECT_NE(trace.find(Shown("no_lines", "1")), std::string::npos) << trace;
    // The only row has index 0, and the trace is expected to show its count but no item_status.
    EXPECT_EQ(trace.find("item_status"), std::string::npos) << trace;
    std::string body = Body(m.get(), IFC_PutC0401);
    // Offset 21 is the first line. item_status takes 2 characters and held_due_hour stands at 52
    // to 55, so 50 blanks lie between them and the 5 spare blanks complete the 61.
    EXPECT_EQ(body.substr(21), "01" + std::string(50, ' ') + "2359" + "     ");
    EXPECT_EQ(body.size() - 21, 61u);
}

// Short requests, counts beyond the structure and values longer than their fields.
TEST(LoanCodecs, ShortAndOverlong) {
    // Pairs of a description and a test body. Each body builds its own message and writes it where
    // the read or the setup left something allocated.
    std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"a return request of 31 characters",
         [] {
             // The message ends after the override flag, long before the returned date. The read
             // must still succeed, use up the 31 characters and leave the later fields empty.
             std::string wire = HeaderWire("C0442") + T("BC-1", 30) + "Y";
             auto m = std::make_unique<C0442Message>();
             int32_t left = -1;
             EXPECT_EQ(ReadBack(KV_PLAIN(C0442), wire, m.get(), 0, &left), 0);
             EXPECT_EQ(left, 0);
             EXPECT_STREQ(m->override, "Y");
             EXPECT_STREQ(m->returned_date, "");
             EXPECT_STREQ(m->returned_hour, "");
             // The result is not looked at. The write is done to release what the read allocated
             // and to take the flag table out of use.
             Body(m.get(), IFC_PutC0442);
         }},
        {"an upload reply without error lines ends after no_lines",
         [] {
             auto m = std::make_unique<C0434Message>();
             IFC_IniC0434(m.get());
             std::strcpy(m->block_date, "20261220");
             // The transactions belong to the request and don't appear in the reply. The write
             // still has to release them, which the last check of this case confirms.
             SetData(&m->transaction_lines, "202612201700L");
             EXPECT_EQ(Body(m.get(), IFC_PutC0434), "20261220" + T("", 4) + N(0, 4));
             EXPECT_EQ(m->transaction_lines.data, nullptr);
         }},
        {"receipt counts: 0 reads none, 250 reads the 200 held",
         [] {
             auto m = std::make_unique<C0443Message>();
             int32_t left = -1;
             // Nine digits follow a count of 0. They must not be taken for a loan, so
             // doc_number[0] stays 0.
             std::string none = HeaderWire("C0443") + N(1, 2) + X(200) + N(0, 4) + N(5, 9);
             ReadBack(KV_PLAIN(C0443), none, m.get(), 0, &left);
             EXPECT_EQ(m->no_loans, 0);
             EXPECT_EQ(m->doc_number[0], 0);
             // The arrays hold 200 loans. Of the 250 sent, the last 50 stay unread at 27
             // characters each, so 1350 are left, and no_loans reports the 200 that are held.
             std::string many = HeaderWire("C0443") + N(1, 2) + X(200) + N(250, 4);
             for (int i = 1; i <= 250; ++i)
                 many += N(i, 9) + N(i, 6) + N(i, 12);
             ReadBack(KV_PLAIN(C0443), many, m.get(), 0, &left);
             EXPECT_EQ(m->no_loans, 200);
             EXPECT_EQ(m->ben_idn[199], 200);
             EXPECT_EQ(left, 50 * 27);
         }},
        {"data written at a fixed width is cut to it",
         [] {
             auto r = std::make_unique<C0445Message>();
             IFC_IniC0445(r.get());
             // 43 characters of request fields and 172 of reply fields precede data_lines. Of the
             // 2500 characters 2000 are written, and the error lines must begin right behind them.
             SetData(&r->data_lines, std::string(2500, 'd'));
             SetData(&r->error_lines, "0008warn");
             std::string body = Body(r.get(), IFC_PutC0445);
             EXPECT_EQ(body.substr(43 + 172, 2000), std::string(2000, 'd'));
             EXPECT_EQ(body.substr(43 + 172 + 2000), "0008warn");
             auto d = std::make_unique<C0440Message>();
             IFC_IniC0440(d.get());
             // One character above the width of 10000. The sum below lists the fields in wire
             // order and comes to 10359.
             SetData(&d->data_lines, std::string(10001, 'd'));
             body = Body(d.get(), IFC_PutC0440);
             EXPECT_EQ(body.size(), 27u + 12 + 1 + 5 + 8 + 4 + 12 + 250 + 30 + 2 + 8 + 10000);
         }},
        {"an XML display over 50000 characters is cut",
         [] {
             auto m = std::make_unique<C0408Message>();
             IFC_IniC0408(m.get());
             // The two keys take 15 characters. The display is cut from 50010 to 50000 and isn't
             // padded, so after the new clear the body is the 15 alone.
             SetData(&m->dsp, std::string(50010, 'x'));
             EXPECT_EQ(Body(m.get(), IFC_PutC0408).size(), 15u + 50000);
             IFC_IniC0408(m.get());
             EXPECT_EQ(Body(m.get(), IFC_PutC0408).size(), 15u) << "empty: nothing";
         }},
        {"title display: empty text after the clear, 2000 blanks when empty",
         [] {
             auto m = std::make_unique<C0414Message>();
             IFC_IniC0414(m.get());
             // After the clear both areas have storage with an empty text, not a null pointer. The
             // write pads bibdata to 2000 blanks, while data contributes nothing after it.
             ASSERT_NE(m->bibdata.data, nullptr);
             EXPECT_EQ(m->bibdata.data[0], '\0');
             EXPECT_EQ(m->data.data[0], '\0');
             EXPECT_EQ(Body(m.get(), IFC_PutC0414).substr(65), std::string(2000, ' '));
         }},
        {"a front end's loan list request ends after item_sequence",
         [] {
             auto m = std::make_unique<C0407Message>();
             IFC_IniC0407(m.get());
             SetData(&m->loan_data, "0006xx");
             Wire w;
             int32_t n = 0;
             char *p = w.begin();
             // Written with the flag set, so the message ends after the 51 characters of the
             // request. The loan data isn't sent but is released all the same.
             IFC_PutC0407(n, p, m.get(), 1);
             EXPECT_EQ(n, IFC_HDR_LEN + 51);
             EXPECT_EQ(m->loan_data.data, nullptr);
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.first);
        c.second();
    }
}

// The due-date change table: the static structure's rows get their current lengths.
TEST(LoanCodecs, DueDateTableOnTheStaticStructure) {
    // A mixture of blank and filled fields, in wire order. The date 00000000 is a text of eight
    // characters and counts as filled, while the number 0 counts as empty.
    std::string wire = HeaderWire("C0428") + T("", 5) + "00" + "20261201" + "0000" + "00000000" +
                       "2359" + T("", 8) + T("", 4) + N(0, 9) + N(7, 6) + " ";
    // The table of fields points into this one static structure, so the test reads into it rather
    // than into a message of its own.
    C0428Message *m = IFC_GetReqC0428();
    IFC_IniC0428(m);
    std::vector<char> in(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(in.size());
    char *p = in.data();
    EXPECT_EQ(IFC_GetC0428(left, p, m), 0);
    EXPECT_EQ(left, 0);
    // Taken after the read, since the lengths describe what the structure holds now.
    FixedField *fix = IFC_GetFixC0428();
    struct Row {
        const char *ref; // null: none
        int width;
        int length;
    };
    // Rows stand in wire order. A blank text has length 0, a filled one its own length, the number
    // 0 has length 0 and the number 7 the full 6 places. Three rows carry a prefix: the item
    // status and the two due dates.
    const Row rows[] = {{nullptr, 5, 0}, {"IST=", 2, 2},  {"DDT>=", 8, 8}, {nullptr, 4, 4},
                        {"DDT<=", 8, 8}, {nullptr, 4, 4}, {nullptr, 8, 0}, {nullptr, 4, 0},
                        {nullptr, 9, 0}, {nullptr, 6, 6}, {nullptr, 1, 0}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(fix[i].value, nullptr);
        EXPECT_EQ(fix[i].width, rows[i].width);
        EXPECT_EQ(fix[i].length, rows[i].length);
        if (rows[i].ref == nullptr)
            EXPECT_EQ(fix[i].ref, nullptr);
        else
            EXPECT_STREQ(fix[i].ref, rows[i].ref);
    }
    // The entry after the eleven fields has a null value, which marks the end of the table.
    EXPECT_EQ(fix[11].value, nullptr);
    // Compares addresses and not contents: the row must refer to the field in the static structure
    // itself.
    EXPECT_EQ(fix[1].value, m->item_status);
    std::string trace = Trace([&] { IFC_DispC0428(m); });
    EXPECT_EQ(trace.find("item_status"), std::string::npos) << trace;
}

TEST(LoanCodecs, Traces) {
    auto loan = std::make_unique<C0441Message>();
    IFC_IniC0441(loan.get());
    loan->id = 4711;
    // Raises ON-LOAN in the table that the clear of loan made current two statements earlier. No
    // other flag table may be cleared in between; the C0442 structure is therefore cleared later,
    // in its own case.
    CIRF_Set(1, nullptr);
    SetData(&loan->loan_lines, "0010line");
    auto ret = std::make_unique<C0442Message>();
    auto due = std::make_unique<C0440Message>();
    IFC_IniC0440(due.get());
    std::strcpy(due->address[0], "Street 1");
    std::strcpy(due->telephone, "030");
    auto ren = std::make_unique<C0445Message>();
    IFC_IniC0445(ren.get());
    std::strcpy(ren->override, "Y");
    // A value that occurs nowhere else, so that finding it in the trace can only mean that
    // override_list was printed. The date, the barcode and the printer name set below serve the
    // same purpose for their codes.
    std::strcpy(ren->override_list, "LISTED");
    auto upload = std::make_unique<C0434Message>();
    IFC_IniC0434(upload.get());
    std::strcpy(upload->block_date, "20261220");
    auto recall = std::make_unique<C0469Message>();
    IFC_IniC0469(recall.get());
    recall->doc_number = 123;
    std::strcpy(recall->printer_names, "PRN1");
    auto lookup = std::make_unique<C0461Message>();
    IFC_IniC0461(lookup.get());
    std::strcpy(lookup->barcode, "BC-1");

    // The print function runs when its case is reached and refers to the messages above, which
    // therefore have to outlive the loop.
    struct Case {
        const char *code;
        std::function<void()> print;
        std::vector<std::string> shown, hidden;
    };
    // Joined strings demand that the lines follow one another directly, so an extra field between
    // them fails as well. The five address lines share one label without an index, and for C0469
    // the trace starts its own fields with doc_number.
    const std::vector<Case> cases = {
        {"C0441",
         [&] { IFC_DispC0441(loan.get()); },
         {Shown("id", "4711") + Shown("barcode", "") + Shown("loan_days", "0") +
              Shown("force", "") + Shown("buf_error", "") + Shown("no_flags", "13") +
              "flag_line[0]  .flag_val ......N\n  .flag_name .....LOAN-ENABLED\n"
              "flag_line[1]  .flag_val ......Y\n  .flag_name .....ON-LOAN\n",
          "flag_line[19]  .flag_val ......\n  .flag_name .....\n" + Shown("credit_debit", ""),
          Shown("no_error_lines", "0") + "loan_lines.data .......0010line\n"},
         {".leng", "flag_code", "error_lines.data"}},
        {"C0442",
         [&] {
             // The clear names the 19 flags and sets them to "N", so the trace shows the table
             // without any read before it.
             IFC_IniC0442(ret.get());
             IFC_DispC0442(ret.get());
         },
         {Shown("no_flags", "19") + "flag_line[0]  .flag_val ......N\n  .flag_name .....RECALLED\n",
          "flag_line[29]", Shown("returned_date", "")},
         {".leng"}},
        {"C0440",
         [&] { IFC_DispC0440(due.get()); },
         {Shown("loan_hour", "") + Shown("due_date", "") + Shown("due_hour", "") +
          Shown("address", "Street 1") + Shown("address", "") +
          Shown("address", "") + Shown("address", "") + Shown("address", "") +
          Shown("telephone", "030")},
         {"address[", ".leng"}},
        {"C0445", [&] { IFC_DispC0445(ren.get()); }, {Shown("override", "Y")}, {"LISTED"}},
        {"C0434", [&] { IFC_DispC0434(upload.get()); }, {"message_text ......."}, {"20261220"}},
        {"C0461", [&] { IFC_DispC0461(lookup.get()); }, {"service ......"}, {"BC-1"}},
        {"C0469",
         [&] { IFC_DispC0469(recall.get()); },
         {Shown("doc_number", "123") + Shown("item_sequence", "0")},
         {"PRN1", "print_id", "due_date"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        std::string trace = Trace(c.print);
        // A text that may not appear in the trace of any code, checked here once per case instead
        // of in each hidden list.
        EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
        for (const std::string &s : c.shown)
            EXPECT_NE(trace.find(s), std::string::npos) << s << "\nin:\n" << trace;
        for (const std::string &s : c.hidden)
            EXPECT_EQ(trace.find(s), std::string::npos) << s << "\nin:\n" << trace;
    }
    // The writes give back the data areas of these structures and leave no flag table current.
    // Their bodies are not compared.
    Body(loan.get(), IFC_PutC0441);
    Body(ret.get(), IFC_PutC0442);
    Body(due.get(), IFC_PutC0440);
    Body(ren.get(), IFC_PutC0445);
    Body(upload.get(), IFC_PutC0434);
}
