// The table editor's row form (built for the columns, filled for a line, committed field by
// field), its state marker, the view messages 1177 and 1178, the wait cursor and the help
// windows of the table and of a column.
#include <algorithm>
#include <cstdio>

#include "apps/registrar/tables/table_editor.h"
#include "client/core/fields.h"
#include "apps/registrar/tables/table_util.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"

namespace {

// Counts code points, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte
// "é" counts as one. PrepareForm measures headings with it.
size_t Chars(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string TrimmedRight(std::string t) { return TrimmedEnd(t, " \t\r\n"); }

std::string TrimmedBoth(const std::string &text) { return TrimmedBothEnds(text, " \t\r\n"); }

// The fallback comes back both when no text resources are loaded and when the entry is empty, so a
// caller needs no test of its own.
std::string WindowText(const std::string &dialog, const std::string &key, const std::string &types,
                       const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetWindowText(dialog, key, types);
    return text.empty() ? fallback : text;
}

UiRect WorkArea() {
    UiApp *app = CurrentUi();
    return app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 984};
}

}  // namespace

// ---- The row form ----

bool CTable::HasForm() const {
    // The form counts as available only when the list shows a subset of the columns, which takes
    // key columns and the all-columns setting off.
    return form.Exists() && !keyColumns.empty() && !CTableUtil::Instance().allColumnsInList;
}

// Builds one label and one field per column, in column order, so form.fields[i] belongs to
// columns[i]; ShowLineInForm depends on that match. The controls are appended without emptying the
// vectors first, so earlier ones must be gone before a second call. A control that cannot be
// created ends the build with false and leaves the ones already made in place.
bool CTable::PrepareForm() {
    if (!form.Exists()) return false;
    form.SetMaximized(true);
    const UiRect t = ClientRect();
    UiRect l = list.Rect();
    // A list that takes two thirds of the client width or more has its right edge moved to the
    // middle. With a client 900 wide and a list of 600, 1800 >= 1800 holds and the edge goes to
    // 450.
    if (l.Width() * 3 >= t.Width() * 2) {
        l.right = t.Width() / 2;
        list.Move(l);
    }
    // The form starts 5 beside the list and takes the width left over less 25, not below 0. With a
    // client of 900 and a list from 0 to 450 it spans 455 to 880.
    form.Move({l.right + 5, l.top, l.right + 5 + std::max(0, t.Width() - l.Width() - 25), l.top + l.Height()});
    form.Show(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(&form);

    const int cw = std::max(charWidth, 0);
    size_t longest = 0;
    int widest = 0;
    for (const ColumnDescriptor &col : columns) {
        longest = std::max(longest, Chars(col.heading));
        widest = std::max(widest, col.Width());
    }
    // Half of charWidth is reckoned per heading character: 20 characters at a charWidth of 8 give
    // 80.
    const int labelWidth = int(longest) * cw / 2;
    int widestEditor = widest * cw;
    if (widestEditor >= 255) widestEditor = 200;

    const UiRect client = form.ClientRect();
    int y = client.top + 15;
    // Labels and fields share one run of ids: column 0 gets 1 and 2, column 1 gets 3 and 4.
    int id = 1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDescriptor &col = columns[i];
        auto label = std::make_unique<CFormLabel>(int(i), col.hint);
        label->SetFont(font);
        if (!label->Create(&form, id++, {client.left + 5, y, client.left + 5 + labelWidth, y + 20}, col.heading + " :"))
            return false;
        form.labels.push_back(std::move(label));
        int chars = col.Width();
        if (chars < 0 || chars > kListColumnCap) chars = kListColumnCap;
        int editorWidth = chars * cw;
        // A width outside 100 to 254 becomes 100 instead of being clipped to the nearer limit: 160
        // stays, 320 turns into 100.
        if (editorWidth < 100 || editorWidth >= 255) editorWidth = 100;
        const int x = client.left + labelWidth + 20;
        const unsigned style = UI_TABSTOP | (readOnly ? UI_DISABLED : 0u);
        std::unique_ptr<UiWindow> field;
        // The code table is tested before the type, so a DATE column that has one gets a combo box
        // and not a date field.
        if (col.isCodeTable) {
            auto combo = std::make_unique<CFloatCombo>();
            if (!combo->Create(&form, id++, {x, y - 1, x + editorWidth, y - 1 + 120}, "", style)) return false;
            field = std::move(combo);
        } else if (col.type == "DATE") {
            auto date = std::make_unique<CFloatDateCtrl>();
            if (!date->Create(&form, id++, {x, y - 1, x + editorWidth, y - 1 + 22}, "", style)) return false;
            field = std::move(date);
        } else {
            auto edit = std::make_unique<CFloatEdit>();
            if (!edit->Create(&form, id++, {x, y - 1, x + editorWidth, y - 1 + 20}, "", style)) return false;
            field = std::move(edit);
        }
        if (readOnly) field->Enable(false);
        form.fields.push_back(std::move(field));
        y += 30;
    }
    UiRect content = client;
    if (content.bottom < y) content.bottom = content.top + y;
    // The 25 is the gap of 20 between label and field plus 5 at the right edge, so the widest
    // editor stays inside the scrolled content.
    if (content.right < content.left + labelWidth + widestEditor + 25)
        content.right = content.left + labelWidth + widestEditor + 25;
    form.SetContentRect(content);
    form.ResetLayout();
    form.Invalidate(form.ClientRect());
    return true;
}

