// Start-up, login and server-file codecs: golden wire forms, read-back, trace and clear.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "server/codecs/gen/c01.h"
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

template <typename M> std::unique_ptr<M> Fresh() {
    return std::make_unique<M>();
}

std::string Trace(const std::function<void()> &print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(C0101, ReplyCarriesEveryEntryWhateverTheCounts) {
    auto m = Fresh<C0101Message>();
    IFC_IniC0101(m.get());
    FillHeader(&m->header, "C0101");
    std::strcpy(m->relation_type, "REL");
    m->number_relations = 1;
    std::strcpy(m->relation_library, "TIT01");
    std::strcpy(m->sub_library, "MAIN");
    m->date_display_style = 3;
    m->time_display_style = 1;
    m->no_languages = 3;
    std::strcpy(m->languages[0], "ENG");
    std::strcpy(m->languages[1], "GER");
    std::strcpy(m->languages[2], "FRE");
    m->no_months = 12;
    for (int i = 0; i < 12; ++i)
        std::snprintf(m->month_line[i], 51, "Month %d", i + 1);
    m->no_find_codes = 2;
    std::strcpy(m->find_code[0], "WRD");
    std::strcpy(m->find_code_text[0], "Words");
    std::strcpy(m->find_code[1], "TIT");
    std::strcpy(m->find_code_text[1], "Title");
    m->no_find_crs_codes = 1;
    std::strcpy(m->find_crs_code[0], "CRS");
    std::strcpy(m->find_crs_code_text[0], "Course");
    m->no_scan_codes = 1;
    std::strcpy(m->scan_code[0], "AUT");
    std::strcpy(m->scan_code_text[0], "Author");

    std::string body = T("REL", 3) + N(1, 3) + T("TIT01", 5) + std::string(2495, ' ') +
                       T("MAIN", 5) + N(3, 2) + N(1, 2) + N(3, 2) + T("ENG", 3) + T("GER", 3) +
                       T("FRE", 3) + std::string(7 * 3, ' ') + N(12, 3);
    for (int i = 0; i < 12; ++i)
        body += T("Month " + std::to_string(i + 1), 50);
    body += std::string(108 * 50, ' ');
    body += N(2, 2) + T("WRD", 5) + T("Words", 30) + T("TIT", 5) + T("Title", 30) +
            std::string(6 * 35, ' ');
    body += N(1, 2) + T("CRS", 5) + T("Course", 30) + std::string(7 * 35, ' ');
    body += N(1, 2) + T("AUT", 5) + T("Author", 30) + std::string(7 * 35, ' ');
    ASSERT_EQ(body.size(), 9396u);

    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    EXPECT_EQ(IFC_PutC0101(n, p, m.get(), 0), 0);
    ASSERT_EQ(n, 2255 + 9396);
    EXPECT_EQ(p, w.begin() + n);
    EXPECT_EQ(w.text(n), HeaderWire("C0101") + body);

    // A front end reads the whole reply.
    auto back = Fresh<C0101Message>();
    IFC_IniC0101(back.get());
    int32_t left = n;
    char *q = w.begin();
    EXPECT_EQ(IFC_GetC0101(left, q, back.get(), 1), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(back->header.error_code, 20);
    EXPECT_STREQ(back->header.error_text, "Text of the error");
    EXPECT_STREQ(back->relation_type, "REL");
    EXPECT_EQ(back->number_relations, 1);
    EXPECT_STREQ(back->relation_library, "TIT01");
    EXPECT_EQ(back->date_display_style, 3);
    EXPECT_EQ(back->no_find_codes, 2);
    EXPECT_STREQ(back->find_code_text[1], "Title");
    EXPECT_STREQ(back->scan_code[0], "AUT");

    // The trace prints the entries in use only.
    std::string trace = Trace([&] { IFC_DispC0101(m.get()); });
    EXPECT_NE(trace.find("  languages[ 2] ....FRE\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("languages[ 3]"), std::string::npos);
    EXPECT_NE(trace.find("  month_line[11] ...Month 12\n"), std::string::npos);
    EXPECT_NE(trace.find("relation_type ......REL\n"), std::string::npos);
    EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos);
    EXPECT_EQ(trace.find("s3cr3t"), std::string::npos);
}

TEST(C0101, FrontEndWritesItsRelationTypeAndLanguagesAndServerReadsTheHeader) {
    auto m = Fresh<C0101Message>();
    IFC_IniC0101(m.get());
    FillHeader(&m->header, "C0101");
    std::strcpy(m->relation_type, "XYZ");
    m->number_relations = 7; // a reply field: blanks in a request
    m->no_languages = 2;
    std::strcpy(m->languages[0], "ENG");
    std::strcpy(m->languages[1], "ARA");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0101(n, p, m.get(), 1);
    ASSERT_EQ(n, 2255 + 9396);
    std::string body = T("XYZ", 3) + std::string(3 + 2500 + 5 + 2 + 2, ' ') + N(2, 2) +
                       T("ENG", 3) + T("ARA", 3) + std::string(8 * 3, ' ');
    body += std::string(9396 - body.size(), ' ');
    EXPECT_EQ(w.text(n), HeaderWire("C0101") + body);

    auto srv = Fresh<C0101Message>();
    IFC_IniC0101(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetC0101(left, q, srv.get(), 0);
    EXPECT_STREQ(srv->header.library, "ABC50");
    EXPECT_EQ(srv->header.error_code, 0); // the server does not read the error fields
    EXPECT_STREQ(srv->header.message_text, "USERID=x");
}

TEST(C0101, ClearEmptiesTheWireEntriesAndCounts) {
    auto m = Fresh<C0101Message>();
    std::strcpy(m->languages[9], "ENG");
    std::strcpy(m->month_line[119], "Dec");
    std::strcpy(m->scan_code[7], "AUT");
    std::strcpy(m->scan_code[20], "KEEP"); // beyond the 8 that travel: not the clear's business
    m->no_months = 5;
    IFC_IniC0101(m.get());
    EXPECT_STREQ(m->languages[9], "");
    EXPECT_STREQ(m->month_line[119], "");
    EXPECT_STREQ(m->scan_code[7], "");
    EXPECT_STREQ(m->scan_code[20], "KEEP");
    EXPECT_EQ(m->no_months, 0);
}

TEST(C0106, FrontEndRequestServerReplyAndBack) {
    auto fe = Fresh<C0106Message>();
    IFC_IniC0106(fe.get());
    FillHeader(&fe->header, "C0106");
    std::strcpy(fe->key, "PATRON-KEY-1");
    fe->id = 0;
    std::strcpy(fe->verification, "pin-4711");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0106(n, p, fe.get(), 1);
    std::string body = T("PATRON-KEY-1", 20) + N(0, 12) + T("pin-4711", 15);
    ASSERT_EQ(w.text(n), HeaderWire("C0106") + body);

    // Server: clear, read, work, write into the same buffer.
    auto srv = Fresh<C0106Message>();
    IFC_IniC0106(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetC0106(left, q, srv.get(), 0);
    EXPECT_STREQ(srv->key, "PATRON-KEY-1");
    EXPECT_STREQ(srv->verification, "pin-4711");
    srv->id = 123456;
    EXPECT_STREQ(srv->header.error_text, ""); // the server does not read error_text
    srv->header.error_code = 12;
    std::strcpy(srv->header.error_text, "Patron not found");
    int32_t out = 0;
    char *r = w.begin();
    IFC_PutC0106(out, r, srv.get(), 0);
    ASSERT_EQ(out, 2255 + 47);

    auto reply = Fresh<C0106Message>();
    IFC_IniC0106(reply.get());
    left = out;
    q = w.begin();
    IFC_GetC0106(left, q, reply.get(), 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(reply->id, 123456);
    EXPECT_EQ(reply->header.error_code, 12);
    EXPECT_STREQ(reply->header.error_text, "Patron not found");

    std::string trace = Trace([&] { IFC_DispC0106(reply.get()); });
    EXPECT_EQ(trace.find("pin-4711"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("PATRON-KEY-1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("key ................**********\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("verification .......**********\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("id .................123456\n"), std::string::npos) << trace;
}

TEST(C0106, ShortRequestReadsEmptyAndZero) {
    std::string wire = HeaderWire("C0106") + "KEY12"; // ends inside key
    auto m = Fresh<C0106Message>();
    IFC_IniC0106(m.get());
    std::strcpy(m->verification, "old");
    int32_t left = static_cast<int32_t>(wire.size());
    char *p = wire.data();
    IFC_GetC0106(left, p, m.get(), 0);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(m->key, "KEY12");
    EXPECT_EQ(m->id, 0);
    EXPECT_STREQ(m->verification, "");
}

// Codes whose body comes back as sent: write, compare with the golden body, read back.
TEST(SimpleCodes, GoldenBodiesAndReadBack) {
    auto run = [](auto *msg, auto ini, auto put, auto get, const char *code,
                  const std::function<void(decltype(msg))> &fill, const std::string &body,
                  const std::function<void(decltype(msg))> &check) {
        using M = std::remove_pointer_t<decltype(msg)>;
        ini(msg);
        FillHeader(&msg->header, code);
        fill(msg);
        Wire w;
        int32_t n = 0;
        char *p = w.begin();
        put(n, p, msg);
        EXPECT_EQ(w.text(n), HeaderWire(code) + body) << code;
        auto back = std::make_unique<M>();
        ini(back.get());
        int32_t left = n;
        char *q = w.begin();
        get(left, q, back.get());
        EXPECT_EQ(left, 0) << code;
        EXPECT_STREQ(back->header.user_name, "CLERK") << code;
        check(back.get());
    };

    auto c0110 = Fresh<C0110Message>();
    run(
        c0110.get(), IFC_IniC0110, IFC_PutC0110, IFC_GetC0110, "C0110",
        [](C0110Message *m) {
            std::strcpy(m->lock_key, "LK1");
            m->doc_number = 4711;
        },
        T("LK1", 7) + N(4711, 9),
        [](C0110Message *m) {
            EXPECT_STREQ(m->lock_key, "LK1");
            EXPECT_EQ(m->doc_number, 4711);
        });

    auto c0111 = Fresh<C0111Message>();
    run(
        c0111.get(), IFC_IniC0111, IFC_PutC0111, IFC_GetC0111, "C0111",
        [](C0111Message *m) {
            std::strcpy(m->sub_library, "MAIN");
            std::strcpy(m->global_func, "CIRC");
            std::strcpy(m->global_sub_func, "LOAN");
            std::strcpy(m->force_change_pw, "Y");
        },
        T("MAIN", 5) + T("CIRC", 20) + T("LOAN", 20) + "Y",
        [](C0111Message *m) {
            EXPECT_STREQ(m->global_sub_func, "LOAN");
            EXPECT_STREQ(m->force_change_pw, "Y");
        });

    auto c0150 = Fresh<C0150Message>();
    run(
        c0150.get(), IFC_IniC0150, IFC_PutC0150, IFC_GetC0150, "C0150",
        [](C0150Message *m) { std::strcpy(m->new_password, "n3wpass"); }, T("n3wpass", 10),
        [](C0150Message *m) {
            EXPECT_STREQ(m->new_password, "n3wpass");
            std::string trace = Trace([&] { IFC_DispC0150(m); });
            EXPECT_EQ(trace.find("n3wpass"), std::string::npos) << trace;
            EXPECT_NE(trace.find("new_password .......**********\n"), std::string::npos);
        });

    auto c0151 = Fresh<C0151Message>();
    std::string longValue(120, 'v');
    run(
        c0151.get(), IFC_IniC0151, IFC_PutC0151, IFC_GetC0151, "C0151",
        [&](C0151Message *m) {
            std::strcpy(m->var_name, "SOME_VARIABLE");
            std::strncpy(m->var_value, longValue.c_str(), 99);
        },
        T("SOME_VARIABLE", 30) + std::string(99, 'v'),
        [](C0151Message *m) { EXPECT_EQ(std::strlen(m->var_value), 99u); });

    auto c0167 = Fresh<C0167Message>();
    run(
        c0167.get(), IFC_IniC0167, IFC_PutC0167, IFC_GetC0167, "C0167",
        [](C0167Message *m) {
            std::strcpy(m->switch_1, "Y");
            std::strcpy(m->switch_3, "N");
            std::strcpy(m->switch_6, "X");
        },
        "Y N  X",
        [](C0167Message *m) {
            EXPECT_STREQ(m->switch_1, "Y");
            EXPECT_STREQ(m->switch_2, "");
            EXPECT_STREQ(m->switch_6, "X");
            std::string trace = Trace([&] { IFC_DispC0167(m); });
            EXPECT_EQ(trace.find("switch_"), std::string::npos) << trace;
            EXPECT_NE(trace.find("message_text ......."), std::string::npos);
        });

    auto c0173 = Fresh<C0173Message>();
    run(
        c0173.get(), IFC_IniC0173, IFC_PutC0173, IFC_GetC0173, "C0173",
        [](C0173Message *m) {
            std::strcpy(m->file_date, "20261221");
            std::strcpy(m->filename, "/tmp/print/p-1.prt");
        },
        T("20261221", 100) + T("/tmp/print/p-1.prt", 255),
        [](C0173Message *m) { EXPECT_STREQ(m->filename, "/tmp/print/p-1.prt"); });
}

TEST(C0112, ColumnArraysOfHundredEntries) {
    auto m = Fresh<C0112Message>();
    IFC_IniC0112(m.get());
    FillHeader(&m->header, "C0112");
    std::strcpy(m->pc_type, "WIN");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0112(n, p, m.get(), 0);
    std::string empty = T("WIN", 10) + N(0, 4) + std::string(100 * 12, ' ') +
                        std::string(100 * 20, ' ') + Rep("000000000", 100) +
                        std::string(100 * 200, ' ');
    EXPECT_EQ(w.text(n), HeaderWire("C0112") + empty);

    IFC_IniC0112(m.get());
    FillHeader(&m->header, "C0112");
    m->no_files = 2;
    std::strcpy(m->file_time[0], "202612210830");
    std::strcpy(m->file_time_text[0], "21.12.2026 08:30");
    m->file_size[0] = 1234;
    std::strcpy(m->file_name[0], "client/lender.exe");
    std::strcpy(m->file_time[1], "202612200000");
    m->file_size[1] = 99;
    std::strcpy(m->file_name[1], "client/lender.ini");
    n = 0;
    p = w.begin();
    IFC_PutC0112(n, p, m.get(), 0);
    std::string two = T("", 10) + N(2, 4) + T("202612210830", 12) + T("202612200000", 12) +
                      std::string(98 * 12, ' ') + T("21.12.2026 08:30", 20) +
                      std::string(99 * 20, ' ') + N(1234, 9) + N(99, 9) + Rep("000000000", 98) +
                      T("client/lender.exe", 200) + T("client/lender.ini", 200) +
                      std::string(98 * 200, ' ');
    EXPECT_EQ(w.text(n), HeaderWire("C0112") + two);

    // The server reads pc_type only.
    auto srv = Fresh<C0112Message>();
    IFC_IniC0112(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetC0112(left, q, srv.get(), 0);
    EXPECT_EQ(srv->no_files, 0);
    EXPECT_STREQ(srv->file_name[0], "");

    // A front end reads the reply field by field, each column at its own place.
    auto front = Fresh<C0112Message>();
    IFC_IniC0112(front.get());
    left = n;
    q = w.begin();
    IFC_GetC0112(left, q, front.get(), 1);
    EXPECT_EQ(front->no_files, 2);
    EXPECT_STREQ(front->file_time[1], "202612200000");
    EXPECT_STREQ(front->file_time_text[0], "21.12.2026 08:30");
    EXPECT_EQ(front->file_size[0], 1234);
    EXPECT_EQ(front->file_size[1], 99);
    EXPECT_STREQ(front->file_name[0], "client/lender.exe");
    EXPECT_STREQ(front->file_name[1], "client/lender.ini");
    // Its request: the type, then blanks over every reply place.
    std::strcpy(front->pc_type, "DESK");
    n = 0;
    p = w.begin();
    IFC_PutC0112(n, p, front.get(), 1);
    EXPECT_EQ(w.text(n), HeaderWire("C0112") + T("DESK", 10) + std::string(4 + 100 * 241, ' '));
}

TEST(C0171, DataAreaAtItsUsedLengthAndReleased) {
    auto m = Fresh<C0171Message>();
    IFC_IniC0171(m.get());
    EXPECT_EQ(m->reply.size, 50000u);
    FillHeader(&m->header, "C0171");
    std::strcpy(m->module, "CIRC");
    std::strcpy(m->xml_name, "loan");
    std::strcpy(m->xml_file_name, "/tmp/x.xml");
    std::strcpy(m->html_file_name, "/srv/forms/loan.html");
    m->no_lines = 2;
    const char lines[] = "0005line10005line2";
    MEM_DataMove(&m->reply, sizeof lines - 1, lines);
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0171(n, p, m.get());
    std::string body = T("CIRC", 20) + T("loan", 30) + T("/tmp/x.xml", 100) +
                       T("/srv/forms/loan.html", 100) + N(2, 4) + lines;
    EXPECT_EQ(w.text(n), HeaderWire("C0171") + body);
    EXPECT_EQ(m->reply.data, nullptr);
    EXPECT_EQ(m->reply.size, 0u);

    std::string trace = Trace([&] { IFC_DispC0171(m.get()); });
    EXPECT_NE(trace.find("reply.leng .........0\n"), std::string::npos) << trace;

    auto srv = Fresh<C0171Message>();
    IFC_IniC0171(srv.get());
    int32_t left = n;
    char *q = w.begin();
    IFC_GetC0171(left, q, srv.get());
    EXPECT_STREQ(srv->html_file_name, "/srv/forms/loan.html");
    EXPECT_EQ(srv->no_lines, 0);
    EXPECT_EQ(srv->reply.length, 0u);
    std::string filled = Trace([&] {
        MEM_DataMove(&srv->reply, 3, "abc");
        IFC_DispC0171(srv.get());
    });
    EXPECT_NE(filled.find("reply.leng .........3\nreply.data .......abc\n"), std::string::npos)
        << filled;
    MEM_DataFree(&srv->reply);
}

TEST(C0180, CountedPackages) {
    auto m = Fresh<C0180Message>();
    IFC_IniC0180(m.get());
    FillHeader(&m->header, "C0180");
    m->number_files = 2;
    std::strcpy(m->file_lng[0], "ENG");
    std::strcpy(m->file_date[0], "2026-12-01 templates");
    std::strcpy(m->file_name[0], "/srv/print/eng.pkg");
    std::strcpy(m->file_lng[1], "GER");
    std::strcpy(m->file_date[1], "2026-11-30");
    std::strcpy(m->file_name[1], "/srv/print/ger.pkg");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0180(n, p, m.get());
    ASSERT_EQ(n, 2255 + 4 + 2 * 358);
    std::string body = N(2, 4) + T("ENG", 3) + T("2026-12-01 templates", 100) +
                       T("/srv/print/eng.pkg", 255) + T("GER", 3) + T("2026-11-30", 100) +
                       T("/srv/print/ger.pkg", 255);
    EXPECT_EQ(w.text(n), HeaderWire("C0180") + body);

    // A count beyond the structure's 10 entries is lowered before writing.
    m->number_files = 25;
    n = 0;
    p = w.begin();
    IFC_PutC0180(n, p, m.get());
    EXPECT_EQ(n, 2255 + 4 + 10 * 358);
    EXPECT_EQ(m->number_files, 10);
    EXPECT_EQ(w.text(n).substr(2255, 4), "0010");

    IFC_IniC0180(m.get());
    EXPECT_STREQ(m->file_name[1], "");
    EXPECT_EQ(m->number_files, 0);
}
