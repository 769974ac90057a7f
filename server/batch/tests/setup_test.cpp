// SETUP_ and TABLE_ commands through the executor on the demo runtime: the day's backup
// before the first change, the restore from it, the lists and the file loads and saves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/tab.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/records/locate_export.h"
#include "server/services/sys.h"

namespace {

using battest::DemoRuntime;

// Runs one command line as the administrator, with the data lines as its input. The result code is
// left to the caller, so that refusals can be tested too.
battest::BatchRun admin(const std::string &line, const std::vector<std::string> &data = {}) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line,
                                  data.empty() ? "" : battest::windowLines(data));
}

std::string abs(const std::string &path) { return DemoRuntime::get().dir() + "/" + path; }

bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// A failing command is reported but does not stop the test, and its lines are still returned. A
// caller that indexes into them depends on entries being there.
std::vector<std::string> get(const std::string &line) {
    battest::BatchRun r = admin(line);
    EXPECT_EQ(r.result, 0) << line;
    return r.lines;
}

// Compares whole lines, so an entry with a different INFO or with its parts in another order does
// not count as found.
bool has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Setup, TwoChangesOfADayMakeOneBackupAndTheLoadRestoresTheStateBeforeTheFirst) {
    const std::string block = " POOL=L SUBLIB=ZB BLOCK=Opening";
    std::vector<std::string> before = get("SETUP_GET" + block);
    ASSERT_TRUE(has(before, "####0101=C"));
    // Block, sublibrary and date make up the name, for example OpeningZB_260312.par on 12 March
    // 2026. The test needs a day that has no such backup yet, which is why it removes the file at
    // its end.
    std::string backup = abs("run/backup/OpeningZB_" + std::string(DAT_Sysdate("YYMMDD")) + ".par");
    ASSERT_FALSE(exists(backup));

    // One line replaces an entry, one adds an entry, and the one without an equals sign is passed
    // over without failing the command. The number of entries therefore grows by exactly one.
    ASSERT_EQ(admin("SETUP_PUT" + block, {"####0101=O", "20270101=C", "no equals sign"}).result, 0);
    ASSERT_TRUE(exists(backup));
    std::string first = DemoRuntime::read(backup);
    std::vector<std::string> changed = get("SETUP_GET" + block);
    EXPECT_TRUE(has(changed, "####0101=O")) << "an existing entry is replaced";
    EXPECT_TRUE(has(changed, "20270101=C")) << "a missing entry is inserted";
    EXPECT_EQ(changed.size(), before.size() + 1);
    // Sublibrary and block are found in lower case too.
    EXPECT_EQ(get("SETUP_GET POOL=L SUBLIB=zb BLOCK=opening"), changed);

    // A backup written at this point would already hold ####0101=O. Because the first file stays,
    // the load below can go back behind both changes.
    battest::BatchRun second = admin("SETUP_PUT" + block, {"####1224=O"});
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(DemoRuntime::read(backup), first) << "the day's backup is written once";
    EXPECT_EQ(second.protocol.find("PATH="), std::string::npos) << second.protocol;

    battest::BatchRun load = admin("SETUP_LOD" + block);
    ASSERT_EQ(load.result, 0);
    // Comparing the complete list shows that the load replaces the block instead of merging into
    // it: the added 20270101 has to be gone as well.
    EXPECT_EQ(get("SETUP_GET" + block), before);
    // The protocol names the number of entries in the restored block.
    EXPECT_NE(load.protocol.find(std::to_string(before.size())), std::string::npos)
        << load.protocol;
    std::remove(backup.c_str());
}

