// LanguageTable, FontTable and DcObjectStack over conv_lng.dat, font.ini and spacer.ini of the
// common folder.
#include <gtest/gtest.h>

#include "client/text/fonts.h"
#include "client/text/tests/text_support.h"

namespace {

class TextFonts : public TextTest {};

TEST_F(TextFonts, LanguagesAndTheirDirections) {
    // The comment line and the line that is too short are skipped, which leaves three languages.
    tree->Write("install/vembacom/tab/conv_lng.dat",
                "! code, direction, name\nENG L English\nARA R Arabic\nXYZ X Other\nshort\n");
    LanguageTable t;
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Code(), "ENG");
    EXPECT_EQ(t.Direction(), 'L');
    EXPECT_EQ(t.Select(1), 1);
    EXPECT_EQ(t.Code(), "ARA");
    EXPECT_EQ(t.Name(), "Arabic");
    EXPECT_EQ(t.Direction(), 'R');
    int x = 0, y = 0;
    // For a language read from right to left the popup starts at the rectangle's left edge; the
    // last popup test has the left-to-right case.
    t.GetPopupOrigin({10, 20, 110, 220}, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(t.Select(2), 1);
    EXPECT_EQ(t.Direction(), 'L');  // "X" is left to right
    // A refused index leaves the selection where it was, at XYZ.
    EXPECT_EQ(t.Select(3), 0);       // the count
    EXPECT_EQ(t.Code(), "XYZ");

    // The data root's copy wins; beyond ten lines nothing is taken.
    std::string many;
    // Twelve lines, L10 to L21, of which the tenth and last one taken is L19. Loading also puts
    // the selection back from 2 to 0.
    for (int i = 0; i < 12; ++i) many += "L" + std::to_string(10 + i) + " L Language " + std::to_string(i) + "\n";
    tree->Write("data/vembacom/tab/conv_lng.dat", many);
    t.Load();
    EXPECT_EQ(t.Count(), 10);
    EXPECT_EQ(t.CodeAt(9), "L19");
    EXPECT_EQ(t.CurrentIndex(), 0);
}

// The table is never empty: with no file to read it holds one built-in entry, so Code() and
// Direction() have something to answer.
TEST_F(TextFonts, WithoutAFileEnglishStands) {
    LanguageTable t;
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Code(), "ENG");
    EXPECT_EQ(t.Name(), "English");
    EXPECT_EQ(t.Direction(), 'L');
}

TEST_F(TextFonts, RowsMatchKeyAndCharacter) {
    // Three rows are usable. A bad height or character set name does not cost a row its place, but
    // a comment or a line that is too short does.
    tree->Write("install/vembacom/tab/font.ini",
                FontLine("ListBox####", "0000", "05FF", "Latin Face", "YNN", "12", "ANSI_CHARSET") +
                    FontLine("ListBox####", "0600", "06FF", "Arabic Face", "NYY", "14", "ARABIC_CHARSET") +
                    FontLine("WindowControls", "0000", "FFFF", "Sans", "NNN", "xx", "NO_SUCH") +
                    "! a comment\n" + "too short\n");
    tree->Write("install/vembacom/tab/spacer.ini", "25CC 0300 036F\n! none\n0020 0591 05C7\n");
    FontTable t;
    // Copied to the data root at the first load.
    EXPECT_TRUE(tree->Has("data/vembacom/tab/font.ini"));
    EXPECT_TRUE(tree->Has("data/vembacom/tab/spacer.ini"));
    ASSERT_EQ(t.Rows().size(), 3u);
    FontSpec f;
    // Key and character must both match: "ListBox" with "Main" fits "ListBox####" in two rows, and
    // the character's range decides between them. 'a' is below 05FF and takes the first, 0x0628
    // lies in 0600 to 06FF and takes the second.
    t.FindFont(&f, "ListBox", "Main", 'a', 0);
    EXPECT_EQ(f.face, "Latin Face");
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.height, 12);
    EXPECT_EQ(f.charset, 0);
    t.FindFont(&f, "ListBox", "Main", 0x0628, 0);
    EXPECT_EQ(f.face, "Arabic Face");
    EXPECT_TRUE(f.italic && f.underline && !f.bold);
    EXPECT_EQ(f.charset, 178);
    // "Longer" has six characters, so no row matches and the built-in Courier is the answer.
    t.FindFont(&f, "ListBox", "Longer", 'a', 2);  // "####" takes exactly four characters
    EXPECT_EQ(f.face, "Courier");
    EXPECT_EQ(f.height, 32);
    t.FindFont(&f, "WindowControls", "", 0, 0);
    EXPECT_EQ(f.height, 0);   // a faulty number reads 0
    EXPECT_EQ(f.charset, 1);  // an unknown name the default set
    // MatchKey answers like strcmp: 0 is a match, 1 is none.
    EXPECT_EQ(FontTable::MatchKey("ListBoxABCD", "ListBox####"), 0);
    EXPECT_EQ(FontTable::MatchKey("ListBoxABC", "ListBox####"), 1);

    SpacerEntry s;
    // A spacer line gives the spacer first, then the range it serves: 0301 lies in 0300 to 036F. A
    // character outside the ranges gets 0.
    t.FindSpacer(&s, 0x0301);
    EXPECT_EQ(s.spacer, 0x25CC);
    t.FindSpacer(&s, 0x05B0);
    EXPECT_EQ(s.spacer, 0x20);
    t.FindSpacer(&s, 'a');
    EXPECT_EQ(s.spacer, 0);

    // Reload reads the installation root only, once.
    tree->Write("data/vembacom/tab/font.ini", "");
    EXPECT_FALSE(t.InstallationOnly());
    t.Reload();
    EXPECT_TRUE(t.InstallationOnly());
    EXPECT_EQ(t.Rows().size(), 3u);
}

