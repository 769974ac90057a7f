// Generic input/output and external search codecs: golden request and reply bodies of every
// code, the short header, the set-number block and the cut-off cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/gen/genio.h"
#include "server/codecs/tests/codec_support.h"

#include "server/codecs/tests/golden_rows.h"

TEST(GenioCodecs, GoldenRoundTripOfEveryCode) {
    const std::string rec = "0010245  $aTitle";
    const std::string z105 = "2026122107000000"
                             "00"
                             "CON01"
                             "1"
                             "ABC01"
                             ":"
                             "000004711"
                             "000000";
    std::vector<Golden> rows = {
        Row<C3001Message>(
            "C3001", Flagged(IFC_GetC3001, IFC_PutC3001, IFC_DispC3001, IFC_IniC3001, true),
            [z105](C3001Message *m) {
                std::strcpy(m->io_name, "Z105");
                std::strcpy(m->io_op, "WRITE");
                std::strcpy(m->io_record, z105.c_str());
            },
            T("Z105", 10) + T("WRITE", 10) + T(z105, 10000) + N(0, 2),
            [z105](C3001Message *m) { EXPECT_EQ(m->io_record, z105); },
            [](C3001Message *m) { m->io_error_code = 3; },
            T("Z105", 10) + T("WRITE", 10) + T(z105, 10000) + N(3, 2),
            [](C3001Message *m) {
                EXPECT_EQ(m->io_error_code, 3);
                EXPECT_STREQ(m->io_op, "WRITE");
            }),
        Row<C3002Message>(
            "C3002", Flagged(IFC_GetC3002, IFC_PutC3002, IFC_DispC3002, IFC_IniC3002, true),
            [](C3002Message *m) { m->record.doc_number = 4711; }, N(4711, 9) + N(0, 4) + N(0, 6),
            [](C3002Message *m) { EXPECT_EQ(m->record.doc_number, 4711); },
            [rec](C3002Message *m) {
                m->record.doc_nr_lines = 1;
                m->record.doc_dlen = static_cast<int32_t>(rec.size());
                Put(&m->record.doc_data, rec);
            },
            N(4711, 9) + N(1, 4) + N(static_cast<long>(rec.size()), 6) + rec,
            [rec](C3002Message *m) {
                EXPECT_EQ(m->record.doc_nr_lines, 1);
                EXPECT_EQ(Text(m->record.doc_data), rec);
            }),
        Row<C3004Message>(
            "C3004", Plain(IFC_GetC3004, IFC_PutC3004, IFC_DispC3004, IFC_IniC3004, true), nullptr,
            T("BIB01", 20) + T("ref", 30) + N(1, 6) + N(2, 3) + N(12, 6) + N(0, 6) + N(7, 6) +
                std::string(900 - 18, '0') + "L" + T("SET = 2 AND WRD=cat", 500) + "Y",
            [](C3004Message *m) {
                EXPECT_EQ(Ids(m->set_list), (std::vector<int32_t>{12, 7}));
                EXPECT_STREQ(m->search_mode, "Y");
            },
            [](C3004Message *m) {
                m->no_results = 12;
                m->set_number = 8;
            },
            T("BIB01", 20) + T("ref", 30) + N(1, 6) + N(2, 3) + std::string(900, '0') + "L" +
                T("SET = 2 AND WRD=cat", 500) + "Y" + N(12, 6) + N(8, 6),
            nullptr),
        Row<C3006Message>(
            "C3006", Plain(IFC_GetC3006, IFC_PutC3006, IFC_DispC3006, IFC_IniC3006, true), nullptr,
            T("BIB01", 20) + "L" + T("AUT", 5) + T("smith", 250) + N(2, 2) + N(8, 2) + N(0, 4),
            [](C3006Message *m) { EXPECT_STREQ(m->req_text, "smith"); },
            [](C3006Message *m) {
                m->no_acc = 10;
                Put(&m->reply, "0005Smith");
            },
            T("BIB01", 20) + "L" + T("AUT", 5) + T("smith", 250) + N(2, 2) + N(8, 2) + N(10, 4) +
                "0005Smith",
            nullptr),
        Row<C3008Message>(
            "C3008", Flagged(IFC_GetC3008, IFC_PutC3008, IFC_DispC3008, IFC_IniC3008),
            [](C3008Message *m) {
                m->set_number = 3;
                m->set_entry = 1;
                std::strcpy(m->format, "MARC21");
                std::strcpy(m->translate, "UTF8");
            },
            N(3, 6) + N(1, 6) + T("MARC21", 10) + T("UTF8", 20) + N(0, 1),
            [](C3008Message *m) { EXPECT_STREQ(m->format, "MARC21"); },
            [](C3008Message *m) {
                m->last_in_set = 1;
                Put(&m->reply, "00026     a2200000 4500");
            },
            N(3, 6) + N(1, 6) + T("MARC21", 10) + T("UTF8", 20) + N(1, 1) +
                "00026     a2200000 4500",
            [](C3008Message *m) {
                EXPECT_EQ(m->last_in_set, 1);
                EXPECT_EQ(Text(m->reply), "00026     a2200000 4500");
            }),
        Row<C3009Message>(
            "C3009", Plain(IFC_GetC3009, IFC_PutC3009, IFC_DispC3009, IFC_IniC3009, true), nullptr,
            T("BIB01", 20) + N(3, 6) + N(1, 6) + N(5, 2), nullptr,
            [](C3009Message *m) { Put(&m->reply, "flat records"); },
            T("BIB01", 20) + N(3, 6) + N(1, 6) + N(5, 2) + "flat records", nullptr),
    };
    EXPECT_EQ(rows.size(), 6u);
    for (const Golden &g : rows) {
        SCOPED_TRACE(g.code);
        g.run();
    }
}

