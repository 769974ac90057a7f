// The detail panes' seven modes: tabs, Update texts and copy combo, and the send an Update
// makes in each.
#include <gtest/gtest.h>

#include "apps/purveyor/serials/pattern_modes.h"

TEST(PatternModes, EachModeSetsTabsButtonsAndCopy) {
    using U = UpdateCaption;
    struct Row {
        const char *mode;
        // The five flags stand in tab order: the adding level modes leave just index 3 on, the
        // adding captions modes just index 2. UPDATE-CAPT keeps indexes 0 to 2.
        std::array<bool, 5> tabs;
        U captions, level;
        bool copy;
    } rows[] = {
        {"", {true, true, true, true, true}, U::Update, U::Update, false},
        {"UPDATE-LVLX", {true, true, true, true, true}, U::Keep, U::Update, false},
        {"NEW-LVLX", {false, false, false, true, false}, U::Keep, U::Add, true},
        {"DUPLICATE-LVLX", {false, false, false, true, false}, U::Keep, U::Add, true},
        {"UPDATE-CAPT", {true, true, true, false, false}, U::Update, U::Keep, false},
        {"NEW-CAPT", {false, false, true, false, false}, U::Add, U::Keep, false},
        {"DUPLICATE-CAPT", {false, false, true, false, false}, U::Add, U::Keep, false},
    };
    for (const Row &r : rows) {
        PatternModeState s = PatternModeStateOf(r.mode);
        EXPECT_EQ(s.tabs, r.tabs) << "'" << r.mode << "'";
        EXPECT_EQ(s.captionsUpdate, r.captions) << "'" << r.mode << "'";
        EXPECT_EQ(s.levelUpdate, r.level) << "'" << r.mode << "'";
        EXPECT_EQ(s.enableCopy, r.copy) << "'" << r.mode << "'";
        // A mode adds when it is not empty and lacks the text UPDATE, so NEW-LVLX and
        // DUPLICATE-CAPT count while UPDATE-LVLX does not. The empty mode needs its own test, as
        // it lacks UPDATE too.
        EXPECT_EQ(IsAddingMode(r.mode), std::string(r.mode).find("UPDATE") == std::string::npos &&
                                            *r.mode != '\0');
    }
}

TEST(PatternModes, UpdateSendsByModeAndKeptKey) {
    // The adjacent literals join into one fixed-width key; its last five characters give copy 2.
    LevelKey kept = LevelKey::Parse("L-SER" "000004711" "LVLX " "CAPT " "A" "000000009" "00002");
    LevelKey same = kept;
    LevelKey otherCopy = kept;
    // Changing the copy from 2 to 3 is enough to turn Replace into Move in UPDATE-LVLX, since the
    // send depends on comparing the present key with the kept one.
    otherCopy.copy = 3;
    EXPECT_EQ(LevelSendOf("UPDATE-LVLX", same, kept), PatternSend::Replace);
    EXPECT_EQ(LevelSendOf("UPDATE-LVLX", otherCopy, kept), PatternSend::Move);
    EXPECT_EQ(LevelSendOf("UPDATE-LVLX", otherCopy, kept, false), PatternSend::Replace)
        << "the subscription pane never moves a level";
    EXPECT_EQ(LevelSendOf("NEW-LVLX", otherCopy, kept), PatternSend::New);
    EXPECT_EQ(LevelSendOf("DUPLICATE-LVLX", same, kept), PatternSend::New);
    EXPECT_EQ(LevelSendOf("UPDATE-CAPT", same, kept), PatternSend::None);
    EXPECT_EQ(CaptionsSendOf("UPDATE-CAPT"), PatternSend::Replace);
    // UPDATE-LVLX still sends captions as Replace, although its captions button is expected as
    // Keep above: button text and send are decided separately.
    EXPECT_EQ(CaptionsSendOf("UPDATE-LVLX"), PatternSend::Replace);
    EXPECT_EQ(CaptionsSendOf("NEW-CAPT"), PatternSend::New);
    EXPECT_EQ(CaptionsSendOf("DUPLICATE-CAPT"), PatternSend::New);
    EXPECT_EQ(CaptionsSendOf(""), PatternSend::None);
    EXPECT_EQ(CaptionsSendOf("NEW-LVLX"), PatternSend::None);
}
