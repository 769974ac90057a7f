// Catalogue search codecs: golden request and reply bodies of every code, written by each
// side and read back by the other, plus the block, list and cut-off cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/search.h"
#include "server/codecs/tests/codec_support.h"

#include "server/codecs/tests/golden_rows.h"

// Pins the wire form of sixteen message codes byte by byte, then drives the list-carrying codecs
// to their limits. A row pairs the expected request and reply bodies with callbacks that fill or
// check a message; the reply starts from the request as the server read it, so a reply callback
// sets just what the server adds. The later tests build bodies by hand behind a 2255-byte header
// and call Read and Write directly, where side 0 is the server and side 1 the front end. They
// clear a message with its IFC_Ini function before first use. Id lists are heap memory owned by
// the message: a server write of C1005, C1010 or C1011 frees them, as does Release or another
// clear.
TEST(SearchCodecs, GoldenRoundTripOfEveryCode) {
    const std::string z9 = N(0, 9);
    std::vector<Golden> rows = {
        Row<C1001Message>(
            "C1001", Flagged(IFC_GetC1001, IFC_PutC1001, IFC_DispC1001, IFC_IniC1001),
            [](C1001Message *m) {
                // On the wire the order is doc_number in 9 digits, format_number in 3 characters,
                // start in 6 digits and number_lines in 4, so 22 bytes in all. The unset start
                // goes out as 000000.
                m->doc_number = 4711;
                std::strcpy(m->format_number, "001");
                m->number_lines = 40;
                m->total_number_lines = 99; // a reply field: not in the request
            },
            N(4711, 9) + "001" + N(0, 6) + N(40, 4),
            [](C1001Message *m) {
                EXPECT_EQ(m->doc_number, 4711);
                // The front end's 99 has no place in the request body, so the server's copy must
                // still hold the cleared value.
                EXPECT_EQ(m->total_number_lines, 0);
            },
            [](C1001Message *m) {
                // Only the server's additions are set here. The document number, format and line
                // count in the reply are those read from the request, which is why the expected
                // body repeats 4711, 001 and 40.
                m->start = 1;
                m->total_number_lines = 123;
                // The data area goes last and is neither padded nor preceded by a length of its
                // own; its end is the end of the message.
                Put(&m->fulldsp, "0005line10005line2");
            },
            N(4711, 9) + "001" + N(1, 6) + N(40, 4) + N(123, 6) + "0005line10005line2",
            [](C1001Message *m) {
                EXPECT_EQ(m->start, 1);
                EXPECT_EQ(m->total_number_lines, 123);
                EXPECT_EQ(Text(m->fulldsp), "0005line10005line2");
            }),
        Row<C1002Message>(
            "C1002", Plain(IFC_GetC1002, IFC_PutC1002, IFC_DispC1002, IFC_IniC1002), nullptr,
            N(4711, 9) + "000000" + "ABC",
            [](C1002Message *m) { EXPECT_STREQ(m->reserved_code, "ABC"); },
            [](C1002Message *m) { std::strcpy(m->url, "http://opac.example/rec?doc=4711"); },
            N(4711, 9) + "000000" + "ABC" + std::string(1000, ' ') +
                T("http://opac.example/rec?doc=4711", 1000),
            nullptr),
        Row<C1004Message>(
            "C1004", Plain(IFC_GetC1004, IFC_PutC1004, IFC_DispC1004, IFC_IniC1004), nullptr,
            T("BIB01", 20) + T("ENG", 30) + N(12, 6) + N(345, 9),
            [](C1004Message *m) { EXPECT_EQ(m->req_acc_seq, 345); },
            [](C1004Message *m) {
                // Goes out in 3 digits directly before the data area. The 5 blanks and 9 zeros
                // ahead of it in the expected body are reply fields this row leaves unset.
                m->number_lines = 2;
                Put(&m->reply, "0004abcd0003xyz");
            },
            T("BIB01", 20) + T("ENG", 30) + N(12, 6) + N(345, 9) + "     " + z9 + N(2, 3) +
                "0004abcd0003xyz",
            nullptr),
        Row<C1005Message>(
            "C1005", Flagged(IFC_GetC1005, IFC_PutC1005, IFC_DispC1005, IFC_IniC1005),
            [](C1005Message *m) {
                std::strcpy(m->base, "BIB01");
                m->set_number = 7;
                // Takes just 2 digits, between the 6-digit set number and the 6-digit document
                // count. These widths fix the id block at offset 20+20+6+2+6 = 54 of the body.
                m->reserved_number = 3;
                m->number_documents = 2;
                m->no_lines = 10;
                // The request ends after the four 7-digit numbers, so this text must not appear in
                // the expected bytes and the server must find query empty.
                std::strcpy(m->query, "not sent by a front end");
            },
            T("BIB01", 20) + T("", 20) + N(7, 6) + N(3, 2) + N(2, 6) + std::string(36000, '0') +
                N(0, 7) + N(0, 7) + N(10, 7) + N(0, 7),
            [](C1005Message *m) {
                // The block is 4000 slots of 9 digits. It is sent in full even when no id is set,
                // and all-zero slots must give an empty list, not 4000 zeros.
                EXPECT_TRUE(Ids(m->doc_numbers).empty());
                EXPECT_STREQ(m->query, "");
            },
            [](C1005Message *m) {
                std::strcpy(m->set_base, "A-BIB");
                m->line_number = m->start = 1;
                // Last of the four 7-digit numbers. The line limit of 10 before it is carried over
                // from the request.
                m->total_no_lines = 55;
                std::strcpy(m->query, "WRD=cat");
                std::strcpy(m->sort_text, "year");
                // Follows the 2000-character query and the 200-character sort text, which are
                // padded to full width so that the data starts at a fixed offset.
                Put(&m->reply, "0005brief");
            },
            T("BIB01", 20) + T("A-BIB", 20) + N(7, 6) + N(3, 2) + N(2, 6) +
                std::string(36000, '0') + N(1, 7) + N(1, 7) + N(10, 7) + N(55, 7) +
                T("WRD=cat", 2000) + T("year", 200) + "0005brief",
            [](C1005Message *m) {
                EXPECT_STREQ(m->set_base, "A-BIB");
                EXPECT_EQ(m->total_no_lines, 55);
                EXPECT_STREQ(m->sort_text, "year");
                EXPECT_EQ(Text(m->reply), "0005brief");
            }),
        Row<C1009Message>(
            "C1009", Flagged(IFC_GetC1009, IFC_PutC1009, IFC_DispC1009, IFC_IniC1009),
            [](C1009Message *m) {
                // The reply repeats the whole request layout, so a changed set number is enough to
                // show that the server's value travels back while the other fields are preserved.
                m->set_number = 3;
                m->set_entry = 2;
                std::strcpy(m->base, "BIB01");
                m->doc_number = 4711;
                std::strcpy(m->code, "PARTS");
            },
            N(3, 6) + N(2, 6) + T("BIB01", 20) + N(4711, 9) + "PARTS",
            [](C1009Message *m) { EXPECT_STREQ(m->code, "PARTS"); },
            [](C1009Message *m) { m->set_number = 8; },
            N(8, 6) + N(2, 6) + T("BIB01", 20) + N(4711, 9) + "PARTS",
            [](C1009Message *m) { EXPECT_EQ(m->set_number, 8); }),
        Row<C1010Message>(
            "C1010", Flagged(IFC_GetC1010, IFC_PutC1010, IFC_DispC1010, IFC_IniC1010),
            [](C1010Message *m) {
                std::strcpy(m->base, "BIB01");
                // With three ids in the list the wire carries 000003, not 000009. A reader takes
                // that number as the count of 9-digit ids that follow, so writing the field itself
                // would announce six ids that are not there.
                m->number_of_docs = 9; // the list's own count is written
                for (int32_t id : {11, 22, 33})
                    LST_Put(&m->doc_numbers, id);
            },
            N(0, 6) + N(0, 6) + T("BIB01", 20) + N(3, 6) + N(11, 9) + N(22, 9) + N(33, 9),
            [](C1010Message *m) {
                EXPECT_EQ(Ids(m->doc_numbers), (std::vector<int32_t>{11, 22, 33}));
            },
            [](C1010Message *m) { m->set_number = 9; },
            N(9, 6) + N(0, 6) + T("BIB01", 20) + N(3, 6) + N(11, 9) + N(22, 9) + N(33, 9),
            [](C1010Message *m) {
                // The reader sets this field from the wire count, so the front end's 9 is gone by
                // the time the reply comes back.
                EXPECT_EQ(m->number_of_docs, 3);
                EXPECT_EQ(Ids(m->doc_numbers), (std::vector<int32_t>{11, 22, 33}));
            }),
        Row<C1011Message>(
            "C1011", Flagged(IFC_GetC1011, IFC_PutC1011, IFC_DispC1011, IFC_IniC1011),
            [](C1011Message *m) {
                std::strcpy(m->base, "BIB01");
                // A 3-digit field, followed by a block of 900 digits that holds 150 set numbers of
                // 6 digits.
                m->maxres = 50;
                std::strcpy(m->query_alpha, "L");
                std::strcpy(m->query, "WRD=cat");
                std::strcpy(m->adjacent, "N");
            },
            T("BIB01", 20) + std::string(30, ' ') + "000000" + N(50, 3) + std::string(900, '0') +
                "L" + T("WRD=cat", 500) + T("", 2000) + "N" + z9 + z9 + N(0, 6),
            [](C1011Message *m) {
                EXPECT_EQ(m->maxres, 50);
                EXPECT_STREQ(m->query, "WRD=cat");
                // Nothing was put in the list, so the 900 zeros must read back as no set numbers
                // at all.
                EXPECT_TRUE(Ids(m->setnumbers).empty());
            },
            [](C1011Message *m) {
                // The short query of 500 characters and the long one of 2000 are separate fields.
                // The request sends the long one blank, and the reply carries both.
                std::strcpy(m->query_long, "WRD=cat");
                // Two 9-digit fields in a row; the 6-digit set number comes after them and closes
                // the body.
                m->no_results = m->no_results_unfiltered = 12;
                m->set_number = 5;
            },
            T("BIB01", 20) + std::string(30, ' ') + "000000" + N(50, 3) + std::string(900, '0') +
                "L" + T("WRD=cat", 500) + T("WRD=cat", 2000) + "N" + N(12, 9) + N(12, 9) + N(5, 6),
            [](C1011Message *m) {
                EXPECT_EQ(m->maxres, 50);
                EXPECT_STREQ(m->query_long, "WRD=cat");
                EXPECT_EQ(m->no_results, 12);
                EXPECT_EQ(m->set_number, 5);
            }),
        Row<C1012Message>(
            "C1012", Flagged(IFC_GetC1012, IFC_PutC1012, IFC_DispC1012, IFC_IniC1012),
            [](C1012Message *m) {
                std::strcpy(m->base, "BIB01");
                m->set = 1;
                m->req_acc_seq[0] = 11;
                m->req_acc_seq[1] = 12;
                // Index 2 is left at zero on purpose. C1012 sends its 100 slots by position, so
                // the gap must reach the wire as nine zeros and 13 must stay at index 3.
                m->req_acc_seq[3] = 13;
                std::strcpy(m->request_text, "as typed");
            },
            T("BIB01", 20) + T("", 30) + N(1, 6) + N(11, 9) + N(12, 9) + z9 + N(13, 9) +
                Rep(z9, 96) + T("as typed", 500) + N(0, 6),
            [](C1012Message *m) {
                EXPECT_EQ(m->req_acc_seq[1], 12);
                // Unlike the id blocks of C1005 and C1011, a zero slot here is kept and the later
                // ones do not move up.
                EXPECT_EQ(m->req_acc_seq[2], 0);
                EXPECT_EQ(m->req_acc_seq[3], 13);
            },
            [](C1012Message *m) { m->set_no = 4; },
            T("BIB01", 20) + T("", 30) + N(1, 6) + N(11, 9) + N(12, 9) + z9 + N(13, 9) +
                Rep(z9, 96) + T("as typed", 500) + N(4, 6),
            [](C1012Message *m) { EXPECT_EQ(m->set_no, 4); }),
        Row<C1013Message>(
            "C1013", Flagged(IFC_GetC1013, IFC_PutC1013, IFC_DispC1013, IFC_IniC1013),
            [](C1013Message *m) {
                m->print_id = 1;
                // This field, not the length of the list, decides how many ids C1013 sends. It
                // must therefore agree with the two LST_Put calls below.
                m->number_docs = 2;
                // The two ids fill 18 digits of the 36000-digit block, and zeros fill the rest so
                // that format_number keeps its offset.
                LST_Put(&m->doc_number, 5);
                LST_Put(&m->doc_number, 6);
                std::strcpy(m->format_number, "002");
                std::strcpy(m->print_mode, "E");
                std::strcpy(m->email_address, "reader@example.org");
                std::strcpy(m->subject, "Your list");
            },
            N(1, 2) + std::string(200, ' ') + N(0, 6) + N(2, 4) + N(5, 9) + N(6, 9) +
                std::string(36000 - 18, '0') + "002" + "E" + T("reader@example.org", 100) +
                T("Your list", 200),
            [](C1013Message *m) {
                EXPECT_EQ(Ids(m->doc_number), (std::vector<int32_t>{5, 6}));
                EXPECT_STREQ(m->subject, "Your list");
            },
            [](C1013Message *m) { std::strcpy(m->prtfile, "/srv/print/p-0001.prt"); },
            N(1, 2) + T("/srv/print/p-0001.prt", 100),
            [](C1013Message *m) {
                EXPECT_EQ(m->print_id, 1);
                // Read straight after the print id. The front end must use the short reply layout
                // here, since the request has 200 blanks at this place.
                EXPECT_STREQ(m->prtfile, "/srv/print/p-0001.prt");
            }),
        Row<C1016Message>(
            "C1016", Plain(IFC_GetC1016, IFC_PutC1016, IFC_DispC1016, IFC_IniC1016), nullptr,
            N(4711, 9) + T("XYZ01", 20),
            [](C1016Message *m) { EXPECT_STREQ(m->locate_base, "XYZ01"); },
            [](C1016Message *m) {
                // Sent as one character after the 20-character base. The request text behind it is
                // written as it is, without padding to a fixed width.
                std::strcpy(m->locate_alpha, "L");
                Put(&m->locate_request, "ISBN=3-11-012345-6");
            },
            N(4711, 9) + T("XYZ01", 20) + "L" + "ISBN=3-11-012345-6", nullptr),
        Row<C1018Message>(
            "C1018", Flagged(IFC_GetC1018, IFC_PutC1018, IFC_DispC1018, IFC_IniC1018),
            [](C1018Message *m) {
                // The reply body is the same as the request body, and the row has no callback to
                // change anything before the server writes it back.
                m->set_number = 3;
                std::strcpy(m->request_alpha, "L");
                std::strcpy(m->request, "New text of the set");
            },
            N(3, 6) + "L" + T("New text of the set", 500), nullptr, nullptr,
            N(3, 6) + "L" + T("New text of the set", 500),
            [](C1018Message *m) { EXPECT_STREQ(m->request, "New text of the set"); }),
        Row<C1019Message>(
            "C1019", Flagged(IFC_GetC1019, IFC_PutC1019, IFC_DispC1019, IFC_IniC1019),
            [](C1019Message *m) {
                // One character, followed by the one-character file_exists. That second place is
                // blank in the request and filled by the server, which turns "Y " into "YN".
                std::strcpy(m->force, "Y");
                m->set_number = 3;
                std::strcpy(m->set_fname, "myset");
            },
            "Y" + std::string(" ") + N(3, 6) + T("myset", 10),
            [](C1019Message *m) { EXPECT_STREQ(m->set_fname, "myset"); },
            [](C1019Message *m) { std::strcpy(m->file_exists, "N"); },
            "YN" + N(3, 6) + T("myset", 10),
            [](C1019Message *m) { EXPECT_STREQ(m->file_exists, "N"); }),
        Row<C1020Message>(
            "C1020", Flagged(IFC_GetC1020, IFC_PutC1020, IFC_DispC1020, IFC_IniC1020),
            [](C1020Message *m) {
                std::strcpy(m->include_bib_data, "Y");
                std::strcpy(m->include_aut_data, "N");
                std::strcpy(m->base, "BIB01");
                std::strcpy(m->req_alpha, "L");
                std::strcpy(m->req_code, "AUT");
                std::strcpy(m->req_text, "smith");
                m->no_prev_acc = 2;
                m->no_next_acc = 8;
                std::strcpy(m->find_key_ind, "K");
                // Both sides share the same 6 bytes: the front end writes the number 4 as 000004,
                // and the server reads those bytes as the text find_key_set.
                m->key_set = 4; // a front end's number where the server has a text
            },
            "YN" + T("BIB01", 20) + T("", 30) + N(0, 6) + "L" + T("AUT", 5) + T("smith", 2000) +
                T("", 500) + N(2, 2) + N(8, 2) + T("", 2000) + N(0, 4) + T("", 2000) + T("", 2000) +
                "K" + "000004" + "000000",
            [](C1020Message *m) {
                EXPECT_STREQ(m->req_text, "smith");
                // The leading zeros must survive, because the server keeps the field as characters
                // and sends the same six back.
                EXPECT_STREQ(m->find_key_set, "000004");
            },
            [](C1020Message *m) {
                m->no_acc = 10;
                // The links are 2000-character text fields, so their leading zeros are part of the
                // value and blanks fill the remainder.
                std::strcpy(m->prev_link, "000000101");
                std::strcpy(m->next_link, "000000111");
                Put(&m->reply, "0005Smith");
            },
            "YN" + T("BIB01", 20) + T("", 30) + N(0, 6) + "L" + T("AUT", 5) + T("smith", 2000) +
                T("", 500) + N(2, 2) + N(8, 2) + T("", 2000) + N(10, 4) + T("000000101", 2000) +
                T("000000111", 2000) + "K" + "000004" + "000000" + "0005Smith",
            [](C1020Message *m) {
                EXPECT_EQ(m->no_acc, 10);
                // On its way back the text 000004 becomes a number again for the front end.
                EXPECT_EQ(m->key_set, 4);
                EXPECT_STREQ(m->next_link, "000000111");
                EXPECT_EQ(Text(m->reply), "0005Smith");
            }),
        Row<C1021Message>(
            "C1021", Flagged(IFC_GetC1021, IFC_PutC1021, IFC_DispC1021, IFC_IniC1021),
            [](C1021Message *m) {
                m->set_number = 4;
                // Three codes of 5 characters are sent by position; the unused third goes out as 5
                // blanks, which keeps sequence at its offset.
                std::strcpy(m->sort_code[0], "01");
                std::strcpy(m->sort_code[1], "02");
                std::strcpy(m->sequence, "A");
            },
            N(4, 6) + T("01", 5) + T("02", 5) + T("", 5) + "A",
            [](C1021Message *m) {
                EXPECT_EQ(m->set_number, 4);
                EXPECT_STREQ(m->sort_code[1], "02");
                EXPECT_STREQ(m->sequence, "A");
            },
            nullptr, "", // the reply is the header alone
            [](C1021Message *m) { EXPECT_EQ(m->set_number, 0); }),
        Row<C1022Message>(
            "C1022", Plain(IFC_GetC1022, IFC_PutC1022, IFC_DispC1022, IFC_IniC1022), nullptr,
            N(4711, 9) + std::string(106, ' ') + N(0, 6) + N(0, 6),
            [](C1022Message *m) { EXPECT_EQ(m->doc_number, 4711); },
            [](C1022Message *m) {
                // The unset fields still take their full width, including 20000 blanks, three
                // 9-digit numbers and one of 3 digits. The data area can start only after all of
                // them.
                m->line_number = m->start = 1;
                m->total_no_lines = 55;
                m->no_lines = 40;
                Put(&m->data, "0008item0001");
            },
            N(4711, 9) + T("", 5) + " " + T("", 100) + N(1, 6) + N(1, 6) + N(0, 4) + N(40, 6) +
                N(55, 6) + std::string(20000, ' ') + z9 + z9 + z9 + N(0, 3) + "0008item0001",
            nullptr),
        Row<C1030Message>(
            "C1030", Flagged(IFC_GetC1030, IFC_PutC1030, IFC_DispC1030, IFC_IniC1030),
            [](C1030Message *m) {
                m->set_number = 3;
                // Text, not a number: 25 is padded with blanks to 100 characters. The line number
                // found for it comes back as 6 digits in the reply.
                std::strcpy(m->find_string, "25");
            },
            // A front end's six further digits, which the server does not read.
            N(3, 6) + T("25", 100) + N(0, 6) + N(0, 6), nullptr,
            [](C1030Message *m) { m->line_number = 25; }, N(3, 6) + T("25", 100) + N(25, 6),
            [](C1030Message *m) { EXPECT_EQ(m->line_number, 25); }, 0, 6),
    };
    // Guards against a row being lost or added unnoticed; a new code needs this count raised.
    EXPECT_EQ(rows.size(), 16u);
    for (const Golden &g : rows) {
        // Names the code in the output of a failing check, since the rows run through the same
        // loop.
        SCOPED_TRACE(g.code);
        g.run();
    }
}

