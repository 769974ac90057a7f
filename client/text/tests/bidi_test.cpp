// Bidirectional output: the text's direction, the Arabic contextual forms (cross-checked with
// HarfBuzz's hb-shape), the visual order against the fribidi tool over mixed strings, and the
// drawing into a recording painter.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "client/core/encoding.h"
#include "client/text/bidi.h"
#include "client/text/tests/text_support.h"

namespace {

std::string Utf8(const std::u16string &s) {
    std::string out(s.size() * 3 + 1, '\0');
    Utf16ToUtf8(out.data(), s.c_str(), int(out.size()) - 1);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

bool HaveTool(const char *tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's standard output for the input file.
std::string RunTool(const std::string &command) {
    std::string out;
    if (std::FILE *p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

TEST(TextDirections, FirstLetterAndShares) {
    struct Case {
        std::u16string text;
        int direction;
    } cases[] = {
        {u"\u05E9abcdefgh", 2},          // the first letter is Hebrew
        {u"$$a\u05E9a", 2},               // the subfield code is not counted
        {u"a\u05E9a", 1},
        {u"|a\u05E9a", 2},
        {u"ab\u05E9\u05DC", 1},          // 50 per cent is not above 50
        {u"ab\u05E9\u05DC\u05D5", 2},    // 60 per cent
        {u"ab\u0628\u05E9\u05DC", 2},    // Hebrew and Arabic together
        {u"12 (34) !", 1},
        {u"", 1},
        {u"\uFE8F", 2},                   // a presentation form is Arabic
    };
    for (const Case &c : cases) EXPECT_EQ(TextDirection(c.text), c.direction) << Utf8(c.text);
}

TEST(TextArabicShaping, FormsOfBehAndAlef) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"\u0628\u0628\u0628", u"\uFE91\uFE92\uFE90"},  // medial between two behs
        {u"\u0628\u0627", u"\uFE91\uFE8E"},              // alef after beh: final
        {u"\u0627\u0628", u"\uFE8D\uFE8F"},              // beh after alef: alef does not join on
        {u"\u0627\u0628\u0628", u"\uFE8D\uFE91\uFE90"},  // beh after alef: initial
        {u"\u0628\u0628\u0621", u"\uFE91\uFE90\u0621"},  // before hamza: final; hamza stays
        {u"\u0628\u0640\u0628", u"\uFE8F\u0640\uFE8F"},  // tatweel neither joins nor accepts
        {u"a\u0628 \u064A", u"a\uFE8F \uFEF1"},
    };
    for (const Case &c : cases) {
        std::u16string s = c.in;
        ShapeArabic(s);
        EXPECT_EQ(s, c.out) << Utf8(c.in);
    }
}

TEST(TextArabicShaping, AgreesWithHarfBuzz) {
    const char *font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(HaveTool("hb-shape") && std::ifstream(font))
        << "hb-shape and DejaVu Sans (scripts/install-deps) are needed";
    // Words without lam-alef (HarfBuzz makes a ligature of it).
    const std::u16string words[] = {
        u"\u0628\u0628\u0628", u"\u0643\u062A\u0627\u0628", u"\u0645\u062F\u0631\u0633\u0629",
        u"\u0633\u0639\u064A\u062F", u"\u0646\u0648\u0631", u"\u0642\u0644\u0645\u0621",
        u"\u0641\u064A\u0647", u"\u062C\u0645\u064A\u0644\u0629",
    };
    for (const std::u16string &w : words) {
        std::u16string shaped = w;
        ShapeArabic(shaped);
        // HarfBuzz draws an isolated letter with its own glyph, not the isolated form's.
        for (size_t i = 0; i < shaped.size(); ++i) {
            std::u16string alone(1, w[i]);
            ShapeArabic(alone);
            if (shaped[i] == alone[0]) shaped[i] = w[i];
        }
        auto glyphs = [&](const std::u16string &text) {
            return RunTool(std::string("hb-shape --no-positions --no-clusters ") +
                       font + " '" + Utf8(text) + "'");
        };
        EXPECT_EQ(glyphs(shaped), glyphs(w)) << Utf8(w);
    }
}

TEST(TextVisualOrder, EqualsTheFribidiTool) {
    ASSERT_TRUE(HaveTool("fribidi")) << "the fribidi tool (scripts/install-deps) is needed";
    // 200 mixed strings of Hebrew, Arabic, Latin, digits, blanks and punctuation.
    std::vector<std::u16string> lines;
    unsigned seed = 12345;
    auto next = [&](unsigned n) { seed = seed * 1103515245u + 12345u; return (seed >> 16) % n; };
    const std::u16string punctuation = u" .,()-:!";
    for (int i = 0; i < 200; ++i) {
        std::u16string s;
        int length = 1 + int(next(30));
        for (int k = 0; k < length; ++k) {
            switch (next(5)) {
            case 0: s += char16_t(0x05D0 + next(27)); break;
            case 1: s += char16_t(0x0628 + next(19)); break;
            case 2: s += char16_t('a' + next(26)); break;
            case 3: s += char16_t('0' + next(10)); break;
            default: s += punctuation[next(unsigned(punctuation.size()))]; break;
            }
        }
        lines.push_back(s);
    }
    ClientTree tree;
    for (bool rtl : {false, true}) {
        std::string input;
        for (const auto &l : lines) input += Utf8(l) + "\n";
        tree.Write("in.txt", input);
        std::istringstream out(RunTool(std::string("fribidi --nopad --nobreak --reordernsm --novisual "
                                               "--vtol --levels ") +
                                   (rtl ? "--rtl " : "--ltr ") + tree.Path("in.txt")));
        for (const auto &l : lines) {
            std::string vtol_line, level_line;
            ASSERT_TRUE(std::getline(out, vtol_line) && std::getline(out, level_line));
            std::vector<int> vtol, levels;
            std::istringstream a(vtol_line), b(level_line);
            for (int v; a >> v;) vtol.push_back(v);
            for (int v; b >> v;) levels.push_back(v);
            std::u16string visual;
            std::vector<int> map, directions;
            EXPECT_EQ(LogicalToVisualText(l, rtl, &visual, &map, &directions), 1);
            ASSERT_EQ(map, vtol) << Utf8(l) << (rtl ? " rtl" : " ltr");
            for (size_t v = 0; v < map.size(); ++v) {
                EXPECT_EQ(directions[v], levels[size_t(map[v])] % 2 ? 2 : 1) << Utf8(l);
                if (l[size_t(map[v])] != u'(' && l[size_t(map[v])] != u')') {
                    EXPECT_EQ(visual[v], l[size_t(map[v])]);
                }
            }
        }
    }
    std::u16string visual;
    std::vector<int> map, directions;
    EXPECT_EQ(LogicalToVisualText(u"", false, &visual, &map, &directions), 1);
    EXPECT_TRUE(visual.empty() && map.empty());
}

class TextDrawing : public TextTest {
protected:
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto &op : painter.Ops())
            if (op.what == "text") texts.push_back(op.text);
        return texts;
    }
    UiPainter painter;
};

