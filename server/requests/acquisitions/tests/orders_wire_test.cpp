// Orders over the wire as an acquisitions assistant works with them: the real Server on a demo
// pool built by the demo command file, at a fixed date, with active and inactive vendors and a budget of
// another sublibrary added to the demo's records.
#include <poll.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/codecs/gen/orderlog.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/ifc.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/services/utl.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

DemoRuntime *demo = nullptr;

std::string pad(const std::string &s, size_t n) {
    std::string r = s.substr(0, std::min(s.size(), n));
    r.resize(n, ' ');
    return r;
}

std::string num(long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, v);
    return b;
}

std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

WireLogin as(const char *user, const char *password) {
    WireLogin l;
    l.user = user;
    l.password = password;
    l.library = "L-BIB";
    l.application = "PURVEYOR";
    return l;
}
WireLogin acq() {
    return as("ACQ", "DEMO-ACQ");
}
// The demo pool lets only groups 1 and 2 delete records, which a cancellation does.
bool asAdmin = false;
// The clerk without the right to act for other sublibraries.
bool asClerk = false;

struct Answer {
    int code = 0;
    int control = 0;
    std::string text;
    std::string body;
};

struct Key {
    long doc = 0, seq = 0, line = 0, total = 0;
};

class Orders : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_orders_"));
        const std::string d = demo->dir();
        {
            std::ofstream clock(d + "/clock.txt");
            clock << "20260315 1000\n";
        }
        {
            std::ofstream v(d + "/records/vendors.txt", std::ios::app);
            v << "\nCOD V-ACT\nNAM Active Books\n104 AC\nSUB ZB\n"
                 "\nCOD V-OFF\nNAM Sleeping Books\n104 NA\n"
                 "\nCOD V-AWAY\nNAM Far Books\n104 AC\nSUB QQ\n"
                 "\nCOD V-LIST\nNAM Listed Books\n104 AC\nSUB ZB\n"
                 "\nCOD V-DAYS\nNAM Slow Books\n104 AC\n206    $a BK $b 010\n208    $a AI $b 030\n"
                 "\nCOD V-SLICE\nNAM Many Books\n104 AC\nSUB ZB\n";
            std::ofstream b(d + "/records/budgets.txt", std::ios::app);
            b << "\nCOD B-AWAY\nNAM Far fund\nYEA 2026\nSUB QQ\nCUR EUR\n"
                 "\nCOD B-SMALL\nNAM Small fund\nYEA 2026\nSUB ZB\nCUR EUR\n"
                 "\nCOD B-RACE\nNAM Race fund\nYEA 2026\nSUB ZB\nCUR EUR\n";
        }
        // A sent order of title 14 with three claims, a beneficiary and an expected arrival.
        {
            std::ofstream o(d + "/records/orders.txt");
            o << "BIB 000000014\nNUM A-1\n100 M\n101 OLD\n102 N-1\n102 N-2\n102 N-3\n103 SV\n104 20260101\n"
                 "105 20260102\n115 N\n116 N\n118 V-ACT\n124 REF-9\n127 20260401\n129 2\n"
                 "BEN    $L 1\n112 Smith\nSUB ZB\n"
                 "150    $c 20260201\n150    $c 20260301\n150    $c 20260310\n"
                 // an unsaved order of another sublibrary, under title 15
                 "\nBIB 000000015\n100 M\n103 XXX\n115 N\n116 N\nSUB QQ\n"
                 // two orders that share an order number
                 "\nBIB 000000018\nNUM A-2\n100 M\n103 NEW\nSUB ZB\n"
                 "\nBIB 000000018\nNUM A-2\n100 S\n103 NEW\nSUB ZB\n"
                 // 5: an order with claims; 6: one with an invoice posting; 7: one placed for
                 // the hold of patron 1, who still waits on title 23
                 "\nBIB 000000021\n100 M\n103 NEW\n139 2\nSUB ZB\n"
                 "\nBIB 000000022\n100 M\n103 NEW\nSUB ZB\n"
                 "\nBIB 000000023\n100 M\n103 NEW\n113 R\nBEN    $L 1\n112 Smith\nSUB ZB\n"
                 // 8: ready to be sent by letter to the sleeping vendor; 9: one with an arrival
                 "\nBIB 000000024\n100 M\n103 RSV\n118 V-OFF\n120 LE\nVDR    $L 000000005\nSUB ZB\n"
                 "\nBIB 000000025\n100 M\n103 NEW\n129 1\nSUB ZB\n"
                 // 10: the first order of V-NINE, whose other orders have nine-digit numbers
                 "\nBIB 000000026\n100 M\n103 NEW\n118 V-NINE\nSUB ZB\n";
            std::ofstream arr(d + "/records/arrivals.txt");
            arr << "300 1\n301 20260310\nORD    $L 000000009\n";
            // An invoice of 100.00 (debit) from V-ACT, the fourth vendor, with two credit lines
            // of 45.00.
            std::ofstream ih(d + "/records/invoice_headers.txt");
            ih << "VDR    $L 000000004 $a V-ACT\n100 INV-9\n103 D\n110 100,00\n";
            std::ofstream il(d + "/records/invoice_lines.txt");
            for (int i = 0; i < 2; ++i)
                il << "IVH    $L 000000001 $a INV-9\n200 C\n203 45,00\n\n";
            std::ofstream h(d + "/records/holds.txt");
            h << "BIB    $L 000000023\nBOR    $L 000000001\nSUB ZB\n100 A\n101 20260301\n"
                 "103 20260301\n104 20260901\n";
        }
        // One address record per vendor, under the vendor's record number (the import numbers
        // the records of a file in the order of its text).
        {
            std::ifstream in(d + "/records/vendors.txt");
            std::ofstream out(d + "/records/vendor_addresses.txt");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("COD ", 0) == 0) {
                    std::string code = line.substr(4);
                    for (char &c : code)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    out << "311    $h orders@" << code << ".invalid\n\n";
                }
            int budgets = 0;
            std::ifstream bin(d + "/records/budgets.txt");
            for (std::string line; std::getline(bin, line);)
                if (line.rfind("COD ", 0) == 0) ++budgets;
            // B-SMALL, the last budget but one, gets an allocation of 100.00, B-RACE 1000.00.
            std::ofstream t(d + "/records/budget_transactions.txt", std::ios::app);
            for (int i = 0; i < 2; ++i)
                t << "\n002 20260101\n210 20260101\n211 ALC\n212 Allocation\n213    $c EUR\n"
                     "213    $d 20260101\n220      " << (i == 0 ? " 100,00" : "1000,00") << "\n221      "
                  << (i == 0 ? " 100,00" : "1000,00") << "\n222      " << (i == 0 ? " 100,00" : "1000,00")
                  << "\nBUD    $L " << num(budgets - 1 + i, 9) << "\n";
            // An invoice posting of order 6 on BOOKS-2026 (the fifth budget).
            t << "\n002 20260301\n210 20260301\n211 INV\n213    $c EUR\n213    $d 20260301\n"
                 "220        10,00\n221        10,00\n222        10,00\nBUD    $L 000000005\n"
                 "ORD    $L 000000006\n"
                 // The encumbrance of order 8 on BOOKS-2026, so that its budget check passes.
                 "\n002 20260301\n210 20260301\n211 ENC\n213    $c EUR\n213    $d 20260301\n"
                 "220        10,00\n221        10,00\n222        10,00\nBUD    $L 000000005\n"
                 "ORD    $L 000000008\n";
            // Paid invoices. B-PAY, a budget of its own; orders 11 (invoice state "C", arrived
            // in full, 40.00: 10.00 invoiced on the paid H-OLD, 30.00 on H-PAY1, 5.00 still
            // encumbered), 12 (invoice state "P", 20.00 on H-PAY1) and 13 (50.00 encumbered
            // at first, 30.00 of it invoiced by the two lines of H-DEL).
            const std::string pay = num(budgets + 1, 9);
            std::ofstream(d + "/records/budgets.txt", std::ios::app)
                << "\nCOD B-PAY\nNAM Pay fund\nYEA 2026\nSUB ZB\nCUR EUR\n";
            auto posting = [&](const char *kind, const char *initial, const char *current,
                               const std::string &links) {
                char amounts[96];
                std::snprintf(amounts, sizeof amounts, "220 %12s\n221 %12s\n222 %12s\n", initial, current,
                              current);
                t << "\n002 20260301\n210 20260301\n211 " << kind << "\n213    $c EUR\n213    $d 20260301\n"
                  << amounts << "BUD    $L " << pay << "\n" << links;
            };
            posting("ALC", "1000,00", "1000,00", "");
            posting("ENC", "40,00", "5,00", "ORD    $L 000000011\n");
            posting("ENC", "20,00", "20,00", "ORD    $L 000000012\n");
            posting("ENC", "50,00", "20,00", "ORD    $L 000000013\n");
            // The invoice postings of lines 3 to 7 (the demo's lines 1 and 2 have none).
            posting("INV", "30,00", "30,00", "201    $i 000000027 $s 1\nIVP    $L 000000003\n");
            posting("INV", "20,00", "20,00", "201    $i 000000028 $s 1\nIVP    $L 000000004\n");
            posting("INV", "10,00", "10,00", "201    $i 000000027 $s 1\n225 Y\nIVP    $L 000000005\n");
            posting("INV", "15,00", "15,00", "201    $i 000000029 $s 1\nIVP    $L 000000006\n");
            posting("INV", "15,00", "15,00", "201    $i 000000029 $s 1\nIVP    $L 000000007\n");
            std::ofstream(d + "/records/orders.txt", std::ios::app)
                << "\nBIB 000000027\n100 M\n103 SV\n115 C\n116 C\n118 V-ACT\n129 1\nSUB ZB\n"
                   "\nBIB 000000028\n100 M\n103 SV\n115 P\n116 C\n118 V-ACT\n129 1\nSUB ZB\n"
                   "\nBIB 000000029\n100 M\n103 SV\n115 P\n116 N\n118 V-ACT\n129 2\nSUB ZB\n";
            std::ofstream(d + "/records/invoice_headers.txt", std::ios::app)
                << "\nVDR    $L 000000004 $a V-ACT\n100 H-PAY1\n103 D\n104 EUR\n110 50,00\n119 N\n"
                   "\nVDR    $L 000000004 $a V-ACT\n100 H-OLD\n103 D\n104 EUR\n110 10,00\n119 P\n"
                   "\nVDR    $L 000000004 $a V-ACT\n100 H-DEL\n103 D\n104 EUR\n110 30,00\n119 N\n";
            std::ofstream(d + "/records/invoice_lines.txt", std::ios::app)
                << "IVH    $L 000000002 $a H-PAY1\nORD    $L 000000011\n200 D\n203 30,00\n209 2,50\n\n"
                   "IVH    $L 000000002 $a H-PAY1\nORD    $L 000000012\n200 D\n203 20,00\n209 1,25\n\n"
                   "IVH    $L 000000003 $a H-OLD\nORD    $L 000000011\n200 D\n203 10,00\n\n"
                   "IVH    $L 000000004 $a H-DEL\nORD    $L 000000013\n200 D\n203 15,00\n\n"
                   "IVH    $L 000000004 $a H-DEL\nORD    $L 000000013\n200 D\n203 15,00\n";
            // 14: an order of a title that is not stored.
            std::ofstream(d + "/records/orders.txt", std::ios::app) << "\nBIB 000090000\n100 M\n103 NEW\nSUB ZB\n";
        }
        // Patron 2 may place no holds: his one local record of ZB is the tests'.
        ASSERT_TRUE(demo->dropRecords("perms.txt", "BOR    $L 000000002"));
        {
            std::ofstream p(d + "/records/perms.txt", std::ios::app);
            p << "\nSUB ZB\nBOR    $L 000000002\n201 01\n202 20991231\n204 Y\n205 Y\n206 N\n207 N\n"
                 "208 N\n209 Y\n210 Y\n211 N\n213 N\n214 N\n218        20,00\n219 Y\n";
        }
        // A clerk of the acquisitions group who may not act for other sublibraries (right 9);
        // password DEMO-ACQ as the acquisitions user's.
        {
            std::ifstream in(d + "/tables/users.tab");
            std::string line, hash;
            while (std::getline(in, line))
                if (line.rfind("ACQ ", 0) == 0) hash = line.substr(line.find('$'));
            ASSERT_FALSE(hash.empty());
            std::ofstream out(d + "/tables/users.tab", std::ios::app);
            out << "CLERK     30000" << "10000110000000000000000000000000" << hash << "\n";
        }
        std::string text = demo->config();
        const std::string section = "(Acquisition)\n";
        size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + section.size(), "CreateItem        = yes\n");
        // The slice clock of the loop's task moves 1 ms a reading: a long deletion is cut alike
        // in every run.
        text += "\n(Test)\nClock = " + d + "/clock.txt\nSliceTick = 1\n";
        ASSERT_TRUE(demo->writeConfig(text));
        ASSERT_TRUE(demo->setPort());
        if (!demo->load()) {
            std::ifstream log(d + "/demo_pool.log");
            FAIL() << std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        }
        // Two orders of vendor V-NINE stored under record numbers of nine digits, beside one
        // that the import numbered; the pool is closed again before Server opens it.
        ASSERT_EQ(demo->open("L-BIB"), 0);
        ASSERT_EQ(UTL_SetFile("ORDER"), 0);
        for (uint32_t id : {12345678u, 12345679u}) {
            Record rec{};
            ASSERT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
            for (const auto &f : {std::pair<const char *, const char *>{"BIB", "000000026"}, {"100", "M"},
                                  {"103", "NEW"}, {"118", "V-NINE"}, {"SUB", "ZB"}})
                ASSERT_EQ(RCS_Insert(&rec, f.first, f.second), 0);
            ASSERT_GE(REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec, 'N'), 0);
            rec.id = id;
            ASSERT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec), 0);
            REC_Free(&rec);
        }
        ASSERT_EQ(DBM_CloseAll(), 0);
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(demo->port)); }

    Answer send(const std::string &code, const std::string &action, const std::string &body) {
        return sendOn(*current_, code, action, body);
    }
    Answer sendOn(WireClient &client, const std::string &code, const std::string &action,
                  const std::string &body) {
        WireReply reply;
        const WireLogin login = asAdmin ? as("SYS", "DEMO-ADMIN") : asClerk ? as("CLERK", "DEMO-ACQ") : acq();
        EXPECT_TRUE(client.call(login, WIRE_Header(login, code, action) + body, reply));
        Answer a;
        a.code = reply.header.error_code;
        a.control = reply.header.error_control_id;
        // A three-digit message number leaves its first digits in the two-character code.
        if (std::abs(a.control) >= 100 && a.code != 20) a.code = std::abs(a.control);
        a.text = reply.header.error_text;
        std::string rec = reply.record();
        a.body = rec.size() > IFC_HDR_LEN ? rec.substr(IFC_HDR_LEN) : "";
        return a;
    }

    // C0501: the new order's key, place and count.
    Key create(const std::string &action, long doc, long seq, const std::string &type = "M",
               const std::string &suffix = "", Answer *out = nullptr) {
        Answer a = send("C0501", action,
                        num(0, 6) + num(0, 6) + num(doc, 9) + num(seq, 5) + pad(type, 1) + pad(suffix, 5));
        if (out != nullptr) *out = a;
        Key k;
        EXPECT_EQ(a.code, 0) << a.text;
        if (a.body.size() < 26) return k;
        k.line = std::atol(a.body.substr(0, 6).c_str());
        k.total = std::atol(a.body.substr(6, 6).c_str());
        k.doc = std::atol(a.body.substr(12, 9).c_str());
        k.seq = std::atol(a.body.substr(21, 5).c_str());
        return k;
    }

    // C0503 with this process's order message as the request; the reply read back into it.
    Answer order(const std::string &action, const Key &k, bool reset) {
        C0503Message *m = IFC_GetReqC0503();
        if (reset) FIX_ClearAll(IFC_GetFixC0503());
        m->bib_link = static_cast<int32_t>(k.doc);
        m->sequence = static_cast<int32_t>(k.seq);
        std::string body(4000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0503());
        body.resize(static_cast<size_t>(length));
        Answer a = send("C0503", action, body);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) {
            FIX_ClearAll(IFC_GetFixC0503());
            FIX_ReadIFC(remaining, in, IFC_GetFixC0503());
        }
        return a;
    }

    // Fills the order form as the assistant would before "CORRECT" or "REPLACE".
    static void fill(const char *vendor, const char *budget, const char *unit, int units) {
        C0503Message *m = IFC_GetReqC0503();
        std::snprintf(m->f118, sizeof m->f118, "%s", vendor);
        std::snprintf(m->bud_a, sizeof m->bud_a, "%s", budget);
        std::snprintf(m->f130, sizeof m->f130, "%s", unit);
        m->f129 = units;
        std::snprintf(m->sub_library, sizeof m->sub_library, "ZB");
        std::snprintf(m->cur_a, sizeof m->cur_a, "EUR");
        m->f132 = 0;
        m->f204_p = 0;
        m->f204_s[0] = 0;
    }

    // C0525: the log lines of an order ("type text" of each line is not parsed: the lines).
    std::vector<std::string> log(const Key &k, const std::string &filter, long *total) {
        Answer a = send("C0525", "", std::string("O") + num(k.doc, 9) + num(k.seq, 5) + num(0, 3) +
                                         num(0, 15) + pad(filter, 100) + num(0, 6) + num(0, 6) + num(0, 4));
        std::vector<std::string> rows;
        EXPECT_EQ(a.code, 0) << a.text;
        if (a.body.size() < 155) return rows;
        if (total != nullptr) *total = std::atol(a.body.substr(149, 6).c_str());
        std::string text = a.body.substr(155);
        size_t at = 0;
        bool heading = true;
        while (at + 4 <= text.size()) {
            size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
            if (n < 4 || at + n > text.size()) break;
            if (!heading) rows.push_back(text.substr(at, n));
            heading = false;
            at += n;
        }
        return rows;
    }

    // A new order of the title saved with the vendor, budget, price, way and status given.
    Key saved(long title, const char *vendor, const char *budget, const char *unit,
              const char *way, const char *status, const char *send = "") {
        Key k = create("NEW", title, 0);
        EXPECT_EQ(order("GET", k, true).code, 0);
        fill(vendor, budget, unit, 1);
        C0503Message *m = IFC_GetReqC0503();
        std::snprintf(m->f120, sizeof m->f120, "%s", way);
        std::snprintf(m->f122, sizeof m->f122, "%s", send);
        std::snprintf(m->f103, sizeof m->f103, "%s", status);
        Answer a = order("REPLACE", k, false);
        EXPECT_EQ(a.code, 0) << a.text;
        return k;
    }

    std::string status(const Key &k) {
        EXPECT_EQ(order("GET", k, true).code, 0);
        return trim(IFC_GetReqC0503()->f103);
    }

    // C0508: the answer; *file the print file's name.
    Answer print(const std::string &action, const Key &k, std::string *file = nullptr,
                 const std::string &name = "") {
        Answer a = send("C0508", action, num(7, 2) + pad("DEFAULT", 100) + num(k.doc, 9) +
                                             num(k.seq, 5) + pad(name, 100));
        if (file != nullptr) *file = a.body.size() >= 216 ? trim(a.body.substr(116, 100)) : "";
        return a;
    }

    // The text of a print file named by its real path (or relative to the Server's working
    // directory).
    static std::string printed(const std::string &name) {
        std::ifstream in(!name.empty() && name[0] == '/' ? name : demo->dir() + "/run/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The real path of the demo's Temp folder ("../run/tmp" from Server's working directory)
    // with a final "/": print files are answered under it, without "..", so that the clients
    // can fetch them.
    static std::string temp() {
        char real[PATH_MAX];
        return realpath((demo->dir() + "/run/tmp").c_str(), real) != nullptr ? std::string(real) + "/" : "?";
    }

    // C0526 on the order's log.
    Answer entry(const std::string &action, const Key &k, long id, const std::string &date,
                 const std::string &type, const std::string &text) {
        return send("C0526", action, std::string("O") + num(k.doc, 9) + num(k.seq, 5) + num(0, 3) +
                                         num(id, 15) + pad(date, 8) + pad(type, 2) + pad("", 2000) +
                                         pad(text, 2000));
    }

    // The entry ids that the list lines' keys carry ("O", title, sequence, entry id).
    static std::vector<long> ids(const std::vector<std::string> &rows, const Key &k) {
        std::vector<long> out;
        const std::string key = "O" + num(k.doc, 9) + num(k.seq, 5);
        for (const std::string &r : rows) {
            size_t at = r.rfind(key);
            if (at != std::string::npos && at + key.size() + 15 <= r.size())
                out.push_back(std::atol(r.substr(at + key.size(), 15).c_str()));
        }
        return out;
    }

    // The budget's encumbrances: their number and their sum in hundredths (C0126 lists the
    // transactions of the kind; the first amount of a line is its current amount).
    void encumbrances(const std::string &budget, int *count, long *cents) {
        asAdmin = true;
        Answer a = send("C0126", "", pad(budget, 50) + pad("ENC", 100) + num(0, 6) + num(0, 6));
        asAdmin = false;
        *count = 0;
        *cents = 0;
        ASSERT_EQ(a.code, 0) << a.text;
        ASSERT_GE(a.body.size(), 172u);
        std::string text = a.body.substr(172);
        size_t at = 0;
        bool heading = true;
        while (at + 4 <= text.size()) {
            size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
            if (n < 4 || at + n > text.size()) break;
            std::string row = text.substr(at, n);
            at += n;
            if (heading) {
                heading = false;
                continue;
            }
            // The amount column: digits, the decimal point the list shows, two digits.
            size_t comma = row.find('.');
            while (comma != std::string::npos &&
                   !(comma > 0 && std::isdigit(static_cast<unsigned char>(row[comma - 1])) &&
                     comma + 2 < row.size() && std::isdigit(static_cast<unsigned char>(row[comma + 1])) &&
                     std::isdigit(static_cast<unsigned char>(row[comma + 2]))))
                comma = row.find('.', comma + 1);
            // An encumbrance that went with its order's payment keeps no current amount.
            if (comma == std::string::npos) continue;
            size_t begin = comma;
            while (begin > 0 && std::isdigit(static_cast<unsigned char>(row[begin - 1])))
                --begin;
            long whole = std::atol(row.substr(begin, comma - begin).c_str());
            long part = std::atol(row.substr(comma + 1, 2).c_str());
            bool negative = begin > 0 && row[begin - 1] == '-';
            *cents += (negative ? -1 : 1) * (whole * 100 + part);
            ++*count;
        }
    }

    // The encumbered sum of the budget's summary record (C0115, the balance display).
    long summaryEncumbered(const std::string &budget) {
        asAdmin = true;
        Answer a = send("C0115", "", pad("", 15) + pad(budget, 50));
        asAdmin = false;
        EXPECT_EQ(a.code, 0) << a.text;
        size_t at = a.body.find("ENC");
        if (at == std::string::npos) {
            ADD_FAILURE() << a.body;
            return -1;
        }
        size_t comma = a.body.find_first_of(",.", at);
        size_t begin = comma;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(a.body[begin - 1])))
            --begin;
        if (comma == std::string::npos || begin == comma) {
            ADD_FAILURE() << a.body.substr(at, 200);
            return -1;
        }
        long v = std::atol(a.body.substr(begin, comma - begin).c_str()) * 100 +
                 std::atol(a.body.substr(comma + 1, 2).c_str());
        return begin > 0 && a.body[begin - 1] == '-' ? -v : v;
    }

    WireClient client_;
    WireClient *current_ = &client_;
};

