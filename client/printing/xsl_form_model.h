// The print-form designer's model: up to ten sections of a sample XML printout, each with a
// layout ("free", "grid", "split") and an ordered list of field rows, the rows taken from the
// sample, the layout changes, the row edits (check boxes, Up and Down, drag and drop, cell
// editing, styles) and the XSL form written from it. The designer dialog mirrors each
// section's list into its grid list control; nothing here needs a window.
//
// Every section keeps its rows and the list's items side by side: row i is item i. The item
// holds what the list shows (Label, Data, Field Type, Display, the item data that picks the
// row's colour, the check box); the row holds what the form is written from. The included rows
// always form the leading block of a section, in print order.
#pragma once

#include <array>
#include <string>
#include <vector>

/// One row of a section: label, element name (or layout keyword), field type, and flags.
class XslFormLine {
public:
    const std::string &Label() const { return label_; }
    const std::string &Data() const { return data_; }
    const std::string &FieldType() const { return type_; }
    bool Display() const { return display_; }
    bool Selected() const { return selected_; }
    bool Bold() const { return bold_; }
    bool Italic() const { return italic_; }
    bool Underline() const { return underline_; }
    // Each setter stores the value and answers whether it was unchanged.
    bool SetLabel(const std::string &v) { return Store(label_, v); }
    bool SetData(const std::string &v) { return Store(data_, v); }
    bool SetFieldType(const std::string &v) { return Store(type_, v); }
    bool SetDisplay(bool v) { return Store(display_, v); }
    bool SetSelected(bool v) { return Store(selected_, v); }
    bool SetBold(bool v) { return Store(bold_, v); }
    bool SetItalic(bool v) { return Store(italic_, v); }
    bool SetUnderline(bool v) { return Store(underline_, v); }

private:
    template <class T> static bool Store(T &slot, const T &v) {
        bool same = slot == v;
        slot = v;
        return same;
    }
    std::string label_, data_, type_;
    bool display_ = false, selected_ = false, bold_ = false, italic_ = false, underline_ = false;
};
/// The designer's own name for the row: included is Selected(), kind is FieldType().
using XslFieldRow = XslFormLine;

/// What a section's list item shows.
struct XslListItem {
    std::array<std::string, 4> cells;  // Label, Data, Field Type, Display
    int data = 0;                      // kXslMarkerData, kXslAddressData or 0
    bool checked = false;
};

constexpr int kXslMarkerData = 99999;   // drawn in the split colour
constexpr int kXslAddressData = 99998;  // drawn in the address colour
constexpr int kXslSections = 10;

struct XslSection {
    std::string layout;
    std::vector<XslFormLine> rows;
    std::vector<XslListItem> items;
    int columns = 0;
    int selected = -1;
};

/// The enabling and check states of Up, Down and the three style boxes.
struct XslRowButtons {
    bool up = false, down = false, style = false;
    bool bold = false, italic = false, underline = false;
};

/// The editor a cell edit opens: none, the floating edit with a text, or the floating combo
/// with its entries and the one selected.
struct XslCellEditor {
    enum Kind { None, Edit, Combo } kind = None;
    std::string text;
    std::vector<std::string> entries;
    int select = -1;
};

/// The form's settings of screen 0.
struct XslFormSettings {
    std::string title;
    bool signature = false;
    std::string signatureText;
    bool sublibAddress = false, vendorAddress = false, patronAddress = false,
         transferAddress = false;
};

struct XslWriteResult {
    bool written = false;
    /// The element names or kinds of rows left out for not being XML names (or known kinds).
    std::vector<std::string> refused;
};

class XslFormModel {
public:
    /// Section 1 free with the four columns, sections 2 to 10 grid with their Grid Title row.
    explicit XslFormModel(int sectionCount = 1);

    int SectionCount() const { return sectionCount_; }
    void SetSectionCount(int count);
    /// Section 1 to 10.
    XslSection &Section(int n) { return sections_[n - 1]; }
    const XslSection &Section(int n) const { return sections_[n - 1]; }
    int Notify() const { return notify_; }
    bool Dragging() const { return dragging_; }
    XslFormSettings &Settings() { return settings_; }

    /// Reads the sample printout into the sections (the first element of each section only);
    /// false when it cannot be opened.
    bool ReadSample(const std::string &path);
    void AddSampleLine(int section, const std::string &line);
    void AddSpecialRows(int section);

    void SetFreeColumns(int section);
    void SetGridColumns(int section);
    /// The layout combo's selection changed to the code.
    void OnLayoutChanged(int section, const std::string &code);
    void ToFreeLayout(int section);
    void ToGridLayout(int section);
    void ToSplitLayout(int section);

    void Select(int section, int row) { Section(section).selected = row; }
    /// The list reports the item's check box as now checked or not.
    void OnItemChanged(int section, int item, bool checked);
    void MoveRowOnCheck(int section, int row, bool checked);
    /// Moves row a to position b, included and checked.
    void MoveRow(int section, int a, int b);
    void OnMoveUp(int section);
    void OnMoveDown(int section);
    XslRowButtons UpdateRowButtons(int section) const;
    void OnBold(int section, bool on);
    void OnItalic(int section, bool on);
    void OnUnderline(int section, bool on);

    XslCellEditor OnBeginCellEdit(int section, int item, int column) const;
    /// text null: the edit was cancelled.
    void OnEndCellEdit(int section, int item, int column, const std::string *text);

    bool OnCanDragRow(int section, int row);
    bool OnCanDropRow(int section, int row, int target);
    void OnDropRow(int section, int row, int target);
    /// A double click beside the rows selects the last row.
    void OnListDoubleClick(int section);

    /// Writes the form; answers whether the file was written and which rows were refused.
    XslWriteResult WriteXsl(const std::string &path) const;
    /// The text with &, <, >, " and ' as entities (the apostrophe as &#39;, read alike by XML
    /// and HTML).
    static std::string EscapeXml(const std::string &text);
    static std::string SectionName(int number);
    /// "[A-Za-z_][A-Za-z0-9._-]*".
    static bool IsXmlName(const std::string &name);

private:
    int LeadingIncluded(const XslSection &s) const;
    int LeadingChecked(const XslSection &s) const;
    void InsertRow(int section, int at, const XslFormLine &row, const XslListItem &item);
    void RemoveRow(int section, int at);
    template <class Pred> void RemoveRows(int section, Pred pred);
    void SetKindsLeft(int section);
    void SetDisplayNo(int section);
    void InsertDisplayColumn(int section);
    void InsertGridTitle(int section);
    void InsertSplitMarker(int section, int at, const char *label);
    bool HasLabel(int section, const char *label) const;

    std::array<XslSection, kXslSections> sections_;
    int sectionCount_ = 1;
    int notify_ = 1;
    bool dragging_ = false;
    XslFormSettings settings_;
};
