/*
 * Keeps, for each section of a form, the field rows read from a sample printout next to the list
 * entries that show them, and applies layout changes, checks, moves, drags and cell edits to both.
 * rows[i] and items[i] describe the same line, so insertions and removals go through InsertRow and
 * RemoveRow. Included rows stand together at the front of a section, and the moves and button
 * states count on that. While notify_ is 0, a changed check does not move its row; dragging_
 * blocks cell editing during a drag. Section numbers start at 1.
 */
#include "client/printing/xsl_form_model.h"

#include <cctype>

#include "client/printing/print_text.h"

namespace {

// These texts also identify rows: labels and data are compared with them, and AddSampleLine has to
// derive the same words from the tags in AddSpecialRows, as "Blank Line" from blank-line. Change
// both together.
const char *const kStartSplit = "Start Split";
const char *const kRightSide = "Right Side Fields:";
const char *const kEndSplit = "End Split";
const char *const kGridTitle = "Grid Title";
const char *const kGenericLine = "Generic Line";
const char *const kBlankLine = "Blank Line";
const char *const kHorizontalLine = "Horizontal Line";

bool Has(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

// The grid title is known by its data, since its label starts empty and can be edited. The split
// markers go by label, which OnBeginCellEdit keeps closed.
bool IsMarker(const XslFormLine &row) {
    return row.Data() == kGridTitle || row.Label() == kStartSplit || row.Label() == kRightSide ||
           row.Label() == kEndSplit;
}

bool IsLineRow(const XslFormLine &row) {
    return row.Label() == kBlankLine || row.Label() == kHorizontalLine;
}

} // namespace

// Prepares all sections, whatever sectionCount says. Section 1 starts free, the others as grids
// with their title already at row 0, so sample fields are appended behind it.
XslFormModel::XslFormModel(int sectionCount) {
    SetSectionCount(sectionCount);
    sections_[0].layout = "free";
    SetFreeColumns(1);
    for (int n = 2; n <= kXslSections; ++n) {
        sections_[n - 1].layout = "grid";
        SetGridColumns(n);
    }
}

void XslFormModel::SetSectionCount(int count) {
    sectionCount_ = count < 1 ? 1 : count > kXslSections ? kXslSections : count;
}

// ---- rows and items side by side ----

int XslFormModel::LeadingIncluded(const XslSection &s) const {
    // As included rows lead the list, the length of this run is both their number and the index of
    // the first excluded row.
    int k = 0;
    while (k < static_cast<int>(s.rows.size()) && s.rows[k].Selected()) ++k;
    return k;
}

int XslFormModel::LeadingChecked(const XslSection &s) const {
    int j = 0;
    while (j < static_cast<int>(s.items.size()) && s.items[j].checked) ++j;
    return j;
}

// An index out of range is clamped: -1 inserts at the front, a large one at the end. The selection
// is not shifted along; callers set it where it matters.
void XslFormModel::InsertRow(int section, int at, const XslFormLine &row, const XslListItem &item) {
    XslSection &s = Section(section);
    XslListItem shown = item;
    if (s.columns < 4) shown.cells[3].clear();  // no Display column to hold it
    at = std::max(0, std::min(at, static_cast<int>(s.rows.size())));
    s.rows.insert(s.rows.begin() + at, row);
    s.items.insert(s.items.begin() + at, shown);
}

void XslFormModel::RemoveRow(int section, int at) {
    XslSection &s = Section(section);
    s.rows.erase(s.rows.begin() + at);
    s.items.erase(s.items.begin() + at);
    if (s.selected >= static_cast<int>(s.rows.size())) s.selected = static_cast<int>(s.rows.size()) - 1;
}

template <class Pred> void XslFormModel::RemoveRows(int section, Pred pred) {
    XslSection &s = Section(section);
    // The index stays put after a removal, because the next row has moved into its place;
    // advancing would skip the second of two adjacent matches.
    for (int i = 0; i < static_cast<int>(s.rows.size());) {
        if (pred(s.rows[i])) RemoveRow(section, i);
        else ++i;
    }
}

bool XslFormModel::HasLabel(int section, const char *label) const {
    for (const XslFormLine &row : Section(section).rows)
        if (row.Label() == label) return true;
    return false;
}

// ---- reading the sample ----

bool XslFormModel::ReadSample(const std::string &path) {
    int current = 0;
    bool open = false;
    bool opened = printtext::ForEachLine(path, [&](const std::string &line) {
        if (Has(line, "<section-")) {
            int number = -1;
            // The digits are read at fixed positions, so the tag has to start the line: in
            // section-02 they stand at 9 and 10 and give 2.
            if (line.size() > 10 && std::isdigit(static_cast<unsigned char>(line[9])) &&
                std::isdigit(static_cast<unsigned char>(line[10])))
                number = (line[9] - '0') * 10 + (line[10] - '0');
            // The number only rises: after section 2, another section-02 or a late section-01
            // leaves it at 2, and lines are skipped until a higher number comes.
            int before = current;
            if (number > current) current = number;
            // Only the first element of each section is read; sections past ten have no list.
            open = current != before && current >= 1 && current <= kXslSections;
            return;
        }
        if (!open) return;
        if (Has(line, "</section")) {
            const std::string &layout = Section(current).layout;
            if (layout == "free" || layout == "split") AddSpecialRows(current);
            return;
        }
        if (Has(line, "<section") || line.empty() || Has(line, "printout")) return;
        AddSampleLine(current, line);
    });
    notify_ = 1;
    return opened;
}

void XslFormModel::AddSampleLine(int section, const std::string &line) {
    int keep = notify_;
    notify_ = 0;
    // The readable name: after the table prefix ("z30-") when there is one.
    size_t start = 0;
    // The tag z30-item-barcode gives start 4, at the dash, hence the label "Item Barcode" with the
    // element "z30-item-barcode". The tag title keeps start 0 and gives "Title" and "title".
    if (line.size() > 1 && line[1] == 'z') {
        size_t dash = line.find('-', 1);
        start = dash == std::string::npos ? line.size() : dash;
    }
    std::string label;
    bool upper = true;
    for (size_t i = start + 1; i < line.size() && line[i] != '>'; ++i) {
        char c = line[i];
        if (c == '<') continue;
        if (c == '-') {
            label += ' ';
            upper = true;
            continue;
        }
        label += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    std::string element;
    for (size_t i = 0; i < line.size() && line[i] != '>'; ++i)
        if (line[i] != '<') element += line[i];
    if (label.size() > 99) label.resize(99);
    if (element.size() > 99) element.resize(99);

    XslFormLine row;
    XslListItem item;
    if (Has(label, "Sub Library Address") || Has(label, "302 Address") ||
        Has(label, "Vendor Address") || Has(label, "Transfer Library Address")) {
        row.SetLabel(label);
        row.SetData(element);
        item.cells = {label, element, "left", "No"};
        item.data = kXslAddressData;
    } else if (label == kBlankLine || label == kHorizontalLine) {
        row.SetLabel(label);
        item.cells = {label, "", "", "No"};
    } else if (label == kGenericLine) {
        // The label cell stays empty for the user's own text, while the data keeps identifying the
        // row after its label has been edited.
        row.SetLabel(label);
        row.SetData(kGenericLine);
        item.cells = {"", kGenericLine, "", "No"};
    } else {
        row.SetLabel(label);
        row.SetData(element);
        row.SetFieldType("left");
        item.cells = {label, element, "left", "No"};
    }
    InsertRow(section, static_cast<int>(Section(section).rows.size()), row, item);
    notify_ = keep;
}

// Adds 3 x 4 = 12 rows, so a section offers four lines of each kind.
void XslFormModel::AddSpecialRows(int section) {
    for (const char *line : {"<blank-line></blank-line>", "<horizontal-line></horizontal-line>",
                             "<generic-line></generic-line>"})
        for (int i = 0; i < 4; ++i) AddSampleLine(section, line);
}

// ---- layouts ----

void XslFormModel::SetFreeColumns(int section) {
    XslSection &s = Section(section);
    s.columns = 4;
}

void XslFormModel::SetGridColumns(int section) {
    XslSection &s = Section(section);
    s.columns = 3;
    for (XslListItem &item : s.items) item.cells[3].clear();
    InsertGridTitle(section);
}

void XslFormModel::InsertGridTitle(int section) {
    int keep = notify_;
    notify_ = 0;
    XslFormLine row;
    row.SetData(kGridTitle);
    row.SetSelected(true);
    XslListItem item;
    item.cells = {"", kGridTitle, "", ""};
    item.data = kXslMarkerData;
    item.checked = true;
    InsertRow(section, 0, row, item);
    notify_ = keep;
}

void XslFormModel::InsertSplitMarker(int section, int at, const char *label) {
    XslFormLine row;
    row.SetLabel(label);
    row.SetSelected(true);
    XslListItem item;
    item.cells = {label, "", "", ""};
    item.data = kXslMarkerData;
    item.checked = true;
    InsertRow(section, at, row, item);
}

void XslFormModel::InsertDisplayColumn(int section) {
    XslSection &s = Section(section);
    if (s.columns != 3) return;
    s.columns = 4;
    for (XslListItem &item : s.items) item.cells[3].clear();
}

void XslFormModel::SetKindsLeft(int section) {
    XslSection &s = Section(section);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        s.rows[i].SetFieldType("left");
        s.items[i].cells[2] = "left";
    }
}

void XslFormModel::SetDisplayNo(int section) {
    XslSection &s = Section(section);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        s.rows[i].SetDisplay(false);
        s.items[i].cells[3] = "No";
    }
}

