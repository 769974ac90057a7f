// IMPORT through the executor on the demo runtime: round trips with EXPORT, the double modes,
// the reject files, the input's first bytes, the record range, damaged input, scripts and the
// switches a run sets for itself.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/dictionary/usr.h"
#include "server/services/sys.h"
#include "server/interchange/exchange/imex.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

const char *kPool = "LIB";
constexpr int kBib = 1;

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The records of an internal-format text, one string each (the lines without their ends).
std::vector<std::string> records(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line, rec;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!rec.empty()) out.push_back(rec);
            rec.clear();
        } else {
            rec += line + "\n";
        }
    }
    if (!rec.empty()) out.push_back(rec);
    return out;
}

std::string shellOut(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

class Import : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DemoRuntime::get();
    }
    static BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static std::string data(const std::string &name) {
        return DemoRuntime::get().dir() + "/data/" + name;
    }
    static std::string write(const std::string &name, const std::string &text) {
        return DemoRuntime::get().write("data/" + name, text);
    }
    static std::string read(const std::string &name) { return DemoRuntime::read(data(name)); }
    static int32_t last() {
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
        EXPECT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), 'I', ' '), 0);
        int32_t id = 0;
        DBM_LastId(kPool, kBib, &id);
        DBM_ClosePool(kPool);
        return id;
    }
    // The internal-format text of BIB records (with their numbers).
    static std::string exported(const std::string &select) {
        std::remove(data("check.txt").c_str());
        BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=check.txt FLAGS=I " + select);
        EXPECT_EQ(r.result, 0) << r.protocol;
        return read("check.txt");
    }
};

// The text with each control field (tags 00x) cut at its first subfield mark, as the reader
// of the internal format takes it (a field's data ends at a marker), and without the blanks
// that pad it to its length. One of the samples is not MARC 21 and carries indicators and
// subfields in its 001, 004 and 008.
std::string controlFieldsCut(const std::string &text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t mark = line.find('\x1f');
        if (line.size() > 5 && line.compare(0, 2, "00") == 0) {
            if (mark != std::string::npos && mark > 5) line.erase(mark);
            while (line.size() > 5 && line.back() == ' ')
                line.pop_back();
        }
        out += line + "\n";
    }
    return out;
}

TEST_F(Import, InternalFormatRoundTripGivesTheSameRecords) {
    std::string before = exported("FROM=1 TO=0");
    ASSERT_GT(records(before).size(), 10u);
    write("all.txt", before);
    BatchRun emptied = admin("DELMASTER POOL=L FILE=BIB");
    ASSERT_EQ(emptied.result, 0) << emptied.protocol;
    ASSERT_EQ(exported("FROM=1 TO=0"), "");
    // Loaded under their numbers, as a dump goes back into an empty pool.
    BatchRun in = admin("IMPORT POOL=L FILE=BIB DATA=all.txt MODE=L");
    ASSERT_EQ(in.result, 0) << in.protocol;
    std::string after = exported("FROM=1 TO=0");
    EXPECT_EQ(controlFieldsCut(after), controlFieldsCut(before));
    std::string n = std::to_string(records(before).size());
    EXPECT_NE(in.protocol.find("\n" + n + " records handled"), std::string::npos) << in.protocol;
    EXPECT_NE(in.protocol.find(n + " entries loaded"), std::string::npos) << in.protocol;
    // Imported again under their numbers with DOUBLE=R: each replaces itself.
    write("all.txt", after);
    BatchRun again = admin("IMPORT POOL=L FILE=BIB DATA=all.txt MODE=L DOUBLE=R");
    ASSERT_EQ(again.result, 0) << again.protocol;
    EXPECT_EQ(exported("FROM=1 TO=0"), after);
    EXPECT_NE(again.protocol.find(n + " records done"), std::string::npos) << again.protocol;
}

TEST_F(Import, Marc21ExportedAndImportedAgainIsEqual) {
    BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=five.mrc FROM=1 TO=5");
    ASSERT_EQ(out.result, 0) << out.protocol;
    int32_t first = last() + 1;
    BatchRun in = admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=five.mrc DOUBLE=I MODE=L");
    ASSERT_EQ(in.result, 0) << in.protocol;
    ASSERT_EQ(last(), first + 4);
    BatchRun again = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=again.mrc FROM=" +
                           std::to_string(first));
    ASSERT_EQ(again.result, 0) << again.protocol;
    // The demo's titles keep the samples' subfield order; the file stores imported ones in
    // code order.
    EXPECT_EQ(read("again.mrc"), read("five.mrc"));
}

