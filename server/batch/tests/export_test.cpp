// EXPORT and EXPLINK through the executor on the demo runtime: what is selected, what the
// exchange files hold (read back by yaz-marcdump, MARC::Lint and xmllint), the counts, and
// that a failed or killed export never leaves a half-written file.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/exchange/imex.h"
#include "server/dictionary/usr.h"
#include "server/services/sys.h"

namespace {

using battest::BatchRun;
using battest::DemoRuntime;

const char *kPool = "LIB";
constexpr int kBib = 1;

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

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The record numbers of an internal-format export written with FLAGS=I.
std::vector<uint32_t> idsOf(const std::string &text) {
    std::vector<uint32_t> ids;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("IDN  ", 0) == 0) ids.push_back(std::stoul(line.substr(5)));
    return ids;
}

// The names in the data folder (every entry, hidden ones too).
std::set<std::string> listing(const std::string &folder) {
    std::set<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (d == nullptr) return names;
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}

class Export : public testing::Test {
protected:
    static std::vector<uint32_t> stored; // the BIB numbers with a record, ascending
    static uint32_t last;                // the last number issued for BIB

    static void SetUpTestSuite() {
        DemoRuntime::get();
        // Gaps in the numbering: two titles without items or holdings are deleted.
        for (const char *line : {"DELREC POOL=L FILE=BIB IDN=24", "DELREC POOL=L FILE=BIB IDN=12"}) {
            BatchRun r = admin(line);
            EXPECT_EQ(r.result, 0) << line << r.protocol;
        }
        open('I');
        int32_t l = 0;
        ASSERT_EQ(DBM_LastId(kPool, kBib, &l), 0);
        last = static_cast<uint32_t>(l);
        for (uint32_t id = 1; id <= last; ++id)
            if (exists(id)) stored.push_back(id);
        close();
    }
    static BatchRun admin(const std::string &line) {
        return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
    }
    static void open(char mode) {
        if (DBM_FindPool(kPool) != nullptr) DBM_ClosePool(kPool);
        ASSERT_EQ(DBM_OpenPool(kPool, PAR_GetString(COMM.config_set, kPool, "Path"), mode, ' '),
                  0);
    }
    static void close() { ASSERT_EQ(DBM_ClosePool(kPool), 0); }
    static bool exists(uint32_t id, int file = kBib) {
        uint8_t key[4] = {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
                          static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
        uint8_t buf[16];
        DbmDatum k{4, key}, d{sizeof buf, buf};
        DbmContinuation cont{};
        return DBM_Read(kPool, file, &k, &d, &cont) != DBM_NOTFOUND;
    }
    // Stores bytes that are no record under the numbers of the file.
    static void damage(int file, uint32_t from, uint32_t n) {
        open('U');
        for (uint32_t id = from; id < from + n; ++id) {
            uint8_t key[4] = {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
                              static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
            uint8_t junk[6] = {1, 2, 3, 4, 5, 6};
            DbmDatum k{4, key}, d{sizeof junk, junk};
            ASSERT_EQ(DBM_Insert(kPool, file, &k, &d), 0);
        }
        close();
    }
    static std::string data(const std::string &name) {
        return DemoRuntime::get().dir() + "/data/" + name;
    }
    static std::string folder() { return DemoRuntime::get().dir() + "/data"; }
    static std::vector<uint32_t> between(uint32_t from, uint32_t to) {
        std::vector<uint32_t> out;
        for (uint32_t id : stored)
            if (id >= from && id <= to) out.push_back(id);
        return out;
    }
};

std::vector<uint32_t> Export::stored;
uint32_t Export::last = 0;

TEST_F(Export, RangesAndListsSelectTheStoredRecords) {
    ASSERT_GE(last, 24u);
    ASSERT_EQ(std::count(stored.begin(), stored.end(), 12u), 0);
    DemoRuntime::get().write("data/numbers.lst", "0\n-3\nabc\n12abc\n4\n24\n  7\n2 9\n");
    struct Case {
        std::string select;
        std::vector<uint32_t> want;
    } cases[] = {
        {"FROM=10 TO=0", between(10, last)},
        {"FROM=2 TO=1000", between(2, last)},
        {"TO=5", between(1, 5)},
        {"FROM=20 TO=11", {}},
        // 0, -3 and abc name nothing; 12abc names 12 (deleted: skipped); 24 is deleted too.
        {"LIST=numbers.lst", {4, 7, 2}},
        {"SELECT=\"IDN=3\"", {3}},
    };
    for (const Case &c : cases) {
        std::remove(data("range.txt").c_str());
        BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=range.txt FLAGS=I " + c.select);
        ASSERT_EQ(r.result, 0) << c.select << r.protocol;
        EXPECT_EQ(idsOf(DemoRuntime::read(data("range.txt"))), c.want) << c.select;
        std::string processed = std::to_string(c.want.size()) + " records handled";
        EXPECT_NE(r.protocol.find(processed), std::string::npos) << c.select << r.protocol;
        EXPECT_EQ(count(r.protocol, " entries written"), c.want.empty() ? 0 : 1) << c.select;
    }
}

TEST_F(Export, BadParametersEndBeforeAnythingIsWritten) {
    DemoRuntime::get().write("data/kept.txt", "old export\n");
    struct Case {
        std::string line;
        int result;
    } cases[] = {
        {"EXPORT POOL=L FILE=BIB TYPE=NOSUCH DATA=kept.txt", -11},
        {"EXPORT POOL=L FILE=BIB DATA=", BAT_E_MISSING},
        {"EXPORT POOL=L FILE=BIB", BAT_E_MISSING},
        {"EXPORT POOL=L FILE=BIB DATA=../etc/kept.txt", -11},
        {"EXPORT POOL=L FILE=BIB DATA=/tmp/kept.txt", -11},
        {"EXPORT POOL=L FILE=BIB DATA=kept.txt LIST=nosuch.lst", -13},
        {"EXPORT POOL=L FILE=BIB DATA=kept.txt LIST=../etc/korvella.cfg", -11},
        {"EXPORT POOL=L FILE=BIB DATA=kept.txt SELECT=\"WTI\"", 0},
        {"EXPORT POOL=Q FILE=BIB DATA=kept.txt", -151},
        {"EXPORT POOL=L FILE=XYZ DATA=kept.txt", -152},
    };
    std::set<std::string> before = listing(folder());
    for (const Case &c : cases) {
        BatchRun r = admin(c.line);
        if (c.result == 0) {
            EXPECT_LT(r.result, 0) << c.line << " (a query that does not parse)";
        } else {
            EXPECT_EQ(r.result, c.result) << c.line << r.protocol;
        }
        EXPECT_EQ(DemoRuntime::read(data("kept.txt")), "old export\n") << c.line;
        EXPECT_EQ(listing(folder()), before) << c.line;
    }
    // A cataloguer lacks the export right.
    BatchRun cat = DemoRuntime::get().run("CATALOGUER", "DEMO-CAT",
                                          "EXPORT POOL=L FILE=BIB DATA=kept.txt");
    EXPECT_EQ(cat.result, -129);
}

TEST_F(Export, UnreadableRecordsAreCountedAndMoreThanMaxerrorEndTheRun) {
    // The memo file: damaged items there leave the titles' numbering alone.
    constexpr int kMemos = 55;
    open('I');
    bool first = exists(1, kMemos);
    close();
    ASSERT_TRUE(first);
    damage(kMemos, 900001, 101);
    std::string good = "1\n";
    std::string lines = good;
    for (uint32_t id = 900001; id <= 900100; ++id)
        lines += std::to_string(id) + "\n";
    std::string fifty;
    for (int i = 0; i < 48; ++i)
        fifty += good;
    DemoRuntime::get().write("data/hundred.lst", lines + good);
    DemoRuntime::get().write("data/more.lst", lines + "900101\n" + good);
    // MAXERROR=1 ends a run at its second unreadable record: the 50th record here.
    DemoRuntime::get().write("data/fifty.lst", fifty + "900001\n900002\n" + good);
    DemoRuntime::get().write("data/damaged.txt", "before\n");

    BatchRun hundred = admin("EXPORT POOL=L FILE=MEM DATA=damaged.txt FLAGS=I LIST=hundred.lst");
    EXPECT_EQ(hundred.result, 0) << hundred.protocol;
    EXPECT_EQ(idsOf(DemoRuntime::read(data("damaged.txt"))), (std::vector<uint32_t>{1, 1}));

    DemoRuntime::get().write("data/damaged.txt", "before\n");
    std::set<std::string> before = listing(folder());
    struct Case {
        std::string line;
        std::string processed;
    } cases[] = {
        {"FLAGS=I LIST=more.lst", "1 records handled"},
        {"LIST=fifty.lst MAXERROR=1", "48 records handled"},
    };
    for (const Case &c : cases) {
        BatchRun r = admin("EXPORT POOL=L FILE=MEM DATA=damaged.txt " + c.line);
        EXPECT_EQ(r.result, -30) << c.line << r.protocol;
        EXPECT_NE(r.protocol.find(c.processed), std::string::npos) << c.line << r.protocol;
        EXPECT_EQ(DemoRuntime::read(data("damaged.txt")), "before\n") << c.line;
        EXPECT_EQ(listing(folder()), before) << c.line;
    }
}

TEST_F(Export, ProgressLinesCarryTheCountAndTheTotal) {
    std::string lines;
    for (int i = 0; i < 250; ++i)
        lines += std::to_string(stored[static_cast<size_t>(i) % stored.size()]) + "\n";
    DemoRuntime::get().write("data/many.lst", lines);
    BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=many.txt LIST=many.lst RECMESS=100");
    ASSERT_EQ(r.result, 0) << r.protocol;
    EXPECT_EQ(count(r.protocol, "100/250 records handled"), 1) << r.protocol;
    EXPECT_EQ(count(r.protocol, "200/250 records handled"), 1) << r.protocol;
    EXPECT_EQ(count(r.protocol, "/250 records handled"), 2) << r.protocol;
    EXPECT_EQ(count(r.protocol, "\n250 records handled"), 1) << r.protocol;
    EXPECT_EQ(count(r.protocol, "250 entries written"), 1) << r.protocol;
}

// What is wrong with the ISO 2709 structure of the records in bytes: the record length and
// base address of each leader against the bytes, and every directory entry against its field.
std::string structureFaults(const std::string &bytes) {
    std::string faults;
    size_t at = 0;
    int n = 0;
    while (at < bytes.size()) {
        ++n;
        std::string where = "record " + std::to_string(n) + ": ";
        if (bytes.size() - at < 24) return faults + where + "cut leader\n";
        size_t length = std::stoul(bytes.substr(at, 5));
        size_t base = std::stoul(bytes.substr(at + 12, 5));
        if (length < 25 || at + length > bytes.size()) return faults + where + "bad length\n";
        std::string rec = bytes.substr(at, length);
        if (rec.back() != '\x1d') faults += where + "no record terminator\n";
        if (base < 25 || base > length || rec[base - 1] != '\x1e')
            faults += where + "base address does not end the directory\n";
        if ((base - 25) % 12 != 0) faults += where + "directory not in entries of 12\n";
        for (size_t e = 24; e + 12 <= base - 1; e += 12) {
            size_t flen = std::stoul(rec.substr(e + 3, 4));
            size_t fpos = std::stoul(rec.substr(e + 7, 5));
            if (base + fpos + flen > length - 1 + 1 || rec[base + fpos + flen - 1] != '\x1e')
                faults += where + "field " + rec.substr(e, 3) + " does not match its entry\n";
        }
        at += length;
    }
    return faults;
}

// The records of yaz-marcdump's line form (yaz) or of the internal format, in one form: the
// leader without its record length and base address, then "tag ind $a value $b value".
std::string lineForm(const std::string &text, bool yaz) {
    std::istringstream in(text);
    std::string line, out, leader, fields;
    bool first = true;
    auto end = [&]() {
        if (!leader.empty() || !fields.empty()) out += leader + "\n" + fields + "\n";
        leader.clear();
        fields.clear();
        first = true;
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            end();
            continue;
        }
        bool isLeader = yaz ? first : line.rfind("LDR  ", 0) == 0;
        first = false;
        if (isLeader) {
            if (!yaz) line = line.substr(5);
            leader = line.size() >= 24 ? line.substr(5, 7) + line.substr(17) : line;
            continue;
        }
        if (!yaz && line.size() > 5 && line.compare(5, 2, "$$") == 0) {
            std::string f = line.substr(0, 3) + " " + line.substr(3, 2) + " ";
            std::string rest = line.substr(5);
            for (size_t at = 0; at < rest.size();) {
                size_t next = rest.find("$$", at + 2);
                size_t stop = next == std::string::npos ? rest.size() : next;
                if (at > 0) f += " ";
                f += "$" + rest.substr(at + 2, 1) + " " + rest.substr(at + 3, stop - at - 3);
                at = stop;
            }
            line = f;
        } else if (!yaz && line.size() > 5) {
            line = line.substr(0, 3) + " " + line.substr(5);
        }
        // A field of links alone has no data in MARC 21, which leaves it out.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.size() <= 3) continue;
        fields += line + "\n";
    }
    end();
    return out;
}

TEST_F(Export, Marc21ReadsCleanlyInOtherToolsAsItIsStored) {
    BatchRun r = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=bib.mrc");
    ASSERT_EQ(r.result, 0) << r.protocol;
    std::string path = data("bib.mrc");
    std::string bytes = DemoRuntime::read(path);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(structureFaults(bytes), "");
    EXPECT_EQ(count(bytes, "\x1d"), static_cast<int>(stored.size()));
    // yaz-marcdump reads every record without a complaint.
    std::string check = shellOut("yaz-marcdump -n '" + path + "' 2>&1");
    EXPECT_EQ(check, "");
    // The fields, indicators and subfields stored (as the internal format shows them), but for
    // the leader's record length and base address, which the export computes afresh.
    ASSERT_EQ(admin("EXPORT POOL=L FILE=BIB DATA=bib.txt").result, 0);
    std::string ours = shellOut("yaz-marcdump -o line '" + path + "' 2>&1");
    EXPECT_EQ(lineForm(ours, true), lineForm(DemoRuntime::read(data("bib.txt")), false));
}

TEST_F(Export, Marc21PassesMarcLintAsTheSourcesDo) {
    ASSERT_EQ(admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=lint.mrc").result, 0);
    // The warnings of MARC::Lint (the decoder's own count too), each after the record's
    // control number (001, without the blanks that pad the stored one), which names the source
    // record of each stored one.
    const std::string lint =
        "perl -MMARC::File::USMARC -MMARC::Lint -e 'my $l = MARC::Lint->new; "
        "my $f = MARC::File::USMARC->in($ARGV[0]) or die; while (my $r = $f->next) { "
        "my $c = $r->field(\"001\"); my $k = $c ? $c->data : \"-\"; $k =~ s/\\s+$//; "
        "print \"$k\\t$_\\n\" for $r->warnings; $l->check_record($r); "
        "print \"$k\\t$_\\n\" for $l->warnings }' ";
    std::string ours = shellOut(lint + "'" + data("lint.mrc") + "' 2>&1");
    // The sources: the MARC 21 samples as the package has them, the MARCXML collections as
    // set-up converted them.
    std::string source = DemoRuntime::get().dir() + "/samples.mrc";
    ASSERT_EQ(std::system(("gzip -dc /usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz > '" +
                           source + "'")
                              .c_str()),
              0);
    std::string theirs = shellOut(lint + "'" + source + "' 2>&1");
    for (const char *converted : {"samples_xml.mrc", "samples_opera.mrc"})
        theirs += shellOut(lint + "'" + data(std::string("records/") + converted) + "' 2>&1");
    std::set<std::string> known;
    std::istringstream in(theirs);
    std::string line;
    while (std::getline(in, line))
        known.insert(line);
    std::istringstream mine(ours);
    std::string extra;
    while (std::getline(mine, line)) {
        ASSERT_NE(line.find('\t'), std::string::npos) << line;
        if (known.count(line) == 0) extra += line + "\n";
    }
    EXPECT_EQ(extra, "") << "warnings on our records that the sources do not have";
}

TEST_F(Export, XmlExportsAreWellFormedAlsoAfterTheirTranslation) {
    for (const char *type : {"XMARC21", "XMAB2"}) {
        for (const char *transl : {"", " TRANSLOUT=UTFTOEXT"}) {
            std::string line = std::string("EXPORT POOL=L FILE=BIB TYPE=") + type +
                               " DATA=bib.xml FROM=1 TO=10" + transl;
            std::remove(data("bib.xml").c_str());
            BatchRun r = admin(line);
            ASSERT_EQ(r.result, 0) << line << r.protocol;
            std::string text = DemoRuntime::read(data("bib.xml"));
            EXPECT_EQ(count(text, "<document"), static_cast<int>(between(1, 10).size())) << line;
            EXPECT_EQ(std::system(("xmllint --noout '" + data("bib.xml") + "'").c_str()), 0)
                << line;
        }
    }
    // A translation table that is not there fails the run, and the old file stays.
    DemoRuntime::get().write("data/bib.xml", "old\n");
    std::set<std::string> before = listing(folder());
    BatchRun bad = admin("EXPORT POOL=L FILE=BIB TYPE=XMARC21 DATA=bib.xml TRANSLOUT=NOSUCH");
    EXPECT_LT(bad.result, 0) << bad.protocol;
    EXPECT_EQ(DemoRuntime::read(data("bib.xml")), "old\n");
    EXPECT_EQ(listing(folder()), before);
}

// A child process exports; the parent reads its progress lines and kills it half way.
TEST_F(Export, AKilledExportLeavesTheOldFileAndNoOtherName) {
    const int total = 100000;
    {
        std::string lines;
        lines.reserve(static_cast<size_t>(total) * 3);
        for (int i = 0; i < total; ++i)
            lines += std::to_string(stored[static_cast<size_t>(i) % stored.size()]) + "\n";
        DemoRuntime::get().write("data/big.lst", lines);
    }
    DemoRuntime::get().write("data/big.mrc", "the old export\n");
    std::set<std::string> before = listing(folder());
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
        BAT_Parmlist(&list, "EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=big.mrc LIST=big.lst "
                            "RECMESS=1000");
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
    bool halfway = false;
    while (!halfway && std::fgets(buf, sizeof buf, lines) != nullptr)
        halfway = std::strstr(buf, "50000/100000") != nullptr;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    // The killed process left the pool marked open: the repair open clears that.
    open('C');
    close();
    ASSERT_TRUE(halfway) << "no progress line half way";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DemoRuntime::read(data("big.mrc")), "the old export\n");
    EXPECT_EQ(listing(folder()), before);
}

// The record numbers of each file of a linked export with "%s" in DATA.
std::map<std::string, std::vector<uint32_t>> linkedFiles(const std::string &prefix) {
    std::map<std::string, std::vector<uint32_t>> out;
    for (const char *code : {"BIB", "HOL", "ITM"}) {
        std::string text = DemoRuntime::read(DemoRuntime::get().dir() + "/data/" + prefix + code);
        if (!text.empty()) out[code] = idsOf(text);
    }
    return out;
}

TEST_F(Export, LinkedExportWritesEachReachedRecordOnce) {
    DemoRuntime::get().write("data/links.cfg",
                             "(ExpLinkITM)\nA = TIT,LINK=BIB\n"
                             "(ExpLinkBIB)\nA = HOL,LINK=HOL\n"
                             "(ExpLinkHOL)\nA = TIT,LINK=BIB\n");
    DemoRuntime::get().write("data/titles.cfg", "(ExpLinkITM)\nA = TIT\n");
    auto clear = [](const std::string &prefix) {
        for (const char *code : {"BIB", "HOL", "ITM"})
            std::remove(data(prefix + code).c_str());
    };
    using Files = std::map<std::string, std::vector<uint32_t>>;
    struct Case {
        std::string line;
        Files want;
    } cases[] = {
        // Items 1 and 2 share title 1: it is written once.
        {"FILE=ITM FROM=1 TO=2 CONFIG=titles.cfg", {{"ITM", {1, 2}}, {"BIB", {1}}}},
        // Title to holding to title: the loop ends when a pass adds nothing.
        {"FILE=ITM FROM=1 TO=3 CONFIG=links.cfg",
         {{"ITM", {1, 2, 3}}, {"BIB", {1, 3}}, {"HOL", {1, 2}}}},
        // The filter's rejected items with their titles.
        {"FILE=ITM FROM=1 TO=3 CONFIG=titles.cfg FILTER=\"STA=02\" INVERSE=Y",
         {{"ITM", {1, 2}}, {"BIB", {1}}}},
        {"FILE=ITM FROM=1 TO=3 CONFIG=titles.cfg FILTER=\"STA=02\"",
         {{"ITM", {3}}, {"BIB", {3}}}},
    };
    for (const Case &c : cases) {
        clear("out.");
        BatchRun r = admin("EXPLINK POOL=L DATA=out.%s FLAGS=I " + c.line);
        ASSERT_EQ(r.result, 0) << c.line << r.protocol;
        EXPECT_EQ(linkedFiles("out."), c.want) << c.line;
    }
    // Without "%s" each file overwrites the one before: the main file, met first, is last.
    std::remove(data("one.txt").c_str());
    ASSERT_EQ(admin("EXPLINK POOL=L FILE=ITM FROM=1 TO=2 CONFIG=titles.cfg DATA=one.txt FLAGS=I")
                  .result,
              0);
    EXPECT_EQ(idsOf(DemoRuntime::read(data("one.txt"))), (std::vector<uint32_t>{1, 2}));
    // "%d" is no placeholder: it stays in the name as it is.
    clear("pct%d.");
    ASSERT_EQ(admin("EXPLINK POOL=L FILE=ITM FROM=1 TO=1 CONFIG=titles.cfg DATA=pct%d.%s FLAGS=I")
                  .result,
              0);
    EXPECT_EQ(linkedFiles("pct%d."), (Files{{"ITM", {1}}, {"BIB", {1}}}));

    // CONVOUT names a table per file (conv.ITM keeps the barcode alone; there is no conv.BIB);
    // the next run without CONVOUT writes without a table.
    DemoRuntime::get().write("run/conv.ITM", "BAR\tBAR\n");
    struct Table {
        std::string convout;
        bool itemsWhole;
    } tables[] = {{" CONVOUT=conv", false}, {"", true}};
    for (const Table &t : tables) {
        clear("conv.");
        BatchRun r = admin("EXPLINK POOL=L FILE=ITM FROM=1 TO=1 CONFIG=titles.cfg DATA=conv.%s" +
                           t.convout);
        ASSERT_EQ(r.result, 0) << t.convout << r.protocol;
        std::string items = DemoRuntime::read(data("conv.ITM"));
        EXPECT_NE(items.find("BAR  30001000000001"), std::string::npos) << t.convout << items;
        EXPECT_EQ(items.find("SUB  ZB") != std::string::npos, t.itemsWhole) << t.convout << items;
        EXPECT_NE(DemoRuntime::read(data("conv.BIB")).find("245"), std::string::npos)
            << t.convout;
    }
}

TEST_F(Export, LinkedExportRefusesWhatItCannotRun) {
    DemoRuntime::get().write("data/titles.cfg", "(ExpLinkITM)\nA = TIT\n");
    DemoRuntime::get().write("data/keep.ITM", "kept\n");
    struct Case {
        std::string line;
        int result;
    } cases[] = {
        {"FILE=ITM CONFIG=titles.cfg TYPE=NOSUCH DATA=keep.%s", -11},
        {"FILE=ITM DATA=keep.%s", BAT_E_MISSING},
        {"FILE=ITM CONFIG=nosuch.cfg DATA=keep.%s", -11},
        {"FILE=ITM CONFIG=../etc/korvella.cfg DATA=keep.%s", -11},
        {"FILE=ITM CONFIG=titles.cfg", BAT_E_MISSING},
        {"FILE=ITM CONFIG=titles.cfg DATA=../keep.%s", -11},
        // A filter that does not parse exports nothing and says so.
        {"FILE=ITM CONFIG=titles.cfg DATA=keep.%s FILTER=\"STA\"", -11},
    };
    std::set<std::string> before = listing(folder());
    for (const Case &c : cases) {
        BatchRun r = admin("EXPLINK POOL=L " + c.line);
        EXPECT_EQ(r.result, c.result) << c.line << r.protocol;
        EXPECT_EQ(DemoRuntime::read(data("keep.ITM")), "kept\n") << c.line;
        EXPECT_EQ(listing(folder()), before) << c.line;
    }
}

// A step that fails for one record fails that record only: nothing of it is written, the
// protocol names it, the run goes on and its result says records failed, for EXPORT and
// EXPLINK alike.
TEST_F(Export, AFailingStepFailsItsRecordAndTheRunGoesOn) {
    // The frame runs ZIZ steps through the batch framework's runner, as Server and Console
    // install it.
    struct Runner {
        Runner() { IMEX_SetZizRunner(BAT_ExecZIZ); }
        ~Runner() { IMEX_SetZizRunner(nullptr); }
    } runner;
    std::vector<uint32_t> three = between(1, 3);
    ASSERT_EQ(three.size(), 3u);
    const std::string flag = data("export.flag");
    // Fails the first time it runs (no flag file yet), passes afterwards.
    DemoRuntime::get().write("scripts/first.ziz", "if (fexist(\"" + flag + "\")) exit 0\n"
                                                  "f = fopen(\"" + flag + "\", OUT)\n"
                                                  "fclose(f)\nexit 1\n");
    DemoRuntime::get().write("scripts/broken.ziz", "nosuchbuiltin(1)\n");
    DemoRuntime::get().write("data/titles.cfg", "(ExpLinkITM)\nA = TIT\n");
    struct Case {
        std::string line;
        std::string output;
        std::vector<uint32_t> written;
        long failed;
        std::string named; // the protocol line of a failed record
    } cases[] = {
        {"EXPORT POOL=L FILE=BIB FROM=1 TO=3 PSIOUT=first.ziz", "fail.txt",
         {three[1], three[2]}, 1, "[000000001]  record 1 not written : 33"},
        {"EXPORT POOL=L FILE=BIB FROM=1 TO=3 PSIOUT=broken.ziz", "fail.txt", {}, 3,
         "[000000003]  record 3 not written : 33"},
        {"EXPORT POOL=L FILE=BIB FROM=1 TO=3 SCRIPTOUT=NOSUCHPROC", "fail.txt", {}, 3,
         "[000000002]  record 2 not written"},
        // Items 1 and 2 with their title 1: the title fails, the items are written.
        {"EXPLINK POOL=L FILE=ITM FROM=1 TO=2 CONFIG=titles.cfg PSIOUT=first.ziz",
         "fail.BIB", {}, 1, "BIB record 1 not written : 33"},
    };
    for (const Case &c : cases) {
        std::remove(flag.c_str());
        std::string dataName = c.line.rfind("EXPLINK", 0) == 0 ? "fail.%s" : c.output;
        BatchRun r = admin(c.line + " FLAGS=I DATA=" + dataName);
        EXPECT_EQ(r.result, BAT_E_RECORDS_FAILED) << c.line << r.protocol;
        EXPECT_EQ(idsOf(DemoRuntime::read(data(c.output))), c.written) << c.line;
        EXPECT_NE(r.protocol.find(std::to_string(c.failed) + " records failed in a conversion"),
                  std::string::npos)
            << c.line << r.protocol;
        EXPECT_NE(r.protocol.find(c.named), std::string::npos) << c.line << r.protocol;
        EXPECT_NE(r.protocol.find("CANCELLED: 0037"), std::string::npos) << c.line;
    }
    EXPECT_EQ(idsOf(DemoRuntime::read(data("fail.ITM"))), (std::vector<uint32_t>{1, 2}));
    // More failed records than MAXERROR end the run as unreadable ones do.
    BatchRun bound = admin("EXPORT POOL=L FILE=BIB FROM=1 TO=3 MAXERROR=1 PSIOUT=broken.ziz "
                           "DATA=fail.txt");
    EXPECT_EQ(bound.result, -30) << bound.protocol;
}

// The generator's records, imported and exported again: whole for yaz-marcdump, and no
// warning of MARC::Lint that the generator's own file does not have.
TEST_F(Export, GeneratedRecordsExportCleanly) {
    const int n = 10000;
    std::string synth = DemoRuntime::get().dir() + "/data/synth.mrc";
    ASSERT_EQ(std::system(("'" KV_SOURCE_DIR "/scripts/synth-records' --count " +
                           std::to_string(n) + " --marc '" + synth + "'")
                              .c_str()),
              0);
    BatchRun in = admin("IMPORT POOL=L FILE=BIB TYPE=MARC21 DATA=synth.mrc DOUBLE=I MODE=L");
    ASSERT_EQ(in.result, 0) << in.protocol;
    BatchRun out = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=synth.out FROM=" +
                         std::to_string(last + 1));
    ASSERT_EQ(out.result, 0) << out.protocol;
    std::string path = data("synth.out");
    std::string bytes = DemoRuntime::read(path);
    EXPECT_EQ(count(bytes, "\x1d"), n);
    EXPECT_EQ(structureFaults(bytes), "");
    EXPECT_EQ(shellOut("yaz-marcdump -n '" + path + "' 2>&1"), "");
    const std::string lint =
        "perl -MMARC::File::USMARC -MMARC::Lint -e 'my $l = MARC::Lint->new; my %seen; "
        "my $f = MARC::File::USMARC->in($ARGV[0]) or die; while (my $r = $f->next) { "
        "$l->check_record($r); $seen{$_} = 1 for ($r->warnings, $l->warnings) } "
        "print \"$_\\n\" for sort keys %seen' ";
    std::set<std::string> theirs, ours;
    for (auto [file, into] : {std::pair<std::string, std::set<std::string> *>{synth, &theirs},
                              {path, &ours}}) {
        std::istringstream in(shellOut(lint + "'" + file + "' 2>&1"));
        std::string line;
        while (std::getline(in, line))
            into->insert(line);
    }
    std::string extra;
    for (const std::string &w : ours)
        if (theirs.count(w) == 0) extra += w + "\n";
    EXPECT_EQ(extra, "");
}

