// The demo pool as the demo command file builds it (the fixture: EXECUTE of demo_pool.cmd):
// every line ended well, every record of the demo's exchange files and samples was stored and
// none went to an error file, the users' pool entries, and the records as the pool keeps them
// (a patron's password as its salted hash, the two-character tag ID, the titles' numbers).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/dictionary/usr.h"
#include "server/foundation/storage/dbm.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

BatchRun admin(const std::string &line) { return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line); }

std::string dataFile(const std::string &name) {
    return DemoRuntime::read(DemoRuntime::get().dir() + "/data/" + name);
}

// Records of an internal-format file: blocks ended by an empty line.
size_t exchangeRecords(const std::string &text) {
    size_t n = 0;
    bool inRecord = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !inRecord) ++n;
        inRecord = !line.empty();
    }
    return n;
}

// Records of a MARC 21 file: one record terminator each.
size_t marcRecords(const std::string &bytes) {
    size_t n = 0;
    for (char c : bytes)
        n += c == '\x1d';
    return n;
}

// The entries of the pool's user parameter file (92), by key, from an UNLOAD dump.
std::map<std::string, std::string> userParams() {
    std::map<std::string, std::string> items;
    BatchRun r = admin("UNLOAD POOL=L FILES=92 DATA=params.unl");
    EXPECT_EQ(r.result, 0) << r.protocol;
    FILE *in = std::fopen((DemoRuntime::get().dir() + "/data/params.unl").c_str(), "rb");
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return items;
    std::vector<uint8_t> piece(BAT_DUMP_PIECE);
    DumpEntry entry{};
    entry.data = piece.data();
    while (BAT_DumpRead(in, &entry) == 0)
        items[std::string(reinterpret_cast<const char *>(entry.key), entry.key_length)].append(
            reinterpret_cast<const char *>(entry.data), entry.data_length);
    std::fclose(in);
    return items;
}

TEST(DemoPool, TheCommandFileImportsEveryDemoRecord) {
    const std::string dir = DemoRuntime::get().dir();
    std::string log = DemoRuntime::read(dir + "/demo_pool.log");
    EXPECT_NE(log.find("CHECK"), std::string::npos) << log;
    EXPECT_EQ(log.find(" : "), std::string::npos) << log; // no error line
    EXPECT_EQ(log.find("to the error file"), std::string::npos) << log;
    // USER_UPD restated the users' group and rights: the user table is the demo's own.
    EXPECT_EQ(DemoRuntime::read(dir + "/tables/users.tab"),
              DemoRuntime::read(std::string(KV_SOURCE_DIR) + "/demo/tables/users.tab"));

    // Each import line of the command file reported every record of its file as handled and
    // loaded but those its double check sent to the doubles file, in the order of the lines.
    std::string commands = DemoRuntime::read(dir + "/scripts/demo_pool.cmd");
    std::istringstream lines(commands);
    size_t at = 0, imports = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("IMPORT ", 0) != 0) continue;
        ++imports;
        size_t data = line.find("DATA=") + 5;
        std::string name = line.substr(data, line.find(' ', data) - data);
        std::string text = dataFile(name);
        size_t n = name.size() > 4 && name.compare(name.size() - 4, 4, ".mrc") == 0 ? marcRecords(text)
                                                                                   : exchangeRecords(text);
        EXPECT_GT(n, 0u) << name;
        std::string doubles = dataFile(name + ".DBL");
        size_t rejected = name.size() > 4 && name.compare(name.size() - 4, 4, ".mrc") == 0
                              ? marcRecords(doubles)
                              : exchangeRecords(doubles);
        at = log.find("DATA=../data/" + name + " ", at);
        ASSERT_NE(at, std::string::npos) << name;
        size_t handled = log.find(" records handled\n", at);
        ASSERT_NE(handled, std::string::npos) << name;
        size_t from = log.rfind('\n', handled) + 1;
        EXPECT_EQ(log.substr(from, handled - from), std::to_string(n)) << name;
        size_t loaded = log.find(" entries loaded\n", handled);
        ASSERT_NE(loaded, std::string::npos) << name;
        from = log.rfind(' ', loaded - 1) + 1;
        EXPECT_EQ(log.substr(from, loaded - from), std::to_string(n - rejected)) << name;
    }
    EXPECT_GE(imports, 20u);
    ASSERT_FALSE(::testing::Test::HasFailure()) << log;

    // The user parameters: DESK and ACQ get their user-table rights and the batch functions of
    // their work (DESK: LST CLI CDL CRM CRC SUB; ACQ: LST STA SUB NUV ADL ARM ORD BUD), WEB
    // search and web and the profile run (function 10), ENVOY search and the export (function
    // 7, the XML interface's record reads); SYS, whom USER_UPD does not change, every flag in
    // its home sublibrary ZB from the dump.
    std::map<std::string, std::string> params = userParams();
    auto entry = [&](const std::string &user) {
        auto found = params.find(user + std::string(USP_KEY_LEN - user.size(), ' '));
        return found == params.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(params.size(), 5u);
    EXPECT_EQ(entry("SYS"), "ZB   " + std::string(USP_MODULE_LEN + USP_BATCH_LEN, '1'));
    // DESK is a front end (13, Kiosk logs in as DESK); WEB a front end and a web front end (14).
    EXPECT_EQ(entry("DESK"), "ZB   " "01001000000011000000" "000000000111110000100000000000");
    EXPECT_EQ(entry("ACQ"), "ZB   " "01000011000000000000" "000000000100000001101111100000");
    EXPECT_EQ(entry("WEB"), "ZB   " "01000000000101100000" "000000000010000000000000000000");
    EXPECT_EQ(entry("ENVOY"), "ZB   " "01000000000000000000" "000000010000000000000000000000");
}

