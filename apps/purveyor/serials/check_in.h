// Check-in of serial issues: the check-in list of a title's issue items (node 2, upper pane),
// the issue form below it (show and edit an item by C0138, a new item from the default item
// file or as a copy, the arrival of one issue by C0309 GET and PUT, its labels), the dialog that
// walks a list of item sequences through arrival in a hosted issue form, and the dialog that
// shows the log lines of a run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AGenView;
class AListBox;
class CheckInListExpand;
class RequestC0308;

class CheckInList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5114;
    static constexpr int kTabs = 7124, kList = 6926, kSortLabel = 7524, kSortType = 7523, kExpected = 7126,
                         kArrive = 6956, kUnArrive = 6957, kClaim = 6961, kDelete = 6958, kAdd = 6960,
                         kDuplicate = 6962, kRefresh = 7375;
    static constexpr const char *kSection = "CheckInList";

    CheckInList();
    ~CheckInList() override;

    void SetExpandView(CheckInListExpand *form) { expand_ = form; }
    CheckInListExpand *ExpandView() const { return expand_; }
    const CheckInKey &Key() const { return key_; }
    int ActiveTab() const { return tab_; }
    const std::string &SortType() const { return sort_type_; }
    /// The lines collected by the current or last run, not shown yet.
    const std::vector<std::string> &Log() const { return log_; }
    /// The position in the arrival run, -1 when none runs.
    int RunPosition() const { return position_; }
    AListBox *ActiveList();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void Clear();
    /// The issue form's call back after an update or a cancel: -1 re-selects the current line.
    void RefreshAfterEdit(int32_t item_sequence);
    /// The issue form's call back in an arrival run: its log lines (empty for none) and whether
    /// the run goes on.
    void ContinueArrival(const std::string &line1, const std::string &line2, bool go_on);
    bool HasMoreToArrive() const;

    void OnSelChange();
    void UpdateButtons();
    void OnSortTypeChange();
    void OnArrive();
    void OnUnarrive();
    void OnDelete();
    void OnClaim();
    void OnAdd();
    void OnDuplicate();
    void OnRefresh();
    /// Message 1336: 1 when the tab's list was loaded, 0 otherwise.
    int OnShowScreen(int tab);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The active tab's list from the server positioned on the item; 0 or the error (shown).
    int LoadList(int32_t item_sequence);
    void ShowList();
    void NextArrival();
    void EndArrival(bool abandoned);
    void ShowArrivalLog();
    bool HasKey() const;
    /// The keys of the active list's selected lines, in list order, with their indexes.
    std::vector<std::pair<int, CheckInKey>> SelectedKeys();
    RequestC0308 &Request() { return *requests_[size_t(tab_)]; }

    CheckInListExpand *expand_ = nullptr;
    std::array<std::unique_ptr<RequestC0308>, 2> requests_;
    CheckInKey key_{};
    int tab_ = 0;
    std::string sort_type_;
    std::string sort_library_;
    std::vector<int> run_;
    int position_ = -1;
    std::vector<std::string> log_;
};

class CheckInArrivalDlg;

class CheckInListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5115;
    static constexpr int kTabs = 6927, kBrowser = 6928, kUpdate = 1, kCancel = 2, kPrintLabel = 6912,
                         kSkip = 7297;
    static constexpr int kBarcode = 6117, kArrivalDate = 6018, kSubLibrary = 7551, kCollection = 7554,
                         kMaterial = 7553, kStatus = 7552, kProcessStatus = 7525, kHolLink = 6965,
                         kPages = 6225, kLocationType = 6962, kLocation1 = 6963, kLocation1Button = 6960,
                         kSecondLocationType = 6961, kLocation2 = 6964, kLocation2Button = 6959,
                         kUserNote = 6143, kLibrarianNote = 6126, kCheckInNote = 6132, kDesc = 6133,
                         kIssueDate = 7492, kExpectedDate = 7493, kDesc2 = 7544;
    static constexpr int kCheckInNoteWidth = 300;
    static constexpr int kDefaultSize = 6447;

    CheckInListExpand();

    void SetListView(CheckInList *list) { list_ = list; }
    CheckInList *ListView() const { return list_; }
    void SetArrivalDialog(CheckInArrivalDlg *dlg) { dialog_ = dlg; }
    /// 0 empty, 1 an item shown, 2 a new item, 4 an arrival.
    int Mode() const { return mode_; }
    const CheckInKey &Key() const { return key_; }
    /// Every log line of every arrival of this form.
    const std::vector<std::string> &ArrivalLog() const { return log_; }
    char Location1Kind() const { return location1_kind_; }
    char Location2Kind() const { return location2_kind_; }
    /// tab/itemdef.dmp of the program folder under the data root.
    static std::string DefaultItemPath();
    /// The bytes of a default item over the item record when they are exactly one record
    /// (6447) that unpacks; its barcode, keys and numbers cleared. False leaves the record blank
    /// or as it was.
    static bool TakeDefaultItem(const char *bytes, size_t size);

    bool ShowIssue(const CheckInKey &key);
    bool StartArrival(const CheckInKey &key);
    bool NewIssue(const CheckInKey &key);
    bool DuplicateIssue(const CheckInKey &key);
    void Clear();

    void OnUpdate();
    void OnCancelEdit();
    void OnSkip();
    void OnPrintLabel();
    void OnLocationButton(int number);

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    bool Begin(const CheckInKey &key);
    std::string Library() const;
    void ReadIntoItem();
    void ReadIntoIssue();
    void FillFromItem();
    void FillFromIssue();
    void SetExpandTexts();
    void OnSubLibraryChanged();
    void ReadDefaultItem();
    void OnShowScreen(int screen);
    void ShowSkip();
    /// Labels of the current key; false after a failure (shown).
    bool PrintLabels();
    void SetNoteReadOnly(bool on);
    std::string Value(int id);
    void SetValue(int id, const std::string &text);
    bool Hosted() const { return dialog_ != nullptr; }

    CheckInList *list_ = nullptr;
    CheckInArrivalDlg *dialog_ = nullptr;
    int mode_ = 0;
    CheckInKey key_{};
    bool first_of_run_ = true;
    std::vector<std::string> log_;
    std::string sub_library_for_;
    char location1_kind_ = '1', location2_kind_ = '1';
    bool copying_desc_ = false;
};

/// The arrival of a list of issues of one title in a hosted issue form, one after the other.
class CheckInArrivalDlg : public ABaseFormDlg {
public:
    static constexpr int kMaxItems = 5000;

    /// item_sequences: the caller's 5000 entries, filled from the start, the rest zero.
    CheckInArrivalDlg(const int32_t *item_sequences, int32_t document, UiWindow *parent);
    ~CheckInArrivalDlg() override;

    /// The hosted form's call back: 1 after an arrival or a skip, 0 after a failure or Cancel.
    void Step(bool go_on);
    CheckInListExpand *FormView() const { return form_.get(); }
    int Count() const { return count_; }
    int Position() const { return position_; }

protected:
    bool OnInitDialog() override;

private:
    std::vector<int32_t> items_;
    int count_ = 0;
    int32_t document_;
    int position_ = 0;
    bool closing_ = false;
    std::unique_ptr<CheckInListExpand> form_;
    std::unique_ptr<AGenView> gen_;
};

/// The log of a run under its column caption (the first line).
class SerialArriveLogDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3113;
    static constexpr int kList = 6796;

    SerialArriveLogDlg(UiWindow *parent, const std::vector<std::string> &lines, int *status);

protected:
    bool OnInitDialog() override;

private:
    void FillLog();
    std::vector<std::string> lines_;
};

/// Shows the lines in a SerialArriveLogDlg over the parent; the message "SerialArriveLog" when
/// the dialog cannot be made.
void ShowSerialArriveLog(UiWindow *parent, const std::vector<std::string> &lines);
