// The generic input/output requests over the wire: the real Server on a demo pool; searches,
// filters and set references (C3004), an index browse (C3006), records of a set in flat form
// (C3009) and converted to MARC 21 (C3008), read back by yaz-marcdump and checked by xmllint.
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/foundation/ifc.h"
#include "server/requests/cataloguing/tests/cat_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using catwire::num;
using catwire::pad;
using catwire::readFile;
using catwire::trim;

DemoRuntime *demo = nullptr;
constexpr size_t kShortHeader = 255; // the older header: up to error_text

WireLogin staff() {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "CAT";
    return l;
}

struct Reply {
    int error = 0;
    std::string body; // after the header
};

class GenericIo : public testing::Test {
public:
    static void SetUpTestSuite() {
        demo = new DemoRuntime;
        ASSERT_TRUE(demo->make(KV_SOURCE_DIR, "kv_genio_"));
        // A third holding, linked to title 1 by BIB$L (the consortium's form is made of such).
        std::ofstream(demo->dir() + "/records/holdings.txt", std::ios::app)
            << "\nBIB    $L 000000001\nSUB ZB\n852 0  $b ZB $h 999.9 CONSORT\n070 OLD-SIGEL\n";
        ASSERT_TRUE(demo->setPort());
        ASSERT_TRUE(demo->load());
        // The consortium names pool L "ZB"; consortium messages go to the balance file.
        std::string cfg = demo->config();
        size_t files = cfg.find("\n(Files)\n");
        ASSERT_NE(files, std::string::npos);
        cfg.insert(files + 9, "MessBalance       = ../run/balance.dat\n");
        if (cfg.find("\n(Consort)\n") == std::string::npos) cfg += "\n(Consort)\n";
        size_t consort = cfg.find("\n(Consort)\n");
        cfg.insert(consort + 11, "Local_L           = ZB\nTIT               = ZBBIB\n");
        ASSERT_TRUE(demo->writeConfig(cfg));
        ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        demo->remove();
        delete demo;
        demo = nullptr;
    }

protected:
    // A request with the older 255-character header (shortHeader) or the full one.
    Reply send(const std::string &code, const std::string &body, const std::string &action,
               bool shortHeader, const WireLogin &who = staff(), const std::string &message = "") {
        std::string header = WIRE_Header(who, code, action, message);
        if (shortHeader) header = header.substr(0, kShortHeader);
        // One connection for the test, as an outside system keeps: its result sets are its own.
        if (client_.fd() < 0) EXPECT_TRUE(client_.open(demo->port));
        WireReply r;
        EXPECT_TRUE(client_.call(who, header + body, r));
        Reply out;
        std::string rec = r.record();
        size_t head = shortHeader ? kShortHeader : static_cast<size_t>(IFC_HDR_LEN);
        if (rec.size() >= 54) out.error = std::atoi(rec.substr(50, 4).c_str());
        if (rec.size() > head) out.body = rec.substr(head);
        return out;
    }

    struct Search {
        int error = 0;
        long hits = 0, set = 0;
    };
    Search search(const std::string &query, const std::vector<long> &sets = {},
                  const std::string &action = "", long refNumber = 0, const std::string &base = "L-BIB",
                  const std::string &phrase = "N", const WireLogin &who = staff()) {
        std::string list;
        for (size_t i = 0; i < 150; ++i)
            list += num(i < sets.size() ? sets[i] : 0, 6);
        std::string body = pad(base, 20) + pad("", 30) + num(refNumber, 6) +
                           num(static_cast<long>(sets.size()), 3) + list + pad("", 1) + pad(query, 500) + pad(phrase, 1) + num(0, 6) + num(0, 6);
        Reply r = send("C3004", body, action, true, who);
        Search s;
        s.error = r.error;
        // The reply has 900 "0" where the request has its set list.
        if (r.body.size() >= 1473) {
            s.hits = std::atol(r.body.substr(1461, 6).c_str());
            s.set = std::atol(r.body.substr(1467, 6).c_str());
        }
        return s;
    }
    WireClient client_;
};

