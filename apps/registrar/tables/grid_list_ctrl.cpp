/*
 * Draws a column table as a grid list and turns clicks, keys, menus and header notices into
 * requests to the owner window. OnMessage and PreTranslateKey are the entry points. Selection
 * moves made here pass through SelectLine, which reports the new position to the parent, and line
 * commands from the menu, accelerators or UI_COMMAND meet in OnLineCommand. If the parent is not a
 * TableOwner, the table features drop out and the rest still works. Columns have two numberings,
 * the stored index and the display position. CurrentColumn holds a position, while CellText and
 * ColumnSpan take an index, so OrderToIndex and IndexToOrder stand between them.
 */
#include "apps/registrar/tables/grid_list_ctrl.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "apps/registrar/tables/cell_editors.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/ini_file.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/status_bar.h"
#include "client/controls/masked_edit.h"
#include "client/ui/painter.h"
#include "client/ui/resources.h"

namespace {

constexpr int kVkF2 = 0x71;
constexpr int kMsgHScroll = 0x0114;

// Colours here are 0x00BBGGRR. These greys have three equal bytes, so the byte order shows only
// once a real colour is added.
constexpr uint32_t kButtonFace = 0xC0C0C0, kButtonShadow = 0x808080, kDarkShadow = 0x404040,
                   kHighlight = 0xFFFFFF, kWindowText = 0;
constexpr int kAdministration = 6;

}  // namespace

// ---- MarkedLineColours ----

std::string MarkedLineColours::Path() {
    return BuildInstallProgramPathFor(kAdministration, {"tab"}) + "/Overseer.ini";
}

// Reads fixed character positions and does not look for the commas, so each part needs its leading
// zeros: "255,255,128" gives 255 | 255 << 8 | 128 << 16 = 0x80FFFF, but in "0,128,0" the second
// part starts at character 4 and reads as 8. A part beyond the end of the string counts as 0, and
// 256 wraps to 0.
uint32_t MarkedLineColours::ParseColour(const std::string &value) {
    auto part = [&](size_t at) {
        return at < value.size() ? uint32_t(std::atoi(value.substr(at, 3).c_str())) & 0xFFu : 0u;
    };
    return part(0) | part(4) << 8 | part(8) << 16;
}

// Costs one stat per call and parses again only if the path, the existence of the file or its time
// differs from the last call. Both outputs are set on every call, from the cached pair when
// nothing changed.
void MarkedLineColours::Refresh(uint32_t *text, uint32_t *back) {
    std::string path = Path();
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    // Nanoseconds are kept so that two writes within the same second can still differ. A missing
    // file gets 0, and existed_ tells it from a file whose time really is 0.
    int64_t mtime = exists ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    if (!known_ || path != path_ || exists != existed_ || mtime != mtime_) {
        known_ = true;
        path_ = path;
        existed_ = exists;
        mtime_ = mtime;
        // The defaults are set again on each reload, so a key that was removed from the file falls
        // back to its default and does not keep the previous colour.
        std::string fg = "000,128,000", bk = "255,255,128", value;
        if (exists) {
            ++reads_;
            if (IniReadValue(path, "TableMarkedLines", "FgColor", value)) fg = value.substr(0, 255);
            if (IniReadValue(path, "TableMarkedLines", "BkColor", value)) bk = value.substr(0, 255);
        }
        text_ = ParseColour(fg);
        back_ = ParseColour(bk);
    }
    *text = text_;
    *back = back_;
}

MarkedLineColours &CGridListCtrl::Colours() {
    static MarkedLineColours colours;
    return colours;
}

// ---- CGridListCtrl ----

TableOwner *CGridListCtrl::Table() const { return Parent() ? dynamic_cast<TableOwner *>(Parent()) : nullptr; }

int CGridListCtrl::Setup() {
    InitGrid();
    return 1;
}

// Takes a stored index and passes the display position to the base class. A negative index,
// meaning no column, is answered with 0 and nothing moves.
int CGridListCtrl::EnsureColumnVisible(int column) {
    if (column < 0) return 0;
    return AGridListCtrl::EnsureColumnVisible(IndexToOrder(column)) ? 1 : 0;
}

