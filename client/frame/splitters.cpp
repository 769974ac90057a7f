/*
 * Divides a window into rows and columns of panes with bars that the user can drag. Wanted sizes
 * live in the row and column lines; RecalcLayout turns them into positions, moves the panes and
 * marks bars and borders for redrawing. A pane is whichever child carries the cell's control id,
 * and MultiViewSplitter uses this to swap several views through one cell. Drawing goes through the
 * virtual OnDrawSplitter, where a null painter means invalidate, so the derived splitters can add
 * a focus frame or suppress the bars when locked.
 */
#include "client/frame/splitters.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "client/core/settings.h"
#include "client/frame/form_view.h"
#include "client/ui/resources.h"

namespace {

constexpr uint32_t kBarColour = 0xC0C0C0;
constexpr uint32_t kShadow = 0x808080, kLight = 0xFFFFFF;

// The right and bottom edges are outside, so a point on the line between a bar and the next pane
// belongs to one of them only.
bool Inside(const UiRect &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Red sits in the low byte: 180, 75, 25 becomes 0x194BB4.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The 3-D edge: top and left in one colour, bottom and right in the other; style 1 dashes.
void Draw3dRect(UiPainter &p, const UiRect &r, uint32_t top_left, uint32_t bottom_right, int style = 0) {
    // The far edges are drawn at right - 1 and bottom - 1, the last pixels that still belong to
    // the rectangle.
    p.DrawLine(r.left, r.top, r.right - 1, r.top, top_left, 1, style);
    p.DrawLine(r.left, r.top, r.left, r.bottom - 1, top_left, 1, style);
    p.DrawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottom_right, 1, style);
    p.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1, bottom_right, 1, style);
}

bool YesFlag(const char *key, const char *fallback) {
    char value[8];
    ReadCommonSetting("Splitter", key, fallback, value, sizeof value, 1, true);
    // Only a capital Y at the start of the value read counts as yes.
    return value[0] == 'Y';
}

// The design height of a form: its template's.
int DesignHeight(UiWindow *view) {
    // The cast also turns a null view into null, so an empty cell, a view that is no form and an
    // unreadable template all answer -1, which callers take as no limit.
    auto *form = dynamic_cast<ABaseFormView *>(view);
    if (!form) return -1;
    UiDialogTemplate t;
    if (!LoadDialogTemplate(form->TemplateId(), &t)) return -1;
    return t.h;
}

}  // namespace

// Accepts exactly three digits per field, with commas between: "180,075,025" passes, while
// "180,75,25" has nine characters and is refused. The colour is written only on success, so a
// caller's value survives a bad text.
bool ParseFrameSplitterColour(const char *text, uint32_t *colour) {
    if (!text || std::strlen(text) != 11) return false;
    int fields[3];
    for (int f = 0; f < 3; ++f) {
        const char *p = text + f * 4;
        // The last field has no comma after it; p[3] is the end of the string there.
        if (f < 2 && p[3] != ',') return false;
        for (int i = 0; i < 3; ++i)
            if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
        fields[f] = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        if (fields[f] > 255) return false;
    }
    *colour = Rgb(fields[0], fields[1], fields[2]);
    return true;
}

// Row c of the key table fills colours[c], so its order must match the colour constants that
// DrawFocusFrame uses as indexes.
SplitterFocusStyle SplitterFocusStyle::Read() {
    static constexpr const char *kKeys[kColours][2] = {
        {"FOCUS_HILIGHT_COLOR_LTO", "180,075,025"}, {"FOCUS_HILIGHT_COLOR_RBO", "245,005,025"},
        {"FOCUS_HILIGHT_COLOR_LTI", "145,095,075"}, {"FOCUS_HILIGHT_COLOR_RBI", "220,065,040"},
        {"FOCUS_HILIGHT_COLOR_BROKEN", "255,000,000"},
    };
    SplitterFocusStyle s;
    s.highlight = YesFlag("HighlightFocusedPane", "Y");
    s.broken_line = YesFlag("FocusedPaneBrokenLine", "N");
    for (int c = 0; c < kColours; ++c) {
        char value[16];
        ReadCommonSetting("Splitter", kKeys[c][0], kKeys[c][1], value, sizeof value, 11, true);
        // A setting that does not parse is replaced by the default beside its key, so one bad
        // colour does not affect the others.
        if (!ParseFrameSplitterColour(value, &s.colours[c])) ParseFrameSplitterColour(kKeys[c][1], &s.colours[c]);
    }
    return s;
}

