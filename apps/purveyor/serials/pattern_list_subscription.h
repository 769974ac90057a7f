// The pattern panes of one subscription: the title's captions and the one level of the
// subscription's copy (sub-function "SUBSC"). They are the title's panes with the subscription's
// copy sequence for the level, at most one level, no copy combo and no move.
#pragma once

#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/pattern_list_expand.h"

class PatternListSubscriptionExpand : public PatternListExpand {
public:
    PatternListSubscriptionExpand();

protected:
    bool CanMove() const override { return false; }
    /// The level is loaded, previewed and made with the subscription's copy sequence.
    int32_t LevelCopy(const LevelKey &key) const override;
    std::string LevelTemplateLibrary() const override { return ModeLibrary(); }
};

class PatternListSubscription : public PatternList {
public:
    PatternListSubscription();

protected:
    /// The library, the title, the copy sequence and the sequence all set.
    bool HasContext() const override;
    void SetSources() override;
    int32_t PositionCopy(int32_t copy) const override;
    /// Duplicate never; Add only without a selected level: a subscription has at most one.
    void UpdateLevelButtons() override;
    /// No kind and no library questions; the link asked for the subscription.
    void OnAddLevel() override;
    bool ChooseLink(bool check, std::string *library, int32_t *docNumber) override;
};
