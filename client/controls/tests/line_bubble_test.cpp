// The line bubble: cells under their captions, mirrored right-to-left lines, its placements,
// the wider second measure, long rows, and the list's right button with the link column.
#include "client/controls/line_bubble.h"

#include <gtest/gtest.h>

#include "client/controls/list_box.h"
#include "client/controls/tests/list_support.h"

namespace {

std::string Line(char type, const std::vector<std::string> &texts, const std::string &key = "") {
    std::string line = "00" + std::to_string(texts.size()) + type;
    for (const auto &t : texts) {
        char head[16];
        std::snprintf(head, sizeof head, "%04zu", t.size() + 13);
        line += head + std::string("050L01C01") + t;
    }
    return line + key;
}

struct Text {
    int x, y;
    std::string text;
};

std::vector<Text> Painted(LineBubble &b) {
    UiPainter p;
    b.Paint(p);
    std::vector<Text> out;
    for (const auto &op : p.Ops())
        if (op.what == "text") out.push_back({op.rect.left, op.rect.top, op.text});
    return out;
}

using BubbleTest = ListTest;

TEST_F(BubbleTest, CellsStandUnderTheirCaptions) {
    LineBubble b(nullptr, 0, true, 400);
    ASSERT_TRUE(b.Show("", Line('L', {"A", "B"}), 100, 100));
    EXPECT_TRUE(b.Visible());
    EXPECT_EQ(b.PointerCorner(), 0);
    EXPECT_EQ(b.BodyRect().left, 100 + 400 / 20);
    // Without a caption line each segment spans the whole width, one under the other.
    auto texts = Painted(b);
    ASSERT_EQ(texts.size(), 2u);
    int body_x = b.BodyRect().left - b.WindowRect().left;
    EXPECT_EQ(texts[0].x, body_x + 5);
    EXPECT_EQ(texts[1].x, body_x + 5);
    EXPECT_GT(texts[1].y, texts[0].y);

    // A caption line with fewer segments than the row: the extra value has an empty caption.
    ASSERT_TRUE(b.Show(Line('L', {"Title"}), Line('L', {"Dune", "1965"}), 100, 100));
    texts = Painted(b);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_EQ(texts[0].x, body_x + 5);
    EXPECT_EQ(texts[1].x, body_x + 125);  // 0.3 of 400, and 5
    EXPECT_EQ(texts[2].text, "1965");

    // A right-to-left line: captions on the right, values on the left.
    ASSERT_TRUE(b.Show(Line('R', {"Title"}), Line('R', {"Dune"}), 100, 100));
    texts = Painted(b);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_GE(texts[0].x, body_x + 285);
    EXPECT_EQ(texts[1].x, body_x + 5);
    EXPECT_FALSE(b.Show("", "", 1, 1));
}

TEST_F(BubbleTest, PlacementsAndTheWiderMeasure) {
    LineBubble b(nullptr, 0, true, 400);
    std::string row = Line('L', {"x"});
    struct Case {
        int x, y, corner;
    } cases[] = {{100, 100, 0}, {1270, 100, 1}, {100, 980, 2}, {1270, 980, 3}};
    for (const Case &c : cases) {
        ASSERT_TRUE(b.Show("", row, c.x, c.y));
        EXPECT_EQ(b.PointerCorner(), c.corner) << c.x << "," << c.y;
        const UiRect &w = b.WindowRect();
        // The pointer's tip is the mouse position, at the window's corner.
        EXPECT_EQ(c.corner % 2 == 0 ? w.left : w.right, c.x);
        EXPECT_EQ(c.corner < 2 ? w.top : w.bottom, c.y);
    }
    // 3000 bytes: too tall at 400 pixels, measured again at 650, and shown whole.
    std::string text;
    while (text.size() < 3000) text += "abcdefg ";
    ASSERT_TRUE(b.Show("", Line('L', {text}), 10, 10));
    EXPECT_EQ(b.TextWidth(), LineBubble::kWideWidth);
    std::string shown;
    for (const auto &t : Painted(b)) shown += t.text + " ";
    std::string words = text, drawn;
    for (char c : shown)
        if (c != ' ') drawn += c;
    words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
    EXPECT_EQ(drawn, words);
    // The timer hides a bubble with a timeout.
    LineBubble timed(nullptr, 2, false, 400);
    ASSERT_TRUE(timed.Show("", row, 50, 50));
    app->AdvanceClock(2000);
    EXPECT_FALSE(timed.Visible());
}

TEST_F(BubbleTest, TheRightButtonShowsTheRowWithItsLink) {
    AListBox &l = MakeList(false, true, {0, 0, 416, 300}, true);
    l.SetCaptionLine(Line('L', {"Title", "Year"}, "SEAR_RESULT_LIST"));
    l.AddLine(Line('L', {"Dune", "1965"}, "K42"));
    AListBox::SetShowLineLink(true);
    app->Send(&l, UI_RBUTTONDOWN, 0, MakePointParam(20, 5));
    ASSERT_NE(l.Bubble(), nullptr);
    EXPECT_TRUE(l.Bubble()->Visible());
    std::vector<std::string> texts;
    for (const auto &t : Painted(*l.Bubble())) texts.push_back(t.text);
    AListBox::SetShowLineLink(false);
    EXPECT_EQ(texts, (std::vector<std::string>{"Title", "Dune", "Year", "1965", "Link",
                                               "[SEAR_RESULT] \"K42\""}));
    // The parent hears of the button in its own coordinates.
    bool forwarded = false;
    for (const UiEvent &e : host.got)
        if (e.message == UI_RBUTTONDOWN && PointY(e.lparam) == 25) forwarded = true;
    EXPECT_TRUE(forwarded);
    app->Send(&l, UI_RBUTTONUP, 0, MakePointParam(20, 5));
    EXPECT_FALSE(l.Bubble()->Visible());
}

}  // namespace