// Head and subordinate records: a leader whose position 23 is "h" or "u", and the head's
// number in GT0 $L. The demo's link BDE lists a head's parts (773 $w), as the link PARTS does,
// and MODE U writes those whose head reference names the head after it.
TEST_F(Export, HeadAndSubordinateRecordsStayTogether) {
    admin("EXPORT POOL=L FILE=BIB DATA=tree.out FROM=1 TO=1"); // the dictionaries are loaded
    ApplDictPool *lib = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(lib, nullptr);
    ApplDictFile *titles = GEN_ADFile(lib->files, "BIB");
    ASSERT_NE(titles, nullptr);
    ASSERT_NE(GEN_ADLink(titles->links, "BDE"), nullptr);

    auto leader = [](char kind) {
        std::string l = "00000nam a2200000   4500";
        l[23] = kind;
        return "LDR  " + l + "\n";
    };
    auto number = [](uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%09u", id);
        return std::string(text);
    };
    open('I');
    int32_t now = 0;
    ASSERT_EQ(DBM_LastId(kPool, kBib, &now), 0);
    close();
    uint32_t first = static_cast<uint32_t>(now) + 1;
    uint32_t h1 = first, h2 = first + 1, u1 = first + 2, u2 = first + 3, u3 = first + 4,
             u4 = first + 5;
    // A part of host (773 $w, in the order of $g) whose head reference is head.
    auto part = [&](const std::string &title, uint32_t host, uint32_t head, const char *order) {
        return leader('u') + "24500$$a" + title + "\n7730 $$g" + order + "$$w" + number(host) +
               "\nGT0  $$L" + number(head) + "\n\n";
    };
    DemoRuntime::get().write("data/tree.txt",
                             leader('h') + "24500$$aHead one\n\n" + leader('h') +
                                 "24500$$aHead two\n\n" + part("Part one", h1, h1, "1") +
                                 part("Part two", h2, h2, "1") + part("Part three", h1, h1, "2") +
                                 part("Part four", h1, h2, "3"));
    BatchRun in = admin("IMPORT POOL=L FILE=BIB DATA=tree.txt DOUBLE=I MODE=L");
    ASSERT_EQ(in.result, 0) << in.protocol;
    std::string from = " FROM=" + std::to_string(h1) + " TO=" + std::to_string(u4);
    using Ids = std::vector<uint32_t>;
    struct Case {
        std::string params;
        Ids want;
    } cases[] = {
        // Part four is listed with head one but names head two: written with neither.
        {"MODE=U", {h1, u1, u3, h2, u2}},
        {"MODE=H", {h1, h2, h1, u1, h2, u2, h1, u3, h2, u4}},
        {"", {h1, h2, u1, u2, u3, u4}},
    };
    for (const Case &c : cases) {
        std::remove(data("tree.out").c_str());
        BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=tree.out FLAGS=I " + c.params + from);
        ASSERT_EQ(r.result, 0) << c.params << r.protocol;
        EXPECT_EQ(idsOf(DemoRuntime::read(data("tree.out"))), c.want) << c.params;
        EXPECT_NE(r.protocol.find(std::to_string(c.want.size()) + " records handled"),
                  std::string::npos)
            << c.params << r.protocol;
    }
    // MARC 21 knows no hierarchy: every record once, in its place.
    BatchRun marc = admin("EXPORT POOL=L FILE=BIB TYPE=MARC21 DATA=tree.mrc MODE=U" + from);
    ASSERT_EQ(marc.result, 0) << marc.protocol;
    EXPECT_EQ(count(DemoRuntime::read(data("tree.mrc")), "\x1d"), 6);
}