void CTable::ShowLineInForm(int line) {
    if (columns.empty() || line < 0 || line >= list.RowCount()) return;
    // The row's data, not its position in the list, is the index into each column's cells. A
    // negative value would become a huge size_t and fail the size test below, which leaves the
    // fields empty.
    const size_t cell = size_t(list.RowData(line));
    list.formLine = line;
    for (size_t i = 0; i < columns.size() && i < form.fields.size(); ++i) {
        const ColumnDescriptor &col = columns[i];
        std::string text;
        if (cell < col.cells.size()) {
            const TableCell &c = col.cells[cell];
            // Remark and conversion cells keep the field empty, so their text does not appear as a
            // value to edit.
            if (c.kind != TableCell::Remark && c.kind != TableCell::Conversion) text = c.text;
        }
        text = TrimmedRight(text);
        int maxLength = col.Width();
        UiWindow *field = form.fields[i].get();
        // The class of the field decides how it is filled, not the column's type, which keeps this
        // in step with the choice PrepareForm made.
        if (auto *combo = dynamic_cast<CFloatCombo *>(field)) {
            std::vector<std::string> entries;
            int index = -1;
            FillCodeTableList(line, int(i), &entries, &index);
            combo->Begin(line, int(i), entries, index);
            combo->SetTextLimit(maxLength);
        } else if (auto *date = dynamic_cast<CFloatDateCtrl *>(field)) {
            date->BeginEdit(line, int(i), text);
        } else if (auto *edit = dynamic_cast<CFloatEdit *>(field)) {
            if (col.type == "FLOAT_NO_DOT") {
                text = ConvertFloatPoint(text, col.valueSet, false);
                // Only this type gets one character more than the column's width: a width of 8
                // allows 9 in the editor.
                maxLength += 1;
            }
            edit->BeginEdit(line, int(i), text, col.type, col.valueSet, col.options, col.wildcards, maxLength);
        }
    }
}

void CTable::SetFormValue(int line, int column, const char *value) {
    // Null means that there is nothing to commit, while an empty string is passed on as a new,
    // empty value.
    if (CTableUtil::Instance().allColumnsInList || !value) return;
    CommitCellEdit(line, column, TrimmedBoth(value));
}

void CTable::ScrollFormToField(int index) {
    const int n = int(form.fields.size());
    if (n == 0 || !form.Exists()) return;
    // Stepping past either end wraps: with 5 fields, index 5 goes to 0 and index -1 to 4.
    if (index >= n) index = 0;
    if (index < 0) index = n - 1;
    UiApp *app = CurrentUi();
    auto scroll = [&](int code) {
        if (app) app->Send(&form, UI_VSCROLL, code, 0);
    };
    // The rectangles before any scrolling, in the form's client coordinates.
    const UiRect f = form.fields[size_t(index)]->Rect();
    const UiRect area = form.ClientRect();
    const int bar = CHelpWnd::kScrollBar;
    // The four tests use the same unscrolled rectangles, so their steps add up: a last field below
    // the view gets a page down and then a line down, a middle one just the line.
    if (index == 0 && f.top < area.top) scroll(UI_SB_PAGEUP);
    if (index == n - 1 && f.bottom + bar > area.bottom) scroll(UI_SB_PAGEDOWN);
    if (f.bottom + bar > area.bottom) scroll(UI_SB_LINEDOWN);
    if (f.top < area.top) scroll(UI_SB_LINEUP);
}

