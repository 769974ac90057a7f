// The record editor's layout and drawing: lines cut into row pieces of measured cells, put into
// visual order, compared with the rows last drawn so that only changed cells are painted; the
// caret's place and shape; a window point turned into a record position.
//
// A row piece holds at most 292 characters besides its end cell: a line of characters without
// width (advance 1 or 0) would otherwise outgrow the row arrays, so such a piece ends there and
// the line goes on on the next row. Both row sets hold windowRows + 2 rows, so every row of a
// window of any height is built and drawn.
#include <algorithm>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/text/bidi.h"
#include "client/ui/helpers.h"

namespace {

// Fills the remembered rows in InvalidateRowCache so that they differ from what is about to be
// drawn.
constexpr char16_t kSpoiled = 0x0505;
constexpr uint32_t kGray = 0x808080;

// Decides the base direction of a line from its script letter. The arrow keys' swap in OnKeyDown
// uses the same split; if the two differed, the caret would move against the direction of the
// text.
bool IsLeftToRight(char16_t script) { return script == u'C' || script > u'H'; }

// Letters in these ranges connect to their neighbours. NextRowPiece gives other characters one
// pixel of extra advance, which here would tear the joins apart.
bool JoinedArabic(char16_t ch) {
    return (ch >= 0x0600 && ch <= 0x06FF) || (ch >= 0xFE70 && ch <= 0xFEFF);
}

// Both ranges exclude their bottom edge, so a row from 20 to 40 does not meet a clip that ends at
// 20.
bool MeetsClip(const UiRect &clip, int top, int bottom) {
    return top < clip.bottom && bottom > clip.top;
}

} // namespace

// The closing half of each dcStack.Push around measuring: it takes the measuring painter off the
// stack and empties its record. Each way out of a measuring function must pass through it, as the
// early return in GetCaretCell does.
void RecordEditor::PopMeasure() {
    dcStack.Pop(&measure);
    measure.ClearOps();
}

// The descriptions need their option set and editorMode off; without settings the option alone
// decides.
bool RecordEditor::TagInfoShown() const {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return displayTagInfo && !(settings && settings->editorMode);
}

void RecordEditor::ComputeWindowCells() {
    UiRect client = ClientRect();
    // The head takes 15 cells, or 31 with the descriptions, which is the 16-cell shift seen in the
    // column functions below. A client 800 wide with cells of 10 has 80 columns, leaving 49 for
    // the text.
    windowColumns = client.Width() / cellWidth - (TagInfoShown() ? 31 : 15);
    windowRows = client.Height() / cellHeight;
    // A very small window still counts as one column and one row, so that wrapping and paging have
    // something to work with.
    if (windowColumns <= 0) windowColumns = 1;
    if (windowRows <= 0) windowRows = 1;
    rows.resize(size_t(windowRows + 2));
    lastRows.resize(size_t(windowRows + 2));
}

int RecordEditor::InfoColumn() const {
    // The reversed screen puts the descriptions outermost on the right, beyond the tag. Showing or
    // hiding them therefore moves no other column there, and the functions below ask TagInfoShown
    // only for the 'L' direction.
    return layoutDirection == 'L' ? 1 : windowColumns + 11;
}
// The columns leave a blank cell between neighbours. With descriptions the three tag cells start
// at 17, two indicators at 21, the code at 24 and the text at 26. Reversed with 49 text columns,
// the text starts at 1, the code at 51, the indicators at 53 and the tag at 56. DrawRows,
// PlaceCaret and HitTest share these functions, so what is drawn and what is clicked agree.
int RecordEditor::TagColumn() const {
    if (layoutDirection != 'L') return windowColumns + 7;
    return TagInfoShown() ? 17 : 1;
}
int RecordEditor::IndicatorColumn() const {
    if (layoutDirection != 'L') return windowColumns + 4;
    return TagInfoShown() ? 21 : 5;
}
int RecordEditor::SubfieldCodeColumn() const {
    if (layoutDirection != 'L') return windowColumns + 2;
    return TagInfoShown() ? 24 : 8;
}
int RecordEditor::TextColumn() const {
    if (layoutDirection != 'L') return 1;
    return TagInfoShown() ? 26 : 10;
}

