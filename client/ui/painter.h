// Drawing through the interface: a painter that records what it is asked to draw, with fixed
// metrics so that text widths, wrapping, heights and hit tests give the same answer on every
// machine. A character's advance depends on its font and its range: half the font's height
// below U+0080, three fifths up to U+024F, the whole height above.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/ui.h"

struct UiFont {
    std::string face = "Sans";
    int height = 16;
    bool bold = false;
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
        std::string what;  // "text", "fill", "line", "select", "invalidate"
        UiRect rect;
        std::string text;
        uint32_t colour = 0;
    };
    int Advance(char32_t ch) const;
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
    /// A one-pixel line from (x0, y0) to (x1, y1), recorded as "line" with rect {x0, y0, x1, y1}.
    void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour);
    /// An operation of another kind kept in the record ("invalidate").
    void Record(const std::string &what, const UiRect &r) { ops_.push_back({what, r, "", 0}); }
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
    std::vector<Op> ops_;
};

/// Selects the object into the painter; nothing for a null object.
void SelectGdiObject(UiPainter *painter, const UiGdiObject *object);
/// The painter that records a window's drawing.
UiPainter &PainterOf(const UiWindow &window);
/// Drops the painter of a window that is gone.
void ForgetPainter(int handle);