// Draws two frames, one pixel inside the other. The broken style uses a single colour for all
// eight lines, the solid one a separate pair for each frame.
void SplitterFocusStyle::DrawFocusFrame(UiPainter &painter, const UiRect &r) const {
    UiRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (broken_line) {
        for (const UiRect &x : {r, inner}) Draw3dRect(painter, x, colours[kBroken], colours[kBroken], 1);
        return;
    }
    Draw3dRect(painter, r, colours[kOuterTopLeft], colours[kOuterBottomRight]);
    Draw3dRect(painter, inner, colours[kInnerTopLeft], colours[kInnerBottomRight]);
}

// ---- ASplitterWnd ----

ASplitterWnd::ASplitterWnd(int rows, int columns)
    : UiWindow(UiKind::Splitter), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)),
      row_lines_(size_t(rows_)), column_lines_(size_t(columns_)) {
    RequireStyle(UI_OWNERDRAW);  // it draws its bars and borders
}

bool ASplitterWnd::CreateStatic(UiWindow *parent, int id, const UiRect &rect) {
    if (!Create(parent, id, rect)) return false;
    // CreateView takes a pane's rectangle from the line sizes, so they are worked out as soon as
    // the window exists.
    RecalcLayout();
    return true;
}

// The control id alone decides which child is the pane. A child that has given up its id is not
// found, even though it still belongs to the splitter.
UiWindow *ASplitterWnd::GetPane(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    for (UiWindow *c : Children())
        if (c->Id() == PaneId(row, column)) return c;
    return nullptr;
}

// Climbs from a window at any depth to the splitter's direct child and matches that child's id
// with the cells. Row and column are left alone when the answer is false, as for a null window or
// one outside the splitter.
bool ASplitterWnd::PaneOf(const UiWindow *w, int *row, int *column) const {
    for (; w; w = w->Parent())
        if (w->Parent() == this)
            for (int r = 0; r < rows_; ++r)
                for (int c = 0; c < columns_; ++c)
                    if (w->Id() == PaneId(r, c)) {
                        if (row) *row = r;
                        if (column) *column = c;
                        return true;
                    }
    return false;
}

bool ASplitterWnd::CreateView(int row, int column, UiWindow &view) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || view.Exists()) return false;
    UiRect cell = BorderRect(row, column);
    UiRect inside{cell.left + kBorder, cell.top + kBorder, cell.right - kBorder, cell.bottom - kBorder};
    if (auto *form = dynamic_cast<ABaseFormView *>(&view)) {
        if (!form->CreateForm(this, inside)) return false;
        // CreateForm is given no control id, so the form gets its cell here; without it GetPane
        // would not find the form and layouts would pass it by.
        form->SetControlId(PaneId(row, column));
        return true;
    }
    return view.Create(this, PaneId(row, column), inside);
}

// Only stores the wishes: nothing moves until the next RecalcLayout. A negative ideal means that
// the row takes a share of the free room.
void ASplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
    if (row < 0 || row >= rows_) return;
    row_lines_[size_t(row)].ideal = ideal;
    row_lines_[size_t(row)].minimum = std::max(minimum, 0);
}

void ASplitterWnd::SetColumnInfo(int column, int ideal, int minimum) {
    if (column < 0 || column >= columns_) return;
    column_lines_[size_t(column)].ideal = ideal;
    column_lines_[size_t(column)].minimum = std::max(minimum, 0);
}

int ASplitterWnd::RowHeight(int row) const { return row >= 0 && row < rows_ ? row_lines_[size_t(row)].size : 0; }
int ASplitterWnd::ColumnWidth(int column) const {
    return column >= 0 && column < columns_ ? column_lines_[size_t(column)].size : 0;
}

