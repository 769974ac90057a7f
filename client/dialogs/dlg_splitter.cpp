/*
 * Stacks panes above one another with draggable bars between them and marks the one in use. The
 * constructor reads the colours and flags once. Layout insets each pane by kBorder, and BorderRect
 * and BarRect work back from the pane's placed position, so painting, hit testing and dragging all
 * rely on Layout having run. SetActivePaneOf switches the focus frame on, after which FramedRow
 * follows the keyboard focus at each paint.
 */
#include "client/dialogs/dlg_splitter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "client/core/settings.h"

namespace {

struct ColourSetting {
    const char *key;
    const char *fallback;
};
// Indexed by ADlgSplitter::Colour, so the order must follow that enum. Each fallback must itself
// parse, because the constructor turns to it when the ini value does not.
constexpr ColourSetting kColourSettings[ADlgSplitter::kColours] = {
    {"FOCUS_HILIGHT_COLOR_LTO", "180,075,025"}, {"FOCUS_HILIGHT_COLOR_RBO", "245,005,025"},
    {"FOCUS_HILIGHT_COLOR_LTI", "145,095,075"}, {"FOCUS_HILIGHT_COLOR_RBI", "220,065,040"},
    {"FOCUS_HILIGHT_COLOR_BROKEN", "255,000,000"},
};

// Red goes into the low byte, as in a Win32 COLORREF: 255, 0, 0 becomes 0x0000FF.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

bool YesFlag(const char *key, const char *fallback) {
    char value[8];
    ReadCommonSetting("Splitter", key, fallback, value, sizeof value, 1, true);
    return value[0] == 'Y';
}

// The 3-D edge: top and left in one colour, bottom and right in the other; style 1 dashes.
void Draw3dRect(UiPainter &p, const UiRect &r, uint32_t top_left, uint32_t bottom_right, int style = 0) {
    // Right and bottom are exclusive, so the far edges lie one pixel inside them: a rectangle from
    // 0 to 10 is drawn at 0 and 9.
    p.DrawLine(r.left, r.top, r.right - 1, r.top, top_left, 1, style);
    p.DrawLine(r.left, r.top, r.left, r.bottom - 1, top_left, 1, style);
    p.DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottom_right, 1, style);
    p.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1, bottom_right, 1, style);
}

}  // namespace

// Leaves *colour untouched unless the whole text is valid.
bool ParseSplitterColour(const char *text, uint32_t *colour) {
    // Exactly "ddd,ddd,ddd": any other text (fields of other widths, other characters) is no
    // colour, also when its length happens to be 11.
    if (!text || std::strlen(text) != 11) return false;
    int fields[3];
    for (int f = 0; f < 3; ++f) {
        // A field and its comma take four characters, so the fields start at 0, 4 and 8:
        // "180,075,025" gives 180, 75 and 25.
        const char *p = text + f * 4;
        if (f < 2 && p[3] != ',') return false;
        for (int i = 0; i < 3; ++i)
            if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
        fields[f] = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        if (fields[f] > 255) return false;
    }
    *colour = Rgb(fields[0], fields[1], fields[2]);
    return true;
}

ADlgSplitter::ADlgSplitter(int rows) : UiSplitter(rows) {
    RequireStyle(UI_OWNERDRAW);  // it draws its borders and bars
    highlight_ = YesFlag("HighlightFocusedPane", "Y");
    broken_line_ = YesFlag("FocusedPaneBrokenLine", "N");
    for (int c = 0; c < kColours; ++c) {
        char value[16];
        ReadCommonSetting("Splitter", kColourSettings[c].key, kColourSettings[c].fallback, value,
                          sizeof value, 11, true);
        // A malformed ini value is replaced by the built-in colour; otherwise the entry would stay
        // 0, which is black.
        if (!ParseSplitterColour(value, &colours_[c]))
            ParseSplitterColour(kColourSettings[c].fallback, &colours_[c]);
    }
}

void ADlgSplitter::SetPane(int row, UiWindow *pane) {
    UiSplitter::SetPane(row, pane);
    Layout();
}

void ADlgSplitter::Layout() {
    // The inset below is taken from the rectangle RecalcLayout has just given the pane. Repeated
    // calls without it would shrink each pane by another kBorder on every side.
    RecalcLayout();
    for (int row = 0; row < RowCount(); ++row)
        if (UiWindow *p = Pane(row)) {
            UiRect r = p->Rect();
            p->Move({r.left + kBorder, r.top + kBorder, r.right - kBorder, r.bottom - kBorder});
        }
}

bool ADlgSplitter::SetActivePaneOf(UiWindow *window) {
    if (!FocusPane(window)) return false;
    // The focus goes to the window itself when it lies inside its pane.
    if (UiApp *app = CurrentUi(); app && window != Pane(RowOf(window))) app->SetFocus(window);
    // Nothing in this class clears the flag again, so the frame stays available after the first
    // activation.
    pane_activated_ = true;
    RedrawSplitBars();
    return true;
}

