// The caption control above the list: columns from the caption line, the user's widths in
// UserTabCol.ini, border drags, the column dialog and the rows drawn in the caption's columns.
#include "client/controls/list_caption.h"

#include <gtest/gtest.h>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/tests/list_support.h"
#include "client/core/ini_file.h"
#include "client/core/settings.h"

namespace {

std::string Caption(const std::vector<std::pair<std::string, std::string>> &columns, const std::string &key) {
    std::string line = "00" + std::to_string(columns.size()) + "L";
    for (const auto &[width, text] : columns) {
        char head[16];
        std::snprintf(head, sizeof head, "%04zu", text.size() + 13);
        line += head + width + "L01C01" + text;
    }
    return line + key;
}

class ColumnsTest : public ListTest {
protected:
    void TearDown() override {
        SetHeaderConfigHook(nullptr);
        ListTest::TearDown();
    }
    // The list is 416 wide: its caption spans it, its columns share 400 (the scroll bar's 16
    // off).
    AListBox &Make() { return MakeList(false, true, {0, 0, 416, 300}, true); }
    std::string Saved(const std::string &key) {
        std::string value;
        IniReadValue(root + "/data/vembacom/tab/UserTabCol.ini", "ListBoxColumns", key, value);
        return value;
    }
};

// The caption shows and hides with its list (a list on a screen of a form not shown leaves no
// header behind), also when the list was hidden before its caption was made.
TEST_F(ColumnsTest, TheCaptionShowsAndHidesWithTheList) {
    AListBox &l = Make();
    ASSERT_NE(l.Caption(), nullptr);
    EXPECT_TRUE(l.Caption()->Visible());
    l.Show(false);
    EXPECT_FALSE(l.Caption()->Visible());
    l.Show(true);
    EXPECT_TRUE(l.Caption()->Visible());

    AListBox hidden(&host, 101, false, true);
    hidden.Create(&host, 101, {0, 320, 416, 600});
    hidden.Show(false);
    hidden.SetupControl();
    ASSERT_NE(hidden.Caption(), nullptr);
    EXPECT_FALSE(hidden.Caption()->Visible());
    hidden.Show(true);
    EXPECT_TRUE(hidden.Caption()->Visible());
}

TEST_F(ColumnsTest, TheCaptionLineGivesTheColumnsAndTheirSavedWidths) {
    AListBox &l = Make();
    ASSERT_NE(l.Caption(), nullptr);
    EXPECT_EQ(l.Caption()->Rect(), (UiRect{0, 0, 416, 20}));
    EXPECT_EQ(l.Rect(), (UiRect{0, 20, 416, 300}));
    l.SetCaptionLine(Caption({{"030", "Title"}, {"070", "Price"}}, "MYLIST"));
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{120, 280}));
    EXPECT_EQ(l.Caption()->Items(), (std::vector<std::string>{"Title", "Price"}));
    EXPECT_EQ(Saved("MYLIST"), "0.3000,0.7000");
    PaintWindow(*l.Caption());
    std::vector<UiRect> frames;
    std::string captions;
    for (const auto &op : PainterOf(*l.Caption()).Ops()) {
        if (op.what == "frame") frames.push_back(op.rect);
        if (op.what == "text") captions += op.text;
    }
    // The room over the scroll bar is an empty face: the header spans the list.
    EXPECT_EQ(frames, (std::vector<UiRect>{{0, 0, 120, 20}, {120, 0, 400, 20}, {400, 0, 416, 20}}));
    EXPECT_EQ(captions, "TitlePrice");

    // Rows are drawn in the caption's columns; a segment beyond them is not.
    l.AddLine("003L0014050L01C01A0014050L01C01B0014050L01C01C");
    UiPainter p;
    l.DrawRow(p, l.ItemRect(0), 0, false);
    std::vector<int> lefts;
    for (const auto &op : p.Ops())
        if (op.what == "text") lefts.push_back(op.rect.left);
    EXPECT_EQ(lefts, (std::vector<int>{5, 125}));
    EXPECT_EQ(l.ColumnAtPoint(130, 2, l.ItemRect(0), 0), 1);

    // Widths saved for another number of columns are ignored; fitting ones apply.
    IniWriteValue(root + "/data/vembacom/tab/UserTabCol.ini", "ListBoxColumns", "THREE", "0.5,0.5");
    l.SetCaptionLine(Caption({{"020", "A"}, {"030", "B"}, {"050", "C"}}, "THREE"));
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{80, 120, 200}));
    EXPECT_EQ(Saved("THREE"), "0.2000,0.3000,0.5000");
    IniWriteValue(root + "/data/vembacom/tab/UserTabCol.ini", "ListBoxColumns", "THREE", "0.5,0.0,0.5");
    l.SetCaptionLine(Caption({{"020", "A"}, {"030", "B"}, {"050", "C"}}, "THREE"));
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{200, 200}));
    EXPECT_EQ(l.Caption()->Items(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Saved("THREE"), "0.5000,0.0,0.5000");
}

