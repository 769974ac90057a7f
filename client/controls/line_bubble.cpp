#include "client/controls/line_bubble.h"

#include <algorithm>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/encoding.h"
#include "client/text/bidi.h"
#include "client/ui/backend.h"

namespace {

constexpr int kTimer = 1;

bool RightToLeft(const std::string &line) { return line.size() > 3 && line[3] == 'R'; }

}  // namespace

LineBubble::LineBubble(AListBox *list, int timeout_seconds, bool balloon, int width)
    : UiWindow(UiKind::Window), list_(list), timeout_(timeout_seconds), balloon_(balloon),
      base_width_(width), width_(width) {
    RequireStyle(UI_POPUP);
}

std::vector<LineBubble::Cell> LineBubble::CellsOf(int i) const {
    std::vector<Cell> cells;
    if (!caption_.empty()) cells.push_back({&caption_, i, 0.0f, 0.3f});
    cells.push_back({&row_, i, caption_.empty() ? 0.0f : 0.3f, 1.0f});
    for (Cell &c : cells)
        if (RightToLeft(*c.line)) {
            float s = c.start;
            c.start = 1 - c.end;
            c.end = 1 - s;
        }
    return cells;
}

int LineBubble::CellHeight(UiPainter &painter, const Cell &cell, int width, int x, int y, bool draw) {
    const char *line = cell.line->c_str();
    // A caption line with fewer segments than the row gives an empty caption.
    std::string attribute = ScreenLineSegmentAttribute(line, cell.segment);
    std::string text = ScreenLineSegmentText(line, cell.segment);
    int x0 = int(float(width) * cell.start + 5), x1 = int(float(width) * cell.end - 5);
    int w = std::max(x1 - x0, 1);
    if (attribute == "bitmap") {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        auto image = list_ ? list_->GetBitmap(text) : nullptr;
        if (image && draw) painter.DrawImage(x + x0, y, image);
        return image ? image->height : 0;
    }
    std::u16string wide(text.size() + 1, u'\0');
    Utf8ToUtf16(wide.data(), text.c_str(), int(text.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.data()));
    std::string font = attribute.size() >= 3 ? attribute.substr(1, 2) : "01";
    return DrawWideText(painter, w, font, std::move(wide), x + x0, y, draw);
}

int LineBubble::MeasureHeight(int width) {
    UiPainter painter;
    fonts_.Push();
    int height = 0;
    int n = ScreenLineSegmentCount(row_.c_str());
    for (int i = 0; i < n; ++i) {
        if (!ScreenLineSegmentAttribute(row_.c_str(), i).size()) break;
        int line = 0;
        for (const Cell &c : CellsOf(i)) line = std::max(line, CellHeight(painter, c, width, 0, 0, false));
        height += line;
    }
    fonts_.Pop(&painter);
    return height + 2;
}

bool LineBubble::Show(const std::string &caption_line, const std::string &row_line, int x, int y) {
    caption_ = caption_line;
    row_ = row_line;
    if (row_.empty()) return false;
    UiApp *app = CurrentUi();
    UiRect screen = app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 984};
    int cx = screen.Width(), cy = screen.Height();
    int w = base_width_, h = MeasureHeight(w);
    if (h > cy) {
        w = kWideWidth;
        h = MeasureHeight(w);
    }
    width_ = w;
    if (balloon_) {
        int px = w / 20, py = h / 5;
        bool right = x + w + px > cx, bottom = y + h + py > cy;
        if (right && bottom) {
            window_ = {x - w - px - 1, y - h - py - 1, x, y};
            body_ = {x - w - px, y - h - py, x - px, y - py};
            corner_ = 3;
        } else if (bottom) {
            window_ = {x, y - h - py - 1, x + w + px, y};
            body_ = {x + px, y - h - py, x + px + w, y - py};
            corner_ = 2;
        } else if (right) {
            window_ = {x - w - px - 1, y, x, y + h + py};
            body_ = {x - w - px, y + py, x - px, y + py + h};
            corner_ = 1;
        } else {
            window_ = {x, y, x + w + px, y + h + py};
            body_ = {x + px, y + py, x + px + w, y + py + h};
            corner_ = 0;
        }
        if (body_.left < 0 || body_.top < 0 || body_.right > cx || body_.bottom > cy) {
            int left = (cx - w - 1) / 2, top = (cy - h - 1) / 2;
            window_ = {left, top, left + w + 1, top + h + 1};
            body_ = {left + 1, top + 1, left + 1 + w, top + 1 + h};
            corner_ = 0;
        }
    } else {
        int left = x, top = y;
        if (top + h > cy) top -= h;
        if (top < 0) top = (cy - h) / 2;
        if (left + w > cx) left -= w;
        if (left < 0) left = (cx - w) / 2;
        window_ = body_ = {left, top, left + w, top + h};
    }
    if (!Exists()) Create(nullptr, 0, window_, "", UI_POPUP | UI_HIDDEN);
    Move(window_);
    UiWindow::Show(true);
    if (app) {
        app->Invalidate(this);
        if (timeout_ > 0) app->SetTimer(this, kTimer, timeout_ * 1000);
    }
    return true;
}

