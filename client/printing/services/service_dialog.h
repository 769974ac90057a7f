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
#include <memory>
#include <string>
#include <vector>

#include "client/dialogs/bubble_message.h"
#include "client/dialogs/scroll_dialog.h"
#include "client/frame/frame_services.h"

class LanguageTable;
class ServicesHistory;
class AMDIMainFrame;
class VembaEdit;
class VembaComboBox;
class AExpand_Combo;
class AStaticText;
class AHtmlView;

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

/// A single-line edit with a picker button beside it: kind 1 budget, 2 vendor, 3 borrower,
/// 4 supplier. The edit owns its button.
class AExpDlgEdit;

/// The windows made for one control of a row: the input window (none for hidden and
/// label_only), the item buttons of a radio group or check box, a picker's button.
struct ServiceWindows {
    UiWindow *input = nullptr;
    std::vector<UiWindow *> items;
    UiWindow *button = nullptr;
};

/// The batch-service dialog (template 3039, texts "ServiceDialog"): the rows of the definition
/// on the left, the run-time options below them, the buttons on the right; modeless. Without
/// a window it is the definition's model: values are read from and written to the rows.
class AServiceDlg : public AScrollDialog, public FrameServiceDialog {
public:
    static constexpr int kMaxPosition = 50;     // the parameter list of a submission
    static constexpr int kMaxExpandEdits = 30;  // button identifiers of the expand edits
    static constexpr int kMaxPickerEdits = 5;   // ... of each kind of list-picker edit
    static constexpr int kTemplate = 3039;
    static constexpr int kViewHistory = 6575, kAddToHistory = 6558, kOnLine = 6559,
                         kLibraryList = 8001, kLine = 98, kFocusTimer = 1;
    static constexpr int kFirstControlId = 100, kFirstStaticId = 200;
    static constexpr int kBudgetButtons = 731, kVendorButtons = 736, kBorrowerButtons = 741,
                         kSupplierButtons = 746;

    /// library: the dialog's library (the expand kinds need one); languages: the client's
    /// language table (report_lng needs one).
    explicit AServiceDlg(std::string library = "", const LanguageTable *languages = nullptr);
    /// The dialog as the frame opens it: the local copies of the definition and help page
    /// (empty: none), their server paths; from the history "AddToHistory" starts unchecked.
    AServiceDlg(AMDIMainFrame *frame, const std::string &library, const std::string &admin_library,
                const std::string &xml_path, const std::string &page_path,
                const std::string &server_xml, const std::string &server_page, bool from_history,
                const LanguageTable *languages = nullptr);
    ~AServiceDlg() override;

    // ---- The window ----
    /// FrameServiceDialog: the window closes as Cancel closes it.
    void Close() override;
    bool HoldsFile(const std::string &path) const override {
        return !path.empty() && (path == xml_path_ || path == page_path_);
    }
    /// The run-time option controls below the rows; false without a library or a window.
    bool CreateRunTimeOptions();
    void PlaceButtons();
    /// initial: computes the needed rectangle and moves the window to it.
    void LayoutRows(bool initial);
    void LayoutRunTimeOptions(int *y);
    /// Focuses the control a rejected field names and shows the text beside it in the bubble.
    void ShowFieldError();
    /// The library chosen in list 8001: the caption's code, the library-bound lists, the
    /// run-time options reloaded for it.
    void ChangeLibrary(const std::string &code);
    /// The help page beside the dialog, in a frame of its own.
    void ShowHelp() override;
    /// The windows of row r's control k (empty before the window exists).
    const ServiceWindows &WindowsOf(size_t row, size_t control) const;
    AStaticText *RowLabel(size_t row) const;
    AExpand_Combo *RunTimeList() const { return run_time_.get(); }
    VembaEdit *HourEdit() const { return hour_.get(); }
    AExpand_Combo *LibraryList() const { return library_list_.get(); }
    VembaComboBox *PrintTargets() const { return targets_.get(); }
    BubbleMessage &Bubble() { return bubble_; }
    UiWindow *HelpFrame() const { return help_frame_.get(); }
    AHtmlView *HelpView() const { return help_view_; }
    bool AddToHistoryFlag() const { return add_to_history_; }
    bool RunOnlineFlag() const { return run_online_; }
    const std::string &Library() const { return library_; }
    /// The needed rectangle of the initial layout.
    const UiRect &NeededRect() const { return needed_; }
    /// The run-time options as the controls hold them.
    ServiceRunOptions RunOptions();
    /// The picker of the button's command (731-750) opened; its result (1 chosen, 2 not).
    int OpenPicker(int command);

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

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

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    struct Lines;
    bool CreateRowWindows();
    bool CreateControlWindows(size_t row, size_t control);
    void CheckToggled(int id);
    void ReadControls();
    void WriteControls();
    UiWindow *SlotWindow(const ServiceSlot &slot) const;
    void CloseWindow(bool tell_frame = true);
    std::string DialogText(const char *control, const char *item, const char *types) const;
    bool ParseControl(Lines &in);
    bool ReadKind(Lines &in, ServiceKind kind, const std::string &end, ServiceRow &row);
    void CheckRadioGroups();
    void MakeSlots();
    void SetFieldError(int field, const std::string &text);
    bool Fail(const std::string &line);

    std::string library_;
    const LanguageTable *languages_;
    AMDIMainFrame *frame_ = nullptr;
    std::string admin_library_code_, xml_path_, page_path_;
    bool add_to_history_ = true, run_online_ = false, closed_ = false;
    int ctl_height_ = 25, static_width_ = 110;
    int next_id_ = kFirstControlId, next_static_ = kFirstStaticId;
    int next_button_[4] = {kBudgetButtons, kVendorButtons, kBorrowerButtons, kSupplierButtons};
    std::vector<std::unique_ptr<UiWindow>> owned_;          // every window made at run time
    std::vector<AStaticText *> labels_;                     // per row, null without a label
    std::vector<std::vector<ServiceWindows>> windows_;      // per row and control
    UiWindow *separator_ = nullptr;
    AStaticText *run_label_ = nullptr, *at_label_ = nullptr, *clock_label_ = nullptr,
                *library_label_ = nullptr, *target_label_ = nullptr;
    std::unique_ptr<AExpand_Combo> run_time_, library_list_;
    std::unique_ptr<VembaEdit> hour_;
    std::unique_ptr<VembaComboBox> targets_;
    BubbleMessage bubble_;
    std::unique_ptr<UiWindow> help_frame_;
    AHtmlView *help_view_ = nullptr;
    UiRect needed_;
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

/// Registers the batch-service dialog and the history dialog with the main frame's makers.
void InstallServiceDialog();
void UninstallServiceDialog();