TEST_F(Orders, NewOrderTakesTheDefaultsAndACopyLosesItsClaimsAndDates) {
    Key k = create("NEW", 1, 0, "M", "ab");
    ASSERT_GT(k.seq, 0);
    EXPECT_EQ(k.doc, 1);
    EXPECT_EQ(k.line, k.total);
    Answer a = order("GET", k, true);
    ASSERT_EQ(a.code, 0) << a.text;
    C0503Message *m = IFC_GetReqC0503();
    EXPECT_STREQ(m->f102_1, "AB");
    EXPECT_STREQ(m->f136, "Y");
    EXPECT_STREQ(m->f103, "NEW");
    EXPECT_STREQ(m->f116, "-");
    EXPECT_STREQ(m->f115, "-");
    EXPECT_STREQ(m->title_alpha, "L");
    EXPECT_STREQ(m->text_alpha, "L");
    EXPECT_STREQ(m->f002, "20260315");
    EXPECT_EQ(m->f146, 1);
    EXPECT_FALSE(trim(m->title).empty());

    // A title that is not stored gets no order.
    Answer missing;
    Answer none = send("C0501", "NEW", num(0, 6) + num(0, 6) + num(999999, 9) + num(0, 5) + "M" + pad("", 5));
    EXPECT_EQ(none.code, 457);
    (void)missing;
}

