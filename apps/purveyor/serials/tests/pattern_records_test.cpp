// The pattern panes' line keys, the captions and level pages against their records, and the
// control of a rejected field's position.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "apps/purveyor/serials/pattern_records.h"

// The fields have no separators, so a wrong width shifts whatever follows. A captions key is
// 5+9+5+1+9+4 = 33 characters and a level key 5+9+5+5+1+9+5 = 39; codes such as "CAPT " lose their
// padding blank.
TEST(PatternRecords, LineKeysReadTheirFixedFields) {
    CaptionsKey c = CaptionsKey::Parse("L-SER" "000004711" "CAPT " "Y" "000000012" "0003");
    EXPECT_EQ(c.library, "L-SER");
    EXPECT_EQ(c.docNumber, 4711);
    EXPECT_EQ(c.code, "CAPT");
    EXPECT_EQ(c.flag, "Y");
    EXPECT_EQ(c.number, 12);
    EXPECT_EQ(c.count, 3);
    LevelKey l = LevelKey::Parse("L-SER" "000004711" "LVLX " "CAPT " "A" "000000009" "00002");
    EXPECT_EQ(l.library, "L-SER");
    EXPECT_EQ(l.docNumber, 4711);
    EXPECT_EQ(l.code, "LVLX");
    EXPECT_EQ(l.captionsCode, "CAPT");
    EXPECT_EQ(l.levelFlag, "A");
    EXPECT_EQ(l.sequence, 9);
    EXPECT_EQ(l.copy, 2);
    // No line selected, or a key too short for its later fields.
    EXPECT_EQ(CaptionsKey::Parse(nullptr), CaptionsKey{});
    EXPECT_EQ(LevelKey::Parse(nullptr), LevelKey{});
    // These 14 characters end right after the document number, so the later texts stay empty and
    // the later numbers 0.
    LevelKey shortKey = LevelKey::Parse("L-SER000004711");
    EXPECT_EQ(shortKey.docNumber, 4711);
    EXPECT_TRUE(shortKey.code.empty());
    EXPECT_EQ(shortKey.copy, 0);
    // The number is padded with zeros to nine digits, the width it has inside the line keys.
    EXPECT_EQ(PatternCopySource(4711), "000004711");
}

TEST(PatternRecords, BodiesAfterTheHeader) {
    RequestC0342Record captions;
    RequestC0338Record level;
    // Subtracting the 2255 characters of the header leaves the body, so the whole records are 6884
    // and 5608 long. A changed field width shows up here before it shifts the offsets used in the
    // tests below.
    EXPECT_EQ(captions.Size() - 2255, 4629);
    EXPECT_EQ(level.Size() - 2255, 3353);
    ASSERT_EQ(captions.Pack(), 0);
    ASSERT_EQ(level.Pack(), 0);
    EXPECT_EQ(std::string(captions.Wire(), 5).substr(0, 5), "C0342");
}