// Choosing the present layout again must do nothing: ToGridLayout would add a second title and
// ToSplitLayout a second set of markers. An unknown code leaves the section as it is.
void XslFormModel::OnLayoutChanged(int section, const std::string &code) {
    if (code == Section(section).layout) return;
    if (code == "free") ToFreeLayout(section);
    else if (code == "grid") ToGridLayout(section);
    else if (code == "split") ToSplitLayout(section);
    else return;
    Section(section).selected = Section(section).rows.empty() ? -1 : 0;
}

void XslFormModel::ToFreeLayout(int section) {
    XslSection &s = Section(section);
    s.layout = "free";
    // The column has to come first: InsertDisplayColumn blanks the Display texts and InsertRow
    // drops them while there are three columns, so SetDisplayNo and AddSpecialRows follow later.
    InsertDisplayColumn(section);
    SetKindsLeft(section);
    RemoveRows(section, [](const XslFormLine &r) { return r.Data() == kGridTitle; });
    SetDisplayNo(section);
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kStartSplit; });
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kRightSide; });
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kEndSplit; });
    // The blank line stands for all three kinds, since AddSpecialRows adds them together and
    // ToGridLayout removes them together. Coming from split they are still there and are not added
    // twice.
    if (!HasLabel(section, kBlankLine)) AddSpecialRows(section);
    s.selected = s.rows.empty() ? -1 : 0;
    notify_ = 1;
}