// Fills workLine and lineCells, which NextRowPiece then cuts up; call it again whenever another
// line is to be walked, because both are shared members.
void RecordEditor::PrepareLineCells(int line) {
    // A line shorter than its head (an edit in progress) is laid out as if padded with blanks.
    workLine = document->Line(line);
    if (workLine.size() < size_t(RecordDocument::kTextStart))
        workLine.resize(RecordDocument::kTextStart, u' ');
    std::u16string text = workLine.substr(RecordDocument::kTextStart);
    ShapeArabic(text);
    lineCells.clear();
    // Columns are numbered after shaping, one per character. This relies on ShapeArabic changing
    // letter forms without changing their number, otherwise the caret would point at the wrong
    // character.
    int column = RecordDocument::kTextStart;
    for (char16_t ch : text) lineCells.push_back({ch, column++});
    // The closing cell has character 0, which ends the loop in NextRowPiece, and the column just
    // past the text, where the caret stands when appending. Three characters at columns 7, 8 and 9
    // are followed by an end cell at 10.
    lineCells.push_back({0, column});
}

// Cuts the next row from lineCells, starting at *cursor, and leaves it in rowText and the cell
// arrays. The caller starts with 0 and calls until it returns false; the cursor turns -1 with the
// last piece. An empty text still gives one piece holding just the end cell, so a line takes at
// least one row.
bool RecordEditor::NextRowPiece(int *cursor, char16_t script) {
    if (*cursor < 0) return false;
    const int direction = IsLeftToRight(script) ? 1 : 2;
    const int width = TextWidth();
    rowText.clear();
    int n = 0, right = 0, end = 0;
    size_t i = size_t(*cursor);
    bool full = false;
    for (; lineCells[i].ch != 0; ++i) {
        char16_t ch = lineCells[i].ch;
        if (n == ScreenRow::kRowChars) {
            full = true;
            break;
        }
        // A character's font and width depend on its code alone: measured once per view.
        int advance = advances[ch];
        if (advance < 0) {
            dcStack.SelectFont(&measure, "", "EditorField", ch, 0);
            UiSize size;
            GetTextExtentWithSpacer(&measure, &ch, 1, &size);
            // The extra pixel separates ordinary letters; joined Arabic must touch and goes
            // without. The sum is stored, so a character's width is the same when counting rows,
            // drawing and placing the caret.
            advance = size.cx + (JoinedArabic(ch) ? 0 : 1);
            advances[ch] = advance;
            measure.ClearOps(); // the measuring painter keeps no record
        }
        // The first character is accepted even if it is wider than the row. Otherwise the piece
        // would be empty, the cursor would not advance and the callers' loops would not end.
        if (n > 0 && right + advance > width) {
            full = true;
            break;
        }
        rowText.push_back(ch);
        cellLeft[size_t(n)] = right;
        cellRight[size_t(n)] = right + advance;
        cellColumn[size_t(n)] = lineCells[i].column;
        right += advance;
        ++n;
    }
    if (!full) {
        end = lineCells[i].column;
        *cursor = -1;
    } else {
        // A full row is cut after its last blank, so a word that did not fit moves down whole. If
        // "AB CD E" fits of "AB CD EF", the last blank is at 5, six characters stay and the cursor
        // moves on by 6. Without a blank the word is broken where the row ends.
        size_t blank = rowText.rfind(u' ');
        if (blank != std::u16string::npos) {
            n = int(blank) + 1;
            rowText.resize(size_t(n));
            right = cellRight[blank];
        }
        // On a broken row the end cell repeats the column of the last character, so a click in the
        // empty space lands there. Searches by column meet the character's own cell first, since
        // the end cell comes last in the arrays.
        end = cellColumn[size_t(n - 1)];
        *cursor += n;
    }
    cellLeft[size_t(n)] = right;
    // The end cell covers what is left of the row. The maximum keeps its width from going negative
    // when a single character is wider than the row.
    cellRight[size_t(n)] = std::max(right, width);
    cellColumn[size_t(n)] = end;
    for (int k = 0; k <= n; ++k) cellDirection[size_t(k)] = direction;
    // Counting rows needs no visual order.
    if (!countingOnly) ReorderRowPiece(direction);
    return true;
}

// Puts the piece's cells into visual order and aligns it. This must follow the cut, because the
// search for the last blank and the cursor's advance work on the logical order.
void RecordEditor::ReorderRowPiece(int direction) {
    const size_t n = rowText.size();
    if (n > 0) {
        std::u16string visual;
        std::vector<int> map, levels;
        LogicalToVisualText(rowText, direction == 2, &visual, &map, &levels);
        // If the result does not match the characters one to one, the cells cannot be rearranged,
        // and the row keeps its logical order.
        if (visual.size() == n && map.size() >= n && levels.size() >= n) {
            std::array<int, ScreenRow::kCells> lefts{}, rights{}, columns{}, directions{};
            int x = 0;
            for (size_t v = 0; v < n; ++v) {
                // map gives the logical place of the character shown at v, and its width goes with
                // it. Widths 5, 7 and 6 with the map 2, 1, 0 give left edges 0, 6 and 13. The
                // results are gathered in separate arrays, because writing in place would destroy
                // cells still to be read.
                size_t l = size_t(map[v]);
                int w = cellRight[l] - cellLeft[l];
                lefts[v] = x;
                rights[v] = x + w;
                columns[v] = cellColumn[l];
                directions[v] = levels[v];
                x += w;
            }
            for (size_t v = 0; v < n; ++v) {
                cellLeft[v] = lefts[v];
                cellRight[v] = rights[v];
                cellColumn[v] = columns[v];
                cellDirection[v] = directions[v];
            }
            rowText = visual;
        }
    }
    cellDirection[n] = direction;
    if (direction == 2) {
        // Right-aligned: the end cell moves to the left edge.
        int shift = cellRight[n] - cellLeft[n];
        for (size_t v = 0; v < n; ++v) {
            cellLeft[v] += shift;
            cellRight[v] += shift;
        }
        cellLeft[n] = 0;
        cellRight[n] = shift;
    }
}