// The MARCXML samples, written as MARC 21 by yaz-marcdump, import; our export of them has no
// warning of MARC::Lint that the converted samples do not have.
TEST_F(Import, MarcXmlSamplesConvertedByYazImportAndExportCleanly) {
    const std::string samples = "/usr/share/doc/idzebra-2.0/examples/marcxml/";
    const std::string lint =
        "perl -MMARC::File::USMARC -MMARC::Lint -e 'my $l = MARC::Lint->new; my $n = 0; "
        "my $f = MARC::File::USMARC->in($ARGV[0]) or die; while (my $r = $f->next) { ++$n; "
        "$l->check_record($r); print \"$n\\t$_\\n\" for ($r->warnings, $l->warnings) }' ";
    for (const char *sample : {"collection-2.xml.gz", "collection-sandburg-1.xml",
                               "collection-subjmrc.xml.gz"}) {
        SCOPED_TRACE(sample);
        std::string source = samples + sample;
        std::string cat = source.size() > 3 && source.compare(source.size() - 3, 3, ".gz") == 0
                              ? "gzip -dc '" + source + "'"
                              : "cat '" + source + "'";
        ASSERT_EQ(std::system((cat + " > '" + data("sample.xml") + "' && yaz-marcdump -i marcxml "
                               "-o marc '" + data("sample.xml") + "' > '" + data("sample.mrc") + "'")
                                  .c_str()),
                  0);
        int32_t before = last();
        BatchRun in = admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=sample.mrc DOUBLE=I MODE=L");
        ASSERT_EQ(in.result, 0) << in.protocol;
        ASSERT_GT(last(), before);
        std::remove(data("sample.out").c_str());
        BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=sample.out FROM=" +
                             std::to_string(before + 1));
        ASSERT_EQ(out.result, 0) << out.protocol;
        EXPECT_EQ(shellOut("yaz-marcdump -n '" + data("sample.out") + "' 2>&1"), "");
        std::set<std::string> theirs;
        std::istringstream t(shellOut(lint + "'" + data("sample.mrc") + "' 2>&1"));
        std::string line, extra;
        while (std::getline(t, line))
            theirs.insert(line);
        std::istringstream o(shellOut(lint + "'" + data("sample.out") + "' 2>&1"));
        while (std::getline(o, line))
            if (theirs.count(line) == 0) extra += line + "\n";
        EXPECT_EQ(extra, "");
    }
}

TEST_F(Import, DoubleModesRejectFilesFirstBytesAndRange) {
    // A title stored by the test; its ISBN makes a record without number its double.
    std::string noNumber = "020  $$a9780000000017\n24500$$aA title to find as a double\n";
    write("base.txt", noNumber + "\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=base.txt DOUBLE=I").result, 0);
    int32_t stored = last();
    char idLine[32];
    std::snprintf(idLine, sizeof idLine, "IDN  %09d\n", stored);
    std::string withNumber = idLine + noNumber;
    std::string message = "Possible duplicate 1: record " + std::to_string(stored);
    std::string fresh = "24510$$aA title no other record has\n";
    struct Case {
        std::string name;
        std::string input;
        std::string params;
        long inserted, updated, doubles;
        std::string rejectFile; // where the double went, empty for none
    } cases[] = {
        {"x.txt", noNumber + "\n", "DOUBLE=X", 0, 0, 1, "x.txt.DBL"},
        {"r.txt", noNumber + "\n", "DOUBLE=R RECDOUBLE=dbl.txt", 0, 0, 1, "dbl.txt"},
        {"empty.txt", noNumber + "\n", "DOUBLE=R RECDOUBLE=", 0, 0, 1, "empty.txt.DBL"},
        {"rn.txt", withNumber + "\n", "DOUBLE=R", 0, 1, 0, ""},
        {"e.txt", noNumber + "\n", "DOUBLE=E", 0, 1, 0, ""},
        {"bom.txt", "\xEF\xBB\xBF" + fresh + "\n", "DOUBLE=R", 1, 0, 0, ""},
        {"i.txt", noNumber + "\n", "DOUBLE=I", 1, 0, 0, ""},
    };
    for (const Case &c : cases) {
        write(c.name, c.input);
        if (!c.rejectFile.empty()) std::remove(data(c.rejectFile).c_str());
        BatchRun r = admin("IMPORT POOL=L FILE=BIB DATA=" + c.name + " " + c.params);
        ASSERT_EQ(r.result, 0) << c.params << r.protocol;
        auto line = [&](long n, const char *what) {
            return n == 0 ? 0 : count(r.protocol, std::to_string(n) + what);
        };
        EXPECT_EQ(line(c.inserted, " entries loaded"), c.inserted ? 1 : 0) << c.params << r.protocol;
        EXPECT_EQ(line(c.updated, " records done"), c.updated ? 1 : 0) << c.params << r.protocol;
        EXPECT_EQ(line(c.doubles, " records to the doubles file"), c.doubles ? 1 : 0)
            << c.params << r.protocol;
        if (!c.rejectFile.empty()) {
            EXPECT_EQ(read(c.rejectFile), c.input) << c.params;
            EXPECT_NE(r.protocol.find(message), std::string::npos) << c.params << r.protocol;
        }
    }
    // Two doubles under E (the i.txt case stored the second): the message is listed and the
    // first is still replaced.
    BatchRun two = admin("IMPORT POOL=L FILE=BIB DATA=e.txt DOUBLE=E");
    ASSERT_EQ(two.result, 0) << two.protocol;
    size_t listed = two.protocol.find("Possible duplicate 2: record ");
    ASSERT_NE(listed, std::string::npos) << two.protocol;
    std::string numbers = two.protocol.substr(listed, two.protocol.find('\n', listed) - listed);
    EXPECT_NE(numbers.find(std::to_string(stored)), std::string::npos) << numbers;
    EXPECT_EQ(count(two.protocol, "1 records done"), 1) << two.protocol;

    // FROM=5 TO=7 of ten records: 5 to 7 stored, the eighth read and the run stops.
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += "24510$$aRange title number " + std::to_string(i) + "\n\n";
    write("ten.txt", ten);
    int32_t before = last();
    BatchRun range = admin("IMPORT POOL=L FILE=BIB DATA=ten.txt DOUBLE=I FROM=5 TO=7");
    ASSERT_EQ(range.result, 0) << range.protocol;
    EXPECT_EQ(last(), before + 3);
    EXPECT_NE(range.protocol.find("\n8 records handled"), std::string::npos) << range.protocol;
    std::string got = exported("FROM=" + std::to_string(before + 1));
    EXPECT_NE(got.find("Range title number 5"), std::string::npos);
    EXPECT_NE(got.find("Range title number 7"), std::string::npos);
    EXPECT_EQ(got.find("Range title number 4"), std::string::npos);
    EXPECT_EQ(got.find("Range title number 8"), std::string::npos);
}

