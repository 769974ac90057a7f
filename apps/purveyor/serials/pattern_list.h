// The pattern list above the pattern detail pane: a title's captions (C0319) and its
// enumeration and chronology levels (C0329) in two tabs. A selection is shown in the detail
// pane; the list starts new and duplicated levels there, deletes levels (C0338), opens the
// title in the cataloguing client and reloads itself when the detail pane has saved.
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/serials/pattern_list_expand.h"
#include "client/frame/form_view.h"

class PatternList : public ABaseFormView, public PatternListLink {
public:
    static constexpr int kTemplate = 5110;
    static constexpr int kTabs = 7132, kCaptions = 7131, kCaptionsEditDoc = 7137, kCaptionsRefresh = 7138,
                         kLevels = 6920, kDelete = 6923, kAdd = 6921, kDuplicate = 6922, kLevelsEditDoc = 6924,
                         kLevelsRefresh = 6925, kAddCaptions = 7135, kDuplicateCaptions = 7136;
    static constexpr int kCaptionsTab = 0, kLevelsTab = 1;

    PatternList();

    void SetExpandView(PatternListExpand *expand) { expand_ = expand; }
    PatternListExpand *ExpandView() const { return expand_; }

    void Refresh() override;
    void Clear();
    void ReloadLevels(const std::string &library, int32_t docNumber, const std::string &levelFlag, int32_t sequence,
                      int32_t copy, int cancel) override;
    void ReloadCaptions(const std::string &library, int32_t docNumber, const std::string &code, int32_t number,
                        int cancel) override;
    void SetCurrentLevel(const LevelKey &key) override { levelKey_ = key; }

    void OnCaptionsSelChange();
    void OnLevelSelChange();
    virtual void OnAddLevel();
    void OnDuplicateLevel();
    void OnDeleteLevel();
    void OnEditLevelDocument();
    void OnEditCaptionsDocument();
    void OnRefreshLevels();
    void OnRefreshCaptions();
    void OnAddCaptions();
    void OnDuplicateCaptions();
    int OnShowScreen(int tab);

    int ShownTab() const { return tab_; }
    const CaptionsKey &CurrentCaptionsKey() const { return captionsKey_; }
    const LevelKey &CurrentLevelKey() const { return levelKey_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// The subscription's list: its form key.
    explicit PatternList(const std::string &formKey);
    bool OnCommand(int id, int code) override;
    /// Refresh loads only with this context (the library and the title).
    virtual bool HasContext() const;
    /// The lists' requests set for the title (or the subscription).
    virtual void SetSources();
    /// The copy of a levels position key.
    virtual int32_t PositionCopy(int32_t copy) const { return copy; }
    /// The list's first page, positioned on the key when one is given; 0 or the failure's
    /// status (shown).
    int LoadCaptions(const CaptionsKey *position);
    int LoadLevels(const LevelKey *position);
    void ShowCaptions();
    void ShowLevels();
    virtual void UpdateLevelButtons();

    /// The kind of the title's new level (C0322): "DOC", "Z12", or empty when Server refuses.
    std::string LevelKind();
    /// The record that is to hold a new level or captions; false when none was chosen.
    virtual bool ChooseLink(bool check, std::string *library, int32_t *docNumber);
    /// The "ADM"/"HOL" questions before a level of the chosen library; false when refused.
    bool ConfirmLibrary(const std::string &kind, const std::string &chosenLibrary);
    void EnterEdit(int answer);
    void Focus(int list);

    PatternListExpand *expand_ = nullptr;

private:
    int tab_ = 0;
    CaptionsKey captionsKey_;
    LevelKey levelKey_;
};
