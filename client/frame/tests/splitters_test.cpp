// The frame's splitters: the focus frame by the [Splitter] settings (3-D, dashed, none on a
// 1 x 1 splitter, none without focus), several views in one pane, activation and its
// messages, locking, the drag of the bar with its limit below a form, and two rows of forms
// sharing a pane.
#include <gtest/gtest.h>

#include <memory>

#include "client/frame/form_view.h"
#include "client/frame/splitters.h"
#include "client/frame/tests/frame_support.h"
#include "client/ui/painter.h"

namespace {

constexpr int kForm = 7160;  // design height 300

// A form that records the heights a splitter proposes.
class HeightForm : public ABaseFormView {
public:
    HeightForm() : ABaseFormView("HeightForm", kForm) {}
    std::vector<int> heights;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == kMsgPaneHeight) heights.push_back(int(event.wparam));
        return ABaseFormView::OnMessage(event);
    }
};

// A parent that records 1345, views that record 1346.
class Recorder : public UiWindow {
public:
    std::vector<std::pair<int, std::pair<int, int>>> got;
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgViewPaneActivated || e.message == kMsgOtherPaneDeactivated)
            got.push_back({e.message, {int(e.wparam), int(e.lparam)}});
        return UiWindow::OnMessage(e);
    }
};

class SplittersTest : public FrameTest {
protected:
    void CommonIni(const std::string &text) { Write("data/vembacom/tab/vembacom.ini", text); }
    void SetUp() override {
        FrameTest::SetUp();
        frame.Create(nullptr, 0, {0, 0, 800, 700}, "frame");
    }
    void TearDown() override {
        frame.Destroy();
        FrameTest::TearDown();
    }
    // The lines drawn in the colour, and with which pen style.
    static int Lines(const UiPainter &p, uint32_t colour, int style = -1) {
        int n = 0;
        for (const auto &op : p.Ops())
            if (op.what == "line" && op.colour == colour && (style < 0 || op.pen_style == style)) ++n;
        return n;
    }
    static int Ops(const UiPainter &p, const std::string &what) {
        int n = 0;
        for (const auto &op : p.Ops()) n += op.what == what;
        return n;
    }
    // Two plain views in the rows of a 2 x 1 splitter, the upper one active.
    std::unique_ptr<MultiViewSplitter> TwoRows() {
        auto s = std::make_unique<MultiViewSplitter>(2, 1);
        s->CreateStatic(&frame, 1, {0, 0, 400, 600});
        s->CreatePaneView(0, 0, std::make_unique<Recorder>());
        s->CreatePaneView(1, 0, std::make_unique<Recorder>());
        return s;
    }
    Recorder frame;
};

TEST_F(SplittersTest, FocusFrameFollowsTheSettings) {
    constexpr uint32_t kRed = 0x0000FF;
    struct Case {
        const char *ini;
        int lto_lines, broken_lines;  // lines in LTO (180,075,025) solid, red dashed
    } cases[] = {
        {"", 2, 0},                                              // no section: two 3-D frames
        {"[Splitter]\nFocusedPaneBrokenLine = Y\n", 0, 8},       // two dashed rectangles
        {"[Splitter]\nHighlightFocusedPane = N\n", 0, 0},        // off
        {"[Splitter]\nFOCUS_HILIGHT_COLOR_LTO = 1,2,3\n", 2, 0},  // wrong length: default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        CommonIni(c.ini);
        auto s = TwoRows();
        s->ActivateView(s->GetView(0));
        PaintWindow(*s);
        UiPainter &p = PainterOf(*s);
        EXPECT_EQ(Lines(p, 0x194BB4, 0), c.lto_lines);  // 180,075,025 as 0x00BBGGRR
        EXPECT_EQ(Lines(p, kRed, 1), c.broken_lines);
        s->Destroy();
    }
}