TEST_F(GenericIo, SearchesWithSetReferencesAndFilters) {
    Search one = search("IDN=1"), two = search("IDN=2");
    ASSERT_EQ(one.error, 0);
    ASSERT_EQ(two.error, 0);
    EXPECT_EQ(one.hits, 1);
    EXPECT_NE(one.set, two.set);
    // "SET = 2" names the second set of the list; a third does not exist.
    Search second = search("SET = 2", {one.set, 0, two.set});
    EXPECT_EQ(second.error, 0);
    EXPECT_EQ(second.hits, 1);
    EXPECT_EQ(search("SET = 3", {one.set, two.set}).error, 502);
    EXPECT_EQ(search("SET = x", {one.set, two.set}).error, 502);
    // Enough references for the rebuilt text to pass 500 characters.
    Search wide{};
    for (int i = 0; i < 12 && wide.set < 10; ++i)
        wide = search("IDN=1");
    ASSERT_GE(wide.set, 10);
    std::string many = "SET = 1";
    while (many.size() + 11 <= 500)
        many += " OR SET = 1";
    EXPECT_EQ(search(many, {wide.set}).error, 404) << many.size();
    EXPECT_EQ(search("IDN=1", {}, "", 0, "X-BIB").error, 151) << "an unknown base";

    // FILTER narrows the set named by the request's number field.
    Search all = search("IDN=1 < *");
    ASSERT_GT(all.hits, 10);
    Search filtered = search("100$a=Jack Collins", {}, "FILTER", all.set);
    ASSERT_EQ(filtered.error, 0);
    EXPECT_EQ(filtered.hits, 2) << "both titles of Jack Collins";
    EXPECT_NE(filtered.set, all.set);
    EXPECT_EQ(search("100$a=Jack Collins", {}, "FILTER", 0).error != 0, true);
}

// C3001: a consortium message appended to the balance file (made on first use) for a mapped
// consortium code, io_name in any case; other names -99 and an unmapped code refused.
TEST_F(GenericIo, ConsortiumMessagesGoToTheBalanceFile) {
    auto message = [&](const std::string &library, const std::string &name, const std::string &record) {
        WireLogin who = staff();
        who.library = library;
        std::string header = WIRE_Header(who, "C3001", "").substr(0, kShortHeader);
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(demo->port));
        EXPECT_TRUE(client.call(who, header + pad(name, 10) + pad("WRITE", 10) + pad(record, 10000) +
                                         num(0, 2),
                                r));
        std::string rec = r.record();
        return rec.size() >= 54 ? std::atoi(rec.substr(50, 4).c_str()) : -1;
    };
    const std::string file = demo->dir() + "/run/balance.dat";
    std::remove(file.c_str());
    std::string first = "2026122812000000" + std::string("00ZBHOL1L-HOL:000000001000001 $$a") +
                        pad("ZB000000001", 20);
    ASSERT_EQ(first.size(), 69u);
    EXPECT_EQ(message("ZBHOL", "z105", first), 0);
    std::string written = readFile(file);
    ASSERT_EQ(written.size(), 2u * 94) << "the header slot and one entry";
    std::string entry = written.substr(94, 94);
    for (char &c : entry)
        if (c == '\0') c = ' '; // the entry is zero-filled after the text
    EXPECT_EQ(trim(entry), trim(first));
    EXPECT_EQ(message("ZBHOL", "Z105", first), 0);
    EXPECT_EQ(readFile(file).size(), 3u * 94);
    EXPECT_EQ(message("ZBHOL", "Z999", first), 99);
    EXPECT_EQ(message("QQHOL", "Z105", first), 151) << "a code the consortium does not map";
    EXPECT_EQ(readFile(file).size(), 3u * 94) << "nothing else written";

    // Without [Files] MessBalance: -101 (Server ends its work before the next one opens the pool).
    demo->server.stop(SIGTERM);
    std::string cfg = demo->config();
    size_t at = cfg.find("MessBalance       = ../run/balance.dat\n");
    ASSERT_NE(at, std::string::npos);
    cfg.erase(at, std::string("MessBalance       = ../run/balance.dat\n").size());
    ASSERT_TRUE(demo->writeConfig(cfg));
    ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    EXPECT_EQ(message("ZBHOL", "Z105", first), 101);
}

