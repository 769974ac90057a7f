/*
 * Reads, edits and builds the length-prefixed text rows that lists use. The readers reach a
 * segment by walking from offset 4 and adding up lengths, so a damaged length ends the walk there.
 * The segment and key functions return pointers into the caller's line, which must outlive them,
 * whereas the text functions return copies. TabColLine goes the other way: it joins fields added
 * earlier with column rows from a table that all builders share, loaded on first use and again
 * when the language changes.
 */
#include "client/controls/screen_line.h"
#include "client/core/fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/text/fonts.h"

namespace {

constexpr int kHead = 13;

// The decimal value of exactly n characters at s; 0 when one is no digit.
int Number(std::string_view s, size_t at, size_t n) {
    if (at + n > s.size()) return 0;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

struct Segment {
    size_t at = 0;   // offset of the segment in the line
    int length = 0;  // L
    int width = 0;
    int sum = 0;     // widths of the segments before it
};

// Walks to segment index; false when the segments end before it (or at it).
bool Find(std::string_view s, int index, Segment *out) {
    int count = Number(s, 0, 3);
    if (index < 0 || index >= count) return false;
    size_t at = 4;
    int sum = 0;
    for (int i = 0; i <= index; ++i) {
        int length = Number(s, at, 4);
        // A length of at least 13 keeps the walk moving forward and lets callers subtract 7 and
        // then 6 from it without going below zero.
        if (length < kHead || at + size_t(length) > s.size()) return false;
        if (i == index) {
            *out = {at, length, Number(s, at + 4, 3), sum};
            return true;
        }
        // Widths add up in hundredths: with segments of 030 and 050, index 1 gets sum 30 and width
        // 50, which ScreenLineSegment returns as 0.30 to 0.80.
        sum += Number(s, at + 4, 3);
        at += size_t(length);
    }
    return false;
}

std::string Lower(std::string s) {
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct ColumnRow {
    std::string name;  // list name, blanks cut
    char letter = 'L';
    std::string caption;
    int field = 0;
    std::string width, font, colour;
};

struct ColumnTable {
    bool loaded = false;
    std::string language;
    std::vector<ColumnRow> rows;
};

ColumnTable &Table() {
    static ColumnTable table;
    return table;
}

std::string CurrentLanguageCode() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages ? languages->Code() : "ENG";
}

void Load(ColumnTable &t) {
    t.rows.clear();
    std::string path = BuildInstallCommonPath({"tab", Lower(t.language), "tab_col.dat"});
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // every list then has no columns
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 148) line.resize(148);
        line = TrimmedEnd(line, " \t\r\n");
        // The last column read ends at 54 + 3 = 57, so this check keeps the substr calls and the
        // index below in range; trailing blanks were trimmed first and do not count.
        if (line.size() < 57 || line[0] == '!') continue;
        ColumnRow r;
        r.name = TrimmedEnd(line.substr(0, 20), " \t\r\n");
        r.letter = line[21];
        std::string caption = line.substr(23, 20);
        char converted[128] = {};
        if (CodePageToUtf8(0, caption.data(), int(caption.size()), converted, 20) >= 0)
            caption = converted;
        if (caption.size() > 20) caption.resize(20);
        r.caption = TrimmedEnd(caption, " \t\r\n");
        std::string field = line.substr(44, 2);
        r.field = std::atoi(field.c_str());
        r.width = line.substr(47, 3);
        r.font = line.substr(51, 2);
        r.colour = line.substr(54, 3);
        t.rows.push_back(std::move(r));
    }
}

bool SameName(const std::string &a, const std::string &b) {
    return Lower(a) == Lower(b);
}

// Overwrites the "000" put there as a placeholder, because the count is known only once the rows
// are matched; the remainder keeps it at three digits, so the type stays at position 3.
void PutCount(std::string &line, int n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", n % 1000);
    line.replace(0, 3, digits, 3);
}

std::string Length4(size_t n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", int(n % 10000));
    return digits;
}

}  // namespace

int ScreenLineSegmentCount(const char *line) {
    return line ? Number(line, 0, 3) : 0;
}

const char *ScreenLineSegmentWidth(const char *line, int index, int *length, int *width) {
    Segment seg;
    if (!line || !Find(line, index, &seg)) {
        if (length) *length = 0;
        if (width) *width = 0;
        return nullptr;
    }
    // The length and width digits, seven bytes, are skipped: the result begins at the attribute,
    // and length counts attribute plus text.
    if (length) *length = seg.length - 7;
    if (width) *width = seg.width;
    return line + seg.at + 7;
}

const char *ScreenLineSegment(const char *line, int index, int *length, float *start,
                              float *end) {
    Segment seg;
    if (!line || !Find(line, index, &seg)) {
        if (length) *length = 0;
        if (start) *start = 0;
        if (end) *end = 0;
        return nullptr;
    }
    if (length) *length = seg.length - 7;
    if (start) *start = float(seg.sum) / 100.0f;
    if (end) *end = float(seg.sum + seg.width) / 100.0f;
    return line + seg.at + 7;
}