TEST_F(SplittersTest, NoFrameOnOneByOneOrWithoutFocus) {
    MultiViewSplitter one(1, 1);
    one.CreateStatic(&frame, 2, {0, 0, 300, 300});
    one.CreatePaneView(0, 0, std::make_unique<Recorder>());
    one.ActivateView(one.GetView(0));
    PaintWindow(one);
    EXPECT_EQ(Lines(PainterOf(one), 0x194BB4), 0);

    auto s = TwoRows();
    s->SetActivePane(0, 0);  // active, but the splitter is not told it has the focus
    PaintWindow(*s);
    EXPECT_EQ(Lines(PainterOf(*s), 0x194BB4), 0);
    s->SetFocusFlag(true);
    PaintWindow(*s);
    EXPECT_EQ(Lines(PainterOf(*s), 0x194BB4), 2);
}

TEST_F(SplittersTest, SecondViewInAPaneHidesTheFirstAndShowViewSwapsBack) {
    auto s = TwoRows();
    UiWindow *first = s->GetView(0);
    int second = s->CreatePaneView(0, 0, std::make_unique<Recorder>());
    ASSERT_EQ(second, 2);
    EXPECT_EQ(first->Id(), 0);
    EXPECT_FALSE(first->Visible());
    EXPECT_EQ(s->GetPane(0, 0), s->GetView(2));
    s->ShowView(0);
    EXPECT_EQ(s->GetPane(0, 0), first);
    EXPECT_TRUE(first->Visible());
    EXPECT_FALSE(s->GetView(2)->Visible());
    EXPECT_TRUE(s->GetView(2)->Exists());
    s->ShowViewOf(s->GetView(2));
    EXPECT_EQ(s->GetPane(0, 0), s->GetView(2));
    // Unknown views and indices do nothing.
    s->ShowView(-1);
    s->ShowView(7);
    Recorder stranger;
    s->ShowViewOf(&stranger);
    EXPECT_EQ(s->GetPane(0, 0), s->GetView(2));
    int row = 9, column = 9;
    s->GetViewPosition(7, &row, &column);
    EXPECT_EQ(row, 9);
    s->GetViewPosition(1, &row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(s->FindView(&stranger), -1);
}

TEST_F(SplittersTest, FailedCreationGivesThePaneBack) {
    auto s = TwoRows();
    UiWindow *first = s->GetView(0);
    auto made = std::make_unique<Recorder>();
    made->Create(nullptr, 0, {0, 0, 10, 10});  // exists already: cannot be made again
    EXPECT_EQ(s->CreatePaneView(0, 0, std::move(made)), -1);
    EXPECT_EQ(s->GetPane(0, 0), first);
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(s->ViewCount(), 2);
}

TEST_F(SplittersTest, ActivateViewTellsTheParentAndTheOtherPane) {
    Recorder parent;
    parent.Create(&frame, 5, {0, 0, 500, 700});
    MultiViewSplitter s(2, 1);
    s.CreateStatic(&parent, 1, {0, 0, 400, 600});
    s.CreatePaneView(0, 0, std::make_unique<Recorder>());
    s.CreatePaneView(1, 0, std::make_unique<Recorder>());
    s.ActivateView(s.GetView(1));
    EXPECT_EQ(s.GetActivePane(), s.GetView(1));
    EXPECT_EQ(app->Focus(), s.GetView(1));
    EXPECT_TRUE(s.HasFocus());
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0], (std::pair{kMsgViewPaneActivated, std::pair{1, 0}}));
    auto *upper = static_cast<Recorder *>(s.GetView(0));
    auto *lower = static_cast<Recorder *>(s.GetView(1));
    ASSERT_EQ(upper->got.size(), 1u);
    EXPECT_EQ(upper->got[0], (std::pair{kMsgOtherPaneDeactivated, std::pair{0, 0}}));
    EXPECT_EQ(lower->got.size(), 1u);
    Recorder stranger;
    s.ActivateView(&stranger);
    EXPECT_EQ(parent.got.size(), 1u);
    s.Destroy();
    parent.Destroy();
}

