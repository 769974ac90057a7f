/*
 * Draws, measures and shortens single lines that may mix left-to-right and right-to-left scripts.
 * UTF-8 text is trimmed, turned into UTF-16, given joined Arabic forms, put into visual order by
 * FriBidi, and cut into measured runs of one font. Drawing and fitting both go through this one
 * layout, so they agree on spacing and spacers. Directions are 1 for left-to-right and 2 for
 * right-to-left; alignments are 1 left, 2 right and 3 centred; 0 lets the text decide either.
 */
#include "client/text/bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <cstring>

#include "client/core/encoding.h"

namespace {

// Isolated forms of U+0621..U+063A and U+0641..U+064A, in letter order.
const char16_t kIsolated[36] = {
    0xFE80, 0xFE81, 0xFE83, 0xFE85, 0xFE87, 0xFE89, 0xFE8D, 0xFE8F, 0xFE93, 0xFE95, 0xFE99, 0xFE9D,
    0xFEA1, 0xFEA5, 0xFEA9, 0xFEAB, 0xFEAD, 0xFEAF, 0xFEB1, 0xFEB5, 0xFEB9, 0xFEBD, 0xFEC1, 0xFEC5,
    0xFEC9, 0xFECD, 0xFED1, 0xFED5, 0xFED9, 0xFEDD, 0xFEE1, 0xFEE5, 0xFEE9, 0xFEED, 0xFEEF, 0xFEF1,
};

// The shapes of one Arabic letter: initial joins the letter after it, final the letter before it,
// medial both, isolated neither.
struct Forms {
    char16_t isolated = 0, initial = 0, medial = 0, final = 0;
};

int LetterIndex(char16_t c) {
    if (c >= 0x0621 && c <= 0x063A) return c - 0x0621;
    // The first range holds 26 letters (0x063A - 0x0621 + 1), so U+0641 gets index 26 and U+064A
    // the last one, 35. The code points between the ranges give -1.
    if (c >= 0x0641 && c <= 0x064A) return 26 + (c - 0x0641);
    return -1;
}

// Letters such as alef, dal, reh and waw, which join to the letter before them but not to the one
// after.
bool JoinsBeforeOnly(char16_t c) {
    switch (c) {
    case 0x0622: case 0x0623: case 0x0624: case 0x0625: case 0x0627: case 0x0629: case 0x062F:
    case 0x0630: case 0x0631: case 0x0632: case 0x0648: case 0x0649: return true;
    default: return false;
    }
}

bool FormsOf(char16_t c, Forms *f) {
    int i = LetterIndex(c);
    if (i < 0) return false;
    char16_t iso = kIsolated[i];
    f->isolated = iso;
    // Hamza joins on neither side; four equal forms make both join tests below fail for it.
    if (c == 0x0621) {
        f->initial = f->medial = f->final = iso;
    } else if (JoinsBeforeOnly(c)) {
        f->final = char16_t(iso + 1);
        // With just two forms, initial repeats isolated and medial repeats final. JoinsForward and
        // AcceptsJoin rely on this: they compare those fields with the isolated form.
        f->initial = iso;
        f->medial = f->final;
    } else {
        // Unicode places the forms in the order isolated, final, initial, medial: beh, U+0628, has
        // index 7 and so 0xFE8F, 0xFE90, 0xFE91 and 0xFE92.
        f->final = char16_t(iso + 1);
        f->initial = char16_t(iso + 2);
        f->medial = char16_t(iso + 3);
    }
    return true;
}

bool JoinsForward(char16_t c) {
    Forms f;
    return FormsOf(c, &f) && f.initial != f.isolated;
}

bool AcceptsJoin(char16_t c) {
    Forms f;
    return FormsOf(c, &f) && f.medial != f.isolated;
}

bool IsHebrew(char16_t c) { return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F); }

