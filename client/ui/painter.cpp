/*
 * Records drawing as a list of operations and measures text for layout. Each window has one
 * painter, found by its handle and made on first use; it lasts until ForgetPainter drops it.
 * PaintWindow empties the record, then sends the window messages carrying the painter's address,
 * and the handlers draw into it. Measuring asks the back end first and falls back to fixed metrics
 * when the answer is negative, so wrapping and text rectangles follow the same rule.
 */
#include "client/ui/painter.h"

#include <map>

#include "client/ui/backend.h"

namespace {

// Decodes one UTF-8 character at s[i]; a faulty byte counts as U+FFFD.
char32_t Next(const std::string &s, size_t *i) {
    unsigned char c = s[*i];
    // The number of bytes that must follow the lead byte; -1 for a byte that cannot start a
    // character.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n == 0) {
        ++*i;
        return c;
    }
    // A sequence cut off by the end of the string uses up one byte only, so the index still moves
    // and callers' loops end.
    if (n < 0 || *i + n >= s.size()) {
        ++*i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: for C3 A9, n is 1, C3 & 1F gives 3, and 3 << 6 | 29
    // gives U+00E9.
    char32_t v = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char d = s[*i + k];
        if ((d & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a possible start.
            ++*i;
            return 0xFFFD;
        }
        v = (v << 6) | (d & 0x3F);
    }
    *i += n + 1;
    return v;
}

UiPainter::Op MakeOp(const char *what, const UiRect &rect, const std::string &text, uint32_t colour) {
    UiPainter::Op op;
    op.what = what;
    op.rect = rect;
    op.text = text;
    op.colour = colour;
    return op;
}

std::map<int, UiPainter> &Painters() {
    // A map keeps references to its painters valid while others are added, so a paint may reach
    // for another window's painter.
    static std::map<int, UiPainter> painters;
    return painters;
}

}  // namespace

int UiPainter::Advance(char32_t ch) const {
    // The back end's own measure where it draws in real fonts: what is laid out fits.
    if (UiApp *app = CurrentUi()) {
        int measured = app->Backend().MeasureAdvance(font_, ch);
        if (measured >= 0) return measured;
    }
    // With a font height of 20, "a" advances 10, U+00E9 12 and U+4E2D 20.
    if (ch < 0x80) return font_.height / 2;
    if (ch <= 0x24F) return font_.height * 3 / 5;
    return font_.height;
}

int UiPainter::TextWidth(const std::string &s) const {
    // Drawn as one string, a text is as wide as the back end measures it whole: a sum of
    // rounded single advances would leave gaps between its letters.
    if (UiApp *app = CurrentUi(); app && !s.empty()) {
        int measured = app->Backend().MeasureText(font_, s);
        if (measured >= 0) return measured;
    }
    int w = 0;
    for (size_t i = 0; i < s.size();) w += Advance(Next(s, &i));
    return w;
}

