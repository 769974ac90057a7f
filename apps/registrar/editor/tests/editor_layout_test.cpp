// The editor's layout, drawing, caret and hit testing on the fixed-advance back end: golden row
// dumps (cells "left-right:column", the end cell last), the hit tests and caret shapes, and
// which cells a drawing touches.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "apps/registrar/editor/tests/editor_support.h"
#include "client/core/settings.h"
#include "client/ui/helpers.h"

namespace {

// 20 text cells (180 pixels) and 4 rows without the description column.
constexpr int kWidth = (15 + 20) * 9;
// Four rows of 16 pixels. The width above leaves the text at column 10, pixel 90, with 180 pixels
// for 20 cells of 9, and the pixel values in the tests below are counted from these numbers.
constexpr int kHeight = 4 * 16;

// Switches the description column off before each test, which puts the text at column 10. Tests
// that want descriptions write the setting again before they open an editor.
class EditorLayout : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        WriteProgramSetting("Editor", "DisplayTagInfo", "N");
    }
};

TEST_F(EditorLayout, GoldenRows) {
    struct Case {
        const char *name;
        std::u16string line;
        int width;
        // One output line per screen row: the head, the text in visual order, then the cells.
        // "9-18:8" is the cell from pixel 9 to 18, counted from the text's left edge, showing line
        // column 8. The last entry is the rest of the row after the text.
        const char *rows;
    };
    const std::u16string zeroWidth(300, u'\x200B');
    // In the first case "aaaa bbbb cccc ddddd" would fill the 20 cells exactly, but the break
    // still falls after the last blank, at column 21. The first row's end cell repeats that
    // column, while the last row's end cell names 32, the line's length. In the Arabic case four
    // letters of 8 pixels start at 180 - 32 = 148.
    const Case cases[] = {
        {"wraps after the last blank that fits", U16("L245  aaaaa bbbb cccc ddddd eeee"), kWidth,
         "L245  a|aaaa bbbb cccc |0-9:7 9-18:8 18-27:9 27-36:10 36-45:11 45-54:12 54-63:13 "
         "63-72:14 72-81:15 81-90:16 90-99:17 99-108:18 108-117:19 117-126:20 126-135:21 "
         "135-180:21\n"
         "L2  2 2|ddddd eeee|0-9:22 9-18:23 18-27:24 27-36:25 36-45:26 45-54:27 54-63:28 "
         "63-72:29 72-81:30 81-90:31 90-180:32\n"},
        {"a word longer than the text is cut", U16("L245  a" + std::string(25, 'x')), kWidth,
         "L245  a|xxxxxxxxxxxxxxxxxxxx|0-9:7 9-18:8 18-27:9 27-36:10 36-45:11 45-54:12 "
         "54-63:13 63-72:14 72-81:15 81-90:16 90-99:17 99-108:18 108-117:19 117-126:20 "
         "126-135:21 135-144:22 144-153:23 153-162:24 162-171:25 171-180:26 180-180:26\n"
         "L2  2 2|xxxxx|0-9:27 9-18:28 18-27:29 27-36:30 36-45:31 45-180:32\n"},
        {"an empty text is one row of its end cell", U16("L500  a"), kWidth,
         "L500  a||0-180:7\n"},
        {"script H: right-aligned, the end cell at the left", U16("H245  aשלום"), kWidth,
         "H245  a|םולש|144-153:10 153-162:9 162-171:8 171-180:7 0-144:11\n"},
        {"Arabic letters advance without the extra pixel", U16("A245  aسلام"), kWidth,
         "A245  a|ﻡﺎﻠﺳ|148-156:10 156-164:9 164-172:8 172-180:7 0-148:11\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Open({c.line}, c.width, kHeight);
        EXPECT_EQ(DumpRows(e, e.RowsOfLine(0)), c.rows);
    }
}

TEST_F(EditorLayout, VisualOrderAgreesWithTheFribidiTool) {
    // The expected order comes from an independent program, so the test is skipped, not failed, on
    // a machine without it.
    if (!HaveTool("fribidi")) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
    struct Case {
        char script;
        std::string text;
    } cases[] = {
        {'H', "abc שלום 123 עולם"},
        {'L', "abc שלום 123 עולם"},
        {'H', "שלום (עולם) 2024-01-05"},
        {'L', "Title: שלום, world"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string line = U16(std::string(1, c.script) + "500  a" + c.text);
        // The script letter alone sets the line's base direction, and the same text is tried under
        // both. Sixty text cells keep it on one row, since a wrapped line would be reordered row
        // by row and could not be compared with the tool's single line.
        RecordEditor &e = Open({line}, (15 + 60) * 9, kHeight);
        ASSERT_EQ(e.RowsOfLine(0), 1);
        const ScreenRow &row = e.CurrentRows()[0];
        std::string expected = RunTool(std::string("fribidi --nopad --nobreak ") +
                                           (c.script == 'H' ? "--rtl" : "--ltr"),
                                       c.text + "\n");
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        EXPECT_EQ(RecordUtf8(row.pieceText, 0), expected);
        // Each visual cell names the column of its character in the line.
        for (size_t k = 0; k < row.pieceText.size(); ++k) {
            // Goes from the visual cell back to the stored character through cellColumns. Brackets
            // in right-to-left text are drawn mirrored, so a stored ( may appear as ) and the
            // reverse; other characters must be identical.
            char16_t logical = line[size_t(row.cellColumns[k])];
            char16_t shown = row.pieceText[k];
            bool mirrored = (logical == u'(' && shown == u')') || (logical == u')' && shown == u'(');
            EXPECT_TRUE(logical == shown || mirrored) << k;
        }
    }
}

TEST_F(EditorLayout, ZeroWidthCharactersStayWithinTheRowArrays) {
    // 60 text cells: 540 pixels would take 540 characters of one pixel each.
    RecordEditor &e = Open({u"L245  a" + std::u16string(300, u'\x200B')}, (15 + 60) * 9, kHeight);
    ASSERT_EQ(e.RowsOfLine(0), 2);
    const ScreenRow &first = e.CurrentRows()[0];
    // Zero-width characters still take a cell one pixel wide, so pixels alone would not stop the
    // row before its arrays are full. The row closes at kRowChars, 292 characters, and the end
    // cell at index 292 spans pixels 292 to 540 and repeats the last column, 7 + 291.
    ASSERT_EQ(first.pieceText.size(), size_t(ScreenRow::kRowChars));
    EXPECT_EQ(first.cellRights[291], 292);
    EXPECT_EQ(first.cellLefts[292], 292);
    EXPECT_EQ(first.cellRights[292], 540);
    EXPECT_EQ(first.cellColumns[292], 7 + 291);
    EXPECT_EQ(DumpRow(e.CurrentRows()[1]).substr(0, 10), "L2  2 2|" + RecordUtf8(u"\x200B", 0).substr(0, 2));
    // The remaining 300 - 292 = 8 characters. The end cell at index 8 names the line's end, 7 +
    // 300 = 307.
    EXPECT_EQ(e.CurrentRows()[1].pieceText.size(), size_t(8));
    EXPECT_EQ(e.CurrentRows()[1].cellColumns[8], 307);
}

TEST_F(EditorLayout, ColumnsWithAndWithoutDescriptionAndInSplitMode) {
    struct Case {
        const char *name;
        const char *displayTagInfo;
        bool split;
        int tag, indicators, code, text, columns;
    };
    // The description takes 16 columns, which moves the tag from 1 to 17 and the text from 10 to
    // 26 and leaves 20 - 16 = 4 text columns. Split mode wins over the setting: the third case has
    // it on and still expects the layout of the first.
    const Case cases[] = {
        {"description off", "N", false, 1, 5, 8, 10, 20},
        {"description on", "Y", false, 17, 21, 24, 26, 4},
        {"split mode drops the description", "Y", true, 1, 5, 8, 10, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteProgramSetting("Editor", "DisplayTagInfo", c.displayTagInfo);
        settings->editorMode = c.split;
        RecordEditor &e = Open({U16("L245  aab"), U16("L" "\x01" "  " "\x01" " bcd")}, kWidth,
                               kHeight);
        EXPECT_EQ(e.TagColumn(), c.tag);
        EXPECT_EQ(e.IndicatorColumn(), c.indicators);
        EXPECT_EQ(e.SubfieldCodeColumn(), c.code);
        EXPECT_EQ(e.TextColumn(), c.text);
        EXPECT_EQ(e.windowColumns, c.columns);
        // A fresh paint: the tag, indicators and code of the first line underlined at their
        // cells, the continuation line's code only, and the text at the text column.
        app->Paint(&e.Canvas());
        // Each drawn piece becomes "column:row:text" in cells, so the list can be searched without
        // regard to drawing order. Blanks are left out because they also clear cells.
        std::vector<std::string> drawn;
        for (const UiPainter::Op &op : TextOps())
            if (op.text != " ")
                drawn.push_back(std::to_string(op.rect.left / 9) + ":" + std::to_string(op.rect.top / 16) +
                                ":" + op.text);
        const std::string t = std::to_string(c.tag), i = std::to_string(c.indicators),
                          s = std::to_string(c.code), x = std::to_string(c.text);
        std::vector<std::string> expected = {
            t + ":0:2", std::to_string(c.tag + 1) + ":0:4", std::to_string(c.tag + 2) + ":0:5",
            s + ":0:a", s + ":1:b", x + ":0:a", std::to_string(c.text + 1) + ":0:b",
            x + ":1:c", std::to_string(c.text + 1) + ":1:d"};
        for (const std::string &want : expected)
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), want), drawn.end()) << want;
        (void)i;
    }
    // The last case leaves split mode on in the settings; this switches it off again.
    settings->editorMode = false;
}

