// The libraries page: library.ini with its codes, names and server addresses.
#include <algorithm>

#include "apps/registrar/tables/lib_sheet.h"
#include "client/text/messages.h"

namespace {

// Only spaces are stripped, so a tab or a carriage return at the end stays; a text of nothing but
// spaces comes back empty.
std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void SplitAddress(const std::string &address, std::string *host, std::string *port) {
    // The first colon decides: "lib.example:9921" gives "lib.example" and "9921", while "a:b:c"
    // gives "a" and "b:c". A colon at the very end leaves the port empty.
    size_t colon = address.find(':');
    if (colon == std::string::npos) {
        // A hand-made line without a colon: all of it is the host.
        *host = address;
        port->clear();
        return;
    }
    *host = address.substr(0, colon);
    *port = address.substr(colon + 1);
}

} // namespace

// Asked anew on each call, because CPerLibPg::OnInitDialog can set the shared flag to 0 and both
// pages must then refuse changes.
bool CLibrariesPg::Editable() const { return CTableUtil::Instance().LibrarySettingsEditable != 0; }

bool CLibrariesPg::OnInitDialog() {
    if (!CLibSheetPage::OnInitDialog()) return false;
    if (!MakeListAndToolBar()) return false;
    // Several lines are selected by their check boxes.
    list.SetCheckBoxes(true);
    list.AddColumn(LibSheetText("LibPg", "ColCaption", "LibCode", "Code"), 60);
    list.AddColumn(LibSheetText("LibPg", "ColCaption", "Port", "Address"), 100);
    list.AddColumn(LibSheetText("LibPg", "ColCaption", "Description", "Name"), 150);
    SizeColumns();
    const struct { int id; const char *control, *item; } texts[] = {
        {8201, "Static", "Keys"}, {8178, "Static", "Description"}, {8202, "Static", "Hostname"},
        {8203, "Static", "Port"}, {kApplyAll, "Radio", "ApplytoAll"}, {kApplySelected, "Radio", "ApplytoAllSelected"}};
    for (const auto &t : texts)
        if (UiWindow *w = Item(t.id)) w->SetText(LibSheetText("LibPg", t.control, t.item, w->Text()));
    if (UiWindow *name = Item(kName)) name->SetTextLimit(30);
    if (UiWindow *box = Item(kApplyAll)) box->SetCheck(0);
    // The floating cell editor is made only when the settings may be changed. OnBeginEdit tests
    // Exists(), so if Create fails the page still opens and only editing inside the list is off.
    if (Editable()) {
        if (!floatEdit.Create(&list, CFlyingEdit::kId, {0, 0, 100, 20}, "", UI_MULTILINE))
            CTableUtil::ShowSystemError(this, "IDE_FAILED_CREATE_FLYING_EDIT", errno, "");
        else
            floatEdit.Show(false);
    } else {
        for (int id : {kName, kHost, kPort, kApplyAll, kApplySelected})
            if (UiWindow *w = Item(id)) w->Enable(false);
    }
    if (UiWindow *name = Item(kName)) {
        name->On(UI_KILLFOCUS, [this](const UiEvent &) -> int64_t { OnNameLeft(); return 0; });
    }
    // Host and port share one handler; the captured id tells OnAddressLeft which box lost the
    // focus, and so which one to test for emptiness and to return to.
    for (int id : {kHost, kPort})
        if (UiWindow *w = Item(id))
            w->On(UI_KILLFOCUS, [this, id](const UiEvent &) -> int64_t { OnAddressLeft(id); return 0; });
    const std::pair<int, int> anchors[] = {{8201, 5}, {kToolBarId, 6}, {kList, 15}};
    for (const auto &[id, flags] : anchors) PageResizer().AddControl(FindChild(id), flags, id);
    for (int id : {8178, kName, 8248, 8202, kHost, 8247, 8203, kPort, kApplyAll, kApplySelected})
        PageResizer().AddControl(FindChild(id), 6, id);
    return true;
}

