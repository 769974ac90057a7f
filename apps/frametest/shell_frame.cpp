// The test frame program's frame (shell_frame.h).
#include "apps/frametest/shell_frame.h"

#include <algorithm>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/command_toolbar.h"
#include "client/requests/request_base.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"

// The placeholders must be added before the button table is loaded, as each takes the list's
// current size as its position. Starting from an empty list, the entry bar's two get 0 and 1, and
// its first table button follows at 2.
void ShellFieldBar::FillButtons(std::vector<ToolBarButton> *list) {
    for (int id : placeholders_) {
        ToolBarButton b;
        b.command = id;
        b.style = 8;
        b.position = int(list->size());
        list->push_back(b);
    }
    LoadButtonTable();
}

ShellFrame::ShellFrame() : AMDIMainFrame(nullptr, 7101) {}
ShellFrame::~ShellFrame() = default;

// Stops at the first failure and leaves the bars made so far in place; StartShellSession turns the
// false into -1. The bars join the rebar before the edits and fields are created in them.
bool ShellFrame::CreateToolBars() {
    if (!Rebar()) return false;
    commands_ = std::make_unique<CommandToolBar>();
    if (ACommandTable *table = CurrentCommandTable()) table->LoadToolbarLayout();
    if (AddToolBar(0, &entry_bar_, 0xE810, false) != 1 || AddToolBar(1, commands_.get(), 0xE811, true) != 1 ||
        AddToolBar(2, &code_bar_, 0xE812, false) != 1)
        return false;
    commands_->Rebuild();
    commands_->EnableAllButtons();
    entry_bar_.ResizeButtons(40);
    code_bar_.ResizeButtons(40);
    if (!entry_bar_.CreateCommandEdit(20, false) || !entry_bar_.CreateInfoField() ||
        !code_bar_.CreateExpandEdit(33000, 20, false) || !code_bar_.CreateBitmapField(20501))
        return false;
    entry_bar_.SetInfoText("Command");
    RegisterView(entry_bar_.CommandEdit());
    RegisterView(code_bar_.ExpandEdit());
    UpdatePaneLayoutCommand();
    return true;
}

int64_t ShellFrame::OnMessage(const UiEvent &event) {
    // The command id is in the low 16 bits of wparam, hence the mask. Returning 0 here keeps the
    // command from the base class.
    if (event.message == UI_COMMAND && (event.wparam & 0xFFFF) == AToolBar::kPaneSizeId) {
        // The layout command enlarges the active view pane.
        int row = 0;
        // With the lower pane active, row becomes 1 and the first layout step shrinks the upper
        // row to height 1.
        views_.GetActivePane(&row);
        CyclePaneLayout(row);
        return 0;
    }
    return AMDIMainFrame::OnMessage(event);
}

