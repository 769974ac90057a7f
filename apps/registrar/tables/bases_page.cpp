// The base list pages: locate.dat ("Bases") and SearBase.dat ("OPACBases").
#include <algorithm>
#include <strings.h>

#include "apps/registrar/tables/lib_sheet.h"
#include "client/text/messages.h"

namespace {

// Changes the letters a to z only, whatever the locale; bytes outside that range, such as those of
// UTF-8 characters, stay as they are.
std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Used for the base name as the list shows it; the row itself keeps its blanks. A text of blanks
// alone becomes empty.
std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Returns the codes in table order. The code combo is filled from this list and its selection is
// read as an index into it, so both must keep the same order.
std::vector<std::string> LibraryCodes() {
    std::vector<std::string> codes;
    for (const LibraryRow &row : CTableUtil::Instance().LibraryTable) codes.push_back(row.code);
    return codes;
}

// The comparison is exact and minds case, which is why StoreCell turns a typed code into capitals
// before asking.
bool KnownCode(const std::string &code) {
    for (const LibraryRow &row : CTableUtil::Instance().LibraryTable)
        if (row.code == code) return true;
    return false;
}

} // namespace

void CBasesPg::LoadLocateFile() {
    const std::string path = FilePath();
    int error = 0;
    if (!LoadBaseTable(path, &rows, &trailingComments, &error))
        CTableUtil::ShowSystemError(sheet, "IDE_FAILED_TO_OPEN_FILE", error, path);
}

// True means that nothing is left to do, which includes a page without changes and an installation
// that may not change these settings. The member unchanged is 1 when there is nothing to save and
// 0 when a save is due.
bool CBasesPg::SaveLocateFile() {
    if (unchanged == 1) return true;
    // Only where the installation lets the library settings change.
    if (!CTableUtil::Instance().LibrarySettingsEditable) return true;
    std::vector<std::string> lines;
    for (const BaseRow &row : rows) lines.push_back(FormatBaseLine(row));
    // A table without rows is written as its template alone.
    if (!SaveSettingsTable(Exists() ? static_cast<UiWindow *>(this) : sheet, FilePath(), TemplatePath(), lines,
                           trailingComments))
        return false;
    // Set only after the table was written, so a failed save leaves the change pending and can be
    // tried again.
    unchanged = 1;
    return true;
}

// The list has to exist before the columns are added and before the two floating editors are
// created as its children. Controls are looked up with a null check because the same code serves
// two dialogs whose ids differ, such as 8204 on the search page and 8200 on the other.
bool CBasesPg::OnInitDialog() {
    if (!CLibSheetPage::OnInitDialog()) return false;
    if (!MakeListAndToolBar()) return false;
    if (UiWindow *combo = Item(kCodeCombo)) {
        combo->ClearItems();
        for (const std::string &code : LibraryCodes()) combo->AddItem(code);
        combo->SetTextLimit(5);
    }
    if (UiWindow *d = Item(kDescription)) d->SetTextLimit(26);
    list.AddColumn(LibSheetText(dialog_, "ColCaption", baseItem_, "Base"), 100);
    list.AddColumn(LibSheetText(dialog_, "ColCaption", codeItem_, "Code"), 100);
    list.AddColumn(LibSheetText(dialog_, "ColCaption", "Description", "Description"), 150);
    SizeColumns();
    const bool searchPage = dialog_ == "SearPg";
    const struct { int id; const char *item; } texts[] = {
        {8201, "Keys"}, {8178, "Description"}, {searchPage ? 8204 : 8200, searchPage ? "Libraries" : "LibCode"}};
    for (const auto &t : texts)
        if (UiWindow *w = Item(t.id)) w->SetText(LibSheetText(dialog_, "Static", t.item, w->Text()));
    // If the first editor cannot be created, the second is not tried. The page still opens after
    // the message, so the editing methods test Exists before they use either one.
    bool made = floatEdit.Create(&list, CFlyingEdit::kId, {0, 0, 100, 20}, "", UI_MULTILINE) &&
                floatCombo.Create(&list, kFloatComboId, {0, 0, 100, 120}, "", UI_TABSTOP);
    if (!made) CTableUtil::ShowSystemError(this, "IDE_FAILED_CREATE_FLYING_EDIT", errno, "");
    if (floatEdit.Exists()) floatEdit.Show(false);
    if (floatCombo.Exists()) floatCombo.Show(false);
    if (UiWindow *d = Item(kDescription))
        d->On(UI_KILLFOCUS, [this](const UiEvent &) -> int64_t { OnDescriptionLeft(); return 0; });
    if (UiWindow *c = Item(kCodeCombo))
        c->On(UI_KILLFOCUS, [this](const UiEvent &) -> int64_t { OnCodeComboLeft(); return 0; });
    const std::pair<int, int> anchors[] = {{8201, 5}, {kToolBarId, 6}, {kList, 15}, {8178, 6},
                                           {kDescription, 6}, {8200, 6}, {8204, 6}, {kCodeCombo, 6}};
    for (const auto &[id, flags] : anchors)
        if (FindChild(id)) PageResizer().AddControl(FindChild(id), flags, id);
    if (!CTableUtil::Instance().LibrarySettingsEditable) {
        for (int id : {kDescription, kCodeCombo})
            if (UiWindow *w = Item(id)) w->Enable(false);
    }
    return true;
}