// Whole sixths of the list's width go 1 : 2 : 3, with 10 added to the code column: a width of 600
// gives 110, 200 and 300.
void CLibrariesPg::SizeColumns() {
    const int w = list.Rect().Width();
    list.SetColumnWidth(0, w / 6 + 10);
    list.SetColumnWidth(1, 2 * (w / 6));
    list.SetColumnWidth(2, 3 * (w / 6));
}

// Switching the panel off also empties the boxes, so no text of a removed library stays behind.
// Switching it on still obeys Editable().
void CLibrariesPg::EnablePanel(bool on) {
    for (int id : {kName, kHost, kPort}) {
        UiWindow *w = Item(id);
        if (!w) continue;
        if (!on) w->SetText("");
        w->Enable(on && Editable());
    }
}

// The list is refilled from the shared table at each activation. Every row carries its table
// position as item data, and the other methods rely on list line and table index being the same
// number.
bool CLibrariesPg::OnSetActive() {
    CLibSheetPage::OnSetActive();
    const auto &table = CTableUtil::Instance().LibraryTable;
    list.ClearRows();
    if (!Editable()) {
        SetButtonStates(7);
    } else if (table.empty()) {
        SetButtonStates(3);
        EnablePanel(false);
        return true;
    } else {
        SetButtonStates(4);
    }
    for (size_t i = 0; i < table.size(); ++i)
        list.AddRow({TrimmedRight(table[i].code), TrimmedRight(table[i].address),
                     LibraryNameToUtf8(TrimmedRight(table[i].name))}, int64_t(i));
    if (table.empty()) return true;
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
    lastSelected_ = -1;
    list.SelectLine(0);
    OnSelect(0);
    return true;
}

void CLibrariesPg::OnSelect(int vk) {
    int i = SelectionStep(vk);
    if (i < 0) return;
    ShowPanel(i);
    if (Editable()) SetButtonStates(4);
}

// Copies one table row back into its list line. Callers may pass -1 or a row that is gone, so the
// index is held against both the table and the list.
void CLibrariesPg::RewriteLine(int row) {
    const auto &table = CTableUtil::Instance().LibraryTable;
    if (row < 0 || size_t(row) >= table.size() || row >= list.RowCount()) return;
    list.SetCellText(row, 0, TrimmedRight(table[size_t(row)].code));
    list.SetCellText(row, 1, TrimmedRight(table[size_t(row)].address));
    list.SetCellText(row, 2, LibraryNameToUtf8(TrimmedRight(table[size_t(row)].name)));
}

void CLibrariesPg::ShowPanel(int row) {
    auto &table = CTableUtil::Instance().LibraryTable;
    if (row < 0 || size_t(row) >= table.size()) return;
    // Moving to another row forgets what the two boxes replaced.
    if (row != lastSelected_) {
        if (UiWindow *box = Item(kApplyAll)) box->SetCheck(0);
        applyAllSaved.clear();
    }
    // A count of -1 means that no change to the ticked lines is being remembered. Otherwise a
    // different number of ticks drops the saved addresses, since they are matched to the ticked
    // lines by position alone.
    if (applySelCount != -1 && int(SelectedLines().size()) != applySelCount) {
        if (UiWindow *box = Item(kApplySelected)) box->SetCheck(0);
        applySelSaved.clear();
        applySelCount = -1;
    }
    // The row being left is redrawn from the table before lastSelected_ moves on; afterwards its
    // index would be lost.
    RewriteLine(lastSelected_);
    lastSelected_ = row;
    currentRow = row;
    const LibraryRow &r = table[size_t(row)];
    nameText = LibraryNameToUtf8(TrimmedRight(r.name));
    SplitAddress(r.address, &hostText, &portText);
    if (UiWindow *w = Item(kName)) w->SetText(nameText);
    if (UiWindow *w = Item(kHost)) w->SetText(hostText);
    if (UiWindow *w = Item(kPort)) w->SetText(portText);
}