// Slot blocks: zero slots anywhere are dropped, and the reply carries the block as zeros.
TEST(SearchCodecs, SlotBlocksDropZeroSlotsAndComeBackAsZeros) {
    // Slot values as they stand on the wire, and the ids expected in the list after the read. For
    // 0, 17, 0, 42 the list is 17, 42: order is kept and gaps close.
    struct Case {
        std::vector<int32_t> slots;
        std::vector<int32_t> want;
    } cases[] = {
        {{0, 17, 0, 42}, {17, 42}},
        {{}, {}},
        {{5}, {5}},
    };
    for (const Case &c : cases) {
        std::string block5, block11;
        for (int32_t v : c.slots) {
            // The same values serve both codes, in 9 digits for C1005 and 6 digits for C1011.
            block5 += N(v, 9);
            block11 += N(v, 6);
        }
        // Zeros fill the block to its fixed size. With four slots, 36 digits are set and 35964 are
        // added; with none, the block is all zeros.
        block5 += std::string(36000 - block5.size(), '0');
        block11 += std::string(900 - block11.size(), '0');

        auto ops5 = Flagged(IFC_GetC1005, IFC_PutC1005, IFC_DispC1005, IFC_IniC1005);
        auto m5 = std::make_unique<C1005Message>();
        IFC_IniC1005(m5.get());
        // The document count is 2 in all three cases although the lists expected hold 2, 0 and 1
        // ids, so the list must come from the slots and not from this number.
        std::string req5 = HeaderWire("C1005") + T("BIB01", 20) + T("", 20) + N(0, 6) + N(0, 2) +
                           N(2, 6) + block5 + Rep(N(0, 7), 4);
        int32_t left = 0;
        EXPECT_EQ(Read(ops5, req5, m5.get(), 0, left), 0);
        EXPECT_EQ(Ids(m5->doc_numbers), c.want);
        std::string reply5 = Write(ops5, m5.get(), 0);
        // Offset 54 is where the block starts after the 2255-byte header. Even ids that were just
        // read are not echoed to the front end.
        EXPECT_EQ(reply5.substr(2255 + 54, 36000), std::string(36000, '0'));
        EXPECT_EQ(m5->doc_numbers.ids, nullptr); // released by the write

        auto ops11 = Flagged(IFC_GetC1011, IFC_PutC1011, IFC_DispC1011, IFC_IniC1011);
        auto m11 = std::make_unique<C1011Message>();
        IFC_IniC1011(m11.get());
        // The 36 blanks cover a 30-character text and a 6-digit number. The body stops after the
        // 500-character query, so the fields behind it are absent.
        std::string req11 = HeaderWire("C1011") + T("BIB01", 20) + std::string(36, ' ') + N(10, 3) +
                            block11 + "L" + T("SET = 2", 500);
        EXPECT_EQ(Read(ops11, req11, m11.get(), 0, left), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(Ids(m11->setnumbers), c.want);
        EXPECT_STREQ(m11->query, "SET = 2");
        EXPECT_STREQ(m11->query_long, ""); // past the end: empty
        std::string reply11 = Write(ops11, m11.get(), 0);
        // The number that arrived as 6 blanks goes back as 000000, while the text stays blank.
        EXPECT_EQ(reply11.substr(2255 + 20, 36), std::string(30, ' ') + "000000");
        // The block follows 20+30+6+3 = 59 bytes of fixed fields.
        EXPECT_EQ(reply11.substr(2255 + 59, 900), std::string(900, '0'));
        EXPECT_EQ(m11->setnumbers.ids, nullptr);
    }
}

// A list that cannot be allocated ends the read with -551 and nothing further is read.
TEST(SearchCodecs, ListThatCannotBeAllocatedGives551) {
    auto ops5 = Flagged(IFC_GetC1005, IFC_PutC1005, IFC_DispC1005, IFC_IniC1005);
    auto ops11 = Flagged(IFC_GetC1011, IFC_PutC1011, IFC_DispC1011, IFC_IniC1011);
    auto ops13 = Flagged(IFC_GetC1013, IFC_PutC1013, IFC_DispC1013, IFC_IniC1013);
    std::string hdr = HeaderWire("C1005");
    // The header is 255 bytes of fields and 2000 of message text. Were the text to need memory,
    // the forced failure could strike there instead of in the list. The three bodies below share
    // this header.
    hdr.replace(255, 2000, std::string(2000, ' ')); // no message text: the header allocates nothing
    int32_t left = 0;

    auto m5 = std::make_unique<C1005Message>();
    IFC_IniC1005(m5.get());
    // The numbers behind the block are non-zero, so a read that went on after the failure would
    // show in line_number.
    std::string req5 = hdr + T("B", 20) + T("", 20) + N(0, 6) + N(0, 2) + N(0, 6) +
                       std::string(36000, '0') + N(3, 7) + N(1, 7) + N(5, 7) + N(9, 7) + "q";
    // Armed just before the read and set back to 0 right after it, so that other allocations in
    // the test are not affected.
    MEM_TestFailAlloc(1);
    EXPECT_EQ(Read(ops5, req5, m5.get(), 0, left), -551);
    MEM_TestFailAlloc(0);
    // The wire holds 3 here; 0 shows that the read stopped before the number.
    EXPECT_EQ(m5->line_number, 0);
    // The block itself is still unread: 36000 digits, 28 digits of numbers and the one character
    // of query make 36029. The list is thus allocated before the block is consumed, even when all
    // its slots are zero.
    EXPECT_EQ(left, static_cast<int32_t>(36000 + 4 * 7 + 1));

    auto m11 = std::make_unique<C1011Message>();
    IFC_IniC1011(m11.get());
    std::string req11 = hdr + T("B", 20) + std::string(36, ' ') + N(1, 3) + N(7, 6) +
                        std::string(894, '0') + "L" + T("WRD=x", 500);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(Read(ops11, req11, m11.get(), 0, left), -551);
    MEM_TestFailAlloc(0);
    // The query stands after the block, so it must keep its cleared value.
    EXPECT_STREQ(m11->query, "");

    auto m13 = std::make_unique<C1013Message>();
    IFC_IniC1013(m13.get());
    std::string req13 = hdr + N(1, 2) + std::string(200, ' ') + N(0, 6) + N(1, 4) + N(5, 9) +
                        std::string(36000 - 9, '0') + "002";
    MEM_TestFailAlloc(1);
    EXPECT_EQ(Read(ops13, req13, m13.get(), 0, left), -551);
    MEM_TestFailAlloc(0);
    // Same rule for C1013: the format that follows the block is not reached.
    EXPECT_STREQ(m13->format_number, "");
    // A read that failed still leaves a message to be released in the ordinary way.
    Release(ops5, m5.get());
    Release(ops11, m11.get());
    Release(ops13, m13.get());
}

// Counts beyond 4000: C1010 cuts its list, C1013 its count, and the C1013 block stays 36000.
TEST(SearchCodecs, RecordCountsAreCutTo4000) {
    auto ops10 = Flagged(IFC_GetC1010, IFC_PutC1010, IFC_DispC1010, IFC_IniC1010);
    auto m10 = std::make_unique<C1010Message>();
    IFC_IniC1010(m10.get());
    for (int32_t i = 1; i <= 5000; ++i)
        LST_Put(&m10->doc_numbers, i);
    std::string reply = Write(ops10, m10.get(), 0);
    // The fixed part is 6+6+20+6 = 38 bytes, then 4000 ids of 9 digits follow, although the list
    // holds 5000.
    EXPECT_EQ(reply.size(), 2255u + 38 + 4000 * 9);
    EXPECT_EQ(reply.substr(2255 + 32, 6), "004000");
    // Ids run from 1 upwards, so a last id of 4000 shows that the tail is cut and not the start.
    EXPECT_EQ(reply.substr(reply.size() - 9), N(4000, 9));
    EXPECT_EQ(m10->doc_numbers.ids, nullptr);

    // number_of_docs 0: no numbers follow, whatever the message holds after it.
    std::string req = HeaderWire("C1010") + N(1, 6) + N(0, 6) + T("", 20) + N(0, 6) + N(77, 9);
    int32_t left = 0;
    // The message is used again after a write, so it is cleared first; the write has already freed
    // its list.
    IFC_IniC1010(m10.get());
    EXPECT_EQ(Read(ops10, req, m10.get(), 0, left), 0);
    EXPECT_TRUE(Ids(m10->doc_numbers).empty());
    // A count larger than the message reads what is there.
    req = HeaderWire("C1010") + N(1, 6) + N(0, 6) + T("", 20) + N(999999, 6) + N(77, 9) + "12";
    EXPECT_EQ(Read(ops10, req, m10.get(), 0, left), 0);
    EXPECT_EQ(Ids(m10->doc_numbers), std::vector<int32_t>{77});
    Release(ops10, m10.get());

    auto ops13 = Flagged(IFC_GetC1013, IFC_PutC1013, IFC_DispC1013, IFC_IniC1013);
    struct Case {
        int32_t number_docs, set_number;
        const char *count;
        // Expected count on the wire, and the ids the server should then hold. 4500 is cut to
        // 4000; 0 and -3 both give 0000.
        size_t read;
    } cases[] = {{4500, 0, "4000", 4000}, {0, 12, "0000", 0}, {-3, 0, "0000", 0}};
    for (const Case &c : cases) {
        auto fe = std::make_unique<C1013Message>();
        IFC_IniC1013(fe.get());
        FillHeader(&fe->header, "C1013");
        fe->number_docs = c.number_docs;
        fe->set_number = c.set_number;
        // The list always holds 4500 ids, so in the cases with no documents only number_docs can
        // keep them off the wire.
        for (int32_t i = 1; i <= 4500; ++i)
            LST_Put(&fe->doc_number, i);
        std::string w = Write(ops13, fe.get(), 1);
        // The size is the same for every case: the block has its full 36000 digits whether 4000
        // ids or none are sent.
        ASSERT_EQ(w.size(), 2255u + 2 + 200 + 6 + 4 + 36000 + 3 + 1 + 100 + 200);
        // The count sits behind the 2-digit print id, 200 characters and the 6-digit set number,
        // at 208; the block starts at 212.
        EXPECT_EQ(w.substr(2255 + 208, 4), c.count);
        if (c.read == 0) {
            EXPECT_EQ(w.substr(2255 + 212, 36000), std::string(36000, '0'));
        }

        auto srv = std::make_unique<C1013Message>();
        IFC_IniC1013(srv.get());
        EXPECT_EQ(Read(ops13, w, srv.get(), 0, left), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(srv->doc_number.count, c.read);
        // A set number of 12 with no documents must pass unchanged, so an empty list does not
        // disturb the field in front of it.
        EXPECT_EQ(srv->set_number, c.set_number);
        if (c.read > 0) {
            // Index 3999 is the last slot of the block and holds the 4000th id put in.
            EXPECT_EQ(srv->doc_number.ids[3999], 4000);
        }
        Release(ops13, srv.get());
    }
    // A server read of a count above 4000 treats it as 4000 and still passes the whole block.
    std::string req13 = HeaderWire("C1013") + N(1, 2) + std::string(200, ' ') + N(0, 6) +
                        N(4500, 4) + Rep(N(8, 9), 4000) + "002" + "W";
    auto srv = std::make_unique<C1013Message>();
    IFC_IniC1013(srv.get());
    EXPECT_EQ(Read(ops13, req13, srv.get(), 0, left), 0);
    EXPECT_EQ(srv->number_docs, 4000);
    EXPECT_EQ(srv->doc_number.count, 4000u);
    // Finding W proves the position after the block. Skipping 4500 times 9 digits would have gone
    // 4500 bytes too far, past the end of this message.
    EXPECT_STREQ(srv->print_mode, "W");
    Release(ops13, srv.get());
}

// Front-end reads of a data area stop at 49999 characters; C1016 reads the flat record only
// without a record number; short requests read empty and zero.
TEST(SearchCodecs, CutOffsAndShortMessages) {
    auto ops1 = Flagged(IFC_GetC1001, IFC_PutC1001, IFC_DispC1001, IFC_IniC1001);
    auto m1 = std::make_unique<C1001Message>();
    IFC_IniC1001(m1.get());
    // 49999 characters fill the data area to its limit, and five more follow to show what happens
    // to the excess.
    std::string reply = HeaderWire("C1001") + N(1, 9) + "001" + N(1, 6) + N(40, 4) + N(2, 6) +
                        std::string(49999, 'a') + "bcdef";
    int32_t left = 0;
    EXPECT_EQ(Read(ops1, reply, m1.get(), 1, left), 0);
    EXPECT_EQ(m1->fulldsp.length, 49999u);
    // The read succeeds, and the five characters over the limit stay unread instead of causing an
    // error.
    EXPECT_EQ(left, 5);
    Release(ops1, m1.get());

    auto ops16 = Plain(IFC_GetC1016, IFC_PutC1016, IFC_DispC1016, IFC_IniC1016);
    struct Case {
        // 501 blanks stand for the one-character locate_alpha and a 500-character request text.
        // The flat record then begins with its own 9-digit number, 4 digits and 6 digits, and ends
        // with the data.
        std::string body;
        int32_t doc_number;
        int32_t record_number;
        std::string data;
    } cases[] = {
        {N(0, 9) + T("XYZ01", 20) + std::string(501, ' ') + N(4711, 9) + N(2, 4) + N(10, 6) +
             "0005aa0001",
         0, 4711, "0005aa0001"},
        {N(12, 9) + T("XYZ01", 20) + std::string(501, ' ') + N(4711, 9) + N(2, 4) + N(10, 6) +
             "0005aa0001",
         12, 0, ""},
        {N(0, 9) + T("XYZ01", 20) + std::string(300, ' '), 0, 0, ""},
    };
    for (const Case &c : cases) {
        auto m = std::make_unique<C1016Message>();
        IFC_IniC1016(m.get());
        EXPECT_EQ(Read(ops16, HeaderWire("C1016") + c.body, m.get(), 0, left), 0);
        EXPECT_EQ(m->doc_number, c.doc_number);
        EXPECT_STREQ(m->locate_base, "XYZ01");
        // With 12 as the outer document number the record bytes are present but ignored, so 0 is
        // expected. With 0 outside, 4711 is taken from the record; when the body ends early there
        // is nothing to take.
        EXPECT_EQ(m->record.doc_number, c.record_number);
        EXPECT_EQ(Text(m->record.doc_data), c.data);
        Release(ops16, m.get());
    }

    // Requests that end inside the header or inside a field.
    auto ops20 = Flagged(IFC_GetC1020, IFC_PutC1020, IFC_DispC1020, IFC_IniC1020);
    std::string full = HeaderWire("C1020") + "YN" + T("BIB01", 20) + T("ENG", 30) + N(123, 6);
    // The cuts fall inside the header, exactly at its end, 8 characters into base, and 3 digits
    // into set, which starts at 2+20+30 = 52.
    for (size_t cut : {size_t{100}, size_t{2255}, size_t{2255 + 10}, size_t{2255 + 55}}) {
        auto m = std::make_unique<C1020Message>();
        IFC_IniC1020(m.get());
        // A short request is not an error: the read returns 0, uses up what there is and leaves
        // the other fields cleared.
        EXPECT_EQ(Read(ops20, full.substr(0, cut), m.get(), 0, left), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(m->set, 0) << cut; // fewer than 6 digits left: 0
        EXPECT_STREQ(m->req_text, "");
        if (cut == 2255 + 10) {
            // Only 8 of the 20 characters arrived; they hold the whole name and 3 blanks, and the
            // blanks are dropped.
            EXPECT_STREQ(m->base, "BIB01");
        }
        Release(ops20, m.get());
    }

    // Traces: C1004 prints the header only, C1010 the list's size.
    auto m4 = std::make_unique<C1004Message>();
    IFC_IniC1004(m4.get());
    // A marker that can reach the trace only if the body fields are printed.
    std::strcpy(m4->base, "SHOWN?");
    std::string t4 = Trace([&] { IFC_DispC1004(m4.get()); });
    EXPECT_EQ(t4.find("SHOWN?"), std::string::npos);
    EXPECT_NE(t4.find("message_text ......."), std::string::npos);
    MEM_DataFree(&m4->reply);
    auto m10 = std::make_unique<C1010Message>();
    // The clear frees whatever list it finds, so it must not be given a message with an
    // indeterminate list pointer.
    IFC_IniC1010(m10.get());
    LST_Put(&m10->doc_numbers, 5);
    std::string t10 = Trace([&] { IFC_DispC1010(m10.get()); });
    // The 1 is the number of ids, not the id 5 that was put in. The line break in the search text
    // keeps 10 or 15 from matching.
    EXPECT_NE(t10.find("doc_numbers ........1\n"), std::string::npos) << t10;
    IFC_IniC1010(m10.get()); // the clear releases a list left from earlier use
    EXPECT_EQ(m10->doc_numbers.ids, nullptr);
    // C1012 prints the slots up to the first zero.
    auto m12 = std::make_unique<C1012Message>();
    IFC_IniC1012(m12.get());
    m12->req_acc_seq[0] = 11;
    m12->req_acc_seq[1] = 12;
    m12->req_acc_seq[3] = 13;
    std::string t12 = Trace([&] { IFC_DispC1012(m12.get()); });
    // request_text must follow slot 1 directly. The 13 at index 3 is therefore missing from the
    // trace, although the codec does send that slot.
    EXPECT_NE(t12.find("  req_acc_seq[ 1] ..12\nrequest_text ......."), std::string::npos) << t12;
    EXPECT_EQ(t12.find("req_acc_seq[ 2]"), std::string::npos);
}