// Gives each line its start and size along one direction. The last line takes whatever remains,
// whatever its own ideal or minimum. Three lines without an ideal in a total of 304 with bars of 4
// share 296: the first gets 296 / 3 = 98, the second 198 / 2 = 99, and the last starts at 205 and
// gets 99.
void ASplitterWnd::Place(std::vector<Line> &lines, int total) const {
    int n = int(lines.size());
    int left = total - bar_ * (n - 1);
    int at = 0;
    for (int i = 0; i < n; ++i) {
        Line &l = lines[size_t(i)];
        int size;
        if (i == n - 1) size = std::max(total - at, 0);
        else {
            // A line without a wanted size shares what is left with the lines after it.
            size = l.ideal >= 0 ? l.ideal : left / (n - i);
            // The minimum may raise the size, but the room left caps it; the inner max keeps the
            // upper limit from falling below zero, which clamp does not allow.
            size = std::clamp(std::max(size, l.minimum), 0, std::max(total - at, 0));
        }
        l.at = at;
        l.size = size;
        left -= size;
        at += size + bar_;
    }
}

// Adjusts the wanted height of the upper of two rows to the forms in column 0. An ideal of 1 or
// less, or one that fills the total, passes through unchanged, so an unset or closed row stays so.
int ASplitterWnd::FormRowHeight(int ideal, int total) const {
    if (rows_ != 2 || ideal <= 1 || ideal >= total) return ideal;
    const auto *upper = dynamic_cast<const ABaseFormView *>(GetPane(0, 0));
    const auto *lower = dynamic_cast<const ABaseFormView *>(GetPane(1, 0));
    if (!upper || upper->TemplateHeight() <= 0) return ideal;
    // Above a view that is no form the upper form's stretched controls keep their least height.
    if (!lower) return std::max(ideal, upper->StretchedHeight() + 2 * kBorder);
    // The upper form its template's height where the lower one keeps room for its controls,
    // and never so low that its stretched controls are squeezed.
    int height = std::max(ideal, upper->TemplateHeight() + 2 * kBorder);
    // Say the total is 400, the bar 4, the border 2, the ideal 100 and the upper template 200: the
    // height is first 204. A lower form needing 220 cuts it to 400 - 4 - 220 - 4 = 172. The upper
    // form's stretched height is applied last and so wins when both cannot fit.
    height = std::min(height, total - bar_ - lower->SmallestHeight() - 2 * kBorder);
    return std::max(height, upper->StretchedHeight() + 2 * kBorder);
}

void ASplitterWnd::RecalcLayout() {
    if (!Exists()) return;
    UiRect r = ClientRect();
    // The upper form's room: Place sizes the row from its ideal height, which stays the one the
    // user or the program set.
    const int ideal = rows_ > 0 ? row_lines_[0].ideal : -1;
    if (rows_ > 0) row_lines_[0].ideal = FormRowHeight(ideal, r.Height());
    Place(row_lines_, r.Height());
    // Left in place, the adjusted height would count as the wanted one from the next layout on.
    if (rows_ > 0) row_lines_[0].ideal = ideal;
    Place(column_lines_, r.Width());
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column)
            if (UiWindow *p = GetPane(row, column)) {
                UiRect c = BorderRect(row, column);
                // In a cell narrower than its two borders the inner max gives a pane of zero size
                // instead of a rectangle turned inside out.
                p->Move({c.left + kBorder, c.top + kBorder, std::max(c.right - kBorder, c.left + kBorder),
                         std::max(c.bottom - kBorder, c.top + kBorder)});
            }
    DrawAllSplitBars(nullptr);
}

// Row and column are written only when the active cell has a pane, so callers that need to tell
// must preset them.
UiWindow *ASplitterWnd::GetActivePane(int *row, int *column) const {
    UiWindow *w = GetPane(active_row_, active_column_);
    if (w && row) *row = active_row_;
    if (w && column) *column = active_column_;
    return w;
}

