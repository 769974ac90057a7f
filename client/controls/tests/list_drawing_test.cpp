// How the list paints and measures its rows, read back from the recording painter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/tests/list_support.h"
#include "client/core/settings.h"
#include "client/text/fonts.h"

namespace {

struct Drawn {
    std::vector<std::string> texts;
    std::vector<int> tops;
    int lines = 0;  // marker lines
    int height = 0;
};

// Draws the text at the origin and gathers the recorded operations into lines; entry i of texts is
// the line painted at tops[i].
Drawn Draw(AListBox &l, const std::string &text, int width) {
    UiPainter p;
    Drawn d;
    d.height = l.DrawSegmentText(p, width, "01", text.c_str(), int(text.size()), 0, 0, 0, true);
    for (const auto &op : p.Ops()) {
        if (op.what == "text") {
            // A piece at the same top as the one before continues that line, so it is appended; a
            // new top starts the next entry.
            if (!d.tops.empty() && d.tops.back() == op.rect.top) d.texts.back() += op.text;
            else {
                d.texts.push_back(op.text);
                d.tops.push_back(op.rect.top);
            }
        }
        if (op.what == "line") ++d.lines;
    }
    return d;
}

// The painter's fixed metrics without a font table: Courier 16, 8 pixels a character below
// U+0080 and 16 above U+024F, lines 20 high.
TEST_F(ListTest, TextWrapsBreaksAndStops) {
    AListBox &plain = MakeList();
    // At 8 pixels a character, 60 holds the 7 characters of "aaa bbb" (56) but not the blank after
    // them (64), and that blank is dropped at the wrap. A width of 40 is filled exactly by 5
    // characters. The two signs of a forced break stay in the line as two blanks.
    struct Case {
        const char *what, *text;
        int width;
        std::vector<std::string> lines;
        int height;
    } cases[] = {
        {"wrap at the last blank", "aaa bbb ccc", 60, {"aaa bbb", "ccc"}, 40},
        {"word longer than the cell", "abcdefghij", 40, {"abcde", "fghij"}, 40},
        {"forced break", "A##B", 200, {"A  ", "B"}, 40},
        {"fits", "short", 200, {"short"}, 20},
    };
    for (const Case &c : cases) {
        Drawn d = Draw(plain, c.text, c.width);
        EXPECT_EQ(d.texts, c.lines) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        EXPECT_EQ(d.lines, 0) << c.what;
    }
    std::string tall;
    for (int i = 0; i < 30; ++i) tall += "abcd ";
    // Without the three-line limit the 235-pixel rule ends the cell with the marker.
    Drawn d = Draw(plain, tall, 40);
    // Each "abcd " fills the 40 pixels, so the whole text would take 30 lines. Eleven end at 220;
    // a twelfth would end at 240, past 235, and the marker's 20 pixels take its place.
    EXPECT_EQ(d.texts.size(), 11u);
    EXPECT_EQ(d.lines, 3);
    EXPECT_EQ(d.height, 11 * 20 + 20);

    // MakeList replaces the fixture's list, so plain refers to a destroyed object from here on.
    AListBox &three = MakeList(true);
    d = Draw(three, tall, 40);
    EXPECT_EQ(d.texts.size(), 3u);
    EXPECT_EQ(d.height, 60);
    EXPECT_EQ(d.lines, 0);
}

TEST_F(ListTest, RowsMeasureTheirTallestColumn) {
    std::string tall;
    // The 150 characters give a segment length of 13 + 150 = 163, which is why the row below puts
    // a 0 in front to fill the four digits.
    for (int i = 0; i < 30; ++i) tall += "abcd ";
    AListBox &l = MakeList(false, true, {0, 0, 100, 300});
    // Two columns of 50 pixels, 40 for text: the marker row is 20 pixels taller than its text.
    l.AddLine("002L0018050L01C01short" + std::string("0") + std::to_string(13 + tall.size()) + "050L01C01" + tall);
    // The second column sets the height: 11 lines of "abcd " (220) plus the marker's 20, while
    // "short" fits one line of 20.
    EXPECT_EQ(l.ItemHeight(0), 240);
    l.AddLine("002L0014000L01C01" + std::string("x") + "0015100L01C01ab");
    EXPECT_EQ(l.ItemHeight(1), 20);  // the hidden segment is not measured
    l.Move({0, 0, 50, 300});         // narrower: measured again
    EXPECT_EQ(l.ItemHeight(1), 20);
    EXPECT_EQ(l.ItemHeight(0), l.MeasureRow(0, 50));
}

struct StateCase {
    const char *what;
    bool marked, selected;
    uint32_t background, first_text, second_text;
};

// Settings give colours as red, green, blue, while the painter holds red in the lowest byte, so
// 255,000,000 comes back as 0x0000FF. The segment's own colour shows only in the plain state; a
// mark or a selection turns both texts white.
TEST_F(ListTest, RowColoursFollowTheRowsState) {
    WriteCommonSetting("TextListBox", "ColorC07", "255,000,000");
    WriteCommonSetting("TextListBox", "ColorC08", "255,0,0");  // not 11 characters: black
    AListBox &l = MakeList();
    l.AddLine("002L0014050L01C07A0014050L01C08B");
    const StateCase cases[] = {
        {"plain", false, false, 0xFFFFFF, 0x0000FF, 0x000000},
        {"selected", false, true, 0x800000, 0xFFFFFF, 0xFFFFFF},
        {"marked", true, false, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF},
        {"marked and selected", true, true, 0xC00000, 0xFFFFFF, 0xFFFFFF},
    };
    for (const StateCase &c : cases) {
        l.SetLineFlag(0, c.marked ? 1 : 0);
        UiPainter p;
        l.DrawRow(p, {0, 0, 400, 20}, 0, c.selected);
        std::vector<uint32_t> texts;
        ASSERT_FALSE(p.Ops().empty());
        EXPECT_EQ(p.Ops()[0].what, "fill") << c.what;
        EXPECT_EQ(p.Ops()[0].colour, c.background) << c.what;
        for (const auto &op : p.Ops())
            if (op.what == "text") {
                texts.push_back(op.colour);
                // Text is painted opaque, so its background must equal the row's fill or each run
                // would stand out as a patch.
                EXPECT_TRUE(op.opaque && op.background == c.background) << c.what;
            }
        EXPECT_EQ(texts, (std::vector<uint32_t>{c.first_text, c.second_text})) << c.what;
    }
    // Disabled: the secondary background, grey text, no selection colours.
    l.SetLineFlag(0, 0);
    l.EnableWindow(false);
    UiPainter p;
    l.DrawRow(p, {0, 0, 400, 20}, 0, true);
    EXPECT_EQ(p.Ops()[0].colour, 0xFFCC99u);
    for (const auto &op : p.Ops())
        if (op.what == "text") {
            EXPECT_EQ(op.colour, 0x808080u);
        }
}

TEST_F(ListTest, TheSelectedCellIsFramedAndItsTextHighlighted) {
    WriteCommonSetting("TextListBox", "CopyFromList", "Y");
    AListBox &l = MakeList();
    l.AddLine("002L0014050L01C01A0014050L01C01B");
    app->SetFocus(&l);
    l.SetSelection(0);
    app->Send(&l, UI_LBUTTONDOWN, 0, MakePointParam(300, 5));
    // The two columns share 400 pixels, 200 each, so a click at x 300 falls in the second, index
    // 1.
    ASSERT_EQ(l.SelectedCellColumn(), 1);
    UiPainter p;
    l.DrawRow(p, {0, 0, 400, 24}, 0, true);
    ASSERT_EQ(p.Ops()[0].what, "frame");
    EXPECT_EQ(p.Ops()[0].colour, 0x800000u);    // the pen: FocusBgColor
    EXPECT_EQ(p.Ops()[0].background, 0xFFFFFFu);  // filled with the row colour
    EXPECT_EQ(p.Ops()[0].pen_width, 2);
    std::vector<std::pair<uint32_t, uint32_t>> texts;
    for (const auto &op : p.Ops())
        if (op.what == "text") texts.push_back({op.colour, op.background});
    // Though the row is drawn as selected, only the chosen cell takes the highlight; the first
    // column keeps the plain colours.
    EXPECT_EQ(texts, (std::vector<std::pair<uint32_t, uint32_t>>{{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x800000}}));
}

TEST_F(ListTest, RightToLeftTextIsRightAlignedInVisualOrder) {
    AListBox &l = MakeList();
    std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
    UiPainter p;
    l.DrawSegmentText(p, 200, "01", hebrew.c_str(), int(hebrew.size()), 0, 10, 0, true);
    std::vector<const UiPainter::Op *> texts;
    for (const auto &op : p.Ops())
        if (op.what == "text") texts.push_back(&op);
    ASSERT_EQ(texts.size(), 1u);  // one run, one call
    // Each Hebrew letter is 16 pixels wide, so four take 64 and the run starts at 10 + 200 - 64 =
    // 146, ending at the cell's right edge.
    EXPECT_EQ(texts[0]->rect.left, 10 + 200 - 4 * 16);
    // The same letters back to front: the painter gets them from left to right, so the word's last
    // letter comes first.
    EXPECT_EQ(texts[0]->text, "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9");
}

TEST_F(ListTest, TextIsDrawnInRunsOfOneFont) {
    InstallShippedFiles();
    FontTable fonts;
    SetCurrentFontTable(&fonts);
    AListBox &l = MakeList();
    l.AddLine(OneSegment("ab cd \xD8\xA8\xD8\xA8"));  // Latin, then two Arabic letters
    UiPainter p;
    l.DrawRow(p, {0, 0, 400, 30}, 0, false);
    std::vector<std::string> runs;
    for (const auto &op : p.Ops())
        if (op.what == "text") runs.push_back(op.text);
    // The table is a local object, so it is withdrawn before ASSERT_EQ, which leaves the test at
    // once on failure and would let the pointer outlive it.
    SetCurrentFontTable(nullptr);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], "ab cd ");
}

