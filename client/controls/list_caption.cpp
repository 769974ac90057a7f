/*
 * Stores each column's share of the width as a fraction and turns the shares into whole-pixel
 * header items, which painting, border dragging and the list's row layout read. Items count the
 * visible columns from the left, while columns_ also holds the hidden ones, and ColumnOfItem maps
 * the first numbering to the second. A resize goes from fractions to pixels through
 * ComputePixelWidths and SetItems; a drag goes the other way, from items back to fractions, which
 * are then saved. After a resize or the drag of an inner border the list gets kMsgMeasureAll,
 * because its rows wrap at the new widths.
 */
#include "client/controls/list_caption.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/text/bidi.h"

namespace {

HeaderConfigHook g_header_config;

}  // namespace

void SetHeaderConfigHook(HeaderConfigHook hook) { g_header_config = std::move(hook); }

ListBoxCaption::ListBoxCaption(UiWindow *owner, AListBox *list)
    : UiWindow(UiKind::Window), owner_(owner), list_(list) {
    RequireStyle(UI_OWNERDRAW);
}

void ListBoxCaption::Paint(UiPainter &p) {
    int height = ClientRect().Height();
    for (int v = 0; v < int(items_.size()); ++v) {
        int column = ColumnOfItem(v);
        UiRect r{ItemLeft(v), 0, ItemRight(v), height};
        // The push-button face: light grey with a dark border.
        p.FrameRect(r, 0x808080, 1, 0xD4D0C8);
        // The one blank item of a header without columns gets its face but has no caption to draw.
        if (column < 0) continue;
        const std::string &caption = columns_[size_t(column)].caption;
        if (caption.empty()) continue;
        fonts_.Push();
        DrawBidiTextWithFonts(&p, &fonts_, "ListBoxCaption", "", r.left + 3, r.top + 1, r.right - 3,
                              r.bottom - 1, caption.c_str(), int(caption.size()), 0, 0, 0xD4D0C8);
        fonts_.Pop(&p);
    }
    // The room over the list's scroll bar: an empty face, so that the header spans the list.
    int filled = items_.empty() ? 0 : ItemRight(int(items_.size()) - 1);
    // With a width of 300 and 16 pixels of scroll room the items end at 284, and this face covers
    // 284 to 300.
    if (filled < ClientRect().Width()) p.FrameRect({filled, 0, ClientRect().Width(), height}, 0x808080, 1, 0xD4D0C8);
}

int ListBoxCaption::ColumnRoom() const { return std::max(ClientRect().Width() - scroll_room_, 0); }

// Fractions 0.5, 0.5 and 1.0 add up to 2 and become 0.25, 0.25 and 0.5.
void ListBoxCaption::NormaliseFractions() {
    double sum = 0;
    int last = -1;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].hidden) columns_[i].fraction = 0;
        else {
            sum += columns_[i].fraction;
            last = int(i);
        }
    }
    // When the visible shares are all 0, a divisor of 1 leaves them at 0, and the last visible
    // column then takes the whole 1.0.
    double divisor = sum == 0 ? 1 : sum;
    double total = 0;
    for (Column &c : columns_)
        if (!c.hidden) {
            c.fraction /= divisor;
            total += c.fraction;
        }
    // Division can leave a sum just off 1; the last visible column absorbs the difference.
    if (last >= 0 && total != 1.0) columns_[size_t(last)].fraction += 1.0 - total;
}

void ListBoxCaption::ComputePixelWidths(int total) {
    int last = -1, used = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column &c = columns_[i];
        // The cast cuts off the part below one pixel: 100 pixels over three equal columns give 33
        // and 33, and the last column ends up with 34.
        c.pixel_width = c.hidden ? 0 : int(double(total) * c.fraction);
        if (!c.hidden) last = int(i);
    }
    if (last < 0) return;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (int(i) != last) used += columns_[i].pixel_width;
    columns_[size_t(last)].pixel_width = total - used;
}

// Reads items_, so the items must already be set; hidden columns have no item and stay at 0.
void ListBoxCaption::FractionsFromPixels() {
    int width = ColumnRoom();
    for (Column &c : columns_) c.fraction = 0;
    for (int v = 0; v < int(items_.size()); ++v) {
        int column = ColumnOfItem(v);
        if (column >= 0 && width > 0) columns_[size_t(column)].fraction = double(items_[size_t(v)]) / width;
    }
}

