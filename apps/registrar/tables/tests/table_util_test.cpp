// The table utility: the library list and its comments, the application roots and the dropping
// of applications not installed, the program numbers, the shared-root test, the word and case
// helpers, the find seam, the leap years and the system error message.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/registrar/tables/table_util.h"
#include "client/core/settings.h"
#include "client/text/tests/text_support.h"

namespace fs = std::filesystem;

namespace {

class TableUtil : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        SetProgramNumber(2);
        util().ClearLists();
    }
    void TearDown() override {
        util().ClearLists();
        util().SetFindDialogRunner(nullptr);
        TextTest::TearDown();
    }
    static CTableUtil &util() { return CTableUtil::Instance(); }
};

TEST_F(TableUtil, TheLibraryListKeepsRowsAndComments) {
    std::istringstream file("Demo library                   L-BIB 127.0.0.1:2100\r\n"
                            "! a comment with a blank\n"
                            "!nocomment-without-blank\n"
                            "Short name L-PAT\n"
                            "nospace\n"
                            "Union catalogue with a long name UNI01 10.0.0.5:2200   \n");
    EXPECT_EQ(util().LoadLibraryList(file), 1);
    ASSERT_EQ(util().LibraryTable.size(), 3u);
    const LibraryRow &demo = util().LibraryTable[0];
    EXPECT_EQ(demo.name, "Demo library                  "); // 30 characters, untrimmed
    EXPECT_EQ(demo.firstWord, "Demo");
    EXPECT_EQ(demo.code, "L-BIB");
    EXPECT_EQ(demo.address, "127.0.0.1:2100");
    // Shorter than 36 characters: no code.
    EXPECT_EQ(util().LibraryTable[1].code, "");
    EXPECT_EQ(util().LibraryTable[1].address, "L-PAT");
    EXPECT_EQ(util().LibraryTable[2].name, "Union catalogue with a long na");
    EXPECT_EQ(util().LibraryTable[2].address, "10.0.0.5:2200");
    // Both "!" lines are kept, so a save of the list loses neither.
    EXPECT_EQ(util().libraryComments,
              (std::vector<std::string>{"! a comment with a blank", "!nocomment-without-blank"}));
    std::istringstream none("! only a comment\n");
    util().ClearLists();
    EXPECT_EQ(util().LoadLibraryList(none), 0);
}

