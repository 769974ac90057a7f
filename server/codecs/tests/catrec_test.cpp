// Cataloguing record codecs: golden request and reply bodies of every code, written by each
// side and read back by the other, plus the command marker, flat-record and trace cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/catrec.h"
#include "server/codecs/tests/codec_support.h"

#include "server/codecs/tests/golden_rows.h"

// A flat-record part: number 9, lines 4, data length 6, then the data.
std::string Flat(int32_t doc, int32_t lines, const std::string &data) {
    return N(doc, 9) + N(lines, 4) + N(static_cast<long>(data.size()), 6) + data;
}

void SetFlat(Z00Record *z, int32_t doc, int32_t lines, const std::string &data) {
    z->doc_number = doc;
    z->doc_nr_lines = lines;
    z->doc_dlen = static_cast<int32_t>(data.size());
    Put(&z->doc_data, data);
}

TEST(CatrecCodecs, GoldenRoundTripOfEveryCode) {
    const std::string rec = "0010245  $aTitle0008100  $aMe";
    std::vector<Golden> rows = {
        Row<C0201Message>(
            "C0201", Plain(IFC_GetC0201, IFC_PutC0201, IFC_DispC0201, IFC_IniC0201), nullptr,
            T("", 100) + T("", 255), nullptr,
            [](C0201Message *m) {
                std::strcpy(m->filename_date, "# 2026-12-01 cataloguing table");
                std::strcpy(m->filename, "/srv/tab/tab00.utf");
            },
            T("# 2026-12-01 cataloguing table", 100) + T("/srv/tab/tab00.utf", 255), nullptr),
        Row<C0202Message>(
            "C0202", Flagged(IFC_GetC0202, IFC_PutC0202, IFC_DispC0202, IFC_IniC0202),
            [](C0202Message *m) {
                m->doc_number = 4711;
                std::strcpy(m->bar_text, "status");
            },
            N(4711, 9) + "   " + T("status", 200) + std::string(200, ' '),
            [](C0202Message *m) { EXPECT_STREQ(m->bar_text, "status"); },
            [rec](C0202Message *m) {
                std::strcpy(m->lock_status, "N");
                std::strcpy(m->level_status, "N");
                std::strcpy(m->own_status, "N");
                SetFlat(&m->record, 4711, 2, rec);
            },
            N(4711, 9) + "NNN" + T("status", 200) + std::string(200, ' ') + Flat(4711, 2, rec),
            [rec](C0202Message *m) {
                EXPECT_STREQ(m->own_status, "N");
                EXPECT_EQ(m->record.doc_number, 4711);
                EXPECT_EQ(m->record.doc_nr_lines, 2);
                EXPECT_EQ(Text(m->record.doc_data), rec);
            },
            0, 200), // the trailing 200 blanks of the request need no reading
        Row<C0203Message>(
            "C0203", Plain(IFC_GetC0203, IFC_PutC0203, IFC_DispC0203, IFC_IniC0203), nullptr,
            T("FULL", 20) + std::string(2882, 'x') + N(3, 6) + std::string(406, 'y') +
                Flat(4711, 2, rec),
            [rec](C0203Message *m) {
                EXPECT_STREQ(m->check_type, "FULL");
                EXPECT_STREQ(m->buf_error, ""); // read past
                EXPECT_EQ(m->rec_doc_pos, 3);
                EXPECT_EQ(Text(m->record.doc_data), rec);
            },
            [](C0203Message *m) {
                std::memset(m->buf_error, '0', 162);
                std::memcpy(m->buf_error, "01", 2);
                std::strcpy(m->fix_library, "ABC50");
                std::strcpy(m->last_cat_status, "A");
                m->record.doc_number = 4712;
            },
            T("FULL", 20) + "01" + std::string(160, '0') + T("", 2000) + T("", 720) + N(3, 6) +
                "ABC50" + "A" + T("", 200) + std::string(200, ' ') + Flat(4712, 2, rec),
            nullptr),
        Row<C0204Message>(
            "C0204", Plain(IFC_GetC0204, IFC_PutC0204, IFC_DispC0204, IFC_IniC0204), nullptr,
            N(3, 2) + std::string(200, ' ') + T("PRINT", 5) + "001" + "," + T("SAVE", 96) +
                N(4711, 9),
            [](C0204Message *m) {
                EXPECT_STREQ(m->print_type, "PRINT");
                EXPECT_STREQ(m->format_number, "001");
                EXPECT_STREQ(m->exec_command, "SAVE");
                EXPECT_EQ(m->doc_number, 4711);
            },
            [](C0204Message *m) { std::strcpy(m->prtfile, "/srv/print/r-1.prt"); },
            N(3, 2) + T("/srv/print/r-1.prt", 100), nullptr),
        Row<C0205Message>(
            "C0205", Plain(IFC_GetC0205, IFC_PutC0205, IFC_DispC0205, IFC_IniC0205), nullptr,
            T("CL1", 5) + N(123, 9), [](C0205Message *m) { EXPECT_EQ(m->sequence, 123); },
            [](C0205Message *m) {
                std::strcpy(m->reply_code, "AUT");
                std::strcpy(m->reply_text, "Smith, John");
            },
            T("CL1", 5) + N(123, 9) + T("AUT", 5) + T("Smith, John", 2000), nullptr),
        Row<C0207Message>(
            "C0207", Plain(IFC_GetC0207, IFC_PutC0207, IFC_DispC0207, IFC_IniC0207), nullptr,
            N(4711, 9), nullptr,
            [](C0207Message *m) {
                std::strcpy(m->hol_library, "A-HOL");
                std::strcpy(m->bib_library, "A-BIB");
                std::strcpy(m->select_current, "N");
            },
            N(4711, 9) + "A-HOL" + std::string(2495, ' ') + "A-BIB" + N(4711, 9) + "N", nullptr),
        Row<C0208Message>(
            "C0208", Plain(IFC_GetC0208, IFC_PutC0208, IFC_DispC0208, IFC_IniC0208), nullptr,
            std::string(20, ' ') + "F" + T("spare", 30) + N(5, 6) + "G" + T("AUT:X", 5) +
                T("smith", 2000) + T("two", 500) + N(2, 2) + N(8, 2) + T("", 2000) + N(0, 4) +
                T("", 2000) + T("", 2000),
            [](C0208Message *m) {
                EXPECT_STREQ(m->scan_index, "AUT:X");
                EXPECT_EQ(m->lines_after, 8);
            },
            [](C0208Message *m) {
                m->no_lines = 10;
                std::strcpy(m->first_entry, "000000101");
                std::strcpy(m->last_entry, "000000110");
                Put(&m->scan_lines, "0005Smith");
            },
            std::string(20, ' ') + "F" + T("spare", 30) + N(5, 6) + "G" + T("AUT:X", 5) +
                T("smith", 2000) + T("two", 500) + N(2, 2) + N(8, 2) + T("", 2000) + N(10, 4) +
                T("000000101", 2000) + T("000000110", 2000) + "0005Smith",
            nullptr),
        Row<C0209Message>(
            "C0209", Plain(IFC_GetC0209, IFC_PutC0209, IFC_DispC0209, IFC_IniC0209), nullptr,
            T("FULL", 20) + std::string(162, '0') + T("texts", 2000) + std::string(720, '0'),
            [](C0209Message *m) { EXPECT_STREQ(m->buf_error_rpl, "texts"); },
            [](C0209Message *m) { std::strcpy(m->mandatory, "N"); },
            T("FULL", 20) + std::string(162, '0') + T("texts", 2000) + std::string(720, '0') + "N" +
                N(0, 4), // an empty report ends after no_lines
            nullptr),
        Row<C0210Message>(
            "C0210", Plain(IFC_GetC0210, IFC_PutC0210, IFC_DispC0210, IFC_IniC0210), nullptr,
            N(345, 9) + T("ABC50", 5), nullptr,
            [](C0210Message *m) { m->acc_sequences[0] = m->acc_sequence; },
            N(345, 9) + "ABC50" + N(345, 9) + Rep(N(0, 9), 99), nullptr),
        Row<C0211Message>("C0211", Plain(IFC_GetC0211, IFC_PutC0211, IFC_DispC0211, IFC_IniC0211),
                          nullptr, T("245", 5) + T("echo me", 2000), nullptr, nullptr,
                          T("245", 5) + T("echo me", 2000), nullptr),
        Row<C0213Message>("C0213", Plain(IFC_GetC0213, IFC_PutC0213, IFC_DispC0213, IFC_IniC0213),
                          nullptr, T("UTF_TO_LATIN", 40) + T("tab/tab00.dat", 100), nullptr,
                          nullptr, T("UTF_TO_LATIN", 40) + T("tab/tab00.dat", 100), nullptr),
    };
    EXPECT_EQ(rows.size(), 11u);
    for (const Golden &g : rows) {
        SCOPED_TRACE(g.code);
        g.run();
    }
}

