// Flat-record part and consortium message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "server/codecs/message_parts.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

// The write turns the record into three numbers and the untrimmed text: 123 in 9 digits, 1 in 4,
// the length 17 in 6, then the 17 characters with their trailing blanks. Z00_Put also releases the
// text, so doc_data.data is null afterwards and the record needs a new text before another write.
TEST(Z00Record, WriteReadAndShortData) {
    Z00Record z{};
    Z00_Ini(&z, 45000);
    EXPECT_EQ(z.doc_data.size, 45000u);
    const std::string flat = "0012245  a text  ";
    z.doc_number = 123;
    z.doc_nr_lines = 1;
    // doc_dlen does two jobs: it tells MEM_DataMove how many bytes to take, and it travels as the
    // 6-digit length ahead of the text, so it has to be set first.
    z.doc_dlen = static_cast<int32_t>(flat.size());
    MEM_DataMove(&z.doc_data, z.doc_dlen, flat.data());
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    Z00_Put(n, p, &z);
    EXPECT_EQ(w.text(n), N(123, 9) + N(1, 4) + N(17, 6) + flat);
    EXPECT_EQ(z.doc_data.data, nullptr);

    // Two limits apply to the text read. With doc_dlen 17 and 21 bytes left, 17 are taken and NEXT
    // stays for the next part; with doc_dlen 30 and 7 bytes left, those 7 are the text and the
    // read still returns 0.
    struct Case {
        std::string wire;
        std::string text; // doc_data after the read, blanks kept
        int32_t left;
    } cases[] = {
        {w.text(n) + "NEXT", flat, 4},
        {N(5, 9) + N(0, 4) + N(0, 6) + "REST", "", 4},            // doc_dlen 0: no text
        {N(5, 9) + N(2, 4) + N(30, 6) + "short  ", "short  ", 0}, // only what remains
    };
    for (const Case &c : cases) {
        Z00Record r{};
        // Size 0 gives the record no room of its own, so the text that comes back has to be stored
        // by Z00_Get, with one byte more than its length for the terminator.
        Z00_Ini(&r, 0);
        std::string wire = c.wire;
        int32_t left = static_cast<int32_t>(wire.size());
        char *q = wire.data();
        EXPECT_EQ(Z00_Get(left, q, &r), 0);
        EXPECT_EQ(left, c.left) << c.wire;
        EXPECT_EQ(std::string(r.doc_data.data ? r.doc_data.data : "", r.doc_data.length), c.text);
        if (r.doc_data.data) {
            EXPECT_EQ(r.doc_data.data[r.doc_data.length], '\0');
        }
        testing::internal::CaptureStdout();
        Z00_Disp(&r);
        std::string trace = testing::internal::GetCapturedStdout();
        if (c.text.empty()) {
            EXPECT_NE(trace.find("doc_number..........5\ndoc_nr_lines........0\n"
                                 "doc_dlen............0\n"),
                      std::string::npos)
                << trace;
            EXPECT_EQ(trace.find("doc_data"), std::string::npos);
        }
        MEM_DataFree(&r.doc_data);
    }
}

// The line adds up as 16 + 2 + 5 + 1 + 5 + 1 + 9 + 6 + 1 + 3 + 20 = 69 characters. The remote
// library stands before the kind letter and the local one after it. IFC_GetZ105 assigns these two
// places the other way round, as the next test shows.
TEST(Z105Message, WrittenFormOf69) {
    Z105Message m;
    IFC_IniZ105(&m);
    EXPECT_EQ(m.msg_type, Z105_OTHER);
    std::strcpy(m.timestamp, "20261221083000");
    m.no_try = 1;
    std::strcpy(m.remote_library, "REM01");
    std::strcpy(m.local_library, "LOC01");
    m.msg_type = Z105_ITEM;
    m.local_titidn = 4711;
    m.local_itmseq = 12;
    std::strcpy(m.vemba_idn, "VID-1");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutZ105(n, p, &m);
    std::string gold = T("20261221083000", 16) + "01" + "REM01" + "5" + "LOC01" + ":" + N(4711, 9) +
                       N(12, 6) + " " + "$$a" + T("VID-1", 20);
    // This check ends the test on a wrong length, because the position checks below index into the
    // line.
    ASSERT_EQ(n, 69);
    EXPECT_EQ(w.text(n), gold);
    EXPECT_EQ(w.text(n)[23], '5'); // position 24 of the line

    // Both kinds are written with a blank for the letter, so Z105_KIND4 cannot be told apart on
    // reading and comes back as Z105_OTHER. The reader takes the 30 leading characters and leaves
    // the other 39.
    for (int32_t kind : {Z105_KIND4, Z105_OTHER}) {
        m.msg_type = kind;
        n = 0;
        p = w.begin();
        IFC_PutZ105(n, p, &m);
        EXPECT_EQ(w.text(n)[23], ' ');
        Z105Message back;
        IFC_IniZ105(&back);
        int32_t left = n;
        char *q = w.begin();
        IFC_GetZ105(left, q, &back);
        EXPECT_EQ(back.msg_type, Z105_OTHER);
        EXPECT_EQ(left, 69 - 30);
    }
}

