// The test frame program: the framework's main frame as the programs derive from it, its client
// area divided by the frame's three splitters (the navigation splitter, the left column and the
// two view panes), started on either back end (--ui=headless|wx).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/main_frame.h"
#include "client/frame/main_tab_view.h"
#include "client/frame/splitters.h"
#include "client/ui/dialog.h"

class SiblingReceiver;

class ShellFrame : public AMDIMainFrame {
public:
    ShellFrame();
    UiView &Upper() { return *upper_; }
    UiView &Lower() { return *lower_; }
    int OnCreate() override;

    /// One row, two columns: the left column and the view splitter.
    TreeSplitter &NavigationSplitter() { return navigation_; }
    /// Two rows in the left column: the main pane and the pane below it; locked except in
    /// Registrar.
    TreeSplitter &LeftColumn() { return left_; }
    /// The upper and the lower view pane.
    MultiViewSplitter &ViewSplitter() { return views_; }
    /// The main pane: the main tab view with three pages, an overview on the first.
    ABaseMainTabView &MainTabView() { return main_tab_; }
    UiWindow &PageTree(int page) { return *pages_[size_t(page)]; }

private:
    TreeSplitter navigation_{1, 2};
    TreeSplitter left_{2, 1};
    MultiViewSplitter views_{2, 1};
    ABaseMainTabView main_tab_;
    std::vector<std::unique_ptr<UiWindow>> pages_;
    UiView left_lower_;
    UiView *upper_ = nullptr, *lower_ = nullptr;
};

/// The frame made at rect, its sibling commands on the receiver (may be null), the session
/// started; with [Main] DataBaseAutoSelect the first library of the library directory is the
/// current one (its name in the title and the status bar). StartSession's result, or -1 when
/// the frame could not be made.
int StartShellSession(ShellFrame &frame, const UiRect &rect, SiblingReceiver *receiver);
/// The library shown as current: the title, the connection, user and library panes.
void ShowShellLibrary(ShellFrame &frame, const std::string &code);
/// Serves the interface and the siblings until the frame is gone; the exit code.
int RunShellLoop(UiApp &app, ShellFrame &frame, SiblingReceiver *receiver);