void LineBubble::Hide() {
    if (!Exists()) return;
    UiWindow::Show(false);
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
}

void LineBubble::Paint(UiPainter &p) {
    fonts_.Push();
    UiRect client = ClientRect();
    UiRect body{body_.left - window_.left, body_.top - window_.top, body_.right - window_.left,
                body_.bottom - window_.top};
    if (balloon_) {
        p.FrameRect({body.left - 1, body.top - 1, body.right + 1, body.bottom + 1}, 0x000000, 1, kBackground);
        int bx = corner_ % 2 == 0 ? body.left : body.right, by = corner_ < 2 ? body.top : body.bottom;
        int tx = corner_ % 2 == 0 ? client.left : client.right, ty = corner_ < 2 ? client.top : client.bottom;
        int dx = corner_ % 2 == 0 ? 10 : -10, dy = corner_ < 2 ? 10 : -10;
        p.DrawLine(bx + dx, by, tx, ty, 0x000000);
        p.DrawLine(tx, ty, bx, by + dy, 0x000000);
    } else {
        p.FillRect(client, kBackground);
        body = client;
    }
    UiGdiObject black{UiGdiObject::TextColour, {}, 0x000000};
    UiGdiObject old = p.Select(black);
    p.SetTextBackground(false, 0);
    int y = body.top;
    int n = row_.empty() ? 0 : ScreenLineSegmentCount(row_.c_str());
    for (int i = 0; i < n; ++i) {
        if (ScreenLineSegmentAttribute(row_.c_str(), i).empty()) break;
        int line = 0;
        for (const Cell &c : CellsOf(i))
            line = std::max(line, CellHeight(p, c, body.Width(), body.left, y, true));
        y += line;
    }
    p.Select(old);
    fonts_.Pop(&p);
}

int LineBubble::DrawWideText(UiPainter &painter, int w, const std::string &f, std::u16string t, int x,
                             int y, bool draw) {
    ShapeArabic(t);
    bool rtl = TextDirection(t) == 2;
    int h = 0;
    size_t pos = 0;
    auto measure = [&](char16_t ch) {
        fonts_.SelectFont(&painter, "ListBox", f, ch, 0);
        UiSize size;
        GetTextExtentWithSpacer(&painter, &ch, 1, &size);
        return size;
    };
    std::vector<int> widths;
    while (pos < t.size()) {
        int m = 0;
        size_t n = WrapTextLine(t, pos, w, measure, widths, m);
        if (draw) {
            std::u16string visual;
            std::vector<int> map, directions;
            LogicalToVisualText(t.substr(pos, n), rtl, &visual, &map, &directions);
            // Right to left from the right edge, last visual character first; else from x.
            int left = x;
            if (rtl) {
                int total = 0;
                for (size_t k = 0; k < n; ++k) total += widths[k];
                left = x + w - total;
            }
            size_t k = 0;
            while (k < visual.size()) {
                fonts_.SelectFont(&painter, "ListBox", f, visual[k], 0);
                UiFont font = painter.Font();
                size_t end = k + 1;
                int run = widths[size_t(map[k])];
                while (end < visual.size()) {
                    fonts_.SelectFont(&painter, "ListBox", f, visual[end], 0);
                    UiFont next = painter.Font();
                    if (next.face != font.face || next.height != font.height || next.bold != font.bold) break;
                    run += widths[size_t(map[end])];
                    ++end;
                }
                fonts_.SelectFont(&painter, "ListBox", f, visual[k], 0);
                UiRect clip{left, y + h, left + run, y + h + m};
                painter.SetClip(&clip);
                TextOutWithSpacer(&painter, left, y + h, 0, &clip, visual.data() + k, int(end - k), nullptr);
                left += run;
                k = end;
            }
            painter.SetClip(nullptr);
        }
        h += m;
        pos += n;
        if (pos < t.size() && t[pos] == u' ') ++pos;
    }
    return h;
}

int64_t LineBubble::OnMessage(const UiEvent &e) {
    if (e.message == UI_PAINT) {
        if (auto *p = reinterpret_cast<UiPainter *>(e.wparam)) Paint(*p);
        return 1;
    }
    if (e.message == UI_TIMER && e.wparam == kTimer) {
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
        Hide();
        return 0;
    }
    return UiWindow::OnMessage(e);
}