TEST_F(TableUtil, ApplicationsAreReadAndTheMissingOnesDropped) {
    tree->Write("install/vembacom/tab/app_root.dat",
                "registrar Cataloguing\nLENDER Circulation\npurveyor Acquisitions\n"
                "noblank\nvembacom Common folder\nsomething Else\n");
    EXPECT_EQ(util().LoadAppRoots(), 1);
    EXPECT_EQ(util().applicationNames,
              (std::vector<std::string>{"registrar", "LENDER", "purveyor", "vembacom", "something"}));
    // registrar and the common folder are installed with a tab folder; lender's has none;
    // purveyor's is missing; "something" maps to the common folder.
    fs::create_directories(tree->Path("install/registrar/tab"));
    fs::create_directories(tree->Path("install/lender/bin"));
    util().DropMissingApps();
    EXPECT_EQ(util().applicationNames,
              (std::vector<std::string>{"registrar", "vembacom", "something"}));

    struct Case {
        const char *folder;
        int program;
    } cases[] = {{"purveyor", 1}, {"Registrar", 2}, {"LENDER", 3}, {"vembacom", 7}, {"", 7},
                 {"lenders", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(CTableUtil::ProgramNumberOf(c.folder), c.program) << c.folder;
}

TEST_F(TableUtil, AMissingAppRootsFileShowsBothMessages) {
    tree->Common("eng", "message.dat",
                 MessageLine("IDE_FAILED_TO_OPEN_FILE", "Tables", "O", ' ', 'W', "Cannot open %s (%s)") +
                     MessageLine("IDE_FAILED_TO_OPEN_APPLICATION", "Tables", "O", ' ', 'W',
                                 "No applications are listed"));
    driver->ExpectBox("Cannot open " + CTableUtil::AppRootsPath() + " (No such file or directory)",
                      IDOK);
    driver->ExpectBox("No applications are listed", IDOK);
    EXPECT_EQ(util().LoadAppRoots(), 0);
    EXPECT_TRUE(util().applicationNames.empty());
}

TEST_F(TableUtil, TheSystemErrorMessageTakesItsTextsAsData) {
    tree->Common("eng", "message.dat",
                 MessageLine("IDE_FAILED_TO_SAVE_CHANGES", "Tables", "O", ' ', 'W', "[%s] [%s]") +
                     MessageLine("IDE_FAILED_TO_OPEN_FOR_WRITING", "Tables", "O", ' ', 'W', "%s%s"));
    // A text with conversions of its own is shown as it is.
    driver->ExpectBox("[50% %s %d] [Permission denied]", IDOK);
    CTableUtil::ShowSystemError(nullptr, "IDE_FAILED_TO_SAVE_CHANGES", EACCES, "50% %s %d");
    // No code, and a code the system does not know: an empty second text.
    driver->ExpectBox("[file] []", IDOK);
    CTableUtil::ShowSystemError(nullptr, "IDE_FAILED_TO_SAVE_CHANGES", 0, "file");
    EXPECT_EQ(CTableUtil::SystemErrorText(99999), "");
    EXPECT_EQ(CTableUtil::SystemErrorText(ENOENT), "No such file or directory");
    // A long text is cut to 255 bytes, never inside a character.
    std::string longText(254, 'x');
    longText += "é and more";
    driver->ExpectBox(std::string(254, 'x'), IDOK);
    CTableUtil::ShowSystemError(nullptr, "IDE_FAILED_TO_OPEN_FOR_WRITING", 0, longText);
    EXPECT_EQ(driver->Boxes().back().text, std::string(254, 'x'));
}

TEST_F(TableUtil, RootsAreSharedWhenBothCommonFoldersAreOne) {
    EXPECT_EQ(CTableUtil::IsRootShared(), 0);
    SetDataRoot(tree->Path("install"));
    EXPECT_EQ(CTableUtil::IsRootShared(), 1);
    EXPECT_EQ(CTableUtil::IsDirectory(tree->Path("install/vembacom")), 1);
    EXPECT_EQ(CTableUtil::IsDirectory(tree->Path("install/vembacom/none")), 0);
    tree->Write("plain.txt", "x");
    EXPECT_EQ(CTableUtil::IsDirectory(tree->Path("plain.txt")), 0);
    EXPECT_EQ(CTableUtil::TwipsPerPixel(), 1);
}

TEST(TableUtilWords, WordsCaseAndLeapYears) {
    struct Case {
        const char *text, *word;
        int found;
    } cases[] = {
        {"alpha beta gamma", "beta", 1},  {"alpha beta gamma", "gamma", 1}, // at the end
        {"alpha betamax", "beta", 0},     {"alpha beta   ", "beta", 1},     // trailing blanks
        {"alpha  beta", "", 1},           {"alpha beta", "", 0},            // two blanks: an empty word
        {"", "", 0},                      {"alpha", "alpha", 1},
        {"alph alpha", "alpha", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CTableUtil::HasWord(c.text, c.word), c.found) << '"' << c.text << "\" " << c.word;

    std::string text = "Central LIBRARY", word = "Library";
    CTableUtil::FoldCase(text, word, 1);
    EXPECT_EQ(word, "Library");
    CTableUtil::FoldCase(text, word, 0);
    EXPECT_EQ(text, "central library");
    EXPECT_EQ(CTableUtil::HasWord(text, word), 1);

    for (auto [year, leap] : std::vector<std::pair<int, int>>{{2000, 1}, {1900, 0}, {2004, 1}, {2001, 0}})
        EXPECT_EQ(CTableUtil::IsLeapYear(year), leap) << year;
}

TEST_F(TableUtil, TheFindRunsThroughItsDialog) {
    std::string text = "kept";
    int caseFlag = 7, whole = 7;
    // No dialog yet: nothing is asked and the outputs stay.
    EXPECT_EQ(util().AskFind(nullptr, &text, &caseFlag, &whole), 0);
    EXPECT_EQ(text, "kept");
    bool ok = false;
    util().SetFindDialogRunner([&](UiWindow *, FindAnswer &a) {
        a = {"USM", 1, 0};
        return ok;
    });
    EXPECT_EQ(util().AskFind(nullptr, &text, &caseFlag, &whole), 0); // cancelled
    EXPECT_EQ(caseFlag, 7);
    ok = true;
    EXPECT_EQ(util().AskFind(nullptr, &text, &caseFlag, &whole), 1);
    EXPECT_EQ(text, "USM");
    EXPECT_EQ(caseFlag, 1);
    EXPECT_EQ(whole, 0);
}

} // namespace