// The field descriptions keep to their 15 cells left of the tag: a longer one is cut there
// with an ellipsis, a shorter one drawn whole; each is clipped to its row and starts at its top
// (the description font is taller than a row).
TEST_F(EditorLayout, DescriptionsStayInTheirCellsAndRows) {
    // The description follows the 32 fixed columns. The line is padded to that width first, so a
    // tag of any length leaves the description in its place.
    auto codes = [](const std::string &tag, const std::string &description) {
        std::string line(32, ' ');
        line.replace(0, tag.size(), tag);
        line[30] = 'L';
        return line + description + "\n";
    };
    WriteTab("L-BIB", "codes.ENG",
             codes("LDR", "Leader") + codes("003", "Control number identifier") +
                 codes("245", "Title statement, added entry, no nonfiling characters"));
    LoadLibrary("L-BIB");
    WriteProgramSetting("Editor", "DisplayTagInfo", "Y");
    RecordEditor &e = Open({U16("LLDR   00366nam"), U16("L003   DLC"), U16("L245  aHow to program")},
                           (31 + 20) * 9, kHeight);
    doc->libraryCode = "L-BIB";
    app->Paint(&e.Canvas());
    // The description area in pixels, both ends derived from the editor's own columns. The
    // assertion after it makes sure the area ends before the tag, or the filter below would pick
    // up tag characters as description.
    const int left = e.InfoColumn() * e.cellWidth, right = left + RecordEditor::kDescriptionCells * e.cellWidth;
    ASSERT_LE(right, e.TagColumn() * e.cellWidth);
    std::map<int, std::string> shown;  // row -> description drawn
    for (const UiPainter::Op &op : TextOps()) {
        // Keeps drawings that begin inside the area. Where one ends is tested further down, so a
        // description running into the tag is caught and not filtered away.
        if (op.rect.left < left || op.rect.left >= right) continue;
        const int row = op.rect.top / e.cellHeight;
        SCOPED_TRACE(op.text);
        EXPECT_TRUE(op.clipped);
        EXPECT_GE(op.clip.left, left);
        EXPECT_LE(op.clip.right, right);
        EXPECT_EQ(op.clip.top, row * e.cellHeight);
        EXPECT_EQ(op.clip.bottom, (row + 1) * e.cellHeight);
        EXPECT_EQ(op.rect.top, row * e.cellHeight);
        EXPECT_LE(op.rect.left + PainterOf(e.Canvas()).TextWidth(op.text), right);
        // Appends, because a description may be drawn in more than one piece.
        shown[row] += op.text;
    }
    EXPECT_EQ(shown[0], "Leader");
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        // Guards the next line: with fewer than three bytes the unsigned subtraction would wrap
        // round and substr would throw. The three bytes compared are the ellipsis character in
        // UTF-8.
        ASSERT_GE(shown[row].size(), 3u);
        EXPECT_EQ(shown[row].substr(shown[row].size() - 3), "\xE2\x80\xA6");
    }
    EXPECT_EQ(shown[1].rfind("Control", 0), 0u) << shown[1];
    EXPECT_EQ(shown[2].rfind("Title", 0), 0u) << shown[2];
}