// Besides answering, this refreshes markedTextColour and markedBackColour, and only when the
// answer is true. Callers must therefore call it before they read either field, as the conditional
// expressions in the colour methods below do.
bool CGridListCtrl::LineDeactivated(int line) const {
    TableOwner *table = Table();
    if (!table || line < 0 || line >= RowCount()) return false;
    int64_t cells = RowData(line);
    // Row data of -1 marks a line with no cells behind it. The table is not asked about such a
    // line, and it counts as active.
    if (cells == -1 || !table->IsLineDeactivated(cells)) return false;
    // Read just before use, so that a change of the file shows at the next redraw.
    Colours().Refresh(&markedTextColour, &markedBackColour);
    return true;
}

uint32_t CGridListCtrl::RowTextColour(int row) const { return LineDeactivated(row) ? markedTextColour : kWindowText; }

uint32_t CGridListCtrl::RowBackColour(int row) const { return LineDeactivated(row) ? markedBackColour : 0xFFFFFF; }

uint32_t CGridListCtrl::CurrentCellColour(int row) const { return LineDeactivated(row) ? markedBackColour : kButtonFace; }

// With a table owner, the sunken current cell is drawn only while all columns are in the list. A
// list without a table owner has it at all times.
bool CGridListCtrl::FrameShown() const {
    return !Table() || CTableUtil::Instance().allColumnsInList;
}

void CGridListCtrl::RedrawLine(int line) {
    UiRect r;
    if (RowRect(line, &r)) Invalidate(r);
}

// Sends the begin-edit request and returns true once it is sent, whatever the receiver does with
// it. It returns false when no line is focused or when the current position is -1, which the Left
// key can produce.
bool CGridListCtrl::AskEdit() {
    int line = FocusedRow(), position = CurrentColumn();
    if (line < 0 || position < 0) return false;
    int column = OrderToIndex(position);
    std::string text = CellText(line, column);
    SendListEditNotification(this, kLvnBeginLabelEdit, line, column, text.c_str());
    return true;
}

// An out-of-range line is ignored. Selecting the line that already has the focus does not run
// OnLineSelected, so neither the form nor the parent is told again.
void CGridListCtrl::SelectLine(int line) {
    if (line < 0 || line >= RowCount()) return;
    bool changed = line != FocusedRow();
    SetFocusedRow(line);
    if (changed) OnLineSelected(line);
}

void CGridListCtrl::OnLineSelected(int line) {
    UiApp *app = CurrentUi();
    if (!app) return;
    TableOwner *table = Table();
    // The form follows the selection only in the layout with a visible key list beside a form.
    // formLine remembers the line last shown, so that the same line is not loaded into the form
    // twice in a row.
    if (table && !CTableUtil::Instance().allColumnsInList && table->HasKeyColumns() && table->KeyListWidth() != 0 &&
        table->HasForm() && line != formLine) {
        table->ShowLineInForm(line);
        formLine = line;
        // The focus is set back to the list after the form is filled, so that further arrow keys
        // keep moving the selection.
        app->SetFocus(this);
    }
    int n = RowCount();
    int code = n == 1 ? kPositionOnly : line == 0 ? kPositionFirst : line == n - 1 ? kPositionLast : kPositionOther;
    if (Parent()) app->Send(Parent(), kMsgListPosition, code, 0);
}

// The first click on a cell selects it, and a click on the cell that is already current asks to
// edit it. The old column and the old focused line must both be read before they are overwritten,
// or every click would look like a second one.
void CGridListCtrl::OnClick(int x, int y) {
    UiApp *app = CurrentUi();
    int line, column;
    HitTest(x, y, &line, &column);
    if (line < 0) return;  // below the last line: ignored entirely
    int before = CurrentColumn();
    int position = IndexToOrder(column);
    SetCurrentColumn(position);
    TableOwner *table = Table();
    if (table) table->HideKeyBubble();
    EnsureColumnVisible(column);
    bool had_focus = line == FocusedRow();
    // The focus moves before the selection does, so an editor open over the list loses the focus
    // while its own line is still the focused one.
    app->SetFocus(this);
    SelectLine(line);
    if (Parent()) app->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), UI_LBN_SELCHANGE), Handle());
    if (had_focus && position >= 0 && position == before) {
        // The first column asks only on its label, not on the item's icon gap at its left.
        int cx, cw;
        ColumnSpan(column, &cx, &cw);
        UiRect bounds;
        RowRect(line, &bounds);
        // Offset of the click within the cell. In the first displayed column it must be at least
        // 2, plus kCheckWidth when there are check boxes; elsewhere any offset will do.
        int inside = x - (bounds.left + cx);
        bool on_label = position != 0 || inside >= 2 + (CheckBoxes() ? kCheckWidth : 0);
        if (on_label) AskEdit();
        return;
    }
    RedrawLine(line);
}