// With fill 0 this counts the line's rows into rowsPerLine; with fill set it also writes them into
// rows from firstRow on. firstRow may be negative for a line whose beginning is scrolled off.
void RecordEditor::LayoutLine(int line, int firstRow, int fill) {
    if (!document || line < 0 || line >= document->LineCount()) return;
    PrepareLineCells(line);
    rowsPerLine[size_t(line)] = 0;
    const RecordDocument &doc = *document;
    int startLine = doc.selectionStartLine, startColumn = doc.selectionStartColumn;
    int endLine = doc.selectionEndLine, endColumn = doc.selectionEndColumn;
    // A drag upwards or backwards leaves the end before the start. The local copies are put in
    // order and the document's fields are left alone, since the drag still needs its fixed end.
    if (endLine < startLine || (endLine == startLine && endColumn < startColumn)) {
        std::swap(startLine, endLine);
        std::swap(startColumn, endColumn);
    }
    const int length = int(doc.Line(line).size());
    int from = 0, to = 0; // the selected columns of this line
    if (line > startLine && line < endLine) {
        to = length;
    } else if (line == startLine && line == endLine) {
        from = startColumn;
        to = endColumn;
    } else if (line == startLine) {
        from = startColumn;
        to = length;
    } else if (line == endLine) {
        to = endColumn;
    }
    int colourType = 0, currentField = 0;
    if (fill) {
        // Colours are decided by the field's first line, so continuation lines look like the line
        // they belong to. A marked field shows its mark even if it is also denied.
        int field = doc.FieldLineOf(line);
        RegistrarSettings *settings = CurrentRegistrarSettings();
        if (field == doc.markedLine)
            colourType = doc.markKind;
        else if (settings && settings->IsFieldDenied(NarrowUnits(doc.Line(field).substr(1, 5))))
            colourType = -2;
        currentField = line == doc.CurrentFieldLine() ? 1 : 0;
    }
    const std::u16string &text = workLine;
    dcStack.Push();
    countingOnly = fill == 0;
    int cursor = 0, row = firstRow, piece = 0;
    while (NextRowPiece(&cursor, text[0])) {
        // Rows above or below the window are not stored but still counted, since scrolling depends
        // on the full number.
        if (fill && row >= 0 && row < int(rows.size())) {
            ScreenRow &r = rows[size_t(row)];
            if (piece == 0) {
                for (size_t k = 0; k < 7; ++k) r.headChars[k] = text[k];
            } else {
                // The head is shown on the line's first row alone. The 2s mark the tag, indicator
                // and code places of a wrapped row as blank, and DrawRows clears those cells
                // instead of printing them.
                r.headChars = {text[0], 2, u' ', u' ', 2, u' ', 2};
            }
            const size_t n = rowText.size();
            r.pieceText = rowText;
            for (size_t k = 0; k <= n; ++k) {
                r.cellLefts[k] = cellLeft[k];
                r.cellRights[k] = cellRight[k];
                r.cellColumns[k] = cellColumn[k];
                r.cellSelected[k] = cellColumn[k] >= from && cellColumn[k] < to ? 1 : 0;
            }
            r.colourType = colourType;
            r.currentField = currentField;
        }
        ++row;
        ++piece;
        ++rowsPerLine[size_t(line)];
    }
    // Reset before leaving, because GetCaretCell and CaretFromPoint walk the same pieces and need
    // them in visual order.
    countingOnly = false;
    PopMeasure();
}

// Rows are counted from the top of the record, not of the window. The answer is as current as
// rowsPerLine, so after a change MeasureAllLines has to run first.
int RecordEditor::RowOfLine(int line) const {
    int row = 0;
    for (int i = 0; i < line && i < LineCountOf(); ++i) row += rowsPerLine[size_t(i)];
    return row;
}

