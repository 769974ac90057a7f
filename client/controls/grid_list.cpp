/*
 * Turns clicks and keys into moves of the current cell and requests to the grid's parent, and
 * paints the rows. Two column numberings run through it: the current column is a display position,
 * while cell texts, spans and edit requests use the column's index, so OrderToIndex and
 * IndexToOrder stand wherever the two meet. The grid neither edits cells nor moves rows itself; it
 * sends a notification or message and the parent acts on it. A drag runs from BeginRowDrag to
 * EndRowDrag, with dragged_row_ holding its row in between.
 */
#include "client/controls/grid_list.h"

#include <algorithm>

#include "client/ui/painter.h"

namespace {

// Colours hold red in the lowest byte, so 0x800000 is a dark blue.
constexpr uint32_t kButtonFace = 0xC0C0C0, kButtonShadow = 0x808080, kDarkShadow = 0x404040,
                   kHighlight = 0xFFFFFF, kHighlightBack = 0x800000;

}  // namespace

int AGridListCtrl::InitGrid() { return 1; }

// Unmarked rows get 0, black. Paint also takes 0 as "not marked", so a mark colour of 0 would lose
// the highlight of the focused row.
uint32_t AGridListCtrl::RowTextColour(int row) const {
    int64_t data = RowData(row);
    return data == kMarkData1 ? mark1_ : data == kMarkData2 ? mark2_ : 0;
}

// A column cut off on either side is scrolled by its distance from the client's left edge.
// Scrolled by 50, a column at 20 lies at -30 and asks for -30; unscrolled in a client 200 wide,
// one at 180 with width 40 ends at 220 and asks for 180. A column wider than the client gives true
// each time.
bool AGridListCtrl::EnsureColumnVisible(int position) {
    int index = OrderToIndex(position);
    if (index < 0) return false;
    int x, w;
    ColumnSpan(index, &x, &w);
    int l = -ScrollX();  // row 0's left
    if (x + l < 0 || x + w + l > ClientRect().right) {
        ScrollHorizontally(x + l);
        return true;
    }
    return false;
}

void AGridListCtrl::InvalidateRow(int row) {
    UiRect r;
    if (RowRect(row, &r)) Invalidate(r);
}

void AGridListCtrl::BeginEdit(int row, int column) {
    std::string text = CellText(row, column);
    SendListEditNotification(this, kLvnBeginLabelEdit, row, column, text.c_str());
}

int AGridListCtrl::PlaceEditor(UiWindow *editor, int row, int column) {
    if (!editor || !EnsureRowVisible(row) || column < 0 || column >= ColumnCount() || ColumnWidth(column) <= 4)
        return 0;
    int position = IndexToOrder(column);
    int x, w;
    ColumnSpan(column, &x, &w);
    // Scrolling must come before RowRect, since it moves the row's left edge; x is relative to the
    // row and stays good. With the row at -50, x 120, width 80 and a client 200 wide, the editor
    // runs from 71 to 151.
    EnsureColumnVisible(position);
    UiRect bounds;
    RowRect(row, &bounds);
    UiRect r = bounds;
    r.left = x + bounds.left + 1;
    r.right = std::min(r.left + w, ClientRect().right);
    // A combo reaches 100 below the row, and one narrower than 30 gains 25, even past the client's
    // edge: 20 becomes 45.
    if (editor->Kind() == UiKind::Combo) {
        r.bottom += 100;
        if (r.Width() < 30) r.right += 25;
    }
    editor->Move(r);
    return 1;
}

// Takes the same path as a real click, so with check boxes on, a click in the first display column
// toggles the row instead of making the cell current.
void AGridListCtrl::ClickCell(int row, int column) {
    int x, y;
    CellPoint(row, column, &x, &y);
    if (UiApp *app = CurrentUi()) app->MouseDown(this, x, y);
}

void AGridListCtrl::ToggleRowCheck(int row) {
    // The range test also covers Space pressed while no row is focused.
    if (!CheckBoxes() || row < 0 || row >= RowCount()) return;
    // Changed before the notification, so the parent reads the new state from its handler.
    SetRowChecked(row, !RowChecked(row));
    InvalidateRow(row);
    SendListEditNotification(this, kLvnItemChanged, row, 0, nullptr);
}

void AGridListCtrl::BeginRowDrag(int row) {
    UiApp *app = CurrentUi();
    if (!app || !drag_allowed_ || dragging_ || !Parent()) return;
    dragged_row_ = row;
    // A reply of 0 refuses the drag, and so does a parent that leaves the message unanswered with
    // 0.
    if (app->Send(Parent(), kMsgGridMayDrag, row, 0) == 0) {
        dragged_row_ = -1;
        return;
    }
    dragging_ = true;  // the pointer captured, the row's image shown at it
}

void AGridListCtrl::EndRowDrag(int x, int y, bool over_grid) {
    UiApp *app = CurrentUi();
    if (!dragging_ || !app) return;
    // The drag state is cleared before the parent is asked, so its handlers already find
    // Dragging() false.
    dragging_ = false;
    int row = dragged_row_;
    dragged_row_ = -1;
    if (!over_grid || !Parent()) return;
    int target, column;
    HitTest(x, y, &target, &column);
    // The target is passed on as HitTest gave it, negative when the point lies on no row; the
    // parent must allow for that in both messages.
    if (app->Send(Parent(), kMsgGridMayDrop, row, target) != 0) app->Send(Parent(), kMsgGridMoveRow, row, target);
}