void XslFormModel::ToGridLayout(int section) {
    XslSection &s = Section(section);
    s.layout = "grid";
    s.columns = 3;
    for (XslListItem &item : s.items) item.cells[3].clear();
    SetKindsLeft(section);
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kStartSplit; });
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kRightSide; });
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kEndSplit; });
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kBlankLine; });
    InsertGridTitle(section);
    RemoveRows(section, [](const XslFormLine &r) { return r.Label() == kHorizontalLine; });
    // Matched by data, because the label may hold text typed by the user.
    RemoveRows(section, [](const XslFormLine &r) { return r.Data() == kGenericLine; });
    notify_ = 1;
}

void XslFormModel::ToSplitLayout(int section) {
    XslSection &s = Section(section);
    s.layout = "split";
    notify_ = 0;
    SetKindsLeft(section);
    RemoveRows(section, [](const XslFormLine &r) { return r.Data() == kGridTitle; });
    InsertDisplayColumn(section);
    SetDisplayNo(section);
    SetKindsLeft(section);
    // The markers go in as included rows, so the included run stays unbroken: two fields included
    // at 0 and 1 move to 3 and 4, behind End Split, and the run is five long.
    InsertSplitMarker(section, 0, kStartSplit);
    InsertSplitMarker(section, 1, kRightSide);
    InsertSplitMarker(section, 2, kEndSplit);
    if (!HasLabel(section, kBlankLine)) AddSpecialRows(section);
    s.selected = 0;
    notify_ = 1;
}

