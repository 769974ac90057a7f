// The wiring of the framework's services (purveyor_wiring.h).
#include "apps/purveyor/frame/purveyor_wiring.h"

#include "client/controls/list_box.h"
#include "client/dialogs/header_config.h"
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
#include "client/shared/bind_list.h"
#include "client/shared/order_index.h"
#include "client/startup/help.h"
#include "client/transport/library_directory.h"
#include "client/ui/ui.h"

namespace {

// The help requests of the framework go to the client's help files.
class PurveyorHelp : public HelpViewer {
public:
    void HtmlHelpTopic(UiWindow *, const std::string &topic) override { ::HtmlHelpTopic(topic); }
    void HtmlHelpIndex(UiWindow *, const std::string &keyword) override { ::HtmlHelpIndex(keyword); }
    void HtmlHelpShowIndex(UiWindow *) override { ::HtmlHelpIndex(""); }
    void HtmlHelpContents(UiWindow *) override { ::HtmlHelpContents(); }
    void HtmlHelpClose() override { ::HtmlHelpClose(); }
    void WinHelpTopic(UiWindow *, const std::string &topic) override { ::WinHelpTopic(topic); }
    void WinHelpOnHelp(UiWindow *) override { ::WinHelpOnHelp(); }
    void WinHelpSearch(UiWindow *, const std::string &) override { ::WinHelpSearch(); }
    void WinHelpIndex(UiWindow *) override { ::WinHelpIndex(); }
    void WinHelpContents(UiWindow *) override { ::WinHelpContents(); }
    void WinHelpQuit() override { ::WinHelpQuit(); }
};
PurveyorHelp g_help;

}  // namespace

PrintUtility *PurveyorPrintUtility() {
    auto *print = dynamic_cast<PurveyorPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

void WirePurveyorServices() {
    UseInputLineDlgForInputBox();
    SetPrintUtilityFactory([](AMDIMainFrame &) {
        auto print = std::make_unique<PurveyorPrint>();
        print->utility.SetLibraryDirectory(RequestDirectory());
        return std::unique_ptr<FramePrintUtility>(std::move(print));
    });
    HtmlOutputHooks hooks;
    hooks.browserDialog = [](const std::string &path, bool preview) {
        UiApp *app = CurrentUi();
        ABrowserDlg dialog(app ? app->MainWindow() : nullptr, path, preview ? 1 : 0);
        return dialog.DoModal(app ? app->MainWindow() : nullptr);
    };
    hooks.replacePrintBrowser = [](const std::string &printer) {
        DropPrintBrowser();
        return PrintBrowserFor(printer) != nullptr;
    };
    hooks.printFile = [](const std::string &html, bool setup, int method, const std::string &printer) {
        APrintBrowserDlg *browser = PrintBrowserFor(printer);
        return browser && browser->PrintUrl(html, setup ? 1 : 0, method, printer);
    };
    SetHtmlOutputHooks(hooks);
    InstallServiceDialog();
    RegisterListBoxKind();
    InstallHeaderConfigDialog();
    InstallSearchPanes();
    SetHelpViewer(&g_help);
}

void WirePurveyorPrinting() {
    PrintBrowserFor("");
    InstallPrintBrowserPrinting();
    if (PrintUtility *print = PurveyorPrintUtility()) {
        InstallPrintDialogs(*print);
        InstallPrintHistory(*print);
        InstallJobManager(print);
        // The shared item views print with the frame's utility.
        SetCompletedVolPrintUtility(print);
        SetOrderIndexPrintUtility(print);
    }
}

void UnwirePurveyorPrinting() {
    SetOrderIndexPrintUtility(nullptr);
    SetCompletedVolPrintUtility(nullptr);
    UninstallPrintHistory();
    UninstallPrintDialogs();
    InstallJobManager(nullptr);
    DropPrintBrowser();
}

void UnwirePurveyorServices() {
    DropPrintBrowser();
    SetHtmlOutputHooks({});
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
    SetHelpViewer(nullptr);
}