// With no window given, the cell's pane is used; if there is none either, the active cell and the
// focus stay as they were.
void ASplitterWnd::SetActivePane(int row, int column, UiWindow *w) {
    if (!w) w = GetPane(row, column);
    if (!w) return;
    active_row_ = row;
    active_column_ = column;
    if (UiApp *app = CurrentUi()) app->SetFocus(w);
}

UiRect ASplitterWnd::BorderRect(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
    const Line &r = row_lines_[size_t(row)];
    const Line &c = column_lines_[size_t(column)];
    return {c.at, r.at, c.at + c.size, r.at + r.size};
}

// The last row has no bar below it and gives an empty rectangle. A row at 0 with size 100 and a
// bar of 4 gives 100 to 104, and Place starts the next row at 104.
UiRect ASplitterWnd::RowBarRect(int row) const {
    if (row < 0 || row + 1 >= rows_) return {};
    const Line &r = row_lines_[size_t(row)];
    return {0, r.at + r.size, ClientRect().Width(), r.at + r.size + bar_};
}

UiRect ASplitterWnd::ColumnBarRect(int column) const {
    if (column < 0 || column + 1 >= columns_) return {};
    const Line &c = column_lines_[size_t(column)];
    return {c.at + c.size, 0, c.at + c.size + bar_, ClientRect().Height()};
}

// Without a painter the area is only marked, and the drawing follows when UI_PAINT brings one. An
// empty rectangle paints nothing, which the locked splitters rely on to suppress an element.
void ASplitterWnd::OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect) {
    if (!painter) {
        Invalidate(rect);
        return;
    }
    if (rect.Empty()) return;
    if (type == UiSplitElement::Border) Draw3dRect(*painter, rect, kShadow, kLight);
    else painter->FillRect(rect, kBarColour);
}

void ASplitterWnd::OnInvertTracker(const UiRect &rect) {
    if (!rect.Empty()) PainterOf(*this).Record("tracker", rect);
}

void ASplitterWnd::DrawAllSplitBars(UiPainter *painter) {
    if (!Exists()) return;
    for (int row = 0; row + 1 < rows_; ++row) OnDrawSplitter(painter, UiSplitElement::Bar, RowBarRect(row));
    for (int column = 0; column + 1 < columns_; ++column)
        OnDrawSplitter(painter, UiSplitElement::Bar, ColumnBarRect(column));
    for (int row = 0; row < rows_; ++row)
        for (int column = 0; column < columns_; ++column)
            OnDrawSplitter(painter, UiSplitElement::Border, BorderRect(row, column));
}

// Carries a drag from press to release and answers 1 when the event was used, 0 when OnMessage
// should pass it on. At most one of drag_row_ and drag_column_ is set at a time, and both at -1
// means no drag. The panes stay put while the tracker moves; only the release changes a size.
int64_t ASplitterWnd::SplitterMouse(const UiEvent &event) {
    int x = PointX(event.lparam), y = PointY(event.lparam);
    auto place = [&](int pos) {
        // The tracker follows the pointer within the splitter.
        if (drag_row_ >= 0) {
            // The offset keeps the bar under the same point of the pointer: a bar at 100 pressed
            // at 102 gives offset 2, and moving to 152 puts the tracker at 150.
            int top = std::clamp(pos - drag_offset_, 0, std::max(ClientRect().Height() - bar_, 0));
            return UiRect{0, top, ClientRect().Width(), top + bar_};
        }
        int left = std::clamp(pos - drag_offset_, 0, std::max(ClientRect().Width() - bar_, 0));
        return UiRect{left, 0, left + bar_, ClientRect().Height()};
    };
    switch (event.message) {
    case UI_LBUTTONDOWN:
        drag_row_ = drag_column_ = -1;
        for (int row = 0; row + 1 < rows_; ++row)
            if (Inside(RowBarRect(row), x, y)) {
                drag_row_ = row;
                drag_offset_ = y - RowBarRect(row).top;
            }
        // Columns are searched only when no row bar was hit, so a press where two bars cross drags
        // the row bar.
        for (int column = 0; drag_row_ < 0 && column + 1 < columns_; ++column)
            if (Inside(ColumnBarRect(column), x, y)) {
                drag_column_ = column;
                drag_offset_ = x - ColumnBarRect(column).left;
            }
        if (drag_row_ < 0 && drag_column_ < 0) return 0;
        // The lambda reads drag_row_ and drag_offset_, so both must be set before this call.
        tracker_ = place(drag_row_ >= 0 ? y : x);
        OnInvertTracker(tracker_);
        return 1;
    case UI_MOUSEMOVE:
        if (drag_row_ < 0 && drag_column_ < 0) return 0;
        tracker_ = place(drag_row_ >= 0 ? y : x);
        OnInvertTracker(tracker_);
        return 1;
    case UI_LBUTTONUP: {
        if (drag_row_ < 0 && drag_column_ < 0) return 0;
        // The bar goes where the tracker was last drawn.
        UiRect t = tracker_;
        if (drag_row_ >= 0) {
            Line &l = row_lines_[size_t(drag_row_)];
            // The tracker is in client coordinates and the ideal is a length, so the line's start
            // is taken off: a tracker at 250 for a row starting at 104 gives 146. The layout below
            // still applies the minimum.
            l.ideal = std::max(t.top - l.at, 0);
        } else {
            Line &l = column_lines_[size_t(drag_column_)];
            l.ideal = std::max(t.left - l.at, 0);
        }
        drag_row_ = drag_column_ = -1;
        tracker_ = {};
        RecalcLayout();
        return 1;
    }
    default:
        return 0;
    }
}