bool IsArabic(char16_t c) {
    // The presentation forms count as well, so text that is already shaped is still recognised as
    // Arabic.
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

std::string ToUtf8(const char16_t *text, int count) {
    std::u16string part(text, size_t(std::max(count, 0)));
    // Three bytes for each unit are enough, since a surrogate pair takes four bytes for its two
    // units; the extra byte is for the terminator.
    std::string out(part.size() * 3 + 1, '\0');
    Utf16ToUtf8(out.data(), part.c_str(), int(out.size()) - 1);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The units drawn for one call: a lone unit with a spacer becomes the pair.
std::u16string WithSpacer(const char16_t *text, int count) {
    std::u16string units(text, size_t(std::max(count, 0)));
    FontTable *fonts = CurrentFontTable();
    // Longer strings pass unchanged, which is why Lay puts a character with a spacer into a run of
    // its own.
    if (count == 1 && fonts) {
        SpacerEntry s;
        fonts->FindSpacer(&s, text[0]);
        if (s.spacer != 0) units = std::u16string{char16_t(s.spacer), text[0]};
    }
    return units;
}

// Without a stack nothing is selected, and the painter keeps the font it has.
struct FontChoice {
    DcObjectStack *stack = nullptr;
    std::string prefix, key;
    void Select(UiPainter *painter, char16_t ch) const {
        if (stack) stack->SelectFont(painter, prefix, key, ch, 0);
    }
};

// Runs in visual order: the characters of one font drawn as one string, so that they are
// spaced as the font spaces them; a character that is drawn on its spacer stands alone.
struct Run {
    std::u16string units;
    UiFont font;
    bool alone = false;
    UiSize size;
};

struct LaidText {
    std::vector<Run> runs;
    int total = 0, line = 0;  // the width of all runs, the tallest run's height
    int alignment = 1;
};

LaidText Lay(UiPainter *painter, const FontChoice &fonts, const char *text, int length, int alignment,
             int direction) {
    LaidText laid;
    // The length is an upper limit: a zero byte ends the text sooner, and a null text or negative
    // length gives an empty layout.
    std::string bytes = text ? std::string(text, strnlen(text, size_t(std::max(length, 0)))) : "";
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\t')) bytes.pop_back();
    // UTF-16 needs no more units than UTF-8 has bytes, so this size plus the terminator holds the
    // result.
    std::u16string logical(bytes.size() + 1, u'\0');
    Utf8ToUtf16(logical.data(), bytes.c_str(), int(bytes.size()));
    logical.resize(std::char_traits<char16_t>::length(logical.c_str()));

    int own = TextDirection(logical);
    if (direction == 0) direction = own;
    // The default side follows the text's own direction, even when the caller has forced another
    // direction for the ordering.
    laid.alignment = alignment == 0 ? (own == 2 ? 2 : 1) : alignment;
    // Joins depend on the neighbours in reading order, so the letters must be shaped before they
    // are reordered.
    ShapeArabic(logical);
    std::u16string visual;
    std::vector<int> map, dirs;
    LogicalToVisualText(logical, direction == 2, &visual, &map, &dirs);

    std::vector<Run> &runs = laid.runs;
    for (char16_t c : visual) {
        // Selected before the comparison below, which asks the painter whether this character's
        // font is still that of the last run.
        fonts.Select(painter, c);
        bool alone = HasSpacer(c);
        if (!runs.empty() && !alone && !runs.back().alone && runs.back().font == painter->Font())
            runs.back().units += c;
        else
            runs.push_back(Run{std::u16string(1, c), painter->Font(), alone, {}});
    }
    for (Run &run : runs) {
        // The loop above leaves the last character's font selected, so each run selects its own
        // again before it is measured.
        fonts.Select(painter, run.units[0]);
        GetTextExtentWithSpacer(painter, run.units.data(), int(run.units.size()), &run.size);
        laid.total += run.size.cx;
        laid.line = std::max(laid.line, run.size.cy);
    }
    return laid;
}

void Draw(UiPainter *painter, const FontChoice &fonts, int left, int top, int right, int bottom,
          const char *text, int length, int alignment, int direction, uint32_t background) {
    if (!painter) return;
    const LaidText laid = Lay(painter, fonts, text, length, alignment, direction);
    int x = left;
    // In a rectangle from 10 to 110, a text 40 wide starts at 110 - 40 = 70 when aligned right and
    // at 10 + 60 / 2 = 40 when centred. A right-aligned text wider than the rectangle starts to
    // the left of it.
    if (laid.alignment == 2) x = right - laid.total;
    else if (laid.alignment == 3) x = left + (right - left - laid.total) / 2;
    // A text taller than its rectangle starts at the top: its letters, not its descent, stay.
    int d = std::max((bottom - top - laid.line) / 2, 0);
    painter->FillRect({left, top, right, bottom}, background);
    for (const Run &run : laid.runs) {
        fonts.Select(painter, run.units[0]);
        UiRect cell{std::max(x, left), top + d, std::min(x + run.size.cx, right), bottom};
        TextOutWithSpacer(painter, x, top + d, 0, &cell, run.units.data(), int(run.units.size()),
                          nullptr);
        x += run.size.cx;
    }
}

// The width of the text laid out as Draw lays it.
int LaidWidth(UiPainter *painter, const FontChoice &fonts, const std::string &text) {
    return Lay(painter, fonts, text.c_str(), int(text.size()), 0, 0).total;
}

}  // namespace

int TextDirection(const std::u16string &t) {
    int counted = 0, hebrew = 0, arabic = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c == u'$' && i + 1 < t.size() && t[i + 1] == u'$') {
            // With the loop's own step this passes three units.
            i += 2;  // "$$" and its subfield code
            continue;
        }
        if (c == u'|') {
            ++i;
            continue;
        }
        // Digits, blanks and other ASCII signs have no say, so a leading number does not decide
        // the direction.
        if (c < u'A' || (c > u'Z' && c < u'a') || (c > u'z' && c < 0x80)) continue;
        bool h = IsHebrew(c), a = IsArabic(c);
        // A Hebrew or Arabic character that comes first among the counted ones settles the matter
        // without a count.
        if (counted == 0 && (h || a)) return 2;
        ++counted;
        hebrew += h;
        arabic += a;
    }
    if (counted == 0) return 1;
    // Three Latin letters followed by four Hebrew ones give 400 / 7 = 57, right-to-left; three and
    // three give exactly 50 and stay left-to-right.
    return hebrew * 100 / counted + arabic * 100 / counted > 50 ? 2 : 1;
}