// The captions are looked up through ColumnOfItem, so the hidden flags in columns_ must be final
// before this runs.
void ListBoxCaption::SetItems(const std::vector<int> &widths) {
    items_ = widths;
    ClearItems();
    for (size_t v = 0; v < widths.size(); ++v) {
        int column = ColumnOfItem(int(v));
        AddItem(column >= 0 ? columns_[size_t(column)].caption : std::string());
    }
    if (CurrentUi() && Exists()) CurrentUi()->Invalidate(this);
}

std::vector<std::pair<std::string, int>> ListBoxCaption::AuditedColumns() const {
    std::vector<std::pair<std::string, int>> out;
    // A list without a caption line (no lines yet) shows one blank item and names no column.
    if (columns_.size() == 1 && columns_[0].caption.empty()) return out;
    for (int v = 0; v < int(items_.size()); ++v) {
        int c = ColumnOfItem(v);
        if (c >= 0) out.emplace_back(columns_[size_t(c)].caption, items_[size_t(v)]);
    }
    return out;
}

std::vector<std::string> ListBoxCaption::AuditedColumnValues(int v) const {
    std::vector<std::string> out;
    if (!list_ || AuditedColumns().empty()) return out;
    int c = -1;
    // Counts just the items that have a column, so v means the same entry here as in the result of
    // AuditedColumns.
    for (int item = 0, seen = 0; item < int(items_.size()); ++item)
        if (ColumnOfItem(item) >= 0 && seen++ == v) c = ColumnOfItem(item);
    if (c < 0) return out;
    for (int row = 0; row < list_->Count(); ++row) {
        std::string line;
        // A row still to be fetched shows nothing yet; a picture's segment names its file.
        if (list_->IsEmptyLine(row)) continue;
        if (list_->GetLine(&line, row) && ScreenLineSegmentAttribute(line.c_str(), c) != "bitmap")
            out.push_back(ScreenLineSegmentText(line.c_str(), c));
    }
    return out;
}

void ListBoxCaption::RebuildItems(int total) {
    ComputePixelWidths(total);
    std::vector<int> widths;
    for (const Column &c : columns_)
        if (!c.hidden) widths.push_back(c.pixel_width);
    if (columns_.empty()) widths.push_back(total);
    SetItems(widths);
}

void ListBoxCaption::ApplyPixelWidths() {
    // While this is false DragBorder returns at once, so a drag cannot work on items that are
    // being replaced.
    notifications_ = false;
    int width = ColumnRoom();
    if (columns_.empty() && items_.size() == 1) SetItems({width});
    else RebuildItems(width);
    notifications_ = true;
    if (CurrentUi() && list_) CurrentUi()->Send(list_, kMsgMeasureAll);
}

// An index past the end gives the width of all items together.
int ListBoxCaption::ItemLeft(int v) const {
    int left = 0;
    for (int i = 0; i < v && i < int(items_.size()); ++i) left += items_[size_t(i)];
    return left;
}

// With the second of three columns hidden, item 1 is column 2.
int ListBoxCaption::ColumnOfItem(int v) const {
    int seen = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].hidden) continue;
        if (seen++ == v) return int(i);
    }
    return -1;
}

