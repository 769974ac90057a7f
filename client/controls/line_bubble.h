// The bubble a screen-line list shows while the right button is held on a row: each segment
// of the row under its column caption, one segment a line, wrapped to the bubble's width, in a
// topmost window that takes no focus; a balloon with a pointer whose tip is at the mouse.
#pragma once

#include <string>

#include "client/text/fonts.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

class AListBox;

class LineBubble : public UiWindow {
public:
    static constexpr int kWideWidth = 650;
    static constexpr uint32_t kBackground = 0xE1FFFF;  // the tooltip colour (255,255,225)

    LineBubble(AListBox *list, int timeout_seconds, bool balloon, int width);

    /// Shows the row under the caption line's captions with the pointer at (x, y) on the
    /// screen; false for an empty row line.
    bool Show(const std::string &caption_line, const std::string &row_line, int x, int y);
    void Hide();
    /// The height of the row's cells at the width.
    int MeasureHeight(int width);
    /// Paints into the painter in client coordinates.
    void Paint(UiPainter &painter);
    /// The bubble's text routine: wrapped without a line limit; a right-to-left text drawn from
    /// the right edge. The height.
    int DrawWideText(UiPainter &painter, int width, const std::string &font_code, std::u16string text,
                     int x, int y, bool draw);

    /// Where the last Show put it: the window and the body (screen coordinates), the pointer's
    /// corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) and the text width.
    const UiRect &WindowRect() const { return window_; }
    const UiRect &BodyRect() const { return body_; }
    int PointerCorner() const { return corner_; }
    int TextWidth() const { return width_; }

    int64_t OnMessage(const UiEvent &event) override;

private:
    struct Cell {
        const std::string *line;
        int segment;
        float start, end;
    };
    // The caption and value cells of segment i, mirrored for right-to-left lines.
    std::vector<Cell> CellsOf(int i) const;
    int CellHeight(UiPainter &painter, const Cell &cell, int width, int x, int y, bool draw);

    AListBox *list_;
    int timeout_;
    bool balloon_;
    int base_width_, width_;
    std::string caption_, row_;
    UiRect window_, body_;
    int corner_ = 0;
    DcObjectStack fonts_;
};
