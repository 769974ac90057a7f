// Languages, fonts and drawing state: the languages the user may choose (conv_lng.dat), which
// font draws which text (font.ini, spacer.ini), and the stack of fonts, pens and brushes a
// control selects into its painter in nested levels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "client/ui/painter.h"

class LanguageTable {
public:
    static constexpr int kMaxLanguages = 10;
    LanguageTable() { Load(); }
    virtual ~LanguageTable() = default;
    /// conv_lng.dat of the common folder, data root before installation root; lines beyond the
    /// tenth are ignored (logged once per load). No entry: "ENG", 'L', "English".
    void Load();
    /// 1 and the entry becomes current; 0 for an index not below the count.
    int Select(int index);
    /// Where a popup opens: the window's top, its right edge for 'L', else its left edge.
    void GetPopupOrigin(const UiRect &screen_rect, int *x, int *y) const;
    /// The same for a window (its rectangle on the screen).
    void GetPopupOrigin(const UiWindow &window, int *x, int *y) const;

    const std::string &Code() const { return code_; }
    const std::string &Name() const { return name_; }
    char Direction() const { return direction_; }
    int CurrentIndex() const { return current_; }
    int Count() const { return int(codes_.size()); }
    const std::string &CodeAt(int i) const { return codes_[size_t(i)]; }
    const std::string &NameAt(int i) const { return names_[size_t(i)]; }
    char DirectionAt(int i) const { return directions_[size_t(i)]; }

private:
    std::string code_, name_;
    char direction_ = 'L';
    std::vector<std::string> codes_, names_;
    std::vector<char> directions_;
    int current_ = 0;
};

struct FontSpec {
    std::string key;  // pattern, "#" any one character
    int first = 0, last = 0;
    std::string face;
    bool bold = false, italic = false, underline = false;
    int height = 0;
    int charset = 1;
    bool SameFont(const FontSpec &o) const {
        return face == o.face && bold == o.bold && italic == o.italic &&
               underline == o.underline && height == o.height && charset == o.charset;
    }
};

struct SpacerEntry {
    int spacer = 0, first = 0, last = 0;
};

class FontTable {
public:
    static constexpr int kMaxFonts = 1000;
    /// installation_only 0: each file read from the data root, copied there from the
    /// installation root first when missing; 1: from the installation root only.
    explicit FontTable(int installation_only = 0);
    virtual ~FontTable() = default;
    void LoadFonts();
    void LoadSpacers();
    /// Once: the installation-only flag set and both files loaded again.
    void Reload();
    /// The first row whose pattern matches prefix + key and whose range holds ch; else
    /// "Courier" 16. A scale above 0 multiplies the height.
    void FindFont(FontSpec *out, const std::string &prefix, const std::string &key, int ch,
                  double scale) const;
    void FindSpacer(SpacerEntry *out, int ch) const;
    static int CharsetFromName(const std::string &name);
    /// 0 when both have the same length and every character is equal or "#" in the pattern.
    static int MatchKey(const std::string &text, const std::string &pattern);

    const std::vector<FontSpec> &Rows() const { return rows_; }
    const std::vector<SpacerEntry> &Spacers() const { return spacers_; }
    bool InstallationOnly() const { return installation_only_; }

private:
    std::string FilePath(const char *name) const;
    std::vector<FontSpec> rows_;
    std::vector<SpacerEntry> spacers_;
    bool installation_only_ = false;
};

// Parsers of single lines, for the readers and the fuzz target. false: the line is skipped.
bool ParseLanguageLine(std::string line, std::string *code, char *direction, std::string *name);
bool ParseFontLine(std::string line, FontSpec *out);
bool ParseSpacerLine(std::string line, SpacerEntry *out);

/// The process's tables (the main frame sets them; null: none).
LanguageTable *CurrentLanguageTable();
void SetCurrentLanguageTable(LanguageTable *table);
FontTable *CurrentFontTable();
void SetCurrentFontTable(FontTable *table);

/// Fonts, pens and brushes selected into a painter in nested levels, each level restored and
/// freed by Pop. The painter holds fonts and brushes; pens it does not draw with are kept here.
class DcObjectStack {
public:
    static constexpr int kMaxLevels = 100;
    /// With reload, the process's FontTable reloads first.
    explicit DcObjectStack(bool reload = false);
    virtual ~DcObjectStack() = default;
    /// Opens a level; false when 100 are open.
    bool Push();
    void SelectFont(UiPainter *painter, const std::string &prefix, const std::string &key, int ch,
                    double scale);
    void SelectPen(UiPainter *painter, int style, int width, uint32_t colour);
    void SelectBrush(UiPainter *painter, uint32_t colour);
    /// Selects back what each kind held before the level's first selection and frees what the
    /// level made.
    void Pop(UiPainter *painter);
    int Levels() const { return int(levels_.size()); }
    /// Fonts made so far (a font equal to the level's last one is not made again).
    int FontsCreated() const { return fonts_created_; }
    const FontSpec &LastFont() const { return last_font_; }

private:
    struct Pen {
        int style = 0, width = 0;
        uint32_t colour = 0;
    };
    struct Level {
        bool font_selected = false, pen_selected = false, brush_selected = false;
        UiGdiObject old_font, old_brush;
        Pen old_pen;
        bool has_font = false, has_pen = false, has_brush = false;
        UiGdiObject font, brush;
        Pen pen;
    };
    FontSpec last_font_;
    std::vector<Level> levels_;
    Pen current_pen_;
    int fonts_created_ = 0;
};
