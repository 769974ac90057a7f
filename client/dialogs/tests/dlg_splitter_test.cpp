// The dialog splitter: its [Splitter] settings, the focus frame around the pane that holds the
// focus, locking, and commands passed to the parent dialog.
#include <gtest/gtest.h>

#include "client/dialogs/dlg_splitter.h"
#include "client/dialogs/tests/dialogs_support.h"
#include "client/ui/painter.h"

namespace {

// Red sits in the lowest byte, so Rgb(180, 75, 25) is 0x194BB4 and pure red is 0x0000FF.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// A dialog with one edit below the splitter's area that belongs to no pane, so a test can take the
// focus out of both panes. Splitters created under the dialog are destroyed by the tests
// themselves, before TearDown destroys the dialog.
class DlgSplitterTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        dialog.Create(nullptr, 1, {0, 0, 400, 400}, "Dialog");
        outside = dialog.AddChild(UiKind::Edit, 30, {0, 380, 100, 400});
    }
    void TearDown() override {
        dialog.Destroy();
        DialogsTest::TearDown();
    }
    /// Two panes, each with an edit.
    void Build(ADlgSplitter &s) {
        // The height of 306 gives two rows of 150 with a gap of 6 between them; the rectangles
        // expected in the tests depend on it.
        s.Create(&dialog, 5, {0, 0, 400, 306});
        // panes and edits hold two entries, so the splitter may have at most two rows. A second
        // Build overwrites them, and from then on they point into the newer splitter.
        for (int row = 0; row < s.RowCount(); ++row) {
            panes[row] = s.AddChild(UiKind::View, 100 + row, {0, 0, 10, 10});
            edits[row] = panes[row]->AddChild(UiKind::Edit, 200 + row, {5, 5, 100, 25});
            s.SetPane(row, panes[row]);
        }
    }
    /// The colours of the lines drawn on the pane border's outer edges: top, left, bottom, right.
    std::vector<uint32_t> BorderColours(ADlgSplitter &s, int row) {
        app->Paint(&s);
        std::vector<uint32_t> colours;
        UiRect b = s.BorderRect(row);
        // The filter first keeps the lines within this row's height, then those that touch an
        // outer edge. Right and bottom are exclusive, so the last drawn column is b.right - 1.
        for (const auto &op : PainterOf(s).Ops())
            if (op.what == "line" && op.rect.top >= b.top && op.rect.bottom < b.bottom &&
                (op.rect.left == b.left || op.rect.top == b.top || op.rect.right == b.right - 1 ||
                 op.rect.bottom == b.bottom - 1))
                colours.push_back(op.colour);  // the outer edges
        return colours;
    }
    UiWindow dialog;
    UiWindow *outside = nullptr;
    UiWindow *panes[2] = {};
    UiWindow *edits[2] = {};
};

TEST_F(DlgSplitterTest, SettingsAndTheirDefaults) {
    ADlgSplitter plain;
    EXPECT_TRUE(plain.Highlight());
    EXPECT_FALSE(plain.BrokenLine());
    EXPECT_EQ(plain.ColourOf(ADlgSplitter::kOuterTopLeft), Rgb(180, 75, 25));
    EXPECT_EQ(plain.ColourOf(ADlgSplitter::kOuterBottomRight), Rgb(245, 5, 25));
    EXPECT_EQ(plain.ColourOf(ADlgSplitter::kInnerTopLeft), Rgb(145, 95, 75));
    EXPECT_EQ(plain.ColourOf(ADlgSplitter::kInnerBottomRight), Rgb(220, 65, 40));
    EXPECT_EQ(plain.ColourOf(ADlgSplitter::kBroken), Rgb(255, 0, 0));

    struct Case { const char *highlight, *broken, *colour; bool on, dashed; uint32_t lto; };
    // 999 has three digits but does not fit a colour byte, and 03x ends in a non-digit; in both
    // cases the whole colour falls back to its default, not just the one field.
    const Case cases[] = {
        {"y", "Y", "010,020,030", false, true, Rgb(10, 20, 30)},  // only a capital Y
        {"Yes", "Yes", "180,75,25", true, false, Rgb(180, 75, 25)},  // not one character: default
        {"N", "y", "18,0075,025", false, false, Rgb(180, 75, 25)},  // 11 long, fields not three digits
        {"Y", "N", "999,000,000", true, false, Rgb(180, 75, 25)},
        {"Y", "N", "010,020,03x", true, false, Rgb(180, 75, 25)},
    };
    for (const auto &c : cases) {
        CommonIni(std::string("[Splitter]\nHighlightFocusedPane = ") + c.highlight +
                  "\nFocusedPaneBrokenLine = " + c.broken + "\nFOCUS_HILIGHT_COLOR_LTO = " + c.colour + "\n");
        // The ini is written before the object is made, and the settings are checked without
        // Create, so they must be there from construction on.
        ADlgSplitter s;
        EXPECT_EQ(s.Highlight(), c.on) << c.highlight;
        EXPECT_EQ(s.BrokenLine(), c.dashed) << c.broken;
        EXPECT_EQ(s.ColourOf(ADlgSplitter::kOuterTopLeft), c.lto) << c.colour;
    }
}