// Server's stored $y "pm" and a list of months shows p, m and the list, and the page read back
// unchanged sends the same stored text.
TEST(PatternRecords, RegularityIsSplitAndJoinedBack) {
    // The first character is the publication code, the second the chronology code, and the values
    // start at the third.
    const std::string stored = "pm01,02,03,04,05,06,07,08,09,10,11,12";
    Regularity r = Regularity::Split(stored);
    EXPECT_EQ(r.publication, "p");
    EXPECT_EQ(r.chronology, "m");
    EXPECT_EQ(r.values, "01,02,03,04,05,06,07,08,09,10,11,12");
    EXPECT_EQ(r.Join(), stored);
    // A leading blank holds the place of a missing first code, so " m01" must come back unchanged;
    // without it m would move into the publication code. Trailing blanks carry nothing, and "pm  "
    // comes back as "pm".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"p", "p"}, {" m01", " m01"}, {"pm", "pm"}, {"pm  ", "pm"}};
    for (const auto &[in, back] : cases)
        EXPECT_EQ(Regularity::Split(in).Join(), back) << "'" << in << "'";
    // Values beyond 998 characters would be cut by Server: the page never takes them.
    const std::string longValues(1200, 'v');
    EXPECT_EQ(Regularity::Split("pm" + longValues).values.size(), kRegularityValuesWidth);
    // Here the long values are set directly, past the cut in Split, so Join has to limit them
    // itself: 2 codes and 998 values make 1000.
    const Regularity full{"p", "m", longValues};
    EXPECT_EQ(full.Join().size(), 1000u);

    // Through the record as the reply leaves it: the codes at 5882 and 5883, the values after.
    RequestC0342Record record;
    // The text is written straight into the wire buffer and unpacked, which checks the offsets as
    // well as the splitting.
    std::memcpy(record.Wire() + 5882, stored.data(), stored.size());
    ASSERT_EQ(record.Unpack(), 0);
    CaptionsPage page = CaptionsPageOf(record);
    EXPECT_EQ(page.regularity.publication, "p");
    EXPECT_EQ(page.regularity.chronology, "m");
    EXPECT_EQ(page.regularity.values, r.values);
    // A fresh record makes sure that the text found in its wire buffer came through the page and
    // not from the reply.
    RequestC0342Record sent;
    ReadCaptionsPage(page, sent);
    ASSERT_EQ(sent.Pack(), 0);
    EXPECT_EQ(std::string(sent.Wire() + 5882, stored.size()), stored);
    // The unused rest of the field is filled with blanks on the wire.
    EXPECT_EQ(std::string(sent.Wire() + 5882 + stored.size(), 10), std::string(10, ' '));
}

TEST(PatternRecords, CaptionsPageExchangesItsFields) {
    CaptionsPage page;
    // Index 0 is level a: the captions run from "va" to "vh", the units from "2" to "9", and
    // continuity alternates from "r". Each value therefore tells which level it came from if two
    // are swapped.
    for (int i = 0; i < kEnumerationLevels; ++i) {
        page.captions[i] = std::string("v") + char('a' + i);
        page.units[i] = std::to_string(i + 2);
        page.continuity[i] = i % 2 ? "c" : "r";
    }
    for (int i = 0; i < kChronologyLevels; ++i)
        page.chronology[i] = std::string("(") + char('i' + i) + ")";
    page.frequency = "m";
    page.calendarChange = std::string(130, 'x');
    // The codes are given two characters and the values 1000, more than the record takes, to show
    // the cuts to 1 and 998.
    page.regularity = {"cm", "dz", std::string(1000, '1')};
    RequestC0342Record record;
    // A marker stands in level a's units before the page is read, so that an overwrite by the
    // page's "2" would be noticed.
    std::strcpy(record.Msg().spare_23, "KEPT");
    ReadCaptionsPage(page, record);
    C0342Message &m = record.Msg();
    EXPECT_STREQ(m.f853_a, "va");
    EXPECT_STREQ(m.f853_h, "vh");
    EXPECT_STREQ(m.f853_u_1, "3") << "level b's units are $u.1";
    EXPECT_STREQ(m.f853_v_7, "c");
    EXPECT_STREQ(m.f853_m, "(m)");
    EXPECT_STREQ(m.f853_w, "m");
    EXPECT_EQ(std::strlen(m.f853_x), 100u);
    EXPECT_STREQ(record.option_1, "c") << "one character of each code";
    EXPECT_STREQ(record.option_2, "d");
    EXPECT_EQ(std::strlen(m.f853_y), kRegularityValuesWidth);
    // Level a's units and continuity are shown only: what the record holds stays.
    EXPECT_STREQ(m.spare_23, "KEPT");
    EXPECT_STREQ(m.spare_24, "");
    // Reading the page back yields level a's kept units instead of the "2" first put in the page,
    // while the other levels make the round trip.
    CaptionsPage shown = CaptionsPageOf(record);
    EXPECT_EQ(shown.units[0], "KEPT");
    EXPECT_EQ(shown.captions, page.captions);
    EXPECT_EQ(shown.chronology, page.chronology);
    EXPECT_EQ(shown.units[7], "9");
    EXPECT_EQ(shown.continuity[6], "r");
    EXPECT_EQ(shown.calendarChange, std::string(100, 'x'));
}

