// The windows the print utility reaches through its hooks: the floating message of message
// printouts, the sending window of a printout's mail and the mail compose dialog of the
// mail-address edits.
#pragma once

#include <array>
#include <string>

class PrintUtility;

/// Shows the five lines in the floating message window for the seconds on the interface's
/// clock while the message loop serves the other windows; 1 when it was shown and closed, 0
/// without an interface or window.
int ShowFlyingMessage(const std::array<std::string, 5> &lines, int seconds);

/// Fills the print utility's floating-message and mail-window hooks, and makes the button of
/// every mail-address edit open `MailerDlg` sending through this print utility.
void InstallPrintDialogs(PrintUtility &print);
/// Empties the mail-address edits' hook again (the print utility is going away).
void UninstallPrintDialogs();