// The demo users hold the least rights of their work: no one but SYS holds the
// administration right, and the desk deletes no record, whichever command it tries.
TEST(DemoPool, UsersHoldTheLeastRightsOfTheirWork) {
    const std::string dir = DemoRuntime::get().dir();
    std::istringstream table(DemoRuntime::read(dir + "/tables/users.tab"));
    std::map<std::string, std::string> flags;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '*' && line.size() >= 47) {
            std::string name = line.substr(0, 10);
            name.erase(name.find_last_not_of(' ') + 1);
            flags[name] = line.substr(15, 32); // flags[n - 1]: permission n
        }
    // SYS, DESK, CATALOGUER, ACQ and the service users WEB, KIOSK, REPLIER and ENVOY.
    ASSERT_EQ(flags.size(), 8u);
    for (const auto &[user, f] : flags)
        EXPECT_EQ(f[8] == '1', user == "SYS") << user << " and the administration right";
    EXPECT_EQ(flags["DESK"][1], '0') << "the desk catalogues";

    // Title 30 is there; every deleting command of the desk is refused and leaves it.
    auto exists = [] {
        BatchRun found = admin("SEARCH POOL=L FILE=BIB QUERY=\"IDN=30\"");
        return found.result == 0 && found.totalLines == 2; // the heading and the title
    };
    ASSERT_TRUE(exists());
    for (const char *line : {"XDELREC POOL=L FILE=BIB IDN=30 TYPE=LST",
                             "DELREC POOL=L FILE=BIB IDN=30", "DELETE POOL=L FILE=BIB",
                             "USER_ADD NAME=MINE PASS=MINE PERM=ADM"}) {
        BatchRun r = DemoRuntime::get().run("DESK", "DEMO-DESK", line);
        EXPECT_EQ(r.result, BAT_E_PERMISSION) << line << "\n" << r.protocol << r.console;
    }
    BatchRun acq = DemoRuntime::get().run("ACQ", "DEMO-ACQ", "USER_ADD NAME=MINE PASS=MINE PERM=ADM");
    EXPECT_EQ(acq.result, BAT_E_PERMISSION) << acq.protocol;
    // The XML request interface's own login (korvella.cfg [XService]) reads the catalogue and
    // changes nothing: no record, user or file.
    std::string cfg = DemoRuntime::read(dir + "/etc/korvella.cfg");
    EXPECT_NE(cfg.find("\nUser              = ENVOY\nPassword          = DEMO-ENVOY\n"), std::string::npos) << cfg;
    EXPECT_EQ(flags["ENVOY"], "1" + std::string(31, '0'));
    BatchRun found = DemoRuntime::get().run("ENVOY", "DEMO-ENVOY", "XFIND POOL=L FILE=BIB QUERY=\"IDN=30\"");
    EXPECT_EQ(found.result, 0) << found.protocol << found.console;
    for (const char *line : {"XDELREC POOL=L FILE=BIB IDN=30 TYPE=LST", "DELREC POOL=L FILE=BIB IDN=30",
                             "XPUTREC POOL=L FILE=PAT IDN=1", "USER_ADD NAME=MINE PASS=MINE PERM=ADM",
                             "FILE_GET ISO=N PATH=../etc/korvella.cfg", "XGETREC POOL=L FILE=PAT IDN=1",
                             "EXPORT POOL=L FILE=PAT DATA=patrons.envoy FLAGS=I", "XGETBOR POOL=L IDN=1"}) {
        BatchRun r = DemoRuntime::get().run("ENVOY", "DEMO-ENVOY", line);
        EXPECT_EQ(r.result, BAT_E_PERMISSION) << line << "\n" << r.protocol << r.console;
    }
    EXPECT_TRUE(exists());
    DBM_CloseAll();
}

