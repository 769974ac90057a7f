// The search page of the cataloguing client as the client benchmarks show it: a frame with the
// two-pane splitter and the search panes of the search tree loaded, on the current interface.
#pragma once

#include <memory>

#include "client/frame/splitters.h"
#include "client/search/search_panes.h"
#include "client/ui/ui.h"

struct BenchSearchPage {
    UiWindow frame;
    std::unique_ptr<MultiViewSplitter> splitter;
    std::unique_ptr<SearchPanes> panes;

    /// Makes the frame, the upper and lower panes and loads the search tree's panes into them.
    void Make() {
        frame.Create(nullptr, 0, {0, 0, 1200, 900}, "frame");
        splitter = std::make_unique<MultiViewSplitter>(2, 1);
        splitter->CreateStatic(&frame, 1, {0, 0, 1000, 880});
        int upper = splitter->CreatePaneView(0, 0, std::make_unique<UiWindow>());
        int lower = splitter->CreatePaneView(1, 0, std::make_unique<UiWindow>());
        panes = std::make_unique<SearchPanes>();
        panes->SetSplitter(splitter.get());
        panes->SetUpperPane(splitter->GetView(upper), upper);
        panes->SetLowerPane(splitter->GetView(lower), lower);
        panes->Load(4, "SearchTree");
    }
    ~BenchSearchPage() {
        panes.reset();
        splitter.reset();
        frame.Destroy();
    }
};
