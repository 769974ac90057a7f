// The modes of the pattern detail panes, the state each mode gives the pane's tabs and Update
// buttons, and which send an Update makes in a mode.
#pragma once

#include <array>
#include <string>

#include "apps/purveyor/serials/pattern_records.h"

constexpr const char *kPatternUpdateCaptions = "UPDATE-CAPT";
constexpr const char *kPatternUpdateLevel = "UPDATE-LVLX";
constexpr const char *kPatternNewCaptions = "NEW-CAPT";
constexpr const char *kPatternNewLevel = "NEW-LVLX";
constexpr const char *kPatternDuplicateCaptions = "DUPLICATE-CAPT";
constexpr const char *kPatternDuplicateLevel = "DUPLICATE-LVLX";

/// The alternative texts of the Update buttons.
enum class UpdateCaption { Keep, Update, Add };

/// What a mode does to the pane: the five tabs on or off (an off tab is disabled and cannot
/// be chosen), the captions and level Update buttons' texts, and whether the copy combo is
/// enabled for a new level (else it keeps the form's state).
struct PatternModeState {
    std::array<bool, 5> tabs{};
    UpdateCaption captionsUpdate = UpdateCaption::Keep;
    UpdateCaption levelUpdate = UpdateCaption::Keep;
    bool enableCopy = false;
};
/// The state of a mode; an unknown mode is treated as the empty one.
PatternModeState PatternModeStateOf(const std::string &mode);

bool IsLevelMode(const std::string &mode);
bool IsCaptionsMode(const std::string &mode);
/// A new or duplicate mode, during which the list pane is disabled.
bool IsAddingMode(const std::string &mode);

/// The sends of an Update.
enum class PatternSend { None, Get, Replace, New, Move };
/// The captions Update: REPLACE in the update modes, NEW (number 999999) in the new and
/// duplicate captions modes, none in the others.
PatternSend CaptionsSendOf(const std::string &mode);
/// The level Update: in "UPDATE-LVLX" MOVE when the key differs from the copy kept when the
/// level was loaded, else REPLACE; NEW in the new and duplicate level modes. A pane that never
/// moves a level (the subscription's) passes canMove false.
PatternSend LevelSendOf(const std::string &mode, const LevelKey &key, const LevelKey &kept,
                        bool canMove = true);
