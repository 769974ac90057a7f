/*
 * Runs the table editor's window, from loading a file through the line commands to saving. The
 * columns of cells are the data and the list is a view of them: a list row carries its cell index,
 * so code that adds or removes cells has to call RefillLines before it uses row data again. The
 * line commands add, remove or swap cells in all columns together and then call SetModified(1).
 * Button states travel through SendPosition to OnLinePosition. The flag allColumnsInList, held by
 * CTableUtil, and keyColumns decide whether the list shows all columns or the key columns beside a
 * row form.
 */
#include "apps/registrar/tables/table_editor.h"
#include "client/core/fields.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "apps/registrar/tables/grid_dialogs.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/encoding.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"

namespace {

// Line ends are cut on the right only; blanks and tabs go on both sides.
std::string TrimBoth(const std::string &text) { return TrimmedBothEnds(TrimmedEnd(text, " \t\r\n"), " \t"); }

/// The byte offset of the n-th character (the end when there are fewer).
size_t CharOffsetOf(const std::string &text, size_t n) {
    size_t at = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    while (n > 0 && at < text.size()) {
        uint32_t code = 0;
        int length = 1;
        Utf8DecodeChar(bytes + at, int(text.size() - at), code, length);
        // A step of at least one byte keeps the loop moving when the decoder reports no length.
        at += size_t(std::max(length, 1));
        --n;
    }
    // A character cut off at the end could carry the offset past the text, so it is held to the
    // size.
    return std::min(at, text.size());
}

size_t CharCount(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::vector<std::string> SplitCommas(const std::string &text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

bool AllDigits(const std::string &t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}


// The fallback serves both when there are no text resources and when they hold no text for the
// key.
std::string WindowText(const std::string &dialog, const std::string &key, const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetWindowText(dialog, key, "");
    return text.empty() ? fallback : text;
}

/// The buttons of the tool bar in order, with the ids of their tips.
struct ToolButton { int command; int tipId; const char *name; };
// The order is also that of the pictures in the tool bar's strip, so an added button needs its
// picture at the same place. OnCommand takes the ids from kCmdNew to kCmdRefresh as one range.
constexpr ToolButton kButtons[] = {
    {CTable::kCmdNew, 8265, "New"},    {CTable::kCmdInsert, 8266, "Insert"},
    {CTable::kCmdDelete, 8267, "Delete"}, {CTable::kCmdUp, 8268, "Up"},
    {CTable::kCmdDown, 8272, "Down"},  {CTable::kCmdHelp, 8273, "Help"},
    {CTable::kCmdRefresh, 8274, "Refresh"},
};

}  // namespace

// ---- Creation ----

CTable::CTable() : UiDialog(kTemplate, UiKind::View) {
    FontSpec spec;
    if (FontTable *fonts = CurrentFontTable()) {
        // Without a font table the font keeps its defaults; CreateEditors later gives it to the
        // floating editors.
        fonts->FindFont(&spec, "", "WindowControls", 0, 0);
        font.face = spec.face;
        font.height = spec.height;
        font.bold = spec.bold;
        font.italic = spec.italic;
        font.underline = spec.underline;
    }
}

CTable::~CTable() {
    StopNotepad();
    columnHelpWindow.reset();
    helpWindow.reset();
    SetCursorEverywhere(kCursorArrow);
    headerTips.clear();
}

// Builds the window from the outside in: the status bar before the first state marker, the tool
// bar before the positions that switch its buttons, the list before the editors that are its
// children. If the status bar fails the answer is false; later failures show a message, end the
// dialog and answer true.
bool CTable::OnInitDialog() {
    UiRect client = ClientRect();
    if (!statusBar.Create(this, kStatusBarId, {0, client.bottom - 25, client.right, client.bottom}) ||
        !statusBar.AddChild(UiKind::Static, kStatusIconPane, {0, 0, 16, 25}) ||
        !statusBar.AddChild(UiKind::Static, kStatusTextPane, {16, 0, client.right, 25}))
        return false;
    SetStateMarker(kIconEmpty, "", "");
    if (!CreateToolBar()) {
        ShowMessage(this, "IDE_FAILED_CREATE_LIST_MNGR", "");
        EndDialog(IDCANCEL);
        return true;
    }
    // No table is loaded yet, so the line buttons and Help are disabled and Refresh is hidden
    // (flag 1 hides it).
    SendPosition(kPositionLocked);
    SendPosition(kPositionHelp, 0);
    SendPosition(kPositionRefresh, 1);
    bool made = list.Create(this, kListId, {10, 30, client.right - 10, client.bottom - 30}, "", UI_TABSTOP) &&
                textEdit.Create(this, CEditCtrl::kId, {10, 30, client.right - 10, client.bottom - 15}, "",
                                UI_TABSTOP | UI_MULTILINE);
    if (made) {
        list.Setup();
        // Escape in the list (after its own handling) closes the editor, once the key is done.
        list.On(UI_KEYDOWN, [this](const UiEvent &e) -> int64_t {
            // Answering 0 passes the other keys on.
            if (e.wparam != VK_ESCAPE) return 0;
            if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
            return 1;
        });
    }
    // Column widths are worked out from this value, so it has to be measured before a table is
    // shown; it is at least 1.
    charWidth = std::max(1, PainterOf(*this).TextWidth("W"));
    if (!made || !CreateEditors()) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_CREATE_FLYING_EDIT", errno, "");
        EndDialog(IDCANCEL);
        return true;
    }
    textEdit.Show(false);
    // The row form, hidden until a key layout shows it.
    if (form.CreateIn(this)) form.Show(false);
    if (inputHint.Create(this)) {
        inputHint.SetDefaultSeconds(2);
        inputHint.SetControlText(&floatEdit, "Floating Edit", -1);
    }
    // The runner is set once and then shared by later editors.
    if (!CTableUtil::Instance().HasFindDialog()) CTableUtil::Instance().SetFindDialogRunner(FindDlg::Run);
    SetModified(0);
    LayoutControls();
    return true;
}

bool CTable::CreateToolBar() {
    UiRect place{10, 5, 10 + 7 * 23, 27};
    if (UiWindow *placeholder = FindChild(kToolBarId)) {
        // The tool bar takes over the placeholder's rectangle and id, so the placeholder is
        // destroyed before the bar is created.
        place = placeholder->Rect();
        placeholder->Destroy();
    }
    // Seven buttons of 23 pixels need 161, whatever the placeholder's width.
    place.right = std::max(place.right, place.left + 7 * 23);
    if (!toolBar.Create(this, kToolBarId, place)) return false;
    UiImage strip;
    const int count = int(std::size(kButtons));
    // The strip holds square pictures side by side, so seven of them at a height of 16 need a
    // width of 112. With a missing or shorter strip the buttons show their names instead.
    bool pictures = UiLoadPicture(BitmapPath(kBitmap), &strip) && strip.width >= count * strip.height;
    int x = 0, image = 0;
    for (const ToolButton &b : kButtons) {
        // With its picture a button shows no text: the tip names it.
        UiWindow *button = toolBar.AddChild(UiKind::Button, b.command, {x, 0, x + 23, 22}, pictures ? "" : b.name);
        if (!button) return false;
        if (pictures) button->SetPicture(ToolStripImage(strip, image++, strip.height));
        button->SetToolTip(WindowText("Manager", std::string("ToolTip.") + b.name, b.name));
        x += 23;
    }
    // The buttons report to the tool bar: their commands are the editor's.
    toolBar.On(UI_COMMAND, [this](const UiEvent &e) { return OnMessage(e); });
    return true;
}

bool CTable::CreateEditors() {
    // The editors are children of the list, so their positions are relative to it. They stay
    // hidden until a cell edit or the key bubble shows them.
    if (!floatCombo.Create(&list, kComboId, {0, 0, 100, 120}, "", UI_TABSTOP) ||
        !floatEdit.Create(&list, CFlyingEdit::kId, {0, 0, 100, 20}, "", UI_MULTILINE) ||
        !dateEdit.Create(&list, CFloatDateCtrl::kId, {0, 0, 100, 20}, "", UI_TABSTOP) ||
        !keyBubble.Create(&list, kKeyBubbleId, {0, 0, 10, 16}, "", UI_READONLY | UI_MULTILINE))
        return false;
    for (UiWindow *w : {static_cast<UiWindow *>(&floatCombo), static_cast<UiWindow *>(&floatEdit),
                        static_cast<UiWindow *>(&dateEdit), &keyBubble}) {
        w->SetFont(font);
        w->Show(false);
    }
    return true;
}

void CTable::LayoutControls() {
    // A size message can come before the list has been created.
    if (!list.Exists()) return;
    UiRect r = ClientRect();
    UiRect bar = toolBar.Rect();
    int barH = bar.Height();
    toolBar.Move({r.left + 10, r.top + 5, r.left + 10 + bar.Width(), r.top + 5 + barH});
    statusBar.Move({r.left + 10, r.bottom - 25, r.right, r.bottom});
    int top = r.top + 5 + barH;
    // The 25 is the status bar and the 10 the gaps: a client height of 400 with a bar of 22 gives
    // a list of 343, from 27 to 370, and the status bar starts at 375.
    int listH = std::max(0, r.Height() - barH - 25 - 10);
    // The narrow list needs key columns, the key layout, and a width that BuildListColumns has
    // already worked out.
    bool keyLayout = !keyColumns.empty() && !CTableUtil::Instance().allColumnsInList && keyListWidth != 0;
    if (keyLayout)
        list.Move({r.left + 10, top, r.left + 10 + keyListWidth + 5, top + listH});
    else
        list.Move({r.left + 10, top, r.left + 10 + std::max(0, r.Width() - 20), top + listH});
    textEdit.Move({r.left + 10, top, r.left + 10 + std::max(0, r.Width() - 20), top + std::max(0, r.Height() - barH - 15)});
}

// ---- Loading and showing ----

bool CTable::IsReadOnlyFile(const std::string &path) {
    // The mode bits decide, for the user's class (owner, group or others): so a file the mode
    // denies writing loads read-only whatever rights the process has beyond it.
    struct stat st {};
    // A file that cannot be examined counts as read-only, so a caller that may create the file has
    // to test for its existence first.
    if (::stat(path.c_str(), &st) != 0) return true;
    // Only one class applies, as in the system's own check: mode 0464 is read-only for the owner
    // although the group may write.
    if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) == 0;
    if (st.st_gid == ::getegid()) return (st.st_mode & S_IWGRP) == 0;
    return (st.st_mode & S_IWOTH) == 0;
}

