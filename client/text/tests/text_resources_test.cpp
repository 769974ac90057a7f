// TextResources over a tree of program and common copies in two languages: which copy wins,
// the fallbacks of captions, the conversions check, the notices of missing files and ids, the
// cache limit and the code page of the definition files.
#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/text/tests/text_support.h"
#include "client/text/text_resources.h"

namespace {

// Fixture with an English program copy and common copy of window.dat that overlap in part, and a
// German program copy without a common one.
class TextFiles : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The doubled backslash puts a backslash and an "n" into the file, which the lookup turns
        // into a line break. "Dlg.Title" is there twice to show which entry of a repeated id is
        // kept.
        tree->Program("eng", "window.dat",
                      IdLine("Dlg.Title", "Program title") + IdLine("Dlg.btn.ok", "") +
                          IdLine("Dlg.Empty", "") + IdLine("Dlg.Two", "%s\\n%s") +
                          IdLine("Dlg.Title", "second entry of the id"));
        // The last two lines must not become entries: one starts with "!", the other with a blank.
        tree->Common("eng", "window.dat",
                     IdLine("Dlg.Title", "Common title") + IdLine("global.btn.ok", "OK") +
                         IdLine("global.Empty", "Global") + IdLine("Other.Name", "Common only") +
                         "! a comment\n" + " a line that starts with a blank\n\n");
        tree->Program("ger", "window.dat", IdLine("Dlg.Title", "Programmtitel"));
    }
};

TEST_F(TextFiles, ProgramCopyWinsAndCaptionsFallBack) {
    TextResources t;
    // The code is kept in lower case because it is also the folder name in the path of the
    // definition files.
    EXPECT_EQ(t.Language(), "eng");
    EXPECT_EQ(t.GetWindowText("Dlg", "Title", ""), "Program title");
    EXPECT_EQ(t.GetWindowText("Other", "Name", ""), "Common only");
    // An empty control text falls back to "global"; an empty window text stays empty.
    EXPECT_EQ(t.GetControlText("Dlg", "btn", "ok", ""), "OK");
    EXPECT_EQ(t.GetWindowText("Dlg", "Empty", ""), "");
    // "Nowhere.Empty" is in neither copy, so "global.Empty" is tried next and found in the common
    // one.
    EXPECT_EQ(t.GetWindowText("Nowhere", "Empty", ""), "Global");
    // When the global id is missing too, the notice names the id that was asked for and not the
    // global one.
    EXPECT_EQ(t.GetControlText("Dlg", "btn", "none", ""),
              "Unable to Find Id Dlg.btn.none in File: window.dat");
    // The type check sees two conversions on either side of the line break, and the break comes
    // back as CR and LF.
    EXPECT_EQ(t.GetWindowText("Dlg", "Two", "s s"), "%s\r\n%s");
    // A mismatch replaces the text but counts as found, so no global text is tried after it.
    EXPECT_EQ(t.GetWindowText("Dlg", "Two", "s"),
              "Format of message: Dlg.Two in File: window.dat, Inconsistent with: \"s\"");

    // A change of language drops the files cached in the old one.
    EXPECT_TRUE(t.SetLanguage("ger"));
    // The cache key carries no language, so an English window.dat left in the cache would answer
    // here.
    EXPECT_EQ(t.GetWindowText("Dlg", "Title", ""), "Programmtitel");

    TextResources german;
    EXPECT_TRUE(german.SetLanguage("GER"));
    // "GER" was stored as "ger", so the second call changes nothing and returns false.
    EXPECT_FALSE(german.SetLanguage("ger"));
    EXPECT_EQ(german.GetWindowText("Dlg", "Title", ""), "Programmtitel");
    int status = 0;
    // The program copy lacks the id (-2), then the common copy cannot be opened (-1); the status
    // of the last attempt is the one reported.
    german.GetText("Other.Name", "window.dat", "", &status);
    EXPECT_EQ(status, -1);  // no common copy in German
}

TEST_F(TextFiles, LookupStatusesAndCacheKeys) {
    TextResources t;
    // The start value is none of the statuses, so a status left unwritten would be noticed.
    int status = 9;
    // With common set, Lookup reads that copy alone and passes over "Program title".
    EXPECT_EQ(t.Lookup("Dlg.Title", "window.dat", &status, true), "Common title");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(t.Lookup("Dlg.Nope", "window.dat", &status, false),
              "Unable to Find Id Dlg.Nope in File: window.dat");
    EXPECT_EQ(status, -2);
    EXPECT_EQ(t.Lookup("x", "absent.dat", &status, false), "Unable to open file: absent.dat");
    EXPECT_EQ(status, -1);
    // FindFile does not load anything. The two copies are in the cache because of the lookups
    // above.
    ASSERT_NE(t.FindFile("window.dat", true), nullptr);
    // The prefix keeps the two copies of the same file name apart in the cache.
    EXPECT_EQ(t.FindFile("window.dat", true)->key, "COM_window.dat");
    EXPECT_EQ(t.FindFile("window.dat", false)->entries.size(), 4u);  // the first "Dlg.Title" only
}

