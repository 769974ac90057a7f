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
class ServicesHistory;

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
    std::string text;          // what the control holds now: its text, code, date or time
};

/// A parameter slot: a control (or a check box or radio item of one) and its position.
struct ServiceSlot {
    int argument = -1;          // -1: an empty slot, standing for a position no control has
    int row = -1, control = -1; // the control; -1 none
    int item = -1;              // the check box or radio item
    bool radio = false, hidden = false;
    std::string value;          // the value collected (a hidden slot: its fixed value)
};

/// The run-time options sent with a submission.
struct ServiceRunOptions {
    std::string run_time_code; // the selected "RUN-TIME-OPTIONS" code; its leading number is sent
    std::string hour;          // the hour edit's text
    std::string print_target;  // the selected print target's text
    bool online = false;       // "OnLine" checked
};

/// Where a rejected field points: the run-time list (101), the hour edit (102), the print
/// target (103) or the first ordered slot of that position.
struct ServiceFieldError {
    enum Target { None, RunTime, Hour, PrintTarget, Slot } target = None;
    int slot = -1;
    std::string text;
};

struct RequestResult;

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
    std::vector<ServiceRow> &Rows() { return rows_; }

    // ---- Submission ----
    /// The login's user name, the value of a hidden "USER-NAME".
    void SetUserName(const std::string &name) { user_name_ = name; }
    /// The server paths of the definition and the help page, as the frame fetched them.
    void SetServerPaths(const std::string &xml, const std::string &page) {
        server_xml_ = xml, server_page_ = page;
    }
    const std::vector<ServiceSlot> &Slots() const { return slots_; }
    /// For each position from 1 to the highest (at least 1): its slots in creation order, or
    /// one empty slot.
    std::vector<ServiceSlot> OrderByArgument() const;
    /// Reads each slot's value from its control; false when a slot lost its control.
    bool CollectValues();
    /// The parameter list of the ordered slots: a radio group gives one value (its checked
    /// item's or empty), every other slot its own; at most 50 values of at most 1000 bytes.
    std::vector<std::string> Parameters() const;
    /// Sends the service (C0172) with the options; false unless it was accepted. A field error
    /// (status 20) puts the reply's values back and names the field (FieldError()).
    bool Submit(RequestResult &out, const ServiceRunOptions &options);
    const ServiceFieldError &FieldError() const { return field_error_; }
    /// Puts values, by position, back into the controls.
    void RestoreValues(const std::vector<std::string> &values);
    /// The same from a stored param text (split at unescaped commas).
    void RestoreParameters(const std::string &text);
    /// The caption: the title, " - " and the library.
    std::string Caption() const;
    /// The parameter list of the last accepted submission, as the reply returned it.
    const std::vector<std::string> &Submitted() const { return submitted_; }
    /// Records the last accepted submission in the history (today's date and time); false
    /// without a history (no main frame).
    bool AddToHistory(ServicesHistory *history);

private:
    struct Lines;
    bool ParseControl(Lines &in);
    bool ReadKind(Lines &in, ServiceKind kind, const std::string &end, ServiceRow &row);
    void CheckRadioGroups();
    void MakeSlots();
    void SetFieldError(int field, const std::string &text);
    bool Fail(const std::string &line);

    std::string library_;
    const LanguageTable *languages_;
    std::string error_line_, title_, proc_;
    bool admin_library_ = false, ignore_print_id_ = false, allow_online_ = false;
    std::vector<ServiceRow> rows_;
    std::vector<ServiceSlot> slots_;
    std::string user_name_, server_xml_, server_page_;
    ServiceFieldError field_error_;
    std::vector<std::string> submitted_;
    int expand_edits_ = 0, budget_codes_ = 0, vendor_codes_ = 0, supplier_codes_ = 0,
        borrower_codes_ = 0;
};