// Answers whether the caller may go on. Answer 3 stops it, answer 1 goes on only if the save
// succeeds, and any other answer gives the changes up.
bool CTable::AskSaveChanges() {
    if (saved) return true;
    int answer = ShowMessage(this, "IDS_SAVE_CHANGES_YNC", "");
    if (answer == 3) return false;
    if (answer == 1) return SaveTable();
    return true;
}

// Replaces the current table with the one in path. The question about unsaved changes comes before
// anything is reset, so a refusal leaves the old table as it was. After a failed read the window
// goes back to its empty state. The four numbers are kept for the host and are stored only after
// success.
bool CTable::LoadTableFile(const std::string &path, const std::string &title, int a, int b, int c, int d) {
    if (path.empty()) return false;
    if (loaded && !AskSaveChanges()) return false;
    const int oldColumns = list.ColumnCount();
    readOnly = IsReadOnlyFile(path) ? 1 : 0;
    Clear();
    filePath = path;
    {
        // The path is shared with the notepad code, which takes the same mutex.
        std::lock_guard<std::mutex> lock(notepadMutex);
        notepadCopyPath.clear();
    }
    // The copied line, the search position and the selection belong to the old table's lines and
    // columns, so they must not outlive it.
    copiedLine.clear();
    copySourceLine = -1;
    skipDeleteQuestion = 0;
    loaded = savedToHost = 0;
    findText.clear();
    findLine = findColumn = -1;
    matchCase = wholeWord = 0;
    keyListWidth = 0;
    // The value -1 marks the numbers as not set, and OnRefresh does nothing while one of them is
    // -1.
    std::fill(std::begin(hostArgs), std::end(hostArgs), -1);
    reselectLine = 0;
    saved = 1;
    bool ok = false;
    int error = 0;
    if (host_) {
        // The host is told to expect columns before the header is read, and corrected below once
        // the file turns out to be a text table.
        host_->SetColumnTable(true);
        ok = ParseTableHeader(path, title);
        // Taken right after the read, before other calls can overwrite errno for the message
        // below.
        error = errno;
        if (ok && textTable) host_->SetColumnTable(false);
    } else {
        std::fprintf(stderr, "tables: no host window; %s is not loaded\n", path.c_str());
    }
    filePath = path;
    if (!ok) {
        if (host_) CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_READ_FILE", error, path);
        StopNotepad();
        ClearList(oldColumns);
        Clear();
        readOnly = 0;
        textEdit.SetText("");
        textEdit.Show(false);
        SendPosition(kPositionLocked);
        SendPosition(kPositionHelp, 0);
        if (Parent()) Parent()->SetText("");
        SetStateMarker(kIconEmpty, "", "");
        SendPosition(kPositionRefresh, 1);
        return false;
    }
    hostArgs[0] = a;
    hostArgs[1] = b;
    hostArgs[2] = c;
    hostArgs[3] = d;
    StopNotepad();
    ClearList(oldColumns);
    ShowTable();
    SendPosition(kPositionHelp, helpLines.empty() ? 0 : 1);
    if (readOnly) {
        SetStateMarker(kIconReadOnly, "Red", "");
        // Sent after ShowTable, so the buttons end up disabled whatever filling the list has sent.
        SendPosition(kPositionLocked);
    } else {
        SetStateMarker(kIconEditable, "Green", "");
    }
    SendPosition(kPositionRefresh, 1);
    if (Parent() && !caption.empty()) Parent()->SetText(caption);
    loaded = 1;
    // Comes last so that filling the views does not count as a change.
    SetModified(0);
    return true;
}