std::vector<std::string> UiPainter::Wrap(const std::string &s, int width) const {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i <= s.size()) {
        size_t blank = s.find(' ', i);
        std::string word = s.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
        std::string joined = line.empty() ? word : line + " " + word;
        // A word on an empty line is taken without a width test, so one wider than the limit still
        // gets its line. With advances of 5 and width 30, "aa bb cc" gives "aa bb" (25) and "cc",
        // as all three need 40.
        if (!line.empty() && TextWidth(joined) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        if (blank == std::string::npos) break;
        i = blank + 1;
    }
    // An empty text still yields one empty line, so TextHeight is never less than one line.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

int UiPainter::TextHeight(const std::string &s, int width) const {
    return int(Wrap(s, width).size()) * LineHeight();
}

int UiPainter::HitTest(const std::string &s, int x) const {
    if (x < 0) return 0;
    int left = 0, index = 0;
    for (size_t i = 0; i < s.size(); ++index) {
        int a = Advance(Next(s, &i));
        // The index counts characters, not bytes. With advances of 10, "ab" gives 0 for x = 9, 1
        // for x = 10 and 2 from x = 20 on.
        if (x < left + a) return index;
        left += a;
    }
    return index;
}

void UiPainter::DrawText(int x, int y, const std::string &s) {
    Op op = MakeOp("text", {x, y, x + TextWidth(s), y + LineHeight()}, s, text_colour_);
    // Clip, background and font are copied into the operation, so changing them later does not
    // alter text already recorded.
    op.clipped = clipped_;
    op.clip = clip_;
    op.opaque = opaque_;
    op.background = background_;
    op.font = font_;
    ops_.push_back(std::move(op));
}

void UiPainter::SetClip(const UiRect *clip) {
    clipped_ = clip != nullptr;
    clip_ = clip ? *clip : UiRect{};
}

void UiPainter::SetTextBackground(bool opaque, uint32_t colour) {
    opaque_ = opaque;
    background_ = colour;
}

void UiPainter::DrawLine(int x0, int y0, int x1, int y1, uint32_t colour, int width, int style) {
    Op op = MakeOp("line", {x0, y0, x1, y1}, "", colour);
    op.pen_width = width;
    op.pen_style = style;
    ops_.push_back(std::move(op));
}

void UiPainter::FrameRect(const UiRect &r, uint32_t pen, int width, uint32_t fill) {
    Op op = MakeOp("frame", r, "", pen);
    op.pen_width = width;
    op.background = fill;
    ops_.push_back(std::move(op));
}

void UiPainter::DrawImage(int x, int y, std::shared_ptr<const UiImage> image) {
    if (!image) return;
    Op op = MakeOp("image", {x, y, x + image->width, y + image->height}, "", 0);
    op.image = std::move(image);
    ops_.push_back(std::move(op));
}

void UiPainter::FillRect(const UiRect &r, uint32_t colour) {
    ops_.push_back(MakeOp("fill", r, "", colour));
}

UiGdiObject UiPainter::Select(const UiGdiObject &o) {
    // Starting from a copy keeps the kind, so passing the result back to Select restores the
    // earlier state; that adds another "select" to the record.
    UiGdiObject old = o;
    switch (o.kind) {
    case UiGdiObject::Font: old.font = font_; font_ = o.font; break;
    case UiGdiObject::TextColour: old.colour = text_colour_; text_colour_ = o.colour; break;
    case UiGdiObject::Brush: old.colour = brush_; brush_ = o.colour; break;
    }
    ops_.push_back(MakeOp("select", {}, o.kind == UiGdiObject::Font ? o.font.face : "", o.colour));
    return old;
}

void SelectGdiObject(UiPainter *painter, const UiGdiObject *object) {
    if (painter && object) painter->Select(*object);
}

UiPainter &PainterOf(const UiWindow &window) { return Painters()[window.Handle()]; }

void PaintListLines(UiWindow &list, UiPainter &painter) {
    UiApp *app = CurrentUi();
    if (!app || !list.Exists()) return;
    // Taken before any drawing, because the check after each line must not touch a list that may
    // be gone by then.
    int handle = list.Handle();
    app->Send(&list, UI_ERASEBKGND, int64_t(&painter), 0);
    int bottom = list.ClientRect().Height();
    for (int i = list.TopIndex(); i < int(list.Items().size()); ++i) {
        UiRect r = list.ItemRect(i);
        // A line that is partly visible is still drawn; the first one starting at or below the
        // bottom ends the loop.
        if (r.top >= bottom) break;
        // The item lives on the stack and travels as an address, so it has to be sent, not posted,
        // and a handler must not keep it.
        UiDrawItem item{&painter, i, r, UI_ODA_DRAWENTIRE, 0};
        if (list.IsSelected(i)) item.state |= UI_ODS_SELECTED;
        if (list.IsSelected(i) && app->Focus() == &list) item.state |= UI_ODS_FOCUS;
        if (!list.Enabled()) item.state |= UI_ODS_DISABLED;
        app->Send(&list, UI_DRAWITEM, 0, int64_t(&item));
        if (!app->FromHandle(handle)) return;  // the drawing closed the list
    }
}

void PaintWindow(UiWindow &window) {
    UiPainter &p = PainterOf(window);
    // Only the operations go; the selected font, colours and clip carry over from the last paint.
    p.ClearOps();
    if ((window.Style() & UI_OWNERDRAW) && window.Kind() == UiKind::ListBox) PaintListLines(window, p);
    else if (CurrentUi()) CurrentUi()->Send(&window, UI_PAINT, int64_t(&p), 0);
}

void ForgetPainter(int handle) { Painters().erase(handle); }