TEST_F(Orders, ACopyHasNoNumbersDatesPersonOrClaims) {
    Key original{14, 1, 0, 0};
    ASSERT_EQ(order("GET", original, true).code, 0);
    C0503Message *m = IFC_GetReqC0503();
    ASSERT_EQ(trim(m->f102_2), "N-2");
    std::string file;
    ASSERT_EQ(print("P-INFO", original, &file).code, 0);
    EXPECT_NE(printed(file).find("Claim 10.03.2026"), std::string::npos) << printed(file);
    // the expected arrival, stored as 20260401, as the desk shows dates
    EXPECT_NE(printed(file).find("\nExpected 01.04.2026\n"), std::string::npos) << printed(file);

    Key copy = create("DUP", 14, 1);
    EXPECT_EQ(copy.doc, 14);
    EXPECT_NE(copy.seq, 1);
    EXPECT_EQ(copy.total, 2);
    ASSERT_EQ(order("GET", copy, true).code, 0);
    EXPECT_STREQ(m->f103, "NEW");
    EXPECT_EQ(trim(m->f102_1), "OLD"); // the number is numbered anew: the suffix stands in
    EXPECT_EQ(trim(m->f102_2), "");
    EXPECT_EQ(trim(m->f102_3), "");
    EXPECT_EQ(trim(m->f105), "");
    EXPECT_EQ(trim(m->f124), "");
    EXPECT_EQ(trim(m->f127), "");
    EXPECT_EQ(trim(m->ben_link), "");
    EXPECT_EQ(trim(m->f112), "");
    EXPECT_EQ(trim(m->f118), "V-ACT");
    EXPECT_EQ(m->f129, 2);
    ASSERT_EQ(print("P-INFO", copy, &file).code, 0);
    EXPECT_EQ(printed(file).find("Claim "), std::string::npos) << printed(file);
    EXPECT_EQ(printed(file).find("Expected "), std::string::npos) << printed(file);
}

TEST_F(Orders, TitleListPagesFortyLines) {
    // Title 5 holds the demo's order LQ-0106 and 55 new ones.
    Key last;
    for (int i = 0; i < 55; ++i)
        last = create("NEW", 5, 0);
    EXPECT_EQ(last.total, 56);
    struct Case {
        long start;
        int lines;
    } cases[] = {{0, 40}, {41, 16}};
    for (const Case &c : cases) {
        Answer a = send("C0502", "", num(5, 9) + num(last.seq, 5) + "L" + pad("", 100) + num(0, 6) +
                                         num(c.start, 6) + num(0, 4));
        ASSERT_EQ(a.code, 0) << a.text;
        // Reply: key, title, line_number, start, no_lines, total_no_lines, the list.
        ASSERT_GE(a.body.size(), 137u);
        EXPECT_EQ(std::atol(a.body.substr(127, 4).c_str()), c.lines) << c.start;
        EXPECT_EQ(std::atol(a.body.substr(131, 6).c_str()), 56);
        EXPECT_EQ(std::atol(a.body.substr(115, 6).c_str()), 56);
        EXPECT_FALSE(trim(a.body.substr(15, 100)).empty());
    }
}

TEST_F(Orders, CorrectComputesThePricesInHundredths) {
    Key k = create("NEW", 2, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "", "12,50", 4);
    C0503Message *m = IFC_GetReqC0503();
    m->f204_p = 10.0;
    std::strcpy(m->f204_s, "-");
    Answer a = order("CORRECT", k, false);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(trim(m->f131), "50.00");
    EXPECT_DOUBLE_EQ(m->f132, 12.50);
    EXPECT_DOUBLE_EQ(m->f133, 45.00);
    EXPECT_DOUBLE_EQ(m->f134, 45.00);
    EXPECT_EQ(trim(m->f119), "Active Books");
}

TEST_F(Orders, ReplaceRefusesEachPartyWithItsWarningAndStoresNothing) {
    struct Case {
        const char *name;
        const char *vendor, *budget, *target, *approver;
        int warning;
        int control;
    } cases[] = {
        {"unknown person", "V-ACT", "", "999999", "", 206, 7},
        {"approver not a number", "V-ACT", "", "", "abc", 206, 42},
        {"no vendor", "", "", "", "", 207, 10},
        {"unknown vendor", "V-NONE", "", "", "", 207, 10},
        {"inactive vendor", "V-OFF", "", "", "", 223, 10},
        {"vendor of another sublibrary", "V-AWAY", "", "", "", 225, 10},
        {"unknown budget", "V-ACT", "B-NONE", "", "", 226, 34},
        {"budget of another sublibrary", "V-ACT", "B-AWAY", "", "", 227, 34},
    };
    Key k = create("NEW", 7, 0);
    for (const Case &c : cases) {
        ASSERT_EQ(order("GET", k, true).code, 0);
        fill(c.vendor, c.budget, "10.00", 1);
        C0503Message *m = IFC_GetReqC0503();
        std::snprintf(m->ben_link, sizeof m->ben_link, "%s", c.target);
        std::snprintf(m->app_link, sizeof m->app_link, "%s", c.approver);
        Answer a = order("REPLACE", k, false);
        EXPECT_EQ(a.code, 20) << c.name;
        EXPECT_EQ(a.control, c.control) << c.name;
        EXPECT_FALSE(a.text.empty()) << c.name;
        ASSERT_EQ(order("GET", k, true).code, 0);
        EXPECT_EQ(trim(m->f118), "") << c.name;
        EXPECT_STREQ(m->f103, "NEW") << c.name;
    }
}

TEST_F(Orders, FirstSaveLogsMakesItemsHoldAndEncumbrance) {
    int encumbered = 0;
    long cents = 0;
    encumbrances("BOOKS-2026", &encumbered, &cents);
    // Title 1 has a loanable copy that can fill the person's hold.
    Key k = create("NEW", 1, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "BOOKS-2026", "12,50", 3);
    C0503Message *m = IFC_GetReqC0503();
    std::strcpy(m->ben_link, "1");
    std::strcpy(m->f113, "R");
    std::strcpy(m->f137, "GEN");
    Answer a = order("REPLACE", k, false);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(trim(m->f112), "Smith");
    EXPECT_DOUBLE_EQ(m->f133, 37.50);
    // The information sheet prints the price, stored as 37,50, with the point on its own line.
    std::string sheet;
    ASSERT_EQ(print("P-INFO", k, &sheet).code, 0);
    EXPECT_NE(printed(sheet).find("\nPrice 37.50\n"), std::string::npos) << printed(sheet);
    long total = 0;
    std::vector<std::string> rows = log(k, "", &total);
    std::string all;
    for (const std::string &r : rows)
        all += r + "\n";
    EXPECT_EQ(total, 4) << all;
    EXPECT_NE(all.find("Order saved"), std::string::npos) << all;
    EXPECT_NE(all.find("3 items created"), std::string::npos) << all;
    EXPECT_NE(all.find("Hold placed for Smith"), std::string::npos) << all;
    EXPECT_NE(all.find("BOOKS-2026"), std::string::npos) << all;
    // Three items and one encumbrance of the order's price.
    Answer figures = send("C0506", "ORDER", num(k.doc, 9) + num(k.seq, 5) + pad("", 50));
    ASSERT_EQ(figures.code, 0) << figures.text;
    EXPECT_EQ(std::atol(figures.body.substr(68, 5).c_str()), 3);
    int count = 0;
    long sum = 0;
    encumbrances("BOOKS-2026", &count, &sum);
    EXPECT_EQ(count, encumbered + 1);
    EXPECT_EQ(sum - cents, 3750);

    // The filter keeps the entries of the types named.
    long filtered = 0;
    log(k, "03 09", &filtered);
    EXPECT_EQ(filtered, 2);

    // A later save re-posts the encumbrance; a cancellation posts nothing and logs "01".
    ASSERT_EQ(order("GET", k, true).code, 0);
    EXPECT_STREQ(m->f103, "NEW");
    EXPECT_STREQ(m->f136, "Y");
    std::strcpy(m->f103, "LC");
    asAdmin = true;
    a = order("REPLACE", k, false);
    asAdmin = false;
    ASSERT_EQ(a.code, 0) << a.text;
    rows = log(k, "01", &total);
    EXPECT_EQ(total, 1);
    ASSERT_EQ(order("GET", k, true).code, 0);
    EXPECT_STREQ(m->f103, "LC");
    // The cancellation took the encumbrance and the unarrived items away.
    encumbrances("BOOKS-2026", &count, &sum);
    EXPECT_EQ(count, encumbered);
    EXPECT_EQ(sum, cents);
    figures = send("C0506", "ORDER", num(k.doc, 9) + num(k.seq, 5) + pad("", 50));
    EXPECT_EQ(std::atol(figures.body.substr(68, 5).c_str()), 0);
}

TEST_F(Orders, ARefusedHoldIsAWarningAndTheOrderStays) {
    struct Case {
        long title;
        const char *person, *reason;
    } cases[] = {
        {4, "1", "No item can fill the hold"},                // no item of title 4 can fill it
        {1, "2", "Holds are not allowed for this borrower"}, // the borrower's own check
    };
    for (const Case &c : cases) {
        Key k = create("NEW", c.title, 0);
        ASSERT_EQ(order("GET", k, true).code, 0);
        fill("V-ACT", "", "5.00", 1);
        C0503Message *m = IFC_GetReqC0503();
        std::strcpy(m->ben_link, c.person);
        std::strcpy(m->f113, "R");
        Answer a = order("REPLACE", k, false);
        EXPECT_EQ(a.code, 20) << c.reason;
        EXPECT_EQ(a.control, 7) << c.reason;
        EXPECT_NE(a.text.find(c.reason), std::string::npos) << a.text;
        ASSERT_EQ(order("GET", k, true).code, 0);
        EXPECT_EQ(trim(m->f118), "V-ACT") << c.reason;
        long total = 0;
        log(k, "04", &total);
        EXPECT_EQ(total, 1) << c.reason; // the items' entry, no hold entry
    }
}

TEST_F(Orders, ReplaceChecksTheSublibrarySentAndTheOrdersOwn) {
    // The sublibrary sent is not the user's.
    Key k = create("NEW", 16, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "", "1.00", 1);
    C0503Message *m = IFC_GetReqC0503();
    std::strcpy(m->sub_library, "QQ");
    asClerk = true;
    EXPECT_EQ(order("REPLACE", k, false).code, 129);
    // The order's own sublibrary is not the user's, though the one sent is.
    Key foreign{15, 1, 0, 0};
    ASSERT_EQ(order("GET", foreign, true).code, 0);
    EXPECT_STREQ(m->sub_library, "QQ");
    fill("V-ACT", "", "1.00", 1);
    EXPECT_EQ(order("REPLACE", foreign, false).code, 129);
    asClerk = false;
    // Neither order took the vendor: a refused first save drops the unsaved order, which the
    // clerk of the acquisitions group may delete.
    EXPECT_EQ(order("GET", foreign, true).code, 457);
    EXPECT_EQ(order("GET", k, true).code, 457);
}