// Shows the loaded table in one of two views: text tables go to the text edit in the list's place,
// with the tool bar hidden, and column tables go to the list. A true result means the view is
// filled.
bool CTable::ShowTable() {
    if (textTable) {
        list.Show(false);
        toolBar.Show(false);
        textEdit.Move(list.Rect());
        textEdit.Show(true);
        textEdit.SetReadOnlyStyle(readOnly != 0);
        std::string text;
        for (const std::string &line : textLines)
            text += line + "\r\n";
        textEdit.SetText(text);
        saved = 1;  // filling the view is no change of the user's
        return true;
    }
    textEdit.Show(false);
    list.Show(true);
    toolBar.Show(true);
    if (!BuildListColumns()) return false;
    // Tested after BuildListColumns, which works out keyListWidth. Without a usable key layout the
    // flag is switched on as well, because BeginCellEdit refuses to edit while it is off.
    if (CTableUtil::Instance().allColumnsInList || keyColumns.empty() || keyListWidth == 0) {
        CTableUtil::Instance().allColumnsInList = 1;
        FillListAll();
    } else {
        if (!PrepareForm()) return false;
        FillListKeyColumns();
    }
    // The remembered line may no longer exist in the new list, so it is tested against the row
    // count.
    if (reselectLine >= 0 && reselectLine < list.RowCount()) {
        list.SelectLine(reselectLine);
        list.EnsureRowVisible(reselectLine);
    }
    return true;
}

// Turns the key column list into numbers counted from one. An unreadable item becomes -1 instead
// of being dropped, so "3,x,1" gives 3, -1, 1 and BuildListColumns can refuse the layout. The
// limit of six digits keeps atoi within its range.
std::vector<int> CTable::KeyNumbers() const {
    std::vector<int> numbers;
    for (const std::string &item : SplitCommas(keyColumns)) {
        std::string t = TrimBoth(item);
        if (t.empty()) continue;
        numbers.push_back(AllDigits(t) && t.size() < 7 ? std::atoi(t.c_str()) : -1);
    }
    return numbers;
}

