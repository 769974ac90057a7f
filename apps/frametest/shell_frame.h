// The test frame program: the framework's main frame as the programs derive from it, with two
// view panes in its client area, started on either back end (--ui=headless|wx).
#pragma once

#include <string>

#include "client/frame/main_frame.h"
#include "client/ui/dialog.h"

class SiblingReceiver;

class ShellFrame : public AMDIMainFrame {
public:
    ShellFrame();
    UiView &Upper() { return upper_; }
    UiView &Lower() { return lower_; }
    int OnCreate() override;

private:
    UiView upper_, lower_;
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
