// The two choices of the pattern panes: the record that is to hold a new level or new
// captions (C0343), and a pattern template's entry (C0344). Both send their first request
// when made and tell the caller by the out status whether the dialog is to be shown: 0 show
// it, 100 the out fields are filled already (GetPatternLink only), else the failure status,
// already shown on the parent.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class GetPatternLink : public ABaseDialog {
public:
    static constexpr int kTemplate = 5147;
    static constexpr int kList = 7220, kLine = 98;
    static constexpr int kTakenWithoutDialog = 100;

    /// For a title: "CHK-ALL" with the check flag, else "ALL".
    GetPatternLink(UiWindow *parent, const std::string &library, int32_t docNumber, bool check,
                   std::string *outLibrary, int32_t *outDocNumber, int *status);
    /// For a subscription: "CHK-SUBSC" with the check flag, else "SUBSC".
    GetPatternLink(UiWindow *parent, const std::string &library, int32_t docNumber,
                   int32_t copySequence, int32_t sequence, bool check, std::string *outLibrary,
                   int32_t *outDocNumber, int *status);
    /// OK enabled when the list has lines and one is selected.
    void OnSelChange();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    /// One offered record taken (status 100), or the dialog's controls made (status 0).
    void finish(int *status);
    std::string *outLibrary_;
    int32_t *outDocNumber_;
};

/// A dialog's smallest size while the user drags its frame.
struct TrackingSize {
    int width = 0, height = 0;
};

class GetPatternTemplate : public ABaseDialog {
public:
    static constexpr int kTemplate = 5160;
    static constexpr int kTemplates = 7350, kEntries = 7353, kLine = 98;
    static constexpr size_t kTemplateKeyWidth = 200;

    /// kind 0 the captions' templates ("CAPT"), 1 the levels' ("LVLX").
    GetPatternTemplate(UiWindow *parent, const std::string &library, int kind,
                       std::string *outCode, std::string *outText, int *status);
    /// The selected template's entries asked for; OK disabled until an entry is chosen.
    void OnTemplateSelChange();
    void OnEntrySelChange();
    /// Cancel's width plus 100 by three times its height plus 30; 0 by 0 without Cancel.
    TrackingSize MinimumTrackingSize();
    const std::string &TemplateKey() const { return templateKey_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void clearEntries();
    std::string library_;
    int kind_;
    std::string templateKey_, entryCode_, entryText_;
    std::string *outCode_, *outText_;
};