const char *ScreenLineKey(const char *line) {
    if (!line) return "";
    std::string_view s(line);
    int count = Number(s, 0, 3);
    if (s.size() < 4) return line + s.size();
    size_t at = 4;
    for (int i = 0; i < count; ++i) {
        int length = Number(s, at, 4);
        if (length < kHead || at + size_t(length) > s.size()) return line + s.size();
        at += size_t(length);
    }
    return line + at;
}

std::string ScreenLineSegmentText(const char *line, int index) {
    int length = 0;
    const char *a = ScreenLineSegment(line, index, &length, nullptr, nullptr);
    return a ? std::string(a + 6, size_t(length - 6)) : std::string();
}

std::string ScreenLineSegmentAttribute(const char *line, int index) {
    int length = 0;
    const char *a = ScreenLineSegment(line, index, &length, nullptr, nullptr);
    return a ? std::string(a, 6) : std::string();
}

// Only the length digits of the head change; width and attribute are carried over, and the bytes
// after the old segment follow unchanged. A new text of 5 bytes gives 5 + 13 = 18, written "0018";
// the longest text that fits has 9986 bytes.
std::string ScreenLineWithSegmentText(const char *line, int index, const std::string &text) {
    if (!line) return std::string();
    std::string s(line);
    Segment seg;
    if (!Find(s, index, &seg) || text.size() > size_t(9999 - kHead)) return s;
    char length[8];
    std::snprintf(length, sizeof length, "%04d", int(text.size()) + kHead);
    std::string head = s.substr(seg.at, size_t(kHead));
    head.replace(0, 4, length);
    return s.substr(0, seg.at) + head + text + s.substr(seg.at + size_t(seg.length));
}

std::string ScreenLineWithShownDate(const char *line, int index) {
    std::string text = ScreenLineSegmentText(line, index);
    // Without a break find gives npos, which min turns into the text's size, so end is 8 both for
    // "20240315" and for "20240315##x".
    const size_t end = std::min(text.find("##"), text.size());
    if (end != 8) return line ? std::string(line) : std::string();
    // The digits are checked before stoi, which throws on text that is no number. A null line has
    // an empty text and has already left above.
    for (size_t i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return line;
    const int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(4, 2)),
              day = std::stoi(text.substr(6, 2));
    if (!IsValidDay(month, day, year)) return line;
    return ScreenLineWithSegmentText(line, index, ControlDates().FormatDate(text.substr(0, 8).c_str()) + text.substr(8));
}

// ---- TabColLine ----

void TabColLine::Clear() {
    for (auto &f : fields_) f.reset();
    key_.reset();
    count_ = 0;
}

void TabColLine::EnsureColumnTable() {
    ColumnTable &t = Table();
    std::string code = CurrentLanguageCode();
    if (t.loaded && t.language == code) return;
    t.language = code;
    // Set before the load and left set even if the file cannot be opened, so a missing table is
    // not looked for again until the language changes or FreeColumnTable runs.
    t.loaded = true;
    Clear();
    Load(t);
}

void TabColLine::FreeColumnTable() {
    ColumnTable &t = Table();
    t.rows.clear();
    t.loaded = false;
    t.language.clear();
}

int TabColLine::ColumnRowCount() { return int(Table().rows.size()); }

void TabColLine::AddField(char letter, const std::string &text) {
    // Must come before the store: a load empties this builder and would otherwise drop the field
    // just added.
    EnsureColumnTable();
    if (count_ >= kFields) return;
    fields_[size_t(count_++)] = std::string(1, letter) + text;
}

void TabColLine::SetKey(const std::string &text) {
    EnsureColumnTable();
    key_ = text;
}

std::string TabColLine::BuildHeaderLine(const std::string &list_name, char type) {
    EnsureColumnTable();
    std::string out = "000";
    out += type;
    int n = 0;
    for (const ColumnRow &r : Table().rows) {
        if (!SameName(r.name, list_name)) continue;
        out += Length4(r.caption.size() + kHead) + r.width + r.letter + r.font + r.colour + r.caption;
        ++n;
    }
    PutCount(out, n);
    return out + list_name;
}

// Fills each column from the field its row names, counted from 1, so fields need not be added in
// column order. A field "R12.50" gives letter R and text "12.50" in a segment of length "0018". A
// field that is missing or holds just its letter gives L and one blank, so the line keeps one
// segment per column. Fields and key stay set afterwards: call Clear before adding those of the
// next row.
std::string TabColLine::BuildLine(const std::string &list_name, char type) {
    EnsureColumnTable();
    std::string out = "000";
    out += type;
    int n = 0;
    for (const ColumnRow &r : Table().rows) {
        if (!SameName(r.name, list_name)) continue;
        char letter = 'L';
        std::string text = " ";
        if (r.field >= 1 && r.field <= kFields) {
            const auto &f = fields_[size_t(r.field - 1)];
            if (f && f->size() > 1) {
                letter = (*f)[0];
                // The four digits of a segment's length hold at most 9999.
                text = f->substr(1, 9999 - kHead);
            }
        }
        out += Length4(text.size() + kHead) + r.width + letter + r.font + r.colour + text;
        ++n;
    }
    if (key_) out += *key_;
    PutCount(out, n);
    return out;
}
