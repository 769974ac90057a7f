// Lender's application object: the framework started as program 3 (a second start brings the
// first forward instead), the services the framework leaves to its programs wired, and the
// main frame made, shown maximised and served until it is closed.
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/lender_frame.h"
#include "client/frame/status_bar.h"
#include "client/printing/print_utility.h"
#include "client/startup/application.h"

class UiApp;

/// The process's print utility as the frame and its status bar see it.
class LenderPrint : public FramePrintUtility {
public:
    LenderPrint() = default;
    int PrintConfiguration() const override { return utility.PrintConfiguration(); }
    void SetPrintConfiguration(int mode) override { utility.SetPrintConfiguration(mode); }
    PrintUtility utility;
};

class LenderApp : public ABaseApp {
public:
    static constexpr int kProgram = 3;
    LenderApp() = default;
    ~LenderApp();
    /// True when the program is to serve its frame; false to end at once (a running copy was
    /// brought forward, the profile was not chosen, the login failed or the frame could not be
    /// made).
    bool InitInstance(const std::string &executable);
    /// Serves the interface and the siblings until the frame is gone; the exit code.
    int Run(UiApp &app);
    LenderMainFrame *Frame() const { return frame_.get(); }

private:
    std::unique_ptr<LenderMainFrame> frame_;
};

/// The framework's services a Lender process uses, wired before its frame is made: input
/// box, print utility, HTML output, print browser, print dialogs, history, job manager,
/// service dialog, list-box kind, header dialog, search panes and the help viewer.
void WireLenderServices();
/// The services that need the frame's print utility, after the frame is made.
void WireLenderPrinting();
/// Undoes the wiring (the frame's end, tests).
void UnwireLenderServices();
