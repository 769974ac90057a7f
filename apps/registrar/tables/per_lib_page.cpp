// The per-library page: which libraries each application offers (its per_lib.ini).
#include <algorithm>
#include <cerrno>
#include <fstream>

#include "apps/registrar/tables/lib_sheet.h"
#include "client/core/settings.h"
#include "client/text/messages.h"

namespace {

const char *kCommonFolder = "vembacom";

} // namespace

// Fills the shared library table that both this page and the libraries page show, then reads each
// application's codes. The application list must be loaded and pruned before KeepEditableApps
// copies from it.
bool CPerLibPg::OnInitDialog() {
    if (!CLibSheetPage::OnInitDialog()) return false;
    CTableUtil &util = CTableUtil::Instance();
    UiRect client = ClientRect();
    if (!grid.Create(this, kGrid, {5, 5, client.right - 5, client.bottom - 5}, "", UI_TABSTOP)) return false;
    // The right button on a heading reorders that application's codes.
    grid.On(UI_RBUTTONDOWN, [this](const UiEvent &e) -> int64_t {
        OnGridMouseDown(2, PointX(e.lparam), PointY(e.lparam));
        return 0;
    });
    if (!util.LoadAppRoots()) return false;
    util.DropMissingApps();
    if (!CTableUtil::IsRootShared()) util.LibrarySettingsEditable = 0;
    const std::string libraryIni = LibraryIniPath();
    std::ifstream file(libraryIni, std::ios::binary);
    if (!file) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_OPEN_FILE", errno, libraryIni);
        ShowMessage(this, "IDE_FAILED_TO_OPEN_DIALOG", "");
        // The sheet ends with Cancel as its modal run starts (an end asked for while the
        // sheet is being made would be lost).
        if (UiApp *app = CurrentUi(); app && sheet)
            app->Post(sheet, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        return false;
    }
    // The table outlives this dialog in the shared CTableUtil, so rows from an earlier opening are
    // dropped before the file is read.
    util.LibraryTable.clear();
    util.libraryComments.clear();
    util.LoadLibraryList(file);
    KeepEditableApps();
    PageResizer().AddControl(&grid, 15, kGrid);
    if (applicationNames.empty()) return true;
    for (size_t i = 0; i < applicationNames.size();) {
        // The index moves on only after success. On failure LoadPerLib erases the name at i, so
        // the next name has slid into that place.
        if (LoadPerLib(i)) ++i;
    }
    grid.SetEditingEnabled(0);
    return true;
}

void CPerLibPg::KeepEditableApps() {
    applicationNames.clear();
    // The common folder is no application, by its name or by its program number.
    for (const std::string &name : CTableUtil::Instance().applicationNames)
        if (name != kCommonFolder && CTableUtil::ProgramNumberOf(name) != 7) applicationNames.push_back(name);
}

// Either adds one entry to applications and returns true, or erases the name and returns false.
// The caller's loop depends on exactly one of these happening.
bool CPerLibPg::LoadPerLib(size_t index) {
    const std::string name = applicationNames[index];
    const std::string path = PerLibPath(name);
    const std::string folder = BuildInstallProgramPathFor(CTableUtil::ProgramNumberOf(name), {});
    std::ifstream in(path, std::ios::binary);
    if (in) {
        PerLibApp app{name, {}};
        std::string line;
        while (std::getline(in, line)) {
            // The file is opened in binary mode, so a line ending of CR LF leaves the CR on the
            // line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '!') continue;
            // Only the text before the first space is the code: "MAIN note" gives "MAIN". Without
            // a space the whole line is taken, as find then returns npos.
            app.codes.push_back(line.substr(0, line.find(' ')));
        }
        applications.push_back(app);
        return true;
    }
    CTableUtil::ShowSystemError(this, "IDE_FILE_NOT_EXIST", errno, path);
    // Creation is offered only where the application's folder and its tab folder both exist;
    // otherwise the application is left out of the page.
    if (CTableUtil::IsDirectory(folder) && CTableUtil::IsDirectory(folder + "/tab") &&
        ShowMessage(this, "IDS_CREATE_FILE", "s", {path}) == 1) {
        std::ofstream created(path, std::ios::binary);
        if (!created) CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_CREATE_FILE", errno, path);
        applications.push_back({name, {}});
        return true;
    }
    applicationNames.erase(applicationNames.begin() + long(index));
    return false;
}

void CPerLibPg::SizeColumns() {
    const int n = int(applications.size());
    if (n == 0) return;
    // The code column and the n application columns share the width equally, in twips. With 600
    // pixels, 15 twips per pixel and 3 applications, each gets 600 * 15 / 4 = 2250.
    const int width = grid.ClientRect().Width() * CTableUtil::TwipsPerPixel() / (n + 1);
    for (int c = 0; c <= n && c < grid.ColumnCount(); ++c) grid.SetColumnWidth(c, width);
}

void CPerLibPg::ShadeColumn(int column) {
    const auto &table = CTableUtil::Instance().LibraryTable;
    // Grid column 0 holds the library codes, so application k stands in column k + 1. OnSetActive
    // must have sized shade_ before this runs.
    const PerLibApp &app = applications[size_t(column - 1)];
    for (size_t r = 0; r < table.size(); ++r)
        for (const std::string &code : app.codes)
            if (code == table[r].code) {
                grid.SetCellText(int(r), column, code);
                shade_[r][size_t(column)] = 1;
            }
}

