// The pane stack on a headless two-row splitter: the default height by the screen's dots per
// inch, showing a pair with the shortening of a tall row, the library message and the refresh,
// the default panes past the entries, and the heights kept in ZadIvi.ini.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/core/settings.h"
#include "client/frame/form_view.h"
#include "client/frame/splitters.h"
#include "client/search/pane_stack.h"
#include "client/search/tests/search_support.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// A plain view that records message 1125 and its view hook.
class Recorder : public ABaseView {
public:
    std::vector<std::pair<int64_t, int64_t>> languages;
    int hooks = 0;
    void ViewHook() override { ++hooks; }
    int64_t OnMessage(const UiEvent &e) override {
        if (e.message == kMsgLanguageSelected) languages.push_back({e.wparam, e.lparam});
        return ABaseView::OnMessage(e);
    }
};

class PaneStackTest : public SearchRootsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenRoots("kv_panes_", 3));
        auto made = std::make_unique<HeadlessBackend>();
        backend = made.get();
        app = std::make_unique<UiApp>(std::move(made));
        frame.Create(nullptr, 0, {0, 0, 800, 800}, "frame");
    }
    void TearDown() override {
        splitter.reset();
        frame.Destroy();
        app.reset();
        CloseRoots();
    }
    // A splitter of the height with the default views and two pairs of views.
    void Build(int height, PaneStack &stack) {
        splitter = std::make_unique<MultiViewSplitter>(2, 1);
        splitter->CreateStatic(&frame, 1, {0, 0, 400, height});
        upperIndex = splitter->CreatePaneView(0, 0, std::make_unique<Recorder>());
        lowerIndex = splitter->CreatePaneView(1, 0, std::make_unique<Recorder>());
        int v = splitter->CreatePaneView(0, 0, std::make_unique<Recorder>());
        int c = splitter->CreatePaneView(1, 0, std::make_unique<Recorder>());
        view = static_cast<Recorder *>(splitter->GetView(v));
        companion = static_cast<Recorder *>(splitter->GetView(c));
        stack.SetSplitter(splitter.get());
        stack.SetUpperPane(splitter->GetView(upperIndex), upperIndex);
        stack.SetLowerPane(splitter->GetView(lowerIndex), lowerIndex);
    }
    void StoreHeight(const std::string &key, const std::string &value) {
        WriteProgramZadIviSetting("SearchTree", key.c_str(), value.c_str());
    }
    HeadlessBackend *backend = nullptr;
    std::unique_ptr<UiApp> app;
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    int upperIndex = -1, lowerIndex = -1;
    Recorder *view = nullptr, *companion = nullptr;
};

TEST_F(PaneStackTest, DefaultHeightFollowsTheScreensDotsPerInch) {
    const std::pair<int, int> cases[] = {{72, 400}, {96, 400}, {110, 1000}, {120, 500},
                                         {135, 600}, {144, 1000}};
    for (auto [dpi, height] : cases) {
        SCOPED_TRACE(dpi);
        backend->SetScreenDpiY(dpi);
        PaneStack stack;
        EXPECT_EQ(stack.DefaultHeight(), height);
    }
}

TEST_F(PaneStackTest, ShowsAPairAtItsHeightOrTheDefaultLessOneHundred) {
    PaneStack stack;  // 96 dots per inch: default 400
    Build(702, stack);
    StoreHeight("1", "250");
    stack.Load(4, "SearchTree");
    ASSERT_EQ(stack.Entries().size(), 4u);
    EXPECT_EQ(stack.Entries()[0].height, 0);
    EXPECT_EQ(stack.Entries()[1].height, 250);
    EXPECT_EQ(stack.Entries()[0].view, splitter->GetView(upperIndex));

    stack.Entries()[0].view = view;
    stack.Entries()[0].companion = companion;
    stack.ShowPane(0);
    EXPECT_EQ(splitter->GetPane(0, 0), view);
    EXPECT_EQ(splitter->GetPane(1, 0), companion);
    EXPECT_EQ(splitter->RowHeight(0), 300);
    // Message 1125 to both windows with the language (none loaded: index 0, 'L'); the view's hook.
    ASSERT_EQ(view->languages.size(), 1u);
    EXPECT_EQ(view->languages[0], std::make_pair(int64_t(0), int64_t('L')));
    EXPECT_EQ(companion->languages.size(), 1u);
    EXPECT_EQ(view->hooks, 1);

    stack.ShowPane(1);  // the defaults at the stored height
    EXPECT_EQ(splitter->GetPane(0, 0), splitter->GetView(upperIndex));
    EXPECT_EQ(splitter->RowHeight(0), 250);

    // Past the entries: the default panes with an empty upper row.
    stack.ShowPane(int(stack.Entries().size()));
    EXPECT_EQ(splitter->GetPane(0, 0), splitter->GetView(upperIndex));
    EXPECT_EQ(splitter->GetPane(1, 0), splitter->GetView(lowerIndex));
    EXPECT_EQ(splitter->RowHeight(0), 0);
}

TEST_F(PaneStackTest, ARowThatWouldHideTheLowerOneIsShortenedAndKept) {
    PaneStack stack;
    Build(702, stack);
    stack.Load(2, "SearchTree");
    stack.SetHeightAt(0, 700);
    stack.SetHeightAt(1, PaneStack::kFullHeight);
    stack.ShowPane(0);
    EXPECT_EQ(stack.Entries()[0].height, 580);
    EXPECT_EQ(splitter->RowHeight(0), 580);
    stack.ShowPane(0);  // 580 + 4 is below 702: kept
    EXPECT_EQ(stack.Entries()[0].height, 580);
    stack.ShowPane(1);
    EXPECT_EQ(stack.Entries()[1].height, PaneStack::kFullHeight);
}

TEST_F(PaneStackTest, SavesOnlyHeightsTheUserChose) {
    PaneStack stack;
    Build(702, stack);
    StoreHeight("2", "333");  // an older value for an entry whose height is not saved
    stack.Load(6, "SearchTree");
    const int heights[] = {0, -1, 400, PaneStack::kFullHeight, 280, 290};
    for (int i = 0; i < 6; ++i) stack.SetHeightAt(i, heights[i]);
    stack.Entries()[5].view = nullptr;  // no view: not saved
    stack.SetHeightAt(6, 111);  // past the end: ignored
    stack.SetHeightAt(-1, 111);
    stack.SetHeight(&frame, 123);  // a window in no entry
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stack.Entries()[size_t(i)].height, heights[i]);
    EXPECT_EQ(stack.SaveHeights(), 6);

    PaneStack again;
    again.Load(6, "SearchTree");
    const int read[] = {0, 0, 333, 0, 280, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(again.Entries()[size_t(i)].height, read[i]) << i;

    // A dragged height reaches the first entry of the view.
    stack.SetHeight(splitter->GetView(upperIndex), 310);
    EXPECT_EQ(stack.Entries()[0].height, 310);
    EXPECT_EQ(stack.Entries()[1].height, -1);
}

TEST_F(PaneStackTest, WithoutAnOverviewViewTheLastPairIsShown) {
    PaneStack stack;
    Build(702, stack);
    stack.Load(1, "SearchTree");
    stack.SetHeightAt(0, 350);
    stack.ShowOverview("text");
    EXPECT_EQ(stack.Overview(), nullptr);
    EXPECT_EQ(stack.Entries().size(), 1u);
    EXPECT_EQ(splitter->RowHeight(0), 350);
    RefreshMainTab();  // no main window: nothing
}

}  // namespace
