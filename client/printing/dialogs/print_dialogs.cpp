// The print utility's windows installed into its hooks.
#include "client/printing/dialogs/print_dialogs.h"

#include <cstdio>
#include <memory>

#include "client/controls/edit.h"
#include "client/dialogs/input_dialogs.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/printing/print_utility.h"
#include "client/ui/backend.h"

namespace {

constexpr int kCloseTimer = 1;

// The floating message that notes when its time is up.
class TimedFlyingMsg : public FlyingMsgDlg {
public:
    // Set by the timer event and read by the wait loop in ShowFlyingMessage; the window itself
    // stays up until that loop destroys it.
    bool expired = false;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_TIMER && event.wparam == kCloseTimer) {
            expired = true;
            return 0;
        }
        return FlyingMsgDlg::OnMessage(event);
    }
};

} // namespace

int ShowFlyingMessage(const std::array<std::string, 5> &lines, int seconds) {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    TimedFlyingMsg dlg;
    if (!dlg.ShowModeless(nullptr)) return 0;
    dlg.SetTexts(lines[0], lines[1], lines[2], lines[3], lines[4]);
    int handle = dlg.Handle();
    // SetTimer takes milliseconds, so 3 seconds become 3000.
    app->SetTimer(&dlg, kCloseTimer, seconds * 1000);
    // The message loop runs on while the window waits: other windows are served.
    while (!dlg.expired && app->FromHandle(handle)) {
        if (app->Pump()) continue;
        // Reached when Pump had nothing to do. The idle hook gets the first chance to move things
        // on, then the back end's own wait; if both return false, looping again would spin with
        // the timer never coming due.
        if (!app->RunIdleHook() && !app->Backend().WaitNative()) {
            std::fprintf(
                stderr,
                "print dialogs: nothing runs the clock; the floating message closes early\n");
            break;
        }
    }
    // Looked up again because an event served by the loop can have closed the window already.
    if (app->FromHandle(handle)) {
        app->KillTimer(&dlg, kCloseTimer);
        dlg.Destroy();
    }
    return 1;
}

void InstallPrintDialogs(PrintUtility &print) {
    print.Hooks().flyingMessage = ShowFlyingMessage;
    print.Hooks().mailWindow = [](const std::string &address) -> std::function<void()> {
        UiApp *app = CurrentUi();
        if (!app) return {};
        auto dlg = std::make_shared<SendMailDlg>(app->MainWindow(), address);
        if (!dlg->ShowModeless(app->MainWindow())) return {};
        app->RunUntilIdle();
        // The closure shares ownership of the dialog, which keeps it alive after this hook returns
        // and until the caller has closed it.
        return [dlg] { dlg->Destroy(); };
    };
    // The hook keeps a reference to print, so print must outlive it or UninstallPrintDialogs must
    // run first.
    SetMailerDialogHook([&print](UiWindow *parent, const std::string &address) {
        MailerDlg dlg(parent, address, print);
        dlg.DoModal(parent);
    });
}

void UninstallPrintDialogs() {
    SetMailerDialogHook({});
}