bool CTable::BuildListColumns() {
    if (columns.empty()) return false;
    list.ClearColumns();
    headerTips.clear();
    auto addColumn = [&](size_t index, bool capped) {
        const ColumnDescriptor &col = columns[index];
        int chars = std::max(col.Width(), 0);
        if (capped) chars = std::min(chars, kListColumnCap);
        // HeadingWidth gives 0 for a column without a heading; its width then comes from the
        // number of characters alone.
        int pixels = HeadingWidth(col.heading, chars);
        if (pixels == 0) pixels = chars * charWidth;
        list.AddColumn(col.heading, pixels);
        // The id carries the table column's index, from which UpdateHeadingTips finds the column
        // again.
        headerTips.push_back({kHeadingTipBase + int(index), col.hint, {}});
        return pixels;
    };
    if (CTableUtil::Instance().allColumnsInList || keyColumns.empty()) {
        for (size_t i = 0; i < columns.size(); ++i)
            addColumn(i, true);
    } else {
        keyListWidth = 0;
        for (int n : KeyNumbers()) {
            if (n < 1 || size_t(n) > columns.size()) {
                // One bad number discards the whole key layout; a width of 0 tells LayoutControls
                // and RefillLines that there is none.
                keyListWidth = 0;
                return false;
            }
            keyListWidth += addColumn(size_t(n - 1), false);
        }
        UiRect r = list.Rect();
        // The list shrinks to its key columns plus five pixels.
        list.Move({r.left, r.top, r.left + keyListWidth + 5, r.bottom});
    }
    UpdateHeadingTips();
    return true;
}

int CTable::HeadingWidth(const std::string &heading, int width) const {
    if (heading.empty()) return 0;
    // Short headings are measured with an extra "w", which leaves some space beside them.
    std::string measured = CharCount(heading) < 10 ? heading + "w" : heading;
    int pixels = PainterOf(list).TextWidth(measured);
    // The data is allowed half a "W" for each character: a column of 20 characters with a
    // charWidth of 12 gets at least 120 pixels, more if the heading is wider.
    return std::max(pixels, width * std::max(charWidth, 0) / 2);
}

// Gives the text for the list: trailing blanks gone and long texts cut three characters below the
// limit, so that the dots bring it back to exactly the limit. The cut falls between characters,
// never inside a UTF-8 sequence.
std::string CTable::ShownText(const std::string &text) {
    std::string shown = TrimmedEnd(text, " \t\r\n");
    if (CharCount(shown) <= size_t(kShownTextCap)) return shown;
    return shown.substr(0, CharOffsetOf(shown, kShownTextCap - 3)) + "...";
}

void CTable::FillListAll() {
    if (columns.empty()) {
        SendPosition(kPositionNone);
        return;
    }
    SendPosition(kPositionLines);
    std::vector<std::string> row(columns.size());
    for (size_t cell = 0; cell < RowCount(); ++cell) {
        int kind = columns[0].cells[cell].kind;
        // Lines of other kinds stay in the table but get no row, which is why row numbers and cell
        // indexes can differ.
        if (kind != TableCell::Data && kind != TableCell::Deactivated) continue;
        for (size_t k = 0; k < columns.size(); ++k) {
            const ColumnDescriptor &col = columns[k];
            std::string text = cell < col.cells.size() ? TrimmedEnd(col.cells[cell].text, " \t\r\n") : "";
            if (col.isCodeTable) text = TranslateCodes(col.valueSet, text, 0);
            row[k] = ShownText(text);
        }
        // The cell index goes with the row as its data; the line commands and the cell editing
        // read it back with RowData.
        list.AddRow(row, int64_t(cell));
    }
}

void CTable::FillListKeyColumns() {
    if (columns.empty()) {
        SendPosition(kPositionNone);
        return;
    }
    SendPosition(kPositionLines);
    std::vector<int> keys = KeyNumbers();
    std::vector<std::string> row(keys.size());
    for (size_t cell = 0; cell < RowCount(); ++cell) {
        int kind = columns[0].cells[cell].kind;
        if (kind != TableCell::Data && kind != TableCell::Deactivated) continue;
        for (size_t k = 0; k < keys.size(); ++k) {
            // The numbers are used unchecked as indexes; BuildListColumns has to have accepted
            // them first.
            const ColumnDescriptor &col = columns[size_t(keys[k] - 1)];
            row[k] = cell < col.cells.size() ? ShownText(col.cells[cell].text) : "";
        }
        list.AddRow(row, int64_t(cell));
    }
}

void CTable::ClearList(int /*columnCount*/) {
    form.ClearControls();
    list.ClearRows();
    list.ClearColumns();
    list.formLine = -1;
}

// Rebuilds the rows after cells were added or removed, since the cell indexes stored in the old
// rows no longer fit. The wanted line is held to the rows that exist, so callers may pass one past
// the end.
void CTable::RefillLines(int select) {
    list.ClearRows();
    if (CTableUtil::Instance().allColumnsInList || keyColumns.empty() || keyListWidth == 0)
        FillListAll();
    else
        FillListKeyColumns();
    int n = list.RowCount();
    if (n == 0) {
        // Filling has just enabled Delete and Insert, and an empty list has to disable them again.
        // New is left as it is, so a first line can still be added.
        SendPosition(kPositionNone);
        return;
    }
    SelectShown(std::clamp(select, 0, n - 1));
}

