// Issue groups of a serial title (node 3): the group list (upper pane) that arrives, unarrives,
// deletes and merges whole groups, and the group form below it, which shows a group item by item
// and writes the values whose change box is not unchecked into every item of the group.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"

class RequestC0302;
class GroupListExpand;

/// The key text of a group line (83 characters), as ParseGroupKey reads it: document 9, group
/// sequence 6, group text 20, expected copies 9, arrived copies 9, a code 5 (not used), the
/// code sent with the vendor code 5, the vendor code 20.
struct IssueGroupKey {
    int32_t document = 0;
    int32_t sequence = 0;
    std::string text;
    long expected = 0;
    long arrived = 0;
    std::string code;
    std::string vendor_sub;
    std::string vendor;

    static IssueGroupKey Parse(const char *key);
    bool Open() const { return arrived < expected; }
    bool Started() const { return arrived > 0; }
};

/// The vendor arrival dialog as the program provides it: count holds the copies still expected
/// on entry and the copies arrived after OK; false after Cancel or when it cannot be shown.
using GroupVendorArrival =
    std::function<bool(UiWindow *parent, const std::string &vendor, const std::string &sub_library, int *count)>;
/// Set by the program's registration of the vendor dialogs; none: arrival by vendor is "not
/// there" (logged) and ends the command.
void SetGroupVendorArrival(GroupVendorArrival arrival);

class GroupList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5076;
    static constexpr int kTabs = 6994, kListAll = 7348, kListSub = 7347, kSortType = 6990, kSortLabel = 6991,
                         kArrive = 6992, kUnarrive = 6993, kMerge = 6998, kDelete = 6997, kAdd = 6996,
                         kDuplicate = 6999;
    static constexpr const char *kSection = "GroupList";
    static constexpr int kMaxKeys = 5000;

    GroupList();
    ~GroupList() override;

    void SetExpandView(GroupListExpand *form) { expand_ = form; }
    GroupListExpand *ExpandView() const { return expand_; }
    const IssueGroupKey &Key() const { return key_; }
    int ActiveTab() const { return tab_; }
    /// "ALL" on tab 0, "SUBLIB" on tab 1.
    const char *ModeWord() const { return tab_ == 1 ? "SUBLIB" : "ALL"; }
    const std::string &SortType() const { return sort_type_; }
    /// The lines of the last arrival, unarrival or deletion.
    const std::vector<std::string> &Log() const { return log_; }
    AListBox *ActiveList();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void Clear();
    /// The form's call back after an update: -1 re-selects the current line.
    void ReloadAfterChange(int32_t sequence);
    /// The form's call back after a merge: the selected groups but the last are deleted.
    void DeleteMergedGroups();

    void OnSelChange();
    void UpdateButtons();
    void OnSortTypeChange();
    void OnArrive();
    void OnUnarrive();
    void OnDelete();
    void OnAdd();
    void OnDuplicate();
    void OnMerge();
    /// Message 1336: 1 when the tab's list was loaded, 0 otherwise.
    int OnShowScreen(int tab);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    bool HasTitle() const;
    int LoadGroups(int32_t position);
    void ShowGroups();
    std::vector<IssueGroupKey> SelectedKeys();
    void ArriveByVendor(const std::vector<IssueGroupKey> &keys, const std::string &library);
    bool ArriveThroughForm(const std::vector<IssueGroupKey> &keys, const std::string &library);
    /// The print file of the last C0306 reply, the labels by [GroupList] ArrivePrintLabel, the
    /// reload on the first group arrived.
    void FinishArrival(const std::string &library, int32_t first_sequence);
    /// C0307 DELETE of each group, its lines collected; the log shown by SerialActivityLogDelete.
    void DeleteGroups(const std::vector<IssueGroupKey> &keys);
    void ShowLog(bool on);
    RequestC0302 &Request() { return *requests_[size_t(tab_)]; }

    GroupListExpand *expand_ = nullptr;
    std::array<std::unique_ptr<RequestC0302>, 2> requests_;
    IssueGroupKey key_;
    int tab_ = 0;
    std::string sort_type_;
    std::string library_;
    std::vector<std::string> log_;
};

class GroupListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5022;
    static constexpr int kTabs = 7024, kPrev = 7521, kNext = 7522, kCaption = 7515, kOk = 1, kCancel = 2;
    static constexpr int kIssueDate = 7406, kHolLink = 7422, kItemStatus = 7417, kProcStatus = 7416, kPages = 7410,
                         kNote = 7412, kText = 7408;
    static constexpr int kIssueDateBox = 7438, kHolLinkBox = 7441, kItemStatusBox = 7444, kProcStatusBox = 7445,
                         kPagesBox = 7439, kNoteBox = 7440, kTextBox = 7447;
    /// Check states of the change boxes.
    enum : int { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };

    GroupListExpand();

    void SetListView(GroupList *list) { list_ = list; }
    GroupList *ListView() const { return list_; }
    /// 0 none, 1 show, 2 new group, 3 duplicate, 6 merge.
    int Mode() const { return mode_; }
    const IssueGroupKey &Key() const { return key_; }
    int ItemCount() const { return int(items_.size()); }
    int ItemIndex() const { return index_; }
    /// The box of an edit; 0 for none.
    static int BoxOf(int edit);

    bool ShowGroup(const IssueGroupKey &key);
    bool StartAdd(const IssueGroupKey &key, const std::string &sub_libraries, const std::string &collections);
    bool StartDuplicate(const IssueGroupKey &key);
    bool StartMerge(const IssueGroupKey &key);
    void ClearForm();

    void OnOK() override;
    void OnCancel() override;
    void OnPrev() { Step(-1); }
    void OnNext() { Step(1); }
    void OnCheckClicked(int box);
    /// An edit changed: its box, when unchecked, becomes checked.
    void OnEdited(int edit);
    /// The boxes of one tab; a checked state is set as indeterminate.
    void SetTabChecks(int tab, int state);
    void SetAllChecks(int state);

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    std::string Library() const;
    void FillForm();
    void ReadForm();
    void Step(int by);
    void UpdatePrevNext();
    void ShowNavigation(bool on);
    void SetHolLinkTexts();
    void SelectFirstTab();
    void OnTabShown(int tab);
    int Check(int box);
    void SetCheck(int box, int state);

    GroupList *list_ = nullptr;
    IssueGroupKey key_;
    int mode_ = 0;
    bool filling_ = false;
    std::vector<int32_t> items_;
    int index_ = -1;
    int remembered_tab_ = 0;
};