// A number above the last one issued raises it; a record the checks reject goes to the error
// file RECERROR names, as it was read.
TEST_F(Import, NumbersAboveTheLastAndTheErrorFile) {
    int32_t before = last();
    char id[32];
    std::snprintf(id, sizeof id, "IDN  %09d\n", before + 50);
    write("high.txt", std::string(id) + "24510$$aA title with a number of its own\n\n");
    BatchRun high = admin("IMPORT POOL=L FILE=BIB DATA=high.txt DOUBLE=R");
    ASSERT_EQ(high.result, 0) << high.protocol;
    EXPECT_NE(high.protocol.find("1 entries loaded"), std::string::npos) << high.protocol;
    EXPECT_EQ(last(), before + 50);
    write("next.txt", "24510$$aThe title after it\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=next.txt DOUBLE=I").result, 0);
    EXPECT_EQ(last(), before + 51) << "the number is not issued again";
    EXPECT_NE(exported("FROM=" + std::to_string(before + 50)).find("A title with a number"),
              std::string::npos);

    const std::string bad = "245x0$$aA title with an indicator the field does not take\n\n";
    write("bad.txt", bad);
    std::remove(data("err.txt").c_str());
    BatchRun r = admin("IMPORT POOL=L FILE=BIB DATA=bad.txt DOUBLE=I RECERROR=err.txt");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(read("err.txt"), bad);
    EXPECT_NE(r.protocol.find("1 records to the error file"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("[000000001]  "), std::string::npos) << r.protocol;
    EXPECT_EQ(last(), before + 51);
}

// MAB2: a head record, an intermediate record that is never stored, a subordinate record that
// links to the head's stored number through GT0, and a deleted record that is read past.
TEST_F(Import, Mab2HierarchiesKeepTheirHeads) {
    auto record = [](char status, char kind, const std::string &title) {
        std::string leader = "00000nM2.01200024       ";
        leader[5] = status;
        leader[23] = kind;
        return "### " + leader + "\n245 \x1f" "a" + title + "\n\n";
    };
    write("tree.mab", record('n', 'h', "A head of volumes") + record('n', 'y', "A middle level") +
                          record('n', 'u', "Volume one") + record('d', 'u', "A deleted volume"));
    int32_t before = last();
    BatchRun r = admin("IMPORT POOL=L FILE=BIB TYPE=MAB2 DATA=tree.mab DOUBLE=I MODE=L");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_NE(r.protocol.find("\n4 records handled"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("2 entries loaded"), std::string::npos) << r.protocol;
    ASSERT_EQ(last(), before + 2);
    std::vector<std::string> got = records(exported("FROM=" + std::to_string(before + 1)));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("A head of volumes"), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("Volume one"), std::string::npos) << got[1];
    EXPECT_NE(got[1].find("GT0  \x1fL" + std::to_string(before + 1) + "\n"), std::string::npos)
        << got[1];
    for (const std::string &g : got) {
        EXPECT_EQ(g.find("A middle level\n"), std::string::npos) << g;
        EXPECT_EQ(g.find("A deleted volume"), std::string::npos) << g;
    }
}

TEST_F(Import, MergeModeUpdatesEveryDoubleAndStoresNothingNew) {
    std::string triple = "020  $$a9780000000031\n24500$$aA title stored three times\n\n";
    write("triple.txt", triple + triple + triple);
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=triple.txt DOUBLE=I").result, 0);
    write("merge.txt", triple);
    write("alone.txt", "020  $$a9780000000048\n24500$$aA title without doubles\n\n");
    int32_t before = last();
    struct Case {
        std::string data;
        std::string line; // the count line of the run, empty for none
    } cases[] = {
        {"merge.txt", "3 records done"},
        {"alone.txt", ""},
    };
    for (const Case &c : cases) {
        BatchRun r = admin("IMPORT POOL=L FILE=BIB MODE=M DATA=" + c.data);
        ASSERT_EQ(r.result, 0) << c.data << r.protocol;
        EXPECT_EQ(last(), before) << c.data << ": nothing stored new";
        EXPECT_EQ(count(r.protocol, "entries loaded"), 0) << c.data << r.protocol;
        if (!c.line.empty()) EXPECT_EQ(count(r.protocol, c.line), 1) << c.data << r.protocol;
        EXPECT_EQ(count(r.protocol, "records done"), c.line.empty() ? 0 : 1) << c.data;
    }
}

// The internal-format text of records of a file (with their numbers).
std::string exportedOf(const std::string &file, const std::string &range) {
    std::string path = DemoRuntime::get().dir() + "/data/of.txt";
    std::remove(path.c_str());
    BatchRun r = DemoRuntime::get().run("SYS", "DEMO-ADMIN",
                                        "EXPORT POOL=L FILE=" + file + " DATA=of.txt FLAGS=I " + range);
    EXPECT_EQ(r.result, 0) << r.protocol;
    return DemoRuntime::read(path);
}

