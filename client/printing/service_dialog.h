// The batch-service dialog's definition: a service definition file read line by line (it is not
// handed to an XML parser) into the dialog's title, procedure, options and rows of controls,
// each control with the position of its value in the parameter list.
//
// File rules: the first non-empty line holds "xml version"; a line "is" an element when it
// holds the element's start tag anywhere; end tags of blocks stand alone on a trimmed line; a
// value is the text after the line's first ">" up to the element's end tag. Inside a <control>
// block lines are trimmed; top-level lines are examined as read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class LanguageTable;

enum class ServiceKind {
    Edit,
    UEdit,
    EditNum,
    Checkbox,
    Radio,
    ExpandEdit,
    ExpandDropDown,
    ExpandCombo,
    DropDown,
    Combo,
    ExpandCheckbox,
    DateTime,
    BudgetCode,
    VendorCode,
    SupplierCode,
    Hidden,
    BorrowerCode,
    ReportLng,
    LabelOnly,
};

/// An entry of an item list: a radio button, a check box, a drop-down or check-list entry.
struct ServiceItem {
    std::string value, display;
    bool checked = false;
    int argument = 0; // check boxes: the position of this box's value
};

/// One input control of a row as the definition describes it.
struct ServiceControl {
    ServiceKind kind = ServiceKind::Edit;
    int argument = 0;          // 0: no position (label_only, expand_checkbox without argname)
    int size = -1;             // the text limit; -1 none
    char char_case = 0;        // 'L', 'U' or 0
    std::string initial;       // the initial text, the hidden value, the date or time shown
    std::string source;        // the server list, or "explicit"
    int empty_line = 1;        // the empty-line mode of a list fed from a server list
    bool time_style = false;   // date_time: a time edit
    bool library_bound = false; // the server list is the library's own (reloaded on a change)
    int selected = -1;         // drop-down, combo, report_lng: the entry selected
    std::vector<ServiceItem> items;
};

/// One row: its label (the last <label> line of the row) and its controls.
struct ServiceRow {
    std::string label;
    std::vector<ServiceControl> controls;
};

class AServiceDlg {
public:
    static constexpr int kMaxPosition = 50;     // the parameter list of a submission
    static constexpr int kMaxExpandEdits = 30;  // button identifiers of the expand edits
    static constexpr int kMaxPickerEdits = 5;   // ... of each kind of list-picker edit

    /// library: the dialog's library (the expand kinds need one); languages: the client's
    /// language table (report_lng needs one).
    explicit AServiceDlg(std::string library = "", const LanguageTable *languages = nullptr);

    /// Reads the definition; false with ErrorLine() (empty when the file could not be opened
    /// or a failure names no line).
    bool LoadDefinition(const std::string &path);
    const std::string &ErrorLine() const { return error_line_; }

    const std::string &Title() const { return title_; }
    const std::string &Proc() const { return proc_; }
    bool AdminLibrary() const { return admin_library_; }
    bool IgnorePrintId() const { return ignore_print_id_; }
    bool AllowOnline() const { return allow_online_; }
    const std::vector<ServiceRow> &Rows() const { return rows_; }

private:
    struct Lines;
    bool ParseControl(Lines &in);
    bool ReadKind(Lines &in, ServiceKind kind, const std::string &end, ServiceRow &row);
    void CheckRadioGroups();
    bool Fail(const std::string &line);

    std::string library_;
    const LanguageTable *languages_;
    std::string error_line_, title_, proc_;
    bool admin_library_ = false, ignore_print_id_ = false, allow_online_ = false;
    std::vector<ServiceRow> rows_;
    int expand_edits_ = 0, budget_codes_ = 0, vendor_codes_ = 0, supplier_codes_ = 0,
        borrower_codes_ = 0;
};