TEST_F(Orders, ReadOnlyStatesTakeTheStoredValue) {
    Key k = create("NEW", 17, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "", "1.00", 1);
    C0503Message *m = IFC_GetReqC0503();
    std::strcpy(m->f116, "+");
    std::strcpy(m->f115, "+");
    ASSERT_EQ(order("REPLACE", k, false).code, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    EXPECT_STREQ(m->f116, "-");
    EXPECT_STREQ(m->f115, "-");
}

TEST_F(Orders, AnotherActionWordOnlySetsTheBudgetPeriod) {
    Key k = create("NEW", 6, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    C0503Message *m = IFC_GetReqC0503();
    std::strcpy(m->f118, "V-X");
    m->f146 = 0;
    Answer a = order("LOOK", k, false);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(m->f146, 1);
    EXPECT_STREQ(m->f118, "V-X");
}

TEST_F(Orders, LogEntriesAreListedFilteredAndKeptByTheirOrder) {
    // 55 entries of one order and 45 of another, each with its own action date: 100 dated
    // entries, the only ones of the pool.
    Key first = create("NEW", 12, 0), second = create("NEW", 12, 0);
    const char *types[] = {"01", "08", "05"};
    char date[9];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(date, sizeof date, "2026%02d%02d", 1 + i / 28, 1 + i % 28);
        Answer a = entry("CREATE", i < 55 ? first : second, 0, date, types[i % 3],
                         "note " + std::to_string(i));
        ASSERT_EQ(a.code, 0) << a.text;
    }
    // Without a type or a text nothing is written; "00000000" writes no action date.
    EXPECT_EQ(entry("CREATE", second, 0, "20260101", "", "no type").code, 0);
    EXPECT_EQ(entry("CREATE", second, 0, "20260101", "07", "").code, 0);
    EXPECT_EQ(entry("CREATE", second, 0, "00000000", "07", "undated").code, 0);

    long total = 0;
    std::vector<std::string> rows = log(first, "", &total);
    EXPECT_EQ(total, 55);
    EXPECT_EQ(rows.size(), 40u);
    log(first, "01 08", &total);
    EXPECT_EQ(total, 37); // 19 of "01" and 18 of "08" among the first 55
    log(second, "07", &total);
    EXPECT_EQ(total, 1);

    // C0535 from entry 41: the 41st to 80th by date; start and line_number come back as 1.
    Answer dated = send("C0535", "", num(0, 7) + num(41, 7));
    ASSERT_EQ(dated.code, 0) << dated.text;
    ASSERT_GE(dated.body.size(), 28u);
    EXPECT_EQ(std::atol(dated.body.substr(0, 7).c_str()), 1);
    EXPECT_EQ(std::atol(dated.body.substr(7, 7).c_str()), 1);
    EXPECT_EQ(std::atol(dated.body.substr(14, 7).c_str()), 40);
    EXPECT_EQ(std::atol(dated.body.substr(21, 7).c_str()), 100);
    std::snprintf(date, sizeof date, "2026%02d%02d", 1 + 40 / 28, 1 + 40 % 28);
    size_t firstLine = dated.body.find("0", 28);
    EXPECT_NE(dated.body.find(date, firstLine), std::string::npos);

    // One entry: read, changed, its date taken away; an entry is found only under its order.
    std::vector<long> entries = ids(rows, first);
    ASSERT_EQ(entries.size(), 40u);
    const long id = entries[0];
    Answer got = entry("GET", first, id, "", "", "");
    ASSERT_EQ(got.code, 0) << got.text;
    EXPECT_EQ(got.body.substr(33, 8), "20260101");
    EXPECT_EQ(got.body.substr(41, 2), "01");
    EXPECT_EQ(trim(got.body.substr(2043, 2000)), "note 0");
    EXPECT_EQ(entry("PUT", first, id, "", "", "changed").code, 0);
    EXPECT_EQ(trim(entry("GET", first, id, "", "", "").body.substr(2043, 2000)), "changed");
    EXPECT_EQ(entry("GET", second, id, "", "", "").code, 457);
    EXPECT_EQ(entry("PUT", second, id, "", "", "foreign").code, 457);
    EXPECT_EQ(entry("GET", first, 999999999, "", "", "").code, 457);
    EXPECT_EQ(entry("RESET-", first, id, "", "", "").code, 0);
    EXPECT_EQ(trim(entry("GET", first, id, "", "", "").body.substr(33, 8)), "");
    EXPECT_EQ(entry("RESET-", first, id, "", "", "").code, 0);
    dated = send("C0535", "", num(0, 7) + num(0, 7));
    EXPECT_EQ(std::atol(dated.body.substr(21, 7).c_str()), 99);
}

TEST_F(Orders, ArrivalDateFromTheVendorsDeliveryDays) {
    struct Case {
        const char *open, *type, *expected, *typeAfter;
        const char *action;
    } cases[] = {
        {"20260215", "AI", "20260317", "AI", ""},  // 208: 30 days across a month end
        {"20261215", "AI", "20270114", "AI", ""},  // and across a year end
        {"20260301", "XX", "20260301", "XX", ""},  // no interval for the type: the open date
        {"20260301", "", "20260311", "BK", ""},    // no type: the first interval, 206
    };
    for (const Case &c : cases) {
        C0507Message *m = IFC_GetReqC0507();
        FIX_ClearAll(IFC_GetFixC0507());
        std::snprintf(m->vendor_code, sizeof m->vendor_code, "V-DAYS");
        std::snprintf(m->start_date, sizeof m->start_date, "%s", c.open);
        std::snprintf(m->term_code, sizeof m->term_code, "%s", c.type);
        std::string body(1000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0507());
        body.resize(static_cast<size_t>(length));
        Answer a = send("C0507", c.action, body);
        ASSERT_EQ(a.code, 0) << a.text << " " << a.control;
        FIX_ClearAll(IFC_GetFixC0507());
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        FIX_ReadIFC(remaining, in, IFC_GetFixC0507());
        EXPECT_STREQ(m->due_date, c.expected) << c.open << " " << c.type;
        EXPECT_STREQ(m->term_code, c.typeAfter) << c.open << " " << c.type;
    }
    C0507Message *m = IFC_GetReqC0507();
    FIX_ClearAll(IFC_GetFixC0507());
    std::snprintf(m->vendor_code, sizeof m->vendor_code, "V-NONE");
    std::string body(1000, ' ');
    char *cursor = body.data();
    int32_t length = 0;
    FIX_WriteIFC(length, cursor, IFC_GetFixC0507());
    body.resize(static_cast<size_t>(length));
    EXPECT_EQ(send("C0507", "", body).code, 117);
}

TEST_F(Orders, OrderLetterSendsByMailAndMovesTheStatus) {
    Key k = saved(9, "V-ACT", "BOOKS-2026", "20.00", "LE", "RSV", "EMAIL");
    EXPECT_EQ(status(k), "RSV");
    std::string file;
    Answer a = print("P-VENDOR", k, &file);
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.find(temp()), 0u) << file;
    const std::string text = printed(file);
    EXPECT_NE(text.find("## - "), std::string::npos) << text;
    EXPECT_NE(text.find("orders@v-act.invalid"), std::string::npos) << text;
    EXPECT_EQ(status(k), "SV");
    long total = 0;
    log(k, "01", &total);
    EXPECT_EQ(total, 1);

    // Sent already: refused; then cancelled (the demo pool lets only the administrator
    // delete the encumbrance and items that a cancellation removes), then refused again.
    EXPECT_EQ(print("P-VENDOR", k).code, 113);
    asAdmin = true;
    a = print("P-CANCEL", k, &file);
    asAdmin = false;
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_NE(printed(file).find("Cancelled: "), std::string::npos) << printed(file);
    EXPECT_EQ(status(k), "LC");
    EXPECT_EQ(print("P-CANCEL", k).code, 110);
    EXPECT_EQ(print("P-VENDOR", k).code, 115);
}

TEST_F(Orders, OrderLetterRefusalsAndBudgetChecks) {
    struct Case {
        const char *name, *budget, *way, *status;
        int answer;
        const char *after;
        long logged; // status entries "01" afterwards
    } cases[] = {
        {"not ready", "BOOKS-2026", "LE", "NEW", 111, "NEW", 0},
        {"by list", "BOOKS-2026", "LI", "RSV", 105, "RSV", 0},
        {"by EDI", "BOOKS-2026", "ED", "RSV", 106, "RSV", 0},
        {"no encumbrance", "", "LE", "RSV", 103, "IP", 0},
        {"budget does not cover", "B-SMALL", "LE", "RSV", 104, "IP", 0},
    };
    for (const Case &c : cases) {
        Key k = saved(10, "V-ACT", c.budget, "80.00", c.way, c.status);
        if (std::strcmp(c.budget, "B-SMALL") == 0) {
            // 50.00 of the small fund moves away: 50.00 are left for the 80.00 encumbered.
            asAdmin = true;
            Answer t = send("C0129", "", pad("B-SMALL", 50) + pad("BOOKS-2026", 50) + num(5000, 14) +
                                             pad("", 200));
            asAdmin = false;
            ASSERT_EQ(t.code, 0) << t.text;
        }
        std::string file;
        Answer a = print("P-VENDOR", k, &file);
        EXPECT_EQ(a.code, c.answer) << c.name << " " << a.text;
        EXPECT_TRUE(file.empty()) << c.name;
        EXPECT_EQ(status(k), c.after) << c.name;
        long total = -1;
        log(k, "01", &total);
        EXPECT_EQ(total, c.logged) << c.name;
    }
    // A letter to a vendor that is no longer active: 112, nothing printed, still "RSV".
    const Key sleeping{24, 1, 0, 0};
    std::string file;
    Answer a = print("P-VENDOR", sleeping, &file);
    EXPECT_EQ(a.code, 112) << a.text;
    EXPECT_TRUE(file.empty()) << file;
    EXPECT_EQ(status(sleeping), "RSV");
    long total = -1;
    log(sleeping, "01", &total);
    EXPECT_EQ(total, 0);
}

TEST_F(Orders, InformationSheetGoesToABareNameInTheTemporaryDirectory) {
    Key k = saved(11, "V-ACT", "", "5.00", "LE", "NEW");
    struct Case {
        const char *sent;
        const char *expected; // in the Temp folder; "" a new temporary name
    } cases[] = {
        {"", ""},
        {"info.txt", "info.txt"},
        {"../../etc/korvella.cfg", "korvella.cfg"},
        {"..", ""},
    };
    for (const Case &c : cases) {
        std::string file;
        Answer a = print("P-INFO", k, &file, c.sent);
        ASSERT_EQ(a.code, 0) << a.text;
        if (c.expected[0] != 0)
            EXPECT_EQ(file, temp() + c.expected) << c.sent;
        else
            EXPECT_EQ(file.find(temp()), 0u) << file;
        EXPECT_NE(printed(file).find("Vendor V-ACT"), std::string::npos) << file;
    }
    EXPECT_EQ(status(k), "NEW");
    EXPECT_EQ(print("P-OTHER", k).code, 0);
}

TEST_F(Orders, VendorCheckAndInvoiceHeader) {
    auto check = [&](const std::string &action, const char *vendor, const char *number,
                     const char *create) {
        return send("C0510", action, pad(vendor, 20) + pad(number, 30) + " " + create + pad("", 20) +
                                         "   " + pad("", 2000) + pad("", 200));
    };
    EXPECT_EQ(check("VENDOR-N", "V-OFF", "", "N").code, 112);
    EXPECT_EQ(check("VENDOR-N", "V-ACT", "", "N").code, 0);
    EXPECT_EQ(check("VENDOR-N", "V-NONE", "", "N").code, 117);
    Answer a = check("", "V-ACT", "INV-77", "N");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(50, 1), "N");
    a = check("", "V-ACT", "INV-77", "Y");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(50, 1), "N");
    // A debit header of today in the standard currency, shown by its line.
    ASSERT_GE(a.body.size(), 2275u);
    EXPECT_EQ(trim(a.body.substr(2075, 200)), "INV-77 D EUR 20260315");
    a = check("", "V-ACT", "INV-77", "N");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(50, 1), "Y");
    EXPECT_EQ(trim(a.body.substr(2075, 200)), "INV-77 D EUR 20260315");
}