void RecordEditor::LineOfRow(int row, int *line, int *offset) const {
    int sum = 0;
    const int count = LineCountOf();
    for (int i = 0; i < count; ++i) {
        if (sum + rowsPerLine[size_t(i)] > row) {
            *line = i;
            *offset = row - sum;
            return;
        }
        sum += rowsPerLine[size_t(i)];
    }
    *line = count > 0 ? count - 1 : 0;
    *offset = 0;
}

void RecordEditor::MeasureAllLines() {
    if (!document) return;
    for (int i = 0; i < document->LineCount(); ++i) LayoutLine(i, 0, 0);
}

void RecordEditor::SetScrollPosition(int position) {
    scrollPosition = std::clamp(position, 0, scrollMax);
}

void RecordEditor::UpdateScrollRange() {
    if (!document || document->LineCount() == 0) return;
    // The largest position puts the last row at the bottom of the window: 30 rows in a window of
    // 20 give 10. The present position is then clamped again, since the record may have become
    // shorter.
    scrollMax = std::max(0, TotalRows() - windowRows);
    SetScrollPosition(scrollPosition);
}

// Adjusts scrollPosition and spoils the row cache but draws nothing; the caller has to redraw.
void RecordEditor::EnsureCaretVisible() {
    if (!document || document->LineCount() == 0) return;
    // The head stands on the line's first row, while a caret in the text may be several wrapped
    // rows further down.
    int row = document->cursorColumn >= 7 ? GetCaretCell().row : RowOfLine(document->cursorLine);
    if (row < scrollPosition) {
        InvalidateRowCache();
        // Scrolling up shows one row above the caret as well, and for row 0 the clamp turns -1
        // into 0. Scrolling down puts the caret's row last: row 25 in a window of 20 gives
        // position 6.
        SetScrollPosition(row - 1);
    } else if (row >= scrollPosition + windowRows) {
        InvalidateRowCache();
        SetScrollPosition(row - windowRows + 1);
    }
}

// Walks the same pieces as the drawing, so the caret matches what is on the screen. The x returned
// is relative to the text area and the row counts from the top of the record. If the column is not
// found, the line's first row and one cell's width are returned.
CaretCell RecordEditor::GetCaretCell() {
    CaretCell cell;
    cell.width = cellWidth;
    if (!document || document->LineCount() == 0) return cell;
    const int line = document->cursorLine;
    const int column = document->cursorColumn;
    if (line < 0 || line >= document->LineCount()) return cell;
    const int first = RowOfLine(line);
    cell.row = first;
    PrepareLineCells(line);
    dcStack.Push();
    int cursor = 0, piece = 0;
    const char16_t script = workLine[0];
    while (NextRowPiece(&cursor, script)) {
        for (size_t k = 0; k <= rowText.size(); ++k) {
            if (cellColumn[k] == column) {
                cell = {cellLeft[k], cellRight[k] - cellLeft[k], first + piece, cellDirection[k]};
                PopMeasure();
                return cell;
            }
        }
        ++piece;
    }
    PopMeasure();
    return cell;
}

void RecordEditor::PlaceCaret() {
    if (!document || document->LineCount() == 0) return;
    const int p = scrollPosition;
    const int column = document->cursorColumn;
    const int line = document->cursorLine;
    if (line < 0 || line >= document->LineCount()) return;
    caret.gray = grayCaret != 0;
    if (column < 7) {
        // Each part of the head is addressed from its own first column: with descriptions shown,
        // column 5 is the second indicator, 21 + 5 - 4 = cell 22.
        int cells = column <= 3   ? TagColumn() + column - 1
                    : column <= 5 ? IndicatorColumn() + column - 4
                                  : SubfieldCodeColumn() + column - 6;
        caret.x = cells * cellWidth;
        caret.y = (RowOfLine(line) - p) * cellHeight;
        caret.width = caret.gray ? 1 : cellWidth;
        caret.height = caret.gray ? cellHeight : cellHeight - 1;
    } else {
        CaretCell cell = GetCaretCell();
        const bool atEnd = column >= int(document->Line(line).size());
        // At the end of a line the cell covers the rest of the row, so the caret is cut to one
        // cell beside the text. In right-to-left text the characters lie to the right of that
        // space, so the right-hand part of it is used.
        if (atEnd && cell.width > cellWidth) {
            if (cell.direction == 2) cell.x += cell.width - cellWidth;
            cell.width = cellWidth;
        }
        caret.height = cellHeight - 2;
        caret.y = (cell.row - p) * cellHeight + 1;
        const int base = TextColumn() * cellWidth;
        if (!IsInsertToggled()) {
            caret.x = base + cell.x + 1;
            caret.width = caret.gray ? 1 : cell.width;
        } else {
            // With Insert toggled the caret is a thin line on the side where the character begins,
            // which is its right edge in right-to-left text. Otherwise it covers the cell.
            caret.x = cell.direction == 2 ? base + cell.x + cell.width - 2 : base + cell.x + 1;
            caret.width = 1;
        }
    }
    caret.shown = true;
}

