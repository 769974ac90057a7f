// How the screen-line list paints and measures its rows: backgrounds and text colours by the
// row's state, a column per segment, text wrapped at blanks with a font per character and
// drawn in runs of one font, bitmap segments, and the "more" marker of a row that is too tall.
#include <algorithm>
#include <cstring>

#include "client/controls/dib_file.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/controls/screen_line.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/bidi.h"

namespace {

constexpr uint32_t kGreyText = 0x808080;
constexpr uint32_t kButtonText = 0x000000;
constexpr int kMaxWide = 5000;
constexpr int kPenDashDot = 4;

// Decides whether neighbouring characters can share one drawing call in DrawWideText.
bool SameFont(const UiFont &a, const UiFont &b) {
    return a.face == b.face && a.height == b.height && a.bold == b.bold;
}

// A bitmap segment's text must name a file in bmp/ and nothing else.
bool PlainFileName(const std::string &name) {
    // Two dots are refused anywhere, so a name like "a..b" gives no picture either.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

}  // namespace

std::vector<AListBox::Column> AListBox::Columns(const char *line, int width) const {
    std::vector<Column> out;
    int n = ScreenLineSegmentCount(line);
    if (caption_) {
        if (!caption_->Exists()) return out;  // the caption is gone: no text
        int v = 0;
        const auto &columns = caption_->Columns();
        for (size_t j = 0; j < columns.size(); ++j) {
            if (columns[j].hidden) continue;
            // An item from 0 to 100 gives text from 5 to 95.
            if (int(j) < n) out.push_back({int(j), caption_->ItemLeft(v) + 5, caption_->ItemRight(v) - 5});
            // Counts each visible column, even one for which the row has no segment, because the
            // item positions do not depend on the row.
            ++v;
        }
        return out;
    }
    for (int i = 0; i < n; ++i) {
        float start = 0, end = 0;
        int length = 0;
        if (!ScreenLineSegment(line, i, &length, &start, &end)) break;
        // A segment without width takes no column.
        if (start == end) continue;
        // At a width of 400, a segment from 0.25 to 0.5 spans 105 to 195.
        out.push_back({i, int(start * float(width) + 5), int(end * float(width) - 5)});
    }
    return out;
}

void AListBox::OnDrawItem(const UiDrawItem &item) {
    if (!item.painter || item.index < 0 || item.index >= count_) return;
    UiPainter &p = *item.painter;
    if ((item.action & UI_ODA_DRAWENTIRE) && source_ && IsEmptyLine(item.index)) {
        // A failed row shows its error line and posts no fetch, so painting alone does not repeat
        // the request.
        if (RowFailed(item.index)) {
            DrawRowText(p, item.rect, ErrorLine(item.index + 1), item.index, false, 0);
        } else if (!fetching_ && !fetch_posted_) {
            // The fetch runs once the paint is over: no server call and no box inside it.
            fetch_posted_ = true;
            if (UiApp *app = CurrentUi()) app->Post(this, kMsgFetchRows, item.index, 0);
        }
        return;
    }
    bool selected = item.state & UI_ODS_SELECTED;
    // A change of focus alone does not draw the text again.
    if (item.action & (UI_ODA_DRAWENTIRE | UI_ODA_SELECT)) DrawRow(p, item.rect, item.index, selected);
    bool focus_rect = selection_shown_ && (((item.action & UI_ODA_DRAWENTIRE) && (item.state & UI_ODS_FOCUS)) ||
                                           (item.action & UI_ODA_FOCUS));
    if (focus_rect) {
        const UiRect &r = item.rect;
        uint32_t c = p.TextColour();
        p.DrawLine(r.left, r.top, r.right - 1, r.top, c, 1, 2);
        p.DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, c, 1, 2);
        p.DrawLine(r.left, r.top, r.left, r.bottom - 1, c, 1, 2);
        p.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1, c, 1, 2);
    }
}

void AListBox::DrawRow(UiPainter &painter, const UiRect &rect, int index, bool selected) {
    std::string line;
    if (!GetLine(&line, index)) return;
    int flag = last_flag_;
    // The selected cell belongs to one row, so drawing another row as selected drops it. No
    // repaint is asked for, as this already runs inside one.
    if (selected && cell_row_ >= 0 && cell_row_ != index) ClearCellSelection(false);
    DrawRowText(painter, rect, line, index, selected, flag);
}