TEST_F(TextFonts, RowsBeyondAThousandAreIgnored) {
    std::string rows;
    // Keys run from K0 to K1001; the first thousand are kept, so the last one is K999.
    for (int i = 0; i < 1002; ++i)
        rows += FontLine("K" + std::to_string(i), "0000", "FFFF", "Face", "NNN", "10", "ANSI_CHARSET");
    tree->Write("install/vembacom/tab/font.ini", rows);
    FontTable t(1);
    EXPECT_EQ(t.Rows().size(), 1000u);
    EXPECT_EQ(t.Rows().back().key, "K999");
    EXPECT_FALSE(tree->Has("data/vembacom/tab/font.ini"));  // installation only: no copy
}

TEST_F(TextFonts, PopupsOpenOnTheSideTheLanguageReadsFrom) {
    UiWindow frame(UiKind::Frame);
    ASSERT_TRUE(frame.Create(nullptr, 1, {100, 50, 600, 450}));
    UiWindow *button = frame.AddChild(UiKind::Button, 2, {10, 20, 90, 40});
    LanguageTable t;
    int x = 0, y = 0;
    // From left to right the popup starts at the button's right edge, in screen coordinates: 100 +
    // 90 = 190 across and 50 + 20 = 70 down.
    t.GetPopupOrigin(*button, &x, &y);
    EXPECT_EQ(x, 190);
    EXPECT_EQ(y, 70);
}

TEST_F(TextFonts, OneFontMadePerLevelAndTheOldOneBack) {
    tree->Write("install/vembacom/tab/font.ini",
                FontLine("TextBar", "0000", "05FF", "Latin", "NNN", "10", "ANSI_CHARSET") +
                    FontLine("TextBar", "0600", "06FF", "Arabic", "NNN", "10", "ARABIC_CHARSET"));
    FontTable table;
    SetCurrentFontTable(&table);
    UiPainter painter;
    const std::string before = painter.Font().face;
    DcObjectStack stack;
    ASSERT_TRUE(stack.Push());
    stack.SelectFont(&painter, "TextBar", "", 'a', 0);
    // 'b' falls in the same row as 'a', so the level's font is used again and the count stays at
    // 1.
    stack.SelectFont(&painter, "TextBar", "", 'b', 0);
    EXPECT_EQ(stack.FontsCreated(), 1);
    EXPECT_EQ(painter.Font().face, "Latin");
    stack.SelectBrush(&painter, 0x00FF00);
    ASSERT_TRUE(stack.Push());
    stack.SelectFont(&painter, "TextBar", "", 0x0628, 0);
    EXPECT_EQ(painter.Font().face, "Arabic");
    EXPECT_EQ(stack.FontsCreated(), 2);
    // Each Pop brings back the font that was selected when its level was opened: first the outer
    // level's Latin, then the painter's own.
    stack.Pop(&painter);
    EXPECT_EQ(painter.Font().face, "Latin");
    stack.Pop(&painter);
    EXPECT_EQ(painter.Font().face, before);
    EXPECT_EQ(stack.Levels(), 0);
}

}  // namespace