void ShapeArabic(std::u16string &text) {
    // The results go into a copy because the join tests read the neighbours as plain letters; a
    // form already replaced would no longer be found by LetterIndex.
    std::u16string shaped = text;
    for (size_t i = 0; i < text.size(); ++i) {
        Forms f;
        if (!FormsOf(text[i], &f) || text[i] == 0x0621) continue;
        bool right = i > 0 && JoinsForward(text[i - 1]);
        bool left = JoinsForward(text[i]) && i + 1 < text.size() && AcceptsJoin(text[i + 1]);
        // Beh, alef, beh becomes initial, final, isolated: alef accepts the join from the first
        // beh but does not pass one on to the second. One unit replaces one unit, so indexes into
        // the text stay valid.
        shaped[i] = right && left ? f.medial : right ? f.final : left ? f.initial : f.isolated;
    }
    if (shaped.size() == text.size()) text = shaped;
}

// Fills three parallel lists with one item for each visual unit: the unit, its index in the
// logical text, and its direction. The visual string must not be the text itself, as it is cleared
// before the text is read.
int LogicalToVisualText(const std::u16string &text, bool right_to_left, std::u16string *visual,
                        std::vector<int> *map, std::vector<int> *directions) {
    visual->clear();
    map->clear();
    directions->clear();
    if (text.empty()) return 1;
    // Code points, each with the index of its first unit.
    std::vector<FriBidiChar> chars;
    std::vector<int> unit_of;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        unit_of.push_back(int(i));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
            // partner goes through as a code point of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        chars.push_back(c);
    }
    const FriBidiStrIndex n = FriBidiStrIndex(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    std::vector<FriBidiStrIndex> order(chars.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType base = right_to_left ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    std::vector<FriBidiChar> shown = chars;
    bool ok = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                                  levels.data()) != 0;
    if (ok) {
        // Mirroring turns "(" into ")" in right-to-left parts; it pairs levels with characters by
        // logical index, so it has to run before the reordering.
        fribidi_shape_mirroring(levels.data(), n, shown.data());
        // FriBidi moves these indexes along with the characters, so afterwards order[v] is the
        // logical place of visual character v.
        for (FriBidiStrIndex i = 0; i < n; ++i) order[size_t(i)] = i;
        ok = fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, base, levels.data(),
                                  shown.data(), order.data()) != 0;
    }
    if (!ok) {
        // FriBidi could not order the line (out of memory): the logical order.
        *visual = text;
        for (size_t i = 0; i < text.size(); ++i) {
            map->push_back(int(i));
            directions->push_back(1);
        }
        return 1;
    }
    for (size_t v = 0; v < shown.size(); ++v) {
        size_t logical = size_t(order[v]);
        // The levels stay in logical order, hence the lookup through order; an odd level means
        // right-to-left.
        int dir = (levels[logical] & 1) ? 2 : 1;
        char32_t c = shown[v];
        int unit = unit_of[logical];
        // The high surrogate goes first even in right-to-left text, so the pair stays valid
        // UTF-16.
        if (c >= 0x10000) {
            visual->push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            visual->push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            map->push_back(unit);
            map->push_back(unit + 1);
            directions->push_back(dir);
            directions->push_back(dir);
        } else {
            visual->push_back(char16_t(c));
            map->push_back(unit);
            directions->push_back(dir);
        }
    }
    return 1;
}