TEST(Z105Message, ReadFormsByLetter) {
    const std::string head = T("20261221083000", 16) + "03" + "LOC01";
    const std::string mid = "REM01:";
    // The letter decides how much is read after the 30 leading characters. For '1' it is 9 + 1 + 5
    // + 4 + 20 = 39, giving 69; for 'f' 51, giving 81; for 'g' 64, giving 94. The 'x' runs are
    // skipped columns. Letter '5' consumes nothing more, so its 400 is left unread and vemba_sysno
    // stays 0.
    struct Case {
        char letter;
        std::string rest;
        int32_t kind;
        int consumed;
        int32_t sysno, sysno2;
        const char *group, *idn, *idn2;
    } cases[] = {
        {'1', N(100, 9) + "x" + "GRP01" + "xxxx" + T("ID-ONE", 20), Z105_TITLE, 69, 100, 0, "GRP01",
         "ID-ONE", ""},
        {'f', N(200, 9) + std::string(13, 'x') + "GRP02" + "xxxx" + T("ID-TWO", 20), Z105_GROUP, 81,
         200, 0, "GRP02", "ID-TWO", ""},
        {'g', N(300, 9) + "xxxx" + T("ID-A", 17) + "xxxx" + N(301, 9) + "xxxx" + T("ID-B", 17),
         Z105_MERGE, 94, 300, 301, "", "ID-A", "ID-B"},
        {'5', N(400, 9) + "whatever", Z105_ITEM, 30, 0, 0, "", "", ""},
        {'2', "", Z105_HOLDING, 30, 0, 0, "", "", ""},
        {'?', "", Z105_OTHER, 30, 0, 0, "", "", ""},
    };
    for (const Case &c : cases) {
        std::string wire = head + c.letter + mid + c.rest;
        Z105Message m;
        IFC_IniZ105(&m);
        int32_t left = static_cast<int32_t>(wire.size());
        char *p = wire.data();
        IFC_GetZ105(left, p, &m);
        EXPECT_EQ(m.msg_type, c.kind) << c.letter;
        EXPECT_EQ(static_cast<int>(wire.size()) - left, c.consumed) << c.letter;
        EXPECT_STREQ(m.local_library, "LOC01");
        EXPECT_STREQ(m.remote_library, "REM01");
        EXPECT_EQ(m.no_try, 3);
        EXPECT_EQ(m.vemba_sysno, c.sysno) << c.letter;
        EXPECT_EQ(m.vemba_sysno2, c.sysno2) << c.letter;
        EXPECT_STREQ(m.rec_group, c.group) << c.letter;
        EXPECT_STREQ(m.vemba_idn, c.idn) << c.letter;
        EXPECT_STREQ(m.vemba_idn2, c.idn2) << c.letter;
    }

    // A message that ends early reads empty and 0 past its end.
    std::string shortWire = head + "1" + "RE";
    // The wire has 26 characters: 23 of head, the letter and two of the library's five.
    Z105Message m;
    IFC_IniZ105(&m);
    int32_t left = static_cast<int32_t>(shortWire.size());
    char *p = shortWire.data();
    IFC_GetZ105(left, p, &m);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(m.remote_library, "RE");
    EXPECT_EQ(m.vemba_sysno, 0);
    EXPECT_STREQ(m.vemba_idn, "");

    testing::internal::CaptureStdout();
    IFC_DispZ105(&m);
    std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("msg_type ...........1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("remote_library .....RE\n"), std::string::npos) << trace;
}