// C0204: the command counts only behind the marker ",".
TEST(CatrecCodecs, ExecCommandOnlyBehindComma) {
    auto ops = Plain(IFC_GetC0204, IFC_PutC0204, IFC_DispC0204, IFC_IniC0204);
    struct Case {
        std::string marker;
        std::string command;
        const char *want;
        int32_t doc;
    } cases[] = {
        {",", "lpr -P desk", "lpr -P desk", 4711},
        {";", "lpr -P desk", "", 4711},
        {" ", "SAVE", "", 4711},
        {",", "", "", 4711},
        {"", "", "", 0}, // the request ends before the marker
    };
    for (const Case &c : cases) {
        std::string req =
            HeaderWire("C0204") + N(1, 2) + std::string(200, ' ') + T("X", 5) + "001" + c.marker;
        if (!c.marker.empty()) req += T(c.command, 96) + N(c.doc, 9);
        auto m = std::make_unique<C0204Message>();
        IFC_IniC0204(m.get());
        std::strcpy(m->exec_command, "left over");
        int32_t left = 0;
        EXPECT_EQ(Read(ops, req, m.get(), 0, left), 0);
        EXPECT_EQ(left, 0);
        EXPECT_STREQ(m->exec_command, c.want) << c.marker;
        EXPECT_EQ(m->doc_number, c.doc);
        std::string trace = Trace([&] { IFC_DispC0204(m.get()); });
        EXPECT_NE(trace.find(std::string("exec_command .......") + c.want + "\n"),
                  std::string::npos)
            << trace;
    }
}