// Splits the width 2:2:3. The division comes first and drops the remainder: for a width of 500,
// 500 / 7 is 71, giving 142, 142 and 213, or 497 in all, so the columns do not exceed the list.
void CBasesPg::SizeColumns() {
    const int w = list.Rect().Width();
    list.SetColumnWidth(0, 2 * (w / 7));
    list.SetColumnWidth(1, 2 * (w / 7));
    list.SetColumnWidth(2, 3 * (w / 7));
}

// Switching off also empties both controls. Switching on does not fill them, which is left to
// OnSelect, and they stay disabled where the library settings may not be changed.
void CBasesPg::EnablePanel(bool on) {
    for (int id : {kDescription, kCodeCombo}) {
        UiWindow *w = Item(id);
        if (!w) continue;
        if (!on) w->SetText("");
        w->Enable(on && CTableUtil::Instance().LibrarySettingsEditable);
    }
}

// Rebuilds the list from rows whenever the page becomes active, since the library table may have
// changed in the meantime. Only surviving rows are added, so a list line and its index in rows are
// the same number, and the other methods rely on that.
bool CBasesPg::OnSetActive() {
    CLibSheetPage::OnSetActive();
    list.ClearRows();
    if (!CTableUtil::Instance().LibrarySettingsEditable) SetButtonStates(7);
    if (rows.empty()) {
        SetButtonStates(3);
        EnablePanel(false);
        return true;
    }
    SetButtonStates(4);
    // Rows of libraries that library.ini no longer has leave the table (Apply is not enabled
    // by this; the next save writes the table without them).
    for (size_t i = 0; i < rows.size();) {
        if (!KnownCode(rows[i].code)) {
            // The next row moves into place i, so the index must not advance here or that row
            // would be skipped.
            rows.erase(rows.begin() + long(i));
            unchanged = 0;
            continue;
        }
        list.AddRow({TrimmedRight(rows[i].base), rows[i].code, rows[i].description}, int64_t(i));
        ++i;
    }
    // Tested a second time because the loop may have removed the last row.
    if (rows.empty()) {
        SetButtonStates(3);
        EnablePanel(false);
        return true;
    }
    EnablePanel(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
    list.SelectLine(0);
    OnSelect(0);
    return true;
}

// The text is set after the selection, so a code missing from the library table is still shown,
// with no entry selected.
void CBasesPg::ShowPanel() {
    if (UiWindow *d = Item(kDescription)) d->SetText(descriptionText);
    if (UiWindow *c = Item(kCodeCombo)) {
        auto codes = LibraryCodes();
        auto at = std::find(codes.begin(), codes.end(), codeText);
        c->SetSelection(at == codes.end() ? -1 : int(at - codes.begin()));
        c->SetText(codeText);
    }
}

void CBasesPg::OnSelect(int vk) {
    // A row left without a code keeps the selection (its description shown again).
    if (currentRow >= 0 && size_t(currentRow) < rows.size() && rows[size_t(currentRow)].code.empty() &&
        currentRow < list.RowCount()) {
        list.SetCellText(currentRow, 2, rows[size_t(currentRow)].description);
        list.SelectLine(currentRow);
        return;
    }
    int i = SelectionStep(vk);
    // Without a valid row the panel keeps its present texts.
    if (i < 0 || size_t(i) >= rows.size()) return;
    descriptionText = rows[size_t(i)].description;
    codeText = rows[size_t(i)].code;
    ShowPanel();
}

// Column 1 is edited with the combo of library codes; the others use the text edit, limited to 20
// characters in capitals for the base and 26 for the description. If the combo could not be
// created, column 1 falls back to the text edit with 5 characters.
void CBasesPg::OnBeginEdit(int line, int column, const std::string &text) {
    if (!CTableUtil::Instance().LibrarySettingsEditable) return;
    if (column == 1 && floatCombo.Exists()) {
        auto codes = LibraryCodes();
        auto at = std::find(codes.begin(), codes.end(), text);
        floatCombo.Begin(line, column, codes, int(at - codes.begin()));
        floatCombo.Show(true);
        floatCombo.SetTextLimit(5);
        list.PlaceEditor(&floatCombo, line, column);
        // The fit works from the combo's current rectangle, so it is done again after PlaceEditor
        // has put it over the cell.
        floatCombo.FitText();
        if (UiApp *app = CurrentUi()) app->SetFocus(&floatCombo);
        return;
    }
    if (!floatEdit.Exists() || column < 0 || column > 2) return;
    floatEdit.Begin(line, column, text, column == 0 ? "UPPER" : "", column == 2 ? 26 : column == 0 ? 20 : 5);
    floatEdit.Show(true);
    list.PlaceEditor(&floatEdit, line, column);
    if (UiApp *app = CurrentUi()) app->SetFocus(&floatEdit);
}

// Visibility is noted before each editor is hidden. A further end notice finds both hidden and
// stores nothing, and a null text, sent for a cancelled edit, is dropped as well.
void CBasesPg::OnEndEdit(int line, int column, const char *text) {
    bool editVisible = floatEdit.Exists() && floatEdit.Visible();
    if (floatEdit.Exists()) floatEdit.Show(false);
    bool comboVisible = floatCombo.Exists() && floatCombo.Visible();
    if (floatCombo.Exists()) floatCombo.Show(false);
    if ((editVisible || comboVisible) && text) StoreCell(line, column, text);
}

// Checks a typed value, stores it in the row and brings panel and list into line. It returns true
// only when something was stored; a rejected or unchanged value leaves the row, the cell and the
// change mark alone.
bool CBasesPg::StoreCell(int line, int column, const std::string &typed) {
    if (rows.empty() || line < 0 || column < 0 || size_t(line) >= rows.size()) return false;
    if (typed == list.CellText(line, column)) return false;
    BaseRow &row = rows[size_t(line)];
    std::string text = typed;
    switch (column) {
    case 0:
        if (text.size() > 20) return false;
        text = Upper(text);
        for (size_t k = 0; k < rows.size(); ++k)
            if (int(k) != line && rows[k].base == text) {
                CTableUtil::ShowSystemError(this, "IDE_KEY_ALREADY_EXIST", 0, text);
                return false;
            }
        row.base = text;
        // An empty description takes over the base name: typing "main" in a new row sets both to
        // "MAIN".
        if (descriptionText.empty()) {
            descriptionText = row.description = text;
            list.SetCellText(line, 2, text);
        }
        break;
    case 1:
        if (text.size() > 5) return false;
        text = Upper(text);
        if (!KnownCode(text)) {
            CTableUtil::ShowSystemError(this, "IDE_NOT_EXIST", 0, text);
            return false;
        }
        row.code = codeText = text;
        break;
    case 2:
        if (text.size() >= 27) return false;
        row.description = descriptionText = text;
        break;
    default:
        return false;
    }
    ShowPanel();
    list.SetCellText(line, column, text);
    MarkChanged();
    return true;
}

// An emptied description is replaced by the base name. The change mark is not set here, because
// OnCommand sets it while the text is being changed.
void CBasesPg::OnDescriptionLeft() {
    if (rows.empty() || currentRow < 0 || size_t(currentRow) >= rows.size()) return;
    if (UiWindow *d = Item(kDescription)) descriptionText = d->Text();
    if (descriptionText.empty()) descriptionText = rows[size_t(currentRow)].base;
    ShowPanel();
    rows[size_t(currentRow)].description = descriptionText;
    if (currentRow < list.RowCount()) list.SetCellText(currentRow, 2, descriptionText);
}

void CBasesPg::OnCodeComboLeft() {
    UiWindow *combo = Item(kCodeCombo);
    const int line = list.FocusedRow();
    if (!combo || rows.empty() || line < 0 || size_t(line) >= rows.size()) return;
    std::vector<std::string> codes = LibraryCodes();
    int selected = combo->Selection();
    std::string text;
    // The selection counts only while the text still equals it, since the user may have typed
    // something after picking.
    if (selected >= 0 && size_t(selected) < codes.size() && combo->Text() == codes[size_t(selected)]) {
        text = codes[size_t(selected)];
    } else {
        const std::string typed = combo->Text();
        // Finds the first code in table order that begins with the typed text, ignoring case, so
        // "l-b" is completed to "L-BIB".
        auto at = std::find_if(codes.begin(), codes.end(), [&typed](const std::string &c) {
            return c.size() >= typed.size() && strncasecmp(c.c_str(), typed.c_str(), typed.size()) == 0;
        });
        // Empty text needs its own test: comparing zero characters succeeds for any code, and the
        // first library would be taken.
        if (typed.empty() || at == codes.end()) {
            CTableUtil::ShowSystemError(this, "IDE_NOT_EXIST", 0, typed);
            combo->SetText(rows[size_t(line)].code);
            // The focus is just leaving the combo, so it is brought back by a posted message,
            // handled after this change of focus is over.
            if (UiApp *app = CurrentUi()) app->Post(this, kMsgFocusBack, kCodeCombo, 0);
            return;
        }
        combo->SetSelection(int(at - codes.begin()));
        text = *at;
        combo->SetText(text);
    }
    if (rows[size_t(line)].code == text) return;
    rows[size_t(line)].code = codeText = text;
    list.SetCellText(line, 1, text);
    MarkChanged();
}

void CBasesPg::OnListCommand(int command) {
    switch (command) {
    case kCmdNew: OnNew(); break;
    case kCmdDelete: OnDelete(); break;
    case kCmdUp: OnMove(-1); break;
    case kCmdDown: OnMove(1); break;
    case kCmdEnter: OnEnter(); break;
    default: break;
    }
}

// A new row needs a valid library code, so nothing happens while the library table is empty. The
// row goes to the end of both rows and the list, which keeps their indexes equal, and editing
// starts at once in its base cell.
void CBasesPg::OnNew() {
    const auto &table = CTableUtil::Instance().LibraryTable;
    if (table.empty() || !CTableUtil::Instance().LibrarySettingsEditable) return;
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
    MarkChanged();
    // The selected row's library, else the first one.
    std::string code = table.front().code;
    const int selected = list.FocusedRow();
    if (selected >= 0 && size_t(selected) < rows.size() && KnownCode(rows[size_t(selected)].code))
        code = rows[size_t(selected)].code;
    rows.push_back({"NEW", code, ""});
    int line = list.AddRow({"NEW", code, ""}, int64_t(rows.size() - 1));
    list.EnsureRowVisible(line);
    list.SelectLine(line);
    // Forgetting the current row makes OnSelect skip its check of the row left behind and load the
    // panel from the new selection.
    currentRow = -1;
    OnSelect(0);
    SetButtonStates(4);
    EnablePanel(true);
    OnBeginEdit(line, 0, "NEW");
}

void CBasesPg::OnDelete() {
    const int line = list.FocusedRow();
    if (!CTableUtil::Instance().LibrarySettingsEditable || rows.empty() || line < 0 || size_t(line) >= rows.size())
        return;
    if (ShowMessage(this, "IDS_BASE_DELETE", "s s", {rows[size_t(line)].base, FilePath()}) == 2) {
        if (UiApp *app = CurrentUi()) app->SetFocus(&list);
        return;
    }
    MarkChanged();
    rows.erase(rows.begin() + line);
    // The list is built anew because every row after the deleted one has a new index.
    list.ClearRows();
    for (size_t i = 0; i < rows.size(); ++i)
        list.AddRow({TrimmedRight(rows[i].base), rows[i].code, rows[i].description}, int64_t(i));
    currentRow = -1;
    if (rows.empty()) {
        SetButtonStates(3);
        EnablePanel(false);
        return;
    }
    list.SelectLine(std::max(0, line - 1));
    OnSelect(0);
}

void CBasesPg::OnMove(int direction) {
    const int i = list.FocusedRow(), j = i + direction;
    if (!CTableUtil::Instance().LibrarySettingsEditable || rows.empty() || i < 0 || j < 0 || j >= int(rows.size()))
        return;
    MarkChanged();
    std::swap(rows[size_t(i)], rows[size_t(j)]);
    // Only the texts of the two lines are exchanged, so the index given to each line in AddRow
    // still equals its position.
    for (int k : {i, j}) {
        list.SetCellText(k, 0, TrimmedRight(rows[size_t(k)].base));
        list.SetCellText(k, 1, rows[size_t(k)].code);
        list.SetCellText(k, 2, rows[size_t(k)].description);
    }
    list.SelectLine(j);
    descriptionText.clear();
    codeText.clear();
    if (UiWindow *d = Item(kDescription)) descriptionText = d->Text();
    if (UiWindow *c = Item(kCodeCombo)) codeText = c->Text();
    currentRow = -1;
    OnSelect(0);
}

void CBasesPg::OnEnter() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    // Makes the next OnApply fail once, so that an Enter meant for the list or a field does not
    // apply the page.
    refuseApply = 1;
    if (!focus || focus == &floatEdit || focus == &floatCombo || focus == &list) return;
    if (focus->Parent() == this && focus->Id() == kDescription) {
        if (UiWindow *c = Item(kCodeCombo)) app->SetFocus(c);
        return;
    }
    app->SetFocus(&list);
}