// A box that doesn't exist leaves its member as it was, so the text set by ShowPanel then still
// counts.
void CLibrariesPg::ReadPanel() {
    if (UiWindow *w = Item(kName)) nameText = w->Text();
    if (UiWindow *w = Item(kHost)) hostText = w->Text();
    if (UiWindow *w = Item(kPort)) portText = w->Text();
}

void CLibrariesPg::OnListCommand(int command) {
    switch (command) {
    case kCmdNew: OnNew(); break;
    case kCmdDelete: OnDelete(); break;
    case kCmdUp: OnMove(-1); break;
    case kCmdDown: OnMove(1); break;
    case kCmdEnter: OnEnter(); break;
    default: break;
    }
}

// Adds a row to the table and the list together, so their indexes stay equal, then opens the
// editor on its code. The address is taken from the last library as a starting value; in an empty
// table it is "NEW", which SplitAddress treats as a host without a port.
void CLibrariesPg::OnNew() {
    if (!Editable()) return;
    auto &table = CTableUtil::Instance().LibraryTable;
    MarkChanged();
    LibraryRow row;
    row.code = "NEW";
    row.address = table.empty() ? "NEW" : table.back().address;
    table.push_back(row);
    int line = list.AddRow({"NEW", TrimmedRight(row.address), ""}, int64_t(table.size() - 1));
    list.EnsureRowVisible(line);
    list.SelectLine(line);
    OnSelect(0);
    // The panel was switched off if the table had been empty until now.
    EnablePanel(true);
    OnBeginEdit(line, 0, "NEW");
}

void CLibrariesPg::OnDelete() {
    if (!Editable()) return;
    auto &util = CTableUtil::Instance();
    if (util.LibraryTable.empty() || list.FocusedRow() < 0) return;
    if (ShowMessage(this, "IDS_SURE_TO_DELETE", "") == 2) return;
    MarkChanged();
    const int line = list.FocusedRow();
    // A copy, not a reference: the row is erased below, and the code is compared against the other
    // pages' lists before that.
    const std::string code = util.LibraryTable[size_t(line)].code;
    // The code leaves every other place of the sheet, shown or not.
    if (sheet) {
        bool lost = false;
        for (PerLibApp &app : sheet->perLibPage.applications) {
            size_t before = app.codes.size();
            app.codes.erase(std::remove(app.codes.begin(), app.codes.end(), code), app.codes.end());
            lost = lost || app.codes.size() != before;
        }
        if (lost) {
            // CPerLibPg::SaveAll returns early while saved is 1, so without this reset the
            // per-library files would keep the deleted code.
            sheet->perLibPage.saved = 0;
            sheet->perLibPage.MarkChanged();
        }
        for (CBasesPg *page : {static_cast<CBasesPg *>(&sheet->basesPage), static_cast<CBasesPg *>(&sheet->opacBasesPage)}) {
            size_t before = page->rows.size();
            page->rows.erase(std::remove_if(page->rows.begin(), page->rows.end(),
                                            [&code](const BaseRow &r) { return r.code == code; }),
                             page->rows.end());
            if (page->rows.size() != before) page->MarkChanged();
        }
    }
    util.LibraryTable.erase(util.LibraryTable.begin() + line);
    // The list again from the table (the item data are positions).
    list.ClearRows();
    for (size_t i = 0; i < util.LibraryTable.size(); ++i)
        list.AddRow({TrimmedRight(util.LibraryTable[i].code), TrimmedRight(util.LibraryTable[i].address),
                     LibraryNameToUtf8(TrimmedRight(util.LibraryTable[i].name))}, int64_t(i));
    // The old index now belongs to another library or to none. Resetting it keeps ShowPanel from
    // treating the next row as the one already shown, even when the number is the same.
    lastSelected_ = -1;
    if (list.RowCount() == 0) {
        currentRow = -1;
        SetButtonStates(3);
        EnablePanel(false);
        return;
    }
    list.SelectLine(std::max(0, line - 1));
    OnSelect(0);
}

