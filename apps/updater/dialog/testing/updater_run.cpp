// RunUpdater (updater_run.h).
#include "apps/updater/dialog/testing/updater_run.h"

#include <set>

#include "client/frame/login.h"
#include "client/frame/transfer_dialog.h"
#include "client/transport/server_connection.h"

// Runs a complete updater in this process until its modal dialog ends, and lets the test act
// through two callbacks meanwhile. The pump callback serves duringList and duringTransfer while a
// request waits; the idle hook moves the clock for the timers, fills in a login and runs the
// steps, returning true after it has acted and false when it can only wait. Both rely on the
// dialog pointer and run.listed.
void RunUpdater(UiApp &app, UiTestDriver &driver, UpdaterRun &run) {
    UpdateListDialog *dialog = nullptr;
    bool timerFired = false;
    std::set<int> started;  // the progress windows whose transfer was started
    auto findDialog = [&]() -> UpdateListDialog * {
        UiWindow *focus = app.Focus();
        for (UiWindow *w = focus ? focus->TopLevel() : nullptr; w; w = nullptr)
            if (auto *d = dynamic_cast<UpdateListDialog *>(w)) return d;
        return dialog;
    };
    UpdaterApp updater("", [&] {
        if (UiWindow *transfer = app.FindTopLevel("File transfer")) {
            if (run.duringTransfer) run.duringTransfer(*transfer);
        } else if (dialog && run.duringList && !run.listed) {
            run.duringList(*dialog);
        }
    });
    app.SetIdleHook([&]() {
        if (UiWindow *transfer = app.FindTopLevel("File transfer")) {
            // A handle enters the set once, so the first idle call for a window counts it and
            // moves the clock, and later calls only wait.
            if (!started.insert(transfer->Handle()).second) {
                if (run.whileTransferWaits) run.whileTransferWaits(*transfer);
                return false;
            }
            ++run.transfers;
            if (!run.ownClock) app.AdvanceClock(1);
            return true;
        }
        if (!dialog) dialog = findDialog();
        if (!dialog) {
            UiWindow *focus = app.Focus();
            auto *login = focus ? dynamic_cast<LoginDialog *>(focus->TopLevel()) : nullptr;
            if (!login || !run.login || run.logins > 0) return false;
            ++run.logins;
            driver.ActIn(*login);
            run.login(driver);
            return true;
        }
        if (!timerFired) {
            timerFired = true;
            if (!run.ownClock) app.AdvanceClock(1);
            return true;
        }
        // On the real clock the list comes from the dialog's own timer: wait for it.
        if (run.ownClock && !run.listed && dialog->Lines().empty()) return false;
        if (run.listed) {
            if (run.whileDialogWaits) run.whileDialogWaits(*dialog);
            return false;
        }
        // Set before the steps run, because a button pressed there can open a transfer window
        // whose own loop enters this hook again.
        run.listed = true;
        if (UiWindow *list = dialog->Item(UpdateListDialog::kList)) run.lines = list->Items();
        driver.ActIn(*dialog);
        if (run.steps) run.steps(driver, *dialog);
        return true;
    });
    run.code = updater.InitInstance();
    // The hook refers to locals of this function, so it must not outlive the call.
    app.SetIdleHook(nullptr);
}
