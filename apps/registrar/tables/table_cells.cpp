// The table editor's cell editing: which floating editor starts over a cell, the input hint,
// and the checks that bring a committed value to its column's form.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/table_util.h"
#include "client/text/text_resources.h"
#include "client/ui/painter.h"

namespace {

std::string RightTrim(std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t;
}

std::string BothTrim(const std::string &text) {
    std::string t = RightTrim(text);
    size_t start = t.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : t.substr(start);
}

// Counts UTF-8 characters by skipping continuation bytes, so a two-byte letter such as "é" counts
// once. Padding and widths depend on this.
size_t Chars(const std::string &text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Gives at least one item and keeps empty ones: "a,,b" gives three, "a," gives "a" and an empty
// one, and an empty text gives one empty item. Callers have to skip the empty items themselves.
std::vector<std::string> CommaItems(const std::string &text) {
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

bool IsDigitByte(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so the parts of a multi-byte UTF-8 character pass a test
// that looks at one byte at a time.
bool IsLetterByte(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

/// A number of at most 9 digits; -1 for none or another character.
long SmallNumber(const std::string &t) {
    // Nine digits stay below the limit of a 32-bit long, so atol cannot overflow.
    if (t.empty() || t.size() > 9) return -1;
    for (unsigned char c : t)
        if (!IsDigitByte(c)) return -1;
    return std::atol(t.c_str());
}

std::string HintWord(const char *item, const char *fallback) {
    TextResources *texts = CurrentTextResources();
    return texts ? texts->GetWindowText("Table", std::string("ToolTip.") + item, "") : fallback;
}

}  // namespace

// Answers 0 when the cell may not be edited here: the table is read-only, the key layout is on
// (its values are edited in the row form), or the position is outside the list. A code table
// column is tested before the type, so it gets the combo even when its type is DATE.
int CTable::BeginCellEdit(int line, int column, const std::string &text) {
    if (readOnly || !CTableUtil::Instance().allColumnsInList) return 0;
    if (column < 0 || size_t(column) >= columns.size() || line < 0 || line >= list.RowCount()) return 0;
    const ColumnDescriptor &col = columns[size_t(column)];
    if (floatCombo.Exists() && col.isCodeTable) {
        BeginCodeTableEdit(line, column);
    } else if (col.type == "DATE" && dateEdit.Exists()) {
        dateEdit.BeginEdit(line, column, text);
        dateEdit.Show(true);
        list.PlaceEditor(&dateEdit, line, column);
        if (UiApp *app = CurrentUi()) app->SetFocus(&dateEdit);
    } else if (floatEdit.Exists()) {
        BeginTextEdit(line, column, text);
    }
    return 1;
}

// Fills the entries with the texts a user sees and finds the one that stands for the cell. With
// the value set "1=Yes,2=No" and the cell "2 ", the entries are "Yes" and "No", the cell becomes
// "No" and index is 1. Without a match index stays -1.
void CTable::FillCodeTableList(int line, int column, std::vector<std::string> *entries, int *index) const {
    entries->clear();
    *index = -1;
    const ColumnDescriptor &col = columns[size_t(column)];
    for (const std::string &entry : CommaItems(col.valueSet))
        entries->push_back(CodeEntryText(entry));
    std::string text;
    if (line >= 0 && line < list.RowCount()) {
        // A list line is not a cell index, because the list leaves out lines that are not data;
        // the row's data holds the index.
        size_t cell = size_t(list.RowData(line));
        if (cell < col.cells.size()) text = col.cells[cell].text;
    }
    if (text.find_first_not_of(' ') != std::string::npos) text = BothTrim(text);
    // A cell chosen earlier in the combo already holds the text instead of the code. No code
    // matches it then, so it comes back unchanged and is still found among the entries.
    text = TranslateCodes(col.valueSet, text, 0);
    for (size_t i = 0; i < entries->size(); ++i)
        if ((*entries)[i] == text) {
            *index = int(i);
            break;
        }
}

void CTable::BeginCodeTableEdit(int line, int column) {
    std::vector<std::string> entries;
    int index = -1;
    FillCodeTableList(line, column, &entries, &index);
    floatCombo.Show(true);
    list.PlaceEditor(&floatCombo, line, column);
    floatCombo.Begin(line, column, entries, index);
    if (UiApp *app = CurrentUi()) app->SetFocus(&floatCombo);
}

void CTable::BeginTextEdit(int line, int column, const std::string &text) {
    const ColumnDescriptor &col = columns[size_t(column)];
    int maxLength = col.Width();
    std::string shown = text;
    // This type is stored without its point. The point is put in for editing and one more
    // character allowed: with "3,2" the cell "01250" is shown as "012.50", six characters for a
    // column of five.
    if (col.type == "FLOAT_NO_DOT") {
        shown = ConvertFloatPoint(text, col.valueSet, false);
        maxLength = col.Width() + 1;
    }
    floatEdit.Show(true);
    list.PlaceEditor(&floatEdit, line, column);
    floatEdit.BeginEdit(line, column, shown, col.type, col.valueSet, col.options, col.wildcards, maxLength);
    if (!col.valueSet.empty() || !col.wildcards.empty()) ShowInputHint(col.valueSet, col.wildcards, col.type, column);
    if (UiApp *app = CurrentUi()) app->SetFocus(&floatEdit);
    // The whole text is selected, so the first typed character replaces it.
    floatEdit.SetEditSelection(0, int(floatEdit.Text().size()));
}

std::string CTable::InputHintText(const std::string &valueSet, const std::string &wildcards,
                                  const std::string &type) const {
    std::string text;
    if (!valueSet.empty()) {
        bool isFloat = type == "FLOAT_DOT" || type == "FLOAT_NO_DOT";
        std::string set = valueSet;
        // The comma of the value set separates digit counts or ranges; the hint shows "3,2" as
        // "3.2".
        std::replace(set.begin(), set.end(), ',', '.');
        text = (isFloat ? HintWord("Format", "Format") : HintWord("Range", "Range")) + "  " + set + "   ";
    }
    if (!wildcards.empty()) {
        if (!text.empty()) text += " ";
        text += " " + HintWord("Wildcard", "Wildcard") + "  " + wildcards + "   ";
    }
    return text;
}

void CTable::ShowInputHint(const std::string &valueSet, const std::string &wildcards, const std::string &type,
                           int column) {
    std::string text = InputHintText(valueSet, wildcards, type);
    if (text.empty() || !inputHint.Exists()) return;
    UiWindow *target = &floatEdit;
    // In the key layout the value sits in a form field instead of the floating editor, so the hint
    // goes to the field with the column's index. A code table column gets no hint there.
    if (!CTableUtil::Instance().allColumnsInList && HasForm()) {
        if (column >= 0 && size_t(column) < columns.size() && columns[size_t(column)].isCodeTable) return;
        target = nullptr;  // the form's field: the row form places it
    }
    if (!target && column >= 0 && size_t(column) < form.fields.size()) target = form.fields[size_t(column)].get();
    inputHintTarget = target;
    // One pixel is taken off for each character and ten are added: a text of 20 characters
    // measured at 120 pixels gives 110, and the window becomes 135 wide.
    int width = PainterOf(inputHint).TextWidth(text) - int(Chars(text)) + 10;
    // The pointer at the right end of the edit, half way down.
    int x = 0, y = 0;
    if (target && target->Exists()) {
        ScreenOrigin(*target, &x, &y);
        x += target->Rect().Width();
        y += target->Rect().Height() / 2 + inputHint.height / 2 + 5;
    }
    inputHint.SetWidth(std::max(width + 25, 30));
    inputHint.ShowAt(target, text.c_str(), 0, x, y);
}

void CTable::ShowInputHintForColumn(int column) {
    if (column < 0 || size_t(column) >= columns.size()) return;
    const ColumnDescriptor &col = columns[size_t(column)];
    ShowInputHint(col.valueSet, col.wildcards, col.type, column);
}

// Hides whichever floating editor is open and then commits. A null text means the edit was given
// up. The commit needs an editor that was still visible, so a second end notice for the same edit
// changes nothing.
int CTable::EndCellEdit(int line, int column, const char *text) {
    bool wasShown = false;
    for (UiWindow *editor : {static_cast<UiWindow *>(&floatEdit), static_cast<UiWindow *>(&floatCombo),
                             static_cast<UiWindow *>(&dateEdit)}) {
        if (!editor->Exists() || !editor->Visible()) continue;
        wasShown = true;
        editor->Show(false);
        if (editor == &floatEdit) inputHint.Hide();
    }
    if (wasShown && text) CommitCellEdit(line, column, text);
    return 0;
}

// Gives the list column that shows a table column in the key layout. With the key columns "3,1",
// column 2 (counted from zero) is at place 0, column 0 at place 1, and column 1 gives -1. Empty
// items take no place, just as in KeyNumbers, so both agree on the order.
int CTable::KeyColumnPosition(int column) const {
    int position = 0;
    for (const std::string &item : CommaItems(keyColumns)) {
        std::string t = BothTrim(item);
        if (t.empty()) continue;
        if (SmallNumber(t) == column + 1) return position;
        ++position;
    }
    return -1;
}

void CTable::CommitCellEdit(int line, int column, const std::string &input) {
    if (columns.empty() || line < 0 || column < 0 || size_t(column) >= columns.size()) return;
    if (line >= list.RowCount()) return;
    ColumnDescriptor &col = columns[size_t(column)];
    size_t cell = size_t(list.RowData(line));
    if (cell >= col.cells.size()) return;
    // Leaving a cell as it was must not mark the table as changed. The stored text is compared
    // without its padding, because the editor's text may lack it.
    if (BothTrim(col.cells[cell].text) == input) return;
    std::string text = input;
    // Validation may rewrite text (a wildcard filled up, a point removed), so the padding below
    // has to work on its result. A refused value is dropped and the cell keeps the old one. Combo
    // values come from the column's own list and skip the test.
    if (!col.isCodeTable && !ValidateCellValue(text, col.type, col.valueSet, col.wildcards, col.Width())) return;
    int width = col.Width();
    size_t have = Chars(text);
    if (width > 0 && have < size_t(width)) {
        // Numbers are filled with zeros on the left and other types with blanks on the right: "42"
        // in a NUM column of five becomes "00042".
        if (col.type == "NUM")
            text = std::string(size_t(width) - have, '0') + text;
        else
            text += std::string(size_t(width) - have, ' ');
    }
    if (CTableUtil::Instance().allColumnsInList) {
        list.SetCellText(line, column, ShownText(text));
    } else {
        // In the key layout the list holds only the key columns, so a change in another column has
        // no list cell to update.
        int position = KeyColumnPosition(column);
        if (position >= 0) list.SetCellText(line, position, ShownText(text));
    }
    // The cell gets the full text while the list gets the shortened one. For a code table this is
    // the chosen text, which SaveColumnTable turns back into its code.
    col.cells[cell].text = text;
    SetModified(1);
}

bool CTable::MatchWildcard(std::string &value, const std::string &wildcard, int width) {
    if (value.empty() || wildcard.empty()) return true;
    std::string pattern = wildcard;
    // A single wildcard character stands for the whole field, so "*" in a column of three is
    // compared as "***".
    if (pattern.size() == 1 && width > 1) pattern = std::string(size_t(width), wildcard[0]);
    if (value == pattern) return true;
    if (value[0] != pattern[0]) return false;
    if (value.find_first_not_of(value[0]) != std::string::npos) return false;
    // A value made only of the wildcard's character is filled up to the width: "*" in a column of
    // three becomes "***".
    if (width > 0 && value.size() < size_t(width)) value.append(size_t(width) - value.size(), value[0]);
    return true;
}

// Reads "3,2" as three digits before the point and two after. SmallNumber gives -1 for a missing
// or unreadable part, which becomes 0 here.
void CTable::ParseFloatSpec(const std::string &valueSet, int *integer, int *decimals) {
    size_t comma = valueSet.find(',');
    std::string i = BothTrim(valueSet.substr(0, comma));
    std::string d = comma == std::string::npos ? std::string() : BothTrim(valueSet.substr(comma + 1));
    *integer = int(std::max(0L, SmallNumber(i)));
    *decimals = int(std::max(0L, SmallNumber(d)));
}

// Checks the lengths on both sides of the point. For FLOAT_NO_DOT it also fills both sides with
// zeros: with 3 and 2, "1.5" becomes "001.50" and "12" becomes "012.00". The point stays in, and
// ValidateCellValue removes it afterwards. Other types lose only their trailing blanks.
bool CTable::CheckFloatValue(std::string &value, int integer, int decimals, const std::string &type) {
    value = RightTrim(value);
    bool noDot = type == "FLOAT_NO_DOT";
    size_t point = value.find('.');
    if (point == std::string::npos) {
        if (value.size() > size_t(integer)) return false;
        if (noDot) value = std::string(size_t(integer) - value.size(), '0') + value + "." + std::string(size_t(decimals), '0');
        return true;
    }
    if (point > size_t(integer)) return false;
    if (noDot && point < size_t(integer)) {
        value.insert(0, size_t(integer) - point, '0');
        // The zeros moved the point, and the count of decimals below needs its new place.
        point = size_t(integer);
    }
    size_t after = value.size() - point - 1;
    if (after > size_t(decimals)) return false;
    if (noDot) value.append(size_t(decimals) - after, '0');
    return true;
}

bool CTable::CheckTimeValue(std::string &value, int width) {
    value = BothTrim(value);
    // An empty value gives -1 here and is refused, as is any hour that is not all digits.
    long hour = SmallNumber(value.substr(0, 2));
    if (hour < 0 || hour > 23) return false;
    if (value.size() > 2) {
        long minute = SmallNumber(value.substr(2));
        if (minute < 0 || minute > 59) return false;
    }
    if (width > 0 && value.size() < size_t(width)) value.append(size_t(width) - value.size(), '0');
    return true;
}

// Works in both directions. With remove set it drops the points; otherwise it puts one in, counted
// from the right: with "3,2" the value "00150" becomes "001.50".
std::string CTable::ConvertFloatPoint(const std::string &input, const std::string &valueSet, bool remove) {
    std::string value = RightTrim(input);
    if (value.empty()) return value;
    if (remove) {
        value.erase(std::remove(value.begin(), value.end(), '.'), value.end());
        return value;
    }
    int integer = 0, decimals = 0;
    ParseFloatSpec(valueSet, &integer, &decimals);
    // A value shorter than its decimals has no place for the point; the subtraction below would
    // wrap around.
    if (size_t(decimals) > value.size()) return value;
    value.insert(value.size() - size_t(decimals), ".");
    return value;
}

// Tests a committed value by its column's type and may rewrite it into the stored form. Wildcards
// come first, because a wildcard value would fail the type's own test.
bool CTable::ValidateCellValue(std::string &value, const std::string &type, const std::string &valueSet,
                               const std::string &wildcards, int width) {
    // An empty item of the list (a trailing comma) is no wildcard: it would accept anything.
    if (!wildcards.empty())
        for (const std::string &item : CommaItems(wildcards)) {
            std::string w = BothTrim(item);
            if (!w.empty() && MatchWildcard(value, w, width)) return true;
        }
    const bool v = !valueSet.empty(), w = !wildcards.empty();
    // Answers true for an empty value, so a cell can be emptied in a column tested this way.
    auto every = [&](auto test) {
        for (size_t i = 0; i < value.size(); ++i)
            if (!test(static_cast<unsigned char>(value[i]), i)) return false;
        return true;
    };
    if (type == "TEXT") return true;
    if (type == "ALPHA" || type == "ALPHA_NUM" || type == "NUM") {
        if (w) return true;
        if (type == "ALPHA")
            return v ? every([&](unsigned char c, size_t) { return CFloatEdit::InCharRanges(c, valueSet) != 0; })
                     : every([](unsigned char c, size_t) { return IsLetterByte(c); });
        if (type == "ALPHA_NUM") {
            if (!v) return every([](unsigned char c, size_t) { return IsLetterByte(c) || IsDigitByte(c); });
            // This editor gets no window; it only carries the value set that InMixedRanges reads.
            // Each character is tested together with the part of the value that ends in it.
            CFloatEdit ranges;
            ranges.valueSet = valueSet;
            return every([&](unsigned char c, size_t i) { return ranges.InMixedRanges(value.substr(0, i + 1), c) != 0; });
        }
        if (!v) return every([](unsigned char c, size_t) { return IsDigitByte(c); });
        return CFloatEdit::InNumberRanges(value, valueSet) != 0;
    }
    if (type == "FLOAT_DOT" || type == "FLOAT_NO_DOT") {
        if (!v) return true;
        if (valueSet.find(',') == std::string::npos) {
            // No digit counts given: digits and at most one point.
            return every([](unsigned char c, size_t) { return IsDigitByte(c) || c == '.'; }) &&
                   std::count(value.begin(), value.end(), '.') <= 1;
        }
        int integer = 0, decimals = 0;
        ParseFloatSpec(valueSet, &integer, &decimals);
        if (!CheckFloatValue(value, integer, decimals, type)) return false;
        // CheckFloatValue has filled both sides of the point, so the digits keep their places once
        // it is gone: "1.5" with "3,2" is stored as "00150".
        if (type == "FLOAT_NO_DOT") value = ConvertFloatPoint(value, valueSet, true);
        return true;
    }
    if (type == "TIME") return v ? true : CheckTimeValue(value, width);
    return true;
}