// Gives item c the wanted width and lets the items to its right absorb the change, so that the
// header still fills ColumnRoom().
void ListBoxCaption::DragBorder(int c, int wanted) {
    int n = int(items_.size());
    if (!notifications_ || columns_.empty() || c < 0 || c >= n) return;
    int t = ColumnRoom();
    int before = 0, after = 0;
    for (int i = 0; i < c; ++i) before += items_[size_t(i)];
    for (int i = c + 1; i < n; ++i) after += items_[size_t(i)];
    std::vector<int> widths = items_;
    int l = wanted;
    notifications_ = false;
    // The last border is fixed to the right edge: the item takes what is left, and no fraction is
    // changed or saved.
    if (c == n - 1) {
        widths[size_t(c)] = t - before;
        SetItems(widths);
        notifications_ = true;
        return;
    }
    if (before + l + after >= t) {
        int keep = (n - c - 1) * kMinItem;
        // Room of 300, three items of 100, the first dragged to 290: the later two must keep 20,
        // so the width is cut to 280. The second bound stops the cut at the width that leaves the
        // later items as they are.
        if (t - l - before < keep) l = std::max(t - before - keep, t - after - before);
    } else if (l < kMinItem) {
        l = kMinItem;
    }
    widths[size_t(c)] = l;
    int room = t - l - before;
    if (room < after) {
        int excess = after - room;
        bool changed = true;
        // Takes one pixel per item in turn, so the later items shrink evenly; in that example both
        // go from 100 to 10. Items at 9 or less give nothing, and a round without any change ends
        // the loop.
        while (excess > 0 && changed) {
            changed = false;
            for (int i = c + 1; i < n && excess > 0; ++i)
                if (widths[size_t(i)] > 9) {
                    --widths[size_t(i)];
                    --excess;
                    changed = true;
                }
        }
    } else {
        int extra = room - after;
        // Item c is not the last one here, so there is a later item to widen and the loop ends.
        while (extra > 0)
            for (int i = c + 1; i < n && extra > 0; ++i) {
                ++widths[size_t(i)];
                --extra;
            }
    }
    SetItems(widths);
    notifications_ = true;
    FractionsFromPixels();
    if (list_) {
        list_->SaveUserColumnWidths();
        if (CurrentUi()) CurrentUi()->Send(list_, kMsgMeasureAll);
    }
}

void ListBoxCaption::ConfigureColumns() {
    if (!list_) return;
    std::vector<int> shown;
    // Without a hook the answer stays at cancel, and neither branch below runs.
    int answer = IDCANCEL;
    UiRect r = Rect();
    if (g_header_config) answer = g_header_config(owner_, this, r.right, r.top, list_->CaptionLine(), &shown);
    else std::fprintf(stderr, "controls: the column dialog is not there; the columns stay\n");
    if (answer == IDOK) {
        int visible = 0;
        for (int s : shown) visible += s != 0;
        // A dialog answer without a shown column keeps the columns as they were.
        if (shown.size() != columns_.size() || visible == 0) return;
        for (size_t i = 0; i < columns_.size(); ++i) {
            columns_[i].hidden = shown[i] == 0;
            // The shown columns start again with equal shares, so widths dragged earlier are given
            // up.
            columns_[i].fraction = columns_[i].hidden ? 0 : 1.0 / visible;
        }
        NormaliseFractions();
        list_->SaveUserColumnWidths();
        list_->RebuildCaptionItems();
        if (CurrentUi()) CurrentUi()->Send(list_, kMsgMeasureAll);
    } else if (answer == 9) {
        columns_.clear();
        // The columns are built again from the caption line, without the user's saved widths.
        list_->LoadCaptionColumns(list_->CaptionLine(), false);
    }
}

int64_t ListBoxCaption::OnMessage(const UiEvent &e) {
    if (e.message == UI_PAINT) {
        if (auto *p = reinterpret_cast<UiPainter *>(e.wparam)) Paint(*p);
        return 1;
    }
    if (e.message == UI_SIZE) {
        ApplyPixelWidths();
        return 0;
    }
    if (e.message == UI_LBUTTONDOWN) {
        // The button on a border (3 pixels either side) takes hold of it.
        int x = PointX(e.lparam);
        dragging_ = -1;
        // The search goes on after a hit, so of two borders within reach the right one is taken.
        for (int v = 0; v < int(items_.size()); ++v)
            if (std::abs(x - ItemRight(v)) <= 3) dragging_ = v;
        return 1;
    }
    if (e.message == UI_LBUTTONUP) {
        // The width changes once, on release; a pointer left of the item counts as 0.
        if (dragging_ >= 0) DragBorder(dragging_, std::max(PointX(e.lparam) - ItemLeft(dragging_), 0));
        dragging_ = -1;
        return 1;
    }
    if (e.message == UI_RBUTTONDOWN) {
        ConfigureColumns();
        return 1;
    }
    return UiWindow::OnMessage(e);
}