// C3001 "Z30": the transfer record of a demo item (title 1, sequence 1) for "READ" and for any
// other io_op alike, in any case; the item stays as stored whatever io_record holds; a missing
// item answers -457 with the record of its title and sequence only.
TEST_F(GenericIo, ItemTransferRecordsChangeNoItem) {
    struct Answer {
        int error = -1;
        std::string record;
    };
    auto transfer = [&](const std::string &name, const std::string &op, const std::string &record) {
        WireLogin who = staff();
        who.library = "ZBHOL";
        std::string header = WIRE_Header(who, "C3001", "").substr(0, kShortHeader);
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(demo->port));
        EXPECT_TRUE(client.call(who, header + pad(name, 10) + pad(op, 10) + pad(record, 10000) +
                                         num(0, 2),
                                r));
        Answer a;
        std::string rec = r.record();
        if (rec.size() >= 54) a.error = std::atoi(rec.substr(50, 4).c_str());
        if (rec.size() >= kShortHeader + 20 + 10000) a.record = rec.substr(kShortHeader + 20, 10000);
        return a;
    };
    const std::string item = "000000001000001";
    Answer read = transfer("Z30", "READ", item);
    ASSERT_EQ(read.error, 0);
    ASSERT_EQ(read.record.size(), 10000u);
    EXPECT_EQ(read.record.substr(0, 15), item);
    EXPECT_EQ(read.record.substr(15, 30), pad("30001000000001", 30)) << "the barcode";
    EXPECT_EQ(read.record.substr(45, 5), "KVDEM") << "the owner, [Consort] VUZOwner_L";
    EXPECT_EQ(read.record.substr(118, 1), "L");
    EXPECT_EQ(read.record.substr(1768), std::string(10000 - 1768, ' ')) << "1768 characters";

    // Another io_op with other item data: the stored item is answered and stays as it was.
    std::string changed = item + pad("99999999999999", 30) + pad("QQ", 5);
    for (const auto &[name, op] : std::vector<std::pair<std::string, std::string>>{
             {"Z30", "WRITE"}, {"z30", "read"}, {"Z30", ""}}) {
        Answer a = transfer(name, op, changed);
        EXPECT_EQ(a.error, 0) << name << " " << op;
        EXPECT_EQ(a.record, read.record) << name << " " << op;
    }
    EXPECT_EQ(transfer("Z30", "READ", item).record, read.record) << "no item changed";

    Answer missing = transfer("Z30", "READ", "000000001000999");
    EXPECT_EQ(missing.error, 457);
    EXPECT_EQ(missing.record.substr(0, 15), "000000001000999");
    EXPECT_EQ(transfer("Z30", "READ", "12345").error, 457) << "no title and sequence";
}

// Users whom the checks refuse (DESK without the cataloguing permission that "CAT" asks for, a
// wrong password) read nothing from the pool of base and write nothing to the consortium's
// pool: no set is made, no record sent, no message stored. The user table is one for all
// pools, so these are the checks that opening any pool makes.
TEST_F(GenericIo, RefusedUsersReadAndWriteNothing) {
    Search three = search("IDN=1 < 3");
    ASSERT_EQ(three.hits, 3);
    const std::string flatBody = pad("L-BIB", 20) + num(three.set, 6) + num(1, 6) + num(0, 2);
    Reply allowed = send("C3009", flatBody, "", true);
    ASSERT_EQ(allowed.error, 0);
    ASSERT_GE(allowed.body.size(), 34u + 24 + 30);
    const std::string recordText = allowed.body.substr(34 + 24, 30);
    const std::string file = demo->dir() + "/run/balance.dat";
    const std::string message = "2026122812000000" + std::string("00ZBHOL1L-HOL:000000001000001 $$a");

    WireLogin desk = staff();
    desk.user = "DESK";
    desk.password = "DEMO-DESK";
    WireLogin wrong = staff();
    wrong.password = "NOT-THE-ONE";
    struct Case {
        WireLogin who;
        int error;
    } cases[] = {{desk, 129}, {wrong, 125}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who.user + "/" + c.who.password);
        long before = search("IDN=1").set;
        Search refused = search("IDN=1", {}, "", 0, "L-BIB", "N", c.who);
        EXPECT_EQ(refused.error, c.error);
        EXPECT_EQ(refused.hits, 0);
        EXPECT_EQ(search("IDN=1").set, before + 1) << "the refused search made no set";

        Reply flat = send("C3009", flatBody, "", true, c.who);
        EXPECT_EQ(flat.error, c.error);
        EXPECT_EQ(flat.body.find(recordText), std::string::npos) << "no record sent";

        Reply browse = send("C3006", pad("L-BIB", 20) + "L" + pad("TIT", 5) + pad("M", 250) +
                                         num(5, 2) + num(5, 2) + num(0, 4),
                            "TEXT", true, c.who);
        EXPECT_EQ(browse.error, c.error);

        WireLogin consortium = c.who;
        consortium.library = "ZBHOL";
        std::string stored = readFile(file);
        Reply sent = send("C3001", pad("Z105", 10) + pad("WRITE", 10) + pad(message, 10000) + num(0, 2),
                          "", true, consortium);
        EXPECT_EQ(sent.error, c.error);
        EXPECT_EQ(readFile(file), stored) << "no message stored";
    }
}