TEST_F(Orders, TwoAssistantsRacingOnOneBudgetKeepItsEncumbrancesExact) {
    WireClient other;
    struct Step {
        int who;            // 0 this client, 1 the other
        int which;          // order 0 or 1
        const char *unit;   // unit price sent
        int units;
        const char *status; // status sent ("" keeps it)
        long expected[2];   // current prices of both orders in hundredths (-1: none)
    } steps[] = {
        {0, 0, "30.00", 1, "NEW", {3000, -1}},
        {1, 1, "12,50", 2, "NEW", {3000, 2500}},
        {0, 0, "41.10", 1, "", {4110, 2500}},
        {1, 1, "12,50", 3, "", {4110, 3750}},
        {0, 0, "41.10", 1, "LC", {-1, 3750}},
        {1, 1, "0,01", 3, "", {-1, 3}},
    };
    Key keys[2];
    current_ = &client_;
    keys[0] = create("NEW", 13, 0);
    // Server closes a connection that sends nothing within its first second: the second
    // assistant connects when he starts.
    ASSERT_TRUE(other.open(demo->port));
    current_ = &other;
    keys[1] = create("NEW", 13, 0);
    for (const Step &s : steps) {
        current_ = s.who == 0 ? &client_ : &other;
        ASSERT_EQ(order("GET", keys[s.which], true).code, 0);
        fill("V-ACT", "B-RACE", s.unit, s.units);
        C0503Message *m = IFC_GetReqC0503();
        if (s.status[0] != 0) std::snprintf(m->f103, sizeof m->f103, "%s", s.status);
        // A cancellation deletes records, which the demo pool leaves to the administrator.
        asAdmin = std::strcmp(s.status, "LC") == 0;
        Answer a = order("REPLACE", keys[s.which], false);
        asAdmin = false;
        ASSERT_EQ(a.code, 0) << a.text;
        current_ = &client_;
        int count = 0;
        long sum = 0;
        encumbrances("B-RACE", &count, &sum);
        long expected = 0;
        int live = 0;
        for (long e : s.expected)
            if (e >= 0) {
                expected += e;
                ++live;
            }
        EXPECT_EQ(sum, expected) << s.unit;
        EXPECT_EQ(count, live) << s.unit;
        EXPECT_EQ(summaryEncumbered("B-RACE"), expected) << s.unit;
    }
    current_ = &client_;
}

TEST_F(Orders, OrderFoundByOneIndexTerm) {
    struct Case {
        const char *code, *text;
        int answer;
        const char *status;
        long doc, seq;
    } cases[] = {
        {"NUM", "A-1", 0, "", 14, 1},
        {"NUM", "A-2", 0, "M", 0, 0},
        {"NUM", "NONE", 0, "N", 0, 0},
        {"NUM", "A-1\" OR NUM=A-2", 0, "N", 0, 0}, // one term: nothing of it is query syntax
        {"IDN", "999999", 457, "", 0, 0},
        {"XYZ", "1", 191, "", 0, 0},
        {"", "A-1", 191, "", 0, 0},
    };
    for (const Case &c : cases) {
        Answer a = send("C0505", "", pad(c.code, 5) + pad(c.text, 35) + " " + num(0, 9) + num(0, 5));
        EXPECT_EQ(a.code, c.answer) << c.code << " " << c.text << " " << a.text;
        ASSERT_GE(a.body.size(), 55u);
        EXPECT_EQ(trim(a.body.substr(40, 1)), c.status) << c.code << " " << c.text;
        EXPECT_EQ(std::atol(a.body.substr(41, 9).c_str()), c.doc) << c.code << " " << c.text;
        EXPECT_EQ(std::atol(a.body.substr(50, 5).c_str()), c.seq) << c.code << " " << c.text;
    }
}

TEST_F(Orders, OrderFiguresForTheOrderForm) {
    Answer a = send("C0506", "ORDER", num(14, 9) + num(1, 5) + pad("", 30) + pad("", 20));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 483u);
    EXPECT_EQ(trim(a.body.substr(14, 30)), "N-1");
    EXPECT_EQ(trim(a.body.substr(44, 20)), "V-ACT");
    EXPECT_EQ(a.body.substr(64, 4), "YYNM");
    EXPECT_EQ(a.body.substr(68, 15), num(0, 15));
    const std::string title = trim(a.body.substr(283, 200));
    EXPECT_FALSE(title.empty());
    // Another action word: the title's line only.
    a = send("C0506", "TITLE", num(14, 9) + num(1, 5) + pad("", 30) + pad("", 20));
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(trim(a.body.substr(14, 30)), "");
    EXPECT_EQ(trim(a.body.substr(64, 4)), "");
    EXPECT_EQ(trim(a.body.substr(283, 200)), title);
    EXPECT_EQ(send("C0506", "ORDER", num(14, 9) + num(77, 5) + pad("", 50)).code, 457);
}

TEST_F(Orders, InformationLinesOfAnOrderAndItsTitle) {
    Key k = create("NEW", 19, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "BOOKS-2026", "3.00", 2);
    ASSERT_EQ(order("REPLACE", k, false).code, 0);
    Key s = saved(19, "V-ACT", "", "9.00", "LE", "NEW");
    auto lines = [&](const std::string &action, const Key &key) {
        Answer a = send("C0520", action, num(key.doc, 9) + num(key.seq, 5) + pad("", 20) + pad("", 30));
        EXPECT_EQ(a.code, 0) << action << " " << a.text;
        std::vector<std::string> out;
        for (int i = 0; i < 12 && a.body.size() >= 64u + 50u * (i + 1); ++i)
            out.push_back(trim(a.body.substr(64 + 50 * static_cast<size_t>(i), 50)));
        return out;
    };
    std::vector<std::string> l = lines("ORDER", k);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "(2)");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[3], "BOOKS-2026");
    EXPECT_EQ(l[5], "(2/0)");
    EXPECT_EQ(l[8], "(2)");
    EXPECT_EQ(l[4], "");
    EXPECT_NE(l[2].find("V-ACT"), std::string::npos) << l[2];
    EXPECT_EQ(l[7], "15.03.2026");  // the log node's date in the one display form
    l = lines("ORDER-DOC", k);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], "(2)");
    EXPECT_EQ(l[2], "");
    // A subscription order counts no items and shows no units.
    C0503Message *m = IFC_GetReqC0503();
    ASSERT_EQ(order("GET", s, true).code, 0);
    std::strcpy(m->f100, "S");
    ASSERT_EQ(order("REPLACE", s, false).code, 0);
    l = lines("ORDER", s);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[5], "");
    EXPECT_EQ(l[8], "");
}

// The demo's order of three copies, imported after this runtime's fourteen orders, keeps its
// arrival, invoice line and claim (their links follow the orders and lines added before them).
TEST_F(Orders, TheDemosOrdersKeepTheirLinksBesideTheTestsOrders) {
    Answer a = send("C0520", "ORDER", num(5, 9) + num(1, 5) + pad("", 20) + pad("", 30));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 64u + 600u);
    EXPECT_NE(trim(a.body.substr(64 + 50 * 2, 50)).find("V-ALPHA"), std::string::npos) << a.body;
    EXPECT_EQ(trim(a.body.substr(64 + 50 * 4, 50)), "(1)");
    EXPECT_EQ(trim(a.body.substr(64 + 50 * 5, 50)), "(3/1)");
    a = send("C0520", "INVOICE", num(0, 9) + num(0, 5) + pad("V-ALPHA", 20) + pad("AL-2026-117", 30));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 64u + 600u);
    EXPECT_EQ(trim(a.body.substr(64 + 50 * 11, 50)), "(2 -111.00 / -111.00)");
}

TEST_F(Orders, InvoiceSummaryLineSignsItsAmounts) {
    Answer a = send("C0520", "INVOICE", num(0, 9) + num(0, 5) + pad("V-ACT", 20) + pad("INV-9", 30));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 64u + 600u);
    EXPECT_EQ(trim(a.body.substr(64 + 50 * 11, 50)), "(2  90.00 / -100.00)");
    EXPECT_EQ(send("C0520", "INVOICE", num(0, 9) + num(0, 5) + pad("V-ACT", 20) + pad("INV-0", 30)).code, 457);
}

TEST_F(Orders, TreeInformationIsLabelledWellFormedXml) {
    auto check = [&](const std::string &text, size_t expected) {
        // "##LABEL text##" lines stand before each document.
        std::vector<std::string> docs;
        size_t at = 0;
        while ((at = text.find("##LABEL ", at)) != std::string::npos) {
            size_t end = text.find("##", at + 8);
            ASSERT_NE(end, std::string::npos);
            size_t next = text.find("##LABEL ", end + 2);
            docs.push_back(text.substr(end + 2, next == std::string::npos ? std::string::npos : next - end - 2));
            at = end + 2;
        }
        if (expected == 1 && docs.empty()) docs.push_back(text);
        ASSERT_EQ(docs.size(), expected) << text;
        for (size_t i = 0; i < docs.size(); ++i) {
            const std::string file = demo->dir() + "/tree" + std::to_string(i) + ".xml";
            std::ofstream(file) << docs[i];
            EXPECT_EQ(WIRE_Run("xmllint --noout " + file + " 2>/dev/null"), 0) << docs[i];
        }
    };
    Answer a = send("C0504", "", num(14, 9) + num(1, 5));
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GT(a.body.size(), 14u);
    EXPECT_NE(a.body.find("##LABEL Order##"), std::string::npos);
    EXPECT_NE(a.body.find("##LABEL Title##"), std::string::npos);
    check(a.body.substr(14), 2);
    a = send("C0536", "", pad("V-ACT", 20));
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_NE(a.body.find("Active Books"), std::string::npos) << a.body;
    check(a.body.substr(20), 1);
    EXPECT_EQ(send("C0536", "", pad("V-NONE", 20)).code, 117);
    EXPECT_EQ(send("C0504", "", num(14, 9) + num(77, 5)).code, 457);
}

