// Runs Updater's dialog in the test's process the way a user meets it: the list is built once
// the dialog shows, each progress window of a transfer starts once it shows, and the test's
// steps act in the dialog by control id once the list stands.
#pragma once

#include <functional>
#include <string>

#include "apps/updater/dialog/update_list_dialog.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

struct UpdaterRun {
    /// Run in the dialog once its list stands (not run when the dialog ended before).
    std::function<void(UiTestDriver &, UpdateListDialog &)> steps;
    /// Run while a transfer moves its pieces (after each piece), with the progress window.
    std::function<void(UiWindow &transfer)> duringTransfer;
    /// Run while the list request waits for Server, with the dialog.
    std::function<void(UpdateListDialog &)> duringList;
    /// The back end's real clock starts the list and each transfer, as in the program: the
    /// runner moves no clock (else it starts them from its idle steps).
    bool ownClock = false;
    /// Run while a started progress window waits with nothing to do, with the window.
    std::function<void(UiWindow &transfer)> whileTransferWaits;
    /// Run while the dialog waits with nothing to do after the steps ran, with the dialog.
    std::function<void(UpdateListDialog &)> whileDialogWaits;
    /// Run in the login dialog once it shows (no saved login); its runs are counted.
    std::function<void(UiTestDriver &)> login;
    int logins = 0;
    int code = 0;                     // the dialog's end code
    bool listed = false;              // the steps ran
    std::vector<std::string> lines;   // the list's lines (their search texts) when the steps ran
    int transfers = 0;                // progress windows opened
};


/// UpdaterApp on the roots the test set, over app (headless or wx), with its InitInstance.
void RunUpdater(UiApp &app, UiTestDriver &driver, UpdaterRun &run);