// MODE=H: an item merged into the items of its title, or loaded as the title's first item.
TEST_F(Import, ItemModeMergesIntoTheTitlesItemsOrLoadsANewOne) {
    // The incoming item's note replaces the stored one; the rest of the stored item stays.
    write("itm.ITM", "MRG2 Y NOT\n");
    const std::string note = "NOT  An item note that came with the import\n";
    struct Case {
        std::string name, input, file;
        int result;
        std::string line; // a line the protocol shows, empty for none
        int newItems;     // items stored new
    } cases[] = {
        {"on titles", "BIB  000000001\n" + note, "BIB", -11, "not the item file", 0},
        {"two items", "BIB  000000001\n" + note, "ITM", 0, "2 records done", 0},
        {"no items", "BIB  000000002\nBAR  30009000000001\nSUB  ZB\n" + note, "ITM", 0,
         "1 entries loaded", 1},
        {"no title", "BAR  30009000000002\n" + note, "ITM", 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("items.txt", c.input + "\n");
        std::string before = exportedOf("ITM", "FROM=1 TO=0");
        BatchRun r = admin("IMPORT POOL=L FILE=" + c.file + " MODE=H MERGE=itm DATA=items.txt");
        ASSERT_EQ(r.result, c.result) << r.protocol;
        if (!c.line.empty()) EXPECT_NE(r.protocol.find(c.line), std::string::npos) << r.protocol;
        std::vector<std::string> was = records(before), now = records(exportedOf("ITM", "FROM=1 TO=0"));
        EXPECT_EQ(now.size(), was.size() + c.newItems);
        if (c.name == "two items") {
            EXPECT_EQ(count(r.protocol, "records done"), 1) << r.protocol;
            int merged = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                if (now[i].find("BIB  000000001") == std::string::npos) continue;
                EXPECT_NE(now[i].find(note), std::string::npos) << now[i];
                EXPECT_NE(now[i].find("BAR  3000100000000"), std::string::npos) << now[i];
                ++merged;
            }
            EXPECT_EQ(merged, 2);
        }
        if (c.name == "no items") {
            EXPECT_NE(now.back().find("BIB  000000002"), std::string::npos) << now.back();
            EXPECT_NE(now.back().find(note), std::string::npos) << now.back();
        }
        if (c.name == "no title") {
            EXPECT_EQ(count(r.protocol, "entries loaded"), 0) << r.protocol;
            EXPECT_EQ(count(r.protocol, "records done"), 0) << r.protocol;
        }
    }
}

// MODE=S: a union identifier written into the stored record its local number names.
TEST_F(Import, UnionModeWritesTheIdentifierIntoTheStoredRecord) {
    write("two.txt", "24510$$aA title for a union number\n\n24510$$aAnother title for one\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=two.txt DOUBLE=I").result, 0);
    const std::string a = std::to_string(last() - 1), b = std::to_string(last());
    auto in = [](const std::string &local, const std::string &id) {
        std::string text;
        if (!local.empty()) text += "001  " + local + "\n";
        if (!id.empty()) text += "035  $$a" + id + "\n";
        return text + "24510$$aAn incoming title\n\n";
    };
    struct Case {
        std::string input, force;
        std::string line;   // the protocol's line, empty for none
        std::string record; // whose 035 is then checked
        std::string stored; // its 035 $a afterwards
        int updated;
    } cases[] = {
        {in("", "U7001"), "N", "[000001] Keine Korvella-Identnummer in 001", a, "", 0},
        {in(a, ""), "N", "[000001] Keine Verbund-Identnummer in 035$a", a, "", 0},
        {in("99999999", "U7001"), "N", "[000001] Satz mit IDN=99999999 nicht gefunden", a, "", 0},
        {in(a, "U7001"), "N", "", a, "U7001", 1},
        {in(a, "U7002"), "N", "[000001] Satz IDN=" + a + ": Feld 035 bereits belegt\n", a, "U7001", 0},
        {in(a, "U7001"), "Y", "", a, "U7001", 0},
        {in(a, "U7002"), "Y", "[000001] Satz IDN=" + a + ": Feld 035 bereits belegt - U7001 ersetzt durch U7002",
         a, "U7002", 1},
        {in(b, "U7002"), "N", "[000001] Dublette Verbund-Identnummer: U7002", b, "U7002F", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input + " FORCE=" + c.force);
        write("union.txt", c.input);
        BatchRun r = admin("IMPORT POOL=L FILE=BIB MODE=S KEY=001 SOURCE=035/a TARGET=035$a FORCE=" +
                           c.force + " DATA=union.txt");
        ASSERT_EQ(r.result, 0) << r.protocol;
        EXPECT_NE(r.protocol.find("KEY=001 SOURCE=035/a TARGET=035$a FORCE=" + c.force),
                  std::string::npos) << r.protocol;
        if (!c.line.empty()) EXPECT_NE(r.protocol.find(c.line), std::string::npos) << r.protocol;
        EXPECT_EQ(count(r.protocol, "1 records done"), c.updated) << r.protocol;
        EXPECT_EQ(count(r.protocol, "entries loaded"), 0) << r.protocol;
        std::string got = exportedOf("BIB", "FROM=" + c.record + " TO=" + c.record);
        if (c.stored.empty()) // a field 035, not the digits inside a stamp such as CHG's time
            EXPECT_EQ(got.find("\n035 "), std::string::npos) << got;
        else
            EXPECT_NE(got.find("035  \x1f" "a" + c.stored + "\n"), std::string::npos) << got;
        EXPECT_EQ(got.find("An incoming title"), std::string::npos) << "nothing else is stored";
    }
}

