// The settings object and the library tables over fixture tab folders (tests/tab): the five
// levels of tag descriptions, the permission rules, both scan code layouts, the suggested texts,
// the capacities and the program ini switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/registrar/record/registrar_settings.h"
#include "client/core/sealed_values.h"
#include "client/core/settings.h"
#include "client/core/tests/core_support.h"
#include "client/transport/message_coding.h"
#include "client/transport/server_connection.h"

namespace fs = std::filesystem;

namespace {

// Changes only the user name of the current login and leaves its other fields as they were.
// Permission checks depend on this name, so tests set it before the check it is meant for.
void LoginAs(const std::string &user) {
    LoginState login = CurrentLogin();
    login.userName = user;
    SetLoginState(login);
}

// Gives each test its own temporary roots, the login name CATA and a library L-BIB whose tab
// folder is a copy of the fixtures. Tests may therefore overwrite table files freely; the source
// folder is only read. The roots are cleared again after each test.
class RegistrarSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir, 2);
        LoginAs("CATA");
        CopyFixture("L-BIB");
    }
    void TearDown() override { ClearRoots(); }

    std::string Tab(const std::string &library) {
        return dir.File("data") + "/registrar/libs/" + library + "/tab/";
    }
    // Fills any library code from the same source folder, so two libraries start out with equal
    // tables and a test changes just the file it is about. Existing files are overwritten, which
    // also makes a second call for one library harmless.
    void CopyFixture(const std::string &library) {
        fs::create_directories(Tab(library));
        fs::copy(std::string(KV_SOURCE_DIR) + "/apps/registrar/record/tests/tab", Tab(library),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    /// permission.dat of the library from text lines, each scrambled as the file keeps it.
    void WritePermissions(const std::string &library, const std::vector<std::string> &lines) {
        std::vector<std::string> stored;
        for (const std::string &line : lines) {
            char out[64] = {};
            int length = 0;
            ScrambleValue(line.c_str(), out, length);
            // The string is built from the reported length and not up to a terminator, so a zero
            // byte inside a scrambled value would be kept.
            stored.emplace_back(out, size_t(length));
        }
        // A fatal assertion in a helper leaves the helper only; the calling test goes on, marked
        // as failed.
        ASSERT_TRUE(WriteCountedValues(Tab(library) + "permission.dat", stored));
    }

    TempDir dir;
};

// Each tag shares fewer leading characters with 24510 than the one before: 24511 four, 24500
// three, 24600 two, 25000 one and 30000 none. Each must therefore get its text from a more general
// entry, down to the empty fallback.
TEST_F(RegistrarSettingsTest, TagInfoFallsBackOverFiveLevels) {
    RegistrarSettings settings;
    ASSERT_EQ(settings.LoadLibraryTables("L-BIB", "ENG"), 1);
    struct Case {
        const char *tag, *description;
    } cases[] = {
        {"24510", "Title, added entry, no nonfiling"},
        {"24511", "Title, added entry"},
        {"24500", "Title statement"},
        {"24600", "Fields 240-249"},
        {"25000", "Any 2xx field"},
        {"30000", ""}, // no entry: the fallback for no text
    };
    for (const Case &c : cases) {
        const CodesEntry &e = settings.TagInfo(c.tag, "L-BIB");
        EXPECT_EQ(e.description, c.description) << c.tag;
    }
    EXPECT_EQ(settings.TagInfo("30000", "L-BIB").open, 'N');
    EXPECT_EQ(settings.TagInfo("24500", "L-BIB").alias, "TITLE");
    // An unknown library leaves the "DUMMY" tables current.
    EXPECT_EQ(settings.TagInfo("24510", "NOLIB").description, "");
    EXPECT_TRUE(settings.IsDummyCurrent());
    // The flag calls below name no library and read the current tables, so L-BIB has to be made
    // current again after the lookup for NOLIB.
    settings.SelectLibrary("L-BIB");
    EXPECT_EQ(settings.TagFlagFirst("100"), 1);
    EXPECT_EQ(settings.TagFlagSecond("100"), 0);
    EXPECT_EQ(settings.IsFixedLengthTag("008"), 1);
    EXPECT_EQ(settings.IsTagWithoutSubfields("008"), 1);
    EXPECT_EQ(settings.TagFlagFirst("999"), 0);
}

TEST_F(RegistrarSettingsTest, SmallTablesAndFormNames) {
    // Three blanks separate the two codes, and the list is expected to hold exactly ADM01 and
    // ADM02, with no empty entry between them. The settings are written before the object is
    // constructed, so they are in place whenever it reads them.
    WriteProgramZadIviSetting("ADMLibraries", "L-BIB", "ADM01   ADM02");
    WriteProgramZadIviSetting("HOLLibraries", "L-BIB", "HOL01");
    RegistrarSettings settings;
    settings.LoadLibraryTables("L-BIB", "ENG");
    const LibraryTables &t = settings.Current();
    EXPECT_EQ(t.marcType, 2);
    EXPECT_EQ(t.documentType, "BK");
    EXPECT_EQ(t.blankChar, '#');
    ASSERT_EQ(t.fixRoutines.size(), 2u);
    EXPECT_EQ(t.fixRoutines[1].code, "ISBD");
    EXPECT_EQ(t.fixRoutines[1].kind, 'C');
    ASSERT_EQ(t.newRecordLines.size(), 2u);
    // The text is followed by eight blanks, the same tail that a cut line gets in
    // FullTablesStopAndCount.
    EXPECT_EQ(t.newRecordLines[0], "L008    $$a        ");
    ASSERT_EQ(t.remoteCatalogs.size(), 1u);
    EXPECT_EQ(t.remoteCatalogs[0].first, "UNION");
    EXPECT_EQ(t.remoteCatalogs[0].second, "CENTRAL");
    // ENG names listed, a German one and one over 8 characters not.
    EXPECT_EQ(t.formNames, (std::vector<std::string>{"codes", "fix_doc", "scr_245"}));
    EXPECT_EQ(t.admLibraries, (std::vector<std::string>{"ADM01", "ADM02"}));
    EXPECT_EQ(t.holLibraries, (std::vector<std::string>{"HOL01"}));
    EXPECT_EQ(settings.FindLibrary("L-BIB"), 0);
    // Reading the tables does not set the loaded mark by itself; it appears only after
    // MarkTablesLoaded is called for the library.
    EXPECT_FALSE(t.Loaded());
    settings.MarkTablesLoaded("L-BIB");
    EXPECT_TRUE(settings.Current().Loaded());
}

TEST_F(RegistrarSettingsTest, BothScanCodeLayouts) {
    CopyFixture("BIB01");
    // Replaces the scan code table that BIB01 would otherwise share with L-BIB, before anything is
    // loaded. Both layouts must then give the same columns and differ only in the subfields, "ab"
    // against "abc".
    fs::copy_file(Tab("BIB01") + "scancode.wide", Tab("BIB01") + "scancode.dat",
                  fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    RegistrarSettings settings;
    struct Case {
        const char *library, *header, *subfields;
    } cases[] = {{"L-BIB", "L-BIB", "ab"}, {"BIB01", "BIB01", "abc"}};
    for (const Case &c : cases) {
        settings.LoadLibraryTables(c.library, "ENG");
        const auto &rows = settings.Current().scanRows;
        ASSERT_EQ(rows.size(), 2u) << c.library;
        EXPECT_EQ(rows[0].columns[1], c.header) << c.library; // "%" took the first character
        EXPECT_EQ(rows[0].columns[2], "OTHER") << c.library;
        EXPECT_EQ(rows[1].columns[0], "245##a") << c.library;
        EXPECT_EQ(rows[1].columns[1], "TIT") << c.library;
        EXPECT_EQ(rows[1].columns[2], "TI2") << c.library;
        EXPECT_EQ(rows[1].subfields, c.subfields) << c.library;
    }
}

// The count tells three outcomes apart: -1 when no key fits the line, 0 when a key fits but no
// text continues what was typed, else the number of candidates. With several candidates the output
// is their common beginning, so "Hand" with two of them gives "Handbook of ".
TEST_F(RegistrarSettingsTest, SuggestedTexts) {
    RegistrarSettings settings;
    settings.LoadLibraryTables("L-BIB", "ENG");
    struct Case {
        // Alphabet letter, five characters of tag and indicators, subfield letter, then the typed
        // text: "L24510aHand" is L, 24510, a and "Hand". Blanks typed at the end do not stop a
        // match, as the second case shows.
        std::u16string line;
        int count;
        std::u16string out;
    } cases[] = {
        {u"L24510aHand", 2, u"Handbook of "},                // two candidates sharing a beginning
        {u"L24510aHandbook of c  ", 1, u"Handbook of cats"}, // "//" part not suggested
        {u"L24500aNovel", 0, u""},                           // key fits, no text continues
        {u"L30000aHand", -1, u""},                           // no key fits
        {u"L24512b", 1, u"Übersicht"},                       // "#" indicator, UTF-8 text
        {u"C24510aHand", -1, u""},                           // another alphabet letter
    };
    for (const Case &c : cases) {
        // Starts with a leftover value to prove that the call empties the output even when it
        // returns 0 or -1.
        std::u16string out = u"stale";
        EXPECT_EQ(settings.SuggestTagText(c.line, out), c.count);
        EXPECT_EQ(out, c.out);
    }
}

// The result is 1 for denied and 0 for allowed. A missing file allows the tags tried, while a file
// that cannot be read, or that has no line for the user, denies 24510 but still allows "---  ". In
// the pattern case 24510 passes through "2####", "245  " is refused by the later N line, and 10000
// is refused because no line covers it. In the profile case the lines of PROF replace the user's
// own, so "##### Y" for CATA does not help 24510.
TEST_F(RegistrarSettingsTest, TagPermissions) {
    CopyFixture("BIB01");
    struct Case {
        const char *name;
        std::string user;
        std::vector<std::string> lines; // empty: see raw
        std::string raw;                // written as the file when set
        // Looked at only when raw is empty; it separates a missing file from one written out of
        // the lines.
        bool noFile;
        std::vector<std::pair<const char *, int>> tags;
    } cases[] = {
        {"no file", "CATA", {}, "", true, {{"24510", 0}, {"10000", 0}}},
        {"not counted values", "CATA", {}, "garbage", false, {{"24510", 1}, {"---  ", 0}}},
        {"value too long to decode",
         "CATA",
         {},
         "060" + std::string(60, 'x'),
         false,
         {{"24510", 1}, {"---  ", 0}}},
        {"user without lines",
         "CATA",
         {"OTHER      ##### Y"},
         "",
         false,
         {{"24510", 1}, {"---  ", 0}}},
        {"patterns, Y then N",
         "CATA",
         {"CATA       2#### Y", "CATA       245   N"},
         "",
         false,
         {{"24510", 0}, {"245  ", 1}, {"10000", 1}}},
        {"profile line",
         "CATA",
         {"CATA       ----- P PROF", "CATA       ##### Y", "PROF       1#### Y",
          "! CATA      ##### Y"},
         "",
         false,
         {{"24510", 1}, {"10000", 0}}},
        {"NONE lifts nothing", "NONE", {"CATA       ##### Y"}, "", false, {{"24510", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Tab("BIB01") + "permission.dat";
        // Takes away the file of the previous case or of the fixture, so that the "no file" case
        // really has none. Removing a path that does not exist is no error.
        fs::remove(path);
        if (!c.raw.empty())
            WriteText(path, c.raw);
        else if (!c.noFile)
            WritePermissions("BIB01", c.lines);
        LoginAs(c.user);
        RegistrarSettings settings;
        settings.LoadLibraryTables("BIB01", "ENG");
        for (const auto &[tag, denied] : c.tags)
            EXPECT_EQ(settings.IsTagDenied(tag), denied) << tag;
    }
}

TEST_F(RegistrarSettingsTest, PermissionsFollowTheLoginUser) {
    WritePermissions("L-BIB", {"CATA       ##### Y", "BOSS       ##### N"});
    RegistrarSettings settings;
    settings.LoadLibraryTables("L-BIB", "ENG");
    EXPECT_EQ(settings.IsFieldDenied("24510"), 0);
    LoginAs("BOSS");
    // Nothing is reloaded between the two checks: the changed login name alone makes the settings
    // use the lines of BOSS.
    EXPECT_EQ(settings.IsFieldDenied("24510"), 1);
    EXPECT_EQ(settings.Current().permissionUser, "BOSS");
    // The "DUMMY" tables deny nothing.
    settings.SelectLibrary("");
    EXPECT_EQ(settings.IsFieldDenied("24510"), 0);
}

TEST_F(RegistrarSettingsTest, LibraryCodesThatNameNoFolderAndTheLibraryCapacity) {
    RegistrarSettings settings;
    // The paths are sorted because a directory iterator gives no fixed order, and the two
    // snapshots are compared element by element.
    auto tree = [&] {
        std::vector<std::string> paths;
        for (const auto &e : fs::recursive_directory_iterator(dir.path()))
            paths.push_back(e.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // Taken after construction, so folders that exist once the settings object does are not
    // counted as made by the refused codes.
    const std::vector<std::string> before = tree();
    for (const char *code : {"", "..", "../..", "a/b", "."}) {
        EXPECT_EQ(settings.LoadLibraryTables(code, "ENG"), 0) << code;
        EXPECT_TRUE(settings.IsDummyCurrent()) << code;
    }
    EXPECT_EQ(tree(), before); // no folder made anywhere
    EXPECT_EQ(settings.LoadedCount(), 0u);
    // The code is cut to 5 characters, so a longer one finds the same tables.
    EXPECT_EQ(settings.LoadLibraryTables("L-BIB-LONGER", "ENG"), 1);
    EXPECT_EQ(settings.IndexOf("L-BIB"), 0);
    // Adds X1001 to X1199, 199 codes that stay distinct at five characters. With L-BIB that makes
    // 200, and each takes a place although no fixture folder was copied for it.
    for (int i = 1; i < 200; ++i)
        settings.LoadLibraryTables("X" + std::to_string(1000 + i), "ENG");
    EXPECT_EQ(settings.LoadedCount(), 200u);
    EXPECT_EQ(settings.LoadLibraryTables("FULL1", "ENG"), 0);
    EXPECT_TRUE(settings.IsDummyCurrent());
    EXPECT_EQ(settings.LoadLibraryTables("L-BIB", "ENG"), 1); // one held is loaded again
}

TEST_F(RegistrarSettingsTest, FullTablesStopAndCount) {
    std::string fix, lines, remote;
    // Each file gets one line more than its table holds: 51 for 50, 11 for 10 and 21 for 20. The
    // codes run from FX100 to FX150, so FX149 is the last one kept.
    for (int i = 0; i < 51; ++i)
        fix += "FX" + std::to_string(100 + i) + " Y L routine\n";
    for (int i = 0; i < 11; ++i)
        lines += "L500    $$a note number " + std::to_string(i) + "\n";
    for (int i = 0; i < 21; ++i)
        remote += "CAT" + std::to_string(i) + "\n";
    WriteText(Tab("L-BIB") + "fix_doc.ENG", fix);
    WriteText(Tab("L-BIB") + "tagonnew.dat", lines);
    WriteText(Tab("L-BIB") + "remote_catalog.dat", remote);
    RegistrarSettings settings;
    settings.LoadLibraryTables("L-BIB", "ENG");
    const LibraryTables &t = settings.Current();
    EXPECT_EQ(t.fixRoutines.size(), 50u);
    EXPECT_EQ(t.fixRoutines.back().code, "FX149");
    ASSERT_EQ(t.newRecordLines.size(), 10u);
    EXPECT_EQ(t.newRecordLines[0], "L500    $$a note numb        "); // 21 characters + 8 blanks
    EXPECT_EQ(t.remoteCatalogs.size(), 20u);
    EXPECT_EQ(t.skippedLines, 1 + 1 + 1 + 1); // one line of each full table, and the form name
}

TEST_F(RegistrarSettingsTest, OffLineSwitch) {
    struct Case {
        const char *value; // null: no key
        bool offline;
    } cases[] = {{"Y", true}, {"y", true}, {"N", false}, {"YN", true}, {nullptr, true}};
    for (const Case &c : cases) {
        WriteProgramSetting("OffLine", "OffLine", c.value);
        RegistrarSettings settings;
        const char *env = std::getenv("OffLine");
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        EXPECT_EQ(settings.offline, c.offline);
        // Constructing the settings object must have set the variable. A null pointer has to stop
        // the test here, since building a std::string from it is undefined.
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(std::string(env), c.offline ? "Y" : "N");
    }
}

TEST_F(RegistrarSettingsTest, FoldersAndAlphabets) {
    fs::create_directories(dir.File("install") + "/vembacom/tab");
    // Only two of the four lines become alphabets: the "!" line is a comment and "X" has no
    // further fields. The blanks after "Cyrillic" must be trimmed from the name.
    WriteText(dir.File("install") + "/vembacom/tab/req_lng.dat",
              "! alphabets\nL L Latin\nC R Cyrillic   \nX\n");
    WriteProgramSetting("General", "HOLItemSupport", "Y");
    RegistrarSettings settings;
    EXPECT_TRUE(fs::is_directory(settings.documentFolder));
    EXPECT_TRUE(fs::is_directory(settings.templateFolder));
    EXPECT_EQ(settings.documentFolder, dir.File("data") + "/registrar/doc/");
    ASSERT_EQ(settings.alphabets.size(), 2u);
    EXPECT_EQ(settings.alphabets[1].letter, 'C');
    EXPECT_EQ(settings.alphabets[1].attribute, 'R');
    EXPECT_EQ(settings.alphabets[1].name, "Cyrillic");
    EXPECT_TRUE(settings.holItemSupport);
    EXPECT_FALSE(settings.lowSupport);
    EXPECT_TRUE(settings.IsDummyCurrent());
    EXPECT_FALSE(settings.HasCurrentLibrary());
    EXPECT_EQ(std::string(RegistrarSettings::kClipboardFormats[2]), "VEMBA_SUB_FIELD");
}

} // namespace