// An order whose title is not stored answers its own tree information, not a failure.
TEST_F(Orders, TreeInformationOfAnOrderWhoseTitleIsNotStored) {
    Answer a = send("C0504", "", num(90000, 9) + num(1, 5));
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_NE(a.body.find("##LABEL Order##"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("<td>NEW</td>"), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find("##LABEL Title##"), std::string::npos) << a.body;
}

// C0517 with the vendor criterion (and the other fields given); the reply's fields.
struct OrderList {
    int code = 0;
    long lines = 0, total = 0;
    std::string set;
    std::vector<std::string> rows;
};

class OrderLists : public Orders {
protected:
    OrderList list(const std::string &vendor, const std::string &set = "", long start = 0,
                   const std::string &from = "", const std::string &group = "",
                   const std::string &type = "") {
        Answer a = send("C0517", "", pad(from, 8) + pad("", 8) + pad(group, 10) + pad(vendor, 20) +
                                         pad(type, 1) + pad("", 2) + pad(set, 100) + num(0, 6) +
                                         num(start, 6) + num(0, 4) + num(0, 6));
        OrderList l;
        l.code = a.code;
        if (a.body.size() < 171) return l;
        // The set number stands after the criteria (8 + 8 + 10 + 20 + 1 + 2 characters).
        l.set = trim(a.body.substr(49, 100));
        l.lines = std::atol(a.body.substr(161, 4).c_str());
        l.total = std::atol(a.body.substr(165, 6).c_str());
        std::string text = a.body.substr(171);
        size_t at = 0;
        bool heading = true;
        while (at + 4 <= text.size()) {
            size_t n = static_cast<size_t>(std::atoi(text.substr(at, 4).c_str()));
            if (n < 4 || at + n > text.size()) break;
            if (!heading) l.rows.push_back(text.substr(at, n));
            heading = false;
            at += n;
        }
        return l;
    }

    // The body of a C0516.
    static std::string removal(const Key &k, const std::vector<long> &positions,
                               const std::string &set, bool force, bool print) {
        std::string slots;
        for (long p : positions)
            slots += num(p, 6);
        slots.resize(6000, '0');
        return num(7, 2) + pad(print ? "PRINTER" : "NO-PRINT", 100) + "    " + (force ? "Y" : "N") +
               num(k.doc, 9) + num(k.seq, 5) + num(static_cast<long>(positions.size()), 6) +
               num(0, 6) + slots + pad(set, 100) + pad("", 100);
    }
    // C0516 as the administrator (the demo pool lets only groups 1 and 2 delete).
    Answer remove(const std::string &action, const Key &k, const std::vector<long> &positions,
                  const std::string &set, bool force, bool print = false, bool clerk = false) {
        asAdmin = !clerk;
        asClerk = clerk;
        Answer a = send("C0516", action, removal(k, positions, set, force, print));
        asAdmin = asClerk = false;
        return a;
    }

    bool exists(const Key &k) { return order("GET", k, true).code == 0; }
};

TEST_F(OrderLists, NewOrdersByCriteriaAreStoredForTheSelectedDeletion) {
    std::vector<Key> keys;
    for (int i = 0; i < 55; ++i)
        keys.push_back(saved(20, "V-LIST", "", "2.00", "LE", "NEW"));
    OrderList l = list("V-LIST");
    ASSERT_EQ(l.code, 0);
    EXPECT_EQ(l.total, 55);
    EXPECT_EQ(l.lines, 40);
    EXPECT_EQ(l.rows.size(), 40u);
    ASSERT_FALSE(l.set.empty());
    // The next page names the stored set: it keeps its number.
    OrderList next = list("V-LIST", l.set, 41);
    EXPECT_EQ(next.lines, 15);
    EXPECT_EQ(next.set, l.set);
    EXPECT_EQ(list("V-LIST", "", 0, "00000000").total, 55); // a zero date is no bound
    EXPECT_EQ(list("V-LIST", "", 0, "20260315").total, 0);  // none was sent
    EXPECT_EQ(list("V-LIST", "", 0, "", "", "S").total, 0);
    EXPECT_EQ(list("V-LIST", "", 0, "", "G1").code, 191);    // no index of the order file
    EXPECT_GE(list("").total, 55);

    // Positions 3, 0, 5: the third goes, the walk stops at the 0.
    Answer a = remove("SELECTED", Key{}, {3, 0, 5}, l.set, false);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(std::atol(a.body.substr(127, 6).c_str()), 1);
    EXPECT_FALSE(exists(keys[2]));
    EXPECT_TRUE(exists(keys[4]));
    // Three orders with the deletion list: one head, three entries.
    a = remove("SELECTED", Key{}, {1, 2, 4}, l.set, false, true);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(std::atol(a.body.substr(127, 6).c_str()), 3);
    const std::string text = printed(trim(a.body.substr(6233, 100)));
    size_t heads = 0, entries = 0;
    for (size_t at = 0; (at = text.find("Orders deleted", at)) != std::string::npos; ++at)
        ++heads;
    for (size_t at = 0; (at = text.find("Deleted: ", at)) != std::string::npos; ++at)
        ++entries;
    EXPECT_EQ(heads, 1u) << text;
    EXPECT_EQ(entries, 3u) << text;
    EXPECT_EQ(list("V-LIST").total, 51);

    // A set of titles names no orders.
    Answer found = send("C1011", "", pad("L-BIB", 20) + pad("", 36) + num(0, 3) + std::string(900, '0') +
                                         " " + pad("WRD=washington", 500) + pad("", 2000) + "N" +
                                         num(0, 9) + num(0, 9) + num(0, 6));
    ASSERT_EQ(found.code, 0) << found.text;
    const std::string titles = std::to_string(std::atol(found.body.substr(3479, 6).c_str()));
    ASSERT_NE(titles, "0");
    EXPECT_EQ(remove("SELECTED", Key{}, {1}, titles, false).code, 555);
    EXPECT_EQ(list("V-LIST").total, 51);
    // No set number: nothing happens.
    EXPECT_EQ(remove("SELECTED", Key{}, {1}, "", false).code, 0);
    EXPECT_EQ(remove("OTHER", Key{}, {}, "", false).code, 99);
}

// A long selected deletion runs in slices of the loop: a second client's session starts are
// answered while it runs (its answer has not come), and it deletes every order it was given.
TEST_F(OrderLists, ASecondClientIsAnsweredWhileASelectedDeletionRuns) {
    constexpr int kOrders = 60;
    for (int i = 0; i < kOrders; ++i)
        saved(20, "V-SLICE", "", "2.00", "LE", "NEW");
    // Listed as the deleting user: its check is done before the deletion is sent.
    asAdmin = true;
    OrderList l = list("V-SLICE");
    asAdmin = false;
    ASSERT_EQ(l.code, 0);
    ASSERT_EQ(l.total, kOrders);
    std::vector<long> positions;
    for (long p = 1; p <= kOrders; ++p)
        positions.push_back(p);
    // The set is the connection's: the deletion goes on the connection that listed it.
    WireClient &job = client_;
    WireClient desk;
    ASSERT_TRUE(desk.open(demo->port));
    const WireLogin admin = as("SYS", "DEMO-ADMIN");
    // The desk's user check is done first too (a check is verified beside the loop): what
    // follows waits only for the deletion.
    {
        WireReply r;
        ASSERT_TRUE(desk.call(acq(), WIRE_Header(acq(), "C0101", ""), r));
    }
    ASSERT_TRUE(job.send(admin, WIRE_Header(admin, "C0516", "SELECTED") +
                                    removal(Key{}, positions, l.set, false, true)));
    auto arrived = [&job] {
        pollfd p{job.fd(), POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    int answered = 0;
    while (!arrived() && answered < 100000) {
        WireReply r;
        ASSERT_TRUE(desk.call(acq(), WIRE_Header(acq(), "C0101", ""), r));
        EXPECT_EQ(r.header.error_code, 0) << r.header.error_text;
        ++answered;
    }
    WireReply done;
    ASSERT_TRUE(job.receive(admin, done, 600000));
    ASSERT_EQ(done.header.error_code, 0) << done.header.error_text;
    std::string body = done.record().substr(IFC_HDR_LEN);
    EXPECT_EQ(std::atol(body.substr(127, 6).c_str()), kOrders);
    EXPECT_GE(answered, 3) << "session starts answered before the deletion's answer";
    // The deletion list of all of them, one head and an entry each.
    const std::string text = printed(trim(body.substr(6233, 100)));
    size_t entries = 0;
    for (size_t at = 0; (at = text.find("Deleted: ", at)) != std::string::npos; ++at)
        ++entries;
    EXPECT_EQ(entries, static_cast<size_t>(kOrders)) << text;
    EXPECT_EQ(list("V-SLICE").total, 0);
}

TEST_F(OrderLists, SingleDeletionChecksThenForces) {
    // Claims: the flag, nothing removed; with force_flag it goes.
    Key claims{21, 1, 0, 0};
    Answer a = remove("SINGLE", claims, {}, "", false);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(102, 4), "NNNY");
    EXPECT_TRUE(exists(claims));
    ASSERT_EQ(remove("SINGLE", claims, {}, "", true).code, 0);
    EXPECT_FALSE(exists(claims));
    // Arrivals: the flag, nothing removed; with force_flag the order goes with its arrival
    // (the arrival no longer blocks it).
    Key arrived{25, 1, 0, 0};
    a = remove("SINGLE", arrived, {}, "", false);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(a.body.substr(102, 4), "NYNN");
    EXPECT_TRUE(exists(arrived));
    a = remove("SINGLE", arrived, {}, "", true);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_FALSE(exists(arrived));

    // A saved order with its log, items and encumbrance goes whole.
    Key k = create("NEW", 8, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    fill("V-ACT", "BOOKS-2026", "4.00", 2);
    ASSERT_EQ(order("REPLACE", k, false).code, 0);
    ASSERT_EQ(remove("SINGLE", k, {}, "", false).code, 0);
    EXPECT_FALSE(exists(k));

    struct Case {
        const char *name;
        Key key;
        bool force, clerk;
        int answer;
    } cases[] = {
        {"invoice posting blocks", {22, 1, 0, 0}, true, false, 905},
        {"hold of the person waits", {23, 1, 0, 0}, false, false, 121},
        {"another sublibrary", {15, 1, 0, 0}, true, true, 129},
        {"another sublibrary unforced", {15, 1, 0, 0}, false, true, 129},
    };
    for (const Case &c : cases) {
        Answer r = remove("SINGLE", c.key, {}, "", c.force, false, c.clerk);
        EXPECT_EQ(r.code, c.answer) << c.name << " " << r.text;
        EXPECT_TRUE(exists(c.key)) << c.name;
        if (c.answer == 121) EXPECT_NE(r.text.find("Smith"), std::string::npos) << r.text;
    }
    // Sent to the vendor: refused also with force_flag.
    Key sent = saved(8, "V-ACT", "BOOKS-2026", "6.00", "LE", "RSV", "");
    ASSERT_EQ(print("P-VENDOR", sent).code, 0);
    EXPECT_EQ(remove("SINGLE", sent, {}, "", true).code, 108);
    EXPECT_TRUE(exists(sent));
}

// C0509: the page's lines, the keys and the lines listed.
struct Page {
    int code = 0;
    long listed = 0;
    std::string previous, next;
    std::vector<std::string> rows; // without the heading
};

class OrderIndex : public OrderLists {
protected:
    Page browse(const std::string &mode, const std::string &code, const std::string &text,
                const std::string &position, int before, int wanted, const std::string &group,
                const std::string &from = "", const std::string &rush = "") {
        Answer a = send("C0509", "", pad(mode, 10) + "L" + pad(code, 5) + pad(text, 35) + "N" +
                                         num(before, 2) + num(wanted, 2) + num(0, 4) + pad(position, 54) +
                                         pad("", 54) + pad("", 54) + pad("", 5) + pad("", 3) + pad(group, 10) +
                                         pad("", 1) + pad(from, 8) + pad("", 8) + pad("", 2) + " " + " " +
                                         pad(rush, 1));
        Page p;
        p.code = a.code;
        if (a.body.size() < 262) return p;
        p.listed = std::atol(a.body.substr(56, 4).c_str());
        p.previous = trim(a.body.substr(114, 54));
        p.next = trim(a.body.substr(168, 54));
        std::string list = a.body.substr(262);
        size_t at = 0;
        bool heading = true;
        while (at + 4 <= list.size()) {
            size_t n = static_cast<size_t>(std::atoi(list.substr(at, 4).c_str()));
            if (n < 4 || at + n > list.size()) break;
            if (!heading) p.rows.push_back(list.substr(at, n));
            heading = false;
            at += n;
        }
        return p;
    }
};

TEST_F(OrderIndex, BrowseByVendorPagesOnBackAndThroughTheFilters) {
    std::vector<Key> thirty, fifteen;
    for (int i = 0; i < 45; ++i) {
        Key k = create("NEW", 2, 0);
        ASSERT_EQ(order("GET", k, true).code, 0);
        fill("V-ACT", "", "1.00", 1);
        std::snprintf(IFC_GetReqC0503()->f106, sizeof IFC_GetReqC0503()->f106, "%s", i < 30 ? "G30" : "G15");
        ASSERT_EQ(order("REPLACE", k, false).code, 0);
        (i < 30 ? thirty : fifteen).push_back(k);
    }
    Page first = browse("START", "VDR", "V-ACT", "", 0, 20, "G30");
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.listed, 21);
    EXPECT_EQ(first.rows.size(), 20u);
    EXPECT_EQ(first.previous, "");
    ASSERT_EQ(first.next.size(), 3u + 9u + 5u) << first.next; // "VDR", the number, "V-ACT"
    EXPECT_EQ(first.next.substr(0, 3), "VDR");
    Page second = browse("DIRECT", "", "", first.next, 0, 20, "G30");
    ASSERT_EQ(second.code, 0);
    EXPECT_EQ(second.rows.size(), 10u);
    EXPECT_EQ(second.next, "");
    EXPECT_EQ(second.previous, first.next);
    // Back from the second page: the twenty before its key. They begin the filtered index, so
    // no key stands before them.
    Page back = browse("DIRECT", "", "", second.previous, 20, 0, "G30");
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(back.rows, first.rows);
    EXPECT_EQ(back.next, first.next);
    EXPECT_EQ(back.previous, "");
    // Ten back from there: the first page's last ten with the key of their top, from which
    // paging on gives the same lines again.
    Page half = browse("DIRECT", "", "", second.previous, 10, 0, "G30");
    ASSERT_EQ(half.code, 0);
    EXPECT_EQ(half.rows, std::vector<std::string>(first.rows.begin() + 10, first.rows.end()));
    ASSERT_FALSE(half.previous.empty());
    Page again = browse("DIRECT", "", "", half.previous, 0, 10, "G30");
    EXPECT_EQ(again.rows, half.rows);

    struct Case {
        const char *name, *group, *from, *rush;
        int wanted;
        size_t rows;
        bool next;
    } cases[] = {
        {"fifteen", "G15", "", "", 20, 15, false},
        {"all in one page of 42", "G30", "", "", 42, 30, false},
        {"a zero date is no bound", "G30", "00000000", "", 42, 30, false},
        {"rush N adds nothing", "G30", "", "N", 42, 30, false},
        {"rush Y", "G30", "", "Y", 42, 0, false},
    };
    for (const Case &c : cases) {
        Page p = browse("START", "VDR", "V-ACT", "", 0, c.wanted, c.group, c.from, c.rush);
        if (c.rows == 0) {
            EXPECT_EQ(p.code, 703) << c.name;
            continue;
        }
        ASSERT_EQ(p.code, 0) << c.name;
        EXPECT_EQ(p.rows.size(), c.rows) << c.name;
        EXPECT_EQ(!p.next.empty(), c.next) << c.name;
    }
    // Record numbers of nine digits keep their place in the continuation key (the index lists
    // the orders of one vendor from the highest record number down).
    auto sequenceOf = [](const std::string &row) {
        size_t at = row.find("000000026"); // the line's key: title, then sequence
        return at == std::string::npos ? -1L : std::atol(row.substr(at + 9, 5).c_str());
    };
    Page nine = browse("START", "VDR", "V-NINE", "", 0, 1, "");
    ASSERT_EQ(nine.code, 0);
    ASSERT_EQ(nine.rows.size(), 1u);
    EXPECT_EQ(sequenceOf(nine.rows[0]), 3); // record 12345679
    EXPECT_EQ(nine.next, "VDR012345678V-NINE");
    // The orders of V-ACT stand before: the search's first page gives the key of its top.
    EXPECT_EQ(nine.previous, "VDR012345679V-NINE");
    Page high = browse("DIRECT", "", "", nine.next, 0, 1, "");
    ASSERT_EQ(high.code, 0);
    ASSERT_EQ(high.rows.size(), 1u);
    EXPECT_EQ(sequenceOf(high.rows[0]), 2); // record 12345678
    EXPECT_EQ(high.next, "VDR000000010V-NINE");
    Page behind = browse("DIRECT", "", "", high.next, 2, 0, "");
    ASSERT_EQ(behind.code, 0);
    ASSERT_EQ(behind.rows.size(), 2u);
    EXPECT_EQ(behind.rows[0], nine.rows[0]);
    EXPECT_EQ(behind.rows[1], high.rows[0]);
    EXPECT_EQ(behind.previous, "VDR012345679V-NINE");
    Page low = browse("DIRECT", "", "", high.next, 0, 1, "");
    ASSERT_EQ(low.rows.size(), 1u);
    EXPECT_EQ(sequenceOf(low.rows[0]), 1);

    EXPECT_EQ(browse("START", "XYZ", "A", "", 0, 20, "").code, 191);
    EXPECT_EQ(browse("START", "VDR", "V-ACT", "", 0, 20, "NONE").code, 703);
}

// The line's key carries the order number: NUM when 102 is empty (the orders of title 18), 102
// when the order has one (the first order: NUM A-1, 102 N-1).
TEST_F(OrderIndex, TheLineKeyTakesTheOrderNumberFromNumWhen102IsEmpty) {
    Page p = browse("START", "ONX", "A-", "", 0, 3, "");
    ASSERT_EQ(p.code, 0);
    std::vector<std::string> numbers;
    for (const std::string &row : p.rows) {
        size_t at = row.find("00000001");
        ASSERT_NE(at, std::string::npos) << row;
        numbers.push_back(trim(row.substr(at + 14, 30)));
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"N-1", "A-2", "A-2"}));
}

} // namespace