// Acts only while the list itself has the focus, so keys typed into a floating editor are left
// alone. True stops the key here, false lets it go on.
bool CGridListCtrl::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != this) return false;
    TableOwner *table = Table();
    int current = CurrentColumn();
    switch (key.vk) {
    case VK_RETURN:
        // An Enter that asks for an edit goes no further: the dialog's default button would
        // otherwise close the window under the editor just opened. Any other Enter is normal.
        if ((!table || CTableUtil::Instance().allColumnsInList) && AskEdit()) return true;
        return false;
    case kVkF2:
        AskEdit();
        return false;
    case VK_LEFT: {
        // Position -1, no current cell, is the leftmost stop: from 0 the key goes to -1, and from
        // -1 it is swallowed without effect.
        if (current - 1 < -1) return true;
        SetCurrentColumn(current - 1);
        bool scrolled = current - 1 >= 0 && EnsureColumnVisible(OrderToIndex(current - 1));
        RedrawLine(FocusedRow());
        // When the column had to be scrolled into view, the whole client area has moved, so
        // redrawing the focused line alone would leave the others at their old offset.
        if (scrolled) Invalidate(ClientRect());
        return true;
    }
    case VK_RIGHT:
        if (current + 1 > ColumnCount() - 1) return true;
        SetCurrentColumn(current + 1);
        EnsureColumnVisible(OrderToIndex(current + 1));
        RedrawLine(FocusedRow());
        return true;
    case VK_ESCAPE:
        if (!table) return false;
        table->HideKeyBubble();
        // Escape is handed to the list directly and then reported as handled, so it does not
        // travel on to the window around the list.
        app->Send(this, UI_KEYDOWN, key.vk, key.scan);
        return true;
    default:
        if (table)
            if (int command = table->TranslateAccelerator(key)) {
                OnLineCommand(command);
                return true;
            }
        return false;
    }
}

// Does nothing without a table owner. Unknown commands are ignored, so callers may pass on
// whatever identifier they received.
void CGridListCtrl::OnLineCommand(int command) {
    TableOwner *table = Table();
    if (!table) return;
    int line = FocusedRow();
    switch (command) {
    case kCmdDeleteLine:
        table->DeleteSelectedLine();
        break;
    case kCmdCopyLine:
        // Set by copy and cut alike. BuildContextMenu keeps the item at position 2 grey until
        // then, and nothing in this file clears it again.
        copied = 1;
        table->CopySelectedLine();
        break;
    case kCmdShowKey:
        if (CTableUtil::Instance().allColumnsInList) {
            // The bubble opens at the screen point stored by the last right click. The point is
            // then zeroed, so a later command without a right click passes 0, 0.
            table->ShowKeyBubble(line, rightClickX, rightClickY);
            rightClickX = rightClickY = 0;
        }
        break;
    case kCmdPasteLine:
        table->PasteToSelectedLine();
        break;
    case kCmdCutLine:
        copied = 1;
        table->CutSelectedLine();
        break;
    case kCmdInsertLine:
        table->InsertEmptyLine();
        break;
    case kCmdDeactivateLine:
    case kCmdActivateLine: {
        if (line < 0 || RowData(line) == -1) break;
        if (command == kCmdDeactivateLine) table->DeactivateLine(RowData(line));
        else table->ActivateLine(RowData(line));
        RedrawLine(line);
        break;
    }
    default:
        break;
    }
}

