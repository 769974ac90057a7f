// The wiring of the framework's services (registrar_wiring.h).
#include "apps/registrar/frame/registrar_wiring.h"

#include "apps/registrar/frame/registrar_frame.h"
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
#include "client/requests/request_base.h"
#include "client/search/search_panes.h"
#include "client/shared/bind_list.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/ui/ui.h"

namespace {

// ItemInfo reads the item Registrar is looking at.
class CurrentItemView : public CurrentItemRecord {
public:
    std::string CurrentLibrary() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemLibrary() : "";
    }
    int32_t CurrentDocNumber() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemRecordNumber() : 0;
    }
    int32_t CurrentItemSequence() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemSequence() : 0;
    }
};
CurrentItemView g_current;

}  // namespace

PrintUtility *RegistrarPrintUtility() {
    auto *print = dynamic_cast<RegistrarPrint *>(CurrentFramePrintUtility());
    return print ? &print->utility : nullptr;
}

void WireRegistrarServices() {
    UseInputLineDlgForInputBox();
    SetPrintUtilityFactory([](AMDIMainFrame &) {
        auto print = std::make_unique<RegistrarPrint>();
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
    SetHelpViewer(&HelpTreeViewer());
}

void WireRegistrarPrinting() {
    PrintBrowserFor("");
    InstallPrintBrowserPrinting();
    PrintUtility *print = RegistrarPrintUtility();
    if (print) {
        InstallPrintDialogs(*print);
        InstallPrintHistory(*print);
        InstallJobManager(print);
    }
    SetCurrentItemRecord(&g_current);
    SetCompletedVolPrintUtility(print);
    SetItemLabelPrintUtility(print);
    SetOrderIndexPrintUtility(print);
}

void UnwireRegistrarPrinting() {
    SetOrderIndexPrintUtility(nullptr);
    SetItemLabelPrintUtility(nullptr);
    SetCompletedVolPrintUtility(nullptr);
    SetCurrentItemRecord(nullptr);
    UninstallPrintHistory();
    UninstallPrintDialogs();
    InstallJobManager(nullptr);
    DropPrintBrowser();
}

void UnwireRegistrarServices() {
    DropPrintBrowser();
    SetHtmlOutputHooks({});
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
    SetHelpViewer(nullptr);
}