// The records as they are stored: the patrons' passwords as salted hashes that verify, the
// patron number under the two-character tag ID, the serial title under its number with the
// schedule linked to it, the titles' numbers above it issued after the samples.
TEST(DemoPool, StoredRecordsKeepHashesTagsAndNumbers) {
    BatchRun patrons = admin("EXPORT POOL=L FILE=PAT DATA=patrons.out FLAGS=I");
    ASSERT_EQ(patrons.result, 0) << patrons.protocol;
    std::string text = dataFile("patrons.out");
    size_t at = text.find("IDN  000000001\n");
    ASSERT_NE(at, std::string::npos) << text;
    std::string first = text.substr(at, text.find("\n\n", at) - at);
    EXPECT_NE(first.find("\nID   20001000000001"), std::string::npos) << first;
    size_t pw = first.find("\n108  ");
    ASSERT_NE(pw, std::string::npos) << first;
    std::string hash = first.substr(pw + 6, first.find('\n', pw + 1) - pw - 6);
    EXPECT_EQ(hash.size(), static_cast<size_t>(USR_HASH_FIELD_LEN));
    EXPECT_EQ(USR_VerifySecret(hash.c_str(), "JS-SECRET", 9), 1);
    EXPECT_EQ(USR_VerifySecret(hash.c_str(), "JS-SECRE", 8), 0);
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << "a password in clear";

    BatchRun titles = admin("EXPORT POOL=L FILE=BIB DATA=titles.out FLAGS=I FROM=25 TO=25");
    ASSERT_EQ(titles.result, 0) << titles.protocol;
    EXPECT_NE(dataFile("titles.out").find("quarterly review of serials"), std::string::npos) << dataFile("titles.out");
    BatchRun last = admin("EXPORT POOL=L FILE=BIB DATA=last.out FLAGS=I FROM=28 TO=0");
    ASSERT_EQ(last.result, 0) << last.protocol;
    // the MARCXML samples, the opera collection but its double and the lending serial come
    // after the demo's item titles (26, 27)
    const std::string opera = dataFile("records/samples_opera.mrc");
    EXPECT_EQ(marcRecords(dataFile("records/samples_opera.mrc.DBL")), 1u) << "its title held twice";
    EXPECT_EQ(exchangeRecords(dataFile("last.out")),
              marcRecords(dataFile("records/samples_xml.mrc")) + marcRecords(opera) - 1 + 1);
    DBM_CloseAll();
}

} // namespace
