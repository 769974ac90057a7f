// The frame's hand-out of its search panes and the activation of a view row in full mode.
#include <gtest/gtest.h>

#include <memory>

#include "client/frame/command_table.h"
#include "client/frame/splitters.h"
#include "client/frame/tests/main_frame_support.h"

namespace {

class StubPanes : public FrameSearchPanes {
public:
    void SaveHeights() override {}
};

TEST_F(ShellTest, TheFrameHandsOutItsPanesAndActivatesAViewRow) {
    SetFrameKeyboardMode(1);
    SetSearchPanesFactory([](AMDIMainFrame &) { return std::make_unique<StubPanes>(); });
    auto frame = Make();
    ASSERT_NE(dynamic_cast<StubPanes *>(frame->GetSearchPanes()), nullptr);
    EXPECT_EQ(frame->ActivatePaneRow(1, 0), 0);  // no splitters yet

    TreeSplitter navigation(1, 2);
    ASSERT_TRUE(navigation.CreateStatic(frame.get(), 10, {0, 0, 900, 600}));
    UiWindow trees;
    ASSERT_TRUE(trees.Create(&navigation, ASplitterWnd::PaneId(0, 0), {0, 0, 296, 600}, ""));
    MultiViewSplitter views(2, 1);
    ASSERT_TRUE(views.CreateStatic(&navigation, ASplitterWnd::PaneId(0, 1), {300, 0, 600, 600}));
    views.CreatePaneView(0, 0, std::make_unique<UiWindow>());
    views.CreatePaneView(1, 0, std::make_unique<UiWindow>());
    frame->SetPaneSplitters(&navigation, nullptr, &views, nullptr);

    EXPECT_EQ(frame->ActivatePaneRow(1, 1), 1);
    int row = -1, column = -1;
    views.GetActivePane(&row, &column);
    EXPECT_EQ(row, 1);
    navigation.GetActivePane(&row, &column);
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(views.HasFocus());
    // Without the flag only the focus flag goes; no row is made active.
    EXPECT_EQ(frame->ActivatePaneRow(0, 0), 1);
    EXPECT_FALSE(views.HasFocus());
    views.GetActivePane(&row, &column);
    EXPECT_EQ(row, 1);
    frame->SetPaneSplitters(nullptr, nullptr, nullptr, nullptr);
    views.Destroy();
    trees.Destroy();
    navigation.Destroy();
    frame.reset();
}

}  // namespace