void RecordEditor::HideCaret() { caret.shown = false; }

void RecordEditor::FillEmptyRow(ScreenRow &row) const {
    // The 1 and 2 marks make DrawRows clear the head cells. With no text characters, the single
    // end cell spans the text area and wipes what stood there before.
    row.headChars = {1, 2, u'-', u'-', 2, u'-', 2};
    row.pieceText.clear();
    row.cellLefts[0] = 0;
    row.cellRights[0] = TextWidth();
    row.cellColumns[0] = RecordDocument::kTextStart;
    row.cellSelected[0] = 0;
    row.colourType = 0;
    row.currentField = 0;
}

// Makes the next DrawRows treat its rows as changed. It is needed when the picture changes in ways
// the comparison does not see, such as colours or the screen's direction. The spoiled text is
// longer than a row piece can be, so there is no place at which it fails to differ.
void RecordEditor::InvalidateRowCache() {
    for (ScreenRow &row : lastRows) {
        row.headChars.fill(kSpoiled);
        row.pieceText.assign(306, kSpoiled);
        row.colourType = 0;
        row.currentField = 0;
    }
}

// The colour types come from LayoutLine: 1 and 2 are the marks, -2 a denied field. DrawRows adds
// -1 for a selected cell, which takes the place of the row's own type.
void RecordEditor::SetColours(UiPainter &dc, int colourType) {
    uint32_t text = fieldColour, back = Background();
    switch (colourType) {
    case 1: text = fieldColour1; back = background1; break;
    case 2: text = fieldColour2; back = background2; break;
    case -2: text = deniedFieldColour; back = deniedFieldBackground; break;
    case -1: text = selectForeground; back = selectBackground; break;
    default: break;
    }
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    colour.colour = text;
    dc.Select(colour);
    dc.SetTextBackground(true, back);
}

void RecordEditor::DrawCellRun(UiPainter &dc, int row, int column, int count,
                               const char16_t *chars, bool underline) {
    const int x = column * cellWidth, y = row * cellHeight;
    const int bottom = y + cellHeight - 1;
    const uint32_t back = runBackground;
    // The text's clip stops above the cell's last pixel line, so an underline left from an earlier
    // drawing has to be covered separately with the background.
    if (!underline) dc.DrawLine(x, bottom, x + count * cellWidth, bottom, back);
    std::string run;
    for (int k = 0; k < count; ++k) run.push_back(char(chars[k] & 0xFF));
    // Comparing wide and narrow characters shows whether the font has one width equal to the cell.
    // If so, the run is drawn as one string; if not, each character is drawn into its own clipped
    // cell, which keeps the columns aligned with the caret.
    const bool cellFont = dc.Font().height == cellHeight &&
                          dc.TextWidth("WWWWWWWWWW") / 10 == cellWidth &&
                          dc.TextWidth("||||||||||") / 10 == cellWidth &&
                          dc.Advance(U'x') == cellWidth;
    dc.SetTextBackground(true, back);
    if (cellFont) {
        UiRect cells{x, y, x + count * cellWidth, bottom};
        dc.SetClip(&cells);
        dc.DrawText(x, y, run);
    } else {
        for (int k = 0; k < count; ++k) {
            UiRect cell{x + k * cellWidth, y, x + (k + 1) * cellWidth, bottom};
            dc.FillRect(cell, back);
            dc.SetClip(&cell);
            dc.DrawText(cell.left, y, run.substr(size_t(k), 1));
        }
    }
    dc.SetClip(nullptr);
    if (underline) dc.DrawLine(x, bottom, x + count * cellWidth, bottom, dc.TextColour());
}

// An index equal to the length of the row's text means the end cell. The clip keeps a glyph from
// reaching into its neighbours, which may be unchanged and so not be painted again.
void RecordEditor::DrawTextCell(UiPainter &dc, int row, const ScreenRow &r, int index,
                                int colourType, char16_t ch) {
    SetColours(dc, colourType);
    dcStack.SelectFont(&dc, "", "EditorField", ch, 0);
    const int base = TextColumn() * cellWidth;
    UiRect cell{base + r.cellLefts[size_t(index)], row * cellHeight,
                base + r.cellRights[size_t(index)], (row + 1) * cellHeight};
    dc.SetClip(&cell);
    TextOutWithSpacer(&dc, cell.left, cell.top, 0, &cell, &ch, 1, nullptr);
    dc.SetClip(nullptr);
}

