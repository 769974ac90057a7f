// The publication pattern as the pattern panes see it: the line keys of the captions and level
// lists, the captions and level pages' values and their exchange with the C0342 and C0338
// records, the code tables behind the pages' controls and the control ids of the two detail
// panes, by which a rejected field (reply 20) is found with its tab.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/requests/serials/pattern_requests.h"

/// The key of a captions line: library 5, title 9, code 5, flag 1, number 9, count 4.
struct CaptionsKey {
    std::string library, code, flag;
    int32_t docNumber = 0, number = 0, count = 0;
    /// A null key (no line selected) gives empty texts and zero numbers.
    static CaptionsKey Parse(const char *key);
    bool operator==(const CaptionsKey &) const = default;
};

/// The key of a level line: library 5, title 9, code 5, captions code 5, level flag 1,
/// sequence 9, copy 5.
struct LevelKey {
    std::string library, code, captionsCode, levelFlag;
    int32_t docNumber = 0, sequence = 0, copy = 0;
    static LevelKey Parse(const char *key);
    bool operator==(const LevelKey &) const = default;
};

/// The code tables of the pages' selections.
constexpr const char *kPatternFrequencyTable = "SERIAL-PATTERN-FREQ";
constexpr const char *kPatternContinuityTable = "SERIAL-PATTERN-CONT";
constexpr const char *kPatternRegularityModeTable = "SERIAL-PTRN-REG-MODE";
constexpr const char *kPatternRegularityTypeTable = "SERIAL-PTRN-REG-TYPE";
constexpr const char *kPatternCopyTable = "SERIAL-PATTERN-COPY";
/// The source of the copy table: the title's document number as nine digits.
std::string PatternCopySource(int32_t docNumber);

constexpr int kEnumerationLevels = 8;
constexpr int kChronologyLevels = 5;
constexpr size_t kCaptionWidth = 100;
constexpr size_t kUnitsWidth = 10;
constexpr size_t kFrequencyWidth = 10;
constexpr size_t kCalendarChangeWidth = 100;
/// Server keeps $y as one text of 1000 characters, the two codes first, so the values take
/// at most 998.
constexpr size_t kRegularityValuesWidth = 998;
/// The number NEW of captions sends.
constexpr int32_t kNewCaptionsNumber = 999999;

/// The regularity $y as Server stores it: publication code, chronology code, then the values.
struct Regularity {
    std::string publication, chronology, values;
    static Regularity Split(const std::string &stored);
    std::string Join() const;
};

/// What the captions page shows. The units and continuity of level a are shown only: Server
/// keeps nothing of them, so the page never sends what was typed there.
struct CaptionsPage {
    std::array<std::string, kEnumerationLevels> captions, units, continuity;
    std::array<std::string, kChronologyLevels> chronology;
    std::string frequency, calendarChange;
    Regularity regularity;
};
/// The record's captions, units, continuity, frequency, calendar change and regularity.
CaptionsPage CaptionsPageOf(RequestC0342Record &record);
/// The page into the record, each text cut at its width; level a's units and continuity keep
/// what the record holds.
void ReadCaptionsPage(const CaptionsPage &page, RequestC0342Record &record);

/// What the level page shows: the values of levels a to m and the start date (yyyymmdd, 0 for
/// none).
struct LevelPage {
    std::array<std::string, kEnumerationLevels + kChronologyLevels> values;
    int32_t startDate = 0;
};
LevelPage LevelPageOf(RequestC0338Record &record);
void ReadLevelPage(const LevelPage &page, RequestC0338Record &record);

/// The tabs of a detail pane.
enum PatternTab : int {
    kPatternTitleInfoTab = 0,
    kPatternInfoTab = 1,
    kPatternCaptionsTab = 2,
    kPatternLevelTab = 3,
    kPatternPreviewTab = 4,
};

/// The control ids of a detail pane (resource 5111 of a title, 5143 of a subscription).
struct PatternPaneIds {
    int resource, tabs, titleBrowser, patternBrowser;
    int frequency, calendarChange;
    std::array<int, kEnumerationLevels> captions, units, continuity;
    std::array<int, kChronologyLevels> chronology;
    int regularityPublication, regularityChronology, regularityValues;
    int captionsUpdate;
    int copy;  // 0: the pane has no copy combo
    int startDate;
    std::array<int, kEnumerationLevels + kChronologyLevels> values;
    int levelUpdate, previewList, open, captionsTemplate, levelTemplate;
};
extern const PatternPaneIds kTitlePatternPane;
extern const PatternPaneIds kSubscriptionPatternPane;

/// A control of a page with the server's position of its field.
struct PatternControl {
    int id = 0;
    int tab = -1;
    int position = 0;
    size_t width = 0;
    bool readOnly = false;
};
/// The controls of the captions and level pages, each under its position (11 is not used;
/// a pane without a copy combo has id 0 at 72).
std::array<PatternControl, 49> PatternControls(const PatternPaneIds &ids);
/// The control registered under a rejected field's position; id 0 and tab -1 when none is
/// (the subscription pane has no copy combo, so 72 has none there).
PatternControl PatternControlAt(const PatternPaneIds &ids, int position);