// C3002: the consortium's form of a holdings record linked to its title, with and without the
// pool's VUZPrefix and VUZOwner; a holding without title link as stored; a deletion record for
// one that is gone.
TEST_F(GenericIo, HoldingsInTheConsortiumsForm) {
    auto holding = [&](long id) {
        WireLogin who = staff();
        who.library = "ZBHOL";
        std::string header = WIRE_Header(who, "C3002", "").substr(0, kShortHeader);
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(demo->port));
        EXPECT_TRUE(client.call(who, header + num(id, 9) + num(0, 4) + num(0, 6), r));
        std::string rec = r.record();
        Reply out;
        out.error = rec.size() >= 54 ? std::atoi(rec.substr(50, 4).c_str()) : -1;
        out.body = rec.size() > kShortHeader + 19 ? rec.substr(kShortHeader + 19) : "";
        return out;
    };
    // The data of the first entry of tag in a flat record (each entry: its length, not counting
    // itself, tag, indicators, a form letter and the data).
    auto field = [](const std::string &flat, const std::string &tag) {
        for (size_t at = 0; at + 10 <= flat.size();) {
            size_t n = std::strtoul(flat.substr(at, 4).c_str(), nullptr, 10);
            if (n < 6) break;
            if (flat.compare(at + 4, 3, tag) == 0) return flat.substr(at + 10, n - 6);
            at += 4 + n;
        }
        return std::string("(none)");
    };
    const long linked = 3; // the third holding, BIB$L 1
    Reply plain = holding(linked);
    ASSERT_EQ(plain.error, 0);
    EXPECT_EQ(field(plain.body, "001"), "$$aZB" + num(linked, 9)) << plain.body;
    EXPECT_EQ(field(plain.body, "SID"), "$$bZBHOL$$c" + num(linked, 9));
    EXPECT_EQ(field(plain.body, "012"), "$$a$$lZBBIB") << "the title has no 026";
    EXPECT_EQ(field(plain.body, "OWN"), "$$aKVDEM") << "the demo's owner code";
    EXPECT_EQ(field(plain.body, "070"), "OLD-SIGEL") << "no VUZSigel: 070 as stored";
    EXPECT_NE(plain.body.find("999.9 CONSORT"), std::string::npos);

    Reply bare = holding(1); // linked by 004 only
    ASSERT_EQ(bare.error, 0);
    EXPECT_EQ(field(bare.body, "SID"), "(none)") << bare.body;
    EXPECT_NE(bare.body.find("005.1 COL"), std::string::npos) << bare.body;

    Reply gone = holding(999999);
    ASSERT_EQ(gone.error, 0);
    EXPECT_EQ(field(gone.body, "DEL"), "$$aY") << gone.body;

    // The pool's prefix and owner.
    demo->server.stop(SIGTERM);
    std::string cfg = demo->config();
    // The demo's own owner line gives way to the one under test.
    size_t own = cfg.find("\nVUZOwner_L");
    if (own != std::string::npos) cfg.erase(own, cfg.find('\n', own + 1) - own);
    size_t consort = cfg.find("\n(Consort)\n");
    ASSERT_NE(consort, std::string::npos);
    cfg.insert(consort + 11, "VUZPrefix_L       = ZBX\nVUZOwner_L        = Town library\n"
                             "VUZSigel_L        = ZB-SIGEL\n");
    ASSERT_TRUE(demo->writeConfig(cfg));
    ASSERT_TRUE(demo->start(KV_SERVER_PROGRAM));
    Reply prefixed = holding(linked);
    ASSERT_EQ(prefixed.error, 0);
    EXPECT_EQ(field(prefixed.body, "001"), "$$aZBX" + num(linked, 8)) << prefixed.body;
    EXPECT_EQ(field(prefixed.body, "OWN"), "$$aTown library") << prefixed.body;
    EXPECT_EQ(field(prefixed.body, "070"), "ZB-SIGEL") << prefixed.body;
}