// ---- State marker, view messages and cursor ----

void CTable::SetStateMarker(int icon, const std::string &key, const std::string &text) {
    // The old icon goes first, so a missing pane or a failed creation below leaves no icon and the
    // id 0, not a stale state.
    statusIcon.reset();
    statusIconId = 0;
    UiWindow *iconPane = statusBar.FindChild(kStatusIconPane);
    if (!iconPane) return;
    UiRect pane = iconPane->Rect();
    const int border = 1, spacing = 2;
    pane.top += border;
    pane.left += border + spacing;
    iconPane->SetText("");
    if (key == "Yellow") {
        // Without an application object the handler is called directly, so the position is
        // refreshed either way.
        if (UiApp *app = CurrentUi()) app->Send(this, kMsgListPosition, kPositionRefresh, 0);
        else OnLinePosition(kPositionRefresh, 0);
    }
    auto made = std::make_unique<UiWindow>(UiKind::Static);
    if (!made->Create(&statusBar, kStatusIconPane, {pane.left, pane.top, pane.left + 16, pane.top + 16})) return;
    auto image = std::make_shared<UiImage>();
    if (UiLoadPicture(BitmapPath(icon), image.get())) made->SetPicture(image);
    made->SetIconId(icon, false);
    statusIcon = std::move(made);
    statusIconId = icon;
    UiWindow *textPane = nullptr;
    // The search runs through all children without stopping, so the last one with this id is
    // taken.
    for (UiWindow *c : statusBar.Children())
        if (c->Id() == kStatusTextPane) textPane = c;
    if (!textPane) return;
    std::string shown;
    if (key == "Yellow") {
        std::string format = WindowText("Table", "StBar.Yellow", "s", "Changed elsewhere: %s");
        // The text goes in as an argument, so a percent sign in it is not read as part of the
        // format. If formatting fails, the bare text is shown.
        MessageArgs args{MessageArg(text)};
        if (!FormatArguments(format, args, &shown)) shown = text;
    } else if (!key.empty()) {
        // A key without a text entry is shown as it is; an empty key clears the pane.
        shown = WindowText("Table", "StBar." + key, "", key);
    }
    textPane->SetText(shown);
}

void CTable::SetCursorEverywhere(int cursor) {
    // The interface has one cursor for the whole program: the wait cursor is its busy state.
    UiApp *app = CurrentUi();
    cursorId = cursor;
    if (!app) return;
    // busyCursor_ pairs the calls: repeated wait cursors begin the busy state once, and the first
    // other cursor ends it once.
    if (cursor == kCursorWait && !busyCursor_) {
        app->BeginBusy();
        busyCursor_ = true;
    } else if (cursor != kCursorWait && busyCursor_) {
        app->EndBusy();
        busyCursor_ = false;
    }
}

int64_t CTable::OnRebuildView(int withForm) {
    if (columns.empty()) return 0;
    // The line to select again is noted before ClearList empties the rows. Without a focused row
    // it is the row count, one past the last row.
    reselectLine = list.FocusedRow() >= 0 ? list.FocusedRow() : list.RowCount();
    // The value 1 clears and hides the form and widens the list to the client width less 20; other
    // values leave both as they are.
    if (withForm == 1) {
        if (form.Exists()) {
            form.ClearControls();
            form.Show(false);
        }
        UiRect l = list.Rect();
        list.Move({l.left, l.top, l.left + std::max(0, ClientRect().Width() - 20), l.bottom});
    }
    ClearList(int(columns.size()));
    ShowTable();
    return 1;
}

int64_t CTable::OnHostNotice(const char *path, const char *text) {
    if (!path || path != filePath || readOnly) return 0;
    // The marker is set before the refresh tests, so the user sees the change even when the result
    // is 0. The result is 1 only if the host allows a refresh and no host argument is -1.
    SetStateMarker(kIconChanged, "Yellow", text ? text : "");
    if (!host_ || !host_->RefreshAllowed()) return 0;
    for (int arg : hostArgs)
        if (arg == -1) return 0;
    return 1;
}

// ---- Help windows ----