void ADlgSplitter::RedrawSplitBars() {
    if (!Exists()) return;
    for (int row = 0; row < RowCount(); ++row) {
        Invalidate(BorderRect(row));
        UiRect bar = BarRect(row);
        if (!bar.Empty()) Invalidate(bar);
    }
}

int ADlgSplitter::GetActivePane() const {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    // The pane that is or holds the focused window.
    return focus ? RowOf(focus) : -1;
}

int ADlgSplitter::FramedRow() const {
    // The frame needs an unlocked splitter, highlighting switched on, at least two rows and an
    // earlier SetActivePaneOf; keyboard focus alone does not bring it up.
    if (locked_ || !highlight_ || RowCount() < 2 || !pane_activated_) return -1;
    return GetActivePane();
}

// Adds back the inset Layout took off. A row without a pane gives an empty rectangle, which Paint
// skips.
UiRect ADlgSplitter::BorderRect(int row) const {
    UiWindow *pane = Pane(row);
    if (!pane) return {};
    UiRect r = pane->Rect();
    return {r.left - kBorder, r.top - kBorder, r.right + kBorder, r.bottom + kBorder};
}

UiRect ADlgSplitter::BarRect(int row) const {
    if (locked_ || row < 0 || row + 1 >= RowCount()) return {};
    UiRect pane = BorderRect(row);
    UiRect client = ClientRect();
    return {0, pane.bottom, client.Width(), pane.bottom + kBar};
}

void ADlgSplitter::DrawFocusFrame(UiPainter &painter, const UiRect &r) const {
    // Two nested one-pixel rectangles fill the two-pixel border exactly, so the frame does not
    // reach into the pane. A larger kBorder would leave a gap here.
    UiRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (broken_line_) {
        Draw3dRect(painter, r, colours_[kBroken], colours_[kBroken], 1);
        Draw3dRect(painter, inner, colours_[kBroken], colours_[kBroken], 1);
        return;
    }
    Draw3dRect(painter, r, colours_[kOuterTopLeft], colours_[kOuterBottomRight]);
    Draw3dRect(painter, inner, colours_[kInnerTopLeft], colours_[kInnerBottomRight]);
}

void ADlgSplitter::Paint(UiPainter &painter) const {
    // A locked splitter draws nothing of its own: no bars, no borders.
    if (locked_) return;
    int framed = FramedRow();
    for (int row = 0; row < RowCount(); ++row) {
        UiRect border = BorderRect(row);
        if (border.Empty()) continue;
        // Grey at the top and left with white at the bottom and right makes a plain border look
        // sunken.
        if (row == framed) DrawFocusFrame(painter, border);
        else Draw3dRect(painter, border, 0x808080, 0xFFFFFF);
        UiRect bar = BarRect(row);
        if (!bar.Empty()) painter.FillRect(bar, 0xC0C0C0);
    }
}

int64_t ADlgSplitter::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_PAINT: {
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        Paint(painter ? *painter : PainterOf(*this));
        return 0;
    }
    case UI_COMMAND:
    case UI_NOTIFY:
        // Not a frame's: commands and notifications of the panes go to the parent dialog.
        if (UiApp *app = CurrentUi(); app && Parent())
            return app->Send(Parent(), event.message, event.wparam, event.lparam);
        return 0;
    case UI_LBUTTONDOWN: {
        if (locked_) return 0;  // no tracking, the ordinary arrow
        int y = PointY(event.lparam);
        for (int row = 0; row + 1 < RowCount(); ++row) {
            UiRect bar = BarRect(row);
            // Starts a drag. A press that misses the bars leaves tracking_ as it was, normally -1,
            // and mouse moves then do nothing.
            if (y >= bar.top && y < bar.bottom) tracking_ = row;
        }
        return 0;
    }
    case UI_MOUSEMOVE:
        if (tracking_ >= 0 && !locked_) {
            // The row's new height is the pointer's distance from the row's top, which is where
            // the bar above ends. With that bar ending at 104 and the pointer at 150 the row gets
            // 46; a pointer above the top gives 0.
            int top = tracking_ == 0 ? 0 : BarRect(tracking_ - 1).bottom;
            SetRowInfo(tracking_, std::max(PointY(event.lparam) - top, 0), 0);
            Layout();
            RedrawSplitBars();
        }
        return 0;
    case UI_LBUTTONUP:
        tracking_ = -1;
        return 0;
    case UI_SIZE: {
        // The base class handles the new size first; Layout then insets the panes again within the
        // changed rows.
        int64_t answer = UiSplitter::OnMessage(event);
        Layout();
        return answer;
    }
    default:
        return UiSplitter::OnMessage(event);
    }
}