// First the visible lines are laid out into rows, then the parts are painted column by column
// where they differ from lastRows, and finally the drawn rows are remembered. rowsPerLine and
// scrollPosition must be current before the call.
void RecordEditor::DrawRows(UiPainter &dc, const UiRect &clip) {
    if (!document || !document->loaded || document->LineCount() == 0) return;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    dcStack.Push();
    // One row more than fits is drawn, for the strip left at the bottom when the height is not a
    // multiple of the cell.
    const int count = std::min(windowRows + 1, int(rows.size()));
    int r = 0;
    if (scrollPosition < TotalRows()) {
        int line = 0, offset = 0;
        LineOfRow(scrollPosition, &line, &offset);
        // When the window begins inside a wrapped line, that line starts above it: with offset 2
        // its rows go to -2, -1 and 0, and LayoutLine stores just the last of them.
        r = -offset;
        for (; line < document->LineCount() && r < count; ++line) {
            LayoutLine(line, r, 1);
            r += rowsPerLine[size_t(line)];
        }
    }
    for (r = std::max(r, 0); r < count; ++r) FillEmptyRow(rows[size_t(r)]);

    auto inClip = [&](int row) {
        return MeetsClip(clip, row * cellHeight, (row + 1) * cellHeight);
    };
    auto headDiffers = [&](int row, size_t from, size_t to) {
        const ScreenRow &a = rows[size_t(row)], &b = lastRows[size_t(row)];
        for (size_t k = from; k <= to; ++k)
            if (a.headChars[k] != b.headChars[k]) return true;
        return false;
    };
    runBackground = Background();

    // Field descriptions.
    if (TagInfoShown()) {
        UiGdiObject colour;
        colour.kind = UiGdiObject::TextColour;
        colour.colour = infoColour;
        dc.Select(colour);
        for (int row = 0; row < count; ++row) {
            const ScreenRow &now = rows[size_t(row)];
            if (!inClip(row) ||
                (!headDiffers(row, 1, 5) && now.currentField == lastRows[size_t(row)].currentField))
                continue;
            std::string description;
            // Wrapped and empty rows carry a mark instead of a tag. Their description stays empty,
            // and drawing it clears the cells.
            if (now.headChars[1] != 1 && now.headChars[1] != 2 && settings) {
                std::u16string tag(now.headChars.begin() + 1, now.headChars.begin() + 6);
                description = settings->FindCodesEntry(NarrowUnits(tag), document->libraryCode)
                                  .description;
            }
            // The description keeps to its own cells: a longer one ends in an ellipsis there.
            const int left = InfoColumn() * cellWidth;
            const UiRect cell{left, row * cellHeight, left + kDescriptionCells * cellWidth,
                              (row + 1) * cellHeight};
            description = FitBidiTextWithFonts(&dc, &dcStack, "", "EditorDescription", description,
                                               cell.Width());
            dc.SetClip(&cell);
            DrawBidiTextWithFonts(&dc, &dcStack, "", "EditorDescription", cell.left, cell.top,
                                  cell.right, cell.bottom, description.c_str(),
                                  int(description.size()), 0, 0, Background());
            dc.SetClip(nullptr);
        }
    }

    // Tags.
    dcStack.SelectFont(&dc, "", "EditorTag", 'a', 0);
    for (int row = 0; row < count; ++row) {
        const ScreenRow &now = rows[size_t(row)];
        // The tag is also drawn again when the row gains or loses the current field, because the
        // highlight changes although the characters do not.
        if (!inClip(row) ||
            (!headDiffers(row, 1, 3) && now.currentField == lastRows[size_t(row)].currentField))
            continue;
        UiGdiObject colour;
        colour.kind = UiGdiObject::TextColour;
        if (now.headChars[1] == 1 || now.headChars[1] == 2) {
            colour.colour = tagColour;
            dc.Select(colour);
            DrawCellRun(dc, row, TagColumn(), 3, u"   ", false);
        } else if (now.currentField && highlightTag) {
            colour.colour = tagHighlightColour;
            dc.Select(colour);
            // DrawCellRun takes its background from this member. It must be put back at once, or
            // the following tags and indicators would be drawn on the highlight colour.
            runBackground = tagHighlightBackground;
            DrawCellRun(dc, row, TagColumn(), 3, &now.headChars[1], true);
            runBackground = Background();
        } else {
            colour.colour = tagColour;
            dc.Select(colour);
            DrawCellRun(dc, row, TagColumn(), 3, &now.headChars[1], true);
        }
    }

    // Indicators.
    {
        UiGdiObject colour;
        colour.kind = UiGdiObject::TextColour;
        colour.colour = indicatorColour;
        dc.Select(colour);
    }
    for (int row = 0; row < count; ++row) {
        const ScreenRow &now = rows[size_t(row)];
        if (!inClip(row) || !headDiffers(row, 4, 5)) continue;
        if (now.headChars[4] == 1 || now.headChars[4] == 2)
            DrawCellRun(dc, row, IndicatorColumn(), 2, u"  ", false);
        else
            DrawCellRun(dc, row, IndicatorColumn(), 2, &now.headChars[4], true);
    }

    // Subfield codes.
    {
        UiGdiObject colour;
        colour.kind = UiGdiObject::TextColour;
        colour.colour = subfieldColour;
        dc.Select(colour);
    }
    for (int row = 0; row < count; ++row) {
        const ScreenRow &now = rows[size_t(row)];
        if (!inClip(row) || !headDiffers(row, 6, 6)) continue;
        // The test looks at the tag's place, not at the code itself, because both wrapped and
        // empty rows hold 2 there.
        if (now.headChars[1] == 2)
            DrawCellRun(dc, row, SubfieldCodeColumn(), 1, u" ", false);
        else
            DrawCellRun(dc, row, SubfieldCodeColumn(), 1, &now.headChars[6], true);
    }

    // Text cells: only those that changed, then the end cell, which clears the rest of the row.
    for (int row = 0; row < count; ++row) {
        const ScreenRow &now = rows[size_t(row)];
        const ScreenRow &last = lastRows[size_t(row)];
        const size_t n = now.pieceText.size();
        for (size_t k = 0; k < n; ++k) {
            // A cell counts as changed if its character, edges, selection or the row's colour type
            // differ. Inserting a letter therefore repaints the moved cells after it and leaves
            // those before it alone.
            bool changed = k >= last.pieceText.size() || now.pieceText[k] != last.pieceText[k] ||
                           now.cellLefts[k] != last.cellLefts[k] ||
                           now.cellRights[k] != last.cellRights[k] ||
                           now.cellSelected[k] != last.cellSelected[k] ||
                           now.colourType != last.colourType;
            if (changed)
                DrawTextCell(dc, row, now, int(k), now.cellSelected[k] ? -1 : now.colourType,
                             now.pieceText[k]);
        }
        DrawTextCell(dc, row, now, int(n), 0, u' ');
    }

    // Rows outside the clip had their heads skipped, so remembering them as drawn would leave old
    // heads on the screen later.
    for (int row = 0; row < count; ++row)
        if (inClip(row)) lastRows[size_t(row)] = rows[size_t(row)];
    dcStack.Pop(&dc);
}