TEST_F(TextDrawing, CharactersInVisualOrderAlignedByTheText) {
    DrawBidiText(&painter, 0, 0, 300, 40, "ab \xD7\xA9\xD7\x9C", 7, 0, 1, 0x123456);
    ASSERT_FALSE(painter.Ops().empty());
    EXPECT_EQ(painter.Ops()[0].what, "fill");
    EXPECT_EQ(painter.Ops()[0].colour, 0x123456u);
    // In visual order, as one string of the one font: spaced as the font spaces it.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab \xD7\x9C\xD7\xA9"}));
    // The text is left to right by its letters (two of four are Hebrew): aligned left.
    EXPECT_EQ(painter.Ops()[1].rect.left, 0);

    painter.ClearOps();
    // Right to left by its first letter though the direction 1 is given: aligned right.
    DrawBidiText(&painter, 0, 0, 300, 40, "\xD7\xA9xyz  ", 8, 0, 1);
    int right = 0;
    for (const auto &op : painter.Ops())
        if (op.what == "text") right = std::max(right, op.rect.right);
    EXPECT_EQ(right, 300);
    const int line = painter.LineHeight();
    EXPECT_EQ(painter.Ops()[1].rect.top, (40 - line) / 2);

    painter.ClearOps();
    DrawBidiText(&painter, 0, 0, 100, 20, "", 0, 0, 0);
    ASSERT_EQ(painter.Ops().size(), 1u);
    EXPECT_EQ(painter.Ops()[0].what, "fill");
}

