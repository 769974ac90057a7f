// The pattern panes' keys, pages and control tables.
#include "apps/purveyor/serials/pattern_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/shared/key_parsers.h"

namespace {

// Copies at most width characters of text into a field of width + 1 bytes.
template <size_t N>
void Put(char (&field)[N], const std::string &text, size_t width) {
    // The third bound leaves room for the terminator even if the array is shorter than width + 1.
    const size_t n = std::min({text.size(), width, N - 1});
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The fields of the captions record by level, a to h (level a has no subfield of its own).
struct EnumerationFields {
    // The pointers lead into the message passed to Enumeration and own nothing, so writing through
    // them changes the record itself.
    char *caption;
    char *units;
    char *continuity;
};

// Index 0 is level a. Its units and continuity point at spare fields, which lets the callers loop
// over all eight levels alike.
std::array<EnumerationFields, kEnumerationLevels> Enumeration(C0342Message &m) {
    return {{{m.f853_a, m.spare_23, m.spare_24},
             {m.f853_b, m.f853_u_1, m.f853_v_1},
             {m.f853_c, m.f853_u_2, m.f853_v_2},
             {m.f853_d, m.f853_u_3, m.f853_v_3},
             {m.f853_e, m.f853_u_4, m.f853_v_4},
             {m.f853_f, m.f853_u_5, m.f853_v_5},
             {m.f853_g, m.f853_u_6, m.f853_v_6},
             {m.f853_h, m.f853_u_7, m.f853_v_7}}};
}

std::array<char *, kChronologyLevels> Chronology(C0342Message &m) {
    return {m.f853_i, m.f853_j, m.f853_k, m.f853_l, m.f853_m};
}

// The order a to m is what the page's values rely on: indexes 0 to 7 are the enumeration, 8 to 12
// the chronology.
std::array<char *, kEnumerationLevels + kChronologyLevels> Values(C0338Message &m) {
    return {m.f863_a, m.f863_b, m.f863_c, m.f863_d, m.f863_e, m.f863_f, m.f863_g,
            m.f863_h, m.f863_i, m.f863_j, m.f863_k, m.f863_l, m.f863_m};
}

// Unlike Put, this sees a bare pointer and cannot check the field's size. The caller's width must
// leave one byte for the terminator.
void PutText(char *field, const std::string &text, size_t width) {
    const size_t n = std::min(text.size(), width);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// One character of a code, or empty.
std::string FirstCharacter(const std::string &code) { return code.substr(0, 1); }

// The read stops at width, so a field filled to its end without a terminator is not overrun.
// Leading spaces stay, trailing ones go.
std::string Trimmed(const char *text, size_t width) {
    std::string s(text, strnlen(text, width));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

// The parsed key's names differ from the ones used here: record_number is the title's document
// number, while doc_number is the captions number and sequence the count.
CaptionsKey CaptionsKey::Parse(const char *key) {
    PatternKey k;
    ParseCaptionsKey(&k, key);
    CaptionsKey out;
    out.library = k.prefix;
    out.docNumber = k.record_number;
    out.code = k.tag;
    out.flag = k.mark;
    out.number = k.doc_number;
    out.count = k.sequence;
    return out;
}

// As with the captions key, record_number gives the title. Here doc_number gives the level's
// sequence, and the parsed sequence gives the copy.
LevelKey LevelKey::Parse(const char *key) {
    PatternSubKey k;
    ParseLevelKey(&k, key);
    LevelKey out;
    out.library = k.prefix;
    out.docNumber = k.record_number;
    out.code = k.tag;
    out.captionsCode = k.tag_2;
    out.levelFlag = k.mark;
    out.sequence = k.doc_number;
    out.copy = k.sequence;
    return out;
}

// The number is padded with zeros, so 1234 becomes "000001234".
std::string PatternCopySource(int32_t docNumber) {
    char text[16];
    std::snprintf(text, sizeof text, "%09ld", static_cast<long>(docNumber));
    return text;
}

// The codes are found by place, so a blank code still occupies its character. "ab0102" splits into
// "a", "b" and "0102"; "a 01" has an empty chronology code and the values "01".
Regularity Regularity::Split(const std::string &stored) {
    Regularity r;
    std::string s = stored;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    if (!s.empty() && s[0] != ' ')
        r.publication = s.substr(0, 1);
    if (s.size() > 1 && s[1] != ' ')
        r.chronology = s.substr(1, 1);
    if (s.size() > 2)
        r.values = s.substr(2, kRegularityValuesWidth);
    return r;
}

// An empty code is written as a space to hold its place: "a", no chronology and "01" give "a 01".
// Without it the values would be read back as a code. Trailing spaces are then cut, so an empty
// regularity gives an empty text.
std::string Regularity::Join() const {
    std::string s;
    s += publication.empty() ? ' ' : publication[0];
    s += chronology.empty() ? ' ' : chronology[0];
    s += values.substr(0, kRegularityValuesWidth);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The two regularity codes come from the record's option fields and the values from f853_y, so no
// splitting is needed here. A code stored as a space becomes an empty text.
CaptionsPage CaptionsPageOf(RequestC0342Record &record) {
    C0342Message &m = record.Msg();
    CaptionsPage page;
    const auto levels = Enumeration(m);
    for (int i = 0; i < kEnumerationLevels; ++i) {
        page.captions[i] = Trimmed(levels[i].caption, kCaptionWidth);
        page.units[i] = Trimmed(levels[i].units, kUnitsWidth);
        page.continuity[i] = Trimmed(levels[i].continuity, 1);
    }
    const auto chronology = Chronology(m);
    for (int i = 0; i < kChronologyLevels; ++i)
        page.chronology[i] = Trimmed(chronology[i], kCaptionWidth);
    page.frequency = Trimmed(m.f853_w, kFrequencyWidth);
    page.calendarChange = Trimmed(m.f853_x, kCalendarChangeWidth);
    page.regularity.publication = Trimmed(record.option_1, 1);
    page.regularity.chronology = Trimmed(record.option_2, 1);
    page.regularity.values = Trimmed(m.f853_y, kRegularityValuesWidth);
    return page;
}

void ReadCaptionsPage(const CaptionsPage &page, RequestC0342Record &record) {
    C0342Message &m = record.Msg();
    const auto levels = Enumeration(m);
    for (int i = 0; i < kEnumerationLevels; ++i) {
        PutText(levels[i].caption, page.captions[i], kCaptionWidth);
        if (i == 0)
            continue;  // level a's units and continuity: shown only
        PutText(levels[i].units, page.units[i], kUnitsWidth);
        // The field holds one character, so only the code's first one is passed on.
        PutText(levels[i].continuity, FirstCharacter(page.continuity[i]), 1);
    }
    const auto chronology = Chronology(m);
    for (int i = 0; i < kChronologyLevels; ++i)
        PutText(chronology[i], page.chronology[i], kCaptionWidth);
    Put(m.f853_w, page.frequency, kFrequencyWidth);
    Put(m.f853_x, page.calendarChange, kCalendarChangeWidth);
    Put(record.option_1, FirstCharacter(page.regularity.publication), 1);
    Put(record.option_2, FirstCharacter(page.regularity.chronology), 1);
    Put(m.f853_y, page.regularity.values, kRegularityValuesWidth);
}

LevelPage LevelPageOf(RequestC0338Record &record) {
    LevelPage page;
    const auto values = Values(record.Msg());
    for (size_t i = 0; i < values.size(); ++i)
        page.values[i] = Trimmed(values[i], kCaptionWidth);
    page.startDate = record.subfield_3;
    return page;
}

// Values are cut at the caption width, and the shorter ones overwrite what the record held before.
void ReadLevelPage(const LevelPage &page, RequestC0338Record &record) {
    const auto values = Values(record.Msg());
    for (size_t i = 0; i < values.size(); ++i)
        PutText(values[i], page.values[i], kCaptionWidth);
    // The test is of range alone: 20240131 is kept, while a negative number or 100000101 becomes
    // 0, which stands for no date.
    record.subfield_3 = page.startDate > 0 && page.startDate <= 99991231 ? page.startDate : 0;
}

// The values are matched to PatternPaneIds by position, so a field added to or moved in the struct
// must be added or moved in both tables.
const PatternPaneIds kTitlePatternPane = {
    5111, 6924, 6925, 7181, 7519, 7517,
    {7188, 7192, 7194, 7196, 7198, 7200, 7202, 7204},
    {7215, 7219, 7220, 7221, 7222, 7223, 7226, 7227},
    {7296, 7297, 7298, 7299, 7300, 7301, 7302, 7303},
    {7190, 7210, 7209, 7208, 7206},
    7304, 7305, 7230, 7213, 7175, 7163,
    {7155, 7156, 7157, 7158, 7159, 7160, 7161, 7162, 7173, 7172, 7171, 7170, 7169},
    7179, 7182, 7514, 7354, 7355,
};

// The same number can mean different controls in the two panes: 7304 is level a's units here but
// the publication code in the title's pane. An id is therefore looked up together with its table.
const PatternPaneIds kSubscriptionPatternPane = {
    5143, 7133, 7134, 7222, 7292, 7294,
    {7266, 7270, 7274, 7278, 7282, 7284, 7286, 7290},
    {7304, 7305, 7306, 7307, 7308, 7309, 7310, 7311},
    {7312, 7313, 7314, 7315, 7316, 7317, 7318, 7319},
    {7268, 7272, 7276, 7280, 7288},
    7328, 7327, 7323, 7259, 0, 7244,
    {7236, 7237, 7238, 7239, 7240, 7241, 7242, 7243, 7248, 7250, 7252, 7254, 7256},
    7223, 7258, 7257, 7356, 7357,
};

namespace {

// The array must hold exactly what is added: 2 single fields, 8 times 3 for enumeration, 5 for
// chronology, 3 for regularity, copy and start date, and 13 values make 49. The add helper does
// not check the bound, so another control needs a larger size here and in PatternControls.
std::array<PatternControl, 49> MakeControls(const PatternPaneIds &ids) {
    std::array<PatternControl, 49> c{};
    size_t n = 0;
    auto add = [&](int id, int tab, int position, size_t width, bool readOnly = false) {
        c[n++] = {id, tab, position, width, readOnly};
    };
    add(ids.frequency, kPatternCaptionsTab, 3, kFrequencyWidth);
    add(ids.calendarChange, kPatternCaptionsTab, 4, kCalendarChangeWidth);
    // Level a is at 10 and level b at 12, so the captions cannot be numbered by adding the index
    // as the units (20 to 27) and continuity (30 to 37) are.
    const int captionPositions[kEnumerationLevels] = {10, 12, 13, 14, 15, 16, 17, 18};
    for (int i = 0; i < kEnumerationLevels; ++i) {
        add(ids.captions[i], kPatternCaptionsTab, captionPositions[i], kCaptionWidth);
        add(ids.units[i], kPatternCaptionsTab, 20 + i, kUnitsWidth, i == 0);
        add(ids.continuity[i], kPatternCaptionsTab, 30 + i, 1, i == 0);
    }
    for (int i = 0; i < kChronologyLevels; ++i)
        add(ids.chronology[i], kPatternCaptionsTab, 40 + i, kCaptionWidth);
    add(ids.regularityPublication, kPatternCaptionsTab, 46, 1);
    add(ids.regularityChronology, kPatternCaptionsTab, 47, 1);
    add(ids.regularityValues, kPatternCaptionsTab, 48, kRegularityValuesWidth);
    add(ids.copy, kPatternLevelTab, 72, 5);
    add(ids.startDate, kPatternLevelTab, 70, 8);
    // The offset jumps between the groups: index 7 (level h) gives 50 + 7 = 57, and index 8 (level
    // i) gives 52 + 8 = 60.
    for (int i = 0; i < kEnumerationLevels + kChronologyLevels; ++i)
        add(ids.values[i], kPatternLevelTab, i < kEnumerationLevels ? 50 + i : 52 + i,
            kCaptionWidth);
    return c;
}

} // namespace

std::array<PatternControl, 49> PatternControls(const PatternPaneIds &ids) {
    return MakeControls(ids);
}

// An entry with id 0 is passed over, so position 72 on the subscription pane gives the default
// result rather than an entry on the level tab without a control.
PatternControl PatternControlAt(const PatternPaneIds &ids, int position) {
    for (const PatternControl &c : PatternControls(ids))
        if (c.position == position && c.id != 0)
            return c;
    return {};
}
