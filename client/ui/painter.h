// Drawing through the interface: a painter that records what it is asked to draw. Text widths,
// wrapping and hit tests come from the back end's measure of the font it draws in (wx); the
// headless back end keeps fixed metrics, the same on every machine: a character's advance
// depends on its font and its range, half the font's height below U+0080, three fifths up to
// U+024F, the whole height above.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/ui.h"


/// An RGB picture, rows from the top, three bytes a pixel (red, green, blue).
struct UiImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    /// 0x00BBGGRR as the colours of the interface.
    uint32_t Pixel(int x, int y) const {
        const uint8_t *p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

/// What a painter may hold selected: a font, a colour for text or filling.
struct UiGdiObject {
    enum Kind { Font, TextColour, Brush } kind = Font;
    UiFont font;
    uint32_t colour = 0;
};

class UiPainter {
public:
    struct Op {
        std::string what;  // "text", "fill", "select", "line", "frame", "image", "invalidate"
        UiRect rect;
        std::string text;
        uint32_t colour = 0;
        // Text: the clip rectangle and the background it is drawn on, when set.
        bool clipped = false;
        UiRect clip;
        bool opaque = false;
        uint32_t background = 0;
        // Line and frame: the pen's width and style (0 solid, 1 dash, 2 dot, 4 dash-dot).
        int pen_width = 0, pen_style = 0;
        std::shared_ptr<const UiImage> image;
        UiFont font;  // text: the font it is drawn in
    };
    int Advance(char32_t ch) const;
    /// The text's width drawn as one string (the back end's measure of the whole text where it
    /// draws in real fonts, else the sum of the advances).
    int TextWidth(const std::string &utf8) const;
    int LineHeight() const { return font_.height + font_.height / 4; }
    /// The text broken at blanks into lines no wider than width (a longer word stands alone).
    std::vector<std::string> Wrap(const std::string &utf8, int width) const;
    /// Height of the wrapped text.
    int TextHeight(const std::string &utf8, int width) const;
    /// The index of the character whose cell holds x (0 before, the count after the text).
    int HitTest(const std::string &utf8, int x) const;

    void DrawText(int x, int y, const std::string &utf8);
    void FillRect(const UiRect &r, uint32_t colour);
    /// Text drawn after this is cut to the rectangle (null: not cut).
    void SetClip(const UiRect *clip);
    /// Text drawn after this fills its cell with the colour first (opaque), or not.
    void SetTextBackground(bool opaque, uint32_t colour);
    void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour, int width = 1, int style = 0);
    /// The rectangle's outline in a pen of the width (0 draws one pixel), filled with fill.
    void FrameRect(const UiRect &r, uint32_t pen, int width, uint32_t fill);
    void DrawImage(int x, int y, std::shared_ptr<const UiImage> image);
    /// An operation of another kind kept in the record ("invalidate").
    void Record(const std::string &what, const UiRect &r) {
        Op op;
        op.what = what;
        op.rect = r;
        ops_.push_back(std::move(op));
    }
    /// The object selected; returns the one it replaced (of the same kind).
    UiGdiObject Select(const UiGdiObject &object);
    const UiFont &Font() const { return font_; }
    uint32_t TextColour() const { return text_colour_; }
    const std::vector<Op> &Ops() const { return ops_; }
    void ClearOps() { ops_.clear(); }

private:
    UiFont font_;
    uint32_t text_colour_ = 0;
    uint32_t brush_ = 0xFFFFFF;
    bool clipped_ = false, opaque_ = false;
    UiRect clip_;
    uint32_t background_ = 0;
    std::vector<Op> ops_;
};

/// Selects the object into the painter; nothing for a null object.
void SelectGdiObject(UiPainter *painter, const UiGdiObject *object);
/// The painter that records a window's drawing.
UiPainter &PainterOf(const UiWindow &window);
/// Paints a window into its painter (the old drawing dropped): an owner-drawn list with
/// UI_ERASEBKGND, then UI_DRAWITEM for each line shown from the top index on; any other window
/// with UI_PAINT.
void PaintWindow(UiWindow &window);
/// The same into the painter given.
void PaintListLines(UiWindow &list, UiPainter &painter);
/// Drops the painter of a window that is gone.
void ForgetPainter(int handle);