// FLAGS with "D": the subfields that came from linked records are taken out before the links
// are expanded afresh; without it a copy stored with the record is written too. The
// demo's host link (773 $w) copies nothing: the test makes it copy the host's own 773
// subfields into the part's note (500), as a link that copies subfields does.
TEST_F(Export, FlagsDRemovesTheSubfieldsOfLinkedRecords) {
    open('I');
    int32_t now = 0;
    ASSERT_EQ(DBM_LastId(kPool, kBib, &now), 0);
    close();
    char host[16];
    std::snprintf(host, sizeof host, "%09d", now + 1);
    const std::string part = std::to_string(now + 2);
    DemoRuntime::get().write("data/linked.txt",
                             "24510$$aThe host\n7730 $$gvol. 3$$tThe series now\n\n"
                             "24510$$aA part\n500  $$aA note$$tThe series as it was\n7730 $$w" +
                                 std::string(host) + "\n\n");
    BatchRun in = admin("IMPORT POOL=L FILE=BIB DATA=linked.txt DOUBLE=I MODE=L");
    ASSERT_EQ(in.result, 0) << in.protocol;

    ApplDictPool *pool = GEN_ADPool(COMM.appl_dict.pools, "L");
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(pool->dd_pool, nullptr);
    DataDictFile *bib = GEN_DDFile(pool->dd_pool->files, kBib);
    ASSERT_NE(bib, nullptr);
    DataDictLink *link = GEN_DDLink(bib->links, 1);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->link_tags, nullptr);
    DataDictTag *t773 = GEN_DDTag(bib->tags, "773");
    DataDictTag *t500 = GEN_DDTag(bib->tags, "500");
    ASSERT_NE(t773, nullptr);
    ASSERT_NE(t500, nullptr);
    DataDictLinkTag saved = *link->link_tags;
    bool savedWith = link->with_subfields;
    FieldSource savedRef = link->ref_tag;
    DataDictTag marker{};
    marker.tag[0] = '9';
    marker.max_occurrences = 1;
    link->link_tags->dest_tag = FieldSource{};
    link->link_tags->dest_tag.tag_entry = t500;
    link->link_tags->dest_tag.subfield_entry = &marker;
    link->with_subfields = true;
    link->ref_tag = FieldSource{};
    link->ref_tag.tag_entry = t773;

    struct Case {
        std::string flags, has, lacks;
    } cases[] = {
        // The stored copy stays; the expansion adds the host's subfields of now beside it.
        {"FLAGS=I", "The series as it was", ""},
        {"FLAGS=ID", "The series now", "The series as it was"},
    };
    for (const Case &c : cases) {
        std::remove(data("linked.out").c_str());
        BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=linked.out " + c.flags + " FROM=" + part +
                           " TO=" + part);
        EXPECT_EQ(r.result, 0) << c.flags << r.protocol;
        std::string text = DemoRuntime::read(data("linked.out"));
        size_t at = text.find("\n500");
        ASSERT_NE(at, std::string::npos) << c.flags << text;
        std::string field = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        EXPECT_NE(field.find(c.has), std::string::npos) << c.flags << ": " << field;
        if (!c.lacks.empty())
            EXPECT_EQ(field.find(c.lacks), std::string::npos) << c.flags << ": " << field;
        EXPECT_NE(field.find("A note"), std::string::npos) << c.flags << ": " << field;
    }
    *link->link_tags = saved;
    link->with_subfields = savedWith;
    link->ref_tag = savedRef;
}