TEST(PatternRecords, LevelPageExchangesItsFields) {
    LevelPage page;
    for (size_t i = 0; i < page.values.size(); ++i)
        page.values[i] = std::to_string(i + 1);
    // Index 12 goes to f863_m and is cut from 150 characters to 100; index 0 goes to f863_a and
    // index 8 to f863_i.
    page.values[12] = std::string(150, 's');
    page.startDate = 20260105;
    RequestC0338Record record;
    ReadLevelPage(page, record);
    EXPECT_STREQ(record.Msg().f863_a, "1");
    EXPECT_STREQ(record.Msg().f863_i, "9");
    EXPECT_EQ(std::strlen(record.Msg().f863_m), 100u);
    ASSERT_EQ(record.Pack(), 0);
    // The start date fills the last eight characters of the 5608 character record.
    EXPECT_EQ(std::string(record.Wire() + 5600, 8), "20260105");
    LevelPage shown = LevelPageOf(record);
    EXPECT_EQ(shown.values[0], "1");
    EXPECT_EQ(shown.values[12], std::string(100, 's'));
    EXPECT_EQ(shown.startDate, 20260105);
    // Zero stands for no date and must reach the wire as eight blanks, not as "00000000". Reusing
    // the record also shows that the earlier date is cleared.
    page.startDate = 0;
    ReadLevelPage(page, record);
    ASSERT_EQ(record.Pack(), 0);
    EXPECT_EQ(std::string(record.Wire() + 5600, 8), std::string(8, ' ')) << "no start date";
}

// A reply 20 names a position; the pane goes to the control registered under it, on its tab.
TEST(PatternRecords, RejectedPositionFindsItsControlAndTab) {
    // An id of 0 with tab -1 is the answer for a position without a control. The panes have
    // separate tables: position 72 finds 7175 in the title pane and nothing in the subscription
    // pane.
    struct Case {
        const PatternPaneIds *pane;
        int position, id, tab;
    } cases[] = {
        {&kTitlePatternPane, 3, 7519, kPatternCaptionsTab},
        {&kTitlePatternPane, 70, 7163, kPatternLevelTab},
        {&kTitlePatternPane, 72, 7175, kPatternLevelTab},
        {&kTitlePatternPane, 10, 7188, kPatternCaptionsTab},
        {&kTitlePatternPane, 12, 7192, kPatternCaptionsTab},
        {&kTitlePatternPane, 48, 7230, kPatternCaptionsTab},
        {&kTitlePatternPane, 64, 7169, kPatternLevelTab},
        {&kTitlePatternPane, 11, 0, -1},
        {&kTitlePatternPane, 45, 0, -1},
        {&kSubscriptionPatternPane, 3, 7292, kPatternCaptionsTab},
        {&kSubscriptionPatternPane, 70, 7244, kPatternLevelTab},
        {&kSubscriptionPatternPane, 72, 0, -1},
        {&kSubscriptionPatternPane, 37, 7319, kPatternCaptionsTab},
    };
    for (const Case &c : cases) {
        PatternControl found = PatternControlAt(*c.pane, c.position);
        EXPECT_EQ(found.id, c.id) << c.pane->resource << " position " << c.position;
        EXPECT_EQ(found.tab, c.tab) << c.pane->resource << " position " << c.position;
    }
    // Positions 20 and 30 do find a control, but one the user cannot edit; the neighbouring 21 is
    // editable, so the flag belongs to the single entry.
    EXPECT_TRUE(PatternControlAt(kTitlePatternPane, 20).readOnly);
    EXPECT_TRUE(PatternControlAt(kTitlePatternPane, 30).readOnly);
    EXPECT_FALSE(PatternControlAt(kTitlePatternPane, 21).readOnly);
    EXPECT_EQ(PatternControlAt(kTitlePatternPane, 48).width, 998u);
    // A position or id used twice in a pane would make the lookup ambiguous; insert reports a
    // duplicate through its second member. Entries with id 0 are skipped because they have no
    // control and may share that id.
    for (const PatternPaneIds *pane : {&kTitlePatternPane, &kSubscriptionPatternPane}) {
        std::set<int> ids, positions;
        for (const PatternControl &c : PatternControls(*pane)) {
            if (c.id == 0)
                continue;
            EXPECT_TRUE(ids.insert(c.id).second) << pane->resource << " id " << c.id;
            EXPECT_TRUE(positions.insert(c.position).second) << pane->resource << " " << c.position;
        }
    }
}