// ---- row edits ----

void XslFormModel::MoveRow(int section, int a, int b) {
    XslSection &s = Section(section);
    int n = static_cast<int>(s.rows.size());
    if (a < 0 || a >= n) return;
    notify_ = 0;
    XslFormLine row = s.rows[a];
    XslListItem item = s.items[a];
    RemoveRow(section, a);
    // The target counts positions after the removal, so n - 1 is the end. In A B C D, moving 0 to
    // 2 gives B C A D.
    b = std::max(0, std::min(b, n - 1));
    // A moved row comes out included; MoveRowOnCheck corrects that for an unchecked one. Kind and
    // display are taken back from the cells, which therefore have to be up to date.
    row.SetSelected(true);
    row.SetFieldType(item.cells[2]);
    row.SetDisplay(item.cells[3] == "Yes");
    item.checked = true;
    InsertRow(section, b, row, item);
    s.selected = b;
    notify_ = 1;
}

// Stores the check first and then compares it with the row, which still has its old state. A
// difference means that the row has to cross the border between included and excluded rows.
void XslFormModel::OnItemChanged(int section, int item, bool checked) {
    XslSection &s = Section(section);
    if (item < 0 || item >= static_cast<int>(s.rows.size())) return;
    s.items[item].checked = checked;
    int keep = notify_;
    if (IsMarker(s.rows[item])) {
        // Marker rows cannot be excluded.
        notify_ = 0;
        s.items[item].checked = true;
        s.rows[item].SetSelected(true);
    }
    if (notify_ == 1 && s.rows[item].Selected() != s.items[item].checked)
        MoveRowOnCheck(section, item, s.items[item].checked);
    notify_ = keep;
}

void XslFormModel::MoveRowOnCheck(int section, int row, bool checked) {
    XslSection &s = Section(section);
    // This becomes the row's new index. With A B C included, checking E moves it to 3, right
    // behind them; unchecking A gives 3 - 1 = 2 and the order B C A, with A as the first excluded
    // row.
    int k = LeadingIncluded(s);
    if (!checked) --k;
    int before = s.selected;
    MoveRow(section, row, k);
    s.rows[k].SetSelected(checked);
    s.items[k].checked = checked;
    // After an uncheck the selection keeps its index if that is still in the included run, else it
    // steps back by one: with k = 2, 1 stays 1 and 2 becomes 1.
    if (checked) {
        s.selected = k;
    } else if (before >= 0 && before < k) {
        s.selected = before;
    } else {
        s.selected = before > 0 ? before - 1 : 0;
    }
}

// Tests only that the row is included, is not the first and is not alone. Marker order and the
// title's place at the top are left to UpdateRowButtons, so call this only when that offers the
// move.
void XslFormModel::OnMoveUp(int section) {
    XslSection &s = Section(section);
    int sel = s.selected;
    int j = LeadingChecked(s);
    if (sel < 0 || sel >= static_cast<int>(s.rows.size())) return;
    if (s.rows[sel].Selected() && sel > 0 && j > 1) MoveRow(section, sel, sel - 1);
}

void XslFormModel::OnMoveDown(int section) {
    XslSection &s = Section(section);
    int sel = s.selected;
    int j = LeadingChecked(s);
    if (sel < 0 || sel >= static_cast<int>(s.rows.size())) return;
    // The last included row is j - 1; a step further would put the row among the excluded ones.
    if (s.rows[sel].Selected() && sel < j - 1 && j > 1) MoveRow(section, sel, sel + 1);
}