TEST_F(TextDrawing, ALoneMarkIsDrawnAfterItsSpacer) {
    tree->Write("install/vembacom/tab/spacer.ini", "25CC 0300 036F\n");
    FontTable fonts;
    SetCurrentFontTable(&fonts);
    const char16_t mark[] = u"\u0301";
    TextOutWithSpacer(&painter, 5, 5, 0, nullptr, mark, 1, nullptr);
    const char16_t run[] = u"e\u0301";
    TextOutWithSpacer(&painter, 5, 5, 0, nullptr, run, 2, nullptr);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"\xE2\x97\x8C\xCC\x81", "e\xCC\x81"}));
    UiSize alone, plain;
    GetTextExtentWithSpacer(&painter, mark, 1, &alone);
    // In a drawn text the mark stands alone on its spacer, between the runs around it, which
    // follow each other without a gap.
    painter.ClearOps();
    DrawBidiText(&painter, 0, 0, 300, 40, "ex\xCC\x81yz", 6, 1, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ex", "\xE2\x97\x8C\xCC\x81", "yz"}));
    std::vector<UiRect> cells;
    for (const auto &op : painter.Ops())
        if (op.what == "text") cells.push_back(op.rect);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].left, 0);
    EXPECT_EQ(cells[1].left, cells[0].right);
    EXPECT_EQ(cells[2].left, cells[1].right);
    SetCurrentFontTable(nullptr);
    GetTextExtentWithSpacer(&painter, mark, 1, &plain);
    EXPECT_EQ(alone.cx, plain.cx + painter.Advance(0x25CC));
}

TEST_F(TextDrawing, FontsPerCharacter) {
    tree->Write("install/vembacom/tab/font.ini",
                FontLine("TextBar", "0000", "05FF", "Latin", "NNN", "10", "ANSI_CHARSET") +
                    FontLine("TextBar", "0600", "FEFF", "Arabic", "NNN", "20", "ARABIC_CHARSET"));
    FontTable fonts;
    SetCurrentFontTable(&fonts);
    DcObjectStack stack;
    stack.Push();
    DrawBidiTextWithFonts(&painter, &stack, "TextBar", "", 0, 0, 200, 40, "a\xD8\xA8", 3, 1, 1);
    std::vector<std::string> faces;
    for (const auto &op : painter.Ops())
        if (op.what == "select") faces.push_back(op.text);
    EXPECT_NE(std::find(faces.begin(), faces.end(), "Arabic"), faces.end());
    stack.Pop(&painter);
    std::vector<int> widths;
    for (const auto &op : painter.Ops())
        if (op.what == "text") widths.push_back(op.rect.Width());
    EXPECT_EQ(widths, (std::vector<int>{5, 20}));  // half of 10 for Latin, 20 for Arabic
}

// A text taller than its rectangle is drawn from the rectangle's top; a text wider than a
// width is cut between characters with an ellipsis, the blanks and commas before it dropped,
// or is the ellipsis alone where nothing else fits.
TEST_F(TextDrawing, ATallTextStartsAtTheTopAndALongOneEndsInAnEllipsis) {
    tree->Write("install/vembacom/tab/font.ini",
                FontLine("TextBar", "0000", "FFFF", "Latin", "NNN", "10", "ANSI_CHARSET"));
    FontTable fonts;
    SetCurrentFontTable(&fonts);
    DcObjectStack stack;
    stack.Push();
    DrawBidiTextWithFonts(&painter, &stack, "TextBar", "", 0, 4, 200, 12, "abc", 3, 1, 1);
    for (const auto &op : painter.Ops())
        if (op.what == "text") EXPECT_EQ(op.rect.top, 4);
    struct Case {
        const char *text;
        int width;
        const char *fitted;
    } const cases[] = {
        {"abcdefghij", 50, "abcdefghij"},        // 10 x 5 pixels: fits
        {"abcdefghij", 30, "abcd\xE2\x80\xA6"},   // 4 x 5 + the ellipsis' 10
        {"ab, cdefgh", 30, "ab\xE2\x80\xA6"},     // "ab, " drops its comma and blank
        {"abcdefghij", 5, "\xE2\x80\xA6"},        // not even the ellipsis fits
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitBidiTextWithFonts(&painter, &stack, "TextBar", "", c.text, c.width), c.fitted)
            << c.text << " in " << c.width;
    stack.Pop(&painter);
    SetCurrentFontTable(nullptr);
}

}  // namespace