TEST_F(DlgSplitterTest, TheFocusedPaneIsFramedOnceAPaneWasActivated) {
    ADlgSplitter s;
    Build(s);
    // Until a pane is activated no border is framed.
    app->SetFocus(edits[1]);
    // The focus alone makes row 1 the active pane, yet no row is framed until SetActivePaneOf has
    // been called.
    EXPECT_EQ(s.GetActivePane(), 1);
    EXPECT_EQ(s.FramedRow(), -1);
    ASSERT_TRUE(s.SetActivePaneOf(edits[1]));
    EXPECT_TRUE(s.PaneActivated());
    EXPECT_EQ(app->Focus(), edits[1]);
    EXPECT_EQ(s.FramedRow(), 1);
    EXPECT_EQ(BorderColours(s, 1), (std::vector<uint32_t>{Rgb(180, 75, 25), Rgb(180, 75, 25),
                                                         Rgb(245, 5, 25), Rgb(245, 5, 25)}));
    EXPECT_EQ(BorderColours(s, 0), (std::vector<uint32_t>{0x808080, 0x808080, 0xFFFFFF, 0xFFFFFF}));
    app->SetFocus(edits[0]);
    EXPECT_EQ(s.FramedRow(), 0);
    // The focus on no pane's child: both borders plain.
    app->SetFocus(outside);
    EXPECT_EQ(s.FramedRow(), -1);
    EXPECT_FALSE(s.SetActivePaneOf(outside));

    // Dashed in the broken-line colour.
    CommonIni("[Splitter]\nFocusedPaneBrokenLine = Y\n");
    ADlgSplitter dashed;
    Build(dashed);
    dashed.SetActivePaneOf(panes[0]);
    app->SetFocus(edits[0]);
    app->Paint(&dashed);
    int dashes = 0;
    // The loop is not limited to one row, so a dashed line around the other pane would push the
    // count above eight.
    for (const auto &op : PainterOf(dashed).Ops())
        if (op.what == "line" && op.pen_style == 1 && op.colour == Rgb(255, 0, 0)) ++dashes;
    EXPECT_EQ(dashes, 8);
    dashed.Destroy();
    s.Destroy();
}

TEST_F(DlgSplitterTest, OneByOneNeverFramesAndLockedShowsNoBars) {
    ADlgSplitter single(1);
    single.Create(&dialog, 6, {0, 0, 400, 300});
    UiWindow *pane = single.AddChild(UiKind::View, 100, {0, 0, 10, 10});
    UiWindow *edit = pane->AddChild(UiKind::Edit, 200, {5, 5, 100, 25});
    single.SetPane(0, pane);
    ASSERT_TRUE(single.SetActivePaneOf(edit));
    EXPECT_EQ(single.FramedRow(), -1);
    single.Destroy();

    ADlgSplitter s;
    Build(s);
    // Each pane inside its border.
    EXPECT_EQ(panes[0]->Rect(), (UiRect{2, 2, 398, 148}));
    EXPECT_EQ(s.BorderRect(1), (UiRect{0, 156, 400, 306}));
    UiRect bar = s.BarRect(0);
    ASSERT_FALSE(bar.Empty());
    // Unlocked, a drag of the bar moves it.
    app->MouseDown(&s, 50, bar.top + 2);
    app->MouseMove(&s, 50, 100);
    app->MouseUp(&s, 50, 100);
    EXPECT_EQ(s.BorderRect(0).Height(), 100);
    // Locked: no bar, no border drawn, drags ignored.
    s.SetLocked(1);
    s.SetActivePaneOf(edits[0]);
    EXPECT_TRUE(s.BarRect(0).Empty());
    EXPECT_EQ(s.FramedRow(), -1);
    app->Paint(&s);
    EXPECT_TRUE(PainterOf(s).Ops().empty());
    // The drag left the first row 100 high, so 102 is where a press would catch the bar if it were
    // unlocked.
    app->MouseDown(&s, 50, 102);
    app->MouseMove(&s, 50, 200);
    app->MouseUp(&s, 50, 200);
    EXPECT_EQ(s.BorderRect(0).Height(), 100);
    s.Destroy();
}

TEST_F(DlgSplitterTest, CommandsAndNotificationsGoToTheParentDialog) {
    std::vector<UiEvent> heard;
    for (int message : {int(UI_COMMAND), int(UI_NOTIFY)})
        dialog.On(message, [&heard](const UiEvent &e) {
            heard.push_back(e);
            return int64_t(7);
        });
    ADlgSplitter s;
    Build(s);
    // The 7 comes from the dialog's handler, so the splitter must return the parent's answer as
    // well as pass the message on.
    EXPECT_EQ(app->Send(&s, UI_COMMAND, MakeCommandParam(200, 0), 0), 7);
    EXPECT_EQ(app->Send(&s, UI_NOTIFY, 201, 5), 7);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].wparam, MakeCommandParam(200, 0));
    EXPECT_EQ(heard[1].message, UI_NOTIFY);
    EXPECT_EQ(heard[1].lparam, 5);
    s.Destroy();
}

}  // namespace