bool AGridListCtrl::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    int current = CurrentColumn();
    switch (key.vk) {
    case VK_SPACE:
        if (!CheckBoxes()) return false;
        ToggleRowCheck(FocusedRow());
        return true;
    case VK_RETURN:
        // Return is consumed even when there is no current cell to edit.
        if (current >= 0 && FocusedRow() >= 0) BeginEdit(FocusedRow(), OrderToIndex(current));
        return true;
    case VK_LEFT: {
        // To -1 at the most: no current cell.
        int to = std::max(current - 1, -1);
        SetCurrentColumn(to);
        // Position -1 has no column to show, so it is not scrolled to.
        bool scrolled = to >= 0 && EnsureColumnVisible(to);
        InvalidateRow(FocusedRow());
        if (scrolled) Invalidate(ClientRect());
        return true;
    }
    case VK_RIGHT:
        if (current + 1 < ColumnCount()) {
            SetCurrentColumn(current + 1);
            EnsureColumnVisible(current + 1);
            InvalidateRow(FocusedRow());
        }
        return true;
    default:
        return false;
    }
}

void AGridListCtrl::Paint() {
    UiPainter &painter = PainterOf(*this);
    painter.FillRect(ClientRect(), 0xFFFFFF);
    drew_sunken_ = false;
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    for (int row = TopRow(); row < RowCount(); ++row) {
        UiRect bounds;
        RowRect(row, &bounds);
        if (bounds.top >= ClientRect().bottom) break;
        bool focused = row == FocusedRow();
        uint32_t mark = RowTextColour(row);
        for (int position = 0; position < ColumnCount(); ++position) {
            int index = OrderToIndex(position), x, w;
            ColumnSpan(index, &x, &w);
            UiRect cell{bounds.left + x, bounds.top, bounds.left + x + w, bounds.bottom};
            // Compares display positions, so the sunken cell stays at its place on the screen when
            // columns are reordered.
            bool current = custom_drawing_ && focused && position == CurrentColumn();
            if (current) {
                // The current cell: button face, sunken frame.
                painter.FillRect(cell, kButtonFace);
                painter.DrawLine(cell.left, cell.bottom - 1, cell.left, cell.top, kButtonShadow);
                painter.DrawLine(cell.left, cell.top, cell.right - 1, cell.top, kButtonShadow);
                painter.DrawLine(cell.right - 1, cell.top, cell.right - 1, cell.bottom - 1, kButtonFace);
                // The outer frame lies one pixel outside the cell, over the edges of its
                // neighbours.
                painter.DrawLine(cell.left - 1, cell.bottom, cell.left - 1, cell.top - 1, kDarkShadow);
                painter.DrawLine(cell.left - 1, cell.top - 1, cell.right, cell.top - 1, kDarkShadow);
                painter.DrawLine(cell.right, cell.top - 1, cell.right, cell.bottom, kHighlight);
                painter.DrawLine(cell.left - 1, cell.bottom, cell.right, cell.bottom, kHighlight);
                drew_sunken_ = true;
            } else if (custom_drawing_ && focused && mark) {
                painter.FillRect(cell, kHighlightBack);
            }
            int text_left = cell.left;
            if (CheckBoxes() && position == 0) {
                // The row's check box, a cross when checked.
                UiRect box{cell.left + 3, cell.top + 4, cell.left + kCheckWidth - 1, cell.top + 16};
                painter.DrawLine(box.left, box.top, box.right, box.top, kButtonShadow);
                painter.DrawLine(box.right, box.top, box.right, box.bottom, kButtonShadow);
                painter.DrawLine(box.right, box.bottom, box.left, box.bottom, kButtonShadow);
                painter.DrawLine(box.left, box.bottom, box.left, box.top, kButtonShadow);
                if (RowChecked(row)) {
                    painter.DrawLine(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2, 0);
                    painter.DrawLine(box.right - 2, box.top + 2, box.left + 2, box.bottom - 2, 0);
                }
                text_left += kCheckWidth;
            }
            colour.colour = mark;
            painter.Select(colour);
            // Text starts two blanks in from the cell, or from the check box's strip: with left 10
            // and a blank 4 wide, at 18.
            painter.DrawText(text_left + 2 * painter.Advance(' '), cell.top + 2, CellText(row, index));
        }
    }
}

int64_t AGridListCtrl::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == UI_PAINT) {
        Paint();
        return 0;
    }
    if (event.message == UI_LBUTTONDOWN && app) {
        int x = int(event.lparam & 0xFFFF), y = int((event.lparam >> 16) & 0xFFFF);
        int row, column;
        HitTest(x, y, &row, &column);
        if (row < 0) return 0;  // no row: the click is ignored entirely
        int position = IndexToOrder(column);
        if (CheckBoxes() && position == 0) {
            int cx, cw;
            ColumnSpan(column, &cx, &cw);
            UiRect bounds;
            RowRect(row, &bounds);
            // Measured from the cell's left edge, so the strip still matches when the grid is
            // scrolled sideways.
            if (x - (bounds.left + cx) < kCheckWidth) {
                // On the check box: toggled, the row focused, no edit asked for.
                app->SetFocus(this);
                SetFocusedRow(row);
                ToggleRowCheck(row);
                return 0;
            }
        }
        // Compared before the current column is overwritten; afterwards the two would be equal.
        bool changed = position != CurrentColumn();
        SetCurrentColumn(position);
        EnsureColumnVisible(position);
        // Must be read before the focus and the focused row are set below. Otherwise a first click
        // into another row, in the same column, would already ask for an edit.
        bool had_focus = row == FocusedRow() && app->Focus() == this;
        app->SetFocus(this);
        SetFocusedRow(row);
        if (Parent())
            app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), UI_LBN_SELCHANGE), Handle());
        // A second click on the current cell asks for an edit.
        if (had_focus && !changed) BeginEdit(row, column);
        else InvalidateRow(row);
        return 0;
    }
    return UiGrid::OnMessage(event);
}