// Link numbers in every format: the almanac's authority links NAL $L and SAL $L (authority
// records 1) and a part's host link 773 $w, stored as the demo stores them. The link
// subfield L is written by the internal format with FLAGS S or I, by its generic form, by
// the XML form and by MAB2; the internal format without flags and MARC 21 leave it out, and
// then a field of links alone is left out whole (it would come back as a field without
// data). 773 $w is an ordinary subfield and is written everywhere.
TEST_F(Export, LinkNumbersSurviveWhereTheFormatWritesLinks) {
    open('I');
    int32_t now = 0;
    ASSERT_EQ(DBM_LastId(kPool, kBib, &now), 0);
    close();
    const std::string part = std::to_string(now + 1);
    BatchRun found = admin("EXPORT POOL=L FILE=BIB DATA=almanac.out FLAGS=I SELECT=\"WTI=almanac\"");
    ASSERT_EQ(found.result, 0) << found.protocol;
    std::vector<uint32_t> almanac = idsOf(DemoRuntime::read(data("almanac.out")));
    ASSERT_EQ(almanac.size(), 1u);
    char host[16];
    std::snprintf(host, sizeof host, "%09u", almanac[0]);
    DemoRuntime::get().write("data/part.txt", "24500$$aAlmanac supplement\n7730 $$gsuppl.$$w" +
                                                  std::string(host) + "\n\n");
    BatchRun in = admin("IMPORT POOL=L FILE=BIB DATA=part.txt DOUBLE=I");
    ASSERT_EQ(in.result, 0) << in.protocol;

    const std::string both = " SELECT=\"IDN=" + std::to_string(almanac[0]) + " OR IDN=" + part +
                             "\"";
    const std::string w = "w" + std::string(host);
    struct Case {
        std::string params;
        std::vector<std::string> has, lacks;
    } cases[] = {
        {"", {"$$" + w}, {"NAL", "SAL", "$$L"}},
        {"FLAGS=S", {"NAL  $$L000000001\n", "SAL  $$L000000001\n", "$$" + w}, {}},
        {"FLAGS=I", {"NAL  \x1fL000000001\n", "SAL  \x1fL000000001\n", "\x1f" + w}, {}},
        {"GENERIC=Y", {"NAL  $$L000000001\n", "$$" + w}, {}},
        {"TYPE=MARC21", {"\x1f" + w}, {"NAL", "SAL", "\x1fL"}},
        {"TYPE=XMARC21", {"<subfield code=\"L\">000000001</subfield>",
                          "<subfield code=\"w\">" + std::string(host) + "</subfield>"}, {}},
        {"TYPE=MAB2", {"NAL \x1fL000000001", "\x1f" + w}, {}},
    };
    for (const Case &c : cases) {
        std::remove(data("links.out").c_str());
        BatchRun r = admin("EXPORT POOL=L FILE=BIB DATA=links.out " + c.params + both);
        ASSERT_EQ(r.result, 0) << c.params << r.protocol;
        std::string text = DemoRuntime::read(data("links.out"));
        for (const std::string &h : c.has)
            EXPECT_NE(text.find(h), std::string::npos) << c.params << ": " << h << "\n" << text;
        for (const std::string &l : c.lacks)
            EXPECT_EQ(text.find(l), std::string::npos) << c.params << ": " << l << "\n" << text;
    }

    // What the internal format writes with FLAGS=S loads again with its links.
    std::remove(data("links.out").c_str());
    ASSERT_EQ(admin("EXPORT POOL=L FILE=BIB DATA=links.out FLAGS=S SELECT=\"IDN=" +
                    std::to_string(almanac[0]) + "\"").result, 0);
    ASSERT_EQ(admin("IMPORT POOL=L FILE=BIB DATA=links.out DOUBLE=I MODE=L").result, 0);
    std::remove(data("links.out").c_str());
    ASSERT_EQ(admin("EXPORT POOL=L FILE=BIB DATA=links.out FLAGS=S FROM=" +
                    std::to_string(now + 2) + " TO=" + std::to_string(now + 2)).result, 0);
    std::string copy = DemoRuntime::read(data("links.out"));
    EXPECT_NE(copy.find("NAL  $$L000000001\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Quillon shelving almanac"), std::string::npos) << copy;
}

} // namespace