int64_t ASplitterWnd::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SIZE:
        RecalcLayout();
        break;
    case UI_PAINT:
        // The painter travels in wparam; without one nothing is drawn. The whole client area is
        // filled first, because the bars and borders go on top of it.
        if (auto *painter = reinterpret_cast<UiPainter *>(event.wparam)) {
            painter->FillRect(ClientRect(), kBarColour);
            DrawAllSplitBars(painter);
        }
        return 0;
    case UI_LBUTTONDOWN:
    case UI_MOUSEMOVE:
    case UI_LBUTTONUP:
        if (SplitterMouse(event)) return 0;
        break;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- MultiViewSplitter ----

MultiViewSplitter::MultiViewSplitter(int rows, int columns) : ASplitterWnd(rows, columns), style_(SplitterFocusStyle::Read()) {
    SetBarSize(4);
}

// The view leaves its cell but remains a hidden child owned by views_, ready for ShowView to bring
// it back.
void MultiViewSplitter::Detach(int row, int column) {
    if (UiWindow *w = GetPane(row, column)) {
        w->SetControlId(0);
        w->Show(false);
    }
}

// Keeps one entry per cell in panes_, replacing the index when the cell is already listed. The
// cell's previous view must be detached first, or two children would carry the same id.
void MultiViewSplitter::Assign(int index) {
    View &v = views_[size_t(index)];
    auto it = std::find_if(panes_.begin(), panes_.end(),
                           [&](const Assignment &a) { return a.row == v.row && a.column == v.column; });
    if (it != panes_.end()) it->index = index;
    else panes_.push_back({v.row, v.column, index});
    v.window->SetControlId(PaneId(v.row, v.column));
    v.window->Show(true);
}