TEST_F(SplittersTest, LockedSplitterDrawsNoBarAndTakesNoDrag) {
    auto s = TwoRows();
    UiRect bar = s->RowBarRect(0);
    int height = s->RowHeight(0);
    s->SetLocked(true);
    PaintWindow(*s);
    for (const auto &op : PainterOf(*s).Ops())
        if (op.what == "fill") EXPECT_FALSE(op.rect.top == bar.top && op.rect.Width() > 0 && op.rect.Height() == bar.Height());
    app->Send(s.get(), UI_LBUTTONDOWN, 0, MakePointParam(10, bar.top + 1));
    app->Send(s.get(), UI_MOUSEMOVE, 0, MakePointParam(10, bar.top + 100));
    app->Send(s.get(), UI_LBUTTONUP, 0, MakePointParam(10, bar.top + 100));
    EXPECT_EQ(s->RowHeight(0), height);
    EXPECT_EQ(Ops(PainterOf(*s), "tracker"), 0);
    s->SetLocked(false);
    app->Send(s.get(), UI_LBUTTONDOWN, 0, MakePointParam(10, bar.top + 1));
    app->Send(s.get(), UI_MOUSEMOVE, 0, MakePointParam(10, bar.top + 101));
    app->Send(s.get(), UI_LBUTTONUP, 0, MakePointParam(10, bar.top + 101));
    EXPECT_EQ(s->RowHeight(0), height + 100);
    EXPECT_EQ(s->GetView(1)->Rect().top, height + 100 + s->BarSize() + ASplitterWnd::kBorder);
}

TEST_F(SplittersTest, BarStaysBelowTheFormsDesignHeightAndTheFormHearsTheHeight) {
    MultiViewSplitter s(2, 1);
    s.CreateStatic(&frame, 1, {0, 0, 400, 650});
    auto form = std::make_unique<HeightForm>();
    HeightForm *f = form.get();
    ASSERT_EQ(s.CreatePaneView(0, 0, std::move(form), 400), 0);
    s.CreatePaneView(1, 0, std::make_unique<Recorder>());
    EXPECT_EQ(s.GetPane(0, 0), f);
    UiRect bar = s.RowBarRect(0);
    ASSERT_EQ(bar.top, 400);
    app->Send(&s, UI_LBUTTONDOWN, 0, MakePointParam(10, bar.top + 1));
    app->Send(&s, UI_MOUSEMOVE, 0, MakePointParam(10, 350));
    app->Send(&s, UI_MOUSEMOVE, 0, MakePointParam(10, 200));  // above 300 + 5: not passed on
    app->Send(&s, UI_LBUTTONUP, 0, MakePointParam(10, 200));
    ASSERT_EQ(f->heights.size(), 2u);  // the press and the first move
    EXPECT_EQ(f->heights[1], 349);     // one pixel lower, less the press's offset of 2
    EXPECT_EQ(s.RowHeight(0), 349);    // where the tracker was last
    // A press above the line takes nothing.
    app->Send(&s, UI_LBUTTONDOWN, 0, MakePointParam(10, 100));
    EXPECT_EQ(f->heights.size(), 2u);
    s.Destroy();
}

TEST_F(SplittersTest, TreeSplitterFramesOnlyItsRegisteredTreePane) {
    TreeSplitter s(2, 1);
    s.CreateStatic(&frame, 1, {0, 0, 300, 600});
    Recorder tree, other;
    s.CreateView(0, 0, tree);
    s.CreateView(1, 0, other);
    s.RecalcLayout();
    s.SetTreePane(&tree);
    s.SetFocusFlag(true);
    s.SetActivePane(1, 0);
    PaintWindow(s);
    EXPECT_EQ(Lines(PainterOf(s), 0x194BB4), 0);  // the second row has no registered tree
    s.SetActivePane(0, 0);
    PaintWindow(s);
    EXPECT_EQ(Lines(PainterOf(s), 0x194BB4), 2);
    s.SetFocusFlag(false);
    PaintWindow(s);
    EXPECT_EQ(Lines(PainterOf(s), 0x194BB4), 0);
    // Locked: no drag.
    s.SetLocked(true);
    int height = s.RowHeight(0);
    UiRect bar = s.RowBarRect(0);
    app->Send(&s, UI_LBUTTONDOWN, 0, MakePointParam(10, bar.top + 1));
    app->Send(&s, UI_LBUTTONUP, 0, MakePointParam(10, bar.top + 50));
    EXPECT_EQ(s.RowHeight(0), height);
    tree.Destroy();
    other.Destroy();
    s.Destroy();
}

}  // namespace