TEST(Setup, LoadWithoutTheDaysBackupAndChangesWithoutABackupFolder) {
    EXPECT_EQ(admin("SETUP_LOD POOL=L SUBLIB=ZB BLOCK=Weekdays").result, -31);
    // BLOCK= is required; block and sublibrary name the backup file: no path in them.
    EXPECT_EQ(admin("SETUP_GET POOL=L SUBLIB=ZB").result, BAT_E_MISSING);
    for (const char *line : {"SETUP_PUT POOL=L SUBLIB=ZB BLOCK=../x",
                             "SETUP_DLB POOL=L SUBLIB=../.. BLOCK=Opening"})
        EXPECT_EQ(admin(line).result, -11) << line;
    // The same kind of command that the administrator may run is refused for the DESK user with a
    // code of its own.
    EXPECT_EQ(DemoRuntime::get().run("DESK", "DEMO-DESK", "SETUP_PUT POOL=L SUBLIB=ZB BLOCK=Limit")
                  .result,
              -129);

    // The setting is copied into a string because it is overwritten next and has to be put back
    // below. Up to that point the steps use EXPECT, so a failing one does not skip the restoring
    // and leave later tests without a backup folder.
    std::string folder = PAR_GetString(COMM.config_set, "Directories", "Backup");
    ASSERT_EQ(PAR_PutParm(COMM.config_set, "Directories", "Backup", ""), 0);
    const std::string block = " POOL=L SUBLIB=ZB BLOCK=Weekdays";
    // Without a backup folder the change is carried out and no backup is written. The load then
    // also returns 0 and leaves the entries alone, unlike the -31 above, where a folder is set but
    // the day's file is absent.
    EXPECT_EQ(admin("SETUP_PUT" + block, {"Sun=O,HOURS=10-12"}).result, 0);
    EXPECT_EQ(admin("SETUP_LOD" + block).result, 0);
    std::vector<std::string> after = get("SETUP_GET" + block);
    PAR_PutParm(COMM.config_set, "Directories", "Backup", folder.c_str());
    EXPECT_TRUE(has(after, "Sun=O,HOURS=10-12")) << "the load changed nothing";
    // Looks for the backup name with and without the sublibrary part.
    for (const char *name : {"WeekdaysZB_", "Weekdays"})
        EXPECT_FALSE(exists(abs("run/backup/") + name + DAT_Sysdate("YYMMDD") + ".par"));
}

TEST(Setup, ImportThenExportGiveTheParameterFileBack) {
    // The export is compared with this text character by character, so it has to be in the
    // exporter's own layout: a blank line first, block and sublibrary run together in brackets,
    // and spaces around the equals sign. SETUP_GET shows the same entries without those spaces.
    const std::string file = "\n(AddressXY)\nEMAIL = desk@branch.invalid\nLINE1 = Branch library\n";
    DemoRuntime::get().write("data/branch.par", file);
    battest::BatchRun imp = admin("SETUP_IMP POOL=L DATA=branch.par");
    ASSERT_EQ(imp.result, 0);
    EXPECT_EQ(get("SETUP_GET POOL=L SUBLIB=XY BLOCK=Address"),
              (std::vector<std::string>{"EMAIL=desk@branch.invalid", "LINE1=Branch library"}));
    ASSERT_EQ(admin("SETUP_EXP POOL=L SUBLIB=XY BLOCK=Address DATA=branch-out.par").result, 0);
    EXPECT_EQ(DemoRuntime::read(abs("run/tmp/branch-out.par")), file);
    EXPECT_EQ(admin("SETUP_IMP POOL=L DATA=../etc/korvella.cfg").result, -11);
}

// Writes a header line (no key) into a code table.
void putHeader(uint16_t table, const char *language, const char *title) {
    // Called for its effect: the runtime has to be up before COMM is used directly.
    DemoRuntime::get();
    COMM.current_pool = COMM.appl_dict.pools;
    // In a helper, ASSERT leaves just the helper; the calling test is marked as failed but runs
    // on.
    ASSERT_GE(BAT_PoolOpen('U', 'N'), 0);
    DataDictPool *dd = COMM.current_pool->dd_pool;
    TAB_PutLine(dd->name, dd->table_file, table, language, "", "", title);
    // Closed again before the test sends its next command.
    BAT_PoolClose();
}

