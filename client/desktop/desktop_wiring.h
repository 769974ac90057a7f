// The framework's services a staff client's process wires: the input box, the print utility,
// HTML output and the print browser, the print dialogs, history and job manager, the service
// dialog, the list-box kind, the header dialog, the search panes and the help viewer.
#pragma once

#include "client/frame/status_bar.h"
#include "client/printing/print_utility.h"

/// The process's print utility as the frame and its status bar see it.
class DesktopPrint : public FramePrintUtility {
public:
    DesktopPrint() = default;
    int PrintConfiguration() const override { return utility.PrintConfiguration(); }
    void SetPrintConfiguration(int mode) override { utility.SetPrintConfiguration(mode); }
    PrintUtility utility;
};

/// The frame's print utility; null before the frame made it.
PrintUtility *DesktopPrintUtility();

/// Before the frame is made.
void WireDesktopServices();
/// Once the frame's print utility exists (the frame's creation runs it).
void WireDesktopPrinting();
/// Empties the slots that hold the frame's print utility (before the frame goes).
void UnwireDesktopPrinting();
/// Undoes the wiring (the program's end, tests).
void UnwireDesktopServices();