void WriteBitmap(const std::string &path) {
    // 3 by 2 pixels, 24 bits: rows of 9 bytes padded to 12.
    std::vector<uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0,
                              0, 0, 1, 0, 24, 0};
    f.resize(54, 0);
    f.resize(54 + 24, 0x7F);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(f.data()), std::streamsize(f.size()));
}

TEST_F(ListTest, BitmapSegmentsLoadOncePerName) {
    InstallShippedFiles();
    std::filesystem::create_directories(root + "/install/vembacom/bmp");
    WriteBitmap(root + "/install/vembacom/bmp/mark.bmp");
    AListBox &l = MakeList();
    // The word bitmap takes the six places of the attribute, so the length is 4 + 3 + 6 + 8 = 21
    // for mark.bmp.
    l.AddLine("002L0021010bitmapmark.bmp0014090L01C01x");
    EXPECT_EQ(l.ItemHeight(0), 20);
    l.AddLine("001L0021100bitmapmark.bmp");
    EXPECT_EQ(l.ItemHeight(1), 2);  // the picture's height
    UiPainter p;
    l.DrawRow(p, {0, 0, 400, 20}, 1, false);
    bool image = false;
    // The picture goes 5 pixels in from the left edge at its own size, not stretched to the
    // column.
    for (const auto &op : p.Ops())
        if (op.what == "image") image = op.rect.left == 5 && op.rect.Width() == 3 && op.rect.Height() == 2;
    EXPECT_TRUE(image);
    // Names that are not plain file names load nothing and show nothing.
    for (const char *name : {"../mark.bmp", "sub/mark.bmp", "a\\b.bmp", "..", "bad\x01.bmp", ""})
        EXPECT_EQ(l.GetBitmap(name), nullptr) << name;
    // A missing file is reported once, and keeps height 1 for its column.
    driver->ExpectBox("gone.bmp cannot be opened", IDOK);
    l.AddLine("001L0021100bitmapgone.bmp");
    EXPECT_EQ(l.ItemHeight(2), 1);
    UiPainter again;
    l.DrawRow(again, {0, 0, 400, 20}, 2, false);
    l.MeasureRow(2, 400);
    // Drawing and measuring need the missing picture again; a single box shows that the failed
    // load is remembered.
    EXPECT_EQ(driver->Boxes().size(), 1u);
}

}  // namespace