// Swaps the focused row with its neighbour; at either end of the table nothing happens. The order
// matters beyond the screen, because Save writes the lines in table order.
void CLibrariesPg::OnMove(int direction) {
    auto &table = CTableUtil::Instance().LibraryTable;
    const int i = list.FocusedRow(), j = i + direction;
    if (!Editable() || table.empty() || i < 0 || j < 0 || j >= int(table.size())) return;
    MarkChanged();
    std::swap(table[size_t(i)], table[size_t(j)]);
    RewriteLine(i);
    RewriteLine(j);
    list.EnsureRowVisible(i);
    list.SelectLine(j);
    nameText.clear();
    hostText.clear();
    portText.clear();
    ReadPanel();
    // The focus is now on line j, so ShowPanel sees a row change and drops the addresses saved for
    // the "all" box, which were kept by table position.
    OnSelect(0);
}

// Takes an edit from the list into the table, and returns false if the text is refused or
// unchanged. Nothing is stored or marked as changed in that case, and the cell keeps its old text.
bool CLibrariesPg::StoreCell(int line, int column, const std::string &text) {
    auto &table = CTableUtil::Instance().LibraryTable;
    if (table.empty() || line < 0 || column < 0 || size_t(line) >= table.size()) return false;
    if (text == list.CellText(line, column)) return false;
    LibraryRow &row = table[size_t(line)];
    switch (column) {
    case 0:
        // Longer than the file's five columns would shift the address out of its place.
        if (text.size() > 5) return false;
        // Codes must be unique, as OnDelete finds a library's uses on the other pages by its code.
        // The line being edited is skipped so that it can't clash with itself.
        for (size_t k = 0; k < table.size(); ++k)
            if (int(k) != line && TrimmedRight(table[k].code) == text) {
                CTableUtil::ShowSystemError(this, "IDE_KEY_ALREADY_EXIST", 0, text);
                return false;
            }
        row.code = row.firstWord = text;
        // A library still without a name takes its code as the name: a new row given the code
        // "ABC" is also named "ABC".
        if (nameText.empty()) {
            row.name = text;
            list.SetCellText(line, 2, text);
        }
        break;
    case 1:
        // The address has to keep its host:port form, because it is split at the colon to fill the
        // two boxes.
        if (text.find(':') == std::string::npos) {
            ShowMessage(this, "IDS_NOT_VALID_PORT", "");
            return false;
        }
        row.address = text;
        SplitAddress(text, &hostText, &portText);
        break;
    case 2: {
        // Thirty characters of the file's code page.
        const std::string inFile = LibraryNameFromUtf8(text);
        // The limit applies after conversion, since one character may take several bytes in UTF-8.
        // Thirty bytes pass and 31 are refused; the table keeps the converted form, the list the
        // UTF-8 one.
        if (inFile.size() >= 31) return false;
        row.name = inFile;
        nameText = text;
        break;
    }
    default:
        return false;
    }
    // The boxes must follow the cell: OnNameLeft and OnAddressLeft read them when the focus
    // leaves, and an outdated box would write the old value back.
    if (line == currentRow) ShowPanel(line);
    list.SetCellText(line, column, text);
    MarkChanged();
    return true;
}

void CLibrariesPg::OnBeginEdit(int line, int column, const std::string &text) {
    if (!Editable() || !floatEdit.Exists()) return;
    // One entry per list column. The code's limit of 5 agrees with the length StoreCell accepts.
    struct { int limit; const char *caseOption; } options[] = {{5, "UPPER"}, {256, ""}, {30, ""}};
    if (column < 0 || column > 2) return;
    floatEdit.Begin(line, column, text, options[column].caseOption, options[column].limit);
    floatEdit.Show(true);
    list.PlaceEditor(&floatEdit, line, column);
    if (UiApp *app = CurrentUi()) app->SetFocus(&floatEdit);
}

