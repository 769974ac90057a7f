// The log of the current order (kind 0, sequence type "O") or of the current subscription copy
// (kind 1, "C"): the list (upper pane; C0525 paged, filtered by entry type, the filter kept in
// [General] PurveyorFilterLogger or SerialFilterLogger of ZadIvi.ini) and the form of one entry
// (lower pane; C0526 read, its user note changed, a manual entry made, an action date removed).
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class OrderLogExpand;

/// The key of a log line under the log views' name.
struct LogLineKey {
    static void Parse(OrderLogKey *out, const char *key) { ParseOrderLogKey(out, key); }
};

/// A log key's record key as the requests carry it (fifteen characters, blanks cut).
std::string LogRecordKey(const OrderLogKey &key);

class OrderLog : public ABaseFormView, public PairedUpperView {
public:
    static constexpr int kTemplate = 5083;
    static constexpr int kTabs = 7490, kTypes = 6497, kList = 6204, kFilter = 6051, kAdd = 6838,
                         kDeleteActionDate = 6027;

    OrderLog();

    /// 0 the order's log ("O"), 1 the subscription copy's ("C"); the kind's filter is read.
    void SetMode(int kind);
    void SetKind(int kind) { SetMode(kind); }
    int Kind() const { return kind_; }
    const std::string &Filter() const { return filter_; }

    void SetExpandView(OrderLogExpand *form);
    OrderLogExpand *ExpandView() const { return form_; }
    void LinkLowerView(UiWindow *lower) override;
    void SetListMode(int kind) override { SetMode(kind); }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    /// After the form's save (the entry's record key) or a cancelled new entry ("").
    void ReselectLine(const std::string &recordKey);
    void ClearList();
    void OnSelChange();
    void UpdateButtons();
    void OnAdd();
    void OnFilter();
    void OnDeleteActionDate();

    /// The selected line's key with the view's copy sequence in its last number.
    const OrderLogKey &Key() const { return key_; }
    int32_t TotalLines() const { return total_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    AListBox *List();
    /// The first page, positioned on the record key ("" none); false after a failure (shown).
    bool LoadPage(const std::string &recordKey);
    const char *SequenceType() const { return kind_ == 1 ? "C" : "O"; }
    const char *FilterKey() const { return kind_ == 1 ? "SerialFilterLogger" : "PurveyorFilterLogger"; }

    OrderLogExpand *form_ = nullptr;
    int kind_ = 0;
    std::string filter_;
    int32_t document_ = 0, sequence_ = 0, copy_ = 0, total_ = 0;
    OrderLogKey key_{};
};

class OrderLogExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5084;
    static constexpr int kTabs = 6882, kActionDate = 6411, kType = 6759, kSystemNote = 6379, kUserNote = 6343;
    enum : int { kUpdate = 1, kNewMode = 2 };

    OrderLogExpand();

    void SetListView(OrderLog *list) { list_ = list; }
    OrderLog *ListView() const { return list_; }

    int SetRecord(const OrderLogKey &key);
    int StartNew(const OrderLogKey &key);
    void Save();
    void OnCancelEntry();
    void ClearForm();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int Mode() const { return mode_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    void LoadTypes(bool enabled);
    std::string SelectedType();

    OrderLogKey key_{};
    int mode_ = kUpdate;
    OrderLog *list_ = nullptr;
};