namespace {

// C0515, C0514 and C0523 as the assistant records what came in.
class Arrivals : public Orders {
protected:
    // C0515 on arrival line of the order; *reply the reply's body.
    Answer arrival(const std::string &action, const Key &k, long line, long units = 0,
                   const std::string &date = "", const std::string &complete = "N",
                   const std::string &file = "") {
        return send("C0515", action, num(k.doc, 9) + num(k.seq, 5) + num(line, 3) + num(units, 5) +
                                         pad("", 8) + pad(date, 8) + pad("note", 60) + num(7, 2) +
                                         pad("", 100) + pad(file, 100) + pad(complete, 1));
    }

    // A saved order of the units and type for patron 1 (113 "M": he is told of the arrival).
    Key placed(long title, int units, const char *type = "M", const char *vendor = "V-ACT",
               const char *delivery = "") {
        Key k = create("NEW", title, 0, type);
        EXPECT_EQ(order("GET", k, true).code, 0);
        fill(vendor, "", "5.00", units);
        C0503Message *m = IFC_GetReqC0503();
        std::strcpy(m->ben_link, "1");
        std::strcpy(m->f113, "M");
        std::snprintf(m->f123, sizeof m->f123, "%s", delivery);
        Answer a = order("REPLACE", k, false);
        EXPECT_EQ(a.code, 0) << a.text;
        return k;
    }

    // The order's arrival state as the order form shows it ("-" for none).
    std::string state(const Key &k) {
        EXPECT_EQ(order("GET", k, true).code, 0);
        return trim(IFC_GetReqC0503()->f116);
    }