TEST_F(GenericIo, BrowseAndFlatRecords) {
    // no_acc 0: five before, five after and the entry itself, around a title in the middle.
    std::string body = pad("L-BIB", 20) + "L" + pad("TIT", 5) + pad("M", 250) + num(5, 2) + num(5, 2) +
                       num(0, 4);
    Reply browse = send("C3006", body, "TEXT", true);
    ASSERT_EQ(browse.error, 0);
    ASSERT_GE(browse.body.size(), 284u);
    EXPECT_EQ(std::atol(browse.body.substr(280, 4).c_str()), 11);
    size_t lines = 0;
    for (size_t at = 284; at + 4 <= browse.body.size(); ++lines)
        at += std::strtoul(browse.body.substr(at, 4).c_str(), nullptr, 10);
    EXPECT_EQ(lines, 11u);

    Search three = search("IDN=1 < 3");
    ASSERT_EQ(three.hits, 3);
    for (long start : {1L, 0L}) {
        Reply flat = send("C3009", pad("L-BIB", 20) + num(three.set, 6) + num(start, 6) + num(0, 2), "",
                          true);
        ASSERT_EQ(flat.error, 0);
        ASSERT_GE(flat.body.size(), 34u);
        EXPECT_EQ(std::atol(flat.body.substr(32, 2).c_str()), 3) << start;
        size_t at = 34;
        std::vector<long> ids;
        while (at + 24 <= flat.body.size()) {
            size_t rest = std::strtoul(flat.body.substr(at, 5).c_str(), nullptr, 10);
            ids.push_back(std::atol(flat.body.substr(at + 5, 9).c_str()));
            EXPECT_EQ(rest, 19 + std::strtoul(flat.body.substr(at + 18, 6).c_str(), nullptr, 10));
            at += 5 + rest;
        }
        EXPECT_EQ(at, flat.body.size());
        EXPECT_EQ(ids.size(), 3u);
    }
}