TEST_F(TextFiles, TheThirtyFirstFileIsNotLoaded) {
    // The files are f0.dat to f30.dat, one more than the cache takes.
    for (int i = 0; i < 31; ++i) tree->Program("eng", "f" + std::to_string(i) + ".dat", IdLine("id", "t"));
    TextResources t;
    int status = 0;
    // Lookup with common false takes one place for each file, so f0.dat to f29.dat fill the 30
    // places.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(t.Lookup("id", "f" + std::to_string(i) + ".dat", &status, false), "t");
        EXPECT_EQ(status, 1);
    }
    // The file exists, so status 0 tells a full cache from a file that cannot be opened (-1).
    EXPECT_EQ(t.Lookup("id", "f30.dat", &status, false), "Unable to load file: f30.dat");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t.LoadFile("f3.dat", false), 1);  // a cached file still answers
}

// FormatMatches is static and reads no files, so this test does without the fixture and its tree.
TEST(TextFormatMatches, Conversions) {
    // The text is what a definition file would hold, and the types are what a caller would pass.
    // The last case has eleven on both sides, so it is refused for the number alone.
    struct Case {
        const char *text, *types;
        bool matches;
    } cases[] = {
        {"%s\\n%s", "s s", true},
        {"%s\\n%s", "s", false},
        {"a \\%s b", "", true},          // a backslash before "%": no conversion
        {"%d of %s", "d s", true},
        {"%ld items", "l", true},         // the word is a prefix of the conversion
        {"%d items", "s", false},
        {"100%", "", true},               // a "%" at the end is none
        {"no conversion", "  ", true},
        {"%s%s%s%s%s%s%s%s%s%s%s", "s s s s s s s s s s s", false},  // more than 10
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextResources::FormatMatches(c.text, c.types), c.matches) << c.text << " / " << c.types;
}

TEST_F(TextFiles, DefinitionFilesAreReadInTheirCodePage) {
    // The bytes EA and E9 are the CP1252 codes of the two accented letters. Each becomes two bytes
    // in UTF-8.
    tree->Program("eng", "statusbr.dat", IdLine("STANDARD_MESSAGE", "Pr\xEAt caf\xE9"));
    {
        // The block ends this object's life. Its cache holds text that is already converted, so a
        // later code page needs a new object.
        TextResources t;
        EXPECT_EQ(t.GetStandardMessage(), "Pr\xC3\xAAt caf\xC3\xA9");  // CP1252 by default
    }
    tree->Write("data/vembacom/tab/vembacom.ini", "[Main]\nDefinitionCodePage = UTF-8\n");
    tree->Program("eng", "statusbr.dat", IdLine("STANDARD_MESSAGE", "caf\xC3\xA9"));
    TextResources t;
    EXPECT_EQ(t.GetStandardMessage(), "caf\xC3\xA9");
    tree->Write("data/vembacom/tab/vembacom.ini", "[Main]\nDefinitionCodePage = ISO-8859-8\n");
    // The value is 28590 plus the part number 8. The setting is read again on each call, so the
    // rewritten file counts at once.
    EXPECT_EQ(DefinitionCodePage(), 28598);
    tree->Write("data/vembacom/tab/vembacom.ini", "[Main]\nDefinitionCodePage = nonsense\n");
    // The name has no leading digits, so its number is 0 and the default is returned.
    EXPECT_EQ(DefinitionCodePage(), 1252);
}

TEST_F(TextFiles, ReadLinesIntoHandsEachLineWithANewline) {
    // One line ends in CR LF and the other in LF; the sink gets both with LF alone.
    tree->Write("lines.txt", "one\r\ntwo\n");
    TextResources t;
    std::string got;
    EXPECT_TRUE(t.ReadLinesInto(tree->Path("lines.txt"), [&](const std::string &l) { got += l; }, nullptr));
    EXPECT_EQ(got, "one\ntwo\n");
    // The failed open below reports through this message, so it has to be in message.dat first.
    tree->Common("eng", "message.dat",
                 MessageLine("SaveDefCanNotOpenFile", "Save", "O", ' ', 'W', "Cannot open %s"));
    driver->ExpectBox("Cannot open " + tree->Path("none.txt"), IDOK);
    // The sink may be null here since no line is ever read.
    EXPECT_FALSE(t.ReadLinesInto(tree->Path("none.txt"), nullptr, nullptr));
}

}  // namespace