    // The process status of the order's items, as its information sheet prints them.
    std::string items(const Key &k) {
        std::string file;
        EXPECT_EQ(print("P-INFO", k, &file).code, 0);
        const std::string text = printed(file);
        std::string out;
        for (size_t at = 0; (at = text.find("Item status ", at)) != std::string::npos; at += 12)
            out += (out.empty() ? "" : " ") + text.substr(at + 12, 2);
        return out;
    }
};

TEST_F(Arrivals, ArrivalsMoveTheStateTheItemsAndTellThePerson) {
    Key k = placed(1, 3);
    EXPECT_EQ(items(k), "01 01 01");
    // The first arrival: "P", one item arrived, the notice mailed to the person.
    Answer a = arrival("NEW", k, 0, 1, "20260316");
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_GE(a.body.size(), 301u);
    EXPECT_EQ(std::atol(a.body.substr(14, 3).c_str()), 1);
    const std::string file = trim(a.body.substr(200, 100));
    ASSERT_EQ(file.find(temp()), 0u) << file;
    const std::string notice = printed(file);
    EXPECT_NE(notice.find("## - "), std::string::npos) << notice;
    EXPECT_NE(notice.find("john.smith@mail.invalid"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Arrived for you: "), std::string::npos) << notice;
    EXPECT_EQ(state(k), "P");
    EXPECT_EQ(items(k), "03 02 02");
    // The second: complete, no second notice.
    a = arrival("NEW", k, 0, 2, "20260317");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(std::atol(a.body.substr(14, 3).c_str()), 2);
    EXPECT_EQ(trim(a.body.substr(200, 100)), "");
    EXPECT_EQ(state(k), "C");
    EXPECT_EQ(items(k), "03 03 03");
    // Read back.
    a = arrival("GET", k, 2);
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(std::atol(a.body.substr(17, 5).c_str()), 2);
    EXPECT_EQ(a.body.substr(30, 8), "20260317");
    EXPECT_EQ(trim(a.body.substr(38, 60)), "note");
    EXPECT_EQ(a.body.substr(300, 1), "Y");
    // The list after the title's display: two arrivals and the list's header line.
    Answer list = send("C0514", "", num(k.doc, 9) + num(k.seq, 5) + num(0, 3));
    ASSERT_EQ(list.code, 0) << list.text;
    ASSERT_GE(list.body.size(), 36u);
    EXPECT_EQ(std::atol(list.body.substr(18, 5).c_str()), 3);
    EXPECT_EQ(std::atol(list.body.substr(23, 5).c_str()), 3);
    EXPECT_EQ(std::atol(list.body.substr(28, 4).c_str()), 3);
    EXPECT_EQ(std::atol(list.body.substr(32, 4).c_str()), 2);
    EXPECT_NE(list.body.find("How to program a computer"), std::string::npos) << list.body;
    EXPECT_NE(list.body.find("17.03.2026"), std::string::npos) << list.body;
    // The ticket; an arrival that is not there.
    Answer ticket = send("C0523", "", num(7, 2) + pad("", 200) + num(k.doc, 9) + num(k.seq, 5) + num(1, 3));
    ASSERT_EQ(ticket.code, 0) << ticket.text;
    ASSERT_GE(ticket.body.size(), 219u);
    EXPECT_NE(printed(trim(ticket.body.substr(2, 100))).find("Arrival 20260316"), std::string::npos);
    EXPECT_EQ(send("C0523", "", num(7, 2) + pad("", 200) + num(k.doc, 9) + num(k.seq, 5) + num(9, 3)).code,
              457);
    // Deleting the arrivals takes the state back and the items with it (the acquisitions user
    // deletes arrivals and items).
    ASSERT_EQ(arrival("DELETE", k, 2).code, 0);
    EXPECT_EQ(state(k), "P");
    EXPECT_EQ(items(k), "03 02 02");
    asAdmin = true;
    ASSERT_EQ(arrival("DELETE", k, 1).code, 0);
    EXPECT_EQ(arrival("DELETE", k, 1).code, 457);
    asAdmin = false;
    EXPECT_EQ(state(k), "-");
    EXPECT_EQ(items(k), "02 02 02");
    long total = 0;
    log(k, "08", &total);
    EXPECT_EQ(total, 4);
}

TEST_F(Arrivals, StateByUnitsTypeAndCompleteFlag) {
    struct Case {
        const char *name;
        int ordered, arrived;
        const char *type, *complete, *expected;
    } cases[] = {
        {"part of a monograph", 3, 1, "M", "N", "P"},
        {"all of a monograph", 2, 2, "M", "N", "C"},
        {"more than ordered", 1, 2, "M", "N", "C"},
        {"complete at once", 3, 1, "M", "Y", "C"},
        {"all of another type", 2, 2, "O", "N", "P"},
        {"complete of another type", 2, 1, "O", "Y", "C"},
    };
    for (const Case &c : cases) {
        Key k = placed(2, c.ordered, c.type);
        ASSERT_EQ(arrival("NEW", k, 0, c.arrived, "20260316", c.complete).code, 0) << c.name;
        EXPECT_EQ(state(k), c.expected) << c.name;
    }
    // Complete at once: every item has arrived.
    Key at = placed(2, 3);
    ASSERT_EQ(arrival("NEW", at, 0, 1, "20260316", "Y").code, 0);
    EXPECT_EQ(items(at), "03 03 03");
}

TEST_F(Arrivals, AnOrderOfTypeOGetsANewExpectedDateAtEveryArrival) {
    Key k = placed(2, 3, "O", "V-DAYS", "AI"); // 30 days from the last arrival
    ASSERT_EQ(arrival("NEW", k, 0, 1, "20260316").code, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    EXPECT_STREQ(IFC_GetReqC0503()->f127, "20260415");
    EXPECT_STREQ(IFC_GetReqC0503()->f116, "P");
    ASSERT_EQ(arrival("NEW", k, 0, 1, "20260320").code, 0);
    ASSERT_EQ(order("GET", k, true).code, 0);
    EXPECT_STREQ(IFC_GetReqC0503()->f127, "20260419");
    EXPECT_STREQ(IFC_GetReqC0503()->f116, "P");
}

TEST_F(Arrivals, ACorrectionOfAnOrderWithoutUnitsChangesNothing) {
    Key k = placed(2, 0);
    ASSERT_EQ(arrival("NEW", k, 0, 1, "20260316").code, 0);
    EXPECT_EQ(arrival("CORRECT", k, 1, 5, "20260318").code, 0);
    Answer a = arrival("GET", k, 1);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(std::atol(a.body.substr(17, 5).c_str()), 1);
    EXPECT_EQ(a.body.substr(30, 8), "20260316");
    // An order of units is corrected: its arrival, its state and a log entry.
    Key units = placed(2, 3);
    ASSERT_EQ(arrival("NEW", units, 0, 1, "20260316").code, 0);
    ASSERT_EQ(arrival("CORRECT", units, 1, 3, "20260318").code, 0);
    EXPECT_EQ(state(units), "C");
    EXPECT_EQ(items(units), "03 03 03");
    ASSERT_EQ(arrival("REPLACE", units, 1, 1, "20260318").code, 0);
    EXPECT_EQ(state(units), "P");
    EXPECT_EQ(items(units), "03 02 02");
    // A subscription order keeps no arrivals.
    Key s = placed(2, 1, "S");
    EXPECT_EQ(send("C0514", "", num(s.doc, 9) + num(s.seq, 5) + num(0, 3)).code, 107);
}

} // namespace

namespace {

// C0511 with this process's invoice header message as the request, the reply read back.
class InvoiceHeaders : public Orders {
protected:
    static C0511Message *head() { return IFC_GetReqC0511(); }

    // A new form of the vendor and number with its amounts in hundredths.
    static void form(const char *number, const char *currency, long net, long discount, long total,
                     const char *vendor = "V-ACT") {
        FIX_ClearAll(IFC_GetFixC0511());
        C0511Message *m = head();
        std::snprintf(m->vendor_code, sizeof m->vendor_code, "%s", vendor);
        std::snprintf(m->invoice_number, sizeof m->invoice_number, "%s", number);
        std::snprintf(m->f104, sizeof m->f104, "%s", currency);
        std::strcpy(m->f103, "D");
        m->f105 = net / 100.0;
        m->f109 = discount / 100.0;
        m->f110 = total / 100.0;
        std::strcpy(m->f111, "20260310");
        std::strcpy(m->f112, "00000000");
        std::strcpy(m->f113, "00000000");
        std::strcpy(m->f116, "00000000");
    }

    Answer invoice(const std::string &action) {
        std::string body(4000, ' ');
        char *cursor = body.data();
        int32_t length = 0;
        FIX_WriteIFC(length, cursor, IFC_GetFixC0511());
        body.resize(static_cast<size_t>(length));
        Answer a = send("C0511", action, body);
        int32_t remaining = static_cast<int32_t>(a.body.size());
        const char *in = a.body.data();
        if (remaining >= length) {
            FIX_ClearAll(IFC_GetFixC0511());
            FIX_ReadIFC(remaining, in, IFC_GetFixC0511());
        }
        return a;
    }

    // The header read back by vendor and number.
    Answer read(const char *number, const char *vendor = "V-ACT") {
        FIX_ClearAll(IFC_GetFixC0511());
        std::snprintf(head()->vendor_code, sizeof head()->vendor_code, "%s", vendor);
        std::snprintf(head()->invoice_number, sizeof head()->invoice_number, "%s", number);
        return invoice("GET");
    }

    // The stored header as its line shows it (number, D/C, currency, date, total as stored).
    std::string line(const char *number, const char *vendor = "V-ACT") {
        Answer a = send("C0510", "", pad(vendor, 20) + pad(number, 30) + " N" + pad("", 20) + "   " +
                                         pad("", 2000) + pad("", 200));
        EXPECT_EQ(a.code, 0) << a.text;
        return a.body.size() >= 2275 ? trim(a.body.substr(2075, 200)) : "";
    }
};

TEST_F(InvoiceHeaders, HeaderPreparationAmountsCurrenciesAndDates) {
    // A discount above the net amount: a credit of 50.00, sent back without its sign.
    form("H-CREDIT", "EUR", 10000, 15000, 0);
    Answer a = invoice("NEW");
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_DOUBLE_EQ(head()->f110, 50.00);
    EXPECT_STREQ(head()->f103, "C");
    EXPECT_EQ(line("H-CREDIT"), "H-CREDIT C EUR 20260310 -50,00");
    // Read and stored back unchanged, it stays a credit of 50.00.
    ASSERT_EQ(read("H-CREDIT").code, 0);
    EXPECT_DOUBLE_EQ(head()->f110, 50.00);
    EXPECT_DOUBLE_EQ(head()->f118, 0.0); // a credit shows no payment amount
    EXPECT_STREQ(head()->f119, "N");
    ASSERT_EQ(invoice("REPLACE").code, 0);
    EXPECT_EQ(line("H-CREDIT"), "H-CREDIT C EUR 20260310 -50,00");

    struct Case {
        const char *name, *number, *currency, *ratio;
        long net, total;
        double expectedTotal, local;
        const char *storedRatio;
    } cases[] = {
        {"a total sent is kept", "H-KEPT", "EUR", "", 1000, 8000, 80.00, 80.00, ""},
        {"the standard currency empties the ratio", "H-STD", "EUR", "1500000", 0, 9000, 90.00, 90.00, ""},
        {"a ratio of 1.5 divides", "H-RATIO", "USD", "1500000", 0, 15000, 150.00, 100.00, "1500000"},
        {"today's rate of another currency", "H-RATE", "USD", "", 0, 10000, 100.00, 92.00, ""},
    };
    for (const Case &c : cases) {
        form(c.number, c.currency, c.net, 0, c.total);
        std::snprintf(head()->f125, sizeof head()->f125, "%s", c.ratio);
        a = invoice("NEW");
        ASSERT_EQ(a.code, 0) << c.name << " " << a.text;
        EXPECT_DOUBLE_EQ(head()->f110, c.expectedTotal) << c.name;
        EXPECT_DOUBLE_EQ(head()->local_total, c.local) << c.name;
        EXPECT_EQ(trim(head()->f125), c.storedRatio) << c.name;
        // A debit not paid: the payment amount is the total.
        EXPECT_DOUBLE_EQ(head()->f118, c.expectedTotal) << c.name;
    }

    // Without a currency: the warning, and the header is stored all the same.
    form("H-NOCUR", "", 2000, 0, 0);
    a = invoice("NEW");
    EXPECT_EQ(a.code, 20);
    EXPECT_EQ(a.control, 4);
    EXPECT_FALSE(a.text.empty());
    ASSERT_EQ(read("H-NOCUR").code, 0);
    EXPECT_DOUBLE_EQ(head()->f110, 20.00);

    // "00000000" dates take their defaults, blank ones stay blank.
    form("H-DATES", "EUR", 1000, 0, 0);
    std::strcpy(head()->f113, "");
    std::strcpy(head()->f119, "P");
    ASSERT_EQ(invoice("NEW").code, 0);
    ASSERT_EQ(read("H-DATES").code, 0);
    EXPECT_STREQ(head()->f112, "20260315"); // received today
    EXPECT_STREQ(head()->f113, "");         // blank shipping date
    EXPECT_STREQ(head()->f116, "20260315"); // paid today
    EXPECT_DOUBLE_EQ(head()->f118, 10.00);  // shown for a debit without payment amount
    form("H-SHIP", "EUR", 1000, 0, 0);
    ASSERT_EQ(invoice("NEW").code, 0);
    ASSERT_EQ(read("H-SHIP").code, 0);
    EXPECT_STREQ(head()->f113, "20260310"); // the invoice date
    // CORRECT: the derived amounts and the vendor's name, nothing stored.
    form("H-CORR", "EUR", 3000, 1000, 0);
    ASSERT_EQ(invoice("CORRECT").code, 0);
    EXPECT_DOUBLE_EQ(head()->f110, 20.00);
    EXPECT_EQ(trim(head()->vendor_name), "Active Books");
    EXPECT_EQ(read("H-CORR").code, 457);
    // The demo's header of 100.00 with two lines: GET sums nothing without VAT per line.
    ASSERT_EQ(read("INV-9").code, 0);
    EXPECT_DOUBLE_EQ(head()->f110, 100.00);
    EXPECT_EQ(trim(head()->vendor_name), "Active Books");
    EXPECT_EQ(invoice("OTHER").code, 0);
}

} // namespace

namespace {

TEST_F(InvoiceHeaders, PaymentReachesPostingsAndPaidOrdersAndDeletionReleasesTheLines) {
    const Key paid{27, 1, 0, 0}, partly{28, 1, 0, 0}, deleted{29, 1, 0, 0};
    int count = 0;
    long cents = 0;
    encumbrances("B-PAY", &count, &cents);
    EXPECT_EQ(cents, 4500);
    EXPECT_EQ(summaryEncumbered("B-PAY"), 4500);
    // A change that leaves the payment state alone touches no posting and no order.
    ASSERT_EQ(read("H-PAY1").code, 0);
    EXPECT_STREQ(head()->f119, "N");
    std::snprintf(head()->f114, sizeof head()->f114, "checked");
    std::strcpy(head()->f122, "Y"); // the VAT is the lines'
    ASSERT_EQ(invoice("REPLACE").code, 0);
    EXPECT_DOUBLE_EQ(head()->f120, 3.75);
    EXPECT_EQ(status(paid), "SV");
    EXPECT_EQ(summaryEncumbered("B-PAY"), 4500);
    // Paid: order 11, whose other invoice was paid already and which arrived in full, is
    // closed today without its encumbrance; order 12 in invoice state "P" stays as it was.
    ASSERT_EQ(read("H-PAY1").code, 0);
    std::strcpy(head()->f119, "P");
    std::strcpy(head()->f116, "00000000"); // the form's empty date
    Answer a = invoice("REPLACE");
    ASSERT_EQ(a.code, 0) << a.text;
    ASSERT_EQ(order("GET", paid, true).code, 0);
    C0503Message *m = IFC_GetReqC0503();
    EXPECT_STREQ(m->f103, "CLS");
    EXPECT_STREQ(m->f104, "20260315");
    EXPECT_STREQ(m->f115, "D");
    ASSERT_EQ(order("GET", partly, true).code, 0);
    EXPECT_STREQ(m->f103, "SV");
    EXPECT_STREQ(m->f115, "P");
    encumbrances("B-PAY", &count, &cents);
    EXPECT_EQ(cents, 4000);
    EXPECT_EQ(summaryEncumbered("B-PAY"), 4000);
    ASSERT_EQ(read("H-PAY1").code, 0);
    EXPECT_STREQ(head()->f116, "20260315"); // paid today

    // DELETE with two lines: their 30.00 go back to order 13's encumbrance, two log entries,
    // the order without invoice lines. The demo pool lets only the administrator delete.
    ASSERT_EQ(read("H-DEL").code, 0);
    asAdmin = true;
    a = invoice("DELETE");
    asAdmin = false;
    ASSERT_EQ(a.code, 0) << a.text;
    EXPECT_EQ(read("H-DEL").code, 457);
    encumbrances("B-PAY", &count, &cents);
    EXPECT_EQ(cents, 7000);
    EXPECT_EQ(summaryEncumbered("B-PAY"), 7000);
    long total = 0;
    log(deleted, "10", &total);
    EXPECT_EQ(total, 2);
    ASSERT_EQ(order("GET", deleted, true).code, 0);
    EXPECT_STREQ(m->f115, "-"); // "N", shown as "-"
    // A header without lines goes alone.
    form("H-EMPTY", "EUR", 1000, 0, 0);
    ASSERT_EQ(invoice("NEW").code, 0);
    asAdmin = true;
    EXPECT_EQ(invoice("DELETE").code, 0);
    asAdmin = false;
    EXPECT_EQ(read("H-EMPTY").code, 457);
    EXPECT_EQ(summaryEncumbered("B-PAY"), 7000);
}

} // namespace