// Two rows of forms on the test form's template (design height 300): the upper one lists in
// its browser, stretched between the top and the bottom, with its buttons on the bottom edge;
// the lower one keeps every control where the template puts it. Whatever the pane's height,
// the lower form keeps room for its controls where it can, the upper one takes its template's
// height where both fit, and the upper browser is never squeezed below its least height.
class AnchoredForm : public ABaseFormView {
public:
    explicit AnchoredForm(std::vector<std::pair<int, int>> anchors)
        : ABaseFormView("AnchoredForm", kForm), anchors_(std::move(anchors)) {}
    void OnFormInitialized() override {
        for (auto [id, flags] : anchors_) FormResizer().AddToResizer(this, id, flags);
    }

private:
    std::vector<std::pair<int, int>> anchors_;
};

TEST_F(SplittersTest, TwoFormsShareThePaneSoThatTheirControlsKeepTheirRoom) {
    constexpr int kBrowser = 207, kSave = 205, kUpdate = 208, kRule = 98;
    constexpr int kAllSides = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM;
    constexpr int kBottomLeft = ANCHOR_LEFT | ANCHOR_BOTTOM;
    ASplitterWnd s(2, 1);
    ASSERT_TRUE(s.CreateStatic(&frame, 1, {0, 0, 500, 2000}));
    AnchoredForm upper({{kBrowser, kAllSides}, {kSave, kBottomLeft}, {kUpdate, kBottomLeft}, {206, kBottomLeft},
                        {209, kBottomLeft}, {kRule, kBottomLeft}});
    AnchoredForm lower({});
    s.SetRowInfo(0, 100, 0);  // the height a pane stack asks for, lower than the form
    ASSERT_TRUE(s.CreateView(0, 0, upper));
    ASSERT_TRUE(s.CreateView(1, 0, lower));
    const int design = upper.TemplateHeight(), frames = s.BarSize() + 4 * ASplitterWnd::kBorder;
    ASSERT_GT(design, 0);
    // The lower form needs its lowest control's bottom (Update's), the upper one its browser's
    // least.
    const int lower_room = lower.SmallestHeight(), upper_least = upper.StretchedHeight();
    ASSERT_EQ(lower_room, lower.Item(kUpdate)->Rect().bottom - lower.ClientRect().top);
    ASSERT_LT(upper_least, design);
    struct Case {
        const char *what;
        int pane, upper_height;  // upper_height -1: the rest of the pane
        bool lower_whole;
    } cases[] = {
        {"room for both templates", 2 * design + 100, design, true},
        {"room for the lower form and part of the upper one", upper_least + lower_room + frames + 40, -1, true},
        {"less than both need", upper_least + 100, upper_least, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.Move({0, 0, 500, c.pane});
        s.RecalcLayout();
        const UiRect browser = upper.Item(kBrowser)->Rect();
        EXPECT_GE(browser.Height(), ABaseFormView::kLeastStretched);
        EXPECT_EQ(upper.ClientRect().Height(), c.upper_height >= 0 ? c.upper_height : c.pane - frames - lower_room);
        // The upper form's bottom-anchored buttons stay inside it and below its browser.
        for (int id : {kSave, kUpdate}) {
            const UiRect b = upper.Item(id)->Rect();
            EXPECT_LE(b.bottom, upper.ClientRect().bottom) << id;
            EXPECT_GE(b.top, browser.bottom) << id;
        }
        if (c.lower_whole)
            for (int id : {kUpdate, kRule}) EXPECT_LE(lower.Item(id)->Rect().bottom, lower.ClientRect().bottom) << id;
    }
    s.Destroy();
}
