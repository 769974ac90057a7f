// The offline desk's files without Server: the record layout, the BlockSize rule and the
// blocks an upload makes of the data file, the log lines listed, the files' modes and the
// library codes that may name their folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lender/desk/offline_store.h"
#include "client/core/settings.h"

namespace fs = std::filesystem;

namespace {

// A path that cannot be opened also gives an empty string, so a comparison with "" holds for a
// missing file as well as for an empty one.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test an empty folder named by the process id. The store gets its paths from here, so
// no library folder is touched, and data and log stay absent until a test or the store makes them.
class OfflineFiles : public testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kv-lender-offline-" + std::to_string(::getpid()));
        // Clears what an aborted run with the same process id may have left, since old lines would
        // change the block counts.
        fs::remove_all(root);
        fs::create_directories(root);
        data = root + "/offlender.dat";
        log = root + "/offlender.log";
    }
    void TearDown() override { fs::remove_all(root); }
    // Replaces the data file with count return lines, barcodes B0, B1 and so on. Opening
    // truncates, so calls do not add up, and a count of 0 leaves an empty file.
    void WriteLines(int count) {
        std::ofstream out(data, std::ios::binary);
        for (int i = 0; i < count; ++i)
            out << OfflineLenderRecord::Build("20240305", "1407", 'R', "B" + std::to_string(i), "") << "\n";
    }
    std::string root, data, log;
};

// The 113 characters are 8 of date, 4 of time, 1 of kind, 80 of barcode and 20 of patron. The last
// two rows overrun a field: a patron of 25 characters keeps its first 20, a barcode of 90 its
// first 80.
TEST(OfflineRecord, LinesAre113CharactersWithTheFieldsInPlace) {
    struct Row {
        char kind;
        std::string barcode, patron, expectedPatron;
    } rows[] = {
        {'L', "30001000000001", "20001000000001", "20001000000001"},
        {'R', "30001000000001", "", ""},
        {'L', "B", "1234567890123456789012345", "12345678901234567890"},
        {'L', std::string(90, 'x'), "P", "P"},
    };
    for (const Row &r : rows) {
        std::string line = OfflineLenderRecord::Build("20240305", "1407", r.kind, r.barcode, r.patron);
        ASSERT_EQ(line.size(), 113u) << r.barcode;
        EXPECT_EQ(line.substr(0, 13), std::string("202403051407") + r.kind);
        // Cut first, then pad: "B" becomes B and 79 blanks, while the 90 x's become 80 without a
        // blank.
        std::string barcode = r.barcode.substr(0, 80);
        barcode.resize(80, ' ');
        EXPECT_EQ(line.substr(13, 80), barcode);
        std::string patron = r.expectedPatron;
        patron.resize(20, ' ');
        EXPECT_EQ(line.substr(93, 20), patron) << r.barcode;
    }
}

// Two different fallbacks: 443 to 1000 is lowered to 442, but 0, a negative number, text that is
// no number or 1001 gives the default of 200.
TEST(OfflineRecord, BlockSizeSettingIsBoundedTo442) {
    struct Row {
        const char *setting;
        int size;
    } rows[] = {{"0", 200}, {"-5", 200}, {"5000", 200}, {"", 200}, {"abc", 200}, {"100", 100},
                {"1", 1},   {"442", 442}, {"443", 442}, {"600", 442}, {"1000", 442}, {"1001", 200}};
    for (const Row &r : rows) EXPECT_EQ(OfflineStore::BlockSizeOf(r.setting), r.size) << '"' << r.setting << '"';
}

TEST(OfflineRecord, OnlyPlainLibraryCodesNameAFolder) {
    SetProgramNumber(3);
    for (const char *good : {"L-BIB", "A", "12345"}) EXPECT_TRUE(IsOfflineLibraryCode(good)) << good;
    // "../.." is five characters long like "L-BIB", so length alone would not refuse it; "ABCDEF"
    // has plain letters but is one too long.
    for (const char *bad : {"", "../..", "L/BIB", "ABCDEF", "L BIB", ".", "A\\B"}) {
        EXPECT_FALSE(IsOfflineLibraryCode(bad)) << bad;
        // Both start filled, so the check below shows that a refusal empties them and does not
        // just leave them alone.
        std::string d = "x", l = "x";
        EXPECT_FALSE(OfflinePaths(bad, &d, &l)) << bad;
        EXPECT_TRUE(d.empty() && l.empty()) << bad;
    }
}