// Fills the row's background by its state, then draws each column over it. With a cell selected
// the row is only framed in the focus colour, and the cell's text background carries that colour
// instead.
void AListBox::DrawRowText(UiPainter &painter, const UiRect &rect, const std::string &line,
                           int index, bool selected, int flag) {
    const Colours &c = colours_;
    bool active = selected && selection_shown_ && !disabled_;
    bool cell = active && cell_row_ == index && cell_column_ >= 0;
    uint32_t b = BackgroundColour();
    if (info_list_ && selection_shown_ && index % 2 == 1) b = c.secondary_bg;
    // Comes after the striping of odd rows, so a disabled list has one colour throughout.
    if (disabled_) b = c.secondary_bg;
    UiRect framed{rect.left + 1, rect.top + 1, rect.right, rect.bottom};
    uint32_t row_bg;
    if (flag) {
        // The fill colour is kept in row_bg because the text is later drawn on an opaque
        // background, which has to match it.
        if (active && !cell) painter.FillRect(rect, row_bg = c.focus_highlight_bg);
        else if (active) painter.FrameRect(framed, c.focus_highlight_bg, extra_, row_bg = c.highlight_bg);
        else painter.FillRect(rect, row_bg = c.highlight_bg);
    } else {
        if (active && !cell) painter.FillRect(rect, row_bg = c.focus_bg);
        else if (active) painter.FrameRect(framed, c.focus_bg, extra_, row_bg = b);
        else painter.FillRect(rect, row_bg = b);
    }
    fonts_.Push();
    std::vector<Column> columns = Columns(line.c_str(), rect.Width());
    int ncols = int(columns.size());
    for (int k = 0; k < ncols; ++k) {
        const Column &col = columns[size_t(k)];
        int i = col.segment;
        std::string attribute = ScreenLineSegmentAttribute(line.c_str(), i);
        std::string text = ScreenLineSegmentText(line.c_str(), i);
        if (attribute == "bitmap") {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (auto image = GetBitmap(text)) painter.DrawImage(rect.left + col.x0, rect.top, image);
            continue;
        }
        // Compares segment indexes, not k, which shifts when columns are hidden.
        bool this_cell = cell && i == cell_column_;
        uint32_t fg, bg = row_bg;
        // Characters 1 and 2 of the attribute are the font code and 3 to 5 the colour code:
        // "a12345" gives "12" and "345". The attribute must have at least three characters, or
        // substr throws.
        std::string colour_code = attribute.substr(3, 3);
        if (flag) {
            fg = !active ? c.highlight_fg : !cell ? c.focus_highlight_fg
                                                  : this_cell ? c.focus_highlight_fg : c.highlight_fg;
            if (this_cell) bg = c.focus_highlight_bg;
        } else {
            // The segment's own colour is used on the plain background; on the focus colour the
            // text takes the matching focus colour.
            fg = !active ? GetSegmentColour(colour_code)
                         : !cell ? c.focus_fg : this_cell ? c.focus_fg : GetSegmentColour(colour_code);
            if (this_cell) bg = c.focus_bg;
        }
        UiGdiObject colour{UiGdiObject::TextColour, {}, fg};
        UiGdiObject old = painter.Select(colour);
        painter.SetTextBackground(true, bg);
        int alignment = 0;
        if (centred_ && ncols == 1) alignment = 3;
        // The two columns meet in the middle: the first is set to the right, the second to the
        // left.
        if (centred_ && ncols == 2) alignment = k == 0 ? 1 : 2;
        // The margins can exceed a narrow column: an item of 8 pixels gives 5 to 3, so the width
        // is raised to 1.
        int w = std::max(col.x1 - col.x0, 1);
        DrawSegmentText(painter, w, attribute.substr(1, 2), text.c_str(), int(text.size()), alignment,
                        rect.left + col.x0, rect.top, true);
        painter.Select(old);
    }
    painter.SetTextBackground(false, 0);
    fonts_.Pop(&painter);
}