// C3008 for every title: each record is whole ISO 2709 (record length and base address agree
// with its bytes) and yaz-marcdump reads them all; their MARCXML is well-formed.
TEST_F(GenericIo, RecordsOfASetInMarc21) {
    Search all = search("IDN=1 < *");
    ASSERT_GT(all.hits, 10);
    auto convert = [&](long entry, const std::string &format) {
        return send("C3008", num(all.set, 6) + num(entry, 6) + pad(format, 10) + pad("", 20) + num(0, 1),
                    "", false);
    };
    std::string file;
    for (long e = 1; e <= all.hits; ++e) {
        Reply r = convert(e, "MARC21");
        ASSERT_EQ(r.error, 0) << e;
        ASSERT_GT(r.body.size(), 43u + 24);
        std::string marc = r.body.substr(43);
        EXPECT_EQ(std::stoul(marc.substr(0, 5)), marc.size()) << e;
        size_t base = std::stoul(marc.substr(12, 5));
        ASSERT_LT(base, marc.size());
        EXPECT_EQ(marc[base - 1], '\x1e') << "the directory ends before the base address";
        EXPECT_EQ(marc.back(), '\x1d');
        EXPECT_EQ(marc[9], 'a') << "UTF-8";
        file += marc;
    }
    const std::string path = demo->dir() + "/export.mrc";
    std::ofstream(path, std::ios::binary) << file;
    ASSERT_EQ(WIRE_Run("yaz-marcdump -n '" + path + "' > '" + path + ".log' 2>&1"), 0)
        << readFile(path + ".log");
    EXPECT_EQ(readFile(path + ".log").find("rror"), std::string::npos) << readFile(path + ".log");
    ASSERT_EQ(WIRE_Run("yaz-marcdump -i marc -o marcxml '" + path + "' > '" + path + ".xml' && "
                       "xmllint --noout '" + path + ".xml'"),
              0);
    std::string xml = readFile(path + ".xml");
    EXPECT_NE(xml.find("How to program a computer"), std::string::npos);
    // Tags, indicators and subfields as stored; characters outside ASCII as stored (UTF-8); a
    // subfield without the blanks that fill its room in the dictionary, a control field in its
    // fixed positions, blanks at its end included.
    ASSERT_EQ(WIRE_Run("yaz-marcdump -o line '" + path + "' > '" + path + ".txt'"), 0);
    std::string lines = readFile(path + ".txt");
    for (const char *expected : {"\n100 10 $a Jack Collins\n", "\n245 10 $a How to program a computer\n",
                                 "\n050 00 $a 123-xyz\n", "\n245 00 $a Str\xc3\xa6k\xc3\xb8velser\n",
                                 "\n020    $a 0839108826\n", "\n008 770112s1977    mdua     b    10110 eng  \n"})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected;

    // MARC::Lint finds nothing in the export that it does not find in the samples imported (the
    // MARC 21 ones and those yaz-marcdump made of the MARCXML collections, the opera one too).
    const std::string lint = demo->dir() + "/lint.pl";
    std::ofstream(lint) << "use MARC::File::USMARC; use MARC::Lint;\n"
                           "my $f = MARC::File::USMARC->in($ARGV[0]); my $l = MARC::Lint->new;\n"
                           "while (my $r = $f->next) { $l->check_record($r); print \"$_\\n\" for $l->warnings; }\n";
    const std::string samples = demo->dir() + "/data/records/samples";
    ASSERT_EQ(WIRE_Run("cat '" + samples + ".mrc' '" + samples + "_xml.mrc' '" + samples + "_opera.mrc' > '" + path + ".orig' && perl '" + lint + "' '" + path +
                       ".orig' 2>&1 | sort -u > '" + path + ".orig.lint' && perl '" + lint + "' '" + path +
                       "' 2>&1 | sort -u > '" + path + ".lint'"),
              0);
    ASSERT_EQ(WIRE_Run("comm -23 '" + path + ".lint' '" + path + ".orig.lint' > '" + path + ".new'"), 0);
    EXPECT_NE(readFile(path + ".orig.lint").find("Indicator"), std::string::npos) << "lint ran";
    EXPECT_EQ(readFile(path + ".new"), "") << "warnings of the export only";

    // A range of entries in one request: each record as five digits of its length and its
    // bytes, the same as one by one, up to the set's end; not more than the count asked for.
    auto range = [&](long from, int count) {
        return send("C3008", num(all.set, 6) + num(from, 6) + pad("MARC21", 10) + pad("", 20) + num(0, 1),
                    "RANGE", false, staff(), "COUNT=" + std::to_string(count));
    };
    auto entries = [](const std::string &text) {
        std::vector<std::string> records;
        for (size_t at = 0; at + 5 <= text.size();) {
            size_t n = std::stoul(text.substr(at, 5));
            records.push_back(text.substr(at + 5, n));
            at += 5 + n;
        }
        return records;
    };
    std::vector<std::string> single;
    for (long e = 1; e <= all.hits; ++e)
        single.push_back(convert(e, "MARC21").body.substr(43));
    Reply ten = range(1, 10);
    ASSERT_EQ(ten.error, 0);
    EXPECT_EQ(entries(ten.body.substr(43)), std::vector<std::string>(single.begin(), single.begin() + 10));
    Reply tail = range(all.hits - 1, 10);
    ASSERT_EQ(tail.error, 0);
    EXPECT_EQ(entries(tail.body.substr(43)), std::vector<std::string>(single.end() - 2, single.end()));
    EXPECT_EQ(range(all.hits + 1, 10).error, 457);
    EXPECT_EQ(range(1, 0).error, 457) << "a range names its count";

    Reply xmlFormat = convert(1, "XML");
    EXPECT_EQ(xmlFormat.error, 99) << "another format is refused for a diagnostic";
    EXPECT_EQ(xmlFormat.body.size(), 43u) << "and sends no record";
    EXPECT_EQ(convert(all.hits + 1, "MARC21").error, 457);
}