TEST_F(Import, DamagedInputAndRejectsThatCannotBeKeptAreCounted) {
    BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=three.mrc FROM=2 TO=4");
    ASSERT_EQ(out.result, 0);
    std::string bytes = read("three.mrc");
    ASSERT_EQ(count(bytes, "\x1d"), 3);
    size_t firstEnd = bytes.find('\x1d') + 1;
    // The second record's directory names a field beyond its end.
    std::string damaged = bytes;
    damaged[firstEnd + 24 + 3] = '9';
    damaged[firstEnd + 24 + 4] = '9';
    write("damaged.mrc", damaged);
    int32_t before = last();
    BatchRun r = admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=damaged.mrc DOUBLE=I MODE=L");
    EXPECT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(last(), before + 2) << "the records before and after the damaged one";
    EXPECT_NE(r.protocol.find("damaged record"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("records to the error file"), std::string::npos) << r.protocol;

    // A doubles file that cannot be written: the reject is named and counted.
    mkdir(data("adir").c_str(), 0755);
    write("dbl.txt", "020  $$a9780000000024\n24500$$aA title stored twice\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=dbl.txt DOUBLE=I").result, 0);
    BatchRun lost = admin("IMPORT POOL=L FILE=BIB DATA=dbl.txt DOUBLE=R RECDOUBLE=adir");
    EXPECT_EQ(lost.result, 0) << lost.protocol;
    EXPECT_NE(lost.protocol.find("1 rejected records could not be kept"), std::string::npos)
        << lost.protocol;
    EXPECT_NE(lost.protocol.find("/adir"), std::string::npos) << lost.protocol;
    BatchRun strict =
        admin("IMPORT POOL=L FILE=BIB DATA=dbl.txt DOUBLE=R RECDOUBLE=adir MAXERROR=1");
    EXPECT_EQ(strict.result, 0) << "one lost reject is not more than one";
}