void CTable::SelectShown(int line) {
    if (line < 0 || line >= list.RowCount()) return;
    list.EnsureRowVisible(line);
    int before = list.FocusedRow();
    if (before == line) list.SetFocusedRow(-1);  // so that the position is sent again
    list.SelectLine(line);
}

// Gives the text a user sees for one entry: "A=Active" gives "Active", while "A=" and "A" both
// give "A".
std::string CTable::CodeEntryText(const std::string &entry) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos) return entry;
    std::string text = entry.substr(eq + 1);
    size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? std::string() : text.substr(start);
    return text.empty() ? entry.substr(0, eq) : text;
}

// Direction 0 turns a code into its text, direction 1 a text into its code. With "J=Yes,N=No", "J
// " becomes "Yes" and "No" becomes "N". Trailing blanks are ignored in the comparison, and a value
// without a match comes back unchanged. An entry without "=" ends the search, since the set is
// then no list of pairs.
std::string CTable::TranslateCodes(const std::string &valueSet, const std::string &value, int direction) {
    const std::string v = TrimmedEnd(value, " \t\r\n");
    for (const std::string &entry : SplitCommas(valueSet)) {
        size_t eq = entry.find('=');
        if (eq == std::string::npos) return value;
        std::string code = entry.substr(0, eq);
        std::string text = entry.substr(eq + 1);
        size_t start = text.find_first_not_of(' ');
        text = start == std::string::npos ? std::string() : text.substr(start);
        if (direction == 0 && code == v) return text.empty() ? code : text;
        if (direction == 1 && (text.empty() ? code : text) == v) return code;
    }
    return value;
}

// ---- Saving ----

void CTable::SetModified(int flag) {
    // The flag saved is the reverse of modified, and the host's Save item is grayed while there is
    // nothing to save.
    saved = flag ? 0 : 1;
    if (!hostMenu || hostMenu->items.empty() || !hostMenu->items[0].popup) return;
    for (UiMenu::Item &item : hostMenu->items[0].popup->items)
        if (item.id == kCmdSave) item.flags = saved ? (item.flags | MF_GRAYED) : (item.flags & ~MF_GRAYED);
}

bool CTable::SaveColumnTable() {
    // Cells of code tables hold the texts chosen in the combo: the file keeps their codes.
    ColumnTable out = static_cast<const ColumnTable &>(*this);
    // The codes go into a copy, so the cells on the screen keep their texts and a failed write
    // leaves the table as it was.
    for (ColumnDescriptor &col : out.columns) {
        if (!col.isCodeTable) continue;
        for (TableCell &cell : col.cells) {
            if (cell.kind != TableCell::Data && cell.kind != TableCell::Deactivated) continue;
            // A cell that was never edited still holds its code; it matches no text and stays as
            // it is.
            std::string code = TranslateCodes(col.valueSet, cell.text, 1);
            if (code != cell.text) cell.text = code;
        }
    }
    if (out.WriteTableFile(filePath)) return true;
    CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_OPEN_FOR_WRITING", errno, filePath);
    return false;
}

bool CTable::SaveTable() {
    if (saved) return true;
    bool written = textTable ? textEdit.SaveTextFile(filePath) : SaveColumnTable();
    // After a failed write the table stays marked as changed, so closing it asks again.
    if (!written) return false;
    SetModified(0);
    if (host_) savedToHost = 1;
    return true;
}

bool CTable::CloseEditor() {
    if (!saved) {
        int answer = ShowMessage(this, "IDS_SAVE_CHANGES_YNC", "");
        if (answer == 3) return false;
        if (answer == 1 && !SaveTable()) return false;  // the edits stay, so does the window
    }
    // Changes the user gave up must not be asked about again while the window goes down.
    saved = 1;
    StopNotepad();
    // An editor inside a parent window closes the parent, which takes the editor with it. Nothing
    // after this point may use the windows.
    if (Parent())
        Parent()->Destroy();
    else
        Destroy();
    return true;
}

// ---- Line commands ----

void CTable::SendPosition(int code, int flag) {
    // Goes through the message queue's direct send, so it comes back through OnMessage; without a
    // running interface the handler is called straight away.
    if (UiApp *app = CurrentUi())
        app->Send(this, kMsgListPosition, code, flag);
    else
        OnLinePosition(code, flag);
}

void CTable::OnLinePosition(int code, int flag) {
    // A read-only table ignores the codes up to kPositionOnly, so selecting a line cannot enable
    // the buttons that change it. The remaining codes still work.
    if (code <= kPositionOnly && readOnly) return;
    auto set = [&](int command, bool on) {
        if (UiWindow *b = toolBar.FindChild(command)) b->Enable(on);
    };
    switch (code) {
    case kPositionFirst: set(kCmdUp, false); set(kCmdDown, true); break;
    case kPositionLast: set(kCmdUp, true); set(kCmdDown, false); break;
    case kPositionOther: set(kCmdUp, true); set(kCmdDown, true); break;
    case kPositionNone:
        set(kCmdUp, false); set(kCmdDown, false); set(kCmdDelete, false); set(kCmdInsert, false);
        break;
    case kPositionLines: set(kCmdDelete, true); set(kCmdNew, true); set(kCmdInsert, true); break;
    case kPositionOnly:
        set(kCmdUp, false); set(kCmdDown, false);
        set(kCmdDelete, true); set(kCmdNew, true); set(kCmdInsert, true);
        break;
    case kPositionLocked:
        for (int c : {kCmdUp, kCmdDown, kCmdDelete, kCmdNew, kCmdInsert}) set(c, false);
        break;
    case kPositionHelp: set(kCmdHelp, flag == 1); break;
    case kPositionRefresh:
        // Refresh is hidden instead of disabled: flag 1 hides it and any other value shows it.
        if (UiWindow *b = toolBar.FindChild(kCmdRefresh)) b->Show(flag != 1);
        break;
    default: break;
    }
}