// Records a cataloguer stores through C0203 come out of C3008 with their fields as stored,
// text outside ASCII included, and MARC::Lint finds nothing in them: an ISBN without the blanks
// that fill its room in the dictionary, the cataloguing source that the completion script gave
// the record when it was stored (the flat form of the stored record holds it too).
TEST_F(GenericIo, StoredRecordsExportCleanly) {
    auto entry = [](const std::string &tag, const std::string &ind, const std::string &data) {
        return num(static_cast<long>(6 + data.size()), 4) + pad(tag, 3) + pad(ind, 2) + "L" + data;
    };
    auto store = [&](const std::string &flat) {
        long entries = 0;
        for (size_t at = 0; at + 4 <= flat.size(); ++entries)
            at += 4 + std::strtoul(flat.substr(at, 4).c_str(), nullptr, 10);
        std::string b = pad("", 20) + std::string(162, '0') + std::string(2000, ' ') +
                        std::string(720, '0') + num(0, 6) + std::string(406, ' ') + num(0, 9) +
                        num(entries, 4) + num(static_cast<long>(flat.size()), 6) + flat;
        WireLogin who;
        who.user = "CATALOGUER";
        who.password = "DEMO-CAT";
        who.application = "CAT";
        WireClient client;
        WireReply r;
        EXPECT_TRUE(client.open(demo->port));
        EXPECT_TRUE(client.call(who, WIRE_Header(who, "C0203", "UPDATE") + b, r));
        std::string rb = r.record().size() > static_cast<size_t>(IFC_HDR_LEN)
                             ? r.record().substr(IFC_HDR_LEN) : "";
        EXPECT_EQ(r.header.error_control_id, 0) << r.header.error_text;
        return rb.size() >= 3333 && rb.substr(20, 2) == "00" ? std::stol(rb.substr(3314, 9)) : 0L;
    };
    const std::string title = "\xc3\x86" "blegr\xc3\xb8" "d p\xc3\xa5 \xc3\x98sterbro"; // UTF-8
    long id = store(entry("LDR", "", "00000nam a2200000 a 4500") +
                    entry("008", "", "240101s2024    dk            000 0 dan d") +
                    entry("020", "  ", "$$a9787919044264") +
                    entry("100", "1 ", "$$aN\xc3\xb8rgaard, Ida.") +
                    entry("245", "10", "$$a" + title + " :$$bopskrifter /$$cIda N\xc3\xb8rgaard.") +
                    entry("300", "  ", "$$a123 p. ;$$c24 cm.") + entry("650", " 0", "$$aCooking."));
    ASSERT_GT(id, 0);
    Search one = search("IDN=" + std::to_string(id));
    ASSERT_EQ(one.hits, 1);
    Reply r = send("C3008", num(one.set, 6) + num(1, 6) + pad("MARC21", 10) + pad("", 20) + num(0, 1), "",
                   false);
    ASSERT_EQ(r.error, 0);
    ASSERT_GT(r.body.size(), 43u);
    const std::string path = demo->dir() + "/stored.mrc";
    std::ofstream(path, std::ios::binary) << r.body.substr(43);
    ASSERT_EQ(WIRE_Run("yaz-marcdump -o line '" + path + "' > '" + path + ".txt'"), 0);
    std::string lines = readFile(path + ".txt");
    for (const std::string &expected :
         {std::string("\n100 1  $a N\xc3\xb8rgaard, Ida.\n"),
          "\n245 10 $a " + title + " : $b opskrifter / $c Ida N\xc3\xb8rgaard.\n",
          std::string("\n300    $a 123 p. ; $c 24 cm.\n"), std::string("\n650  0 $a Cooking.\n"),
          std::string("\n020    $a 9787919044264\n"), std::string("\n040    $a KORV\n")})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
    Reply flat = send("C3009", pad("L-BIB", 20) + num(one.set, 6) + num(1, 6) + num(0, 2), "", true);
    ASSERT_EQ(flat.error, 0);
    EXPECT_NE(flat.body.find("$$aKORV"), std::string::npos) << flat.body;
    const std::string lint = demo->dir() + "/lint-stored.pl";
    std::ofstream(lint) << "use MARC::File::USMARC; use MARC::Lint;\n"
                           "my $f = MARC::File::USMARC->in($ARGV[0]) or die; my $l = MARC::Lint->new; my $n = 0;\n"
                           "while (my $r = $f->next) { ++$n; $l->check_record($r); print \"$_\\n\" for $l->warnings; }\n"
                           "print \"records $n\\n\";\n";
    ASSERT_EQ(WIRE_Run("perl '" + lint + "' '" + path + "' > '" + path + ".lint' 2>&1"), 0);
    EXPECT_EQ(readFile(path + ".lint"), "records 1\n");
}

} // namespace