void CLibrariesPg::OnEndEdit(int line, int column, const char *text) {
    // Visibility is read before hiding. A further call for the same edit finds the editor hidden
    // and stores nothing; a null text also ends the edit without storing.
    bool wasVisible = floatEdit.Exists() && floatEdit.Visible();
    if (floatEdit.Exists()) floatEdit.Show(false);
    if (wasVisible && text) StoreCell(line, column, text);
}

void CLibrariesPg::OnNameLeft() {
    auto &table = CTableUtil::Instance().LibraryTable;
    if (table.empty() || currentRow < 0 || size_t(currentRow) >= table.size()) return;
    ReadPanel();
    // An empty name falls back to the library's code, so leaving the box blank never stores a
    // blank name for a row that has a code.
    if (nameText.empty()) nameText = TrimmedRight(table[size_t(currentRow)].code);
    if (UiWindow *w = Item(kName)) w->SetText(nameText);
    std::string inFile = LibraryNameFromUtf8(nameText);
    // Here a name too long after conversion is cut to 30 bytes, where StoreCell would refuse it.
    if (inFile.size() > 30) inFile.resize(30);
    table[size_t(currentRow)].name = inFile;
    if (currentRow < list.RowCount()) list.SetCellText(currentRow, 2, nameText);
}

void CLibrariesPg::OnAddressLeft(int id) {
    auto &table = CTableUtil::Instance().LibraryTable;
    if (!Editable() || table.empty() || currentRow < 0 || size_t(currentRow) >= table.size()) return;
    ReadPanel();
    const std::string &field = id == kHost ? hostText : portText;
    // An emptied host or port is never stored. The first question can send the user back to the
    // box, the second can delete the library, and any other answer also leads back to the box.
    if (field.empty()) {
        MarkChanged();
        if (ShowMessage(this, "IDS_INSERT_HOST_NAME", "") == 1) {
            // Posted, not set at once, because this runs while the focus is still moving to
            // another window.
            if (UiApp *app = CurrentUi()) app->Post(this, kMsgFocusBack, id, 0);
            return;
        }
        if (ShowMessage(this, "IDS_DELETE_ITEM", "") == 1) {
            OnDelete();
            return;
        }
        if (UiApp *app = CurrentUi()) app->Post(this, kMsgFocusBack, id, 0);
        return;
    }
    std::string address = hostText + ":" + portText;
    // Leaving a box untouched rebuilds the same "host:port" text, so merely passing through
    // doesn't mark the page as changed.
    if (address == table[size_t(currentRow)].address) return;
    MarkChanged();
    table[size_t(currentRow)].address = address;
    if (currentRow < list.RowCount()) list.SetCellText(currentRow, 1, address);
}

void CLibrariesPg::OnApplyToAll() {
    auto &table = CTableUtil::Instance().LibraryTable;
    UiWindow *box = Item(kApplyAll);
    if (!box) return;
    if (table.empty()) {
        box->SetCheck(0);
        return;
    }
    ReadPanel();
    // Ticking saves every row's address by position before overwriting it, and unticking puts them
    // back the same way. The saved list lives only until another row is shown or the page is
    // applied.
    if (box->Check()) {
        applyAllSaved.clear();
        for (LibraryRow &row : table) {
            applyAllSaved.push_back(row.address);
            row.address = hostText + ":" + portText;
        }
    } else {
        // Both sizes bound the loop, since the table may have grown or shrunk since the addresses
        // were saved.
        for (size_t k = 0; k < applyAllSaved.size() && k < table.size(); ++k) table[k].address = applyAllSaved[k];
        applyAllSaved.clear();
    }
    for (int k = 0; k < list.RowCount() && size_t(k) < table.size(); ++k)
        list.SetCellText(k, 1, TrimmedRight(table[size_t(k)].address));
    MarkChanged();
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
}