// Uses the same Columns and DrawSegmentText as the drawing, with draw off, so the height fits what
// is painted later. Change the wrapping or the margins in one path only and rows are cut off or
// leave gaps.
int AListBox::MeasureRow(int index, int width) {
    // The text is not there yet, so a placeholder gets a fixed height.
    if (IsEmptyLine(index)) return 100;
    if (caption_ && !caption_->Exists()) return -1;
    std::string line;
    if (!GetLine(&line, index)) return 1;
    UiPainter painter;
    fonts_.Push();
    int height = 1;
    for (const Column &col : Columns(line.c_str(), width)) {
        std::string attribute = ScreenLineSegmentAttribute(line.c_str(), col.segment);
        std::string text = ScreenLineSegmentText(line.c_str(), col.segment);
        int h;
        if (attribute == "bitmap") {
            while (!text.empty() && text.back() == ' ') text.pop_back();
            auto image = GetBitmap(text);
            // A picture that cannot be loaded still counts one pixel.
            h = image ? image->height : 1;
        } else {
            h = DrawSegmentText(painter, std::max(col.x1 - col.x0, 1), attribute.substr(1, 2),
                                text.c_str(), int(text.size()), 0, 0, 0, false);
        }
        height = std::max(height, h);
    }
    fonts_.Pop(&painter);
    return height;
}

// With characters 10 wide and w at 40, "ab cd" overflows at "d"; the last blank before it is at 2,
// so the line is "ab " with 3 characters and the next starts at "c".
size_t WrapTextLine(std::u16string &t, size_t pos, int w,
                    const std::function<UiSize(char16_t)> &measure, std::vector<int> &widths,
                    int &height) {
    bool overflow = false;
    int taken = 0;
    height = 0;
    size_t i = pos;
    widths.clear();
    while (i < t.size()) {
        if (t[i] == u'#' && i + 1 < t.size() && t[i + 1] == u'#') {
            // The marks are changed in the caller's text, so they are drawn as blanks and counted
            // in this line: "ab##cd" gives 4 characters.
            t[i] = t[i + 1] = u' ';
            UiSize blank = measure(u' ');
            height = std::max(height, blank.cy);
            widths.push_back(blank.cx);
            widths.push_back(blank.cx);
            i += 2;
            break;
        }
        UiSize size = measure(t[i]);
        taken += size.cx;
        height = std::max(height, size.cy);
        // The character that overflows is recorded too, so widths can hold more entries than the
        // line has characters.
        widths.push_back(size.cx);
        ++i;
        if (taken > w) {
            overflow = true;
            break;
        }
    }
    size_t count = i - pos, n = count;
    if (overflow) {
        size_t c = count - 1;
        if (t[pos + c] == u' ') {
            // The line ends before the blank that overflowed; DrawWideText skips that blank.
            n = c;
        } else {
            size_t blank = std::u16string::npos;
            for (size_t k = 0; k < c; ++k)
                if (t[pos + k] == u' ') blank = k;
            n = blank == std::u16string::npos ? c : blank + 1;
        }
    }
    // A single character wider than w would give 0, and the caller's loop would then make no
    // progress.
    return std::max<size_t>(n, 1);
}

int AListBox::DrawSegmentText(UiPainter &painter, int w, const std::string &font_code,
                              const char *utf8, int length, int alignment, int x, int y,
                              bool draw) {
    std::string text(utf8, size_t(std::clamp(length, 0, kMaxWide + 1)));
    // One zero unit more than the conversion is told of, so the length search below finds an end.
    std::u16string wide(size_t(kMaxWide) + 1, u'\0');
    Utf8ToUtf16(wide.data(), text.c_str(), kMaxWide);
    wide.resize(std::char_traits<char16_t>::length(wide.data()));
    return DrawWideText(painter, w, font_code, std::move(wide), alignment, x, y, draw);
}