bool CBasesPg::OnCommand(int id, int code) {
    if (id == kDescription && code == UI_EN_CHANGE) {
        if (!rows.empty() && CTableUtil::Instance().LibrarySettingsEditable) MarkChanged();
        return true;
    }
    if (id == kCodeCombo && code == UI_CBN_SELCHANGE) {
        // Moving the focus to the list takes it from the combo, and its focus handler,
        // OnCodeComboLeft, then stores the picked code.
        if (!rows.empty())
            if (UiApp *app = CurrentUi()) app->SetFocus(&list);
        return true;
    }
    return CListPage::OnCommand(id, code);
}

// A refusal left by OnEnter is used up here: the call returns false without saving, and the next
// one works normally. Without a refusal, an unchanged page succeeds at once and a changed one is
// saved.
bool CBasesPg::OnApply() {
    if (unchanged == 1 || refuseApply) {
        if (unchanged == 1 && !refuseApply) return true;
        refuseApply = 0;
        return false;
    }
    return SaveLocateFile();
}

void CBasesPg::OnOK() {
    if (unchanged == 0) SaveLocateFile();
}

// Asks only when a change is pending and may be saved; any answer other than 1 leaves the file as
// it is.
void CBasesPg::OnCancel() {
    if (unchanged == 0 && CTableUtil::Instance().LibrarySettingsEditable &&
        ShowMessage(this, "IDS_SAVE_CHANGES_FOR_FILE", "s", {FilePath()}) == 1)
        SaveLocateFile();
}