bool CGridListCtrl::BuildContextMenu(UiMenu *out) {
    TableOwner *table = Table();
    UiMenu menu;
    if (!table || !LoadMenu(kGridContextMenu, &menu)) return false;
    if (ACommandTable *commands = CurrentCommandTable()) commands->TranslateMenu(&menu, nullptr);
    if (menu.items.empty() || !menu.items[0].popup) return false;
    *out = *menu.items[0].popup;
    // Sets or clears the grey flag by zero-based position, overriding the state from the resource.
    // Positions past the end are skipped, but a new item or separator placed among the others
    // shifts the numbers used below.
    auto grey = [&](size_t position, bool greyed) {
        if (position >= out->items.size()) return;
        unsigned &flags = out->items[position].flags;
        flags = greyed ? (flags | MF_GRAYED) : (flags & ~unsigned(MF_GRAYED));
    };
    int line = FocusedRow();
    bool deactivated = LineDeactivated(line);
    if (table->ReadOnly()) {
        for (size_t p : {0, 1, 2, 3, 4, 8, 9}) grey(p, true);
    } else {
        grey(2, !copied);
        // Positions 8 and 9 exclude each other: a deactivated line greys 8 and enables 9, an
        // active line does the reverse.
        grey(8, deactivated);
        grey(9, !deactivated);
    }
    // Uses the same layout condition as kCmdShowKey in OnLineCommand, and also needs key columns.
    // It applies to read-only tables too.
    grey(6, !(table->HasKeyColumns() && CTableUtil::Instance().allColumnsInList));
    return true;
}

// The menu works on the focused line, not on the one under the pointer; the pointer only has to be
// over some line. The screen point is stored before the menu opens because kCmdShowKey reads it
// afterwards.
void CGridListCtrl::OnContextMenu(int x, int y) {
    TableOwner *table = Table();
    UiApp *app = CurrentUi();
    int line = FocusedRow();
    if (!table || !app || line < 0) return;
    table->HideKeyBubble();
    UiRect screen = ScreenRect(*this);
    rightClickX = screen.left + x;
    rightClickY = screen.top + y;
    UiMenu menu;
    if (!BuildContextMenu(&menu)) return;
    int over, column;
    HitTest(x, y, &over, &column);
    if (over < 0) return;
    if (int command = app->TrackPopupMenu(this, menu, rightClickX, rightClickY)) OnLineCommand(command);
}

void CGridListCtrl::OnHeader(const UiHeaderNotice &notice) {
    TableOwner *table = Table();
    if (!table) return;
    if (notice.code == kNmRightClick) {
        rightClickX = notice.screen_x;
        rightClickY = notice.screen_y;
        // The heading under the point, by each heading's rectangle in order.
        UiRect screen = ScreenRect(*this);
        int x = notice.screen_x - screen.left, y = notice.screen_y - screen.top;
        if (y < 0 || y >= kHeaderHeight) return;
        for (int position = 0; position < ColumnCount(); ++position) {
            int index = OrderToIndex(position), cx, cw;
            ColumnSpan(index, &cx, &cw);
            // Spans are measured in the unscrolled row, so the scroll offset is taken off: a
            // heading at 100 with width 50, scrolled by 30, covers x from 70 to 119.
            if (x >= cx - ScrollX() && x < cx - ScrollX() + cw) {
                table->ShowColumnHelpAtHeading(index);
                return;
            }
        }
    } else if (notice.code == kHdnItemChangedA || notice.code == kHdnItemChangedW) {
        table->UpdateHeadingTips();
    }
}