TEST(Table, ListsOnlyTheLanguagesEntriesAndPutKeepsTextAndInfo) {
    putHeader(1, "GER", "Exemplarstatus");
    std::vector<std::string> ger = get("TABLE_GET POOL=L TABNO=1 LANGUAGE=ger");
    // The header written above would be a fourth line if it were taken for an entry.
    ASSERT_EQ(ger.size(), 3u);
    EXPECT_EQ(ger[0], "01=INFO=01,TEXT=Normale Ausleihe");
    for (const std::string &l : ger)
        EXPECT_NE(l.find("=INFO="), std::string::npos) << "the header is no entry: " << l;
    EXPECT_EQ(get("TABLE_GET POOL=L TABNO=1 LANGUAGE=ENG")[0], "01=INFO=01,TEXT=Regular loan");
    EXPECT_EQ(admin("TABLE_GET POOL=L").result, -142);

    const std::string table = " POOL=L TABNO=3 LANGUAGE=ENG";
    std::string long240(240, 'w');
    // The entries give TEXT before INFO, while TABLE_GET prints INFO first, so the expected lines
    // below differ from the input in order.
    ASSERT_EQ(admin("TABLE_PUT" + table,
                    {"A=TEXT=Main library,INFO=x", "B=TEXT=" + long240 + ",INFO=y"})
                  .result,
              0);
    std::vector<std::string> put = get("TABLE_GET" + table);
    EXPECT_TRUE(has(put, "A=INFO=x,TEXT=Main library"));
    EXPECT_TRUE(has(put, "B=INFO=y,TEXT=" + long240)) << "240 characters are kept";
    // A put replaces the entry as a whole: INFO is not given here, so the earlier x does not
    // survive.
    ASSERT_EQ(admin("TABLE_PUT" + table, {"A=TEXT=Branch"}).result, 0);
    EXPECT_TRUE(has(get("TABLE_GET" + table), "A=INFO=,TEXT=Branch")) << "INFO is emptied";
    ASSERT_EQ(admin("TABLE_DEL" + table + " NAME=A").result, 0);
    EXPECT_FALSE(has(get("TABLE_GET" + table), "A=INFO=,TEXT=Branch"));
    EXPECT_EQ(admin("TABLE_DEL" + table).result, BAT_E_MISSING); // NAME
}

TEST(Table, DeletedTableComesBackInEveryLanguageWithoutLaterEntries) {
    // The table's backup has no language in its name, as one file covers the table in every
    // language.
    std::string backup = abs("run/backup/Table93[2]_" + std::string(DAT_Sysdate("YYMMDD")) + ".tab");
    std::vector<std::string> eng = get("TABLE_GET POOL=L TABNO=2 LANGUAGE=ENG");
    std::vector<std::string> ger = get("TABLE_GET POOL=L TABNO=2 LANGUAGE=GER");
    ASSERT_EQ(eng.size(), 3u);
    // Without LANGUAGE= the table is deleted in every language; the German entries are checked as
    // a sample.
    ASSERT_EQ(admin("TABLE_DLT POOL=L TABNO=2").result, 0);
    EXPECT_TRUE(exists(backup));
    EXPECT_TRUE(get("TABLE_GET POOL=L TABNO=2 LANGUAGE=GER").empty());
    // This entry is made after the backup, so the load has to remove it. It also shows that a
    // second change leaves the day's backup alone, since a fresh one would hold 77 and not the
    // three old entries.
    ASSERT_EQ(admin("TABLE_PUT POOL=L TABNO=2 LANGUAGE=ENG", {"77=TEXT=Later"}).result, 0);
    ASSERT_EQ(admin("TABLE_LOD POOL=L TABNO=2").result, 0);
    EXPECT_EQ(get("TABLE_GET POOL=L TABNO=2 LANGUAGE=ENG"), eng);
    EXPECT_EQ(get("TABLE_GET POOL=L TABNO=2 LANGUAGE=GER"), ger);
    std::remove(backup.c_str());
    // With the backup file gone, the load ends with the same code as a setup load without one.
    EXPECT_EQ(admin("TABLE_LOD POOL=L TABNO=2").result, -31);
    // A quote inside a text comes back whole.
    std::vector<std::string> collections = get("TABLE_GET POOL=L TABNO=3 LANGUAGE=ENG");
    ASSERT_TRUE(has(collections, "CHI=INFO=CHI,TEXT=Children's library"));
    ASSERT_EQ(admin("TABLE_DLT POOL=L TABNO=3").result, 0);
    ASSERT_EQ(admin("TABLE_LOD POOL=L TABNO=3").result, 0);
    EXPECT_EQ(get("TABLE_GET POOL=L TABNO=3 LANGUAGE=ENG"), collections);
}