void RecordEditor::RedrawAll() {
    if (!document || document->LineCount() == 0) return;
    UiPainter &dc = PainterOf(canvas);
    dc.SetTextBackground(true, Background());
    DrawRows(dc, ClientRect());
    // A back end that shows windows natively paints them on its own paint event: ask for one.
    canvas.Invalidate(ClientRect());
}

// The order matters: the row counts feed the scroll range, the range limits where the caret can be
// scrolled to, and drawing and caret both use the resulting position.
void RecordEditor::Refresh() {
    if (!document || document->LineCount() == 0) return;
    MeasureAllLines();
    UpdateScrollRange();
    EnsureCaretVisible();
    RedrawAll();
    PlaceCaret();
    UpdateStatusText();
}

void RecordEditor::RefreshAll() {
    if (!document || document->LineCount() == 0) return;
    MeasureAllLines();
    UpdateScrollRange();
    EnsureCaretVisible();
    // Here lies the difference from Refresh: all rows are painted again, which is needed when
    // something outside the compared cells has changed.
    InvalidateRowCache();
    RedrawAll();
    PlaceCaret();
    UpdateStatusText();
}

void RecordEditor::OnPaint(UiPainter &dc) {
    // The fill wipes the window, so the remembered rows no longer describe what is on it.
    dc.FillRect(ClientRect(), Background());
    if (!document || !document->loaded || document->LineCount() == 0) return;
    // The painter records the whole window, so the full redraw (while selecting with the
    // mouse or Shift, or with the tag highlight) and the update rectangle draw the same rows.
    InvalidateRowCache();
    DrawRows(dc, ClientRect());
    if (caret.shown) {
        UiRect shape{caret.x, caret.y, caret.x + caret.width, caret.y + caret.height};
        // The caret is a plain filled rectangle over the finished rows, so it has to come last.
        dc.FillRect(shape, caret.gray ? kGray : fieldColour);
    }
}

void RecordEditor::OnSize() {
    if (canvas.Exists()) canvas.Move(ClientRect());
    // The new windowRows is needed by UpdateScrollRange. The cache is spoiled after the row sets
    // have been resized, so that added rows are covered as well.
    ComputeWindowCells();
    if (document && document->LineCount() > 0) {
        MeasureAllLines();
        UpdateScrollRange();
    }
    InvalidateRowCache();
    canvas.Invalidate(ClientRect());
}