void CGridListCtrl::Paint() {
    UiPainter &painter = PainterOf(*this);
    painter.FillRect(ClientRect(), 0xFFFFFF);
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    int blank = painter.Advance(' ');
    for (int row = TopRow(); row < RowCount(); ++row) {
        UiRect bounds;
        RowRect(row, &bounds);
        if (bounds.top >= ClientRect().bottom) break;
        // Asked once per row, before any cell is drawn, because it also loads the two marked
        // colours used for the whole row.
        bool deactivated = LineDeactivated(row);
        if (deactivated) painter.FillRect(bounds, markedBackColour);
        for (int position = 0; position < ColumnCount(); ++position) {
            int index = OrderToIndex(position), x, w;
            ColumnSpan(index, &x, &w);
            UiRect cell{bounds.left + x, bounds.top, bounds.left + x + w, bounds.bottom};
            bool frame = row == FocusedRow() && position == CurrentColumn() && FrameShown();
            if (frame) {
                painter.FillRect(cell, deactivated ? markedBackColour : kButtonFace);
                // A sunken edge: shadow over face, then dark shadow over highlight inside.
                painter.DrawLine(cell.left, cell.bottom - 1, cell.left, cell.top, kButtonShadow);
                painter.DrawLine(cell.left, cell.top, cell.right - 1, cell.top, kButtonShadow);
                painter.DrawLine(cell.right - 1, cell.top, cell.right - 1, cell.bottom - 1, kButtonFace);
                painter.DrawLine(cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1, kButtonFace);
                painter.DrawLine(cell.left + 1, cell.bottom - 2, cell.left + 1, cell.top + 1, kDarkShadow);
                painter.DrawLine(cell.left + 1, cell.top + 1, cell.right - 2, cell.top + 1, kDarkShadow);
                painter.DrawLine(cell.right - 2, cell.top + 1, cell.right - 2, cell.bottom - 2, kHighlight);
                painter.DrawLine(cell.left + 1, cell.bottom - 2, cell.right - 2, cell.bottom - 2, kHighlight);
            }
            colour.colour = deactivated ? markedTextColour : kWindowText;
            painter.Select(colour);
            int left = cell.left + 2 * blank - (position == 0 && frame ? 4 : 0);
            std::string text = CellText(row, index);
            // Cut with an ellipsis when longer than the cell.
            int room = cell.right - 2 * blank - left;
            if (painter.TextWidth(text) > room) {
                while (!text.empty() && painter.TextWidth(text + "...") > room) text.pop_back();
                text += "...";
            }
            painter.DrawText(left, cell.top + 2, text);
        }
    }
}

// Cases that return keep the message from the base class; those that break let it do its own part
// as well, such as the scrolling after the key bubble is hidden.
int64_t CGridListCtrl::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    TableOwner *table = Table();
    switch (event.message) {
    case UI_PAINT:
        Paint();
        return 0;
    case UI_LBUTTONDOWN:
        if (app) OnClick(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_RBUTTONUP:
        OnContextMenu(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_KEYDOWN:
        if (table && (event.wparam == VK_UP || event.wparam == VK_DOWN)) table->HideKeyBubble();
        if (table && event.wparam == VK_F1) table->ShowHelp();
        // The list's own moves of the selection.
        if (event.wparam == VK_UP && FocusedRow() > 0) {
            SelectLine(FocusedRow() - 1);
            return 1;
        }
        if (event.wparam == VK_DOWN && FocusedRow() + 1 < RowCount()) {
            SelectLine(FocusedRow() + 1);
            return 1;
        }
        break;
    case UI_VSCROLL:
    case kMsgHScroll:
        if (table) table->HideKeyBubble();
        // An open editor loses the focus, and so ends and commits.
        if (app && app->Focus() != this) app->SetFocus(this);
        break;
    case UI_NOTIFY:
        if (event.wparam == 0 && event.lparam) OnHeader(*reinterpret_cast<const UiHeaderNotice *>(event.lparam));
        break;
    case UI_COMMAND: {
        // The low 16 bits hold the identifier and the next 16 the notification code; lparam names
        // the sending child. A wparam of 0x9479 with lparam 0 is identifier 38009 with code 0, and
        // so deletes the line.
        int id = int(event.wparam & 0xFFFF), code = int((event.wparam >> 16) & 0xFFFF);
        UiWindow *child = app ? app->FromHandle(int(event.lparam)) : nullptr;
        if (child && child->Parent() == this) {
            // A pick in a floating combo's drop-down ends its edit.
            if (auto *combo = dynamic_cast<CFloatCombo *>(child); combo && code == UI_CBN_SELCHANGE)
                combo->OnSelectionPicked();
            return 0;
        }
        if (event.lparam == 0 && code == 0) OnLineCommand(id);
        return 0;
    }
    case UI_MENUSELECT: {
        // The prompt of the selected menu item on the main window's status line.
        std::string prompt = CommandName(int(event.wparam & 0xFFFF));
        if (AStatusBar *bar = CurrentStatusBar()) bar->SetMessageText(prompt);
        return 0;
    }
    default:
        break;
    }
    return AGridListCtrl::OnMessage(event);
}
