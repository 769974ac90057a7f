// The claims of the current order: the list (upper pane; C0162, the order's status from C0503)
// and the form of one claim (lower pane; C0163 read, new with or without its letter, replaced,
// deleted). A new claim's letter is printed with the "ClaimLetter" parameters it was sent with.
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class OrderClaimExpand;

/// The key of a claims list line under the claim views' name.
struct ClaimLineKey {
    static void Parse(OrderClaimKey *out, const char *key) { ParseOrderClaimKey(out, key); }
};

class OrderClaimList : public ABaseFormView, public PairedUpperView {
public:
    static constexpr int kTemplate = 5078;
    static constexpr int kTabs = 7499, kList = 6230, kNew = 6185, kDelete = 6203;

    OrderClaimList();

    void SetExpandView(OrderClaimExpand *form);
    OrderClaimExpand *ExpandView() const { return form_; }
    void LinkLowerView(UiWindow *lower) override;
    void SetListMode(int) override {}

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    /// After the form's save (the claim sequence) or a cancelled new claim (0).
    void ReselectLine(int32_t claim);
    void ClearList();
    void ShowLines();
    void OnNew();
    void OnDelete();
    void OnSelChange();
    void UpdateButtons();

    const OrderClaimKey &Key() const { return key_; }
    const std::string &OrderStatus() const { return status_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    AListBox *List();

    OrderClaimExpand *form_ = nullptr;
    OrderClaimKey key_{};
    std::string status_;
};

class OrderClaimExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5079;
    static constexpr int kTabs = 6881, kSendClaim = 6879, kFormat = 6873, kClaimDate = 6875, kClaimText = 6877,
                         kReplyDate = 6867, kReplyText = 6869, kUpdateEda = 6874, kExpected = 6871,
                         kExpectedLabel = 6870, kSaveInfo = 6263;
    enum : int { kUpdate = 1, kNewMode = 2 };

    OrderClaimExpand();

    void SetListView(OrderClaimList *list) { list_ = list; }
    OrderClaimList *ListView() const { return list_; }

    int SetRecord(int32_t document, int32_t sequence, int32_t claim);
    int StartNew();
    void Save();
    void OnCancelClaim();
    void ShowRecord();
    void ReadForm();
    void ClearForm();
    void OnSendClaimClicked();
    void OnUpdateEdaClicked();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int Mode() const { return mode_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    void SetDate(int id, long date);
    long Date(int id);
    bool Checked(int id);
    void SetChecked(int id, bool on);

    OrderClaimKey key_{};
    int mode_ = kUpdate;
    OrderClaimList *list_ = nullptr;
};