TEST_F(OfflineFiles, MissingFilesAreCreatedForTheUserAlone) {
    ::umask(022);
    OfflineStore store(data, log, "L-BIB");
    EXPECT_FALSE(store.HasData());
    ASSERT_EQ(store.LoadLog().error_code, 0);
    for (const std::string &path : {data, log}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Under the umask set above, a file created with the usual 0666 would come out as 0644, so
        // 0600 has to come from the store itself.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        EXPECT_EQ(st.st_size, 0) << path;
    }
    EXPECT_EQ(store.AddReturn("B1").error_code, 0);
    EXPECT_TRUE(store.HasData());
    store.ClearData();
    EXPECT_FALSE(store.HasData());
    EXPECT_EQ(ReadAll(data), "");
}

TEST_F(OfflineFiles, AFileThatCannotBeWrittenGivesTheFileError) {
    // A folder under the file's name makes opening for writing fail for root too, whom permission
    // bits would not stop.
    fs::create_directories(data);  // a folder where the file should be
    OfflineStore store(data, log, "L-BIB");
    EXPECT_EQ(store.AddLoan("P", "B").error_code, kOfflineFileError);
    EXPECT_EQ(store.AddReturn("B").error_code, kOfflineFileError);
    EXPECT_EQ(store.PrepareUpload(100).error_code, kOfflineFileError);
    fs::create_directories(root + "/logdir");
    // The data path is usable here, so the error can only come from the log.
    OfflineStore folderLog(root + "/y.dat", root + "/logdir", "L-BIB");
    EXPECT_EQ(folderLog.LoadLog().error_code, kOfflineFileError);
}

TEST_F(OfflineFiles, BlocksAreFullRunsAndTheRestWithoutAnEmptyLastBlock) {
    struct Row {
        int lines, size;
        // 900 lines at 442 make two full blocks (884 lines) and a rest of 16; 200 at 100 divide
        // evenly and must not add a block of 0.
        std::vector<int> blocks;
    } rows[] = {{250, 100, {100, 100, 50}}, {200, 100, {100, 100}}, {0, 100, {}},
                {1, 442, {1}},              {900, 442, {442, 442, 16}}};
    for (const Row &r : rows) {
        WriteLines(r.lines);
        OfflineStore store(data, log, "L-BIB");
        ASSERT_EQ(store.PrepareUpload(r.size).error_code, 0);
        EXPECT_EQ(store.BlockLines(), r.blocks) << r.lines << " at " << r.size;
        // Preparing sends nothing: the next block is still the first, counted from 0, even when
        // there are no blocks.
        EXPECT_EQ(store.NextBlock(), 0);
    }
}

TEST_F(OfflineFiles, LogListsOnlyLongLinesThatDoNotBeginWithABlank) {
    std::string barcode = "30001000000001";
    barcode.resize(80, ' ');
    std::string patron = "20001000000001";
    patron.resize(20, ' ');
    // An entry has its barcode at 0 to 79, patron at 80 to 99, kind at 100 and text from 101. The
    // 100 y's end just before the kind and are skipped; the last line lacks a newline and still
    // counts.
    std::ofstream(log, std::ios::binary) << barcode << patron << "E" << "Item not found\r\n"
                                         << std::string(60, 'x') << "\n"
                                         << " " << barcode.substr(1) << patron << "E" << "leading blank\n"
                                         << std::string(100, 'y') << "\n"
                                         << barcode << patron << "W" << "Was on loan";
    OfflineStore store(data, log, "L-BIB");
    ASSERT_EQ(store.LoadLog().error_code, 0);
    const std::vector<OfflineLogEntry> &entries = store.LogEntries();
    ASSERT_EQ(entries.size(), 2u);
    // Barcode and patron keep their padding blanks, whereas the text loses the carriage return of
    // its line.
    EXPECT_EQ(entries[0].barcode, barcode);
    EXPECT_EQ(entries[0].patronId, patron);
    EXPECT_EQ(entries[0].kind, 'E');
    EXPECT_EQ(entries[0].text, "Item not found");
    EXPECT_EQ(entries[1].kind, 'W');
    EXPECT_EQ(entries[1].text, "Was on loan");
    store.ClearLog();
    EXPECT_TRUE(store.LogEntries().empty());
    EXPECT_EQ(ReadAll(log), "");
}

}  // namespace