XslRowButtons XslFormModel::UpdateRowButtons(int section) const {
    const XslSection &s = Section(section);
    XslRowButtons b;
    if (s.rows.empty()) return b;
    int sel = s.selected;
    if (sel < 0 || sel >= static_cast<int>(s.rows.size())) return b;
    int S = -1, R = -1, E = -1;
    int j = LeadingIncluded(s);
    for (int i = 0; i < j; ++i) {
        const std::string &label = s.rows[i].Label();
        if (label == kStartSplit) S = i;
        else if (label == kRightSide) R = i;
        else if (label == kEndSplit) E = i;
    }
    // A marker may not pass its neighbour: with Start at 0, a field at 1, Right at 2 and End at 3,
    // Right may go up but not down, because End follows directly.
    if (R > 0 && E > 0 && (sel == S || sel == R || sel == E)) {
        b.up = !((sel == S && S == 0) || (sel == R && R == S + 1) || (sel == E && E == R + 1));
        b.down = !((sel == E && E == j - 1) || (sel == S && R == S + 1) || (sel == R && E == R + 1));
        return b;
    }
    const XslFormLine &row = s.rows[sel];
    if (sel < j && !IsLineRow(row) && row.Data() != kGridTitle) {
        b.style = true;
        b.bold = row.Bold();
        b.italic = row.Italic();
        b.underline = row.Underline();
    }
    if (s.items[sel].cells[1] == kGridTitle) return b;
    // The first row under the title may not rise above it, and may go down only when a third
    // included row follows.
    if (sel == 1 && s.items[0].cells[1] == kGridTitle) {
        b.down = j > 2;
        return b;
    }
    // With j = 3 and no title, row 0 may go down, row 1 both ways, row 2 up, and row 3, being
    // excluded, not at all.
    if (j == sel + 1 && j > 1) {
        b.up = true;
    } else if (sel <= j - 1 && j > 1 && sel != 0) {
        b.up = b.down = true;
    } else if (sel == 0 && j >= 2) {
        b.down = true;
    }
    return b;
}

// Style is kept in the row alone; no list cell is written for it, here or in the two methods
// below.
void XslFormModel::OnBold(int section, bool on) {
    XslSection &s = Section(section);
    if (s.selected >= 0 && s.selected < static_cast<int>(s.rows.size())) s.rows[s.selected].SetBold(on);
}
void XslFormModel::OnItalic(int section, bool on) {
    XslSection &s = Section(section);
    if (s.selected >= 0 && s.selected < static_cast<int>(s.rows.size())) s.rows[s.selected].SetItalic(on);
}
void XslFormModel::OnUnderline(int section, bool on) {
    XslSection &s = Section(section);
    if (s.selected >= 0 && s.selected < static_cast<int>(s.rows.size()))
        s.rows[s.selected].SetUnderline(on);
}

// An editor returned without a kind set here means that the cell is not to be edited. That holds
// for excluded rows, for the element name in column 1 and during a drag.
XslCellEditor XslFormModel::OnBeginCellEdit(int section, int item, int column) const {
    const XslSection &s = Section(section);
    XslCellEditor editor;
    if (dragging_ || item < 0 || item >= static_cast<int>(s.rows.size())) return editor;
    const XslListItem &it = s.items[item];
    const std::string &label = it.cells[0];
    for (const char *fixed : {kRightSide, kStartSplit, kEndSplit, kGridTitle, kHorizontalLine, kBlankLine})
        if (label == fixed) return editor;
    if (!it.checked || column == 1) return editor;
    const XslFormLine &row = s.rows[item];
    if (column == 0) {
        editor.kind = XslCellEditor::Edit;
        editor.text = label;
        return editor;
    }
    if (column == 3) {
        if (row.Data() == kGenericLine || s.columns < 4) return editor;
        editor.kind = XslCellEditor::Combo;
        editor.entries = {"Yes", "No"};
        editor.select = row.Display() ? 0 : 1;
        return editor;
    }
    if (column != 2) return editor;
    // Each layout has its own kinds: the grid lacks index, free lacks bib-info and restart, and
    // split has all seven.
    if (s.layout == "free") {
        if (row.Data() == kGenericLine) return editor;
        editor.entries = {"left", "right", "barcode", "index", "check"};
    } else if (s.layout == "grid") {
        if (row.Data() == kGridTitle) return editor;
        editor.entries = {"left", "right", "bib-info", "restart", "barcode", "check"};
    } else {
        if (row.Data() == kGenericLine) return editor;
        editor.entries = {"left", "right", "barcode", "index", "check", "bib-info", "restart"};
    }
    editor.kind = XslCellEditor::Combo;
    editor.select = 1;  // "right" when no entry is the row's kind
    for (size_t i = 0; i < editor.entries.size(); ++i)
        if (editor.entries[i] == row.FieldType()) editor.select = static_cast<int>(i);
    return editor;
}