TEST_F(EditorLayout, HitTests) {
    struct Case {
        const char *name;
        char direction;
        int editTag;
        int x, y;               // pixels
        int column, line;       // placing mode
        // In reporting mode a point that is not on a character, such as one in the tag or right of
        // the text, gives -1 for both column and line.
        int reportColumn, reportLine; // reporting mode
    };
    // Rows: 0 line 0 (245, wraps into row 1), 2 line 1 (a continuation line), 3 line 2 (RTL).
    const std::vector<std::u16string> lines = {
        U16("L245  aaaaa bbbb cccc ddddd eeee"), U16("L" "\x01" "  " "\x01" " bxy"),
        U16("H500  aשלום")};
    // The wrapped second row starts at line column 22, so its text cell 1 is column 23, and a
    // click left of its text gives 22. The right-to-left click is 17 cells and 4 pixels in, pixel
    // 157, which lies in the cell from 153 to 162 that shows column 9.
    const Case cases[] = {
        {"tag of a first line, EditTag on", 'L', 1, 2 * 9 + 1, 1, 2, 0, -1, -1},
        {"tag of a first line, EditTag off: first indicator", 'L', 0, 2 * 9 + 1, 1, 4, 0, -1, -1},
        {"indicators of a first line", 'L', 0, 6 * 9 + 1, 1, 5, 0, -1, -1},
        {"subfield code", 'L', 1, 8 * 9 + 1, 1, 6, 0, -1, -1},
        {"tag of a continuation line: its code", 'L', 1, 1 * 9 + 1, 2 * 16 + 1, 6, 1, -1, -1},
        {"left of the text on a wrapped row: its first cell", 'L', 1, 2 * 9, 16 + 1, 22, 0, -1, -1},
        {"text of the first row", 'L', 1, (10 + 2) * 9 + 4, 1, 9, 0, 9, 0},
        {"text of the wrapped row", 'L', 1, (10 + 1) * 9 + 4, 16 + 1, 23, 0, 23, 0},
        {"right of the text: end of the line, no character", 'L', 1, (10 + 15) * 9, 16 + 1, 32, 0, -1, -1},
        {"right of the window: the last cell", 'L', 1, 400, 16 + 1, 32, 0, -1, -1},
        {"past the last row: the last row", 'L', 1, (10 + 1) * 9 + 4, 10 * 16, 11, 2, -1, -1},
        {"right-to-left text: visual cell", 'L', 1, (10 + 17) * 9 + 4, 3 * 16 + 1, 9, 2, 9, 2},
        {"right-to-left layout, tag with EditTag on", 'R', 1, (20 + 7 + 1) * 9 + 4, 1, 2, 0, -1, -1},
        {"right-to-left layout, tag with EditTag off: rightmost text cell", 'R', 0,
         (20 + 7 + 1) * 9 + 4, 1, 21, 0, -1, -1},
        {"right-to-left layout, indicators", 'R', 1, (20 + 4) * 9 + 4, 1, 4, 0, -1, -1},
        {"right-to-left layout, text", 'R', 1, 1 * 9 + 4, 1, 7, 0, 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteProgramSetting("Editor", "EditTag", c.editTag ? "Y" : "N");
        RecordEditor &e = Open(lines, kWidth, kHeight);
        e.layoutDirection = c.direction;
        // The direction is changed after the editor was opened, so the rows must be laid out again
        // before a point is tested against them.
        e.Refresh();
        // Null pointers select placing mode, where the result goes into the document's cursor. The
        // second call passes pointers and gets the character under the point; its variables start
        // at 0, so an expected -1 must really have been written.
        e.HitTest(c.x, c.y, nullptr, nullptr);
        EXPECT_EQ(doc->cursorColumn, c.column);
        EXPECT_EQ(doc->cursorLine, c.line);
        int column = 0, line = 0;
        e.HitTest(c.x, c.y, &column, &line);
        EXPECT_EQ(column, c.reportColumn);
        EXPECT_EQ(line, c.reportLine);
    }
}

TEST_F(EditorLayout, EmptyTextTakesTheCaretAtItsStartWherever) {
    RecordEditor &e = Open({U16("L500  a")}, kWidth, kHeight);
    for (int x : {10 * 9, 10 * 9 + 50, 10 * 9 + 179}) {
        // Puts the caret on the tag before each click, so a 7 left by the previous click cannot
        // pass for a result. The three points are the first pixel, the middle and the last pixel
        // of the 180 wide text area.
        doc->cursorColumn = 1;
        e.HitTest(x, 1, nullptr, nullptr);
        EXPECT_EQ(doc->cursorColumn, 7) << x;
    }
}

TEST_F(EditorLayout, CaretShapes) {
    struct Case {
        const char *name;
        std::u16string line;
        int column;
        bool insert, gray;
        int x, y, width, height;
    };
    // In the text the caret is one pixel in from the cell's left edge and 14 high. At the line's
    // end the end cell is wide, 36 to 180 here, but the caret stays 9 wide. On a right-to-left
    // line it keeps to the right side: the end cell 0 to 144 gives 144 - 9 + 1.
    const Case cases[] = {
        {"overwrite on a character", U16("L245  aabcd"), 8, false, false, 10 * 9 + 9 + 1, 1, 9, 14},
        {"insert on a character", U16("L245  aabcd"), 8, true, false, 10 * 9 + 9 + 1, 1, 1, 14},
        {"gray on a character", U16("L245  aabcd"), 8, false, true, 10 * 9 + 9 + 1, 1, 1, 14},
        {"end of the line: narrowed to a cell", U16("L245  aabcd"), 11, false, false,
         10 * 9 + 36 + 1, 1, 9, 14},
        {"right-to-left end: right end of the end cell", U16("H245  aשלום"), 11, false, false,
         10 * 9 + 144 - 9 + 1, 1, 9, 14},
        {"right-to-left insert: right edge of the cell", U16("H245  aשלום"), 7, true, false,
         10 * 9 + 171 + 9 - 2, 1, 1, 14},
        {"tag", U16("L245  aabcd"), 2, false, false, 2 * 9, 0, 9, 15},
        {"gray on the subfield code", U16("L245  aabcd"), 6, false, true, 8 * 9, 0, 1, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordEditor &e = Open({c.line}, kWidth, kHeight);
        // The toggle belongs to the application and carries over between cases, so Insert is
        // pressed only when the state differs from the one wanted.
        if (app->InsertToggled() != c.insert) app->KeyDown({VK_INSERT, 0, 0, 0});
        ASSERT_EQ(IsInsertToggled(), c.insert);
        e.grayCaret = c.gray ? 1 : 0;
        doc->cursorColumn = c.column;
        e.PlaceCaret();
        const EditorCaret &caret = e.Caret();
        EXPECT_TRUE(caret.shown);
        EXPECT_EQ(caret.gray, c.gray);
        EXPECT_EQ(caret.x, c.x);
        EXPECT_EQ(caret.y, c.y);
        EXPECT_EQ(caret.width, c.width);
        EXPECT_EQ(caret.height, c.height);
    }
    // Leaves overwrite mode on, whatever the last case used.
    if (app->InsertToggled()) app->KeyDown({VK_INSERT, 0, 0, 0});
}

TEST_F(EditorLayout, DrawingTouchesOnlyChangedCells) {
    RecordEditor &e = Open({U16("L245  aabc"), U16("L" "\x01" "  " "\x01" " bxy")}, kWidth, kHeight);
    // Draws everything once so that the editor's record of what is on the screen is complete; the
    // list is then emptied and holds just what the next Refresh draws.
    e.RedrawAll();
    PainterOf(e.Canvas()).ClearOps();
    // One character typed at the end of the first line: that cell and the end cell of each row
    // (4 rows and the one below the window).
    doc->LineAt(0) += u'd';
    doc->cursorColumn = 11;
    e.Refresh();
    std::vector<UiPainter::Op> ops = TextOps();
    ASSERT_EQ(ops.size(), size_t(1 + 5));
    EXPECT_EQ(ops[0].text, "d");
    EXPECT_EQ(ops[0].rect.left, 10 * 9 + 27);
    for (size_t k = 1; k < ops.size(); ++k) EXPECT_EQ(ops[k].text, " ");

    // After the cache is spoiled every row is drawn again: heads and text.
    PainterOf(e.Canvas()).ClearOps();
    // Unlike Refresh, this draws cells whose content has not changed, so the tag, codes and text
    // of both lines must appear again.
    e.RefreshAll();
    std::vector<std::string> texts;
    for (const UiPainter::Op &op : TextOps()) texts.push_back(op.text);
    for (const char *want : {"2", "4", "5", "a", "b", "c", "d", "x", "y"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
}

TEST_F(EditorLayout, TallWindowDrawsEveryRow) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back(U16("L245  a" + std::to_string(i)));
    RecordEditor &e = Open(lines, kWidth, 120 * 16);
    ASSERT_EQ(e.windowRows, 120);
    PainterOf(e.Canvas()).ClearOps();
    e.RefreshAll();
    std::set<int> textRows;
    // Pieces at or right of pixel 90 that are not blank belong to the text, so a row enters the
    // set only if its text was drawn, not just its head.
    for (const UiPainter::Op &op : TextOps())
        if (op.text != " " && op.rect.left >= 10 * 9) textRows.insert(op.rect.top / 16);
    // Checks the last 20 of the 120 rows. Each line takes one row, so row 119 shows the number
    // 119.
    for (int row = 100; row < 120; ++row) EXPECT_TRUE(textRows.count(row)) << row;
    EXPECT_EQ(e.CurrentRows()[119].pieceText, u"119");
}

TEST_F(EditorLayout, ScrollingKeepsTheCaretInView) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < 20; ++i) lines.push_back(U16("L245  a" + std::to_string(i)));
    RecordEditor &e = Open(lines, kWidth, kHeight);
    EXPECT_EQ(e.ScrollMax(), 20 - 4);
    struct Case {
        int line, scroll;
    } cases[] = {{10, 10 - 4 + 1}, {12, 9}, {2, 1}, {0, 0}, {19, 16}};
    for (const Case &c : cases) {
        doc->cursorLine = c.line;
        doc->cursorColumn = 8;
        e.Refresh();
        EXPECT_EQ(e.ScrollPosition(), c.scroll) << c.line;
        EXPECT_EQ(e.Caret().y, (c.line - c.scroll) * 16 + 1) << c.line;
        EXPECT_EQ(e.CurrentRows()[size_t(c.line - c.scroll)].pieceText, U16(std::to_string(c.line)));
    }
    // Below the last line: empty rows.
    e.SetScrollPosition(16);
    e.RefreshAll();
    EXPECT_EQ(DumpRow(e.CurrentRows()[4]), "12--2-2||0-180:7");
}

} // namespace
