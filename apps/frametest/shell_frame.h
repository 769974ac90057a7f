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
#include "client/frame/toolbar.h"
#include "client/ui/dialog.h"

class SiblingReceiver;
class CommandToolBar;

/// A page's tree of the test frame: its commands are the numbers below 100.
class ShellTree : public ABaseSwitchTree {
public:
    using ABaseSwitchTree::ABaseSwitchTree;
    int GetCommandCount() override { return 100; }
};

/// A field toolbar of the test frame: its placeholders first, then its lines of TBarBmp.dat.
class ShellFieldBar : public AToolBar {
public:
    ShellFieldBar(const std::string &name, std::vector<int> placeholders)
        : AToolBar(name, false), placeholders_(std::move(placeholders)) {}
    void FillButtons(std::vector<ToolBarButton> *list) override;

private:
    std::vector<int> placeholders_;
};

class ShellFrame : public AMDIMainFrame {
public:
    ShellFrame();
    ~ShellFrame() override;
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
    ABaseSwitchTree &PageTree(int page) { return *pages_[size_t(page)]; }
    /// The rebar's bands: the entry bar (command edit, info field, the exit and layout
    /// buttons), the command toolbar of the menu's commands and the code bar (expand edit and
    /// bitmap); the entry bar's edit and the code bar's expand edit are the toolbar fields.
    /// False when one cannot be made.
    bool CreateToolBars();
    ShellFieldBar &EntryBar() { return entry_bar_; }
    ShellFieldBar &CodeBar() { return code_bar_; }
    CommandToolBar &Commands() { return *commands_; }
    int64_t OnMessage(const UiEvent &event) override;

private:
    TreeSplitter navigation_{1, 2};
    TreeSplitter left_{2, 1};
    MultiViewSplitter views_{2, 1};
    ABaseMainTabView main_tab_;
    std::vector<std::unique_ptr<ShellTree>> pages_;
    ShellFieldBar entry_bar_{"ShellEntryBar", {AToolBar::kCommandEditId, AToolBar::kInfoFieldId}};
    ShellFieldBar code_bar_{"ShellCodeBar", {AToolBar::kExpandEditId, AToolBar::kBitmapFieldId}};
    std::unique_ptr<CommandToolBar> commands_;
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