bool CPerLibPg::OnSetActive() {
    CLibSheetPage::OnSetActive();
    const auto &table = CTableUtil::Instance().LibraryTable;
    const size_t n = applications.size(), libraries = table.size();
    if (n == 0 || libraries == 0) return true;
    // The heading row is the grid's own header: row r of the grid is library r + 1.
    grid.ClearRows();
    grid.ClearColumns();
    grid.AddColumn("", 60);
    for (const PerLibApp &app : applications) grid.AddColumn(app.name, 60);
    // One flag more than there are applications, so that shade_ takes the grid's own column
    // numbers, with column 0 unused.
    shade_.assign(libraries, std::vector<char>(n + 1, 0));
    for (size_t r = 0; r < libraries; ++r) {
        std::vector<std::string> cells(n + 1);
        cells[0] = table[r].code;
        grid.AddRow(cells, int64_t(r));
    }
    SizeColumns();
    for (size_t c = 1; c <= n; ++c) ShadeColumn(int(c));
    return true;
}

bool CPerLibPg::OnKillActive() {
    // Only the display is blanked. The codes stay in applications, and OnSetActive builds the grid
    // from them again.
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColumnCount(); ++c) grid.SetCellText(r, c, "");
    return true;
}

bool CPerLibPg::Shaded(int row, int column) const {
    // Cells outside shade_ count as unshaded, which covers questions asked before the first
    // activation.
    return row >= 0 && size_t(row) < shade_.size() && column >= 0 && size_t(column) < shade_[size_t(row)].size() &&
           shade_[size_t(row)][size_t(column)] != 0;
}

void CPerLibPg::OnToggleCell() {
    const auto &table = CTableUtil::Instance().LibraryTable;
    if (table.empty() || !CTableUtil::Instance().LibrarySettingsEditable) return;
    // CurrentColumn is a position on screen; OrderToIndex turns it into the column's own index,
    // which still finds the right application after headings have been rearranged.
    const int r = grid.FocusedRow(), c = grid.CurrentColumn() >= 0 ? grid.OrderToIndex(grid.CurrentColumn()) : -1;
    if (r < 0 || size_t(r) >= table.size() || c < 1 || size_t(c) > applications.size()) return;
    saved = 0;
    MarkChanged();
    std::vector<std::string> &codes = applications[size_t(c - 1)].codes;
    const std::string &code = table[size_t(r)].code;
    if (grid.CellText(r, c).empty()) {
        grid.SetCellText(r, c, code);
        // A code switched on goes to the end, and the order is what gets saved: with A, B, C,
        // switching B off and on again leaves A, C, B.
        codes.push_back(code);
    } else {
        grid.SetCellText(r, c, "");
        auto at = std::find(codes.begin(), codes.end(), code);
        if (at != codes.end()) codes.erase(at);
    }
    if (size_t(r) < shade_.size() && size_t(c) < shade_[size_t(r)].size())
        shade_[size_t(r)][size_t(c)] = shade_[size_t(r)][size_t(c)] ? 0 : 1;
}

// Hands out the working copies made by OnGridMouseDown, so changes made through this reference
// reach the applications only when the order dialog ends with IDOK.
std::vector<std::vector<std::string>> &CPerLibPg::ApplicationCodes() {
    return orderCodes_;
}

void CPerLibPg::SetModified(bool changed) {
    // Both flags are needed: SaveAll and OnOK look at saved, not at unchanged.
    if (changed) saved = 0;
    CLibSheetPage::SetModified(changed);
    if (changed) unchanged = 0;
}

void CPerLibPg::OnGridMouseDown(int button, int x, int y) {
    if (CTableUtil::Instance().LibraryTable.empty() || !CTableUtil::Instance().LibrarySettingsEditable || button != 2)
        return;
    // Only the heading row opens the order dialog.
    if (y >= UiGrid::kHeaderHeight) return;
    // The column under the click, by the headings' widths in their order.
    int column = -1, left = -grid.ScrollX();
    for (int c : grid.ColumnOrder()) {
        const int w = grid.ColumnWidth(c);
        if (x >= left && x < left + w) {
            column = c;
            break;
        }
        left += w;
    }
    if (column < 0) return;
    headingColumn = column;
    headingX = x;
    orderCodes_.clear();
    for (const PerLibApp &app : applications) orderCodes_.push_back(app.codes);
    ChangeOrderDlg dialog;
    dialog.page = this;
    if (dialog.DoModal(this) == IDOK)
        for (size_t i = 0; i < applications.size() && i < orderCodes_.size(); ++i)
            applications[i].codes = orderCodes_[i];
}

int64_t CPerLibPg::OnMessage(const UiEvent &event) {
    if (event.message == UI_LBUTTONDBLCLK) {
        OnToggleCell();
        return 0;
    }
    int64_t answer = CLibSheetPage::OnMessage(event);
    // The base class handles the new size first, because SizeColumns reads the grid's client
    // width.
    if (event.message == UI_SIZE && grid.Exists()) SizeColumns();
    return answer;
}

bool CPerLibPg::SavePerLib(const std::string &path, size_t index) {
    std::vector<std::string> lines = applications[index].codes;
    return SaveSettingsTable(this, path, PerLibHdrPath(), lines, {});
}

// One file that can't be written doesn't stop the rest. After any failure saved stays 0, so the
// next call writes all the files again, including those that succeeded.
bool CPerLibPg::SaveAll() {
    failedFiles.clear();
    if (saved == 1 || !CTableUtil::Instance().LibrarySettingsEditable) return true;
    for (size_t i = 0; i < applications.size(); ++i) {
        const std::string path = PerLibPath(applications[i].name);
        if (!SavePerLib(path, i)) {
            CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_SAVE_CHANGES", errno, path);
            failedFiles.push_back(path);
        }
    }
    // Saved only when every file was written; the others are named.
    if (!failedFiles.empty()) return false;
    saved = 1;
    unchanged = 1;
    return true;
}

bool CPerLibPg::OnApply() { return SaveAll(); }

void CPerLibPg::OnOK() {
    if (saved == 0) SaveAll();
}