// The short header: 255 characters, no message text; the trace prints the full block.
TEST(GenioCodecs, ShortHeader) {
    auto ops = Plain(IFC_GetC3009, IFC_PutC3009, IFC_DispC3009, IFC_IniC3009, true);
    auto m = std::make_unique<C3009Message>();
    IFC_IniC3009(m.get());
    FillHeader(&m->header, "C3009");
    std::strcpy(m->base, "BIB01");
    std::string w = Write(ops, m.get(), 0);
    EXPECT_EQ(w.size(), 255u + 34);
    EXPECT_EQ(w.substr(255, 5), "BIB01"); // the body begins at the 256th character
    auto r = std::make_unique<C3009Message>();
    IFC_IniC3009(r.get());
    int32_t left = 0;
    EXPECT_EQ(Read(ops, w, r.get(), 0, left), 0);
    EXPECT_STREQ(r->base, "BIB01");
    EXPECT_STREQ(r->header.message_text, "");
    std::string trace = Trace([&] { IFC_DispC3009(r.get()); });
    EXPECT_NE(trace.find("message_text .......\n"), std::string::npos) << trace;
    Release(ops, r.get());
}

// Over-long and cut values: io_record holds 10000 characters, a front end reads at most 45000
// of the converted record, and replies read by the server leave the data area alone.
TEST(GenioCodecs, LimitsAndCutOffs) {
    auto ops1 = Flagged(IFC_GetC3001, IFC_PutC3001, IFC_DispC3001, IFC_IniC3001, true);
    struct Case {
        std::string record;
        size_t kept;
    } cases[] = {{std::string(10000, 'r'), 10000},
                 {"abc", 3},
                 {std::string(9990, 'r') + std::string(10, ' '), 9990}};
    for (const Case &c : cases) {
        auto m = std::make_unique<C3001Message>();
        IFC_IniC3001(m.get());
        std::memcpy(m->io_record, c.record.data(), c.record.size());
        std::string w = Write(ops1, m.get(), 1);
        EXPECT_EQ(w.size(), 255u + 10022);
        auto r = std::make_unique<C3001Message>();
        IFC_IniC3001(r.get());
        int32_t left = 0;
        EXPECT_EQ(Read(ops1, w, r.get(), 0, left), 0);
        EXPECT_EQ(std::strlen(r->io_record), c.kept);
    }
    // A longer record is cut to the field's 10000 characters on the wire.
    std::string longer = HeaderWire("C3001").substr(0, 255) + T("Z30", 10) + T("READ", 10) +
                         std::string(10000, 'r') + "42";
    auto r = std::make_unique<C3001Message>();
    IFC_IniC3001(r.get());
    int32_t left = 0;
    EXPECT_EQ(Read(ops1, longer + "tail", r.get(), 0, left), 0);
    EXPECT_EQ(std::strlen(r->io_record), 10000u);
    EXPECT_EQ(r->io_error_code, 42);

    auto ops8 = Flagged(IFC_GetC3008, IFC_PutC3008, IFC_DispC3008, IFC_IniC3008);
    auto m8 = std::make_unique<C3008Message>();
    IFC_IniC3008(m8.get());
    EXPECT_EQ(m8->reply.size, 45000u);
    EXPECT_EQ(m8->reply.data[0], '\0');
    std::string reply = HeaderWire("C3008") + N(3, 6) + N(1, 6) + T("MAB2", 10) + T("", 20) + "1" +
                        std::string(45000, 'm') + "xyz";
    EXPECT_EQ(Read(ops8, reply, m8.get(), 1, left), 0);
    EXPECT_EQ(m8->reply.length, 45000u);
    EXPECT_EQ(left, 3);
    // The server's read stops before the reply's data area.
    auto s8 = std::make_unique<C3008Message>();
    IFC_IniC3008(s8.get());
    EXPECT_EQ(Read(ops8, reply, s8.get(), 0, left), 0);
    EXPECT_EQ(s8->reply.length, 0u);
    EXPECT_EQ(s8->last_in_set, 1);
    Release(ops8, m8.get());
    Release(ops8, s8.get());

    auto ops6 = Plain(IFC_GetC3006, IFC_PutC3006, IFC_DispC3006, IFC_IniC3006, true);
    auto m6 = std::make_unique<C3006Message>();
    IFC_IniC3006(m6.get());
    Put(&m6->reply, "kept");
    std::string reply6 = HeaderWire("C3006").substr(0, 255) + T("BIB01", 20) + "L" + T("AUT", 5) +
                         T("x", 250) + N(2, 2) + N(8, 2) + N(10, 4) + "0005Smith";
    EXPECT_EQ(Read(ops6, reply6, m6.get(), 0, left), 0);
    EXPECT_EQ(m6->no_acc, 10);
    EXPECT_EQ(Text(m6->reply), "kept");
    EXPECT_EQ(left, 9);
    Release(ops6, m6.get());
}