// The table file holds values of at most 103 characters in lines of at most 199: a longer
// value is refused by the export and the backup, named with its table and key, never cut.
TEST(Table, ValuesTheTableFileCannotHoldAreRefusedAndNamed) {
    // Key, text and info are each held to 103 characters, counted before quote marks are doubled:
    // 60 quote marks take 120 places in the line and still fit. In the last case the values take
    // 180 of the 199 places, and the 19 left are too few for table number, language, key and field
    // names.
    struct Line {
        std::string key, text, info;
        bool fits;
    } lines[] = {
        {"A", std::string(103, 't'), "", true},
        {"A", std::string(104, 't'), "", false},
        {std::string(104, 'k'), "x", "", false},
        {"A", "x", std::string(104, 'i'), false},
        {"A", std::string(60, '\''), "", true},                    // 120 quote marks in the line
        {"A", std::string(90, 't'), std::string(90, 'i'), false},  // each fits, the line does not
    };
    for (const Line &l : lines) {
        std::string text;
        EXPECT_EQ(EXP_TableLine(7, "ENG", l.key.c_str(), l.text.c_str(), l.info.c_str(), &text), l.fits)
            << l.key.size() << " " << l.text.size() << " " << l.info.size();
    }

    putHeader(7, "ENG", "Long values");
    const std::string table = " POOL=L TABNO=7 LANGUAGE=ENG";
    // The table itself accepts 150 characters; the limit of 103 belongs to the file, so it shows
    // up at the export and the backup.
    ASSERT_EQ(admin("TABLE_PUT" + table, {"S=TEXT=Short,INFO=s", "L=TEXT=" + std::string(150, 'w')})
                  .result,
              0);
    // The export reports the error but still writes the entries that fit: S is in the file, L is
    // left out.
    battest::BatchRun exp = admin("TABLE_EXP POOL=L TABLE=7 DATA=long.tab");
    EXPECT_EQ(exp.result, EXP_E_VALUE) << exp.protocol;
    EXPECT_NE(exp.protocol.find("Table 7 ENG key 'L': the value is longer than a table file holds"),
              std::string::npos)
        << exp.protocol;
    std::string file = DemoRuntime::read(abs("run/export/long.tab"));
    // The export may lie in either folder, so the second is tried when the first gives nothing.
    if (file.empty()) file = DemoRuntime::read(abs("run/tmp/long.tab"));
    EXPECT_NE(file.find("NAME='S'"), std::string::npos) << file;
    EXPECT_EQ(file.find("NAME='L'"), std::string::npos) << file;

    // A change whose backup cannot hold the table is refused before anything changes.
    std::string backup = abs("run/backup/Table93[7]_" + std::string(DAT_Sysdate("YYMMDD")) + ".tab");
    // The put above may have left a backup of the day. With that in place the delete would not
    // have to write one, and the refusal tested here would not occur.
    std::remove(backup.c_str());
    battest::BatchRun del = admin("TABLE_DEL" + table + " NAME=S");
    EXPECT_EQ(del.result, EXP_E_VALUE) << del.protocol;
    EXPECT_NE(del.protocol.find("key 'L'"), std::string::npos) << del.protocol;
    // A refused backup leaves no partial file behind that a later load could take for the day's
    // state.
    EXPECT_FALSE(exists(backup));
    EXPECT_TRUE(has(get("TABLE_GET" + table), "S=INFO=s,TEXT=Short"));
}

TEST(Table, UpgradeAppendsTheHeaderAndColumnsOfAFormInEveryLanguage) {
    // HOLD-STATUS has three named steps; the demo server speaks English and German.
    DemoRuntime::get().write("data/upg.tab", "");
    battest::BatchRun r = admin("TABLE_UPG POOL=L NAME=HOLD-STATUS TABLE=50 DATA=upg.tab");
    ASSERT_EQ(r.result, 0);
    std::string text = DemoRuntime::read(abs("data/upg.tab"));
    // Two languages with one header and three steps each make 2 * (1 + 3) = 8 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    // rfind with position 0 tests the beginning of the text: the English header has to be the
    // first line, directly followed by its first step.
    EXPECT_EQ(text.rfind("050ENG,INFO='HOLD-STATUS'\n050ENG,NAME='WA',TEXT=", 0), 0u) << text;
    EXPECT_NE(text.find("050GER,INFO='HOLD-STATUS'\n"), std::string::npos) << text;
    EXPECT_NE(r.protocol.find(" 8"), std::string::npos) << r.protocol;
    // The lines are table-file lines: they load.
    ASSERT_EQ(admin("TABLE_IMP POOL=L DATA=upg.tab").result, 0);
    // Four English lines were loaded, but the header is not listed as an entry, so three remain.
    EXPECT_EQ(get("TABLE_GET POOL=L TABNO=50 LANGUAGE=ENG").size(), 3u);
}

} // namespace