// The flat record: with and without the front-end flag, and a request that ends before it.
TEST(CatrecCodecs, FlatRecordPart) {
    auto ops2 = Flagged(IFC_GetC0202, IFC_PutC0202, IFC_DispC0202, IFC_IniC0202);
    auto m = std::make_unique<C0202Message>();
    IFC_IniC0202(m.get());
    EXPECT_EQ(m->record.doc_data.size, 45000u);
    SetFlat(&m->record, 7, 1, "0005ab");
    std::string fe = Write(ops2, m.get(), 1);
    EXPECT_EQ(fe.size(), 2255u + 9 + 3 + 200 + 200); // ends after the 200 blanks
    EXPECT_EQ(m->record.doc_data.data, nullptr);     // released all the same
    IFC_IniC0202(m.get());
    SetFlat(&m->record, 7, 1, "0005ab");
    std::string srv = Write(ops2, m.get(), 0);
    EXPECT_EQ(srv.substr(2255 + 412), Flat(7, 1, "0005ab"));

    auto ops3 = Plain(IFC_GetC0203, IFC_PutC0203, IFC_DispC0203, IFC_IniC0203);
    std::string whole = HeaderWire("C0203") + T("FULL", 20) + std::string(2882, ' ') + N(3, 6) +
                        std::string(406, ' ') + Flat(99, 1, "0005ab");
    struct Case {
        size_t cut;
        int32_t doc;
        std::string data;
    } cases[] = {
        {whole.size(), 99, "0005ab"},  {2255 + 20 + 2882 + 6 + 406, 0, ""}, // ends before the part
        {whole.size() - 6, 99, ""},    // ends before the part's data
        {whole.size() - 3, 99, "000"}, // the data cut short
        {2255 + 100, 0, ""},
    };
    for (const Case &c : cases) {
        auto r = std::make_unique<C0203Message>();
        IFC_IniC0203(r.get());
        int32_t left = 0;
        EXPECT_EQ(Read(ops3, whole.substr(0, c.cut), r.get(), 0, left), 0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(r->record.doc_number, c.doc) << c.cut;
        EXPECT_EQ(Text(r->record.doc_data), c.data) << c.cut;
        Release(ops3, r.get());
    }
}

// The traces of C0208 and C0209 show their chosen fields; C0209 adds the report's allocated size.
TEST(CatrecCodecs, Traces) {
    auto m8 = std::make_unique<C0208Message>();
    IFC_IniC0208(m8.get());
    std::strcpy(m8->scan_text, "NOT-IN-TRACE");
    std::string t8 = Trace([&] { IFC_DispC0208(m8.get()); });
    EXPECT_EQ(t8.find("NOT-IN-TRACE"), std::string::npos);
    MEM_DataFree(&m8->scan_lines);

    auto m9 = std::make_unique<C0209Message>();
    IFC_IniC0209(m9.get());
    std::strcpy(m9->mandatory, "Y");
    m9->no_lines = 1;
    Put(&m9->msgdata, "0010error line");
    std::string t9 = Trace([&] { IFC_DispC0209(m9.get()); });
    EXPECT_NE(t9.find("mandatory ..........Y\nno_lines ...........1\nmsgdata.maxl .......10000\n"
                      "msgdata.leng .......14\nmsgdata.data .......0010error line\n"),
              std::string::npos)
        << t9;
    MEM_DataFree(&m9->msgdata);
}