bool CTable::OnCommand(int id, int /*code*/) {
    // The tool bar's commands form one unbroken range of ids; ids outside it are left to the
    // caller.
    if (id < kCmdNew || id > kCmdRefresh) return false;
    OnToolBarCommand(id);
    return true;
}

void CTable::OnToolBarCommand(int command) {
    // A text table has no columns, so the line commands do nothing for it.
    if (columns.empty()) return;
    // The line shortcuts work only while the list has the focus, so it is given back after a click
    // on a button.
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
    switch (command) {
    case kCmdNew: AppendLine(); break;
    case kCmdInsert: InsertEmptyLine(); break;
    case kCmdDelete: {
        if (readOnly) break;
        int line = SelectedLine();
        if (line < 0) break;
        // The question is left out after a cut, until a paste or a copy clears the flag. Only
        // answer 1 deletes.
        if (!skipDeleteQuestion && ShowMessage(this, "IDS_TABLE_DELETE", "") != 1) {
            if (UiApp *app = CurrentUi()) app->SetFocus(&list);
            break;
        }
        RemoveLine(line);
        break;
    }
    case kCmdUp: MoveLine(-1); break;
    case kCmdDown: MoveLine(1); break;
    case kCmdHelp: ShowHelp(); break;
    case kCmdRefresh: OnRefresh(); break;
    default: break;
    }
}

void CTable::AppendLine() {
    if (readOnly) return;
    // Each column gets a blank cell of its own width, so the cell indexes of all columns stay in
    // line.
    for (ColumnDescriptor &col : columns)
        col.cells.push_back({std::string(size_t(std::max(col.Width(), 0)), ' '), TableCell::Data});
    // The old row count is the index of the new last row: with four rows before, row 4 is
    // selected.
    RefillLines(list.RowCount());
    int line = list.RowCount() - 1;
    SelectShown(line);
    list.SetCurrentColumn(0);
    SetModified(1);
    BeginCellEdit(line, 0, "");
}

void CTable::InsertEmptyLine() {
    if (readOnly) return;
    int line = SelectedLine();
    if (line < 0 || columns.empty()) return;
    size_t cell = size_t(list.RowData(line));
    for (ColumnDescriptor &col : columns)
        col.cells.insert(col.cells.begin() + long(std::min(cell, col.cells.size())),
                         {std::string(size_t(std::max(col.Width(), 0)), ' '), TableCell::Data});
    // The blank line takes the place of the selected one, so the same number now selects the new
    // line and the old one follows it.
    RefillLines(line);
    SetModified(1);
}

void CTable::RemoveLine(int line) {
    if (line < 0 || line >= list.RowCount()) return;
    size_t cell = size_t(list.RowData(line));
    for (ColumnDescriptor &col : columns)
        if (cell < col.cells.size()) col.cells.erase(col.cells.begin() + long(cell));
    SetModified(1);
    RefillLines(line == 0 ? 0 : line - 1);
}

void CTable::DeleteSelectedLine() {
    // Clears the mark left by a cut, so deleting by key asks first.
    skipDeleteQuestion = 0;
    OnToolBarCommand(kCmdDelete);
}

// Exchanges the contents and leaves the row data alone: rows that point to cells 4 and 6 still do
// so afterwards, and a comment line at cell 5 keeps its place. The visible texts are exchanged
// too, so the list need not be filled again.
void CTable::SwapLines(int line, int other) {
    size_t a = size_t(list.RowData(line)), b = size_t(list.RowData(other));
    for (ColumnDescriptor &col : columns)
        if (a < col.cells.size() && b < col.cells.size()) std::swap(col.cells[a], col.cells[b]);
    for (int k = 0; k < list.ColumnCount(); ++k) {
        std::string t = list.CellText(line, k);
        list.SetCellText(line, k, list.CellText(other, k));
        list.SetCellText(other, k, t);
    }
}

void CTable::MoveLine(int direction) {
    if (readOnly || columns.size() == 1) return;
    int line = SelectedLine();
    int other = line + direction;
    // Without a selection line is -1, and moving down would give 0, so line itself has to be
    // tested as well.
    if (line < 0 || other < 0 || other >= list.RowCount()) return;
    SwapLines(line, other);
    SelectShown(other);
    SetModified(1);
}

// Keeps the texts of the line, not its index alone, so they survive later changes to the table.
// The source line is kept to let a paste tell whether the selection has moved.
void CTable::CopySelectedLine() {
    if (readOnly) return;
    int line = SelectedLine();
    if (line < 0) return;
    copySourceLine = line;
    skipDeleteQuestion = 0;
    copiedLine.clear();
    size_t cell = size_t(list.RowData(line));
    for (const ColumnDescriptor &col : columns)
        copiedLine.push_back(cell < col.cells.size() ? col.cells[cell].text : "");
}

