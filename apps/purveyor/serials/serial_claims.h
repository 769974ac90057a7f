// The claims sent to vendors for missing issues: the claim list of one item (mode 0) or of a
// subscription copy (mode 1) by C0310, the claim form below it (C0317 GET, REPLACE, and SEND,
// whose claim letter is printed at once), and the claim dialog that the check-in list opens
// for one item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class SerialClaimExpand;

class SerialClaimList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5071;
    static constexpr int kTabs = 7491, kList = 6906, kSortType = 7330, kSortLabel = 7329, kDelete = 6909,
                         kNew = 6907, kCancel = 2;
    static constexpr const char *kSection = "SerialClaimList";

    SerialClaimList();
    ~SerialClaimList() override;

    void SetExpandView(SerialClaimExpand *form) { expand_ = form; }
    SerialClaimExpand *ExpandView() const { return expand_; }
    /// Mode 0: the claims of one item.
    void SetItem(const std::string &library, int32_t document, int32_t item_sequence);
    /// Mode 1: the claims of every item of a subscription copy.
    void SetSubscription(const std::string &library, int32_t document, int32_t copy_sequence, int32_t sequence);
    int Mode() const { return mode_; }
    const std::string &Library() const { return library_; }
    int32_t Document() const { return document_; }
    int32_t ItemSequence() const { return item_sequence_; }
    const SerialClaimKey &Key() const { return key_; }
    const std::string &SortType() const { return sort_type_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    /// The form's call back: -1 re-selects the current line, another claim sequence reloads
    /// and selects that claim (line 0 when it is no longer listed).
    void Reload(int32_t claim_sequence);

    void OnSelChange();
    void OnSortTypeChange();
    void OnNew();
    void OnDelete();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// Whether the mode's keys are all there.
    bool Keyed() const;
    /// C0310 of the mode; 0 or the error code (shown).
    int Load();
    /// The reply's lines into the list: the first as the caption line.
    void Fill();
    void ClearView();
    void Select(int line);
    AListBox *List();

    SerialClaimExpand *expand_ = nullptr;
    int mode_ = 0;
    std::string library_;
    int32_t document_ = 0, item_sequence_ = 0, copy_sequence_ = 0, sequence_ = 0;
    std::string shown_library_;  // the library of the last refresh
    std::string sort_type_;
    SerialClaimKey key_{};
};

class SerialClaimExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5070;
    static constexpr int kTabs = 7492, kClaimText = 6912, kClaimDate = 6913, kReplyText = 6914, kReplyDate = 6917,
                         kEda = 6915, kFormat = 6918, kFormatLabel = 6919, kUpdate = 6916, kCancel = 2;
    static constexpr int kTextWidth = 200, kFormatWidth = 2;

    SerialClaimExpand();

    void SetListView(SerialClaimList *list) { list_ = list; }
    SerialClaimList *ListView() const { return list_; }
    /// 0 cleared, 1 a claim shown, 2 a new claim.
    int Mode() const { return mode_; }
    const SerialClaimKey &Key() const { return key_; }

    /// C0317 "GET" of the claim; true when shown.
    bool ShowClaim(int32_t document, int32_t item_sequence, int32_t claim_sequence);
    /// A new claim of the list's item: today, format "01".
    bool StartNew();
    void Clear();

    void OnUpdate();
    void OnCancelEdit();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The library of the list (the context's without a list).
    std::string Library() const;
    void SetExpandTexts();
    void ShowFormat(bool on);
    std::string Value(int id);

    SerialClaimList *list_ = nullptr;
    int mode_ = 0;
    SerialClaimKey key_{};
};

/// The claims of one item in a form dialog: the list in the upper row (half the height), the
/// form below; the list's Cancel closes the dialog.
class SerialClaimDlg : public ABaseFormDlg {
public:
    SerialClaimDlg(UiWindow *parent, const std::string &library, int32_t document, int32_t item_sequence);
    ~SerialClaimDlg() override;
    SerialClaimList *ListView() const { return list_.get(); }
    SerialClaimExpand *FormView() const { return form_.get(); }

protected:
    /// False (the dialog does not open) when a view cannot be made.
    bool OnInitDialog() override;

private:
    std::string library_;
    int32_t document_, item_sequence_;
    std::unique_ptr<SerialClaimList> list_;
    std::unique_ptr<SerialClaimExpand> form_;
};