// C3004: a set-number list that cannot be allocated ends the read with -551 instead of
// running an empty query.
TEST(GenioCodecs, SetListThatCannotBeAllocatedGives551) {
    auto ops = Plain(IFC_GetC3004, IFC_PutC3004, IFC_DispC3004, IFC_IniC3004, true);
    std::string req = HeaderWire("C3004").substr(0, 255) + T("BIB01", 20) + T("", 30) + N(0, 6) +
                      N(1, 3) + N(12, 6) + std::string(894, '0') + "L" + T("SET = 1", 500) + "N";
    auto m = std::make_unique<C3004Message>();
    IFC_IniC3004(m.get());
    int32_t left = 0;
    MEM_TestFailAlloc(1);
    EXPECT_EQ(Read(ops, req, m.get(), 0, left), -551);
    MEM_TestFailAlloc(0);
    EXPECT_STREQ(m->query, "");
    EXPECT_EQ(left, 900 + 502);
    // The same request reads whole when the list can be had.
    IFC_IniC3004(m.get());
    EXPECT_EQ(Read(ops, req, m.get(), 0, left), 0);
    EXPECT_STREQ(m->query, "SET = 1");
    EXPECT_EQ(Ids(m->set_list), std::vector<int32_t>{12});
    Release(ops, m.get());
}