void CTable::CutSelectedLine() {
    if (readOnly) return;
    int line = SelectedLine();
    if (line < 0) return;
    CopySelectedLine();
    // Set after CopySelectedLine, which clears it. Until the next paste or copy the flag also
    // marks the copied line as cut.
    skipDeleteQuestion = 1;
    RemoveLine(line);
}

void CTable::PasteToSelectedLine() {
    if (readOnly || copiedLine.empty() || copySourceLine < 0) return;
    int line = SelectedLine();
    if (line < 0) return;
    bool cut = skipDeleteQuestion != 0;
    bool append = cut ? ((line == 0 && copySourceLine == 0) || line == copySourceLine - 1) : line == copySourceLine;
    PasteLine(line, append);
    // The cut line is now back in the table, so a further paste is treated like one after a copy.
    skipDeleteQuestion = 0;
}

void CTable::PasteLine(int line, bool append) {
    size_t cell;
    if (append) {
        for (ColumnDescriptor &col : columns)
            col.cells.push_back({"", TableCell::Data});
        cell = RowCount() - 1;
    } else {
        cell = size_t(list.RowData(line));
    }
    for (size_t k = 0; k < columns.size() && k < copiedLine.size(); ++k)
        if (cell < columns[k].cells.size()) columns[k].cells[cell].text = copiedLine[k];
    int shown = line;
    RefillLines(line);
    // The row for the cell is searched for, because rows and cells can be numbered differently; an
    // added line ends up in a row other than the one passed in.
    for (int i = 0; i < list.RowCount(); ++i)
        if (size_t(list.RowData(i)) == cell) shown = i;
    SelectShown(shown);
    SetModified(1);
}

// Takes a cell index, not a list line. The line stays in the table and in the list; only its kind
// changes, so redrawing is enough and the rows need not be filled again.
void CTable::DeactivateLine(int64_t cells) {
    if (readOnly || cells < 0) return;
    for (ColumnDescriptor &col : columns)
        if (size_t(cells) < col.cells.size()) col.cells[size_t(cells)].kind = TableCell::Deactivated;
    list.Invalidate(list.ClientRect());
    SetModified(1);
}

void CTable::ActivateLine(int64_t cells) {
    if (readOnly || cells < 0) return;
    for (ColumnDescriptor &col : columns)
        if (size_t(cells) < col.cells.size()) col.cells[size_t(cells)].kind = TableCell::Data;
    list.Invalidate(list.ClientRect());
    SetModified(1);
}

// The first column answers for the whole line, because deactivating and activating set the kind in
// all columns.
bool CTable::IsLineDeactivated(int64_t cells) const {
    return !columns.empty() && cells >= 0 && size_t(cells) < columns[0].cells.size() &&
           columns[0].cells[size_t(cells)].kind == TableCell::Deactivated;
}

int CTable::TranslateAccelerator(const UiKey &key) {
    // Line commands only while the list itself has the focus: in a cell editor the keys
    // copy, cut, paste and delete its text.
    UiApp *app = CurrentUi();
    if (!app || app->Focus() != &list) return 0;
    if (key.vk == VK_DELETE && key.modifiers == 0) return kCmdDeleteLine;
    // Ctrl together with Alt is left alone, since keyboards with AltGr report it that way for
    // typed characters.
    if ((key.modifiers & UI_MOD_CTRL) == 0 || (key.modifiers & UI_MOD_ALT)) return 0;
    switch (key.vk) {
    case 'C': return kCmdCopyLine;
    case 'V': return kCmdPasteLine;
    case 'X': return kCmdCutLine;
    default: return 0;
    }
}

// Makes the open table read-only at the host's request. The request has to name this table's path,
// and changes are saved first: if that fails, the table stays editable and the answer is 0. An
// answer of 1 means it is now locked.
int64_t CTable::OnLockTable(const std::string &path) {
    if (path != filePath || readOnly) return 0;
    if (!SaveTable()) return 0;
    readOnly = 1;
    if (textTable)
        textEdit.SetReadOnlyStyle(true);
    else
        SendPosition(kPositionLocked);
    SetStateMarker(kIconReadOnly, "Red", "");
    SendPosition(kPositionRefresh, 1);
    return 1;
}

void CTable::OnRefresh() {
    if (!host_ || !host_->RefreshAllowed()) return;
    for (int arg : hostArgs)
        if (arg == -1) return;
    SetCursorEverywhere(kCursorWait);
    SetStateMarker(kIconEditable, "Green", "");
    SendPosition(kPositionRefresh, 1);
    SetCursorEverywhere(kCursorArrow);
}

void CTable::ShowHelp() {
    // A minimised help window is brought back as it is instead of being opened anew.
    if (helpWindow && helpWindow->Exists() && helpWindow->Minimised()) {
        helpWindow->SetMinimised(false);
        helpWindow->Show(true);
        return;
    }
    OpenHelpWindow();
}


// Places the heading tips over their columns. It has to run after the columns exist, and again
// when widths or scrolling change, since the rectangles are stored and not worked out on demand.
void CTable::UpdateHeadingTips() {
    for (HeadingTip &tip : headerTips) {
        int column = tip.id - kHeadingTipBase;
        int x = 0, w = 0;
        // The tip's column in the list: its own index, or its place among the key columns.
        int listColumn = CTableUtil::Instance().allColumnsInList || keyColumns.empty()
                             ? column : KeyColumnPosition(column);
        if (listColumn < 0 || listColumn >= list.ColumnCount()) continue;
        list.ColumnSpan(listColumn, &x, &w);
        tip.rect = {x - list.ScrollX(), 0, x - list.ScrollX() + w, UiGrid::kHeaderHeight};
    }
}

