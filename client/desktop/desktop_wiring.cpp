// The wiring of the framework's services (desktop_wiring.h).
#include "client/desktop/desktop_wiring.h"
#include "client/desktop/help_view.h"

#include <memory>

#include "client/controls/list_box.h"
#include "client/dialogs/header_config.h"
#include "client/dialogs/trans_log.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/dialogs.h"
#include "client/frame/help.h"
#include "client/frame/main_frame.h"
#include "client/jobmgr/job_manager_sheet.h"
#include "client/printing/dialogs/print_dialogs.h"
#include "client/printing/history/print_history_dialog.h"
#include "client/printing/html_output.h"
#include "client/printing/services/service_dialog.h"
#include "client/search/search_panes.h"
#include "client/transport/library_directory.h"
#include "client/ui/ui.h"

// The cast also gives null when the frame's utility is of another class, so callers must test the
// result. The pointer leads into the DesktopPrint object and must not be kept longer than that
// object lives.
PrintUtility *DesktopPrintUtility() {
    auto *print = dynamic_cast<DesktopPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

void WireDesktopServices() {
    UseInputLineDlgForInputBox();
    // The factory runs when a print utility is asked for, not here, so RequestDirectory() is read
    // at that moment. The directory is set before the object is handed over as its base class.
    SetPrintUtilityFactory([](AMDIMainFrame &) {
        auto print = std::make_unique<DesktopPrint>();
        print->utility.SetLibraryDirectory(RequestDirectory());
        return std::unique_ptr<FramePrintUtility>(std::move(print));
    });
    HtmlOutputHooks hooks;
    hooks.browserDialog = [](const std::string &path, bool preview) {
        UiApp *app = CurrentUi();
        ABrowserDlg dialog(app ? app->MainWindow() : nullptr, path, preview ? 1 : 0);
        return dialog.DoModal(app ? app->MainWindow() : nullptr);
    };
    // The old browser is dropped before one for the given printer is asked for; the result tells
    // whether there is one.
    hooks.replacePrintBrowser = [](const std::string &printer) {
        DropPrintBrowser();
        return PrintBrowserFor(printer) != nullptr;
    };
    // False without a browser: the && keeps PrintUrl from being called on null.
    hooks.printFile = [](const std::string &html, bool setup, int method, const std::string &printer) {
        APrintBrowserDlg *browser = PrintBrowserFor(printer);
        return browser && browser->PrintUrl(html, setup ? 1 : 0, method, printer);
    };
    SetHtmlOutputHooks(hooks);
    InstallServiceDialog();
    RegisterListBoxKind();
    InstallHeaderConfigDialog();
    InstallSearchPanes();
    SetTransLogFactory([](AMDIMainFrame &frame) { ShowTransLogWindow(&frame); });
    // The help requests open the client's help trees in the HTML view.
    SetHelpViewer(&DesktopHelpViewer());
}

void WireDesktopPrinting() {
    PrintBrowserFor("");
    InstallPrintBrowserPrinting();
    // The dialogs and the history take a reference, so all three are installed only when the
    // utility exists.
    if (PrintUtility *print = DesktopPrintUtility()) {
        InstallPrintDialogs(*print);
        InstallPrintHistory(*print);
        InstallJobManager(print);
    }
}

// Takes back what WireDesktopPrinting handed out. It has to run while the frame's DesktopPrint
// still lives, because the job manager was given a plain pointer into it.
void UnwireDesktopPrinting() {
    UninstallPrintHistory();
    UninstallPrintDialogs();
    InstallJobManager(nullptr);
    DropPrintBrowser();
}

void UnwireDesktopServices() {
    DropPrintBrowser();
    SetHtmlOutputHooks({});
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
    SetTransLogFactory(nullptr);
    SetHelpViewer(nullptr);
}
