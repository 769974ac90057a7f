// The desk's settings and session logs over an installation and data root of their own:
// the option rules of lender.ini and ZadIvi.ini, the event sounds as the headless interface
// records them, what the options write (read back with crudini), and the logs' rings and
// files (compared byte for byte with golden files by cmp).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_settings.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as they stand in the file. A file that can't be opened reads as "",
// just like an empty one, so a test that must tell the two apart needs another check.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command line; its exit status.
int Shell(const std::string &command) {
    // std::system gives a wait status, not an exit code, so it has to be unpacked. A command ended
    // by a signal gives -1, which no real exit status (0 to 255) can equal.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's roots and the current context are global state. SetUp points them at a folder of
// this process and TearDown takes them back, so that a test starts without the files and settings
// of the one before.
class DeskSettings : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests of one process
        // share the name, hence the removal of leftovers first.
        root = fs::temp_directory_path() / ("kv-lender-settings-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // An ofstream creates no folders, so those the tests write into are made here.
        // data/lender/files is left out on purpose of the layout: saving a log has to create it.
        fs::create_directories(root + "/install/lender/tab");
        fs::create_directories(root + "/install/vembacom/sound");
        fs::create_directories(root + "/data/lender/tab");
        SetProgramNumber(3);
        SetInstallRoot(root + "/install");
        SetDataRoot(root + "/data");
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        context = std::make_unique<LenderContext>();
        context->library = "L-BIB";
        // The log paths take their library folder from this context, so it must be current before
        // a test builds a LenderSettings.
        SetCurrentLenderContext(context.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the context it points to is freed; the other order
        // would leave it dangling for a moment.
        SetCurrentLenderContext(nullptr);
        context.reset();
        app.reset();
        SetDataRoot("");
        SetInstallRoot("");
        fs::remove_all(root);
    }
    // lender.ini of the installation (the data root's copy stays empty unless a test writes it).
    void LenderIni(const std::string &text) { std::ofstream(root + "/install/lender/tab/lender.ini") << text; }
    // Each call replaces the whole file, and the temporary stream closes at the end of the
    // statement. Settings built on the next line therefore read the complete text.
    void ZadIvi(const std::string &text) { std::ofstream(root + "/install/lender/tab/ZadIvi.ini") << text; }
    // The cast holds because SetUp gives the app a HeadlessBackend. The list is returned by value,
    // so a caller's copy does not grow with later sounds.
    std::vector<std::string> Sounds() { return static_cast<HeadlessBackend &>(app->Backend()).Sounds(); }
    std::string Golden(const std::string &name) {
        return std::string(KV_SOURCE_DIR) + "/apps/lender/desk/testing/tests/golden/" + name;
    }

    std::string root;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<LenderContext> context;
};

// A value out of range counts as if the key were missing; it is not moved to the nearest limit.
// LogSize 0, -3, 5001 and 12345 all give 400, while 3 and 5000 are taken as they are.
TEST_F(DeskSettings, OptionRules) {
    struct Case {
        const char *ini, *zadivi;
        bool onHold;
        // The key counts minutes and the setting seconds: DateOverrideActive=30 gives 1800. Both 0
        // and 2000 fall back to 300.
        int dateOverride, loanLog, returnLog;
    } cases[] = {
        {"", "", false, 300, 400, 400},  // the defaults
        {"[Return]\nDateOverrideActive=0\n[Loan]\nLogSize=0\n", "[Loan]\nWantOnHoldMessage=Yes\n", false, 300, 400, 400},
        {"[Return]\nDateOverrideActive=2000\n[Loan]\nLogSize=-3\n", "[Loan]\nWantOnHoldMessage=y\n", true, 300, 400, 400},
        {"[Return]\nDateOverrideActive=30\nLogSize=5000\n[Loan]\nLogSize=5001\n", "[Loan]\nWantOnHoldMessage=Y\n", true,
         1800, 400, 5000},
        {"[Loan]\nLogSize=3\n[Return]\nLogSize=12345\n", "[Loan]\nWantOnHoldMessage=N\n", false, 300, 3, 400},
    };
    // Both files are rewritten before the settings are built, so no case sees a key of the one
    // before.
    for (const Case &c : cases) {
        LenderIni(c.ini);
        ZadIvi(c.zadivi);
        LenderSettings settings;
        EXPECT_EQ(settings.wantOnHoldMessage, c.onHold) << c.zadivi;
        EXPECT_EQ(settings.dateOverrideSeconds, c.dateOverride) << c.ini;
        EXPECT_EQ(settings.Loans().Capacity(), c.loanLog) << c.ini;
        EXPECT_EQ(settings.Returns().Capacity(), c.returnLog) << c.ini;
    }
    // "Y first" keys take any value of one character that begins with Y; longer ones are passed
    // over to the default.
    ZadIvi("[Loan]\nProcessStatus=y\nOverrideAsDefault=YES\nPrintReceipt=2\nLowerBoundary=2000\n"
           "[Return]\nIllLoan=N\nReturnOptions.LateReturnMessage=12\nShowHoldList=Y\n");
    LenderSettings settings;
    EXPECT_TRUE(settings.loanProcessStatus);
    // YES has three characters and is passed over, which leaves the default, false.
    EXPECT_FALSE(settings.overrideAsDefault);
    EXPECT_EQ(settings.loanPrintReceipt, 2);
    // The boundaries are kept as text. The upper one is not in the file and shows the default
    // "-1".
    EXPECT_EQ(settings.lowerBoundary, "2000");
    EXPECT_EQ(settings.upperBoundary, "-1");
    EXPECT_FALSE(settings.illLoan);
    // 12 is too long for this one-character option and gives 0, whereas the single digit 2 of
    // PrintReceipt above is taken.
    EXPECT_EQ(settings.lateReturnMessage, 0);
    EXPECT_TRUE(settings.showHoldList);
}

// The options are read from the installation's ZadIvi.ini but saved below the data root. Values
// nobody set are written too: LowerBoundary arrives as its default -1.
TEST_F(DeskSettings, TheOptionsAreWrittenToTheDataRootsZadIvi) {
    ZadIvi("[Loan]\nWantOnHoldMessage=Y\n");
    LenderSettings settings;
    settings.loanPrintReceipt = 1;
    settings.userVerification = true;
    settings.wantOnHoldMessage = false;
    settings.SaveLoanSettings();
    settings.lateReturnMessage = 2;
    settings.illLoan = false;
    settings.SaveReturnSettings();
    const std::string written = root + "/data/lender/tab/ZadIvi.ini";
    // PrintReceipt stands in both sections with a different form, a digit under Loan and Y or N
    // under Return, so a mix-up of the sections would show.
    struct {
        const char *section, *key, *value;
    } keys[] = {{"Loan", "PrintReceipt", "1"},          {"Loan", "UserVerification", "Y"},
                {"Loan", "WantOnHoldMessage", "N"},     {"Loan", "LowerBoundary", "-1"},
                {"Return", "ReturnOptions.LateReturnMessage", "2"}, {"Return", "IllLoan", "N"},
                {"Return", "PrintReceipt", "N"}};
    for (const auto &k : keys) {
        std::string out = root + "/crudini.out";
        // crudini ends with a nonzero status when the section or key is missing. The assertion
        // then stops the test before an empty output is compared.
        ASSERT_EQ(Shell("crudini --get '" + written + "' " + k.section + " '" + k.key + "' > '" + out + "'"), 0)
            << k.section << " " << k.key;
        // crudini prints the value followed by a line feed, which is why one is added to the
        // expected text.
        EXPECT_EQ(ReadAll(out), std::string(k.value) + "\n") << k.section << " " << k.key;
    }
    // What only lender.ini holds is never written.
    EXPECT_FALSE(fs::exists(root + "/data/lender/tab/lender.ini"));
}

// A value has three fields: Y or N to switch the event on, the kind, and the sound. Kind S names a
// system sound (HAND is recorded as beep:3), F a file of the sound folder, R a file by its full
// path. Lower case is accepted in the first two fields and in the sound name, but blanks are not
// trimmed.
TEST_F(DeskSettings, EventSounds) {
    // Four bytes are enough, since the headless interface records the path of a sound and plays
    // nothing.
    std::ofstream(root + "/install/vembacom/sound/deny.wav") << "RIFF";
    std::ofstream(root + "/elsewhere.wav") << "RIFF";
    LenderIni("[ErrorAction]\n"
              "LoanDenied=Y,S,HAND\n"
              "LoanError=Y,F,deny.wav\n"
              "ItemError=N,S,HAND\n"
              "UserError=Y,X,HAND\n"
              "OnHold=Y, S, HAND\n"
              "ReturnError=y,s,exclamation\n"
              "NoUser=Y,S,BEEP\n"
              "ReturnDenied=Y,F,../../elsewhere.wav\n"
              "NoBorrower=Y,F,missing.wav\n"
              "ItemTransfer=Y,R," + root + "/elsewhere.wav\n"
              "LostReturn=Y,S\n");
    LenderSettings settings;
    struct {
        const char *event;
        bool played;
        std::string sound;
    } cases[] = {
        {"LoanDenied", true, "beep:3"},
        {"LoanError", true, "wave:" + root + "/install/vembacom/sound/deny.wav"},
        {"ItemError", false, ""},
        {"UserError", false, ""},
        {"OnHold", false, ""},  // the kind field reads " S"
        {"ReturnError", true, "beep:2"},
        {"NoUser", true, "beep:0"},
        {"ReturnDenied", false, ""},  // only a name of the sound folder
        {"NoBorrower", false, ""},    // no file, no fallback sound
        {"ItemTransfer", true, "wave:" + root + "/elsewhere.wav"},
        {"LostReturn", false, ""},
        {"NotInTheFile", false, ""},
    };
    for (const auto &c : cases) {
        // Counting before and after shows that an event adds exactly one sound or none. The
        // assertion on the size also protects back() from an empty list.
        size_t before = Sounds().size();
        EXPECT_EQ(settings.PlayEventSound(c.event), c.played) << c.event;
        std::vector<std::string> sounds = Sounds();
        ASSERT_EQ(sounds.size(), before + (c.sound.empty() ? 0 : 1)) << c.event;
        if (!c.sound.empty()) EXPECT_EQ(sounds.back(), c.sound) << c.event;
    }
    // A name is read once a run: a changed lender.ini counts at the next start only.
    LenderIni("[ErrorAction]\nLoanDenied=N,S,HAND\nItemError=Y,S,HAND\n");
    EXPECT_TRUE(settings.PlayEventSound("LoanDenied"));
    EXPECT_FALSE(settings.PlayEventSound("ItemError"));
    // A second settings object stands for the next start of the program: it reads the changed
    // file, so the two events swap their answers.
    LenderSettings next;
    EXPECT_FALSE(next.PlayEventSound("LoanDenied"));
    EXPECT_TRUE(next.PlayEventSound("ItemError"));
}

// Event100 comes last both in the file and in the order of asking, so the hundred places are taken
// by Event0 to Event99 when its turn comes.
TEST_F(DeskSettings, TheHundredAndFirstEventNameIsSilent) {
    std::string ini = "[ErrorAction]\n";
    for (int i = 0; i < 101; ++i) ini += "Event" + std::to_string(i) + "=Y,S,HAND\n";
    LenderIni(ini);
    LenderSettings settings;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(settings.PlayEventSound("Event" + std::to_string(i))) << i;
    EXPECT_FALSE(settings.PlayEventSound("Event100"));
    EXPECT_TRUE(settings.PlayEventSound("Event0"));  // the names in the table still sound
}

// ---- Session logs ----

TEST_F(DeskSettings, TheRingKeepsTheNewestAndTheFileFollowsIt) {
    LenderIni("[Loan]\nLogSize=3\n");
    const std::string file = root + "/data/lender/files/L-BIB/loan.log";
    {
        // The inner block ends the settings before the file is compared, so whatever they write on
        // destruction is covered by the comparison too.
        LenderSettings settings;
        for (int i = 1; i <= 4; ++i) {
            // The result is not checked because the first turn finds no file. In the fourth turn
            // the ring of three holds records 1 to 3, and adding the fourth pushes out the first.
            settings.LoadLoanLog();
            settings.Loans().AddLoanRecord("3000100000000" + std::to_string(i), "00000000001!", "Mr",
                                           "Smith, John", 1, i, 20261230, 930 + i);
            ASSERT_EQ(settings.SaveLoanLog(), 0);
        }
        ASSERT_EQ(settings.Loans().Count(), 3);
        LoanLogFields fields;
        // Index 0 is the oldest record still kept, here the second one added, with time 930 + 2 =
        // 932. Index 3 is one past the end and gives a null pointer.
        ASSERT_NE(settings.Loans().GetLoanRecord(0, &fields), nullptr);
        EXPECT_EQ(fields.barcode, "30001000000002");
        EXPECT_EQ(fields.sequence, 2);
        EXPECT_EQ(fields.name, "Smith, John");
        EXPECT_EQ(fields.time, 932);
        EXPECT_EQ(settings.Loans().GetLoanRecord(3, &fields), nullptr);
    }
    EXPECT_EQ(Shell("cmp '" + file + "' '" + Golden("loan_three.log") + "'"), 0) << ReadAll(file);
    struct stat mode {};
    ASSERT_EQ(::stat(file.c_str(), &mode), 0);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    EXPECT_EQ(mode.st_mode & 0777, 0600u);  // patron ids and names: the user's alone
}

TEST_F(DeskSettings, RecordLayoutsAndTheirCuts) {
    LoanLog loans(10);
    // The name is 20 characters too long and the number one digit too long for its field. Both are
    // cut, so the fields behind them keep their offsets and the record its fixed length.
    loans.AddLoanRecord("B", "ID", "Ms", std::string(120, 'N'), 1234567890L, 42, 20261231, 1745);
    ASSERT_EQ(loans.Get(0)->size(), LoanLog::kRecordLength);
    LoanLogFields fields;
    loans.GetLoanRecord(0, &fields);
    EXPECT_EQ(fields.name, std::string(100, 'N'));  // cut to 100
    EXPECT_EQ(loans.Get(0)->substr(30, 9), "123456789");  // a 10-digit number keeps its leftmost
    // The sequence fills six places with leading zeros, directly behind the nine of the number.
    EXPECT_EQ(loans.Get(0)->substr(39, 6), "000042");
    ReturnLog returns(10);
    // Return date and due date, and their hours, all differ, so fields swapped in writing or
    // reading would show.
    returns.AddReturnRecord("30001000000001", "00000000001!", "PROXY", "Mr", "Smith, John", 1, 1, 20261231,
                            1015, 20270110, 2359);
    ASSERT_EQ(returns.Get(0)->size(), ReturnLog::kRecordLength);
    ReturnLogFields back;
    returns.GetReturnRecord(0, &back);
    EXPECT_EQ(back.proxyId, "PROXY");
    EXPECT_EQ(back.dueDate, 20270110);
    EXPECT_EQ(back.returnedHour, 1015);
    const std::string file = root + "/return.log";
    ASSERT_EQ(returns.Save(file), 0);
    EXPECT_EQ(Shell("cmp '" + file + "' '" + Golden("return_one.log") + "'"), 0) << ReadAll(file);
    // An empty ring writes an empty file.
    ReturnLog empty(5);
    // The file still holds the record saved above, so this also checks that old content is
    // dropped.
    ASSERT_EQ(empty.Save(file), 0);
    EXPECT_EQ(ReadAll(file), "");
}

// A line is a four-digit length, the record and a line end. Bad lines are skipped one by one and
// the load still returns 0: three of the six lines arrive.
TEST_F(DeskSettings, LinesThatLoadAndLinesThatAreSkipped) {
    const std::string file = root + "/loan.log";
    std::string record(179, 'R');
    std::ofstream(file, std::ios::binary) << "0179" << std::string(50, 'S') << "\r\n"  // short: padded
                                          << "0000" << record << "\r\n"               // length 0
                                          << "0997" << record << "\r\n"               // too long
                                          << "0179\r\n"                               // 4 characters
                                          << "0179" << record << "\n"                 // LF only
                                          << "0179" << record << "\r\n";
    // Room for ten records, more than the file has lines, so a missing record was skipped and not
    // pushed out of the ring.
    LoanLog loans(10);
    ASSERT_EQ(loans.Load(file), 0);
    ASSERT_EQ(loans.Count(), 3);
    // 50 characters are filled with 129 blanks to the full 179.
    EXPECT_EQ(*loans.Get(0), std::string(50, 'S') + std::string(129, ' '));
    EXPECT_EQ(*loans.Get(1), record);  // no CR kept at either line end
    EXPECT_EQ(*loans.Get(2), record);
    EXPECT_EQ(loans.Load(root + "/none.log"), -1);
    // A failed load empties the ring: the three records from before are gone.
    EXPECT_EQ(loans.Count(), 0);
}

TEST_F(DeskSettings, AnUnreadableLogIsNeverWrittenOver) {
    // A file without read permission; root reads any file, so for root a folder in its place.
    const std::string file = root + "/data/lender/files/L-BIB/loan.log";
    fs::create_directories(fs::path(file).parent_path());
    const bool asRoot = ::geteuid() == 0;
    // The folder inside makes the one in the log's place non-empty, so a plain remove could not
    // clear it away.
    if (asRoot) fs::create_directories(file + "/kept");
    else std::ofstream(file) << "0003abc\r\n";
    if (!asRoot) fs::permissions(file, fs::perms::none);
    {
        LenderSettings settings;
        // A missing file gives -1 as well, but there a later save is allowed. After a file that
        // exists and can't be read, saving must fail, or the new record would replace the old log.
        EXPECT_EQ(settings.LoadLoanLog(), -1);
        settings.Loans().AddLoanRecord("B", "ID", "", "N", 1, 1, 20261231, 1200);
        EXPECT_EQ(settings.SaveLoanLog(), -1);
    }
    if (asRoot) {
        EXPECT_TRUE(fs::is_directory(file + "/kept"));
        return;
    }
    // The rights must come back before reading, otherwise ReadAll would return "" for the closed
    // file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(file), "0003abc\r\n");
}

// An empty path means that the code names no folder, and saving then fails. The empty code is
// split: loans go directly into files, returns have no path.
TEST_F(DeskSettings, LibraryCodesThatNameNoFolder) {
    struct {
        const char *library;
        bool loanFolder, returnFolder;
    } cases[] = {{"L-BIB", true, true}, {"", true, false}, {"..", false, false}, {"A/B", false, false},
                 {"TOOLONG", false, false}, {"L_B", false, false}};
    for (const auto &c : cases) {
        // The code is changed before the settings are built, so their paths are worked out from
        // the new one.
        context->library = c.library;
        LenderSettings settings;
        EXPECT_EQ(!settings.LoanLogPath().empty(), c.loanFolder) << c.library;
        EXPECT_EQ(!settings.ReturnLogPath().empty(), c.returnFolder) << c.library;
        settings.Loans().AddLoanRecord("B", "ID", "", "N", 1, 1, 20261231, 1200);
        EXPECT_EQ(settings.SaveLoanLog() == 0, c.loanFolder) << c.library;
    }
    EXPECT_TRUE(fs::exists(root + "/data/lender/files/loan.log"));
    // This is where ".." would have led, one folder up from files.
    EXPECT_FALSE(fs::exists(root + "/data/lender/loan.log"));
    EXPECT_FALSE(fs::exists(root + "/data/loan.log"));
}

// No save is called here: the settings write the appended ring when they are destroyed. The failed
// load of a file that does not exist yet does not prevent it.
TEST_F(DeskSettings, ARingAppendedToIsWrittenBackAtTheEnd) {
    const std::string file = root + "/data/lender/files/L-BIB/return.log";
    {
        LenderSettings settings;
        ASSERT_EQ(settings.LoadReturnLog(), -1);  // no file yet
        settings.Returns().AddReturnRecord("30001000000001", "00000000001!", "PROXY", "Mr", "Smith, John", 1, 1,
                                           20261231, 1015, 20270110, 2359);
    }
    EXPECT_EQ(Shell("cmp '" + file + "' '" + Golden("return_one.log") + "'"), 0) << ReadAll(file);
    {
        // Its ring is empty, so a write at destruction would cut the file to nothing, and the
        // comparison below would fail.
        LenderSettings untouched;  // never loaded: the file stays
    }
    EXPECT_EQ(Shell("cmp '" + file + "' '" + Golden("return_one.log") + "'"), 0);
}

}  // namespace