bool HasSpacer(char16_t unit) {
    FontTable *fonts = CurrentFontTable();
    if (!fonts) return false;
    SpacerEntry s;
    fonts->FindSpacer(&s, unit);
    return s.spacer != 0;
}

// The unnamed parameters take no part in the drawing, so the rectangle a caller passes does not
// clip the text here.
void TextOutWithSpacer(UiPainter *painter, int x, int y, unsigned, const UiRect *,
                       const char16_t *text, int count, const int *) {
    if (!painter || !text || count <= 0) return;
    std::u16string units = WithSpacer(text, count);
    painter->DrawText(x, y, ToUtf8(units.data(), int(units.size())));
}

void GetTextExtentWithSpacer(UiPainter *painter, const char16_t *text, int count, UiSize *out) {
    if (!out) return;
    *out = UiSize{};
    // The size has been zeroed by now, so a missing painter or an empty text measures as nothing.
    if (!painter || !text || count <= 0) return;
    std::u16string units = WithSpacer(text, count);
    out->cx = painter->TextWidth(ToUtf8(units.data(), int(units.size())));
    out->cy = painter->LineHeight();
}

void DrawBidiText(UiPainter *painter, int left, int top, int right, int bottom, const char *text,
                  int length, int alignment, int direction, uint32_t background) {
    // The empty choice keeps one font throughout, so just the characters with spacers split the
    // runs.
    Draw(painter, FontChoice{}, left, top, right, bottom, text, length, alignment, direction,
         background);
}

void DrawBidiTextWithFonts(UiPainter *painter, DcObjectStack *stack, const std::string &prefix,
                           const std::string &key, int left, int top, int right, int bottom,
                           const char *text, int length, int alignment, int direction,
                           uint32_t background) {
    Draw(painter, FontChoice{stack, prefix, key}, left, top, right, bottom, text, length,
         alignment, direction, background);
}

std::string FitBidiTextWithFonts(UiPainter *painter, DcObjectStack *stack, const std::string &prefix,
                                 const std::string &key, const std::string &text, int width) {
    if (!painter) return text;
    const FontChoice fonts{stack, prefix, key};
    // A text that fits comes back untouched, trailing blanks included.
    if (LaidWidth(painter, fonts, text) <= width) return text;
    // The code points' starts: the text is cut only between characters.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // Keeps the first count characters and drops blanks and commas before the ellipsis: "Red,
    // blue" cut to five characters gives "Red" and the ellipsis.
    auto cut = [&](size_t count) {
        std::string t = text.substr(0, count < starts.size() ? starts[count] : text.size());
        while (!t.empty() && (t.back() == ' ' || t.back() == ',' || t.back() == '\t')) t.pop_back();
        return t + "\xE2\x80\xA6";
    };
    // The longest start that fits with the ellipsis; none fits: the ellipsis alone.
    size_t low = 0, high = starts.size();
    while (low < high) {
        // Rounding up lets the search end: with low 3 and high 4 it tries 4, whereas rounding down
        // would try 3 for ever.
        size_t mid = (low + high + 1) / 2;
        if (LaidWidth(painter, fonts, cut(mid)) <= width) low = mid;
        else high = mid - 1;
    }
    // The lone ellipsis is returned even when it is itself wider than the width.
    return low == 0 ? std::string("\xE2\x80\xA6") : cut(low);
}