// Moves the caret to the cell at a row counted from the top of the record and an x relative to the
// text area. It sets the position and nothing else; drawing and scrolling are left to the caller.
void RecordEditor::CaretFromPoint(int row, int x) {
    int line = 0, offset = 0;
    LineOfRow(row, &line, &offset);
    int column = 7;
    PrepareLineCells(line);
    dcStack.Push();
    int cursor = 0, piece = 0;
    const char16_t script = workLine[0];
    while (NextRowPiece(&cursor, script)) {
        if (piece == offset) {
            for (size_t k = 0; k <= rowText.size(); ++k)
                if (cellLeft[k] <= x && x < cellRight[k]) {
                    column = cellColumn[k];
                    break;
                }
            break;
        }
        // Adding up the lengths of the passed pieces gives the first column of the wanted row,
        // which is used if no cell there contains x.
        column += int(rowText.size());
        ++piece;
    }
    PopMeasure();
    document->cursorLine = line;
    document->cursorColumn = column;
}

void RecordEditor::CellFromPoint(int row, int x, int *outColumn, int *outLine) {
    // CaretFromPoint answers by moving the caret, so the caret is borrowed for the question and
    // put back before anything is reported.
    const int keptColumn = document->cursorColumn, keptLine = document->cursorLine;
    CaretFromPoint(row, x);
    const int column = document->cursorColumn, line = document->cursorLine;
    document->cursorColumn = keptColumn;
    document->cursorLine = keptLine;
    // The space after the last character belongs to no character, so it is reported as a miss,
    // although a click there does place the caret.
    if (column >= int(document->Line(line).size())) {
        *outColumn = -1;
        *outLine = -1;
        return;
    }
    *outColumn = column;
    *outLine = line;
}

// Works in two ways. With both outputs given it reports the character under the point, or -1
// outside the text, and leaves the caret alone. Without them it moves the caret, and a point
// outside the text is taken to the nearest sensible place.
void RecordEditor::HitTest(int x, int y, int *outColumn, int *outLine) {
    if (!document || document->LineCount() == 0) return;
    const bool reporting = outColumn && outLine;
    auto miss = [&] {
        *outColumn = -1;
        *outLine = -1;
    };
    int c = x / cellWidth;
    int r = y / cellHeight + scrollPosition;
    const int total = TotalRows();
    if (r >= total) {
        if (reporting) return miss();
        r = total - 1;
    }
    int line = 0, offset = 0;
    LineOfRow(r, &line, &offset);
    const bool firstLine = offset == 0 && !RecordDocument::IsContinuation(document->Line(line));
    auto place = [&](int column) {
        document->cursorColumn = column;
        document->cursorLine = line;
    };
    const int width = TextWidth();
    int textX = 0;
    if (layoutDirection == 'L') {
        if (c < TagColumn() + 3) {
            if (reporting) return miss();
            int a = std::max(0, c - TagColumn());
            if (editTag && firstLine) return place(a + 1);
            // If the tag may not be edited, the click passes on to the next part. With the tag at
            // column 1 and the indicators at 5, a click on cell 2 leaves c at 1, which the next
            // test turns into the first indicator, column 4. A continuation line passes on further
            // to its subfield code.
            c = a;
        }
        if (c < IndicatorColumn() + 2) {
            if (reporting) return miss();
            int a = std::max(0, c - IndicatorColumn());
            if (firstLine) return place(a + 4);
            c = a;
        }
        if (c < SubfieldCodeColumn() + 1) {
            if (reporting) return miss();
            if (offset == 0) return place(6);
        }
        textX = x - TextColumn() * cellWidth;
    } else {
        if (c >= TagColumn()) {
            if (reporting) return miss();
            // On the reversed screen the descriptions lie beyond the tag, so the limit of 2 sends
            // clicks there to the tag's last character.
            int a = std::min(2, c - TagColumn());
            if (editTag && firstLine) return place(a + 1);
        } else if (c >= IndicatorColumn()) {
            if (reporting) return miss();
            int a = std::min(1, c - IndicatorColumn());
            if (firstLine) return place(a + 4);
        } else if (c >= SubfieldCodeColumn()) {
            if (reporting) return miss();
            if (offset == 0) return place(6);
        }
        textX = x - cellWidth;
    }
    if (textX < 0) {
        if (reporting) return miss();
        textX = 0;
    } else if (textX >= width) {
        if (reporting) return miss();
        // The cells exclude their right edge, so x equal to the width would lie in none of them;
        // the last pixel inside is used instead.
        textX = width - 1;
    }
    if (reporting)
        CellFromPoint(r, textX, outColumn, outLine);
    else
        CaretFromPoint(r, textX);
}