// Builds from the outside in, since each window needs its parent: navigation_, then left_ and
// views_ in its two columns, then their contents.
int ShellFrame::OnCreate() {
    if (AMDIMainFrame::OnCreate() != 0) return -1;
    // The navigation splitter covers the client area and follows its size.
    if (!navigation_.CreateStatic(&ClientWnd(), 1, ClientWnd().ClientRect())) return -1;
    ClientWnd().On(UI_SIZE, [this](const UiEvent &) {
        navigation_.Move(ClientWnd().ClientRect());
        return int64_t(0);
    });
    // 220 is only a starting width; once the session is up the column is as wide as the tab
    // strip's ColumnWidth().
    navigation_.SetColumnInfo(0, 220, 0);
    if (!left_.CreateStatic(&navigation_, ASplitterWnd::PaneId(0, 0), {}) ||
        !views_.CreateStatic(&navigation_, ASplitterWnd::PaneId(0, 1), {}))
        return -1;
    // This must precede the row split below, which reads the height left_ has been given.
    navigation_.RecalcLayout();
    if (!main_tab_.CreateView(&left_, ASplitterWnd::PaneId(0, 0), {}) || !left_.CreateView(1, 0, left_lower_))
        return -1;
    // Multiplying first keeps the rounding small: a height of 500 gives 333, where dividing first
    // would give 332.
    left_.SetRowInfo(0, std::max(left_.Rect().Height() * 2 / 3, 0), 0);
    left_.RecalcLayout();
    left_.SetTreePane(&main_tab_);
    // Three pages, each a tree of its own; the first with an overview.
    AMainTabCtrl &strip = *main_tab_.Strip();
    strip.SetNavigationSplitter(&navigation_);
    for (int i = 0; i < 3; ++i) {
        auto tree = std::make_unique<ShellTree>("ShellTree" + std::to_string(i + 1));
        UiRect r = strip.ClientRect();
        if (!tree->CreateTree(&strip, 100 + i, {0, 0, std::max(r.Width() - 6, 1), std::max(r.Height() - 27, 1)}))
            return -1;
        // Two commands a page; Ctrl+Alt and the first letter of a command's text selects it.
        for (int j = 0; j < 2; ++j) {
            // Page 1 with j = 1 gives command 11, names[3] "Patrons" and hot key P. The highest
            // command is 21, below the tree's command count of 100.
            int command = 10 * i + j;
            const char *names[] = {"Search", "Loans", "Holds", "Patrons", "Items", "Notes"};
            std::string text = names[2 * i + j];
            tree->InsertItem(text, command);
            tree->SetHotKey(command, text[0]);
        }
        // The strip gets a plain pointer while pages_ keeps ownership. AddPage has to come first,
        // because tree is null after the move.
        strip.AddPage(tree.get(), "Page " + std::to_string(i + 1), i, i == 0);
        pages_.push_back(std::move(tree));
    }
    strip.ActivateCurrentPage();
    if (ProgramNumber() != 2) left_.SetLocked(true);
    auto upper = std::make_unique<UiView>(), lower = std::make_unique<UiView>();
    // The plain pointers are taken now because the moves into views_ empty both unique_ptrs.
    upper_ = upper.get();
    lower_ = lower.get();
    if (views_.CreatePaneView(0, 0, std::move(upper)) < 0 || views_.CreatePaneView(1, 0, std::move(lower)) < 0)
        return -1;
    upper_->SetText("Upper view");
    lower_->SetText("Lower view");
    upper_->AddChild(UiKind::Static, 11, {8, 8, 300, 28}, "Upper view pane");
    lower_->AddChild(UiKind::Static, 12, {8, 8, 300, 28}, "Lower view pane");
    SetViewPanes(upper_, lower_);
    SetPaneSplitters(&navigation_, &left_, &views_, &main_tab_);
    return 0;
}

// An unknown code, or no directory, leaves the display unchanged. The title comes last because it
// reads the connection text back from the status bar.
void ShowShellLibrary(ShellFrame &frame, const std::string &code) {
    UiApp *app = CurrentUi();
    const LibraryDirectory *directory = RequestDirectory();
    std::string name;
    if (!app || !directory || !directory->GetLibraryName(code, name)) return;
    frame.SetCurrentLibrary(code);
    frame.StatusBar()->SetLibraryIndex(directory->FindLibrary(code));
    app->Send(&frame, kMsgConnectionText, 0, reinterpret_cast<int64_t>(code.c_str()));
    const std::string &user = CurrentLogin().userName;
    app->Send(frame.StatusBar(), kMsgUserText, user.empty() ? 0 : 1, reinterpret_cast<int64_t>(user.c_str()));
    app->Send(frame.StatusBar(), kMsgLibraryText, 0, reinterpret_cast<int64_t>(name.c_str()));
    frame.UpdateTitle(name.c_str(), frame.StatusBar()->ConnectionText().c_str());
}

int StartShellSession(ShellFrame &frame, const UiRect &rect, SiblingReceiver *receiver) {
    if (!frame.CreateFrame(rect)) return -1;
    if (UiApp *app = CurrentUi()) app->SetMainWindow(&frame);
    if (receiver) frame.AttachReceiver(*receiver);
    // Busy is cleared before the result is examined, so a failed start does not leave it set.
    frame.SetBusy(1);
    int started = frame.StartSession();
    frame.SetBusy(0);
    // Toolbars are made only in full mode and after a start that did not fail.
    if (started >= 0 && frame.FullMode() && !frame.CreateToolBars()) return -1;
    if (started == 1)
        if (const LibraryDirectory *directory = RequestDirectory())
            if (!directory->Libraries().empty()) ShowShellLibrary(frame, directory->Libraries().front().code);
    return started;
}

// Waits only after a pass in which neither the interface nor a sibling had work, so events caused
// by a sibling's command are pumped first. A command that closes the frame ends the loop at the
// next Exists() check.
int RunShellLoop(UiApp &app, ShellFrame &frame, SiblingReceiver *receiver) {
    while (frame.Exists()) {
        bool any = app.Pump();
        if (receiver && receiver->Serve(0) > 0) any = true;
        if (!any && !app.Backend().WaitNative()) break;  // nothing can come any more
    }
    return 0;
}