void CTable::OpenHelpWindow() {
    // A help window that is still open is kept as it is, not rebuilt.
    if ((helpWindow && helpWindow->Exists()) || helpLines.empty()) return;
    helpWindow = std::make_unique<CHelpWnd>("HelpWnd");
    const UiRect work = WorkArea();
    const int third = work.Width() / 3;
    std::string name = filePath.substr(filePath.find_last_of("/\\") == std::string::npos ? 0 : filePath.find_last_of("/\\") + 1);
    std::string title = WindowText("HelpWnd", "Title", "", "Help") + " " + name;
    if (!helpWindow->Create(nullptr, 0, {work.right - third, work.top, work.right, work.top + 20}, title)) {
        helpWindow.reset();
        return;
    }
    // The window is created just 20 high; the lines and their colour are set before the layout
    // call, which works on them.
    helpWindow->SetLines(helpLines);
    if (!headerTips.empty()) helpWindow->SetLineColour(kTipColour);
    helpWindow->LayoutTableHelp();
    helpWindow->Show(true);
}

bool CTable::PrintTableHelp() {
    if (helpLines.empty()) return false;
    if (helpWindow && helpWindow->Exists()) return helpWindow->PrintLines();
    // With no help window open, a local one that is not created on screen carries the lines to the
    // printer.
    CHelpWnd printer("HelpWnd");
    printer.SetLines(helpLines);
    return printer.PrintLines();
}

void CTable::ShowColumnHelpAtHeading(int column) {
    if (column < 0 || size_t(column) >= columns.size()) return;
    // When the list holds key columns only, the table's column number must be turned into a list
    // position. One outside the list sends the window to the place of the last right click
    // instead.
    int listColumn = CTableUtil::Instance().allColumnsInList || keyColumns.empty() ? column : KeyColumnPosition(column);
    int x0 = 0, y0 = 0;
    ScreenOrigin(list, &x0, &y0);
    UiRect r;
    if (listColumn >= 0 && listColumn < list.ColumnCount()) {
        int x = 0, w = 0;
        list.ColumnSpan(listColumn, &x, &w);
        int right = x0 + x + w - list.ScrollX();
        int bottom = y0 + UiGrid::kHeaderHeight;
        r = {right, bottom, right + 300, bottom + 100};
        // The window hangs under the right end of the heading and flips to its left side if it
        // would pass the work area. A heading from 700 to 800 gives 800 to 1100; with a work area
        // ending at 1024 it becomes 400 to 700.
        if (r.right > WorkArea().right) {
            int left = x0 + x - list.ScrollX();
            r = {left - 300, bottom, left, bottom + 100};
        }
    } else {
        r = {x0 + list.rightClickX, y0 + list.rightClickY, x0 + list.rightClickX + 300, y0 + list.rightClickY + 100};
    }
    ShowColumnHelp(column, r);
}

void CTable::ShowColumnHelp(int column, const UiRect &screen) {
    // The previous column's help closes first, even when the new column has no help to show.
    columnHelpWindow.reset();
    if (column < 0 || size_t(column) >= columns.size() || columns[size_t(column)].help.empty()) return;
    const ColumnDescriptor &col = columns[size_t(column)];
    std::vector<std::string> lines{""};
    size_t start = 0;
    // The test is <= so that a text ending in a newline gets one last pass, which finds an empty
    // piece and adds nothing. "A\r\nB" gives " A" and " B", and an empty line in between is kept
    // as a single blank.
    while (start <= col.help.size()) {
        size_t nl = col.help.find('\n', start);
        std::string piece = col.help.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        if (nl == std::string::npos) {
            if (!piece.empty()) lines.push_back(" " + piece);
            break;
        }
        lines.push_back(" " + piece);
        start = nl + 1;
    }
    columnHelpWindow = std::make_unique<CHelpWnd>("HelpColWnd");
    std::string title = WindowText("HelpColWnd", "Title", "", "Column") + " " + col.heading;
    if (!columnHelpWindow->Create(nullptr, 0, screen, title)) {
        columnHelpWindow.reset();
        return;
    }
    columnHelpWindow->SetTopmost(1);
    columnHelpWindow->SetLines(lines);
    if (!headerTips.empty()) columnHelpWindow->SetLineColour(kTipColour);
    columnHelpWindow->LayoutColumnHelp();
}
