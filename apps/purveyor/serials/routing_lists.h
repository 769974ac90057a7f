// The routing lists of a subscription: those of the current title page by page (C0305), those
// of the current copy in routing order (C0340, reordered by SORT), the routing list form below
// either (its header by C0311, its members and their order by C0312) and the two member dialogs
// (C0313).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class RoutListExpand;

/// The places of an order Server takes in one SORT.
constexpr int kMaxRoutingOrder = 100;

class RoutList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5123;
    static constexpr int kTabs = 7494, kList = 6980, kAdd = 6913, kDuplicate = 6914, kDelete = 6915, kPrint = 6916;

    RoutList();

    void SetExpandView(RoutListExpand *form) { expand_ = form; }
    RoutListExpand *ExpandView() const { return expand_; }
    const RoutingKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void Clear();
    /// The form's call back: reselect (the list focused, the selection run again) or reload
    /// positioned on the routing list.
    void ReloadAfterChange(int32_t copy_sequence, int32_t routing_sequence, int reselect);

    void OnSelChange();
    void OnAdd();
    void OnDuplicate();
    void OnDelete();
    void OnPrint();

protected:
    bool OnCommand(int id, int code) override;

private:
    int LoadRoutLists(int32_t copy_sequence, int32_t routing_sequence);
    void ShowRoutLists();
    void UpdateButtons();
    AListBox *List();

    RoutListExpand *expand_ = nullptr;
    RoutingKey key_{};
    int last_ = -1;
};

class RoutListSubscription : public ABaseFormView {
public:
    static constexpr int kTemplate = 5073;
    static constexpr int kTabs = 7493, kList = 7042, kAdd = 7043, kDuplicate = 7044, kDelete = 7045, kPrint = 7046,
                         kApply = 7049, kUp = 7047, kDown = 7048;

    RoutListSubscription();

    void SetExpandView(RoutListExpand *form) { expand_ = form; }
    RoutListExpand *ExpandView() const { return expand_; }
    const RoutingKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    void Clear();
    void ReloadAfterChange(int32_t routing_sequence, int reselect);

    void OnSelChange();
    void OnAdd();
    void OnDuplicate();
    void OnDelete();
    void OnPrint();
    void OnApply();
    void OnMove(int step);

protected:
    bool OnCommand(int id, int code) override;

private:
    /// Whether the context names library, title, copy and sequence.
    bool Keyed() const;
    int LoadRoutLists(int32_t routing_sequence);
    void ShowRoutLists();
    void UpdateButtons();
    AListBox *List();

    RoutListExpand *expand_ = nullptr;
    RoutingKey key_{};
    int last_ = -1;
};

class RoutListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5072;
    static constexpr int kTabs = 6981, kCopy = 7008, kId = 7009, kUserPicker = 7010, kAddMember = 7015,
                         kBudget = 7016, kBudgetPicker = 7011, kLoan = 7004, kLoanDays = 7012, kStatus = 7013,
                         kNote = 7014, kMembers = 7000, kNew = 7023, kDelete = 7024, kModify = 7026, kApply = 7025,
                         kPush = 7027, kUp = 7021, kDown = 7022, kOk = 1, kCancel = 2;
    static constexpr int kLabelOffset = 1000;

    RoutListExpand();

    void SetListView(RoutList *list) { list_ = list; }
    void SetSubscriptionView(RoutListSubscription *view) { subscription_ = view; }
    /// 0 under the title's lists, 1 under a copy's (the copy sequence is the copy's).
    void SetSubscriptionMode(int mode) { subscription_mode_ = mode; }
    int SubscriptionMode() const { return subscription_mode_; }
    /// 0 cleared, 1 a routing list shown, 2 a new one (or a copy of one).
    int Mode() const { return mode_; }
    const RoutingKey &Key() const { return key_; }
    int32_t ShownCopySequence() const { return shown_copy_; }
    const RoutingMemberKey &Member() const { return member_; }
    /// Whether the members were moved since the order was last stored.
    bool OrderUnsaved() const { return unsaved_; }

    bool ShowRoutList(int32_t document, int32_t copy_sequence, int32_t routing_sequence);
    bool StartNew(const RoutingKey &key);
    bool StartDuplicate(const RoutingKey &key);
    void Clear();
    /// Stores the members' order (C0312 SORT); true when stored.
    bool OnApply();

    void OnOK() override;
    void OnCancel() override;
    void OnNewMember();
    void OnModifyMember();
    void OnDeleteMember();
    void OnPush();
    void OnMove(int step);
    void OnMemberSelChange();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

protected:
    bool OnCommand(int id, int code) override;
    /// Message 1336 (show screen): 0 for tab -1, 1 for every other tab.
    int64_t OnMessage(const UiEvent &event) override;

private:
    std::string Library() const;
    int32_t Document() const;
    void ShowHeader();
    void ReadHeader();
    int LoadMembers();
    void UpdateMemberTabText();
    void UpdateMemberButtons();
    void SetCopyEditable(bool editable);
    void SelectMember(int line);
    /// The members' ids in list order.
    std::vector<std::string> MemberIds();
    void FillMemberTable();
    void Owners(int32_t copy_sequence, int32_t routing_sequence, int reselect);
    AListBox *Members();

    RoutList *list_ = nullptr;
    RoutListSubscription *subscription_ = nullptr;
    int subscription_mode_ = 0;
    int mode_ = 0;
    RoutingKey key_{};
    int32_t shown_copy_ = 0;
    int32_t member_count_ = 0;  // the members of the last C0312 reply
    RoutingMemberKey member_{};
    bool unsaved_ = false;
    int remembered_tab_ = 0;
};

/// A new member of a routing list (C0313 NEW); Update only with an ID.
class RoutMemberAddForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 5021;
    static constexpr int kId = 6055, kPicker = 6242, kGroup = 6074, kIdLabel = 6047, kGroupLabel = 6065,
                         kMessage = 6334, kUpdate = 6104, kHelp = 9;

    /// The caller fills the C0313 member table first; failed is always 0.
    RoutMemberAddForm(UiWindow *parent, int32_t document, int32_t copy_sequence, int32_t routing_sequence,
                      std::string *id, int *failed);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    /// Update follows the ID edit's changes.
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override { OnUpdate(); }
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnUpdate();
    void ShowMember();
    void EnableUpdate();
    std::string library_;
    int32_t document_, copy_, routing_;
    std::string *id_;
};

/// A member's group changed (C0313 GET at construction, MODIFY); a failed GET sets the flag and
/// the dialog is not to be shown.
class RoutMemberModifyForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 5027;
    static constexpr int kId = 6230, kGroup = 6227, kIdLabel = 6217, kGroupLabel = 6216, kMessage = 6334,
                         kUpdate = 6239, kHelp = 9;

    RoutMemberModifyForm(UiWindow *parent, int32_t document, int32_t copy_sequence, int32_t routing_sequence,
                         const std::string &member, int *failed);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override { OnUpdate(); }
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnUpdate();
    std::string library_, member_;
    int32_t document_, copy_, routing_;
};
