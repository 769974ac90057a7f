// Layered ini settings: the search order over the levels, the writers, and the ini files shared
// with crudini, Python's configparser, crashing writers and sibling writers.
#include "client/core/settings.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "client/core/ini_file.h"
#include "client/core/replace_file.h"
#include "client/core/tests/core_support.h"

namespace {

namespace fs = std::filesystem;

// Gives each test fresh roots inside its own folder. Levels 1 to 4 are ini files: the data root's
// program and common files, then the installation root's program and common files. Levels 5 to 8
// repeat that order for ZadIvi.ini.
class ClientSettings : public ::testing::Test {
protected:
    void SetUp() override { UseRoots(dir_, 1); }
    void TearDown() override { ClearRoots(); }
    // The file of a level of the running program, written with its folders.
    static void PutLevel(int level, const std::string &text) {
        // The path depends on the current program number, so a test must call SetProgramNumber
        // before it puts files for another program.
        std::string path = LevelPath(level);
        fs::create_directories(fs::path(path).parent_path());
        WriteText(path, text);
    }
    // Levels above 4 are the same four places with another file name: level 7 becomes place 3, the
    // installation root's program folder, with "tab/ZadIvi.ini".
    static std::string LevelPath(int level) {
        if (level <= 4) return GetSettingsFilePath(ProgramNumber(), level);
        return BuildPathFor(ProgramNumber(), level - 4, {"tab", "ZadIvi.ini"});
    }
    TempDir dir_;
};

using Reader = SettingsLevel (*)(const char *, const char *, const char *, char *, int, int, bool);

TEST_F(ClientSettings, ReadersSearchTheirLevelsInOrder) {
    // One case of the table: the files to put by level, the reader with its limits, and the level
    // and text it must answer. A level absent from the map has no file.
    struct Row {
        const char *name;
        int program;
        std::map<int, std::string> files;
        Reader reader;
        int size, minLength;
        bool exact;
        SettingsLevel level;
        const char *out;
    };
    // The size includes the terminator: size 2 leaves "1" of "12", which then passes an exact
    // length of 1, and size 3 leaves "df" of "dflt". With exact set, minLength is the only length
    // accepted; otherwise it is the least. A value that fails its length check sends the search on
    // to the next level.
    const std::vector<Row> rows = {
        {"an empty value at level 1 falls through to level 3", 1,
         {{1, "[Main]\nKey=\n"}, {3, "[Main]\nKey=N\n"}}, ReadProgramSetting, 100, 1, false,
         SettingsLevel::InstallProgram, "N"},
        {"an empty value answers a minimum length of 0", 1,
         {{1, "[Main]\nKey=\n"}, {3, "[Main]\nKey=N\n"}}, ReadProgramSetting, 100, 0, false,
         SettingsLevel::DataProgram, ""},
        {"an absent key never answers", 1, {{1, "[Main]\nOther=1\n"}, {3, "[Main]\nKey=N\n"}},
         ReadProgramSetting, 100, 0, false, SettingsLevel::InstallProgram, "N"},
        {"size 2 cuts 12 to 1 before the exact test", 1, {{1, "[Main]\nKey=12\n"}},
         ReadProgramSetting, 2, 1, true, SettingsLevel::DataProgram, "1"},
        {"exact length 1 on empty values everywhere gives the default", 1,
         {{1, "[Main]\nKey=\n"}, {2, "[Main]\nKey=\n"}, {3, "[Main]\nKey=\n"},
          {4, "[Main]\nKey=\n"}},
         ReadAnySetting, 100, 1, true, SettingsLevel::Default, "dflt"},
        {"the default is cut to the size as well", 1, {}, ReadAnySetting, 3, 0, false,
         SettingsLevel::Default, "df"},
        {"a longer value fails an exact length", 1, {{2, "[Main]\nKey=abc\n"}, {4, "[Main]\nKey=x\n"}},
         ReadCommonSetting, 100, 1, true, SettingsLevel::InstallCommon, "x"},
        {"ReadAnySetting goes 1, 3, then 2", 1, {{2, "[Main]\nKey=common\n"}, {3, "[MAIN]\nkey=inst\n"}},
         ReadAnySetting, 100, 1, false, SettingsLevel::InstallProgram, "inst"},
        {"ReadAnySetting reaches level 4 last", 1, {{4, "[Main]\n  Key =  spaced value \n"}},
         ReadAnySetting, 100, 1, false, SettingsLevel::InstallCommon, "spaced value"},
        {"ReadCommonSetting skips the program levels", 1, {{1, "[Main]\nKey=p\n"}, {2, "[Main]\nKey=c\n"}},
         ReadCommonSetting, 100, 1, false, SettingsLevel::DataCommon, "c"},
        {"Spooler's program levels read the common files", 5, {{2, "[Main]\nKey=spool\n"}},
         ReadProgramSetting, 100, 1, false, SettingsLevel::DataProgram, "spool"},
        {"Spooler's common levels read the same files", 5, {{4, "[Main]\nKey=spool\n"}},
         ReadCommonSetting, 100, 1, false, SettingsLevel::InstallCommon, "spool"},
        {"a number outside the table reads the common files", 42, {{1, "[Main]\nKey=v\n"}},
         ReadCommonSetting, 100, 1, false, SettingsLevel::DataCommon, "v"},
        {"ZadIvi levels 5 then 7", 3, {{5, "[W]\nKey=\n"}, {7, "[W]\nKey=10,20\n"}},
         ReadProgramZadIviSetting, 100, 1, false, SettingsLevel::InstallProgramZadIvi, "10,20"},
        {"ZadIvi any goes 5, 7, 6, 8", 3, {{6, "[W]\nKey=six\n"}, {8, "[W]\nKey=eight\n"}},
         ReadAnyZadIviSetting, 100, 1, false, SettingsLevel::DataCommonZadIvi, "six"},
        {"ZadIvi common reaches 8", 3, {{8, "[W]\nKey=eight\n"}}, ReadCommonZadIviSetting, 100, 1,
         false, SettingsLevel::InstallCommonZadIvi, "eight"},
        {"the program ini is not a ZadIvi level", 3, {{1, "[W]\nKey=ini\n"}}, ReadAnyZadIviSetting,
         100, 1, false, SettingsLevel::Default, "dflt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both roots are emptied for each row, since a file left by an earlier row could answer in
        // place of a missing level.
        fs::remove_all(dir_.File("data"));
        fs::remove_all(dir_.File("install"));
        fs::create_directories(dir_.File("data"));
        fs::create_directories(dir_.File("install"));
        // Must come before PutLevel, whose paths follow the program number.
        SetProgramNumber(row.program);
        for (const auto &[level, text] : row.files) PutLevel(level, text);
        // A visible start value shows whether the reader fills the buffer even when it falls back
        // to the default.
        char out[200] = "untouched";
        // The rows' files name their section in their first line.
        const std::string first = row.files.empty() ? "[Main]" : row.files.begin()->second;
        // Takes the text between the brackets: in "[Main]" the "]" is at index 5, so four
        // characters from index 1 give "Main". The map is ordered, so the name comes from the
        // lowest level; a row whose next file says "[MAIN]" thereby also tests that case is
        // ignored.
        const std::string section = first.substr(1, first.find(']') - 1);
        EXPECT_EQ(row.reader(section.c_str(), "Key", "dflt", out, row.size, row.minLength, row.exact),
                  row.level);
        EXPECT_STREQ(out, row.out);
    }
}

TEST_F(ClientSettings, SpoolerProgramAndCommonLevelsNameTheSameFiles) {
    // For program 5 the program and common levels share one file in each root, so a value written
    // through one is seen through the other.
    EXPECT_EQ(GetSettingsFilePath(5, 1), GetSettingsFilePath(5, 2));
    EXPECT_EQ(GetSettingsFilePath(5, 3), GetSettingsFilePath(5, 4));
    EXPECT_EQ(GetSettingsFilePath(5, 1), dir_.File("data") + "/vembacom/tab/vembacom.ini");
    // Program 2 has a folder and ini file of its own; only its common level leads to the shared
    // vembacom file.
    EXPECT_EQ(GetSettingsFilePath(2, 3), dir_.File("install") + "/registrar/tab/registrar.ini");
    EXPECT_EQ(GetSettingsFilePath(2, 4), dir_.File("install") + "/vembacom/tab/vembacom.ini");
}

TEST_F(ClientSettings, WriteSettingOfAKeyOnlyInTheInstallationRootWritesTheDataRootsCommonIni) {
    PutLevel(4, "[Main]\nTempDir=/old\n");
    // The target follows from where the key is found. TempDir is at level 4, a common file, so the
    // write goes to level 2, the common file of the data root.
    EXPECT_EQ(WriteSetting("Main", "TempDir", "/new"), 1);
    char out[100];
    EXPECT_EQ(ReadSettingAtLevel(2, "Main", "TempDir", out, sizeof out, 1, false), 1);
    EXPECT_STREQ(out, "/new");
    // The key was found in a common file, so no program file may appear.
    EXPECT_FALSE(fs::exists(LevelPath(1)));
    EXPECT_EQ(ReadText(LevelPath(4)), "[Main]\nTempDir=/old\n"); // never written

    // A key present with an empty value counts as absent: it goes to the program's file.
    PutLevel(2, "[Main]\nEmpty=\n");
    // The empty value doesn't count as found at level 2, so the key is treated as unknown and
    // lands in level 1, while the empty line stays.
    EXPECT_EQ(WriteSetting("Main", "Empty", "x"), 1);
    EXPECT_EQ(ReadText(LevelPath(1)), "[Main]\nEmpty=x\n");
    EXPECT_EQ(ReadText(LevelPath(2)), "[Main]\nEmpty=\n");

    // ZadIvi: a key found at level 8 is written to level 6, an unknown one to level 5.
    PutLevel(8, "[Frame]\nPlace=1\n");
    // Level 8 maps to 6 as level 4 maps to 2: same kind of file, but under the data root.
    EXPECT_EQ(WriteZadIviSetting("Frame", "Place", "2"), 1);
    EXPECT_EQ(WriteZadIviSetting("Frame", "Other", "3"), 1);
    EXPECT_EQ(ReadText(LevelPath(6)), "[Frame]\nPlace=2\n");
    EXPECT_EQ(ReadText(LevelPath(5)), "[Frame]\nOther=3\n");
    // Targets other than those named write the program's files.
    EXPECT_EQ(WriteSettingAtLevel("Main", "T", "9", 4), 1);
    EXPECT_EQ(WriteZadIviSettingAtLevel("Frame", "T", "9", 8), 1);
    // Searched for rather than compared whole, because both files already hold keys from the steps
    // above.
    EXPECT_NE(ReadText(LevelPath(1)).find("T=9"), std::string::npos);
    EXPECT_NE(ReadText(LevelPath(5)).find("T=9"), std::string::npos);
}

TEST_F(ClientSettings, ReadingCreatesTheTabFolders) {
    SetProgramNumber(3);
    // The folder must be absent at the start, or the checks after the read would prove nothing.
    ASSERT_FALSE(fs::exists(dir_.File("data/lender")));
    char out[10];
    EXPECT_EQ(ReadProgramSetting("Main", "Key", "d", out, sizeof out, 1, false),
              SettingsLevel::Default);
    // A read that finds nothing still makes the "tab" folder under both roots, but no ini file.
    EXPECT_TRUE(fs::is_directory(dir_.File("data/lender/tab")));
    EXPECT_TRUE(fs::is_directory(dir_.File("install/lender/tab")));
    EXPECT_FALSE(fs::exists(dir_.File("data/lender/tab/lender.ini")));

    // Building a file's path makes its folders, not a folder for the file.
    EXPECT_EQ(BuildDataCommonPath({"files", "pc_server_io.log"}),
              dir_.File("data") + "/vembacom/files/pc_server_io.log");
    EXPECT_TRUE(fs::is_directory(dir_.File("data/vembacom/files")));
    EXPECT_FALSE(fs::exists(dir_.File("data/vembacom/files/pc_server_io.log")));
    // An empty part ends the path with "/"; the "For" builders create nothing.
    EXPECT_EQ(BuildInstallProgramPath({"tab", ""}), dir_.File("install") + "/lender/tab/");
    // Asks for program 2 while program 3 is running; the check below shows that no registrar
    // folder came of it.
    EXPECT_EQ(BuildDataProgramPathFor(2, {"tab", ""}), dir_.File("data") + "/registrar/tab/");
    EXPECT_FALSE(fs::exists(dir_.File("data/registrar")));
}

TEST_F(ClientSettings, AnEmptyRootAnswersNothingAndTakesNoWrite) {
    // Put while both roots are set, so that level 3 can still answer once the data root is
    // emptied.
    PutLevel(3, "[Main]\nKey=inst\n");
    SetDataRoot("");
    char out[20];
    // Without a root the whole path is empty, rather than one that starts at "/" and leads outside
    // the roots.
    EXPECT_EQ(BuildDataProgramPath({"tab", ""}), "");
    // The level without a path is skipped and the search goes on to level 3.
    EXPECT_EQ(ReadProgramSetting("Main", "Key", "d", out, sizeof out, 1, false),
              SettingsLevel::InstallProgram);
    EXPECT_EQ(WriteProgramSetting("Main", "Key", "x"), 0);
    // The key is readable at level 3, but its write belongs under the data root, which is empty,
    // so the call fails instead of changing the installation's file.
    EXPECT_EQ(WriteSetting("Main", "Key", "x"), 0);
    SetInstallRoot("");
    EXPECT_EQ(ReadProgramSetting("Main", "Key", "d", out, sizeof out, 1, false),
              SettingsLevel::Default);
    EXPECT_STREQ(out, "d");
}

TEST_F(ClientSettings, WritersKeepEveryOtherLineAndRefuseLineBreaks) {
    // The text uses CRLF line ends and has none after its last line. Both matter below: added
    // lines must use the same ending, and "A=1" must be ended before anything follows it.
    const std::string hand = "; settings written by hand\r\n"
                             "[Main]\r\n"
                             "Compression = 1\r\n"
                             "; keep this\r\n"
                             "Retry=3\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "A=1";
    PutLevel(2, hand);
    // Section and key match in any case, and the line is replaced with the caller's spelling:
    // "Retry=3" becomes "retry=5".
    EXPECT_EQ(WriteCommonSetting("MAIN", "retry", "5"), 1);
    // A new key goes after the section's last key and before the blank line, so the gap in front
    // of [Other] stays.
    EXPECT_EQ(WriteCommonSetting("main", "Version", "7"), 1);
    // The last line has no line end; without one added first, the result would be "A=1B=2".
    EXPECT_EQ(WriteCommonSetting("Other", "B", "2"), 1);
    // A section that doesn't exist yet is added at the end of the file.
    EXPECT_EQ(WriteCommonSetting("New", "C", "3"), 1);
    // A null value deletes the key's line. The comment next to it stays.
    EXPECT_EQ(WriteCommonSetting("Main", "Compression", nullptr), 1);
    // Deleting a key that isn't there succeeds, since the wanted state already holds.
    EXPECT_EQ(WriteCommonSetting("Main", "Absent", nullptr), 1);
    EXPECT_EQ(ReadText(LevelPath(2)), "; settings written by hand\r\n"
                                      "[Main]\r\n"
                                      "; keep this\r\n"
                                      "retry=5\r\n"
                                      "Version=7\r\n"
                                      "\r\n"
                                      "[Other]\r\n"
                                      "A=1\r\n"
                                      "B=2\r\n"
                                      "[New]\r\n"
                                      "C=3\r\n");
    // A line break would make further keys of the value: refused, the file left alone.
    const std::string before = ReadText(LevelPath(2));
    EXPECT_EQ(WriteCommonSetting("Main", "Key", "x\n[Evil]\nAdmin=1"), 0);
    // Written out, this would be "K=ey=x", which reads back as key "K" with the value "ey=x".
    EXPECT_EQ(WriteCommonSetting("Main", "K=ey", "x"), 0);
    // The "]" would end the section name early, so the header would no longer name the section
    // asked for.
    EXPECT_EQ(WriteCommonSetting("Ma]in", "Key", "x"), 0);
    EXPECT_EQ(WriteCommonSetting("Main", "", "x"), 0);
    EXPECT_EQ(ReadText(LevelPath(2)), before);
    // A key written twice in its section answers with its first line and is deleted whole;
    // a later section of the same name answers nothing.
    PutLevel(2, "[Main]\nK=1\nk=2\n[Main]\nK=3\n");
    char out[10];
    EXPECT_EQ(ReadCommonSetting("Main", "K", "d", out, sizeof out, 1, false), SettingsLevel::DataCommon);
    EXPECT_STREQ(out, "1");
    // Both lines must go: if only "K=1" were removed, "k=2" would take over and the key would
    // still answer.
    EXPECT_EQ(WriteCommonSetting("Main", "K", nullptr), 1);
    EXPECT_EQ(ReadText(LevelPath(2)), "[Main]\n[Main]\nK=3\n");
    // K=3 is still in the file, but under the second [Main], which is not searched.
    EXPECT_EQ(ReadCommonSetting("Main", "K", "d", out, sizeof out, 1, false), SettingsLevel::Default);
    // The replaced file keeps its mode; no temporary file is left.
    ::chmod(LevelPath(2).c_str(), 0640);
    // Replacing a file puts a new one in its place, so the mode 0640 survives only if the writer
    // carries it over.
    EXPECT_EQ(WriteCommonSetting("Main", "Version", "8"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(LevelPath(2).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(fs::exists(LevelPath(2) + ".tmp"));
}

TEST_F(ClientSettings, CrudiniAndConfigparserReadAndWriteTheSameFiles) {
    if (!HaveTool("crudini")) GTEST_SKIP() << "crudini not installed";
    // Starts with both comment styles and two sections, so that the writes have something to
    // damage.
    PutLevel(2, "; the site's settings\n[Main]\nHtmlHelp=Y\n# a note\n[General]\nRawLog=N\n");
    // Each row is section, key and value. They cover a changed key, a new key in a known section
    // and sections that are new. "Odd" holds a "=" of its own, so a reader must split the line at
    // the first one only.
    const std::vector<std::vector<std::string>> written = {
        {"Main", "TempDir", "/var/tmp/korvella"},
        {"Main", "HtmlHelp", "N"},
        {"General", "RawLog", "Y"},
        {"Date_Format", "DateSequence", "ymd"},
        {"Username_Format", "FormatStyle", "1"},
        {"Main", "Odd", "a = b % c"}, // crudini cuts " ;" comments at a line's end
    };
    for (const auto &w : written)
        ASSERT_EQ(WriteCommonSetting(w[0].c_str(), w[1].c_str(), w[2].c_str()), 1) << w[1];
    const std::string file = LevelPath(2);
    for (const auto &w : written) {
        // Starts at -1, so a status that is never filled in fails the check below.
        int status = -1;
        std::string got = RunTool("crudini --get " + Quoted(file) + " " + Quoted(w[0]) + " " +
                                      Quoted(w[1]),
                                  "", &status);
        EXPECT_EQ(status, 0) << w[1];
        // crudini ends the value it prints with a newline.
        EXPECT_EQ(got, w[2] + "\n") << w[1];
    }
    std::string text = ReadText(file);
    // rfind limited to position 0 tests whether the text starts with these lines, so the opening
    // comment must still be first.
    EXPECT_EQ(text.rfind("; the site's settings\n[Main]\n", 0), 0u) << text;
    EXPECT_NE(text.find("# a note\n"), std::string::npos) << text;

    // Python's configparser (raw: a "%" is plain text) sees the same keys.
    std::string script = "import configparser,sys\n"
                         "c=configparser.ConfigParser(interpolation=None)\n"
                         "c.read(sys.argv[1])\n"
                         "print(c['Main']['TempDir'], c['General']['RawLog'], c['Main']['Odd'], sep='|')\n";
    WriteText(dir_.File("read.py"), script);
    EXPECT_EQ(RunTool("python3 " + Quoted(dir_.File("read.py")) + " " + Quoted(file), ""),
              "/var/tmp/korvella|Y|a = b % c\n");

    // The client reads what crudini and configparser wrote, in their own spacing.
    ASSERT_EQ(std::system(("crudini --set " + Quoted(file) + " Main Retry 4").c_str()), 0);
    // The section is new too, and the value has a space inside it.
    ASSERT_EQ(std::system(("crudini --set " + Quoted(file) + " Fresh Key 'two words'").c_str()), 0);
    // optionxform=str keeps the case of key names, which configparser would otherwise write in
    // lower case. It writes the whole file anew, so by the time of the reads below crudini's keys
    // have passed through it as well.
    std::string writer = "import configparser,sys\n"
                         "c=configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1])\n"
                         "c['Py']={'Name':'from python'}\n"
                         "c.write(open(sys.argv[1],'w'))\n";
    WriteText(dir_.File("write.py"), writer);
    ASSERT_EQ(std::system(("python3 " + Quoted(dir_.File("write.py")) + " " + Quoted(file)).c_str()), 0);
    char out[100];
    EXPECT_EQ(ReadCommonSetting("Main", "Retry", "", out, sizeof out, 1, false), SettingsLevel::DataCommon);
    EXPECT_STREQ(out, "4");
    EXPECT_EQ(ReadCommonSetting("Fresh", "Key", "", out, sizeof out, 1, false), SettingsLevel::DataCommon);
    EXPECT_STREQ(out, "two words");
    EXPECT_EQ(ReadCommonSetting("Py", "Name", "", out, sizeof out, 1, false), SettingsLevel::DataCommon);
    EXPECT_STREQ(out, "from python");
    // Written by the client at the start, this key must have survived both other writers.
    EXPECT_EQ(ReadCommonSetting("Main", "TempDir", "", out, sizeof out, 1, false), SettingsLevel::DataCommon);
    EXPECT_STREQ(out, "/var/tmp/korvella");
}

// The child: writes Round/key<i> for i from first on, reporting each i on the pipe once
// written; never returns.
[[noreturn]] void WriteKeysForever(int report, int first, const char *prefix) {
    // There is no way out but _exit or a signal. _exit is used because a forked child must not run
    // the test program's exit handlers or flush its copied output buffers.
    for (int i = first;; ++i) {
        std::string key = prefix + std::to_string(i);
        // The write must succeed before the number is reported; that order lets the parent treat
        // every reported key as one that must be in the file.
        if (WriteCommonSetting("Round", key.c_str(), ("value" + std::to_string(i)).c_str()) != 1)
            ::_exit(2);
        // An int is far below the pipe's limit for atomic writes, so a kill can't leave half a
        // number for the parent to read.
        if (::write(report, &i, sizeof i) != sizeof i) ::_exit(3);
    }
}

TEST_F(ClientSettings, AWriterKilledAtRandomMomentsLosesNoReportedKey) {
    // The fixed seed repeats the same kill counts in each run, though the exact moment of each
    // kill still depends on scheduling.
    std::mt19937 random(141);
    // Kept over all rounds, so a later crash that damages older keys is noticed too.
    std::set<int> reported;
    int next = 0;
    // KV_CRASH_ROUNDS: more rounds for a longer run (scripts/crash-settings).
    const char *more = std::getenv("KV_CRASH_ROUNDS");
    const int rounds = more != nullptr ? std::atoi(more) : 40;
    for (int round = 0; round < rounds; ++round) {
        int pipes[2];
        ASSERT_EQ(::pipe(pipes), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipes[0]);
            WriteKeysForever(pipes[1], next, "key");
        }
        ::close(pipes[1]);
        // Killed right after its k-th report: in the middle of its next write.
        int k = std::uniform_int_distribution<int>(1, 12)(random);
        int i = 0, got = 0;
        // The parent has closed its own write end, so read returns 0 once the child is gone.
        // Otherwise a child that failed early would leave this loop waiting forever.
        while (got < k && ::read(pipes[0], &i, sizeof i) == sizeof i) {
            reported.insert(i);
            ++got;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that stopped by itself has an exit status instead of a signal: 2 for a failed
        // setting write, 3 for a failed report.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with " << WEXITSTATUS(status);
        while (::read(pipes[0], &i, sizeof i) == sizeof i) reported.insert(i); // sent before death
        ::close(pipes[0]);
        // Goes on after the highest reported number. If 7 was the last report, the next child
        // starts at 8, even if key8 had already been written when the kill came; it then gets the
        // same value again.
        next = reported.empty() ? 0 : *reported.rbegin() + 1;

        std::string text;
        // The file is read straight after the kill, with no repair step, so whatever the writer
        // left must be readable as it is.
        ASSERT_TRUE(ReadWholeFile(LevelPath(2), text)) << "round " << round;
        // Every line once, so that a round's check stays linear in the file's size.
        std::unordered_set<std::string> lines;
        // Splits at each newline; a last line without one ends at the end of the text and is still
        // kept.
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.insert(text.substr(at, end - at));
        }
        // The header must be the first line, so a file cut short or emptied by the kill fails
        // here.
        ASSERT_EQ(text.rfind("[Round]\n", 0), 0u) << "round " << round;
        for (int r : reported) {
            std::string line = "key" + std::to_string(r) + "=value" + std::to_string(r);
            ASSERT_TRUE(lines.count(line)) << "round " << round << " lost key" << r;
        }
    }
    // The file is whole for other readers too.
    std::string count = RunTool("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                "c.read(sys.argv[1]); print(len(c['Round']))\" " + Quoted(LevelPath(2)),
                                "");
    // There may be more keys than reports, since a child can die between writing a key and
    // reporting it. By default configparser refuses a key that appears twice, so duplicates would
    // leave no count to convert and the test would fail.
    EXPECT_GE(std::stoi(count), static_cast<int>(reported.size()));
}

TEST_F(ClientSettings, TwoProgramsWritingOneCommonIniLeaveEveryKey) {
    const int keys = 60;
    std::vector<pid_t> children;
    // Both children rewrite the same file, one key at a time. If one replaced it from a copy read
    // before the other's last write, that key would vanish, so all 120 keys survive only if the
    // writers take turns.
    for (const char *prefix : {"lender", "registrar"}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < keys; ++i) {
                std::string key = std::string(prefix) + std::to_string(i);
                if (WriteCommonSetting("Shared", key.c_str(), prefix) != 1) ::_exit(2);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit with 0 means that all 60 writes of that child reported success, so a key
        // missing below was lost, not refused.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text;
    ASSERT_TRUE(ReadWholeFile(LevelPath(2), text));
    IniText ini(text);
    // An absent key reads as "lost", which never equals a prefix, so the failure message shows
    // which one is gone.
    for (const char *prefix : {"lender", "registrar"})
        for (int i = 0; i < keys; ++i)
            EXPECT_EQ(ini.Get("Shared", prefix + std::to_string(i)).value_or("lost"), prefix) << i;
}

} // namespace
