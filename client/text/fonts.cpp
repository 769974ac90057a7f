/*
 * Reads fixed-column text tables of languages, fonts and spacer characters, answers lookups in
 * them, and keeps the nested selections made into a painter. Each loader passes its file line by
 * line to a parser that cuts fields at set columns and returns false for a line to skip. Font rows
 * stay in file order because the first match wins. DcObjectStack looks up a character's font in
 * the process's table, selects it and remembers per level what was selected before. Push must open
 * a level before a selection has an effect; Pop puts the earlier objects back.
 */
#include "client/text/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "client/core/files.h"
#include "client/core/settings.h"

namespace {

// Plain pointers that nothing here deletes: whoever sets a table keeps it alive for as long as it
// is set. Either may be null.
LanguageTable *g_languages = nullptr;
FontTable *g_fonts = nullptr;

void CutLineEnd(std::string &s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
}

void TrimRight(std::string &s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// Cuts one column field. A line that ends before the field gives "", and the blanks that pad the
// column go, so a key compares by its real length.
std::string Field(const std::string &s, size_t from, size_t count) {
    std::string f = from < s.size() ? s.substr(from, count) : "";
    TrimRight(f);
    return f;
}

// "0x" and the field read as hexadecimal; empty or faulty reads 0.
int Hex(const std::string &field) {
    if (field.empty()) return 0;
    char *end = nullptr;
    // The whole field must be digits, or it reads 0: "05D0" gives 1488, "05G0" gives 0 because
    // strtol stops at the G. The upper limit is the last Unicode code point.
    long v = std::strtol(field.c_str(), &end, 16);
    return end && *end == '\0' && v >= 0 && v <= 0x10FFFF ? int(v) : 0;
}

int Decimal(const std::string &field) {
    char *end = nullptr;
    // An empty field reads 0 too: strtol then leaves end at the terminating zero.
    long v = std::strtol(field.c_str(), &end, 10);
    return end && *end == '\0' && v >= 0 && v <= 1000 ? int(v) : 0;
}

std::string CommonTabPath(int root, const char *name) {
    // An empty folder means the root is not known; the empty path passes through Exists as false.
    std::string folder = GetRootFolder(ProgramNumber(), root);
    // The common folder of the root: roots 2 and 4 are the common ones of every program.
    return folder.empty() ? "" : folder + "/tab/" + name;
}

bool Exists(const std::string &path) {
    return !path.empty() && std::ifstream(path).good();
}

void LogIgnored(const char *file, int line, const char *why) {
    std::fprintf(stderr, "text: %s line %d ignored: %s\n", file, line, why);
}

}  // namespace

// Columns: code 0 to 2, direction 4, name from 6, at most 50 bytes. "HEB R Hebrew" gives "HEB",
// 'R' and "Hebrew"; a direction other than 'R' counts as 'L'. The outputs are untouched when it
// returns false.
bool ParseLanguageLine(std::string line, std::string *code, char *direction, std::string *name) {
    CutLineEnd(line);
    TrimRight(line);
    // Seven characters leave at least one for the name and make the read of column 4 valid. A line
    // starting with "!" is skipped.
    if (line.size() < 7 || line[0] == '!') return false;
    *code = Field(line, 0, 3);
    *direction = line[4] == 'R' ? 'R' : 'L';
    *name = line.substr(6, 50);
    return true;
}

void LanguageTable::Load() {
    codes_.clear();
    names_.clear();
    directions_.clear();
    std::string path = CommonTabPath(2, "conv_lng.dat");
    if (!Exists(path)) path = CommonTabPath(4, "conv_lng.dat");
    std::ifstream in(path);
    std::string line;
    // The number counts skipped lines as well, so a logged number is the line's place in the file.
    for (int number = 1; in && std::getline(in, line); ++number) {
        std::string code, name;
        char direction;
        if (!ParseLanguageLine(line, &code, &direction, &name)) continue;
        if (Count() == kMaxLanguages) {
            LogIgnored("conv_lng.dat", number, "the table holds 10 languages");
            continue;
        }
        codes_.push_back(code);
        names_.push_back(name);
        directions_.push_back(direction);
    }
    // At least one entry must exist, since the first one is made current below without a check.
    if (codes_.empty()) {
        codes_.push_back("ENG");
        names_.push_back("English");
        directions_.push_back('L');
    }
    current_ = 0;
    code_ = codes_[0];
    name_ = names_[0];
    direction_ = directions_[0];
}

// Keeps copies of the chosen entry, so Code, Name and Direction need no lookup. A bad index leaves
// the selection as it was.
int LanguageTable::Select(int index) {
    if (index < 0 || index >= Count()) return 0;
    current_ = index;
    code_ = codes_[size_t(index)];
    name_ = names_[size_t(index)];
    direction_ = directions_[size_t(index)];
    return 1;
}

// Either output may be null and is then left out.
void LanguageTable::GetPopupOrigin(const UiRect &r, int *x, int *y) const {
    if (y) *y = r.top;
    if (x) *x = direction_ == 'L' ? r.right : r.left;
}

void LanguageTable::GetPopupOrigin(const UiWindow &window, int *x, int *y) const {
    UiRect r = window.Rect();
    // Each rectangle is taken as relative to its parent, so the origins of all parents are added.
    // Left and right move by the same amount and the width stays: a window at 10 to 60 in a parent
    // at 100 becomes 110 to 160.
    for (const UiWindow *p = window.Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    GetPopupOrigin(r, x, y);
}

// Columns: key 0 to 19, first and last character 21 and 26 (four hexadecimal digits each), face 31
// to 60, the Y flags 62, 64 and 66, height 68 and 69, charset from 71.
bool ParseFontLine(std::string line, FontSpec *out) {
    CutLineEnd(line);
    TrimRight(line);
    // At least one character of the charset must be there, which also puts every flag column
    // inside the line.
    if (line.size() < 72 || line[0] == '!') return false;
    line.resize(std::max<size_t>(line.size(), 92), ' ');
    out->key = Field(line, 0, 20);
    out->first = Hex(Field(line, 21, 4));
    out->last = Hex(Field(line, 26, 4));
    out->face = Field(line, 31, 30);
    out->bold = line[62] == 'Y';
    out->italic = line[64] == 'Y';
    out->underline = line[66] == 'Y';
    out->height = Decimal(Field(line, 68, 2));
    out->charset = FontTable::CharsetFromName(Field(line, 71, 20));
    return true;
}

// Three groups of four hexadecimal digits at columns 0, 5 and 10: the spacer, then the first and
// last character it serves.
bool ParseSpacerLine(std::string line, SpacerEntry *out) {
    CutLineEnd(line);
    TrimRight(line);
    if (line.size() < 14 || line[0] == '!') return false;
    line.resize(std::max<size_t>(line.size(), 15), ' ');
    out->spacer = Hex(Field(line, 0, 4));
    out->first = Hex(Field(line, 5, 4));
    out->last = Hex(Field(line, 10, 4));
    return true;
}

FontTable::FontTable(int installation_only) : installation_only_(installation_only != 0) {
    LoadFonts();
    LoadSpacers();
}

std::string FontTable::FilePath(const char *name) const {
    std::string install = CommonTabPath(4, name);
    if (installation_only_) return install;
    std::string data = CommonTabPath(2, name);
    if (data.empty()) return install;  // no data root yet: the installation's copy
    // An existing file in the data root is kept as it is; the copy is made just when that file is
    // missing and the installation has one.
    if (!Exists(data) && Exists(install)) {
        BuildDataCommonPath({"tab", ""});  // the folder, when missing
        CopyFileData(install.c_str(), data.c_str());
    }
    return data;
}

// Adds to the rows already held, so Reload empties them first; LoadSpacers clears its own list.
void FontTable::LoadFonts() {
    std::ifstream in(FilePath("font.ini"));
    std::string line;
    for (int number = 1; in && std::getline(in, line); ++number) {
        FontSpec row;
        if (!ParseFontLine(line, &row)) continue;
        if (int(rows_.size()) == kMaxFonts) {
            LogIgnored("font.ini", number, "the table holds 1000 fonts");
            continue;
        }
        rows_.push_back(row);
    }
}

void FontTable::LoadSpacers() {
    spacers_.clear();
    std::ifstream in(FilePath("spacer.ini"));
    std::string line;
    while (in && std::getline(in, line)) {
        SpacerEntry row;
        if (ParseSpacerLine(line, &row)) spacers_.push_back(row);
    }
}

void FontTable::Reload() {
    // The flag doubles as the mark that a reload was done, so a table made installation-only does
    // nothing here. It must be set before the loads, as FilePath chooses the root by it.
    if (installation_only_) return;
    installation_only_ = true;
    rows_.clear();
    LoadFonts();
    LoadSpacers();
}

// Zero means a match, as with strcmp. "AB#" matches "AB7" but not "AB", because "#" stands for
// exactly one character.
int FontTable::MatchKey(const std::string &text, const std::string &pattern) {
    if (text.size() != pattern.size()) return 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (pattern[i] != '#' && pattern[i] != text[i]) return 1;
    return 0;
}

void FontTable::FindFont(FontSpec *out, const std::string &prefix, const std::string &key,
                         int ch, double scale) const {
    std::string text = prefix + key;
    FontSpec found;
    found.face = "Courier";
    found.height = 16;
    found.charset = 1;
    for (const FontSpec &row : rows_) {
        // Both ends of the range belong to it. The search stops at the first fit, so a narrow row
        // must stand before a general one in font.ini.
        if (MatchKey(text, row.key) == 0 && row.first <= ch && ch <= row.last) {
            found = row;
            break;
        }
    }
    // The fallback font is scaled too, and the fraction is dropped: 16 times 1.3 gives 20. A scale
    // of 0 or less leaves the height alone.
    if (scale > 0) found.height = int(found.height * scale);
    *out = found;
}

void FontTable::FindSpacer(SpacerEntry *out, int ch) const {
    *out = SpacerEntry{};
    // Without a match the entry stays all zero; where ranges overlap, the earlier line wins.
    for (const SpacerEntry &s : spacers_) {
        if (s.first <= ch && ch <= s.last) {
            *out = s;
            return;
        }
    }
}

int FontTable::CharsetFromName(const std::string &name) {
    static const struct { const char *name; int value; } kSets[] = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2},
        {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130},
        {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
        {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177}, {"ARABIC_CHARSET", 178},
        {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}, {"MAC_CHARSET", 77},
    };
    // The comparison is exact, case included. An unknown or empty name gives 1, the default
    // charset.
    for (const auto &s : kSets)
        if (name == s.name) return s.value;
    return 1;
}

LanguageTable *CurrentLanguageTable() { return g_languages; }
void SetCurrentLanguageTable(LanguageTable *table) { g_languages = table; }
FontTable *CurrentFontTable() { return g_fonts; }
void SetCurrentFontTable(FontTable *table) { g_fonts = table; }

DcObjectStack::DcObjectStack(bool reload) {
    if (reload && g_fonts) g_fonts->Reload();
}

bool DcObjectStack::Push() {
    // A refused Push opened nothing, so it must not be paired with a Pop, which would close the
    // caller's outer level.
    if (Levels() >= kMaxLevels) return false;
    levels_.emplace_back();
    return true;
}

void DcObjectStack::SelectFont(UiPainter *painter, const std::string &prefix,
                               const std::string &key, int ch, double scale) {
    if (levels_.empty() || !painter) return;
    Level &level = levels_.back();
    FontSpec found;
    if (g_fonts) {
        g_fonts->FindFont(&found, prefix, key, ch, scale);
    } else {
        found.face = "Courier";
        found.height = scale > 0 ? int(16 * scale) : 16;
    }
    if (level.has_font && found.SameFont(last_font_)) return;
    last_font_ = found;
    UiGdiObject font;
    font.kind = UiGdiObject::Font;
    font.font.face = found.face;
    font.font.height = found.height;
    font.font.bold = found.bold;
    ++fonts_created_;
    UiGdiObject old = painter->Select(font);
    // Only the level's first selection saves what was there before. A later one gets back the
    // level's own font, and saving that would make Pop restore the wrong one.
    if (!level.font_selected) {
        level.font_selected = true;
        level.old_font = old;
    }
    level.font = font;  // the one made before at this level is freed
    level.has_font = true;
}

void DcObjectStack::SelectPen(UiPainter *painter, int style, int width, uint32_t colour) {
    if (levels_.empty() || !painter) return;
    Level &level = levels_.back();
    // The painter is not told of pens, so the pen to restore comes from current_pen_, saved once
    // per level.
    if (!level.pen_selected) {
        level.pen_selected = true;
        level.old_pen = current_pen_;
    }
    current_pen_ = {style, width, colour};
    level.pen = current_pen_;
    level.has_pen = true;
}

void DcObjectStack::SelectBrush(UiPainter *painter, uint32_t colour) {
    if (levels_.empty() || !painter) return;
    Level &level = levels_.back();
    UiGdiObject brush;
    brush.kind = UiGdiObject::Brush;
    brush.colour = colour;
    UiGdiObject old = painter->Select(brush);
    // Saved once per level, for the same reason as the font.
    if (!level.brush_selected) {
        level.brush_selected = true;
        level.old_brush = old;
    }
    level.brush = brush;
    level.has_brush = true;
}

void DcObjectStack::Pop(UiPainter *painter) {
    if (levels_.empty()) return;
    Level &level = levels_.back();
    // Restoring comes before pop_back, since level refers into the vector. Without a painter the
    // level still closes and its pen is restored, but font and brush are not selected back.
    if (painter && level.font_selected) painter->Select(level.old_font);
    if (level.pen_selected) current_pen_ = level.old_pen;
    if (painter && level.brush_selected) painter->Select(level.old_brush);
    levels_.pop_back();
}
