// The pattern panes' modes.
#include "apps/purveyor/serials/pattern_modes.h"

// Turns the mode string of a detail pane into the pane's state and into the send that an Update
// makes. PatternModeStateOf starts from a state with all tabs off and both captions kept, and each
// branch switches on what its mode needs. CaptionsSendOf and LevelSendOf choose the request for
// the same strings, so a new mode has to be added to both sides.
PatternModeState PatternModeStateOf(const std::string &mode) {
    PatternModeState s;
    if (mode == kPatternUpdateLevel) {
        s.tabs = {true, true, true, true, true};
        s.levelUpdate = UpdateCaption::Update;
    } else if (mode == kPatternNewLevel || mode == kPatternDuplicateLevel) {
        s.tabs = {false, false, false, true, false};
        s.levelUpdate = UpdateCaption::Add;
        s.enableCopy = true;
    } else if (mode == kPatternUpdateCaptions) {
        s.tabs = {true, true, true, false, false};
        s.captionsUpdate = UpdateCaption::Update;
    } else if (mode == kPatternNewCaptions || mode == kPatternDuplicateCaptions) {
        s.tabs = {false, false, true, false, false};
        s.captionsUpdate = UpdateCaption::Add;
    } else {
        // An empty or unknown mode opens all five tabs, yet both send functions answer None for
        // it.
        s.tabs = {true, true, true, true, true};
        s.captionsUpdate = s.levelUpdate = UpdateCaption::Update;
    }
    return s;
}

bool IsLevelMode(const std::string &mode) {
    return mode == kPatternUpdateLevel || mode == kPatternNewLevel ||
           mode == kPatternDuplicateLevel;
}

bool IsCaptionsMode(const std::string &mode) {
    return mode == kPatternUpdateCaptions || mode == kPatternNewCaptions ||
           mode == kPatternDuplicateCaptions;
}

bool IsAddingMode(const std::string &mode) {
    return mode == kPatternNewLevel || mode == kPatternDuplicateLevel ||
           mode == kPatternNewCaptions || mode == kPatternDuplicateCaptions;
}

// The level update mode replaces captions too, because its captions tab is open as well.
PatternSend CaptionsSendOf(const std::string &mode) {
    if (mode == kPatternUpdateCaptions || mode == kPatternUpdateLevel)
        return PatternSend::Replace;
    if (mode == kPatternNewCaptions || mode == kPatternDuplicateCaptions)
        return PatternSend::New;
    return PatternSend::None;
}

// Equality covers all seven key fields: a level loaded with copy 1 and now keyed copy 2 is a Move,
// or a Replace when canMove is false.
PatternSend LevelSendOf(const std::string &mode, const LevelKey &key, const LevelKey &kept,
                        bool canMove) {
    if (mode == kPatternUpdateLevel)
        return canMove && !(key == kept) ? PatternSend::Move : PatternSend::Replace;
    if (mode == kPatternNewLevel || mode == kPatternDuplicateLevel)
        return PatternSend::New;
    return PatternSend::None;
}