int AListBox::DrawWideText(UiPainter &painter, int w, const std::string &f, std::u16string t,
                           int a, int x, int y, bool draw) {
    // Shaping comes before measuring, because the widths must be those of the characters drawn.
    ShapeArabic(t);
    int d = TextDirection(t);
    // Text that runs from the right is set to the right unless the caller chose an alignment.
    if (a == 0) a = d == 2 ? 1 : 2;
    // The extra space is added above the text here and below it on return, so an empty text is
    // twice extra_ high.
    int h = extra_;
    int lines = 0;
    size_t pos = 0;
    auto measure = [&](char16_t ch) {
        fonts_.SelectFont(&painter, "ListBox", f, ch, 0);
        UiSize size;
        GetTextExtentWithSpacer(&painter, &ch, 1, &size);
        return size;
    };
    std::vector<int> widths;
    while (pos < t.size() && lines < 3) {
        int m = 0;
        size_t n = WrapTextLine(t, pos, w, measure, widths, m);
        if (h + m > kMaxRowHeight) {
            if (draw) {
                uint32_t colour = painter.TextColour();
                for (int dy : {4, 7, 10})
                    painter.DrawLine(x + w / 3, y + h + dy, x + 2 * w / 3, y + h + dy, colour, 1,
                                     kPenDashDot);
            }
            return h + 20;
        }
        if (draw) {
            std::u16string logical = t.substr(pos, n), visual;
            std::vector<int> map, directions;
            // The map gives the logical index of each visual position; widths is in logical order,
            // so it is read through the map below.
            LogicalToVisualText(logical, d == 2, &visual, &map, &directions);
            int total = 0;
            for (size_t k = 0; k < n; ++k) total += widths[k];
            int left = a == 1 ? x + w - total : a == 3 ? x + (w - total) / 2 : x;
            // Runs of one font, each drawn by one call; a character with a spacer alone.
            size_t k = 0;
            while (k < visual.size()) {
                fonts_.SelectFont(&painter, "ListBox", f, visual[k], 0);
                UiFont font = painter.Font();
                size_t end = k + 1;
                int run_width = widths[size_t(map[k])];
                if (!HasSpacer(visual[k])) {
                    while (end < visual.size() && !HasSpacer(visual[end])) {
                        fonts_.SelectFont(&painter, "ListBox", f, visual[end], 0);
                        if (!SameFont(painter.Font(), font)) break;
                        run_width += widths[size_t(map[end])];
                        ++end;
                    }
                    // Looking ahead may have left the font of the next run selected, so the font
                    // of this run is selected again.
                    fonts_.SelectFont(&painter, "ListBox", f, visual[k], 0);
                }
                UiRect clip{left, y + h, left + run_width, y + h + m};
                // Each run is clipped to its measured width and the height of the line, so it
                // cannot paint over its neighbours.
                painter.SetClip(&clip);
                TextOutWithSpacer(&painter, left, y + h, 0, &clip, visual.data() + k, int(end - k),
                                  nullptr);
                left += run_width;
                k = end;
            }
            painter.SetClip(nullptr);
        }
        h += m;
        pos += n;
        // The blank at the break is dropped, so the next line does not begin with it.
        if (pos < t.size() && t[pos] == u' ') ++pos;
        // Lines are counted only in three-line mode; otherwise the height limit alone ends the
        // text.
        if (three_lines_) ++lines;
    }
    return h + extra_;
}

uint32_t AListBox::GetSegmentColour(const std::string &code) {
    // The fixed colours are returned before the cache is touched, so it holds only colours from
    // the settings.
    if (disabled_) return kGreyText;
    if (info_list_ && !selection_shown_) return kButtonText;
    auto it = colour_cache_.find(code);
    if (it != colour_cache_.end()) return it->second;
    char value[32];
    std::string key = "Color" + code;
    ReadCommonSetting("TextListBox", key.c_str(), "000,000,000", value, sizeof value, 11, true);
    uint32_t colour = 0;
    // A value that is not exactly 11 characters long gives black.
    if (std::strlen(value) == 11) {
        auto part = [&](int at) {
            int v = 0;
            // Characters other than digits are skipped, so " 12" reads as 12; a part above 255
            // wraps, 300 becoming 44.
            for (int i = at; i < at + 3; ++i)
                if (value[i] >= '0' && value[i] <= '9') v = v * 10 + (value[i] - '0');
            return uint32_t(v % 256);
        };
        // The first number goes into the lowest byte: "255,128,000" becomes 0x0080FF.
        colour = part(0) | part(4) << 8 | part(8) << 16;
    }
    // Once the cache is full, further codes are read from the settings each time.
    if (int(colour_cache_.size()) < kColourCacheSize) colour_cache_[code] = colour;
    return colour;
}

std::shared_ptr<const UiImage> AListBox::GetBitmap(const std::string &name) {
    if (!PlainFileName(name) || name.size() > 255) return nullptr;
    // A hit may be null: the name was tried before and had no picture.
    for (const CachedBitmap &c : bitmap_cache_)
        if (c.name == name) return c.image;
    std::string path = BuildInstallCommonPath({"bmp", name});
    // Starts as a failure, so only a result set to 0 counts as a picture.
    int result = -1;
    DibFile dib(path, this, &result);
    std::shared_ptr<const UiImage> image = result == 0 ? dib.GetBitmap() : nullptr;
    // A missing picture is kept too, so that it is reported once; the oldest entry goes first.
    if (int(bitmap_cache_.size()) >= kBitmapCacheSize) bitmap_cache_.erase(bitmap_cache_.begin());
    // The cache shares ownership, so a picture dropped from it lives on while a caller still holds
    // it.
    bitmap_cache_.push_back({name, image});
    return image;
}