void CLibrariesPg::OnApplyToSelected() {
    auto &table = CTableUtil::Instance().LibraryTable;
    UiWindow *box = Item(kApplySelected);
    if (!box) return;
    std::vector<int> lines = SelectedLines();
    if (table.empty() || lines.empty()) {
        box->SetCheck(0);
        return;
    }
    ReadPanel();
    // ShowPanel compares this with the current number of ticks to decide whether the saved
    // addresses still fit.
    applySelCount = int(lines.size());
    if (box->Check()) {
        applySelSaved.clear();
        for (int line : lines) {
            applySelSaved.push_back(table[size_t(line)].address);
            table[size_t(line)].address = hostText + ":" + portText;
        }
    } else {
        for (size_t k = 0; k < applySelSaved.size() && k < lines.size(); ++k)
            table[size_t(lines[k])].address = applySelSaved[k];
        applySelSaved.clear();
    }
    for (int line : lines) list.SetCellText(line, 1, TrimmedRight(table[size_t(line)].address));
    MarkChanged();
    if (UiApp *app = CurrentUi()) app->SetFocus(&list);
}

void CLibrariesPg::OnEnter() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    auto move = [this, app](int id) {
        if (UiWindow *w = id == kList ? static_cast<UiWindow *>(&list) : Item(id)) app->SetFocus(w);
        refuseApply = 1;
    };
    if (!focus) return;
    // Enter walks from name to host to port to list. A refuseApply of 1 tells OnApply that the key
    // was used for moving or editing, so the same key press doesn't also save.
    if (focus == &floatEdit || focus == &list) refuseApply = 1;
    else if (focus->Id() == kName && focus->Parent() == this) move(kHost);
    else if (focus->Id() == kHost && focus->Parent() == this) move(kPort);
    else if (focus->Id() == kPort && focus->Parent() == this) move(kList);
    else refuseApply = 0;
}

bool CLibrariesPg::OnCommand(int id, int code) {
    if (id == kApplyAll && code == UI_BN_CLICKED) {
        OnApplyToAll();
        return true;
    }
    if (id == kApplySelected && code == UI_BN_CLICKED) {
        OnApplyToSelected();
        return true;
    }
    if (id == kName && code == UI_EN_CHANGE) {
        // Typing marks the change at once; OnNameLeft stores the name later and sets no mark
        // itself.
        if (!CTableUtil::Instance().LibraryTable.empty() && Editable()) MarkChanged();
        return true;
    }
    return CListPage::OnCommand(id, code);
}

bool CLibrariesPg::Save() {
    if (!Editable() || unchanged == 1) return true;
    const auto &util = CTableUtil::Instance();
    // All rows are checked before anything is written. If the check or the write fails, unchanged
    // stays 0 and a later call tries again.
    if (!CheckLibraryRows(this, util.LibraryTable)) return false;
    std::vector<std::string> lines;
    for (const LibraryRow &row : util.LibraryTable) lines.push_back(FormatLibraryLine(row));
    if (!SaveSettingsTable(this, LibraryIniPath(), LibraryHdrPath(), lines, util.libraryComments)) return false;
    unchanged = 1;
    return true;
}

bool CLibrariesPg::OnApply() {
    if (!Editable()) return true;
    // A pending refusal wins even when nothing has changed: it returns false once and is cleared,
    // so the next call works normally.
    if (unchanged == 1 || refuseApply) {
        if (unchanged == 1 && !refuseApply) return true;
        refuseApply = 0;
        return false;
    }
    if (!Save()) return false;
    // The written addresses are the new starting point, so both boxes lose their tick and what
    // they could restore.
    for (int id : {kApplyAll, kApplySelected})
        if (UiWindow *box = Item(id)) box->SetCheck(0);
    applyAllSaved.clear();
    applySelSaved.clear();
    applySelCount = -1;
    return true;
}

void CLibrariesPg::OnOK() {
    if (unchanged == 0) Save();
}

void CLibrariesPg::OnCancel() {
    // The edits are already in the shared table; the question only decides whether they reach the
    // file.
    if (unchanged == 0 && Editable() &&
        ShowMessage(this, "IDS_SAVE_CHANGES_FOR_FILE", "s", {LibraryIniPath()}) == 1)
        Save();
}
