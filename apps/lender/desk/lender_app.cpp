// Lender's application object and its wiring (lender_app.h).
#include "apps/lender/desk/lender_app.h"

#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/dialogs/header_config.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/command_table.h"
#include "client/frame/dialogs.h"
#include "client/frame/help.h"
#include "client/jobmgr/job_manager_sheet.h"
#include "client/printing/dialogs/print_dialogs.h"
#include "client/printing/history/print_history_dialog.h"
#include "client/printing/html_output.h"
#include "client/printing/services/service_dialog.h"
#include "client/search/search_panes.h"
#include "client/startup/help.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/ui.h"

namespace {

// The help requests of the framework go to the client's help files.
class LenderHelp : public HelpViewer {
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
LenderHelp g_help;

PrintUtility *FramePrint() {
    auto *print = dynamic_cast<LenderPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

}  // namespace

void WireLenderServices() {
    UseInputLineDlgForInputBox();
    SetPrintUtilityFactory([](AMDIMainFrame &) {
        auto print = std::make_unique<LenderPrint>();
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

void WireLenderPrinting() {
    PrintBrowserFor("");
    InstallPrintBrowserPrinting();
    if (PrintUtility *print = FramePrint()) {
        InstallPrintDialogs(*print);
        InstallPrintHistory(*print);
        InstallJobManager(print);
    }
}

void UnwireLenderServices() {
    DropPrintBrowser();
    SetHtmlOutputHooks({});
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
    SetHelpViewer(nullptr);
}

LenderApp::~LenderApp() {
    frame_.reset();
    UnwireLenderServices();
}

bool LenderApp::InitInstance(const std::string &executable) {
    if (!StartFramework(kProgram, executable)) return false;
    // The program's own resources before the common ones (a caller may have set both).
    if (ResourceFolder().empty()) {
        SetResourceFolder(InstallRoot() + "/resources");
        SetProgramResourceFolder(InstallRoot() + "/resources/lender");
    }
    SetFrameKeyboardMode(1);
    WireLenderServices();
    frame_ = std::make_unique<LenderMainFrame>();
    UiApp *app = CurrentUi();
    if (app) app->SetMainWindow(frame_.get());
    if (receiver()) frame_->AttachReceiver(*receiver());
    UiRect work = app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 1024};
    if (!frame_->CreateFrame(work)) {
        frame_.reset();
        return false;
    }
    WireLenderPrinting();
    frame_->SetMinimised(false);
    frame_->Show(true);
    if (app) app->Invalidate(frame_.get());
    return true;
}

int LenderApp::Run(UiApp &app) {
    while (frame_ && frame_->Exists()) {
        bool any = app.Pump();
        if (receiver() && receiver()->Serve(0) > 0) any = true;
        if (!any && !app.Backend().WaitNative()) break;  // nothing can come any more
    }
    return 0;
}
