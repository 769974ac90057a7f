// The pattern detail pane below a pattern list: the title's information (C0169), the
// information of the captions or level (C0336), the captions page (C0342), the level page
// (C0338) and the issues the level predicts (C0324, opened with C0316). One implementation
// serves the title's pane (resource 5111) and the subscription's (5143), their control ids
// given as data (pattern_records.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/purveyor/serials/pattern_modes.h"
#include "apps/purveyor/serials/pattern_records.h"
#include "client/frame/form_view.h"
#include "client/requests/request_base.h"

/// What the detail pane asks of the list pane above it.
class PatternListLink {
public:
    virtual ~PatternListLink() = default;
    virtual void ReloadLevels(const std::string &library, int32_t docNumber, const std::string &levelFlag,
                              int32_t sequence, int32_t copy, int cancel) = 0;
    virtual void ReloadCaptions(const std::string &library, int32_t docNumber, const std::string &code,
                                int32_t number, int cancel) = 0;
    virtual void SetCurrentLevel(const LevelKey &key) = 0;
};

class PatternListExpand : public ABaseFormView {
public:
    static constexpr int kCancel = 2;
    static constexpr int kMaxMode = 20;

    PatternListExpand();

    void SetListView(PatternListLink *list) { list_ = list; }

    // Each answers 1 when the pane entered the mode, 0 when it cleared itself instead.
    int ShowCaptions(const CaptionsKey &key);
    int ShowLevel(const LevelKey &key);
    int NewLevel(const LevelKey &key);
    int DuplicateLevel(const LevelKey &key);
    int NewCaptions(const CaptionsKey &key);
    int DuplicateCaptions(const CaptionsKey &key);
    void Clear();

    void OnUpdateCaptions();
    void OnUpdateLevel();
    void OnCancelEdit();
    void OnOpenIssues();
    void OnCaptionsTemplate();
    void OnLevelTemplate();
    /// 0 for -1, else the Cancel button shown on the pages and synced with their Update; 1.
    int OnShowScreen(int tab);

    const std::string &Mode() const { return mode_; }
    const std::string &ModeLibrary() const { return modeLibrary_; }
    const CaptionsKey &CurrentCaptionsKey() const { return captionsKey_; }
    const LevelKey &CurrentLevelKey() const { return levelKey_; }
    const LevelKey &KeptLevelKey() const { return keptLevelKey_; }
    int InfoFormat() const { return infoFormat_; }
    const PatternPaneIds &Ids() const { return ids_; }

    /// The pages as their controls hold them.
    CaptionsPage CaptionsPageShown();
    LevelPage LevelPageShown();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    /// The subscription's pane: its form key, ids and labels.
    PatternListExpand(const std::string &formKey, const PatternPaneIds &ids, std::vector<int> labels);
    bool OnCommand(int id, int code) override;

    /// The copy of the pattern information request (0 for captions); the subscription's pane
    /// asks with the level's own copy.
    virtual int32_t InfoCopy(const LevelKey &key) const { return key.copy; }
    /// Whether the level Update may move a level to another copy.
    virtual bool CanMove() const { return true; }
    /// The copy a level is loaded and previewed with, and the copy of a new level.
    virtual int32_t LevelCopy(const LevelKey &key) const { return key.copy; }
    /// The library the level template dialog lists.
    virtual std::string LevelTemplateLibrary() const { return levelKey_.library; }

    void FillCaptionsPage();
    void FillLevelPage();
    void EmptyCaptionsPage();
    void EmptyLevelPage();
    void ReloadCopies();

private:
    void SetMode(const std::string &mode, const std::string &library);
    void ShowModeState();
    /// Steps common to the update modes: false (and cleared) without a library or title.
    bool EnterUpdate(int32_t docNumber);
    bool EnterNew(int32_t docNumber);
    void LoadTitleInfo(const std::string &library, int32_t docNumber);
    void LoadPatternInfo(const std::string &library, int32_t docNumber, const std::string &flag,
                         int32_t number, int32_t copy);
    void LoadCaptions();
    bool LoadLevel();
    void LoadPreview();
    void EmptyPreview();
    void ActivateForEdit(int tab);
    /// The outcome of an Update: 20 at its field, other errors shown; true on 0.
    bool Report(const RequestResult &out);
    bool Usable(int id);
    std::string Value(int id);
    void SetValue(int id, const std::string &text);
    std::string SelectedCode(int id);
    void SelectCode(int id, const std::string &code);

    PatternListLink *list_ = nullptr;
    PatternPaneIds ids_;
    std::vector<int> labels_;
    std::string mode_, modeLibrary_;
    CaptionsKey captionsKey_;
    LevelKey levelKey_, keptLevelKey_;
    int infoFormat_ = 999;
};
