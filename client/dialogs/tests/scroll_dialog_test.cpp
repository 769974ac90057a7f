// The scrolling dialog base: ranges in units of 8 and 4 pixels, the scroll codes, the return to
// the origin on every size change, and the size grip.
#include <gtest/gtest.h>

#include "client/dialogs/scroll_dialog.h"
#include "client/dialogs/tests/dialogs_support.h"

namespace {

constexpr int kTemplate = 7401;

class ScrollDlg : public AScrollDialog {
public:
    explicit ScrollDlg(UiRect content = {}) : AScrollDialog(kTemplate, nullptr, "ScrollDlg") {
        Controls().AddStatic(411, 0);
        Controls().AddEdit(412, 20);
        SetContentRect(content);
    }
    bool OnInitDialog() override {
        if (!AScrollDialog::OnInitDialog()) return false;
        ResetScroll();
        UpdateScrollBars();
        return true;
    }
};

using ScrollDialogTest = DialogsTest;

TEST_F(ScrollDialogTest, SmallContentShowsTheGripInTheCorner) {
    ScrollDlg dlg;
    ASSERT_TRUE(driver->Open(dlg));
    UiRect c = dlg.ClientRect();
    EXPECT_EQ(dlg.VerticalMaximum(), 0);
    EXPECT_EQ(dlg.HorizontalMaximum(), 0);
    ASizeGrip &grip = dlg.SizeGrip();
    EXPECT_EQ(grip.Id(), ASizeGrip::kId);
    EXPECT_TRUE(grip.Visible());
    EXPECT_EQ(grip.Rect(), (UiRect{c.right - 16, c.bottom - 16, c.right, c.bottom}));
    EXPECT_EQ(grip.HitTest(3, 3), 17);
    // A drag on the grip resizes the dialog from its bottom-right corner.
    UiRect before = dlg.Rect();
    app->MouseDown(&grip, 5, 5);
    app->MouseMove(&grip, 15, 10);
    // The grip moved with the corner: the same screen point is (5, 5) of it now.
    app->MouseMove(&grip, 5, 5);
    EXPECT_EQ(dlg.Rect(), (UiRect{before.left, before.top, before.right + 10, before.bottom + 5}));
    app->MouseMove(&grip, 15, 10);
    app->MouseUp(&grip, 15, 10);
    EXPECT_EQ(dlg.Rect(), (UiRect{before.left, before.top, before.right + 20, before.bottom + 10}));
    c = dlg.ClientRect();
    EXPECT_EQ(grip.Rect(), (UiRect{c.right - 16, c.bottom - 16, c.right, c.bottom}));
    dlg.Destroy();
}

TEST_F(ScrollDialogTest, TallContentScrollsInUnitsOfFourPixels) {
    ScrollDlg probe;
    ASSERT_TRUE(driver->Open(probe));
    UiRect client = probe.ClientRect();
    probe.Destroy();

    ScrollDlg dlg({0, 0, client.Width(), client.Height() + 100});
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_EQ(dlg.VerticalOverflow(), 25);
    EXPECT_EQ(dlg.VerticalMaximum(), 25);
    EXPECT_FALSE(dlg.SizeGrip().Visible());
    UiWindow *top = dlg.Item(411);
    const int origin = top->Rect().top;

    app->Send(&dlg, UI_VSCROLL, UI_SB_PAGEDOWN, 0);
    EXPECT_EQ(dlg.VerticalPosition(), 25);
    EXPECT_EQ(top->Rect().top, origin - 100);
    // The thumb's last position and the end of scrolling change nothing; the track does.
    struct Step { int code, thumb, position; };
    const Step steps[] = {
        {UI_SB_THUMBPOSITION, 3, 25}, {UI_SB_ENDSCROLL, 0, 25}, {UI_SB_THUMBTRACK, 5, 5},
        {UI_SB_LINEDOWN, 0, 15}, {UI_SB_LINEDOWN, 0, 25}, {UI_SB_PAGEUP, 0, 0},
        {UI_SB_LINEUP, 0, 0}, {UI_SB_BOTTOM, 0, 25}, {UI_SB_TOP, 0, 0}, {UI_SB_THUMBTRACK, 12, 12},
    };
    for (const auto &s : steps) {
        app->Send(&dlg, UI_VSCROLL, s.code, s.thumb);
        EXPECT_EQ(dlg.VerticalPosition(), s.position) << s.code;
        EXPECT_EQ(top->Rect().top, origin - 4 * s.position) << s.code;
    }
    // The vertical bar shows the range; the user's presses on it scroll.
    AScrollBar &bar = dlg.VerticalBar();
    EXPECT_TRUE(bar.Visible());
    EXPECT_FALSE(dlg.HorizontalBar().Visible());
    EXPECT_EQ(bar.Maximum(), 25);
    EXPECT_EQ(bar.Position(), 12);
    int from = 0, to = 0;
    bar.ThumbSpan(&from, &to);
    app->MouseDown(&bar, 5, to + 1);  // below the thumb: a page
    EXPECT_EQ(dlg.VerticalPosition(), 25);
    app->MouseDown(&bar, 5, 2);  // the upper arrow: a line of 10 units
    EXPECT_EQ(dlg.VerticalPosition(), 15);
    EXPECT_EQ(bar.Position(), 15);
    bar.ThumbSpan(&from, &to);
    app->MouseDown(&bar, 5, from + 1);  // the thumb dragged to the top
    app->MouseMove(&bar, 5, -50);
    EXPECT_EQ(dlg.VerticalPosition(), 0);
    app->MouseUp(&bar, 5, -50);
    EXPECT_EQ(dlg.VerticalPosition(), 0);
    // Released without moves (as wx tells it): the thumb goes to the release point.
    bar.ThumbSpan(&from, &to);
    app->MouseDown(&bar, 5, from + 1);
    app->MouseUp(&bar, 5, 500);
    EXPECT_EQ(dlg.VerticalPosition(), 25);
    app->Send(&dlg, UI_VSCROLL, UI_SB_TOP, 0);
    EXPECT_EQ(top->Rect().top, origin);
    app->Send(&dlg, UI_VSCROLL, UI_SB_THUMBTRACK, 12);
    // A size change while scrolled returns to the origin before the ranges are recomputed.
    UiRect r = dlg.Rect();
    dlg.Move({r.left, r.top, r.right, r.bottom + 40});
    EXPECT_EQ(dlg.VerticalPosition(), 0);
    EXPECT_EQ(top->Rect().top, origin);
    EXPECT_EQ(dlg.VerticalMaximum(), 15);
    // Maximised: no grip, and it stays where it was.
    UiRect grip = dlg.SizeGrip().Rect();
    dlg.SetMaximized(true);
    r = dlg.Rect();
    dlg.Move({r.left, r.top, r.right + 400, r.bottom + 400});
    EXPECT_FALSE(dlg.SizeGrip().Visible());
    EXPECT_EQ(dlg.SizeGrip().Rect(), grip);
    dlg.SetMaximized(false);
    dlg.Move(r);
    EXPECT_FALSE(dlg.SizeGrip().Visible());  // still taller than the window
    dlg.Destroy();
}

TEST_F(ScrollDialogTest, WideContentScrollsInUnitsOfEightPixels) {
    ScrollDlg probe;
    ASSERT_TRUE(driver->Open(probe));
    UiRect client = probe.ClientRect();
    probe.Destroy();

    ScrollDlg dlg({0, 0, client.Width() + 80, client.Height()});
    ASSERT_TRUE(driver->Open(dlg));
    EXPECT_EQ(dlg.HorizontalMaximum(), 10);
    UiWindow *top = dlg.Item(411);
    const int origin = top->Rect().left;
    const std::pair<int, int> steps[] = {{UI_SB_LINEDOWN, 1}, {UI_SB_PAGEDOWN, 9}, {UI_SB_PAGEDOWN, 10},
                                         {UI_SB_LINEUP, 9}, {UI_SB_PAGEUP, 1}, {UI_SB_TOP, 0}};
    for (const auto &[code, position] : steps) {
        app->Send(&dlg, AScrollDialog::kHScroll, code, 0);
        EXPECT_EQ(dlg.HorizontalPosition(), position) << code;
        EXPECT_EQ(top->Rect().left, origin - 8 * position) << code;
    }
    dlg.Destroy();
}

}  // namespace