TEST_F(ColumnsTest, BorderDragsKeepTenPixelsForTheLaterColumns) {
    AListBox &l = Make();
    l.SetCaptionLine(Caption({{"050", "A"}, {"025", "B"}, {"025", "C"}}, "DRAG"));
    ASSERT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{200, 100, 100}));
    l.Caption()->DragBorder(0, 400);
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{380, 10, 10}));
    EXPECT_EQ(Saved("DRAG"), "0.9500,0.0250,0.0250");
    l.Caption()->DragBorder(0, 100);  // narrower: the later columns share the room
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{100, 150, 150}));
    // The border taken with the left button at x 99 and let go at 160: the same drag by mouse.
    app->Send(l.Caption(), UI_LBUTTONDOWN, 0, MakePointParam(99, 5));
    app->Send(l.Caption(), UI_LBUTTONUP, 0, MakePointParam(160, 5));
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{160, 120, 120}));
    l.Caption()->DragBorder(0, 100);
    l.Caption()->DragBorder(2, 40);   // the last border: it keeps the rest, nothing else moves
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{100, 150, 150}));
    int sum = 0;
    for (int w : l.Caption()->ItemWidths()) sum += w;
    EXPECT_EQ(sum, 400);
}

TEST_F(ColumnsTest, TheColumnDialogHidesShowsAndRestores) {
    AListBox &l = Make();
    l.SetCaptionLine(Caption({{"010", "A"}, {"020", "B"}, {"030", "C"}, {"040", "D"}}, "FOUR"));
    std::vector<int> answer_flags = {1, 0, 1, 1};
    int answer = IDOK;
    std::string seen_line;
    SetHeaderConfigHook([&](UiWindow *, ListBoxCaption *, int, int, const std::string &line, std::vector<int> *shown) {
        seen_line = line;
        *shown = answer_flags;
        return answer;
    });
    app->Send(l.Caption(), UI_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(seen_line, l.CaptionLine());
    const auto &columns = l.Caption()->Columns();
    EXPECT_TRUE(columns[1].hidden);
    for (int i : {0, 2, 3}) EXPECT_NEAR(columns[size_t(i)].fraction, 1.0 / 3, 1e-9);
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{133, 133, 134}));
    EXPECT_EQ(Saved("FOUR"), "0.3333,0.0,0.3333,0.3333");
    // No column shown: the columns stay.
    answer_flags = {0, 0, 0, 0};
    app->Send(l.Caption(), UI_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(l.Caption()->ItemWidths().size(), 3u);
    // "GetDefault": the caption line's own widths again, written back.
    answer = 9;
    app->Send(l.Caption(), UI_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{40, 80, 120, 160}));
    EXPECT_EQ(Saved("FOUR"), "0.1000,0.2000,0.3000,0.4000");
}

TEST_F(ColumnsTest, TheFirstRowGivesBlankCaptionsAndAResizeRemeasures) {
    AListBox &l = Make();
    l.AddLine("002L0014040L01C01A0014060L01C01B");
    EXPECT_EQ(l.CaptionLine(), "002L0014040L01C01 0014060L01C01 ");
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{160, 240}));
    l.Move({0, 20, 216, 300});
    EXPECT_EQ(l.Caption()->Rect(), (UiRect{0, 0, 216, 20}));
    EXPECT_EQ(l.Caption()->ItemWidths(), (std::vector<int>{80, 120}));
}

}  // namespace