void XslFormModel::OnEndCellEdit(int section, int item, int column, const std::string *text) {
    XslSection &s = Section(section);
    if (!text || item < 0 || item >= static_cast<int>(s.rows.size()) || column < 0 || column > 3)
        return;
    std::string value = *text;
    if (column == 0) {
        // The apostrophe delimits the form's quoted texts: a label never holds one.
        std::erase(value, '\'');
        s.rows[item].SetLabel(value);
    } else if (column == 2) {
        s.rows[item].SetFieldType(value);
    } else if (column == 3) {
        s.rows[item].SetDisplay(value == "Yes");
    } else {
        return;
    }
    // The cell has to match the row: MoveRow copies cells 2 and 3 back into the row, so a stale
    // cell would undo the edit at the next move.
    s.items[item].cells[column] = value;
}

// Starts a drag, and cell editors stay closed until OnDropRow or a refusal in OnCanDropRow clears
// dragging_.
bool XslFormModel::OnCanDragRow(int section, int row) {
    const XslSection &s = Section(section);
    if (row < 0 || row >= static_cast<int>(s.rows.size())) return false;
    if (!s.rows[row].Selected() || s.rows[row].Data() == kGridTitle) return false;
    dragging_ = true;
    return true;
}

bool XslFormModel::OnCanDropRow(int section, int a, int t) {
    const XslSection &s = Section(section);
    int n = static_cast<int>(s.rows.size());
    if (a < 0 || a >= n) {
        dragging_ = false;
        return false;
    }
    int k = LeadingIncluded(s);
    // -2 lies below even the target -1, so without markers the test S <= t && t <= E cannot hold
    // and lines may go anywhere.
    int S = -2, R = -2, E = -2;
    for (int i = 0; i < k; ++i) {
        const std::string &label = s.rows[i].Label();
        if (label == kStartSplit) S = i;
        else if (label == kRightSide) R = i;
        else if (label == kEndSplit) E = i;
    }
    // The first excluded row, or the last row when all are included; a drop from there on means
    // the end of the included run.
    int first = k < n ? k : n - 1;
    const std::string &label = s.rows[a].Label();
    bool start = label == kStartSplit, right = label == kRightSide, end = label == kEndSplit;
    bool line = IsLineRow(s.rows[a]);
    bool allowed;
    // Start and Right cannot go to the end, since End has to follow them. Otherwise Start stays
    // above Right, Right strictly between Start and End, and End below Right, while blank and
    // horizontal lines keep out of the split block.
    if (t >= first && !start && !right) allowed = true;
    else if (end && t == -1) allowed = true;
    else if ((start || right) && t == -1) allowed = false;
    else if (t == 0 && s.rows[0].Data() == kGridTitle) allowed = false;
    else if (start && t >= R) allowed = false;
    else if (right && (t >= E || t <= S)) allowed = false;
    else if (line && S <= t && t <= E) allowed = false;
    else if (end && t <= R) allowed = false;
    else allowed = true;
    if (!allowed) dragging_ = false;
    return allowed;
}

void XslFormModel::OnDropRow(int section, int a, int t) {
    XslSection &s = Section(section);
    dragging_ = false;
    if (a == t) return;
    int k = LeadingIncluded(s);
    // A drop below the list or on an excluded row goes to the end of the included run. The dragged
    // row is itself one of the k, so that is k - 1: with k = 4, row 1 goes to 3.
    if (t == -1 || t >= k) t = k - 1;
    MoveRow(section, a, t);
}

// The selection jumps to the last row, whichever row was selected before; an empty list keeps its
// selection.
void XslFormModel::OnListDoubleClick(int section) {
    XslSection &s = Section(section);
    if (!s.rows.empty()) s.selected = static_cast<int>(s.rows.size()) - 1;
}