// Adds a view to a cell and shows it in place of the current one, which stays available by its
// index. The answer is the new view's index in views_, or -1 on failure. A negative ideal_height
// leaves the row's settings alone.
int MultiViewSplitter::CreatePaneView(int row, int column, std::unique_ptr<UiWindow> view, int ideal_height) {
    if (!view || row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return -1;
    UiWindow *old = GetPane(row, column);
    // The old view gives up the id before the new one is created with it; if the creation fails,
    // the id and visibility are handed back.
    Detach(row, column);
    if (ideal_height >= 0) SetRowInfo(row, ideal_height, 0);
    if (!CreateView(row, column, *view)) {
        if (old) {
            old->SetControlId(PaneId(row, column));
            old->Show(true);
        }
        return -1;
    }
    int index = int(views_.size());
    // The view has to be in the list before Assign, which looks it up by index.
    views_.push_back({row, column, std::move(view)});
    Assign(index);
    RecalcLayout();
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    return index;
}

// Does nothing for a view already in its cell or for an index out of range. ShowViewOf relies on
// the latter, since FindView answers -1 for an unknown window.
void MultiViewSplitter::ShowView(int index) {
    if (index < 0 || index >= int(views_.size())) return;
    const View &v = views_[size_t(index)];
    if (GetPane(v.row, v.column) == v.window.get()) return;
    Detach(v.row, v.column);
    Assign(index);
    RecalcLayout();
}

void MultiViewSplitter::ShowViewOf(UiWindow *view) { ShowView(FindView(view)); }

UiWindow *MultiViewSplitter::GetView(int index) const {
    return index >= 0 && index < int(views_.size()) ? views_[size_t(index)].window.get() : nullptr;
}

int MultiViewSplitter::FindView(const UiWindow *view) const {
    for (size_t i = 0; view && i < views_.size(); ++i)
        if (views_[i].window.get() == view) return int(i);
    return -1;
}

// Leaves row and column unchanged for an unknown index.
void MultiViewSplitter::GetViewPosition(int index, int *row, int *column) const {
    if (index < 0 || index >= int(views_.size())) return;
    if (row) *row = views_[size_t(index)].row;
    if (column) *column = views_[size_t(index)].column;
}

// The base class puts the focus on the pane itself, so a form's first control must be given it
// afterwards.
void MultiViewSplitter::SetActivePane(int row, int column, UiWindow *w) {
    ASplitterWnd::SetActivePane(row, column, w);
    if (auto *form = dynamic_cast<ABaseFormView *>(GetPane(row, column))) form->FocusFirstControl();
}

// Makes a known view's cell the active one, then tells the parent and the windows inside the
// splitter. Windows that are not in the view list are ignored.
void MultiViewSplitter::ActivateView(UiWindow *view) {
    int index = FindView(view);
    if (index < 0) return;
    int row = views_[size_t(index)].row, column = views_[size_t(index)].column;
    if (GetActivePane() != view) SetActivePane(row, column, view);
    // Set before the bars are redrawn, because OnDrawSplitter shows the focus frame only while it
    // is true.
    has_focus_ = true;
    RedrawSplitBars();
    UiApp *app = CurrentUi();
    if (!app) return;
    if (Parent()) app->Send(Parent(), kMsgViewPaneActivated, row, column);
    int other = -1;
    // Takes the first row that is not the active one: with two rows, row 0 gives 1 and row 1 gives
    // 0. A single row has no other, so no window is told.
    for (int r = 0; r < RowCount() && other < 0; ++r)
        if (r != row) other = r;
    if (other < 0 || column >= ColumnCount()) return;
    // Depth first over every descendant.
    std::vector<UiWindow *> stack(Children().rbegin(), Children().rend());
    while (!stack.empty()) {
        UiWindow *w = stack.back();
        stack.pop_back();
        app->Send(w, kMsgOtherPaneDeactivated, other, column);
        // Reads the children after the message was sent, so a handler must not destroy the window
        // that receives it.
        stack.insert(stack.end(), w->Children().rbegin(), w->Children().rend());
    }
}

// Adds the focus frame to the active cell's border. Locking suppresses the plain bars and borders
// but not this frame, which is why the full rectangle is used again after the locked call.
void MultiViewSplitter::OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect) {
    UiRect r = rect;
    if (locked_) {
        // A bar of zero width, any other element of nothing.
        if (type == UiSplitElement::Bar) r.left = r.right;
        else r = {};
        ASplitterWnd::OnDrawSplitter(painter, type, r);
        r = rect;
    }
    if (style_.highlight && (RowCount() > 1 || ColumnCount() > 1) && type == UiSplitElement::Border) {
        // The cell is told from the rectangle alone: a border starting at 0 is row or column 0,
        // and one starting further on, such as at 104, counts as 1.
        int row = rect.top != 0 ? 1 : 0, column = rect.left != 0 ? 1 : 0;
        int ar = -1, ac = -1;
        if (has_focus_ && GetActivePane(&ar, &ac) && ar == row && ac == column) {
            if (!painter) Invalidate(rect);
            else style_.DrawFocusFrame(*painter, rect);
            // Returns here so that the plain border is not drawn over the focus frame.
            return;
        }
    }
    if (!locked_) ASplitterWnd::OnDrawSplitter(painter, type, r);
}

