// The subscription copies of a title (mode 0, the serials page) or of an order (mode 1, the
// order page's copies) as a paged list (C0303); the selected copy becomes the current
// subscription and is shown in the copy form below. Add, duplicate, delete (C0131 "DELETE"),
// print the copy's information (C0135) and open all its expected issues (C0301).
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;
class SubscrListExpand;

/// A subscription line's key as the shared parser reads it (title document 9, copy sequence
/// 5, sequence 3, a second document 9 and sequence 5, carried), and the order number, which is
/// not in the key text: only Add in mode 1 fills it.
struct SubscrCopyKey {
    int32_t docNumber = 0, copySequence = 0, sequence = 0, docNumber2 = 0, sequence2 = 0;
    std::string orderNumber;
    /// A null text clears every field.
    static SubscrCopyKey Parse(const char *text);
};

class SubscrList : public ABaseFormView, public PairedUpperView {
public:
    static constexpr int kTemplate = 5105;
    static constexpr int kTabs = 7488, kList = 7520, kSortType = 7019, kSortLabel = 7018, kAdd = 6898,
                         kDuplicate = 6899, kDelete = 6900, kPrint = 6314, kOpenAll = 7331;
    static constexpr const char *kSection = "SubscrList";

    SubscrList();
    ~SubscrList() override;

    void SetExpandView(SubscrListExpand *form) { expand_ = form; }
    SubscrListExpand *ExpandView() const { return expand_; }
    /// 0 the current title's copies, 1 the current order's; passed on to the form.
    void SetMode(int mode);
    int Mode() const { return mode_; }
    const SubscrCopyKey &Key() const { return key_; }
    const std::string &SortType() const { return sort_type_; }

    // PairedUpperView: the order page links and sets its copies' list.
    void LinkLowerView(UiWindow *lower) override;
    void SetListMode(int mode) override { SetMode(mode); }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    /// The form's call back: positioned on (copy, sequence) after an update, (0, 0) after a
    /// cancel.
    void Reload(int32_t copy_sequence, int32_t sequence);

    void OnSelChange();
    void OnSortTypeChange();
    void OnAdd();
    void OnDuplicate();
    void OnDelete();
    void OnPrint();
    void OnOpenAll();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The first page of the mode's list positioned on (copy, sequence); 0 or the error code.
    int Load(int32_t copy_sequence, int32_t sequence);
    void Show();
    void ClearView();
    void UpdateButtons();
    AListBox *List();

    SubscrListExpand *expand_ = nullptr;
    int mode_ = 0;
    SubscrCopyKey key_;
    std::string library_;
    std::string sort_type_;
};