// Input that is no record of the import's type stores nothing: random bytes (no TYPE=, the
// internal format), MARC 21 text read as MAB2, and a record of tags the file does not define;
// each is refused and counted. A good record after them is stored.
TEST_F(Import, InputThatIsNoRecordOfTheTypeStoresNothingAndIsCounted) {
    std::string noise;
    uint32_t x = 195;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    write("noise.bin", noise);
    write("unknown.txt", "QQQ  $$anot a field of titles\nZZ9  $$bnor this\n\n");
    BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=one.mrc FROM=2 TO=2");
    ASSERT_EQ(out.result, 0);
    const struct {
        const char *line;
    } rows[] = {
        {"IMPORT POOL=L FILE=BIB DATA=noise.bin DOUBLE=I"},
        {"IMPORT POOL=L FILE=BIB DATA=unknown.txt DOUBLE=I"},
        {"IMPORT POOL=L FILE=BIB DATA=noise.bin TYPE=MARC21 DOUBLE=I"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        int32_t before = last();
        BatchRun run = admin(r.line);
        EXPECT_EQ(last(), before) << run.protocol;
        EXPECT_NE(run.protocol.find("records to the error file"), std::string::npos)
            << run.protocol;
        if (std::string(r.line).find("unknown") != std::string::npos) {
            EXPECT_NE(run.protocol.find("not a record of the import's type"), std::string::npos)
                << run.protocol;
            EXPECT_NE(run.protocol.find("1 records to the error file"), std::string::npos)
                << run.protocol;
        }
    }
    write("mixed.txt", "QQQ  $$anot a field\n\n24500$$aA title after a refused record\n\n");
    int32_t before = last();
    BatchRun mixed = admin("IMPORT POOL=L FILE=BIB DATA=mixed.txt DOUBLE=I");
    EXPECT_EQ(mixed.result, 0) << mixed.protocol;
    EXPECT_EQ(last(), before + 1);
    EXPECT_NE(mixed.protocol.find("1 records to the error file"), std::string::npos)
        << mixed.protocol;
}

TEST_F(Import, RefusalsScriptsAndTheRunsSwitches) {
    write("one.txt", "24510$$aScript title\n\n");
    mkdir(data("folder").c_str(), 0755);
    struct Case {
        std::string params;
        int result;
    } cases[] = {
        {"DATA=one.txt TYPE=NOSUCH", -11},
        {"DATA=", BAT_E_MISSING},
        {"DATA=../etc/korvella.cfg", -11},
        {"DATA=nosuch.txt", -13},
        {"DATA=folder", -15},
        {"DATA=one.txt RECERROR=../err.txt", -11},
        {"DATA=one.txt RECDOUBLE=./../../err.txt", -11},
        {"DATA=one.txt TYPE=XMARC21 XSLT=../xsl/strip", -11},
        {"DATA=one.txt MODE=H", -11},
    };
    for (const Case &c : cases)
        EXPECT_EQ(admin("IMPORT POOL=L FILE=BIB " + c.params).result, c.result) << c.params;
    EXPECT_EQ(DemoRuntime::get().run("CATALOGUER", "DEMO-CAT", "IMPORT POOL=L FILE=BIB DATA=one.txt")
                  .result,
              -129);

    // A PSIIN script that ends with a status is a failed record, never a stored one.
    DemoRuntime::get().write("scripts/stop.ziz", "exit 7\n");
    int32_t before = last();
    BatchRun stop = admin("IMPORT POOL=L FILE=BIB DATA=one.txt DOUBLE=I PSIIN=stop.ziz");
    EXPECT_EQ(stop.result, BAT_E_RECORDS_FAILED) << stop.protocol;
    EXPECT_NE(stop.protocol.find("1 records handled"), std::string::npos) << stop.protocol;
    EXPECT_NE(stop.protocol.find("1 records failed"), std::string::npos) << stop.protocol;
    EXPECT_EQ(last(), before);

    // QLINK=N and STATISTIC=Y hold for their run only.
    ASSERT_EQ(COMM.quick_link, 1);
    IMEX_SetStatistics(0);
    BatchRun q = admin("IMPORT POOL=L FILE=BIB DATA=one.txt DOUBLE=I QLINK=N STATISTIC=Y");
    EXPECT_EQ(q.result, 0) << q.protocol;
    EXPECT_EQ(COMM.quick_link, 1);
    EXPECT_EQ(IMEX_Statistics(), 0);
}


// An order that names a sequence which another order of its title holds is refused with a
// message naming the title and the sequence; the first one is stored.
TEST_F(Import, AnOrderSequenceItsTitleHoldsAlreadyIsRefused) {
    write("orders.txt", "BIB  000000002\nSEQ  000000077\n102  SEQ-FIRST\n\n"
                        "BIB  000000002\nSEQ  000000077\n102  SEQ-SECOND\n\n");
    std::remove(data("orders.txt.ERR").c_str());
    BatchRun r = admin("IMPORT POOL=L FILE=ORD DATA=orders.txt DOUBLE=I");
    EXPECT_EQ(r.result, 0) << r.protocol; // a refused record goes to the error file
    EXPECT_NE(r.protocol.find("2 records handled"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("1 entries loaded"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("1 records to the error file"), std::string::npos) << r.protocol;
    EXPECT_NE(r.protocol.find("Sequence 77 is held by another record of parent record 2"),
              std::string::npos)
        << r.protocol;
    const std::string refused = read("orders.txt.ERR");
    EXPECT_NE(refused.find("SEQ-SECOND"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("SEQ-FIRST"), std::string::npos) << refused;
}

// A step that fails for one record fails that record only: it is counted, named with its
// step in the protocol, kept in the error file when it was not stored, and the run goes on
// with the next record; the run's result says that records failed.
TEST_F(Import, AFailingStepFailsItsRecordAndTheRunGoesOn) {
    const std::string three = "24510$$aStep title one\n\n24510$$aStep title two\n\n"
                              "24510$$aStep title three\n\n";
    write("steps.txt", three);
    // Fails the first time it runs (no flag file yet), passes afterwards.
    const std::string flag = data("steps.flag");
    DemoRuntime::get().write("scripts/first.ziz", "if (fexist(\"" + flag + "\")) exit 0\n"
                                                  "f = fopen(\"" + flag + "\", OUT)\n"
                                                  "fclose(f)\nexit 1\n");
    // Ends with an error of the language: a name that names nothing.
    DemoRuntime::get().write("scripts/broken.ziz", "nosuchbuiltin(1)\n");
    struct Case {
        std::string params;
        long stored;
        long failed;
        std::string line;     // the protocol line of the first failed record
        std::string errorFile; // what the error file holds afterwards
    } cases[] = {
        {"PSIIN=first.ziz", 2, 1, "[000000001]  PSIIN=", "24510$$aStep title one\n\n"},
        {"PSIIN=broken.ziz", 0, 3, "[000000003]  PSIIN=", three},
        {"SCRIPTIN=NOSUCHPROC", 0, 3, "[000000002]  SCRIPTIN=NOSUCHPROC failed", three},
        {"PSIPOST=first.ziz", 3, 1, "the record is stored", ""},
    };
    for (const Case &c : cases) {
        std::remove(flag.c_str());
        std::remove(data("steps.txt.ERR").c_str());
        int32_t before = last();
        BatchRun r = admin("IMPORT POOL=L FILE=BIB DATA=steps.txt DOUBLE=I " + c.params);
        EXPECT_EQ(r.result, BAT_E_RECORDS_FAILED) << c.params << r.protocol;
        EXPECT_EQ(last() - before, c.stored) << c.params;
        EXPECT_NE(r.protocol.find("3 records handled"), std::string::npos) << c.params;
        EXPECT_NE(r.protocol.find(std::to_string(c.failed) + " records failed in a conversion"),
                  std::string::npos)
            << c.params << r.protocol;
        EXPECT_NE(r.protocol.find(c.line), std::string::npos) << c.params << r.protocol;
        EXPECT_NE(r.protocol.find("CANCELLED: 0037"), std::string::npos) << c.params;
        EXPECT_EQ(read("steps.txt.ERR"), c.errorFile) << c.params;
    }
    // More failed records than MAXERROR end the run as too many errors do.
    BatchRun bound = admin("IMPORT POOL=L FILE=BIB DATA=steps.txt DOUBLE=I MAXERROR=1 "
                           "PSIIN=broken.ziz");
    EXPECT_EQ(bound.result, -30) << bound.protocol;
    EXPECT_NE(bound.protocol.find("2 records failed"), std::string::npos) << bound.protocol;
}

// The ISBN lines of a MARC 21 file as yaz-marcdump shows them, one entry per record.
std::multiset<std::string> isbns(const std::string &path) {
    std::multiset<std::string> out;
    std::istringstream in(shellOut("yaz-marcdump -o line '" + path + "' | grep '^020'"));
    std::string line;
    while (std::getline(in, line)) {
        // The pool keeps $a at its defined width: blanks at the end are no difference.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out.insert(line);
    }
    return out;
}

// A child process imports and is killed half way, with the journal and without. The check
// then finds nothing, and the same import again with DOUBLE=R stores each record once.
// KV_CRASH_RECORDS sets the size (scripts/crash-import runs 100,000).
TEST_F(Import, AKilledImportLeavesASoundPoolAndARerunStoresEachRecordOnce) {
    const char *env = std::getenv("KV_CRASH_RECORDS");
    const int n = env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 4000;
    int seed = 1;
    for (const char *save : {"Y", "N"}) {
        SCOPED_TRACE(std::string("SAVE=") + save);
        std::string name = "crash" + std::to_string(seed) + ".mrc";
        ASSERT_EQ(std::system(("'" KV_SOURCE_DIR "/scripts/synth-records' --seed " +
                               std::to_string(seed++) + " --count " + std::to_string(n) +
                               " --marc '" + data(name) + "'")
                                  .c_str()),
                  0);
        int32_t before = last();
        std::string line = "IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=" + name +
                           " DOUBLE=R SAVE=" + save + " RECMESS=" + std::to_string(n / 10);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        std::fflush(stdout);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(pipeFds[1], 1);
            ::close(pipeFds[0]);
            BatchParm entries[BAT_MAX_PARMS];
            BatchParmList list{};
            list.entries = entries;
            BAT_Parmlist(&list, line.c_str());
            BatchReply reply{};
            MEM_DataInit(&reply.reply, 1000);
            SYS_GEN("", "ENG", 0);
            USR_Check("SYS", "DEMO-ADMIN");
            BAT_MsgOpen(nullptr);
            BAT_MsgQuiet(&reply);
            BAT_Exec(&list, &reply);
            std::fflush(stdout);
            _exit(0);
        }
        ::close(pipeFds[1]);
        FILE *lines = fdopen(pipeFds[0], "r");
        char buf[512];
        std::string half = std::to_string(n / 2) + " (";
        bool halfway = false;
        while (!halfway && std::fgets(buf, sizeof buf, lines) != nullptr)
            halfway = std::strstr(buf, half.c_str()) != nullptr;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::fclose(lines);
        ASSERT_TRUE(halfway) << "no progress line half way";
        ASSERT_TRUE(WIFSIGNALED(status));

        BatchRun check = admin("CHECK POOL=L");
        EXPECT_EQ(check.result, 0) << check.protocol;
        BatchRun again = admin(line);
        ASSERT_EQ(again.result, 0) << again.protocol;
        BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=stored.mrc FROM=" +
                             std::to_string(before + 1));
        ASSERT_EQ(out.result, 0) << out.protocol;
        std::multiset<std::string> got = isbns(data("stored.mrc")), want = isbns(data(name));
        // Also without the journal: the record in hand at the kill is either named by its key
        // with all its entries, or not named at all (its entries already on disk name an id
        // that no record holds, which the double check passes over).
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "each input record stored once";
        EXPECT_EQ(admin("CHECK POOL=L").result, 0);
    }
}

// An import makes its groups of records durable at checkpoints many groups apart and after
// the last, not only when the job ends, so that a power cut loses at most the groups since the
// last checkpoint; a checkpoint syncs the journal and then the pool files; its blocks are
// written once (no redo log while it runs), and the groups between two checkpoints are not
// synced one by one. Groups of 40 records and a checkpoint every 3 groups: 290 records are
// 8 groups, synced after the 3rd, the 6th and the 8th.
TEST_F(Import, GroupsOfRecordsAreSyncedAtCheckpointsManyGroupsApartAndAfterTheLast) {
    constexpr int kRecords = 40 * 7 + 10;
    ASSERT_EQ(std::system(("'" KV_SOURCE_DIR "/scripts/synth-records' --seed 7 --count " +
                           std::to_string(kRecords) + " --marc '" + data("groups.mrc") + "'")
                              .c_str()),
              0);
    std::vector<DbmIoEvent> io;
    BAT_TestImportGroups(40, 3);
    DBM_TestRecordIo(&io);
    BatchRun run = admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=groups.mrc DOUBLE=I");
    DBM_TestRecordIo(nullptr);
    BAT_TestImportGroups(0, 0);
    ASSERT_EQ(run.result, 0) << run.protocol;
    auto endsWith = [](const std::string &p, const std::string &end) {
        return p.size() >= end.size() && p.compare(p.size() - end.size(), end.size(), end) == 0;
    };
    auto isJournal = [&](const DbmIoEvent &e) { return endsWith(e.path, "/lib.jnl"); };
    auto isLog = [&](const DbmIoEvent &e) { return endsWith(e.path, "/lib.redo"); };
    // From the first journal write on (the first group's end; the log was checkpointed and cut
    // before it): the journal's syncs.
    size_t first = 0;
    while (first < io.size() && !(io[first].kind == 'W' && isJournal(io[first]))) ++first;
    ASSERT_LT(first, io.size()) << "the groups were journaled";
    std::vector<size_t> syncs;
    int logWrites = 0;
    for (size_t i = first; i < io.size(); ++i) {
        const DbmIoEvent &e = io[i];
        if (e.kind == 'W' && isLog(e)) ++logWrites;
        if (e.kind == 'S' && isJournal(e)) syncs.push_back(i);
    }
    // Exactly the two checkpoints and the last: no group synced alone, none left to the job's
    // end.
    ASSERT_EQ(syncs.size(), 3u) << "journal syncs after the 3rd, the 6th and the last group";
    // Each checkpoint syncs the pool files after the journal, before the next group is
    // journaled.
    for (size_t k = 0; k < syncs.size(); ++k) {
        SCOPED_TRACE("checkpoint " + std::to_string(k + 1));
        bool poolSynced = false;
        for (size_t i = syncs[k] + 1; i < io.size() && !poolSynced; ++i) {
            const DbmIoEvent &e = io[i];
            if (e.kind == 'W' && isJournal(e)) break;
            poolSynced = e.kind == 'S' && !isJournal(e) && !isLog(e);
        }
        EXPECT_TRUE(poolSynced) << "the pool files synced at the checkpoint";
    }
    EXPECT_EQ(logWrites, 0) << "the import's blocks are written once";
    // Every record stored.
    BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=groups-out.mrc FROM=" +
                         std::to_string(last() - kRecords + 1));
    ASSERT_EQ(out.result, 0) << out.protocol;
    EXPECT_TRUE(isbns(data("groups-out.mrc")) == isbns(data("groups.mrc")));
}

// The data of the first line of tag in an internal-format record ("" when none).
std::string line(const std::string &rec, const std::string &tag) {
    std::istringstream in(rec);
    std::string l;
    while (std::getline(in, l))
        if (l.compare(0, tag.size(), tag) == 0 && l.size() > 5) return l.substr(5);
    return "";
}

// The catalogue's stamps on what an import stores: a title or item stored new gets its
// creation date (its own when it brings one) and the date and time of the change; a record
// replaced or merged (MODE=M, H) keeps the stored creation date and gets the change; a load
// (MODE=L) keeps the records as they stand. A MARC 21 title keeps its control number and
// its identifier (001, 003) as it came.
TEST_F(Import, ImportsStampCreationAndChangeButALoadKeepsTheRecordsAsTheyStand) {
    auto title = [](int32_t id) {
        return records(exportedOf("BIB", "FROM=" + std::to_string(id) + " TO=" + std::to_string(id)))
            .at(0);
    };
    battest::SetDay(2026, 4, 1);
    write("stamp.txt", "020  $$a9780000000055\n24510$$aStamped on its import\n\n"
                       "CRE  20200101\n24510$$aBrings its own creation date\n\n");
    write("load.txt", "020  $$a9780000000062\n24510$$aLoaded as it stands\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=stamp.txt DOUBLE=I").result, 0);
    const int32_t stamped = last() - 1, own = last();
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=load.txt DOUBLE=I MODE=L").result, 0);
    const int32_t loaded = last();
    struct Row {
        int32_t id;
        const char *created, *changed;
    } rows[] = {{stamped, "20260401", "20260401100000"},
                {own, "20200101", "20260401100000"},
                {loaded, "", ""}};
    for (const Row &r : rows) {
        std::string rec = title(r.id);
        EXPECT_EQ(line(rec, "CRE"), r.created) << rec;
        EXPECT_EQ(line(rec, "CHG"), r.changed) << rec;
    }

    // Four days later: replaced under its number, merged as the double of an ISBN (MODE=M).
    battest::SetDay(2026, 4, 5);
    write("again.txt", "IDN  " + std::string(9 - std::to_string(stamped).size(), '0') +
                           std::to_string(stamped) + "\n24510$$aStamped on its import, changed\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=again.txt DOUBLE=R").result, 0);
    write("merge1.txt", "020  $$a9780000000062\n24510$$aLoaded as it stands\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB MODE=M DATA=merge1.txt").result, 0);
    std::string changed = title(stamped), merged = title(loaded);
    EXPECT_NE(changed.find("Stamped on its import, changed"), std::string::npos) << changed;
    EXPECT_EQ(line(changed, "CRE"), "20260401") << changed;
    EXPECT_EQ(line(changed, "CHG"), "20260405100000") << changed;
    EXPECT_EQ(line(merged, "CRE"), "20260405") << "a merged title without a creation date";
    EXPECT_EQ(line(merged, "CHG"), "20260405100000") << merged;

    // MODE=H: the new first item of a title, then an item merged into it.
    write("itm.ITM", "MRG2 Y NOT\n");
    const std::string bib = "BIB  " + std::string(9 - std::to_string(own).size(), '0') + std::to_string(own);
    write("item1.txt", bib + "\nBAR  30009000000055\nSUB  ZB\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=ITM MODE=H MERGE=itm DATA=item1.txt").result, 0);
    std::vector<std::string> items = records(exportedOf("ITM", "FROM=1 TO=0"));
    ASSERT_FALSE(items.empty());
    ASSERT_NE(items.back().find("BAR  30009000000055"), std::string::npos) << items.back();
    EXPECT_EQ(line(items.back(), "CRE"), "20260405") << items.back();
    EXPECT_EQ(line(items.back(), "CHG"), "20260405100000") << items.back();
    battest::SetDay(2026, 4, 7);
    write("item2.txt", bib + "\nNOT  Merged into the first item\n\n");
    ASSERT_EQ(admin("IMPORT POOL=L FILE=ITM MODE=H MERGE=itm DATA=item2.txt").result, 0);
    items = records(exportedOf("ITM", "FROM=1 TO=0"));
    EXPECT_EQ(line(items.back(), "NOT"), "Merged into the first item") << items.back();
    EXPECT_EQ(line(items.back(), "CRE"), "20260405") << items.back();
    EXPECT_EQ(line(items.back(), "CHG"), "20260407100000") << items.back();

    // A MARC 21 sample imported again: 001 and 003 as they came, the stamps beside them.
    int32_t first = 1;
    while (first < 24 && line(title(first), "003").empty()) ++first;
    std::string sample = title(first);
    ASSERT_FALSE(line(sample, "003").empty()) << sample;
    const std::string at = std::to_string(first);
    ASSERT_EQ(admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=one.mrc FROM=" + at + " TO=" + at).result, 0);
    EXPECT_EQ(read("one.mrc").find("CHG"), std::string::npos) << "MARC 21 has no field for it";
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=one.mrc DOUBLE=I").result, 0);
    std::string again = title(last());
    EXPECT_EQ(line(again, "001"), line(sample, "001")) << again;
    EXPECT_EQ(line(again, "003"), line(sample, "003")) << again;
    EXPECT_EQ(line(again, "CHG"), "20260407100000") << again;
    DAT_SetClock(nullptr);
}

} // namespace