void MultiViewSplitter::OnInvertTracker(const UiRect &rect) {
    // The first pane hears the tracker's top at each step, while the row itself keeps its size
    // until the release.
    if (UiApp *app = CurrentUi(); app && GetPane(0, 0)) app->Send(GetPane(0, 0), kMsgPaneHeight, rect.top, 0);
    ASplitterWnd::OnInvertTracker(rect);
}

int64_t MultiViewSplitter::OnMessage(const UiEvent &event) {
    if (event.message == UI_LBUTTONDOWN || event.message == UI_MOUSEMOVE || event.message == UI_LBUTTONUP) {
        if (locked_) return UiWindow::OnMessage(event);
        int y = PointY(event.lparam);
        int design = DesignHeight(GetPane(0, 0));
        // The bar cannot be taken or dragged above the form's design height + 5.
        if (design >= 0 && event.message != UI_LBUTTONUP) {
            if (y < design + 5) return UiWindow::OnMessage(event);
            UiEvent lower = event;
            // Press and move are shifted alike, so the shift drops out of the drag: pressed at 210
            // on a bar at 208, the offset is 211 - 208 = 3, and moving to 230 gives 231 - 3 = 228.
            // The release needs no shift because it uses the tracker.
            lower.lparam = MakePointParam(PointX(event.lparam), y + 1);
            return ASplitterWnd::OnMessage(lower);
        }
    }
    return ASplitterWnd::OnMessage(event);
}

// ---- TreeSplitter ----

TreeSplitter::TreeSplitter(int rows, int columns) : ASplitterWnd(rows, columns), style_(SplitterFocusStyle::Read()) {}

// The first window fills the first slot and each later call replaces the second. Zero means not
// set, so a null passed first leaves the first slot open for the next call.
void TreeSplitter::SetTreePane(UiWindow *w) {
    int handle = w ? w->Handle() : 0;
    if (!first_tree_) first_tree_ = handle;
    else second_tree_ = handle;
}

void TreeSplitter::OnDrawSplitter(UiPainter *painter, UiSplitElement type, const UiRect &rect) {
    UiRect r = rect;
    if (locked_) {
        if (type == UiSplitElement::Bar) r.left = r.right;
        else r = {};
        ASplitterWnd::OnDrawSplitter(painter, type, r);
    }
    if (style_.highlight && (RowCount() > 1 || ColumnCount() > 1) && type == UiSplitElement::Border) {
        int row = rect.top != 0 ? 1 : 0, column = rect.left != 0 ? 1 : 0;
        UiWindow *active = GetActivePane();
        // No active pane gives -1, since 0 would equal a tree handle that is not set.
        int handle = active ? active->Handle() : -1;
        // Only column 0 can light up: the first tree in row 0 and the second in row 1. The active
        // window's handle decides, not the active cell's position.
        bool lit = has_focus_ && ((handle == first_tree_ && row == 0 && column == 0) ||
                                  (handle == second_tree_ && second_tree_ && row == 1 && column == 0));
        if (lit) {
            if (!painter) Invalidate(rect);
            else style_.DrawFocusFrame(*painter, rect);
            return;
        }
    }
    if (!locked_) ASplitterWnd::OnDrawSplitter(painter, type, rect);
}

int64_t TreeSplitter::OnMessage(const UiEvent &event) {
    // While locked, mouse events skip the splitter's own handling, so no drag can start; sizing
    // and painting still go through it.
    if (locked_ && (event.message == UI_LBUTTONDOWN || event.message == UI_MOUSEMOVE || event.message == UI_LBUTTONUP))
        return UiWindow::OnMessage(event);
    return ASplitterWnd::OnMessage(event);
}