// ---- The key bubble ----

void CTable::ShowKeyBubble(int line, int x, int /*y*/) {
    if (keyColumns.empty() || line < 0 || line >= list.RowCount()) return;
    size_t cell = size_t(list.RowData(line));
    std::string text;
    for (int n : KeyNumbers()) {
        if (n < 1 || size_t(n) > columns.size()) continue;
        const ColumnDescriptor &col = columns[size_t(n - 1)];
        text += col.heading + ":  " + (cell < col.cells.size() ? col.cells[cell].text : "") + "   ";
    }
    UiRect row;
    if (!list.RowRect(line, &row)) return;
    int left = x;
    // An x of 0 asks for a place under the current column; its position in the displayed order is
    // turned into the column's index first.
    if (left == 0) {
        int position = list.CurrentColumn();
        if (position < 0) return;
        int w = 0;
        list.ColumnSpan(list.OrderToIndex(position), &left, &w);
        left -= list.ScrollX();
    }
    int width = std::max(1, PainterOf(list).TextWidth(text) - int(CharCount(text)));
    UiRect client = list.ClientRect();
    // A bubble that would pass the right edge is moved left, but not beyond 0.
    if (left + width > client.right) left = std::max(0, client.right - width);
    UiRect to{left, row.bottom + 4, left + width, row.bottom + 20};
    // Near the bottom the bubble goes above its row: with a client height of 300 and a row that
    // ends at 240 it would end at 260, past the limit of 250.
    if (to.bottom > client.bottom - 50) to = {left, row.top - 18, left + width, row.top - 2};
    keyBubble.Move(to);
    keyBubble.Show(true);
    keyBubble.SetText(text);
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kBubbleTimer, kBubbleMs);
}

void CTable::HideKeyBubble() {
    if (keyBubble.Exists()) keyBubble.Show(false);
    // The timer is stopped with the bubble, so it cannot fire again with nothing to hide.
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kBubbleTimer);
}

// ---- Messages ----

namespace {

/// The window's key for a file command, 0 for none.
int FileCommandOfKey(const UiKey &key) {
    // Other modifier bits are masked out and the rest has to match exactly, so Ctrl+Shift+S is not
    // taken as Ctrl+S.
    const unsigned mods = key.modifiers & (UI_MOD_CTRL | UI_MOD_ALT | UI_MOD_SHIFT);
    if (mods == 0 && key.vk == VK_F3) return CTable::kCmdFindNext;
    if (mods == UI_MOD_ALT && key.vk == '3') return CTable::kCmdFind;
    if (mods != UI_MOD_CTRL) return 0;
    switch (key.vk) {
    case 'O': return CTable::kCmdOpen;
    case 'S': return CTable::kCmdSave;
    case 'P': return CTable::kCmdPrintHelp;
    case 'R': return CTable::kCmdView;
    case 'N': return CTable::kCmdNewLine;
    case 'U': return CTable::kCmdLineUp;
    case 'W': return CTable::kCmdLineDown;
    default: return 0;
    }
}

}  // namespace

// File commands are taken before the focused control sees the key, so Ctrl+S also works while a
// cell is being edited. Escape in the text view closes the window by a posted command, after the
// key has been dealt with.
bool CTable::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (int command = FileCommandOfKey(key)) {
        OnFileCommand(command);
        return true;
    }
    if (app && key.vk == VK_ESCAPE && key.modifiers == 0 && app->Focus() == &textEdit) {
        app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        return true;
    }
    return UiDialog::PreTranslateKey(key);
}

int64_t CTable::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SIZE:
        LayoutControls();
        return 0;
    case UI_TIMER:
        if (event.wparam == kBubbleTimer) {
            HideKeyBubble();
            return 0;
        }
        break;
    case kMsgListPosition:
        OnLinePosition(int(event.wparam), int(event.lparam));
        return 1;
    case kMsgLockTable:
        // The parameter carries a pointer to the path, so the text has to stay valid until this
        // handler returns.
        return event.wparam ? OnLockTable(reinterpret_cast<const char *>(event.wparam)) : 0;
    case kMsgRebuildTable:
        return OnRebuildView(int(event.wparam));
    case kMsgHostNotice:
        return OnHostNotice(reinterpret_cast<const char *>(event.wparam), reinterpret_cast<const char *>(event.lparam));
    case UI_NOTIFY:
        // The parameter is read as a pointer only above this limit; smaller values are plain
        // numbers and go to the base class.
        if (event.wparam == kListId && event.lparam > 0x10000) {
            auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
            if (info->code == kLvnBeginLabelEdit)
                return BeginCellEdit(info->row, info->column, info->text ? info->text : "");
            // The text comes with a length, so it is copied into a terminated string that lives
            // until EndCellEdit returns. A null text stays null and means the edit was cancelled.
            if (info->code == kLvnEndLabelEdit)
                return EndCellEdit(info->row, info->column,
                                   info->text ? std::string(info->text, size_t(info->length)).c_str() : nullptr);
        }
        break;
    default: break;
    }
    return UiDialog::OnMessage(event);
}
